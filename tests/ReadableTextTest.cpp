// The contrast of two colors, and the text color chosen for the window's
// fixed color from a scheme's colors.
#include <QPalette>
#include <QtTest>

#include "ReadableText.h"

namespace {

// Two table-driven tests: one compares ContrastRatio with known ratios, the other checks which
// color ReadableTextColor returns for palettes that Scheme builds. Qt Test runs each `_data` slot
// first, then calls the slot of the same name once per row, and QFETCH reads the columns by name
// and type. This color is the fixed ground, so the rows' choice of greys hangs on its value.
const QColor WindowColor(209, 223, 224);

// A scheme whose text roles all hold `light`, but for the roles given.
QPalette Scheme(const QColor& light,
                std::initializer_list<std::pair<QPalette::ColorRole, QColor>> others = {}) {
    QPalette scheme;
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
          QPalette::HighlightedText, QPalette::BrightText}) {
        // Without a color group, setColor fills them all, so the Active group that the test asks
        // for is covered.
        scheme.setColor(role, light);
    }
    // Runs after the loop above, or `light` would overwrite the exceptions.
    for (const auto& [role, color] : others) {
        scheme.setColor(role, color);
    }
    return scheme;
}

}  // namespace

class ReadableTextTest : public QObject {
    Q_OBJECT

  private slots:
    void ContrastRatioFollowsTheLuminance_data();
    void ContrastRatioFollowsTheLuminance();
    void TextColorReadsOnTheGround_data();
    void TextColorReadsOnTheGround();
};

void ReadableTextTest::ContrastRatioFollowsTheLuminance_data() {
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    // The pair above swapped: the order of the arguments must not matter.
    QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("one color") << WindowColor << WindowColor << 1.0;
    QTest::newRow("white on the window") << QColor(Qt::white) << WindowColor << 1.3687;
    QTest::newRow("black on the window") << QColor(Qt::black) << WindowColor << 15.3425;
    // Greys on either side of 4.5:1 on white: the curve below 0.04045 and
    // above it, as the sRGB transfer has it.
    QTest::newRow("#777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.4781;
    QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.5422;
    // 10 / 255 is 0.0392, on the straight part of the curve: 0.0392 / 12.92 * 0.2126 is about
    // 0.00065, and 0.05065 / 0.05 gives 1.0129.
    QTest::newRow("dark red on black") << QColor(10, 0, 0) << QColor(Qt::black) << 1.0129;
}

void ReadableTextTest::ContrastRatioFollowsTheLuminance() {
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(double, ratio);
    // The table's ratios are rounded to four decimals, hence the tolerance.
    QVERIFY2(qAbs(ContrastRatio(first, second) - ratio) < 0.0001,
             qPrintable(QString::number(ContrastRatio(first, second), 'f', 6)));
}

void ReadableTextTest::TextColorReadsOnTheGround_data() {
    QTest::addColumn<QPalette>("scheme");
    QTest::addColumn<QColor>("expected");
    const QColor white(Qt::white);
    QTest::newRow("light scheme keeps its window text")
        << Scheme(QColor(0, 0, 0x80)) << QColor(0, 0, 0x80);
    // Grey 97 has a contrast of about 4.52 on the window's color, grey 98 below only about 4.46.
    QTest::newRow("grey that just reads is kept")
        << Scheme(QColor(97, 97, 97)) << QColor(97, 97, 97);
    QTest::newRow("grey just short of 4.5 takes black")
        << Scheme(QColor(98, 98, 98)) << QColor(Qt::black);
    // White reaches only 1.37 here, and black is expected though no role set by Scheme holds it.
    QTest::newRow("dark scheme without dark text takes black")
        << Scheme(white) << QColor(Qt::black);
    QTest::newRow("dark scheme takes its dark tooltip text")
        << Scheme(white, {{QPalette::ToolTipText, QColor(0x20, 0x20, 0x20)}})
        << QColor(0x20, 0x20, 0x20);
    QTest::newRow("the first readable one in order")
        << Scheme(white, {{QPalette::ButtonText, QColor(0x30, 0, 0)},
                          {QPalette::ToolTipText, QColor(0, 0x30, 0)}})
        << QColor(0x30, 0, 0);
    // Returning the half-transparent black would fail, as QColor's comparison includes alpha.
    QTest::newRow("a see-through text color is passed over")
        << Scheme(white, {{QPalette::Text, QColor(0, 0, 0, 0x80)}}) << QColor(Qt::black);
}

void ReadableTextTest::TextColorReadsOnTheGround() {
    QFETCH(QPalette, scheme);
    QFETCH(QColor, expected);
    QCOMPARE(ReadableTextColor(scheme, QPalette::Active, WindowColor), expected);
}

QTEST_MAIN(ReadableTextTest)
#include "ReadableTextTest.moc"
