// The program at a scale factor (QT_SCALE_FACTOR), clicked at single device
// pixels: every device pixel of a cell's painted square toggles that cell
// and no other, and the squares are painted where the presses land.
//
// At a factor s, device pixel D of the window's inside shows the window's
// pixel floor(D / s): at whole factors each picture pixel is an s x s block,
// at fractional ones the blocks are s wide on average, whole pixels each.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "BmpReader.h"
#include "ChildProcess.h"
#include "Poll.h"
#include "Vivlings.h"
#include "VivlingsFixture.h"
#include "XvfbServer.h"
#include "xclient/XClient.h"

namespace e2e {
namespace {

struct ScaleCase {
    const char* name;
    const char* factor;  // as QT_SCALE_FACTOR takes it
    double value;
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
    *out << c.name;
}

// The window's pixel that device pixel `device` of its inside shows.
int WindowPixel(int device, double scale) {
    return static_cast<int>(std::floor(device / scale));
}

// The first device pixel that shows window pixel `pixel` or one after it.
int FirstDevicePixel(int pixel, double scale) {
    return static_cast<int>(std::ceil(pixel * scale));
}

// The device pixels of the window's inside that show the cells from `first`
// to `last`, each way.
Rect DeviceRect(Cell first, Cell last, double scale) {
    const int left = FirstDevicePixel(FieldOrigin.x + first.x * CellPixels, scale);
    const int top = FirstDevicePixel(FieldOrigin.y + first.y * CellPixels, scale);
    const int right = FirstDevicePixel(FieldOrigin.x + (last.x + 1) * CellPixels, scale);
    const int bottom = FirstDevicePixel(FieldOrigin.y + (last.y + 1) * CellPixels, scale);
    return {left, top, right - left, bottom - top};
}

class ScaleFactorTest : public ::testing::TestWithParam<ScaleCase> {
  protected:
    void SetUp() override {
        deadPicture_ = std::make_unique<Image>(DeadFieldPicture(ReadBmp24(VIVLINGS_PHOTOGRAPH)));
        server_ = std::make_unique<XvfbServer>("1920x1280x24");
        x_ = std::make_unique<XClient>(server_->DisplayName());
        SpawnOptions options;
        options.arguments = {VIVLINGS_BINARY};
        options.environment = EnvironmentWith(
            {"DISPLAY=" + server_->DisplayName(),
             std::string("QT_SCALE_FACTOR=") + GetParam().factor, LeakSanitizerOptions()},
            {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        program_ = std::make_unique<ChildProcess>(options);
        const auto inside = AwaitWindowOnScreen(*x_);
        ASSERT_TRUE(inside.has_value())
            << "no viewable window captioned \"" << Caption << "\" appeared";
        inside_ = *inside;
    }

    // Clicks device pixel `device` of the window's inside.
    void ClickDevicePixel(Point device) const {
        x_->Click({inside_.x + device.x, inside_.y + device.y}, MouseButton::Left);
    }

    void ClickControl(const Rect& control) const {
        const double scale = GetParam().value;
        ClickDevicePixel({FirstDevicePixel(control.Center().x, scale),
                          FirstDevicePixel(control.Center().y, scale)});
    }

    // What the device pixels of `area` (in the window's inside) show when
    // every cell is dead but `live`.
    Image Expected(const Rect& area, std::optional<Cell> live) const {
        const double scale = GetParam().value;
        Image image(area.width, area.height);
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                const int fieldX = WindowPixel(area.x + x, scale) - FieldOrigin.x;
                const int fieldY = WindowPixel(area.y + y, scale) - FieldOrigin.y;
                const bool inLive =
                    live && fieldX / CellPixels == live->x && fieldY / CellPixels == live->y;
                image.Set(x, y, inLive ? Rgb{0, 0, 0} : deadPicture_->At(fieldX, fieldY));
            }
        }
        return image;
    }

    bool Shows(const Rect& area, const Image& expected) const {
        return WaitUntil([&] {
            return x_->Grab({inside_.x + area.x, inside_.y + area.y, area.width, area.height}) ==
                   expected;
        });
    }

    std::unique_ptr<Image> deadPicture_;
    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<XClient> x_;
    std::unique_ptr<ChildProcess> program_;
    Rect inside_;
};

TEST_P(ScaleFactorTest, EveryDevicePixelOfACellTogglesThatCellAlone) {
    const double scale = GetParam().value;
    ClickControl(control::Dead);
    // The first and last cells, and one whose square begins inside a picture
    // pixel's device pixels at fractional factors.
    for (const Cell cell : {Cell{0, 0}, Cell{10, 10}, Cell{99, 99}}) {
        SCOPED_TRACE(::testing::PrintToString(cell));
        // The cell's square and its neighbours within the field.
        const Rect around = DeviceRect(
            {std::max(cell.x - 1, 0), std::max(cell.y - 1, 0)},
            {std::min(cell.x + 1, FieldSize - 1), std::min(cell.y + 1, FieldSize - 1)}, scale);
        const Image dead = Expected(around, std::nullopt);
        const Image live = Expected(around, cell);
        ASSERT_TRUE(Shows(around, dead)) << "the field is not painted pixel for pixel as dead";
        const Rect square = DeviceRect(cell, cell, scale);
        bool isLive = false;
        for (int y = square.y; y < square.y + square.height; ++y) {
            for (int x = square.x; x < square.x + square.width; ++x) {
                ClickDevicePixel({x, y});
                isLive = !isLive;
                ASSERT_TRUE(Shows(around, isLive ? live : dead))
                    << "after a click at device pixel (" << x << ", " << y << ") the cell and its "
                    << "neighbours do not show the cell " << (isLive ? "live" : "dead") << " alone";
            }
        }
        if (isLive) {
            ClickDevicePixel({square.x, square.y});
            ASSERT_TRUE(Shows(around, dead));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Factors, ScaleFactorTest,
                         ::testing::Values(ScaleCase{"One", "1", 1.0},
                                           ScaleCase{"OneAndAQuarter", "1.25", 1.25},
                                           ScaleCase{"OneAndAHalf", "1.5", 1.5},
                                           ScaleCase{"Two", "2", 2.0}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace e2e
