/*
 * Checks AgeColor against tables of value, scale and expected color, then by a sweep over many
 * values and by its error for a scale of 0. The three tables feed one parameterized test: worked
 * examples, the seams between the ramp's runs, and positions below zero. Expected colors are
 * literals, so the ramp is not computed a second time here.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "AgeColor.h"

namespace {

// The cases fill the members by position, so their order matters. For {2500, 5000}, 2500 * 1792 /
// 5000 gives 896, in the run from green to yellow: red 896 - 768 = 128, green 255, blue 0, written
// 0x0000FF80.
struct RampCase {
    std::int32_t value;
    std::int32_t scale;
    Color expected;
};

class AgeColorRamp : public ::testing::TestWithParam<RampCase> {};

TEST_P(AgeColorRamp, GivesTheColorOfItsPosition) {
    const RampCase& c = GetParam();
    // The pair 1198372 and 1198373 at scale 5000 straddles the 32-bit limit: the first product is
    // 2147482624, the second wraps to -2147482880. That gives position -429496, whose low byte
    // 0x48 becomes the blue.
    EXPECT_EQ(AgeColor(c.value, c.scale), c.expected)
        << "value " << c.value << ", scale " << c.scale;
}

// The worked examples with scale 5000 or small scales.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, AgeColorRamp,
    ::testing::Values(RampCase{1, 5000, 0x00000000}, RampCase{2, 5000, 0x00000000},
                      RampCase{3, 5000, 0x00010000}, RampCase{2500, 5000, 0x0000FF80},
                      RampCase{3569, 5000, 0x000000FF}, RampCase{3571, 5000, 0x000000FF},
                      RampCase{3572, 5000, 0x000000FF}, RampCase{3574, 5000, 0x000000FF},
                      RampCase{4999, 5000, 0x00FFFFFF}, RampCase{5000, 5000, 0x00FF00FF},
                      RampCase{6000, 5000, 0x00FF66FF}, RampCase{1, 2, 0x0000FF80},
                      RampCase{2, 2, 0x00FF00FF}, RampCase{6, 7, 0x00FF00FF},
                      RampCase{1198372, 5000, 0x00FFB8FF}, RampCase{1198373, 5000, 0x00480000}));

// With scale 1792 the position is the value itself: the seams, both sides of
// each giving the same color, and the runs beyond the top of the ramp.
INSTANTIATE_TEST_SUITE_P(
    SeamsAndBeyond, AgeColorRamp,
    ::testing::Values(RampCase{0, 1792, 0x00000000}, RampCase{255, 1792, 0x00FF0000},
                      RampCase{256, 1792, 0x00FF0000}, RampCase{511, 1792, 0x00FFFF00},
                      RampCase{512, 1792, 0x00FFFF00}, RampCase{767, 1792, 0x0000FF00},
                      RampCase{768, 1792, 0x0000FF00}, RampCase{1023, 1792, 0x0000FFFF},
                      RampCase{1024, 1792, 0x0000FFFF}, RampCase{1279, 1792, 0x000000FF},
                      RampCase{1280, 1792, 0x000000FF}, RampCase{1535, 1792, 0x00FF00FF},
                      RampCase{1536, 1792, 0x00FF00FF}, RampCase{1791, 1792, 0x00FFFFFF},
                      RampCase{1792, 1792, 0x00FF00FF}, RampCase{2047, 1792, 0x00FFFFFF},
                      RampCase{2048, 1792, 0x00FF00FF}, RampCase{2150, 1792, 0x00FF66FF}));

// Below zero (only reachable through a wrapped product): blue is the low byte.
INSTANTIATE_TEST_SUITE_P(BelowZero, AgeColorRamp,
                         ::testing::Values(RampCase{-1, 1792, 0x00FF0000},
                                           RampCase{-256, 1792, 0x00000000},
                                           RampCase{-7, -1792, 0x00070000},
                                           RampCase{1, -2, 0x00800000},
                                           RampCase{8388608, -1, 0x00000000}));  // INT32_MIN / -1

// The last value tried, 11999, lands at position 4300, well past the ramp's 1792 steps, so
// channels that outgrow 8 bits are covered too.
TEST(AgeColor, EveryColorHasAnEmptyTopByte) {
    for (std::int32_t value = 1; value <= 12000; value += 7) {
        EXPECT_EQ(AgeColor(value, 5000) & 0xFF000000U, 0U) << value;
    }
}

TEST(AgeColor, ScaleZeroFailsWithDivisionByZero) {
    try {
        AgeColor(1, 0);
        // Reached only if nothing was thrown; without it a missing error would pass unnoticed.
        FAIL() << "no error for a scale of 0";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Division by zero");
    }
    // A value of 0 must fail as well, since the scale is checked before any arithmetic. This also
    // pins the type, where the catch above accepts any standard exception.
    EXPECT_THROW(AgeColor(0, 0), DivisionByZero);
}

}  // namespace
