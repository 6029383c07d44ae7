// The program: the application object, the window, and the event loop until
// the window is closed. Where Qt finds no display for any platform it tries,
// it says so and would abort: the program says last, in one line, which
// display it tried and why, and ends with 1; so too for a display lost later.
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "TApplication.h"
#include "Unit1.h"
#include "WindowSystem.h"

namespace {

QtMessageHandler QtHandler = nullptr;
bool Starting = true;  // till the application object has connected

QString Env(const char* name) {
    return qEnvironmentVariable(name);
}

// Judged without connecting again: a local X server's socket that is there
// refused Qt (or its server ended and left it).
QString XFailure() {
    const QString display = Env("DISPLAY");
    if (display.isEmpty()) {
        return QStringLiteral("no X display is named (DISPLAY is not set)");
    }
    const QString named = "display \"" + display + "\" (DISPLAY)";
    const qsizetype colon = display.lastIndexOf(u':');  // [host]:number[.screen]
    const QString socket = "/tmp/.X11-unix/X" + display.mid(colon + 1).section(u'.', 0, 0);
    const bool local = colon == 0 || (colon > 0 && display.left(colon) == u"unix");
    return local && QFileInfo::exists(socket)
               ? "the X server on " + named + " refused the connection"
               : "no X server answers on " + named;
}

// Where libwayland looks for a compositor: a path, or a name in XDG_RUNTIME_DIR.
QString WaylandFailure() {
    const QString named = Env("WAYLAND_DISPLAY");
    const QString name = named.isEmpty() ? QStringLiteral("wayland-0") : named;
    const QString variable =
        QLatin1String(named.isEmpty() ? " (WAYLAND_DISPLAY is not set)" : " (WAYLAND_DISPLAY)");
    const QString absent = "no Wayland compositor answers on \"" + name + '"' + variable;
    if (!name.startsWith(u'/') && Env("XDG_RUNTIME_DIR").isEmpty()) {
        return absent + "; XDG_RUNTIME_DIR is not set";  // libwayland says so above
    }
    const QFileInfo socket(name.startsWith(u'/') ? name : Env("XDG_RUNTIME_DIR") + '/' + name);
    const QString told = "the Wayland socket \"" + socket.filePath() + '"' + variable;
    return !socket.exists() ? absent
           : socket.isReadable() && socket.isWritable()
               ? told + " refused the connection: no compositor listens on it"
               : told + " is closed to this user";
}

// Each platform Qt tried: QT_QPA_PLATFORM's, or Wayland where announced, then X.
QString DisplayFailure() {
    const QString asked = Env("QT_QPA_PLATFORM");
    if (asked.isEmpty() && Env("DISPLAY").isEmpty() && Env("WAYLAND_DISPLAY").isEmpty()) {
        return QStringLiteral(
            "no display to open its window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
    const QString standard =
        QLatin1String(Env("WAYLAND_DISPLAY").isEmpty() ? "xcb" : "wayland;xcb");
    QStringList failures;
    for (const QString& entry : (asked.isEmpty() ? standard : asked).split(u';')) {
        const QString platform = entry.section(u':', 0, 0);  // options follow a colon
        if (platform == u"xcb" || platform.startsWith(u"wayland")) {
            failures.append(platform == u"xcb" ? XFailure() : WaylandFailure());
        }
    }
    return "cannot open its window: " + failures.join(QStringLiteral("; "));
}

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
