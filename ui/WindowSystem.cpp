#include "WindowSystem.h"

#include <xcb/xcb.h>
#include <QGuiApplication>

void FlushWindowSystem() {
    // Other platforms, the offscreen one among them, have no X connection.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr && x11->connection() != nullptr) {
        xcb_flush(x11->connection());
    }
}

void PreferX11() {
    const bool waylandSession = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    const bool xwayland = qEnvironmentVariableIsSet("DISPLAY");
    if (waylandSession && xwayland && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
}
