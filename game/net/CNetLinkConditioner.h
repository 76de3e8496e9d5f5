// A seeded link conditioner for testing over loopback: loses, duplicates,
// reorders and delays (with jitter) outgoing UDP frames, and delays TCP sends.
// Off until configured; the transports pass their sends through it.
#pragma once

#include "net/CNetMutex.h"

#include <cstdint>
#include <random>
#include <vector>

class CNetSocket;

struct NetLinkSettings {
    double loss = 0.0;      // chance that a UDP frame is dropped
    double duplicate = 0.0; // chance that a UDP frame goes out twice
    double reorder = 0.0;   // chance that a UDP frame is held back behind later ones
    int delayMs = 0;        // UDP delay
    int jitterMs = 0;       // UDP delay varies by up to this much either way
    int tcpDelayMs = 0;     // TCP delay (order kept)
    uint32_t seed = 1;

    bool IsActive() const;
};

class CNetLinkConditioner {
public:
    // Frames held at once beyond this many are dropped.
    static constexpr size_t kMaxHeld = 8192;
    // Extra delay of a reordered frame.
    static constexpr int kReorderMs = 25;

    static CNetLinkConditioner& GetInstance();

    // New settings; the random sequence restarts from the seed and held frames are dropped.
    void Configure(const NetLinkSettings& settings);
    NetLinkSettings GetSettings();
    bool IsActive();

    // A UDP frame to send: sent, held or dropped; returns len as the socket would.
    int SendUdp(CNetSocket& socket, uint32_t ipv4, uint16_t port, const void* data, int len);
    // A TCP chunk to send: sent now without a delay, else held.
    int SendTcp(CNetSocket& socket, const void* data, int len);
    // Sends the socket's held frames that are due.
    void Flush(CNetSocket& socket);
    // Drops what is held for a socket that closes.
    void Forget(CNetSocket& socket);
    size_t GetHeldCount();

    // Monotonic milliseconds.
    static uint64_t NowMs();

private:
    struct Held {
        CNetSocket* socket;
        bool udp;
        uint32_t ipv4;
        uint16_t port;
        uint64_t due;
        std::vector<uint8_t> bytes;
    };
    void Hold(CNetSocket& socket, bool udp, uint32_t ipv4, uint16_t port, uint64_t due, const void* data, int len);
    int UdpDelay();

    CNetMutex m_mutex;
    NetLinkSettings m_settings;
    bool m_bActive = false;
    std::mt19937 m_random{1};
    std::vector<Held> m_held;
};
