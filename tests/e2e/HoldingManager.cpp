/*
 * Acts as the window manager of a display on a thread of its own: it maps windows as asked, but
 * can queue their moves and resizes until told to let them go. Once the thread runs, Serve and
 * what it calls are alone in using the connection. The other methods only touch the shared queue,
 * flag and count under mutex_, and the releasing ones then wait for Serve to catch up.
 */
#include "HoldingManager.h"

#include <X11/Xlib.h>

#include <chrono>
#include <stdexcept>

#include "Poll.h"

namespace e2e {

HoldingManager::HoldingManager(const std::string& displayName)
    : display_(XOpenDisplay(displayName.c_str())) {
    if (display_ == nullptr) {
        throw std::runtime_error("cannot open " + displayName);
    }
    // From here on the server sends other clients' map and configure requests here instead of
    // carrying them out. Only one client at a time may select this on a root window.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureRedirectMask);
    XSync(display_, False);
    thread_ = std::thread([this] { Serve(); });
}

HoldingManager::~HoldingManager() {
    stop_ = true;
    // Joined before the close, as Serve uses the display until it returns.
    thread_.join();
    XCloseDisplay(display_);
}

void HoldingManager::Hold() {
    const std::lock_guard lock(mutex_);
    holding_ = true;
}

std::size_t HoldingManager::Held() const {
    const std::lock_guard lock(mutex_);
    return held_.size();
}

bool HoldingManager::Release(std::size_t count) {
    {
        const std::lock_guard lock(mutex_);
        toRelease_ += count;
    }
    return WaitUntil([&] {
        const std::lock_guard lock(mutex_);
        return toRelease_ == 0;
    });
}

bool HoldingManager::ReleaseAll() {
    {
        const std::lock_guard lock(mutex_);
        holding_ = false;
    }
    return WaitUntil([&] {
        const std::lock_guard lock(mutex_);
        return held_.empty();
    });
}

void HoldingManager::Serve() {
    while (!stop_) {
        // Whatever was asked for is answered in the order asked, maps and
        // moves alike, unless moves are held.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            const std::lock_guard lock(mutex_);
            if (event.type == MapRequest) {
                XMapWindow(display_, event.xmaprequest.window);
            } else if (event.type == ConfigureRequest) {
                const XConfigureRequestEvent& request = event.xconfigurerequest;
                held_.push_back({request.window, request.value_mask, request.x, request.y,
                                 request.width, request.height, request.border_width});
                MakeReleased();
            }
        }
        {
            // Made and handed to the server before a release is told done.
            const std::lock_guard lock(mutex_);
            // Carries out a release asked for while no event comes in.
            MakeReleased();
            XSync(display_, False);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Called with mutex_ held. Oldest first: with 3 moves held, Release(2) makes the first two. A
// count beyond the queue is dropped, not saved for later moves: with 2 held, Release(5) makes 2
// and forgets 3.
void HoldingManager::MakeReleased() {
    if (!holding_) {
        toRelease_ = held_.size();
    }
    for (; toRelease_ > 0 && !held_.empty(); --toRelease_) {
        Make(held_.front());
        held_.pop_front();
    }
    toRelease_ = 0;
}

void HoldingManager::Make(const Move& move) const {
    XWindowChanges changes{};
    changes.x = move.x;
    changes.y = move.y;
    changes.width = move.width;
    changes.height = move.height;
    changes.border_width = move.borderWidth;
    // Applies only the fields the client asked for, and drops the stacking bits of its mask, for
    // which changes holds no values.
    XConfigureWindow(
        display_, move.window,
        static_cast<unsigned>(move.valueMask) & (CWX | CWY | CWWidth | CWHeight | CWBorderWidth),
        &changes);
}

}  // namespace e2e
