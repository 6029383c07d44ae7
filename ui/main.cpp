// The program: the application object, the window, and the event loop until
// the window is closed. Without a display to open the window on it says
// which and why in one line and ends with 1 (NoDisplay.h); a display lost on
// the way ends it with one line and 1 (WindowSystem.h).
#include <memory>

#include "NoDisplay.h"
#include "TApplication.h"
#include "Unit1.h"
#include "WindowSystem.h"

int main(int argc, char** argv) {
    PrepareDisplay();
    TellMissingDisplay();
    // The program takes no command line: Qt sees the program's name alone, so
    // that none of its own options (-reverse, -qwindowgeometry, -stylesheet,
    // ...) takes effect. Its environment variables still apply.
    int programNameOnly = argc > 0 ? 1 : 0;
    TApplication application(programNameOnly, argv);
    StopTellingMissingDisplay();
    WatchDisplay();
    std::unique_ptr<TForm1> window;
    const int result = application.Run([&window] {
        window = std::make_unique<TForm1>();
        window->show();  // runs FormShow before the window is on the screen
    });
    EndIfDisplayLost();  // some versions of Qt end the event loop when the display goes away
    return result;
}
