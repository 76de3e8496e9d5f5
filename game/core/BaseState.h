// The interface of every game state, with the default behaviour: the state's menu page is taken
// from the current state id's row, switched on activation and given frames and input.
#pragma once

#include "core/ScreenFader.h"

#include <cstdint>

namespace swfplayer {
class as_object;
}

class GamePage;
struct MenuEvent;

class BaseState {
public:
    // Bit 0 of the flags: activate the page again at the next Update.
    static constexpr uint32_t FlagReactivatePage = 1u;

    BaseState() = default;
    BaseState(const BaseState&) = delete;
    BaseState& operator=(const BaseState&) = delete;
    virtual ~BaseState() = default;

    virtual const char* GetName() { return "BaseState"; }
    virtual void Enter();
    // leaving: the state goes for good (a single pop) rather than on the way back to another.
    virtual void Exit(bool leaving);
    virtual void Suspend() {}
    virtual void Resume();
    virtual void Update(int dtMs);
    virtual void UpdateScene(int dtMs);
    virtual void UpdateHud(int dtMs) { (void)dtMs; }
    virtual void Render();
    virtual bool IsBusy() { return false; }
    virtual void OnSceneLoaded() {}
    virtual void OnSceneUnload() {}
    virtual void ActivatePage(bool keepUseStates);
    virtual void OnCameraEvent(bool arrived);
    // The shown movies were loaded again (the screen's layout changed): what the state found in
    // them is found again.
    virtual void OnMoviesReloaded() {}
    // The player chose another language: it emptied every text field of the movies, so what the
    // state wrote into them (amounts, names) is written again.
    virtual void OnLanguageChanged() {}
    // The scene and video columns of the current state id's row.
    virtual const char* GetSceneName();
    virtual const char* GetVideoName();
    virtual bool HasScene();
    virtual bool SceneNeedsLoad();
    virtual void OnTouch(int phase, int x, int y, int slot);
    virtual void OnKey(int action, int key);
    virtual void OnFlashEvent(const char* name, swfplayer::as_object* arguments);
    virtual void OnFlashMouseEvent(const MenuEvent* event);
    virtual bool UsesFader() { return true; }
    // The page of the current state id (its row's page slot); a state may leave slots unused.
    virtual GamePage* StatePage();

    ScreenFader& GetFader() { return m_fader; }
    GamePage* GetPage() const { return m_page; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsFirstUpdate() const { return m_firstUpdate; }
    int32_t GetRequestParameter() const { return m_requestParameter; }

protected:
    // Game::ChangeState; nothing without a Game.
    static void ChangeState(int id, bool force, bool reactivate);
    // OnSceneUnload, the game's scene deleted and the driver's cached state reset.
    void UnloadScene();
    // When the state has a scene that is not loaded (or was loaded for another track): the loaded
    // one unloaded, the state's scene loaded (Game::LoadStateScene), then OnSceneLoaded.
    void ReloadSceneIfNeeded();
    // Transparent black over the whole colour buffer; nothing without a Game or a driver.
    static void ClearToBlack();

    ScreenFader m_fader;
    GamePage* m_page = nullptr;
    uint32_t m_flags = 0;
    bool m_firstUpdate = false;
    int32_t m_requestParameter = 0;

private:
    friend class StateStack;
};

// The page slot of the current state id's row; null for no page.
GamePage* GetCurrentStatePage();
