/*
 * Plays a Flash loading movie over the screen, with all of its state in one process-wide record.
 * ShowLoadingScreen drops whatever movies were up, loads new ones, hands the texts to the movie's
 * script and starts the loading music. From then on the plain variant is drawn by loaders calling
 * RefreshLoadingScreenNow, which runs a whole frame of its own, while the race variant is drawn by
 * RenderLoadingScreen inside the caller's frame. HideLoadingScreen unloads the movies and has the
 * driver set its state again, at once or, if the application is inactive, later through
 * ApplyPendingDriverReset.
 */
#include "core/LoadingScreen.h"

#include "core/Game.h"
#include "core/GameShell.h"

#include "menus/FlashDataBase.h"
#include "menus/RaceResultPages.h"
#include "menus/SWFTables.h"
#include "menus/T_SWFManager.h"
#include "menus/TextManager.h"
#include "net/NetworkManager.h"
#include "profile/EventManager.h"
#include "render/LoadingScreenHook.h"
#include "sound/SoundManager.h"
#include "track/TrackList.h"

#include "IDevice.h"
#include "os.h"
#include "swfplayer/root.h"
#include "video/IRenderTarget.h"
#include "video/IVideoDriver.h"

#include <cstdio>
#include <string>

namespace {

// Both the shortest gap between two refreshes and the time the movie advances at each draw.
constexpr uint32_t kRefreshMs = 100;
constexpr int32_t kLoadingMusic = 606;
constexpr uint32_t kGoalAmountColour = 0xFFCC00;
// Text pack 6: the goals' labels by goal level, and the goals' heading.
constexpr int32_t kGoalLabelBase = 0x60158;
constexpr int32_t kGoalsHeading = 0x60157;
// The race variants pass 12 arguments to the movie's script and the plain one 13 empty strings.
constexpr int kArgumentCount = 12;
constexpr int kPlainArgumentCount = 13;

LoadingScreenRecord& record() {
    static LoadingScreenRecord r;
    return r;
}

uint32_t now() {
    const LoadingScreenHooks& hooks = GetLoadingScreenHooks();
    return hooks.now ? hooks.now() : zorvik::os::Timer::getRealTime();
}

bool appActive() {
    const LoadingScreenHooks& hooks = GetLoadingScreenHooks();
    return hooks.appActive ? hooks.appActive() : GetGameShell().IsAppActive();
}

bool externalDisplay() {
    const LoadingScreenHooks& hooks = GetLoadingScreenHooks();
    return hooks.externalDisplay ? hooks.externalDisplay() : GetGameShell().IsExternalDisplayConnected();
}

zorvik::video::IVideoDriver* driver() {
    Game* game = Game::GetInstance();
    zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
    return device ? device->getVideoDriver() : nullptr;
}

void resetDriverCaches() {
    if (zorvik::video::IVideoDriver* d = driver()) d->restoreState();
}

// The device movie over the whole current render target.
void fitToTarget(T_SWFMovie& movie) {
    // The target is looked up before each draw, so a change of its size is followed. Without a
    // target the movie keeps the viewport it had.
    zorvik::video::IVideoDriver* d = driver();
    zorvik::video::IRenderTarget* target = d ? d->getCurrentRenderTarget() : nullptr;
    if (!target) return;
    const int32_t w = target->getSize().Width;
    const int32_t h = target->getSize().Height;
    movie.SetViewport(0, 0, w, h);
    movie.SetViewportScaled(0, 0, w, h, RenderFX::FIT_STRETCH);
}

// A negative id, a missing text manager and an unknown text all give "", so callers can build a
// std::string from the result unchecked.
const char* text(int32_t id) {
    TextManager* texts = TextManager::GetInstance();
    const char* t = texts && id >= 0 ? texts->GetText(id) : nullptr;
    return t ? t : "";
}

std::string trackName(int32_t trackId) { return text(GetTrackNameText(trackId)); }

int32_t trackIndex(int32_t trackId) {
    TrackList* tracks = TrackList::FindInstance();
    return tracks ? tracks->FindTrack(trackId) : -1;
}

void loadMovie(T_SWFMovie& movie, int32_t id) {
    // An id without a table row leaves the movie as it was. The file name is stored before loading
    // and stays even when the load fails.
    const SwfMovieRecord* row = GetSwfMovieRecordById(id);
    if (!row) return;
    movie.m_fileName = row->file;
    if (!movie.Load(row->file))
        zorvik::os::Log::writef(2, "LoadingScreen: %s did not load; the screen stays black", row->file);
}

void callInit(const swfplayer::as_value* args, int count) {
    GetLoadingMovie().CallMethod("_root", "initLoadingScreen", args, count);
}

// Label and amount of one goal level; both empty for no goal (-1).
void goalTexts(int32_t event, int32_t level, std::string& label, std::string& amount) {
    label.clear();
    amount.clear();
    if (level < 0) return;
    // The labels lie in level order from the base id: level 2 reads text 0x6015A.
    label = text(kGoalLabelBase + level);
    EventManager* events = EventManager::FindInstance();
    TextManager* texts = TextManager::GetInstance();
    const int32_t threshold = events ? events->GetGoalThreshold(event, level) : 0;
    if (texts) {
        // The number is formatted into amount first and that same string is then wrapped in the
        // colour. Without a text manager the plain number is used.
        texts->FormatInt(threshold, amount, false);
        texts->WrapFontColor(amount, kGoalAmountColour);
    } else {
        amount = std::to_string(threshold);
    }
}

// Each lookup depends on the one before, and -1 stands for "not found" throughout. A missing event
// therefore ends in empty goal and tip texts instead of stopping the screen.
void initEventRace(Game& game) {
    EventManager* events = EventManager::FindInstance();
    const int32_t event = events ? events->FindEvent(game.m_nEventId) : -1;
    const int32_t trackId = events && event >= 0 ? events->GetEventTrackId(event) : -1;
    const int32_t t = trackIndex(trackId);
    // Asking from -1 gives the first goal level and asking from g1 the one after it, so at most
    // two goals appear.
    const int32_t g1 = events && event >= 0 ? events->GetNextGoalLevel(event, -1) : -1;
    const int32_t g2 = events && event >= 0 && g1 >= 0 ? events->GetNextGoalLevel(event, g1) : -1;
    std::string label1, amount1, label2, amount2;
    goalTexts(event, g1, label1, amount1);
    goalTexts(event, g2, label2, amount2);
    auto title = [](const std::string& label, const std::string& amount) {
        // Without a goal the title is empty, not a lone space.
        return label.empty() ? std::string() : label + " " + amount;
    };
    const std::string title1 = title(label1, amount1);
    const std::string title2 = title(label2, amount2);
    const int32_t tip = events && event >= 0 ? events->PickIntroTextId(event) : -1;
    const std::string tipText = text(tip);
    const std::string name = trackName(trackId);
    const std::string typeName = GetRaceTypeText(static_cast<uint32_t>(game.m_nRaceType));
    // The script reads these by position: tip, track name, track index, race type and its name,
    // two label and amount pairs, then the heading. The strings are named locals so that their
    // c_str pointers stay valid during the call.
    const swfplayer::as_value args[kArgumentCount] = {
        "", "", tipText.c_str(), name.c_str(), static_cast<double>(t), static_cast<double>(game.m_nRaceType),
        typeName.c_str(), label1.c_str(), amount1.c_str(), label2.c_str(), amount2.c_str(), text(kGoalsHeading)};
    callInit(args, kArgumentCount);
    GetLoadingMovie().SetText("extra_bonus.txt_bonus_title1", title1.c_str(), true);
    GetLoadingMovie().SetText("extra_bonus.txt_bonus_title2", title2.c_str(), true);
}

void initRace(Game& game) {
    int32_t trackId = -1;
    // A network game's track comes first, otherwise the menus' track variable. With neither, the
    // id stays -1.
    if (NetworkManager::IsNetworkGameActive()) {
        trackId = NetworkManager::GetInstance().m_trackId;
    } else if (FlashDataBase* data = FlashDataBase::FindInstance()) {
        trackId = static_cast<int32_t>(data->GetNumber(FV_TRACK_ID));
    }
    const int32_t t = trackIndex(trackId);
    const std::string title = text(GetLoadingTitleText(game.m_nRaceType));
    const std::string name = trackName(trackId);
    const std::string typeName = GetRaceTypeText(static_cast<uint32_t>(game.m_nRaceType));
    // Same positions as in initEventRace, with the race type's title in the tip's place and the
    // goal fields empty.
    const swfplayer::as_value args[kArgumentCount] = {
        "", "", title.c_str(), name.c_str(), static_cast<double>(t), static_cast<double>(game.m_nRaceType),
        typeName.c_str(), "", "", "", "", ""};
    callInit(args, kArgumentCount);
}

void refresh() {
    LoadingScreenRecord& r = record();
    if (!r.shown || r.raceVariant || !appActive()) return;
    const uint32_t t = now();
    // Unsigned subtraction keeps the gap right when the clock wraps: from 0xFFFFFFF0 to 0x60 it
    // gives 112 ms, which is due.
    if (t - r.lastRefresh < kRefreshMs) return;
    const LoadingScreenHooks& hooks = GetLoadingScreenHooks();
    Game* game = Game::GetInstance();
    if (hooks.deviceStep) {
        hooks.deviceStep();
    } else if (zorvik::IDevice* device = game ? game->GetDevice() : nullptr) {
        device->run();
    }
    // A device step can deliver events that hide the screen or end the game.
    game = Game::GetInstance();
    if (game && r.shown) {
        T_SWFMovie& movie = GetLoadingMovie();
        game->BeginScreen();
        fitToTarget(movie);
        // The step is fixed however long the loader took: after two seconds without a refresh the
        // animation still moves on by only 100 ms.
        movie.Update(kRefreshMs, 0);
        movie.Render();
        game->EndScreen();
        if (hooks.presentFrame)
            hooks.presentFrame();
        else
            GetGameShell().PresentLoadingFrame();
    }
    // This is the time read before the device step and the drawing, so what they take counts
    // towards the next interval.
    r.lastRefresh = t;
}

} // namespace

LoadingScreenHooks& GetLoadingScreenHooks() {
    static LoadingScreenHooks hooks;
    return hooks;
}

const LoadingScreenRecord& GetLoadingScreenRecord() { return record(); }

T_SWFMovie& GetLoadingMovie() {
    static T_SWFMovie movie;
    return movie;
}

T_SWFMovie& GetExternalLoadingMovie() {
    static T_SWFMovie movie;
    return movie;
}

int32_t GetLoadingTitleText(int32_t raceType) {
    switch (raceType) {
    case 1: return 0x60047;
    case 2: return 0x6004A;
    case 4: return 0x6004C;
    case 5: return 0x6004B;
    case 8: return 0x6004D;
    // Types without a case of their own, such as 0 and 3, share this title.
    default: return 0x60046;
    }
}

void ShowLoadingScreen(bool raceVariant) {
    LoadingScreenRecord& r = record();
    // Must be set before the loads below, since IsRaceLoadingMovieLoading is asked while they run,
    // and is cleared once both movies are in.
    r.raceMovieLoading = raceVariant;
    r.driverResetPending = false;
    r.raceVariant = raceVariant;
    // A screen still up (a change applied before the last was hidden) starts over.
    UnloadLoadingMovies();
    loadMovie(GetLoadingMovie(), kSwfLoadingMovie);
    if (externalDisplay()) loadMovie(GetExternalLoadingMovie(), kSwfLoadingMovieAP);
    r.raceMovieLoading = false;
    fitToTarget(GetLoadingMovie());
    InitLoadingScreen(raceVariant);
    if (SoundManager* sound = SoundManager::FindInstance()) {
        // Stopping everything has to come first, or it would silence the loading music as well.
        sound->StopAllSounds();
        sound->PlayMusic(kLoadingMusic);
    }
    r.lastRefresh = now() + kRefreshMs;
    // Set last: on a first show, a refresh reached from the loading above returns without drawing
    // a half-prepared movie.
    r.shown = true;
}

void InitLoadingScreen(bool raceVariant) {
    T_SWFMovie& movie = GetLoadingMovie();
    // The movie's first frame (where its functions are defined) runs once a whole frame's time
    // has passed.
    swfplayer::root* root = movie.GetRoot();
    // Rounded up, because a step just short of a frame would not run it: at 30 frames a second
    // 33.3 ms becomes 34, not 33. Without this step the script call below would find no function.
    const int frameMs = root ? static_cast<int>(root->get_frame_time() * 1000.f + 0.999f) : 1;
    movie.Update(frameMs > 1 ? frameMs : 1, 0);
    Game* game = Game::GetInstance();
    // Without a game there is nothing to fill the race texts from, so the plain arguments are
    // used.
    if (!raceVariant || !game) {
        const swfplayer::as_value args[kPlainArgumentCount] = {"", "", "", "", "", "", "", "", "", "", "", "", ""};
        callInit(args, kPlainArgumentCount);
    } else if (game->m_bEventRace) {
        initEventRace(*game);
    } else {
        initRace(*game);
    }
}

void HideLoadingScreen() {
    LoadingScreenRecord& r = record();
    // A second hide does nothing, so the driver is reset once for each screen shown.
    if (!r.shown) return;
    r.shown = false;
    UnloadLoadingMovies();
    if (appActive())
        resetDriverCaches();
    else
        r.driverResetPending = true;
}

void RefreshLoadingScreenNow() { refresh(); }

// Neither begins, ends nor presents a frame, so the caller must have one open. There is no
// interval check either: each call advances the movie by 100 ms.
void RenderLoadingScreen() {
    if (!record().shown) return;
    T_SWFMovie& movie = GetLoadingMovie();
    fitToTarget(movie);
    movie.Update(kRefreshMs, 0);
    movie.Render();
}

// Leaves the shown flag alone; callers that take the screen down clear it themselves.
void UnloadLoadingMovies() {
    for (T_SWFMovie* movie : {&GetLoadingMovie(), &GetExternalLoadingMovie()}) {
        movie->Unload();
        movie->m_fileName.clear();
    }
}

// Clears flags only; the movies stay loaded until UnloadLoadingMovies runs.
void ResetLoadingScreen() {
    record().shown = false;
    record().driverResetPending = false;
}

bool IsRaceLoadingMovieLoading() { return record().raceMovieLoading; }
bool HasPendingDriverReset() { return record().driverResetPending; }

void ApplyPendingDriverReset() {
    // Can be called every frame: it waits until the application is active, then resets once.
    if (!record().driverResetPending || !appActive()) return;
    record().driverResetPending = false;
    resetDriverCaches();
}

// Until this has run, the loaders' refresh calls do not reach this screen.
void InstallLoadingScreenHooks() {
    SetRefreshLoadingScreen(RefreshLoadingScreenNow);
    SwfGameHooks& hooks = GetSwfGameHooks();
    hooks.raceLoading = IsRaceLoadingMovieLoading;
    hooks.resetLoadingScreen = ResetLoadingScreen;
    hooks.unloadLoadingMovies = UnloadLoadingMovies;
}
