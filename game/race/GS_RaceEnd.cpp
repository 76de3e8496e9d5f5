// The race state's end rules: when a race of each race type is over, whether it met its objective,
// the race-end duties and the stars.
#include "race/GS_Race.h"

#include "profile/EventManager.h"
#include "race/CarRaceHooks.h"
#include "race/DeviceDetailSettings.h"
#include "race/DrivingModel.h"
#include "race/RaceCar.h"
#include "race/RaceStandings.h"
#include "race/ScriptManager.h"
#include "render/GameSceneManager.h"
#include "track/SceneObjectManager.h"
#include "track/SceneObjectRaceTypes.h"
#include "track/TrackScene.h"

#include "core/AirplayHud.h"
#include "core/Game.h"
#include "core/RaceRules.h"
#include "core/StateStack.h"

#include "os.h"

#include <algorithm>

using namespace zorvik;

namespace {

// Decides when the race is over and carries out its ending once. CheckRaceEnd turns the race type
// and the player's state into two answers, whether the race ends and whether the objective was
// met, and hands the second to EndRace. EndRace latches m_bRaceOver, fixes the final rank, closes
// every car's status and stores the star measure. A network race then waits for the others, and
// TakeNetworkPlaces may still change rank and success; any other race goes on to the outro. The
// star methods read the stored rank and measure, so their answers count only after EndRace.
bool finished(const RaceCar* car, int laps) { return car->m_lap > laps; }

// Racers still in the race (not out by the race type's rule).
int racingCount(TrackScene* scene) {
    int n = 0;
    for (int i = 0; i < scene->GetRaceCarCount(); ++i)
        if (!scene->GetRaceCar(i)->IsOut()) ++n;
    return n;
}

namespace race_end {
// An installed networkGame service answers first, and DrivingModel decides only without one. Code
// here asks through this function so that the end rules and the race-end duties agree.
bool networkGame() {
    const GS_Race::Services& services = GS_Race::GetServices();
    return services.networkGame ? services.networkGame() : DrivingModel::IsNetworkGame();
}
} // namespace race_end

int32_t raceType() {
    Game* game = Game::GetInstance();
    return game ? game->m_nRaceType : 0;
}

} // namespace

// Puts out one car for each lap the leader has completed. m_eliminations remembers how many laps
// were already paid for, so repeated calls within a lap change nothing and a late call catches up.
// With the leader on lap 3 and one elimination done, 2 > 1 puts one more car out and the loop
// stops.
void GS_Race::EliminateLastCars(TrackScene* scene) {
    int leaderLap = 0;
    for (int i = 0; i < scene->GetRaceCarCount(); ++i) {
        const RaceCar* car = scene->GetRaceCar(i);
        if (!car->IsOut()) leaderLap = std::max(leaderLap, car->m_lap);
    }
    // Lap 1 is the first lap run: the leader completed leaderLap - 1 laps.
    while (leaderLap - 1 > m_eliminations && racingCount(scene) > 1) {
        // Raised before the log line below, which uses it as the lap number: the first elimination
        // reports lap 1.
        ++m_eliminations;
        RaceCar* last = nullptr;
        for (int i = 0; i < scene->GetRaceCarCount(); ++i) {
            RaceCar* car = scene->GetRaceCar(i);
            if (car->IsOut()) continue;
            // The highest position number is furthest behind. On equal positions the car with the
            // lower index is kept.
            if (!last || car->m_racePosition > last->m_racePosition) last = car;
        }
        if (!last) break;
        // racingCount and the search above test IsOut, so without this call the same car would be
        // picked again in the next round.
        last->SetOut();
        last->m_raceStatus = kStatusOut;
        os::Log::writef(1, "GS_Race: the last racing car (position %d) is out after lap %d", last->m_racePosition,
                        m_eliminations);
    }
}

// The figure GetStarRank weighs against the event. Its unit follows the race type: milliseconds
// for types 2 and 3, a count or meter value for 5, 8 and 9, a score from the placing otherwise.
// m_finalRank must be set before the call.
int32_t GS_Race::StarMeasure(int32_t type) const {
    TrackScene* scene = m_pScene ? m_pScene : GetCurrentTrackScene();
    const RaceCar* player = scene ? scene->GetRaceCar(0) : nullptr;
    if (!player) return 0;
    switch (type) {
    case 2: {
        // Time left on the limit: 90000 ms with the clock at 72500 gives 17500. No limit, or one
        // already passed, gives 0.
        const int32_t limit = GetRaceStatistics().timeLimitMs;
        return limit > 0 ? std::max(0, limit - scene->m_raceClock.GetTime()) : 0;
    }
    case 3: {
        // The winning margin over the car at index 1, so it exists only for a win with a second
        // car present. The player at 61200 ms against 63000 gives 1800.
        if (m_finalRank != 1 || scene->GetRaceCarCount() < 2) return 0;
        const RaceCar* second = scene->GetRaceCar(1);
        return std::max(0, second->m_chrono.GetTime() - player->m_chrono.GetTime());
    }
    case 5:
        return player->m_takedownCount;
    case 8:
        return static_cast<int32_t>(player->m_collectedAmount);
    case 9:
        return static_cast<int32_t>(player->m_actionMeter);
    default:
        return std::max(0, 4 - m_finalRank);
    }
}

// With apply false this only asks: nobody is eliminated and EndRace does not run. With force the
// race ends although its rule is not met, but success still follows the rule.
bool GS_Race::CheckRaceEnd(bool force, bool apply) {
    TrackScene* scene = m_pScene ? m_pScene : GetCurrentTrackScene();
    RaceCar* player = scene ? scene->GetRaceCar(0) : nullptr;
    Game* game = Game::GetInstance();
    // Once the race is over this returns true at once, which keeps EndRace from running a second
    // time.
    if (!player || !game || m_bRaceOver) return m_bRaceOver;

    const int32_t type = raceType();
    const int laps = carenv::LapCount();
    RaceSettings& settings = game->m_raceSettings;
    const int32_t clockMs = scene->m_raceClock.GetTime();
    // The setting is in seconds and the clock in milliseconds: 90 becomes 90000. A limit of 0
    // never counts as time up.
    const int32_t limitMs = settings.TimeLimit() * 1000;
    const bool timeUp = limitMs > 0 && clockMs >= limitMs;
    const bool fin = finished(player, laps);
    const int position = player->m_racePosition;
    const bool podium = position >= 1 && position <= 3;

    bool ends = false;
    bool success = false;
    // In a network race the race type's own rule is ignored: finishing the laps ends it and a
    // place from 1 to 3 is success.
    if (race_end::networkGame()) {
        ends = fin;
        success = podium;
    } else {
        switch (type) {
        case 1:
            // Changes cars, so a mere query skips it. It runs before the tests below so that a
            // player knocked out by this call ends the race in the same call.
            if (apply) EliminateLastCars(scene);
            ends = fin || player->IsOut() || racingCount(scene) <= 1;
            success = !player->IsOut() && podium;
            break;
        case 2: {
            // This type takes its deadline from the race statistics, not from the settings' limit.
            // A player who has finished succeeds even when the deadline falls in the same check.
            const int32_t deadline = GetRaceStatistics().timeLimitMs;
            ends = fin || (deadline > 0 && clockMs >= deadline);
            success = fin;
            break;
        }
        case 3:
            ends = fin;
            success = position == 1;
            break;
        case 4:
            ends = fin || player->IsOut();
            success = fin && !player->IsOut() && podium;
            break;
        case 5:
            // Reaching the target ends the race at once. Without a time limit, only the target or
            // force ends this type.
            success = player->m_takedownCount >= settings.TargetA();
            ends = success || timeUp;
            break;
        case 8:
            success = player->m_collectedAmount >= static_cast<float>(settings.TargetC());
            ends = success || timeUp;
            break;
        case 9:
            success = player->m_actionMeter >= static_cast<float>(settings.TargetB());
            ends = success || timeUp || fin;
            break;
        default:
            ends = fin;
            success = podium;
            break;
        }
    }
    if (!ends && !force) return false;
    if (!apply) return true;
    // The gates fall silent with the race.
    if (SceneObjectManager* objects = SceneObjectManager::FindInstance()) objects->GetGates()->DisableGates();
    EndRace(success);
    return true;
}

// Scene and player car must exist, as both are used unchecked; CheckRaceEnd has tested them before
// it calls.
void GS_Race::EndRace(bool success) {
    TrackScene* scene = m_pScene ? m_pScene : GetCurrentTrackScene();
    Game* game = Game::GetInstance();
    RaceCar* player = scene->GetRaceCar(0);
    const bool network = race_end::networkGame();
    const int laps = carenv::LapCount();

    m_bRaceOver = true;
    m_bPositionsFrozen = true;
    m_bRaceSuccess = success;
    int rank = 0;
    // Writes the sorted order back as places counted from 1. If the sort leaves the rank at 0, the
    // position stored on the player's car is used.
    const std::vector<RaceCar*>& ranking = scene->SortRacePositions(&rank);
    for (size_t i = 0; i < ranking.size(); ++i) ranking[i]->SetRacePosition(static_cast<int>(i) + 1);
    m_finalRank = rank > 0 ? rank : player->m_racePosition;
    // The cars that finished before this one are in the room's results already; whoever finishes
    // later is behind.
    if (network) {
        // May replace m_finalRank and m_bRaceSuccess, so success is read back before the award,
        // the game's flag and the race record use it.
        TakeNetworkPlaces();
        success = m_bRaceSuccess;
    }
    scene->StopLapClocks();
    // The awards for places 1 to 3 have consecutive ids: rank 2 gives kFirstPlaceAward + 1.
    if (m_finalRank >= 1 && m_finalRank <= 3) player->AwardAction(kFirstPlaceAward + m_finalRank - 1, true);
    // Every car leaves the race: a finished car is done (also one a developers' key let win), the
    // rest are out; of those, a car the race had not put out was still racing.
    for (int i = 0; i < scene->GetRaceCarCount(); ++i) {
        RaceCar* car = scene->GetRaceCar(i);
        const bool done = finished(car, laps) || car->m_raceStatus == kStatusFinished;
        // Must be worked out before the next two lines, which overwrite the status and the out
        // mark it reads.
        car->m_bRacingAtEnd = !done && car->m_raceStatus != kStatusOut && !car->IsOut();
        car->m_raceStatus = done ? kStatusFinished : kStatusOut;
        // In a network race only the player's own car is marked out here, though every car's
        // status is written.
        if (!network || car == player) car->SetOut();
    }
    if (ScriptManager* scripts = ScriptManager::FindInstance()) {
        m_actionTotalSum = scripts->GetActionTotalSum();
        m_raceAwardTotal = scripts->m_raceAwardTotal;
    }
    // Needs the final rank, and for type 2 the race clock, which is stopped only further down.
    m_starMeasure = StarMeasure(raceType());
    if (game) {
        game->m_bRaceSuccess = success;
        game->StopFPSAveraging();
    }
    ApplyDeviceDetailSettings(false);
    if (GameSceneManager* manager = GetGameSceneManager()) manager->setSmallObjectThreshold(0);
    RecordRaceEnd(success);
    os::Log::writef(1, "GS_Race: race over, %s, rank %d of %d, race time %d ms", success ? "objective met" : "objective missed",
                    m_finalRank, scene->GetRaceCarCount(), scene->m_raceClock.GetTime());
    scene->m_raceClock.Stop();
    // A network race stays in its present state: it sends the player's time and starts the wait
    // from 0 instead of going to the outro.
    if (network) {
        CAirplayHud::Get()->FinishLocalPlayer();
        const Services& services = GetServices();
        if (services.sendTotalTime) services.sendTotalTime(player->m_chrono.GetTime());
        m_bWaitingForOthers = true;
        m_networkWaitMs = 0;
        return;
    }
    ChangeState(kStateOutro, false, true);
}

// Takes the places from the standings, where row.car is a car index and 0 is the player. Success
// is then judged afresh: a local third place that the standings turn into fourth is no success.
// Game gets the same answer so the two flags agree.
void GS_Race::TakeNetworkPlaces() {
    TrackScene* scene = m_pScene ? m_pScene : GetCurrentTrackScene();
    if (!scene) return;
    const int32_t before = m_finalRank;
    for (const StandingsRow& row : BuildStandings(*scene, carenv::LapCount())) {
        if (RaceCar* car = scene->GetRaceCar(row.car)) car->SetRacePosition(row.place);
        if (row.car == 0) m_finalRank = row.place;
    }
    if (m_bRaceOver && m_finalRank != before)
        os::Log::writef(1, "GS_Race: the room's results put the player at rank %d of %d", m_finalRank,
                        scene->GetRaceCarCount());
    m_bRaceSuccess = m_finalRank >= 1 && m_finalRank <= 3;
    if (Game* game = Game::GetInstance()) game->m_bRaceSuccess = m_bRaceSuccess;
}

int32_t GS_Race::GetStarRank(int32_t eventIndex) const {
    Game* game = Game::GetInstance();
    if (!game || !game->m_bEventRace || eventIndex < 0) return 0;
    const int32_t type = raceType();
    switch (type) {
    case 0:
    case 1:
    case 4:
        // Places 1, 2 and 3 give 3, 2 and 1 stars, later ones 0. A rank below 1 means no placing
        // and gives 0, not 4.
        return m_finalRank < 1 ? 0 : std::max(0, 4 - m_finalRank);
    case 6:
    case 7:
        return 0;
    default: {
        const Services& services = GetServices();
        // A service's answer is held to 0 to 3 stars; the event manager's own result is passed on
        // as it is.
        if (services.eventStarRank) return std::clamp(services.eventStarRank(eventIndex, type, m_starMeasure), 0, 3);
        const EventManager* events = EventManager::FindInstance();
        return events ? events->GetResultStars(eventIndex, m_starMeasure) : 0;
    }
    }
}

// Adds goal stars to the rank stars: 2 for the rank and one goal reached give 3.
int32_t GS_Race::GetTotalStars(int32_t eventIndex) const {
    if (eventIndex == -1) return 0;
    int32_t stars = GetStarRank(eventIndex);
    // One star per goal the event sets and the player reached.
    const Services& services = GetServices();
    const EventManager* events = EventManager::FindInstance();
    for (int32_t goal = 0; goal < EventManager::GOAL_COUNT; ++goal) {
        // An installed service decides alone. Otherwise the event must exist and the goal must
        // have a threshold other than -1, which marks a goal the event does not set.
        if (services.eventGoalReached) {
            if (services.eventGoalReached(eventIndex, goal)) ++stars;
        } else if (events && events->GetEvent(eventIndex) && events->GetGoalThreshold(eventIndex, goal) != -1 &&
                   events->IsGoalReached(eventIndex, goal)) {
            ++stars;
        }
    }
    return stars;
}
