/*
 * Gives a game state its default behaviour, driven by the table row of the current state id, which
 * names its page, scene and video. Enter and a flagged Update both go through ActivatePage, which
 * swaps the page, reloads the movies, loads or unloads the scene and activates the page last.
 * Update then passes time to the fader, scene, page, camera and movies, while input goes to the
 * movies and the page alike. The loaded scene's name is a global shared by all states, so a scene
 * can outlive the state that loaded it.
 */
#include "core/BaseState.h"

#include "core/DebugKeys.h"
#include "core/Game.h"
#include "core/GameAccessors.h"
#include "core/GameAlloc.h"
#include "core/GamePage.h"
#include "core/StateFactory.h"
#include "core/StateStack.h"

#include "menus/FlashDataBase.h"
#include "menus/T_SWFManager.h"
#include "sound/SoundManager.h"
#include "track/Scene.h"
#include "track/SceneCamera.h"
#include "track/TrackScene.h"

#include "IDevice.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace {

// An id without a row falls back to row 0, so callers can use the reference unchecked.
const StateInfo& CurrentRow() {
    const StateInfo* info = GetStateInfo(StateStack::ManageInstance()->GetCurrentId());
    return info ? *info : sStateInfoTable[0];
}

const char* LoadedSceneName() { return g_loadedSceneName; }

// Compares the text rather than the pointer; kNoLoadedScene is the name that means no scene.
bool SceneLoaded() { return std::strcmp(LoadedSceneName(), kNoLoadedScene) != 0; }

Scene* CurrentScene() {
    Game* game = Game::GetInstance();
    return game ? game->GetScene() : nullptr;
}

// The active camera when it has a camera node.
SceneCamera* ActiveCameraWithNode() {
    Game* game = Game::GetInstance();
    SceneCamera* camera = game ? game->GetActiveCamera() : nullptr;
    return camera && camera->GetCameraNode() ? camera : nullptr;
}

void ResetDriverCaches() {
    Game* game = Game::GetInstance();
    zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
    if (zorvik::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr) driver->restoreState();
}

T_SWFManager* Movies() { return T_SWFManager::FindInstance(); }

} // namespace

// A slot outside 0 to kGamePageCount - 1 means no page, and the check keeps it from indexing the
// array.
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

// The page pointer is cleared before ActivatePage so that a page kept from an earlier stay counts
// as new. Otherwise next and old would match, and the page would be activated only if it asked for
// it.
void BaseState::Enter() {
    m_page = nullptr;
    m_firstUpdate = true;
    m_flags = 0;
    ActivatePage(false);
}

// The page is deactivated on every exit, but the scene is unloaded only when leaving for good;
// otherwise it stays for the next state to reuse or replace.
void BaseState::Exit(bool leaving) {
    if (m_page) m_page->Deactivate();
    if (leaving && SceneLoaded()) UnloadScene();
}

// OnSceneUnload comes first so that a state can still reach its scene. The movies give up their
// screen targets before the scene is deleted, and the driver state is restored once it is gone.
void BaseState::UnloadScene() {
    OnSceneUnload();
    if (T_SWFManager* movies = Movies()) movies->ReleaseScreenTargets(true);
    if (Game* game = Game::GetInstance()) game->DeleteScene();
    ResetDriverCaches();
}

void BaseState::Resume() { ReloadSceneIfNeeded(); }

// Does nothing when the right scene is already loaded, so Resume and ActivatePage can both call it
// freely. OnSceneLoaded runs only after an actual load request.
void BaseState::ReloadSceneIfNeeded() {
    if (!HasScene() || !SceneNeedsLoad()) return;
    if (SceneLoaded()) UnloadScene();
    Game* game = Game::GetInstance();
    if (!game) return;
    game->LoadStateScene();
    OnSceneLoaded();
}

void BaseState::Update(int dtMs) {
    // Scene and page get a 1 ms step on the first update, whatever was passed in: a 500 ms delta
    // after a long load becomes 1.
    if (m_firstUpdate) {
        m_firstUpdate = false;
        dtMs = 1;
    }
    if (m_flags & FlagReactivatePage) {
        // Cleared before the call, so a request raised during activation survives until the next
        // Update.
        m_flags &= ~FlagReactivatePage;
        ActivatePage(false);
    }
    // Fetched after ActivatePage, which may have deleted or replaced the scene.
    Scene* scene = CurrentScene();
    const bool runningScene = HasScene() && scene && !scene->m_bPaused;
    // A paused scene only steps its viewports.
    if (scene && scene->m_bPaused) scene->UpdateScene(dtMs);
    // The fader runs on the frame's real delta, also on the first update.
    if (UsesFader()) m_fader.Update(GetFrameDeltaTime());
    if (runningScene) scene->UpdateActiveCamera(dtMs);
    // A page of a state with a scene stands still while that scene is paused or absent; a page
    // without one is updated every time.
    if (m_page && (!HasScene() || runningScene)) m_page->Update(dtMs);
    if (runningScene) {
        scene->Update(dtMs);
        if (m_page) m_page->UpdateScene(dtMs);
        Game* game = Game::GetInstance();
        if (auto* manager = dynamic_cast<zorvik::scene::CSceneManager*>(game ? game->GetSceneManager() : nullptr))
            manager->animate(static_cast<float>(dtMs), false);
        if (SceneCamera* camera = ActiveCameraWithNode()) camera->Update(dtMs);
        // The camera's update may end the scene (a state change is only requested), so ask again.
        if (Scene* current = CurrentScene()) current->UpdateSounds(dtMs);
    }
    if (T_SWFManager* movies = Movies()) movies->Update(GetFrameDeltaTime());
}

// Steps just the scene and its camera, leaving out the page, fader and movies, and does not look
// at the pause flag.
void BaseState::UpdateScene(int dtMs) {
    Scene* scene = CurrentScene();
    if (!scene) return;
    scene->UpdateScene(dtMs);
    if (SceneCamera* camera = ActiveCameraWithNode()) camera->Update(dtMs);
}

void BaseState::Render() {
    m_fader.Render();
    if (T_SWFManager* movies = Movies()) movies->Render(false);
    if (m_page) m_page->Render();
}

GamePage* BaseState::StatePage() { return GetCurrentStatePage(); }

// Three cases: a different page replaces the old one; the same page restarts if it reports
// NeedsReactivate; otherwise it just carries on. Movies are reloaded and the scene is checked in
// all three.
void BaseState::ActivatePage(bool keepUseStates) {
    GamePage* next = StatePage();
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
    // True only for a restart of the same page; old still holds the previous pointer, so a page
    // change gives false.
    const bool reactivated = activate && next == old;
    T_SWFManager* movies = Movies();
    if (movies) {
        movies->UnloadMovies(false);
        movies->LoadMovies();
    }
    if (HasScene()) {
        ReloadSceneIfNeeded();
        if (Scene* scene = CurrentScene()) {
            if (movies) movies->RequestAttachScreens();
            // The page is told about the scene whenever it is being activated, even if the scene
            // was already loaded and nothing was reloaded.
            if (activate && m_page) m_page->OnSceneLoaded();
            for (int32_t n = 0; n < 4; ++n) scene->ApplyStateCamera(reactivated, n);
        }
    } else if (SceneLoaded()) {
        // A state without a scene drops the one left by an earlier state.
        UnloadScene();
    }
    if (!keepUseStates && movies) movies->ApplyUseStates(false, false);
    // Comes last, so the page starts with its movies loaded and its scene and cameras in place.
    if (activate && m_page) m_page->Activate();
}

// Only an arrival finishes the movies' loading and marks the cameras dirty; the page hears of
// either event, without being told which it was.
void BaseState::OnCameraEvent(bool arrived) {
    if (arrived) {
        if (T_SWFManager* movies = Movies()) movies->FinishLoading();
        if (Scene* scene = CurrentScene()) scene->MarkCamerasDirty();
    }
    if (m_page) m_page->OnCameraEvent();
}

const char* BaseState::GetSceneName() { return CurrentRow().scene; }

const char* BaseState::GetVideoName() { return CurrentRow().video; }

bool BaseState::HasScene() { return std::strcmp(GetSceneName(), kNoLoadedScene) != 0; }

bool BaseState::SceneNeedsLoad() {
    if (std::strcmp(GetSceneName(), LoadedSceneName()) != 0) return true;
    // The same scene is loaded again only for another track.
    Game* game = Game::GetInstance();
    // A current track of -1 never forces a reload. With the same scene name, track 3 loaded and
    // index 5 selected gives true; 3 and 3 gives false.
    return game && game->m_nCurrentTrack != -1 && game->m_nCurrentTrack != GetCurrentTrackIndex();
}

// Scene, movies and page each receive the same touch; none of them can consume it before the
// others.
void BaseState::OnTouch(int phase, int x, int y, int slot) {
    if (SceneLoaded())
        if (Scene* scene = CurrentScene()) scene->OnTouch(phase, x, y, slot);
    if (T_SWFManager* movies = Movies()) movies->SetTouch(phase, x, y, slot);
    if (m_page) m_page->OnTouch(phase, x, y, slot);
}

void BaseState::OnKey(int action, int key) {
    if (T_SWFManager* movies = Movies()) {
        // Action 0 is sent to the movies as 1 and action 2 as 0; other actions skip the movies but
        // still reach the page.
        if (action == 0) movies->SendKeyEvent(1);
        else if (action == 2) movies->SendKeyEvent(0);
    }
    // Tab (game key bit 23) alone prints the memory statistics.
    if (action == 0 && DebugKeysEnabled()) {
        Game* game = Game::GetInstance();
        // Tests the whole word for equality with 1 << 23, so any other key pressed at the same
        // time prevents the print.
        if (game && game->GetWord(KeyState::Pressed) == 8388608u) PrintMemoryStats("Memory Stats");
    }
    if (m_page) m_page->OnKey(action, key);
}

// The event goes on to the page even after the music was toggled, so a page must not toggle it
// again for these two buttons.
void BaseState::OnFlashEvent(const char* name, swfplayer::as_object* arguments) {
    // The music buttons of every page switch the game's music.
    if (name && std::strcmp(name, "buttonClick") == 0) {
        FlashDataBase* flash = FlashDataBase::FindInstance();
        const char* button = flash ? flash->GetString(0) : nullptr;
        SoundManager* sound = SoundManager::FindInstance();
        if (sound && button && (std::strcmp(button, "mute_btn") == 0 || std::strcmp(button, "btn_music") == 0))
            sound->SetMusicEnabled(!sound->IsMusicEnabled());
    }
    if (m_page) m_page->OnFlashEvent(name, arguments);
}

void BaseState::OnFlashMouseEvent(const MenuEvent* event) {
    if (m_page) m_page->OnFlashCall(event);
}
