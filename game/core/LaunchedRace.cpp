#include "core/LaunchedRace.h"

#include "core/Game.h"
#include "core/InputKind.h"
#include "core/StateStack.h"
#include "menus/RaceFlowPages.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "race/RaceSeeds.h"
#include "race/RaceStandings.h"
#include "render/TextFormatting.h"
#include "track/TrackScene.h"

namespace {

int32_t s_racesStarted = 0;

int32_t currentStateId() {
    StateStack* stack = StateStack::FindInstance();
    return stack ? stack->GetCurrentId() : -1;
}

} // namespace

void StartLaunchedRace(Game& game) {
    const RaceLaunch& launch = GetRaceLaunch();
    if (launch.trackIndex < 0) return;
    game.m_nCurrentTrack = launch.trackIndex;
    if (launch.opponents >= 0)
        for (int k = 1; k < GS_Race::kMaxRacers; ++k)
            game.m_carIndices[k] = k <= launch.opponents ? -1 : GS_Race::kAbsentRacer;
    // The traffic manager exists before the seeding, so its generator takes the seed too.
    game.GetTrafficManager();
    SeedRaceWorld(launch.seed + static_cast<uint32_t>(s_racesStarted));
    ++s_racesStarted;
    game.ChangeState(GS_Race::kStateLoad, true, true);
}

void RestartLaunchedRace(GS_Race& race) {
    if (Game* game = Game::GetInstance()) game->GetTrafficManager();
    SeedRaceWorld(GetRaceLaunch().seed + static_cast<uint32_t>(s_racesStarted));
    ++s_racesStarted;
    race.RestartRace(true);
}

int32_t GetLaunchedRaceCount() { return s_racesStarted; }

void ResetLaunchedRaceCount() { s_racesStarted = 0; }

std::string FormatRaceResults(TrackScene& scene, int32_t laps) {
    // The standings the results page shows (in a network race the room's finish times), in the
    // log's own words: a car that did not finish is out, also one still on the track.
    std::string out;
    for (const StandingsRow& row : BuildStandings(scene, laps)) {
        if (!out.empty()) out += ", ";
        out += std::to_string(row.place) + ". car " + std::to_string(row.car);
        if (row.car == 0) out += " (player)";
        if (row.finished)
            out += " " + FormatRaceTime(row.timeMs);
        else
            out += " out after " + std::to_string(row.laps) + " laps";
    }
    return out;
}

bool IsLaunchedRaceFinished() {
    GS_Race* race = GS_Race::FindInstance();
    const int32_t id = currentStateId();
    return race && race->IsLoaded() && race->m_bRaceOver && (id == GS_Race::kStateOutro || id == GS_Race::kStateResults);
}

bool StepLaunchedRaceEnd() {
    GS_Race* race = GS_Race::FindInstance();
    if (!IsLaunchedRaceFinished() || !race->m_bContinue) return false;
    if (currentStateId() == GS_Race::kStateResults) return true;
    race->m_bContinue = false;
    if (Game* game = Game::GetInstance()) game->ChangeState(GS_Race::kStateResults, false, true);
    return false;
}

bool IsLaunchedRaceRunning() {
    GS_Race* race = GS_Race::FindInstance();
    const int32_t id = currentStateId();
    return race && race->IsLoaded() && race->GetTrackScene() && id >= GS_Race::kStateCountdown &&
           id < GS_Race::kStateResults && !race->m_bRaceOver;
}

bool HandleRaceKey(int keyCode, bool pressed, bool fromController) {
    GS_Race* race = GS_Race::FindInstance();
    const int32_t id = currentStateId();
    if (!race || !race->IsLoaded() || id < GS_Race::kStateLoad || id > GS_Race::kStateOutro) return false;
    if (keyCode == kReturnKey || (fromController && keyCode == kControllerAKey)) {
        auto* tutorial = dynamic_cast<GP_RaceTutorial*>(race->GetPage());
        if (!tutorial || !tutorial->ShowsPages()) return false;
        NoteInputKind(fromController ? InputKind::Controller : InputKind::Keyboard);
        if (pressed) tutorial->TurnPage();
        return true;
    }
    if (keyCode != kPauseRaceKey) return false;
    NoteInputKind(fromController ? InputKind::Controller : InputKind::Keyboard);
    // The countdown is the race too: on a slow machine it lasts long enough for a player to pause
    // in it, and a press that did nothing there would leave the race running.
    if (!pressed || race->m_bRaceOver || (id != GS_Race::kStateRace && id != GS_Race::kStateCountdown)) return true;
    if (race->m_menuMode == GS_Race::kMenuNone)
        race->OpenInGameMenu();
    else if (race->m_menuMode == GS_Race::kMenuInGame || race->m_menuMode == GS_Race::kMenuControls)
        race->CloseInGameMenu();
    return true;
}
