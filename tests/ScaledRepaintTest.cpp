// The window at a fractional scale factor (1.25, on Qt's offscreen platform):
// a Step repaints only the area of the cells that changed, and that repaint
// must leave on the screen, device pixel for device pixel, what a repaint of
// the whole window leaves.
#include <QScreen>
#include <QtTest>

#include "Field.h"
#include "FieldPainter.h"
#include "RunLoop.h"
#include "TApplication.h"
#include "Unit1.h"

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

    QTest::mouseClick(window.ButtonStep, Qt::LeftButton);
    QCOMPARE(CountLiveCells(), 3);
    QCOMPARE(Cells[x][y - 1], 1);
    QCoreApplication::processEvents();  // the Step's repaint
    const QImage stepped = shown();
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
