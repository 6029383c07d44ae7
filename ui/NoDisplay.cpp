#include "NoDisplay.h"

#include <QByteArrayList>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "WindowSystem.h"

namespace {

QtMessageHandler QtHandler = nullptr;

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
    const QString named = QStringLiteral("display \"%1\" (DISPLAY)").arg(display);
    const qsizetype colon = display.lastIndexOf(u':');  // [host]:number[.screen]
    const QString host = display.left(colon);
    const QString socket = "/tmp/.X11-unix/X" + display.mid(colon + 1).section(u'.', 0, 0);
    return colon >= 0 && (host.isEmpty() || host == u"unix") && QFileInfo::exists(socket)
               ? "the X server on " + named + " refused the connection"
               : "no X server answers on " + named;
}

// Where libwayland looks for a compositor: WAYLAND_DISPLAY, a path or a name
// in XDG_RUNTIME_DIR.
QString WaylandFailure() {
    const QString named = Env("WAYLAND_DISPLAY");
    const QString name = named.isEmpty() ? QStringLiteral("wayland-0") : named;
    const QString variable = named.isEmpty() ? QStringLiteral(" (WAYLAND_DISPLAY is not set)")
                                             : QStringLiteral(" (WAYLAND_DISPLAY)");
    const QString absent = "no Wayland compositor answers on \"" + name + '"' + variable;
    const bool path = name.startsWith(u'/');
    if (!path && Env("XDG_RUNTIME_DIR").isEmpty()) {
        return absent + "; XDG_RUNTIME_DIR is not set";  // libwayland says so above
    }
    const QFileInfo socket(path ? name : Env("XDG_RUNTIME_DIR") + '/' + name);
    const QString told = "the Wayland socket \"" + socket.filePath() + '"' + variable;
    if (!socket.exists()) {
        return absent;
    }
    return socket.isReadable() && socket.isWritable()
               ? told + " refused the connection: no compositor listens on it"
               : told + " is closed to this user";
}

// Each platform Qt tried, in its order: the ones QT_QPA_PLATFORM lists, or by
// default Wayland where a session is announced, then X.
QString DisplayFailure() {
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (asked.isEmpty() && Env("DISPLAY").isEmpty() && Env("WAYLAND_DISPLAY").isEmpty()) {
        return QStringLiteral(
            "no display to open its window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
    QStringList failures;
    const QByteArray standard = Env("WAYLAND_DISPLAY").isEmpty() ? "xcb" : "wayland;xcb";
    for (const QByteArray& entry : (asked.isEmpty() ? standard : asked).split(';')) {
        const QByteArray platform = entry.split(':').first();  // options follow a colon
        if (platform == "xcb") {
            failures.append(XFailure());
        } else if (platform.startsWith("wayland")) {
            failures.append(WaylandFailure());
        }
    }
    return "cannot open its window: " + failures.join(QStringLiteral("; "));
}

bool Starting = true;

// A fatal message while the application object connects is Qt's failure to
// start any platform; any message of Qt's after a display was lost gives way
// to the program's line.
void TellAfterQt(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    EndIfDisplayLost(message);
    QtHandler(type, context, message);
    if (type == QtFatalMsg && Starting) {
        std::fprintf(stderr, "vivlings: %s\n", qPrintable(DisplayFailure()));
        std::_Exit(1);
    }
}

}  // namespace

void TellMissingDisplay() {
    QtHandler = qInstallMessageHandler(TellAfterQt);
}

void StopTellingMissingDisplay() {
    Starting = false;
}
