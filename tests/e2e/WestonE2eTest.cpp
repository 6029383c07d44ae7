// The program in a Wayland session run by weston: on X through XWayland, as
// on a desktop that offers both, on the Wayland platform alone, and on
// Wayland where the user asks Qt for it though XWayland answers too.
//
// weston's headless backend has no seat, and Debian 12's Xwayland ends with a
// segmentation fault at the first generated input event when its compositor
// has no seat; the XWayland case therefore runs weston on its X11 backend, as
// a window of a private Xvfb, which gives it a seat.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <utility>

#include "BmpReader.h"
#include "ChildProcess.h"
#include "Poll.h"
#include "TempFile.h"
#include "Vivlings.h"
#include "VivlingsFixture.h"
#include "XvfbServer.h"
#include "xclient/XClient.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

// weston with its desktop shell on a socket of its own, in a runtime folder
// of its own.
class Weston {
  public:
    // backendArguments choose the backend; hostDisplay is the X server that
    // the X11 backend opens its window on, empty for the others.
    Weston(const std::vector<std::string>& backendArguments, const std::string& hostDisplay,
           bool xwayland, const std::vector<std::string>& logScopes = {},
           std::string socket = "wayland-vivlings")
        : socket_(std::move(socket)) {
        SpawnOptions options;
        options.arguments = {"/usr/bin/weston", "--socket=" + socket_, "--idle-time=0",
                             "--width=1024",    "--height=768",        "--use-pixman"};
        options.arguments.insert(options.arguments.end(), backendArguments.begin(),
                                 backendArguments.end());
        if (xwayland) {
            options.arguments.push_back("--xwayland");
        }
        // --debug lets weston-screenshooter take pictures of the screen.
        options.arguments.push_back("--debug");
        if (!logScopes.empty()) {
            std::string scopes = "--logger-scopes=log";
            for (const std::string& scope : logScopes) {
                scopes += "," + scope;
            }
            options.arguments.push_back(scopes);
        }
        std::vector<std::string> added = {"XDG_RUNTIME_DIR=" + runtime_.Path()};
        if (!hostDisplay.empty()) {
            added.push_back("DISPLAY=" + hostDisplay);
        }
        options.environment = EnvironmentWith(added, {"WAYLAND_DISPLAY", "DISPLAY"});
        options.outputPath = log_.Path();
        options.ownGroup = true;
        process_ = std::make_unique<ChildProcess>(options);
        if (!WaitUntil([&] { return fs::exists(fs::path(runtime_.Path()) / socket_); })) {
            throw std::runtime_error("weston did not start; its output:\n" + log_.Contents());
        }
        if (xwayland && !WaitUntil([&] { return !XDisplay().empty(); })) {
            throw std::runtime_error("weston offers no X display; its output:\n" + log_.Contents());
        }
    }

    // The X display weston's XWayland listens on, from its log.
    std::string XDisplay() const {
        static const std::regex listening("xserver listening on display (:[0-9]+)");
        std::smatch match;
        const std::string log = log_.Contents();
        return std::regex_search(log, match, listening) ? match[1].str() : std::string();
    }

    // The environment entries that lead a client into this session.
    std::vector<std::string> ClientEnvironment() const {
        return {"XDG_RUNTIME_DIR=" + runtime_.Path(), "WAYLAND_DISPLAY=" + socket_};
    }

    // Those that lead a client that asks for Wayland to the default socket
    // (wayland-0) of this session's runtime folder.
    std::vector<std::string> DefaultSocketEnvironment() const {
        return {"XDG_RUNTIME_DIR=" + runtime_.Path(), "QT_QPA_PLATFORM=wayland"};
    }

    std::string Log() const { return log_.Contents(); }

    // Ends weston and everything it started.
    void Stop() { process_->Terminate(milliseconds(5000)); }

  private:
    std::string socket_;
    TempDirectory runtime_{"vivlings-wayland"};
    TempFile log_{"vivlings-weston"};
    std::unique_ptr<ChildProcess> process_;
};

// Starts the program in the environment; what it writes goes to outputPath
// when one is given.
std::unique_ptr<ChildProcess> StartVivlings(const std::vector<std::string>& environment,
                                            const std::string& outputPath = "") {
    SpawnOptions options;
    options.outputPath = outputPath;
    options.arguments = {VIVLINGS_BINARY};
    std::vector<std::string> added = environment;
    added.push_back(LeakSanitizerOptions());
    options.environment = EnvironmentWith(added, {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"});
    return std::make_unique<ChildProcess>(options);
}

// The caption of the window that weston's X11 backend shows its screen in.
constexpr const char* WestonWindowCaption = "Weston Compositor - screen0";

TEST(OnWeston, ThroughXWaylandTheWindowShowsTogglesCellsAndClosesWithCodeZero) {
    const XvfbServer host;
    Weston weston({"--backend=x11-backend.so"}, host.DisplayName(), true);
    const XClient x(weston.XDisplay());
    std::vector<std::string> environment = weston.ClientEnvironment();
    environment.push_back("DISPLAY=" + weston.XDisplay());
    const auto program = StartVivlings(environment);

    std::optional<WindowId> window;
    ASSERT_TRUE(WaitUntil([&] {
        window = x.FindClient(Caption);
        return window && x.IsOnScreen(*window);
    })) << "no window on XWayland; weston's output:\n"
        << weston.Log();
    EXPECT_EQ(x.Utf8TextOf(*window, "_GTK_APPLICATION_ID"), VIVLINGS_APP_ID);
    // XWayland's root shows nothing of the windows: the field is read from the
    // window itself; weston places the window by its own policy.
    const Image dead = DeadFieldPicture(ReadBmp24(VIVLINGS_PHOTOGRAPH));
    const auto readField = [&]() -> std::optional<FieldView> {
        const auto image = x.TryGrabWindow(*window, FieldArea);
        return image ? std::optional<FieldView>(FieldView(*image, dead)) : std::nullopt;
    };
    // Clicks go in as a person's would, through the seat: on the X server
    // that weston's window is on. XWayland's own generated input (XTEST)
    // presses where the compositor's pointer is, which from weston 14 on is
    // not where that input moved it. XWayland's root and weston's screen
    // share their coordinates.
    const XClient hostInput(host.DisplayName());
    const auto westonWindow = hostInput.FindTopLevel(WestonWindowCaption);
    ASSERT_TRUE(westonWindow.has_value()) << "no window of weston's on its X server";
    const auto westonScreen = hostInput.ScreenRect(*westonWindow);
    ASSERT_TRUE(westonScreen.has_value());
    // weston places the window after it is mapped, and XWayland learns of
    // the place a moment later: the pointer is moved until XWayland sees it
    // at the point inside the window, and pressed there. weston may also lose
    // a press that comes with the move into a window. Where the pointer moved
    // on weston's X server never reaches XWayland (weston 10 here), the first
    // click finds that out, and clicks go in through XWayland's generated
    // input, which reaches the window there.
    std::optional<bool> throughSeat;
    const auto click = [&](Point inside) {
        if (throughSeat.value_or(true)) {
            const bool there = WaitUntil(
                [&] {
                    const auto rect = x.ScreenRect(*window);
                    if (!rect) {
                        return false;
                    }
                    hostInput.MovePointer({westonScreen->x + rect->x + inside.x,
                                           westonScreen->y + rect->y + inside.y});
                    return WaitUntil([&] { return x.PointerPosition(*window) == inside; },
                                     milliseconds(500));
                },
                throughSeat ? PatientTimeout : milliseconds(5000));
            if (throughSeat) {
                ASSERT_TRUE(there) << "the pointer did not reach the window through weston";
            }
            throughSeat = there;
        }
        const auto rect = x.ScreenRect(*window);
        ASSERT_TRUE(rect.has_value());
        if (*throughSeat) {
            hostInput.Click(
                {westonScreen->x + rect->x + inside.x, westonScreen->y + rect->y + inside.y},
                MouseButton::Left);
        } else {
            x.Click({rect->x + inside.x, rect->y + inside.y}, MouseButton::Left);
        }
    };
    const auto showsOnly = [&](const std::optional<Cell>& live) {
        return WaitUntil([&] {
            const auto field = readField();
            return field && field->Count(Look::Black) == (live ? 1 : 0) &&
                   (!live || field->At(*live) == Look::Black) &&
                   field->Count(Look::Photograph) == FieldSize * FieldSize - (live ? 1 : 0);
        });
    };

    click(control::Dead.Center());
    ASSERT_TRUE(showsOnly(std::nullopt)) << "Dead did not clear the field";
    const Cell cell{37, 62};
    click(CellCenter(cell));
    EXPECT_TRUE(showsOnly(cell)) << "the press did not toggle " << cell;

    x.RequestClose(*window);
    const auto status = program->WaitForExit(milliseconds(10000));
    ASSERT_TRUE(status.has_value()) << "still running after the close";
    EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
}

// How many pixels of the picture have the colour.
int CountColor(const QImage& picture, Rgb color) {
    const QRgb wanted = qRgb(color.red, color.green, color.blue);
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            count += picture.pixel(x, y) == wanted ? 1 : 0;
        }
    }
    return count;
}

// Waits until weston's screen, read with weston-screenshooter, shows the
// program's window. `seen` is the most pixels of the window's colour found.
bool ScreenShowsTheWindow(const Weston& weston, int& seen) {
    // The window's plain colour covers some 100,000 pixels of it beside the
    // field and the controls; weston's own desktop has none of it.
    constexpr int ShownWindowColor = 50000;
    TempDirectory shots("vivlings-shots");
    seen = 0;
    return WaitUntil(
        [&] {
            // weston-screenshooter writes its picture into the folder it runs in.
            SpawnOptions options;
            options.arguments = {"/bin/sh", "-c", "cd \"$1\" && exec /usr/bin/weston-screenshooter",
                                 "sh", shots.Path()};
            options.environment = EnvironmentWith(weston.ClientEnvironment(), {});
            ChildProcess shooter(options);
            if (!shooter.WaitForExit(milliseconds(10000))) {
                return false;
            }
            for (const auto& entry : fs::directory_iterator(shots.Path())) {
                const QImage picture(QString::fromStdString(entry.path().string()));
                seen = std::max(seen, picture.isNull() ? 0 : CountColor(picture, WindowColor));
                fs::remove(entry.path());
            }
            return seen >= ShownWindowColor;
        },
        PatientTimeout, milliseconds(200));
}

// Whether weston's protocol log shows the window captioned as ours naming
// the desktop entry as its app id.
bool NamesDesktopEntry(const std::string& log) {
    // The caption holds no character that a regular expression reads otherwise.
    static const std::regex titled(R"(xdg_toplevel@([0-9]+)\.set_title\(")" + std::string(Caption) +
                                   R"("\))");
    std::smatch match;
    if (!std::regex_search(log, match, titled)) {
        return false;
    }
    const std::string named =
        "xdg_toplevel@" + match[1].str() + ".set_app_id(\"" + VIVLINGS_APP_ID + "\")";
    return log.find(named) != std::string::npos;
}

// How a client finds the compositor: the socket WAYLAND_DISPLAY names, or
// with it unset the default one, which the loss line names all the same.
struct SocketCase {
    const char* name;
    const char* socket;
    bool named;
};

void PrintTo(const SocketCase& socket, std::ostream* out) {
    *out << socket.name;
}

class OnWaylandAlone : public ::testing::TestWithParam<SocketCase> {};

TEST_P(OnWaylandAlone, TheWindowShowsAndTheProgramEndsWithItsCompositor) {
    const SocketCase& socket = GetParam();
    // weston logs every request of its clients (the scope "proto"): what the
    // window told the compositor of itself.
    Weston weston({"--backend=headless-backend.so"}, "", false, {"proto"}, socket.socket);
    const TempFile output("vivlings-output");
    // The compositor is taken away at the end.
    const auto program =
        StartVivlings(socket.named ? weston.ClientEnvironment() : weston.DefaultSocketEnvironment(),
                      output.Path());

    int seen = 0;
    ASSERT_TRUE(ScreenShowsTheWindow(weston, seen))
        << "weston's screen shows " << seen << " pixels of the window colour; weston's output:\n"
        << weston.Log();
    EXPECT_FALSE(program->WaitForExit(milliseconds(0)).has_value()) << "vivlings ended";
    EXPECT_TRUE(NamesDesktopEntry(weston.Log()))
        << "no window captioned as the program's names " << VIVLINGS_APP_ID
        << " as its app id; weston's output:\n"
        << weston.Log();

    // Without its compositor the program cannot go on; it ends, as it does
    // when its X server goes away, with exit code 1 and one line, and leaves
    // no process behind. (Qt 6.4's Wayland platform, left alone, told its own
    // loss line twice at times, once from each thread that found it.)
    const std::string compositorLost =
        std::string(R"(vivlings: lost the Wayland compositor on ")") + socket.socket +
        R"(" \(WAYLAND_DISPLAY\); the window is gone\n)";
    const std::size_t saidBefore = output.Contents().size();
    weston.Stop();
    const auto status = program->WaitForExit(milliseconds(10000));
    ASSERT_TRUE(status.has_value()) << "still running without its compositor";
    EXPECT_TRUE(status->ExitedWith(1)) << status->Describe();
    const std::string said = output.Contents().substr(saidBefore);
    EXPECT_TRUE(std::regex_match(said, std::regex(compositorLost))) << "the program said:\n"
                                                                    << said;
}

INSTANTIATE_TEST_SUITE_P(OnWeston, OnWaylandAlone,
                         ::testing::Values(SocketCase{"NamedSocket", "wayland-vivlings", true},
                                           SocketCase{"DefaultSocket", "wayland-0", false}),
                         [](const auto& test) { return std::string(test.param.name); });

// The program prefers X where XWayland answers beside the compositor, but
// not over the platform the user asked Qt for.
TEST(OnWeston, WaylandAskedForIsKeptWhereXWaylandAnswersToo) {
    const XvfbServer host;
    Weston weston({"--backend=x11-backend.so"}, host.DisplayName(), true);
    const XClient x(weston.XDisplay());
    std::vector<std::string> environment = weston.ClientEnvironment();
    environment.push_back("DISPLAY=" + weston.XDisplay());
    environment.push_back("QT_QPA_PLATFORM=wayland");
    const auto program = StartVivlings(environment);

    int seen = 0;
    ASSERT_TRUE(ScreenShowsTheWindow(weston, seen))
        << "weston's screen shows " << seen << " pixels of the window colour; weston's output:\n"
        << weston.Log();
    // weston's screen shows XWayland's windows too: the window is Wayland's
    // when XWayland has none with its caption.
    EXPECT_FALSE(x.FindClient(Caption).has_value()) << "the window is on XWayland";
    EXPECT_FALSE(program->WaitForExit(milliseconds(0)).has_value()) << "vivlings ended";
}

}  // namespace
}  // namespace e2e
