// The program started where it can open no window: it says in one line what
// it tried to reach and ends with exit code 1, instead of aborting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Poll.h"
#include "TempFile.h"
#include "VivlingsFixture.h"

namespace e2e {
namespace {

// A display number that no X server serves on this machine.
std::string UnservedXDisplay() {
    for (int number = 600;; ++number) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (!std::filesystem::exists(socket) && !std::filesystem::exists(lock)) {
            return ":" + std::to_string(number);
        }
    }
}

// A Wayland display name under which no compositor listens.
const std::string UnservedWaylandDisplay = "vivlings-no-compositor-" + std::to_string(getpid());

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> set;
    std::vector<std::string> unset;
    // What the line names as tried; empty strings are not looked for.
    std::string mentions;
    std::string alsoMentions;
};

void PrintTo(const NoDisplayCase& c, std::ostream* out) {
    *out << c.name;
}

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, SaysWhatItTriedInOneLineAndExitsWithOne) {
    const NoDisplayCase& c = GetParam();
    const TempFile output("vivlings-output");
    SpawnOptions options;
    options.arguments = {VIVLINGS_BINARY};
    std::vector<std::string> set = c.set;
    set.push_back("XDG_RUNTIME_DIR=/tmp");
    set.push_back(LeakSanitizerOptions());
    std::vector<std::string> unset = c.unset;
    unset.push_back("QT_QPA_PLATFORM");
    options.environment = EnvironmentWith(set, unset);
    options.outputPath = output.Path();
    ChildProcess program(options);

    const auto status = program.WaitForExit(PatientTimeout);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->ExitedWith(1)) << status->Describe();
    const std::string text = output.Contents();
    EXPECT_EQ(text.rfind("vivlings: ", 0), 0U) << text;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "not one line: " << text;
    for (const std::string& mention : {c.mentions, c.alsoMentions}) {
        if (mention.empty()) {
            continue;
        }
        EXPECT_NE(text.find(mention), std::string::npos) << "\"" << mention << "\" in " << text;
    }
}

const std::string BadX = UnservedXDisplay();

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplayTest,
    ::testing::Values(
        NoDisplayCase{"XDisplayWithoutServer", {"DISPLAY=" + BadX}, {"WAYLAND_DISPLAY"}, BadX, ""},
        NoDisplayCase{"WaylandDisplayWithoutCompositor",
                      {"WAYLAND_DISPLAY=" + UnservedWaylandDisplay},
                      {"DISPLAY"},
                      UnservedWaylandDisplay,
                      "DISPLAY is not set"},
        NoDisplayCase{"BothWithoutServers",
                      {"DISPLAY=" + BadX, "WAYLAND_DISPLAY=" + UnservedWaylandDisplay},
                      {},
                      BadX,
                      UnservedWaylandDisplay},
        NoDisplayCase{
            "NeitherNamed", {}, {"DISPLAY", "WAYLAND_DISPLAY"}, "DISPLAY", "WAYLAND_DISPLAY"},
        NoDisplayCase{"XAskedForButNotNamed",
                      {"QT_QPA_PLATFORM=xcb"},
                      {"DISPLAY", "WAYLAND_DISPLAY"},
                      "DISPLAY is not set",
                      ""}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace e2e
