// What Qt leaves undone on the window system below it, chosen by platform: on
// X WindowSystemX11.cpp, elsewhere nothing (WindowSystemQt.cpp).
#pragma once

#include <QString>

class QWidget;

// Before the application object: opens the standard streams on /dev/null
// where they are closed, so that no connection takes their place; where a
// Wayland session also offers X and the user asked Qt for no platform, asks
// Qt for X first, where a program may place its own window.
void PrepareDisplay();

// Where Qt found no display for any platform it tried: which one the
// program tried and why, as the window system below Qt would tell it.
QString DisplayFailure();

// Once the application object has connected: from here on a lost display
// ends the program with one line that names it and exit code 1.
void WatchDisplay();
// As above if the display is lost, on any thread: for an event loop that
// returns after it, and for each message of Qt's, which gives way to the line.
void EndIfDisplayLost(const QString& qtSays = {});

// Hands what Qt buffers for X to the server now, for a move seen at once.
void FlushWindowSystem();

// Whether a program may place its own window: on X; Wayland places every one.
bool ProgramPlacesWindows();

// Names the application's desktop entry on the window's X window, as GNOME's
// and KDE's shells read it there; on Wayland Qt names it as the app id.
void NameDesktopEntry(const QWidget& window);
