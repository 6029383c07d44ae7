// The main window: its controls come from the Designer form, its handlers
// give them their meaning.
#pragma once

#include <QWidget>
#include <deque>
#include <optional>

#include "ui_Unit1.h"

class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);

    // The screen position of the window's outer top-left corner. A set moves
    // the window at once and hands the move to the window system before it
    // returns; on a minimized window it changes where the window is restored.
    // Where the window system holds the window in place (maximized, full
    // screen, or on Wayland, which places every window itself), a set is
    // recorded and leaves the window alone, and a read gives the last set.
    // While a window manager has still to report moves asked for, a read
    // gives the last one asked. Under a tiling manager, which makes none of
    // them, a read gives the last one asked, where every reset's moves end.
    int Left() const;
    int Top() const;
    void SetLeft(int left);
    void SetTop(int top);

  public slots:
    void FormCreate();
    void FormShow();
    void ButtonRunClick();
    void ButtonStepClick();
    void ButtonStopClick();
    void ButtonRandomClick();
    void ButtonDeadClick();
    void ButtonAliveClick();
    void ButtonReColorClick();
    void TrackBar1Change();
    void ImageGOLMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The application's style for the controls, the Reset group box's
    // caption on its frame included; again when the application's changes.
    void TakeApplicationStyle();
    // Text drawn straight on the window's color in a color that reads there.
    void TakeReadableText();
    QPoint Position() const;
    bool HeldInPlace() const;
    void MoveTo(QPoint position);

    bool shownBefore_ = false;
    std::optional<QPoint> askedPosition_;  // set while the window is held in place
    // Positions handed to the window system that it has not yet reported the
    // window at, oldest first. A window manager reports moves some time
    // after they were asked for; until it reports the last one, what it
    // reports is an earlier place, not where the window is going.
    // A tiling manager makes none of them: it answers each with a synthetic
    // ConfigureNotify of the place it keeps the window at, and as that place
    // does not change, Qt reports no move at all. So at most
    // MostMovesInFlight are kept, the oldest given up; each reset's moves
    // end where they began, so the last one asked for stays the last one
    // kept.
    std::deque<QPoint> movesInFlight_;
    bool moving_ = false;  // inside the program's own move()
};

// The one main window, set before the window's constructor runs.
extern TForm1* Form1;
