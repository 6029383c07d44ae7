// The program's one link to the window system below Qt: the check before the
// application object, the watch after it, and what the window needs of X.
// Without the X11 and Wayland layer (VIVLINGS_X11_WAYLAND) Qt does it all:
// nothing is checked, watched or flushed, and X is never preferred.
#pragma once

#include <functional>
#include <string>

class QWidget;

// First of all, while the process has one thread: opens the standard input,
// output and error on /dev/null where they are closed, so that no connection
// takes their place, and holds back what Qt says until WatchDisplay. Where Qt
// then finds no display server for any platform it tries (it would abort),
// the program says in one line what it tried and why that failed, and ends
// with 1; libxcb writes an X server's refusal on its own line above it, as
// libwayland does its own complaints. Where a Wayland session also offers X
// and the user asked Qt for no platform, asks Qt for X first, where a program
// may place its own window. Returns the line when no display is named at all,
// or nothing.
std::string CheckDisplay();

// Once the application object has connected: lets out what Qt said meanwhile;
// from here on a lost display ends the program with one line that names it
// and exit code 1, whichever thread finds the loss.
void WatchDisplay();
// As above if the display is lost; for an event loop that returns after it.
void EndIfDisplayLost();

// Hands the requests that Qt buffers for X to the server now, for a window
// move that must be seen at once.
void FlushWindowSystem();

// Whether a program may place its own top-level window: on X; on Wayland the
// compositor places every window.
bool ProgramPlacesWindows();

// Names the application's desktop entry on the window's X window, as GNOME's
// and KDE's shells read it there; on Wayland Qt names it as the app id.
void NameDesktopEntry(const QWidget& window);

// Calls `destroyed` when another program destroys the window's X window (as
// "xdotool windowclose" does): Qt would go on drawing into a window that is
// gone. The watch ends with the widget.
void OnDestroyedFromOutside(QWidget& window, const std::function<void()>& destroyed);
