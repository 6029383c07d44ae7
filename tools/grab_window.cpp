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

#include <chrono>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "xclient/XClient.h"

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

// The window's inside: its top-left corner on the root and its size.
xclient::Rect InsideOf(const xclient::XClient& x, xclient::WindowId window) {
    const std::optional<xclient::Rect> inside = x.ScreenRect(window);
    if (!inside) {
        throw std::runtime_error("the window vanished");
    }
    return *inside;
}

QImage ToQImage(const xclient::Image& picture) {
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const xclient::Rgb color = picture.At(x, y);
            image.setPixel(x, y, qRgb(color.red, color.green, color.blue));
        }
    }
    return image;
}

// The inside once two reads a moment apart agree, so that no half-painted
// picture is written.
QImage SettledImage(const xclient::XClient& x, const xclient::Rect& area,
                    Clock::time_point deadline) {
    xclient::Image last = x.Grab(area);
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(250));
        xclient::Image now = x.Grab(area);
        if (now == last) {
            return ToQImage(now);
        }
        last = std::move(now);
    }
    throw std::runtime_error("the window kept changing");
}

int Run(const Options& options) {
    const xclient::XClient x("");  // the display DISPLAY names
    const auto deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);

    std::optional<xclient::WindowId> window;
    while (!(window = x.FindOnScreen(options.caption))) {
        if (Clock::now() >= deadline) {
            throw std::runtime_error("no window captioned \"" + options.caption + "\" showed");
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    const xclient::Rect inside = InsideOf(x, *window);
    for (const Action& action : options.actions) {
        if (action.kind == Action::Kind::Click) {
            x.Click({inside.x + action.x, inside.y + action.y}, xclient::MouseButton::Left);
        } else {
            std::this_thread::sleep_for(milliseconds(action.milliseconds));
        }
    }
    const QImage image = SettledImage(x, InsideOf(x, *window), deadline);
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
