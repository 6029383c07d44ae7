// The contrast of two colors, as the window's tests measure text with it.
#include <QtTest>

#include "Contrast.h"

namespace {

const QColor WindowColor(209, 223, 224);

}  // namespace

class ContrastTest : public QObject {
    Q_OBJECT

  private slots:
    void ContrastRatioFollowsTheLuminance_data();
    void ContrastRatioFollowsTheLuminance();
};

void ContrastTest::ContrastRatioFollowsTheLuminance_data() {
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("one color") << WindowColor << WindowColor << 1.0;
    QTest::newRow("white on the window") << QColor(Qt::white) << WindowColor << 1.3687;
    QTest::newRow("black on the window") << QColor(Qt::black) << WindowColor << 15.3425;
    // Greys on either side of 4.5:1 on white: the curve below 0.04045 and
    // above it, as the sRGB transfer has it.
    QTest::newRow("#777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.4781;
    QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.5422;
    QTest::newRow("dark red on black") << QColor(10, 0, 0) << QColor(Qt::black) << 1.0129;
}

void ContrastTest::ContrastRatioFollowsTheLuminance() {
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(double, ratio);
    QVERIFY2(qAbs(ContrastRatio(first, second) - ratio) < 0.0001,
             qPrintable(QString::number(ContrastRatio(first, second), 'f', 6)));
}

QTEST_MAIN(ContrastTest)
#include "ContrastTest.moc"
