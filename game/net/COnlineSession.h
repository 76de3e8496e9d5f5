// The online session (modes 3 and 4): matchmaking through the lobby server of the player client,
// then a race over direct peer connections to the room owner. In the lobby phase the players are
// the members of the lobby room; once the game is launched (the all-ready flag) they are peers
// with connections, the owner at id 1 handing out 17, 33, 49, ... as the LAN host does.
#pragma once

#include "net/CEventQueue.h"
#include "net/CNetMutex.h"
#include "net/CNetRoom.h"
#include "net/CNetSession.h"
#include "net/NetStruct.h"
#include "net/NetStructMembers.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AcademyLeaderboard;
class OnlineAcademyBridge;
struct NetAcademyComponent;
struct AcademyHooks;
class CLobbyParameterAndQuery;
class COnlineFriendListener;
class COnlineLobbyListener;
class COnlineLoginListener;
class COnlineMessageListener;
class COnlineUserListener;
class KVXPlayerLeaderboard;
class KVXPlayerLogin;
class KVXPlayerMessage;
class KVXPlayerMPLobby;
class KVXPlayerSereverConfig;
class KVXPlayerUser;
class KVXPlayerUserFriend;
struct tMemberInfo;

// Lobby event queue ids.
enum EOnlineLobbyEvent {
    ONLINE_LOBBY_CREATED = 4,
    ONLINE_LOBBY_NOT_FOUND = 9,
    ONLINE_LOBBY_FULL = 10,
    ONLINE_LOBBY_LAUNCHING = 11,
    ONLINE_LOBBY_CONNECTION_FAILED = 12,
};

// Game events of the online components.
enum EOnlineGameEvent {
    ONLINE_GAME_REMINDER_SENT = 0x400016,
    ONLINE_GAME_REMINDER_FAILED = 0x400017,
    ONLINE_GAME_INVITE_SENT = 0x400018,
    ONLINE_GAME_INVITE_FAILED = 0x400019,
};

// The user name of one peer bit.
class OnlinePeerName : public NetStruct {
public:
    OnlinePeerName();
    NetStructString<16u> name;
};

// One friend of the friend list.
struct OnlineFriend {
    int id = 0;
    std::string name;
    int status = 0;
};

// The process-wide objects of the online code.
namespace online {
// The lobby client; created on first use once the lobby server's address is known, with the
// address "tls://host:port". Null before the address arrived.
KVXPlayerMPLobby* LobbyClient();
KVXPlayerMPLobby* FindLobbyClient();
KVXPlayerLogin* LoginComponent();
KVXPlayerLogin* FindLoginComponent();
COnlineLoginListener& LoginListener();
COnlineLobbyListener& LobbyListener();
bool IsAllReady();
void SetAllReady(bool on);
// The application's version, copied in before Start.
std::string& VersionText();
CEventQueue& LobbyEvents();
// Deletes the lobby client, login component and listeners (the next use makes them again).
void DestroyProcessObjects();
// The configuration script's address is deployment data; without it Start sends nothing.
void SetConfigurationHost(const std::string& address);
const std::string& GetConfigurationHost();
// An address the configuration host takes: "http://HOST[:PORT][/PATH]" or the same with https, the
// host of letters, digits, '.' and '-', the port 1 to 65535, the path (the script's own; without
// it the usual script path is used) of printable characters without '?' or '#'. A refused address
// gets the reason in error, naming the part at fault.
bool CheckConfigurationHost(const std::string& address, std::string& error);
// The game's hooks for the academy component (the menus and the car list).
void SetAcademyHooks(AcademyHooks hooks);
} // namespace online

class COnlineSession : public CNetSession {
public:
    static constexpr int kJoinType = 3;
    static constexpr int kMaxUserParameter = 128;
    static constexpr size_t kLoginFieldBytes = 16;
    static constexpr int kRoomTextBytes = 128;
    static constexpr int kMaxPeerId = 255;
    static constexpr int kGamePortsParameter = 1;

    enum ERequestState { REQUEST_IDLE = 0, REQUEST_CREATING = 3, REQUEST_LEAVING = 5, REQUEST_LISTING = 7, REQUEST_JOINING = 9 };

    // The session factory for modes 1 to 4 and the online matchmaker.
    static void Install();
    static CNetSession* Make(int mode);
    // The current session when it is an online one.
    static COnlineSession* Find();

    explicit COnlineSession(bool gameCenter = false);
    ~COnlineSession() override;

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
    void RequestRefresh() override;
    int LeaveSession() override;
    int DisconnectPeer(int peerId) override;
    int SetLobbyOpen(bool) override { return 0; }
    int StartGame() override { return 0; }
    int OpenLobby() override { return 0; }
    int CloseLobby() override { return 0; }
    bool IsGameStarted() override;
    bool IsLobbyLocked() override { return m_bGameStartedSnapshot; }
    void GetPeerName(std::string& out, int peerId) override;
    int GetPlayerCount() override;
    bool IsConnected() override;
    bool IsPeerConnected(int peerId) override;
    int GetOwnPeerId() override;
    void SetOwnPeerId(int peerId) override { m_ownId = peerId; }
    int GetHostPeerId() override;
    uint32_t PeerBit(int peerId) override;
    void GetOnlineUsers(std::vector<std::string>& out, bool onlineOnly) override;
    void GetFoundSessions(std::vector<NetFoundSessionInfo>& out) override;
    int InviteAll(const std::string& title, const std::string& text) override;
    CNetRoom* GetLobbyState() override;
    bool GetFoundSession(CNetRoom& out, uint64_t key) override;
    int AllocatePeerId() override;
    int OnlineQueryC() override;

    // Friends with their ids and statuses; the number of friends, 0 before the list arrived.
    int GetFriends(std::vector<OnlineFriend>& out, bool onlineOnly);
    bool IsFriend(const std::string& name, bool onlineOnly);
    int AddFriend(const std::string& name);
    int InviteUser(const std::string& name);
    int SendPasswordReminder(const std::string& userName);
    const tMemberInfo& GetMember(int memberId);
    int SetUserParameter(const std::string& text, bool publish);
    const std::string& GetUserParameter() const { return m_userParameter; }
    int SetRoomParameters(const CNetRoom& room);
    int FindRoomByName(const std::string& name);
    int LaunchGame();
    bool OwnsRoom();

    // 0 when stored; else the text's length (16 or more characters are refused).
    int SetUserName(const std::string& name);
    int SetPassword(const std::string& password);
    const char* GetLoginUserName() const { return m_loginUser; }
    const char* GetLoginPassword() const { return m_loginPassword; }
    bool GetRemember() const { return m_remember != 0; }
    void SetRemember(bool on) { m_remember = on ? 1 : 0; }
    int SaveLoginFile();
    int LoadLoginFile();

    // The owner's launch succeeded: the race phase begins with this side as host id 1.
    void OnOwnerLaunched();
    // A member's launch address arrived: the race phase begins, connecting to the owner.
    void OnGameAddress(const std::string& host, uint16_t tcpPort, uint16_t udpPort);
    // Gives members the peer ids whose name records carry their names.
    void RemapMemberIds();
    // The room filter of the last search.
    bool MatchesFilter(const CNetRoom& room) const;

    bool IsLeaderboardAnswered() const { return m_bLeaderboardAnswered; }
    void SetLeaderboardAnswered(bool on) { m_bLeaderboardAnswered = on; }
    bool IsGameCenter() const { return m_bGameCenter; }
    int GetRequestState() const { return m_requestState; }
    bool IsRaceOwner() const;
    OnlinePeerName& GetPeerNameRecord(int bit) { return m_peerNames[bit]; }
    AcademyLeaderboard* GetAcademy() const { return m_academy.get(); }
    // The academy as the network manager reads it; null without the component.
    NetAcademyComponent* GetAcademyView() const;
    KVXPlayerLeaderboard* GetLeaderboard() const { return m_leaderboard.get(); }
    KVXPlayerUserFriend* GetFriendsComponent() const { return m_friends.get(); }
    KVXPlayerMessage* GetMessagesComponent() const { return m_messages.get(); }
    bool AreComponentsCreated() const { return m_bComponentsCreated; }
    // Members of the room at the launch (the owner among them).
    int GetLaunchMemberCount() const { return m_launchMembers; }
    // The name look-up of the owner's host is under way.
    bool IsResolvingOwner() const { return m_resolving != nullptr; }

private:
    struct PendingAddress;

    void ResetSearch();
    void CreateComponents();
    void SendNextInvitation();
    int LobbyEventsStep();
    // A lobby request sent: its state, and the lobby's reply count it waits beyond.
    void BeginRequest(int state);
    // The request under way has its reply: the lobby's status and a reply newer than the request.
    bool Answered(int status) const;
    void LobbyErrorsStep();
    void PublishGamePorts();
    void StepResolve();
    void ConnectToOwner(uint32_t ipv4, uint16_t tcpPort, uint16_t udpPort);
    // The lobby client for a request; null (and error 50 to the listener) before the address.
    KVXPlayerMPLobby* RequestClient();
    int NowSeconds() const;

    uint8_t m_joinByte = kJoinType;
    int m_ownId = -1;
    int m_hostId = 1;
    CNetRoom m_ownRoom;
    OnlinePeerName m_peerNames[kMaxPeers];
    std::unique_ptr<COnlineFriendListener> m_friendListener;
    std::unique_ptr<COnlineMessageListener> m_messageListener;
    std::unique_ptr<COnlineUserListener> m_userListener;
    std::unique_ptr<KVXPlayerUserFriend> m_friends;
    std::unique_ptr<KVXPlayerMessage> m_messages;
    std::unique_ptr<KVXPlayerSereverConfig> m_config;
    std::unique_ptr<KVXPlayerUser> m_user;
    std::unique_ptr<AcademyLeaderboard> m_academy;
    std::unique_ptr<OnlineAcademyBridge> m_academyBridge;
    std::unique_ptr<KVXPlayerLeaderboard> m_leaderboard;
    std::map<uint64_t, CNetRoom> m_roomParameters;
    CNetRoomFilter m_filter;
    CNetMutex m_mutex;
    bool m_bGameCenter = false;
    bool m_bFriendsRequested = false;
    bool m_bComponentsCreated = false;
    std::string m_userParameter;
    std::unique_ptr<CLobbyParameterAndQuery> m_lobbyParameters;
    int64_t m_joinedRoomId = 0;
    bool m_bInRoom = false;
    int m_lastRoomListTime = 0;
    int m_requestState = REQUEST_IDLE;
    int m_requestReplies = 0;
    char m_loginUser[kLoginFieldBytes] = {};
    uint8_t m_remember = 0;
    char m_loginPassword[kLoginFieldBytes] = {};
    bool m_bLeaderboardAnswered = false;
    int m_launchMembers = 0;
    std::unique_ptr<PendingAddress> m_resolving;
    // Invitations waiting for the messages component.
    std::vector<std::string> m_invitations;
    // The peer table's ids at the last remap.
    std::vector<int> m_remappedIds;
};

// Reads the login file's bytes into the session; false (fields left empty) for a short or foreign
// file.
bool OnlineDecodeLoginFile(const unsigned char* data, size_t size, COnlineSession& session);
