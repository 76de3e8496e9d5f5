// Not done here yet: the 3D scene (load, unload, cameras, touches), the Flash
// movies (load, use states, touches, keys, update, render) and the music switch of the mute
// buttons; the state's page steps are whole.
#include "app/BaseState.h"

#include "app/Game.h"
#include "app/GameAccessors.h"
#include "app/GameAlloc.h"
#include "app/GamePage.h"
#include "app/StateFactory.h"
#include "app/StateStack.h"

#include "IDevice.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace {

const StateInfo& CurrentRow() {
    const StateInfo* info = GetStateInfo(StateStack::ManageInstance()->GetCurrentId());
    return info ? *info : sStateInfoTable[0];
}

// No scene object exists in the game yet, so none is ever loaded.
const char* LoadedSceneName() { return kNoLoadedScene; }

} // namespace

GamePage* GetCurrentStatePage() {
    const int32_t slot = CurrentRow().page;
    if (slot < 0 || slot >= kGamePageCount) return nullptr;
    return sGamePages[slot];
}

void BaseState::ChangeState(int id, bool force, bool reactivate) {
    if (Game* game = Game::GetInstance()) game->ChangeState(id, force, reactivate);
}

void BaseState::ClearToBlack() {
    Game* game = Game::GetInstance();
    zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
    zorvik::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!driver) return;
    driver->setClearColor(zorvik::video::SColor(0, 0, 0, 0));
    driver->clearBuffers(zorvik::video::ECB_COLOR);
}

void BaseState::Enter() {
    m_page = nullptr;
    m_firstUpdate = true;
    m_flags = 0;
    ActivatePage(false);
}

void BaseState::Exit(bool leaving) {
    (void)leaving;
    if (m_page) m_page->Deactivate();
}

// The scene reload of a resumed state waits for the scene world.
void BaseState::Resume() {}

void BaseState::Update(int dtMs) {
    if (m_firstUpdate) {
        m_firstUpdate = false;
        dtMs = 1;
    }
    if (m_flags & FlagReactivatePage) {
        m_flags &= ~FlagReactivatePage;
        ActivatePage(false);
    }
    // A running scene needs a loaded one; without it, only scene-less states update their page.
    const bool runningScene = false;
    // The fader runs on the frame's real delta, also on the first update.
    if (UsesFader()) m_fader.Update(GetFrameDeltaTime());
    if (m_page && (!HasScene() || runningScene)) m_page->Update(dtMs);
}

void BaseState::UpdateScene(int dtMs) { (void)dtMs; }

void BaseState::Render() {
    m_fader.Render();
    if (m_page) m_page->Render();
}

void BaseState::ActivatePage(bool keepUseStates) {
    (void)keepUseStates;
    GamePage* next = GetCurrentStatePage();
    GamePage* old = m_page;
    bool activate = false;
    if (next == old) {
        if (old && old->NeedsReactivate()) {
            old->Deactivate();
            activate = true;
        }
    } else {
        if (old) old->Deactivate();
        m_page = next;
        activate = true;
    }
    if (activate && m_page) m_page->Activate();
}

void BaseState::OnCameraEvent(bool arrived) {
    (void)arrived;
    if (m_page) m_page->OnCameraEvent();
}

const char* BaseState::GetSceneName() { return CurrentRow().scene; }

const char* BaseState::GetVideoName() { return CurrentRow().video; }

bool BaseState::HasScene() { return std::strcmp(GetSceneName(), kNoLoadedScene) != 0; }

bool BaseState::SceneNeedsLoad() {
    // Same scene: a reload is only needed for another track, which a loaded track scene tells.
    return std::strcmp(GetSceneName(), LoadedSceneName()) != 0;
}

void BaseState::OnTouch(int phase, int x, int y, int slot) {
    if (m_page) m_page->OnTouch(phase, x, y, slot);
}

void BaseState::OnKey(int action, int key) {
    // Tab (game key bit 23) alone prints the memory statistics.
    if (action == 0) {
        Game* game = Game::GetInstance();
        if (game && game->GetWord(KeyState::Pressed) == 8388608u) PrintMemoryStats("Memory Stats");
    }
    if (m_page) m_page->OnKey(action, key);
}

void BaseState::OnFlashEvent(const char* name, swfplayer::as_object* arguments) {
    if (m_page) m_page->OnFlashEvent(name, arguments);
}

void BaseState::OnFlashMouseEvent(const MenuEvent* event) {
    if (m_page) m_page->OnFlashCall(event);
}
