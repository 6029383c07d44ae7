// Where the program talks to no window system itself: Qt does it all.
#include <QGuiApplication>

#include "WindowSystem.h"

void PrepareDisplay() {}
QString DisplayFailure() {
    return QStringLiteral("cannot open its window: Qt could start none of its platforms");
}
void WatchDisplay() {}
void EndIfDisplayLost(const QString& /*qtSays*/) {}
void FlushWindowSystem() {}  // Qt sends what it has buffered when it next processes events
bool ProgramPlacesWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
void NameDesktopEntry(const QWidget& /*window*/) {}
