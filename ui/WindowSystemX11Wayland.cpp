// The window-system layer on Linux: X through xcb, Wayland through its client
// library.
#include "WindowSystem.h"

#include <wayland-client.h>
#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QByteArrayList>
#include <QGuiApplication>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "StandardErrorCapture.h"

namespace {

struct XDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// The text without the line ends around it.
std::string WithoutLineEnds(const std::string& text) {
    const auto first = text.find_first_not_of("\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of("\r\n");
    return text.substr(first, last - first + 1);
}

// What libwayland wrote of its own, quoted, for the end of the program's line.
std::string LibwaylandSaid(const std::string& text) {
    const std::string said = WithoutLineEnds(text);
    return said.empty() ? said : " (libwayland: \"" + said + "\")";
}

// Why no Wayland compositor could be reached, told from the error of the
// connection and what libwayland wrote. libwayland leaves its connect()'s
// error in errno: no socket there, a socket that nothing listens on (its
// compositor ended without removing it), or one closed to this user.
std::string WaylandCompositorMissing(int error, const std::string& libwaylandOutput) {
    const QByteArray named = qgetenv("WAYLAND_DISPLAY");
    // where a Wayland client looks when nothing is named
    const std::string name = named.isEmpty() ? "wayland-0" : named.toStdString();
    const std::string variable =
        named.isEmpty() ? " (WAYLAND_DISPLAY is not set)" : " (WAYLAND_DISPLAY)";
    const std::string notThere = "no Wayland compositor answers on \"" + name + "\"" + variable;
    // A name that is not a path is looked up in XDG_RUNTIME_DIR.
    const bool path = name.front() == '/';
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    if (!path && runtimeDir.isEmpty()) {
        return notThere + "; XDG_RUNTIME_DIR is not set" + LibwaylandSaid(libwaylandOutput);
    }
    const std::string socket = "the Wayland socket \"" +
                               (path ? name : runtimeDir.toStdString() + "/" + name) + "\"" +
                               variable;
    std::string missing;
    switch (error) {
        case ENOENT:
            missing = notThere;
            break;
        case ECONNREFUSED:
            missing = socket + " refused the connection: no compositor listens on it";
            break;
        case EACCES:
        case EPERM:
            missing = socket + " is closed to this user";
            break;
        default:
            missing = socket + " cannot be connected to: " + std::strerror(error);
    }
    return missing + LibwaylandSaid(libwaylandOutput);
}

std::string XServerMissing(const std::string& refusal) {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        return "no X display is named (DISPLAY is not set)";
    }
    if (!refusal.empty()) {
        return "the X server on display \"" + display.toStdString() +
               "\" (DISPLAY) refused the connection: " + refusal;
    }
    return "no X server answers on display \"" + display.toStdString() + "\" (DISPLAY)";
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

// The X connection the check keeps open, and what it found of each server.
// The check runs before the application object exists, while the process has
// one thread, which the capture of the libraries' own lines needs.
struct DisplayCheck::Connection {
    // Whether an X server answers on DISPLAY. The first answer is kept: so is
    // the connection that found the server answering, and the reason of a
    // server that turned it away (no authorization, say).
    bool XServerAnswers() {
        if (!xTried) {
            xTried = true;
            // libxcb writes the reason of a server that turns it away to the
            // standard error itself.
            StandardErrorCapture libxcbOutput;
            std::unique_ptr<xcb_connection_t, XDisconnect> connection(
                xcb_connect(nullptr, nullptr));
            if (xcb_connection_has_error(connection.get()) == 0) {
                x = std::move(connection);
            } else {
                xRefusal = WithoutLineEnds(libxcbOutput.Taken());
            }
        }
        return x != nullptr;
    }

    // Where a Wayland session also offers X (XWayland, DISPLAY beside
    // WAYLAND_DISPLAY) and the user asked Qt for no platform of their own,
    // asks Qt for X when its server answers.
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

    // Why no X server can be used; nothing when one answers.
    std::optional<std::string> XServerFailure() {
        if (XServerAnswers()) {
            return std::nullopt;
        }
        return XServerMissing(xRefusal);
    }

    // Why no Wayland compositor can be reached; nothing when one answers.
    static std::optional<std::string> WaylandCompositorFailure() {
        // A socket handed over by the compositor can be connected only once:
        // it is left to Qt untried.
        if (qEnvironmentVariableIsSet("WAYLAND_SOCKET")) {
            return std::nullopt;
        }
        // libwayland writes its own line when XDG_RUNTIME_DIR is missing.
        StandardErrorCapture libwaylandOutput;
        errno = 0;
        wl_display* const display = wl_display_connect(nullptr);
        const int error = errno;
        if (display != nullptr) {
            wl_display_disconnect(display);
            return std::nullopt;
        }
        return WaylandCompositorMissing(error, libwaylandOutput.Taken());
    }

    // The line that says what was tried; empty when a server answers.
    std::string Check() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("DISPLAY")) {
            return "no display to open its window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        }
        if (PreferX11()) {
            return {};
        }
        std::string missing;
        for (const QByteArray& platform : PlatformsTried()) {
            std::optional<std::string> failure;
            if (platform == "xcb") {
                failure = XServerFailure();
            } else if (platform.startsWith("wayland")) {
                failure = WaylandCompositorFailure();
            } else {
                return {};  // a platform without a server, or one Qt judges alone
            }
            if (!failure) {
                return {};
            }
            missing += (missing.empty() ? "" : "; ") + *failure;
        }
        return "cannot open its window: " + missing;
    }

    std::unique_ptr<xcb_connection_t, XDisconnect> x;
    bool xTried = false;
    std::string xRefusal;
};

DisplayCheck::DisplayCheck() : connection_(std::make_unique<Connection>()) {
    Q_ASSERT_X(QCoreApplication::instance() == nullptr, "DisplayCheck",
               "made after the application object, which has connected on its own");
    failure_ = connection_->Check();
}

DisplayCheck::~DisplayCheck() = default;

void OnDestroyedFromOutside(QWidget& window, std::function<void()> destroyed) {
    new DestroyWatch(window, std::move(destroyed));  // owned by the window
}
