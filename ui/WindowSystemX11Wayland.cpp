// The window-system layer on Linux: X through xcb, Wayland through its client
// library.
#include "WindowSystem.h"

#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QByteArrayList>
#include <QGuiApplication>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

struct XDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// The connection that found the X server answering. An X server with no
// client left resets itself and turns new clients away while it does, so the
// check's connection stays open until Qt has made its own.
std::unique_ptr<xcb_connection_t, XDisconnect> XServerCheck;

// What an X server that answered gave as its reason to turn the check away
// (no authorization, say); empty when none answered.
std::string XServerRefusal;

// Takes what the process writes to its standard error while it lives, and
// hands it over instead. The X and Wayland client libraries write their own
// lines there when a connection fails; the program says in its one line what
// happened. A pipe that fills up loses the rest rather than blocking.
class StandardErrorCapture {
  public:
    StandardErrorCapture() {
        std::fflush(stderr);
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        reader_ = ends[0];
        saved_ = dup(STDERR_FILENO);
        if (saved_ < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
            Restore();
        }
        close(ends[1]);
    }
    ~StandardErrorCapture() {
        Restore();
        if (reader_ >= 0) {
            close(reader_);
        }
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // What was written so far, without the line ends around it; the
    // capture ends here.
    std::string Taken() {
        Restore();
        std::string text;
        char buffer[512];
        for (ssize_t size; reader_ >= 0 && (size = read(reader_, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(size));
        }
        const auto first = text.find_first_not_of("\r\n");
        const auto last = text.find_last_not_of("\r\n");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }

  private:
    void Restore() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
    }

    int reader_ = -1;
    int saved_ = -1;
};

bool XServerAnswers() {
    if (XServerCheck) {
        return true;
    }
    // libxcb writes the reason of a server that turns it away to the
    // standard error itself.
    StandardErrorCapture libxcbOutput;
    std::unique_ptr<xcb_connection_t, XDisconnect> connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()) != 0) {
        XServerRefusal = libxcbOutput.Taken();
        return false;
    }
    XServerCheck = std::move(connection);
    return true;
}

bool WaylandCompositorAnswers() {
    // A socket handed over by the compositor can be connected only once:
    // it is left to Qt untried.
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET")) {
        return true;
    }
    // libwayland writes its own line when XDG_RUNTIME_DIR is missing.
    StandardErrorCapture libwaylandOutput;
    wl_display* const display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return false;
    }
    wl_display_disconnect(display);
    return true;
}

std::string XServerMissing() {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        return "no X display is named (DISPLAY is not set)";
    }
    if (!XServerRefusal.empty()) {
        return "the X server on display \"" + display.toStdString() +
               "\" (DISPLAY) refused the connection: " + XServerRefusal;
    }
    return "no X server answers on display \"" + display.toStdString() + "\" (DISPLAY)";
}

std::string WaylandCompositorMissing() {
    const QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty()) {
        // where a Wayland client looks when nothing is named
        return "no Wayland compositor answers on \"wayland-0\" (WAYLAND_DISPLAY is not set)";
    }
    std::string missing =
        "no Wayland compositor answers on \"" + display.toStdString() + "\" (WAYLAND_DISPLAY)";
    // A name that is not a path is looked up in XDG_RUNTIME_DIR.
    if (!display.startsWith('/') && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        missing += "; XDG_RUNTIME_DIR is not set";
    }
    return missing;
}

// The platforms that Qt tries, in its order: the ones QT_QPA_PLATFORM lists,
// or by default Wayland where a Wayland session is announced, then X.
QByteArrayList PlatformsTried() {
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (!asked.isEmpty()) {
        QByteArrayList names;
        for (const QByteArray& entry : asked.split(';')) {
            names.append(entry.split(':').first());  // options follow a colon
        }
        return names;
    }
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
        return {"wayland", "xcb"};
    }
    return {"xcb"};
}

class DestroyWatch : public QObject, public QAbstractNativeEventFilter {
  public:
    DestroyWatch(QWidget& window, std::function<void()> destroyed)
        : QObject(&window), window_(window.winId()), destroyed_(std::move(destroyed)) {
        qApp->installNativeEventFilter(this);
    }
    ~DestroyWatch() override { qApp->removeNativeEventFilter(this); }
    DestroyWatch(const DestroyWatch&) = delete;
    DestroyWatch& operator=(const DestroyWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // Only the server's own word counts: an event another client sent
        // has the top bit of its type set.
        if (event->response_type == XCB_DESTROY_NOTIFY &&
            reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == window_) {
            destroyed_();
        }
        return false;
    }

  private:
    const WId window_;
    const std::function<void()> destroyed_;
};

}  // namespace

void FlushWindowSystem() {
    // Other platforms, the offscreen one among them, have no X connection.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr && x11->connection() != nullptr) {
        xcb_flush(x11->connection());
    }
}

bool PreferX11() {
    const bool waylandSession = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    const bool xwayland = qEnvironmentVariableIsSet("DISPLAY");
    if (waylandSession && xwayland && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM") &&
        XServerAnswers()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    return false;
}

std::optional<std::string> ChooseWindowSystem() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        return "no display to open its window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    }
    if (PreferX11()) {
        return std::nullopt;
    }
    std::string missing;
    for (const QByteArray& platform : PlatformsTried()) {
        std::string reason;
        if (platform == "xcb") {
            if (XServerAnswers()) {
                return std::nullopt;
            }
            reason = XServerMissing();
        } else if (platform.startsWith("wayland")) {
            if (WaylandCompositorAnswers()) {
                return std::nullopt;
            }
            reason = WaylandCompositorMissing();
        } else {
            return std::nullopt;  // a platform without a server, or one Qt judges alone
        }
        missing += (missing.empty() ? "" : "; ") + reason;
    }
    return "cannot open its window: " + missing;
}

void EndDisplayCheck() {
    XServerCheck.reset();
}

void OnDestroyedFromOutside(QWidget& window, std::function<void()> destroyed) {
    new DestroyWatch(window, std::move(destroyed));  // owned by the window
}
