/*
 * Runs the three screens after a race and picks the career event that follows. The result page
 * counts the earned money up line by line in the Flash movie; its Next button then leads to state
 * 52, 53 or, when an unlock is waiting, 51. The other two pages fill the end-of-race movie once on
 * activation and afterwards answer button clicks. Pages and movies share the Flash database:
 * clicks arrive there as a button index, while money texts, the chosen cup and event and the track
 * id are written back to it.
 */
#include "menus/RaceResultPages.h"

#include "menus/FlashDataBase.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"

#include "core/Game.h"
#include "net/CNetworkClock.h"
#include "profile/CareerManager.h"
#include "profile/EventManager.h"
#include "profile/GameTracking.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "race/ResultManager.h"
#include "track/TrackList.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_native.h"
#include "swfplayer/character.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kResultMovie = 13;
// The end-of-race movie sits in two slots, one for each page that uses it, which is why hideRate
// is sent to both.
constexpr int32_t kNextEventMovie = 16;
constexpr int32_t kSummaryMovie = 17;
constexpr int32_t kTrackPack = 5;

// Name and country text index of track ids 1..12 (pack TrackSelectionMenu).
constexpr int32_t kTrackTexts[12][2] = {{12, 24}, {19, 31}, {13, 25}, {15, 27}, {16, 28}, {14, 26},
                                        {20, 32}, {17, 29}, {18, 30}, {23, 35}, {22, 34}, {21, 33}};

// Result type -> the Flash variable of its money line.
const char* const kMoneyVariables[8] = {"prize_cash",   "takedown_cash", "drif_cash",      "jump_cash",
                                        "wrecked_cash", "other_cash",    "totalRace_cash", "totalCareer_cash"};

// The type must lie in 0..7 because it indexes the table directly. Activate loops over exactly
// that range, and Update passes its counter up to 6 and then 7.
const char* moneyVariable(int32_t type) { return kMoneyVariables[type]; }

// Values of the Flash database's click index, as clickedButton returns it. The next-event and
// summary pages share kToCareerMenu and kRetry.
enum Button : int32_t {
    kResultNext = 69,
    kBackToMain = 70,
    kNextEvent = 74,
    kToCareerMenu = 80,
    kToMainMenu = 81,
    kRetry = 82,
};

FlashDataBase* flash() { return FlashDataBase::ManageInstance(); }

void setFlashString(const char* variable, const std::string& text) {
    flash()->SetString(FlashDataBase::FindVariable(variable), text.c_str());
}

double flashNumber(const char* variable) { return flash()->GetNumber(FlashDataBase::FindVariable(variable)); }

// Without a text manager the amount still appears, as plain digits.
std::string moneyText(int32_t amount) {
    std::string out;
    if (TextManager* texts = TextManager::GetInstance())
        texts->FormatMoney(amount, out, 2);
    else
        out = std::to_string(amount);
    return out;
}

// Gives an empty string for a negative id, a missing text manager or a missing text, so the result
// can go to a movie unchecked.
const char* text(int32_t id) {
    TextManager* texts = TextManager::GetInstance();
    const char* t = texts && id >= 0 ? texts->GetText(id) : nullptr;
    return t ? t : "";
}

// The event itself carries no button: the index is read from the database, so it has to be stored
// there before the event arrives. Other events give -1, which matches no Button value.
int32_t clickedButton(const char* name) {
    if (!name || std::strcmp(name, "buttonClick") != 0) return -1;
    return flash()->GetButtonIndex(FV_BUTTON_CLICK);
}

namespace race_result_pages {

void changeState(int32_t id) {
    if (Game* game = Game::GetInstance()) game->ChangeState(id, false, true);
}

} // namespace race_result_pages

void callRoot(int32_t movie, const char* method, const swfplayer::as_value* args, int32_t count) {
    if (T_SWFManager* movies = T_SWFManager::FindInstance()) movies->CallMethod(movie, "_root", method, args, count);
}

// The end-of-race movie serves both pages: each shows the buttons it answers (the next-event page
// has no way to the main menu, the summary no next event).
void showEndRaceButtons(int32_t movieId, bool nextEvent) {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* movie = movies ? movies->GetMovie(movieId) : nullptr;
    if (!movie) return;
    if (swfplayer::character* button = movie->FindCharacter("btn_next_event")) button->set_visible(nextEvent);
    if (swfplayer::character* button = movie->FindCharacter("btn_to_main_menu")) button->set_visible(!nextEvent);
}

swfplayer::as_value textValue(const char* t) {
    swfplayer::as_value v;
    v.set_string(t ? t : "");
    return v;
}

// The track id stored first in a track list row's header; -1 without one.
int32_t trackIdOfIndex(int32_t index) {
    // A row counts once it is loaded. The -1 passes on through GetTrackNameText and
    // GetTrackCountryText to text(), which turns it into an empty string.
    TrackList* tracks = TrackList::FindInstance();
    const TrackInfo* info = tracks ? tracks->GetTrackInfo(index) : nullptr;
    return info && info->m_bLoaded ? info->m_header[0] : -1;
}

void nativeRateYes(const swfplayer::fn_call&) { AnswerRatePrompt(0); }
void nativeRateNo(const swfplayer::fn_call&) { AnswerRatePrompt(1); }
void nativeRateLater(const swfplayer::fn_call&) { AnswerRatePrompt(2); }
// Asking is not a plain query: a true answer also raises the profile's rate counter, so a second
// call can give false.
void nativeGetRate(const swfplayer::fn_call& fn) { fn.result->set_bool(IsRatePromptDue()); }

// The result page registers YES and LATER in capitals, the end-of-race pages in mixed case;
// NativeRateNO is spelled the same for both.
void registerRateNatives(bool upperCase) {
    swfplayer::register_native_function(upperCase ? "NativeRateYES" : "NativeRateYes", nativeRateYes);
    swfplayer::register_native_function("NativeRateNO", nativeRateNo);
    swfplayer::register_native_function(upperCase ? "NativeRateLATER" : "NativeRateLater", nativeRateLater);
}

} // namespace

// The pack goes in the upper 16 bits and the text index in the lower ones: track 1 has name text 5
// << 16 | 12 = 327692 and country text 327704.
int32_t GetTrackNameText(int32_t trackId) {
    if (trackId < 1 || trackId > 12) return -1;
    return kTrackPack << 16 | kTrackTexts[trackId - 1][0];
}

int32_t GetTrackCountryText(int32_t trackId) {
    if (trackId < 1 || trackId > 12) return -1;
    return kTrackPack << 16 | kTrackTexts[trackId - 1][1];
}

// One shared instance, created on first use with an empty function, so openStoreReviewPage is
// tested before it is called.
ResultPageHooks& GetResultPageHooks() {
    static ResultPageHooks hooks;
    return hooks;
}

bool StartNextCareerEvent() {
    Game* game = Game::GetInstance();
    if (!game) return false;
    CNetworkClock* clock = CNetworkClock::FindInstance();
    if (clock && clock->IsNetworkGameActive()) {
        race_result_pages::changeState(11);
        game->m_bNetworkReturn = true;
        return false;
    }
    if (!game->m_bEventRace) {
        race_result_pages::changeState(3);
        return false;
    }
    CareerManager* career = game->GetCareerManager();
    EventManager* events = game->GetEventManager();
    int32_t cup = static_cast<int32_t>(flashNumber("selectedCup"));
    const int32_t position = career->FindNextEvent(cup, false);
    // The cup and event id are stored before the event is checked, so they have changed even when
    // this returns false with state 3.
    game->m_nCurrentCup = career->GetCupId(cup);
    game->m_nEventId = career->GetCupEventId(cup, position);
    const int32_t event = events->FindEvent(game->m_nEventId);
    if (event < 0 || events->GetEventState(event) == 0) {
        race_result_pages::changeState(3);
        return false;
    }
    // Two forms of the same event are kept apart: selectedEvent takes the index in the event list,
    // while current_event takes the event id less one, so id 5 is stored as 4.
    flash()->SetNumber(FlashDataBase::FindVariable("selectedEvent"), event);
    flash()->SetNumber(FlashDataBase::FindVariable("selectedCup"), cup);
    flash()->SetNumber(FV_TRACK_ID, events->GetEventTrackId(event));
    game->SetRaceType(events->GetEventRaceType(event), event);
    flash()->SetNumber(FlashDataBase::FindVariable("current_event"), game->m_nEventId - 1);
    race_result_pages::changeState(9);
    return true;
}

bool IsRatePromptDue() {
    Profile* profile = GetCurrentProfile();
    CareerManager* career = CareerManager::FindInstance();
    if (!profile || !career) return false;
    return IsRatePromptDue(career->GetEventStarsTotal(), profile->m_rateCounter);
}

// The limit rises with the counter: at counter 0 the prompt is due from 31 stars, then the counter
// becomes 1 and the next is due from 81. Exactly 30 or 80 stars are not enough.
bool IsRatePromptDue(int32_t eventStars, int32_t& rateCounter) {
    if (eventStars <= 30 + 50 * rateCounter) return false;
    rateCounter += 1;
    return true;
}

// Yes and no add 10 to the counter, putting the next prompt 500 stars further off; later leaves
// just the 1 added when the prompt came due. From counter 1, a no gives 11 and a limit of 580
// stars. Numbers outside 0..2 are ignored.
void AnswerRatePrompt(int32_t answer) {
    static const int32_t kValues[3] = {14540, 14541, 14542};
    if (answer < 0 || answer > 2) return;
    TrackEvent(14534, 0, kValues[answer]);
    std::printf("%i \n", 12 + answer);
    std::fflush(stdout);
    callRoot(kNextEventMovie, "hideRate", nullptr, 0);
    callRoot(kSummaryMovie, "hideRate", nullptr, 0);
    if (answer == 0) {
        const ResultPageHooks& hooks = GetResultPageHooks();
        if (hooks.openStoreReviewPage) hooks.openStoreReviewPage();
    }
    if (answer <= 1)
        if (Profile* profile = GetCurrentProfile()) profile->m_rateCounter += 10;
}

// ---- the result screen ----

void GP_RaceResult::Activate() {
    m_elapsed = m_startDelay = m_counter = m_step = 0;
    ResultManager::ManageInstance();
    // Update skips lines whose amount is 0, so the zero written here is what they go on showing.
    for (int32_t type = 0; type < 8; ++type) setFlashString(moneyVariable(type), moneyText(0));
    const swfplayer::as_value args[2] = {swfplayer::as_value(true), swfplayer::as_value(true)};
    callRoot(kResultMovie, "startCounters", args, 2);
    registerRateNatives(true);
}

void GP_RaceResult::Update(int dtMs) {
    // The delay starts at 0 and counts as running until it is negative, so the first update with
    // time in it is used up here and the counting begins on the one after.
    if (m_startDelay >= 0) {
        m_startDelay -= dtMs;
        return;
    }
    m_elapsed += dtMs;
    ResultManager* results = ResultManager::ManageInstance();
    // Holds until the first step is taken or the first line is skipped, so the movie can get this
    // call on several updates in a row.
    if (m_counter == 0 && m_step == 0) {
        const swfplayer::as_value args[2] = {swfplayer::as_value(false), swfplayer::as_value(false)};
        callRoot(kResultMovie, "startCounters", args, 2);
    }
    if (m_counter <= 6) {
        // Turns time into steps of 33 ms and keeps the rest for the next update: 100 ms gives
        // three steps and leaves 1 ms.
        while (m_elapsed >= 34) {
            m_elapsed -= 33;
            m_step += 1;
        }
        int32_t amount = results->GetResult(m_counter);
        // Passes over lines with nothing earned so that they cost no time. The counter can reach 7
        // here, which is why it is tested again before a line is written.
        while (amount == 0 && m_counter < 7) {
            m_elapsed = 0;
            m_counter += 1;
            amount = results->GetResult(m_counter);
        }
        // The line grows by fifteenths: an amount of 1000 at step 8 shows 533. The cap at 1.0
        // keeps a long frame, which may jump past step 15, from showing more than was earned.
        const double part = std::min(static_cast<double>(m_step) / 15.0, 1.0);
        const int32_t shown = static_cast<int32_t>(std::trunc(static_cast<double>(amount) * part));
        if (m_counter <= 6) setFlashString(moneyVariable(m_counter), moneyText(shown));
        // Step 15 already shows the full amount; step 16 moves on to the next line, about half a
        // second after this one began.
        if (m_step >= 16) {
            m_step = 0;
            m_counter += 1;
        }
    }
    // The last total is written in one go, without counting up. Moving the counter to 8 keeps this
    // from running again on later updates.
    if (m_counter == 7) {
        setFlashString(moneyVariable(7), moneyText(results->GetResult(7)));
        const swfplayer::as_value args[2] = {swfplayer::as_value(true), swfplayer::as_value(false)};
        callRoot(kResultMovie, "startCounters", args, 2);
        m_counter = 8;
    }
}

void GP_RaceResult::OnFlashEvent(const char* name, swfplayer::as_object* arguments) {
    (void)arguments;
    const int32_t button = clickedButton(name);
    Game* game = Game::GetInstance();
    if (button == kBackToMain) {
        race_result_pages::changeState(3);
    } else if (button == kResultNext && game) {
        // A waiting unlock comes before the next event. The flag is cleared on the way out,
        // otherwise each later Next would lead to state 51 again.
        const int unlock = FlashDataBase::FindVariable("unlock_required");
        if (flash()->GetBool(unlock)) {
            race_result_pages::changeState(51);
            flash()->SetBool(unlock, false);
            return;
        }
        // The next-event page needs a career race, a success and a further event; failing one of
        // these, the summary follows.
        int32_t cup = -1;
        const bool next = game->m_bEventRace && game->m_bRaceSuccess &&
                          game->GetCareerManager()->FindNextEvent(cup, true) >= 0;
        race_result_pages::changeState(next ? 52 : 53);
    }
}

// ---- the next career event ----

GP_NextEvent::GP_NextEvent() {
    // The end-of-race movie asks at its first frame, before the page is activated, whether to
    // show its prompt.
    swfplayer::register_native_function("NativeGetRate", nativeGetRate);
}

void GP_NextEvent::Activate() {
    showEndRaceButtons(kNextEventMovie, true);
    Game* game = Game::GetInstance();
    if (!game || !game->m_bEventRace) return;
    CareerManager* career = game->GetCareerManager();
    EventManager* events = game->GetEventManager();
    int32_t cup = static_cast<int32_t>(flashNumber("selectedCup"));
    // Runs the same search as StartNextCareerEvent but stores nothing in the game or the database:
    // the event is shown here and chosen when the button is pressed.
    const int32_t position = career->FindNextEvent(cup, false);
    const int32_t event = events->FindEvent(career->GetCupEventId(cup, position));
    int32_t track = -1, raceType = -1;
    if (event >= 0 && events->GetEventState(event) != 0) {
        track = events->GetEventTrackId(event);
        raceType = events->GetEventRaceType(event);
    }
    // Read and cleared together, so the unlock text goes with one showing of the page.
    const bool unlocks = events->NewUnlockFlag != 0;
    events->NewUnlockFlag = 0;
    // Without an event there is no track row: the track texts stay empty.
    const swfplayer::as_value args[7] = {
        swfplayer::as_value(1),
        swfplayer::as_value(track),
        textValue(text(GetTrackNameText(track))),
        swfplayer::as_value(raceType),
        textValue(event >= 0 ? events->GetEventRaceTypeName(event) : ""),
        textValue(text(GetTrackCountryText(track))),
        textValue(text(unlocks ? 393515 : 393514)),
    };
    callRoot(kNextEventMovie, "set_next_event_grp", args, 7);
    registerRateNatives(false);
}

void GP_NextEvent::OnFlashEvent(const char* name, swfplayer::as_object* arguments) {
    (void)arguments;
    const int32_t button = clickedButton(name);
    Game* game = Game::GetInstance();
    if (button == kNextEvent) {
        // A failed start keeps the state it asked for (the multiplayer menu or the main menu).
        if (StartNextCareerEvent()) race_result_pages::changeState(38);
    } else if (button == kToCareerMenu) {
        race_result_pages::changeState(game && game->m_bEventRace ? 9 : 5);
    } else if (button == kRetry) {
        // Retry leaves the chosen event alone and asks for state 38 straight away, without
        // StartNextCareerEvent.
        race_result_pages::changeState(38);
    }
}

// ---- the race summary ----

void GP_RaceSummary::Activate() {
    showEndRaceButtons(kSummaryMovie, false);
    Game* game = Game::GetInstance();
    if (!game) return;
    int32_t mode = 0;
    if (game->m_bEventRace) {
        // The completion message is tested before the finished cup: a win that completes both
        // would otherwise leave for state 9 without showing it.
        CareerManager* career = game->GetCareerManager();
        Profile* profile = GetCurrentProfile();
        if (profile && profile->m_completionMessageShown == 0 && career->GetCompletionPercent() == 100) {
            // Set before the save so that the stored profile carries it and the message is not
            // repeated.
            profile->m_completionMessageShown = 1;
            if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
            mode = 3;
        } else if (game->m_bRaceSuccess && career->IsCupCompleted(career->FindCup(game->m_nCurrentCup))) {
            // A cup just finished leaves nothing to sum up, so the page moves on without filling
            // the movie. FindCup is needed because m_nCurrentCup holds a cup id, not an index.
            race_result_pages::changeState(9);
            return;
        } else {
            mode = 2;
        }
    }
    // m_nCurrentTrack is a row of the track list, while the text tables go by track id, hence the
    // conversion.
    const int32_t track = trackIdOfIndex(game->m_nCurrentTrack);
    const swfplayer::as_value args[6] = {
        swfplayer::as_value(mode),
        swfplayer::as_value(track),
        textValue(text(GetTrackNameText(track))),
        swfplayer::as_value(game->m_nRaceType),
        textValue(GetRaceTypeText(static_cast<uint32_t>(game->m_nRaceType))),
        textValue(text(GetTrackCountryText(track))),
    };
    callRoot(kSummaryMovie, "set_next_event_grp", args, 6);
    registerRateNatives(false);
}

void GP_RaceSummary::OnFlashEvent(const char* name, swfplayer::as_object* arguments) {
    (void)arguments;
    const int32_t button = clickedButton(name);
    Game* game = Game::GetInstance();
    // Both menu buttons act alike: state 9 after a career race, 5 otherwise.
    if (button == kToCareerMenu || button == kToMainMenu)
        race_result_pages::changeState(game && game->m_bEventRace ? 9 : 5);
    else if (button == kRetry)
        race_result_pages::changeState(38);
}
