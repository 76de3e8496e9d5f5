// The game's view taking a new size while it runs, through the program's own flow: a script's
// resize lines reach the headless screen the way a window's size change does, and the frames
// from then on are drawn at the new size with the layout chosen for its shape.
#include "app/AppDelegate.h"
#include "app/GameApp.h"
#include "app/Launcher.h"
#include "app/MainLoop.h"

#include "game/core/HeadlessGame.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace view_resize_run_test {

// The width and height a PNG file's header gives; 0 x 0 when it is not one.
std::pair<int, int> pngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto word = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    return {static_cast<int>(word(16)), static_cast<int>(word(20))};
}

TEST(ViewResizeRun, FramesAfterAResizeAreDrawnAtTheNewSizeInTheLayoutOfItsShape) {
    HeadlessGame headless;
    headless.Prepare();
    qxtest::TempDir tmp;
    const std::string script = tmp.file("resize.txt");
    // A line of no area is refused with its line number.
    {
        std::vector<app::ScriptedEvent> events;
        std::string error;
        EXPECT_FALSE(app::parseInputScript("45 resize 0 9\n", events, error));
        EXPECT_NE(error.find("line 1: resize takes a width and a height"), std::string::npos) << error;
    }
    qxtest::writeFileBytes(script, "20 resize 1024 768\n40 resize 1280 720\n");
    const std::string frames = tmp.file("frames");
    std::vector<std::string> words = {"quorvex",       "--headless", "--menus",       "--verbose",
                                      "--frames",      "61",         "--frame-every", "20",
                                      "--script",      script,       "--data-dir",    qxtest::binaryDir() + "/content",
                                      "--documents-dir", tmp.file("docs"), "--frame-dir", frames};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    testing::internal::CaptureStdout();
    const int status = app::runLauncher(static_cast<int>(argv.size()), argv.data());
    const std::string out = testing::internal::GetCapturedStdout();
    app::ClearTerminationRequest();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    ASSERT_EQ(status, 0) << out;

    EXPECT_NE(out.find("quorvex: headless screen 480x320, frames into"), std::string::npos) << out;
    const std::size_t tablet = out.find("quorvex: headless screen 1024x768, tablet layout\n");
    const std::size_t phone = out.find("quorvex: headless screen 1280x720, phone layout\n");
    ASSERT_NE(tablet, std::string::npos) << out;
    ASSERT_NE(phone, std::string::npos) << out;
    EXPECT_LT(tablet, phone);
    struct Frame {
        const char* file;
        int width, height;
    };
    const Frame expected[] = {{"/frame00000.png", 480, 320},
                              {"/frame00020.png", 1024, 768},
                              {"/frame00040.png", 1280, 720},
                              {"/frame00060.png", 1280, 720}};
    for (const Frame& f : expected) {
        const auto [w, h] = pngSize(qxtest::readFileBytes(frames + f.file));
        EXPECT_EQ(w, f.width) << f.file;
        EXPECT_EQ(h, f.height) << f.file;
    }
    headless.Release();
}

} // namespace view_resize_run_test
