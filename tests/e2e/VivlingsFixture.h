// Each test gets its own virtual X server with the real program running on
// it, its window found and its first field painted; the helpers drive the
// window by its inside coordinates, as laid out in Vivlings.h.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Poll.h"
#include "TempFile.h"
#include "Vivlings.h"
#include "XvfbServer.h"
#include "xclient/XClient.h"

namespace e2e {

using xclient::MouseButton;
using xclient::StructureEvent;
using xclient::WindowId;
using xclient::XClient;

// The field as last read, and whether it met what was waited for.
struct FieldWait {
    bool met = false;
    FieldView last;
};

class VivlingsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Generated pointer input at a point of the window's inside.
    void Click(Point inside, MouseButton button = MouseButton::Left) const;
    void ClickControl(const Rect& control) const { Click(control.Center()); }
    void ClickCell(Cell cell, MouseButton button = MouseButton::Left) const {
        Click(CellCenter(cell), button);
    }

    // What the screen shows of an area of the window's inside.
    Image Grab(const Rect& inside) const;
    FieldView ReadField() const;

    // Reads the field until the condition holds for it or the time is up.
    template <typename Condition>
    FieldWait WaitForField(Condition&& condition,
                           std::chrono::milliseconds timeout = PatientTimeout) const {
        std::optional<FieldView> last;
        const bool met = WaitUntil(
            [&] {
                last = ReadField();
                return condition(*last);
            },
            timeout);
        return {met, *last};
    }

    // Waits until the cell shows the look; the others are not looked at.
    bool WaitForCell(Cell cell, Look look) const {
        return WaitForField([&](const FieldView& field) { return field.At(cell) == look; }).met;
    }

    // Marks that the program ends during this test, so that its end is no fault.
    void ExpectProgramEnd() { programMayEnd_ = true; }

    // Ends the program and its X server and starts both afresh, the program
    // with these arguments after its name, as SetUp does; a failure to come up
    // is a fatal failure of the test.
    void RestartWithArguments(const std::vector<std::string>& arguments);

    static const Image& DeadPicture() { return *deadPicture_; }

    // What the program wrote to its standard output and error so far; shown
    // with a failed test.
    std::string ProgramOutput() const { return programOutput_.Contents(); }

    // What a test starts on the X server before the program: a window
    // manager of its own, say.
    virtual void BeforeProgramStarts() {}

    // The standard descriptors the program is started without.
    virtual std::vector<int> ClosedDescriptors() const { return {}; }

    // Environment entries ("NAME=VALUE") the program gets beside the display.
    virtual std::vector<std::string> MoreEnvironment() const { return {}; }

    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<XClient> x_;
    std::unique_ptr<ChildProcess> program_;
    WindowId window_ = 0;
    // Where the window's inside was on the screen when it first showed.
    Rect windowRect_;
    // What happened to the window from its creation until it first showed.
    std::vector<StructureEvent> startEvents_;
    // The first field read after the window showed in which every cell
    // appeared as a whole square of the photograph or of black.
    std::optional<FieldView> startField_;

  private:
    static std::unique_ptr<Image> deadPicture_;
    bool programMayEnd_ = false;
    TempFile programOutput_{"vivlings-output"};
    std::vector<std::string> arguments_;
};

// The environment entry that tells a sanitized build of the program which
// leaks of system libraries to pass over, so that its exit code speaks of the
// program only, and to end with exit code 23 on any other leak. (A program
// whose display goes away ends at once, with no check for leaks.)
std::string LeakSanitizerOptions();

// What the tests start as the program: the build's vivlings, or the launcher
// that VIVLINGS_E2E_LAUNCHER names, which is given the same arguments.
std::string ProgramPath();

// Texts for failure messages.
std::string Describe(const FieldView& field);

}  // namespace e2e
