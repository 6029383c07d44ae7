"""The program as a screen reader reaches it: its window in the AT-SPI tree,
its buttons and their Press action, and waits that keep AT-SPI's events
flowing. Used by the accessibility check and by the Wayland desktop tests."""

import subprocess
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

CAPTION = " Vivlings - with a Background - Colored by Age - Shaken"
RESET_GROUP = " Reset "
# Seconds for anything awaited, generous for a sanitizer build; every wait
# polls and ends early, so only a check that fails waits this long.
TIMEOUT = 20
# Seconds for the program to end once its window is closed.
EXIT_TIMEOUT = 10


class Failed(AssertionError):
    """A check on the program failed; the message says which."""


def wait_for(condition, what, program, timeout=TIMEOUT, fail=True):
    """Polls condition, handling AT-SPI events meanwhile, until it gives a
    true value, which it returns. Fails if the program ends first or the time
    runs out; with fail=False, a time run out gives None instead."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        if program.poll() is not None:
            raise Failed(f"vivlings ended with {program.returncode} while waiting for {what}")
        while context.iteration(False):
            pass
        time.sleep(0.02)
    if fail:
        raise Failed(f"timed out waiting for {what}")
    return None


def children(node):
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def find_window(program):
    """The program's window, once its application is registered; else None."""
    for application in children(Atspi.get_desktop(0)):
        if application is None or application.get_process_id() != program.pid:
            continue
        for top in children(application):
            if top is not None and top.get_name() == CAPTION:
                return top
    return None


def button(window, name):
    """A push button of the window or of its Reset group."""
    groups = [c for c in children(window)
              if (c.get_role(), c.get_name()) == (Atspi.Role.PANEL, RESET_GROUP)]
    for parent in [window] + groups:
        for control in children(parent):
            if (control.get_role(), control.get_name()) == (Atspi.Role.PUSH_BUTTON, name):
                return control
    raise Failed(f"no button {name!r}")


def press(control):
    """Presses a button through its AT-SPI action, as a screen reader does."""
    with warnings.catch_warnings():  # deprecated, but the only call for the untranslated name
        warnings.simplefilter("ignore", DeprecationWarning)
        names = [Atspi.Action.get_action_name(control, i)
                 for i in range(Atspi.Action.get_n_actions(control))]
    if "Press" not in names:
        raise Failed(f"the button {control.get_name()!r} offers no Press action")
    Atspi.Action.do_action(control, names.index("Press"))


def ends_with_zero(program):
    """Waits for the program to end after its window was closed; fails unless
    it ends, and with exit code 0."""
    try:
        code = program.wait(EXIT_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failed("vivlings did not end when its window was closed") from None
    if code != 0:
        raise Failed(f"vivlings ended with exit code {code}")
