#include "WindowPlace.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <utility>

#include "WindowSystem.h"

namespace {

// The moves of a few shakes: a reset that follows another at once still finds
// the first one's moves in flight. A tiling manager makes none of them: it
// answers each with a synthetic ConfigureNotify of the place it keeps the
// window at, and as that place does not change, Qt reports no move at all.
// So the oldest are given up past this many; each shake's moves end where
// they began, so the last one asked for stays the last one kept.
constexpr std::size_t MostMovesInFlight = 1000;

// Calls its action once, when the window it watches is first exposed: by then
// a window manager has framed the window and told the frame's extents.
class FirstExposure : public QObject {
    Q_OBJECT

  public:
    FirstExposure(QWindow& window, std::function<void()> action)
        : QObject(&window), action_(std::move(action)) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            deleteLater();
            action_();
        }
        return false;
    }

  private:
    std::function<void()> action_;
};

}  // namespace

QPoint WindowPlace::Fitted(QPoint place, QSize frame, QRect available) {
    // Each way alone: the far edge is brought in first, then the near one,
    // which wins where the frame is larger than the area.
    const auto fit = [](int at, int length, int start, int areaLength) {
        return std::max(start, std::min(at, start + areaLength - length));
    };
    return {fit(place.x(), frame.width(), available.x(), available.width()),
            fit(place.y(), frame.height(), available.y(), available.height())};
}

QPoint WindowPlace::FittedToScreen() const {
    const QScreen* const screen = window_.screen();
    if (screen == nullptr) {
        return *designed_;
    }
    return Fitted(*designed_, window_.frameGeometry().size(), screen->availableGeometry());
}

void WindowPlace::Open(QPoint designed) {
    // Where the window system places every window itself (Wayland alone),
    // the place asked for stays as it is, to no effect.
    if (!ProgramPlacesWindows()) {
        window_.move(designed);
        return;
    }
    designed_ = designed;
    window_.move(FittedToScreen());
    if (QWindow* const handle = window_.windowHandle()) {
        new FirstExposure(*handle, [this] { FitFrame(); });
    }
}

void WindowPlace::FitFrame() {
    const QPoint fitted = FittedToScreen();
    designed_.reset();
    if (fitted != Position()) {
        MoveTo(fitted);
    }
}

QPoint WindowPlace::Position() const {
    // The last place asked for while it is still to come (or held), else
    // where the window stands.
    return askedPosition_.value_or(movesInFlight_.empty() ? window_.pos() : movesInFlight_.back());
}

bool WindowPlace::QtSeesWindowAt(QPoint position) const {
    // Qt hands the move of a shown window that is not minimized on to its
    // window; the widget and its window each keep where the window system
    // last reported the window, and each drops a move to that place. (Of a
    // minimized window the widget keeps the move for its restore.)
    const QWindow* const handle = window_.windowHandle();
    if (handle == nullptr || !window_.isVisible() || window_.isMinimized()) {
        return false;
    }
    // The window's place is its inside, without the frame.
    const QPoint inside = position + (window_.geometry().topLeft() - window_.pos());
    return window_.pos() == position || handle->position() == inside;
}

bool WindowPlace::HeldInPlace() const {
    // A window manager takes a move of a maximized window for the end of its
    // maximized state; the window keeps its place and its state instead.
    return (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0 ||
           !ProgramPlacesWindows();
}

void WindowPlace::MoveTo(QPoint position) {
    if (HeldInPlace()) {
        askedPosition_ = position;
        return;
    }
    askedPosition_.reset();
    moving_ = true;
    if (QtSeesWindowAt(position) && !movesInFlight_.empty() && movesInFlight_.back() != position) {
        // Qt has heard late of an earlier move to this place, takes the window
        // for standing there and would drop the move as one already made,
        // while the moves in flight take the window elsewhere first. So Qt
        // is first told the place the window is on its way to, the last one
        // asked for, the widget and then its window: the window system gets
        // that as a move to where the window stands by the time it comes to
        // it, and moves nothing.
        const QPoint heading = movesInFlight_.back();
        window_.move(heading);
        window_.windowHandle()->setPosition(window_.geometry().topLeft());
    }
    window_.move(position);
    moving_ = false;
    movesInFlight_.push_back(position);
    if (movesInFlight_.size() > MostMovesInFlight) {
        movesInFlight_.pop_front();
    }
    FlushWindowSystem();
}

void WindowPlace::Moved() {
    // Qt reports the program's own move at once, before the window system
    // has seen it: that is no answer from the window system.
    if (moving_) {
        return;
    }
    // Reports come in the order the moves were asked for: one of a move in
    // flight settles it and every earlier one. Any other report is the window
    // system's own move, after which nothing asked earlier is still coming.
    const auto reported = std::find(movesInFlight_.begin(), movesInFlight_.end(), window_.pos());
    movesInFlight_.erase(movesInFlight_.begin(),
                         reported == movesInFlight_.end() ? reported : std::next(reported));
}

void WindowPlace::StateChanged() {
    // A position asked for while the window was held is not where it stands
    // once it is restored.
    askedPosition_.reset();
}

#include "WindowPlace.moc"
