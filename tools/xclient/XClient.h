// A client connection to an X server that looks at and drives another
// program's windows from outside, the way a person does: it finds a window
// by its caption, reads the screen, moves the pointer and clicks real
// buttons, watches a window's moves and asks it to close.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Image.h"

struct _XDisplay;

namespace xclient {

// An X window id (XID).
using WindowId = unsigned long;

enum class MouseButton : unsigned { Left = 1, Middle = 2, Right = 3 };

// A change of a top-level window's state as the server reported it.
struct StructureEvent {
    enum class Kind { Configure, Map, Unmap };
    Kind kind = Kind::Configure;
    // For Configure: where the window stands now, in root coordinates (the
    // window has no other parent without a window manager), and its size.
    Rect rect;
};

// How far a window manager's visible frame reaches beyond a window's inside
// on each side, as the manager announces it in _NET_FRAME_EXTENTS.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

class XClient {
  public:
    // Connects to the named display, or to the one named by DISPLAY when the
    // name is empty. Throws std::runtime_error when the display cannot be
    // opened, is not a 24-bit TrueColor screen or lacks the XTEST extension.
    explicit XClient(const std::string& displayName);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // The top-level window whose WM_NAME or _NET_WM_NAME is exactly caption,
    // mapped or not, as it stands now.
    std::optional<WindowId> FindTopLevel(const std::string& caption) const;

    // The first top-level window with that caption that is mapped and
    // viewable now.
    std::optional<WindowId> FindOnScreen(const std::string& caption) const;

    bool IsOnScreen(WindowId window) const;

    // The class part of the window's WM_CLASS, which desktops match with a
    // menu entry's StartupWMClass; empty when the window has none.
    std::string ClassOf(WindowId window) const;

    // A text property of the window by its name (_GTK_APPLICATION_ID, say),
    // of type UTF8_STRING, as the desktops' shells read it; nothing when the
    // window has none, or one of another type.
    std::optional<std::string> Utf8TextOf(WindowId window, const std::string& property) const;

    // Under a window manager the program's window lies inside a frame of the
    // manager's: the window with the caption among the top-level windows and
    // the windows two levels below them, the one farthest from the root where
    // a frame carries the caption as well.
    std::optional<WindowId> FindClient(const std::string& caption) const;

    // The top-level window that holds the window: its frame, or the window
    // itself where nothing frames it.
    std::optional<WindowId> TopLevelOf(WindowId window) const;

    // What the window manager announced of the window's frame; nothing
    // before it has.
    std::optional<FrameExtents> FrameExtentsOf(WindowId window) const;

    // The window the window manager has made active (_NET_ACTIVE_WINDOW).
    std::optional<WindowId> ActiveWindow() const;

    // Whether a window manager has announced itself on the screen.
    bool HasWindowManager() const;

    // Whether the window manager frames a window mapped now, within the
    // timeout: windows of this client's own, a further one mapped every half
    // second until one is framed, all destroyed again. A manager announces
    // itself (HasWindowManager) before it has read its configuration and
    // taken the windows already there, and a map request that reaches it
    // meanwhile may wait for the next event it gets (openbox, seen on Debian
    // 13): only a manager that frames a window mapped after it is ready
    // frames the next one at once.
    bool ManagesNewWindows(std::chrono::milliseconds timeout) const;

    // The window's inside on the screen: its top-left corner in root
    // coordinates and its size. Nothing once the window is gone.
    std::optional<Rect> ScreenRect(WindowId window) const;

    // What the screen shows in the area, given in root coordinates. Throws
    // std::runtime_error when the area cannot be read.
    Image Grab(const Rect& area) const;
    // The same, or nothing when the area cannot be read (partly off the
    // screen, say).
    std::optional<Image> TryGrab(const Rect& area) const;
    // What the window itself holds in the area, given in its own
    // coordinates; for servers whose root shows nothing of the windows
    // (XWayland keeps each window's picture apart).
    std::optional<Image> TryGrabWindow(WindowId window, const Rect& area) const;

    // Moves the pointer to the point on the screen and presses and releases
    // the button there, as generated input; returns once the server has it.
    void Click(Point screen, MouseButton button) const;

    // Moves the pointer to the point on the screen, as generated input;
    // returns once the server has it.
    void MovePointer(Point screen) const;

    // Presses the button at the path's first point, moves the pointer along
    // the path with the button held and lets it go at the last point, as a
    // hand drags a slider's handle; returns once the server has it all.
    void Drag(const std::vector<Point>& path, MouseButton button) const;

    // Presses the keys named in the chord in order and lets them go in the
    // reverse order, as generated input: {"Shift_L", "Tab"}, say. The names
    // are X keysym names ("Tab", "space", "BackSpace", "7"). Throws
    // std::invalid_argument for a name the server has no key for.
    void PressKeys(const std::vector<std::string>& chord) const;

    // Where the pointer is, in the window's own coordinates.
    Point PointerPosition(WindowId window) const;

    // Where the pointer is on the screen.
    Point PointerOnScreen() const;

    // From here on, every move, resize, map and unmap of any top-level
    // window is recorded. Returns once the server has the selection, so that
    // whatever anything sent afterwards causes is all seen.
    void WatchTopLevels() const;

    // What was recorded of the window since the last call, in the order the
    // server reported it.
    std::vector<StructureEvent> TakeStructureEvents(WindowId window) const;

    // Sends the window the WM_DELETE_WINDOW message a window manager sends
    // when a person closes the window.
    void RequestClose(WindowId window) const;

    // Sends the window the _NET_WM_PING a window manager sends to learn
    // whether the window's program still answers, and waits at most
    // `timeout` for the answer. A program reads its X events in order, so
    // the answer also tells that every press sent before has reached it.
    bool Ping(WindowId window, std::chrono::milliseconds timeout) const;

    // Asks the window manager to maximize the window both ways, as its
    // maximize button does, with a _NET_WM_STATE message to the root; or,
    // with maximized false, to restore it, as the same button does then.
    void RequestMaximize(WindowId window, bool maximized = true) const;

    // Asks the window manager to make the window the active one, as a
    // click on it in a task bar does, with a _NET_ACTIVE_WINDOW message.
    void RequestActivate(WindowId window) const;

    // Whether the window's _NET_WM_STATE holds both maximized states.
    bool IsMaximized(WindowId window) const;

  private:
    // The root window's children, bottom of the stacking order first.
    std::vector<WindowId> TopLevels() const;
    std::vector<WindowId> ChildrenOf(WindowId window) const;
    std::string NameOf(WindowId window) const;
    std::optional<Image> GrabFrom(WindowId drawable, const Rect& area) const;

    // Whether WatchTopLevels asked for the root's events, which Ping then keeps.
    mutable bool watchingTopLevels_ = false;
    mutable long lastPing_ = 0;

    struct Closer {
        void operator()(_XDisplay* display) const;
    };
    std::unique_ptr<_XDisplay, Closer> display_;
};

}  // namespace xclient
