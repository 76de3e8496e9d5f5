// The multiplayer session: own and host peer ids, peer bits, the replicated
// peer table and room description (reliable-channel stream 0), and the start,
// stop and per-frame update of the network stack. One session exists at a
// time, of the kind the process-wide session mode names.
#pragma once

#include "net/CEventQueue.h"
#include "net/CNetRoom.h"
#include "net/NetAddress.h"
#include "net/NetStructPeerTable.h"

#include <cstdint>
#include <string>
#include <vector>

class NetBitBuffer;

enum ENetSessionMode {
    NET_SESSION_MODE_NONE = 0,
    NET_SESSION_MODE_LAN = 1,
    NET_SESSION_MODE_BLUETOOTH = 2,
    NET_SESSION_MODE_ONLINE = 3,
    NET_SESSION_MODE_ONLINE_FLAG = 4,
};

// One session found by discovery.
struct NetFoundSessionInfo {
    uint64_t key = 0;
    std::string name;
    int playerCount = 0;
    CNetRoom room;
    int age = 0;
    // Its race runs: it is listed, and takes nobody until its lobby opens again.
    bool racing = false;
};

class CNetSession {
public:
    static constexpr int kMaxPeers = 32;
    static constexpr int kSessionStream = 0;

    // Makes the session of a mode (1 LAN, 2 Bluetooth, 3 and 4 online); null when it has none.
    using Factory = CNetSession* (*)(int mode);

    // The current session, created through the factory from the session mode on
    // first use (mode 0 becomes 1); null when nothing can be created.
    static CNetSession* GetInstance();
    // The current session, without creating it.
    static CNetSession* FindInstance();
    // Installs the session (owned) in place of the current one, which is deleted without Stop.
    static void SetInstance(CNetSession* session);
    static void SetFactory(Factory factory);
    // Stop, shut the matchmaker down, delete the session.
    static void DestroyInstance();

    static void SetMode(int mode);
    static int GetMode();

    // A session exists, has started, and its own id is the host id.
    static bool IsHost();
    static bool IsHostId(int peerId);

    // The process-wide event sets; entries expire after 20 network updates.
    static CEventQueue& GetGameEvents();
    static CEventQueue& GetSessionEvents();

    CNetSession();
    virtual ~CNetSession();
    CNetSession(const CNetSession&) = delete;
    CNetSession& operator=(const CNetSession&) = delete;

    // Connects to a session found by discovery.
    virtual int JoinFoundSession(uint64_t key);
    virtual int HostSession(bool open, CNetRoom& room);
    // Starts looking for sessions whose room matches the filter.
    virtual int JoinSession(const CNetRoomFilter& filter);
    // Stream 0: the room description, then the peer table.
    virtual bool WriteStream(int peerId, int sequence, NetBitBuffer& buffer);
    virtual void ReadStream(int peerId, int sequence, NetBitBuffer& buffer);
    virtual void OnPacketAcked(int peerId, int sequence);
    virtual void OnPacketLost(int peerId, int sequence);
    // Keeps the peer table in line with the connections and reports joins and departures.
    virtual void SyncPeerTable();
    virtual int Start(int maxPlayers);
    virtual int Stop();
    virtual int Update();
    // The address kind of transport index 0, 1 or 2.
    virtual int GetTransportKind(int index) = 0;
    virtual void RequestRefresh();
    virtual int LeaveSession();
    virtual int DisconnectPeer(int peerId);
    virtual int SetLobbyOpen(bool open);
    virtual int StartGame();
    virtual int OpenLobby();
    virtual int CloseLobby();
    virtual bool IsGameStarted() = 0;
    virtual bool IsLobbyLocked();
    virtual void GetPeerName(std::string& out, int peerId);
    virtual int GetPlayerCount();
    virtual bool IsConnected();
    virtual bool IsPeerConnected(int peerId);
    virtual int GetOwnPeerId() = 0;
    virtual void SetOwnPeerId(int peerId) = 0;
    virtual int GetHostPeerId() = 0;
    virtual void SetPeerValue(int peerId, int value);
    // The low 8 bits of the peer's value, 0 without an entry.
    virtual int GetPeerValue(int peerId);
    // 0, or -1 for an id without a bit.
    virtual int SetPeerData(int peerId, const void* data, int length);
    // The peer's single-bit mask; 0 for an id without a bit.
    virtual uint32_t PeerBit(int peerId) = 0;
    // Every peer table id of 0 or more.
    virtual void CollectPeerIds(std::vector<int>& out);
    virtual void GetOnlineUsers(std::vector<std::string>& out, bool onlineOnly);
    virtual void GetFoundSessions(std::vector<NetFoundSessionInfo>& out);
    // Online-session operations; the other sessions report them to the driver.
    virtual int InviteAll(const std::string& title, const std::string& text);
    virtual int OnlineRequest();
    virtual int OnlineQueryA() { return 0; }
    virtual int64_t OnlineQueryB() { return 0; }
    // The session's room description; null for a session without one.
    virtual CNetRoom* GetLobbyState();
    virtual bool GetFoundSession(CNetRoom& out, uint64_t key);
    virtual int AllocatePeerId() = 0;
    virtual int OnlineQueryC() { return 0; }
    virtual int OnlineQueryD() { return 0; }
    // The connection manager refused a join request from the address for want of a seat (or of
    // an id); a session that can say the room is full says so to that address.
    virtual void OnJoinRefused(const NetAddress& from) {}

    // Message clear, slot reset, empty peer table, the protocol magic in slot 0
    // of the room, this side owning the peer table; then HostSession.
    int Host(bool open, CNetRoom& room);
    // Adds the protocol magic condition to the filter; then JoinSession.
    int Join(CNetRoomFilter& filter);
    // The resets of Host with the peer table owned by the host; then JoinFoundSession.
    int JoinFound(uint64_t key);
    // Optionally starts the game, then locks the lobby flags.
    void Freeze(bool startGame);

    // The host's bit and, on the host, every peer table id's, elsewhere this side's; cached until the next Update.
    uint32_t GetAllPeersMask();
    bool AreAllPeersIn(uint32_t mask);
    void MarkPeerMaskStale() { m_bPeerMaskStale = true; }

    // This object has started and its own id is the host id.
    bool IsLocalHost();

    bool IsStarted() const { return m_bStarted; }
    void SetStarted(bool started) { m_bStarted = started; }
    int GetMaxPlayers() const { return m_maxPlayers; }
    bool IsFrozen() const { return m_bFrozen; }
    bool GetGameStartedSnapshot() const { return m_bGameStartedSnapshot; }
    NetStructPeerTable& GetPeerTable() { return m_peerTable; }

protected:
    // Every entry empty, with no peer last seen.
    void FreePeerTable();
    // The room is taken from a peer only while the current player slot has an
    // owner other than this side, and only from that owner or the host.
    virtual bool AcceptsRoomFrom(int peerId);

    int m_maxPlayers = 0;
    bool m_bStarted = false;
    bool m_bGameStartedSnapshot = false;
    bool m_bFrozen = false;
    bool m_bPeerMaskStale = true;
    uint32_t m_peerMask = 0;
    NetStructPeerTable m_peerTable;
};

// The bit number of a single-bit peer mask, or -1 when the mask has no bit.
int NetPeerBitIndex(uint32_t bit);
