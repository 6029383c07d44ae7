// The main window on Qt's offscreen platform: its layout, the composition of
// its three layers, the shake, and every command, idle and during a run.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QtTest>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include "AgeColor.h"
#include "Contrast.h"
#include "Field.h"
#include "FieldPainter.h"
#include "RunLoop.h"
#include "TApplication.h"
#include "Unit1.h"
#include "WindowPlace.h"

namespace {

constexpr QRgb WindowColor = 0xFFD1DFE0;
constexpr QPoint ImageOrigin(20, 20);

QImage StoredPhotograph() {
    return QImage(":/vivlings/background.bmp").convertToFormat(QImage::Format_RGB32);
}

// Counts the tests run so far: an action waiting for a generation belongs to
// the test during which it was asked for, and lapses when that test ends.
int TestsEnded = 0;

// Runs action inside the run loop's event processing once Iteration has
// reached generation: between two ticks, as a user's click would arrive. A
// check that fails in the action ends the run at once, so that the test ends
// with its failure instead of running on.
void AtGeneration(int generation, const std::function<void()>& action) {
    const int test = TestsEnded;
    QMetaObject::invokeMethod(
        qApp,
        [generation, action, test] {
            if (test != TestsEnded) {
                return;
            }
            if (Iteration >= generation) {
                action();
                if (QTest::currentTestFailed()) {
                    StopFlag = true;
                }
            } else {
                AtGeneration(generation, action);
            }
        },
        Qt::QueuedConnection);
}

void Click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// A press and release at a position of the overlay, (0, 0) included, which
// QTest would take for the widget's center.
// The position may fall inside a pixel, as a device pixel's does at a scale
// factor: the overlay then gets it rounded, as Qt hands it to a widget inside
// a window, and exactly in the window.
void Press(QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF local(at.toPoint());
    const QPointF scene = QPointF(Form1->ImageGOL->mapTo(Form1, QPoint(0, 0))) + at;
    const QPointF global = QPointF(Form1->mapToGlobal(QPoint(0, 0))) + scene;
    QMouseEvent press(QEvent::MouseButtonPress, local, scene, global, button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(Form1->ImageGOL, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, scene, global, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(Form1->ImageGOL, &release);
}

// The positions a shake takes the window to from start, in order.
QList<QPoint> ShakePositions(QPoint start) {
    QList<QPoint> positions;
    QPoint at = start;
    for (int pass = 0; pass < 5; ++pass) {
        for (int d = 10; d >= 1; --d) {
            for (const QPoint step : {QPoint(0, d), QPoint(d, 0), QPoint(0, -d), QPoint(-d, 0)}) {
                at += step;
                positions.append(at);
            }
        }
    }
    return positions;
}

QRgb Rgb(Color color) {
    return qRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// The screen color of a cell's square, read from the overlay's picture.
QRgb SquareColor(int x, int y) {
    return Form1->ImageGOL->Picture().pixel(5 * x + 2, 5 * y + 2);
}

// The first cell whose square on the overlay does not show its value, or an
// empty text when every square does.
QString OverlayMismatch() {
    for (int x = 0; x < FieldSize; ++x) {
        for (int y = 0; y < FieldSize; ++y) {
            const QRgb expected =
                Cells[x][y] > 0 ? Rgb(AgeColor(Cells[x][y], ColorScale)) : qRgb(255, 0, 0);
            if (SquareColor(x, y) != expected) {
                return QString("cell (%1, %2) holding %3").arg(x).arg(y).arg(Cells[x][y]);
            }
        }
    }
    return {};
}

std::vector<CellValue> FieldCells() {
    return {&Cells[0][0], &Cells[0][0] + FieldSize * FieldSize};
}

// Records every position the window takes.
class MoveRecorder : public QObject {
  public:
    explicit MoveRecorder(QWidget* window) { window->installEventFilter(this); }
    QList<QPoint> positions;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move) {
            positions.append(static_cast<QWidget*>(watched)->pos());
        }
        return false;
    }
};

// Closes and remembers every message box that opens: its text, and whether it
// was an error box, with the critical icon and a single OK button.
class ErrorBoxes : public QObject {
  public:
    ErrorBoxes() {
        timer_.callOnTimeout([this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                const bool errorBox = box->icon() == QMessageBox::Critical &&
                                      box->standardButtons() == QMessageBox::Ok &&
                                      box->buttons().size() == 1;
                texts.append(errorBox ? box->text() : "not an error box: " + box->text());
                box->accept();
            }
        });
        timer_.start(5);
    }
    QStringList texts;

  private:
    QTimer timer_;
};

// Ends a run and every event loop once a test has taken 20 seconds (a
// sanitizer build is slow), so that a test whose awaited state never comes
// fails within seconds, not at Qt Test's watchdog after minutes.
class TestBound {
  public:
    TestBound() {
        timer_.setSingleShot(true);
        timer_.callOnTimeout([this] {
            reached = true;
            StopFlag = true;
            QCoreApplication::exit(1);
        });
        timer_.start(20000);
    }
    bool reached = false;

  private:
    QTimer timer_;
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void LayoutHoldsTheDesignedValues_data();
    void LayoutHoldsTheDesignedValues();
    void WindowHoldsItsDesignedValues();
    void TabMovesThroughTheControlsInOrder();
    void IconShowsThePatterns();
    void ResetGroupBoxFramesItsButtonsUnderItsCaption_data();
    void ResetGroupBoxFramesItsButtonsUnderItsCaption();
    void PopupsTakeTheWindowsFont();
    void TextOnTheWindowColorReadsUnderEveryScheme_data();
    void TextOnTheWindowColorReadsUnderEveryScheme();

    void UnpaintedOverlayShowsThePhotographAlone();
    void LayersComposeWithRedSeeThrough();

    void WindowFitsItsFrameToTheScreen_data();
    void WindowFitsItsFrameToTheScreen();
    void ShakeVisitsTwoHundredPositionsAndReturns();
    void ShakeLeavesAWindowHeldInPlaceAlone_data();
    void ShakeLeavesAWindowHeldInPlaceAlone();
    void ShowingSeedsAndFillsOnce();

    void StepCountsAndShowsTheGeneration();
    void StepRepaintsTheLastRowAndColumn();
    void IterationsBoxLooksAsTheStyleDrawsIt();
    void StopWhileIdleChangesNothing();
    void ResetKeepsTheCountShownUntilTheNextTick();
    void ResetsFillByKind();
    void SliderSetsThePause();
    void KeysPressTheFocusedButtonAsSpaceDoes_data();
    void KeysPressTheFocusedButtonAsSpaceDoes();
    void ReturnLeavesTheSliderAndTheIterationsBoxToThemselves();
    void StepPausesForTheSlidersValue_data();
    void StepPausesForTheSlidersValue();
    void ReColorSpreadsTheRampOverTheGenerations();
    void ReColorRightAfterResetUsesScaleOne();
    void IterationStopsAtItsLargestValue();

    void PressesToggleTheCellUnderThem_data();
    void PressesToggleTheCellUnderThem();
    void PressesThatNameNoCellDoNothing();
    void SecondPressMakesACellOne();
    void PressRoundedOffTheImageStillReachesIt();

    void StopEndsARun();
    void StepDuringARunAddsOneGeneration();
    void RunDuringARunKeepsOneLoop();
    void StopAndRunInOnePassKeepRunning();
    void ResetDuringARunStartsOverFromOne();
    void SliderAndPressActBetweenTicks();
    void CloseDuringARunEndsIt();

    void ErrorInAHandlerIsShownAndPassedOver();
    void ErrorInAPressIsShownAndPassedOver();
    void ErrorDuringStartUpIsShownAndEndsTheProgram();
    void ErrorAfterStartUpIsShownAndTheProgramGoesOn();

  private:
    std::unique_ptr<TForm1> window_;
    std::unique_ptr<TestBound> bound_;
};

void MainWindowTest::init() {
    bound_ = std::make_unique<TestBound>();
    StopFlag = false;
    StepDelay = 0;
    window_ = std::make_unique<TForm1>();
}

void MainWindowTest::cleanup() {
    ++TestsEnded;
    window_.reset();
    QCoreApplication::processEvents();  // drop actions of a test that ended early
    const bool outlasted = bound_->reached;
    bound_.reset();
    QVERIFY2(!outlasted, "ended after 20 s");
}

void MainWindowTest::LayoutHoldsTheDesignedValues_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label1") << "TForm1" << QRect(576, 24, 43, 13) << "Iterations";
    QTest::newRow("Label2") << "TForm1" << QRect(544, 72, 100, 13) << "Fast ----------------- Slow";
    QTest::newRow("ImageBackground") << "TForm1" << QRect(20, 20, 500, 501) << "";
    QTest::newRow("ImageGOL") << "TForm1" << QRect(20, 20, 500, 501) << "";
    QTest::newRow("ButtonRun") << "TForm1" << QRect(560, 144, 75, 25) << "Run";
    QTest::newRow("ButtonStep") << "TForm1" << QRect(560, 184, 75, 25) << "Step";
    QTest::newRow("ButtonStop") << "TForm1" << QRect(560, 224, 75, 25) << "Stop";
    QTest::newRow("GroupBoxReset") << "TForm1" << QRect(552, 272, 92, 137) << " Reset ";
    QTest::newRow("ButtonRandom") << "GroupBoxReset" << QRect(8, 16, 75, 25) << "Random";
    QTest::newRow("ButtonDead") << "GroupBoxReset" << QRect(8, 56, 75, 25) << "Dead";
    QTest::newRow("ButtonAlive") << "GroupBoxReset" << QRect(8, 96, 75, 25) << "Alive";
    QTest::newRow("EditIterations") << "TForm1" << QRect(568, 40, 57, 21) << " 0";
    QTest::newRow("TrackBar1") << "TForm1" << QRect(536, 88, 113, 33) << "";
    QTest::newRow("ButtonReColor") << "TForm1" << QRect(560, 440, 75, 25) << "Re-Color";
}

void MainWindowTest::LayoutHoldsTheDesignedValues() {
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    const auto* control = window_->findChild<QWidget*>(QTest::currentDataTag());
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), geometry);
    QString shown;
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        shown = label->text();
    } else if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        shown = button->text();
    } else if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        shown = group->title();
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        shown = edit->text();
    }
    QCOMPARE(shown, text);
    QCOMPARE(control->font(), window_->font());
}

void MainWindowTest::WindowHoldsItsDesignedValues() {
    QCOMPARE(window_->windowTitle(),
             QString(" Vivlings - with a Background - Colored by Age - Shaken"));
    QCOMPARE(window_->pos(), QPoint(183, 38));
    QCOMPARE(window_->size(), QSize(662, 541));
    QCOMPARE(window_->palette().color(QPalette::Window).rgb(), WindowColor);
    QVERIFY(window_->autoFillBackground());
    QCOMPARE(window_->font().family(), QString("MS Sans Serif"));
    QCOMPARE(window_->font().pointSize(), 8);

    const QSlider* slider = window_->TrackBar1;
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 200);
    QCOMPARE(slider->value(), 0);
    QCOMPARE(slider->tickInterval(), 50);
    QCOMPARE(slider->tickPosition(), QSlider::TicksBelow);
    QCOMPARE(slider->singleStep(), 1);
    QCOMPARE(slider->pageStep(), 2);

    QVERIFY(window_->ImageBackground->Transparent());
    QVERIFY(window_->ImageGOL->Transparent());
    // The overlay lies above the photograph and takes every press over it.
    const QObjectList& children = window_->children();
    QVERIFY(children.indexOf(window_->ImageGOL) > children.indexOf(window_->ImageBackground));
    for (const QPoint at : {QPoint(20, 20), QPoint(519, 520), QPoint(270, 270)}) {
        QCOMPARE(window_->childAt(at), window_->ImageGOL);
    }
}

void MainWindowTest::TabMovesThroughTheControlsInOrder() {
    const QList<QWidget*> expected = {
        window_->ButtonRun,      window_->ButtonStep, window_->ButtonStop,
        window_->ButtonRandom,   window_->ButtonDead, window_->ButtonAlive,
        window_->EditIterations, window_->TrackBar1,  window_->ButtonReColor};
    QList<QWidget*> chain;
    QWidget* widget = window_->ButtonRun;
    do {
        if (widget->focusPolicy() & Qt::TabFocus) {
            chain.append(widget);
        }
        widget = widget->nextInFocusChain();
    } while (widget != window_->ButtonRun);
    QCOMPARE(chain, expected);
}

void MainWindowTest::IconShowsThePatterns() {
    const QImage icon = window_->windowIcon().pixmap(32, 32).toImage();
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(icon.pixel(6, 5), qRgb(0, 255, 0));      // beehive
    QCOMPARE(icon.pixel(21, 8), qRgb(255, 0, 255));   // plus, center
    QCOMPARE(icon.pixel(9, 17), qRgb(255, 0, 0));     // beacon
    QCOMPARE(icon.pixel(18, 17), qRgb(0, 255, 255));  // glider
    QCOMPARE(icon.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(QApplication::windowIcon().pixmap(32, 32).toImage(), icon);
}

void MainWindowTest::ResetGroupBoxFramesItsButtonsUnderItsCaption_data() {
    QTest::addColumn<QString>("style");
    // The box's font grows by this after its first paint (1: it keeps its font).
    QTest::addColumn<qreal>("fontGrowth");
    QTest::newRow("Fusion") << "Fusion" << 1.0;
    QTest::newRow("Windows") << "Windows" << 1.0;
    QTest::newRow("Fusion, a larger font later") << "Fusion" << 1.6;
    QTest::newRow("Windows, a larger font later") << "Windows" << 1.6;
}

// Under the application's style, also one set while the window exists.
void MainWindowTest::ResetGroupBoxFramesItsButtonsUnderItsCaption() {
    QFETCH(QString, style);
    QFETCH(qreal, fontGrowth);
    const QString before = QApplication::style()->name();
    QApplication::setStyle(style);
    if (fontGrowth != 1.0) {
        static_cast<void>(window_->grab());
        QFont larger = window_->GroupBoxReset->font();
        larger.setPointSizeF(larger.pointSizeF() * fontGrowth);
        window_->GroupBoxReset->setFont(larger);
    }
    const QImage grab = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QApplication::setStyle(before);
    QCOMPARE(QApplication::style()->name(), before);
    const auto drawn = [&grab](int x, int y) { return grab.pixel(x, y) != WindowColor; };
    // The caption's letters are the darkest pixels around.
    const auto letter = [&grab](int x, int y) { return qGray(grab.pixel(x, y)) < 100; };
    const QRect box = window_->GroupBoxReset->geometry();
    const int firstButtonTop = box.top() + window_->ButtonRandom->y();

    // The frame's top line, looked for right of the caption: above the buttons,
    // and reaching close to the box's left end.
    int line = -1;
    for (int y = box.top(); y < firstButtonTop && line < 0; ++y) {
        line = drawn(box.right() - 8, y) ? y : -1;
    }
    QVERIFY2(line >= 0, "no frame line above the buttons");
    QVERIFY(drawn(box.left() + 3, line));

    // The frame lies on the box's own edges (a style may keep one pixel clear
    // of them), nothing outside them.
    const QPoint middle = box.center();
    QVERIFY(drawn(box.left(), middle.y()) || drawn(box.left() + 1, middle.y()));
    QVERIFY(!drawn(box.left() - 1, middle.y()));
    QVERIFY(drawn(box.right(), middle.y()) || drawn(box.right() - 1, middle.y()));
    QVERIFY(!drawn(box.right() + 1, middle.y()));
    QVERIFY(drawn(middle.x(), box.bottom()) || drawn(middle.x(), box.bottom() - 1));
    QVERIFY(!drawn(middle.x(), box.bottom() + 1));

    // The caption sits on the top line, reaching above and below it, near its
    // left end.
    int captionTop = box.bottom();
    int captionBottom = box.top();
    int captionLeft = box.right();
    for (int y = box.top(); y < firstButtonTop; ++y) {
        for (int x = box.left(); x < middle.x(); ++x) {
            if (letter(x, y)) {
                captionTop = std::min(captionTop, y);
                captionBottom = std::max(captionBottom, y);
                captionLeft = std::min(captionLeft, x);
            }
        }
    }
    QVERIFY2(captionTop < line && captionBottom > line,
             qPrintable(QString("caption rows %1 to %2, frame line at %3")
                            .arg(captionTop)
                            .arg(captionBottom)
                            .arg(line)));
    QVERIFY2(captionLeft - box.left() <= 20, qPrintable(QString::number(captionLeft)));
    // The line stops short of the caption's letters, whose edges are shaded.
    for (int x = captionLeft - 3; x < captionLeft - 1; ++x) {
        QVERIFY2(!drawn(x, line),
                 qPrintable(QString("frame line at %1 beside the caption").arg(x)));
    }
}

void MainWindowTest::PopupsTakeTheWindowsFont() {
    window_->show();
    QLineEdit* box = window_->EditIterations;
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                              box->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(box, &request);
    QVERIFY(QTest::qWaitFor(
        [&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    const QFont font = menu->font();
    menu->close();
    // Qt's Windows platform gives menus the system's menu font, as every
    // Windows program has them there.
    if (QGuiApplication::platformName() == QLatin1String("windows")) {
        QCOMPARE(font.family(), QApplication::font("QMenu").family());
        return;
    }
    QCOMPARE(font.family(), window_->font().family());
    QCOMPARE(font.pointSizeF(), window_->font().pointSizeF());
    QCOMPARE(QFontInfo(font).family(), QFontInfo(window_->font()).family());
}

// The highest contrast against `ground` of any pixel in the area: that of the
// text's solid strokes where text is drawn there.
double StrongestContrast(const QImage& image, const QRect& area, const QColor& ground) {
    double strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            strongest = std::max(strongest, ContrastRatio(image.pixelColor(x, y), ground));
        }
    }
    return strongest;
}

void MainWindowTest::TextOnTheWindowColorReadsUnderEveryScheme_data() {
    QTest::addColumn<QPalette>("scheme");
    QTest::addColumn<QColor>("onWindow");
    QPalette light;
    light.setColor(QPalette::WindowText, QColor(0, 0, 0x80));
    light.setColor(QPalette::Text, Qt::black);
    light.setColor(QPalette::Button, QColor(0xe0, 0xe0, 0xe0));
    light.setColor(QPalette::ButtonText, Qt::black);
    // The window's text keeps the form's color on the window's fixed color.
    QTest::newRow("light") << light << QColor(Qt::black);
    QPalette dark;
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
          QPalette::HighlightedText, QPalette::BrightText}) {
        dark.setColor(role, Qt::white);
    }
    dark.setColor(QPalette::Window, QColor(0x22, 0x20, 0x20));
    dark.setColor(QPalette::Base, QColor(0x3d, 0x3d, 0x3d));
    dark.setColor(QPalette::Button, QColor(0x42, 0x42, 0x45));
    QTest::newRow("dark") << dark << QColor(Qt::black);
}

void MainWindowTest::TextOnTheWindowColorReadsUnderEveryScheme() {
    QFETCH(QPalette, scheme);
    QFETCH(QColor, onWindow);
    // The scheme changes while the window is open, as a settings tool does it.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(scheme);
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        QCOMPARE(window_->palette().color(group, QPalette::Window).rgb(), WindowColor);
        QCOMPARE(window_->Label1->palette().color(group, QPalette::WindowText), onWindow);
        QCOMPARE(window_->Label2->palette().color(group, QPalette::WindowText), onWindow);
        // The controls that draw their own ground keep the scheme's colors.
        QCOMPARE(window_->ButtonRun->palette().color(group, QPalette::ButtonText),
                 scheme.color(group, QPalette::ButtonText));
        QCOMPARE(window_->ButtonDead->palette().color(group, QPalette::ButtonText),
                 scheme.color(group, QPalette::ButtonText));
        QCOMPARE(window_->EditIterations->palette().color(group, QPalette::Text),
                 scheme.color(group, QPalette::Text));
        QCOMPARE(window_->EditIterations->palette().color(group, QPalette::Base),
                 scheme.color(group, QPalette::Base));
    }

    // What is drawn: the labels and the Reset box's caption, wherever the
    // box's style puts it.
    const QImage shown = window_->grab().toImage();
    QStyleOptionGroupBox caption;
    caption.initFrom(window_->GroupBoxReset);
    caption.text = window_->GroupBoxReset->title();
    caption.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect captionArea = window_->GroupBoxReset->style()
                                  ->subControlRect(QStyle::CC_GroupBox, &caption,
                                                   QStyle::SC_GroupBoxLabel, window_->GroupBoxReset)
                                  .translated(window_->GroupBoxReset->pos());
    const struct {
        const char* name;
        QRect area;
    } texts[] = {{"Label1", window_->Label1->geometry()},
                 {"Label2", window_->Label2->geometry()},
                 {"caption", captionArea}};
    for (const auto& text : texts) {
        const double contrast = StrongestContrast(shown, text.area, QColor::fromRgb(WindowColor));
        QVERIFY2(contrast >= ReadableContrast,
                 qPrintable(QString("%1: %2:1").arg(text.name).arg(contrast)));
    }
}

void MainWindowTest::UnpaintedOverlayShowsThePhotographAlone() {
    const QImage grab = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage photograph = StoredPhotograph();
    QCOMPARE(grab.copy(QRect(ImageOrigin, QSize(500, 500))), photograph.copy(0, 0, 500, 500));
}

void MainWindowTest::LayersComposeWithRedSeeThrough() {
    const QImage photograph = StoredPhotograph();
    FillField(FillAlive);
    ColorScale = 5000;
    Cells[0][0] = 0;     // dead: see-through
    Cells[1][0] = 3570;  // an age color that is exactly the see-through red
    Cells[2][0] = 3;     // blue 1: opaque
    PaintAll();
    window_->ImageGOL->Canvas.Pen.Color = window_->ImageGOL->Canvas.Brush.Color = 0x000000FE;
    window_->ImageGOL->Canvas.Rectangle(15, 0, 20, 5);  // next to red: opaque

    const QImage grab = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto screen = [&grab](int x, int y) { return grab.pixel(ImageOrigin + QPoint(x, y)); };
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            QCOMPARE(screen(x, y), photograph.pixel(x, y));
            QCOMPARE(screen(5 + x, y), photograph.pixel(5 + x, y));
            QCOMPARE(screen(10 + x, y), qRgb(0, 0, 1));
            QCOMPARE(screen(15 + x, y), qRgb(0xFE, 0, 0));
        }
    }
    QCOMPARE(screen(250, 250), qRgb(0, 0, 0));
    for (int x = 20; x <= 519; ++x) {
        QCOMPARE(grab.pixel(x, 520), WindowColor);  // below the field
    }
    QCOMPARE(window_->ImageBackground->Picture(), photograph);  // never drawn on
}

void MainWindowTest::WindowFitsItsFrameToTheScreen_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("expected");
    const QSize frame(664, 566);
    QTest::newRow("1024 x 768: the designed place")
        << frame << QRect(0, 0, 1024, 768) << QPoint(183, 38);
    QTest::newRow("exactly fits at the designed place")
        << frame << QRect(0, 0, 183 + 664, 38 + 566) << QPoint(183, 38);
    QTest::newRow("800 x 600: just enough left and up")
        << frame << QRect(0, 0, 800, 600) << QPoint(136, 34);
    QTest::newRow("640 x 480: the area's top-left")
        << frame << QRect(0, 0, 640, 480) << QPoint(0, 0);
    QTest::newRow("too narrow alone") << frame << QRect(0, 0, 600, 800) << QPoint(0, 38);
    QTest::newRow("a panel above the designed place")
        << frame << QRect(0, 40, 1024, 728) << QPoint(183, 40);
    QTest::newRow("a panel on the left, larger than the area")
        << frame << QRect(48, 0, 592, 480) << QPoint(48, 0);
}

void MainWindowTest::WindowFitsItsFrameToTheScreen() {
    QFETCH(QSize, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, expected);
    QCOMPARE(WindowPlace::Fitted({183, 38}, frame, available), expected);
}

void MainWindowTest::ShakeVisitsTwoHundredPositionsAndReturns() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->move(300, 200);
    const MoveRecorder recorder(window_.get());
    Click(window_->ButtonDead);
    QCOMPARE(recorder.positions, ShakePositions({300, 200}));
    QCOMPARE(window_->pos(), QPoint(300, 200));

    window_->showMinimized();
    Click(window_->ButtonRandom);
    window_->showNormal();
    QCOMPARE(window_->pos(), QPoint(300, 200));
}

void MainWindowTest::ShakeLeavesAWindowHeldInPlaceAlone_data() {
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("maximized") << Qt::WindowMaximized;
    QTest::newRow("full screen") << Qt::WindowFullScreen;
}

void MainWindowTest::ShakeLeavesAWindowHeldInPlaceAlone() {
    QFETCH(Qt::WindowState, state);
    if (QGuiApplication::platformName() == QLatin1String("windows")) {
        // Windows lays a maximized window's border past the screen's edges,
        // where this case takes the window to start from.
        QSKIP("the frame of a window filling the screen on Windows starts off the screen");
    }
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->setWindowState(state);
    // Waited for; if it never comes, the comparison reports both values.
    static_cast<void>(QTest::qWaitFor([&] { return window_->windowState() == state; }));
    QCOMPARE(window_->windowState(), state);
    // The window fills the screen once the platform has placed it there.
    static_cast<void>(QTest::qWaitFor([&] {
        return window_->frameGeometry().topLeft() == window_->screen()->geometry().topLeft();
    }));
    QCOMPARE(window_->frameGeometry().topLeft(), window_->screen()->geometry().topLeft());
    const QRect frame = window_->frameGeometry();
    const MoveRecorder recorder(window_.get());
    // The moves are asked for, each from where the one before left the window.
    window_->SetTop(window_->Top() + 7);
    window_->SetLeft(window_->Left() + 3);
    QCOMPARE(QPoint(window_->Left(), window_->Top()), frame.topLeft() + QPoint(3, 7));
    window_->SetLeft(window_->Left() - 3);
    window_->SetTop(window_->Top() - 7);
    Click(window_->ButtonDead);
    QCOMPARE(QPoint(window_->Left(), window_->Top()), frame.topLeft());
    QCoreApplication::processEvents();
    QCOMPARE(recorder.positions, QList<QPoint>());
    QCOMPARE(window_->windowState(), state);
    QCOMPARE(window_->frameGeometry(), frame);

    // Back in its normal state the window moves again.
    window_->showNormal();
    static_cast<void>(QTest::qWaitFor([&] { return window_->windowState() == Qt::WindowNoState; }));
    QCOMPARE(window_->windowState(), Qt::WindowNoState);
    const QPoint normal = window_->pos();
    window_->SetTop(normal.y() + 5);
    QCOMPARE(window_->pos(), normal + QPoint(0, 5));
}

void MainWindowTest::ShowingSeedsAndFillsOnce() {
    FillField(FillDead);
    Iteration = 12;
    const MoveRecorder recorder(window_.get());
    std::srand(1);  // a sequence that the show must not continue
    const std::time_t showBegan = std::time(nullptr);
    window_->show();
    const std::time_t showEnded = std::time(nullptr);
    QCOMPARE(Iteration, 0);
    // The reset's shake, before the window is up, after the move to its place.
    QVERIFY(recorder.positions.size() >= 200);
    QCOMPARE(recorder.positions.mid(recorder.positions.size() - 200), ShakePositions({183, 38}));
    QCOMPARE(window_->pos(), QPoint(183, 38));
    const int live = CountLiveCells();
    QVERIFY2(live > 4000 && live < 6000, qPrintable(QString::number(live)));
    QCOMPARE(SquareColor(50, 50), Cells[50][50] ? qRgb(0, 0, 0) : qRgb(255, 0, 0));
    QCOMPARE(window_->EditIterations->text(), QString(" 0"));

    const std::vector<CellValue> field = FieldCells();
    window_->showMinimized();
    window_->showNormal();
    QCOMPARE(FieldCells(), field);  // no second reset

    // The first field is the one that seeding by the current second gives.
    const auto seededBy = [](std::time_t second) {
        std::srand(static_cast<unsigned>(second));
        FillField(FillRandom);
        return FieldCells();
    };
    QVERIFY(field == seededBy(showBegan) || field == seededBy(showEnded));
}

void MainWindowTest::StepCountsAndShowsTheGeneration() {
    ResetField(FillDead);
    Press({50, 50});
    Press({55, 50});
    Press({60, 50});  // a blinker across cells (10..12, 10)
    Click(window_->ButtonStep);
    QCOMPARE(Iteration, 1);
    QCOMPARE(window_->EditIterations->text(), QString("1"));
    QCOMPARE(Cells[11][9], 1);
    QCOMPARE(SquareColor(11, 9), qRgb(0, 0, 0));
    QCOMPARE(SquareColor(10, 10), qRgb(255, 0, 0));
    QVERIFY(StopFlag);
    Click(window_->ButtonStep);
    QCOMPARE(window_->EditIterations->text(), QString("2"));
    QCOMPARE(Cells[10][10], 2);
}

void MainWindowTest::StepRepaintsTheLastRowAndColumn() {
    // A blinker standing in the last column across the bottom edge turns into
    // one lying in the last row across the right edge: births in row 99,
    // deaths in column 99.
    ResetField(FillDead);
    Cells[99][98] = Cells[99][99] = Cells[99][0] = 1;
    PaintAll();
    Click(window_->ButtonStep);
    QCOMPARE(Cells[98][99], 1);
    QCOMPARE(Cells[0][99], 1);
    QCOMPARE(Cells[99][98], 0);
    QCOMPARE(Cells[99][0], 0);
    QCOMPARE(OverlayMismatch(), QString());
}

// The box looks like a plain box drawn by the application's style in the
// window's font, as its text and state change, whatever digits it shows
// (pairs such as "11" are kerned).
void MainWindowTest::IterationsBoxLooksAsTheStyleDrawsIt() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QLineEdit* const box = window_->EditIterations;
    QLineEdit plain(window_.get());
    plain.setGeometry(box->geometry().translated(0, 400));
    plain.show();
    QCOMPARE(plain.font().family(), box->font().family());
    QCOMPARE(plain.font().pointSizeF(), box->font().pointSizeF());
    const auto compare = [&] {
        plain.setText(box->text());
        QCOMPARE(box->grab().toImage(), plain.grab().toImage());
    };
    ResetField(FillDead);
    compare();
    for (int step = 0; step < 3; ++step) {
        Click(window_->ButtonStep);
        compare();
    }
    // Every digit, and the largest count.
    for (const char* count : {"1234567890", "9876543210", "2147483647", "1111", "7474"}) {
        box->setText(QString::fromLatin1(count));
        compare();
    }
    box->setEnabled(false);
    plain.setEnabled(false);
    compare();
    box->setEnabled(true);
    plain.setEnabled(true);
    Click(window_->ButtonStep);
    compare();
    QPalette yellow = box->palette();
    yellow.setColor(QPalette::Base, Qt::yellow);
    box->setPalette(yellow);
    plain.setPalette(yellow);
    compare();
}

void MainWindowTest::StopWhileIdleChangesNothing() {
    ResetField(FillRandom);
    const QImage before = window_->ImageGOL->Picture().copy();
    Click(window_->ButtonStop);
    QVERIFY(StopFlag);
    QCOMPARE(Iteration, 0);
    QCOMPARE(window_->ImageGOL->Picture(), before);
    Click(window_->ButtonStep);
    QCOMPARE(Iteration, 1);
}

void MainWindowTest::ResetKeepsTheCountShownUntilTheNextTick() {
    ResetField(FillRandom);
    for (int i = 0; i < 80; ++i) {
        Tick();
    }
    ColorScale = 80;
    QCOMPARE(window_->EditIterations->text(), QString("80"));
    Click(window_->ButtonRandom);
    QCOMPARE(Iteration, 0);
    QCOMPARE(ColorScale, 5000);
    QCOMPARE(window_->EditIterations->text(), QString("80"));
    Click(window_->ButtonStep);
    QCOMPARE(window_->EditIterations->text(), QString("1"));
}

void MainWindowTest::ResetsFillByKind() {
    Click(window_->ButtonAlive);
    QCOMPARE(CountLiveCells(), 10000);
    QCOMPARE(SquareColor(99, 99), qRgb(0, 0, 0));
    Click(window_->ButtonDead);
    QCOMPARE(CountLiveCells(), 0);
    QCOMPARE(SquareColor(99, 99), qRgb(255, 0, 0));
    Click(window_->ButtonRandom);
    QVERIFY(CountLiveCells() > 4000 && CountLiveCells() < 6000);
}

void MainWindowTest::SliderSetsThePause() {
    window_->show();
    window_->TrackBar1->setFocus();
    QTest::keyClick(window_->TrackBar1, Qt::Key_Right);
    QCOMPARE(StepDelay, 1);
    QTest::keyClick(window_->TrackBar1, Qt::Key_PageUp);
    QCOMPARE(StepDelay, 3);
    QTest::keyClick(window_->TrackBar1, Qt::Key_End);
    QCOMPARE(StepDelay, 200);
}

void MainWindowTest::KeysPressTheFocusedButtonAsSpaceDoes_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    for (const char* button : {"ButtonRun", "ButtonStep", "ButtonStop", "ButtonRandom",
                               "ButtonDead", "ButtonAlive", "ButtonReColor"}) {
        for (const auto& [name, key] : {std::pair{QString("Space"), Qt::Key_Space},
                                        std::pair{QString("Return"), Qt::Key_Return},
                                        std::pair{QString("keypad Enter"), Qt::Key_Enter}}) {
            QTest::newRow(qPrintable(QString("%1, %2").arg(button, name)))
                << QString(button) << int(key);
        }
    }
}

void MainWindowTest::KeysPressTheFocusedButtonAsSpaceDoes() {
    QFETCH(QString, button);
    QFETCH(int, key);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    auto* const pressed = window_->findChild<QPushButton*>(button);
    QVERIFY(pressed != nullptr);
    pressed->setFocus();
    QVERIFY(pressed->hasFocus());
    // Run runs until something stops it: the first generation does.
    AtGeneration(1, [] { StopFlag = true; });
    const QSignalSpy clicks(pressed, &QPushButton::clicked);
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(pressed, Qt::Key(key), modifiers);
    QCOMPARE(clicks.count(), 1);
}

void MainWindowTest::ReturnLeavesTheSliderAndTheIterationsBoxToThemselves() {
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QList<std::shared_ptr<QSignalSpy>> clicks;
    for (QPushButton* const button : window_->findChildren<QPushButton*>()) {
        clicks.append(std::make_shared<QSignalSpy>(button, &QPushButton::clicked));
    }
    const int iteration = Iteration;
    for (QWidget* const control : {static_cast<QWidget*>(window_->TrackBar1),
                                   static_cast<QWidget*>(window_->EditIterations)}) {
        control->setFocus();
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(control, key);
        }
        QVERIFY(control->hasFocus());
    }
    QTest::keyClick(window_->TrackBar1, Qt::Key_Right);
    QCOMPARE(StepDelay, 1);
    for (const auto& spy : clicks) {
        QCOMPARE(spy->count(), 0);
    }
    QCOMPARE(Iteration, iteration);
}

void MainWindowTest::StepPausesForTheSlidersValue_data() {
    QTest::addColumn<int>("delay");
    QTest::newRow("1 ms, the shortest pause") << 1;
    QTest::newRow("2 ms") << 2;
    QTest::newRow("200 ms, Slow") << 200;
}

void MainWindowTest::StepPausesForTheSlidersValue() {
    QFETCH(int, delay);
    ResetField(FillDead);  // a generation that takes next to no time
    window_->TrackBar1->setValue(delay);
    QElapsedTimer clock;
    clock.start();
    Click(window_->ButtonStep);
    const qint64 elapsed = clock.nsecsElapsed();
    QVERIFY2(elapsed >= qint64{delay} * 1'000'000, qPrintable(QString::number(elapsed)));
}

void MainWindowTest::ReColorSpreadsTheRampOverTheGenerations() {
    ResetField(FillRandom);
    for (int i = 0; i < 250; ++i) {
        Click(window_->ButtonStep);
    }
    Click(window_->ButtonReColor);
    QCOMPARE(ColorScale, 250);
    int checked = 0;
    for (int x = 0; x < FieldSize; ++x) {
        for (int y = 0; y < FieldSize; ++y) {
            if (Cells[x][y] > 0) {
                QCOMPARE(SquareColor(x, y), Rgb(AgeColor(Cells[x][y], 250)));
                ++checked;
            }
        }
    }
    QVERIFY(checked > 0);
    Click(window_->ButtonDead);
    QCOMPARE(ColorScale, 5000);
}

void MainWindowTest::ReColorRightAfterResetUsesScaleOne() {
    const ErrorBoxes boxes;
    ResetField(FillRandom);
    Click(window_->ButtonReColor);
    QCOMPARE(ColorScale, 1);
    for (int x = 0; x < FieldSize; ++x) {
        if (Cells[x][0] > 0) {
            QCOMPARE(SquareColor(x, 0), qRgb(255, 0, 255));  // the newest cells' magenta
        }
    }
    Click(window_->ButtonStep);
    QCOMPARE(Iteration, 1);
    QCOMPARE(window_->EditIterations->text(), QString("1"));
    QCOMPARE(boxes.texts, QStringList());
}

void MainWindowTest::IterationStopsAtItsLargestValue() {
    constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    ResetField(FillDead);
    Press({50, 50});
    Press({55, 50});
    Press({60, 50});
    Iteration = largest - 1;
    Click(window_->ButtonStep);
    Click(window_->ButtonStep);
    QCOMPARE(Iteration, largest);
    QCOMPARE(window_->EditIterations->text(), QString("2147483647"));
    QCOMPARE(Cells[10][10], largest);  // born in the generation at the limit
}

void MainWindowTest::PressesToggleTheCellUnderThem_data() {
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<int>("cellX");
    QTest::addColumn<int>("cellY");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("top left") << QPointF(0, 0) << 0 << 0 << Qt::LeftButton;
    QTest::newRow("(7, 13)") << QPointF(7, 13) << 1 << 2 << Qt::LeftButton;
    QTest::newRow("bottom right") << QPointF(499, 499) << 99 << 99 << Qt::LeftButton;
    QTest::newRow("right button") << QPointF(7, 13) << 1 << 2 << Qt::RightButton;
    QTest::newRow("middle button") << QPointF(250, 250) << 50 << 50 << Qt::MiddleButton;
    // Device pixels at scale factors 2, 1.25 and 1.5: the cell is the one
    // whose pixel holds the position, not the one it rounds to.
    QTest::newRow("pixel's right half") << QPointF(54.5, 50.5) << 10 << 10 << Qt::LeftButton;
    QTest::newRow("cell's last fifth") << QPointF(24.8, 9.6) << 4 << 1 << Qt::LeftButton;
    QTest::newRow("last pixel's middle") << QPointF(499.5, 499.5) << 99 << 99 << Qt::LeftButton;
    QTest::newRow("two thirds") << QPointF(4.6667, 14.6667) << 0 << 2 << Qt::LeftButton;
}

void MainWindowTest::PressesToggleTheCellUnderThem() {
    QFETCH(QPointF, at);
    QFETCH(int, cellX);
    QFETCH(int, cellY);
    QFETCH(Qt::MouseButton, button);
    ResetField(FillDead);
    Press(at, button);
    QCOMPARE(CountLiveCells(), 1);
    QCOMPARE(Cells[cellX][cellY], 1);
    QCOMPARE(SquareColor(cellX, cellY), qRgb(0, 0, 0));
    Press(at, button);
    QCOMPARE(CountLiveCells(), 0);
    QCOMPARE(SquareColor(cellX, cellY), qRgb(255, 0, 0));
}

void MainWindowTest::PressesThatNameNoCellDoNothing() {
    ResetField(FillDead);
    const QImage before = window_->ImageGOL->Picture().copy();
    for (const QPoint at : {QPoint(0, 500), QPoint(499, 500)}) {
        Press(at);
    }
    // Positions outside the image arrive while a press on it is held.
    for (const QPoint at : {QPoint(-1, 10), QPoint(10, -1), QPoint(500, 10), QPoint(-40, -40)}) {
        window_->ImageGOLMouseDown(Qt::RightButton, Qt::NoModifier, at.x(), at.y());
    }
    QCOMPARE(CountLiveCells(), 0);
    QCOMPARE(window_->ImageGOL->Picture(), before);
}

void MainWindowTest::SecondPressMakesACellOne() {
    ResetField(FillDead);
    Cells[1][2] = 57;
    QTest::mouseDClick(window_->ImageGOL, Qt::LeftButton, Qt::NoModifier, {7, 13});
    QCOMPARE(Cells[1][2], 0);
    QTest::mouseDClick(window_->ImageGOL, Qt::LeftButton, Qt::NoModifier, {7, 13});
    QCOMPARE(Cells[1][2], 1);
}

void MainWindowTest::PressRoundedOffTheImageStillReachesIt() {
    // At scale factor 2, the last device pixel column of the field: Qt gives
    // the press to the form beside the image, at the position rounded.
    ResetField(FillDead);
    const QPointF scene(519.5, 30.5);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(520, 31), scene,
                      QPointF(window_->mapToGlobal(QPoint(0, 0))) + scene, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &press);
    QCOMPARE(CountLiveCells(), 1);
    QCOMPARE(Cells[99][2], 1);
}

void MainWindowTest::StopEndsARun() {
    ResetField(FillRandom);
    AtGeneration(3, [this] { Click(window_->ButtonStop); });
    Click(window_->ButtonRun);  // returns when the run has ended
    QCOMPARE(Iteration, 3);
    QCOMPARE(window_->EditIterations->text(), QString("3"));
    QVERIFY(!RunInProgress());
}

void MainWindowTest::StepDuringARunAddsOneGeneration() {
    ResetField(FillRandom);
    AtGeneration(3, [this] { Click(window_->ButtonStep); });
    Click(window_->ButtonRun);
    QCOMPARE(Iteration, 4);
    QCOMPARE(window_->EditIterations->text(), QString("4"));
}

void MainWindowTest::RunDuringARunKeepsOneLoop() {
    ResetField(FillRandom);
    AtGeneration(2, [this] {
        Click(window_->ButtonRun);  // returns at once: the running loop goes on
        QVERIFY(RunInProgress());
        QCOMPARE(Iteration, 2);
    });
    AtGeneration(5, [this] { Click(window_->ButtonStop); });
    Click(window_->ButtonRun);
    QCOMPARE(Iteration, 5);
    QVERIFY(!RunInProgress());
}

void MainWindowTest::StopAndRunInOnePassKeepRunning() {
    ResetField(FillRandom);
    AtGeneration(2, [this] {
        Click(window_->ButtonStop);
        Click(window_->ButtonRun);
    });
    AtGeneration(6, [this] { Click(window_->ButtonStop); });
    Click(window_->ButtonRun);
    QCOMPARE(Iteration, 6);
}

void MainWindowTest::ResetDuringARunStartsOverFromOne() {
    ResetField(FillRandom);
    MoveRecorder recorder(window_.get());
    window_->show();
    recorder.positions.clear();
    int movesAtReset = -1;
    AtGeneration(4, [&] {
        Click(window_->ButtonAlive);
        movesAtReset = int(recorder.positions.size());
        QCOMPARE(Iteration, 0);
        QCOMPARE(CountLiveCells(), 10000);
        QCOMPARE(window_->EditIterations->text(), QString("4"));
        AtGeneration(1, [this] {
            QCOMPARE(Iteration, 1);
            QCOMPARE(window_->EditIterations->text(), QString("1"));
            QCOMPARE(CountLiveCells(), 0);  // the all-alive field died in one generation
            Click(window_->ButtonStop);
        });
    });
    Click(window_->ButtonRun);
    QCOMPARE(movesAtReset, 200);
    QCOMPARE(Iteration, 1);
}

void MainWindowTest::SliderAndPressActBetweenTicks() {
    ResetField(FillDead);
    AtGeneration(2, [this] {
        QTest::keyClick(window_->TrackBar1, Qt::Key_PageUp);
        QCOMPARE(StepDelay, 2);
        Press({7, 13});
        QCOMPARE(Cells[1][2], 1);
        QCOMPARE(SquareColor(1, 2), qRgb(0, 0, 0));
        AtGeneration(3, [this] {
            QCOMPARE(Cells[1][2], 0);  // a lone cell dies in the next generation
            QCOMPARE(SquareColor(1, 2), qRgb(255, 0, 0));
            Click(window_->ButtonStop);
        });
    });
    Click(window_->ButtonRun);
    QCOMPARE(Iteration, 3);
}

void MainWindowTest::CloseDuringARunEndsIt() {
    window_->show();
    ResetField(FillRandom);
    AtGeneration(3, [this] { window_->close(); });
    Click(window_->ButtonRun);
    QCOMPARE(Iteration, 3);
    QVERIFY(!window_->isVisible());
    QVERIFY(!RunInProgress());
}

void MainWindowTest::ErrorInAHandlerIsShownAndPassedOver() {
    // A scale of 0 no longer arises in use; set here, it makes the painter fail
    // at the first birth of a tick.
    const ErrorBoxes boxes;
    ResetField(FillDead);
    Press({50, 50});
    Press({55, 50});
    Press({60, 50});
    ColorScale = 0;
    Click(window_->ButtonStep);
    QCOMPARE(boxes.texts, QStringList{"Division by zero"});
    QCOMPARE(Iteration, 1);      // the failed tick counted
    QCOMPARE(Cells[10][10], 1);  // but left the field at its old generation
    QCOMPARE(window_->EditIterations->text(), QString(" 0"));

    Click(window_->ButtonRun);  // the error ends the run as well
    QCOMPARE(boxes.texts.size(), 2);
    QVERIFY(!RunInProgress());
    QVERIFY(!StopFlag);

    Click(window_->ButtonReColor);  // the program goes on
    QCOMPARE(ColorScale, 2);
    QCOMPARE(Cells[10][10], 1);
    QCOMPARE(SquareColor(10, 10), qRgb(0x80, 0xFF, 0));  // value 1 at scale 2
    QCOMPARE(boxes.texts.size(), 2);
}

void MainWindowTest::ErrorInAPressIsShownAndPassedOver() {
    // A press on the field repaints it, which fails at a scale of 0.
    ResetField(FillAlive);
    ColorScale = 0;
    const ErrorBoxes boxes;
    Press({7, 13});
    QCOMPARE(boxes.texts, QStringList{"Division by zero"});
    QCOMPARE(Cells[1][2], 0);  // the press toggled its cell all the same
}

void MainWindowTest::ErrorDuringStartUpIsShownAndEndsTheProgram() {
    auto* application = static_cast<TApplication*>(qApp);
    const ErrorBoxes boxes;
    int ranOn = 0;
    QCOMPARE(application->Run([&] {
        ++ranOn;
        throw std::runtime_error("start-up failed");
    }),
             0);
    QCOMPARE(application->Run([] { throw 42; }), 0);
    QCOMPARE(ranOn, 1);
    QCOMPARE(boxes.texts, (QStringList{"start-up failed", ""}));
}

void MainWindowTest::ErrorAfterStartUpIsShownAndTheProgramGoesOn() {
    auto* application = static_cast<TApplication*>(qApp);
    const ErrorBoxes boxes;
    window_->show();         // the box closed is not the last window
    ResetField(FillRandom);  // with births, which a scale of 0 fails to paint
    ColorScale = 0;
    // Once the start-up has returned, inside the event loop: a Step's error,
    // and once its box is closed, the loop ends from inside.
    bool wentOn = false;
    QTimer ender;
    ender.callOnTimeout([&] {
        if (!boxes.texts.isEmpty() && QApplication::activeModalWidget() == nullptr) {
            wentOn = true;
            QCoreApplication::exit(0);
        }
    });
    QCOMPARE(application->Run([&] {
        QMetaObject::invokeMethod(window_->ButtonStep, &QPushButton::click, Qt::QueuedConnection);
        ender.start(10);
    }),
             0);
    QCOMPARE(boxes.texts, QStringList{"Division by zero"});
    QVERIFY(wentOn);
}

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
