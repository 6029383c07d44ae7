// Runs the generation step on a seeded random field and reports its time.
//
//   field_runner SEED GENERATIONS INITIAL_RLE FINAL_CELLS
//
// Seeds std::srand with SEED, fills a half-full random field, writes it to
// INITIAL_RLE as a Life RLE pattern on a 100 x 100 torus (x the column, y the
// row), runs GENERATIONS generations timed with std::chrono::steady_clock, and
// writes the live cells of the final field to FINAL_CELLS as "x y" lines,
// sorted by x, then y. Prints one line of key=value pairs to standard output:
//   seed=S generations=G total_ns=T ns_per_generation=P initial_live=A final_live=B
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "Field.h"
#include "Generation.h"

namespace {

// RLE readers accept longer lines, but 70 characters is the customary limit.
constexpr std::size_t RleLineLimit = 70;

constexpr bool IsLive(CellValue value) {
    return value > 0;
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
    Number value{};
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::int64_t CountLive() {
    std::int64_t live = 0;
    for (int x = 0; x < FieldSize; ++x) {
        for (int y = 0; y < FieldSize; ++y) {
            live += IsLive(Cells[x][y]);
        }
    }
    return live;
}

// Collects RLE items and breaks lines before they pass RleLineLimit.
class RleLines {
  public:
    explicit RleLines(std::ostream& out) : out_(out) {}

    void Add(std::int32_t count, char tag) {
        std::string item = count > 1 ? std::to_string(count) : std::string{};
        item += tag;
        if (line_.size() + item.size() > RleLineLimit) {
            Flush();
        }
        line_ += item;
    }

    void Flush() {
        if (!line_.empty()) {
            out_ << line_ << '\n';
            line_.clear();
        }
    }

  private:
    std::ostream& out_;
    std::string line_;
};

// One row of the field as runs of 'o' (live) and 'b' (dead); a row's trailing
// dead cells are left out, as the format allows.
void WriteRleRow(std::int32_t y, RleLines& lines) {
    std::int32_t x = 0;
    while (x < FieldSize) {
        const bool live = IsLive(Cells[x][y]);
        std::int32_t run = 1;
        while (x + run < FieldSize && IsLive(Cells[x + run][y]) == live) {
            ++run;
        }
        if (live || x + run < FieldSize) {
            lines.Add(run, live ? 'o' : 'b');
        }
        x += run;
    }
}

bool WriteRle(const std::string& path) {
    std::ofstream out(path);
    out << "x = " << FieldSize << ", y = " << FieldSize << ", rule = B3/S23:T" << FieldSize << ','
        << FieldSize << '\n';
    RleLines lines(out);
    for (std::int32_t y = 0; y < FieldSize; ++y) {
        WriteRleRow(y, lines);
        lines.Add(1, y + 1 < FieldSize ? '$' : '!');
    }
    lines.Flush();
    return static_cast<bool>(out);
}

bool WriteLiveCells(const std::string& path) {
    std::ofstream out(path);
    for (int x = 0; x < FieldSize; ++x) {
        for (int y = 0; y < FieldSize; ++y) {
            if (IsLive(Cells[x][y])) {
                out << x << ' ' << y << '\n';
            }
        }
    }
    return static_cast<bool>(out);
}

// Runs the generations exactly as the program does, timing the whole loop once
// so that no clock reading falls inside it.
std::chrono::nanoseconds RunGenerations(std::int32_t generations) {
    const auto start = std::chrono::steady_clock::now();
    for (std::int32_t i = 0; i < generations; ++i) {
        ++Iteration;
        ComputeNextGeneration();
        CommitGeneration();
    }
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start);
}

int Usage() {
    std::cerr << "usage: field_runner SEED GENERATIONS INITIAL_RLE FINAL_CELLS\n"
              << "  SEED         unsigned seed of std::srand\n"
              << "  GENERATIONS  generations to run, 0 to "
              << std::numeric_limits<std::int32_t>::max() << '\n'
              << "  INITIAL_RLE  where the starting field is written as RLE\n"
              << "  FINAL_CELLS  where the final live cells are written as \"x y\" lines\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        return Usage();
    }
    const auto seed = ParseNumber<unsigned>(argv[1]);
    const auto generations = ParseNumber<std::int32_t>(argv[2]);
    if (!seed || !generations || *generations < 0) {
        return Usage();
    }
    const std::string rlePath = argv[3];
    const std::string cellsPath = argv[4];

    std::srand(*seed);
    FillField(FillRandom);
    Iteration = 0;
    const std::int64_t initialLive = CountLive();
    if (!WriteRle(rlePath)) {
        std::cerr << "field_runner: cannot write " << rlePath << '\n';
        return 1;
    }

    const std::chrono::nanoseconds elapsed = RunGenerations(*generations);

    if (!WriteLiveCells(cellsPath)) {
        std::cerr << "field_runner: cannot write " << cellsPath << '\n';
        return 1;
    }
    const auto totalNs = elapsed.count();
    const double perGeneration =
        *generations > 0 ? static_cast<double>(totalNs) / *generations : 0.0;
    std::cout << "seed=" << *seed << " generations=" << *generations << " total_ns=" << totalNs
              << " ns_per_generation=" << perGeneration << " initial_live=" << initialLive
              << " final_live=" << CountLive() << '\n';
    return 0;
}
