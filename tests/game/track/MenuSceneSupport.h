// Fixture of the menu scene, ray-cast and animated camera tests: the camera fixture's game over the
// sample content (which holds "Garage.bdae"), small scene files registered by name, the camera's
// preset sounds recorded, and frames stepped the way a menu state steps its scene.
#pragma once

#include "game/track/SceneCameraSupport.h"
#include "zorvik/collada/SceneTestSupport.h"

#include "track/AnimationClips.h"
#include "track/MenuCameraPresets.h"
#include "track/MenuScene.h"
#include "track/RayCastManager.h"

#include "IReadFile.h"
#include "collada/CResFile.h"
#include "collada/CResFileManager.h"
#include "collada/CSceneNodeAnimator.h"
#include "scene/CSceneCollisionManager.h"

#include <string>
#include <vector>

namespace menuscenetest {

using zorvik::core::vector3df;

constexpr int kStatePreset1 = 3;   // Garage, camera preset 1
constexpr int kStatePreset2 = 5;   // Garage, camera preset 2
constexpr int kStatePreset4 = 9;   // Garage, camera preset 4
constexpr int kStateTouch = 13;    // Garage, camera preset 5, touch set 1
constexpr int kStateScriptCam = 40;  // race start, camera preset 16 (the script's camera)

class MenuSceneFixture : public scenecamtest::CameraGameFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CameraGameFixture::SetUp());
        // The data folder of the sample content, with "Garage.bdae".
        ASSERT_TRUE(game->Init());
        GetCameraSoundHook() = [this](int32_t id) { sounds.push_back(id); };
    }
    void TearDown() override {
        GetCameraSoundHook() = nullptr;
        RayCastManager::SetMovieSizeSource(nullptr);
        CameraGameFixture::TearDown();
        files.clear();
    }

    // A scene file of the description, found by name from now on.
    void registerScene(const std::string& name, const char* json) {
        bytes.push_back(scenetest::compileScene(json));
        const std::string& data = bytes.back();
        boost::intrusive_ptr<zorvik::io::IReadFile> file(
            zorvik::io::createMemoryReadFile(data.data(), static_cast<zorvik::s32>(data.size()), name.c_str(), false),
            false);
        files.push_back(zorvik::collada::CResFileManager::getInstance()->getFromFile(file.get()));
        ASSERT_TRUE(files.back()) << name;
    }

    // Makes the state current and loads its scene as the game does; camera 0 takes the preset.
    MenuScene* loadState(int id) {
        enter(id);
        game->LoadStateScene();
        auto* scene = dynamic_cast<MenuScene*>(game->GetScene());
        if (scene) scene->ApplyStateCamera(true, 0);
        return scene;
    }

    // One menu frame of dt ms: the preset refresh, the scene, the animation, the camera.
    void frame(int dt) {
        Scene* scene = game->GetScene();
        if (!scene) return;
        scene->UpdateActiveCamera(dt);
        scene->Update(dt);
        manager->animate(static_cast<float>(dt), false);
        if (SceneCamera* camera = scene->GetActiveCamera(); camera && camera->GetCameraNode()) camera->Update(dt);
    }
    void run(int ms, int dt = 20) {
        for (int t = 0; t < ms; t += dt) frame(dt);
    }

    SceneCamera* camera0() { return game->GetScene() ? game->GetScene()->GetCamera(0) : nullptr; }
    const char* currentClip() {
        const auto* clips = dynamic_cast<const ClipAnimator*>(game->GetScene()->m_pSceneAnimation);
        if (!clips) return "";
        const zorvik::collada::CClipTimeline& timeline = clips->getTimeline();
        const zorvik::s32 index = timeline.getCurrentClipIndex();
        const char* name = index >= 0 ? timeline.getClipName(index) : nullptr;
        return name ? name : "";
    }
    // The screen point under a world point as the active camera draws it.
    zorvik::core::vector2di screenPoint(const vector3df& p) {
        return manager->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(p, nullptr);
    }

    std::vector<int32_t> sounds;
    std::vector<std::string> bytes;
    std::vector<boost::intrusive_ptr<zorvik::collada::CResFile>> files;
};

} // namespace menuscenetest
