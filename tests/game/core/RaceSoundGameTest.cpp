// The race's sounds end to end: a short race of the game on the sample track with the sample
// engine sound sets and the generated bank, the sound engine on manual ticks recording through
// the WAV sink. The engines sound while the race runs, are silent in the wreck view (every engine
// input silent), and sound again when the race goes on; the race music follows the loading's.
#include "game/core/HeadlessGame.h"

#include "ZudIPodTestUtil.h"

#include "core/StateStack.h"
#include "race/DeviceDetailSettings.h"
#include "race/DrivingModel.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "race/RaceSeeds.h"
#include "sound/SoundManager.h"
#include "track/TrackScene.h"

#include "platform/device/Documents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace race_sound_game_test {

constexpr int kRate = 32000;
constexpr int kFramesPerBuffer = 256;
constexpr int kStepMs = 33;
// The wreck view of the race state (a race kind 4 state).
constexpr int kWreckView = 43;

class RaceSoundGame : public zudtest::IPodEngineTest {
protected:
    zud::RemoteIODriver* makeDriver() override {
        m_wavPath = m_dir.file("race.wav");
        return zudtest::gatedWavDriver(m_gate, m_wavPath, kRate, kFramesPerBuffer);
    }
    void SetUp() override {
        zudtest::IPodEngineTest::SetUp();
        m_logger.install();
        m_game.Prepare();
        platform::device::setDocumentsPath(m_dir.file("documents"));
        Game::Create();
        game = Game::GetInstance();
        ASSERT_TRUE(game && game->GetDevice());
        game->Init();
        ApplyDeviceDetailSettings(false);
        SeedRaceWorld(0);
        GS_Race::GetServices() = GS_Race::Services();
        // Only the race's own sounds: no ambience.
        GS_Race::GetServices().playAmbient = [](int32_t) {};
        GS_Race::GetServices().stopAmbient = [](int32_t) {};
        game->GetSoundManager()->LoadBank();
    }
    void TearDown() override {
        m_gate.Open();
        GS_Race::GetServices() = GS_Race::Services();
        GetRaceLaunch() = RaceLaunch();
        game = nullptr;
        m_game.Release();
        zud::FileSystem::DestroyInstance();
        platform::device::setDocumentsPath("");
        m_logger.uninstall();
        zudtest::IPodEngineTest::TearDown();
    }
    std::int64_t framesAfterTick(int k) const {
        return static_cast<std::int64_t>((k + 1) * kRate / 30 / kFramesPerBuffer) * kFramesPerBuffer;
    }
    // One game frame and the engine pass and audio it covers; the state it ran in.
    int Frame() {
        game->GetStateStack()->Update();
        const int id = game->GetStateStack()->GetCurrentId();
        game->Update(kStepMs);
        update(1.0f / 30.0f);
        zud::ZudEngine::MaintenanceTick(m_engine, 0);
        m_gate.Grant(framesAfterTick(m_tick) / kFramesPerBuffer);
        ++m_tick;
        return id;
    }
    std::size_t Now() const { return static_cast<std::size_t>(framesAfterTick(m_tick - 1)); }
    std::vector<std::int16_t> Recording() {
        m_gate.Open();
        game = nullptr;
        m_game.Release();
        const std::string file = qxtest::readFileBytes(m_wavPath);
        std::vector<std::int16_t> samples(file.size() > 44 ? (file.size() - 44) / 2 : 0);
        if (!samples.empty()) std::memcpy(samples.data(), file.data() + 44, samples.size() * 2);
        return samples;
    }
    static double Rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
        double sum = 0.0;
        for (std::size_t f = from; f < to && 2 * f + 1 < s.size(); ++f)
            sum += 0.5 * (double(s[2 * f]) * s[2 * f] + double(s[2 * f + 1]) * s[2 * f + 1]);
        return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
    }

    qxtest::TempDir m_dir;
    qxtest::RecordingLogger m_logger;
    HeadlessGame m_game;
    zudtest::RenderGate m_gate;
    std::string m_wavPath;
    int m_tick = 0;
    Game* game = nullptr;
};

TEST_F(RaceSoundGame, EnginesSoundWhileTheRaceRunsAndFallSilentWithEveryEngineInput) {
    game->SetRaceType(0, -1);
    game->m_nCurrentTrack = 0;
    game->m_carIndices[0] = 0;
    for (int k = 1; k < 6; ++k) game->m_carIndices[k] = k <= 2 ? -1 : GS_Race::kAbsentRacer;
    GetRaceLaunch().autopilot = true;
    game->ChangeState(GS_Race::kStateLoad, true, true);
    for (int f = 0; f < 600 && game->GetStateStack()->GetCurrentId() != GS_Race::kStateRace; ++f) Frame();
    ASSERT_EQ(game->GetStateStack()->GetCurrentId(), GS_Race::kStateRace);
    TrackScene* scene = GS_Race::FindInstance()->GetTrackScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetRaceCarCount(), 3);
    EXPECT_FALSE(m_logger.contains("EngineSoundSets.bin")) << "the sample sets load without complaint";
    for (int i = 0; i < 3; ++i) EXPECT_GT(scene->m_idleValues[static_cast<size_t>(i)], 0) << i;
    SoundManager* sound = game->GetSoundManager();
    // Only the engines are heard: the music (the loading screen's), the effects and the co-driver
    // are muted.
    sound->SetGroupVolume(SOUND_GROUP_MUSIC, 0.f);
    sound->SetGroupVolume(SOUND_GROUP_EFFECTS, 0.f);
    sound->SetGroupVolume(SOUND_GROUP_VOICE, 0.f);

    // Two seconds of racing to get the cars going, then two seconds measured.
    for (int f = 0; f < 60; ++f) ASSERT_EQ(Frame(), GS_Race::kStateRace);
    const std::size_t runFrom = Now();
    for (int f = 0; f < 60; ++f) ASSERT_EQ(Frame(), GS_Race::kStateRace);
    const std::size_t runTo = Now();
    for (const RacerEngineInput& in : scene->m_engineInputs) EXPECT_EQ(in.sound.state, 2);

    // The player's car is wrecked and the wreck view comes: every engine input silent.
    scene->GetRaceCar(0)->RequestCrash(DrivingModel::kCrashWreck, DrivingModel::kHitWall, nullptr, false);
    for (int f = 0; f < 10 && game->GetStateStack()->GetCurrentId() != kWreckView; ++f) Frame();
    ASSERT_EQ(game->GetStateStack()->GetCurrentId(), kWreckView);
    for (int f = 0; f < 12; ++f) ASSERT_EQ(Frame(), kWreckView);
    const std::size_t quietFrom = Now();
    for (int f = 0; f < 45; ++f) ASSERT_EQ(Frame(), kWreckView);
    const std::size_t quietTo = Now();
    for (const RacerEngineInput& in : scene->m_engineInputs) EXPECT_EQ(in.sound.state, 0);
    for (int32_t id = 256; id <= 556; ++id) EXPECT_FALSE(sound->IsSoundPlaying(id, -1)) << id;

    // The view ends and the race goes on: the engines are heard again.
    int f = 0;
    while (f < 200 && Frame() != GS_Race::kStateRace) ++f;
    for (int k = 0; k < 15; ++k) Frame();
    const std::size_t againFrom = Now();
    for (int k = 0; k < 30; ++k) Frame();
    const std::size_t againTo = Now();

    const std::vector<std::int16_t> s = Recording();
    ASSERT_GE(s.size() / 2, againTo);
    const double running = Rms(s, runFrom, runTo), quiet = Rms(s, quietFrom, quietTo), again = Rms(s, againFrom, againTo);
    EXPECT_GT(running, 200.0);
    EXPECT_LT(quiet, 5.0);
    EXPECT_GT(again, 200.0);
}

// The race's own music: the loading screen's 606 plays while the track loads, the start grid
// switches to the race tracks (590 to 601, picked at random and heard through the music group),
// a pause keeps the track and the race goes on with it, and a restart picks the music again.
TEST_F(RaceSoundGame, TheRaceStartSwitchesFromTheLoadingMusicToTheRaceMusic) {
    game->SetRaceType(0, -1);
    game->m_nCurrentTrack = 0;
    game->m_carIndices[0] = 0;
    for (int k = 1; k < 6; ++k) game->m_carIndices[k] = GS_Race::kAbsentRacer;
    GetRaceLaunch().autopilot = true;
    SoundManager* sound = game->GetSoundManager();
    // Only the music is heard.
    sound->SetGroupVolume(SOUND_GROUP_EFFECTS, 0.f);
    sound->SetGroupVolume(SOUND_GROUP_VOICE, 0.f);
    sound->SetGroupVolume(SOUND_GROUP_ENGINE, 0.f);
    game->ChangeState(GS_Race::kStateLoad, true, true);
    bool loadingMusicHeard = false;
    for (int f = 0; f < 600 && game->GetStateStack()->GetCurrentId() != GS_Race::kStateCountdown; ++f) {
        Frame();
        if (sound->GetCurrentMusic() == 606 && sound->IsSoundPlaying(606, -1)) loadingMusicHeard = true;
    }
    ASSERT_EQ(game->GetStateStack()->GetCurrentId(), GS_Race::kStateCountdown);
    EXPECT_TRUE(loadingMusicHeard) << "the loading screen plays its music while the track loads";
    for (int f = 0; f < 600 && game->GetStateStack()->GetCurrentId() != GS_Race::kStateRace; ++f) Frame();
    ASSERT_EQ(game->GetStateStack()->GetCurrentId(), GS_Race::kStateRace);
    for (int f = 0; f < 15; ++f) Frame();
    const int32_t track = sound->GetCurrentMusic();
    EXPECT_GE(track, 590);
    EXPECT_LE(track, 601);
    EXPECT_TRUE(sound->IsRandomMusic());
    EXPECT_TRUE(sound->IsSoundPlaying(track, -1)) << track;
    EXPECT_FALSE(sound->IsSoundPlaying(606, -1)) << "the loading music has stopped";
    const std::size_t heardFrom = Now();
    for (int f = 0; f < 45; ++f) Frame();
    const std::size_t heardTo = Now();

    // The pause menu holds the music; the race goes on with the same track.
    GS_Race* race = GS_Race::FindInstance();
    race->SetPaused(true, false);
    for (int f = 0; f < 30; ++f) Frame();
    EXPECT_FALSE(sound->IsRandomMusic()) << "a paused track does not look finished";
    race->SetPaused(false, false);
    for (int f = 0; f < 10; ++f) Frame();
    EXPECT_EQ(sound->GetCurrentMusic(), track);
    EXPECT_TRUE(sound->IsRandomMusic());
    EXPECT_TRUE(sound->IsSoundPlaying(track, -1));

    // A restart from the grid picks the race music again: another track of the twelve.
    race->RestartRace(true);
    for (int f = 0; f < 10; ++f) Frame();
    const int32_t again = sound->GetCurrentMusic();
    EXPECT_GE(again, 590);
    EXPECT_LE(again, 601);
    EXPECT_NE(again, track) << "no track repeats within three picks";
    EXPECT_TRUE(sound->IsSoundPlaying(again, -1));
    EXPECT_FALSE(sound->IsSoundPlaying(track, -1));

    const std::vector<std::int16_t> s = Recording();
    ASSERT_GE(s.size() / 2, heardTo);
    EXPECT_GT(Rms(s, heardFrom, heardTo), 300.0) << "the race music is heard";
}

} // namespace race_sound_game_test
