// The program started where it can open no window: it says in its last line
// what it tried to reach and why that failed, and ends with exit code 1,
// instead of aborting. Above it stand Qt's own lines and what the client
// libraries say: the X server's reason for turning it away (libxcb), a
// missing XDG_RUNTIME_DIR (libwayland).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Poll.h"
#include "TempFile.h"
#include "UniqueFd.h"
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

// A Unix socket file in /tmp that nothing listens on, as a compositor that
// ended without removing its socket leaves; removed with its owner.
class DeadSocket {
  public:
    DeadSocket(const std::string& name, mode_t mode) : path_("/tmp/" + name) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.copy(address.sun_path, sizeof address.sun_path - 1);
        const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        unlink(path_.c_str());
        if (!socket.Valid() ||
            bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            chmod(path_.c_str(), mode) != 0) {
            throw std::runtime_error("cannot make the socket " + path_);
        }
    }
    ~DeadSocket() { unlink(path_.c_str()); }
    DeadSocket(const DeadSocket&) = delete;
    DeadSocket& operator=(const DeadSocket&) = delete;

  private:
    std::string path_;
};

// What waits for the program where it looks for a display.
enum class Waiting {
    Nothing,
    // An X server that answers but lets in only the clients that bring its
    // cookie, which the program is not given. DISPLAY names it.
    RefusingXServer,
    // A Wayland socket that nothing listens on.
    DeadWaylandSocket,
    // A Wayland socket that the program may not open: no one has any
    // permission on it.
    ClosedWaylandSocket,
};

const std::string DeadSocketName = "vivlings-dead-socket-" + std::to_string(getpid());
const std::string ClosedSocketPath = "/tmp/vivlings-closed-socket-" + std::to_string(getpid());

// The X server's own reason for turning away a client without a cookie.
const std::string NoAuthorization =
    "Authorization required, but no authorization protocol specified";

// A regular expression that matches the text and nothing else.
std::string Exactly(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> set;
    std::vector<std::string> unset;
    // The whole line after "vivlings: ", as a regular expression: "$DISPLAY"
    // stands for the refusing X server's display.
    std::string line;
    Waiting waiting = Waiting::Nothing;
    // What the client libraries write above it, as a regular expression.
    std::string above{};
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
    std::unique_ptr<DeadSocket> socket;
    std::string line = c.line;
    switch (c.waiting) {
        case Waiting::Nothing:
            break;
        case Waiting::RefusingXServer:
            WriteCookieFile(cookies.Path());
            server = std::make_unique<XvfbServer>(
                "640x480x24", std::vector<std::string>{"-auth", cookies.Path()});
            set.push_back("DISPLAY=" + server->DisplayName());
            set.push_back("XAUTHORITY=" + noCookies.Path());
            line = std::regex_replace(line, std::regex(R"(\\\$DISPLAY)"), server->DisplayName());
            break;
        case Waiting::DeadWaylandSocket:
            socket = std::make_unique<DeadSocket>(DeadSocketName, 0777);
            break;
        case Waiting::ClosedWaylandSocket:
            socket = std::make_unique<DeadSocket>(ClosedSocketPath.substr(5), 0);
            // root may open any file: started without that power, it is
            // turned away as another user would be.
            if (geteuid() == 0) {
                options.arguments = {"/usr/bin/setpriv",
                                     "--bounding-set=-dac_override,-dac_read_search",
                                     VIVLINGS_BINARY};
            }
            break;
    }
    options.environment = EnvironmentWith(set, unset);
    options.outputPath = output.Path();
    ChildProcess program(options);

    const auto status = program.WaitForExit(PatientTimeout);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->ExitedWith(1)) << status->Describe();
    // The program's line comes last; Qt's own lines may stand above it, and
    // what the client libraries say does.
    const std::string text = output.Contents();
    const std::size_t lastLine = text.rfind('\n', text.size() < 2 ? 0 : text.size() - 2);
    const std::size_t lastStart = lastLine == std::string::npos ? 0 : lastLine + 1;
    EXPECT_TRUE(std::regex_match(text.substr(lastStart), std::regex("vivlings: " + line + "\n")))
        << "printed:  " << text << "expected last: vivlings: " << line;
    EXPECT_TRUE(std::regex_search(text.substr(0, lastStart), std::regex(c.above)))
        << "printed:  " << text << "expected above: " << c.above;
}

const std::string BadX = UnservedXDisplay();
const std::string NoXNamed = "; no X display is named (DISPLAY is not set)";
const std::string Unserved = "\"" + UnservedWaylandDisplay + "\" (WAYLAND_DISPLAY)";
const std::string UnservedPath = "/tmp/" + UnservedWaylandDisplay;

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplayTest,
    ::testing::Values(
        NoDisplayCase{"XDisplayWithoutServer",
                      {"DISPLAY=" + BadX},
                      {"WAYLAND_DISPLAY"},
                      Exactly("cannot open its window: no X server answers on display \"" + BadX +
                              "\" (DISPLAY)")},
        NoDisplayCase{"WaylandDisplayWithoutCompositor",
                      {"WAYLAND_DISPLAY=" + UnservedWaylandDisplay},
                      {"DISPLAY"},
                      Exactly("cannot open its window: no Wayland compositor answers on " +
                              Unserved + NoXNamed)},
        NoDisplayCase{"BothWithoutServers",
                      {"DISPLAY=" + BadX, "WAYLAND_DISPLAY=" + UnservedWaylandDisplay},
                      {},
                      Exactly("cannot open its window: no X server answers on display \"" + BadX +
                              "\" (DISPLAY); no Wayland compositor answers on " + Unserved)},
        NoDisplayCase{
            "NeitherNamed",
            {},
            {"DISPLAY", "WAYLAND_DISPLAY"},
            Exactly("no display to open its window on (neither DISPLAY nor WAYLAND_DISPLAY "
                    "is set)")},
        NoDisplayCase{"XAskedForButNotNamed",
                      {"QT_QPA_PLATFORM=xcb"},
                      {"DISPLAY", "WAYLAND_DISPLAY"},
                      Exactly("cannot open its window: no X display is named (DISPLAY is not "
                              "set)")},
        // Every Wayland platform plugin needs the compositor.
        NoDisplayCase{
            "WaylandEglWithoutCompositor",
            {"QT_QPA_PLATFORM=wayland-egl", "WAYLAND_DISPLAY=" + UnservedWaylandDisplay},
            {"DISPLAY"},
            Exactly("cannot open its window: no Wayland compositor answers on " + Unserved)},
        // libwayland says so itself, on its own line above.
        NoDisplayCase{"WaylandDisplayWithoutRuntimeDirectory",
                      {"WAYLAND_DISPLAY=" + UnservedWaylandDisplay},
                      {"DISPLAY", "XDG_RUNTIME_DIR"},
                      Exactly("cannot open its window: no Wayland compositor answers on " +
                              Unserved + "; XDG_RUNTIME_DIR is not set" + NoXNamed),
                      Waiting::Nothing,
                      "error: XDG_RUNTIME_DIR [^\n]*\n"},
        // A path needs no folder to be looked up in.
        NoDisplayCase{"WaylandPathWithoutRuntimeDirectory",
                      {"WAYLAND_DISPLAY=" + UnservedPath},
                      {"DISPLAY", "XDG_RUNTIME_DIR"},
                      Exactly("cannot open its window: no Wayland compositor answers on \"" +
                              UnservedPath + "\" (WAYLAND_DISPLAY)" + NoXNamed)},
        NoDisplayCase{
            "WaylandSocketWithoutCompositor",
            {"WAYLAND_DISPLAY=" + DeadSocketName},
            {"DISPLAY"},
            Exactly("cannot open its window: the Wayland socket \"/tmp/" + DeadSocketName +
                    "\" (WAYLAND_DISPLAY) refused the connection: no compositor "
                    "listens on it" +
                    NoXNamed),
            Waiting::DeadWaylandSocket},
        NoDisplayCase{"WaylandSocketClosedToTheUser",
                      {"WAYLAND_DISPLAY=" + ClosedSocketPath},
                      {"DISPLAY"},
                      Exactly("cannot open its window: the Wayland socket \"" + ClosedSocketPath +
                              "\" (WAYLAND_DISPLAY) is closed to this user" + NoXNamed),
                      Waiting::ClosedWaylandSocket},
        // A server answered: not "no X server answers"; libxcb writes its reason above.
        NoDisplayCase{"XServerRefusesTheConnection",
                      {},
                      {"WAYLAND_DISPLAY"},
                      Exactly("cannot open its window: the X server on display \"$DISPLAY\" "
                              "(DISPLAY) refused the connection"),
                      Waiting::RefusingXServer,
                      Exactly(NoAuthorization) + "\n+"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace e2e
