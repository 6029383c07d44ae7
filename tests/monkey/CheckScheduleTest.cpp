// The monkey's schedule of Step checks: one after every 15 to 40 actions, for
// as long as it plays, from any seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "CheckSchedule.h"
#include "Dice.h"

namespace monkey {
namespace {

// The actions between one check and the next (the first from the start),
// over `actions` actions from the seed; the checks draw from the dice as the
// monkey's do.
std::vector<int> Gaps(std::uint64_t seed, int actions) {
    Dice dice(seed);
    CheckSchedule schedule(dice);
    std::vector<int> gaps;
    int since = 0;
    for (int action = 0; action < actions; ++action) {
        ++since;
        schedule.CountAction([&] {
            gaps.push_back(since);
            since = 0;
            dice.Below(100);  // a check's own draws
        });
    }
    return gaps;
}

TEST(CheckSchedule, ChecksAfterEveryFifteenToFortyActionsForTheWholeRun) {
    constexpr int Actions = 20000;
    for (const std::uint64_t seed : {1ULL, 42ULL, 18446744073709551615ULL}) {
        SCOPED_TRACE(seed);
        const std::vector<int> gaps = Gaps(seed, Actions);
        // As many checks as the gaps allow: a count that is not drawn anew
        // leaves one check in the whole run.
        EXPECT_GE(gaps.size(), Actions / CheckSchedule::Most);
        EXPECT_LE(gaps.size(), Actions / CheckSchedule::Fewest);
        int total = 0;
        for (const int gap : gaps) {
            EXPECT_GE(gap, CheckSchedule::Fewest);
            EXPECT_LE(gap, CheckSchedule::Most);
            total += gap;
        }
        // Drawn evenly: 27.5 actions a check on average.
        EXPECT_NEAR(static_cast<double>(total) / static_cast<double>(gaps.size()), 27.5, 1.0);
    }
}

}  // namespace
}  // namespace monkey
