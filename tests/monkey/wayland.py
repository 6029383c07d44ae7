#!/usr/bin/python3
"""The Wayland monkey: the sanitized program on Wayland alone, with no
XWayland, under GNOME's compositor (mutter --wayland --headless) or KDE's
(kwin_wayland --virtual), driven at random as people use it, reproducibly
from a seed printed first.

Usage: tests/monkey/wayland.py [--seconds N] [--seed S]
                               [--compositor mutter|kwin_wayland]
                               [--resident-limit-mib M] VIVLINGS KWIN_FAKE_INPUT

N defaults to 180, S to a new seed, the compositor to one drawn from the
seed. VIVLINGS is the sanitized program in its build folder, whose
tests/monkey/lsan-options (the build writes it) says what LeakSanitizer is
told, as in the X monkey; KWIN_FAKE_INPUT is the build's kwin_fake_input.

The session is tests/desktops/wayland_session.py's, as the Wayland desktop
test has it. Nothing outside the compositor sees the window, so the monkey
acts as a screen reader and the compositor's own input do: it presses every
button through its AT-SPI action, sets the slider through AT-SPI's Value
interface, moves the focus through AT-SPI's Component interface, and presses
the field's cells, the window off its controls, the screen off the window
and keys (Tab, Shift+Tab, Space, Return, typing) through the compositor's
input; it resets the field during runs, and pauses. What the window shows is
read from the field's description: how many cells live, and the generation.

It fails on the program's early end, any line on its output, resident
memory beyond the bound, and a window that stops answering: every 15 to 40
actions it presses Stop until the description stands still, then Step, and
the description must show the next generation within 5 s (a dead field gets
a cell pressed first, which must show within 5 s too, and the Step must then
show the field dead again). At the end it closes the window as a person does
and expects exit code 0 and nothing on the program's output. On a failure it
prints the seed, the last 40 actions with their times and the command that
replays them, and ends with 1; 2 when the run could not be set up.
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktops"))
import wayland_session  # noqa: E402
from wayland_session import CELL_PIXELS, COMPOSITORS, FIELD_ORIGIN, IN_SESSION  # noqa: E402
# On the path that wayland_session made.
import program_tree  # noqa: E402
from program_tree import children  # noqa: E402
from gi.repository import Atspi, GLib  # noqa: E402

NAME = "vivlings_wayland_monkey"
REPOSITORY = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# The sanitized program's resident memory stands below 600 MiB in the X
# monkey's runs (docs/tests.md); the same bound as there, twice that.
DEFAULT_RESIDENT_LIMIT_MIB = 1024
# Seconds the session is given beyond the play: the field found by presses
# under mutter, the last Step check and the close.
SETUP_AND_CLOSE = 600
STEP_MUST_SHOW_WITHIN = 5
# How many of the last actions a failure prints.
REMEMBERED = 40
# Seconds an AT-SPI call waits for the program's answer: a window that does
# not answer in the time a Step has to show has stopped answering.
ATSPI_CALL_TIMEOUT_MS = STEP_MUST_SHOW_WITHIN * 1000

# Stacks of allocations unwound in full: the fast unwinder stops in the
# system's Wayland and EGL libraries, built without frame pointers, short of
# the Qt functions that the build's leak suppressions name.
FULL_STACKS = "fast_unwind_on_malloc=0"

BUTTONS = ("Run", "Step", "Stop", "Random", "Dead", "Alive", "Re-Color")
RESETS = ("Random", "Dead", "Alive")
# The controls that take the focus besides the buttons, as (role, name).
ITERATIONS_BOX = (Atspi.Role.TEXT, "Iterations")
SLIDER = (Atspi.Role.SLIDER, "Pause after each generation")
SLIDER_RANGE = (0, 200)
# Focus moves, a press of the focused button, and typing, which reaches the
# Iterations box when it has the focus: the X monkey's chords.
CHORDS = (("Tab",), ("Tab",), ("Shift_L", "Tab"), ("space",), ("Return",), ("7",),
          ("BackSpace",))
# Where a press on the window hits no control, in the window's inside
# coordinates: beside the Iterations label, below the field, and between
# Re-Color and the window's bottom edge.
BLANK_SPOTS = ((530, 8), (10, 532), (600, 500))
# A point of the screen off the window, which stands near the screen's centre.
SCREEN_CORNER = (1010, 750)
# The cell pressed on a dead field before a Step check, fixed rather than
# drawn: whether the field is dead depends on timing, and the dice must not.
CHECK_CELL = (50, 50)


class Dice:
    """The monkey's only source of chance: splitmix64 from the seed, its
    draws mapped to ranges by modulo here, so that a seed gives the same
    actions on any machine and any Python."""
    MASK = (1 << 64) - 1

    def __init__(self, seed):
        self.state = seed & self.MASK

    def draw(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & self.MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & self.MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & self.MASK
        return z ^ (z >> 31)

    def below(self, count):
        """A number from 0 to count - 1; count is small beside 2^64, so the
        modulo's bias is far below anything a run could notice."""
        return self.draw() % count

    def between(self, low, high):
        """A number from low to high, both included."""
        return low + self.below(high - low + 1)

    def pick(self, elements):
        return elements[self.below(len(elements))]


def choose_compositor(dice, named):
    """The compositor named, else the one drawn; drawn in any case, so that a
    seed acts alike with and without --compositor."""
    drawn = dice.pick(COMPOSITORS)
    return named or drawn


class Fault(Exception):
    """What the monkey saw go wrong; the message says what."""


def kind_of_output(output):
    """Names the kind of report in what the program wrote."""
    if "AddressSanitizer" in output:
        return "an AddressSanitizer report"
    if "LeakSanitizer" in output:
        return "a LeakSanitizer report"
    if "runtime error:" in output:
        return "an UndefinedBehaviorSanitizer report"
    return "unexpected output"


def describe_end(code):
    if code < 0:
        return f"signal {-code} ({signal.Signals(-code).name})"
    return f"exit code {code}"


def told(state):
    """What the field's description last told, for a failure's message."""
    if state is None:
        return "the field's description could not be read (AT-SPI unanswered)"
    return f"the field says {state[0]} alive, generation {state[1]}"


def joined_options(options, variable):
    """The sanitizer options given, then those the variable holds already."""
    own = os.environ.get(variable, "")
    return options + (":" + own if own else "")


def resident_kib(pid):
    """The process's VmRSS in KiB, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return None


# --- Inside the session: the play --------------------------------------------

class Monkey:
    """The play: one action after another, drawn from the dice, with the
    program's health checked after each and a Step check every few dozen;
    Fault at the first fault seen."""
    def __init__(self, session, dice, resident_limit_kib, output_path, inside):
        self.session = session
        self.dice = dice
        self.resident_limit_kib = resident_limit_kib
        self.output_path = output_path
        self.inside = inside
        self.started = time.monotonic()
        self.last_actions = []
        self.actions = 0
        self.step_checks = 0
        self.first_resident_kib = self.peak_resident_kib = self.last_resident_kib = 0
        window = session.window
        self.controls = {name: program_tree.button(window, name) for name in BUTTONS}
        for role, name in (ITERATIONS_BOX, SLIDER):
            self.controls[name] = next(c for c in children(window)
                                       if (c.get_role(), c.get_name()) == (role, name))
        self.check_resident_memory()
        self.first_resident_kib = self.last_resident_kib

    # The actions, with their weights: presses on the buttons and the field
    # come most often, as with people.
    def table(self):
        return ((30, self.press_button), (12, self.press_cells), (5, self.set_slider),
                (4, self.reset_during_run), (3, self.move_focus), (6, self.press_keys),
                (3, self.press_elsewhere), (4, self.pause))

    def play(self, seconds):
        to_next_check = self.dice.between(15, 40)
        while time.monotonic() - self.started < seconds:
            self.perform_one_action()
            self.check_health()
            to_next_check -= 1
            if to_next_check == 0:
                self.check_step_shows()
                self.check_health()
                to_next_check = self.dice.between(15, 40)
            time.sleep(self.dice.below(200) / 1000)
        self.check_step_shows()
        self.check_health()

    def perform_one_action(self):
        table = self.table()
        draw = self.dice.below(sum(weight for weight, _ in table))
        for weight, perform in table:
            if draw < weight:
                self.actions += 1
                try:
                    perform()
                except (GLib.Error, program_tree.Failed) as error:
                    # An AT-SPI call unanswered gives an error, or a button
                    # with no actions; an end of the program is told as such.
                    self.check_health()
                    raise Fault(f"vivlings did not answer AT-SPI in {self.last_actions[-1]} "
                                f"({getattr(error, 'message', error)})") from None
                return
            draw -= weight

    def note(self, what):
        elapsed = time.monotonic() - self.started
        self.last_actions.append(f"#{self.actions} at {elapsed:.1f} s: {what}")
        del self.last_actions[:-REMEMBERED]

    def screen_point(self, x, y):
        """A point of the window's inside on the screen."""
        return self.inside[0] + x, self.inside[1] + y

    def press(self, name):
        self.note(f"press {name} (AT-SPI)")
        program_tree.press(self.controls[name])

    def press_button(self):
        self.press(self.dice.pick(BUTTONS))

    def press_cells(self):
        count = self.dice.between(1, 6)
        cells = [(self.dice.below(100), self.dice.below(100)) for _ in range(count)]
        points = [self.screen_point(FIELD_ORIGIN[0] + x * CELL_PIXELS + self.dice.below(CELL_PIXELS),
                                    FIELD_ORIGIN[1] + y * CELL_PIXELS + self.dice.below(CELL_PIXELS))
                  for x, y in cells]
        pauses = [self.dice.below(100) for _ in cells]
        self.note("press cells " + " ".join(f"({x}, {y})" for x, y in cells))
        for point, pause in zip(points, pauses):
            self.session.pointer.click(*point)
            time.sleep(pause / 1000)

    def set_slider(self):
        value = self.dice.between(*SLIDER_RANGE)
        self.note(f"set the slider to {value} (AT-SPI Value)")
        Atspi.Value.set_current_value(self.controls[SLIDER[1]], float(value))

    def reset_during_run(self):
        pause = self.dice.below(1500)
        reset = self.dice.pick(RESETS)
        self.press("Run")
        time.sleep(pause / 1000)
        self.press(reset)

    def move_focus(self):
        name = self.dice.pick(BUTTONS + (ITERATIONS_BOX[1], SLIDER[1]))
        self.note(f"give {name} the focus (AT-SPI Component)")
        Atspi.Component.grab_focus(self.controls[name])

    def press_keys(self):
        chord = list(self.dice.pick(CHORDS))
        self.note("key " + "+".join(chord))
        self.session.pointer.keys(chord)

    def press_elsewhere(self):
        choice = self.dice.below(len(BLANK_SPOTS) + 1)
        if choice == len(BLANK_SPOTS):
            self.note(f"press the screen off the window at {SCREEN_CORNER}")
            self.session.pointer.click(*SCREEN_CORNER)
            return
        self.note(f"press the window off its controls at {BLANK_SPOTS[choice]}")
        self.session.pointer.click(*self.screen_point(*BLANK_SPOTS[choice]))

    def pause(self):
        pause = self.dice.between(100, 2000)
        self.note(f"pause {pause} ms")
        time.sleep(pause / 1000)

    # --- The checks ---

    def program_output(self):
        with open(self.output_path, errors="replace") as output:
            return output.read()

    def check_health(self):
        code = self.session.program.poll()
        if code is not None:
            raise Fault(f"vivlings ended during the run with {describe_end(code)}; its output:\n"
                        + self.program_output())
        output = self.program_output()
        if output:
            raise Fault(f"vivlings wrote {kind_of_output(output)}:\n{output}")
        self.check_resident_memory()

    def check_resident_memory(self):
        resident = resident_kib(self.session.program.pid)
        if resident is None:
            return  # gone: the program's end is told by check_health
        self.last_resident_kib = resident
        self.peak_resident_kib = max(self.peak_resident_kib, resident)
        if resident > self.resident_limit_kib:
            raise Fault(f"vivlings' resident memory reached {resident} KiB, beyond the bound "
                        f"of {self.resident_limit_kib} KiB")

    def field_state(self):
        """(live cells, generation), or None while the program does not
        answer: an AT-SPI call it leaves unanswered gives an error, or an
        empty description."""
        try:
            description = self.session.field.get_description()
        except GLib.Error:
            return None
        return wayland_session.state_of(description) if description else None

    def await_state(self, accepted, seconds):
        """Reads the description until accepted(state) holds, for at most the
        time given; (whether it held, the last state read)."""
        deadline = time.monotonic() + seconds
        state = None
        while True:
            state = self.field_state()
            if state is not None and accepted(state):
                return True, state
            if self.session.program.poll() is not None or time.monotonic() > deadline:
                return False, state
            time.sleep(0.02)

    def await_standing_still(self, seconds):
        """The description once it has stayed the same for a second: a run
        makes a generation at least every 200 ms (the slider's slowest pause)
        plus the time it takes. None if it never did in the time given; then
        also whether it was read at all."""
        deadline = time.monotonic() + seconds
        last, since, read = None, time.monotonic(), False
        while time.monotonic() < deadline:
            state = self.field_state()
            now = time.monotonic()
            read = read or state is not None
            if state is None or state != last:
                last, since = state, now
            elif now - since >= 1:
                return state, True
            if self.session.program.poll() is not None:
                break
            time.sleep(0.1)
        return None, read

    def press_answered(self, name):
        """Presses a button for a check; a press the program leaves
        unanswered fails the run, unless its end or output tells more."""
        try:
            program_tree.press(self.controls[name])
        except (GLib.Error, program_tree.Failed) as error:
            self.check_health()
            raise Fault(f"vivlings did not answer AT-SPI's press on {name} "
                        f"({getattr(error, 'message', error)})") from None

    def check_step_shows(self):
        self.step_checks += 1
        self.note("check: Stop until the description stands still, then Step")
        # A press on Stop may land while the run is busy; it is pressed again
        # while the run goes on.
        started = time.monotonic()
        before = None
        for _ in range(3):
            self.press_answered("Stop")
            before, read = self.await_standing_still(10)
            if before is not None:
                break
            if not read:
                self.check_health()
                raise Fault("vivlings did not answer AT-SPI: the field's description could not "
                            "be read for 10 s after a press on Stop "
                            f"({time.monotonic() - started:.1f} s since the check began)")
        if before is None:
            self.check_health()
            raise Fault("the field's description kept changing for 10 s after each of three "
                        "presses on Stop")
        live, generation = before
        expected = None
        if live == 0:
            # A dead field stays dead, so a Step would show in the generation
            # alone; a lone cell pressed first shows the press, and dies at
            # the Step.
            cell = CHECK_CELL
            point = self.screen_point(FIELD_ORIGIN[0] + cell[0] * CELL_PIXELS + CELL_PIXELS // 2,
                                      FIELD_ORIGIN[1] + cell[1] * CELL_PIXELS + CELL_PIXELS // 2)
            self.session.pointer.click(*point)
            shown, state = self.await_state(lambda s: s == (1, generation), STEP_MUST_SHOW_WITHIN)
            if not shown:
                self.check_health()
                raise Fault(f"a press on the cell {cell} of a dead field at generation "
                            f"{generation} did not show within {STEP_MUST_SHOW_WITHIN} s "
                            f"({told(state)})")
            expected = (0, generation + 1)
        started = time.monotonic()
        self.press_answered("Step")
        shown, state = self.await_state(
            lambda s: s[1] == generation + 1 and (expected is None or s == expected),
            STEP_MUST_SHOW_WITHIN)
        if not shown:
            self.check_health()
            raise Fault(f"a Step pressed while stopped at generation {generation} did not show "
                        f"within {STEP_MUST_SHOW_WITHIN} s: {told(state)}, "
                        f"{expected or ('any', generation + 1)} expected "
                        f"({(time.monotonic() - started) * 1000:.0f} ms after the press)")

    def close(self):
        self.note("close the window as a person does")
        self.session.pointer.close()
        try:
            code = self.session.program.wait(30)
        except subprocess.TimeoutExpired:
            raise Fault("vivlings still ran 30 s after its window was closed") from None
        if code != 0:
            raise Fault(f"vivlings ended after the close with {describe_end(code)}, not with "
                        f"code 0; its output:\n{self.program_output()}")
        output = self.program_output()
        if output:
            raise Fault(f"vivlings wrote {kind_of_output(output)}:\n{output}")


def in_session(seed, named, compositor, seconds, limit_mib, binary, fake_input, lsan_options,
               log_path, report_path, verdict_path, replay):
    """Sets the program up in the session, plays, closes; writes the report
    line by line as it goes, and the exit code to the verdict file."""
    seed, seconds, limit_mib = int(seed), int(seconds), int(limit_mib)
    report = open(report_path, "w", buffering=1)  # noqa: SIM115 - written to the end

    def tell(line):
        report.write(line + "\n")

    dice = Dice(seed)
    choose_compositor(dice, named)  # the draw made outside, for the same sequence
    Atspi.set_timeout(ATSPI_CALL_TIMEOUT_MS, -1)
    session = wayland_session.Session(compositor, fake_input, log_path)
    output_path = os.path.join(os.environ["XDG_RUNTIME_DIR"], "program-output")
    monkey = None
    code = 1
    try:
        with open(output_path, "w") as output:
            if compositor != "mutter":
                session.hold_pointer()
            # The build's LeakSanitizer options, with those of our own
            # environment added; a leak's stack unwound in full, through Qt's
            # Wayland plugins too, which the suppressions name.
            environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                               LSAN_OPTIONS=joined_options(lsan_options, "LSAN_OPTIONS"),
                               ASAN_OPTIONS=joined_options(FULL_STACKS, "ASAN_OPTIONS"))
            session.start([binary], environment, stdout=output, stderr=output)
        place = session.pointer.window_place()
        session.clear_first_press()
        inside, found = session.find_inside(place)
        tell(f"{NAME}: the window's inside at {inside} on the screen"
             + (" (found by presses)" if found else f" (kwin's place {place})"))
        monkey = Monkey(session, dice, limit_mib * 1024, output_path, inside)
        monkey.check_health()
        monkey.play(seconds)
        monkey.close()
        tell(f"{NAME}: passed: {monkey.actions} actions, {monkey.step_checks} Steps seen in time, "
             "exit code 0, nothing on the program's output")
        code = 0
    except (Fault, program_tree.Failed) as failure:
        tell(f"{NAME}: FAILED with seed {seed} under {compositor}: {failure}")
    except Exception as error:  # noqa: BLE001 - any error ends the run as a failure
        tell(f"{NAME}: FAILED with seed {seed} under {compositor}: "
             f"{type(error).__name__}: {error}")
    finally:
        session.end()
    if code != 0:
        if monkey is not None:
            tell(f"The last of {monkey.actions} actions (the number of the action, the time "
                 "since the start, what it did):")
            for action in monkey.last_actions:
                tell("    " + action)
        else:
            tell("(before the first action: the program's setup in the session)")
        tell(f"Replay: {replay}")
    if monkey is not None:
        tell(f"{NAME}: resident memory (VmRSS): {monkey.first_resident_kib // 1024} MiB at start, "
             f"{monkey.peak_resident_kib // 1024} MiB at most, "
             f"{monkey.last_resident_kib // 1024} MiB at the end; bound {limit_mib} MiB")
    report.close()
    with open(verdict_path, "w") as out:
        json.dump({"code": code}, out)


# --- Outside the session -----------------------------------------------------

def show_new(path, shown):
    """Prints what the report has gained since `shown` characters; the new count."""
    if not os.path.exists(path):
        return shown
    with open(path, errors="replace") as report:
        report.seek(shown)
        text = report.read()
    # Only whole lines: the rest follows with the next look.
    text = text[:text.rfind("\n") + 1]
    print(text, end="", flush=True)
    return shown + len(text.encode())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=int, default=180)
    parser.add_argument("--seed", type=int)
    parser.add_argument("--compositor", choices=COMPOSITORS)
    parser.add_argument("--resident-limit-mib", type=int, default=DEFAULT_RESIDENT_LIMIT_MIB)
    parser.add_argument("vivlings")
    parser.add_argument("kwin_fake_input")
    options = parser.parse_args()
    binary = os.path.abspath(options.vivlings)
    fake_input = os.path.abspath(options.kwin_fake_input)
    build_dir = os.path.dirname(binary)
    try:
        with open(os.path.join(build_dir, "tests", "monkey", "lsan-options")) as lsan:
            lsan_options = lsan.read().strip()
    except OSError as error:
        sys.exit(f"{NAME}: could not run: no LeakSanitizer options of the build: {error}")

    seed = options.seed if options.seed is not None else int.from_bytes(os.urandom(8), "little")
    print(f"{NAME}: seed {seed}", flush=True)
    compositor = choose_compositor(Dice(seed), options.compositor)
    print(f"{NAME}: {options.seconds} s under {compositor} on Wayland alone", flush=True)
    shown_dir = os.path.relpath(build_dir, REPOSITORY)
    replay = (f"tests/monkey/run-wayland --seconds {options.seconds} --seed {seed}"
              + (f" --compositor {options.compositor}" if options.compositor else "")
              + f" {build_dir if shown_dir.startswith('..') else shown_dir}")

    runtime = tempfile.mkdtemp(prefix="vivlings-wayland-monkey-")
    os.chmod(runtime, 0o700)
    log_path = os.path.join(runtime, "compositor.log")
    report_path = os.path.join(runtime, "report")
    verdict_path = os.path.join(runtime, "verdict")
    # Neither compositor hands on its session's exit code: the play's own
    # goes to a file, and what it tells is shown from its report as it grows.
    inner = [sys.executable, os.path.abspath(__file__), IN_SESSION, str(seed),
             options.compositor or "", compositor, str(options.seconds),
             str(options.resident_limit_mib), binary, fake_input, lsan_options, log_path,
             report_path, verdict_path, replay]
    shown = 0
    with open(log_path, "w") as log:
        session = wayland_session.start_session(compositor, inner, runtime, log)
        try:
            deadline = time.monotonic() + options.seconds + SETUP_AND_CLOSE
            while session.poll() is None and time.monotonic() < deadline:
                shown = show_new(report_path, shown)
                time.sleep(1)
        finally:
            wayland_session.end_session(session)
    show_new(report_path, shown)
    code = 2
    if os.path.exists(verdict_path):
        with open(verdict_path) as verdict:
            code = json.load(verdict)["code"]
    else:
        with open(log_path, errors="replace") as log:
            print(f"{NAME}: the play did not run to its end under {compositor}; the last of "
                  "the compositor's output:\n" + "".join(log.readlines()[-40:]))
        print(f"Replay: {replay}")
    if code == 0:
        shutil.rmtree(runtime, ignore_errors=True)
    else:
        print(f"{NAME}: the session's files are kept in {runtime}")
    sys.exit(code)


if __name__ == "__main__":
    if sys.argv[1:2] == [IN_SESSION]:
        in_session(*sys.argv[2:])
    else:
        main()
