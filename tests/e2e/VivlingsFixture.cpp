#include "VivlingsFixture.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "BmpReader.h"

namespace e2e {

std::unique_ptr<Image> VivlingsTest::deadPicture_;

std::string Describe(const FieldView& field) {
    std::ostringstream text;
    text << field.Count(Look::Photograph) << " photograph, " << field.Count(Look::Black)
         << " black, " << field.Count(Look::Colored) << " colored, " << field.Count(Look::Mixed)
         << " mixed squares";
    return text.str();
}

std::string LeakSanitizerOptions() {
    // The build's options (tests/CMakeLists.txt); a leak found at the end
    // gives exit code 23, which no test expects.
    std::string options = std::string("LSAN_OPTIONS=") + VIVLINGS_LSAN_OPTIONS;
    if (const char* own = std::getenv("LSAN_OPTIONS"); own != nullptr && *own != '\0') {
        options += std::string(":") + own;
    }
    return options;
}

std::string ProgramPath() {
    // Another build of the program, started the same way: the Windows one
    // under Wine, through a launcher that tests/windows/run writes.
    if (const char* launcher = std::getenv("VIVLINGS_E2E_LAUNCHER");
        launcher != nullptr && *launcher != '\0') {
        return launcher;
    }
    return VIVLINGS_BINARY;
}

void VivlingsTest::SetUpTestSuite() {
    // Read afresh for every run: the photograph is the file the program is built with.
    deadPicture_ = std::make_unique<Image>(DeadFieldPicture(ReadBmp24(VIVLINGS_PHOTOGRAPH)));
}

void VivlingsTest::SetUp() {
    ASSERT_EQ(DeadPicture().Width(), FieldArea.width);
    // A live cell is told from a dead one by its colour.
    ASSERT_EQ(CellsLikeLiveWhenDead(DeadPicture()), 0)
        << "cells of the photograph are solid black, the colour of a new live cell";
    server_ = std::make_unique<XvfbServer>();
    x_ = std::make_unique<XClient>(server_->DisplayName());
    x_->WatchTopLevels();
    BeforeProgramStarts();

    SpawnOptions options;
    options.arguments = {ProgramPath()};
    options.arguments.insert(options.arguments.end(), arguments_.begin(), arguments_.end());
    // The display is set; variables that would steer the toolkit away from
    // this X server are left out. A sanitized build is told which leaks of
    // system libraries to pass over, so that its exit code speaks of the
    // program only.
    std::vector<std::string> environment = {"DISPLAY=" + server_->DisplayName(),
                                            LeakSanitizerOptions()};
    const std::vector<std::string> more = MoreEnvironment();
    environment.insert(environment.end(), more.begin(), more.end());
    options.environment = EnvironmentWith(environment, {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    options.outputPath = programOutput_.Path();
    options.closedFds = ClosedDescriptors();
    program_ = std::make_unique<ChildProcess>(options);

    const bool shown = WaitUntil(
        [&] {
            const auto window = x_->FindTopLevel(Caption);
            window_ = window.value_or(0);
            return window && x_->IsOnScreen(*window);
        },
        PatientTimeout, std::chrono::milliseconds(2));
    ASSERT_TRUE(shown) << "no viewable window captioned \"" << Caption << "\" appeared";
    const auto rect = x_->ScreenRect(window_);
    ASSERT_TRUE(rect.has_value()) << "the window vanished";
    windowRect_ = *rect;
    startEvents_ = x_->TakeStructureEvents(window_);

    // Read from the moment the window is viewable, so that whatever it shows
    // first is what is seen first.
    const FieldWait painted = WaitForField([](const FieldView& field) {
        return field.Count(Look::Photograph) + field.Count(Look::Black) == FieldSize * FieldSize;
    });
    ASSERT_TRUE(painted.met) << "the field never showed as whole squares of photograph and "
                                "black; last seen: "
                             << Describe(painted.last);
    startField_ = painted.last;
}

void VivlingsTest::TearDown() {
    if (program_ && !programMayEnd_) {
        if (const auto status = program_->WaitForExit(std::chrono::milliseconds(0))) {
            ADD_FAILURE() << "vivlings ended during the test: " << status->Describe();
        }
    }
    program_.reset();
    x_.reset();
    server_.reset();
    if (HasFailure()) {
        std::cerr << "vivlings' output:\n" << ProgramOutput() << '\n';
    }
}

void VivlingsTest::RestartWithArguments(const std::vector<std::string>& arguments) {
    TearDown();
    arguments_ = arguments;
    startField_.reset();
    SetUp();
}

void VivlingsTest::Click(Point inside, MouseButton button) const {
    x_->Click({windowRect_.x + inside.x, windowRect_.y + inside.y}, button);
}

Image VivlingsTest::Grab(const Rect& inside) const {
    return x_->Grab(
        {windowRect_.x + inside.x, windowRect_.y + inside.y, inside.width, inside.height});
}

FieldView VivlingsTest::ReadField() const {
    return FieldView(Grab(FieldArea), DeadPicture());
}

}  // namespace e2e
