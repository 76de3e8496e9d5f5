// The rules a race type sets: the race-settings record Game embeds, the process-wide race rule and
// the event parameters an event race takes its numbers from. Game::SetRaceType fills them.
#pragma once

#include "zorvikString.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The race-wide rule value; 5 until a race type sets another.
extern int32_t g_nRaceRule;

// The race settings of the coming race. Word n is the n-th 32-bit field; SetRaceType writes the
// lap count copy, the time limit (seconds), and targets A, B and C, the race code the other words.
struct RaceSettings {
    enum Word : int32_t {
        LapCountWord = 3,
        TimeLimitWord = 4,
        TargetAWord = 5,
        TargetBWord = 7,
        TargetCWord = 14,
        WordCount = 15
    };

    int32_t words[WordCount] = {};
    zorvik::core::stringc texts[4];
    // The checkpoint time table in seconds: the three gates of one lap from the lap's start, or
    // (whole-race flag) every gate of the race in order from the race's start.
    std::vector<int32_t> checkpointTimes;
    bool wholeRaceCheckpoints = false;

    int32_t& LapCount() { return words[LapCountWord]; }
    int32_t& TimeLimit() { return words[TimeLimitWord]; }
    int32_t& TargetA() { return words[TargetAWord]; }
    int32_t& TargetB() { return words[TargetBWord]; }
    int32_t& TargetC() { return words[TargetCWord]; }
};

// What the track objects tell the race head-up display: the checkpoint gates' time difference
// and next deadline, the gap between two cars at a gate with its texts and positions, and the
// collectible slots' lead of the leader over the player.
struct RaceHudFields {
    int32_t gateTimeDifferenceMs = 0;
    bool showGateDifference = false;
    int32_t nextGateDeadlineMs = 0;
    int32_t gapMs = 0;
    bool showGap = false;
    std::string gapAheadText;
    std::string rivalNameText;
    std::string gapBehindText;
    std::string secondNameText;
    int32_t positionAhead = 0;
    int32_t positionBehind = 0;
    int32_t collectLead = 0;
};

// Parameter k of the event at an index (EventManager::GetEventParam). Installed by the event
// manager; unset, every parameter reads 0.
using EventParamSource = std::function<int32_t(int32_t eventIndex, int32_t k)>;
void SetEventParamSource(EventParamSource source);
int32_t GetEventParam(int32_t eventIndex, int32_t k);

// The game's race statistics of the running race: the race goal list, the race counters and flags
// and two text fields (cleared by the track scene when a race starts), and the race time limit
// the track scene writes (first goal x 1000 ms in race type 2, else 0).
struct RaceStatistics {
    static constexpr int kCounterCount = 8;
    static constexpr int kFlagCount = 4;
    std::vector<int32_t> goals;
    int32_t counters[kCounterCount] = {};
    bool flags[kFlagCount] = {};
    zorvik::core::stringc texts[2];
    int32_t timeLimitMs = 0;
    // Goals emptied, counters, flags and texts cleared; the time limit stays.
    void Reset();
};
RaceStatistics& GetRaceStatistics();
