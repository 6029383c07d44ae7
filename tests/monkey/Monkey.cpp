#include "Monkey.h"

#include <iomanip>
#include <optional>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "Life.h"
#include "Poll.h"

namespace monkey {
namespace {

using std::chrono::milliseconds;
namespace control = e2e::control;

// The controls the ui file places outside Vivlings.h's list.
constexpr Rect ReColor{560, 440, 75, 25};
constexpr Rect Slider{536, 88, 113, 33};

// Where a press on the window hits no control: beside the Iterations label,
// below the field, and between Re-Color and the window's bottom edge.
constexpr Point BlankSpots[] = {{530, 8}, {10, 532}, {600, 500}};
// A point of the screen that the window covers only when maximized.
constexpr Point ScreenCorner{1010, 750};

constexpr milliseconds StepMustShowWithin(5000);

// Names the kind of report in what the program wrote, for the failure's first line.
std::string KindOfOutput(const std::string& output) {
    if (output.find("AddressSanitizer") != std::string::npos) {
        return "an AddressSanitizer report";
    }
    if (output.find("LeakSanitizer") != std::string::npos) {
        return "a LeakSanitizer report";
    }
    if (output.find("runtime error:") != std::string::npos) {
        return "an UndefinedBehaviorSanitizer report";
    }
    return "unexpected output";
}

std::optional<Snapshot> TakeSnapshot(const Desktop& desktop) {
    const auto field = desktop.ReadField();
    const auto iterations = desktop.Grab(control::Iterations);
    if (!field || !iterations || field->Count(e2e::Look::Mixed) != 0) {
        return std::nullopt;
    }
    return Snapshot{*field, *iterations};
}

// Waits until what the window shows has stayed the same for a second: a run
// paints a generation at least every 200 ms (the slider's slowest pause)
// plus the time it takes, and counts it in the Iterations box.
std::optional<Snapshot> AwaitStandingStill(const Desktop& desktop, milliseconds timeout) {
    std::optional<Snapshot> last;
    auto since = std::chrono::steady_clock::now();
    const bool still = e2e::WaitUntil(
        [&] {
            const auto now = TakeSnapshot(desktop);
            const auto time = std::chrono::steady_clock::now();
            if (!now || now != last) {
                last = now;
                since = time;
                return false;
            }
            return time - since >= milliseconds(1000);
        },
        timeout, milliseconds(100));
    return still ? last : std::nullopt;
}

// Reads the screen until the field shows these live cells, for at most the
// time a Step has to show; `last` is the last whole reading either way.
bool AwaitLiveness(const Desktop& desktop, const Liveness& expected,
                   std::optional<Snapshot>& last) {
    return e2e::WaitUntil(
        [&] {
            last = TakeSnapshot(desktop);
            return last && LivenessOf(last->field) == expected;
        },
        StepMustShowWithin, milliseconds(20));
}

// The first few cells of a set, for a failure's text.
std::string CellsOf(const Liveness& cells) {
    constexpr std::size_t Listed = 12;
    std::ostringstream text;
    std::size_t listed = 0;
    for (std::size_t i = 0; i < cells.size() && listed < Listed; ++i) {
        if (cells[i]) {
            text << (listed++ == 0 ? "" : " ")
                 << e2e::Cell{static_cast<int>(i) % e2e::FieldSize,
                              static_cast<int>(i) / e2e::FieldSize};
        }
    }
    if (cells.count() > listed) {
        text << " ...";
    }
    return text.str();
}

}  // namespace

const std::vector<std::string>& Schemes() {
    static const std::vector<std::string> schemes = {
        "",          "airy.conf",   "darker.conf", "dusk.conf", "ia_ora.conf",
        "sand.conf", "simple.conf", "waves.conf"};
    return schemes;
}

Monkey::Monkey(Desktop& desktop, Dice& dice, long residentLimitKiB)
    : desktop_(desktop), dice_(dice), residentLimitKiB_(residentLimitKiB), schedule_(dice) {
    CheckResidentMemory();
    firstResidentKiB_ = lastResidentKiB_;
}

// Weights: presses on the controls and the field come most often, as with
// people; the window manager and the scheme least.
const std::vector<Monkey::Action>& Monkey::ActionTable() {
    static const std::vector<Action> table = {
        {30, &Monkey::PressControl},  {12, &Monkey::ToggleCells},      {5, &Monkey::DragSlider},
        {4, &Monkey::ResetDuringRun}, {2, &Monkey::MaximizeOrRestore}, {1, &Monkey::ChangeScheme},
        {6, &Monkey::PressKeys},      {3, &Monkey::ClickElsewhere},    {4, &Monkey::Pause},
    };
    return table;
}

void Monkey::Play(std::chrono::seconds duration) {
    while (std::chrono::steady_clock::now() - started_ < duration) {
        PerformOneAction();
        CheckHealth();
        schedule_.CountAction([&] {
            CheckStepShows();
            CheckHealth();
        });
        Sleep(dice_.Below(200));
    }
    CheckStepShows();
    CheckHealth();
}

void Monkey::PerformOneAction() {
    int total = 0;
    for (const Action& action : ActionTable()) {
        total += action.weight;
    }
    int draw = dice_.Below(total);
    for (const Action& action : ActionTable()) {
        if (draw < action.weight) {
            ++actions_;
            (this->*action.perform)();
            return;
        }
        draw -= action.weight;
    }
}

void Monkey::Note(const std::string& what) {
    const auto elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    std::ostringstream line;
    line << "#" << actions_ << " at " << std::fixed << std::setprecision(1) << elapsed
         << " s: " << what;
    lastActions_.push_back(line.str());
    if (lastActions_.size() > Remembered) {
        lastActions_.pop_front();
    }
}

void Monkey::PressInside(const Rect& control, const std::string& name) {
    // Anywhere on the control but its outermost pixels, which its frame draws.
    const Point point{control.x + dice_.Between(1, control.width - 2),
                      control.y + dice_.Between(1, control.height - 2)};
    std::ostringstream text;
    text << "press " << name << " at " << point;
    Note(text.str());
    desktop_.Click(point);
}

void Monkey::PressControl() {
    static const struct {
        const char* name;
        Rect rect;
    } controls[] = {
        {"Run", control::Run},   {"Step", control::Step},
        {"Stop", control::Stop}, {"Random", control::Random},
        {"Dead", control::Dead}, {"Alive", control::Alive},
        {"Re-Color", ReColor},   {"the Iterations box", control::Iterations},
    };
    const auto& chosen = dice_.PickFrom(controls);
    PressInside(chosen.rect, chosen.name);
}

void Monkey::ToggleCells() {
    const int count = dice_.Between(1, 6);
    std::ostringstream text;
    text << "press cells";
    std::vector<Point> points;
    for (int i = 0; i < count; ++i) {
        const e2e::Cell cell{dice_.Below(e2e::FieldSize), dice_.Below(e2e::FieldSize)};
        points.push_back(
            {e2e::FieldOrigin.x + cell.x * e2e::CellPixels + dice_.Below(e2e::CellPixels),
             e2e::FieldOrigin.y + cell.y * e2e::CellPixels + dice_.Below(e2e::CellPixels)});
        text << " " << cell;
    }
    Note(text.str());
    for (const Point& point : points) {
        desktop_.Click(point);
        Sleep(dice_.Below(100));
    }
}

void Monkey::DragSlider() {
    const auto pointOnSlider = [&] {
        return Point{Slider.x + dice_.Below(Slider.width), Slider.y + dice_.Below(Slider.height)};
    };
    const Point from = pointOnSlider();
    const Point to = pointOnSlider();
    const int moves = dice_.Between(1, 8);
    std::vector<Point> path{from};
    for (int i = 1; i <= moves; ++i) {
        path.push_back(
            {from.x + (to.x - from.x) * i / moves, from.y + (to.y - from.y) * i / moves});
    }
    std::ostringstream text;
    text << "drag the slider from " << from << " to " << to << " in " << moves << " moves";
    Note(text.str());
    desktop_.Drag(path);
}

void Monkey::ResetDuringRun() {
    PressInside(control::Run, "Run");
    Sleep(dice_.Below(1500));
    static const struct {
        const char* name;
        Rect rect;
    } resets[] = {{"Random", control::Random}, {"Dead", control::Dead}, {"Alive", control::Alive}};
    const auto& chosen = dice_.PickFrom(resets);
    PressInside(chosen.rect, chosen.name);
}

void Monkey::MaximizeOrRestore() {
    // What was asked last, not what the manager shows now: the same seed
    // asks the same whatever the manager's pace.
    maximized_ = !maximized_;
    Note(maximized_ ? "maximize" : "restore");
    desktop_.X().RequestMaximize(desktop_.Window(), maximized_);
}

void Monkey::ChangeScheme() {
    const std::string& scheme = dice_.PickFrom(Schemes());
    Note("choose the color scheme " + (scheme.empty() ? std::string("of Qt") : scheme));
    desktop_.ChooseScheme(scheme);
}

void Monkey::PressKeys() {
    // Focus moves, a press of the focused button, and typing, which reaches
    // the Iterations box when it has the focus.
    static const std::vector<std::vector<std::string>> chords = {
        {"Tab"}, {"Tab"}, {"Shift_L", "Tab"}, {"space"}, {"Return"}, {"7"}, {"BackSpace"},
    };
    const auto& chord = dice_.PickFrom(chords);
    std::string text = "key";
    for (const std::string& key : chord) {
        text += " " + key;
    }
    Note(text);
    desktop_.X().PressKeys(chord);
}

void Monkey::ClickElsewhere() {
    const int choice = dice_.Below(static_cast<int>(std::size(BlankSpots)) + 1);
    if (choice == static_cast<int>(std::size(BlankSpots))) {
        Note("press the screen's corner, off the window unless maximized");
        desktop_.X().Click(ScreenCorner, xclient::MouseButton::Left);
        return;
    }
    std::ostringstream text;
    text << "press the window off its controls at " << BlankSpots[choice];
    Note(text.str());
    desktop_.Click(BlankSpots[choice]);
}

void Monkey::Pause() {
    const int pause = dice_.Between(100, 2000);
    Note("pause " + std::to_string(pause) + " ms");
    Sleep(pause);
}

void Monkey::Sleep(int milliseconds) const {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Monkey::AwaitAnswer() const {
    // A program behind on a busy machine shows a field that stands still
    // while presses wait in its queue; what the screen shows is the field's
    // only once the program has read everything sent before.
    if (!desktop_.X().Ping(desktop_.Window(), StepMustShowWithin)) {
        throw Failure("the window did not answer a _NET_WM_PING within " +
                      std::to_string(StepMustShowWithin.count()) + " ms");
    }
}

void Monkey::CheckHealth() {
    if (const auto end = desktop_.ProgramEnd(milliseconds(0))) {
        throw Failure("vivlings ended during the run: " + end->Describe() + "; its output:\n" +
                      desktop_.ProgramOutput());
    }
    if (const std::string output = desktop_.ProgramOutput(); !output.empty()) {
        throw Failure("vivlings wrote " + KindOfOutput(output) + ":\n" + output);
    }
    CheckResidentMemory();
}

void Monkey::CheckResidentMemory() {
    const auto resident = e2e::StatusKiB(desktop_.ProgramPid(), "VmRSS");
    if (!resident) {
        return;  // gone: the program's end is told by CheckHealth
    }
    lastResidentKiB_ = *resident;
    peakResidentKiB_ = std::max(peakResidentKiB_, *resident);
    if (*resident > residentLimitKiB_) {
        throw Failure("vivlings' resident memory reached " + std::to_string(*resident) +
                      " KiB, beyond the bound of " + std::to_string(residentLimitKiB_) + " KiB");
    }
}

void Monkey::CheckStepShows() {
    ++stepChecks_;
    Note("check: Stop until the window stands still, Dead, a few cells, then Step");
    if (!desktop_.AwaitStill()) {
        throw Failure("the window kept moving on the screen for 20 s");
    }
    // A press on Stop may land while the window takes something else, or
    // the focus; it is pressed again while the run goes on.
    std::optional<Snapshot> before;
    for (int press = 0; press < 3 && !before; ++press) {
        desktop_.Click(control::Stop.Center());
        AwaitAnswer();
        before = AwaitStandingStill(desktop_, milliseconds(10000));
    }
    if (!before) {
        throw Failure("the field kept changing for 10 s after each of three presses on Stop");
    }
    const Liveness now = PressKnownField();
    const Liveness next = NextGeneration(now);
    const auto started = std::chrono::steady_clock::now();
    desktop_.Click(control::Step.Center());
    std::optional<Snapshot> last;
    if (AwaitLiveness(desktop_, next, last)) {
        return;
    }
    std::ostringstream text;
    text << "a Step pressed while stopped did not show within " << StepMustShowWithin.count()
         << " ms";
    if (last) {
        const Liveness shownCells = LivenessOf(last->field);
        text << ": " << (shownCells ^ next).count() << " cells differ from the next generation ("
             << CellsOf(shownCells ^ next) << "), " << (shownCells ^ now).count()
             << " from the field before";
    } else {
        text << ": the field could not be read whole";
    }
    text << " ("
         << std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started)
                .count()
         << " ms after the press)";
    if (last) {
        text << "; " << DiagnoseStep(next, LivenessOf(last->field));
    }
    throw Failure(text.str());
}

std::string Monkey::DiagnoseStep(const Liveness& next, const Liveness& shown) {
    // Re-Color paints every cell from the program's own field: what shows
    // then tells a picture that fell behind the program from a program
    // whose field was not the one read before the Step.
    std::ostringstream text;
    text << "the window "
         << (desktop_.X().IsMaximized(desktop_.Window()) ? "maximized" : "not maximized");
    desktop_.Click(ReColor.Center());
    AwaitAnswer();
    const auto repainted = AwaitStandingStill(desktop_, milliseconds(10000));
    if (!repainted) {
        text << "; after a Re-Color the field did not stand still";
        return text.str();
    }
    const Liveness cells = LivenessOf(repainted->field);
    text << "; after a Re-Color " << (cells ^ shown).count() << " cells show otherwise ("
         << CellsOf(cells ^ shown) << ") and " << (cells ^ next).count()
         << " differ from the next generation";
    return text.str();
}

Liveness Monkey::PressKnownField() {
    // The field the play left is not read whole from the screen: a live
    // cell whose age color comes out as the see-through red (cells born in
    // a narrow band of generations, which a Re-Color moves) shows the
    // photograph as a dead cell does, and the generation computed from
    // such a reading is not the program's. A field made by Dead and presses
    // holds only cells of the first generations, none of them red. The
    // cells are fixed, not drawn: how often the check comes depends on
    // timing, and the dice must not. They are an R-pentomino, which Life
    // changes at every step.
    static constexpr e2e::Cell Cells[] = {{51, 50}, {52, 50}, {50, 51}, {51, 51}, {51, 52}};
    desktop_.Click(control::Dead.Center());
    AwaitAnswer();
    Liveness pressed;
    std::optional<Snapshot> last;
    if (!AwaitLiveness(desktop_, pressed, last)) {
        throw Failure("a press on Dead did not show a dead field within " +
                      std::to_string(StepMustShowWithin.count()) + " ms");
    }
    // Dead shakes the window: the presses wait until it stands still.
    if (!desktop_.AwaitStill()) {
        throw Failure("the window kept moving on the screen for 20 s after a press on Dead");
    }
    for (const e2e::Cell& cell : Cells) {
        pressed.set(static_cast<std::size_t>(cell.y * e2e::FieldSize + cell.x));
        desktop_.Click(e2e::CellCenter(cell));
        if (!AwaitLiveness(desktop_, pressed, last)) {
            std::ostringstream text;
            text << "a press on " << cell << " of a stopped field did not show within "
                 << StepMustShowWithin.count() << " ms";
            throw Failure(text.str());
        }
    }
    return pressed;
}

void Monkey::Close() {
    Note("close the window");
    desktop_.X().RequestClose(desktop_.Window());
    const auto end = desktop_.ProgramEnd(milliseconds(30000));
    if (!end) {
        throw Failure("vivlings still ran 30 s after its window was closed");
    }
    if (!end->ExitedWith(0)) {
        throw Failure("vivlings ended after the close with " + end->Describe() +
                      ", not with code 0; its output:\n" + desktop_.ProgramOutput());
    }
    if (const std::string output = desktop_.ProgramOutput(); !output.empty()) {
        throw Failure("vivlings wrote " + KindOfOutput(output) + ":\n" + output);
    }
}

}  // namespace monkey
