/*
 * Keeps the camera slots, the root nodes and the loaded scene's name, and sets cameras up from the
 * preset row of the current game state. A camera's setup can change which camera the engine
 * renders with, so the code here hands control back to the active one afterwards. The destructor
 * takes down cameras, light and animation before the roots they may depend on, and ends by
 * restoring the driver's state.
 */
#include "track/Scene.h"

#include "track/MenuCameraPresets.h"
#include "track/SceneCamera.h"
#include "track/SceneState.h"

#include "core/Game.h"
#include "core/StateStack.h"

#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "video/IVideoDriver.h"
#include "IDevice.h"

#include <cstring>

char g_loadedSceneName[kSceneNameSize] = "NO_LOADED_SCENE";

namespace {

void SetLoadedSceneName(const char* name) {
    std::strncpy(g_loadedSceneName, name ? name : "", kSceneNameSize - 1);
    // strncpy writes no terminator when the name fills the space, so the last byte is set by hand.
    g_loadedSceneName[kSceneNameSize - 1] = '\0';
}

void RemoveNode(zorvik::scene::ISceneNode*& node, bool release) {
    if (!node) return;
    zorvik::scene::ISceneNode* n = node;
    node = nullptr;
    // The extra reference keeps the node alive through remove(), which drops the parent's. The two
    // drops then give back this one and the one the scene held.
    if (release) n->grab();
    n->remove();
    if (release) {
        n->drop();
        n->drop();
    }
}

} // namespace

Scene::Scene(const char* name) {
    SetLoadedSceneName(name);
    m_bTrackScene = name && std::strcmp(name, kTrackScene) == 0;
}

Scene::~Scene() {
    SetLoadedSceneName(kNoSceneName);
    for (int32_t i = 0; i < kCameraCount; ++i) DestroyCamera(i);
    RemoveNode(m_pLightNode, false);
    if (m_pSceneAnimation) {
        zorvik::scene::ISceneNodeAnimator* animation = m_pSceneAnimation;
        m_pSceneAnimation = nullptr;
        // The animator comes off while its root still exists; the second root stands in only when
        // there is no main root.
        if (zorvik::scene::ISceneNode* root = m_pMainRoot ? m_pMainRoot : m_pSecondRoot)
            root->removeAnimator(animation);
        animation->drop();
    }
    RemoveNode(m_pAttachedNode, m_bAttachedNodeHeld);
    RemoveNode(m_pSecondRoot, false);
    RemoveNode(m_pExtraRoot, false);
    RemoveNode(m_pMainRoot, true);
    RemoveNode(m_pOverlayRoot, true);
    Game* game = Game::GetInstance();
    zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
    if (zorvik::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr) driver->restoreState();
}

void Scene::DestroyCamera(int32_t i) {
    delete m_cameras[i];
    m_cameras[i] = nullptr;
}

SceneCamera* Scene::GetCamera(int32_t i) const { return i >= 0 && i < kCameraCount ? m_cameras[i] : nullptr; }

void Scene::UpdateActiveCamera(int32_t dt) {
    (void)dt;
    if (SceneCamera* camera = GetActiveCamera()) camera->RefreshPreset();
}

void Scene::ApplyStateCamera(bool force, int32_t index) {
    if (scenestate::CurrentId() != 22) SetupStateCamera(force, index);
}

void Scene::CreateCameras() {
    // All old cameras are gone before the first new one is made. Each new camera receives the
    // scene animation as it is set at this moment.
    for (int32_t i = kCameraCount - 1; i >= 0; --i) DestroyCamera(i);
    for (int32_t i = kCameraCount - 1; i >= 0; --i) m_cameras[i] = new SceneCamera(m_pSceneAnimation, i);
}

void Scene::SetupStateCamera(bool force, int32_t index) {
    // Stored before the early returns, so the index changes even when the state has no preset row
    // or the camera is absent.
    g_nScriptCameraIndex = index;
    const StateInfo* row = scenestate::CurrentRow();
    const int32_t presetRow = row ? row->camera : 0;
    if (presetRow < 1) return;
    SceneCamera* camera = GetCamera(index);
    if (!camera) return;
    // State 42 skips the setup, but the attachment below still takes place.
    if (scenestate::CurrentId() != 42) {
        const MenuCameraPreset* preset = GetMenuCameraPreset(presetRow);
        const bool scriptCamera = preset && preset->nodeName && std::strcmp(preset->nodeName, kScriptCameraNodeName) == 0;
        // A camera already on this row is left alone unless forced; a row that names the script
        // camera node is set up again on each call.
        if (force || camera->m_nPresetIndex != presetRow || scriptCamera) {
            camera->Init();
            // Setting a camera up makes its node the engine's camera; another view's camera
            // hands the engine back to the active view's, which the frame keeps updating.
            SceneCamera* active = GetActiveCamera();
            if (active && active != camera) active->Activate();
        }
    }
    if (m_pAttachedNode && camera->GetCameraNode()) {
        // The reference is taken once, however often the node is attached again, because the
        // destructor gives back exactly one. Taking it before addChild keeps the node alive while
        // it changes parents.
        if (!m_bAttachedNodeHeld) m_pAttachedNode->grab();
        m_bAttachedNodeHeld = true;
        camera->GetCameraNode()->addChild(m_pAttachedNode);
    }
}

void Scene::MarkCamerasDirty() {
    for (SceneCamera* camera : m_cameras)
        if (camera) camera->MarkDirty();
}

void Scene::SetActiveCamera(int32_t i) {
    m_nActiveCamera = i;
    SceneCamera* camera = GetCamera(i);
    if (!camera) {
        m_nActiveCamera = 0;
        return;
    }
    const StateInfo* row = scenestate::CurrentRow();
    if (row && row->raceKind == 2) {
        camera->m_nFollowedCar = i;
        camera->m_bFollowsTraffic = false;
        // The followed car is assigned first, so the reset already sees the new target.
        camera->Reset();
    }
    camera->Activate();
}

void Scene::SetOverlayVisible(bool visible) {
    if (m_pOverlayRoot) m_pOverlayRoot->setVisible(visible);
}
