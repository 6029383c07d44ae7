// What the display check adds to the program's start: the capture of the
// standard error around each connection it tries (a file in memory and a
// watcher process), and the whole check against the display this benchmark
// is started on (DISPLAY, WAYLAND_DISPLAY, as the program would be).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "StandardErrorCapture.h"
#include "WindowSystem.h"

namespace {

void BM_StandardErrorCaptureTaken(benchmark::State& state) {
    const std::string line = "Authorization required, but no authorization protocol specified\n";
    for (auto _ : state) {
        StandardErrorCapture capture;
        benchmark::DoNotOptimize(write(STDERR_FILENO, line.data(), line.size()));
        benchmark::DoNotOptimize(capture.Taken());
    }
}
BENCHMARK(BM_StandardErrorCaptureTaken)->Unit(benchmark::kMicrosecond);

void BM_DisplayCheck(benchmark::State& state) {
    for (auto _ : state) {
        const DisplayCheck display;
        if (!display) {
            state.SkipWithError(display.Failure().c_str());
            break;
        }
    }
}
BENCHMARK(BM_DisplayCheck)->Unit(benchmark::kMicrosecond);

}  // namespace
