// vivlings_monkey [--seconds N] [--seed S] [--manager NAME] [--resident-limit-mib M]
//                 [--build-dir DIR]
// Plays the monkey for N seconds (default 180) from seed S (default: a new
// one, printed first), under the manager named (default: drawn from the
// seed), then closes the window. Ends with 0 when nothing went wrong, 1 on a
// fault of the program (with the seed and the last actions), 2 when the run
// could not be set up; a run that played ends with the command that replays
// it, whether it passed or failed.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "Desktop.h"
#include "Dice.h"
#include "Monkey.h"

namespace {

// The sanitized program's resident memory (VmRSS) stood below 600 MiB in
// the monkey's runs (docs/tests.md names them): it rises while
// AddressSanitizer's quarantine of freed memory fills and then stands. Twice
// that leaves room for a busier machine; memory that keeps growing passes it.
constexpr long DefaultResidentLimitMiB = 1024;

struct Options {
    long seconds = 180;
    std::optional<std::uint64_t> seed;
    std::string manager;
    long residentLimitMiB = DefaultResidentLimitMiB;
    std::string buildDir = "build-sanitize";
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) {
            throw std::invalid_argument(name + " needs a value");
        }
        const std::string value = argv[++i];
        if (name == "--seconds") {
            options.seconds = std::stol(value);
        } else if (name == "--seed") {
            options.seed = std::stoull(value);
        } else if (name == "--manager") {
            options.manager = value;
        } else if (name == "--resident-limit-mib") {
            options.residentLimitMiB = std::stol(value);
        } else if (name == "--build-dir") {
            options.buildDir = value;
        } else {
            throw std::invalid_argument("unknown option " + name);
        }
    }
    return options;
}

const monkey::WindowManager& ManagerNamed(const std::string& name, monkey::Dice& dice) {
    const auto& managers = monkey::WindowManagers();
    // Drawn in any case, so that a seed acts alike with and without --manager.
    const auto& drawn = dice.PickFrom(managers);
    if (name.empty()) {
        return drawn;
    }
    for (const auto& manager : managers) {
        if (manager.name == name) {
            return manager;
        }
    }
    throw std::invalid_argument("no window manager named " + name);
}

std::string ReplayCommand(const Options& options, std::uint64_t seed) {
    std::string command = "tests/monkey/run --seconds " + std::to_string(options.seconds) +
                          " --seed " + std::to_string(seed);
    if (!options.manager.empty()) {
        command += " --manager " + options.manager;
    }
    return command + " " + options.buildDir;
}

void TellFailure(const monkey::Failure& failure, const monkey::Monkey* played,
                 const Options& options, std::uint64_t seed) {
    std::cout << "vivlings_monkey: FAILED with seed " << seed << ": " << failure.what() << '\n';
    if (played != nullptr) {
        std::cout
            << "The last of " << played->Actions()
            << " actions (the number of the action, the time since the start, what it did):\n";
        for (const std::string& action : played->LastActions()) {
            std::cout << "    " << action << '\n';
        }
    }
    std::cout << "Replay: " << ReplayCommand(options, seed) << '\n';
}

void TellMemory(const monkey::Monkey& played, long limitMiB) {
    std::cout << "vivlings_monkey: resident memory (VmRSS): " << played.FirstResidentKiB() / 1024
              << " MiB at start, " << played.PeakResidentKiB() / 1024 << " MiB at most, "
              << played.LastResidentKiB() / 1024 << " MiB at the end; bound " << limitMiB
              << " MiB\n";
}

int Play(const Options& options, std::uint64_t seed) {
    monkey::Dice dice(seed);
    const monkey::WindowManager& manager = ManagerNamed(options.manager, dice);
    const auto& schemes = monkey::Schemes();
    const std::string& scheme = dice.PickFrom(schemes);
    std::cout << "vivlings_monkey: " << options.seconds << " s under " << manager.name
              << ", color scheme " << (scheme.empty() ? "of Qt" : scheme) << std::endl;
    std::optional<monkey::Monkey> played;
    try {
        monkey::Desktop desktop(manager, scheme);
        played.emplace(desktop, dice, options.residentLimitMiB * 1024);
        played->Play(std::chrono::seconds(options.seconds));
        played->Close();
    } catch (const monkey::Failure& failure) {
        TellFailure(failure, played ? &*played : nullptr, options, seed);
        if (played) {
            TellMemory(*played, options.residentLimitMiB);
        }
        return 1;
    }
    std::cout << "vivlings_monkey: passed: " << played->Actions() << " actions, "
              << played->StepChecks() << " Steps seen in time, exit code 0, nothing on the "
              << "program's output\n";
    TellMemory(*played, options.residentLimitMiB);
    std::cout << "Replay: " << ReplayCommand(options, seed) << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = ParseOptions(argc, argv);
        const std::uint64_t seed = options.seed.value_or(
            (static_cast<std::uint64_t>(std::random_device()()) << 32) | std::random_device()());
        std::cout << "vivlings_monkey: seed " << seed << std::endl;
        return Play(options, seed);
    } catch (const std::exception& error) {
        std::cerr << "vivlings_monkey: could not run: " << error.what() << '\n';
        return 2;
    }
}
