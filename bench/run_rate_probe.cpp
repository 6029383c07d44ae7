// Measures from outside how many generations a second the program computes
// at Fast, the slider's default: on a dead field it presses the cells of an
// R-pentomino, presses Run, and Stop a given time later, then reads the field
// from the screen and finds which generation of the pentomino it shows by
// computing them one by one. The pentomino grows for hundreds of generations
// without showing one field twice, so a field names its generation; a run
// that took it into a repeating field is reported as such, not counted.
//
//   run_rate_probe [--runs N] [--run-ms T] -- PROGRAM [ARGUMENTS...]
//
// Starts PROGRAM on the X server named by DISPLAY and prints one line per run,
//   generations=G run_ms=M per_second=R
// then the median of R. Exits with 1 when the window does not come up.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BmpReader.h"
#include "ChildProcess.h"
#include "Life.h"
#include "Poll.h"
#include "Vivlings.h"

namespace {

using namespace e2e;
using monkey::Liveness;
using monkey::LivenessOf;
using monkey::NextGeneration;
using xclient::MouseButton;
using xclient::WindowId;
using xclient::XClient;
using Clock = std::chrono::steady_clock;

struct Options {
    int runs = 5;
    int runMs = 300;
    std::vector<std::string> command;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) {
            throw std::invalid_argument(name + " needs a value");
        }
        const int value = std::stoi(argv[++i]);
        if (name == "--runs") {
            options.runs = value;
        } else if (name == "--run-ms") {
            options.runMs = value;
        } else {
            throw std::invalid_argument("unknown option " + name);
        }
    }
    for (++i; i < argc; ++i) {
        options.command.emplace_back(argv[i]);
    }
    if (options.command.empty()) {
        throw std::invalid_argument("no program given after --");
    }
    return options;
}

class Window {
  public:
    Window(const XClient& x, Rect inside, const Image& deadPicture)
        : x_(x), inside_(inside), deadPicture_(deadPicture) {}

    void Press(Point at) const {
        x_.Click({inside_.x + at.x, inside_.y + at.y}, MouseButton::Left);
    }
    FieldView Read() const {
        return FieldView(x_.Grab({inside_.x + FieldArea.x, inside_.y + FieldArea.y, FieldArea.width,
                                  FieldArea.height}),
                         deadPicture_);
    }
    // The field once two reads a moment apart agree.
    Liveness Settled() const {
        FieldView last = Read();
        WaitUntil([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const FieldView now = Read();
            const bool same = now == last && now.Count(Look::Mixed) == 0;
            last = now;
            return same;
        });
        return LivenessOf(last);
    }

  private:
    const XClient& x_;
    Rect inside_;
    const Image& deadPicture_;
};

// Which generation of `start` the field is, up to `most`; -1 when none is,
// or when the field is one that repeats (then no count holds).
int GenerationOf(const Liveness& field, Liveness start, int most) {
    for (int generation = 0; generation <= most; ++generation) {
        if (start == field) {
            const Liveness two = NextGeneration(NextGeneration(start));
            return two == field ? -1 : generation;
        }
        start = NextGeneration(start);
    }
    return -1;
}

int Probe(const Options& options) {
    const char* display = std::getenv("DISPLAY");
    const XClient x(display != nullptr ? display : "");
    const Image deadPicture = DeadFieldPicture(ReadBmp24(VIVLINGS_PHOTOGRAPH));
    SpawnOptions spawn;
    spawn.arguments = options.command;
    spawn.environment = EnvironmentWith({}, {});
    spawn.outputPath = "/dev/null";
    ChildProcess program(spawn);

    std::optional<WindowId> window;
    if (!WaitUntil([&] {
            window = x.FindTopLevel(Caption);
            return window && x.IsOnScreen(*window);
        })) {
        std::cerr << "run_rate_probe: no window came up\n";
        return 1;
    }
    const auto inside = x.ScreenRect(*window);
    const Window form(x, *inside, deadPicture);

    const std::vector<Cell> pentomino = {{51, 49}, {52, 49}, {50, 50}, {51, 50}, {51, 51}};
    std::vector<double> rates;
    for (int run = 0; run < options.runs; ++run) {
        form.Press(control::Dead.Center());
        WaitUntil([&] { return form.Read().AllLook(Look::Photograph); });
        for (const Cell cell : pentomino) {
            form.Press(CellCenter(cell));
        }
        const Liveness start = form.Settled();
        const auto started = Clock::now();
        form.Press(control::Run.Center());
        std::this_thread::sleep_for(std::chrono::milliseconds(options.runMs));
        form.Press(control::Stop.Center());
        const auto stopped = Clock::now();
        const Liveness field = form.Settled();
        const double ms = std::chrono::duration<double, std::milli>(stopped - started).count();
        const int generations = GenerationOf(field, start, 20000);
        if (generations < 0) {
            std::printf("run %d: the field repeats or is no generation of the start; not counted\n",
                        run + 1);
            continue;
        }
        const double rate = generations * 1000.0 / ms;
        std::printf("generations=%d run_ms=%.0f per_second=%.0f\n", generations, ms, rate);
        rates.push_back(rate);
    }
    program.Terminate(std::chrono::milliseconds(2000));
    if (rates.empty()) {
        return 1;
    }
    std::sort(rates.begin(), rates.end());
    std::printf("median per_second=%.0f over %zu runs\n", rates[rates.size() / 2], rates.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Probe(ParseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::cerr << "run_rate_probe: " << error.what() << "\n";
        return 2;
    }
}
