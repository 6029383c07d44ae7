// The window at a fractional scale factor (1.25, on Qt's offscreen platform):
// a Step repaints only the area of the cells that changed, and that repaint
// must leave on the screen, device pixel for device pixel, what a repaint of
// the whole window leaves.
#include <QPaintEvent>
#include <QScreen>
#include <QtTest>
#include <cstddef>
#include <numeric>
#include <vector>

#include "Field.h"
#include "FieldPainter.h"
#include "RunLoop.h"
#include "TApplication.h"
#include "Unit1.h"

namespace {

constexpr QPoint ImageOrigin(20, 20);

// The area of every paint event that reaches the window or any widget in it,
// in the window's coordinates.
class PaintRecorder : public QObject {
  public:
    explicit PaintRecorder(QWidget* window) : window_(window) {
        window->installEventFilter(this);
        for (QWidget* const child : window->findChildren<QWidget*>()) {
            child->installEventFilter(this);
        }
    }
    QRegion painted;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* const widget = static_cast<QWidget*>(watched);
            painted += static_cast<QPaintEvent*>(event)->region().translated(
                widget->mapTo(window_, QPoint(0, 0)));
        }
        return false;
    }

  private:
    QWidget* window_;
};

std::vector<CellValue> FieldCells() {
    return {&Cells[0][0], &Cells[0][0] + FieldSize * FieldSize};
}

// The smallest rectangle of the window that holds the squares of every cell
// whose value differs between the two fields.
QRect ChangedArea(const std::vector<CellValue>& before, const std::vector<CellValue>& after) {
    QRect area;
    for (int x = 0; x < FieldSize; ++x) {
        for (int y = 0; y < FieldSize; ++y) {
            const std::size_t at = static_cast<std::size_t>(x * FieldSize + y);
            if (before[at] != after[at]) {
                area |=
                    QRect(ImageOrigin + QPoint(x, y) * CellPixels, QSize(CellPixels, CellPixels));
            }
        }
    }
    return area;
}

}  // namespace

class ScaledRepaintTest : public QObject {
    Q_OBJECT

  private slots:
    void StepRepaintsItsChangedAreaAsAWholeRepaintWould_data();
    void StepRepaintsItsChangedAreaAsAWholeRepaintWould();
};

void ScaledRepaintTest::StepRepaintsItsChangedAreaAsAWholeRepaintWould_data() {
    // A blinker's three cells in a row: the step turns it upright. Its area's
    // edges fall inside device pixels at some places and on their borders at
    // others (a cell's left edge at x * 5 + 20 window pixels, 6.25 device
    // pixels a cell).
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("(10, 10)") << 10 << 10;
    QTest::newRow("(11, 31)") << 11 << 31;
    QTest::newRow("(52, 73)") << 52 << 73;
    QTest::newRow("across the right edge") << 99 << 50;
}

void ScaledRepaintTest::StepRepaintsItsChangedAreaAsAWholeRepaintWould() {
    QFETCH(int, x);
    QFETCH(int, y);
    QCOMPARE(qApp->devicePixelRatio(), 1.25);
    TForm1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto shown = [&window] { return window.screen()->grabWindow(window.winId()).toImage(); };
    ResetField(FillDead);
    for (int dx = -1; dx <= 1; ++dx) {
        Cells[(x + dx + FieldSize) % FieldSize][y] = 1;
    }
    PaintAll();
    window.repaint();  // nothing left to repaint but what the Step changes

    const std::vector<CellValue> before = FieldCells();
    const PaintRecorder recorder(&window);
    QTest::mouseClick(window.ButtonStep, Qt::LeftButton);
    QCOMPARE(CountLiveCells(), 3);
    QCOMPARE(Cells[x][y - 1], 1);
    QCoreApplication::processEvents();  // the Step's repaint
    const QImage stepped = shown();
    // Of the field, the Step repainted the changed cells' area and hardly
    // more: the one logical pixel around it that shares device pixels with
    // its edges. (The button repaints itself as it is pressed.)
    const QRect changed = ChangedArea(before, FieldCells());
    const QRegion field =
        recorder.painted & QRect(ImageOrigin, QSize(FieldSize, FieldSize) * CellPixels);
    const QRegion beyond = field - changed.adjusted(-1, -1, 1, 1);
    QVERIFY2(beyond.isEmpty(),
             qPrintable(QString("painted beyond the changed area (%1, %2, %3 x %4): %5 pixels")
                            .arg(changed.x())
                            .arg(changed.y())
                            .arg(changed.width())
                            .arg(changed.height())
                            .arg(std::accumulate(beyond.begin(), beyond.end(), 0,
                                                 [](int sum, const QRect& r) {
                                                     return sum + r.width() * r.height();
                                                 }))));
    QVERIFY((QRegion(changed) - field).isEmpty());
    window.repaint();
    const QImage whole = shown();
    QCOMPARE(stepped.size(), whole.size());
    for (int row = 0; row < whole.height(); ++row) {
        for (int column = 0; column < whole.width(); ++column) {
            if (stepped.pixel(column, row) != whole.pixel(column, row)) {
                QFAIL(qPrintable(QString("device pixel (%1, %2) differs").arg(column).arg(row)));
            }
        }
    }
}

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "1.25");
    TApplication application(argc, argv);
    ScaledRepaintTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ScaledRepaintTest.moc"
