// The main window: its controls come from the Designer form, its handlers
// give them their meaning.
#pragma once

#include <QWidget>

#include "WindowPlace.h"
#include "ui_Unit1.h"

// The controls (ButtonRun, ImageGOL, ...) are the Designer form's own members,
// built by setupUi and owned by the window.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);

    // The screen position of the window's outer top-left corner, as
    // WindowPlace keeps it.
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
    bool event(QEvent* event) override;

  private:
    // The application's style for the controls, the Reset group box's
    // caption on its frame included; again when the application's changes.
    void TakeApplicationStyle();
    // Text drawn straight on the window's color in a color that reads there.
    void TakeReadableText();

    WindowPlace place_{*this};
    bool shownBefore_ = false;
};

// The one main window, set before the window's constructor runs.
extern TForm1* Form1;
