// The color of a live cell, from its birth generation against a scale: a ramp
// of seven runs of 256 steps from black through blue, cyan, green, yellow, red
// and magenta to white.
#pragma once

#include <cstdint>
#include <stdexcept>

// 0x00BBGGRR: red in bits 0-7, green in 8-15, blue in 16-23, top byte 0.
using Color = std::uint32_t;

inline constexpr Color ColorRed = 0x000000FF;

inline constexpr std::int32_t RampLength = 1792;  // 7 segments of 256

// Raised for a scale of 0. Copyable, as anything thrown must be.
class DivisionByZero : public std::runtime_error {  // clazy:exclude=copyable-polymorphic
  public:
    DivisionByZero() : std::runtime_error("Division by zero") {}
};

// value * 1792 wraps as 32-bit two's complement, is divided by scale
// (truncating toward zero) and picks a segment; each channel keeps its low 8 bits.
Color AgeColor(std::int32_t value, std::int32_t scale);
