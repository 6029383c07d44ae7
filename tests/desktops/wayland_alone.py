#!/usr/bin/python3
"""vivlings on Wayland alone under GNOME's and KDE's compositors.

Usage: tests/desktops/wayland_alone.py VIVLINGS KWIN_FAKE_INPUT [COMPOSITOR...]

COMPOSITOR is mutter or kwin_wayland; both by default. Each runs headless on a
virtual screen of 1024 x 768, without XWayland, inside a D-Bus session of its
own, and the program runs in that session with no X display named. Nothing
outside the compositor sees a Wayland window, so the test drives the program
as a screen reader and the compositor's own input do:

- the buttons are pressed through their AT-SPI actions, and the field is read
  from its AT-SPI description (how many cells live, and the generation);
- a press on the field comes from the compositor's own input: mutter's remote
  desktop interface (org.gnome.Mutter.RemoteDesktop, as GNOME's screen
  sharing uses), and kwin_wayland's fake input protocol (KWIN_FAKE_INPUT);
- where the window stands is asked of kwin_wayland through a script of its
  own; mutter tells no one, and where kwin's place holds a frame that Qt
  draws itself, the window's inside is not told either: there the presses
  find the field's edges;
- the window is closed as a person closes it: Alt+F4 on mutter, kwin's own
  close on kwin_wayland.

Each failure names the compositor and the step. Exits with 0 when every step
passed under every compositor.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "a11y"))
import program_tree  # noqa: E402
from program_tree import CAPTION, TIMEOUT, children  # noqa: E402
from program_tree import Failed as StepFailed  # noqa: E402
from gi.repository import Atspi, Gio, GLib  # noqa: E402

IN_SESSION = "--in-session"
# Seconds within which a press that toggles a cell shows in the description
# on a busy machine; one that shows nothing in this time is taken to have
# toggled nothing. A press expected to toggle is waited for as long as
# anything else.
NO_CHANGE_WAIT = 3

SCREEN = (1024, 768)
# The application's desktop entry, packaging/APP_ID.desktop.in, which the
# window names as its app id.
APP_ID = next(name[:-len(".desktop.in")] for name in os.listdir(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging"))
    if name.endswith(".desktop.in"))
# The window's inside, the field in it and a cell, in the window's inside
# coordinates, as the X tests lay them out.
FIELD_ORIGIN = (20, 20)
FIELD_PIXELS = 500
INSIDE_SIZE = (662, 541)


# --- Outside the session: the compositors -----------------------------------

def runnable(program, folder):
    """kwin_wayland carries a file capability, which a sandbox whose bounding
    set lacks it refuses to execute; a copy has none and runs the same."""
    try:
        probe = subprocess.Popen([program, "--version"], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
    except PermissionError:
        copy = os.path.join(folder, os.path.basename(program))
        shutil.copyfile(program, copy)
        os.chmod(copy, 0o700)
        return copy
    # It could be started: that is all the probe asks.
    probe.kill()
    probe.wait()
    return program


def run_under(compositor, binary, fake_input):
    """Runs the steps in a session of the compositor; True when all passed."""
    runtime = tempfile.mkdtemp(prefix="vivlings-wayland-")
    os.chmod(runtime, 0o700)
    log_path = os.path.join(runtime, "compositor.log")
    # The session's first program: the steps themselves, with the session's
    # environment; their verdict goes to a file, as neither compositor hands
    # on its session's exit code.
    verdict = os.path.join(runtime, "verdict")
    inner = [sys.executable, os.path.abspath(__file__), IN_SESSION, compositor, binary,
             fake_input, log_path, verdict]
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
                                   "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                                   "QT_QPA_PLATFORM")}
    environment["XDG_RUNTIME_DIR"] = runtime
    if compositor == "mutter":
        command = ["/usr/bin/mutter", "--wayland", "--headless", "--no-x11",
                   "--virtual-monitor", f"{SCREEN[0]}x{SCREEN[1]}", "--"] + inner
    else:
        # Lets a client use the fake input protocol and read out windows,
        # which the compositor otherwise keeps for KDE's own tools.
        environment["KWIN_WAYLAND_NO_PERMISSION_CHECKS"] = "1"
        environment["QT_LOGGING_RULES"] = "kwin_scripting=true"
        script = os.path.join(runtime, "session")
        with open(script, "w") as out:
            out.write("#!/bin/sh\nexec " + " ".join(f"'{word}'" for word in inner) + "\n")
        os.chmod(script, 0o700)
        command = [runnable("/usr/bin/kwin_wayland", runtime), "--virtual",
                   "--width", str(SCREEN[0]), "--height", str(SCREEN[1]),
                   "--exit-with-session", script]
    started = time.monotonic()
    with open(log_path, "w") as log:
        session = subprocess.Popen(["dbus-run-session", "--"] + command, env=environment,
                                   stdout=log, stderr=log, start_new_session=True)
        try:
            session.wait(timeout=300)
        except subprocess.TimeoutExpired:
            pass
        finally:
            # The compositor, its session bus and whatever they started.
            for signal_number in (15, 9):
                try:
                    os.killpg(session.pid, signal_number)
                except ProcessLookupError:
                    break
                time.sleep(1)
            session.wait()
    if os.path.exists(verdict):
        with open(verdict) as result:
            outcome = json.load(result)
    else:
        outcome = {"failures": [f"{compositor}, Wayland alone: the steps did not run to their end"],
                   "notes": []}
    for note in outcome["notes"]:
        print(f"{compositor}: {note}")
    passed = not outcome["failures"]
    if not passed:
        with open(log_path) as log:
            print("\n".join(outcome["failures"]) +
                  "\nThe last of the compositor's and the program's output:\n" +
                  "".join(log.readlines()[-40:]))
        protocol_log = os.path.join(runtime, "protocol.log")
        if os.path.exists(protocol_log):
            # Wayland's protocol log starts each of its lines with a time
            # in brackets; anything else is the program's own.
            with open(protocol_log, errors="replace") as log:
                print("The program's output beside its protocol log:\n" +
                      "".join(line for line in log if not line.startswith("["))[-4000:])
    print(f"{compositor}, Wayland alone: {'passed' if passed else 'FAILED'} "
          f"in {time.monotonic() - started:.0f} s")
    shutil.rmtree(runtime, ignore_errors=True)
    return passed


# --- Inside the session: the steps -------------------------------------------

def hold_pointer(fake_input):
    """Gives kwin's headless seat a pointer for the whole session, as a
    desktop has one: otherwise it has one only while a client's fake input
    device lasts, and the program's pointer would come and go with every
    click (a press was seen lost so under kwin_wayland 6.7). Returns the
    process that holds the device."""
    held = os.path.join(os.environ["XDG_RUNTIME_DIR"], "pointer-held")
    holder = subprocess.Popen([fake_input, "hold", held])
    deadline = time.monotonic() + TIMEOUT
    while not os.path.exists(held):
        if holder.poll() is not None or time.monotonic() > deadline:
            raise StepFailed(f"kwin's fake input held no device (it ended with {holder.poll()})")
        time.sleep(0.05)
    return holder


def in_session(compositor, binary, fake_input, log_path, verdict):
    def wait_for(condition, what, timeout=TIMEOUT, fail=True):
        return program_tree.wait_for(condition, what, program, timeout, fail)

    def press(name):
        """Presses a button through its AT-SPI action, as a screen reader does."""
        program_tree.press(program_tree.button(window, name))

    def field_state():
        """(live cells, generation) from the field's description."""
        description = field.get_description()
        words = description.replace(",", "").split()
        # "100 by 100 cells N alive generation G"
        if len(words) != 8:
            raise StepFailed(f"the field describes itself as {description!r}")
        return int(words[4]), int(words[7])

    def wait_state(live, generation, what):
        wait_for(lambda: field_state() == (live, generation),
                 f"{what}: {live} alive, generation {generation} "
                 f"(the field says: {field.get_description()!r})")

    # The compositor's own input and knowledge of windows.
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)

    def call(destination, path, interface, method, arguments=None):
        return bus.call_sync(destination, path, interface, method, arguments, None,
                             Gio.DBusCallFlags.NONE, -1, None).unpack()

    class MutterInput:
        """A remote desktop session of mutter's: it lasts as long as this
        connection to the bus, and moves the pointer by relative steps."""
        SERVICE = "org.gnome.Mutter.RemoteDesktop"
        SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
        BUTTON_LEFT = 0x110
        ALT = 0xFFE9
        F4 = 0xFFC1

        def __init__(self):
            self.path = call(self.SERVICE, "/org/gnome/Mutter/RemoteDesktop", self.SERVICE,
                             "CreateSession")[0]
            self.session("Start")

        def session(self, method, arguments=None):
            return call(self.SERVICE, self.path, self.SESSION, method, arguments)

        def click(self, x, y):
            # Into the top-left corner, which holds the pointer, then to the point.
            far = float(-2 * max(SCREEN))
            self.session("NotifyPointerMotionRelative", GLib.Variant("(dd)", (far, far)))
            self.session("NotifyPointerMotionRelative", GLib.Variant("(dd)", (float(x), float(y))))
            time.sleep(0.1)  # the pointer comes to rest, and the press follows
            self.session("NotifyPointerButton", GLib.Variant("(ib)", (self.BUTTON_LEFT, True)))
            self.session("NotifyPointerButton", GLib.Variant("(ib)", (self.BUTTON_LEFT, False)))

        def close(self):
            for state in (True, False):
                keys = (self.ALT, self.F4) if state else (self.F4, self.ALT)
                for key in keys:
                    self.session("NotifyKeyboardKeysym", GLib.Variant("(ub)", (key, state)))

        def window_place(self):
            return None  # mutter tells no one where a window stands

        def desktop_entry(self):
            """mutter tells no one either what app id a window has: the one
            the program sent it, from the protocol as the program logged it."""
            with open(protocol_log, errors="replace") as log:
                for line in log:
                    if ".set_app_id(" in line:
                        return line.split('set_app_id("', 1)[1].split('"', 1)[0]
            return None

    class KWinInput:
        """kwin_wayland's fake input for the pointer; its scripting for what
        it knows of the window and for its close."""
        def __init__(self):
            self.serial = 0

        def click(self, x, y):
            subprocess.run([fake_input, "click", str(x), str(y)], check=True, timeout=TIMEOUT)

        def script(self, body):
            """Runs a script on the program's window in kwin; what it prints
            goes to kwin's output."""
            self.serial += 1
            name = f"vivlings-{self.serial}"
            path = os.path.join(os.environ["XDG_RUNTIME_DIR"], name + ".js")
            with open(path, "w") as out:
                # KWin 6 lists the windows with windowList(), KWin 5 with
                # clientList(): the script asks for the one this kwin has.
                out.write("var windows = typeof workspace.windowList === 'function'\n"
                          "    ? workspace.windowList() : workspace.clientList();\n"
                          "for (var i = 0; i < windows.length; ++i) {\n"
                          "  var w = windows[i];\n"
                          f"  if (w.caption.trim() !== {CAPTION.strip()!r}) continue;\n"
                          f"  {body}\n"
                          "}\n")
            call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                 GLib.Variant("(ss)", (path, name)))
            call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "start")

        def window_place(self):
            def asked():
                # Nothing is printed while kwin has not taken the window yet.
                self.script('print("PLACE " + w.x + " " + w.y + " " + w.width + " " + w.height);')
                return wait_for(new_place, "", 0.5, fail=False)
            return wait_for(asked, "kwin's script to tell where the window stands")

        def desktop_entry(self):
            """The desktop entry kwin matched the window with."""
            def asked():
                self.script('print("ENTRY " + w.desktopFileName);')
                return wait_for(lambda: last_printed("ENTRY "), "", 0.5, fail=False)
            return wait_for(asked, "kwin's script to tell the window's desktop entry")

        def close(self):
            self.script("w.closeWindow();")

    def last_printed(mark):
        """What follows the mark on the last line kwin printed with it since
        the mark was last read."""
        with open(log_path) as log:
            lines = [line for line in log if mark in line]
        if len(lines) <= lines_read.get(mark, 0):
            return None
        lines_read[mark] = len(lines)
        return lines[-1].split(mark, 1)[1].strip()

    def new_place():
        """The window's place and size from a line kwin printed since last asked."""
        place = last_printed("PLACE ")
        return tuple(int(float(v)) for v in place.split()) if place else None

    lines_read = {}
    # Where the program logs its Wayland requests under mutter, which tells
    # no one the app id of a window.
    protocol_log = os.path.join(os.environ["XDG_RUNTIME_DIR"], "protocol.log")
    program = None
    program_output = None
    pointer_holder = None
    failures = []
    notes = []
    step_name = ["starting"]

    def step(name):
        step_name[0] = name

    try:
        if compositor != "mutter":
            step("kwin's seat gets a pointer")
            pointer_holder = hold_pointer(fake_input)
        step("the window opens")
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        if compositor == "mutter":
            environment["WAYLAND_DEBUG"] = "client"
            program_output = open(protocol_log, "w")  # noqa: SIM115 - kept for the run
        program = subprocess.Popen([binary], env=environment, stderr=program_output)
        window = wait_for(lambda: program_tree.find_window(program),
                          "the window in the AT-SPI tree")
        field = wait_for(lambda: next((c for c in children(window) if c.get_name() == "Field"),
                                      None), "the field in the window")
        wait_for(lambda: window.get_state_set().contains(Atspi.StateType.SHOWING),
                 "the window to show")
        pointer = MutterInput() if compositor == "mutter" else KWinInput()
        place = pointer.window_place()
        if place is not None:
            # kwin_wayland centres a new window on the screen. Its place is
            # the window's inside where kwin draws no frame (kwin 5.27), and
            # holds the frame Qt draws itself where kwin offers none of its
            # own to draw (kwin 6.7: 6 px wider, 33 px higher).
            x, y, width, height = place
            expected = ((SCREEN[0] - width) // 2, (SCREEN[1] - height) // 2)
            if (x, y) != expected or width < INSIDE_SIZE[0] or height < INSIDE_SIZE[1]:
                raise StepFailed(f"kwin_wayland shows the window at {place}, not centred "
                                 f"at {expected} around an inside of {INSIDE_SIZE}")
            notes.append(f"kwin_wayland shows the window at {place}")

        step("the window names its desktop entry")
        entry = pointer.desktop_entry()
        if entry != APP_ID:
            raise StepFailed(f"the window's desktop entry is {entry!r}, not {APP_ID!r}")

        step("Step")
        press("Alive")
        wait_state(100 * 100, 0, "after Alive")
        press("Step")
        wait_state(0, 1, "after Step: every cell of a full field dies of crowding")

        step("Run")
        press("Random")
        wait_for(lambda: field_state()[1] == 0 and field_state()[0] > 0, "a random field")
        press("Run")
        wait_for(lambda: field_state()[1] >= 5, "five generations of the run")
        press("Stop")

        def generation_stands():
            before = field_state()[1]
            time.sleep(0.5)
            return field_state()[1] == before
        # The run ends at its next generation.
        wait_for(generation_stands, "the generation to stand after Stop")

        step("a press toggles the cell under it")
        press("Dead")
        wait_state(0, 0, "after Dead")
        # The first press on a new window may only give it the pointer: one
        # at the screen's centre, on the window, and Dead clears what it did.
        pointer.click(SCREEN[0] // 2, SCREEN[1] // 2)
        time.sleep(0.5)
        press("Dead")
        wait_state(0, 0, "after Dead")

        def toggles(x, y, expected=None):
            """Whether a press there makes one cell live; undone at once.
            What is expected, if anything, is only waited for the longer."""
            pointer.click(x, y)
            if not wait_for(lambda: field_state()[0] == 1, "a cell made live",
                            TIMEOUT if expected else NO_CHANGE_WAIT, fail=False):
                if field_state()[0] != 0:
                    raise StepFailed(f"a press at ({x}, {y}) left {field_state()[0]} cells live")
                return False
            pointer.click(x, y)
            wait_state(0, 0, f"the second press at ({x}, {y}) to toggle the cell back")
            return True

        if place is not None and place[2:] == INSIDE_SIZE:
            inside = (place[0], place[1])
        else:
            # mutter places the window by its own policy and tells no one
            # where, and Qt draws the window's frame there itself (as it does
            # within kwin's place where kwin draws none): the field's first
            # pixel is found along a row and a column through it, where
            # presses start to toggle.
            def edge(make_point, low, high):
                while high - low > 1:
                    middle = (low + high) // 2
                    if toggles(*make_point(middle)):
                        high = middle
                    else:
                        low = middle
                return high
            left = edge(lambda x: (x, SCREEN[1] // 2), 0, SCREEN[0] // 2)
            top = edge(lambda y: (left + FIELD_PIXELS // 2, y), 0, SCREEN[1] // 2)
            inside = (left - FIELD_ORIGIN[0], top - FIELD_ORIGIN[1])
            notes.append(f"{compositor} put the window's inside at {inside} (found by presses)")
        first = (inside[0] + FIELD_ORIGIN[0], inside[1] + FIELD_ORIGIN[1])
        last = (first[0] + FIELD_PIXELS - 1, first[1] + FIELD_PIXELS - 1)
        cases = [(first, True), (last, True), ((first[0] - 1, first[1]), False),
                 ((first[0], first[1] - 1), False), ((last[0] + 1, last[1]), False)]
        for point, inside_field in cases:
            if toggles(*point, inside_field) != inside_field:
                raise StepFailed(f"a press at {point} {'did not toggle' if inside_field else 'toggled'}"
                                 f" a cell; the field's first pixel was taken to be at {first}")

        step("a reset asks for the shake and moves nothing")
        extents_before = window.get_extents(Atspi.CoordType.SCREEN)
        press("Alive")
        wait_state(100 * 100, 0, "after Alive")
        press("Dead")
        wait_state(0, 0, "after Dead")
        extents_after = window.get_extents(Atspi.CoordType.SCREEN)
        if (extents_after.x, extents_after.y) != (extents_before.x, extents_before.y):
            raise StepFailed(f"the window moved from ({extents_before.x}, {extents_before.y}) "
                             f"to ({extents_after.x}, {extents_after.y}) as Qt sees it")
        if place is not None and pointer.window_place() != place:
            raise StepFailed(f"kwin_wayland moved the window from {place}")
        # The field is still where the presses found it.
        if not toggles(*first, True):
            raise StepFailed(f"a press on the field's first pixel, at {first}, no longer "
                             "toggles a cell")
        if toggles(first[0] - 1, first[1], False):
            raise StepFailed(f"a press left of the field's first pixel, at {first}, now "
                             "toggles a cell")

        step("a close ends it with 0")
        pointer.close()
        program_tree.ends_with_zero(program)
    except StepFailed as failure:
        failures.append(f"{compositor}, Wayland alone, {step_name[0]}: {failure}")
    except Exception as error:  # noqa: BLE001 - any error fails the step it happened in
        failures.append(f"{compositor}, Wayland alone, {step_name[0]}: "
                        f"{type(error).__name__}: {error}")
    finally:
        for process in (program, pointer_holder):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()
        if program_output is not None:
            program_output.close()
    with open(verdict, "w") as out:
        json.dump({"failures": failures, "notes": notes}, out)


if __name__ == "__main__":
    arguments = sys.argv[1:]
    if arguments[:1] == [IN_SESSION]:
        in_session(*arguments[1:])
    elif len(arguments) >= 2:
        compositors = arguments[2:] or ["mutter", "kwin_wayland"]
        results = [run_under(c, os.path.abspath(arguments[0]), os.path.abspath(arguments[1]))
                   for c in compositors]
        sys.exit(0 if all(results) else 1)
    else:
        sys.exit(__doc__)
