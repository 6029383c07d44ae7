// The window-system layer where the program talks to no window system itself:
// Qt sends its requests, judges whether its platform can start and looks after
// its windows on its own.
#include "WindowSystem.h"

void FlushWindowSystem() {}  // Qt sends what it has buffered when it next processes events

struct DisplayCheck::Connection {};

// Qt ends the program with its own message when its platform fails.
DisplayCheck::DisplayCheck() = default;

DisplayCheck::~DisplayCheck() = default;

void OnDestroyedFromOutside(QWidget&, std::function<void()>) {}
