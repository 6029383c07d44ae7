#include "RunLoop.h"

#include <QCoreApplication>
#include <QThread>
#include <limits>

#include "Field.h"
#include "FieldPainter.h"
#include "Generation.h"
#include "Shake.h"
#include "Unit1.h"

namespace {

bool Running = false;

// Marks a run for as long as its loop executes, also when a tick throws.
class RunMark {
  public:
    RunMark() { Running = true; }
    ~RunMark() { Running = false; }
    RunMark(const RunMark&) = delete;
    RunMark& operator=(const RunMark&) = delete;
};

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
    const RunMark mark;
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
