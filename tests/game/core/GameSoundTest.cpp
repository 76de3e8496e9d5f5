// The game's sound inside the game: the sound manager made with the game and gone with it, the
// listener on the active camera's node (and at the origin without one), the high-memory flag of
// the device model row, and the profile's volumes reaching the engine's groups.
#include "game/track/SceneCameraSupport.h"

#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "sound/SoundGameHooks.h"
#include "sound/SoundManager.h"

#include "ZudEngineCore.h"
#include "ZudRemoteIODriver.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace game_sound_test {

namespace {

using namespace scenecamtest;
using V = zorvik::core::vector3df;

class GameSoundTest : public CameraGameFixture {
protected:
    void SetUp() override {
        m_savedSink = zud::RemoteIODriver::GetSinkConfig();
        platform::audio::SinkConfig sink;
        sink.backend = "null";
        zud::RemoteIODriver::SetSinkConfig(sink);
        CameraGameFixture::SetUp();
    }
    void TearDown() override {
        CameraGameFixture::TearDown();
        GetSoundManagerHooks() = SoundManagerHooks();
        GetProfileHooks().setVolumes = nullptr;
        zud::RemoteIODriver::SetSinkConfig(m_savedSink);
    }
    platform::audio::SinkConfig m_savedSink;
};

void expectNear(const V& got, const V& want, const char* what) {
    EXPECT_NEAR(got.X, want.X, 1e-4f) << what;
    EXPECT_NEAR(got.Y, want.Y, 1e-4f) << what;
    EXPECT_NEAR(got.Z, want.Z, 1e-4f) << what;
}

TEST(GameSound, TheGameMakesTheSoundManagerAndItsDestructionEndsTheEngine) {
    const platform::audio::SinkConfig saved = zud::RemoteIODriver::GetSinkConfig();
    platform::audio::SinkConfig sink;
    sink.backend = "null";
    zud::RemoteIODriver::SetSinkConfig(sink);
    Game::Create();
    Game* game = Game::GetInstance();
    ASSERT_NE(game, nullptr);
    SoundManager* sound = SoundManager::FindInstance();
    ASSERT_NE(sound, nullptr) << "made with the game, before the bank is loaded";
    EXPECT_EQ(game->GetSoundManager(), sound);
    EXPECT_NE(zud::ZudEngineIPod::PeekInstance(), nullptr) << "the engine runs with it";
    Game::Destroy();
    EXPECT_EQ(SoundManager::FindInstance(), nullptr);
    EXPECT_EQ(zud::ZudEngineIPod::PeekInstance(), nullptr);
    zorvik::task::CTaskQueue::instance().reset();
    zud::RemoteIODriver::SetSinkConfig(saved);
}

TEST_F(GameSoundTest, TheListenerStandsOnTheActiveCameraNode) {
    const V p(3.f, 4.f, 5.f);
    expectNear(WorldToListener(p), p, "no scene: at the origin facing forward");
    auto* scene = new Scene("TRACK_SCENE");
    game->SetScene(scene);
    expectNear(WorldToListener(p), p, "a scene without cameras");
    scene->CreateCameras();
    ASSERT_NE(game->GetActiveCamera(), nullptr);
    ASSERT_EQ(game->GetActiveCamera()->GetCameraNode(), nullptr);
    expectNear(WorldToListener(p), p, "a camera without its node");

    SceneCamera* camera = game->GetActiveCamera();
    camera->Setup(0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    zorvik::scene::ICameraSceneNode* node = camera->GetCameraNode();
    ASSERT_NE(node, nullptr);
    // At (10, 0, 0) looking down -z with y up: right (forward x up, as in the engine's view
    // matrix) is +x, forward -z.
    node->setPosition(V(10.f, 0.f, 0.f));
    node->updateAbsolutePosition();
    node->setTarget(V(10.f, 0.f, -1.f));
    node->setUpVector(V(0.f, 1.f, 0.f));
    const struct {
        V world, listener;
    } rows[] = {{{10.f, 0.f, -7.f}, {0.f, 0.f, 7.f}},
                {{8.f, 0.f, 0.f}, {-2.f, 0.f, 0.f}},
                {{12.f, 3.f, -4.f}, {2.f, 3.f, 4.f}},
                {{10.f, 0.f, 0.f}, {0.f, 0.f, 0.f}}};
    for (const auto& row : rows) expectNear(WorldToListener(row.world), row.listener, "on the camera");
}

TEST_F(GameSoundTest, TheHighMemoryFlagFollowsTheDeviceModelRow) {
    InstallSoundHooks();
    for (int row = 0; row < 14; ++row) {
        game->m_nDeviceModel = row;
        const bool low = row == 0 || row == 1 || row == 5 || row == 6;
        EXPECT_EQ(IsHighMemoryDevice(), !low) << "row " << row;
        EXPECT_EQ(IsHighMemoryDeviceRow(row), !low) << "row " << row;
    }
}

TEST_F(GameSoundTest, TheProfilesVolumesReachTheEngineGroups) {
    InstallSoundHooks();
    ProfileManager* profiles = game->GetProfileManager();
    Profile* profile = profiles->GetProfile(1);
    ASSERT_NE(profile, nullptr);
    profile->m_masterVolume = 80.f;
    profile->m_musicVolume = 50.f;
    profile->m_effectsVolume = 40.f;
    profile->m_coDriverVolume = 30.f;
    profile->m_engineVolume = 20.f;
    profiles->ApplyToGame(profile);
    SoundManager* sound = game->GetSoundManager();
    const struct {
        int group;
        float volume;
    } rows[] = {{SOUND_GROUP_MUSIC, 0.5f}, {SOUND_GROUP_EFFECTS, 0.4f}, {SOUND_GROUP_VOICE, 0.3f}, {SOUND_GROUP_ENGINE, 0.2f}};
    for (const auto& row : rows) EXPECT_FLOAT_EQ(sound->GetGroupVolume(row.group), row.volume) << row.group;
    // The master volume has no target to read back: its level reaches 0.8 on the engine's next
    // update pass (its own thread, every 33 ms).
    zud::EngineCore* core = zud::EngineCore::GetInstance();
    ASSERT_NE(core, nullptr);
    float master = core->GetMasterLevel();
    qxtest::waitUntil([&] { return std::fabs((master = core->GetMasterLevel()) - 0.8f) <= 1e-4f; }, {}, 10);
    EXPECT_NEAR(master, 0.8f, 1e-4f);
}

} // namespace

} // namespace game_sound_test
