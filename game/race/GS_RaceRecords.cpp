// The race state's records: the trophy counters fed while the race runs, and at the race end the
// profile's race counters, the career event's stars and completion, the final trophy check, the
// tracking event and the saved profile.
#include "race/GS_Race.h"
#include "menus/FlashDataBase.h"

#include "profile/EventManager.h"
#include "profile/GameTracking.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "profile/TrophyManager.h"
#include "race/CarManager.h"
#include "race/RaceCar.h"
#include "race/RaceCarRaceHooks.h"
#include "race/ScriptManager.h"
#include "track/TrackList.h"
#include "track/TrackScene.h"

#include "core/Game.h"

#include "os.h"

#include <algorithm>
#include <string>

using namespace zorvik;

namespace {

constexpr int kTrackingRaceEnd = 1655;

namespace race_records {
int32_t raceType() {
    Game* game = Game::GetInstance();
    return game ? game->m_nRaceType : 0;
}
} // namespace race_records

uint32_t wholeAmount(float value) {
    if (!(value > 0.f)) return 0;
    return value >= 4294967295.f ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

TrackScene* raceScene(TrackScene* own) { return own ? own : GetCurrentTrackScene(); }

} // namespace

int32_t GS_Race::RaceEventIndex() {
    Game* game = Game::GetInstance();
    EventManager* events = EventManager::FindInstance();
    if (!game || !game->m_bEventRace || !events) return -1;
    return events->FindEvent(game->m_nEventId);
}

void GS_Race::InstallRecordHooks(bool on) {
    TrophyRaceHooks& trophyHooks = GetTrophyRaceHooks();
    if (!on) {
        GetRaceCarRaceHooks().records = nullptr;
        trophyHooks.raceCarCount = nullptr;
        trophyHooks.carScore = nullptr;
        trophyHooks.pauseEffectOn = nullptr;
        trophyHooks.pauseEffectActivations = nullptr;
        return;
    }
    GetRaceCarRaceHooks().records = &m_records;
    // Trophies 20 and 28 read the race cars; the score of a car is its collected amount.
    trophyHooks.raceCarCount = [] {
        GS_Race* race = FindInstance();
        TrackScene* scene = race ? raceScene(race->m_pScene) : nullptr;
        return scene ? static_cast<int32_t>(scene->GetRaceCarCount()) : 0;
    };
    // Trophy 22 counts takedowns by how often the track's pause look has come on.
    trophyHooks.pauseEffectOn = [] {
        GS_Race* race = FindInstance();
        TrackScene* scene = race ? raceScene(race->m_pScene) : nullptr;
        return scene && scene->m_bPauseLook;
    };
    trophyHooks.pauseEffectActivations = [] {
        GS_Race* race = FindInstance();
        TrackScene* scene = race ? raceScene(race->m_pScene) : nullptr;
        return scene ? scene->m_pauseCount : 0;
    };
    trophyHooks.carScore = [](int32_t car) {
        GS_Race* race = FindInstance();
        TrackScene* scene = race ? raceScene(race->m_pScene) : nullptr;
        RaceCar* racer = scene ? scene->GetRaceCar(car) : nullptr;
        return racer ? static_cast<int32_t>(wholeAmount(racer->m_collectedAmount)) : 0;
    };
}

void GS_Race::StartRaceRecords() {
    m_records.Reset();
    m_raceStars = 0;
    m_raceTrophies.clear();
    if (TrophyManager* trophies = TrophyManager::FindInstance()) trophies->Reset();
}

void GS_Race::FeedTrophies() {
    TrophyManager* trophies = TrophyManager::FindInstance();
    TrackScene* scene = raceScene(m_pScene);
    RaceCar* player = scene ? scene->GetRaceCar(0) : nullptr;
    if (!trophies || !player) return;
    trophies->m_position = player->m_racePosition;
    trophies->m_takedowns = player->m_takedownCount;
    trophies->m_wrecks = m_records.m_wrecks;
    trophies->m_jumpDistance = m_records.m_jumpDistance;
    trophies->m_driftDistance = player->m_actionRecordB;
    if (player->m_stateWord & DrivingModel::kStateWallScrape) trophies->m_bWallHit = true;
    trophies->CheckRaceTrophies();
}

void GS_Race::RecordRaceEnd(bool success) {
    TrackScene* scene = raceScene(m_pScene);
    RaceCar* player = scene ? scene->GetRaceCar(0) : nullptr;
    Game* game = Game::GetInstance();
    if (!player || !game) return;
    const int32_t type = race_records::raceType();

    // The profile's race counters and per-race maxima; a checkpoint race leaves the win run.
    Profile* profile = GetCurrentProfile();
    if (profile) {
        ++profile->m_racesFinished;
        if (m_finalRank == 1) ++profile->m_racesFirst;
        if (m_finalRank == 2) ++profile->m_racesSecond;
        if (m_finalRank == 3) ++profile->m_racesThird;
        profile->m_mostActionMoney = std::max(profile->m_mostActionMoney, wholeAmount(m_raceAwardTotal));
        profile->m_mostTakedowns = std::max(profile->m_mostTakedowns, static_cast<uint32_t>(std::max(0, player->m_takedownCount)));
        profile->m_mostWrecks = std::max(profile->m_mostWrecks, static_cast<uint32_t>(std::max(0, m_records.m_wrecks)));
        if (type != 2) profile->m_winRun = m_finalRank == 1 ? profile->m_winRun + 1 : 0;
    }

    // The career event: its stars when they improved, then its completion (which saves).
    const int32_t eventIndex = RaceEventIndex();
    EventManager* events = EventManager::FindInstance();
    const bool eventRace = events && eventIndex >= 0 && eventIndex < events->GetEventCount();
    m_raceStars = eventRace && success ? GetTotalStars(eventIndex) : 0;
    bool unlocked = false;
    if (eventRace) {
        if (m_raceStars > events->GetEventStars(eventIndex)) events->SetEventStars(eventIndex, m_raceStars);
        unlocked = events->CompleteEvent(eventIndex, success);
    }
    // The result screen leads on to the unlocks screen.
    if (unlocked)
        if (FlashDataBase* flash = FlashDataBase::FindInstance())
            flash->SetBool(FlashDataBase::FindVariable("unlock_required"), true);

    // The trophies' final values and their check at the end; the race keeps what it won.
    if (TrophyManager* trophies = TrophyManager::FindInstance()) {
        trophies->m_position = m_finalRank;
        trophies->m_raceStars = m_raceStars;
        trophies->m_takedowns = player->m_takedownCount;
        trophies->m_wrecks = m_records.m_wrecks;
        trophies->m_jumpDistance = m_records.m_jumpDistance;
        trophies->m_driftDistance = player->m_actionRecordB;
        trophies->m_raceScore = type == 8 ? static_cast<int32_t>(wholeAmount(player->m_collectedAmount)) : 0;
        trophies->m_winRun = profile ? profile->m_winRun : 0;
        trophies->m_bRaceEnded = true;
        trophies->CheckRaceTrophies();
        m_raceTrophies.assign(trophies->m_raceTrophies.begin(), trophies->m_raceTrophies.end());
        trophies->m_raceTrophies.clear();
    }

    // The tracking event of the race end.
    TrackList* tracks = TrackList::FindInstance();
    const int32_t track = game->m_nCurrentTrack >= 0 ? game->m_nCurrentTrack : 0;
    const int32_t trackId = tracks ? tracks->GetHeaderWord(track, track::WORD_TRACK_ID) : track;
    const int32_t car = player->CarModel::m_carId;
    const int32_t carCode = car >= 0 && car < CarManager::kCarTrackingCodeCount ? CarManager::kCarTrackingCodes[car] : 0;
    const int32_t opponentClass = eventRace ? events->GetOpponentClassMax(eventIndex) : -1;
    const TrophyManager* trophies = TrophyManager::FindInstance();
    const int32_t nitroPickups = trophies ? trophies->m_nitroPickups : 0;
    TrackEvent(kTrackingRaceEnd, 0, type, trackId, carCode, m_finalRank, game->m_nLapCount, player->m_chrono.GetTime(),
               m_records.m_bestLapMs, static_cast<int32_t>(wholeAmount(m_raceAwardTotal)), m_raceStars,
               scene->GetRaceCarCount() - 1, m_records.m_wrecks, nitroPickups, opponentClass);

    std::string won;
    for (int32_t trophy : m_raceTrophies) won += (won.empty() ? "" : " ") + std::to_string(trophy);
    os::Log::writef(1, "GS_Race: race recorded: %d stars, trophies won: %s%s", m_raceStars, won.empty() ? "none" : won.c_str(),
                    unlocked ? ", new unlocks" : "");
    // Completing the event saved the counters with it; trophies won after that, or a race outside
    // an event, save now.
    ProfileManager* profiles = ProfileManager::FindInstance();
    if (profiles && (!eventRace || !m_raceTrophies.empty())) profiles->Save();
}
