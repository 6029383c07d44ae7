// The program on desktops whose window manager frames its window, one
// manager after another from a table: where the frame opens, what a reset's
// shake does to it, a maximized window, presses on the field, and the
// window's end by a close or by another program destroying it.
//
// The light managers run in every test run. The desktop managers come with
// large packages; tests/desktops/run installs them and runs their cases. A
// manager that is not installed is skipped, unless VIVLINGS_REQUIRE_MANAGERS
// is set, as that script does.
//
// GNOME and KDE run Wayland sessions, where an X program runs on the
// compositor's XWayland and the compositor is its window manager. There the
// same cases run with the compositor headless and the program on its
// XWayland; XWayland keeps each window's picture apart and shows none of them
// on its root, so the field is read from the program's window itself.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BmpReader.h"
#include "ChildProcess.h"
#include "Poll.h"
#include "TempFile.h"
#include "Vivlings.h"
#include "VivlingsFixture.h"
#include "WaylandDesktop.h"
#include "XvfbServer.h"
#include "xclient/XClient.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

struct Manager {
    const char* name;
    // The manager's program and arguments; it runs with DISPLAY set.
    std::vector<std::string> command;
    // Runs inside a session bus of its own (dbus-run-session).
    bool sessionBus;
    // Puts every window in a tile of its own choosing and makes none of the
    // moves a program asks for.
    bool tiles = false;
    // The Wayland compositor whose XWayland the program runs on, with the
    // compositor as its window manager; none for a manager on a private Xvfb.
    std::optional<Compositor> xwaylandOf = std::nullopt;
};

void PrintTo(const Manager& manager, std::ostream* out) {
    *out << manager.name;
}

bool Installed(const std::string& program) {
    return access(program.c_str(), X_OK) == 0;
}

// The frame's moves among what the server reported of it.
std::vector<Point> MovesOf(const std::vector<StructureEvent>& events) {
    std::vector<Point> moves;
    for (const StructureEvent& event : events) {
        if (event.kind == StructureEvent::Kind::Configure) {
            moves.push_back({event.rect.x, event.rect.y});
        }
    }
    return moves;
}

// Where two lists of moves part.
std::string FirstDifference(const std::vector<Point>& seen, const std::vector<Point>& asked) {
    const auto [left, right] = std::mismatch(seen.begin(), seen.end(), asked.begin(), asked.end());
    std::ostringstream text;
    text << seen.size() << " moves seen, " << asked.size() << " asked; from move "
         << left - seen.begin() << " on, seen "
         << ::testing::PrintToString(std::vector<Point>(left, std::min(left + 6, seen.end())))
         << ", asked "
         << ::testing::PrintToString(std::vector<Point>(right, std::min(right + 6, asked.end())));
    return text.str();
}

class WindowManagerTest : public ::testing::TestWithParam<Manager> {
  protected:
    static void SetUpTestSuite() {
        deadPicture_ = std::make_unique<Image>(DeadFieldPicture(ReadBmp24(VIVLINGS_PHOTOGRAPH)));
    }

    void SetUp() override {
        const Manager& manager = GetParam();
        if (!Installed(manager.command.front())) {
            if (std::getenv("VIVLINGS_REQUIRE_MANAGERS") != nullptr) {
                FAIL() << manager.command.front() << " is not installed";
            }
            GTEST_SKIP() << manager.command.front() << " is not installed";
        }
        if (manager.xwaylandOf) {
            desktop_ = std::make_unique<WaylandDesktop>(*manager.xwaylandOf, true);
            displayEnvironment_ = desktop_->ClientEnvironment();
            // GNOME's XWayland lets in only the clients that hold its key.
            xauthority_.emplace("XAUTHORITY", desktop_->Variable("XAUTHORITY"));
            x_ = std::make_unique<XClient>(desktop_->Variable("DISPLAY"));
            x_->WatchTopLevels();
            ASSERT_TRUE(WaitUntil([&] { return x_->HasWindowManager(); }))
                << manager.name << " runs no window manager on its XWayland; its output:\n"
                << desktop_->Log();
        } else {
            server_ = std::make_unique<XvfbServer>(Screen());
            displayEnvironment_ = {"DISPLAY=" + server_->DisplayName()};
            x_ = std::make_unique<XClient>(server_->DisplayName());
            x_->WatchTopLevels();
            ASSERT_NO_FATAL_FAILURE(StartManager(manager));
        }
        ASSERT_NO_FATAL_FAILURE(StartProgram());
    }

    // The private X server's screen, WIDTHxHEIGHTxDEPTH.
    virtual std::string Screen() const { return "1024x768x24"; }
    // Whether the whole field can show on that screen.
    virtual bool FieldFitsTheScreen() const { return true; }

    void TearDown() override {
        if (program_ && !programMayEnd_) {
            if (const auto status = program_->WaitForExit(milliseconds(0))) {
                ADD_FAILURE() << "vivlings ended during the test: " << status->Describe();
            }
        }
        program_.reset();
        manager_.reset();
        x_.reset();
        server_.reset();
        xauthority_.reset();
        desktop_.reset();
    }

    void StartManager(const Manager& manager) {
        SpawnOptions options;
        if (manager.sessionBus) {
            options.arguments = {"/usr/bin/dbus-run-session", "--"};
        }
        options.arguments.insert(options.arguments.end(), manager.command.begin(),
                                 manager.command.end());
        // No accessibility bus: the manager would start one more service.
        options.environment =
            EnvironmentWith({"DISPLAY=" + server_->DisplayName(), "NO_AT_BRIDGE=1"},
                            {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"});
        options.outputPath = managerLog_.Path();
        options.ownGroup = true;
        manager_ = std::make_unique<ChildProcess>(options);
        ASSERT_TRUE(WaitUntil([&] { return x_->HasWindowManager(); }))
            << manager.name << " did not start; its output:\n"
            << managerLog_.Contents();
        // Announced is not ready: the program's window is mapped once the
        // manager frames windows mapped.
        ASSERT_TRUE(x_->ManagesNewWindows(PatientTimeout))
            << manager.name << " frames no window mapped; its output:\n"
            << managerLog_.Contents();
    }

    // Starts vivlings and waits until its framed window shows a whole field.
    void StartProgram() {
        SpawnOptions options;
        options.arguments = {VIVLINGS_BINARY};
        std::vector<std::string> environment = displayEnvironment_;
        environment.push_back(LeakSanitizerOptions());
        options.environment = EnvironmentWith(environment, {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        program_ = std::make_unique<ChildProcess>(options);
        std::optional<WindowId> frame;
        ASSERT_TRUE(WaitUntil([&] {
            const auto window = x_->FindClient(Caption);
            window_ = window.value_or(0);
            // Viewable first, then its top-level: a manager frames a window
            // before it maps it, so a viewable window is in its frame for
            // good. Read the other way round, the manager may frame and map
            // it between the two reads, and the window is taken for its own
            // frame: it never moves against the root, and no move is seen.
            const bool shows = window && x_->IsOnScreen(*window);
            frame = shows ? x_->TopLevelOf(*window) : std::nullopt;
            return frame.has_value();
        })) << "no framed window captioned \""
            << Caption << "\" appeared: " << WhatShows() << "; " << ManagerState();
        frame_ = *frame;
        if (FieldFitsTheScreen()) {
            const Seen painted = WaitForField([](const FieldView& field) {
                return field.Count(Look::Photograph) + field.Count(Look::Black) ==
                       FieldSize * FieldSize;
            });
            ASSERT_TRUE(painted.met) << "the field never showed whole; last seen: " << painted.last;
        }
        // Whatever the manager does to a new window is done before the tests
        // begin: it stands still and has the focus, so that no press on it
        // is taken for a press that gives it the focus.
        const auto active = [&] { return x_->ActiveWindow() == window_; };
        if (!WaitUntil(active, milliseconds(3000))) {
            // Under load xfwm4's focus-stealing prevention may keep the focus
            // from a new window; a person would then click it in the task bar.
            x_->RequestActivate(window_);
        }
        ASSERT_TRUE(WaitUntil(active)) << "the manager did not make the window active";
        ASSERT_TRUE(SettledFrame().has_value());
    }

    // For a failure to show: what became of the program and its window.
    std::string WhatShows() const {
        std::ostringstream text;
        const auto status = program_->WaitForExit(milliseconds(0));
        text << "vivlings " << (status ? "ended: " + status->Describe() : std::string("runs"));
        const auto window = x_->FindClient(Caption);
        if (!window) {
            text << ", no window of it has the caption";
            return text.str();
        }
        const auto topLevel = x_->TopLevelOf(*window);
        text << ", its window is " << (topLevel == window ? "not framed" : "framed") << " and "
             << (x_->IsOnScreen(*window) ? "viewable" : "not viewable");
        if (topLevel) {
            text << ", its top-level " << (x_->IsOnScreen(*topLevel) ? "viewable" : "not viewable");
        }
        return text.str();
    }

    // Adds what the server reported of the frame's moves to those not yet
    // taken; whether there were any.
    bool CollectFrameMoves() const {
        const std::vector<Point> more = MovesOf(x_->TakeStructureEvents(frame_));
        frameMoves_.insert(frameMoves_.end(), more.begin(), more.end());
        return !more.empty();
    }

    // The frame's moves since this was last called.
    std::vector<Point> TakeFrameMoves() const {
        CollectFrameMoves();
        return std::exchange(frameMoves_, {});
    }

    // Every manager here makes each move asked for, in order, as a move of
    // its own.
    static void ExpectMoves(const std::vector<Point>& seen, const std::vector<Point>& asked) {
        EXPECT_TRUE(seen == asked) << FirstDifference(seen, asked);
    }

    // A tiling manager places the window itself: what asks for the frame
    // at a place of the program's choosing is not asked of it.
    bool Tiles() const { return GetParam().tiles; }

    std::optional<Rect> FrameRect() const { return x_->ScreenRect(frame_); }
    std::optional<Rect> InsideRect() const { return x_->ScreenRect(window_); }

    // The frame as it shows: the inside and the frame's extents around it. A
    // manager's frame window may reach further, with borders that only catch
    // the pointer for resizing.
    std::optional<Rect> VisibleFrame() const {
        const auto inside = InsideRect();
        // A window left unframed (kwin_wayland 6.7 frames no X window) may
        // carry no extents: the window is all of its frame.
        const auto extents = frame_ == window_
                                 ? x_->FrameExtentsOf(window_).value_or(xclient::FrameExtents{})
                                 : x_->FrameExtentsOf(window_);
        if (!inside || !extents) {
            return std::nullopt;
        }
        return Rect{inside->x - extents->left, inside->y - extents->top,
                    inside->width + extents->left + extents->right,
                    inside->height + extents->top + extents->bottom};
    }

    // Waits until the frame has stood still for a while, every move asked
    // for handled, and returns where it stands.
    std::optional<Rect> SettledFrame() const {
        std::optional<Rect> last;
        auto since = std::chrono::steady_clock::now();
        WaitUntil(
            [&] {
                const auto now = FrameRect();
                const auto time = std::chrono::steady_clock::now();
                if (now != last || CollectFrameMoves()) {
                    last = now;
                    since = time;
                }
                return time - since >= milliseconds(500);
            },
            PatientTimeout, milliseconds(50));
        return last;
    }

    // Keys pressed in order and released in reverse, the way the pointer's
    // input goes (kwin_wayland 6.7 hands generated X keys to no window).
    void PressKeys(const std::vector<std::string>& names,
                   const std::vector<int>& evdevCodes) const {
        if (desktop_ && desktop_->TakesOwnInput()) {
            desktop_->PressKeys(evdevCodes);
        } else {
            x_->PressKeys(names);
        }
    }

    // Generated pointer input at a point of the window's inside, wherever
    // the window stands now.
    void Click(Point inside) const {
        const auto rect = InsideRect();
        ASSERT_TRUE(rect.has_value()) << "the window is gone";
        const Point screen{rect->x + inside.x, rect->y + inside.y};
        // kwin_wayland 6.7 moved no pointer for generated X input, which
        // XWayland hands on to it: there the compositor's own input clicks.
        const bool compositorInput = desktop_ && desktop_->TakesOwnInput();
        if (desktop_) {
            // The compositor moves the pointer some time after it was asked
            // (XWayland hands generated X input on to it through libei from
            // Xwayland 23.2 on), and places a press by where it has the
            // window, which lags behind X for a moment after a move: the
            // press waits until XWayland has the pointer at the point, and
            // the move is asked again meanwhile.
            const bool arrived = WaitUntil(
                [&] {
                    compositorInput ? desktop_->MovePointer(screen) : x_->MovePointer(screen);
                    return x_->PointerOnScreen() == screen;
                },
                PatientTimeout, milliseconds(100));
            ASSERT_TRUE(arrived) << "the pointer did not come to "
                                 << ::testing::PrintToString(screen);
        }
        if (compositorInput) {
            desktop_->Click(screen);
        } else {
            x_->Click(screen, MouseButton::Left);
        }
    }

    std::optional<FieldView> ReadField() const {
        const auto rect = InsideRect();
        if (!rect) {
            return std::nullopt;
        }
        const auto image = desktop_ ? x_->TryGrabWindow(window_, FieldArea)
                                    : x_->TryGrab({rect->x + FieldArea.x, rect->y + FieldArea.y,
                                                   FieldArea.width, FieldArea.height});
        if (!image) {
            return std::nullopt;
        }
        return FieldView(*image, *deadPicture_);
    }

    // Whether the field came to meet the condition, and what was last seen.
    struct Seen {
        bool met = false;
        std::string last = "nothing readable";
    };

    template <typename Condition>
    Seen WaitForField(Condition&& condition) const {
        Seen seen;
        seen.met = WaitUntil([&] {
            const auto field = ReadField();
            if (field) {
                seen.last = Describe(*field);
            }
            return field && condition(*field);
        });
        return seen;
    }

    // Clicks the reset and waits until the field shows every cell alike and
    // the manager has made every move of the shake.
    void Reset(const Rect& button, Look everyCell) {
        Click(button.Center());
        const Seen filled =
            WaitForField([&](const FieldView& field) { return field.AllLook(everyCell); });
        ASSERT_TRUE(filled.met) << filled.last;
        ASSERT_TRUE(SettledFrame().has_value());
    }

    void StartRun() {
        const auto before = ReadField();
        ASSERT_TRUE(before.has_value());
        Click(control::Run.Center());
        const Seen changed = WaitForField(
            [&](const FieldView& field) { return field.Differences(*before).size() > 100; });
        ASSERT_TRUE(changed.met) << "the run did not start";
    }

    void ExpectExitZero() {
        // A run ends at its next generation; the wait is long only for slow builds.
        const auto status = program_->WaitForExit(milliseconds(10000));
        ASSERT_TRUE(status.has_value()) << "still running after its window went";
        EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
    }

    // Whether the manager still runs, and what it wrote.
    std::string ManagerState() const {
        if (desktop_) {
            return "the compositor's output:\n" + desktop_->Log();
        }
        if (manager_->WaitForExit(milliseconds(0))) {
            return "the manager has ended; its output:\n" + managerLog_.Contents();
        }
        const bool framesNew = x_->ManagesNewWindows(milliseconds(5000));
        const auto window = x_->FindClient(Caption);
        const bool programFramedAfter = window && x_->TopLevelOf(*window) != window;
        return std::string("the manager runs and ") + (framesNew ? "frames" : "does not frame") +
               " a window mapped now, after which the program's window is " +
               (programFramedAfter ? "framed" : "not framed") + "; its output:\n" +
               managerLog_.Contents();
    }

    std::unique_ptr<WaylandDesktop> desktop_;
    std::optional<ScopedVariable> xauthority_;
    std::unique_ptr<XvfbServer> server_;
    // What leads a program to the X display of the test.
    std::vector<std::string> displayEnvironment_;
    std::unique_ptr<XClient> x_;
    TempFile managerLog_{"vivlings-manager"};
    std::unique_ptr<ChildProcess> manager_;
    std::unique_ptr<ChildProcess> program_;
    WindowId window_ = 0;
    WindowId frame_ = 0;
    mutable std::vector<Point> frameMoves_;
    bool programMayEnd_ = false;

  private:
    static std::unique_ptr<Image> deadPicture_;
};

std::unique_ptr<Image> WindowManagerTest::deadPicture_;

TEST_P(WindowManagerTest, FrameOpensAtTheDesignedPlace) {
    if (Tiles()) {
        GTEST_SKIP() << "the manager places the window in a tile";
    }
    std::optional<Point> corner;
    const bool placed = WaitUntil([&] {
        const auto frame = VisibleFrame();
        corner = frame ? std::optional<Point>({frame->x, frame->y}) : std::nullopt;
        return corner == DesignedPosition;
    });
    ASSERT_TRUE(placed) << "the frame's outer corner stands at "
                        << ::testing::PrintToString(corner);
    const auto inside = InsideRect();
    ASSERT_TRUE(inside.has_value());
    EXPECT_EQ(inside->width, ClientWidth);
    EXPECT_EQ(inside->height, ClientHeight);
}

// What the desktops' shells find the window's desktop entry by, for its icon
// and name in a dock or window switcher: GNOME's reads _GTK_APPLICATION_ID,
// KDE's _KDE_NET_WM_DESKTOP_FILE.
TEST_P(WindowManagerTest, WindowNamesItsDesktopEntry) {
    for (const char* property : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
        EXPECT_EQ(x_->Utf8TextOf(window_, property), VIVLINGS_APP_ID) << property;
    }
}

TEST_P(WindowManagerTest, ResetShakesTheFrameThroughTheMovesInOrderAndBack) {
    const auto start = SettledFrame();
    ASSERT_TRUE(start.has_value());
    const auto inside = InsideRect();
    const std::vector<Point> asked = ShakePositions({start->x, start->y});
    TakeFrameMoves();
    Click(control::Alive.Center());
    // Every move is asked for before the field is filled.
    const Seen filled =
        WaitForField([&](const FieldView& field) { return field.AllLook(Look::Black); });
    ASSERT_TRUE(filled.met) << filled.last;
    const auto end = SettledFrame();
    const std::vector<Point> moves = TakeFrameMoves();
    if (Tiles()) {
        // Each move is answered by leaving the window in its tile.
        EXPECT_TRUE(moves.empty()) << FirstDifference(moves, {});
    } else {
        ExpectMoves(moves, asked);
    }
    EXPECT_EQ(end, start);
    EXPECT_EQ(InsideRect(), inside);
}

TEST_P(WindowManagerTest, TwoQuickResetsLeaveTheFrameWhereItStood) {
    if (Tiles()) {
        GTEST_SKIP() << "the manager places the window in a tile";
    }
    const auto start = SettledFrame();
    ASSERT_TRUE(start.has_value());
    TakeFrameMoves();
    // The second press follows the first as closely as a quick hand does it:
    // once the first shake has begun, while the manager is still making its
    // moves. A press after a fixed pause could reach a busy program together
    // with the first click, and Qt then reported the first click's release
    // where the second press was, off the first button: one reset, not two.
    Click(control::Dead.Center());
    ASSERT_TRUE(WaitUntil(
        [&] {
            CollectFrameMoves();
            return !frameMoves_.empty();
        },
        PatientTimeout, milliseconds(1)))
        << "the first reset did not move the frame";
    Click(control::Alive.Center());
    const Seen filled =
        WaitForField([](const FieldView& field) { return field.AllLook(Look::Black); });
    ASSERT_TRUE(filled.met) << filled.last;
    EXPECT_EQ(SettledFrame(), start);
    std::vector<Point> asked = ShakePositions({start->x, start->y});
    asked.insert(asked.end(), asked.begin(), asked.end());
    const std::vector<Point> moves = TakeFrameMoves();
    ExpectMoves(moves, asked);
}

TEST_P(WindowManagerTest, MaximizedWindowStaysMaximizedInPlaceThroughResets) {
    if (Tiles()) {
        GTEST_SKIP() << "the manager places the window in a tile";
    }
    const auto designed = SettledFrame();
    x_->RequestMaximize(window_);
    ASSERT_TRUE(WaitUntil([&] { return x_->IsMaximized(window_); }))
        << "the manager did not maximize the window";
    const auto maximized = SettledFrame();
    ASSERT_TRUE(maximized.has_value());
    ASSERT_NE(maximized, designed);
    const auto inside = InsideRect();

    const struct {
        Rect button;
        Look everyCell;
    } resets[] = {{control::Dead, Look::Photograph}, {control::Alive, Look::Black}};
    for (const auto& reset : resets) {
        TakeFrameMoves();
        Reset(reset.button, reset.everyCell);
        // A maximized window is held where the manager put it: not moved at all.
        EXPECT_TRUE(TakeFrameMoves().empty()) << "the frame moved";
        EXPECT_EQ(SettledFrame(), maximized);
        EXPECT_EQ(InsideRect(), inside);
        EXPECT_TRUE(x_->IsMaximized(window_));
    }
}

TEST_P(WindowManagerTest, RestoredWindowShakesWhereItStandsAndReturnsThere) {
    if (Tiles()) {
        GTEST_SKIP() << "the manager places the window in a tile";
    }
    const auto designed = SettledFrame();
    ASSERT_TRUE(designed.has_value());
    x_->RequestMaximize(window_);
    ASSERT_TRUE(WaitUntil([&] { return x_->IsMaximized(window_); }))
        << "the manager did not maximize the window";
    ASSERT_NE(SettledFrame(), designed);
    // A reset of the maximized window, whose moves are held, then the window
    // restored to where it stood before.
    Reset(control::Dead, Look::Photograph);
    x_->RequestMaximize(window_, false);
    ASSERT_TRUE(WaitUntil([&] { return !x_->IsMaximized(window_); }))
        << "the manager did not restore the window";
    const auto restored = SettledFrame();
    ASSERT_EQ(restored, designed);
    // The program has taken the restore once it has taken a press that came
    // after it.
    Click(CellCenter({50, 50}));
    const Seen pressed = WaitForField([](const FieldView& field) {
        return field.At({50, 50}) == Look::Black && field.Count(Look::Black) == 1;
    });
    ASSERT_TRUE(pressed.met) << pressed.last;

    TakeFrameMoves();
    Reset(control::Alive, Look::Black);
    const std::vector<Point> moves = TakeFrameMoves();
    ExpectMoves(moves, ShakePositions({restored->x, restored->y}));
    EXPECT_EQ(SettledFrame(), restored);
}

// AddressSanitizer holds freed memory back (133 MB more over these resets
// under openbox): only the build as released is measured.
#ifndef VIVLINGS_SANITIZED
TEST_P(WindowManagerTest, ResidentMemoryStaysFlatOverFiveHundredResets) {
    // One press at a time, each seen done before the next: presses sent
    // faster than the program takes them would pile up in its queues.
    const auto resets = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const bool dead = i % 2 == 0;
            Click((dead ? control::Dead : control::Alive).Center());
            const Look everyCell = dead ? Look::Photograph : Look::Black;
            const Seen filled =
                WaitForField([&](const FieldView& field) { return field.AllLook(everyCell); });
            ASSERT_TRUE(filled.met) << "reset " << i << ": " << filled.last;
        }
        ASSERT_TRUE(SettledFrame().has_value());
    };
    ASSERT_NO_FATAL_FAILURE(resets(50));  // what the first resets leave allocated for good
    // Two halves of 250 resets. A leak grows the memory in each; a peak of X
    // events that queued while the program was behind (seen on the
    // compositors' XWayland on a busy machine: libxcb's and Qt's event
    // allocations, freed but kept resident by the heap, up to 1.3 MB over
    // 500 resets) grows it in one.
    std::vector<long> growths;
    for (int half = 0; half < 2; ++half) {
        const auto before = StatusKiB(program_->Pid(), "RssAnon");
        ASSERT_TRUE(before.has_value());
        ASSERT_NO_FATAL_FAILURE(resets(250));
        const auto after = StatusKiB(program_->Pid(), "RssAnon");
        ASSERT_TRUE(after.has_value());
        growths.push_back(*after - *before);
    }
    // What a reset keeps for its 200 moves is 1.6 KiB: kept for good, 250 of
    // them would be 400 KiB.
    EXPECT_LT(std::min(growths[0], growths[1]), 200)
        << "grown by " << growths[0] << " KiB, then by " << growths[1] << " KiB";
}
#endif

TEST_P(WindowManagerTest, PressTogglesTheCellUnderThePointer) {
    struct Case {
        Point inside;
        Cell cell;
    };
    const Case cases[] = {
        {{20, 20}, {0, 0}},      // first pixel of the first cell
        {{24, 24}, {0, 0}},      // last pixel of the first cell
        {{519, 519}, {99, 99}},  // last pixel of the last cell
        {{272, 207}, {50, 37}},
    };
    Reset(control::Dead, Look::Photograph);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.cell));
        Click(c.inside);
        const Seen on = WaitForField([&](const FieldView& field) {
            return field.At(c.cell) == Look::Black && field.Count(Look::Black) == 1;
        });
        ASSERT_TRUE(on.met) << on.last << "; black: "
                            << ::testing::PrintToString(ReadField()->CellsLooking(Look::Black));
        Click(c.inside);
        const Seen off =
            WaitForField([](const FieldView& field) { return field.AllLook(Look::Photograph); });
        ASSERT_TRUE(off.met) << off.last;
    }
}

TEST_P(WindowManagerTest, ReturnAndKeypadEnterPressTheFocusedButton) {
    // A click on Dead gives it the focus; Tab takes it on to Alive, and back.
    Reset(control::Dead, Look::Photograph);
    PressKeys({"Tab"}, {KEY_TAB});
    PressKeys({"Return"}, {KEY_ENTER});
    const Seen alive =
        WaitForField([](const FieldView& field) { return field.AllLook(Look::Black); });
    ASSERT_TRUE(alive.met) << "Return on Alive: " << alive.last;
    ASSERT_TRUE(SettledFrame().has_value());
    PressKeys({"Shift_L", "Tab"}, {KEY_LEFTSHIFT, KEY_TAB});
    PressKeys({"KP_Enter"}, {KEY_KPENTER});
    const Seen dead =
        WaitForField([](const FieldView& field) { return field.AllLook(Look::Photograph); });
    ASSERT_TRUE(dead.met) << "keypad Enter on Dead: " << dead.last;
}

TEST_P(WindowManagerTest, CloseDuringARunEndsTheProgramWithCodeZero) {
    StartRun();
    programMayEnd_ = true;
    x_->RequestClose(window_);
    ExpectExitZero();
}

// The same desktops on screens of other sizes; a tiling manager places the
// window itself, and a compositor's XWayland has a screen of its own.
class ScreenSizeTest : public WindowManagerTest {
  protected:
    void SetUp() override {
        if (GetParam().tiles || GetParam().xwaylandOf) {
            GTEST_SKIP() << "the manager places the window itself, or has a screen of its own";
        }
        WindowManagerTest::SetUp();
    }

    // Waits until the frame stands still, and returns where it shows.
    std::optional<Rect> PlacedFrame() const {
        return SettledFrame() ? VisibleFrame() : std::nullopt;
    }
};

class SmallScreenTest : public ScreenSizeTest {
    std::string Screen() const override { return "800x600x24"; }
};

class TinyScreenTest : public ScreenSizeTest {
    std::string Screen() const override { return "640x480x24"; }
    bool FieldFitsTheScreen() const override { return false; }
};

class LargeScreenTest : public ScreenSizeTest {
    std::string Screen() const override { return "1280x1024x24"; }
};

bool Holds(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// At (183, 38) the frame would run off the right and bottom edges: it moves
// just enough to lie on the screen, every control on it and pressed there,
// and a reset shakes it from where it stands and back there.
TEST_P(SmallScreenTest, WholeFrameAndEveryControlAreOnTheScreen) {
    constexpr Rect screen{0, 0, 800, 600};
    const auto frame = PlacedFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_TRUE(Holds(screen, *frame)) << ::testing::PrintToString(*frame);
    // Just enough: the edges it would have run off are the screen's.
    EXPECT_EQ(frame->x + frame->width, screen.width) << ::testing::PrintToString(*frame);
    EXPECT_EQ(frame->y + frame->height, screen.height) << ::testing::PrintToString(*frame);
    const auto inside = InsideRect();
    ASSERT_TRUE(inside.has_value());
    for (const Rect& control :
         {control::Run, control::Step, control::Stop, control::Random, control::Dead,
          control::Alive, control::Iterations, control::Slider, control::ReColor}) {
        const Rect onScreen{inside->x + control.x, inside->y + control.y, control.width,
                            control.height};
        EXPECT_TRUE(Holds(screen, onScreen)) << ::testing::PrintToString(onScreen);
    }
    const auto start = SettledFrame();
    ASSERT_TRUE(start.has_value());
    TakeFrameMoves();
    ASSERT_NO_FATAL_FAILURE(Reset(control::Alive, Look::Black));
    ExpectMoves(TakeFrameMoves(), ShakePositions({start->x, start->y}));
    EXPECT_EQ(SettledFrame(), start);
    // Dead, Random, Run, Stop, Step, Alive and Re-Color, each pressed where it
    // stands, each seen in the field. A press is made once the program has
    // taken the one before: two presses that reach a busy program together
    // may come as one.
    ASSERT_NO_FATAL_FAILURE(Reset(control::Dead, Look::Photograph));
    Click(control::Random.Center());
    const Seen random = WaitForField([](const FieldView& field) {
        return field.Count(Look::Black) > FieldSize * FieldSize / 4;
    });
    ASSERT_TRUE(random.met) << "Random: " << random.last;
    ASSERT_NO_FATAL_FAILURE(StartRun());
    Click(control::Stop.Center());
    std::optional<FieldView> stopped;
    const bool stands = WaitUntil([&] {
        const auto before = ReadField();
        std::this_thread::sleep_for(milliseconds(300));
        stopped = ReadField();
        return before && stopped && *before == *stopped;
    });
    ASSERT_TRUE(stands) << "Stop: the field still changes";
    Click(control::Step.Center());
    const Seen stepped = WaitForField([&](const FieldView& field) { return field != *stopped; });
    ASSERT_TRUE(stepped.met) << "Step changed nothing";
    // Right after a reset, Re-Color shows every cell as the newest, in one
    // color of the ramp.
    ASSERT_NO_FATAL_FAILURE(Reset(control::Alive, Look::Black));
    Click(control::ReColor.Center());
    const Seen recolored =
        WaitForField([](const FieldView& field) { return field.AllLook(Look::Colored); });
    EXPECT_TRUE(recolored.met) << "Re-Color: " << recolored.last;
}

// Larger than the screen: the frame's top-left is the screen's.
TEST_P(TinyScreenTest, FrameStandsAtTheScreensTopLeft) {
    const auto frame = PlacedFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(Point({frame->x, frame->y}), Point({0, 0})) << ::testing::PrintToString(*frame);
}

TEST_P(LargeScreenTest, FrameKeepsTheDesignedPlace) {
    const auto frame = PlacedFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(Point({frame->x, frame->y}), DesignedPosition) << ::testing::PrintToString(*frame);
}

const Manager LightManagers[] = {
    Manager{"openbox", {"/usr/bin/openbox"}, false},
    Manager{"xfwm4", {"/usr/bin/xfwm4", "--compositor=off"}, true},
    Manager{"i3", {"/usr/bin/i3", "-c", VIVLINGS_I3_CONFIG}, false, true},
};

std::string ManagerName(const ::testing::TestParamInfo<Manager>& test) {
    return test.param.name;
}

// Run in every test run.
INSTANTIATE_TEST_SUITE_P(Light, WindowManagerTest, ::testing::ValuesIn(LightManagers), ManagerName);
INSTANTIATE_TEST_SUITE_P(Light, SmallScreenTest, ::testing::ValuesIn(LightManagers), ManagerName);
INSTANTIATE_TEST_SUITE_P(Light, TinyScreenTest, ::testing::ValuesIn(LightManagers), ManagerName);
INSTANTIATE_TEST_SUITE_P(Light, LargeScreenTest, ::testing::ValuesIn(LightManagers), ManagerName);

// Run by tests/desktops/run, which installs them first.
INSTANTIATE_TEST_SUITE_P(
    Desktop, WindowManagerTest,
    ::testing::Values(
        Manager{"mutter", {"/usr/bin/mutter", "--x11", "--replace", "--sm-disable"}, true},
        Manager{"kwin_x11", {"/usr/bin/kwin_x11", "--replace"}, true},
        // The same managers as their desktops run them by default: as the
        // Wayland compositor, with the program on its XWayland.
        Manager{.name = "mutter_xwayland",
                .command = {ProgramOf(Compositor::Mutter)},
                .sessionBus = true,
                .xwaylandOf = Compositor::Mutter},
        Manager{.name = "kwin_wayland_xwayland",
                .command = {ProgramOf(Compositor::KWin)},
                .sessionBus = true,
                .xwaylandOf = Compositor::KWin}),
    ManagerName);

}  // namespace
}  // namespace e2e
