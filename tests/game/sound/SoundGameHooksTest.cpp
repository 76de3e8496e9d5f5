// The game areas' sound hooks as the sound manager installs them, on the generated bank with the
// real engine on manual ticks: what each hook makes sound, and the race's counted pause with its
// clicks.
#include "SoundTestUtil.h"

#include "profile/ProfileManager.h"
#include "race/CarRaceHooks.h"
#include "render/WeatherManager.h"
#include "sound/SoundGameHooks.h"
#include "track/AIDriver.h"
#include "track/TrackLook.h"
#include "track/TrackScene.h"
#include "track/TrafficCar.h"

// Everything below stays inside this file when unity builds join test files.
namespace sound_game_hooks_test {

namespace {

class SoundGameHooksTest : public soundtest::SoundManagerTest {
protected:
    // The base set-up comes first because it provides m_sound, which the next line already uses.
    void SetUp() override {
        soundtest::SoundManagerTest::SetUp();
        m_sound->LoadBank();
        InstallSoundHooks();
    }
    // The hook tables are reached through references and outlive a test, so each one is put back
    // to its default before the base class takes the sound manager down. In the profile hooks only
    // setVolumes is cleared and the other members stay as they are.
    void TearDown() override {
        GetCarRaceHooks() = CarRaceHooks();
        GetAIDriverServices() = AIDriverServices();
        GetTrafficHooks() = TrafficHooks();
        GetTrackSceneHooks() = TrackSceneHooks();
        GetTrackLookHooks() = TrackLookHooks();
        GetWeatherSoundHooks() = WeatherSoundHooks();
        GetProfileHooks().setVolumes = nullptr;
        soundtest::SoundManagerTest::TearDown();
    }
    // The ids of [first, last] that play.
    std::vector<int> playing(int first, int last) {
        // Slot -1 asks about the sound as a whole, which also finds plays that kept no slot.
        std::vector<int> ids;
        for (int id = first; id <= last; ++id)
            if (m_sound->IsSoundPlaying(id, -1)) ids.push_back(id);
        return ids;
    }
};

TEST_F(SoundGameHooksTest, RaceAndAiVoiceLinesPlayOneVariantOfTheirFamily) {
    // A family is named by its first id; last closes the range that is searched for the chosen
    // variant. The family at 113 goes through the AI driver's services, the others through the
    // race's functions.
    const struct {
        const char* who;
        int family, last;
    } rows[] = {{"drift cheer", 197, 202}, {"close call", 193, 196}, {"wrong way", 155, 158}, {"overtaken", 113, 120}};
    for (const auto& row : rows) {
        if (row.family == 113)
            GetAIDriverServices().playRandomVariant(row.family);
        else
            carenv::PlayRandomVariant(row.family);
        // Exactly one id of the range may sound. The wait that follows also matters for the next
        // row, since a voice line is refused while an earlier one still speaks.
        EXPECT_EQ(playing(row.family, row.last).size(), 1u) << row.who;
        // The line ends on its own (within 30 s of the engine's time at the most).
        for (int i = 0; i < 300 && !playing(row.family, row.last).empty(); ++i) run(0.1);
        EXPECT_TRUE(playing(row.family, row.last).empty()) << row.who << ": the line has ended";
    }
    // The nitro loop stopped at the finish.
    m_sound->PlaySound(56, true, 0, false);
    // Without this check the stop below would also pass if the loop had never started.
    ASSERT_TRUE(m_sound->IsSoundPlaying(56, -1));
    carenv::StopSound(56, 0);
    run(0.1);
    EXPECT_FALSE(m_sound->IsSoundPlaying(56, -1));
    // The last lap's voice.
    GetTrackSceneHooks().playVoice(205);
    EXPECT_TRUE(m_sound->IsSoundPlaying(205, -1));
}

TEST_F(SoundGameHooksTest, TrafficSoundsAreAddressedByTheirHandles) {
    TrafficHooks& traffic = GetTrafficHooks();
    EXPECT_TRUE(traffic.soundOn());
    traffic.loadSound(72);
    const int a = traffic.playSound3D(72, {0.f, 0.f, 10.f}, true, 1.0f);
    const int b = traffic.playSound3D(72, {5.f, 0.f, 10.f}, true, 1.0f);
    // A traffic handle packs the id and the instance slot as id * 2 + slot. The first play takes
    // slot 1 and gives 145, the second takes slot 0 and gives 144.
    EXPECT_EQ(a, 72 * 2 + 1);
    EXPECT_EQ(b, 72 * 2 + 0);
    EXPECT_EQ(traffic.playSound3D(60, {0.f, 0.f, 1.f}, false, 1.0f), -1) << "a pass-by keeps no handle";
    EXPECT_TRUE(traffic.isSoundPlaying(60));
    traffic.setSoundPosition(a, {1.f, 2.f, 3.f});
    // Handle 145 leads back to id 72 and slot 1, so that is the emitter that must have moved.
    auto* moved = emitter(m_sound->GetEntry(72).slots[1]);
    ASSERT_NE(moved, nullptr);
    EXPECT_FLOAT_EQ(moved->m_position[1], 2.f);
    // Only the instance behind the handle stops; the other one of the same id plays on.
    traffic.stopSound(a, 0);
    EXPECT_FALSE(m_sound->IsSoundPlaying(72, 1));
    EXPECT_TRUE(m_sound->IsSoundPlaying(72, 0));
    // A play without a handle answers -1, and callers may pass that value on. Both calls only have
    // to return without effect.
    traffic.stopSound(-1, 0);
    traffic.setSoundPosition(-1, {0.f, 0.f, 0.f});
    // This hook takes the sound id, not a handle, and ends the instance still left in slot 0.
    traffic.stopAndReleaseSound(72);
    run(0.2);
    EXPECT_FALSE(traffic.isSoundPlaying(72));
}

TEST_F(SoundGameHooksTest, WeatherAndPauseLookSoundsAndTheProfileVolumes) {
    WeatherSoundHooks& weather = GetWeatherSoundHooks();
    const int rain = weather.findSoundId("AMB_RAIN");
    EXPECT_EQ(rain, 84);
    EXPECT_EQ(weather.findSoundId("AMB_SUN"), -1);
    // The loop answers with slot 1, the first one handed out, although the last argument is false.
    EXPECT_EQ(weather.playSound(rain, true, 0, false), 1);
    EXPECT_TRUE(m_sound->IsSoundPlaying(rain, -1));
    weather.stopSound(rain, 50, -1);
    // The run is longer than the 50 ms fade, so the rain has gone silent by the check.
    run(0.2);
    EXPECT_FALSE(m_sound->IsSoundPlaying(rain, -1));

    // The pause look's sound plays once at the player's car and stops with its fade.
    GetTrackLookHooks().playSound(59, {0.f, 0.f, 4.f}, 1.f);
    EXPECT_TRUE(m_sound->IsSoundPlaying(59, -1));
    EXPECT_EQ(m_sound->GetEntry(59).slots[0].GetObject(), nullptr) << "no kept instance";
    EXPECT_EQ(m_sound->GetEntry(59).slots[1].GetObject(), nullptr) << "no kept instance";
    GetTrackLookHooks().stopSound(59, 100);
    run(0.3);
    EXPECT_FALSE(m_sound->IsSoundPlaying(59, -1));

    // The arguments are master, music, effects, voice and engine, in that order. Five different
    // values make a swapped pair show up.
    GetProfileHooks().setVolumes(0.9f, 0.5f, 0.4f, 0.3f, 0.2f);
    const struct {
        int group;
        float volume;
    } rows[] = {{SOUND_GROUP_MUSIC, 0.5f}, {SOUND_GROUP_EFFECTS, 0.4f}, {SOUND_GROUP_VOICE, 0.3f}, {SOUND_GROUP_ENGINE, 0.2f}};
    for (const auto& row : rows) EXPECT_FLOAT_EQ(m_sound->GetGroupVolume(row.group), row.volume) << row.group;
    // The master level is read from the core, after the engine has had time to run; the group
    // volumes above are read back at once.
    run(0.1);
    EXPECT_NEAR(m_core->GetMasterLevel(), 0.9f, 1e-4f);
}

TEST_F(SoundGameHooksTest, TheRacePausePausesEverySoundWithTheMenuClicks) {
    m_sound->PlayMusic(602);
    run(0.2);
    // The first argument pauses or resumes, the second asks for the click: 611 on pausing, 612 on
    // resuming.
    SoundRacePause(true, true);
    EXPECT_EQ(m_sound->GetPauseCount(), 1);
    EXPECT_TRUE(m_sound->IsSoundPlaying(611, -1)) << "the pause click sounds over the paused game";
    run(0.2);
    EXPECT_FALSE(m_sound->IsSoundPlaying(602, -1));
    SoundRacePause(false, true);
    EXPECT_EQ(m_sound->GetPauseCount(), 0);
    EXPECT_TRUE(m_sound->IsSoundPlaying(612, -1));
    EXPECT_TRUE(m_sound->IsSoundPlaying(602, -1)) << "the music goes on";
    // Without the clicks.
    run(0.3);
    // The run just above lets the earlier resume click fade from the picture; if 612 still
    // sounded, the last check of this test would fail without a new click.
    SoundRacePause(true, false);
    EXPECT_EQ(m_sound->GetPauseCount(), 1);
    EXPECT_FALSE(m_sound->IsSoundPlaying(611, -1));
    SoundRacePause(false, false);
    EXPECT_EQ(m_sound->GetPauseCount(), 0);
    EXPECT_FALSE(m_sound->IsSoundPlaying(612, -1));
}

} // namespace

} // namespace sound_game_hooks_test
