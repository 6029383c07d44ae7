// Where a top-level window stands on the screen, as the program sees it: its
// outer top-left corner. Setting it moves the window at once and hands the
// move to the window system; on a minimized window it changes where the
// window is restored. Where the window system holds the window in place
// (maximized, full screen, Wayland), a set is recorded and a read gives it
// until the window's state changes. While a window manager has still to
// report moves asked for, a read gives the last one asked for, and a move
// back to an earlier place is made though Qt takes the window for standing
// there; a tiling manager reports none, and a read gives the last one asked.
#pragma once

#include <QPoint>
#include <deque>
#include <optional>

class QWidget;

class WindowPlace {
  public:
    explicit WindowPlace(QWidget& window) : window_(window) {}

    QPoint Position() const;
    void MoveTo(QPoint position);

    // The window's moveEvent: the window system reports where it stands.
    void Moved();
    // The window's change of state (maximized, minimized, restored).
    void StateChanged();

  private:
    bool HeldInPlace() const;
    // Whether Qt takes the window for standing at the position already.
    bool QtSeesWindowAt(QPoint position) const;

    QWidget& window_;
    std::optional<QPoint> askedPosition_;  // set while the window is held in place
    std::deque<QPoint> movesInFlight_;     // not yet reported by the window system, oldest first
    bool moving_ = false;                  // inside the program's own move
};
