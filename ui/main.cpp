// The program: the application object, the window, and the event loop until
// the window is closed. Where Qt finds no display for any platform it tries,
// it says so and would abort: the program says last, in one line, which
// display it tried and why, and ends with 1; so too for a display lost later.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "TApplication.h"
#include "Unit1.h"
#include "WindowSystem.h"

namespace {

QtMessageHandler QtHandler = nullptr;
bool Starting = true;  // till the application object has connected

// A fatal message while the application object connects is Qt's failure to
// start any platform; any message after a display was lost gives way to the
// program's line.
void TellAfterQt(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    EndIfDisplayLost(message);
    QtHandler(type, context, message);
    if (type == QtFatalMsg && Starting) {
        std::fprintf(stderr, "vivlings: %s\n", qPrintable(DisplayFailure()));
        std::_Exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    PrepareDisplay();
    QtHandler = qInstallMessageHandler(TellAfterQt);
    // No command line: Qt sees the program's name alone, so that none of its
    // options (-reverse, -stylesheet, ...) takes effect; its variables apply.
    int programNameOnly = argc > 0 ? 1 : 0;
    TApplication application(programNameOnly, argv);
    Starting = false;
    WatchDisplay();
    std::unique_ptr<TForm1> window;
    const int result = application.Run([&window] {
        window = std::make_unique<TForm1>();
        window->show();  // runs FormShow before the window is on the screen
    });
    EndIfDisplayLost();  // some versions of Qt end the event loop when the display goes away
    return result;
}
