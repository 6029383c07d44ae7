#!/usr/bin/python3
"""What a screen reader finds in vivlings, read over AT-SPI.

Usage: tests/a11y/check_accessible_tree.py build/vivlings

In a private D-Bus session of its own, starts a private Xvfb and the real
program with Qt's AT-SPI bridge switched on, finds the program through the
AT-SPI registry (the session bus starts the accessibility bus on demand), and
reads its tree as a screen reader does: names, roles, the label relation, the
slider's value, the controls that Tab visits, and the field's description
before and after commands pressed through AT-SPI actions. At the end the window is closed as a window manager
closes it, and the program must end with exit code 0.
"""

import ctypes
import os
import signal
import subprocess
import sys
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
from Xlib import X, XK, display as xdisplay, protocol  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

import program_tree  # noqa: E402
from program_tree import CAPTION, children, press  # noqa: E402

PRIVATE_SESSION = "--in-private-session"

# The window's children as a screen reader lists them: (role, name). The
# photograph under the field is decoration and is not among them.
WINDOW_CHILDREN = [
    (Atspi.Role.LABEL, "Iterations"),
    (Atspi.Role.LABEL, "Fast ----------------- Slow"),
    (Atspi.Role.IMAGE, "Field"),
    (Atspi.Role.PUSH_BUTTON, "Run"),
    (Atspi.Role.PUSH_BUTTON, "Step"),
    (Atspi.Role.PUSH_BUTTON, "Stop"),
    (Atspi.Role.PANEL, " Reset "),
    (Atspi.Role.TEXT, "Iterations"),
    (Atspi.Role.SLIDER, "Pause after each generation"),
    (Atspi.Role.PUSH_BUTTON, "Re-Color"),
]
# The controls that Tab visits, in order, as (role, name).
TAB_ORDER = [
    (Atspi.Role.PUSH_BUTTON, "Run"),
    (Atspi.Role.PUSH_BUTTON, "Step"),
    (Atspi.Role.PUSH_BUTTON, "Stop"),
    (Atspi.Role.PUSH_BUTTON, "Random"),
    (Atspi.Role.PUSH_BUTTON, "Dead"),
    (Atspi.Role.PUSH_BUTTON, "Alive"),
    (Atspi.Role.TEXT, "Iterations"),
    (Atspi.Role.SLIDER, "Pause after each generation"),
    (Atspi.Role.PUSH_BUTTON, "Re-Color"),
]
RESET_CHILDREN = [
    (Atspi.Role.PUSH_BUTTON, "Random"),
    (Atspi.Role.PUSH_BUTTON, "Dead"),
    (Atspi.Role.PUSH_BUTTON, "Alive"),
]

program = None
xvfb = None
display_name = None
window = None


def wait_for(condition, what):
    """Polls condition, handling AT-SPI events meanwhile, until it is true."""
    return program_tree.wait_for(condition, what, program)


def end_with_this_script():
    """Run in a child before it starts: it is killed when this script ends,
    also when the script itself is killed for taking too long."""
    pr_set_pdeathsig = 1
    ctypes.CDLL(None).prctl(pr_set_pdeathsig, signal.SIGKILL)


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        preexec_fn=end_with_this_script)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def child(parent, role, name):
    found = [c for c in children(parent) if (c.get_role(), c.get_name()) == (role, name)]
    if len(found) != 1:
        raise AssertionError(f"{len(found)} children {role.value_nick} {name!r}")
    return found[0]


def button(name):
    """A push button of the window or of its Reset group."""
    return program_tree.button(window, name)


def related(node, relation):
    return [r.get_target(i) for r in node.get_relation_set() if r.get_relation_type() == relation
            for i in range(r.get_n_targets())]


def focused():
    """The (role, name) of the control that has the keyboard focus, if any.
    Read while the focus moves, the tree can lack the Reset group for a
    moment: that read finds nothing, and the caller polls again."""
    controls = children(window)
    groups = [c for c in controls if (c.get_role(), c.get_name()) == (Atspi.Role.PANEL, " Reset ")]
    for control in controls + [c for group in groups for c in children(group)]:
        if control.get_state_set().contains(Atspi.StateType.FOCUSED):
            return (control.get_role(), control.get_name())
    return None


def focus_moved_from(previous):
    now = focused()
    return now if now not in (None, previous) else None


def press_tab(display):
    """Presses and releases Tab through XTest, as the keyboard does."""
    connection = xdisplay.Display(display)
    tab = connection.keysym_to_keycode(XK.string_to_keysym("Tab"))
    xtest.fake_input(connection, X.KeyPress, tab)
    xtest.fake_input(connection, X.KeyRelease, tab)
    connection.sync()
    connection.close()


def text_of(node):
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def close_window(display):
    """Sends the window the close request a window manager sends."""
    connection = xdisplay.Display(display)
    protocols = connection.intern_atom("WM_PROTOCOLS")
    delete = connection.intern_atom("WM_DELETE_WINDOW")
    for top in connection.screen().root.query_tree().children:
        if top.get_wm_name() == CAPTION:
            top.send_event(protocol.event.ClientMessage(
                window=top, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])))
    connection.flush()
    connection.close()


def setUpModule():
    global xvfb, display_name, program, window
    xvfb, display_name = start_xvfb()
    unittest.addModuleCleanup(stop, xvfb)
    program = subprocess.Popen([sys.argv[1]], env=dict(
        os.environ, DISPLAY=display_name, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"),
        preexec_fn=end_with_this_script)
    unittest.addModuleCleanup(stop, program)
    window = wait_for(lambda: program_tree.find_window(program), "the window in the AT-SPI tree")


def tearDownModule():
    close_window(display_name)
    program_tree.ends_with_zero(program)


def stop(process):
    """Ends a process that is still running, also when a check failed early."""
    if process.poll() is None:
        process.kill()
        process.wait()


class AccessibleTree(unittest.TestCase):
    def test_window_lists_every_control_by_role_and_name(self):
        self.assertEqual(window.get_role(), Atspi.Role.FRAME)
        self.assertEqual([(c.get_role(), c.get_name()) for c in children(window)], WINDOW_CHILDREN)
        reset = child(window, Atspi.Role.PANEL, " Reset ")
        self.assertEqual([(c.get_role(), c.get_name()) for c in children(reset)], RESET_CHILDREN)

    def test_iterations_label_and_box_name_each_other(self):
        label = child(window, Atspi.Role.LABEL, "Iterations")
        box = child(window, Atspi.Role.TEXT, "Iterations")
        self.assertEqual(related(box, Atspi.RelationType.LABELLED_BY), [label])
        self.assertEqual(related(label, Atspi.RelationType.LABEL_FOR), [box])

    def test_tab_moves_through_the_controls_in_order(self):
        # Without a window manager a click activates the window: on its empty
        # top-right corner, where no control takes the focus.
        connection = xdisplay.Display(display_name)
        corner = window.get_position(Atspi.CoordType.SCREEN)
        xtest.fake_input(connection, X.MotionNotify, x=corner.x + 650, y=corner.y + 10)
        xtest.fake_input(connection, X.ButtonPress, 1)
        xtest.fake_input(connection, X.ButtonRelease, 1)
        connection.sync()
        connection.close()
        visited = [wait_for(focused, "a control with the keyboard focus")]
        for _ in TAB_ORDER:
            press_tab(display_name)
            visited.append(wait_for(lambda: focus_moved_from(visited[-1]), "the focus to move on"))
        start = TAB_ORDER.index(visited[0])
        expected = [TAB_ORDER[(start + i) % len(TAB_ORDER)] for i in range(len(TAB_ORDER) + 1)]
        self.assertEqual(visited, expected)

    def test_slider_gives_the_pause_in_milliseconds(self):
        slider = child(window, Atspi.Role.SLIDER, "Pause after each generation")
        self.assertEqual(slider.get_description(), "In milliseconds, from 0 (Fast) to 200 (Slow)")
        self.assertEqual(Atspi.Value.get_minimum_value(slider), 0)
        self.assertEqual(Atspi.Value.get_maximum_value(slider), 200)
        self.assertEqual(Atspi.Value.get_current_value(slider), 0)
        try:
            self.assertTrue(Atspi.Value.set_current_value(slider, 150))
            wait_for(lambda: Atspi.Value.get_current_value(slider) == 150, "the slider at 150")
        finally:
            Atspi.Value.set_current_value(slider, 0)
        wait_for(lambda: Atspi.Value.get_current_value(slider) == 0, "the slider back at 0")

    def test_field_description_follows_the_commands(self):
        field = child(window, Atspi.Role.IMAGE, "Field")
        # A press on the field stays a mouse action: the field offers none.
        self.assertEqual(Atspi.Action.get_n_actions(field), 0)
        box = child(window, Atspi.Role.TEXT, "Iterations")
        steps = [
            ("Alive", "100 by 100 cells, 10000 alive, generation 0"),
            ("Step", "100 by 100 cells, 0 alive, generation 1"),
            ("Dead", "100 by 100 cells, 0 alive, generation 0"),
        ]
        for command, description in steps:
            with self.subTest(command=command):
                press(button(command))
                wait_for(lambda: field.get_description() == description,
                         f"the field described as {description!r} after {command}")
        self.assertEqual(text_of(box), "1")

    def test_a_run_sends_no_events_for_the_field(self):
        field = child(window, Atspi.Role.IMAGE, "Field")
        box = child(window, Atspi.Role.TEXT, "Iterations")
        sources = []
        listener = Atspi.EventListener.new(lambda event: sources.append(event.source))
        listener.register("object:")
        try:
            press(button("Random"))
            press(button("Run"))
            wait_for(lambda: sources.count(box) >= 50, "50 announcements of the count")
            stop = button("Stop")
            press(stop)
            # The press shows until the click: from then on no generation follows.
            wait_for(lambda: not stop.get_state_set().contains(Atspi.StateType.PRESSED),
                     "the click on Stop")
        finally:
            listener.deregister("object:")
        # The box announces every new count; the field tells its state only
        # when asked.
        self.assertGreaterEqual(sources.count(box), 50)
        self.assertEqual(sources.count(field), 0)


def run_in_private_session():
    """Runs this script again inside a private D-Bus session of its own, in
    which this client, the program and the accessibility bus that the session
    starts on demand find each other, and no desktop's display or bus."""
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS")}
    os.execvpe("dbus-run-session", ["dbus-run-session", "--", sys.executable, sys.argv[0],
                                    PRIVATE_SESSION, sys.argv[1]], environment)


if __name__ == "__main__":
    arguments = sys.argv[1:]
    if arguments[:1] == [PRIVATE_SESSION]:
        sys.argv[1:] = arguments[1:]
        unittest.main(argv=sys.argv[:1], verbosity=2)
    elif len(arguments) == 1:
        run_in_private_session()
    else:
        sys.exit(f"usage: {sys.argv[0]} VIVLINGS_BINARY")
