// The pausable millisecond clocks of a race on the game clock: the race clock the track scene owns
// and the per-car clock every race car embeds, which adds the lap values.
#pragma once

#include <cstdint>
#include <functional>

class Chronometer {
public:
    Chronometer() = default;
    virtual ~Chronometer() = default;

    // Restarts from zero and runs.
    virtual void Start();
    virtual bool IsRunning() const { return m_bRunning; }
    // A running clock keeps its reading and stops counting.
    virtual void Pause();
    // A stopped or paused clock counts on from its reading.
    virtual void Resume();
    // A running clock records the total since Start and stops; nothing otherwise.
    virtual void Stop();
    // Every value 0, not running.
    virtual void Clear();
    virtual int32_t GetTimeSinceStart() const;
    virtual int32_t GetAccumulated() const { return m_accumulatedMs; }
    // The race time without pauses.
    virtual int32_t GetTime() const;

    // The game clock (0 without a game), or the clock set in its place (empty: the game's).
    static int32_t Now();
    static void SetClock(std::function<int32_t()> clock);

    int32_t m_startMs = 0;
    int32_t m_totalAtStopMs = 0;
    int32_t m_accumulatedMs = 0;
    int32_t m_segmentStartMs = 0;
    bool m_bRunning = false;
};

class CarChronometer : public Chronometer {
public:
    // Also m_lapMarkMs = 0; the other lap values stay.
    void Start() override;
    void Clear() override;
    // The lap handler's bookkeeping of a completed lap at the clock's current reading.
    void RecordLap();

    int32_t m_lastLapMs = 0;
    int32_t m_lapStampMs = 0;
    int32_t m_lapMarkMs = 0;
};
