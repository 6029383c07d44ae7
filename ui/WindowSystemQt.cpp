// The window-system layer where the program talks to no window system itself:
// Qt judges whether its platform can start, ends the program with its own
// message when it cannot, and looks after its windows on its own.
#include "WindowSystem.h"

#include <QGuiApplication>

std::string CheckDisplay() {
    return {};
}

void WatchDisplay() {}

void EndIfDisplayLost() {}

void FlushWindowSystem() {}  // Qt sends what it has buffered when it next processes events

bool ProgramPlacesWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void NameDesktopEntry(const QWidget& /*window*/) {}  // Qt names it where it can

void OnDestroyedFromOutside(QWidget& /*window*/, const std::function<void()>& /*destroyed*/) {}
