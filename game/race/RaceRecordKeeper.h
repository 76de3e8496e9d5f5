// The player's records a race keeps: what the local player's car reports goes into the current
// profile (best laps, longest drift and jump, career takedowns and wrecks, the side routes found)
// and into the trophy manager's per-race counters; the race's own totals (wrecks, jump distance,
// best lap) are kept here for the race end.
#pragma once

#include "race/RaceCarRaceHooks.h"

#include <cstdint>

class RaceRecordKeeper : public RaceRecords {
public:
    // The race's totals back to the start.
    void Reset();

    void BestLap(int track, int lapMs) override;
    void LapPosition(int lap, int position) override;
    void AddWreck() override;
    void AddTakedown() override;
    void TakedownRecord(int gameTimeMs, int carIndex) override;
    void DriftTakedown() override;
    void CarContact() override;
    void HitRecord(int carIndex, int gameTimeMs) override;
    void JumpHeight(float metres) override;
    void DriftDistance(float metres) override;
    void BestDrift(float metres) override;
    void BestAir(float metres) override;
    bool IsShortcutKnown(int track, int typeIndex) override;
    void RecordShortcut(int track, int typeIndex) override;

    // The player's wrecks, completed jumps (metres) and best lap (ms, 0 none) in this race.
    int32_t m_wrecks = 0;
    float m_jumpDistance = 0.f;
    int32_t m_bestLapMs = 0;
};
