// Run speed of the real window: how many generations per second a run with
// the slider at Fast shows, against how many times per second the same window
// can merely repaint its unchanged overlay.
//
//   run_speed_bench [--rounds N] [--seconds S] [--seed K] [--skip G] [--breakdown]
//                   [--native-box]
//
// Start it on an X server (bench/measure-run-speed starts a private Xvfb). It
// creates the application object and the main window, shows the window (which
// resets the field at random), waits until the window is exposed, then
// alternates N rounds (20 unless given) of phases of S seconds (0.5) each:
//   present  ImageGOL->update() and one pass of event processing, repeated:
//            the cost of showing a frame with nothing computed or painted;
//   run      the Run button's handler with StepDelay 0, stopped by a timer:
//            the run loop exactly as a person starts it, with no added work
//            per generation.
// With --breakdown two more phases show where a generation's time goes:
//   present+count  as present, and the Iterations box given a new number;
//   steps          the run loop's steps done here one by one, each timed.
// With --native-box the Iterations box gets an X window of its own
// (Qt::WA_NativeWindow), to compare how Qt sends such a window's frames.
// Every phase of round r starts from the same random field (seeded K + r):
// the field is reset before each phase, taken G generations on (0 unless
// given) without painting and painted whole, and the window then processes
// its events for a moment, so the moves of the reset's shake and its full
// repaint fall outside the timing. Half a second of a run covers about the first 500
// to 900 generations after a random reset, while the field is still busy;
// longer phases take in more of the field settled into few changes.
//
// Per phase it prints the rate, the repaints of the overlay and the PutImage
// requests (with their pixels) that reached the X server per frame, the CPU
// time of the main thread, of the whole process and, when VIVLINGS_XSERVER_PID
// names the server's process, of the X server. For the phases that compute
// generations it also prints the mean number of cells that changed per
// generation, found afterwards by replaying the generations from the starting
// field without painting.
#include <unistd.h>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Field.h"
#include "FieldPainter.h"
#include "Generation.h"
#include "PaintCounter.h"
#include "RunLoop.h"
#include "TApplication.h"
#include "Unit1.h"
#include "WindowSystem.h"
#include "XPushCounter.h"

namespace {

constexpr int SettleMilliseconds = 300;
constexpr int ExposeTimeoutMilliseconds = 20000;
constexpr std::int64_t CellsPerField = std::int64_t{FieldSize} * FieldSize;

struct Options {
    int rounds = 20;
    double seconds = 0.5;
    unsigned seed = 1;
    int skip = 0;
    bool breakdown = false;
    bool nativeBox = false;
};

Options ParseOptions(const QApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Run rate of the real window against its present-only rate.");
    parser.addHelpOption();
    const QCommandLineOption rounds("rounds", "Rounds of all phases.", "N", "20");
    const QCommandLineOption seconds("seconds", "Length of each phase.", "S", "0.5");
    const QCommandLineOption seed("seed", "The field of round r is seeded seed + r.", "K", "1");
    const QCommandLineOption skip("skip", "Each phase starts G generations after the reset.", "G",
                                  "0");
    const QCommandLineOption breakdown("breakdown", "Also time the run's steps one by one.");
    const QCommandLineOption nativeBox("native-box",
                                       "Give the Iterations box an X window of its own.");
    parser.addOptions({rounds, seconds, seed, skip, breakdown, nativeBox});
    parser.process(application);
    Options options;
    options.rounds = std::max(1, parser.value(rounds).toInt());
    options.seconds = std::max(0.1, parser.value(seconds).toDouble());
    options.seed = parser.value(seed).toUInt();
    options.skip = std::max(0, parser.value(skip).toInt());
    options.breakdown = parser.isSet(breakdown);
    options.nativeBox = parser.isSet(nativeBox);
    return options;
}

double CpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// User plus system time of another process, from /proc; nothing when it
// cannot be read.
std::optional<double> ProcessCpuSeconds(const std::string& pid) {
    std::ifstream file("/proc/" + pid + "/stat");
    std::string line;
    if (pid.empty() || !std::getline(file, line)) {
        return std::nullopt;
    }
    // The fields after the command name, which ends at the last ')': state is
    // the first of them, utime the 12th and stime the 13th.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string skipped;
    for (int i = 0; i < 11; ++i) {
        fields >> skipped;
    }
    long long user = 0;
    long long system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Everything a phase is judged by, taken before and after it.
struct Sample {
    double wall = 0;
    double mainThreadCpu = 0;
    double processCpu = 0;
    std::optional<double> serverCpu;
    std::int64_t paints = 0;
    XPushTotals pushes;
};

class Meter {
  public:
    Meter(const PaintCounter& paints, std::string serverPid)
        : paints_(paints), serverPid_(std::move(serverPid)) {
        clock_.start();
    }

    Sample Take() const {
        Sample sample;
        sample.wall = static_cast<double>(clock_.nsecsElapsed()) * 1e-9;
        sample.mainThreadCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        sample.processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        sample.serverCpu = ProcessCpuSeconds(serverPid_);
        sample.paints = paints_.Count();
        sample.pushes = XPushesSoFar();
        return sample;
    }

  private:
    const PaintCounter& paints_;
    std::string serverPid_;
    QElapsedTimer clock_;
};

// Seconds spent in each step of the generations of a `steps` phase.
struct StepSeconds {
    double compute = 0;  // counting, ComputeNextGeneration and CommitGeneration
    double paint = 0;    // PaintChanges
    double count = 0;    // the new number in the Iterations box
    double events = 0;   // the pass of event processing: repaint and flush
};

struct Phase {
    const char* name = "";
    Sample before;
    Sample after;
    std::int64_t frames = 0;   // present iterations or generations
    double changedCells = -1;  // mean per generation; negative when not known
    std::int64_t liveAtStart = -1;
    std::int64_t liveAtEnd = -1;
    std::optional<StepSeconds> steps;

    double Seconds() const { return after.wall - before.wall; }
    double Rate() const { return static_cast<double>(frames) / Seconds(); }
};

// Lets the window handle its events for a while: moves, exposures, repaints.
void ProcessEventsFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void WaitUntilExposed(const QWidget& window) {
    QElapsedTimer waited;
    waited.start();
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
        if (waited.elapsed() > ExposeTimeoutMilliseconds) {
            throw std::runtime_error("the window was not exposed in time");
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void RandomReset(unsigned seed, int skip) {
    std::srand(seed);
    ResetField(FillRandom);
    for (Iteration = 1; Iteration <= skip; ++Iteration) {
        ComputeNextGeneration();
        CommitGeneration();
    }
    Iteration = skip;
    if (skip > 0) {
        PaintAll();
    }
    ProcessEventsFor(SettleMilliseconds);
}

// Cells whose value differs between Cells and NextCells: what PaintChanges
// paints for the generation just computed.
std::int64_t ChangedCells() {
    std::int64_t changed = 0;
    const CellValue* current = &Cells[0][0];
    const CellValue* next = &NextCells[0][0];
    for (std::int64_t i = 0; i < CellsPerField; ++i) {
        changed += current[i] != next[i] ? 1 : 0;
    }
    return changed;
}

// Replays `generations` generations from `start` without painting and
// returns the mean number of cells changed per generation. Leaves the field
// as the phase left it, since the step depends on nothing else.
double MeanChangedCells(const CellBuffer& start, std::int64_t generations) {
    std::copy(&start[0][0], &start[0][0] + CellsPerField, &Cells[0][0]);
    std::int64_t changed = 0;
    for (std::int64_t g = 1; g <= generations; ++g) {
        Iteration = static_cast<std::int32_t>(g);
        ComputeNextGeneration();
        changed += ChangedCells();
        CommitGeneration();
    }
    return static_cast<double>(changed) /
           static_cast<double>(std::max<std::int64_t>(1, generations));
}

// Runs `body` until a timer of `milliseconds` fires, between two samples.
// The body returns the frames it made.
template <typename Body>
Phase Measure(const char* name, const Meter& meter, int milliseconds, Body body) {
    bool stop = false;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, [&stop] { stop = true; });
    Phase phase;
    phase.name = name;
    phase.before = meter.Take();
    phase.frames = body(stop);
    phase.after = meter.Take();
    return phase;
}

Phase MeasurePresent(const Meter& meter, int milliseconds) {
    return Measure("present", meter, milliseconds, [](const bool& stop) {
        std::int64_t frames = 0;
        while (!stop) {
            Form1->ImageGOL->update();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            ++frames;
        }
        return frames;
    });
}

Phase MeasurePresentWithCount(const Meter& meter, int milliseconds) {
    return Measure("present+count", meter, milliseconds, [](const bool& stop) {
        std::int64_t frames = 0;
        while (!stop) {
            Form1->ImageGOL->update();
            Form1->EditIterations->setText(QString::number(frames + 1));
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            ++frames;
        }
        return frames;
    });
}

// Fills in what a phase that computed generations from `start` did to the field.
void DescribeGenerations(Phase& phase, const CellBuffer& start) {
    phase.liveAtEnd = CountLiveCells();
    phase.changedCells = MeanChangedCells(start, phase.frames);
}

Phase MeasureRun(const Meter& meter, int milliseconds) {
    static CellBuffer start;
    std::copy(&Cells[0][0], &Cells[0][0] + CellsPerField, &start[0][0]);
    StepDelay = 0;
    Phase phase;
    phase.name = "run";
    phase.liveAtStart = CountLiveCells();
    const std::int32_t firstIteration = Iteration;
    // The timer ends the run as the Stop button does.
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, [] { Form1->ButtonStopClick(); });
    phase.before = meter.Take();
    Form1->ButtonRunClick();
    phase.after = meter.Take();
    phase.frames = Iteration - firstIteration;
    DescribeGenerations(phase, start);
    return phase;
}

double SecondsBetween(std::chrono::steady_clock::time_point from,
                      std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The run loop's steps, in its order, each timed: Tick and the pass of event
// processing that follows it, with StepDelay 0. A copy of RunLoop.cpp's
// steps, to be kept in line with them; the run phase next to it shows whether
// the two still take the same time.
void TimedTick(StepSeconds& seconds) {
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    if (Iteration < std::numeric_limits<std::int32_t>::max()) {
        ++Iteration;
    }
    ComputeNextGeneration();
    const auto computed = Clock::now();
    PaintChanges();
    const auto painted = Clock::now();
    CommitGeneration();
    const auto committed = Clock::now();
    Form1->EditIterations->setText(QString::number(Iteration));
    const auto counted = Clock::now();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const auto processed = Clock::now();
    seconds.compute += SecondsBetween(begin, computed) + SecondsBetween(painted, committed);
    seconds.paint += SecondsBetween(computed, painted);
    seconds.count += SecondsBetween(committed, counted);
    seconds.events += SecondsBetween(counted, processed);
}

Phase MeasureSteps(const Meter& meter, int milliseconds) {
    static CellBuffer start;
    std::copy(&Cells[0][0], &Cells[0][0] + CellsPerField, &start[0][0]);
    StepDelay = 0;
    const std::int64_t liveAtStart = CountLiveCells();
    StepSeconds seconds;
    Phase phase = Measure("steps", meter, milliseconds, [&seconds](const bool& stop) {
        std::int64_t frames = 0;
        while (!stop) {
            TimedTick(seconds);
            ++frames;
        }
        return frames;
    });
    phase.steps = seconds;
    phase.liveAtStart = liveAtStart;
    DescribeGenerations(phase, start);
    return phase;
}

void PrintPhase(int round, const Phase& phase) {
    const double seconds = phase.Seconds();
    const auto frames = static_cast<double>(std::max<std::int64_t>(1, phase.frames));
    const XPushTotals pushes = phase.after.pushes - phase.before.pushes;
    std::printf(
        "round %d %-13s %6.3f s %7lld frames %7.1f /s | overlay paints/frame %.3f"
        " | X puts/frame %.2f (%.2f shm), %.0f px/frame | CPU: main thread %3.0f%%,"
        " process %3.0f%%",
        round, phase.name, seconds, static_cast<long long>(phase.frames), phase.Rate(),
        static_cast<double>(phase.after.paints - phase.before.paints) / frames,
        static_cast<double>(pushes.requests) / frames,
        static_cast<double>(pushes.sharedRequests) / frames,
        static_cast<double>(pushes.pixels) / frames,
        100 * (phase.after.mainThreadCpu - phase.before.mainThreadCpu) / seconds,
        100 * (phase.after.processCpu - phase.before.processCpu) / seconds);
    if (phase.before.serverCpu && phase.after.serverCpu) {
        std::printf(", X server %3.0f%%",
                    100 * (*phase.after.serverCpu - *phase.before.serverCpu) / seconds);
    }
    if (phase.changedCells >= 0) {
        std::printf(" | changed cells/generation %.0f, live cells %lld -> %lld", phase.changedCells,
                    static_cast<long long>(phase.liveAtStart),
                    static_cast<long long>(phase.liveAtEnd));
    }
    if (phase.steps) {
        std::printf(
            " | us/generation: compute %.1f, paint changes %.1f, count box %.1f,"
            " events %.1f",
            1e6 * phase.steps->compute / frames, 1e6 * phase.steps->paint / frames,
            1e6 * phase.steps->count / frames, 1e6 * phase.steps->events / frames);
    }
    std::printf("\n");
    std::fflush(stdout);
}

// The phases of one kind, one per round.
using Series = std::vector<Phase>;

// All frames of the phases over all their time.
double OverallRate(const Series& phases) {
    double seconds = 0;
    std::int64_t frames = 0;
    for (const Phase& phase : phases) {
        seconds += phase.Seconds();
        frames += phase.frames;
    }
    return static_cast<double>(frames) / seconds;
}

// A per-generation figure averaged over every generation of the phases.
template <typename PerPhase>
double MeanPerFrame(const Series& phases, PerPhase total) {
    double sum = 0;
    std::int64_t frames = 0;
    for (const Phase& phase : phases) {
        sum += total(phase);
        frames += phase.frames;
    }
    return sum / static_cast<double>(std::max<std::int64_t>(1, frames));
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double MeanChangedCells(const Series& phases) {
    return MeanPerFrame(phases, [](const Phase& phase) {
        return phase.changedCells * static_cast<double>(phase.frames);
    });
}

void PrintBreakdown(const Series& presentWithCount, const Series& steps) {
    std::printf("present+count rate: %.1f frames/s\n", OverallRate(presentWithCount));
    // step: a member of StepSeconds
    const auto micro = [&steps](auto step) {
        return 1e6 * MeanPerFrame(steps, [step](const Phase& phase) { return *phase.steps.*step; });
    };
    std::printf(
        "steps rate:         %.1f generations/s (%.0f changed cells per generation);"
        " us per generation: compute %.1f, paint changes %.1f, count box %.1f,"
        " events %.1f\n",
        OverallRate(steps), MeanChangedCells(steps), micro(&StepSeconds::compute),
        micro(&StepSeconds::paint), micro(&StepSeconds::count), micro(&StepSeconds::events));
}

// CPU time per frame of the main thread and of the X server, in
// microseconds; the server's is negative when it is not known.
struct CpuPerFrame {
    double main = 0;
    double server = -1;
};

CpuPerFrame MeanCpuPerFrame(const Series& phases) {
    CpuPerFrame cpu;
    cpu.main = 1e6 * MeanPerFrame(phases, [](const Phase& phase) {
                   return phase.after.mainThreadCpu - phase.before.mainThreadCpu;
               });
    const bool serverKnown = std::all_of(phases.begin(), phases.end(), [](const Phase& phase) {
        return phase.before.serverCpu && phase.after.serverCpu;
    });
    if (serverKnown) {
        cpu.server = 1e6 * MeanPerFrame(phases, [](const Phase& phase) {
                         return *phase.after.serverCpu - *phase.before.serverCpu;
                     });
    }
    return cpu;
}

// CPU time per frame depends much less than the rates on what else the
// machine runs at the time. It does not add up to the frame's time: the run
// computes and paints a generation while the X server still copies the
// previous frame, which the present-only loop cannot overlap with anything.
void PrintCpuComparison(const Series& present, const Series& runs) {
    const CpuPerFrame presentCpu = MeanCpuPerFrame(present);
    const CpuPerFrame runCpu = MeanCpuPerFrame(runs);
    std::printf("CPU per frame (us):  present: main thread %.0f", presentCpu.main);
    if (presentCpu.server >= 0) {
        std::printf(", X server %.0f", presentCpu.server);
    }
    std::printf("; run: main thread %.0f", runCpu.main);
    if (runCpu.server >= 0) {
        std::printf(", X server %.0f", runCpu.server);
    }
    std::printf("\n");
}

void PrintSummary(const Series& present, const Series& runs) {
    const double presentRate = OverallRate(present);
    const double runRate = OverallRate(runs);
    std::vector<double> ratios;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        ratios.push_back(runs[r].Rate() / present[r].Rate());
    }
    std::printf("present-only rate:  %.1f frames/s\n", presentRate);
    std::printf("run rate:           %.1f generations/s (%.0f changed cells per generation)\n",
                runRate, MeanChangedCells(runs));
    std::printf("ratio run / present: %.3f overall, %.3f median of rounds, rounds %.3f to %.3f\n",
                runRate / presentRate, Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    PrintCpuComparison(present, runs);
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own start: the same window system, chosen the same way.
    PrepareDisplay();
    TApplication application(argc, argv);
    WatchDisplay();
    const Options options = ParseOptions(application);
    const int milliseconds = static_cast<int>(options.seconds * 1000);

    PaintCounter paints;
    TForm1 window;
    if (options.nativeBox) {
        window.EditIterations->setAttribute(Qt::WA_NativeWindow);
    }
    window.ImageGOL->installEventFilter(&paints);
    window.show();
    WaitUntilExposed(window);
    ProcessEventsFor(SettleMilliseconds);

    const Meter meter(paints, qEnvironmentVariable("VIVLINGS_XSERVER_PID").toStdString());
    Series present;
    Series presentWithCount;
    Series runs;
    Series steps;
    const auto record = [](Series& series, int round, Phase phase) {
        PrintPhase(round, phase);
        series.push_back(std::move(phase));
    };
    for (int round = 1; round <= options.rounds; ++round) {
        const unsigned seed = options.seed + static_cast<unsigned>(round);
        RandomReset(seed, options.skip);
        record(present, round, MeasurePresent(meter, milliseconds));
        if (options.breakdown) {
            RandomReset(seed, options.skip);
            record(presentWithCount, round, MeasurePresentWithCount(meter, milliseconds));
        }
        RandomReset(seed, options.skip);
        record(runs, round, MeasureRun(meter, milliseconds));
        if (options.breakdown) {
            RandomReset(seed, options.skip);
            record(steps, round, MeasureSteps(meter, milliseconds));
        }
    }
    if (options.breakdown) {
        PrintBreakdown(presentWithCount, steps);
    }
    PrintSummary(present, runs);
    return 0;
}
