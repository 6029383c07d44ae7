#include "RunLoop.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QThread>
#include <limits>

#include "Field.h"
#include "FieldPainter.h"
#include "Generation.h"
#include "Unit1.h"

namespace {

bool Running = false;

}  // namespace

void Tick() {
    // The count stops at its largest value instead of overflowing.
    if (Iteration < std::numeric_limits<std::int32_t>::max()) {
        ++Iteration;
    }
    ComputeNextGeneration();
    PaintChanges();  // must see the old generation in Cells
    CommitGeneration();
    Form1->EditIterations->setText(QString::number(Iteration));
    if (StepDelay > 0) {
        QThread::msleep(static_cast<unsigned long>(StepDelay));
    }
}

bool RunInProgress() {
    return Running;
}

void RunLoop() {
    if (Running) {
        return;
    }
    Running = true;
    const auto ended = qScopeGuard([] { Running = false; });  // also when a tick throws
    while (!StopFlag) {
        Tick();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void ResetField(std::int32_t kind) {
    Iteration = 0;
    ColorScale = 5000;
    ShakeWindow();
    FillField(kind);
    PaintAll();
}

void ShakeWindow() {
    constexpr int passes = 5;
    constexpr int largestStep = 10;
    // Each move reads the current position and sets the new one; nothing is
    // saved and restored, and no event is processed in between.
    for (int pass = 0; pass < passes; ++pass) {
        for (int d = largestStep; d >= 1; --d) {
            Form1->SetTop(Form1->Top() + d);
            Form1->SetLeft(Form1->Left() + d);
            Form1->SetTop(Form1->Top() - d);
            Form1->SetLeft(Form1->Left() - d);
        }
    }
}
