#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

// The program's one link to the window system below Qt. Built with the X11 and
// Wayland layer (VIVLINGS_X11_WAYLAND), these work as each says; without it
// they leave it all to Qt: nothing is flushed, checked or watched, and X is
// never preferred.

// Hands every request buffered for the window system to it now. Qt collects
// its X requests and sends them when it next processes events; a window move
// that must be seen at once is flushed through here.
void FlushWindowSystem();

// Where a Wayland session also offers X and its server answers, asks Qt for
// X, on which a program may place and move its own window, and says so.
// Call before the application object exists.
bool PreferX11();

// Chooses the window system as PreferX11 does and checks that a server of a
// window system Qt will try answers there. Returns nothing when one does, or
// when Qt is asked for a platform that needs no server (offscreen, say);
// otherwise the line that says what was tried. Call before the application
// object exists: Qt itself aborts when it finds no display.
std::optional<std::string> ChooseWindowSystem();

// Closes the connection the check above kept open. Call once the application
// object has connected to the display itself.
void EndDisplayCheck();

// Whether the window system lets a program place its own top-level window:
// X does; Wayland leaves that to the compositor.
bool ProgramPlacesWindows();

// Calls `destroyed` when another program destroys the window's window-system
// window (an X client, as "xdotool windowclose" does): Qt would go on
// drawing into a window that is gone. The watch ends with the widget.
void OnDestroyedFromOutside(QWidget& window, std::function<void()> destroyed);
