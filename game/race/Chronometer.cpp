/*
 * Measures time as differences between readings of one replaceable clock. Finished running
 * stretches are banked in m_accumulatedMs, and GetTime adds the open one, while GetTimeSinceStart
 * counts pauses too. Started at 1000, paused at 4000 and resumed at 9000, a clock read at 10000
 * gives 4000 and 9000.
 */
#include "race/Chronometer.h"

#include "core/Game.h"

#include <utility>

namespace {
std::function<int32_t()>& clockSource() {
    // Created on first use, so SetClock also works during static initialisation.
    static std::function<int32_t()> clock;
    return clock;
}
} // namespace

void Chronometer::SetClock(std::function<int32_t()> clock) { clockSource() = std::move(clock); }

int32_t Chronometer::Now() {
    if (const auto& clock = clockSource()) return clock();
    Game* game = Game::GetInstance();
    return game ? game->GetGameTime() : 0;
}

void Chronometer::Start() {
    m_totalAtStopMs = 0;
    m_accumulatedMs = 0;
    m_startMs = m_segmentStartMs = Now();
    m_bRunning = true;
}

void Chronometer::Pause() {
    // A second Pause would otherwise bank the same stretch again.
    if (!IsRunning()) return;
    m_accumulatedMs += Now() - m_segmentStartMs;
    m_bRunning = false;
}

void Chronometer::Resume() {
    if (IsRunning()) return;
    m_segmentStartMs = Now();
    m_bRunning = true;
}

void Chronometer::Stop() {
    if (!IsRunning()) return;
    // One reading serves both totals, so they end at the same instant.
    const int32_t now = Now();
    m_totalAtStopMs = now - m_startMs;
    m_accumulatedMs += now - m_segmentStartMs;
    m_bRunning = false;
}

void Chronometer::Clear() {
    m_startMs = m_totalAtStopMs = m_accumulatedMs = m_segmentStartMs = 0;
    m_bRunning = false;
}

int32_t Chronometer::GetTimeSinceStart() const { return Now() - m_startMs; }

int32_t Chronometer::GetTime() const { return m_accumulatedMs + (IsRunning() ? Now() - m_segmentStartMs : 0); }

void CarChronometer::Start() {
    Chronometer::Start();
    // GetTime restarts from zero, so an old mark would falsify the first lap.
    m_lapMarkMs = 0;
}

void CarChronometer::Clear() {
    Chronometer::Clear();
    m_lastLapMs = m_lapStampMs = m_lapMarkMs = 0;
}

void CarChronometer::RecordLap() {
    const int32_t t = GetTime();
    m_lastLapMs = t - m_lapMarkMs;
    m_lapStampMs = t - m_startMs;
    m_lapMarkMs = t;
}
