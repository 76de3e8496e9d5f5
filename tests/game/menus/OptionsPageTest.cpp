// The options' volumes: which sliders play their preview sound and what the profile keeps; the
// race camera after a change of the camera view.
#include "menus/OptionsPage.h"

#include "net/NetworkManager.h"
#include "profile/Profile.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace options_page_test {

namespace {

// Stands in for the sound system. Volumes set by the code under test land in the maps and can be
// read back, while Play just records: it does not mark the sound as playing, so a test has to fill
// that in itself.
class RecordingAudio final : public OptionsAudio {
public:
    // A group missing from the map is created at 0 by the lookup; groups 1 to 4 start at full
    // volume.
    float GroupVolume(int32_t group) override { return groups[group]; }
    void SetGroupVolume(int32_t group, float volume) override { groups[group] = volume; }
    void SetMasterVolume(float volume) override { master = volume; }
    // The presence of the key counts, not the bool stored under it.
    bool IsPlaying(int32_t sound) override { return playing.count(sound) > 0; }
    void Play(int32_t sound, float volume) override { played.push_back({sound, volume}); }
    int32_t CurrentMusic() override { return music; }

    std::map<int32_t, float> groups{{1, 1.f}, {2, 1.f}, {3, 1.f}, {4, 1.f}};
    // -1 can't come from a slider of 0 to 100, so a master volume that was never set shows up. The
    // same value in music means that no track is current.
    float master = -1.f;
    std::map<int32_t, bool> playing;
    std::vector<std::pair<int32_t, float>> played;
    int32_t music = -1;
};

} // namespace

TEST(OptionVolumes, PreviewsOnlyForSlidersMovedMoreThanHalfAStep) {
    const struct {
        const char* what;
        OptionSliders sliders;
        std::vector<std::pair<int32_t, float>> played;
    } rows[] = {
        {"unchanged", {70, 100, 100, 100, 100}, {}},
        {"by 0.5 or less", {70, 100, 99.5, 100.5, 99.6}, {}},
        {"effects", {70, 100, 80, 100, 100}, {{53, 1.f}}},
        {"engine at 0.4", {70, 100, 100, 20, 100}, {{630, 0.4f}}},
        {"co-driver", {70, 100, 100, 100, 10}, {{123, 1.f}}},
        {"music", {70, 40, 100, 100, 100}, {{602, 1.f}}},
        {"all, music first", {70, 40, 30, 20, 10}, {{602, 1.f}, {53, 1.f}, {630, 0.4f}, {123, 1.f}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Profile profile;
        // Just the master and the music are set here. The "unchanged" row therefore needs the
        // remaining defaults, in the profile's constructor and the recording groups, to count as
        // 100.
        profile.m_masterVolume = 70;
        profile.m_musicVolume = 100;
        RecordingAudio audio;
        ApplyOptionVolumes(row.sliders, profile, audio);
        // The comparison includes the order: music, effects, engine, co-driver.
        EXPECT_EQ(audio.played, row.played);
        // Sliders and profile use 0 to 100, the audio 0 to 1: effects at 80 become 0.8 for group 2
        // and stay 80 in the profile. Moves too small for a preview are applied and kept as well.
        EXPECT_FLOAT_EQ(audio.master, float(row.sliders.master / 100));
        EXPECT_FLOAT_EQ(audio.groups[2], float(row.sliders.effects / 100));
        EXPECT_FLOAT_EQ(audio.groups[4], float(row.sliders.engine / 100));
        EXPECT_FLOAT_EQ(audio.groups[3], float(row.sliders.coDriver / 100));
        EXPECT_FLOAT_EQ(profile.m_effectsVolume, float(row.sliders.effects));
        EXPECT_FLOAT_EQ(profile.m_engineVolume, float(row.sliders.engine));
        EXPECT_FLOAT_EQ(profile.m_coDriverVolume, float(row.sliders.coDriver));
        EXPECT_FLOAT_EQ(profile.m_masterVolume, float(row.sliders.master));
        EXPECT_FLOAT_EQ(profile.m_musicVolume, float(row.sliders.music));
    }
}

// The music slider equals the stored 80, so its own movement can't trigger anything. The master
// going from 0 to 60 has to start sound 602 and lift group 1 from 0 to 0.8.
TEST(OptionVolumes, RaisingTheMasterFromZeroBringsTheMusicBack) {
    Profile profile;
    profile.m_masterVolume = 0;
    profile.m_musicVolume = 80;
    RecordingAudio audio;
    // The music group was left at 0 while the master was muted.
    audio.groups[1] = 0.f;
    ApplyOptionVolumes({60, 80, 100, 100, 100}, profile, audio);
    // One entry also proves that the three unmoved sliders played nothing, and it must exist
    // before it is indexed.
    ASSERT_EQ(audio.played.size(), 1u);
    EXPECT_EQ(audio.played[0].first, 602);
    EXPECT_FLOAT_EQ(audio.groups[1], 0.8f);

    // A muted music stays silent when the master comes back.
    Profile silent;
    silent.m_masterVolume = 0;
    silent.m_musicVolume = 0;
    RecordingAudio quiet;
    quiet.groups[1] = 0.f;
    ApplyOptionVolumes({60, 0, 100, 100, 100}, silent, quiet);
    EXPECT_TRUE(quiet.played.empty());
}

// Sound 53 would be the effects' preview and 602 the music's. Both are held back for different
// reasons, yet the new volumes must still reach their groups.
TEST(OptionVolumes, APreviewAlreadyPlayingOrTheMusicItselfIsNotStartedAgain) {
    Profile profile;
    profile.m_masterVolume = 70;
    profile.m_musicVolume = 100;
    RecordingAudio audio;
    audio.playing[53] = true;
    audio.music = 602;
    ApplyOptionVolumes({70, 50, 50, 100, 100}, profile, audio);
    EXPECT_TRUE(audio.played.empty());
    EXPECT_FLOAT_EQ(audio.groups[1], 0.5f);
    EXPECT_FLOAT_EQ(audio.groups[2], 0.5f);
}


// The modes are kept as a list, so a second camera reset would show. The announced view stays -1
// until AnnounceView is called.
class RecordingRaceCamera final : public OptionsRaceCamera {
public:
    int32_t CarViewColumn() override { return column; }
    void ResetCamera(int32_t viewMode) override { modes.push_back(viewMode); }
    bool NetworkGame() override { return network; }
    void AnnounceView(int32_t view) override { announced = view; }

    int32_t column = 0;
    bool network = false;
    std::vector<int32_t> modes;
    int32_t announced = -1;
};

// The view picks the table's row and the car's column picks the entry. An index outside the table
// falls back to 0: view 7 in column 1 reads row 0 and gives mode 6. The announcement carries the
// corrected view, hence 0 and not 7, and is made in network games alone.
TEST(OptionRaceCamera, TheViewTablesModeAndTheAnnouncementOfANetworkGame) {
    const struct {
        const char* what;
        int32_t view, column;
        bool network, suppressed;
        int32_t mode, announced;
    } rows[] = {
        {"first view, class 0", 0, 0, false, false, 6, -1},
        {"second view, class 1", 1, 1, false, false, 32, -1},
        {"third view, class 1", 2, 1, false, false, 3, -1},
        {"third view, class 0, network game", 2, 0, true, false, 4, 2},
        {"network game keeping the view back", 1, 0, true, true, 3, -1},
        {"a view past the table reads row 0", 7, 1, true, false, 6, 0},
        {"a negative view reads row 0", -1, 0, false, false, 6, -1},
        {"a column past the table reads column 0", 1, 5, false, false, 3, -1},
    };
    NetworkManager& net = NetworkManager::GetInstance();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        RecordingRaceCamera race;
        race.column = r.column;
        race.network = r.network;
        // Suppression holds back the announcement, not the change of camera: that row still
        // expects mode 3. The flag lives in a singleton, so each row has to set it anew.
        net.m_bCameraAnnounceSuppressed = r.suppressed;
        ApplyRaceCameraView(r.view, race);
        EXPECT_EQ(race.modes, std::vector<int32_t>{r.mode}) << "reset once, with the table's mode";
        EXPECT_EQ(race.announced, r.announced);
    }
    // The singleton outlives this test; a flag left set would silence announcements in tests that
    // run later in the same process.
    net.m_bCameraAnnounceSuppressed = false;
}

} // namespace options_page_test
