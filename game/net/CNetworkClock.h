// Time base of multiplayer play and its per-frame entry points.
#pragma once

#include "net/CEventQueue.h"

#include <atomic>
#include <cstdint>
#include <string>

class CNetworkClock {
public:
    // The process-wide clock; the system clock is created on first use.
    static CNetworkClock* GetInstance();
    // The clock when one exists, without creating it.
    static CNetworkClock* FindInstance();
    // Replaces the process-wide clock (the old one is deleted); takes ownership.
    static void SetInstance(CNetworkClock* clock);
    // Destroys the session and the clock.
    static void Shutdown();
    // The update count of the process-wide clock, 0 when there is none.
    static int CurrentUpdateCount();

    CNetworkClock();
    virtual ~CNetworkClock();
    CNetworkClock(const CNetworkClock&) = delete;
    CNetworkClock& operator=(const CNetworkClock&) = delete;

    // Milliseconds of the time source, wrapping at 32 bits.
    virtual uint32_t GetTimeSource() = 0;
    virtual void OnUpdate() {}
    virtual std::string GetLocalHostName();

    // Once: the start time becomes the time source, the offset 0.
    void Start();
    void Stop();
    bool IsStarted() const { return m_bSyncStarted; }

    void SetNetworkGameActive(bool active) { m_bNetworkGameActive = active; }
    bool IsNetworkGameActive() const { return m_bNetworkGameActive; }

    int GetLocalTime();
    int GetNetworkTime();
    int GetFrameNetworkTime() const { return m_frameNetworkTime; }
    int GetUpdateCount() const { return m_updateCount.load(); }

    // Start of frame: polls in Bluetooth mode, advances the update count, receive tick.
    void PreUpdate();
    // End of frame: send tick.
    void PostUpdate();

    // 0x500003 with the value when the code is 0 or the value is not 0, else 0x500002 with the code.
    void ReportError(int code, int value);

    CEventQueue& GetEventQueue() { return m_events; }

private:
    bool m_bSyncStarted = false;
    bool m_bNetworkGameActive = false;
    CEventQueue m_events{0};
    int m_frameNetworkTime = 0;
    std::atomic<int64_t> m_offset{0};
    std::atomic<int> m_updateCount{0};
    std::atomic<int64_t> m_startTime{0};
};

// The clock on the system's time of day.
class CSystemNetworkClock : public CNetworkClock {
public:
    uint32_t GetTimeSource() override;
};
