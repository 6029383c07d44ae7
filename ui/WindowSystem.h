#pragma once

#include <functional>
#include <memory>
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

// Finds, before the application object exists, the window system that Qt
// will use and checks that its server answers there: Qt itself aborts when it
// finds no display. Where a Wayland session also offers X through XWayland
// and the user asked Qt for no platform, it asks Qt for X, on which a program
// may place and move its own window.
//
// Make it before the application object and keep it until that object has
// connected to the display: an X server whose last client leaves resets
// itself and turns new clients away while it does, so the check's connection
// stays open as long as the check lives.
class DisplayCheck {
  public:
    DisplayCheck();
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // Whether a server answers, or Qt is asked for a platform that needs none
    // (offscreen, say) or that it judges alone.
    explicit operator bool() const { return failure_.empty(); }

    // When none answers: the line that says what was tried and why it failed.
    const std::string& Failure() const { return failure_; }

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
    std::string failure_;
};

// Whether the window system lets a program place its own top-level window:
// X does; Wayland leaves that to the compositor.
bool ProgramPlacesWindows();

// Calls `destroyed` when another program destroys the window's window-system
// window (an X client, as "xdotool windowclose" does): Qt would go on
// drawing into a window that is gone. The watch ends with the widget.
void OnDestroyedFromOutside(QWidget& window, std::function<void()> destroyed);
