// What the main window gives a screen reader, read from Qt's accessible
// interfaces on the offscreen platform: the roles and names, the Iterations
// label's relation, the slider's value, and the field as one image that
// describes its cells when asked.
#include <QAccessible>
#include <QtTest>
#include <memory>

#include "Field.h"
#include "TApplication.h"
#include "Unit1.h"

namespace {

// Qt caches the interface and owns it, so callers never delete it. Asking again for the same
// living object gives the same pointer, which is why the tests can compare interfaces by address.
QAccessibleInterface* Interface(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

QList<QAccessibleInterface*> Children(const QAccessibleInterface* parent) {
    QList<QAccessibleInterface*> children;
    for (int i = 0; i < parent->childCount(); ++i) {
        children.append(parent->child(i));
    }
    return children;
}

// The filter is handed to relations(), so the kind in each returned pair adds nothing and is
// dropped. The result holds the objects at the other end of the relation, not the one asked.
QList<QAccessibleInterface*> Related(const QAccessibleInterface* from,
                                     QAccessible::Relation relation) {
    QList<QAccessibleInterface*> related;
    for (const auto& [target, kind] : from->relations(relation)) {
        related.append(target);
    }
    return related;
}

// Presses Step the way a screen reader does, through the button's press
// action, which clicks it a moment later; returns once the generation is done.
bool StepThroughAction() {
    // Taken before the press, so the wait below ends on exactly one more generation, whatever
    // number the run started from.
    const std::int32_t before = Iteration;
    Interface(Form1->ButtonStep)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    // qWaitFor keeps processing events, which the delayed click needs to arrive at all. It gives
    // false when its timeout passes first, so a step that never happens fails the caller's QVERIFY
    // instead of hanging.
    return QTest::qWaitFor([before] { return Iteration == before + 1; });
}

}  // namespace

// Qt Test runs the private slots in the order declared, with init and cleanup around each test
// function and around each row of a _data table. So every row gets a fresh window, while globals
// such as Iteration carry over unless a test sets them.
class AccessibilityTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void ControlsHaveTheirRolesAndNames_data();
    void ControlsHaveTheirRolesAndNames();
    void IterationsLabelNamesItsBox();
    void SliderGivesThePauseInMilliseconds();
    void WindowShowsTheFieldAndLeavesOutThePhotograph();
    void FieldIsAnImageWithoutActions();
    void FieldDescribesItsCellsAndGeneration_data();
    void FieldDescribesItsCellsAndGeneration();

  private:
    std::unique_ptr<TForm1> window_;
};

void AccessibilityTest::init() {
    // These globals outlive the window. The slider test leaves StepDelay at another value, so it
    // goes back to 0 before the next form is built.
    StopFlag = false;
    StepDelay = 0;
    window_ = std::make_unique<TForm1>();
}

void AccessibilityTest::cleanup() {
    // Destroys the old form here. Left to the assignment in init, the new form would be built
    // while the old one still existed.
    window_.reset();
}

// Each row's tag is also the object name by which the test finds the control, so a tag must match
// that name exactly.
void AccessibilityTest::ControlsHaveTheirRolesAndNames_data() {
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("TForm1") << QAccessible::Window
                            << " Vivlings - with a Background - Colored by Age - Shaken";
    QTest::newRow("ImageGOL") << QAccessible::Graphic << "Field";
    QTest::newRow("Label1") << QAccessible::StaticText << "Iterations";
    QTest::newRow("EditIterations") << QAccessible::EditableText << "Iterations";
    QTest::newRow("TrackBar1") << QAccessible::Slider << "Pause after each generation";
    QTest::newRow("ButtonRun") << QAccessible::PushButton << "Run";
    QTest::newRow("ButtonStep") << QAccessible::PushButton << "Step";
    QTest::newRow("ButtonStop") << QAccessible::PushButton << "Stop";
    QTest::newRow("ButtonRandom") << QAccessible::PushButton << "Random";
    QTest::newRow("ButtonDead") << QAccessible::PushButton << "Dead";
    QTest::newRow("ButtonAlive") << QAccessible::PushButton << "Alive";
    QTest::newRow("ButtonReColor") << QAccessible::PushButton << "Re-Color";
}

void AccessibilityTest::ControlsHaveTheirRolesAndNames() {
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    const QString objectName = QTest::currentDataTag();
    // findChild searches only below the window, never the window itself, so the form's own row
    // needs the separate case.
    QObject* const object = objectName == window_->objectName()
                                ? window_.get()
                                : window_->findChild<QObject*>(objectName);
    QVERIFY(object != nullptr);
    const QAccessibleInterface* const control = Interface(object);
    QVERIFY(control != nullptr);
    QCOMPARE(control->role(), role);
    QCOMPARE(control->text(QAccessible::Name), name);
}

void AccessibilityTest::IterationsLabelNamesItsBox() {
    QAccessibleInterface* const label = Interface(window_->Label1);
    QAccessibleInterface* const box = Interface(window_->EditIterations);
    // Both directions are checked: the box reports the label as its Label, and the label reports
    // the box as Labelled. Comparing with one-element lists also rules out further targets.
    QCOMPARE(Related(box, QAccessible::Label), QList{label});
    QCOMPARE(Related(label, QAccessible::Labelled), QList{box});
    QCOMPARE(box->text(QAccessible::Value), QString(" 0"));
}

void AccessibilityTest::SliderGivesThePauseInMilliseconds() {
    QAccessibleInterface* const slider = Interface(window_->TrackBar1);
    QCOMPARE(slider->text(QAccessible::Description),
             QString("In milliseconds, from 0 (Fast) to 200 (Slow)"));
    QAccessibleValueInterface* const value = slider->valueInterface();
    // An object without a numeric value has no value interface; QVERIFY leaves the test here,
    // before the pointer is used.
    QVERIFY(value != nullptr);
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 200);
    QCOMPARE(value->currentValue().toInt(), 0);

    // Moved by a screen reader, the slider sets the pause like a drag does.
    value->setCurrentValue(120);
    QCOMPARE(window_->TrackBar1->value(), 120);
    QCOMPARE(StepDelay, 120);
    // Now the other way round: the control is moved and the interface obtained earlier must report
    // the new value, so it may not hold a copy of the old one.
    window_->TrackBar1->setValue(35);
    QCOMPARE(value->currentValue().toInt(), 35);
}

void AccessibilityTest::WindowShowsTheFieldAndLeavesOutThePhotograph() {
    window_->show();  // a hidden control has no place on the screen
    const QAccessibleInterface* const window = Interface(window_.get());
    QAccessibleInterface* const field = Interface(window_->ImageGOL);
    const QList<QAccessibleInterface*> children = Children(window);
    QVERIFY(children.contains(field));
    QVERIFY(!children.contains(Interface(window_->ImageBackground)));
    // Every other control of the window stays, in the order of the form.
    QList<QObject*> shown;
    for (const QAccessibleInterface* child : children) {
        shown.append(child->object());
    }
    QList<QObject*> expected;
    // children() also holds objects that are not widgets, such as layouts; these have no place in
    // the expected list. Comparing lists rather than sets checks the order too.
    for (QObject* control : window_->children()) {
        if (control->isWidgetType() && control != window_->ImageBackground) {
            expected.append(control);
        }
    }
    QCOMPARE(shown, expected);
    // Walks the tree back: each child must name the window as its parent and be found at the index
    // it was fetched from, or a screen reader could lose its place.
    for (int i = 0; i < children.size(); ++i) {
        QCOMPARE(window->indexOfChild(children[i]), i);
        QCOMPARE(children[i]->parent(), window);
    }
    // The photograph's own interface can still be queried, but the window must not count it as a
    // child, which -1 says.
    QCOMPARE(window->indexOfChild(Interface(window_->ImageBackground)), -1);

    // A point over the field finds the field, not the photograph beneath it.
    const QPoint overField = window_->ImageGOL->mapToGlobal(QPoint(250, 250));
    QCOMPARE(window->childAt(overField.x(), overField.y()), field);
}

void AccessibilityTest::FieldIsAnImageWithoutActions() {
    window_->show();
    QAccessibleInterface* const field = Interface(window_->ImageGOL);
    // A press toggles a cell with the mouse only; the field offers no action.
    QVERIFY(field->actionInterface() == nullptr ||
            field->actionInterface()->actionNames().isEmpty());
    QVERIFY(!field->state().focusable);
    // rect() is in screen coordinates, hence the mapping. The width is 100 cells of 5 pixels; the
    // height is one pixel row more than the cells take.
    QCOMPARE(field->rect(), QRect(window_->ImageGOL->mapToGlobal(QPoint(0, 0)), QSize(500, 501)));
}

void AccessibilityTest::FieldDescribesItsCellsAndGeneration_data() {
    QTest::addColumn<int>("fill");
    QTest::addColumn<QList<QPoint>>("toggled");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("description");
    QTest::newRow("all dead") << FillDead << QList<QPoint>{} << 0
                              << "100 by 100 cells, 0 alive, generation 0";
    QTest::newRow("all alive") << FillAlive << QList<QPoint>{} << 0
                               << "100 by 100 cells, 10000 alive, generation 0";
    // On the full wrapped field each 3 x 3 block holds 9 live cells, neither 3 nor 4, so no cell
    // survives the first step.
    QTest::newRow("all alive, then crowded out")
        << FillAlive << QList<QPoint>{} << 1 << "100 by 100 cells, 0 alive, generation 1";
    // Three cells of a square grow into the whole square, which then stays.
    QTest::newRow("three cells grow to a block")
        << FillDead << QList<QPoint>{{10, 10}, {11, 10}, {10, 11}} << 1
        << "100 by 100 cells, 4 alive, generation 1";
    // Rows 99 and 0 touch across the edge, so these three are a square lacking (99, 0). That cell
    // has three live neighbors and is born in the first step; then each cell of the square sees a
    // block of 4 and stays through the other two.
    QTest::newRow("a block after three generations")
        << FillDead << QList<QPoint>{{98, 99}, {99, 99}, {98, 0}} << 3
        << "100 by 100 cells, 4 alive, generation 3";
}

void AccessibilityTest::FieldDescribesItsCellsAndGeneration() {
    QFETCH(int, fill);
    QFETCH(QList<QPoint>, toggled);
    QFETCH(int, steps);
    QFETCH(QString, description);
    // The description includes the generation, and earlier rows have advanced it, so it restarts
    // at 0. The field is filled before the toggles, which would otherwise be overwritten.
    Iteration = 0;
    FillField(fill);
    for (const QPoint cell : toggled) {
        ToggleCell(cell.x(), cell.y());
    }
    for (int step = 0; step < steps; ++step) {
        // Waits for each generation before pressing again, so presses cannot overlap; a timeout
        // ends the test at once.
        QVERIFY(StepThroughAction());
    }
    // Rows with 0 steps read this right after the direct changes to the field, with no events
    // processed between, so the text must come from the current cells.
    QCOMPARE(Interface(window_->ImageGOL)->text(QAccessible::Description), description);
}

// Written out because the window needs a TApplication, which must exist before any widget. The
// test object is declared after it and so is destroyed first. qExec returns the number of
// failures, making the exit code nonzero when a test fails.
int main(int argc, char** argv) {
    TApplication application(argc, argv);
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AccessibilityTest.moc"
