// Time of one PaintAll and of one PaintChanges onto a see-through image of
// the window's size, as the window paints them, and of the repaint that each
// marks.
//
// The image is shown (on Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise) and has been drawn once, as in the window. Where a paint call is
// timed, the repaint it marked is carried out with the timing paused, so that
// every call marks its squares afresh; where the repaint is timed, the paint
// call before it is paused.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "Field.h"
#include "FieldPainter.h"
#include "Generation.h"
#include "PaintCounter.h"
#include "TImage.h"

namespace {

constexpr unsigned FieldSeed = 20240501;
constexpr int PictureWidth = FieldSize * CellPixels;
constexpr int PictureHeight = PictureWidth + 1;  // the key row below the field
constexpr std::int64_t CellsPerField = std::int64_t{FieldSize} * FieldSize;

// Counts the paint events the image receives.
PaintCounter Repaints;

// A grey picture whose bottom row is the see-through red.
QImage GreyPictureWithRedKeyRow() {
    QImage picture(PictureWidth, PictureHeight, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    for (int x = 0; x < PictureWidth; ++x) {
        picture.setPixel(x, PictureHeight - 1, qRgb(255, 0, 0));
    }
    return picture;
}

// Carries out the repaint that painting marked, as the window's next pass of
// event processing would.
void RepaintPending() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A half-full random field, the same on every run, after `generations`
// generations, with the next one computed into NextCells.
void PrepareGeneration(std::int64_t generations) {
    std::srand(FieldSeed);
    FillField(FillRandom);
    ColorScale = 5000;
    for (Iteration = 1; Iteration <= generations; ++Iteration) {
        ComputeNextGeneration();
        CommitGeneration();
    }
    ComputeNextGeneration();
}

std::int64_t ChangedCells() {
    std::int64_t changed = 0;
    for (std::int64_t i = 0; i < CellsPerField; ++i) {
        changed += (&Cells[0][0])[i] != (&NextCells[0][0])[i] ? 1 : 0;
    }
    return changed;
}

// Times `paint`, repainting in between, and reports the cells it paints and
// the repaints per call (1 when the call marks anything, else 0).
template <typename Paint>
void TimePainting(benchmark::State& state, Paint paint, std::int64_t cellsPainted) {
    PaintAll();
    RepaintPending();
    const std::int64_t repaintsBefore = Repaints.Count();
    for (auto _ : state) {
        paint();
        benchmark::ClobberMemory();
        state.PauseTiming();
        RepaintPending();
        state.ResumeTiming();
    }
    state.counters["cells"] = static_cast<double>(cellsPainted);
    state.counters["repaints"] = benchmark::Counter(
        static_cast<double>(Repaints.Count() - repaintsBefore), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * cellsPainted);
}

void BM_PaintAll(benchmark::State& state) {
    PrepareGeneration(0);
    TimePainting(state, PaintAll, CellsPerField);
}
BENCHMARK(BM_PaintAll)->Unit(benchmark::kMicrosecond);

// The changes of generation `after_generations + 1` of a random field, painted
// again and again without committing them.
void BM_PaintChanges(benchmark::State& state) {
    PrepareGeneration(state.range(0));
    TimePainting(state, PaintChanges, ChangedCells());
}
BENCHMARK(BM_PaintChanges)
    ->ArgName("after_generations")
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

// Times the repaint of what `paint` marked, `paint` itself paused.
template <typename Paint>
void TimeRepaint(benchmark::State& state, Paint paint) {
    PaintAll();
    RepaintPending();
    const std::int64_t repaintsBefore = Repaints.Count();
    for (auto _ : state) {
        state.PauseTiming();
        paint();
        state.ResumeTiming();
        RepaintPending();
    }
    state.counters["repaints"] = benchmark::Counter(
        static_cast<double>(Repaints.Count() - repaintsBefore), benchmark::Counter::kAvgIterations);
}

// The repaint of the whole field, as after a reset.
void BM_RepaintAll(benchmark::State& state) {
    PrepareGeneration(0);
    TimeRepaint(state, PaintAll);
}
BENCHMARK(BM_RepaintAll)->Unit(benchmark::kMicrosecond);

// The repaint of one generation's changes, as in a run: the rectangle that
// holds every changed cell.
void BM_RepaintGeneration(benchmark::State& state) {
    PrepareGeneration(state.range(0));
    TimeRepaint(state, PaintChanges);
}
BENCHMARK(BM_RepaintGeneration)
    ->ArgName("after_generations")
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

// A generation that changes nothing: an empty field stays empty.
void BM_PaintChangesNone(benchmark::State& state) {
    FillField(FillDead);
    ComputeNextGeneration();
    TimePainting(state, PaintChanges, ChangedCells());
}
BENCHMARK(BM_PaintChangesNone)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }

    TImage overlay;
    overlay.resize(PictureWidth, PictureHeight);
    overlay.setPicture(GreyPictureWithRedKeyRow());
    overlay.setTransparent(true);
    overlay.installEventFilter(&Repaints);
    overlay.show();
    RepaintPending();
    FieldCanvas = &overlay.Canvas;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
