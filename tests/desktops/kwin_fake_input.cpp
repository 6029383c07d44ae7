// Generated input for KDE's Wayland compositor, through its fake input
// protocol (org_kde_kwin_fake_input, which KDE's remote input tools use):
//   kwin_fake_input click X Y     presses and releases the left button there
//   kwin_fake_input move X Y      moves the pointer there
//   kwin_fake_input hold FILE     keeps a device of its own in the compositor
//                                 until the compositor ends, FILE made once
//                                 the compositor has it
//   kwin_fake_input key CODE...   presses the evdev keys in order, then
//                                 releases them in reverse (56 62: Alt+F4)
// The compositor must let the client use the protocol; kwin_wayland does
// with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 in its environment.
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The protocol's requests, in its order; it has no events. KWin 5.27 offers
// version 4, the first with absolute pointer motion and keys.
const wl_interface* NoObjects[3] = {nullptr, nullptr, nullptr};
const wl_message FakeInputRequests[] = {
    {"authenticate", "ss", NoObjects},  {"pointer_motion", "ff", NoObjects},
    {"button", "uu", NoObjects},        {"axis", "uf", NoObjects},
    {"touch_down", "2uff", NoObjects},  {"touch_motion", "2uff", NoObjects},
    {"touch_up", "2u", NoObjects},      {"touch_cancel", "2", NoObjects},
    {"touch_frame", "2", NoObjects},    {"pointer_motion_absolute", "3ff", NoObjects},
    {"keyboard_key", "4uu", NoObjects},
};
const wl_interface FakeInputInterface = {
    "org_kde_kwin_fake_input", 4, sizeof FakeInputRequests / sizeof FakeInputRequests[0],
    FakeInputRequests,         0, nullptr};

enum Request : uint32_t {
    Authenticate = 0,
    Button = 2,
    PointerMotionAbsolute = 9,
    KeyboardKey = 10
};
constexpr uint32_t LeftButton = 0x110;  // BTN_LEFT
constexpr uint32_t Released = 0;
constexpr uint32_t Pressed = 1;

struct Globals {
    wl_proxy* fakeInput = nullptr;
};

void Announced(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
    if (std::strcmp(interface, FakeInputInterface.name) == 0 && version >= 4) {
        static_cast<Globals*>(data)->fakeInput =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &FakeInputInterface, 4));
    }
}

void Withdrawn(void*, wl_registry*, uint32_t) {}

const wl_registry_listener RegistryListener = {Announced, Withdrawn};

int Usage() {
    std::fprintf(stderr, "usage: kwin_fake_input click X Y | move X Y | hold FILE | key CODE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool click = arguments.size() == 3 && arguments[0] == "click";
    const bool move = arguments.size() == 3 && arguments[0] == "move";
    const bool hold = arguments.size() == 2 && arguments[0] == "hold";
    const bool keys = arguments.size() >= 2 && arguments[0] == "key";
    if (!click && !move && !hold && !keys) {
        return Usage();
    }
    wl_display* const display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "kwin_fake_input: no Wayland compositor answers\n");
        return 1;
    }
    Globals globals;
    wl_registry* const registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.fakeInput == nullptr) {
        std::fprintf(stderr, "kwin_fake_input: the compositor offers no fake input\n");
        wl_display_disconnect(display);
        return 1;
    }
    wl_proxy* const input = globals.fakeInput;
    wl_proxy_marshal(input, Authenticate, "vivlings tests", "generated input");
    if (click) {
        // As a hand does it: the pointer comes to rest over the window, and
        // the press follows a moment later.
        wl_proxy_marshal(input, PointerMotionAbsolute, wl_fixed_from_int(std::atoi(argv[2])),
                         wl_fixed_from_int(std::atoi(argv[3])));
        wl_display_roundtrip(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        wl_proxy_marshal(input, Button, LeftButton, Pressed);
        wl_display_roundtrip(display);
        wl_proxy_marshal(input, Button, LeftButton, Released);
    } else if (hold) {
        // Each client's device gives the compositor's seat a pointer while it
        // lasts; one that lasts keeps the seat's pointer from coming and going
        // with every click.
        wl_display_roundtrip(display);
        std::fclose(std::fopen(argv[2], "w"));
        while (wl_display_dispatch(display) != -1) {
        }
    } else if (move) {
        wl_proxy_marshal(input, PointerMotionAbsolute, wl_fixed_from_int(std::atoi(argv[2])),
                         wl_fixed_from_int(std::atoi(argv[3])));
    } else {
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            wl_proxy_marshal(input, KeyboardKey, std::stoul(arguments[i]), Pressed);
        }
        for (std::size_t i = arguments.size() - 1; i >= 1; --i) {
            wl_proxy_marshal(input, KeyboardKey, std::stoul(arguments[i]), Released);
        }
    }
    // Every request has reached the compositor once it answers a later one.
    const int sent = wl_display_roundtrip(display);
    wl_proxy_destroy(input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return sent < 0 ? 1 : 0;
}
