// Where a top-level window stands on the screen, as the program sees it: its
// outer top-left corner. Setting it moves the window at once and hands the
// move to the window system; on a minimized window it changes where the
// window is restored. Where the window system holds the window in place
// (maximized, full screen, Wayland), a set is recorded and a read gives it
// until the window's state changes. While a window manager has still to
// report moves asked for, a read gives the last one asked for, and a move
// back to an earlier place is made though Qt takes the window for standing
// there; a tiling manager reports none, and a read gives the last one asked.
// It opens at its designed place or, where that would put part of its frame
// outside the screen's available area, as near it as the frame fits (at the
// area's top-left where the frame is larger). The frame is known once a
// manager has framed the window: till then its inside stands for it.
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

    // The window's moveEvent: the window system reports where it stands.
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
    std::deque<QPoint> movesInFlight_;     // not yet reported by the window system, oldest first
    bool moving_ = false;                  // inside the program's own move
    std::optional<QPoint> designed_;       // set from Open until the frame is fitted
};
