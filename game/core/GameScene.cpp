// The game object's current scene and the cameras reached through it.
#include "core/Game.h"

#include "core/StateStack.h"

#include "render/GameSceneManager.h"
#include "track/MenuScene.h"
#include "track/Scene.h"
#include "track/SceneCamera.h"

#include <cstring>

void Game::DeleteScene() {
    // The member is cleared before the delete, so code reached from the scene's destructor finds
    // no current scene instead of a half-destroyed one. Without a scene this does nothing.
    Scene* scene = m_pScene;
    m_pScene = nullptr;
    delete scene;
}

SceneCamera* Game::GetActiveCamera() { return m_pScene ? m_pScene->GetActiveCamera() : nullptr; }

SceneCamera* Game::GetCamera(int n) { return m_pScene ? m_pScene->GetCamera(n) : nullptr; }

void Game::LoadStateScene() {
    DeleteScene();
    if (auto* manager = dynamic_cast<GameSceneManager*>(GetSceneManager())) manager->clearRenderLists();
    const StateInfo* row = GetStateInfo(StateStack::ManageInstance()->GetCurrentId());
    const char* name = row ? row->scene : kNoLoadedScene;
    // The track scene is not built here: the old scene is already gone, so m_pScene stays null on
    // this path.
    if (std::strcmp(name, kTrackScene) == 0) return;
    auto* scene = new MenuScene(name);
    m_pScene = scene;
    scene->CreateCameras();
}
