// The see-through image, its canvas and the field painter, on Qt's offscreen
// platform.
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "AgeColor.h"
#include "Field.h"
#include "FieldPainter.h"
#include "Generation.h"
#include "PaintCounting.h"
#include "TImage.h"

namespace {

constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Grey = 0xFF405060;
constexpr QRgb WindowColor = 0xFFD1DFE0;

// An image that keeps what its paint events asked to repaint.
class RepaintRecording : public TImage {
  public:
    QRegion repainted;

  protected:
    void paintEvent(QPaintEvent* event) override {
        repainted += event->region();
        TImage::paintEvent(event);
    }
};

// A picture shaped like the photograph: grey, with a red bottom row.
QImage Photograph(int width = 500, int height = 501) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Grey);
    for (int x = 0; x < width; ++x) {
        image.setPixel(x, height - 1, Red);
    }
    return image;
}

// Draws the image over a window-colored ground, the way the window composes it.
QImage Composed(TImage& image) {
    QImage ground(image.size(), QImage::Format_RGB32);
    ground.fill(WindowColor);
    image.render(&ground, QPoint(), QRegion(), QWidget::DrawChildren);
    return ground;
}

// A color as the picture holds it.
QRgb Opaque(Color color) {
    return qRgb(static_cast<int>(color & 0xFFU), static_cast<int>((color >> 8) & 0xFFU),
                static_cast<int>((color >> 16) & 0xFFU));
}

// What the overlay's picture must hold for the field in Cells: each cell's
// square in its color, the bottom row red.
QImage FieldPicture() {
    QImage expected(500, 501, QImage::Format_RGB32);
    expected.fill(Red);
    for (int x = 0; x < FieldSize; ++x) {
        for (int y = 0; y < FieldSize; ++y) {
            const Color color = Cells[x][y] == 0 ? ColorRed : AgeColor(Cells[x][y], ColorScale);
            for (int row = 5 * y; row < 5 * y + 5; ++row) {
                for (int column = 5 * x; column < 5 * x + 5; ++column) {
                    expected.setPixel(column, row, Opaque(color));
                }
            }
        }
    }
    return expected;
}

// The picture drawn see-through over the window color.
QImage SeenThrough(const QImage& picture) {
    const QRgb key = picture.pixel(0, picture.height() - 1);
    QImage seen = picture.copy();
    for (int y = 0; y < seen.height(); ++y) {
        for (int x = 0; x < seen.width(); ++x) {
            if (seen.pixel(x, y) == key) {
                seen.setPixel(x, y, WindowColor);
            }
        }
    }
    return seen;
}

// An overlay shaped like the window's, drawn once so that painting keeps its
// see-through copy current, as in the window.
void ShowOnce(TImage& overlay, bool transparent) {
    overlay.resize(500, 501);
    overlay.setPicture(Photograph());
    overlay.setTransparent(transparent);
    Composed(overlay);
    FieldCanvas = &overlay.Canvas;
}

void ClearField() {
    std::fill(&Cells[0][0], &Cells[0][0] + FieldSize * FieldSize, 0);
    std::fill(&NextCells[0][0], &NextCells[0][0] + FieldSize * FieldSize, 0);
    ColorScale = 5000;
}

}  // namespace

class OverlayTest : public QObject {
    Q_OBJECT

  private slots:
    void RectangleExcludesRightAndBottom();
    void RectangleOutlinesWithPenAndFillsWithBrush();
    void SeeThroughKeyIsTheBottomLeftPixelExactly();
    void SeeThroughCopyFollowsEveryPaint();
    void AssignedPictureIsADeepCopy();
    void PropertiesTakeTheValueSet_data();
    void PropertiesTakeTheValueSet();
    void PressesReachTheImageWithTheirPosition();
    void PaintsEachCellAsItsSquare_data();
    void PaintsEachCellAsItsSquare();
    void PaintAllOnDeadAndAliveFields();
    void PaintChangesPaintsOnlyChangedCells();
    void PaintingMarksWithoutRepainting();
    void AgeColorErrorEndsThePass();
    void RectangleCoversItsClippedArea_data();
    void RectangleCoversItsClippedArea();
    void GenerationsPaintedOverTheFieldShowIt_data();
    void GenerationsPaintedOverTheFieldShowIt();
    void CopiesOfThePictureKeepTheirPixels();
    void KeyChangeAfterPaintingKeepsThePaintedCells();
    void DrawingOnTheKeyRepaintsTheWholePicture_data();
    void DrawingOnTheKeyRepaintsTheWholePicture();
};

void OverlayTest::RectangleExcludesRightAndBottom() {
    TImage image;
    image.setPicture(Photograph(20, 21));
    image.Canvas.Pen.Color = 0x00112233;
    image.Canvas.Brush.Color = 0x00112233;
    image.Canvas.Rectangle(2, 3, 7, 8);
    const QImage& picture = image.Picture();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 2 && x <= 6 && y >= 3 && y <= 7;
            QCOMPARE(picture.pixel(x, y), inside ? 0xFF332211 : Grey);
        }
    }
}

void OverlayTest::RectangleOutlinesWithPenAndFillsWithBrush() {
    TImage image;
    image.setPicture(Photograph(10, 11));
    image.Canvas.Pen.Color = 0x000000FF;
    image.Canvas.Brush.Color = 0x00FF0000;
    image.Canvas.Rectangle(0, 0, 5, 5);
    const QImage& picture = image.Picture();
    QCOMPARE(picture.pixel(0, 0), Red);
    QCOMPARE(picture.pixel(4, 2), Red);
    QCOMPARE(picture.pixel(2, 4), Red);
    QCOMPARE(picture.pixel(2, 2), 0xFF0000FFU);
    QCOMPARE(picture.pixel(5, 5), Grey);
}

void OverlayTest::SeeThroughKeyIsTheBottomLeftPixelExactly() {
    TImage image;
    image.resize(10, 11);
    image.setPicture(Photograph(10, 11));
    image.setTransparent(true);
    image.Canvas.Pen.Color = image.Canvas.Brush.Color = 0x000000FF;  // the key
    image.Canvas.Rectangle(0, 0, 5, 5);
    image.Canvas.Pen.Color = image.Canvas.Brush.Color = 0x000000FE;  // next to it
    image.Canvas.Rectangle(5, 0, 10, 5);

    QImage shown = Composed(image);
    QCOMPARE(shown.pixel(2, 2), WindowColor);
    QCOMPARE(shown.pixel(7, 2), 0xFFFE0000U);
    QCOMPARE(shown.pixel(3, 10), WindowColor);  // the red bottom row
    QCOMPARE(shown.pixel(3, 7), Grey);

    // The key is read when drawing: a new bottom-left color changes what is clear.
    image.Canvas.Pen.Color = image.Canvas.Brush.Color = 0x000000FE;
    image.Canvas.Rectangle(0, 10, 1, 11);
    shown = Composed(image);
    QCOMPARE(shown.pixel(7, 2), WindowColor);
    QCOMPARE(shown.pixel(2, 2), Red);

    image.setTransparent(false);
    QCOMPARE(Composed(image).pixel(7, 2), 0xFFFE0000U);
}

void OverlayTest::SeeThroughCopyFollowsEveryPaint() {
    // What the image draws: its picture with every pixel of the key (the
    // red of the bottom row, which the field never covers) left out.
    TImage overlay;
    overlay.resize(500, 501);
    overlay.setPicture(Photograph());
    overlay.setTransparent(true);
    QCOMPARE(Composed(overlay), SeenThrough(overlay.Picture()));  // the first drawing

    // Each paint after it changes what is drawn as it changes the picture.
    FieldCanvas = &overlay.Canvas;
    ClearField();
    FillField(FillAlive);
    Cells[0][0] = 0;
    Cells[7][3] = 3570;  // an age color that is exactly the see-through red
    PaintAll();
    QCOMPARE(Composed(overlay), SeenThrough(overlay.Picture()));

    std::copy(&Cells[0][0], &Cells[0][0] + FieldSize * FieldSize, &NextCells[0][0]);
    NextCells[0][0] = 2500;
    NextCells[99][99] = 0;
    NextCells[50][50] = 0;
    PaintChanges();
    QCOMPARE(Composed(overlay), SeenThrough(overlay.Picture()));

    overlay.Canvas.Pen.Color = 0x000000FF;
    overlay.Canvas.Brush.Color = 0x000000FE;  // next to red: drawn
    overlay.Canvas.Rectangle(100, 100, 110, 110);
    QCOMPARE(Composed(overlay), SeenThrough(overlay.Picture()));
}

void OverlayTest::AssignedPictureIsADeepCopy() {
    TImage background;
    background.setPicture(Photograph());
    background.setTransparent(true);
    TImage overlay;
    overlay.AssignPicture(background);
    QVERIFY(overlay.Transparent());
    QCOMPARE(overlay.Picture(), background.Picture());

    overlay.Canvas.Pen.Color = overlay.Canvas.Brush.Color = 0x00000000;
    overlay.Canvas.Rectangle(0, 0, 500, 500);
    QCOMPARE(overlay.Picture().pixel(10, 10), 0xFF000000U);
    QCOMPARE(background.Picture().pixel(10, 10), Grey);
}

// Each property, set through Qt's property system as the form sets it, takes
// the value set, a new one each time and the same one again.
void OverlayTest::PropertiesTakeTheValueSet_data() {
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    QTest::newRow("pictureFile") << QByteArray("pictureFile")
                                 << QVariant(QStringLiteral("first.bmp"))
                                 << QVariant(QStringLiteral("second.bmp"));
    QTest::newRow("transparent") << QByteArray("transparent") << QVariant(true) << QVariant(false);
}

void OverlayTest::PropertiesTakeTheValueSet() {
    QFETCH(QByteArray, property);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    TImage image;
    for (const QVariant& value : {first, first, second}) {
        QVERIFY(image.setProperty(property.constData(), value));
        QCOMPARE(image.property(property.constData()), value);
    }
}

void OverlayTest::PressesReachTheImageWithTheirPosition() {
    TImage image;
    image.resize(500, 501);
    image.setPicture(Photograph());
    image.setTransparent(true);  // the pressed pixel is see-through: still ours
    QSignalSpy presses(&image, &TImage::MouseDown);
    QTest::mousePress(&image, Qt::RightButton, Qt::ShiftModifier, QPoint(7, 500));
    QTest::mouseRelease(&image, Qt::RightButton, Qt::ShiftModifier, QPoint(7, 500));
    // A double click arrives as a press, then a double-click event in place of
    // the second press, which counts as a press as well.
    QTest::mouseClick(&image, Qt::LeftButton, Qt::NoModifier, QPoint(499, 13));
    QTest::mouseDClick(&image, Qt::LeftButton, Qt::NoModifier, QPoint(499, 13));
    QCOMPARE(presses.count(), 3);
    QCOMPARE(presses.at(0).at(0).value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(presses.at(0).at(2).toInt(), 7);
    QCOMPARE(presses.at(0).at(3).toInt(), 500);
    QCOMPARE(presses.at(2).at(2).toInt(), 499);
    QCOMPARE(presses.at(2).at(3).toInt(), 13);
}

void OverlayTest::PaintsEachCellAsItsSquare_data() {
    QTest::addColumn<int>("cellX");
    QTest::addColumn<int>("cellY");
    QTest::addColumn<QRect>("square");
    QTest::newRow("top left") << 0 << 0 << QRect(0, 0, 5, 5);
    QTest::newRow("(3, 7)") << 3 << 7 << QRect(15, 35, 5, 5);
    QTest::newRow("bottom right") << 99 << 99 << QRect(495, 495, 5, 5);
}

void OverlayTest::PaintsEachCellAsItsSquare() {
    QFETCH(int, cellX);
    QFETCH(int, cellY);
    QFETCH(QRect, square);
    TImage overlay;
    overlay.setPicture(Photograph());
    FieldCanvas = &overlay.Canvas;
    ClearField();
    Cells[cellX][cellY] = 2500;  // green 255, red 128
    PaintAll();

    const QImage& picture = overlay.Picture();
    for (int y = 0; y < 501; ++y) {
        for (int x = 0; x < 500; ++x) {
            const QRgb expected = y == 500 ? Red : square.contains(x, y) ? 0xFF80FF00 : Red;
            if (picture.pixel(x, y) != expected) {
                QFAIL(qPrintable(QString("pixel (%1, %2)").arg(x).arg(y)));
            }
        }
    }
}

void OverlayTest::PaintAllOnDeadAndAliveFields() {
    TImage overlay;
    overlay.setPicture(Photograph());
    FieldCanvas = &overlay.Canvas;
    ClearField();
    FillField(FillAlive);
    PaintAll();
    QImage expected(500, 501, QImage::Format_RGB32);
    expected.fill(0xFF000000);
    for (int x = 0; x < 500; ++x) {
        expected.setPixel(x, 500, Red);  // never painted
    }
    QCOMPARE(overlay.Picture(), expected);

    FillField(FillDead);
    PaintAll();
    expected.fill(Red);
    QCOMPARE(overlay.Picture(), expected);
}

void OverlayTest::PaintChangesPaintsOnlyChangedCells() {
    TImage overlay;
    overlay.setPicture(Photograph());
    FieldCanvas = &overlay.Canvas;
    ClearField();
    Cells[1][1] = 7;  // survives: must not be repainted
    NextCells[1][1] = 7;
    Cells[2][2] = 9;         // dies
    NextCells[3][3] = 5000;  // born with a value equal to the scale: magenta
    PaintChanges();
    const QImage& picture = overlay.Picture();
    QCOMPARE(picture.pixel(7, 7), Grey);
    QCOMPARE(picture.pixel(12, 12), Red);
    QCOMPARE(picture.pixel(17, 17), 0xFFFF00FFU);
    QCOMPARE(picture.pixel(0, 0), Grey);  // unchanged dead cell: untouched

    std::copy(&NextCells[0][0], &NextCells[0][0] + FieldSize * FieldSize, &Cells[0][0]);
    const QImage before = overlay.Picture().copy();
    PaintChanges();  // after the commit nothing differs
    QCOMPARE(overlay.Picture(), before);
}

void OverlayTest::PaintingMarksWithoutRepainting() {
    PaintCounting<TImage> overlay;
    overlay.resize(500, 501);
    overlay.setPicture(Photograph());
    overlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    QVERIFY(QTest::qWaitFor([&] { return overlay.paints > 0; }));
    const int before = overlay.paints;
    FieldCanvas = &overlay.Canvas;
    ClearField();
    FillField(FillAlive);
    PaintAll();
    QCOMPARE(overlay.paints, before);  // nothing drawn before events are processed
    // Waited for; if it never comes, the comparison reports both values.
    static_cast<void>(QTest::qWaitFor([&] { return overlay.paints == before + 1; }));
    QCOMPARE(overlay.paints, before + 1);  // all 10,000 squares in one repaint
}

void OverlayTest::AgeColorErrorEndsThePass() {
    TImage overlay;
    overlay.setPicture(Photograph());
    FieldCanvas = &overlay.Canvas;
    ClearField();
    Cells[0][5] = 1;  // the first live cell in sweep order
    Cells[4][0] = 1;
    ColorScale = 0;
    QVERIFY_THROWS_EXCEPTION(DivisionByZero, PaintAll());
    const QImage& picture = overlay.Picture();
    QCOMPARE(picture.pixel(2, 22), Red);   // cell (0, 4): painted before the error
    QCOMPARE(picture.pixel(2, 27), Grey);  // cell (0, 5): where the pass ended
    QCOMPARE(picture.pixel(2, 32), Grey);  // cell (0, 6): never reached

    ClearField();
    ColorScale = 0;
    PaintAll();  // nothing live: no age color needed, no error
    QCOMPARE(overlay.Picture().pixel(2, 27), Red);
}

void OverlayTest::RectangleCoversItsClippedArea_data() {
    QTest::addColumn<QRect>("drawn");  // left, top, right - left, bottom - top
    QTest::addColumn<bool>("batched");
    const QRect rectangles[] = {
        {3, 2, 1, 1},   {3, 2, 2, 3},   {3, 2, 3, 3},  {3, 2, 4, 3},  {3, 2, 5, 5},   {3, 2, 7, 2},
        {3, 2, 8, 4},   {3, 2, 9, 3},   {1, 1, 17, 6}, {-2, 4, 5, 3}, {16, -3, 6, 6}, {2, 17, 5, 6},
        {-5, -5, 3, 3}, {0, 0, 20, 20}, {5, 18, 5, 3}, {0, 17, 4, 4},
    };
    for (const QRect& drawn : rectangles) {
        for (const bool batched : {false, true}) {
            QTest::addRow("%d,%d %dx%d%s", drawn.x(), drawn.y(), drawn.width(), drawn.height(),
                          batched ? " batched" : "")
                << drawn << batched;
        }
    }
}

// Both on its own and in a batch on a see-through image, where fills may take
// another way, a solid rectangle covers exactly its pixels inside the picture.
void OverlayTest::RectangleCoversItsClippedArea() {
    QFETCH(QRect, drawn);
    QFETCH(bool, batched);
    TImage image;
    image.resize(20, 21);
    image.setPicture(Photograph(20, 21));
    image.setTransparent(true);
    Composed(image);
    image.Canvas.Pen.Color = image.Canvas.Brush.Color = 0x00112233;
    {
        std::optional<MarkBatch> batch;
        if (batched) {
            batch.emplace(image.Canvas);
        }
        image.Canvas.Rectangle(drawn.left(), drawn.top(), drawn.right() + 1, drawn.bottom() + 1);
    }
    QImage expected = Photograph(20, 21).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 20; ++x) {
            if (drawn.contains(x, y)) {
                expected.setPixel(x, y, 0xFF332211);
            }
        }
    }
    QCOMPARE(Composed(image), SeenThrough(expected));
    QCOMPARE(image.Picture(), expected);
}

void OverlayTest::GenerationsPaintedOverTheFieldShowIt_data() {
    QTest::addColumn<bool>("transparent");
    QTest::newRow("see-through") << true;
    QTest::newRow("opaque") << false;
}

// A random field painted whole and then generation by generation, as a run
// paints it: the screen and the picture show the field exactly, dead cells
// see-through, and so does the picture when see-through is switched.
void OverlayTest::GenerationsPaintedOverTheFieldShowIt() {
    QFETCH(bool, transparent);
    TImage overlay;
    ShowOnce(overlay, transparent);
    ClearField();
    std::srand(7);
    FillField(FillRandom);
    PaintAll();
    for (Iteration = 1; Iteration <= 3; ++Iteration) {
        ComputeNextGeneration();
        PaintChanges();
        CommitGeneration();
    }
    const QImage expected = FieldPicture();
    QCOMPARE(Composed(overlay), transparent ? SeenThrough(expected) : expected);
    QCOMPARE(overlay.Picture(), expected);

    overlay.setTransparent(!transparent);
    QCOMPARE(Composed(overlay), transparent ? expected : SeenThrough(expected));
}

// A copy taken of the picture is a value: painting afterwards, in a batch or
// not, leaves it as it was.
void OverlayTest::CopiesOfThePictureKeepTheirPixels() {
    TImage overlay;
    ShowOnce(overlay, true);
    ClearField();
    PaintAll();
    const QImage dead = overlay.Picture();
    FillField(FillAlive);
    PaintAll();
    const QImage alive = overlay.Picture();
    overlay.Canvas.Pen.Color = overlay.Canvas.Brush.Color = ColorRed;
    overlay.Canvas.Rectangle(0, 0, 5, 5);
    QCOMPARE(dead.pixel(2, 2), Red);
    QCOMPARE(dead.pixel(497, 497), Red);
    QCOMPARE(alive.pixel(2, 2), 0xFF000000U);
    QCOMPARE(alive.pixel(497, 497), 0xFF000000U);
    QCOMPARE(overlay.Picture().pixel(2, 2), Red);
    QCOMPARE(overlay.Picture().pixel(497, 497), 0xFF000000U);
}

// Painting the bottom-left pixel changes the key; the cells painted before
// keep their colors, now measured against the new key.
void OverlayTest::KeyChangeAfterPaintingKeepsThePaintedCells() {
    TImage overlay;
    ShowOnce(overlay, true);
    ClearField();
    Cells[0][0] = 1;  // black; every other cell red
    PaintAll();
    overlay.Canvas.Pen.Color = overlay.Canvas.Brush.Color = 0x000000FE;
    overlay.Canvas.Rectangle(0, 500, 1, 501);

    const QImage shown = Composed(overlay);
    QCOMPARE(shown.pixel(2, 2), 0xFF000000U);  // cell (0, 0)
    QCOMPARE(shown.pixel(7, 7), Red);          // dead cells: opaque now
    QCOMPARE(shown.pixel(0, 500), WindowColor);
    QCOMPARE(shown.pixel(1, 500), Red);
    QCOMPARE(overlay.Picture().pixel(7, 7), Red);
}

void OverlayTest::DrawingOnTheKeyRepaintsTheWholePicture_data() {
    QTest::addColumn<QRect>("drawn");
    QTest::addColumn<QRect>("repainted");
    QTest::newRow("a cell") << QRect(5, 5, 5, 5) << QRect(5, 5, 5, 5);
    QTest::newRow("beside the key") << QRect(1, 20, 1, 1) << QRect(1, 20, 1, 1);
    QTest::newRow("the key") << QRect(0, 20, 1, 1) << QRect(0, 0, 20, 21);
    QTest::newRow("over the key") << QRect(-3, 18, 5, 5) << QRect(0, 0, 20, 21);
}

// What shows through anywhere depends on the bottom-left pixel: a drawing over
// it repaints the whole picture, any other drawing only what it covers.
void OverlayTest::DrawingOnTheKeyRepaintsTheWholePicture() {
    QFETCH(QRect, drawn);
    QFETCH(QRect, repainted);
    RepaintRecording image;
    image.resize(20, 21);
    image.setPicture(Photograph(20, 21));
    image.setTransparent(true);
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));
    QVERIFY(QTest::qWaitFor([&] { return !image.repainted.isEmpty(); }));
    image.repainted = QRegion();
    image.Canvas.Pen.Color = image.Canvas.Brush.Color = 0x000000FE;
    image.Canvas.Rectangle(drawn.left(), drawn.top(), drawn.right() + 1, drawn.bottom() + 1);
    QVERIFY(QTest::qWaitFor([&] { return !image.repainted.isEmpty(); }));
    QCOMPARE(image.repainted, QRegion(repainted));
}

QTEST_MAIN(OverlayTest)
#include "OverlayTest.moc"
