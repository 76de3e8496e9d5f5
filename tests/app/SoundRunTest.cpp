// The game's sound in a headless run: the launcher's --audio choice, the sound manager made at
// start-up with the bank loaded, the engine pulled through the chosen sink, and a clean exit.
#include "app/AppDelegate.h"
#include "app/GameApp.h"
#include "app/Launcher.h"

#include "game/core/HeadlessGame.h"

#include "ZudRemoteIODriver.h"
#include "platform/audio/AudioSink.h"
#include "sound/SoundManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace sound_run_test {

namespace {

int runGame(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const int rc = app::runLauncher(static_cast<int>(argv.size()), argv.data());
    app::ClearTerminationRequest();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    return rc;
}

// The frames the game's sound output reported pulled when the engine stopped (0 when it did not
// report with that backend).
std::uint64_t pulledFrames(const qxtest::RecordingLogger& logger, const std::string& backend) {
    const std::string head = "SoundManager: output " + backend + ", ";
    for (const qxtest::RecordingLogger::Line& line : logger.lines())
        if (line.text.rfind(head, 0) == 0) return std::strtoull(line.text.c_str() + head.size(), nullptr, 10);
    return 0;
}

TEST(SoundRun, AudioOptionTakesTheSinkBackends) {
    const struct {
        const char* value;
        bool ok;
        const char* backend;
        const char* wav;
    } rows[] = {{"auto", true, "auto", ""}, {"sdl", true, "sdl", ""},      {"null", true, "null", ""},
                {"wav:/tmp/x.wav", true, "wav", "/tmp/x.wav"},               {"wav:", false, "", ""},
                {"wav", false, "", ""},     {"loud", false, "", ""}};
    for (const auto& row : rows) {
        std::vector<std::string> args = {"quorvex", "--audio", row.value};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        app::LaunchOptions o;
        EXPECT_EQ(app::parseLaunchOptions(static_cast<int>(argv.size()), argv.data(), o), row.ok) << row.value;
        if (!row.ok) continue;
        EXPECT_EQ(o.audio, row.backend) << row.value;
        EXPECT_EQ(o.audioWavPath, row.wav) << row.value;
    }
}

TEST(SoundRun, HeadlessRunLoadsTheBankAndPullsThroughTheChosenSink) {
    HeadlessGame headless;
    headless.Prepare();
    qxtest::RecordingLogger logger;
    logger.install();
    qxtest::TempDir tmp;
    const std::string content = qxtest::binaryDir() + "/content";
    const std::string wav = tmp.file("run.wav");
    EXPECT_EQ(runGame({"quorvex", "--headless", "--frames", "20", "--data-dir", content, "--frame-dir",
                       tmp.file("frames"), "--screensize", "64x48", "--audio", "wav:" + wav}),
              0);
    EXPECT_EQ(SoundManager::FindInstance(), nullptr) << "destroyed with the game";
    EXPECT_TRUE(logger.contains("SoundManager: bank " + content + "/data/file00a.bin, 383 of 383 preloaded sounds found"));
    const std::string bytes = qxtest::readFileBytes(wav);
    ASSERT_GT(bytes.size(), 44u + 4 * 1024) << "the mixer was pulled while the game ran";
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    EXPECT_GT(pulledFrames(logger, "wav"), 1024u);
    // The default of a headless run is the null sink; the run still exits cleanly.
    logger.clear();
    EXPECT_EQ(runGame({"quorvex", "--headless", "--frames", "5", "--data-dir", content, "--frame-dir",
                       tmp.file("frames2"), "--screensize", "64x48"}),
              0);
    EXPECT_EQ(zud::RemoteIODriver::GetSinkConfig().backend, "null");
    EXPECT_GT(pulledFrames(logger, "null"), 0u);
    // --audio null: the bank loads and the null sink is pulled in real time while the game runs.
    // Row 1 is a device without the high-memory flag: the opponents' 49 engine layers wait for
    // their first use.
    logger.clear();
    EXPECT_EQ(runGame({"quorvex", "--headless", "--frames", "30", "--data-dir", content, "--frame-dir",
                       tmp.file("frames3"), "--screensize", "64x48", "--audio", "null", "--device-model", "1"}),
              0);
    EXPECT_TRUE(logger.contains("SoundManager: bank " + content + "/data/file00a.bin, 334 of 334 preloaded sounds found"));
    EXPECT_GT(pulledFrames(logger, "null"), 4410u) << "about a second of game at 44.1 kHz, at least a tenth of it";
    headless.Release();
}

} // namespace

} // namespace sound_run_test
