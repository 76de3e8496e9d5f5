// The game object's current scene and the cameras reached through it.
#include "app/Game.h"

#include "track/Scene.h"
#include "track/SceneCamera.h"

void Game::DeleteScene() {
    Scene* scene = m_pScene;
    m_pScene = nullptr;
    delete scene;
}

SceneCamera* Game::GetActiveCamera() { return m_pScene ? m_pScene->GetActiveCamera() : nullptr; }

SceneCamera* Game::GetCamera(int n) { return m_pScene ? m_pScene->GetCamera(n) : nullptr; }
