// Starts the program the way it is installed, by the command given after
// "--", on a private Xvfb, and checks from outside what a person sees: the
// window with its caption, its class and the entry it names as the installed
// menu entry is, the field over the photograph, a Step that shows the next
// generation, Dead that clears the field, and that closing the window ends
// the program with exit code 0. The command may start the program anywhere that reaches this X
// server, e.g. inside a chroot.
//
// Usage: installed_program_tests [GoogleTest flags] DESKTOP_ENTRY -- COMMAND [ARGUMENT...]
// DESKTOP_ENTRY is the installed menu entry file; COMMAND is a path, not
// looked up in PATH.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BmpReader.h"
#include "ChildProcess.h"
#include "Life.h"
#include "Poll.h"
#include "Vivlings.h"
#include "XvfbServer.h"
#include "xclient/XClient.h"

namespace e2e {
namespace {

std::vector<std::string> Command;
std::string DesktopEntry;

// The value of a key of the desktop entry file, or nothing when it has none.
std::optional<std::string> DesktopEntryValue(const std::string& key) {
    std::ifstream file(DesktopEntry);
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return std::nullopt;
}

class InstalledProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = std::make_unique<XvfbServer>();
        x_ = std::make_unique<xclient::XClient>(server_->DisplayName());
        SpawnOptions options;
        options.arguments = Command;
        options.environment = EnvironmentWith({"DISPLAY=" + server_->DisplayName()},
                                              {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        program_ = std::make_unique<ChildProcess>(options);
        const bool shown = WaitUntil([&] {
            window_ = x_->FindOnScreen(Caption).value_or(0);
            return window_ != 0 || program_->WaitForExit(std::chrono::milliseconds(0));
        });
        ASSERT_NE(window_, 0u) << "no viewable window captioned \"" << Caption << "\" appeared"
                               << (shown ? "; the program ended" : "");
    }

    Image GrabInside(const Rect& area) const {
        const auto inside = x_->ScreenRect(window_);
        if (!inside) {
            return {};
        }
        return x_->Grab({inside->x + area.x, inside->y + area.y, area.width, area.height});
    }

    // Reads the field until every square shows whole and the condition holds
    // for it: the last field read, or nothing when none ever showed whole.
    template <typename Condition>
    std::optional<FieldView> AwaitField(Condition&& condition) const {
        const Image dead = DeadFieldPicture(ReadBmp24(VIVLINGS_PHOTOGRAPH));
        std::optional<FieldView> field;
        WaitUntil([&] {
            const Image shown = GrabInside(FieldArea);
            if (shown.Width() != FieldArea.width) {
                return false;
            }
            const FieldView read(shown, dead);
            if (read.Count(Look::Mixed) != 0) {
                return false;
            }
            field.emplace(read);
            return condition(read);
        });
        return field;
    }

    void ClickControl(const Rect& control) const {
        const auto inside = x_->ScreenRect(window_);
        ASSERT_TRUE(inside.has_value());
        x_->Click({inside->x + control.Center().x, inside->y + control.Center().y},
                  xclient::MouseButton::Left);
    }

    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<xclient::XClient> x_;
    std::unique_ptr<ChildProcess> program_;
    xclient::WindowId window_ = 0;
};

TEST_F(InstalledProgram, ShowsItsWindowAtItsDesignedSize) {
    const auto inside = x_->ScreenRect(window_);
    ASSERT_TRUE(inside.has_value());
    EXPECT_EQ(inside->width, ClientWidth);
    EXPECT_EQ(inside->height, ClientHeight);
}

TEST_F(InstalledProgram, ItsWindowClassIsTheOneItsMenuEntryNames) {
    const auto startupClass = DesktopEntryValue("StartupWMClass");
    ASSERT_TRUE(startupClass.has_value()) << DesktopEntry << " names no StartupWMClass";
    EXPECT_EQ(x_->ClassOf(window_), *startupClass);
}

// GNOME's shell finds a window's desktop entry by _GTK_APPLICATION_ID, KDE's
// by _KDE_NET_WM_DESKTOP_FILE: the entry's file name without ".desktop".
TEST_F(InstalledProgram, ItsWindowNamesTheInstalledMenuEntry) {
    const std::string file = DesktopEntry.substr(DesktopEntry.rfind('/') + 1);
    ASSERT_TRUE(file.ends_with(".desktop")) << DesktopEntry;
    const std::string entry = file.substr(0, file.size() - std::string(".desktop").size());
    for (const char* property : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
        EXPECT_EQ(x_->Utf8TextOf(window_, property), entry) << property;
    }
}

TEST_F(InstalledProgram, ShowsTheRandomFieldOverThePhotograph) {
    const Image dead = DeadFieldPicture(ReadBmp24(VIVLINGS_PHOTOGRAPH));
    std::optional<FieldView> field;
    const bool painted = WaitUntil([&] {
        const Image shown = GrabInside(FieldArea);
        if (shown.Width() != FieldArea.width) {
            return false;
        }
        field.emplace(shown, dead);
        return field->Count(Look::Photograph) + field->Count(Look::Black) == FieldSize * FieldSize;
    });
    ASSERT_TRUE(painted && field) << "the field never showed as whole squares of photograph "
                                     "and black";
    // A random fill leaves about half of the cells dead and half live.
    EXPECT_GT(field->Count(Look::Photograph), FieldSize * FieldSize / 4);
    EXPECT_GT(field->Count(Look::Black), FieldSize * FieldSize / 4);
}

// The field on the screen after one Step is the next generation, by Conway's
// rule on the wrapping field, of the one before it; the cells born take the
// first generation's color, black, as the cells of the reset have.
TEST_F(InstalledProgram, StepShowsTheNextGeneration) {
    const auto before = AwaitField([](const FieldView& f) {
        return f.Count(Look::Photograph) + f.Count(Look::Black) == FieldSize * FieldSize;
    });
    ASSERT_TRUE(before) << "the field never showed as whole squares";
    const monkey::Liveness expected = monkey::NextGeneration(monkey::LivenessOf(*before));
    ClickControl(control::Step);
    const auto after = AwaitField([&](const FieldView& f) {
        return f.Count(Look::Colored) == 0 && monkey::LivenessOf(f) == expected;
    });
    ASSERT_TRUE(after);
    EXPECT_EQ(monkey::LivenessOf(*after) ^ expected, monkey::Liveness())
        << (monkey::LivenessOf(*after) ^ expected).count()
        << " cells differ from the next generation; " << after->Count(Look::Colored)
        << " show a color other than black";
}

TEST_F(InstalledProgram, DeadShowsThePhotographOverTheWholeField) {
    ASSERT_TRUE(AwaitField([](const FieldView&) { return true; }));
    ClickControl(control::Dead);
    const auto after = AwaitField([](const FieldView& f) { return f.AllLook(Look::Photograph); });
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->AllLook(Look::Photograph))
        << after->Count(Look::Photograph) << " of the cells show the photograph";
}

TEST_F(InstalledProgram, ClosingTheWindowEndsItWithExitCodeZero) {
    x_->RequestClose(window_);
    const auto status = program_->WaitForExit(PatientTimeout);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
}

}  // namespace
}  // namespace e2e

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc >= 4 && std::string(argv[2]) == "--") {
        e2e::DesktopEntry = argv[1];
        e2e::Command.assign(argv + 3, argv + argc);
    }
    if (e2e::Command.empty()) {
        std::cerr << "usage: installed_program_tests [GoogleTest flags] DESKTOP_ENTRY -- COMMAND "
                     "[ARGUMENT...]\n";
        return 2;
    }
    return RUN_ALL_TESTS();
}
