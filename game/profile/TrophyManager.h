// The 30 trophies: per-race counters fed by the race code, the conditions checked while a race
// runs and once at its end, each trophy won kept as bit i of the profile's trophy word and queued
// for the race HUD's announcement and the race's end screens.
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

// What the checks read of the race beyond the counters. Unset parts read from the game object
// (race type, lap count, career event) or count as absent (no race cars' scores: trophy 20 is
// not given; no pause effect: nothing counted for trophy 22). A new trophy goes to the social
// portal through the game's shell, which keeps it in the portal's trophy file; a failed write of
// that file is logged and shown to the player once, as a failed profile save is.
struct TrophyRaceHooks {
    std::function<int32_t()> raceCarCount;          // every race car, the player's included
    std::function<int32_t(int32_t car)> carScore;   // race type 8 scores
    std::function<bool()> pauseEffectOn;            // the track scene's pause effect is on
    std::function<int32_t()> pauseEffectActivations; // activations of the pause effect so far
};
TrophyRaceHooks& GetTrophyRaceHooks();

class TrophyManager : public Singleton<TrophyManager> {
public:
    static constexpr int32_t kTrophyCount = 30;
    static constexpr int32_t kFirstNameText = 30; // trophy i's name is text i + 30
    static constexpr const char* kSaveFailedTitle = "Trophy not saved";

    TrophyManager() { Reset(); }

    void Reset();
    // Sets the profile's bit; a trophy won for the first time is queued and sent to the portal.
    void AwardTrophy(int32_t trophy);
    // The first trophy waiting for its announcement, removed; -1 when none.
    int32_t PopPendingTrophy();
    void AddTakedown(int32_t timeMs, int32_t victim);
    void AddEffectTakedown();
    void AddContactTime(int32_t car, int32_t timeMs);
    void CheckRaceTrophies();
    // Why the last trophy was not written to the portal's trophy file; empty when it was.
    const std::string& GetSaveError() const { return m_saveError; }

    // Per-race counters.
    float m_lapJump[3];
    int32_t m_lapPosition[3];
    int32_t m_position;
    int32_t m_raceStars;
    int32_t m_takedowns;
    int32_t m_wrecks;
    float m_jumpDistance;
    float m_driftDistance;
    int32_t m_nitroPickups;
    bool m_bWallHit;
    bool m_bCarContact;
    bool m_bControlledTakedown;
    float m_reservedValue; // nothing feeds it: trophy 25 stays out of reach
    float m_shortestThreeTakedowns;
    int32_t m_raceScore;
    int32_t m_winRun;
    bool m_bRaceEnded;
    float m_longestDrift;
    std::deque<int32_t> m_takedownTimes;
    std::map<int32_t, int32_t> m_takedownsPerVictim;
    std::map<int32_t, int32_t> m_takedownsPerEffect;
    std::map<int32_t, std::list<int32_t>> m_contactTimes;
    std::deque<int32_t> m_announcements;
    std::vector<int32_t> m_raceTrophies;

private:
    void CheckRunning(int32_t raceType);
    void CheckRaceEnd(int32_t raceType);
    // The log line and, the first time after a good write, the player's alert.
    void ReportSaveFailure(int32_t trophy, const std::string& error);
    void ShowPendingAlert();

    // Kept across races (Reset leaves them): the launcher reads them after the race.
    std::string m_saveError;
    bool m_bSaveFailureShown = false;
    bool m_bAlertPending = false;
    bool m_bRaceRunning = false; // the running race's checks are under way: alerts wait for its end
    std::vector<int32_t> m_unsaved; // not yet in the trophy file, oldest first
};
