// The program on a desktop whose window manager frames its window: the frame's
// outer corner opens at the designed place, a reset's shake moves the frame
// through its squares and leaves it there again, and a maximized window stays
// maximized through a reset.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "BmpReader.h"
#include "ChildProcess.h"
#include "Poll.h"
#include "Vivlings.h"
#include "VivlingsFixture.h"
#include "XvfbServer.h"
#include "xclient/XClient.h"

namespace e2e {
namespace {

std::vector<Point> MovesOf(const std::vector<StructureEvent>& events) {
    std::vector<Point> moves;
    for (const StructureEvent& event : events) {
        if (event.kind == StructureEvent::Kind::Configure) {
            moves.push_back({event.rect.x, event.rect.y});
        }
    }
    return moves;
}

// openbox on a private X server, and the program framed by it with its frame
// at the designed place.
class UnderAWindowManager : public ::testing::Test {
  protected:
    void SetUp() override {
        x_.WatchTopLevels();
        SpawnOptions manager;
        manager.arguments = {"/usr/bin/openbox"};
        manager.environment = EnvironmentWith({"DISPLAY=" + server_.DisplayName()}, {});
        manager.outputPath = "/dev/null";
        windowManager_ = std::make_unique<ChildProcess>(manager);
        ASSERT_TRUE(WaitUntil([&] { return x_.HasWindowManager(); })) << "openbox did not start";

        SpawnOptions vivlings;
        vivlings.arguments = {VIVLINGS_BINARY};
        vivlings.environment =
            EnvironmentWith({"DISPLAY=" + server_.DisplayName(), LeakSanitizerOptions()},
                            {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        program_ = std::make_unique<ChildProcess>(vivlings);

        std::optional<WindowId> window;
        std::optional<WindowId> frame;
        ASSERT_TRUE(WaitUntil([&] {
            window = x_.FindClient(Caption);
            frame = window ? x_.TopLevelOf(*window) : std::nullopt;
            return frame && *frame != *window && x_.IsOnScreen(*window);
        })) << "no framed window captioned \""
            << Caption << "\" appeared";
        window_ = *window;
        frame_ = *frame;
        ASSERT_TRUE(WaitUntil([&] { return FramedAt(DesignedPosition); }))
            << "the frame's outer corner is not at the designed place";
        const auto inside = x_.ScreenRect(window_);
        ASSERT_TRUE(inside.has_value());
        inside_ = *inside;
    }

    bool FramedAt(Point corner) const {
        const auto rect = x_.ScreenRect(frame_);
        return rect && rect->x == corner.x && rect->y == corner.y;
    }

    void ClickControl(const Rect& control) const {
        x_.Click({inside_.x + control.Center().x, inside_.y + control.Center().y},
                 MouseButton::Left);
    }

    const XvfbServer server_;
    const XClient x_{server_.DisplayName()};
    std::unique_ptr<ChildProcess> windowManager_;
    std::unique_ptr<ChildProcess> program_;
    WindowId window_ = 0;
    WindowId frame_ = 0;
    Rect inside_;  // the window's inside on the screen once placed
};

TEST_F(UnderAWindowManager, ShakeMovesTheFrameThroughItsSquaresAndLeavesItThere) {
    x_.TakeStructureEvents(frame_);  // what the placement did
    ClickControl(control::Alive);
    const std::vector<Point> expected = ShakePositions(DesignedPosition);
    std::vector<Point> moves;
    WaitUntil([&] {
        const std::vector<Point> more = MovesOf(x_.TakeStructureEvents(frame_));
        moves.insert(moves.end(), more.begin(), more.end());
        return moves.size() >= expected.size();
    });
    EXPECT_EQ(moves, expected);
    EXPECT_TRUE(FramedAt(DesignedPosition));
    EXPECT_EQ(x_.ScreenRect(window_), inside_);
}

TEST_F(UnderAWindowManager, MaximizedWindowStaysMaximizedInPlaceThroughResets) {
    x_.RequestMaximize(window_);
    std::optional<Rect> maximized;
    // Maximized, and grown to fill the screen.
    ASSERT_TRUE(WaitUntil([&] {
        maximized = x_.ScreenRect(window_);
        return x_.IsMaximized(window_) && maximized && maximized->width > ClientWidth &&
               maximized->height > ClientHeight;
    })) << "openbox did not maximize the window";
    const auto frame = x_.ScreenRect(frame_);
    ASSERT_TRUE(frame.has_value());

    const Image deadPicture = DeadFieldPicture(ReadBmp24(VIVLINGS_PHOTOGRAPH));
    const Rect field{maximized->x + FieldArea.x, maximized->y + FieldArea.y, FieldArea.width,
                     FieldArea.height};
    const struct {
        Rect button;
        Look everyCell;
    } resets[] = {{control::Dead, Look::Photograph}, {control::Alive, Look::Black}};
    for (const auto& reset : resets) {
        x_.TakeStructureEvents(frame_);
        // The buttons keep their place in the window's inside, which has
        // grown to the right and below.
        x_.Click({maximized->x + reset.button.Center().x, maximized->y + reset.button.Center().y},
                 MouseButton::Left);
        // The reset shakes the window before it fills the field.
        ASSERT_TRUE(WaitUntil([&] {
            return FieldView(x_.Grab(field), deadPicture).Count(reset.everyCell) ==
                   FieldSize * FieldSize;
        })) << "the field was not reset";
        EXPECT_TRUE(x_.IsMaximized(window_));
        EXPECT_EQ(x_.ScreenRect(window_), maximized);
        EXPECT_EQ(x_.ScreenRect(frame_), frame);
        EXPECT_TRUE(MovesOf(x_.TakeStructureEvents(frame_)).empty()) << "the frame moved";
    }
}

}  // namespace
}  // namespace e2e
