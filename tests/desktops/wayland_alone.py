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

The session and the means to reach the program in it are wayland_session's,
which the Wayland monkey shares. Each failure names the compositor and the
step. Exits with 0 when every step passed under every compositor.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import wayland_session
from wayland_session import APP_ID, FIELD_ORIGIN, FIELD_PIXELS, IN_SESSION, INSIDE_SIZE, SCREEN
# On the path that wayland_session made.
import program_tree  # noqa: E402
from program_tree import Failed as StepFailed  # noqa: E402
from gi.repository import Atspi  # noqa: E402


# --- Outside the session: the compositors -----------------------------------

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
    started = time.monotonic()
    with open(log_path, "w") as log:
        session = wayland_session.start_session(compositor, inner, runtime, log)
        try:
            session.wait(timeout=300)
        except subprocess.TimeoutExpired:
            pass
        finally:
            wayland_session.end_session(session)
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

def in_session(compositor, binary, fake_input, log_path, verdict):
    session = wayland_session.Session(compositor, fake_input, log_path)
    press, wait_for, wait_state = session.press, session.wait_for, session.wait_state
    field_state, toggles = session.field_state, session.toggles
    program_output = None
    failures = []
    notes = []
    step_name = ["starting"]

    def step(name):
        step_name[0] = name

    try:
        if compositor != "mutter":
            step("kwin's seat gets a pointer")
            session.hold_pointer()
        step("the window opens")
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        if compositor == "mutter":
            environment["WAYLAND_DEBUG"] = "client"
            program_output = open(session.protocol_log, "w")  # noqa: SIM115 - kept for the run
        session.start([binary], environment, stderr=program_output)
        window = session.window
        pointer = session.pointer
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
        session.clear_first_press()
        inside, found = session.find_inside(place)
        if found:
            notes.append(found)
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
        program_tree.ends_with_zero(session.program)
    except StepFailed as failure:
        failures.append(f"{compositor}, Wayland alone, {step_name[0]}: {failure}")
    except Exception as error:  # noqa: BLE001 - any error fails the step it happened in
        failures.append(f"{compositor}, Wayland alone, {step_name[0]}: "
                        f"{type(error).__name__}: {error}")
    finally:
        session.end()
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
