// The window-system layer on X: xcb for what Qt leaves undone, Wayland's
// client library for the loss of a compositor that Qt connected to instead.
#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>
#include <QAbstractEventDispatcher>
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
