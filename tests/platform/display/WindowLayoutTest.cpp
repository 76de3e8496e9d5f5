// The desktop window's geometry: the largest window of a shape on a display's usable area with
// its decorations, a wanted size fitted to it, the letterbox of a picture in a screen of another
// shape, and the window choices kept in the player's settings.
#include "platform/display/WindowLayout.h"

#include "platform/device/Documents.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace window_layout_test {

namespace display = platform::display;
using display::Rect;
using display::Size;

TEST(WindowLayout, TheLargestWindowOfTheShapeFitsTheUsableAreaWithItsDecorations) {
    struct Case {
        const char* name;
        Size aspect, area, decorations;
        Size expected;
    };
    // The smallest size allowed. It takes priority over fitting the area, which is why some
    // expected sizes below are larger than the screen.
    const Size minimum{480, 320};
    // Decorations come off the area first, then the shape is fitted and cut to whole pixels. For
    // the title bar case 1280x720 less 2x25 leaves 1278x695; 695 lines at 4:3 allow 926 columns,
    // and those give 694 lines. In the last case nothing is left, so the minimum decides: 480
    // columns at 4:3 need 360 lines, which also covers the 320 required.
    const Case cases[] = {
        {"tablet shape on a 720-line screen without decorations", {1024, 768}, {1280, 720}, {0, 0}, {960, 720}},
        {"tablet shape, a title bar and borders", {1024, 768}, {1280, 720}, {2, 25}, {926, 694}},
        {"phone shape, a panel takes 32 lines", {480, 320}, {1280, 688}, {2, 25}, {994, 662}},
        {"phone shape on a wide screen: the height decides", {480, 320}, {1920, 1080}, {0, 0}, {1620, 1080}},
        {"tablet shape on a tall screen: the width decides", {1024, 768}, {800, 1280}, {0, 30}, {800, 600}},
        {"an area smaller than the minimum gives the minimum's shape", {480, 320}, {400, 300}, {0, 0}, {480, 320}},
        {"decorations larger than the area", {1024, 768}, {1280, 720}, {0, 900}, {480, 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Size got = display::largestWindowOfShape(c.aspect, c.area, c.decorations, minimum);
        EXPECT_EQ(got, c.expected) << got.width << "x" << got.height;
        // Fitting is only promised when the space left after decorations holds the minimum. The
        // 400x300 area does not, and its 480x320 result is rightly larger than the area.
        if (c.area.width - c.decorations.width >= minimum.width && c.area.height - c.decorations.height >= minimum.height) {
            EXPECT_LE(got.width + c.decorations.width, c.area.width);
            EXPECT_LE(got.height + c.decorations.height, c.area.height);
        }
    }
}

TEST(WindowLayout, AWantedSizeShrinksWithItsShapeUntilTheWindowFits) {
    struct Case {
        const char* name;
        Size wanted, area, decorations;
        Size expected;
    };
    const Size minimum{480, 320};
    // A wanted size that fits is kept, not enlarged. With a 20-line title bar 700 lines remain,
    // and 700 x 16 / 9 gives 1244 columns. For 200x100 the minimum needs a factor of 2.4 in width
    // and 3.2 in height; the larger one is used, so the 2:1 shape becomes 640x320 and both limits
    // hold.
    const Case cases[] = {
        {"fits: kept", {960, 640}, {1280, 720}, {2, 25}, {960, 640}},
        {"20 lines too high for the title bar: shrunk, shape kept", {1280, 720}, {1280, 720}, {0, 20}, {1244, 700}},
        {"too wide", {2560, 720}, {1280, 720}, {0, 0}, {1280, 360}},
        {"below the minimum: raised to it", {200, 100}, {1280, 720}, {0, 0}, {640, 320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Size got = display::fitWindowToArea(c.wanted, c.area, c.decorations, minimum);
        EXPECT_EQ(got, c.expected) << got.width << "x" << got.height;
    }
}

TEST(WindowLayout, APictureIsLetterboxedInTheMiddleOfAScreenOfAnotherShape) {
    struct Case {
        Size stage, screen;
        Rect expected;
    };
    // The picture is scaled to the tighter side and the rest is split evenly. On 1280x720 a 3:2
    // stage is 1080 wide, leaving 100 on each side. On 1024x768 it is 682.67 high, rounded to 683,
    // and the 85 spare lines put it at y 42. A zero side in the stage or the screen gives an empty
    // rectangle, so no division by zero can arise.
    const Case cases[] = {
        {{480, 320}, {480, 320}, {0, 0, 480, 320}},      {{480, 320}, {1280, 720}, {100, 0, 1080, 720}},
        {{1024, 768}, {1280, 720}, {160, 0, 960, 720}},  {{480, 320}, {1024, 768}, {0, 42, 1024, 683}},
        {{1024, 768}, {600, 900}, {0, 225, 600, 450}},   {{0, 0}, {640, 480}, {0, 0, 0, 0}},
        {{480, 320}, {0, 480}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Rect got = display::letterbox(c.stage, c.screen);
        EXPECT_EQ(got, c.expected) << c.screen.width << "x" << c.screen.height << ": " << got.x << "," << got.y << " "
                                   << got.width << "x" << got.height;
    }
}

TEST(WindowSettings, TheFileReadsBackWhatWasKeptAndADamagedOneReadsAsTheDefaults) {
    struct Case {
        const char* text;
        display::WindowSettings expected;
    };
    // Lines may come in either order and may end in CR LF. Each line is judged as a whole: extra
    // words, inner spaces, a sign, a third number or a size out of range, such as 20000x20 or one
    // too long for an int, leaves that setting at its default of off and 0x0.
    const Case cases[] = {
        {"fullscreen on\nwindow 960x720\n", {true, {960, 720}}},
        {"fullscreen off\n", {false, {0, 0}}},
        {"window 1280x800\r\nfullscreen on\r\n", {true, {1280, 800}}},
        {"fullscreen maybe\nwindow 0x720\n", {false, {0, 0}}},
        {"window 99999999999x720\nwindow -5x3\nwindow 20000x20\nwindow 960x720x3\n", {false, {0, 0}}},
        {"window 960 x 720\nfullscreen on extra\n", {false, {0, 0}}},
        {"", {false, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(display::parseWindowSettings(c.text), c.expected);
    }
    // Writing and reading back must give equal settings, including the default, whose 0x0 stands
    // for no window size kept.
    for (const display::WindowSettings& s :
         {display::WindowSettings{true, {926, 694}}, display::WindowSettings{false, {480, 320}}, display::WindowSettings{}})
        EXPECT_EQ(display::parseWindowSettings(display::formatWindowSettings(s)), s);
}

TEST(WindowSettings, TheyAreKeptInTheDocumentsFolder) {
    qxtest::TempDir dir;
    // Points the documents path into the temporary directory before anything is loaded, so the
    // test neither reads nor overwrites a player's real settings.
    platform::device::setDocumentsPath(dir.file("docs"));
    display::WindowSettings read;
    EXPECT_FALSE(display::loadWindowSettings(read)) << "no file yet";
    const display::WindowSettings kept{true, {1200, 540}};
    std::string error;
    ASSERT_TRUE(display::saveWindowSettings(kept, &error)) << error;
    // Compares the raw bytes and not only the loaded values, so a change to the file's name or
    // format shows up even if saving and loading still agree with each other.
    EXPECT_EQ(qxtest::readFileBytes(dir.file("docs") + "/window_setting"), "fullscreen on\nwindow 1200x540\n");
    ASSERT_TRUE(display::loadWindowSettings(read));
    EXPECT_EQ(read, kept);
    // The path is kept outside this test, so without this reset later tests in the same process
    // would still point into its temporary directory.
    platform::device::setDocumentsPath("");
}

} // namespace window_layout_test
