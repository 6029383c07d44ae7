// Counts the pictures the process sends to the X server.
//
// Qt's xcb platform copies a window's back buffer to the server with
// MIT-SHM PutImage requests, or with core PutImage requests where shared
// memory is not available. The executable that links XPushCounter.cpp (and
// exports its symbols, see ENABLE_EXPORTS) takes the place of both request
// functions of libxcb, counts each call and the pixels it carries, and hands
// the call on to libxcb unchanged.
#pragma once

#include <cstdint>

struct XPushTotals {
    std::int64_t requests = 0;        // PutImage requests of either kind
    std::int64_t sharedRequests = 0;  // those of them that went through MIT-SHM
    std::int64_t pixels = 0;          // pixels all of them carry
};

// What was sent since the process started.
XPushTotals XPushesSoFar();

inline XPushTotals operator-(const XPushTotals& later, const XPushTotals& earlier) {
    return {later.requests - earlier.requests, later.sharedRequests - earlier.sharedRequests,
            later.pixels - earlier.pixels};
}
