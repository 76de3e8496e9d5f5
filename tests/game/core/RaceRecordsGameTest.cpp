// What a race keeps of itself on the sample content in the headless game: the profile's race
// counters and the saved file, the career event's stars and completion, the trophies while the
// race runs and at its end (sent on to the social portal), the tracking event, the records the
// race cars report, the money of the driving actions with an event's multiplier, their nitro
// outside the pause look, and an invitation arriving during a race.
#include "game/core/RaceGameSupport.h"

#include "core/RaceRules.h"
#include "platform/device/Documents.h"
#include "profile/GameTracking.h"
#include "profile/PlayerRaceValues.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "profile/SaveFile.h"
#include "profile/TrophyManager.h"
#include "profile/UnlockManager.h"
#include "menus/FlashDataBase.h"
#include "race/CarManager.h"
#include "race/RaceCar.h"
#include "race/RaceCarRaceHooks.h"
#include "race/ScriptManager.h"
#include "render/GameSceneManager.h"
#include "support/RecordingGameShell.h"
#include "track/TrackList.h"
#include "track/TrafficCar.h"
#include "track/TrafficManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace race_records_game_test {

class RaceRecordsGame : public RaceGameTest {
protected:
    // The race on track 0 with a saved profile in slot 1 of the test's documents folder.
    void StartRaceWithProfile(int opponents) {
        game->GetProfileManager()->SelectSlot(1);
        profile = GetCurrentProfile();
        ASSERT_NE(profile, nullptr);
        ASSERT_NO_FATAL_FAILURE(StartRace(opponents));
    }
    // Every car racing on lap 1, the player at `rank` by race progress, then the race ended now.
    void EndRaceAt(int rank) {
        race->ResetRaceState();
        for (int i = 0; i < scene->GetRaceCarCount(); ++i) {
            RaceCar* car = scene->GetRaceCar(i);
            car->m_lap = game->m_nLapCount + 1;
            car->m_racePosition = i + 1;
            car->m_raceProgress = 100 - i;
        }
        RaceCar* player = scene->GetRaceCar(0);
        RaceCar* swapped = scene->GetRaceCar(rank - 1);
        std::swap(player->m_racePosition, swapped->m_racePosition);
        std::swap(player->m_raceProgress, swapped->m_raceProgress);
        ASSERT_TRUE(race->CheckRaceEnd(true, true));
        ASSERT_EQ(race->m_finalRank, rank);
    }
    // The saved profile as the game would load it.
    bool ReadSavedProfile(Profile& out) {
        std::ifstream in(platform::device::documentsPath() + "/profile1.sav", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return profilesave::ReadFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, {"1", "d"}).ok;
    }

    Profile* profile = nullptr;
};

TEST_F(RaceRecordsGame, TheRaceEndCountsThePlacesTheRecordsAndTheWinRun) {
    ASSERT_NO_FATAL_FAILURE(StartRaceWithProfile(3));
    ScriptManager* scripts = ScriptManager::FindInstance();
    ASSERT_NE(scripts, nullptr);
    profile->m_winRun = 2;
    profile->m_mostTakedowns = 5;
    profile->m_mostActionMoney = 900;
    struct Row {
        int32_t raceType;
        int rank;
        int32_t takedowns;
        float awards;
        int32_t winRun, mostTakedowns;
    } rows[] = {
        {0, 1, 7, 1200.5f, 3, 7},
        {0, 2, 2, 300.f, 0, 7},
        {3, 1, 0, 0.f, 1, 7},
        // A checkpoint race leaves the win run as it is.
        {2, 1, 8, 50.f, 1, 8},
        {0, 3, 0, 0.f, 0, 8},
        {1, 4, 0, 9000.f, 0, 8},
    };
    int32_t finished = 0, places[3] = {};
    uint32_t previousMost = 900;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.raceType) + " rank " + std::to_string(row.rank));
        game->SetRaceType(row.raceType, -1);
        scene->GetRaceCar(0)->m_takedownCount = row.takedowns;
        scripts->Reset();
        scripts->m_raceAwardTotal = row.awards;
        ASSERT_NO_FATAL_FAILURE(EndRaceAt(row.rank));
        EXPECT_EQ(GetGameSceneManager()->getSmallObjectThreshold(), 0);
        // The race's money (with the award of its place) counts; the most of one race only grows.
        EXPECT_GE(race->m_raceAwardTotal, row.awards);
        const uint32_t raceMoney = static_cast<uint32_t>(race->m_raceAwardTotal);
        ++finished;
        if (row.rank <= 3) ++places[row.rank - 1];
        EXPECT_EQ(profile->m_racesFinished, finished);
        EXPECT_EQ(profile->m_racesFirst, places[0]);
        EXPECT_EQ(profile->m_racesSecond, places[1]);
        EXPECT_EQ(profile->m_racesThird, places[2]);
        EXPECT_EQ(profile->m_winRun, row.winRun);
        EXPECT_EQ(profile->m_mostTakedowns, static_cast<uint32_t>(row.mostTakedowns));
        EXPECT_EQ(profile->m_mostActionMoney, std::max(raceMoney, previousMost));
        previousMost = profile->m_mostActionMoney;
        EXPECT_EQ(race->m_raceStars, 0);
    }
    // The file on the disk holds the last race's counters.
    Profile saved;
    ASSERT_TRUE(ReadSavedProfile(saved));
    EXPECT_EQ(saved.m_racesFinished, finished);
    EXPECT_EQ(saved.m_racesFirst, places[0]);
    EXPECT_EQ(saved.m_winRun, 0);
    EXPECT_EQ(saved.m_mostTakedowns, 8u);
    EXPECT_TRUE(m_logger.contains("race recorded"));
}

TEST_F(RaceRecordsGame, AnEventRaceCompletesItsEventWithStarsTrophiesAndTracking) {
    EventRecord raced;
    raced.m_id = 41;
    raced.m_raceType = 0;
    raced.m_nextEvent = 42;
    raced.m_state = raced.m_tableState = 1;
    raced.m_goals[EventManager::GOAL_TAKEDOWNS] = 1;
    raced.m_raceParameters = {1, 2};
    EventRecord next;
    next.m_id = 42;
    ASSERT_TRUE(LoadEvents({raced, next}));
    ASSERT_NO_FATAL_FAILURE(StartRaceWithProfile(1));
    game->SetRaceType(0, 0);
    game->m_nEventId = 41;
    EXPECT_EQ(GS_Race::RaceEventIndex(), 0);
    scene->GetRaceCar(0)->m_takedownCount = 1;
    TrackingRecorder tracking;
    ASSERT_NO_FATAL_FAILURE(EndRaceAt(1));

    // First place gives three stars, the takedown goal one more; the next event opens.
    EventManager* events = game->GetEventManager();
    EXPECT_EQ(race->m_raceStars, 4);
    EXPECT_EQ(events->GetEventStars(0), 4);
    EXPECT_EQ(events->GetEventState(0), 4);
    EXPECT_EQ(events->GetEventState(1), 2);
    // The end's trophies: the win, no wreck, no wall, no contact; the race keeps them and the
    // trophy manager's race list is emptied.
    const std::vector<int32_t> won = {0, 14, 15, 16};
    EXPECT_EQ(race->m_raceTrophies, won);
    EXPECT_TRUE(game->GetTrophyManager()->m_raceTrophies.empty());
    for (int32_t trophy : won) EXPECT_TRUE(profile->m_trophies & (1u << trophy)) << trophy;

    // One tracking event with the race's values.
    const auto& calls = tracking.Calls();
    const auto end = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.eventId == 1655; });
    ASSERT_NE(end, calls.end());
    ASSERT_EQ(end->values.size(), 13u);
    const int32_t carIndex = scene->GetRaceCar(0)->CarModel::m_carId;
    const int64_t expected[13] = {0,
                                  TrackList::FindInstance()->GetHeaderWord(0, track::WORD_TRACK_ID),
                                  CarManager::kCarTrackingCodes[carIndex],
                                  1,
                                  game->m_nLapCount,
                                  scene->GetRaceCar(0)->m_chrono.GetTime(),
                                  race->m_records.m_bestLapMs,
                                  static_cast<int64_t>(race->m_raceAwardTotal),
                                  4,
                                  1,
                                  0,
                                  0,
                                  0};
    for (int k = 0; k < 13; ++k) EXPECT_EQ(end->values[static_cast<size_t>(k)].i, expected[k]) << "value " << k;

    // The completion saved the profile with the event's stars and the trophies.
    Profile saved;
    ASSERT_TRUE(ReadSavedProfile(saved));
    EXPECT_EQ(saved.m_racesFinished, 1);
    EXPECT_EQ(saved.m_trophies, profile->m_trophies);
    ASSERT_GE(saved.m_eventArray.size(), 2u);
    EXPECT_EQ(saved.m_eventArray[0].m_stars, 4);
    EXPECT_EQ(saved.m_eventArray[0].m_state, 4);

    // A failed try later (a duel lost) never lowers the stars and earns none.
    game->SetRaceType(3, 0);
    scene->GetRaceCar(0)->m_takedownCount = 0;
    ASSERT_NO_FATAL_FAILURE(EndRaceAt(2));
    EXPECT_FALSE(race->m_bRaceSuccess);
    EXPECT_EQ(race->m_raceStars, 0);
    EXPECT_EQ(events->GetEventStars(0), 4);
    EXPECT_EQ(events->GetEventState(0), 4);
    EXPECT_TRUE(race->m_raceTrophies.empty());
}

TEST_F(RaceRecordsGame, AnEventThatUnlocksSomethingSendsTheResultScreenOnToTheUnlocks) {
    EventRecord raced;
    raced.m_id = 41;
    raced.m_raceType = 0;
    raced.m_nextEvent = -1;
    raced.m_state = raced.m_tableState = 1;
    ASSERT_TRUE(LoadEvents({raced}));
    ASSERT_NO_FATAL_FAILURE(StartRaceWithProfile(1));
    game->SetRaceType(0, 0);
    game->m_nEventId = 41;
    FlashDataBase* flash = FlashDataBase::ManageInstance();
    const int unlockRequired = FlashDataBase::FindVariable("unlock_required");
    CarManager* cars = game->GetCarManager();
    UnlockManager* unlocks = UnlockManager::ManageInstance();
    // Nothing to open: the flag stays down.
    for (int i = 0; i < cars->GetCarCount(); ++i)
        if (cars->GetCarState(i) == 0) cars->SetCarState(i, 1);
    unlocks->ClearPending();
    flash->SetBool(unlockRequired, false);
    ASSERT_NO_FATAL_FAILURE(EndRaceAt(2));
    EXPECT_TRUE(unlocks->Pending().empty());
    EXPECT_FALSE(flash->GetBool(unlockRequired));
    // A car the stars now open.
    cars->SetCarState(5, 0);
    cars->SetCarParam(5, 57, 0);
    ASSERT_NO_FATAL_FAILURE(EndRaceAt(1));
    ASSERT_FALSE(unlocks->Pending().empty());
    EXPECT_TRUE(flash->GetBool(unlockRequired));
}

TEST_F(RaceRecordsGame, TrophyCountersFollowThePlayerWhileTheRaceRunsAndResetOnRestart) {
    ASSERT_NO_FATAL_FAILURE(StartRaceWithProfile(1));
    TrophyManager* trophies = game->GetTrophyManager();
    RaceCar* player = scene->GetRaceCar(0);
    EXPECT_EQ(GetRaceCarRaceHooks().records, &race->m_records);
    GameSceneManager* sceneManager = GetGameSceneManager();
    ASSERT_NE(sceneManager, nullptr);
    EXPECT_EQ(sceneManager->getSmallObjectThreshold(), GS_Race::kRaceSmallObjectThreshold);
    ASSERT_TRUE(GetTrophyRaceHooks().raceCarCount);
    EXPECT_EQ(GetTrophyRaceHooks().raceCarCount(), 2);
    scene->GetRaceCar(1)->m_collectedAmount = 12.7f;
    EXPECT_EQ(GetTrophyRaceHooks().carScore(1), 12);

    // Five takedowns and a long drift: trophies 5 and 27 come during the race.
    player->m_takedownCount = 5;
    player->m_actionRecordB = 640.f;
    race->m_records.DriftDistance(1000.f);
    Frame();
    EXPECT_EQ(trophies->m_takedowns, 5);
    EXPECT_EQ(trophies->m_driftDistance, 640.f);
    EXPECT_EQ(trophies->m_position, player->m_racePosition);
    const std::vector<int32_t> won = {5, 27};
    EXPECT_EQ(trophies->m_raceTrophies, won);
    EXPECT_TRUE(profile->m_trophies & (1u << 5));
    // A wall scrape of the player's car counts as a wall hit.
    EXPECT_FALSE(trophies->m_bWallHit);
    player->m_stateWord |= DrivingModel::kStateWallScrape;
    race->FeedTrophies();
    EXPECT_TRUE(trophies->m_bWallHit);

    // Takedowns under the track's pause look count per activation of the look; without it none.
    trophies->AddEffectTakedown();
    EXPECT_TRUE(trophies->m_takedownsPerEffect.empty());
    scene->SetPauseEffect(true, true);
    trophies->AddEffectTakedown();
    trophies->AddEffectTakedown();
    scene->SetPauseEffect(false, false);
    scene->SetPauseEffect(true, true);
    trophies->AddEffectTakedown();
    const std::map<int32_t, int32_t> perEffect = {{1, 2}, {2, 1}};
    EXPECT_EQ(trophies->m_takedownsPerEffect, perEffect);
    scene->SetPauseEffect(false, false);

    // A restart starts the counters and the race's records again.
    race->m_records.AddWreck();
    race->RestartRace(true);
    EXPECT_EQ(race->m_records.m_wrecks, 0);
    EXPECT_EQ(trophies->m_takedowns, 0);
    EXPECT_EQ(trophies->m_longestDrift, 0.f);
    EXPECT_TRUE(trophies->m_raceTrophies.empty());

    // Leaving the race takes the hooks away.
    game->ChangeState(4, true, true);
    Frame();
    EXPECT_EQ(GetRaceCarRaceHooks().records, nullptr);
    EXPECT_FALSE(GetTrophyRaceHooks().raceCarCount);
    EXPECT_FALSE(GetTrophyRaceHooks().pauseEffectOn);
    EXPECT_EQ(sceneManager->getSmallObjectThreshold(), 0);
}

TEST_F(RaceRecordsGame, TheRaceCarsRecordsGoToTheProfileAndTheTrophyCounters) {
    ASSERT_NO_FATAL_FAILURE(StartRaceWithProfile(1));
    RaceRecordKeeper& records = race->m_records;
    TrophyManager* trophies = game->GetTrophyManager();
    const int32_t trackId = TrackList::FindInstance()->GetHeaderWord(0, track::WORD_TRACK_ID);
    const int32_t wrecks = profile->m_careerWrecks, takedowns = profile->m_careerTakedowns;

    // Laps: the best of the race and of the track; the position of each completed lap.
    records.BestLap(0, 61000);
    records.BestLap(0, 59000);
    records.BestLap(0, 60000);
    EXPECT_EQ(records.m_bestLapMs, 59000);
    EXPECT_EQ(profile->UpdateTrackRecord(trackId, 0xFFFFFFFFu), 59000u);
    records.LapPosition(2, 3);
    records.LapPosition(4, 1);
    records.LapPosition(1, 6);
    EXPECT_EQ(trophies->m_lapPosition[0], 3);
    EXPECT_EQ(trophies->m_lapPosition[2], 1);
    EXPECT_EQ(trophies->m_lapPosition[1], 0);

    // Wrecks and takedowns: the race's count and the career's.
    records.AddWreck();
    records.AddWreck();
    records.AddTakedown();
    EXPECT_EQ(records.m_wrecks, 2);
    EXPECT_EQ(profile->m_careerWrecks, wrecks + 2);
    EXPECT_EQ(profile->m_careerTakedowns, takedowns + 1);
    EXPECT_EQ(GetPlayerRaceValues().m_timesWrecked, 2);

    // Jumps: each landing adds its length and raises the profile's longest; the lap's height.
    records.BestAir(0.f);
    records.BestAir(35.f);
    records.BestAir(20.f);
    EXPECT_EQ(records.m_jumpDistance, 55.f);
    EXPECT_EQ(profile->m_longestJump, 35.f);
    scene->GetRaceCar(0)->m_lap = 2;
    records.JumpHeight(4.f);
    records.JumpHeight(9.f);
    records.JumpHeight(6.f);
    EXPECT_EQ(trophies->m_lapJump[1], 9.f);
    // Drifts: the profile's longest and the race's longest.
    records.BestDrift(120.f);
    records.BestDrift(80.f);
    EXPECT_EQ(profile->m_longestDrift, 120.f);
    records.DriftDistance(300.f);
    records.DriftDistance(200.f);
    EXPECT_EQ(trophies->m_longestDrift, 300.f);

    // Contacts and takedown times reach the trophy manager.
    records.CarContact();
    records.HitRecord(1, 4000);
    records.TakedownRecord(1000, 1);
    EXPECT_TRUE(trophies->m_bCarContact);
    EXPECT_EQ(trophies->m_contactTimes[1].size(), 1u);
    EXPECT_EQ(trophies->m_takedownsPerVictim[1], 1);

    // Side routes: found once per track and route; outside the table they count as known.
    EXPECT_FALSE(records.IsShortcutKnown(0, 2));
    records.RecordShortcut(0, 2);
    EXPECT_TRUE(records.IsShortcutKnown(0, 2));
    EXPECT_FALSE(records.IsShortcutKnown(0, 3));
    EXPECT_TRUE(records.IsShortcutKnown(12, 0));
}

TEST_F(RaceRecordsGame, DrivingActionMoneyGoesToTheProfile) {
    ASSERT_NO_FATAL_FAILURE(StartRaceWithProfile(1));
    ScriptManager* scripts = ScriptManager::FindInstance();
    const int32_t before = profile->m_money;
    const float totalBefore = scripts->m_raceAwardTotal;
    // Action 5 (first place) is a plain money award.
    scripts->AwardDrivingAction(scene->GetRaceCar(0), 5, 0.f);
    const int32_t paid = static_cast<int32_t>(scripts->m_raceAwardTotal - totalBefore);
    EXPECT_GT(paid, 0);
    EXPECT_EQ(profile->m_money, before + paid);
}

// A lap the player's car completes in the race reaches the trophies' lap positions and the track
// scene, whose voice announces the start of the last lap only.
TEST_F(RaceRecordsGame, ACompletedLapReachesTheTrophiesAndTheTrackSceneVoice) {
    ASSERT_NO_FATAL_FAILURE(StartRaceWithProfile(1));
    ASSERT_EQ(game->m_nLapCount, 3);
    TrophyManager* trophies = game->GetTrophyManager();
    TrackSceneHooks& hooks = GetTrackSceneHooks();
    // The voice as the sound area plays it, recorded here.
    const std::function<void(int)> installed = hooks.playVoice;
    std::vector<int> voices;
    hooks.playVoice = [&](int id) { voices.push_back(id); };
    RaceCar* player = scene->GetRaceCar(0);
    struct Case {
        int lapStarted;
        int position;
        size_t voices;
    };
    const Case cases[] = {{2, 2, 0}, {3, 1, 1}};
    for (const Case& c : cases) {
        player->m_lap = c.lapStarted;
        player->m_racePosition = c.position;
        player->OnLapCompleted();
        EXPECT_EQ(trophies->m_lapPosition[c.lapStarted - 2], c.position) << "lap " << c.lapStarted;
        EXPECT_EQ(voices.size(), c.voices) << "lap " << c.lapStarted;
    }
    hooks.playVoice = installed;
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_GE(voices[0], 203);
    EXPECT_LE(voices[0], 207);
}

// A traffic car the player rams, pushes or makes fall pays driving action 4 to the player's race
// car (its money and the action's total); a hit the player did not cause, or a spin, pays nothing.
TEST_F(RaceRecordsGame, ATrafficCarThePlayerKnocksPaysItsDrivingAction) {
    ASSERT_NO_FATAL_FAILURE(StartRaceWithProfile(1));
    ScriptManager* scripts = ScriptManager::FindInstance();
    TrafficManager* traffic = TrafficManager::FindInstance();
    ASSERT_NE(scripts, nullptr);
    ASSERT_NE(traffic, nullptr);
    struct Case {
        int hitKind;
        bool playerCaused;
        bool pays;
    };
    const Case cases[] = {
        {TrafficCar::kHitRammed, true, true}, {TrafficCar::kHitPushed, true, true},
        {TrafficCar::kHitFell, true, true},   {TrafficCar::kHitRammed, false, false},
        {TrafficCar::kHitSpin, true, false},
    };
    ASSERT_GE(traffic->GetTrafficCarCount(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        TrafficCar* car = traffic->GetCar(static_cast<int>(i));
        ASSERT_NE(car, nullptr);
        const int32_t total = scripts->GetActionTotal(4), money = profile->m_money;
        car->m_hitKind = c.hitKind;
        car->m_bLocalCaused = c.playerCaused;
        car->RaceEventStep(33);
        if (c.pays) {
            EXPECT_GT(scripts->GetActionTotal(4), total) << "case " << i;
            EXPECT_EQ(profile->m_money - money, scripts->GetActionTotal(4) - total) << "case " << i;
        } else {
            EXPECT_EQ(scripts->GetActionTotal(4), total) << "case " << i;
            EXPECT_EQ(profile->m_money, money) << "case " << i;
        }
    }
}

// Three opponents wrecked by the player in one frame of the track's pause look win trophy 22 (and
// 21, three takedowns within 10 s); a takedown while the player drifts wins 19. Each new trophy
// goes to the social portal through the shell, and the race end saves them with the profile.
TEST_F(RaceRecordsGame, TakedownsUnderOnePauseLookAndADriftTakedownWinTheirTrophies) {
    RecordingGameShell shell;
    ASSERT_NO_FATAL_FAILURE(StartRaceWithProfile(3));
    // A frame of the running race: the cars take its rules (crashes count while racing).
    Frame();
    TrophyManager* trophies = game->GetTrophyManager();
    RaceCar* player = scene->GetRaceCar(0);
    scene->SetPauseEffect(true, true);
    for (int i = 1; i <= 3; ++i) {
        RaceCar* victim = scene->GetRaceCar(i);
        victim->m_lastContact = player;
        victim->RequestCrash(DrivingModel::kCrashWreck, DrivingModel::kHitRammed, player, false);
    }
    Frame();

    EXPECT_EQ(player->m_takedownCount, 3);
    EXPECT_EQ(trophies->m_takedownsPerEffect, (std::map<int32_t, int32_t>{{scene->m_pauseCount, 3}}));
    // The takedown view runs; the running checks come back with the race.
    for (int f = 0; f < 400 && StateId() != GS_Race::kStateRace; ++f) Frame();
    ASSERT_EQ(StateId(), GS_Race::kStateRace);
    Frame();
    EXPECT_TRUE(profile->m_trophies & (1u << 22));
    EXPECT_TRUE(profile->m_trophies & (1u << 21));
    EXPECT_FALSE(profile->m_trophies & (1u << 19)) << "no takedown while drifting yet";

    // A takedown while the player's car drifts under the player's control.
    RaceCar* victim = scene->GetRaceCar(1);
    player->m_flagWord |= DrivingModel::kFlagDrifting;
    player->m_driftValue = 0;
    victim->m_lastContact = player;
    victim->CountWreck();
    EXPECT_TRUE(trophies->m_bControlledTakedown);
    player->m_flagWord &= ~static_cast<uint32_t>(DrivingModel::kFlagDrifting);
    Frame();
    EXPECT_TRUE(profile->m_trophies & (1u << 19));
    for (int32_t won : {19, 21, 22})
        EXPECT_EQ(std::count(shell.portalTrophies.begin(), shell.portalTrophies.end(), won), 1) << won;

    ASSERT_NO_FATAL_FAILURE(EndRaceAt(1));
    Profile saved;
    ASSERT_TRUE(ReadSavedProfile(saved));
    for (int32_t won : {19, 21, 22}) EXPECT_TRUE(saved.m_trophies & (1u << won)) << won;
}

// The money of a driving action is multiplied by the event's money multiplier in an event race;
// its nitro bonus is not given while the track's pause look is on.
TEST_F(RaceRecordsGame, AwardsPayTheEventsMultiplierAndNoNitroInThePauseLook) {
    EventRecord doubled;
    doubled.m_id = 44;
    doubled.m_state = doubled.m_tableState = 1;
    doubled.m_moneyMultiplier = 2.f;
    doubled.m_raceParameters = {1, 2};
    ASSERT_TRUE(LoadEvents({doubled}));
    ASSERT_NO_FATAL_FAILURE(StartRaceWithProfile(1));
    ScriptManager* scripts = ScriptManager::FindInstance();
    RaceCar* player = scene->GetRaceCar(0);
    struct Row {
        const char* what;
        int32_t eventIndex;
        bool pauseLook;
        int32_t paid;
        float nitro;
    };
    // Action 3: 1000 money and 33 nitro.
    const Row rows[] = {
        {"a quick race", -1, false, 1000, 33.f},
        {"the event's race", 0, false, 2000, 33.f},
        {"the event's race in the pause look", 0, true, 2000, 0.f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        game->m_nEventId = 44;
        game->SetRaceType(0, row.eventIndex);
        scene->SetPauseEffect(row.pauseLook, false);
        player->m_nitroReserve = 0.f;
        const int32_t money = profile->m_money;
        scripts->AwardDrivingAction(player, 3, 0.f);
        EXPECT_EQ(profile->m_money - money, row.paid);
        EXPECT_FLOAT_EQ(player->m_nitroReserve, row.nitro);
        scene->SetPauseEffect(false, false);
    }
    game->SetRaceType(0, -1);
}

TEST_F(RaceRecordsGame, AnInvitationLeavesARaceUnlessItsConnectionLostMessageShows) {
    ASSERT_NO_FATAL_FAILURE(StartRaceWithProfile(1));
    const std::string saved = platform::device::documentsPath() + "/profile1.sav";
    std::remove(saved.c_str());
    StateStack* stack = game->GetStateStack();

    race->m_bConnectionLostShown = true;
    g_bRemoteLaunchPending = false;
    g_bRemoteLaunchAlertShown = true;
    game->OnRemoteLaunchRequest(2, "friend");
    EXPECT_TRUE(g_bRemoteLaunchPending);
    EXPECT_FALSE(g_bRemoteLaunchAlertShown);
    EXPECT_EQ(stack->GetRequestKind(), StateStack::None);
    EXPECT_FALSE(std::ifstream(saved).good());

    race->m_bConnectionLostShown = false;
    g_bRemoteLaunchPending = false;
    game->OnRemoteLaunchRequest(2, "friend");
    EXPECT_TRUE(g_bRemoteLaunchPending);
    EXPECT_EQ(stack->GetRequestKind(), StateStack::Replace);
    EXPECT_EQ(stack->GetPendingId(), 3);
    EXPECT_TRUE(std::ifstream(saved).good());
    g_bRemoteLaunchPending = false;
    g_bRemoteLaunchAlertShown = false;
}

} // namespace race_records_game_test
