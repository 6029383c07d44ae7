// The program started where it can open no window: it says in one line what
// it tried to reach and ends with exit code 1, instead of aborting. Nothing
// else is printed, not even what the X and Wayland client libraries would
// print of their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Poll.h"
#include "TempFile.h"
#include "VivlingsFixture.h"
#include "XvfbServer.h"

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

// Writes an authorization file that lets in, on any display, only the
// clients that bring one cookie, which the program is not given.
void WriteCookieFile(const std::string& path) {
    std::ofstream file(path, std::ios::binary);
    const auto field = [&file](const std::string& bytes) {
        file.put(static_cast<char>(bytes.size() >> 8)).put(static_cast<char>(bytes.size() & 0xff));
        file << bytes;
    };
    file.put('\xff').put('\xff');  // any address
    field("");                     // any address
    field("");                     // any display number
    field("MIT-MAGIC-COOKIE-1");
    field("vivlings-e2e-key");  // 16 bytes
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
    // DISPLAY names an X server that answers but turns the program away:
    // it lets in only the clients that bring its cookie.
    bool refusingXServer = false;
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
    std::vector<std::string> unset = c.unset;
    if (std::find(unset.begin(), unset.end(), "XDG_RUNTIME_DIR") == unset.end()) {
        set.push_back("XDG_RUNTIME_DIR=/tmp");
    }
    set.push_back(LeakSanitizerOptions());
    unset.push_back("QT_QPA_PLATFORM");
    const TempFile cookies("vivlings-server-auth");
    const TempFile noCookies("vivlings-xauthority");
    std::unique_ptr<XvfbServer> server;
    if (c.refusingXServer) {
        WriteCookieFile(cookies.Path());
        server = std::make_unique<XvfbServer>("640x480x24",
                                              std::vector<std::string>{"-auth", cookies.Path()});
        set.push_back("DISPLAY=" + server->DisplayName());
        set.push_back("XAUTHORITY=" + noCookies.Path());
    }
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
                      ""},
        // Every Wayland platform plugin needs the compositor.
        NoDisplayCase{"WaylandEglWithoutCompositor",
                      {"QT_QPA_PLATFORM=wayland-egl", "WAYLAND_DISPLAY=" + UnservedWaylandDisplay},
                      {"DISPLAY"},
                      UnservedWaylandDisplay,
                      ""},
        // libwayland says so itself; the program's line says it instead.
        NoDisplayCase{"WaylandDisplayWithoutRuntimeDirectory",
                      {"WAYLAND_DISPLAY=" + UnservedWaylandDisplay},
                      {"DISPLAY", "XDG_RUNTIME_DIR"},
                      UnservedWaylandDisplay,
                      "XDG_RUNTIME_DIR is not set"},
        // A server answered: not "no X server answers".
        NoDisplayCase{"XServerRefusesTheConnection",
                      {},
                      {"WAYLAND_DISPLAY"},
                      "refused the connection",
                      "no authorization",
                      true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace e2e
