// Finds a top-level window by its caption on the X display named by DISPLAY,
// optionally clicks inside it and pauses, then waits until its inside stops
// changing on the screen and writes that inside to a PNG file.
//
// Usage: grab_window [--timeout SECONDS] [--click X,Y] [--pause MS] ...
//                    --output FILE.png CAPTION
// --click and --pause run in the order given; X,Y are in the window's inside
// coordinates. Exits with 0 when the image was written, 1 otherwise.

#include <QImage>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Action {
    enum class Kind { Click, Pause };
    Kind kind = Kind::Pause;
    int x = 0;
    int y = 0;
    int milliseconds = 0;
};

struct Options {
    std::string caption;
    std::string output;
    std::vector<Action> actions;
    int timeoutSeconds = 30;
};

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct XFreer {
    void operator()(void* data) const {
        if (data != nullptr) {
            XFree(data);
        }
    }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// A window may vanish between two requests about it; the request then fails
// and its result says so, instead of Xlib ending the program.
int IgnoreProtocolError(Display*, XErrorEvent*) {
    return 0;
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument(arg + " needs a value");
            }
            return args[++i];
        };
        if (arg == "--timeout") {
            options.timeoutSeconds = std::stoi(value());
        } else if (arg == "--output") {
            options.output = value();
        } else if (arg == "--pause") {
            options.actions.push_back({Action::Kind::Pause, 0, 0, std::stoi(value())});
        } else if (arg == "--click") {
            const std::string& point = value();
            const auto comma = point.find(',');
            if (comma == std::string::npos) {
                throw std::invalid_argument("--click needs X,Y");
            }
            options.actions.push_back({Action::Kind::Click, std::stoi(point.substr(0, comma)),
                                       std::stoi(point.substr(comma + 1)), 0});
        } else if (options.caption.empty() && !arg.starts_with("--")) {
            options.caption = arg;
        } else {
            throw std::invalid_argument("unexpected argument " + arg);
        }
    }
    if (options.caption.empty() || options.output.empty()) {
        throw std::invalid_argument("a caption and --output FILE are needed");
    }
    return options;
}

std::string NameOf(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    for (const Atom property : {netName, static_cast<Atom>(XA_WM_NAME)}) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* raw = nullptr;
        const int status =
            XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type,
                               &format, &count, &after, &raw);
        const std::unique_ptr<unsigned char, XFreer> data(raw);
        if (status == Success && data != nullptr && format == 8) {
            return std::string(reinterpret_cast<const char*>(data.get()), count);
        }
    }
    return {};
}

std::optional<Window> FindViewable(Display* display, const std::string& caption) {
    Window root = 0;
    Window parent = 0;
    Window* rawChildren = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &rawChildren, &count)) {
        return std::nullopt;
    }
    const std::unique_ptr<Window, XFreer> children(rawChildren);
    for (unsigned int i = 0; i < count; ++i) {
        const Window window = children.get()[i];
        XWindowAttributes attributes{};
        if (NameOf(display, window) == caption &&
            XGetWindowAttributes(display, window, &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            return window;
        }
    }
    return std::nullopt;
}

// The window's inside: its top-left corner on the root and its size.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

Area InsideOf(Display* display, Window window) {
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    Window child = 0;
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
        throw std::runtime_error("the window vanished");
    }
    return {x, y, attributes.width, attributes.height};
}

int ShiftOf(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1UL) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int Channel(unsigned long pixel, unsigned long mask) {
    return static_cast<int>((pixel & mask) >> ShiftOf(mask));
}

QImage Grab(Display* display, const Area& area) {
    const std::unique_ptr<XImage, ImageDestroyer> shot(XGetImage(
        display, DefaultRootWindow(display), area.x, area.y, static_cast<unsigned>(area.width),
        static_cast<unsigned>(area.height), AllPlanes, ZPixmap));
    if (!shot) {
        throw std::runtime_error("cannot read the screen");
    }
    QImage image(area.width, area.height, QImage::Format_RGB32);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(shot.get(), x, y);
            image.setPixel(x, y,
                           qRgb(Channel(pixel, shot->red_mask), Channel(pixel, shot->green_mask),
                                Channel(pixel, shot->blue_mask)));
        }
    }
    return image;
}

void Click(Display* display, const Area& inside, int x, int y) {
    XTestFakeMotionEvent(display, DefaultScreen(display), inside.x + x, inside.y + y, CurrentTime);
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    XSync(display, False);
}

// The inside once two reads a moment apart agree, so that no half-painted
// picture is written.
QImage SettledImage(Display* display, const Area& area, Clock::time_point deadline) {
    QImage last = Grab(display, area);
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(250));
        QImage now = Grab(display, area);
        if (now == last) {
            return now;
        }
        last = std::move(now);
    }
    throw std::runtime_error("the window kept changing");
}

int Run(const Options& options) {
    const std::unique_ptr<Display, DisplayCloser> owned(XOpenDisplay(nullptr));
    if (!owned) {
        throw std::runtime_error("cannot open the display named by DISPLAY");
    }
    Display* const display = owned.get();
    XSetErrorHandler(IgnoreProtocolError);
    const auto deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);

    std::optional<Window> window;
    while (!(window = FindViewable(display, options.caption))) {
        if (Clock::now() >= deadline) {
            throw std::runtime_error("no window captioned \"" + options.caption + "\" showed");
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    const Area inside = InsideOf(display, *window);
    for (const Action& action : options.actions) {
        if (action.kind == Action::Kind::Click) {
            Click(display, inside, action.x, action.y);
        } else {
            std::this_thread::sleep_for(milliseconds(action.milliseconds));
        }
    }
    const QImage image = SettledImage(display, InsideOf(display, *window), deadline);
    if (!image.save(QString::fromStdString(options.output), "PNG")) {
        throw std::runtime_error("cannot write " + options.output);
    }
    std::cout << "wrote " << options.output << " (" << image.width() << " x " << image.height()
              << ")\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(ParseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::cerr << "grab_window: " << error.what() << "\n";
        return 1;
    }
}
