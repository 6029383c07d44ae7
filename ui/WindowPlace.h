// Where a top-level window stands on the screen, as the program sees it.
//
// The position is the window's outer top-left corner. Setting it moves the
// window at once and hands the move to the window system before it returns;
// on a minimized window it changes where the window is restored.
//
// Where the window system holds the window in place (maximized, full screen,
// or on Wayland, which places every window itself), a set is recorded and
// leaves the window alone, and a read gives the last set until the window's
// state changes.
//
// A window manager reports moves some time after they were asked for. While
// it has still to report some, a read gives the last one asked for, not the
// earlier place the manager reports meanwhile, and a move back to that
// earlier place is made all the same, though Qt takes the window for standing
// there. Under a tiling manager, which makes none of them, a read gives the
// last one asked for, where every shake's moves end.
//
// The window opens at its designed place, or, where that would put part of
// its frame outside the screen's available area, as near it as the frame
// fits, at the area's top-left where the frame is larger than the area. The
// frame is known only once a window manager has framed the window: until
// then the window's inside stands for it, and the place is fitted again once.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <deque>
#include <optional>

class QWidget;

class WindowPlace {
  public:
    explicit WindowPlace(QWidget& window) : window_(window) {}

    // Where a frame of the size, asked for at the place, stands within the
    // available area: moved just enough to lie in it, and to its top-left
    // where it is larger.
    static QPoint Fitted(QPoint place, QSize frame, QRect available);

    // Places the window, created and not yet shown, at its designed place.
    void Open(QPoint designed);

    QPoint Position() const;
    void MoveTo(QPoint position);

    // The window's moveEvent: the window system reports the window at its
    // present position.
    void Moved();
    // The window's change of state (maximized, minimized, restored).
    void StateChanged();

  private:
    bool HeldInPlace() const;
    // The designed place fitted to the window's screen with its frame as far
    // as it is known.
    QPoint FittedToScreen() const;
    // Moves the window to the designed place fitted to its frame, now that
    // the window manager has framed it.
    void FitFrame();
    // Whether Qt takes the window for standing at the position already.
    bool QtSeesWindowAt(QPoint position) const;

    QWidget& window_;
    std::optional<QPoint> askedPosition_;  // set while the window is held in place
    // Positions handed to the window system that it has not yet reported the
    // window at, oldest first.
    std::deque<QPoint> movesInFlight_;
    bool moving_ = false;             // inside the program's own move
    std::optional<QPoint> designed_;  // set from Open until the frame is fitted
};
