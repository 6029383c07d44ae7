// The main window: its controls are the Designer form's members (ButtonRun,
// ImageGOL, ...), owned by the window; its handlers give them their meaning.
#pragma once

#include <QWidget>

#include "WindowPlace.h"
#include "ui_Unit1.h"

class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);

    // The screen position of the window's outer top-left corner (WindowPlace).
    int Left() const { return place_.Position().x(); }
    int Top() const { return place_.Position().y(); }
    void SetLeft(int left) { place_.MoveTo({left, Top()}); }
    void SetTop(int top) { place_.MoveTo({Left(), top}); }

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

  private:
    WindowPlace place_{*this};
    bool shownBefore_ = false;
};

// The one main window, set before the window's constructor runs.
extern TForm1* Form1;
