// Process-wide owner of the peer connections and the handshake on channel 5.
#pragma once

#include "net/CEventQueue.h"
#include "net/NetAddress.h"

#include <cstdint>
#include <map>
#include <vector>

class CNetConnection;
struct NetHandshakePacket;

class CNetConnectionManager {
public:
    static constexpr int kMaxConnections = 32;
    // Joins are answered and admitted per confirmed token (docs/net-harness.md): a request that
    // carries the cookie field gets a challenge (an accept with a cookie bound to its address,
    // token and id) that holds no seat, no id and no state; only a confirm that echoes a valid
    // cookie, which an address that does not receive this side's answers cannot give, opens the
    // connection. A cookie is good for its epoch and the next one.
    static constexpr int kCookieEpochMs = 2000;
    // Requests without the cookie field (joiners that know no challenge) open an accepting
    // connection at once ("half-open"); those are bounded, so that forged ones neither hold seats
    // for long nor make this side send to those addresses without end: each gets
    // CNetConnection::kMaxAcceptAnswers answers and is then dropped; at most kMaxHalfOpenPerSource
    // at once come from one source (one IP address) and kMaxHalfOpenJoins from all; an address
    // whose join expired unconfirmed is not answered so again for kSourceRestMs. They give way to
    // joins admitted by a cookie.
    static constexpr int kMaxHalfOpenJoins = 4;
    static constexpr int kMaxHalfOpenPerSource = 2;
    static constexpr int kSourceRestMs = 10000;
    // A joiner refused for want of a seat is told so by the session at most this many times per
    // source and rest period.
    static constexpr int kMaxRefusalNotices = 4;
    static constexpr size_t kMaxSourceRecords = 256;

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
    // Accepting connections of joins without a cookie not confirmed yet, all or from the
    // address's source.
    int CountHalfOpen();
    int CountHalfOpenFrom(const NetAddress& address);
    // True while an address whose join expired unconfirmed rests.
    bool IsSourceResting(const NetAddress& address);
    // The cookie of a challenge to that address, for that token and id, in the epoch of the time.
    uint64_t MakeCookie(const NetAddress& address, uint64_t token, int id, int now) const;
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

    // The source of an address: its IPv4 for the IP kinds, else the whole address.
    static uint64_t SourceKey(const NetAddress& address);

private:
    struct SourceRecord {
        int restUntil = 0;    // local time; resting while before it
        bool resting = false;
        int noticeWindow = 0; // local time the notice count started
        int notices = 0;
    };

    int Now() const;
    // Records by source (refusal notices) and by whole address (rests).
    SourceRecord& Source(std::map<uint64_t, SourceRecord>& records, uint64_t key, int now);
    // A request of a joiner that echoes cookies and has no connection here: the challenge.
    void Challenge(const NetAddress& from, const NetHandshakePacket& request);
    // A confirm that echoes a challenge's cookie: the join gets its id and its connection.
    void Admit(const NetAddress& from, const NetHandshakePacket& confirm);
    // A half-open join without a cookie ends to make room for an admitted one; false when none.
    bool YieldHalfOpen();
    // The id a join asking for requested (0 or more) may have; false when it may not.
    bool MayTakeId(int id, uint64_t token, const NetAddress& from);
    // A request this side will not answer with a new connection; the session may tell a joiner
    // refused for want of a seat.
    void RefuseJoin(const NetAddress& from, bool noSeat);
    int SlotOf(int peerId) const;
    CNetConnection* GetOrCreate(int peerId);
    void SendRemoved(int removedId, bool notify);

    CEventQueue m_events{1};
    CNetConnection* m_slots[kMaxConnections] = {};
    int m_kinds[3] = {};
    bool m_bStarted = false;
    std::map<uint64_t, SourceRecord> m_sources; // by SourceKey; under the connection mutex
    std::map<uint64_t, SourceRecord> m_rests;   // by address identity; under the connection mutex
    uint64_t m_cookieKey[2] = {};               // made anew at every Start
};
