// The program under a window manager that makes the moves asked of it late:
// a manager of the test's own on the private X server, which maps every
// window at once but keeps the moves asked for until the test lets them be
// made, as a busy compositor does. The window must go through every move of
// both shakes and end where it stood all the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "HoldingManager.h"
#include "Poll.h"
#include "Vivlings.h"
#include "VivlingsFixture.h"

namespace e2e {
namespace {

class SlowManagerTest : public VivlingsTest {
  protected:
    void BeforeProgramStarts() override {
        manager_ = std::make_unique<HoldingManager>(server_->DisplayName());
    }

    // The manager goes before its X server does.
    void TearDown() override {
        manager_.reset();
        VivlingsTest::TearDown();
    }

    // A click on a control wherever the window stands now.
    void ClickNow(const Rect& control) const {
        const auto rect = x_->ScreenRect(window_);
        ASSERT_TRUE(rect.has_value()) << "the window is gone";
        const Point center = control.Center();
        x_->Click({rect->x + center.x, rect->y + center.y}, MouseButton::Left);
    }

    std::unique_ptr<HoldingManager> manager_;
};

TEST_F(SlowManagerTest, TwoQuickResetsMakeEveryMoveAndLeaveTheWindowWhereItStood) {
    const Point start{windowRect_.x, windowRect_.y};
    x_->TakeStructureEvents(window_);  // what happened before the first press
    constexpr std::size_t ShakeMoves = 200;
    // The manager is behind: when the second press comes, it has made the
    // first shake's first four passes and one move of the fifth, one by one,
    // and the program has heard of them as they came; the rest it makes after
    // the second shake is asked for.
    constexpr std::size_t MadeBeforeSecondPress = 161;
    manager_->Hold();
    ClickNow(control::Dead);
    ASSERT_TRUE(WaitUntil([&] { return manager_->Held() == ShakeMoves; }))
        << manager_->Held() << " moves asked for";
    for (std::size_t made = 0; made < MadeBeforeSecondPress; ++made) {
        ASSERT_TRUE(manager_->Release(1));
        // Time for the program to take the move's report on its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ClickNow(control::Alive);
    // The second shake asked for before the manager catches up. Its first
    // move goes back to where the program last heard the window stand, the
    // first shake's 161st place, while the moves still held take the window
    // away from there first: it is a move all the same. (Where it is not
    // asked for, the wait ends at its time limit and the moves below say so.)
    WaitUntil([&] { return manager_->Held() >= 2 * ShakeMoves - MadeBeforeSecondPress; });
    ASSERT_TRUE(manager_->ReleaseAll());

    // Every move made, the window stands still where the last one left it.
    std::optional<Rect> last;
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto now = x_->ScreenRect(window_);
            const auto time = std::chrono::steady_clock::now();
            if (now != last) {
                last = now;
                since = time;
            }
            return time - since >= std::chrono::milliseconds(500);
        },
        PatientTimeout, std::chrono::milliseconds(50)));
    ASSERT_TRUE(last.has_value()) << "the window is gone";
    EXPECT_EQ(Point({last->x, last->y}), start);
    // The window went through both shakes, each move in order.
    std::vector<Point> moves;
    for (const StructureEvent& event : x_->TakeStructureEvents(window_)) {
        if (event.kind == StructureEvent::Kind::Configure) {
            moves.push_back({event.rect.x, event.rect.y});
        }
    }
    std::vector<Point> asked = ShakePositions(start);
    asked.insert(asked.end(), asked.begin(), asked.end());
    const auto [seen, expected] =
        std::mismatch(moves.begin(), moves.end(), asked.begin(), asked.end());
    EXPECT_TRUE(moves == asked) << moves.size() << " moves seen, " << asked.size()
                                << " asked; from move " << seen - moves.begin() << " on, seen "
                                << ::testing::PrintToString(
                                       std::vector<Point>(seen, std::min(seen + 4, moves.end())))
                                << ", asked "
                                << ::testing::PrintToString(std::vector<Point>(
                                       expected, std::min(expected + 4, asked.end())));
}

}  // namespace
}  // namespace e2e
