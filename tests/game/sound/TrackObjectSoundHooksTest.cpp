// The game's sound hooks for the track objects: trigger sounds found by their bank names and
// played 2D or at a position.
#include "SoundTestUtil.h"

#include "sound/SoundGameHooks.h"
#include "track/SceneObject.h"

// Everything below stays inside this file when unity builds join test files.
namespace track_object_sound_hooks_test {

namespace {

class TrackObjectSoundHooks : public soundtest::SoundManagerTest {
protected:
    void SetUp() override {
        SoundManagerTest::SetUp();
        m_sound->LoadBank();
        InstallSoundHooks();
    }
    void TearDown() override {
        GetSceneObjectServices() = SceneObjectServices();
        SoundManagerTest::TearDown();
    }
};

TEST_F(TrackObjectSoundHooks, TrackObjectSoundsAreFoundByNameAndPlayed) {
    SceneObjectServices& objects = GetSceneObjectServices();
    ASSERT_TRUE(objects.findSoundId && objects.playSound && objects.playSound3D);
    const int32_t boost = SoundManager::FindSoundId("SFX_INSTANT_BOOST");
    const int32_t nitro = SoundManager::FindSoundId("SFX_PICKUP_NITRO_BLUE");
    ASSERT_GE(boost, 0);
    ASSERT_GE(nitro, 0);
    EXPECT_EQ(objects.findSoundId("SFX_INSTANT_BOOST"), boost);
    EXPECT_EQ(objects.findSoundId("SFX_NO_SUCH_PICKUP"), -1);

    EXPECT_FALSE(m_sound->IsSoundPlaying(boost, -1));
    objects.playSound(nitro);
    EXPECT_TRUE(m_sound->IsSoundPlaying(nitro, -1));
    objects.playSound3D(boost, zorvik::core::vector3df(0.f, 0.f, 300.f), 1.f);
    EXPECT_TRUE(m_sound->IsSoundPlaying(boost, -1));
    run(1.0);
    EXPECT_FALSE(m_sound->IsSoundPlaying(boost, -1)) << "a trigger sound plays once";
    // Ids outside the bank play nothing.
    objects.playSound(-1);
    objects.playSound3D(9999, zorvik::core::vector3df(), 1.f);
}

} // namespace

} // namespace track_object_sound_hooks_test
