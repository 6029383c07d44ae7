// The program's one link to the window system below Qt: the check before the
// application object, the watch after it, and what the window needs of X.
// Built with the X11 and Wayland layer (VIVLINGS_X11_WAYLAND), these work as
// each says; without it they leave it all to Qt: nothing is checked, watched
// or flushed, and X is never preferred.
#pragma once

#include <functional>
#include <string>

class QWidget;

// Call first, before the application object exists, while the process has one
// thread. Opens the standard input, output and error on /dev/null where they
// are closed, so that no connection takes their place. Finds the window system
// that Qt will use and checks that its server answers there: Qt itself aborts
// when it finds none. Where a Wayland session also offers X (XWayland) and the
// user asked Qt for no platform, asks Qt for X, on which a program may place
// and move its own window.
//
// Returns the line that says what was tried and why it failed; nothing when a
// server answers. The X connection that found its server answering stays open
// until WatchDisplay: an X server whose last client leaves resets itself and
// turns new clients away meanwhile.
std::string CheckDisplay();

// Call once the application object has connected. Closes the check's own
// connection; from here on, a display that goes away ends the program with one
// line that names it and exit code 1, whichever thread of Qt finds the loss.
void WatchDisplay();

// Ends the program as above if the display is lost; for where the event loop
// returns after a loss.
void EndIfDisplayLost();

// Hands every request buffered for the window system to it now. Qt collects
// its X requests and sends them when it next processes events; a window move
// that must be seen at once is flushed through here.
void FlushWindowSystem();

// Whether the window system lets a program place its own top-level window:
// X does; Wayland leaves that to the compositor.
bool ProgramPlacesWindows();

// Calls `destroyed` when another program destroys the window's window-system
// window (an X client, as "xdotool windowclose" does): Qt would go on drawing
// into a window that is gone. The watch ends with the widget.
void OnDestroyedFromOutside(QWidget& window, std::function<void()> destroyed);
