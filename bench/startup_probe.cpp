// Measures how long a program takes from its start until its window shows its
// random field on the screen.
//
//   startup_probe [--caption TEXT] [--min-cells N] [--timeout-ms T]
//                 [--child-output FILE] [--end-server PID] -- PROGRAM [ARGUMENTS...]
//
// Connects to the X server named by DISPLAY first, then takes the time and
// starts PROGRAM with the same environment. It polls the server until a
// top-level window whose _NET_WM_NAME (or, lacking one, WM_NAME) is exactly
// TEXT is viewable (mapped), then until the window's field (client pixels (20, 20) to
// (519, 519), read from the screen) holds at least N cells drawn as black
// 5 x 5 squares, the color of a cell newly set alive, and at least N that are
// not: a random field, not a black area (as a plain Xvfb shows where nothing
// has been drawn yet). Then it stops the
// program with SIGTERM and prints one line:
//   mapped_ms=M painted_ms=P black_cells=B read_ms=R
// the times counted from just before the program was started; R is how long
// the last look at the field took, the resolution of P. It exits with
// 1 when the program ends first or T milliseconds pass.
//
// With --end-server, it then kills the X server (SIGKILL to PID) instead of
// stopping the program, waits for the program to end and adds to the line
//   lost_ms=L exit=E
// L the time from the kill to the program's end, E its exit code (or 128 plus
// the signal that ended it); it exits with 1 when the program is still
// running after T milliseconds.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "xclient/XClient.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FieldOffset = 20;  // the field's corner in the window's client area
constexpr int CellPixels = 5;
constexpr int FieldCells = 100;
constexpr int FieldPixels = FieldCells * CellPixels;
constexpr auto PollPause = std::chrono::milliseconds(1);

struct Options {
    std::string caption = " Vivlings - with a Background - Colored by Age - Shaken";
    int minCells = 2000;
    int timeoutMs = 30000;
    std::string childOutput = "/dev/null";
    pid_t serverToEnd = 0;
    std::vector<std::string> command;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) {
            throw std::runtime_error("option " + name + " needs a value");
        }
        const std::string value = argv[++i];
        if (name == "--caption") {
            options.caption = value;
        } else if (name == "--min-cells") {
            options.minCells = std::stoi(value);
        } else if (name == "--timeout-ms") {
            options.timeoutMs = std::stoi(value);
        } else if (name == "--child-output") {
            options.childOutput = value;
        } else if (name == "--end-server") {
            options.serverToEnd = std::stoi(value);
        } else {
            throw std::runtime_error("unknown option " + name);
        }
    }
    for (++i; i < argc; ++i) {
        options.command.emplace_back(argv[i]);
    }
    if (options.command.empty()) {
        throw std::runtime_error("no program given after --");
    }
    return options;
}

// A started program, stopped with SIGTERM and reaped when this goes.
class Child {
  public:
    Child(const std::vector<std::string>& command, const std::string& outputPath) {
        std::vector<char*> arguments;
        for (const std::string& argument : command) {
            arguments.push_back(const_cast<char*>(argument.c_str()));
        }
        arguments.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const int failed =
            posix_spawn(&pid_, arguments[0], &actions, nullptr, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(failed));
        }
    }
    ~Child() {
        if (!ended_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Ended() {
        if (!ended_) {
            ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
        }
        return ended_;
    }

    // The exit code of a program that ended, or 128 plus its signal.
    int ExitCode() const {
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }

  private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

bool IsBlackSquare(const xclient::Image& image, int left, int top) {
    for (int y = top; y < top + CellPixels; ++y) {
        for (int x = left; x < left + CellPixels; ++x) {
            if (image.At(x, y) != xclient::Rgb{}) {
                return false;
            }
        }
    }
    return true;
}

// Cells of the window's field that the screen shows as black squares; 0 when
// the field cannot be read (the window gone or partly off the screen).
int BlackCells(const xclient::XClient& x, xclient::WindowId window) {
    const std::optional<xclient::Rect> inside = x.ScreenRect(window);
    if (!inside) {
        return 0;
    }
    const std::optional<xclient::Image> field =
        x.TryGrab({inside->x + FieldOffset, inside->y + FieldOffset, FieldPixels, FieldPixels});
    if (!field) {
        return 0;
    }
    int black = 0;
    for (int cellX = 0; cellX < FieldCells; ++cellX) {
        for (int cellY = 0; cellY < FieldCells; ++cellY) {
            black += IsBlackSquare(*field, cellX * CellPixels, cellY * CellPixels) ? 1 : 0;
        }
    }
    return black;
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int Probe(const Options& options) {
    const xclient::XClient x("");  // the display DISPLAY names

    const auto start = Clock::now();
    Child child(options.command, options.childOutput);
    const auto timedOut = [&] { return MillisecondsSince(start) > options.timeoutMs; };

    std::optional<xclient::WindowId> window;
    while (!(window = x.FindOnScreen(options.caption))) {
        if (child.Ended() || timedOut()) {
            std::fprintf(stderr, "startup_probe: no viewable window \"%s\"\n",
                         options.caption.c_str());
            return 1;
        }
        std::this_thread::sleep_for(PollPause);
    }
    const double mappedMs = MillisecondsSince(start);

    int black = 0;
    const int cells = FieldCells * FieldCells;
    const auto isRandom = [&](int blackCells) {
        return blackCells >= options.minCells && cells - blackCells >= options.minCells;
    };
    double lastReadMs = 0;  // how long the last look at the field took
    const auto readField = [&] {
        const auto before = Clock::now();
        black = BlackCells(x, *window);
        lastReadMs = MillisecondsSince(before);
        return black;
    };
    while (!isRandom(readField())) {
        if (child.Ended() || timedOut()) {
            std::fprintf(stderr,
                         "startup_probe: the field showed %d black cells of %d, not between"
                         " %d and %d\n",
                         black, cells, options.minCells, cells - options.minCells);
            return 1;
        }
        std::this_thread::sleep_for(PollPause);
    }
    const double paintedMs = MillisecondsSince(start);
    std::printf("mapped_ms=%.1f painted_ms=%.1f black_cells=%d read_ms=%.1f", mappedMs, paintedMs,
                black, lastReadMs);
    if (options.serverToEnd == 0) {
        std::printf("\n");
        return 0;
    }
    const auto killed = Clock::now();
    kill(options.serverToEnd, SIGKILL);
    while (!child.Ended()) {
        if (MillisecondsSince(killed) > options.timeoutMs) {
            std::fprintf(stderr, "startup_probe: the program still runs without its X server\n");
            return 1;
        }
        std::this_thread::sleep_for(PollPause);
    }
    std::printf(" lost_ms=%.1f exit=%d\n", MillisecondsSince(killed), child.ExitCode());
    // The probe's own X connection is broken too: closing it would end the
    // probe in Xlib's error handler.
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Probe(ParseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup_probe: %s\n", error.what());
        return 2;
    }
}
