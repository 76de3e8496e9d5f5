// Process-wide owner of the peer connections and the handshake on channel 5.
#pragma once

#include "net/CEventQueue.h"
#include "net/NetAddress.h"

#include <cstdint>
#include <vector>

class CNetConnection;

class CNetConnectionManager {
public:
    static constexpr int kMaxConnections = 32;

    static CNetConnectionManager* GetInstance();
    // Creates the manager when absent, then starts it; -1 when it cannot be created.
    static int Create();
    static void Destroy();

    CNetConnectionManager();
    virtual ~CNetConnectionManager();
    CNetConnectionManager(const CNetConnectionManager&) = delete;
    CNetConnectionManager& operator=(const CNetConnectionManager&) = delete;

    // Updates every connection; closed ones are deleted and their transports removed.
    virtual void Update();
    virtual int Reserved() { return 0; }

    int Start();
    void Shutdown();
    bool IsStarted() const { return m_bStarted; }

    int ConnectTo(int peerId, const NetAddress& address);
    // Refused with -1 while the game has started.
    int AcceptFrom(int peerId, const NetAddress& address, uint64_t joinToken);
    int SendTo(int channel, int peerId, const void* data, int len);
    int SendToAllConnected(int channel, const void* data, int len);
    int Broadcast(int channel, const void* data, int len);
    void ClosePeer(int peerId);
    void CloseAll();
    void RemovePeer(int peerId, bool notify);
    NetAddress GetPeerAddress(int peerId);
    bool IsPeerConnected(int peerId);
    int CountConnections();
    std::vector<int> CollectPeerIds(bool all);
    void SendHeartbeats();

    // The connection whose address matches; null when none. Caller holds the connection mutex.
    CNetConnection* FindByAddress(const NetAddress& address);
    // The connection in the peer's slot; null when none. Caller holds the connection mutex.
    CNetConnection* FindByPeerId(int peerId);
    // The address kind that carries frames of a channel.
    int GetChannelKind(int channel) const;
    int GetTransportKind(int index) const { return (index >= 0 && index < 3) ? m_kinds[index] : 0; }

    CEventQueue& GetEventQueue() { return m_events; }

    // The channel-5 handler.
    void OnHandshake(const NetAddress& from, const uint8_t* data, int length);

private:
    int SlotOf(int peerId) const;
    CNetConnection* GetOrCreate(int peerId);
    void SendRemoved(int removedId, bool notify);

    CEventQueue m_events{1};
    CNetConnection* m_slots[kMaxConnections] = {};
    int m_kinds[3] = {};
    bool m_bStarted = false;
};
