/*
 * Drives an X screen over one Xlib connection: it finds windows, reads their properties, places
 * and pixels, fakes pointer and key input through XTEST, and sends client messages to programs and
 * the window manager. The constructor opens the display and checks what the rest relies on; the
 * methods then borrow it. Xlib buffers requests, so methods that send input or messages end with
 * XSync, which has the server process them before the return. WatchTopLevels has to run before the
 * changes that TakeStructureEvents is to report, and Ping keeps that selection intact through
 * watchingTopLevels_.
 */
#include "XClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <utility>

namespace xclient {

namespace {

// Xlib's default handler ends the process on any protocol error. A window
// may vanish between two requests about it; such a request then simply
// fails, which the callers see in its result.
int IgnoreProtocolError(Display*, XErrorEvent*) {
    return 0;
}

// A buffer Xlib allocated, freed with XFree.
struct XFreer {
    void operator()(void* data) const {
        if (data != nullptr) {
            XFree(data);
        }
    }
};
template <typename T>
using XPtr = std::unique_ptr<T, XFreer>;

// An XImage owns a separate pixel buffer, which XDestroyImage frees along with the structure.
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// The window's property as text, when it is 8-bit data of the type (of any
// type by default).
std::optional<std::string> TextProperty(Display* display, Window window, Atom property,
                                        Atom wanted = AnyPropertyType) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    // The length counts 32-bit units, so at most 4096 bytes of text are read; False leaves the
    // property in place.
    const int status = XGetWindowProperty(display, window, property, 0, 1024, False, wanted, &type,
                                          &format, &count, &after, &raw);
    const XPtr<unsigned char> data(raw);
    // A missing property is still a Success, with format 0. When the type differs from the wanted
    // one, the server names the actual type but sends no data, hence the check of both.
    if (status != Success || data == nullptr || format != 8 ||
        (wanted != AnyPropertyType && type != wanted)) {
        return std::nullopt;
    }
    // In format 8 the count is in bytes. Passing it keeps zero bytes inside the text, where a
    // plain C string would end.
    return std::string(reinterpret_cast<const char*>(data.get()), count);
}

// The window's property as 32-bit values of the type, at most `most` of
// them; empty when it is missing or of another kind. Format 32 properties
// arrive as an array of long, whatever their width.
std::vector<long> LongsProperty(Display* display, Window window, const char* name, Atom type,
                                long most) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    // For format 32 one unit of the length is one value, so `most` can be passed as it is.
    const int status =
        XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, most, False, type,
                           &actualType, &format, &count, &remaining, &raw);
    const XPtr<unsigned char> data(raw);
    if (status != Success || data == nullptr || format != 32 || actualType != type) {
        return {};
    }
    const auto* values = reinterpret_cast<const long*>(data.get());
    // Copies the values out before `data` frees Xlib's buffer.
    return std::vector<long>(values, values + count);
}

// The position of the lowest set bit of a channel mask.
int ShiftOf(unsigned long mask) {
    int shift = 0;
    // Without the zero test an empty mask would loop forever; it gives 0 instead. The mask 0xff00
    // gives 8.
    while (mask != 0 && (mask & 1UL) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// One colour channel of a pixel value: its mask and where the mask starts,
// found once for a whole image.
struct ChannelMask {
    explicit ChannelMask(unsigned long bits) : mask(bits), shift(ShiftOf(bits)) {}

    std::uint8_t Of(unsigned long pixel) const {
        // With the mask 0xff00 the pixel 0x123456 leaves 0x3400, which shifted by 8 is 0x34. The
        // cast keeps eight bits, so a channel is expected to be no wider.
        return static_cast<std::uint8_t>((pixel & mask) >> shift);
    }

    unsigned long mask;
    int shift;
};

// The pixel values of row y: read straight from the image's data in the
// usual 32-bit, least significant byte first layout, several times quicker
// than XGetPixel, and through XGetPixel in any other layout.
void ReadRow(XImage& image, int y, std::vector<unsigned long>& row) {
    if (image.bits_per_pixel != 32 || image.byte_order != LSBFirst) {
        // The caller sizes the row; its length decides how many pixels are read.
        for (std::size_t x = 0; x < row.size(); ++x) {
            row[x] = XGetPixel(&image, static_cast<int>(x), y);
        }
        return;
    }
    // Rows may be padded at the end, so the step is bytes_per_line and not the width times four.
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.data) +
                        static_cast<std::ptrdiff_t>(y) * image.bytes_per_line;
    for (unsigned long& pixel : row) {
        // Built by shifts, so that the byte order of this machine doesn't matter: the bytes 56 34
        // 12 00 (hex) give 0x00123456.
        pixel = static_cast<unsigned long>(bytes[0]) | static_cast<unsigned long>(bytes[1]) << 8 |
                static_cast<unsigned long>(bytes[2]) << 16 |
                static_cast<unsigned long>(bytes[3]) << 24;
        bytes += 4;
    }
}

// The connection's display: the named one, or the one DISPLAY names.
std::string Describe(const std::string& displayName) {
    return displayName.empty() ? "the display named by DISPLAY" : "display " + displayName;
}

}  // namespace

void XClient::Closer::operator()(_XDisplay* display) const {
    XCloseDisplay(display);
}

// A throw further down still closes the connection, because display_ is by then a complete member.
XClient::XClient(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {
    if (!display_) {
        throw std::runtime_error("cannot open " + Describe(displayName));
    }
    // The handler is global to the process: it also covers any other Xlib connection in it.
    XSetErrorHandler(IgnoreProtocolError);
    Display* const display = display_.get();
    // GrabFrom cuts colours out of pixel values by mask, which only means something when pixels
    // hold the colours themselves and not indexes into a colour map.
    if (DefaultDepth(display, DefaultScreen(display)) != 24 ||
        DefaultVisual(display, DefaultScreen(display))->c_class != TrueColor) {
        throw std::runtime_error(Describe(displayName) + " is no 24-bit TrueColor screen");
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Click, MovePointer, Drag and PressKeys all go through XTEST, so its absence is reported here
    // and not at the first input.
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        throw std::runtime_error(Describe(displayName) + " has no XTEST extension");
    }
}

XClient::~XClient() = default;

// Prefers _NET_WM_NAME, then falls back to the older WM_NAME. Both are taken in whatever 8-bit
// type they have, with no conversion; a window with neither has an empty name.
std::string XClient::NameOf(WindowId window) const {
    Display* const display = display_.get();
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    if (auto name = TextProperty(display, window, netName)) {
        return *name;
    }
    return TextProperty(display, window, XA_WM_NAME).value_or(std::string());
}

std::string XClient::ClassOf(WindowId window) const {
    XClassHint hint{nullptr, nullptr};
    if (!XGetClassHint(display_.get(), window, &hint)) {
        return {};
    }
    // Xlib allocates both strings. The instance name isn't returned, but it has to be owned here
    // to be freed.
    const XPtr<char> instance(hint.res_name);
    const XPtr<char> className(hint.res_class);
    return className ? std::string(className.get()) : std::string();
}

// Unlike NameOf this insists on the type UTF8_STRING; text stored under another type gives an
// empty result.
std::optional<std::string> XClient::Utf8TextOf(WindowId window, const std::string& property) const {
    Display* const display = display_.get();
    return TextProperty(display, window, XInternAtom(display, property.c_str(), False),
                        XInternAtom(display, "UTF8_STRING", False));
}

// Under a manager that wraps windows in frames, these are the frames and not the programs' own
// windows.
std::vector<WindowId> XClient::TopLevels() const {
    return ChildrenOf(DefaultRootWindow(display_.get()));
}

// The server lists children in stacking order, the bottom one first. A vanished window and one
// without children both give an empty list.
std::vector<WindowId> XClient::ChildrenOf(WindowId window) const {
    Window root = 0;
    Window parent = 0;
    Window* rawChildren = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_.get(), window, &root, &parent, &rawChildren, &count)) {
        return {};
    }
    const XPtr<Window> children(rawChildren);
    return std::vector<WindowId>(children.get(), children.get() + count);
}

// Searches level by level, starting with the root's children. A later match replaces an earlier
// one, so a deeper level wins, and within a level the last one listed: with the caption on a frame
// at depth 1 and on a window at depth 3, the latter is returned.
std::optional<WindowId> XClient::FindClient(const std::string& caption) const {
    // Some managers wrap the window twice: a frame holds a wrapper that holds it.
    constexpr int deepest = 3;
    // A frame may carry the caption too (mutter 50's frames, drawn by a client
    // of its own): the program's window is the innermost one that does.
    std::optional<WindowId> innermost;
    std::vector<WindowId> level = TopLevels();
    for (int depth = 1; depth <= deepest && !level.empty(); ++depth) {
        std::vector<WindowId> below;
        for (const WindowId window : level) {
            if (NameOf(window) == caption) {
                innermost = window;
            }
            // The children of the last level would never be looked at, so they aren't asked for.
            if (depth < deepest) {
                const std::vector<WindowId> children = ChildrenOf(window);
                below.insert(below.end(), children.begin(), children.end());
            }
        }
        level = std::move(below);
    }
    return innermost;
}

// Climbs from parent to parent until the next one is the root. A window that vanishes on the way
// ends the climb with an empty result, and so does the root itself, whose parent is None and can't
// be queried.
std::optional<WindowId> XClient::TopLevelOf(WindowId window) const {
    Display* const display = display_.get();
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* rawChildren = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &rawChildren, &count)) {
            return std::nullopt;
        }
        // The children aren't needed, but Xlib allocates their list on each query.
        const XPtr<Window> children(rawChildren);
        if (parent == root) {
            return window;
        }
        window = parent;
    }
}

std::optional<FrameExtents> XClient::FrameExtentsOf(WindowId window) const {
    const std::vector<long> sides =
        LongsProperty(display_.get(), window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
    // Only a full set of four is accepted; the property holds left, right, top and bottom in this
    // order.
    if (sides.size() != 4) {
        return std::nullopt;
    }
    return FrameExtents{static_cast<int>(sides[0]), static_cast<int>(sides[1]),
                        static_cast<int>(sides[2]), static_cast<int>(sides[3])};
}

// The window manager keeps this property on the root. It may store None while no window is active,
// which is returned as window 0 and not as an empty result.
std::optional<WindowId> XClient::ActiveWindow() const {
    Display* const display = display_.get();
    const std::vector<long> active =
        LongsProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW, 1);
    if (active.size() != 1) {
        return std::nullopt;
    }
    return static_cast<WindowId>(active.front());
}

// Goes by the root's property alone, whereas ManagesNewWindows tries out what happens to a real
// window.
bool XClient::HasWindowManager() const {
    Display* const display = display_.get();
    return LongsProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW,
                         1)
               .size() == 1;
}

// Maps small windows of its own and watches whether one gets a parent other than the root, as a
// framing manager does. A manager that adds no frame therefore counts as none, and a timeout of
// zero returns false without a probe.
bool XClient::ManagesNewWindows(std::chrono::milliseconds timeout) const {
    using std::chrono::steady_clock;
    constexpr std::chrono::milliseconds NextProbe(500);
    Display* const display = display_.get();
    const Window root = DefaultRootWindow(display);
    std::vector<Window> probes;
    // A probe that still is its own top-level window hasn't been framed; a failed lookup counts as
    // not framed either.
    const auto framed = [&] {
        return std::any_of(probes.begin(), probes.end(), [&](Window probe) {
            const auto topLevel = TopLevelOf(probe);
            return topLevel && *topLevel != probe;
        });
    };
    const auto deadline = steady_clock::now() + timeout;
    auto nextProbe = steady_clock::now();
    bool managed = false;
    while (!managed && steady_clock::now() < deadline) {
        // True on the first pass, then every 500 ms: a timeout of 1200 ms makes probes at about 0,
        // 500 and 1000 ms. Earlier probes stay and are still checked.
        if (steady_clock::now() >= nextProbe) {
            const Window probe = XCreateSimpleWindow(display, root, 0, 0, 40, 40, 0, 0, 0);
            XStoreName(display, probe, "vivlings-tests manager probe");
            XMapWindow(display, probe);
            XSync(display, False);
            probes.push_back(probe);
            nextProbe += NextProbe;
        }
        managed = framed();
        if (!managed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Destroyed on success and on timeout alike, so that no probe stays on the screen for later
    // searches.
    for (const Window probe : probes) {
        XDestroyWindow(display, probe);
    }
    XSync(display, False);
    return managed;
}

// Looks at the root's children only and returns the first match, the lowest in the stack.
// FindClient is the one that looks inside frames.
std::optional<WindowId> XClient::FindTopLevel(const std::string& caption) const {
    for (const WindowId window : TopLevels()) {
        if (NameOf(window) == caption) {
            return window;
        }
    }
    return std::nullopt;
}

// Passes over hidden windows with the same caption, where FindTopLevel would stop at the first
// one.
std::optional<WindowId> XClient::FindOnScreen(const std::string& caption) const {
    for (const WindowId window : TopLevels()) {
        if (NameOf(window) == caption && IsOnScreen(window)) {
            return window;
        }
    }
    return std::nullopt;
}

// IsViewable means that the window and all its ancestors are mapped; it may still be covered by
// others.
bool XClient::IsOnScreen(WindowId window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_.get(), window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

std::optional<Rect> XClient::ScreenRect(WindowId window) const {
    Display* const display = display_.get();
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a frame. Translating the
    // window's own corner (0, 0) to the root gives the place on the screen instead.
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
        return std::nullopt;
    }
    return Rect{x, y, attributes.width, attributes.height};
}

Image XClient::Grab(const Rect& area) const {
    std::optional<Image> image = TryGrab(area);
    if (!image) {
        throw std::runtime_error("cannot read the screen");
    }
    // Moved, since returning *image would copy all the pixels.
    return std::move(*image);
}

// Reading from the root gives what the screen shows there, including other windows that overlap
// the area.
std::optional<Image> XClient::TryGrab(const Rect& area) const {
    return GrabFrom(DefaultRootWindow(display_.get()), area);
}

// Here the area counts from the window's own top-left corner, not from the screen's.
std::optional<Image> XClient::TryGrabWindow(WindowId window, const Rect& area) const {
    return GrabFrom(window, area);
}

// Fetches the whole area in one request, then converts it row by row. The server refuses an area
// that reaches outside the drawable or a window that isn't viewable; the ignored error then shows
// as a null image and an empty result.
std::optional<Image> XClient::GrabFrom(WindowId drawable, const Rect& area) const {
    Display* const display = display_.get();
    const std::unique_ptr<XImage, ImageDestroyer> shot(
        XGetImage(display, drawable, area.x, area.y, static_cast<unsigned>(area.width),
                  static_cast<unsigned>(area.height), AllPlanes, ZPixmap));
    if (!shot) {
        return std::nullopt;
    }
    // The masks come with the image, so the order of the channels isn't assumed.
    const ChannelMask red(shot->red_mask);
    const ChannelMask green(shot->green_mask);
    const ChannelMask blue(shot->blue_mask);
    Image image(area.width, area.height);
    // One buffer serves all rows; its size tells ReadRow how many pixels to fetch.
    std::vector<unsigned long> row(static_cast<std::size_t>(area.width));
    for (int y = 0; y < area.height; ++y) {
        ReadRow(*shot, y, row);
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = row[static_cast<std::size_t>(x)];
            image.Set(x, y, Rgb{red.Of(pixel), green.Of(pixel), blue.Of(pixel)});
        }
    }
    return image;
}

void XClient::Click(Point screen, MouseButton button) const {
    Display* const display = display_.get();
    const auto number = static_cast<unsigned>(button);
    // Button events carry no position and happen where the pointer is, so the motion has to come
    // first. The last argument of the XTEST calls is a delay; CurrentTime is 0, so there is none.
    XTestFakeMotionEvent(display, DefaultScreen(display), screen.x, screen.y, CurrentTime);
    XTestFakeButtonEvent(display, number, True, CurrentTime);
    XTestFakeButtonEvent(display, number, False, CurrentTime);
    XSync(display, False);
}

void XClient::MovePointer(Point screen) const {
    Display* const display = display_.get();
    XTestFakeMotionEvent(display, DefaultScreen(display), screen.x, screen.y, CurrentTime);
    XSync(display, False);
}

void XClient::Drag(const std::vector<Point>& path, MouseButton button) const {
    // front() below needs at least one point.
    if (path.empty()) {
        return;
    }
    Display* const display = display_.get();
    const auto number = static_cast<unsigned>(button);
    // The pointer gets to the start before the button goes down. The loop then visits each point,
    // the first one again: for (10, 10), (20, 10) that is move, press, move to (10, 10), move to
    // (20, 10), release.
    XTestFakeMotionEvent(display, DefaultScreen(display), path.front().x, path.front().y,
                         CurrentTime);
    XTestFakeButtonEvent(display, number, True, CurrentTime);
    for (const Point& point : path) {
        XTestFakeMotionEvent(display, DefaultScreen(display), point.x, point.y, CurrentTime);
    }
    XTestFakeButtonEvent(display, number, False, CurrentTime);
    XSync(display, False);
}

// Looks up all names before pressing anything, so that an unknown name throws with no key left
// down. A name stands for a key without its modifiers: "A" and "a" usually share one, so Shift has
// to be in the chord itself.
void XClient::PressKeys(const std::vector<std::string>& chord) const {
    Display* const display = display_.get();
    std::vector<unsigned> keycodes;
    for (const std::string& name : chord) {
        const KeySym keysym = XStringToKeysym(name.c_str());
        // A KeyCode of 0 is no key. It stands both for a name Xlib doesn't know and for a keysym
        // the keyboard lacks.
        const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
        if (keycode == 0) {
            throw std::invalid_argument("no key for the keysym \"" + name + "\"");
        }
        keycodes.push_back(keycode);
    }
    for (const unsigned keycode : keycodes) {
        XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    }
    // Released in reverse, so modifiers outlast the keys they modify: Control_L, s goes Control_L
    // down, s down, s up, Control_L up.
    for (auto keycode = keycodes.rbegin(); keycode != keycodes.rend(); ++keycode) {
        XTestFakeKeyEvent(display, *keycode, False, CurrentTime);
    }
    XSync(display, False);
}

Point XClient::PointerPosition(WindowId window) const {
    Display* const display = display_.get();
    Window root = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    int insideX = 0;
    int insideY = 0;
    unsigned int buttons = 0;
    // Fills in both positions, on the root and in the window; the latter is returned, and it is
    // negative or beyond the size when the pointer is outside.
    XQueryPointer(display, window, &root, &child, &x, &y, &insideX, &insideY, &buttons);
    return {insideX, insideY};
}

Point XClient::PointerOnScreen() const {
    return PointerPosition(DefaultRootWindow(display_.get()));
}

void XClient::WatchTopLevels() const {
    Display* const display = display_.get();
    // Reports changes of the root's children, not of windows deeper down. The mask replaces this
    // client's earlier one for the root.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // Once this returns the selection is in force, so changes made afterwards are recorded.
    XSync(display, False);
    watchingTopLevels_ = true;
}

namespace {

// The window an event reported to the root is about, for the kinds recorded.
Bool IsStructureEventOf(Display*, XEvent* event, XPointer window) {
    const auto about = reinterpret_cast<Window>(window);
    switch (event->type) {
        case ConfigureNotify:
            return event->xconfigure.window == about;
        case MapNotify:
            return event->xmap.window == about;
        case UnmapNotify:
            return event->xunmap.window == about;
        default:
            return False;
    }
}

StructureEvent ToStructureEvent(const XEvent& event) {
    using Kind = StructureEvent::Kind;
    if (event.type == ConfigureNotify) {
        const XConfigureEvent& configure = event.xconfigure;
        return {Kind::Configure, {configure.x, configure.y, configure.width, configure.height}};
    }
    // IsStructureEventOf lets three kinds through, so what is neither Configure nor Map is Unmap.
    return {event.type == MapNotify ? Kind::Map : Kind::Unmap, {}};
}

}  // namespace

// Removes this window's recorded events in the order they came, so a second call returns only
// newer ones. Events of other windows stay queued for their own calls.
std::vector<StructureEvent> XClient::TakeStructureEvents(WindowId window) const {
    Display* const display = display_.get();
    // Brings in the events the server has already sent, since the check below doesn't wait for
    // any.
    XSync(display, False);
    std::vector<StructureEvent> events;
    XEvent event{};
    while (XCheckIfEvent(display, &event, IsStructureEventOf, reinterpret_cast<XPointer>(window))) {
        events.push_back(ToStructureEvent(event));
    }
    return events;
}

// Asks the program to close the window, as a manager's close button does. The program may refuse
// or ask its user first, so the window can still exist on return.
void XClient::RequestClose(WindowId window) const {
    Display* const display = display_.get();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask, the message goes to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

namespace {

struct PingAnswer {
    Atom protocols;
    Atom ping;
    long token;
    Window window;
};

// The program answers a ping with the same message, sent to the root.
Bool IsPingAnswer(Display* display, XEvent* event, XPointer wanted) {
    const auto& answer = *reinterpret_cast<const PingAnswer*>(wanted);
    const XClientMessageEvent& message = event->xclient;
    return event->type == ClientMessage && message.window == DefaultRootWindow(display) &&
           message.message_type == answer.protocols && message.format == 32 &&
           static_cast<Atom>(message.data.l[0]) == answer.ping &&
           message.data.l[1] == answer.token &&
           static_cast<Window>(message.data.l[2]) == answer.window;
}

// Whatever reached this client only because it asked for the root's events.
Bool IsOfRoot(Display* display, XEvent* event, XPointer) {
    return event->xany.window == DefaultRootWindow(display);
}

}  // namespace

bool XClient::Ping(WindowId window, std::chrono::milliseconds timeout) const {
    Display* const display = display_.get();
    const Window root = DefaultRootWindow(display);
    // The answer goes to whoever watches the root's structure.
    const long watched = watchingTopLevels_ ? SubstructureNotifyMask : NoEventMask;
    // XSelectInput replaces the whole mask, so the one WatchTopLevels set is kept in it.
    XSelectInput(display, root, watched | StructureNotifyMask);
    // Each ping has a new number, so a late answer to an earlier one isn't taken for this one's.
    PingAnswer wanted{XInternAtom(display, "WM_PROTOCOLS", False),
                      XInternAtom(display, "_NET_WM_PING", False), ++lastPing_, window};
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = wanted.protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(wanted.ping);
    event.xclient.data.l[1] = wanted.token;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &event);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool answered = false;
    // The deadline is tested after the check, so even a timeout of zero looks for an answer once.
    while (true) {
        XSync(display, False);
        answered =
            XCheckIfEvent(display, &event, IsPingAnswer, reinterpret_cast<XPointer>(&wanted));
        if (answered || std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Puts back the earlier selection. The XSync after it fetches the events still sent under the
    // wider mask, so that the clean-up below finds them.
    XSelectInput(display, root, watched);
    XSync(display, False);
    // When the top levels are watched, the queued events belong to TakeStructureEvents and must
    // stay.
    if (!watchingTopLevels_) {
        while (XCheckIfEvent(display, &event, IsOfRoot, nullptr)) {
        }
    }
    return answered;
}

namespace {

// A request about a top-level window to the window manager: a client message
// to the root window, as a task bar or a pager sends it.
void AskWindowManager(Display* display, WindowId window, const char* type,
                      const std::array<long, 5>& data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    // Names the window the request is about; the message itself is sent to the root.
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    std::copy(data.begin(), data.end(), event.xclient.data.l);
    // A window manager selects SubstructureRedirect on the root, so this mask makes the message
    // reach it.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
}

// The value that marks a request as coming from a pager, and so as the user's direct wish, which
// managers tend to follow more readily than a program's own.
constexpr long SourceIsPager = 2;

}  // namespace

void XClient::RequestActivate(WindowId window) const {
    AskWindowManager(display_.get(), window, "_NET_ACTIVE_WINDOW",
                     {SourceIsPager, CurrentTime, 0, 0, 0});
}

// Names both directions in one message, so the manager can change them together: false sends 0,
// vertical, horizontal, 2, 0. The manager acts in its own time, so IsMaximized may lag behind.
void XClient::RequestMaximize(WindowId window, bool maximized) const {
    Display* const display = display_.get();
    constexpr long Remove = 0;
    constexpr long Add = 1;
    const auto vertical =
        static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    const auto horizontal =
        static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    AskWindowManager(display, window, "_NET_WM_STATE",
                     {maximized ? Add : Remove, vertical, horizontal, SourceIsPager, 0});
}

// Reads the states stored on the window itself, the first 64 at most. Maximized in one direction
// only doesn't count, and a missing property gives false.
bool XClient::IsMaximized(WindowId window) const {
    Display* const display = display_.get();
    const auto vertical =
        static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    const auto horizontal =
        static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    const std::vector<long> states = LongsProperty(display, window, "_NET_WM_STATE", XA_ATOM, 64);
    return std::find(states.begin(), states.end(), vertical) != states.end() &&
           std::find(states.begin(), states.end(), horizontal) != states.end();
}

}  // namespace xclient
