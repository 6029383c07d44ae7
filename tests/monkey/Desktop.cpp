#include "Desktop.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "BmpReader.h"
#include "Poll.h"

namespace monkey {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

const fs::path SchemeFolder = "/usr/share/qt6ct/colors";

// qt6ct's settings as its own dialog writes them: a scheme of its folder
// with the Fusion style, or the style alone with Qt's palette.
std::string Qt6ctSettings(const std::string& scheme) {
    if (scheme.empty()) {
        return "[Appearance]\ncustom_palette=false\nstyle=Fusion\n";
    }
    return "[Appearance]\ncolor_scheme_path=" + (SchemeFolder / scheme).string() +
           "\ncustom_palette=true\nstyle=Fusion\n";
}

// What LeakSanitizer is told in the sanitized program: the build's list of
// system libraries' leaks to pass over, and exit code 23 on any other leak,
// with the options of our own environment added.
std::string LeakSanitizerOptions() {
    std::string options = std::string("LSAN_OPTIONS=") + VIVLINGS_LSAN_OPTIONS;
    if (const char* own = std::getenv("LSAN_OPTIONS"); own != nullptr && *own != '\0') {
        options += std::string(":") + own;
    }
    return options;
}

}  // namespace

const std::vector<WindowManager>& WindowManagers() {
    static const std::vector<WindowManager> managers = {
        {"openbox", {"/usr/bin/openbox"}, false},
        {"xfwm4", {"/usr/bin/xfwm4", "--compositor=off"}, true},
    };
    return managers;
}

Desktop::Desktop(const WindowManager& manager, const std::string& scheme)
    : deadPicture_(e2e::DeadFieldPicture(e2e::ReadBmp24(VIVLINGS_PHOTOGRAPH))) {
    server_ = std::make_unique<e2e::XvfbServer>();
    x_ = std::make_unique<xclient::XClient>(server_->DisplayName());
    fs::create_directories(fs::path(config_.Path()) / "qt6ct");
    ChooseScheme(scheme);
    StartManager(manager);
    StartProgram();
}

Desktop::~Desktop() = default;

void Desktop::ChooseScheme(const std::string& scheme) const {
    // Written beside and renamed into place, so that the theme never reads
    // half a file and sees the folder change.
    const fs::path folder = fs::path(config_.Path()) / "qt6ct";
    const fs::path written = folder / "qt6ct.conf.new";
    std::ofstream(written) << Qt6ctSettings(scheme);
    fs::rename(written, folder / "qt6ct.conf");
}

void Desktop::StartManager(const WindowManager& manager) {
    e2e::SpawnOptions options;
    if (manager.sessionBus) {
        options.arguments = {"/usr/bin/dbus-run-session", "--"};
    }
    options.arguments.insert(options.arguments.end(), manager.command.begin(),
                             manager.command.end());
    // No accessibility bus: the manager would start one more service.
    options.environment =
        e2e::EnvironmentWith({"DISPLAY=" + server_->DisplayName(), "NO_AT_BRIDGE=1"},
                             {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"});
    options.outputPath = managerLog_.Path();
    options.ownGroup = true;
    manager_ = std::make_unique<e2e::ChildProcess>(options);
    if (!e2e::WaitUntil([&] { return x_->HasWindowManager(); })) {
        throw Failure(manager.name + " did not start; its output:\n" + managerLog_.Contents());
    }
    // Announced is not ready (XClient::ManagesNewWindows).
    if (!x_->ManagesNewWindows(e2e::PatientTimeout)) {
        throw Failure(manager.name + " frames no window mapped; its output:\n" +
                      managerLog_.Contents());
    }
}

void Desktop::StartProgram() {
    e2e::SpawnOptions options;
    options.arguments = {VIVLINGS_BINARY};
    options.environment =
        e2e::EnvironmentWith({"DISPLAY=" + server_->DisplayName(), "QT_QPA_PLATFORMTHEME=qt6ct",
                              "XDG_CONFIG_HOME=" + config_.Path(),
                              "XDG_RUNTIME_DIR=" + runtime_.Path(), LeakSanitizerOptions()},
                             {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_STYLE_OVERRIDE"});
    options.outputPath = programOutput_.Path();
    program_ = std::make_unique<e2e::ChildProcess>(options);

    // Viewable first, then framed: a manager frames a window before it maps it.
    const bool framed = e2e::WaitUntil([&] {
        const auto window = x_->FindClient(e2e::Caption);
        window_ = window.value_or(0);
        return window && x_->IsOnScreen(*window) && x_->TopLevelOf(*window).has_value();
    });
    if (!framed) {
        throw Failure("no framed window captioned \"" + std::string(e2e::Caption) + "\" appeared");
    }
    const bool painted = e2e::WaitUntil([&] {
        const auto field = ReadField();
        return field && field->Count(e2e::Look::Mixed) == 0;
    });
    if (!painted) {
        throw Failure("the field never showed whole");
    }
    // A new window under load may be kept from the focus (xfwm4's
    // focus-stealing prevention); a person would then click it in the task bar.
    const auto active = [&] { return x_->ActiveWindow() == window_; };
    if (!e2e::WaitUntil(active, milliseconds(3000))) {
        x_->RequestActivate(window_);
    }
    if (!e2e::WaitUntil(active) || !AwaitStill()) {
        throw Failure("the window did not become active and stand still");
    }
}

void Desktop::Click(Point inside) const {
    if (const auto rect = Inside()) {
        x_->Click({rect->x + inside.x, rect->y + inside.y}, xclient::MouseButton::Left);
    }
}

void Desktop::Drag(const std::vector<Point>& insidePath) const {
    const auto rect = Inside();
    if (!rect) {
        return;
    }
    std::vector<Point> path;
    for (const Point& point : insidePath) {
        path.push_back({rect->x + point.x, rect->y + point.y});
    }
    x_->Drag(path, xclient::MouseButton::Left);
}

std::optional<Image> Desktop::Grab(const Rect& insideArea) const {
    const auto rect = Inside();
    if (!rect) {
        return std::nullopt;
    }
    return x_->TryGrab(
        {rect->x + insideArea.x, rect->y + insideArea.y, insideArea.width, insideArea.height});
}

std::optional<FieldView> Desktop::ReadField() const {
    const auto image = Grab(e2e::FieldArea);
    if (!image) {
        return std::nullopt;
    }
    return FieldView(*image, deadPicture_);
}

bool Desktop::AwaitStill() const {
    std::optional<Rect> last;
    auto since = std::chrono::steady_clock::now();
    return e2e::WaitUntil(
        [&] {
            const auto now = Inside();
            const auto time = std::chrono::steady_clock::now();
            if (now != last) {
                last = now;
                since = time;
            }
            return now.has_value() && time - since >= milliseconds(500);
        },
        e2e::PatientTimeout, milliseconds(50));
}

}  // namespace monkey
