// What every build shares, whichever window-system layer it has.
#include "WindowSystem.h"

#include <QGuiApplication>

bool ProgramPlacesWindows() {
    return !QGuiApplication::platformName().startsWith("wayland");
}
