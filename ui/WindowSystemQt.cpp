// The window-system layer where the program talks to no window system itself:
// Qt sends its requests, judges whether its platform can start and looks after
// its windows on its own.
#include "WindowSystem.h"

void FlushWindowSystem() {}  // Qt sends what it has buffered when it next processes events

bool PreferX11() {
    return false;
}

std::optional<std::string> ChooseWindowSystem() {
    return std::nullopt;  // Qt ends the program with its own message when its platform fails
}

void EndDisplayCheck() {}

void OnDestroyedFromOutside(QWidget&, std::function<void()>) {}
