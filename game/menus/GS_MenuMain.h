// The state behind every main-menu screen (state ids 3 to 32, 35 to 37 and 55 on the garage
// scene): the menu movies' buttons and back paths, notifications, the login text fields kept in
// step with the text keyboard, the quick race and career race starts, and the garage car on its
// turntable, built in the background while the player browses (GarageLoader).
#pragma once

#include "core/BaseState.h"
#include "render/GameUtilities.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

class MenuCar;
struct FlashScreenRect;
class TextEntryRequest;
class RaceCar;

namespace zorvik::scene {
class ISceneNode;
}

// The purchase source code of the next store purchase (the store glue's).
extern int32_t sPurchaseSource;

// What the menus reach outside the game that this platform may not have. Unset: nothing happens
// (no promotion, no portal, no platform store page).
struct MenuMainHooks {
    void (*startPromotion)(int32_t language) = nullptr;
    void (*openSocialPortal)() = nullptr;
    void (*openPromotionLink)(bool tracked) = nullptr;
    void (*openStoreProductPage)() = nullptr;
    // The player chose a language (0..8, the profile's language minus one) on the language page.
    void (*languageChosen)(int32_t language) = nullptr;
    // Runs one device frame (IDevice::run and the driver's end of frame) while the garage waits
    // for its loader; unset: only the main thread's tasks run.
    void (*pumpDevice)() = nullptr;
    // The text-entry control of the keyboard; unset: the application's.
    TextEntryRequest* (*textInput)() = nullptr;
};
MenuMainHooks& GetMenuMainHooks();
TextEntryRequest* GetMenuTextInput();
// Notes where the movie's text field of that name shows on the game's screen (through the garage
// screen it is drawn on), or that it shows nowhere.
void LocateTextEntryField(TextEntryRequest& request, const char* field);

class GS_MenuMain : public BaseState {
public:
    static constexpr int32_t kButtonCount = 120;
    static constexpr float kTurntableStart = -4.71238898f;  // -3π/2
    static constexpr int32_t kGarageTouchTop = 39;          // % of the screen height
    static constexpr int32_t kGarageTouchBottom = 80;
    static constexpr int32_t kTapTimeoutMs = 8000;

    // Registers the menu natives.
    GS_MenuMain();
    ~GS_MenuMain() override;

    const char* GetName() override { return "GS_MenuMain"; }
    void Enter() override;
    void Update(int dtMs) override;
    void OnSceneLoaded() override;
    void OnSceneUnload() override;
    void ActivatePage(bool keepUseStates) override;
    // The 2D movies loaded again for a window of another shape start empty: the top bar's money
    // and stars, the car panel and the car selection's car frames are filled again.
    void OnMoviesReloaded() override;
    void OnLanguageChanged() override;
    void OnTouch(int phase, int x, int y, int slot) override;
    void OnFlashEvent(const char* name, swfplayer::as_object* arguments) override;

    // The current state object when it is the main menu, else null.
    static GS_MenuMain* GetCurrent();

    // Menu button 0..119 (others do nothing).
    void OnButton(int32_t button);
    // Button 51 in the current state.
    void Back();
    // Button 56.
    void StartQuickRace();
    // Button 13: a guest toggles its ready flag; the host (when it may start) starts the race.
    void ReadyOrStart();
    // "Multiplayer": the room of "multi_roomID" joined after button 11, else a room hosted with
    // "multi_trackID", "multi_private" and "multi_addAI".
    void OnMultiplayer();
    // An online game asked for (Game::m_bOnlinePlayRequested): the online session started and the
    // multiplayer menu shown once; without a network the alert once.
    void HandleOnlinePlayRequest();
    // "buttonPress" 94: the notification closed.
    void CloseNotification();
    // One step of the scene set-up (0..3).
    void RunSetupStep();
    int32_t GetSetupStep() const { return m_setupStep; }
    bool IsSceneReady() const { return m_sceneReady; }

    // Garage car presentation.
    void EnsureSortedCars();
    void BuildSortedCars();
    // The car a profile without a selected car starts with: the first of the garage's order.
    int32_t FirstSortedCarIndex() const;
    void ApplySelectedCar();
    void ShowCar();
    void PrevCar();
    void NextCar();
    // One step through the sorted cars (-1 or 1); see PrevCar and NextCar.
    void StepCar(int32_t step);
    RaceCar* GetShownCar();
    MenuCar* GetShownMenuCar() const { return m_shownCar; }
    void PlaceCarAtGarageNode();
    // The academy challenge preview car: -1 only deletes the previous one.
    void ShowAcademyCar(int32_t carIndex);
    void ReleaseAcademyCar() { ShowAcademyCar(-1); }
    // The take-over of a ready car (each update while none is shown).
    void TakeOverReadyCar();
    void UpdateTurntable(int dtMs);
    void UpdatePitchEasing(int dtMs);
    // Touches on the car; true when more than one touch is down.
    bool OnGarageTouch(int phase, int x, int y, int slot);
    // Installs the car drawing on every "RenderCar" character of the car selection movie.
    void InstallRenderCarCallbacks();
    // The car selection's "RenderCar" display callback: the shown car drawn inside the frame's
    // rectangle (the whole view without one), then put back where the garage shows it.
    void RenderCarInCharacter(const FlashScreenRect* frame);
    // The garage unload: the loader stopped and waited for, every car deleted.
    void UnloadGarage();

    // The selected career event applied (commit: cup and event states 2 become 1).
    void ApplySelectedCareerEvent(bool commit);

    int32_t GetPosition() const { return m_position; }
    void SetPosition(int32_t position) { m_position = position; }
    int32_t GetLastOwnedPosition() const { return m_lastOwnedPosition; }
    void SetLastOwnedPosition(int32_t position) { m_lastOwnedPosition = position; }
    const int32_t* GetSortedCars() const { return m_sortedCars; }
    int32_t GetSortedCarCount() const { return m_sortedCount; }
    float GetPitch() const { return m_pitch; }
    void SetPitch(float degrees) { m_pitch = degrees; }
    void AddPitchStep(float degrees) { m_pitchStep += degrees; }
    int32_t GetZoomDistance() const { return m_zoomDistance; }
    float GetPinchDistance() const { return m_pinchDistance; }
    float GetTurntableAngle() const { return m_turntable.value; }
    void SetTurntableAngle(float angle) { m_turntable.value = angle; }
    float GetIdleSpeed() const { return m_turntable.floorRate; }
    const AnimatedValue& GetTurntable() const { return m_turntable; }
    bool NeedsPlacement() const { return m_needsPlacement; }
    void SetNeedsPlacement(bool on) { m_needsPlacement = on; }

    int32_t m_menuLevel = -1;
    // The state whose quick race starts once the shown car is back (a car just bought for it); -1 none.
    int32_t m_raceWhenShownState = -1;
    bool m_joinPending = false;
    bool m_fromCareer = false;
    bool m_loginDeferred = false;
    bool m_keepLoginFields = false;
    bool m_unlockAllArmed = false;
    // The text field whose keyboard is open ("UserName_txt", "Password_txt", "ChangeName_txt").
    char* m_pendingTextField = nullptr;
    void SetPendingTextField(const char* name);

    // Login, leaderboards and panels (MenuPanels.cpp).
    // The text of a login field on the multiplayer movie; masked: one "*" per character.
    void SetLoginTextField(const char* method, const char* text, bool masked);
    // The leaderboard reply of the online session, by the network manager's kind.
    void FillLeaderboard();
    void ClearLeaderboard();
    void ShowCareerSummary();
    void RefreshCarPanel(int32_t carIndex);
    // Buys the car at the browsing position with money, saves and refreshes its panel (button 73);
    // with too little money the store's prompt offers the money, for a locked car the stars prompt
    // the stars it opens at. True once the car is owned.
    bool BuyShownCar();
    // The car index at the browsing position, -1 without one.
    int32_t BrowsedCar() const;
    // True when the player owns the browsed car. Otherwise an alert says so and offers to buy it
    // (then `race` runs once it is bought), or for a locked car the stars it needs, or to go back.
    bool CheckBrowsedCarOwned(std::function<void()> race);
    // The tuning movie's decal list shows the car's decal ("initDecal").
    void RefreshDecalPanel(int32_t carIndex);
    void PushColorMenu(int32_t button);
    // Button 17 and "Multi_Comfirm_Name_Pass": deferred while the online services are not ready.
    void LoginOnline();
    // Button 6 and "login_fill_username_password".
    void FillLoginFields();
    // The paint screen's colour index and decal, applied to the shown car.
    void ApplyPaintColorIndex(int32_t index);
    void ApplyPaintDecal(int32_t decal);
    void ClearCameraMoveTarget();

    void SaveCameraTarget();
    void RestoreCameraTarget();
    // The race of the menus: the track of the Flash data's "trackID", the race world seeded.
    void PrepareRaceStart();

private:
    void FillCareerButton();
    // Only the garage screens a movie draws into are shown (a screen without one has no texture).
    void ShowBoundScreens();
    void AddGarageExtras();
    void RemoveGarageExtras();
    void TrackTaps(int x, int y);
    void UnlockEverything();
    void CopyBackTextEntry();
    void PlaceShownCar();
    void RequestLoad();
    zorvik::scene::ISceneNode* FindSceneNode(const char* name) const;
    void DetachShownCar();

    bool m_sceneReady = false;
    int32_t m_setupStep = 0;
    zorvik::scene::ISceneNode* m_extraNodes[4] = {};

    MenuCar* m_shownCar = nullptr;

public:
    // The car index of the shown car and of the newest request.
    int32_t m_shownCarIndex = -1;
    int32_t m_requestedIndex = -1;

private:
    MenuCar* m_academyCar = nullptr;
    int32_t* m_sortedCars = nullptr;
    int32_t m_sortedCount = 0;
    int32_t m_position = 0;
    int32_t m_lastOwnedPosition = 0;
    bool m_needsPlacement = false;
    bool m_carArrived = false;
    // The turntable: angle (value), idle speed (floor rate, π/16 per second), swipe spin (rate up
    // to 8π, direction), damping 0.5; held while a finger is on the car, moved by a swipe.
    AnimatedValue m_turntable{kTurntableStart, 0.19634954f, AnimatedValue::kGrow, 0.19634954f, 25.1327412f, 0.5f, 0, 0};
    bool m_spinDirection = true;
    bool m_dragging = false;
    float m_pitch = 0.f;
    float m_pitchStep = 0.f;
    float m_pitchVelocity = 0.f;
    int32_t m_zoomDistance = 0;
    float m_cameraOffset[3] = {0.f, 0.f, 0.f};
    std::map<int, std::pair<int, int>> m_touches;
    int m_trackedTouches[2] = {-1, -1};
    float m_pinchDistance = 0.f;
    int32_t m_verticalAccumulator = 0;
    int32_t m_lastX = 0, m_lastY = 0;
    int32_t m_loadStartMs = 0;
    float m_savedCameraTarget[3] = {0.f, 0.f, 0.f};
    bool m_cameraTargetSaved = false;

    // The hidden tap sequences: taps so far and the time of the last.
    int32_t m_tapCount[2] = {0, 0};
    int32_t m_lastTapMs[2] = {0, 0};

    friend struct GS_MenuMainAccess;
};
