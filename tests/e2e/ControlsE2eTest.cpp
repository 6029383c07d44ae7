// Every control of the window pressed in turn, as a user would use them one
// after another, and after each the field read from the screen: each step
// shows exactly the next generation, computed here apart from the program.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Life.h"
#include "VivlingsFixture.h"

namespace e2e {
namespace {

using monkey::Liveness;
using monkey::LivenessOf;

constexpr int CellCount = FieldSize * FieldSize;

// Every square a cell, none still being painted, and live where expected.
bool Shows(const FieldView& field, const Liveness& expected) {
    return field.Count(Look::Mixed) == 0 && LivenessOf(field) == expected;
}

class ControlsTest : public VivlingsTest {
  protected:
    // Presses Step and waits for the next generation of what the field shows.
    void StepAndCheck(const std::string& when) {
        SCOPED_TRACE(when);
        const FieldView before = ReadField();
        ASSERT_EQ(before.Count(Look::Mixed), 0) << Describe(before);
        const Liveness expected = monkey::NextGeneration(LivenessOf(before));
        ClickControl(control::Step);
        const FieldWait stepped =
            WaitForField([&](const FieldView& f) { return Shows(f, expected); });
        ASSERT_TRUE(stepped.met) << "expected " << expected.count()
                                 << " live cells; last seen: " << Describe(stepped.last);
    }

    // Waits until two reads of the field a moment apart agree: a run has
    // ended, or the press that ended it has been handled.
    FieldView SettledField() const {
        FieldView last = ReadField();
        WaitUntil([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const FieldView now = ReadField();
            const bool same = now == last && now.Count(Look::Mixed) == 0;
            last = now;
            return same;
        });
        return last;
    }
};

TEST_F(ControlsTest, EachControlInTurnDoesWhatItSaysAndEveryStepShowsTheNextGeneration) {
    ClickControl(control::Dead);
    ASSERT_TRUE(WaitForField([](const FieldView& f) { return f.AllLook(Look::Photograph); }).met);

    // An R-pentomino: it grows for hundreds of generations without repeating.
    const std::vector<Cell> pentomino = {{51, 49}, {52, 49}, {50, 50}, {51, 50}, {51, 51}};
    for (const Cell cell : pentomino) {
        ClickCell(cell);
        ASSERT_TRUE(WaitForCell(cell, Look::Black)) << cell;
    }
    for (int step = 1; step <= 3; ++step) {
        StepAndCheck("step " + std::to_string(step));
    }

    // The slider, pressed and sent to its end with the keyboard, shows its
    // handle at Slow; the run below pauses 200 ms after each generation.
    const Image slider = Grab(control::Slider);
    ClickControl(control::Slider);
    x_->PressKeys({"End"});
    ASSERT_TRUE(WaitUntil([&] { return !(Grab(control::Slider) == slider); }))
        << "the slider's handle did not move";

    const FieldView beforeRun = ReadField();
    ClickControl(control::Run);
    ASSERT_TRUE(WaitForField([&](const FieldView& f) { return !(f == beforeRun); }).met)
        << "the field did not change after Run";
    ClickControl(control::Stop);
    SettledField();
    StepAndCheck("after Stop");

    // Re-Color paints the live cells in other colours of the ramp and leaves
    // which cells are live as it was.
    const FieldView recolored = ReadField();
    ASSERT_EQ(recolored.Count(Look::Mixed), 0) << Describe(recolored);
    const Liveness live = LivenessOf(recolored);
    const Image colours = Grab(FieldArea);
    ClickControl(control::ReColor);
    ASSERT_TRUE(WaitUntil([&] { return !(Grab(FieldArea) == colours); }))
        << "Re-Color changed no colour";
    EXPECT_TRUE(Shows(ReadField(), live));
    StepAndCheck("after Re-Color");

    ClickControl(control::Alive);
    ASSERT_TRUE(WaitForField([](const FieldView& f) { return f.AllLook(Look::Black); }).met);
    StepAndCheck("on the field all alive");  // every cell has eight neighbours: all die

    ClickControl(control::Random);
    const FieldWait random = WaitForField([](const FieldView& f) {
        return f.Count(Look::Black) > CellCount / 4 && f.Count(Look::Photograph) > CellCount / 4 &&
               f.Count(Look::Black) + f.Count(Look::Photograph) == CellCount;
    });
    ASSERT_TRUE(random.met) << Describe(random.last);
    StepAndCheck("on a random field");

    ExpectProgramEnd();
    x_->RequestClose(window_);
    const auto status = program_->WaitForExit(PatientTimeout);
    ASSERT_TRUE(status.has_value()) << "still running after the close";
    EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
}

}  // namespace
}  // namespace e2e
