// What the monkey plays on: a private Xvfb, a window manager on it, and the
// real program under the qt6ct platform theme, whose color scheme can be
// changed while it runs. Also how the monkey reaches the window: its place
// now, presses at points of its inside and reads of what it shows.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempFile.h"
#include "Vivlings.h"
#include "XvfbServer.h"
#include "xclient/XClient.h"

namespace monkey {

using e2e::FieldView;
using e2e::Image;
using e2e::Point;
using e2e::Rect;

// What ends a run as a failure: a fault of the program seen from outside.
class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct WindowManager {
    std::string name;
    // The manager's program and arguments; it runs with DISPLAY set.
    std::vector<std::string> command;
    // Runs inside a session bus of its own (dbus-run-session).
    bool sessionBus = false;
};

// The managers the monkey plays under, as the end-to-end suite runs them.
const std::vector<WindowManager>& WindowManagers();

class Desktop {
  public:
    // Starts the server, the manager and the program with the scheme (a
    // file of /usr/share/qt6ct/colors, or empty for Qt's own palette), and
    // waits until the window stands framed, painted and active. Throws
    // Failure when any of them does not come up.
    Desktop(const WindowManager& manager, const std::string& scheme);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    const xclient::XClient& X() const { return *x_; }
    xclient::WindowId Window() const { return window_; }
    pid_t ProgramPid() const { return program_->Pid(); }

    // How the program ended, or nothing while it runs.
    std::optional<e2e::ExitStatus> ProgramEnd(std::chrono::milliseconds wait) {
        return program_->WaitForExit(wait);
    }

    // Everything the program wrote to its standard output and error so far.
    std::string ProgramOutput() const { return programOutput_.Contents(); }

    // Rewrites qt6ct's settings for another scheme; the theme watches them
    // and hands the new palette to the running program.
    void ChooseScheme(const std::string& scheme) const;

    // The window's inside on the screen now; nothing once it is gone.
    std::optional<Rect> Inside() const { return x_->ScreenRect(window_); }

    // Generated input at a point of the window's inside, wherever it stands.
    void Click(Point inside) const;
    void Drag(const std::vector<Point>& insidePath) const;

    // What the window shows now; nothing when it cannot be read (gone, or
    // shaken partly off the screen).
    std::optional<Image> Grab(const Rect& insideArea) const;
    std::optional<FieldView> ReadField() const;

    // Waits until the window's inside has stood still for half a second: a
    // shake is over and the manager has done what it was asked. Whether it
    // did within the patient timeout.
    bool AwaitStill() const;

  private:
    void StartManager(const WindowManager& manager);
    void StartProgram();

    e2e::TempDirectory config_{"vivlings-monkey-config"};
    // A desktop session's runtime folder, which Qt asks for and warns without.
    e2e::TempDirectory runtime_{"vivlings-monkey-runtime"};
    e2e::Image deadPicture_;
    std::unique_ptr<e2e::XvfbServer> server_;
    std::unique_ptr<xclient::XClient> x_;
    e2e::TempFile managerLog_{"vivlings-monkey-manager"};
    std::unique_ptr<e2e::ChildProcess> manager_;
    e2e::TempFile programOutput_{"vivlings-monkey-output"};
    std::unique_ptr<e2e::ChildProcess> program_;
    xclient::WindowId window_ = 0;
};

}  // namespace monkey
