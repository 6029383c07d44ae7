// The program on a desktop whose window manager frames its window: the frame's
// outer corner opens at the designed place, and a reset's shake moves the
// frame through its squares and leaves it there again.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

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

TEST(UnderAWindowManager, FrameOpensAtTheDesignedPlaceAndTheShakeLeavesItThere) {
    const XvfbServer server;
    const XClient x(server.DisplayName());
    x.WatchTopLevels();

    SpawnOptions manager;
    manager.arguments = {"/usr/bin/openbox"};
    manager.environment = EnvironmentWith({"DISPLAY=" + server.DisplayName()}, {});
    manager.outputPath = "/dev/null";
    const ChildProcess windowManager(manager);
    ASSERT_TRUE(WaitUntil([&] { return x.HasWindowManager(); })) << "openbox did not start";

    SpawnOptions vivlings;
    vivlings.arguments = {VIVLINGS_BINARY};
    vivlings.environment =
        EnvironmentWith({"DISPLAY=" + server.DisplayName(), LeakSanitizerOptions()},
                        {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    const ChildProcess program(vivlings);

    std::optional<WindowId> window;
    std::optional<WindowId> frame;
    ASSERT_TRUE(WaitUntil([&] {
        window = x.FindClient(Caption);
        frame = window ? x.TopLevelOf(*window) : std::nullopt;
        return frame && *frame != *window && x.IsOnScreen(*window);
    })) << "no framed window captioned \""
        << Caption << "\" appeared";

    const auto framedAt = [&](Point corner) {
        const auto rect = x.ScreenRect(*frame);
        return rect && rect->x == corner.x && rect->y == corner.y;
    };
    ASSERT_TRUE(WaitUntil([&] { return framedAt(DesignedPosition); }))
        << "the frame's outer corner is not at the designed place";
    const auto inside = x.ScreenRect(*window);
    ASSERT_TRUE(inside.has_value());
    x.TakeStructureEvents(*frame);  // what the placement did

    x.Click({inside->x + control::Alive.Center().x, inside->y + control::Alive.Center().y},
            MouseButton::Left);
    const std::vector<Point> expected = ShakePositions(DesignedPosition);
    std::vector<Point> moves;
    WaitUntil([&] {
        const std::vector<Point> more = MovesOf(x.TakeStructureEvents(*frame));
        moves.insert(moves.end(), more.begin(), more.end());
        return moves.size() >= expected.size();
    });
    EXPECT_EQ(moves, expected);
    EXPECT_TRUE(framedAt(DesignedPosition));
    EXPECT_EQ(x.ScreenRect(*window), inside);
}

}  // namespace
}  // namespace e2e
