#include "DisplayLoss.h"

#ifdef VIVLINGS_X11_WAYLAND

#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>
#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QtGlobal>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

// The connection watched, set once by the main thread; Qt warns from its
// event reading threads too.
std::atomic<xcb_connection_t*> XConnection{nullptr};
std::atomic<wl_display*> WaylandDisplay{nullptr};

// The line told when the display is lost, made while the watch starts, so
// that ending needs no allocation, from whichever thread.
std::string LostLine;
// Set by the first thread that tells the loss.
std::atomic_flag LossTold;
// Before Qt 6.5 the application offers no Wayland display to watch: its
// Wayland platform warns of a broken connection, from each thread that finds
// it (both at once, at times), and then ends the program.
std::atomic<bool> QtWarnsOfWaylandLoss{false};

QtMessageHandler QtHandler = nullptr;

bool DisplayLost() {
    if (xcb_connection_t* const connection = XConnection.load()) {
        return xcb_connection_has_error(connection) != 0;
    }
    if (wl_display* const display = WaylandDisplay.load()) {
        return wl_display_get_error(display) != 0;
    }
    return false;
}

// Tells the loss and ends the process at once: the window is gone with its
// display, the program keeps nothing to save, and the usual end would tear
// down windows and Qt's connection that no longer reach anything. Safe in any
// thread; the first one to come tells and ends, any other waits for that.
[[noreturn]] void EndForLostDisplay() {
    if (LossTold.test_and_set()) {
        for (;;) {
            pause();
        }
    }
    for (std::size_t written = 0; written < LostLine.size();) {
        const ssize_t size =
            write(STDERR_FILENO, LostLine.data() + written, LostLine.size() - written);
        if (size <= 0) {
            break;
        }
        written += static_cast<std::size_t>(size);
    }
    std::_Exit(1);
}

// Once the display is lost, whatever Qt says (that the connection broke, and
// on some versions that again on every pass of its event loop) gives way to
// the program's one line and end.
void FilterQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (DisplayLost() ||
        (QtWarnsOfWaylandLoss && message.startsWith(QLatin1String("The Wayland connection ")))) {
        EndForLostDisplay();
    }
    QtHandler(type, context, message);
}

std::string DisplayName(const char* variable, const char* unset) {
    const QByteArray name = qgetenv(variable);
    return name.isEmpty() ? std::string(unset) : name.toStdString();
}

std::string WaylandLostLine() {
    return "vivlings: lost the Wayland compositor on \"" +
           DisplayName("WAYLAND_DISPLAY", "wayland-0") +
           "\" (WAYLAND_DISPLAY); the window is gone\n";
}

}  // namespace

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

void WatchDisplayConnection() {
    if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        LostLine = "vivlings: lost the X server on display \"" + DisplayName("DISPLAY", "") +
                   "\" (DISPLAY); the window is gone\n";
        XConnection = x11->connection();
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) && QT_CONFIG(wayland)
    else if (const auto* wayland =
                 qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>()) {
        LostLine = WaylandLostLine();
        WaylandDisplay = wayland->display();
    }
#else
    else if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        LostLine = WaylandLostLine();
        QtWarnsOfWaylandLoss = true;
    }
#endif
    else {
        return;  // a platform without a display server (offscreen, say)
    }
    QtHandler = qInstallMessageHandler(FilterQtMessage);
    // Qt's reading thread wakes the event loop when the connection breaks;
    // the loss is noticed there also when Qt says nothing of it.
    QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &EndIfDisplayLost);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &EndIfDisplayLost);
}

void EndIfDisplayLost() {
    if (DisplayLost()) {
        EndForLostDisplay();
    }
}

#else  // Qt alone looks after the display and its loss.

void IgnoreBrokenPipes() {}

void WatchDisplayConnection() {}

void EndIfDisplayLost() {}

#endif
