#include "Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMoveEvent>
#include <QShowEvent>
#include <QWindow>
#include <cstdlib>
#include <ctime>

#include "CaptionOnFrameStyle.h"
#include "Field.h"
#include "FieldPainter.h"
#include "ReadableText.h"
#include "RunLoop.h"
#include "TApplication.h"
#include "WindowSystem.h"

TForm1* Form1 = nullptr;

namespace {

// Where the window's outer top-left corner opens, in screen pixels.
constexpr QPoint DesignedPosition(183, 38);

constexpr int LastFieldPixel = FieldSize * CellPixels - 1;

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    Form1 = this;
    setupUi(this);
    TakeApplicationStyle();
    TakeReadableText();
    // Painting is double-buffered already: Qt paints every widget into the
    // window's back buffer and copies it to the screen in one piece.
    FormCreate();
    // The hidden window exists from here on, so that the position below and
    // every later move set the frame's corner the same way.
    create();
    place_.Open(DesignedPosition);
    NameDesktopEntry(*this);
    // A window destroyed by another program ends the program as a close does.
    OnDestroyedFromOutside(*this, [] {
        StopFlag = true;
        QCoreApplication::exit(0);
    });
}

void TForm1::TakeApplicationStyle() {
    // The Reset group box: the application's style, with its caption on the
    // frame's top line and the frame drawn from the box's own rectangle.
    QStyle* const previous = GroupBoxReset->style();
    GroupBoxReset->setStyle(new CaptionOnFrameStyle(QApplication::style()->name(), GroupBoxReset));
    if (previous->parent() == GroupBoxReset) {
        delete previous;
    }
}

void TForm1::TakeReadableText() {
    // The window keeps its color under any scheme: the text drawn straight on
    // it takes a color that reads there; the other controls draw their own
    // ground in the scheme's colors.
    const QPalette scheme = QApplication::palette();
    const QPalette window = palette();
    for (QWidget* const onWindow : std::initializer_list<QWidget*>{Label1, Label2, GroupBoxReset}) {
        QPalette own = onWindow->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            own.setColor(group, QPalette::WindowText,
                         ReadableTextColor(scheme, group, window.color(group, QPalette::Window)));
        }
        onWindow->setPalette(own);
    }
}

void TForm1::moveEvent(QMoveEvent* event) {
    place_.Moved();
    QWidget::moveEvent(event);
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        place_.StateChanged();
    }
    // A new application style reaches the window, not the group box's own.
    if (event->type() == QEvent::StyleChange) {
        TakeApplicationStyle();
    }
    QWidget::changeEvent(event);
}

bool TForm1::event(QEvent* event) {
    // A scheme changed while the program runs: Qt tells every widget.
    if (event->type() == QEvent::ApplicationPaletteChange) {
        TakeReadableText();
    }
    return QWidget::event(event);
}

void TForm1::FormCreate() {
    ImageGOL->AssignPicture(*ImageBackground);
    FieldCanvas = &ImageGOL->Canvas;
}

void TForm1::FormShow() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    ResetField(FillRandom);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Before the window is mapped, once: a restore from the task bar starts nothing.
    if (!shownBefore_) {
        shownBefore_ = true;
        FormShow();
        // The position names the frame's outer corner: a window manager must
        // place the frame there, not the inside of the window.
        windowHandle()->setFramePosition(pos());
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Ends a run at once; the program ends when the run's handler returns.
    StopFlag = true;
    QWidget::closeEvent(event);
}

void TForm1::ButtonRunClick() {
    ShowingErrors([] {
        StopFlag = false;
        RunLoop();
    });
}

void TForm1::ButtonStepClick() {
    ShowingErrors([] {
        StopFlag = true;
        Tick();
    });
}

void TForm1::ButtonStopClick() {
    StopFlag = true;
}

void TForm1::ButtonRandomClick() {
    ShowingErrors([] { ResetField(FillRandom); });
}

void TForm1::ButtonDeadClick() {
    ShowingErrors([] { ResetField(FillDead); });
}

void TForm1::ButtonAliveClick() {
    ShowingErrors([] { ResetField(FillAlive); });
}

void TForm1::ButtonReColorClick() {
    // Before the first generation after a reset there is nothing to spread the
    // ramp over: a scale of 1 shows every cell as the newest.
    ShowingErrors([] {
        ColorScale = Iteration == 0 ? 1 : Iteration;
        PaintAll();
    });
}

void TForm1::TrackBar1Change() {
    StepDelay = TrackBar1->value();
}

void TForm1::ImageGOLMouseDown(Qt::MouseButton /*button*/, Qt::KeyboardModifiers /*shift*/, int x,
                               int y) {
    // The image's last pixel row and anything outside it name no cell.
    if (x < 0 || x > LastFieldPixel || y < 0 || y > LastFieldPixel) {
        return;
    }
    ShowingErrors([x, y] {
        ToggleCell(x / CellPixels, y / CellPixels);
        PaintAll();
    });
}
