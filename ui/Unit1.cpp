#include "Unit1.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QMoveEvent>
#include <QShowEvent>
#include <QWindow>
#include <cstdlib>
#include <ctime>

#include "Field.h"
#include "FieldPainter.h"
#include "RunLoop.h"
#include "TApplication.h"
#include "WindowSystem.h"

TForm1* Form1 = nullptr;

namespace {

// Where the window's outer top-left corner opens, in screen pixels.
constexpr QPoint DesignedPosition(183, 38);

constexpr int LastFieldPixel = FieldSize * CellPixels - 1;

// What a screen reader finds beyond Qt's own interfaces: the window as a
// window, the overlay as one image named "Field" that tells the field's
// state whenever it is asked, and no photograph.

// The main window; the photograph under the field is decoration that shows
// only through the field, and none of the window's children.
class WindowAccessible : public QAccessibleWidget {
  public:
    explicit WindowAccessible(TForm1* window)
        : QAccessibleWidget(window, QAccessible::Window), window_(window) {}

    int childCount() const override { return static_cast<int>(Children().size()); }
    QAccessibleInterface* child(int index) const override { return Children().value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return static_cast<int>(Children().indexOf(child));
    }

  private:
    QList<QAccessibleInterface*> Children() const {
        QList<QAccessibleInterface*> children;
        for (QWidget* const control : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control != window_->ImageBackground) {
                children.append(QAccessible::queryAccessibleInterface(control));
            }
        }
        return children;
    }

    TForm1* window_;
};

// The overlay as the field, its description made from the cells each time it
// is read. Nothing is announced when the field changes: a run sends no events.
class FieldAccessible : public QAccessibleWidget {
  public:
    explicit FieldAccessible(QWidget* overlay) : QAccessibleWidget(overlay, QAccessible::Graphic) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Description) {
            return QStringLiteral("%1 by %1 cells, %2 alive, generation %3")
                .arg(FieldSize)
                .arg(CountLiveCells())
                .arg(Iteration);
        }
        return kind == QAccessible::Name ? QStringLiteral("Field") : QAccessibleWidget::text(kind);
    }
};

// Qt keeps every interface it is given and deletes it with its object.
QAccessibleInterface* CreateInterface(const QString& /*className*/, QObject* object) {
    if (auto* window = qobject_cast<TForm1*>(object)) {
        return new WindowAccessible(window);
    }
    if (Form1 != nullptr && object == Form1->ImageGOL) {
        return new FieldAccessible(Form1->ImageGOL);
    }
    return nullptr;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), Ui::TForm1() {  // null till setupUi
    Form1 = this;
    QAccessible::installFactory(CreateInterface);  // before the controls; once
    setupUi(this);  // double-buffered already: Qt paints the window in one piece
    FormCreate();
    create();  // every move from here on sets the frame's corner the same way
    place_.Open(DesignedPosition);
    NameDesktopEntry(*this);
}

void TForm1::moveEvent(QMoveEvent* event) {
    place_.Moved();
    QWidget::moveEvent(event);
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        place_.StateChanged();
    }
    QWidget::changeEvent(event);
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
        windowHandle()->setFramePosition(pos());  // the frame's corner, not the inside's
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
    // Before the first generation a scale of 1 shows every cell as the newest.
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
