// A desktop's own Wayland compositor, GNOME's mutter or KDE's kwin_wayland,
// run headless on a virtual screen of 1024 x 768 inside a session bus of its
// own, as a user's session runs it: with its XWayland, or on Wayland alone.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempFile.h"
#include "xclient/Image.h"

namespace e2e {

enum class Compositor { Mutter, KWin };

// The compositor's program, to see whether it is installed.
std::string ProgramOf(Compositor compositor);

class WaylandDesktop {
  public:
    // Starts the compositor and waits until it runs a client of its session.
    // Throws std::runtime_error, with the compositor's output, when it does
    // not come up.
    WaylandDesktop(Compositor compositor, bool xwayland);
    ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop&) = delete;
    WaylandDesktop& operator=(const WaylandDesktop&) = delete;

    // The entries a program of the session has: the Wayland socket, the
    // session bus and, with XWayland, the X display and its authority.
    std::vector<std::string> ClientEnvironment() const;

    // The value of one of those entries, empty when the session lacks it.
    std::string Variable(const std::string& name) const;

    std::string Log() const { return log_.Contents(); }

    // Whether the compositor takes generated input of its own from a client
    // here: kwin_wayland through its fake-input protocol; mutter only from a
    // remote desktop session, which the tests on XWayland do not open. Where
    // it does, the tests on XWayland click through it.
    bool TakesOwnInput() const { return compositor_ == Compositor::KWin; }

    // Moves the pointer to a point of the screen through the compositor's
    // own input; returns once the compositor has it. Needs TakesOwnInput().
    void MovePointer(xclient::Point screen) const;

    // Presses and releases the left button at a point of the screen through
    // the compositor's own input, the pointer moved there first; returns once
    // the compositor has it. Needs TakesOwnInput().
    void Click(xclient::Point screen) const;

    // Presses the keys (evdev codes) in order and releases them in reverse
    // through the compositor's own input, to the window it has focused;
    // returns once the compositor has them. Needs TakesOwnInput().
    void PressKeys(const std::vector<int>& evdevCodes) const;

  private:
    // Runs kwin_fake_input with the action's words, as a client of the
    // session; throws when it fails.
    void FakeInput(const std::vector<std::string>& action) const;

    // Gives kwin's seat a pointer for the whole session, as a desktop has
    // one: headless, its seat has a pointer only while a client's fake
    // input device lasts, and XWayland's pointer device would come and go
    // with every click (Qt 6.11 crashed at such a change, in
    // xi2HandleDeviceChangedEvent).
    void HoldPointer();

    Compositor compositor_;
    TempDirectory runtime_{"vivlings-wayland"};
    TempFile log_{"vivlings-compositor"};
    std::map<std::string, std::string> session_;
    std::unique_ptr<ChildProcess> process_;
    std::unique_ptr<ChildProcess> pointerHolder_;
};

}  // namespace e2e
