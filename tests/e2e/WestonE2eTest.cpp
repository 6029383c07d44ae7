// The program in a Wayland session run by weston: on X through XWayland, as
// on a desktop that offers both, and on the Wayland platform alone.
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
#include <regex>
#include <string>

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

// A private folder for a Wayland session's sockets, removed with its owner.
class RuntimeDir {
  public:
    RuntimeDir() {
        std::string pattern = (fs::temp_directory_path() / "vivlings-wayland-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a runtime folder");
        }
        path_ = pattern;
    }
    ~RuntimeDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    RuntimeDir(const RuntimeDir&) = delete;
    RuntimeDir& operator=(const RuntimeDir&) = delete;

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// weston with its desktop shell on a socket of its own.
class Weston {
  public:
    // backendArguments choose the backend; hostDisplay is the X server that
    // the X11 backend opens its window on, empty for the others.
    Weston(const std::vector<std::string>& backendArguments, const std::string& hostDisplay,
           bool xwayland) {
        SpawnOptions options;
        options.arguments = {"/usr/bin/weston", "--socket=" + Socket, "--idle-time=0",
                             "--width=1024",    "--height=768",       "--use-pixman"};
        options.arguments.insert(options.arguments.end(), backendArguments.begin(),
                                 backendArguments.end());
        if (xwayland) {
            options.arguments.push_back("--xwayland");
        }
        // --debug lets weston-screenshooter take pictures of the screen.
        options.arguments.push_back("--debug");
        std::vector<std::string> added = {"XDG_RUNTIME_DIR=" + runtime_.Path()};
        if (!hostDisplay.empty()) {
            added.push_back("DISPLAY=" + hostDisplay);
        }
        options.environment = EnvironmentWith(added, {"WAYLAND_DISPLAY", "DISPLAY"});
        options.outputPath = log_.Path();
        options.ownGroup = true;
        process_ = std::make_unique<ChildProcess>(options);
        if (!WaitUntil([&] { return fs::exists(fs::path(runtime_.Path()) / Socket); })) {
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
        return {"XDG_RUNTIME_DIR=" + runtime_.Path(), "WAYLAND_DISPLAY=" + Socket};
    }

    std::string Log() const { return log_.Contents(); }

    // Ends weston and everything it started.
    void Stop() { process_->Terminate(milliseconds(5000)); }

  private:
    static inline const std::string Socket = "wayland-vivlings";
    RuntimeDir runtime_;
    TempFile log_{"vivlings-weston"};
    std::unique_ptr<ChildProcess> process_;
};

std::unique_ptr<ChildProcess> StartVivlings(const std::vector<std::string>& environment,
                                            ServerLoss loss = ServerLoss::Kept) {
    SpawnOptions options;
    options.arguments = {VIVLINGS_BINARY};
    std::vector<std::string> added = environment;
    added.push_back(LeakSanitizerOptions(loss));
    options.environment = EnvironmentWith(added, {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"});
    return std::make_unique<ChildProcess>(options);
}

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
    // XWayland's root shows nothing of the windows: the field is read from the
    // window itself; weston places the window by its own policy.
    const Image dead = DeadFieldPicture(ReadBmp24(VIVLINGS_PHOTOGRAPH));
    const auto readField = [&]() -> std::optional<FieldView> {
        const auto image = x.TryGrabWindow(*window, FieldArea);
        return image ? std::optional<FieldView>(FieldView(*image, dead)) : std::nullopt;
    };
    const auto click = [&](Point inside) {
        const auto rect = x.ScreenRect(*window);
        ASSERT_TRUE(rect.has_value());
        x.Click({rect->x + inside.x, rect->y + inside.y}, MouseButton::Left);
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

TEST(OnWeston, OnWaylandAloneTheWindowShowsAndTheProgramEndsWithItsCompositor) {
    Weston weston({"--backend=headless-backend.so"}, "", false);
    // The compositor is taken away at the end. (With Qt 6.4 the program then
    // ends without LeakSanitizer's check: a leak goes unseen here.)
    const auto program = StartVivlings(weston.ClientEnvironment(), ServerLoss::Taken);

    // The window's plain colour covers some 100,000 pixels of it beside the
    // field and the controls; weston's own desktop has none of it.
    constexpr int ShownWindowColor = 50000;
    RuntimeDir shots;
    int seen = 0;
    const bool shown = WaitUntil(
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
    ASSERT_TRUE(shown) << "weston's screen shows " << seen
                       << " pixels of the window colour; weston's output:\n"
                       << weston.Log();
    EXPECT_FALSE(program->WaitForExit(milliseconds(0)).has_value()) << "vivlings ended";

    // Without its compositor the program cannot go on; it ends, as it does
    // when its X server goes away, and leaves no process behind. Qt's Wayland
    // platform ends it, with a code of Qt's choosing: 1 with Qt 6.4 (Debian
    // 12), 255 with Qt 6.8 (Debian 13); the versions between are untried.
    constexpr int CompositorLostExitCode = QT_VERSION >= QT_VERSION_CHECK(6, 8, 0) ? 255 : 1;
    weston.Stop();
    const auto status = program->WaitForExit(milliseconds(10000));
    ASSERT_TRUE(status.has_value()) << "still running without its compositor";
    EXPECT_TRUE(status->ExitedWith(CompositorLostExitCode)) << status->Describe();
}

}  // namespace
}  // namespace e2e
