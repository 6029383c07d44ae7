// A line edit painted ahead when its text changes, on Qt's offscreen platform
// (and, as a second CTest entry, at a scale factor of 2): the picture must
// show the box exactly as painting it then would, serve one repaint, and be
// set aside by anything that changes the box's looks in between.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "PaintAhead.h"
#include "PaintCounting.h"

namespace {

// A change of a box between a new text and its repaint.
struct Change {
    const char* name;
    std::function<void(QLineEdit&)> apply;
};

}  // namespace

class PaintAheadTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void ANewTextIsPaintedAtOnceAndServesTheNextRepaint();
    void AChangeInBetweenSetsThePictureAside();
    void ABoxWithTheFocusPaintsAsUsual();

  private:
    // The box's looks against a plain box given the same text and change.
    void CompareWithPlain(const Change& change = {"none", [](QLineEdit&) {}});

    std::unique_ptr<QWidget> window_;
    PaintCounting<QLineEdit>* box_ = nullptr;
    QLineEdit* plain_ = nullptr;
};

void PaintAheadTest::init() {
    window_ = std::make_unique<QWidget>();
    window_->resize(200, 100);
    // The window's first control takes the keyboard focus when it shows.
    (new QPushButton("OK", window_.get()))->setGeometry(100, 10, 60, 25);
    box_ = new PaintCounting<QLineEdit>(window_.get());
    box_->setGeometry(10, 10, 57, 21);
    plain_ = new QLineEdit(window_.get());
    plain_->setGeometry(10, 50, 57, 21);
    new PaintAhead(*box_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QCoreApplication::processEvents();
    QVERIFY(!box_->hasFocus());
}

void PaintAheadTest::cleanup() {
    window_.reset();
}

void PaintAheadTest::CompareWithPlain(const Change& change) {
    plain_->setText(box_->text());
    change.apply(*plain_);
    QCOMPARE(box_->grab().toImage(), plain_->grab().toImage());
}

void PaintAheadTest::ANewTextIsPaintedAtOnceAndServesTheNextRepaint() {
    // Pairs of ones are kerned; the largest count is the widest text.
    for (const char* text : {"1", "11", "1111", "7474", "2147483647", " 0"}) {
        const int before = box_->paints;
        box_->setText(QString::fromLatin1(text));
        QCOMPARE(box_->paints, before + 1);
        const QImage served = box_->grab().toImage();
        QCOMPARE(box_->paints, before + 1);
        plain_->setText(box_->text());
        QCOMPARE(served, plain_->grab().toImage());
        // One repaint only: the next paints afresh, the same.
        QCOMPARE(box_->grab().toImage(), served);
        QCOMPARE(box_->paints, before + 2);
    }
    // The window's own repaint takes the picture too.
    box_->setText("42");
    const int painted = box_->paints;
    box_->repaint();
    QCOMPARE(box_->paints, painted);
}

void PaintAheadTest::AChangeInBetweenSetsThePictureAside() {
    const std::vector<Change> changes{
        {"selection", [](QLineEdit& box) { box.setSelection(0, 2); }},
        {"cursor", [](QLineEdit& box) { box.setCursorPosition(1); }},
        {"alignment", [](QLineEdit& box) { box.setAlignment(Qt::AlignRight); }},
        {"frame", [](QLineEdit& box) { box.setFrame(false); }},
        {"margins", [](QLineEdit& box) { box.setTextMargins(6, 0, 0, 0); }},
        {"disabled", [](QLineEdit& box) { box.setEnabled(false); }},
        {"size", [](QLineEdit& box) { box.resize(80, 25); }},
        {"palette",
         [](QLineEdit& box) {
             QPalette yellow = box.palette();
             yellow.setColor(QPalette::Base, Qt::yellow);
             box.setPalette(yellow);
         }},
        {"font",
         [](QLineEdit& box) {
             QFont bold = box.font();
             bold.setBold(true);
             box.setFont(bold);
         }},
    };
    for (const Change& change : changes) {
        cleanup();
        init();
        box_->setText("1234");
        change.apply(*box_);
        const int painted = box_->paints;
        CompareWithPlain(change);
        if (QTest::currentTestFailed()) {
            qWarning("after a change of the %s", change.name);
            return;
        }
        QVERIFY2(box_->paints > painted, change.name);
    }
}

void PaintAheadTest::ABoxWithTheFocusPaintsAsUsual() {
    // Its cursor blinks without an event to the box.
    window_->activateWindow();
    box_->setFocus();
    QVERIFY(box_->hasFocus());
    const int before = box_->paints;
    box_->setText("99");
    QCOMPARE(box_->paints, before);
    box_->repaint();
    QCOMPARE(box_->paints, before + 1);
}

QTEST_MAIN(PaintAheadTest)
#include "PaintAheadTest.moc"
