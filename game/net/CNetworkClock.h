// Time base of multiplayer play, synchronised with the host over channel 1,
// the per-frame entry points of the network stack, and the session driver
// that turns the lower layers' events into game events.
#pragma once

#include "net/CEventQueue.h"
#include "net/CNetMutex.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CNetSession;

// A clock sample: three 32-bit network times, least significant byte first on the wire.
struct NetClockSample {
    static constexpr int kWireSize = 12;

    uint32_t departure = 0; // the requester's time when the request left
    uint32_t host = 0;      // the host's time when it answered
    uint32_t arrival = 0;   // the requester's time when the answer arrived

    void Encode(uint8_t out[kWireSize]) const;
    static NetClockSample Decode(const uint8_t in[kWireSize]);
};

class CNetworkClock {
public:
    static constexpr int kSamplesPerSync = 20;
    static constexpr int kResendMs = 1000;

    // The process-wide clock; the system clock is created on first use.
    static CNetworkClock* GetInstance();
    // The clock when one exists, without creating it.
    static CNetworkClock* FindInstance();
    // Replaces the process-wide clock (the old one is deleted); takes ownership.
    static void SetInstance(CNetworkClock* clock);
    // Destroys the session, stops the sync service and deletes the clock.
    static void Shutdown();
    // The update count of the process-wide clock, 0 when there is none.
    static int CurrentUpdateCount();

    CNetworkClock();
    virtual ~CNetworkClock();
    CNetworkClock(const CNetworkClock&) = delete;
    CNetworkClock& operator=(const CNetworkClock&) = delete;

    // Milliseconds of the time source, wrapping at 32 bits.
    virtual uint32_t GetTimeSource() = 0;
    // Called once per Update.
    virtual void OnUpdate() {}
    virtual std::string GetLocalHostName();
    virtual int QueryAvailable() { return 1; }
    virtual int QueryPending() { return 0; }

    // Once: start time, offset 0, the channel-1 sample handler, time-of-day stamp.
    void Start();
    // Clears the started flag and channel 1, empties the clock's queue.
    void Stop();
    bool IsStarted() const { return m_bSyncStarted; }

    void SetNetworkGameActive(bool active) { m_bNetworkGameActive = active; }
    bool IsNetworkGameActive() const { return m_bNetworkGameActive; }
    // No network game is active, or this side is the host.
    bool IsTimeAuthority();
    bool IsSynced();

    int GetLocalTime();
    int GetNetworkTime();
    int GetFrameNetworkTime() const { return m_frameNetworkTime; }
    int GetUpdateCount() const { return m_updateCount.load(); }
    int64_t GetOffset() const { return m_offset.load(); }
    size_t GetSampleCount();

    // Starts a new synchronisation with the host (a time authority is synced at once).
    void Resync();

    // 0x500003 with the value when the code is 0 or the value is not 0, else 0x500002 with the code.
    void ReportError(int code, int value);
    // Posts 0x500000 for the game side's connection state machine.
    void PostConnectEvent();
    // True, and the stamp renewed, when at least ms of time of day passed since the stamp.
    bool ElapsedAtLeast(uint32_t ms);

    // Start of frame: polls in Bluetooth mode, counts the update, purges the inbox, receive tick.
    void PreUpdate();
    // After the state stack: the session's update (which drives the session), the hook, sync re-requests.
    void Update();
    // End of frame: send tick and the message outbox.
    void PostUpdate();
    // Once per frame from the session's Update.
    void DriveSession(CNetSession& session);

    // The channel-1 handler: a request on the host, an answer elsewhere.
    void OnSample(int peerId, const uint8_t* data, int length);

    CEventQueue& GetEventQueue() { return m_events; }

private:
    void SendRequest();

    bool m_bSyncStarted = false;
    std::atomic<bool> m_bNetworkGameActive{false};
    CEventQueue m_events{0};
    int m_frameNetworkTime = 0;
    std::atomic<int64_t> m_offset{0};
    std::atomic<int> m_updateCount{0};
    std::atomic<int64_t> m_startTime{0};
    std::atomic<int> m_lastRequestTime{0};
    std::atomic<bool> m_bSynced{true};
    CNetMutex m_sampleMutex;
    std::vector<NetClockSample> m_samples;
    uint32_t m_timeOfDayStamp = 0;
};

// The clock on the system's time of day.
class CSystemNetworkClock : public CNetworkClock {
public:
    uint32_t GetTimeSource() override;
};
