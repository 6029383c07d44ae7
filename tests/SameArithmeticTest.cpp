// The project's code rounds every product before adding it, on every
// processor: what the window shows (a contrast that picks the text's color, a
// position on a scaled screen) comes out of the same bits on amd64 and arm64.
#include <gtest/gtest.h>

namespace {

// Read at run time, so that the compiler folds nothing away.
volatile double Factor = 1.0 + 0x1p-30;
volatile double Offset = -(1.0 + 0x1p-29);

TEST(SameArithmetic, AProductIsRoundedBeforeItIsAdded) {
    const double factor = Factor;
    const double offset = Offset;
    // factor * factor is 1 + 2^-29 + 2^-60 exactly; rounded to a double it
    // loses the 2^-60, which a fused multiply-add, rounding only the sum,
    // would keep.
    EXPECT_EQ(factor * factor + offset, 0.0);
}

}  // namespace
