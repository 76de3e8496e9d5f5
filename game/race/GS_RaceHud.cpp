// The race state's HUD wiring: the HUD movie's characters, its values and text fields, the mouse
// routing of the race's movies and the in-game menu.
#include "race/GS_Race.h"

#include "core/AirplayManager.h"
#include "core/Game.h"
#include "core/GameAccessors.h"
#include "core/GamePage.h"
#include "core/HudLayout.h"
#include "core/StateFactory.h"
#include "core/StateStack.h"
#include "menus/FlashDataBase.h"
#include "menus/QuitPrompts.h"
#include "menus/RaceHudPage.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"
#include "profile/Profile.h"
#include "profile/TrophyManager.h"
#include "race/PlayerControl.h"
#include "race/RaceCar.h"
#include "race/ScriptManager.h"
#include "sound/SoundManager.h"
#include "track/TrackScene.h"

#include "swfplayer/character.h"

#include "os.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstring>

namespace {

// Carries the race's state to the HUD movie and the in-game menu, and turns their events back into
// race actions. UpdateHud writes the values into FlashDataBase, copies them from there into the
// movie's text fields, and ends with ApplyHudVisibility, which shows or hides characters as
// HudShownIn decides. The character pointers belong to the loaded movies, so activating a page or
// reloading movies marks them stale and looks them up again. m_menuMode links the two directions:
// the menu handlers set it, while visibility and mouse routing read it. The countdown runs apart,
// keyed to the state and its step.
constexpr int32_t kHudMovieId = 9;
constexpr int32_t kInGameMenuMovieId = 12;
// The pages only the race pages mode uses: preview, tutorial, countdown, HUD, crash views.
constexpr int32_t kFirstFlowPage = 6;
// Both ends belong to the range: StatePage withholds pages 6 to 14 while the race pages are off.
constexpr int32_t kLastFlowPage = 14;
constexpr int32_t kHudPage = 10;
// Leaving a race: a career event goes back to the career menu, any other race to the main menu.
constexpr int32_t kCareerMenuState = 9;
constexpr int32_t kMainMenuState = 5;
// The countdown's voices "3" to "1" (631 to 633) and "go", and the interface's countdown clicks.
constexpr int32_t kCountdownVoice3 = 631;
constexpr int32_t kCountdownVoiceGo = 634;
constexpr int32_t kCountdownClick = 613;
constexpr int32_t kCountdownGoClick = 614;

// HUD variables the race writes, with the HUD movie's text field of the same name.
enum HudVariable : int {
    // Each value is the index passed to FlashDataBase's setters, so a changed number would write a
    // different variable.
    kHudRaceType = 10,
    kHudWrongWay = 12,
    kHudTrophy = 13,
    kHudTrophyState = 14,
    kHudCarSpeed = 16,
    kHudNitroValue = 17,
    kHudPosition = 18,
    kHudLap = 19,
    kHudNitroLevel = 21,
    kHudPrimeText = 23,
    kHudSecText = 24,
    kHudThirdText = 25,
    kHudTimerText = 26,
    kHudLabel1 = 27,
    kHudLabel2 = 28,
    kHudRpm = 31,
    kHudTotalPlayers = 32,
    kHudTotalLaps = 33,
    kHudMiniMap = 37,
    kHudTurnPercent = 38,
};

// Null covers no manager, an unknown movie and one that has not finished loading; callers then
// skip their movie work.
T_SWFMovie* loadedMovie(int32_t id) {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* movie = movies ? movies->GetMovie(id) : nullptr;
    return movie && movie->IsLoaded() ? movie : nullptr;
}

int32_t currentStateId() {
    StateStack* stack = StateStack::FindInstance();
    return stack ? stack->GetCurrentId() : -1;
}

// The cast gives null when the slot is empty or holds another kind of page, so callers test the
// result.
GP_RaceHud* hudPage() { return dynamic_cast<GP_RaceHud*>(sGamePages[kHudPage]); }

// Sets all three panels in one call, so a panel left over from the previous menu page cannot stay
// visible. All false closes the menu.
void showInGameMenuPanels(bool menu, bool customControls, bool controlsPage = false) {
    T_SWFMovie* movie = loadedMovie(kInGameMenuMovieId);
    if (!movie) return;
    if (swfplayer::character* panel = movie->FindCharacter("igm_panel")) panel->set_visible(menu);
    if (swfplayer::character* panel = movie->FindCharacter("custom_panel")) panel->set_visible(customControls);
    if (swfplayer::character* panel = movie->FindCharacter("controls_panel")) panel->set_visible(controlsPage);
}

} // namespace

// Returns a reference to one flag shared by the whole program, so callers switch the mode by
// assigning to the result. It starts off.
bool& GS_Race::RacePagesEnabled() {
    static bool enabled = false;
    return enabled;
}

// The base state sees the key first. The debug keys work only with the race pages off and in a
// state whose page is the HUD page.
void GS_Race::OnKey(int action, int key) {
    BaseState::OnKey(action, key);
    if (UsesRacePages()) return;
    const StateInfo* row = GetStateInfo(currentStateId());
    if (action == 2 && row && row->page == kHudPage) GP_RaceHud::DebugKeys(GameRaceHudEnv());
}

GamePage* GS_Race::StatePage() {
    GamePage* page = BaseState::StatePage();
    // The preview page starts once the track has loaded.
    if (UsesRacePages()) return m_loadStep == kLoadDone ? page : nullptr;
    const StateInfo* row = GetStateInfo(currentStateId());
    const int32_t slot = row ? row->page : 0;
    // A state without a row counts as slot 0, which lies outside the range, so the base's page is
    // kept.
    return slot >= kFirstFlowPage && slot <= kLastFlowPage ? nullptr : page;
}

// Refills every stored character pointer from the HUD movie. Without a loaded movie the field,
// label, root and end screen pointers become null, so none keeps pointing into an old movie.
void GS_Race::LookUpHudCharacters() {
    // Kept before the lookup overwrites it: only by comparing with the old button can the test
    // below tell the HUD's own button from one set elsewhere.
    swfplayer::character* previous = m_hud.continueButton;
    T_SWFMovie* movie = loadedMovie(kHudMovieId);
    LookUpRaceHudCharacters(movie, m_hud);
    // The HUD's continue button, unless another one was set from outside (a test's).
    if (!m_pContinueButton || m_pContinueButton == previous) m_pContinueButton = m_hud.continueButton;
    char path[64];
    for (size_t i = 0; i < std::size(kHudValueFields); ++i) {
        std::snprintf(path, sizeof path, "hud.%s", FlashDataBase::GetVariableName(kHudValueFields[i]));
        m_hudValueFields[i] = movie ? movie->FindCharacter(path) : nullptr;
    }
    for (size_t i = 0; i < std::size(kHudLabels); ++i)
        m_hudLabels[i] = movie ? movie->FindCharacter(kHudLabels[i].path) : nullptr;
    m_pHudRoot = movie ? movie->FindCharacter("hud") : nullptr;
    m_pEndScreen = movie ? movie->FindCharacter("hud.hud_movie_clip_controller.mc_endScreen") : nullptr;
    m_bHudStale = false;
    // Fresh characters do not carry the visibility the race had chosen, so it is applied at once.
    ApplyHudVisibility();
}

// Takes over the last input kind only when the serial shows a new input. Until then m_hudInput
// keeps the value it had.
InputKind GS_Race::HudInputKind() {
    if (const uint32_t serial = GetInputKindSerial(); serial != m_hudInputSerial) {
        m_hudInputSerial = serial;
        m_hudInput = GetLastInputKind();
    }
    return m_hudInput;
}

// The result depends on the arguments alone. States are compared as ranges, so the order of the
// state ids matters. For example, touch input in the race state with no menu and the race pages
// off gives the HUD, the pause button and the live values, but no controls.
GS_Race::HudShown GS_Race::HudShownIn(int32_t stateId, bool racePages, InputKind input, int32_t menuMode) {
    HudShown shown;
    const bool racing = stateId >= kStateLoad && stateId <= kStateSlowMotion;
    const bool touch = input == InputKind::Touch;
    // The pause menu and its controls page are drawn alone.
    const bool menuAlone = menuMode == kMenuInGame || menuMode == kMenuControls;
    shown.hud = !menuAlone;
    // The layout editor shows the controls even without touch input, because they are what the
    // player drags there.
    shown.controls = racePages && racing && !menuAlone && (touch || menuMode == kMenuHudEditor);
    shown.pauseButton = racing && touch && menuMode == kMenuNone;
    shown.liveValues = stateId >= kStateCountdown && stateId <= kStateSlowMotion && menuMode == kMenuNone;
    shown.finalValues = stateId == kStateOutro;
    return shown;
}

void GS_Race::ApplyHudVisibility() {
    const HudShown shown = HudShownIn(currentStateId(), UsesRacePages(), HudInputKind(), m_menuMode);
    if (m_pHudRoot) m_pHudRoot->set_visible(shown.hud);
    for (swfplayer::character* control : {m_hud.wheel, m_hud.brake, m_hud.nitro, m_hud.pedalBrake,
                                          m_hud.pedalBrakeRight, m_hud.nitro2, m_hud.pedal, m_hud.info})
        if (control) control->set_visible(shown.controls);
    if (m_hud.igm) m_hud.igm->set_visible(shown.pauseButton);
    for (size_t i = 0; i < std::size(kHudValueFields); ++i) {
        swfplayer::character* field = m_hudValueFields[i];
        if (!field) continue;
        const int index = kHudValueFields[i];
        // These three fields stay up in the outro as the result; the other values go with the
        // race.
        const bool final = index == kHudFieldPosition || index == kHudFieldTotalPlayers || index == kHudFieldTimer;
        // The position's own flash decides while it runs.
        const bool flashing = index == kHudFieldPosition && shown.liveValues && !PositionShownAt(m_positionFlashMs);
        field->set_visible((shown.liveValues && !flashing) || (shown.finalValues && final));
    }
    for (size_t i = 0; i < std::size(kHudLabels); ++i) {
        // valueField is a place in the kHudValueFields order, not a variable number. A label
        // copies its value's visibility, so this loop must follow the one above; a label also
        // blinks with its value.
        swfplayer::character* value = m_hudValueFields[kHudLabels[i].valueField];
        if (m_hudLabels[i]) m_hudLabels[i]->set_visible(value && value->get_visible());
    }
    // The continue button shows while the end pages wait for it.
    if (m_hud.continueButton) m_hud.continueButton->set_visible(m_bContinue);
    // The end screen ("showEndScreen" shows it) belongs to the results page alone.
    if (m_pEndScreen && currentStateId() != kStateResults) m_pEndScreen->set_visible(false);
}

// Looks the characters up again if they are stale. Mouse handling goes through here so that it
// does not compare against characters of a replaced movie.
const RaceHudCharacters& GS_Race::Hud() {
    if (m_bHudStale) LookUpHudCharacters();
    return m_hud;
}

void GS_Race::OnCameraEvent(bool arrived) {
    m_bCameraEventSeen = true;
    BaseState::OnCameraEvent(arrived);
}

void GS_Race::ActivatePage(bool keepUseStates) {
    // Set before the base activates the page, so that a use of Hud() during activation looks the
    // characters up afresh. If that happened, the flag is clear again and the lookup below is
    // skipped.
    m_bHudStale = true;
    // The countdown's figure is set again on the page's movies.
    m_countdownShown = kCountdownUnset;
    // Cleared before the base call, so a camera event raised during activation still counts as
    // seen.
    m_bCameraEventSeen = false;
    BaseState::ActivatePage(keepUseStates);
    if (m_bHudStale) LookUpHudCharacters();
}

void GS_Race::OnMoviesReloaded() {
    m_bHudStale = true;
    LookUpHudCharacters();
}

// Finds the middle of the steering wheel and gives it to the HUD page too. Without a wheel, x and
// y keep the caller's values.
void GS_Race::UpdateHudClipCenter(float& x, float& y) {
    swfplayer::character* wheel = Hud().wheel;
    if (!wheel) return;
    swfplayer::rect bound;
    wheel->get_bound(&bound);
    // Movie bounds are in twips, 20 to a pixel: edges at 2000 and 3000 give 2500 / 20 = 125.
    x = (bound.m_x_min + bound.m_x_max) * 0.5f / 20.f;
    y = (bound.m_y_min + bound.m_y_max) * 0.5f / 20.f;
    if (GP_RaceHud* page = hudPage()) {
        page->m_wheelCentreX = x;
        page->m_wheelCentreY = y;
    }
}

// Does nothing without game, variables and player car. The variables, trophy and position flash
// are updated even when the HUD movie is not loaded; only the copy into text fields and the
// visibility need it.
void GS_Race::UpdateHud(int dtMs) {
    Game* game = Game::GetInstance();
    FlashDataBase* flash = FlashDataBase::FindInstance();
    RaceCar* player = m_pScene ? m_pScene->GetRaceCar(0) : nullptr;
    if (!game || !flash || !player) return;
    const Profile* profile = GetCurrentProfile();
    flash->SetInt(kHudRaceType, game->m_nRaceType);
    flash->SetBool(kHudWrongWay, (player->m_flagWord & DrivingModel::kFlagWrongWay) != 0);
    // Speed is shown without sign or fraction: -42.7 becomes 42.
    flash->SetInt(kHudCarSpeed, static_cast<int32_t>(std::fabs(player->GetSpeed(false))));
    flash->SetInt(kHudNitroValue, static_cast<int32_t>(player->m_displayedNitro));
    flash->SetInt(kHudPosition, player->m_racePosition);
    // Held between 1 and the lap count: before the first lap it shows 1, and a finished car on lap
    // 4 of 3 shows 3.
    flash->SetInt(kHudLap, std::min(std::max(player->m_lap, 1), game->m_nLapCount));
    flash->SetInt(kHudNitroLevel, player->DrivingModel::m_nitroLevel);
    if (ScriptManager* scripts = ScriptManager::FindInstance()) {
        flash->SetString(kHudPrimeText, scripts->GetMessageLine(0).c_str());
        flash->SetString(kHudSecText, scripts->GetMessageLine(1).c_str());
    }
    const RaceHudFields& fields = game->m_raceHud;
    // Written empty rather than skipped when the gap is off, or the fields would go on showing the
    // last rival.
    flash->SetString(kHudThirdText, fields.showGap ? fields.rivalNameText.c_str() : "");
    flash->SetString(kHudLabel1, fields.showGap ? fields.gapAheadText.c_str() : "");
    flash->SetString(kHudLabel2, fields.showGap ? fields.gapBehindText.c_str() : "");
    // A car that finished shows its own finish time; the race's clock runs on for the others.
    const int32_t shownTime = player->m_raceStatus == kStatusFinished && player->m_finishTimeMs >= 0
                                  ? player->m_finishTimeMs
                                  : player->m_chrono.GetTime();
    char timer[32];
    // Raised to at least 0 before the cast, since a negative time would turn into a huge unsigned
    // one.
    Game::FormatRaceTime(static_cast<uint32_t>(std::max(0, shownTime)), timer);
    flash->SetString(kHudTimerText, timer);
    flash->SetInt(kHudRpm, static_cast<int32_t>(player->m_rpm));
    // The cars still racing: one knocked out leaves the total, as it leaves the ranking.
    flash->SetInt(kHudTotalPlayers, GetActiveRaceCarCount());
    flash->SetInt(kHudTotalLaps, game->m_nLapCount);
    flash->SetBool(kHudMiniMap, profile && profile->m_miniMapOption != 0);
    // Rounded to the nearest whole percent, keeping the sign: -0.256 becomes -26.
    flash->SetInt(kHudTurnPercent, static_cast<int32_t>(std::lround(player->m_touchWheel * 100.f)));
    // Trophies won in the race: one name at a time, each shown at least 3.5 s, while the race runs.
    const int32_t id = currentStateId();
    const bool running = id >= kStateRace && id <= kStateSlowMotion;
    if (running) m_trophyShownMs += dtMs;
    if (running && m_trophyShownMs >= kTrophyAnnounceMs) {
        TrophyManager* trophies = TrophyManager::FindInstance();
        // Taken from the queue only after the previous name has had its time, so trophies won
        // together wait their turn. The timer is not reset when nothing is pending, so a trophy
        // won after a quiet spell appears at once.
        const int32_t trophy = trophies ? trophies->PopPendingTrophy() : -1;
        if (trophy >= 0) {
            TextManager* texts = TextManager::GetInstance();
            const char* name = texts ? texts->GetText(TrophyManager::kFirstNameText + trophy) : nullptr;
            flash->SetString(kHudTrophy, name ? name : "");
            flash->SetInt(kHudTrophyState, 1);
            m_trophyShownMs = 0;
            m_bTrophyShown = true;
        } else if (m_bTrophyShown) {
            // Clears the name once, when its time is up and no other trophy follows;
            // m_bTrophyShown keeps the clearing from being repeated on every update.
            flash->SetString(kHudTrophy, "");
            flash->SetInt(kHudTrophyState, 0);
            m_bTrophyShown = false;
        }
    }

    // A new position flashes; the first one the race shows does not.
    if (player->m_racePosition != m_hudPosition) {
        // A position of 0 means none has been shown yet. The flash loses no time in the update
        // that starts it, as the countdown sits in the other branch.
        if (m_hudPosition != 0) m_positionFlashMs = kPositionFlashMs;
        m_hudPosition = player->m_racePosition;
    } else if (m_positionFlashMs > 0) {
        m_positionFlashMs = std::max(0, m_positionFlashMs - dtMs);
    }

    // The HUD movie's text fields carry the variables' names.
    T_SWFMovie* movie = loadedMovie(kHudMovieId);
    if (!movie) return;
    char path[64];
    char text[64];
    for (int index : kHudValueFields) {
        std::snprintf(path, sizeof path, "hud.%s", FlashDataBase::GetVariableName(index));
        // The variable's current type picks the form: a string is copied as it is, anything else
        // is printed as a whole number.
        const swfplayer::as_value& value = flash->GetValue(index);
        if (index == kHudFieldTrophy && !value.is_string()) {
            // No trophy announced yet: the number the variable starts at is no name.
            movie->SetText(path, "", false);
        } else if (value.is_string()) {
            movie->SetText(path, flash->GetString(index), false);
        } else {
            std::snprintf(text, sizeof text, "%d", static_cast<int>(flash->GetNumber(index)));
            movie->SetText(path, text, false);
        }
    }
    // Comes last because the position flash changed above and decides whether the position is
    // visible.
    ApplyHudVisibility();
}

// Only the last three steps have a figure: three steps before kCountdownSteps gives 3, one step
// before gives 1, and reaching it gives 0, meaning no figure.
int32_t GS_Race::CountdownFigure(int32_t step) {
    const int32_t left = kCountdownSteps - step;
    return left >= 1 && left <= 3 ? left : 0;
}

// Gives the two sound ids for a figure, with -1 for silence. Figure 2 gives voice 631 + 1 = 632
// and click 613; "go" gives 634 and 614; figure 0 leaves both at -1.
void GS_Race::CountdownSounds(int32_t figure, int32_t& voice, int32_t& click) {
    voice = click = -1;
    if (figure >= 1 && figure <= 3) {
        voice = kCountdownVoice3 + (3 - figure);
        click = kCountdownClick;
    } else if (figure == kCountdownGo) {
        voice = kCountdownVoiceGo;
        click = kCountdownGoClick;
    }
}

// Works out the figure from the state, then touches movie and sound only when it has changed.
void GS_Race::UpdateCountdownDisplay(int dtMs) {
    const int32_t id = currentStateId();
    int32_t figure = 0;
    if (id == kStateCountdown) {
        figure = CountdownFigure(m_countdownStep);
        // Refilled on each countdown update, so "go" has its full time when the race state
        // follows. A race state reached without a countdown finds nothing left and shows no "go".
        m_countdownGoLeftMs = kCountdownGoMs;
    } else if (id == kStateRace && m_countdownGoLeftMs > 0) {
        figure = kCountdownGo;
        m_countdownGoLeftMs -= dtMs;
    } else {
        m_countdownGoLeftMs = 0;
    }
    // Runs on most updates with the same figure; without this return the voice and click would
    // start again each time.
    if (figure == m_countdownShown) return;
    m_countdownShown = figure;
    T_SWFMovie* movie = loadedMovie(kHudMovieId);
    if (figure != 0 && movie) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(figure));
        TextManager* texts = TextManager::GetInstance();
        const char* go = texts ? texts->GetText(kCountdownGoText) : nullptr;
        movie->SetText("hud.mc_countdown.txt_count", figure == kCountdownGo ? (go ? go : "") : text, false);
    }
    if (swfplayer::character* clip = movie ? movie->FindCharacter("hud.mc_countdown") : nullptr)
        clip->set_visible(figure != 0);
    int32_t voice = -1, click = -1;
    // Outside the movie checks, so the countdown is heard even when the HUD movie is not loaded.
    CountdownSounds(figure, voice, click);
    if (SoundManager* sound = SoundManager::FindInstance())
        for (int32_t soundId : {voice, click})
            if (soundId >= 0) sound->PlaySound(soundId, false, 0, false);
}

// The blink starts dark: in the first kPositionBlinkMs the quotient is 0 and the position is
// hidden, in the next it is 1 and shown, and so on. With no flash time left it is shown.
bool GS_Race::PositionShownAt(int32_t flashLeftMs) {
    if (flashLeftMs <= 0) return true;
    const int32_t elapsed = std::max(0, kPositionFlashMs - flashLeftMs);
    return (elapsed / kPositionBlinkMs) % 2 == 1;
}

void GS_Race::OnFlashMouseEvent(const MenuEvent* event) {
    if (!event) return;
    // The event arrives const, but its handled mark has to be set on the caller's own record, not
    // on a copy.
    auto* record = const_cast<MenuEvent*>(event);
    // The layout editor takes every mouse event, so dragging a button does not also press it.
    if (m_menuMode == kMenuHudEditor) {
        DragHudButton(*record);
        return;
    }
    // The null test matters: when the movie has no such button, an event without a character would
    // otherwise match it.
    if (event->character && event->character == Hud().igm) {
        // The menu opens only from the running race with no menu up. The event is marked handled
        // either way, so the page does not receive clicks on this button.
        if (event->type == RenderFXEvent::CLICKED && m_menuMode == kMenuNone && currentStateId() == kStateRace)
            OpenInGameMenu();
        record->handled = true;
        return;
    }
    if (event->character && event->character == Hud().info) {
        // Reacts to the press, where the pause button waits for the full click.
        if (event->type == RenderFXEvent::PRESS)
            if (GP_RaceHud* page = hudPage()) page->RequestCameraSwitch();
        record->handled = true;
        return;
    }
    if (m_page) m_page->OnFlashMouseEvent(event);
}

void GS_Race::OpenInGameMenu() {
    SetPaused(true);
    m_menuMode = kMenuInGame;
    showInGameMenuPanels(true, false);
    ApplyHudVisibility();
}

// The mode is cleared before visibility is applied, since HudShownIn hides the HUD while the menu
// mode stands.
void GS_Race::CloseInGameMenu() {
    m_menuMode = kMenuNone;
    showInGameMenuPanels(false, false);
    ApplyHudVisibility();
    ResumeWithCarControl(1, true);
    // The speed unit may have changed in the menu.
    if (CAirplayManager* airplay = CAirplayManager::FindInstance()) airplay->SetUnits();
    if (RaceCar* player = m_pScene ? m_pScene->GetRaceCar(0) : nullptr) {
        // The cap comes before the sync, so the visuals follow the capped inputs.
        player->CapInputs(player->GetRestartInputCap());
        player->SyncInputVisuals();
    }
}

// Fills the controls page's texts for the device in use. It may be called repeatedly: it returns
// early unless that page is open and the device, control type or language differs from what is
// shown.
void GS_Race::UpdateControlsPage() {
    if (m_menuMode != kMenuControls) return;
    T_SWFMovie* movie = loadedMovie(kInGameMenuMovieId);
    if (!movie) return;
    const DriveDevice device = DriveDeviceOf(HudInputKind(), LastTouchFromMouse());
    const Profile* profile = GetCurrentProfile();
    int32_t type = profile ? profile->GetControlType() : 0;
    // The scheme the car will take from the device when the race runs on.
    RaceCar* player = m_pScene ? m_pScene->GetRaceCar(0) : nullptr;
    // Without a player control the profile's control type stands unadjusted.
    if (const PlayerControl* control = player ? player->GetPlayerControl() : nullptr)
        type = ControlTypeOnDevice(type, device, control->DriveKind());
    TextManager* texts = TextManager::GetInstance();
    const int32_t shown[3] = {static_cast<int32_t>(device), type, texts ? texts->GetLanguageIndex() : 0};
    if (std::equal(std::begin(shown), std::end(shown), std::begin(m_controlsShown))) return;
    std::copy(std::begin(shown), std::end(shown), std::begin(m_controlsShown));
    const TextLookup text = GameTextLookup();
    movie->SetText("controls_panel.txt_controls_device",
                   text(drivetext::kFirstDevice + static_cast<uint32_t>(device)).c_str(), false);
    char path[48];
    // One text field per drive action, numbered from 0, so the movie's txt_keys fields must follow
    // the DriveAction order.
    for (int32_t i = 0; i < kDriveActionCount; ++i) {
        std::snprintf(path, sizeof path, "controls_panel.txt_keys_%d", static_cast<int>(i));
        movie->SetText(path, ControlsText(static_cast<DriveAction>(i), device, type, text).c_str(), false);
    }
}

void GS_Race::OnFlashEvent(const char* name, swfplayer::as_object* arguments) {
    BaseState::OnFlashEvent(name, arguments);
    // The options opened from the race show the race alone.
    if (name && std::strcmp(name, "Option Menu") == 0)
        if (CAirplayManager* airplay = CAirplayManager::FindInstance()) airplay->SetLayoutMode(5);
    // Button clicks count only while a menu mode is set, so those from other pages are left to the
    // base state.
    if (!name || std::strcmp(name, "buttonClick") != 0 || m_menuMode == kMenuNone) return;
    FlashDataBase* flash = FlashDataBase::FindInstance();
    // The event carries only "buttonClick"; the pressed button's name is read from string variable
    // 0.
    const char* button = flash ? flash->GetString(0) : "";
    if (std::strcmp(button, "resume_btn") == 0) {
        CloseInGameMenu();
    } else if (std::strcmp(button, "restart_btn") == 0) {
        showInGameMenuPanels(false, false);
        SetPaused(false);
        RestartRace(true);
    } else if (std::strcmp(button, "return_btn") == 0) {
        // Leaving gives the race up: the player is asked first; the menu stays open meanwhile.
        AskToLeaveRace([] {
            // The answer comes later, so the race is looked up again instead of being captured.
            // Nothing happens unless it is still the top state with its menu open.
            GS_Race* race = GS_Race::FindInstance();
            StateStack* stack = StateStack::FindInstance();
            if (!race || !stack || stack->GetTop() != race || race->m_menuMode != kMenuInGame) return;
            zorvik::os::Log::writef(1, "GS_Race: the player leaves the race");
            showInGameMenuPanels(false, false);
            race->SetPaused(false);
            race->m_menuMode = kMenuNone;
            const Game* game = Game::GetInstance();
            ChangeState(game && game->m_bEventRace ? kCareerMenuState : kMainMenuState, true, true);
        });
    } else if (std::strcmp(button, "custom_controls_btn") == 0) {
        // The input device picks the page: either the editor for moving the HUD buttons or the
        // list of controls.
        if (ControlsOpenTheLayoutEditor(DriveDeviceOf(HudInputKind(), LastTouchFromMouse()))) {
            m_menuMode = kMenuHudEditor;
            showInGameMenuPanels(false, true);
        } else {
            m_menuMode = kMenuControls;
            // No device has the number -1, so the next call rewrites the texts even if nothing
            // changed since the last visit. The mode must be set first, as UpdateControlsPage
            // returns without it.
            m_controlsShown[0] = -1;
            UpdateControlsPage();
            showInGameMenuPanels(false, false, true);
        }
    } else if (std::strcmp(button, "back_controls_btn") == 0) {
        m_menuMode = kMenuInGame;
        showInGameMenuPanels(true, false);
    } else if (std::strcmp(button, "back_custom_controls_btn") == 0) {
        // The editor's own back button stores the layout; the controls page's back button above
        // has nothing to store.
        SaveHudLayout();
        m_menuMode = kMenuInGame;
        showInGameMenuPanels(true, false);
    } else if (std::strcmp(button, "reset_controls_pos_btn") == 0) {
        // The mode stays as it is, so the player remains in the editor after a reset.
        ResetHudLayout();
    } else {
        // An unknown button changes nothing, so it skips the visibility update and the log line.
        return;
    }
    ApplyHudVisibility();
    zorvik::os::Log::writef(1, "GS_Race: in-game menu %s", button);
}
