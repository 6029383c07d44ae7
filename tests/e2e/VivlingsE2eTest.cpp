// The real program driven from outside on a private X server: clicks on its
// buttons and field, and what the screen shows afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "VivlingsFixture.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

constexpr int CellCount = FieldSize * FieldSize;

// A random fill leaves about half the cells live; far outside these bounds
// the fill is not random at all.
constexpr int FewestOfEach = CellCount * 3 / 10;

// Every cell of `live` shows as a solid square in a colour other than the
// photograph's, every other cell as the photograph.
bool ShowsLive(const FieldView& field, const std::vector<Cell>& live) {
    const int count = static_cast<int>(live.size());
    return field.Count(Look::Photograph) == CellCount - count &&
           std::all_of(live.begin(), live.end(), [&](Cell cell) {
               return field.At(cell) == Look::Black || field.At(cell) == Look::Colored;
           });
}

// As ShowsLive, with every live cell black: the colour of a cell set since
// the last reset or born in the first generations after it.
bool ShowsBlack(const FieldView& field, const std::vector<Cell>& live) {
    return ShowsLive(field, live) && field.Count(Look::Black) == static_cast<int>(live.size());
}

// The first pixel where two images differ, and how many do.
std::string FirstDifference(const Image& seen, const Image& expected) {
    int differing = 0;
    std::ostringstream text;
    for (int y = 0; y < expected.Height(); ++y) {
        for (int x = 0; x < expected.Width(); ++x) {
            if (seen.At(x, y) != expected.At(x, y)) {
                if (differing == 0) {
                    text << "first at (" << x << ", " << y << "): seen " << seen.At(x, y)
                         << ", expected " << expected.At(x, y) << "; ";
                }
                ++differing;
            }
        }
    }
    text << differing << " pixels differ";
    return text.str();
}

// The events are exactly moves to the expected positions, the window's size
// unchanged.
void ExpectMovesOnly(const std::vector<StructureEvent>& events,
                     const std::vector<Point>& expected) {
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const StructureEvent& event = events[i];
        ASSERT_EQ(event.kind, StructureEvent::Kind::Configure) << "event " << i;
        ASSERT_EQ(event.rect, (Rect{expected[i].x, expected[i].y, ClientWidth, ClientHeight}))
            << "move " << i;
    }
}

// --- The window and its first field ---------------------------------------

TEST_F(VivlingsTest, WindowOpensWithItsCaptionAtItsDesignedPlaceAndSize) {
    ASSERT_EQ(x_->FindTopLevel(Caption), window_);
    EXPECT_EQ(windowRect_,
              (Rect{DesignedInside().x, DesignedInside().y, ClientWidth, ClientHeight}));
}

TEST_F(VivlingsTest, FieldIsRandomBeforeTheWindowFirstShowsIt) {
    // The field set up from the moment the window could be read; had the
    // window shown the plain photograph first, that would have been read.
    ASSERT_TRUE(startField_.has_value());
    EXPECT_GE(startField_->Count(Look::Black), FewestOfEach) << Describe(*startField_);
    EXPECT_GE(startField_->Count(Look::Photograph), FewestOfEach) << Describe(*startField_);
}

TEST_F(VivlingsTest, StartUpShakesTheWindowBeforeItFirstShows) {
    const auto map = std::find_if(startEvents_.begin(), startEvents_.end(), [](const auto& e) {
        return e.kind == StructureEvent::Kind::Map;
    });
    ASSERT_NE(map, startEvents_.end()) << "the window showed without being mapped";
    // Placing the window as it is created may move it too; the shake is what
    // comes last before it shows.
    const std::vector<Point> shake = ShakePositions(DesignedInside());
    const auto before = static_cast<std::size_t>(map - startEvents_.begin());
    ASSERT_GE(before, shake.size()) << "the window showed before it was shaken";
    ExpectMovesOnly({map - static_cast<std::ptrdiff_t>(shake.size()), map}, shake);
}

TEST_F(VivlingsTest, PhotographBottomRowShowsTheWindowColorWhateverTheFieldHolds) {
    struct Case {
        const char* state;
        const Rect* reset;  // nothing: the start field
        Look everyCell;     // what the reset leaves, unless none was clicked
    };
    const Case cases[] = {
        {"start", nullptr, Look::Mixed},
        {"all live", &control::Alive, Look::Black},
        {"all dead", &control::Dead, Look::Photograph},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        if (c.reset != nullptr) {
            ClickControl(*c.reset);
            ASSERT_TRUE(
                WaitForField([&](const FieldView& f) { return f.AllLook(c.everyCell); }).met);
        }
        const Image row = Grab({FieldArea.x, PictureLastRow, FieldArea.width, 1});
        for (int x = 0; x < row.Width(); ++x) {
            ASSERT_EQ(row.At(x, 0), WindowColor) << "column " << FieldArea.x + x;
        }
    }
}

// --- Resets ---------------------------------------------------------------

TEST_F(VivlingsTest, DeadShowsThePhotographPixelForPixel) {
    ClickControl(control::Dead);
    const FieldWait dead =
        WaitForField([](const FieldView& f) { return f.AllLook(Look::Photograph); });
    EXPECT_TRUE(dead.met) << Describe(dead.last);
    const Image seen = Grab(FieldArea);
    EXPECT_TRUE(seen == DeadPicture()) << FirstDifference(seen, DeadPicture());
}

struct ResetCase {
    const char* name;
    Rect button;
    // Whether the field shows what the reset fills it with, given the field
    // shown before it.
    bool (*filled)(const FieldView& now, const FieldView& before);
};

// Names the case in test listings.
void PrintTo(const ResetCase& reset, std::ostream* out) {
    *out << reset.name;
}

class ResetTest : public VivlingsTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetTest, ShakesTheWindowExactlyThenFillsTheField) {
    const ResetCase& reset = GetParam();
    x_->TakeStructureEvents(window_);  // what happened before the click
    ClickControl(reset.button);

    const std::vector<Point> expected = ShakePositions(DesignedInside());
    std::vector<StructureEvent> events;
    const auto collect = [&] {
        const std::vector<StructureEvent> more = x_->TakeStructureEvents(window_);
        events.insert(events.end(), more.begin(), more.end());
    };
    WaitUntil([&] {
        collect();
        return events.size() >= expected.size();
    });
    const FieldWait filled =
        WaitForField([&](const FieldView& f) { return reset.filled(f, *startField_); });
    ASSERT_TRUE(filled.met) << Describe(filled.last);
    // The window is moved before the field is filled and painted: whatever
    // the reset does to the window has been reported by now.
    collect();

    ExpectMovesOnly(events, expected);
    // The moves named one by one: down 10, right 10, up 10, left 10, then
    // down 9; the last step of a pass is 1 pixel. From the designed corner
    // (183, 38), less the frame.
    const std::pair<std::size_t, Point> named[] = {
        {0, {183, 48}},   {1, {193, 48}},   {2, {193, 38}},   {3, {183, 38}},   {4, {183, 47}},
        {196, {183, 39}}, {197, {184, 39}}, {198, {184, 38}}, {199, {183, 38}},
    };
    const Point frame = FrameOffset();
    for (const auto& [move, at] : named) {
        EXPECT_EQ((Point{events[move].rect.x - frame.x, events[move].rect.y - frame.y}), at)
            << "move " << move;
    }
    const auto rect = x_->ScreenRect(window_);
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(*rect, windowRect_);
}

bool FilledRandomly(const FieldView& f) {
    return f.Count(Look::Black) >= FewestOfEach && f.Count(Look::Photograph) >= FewestOfEach &&
           f.Count(Look::Black) + f.Count(Look::Photograph) == CellCount;
}
bool FilledAnew(const FieldView& f, const FieldView& before) {
    // Two random fields agree on about half their cells.
    return FilledRandomly(f) && f.Differences(before).size() > CellCount / 4;
}
bool FilledDead(const FieldView& f) {
    return f.AllLook(Look::Photograph);
}
bool FilledAlive(const FieldView& f) {
    return f.AllLook(Look::Black);
}

bool FilledDeadAfter(const FieldView& f, const FieldView&) {
    return FilledDead(f);
}
bool FilledAliveAfter(const FieldView& f, const FieldView&) {
    return FilledAlive(f);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ResetTest,
                         ::testing::Values(ResetCase{"Random", control::Random, FilledAnew},
                                           ResetCase{"Dead", control::Dead, FilledDeadAfter},
                                           ResetCase{"Alive", control::Alive, FilledAliveAfter}),
                         [](const auto& test) { return std::string(test.param.name); });

// --- Clicks on the field --------------------------------------------------

struct ToggleCase {
    Point inside;  // where the click lands in the window's inside
    Cell cell;     // the cell that is there
    MouseButton button;
};

std::ostream& operator<<(std::ostream& out, const ToggleCase& c) {
    return out << "click at " << c.inside << " with button " << static_cast<unsigned>(c.button)
               << " on " << c.cell;
}

TEST_F(VivlingsTest, ClickTogglesTheCellUnderThePointerAndASecondClickTogglesItBack) {
    const ToggleCase cases[] = {
        {{20, 20}, {0, 0}, MouseButton::Left},       // first pixel of the first cell
        {{24, 24}, {0, 0}, MouseButton::Left},       // last pixel of the first cell
        {{25, 24}, {1, 0}, MouseButton::Left},       // one pixel further right
        {{24, 25}, {0, 1}, MouseButton::Left},       // one pixel further down
        {{519, 519}, {99, 99}, MouseButton::Left},   // last pixel of the last cell
        {{272, 207}, {50, 37}, MouseButton::Right},  // any button toggles
        {{37, 488}, {3, 93}, MouseButton::Middle},
    };
    ClickControl(control::Dead);
    ASSERT_TRUE(WaitForField(FilledDead).met);
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        Click(c.inside, c.button);
        const FieldWait on =
            WaitForField([&](const FieldView& f) { return ShowsBlack(f, {c.cell}); });
        ASSERT_TRUE(on.met) << Describe(on.last);
        Click(c.inside, c.button);
        const FieldWait off = WaitForField(FilledDead);
        ASSERT_TRUE(off.met) << Describe(off.last);
    }
}

TEST_F(VivlingsTest, ClickBelowTheCellsTogglesNothing) {
    ClickControl(control::Dead);
    ASSERT_TRUE(WaitForField(FilledDead).met);
    // The photograph's last row lies below the last row of cells.
    Click({FieldArea.x + 250, PictureLastRow});
    // Clicks are handled in order: once this one shows, the one before has
    // been handled too.
    ClickCell({10, 10});
    const auto cellShown = [](const FieldView& f) { return f.At({10, 10}) == Look::Black; };
    const FieldWait seen = WaitForField(cellShown);
    ASSERT_TRUE(seen.met);
    EXPECT_TRUE(ShowsBlack(seen.last, {{10, 10}})) << Describe(seen.last);
}

// --- Generations ----------------------------------------------------------

TEST_F(VivlingsTest, StepAdvancesABlinkerByExactlyOneGenerationEachTime) {
    const std::vector<Cell> horizontal = {{49, 50}, {50, 50}, {51, 50}};
    const std::vector<Cell> vertical = {{50, 49}, {50, 50}, {50, 51}};
    ClickControl(control::Dead);
    ASSERT_TRUE(WaitForField(FilledDead).met);
    for (const Cell cell : horizontal) {
        ClickCell(cell);
        ASSERT_TRUE(WaitForCell(cell, Look::Black)) << cell;
    }
    ASSERT_TRUE(ShowsBlack(ReadField(), horizontal));

    Image counter = Grab(control::Iterations);
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const std::vector<Cell>& next = step % 2 == 1 ? vertical : horizontal;
        ClickControl(control::Step);
        const FieldWait stepped =
            WaitForField([&](const FieldView& f) { return ShowsLive(f, next); });
        ASSERT_TRUE(stepped.met) << Describe(stepped.last);
        // The count of generations shown beside the field changes with each.
        ASSERT_TRUE(WaitUntil([&] { return !(Grab(control::Iterations) == counter); }))
            << "the iterations box still shows what it showed before the step";
        counter = Grab(control::Iterations);
    }
    // Nothing goes on after the steps: a click on a far cell, once handled,
    // shows the blinker as the last step left it.
    ClickCell({5, 5});
    ASSERT_TRUE(WaitForCell({5, 5}, Look::Black));
    std::vector<Cell> expected = horizontal;
    expected.push_back({5, 5});
    const FieldView last = ReadField();
    EXPECT_TRUE(ShowsLive(last, expected)) << Describe(last);
}

// A glider: it never shows the same field twice in a row while it runs.
const std::vector<Cell> Glider = {{11, 10}, {12, 11}, {10, 12}, {11, 12}, {12, 12}};

int LiveCells(const FieldView& f) {
    return f.Count(Look::Black) + f.Count(Look::Colored);
}

struct RunCase {
    const char* name;
    // A lone glider on a dead field, or else the busy random start field.
    bool glider;
    Rect end;  // the button that ends the run
};

void PrintTo(const RunCase& run, std::ostream* out) {
    *out << run.name;
}

class RunTest : public VivlingsTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunTest, KeepsTheFieldChangingUntilEnded) {
    const RunCase& run = GetParam();
    FieldView before = *startField_;
    if (run.glider) {
        ClickControl(control::Dead);
        ASSERT_TRUE(WaitForField(FilledDead).met);
        for (const Cell cell : Glider) {
            ClickCell(cell);
            ASSERT_TRUE(WaitForCell(cell, Look::Black)) << cell;
        }
        before = ReadField();
        ASSERT_TRUE(ShowsBlack(before, Glider));
    }

    ClickControl(control::Run);
    // Several different fields in a row: the run goes on by itself.
    std::vector<FieldView> seen = {before};
    const bool changing = WaitUntil([&] {
        const FieldView now = ReadField();
        if (!(now == seen.back()) && now.Count(Look::Mixed) == 0) {
            seen.push_back(now);
        }
        return seen.size() >= 4;
    });
    ASSERT_TRUE(changing) << "the field changed only " << seen.size() - 1 << " times";
    if (run.glider) {
        for (const FieldView& f : seen) {
            EXPECT_EQ(LiveCells(f), 5) << "a glider has five live cells; " << Describe(f);
        }
    }

    ClickControl(run.end);
    // Once the run has ended, the field stays as it is: the same for a whole
    // second, where a run changes it many times.
    std::optional<FieldView> since;
    auto sinceTime = std::chrono::steady_clock::now();
    const bool still = WaitUntil(
        [&] {
            const FieldView now = ReadField();
            const auto time = std::chrono::steady_clock::now();
            if (!since || !(now == *since)) {
                since = now;
                sinceTime = time;
            }
            return time - sinceTime >= milliseconds(1000);
        },
        PatientTimeout, milliseconds(50));
    ASSERT_TRUE(still) << "the field kept changing after the run was ended";
    EXPECT_FALSE(*since == before) << "the field never changed";
    if (run.glider) {
        EXPECT_EQ(LiveCells(*since), 5) << Describe(*since);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, RunTest,
                         ::testing::Values(RunCase{"GliderEndedByStop", true, control::Stop},
                                           RunCase{"GliderEndedByStep", true, control::Step},
                                           RunCase{"StartFieldEndedByStop", false, control::Stop}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(VivlingsTest, WindowHandlesClicksWhileRunning) {
    ClickControl(control::Run);
    const FieldWait changed =
        WaitForField([&](const FieldView& f) { return f.Differences(*startField_).size() > 100; });
    ASSERT_TRUE(changed.met) << "the field hardly changed while running";
    ClickControl(control::Dead);
    const FieldWait dead = WaitForField(FilledDead);
    EXPECT_TRUE(dead.met) << Describe(dead.last);
    ClickControl(control::Stop);
}

// --- Closing --------------------------------------------------------------

TEST_F(VivlingsTest, ClosingTheWindowEndsTheProgramWithCodeZero) {
    ExpectProgramEnd();
    x_->RequestClose(window_);
    const auto status = program_->WaitForExit(PatientTimeout);
    ASSERT_TRUE(status.has_value()) << "still running after the close";
    EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
}

TEST_F(VivlingsTest, ClosingTheWindowDuringARunEndsTheProgramWithCodeZero) {
    ClickControl(control::Run);
    const FieldWait changed =
        WaitForField([&](const FieldView& f) { return f.Differences(*startField_).size() > 100; });
    ASSERT_TRUE(changed.met) << "the run did not start";
    ExpectProgramEnd();
    x_->RequestClose(window_);
    // A run ends at its next generation; the wait is long only for slow builds.
    const auto status = program_->WaitForExit(milliseconds(10000));
    ASSERT_TRUE(status.has_value()) << "still running after the close";
    EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
}

// --- Losing the X server --------------------------------------------------

struct LossCase {
    const char* name;
    bool running;
};

// The one line a lost X server gets, whichever way Qt takes it.
constexpr const char* XServerLost =
    R"(vivlings: lost the X server on display ":[0-9]+" \(DISPLAY\); the window is gone\n)";

void PrintTo(const LossCase& loss, std::ostream* out) {
    *out << loss.name;
}

class WindowLossTest : public VivlingsTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(WindowLossTest, EndsTheProgram) {
    const LossCase& loss = GetParam();
    if (loss.running) {
        ClickControl(control::Run);
        const FieldWait changed = WaitForField(
            [&](const FieldView& f) { return f.Differences(*startField_).size() > 100; });
        ASSERT_TRUE(changed.met) << "the run did not start";
    }
    ExpectProgramEnd();
    const std::size_t saidBefore = ProgramOutput().size();
    x_.reset();  // our own connection would end this test with the server
    server_.reset();
    // The program ends within a moment; the wait is long only for slow builds.
    const auto status = program_->WaitForExit(milliseconds(10000));
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->ExitedWith(1)) << status->Describe();
    const std::string said = ProgramOutput().substr(saidBefore);
    EXPECT_TRUE(std::regex_match(said, std::regex(XServerLost))) << "the program said:\n" << said;
}

// Qt's own messages reach the standard error once the window is up, as they
// did before it: with a logging category turned on, Qt tells of the events
// it reads, those of a press on Dead among them.
class QtMessagesTest : public VivlingsTest {
  protected:
    std::vector<std::string> MoreEnvironment() const override {
        return {"QT_LOGGING_RULES=qt.qpa.*=true"};
    }
};

TEST_F(QtMessagesTest, ALoggingCategoryTurnedOnIsHeardBeforeAndAfterTheWindowIsUp) {
    const std::regex qtLine("(^|\n)qt\\.qpa\\.[a-z.]+: ");
    EXPECT_TRUE(std::regex_search(ProgramOutput(), qtLine))
        << "nothing of Qt's heard until the window was up; the program said:\n"
        << ProgramOutput();
    const std::size_t saidBefore = ProgramOutput().size();
    ClickControl(control::Dead);
    ASSERT_TRUE(WaitForField(FilledDead).met) << "the window does not answer";
    EXPECT_TRUE(WaitUntil([&] {
        return std::regex_search(ProgramOutput().substr(saidBefore), qtLine);
    })) << "nothing of Qt's heard after the window was up; the program said after it:\n"
        << ProgramOutput().substr(saidBefore);
}

// Started with one of its standard descriptors closed, as a launcher may
// start it, the program opens it on /dev/null first, so that no connection
// takes its place: the window works, and a lost X server ends the program
// as ever. With the standard error closed the loss has nowhere to be told.
class ClosedDescriptorTest : public VivlingsTest, public ::testing::WithParamInterface<int> {
  protected:
    std::vector<int> ClosedDescriptors() const override { return {GetParam()}; }
};

TEST_P(ClosedDescriptorTest, TheWindowAnswersAndALostServerEndsTheProgram) {
    // What the descriptor is open on, once the window is up.
    std::error_code error;
    const auto fd = std::filesystem::path("/proc") / std::to_string(program_->Pid()) / "fd" /
                    std::to_string(GetParam());
    EXPECT_EQ(std::filesystem::read_symlink(fd, error), "/dev/null")
        << fd << (error ? " is not open: " + error.message() : std::string());
    ClickControl(control::Dead);
    ASSERT_TRUE(WaitForField(FilledDead).met) << "the window does not answer";
    ClickCell({10, 10});
    ASSERT_TRUE(WaitForCell({10, 10}, Look::Black)) << "the window does not answer";
    ExpectProgramEnd();
    const std::size_t saidBefore = ProgramOutput().size();
    x_.reset();
    server_.reset();
    const auto status = program_->WaitForExit(milliseconds(10000));
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->ExitedWith(1)) << status->Describe();
    const std::string said = ProgramOutput().substr(saidBefore);
    EXPECT_TRUE(std::regex_match(said, std::regex(GetParam() == 2 ? "" : XServerLost)))
        << "the program said:\n"
        << said;
}

std::string DescriptorName(const ::testing::TestParamInfo<int>& descriptor) {
    const std::array<const char*, 3> names = {"Input", "Output", "Error"};
    return names.at(static_cast<std::size_t>(descriptor.param));
}

INSTANTIATE_TEST_SUITE_P(StartedWithout, ClosedDescriptorTest, ::testing::Values(0, 1, 2),
                         DescriptorName);

INSTANTIATE_TEST_SUITE_P(Losses, WindowLossTest,
                         ::testing::Values(LossCase{"ServerEndsWhileIdle", false},
                                           LossCase{"ServerEndsDuringARun", true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace e2e
