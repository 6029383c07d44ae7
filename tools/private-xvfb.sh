# A private X server for a script that sources this file.
#
#   start_private_xvfb NAME WORK
#
# Starts Xvfb (1024x768x24, no TCP, no reset) on a display number it picks
# itself and waits until it accepts connections. Sets xvfb_pid, which the caller kills
# when it is done, and xvfb_display (":N"). When Xvfb does not start it prints
# Xvfb's output under NAME and exits with 1. WORK is a folder of the caller's
# for the server's files.
start_private_xvfb() {
    local name=$1 work=$2
    # Xvfb writes its display number and a newline to file descriptor 3 once
    # it accepts connections. Without -noreset it resets itself each time its
    # last client leaves, and a client that connects meanwhile can wait for
    # its answer for ever.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 200); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$work/display" ]; then
        echo "$name: Xvfb did not start; its output:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    xvfb_display=:$(head -n 1 "$work/display")
}
