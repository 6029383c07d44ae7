// The window under a color scheme of the desktop, as a user picks one with
// the qt6ct platform theme: the window keeps its fixed color, the buttons
// and the Iterations box take the scheme's, and the text drawn straight on
// the window (the labels, the Reset box's caption) stays readable there,
// measured on the screen as WCAG contrast against the window's color.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "ChildProcess.h"
#include "Poll.h"
#include "TempFile.h"
#include "Vivlings.h"
#include "VivlingsFixture.h"
#include "XvfbServer.h"
#include "xclient/XClient.h"

namespace e2e {
namespace {

struct SchemeCase {
    const char* name;
    // One of the schemes qt6ct comes with.
    const char* file;
    // Whether the scheme's buttons are dark.
    bool darkButtons;
};

void PrintTo(const SchemeCase& c, std::ostream* out) {
    *out << c.name;
}

double Linear(int channel) {
    const double share = channel / 255.0;
    return share <= 0.04045 ? share / 12.92 : std::pow((share + 0.055) / 1.055, 2.4);
}

double Luminance(Rgb color) {
    return 0.2126 * Linear(color.red) + 0.7152 * Linear(color.green) + 0.0722 * Linear(color.blue);
}

// WCAG 2's contrast ratio, from 1 to 21.
double Contrast(Rgb first, Rgb second) {
    const double a = Luminance(first);
    const double b = Luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The highest contrast against the window's color of any pixel in the area:
// that of the text's solid strokes.
double TextContrast(const Image& image) {
    double strongest = 1;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            strongest = std::max(strongest, Contrast(image.At(x, y), WindowColor));
        }
    }
    return strongest;
}

class ColorSchemeTest : public ::testing::TestWithParam<SchemeCase> {
  protected:
    void SetUp() override {
        const std::filesystem::path scheme =
            std::filesystem::path("/usr/share/qt6ct/colors") / GetParam().file;
        ASSERT_TRUE(std::filesystem::exists(scheme))
            << scheme << " is missing: is qt6ct installed?";
        // qt6ct's settings as its own dialog writes them for a chosen scheme.
        const std::filesystem::path qt6ct = std::filesystem::path(config_.Path()) / "qt6ct";
        std::filesystem::create_directories(qt6ct);
        std::ofstream(qt6ct / "qt6ct.conf") << "[Appearance]\ncolor_scheme_path=" << scheme.string()
                                            << "\ncustom_palette=true\nstyle=Fusion\n";

        server_ = std::make_unique<XvfbServer>();
        x_ = std::make_unique<XClient>(server_->DisplayName());
        SpawnOptions options;
        options.arguments = {VIVLINGS_BINARY};
        options.environment =
            EnvironmentWith({"DISPLAY=" + server_->DisplayName(), "QT_QPA_PLATFORMTHEME=qt6ct",
                             "XDG_CONFIG_HOME=" + config_.Path(), LeakSanitizerOptions()},
                            {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_STYLE_OVERRIDE"});
        program_ = std::make_unique<ChildProcess>(options);
        const auto inside = AwaitWindowOnScreen(*x_);
        ASSERT_TRUE(inside.has_value())
            << "no viewable window captioned \"" << Caption << "\" appeared";
        inside_ = *inside;
        // Qt paints the whole window in one piece: once the window's own
        // color shows (beside the Iterations label), so does every control.
        const auto windowColorShows = [&] { return Grab({530, 8, 1, 1}).At(0, 0) == WindowColor; };
        ASSERT_TRUE(WaitUntil(windowColorShows))
            << "the window's color never showed; it keeps it under any scheme";
    }

    Image Grab(const Rect& area) const {
        return x_->Grab({inside_.x + area.x, inside_.y + area.y, area.width, area.height});
    }

    static constexpr Rect Label1{576, 24, 43, 13};
    static constexpr Rect Label2{544, 72, 100, 13};
    // The Reset box's caption, between the two ends of the frame's top line.
    static constexpr Rect ResetCaption{562, 272, 28, 12};

    TempDirectory config_{"vivlings-config"};
    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<XClient> x_;
    std::unique_ptr<ChildProcess> program_;
    Rect inside_;
};

TEST_P(ColorSchemeTest, TextOnTheWindowReadsAndTheButtonsFollowTheScheme) {
    const struct {
        const char* name;
        Rect area;
    } texts[] = {{"Iterations", Label1}, {"Fast ... Slow", Label2}, {"Reset", ResetCaption}};
    for (const auto& text : texts) {
        EXPECT_GE(TextContrast(Grab(text.area)), 4.5) << text.name;
    }
    // Run's face just inside its left edge, clear of its caption.
    const Rgb face = Grab({control::Run.x + 4, control::Run.Center().y, 1, 1}).At(0, 0);
    EXPECT_EQ(Luminance(face) < 0.2, GetParam().darkButtons) << face;
}

INSTANTIATE_TEST_SUITE_P(Schemes, ColorSchemeTest,
                         ::testing::Values(SchemeCase{"Darker", "darker.conf", true},
                                           SchemeCase{"Airy", "airy.conf", false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace e2e
