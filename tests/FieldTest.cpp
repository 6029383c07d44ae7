/*
 * Tests the functions that fill, toggle and count the cells of the global field, and the random
 * draw behind them. They share global state, so the fixture resets the buffers and counters before
 * each of its tests. The start-value test does without the fixture and looks at the globals in a
 * process of its own. Tests of random behaviour seed std::rand twice with the same number: once to
 * record the draws, once to let the code under test repeat them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Field.h"

namespace {

// Starts every test from the state the program starts with.
class FieldTest : public ::testing::Test {
  protected:
    // Resets just the globals that these tests change. The rows of a buffer lie one after another
    // in memory, so one fill from the first cell reaches them all.
    void SetUp() override {
        std::fill(&Cells[0][0], &Cells[0][0] + FieldSize * FieldSize, 0);
        std::fill(&NextCells[0][0], &NextCells[0][0] + FieldSize * FieldSize, 0);
        Iteration = 0;
        ColorScale = 5000;
    }
};

bool Every(const CellBuffer& buffer, CellValue expected) {
    return std::all_of(&buffer[0][0], &buffer[0][0] + FieldSize * FieldSize,
                       [expected](CellValue value) { return value == expected; });
}

// The first value that differs from what the program starts with, or an
// empty text when none does.
std::string InitialValueDifference() {
    // All the conditions are evaluated here, but the loop reports just the first that fails, in
    // this order.
    const std::pair<bool, const char*> checks[] = {
        {Every(Cells, 0), "a cell of Cells is not 0"},
        {Every(NextCells, 0), "a cell of NextCells is not 0"},
        {GridSize == 100, "GridSize is not 100"},
        {!StopFlag, "StopFlag is set"},
        {Iteration == 0, "Iteration is not 0"},
        {StepDelay == 0, "StepDelay is not 0"},
        {ColorScale == 5000, "ColorScale is not 5000"},
    };
    for (const auto& [holds, difference] : checks) {
        if (!holds) {
            return difference;
        }
    }
    return {};
}

TEST(FieldStart, EverythingHoldsItsInitialValue) {
    // Read in a fresh start of this test program, which runs this test alone:
    // the other tests, in whatever order they run, change these values.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process writes the difference to stderr and exits with 1. Success needs both exit
    // code 0 and empty output, so a failure shows which value was wrong.
    EXPECT_EXIT(
        {
            const std::string difference = InitialValueDifference();
            std::fputs(difference.c_str(), stderr);
            std::exit(difference.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

TEST_F(FieldTest, DeadAndAliveFillsSetEveryCell) {
    // A value other than 0 or 1 shows that the fill overwrites cells whatever they hold.
    Cells[4][2] = 57;
    FillField(FillAlive);
    EXPECT_TRUE(Every(Cells, 1));
    FillField(FillDead);
    EXPECT_TRUE(Every(Cells, 0));
}

TEST_F(FieldTest, RandomFillTakesItsDrawsColumnByColumn) {
    std::srand(1234);
    std::vector<int> draws(FieldSize * FieldSize);
    for (int& draw : draws) {
        draw = std::rand() % 2;
    }

    std::srand(1234);
    FillField(FillRandom);

    int live = 0;
    for (int x = 0; x < FieldSize; ++x) {
        for (int y = 0; y < FieldSize; ++y) {
            // Draw number x * 100 + y belongs to cell (x, y), so draw 205 lands in Cells[2][5].
            ASSERT_EQ(Cells[x][y], draws[static_cast<std::size_t>(x * FieldSize + y)])
                << "cell (" << x << ", " << y << ")";
            live += Cells[x][y];
        }
    }
    // About 5,000 live cells are expected with a standard deviation of 50, so these bounds lie ten
    // deviations away.
    EXPECT_GT(live, 4500);
    EXPECT_LT(live, 5500);
    // The fill took exactly 10,000 draws: the next one is the generator's 10,001st.
    const int next = std::rand();
    std::srand(1234);
    for (int i = 0; i < FieldSize * FieldSize; ++i) {
        std::rand();
    }
    EXPECT_EQ(next, std::rand());
}

TEST_F(FieldTest, FillsLeaveEverythingButCellsAlone) {
    // None of these are start values, so a fill that reset them would be noticed.
    NextCells[3][3] = 9;
    Iteration = 80;
    ColorScale = 250;
    for (const std::int32_t kind : {FillDead, FillAlive, FillRandom}) {
        FillField(kind);
        EXPECT_EQ(NextCells[3][3], 9);
        EXPECT_EQ(Iteration, 80);
        EXPECT_EQ(ColorScale, 250);
    }
}

TEST(RandomBelow, ZeroDrawsNothing) {
    std::srand(99);
    const int first = std::rand();
    std::srand(99);
    EXPECT_EQ(RandomBelow(0), 0);
    // The next number is still the seed's first, so the call took no draw.
    EXPECT_EQ(std::rand(), first);
}

TEST(RandomBelow, EachCallDrawsOnceAndReducesIt) {
    std::srand(7);
    const int a = std::rand();
    const int b = std::rand();
    std::srand(7);
    EXPECT_EQ(RandomBelow(1000), a % 1000);
    EXPECT_EQ(RandomBelow(2), b % 2);
}

TEST_F(FieldTest, ToggleWritesOnlyZeroOrOne) {
    Cells[12][34] = 57;
    ToggleCell(12, 34);
    // A live cell of any value goes to 0, and a dead one comes back as 1, not as its old 57.
    EXPECT_EQ(Cells[12][34], 0);
    ToggleCell(12, 34);
    EXPECT_EQ(Cells[12][34], 1);

    Iteration = 300;
    ToggleCell(99, 0);
    EXPECT_EQ(Cells[99][0], 1);
    EXPECT_TRUE(Every(NextCells, 0));
    EXPECT_EQ(Iteration, 300);
}

TEST_F(FieldTest, CountLiveCellsCountsEveryPositiveCellOfTheCurrentGeneration) {
    EXPECT_EQ(CountLiveCells(), 0);
    Cells[0][0] = 1;
    Cells[99][99] = 57;
    // Every live cell counts once whatever its value; adding up the values would overflow here.
    Cells[0][99] = std::numeric_limits<CellValue>::max();
    // Lies in the next generation's buffer, so it must not count.
    NextCells[5][5] = 1;
    EXPECT_EQ(CountLiveCells(), 3);
    FillField(FillAlive);
    EXPECT_EQ(CountLiveCells(), FieldSize * FieldSize);
}

}  // namespace
