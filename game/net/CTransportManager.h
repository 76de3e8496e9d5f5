// Process-wide table of live transports: opens them per kind, sends frames
// through the right one and polls them all for received frames.
#pragma once

#include "net/CNetMutex.h"
#include "net/CTransport.h"
#include "net/NetAddress.h"
#include "net/TransportFrame.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

struct NetTransportSettings;

class CTransportManager {
public:
    static constexpr int kMaxTransports = 60;
    static constexpr uint16_t kDiscoveryPort = 7651;
    static constexpr uint32_t kBroadcastIpv4 = 0xFFFFFFFFu;
    static constexpr int kPollIntervalMs = 10;

    // Makes a transport of a kind that this layer does not build itself (the Bluetooth kinds).
    using TransportFactory = CTransport* (*)(uint32_t flags);
    // The display name of a Bluetooth peer id.
    using PeerNameResolver = std::string (*)(uint32_t id);

    // Takes effect for transports opened afterwards and for every later broadcast.
    static void SetSettings(const NetTransportSettings& settings);
    static NetTransportSettings GetSettings();

    static int Create();
    static void Destroy();
    static bool IsInitialised();
    static CTransportManager* GetInstance();
    static void SetTransportFactory(int kind, TransportFactory factory);
    static void SetPeerNameResolver(PeerNameResolver resolver);

    CTransportManager();
    virtual ~CTransportManager();
    CTransportManager(const CTransportManager&) = delete;
    CTransportManager& operator=(const CTransportManager&) = delete;

    virtual int Init();
    virtual void Shutdown();
    virtual int StartThread() = 0;
    virtual void JoinThread() = 0;
    virtual void OnIdle() {}
    virtual std::string GetHostName(const NetAddress& address) = 0;
    virtual std::string GetLocalHostName() = 0;

    // Opens the transports of a kind once until Shutdown.
    int OpenKind(int kind);
    // Stores the transport in the first free slot; a transport that finds no slot is deleted. -1 then.
    int AddTransport(CTransport* transport);
    void RemoveTransports(const NetAddress& address);
    CTransport* FindTransport(int kind, const NetAddress& address);
    // The device's own address over the published transports; kind 0 means all kinds.
    NetAddress GetLocalAddress(int kind);
    int ConnectTo(const NetAddress& address);
    int AdvertiseLocalAddress(const NetAddress& address);

    static int SendFrame(CTransport* transport, const NetAddress& to, int channel, const void* data, int len);
    // The frame reader: answers pings and hands every frame to the channel dispatch.
    static NetFrameParseResult ReadFrames(CTransport* transport, const NetAddress& from, const void* data, int len);

    int SendToKind(int kind, const NetAddress& to, int channel, const void* data, int len);
    int SendToAddress(int channel, const NetAddress& to, const void* data, int len);
    int Ping(const NetAddress& to);
    int Broadcast(int kind, int channel, const void* data, int len);

    void PollTransports();
    // Poll, then the connections' heartbeats.
    void Update();

    int CountTransports();
    CTransport* GetTransport(int slot);
    bool HasWorkerThread() const { return m_bWorkerStarted; }

protected:
    bool m_bInitialised = false;
    CNetMutex m_tableMutex;
    std::atomic<CTransport*> m_table[kMaxTransports];
    std::atomic<bool> m_bStop{false};
    bool m_bWorkerStarted = false;
};

// The manager on POSIX sockets and threads.
class CSocketTransportManager : public CTransportManager {
public:
    ~CSocketTransportManager() override;
    int StartThread() override;
    void JoinThread() override;
    std::string GetHostName(const NetAddress& address) override;
    std::string GetLocalHostName() override;

private:
    void WorkerMain();
    std::thread m_worker;
};

// Where discovery goes and what address this side advertises. Addresses are IPv4
// in network byte order; an advertised address of 0 keeps what the sockets report.
struct NetTransportSettings {
    uint32_t broadcastIpv4 = CTransportManager::kBroadcastIpv4;
    uint16_t discoveryPort = CTransportManager::kDiscoveryPort;
    uint32_t advertisedIpv4 = 0;
};

// The settings a LAN game starts with: settings that broadcast to everyone move to loopback
// (discovery to 127.255.255.255, 127.0.0.1 advertised)
// when the game is asked to stay on this machine or no network interface but loopback is up;
// settings chosen otherwise (a test's own address) are kept.
NetTransportSettings LanTransportSettings(const NetTransportSettings& current, bool localOnly, bool networkUp);

// The settings keep discovery on this machine (broadcasts to 127.255.255.255).
bool IsLoopbackDiscovery(const NetTransportSettings& settings);

// Asks for LAN play on this machine only (a game started to play beside another on one machine).
void SetLanLocalOnly(bool on);
bool IsLanLocalOnly();
