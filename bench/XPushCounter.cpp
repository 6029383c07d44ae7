#include "XPushCounter.h"

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// Qt sends its pictures from the main thread; atomic counters keep the counts
// right wherever a request comes from, at no cost worth measuring.
std::atomic<std::int64_t> Requests{0};
std::atomic<std::int64_t> SharedRequests{0};
std::atomic<std::int64_t> Pixels{0};

void Count(int width, int height, bool shared) {
    Requests.fetch_add(1, std::memory_order_relaxed);
    SharedRequests.fetch_add(shared ? 1 : 0, std::memory_order_relaxed);
    Pixels.fetch_add(std::int64_t{width} * height, std::memory_order_relaxed);
}

// The function of that name in the loaded library, which the platform plugin
// may have loaded privately (where RTLD_NEXT does not look).
template <typename Function>
Function Original(const char* library, const char* name) {
    void* const handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    void* const found = handle == nullptr ? nullptr : dlsym(handle, name);
    if (found == nullptr) {
        std::fprintf(stderr, "XPushCounter: %s of %s is not loaded\n", name, library);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

}  // namespace

XPushTotals XPushesSoFar() {
    return {Requests.load(std::memory_order_relaxed),
            SharedRequests.load(std::memory_order_relaxed), Pixels.load(std::memory_order_relaxed)};
}

// The shared-memory extension's header is not needed for its one request:
// the declaration below is libxcb-shm's, with xcb_shm_seg_t written out.
extern "C" xcb_void_cookie_t xcb_shm_put_image(
    xcb_connection_t* c, xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint16_t total_width,
    std::uint16_t total_height, std::uint16_t src_x, std::uint16_t src_y, std::uint16_t src_width,
    std::uint16_t src_height, std::int16_t dst_x, std::int16_t dst_y, std::uint8_t depth,
    std::uint8_t format, std::uint8_t send_event, std::uint32_t shmseg, std::uint32_t offset) {
    using Function = decltype(&xcb_shm_put_image);
    static const Function next = Original<Function>("libxcb-shm.so.0", "xcb_shm_put_image");
    Count(src_width, src_height, true);
    return next(c, drawable, gc, total_width, total_height, src_x, src_y, src_width, src_height,
                dst_x, dst_y, depth, format, send_event, shmseg, offset);
}

extern "C" xcb_void_cookie_t xcb_put_image(xcb_connection_t* c, std::uint8_t format,
                                           xcb_drawable_t drawable, xcb_gcontext_t gc,
                                           std::uint16_t width, std::uint16_t height,
                                           std::int16_t dst_x, std::int16_t dst_y,
                                           std::uint8_t left_pad, std::uint8_t depth,
                                           std::uint32_t data_len, const std::uint8_t* data) {
    using Function = decltype(&xcb_put_image);
    static const Function next = Original<Function>("libxcb.so.1", "xcb_put_image");
    Count(width, height, false);
    return next(c, format, drawable, gc, width, height, dst_x, dst_y, left_pad, depth, data_len,
                data);
}
