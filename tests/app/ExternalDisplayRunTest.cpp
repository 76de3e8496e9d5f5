// The launcher's external display: the option's forms, display lines of an input script, and the
// headless program run with the offscreen screen, which writes both screens' frames (none of the
// external one while its script has it disconnected) and exits 0; a model row without an external
// display writes the main screen's only.
#include "app/Launcher.h"

#include "game/core/FramePng.h"
#include "LaunchArgs.h"

#include "support/HelperProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>


#include <filesystem>
#include <set>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace external_display_run_test {

TEST(ExternalDisplayOption, FormsAndTheWindowsNeeds) {
    const struct {
        std::vector<std::string> words;
        bool ok;
        const char* kind;
        int w, h;
    } rows[] = {
        {{}, true, "none", 1280, 720},
        {{"--external-display", "offscreen"}, true, "offscreen", 1280, 720},
        {{"--external-display", "offscreen:320x180"}, true, "offscreen", 320, 180},
        {{"--external-display", "window"}, true, "window", 1280, 720},
        {{"--external-display", "none"}, true, "none", 1280, 720},
        {{"--external-display"}, false, "", 0, 0},
        {{"--external-display", "tv"}, false, "", 0, 0},
        {{"--external-display", "offscreen:0x0"}, false, "", 0, 0},
        {{"--headless", "--external-display", "window"}, false, "", 0, 0},
        {{"--es1", "--external-display", "window"}, false, "", 0, 0},
        {{"--headless", "--es1", "--external-display", "offscreen"}, true, "offscreen", 1280, 720},
    };
    for (const auto& row : rows) {
        app::LaunchOptions o;
        const bool ok = parseLaunchWords(row.words, o);
        EXPECT_EQ(ok, row.ok) << testing::PrintToString(row.words);
        if (!ok || !row.ok) continue;
        EXPECT_EQ(o.externalDisplay, row.kind);
        EXPECT_EQ(o.externalWidth, row.w);
        EXPECT_EQ(o.externalHeight, row.h);
    }
}

TEST(ExternalDisplayOption, ScriptDisplayLines) {
    std::vector<app::ScriptedEvent> events;
    std::string error;
    ASSERT_TRUE(app::parseInputScript("7 display disconnect\n3 display connect # plugged\n5 key 38 1\n", events, error))
        << error;
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].frame, 3);
    EXPECT_EQ(events[0].display, 1);
    EXPECT_EQ(events[1].display, 0) << "an input event";
    EXPECT_EQ(events[2].frame, 7);
    EXPECT_EQ(events[2].display, 2);
    const struct {
        const char* text;
        const char* error;
    } bad[] = {{"1 display\n", "line 1: display takes connect or disconnect"},
               {"0 key 38 1\n2 display plug\n", "line 2: display takes connect or disconnect"},
               {"1 display connect now\n", "line 1: extra text after the event"}};
    for (const auto& b : bad) {
        events.clear();
        EXPECT_FALSE(app::parseInputScript(b.text, events, error)) << b.text;
        EXPECT_EQ(error, b.error);
    }
}

struct GameRun {
    int status = -1;
    std::string out;
};

// The game program headless on the sample content, its frames into folder, with args.
GameRun runGame(const qxtest::TempDir& tmp, const std::string& name, const std::string& folder,
            std::vector<std::string> args) {
    std::vector<std::string> words = {qxtest::binaryDir() + "/app/quorvex", "--headless", "--verbose", "--data-dir",
                                      qxtest::binaryDir() + "/content", "--documents-dir", tmp.file(name + "-docs"),
                                      "--frame-dir", folder};
    // Races run on the game's own screen size; the menus on a small one.
    if (std::find(args.begin(), args.end(), "--race") == args.end())
        words.insert(words.end(), {"--menus", "--screensize", "96x64"});
    words.insert(words.end(), args.begin(), args.end());
    const std::string outFile = tmp.file(name + "-stdout.txt");
    qxtest::HelperOptions io;
    io.out = outFile;
    // The verbose run's engine log, kept beside its output.
    io.err = tmp.file(name + "-stderr.txt");
    GameRun run;
    const pid_t pid = qxtest::startHelper(words, io);
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << words[0];
        return run;
    }
    run.status = qxtest::waitHelper(pid);
    run.out = qxtest::readFileBytes(outFile);
    return run;
}

std::set<std::string> pngFiles(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".png") out.insert(e.path().filename().string());
    return out;
}

// Grey-level variance of a frame (a blank frame has next to none).
double variance(const std::string& path, unsigned& w, unsigned& h) {
    const std::vector<unsigned char> px = qxtest::readPngRgb(path, w, h);
    if (px.empty()) return -1;
    double sum = 0, sum2 = 0;
    const size_t n = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < n; ++i) {
        const double g = (px[i * 3] + px[i * 3 + 1] + px[i * 3 + 2]) / 3.0;
        sum += g;
        sum2 += g * g;
    }
    return sum2 / n - (sum / n) * (sum / n);
}

TEST(ExternalDisplayRun, TheOffscreenScreenIsWrittenBesideTheMainOneAndFollowsTheScript) {
    qxtest::TempDir tmp;
    qxtest::writeFileBytes(tmp.file("script.txt"), "8 display disconnect\n18 display connect\n");
    const std::string frames = tmp.file("frames");
    // Game time by frames: on the real clock the start's black screen lasts 100 ms, which fast
    // frames after a quick start stretch past frame 20. At 33 ms a frame the menu is up by frame 9,
    // while the screen is away.
    const GameRun run = runGame(tmp, "offscreen", frames,
                            {"--frames", "30", "--frame-every", "10", "--frame-ms", "33", "--external-display",
                             "offscreen:160x90", "--script", tmp.file("script.txt")});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("quorvex: external display offscreen, 160x90 connected\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("quorvex: done"), std::string::npos);
    // Frame 10 came while the screen was away.
    EXPECT_EQ(pngFiles(frames),
              (std::set<std::string>{"frame00000.png", "frame00010.png", "frame00020.png", "frame00029.png",
                                     "external00000.png", "external00020.png", "external00029.png"}));
    for (const char* name : {"external00020.png", "external00029.png"}) {
        unsigned w = 0, h = 0;
        EXPECT_GT(variance(frames + "/" + name, w, h), 20.0) << name << ": the menu is drawn";
        EXPECT_EQ(w, 160u);
        EXPECT_EQ(h, 90u);
    }
    unsigned w = 0, h = 0;
    EXPECT_GT(variance(frames + "/frame00029.png", w, h), 20.0);
    EXPECT_EQ(w, 96u);
    EXPECT_EQ(h, 64u);
}

TEST(ExternalDisplayRun, AModelRowWithoutAnExternalDisplayWritesTheMainScreenOnly) {
    qxtest::TempDir tmp;
    const std::string frames = tmp.file("frames");
    const GameRun run = runGame(tmp, "phone", frames,
                            {"--frames", "5", "--device-model", "3", "--external-display", "offscreen"});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("quorvex: external display offscreen: none on this device model row"), std::string::npos)
        << run.out;
    EXPECT_EQ(pngFiles(frames), (std::set<std::string>{"frame00000.png", "frame00004.png"}));
}

// Pixels of the overview movie's title bar (navy, top right of the device frame). The movie's
// 16:9 stage (its description's 480 x 270) is shown whole on the device screen, letterboxed; the
// bar lies at (296, 8) to (472, 34) of it.
int overviewTitlePixels(const std::string& path) {
    unsigned w = 0, h = 0;
    const std::vector<unsigned char> px = qxtest::readPngRgb(path, w, h);
    if (px.empty()) return -1;
    const double scale = std::min(w / 480.0, h / 270.0);
    const double left = (w - 480.0 * scale) / 2, top = (h - 270.0 * scale) / 2;
    int n = 0;
    for (unsigned y = static_cast<unsigned>(top + 12 * scale); y < static_cast<unsigned>(top + 30 * scale); ++y)
        for (unsigned x = static_cast<unsigned>(left + 310 * scale); x < static_cast<unsigned>(left + 460 * scale); ++x) {
            const unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 3];
            if (std::abs(p[0] - 0x1c) < 14 && std::abs(p[1] - 0x2c) < 14 && std::abs(p[2] - 0x4c) < 14) ++n;
        }
    return n;
}

TEST(ExternalDisplayRun, TheRaceOverviewIsOnTheDeviceOnlyWhileTheRaceIsOnTheExternalScreen) {
    qxtest::TempDir tmp;
    const struct {
        const char* name;
        bool external;
    } cases[] = {{"alone", false}, {"second", true}};
    for (const auto& c : cases) {
        const std::string frames = tmp.file(std::string(c.name) + "-frames");
        // The overview takes over the device once the race runs (after its start).
        std::vector<std::string> args = {"--race", "--frames", "200", "--frame-every", "1000"};
        if (c.external) args.insert(args.end(), {"--external-display", "offscreen:640x360"});
        const GameRun run = runGame(tmp, c.name, frames, args);
        ASSERT_EQ(run.status, 0) << run.out;
        const int title = overviewTitlePixels(frames + "/frame00199.png");
        if (c.external) {
            EXPECT_GT(title, 40) << c.name;
            unsigned w = 0, h = 0;
            EXPECT_GT(variance(frames + "/external00199.png", w, h), 20.0) << "the race is on the external screen";
        } else {
            EXPECT_EQ(title, 0) << c.name << ": no overview over the race";
        }
    }
}

} // namespace external_display_run_test
