// The window-system layer on X: xcb for what Qt leaves undone, Wayland's
// client library for the loss of a compositor that Qt connected to instead.
#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>
#include <QAbstractEventDispatcher>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "WindowSystem.h"

namespace {

// The connection watched, from any of Qt's threads. Qt 6.4 gives no Wayland
// display to watch: its own account of the loss tells it.
std::atomic<xcb_connection_t*> WatchedX{nullptr};
std::atomic<wl_display*> WatchedWayland{nullptr};
std::atomic<bool> WaylandUnwatched{false};
std::once_flag LossTold;

xcb_connection_t* XConnection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;  // offscreen has it, without one
}

wl_display* WaylandDisplay() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) && QT_CONFIG(wayland)
    if (const auto* wayland = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>()) {
        return wayland->display();
    }
#endif
    return nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto size = static_cast<uint16_t>(std::strlen(name));
    xcb_intern_atom_reply_t* const reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, size, name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);  // xcb hands its replies over from malloc
    return atom;
}

}  // namespace

void PrepareDisplay() {
    // open() takes the lowest free descriptor: each closed one of 0 to 2 in turn.
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1) {
            open("/dev/null", O_RDWR);  // NOLINT(android-cloexec-open): it stays open on purpose
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    }
}

void WatchDisplay() {
    WatchedX = XConnection();
    WatchedWayland = WaylandDisplay();
    WaylandUnwatched = QT_VERSION < QT_VERSION_CHECK(6, 5, 0) && !ProgramPlacesWindows();
    // Qt's reading thread wakes the event loop when the connection breaks.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                     [] { EndIfDisplayLost(); });
}

void EndIfDisplayLost(const QString& qtSays) {
    xcb_connection_t* const x = WatchedX;
    wl_display* const wayland = WatchedWayland;
    if ((x == nullptr || xcb_connection_has_error(x) == 0) &&
        (wayland == nullptr || wl_display_get_error(wayland) == 0) &&
        !(WaylandUnwatched && qtSays.startsWith(u"The Wayland connection broke"))) {
        return;
    }
    // The first thread to find it tells it, and ends the process before any
    // other gets past: the usual end would tear down windows that reach nothing.
    std::call_once(LossTold, [onX = x != nullptr] {
        const QByteArray name = qgetenv(onX ? "DISPLAY" : "WAYLAND_DISPLAY");
        std::fprintf(stderr, "vivlings: lost the %s \"%s\" (%s); the window is gone\n",
                     onX ? "X server on display" : "Wayland compositor on",
                     name.isEmpty() && !onX ? "wayland-0" : name.constData(),
                     onX ? "DISPLAY" : "WAYLAND_DISPLAY");
        std::_Exit(1);
    });
}

void FlushWindowSystem() {
    if (xcb_connection_t* const connection = XConnection()) {
        xcb_flush(connection);
    }
}

bool ProgramPlacesWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void NameDesktopEntry(const QWidget& window) {
    xcb_connection_t* const connection = XConnection();
    if (connection == nullptr) {
        return;
    }
    const QByteArray entry = QGuiApplication::desktopFileName().toUtf8();
    for (const char* property : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                            static_cast<xcb_window_t>(window.winId()), Atom(connection, property),
                            Atom(connection, "UTF8_STRING"), 8, static_cast<uint32_t>(entry.size()),
                            entry.constData());
    }
}

namespace {

QString Env(const char* name) {
    return qEnvironmentVariable(name);
}

// Judged without connecting again: a local X server's socket that is there
// refused Qt (or its server ended and left it).
QString XFailure() {
    const QString display = Env("DISPLAY");
    if (display.isEmpty()) {
        return QStringLiteral("no X display is named (DISPLAY is not set)");
    }
    const QString named = "display \"" + display + "\" (DISPLAY)";
    const qsizetype colon = display.lastIndexOf(u':');  // [host]:number[.screen]
    const QString socket = "/tmp/.X11-unix/X" + display.mid(colon + 1).section(u'.', 0, 0);
    const bool local = colon == 0 || (colon > 0 && display.left(colon) == u"unix");
    return local && QFileInfo::exists(socket)
               ? "the X server on " + named + " refused the connection"
               : "no X server answers on " + named;
}

// Where libwayland looks for a compositor: a path, or a name in XDG_RUNTIME_DIR.
QString WaylandFailure() {
    const QString named = Env("WAYLAND_DISPLAY");
    const QString name = named.isEmpty() ? QStringLiteral("wayland-0") : named;
    const QString variable =
        QLatin1String(named.isEmpty() ? " (WAYLAND_DISPLAY is not set)" : " (WAYLAND_DISPLAY)");
    const QString absent = "no Wayland compositor answers on \"" + name + '"' + variable;
    if (!name.startsWith(u'/') && Env("XDG_RUNTIME_DIR").isEmpty()) {
        return absent + "; XDG_RUNTIME_DIR is not set";  // libwayland says so above
    }
    const QFileInfo socket(name.startsWith(u'/') ? name : Env("XDG_RUNTIME_DIR") + '/' + name);
    const QString told = "the Wayland socket \"" + socket.filePath() + '"' + variable;
    return !socket.exists() ? absent
           : socket.isReadable() && socket.isWritable()
               ? told + " refused the connection: no compositor listens on it"
               : told + " is closed to this user";
}

}  // namespace

// Each platform Qt tried: QT_QPA_PLATFORM's, or Wayland where announced, then X.
QString DisplayFailure() {
    const QString asked = Env("QT_QPA_PLATFORM");
    if (asked.isEmpty() && Env("DISPLAY").isEmpty() && Env("WAYLAND_DISPLAY").isEmpty()) {
        return QStringLiteral(
            "no display to open its window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
    const QString standard =
        QLatin1String(Env("WAYLAND_DISPLAY").isEmpty() ? "xcb" : "wayland;xcb");
    QStringList failures;
    for (const QString& entry : (asked.isEmpty() ? standard : asked).split(u';')) {
        const QString platform = entry.section(u':', 0, 0);  // options follow a colon
        if (platform == u"xcb" || platform.startsWith(u"wayland")) {
            failures.append(platform == u"xcb" ? XFailure() : WaylandFailure());
        }
    }
    return "cannot open its window: " + failures.join(QStringLiteral("; "));
}
