// A window manager of the tests' own, on its own connection to the X server
// and its own thread: it maps every window that asks and makes every move
// asked for, in order; while it holds moves, it keeps them until they are
// let go, as a busy window manager or compositor is late with them.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

struct _XDisplay;

namespace e2e {

class HoldingManager {
  public:
    // Throws std::runtime_error when the display cannot be opened.
    explicit HoldingManager(const std::string& displayName);
    ~HoldingManager();
    HoldingManager(const HoldingManager&) = delete;
    HoldingManager& operator=(const HoldingManager&) = delete;

    // From here on the moves asked for are kept.
    void Hold();
    // How many moves are kept.
    std::size_t Held() const;
    // Makes the oldest count moves kept; whether the server has them within
    // the patient timeout.
    bool Release(std::size_t count);
    // Makes every move kept, and the ones asked for later at once; whether
    // the server has them within the patient timeout.
    bool ReleaseAll();

  private:
    // A move asked for: the window and the fields of its request.
    struct Move {
        unsigned long window;
        unsigned long valueMask;
        int x, y, width, height, borderWidth;
    };

    void Serve();
    // Makes the moves released, or all when none are held; the mutex is held.
    void MakeReleased();
    void Make(const Move& move) const;

    _XDisplay* display_;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    mutable std::mutex mutex_;
    bool holding_ = false;
    std::size_t toRelease_ = 0;
    std::deque<Move> held_;
};

}  // namespace e2e
