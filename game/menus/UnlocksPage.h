// The unlocks screen (state 51, page 19, "unlocks_screen.swf"): the pending unlocks shown one at
// a time with their names, icons and voice lines, an unlocked car drawn inside the movie's
// "RenderUnlockedCar" character with the camera of "unlock.bdae".
#pragma once

#include "core/GamePage.h"
#include "menus/FlashCharacterRect.h"
#include "profile/UnlockManager.h"

#include <cstdint>
#include <functional>
#include <vector>

class MenuCar;

namespace zorvik::scene {
class ICameraSceneNode;
class ISceneNode;
} // namespace zorvik::scene

// Where the page's sounds go; unset entries use the game's sound manager.
struct UnlocksPageHooks {
    std::function<void(int32_t id)> play;
    std::function<bool(int32_t id)> isPlaying;
};
UnlocksPageHooks& GetUnlocksPageHooks();

class GP_Unlocks : public GamePage {
public:
    static constexpr int32_t kMovie = 15;
    static constexpr int32_t kResultMovie = 13;
    static constexpr int32_t kJingle = 625;
    static constexpr int32_t kFirstCarVoice = 98;
    static constexpr int32_t kCarNameVoiceBase = 212;

    ~GP_Unlocks() override;

    // Builds the unlock scene (camera, light) and shows the first pending unlock.
    void Activate() override;
    // The car's name line once the unlock voice has finished.
    void Update(int dtMs) override;
    void OnFlashEvent(const char* name, swfplayer::as_object* arguments) override;
    // Deletes the shown car and takes the unlock scene and its light out of the scene.
    void Deactivate() override;

    // "btn_buy": buys the shown car (money paid, the car owned, the profile saved, the screen's
    // money and buy button updated). With too little money the store's prompt offers the money
    // and the car is shown again when the store page comes back here. True once the car is owned.
    bool BuyShownCar();

    // The state left for once every unlock has been shown (instead of the race pages).
    void SetReturnState(int32_t stateId);
    bool IsReturnPending() const { return m_bReturnPending; }
    int32_t GetReturnState() const { return m_returnState; }

    using ScreenRect = FlashScreenRect;
    // The display callback's work: the car drawn with the unlock camera over the frame, clipped
    // to the character's rectangle when one is given.
    void DrawUnlockedCar(const ScreenRect* clip = nullptr);

    MenuCar* GetCar() const { return m_car; }
    zorvik::scene::ISceneNode* GetUnlockScene() const { return m_unlockScene; }
    zorvik::scene::ICameraSceneNode* GetUnlockCamera() const { return m_camera; }

    // The voice lines' generator (state × 389569705 + 1196435762, the upper 16 bits).
    static void SetRandomSeed(uint32_t seed);
    static uint32_t NextRandom();

    // The page in its slot of the state tables, or null.
    static GP_Unlocks* Find();

private:
    friend bool ShowUnlock(GP_Unlocks& page, const UnlockInfos* entry);

    void ShowCar(int32_t carIndex);
    void DeleteCar();
    void RemoveUnlockScene();
    // No unlock is left: the return state when one was given, else the race pages.
    void Leave();

    float m_carPosition[3] = {146.f, 41.f, 340.f};
    float m_carRotation[3] = {0.07f, 1.082f, 0.f};
    zorvik::scene::ISceneNode* m_unlockScene = nullptr;
    zorvik::scene::ISceneNode* m_light = nullptr;
    zorvik::scene::ICameraSceneNode* m_camera = nullptr;
    MenuCar* m_car = nullptr;
    int32_t m_carIndex = -1;
    bool m_bReturnPending = false;
    int32_t m_returnState = 0;
    // The entry on the screen, and whether the next activation shows it again (the player left
    // for the store to pay for the shown car).
    UnlockInfos m_resumeEntry{-1, -1};
    bool m_bResumeCar = false;
    // The unlocks after it, kept for that return.
    std::vector<UnlockInfos> m_resumeRest;
    // The money "career_cash" shows.
    int32_t m_shownMoney = 0;
};

// Fills the screen for one pending entry; false for null.
bool ShowUnlock(GP_Unlocks& page, const UnlockInfos* entry);

// Tells the unlocks page where to go once it is done (after state 51 was asked for).
void SetUnlocksReturnState(int32_t stateId);
