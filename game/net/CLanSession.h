// The local network session: hosts advertise by UDP broadcast, joiners query and
// collect the answers filtered by a room filter, peer ids come from the host, and
// a named successor takes over when the host is lost.
#pragma once

#include "net/CNetMutex.h"
#include "net/CNetRoom.h"
#include "net/CNetSession.h"
#include "net/NetAddress.h"
#include "net/NetStruct.h"
#include "net/NetStructMembers.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The lobby flags, the successor and the id counter, owned by the host.
class LanLobbyState : public NetStruct {
public:
    LanLobbyState();
    NetStructBool gameStarted;
    NetStructBool closed;
    NetStructInt<32u> successor;
    NetStructInt<32u> idCounter;
};

// One peer of the session: its id and the address others connect to.
class LanPeerRecord : public NetStruct {
public:
    LanPeerRecord();
    void Free();
    NetStructInt<32u> peerId;
    NetStructAddress address;
};

// Discovery packets, the first byte of each.
enum ELanPacket {
    LAN_PACKET_ANNOUNCE = 1,
    LAN_PACKET_QUERY = 2,
    LAN_PACKET_HOST_CHANGE = 4,
};

// The fixed part of an announcement.
struct LanAnnouncement {
    static constexpr int kAddressBytes = 28;
    static constexpr int kFixedBytes = 41;
    NetAddress address;
    int hostId = -1;
    int playerCount = 0;
    // Byte 37: 1 the session is gone, 2 its race runs (it takes nobody), 0 open.
    bool closed = false;
    bool racing = false;
};

// The 28 bytes of an address in its field order (TCP port, 2 zero bytes, TCP IPv4,
// UDP port, 2 zero bytes, UDP IPv4, Bluetooth ids of kinds 3 and 4, kind mask),
// each field least significant byte first.
void LanWriteAddress(uint8_t* out, const NetAddress& address);
NetAddress LanReadAddress(const uint8_t* in);
// The fixed part and the room; -1 when the buffer is too small.
int LanWriteAnnouncement(uint8_t* out, int size, const LanAnnouncement& announcement, const CNetRoom& room);
// False for a packet that is not a whole announcement.
bool LanReadAnnouncement(const uint8_t* data, int length, LanAnnouncement& out, CNetRoom& room);

class CLanSession : public CNetSession {
public:
    static constexpr int kMaxPeerId = 255;
    static constexpr int kFoundExpiryMs = 20000;
    static constexpr int kMaxQueryIntervalS = 15;
    static constexpr int kMaxAnnouncementBytes = 1400;

    struct FoundSession {
        int hostId = -1;
        NetAddress address;
        int lastHeard = 0;
        std::string name;
        int playerCount = 0;
        int age = 0;
        CNetRoom room;
        bool racing = false;
    };

    // Makes this the session of mode 1.
    static void Install();

    CLanSession();
    ~CLanSession() override;

    int JoinFoundSession(uint64_t key) override;
    int HostSession(bool open, CNetRoom& room) override;
    int JoinSession(const CNetRoomFilter& filter) override;
    bool WriteStream(int peerId, int sequence, NetBitBuffer& buffer) override;
    void ReadStream(int peerId, int sequence, NetBitBuffer& buffer) override;
    void OnPacketAcked(int peerId, int sequence) override;
    void OnPacketLost(int peerId, int sequence) override;
    int Start(int maxPlayers) override;
    int Stop() override;
    int Update() override;
    int GetTransportKind(int index) override;
    int LeaveSession() override;
    int DisconnectPeer(int peerId) override;
    int SetLobbyOpen(bool open) override;
    int StartGame() override;
    int OpenLobby() override;
    int CloseLobby() override;
    bool IsGameStarted() override;
    bool IsLobbyLocked() override;
    void GetPeerName(std::string& out, int peerId) override;
    int GetPlayerCount() override;
    bool IsConnected() override;
    bool IsPeerConnected(int peerId) override;
    int GetOwnPeerId() override { return m_ownId; }
    void SetOwnPeerId(int peerId) override { m_ownId = peerId; }
    int GetHostPeerId() override { return m_hostId; }
    uint32_t PeerBit(int peerId) override;
    void GetFoundSessions(std::vector<NetFoundSessionInfo>& out) override;
    CNetRoom* GetLobbyState() override { return &m_room; }
    bool GetFoundSession(CNetRoom& out, uint64_t key) override;
    int AllocatePeerId() override;
    // A host full of connected players answers a refused joiner with its announcement, so that
    // the joiner gives up with "full" rather than asking on.
    void OnJoinRefused(const NetAddress& from) override;

    // The discovery handler (channels 2 and 3).
    void OnDiscovery(const NetAddress& from, const uint8_t* data, int length);
    // The host-change handler (channel 4).
    void OnHostChange(int peerId, const uint8_t* data, int length);
    // Broadcasts the announcement on channel 2; the transport's answer. closed: the session is
    // gone; racing: its race runs.
    int Announce(bool closed, bool racing = false);
    // The announcement to one address instead of the network.
    int AnnounceTo(const NetAddress& to);

    LanLobbyState& GetLobby() { return m_lobby; }
    LanPeerRecord& GetPeerRecord(int index) { return m_records[index]; }
    bool IsDiscoveryActive() const { return m_bDiscovery; }
    size_t GetFoundCount();
    // The address a found session is joined at; false for an unknown key.
    bool GetFoundAddress(uint64_t key, NetAddress& out);
    // Local time of the last query that reached the transport; -1 before the first.
    int GetLastQueryTime() const { return m_bQueried ? m_lastQuery : -1; }

protected:
    // The room is the host's here: everyone else takes it from the host, from its first write on.
    bool AcceptsRoomFrom(int peerId) override;
    // The steps of Update after discovery and hand-over: the connected event, the removed-peer
    // event, non-hosts connecting to every peer, announcing lobby changes.
    void UpdateLobbySteps();
    // The part of a peer's address that connections are made to.
    virtual NetAddress ConnectAddress(const NetAddress& address);

    // This side and every connection that is being made or is up.
    int CountSeats();
    // The state of the connection to a peer (closed when there is none).
    int GetConnectionState(int peerId);
    void ResetLobby();
    int LocalTime();
    // Adds or refreshes a found session; under the list mutex.
    void AddFound(const LanAnnouncement& announcement, const CNetRoom& room);
    void RemoveFound(const NetAddress& address);

    bool m_bDiscovery = false;
    int m_keyCounter = 1;
    int m_ownId = -1;
    int m_hostId = -2;
    CNetMutex m_listMutex;
    std::map<uint64_t, FoundSession> m_found;
    int m_lastQuery = 0;
    bool m_bQueried = false;
    CNetRoom m_room;
    CNetRoomFilter m_filter;
    LanLobbyState m_lobby;
    LanPeerRecord m_records[kMaxPeers];
};
