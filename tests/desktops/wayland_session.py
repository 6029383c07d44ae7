"""The program on Wayland alone in a headless session of GNOME's or KDE's
compositor, as the Wayland tests reach it: what tests/desktops/wayland_alone.py
and the Wayland monkey (tests/monkey/wayland.py) share.

Outside the session, start_session() starts the compositor headless on a
virtual screen of 1024 x 768, without XWayland, inside a D-Bus session of its
own, with a program of the caller's as the session's first program. Inside
it, a Session starts vivlings with no X display named and reaches it as a
screen reader and the compositor's own input do: the buttons through their
AT-SPI actions, the field through its AT-SPI description, presses and keys
through mutter's remote desktop interface or kwin_wayland's fake input, and
the window's place and close through what each compositor offers.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "a11y"))
import program_tree  # noqa: E402
from program_tree import CAPTION, TIMEOUT, Failed, children  # noqa: E402
from gi.repository import Atspi, Gio, GLib  # noqa: E402

COMPOSITORS = ("mutter", "kwin_wayland")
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
CELL_PIXELS = 5
INSIDE_SIZE = (662, 541)

# Keys by name, as (X keysym for mutter, evdev code for kwin's fake input).
KEYS = {
    "Alt_L": (0xFFE9, 56), "F4": (0xFFC1, 62), "Tab": (0xFF09, 15), "Shift_L": (0xFFE1, 42),
    "space": (0x20, 57), "Return": (0xFF0D, 28), "7": (0x37, 8), "BackSpace": (0xFF08, 14),
}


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


def start_session(compositor, inner, runtime, log):
    """Starts the compositor with `inner` (a command) as its session's first
    program, which gets the session's environment; RUNTIME is its
    XDG_RUNTIME_DIR and LOG takes the compositor's output. Returns the
    session bus's process, which leads a process group of the session's own."""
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
    return subprocess.Popen(["dbus-run-session", "--"] + command, env=environment,
                            stdout=log, stderr=log, start_new_session=True)


def end_session(session):
    """Ends the compositor, its session bus and whatever they started."""
    for signal_number in (15, 9):
        try:
            os.killpg(session.pid, signal_number)
        except ProcessLookupError:
            break
        time.sleep(1)
    session.wait()


# --- Inside the session: the program and the compositor's input --------------

def state_of(description):
    """(live cells, generation) from a description of the field."""
    words = description.replace(",", "").split()
    # "100 by 100 cells N alive generation G"
    if len(words) != 8:
        raise Failed(f"the field describes itself as {description!r}")
    return int(words[4]), int(words[7])


class MutterInput:
    """A remote desktop session of mutter's: it lasts as long as this
    connection to the bus, and moves the pointer by relative steps."""
    SERVICE = "org.gnome.Mutter.RemoteDesktop"
    SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
    BUTTON_LEFT = 0x110

    def __init__(self, session):
        self.owner = session
        self.path = session.call(self.SERVICE, "/org/gnome/Mutter/RemoteDesktop", self.SERVICE,
                                 "CreateSession")[0]
        self.session("Start")

    def session(self, method, arguments=None):
        return self.owner.call(self.SERVICE, self.path, self.SESSION, method, arguments)

    def click(self, x, y):
        # Into the top-left corner, which holds the pointer, then to the point.
        far = float(-2 * max(SCREEN))
        self.session("NotifyPointerMotionRelative", GLib.Variant("(dd)", (far, far)))
        self.session("NotifyPointerMotionRelative", GLib.Variant("(dd)", (float(x), float(y))))
        time.sleep(0.1)  # the pointer comes to rest, and the press follows
        self.session("NotifyPointerButton", GLib.Variant("(ib)", (self.BUTTON_LEFT, True)))
        self.session("NotifyPointerButton", GLib.Variant("(ib)", (self.BUTTON_LEFT, False)))

    def keys(self, names):
        """Presses the keys in order, then releases them in reverse."""
        for state, order in ((True, names), (False, names[::-1])):
            for name in order:
                self.session("NotifyKeyboardKeysym", GLib.Variant("(ub)", (KEYS[name][0], state)))

    def close(self):
        self.keys(["Alt_L", "F4"])

    def window_place(self):
        return None  # mutter tells no one where a window stands

    def desktop_entry(self):
        """mutter tells no one either what app id a window has: the one
        the program sent it, from the protocol as the program logged it."""
        with open(self.owner.protocol_log, errors="replace") as log:
            for line in log:
                if ".set_app_id(" in line:
                    return line.split('set_app_id("', 1)[1].split('"', 1)[0]
        return None


class KWinInput:
    """kwin_wayland's fake input for the pointer and the keys; its scripting
    for what it knows of the window and for its close."""
    def __init__(self, session):
        self.owner = session
        self.serial = 0

    def click(self, x, y):
        subprocess.run([self.owner.fake_input, "click", str(x), str(y)], check=True,
                       timeout=TIMEOUT)

    def keys(self, names):
        """Presses the keys in order, then releases them in reverse."""
        subprocess.run([self.owner.fake_input, "key"] + [str(KEYS[name][1]) for name in names],
                       check=True, timeout=TIMEOUT)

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
        self.owner.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                        GLib.Variant("(ss)", (path, name)))
        self.owner.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "start")

    def window_place(self):
        def asked():
            # Nothing is printed while kwin has not taken the window yet.
            self.script('print("PLACE " + w.x + " " + w.y + " " + w.width + " " + w.height);')
            return self.owner.wait_for(self.owner.new_place, "", 0.5, fail=False)
        return self.owner.wait_for(asked, "kwin's script to tell where the window stands")

    def desktop_entry(self):
        """The desktop entry kwin matched the window with."""
        def asked():
            self.script('print("ENTRY " + w.desktopFileName);')
            return self.owner.wait_for(lambda: self.owner.last_printed("ENTRY "), "", 0.5,
                                       fail=False)
        return self.owner.wait_for(asked, "kwin's script to tell the window's desktop entry")

    def close(self):
        self.script("w.closeWindow();")


class Session:
    """The program in the compositor's session, and the means to reach it:
    the session bus, the compositor's input (`pointer`), and the window and
    the field in the AT-SPI tree once start() has shown them."""
    def __init__(self, compositor, fake_input, log_path):
        self.compositor = compositor
        self.fake_input = fake_input
        # The compositor's output, where kwin's scripts print.
        self.log_path = log_path
        # Where the program logs its Wayland requests under mutter, which
        # tells no one the app id of a window.
        self.protocol_log = os.path.join(os.environ["XDG_RUNTIME_DIR"], "protocol.log")
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        self.lines_read = {}
        self.program = None
        self.window = None
        self.field = None
        self.pointer = None
        self.pointer_holder = None

    def call(self, destination, path, interface, method, arguments=None):
        return self.bus.call_sync(destination, path, interface, method, arguments, None,
                                  Gio.DBusCallFlags.NONE, -1, None).unpack()

    def wait_for(self, condition, what, timeout=TIMEOUT, fail=True):
        return program_tree.wait_for(condition, what, self.program, timeout, fail)

    def hold_pointer(self):
        """Gives kwin's headless seat a pointer for the whole session, as a
        desktop has one: otherwise it has one only while a client's fake
        input device lasts, and the program's pointer would come and go with
        every click (a press was seen lost so under kwin_wayland 6.7)."""
        held = os.path.join(os.environ["XDG_RUNTIME_DIR"], "pointer-held")
        holder = subprocess.Popen([self.fake_input, "hold", held])
        self.pointer_holder = holder
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(held):
            if holder.poll() is not None or time.monotonic() > deadline:
                raise Failed(f"kwin's fake input held no device (it ended with {holder.poll()})")
            time.sleep(0.05)

    def start(self, command, environment, stdout=None, stderr=None):
        """Starts the program with the environment given, waits for its
        window and field in the AT-SPI tree and for the window to show, and
        makes the compositor's input for it."""
        self.program = subprocess.Popen(command, env=environment, stdout=stdout, stderr=stderr)
        self.window = self.wait_for(lambda: program_tree.find_window(self.program),
                                    "the window in the AT-SPI tree")
        self.field = self.wait_for(
            lambda: next((c for c in children(self.window) if c.get_name() == "Field"), None),
            "the field in the window")
        self.wait_for(lambda: self.window.get_state_set().contains(Atspi.StateType.SHOWING),
                      "the window to show")
        self.pointer = MutterInput(self) if self.compositor == "mutter" else KWinInput(self)

    def end(self):
        """Kills the program and the pointer's holder where they still run."""
        for process in (self.program, self.pointer_holder):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()

    def last_printed(self, mark):
        """What follows the mark on the last line kwin printed with it since
        the mark was last read."""
        with open(self.log_path) as log:
            lines = [line for line in log if mark in line]
        if len(lines) <= self.lines_read.get(mark, 0):
            return None
        self.lines_read[mark] = len(lines)
        return lines[-1].split(mark, 1)[1].strip()

    def new_place(self):
        """The window's place and size from a line kwin printed since last asked."""
        place = self.last_printed("PLACE ")
        return tuple(int(float(v)) for v in place.split()) if place else None

    def press(self, name):
        """Presses a button through its AT-SPI action, as a screen reader does."""
        program_tree.press(program_tree.button(self.window, name))

    def field_state(self):
        """(live cells, generation) from the field's description. AT-SPI
        gives a call that the program left unanswered, busy or stopped, as
        an empty description: it is asked again until it is answered."""
        return state_of(self.wait_for(self.field.get_description, "the field's description"))

    def wait_state(self, live, generation, what):
        self.wait_for(lambda: self.field_state() == (live, generation),
                      f"{what}: {live} alive, generation {generation} "
                      f"(the field says: {self.field.get_description()!r})")

    def clear_first_press(self):
        """The first press on a new window may only give it the pointer: one
        at the screen's centre, on the window, between two presses on Dead
        that clear whatever it did."""
        self.press("Dead")
        self.wait_state(0, 0, "after Dead")
        self.pointer.click(SCREEN[0] // 2, SCREEN[1] // 2)
        time.sleep(0.5)
        self.press("Dead")
        self.wait_state(0, 0, "after Dead")

    def toggles(self, x, y, expected=None):
        """Whether a press there makes one cell live on a dead field; undone
        at once. What is expected, if anything, is only waited for the longer."""
        self.pointer.click(x, y)
        if not self.wait_for(lambda: self.field_state()[0] == 1, "a cell made live",
                             TIMEOUT if expected else NO_CHANGE_WAIT, fail=False):
            if self.field_state()[0] != 0:
                raise Failed(f"a press at ({x}, {y}) left {self.field_state()[0]} cells live")
            return False
        self.pointer.click(x, y)
        self.wait_state(0, 0, f"the second press at ({x}, {y}) to toggle the cell back")
        return True

    def find_inside(self, place):
        """The window's inside on the screen, on a dead field: from kwin's
        PLACE where that is the inside alone; else found by presses, and
        None for a note then."""
        if place is not None and place[2:] == INSIDE_SIZE:
            return (place[0], place[1]), None
        # mutter places the window by its own policy and tells no one
        # where, and Qt draws the window's frame there itself (as it does
        # within kwin's place where kwin draws none): the field's first
        # pixel is found along a row and a column through it, where
        # presses start to toggle.
        def edge(make_point, low, high):
            while high - low > 1:
                middle = (low + high) // 2
                if self.toggles(*make_point(middle)):
                    high = middle
                else:
                    low = middle
            return high
        left = edge(lambda x: (x, SCREEN[1] // 2), 0, SCREEN[0] // 2)
        top = edge(lambda y: (left + FIELD_PIXELS // 2, y), 0, SCREEN[1] // 2)
        inside = (left - FIELD_ORIGIN[0], top - FIELD_ORIGIN[1])
        return inside, f"{self.compositor} put the window's inside at {inside} (found by presses)"
