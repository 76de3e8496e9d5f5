/*
 * Runs the garage menus: script events and touches come in, and state changes, movie calls, car
 * loads and network sessions go out. OnFlashEvent turns script events into button numbers for
 * OnButton, while Back picks the way out from the id of the current state. After a scene load,
 * Update runs one RunSetupStep a frame and skips its normal work until the garage is built. The
 * browsed car is a position in m_sortedCars, which BrowsedCar turns into a car index. Loading a
 * car takes time, so m_needsPlacement and m_raceWhenShownState hold back the work that needs the
 * car until m_shownCar is there.
 */
#include "menus/GS_MenuMain.h"

#include "menus/AStorePage.h"
#include "menus/CareerNatives.h"

#include "menus/FlashDataBase.h"
#include "menus/GarageManager.h"
#include "menus/GarageLoader.h"
#include "menus/MenuNatives.h"
#include "menus/StoreAlerts.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"
#include "menus/UnlocksPage.h"

#include "core/Game.h"
#include "core/GameShell.h"
#include "core/ItemManagers.h"
#include "core/LaunchedRace.h"
#include "core/StateStack.h"
#include "core/TextEntryRequest.h"
#include "menus/AStorePage.h"
#include "net/CMatchmaker.h"
#include "net/CNetSession.h"
#include "net/COnlineSession.h"
#include "net/CNetworkClock.h"
#include "net/NetworkManager.h"
#include "profile/CareerManager.h"
#include "profile/EventManager.h"
#include "profile/GameTracking.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "profile/UnlockManager.h"
#include "race/CarManager.h"
#include "race/DeviceDetailSettings.h"
#include "race/GS_Race.h"
#include "race/RaceSeeds.h"
#include "render/GameRenderHooks.h"
#include "swfplayer/character.h"
#include "swfplayer/sprite_instance.h"
#include "render/GameSceneManager.h"
#include "render/PostEffectManager.h"
#include "race/RaceCar.h"
#include "sound/SoundManager.h"
#include "track/Scene.h"
#include "track/SceneCamera.h"
#include "track/TrackList.h"

#include "IDevice.h"
#include "os.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "swfplayer/as_value.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// These numbers name movies for CallMethod and GetMovie. They are not slot numbers:
// LocateTextEntryField has to ask FindSlotOfMovie for the slot before it can map a point to the
// screen.
constexpr int32_t kHudMovie = 7;
constexpr int32_t kMainMenuMovie = 2;
constexpr int32_t kMultiplayerMovie = 5;
constexpr int32_t kQuickRaceMovie = 6;
constexpr int32_t kTuningMovie = 18;
constexpr int32_t kOptionsMovie = 20;
constexpr int32_t kStoreMovie = 21;
constexpr int32_t kUnreachableText = 262226;
constexpr int32_t kUnreachableBluetoothText = 262227;
constexpr int32_t kAlertButtonText = 262185;
constexpr int32_t kMenuTracking = 1661;
// MENU_TEXTS: the alert of a race asked for with a car the player does not own.
constexpr int32_t kBackText = 2 << 16 | 608;
// The shift binds tighter than the or, so this is (2 << 16) | 820 = 131892. The ids written as
// plain numbers can be split the same way: 262226 is (4 << 16) | 82.
constexpr int32_t kNotOwnedTitleText = 2 << 16 | 820;
constexpr int32_t kNotOwnedMessageText = 2 << 16 | 821;
constexpr int32_t kBuyAndRaceText = 2 << 16 | 822;
constexpr int32_t kLockedCarMessageText = 2 << 16 | 829;
constexpr int32_t kGetStarsText = 2 << 16 | 830;
constexpr int32_t kTapSound = 121;

FlashDataBase* flash() { return FlashDataBase::ManageInstance(); }
T_SWFManager* movies() { return T_SWFManager::FindInstance(); }

// Without a state stack the id is -1, which matches no case in the switches below. The same value
// in m_raceWhenShownState means that no race is waiting, so a real state must not use it.
int32_t stateId() {
    StateStack* stack = StateStack::FindInstance();
    return stack ? stack->GetCurrentId() : -1;
}

void callMovie(int32_t movie, const char* method) {
    if (T_SWFManager* m = movies()) m->CallMethod(movie, "_root", method, nullptr, 0);
}

void callMovie(int32_t movie, const char* method, const swfplayer::as_value& arg) {
    if (T_SWFManager* m = movies()) m->CallMethod(movie, "_root", method, &arg, 1);
}

namespace menu_main {
void changeState(int32_t id) {
    if (Game* game = Game::GetInstance()) game->ChangeState(id, false, true);
}
} // namespace menu_main

void saveProfile() {
    if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
}

void trackMenu(int32_t value) { TrackEvent(kMenuTracking, 0, 0, value); }

void playSound(int32_t id) {
    if (SoundManager* sound = SoundManager::FindInstance()) sound->PlaySound(id, false, 0, false);
}

bool networkGameActive() {
    CNetworkClock* clock = CNetworkClock::FindInstance();
    return clock && clock->IsNetworkGameActive();
}

NetworkManager& network() { return NetworkManager::GetInstance(); }

// The play-now and friend-room searches both off, then a session of the mode.
void startSession(int32_t mode) {
    // Both wishes are dropped before the connection starts, so one left over from an earlier
    // session cannot steer the new one.
    NetworkManager& n = network();
    n.m_bPlayNowPending = false;
    n.m_bJoinFriendPending = false;
    n.InitConnection(mode);
}

// A script number as an int32: NaN and numbers out of range read 0.
int32_t flashInt(const char* name) {
    const double v = FlashDataBase::ManageInstance()->GetNumber(FlashDataBase::FindVariable(name));
    // The range is checked on the double, because converting a number that does not fit an int32
    // is undefined. The bounds allow for the cast cutting off the fraction: 2147483647.9 passes
    // and gives 2147483647, -2147483648.7 passes and gives -2147483648, and 2147483648.0 reads 0.
    if (!std::isfinite(v) || v <= -2147483649.0 || v >= 2147483648.0) return 0;
    return static_cast<int32_t>(v);
}

namespace menu_main {
// Gives an empty string instead of null when there is no text manager or no such text, so callers
// can pass the result straight on as a string.
const char* text(int32_t id) {
    TextManager* texts = TextManager::GetInstance();
    const char* t = texts ? texts->GetText(id) : nullptr;
    return t ? t : "";
}
} // namespace menu_main

void showUnreachable(int32_t message) {
    GetGameShell().ShowAlert(menu_main::text(message), "", menu_main::text(kAlertButtonText));
}

// Remembers which entry led to the store. Most buttons overwrite it, but buttons 28, 29 and 30
// write it only while it is 0, so an entry point set earlier is kept.
void setStoreEntry(int32_t entry) { sPurchaseSource = entry; }

CarManager* cars() { return CarManager::FindInstance(); }

// The hidden tap sequences: six rectangles each, as fractions of the screen (x0, y0, x1, y1).
struct TapRect {
    float x0, y0, x1, y1;
};
// The debug sequence: the four corners clockwise from the top left, then the top left and the
// centre.
constexpr TapRect kDebugTaps[6] = {{0.f, 0.f, .15f, .2f},   {.85f, 0.f, 1.f, .2f}, {.85f, .8f, 1.f, 1.f},
                                   {0.f, .8f, .15f, 1.f},   {0.f, 0.f, .15f, .2f}, {.4f, .4f, .6f, .6f}};
// While the first debug switch is on, a tap here toggles the second.
constexpr TapRect kDebugToggle = {0.f, .4f, .1f, .6f};
// The options screen's sequence: top right, top left twice, bottom right, bottom left, top right.
constexpr TapRect kUnlockTaps[6] = {{.85f, 0.f, 1.f, .2f}, {0.f, 0.f, .15f, .2f}, {0.f, 0.f, .15f, .2f},
                                    {.85f, .8f, 1.f, 1.f}, {0.f, .8f, .15f, 1.f}, {.85f, 0.f, 1.f, .2f}};

// In the multiplayer menu with unlock-all armed: the academy challenge refresh.
constexpr TapRect kAcademyRefreshTap = {2.f / 3.f, 0.f, 1.f, 1.f / 3.f};

// The point is the view's (turned from the window's).
bool inside(const TapRect& r, int x, int y) {
    int32_t viewW = 0, viewH = 0;
    Game::GetViewSize(viewW, viewH);
    // A view size of zero counts as 1, which keeps the division below defined. The edges belong to
    // the rectangle. On a view of 1000 x 500 a tap at (900, 50) becomes (0.9, 0.1) and lies inside
    // {.85, 0, 1, .2}.
    const float w = static_cast<float>(viewW > 0 ? viewW : 1);
    const float h = static_cast<float>(viewH > 0 ? viewH : 1);
    const float fx = static_cast<float>(x) / w, fy = static_cast<float>(y) / h;
    return fx >= r.x0 && fx <= r.x1 && fy >= r.y0 && fy <= r.y1;
}

} // namespace

MenuMainHooks& GetMenuMainHooks() {
    // One set of hooks, built on first use and shared by everything that calls this. A hook may be
    // left empty: the button handlers test theirs before the call, while pumpDevice is handed to
    // the garage loader as it is.
    static MenuMainHooks hooks;
    return hooks;
}

GS_MenuMain::GS_MenuMain() { RegisterMenuNatives(); }

GS_MenuMain::~GS_MenuMain() {
    // Any one of the three still set means the garage has not been unloaded yet. The text field
    // name below was made with strdup, so it goes back with free, not delete.
    if (m_shownCar || m_academyCar || m_sortedCars) UnloadGarage();
    std::free(m_pendingTextField);
}

GS_MenuMain* GS_MenuMain::GetCurrent() {
    Game* game = Game::GetInstance();
    // Null when there is no game or the current state is of another class. The alert callbacks and
    // render hooks ask here each time they run instead of keeping a pointer, because the menu may
    // be gone by then.
    return dynamic_cast<GS_MenuMain*>(game ? game->GetCurrentState() : nullptr);
}

// Turns the browsing position into an index for CarManager. With m_sortedCars = {4, 0, 7} and
// position 2 the result is 7, not 2. It is -1 without a list or with a position outside it, and
// m_position itself may be -1.
int32_t GS_MenuMain::BrowsedCar() const {
    if (!m_sortedCars || m_position < 0 || m_position >= m_sortedCount) return -1;
    return m_sortedCars[m_position];
}

// Returns true only when the car is owned (state 3) after the call. False also covers the cases
// where a prompt for stars or money was opened instead, so the caller must not go on as if the car
// were there.
bool GS_MenuMain::BuyShownCar() {
    CarManager* carList = cars();
    const int32_t index = BrowsedCar();
    if (!carList || index < 0) return false;
    // A locked car opens with stars, not money: the stars prompt says how many are missing.
    if (carList->GetCarState(index) == 0) {
        AskForStarsToUnlockCar(carList->GetCarParam(index, 57));
        return false;
    }
    // Too little money: the store's prompt says what is missing and offers the pack.
    if (carList->GetCarState(index) != 3 && AskForMoneyToBuyCar(carList->GetCarParam(index, 5))) return false;
    carList->BuyCar(index);
    // Success is read back from the car's state, not taken for granted, so a purchase that did not
    // go through leaves the shown car and the saved profile as they were.
    const bool bought = carList->GetCarState(index) == 3;
    if (bought) {
        m_lastOwnedPosition = m_position != -1 ? m_position : m_lastOwnedPosition;
        // The same steps recur wherever a single car is wanted: the flag goes up before ShowCar
        // asks for the car, and m_needsPlacement tells Update to place the car once it is loaded
        // and to lower the flag again. Without the placement request the flag would stay up.
        GarageLoader::Get().SetNoNeighbours(true);
        ShowCar();
        m_needsPlacement = true;
        saveProfile();
    }
    RefreshCarPanel(index);
    return bought;
}

// True only if the car is owned already. Otherwise the method opens an alert and returns false at
// once; `race` is called later from the alert's answer, or not at all. Callers therefore return on
// false and put into `race` what has to happen after the purchase.
bool GS_MenuMain::CheckBrowsedCarOwned(std::function<void()> race) {
    CarManager* carList = cars();
    const int32_t index = BrowsedCar();
    if (!carList || index < 0) return false;
    if (carList->GetCarState(index) == 3) return true;
    char name[160];
    // Brand and model texts share one buffer; snprintf cuts a longer name at 159 characters and
    // still ends it with a zero.
    std::snprintf(name, sizeof name, "%s %s", carList->GetCarText(index, 1, 0), carList->GetCarText(index, 1, 1));
    std::string price;
    if (TextManager* texts = TextManager::GetInstance())
        texts->FormatMoney(carList->GetCarParam(index, 5), price, 2);
    else
        price = std::to_string(carList->GetCarParam(index, 5));
    const int32_t state = stateId();
    // A locked car opens with stars first: the alert says how many and offers the stars instead.
    const bool locked = carList->GetCarState(index) == 0;
    std::string message;
    if (locked) {
        CareerManager* career = CareerManager::FindInstance();
        // The values fill the text in this order: the car's name, the stars it needs (parameter
        // 57) and the stars the player has. Without a career manager the player's stars read 0.
        message = FormatStoreText(menu_main::text(kLockedCarMessageText),
                                  {name, std::to_string(carList->GetCarParam(index, 57)),
                                   std::to_string(career ? career->GetTotalStars() : 0)});
    } else {
        message = FormatStoreText(menu_main::text(kNotOwnedMessageText), {name, price});
    }
    zorvik::os::Log::writef(1, "menus: car %d is not owned%s; asking before the race", index, locked ? " (locked)" : "");
    GetGameShell().ShowAlertWithButtons(
        menu_main::text(kNotOwnedTitleText), message, menu_main::text(kBackText),
        {menu_main::text(locked ? kGetStarsText : kBuyAndRaceText)},
        [index, state, race = std::move(race)](int, int button) {
            // The answer counts for the car and the page it was asked on.
            GS_MenuMain* menu = GS_MenuMain::GetCurrent();
            if (button != 1 || !menu || stateId() != state || menu->BrowsedCar() != index) return;
            // The race follows only a purchase that went through. For a locked car BuyShownCar
            // opens the stars prompt and returns false, so nothing starts. The callable may be
            // empty and is tested before the call.
            if (menu->BuyShownCar() && race) race();
        });
    return false;
}

void GS_MenuMain::SetPendingTextField(const char* name) {
    // Keeps its own copy, so the caller's string need not outlive the call, and null clears the
    // field. The old copy is freed before the new name is read, so m_pendingTextField itself must
    // not be passed in.
    std::free(m_pendingTextField);
    m_pendingTextField = name ? strdup(name) : nullptr;
}

void GS_MenuMain::Enter() {
    // Until OnSceneLoaded raises this flag, Update does not start the setup steps, which look up
    // nodes of the new scene.
    m_sceneReady = false;
    m_setupStep = 0;
    BaseState::Enter();
    Profile* profile = GetCurrentProfile();
    // A negative language means that none has been chosen, and the player is sent to state 36
    // first.
    if (profile && profile->GetLanguage() < 0) menu_main::changeState(36);
}

void GS_MenuMain::OnSceneLoaded() {
    // The device's detail settings again: a race may have forced the low ones.
    ApplyDeviceDetailSettings(false);
    // Starts the garage setup: from the next Update on, RunSetupStep does one step a frame,
    // beginning with step 0.
    m_sceneReady = true;
    m_setupStep = 0;
    // The frame render's garage view (the multiplayer menu's two car pages) draws the garage's
    // shown car (page 0) or the car this state holds (page 1).
    Game* game = Game::GetInstance();
    if (auto* manager = dynamic_cast<GameSceneManager*>(game ? game->GetSceneManager() : nullptr)) {
        GameRenderHooks& hooks = manager->hooks();
        // The hooks stay in the scene manager, so they capture nothing of this object and look up
        // the current menu on each call. With no menu or no car the default GarageCar goes back.
        hooks.garageCar = [](int32_t page) {
            GarageCar car;
            GS_MenuMain* menu = GS_MenuMain::GetCurrent();
            RaceCar* race = nullptr;
            if (menu && page == 0) race = menu->GetShownCar();
            MenuCar* shown = menu && page == 1 ? menu->GetShownMenuCar() : nullptr;
            if (shown) race = shown->GetRaceCar();
            if (race) {
                car.node = race->GetRootNode();
                car.carId = CarManager::FindInstance() ? CarManager::FindInstance()->GetCarParam(menu->m_shownCarIndex, 0) : -1;
            }
            return car;
        };
        hooks.carParam = [](int32_t carId, int32_t parameter) {
            CarManager* carList = CarManager::FindInstance();
            // The renderer knows the car by its id, while CarManager reads parameters by index, so
            // the id is translated first. An unknown id gives 0.
            const int32_t index = carList ? carList->GetCarIndexById(carId) : -1;
            return index >= 0 ? carList->GetCarParam(index, parameter) : 0;
        };
        // The multiplayer menu's movie and its two pages that show the car ("menu_9", "menu_15").
        hooks.garageMovieShown = [] {
            T_SWFManager* movies = T_SWFManager::FindInstance();
            T_SWFMovie* movie = movies ? movies->GetMovie(kMultiplayerMovie) : nullptr;
            return movie && movie->IsLoaded() && movie->m_bShown;
        };
        hooks.garagePage = [](int32_t page) {
            GarageMenuPage out;
            T_SWFManager* movies = T_SWFManager::FindInstance();
            T_SWFMovie* movie = movies ? movies->GetMovie(kMultiplayerMovie) : nullptr;
            swfplayer::character* clip = movie ? movie->FindCharacter(page == 0 ? "menu_9" : "menu_15") : nullptr;
            if (!clip) return out;
            out.exists = true;
            out.visible = clip->get_visible();
            out.alpha = movie->GetAlpha(clip);
            // The search starts at the page's own clip and not at the root, so the answer belongs
            // to the page that was asked about.
            swfplayer::character* renderCar = movie->FindCharacterFrom("RenderCar", clip);
            out.renderCarVisible = renderCar && renderCar->get_visible();
            return out;
        };
    }
}

void GS_MenuMain::OnSceneUnload() { UnloadGarage(); }

void GS_MenuMain::FillCareerButton() {
    const swfplayer::as_value percent(CareerCompletionText().c_str());
    if (T_SWFManager* m = movies()) m->CallMethod(kMainMenuMovie, "_root", "apply_CarrerBtn_String", &percent, 1);
}

namespace {
constexpr int kOptionsScreenCode = 7;
} // namespace

void GS_MenuMain::ShowBoundScreens() {
    T_SWFManager* m = movies();
    // Entry 0 of the table is skipped. Each further node found in the scene is shown only if one
    // of the movie players is bound to it; without a movie manager they are all hidden.
    for (int code = 1; code < kScreenNodeCount; ++code) {
        zorvik::scene::ISceneNode* node = FindSceneNode(sScreenNodeTable[code].name);
        if (!node) continue;
        bool bound = false;
        for (int32_t screen = 0; m && screen < T_SWFManager::kPlayerCount && !bound; ++screen)
            bound = m->GetScreenNode(screen) == node;
        // The options' screen stands before the main menu's camera: kept without its movie it
        // would hide the garage.
        if (code == kOptionsScreenCode && m && !m->GetMovie(kOptionsMovie)) bound = false;
        node->setVisible(bound);
    }
}

void GS_MenuMain::ActivatePage(bool keepUseStates) {
    BaseState::ActivatePage(keepUseStates);
    ShowBoundScreens();
    // The turntable starts from its fixed angle on each page change, whatever the player had
    // turned it to before. PlaceShownCar takes the yaw from this value, so it is reset before the
    // car is asked for below.
    m_turntable.value = kTurntableStart;
    const int32_t id = stateId();
    if (id >= 5 && id <= 8) {
        FillCareerButton();
        callMovie(kHudMovie, "loadGameData");
        if (m_shownCarIndex >= 0) RefreshCarPanel(m_shownCarIndex);
    } else if (id == 18) {
        InstallRenderCarCallbacks();
    } else if (id == 14) {
        // Position -1 means that no car is being browsed. It has to be replaced before ShowCar,
        // and the last owned car is the place to start again from.
        if (m_position == -1) m_position = m_lastOwnedPosition;
        GarageLoader::Get().SetNoNeighbours(true);
        ShowCar();
        m_needsPlacement = true;
    }
}

void GS_MenuMain::OnLanguageChanged() {
    // The top bar's money and stars, the car panel and the back wall's career progress.
    FillCareerButton();
    OnMoviesReloaded();
}

void GS_MenuMain::OnMoviesReloaded() {
    // A reloaded movie has none of the values pushed into it earlier, so the bar, the car panel or
    // the career summary, and the callbacks of state 18 are set up again. A language change takes
    // the same path, because the texts are pushed in as well.
    callMovie(kHudMovie, "loadGameData");
    if (m_shownCarIndex >= 0)
        RefreshCarPanel(m_shownCarIndex);
    else
        ShowCareerSummary();
    if (stateId() == 18) InstallRenderCarCallbacks();
    ShowBoundScreens();
}

void GS_MenuMain::CloseNotification() {
    Game* game = Game::GetInstance();
    if (game) game->m_bNotificationShown = false;
    callMovie(kHudMovie, "hideNotification");
    // Every new event has been seen.
    if (EventManager* events = EventManager::FindInstance())
        for (int32_t i = 0; i < events->GetEventCount(); ++i)
            if (events->IsEventState(i, 2)) events->SetEventState(i, 1);
    UnlockManager* unlocks = UnlockManager::FindInstance();
    // A waiting unlock leads from the notification to state 51. The flag unlock_required is up
    // only during that state change, and the current id is read before it, since afterwards it
    // would no longer name the page to return to.
    if (unlocks && unlocks->GetFirstPending()) {
        const int32_t unlockRequired = FlashDataBase::FindVariable("unlock_required");
        flash()->SetBool(unlockRequired, true);
        const int32_t back = stateId();
        menu_main::changeState(51);
        flash()->SetBool(unlockRequired, false);
        SetUnlocksReturnState(back);
    }
}

void GS_MenuMain::OnFlashEvent(const char* name, swfplayer::as_object* arguments) {
    BaseState::OnFlashEvent(name, arguments);
    if (!name) return;
    if (std::strcmp(name, "buttonPress") == 0) {
        // Only button 94 acts as soon as it is pressed; the others wait for the click event. Both
        // events read the button number from the same Flash variable.
        if (flash()->GetButtonIndex(FV_BUTTON_CLICK) == 94) CloseNotification();
    } else if (std::strcmp(name, "buttonClick") == 0) {
        OnButton(flash()->GetButtonIndex(FV_BUTTON_CLICK));
    } else if (std::strcmp(name, "Multiplayer") == 0) {
        OnMultiplayer();
    }
}

void GS_MenuMain::OnMultiplayer() {
    NetworkManager& n = network();
    // One script event serves both joining and hosting. Button 11 sets m_joinPending beforehand,
    // which makes the next event a join; the flag is lowered at once, so the event after that
    // hosts a room again.
    if (m_joinPending) {
        n.JoinRoom(flashInt("multi_roomID"));
        m_joinPending = false;
        return;
    }
    const int32_t privateIndex = FlashDataBase::FindVariable("multi_private");
    const int32_t aiIndex = FlashDataBase::FindVariable("multi_addAI");
    n.HostRoom(flashInt("multi_trackID"), flash()->GetBool(privateIndex), flash()->GetBool(aiIndex));
}

void GS_MenuMain::OnButton(int32_t button) {
    if (button < 0 || button >= kButtonCount) return;
    Game* game = Game::GetInstance();
    const int32_t id = stateId();
    CarManager* carList = cars();
    // Asks for two things at once: a car that is loaded and a browsed entry that is owned. While a
    // new car is still loading m_shownCar is null, so the pages behind this test stay closed for
    // that time.
    auto shownCarBought = [&] {
        RaceCar* car = GetShownCar();
        (void)car;
        if (!m_shownCar || !carList || !m_sortedCars || m_position < 0 || m_position >= m_sortedCount) return false;
        return carList->GetCarState(m_sortedCars[m_position]) == 3;
    };
    switch (button) {
    case 0:
        menu_main::changeState(11);
        if (game) game->SetRaceType(0, -1);
        m_loginDeferred = false;
        // The car with id 44 is not taken along into state 11. Both positions go to 0, the last
        // owned one too, because Back from state 11 copies that one into m_position and would
        // otherwise bring the car back.
        if (m_shownCar && carList && m_sortedCars && m_position >= 0 && m_position < m_sortedCount &&
            carList->GetCarParam(m_sortedCars[m_position], 0) == 44) {
            m_position = 0;
            m_lastOwnedPosition = 0;
            GarageLoader::Get().SetNoNeighbours(true);
            ShowCar();
        }
        break;
    case 3: {
        // Play now: the next room search step joins the fullest room, so the refreshed list is
        // handed to it at once rather than after the list next changes.
        NetworkManager& n = network();
        n.m_bPlayNowPending = true;
        n.m_bJoinFriendPending = false;
        n.RefreshRoomList();
        n.m_bRoomsChanged = true;
        break;
    }
    case 5:
        network().RefreshRoomList();
        break;
    case 6:
        if (GetGameShell().IsWifiConnected() || GetGameShell().HasInternetThroughWWAN()) {
            startSession(NET_SESSION_MODE_ONLINE);
            callMovie(kMultiplayerMovie, "pushMenu", swfplayer::as_value("menu_10"));
            FillLoginFields();
        } else {
            showUnreachable(kUnreachableText);
        }
        break;
    case 7: {
        const bool bluetooth = GetGameShell().IsBluetoothSupported();
        if (!bluetooth && !GetGameShell().IsLanPlayable()) {
            showUnreachable(kUnreachableText);
            break;
        }
        // With Bluetooth on the device the player still has to choose the link on the pushed page,
        // and buttons 8 and 9 then start the session. Without it only the local network is left,
        // so its session starts right away.
        if (!bluetooth) startSession(NET_SESSION_MODE_LAN);
        callMovie(kMultiplayerMovie, "pushMenu", swfplayer::as_value("menu_4"));
        break;
    }
    case 8:
        if (GetGameShell().IsLanPlayable()) {
            callMovie(kMultiplayerMovie, "pushMenu", swfplayer::as_value("menu_2"));
            startSession(NET_SESSION_MODE_LAN);
        } else {
            showUnreachable(kUnreachableText);
        }
        break;
    case 9:
        if (GetGameShell().IsBluetoothConnected()) {
            callMovie(kMultiplayerMovie, "pushMenu", swfplayer::as_value("menu_2"));
            startSession(NET_SESSION_MODE_BLUETOOTH);
        } else {
            showUnreachable(kUnreachableBluetoothText);
        }
        break;
    case 11:
        m_joinPending = true;
        break;
    case 12:
        ShowCar();
        // The target is saved before the state changes, while the camera still looks where the
        // player left it. RestoreCameraTarget puts it back when state 18 is left by Back or by
        // starting a race.
        SaveCameraTarget();
        menu_main::changeState(18);
        break;
    case 13:
        ReadyOrStart();
        break;
    case 16: {
        NetworkManager& n = network();
        n.EnterRoomSelection();
        // The wait for the host's start and the lobby timeout belong to an online room. They are
        // cleared on the way back to the room selection, so a count begun in the old room does not
        // go on there.
        if (NetworkManager::SessionMode() == NET_SESSION_MODE_ONLINE) {
            n.m_bWaitHostStart = false;
            n.m_hostStartTimeout = 0;
            n.ArmLobbyTimeout(false);
        }
        break;
    }
    case 17:
        LoginOnline();
        break;
    case 18:
        if (game) game->m_bUseSavedCredentials = false;
        m_loginDeferred = false;
        break;
    case 19:
        m_loginDeferred = false;
        break;
    case 20:
        trackMenu(20231);
        GarageManager::ManageInstance()->Prepare();
        menu_main::changeState(33);
        break;
    case 21:
    case 22: {
        trackMenu(20237);
        Profile* profile = GetCurrentProfile();
        // The hook counts languages from one lower than the profile does: language 1 is passed as
        // 0. Without a profile it is 0 too.
        if (GetMenuMainHooks().startPromotion) GetMenuMainHooks().startPromotion(profile ? profile->GetLanguage() - 1 : 0);
        break;
    }
    case 23:
        trackMenu(20230);
        menu_main::changeState(21);
        break;
    case 24:
        TrackEvent(1660, 0);
        setStoreEntry(1781);
        OpenAStore(-1);
        break;
    case 25:
        setStoreEntry(1782);
        trackMenu(1790);
        if (game) game->m_bStoreTabFlag = false;
        OpenAStore(1);
        break;
    case 26:
        setStoreEntry(1783);
        trackMenu(1791);
        if (game) game->m_bStoreTabFlag = true;
        menu_main::changeState(24);
        break;
    case 28:
    case 29:
        if (sPurchaseSource == 0) setStoreEntry(1780);
        trackMenu(button == 28 ? 1789 : 1794);
        m_menuLevel = button == 28 ? 0 : 1;
        break;
    case 30:
        if (sPurchaseSource == 0) setStoreEntry(1785);
        trackMenu(1796);
        m_menuLevel = 2;
        break;
    case 32:
        menu_main::changeState(22);
        break;
    case 33:
        menu_main::changeState(9);
        m_menuLevel = 0;
        break;
    case 34:
        menu_main::changeState(35);
        break;
    case 51:
        Back();
        break;
    case 53: {
        // The session of the current mode started again.
        const int32_t mode = CNetSession::GetMode();
        network().CloseConnection();
        startSession(mode);
        break;
    }
    case 54:
        NextCar();
        break;
    case 55:
        PrevCar();
        break;
    case 56:
        StartQuickRace();
        break;
    case 57: case 58: case 59: case 60: case 61: case 62: case 63: case 64: {
        // Indexed by button - 57, so button 59 gives race type 5 and button 64 gives 9. A new
        // button in this range needs an entry here. The -1 passed with the type stands for no
        // career event.
        static constexpr int32_t kRaceTypes[8] = {0, 1, 5, 4, 3, 2, 8, 9};
        if (game) game->SetRaceType(kRaceTypes[button - 57], -1);
        ShowCar();
        SaveCameraTarget();
        menu_main::changeState(13);
        break;
    }
    case 65:
        trackMenu(20229);
        menu_main::changeState(37);
        break;
    case 67:
        // The button leads to two different pages. From state 14 the car must be loaded and owned;
        // from state 18, the one used in a network game, ownership is not asked here but when the
        // player presses Race!.
        if (id == 18) {
            menu_main::changeState(19);
            callMovie(kTuningMovie, "pushMenu", swfplayer::as_value("color_menu"));
            ShowCar();
        } else if (id == 14 && shownCarBought()) {
            setStoreEntry(1787);
            trackMenu(1799);
            menu_main::changeState(16);
            callMovie(kTuningMovie, "pushMenu", swfplayer::as_value("color_menu"));
            ShowCar();
        }
        break;
    case 68:
        if (id == 14) menu_main::changeState(15);
        break;
    case 73:
        BuyShownCar();
        break;
    case 85:
        if (networkGameActive()) {
            menu_main::changeState(20);
        } else if (shownCarBought()) {
            setStoreEntry(1785);
            trackMenu(1797);
            menu_main::changeState(17);
        }
        break;
    case 89:
        trackMenu(20236);
        if (game) {
            // With both flags down HandleOnlinePlayRequest does nothing. A request that comes in
            // later is then treated as new, because the handled mark of the last one is gone too.
            game->m_bOnlinePlayRequested = false;
            game->m_bOnlinePlayHandled = false;
        }
        if (GetMenuMainHooks().openSocialPortal) GetMenuMainHooks().openSocialPortal();
        break;
    case 90:
        if (GetMenuMainHooks().openSocialPortal) GetMenuMainHooks().openSocialPortal();
        break;
    case 92:
        trackMenu(20232);
        if (GetMenuMainHooks().openPromotionLink) GetMenuMainHooks().openPromotionLink(true);
        break;
    case 93:
        if (GetMenuMainHooks().openPromotionLink) GetMenuMainHooks().openPromotionLink(false);
        break;
    case 94:
        CloseNotification();
        break;
    case 95:
        if (id == 11) {
            callMovie(kMultiplayerMovie, "hideUpdateMessage");
            if (GetMenuMainHooks().openStoreProductPage) GetMenuMainHooks().openStoreProductPage();
        } else if (id == 6) {
            if (GetMenuMainHooks().openStoreProductPage) GetMenuMainHooks().openStoreProductPage();
            menu_main::changeState(5);
        }
        break;
    case 96:
        if (id == 11) break;
        if (id == 6) saveProfile();
        menu_main::changeState(5);
        break;
    case 97:
        if (id == 7) {
            Profile* profile = GetCurrentProfile();
            const char* version = GetGameShell().Version();
            if (profile) {
                // Both profile fields take the running version, cut to their size if needed. The
                // cars opened by the star total are unlocked before the save, so one write stores
                // all of it.
                std::snprintf(profile->m_lastRunVersion, sizeof profile->m_lastRunVersion, "%s", version);
                std::snprintf(profile->m_announcedVersion, sizeof profile->m_announcedVersion, "%s", version);
            }
            CareerManager* career = CareerManager::FindInstance();
            if (carList) carList->UnlockCarsByStars(career ? career->GetTotalStars() : 0);
            saveProfile();
            menu_main::changeState(5);
        }
        break;
    case 98:
        if (id == 5) menu_main::changeState(6);
        break;
    case 99:
        if (id == 5) menu_main::changeState(7);
        break;
    case 100:
        trackMenu(1793);
        OpenAStore(0);
        setStoreEntry(1781);
        break;
    case 101:
        trackMenu(1788);
        OpenAStore(1);
        setStoreEntry(1781);
        break;
    case 102:
        playSound(615);
        menu_main::changeState(5);
        break;
    case 103:
        callMovie(kStoreMovie, "pushBackToMain");
        break;
    case 119:
        // The academy ranking opens on the current week.
        network().ResetAcademyWeek();
        break;
    case 104:
        // For states 26 to 29 this leads to the same places as Back does, so a change to one of
        // the two should be made in the other as well.
        if (id == 26 || id == 29) {
            menu_main::changeState(5);
        } else if (id == 27 || id == 28) {
            setStoreEntry(1787);
            menu_main::changeState(14);
        } else if (id == 30) {
            menu_main::changeState(20);
        } else {
            menu_main::changeState(9);
        }
        break;
    default:
        break;
    }
}

void GS_MenuMain::Back() {
    const int32_t id = stateId();
    switch (id) {
    case 9:
        PlaceCarAtGarageNode();
        menu_main::changeState(5);
        break;
    case 11:
        // The car browsed in the multiplayer menu need not be owned. The position goes back to the
        // last owned car before state 5 shows the garage again.
        m_position = m_lastOwnedPosition;
        GarageLoader::Get().SetNoNeighbours(true);
        ShowCar();
        if (Game* game = Game::GetInstance()) {
            game->m_bOnlinePlayRequested = false;
            game->m_bOnlinePlayHandled = false;
        }
        network().CloseConnection();
        PlaceCarAtGarageNode();
        menu_main::changeState(5);
        break;
    case 14:
    case 18:
        if (m_shownCar) {
            // A load still under way is finished before the page is left, and only then is the
            // camera put back. Without a shown car both steps are skipped.
            GarageLoader::PumpUntilIdle(GetMenuMainHooks().pumpDevice);
            RestoreCameraTarget();
        }
        // A network game returns to its own menu. Otherwise m_fromCareer decides between states 9
        // and 35; Update sets it whenever it sees one of these two, so it tells which was visited
        // last.
        if (networkGameActive())
            menu_main::changeState(11);
        else
            menu_main::changeState(m_fromCareer ? 9 : 35);
        break;
    case 15:
    case 27:
    case 28:
    case 32:
        setStoreEntry(1787);
        menu_main::changeState(14);
        break;
    case 16:
        // Back saves the profile only from states 16 and 19, the two in which button 67 opens the
        // tuning movie's color_menu.
        saveProfile();
        setStoreEntry(1787);
        menu_main::changeState(14);
        break;
    case 17:
        setStoreEntry(1787);
        menu_main::changeState(14);
        RefreshCarPanel(m_shownCarIndex);
        break;
    case 19:
        saveProfile();
        menu_main::changeState(18);
        break;
    case 20:
        menu_main::changeState(18);
        RefreshCarPanel(m_shownCarIndex);
        break;
    case 21:
        callMovie(kOptionsMovie, "option_menu_back");
        break;
    case 22:
        // Level -1 stands for the main page of the store movie, where Back leaves the state.
        // Buttons 28, 29 and 30 set 0, 1 and 2; from those the first Back only returns the movie
        // to its main page and sets -1, and the second one leaves.
        if (m_menuLevel == -1) {
            menu_main::changeState(5);
        } else {
            callMovie(kStoreMovie, "pushBackToMain");
            m_menuLevel = -1;
        }
        break;
    case 23:
    case 25:
        menu_main::changeState(9);
        break;
    case 26:
    case 29:
    case 55:
        menu_main::changeState(5);
        break;
    case 35:
        PlaceCarAtGarageNode();
        callMovie(kQuickRaceMovie, "quickrace_menu_back");
        break;
    default:
        break;
    }
}

void GS_MenuMain::ReadyOrStart() {
    NetworkManager& n = network();
    // The same button means ready for a guest and start for the host. The host must also be the
    // clock's time authority, or the press does nothing. In an online session the start button is
    // hidden afterwards; in the other modes the load message goes out directly.
    if (!n.m_bRaceMaster) {
        n.ToggleReady();
        return;
    }
    CNetworkClock* clock = CNetworkClock::GetInstance();
    if (!clock->IsTimeAuthority()) return;
    if (NetworkManager::SessionMode() == NET_SESSION_MODE_ONLINE) {
        n.StartOnlineGame();
        callMovie(kMultiplayerMovie, "hide_start_Btn");
    } else {
        n.SendLoadRace();
    }
}

void GS_MenuMain::HandleOnlinePlayRequest() {
    Game* game = Game::GetInstance();
    // Called every frame. A request made without a connection is neither dropped nor marked as
    // handled, so it goes through as soon as a connection is there; m_bOnlineAlertShown keeps the
    // alert from coming up again on each of those frames.
    if (!game || !game->m_bOnlinePlayRequested || game->m_bOnlinePlayHandled) return;
    if (!GetGameShell().IsWifiConnected() && !GetGameShell().HasInternetThroughWWAN()) {
        if (!game->m_bOnlineAlertShown) {
            showUnreachable(kUnreachableText);
            game->m_bOnlineAlertShown = true;
        }
        return;
    }
    NetworkManager& n = network();
    n.m_bInLobby = false;
    n.InitConnection(NET_SESSION_MODE_ONLINE);
    // The session's start resets the host flag: the wish is applied after it.
    n.m_bRaceMaster = game->m_bOnlineHostWanted;
    game->m_bOnlinePlayHandled = true;
    if (stateId() == 11)
        callMovie(kMultiplayerMovie, "gotoLoggin");
    else
        menu_main::changeState(11);
}

void GS_MenuMain::StartQuickRace() {
    if (!m_shownCar) return;
    // The loader is run until idle before the browsed position is checked and used, so the race
    // does not start while another car is on its way.
    GarageLoader::PumpUntilIdle(GetMenuMainHooks().pumpDevice);
    CarManager* carList = cars();
    if (!carList || !m_sortedCars || m_position < 0 || m_position >= m_sortedCount) return;
    // In a network game the race starts from its lobby: Race! takes the car there, and the room
    // hears of it.
    if (networkGameActive()) {
        if (stateId() != 18 || !CheckBrowsedCarOwned([] {
                if (GS_MenuMain* menu = GS_MenuMain::GetCurrent()) menu->m_raceWhenShownState = stateId();
            }))
            return;
        // The order matters: the selected car is applied first, so that the user info sent to the
        // room further down already describes it, and the profile is saved last with the new
        // choice.
        ApplySelectedCar();
        RestoreCameraTarget();
        menu_main::changeState(11);
        network().SendLobbyUserInfo();
        saveProfile();
        return;
    }
    // A car the player does not own races only once bought, and once the garage shows it again.
    if (!CheckBrowsedCarOwned([] {
            // Starting right after the purchase would fail, since ShowCar has just asked for the
            // car again. Only the page is noted here; Update calls StartQuickRace again once the
            // car is shown and drops the wish if the page has changed.
            if (GS_MenuMain* menu = GS_MenuMain::GetCurrent()) menu->m_raceWhenShownState = stateId();
        }))
        return;
    RestoreCameraTarget();
    // A quick race, never the career event raced last: its race type with a quick race's rules.
    if (Game* game = Game::GetInstance(); game && game->m_bEventRace) game->SetRaceType(game->m_nRaceType, -1);
    // The track and the random seeds must be in place before state 38 begins, so this comes before
    // the state change.
    PrepareRaceStart();
    menu_main::changeState(38);
    saveProfile();
}

void GS_MenuMain::PrepareRaceStart() {
    Game* game = Game::GetInstance();
    if (!game) return;
    const int32_t trackId = static_cast<int32_t>(flash()->GetNumber(FV_TRACK_ID));
    TrackList* tracks = TrackList::GetInstance();
    const int32_t index = tracks ? tracks->FindTrack(trackId) : -1;
    // The script gives a track id, while the game keeps an index into the track list. An unknown
    // id leaves the current track as it was. The seed below grows with each race launched: a
    // launch seed of 100 after 3 races gives 103, and unsigned arithmetic simply wraps at the top.
    if (index >= 0) game->m_nCurrentTrack = index;
    // The race world's generators are seeded as for a race of the launch.
    SeedRaceWorld(GetRaceLaunch().seed + static_cast<uint32_t>(GetLaunchedRaceCount()));
}

void GS_MenuMain::SaveCameraTarget() {
    Game* game = Game::GetInstance();
    SceneCamera* camera = game ? game->GetActiveCamera() : nullptr;
    zorvik::scene::ICameraSceneNode* node = camera ? camera->GetCameraNode() : nullptr;
    // Without a camera nothing is stored, and a target saved earlier stays valid.
    if (!node) return;
    const zorvik::core::vector3df target = node->getTarget();
    m_savedCameraTarget[0] = target.X;
    m_savedCameraTarget[1] = target.Y;
    m_savedCameraTarget[2] = target.Z;
    m_cameraTargetSaved = true;
}

void GS_MenuMain::RestoreCameraTarget() {
    // Nothing has been saved yet, so the camera is left alone. The flag is not lowered after a
    // restore: the same target can be put back again until the next save replaces it.
    if (!m_cameraTargetSaved) return;
    Game* game = Game::GetInstance();
    SceneCamera* camera = game ? game->GetActiveCamera() : nullptr;
    zorvik::scene::ICameraSceneNode* node = camera ? camera->GetCameraNode() : nullptr;
    if (node) node->setTarget({m_savedCameraTarget[0], m_savedCameraTarget[1], m_savedCameraTarget[2]});
}

TextEntryRequest* GetMenuTextInput() {
    // A hook for the text input takes precedence over the shell's own one. The result may be null,
    // and the callers here test it.
    if (GetMenuMainHooks().textInput) return GetMenuMainHooks().textInput();
    return GetGameShell().TextInput();
}

namespace {

// The visible character of that name in the movie, or null.
swfplayer::character* shownCharacter(T_SWFMovie& movie, const char* name) {
    const swfplayer::array<swfplayer::character*>& found =
        movie.FindCharacters(movie.GetRootMovie(), name, RenderFX::FILTER_VISIBLE);
    for (swfplayer::character* c : found)
        if (c && std::strcmp(c->get_name().c_str(), name) == 0) return c;
    return nullptr;
}

// The character's bound on the game's screen in pixels (left, top, right, bottom); false when it
// is not on the screen or too thin to be seen.
bool screenRect(T_SWFManager& m, int32_t slot, T_SWFMovie& movie, swfplayer::character* ch, int32_t out[4]) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!ch || !RenderFX::GetStageBounds(ch, x0, y0, x1, y1)) return false;
    // The extremes start the wrong way round, at the largest and smallest float, so the first
    // corner replaces all four.
    float left = std::numeric_limits<float>::max(), top = left, right = -left, bottom = -left;
    for (int corner = 0; corner < 4; ++corner) {
        // The two low bits of the counter pick the corner: 0 is (x0, y0), 1 is (x1, y0), 2 is (x0,
        // y1) and 3 is (x1, y1). All four are mapped, because on a turned screen the stage's top
        // left need not be the top left any more.
        float x = (corner & 1) ? x1 : x0, y = (corner & 2) ? y1 : y0, sx = 0, sy = 0;
        if (!movie.StageToScreen(x, y) || !m.MovieToScreen(slot, x, y, sx, sy)) return false;
        left = std::min(left, sx);
        top = std::min(top, sy);
        right = std::max(right, sx);
        bottom = std::max(bottom, sy);
    }
    if (right - left < 1.f || bottom - top < 1.f || right <= 0.f || bottom <= 0.f ||
        left >= static_cast<float>(sScreenWidth) || top >= static_cast<float>(sScreenHeight))
        return false;
    // Rounds outwards so that the box covers the whole field: an edge pair of 10.4 and 20.2
    // becomes 10 and 21.
    out[0] = static_cast<int32_t>(std::floor(left));
    out[1] = static_cast<int32_t>(std::floor(top));
    out[2] = static_cast<int32_t>(std::ceil(right));
    out[3] = static_cast<int32_t>(std::ceil(bottom));
    return true;
}

} // namespace

void LocateTextEntryField(TextEntryRequest& request, const char* field) {
    // Cleared before anything is looked up, so each early return below leaves a request that says
    // the field is not on show, not the place it had on an earlier frame.
    request.fieldShown = 0;
    request.titleBottom = 0;
    T_SWFManager* m = movies();
    const int32_t slot = m ? m->FindSlotOfMovie(kMultiplayerMovie) : -1;
    T_SWFMovie* movie = slot >= 0 ? m->GetMovieInSlot(slot) : nullptr;
    if (!movie || !movie->m_bShown || !movie->IsLoaded()) return;
    int32_t rect[4];
    // The title is located apart from the field: its lower edge is set even if the field turns out
    // not to be visible. An edge above the screen counts as 0.
    if (screenRect(*m, slot, *movie, shownCharacter(*movie, "title"), rect)) request.titleBottom = std::max(0, rect[3]);
    // Only a field of the page on show: the other pages keep fields of the same name.
    if (!field || !*field || !screenRect(*m, slot, *movie, shownCharacter(*movie, field), rect)) return;
    request.fieldLeft = rect[0];
    request.fieldTop = rect[1];
    request.fieldRight = rect[2];
    request.fieldBottom = rect[3];
    request.fieldShown = 1;
}

void GS_MenuMain::CopyBackTextEntry() {
    if (!m_pendingTextField) return;
    TextEntryRequest* request = GetMenuTextInput();
    // While the request is open or active the player is still typing. The method runs every frame
    // and takes the text over on the first one where both flags are down.
    if (!request || request->open || request->active) return;
    Game* game = Game::GetInstance();
    const char* entered = request->text ? request->text : "";
    if (std::strcmp(m_pendingTextField, "UserName_txt") == 0 && game) {
        // At most 16 bytes are kept, and fewer if the buffer is smaller. The movie then gets the
        // stored name, so it shows what will really be used.
        std::snprintf(game->m_szLoginName, sizeof game->m_szLoginName, "%.16s", entered);
        callMovie(kMultiplayerMovie, "update_Username_txt", swfplayer::as_value(game->m_szLoginName));
    } else if (std::strcmp(m_pendingTextField, "Password_txt") == 0 && game) {
        std::snprintf(game->m_szLoginPassword, sizeof game->m_szLoginPassword, "%.16s", entered);
        // One star for each byte of the stored password, counted after the cut, so the movie
        // receives the length but not the text.
        const std::string masked(std::strlen(game->m_szLoginPassword), '*');
        callMovie(kMultiplayerMovie, "update_Password_txt", swfplayer::as_value(masked.c_str()));
    } else if (std::strcmp(m_pendingTextField, "ChangeName_txt") == 0) {
        // A new name is kept at once: nothing later in the menus saves it.
        if (Profile* profile = GetCurrentProfile()) {
            profile->SetPlayerName(entered);
            saveProfile();
            callMovie(kMultiplayerMovie, "update_ChangeName_txt", swfplayer::as_value(profile->GetPlayerName()));
        }
    }
    // Dropping the name ends the entry; otherwise the next frame would take the text over again
    // and pop another page. m_keepLoginFields goes up before popMenu, so it is already set when
    // the page below returns.
    SetPendingTextField(nullptr);
    m_keepLoginFields = true;
    callMovie(kMultiplayerMovie, "popMenu");
}

void GS_MenuMain::Update(int dtMs) {
    // The clock held by a relaunch from the multiplayer results runs again from this frame on.
    GetGameShell().HoldFrameClock(false);
    // The garage loader's deletions and fences do not wait for the device's next frame.
    GarageLoader::RunMainTasks();
    Game* game = Game::GetInstance();
    // The state at the start of the frame. Calls further down may change it, but the tests on `id`
    // keep using this value and see the new state on the next frame.
    const int32_t id = stateId();
    // Notifications of received gifts.
    if (game && !game->m_gifts.empty() && !game->m_bNotificationShown && id != 4) {
        std::string shown = game->m_giftMessage.empty() ? std::string("You receive a gift") : game->m_giftMessage;
        game->m_giftMessage.clear();
        const swfplayer::as_value arg(shown.c_str());
        std::string answer;
        T_SWFManager* m = movies();
        const bool called = m && m->CallMethodForResult(kHudMovie, "_root", "showNotification", &arg, 1, answer);
        // Only the answer "true" counts as shown, and only then does the gift leave the list;
        // otherwise it is offered again on a later frame. While one notification is up the next
        // gift waits until CloseNotification lowers the flag.
        game->m_bNotificationShown = called && answer == "true";
        if (game->m_bNotificationShown) game->m_gifts.pop_back();
    }

    if (m_sceneReady) {
        // One step a frame spreads the setup over several frames. Meanwhile the scene and up to
        // five cameras keep moving, but the return below holds back the base update, placement and
        // turntable until the last step has lowered m_sceneReady.
        RunSetupStep();
        if (auto* manager = dynamic_cast<zorvik::scene::CSceneManager*>(game ? game->GetSceneManager() : nullptr))
            manager->animate(static_cast<float>(dtMs), false);
        for (int n = 0; n < 5; ++n)
            if (SceneCamera* camera = game ? game->GetCamera(n) : nullptr)
                if (camera->GetCameraNode()) camera->Update(dtMs);
        return;
    }

    // A login that was put off waits here until there is a matchmaker to carry it out.
    if (m_loginDeferred && CMatchmaker::GetInstance()) LoginOnline();
    HandleOnlinePlayRequest();
    BaseState::Update(dtMs);
    if (id == 3) menu_main::changeState(5);
    // The box follows its field while the keyboard is up (the window's shape, the camera).
    if (m_pendingTextField)
        if (TextEntryRequest* request = GetMenuTextInput(); request && request->active)
            LocateTextEntryField(*request, m_pendingTextField);
    CopyBackTextEntry();
    if (network().m_bLeaderboardWait) {
        network().m_bLeaderboardWait = false;
        ClearLeaderboard();
    }
    if (COnlineSession* online = COnlineSession::Find())
        if (CNetSession::GetMode() == NET_SESSION_MODE_ONLINE && online->IsLeaderboardAnswered()) FillLeaderboard();

    Profile* profile = GetCurrentProfile();
    CarManager* carList = cars();
    if (id == 5 && profile && carList && m_sortedCars && m_position != m_lastOwnedPosition) {
        const int32_t index = carList->GetCarIndexById(profile->m_selectedCarId);
        // State 5 shows an owned car only. If the profile's selected car is not owned, the last
        // owned one is loaded. This makes the two positions equal, so the test above fails on the
        // next frame and the car is not loaded again and again.
        if (index >= 0 && carList->GetCarState(index) != 3) {
            m_position = m_lastOwnedPosition;
            GarageLoader::Get().SetNoNeighbours(true);
            ShowCar();
            m_needsPlacement = true;
        }
    }
    // A requested placement waits until the car has been taken over, which may take several
    // frames. Only then may the loader fetch the neighbouring cars again.
    if (m_shownCar && m_needsPlacement) {
        PlaceShownCar();
        m_needsPlacement = false;
        m_carArrived = false;
        GarageLoader::Get().SetNoNeighbours(false);
    }
    // The race asked for with a car bought from its alert, on the page it was asked on.
    if (m_raceWhenShownState != -1 && (m_raceWhenShownState != id || m_shownCar)) {
        // The wait ends when the car is there or when the player has left the page, but only the
        // same page starts the race: asked for in state 18 and now in 14, the wish is just
        // dropped. It is cleared before the call, since StartQuickRace may lead to a new one.
        const bool start = m_raceWhenShownState == id;
        m_raceWhenShownState = -1;
        if (start) StartQuickRace();
    }
    if (id == 9) m_fromCareer = true;
    if (id == 35) m_fromCareer = false;
    // OnTouch passes touches to the garage for the same five states. Both lists have to agree, or
    // a page would take drags without turning the car. The other states ease the pitch instead.
    const bool turntableState = id == 14 || id == 15 || id == 16 || id == 18 || id == 19;
    if (turntableState) UpdateTurntable(dtMs);
    // Comes after the placement step above, so a car taken over here is placed on the next frame.
    if (!m_shownCar) TakeOverReadyCar();
    if (!turntableState) UpdatePitchEasing(dtMs);
}

zorvik::scene::ISceneNode* GS_MenuMain::FindSceneNode(const char* name) const {
    Game* game = Game::GetInstance();
    zorvik::scene::ISceneManager* manager = game ? game->GetSceneManager() : nullptr;
    return manager ? manager->getSceneNodeFromName(name) : nullptr;
}

void GS_MenuMain::PlaceShownCar() {
    if (!m_shownCar) return;
    char name[40];
    // Always gives "Car_PositionGarage01_node", since %02d pads the 1 to two digits.
    std::snprintf(name, sizeof name, "Car_PositionGarage%02d_node", 1);
    m_shownCar->PlaceAt(FindSceneNode(name));
    // The car turns by half the turntable's value: a value of 40 gives a yaw of 20.
    m_shownCar->SetYaw(m_turntable.value * 0.5f);
    m_shownCar->SetBodyVisible(true);
    m_shownCar->ClearFrameFlags();
    m_shownCar->AttachToScene();
    m_shownCar->SetNodeVisible(true);
}

void GS_MenuMain::RunSetupStep() {
    Game* game = Game::GetInstance();
    const int32_t id = stateId();
    switch (m_setupStep) {
    case 0:
        if (UnlockManager* unlocks = UnlockManager::FindInstance()) unlocks->ClearPending();
        flash()->SetInt(FlashDataBase::FindVariable("current_event"), -1);
        FillCareerButton();
        break;
    case 1:
        // The first car is built directly with the loader's factory, within this frame. That is
        // done only while the loader is not running and no car is held, so the two cannot both
        // deliver one. States 13, 14 and 51 go without it.
        if (id != 13 && id != 14 && id != 51 && !GarageLoader::Get().IsRunning() && !m_shownCar) {
            CarManager* carList = cars();
            Profile* profile = GetCurrentProfile();
            int32_t index = carList && profile ? carList->GetCarIndexById(profile->m_selectedCarId) : -1;
            // The first car is the one step 2 selects for a profile without a car.
            if (index < 0) index = FirstSortedCarIndex();
            if (carList && carList->GetCarCount() > 0) {
                m_shownCar = GarageLoader::Get().Factory().Build(index, nullptr);
                if (m_shownCar) {
                    m_shownCarIndex = index;
                    m_shownCar->AttachToScene();
                    // The body is hidden until the car stands at its garage node; PlaceShownCar
                    // below makes it visible again.
                    m_shownCar->SetBodyVisible(false);
                    PlaceShownCar();
                    m_carArrived = true;
                }
            }
        }
        break;
    case 2: {
        EnsureSortedCars();
        if (m_shownCar) m_shownCar->SetNodeName("SelectableMenuCar");
        Profile* profile = GetCurrentProfile();
        if (profile && profile->m_selectedCarId == -1) m_position = 0;
        SoundManager* sound = SoundManager::FindInstance();
        // Music 602 is left alone if it is playing already, so coming back to the garage does not
        // start it from the beginning.
        if (sound && sound->GetCurrentMusic() != 602) sound->PlayMusic(602);
        // The car panel shows the car the scene starts with.
        if (m_shownCarIndex >= 0) RefreshCarPanel(m_shownCarIndex);
        break;
    }
    case 3: {
        AddGarageExtras();
        if (zorvik::scene::ISceneNode* grid = FindSceneNode("CarGrid_node")) grid->setVisible(false);
        if (zorvik::scene::ISceneNode* grid = FindSceneNode("CarGrid01_node")) grid->setVisible(false);
        // Textures load without their commit draw while the garage is up (the unload turns it on).
        zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
        if (zorvik::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr)
            driver->setOption(zorvik::video::EDO_FORCE_COMMIT_TEXTURE, false);
        m_pitch = 0.f;
        // No post effect over the garage (this platform has no forced post effects).
        if (sDriverType == 1)
            if (PostEffectManager* effects = game ? game->GetPostEffectManager() : nullptr) effects->SelectEffect(-1);
        // The last step lowers the flag, which lets Update do its normal work from the next frame
        // on. It returns before the increment below, so the counter stays at 0 for the next scene.
        m_sceneReady = false;
        m_setupStep = 0;
        return;
    }
    default:
        break;
    }
    ++m_setupStep;
}

void GS_MenuMain::AddGarageExtras() {
    Game* game = Game::GetInstance();
    auto* manager = dynamic_cast<GameSceneManager*>(game ? game->GetSceneManager() : nullptr);
    if (!manager) return;
    struct Extra {
        const char* node;
        const char* file;
        zorvik::core::vector3df scale;
    };
    static const Extra kExtras[4] = {{"palmtree_node", "anim_palmtrees.bdae", {1.f, 1.f, 1.f}},
                                     {"palmtree_node01", "anim_palmtrees.bdae", {1.f, 1.f, 1.f}},
                                     {"palmtree_node02", "anim_palmtrees.bdae", {1.f, 1.f, 1.f}},
                                     {"projector_node", "projector_new.bdae", {1.f, 1.4f, 1.f}}};
    for (int k = 0; k < 4; ++k) {
        // An extra that is already there is kept, so a second call does not add it twice. A marker
        // node that the scene does not have is passed over.
        if (m_extraNodes[k]) continue;
        zorvik::scene::ISceneNode* at = FindSceneNode(kExtras[k].node);
        if (!at) continue;
        // The absolute transformation is brought up to date before it is read, as the marker may
        // not have been updated since the scene was loaded. The rotation is normalized after its
        // extraction from the matrix, and the scale comes from the table, not from the marker.
        at->updateAbsolutePosition();
        const zorvik::core::vector3df position = at->getAbsolutePosition();
        zorvik::core::quaternion rotation;
        rotation.setFromMatrix(at->getAbsoluteTransformation());
        rotation.normalize();
        m_extraNodes[k] = manager->AddColladaScene(nullptr, kExtras[k].file, 0, &position, &rotation,
                                                   &kExtras[k].scale, true);
    }
}

void GS_MenuMain::RemoveGarageExtras() {
    Game* game = Game::GetInstance();
    auto* manager = dynamic_cast<GameSceneManager*>(game ? game->GetSceneManager() : nullptr);
    for (zorvik::scene::ISceneNode*& node : m_extraNodes) {
        if (node && manager) manager->RemoveSceneNode(node, nullptr);
        // The pointer is cleared even without a scene manager. AddGarageExtras takes a set pointer
        // for a living node and would not create the extra again.
        node = nullptr;
    }
}

void GS_MenuMain::OnTouch(int phase, int x, int y, int slot) {
    BaseState::OnTouch(phase, x, y, slot);
    const int32_t id = stateId();
    // The garage gets every phase of a touch with the point as it came in. The tap sequences below
    // count only phase 0 and need the point turned to the view's orientation, because their
    // rectangles are fractions of the view.
    if (id == 14 || id == 15 || id == 16 || id == 18 || id == 19) OnGarageTouch(phase, x, y, slot);
    if (phase != 0) return;
    int rx = x, ry = y;
    if (Game* game = Game::GetInstance()) game->RotatePointToOrientation(rx, ry);
    TrackTaps(rx, ry);
}

void GS_MenuMain::TrackTaps(int x, int y) {
    Game* game = Game::GetInstance();
    const int32_t now = game ? game->m_nGameTime : 0;
    const int32_t id = stateId();
    if (game && game->m_bDebugFlagA && inside(kDebugToggle, x, y)) game->m_bDebugFlagB = !game->m_bDebugFlagB;

    auto step = [&](int seq, const TapRect* rects) {
        int32_t& count = m_tapCount[seq];
        // The limit applies to the gap between two taps, not to the whole sequence, since each
        // tap, right or wrong, sets the time anew.
        if (count > 0 && now - m_lastTapMs[seq] > kTapTimeoutMs) count = 0;
        // Here `count` is the index of the rectangle expected next, so it must stay below 6: the
        // caller has to reset it when 6 is returned. A wrong tap starts over, but counts as the
        // first if it fits there. For kDebugTaps, two right taps followed by the top left corner
        // again leave the count at 1, and a tap in the centre leaves it at 0.
        if (inside(rects[count], x, y))
            ++count;
        else
            count = inside(rects[0], x, y) ? 1 : 0;
        m_lastTapMs[seq] = now;
        return count;
    };
    if (step(0, kDebugTaps) == 6) {
        m_tapCount[0] = 0;
        if (game) game->m_bDebugFlagA = true;
        playSound(kTapSound);
    }
    if (id == 21) {
        const int32_t count = step(1, kUnlockTaps);
        // The first right tap already sets this flag, and the check for state 11 below reads it;
        // the whole sequence of six is needed only for UnlockEverything.
        if (count == 1) m_unlockAllArmed = true;
        if (count == 6) {
            m_tapCount[1] = 0;
            UnlockEverything();
        }
    }
    if (id == 11 && m_unlockAllArmed && inside(kAcademyRefreshTap, x, y)) {
        NetworkManager& n = network();
        n.RequestAcademyChallenge();
        n.ShowAcademyChallenge();
    }
}

void GS_MenuMain::UnlockEverything() {
    // States are only raised, not lowered. A car below 2 becomes 2, so it can be bought without
    // stars, while an owned one keeps its 3. Items go from 0 to 1, and those in any other state
    // stay as they are.
    if (CareerManager* career = CareerManager::FindInstance()) career->UnlockAllCups();
    if (CarManager* carList = cars())
        for (int i = 0; i < carList->GetCarCount(); ++i)
            if (carList->GetCarState(i) < 2) carList->SetCarState(i, 2);
    if (EventManager* events = EventManager::FindInstance()) events->MakeAllEventsAvailable();
    if (TrackList* tracks = TrackList::GetInstance()) tracks->UnlockAllTracks();
    Game* game = Game::GetInstance();
    if (game) {
        ItemStateList* lists[3] = {game->GetTuningManager(), game->GetSponsorMng(), game->GetDecalsManager()};
        for (ItemStateList* list : lists)
            for (int i = 0; i < list->GetItemCount(); ++i)
                if (list->GetItemState(i) == 0) list->SetItemState(i, 1);
    }
    // The money is set to this amount, not increased by it. It comes before the save, so the
    // profile is written with all the changes made above.
    if (Profile* profile = GetCurrentProfile()) profile->m_money = 10000000;
    saveProfile();
    playSound(kTapSound);
}
