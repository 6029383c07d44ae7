// The window on an X screen of 16 bits per pixel, which cannot hold the
// photograph's 24-bit pixels: the pictures keep them all the same, and only
// what is drawn is converted for the screen.
#include <QLineEdit>
#include <QScreen>
#include <QtTest>

#include "AgeColor.h"
#include "Field.h"
#include "FieldPainter.h"
#include "RunLoop.h"
#include "TApplication.h"
#include "Unit1.h"
#include "XvfbServer.h"

namespace {

QImage PhotographFile() {
    return QImage(VIVLINGS_PHOTOGRAPH).convertToFormat(QImage::Format_RGB32);
}

// A color as a screen of 16 bits per pixel holds it.
QRgb Rounded16(QRgb rgb) {
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.setPixel(0, 0, rgb);
    return pixel.convertToFormat(QImage::Format_RGB16).pixel(0, 0);
}

}  // namespace

class ScreenDepthTest : public QObject {
    Q_OBJECT

  private slots:
    void ScreenHoldsSixteenBitsPerPixel();
    void PicturesHoldTheFilesPixels();
    void PaintingKeepsEveryBitOfItsColors();
    void EachStepShowsItsCountInItsFrame();
};

void ScreenDepthTest::ScreenHoldsSixteenBitsPerPixel() {
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QCOMPARE(QGuiApplication::primaryScreen()->depth(), 16);
}

void ScreenDepthTest::PicturesHoldTheFilesPixels() {
    const QImage file = PhotographFile();
    QCOMPARE(file.size(), QSize(500, 501));
    TForm1 window;
    QCOMPARE(window.ImageBackground->Picture(), file);
    QCOMPARE(window.ImageGOL->Picture(), file);  // the overlay's own copy

    window.show();  // paints the first field on the overlay, then draws the window
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.ImageBackground->Picture(), file);
}

void ScreenDepthTest::PaintingKeepsEveryBitOfItsColors() {
    TForm1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    FillField(FillDead);
    ColorScale = 5000;
    Cells[3][4] = 2501;
    const Color color = AgeColor(Cells[3][4], ColorScale);
    const QRgb rgb = qRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    QVERIFY(Rounded16(rgb) != rgb);  // a color that the screen cannot show exactly
    PaintAll();
    QCoreApplication::processEvents();  // drawn on the screen
    QCOMPARE(window.ImageGOL->Picture().pixel(17, 22), rgb);
}

// Each Step's count is on the screen in the frame that shows its generation,
// drawn as a plain box with that text is.
void ScreenDepthTest::EachStepShowsItsCountInItsFrame() {
    TForm1 window;
    QLineEdit* const box = window.EditIterations;
    auto* plain = new QLineEdit(&window);
    plain->setGeometry(box->geometry().translated(0, 440));  // below Re-Color
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto onScreen = [&window](const QRect& area) {
        return window.screen()->grabWindow(window.winId(), area.x(), area.y(), area.width(),
                                           area.height());
    };
    ResetField(FillRandom);
    QCoreApplication::processEvents();
    for (int step = 1; step <= 3; ++step) {
        plain->setText(QString::number(step));
        QTest::mouseClick(window.ButtonStep, Qt::LeftButton);
        QCoreApplication::processEvents();  // the Step's one frame
        QCOMPARE(onScreen(box->geometry()).toImage(), onScreen(plain->geometry()).toImage());
    }
}

int main(int argc, char** argv) {
    // A private X server whose one screen has 16 bits per pixel, for as long
    // as the application lives.
    const e2e::XvfbServer server("1024x768x16");
    qputenv("DISPLAY", server.DisplayName().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    TApplication application(argc, argv);
    ScreenDepthTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ScreenDepthTest.moc"
