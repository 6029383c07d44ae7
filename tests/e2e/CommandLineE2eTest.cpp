// The program takes no command line: whatever arguments it is started with,
// its window opens as without them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Poll.h"
#include "TempFile.h"
#include "VivlingsFixture.h"

namespace e2e {
namespace {

// Everything right of the field: the labels, the Iterations box, the slider
// and the buttons.
constexpr Rect Controls{530, 0, ClientWidth - 530, ClientHeight};

// Stands in an argument list for the path of a style sheet that paints every
// control yellow.
constexpr char StyleSheetFile[] = "STYLE_SHEET_FILE";

struct ArgumentsCase {
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const ArgumentsCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineTest : public VivlingsTest, public ::testing::WithParamInterface<ArgumentsCase> {
  protected:
    std::vector<std::string> Arguments() const {
        std::vector<std::string> arguments = GetParam().arguments;
        for (std::string& argument : arguments) {
            if (argument == StyleSheetFile) {
                argument = styleSheet_.Path();
            }
        }
        return arguments;
    }

    void SetUp() override {
        std::ofstream(styleSheet_.Path()) << "* { background: yellow; color: red; }\n";
        VivlingsTest::SetUp();
    }

  private:
    TempFile styleSheet_{"vivlings-style"};
};

TEST_P(CommandLineTest, ArgumentsChangeNothing) {
    // The controls as the program shows them when started without arguments.
    const Image plain = Grab(Controls);

    RestartWithArguments(Arguments());
    ASSERT_FALSE(HasFatalFailure()) << "no window with the designed caption came up";
    EXPECT_EQ(x_->FindTopLevel(Caption), window_);
    EXPECT_EQ(windowRect_,
              (Rect{DesignedInside().x, DesignedInside().y, ClientWidth, ClientHeight}));
    // Laid out left to right (the slider's 0 under "Fast"), in the window's
    // own style and font, once the window just started has drawn itself
    // (under Wine its first frames may still be coming when it shows).
    EXPECT_TRUE(WaitUntil([&] { return Grab(Controls) == plain; }))
        << "the controls look different";
}

INSTANTIATE_TEST_SUITE_P(
    Qt, CommandLineTest,
    ::testing::Values(ArgumentsCase{"WindowGeometry", {"-qwindowgeometry", "300x200+10+10"}},
                      ArgumentsCase{"Reverse", {"-reverse"}},
                      ArgumentsCase{"WindowTitle", {"-qwindowtitle", "X"}},
                      ArgumentsCase{"StyleSheet", {"-stylesheet", StyleSheetFile}},
                      ArgumentsCase{"Platform", {"-platform", "offscreen"}},
                      ArgumentsCase{"Style", {"-style", "Windows"}},
                      ArgumentsCase{"Several",
                                    {"--", "-reverse", "anything", "-qwindowgeometry=1x1"}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace e2e
