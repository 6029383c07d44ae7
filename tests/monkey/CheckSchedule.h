// When the monkey checks that a Step shows: after every few dozen actions,
// the count drawn anew from the dice after each check.
#pragma once

#include "Dice.h"

namespace monkey {

class CheckSchedule {
  public:
    // Fewest and most actions from one check to the next.
    static constexpr int Fewest = 15;
    static constexpr int Most = 40;

    // Draws the count of actions to the first check.
    explicit CheckSchedule(Dice& dice) : dice_(dice), left_(dice.Between(Fewest, Most)) {}

    // Counts one action done, and runs check when one is due after it; the
    // count to the next is drawn after the check, which may draw too.
    template <typename Check>
    void CountAction(Check&& check) {
        if (--left_ > 0) {
            return;
        }
        check();
        left_ = dice_.Between(Fewest, Most);
    }

  private:
    Dice& dice_;
    int left_;
};

}  // namespace monkey
