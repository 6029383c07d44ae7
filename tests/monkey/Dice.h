// The monkey's only source of chance: a std::mt19937_64 from the seed, its
// draws mapped to ranges here, so that a seed gives the same actions with any
// standard library (the library's distributions may differ between them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>

namespace monkey {

class Dice {
  public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}

    // A number from 0 to count - 1; count is small beside 2^64, so the
    // modulo's bias is far below anything a run could notice.
    int Below(int count) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(count)); }

    // A number from low to high, both included.
    int Between(int low, int high) { return low + Below(high - low + 1); }

    // One of the container's elements, which must not be empty.
    template <typename Container>
    const auto& PickFrom(const Container& elements) {
        const auto count = static_cast<std::uint64_t>(std::size(elements));
        return elements[static_cast<std::size_t>(engine_() % count)];
    }

    // True in `percent` of the throws.
    bool Chance(int percent) { return Below(100) < percent; }

  private:
    std::mt19937_64 engine_;
};

}  // namespace monkey
