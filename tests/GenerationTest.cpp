/*
 * Tests the step from one generation to the next on a field of 100 x 100 cells whose edges wrap.
 * Iteration is raised first, then ComputeNextGeneration fills NextCells from Cells, and
 * CommitGeneration makes the result current. A newborn cell takes Iteration as its value and a
 * survivor keeps its own, so the expected values tell when each cell was born. Known patterns
 * check the rule and the wrapping; random fields are then compared with a plain second
 * implementation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Field.h"
#include "Generation.h"

namespace {

using Cell = std::pair<int, int>;

// An expected live cell. Its value is the generation in which it was born, or 1 if it was placed
// by hand and has survived since.
struct Placed {
    int x, y;
    CellValue value;
};

class GenerationTest : public ::testing::Test {
  protected:
    // Some tests also call this themselves to empty the field between cases. It leaves SweepX,
    // SweepY and NeighborCount as they are.
    void SetUp() override {
        std::fill(&Cells[0][0], &Cells[0][0] + FieldSize * FieldSize, 0);
        std::fill(&NextCells[0][0], &NextCells[0][0] + FieldSize * FieldSize, 0);
        Iteration = 0;
    }

    // Adds live cells to what is already there; it doesn't clear the field first.
    static void Place(std::initializer_list<Cell> live) {
        for (const auto& [x, y] : live) {
            Cells[x][y] = 1;
        }
    }

    // One generation as a tick performs it; returns the cells that changed.
    static std::set<Cell> Step() {
        // Must come before the computation, which stamps births with this number.
        ++Iteration;
        ComputeNextGeneration();
        // The buffers are compared before the commit, while Cells still holds the old generation.
        // Survivors keep their value, so a difference is a birth or a death.
        std::set<Cell> changed;
        for (int x = 0; x < FieldSize; ++x) {
            for (int y = 0; y < FieldSize; ++y) {
                if (Cells[x][y] != NextCells[x][y]) {
                    changed.insert({x, y});
                }
            }
        }
        CommitGeneration();
        return changed;
    }

    // Takes the generation to reach, not a number of steps: after StepTo(8), StepTo(16) makes
    // eight more. It does nothing if that generation has been reached.
    static void StepTo(int generation) {
        while (Iteration < generation) {
            Step();
        }
    }

    static std::vector<Placed> Live() {
        std::vector<Placed> live;
        for (int x = 0; x < FieldSize; ++x) {
            for (int y = 0; y < FieldSize; ++y) {
                if (Cells[x][y] > 0) {
                    live.push_back({x, y, Cells[x][y]});
                }
            }
        }
        return live;
    }

    static void ExpectLive(std::initializer_list<Placed> expected) {
        const std::vector<Placed> live = Live();
        // With the counts equal and every expected cell found alive, no other cell can be live.
        // That is why the loop needs to look only at the expected ones.
        ASSERT_EQ(live.size(), expected.size()) << "after generation " << Iteration;
        for (const Placed& cell : expected) {
            EXPECT_EQ(Cells[cell.x][cell.y], cell.value)
                << "cell (" << cell.x << ", " << cell.y << ") after generation " << Iteration;
        }
    }
};

TEST_F(GenerationTest, BlinkerInTheOpenFieldStampsItsArms) {
    Place({{10, 10}, {11, 10}, {12, 10}});
    // (11, 9) and (11, 11) each touch all three live cells and are born. (10, 10) and (12, 10)
    // have one live neighbor and die, while the center has two and stays, keeping its 1 in every
    // later step.
    EXPECT_EQ(Step(), (std::set<Cell>{{10, 10}, {12, 10}, {11, 9}, {11, 11}}));
    ExpectLive({{11, 9, 1}, {11, 10, 1}, {11, 11, 1}});
    Step();
    ExpectLive({{10, 10, 2}, {11, 10, 1}, {12, 10, 2}});
    Step();
    ExpectLive({{11, 9, 3}, {11, 10, 1}, {11, 11, 3}});
}

TEST_F(GenerationTest, BlinkerAcrossTheSideEdges) {
    // Columns 99, 0 and 1 are adjacent across the edge, so this is a blinker centered on (0, 50).
    Place({{99, 50}, {0, 50}, {1, 50}});
    Step();
    ExpectLive({{0, 49, 1}, {0, 50, 1}, {0, 51, 1}});
    Step();
    ExpectLive({{99, 50, 2}, {0, 50, 1}, {1, 50, 2}});
}

TEST_F(GenerationTest, BlockSplitOverTheFourCornersIsStill) {
    // Across the edges these four cells form a 2 x 2 block: each has the other three as neighbors,
    // so all survive and nothing is born.
    Place({{0, 0}, {99, 0}, {0, 99}, {99, 99}});
    for (int generation = 1; generation <= 5; ++generation) {
        EXPECT_TRUE(Step().empty());
    }
    ExpectLive({{0, 0, 1}, {99, 0, 1}, {0, 99, 1}, {99, 99, 1}});
}

TEST_F(GenerationTest, GliderCrossesTheCornerUnharmed) {
    Place({{97, 96}, {98, 97}, {96, 98}, {97, 98}, {98, 98}});
    StepTo(4);
    ExpectLive({{97, 99, 1}, {98, 97, 4}, {98, 99, 2}, {99, 98, 3}, {99, 99, 4}});
    StepTo(8);
    ExpectLive({{98, 0, 5}, {99, 0, 6}, {99, 98, 8}, {0, 99, 7}, {0, 0, 8}});
    StepTo(16);
    ExpectLive({{1, 0, 16}, {2, 1, 15}, {0, 2, 13}, {1, 2, 14}, {2, 2, 16}});
    // A glider moves one cell right and one down every four generations, so after 400 it has moved
    // 100 each way and is back on its starting cells. All its cells were born in the last four
    // generations, hence the values 397 to 400.
    StepTo(400);
    ExpectLive({{97, 96, 400}, {98, 97, 399}, {96, 98, 397}, {97, 98, 398}, {98, 98, 400}});
}

TEST_F(GenerationTest, CornerNeighborsWrapBothWays) {
    struct Case {
        Cell center;
        std::array<Cell, 8> neighbors;
    };
    const Case cases[] = {
        {{0, 0}, {{{99, 99}, {99, 0}, {99, 1}, {0, 99}, {0, 1}, {1, 99}, {1, 0}, {1, 1}}}},
        {{99, 99}, {{{98, 98}, {98, 99}, {98, 0}, {99, 98}, {99, 0}, {0, 98}, {0, 99}, {0, 0}}}},
    };
    for (const Case& c : cases) {
        // CountNeighbors takes its cell from these two globals, not from parameters.
        SweepX = c.center.first;
        SweepY = c.center.second;
        // Each neighbor alone counts once; the center itself never counts.
        for (const auto& [x, y] : c.neighbors) {
            // Without clearing, the neighbor from the previous turn would still be counted.
            SetUp();
            // A value above 1 shows that live cells are counted, not their values added.
            Cells[x][y] = 57;
            Cells[c.center.first][c.center.second] = 1;
            EXPECT_EQ(CountNeighbors(), 1) << "neighbor (" << x << ", " << y << ")";
            EXPECT_EQ(NeighborCount, 1);
        }
        SetUp();
        for (const auto& [x, y] : c.neighbors) {
            Cells[x][y] = 1;
        }
        EXPECT_EQ(CountNeighbors(), 8);
        EXPECT_EQ(NeighborCount, 8);
    }
}

TEST_F(GenerationTest, AllAliveFieldDiesInOneGeneration) {
    FillField(FillAlive);
    // Every cell has eight live neighbors and dies of it, so all 10,000 change. The field left
    // behind has no live neighbors for a birth, so the next step changes nothing.
    EXPECT_EQ(Step().size(), 10000u);
    EXPECT_TRUE(Live().empty());
    EXPECT_TRUE(Step().empty());
}

TEST_F(GenerationTest, DeadFieldAndLoneCellLeaveNothing) {
    EXPECT_TRUE(Step().empty());
    Place({{40, 60}});
    // The cells around the lone one see a single live neighbor, too few for a birth, so its own
    // death is the only change.
    EXPECT_EQ(Step(), (std::set<Cell>{{40, 60}}));
    EXPECT_TRUE(Live().empty());
}

TEST_F(GenerationTest, RuleIgnoresTheValuesOfNeighbors) {
    // A dead cell between three live cells of different ages is born with the
    // current generation; the survivors keep their own values.
    Cells[20][20] = 7;
    Cells[21][20] = 300;
    Cells[22][20] = 12;
    Iteration = 41;
    // Iteration goes from 41 to 42 before the computation. (21, 19) and (21, 21) each touch all
    // three live cells and are born with 42; the middle cell has two live neighbors and keeps its
    // 300.
    Step();
    EXPECT_EQ(Cells[21][19], 42);
    EXPECT_EQ(Cells[21][21], 42);
    EXPECT_EQ(Cells[21][20], 300);
}

TEST_F(GenerationTest, ComputeIsRepeatableAndLeavesCellsAlone) {
    std::srand(5);
    FillField(FillRandom);
    Iteration = 3;
    CellBuffer before;
    std::copy(&Cells[0][0], &Cells[0][0] + FieldSize * FieldSize, &before[0][0]);
    ComputeNextGeneration();
    CellBuffer first;
    std::copy(&NextCells[0][0], &NextCells[0][0] + FieldSize * FieldSize, &first[0][0]);
    // NextCells still holds the first result here, so an equal second one shows that nothing left
    // in the buffer affects the computation.
    ComputeNextGeneration();
    EXPECT_TRUE(std::equal(&first[0][0], &first[0][0] + FieldSize * FieldSize, &NextCells[0][0]));
    EXPECT_TRUE(std::equal(&before[0][0], &before[0][0] + FieldSize * FieldSize, &Cells[0][0]));
}

// The rule written out plainly, with modular wrapping, to check the fast sweep.
void ReferenceGeneration(const std::vector<CellValue>& current, std::vector<CellValue>& next,
                         CellValue birth) {
    // Adding 100 before the remainder keeps it from going negative: -1 becomes 99, and 100 becomes
    // 0. In C++, -1 % 100 would be -1.
    const auto at = [&current](int x, int y) {
        return current[static_cast<std::size_t>(((x + 100) % 100) * 100 + (y + 100) % 100)];
    };
    for (int x = 0; x < 100; ++x) {
        for (int y = 0; y < 100; ++y) {
            int live = 0;
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if ((dx != 0 || dy != 0) && at(x + dx, y + dy) > 0) {
                        ++live;
                    }
                }
            }
            const CellValue value = at(x, y);
            // Stays 0 for a live cell with fewer than two or more than three live neighbors, and
            // for a dead one without exactly three.
            CellValue result = 0;
            if (value > 0 && (live == 2 || live == 3)) {
                result = value;
            } else if (value == 0 && live == 3) {
                result = birth;
            }
            next[static_cast<std::size_t>(x * 100 + y)] = result;
        }
    }
}

TEST_F(GenerationTest, MatchesThePlainRuleOnRandomFields) {
    // The C++ standard fixes this generator's output for a given seed, so the same fields are
    // tested everywhere.
    std::mt19937 random(2024);
    std::vector<CellValue> reference(10000), next(10000);
    for (int field = 0; field < 20; ++field) {
        // Also sets Iteration back to 0, so each field's births are numbered from 1 again.
        SetUp();
        const int density = 10 + field * 4;  // 10 % to 86 % alive
        for (int x = 0; x < 100; ++x) {
            for (int y = 0; y < 100; ++y) {
                Cells[x][y] = static_cast<int>(random() % 100) < density ? 1 : 0;
            }
        }
        std::copy(&Cells[0][0], &Cells[0][0] + 10000, reference.begin());
        for (int generation = 1; generation <= 300; ++generation) {
            ++Iteration;
            ComputeNextGeneration();
            ReferenceGeneration(reference, next, Iteration);
            // Fatal, since both sides carry on from their own result and one difference would
            // spread through the generations after it.
            ASSERT_TRUE(std::equal(next.begin(), next.end(), &NextCells[0][0]))
                << "field " << field << ", generation " << generation;
            // The globals themselves are the loop counters, so CountNeighbors must leave them
            // unchanged. The steps of 9 and 11 reach 0 and 99 both ways, so the 120 sampled cells
            // include all four corners. This has to run before the commit, while Cells and
            // reference hold the same generation.
            for (SweepX = 0; SweepX < 100; SweepX += 9) {
                for (SweepY = 0; SweepY < 100; SweepY += 11) {
                    int live = 0;
                    for (int dx = -1; dx <= 1; ++dx) {
                        for (int dy = -1; dy <= 1; ++dy) {
                            live += (dx != 0 || dy != 0) && reference[static_cast<std::size_t>(
                                                                ((SweepX + dx + 100) % 100) * 100 +
                                                                (SweepY + dy + 100) % 100)] > 0;
                        }
                    }
                    ASSERT_EQ(CountNeighbors(), live);
                }
            }
            CommitGeneration();
            // Makes the new generation the current one, in step with the commit. The old buffer
            // can be reused without clearing, as ReferenceGeneration writes every cell.
            reference.swap(next);
        }
    }
}

}  // namespace
