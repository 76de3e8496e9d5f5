/*
 * Runs an online game session in two phases split by one process-wide flag: a room phase fed by
 * the lobby client's replies, and a race phase fed by direct connections to the owner. Start asks
 * for the configuration; Update creates the service components once it has arrived, pumps them and
 * the matchmaker, and turns lobby answers into session and game events. A room request only
 * records a state and sends, so its outcome shows in a later Update. At launch, positions in the
 * member list give way to peer ids, and names exchanged on stream 0 tie the two together. The
 * lobby and login clients and their listeners are process-wide objects made on first use.
 */
#include "net/COnlineSession.h"

#include "net/AcademyLeaderboard.h"
#include "net/OnlineAcademyBridge.h"
#include "net/CBluetoothSession.h"
#include "net/CLanSession.h"
#include "net/CNetConnection.h"
#include "net/CNetConnectionManager.h"
#include "net/CTransportManager.h"
#include "net/COnlineLobbyListener.h"
#include "net/COnlineMatchmaker.h"
#include "net/NetAddress.h"
#include "net/NetBitBuffer.h"
#include "net/NetEvents.h"

#include "Online/CIPhoneSocket.h"
#include "Online/KVXPlayerLeaderboard.h"
#include "Online/KVXPlayerMPLobby.h"
#include "Online/KVXPlayerMessage.h"
#include "Online/KVXPlayerServerConfig.h"
#include "Online/KVXPlayerUser.h"
#include "Online/XPlayerUtils.h"
#include "KVLiveManager/PortalProfile.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
std::unique_ptr<KVXPlayerMPLobby> g_lobby;
std::unique_ptr<KVXPlayerLogin> g_login;
std::unique_ptr<COnlineLoginListener> g_loginListener;
std::unique_ptr<COnlineLobbyListener> g_lobbyListener;
// The phase switch. While false, peer numbers are positions in the lobby's member list (0, 1,
// 2...); once true they are peer ids of the connection manager, starting at 1 for the owner. Code
// that stores a peer number across the switch holds a number of the wrong kind.
bool g_allReady = false;
std::string g_configurationHost;
AcademyHooks g_academyHooks;

namespace online_session {
void PostId(CEventQueue& queue, int event, int id) { queue.Post(event, &id, sizeof id); }
} // namespace online_session

COnlineMatchmaker* Matchmaker() { return COnlineMatchmaker::Find(); }

bool MatchmakerLoggedIn() {
    COnlineMatchmaker* matchmaker = Matchmaker();
    return matchmaker && matchmaker->IsLoggedIn();
}

// Prefers the name held by the login component and falls back to the name typed for the last
// login; the result is empty when neither object exists.
std::string LoginComponentName() {
    KVXPlayerLogin* login = online::FindLoginComponent();
    const char* name = login ? login->GetUserName() : nullptr;
    if (name) return name;
    COnlineMatchmaker* matchmaker = Matchmaker();
    return matchmaker ? matchmaker->GetUserName() : std::string();
}

// The room's byte form in the 128-byte room text; false when it does not fit.
bool RoomText(const CNetRoom& room, char (&text)[COnlineSession::kRoomTextBytes]) {
    std::memset(text, 0, sizeof text);
    return room.ToBytes(text, sizeof text) >= 0;
}
} // namespace

OnlinePeerName::OnlinePeerName() { AddMember(&name); }

// ---- process-wide objects ----

namespace online {

// Returns null until the login listener has received the lobby server's address, so callers must
// test the result. The address is read only when the client is built: once made, the client keeps
// it until DestroyProcessObjects drops the object.
KVXPlayerMPLobby* LobbyClient() {
    if (!g_lobby) {
        const char* address = LoginListener().GetLobbyServer();
        if (!address || !address[0]) return nullptr;
        const std::string full = std::string("tls://") + address;
        g_lobby = std::make_unique<KVXPlayerMPLobby>(&LobbyListener(), full.c_str());
    }
    return g_lobby.get();
}

// Looks without creating, for callers that only want to act on a client that is already there.
KVXPlayerMPLobby* FindLobbyClient() { return g_lobby.get(); }

KVXPlayerLogin* LoginComponent() {
    // The listener is attached in the same step as the creation, so no caller can get a login
    // component that has nobody to report to.
    if (!g_login) {
        g_login = std::make_unique<KVXPlayerLogin>();
        g_login->SetListener(&LoginListener());
    }
    return g_login.get();
}

KVXPlayerLogin* FindLoginComponent() { return g_login.get(); }

// The reference holds until DestroyProcessObjects; a call after that makes a fresh listener with
// default state, so do not keep the reference across the end of a session.
COnlineLoginListener& LoginListener() {
    if (!g_loginListener) g_loginListener = std::make_unique<COnlineLoginListener>();
    return *g_loginListener;
}

COnlineLobbyListener& LobbyListener() {
    if (!g_lobbyListener) g_lobbyListener = std::make_unique<COnlineLobbyListener>();
    return *g_lobbyListener;
}

bool IsAllReady() { return g_allReady; }
void SetAllReady(bool on) { g_allReady = on; }

// Start hands this text to the configuration component, so it has to be filled in before Start. As
// a function static it outlives DestroyProcessObjects.
std::string& VersionText() {
    static std::string text;
    return text;
}

CEventQueue& LobbyEvents() {
    static CEventQueue events(1);
    return events;
}

// The lobby client and the login component were given plain pointers to the two listeners, so they
// go first; the other order would leave them pointing at freed objects. The phase flag falls back
// to the room phase.
void DestroyProcessObjects() {
    g_lobby.reset();
    g_login.reset();
    g_loginListener.reset();
    g_lobbyListener.reset();
    g_allReady = false;
}

// The address is kept twice: the component uses its copy to build requests, while Start tests this
// one for emptiness to decide whether to send at all.
void SetConfigurationHost(const std::string& address) {
    g_configurationHost = address;
    KVXPlayerSereverConfig::SetScriptAddress(address);
}

const std::string& GetConfigurationHost() { return g_configurationHost; }

bool CheckConfigurationHost(const std::string& address, std::string& error) {
    size_t at = 0;
    if (address.rfind("http://", 0) == 0) {
        at = 7;
    } else if (address.rfind("https://", 0) == 0) {
        at = 8;
    } else {
        error = "needs http://HOST[:PORT][/PATH] or https://HOST[:PORT][/PATH]";
        return false;
    }
    const size_t authorityEnd = address.find_first_of("/?#", at);
    const std::string authority = address.substr(at, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - at);
    const std::string path = authorityEnd == std::string::npos ? std::string() : address.substr(authorityEnd);
    // Tested before the split at ':'; otherwise "user:pw@h" would be read as the host "user" with
    // a bad port, and the message would mislead.
    if (authority.find('@') != std::string::npos) {
        error = "a user name or password in the address is not taken";
        return false;
    }
    if (!authority.empty() && authority[0] == '[') {
        error = "an IPv6 address is not taken: give a host name or an IPv4 address";
        return false;
    }
    // Without a colon this is npos, and substr(0, npos) then yields the whole authority as the
    // host.
    const size_t colon = authority.find(':');
    const std::string host = authority.substr(0, colon);
    if (host.empty() || host.size() > 253) {
        error = host.empty() ? "no host" : "the host name is longer than 253 characters";
        return false;
    }
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!ok) {
            error = "the host \"" + host + "\" may hold only letters, digits, '.' and '-'";
            return false;
        }
    }
    if (colon != std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        long value = 0;
        // At most five digits reach std::stol, so it can neither throw nor overflow. "70000"
        // passes here and fails the range test below; "80:1" fails on its second colon; "080" is
        // taken as 80.
        bool digits = !port.empty() && port.size() <= 5;
        for (char c : port) digits = digits && c >= '0' && c <= '9';
        if (digits) value = std::stol(port);
        if (!digits || value < 1 || value > 65535) {
            error = port.empty() ? "no port after ':'" : "the port \"" + port + "\" is not a number from 1 to 65535";
            return false;
        }
    }
    // The script's own path, if given; the client adds the request after it.
    if (!path.empty()) {
        // The authority ends at the first '/', '?' or '#', so a path that does not start with '/'
        // starts with one of the other two.
        if (path[0] != '/') {
            error = "a query or fragment is not taken: give the script's path (\"/...\")";
            return false;
        }
        for (char c : path) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (c == '?' || c == '#') {
                error = "the path may not hold '?' or '#': the client adds the request itself";
                return false;
            }
            if (u <= ' ' || u >= 0x7F) {
                error = "the path holds a character a URL cannot (spaces, control or non-ASCII characters)";
                return false;
            }
        }
    }
    return true;
}

// Has to run before CreateComponents, which looks at the hooks once; hooks set later do not bring
// the academy into being.
void SetAcademyHooks(AcademyHooks hooks) { g_academyHooks = std::move(hooks); }

} // namespace online

// ---- factory ----

CNetSession* COnlineSession::Make(int mode) {
    switch (mode) {
    case NET_SESSION_MODE_LAN: return new CLanSession();
    case NET_SESSION_MODE_BLUETOOTH: return new CBluetoothSession();
    case NET_SESSION_MODE_ONLINE: return new COnlineSession(false);
    case NET_SESSION_MODE_ONLINE_FLAG: return new COnlineSession(true);
    default: return nullptr;
    }
}

void COnlineSession::Install() {
    CNetSession::SetFactory(&COnlineSession::Make);
    COnlineMatchmaker::Install();
}

// Gives null both when no session exists and when the current one is of the LAN or Bluetooth kind,
// so a non-null result also proves the mode.
COnlineSession* COnlineSession::Find() { return dynamic_cast<COnlineSession*>(CNetSession::FindInstance()); }

// One owner host name being looked up, with the ports to use once it resolves. The socket serves
// only for its GetHostByName, hence the empty host and port 0.
struct COnlineSession::PendingAddress {
    std::string host;
    uint16_t tcpPort = 0;
    uint16_t udpPort = 0;
    int started = 0;
    CIPhoneSocket socket{"", 0, nullptr};
};

COnlineSession::COnlineSession(bool gameCenter) : m_bGameCenter(gameCenter) {
    m_joinByte = kJoinType;
    ResetSearch();
    LoadLoginFile();
}

// Clients are released before the listeners they were given as plain pointers, and the bridge
// before the academy it refers to. The configuration component reports to the process-wide login
// listener, so it must be gone before DestroyProcessObjects runs.
COnlineSession::~COnlineSession() {
    m_lobbyParameters.reset();
    m_messages.reset();
    m_friends.reset();
    m_user.reset();
    m_leaderboard.reset();
    m_academyBridge.reset();
    m_academy.reset();
    m_config.reset();
    m_messageListener.reset();
    m_friendListener.reset();
    m_userListener.reset();
    m_resolving.reset();
    online::DestroyProcessObjects();
    std::memset(m_loginPassword, 0, sizeof m_loginPassword);
}

int COnlineSession::NowSeconds() const { return int(std::time(nullptr)); }

void COnlineSession::ResetSearch() {
    // No found-session list exists here (the discovery channels are not taken).
    CNetMutexLock lock(m_mutex);
    // -1 means no peer id yet; it also makes IsRaceOwner false until an id is assigned.
    m_ownId = -1;
}

// Used by the calls that send a request. It may create the lobby client; when it cannot, the
// failure is reported through the lobby listener, which is why callers just skip the send and
// still return 0.
KVXPlayerMPLobby* COnlineSession::RequestClient() {
    KVXPlayerMPLobby* lobby = online::LobbyClient();
    // Before the address is known the request is refused as one made before the lobby login.
    if (!lobby) online::LobbyListener().OnError(KVXPlayerMPLobby::kErrorNotLoggedIn);
    return lobby;
}

bool COnlineSession::MatchesFilter(const CNetRoom& room) const { return m_filter.Matches(room); }

// The test for a non-negative own id matters: two unset ids of -1 would otherwise compare equal
// and make this side the owner.
bool COnlineSession::IsRaceOwner() const { return online::IsAllReady() && m_ownId >= 0 && m_ownId == m_hostId; }

// ---- slots ----

int COnlineSession::JoinFoundSession(uint64_t key) {
    if (GetPlayerCount() > GetMaxPlayers()) return -1;
    CNetMutexLock lock(m_mutex);
    // Notes the reply count before anything is sent, so an answer that comes in during the send
    // still counts as new.
    BeginRequest(REQUEST_JOINING);
    if (KVXPlayerMPLobby* lobby = RequestClient())
        lobby->mpSendJoinLobby(int32_t(uint32_t(key)), m_joinByte, m_userParameter.c_str(), int32_t(m_userParameter.size()));
    // GetLobbyState looks up the room's parameters under this id. GetFoundSessions widened the
    // signed 32-bit room id to make the key, so cutting the key to 32 bits for the request above
    // gives the same id back.
    m_joinedRoomId = int64_t(key);
    return 0;
}

// Returns -1 when not logged in or when the room does not fit its 128 bytes, in both cases before
// a request is begun. A 0 means only that the request was started; LobbyEventsStep sees the
// answer.
int COnlineSession::HostSession(bool open, CNetRoom& room) {
    if (!MatchmakerLoggedIn()) return -1;
    ResetSearch();
    m_ownRoom = room;
    char text[kRoomTextBytes];
    if (!RoomText(m_ownRoom, text)) return -1;
    if (m_lobbyParameters) {
        // Parameter 0 is a NUL-terminated text: the room's bytes up to the first zero.
        std::string zeroEnded(text, strnlen(text, sizeof text));
        m_lobbyParameters->SetParameter(0, zeroEnded.c_str());
    }
    // The ports go into the parameter object that mpSendCreateLobby receives, so they must be set
    // before it is called.
    PublishGamePorts();
    BeginRequest(REQUEST_CREATING);
    KVXPlayerMPLobby* lobby = RequestClient();
    if (lobby) {
        const std::string name = LoginComponentName();
        lobby->mpSendCreateLobby(name.c_str(), open ? 1 : 0, m_bFrozen ? 1 : 0, int16_t(GetMaxPlayers()), text,
                                 kRoomTextBytes, m_userParameter.c_str(), int32_t(m_userParameter.size()),
                                 m_lobbyParameters.get());
    }
    return 0;
}

// Stores the local ports as the text "TCP UDP", for example "7000 7001", with 0 for a kind the
// local address lacks. Two unsigned numbers of up to ten digits, a space and the terminator need
// 22 bytes, which fit the 24.
void COnlineSession::PublishGamePorts() {
    if (!m_lobbyParameters) return;
    CTransportManager* transports = CTransportManager::GetInstance();
    if (!transports) return;
    const NetAddress local = transports->GetLocalAddress(0);
    const unsigned tcp = local.HasKind(NET_KIND_TCP) ? local.GetPort(NET_KIND_TCP) : 0;
    const unsigned udp = local.HasKind(NET_KIND_UDP) ? local.GetPort(NET_KIND_UDP) : 0;
    char ports[24];
    std::snprintf(ports, sizeof ports, "%u %u", tcp, udp);
    m_lobbyParameters->SetParameter(kGamePortsParameter, ports);
}

// Starts a search rather than a join: the filter is kept for MatchesFilter, and the rooms arrive
// later as NET_SESSION_FOUND_CHANGED. The number sent is 0 when there is no login component or its
// text does not start with digits.
int COnlineSession::JoinSession(const CNetRoomFilter& filter) {
    ResetSearch();
    m_filter = filter;
    BeginRequest(REQUEST_LISTING);
    if (KVXPlayerMPLobby* lobby = RequestClient()) {
        KVXPlayerLogin* login = online::FindLoginComponent();
        const int number = login ? std::atoi(login->GetUn().c_str()) : 0;
        lobby->mpSendGetLobbyListWithGameParam(number, 0, 15, nullptr, 1);
    }
    return 0;
}

int COnlineSession::FindRoomByName(const std::string& name) {
    // Drops the filter of an earlier JoinSession, so it cannot hide the room asked for by name.
    m_filter.Clear();
    BeginRequest(REQUEST_LISTING);
    if (KVXPlayerMPLobby* lobby = RequestClient()) lobby->mpSendGetLobbyForName(name.c_str());
    return 0;
}

int COnlineSession::LeaveSession() {
    if (KVXPlayerMPLobby* lobby = RequestClient()) lobby->mpSendLeaveLobby();
    // No answer is awaited for leaving: LobbyEventsStep treats this state like idle, and it lasts
    // until the next BeginRequest.
    m_requestState = REQUEST_LEAVING;
    return 0;
}

bool COnlineSession::OwnsRoom() {
    KVXPlayerMPLobby* lobby = online::FindLobbyClient();
    return MatchmakerLoggedIn() && lobby && lobby->IsLobbyHost();
}

// Returns 1 when refused and 0 when the kick was sent. The removal event is posted at once,
// without waiting for the service to confirm.
int COnlineSession::DisconnectPeer(int peerId) {
    KVXPlayerMPLobby* lobby = online::FindLobbyClient();
    if (!lobby || !lobby->IsLobbyHost() || lobby->GetLoginState() <= 2) return 1;
    const tMemberInfo& member = online::LobbyListener().GetMember(peerId);
    if (!member.present) return 1;
    const std::string name = member.name;
    lobby->mpSendKickOut(name.c_str());
    GetGameEvents().Post(NET_GAME_PEER_REMOVED);
    return 0;
}

// Decides whether newcomers are still let in; true closes the door. With four members at launch
// the owner's answer turns true at three connections, since it does not connect to itself. Before
// the race the room's frozen flag decides.
bool COnlineSession::IsGameStarted() {
    if (!online::IsAllReady()) return m_bFrozen;
    // In the race the owner takes handshakes until every member of the launch is connected;
    // members take none.
    if (!IsRaceOwner()) return true;
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    const int connected = connections ? connections->CountConnections() : 0;
    return connected >= m_launchMembers - 1;
}

// Picks an id whose PeerBit no one else holds, because 16 neighbouring ids share one bit. Returns
// -1 when this side is not the race owner, when the seats are taken (four members leave three) or
// when no bit is free.
int COnlineSession::AllocatePeerId() {
    if (!IsRaceOwner()) return -1;
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    // Members still shaking hands hold their seats; nobody beyond the launch's members gets one.
    const int seats = connections ? int(connections->CollectPeerIds(true).size()) : 0;
    if (seats >= m_launchMembers - 1) return -1;
    std::vector<int> used;
    if (connections) used = connections->CollectPeerIds(true);
    // The owner is not among its own connections, so its id is added by hand to keep bit 0 out of
    // reach.
    used.push_back(m_ownId);
    for (int c = 1; c < 17 * 16; ++c) {
        // Walks the ids in steps of 16 so that successive candidates fall on different bits: c = 1
        // gives 17 (bit 1), c = 2 gives 33 (bit 2), c = 16 gives 257 (bit 16). Then c = 17 gives
        // 2, back on bit 0, which the owner's id 1 holds.
        const int id = (c % 17) * 16 + c / 17 + 1;
        if (id > kMaxPeerId || id < 1) continue;
        bool taken = false;
        for (int u : used) taken |= u >= 0 && (PeerBit(u) & PeerBit(id)) != 0;
        if (!taken) return id;
    }
    return -1;
}

void COnlineSession::GetPeerName(std::string& out, int peerId) {
    out.clear();
    const std::vector<tMemberInfo> members = online::LobbyListener().GetMembers();
    for (const tMemberInfo& member : members)
        if (member.id == peerId) {
            out = member.name;
            return;
        }
}

// In the race this counts the connections, including those still shaking hands, plus this side; in
// the room phase it counts the lobby's member list, which already contains this side.
int COnlineSession::GetPlayerCount() {
    if (online::IsAllReady()) {
        CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
        return (connections ? int(connections->CollectPeerIds(true).size()) : 0) + 1;
    }
    COnlineLobbyListener& lobby = online::LobbyListener();
    return lobby.IsInRoom() ? int(lobby.GetMembers().size()) : 0;
}

bool COnlineSession::IsConnected() {
    if (online::IsAllReady()) {
        // The owner counts as connected even with no peers; a member needs at least one
        // connection.
        if (m_ownId >= 0 && m_ownId == m_hostId) return true;
        CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
        return connections && !connections->CollectPeerIds(true).empty();
    }
    return MatchmakerLoggedIn() && online::LobbyListener().IsInRoom();
}

bool COnlineSession::IsPeerConnected(int peerId) {
    if (online::IsAllReady()) {
        if (peerId == m_ownId) return IsConnected();
        CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
        return connections && connections->IsPeerConnected(peerId);
    }
    // In the room phase the number is a position in the member list, so being in range is the
    // whole test.
    return peerId >= 0 && peerId < GetPlayerCount();
}

// In the race this is the assigned peer id. In the room phase it is this side's position, found by
// comparing names without regard to case after cutting the login name; -1 means not logged in or
// not listed.
int COnlineSession::GetOwnPeerId() {
    if (online::IsAllReady()) return m_ownId;
    if (!MatchmakerLoggedIn()) return -1;
    const std::string own = OnlineLower(OnlineCutName(Matchmaker()->GetUserName()));
    const std::vector<tMemberInfo>& members = online::LobbyListener().GetMembers();
    int found = -1;
    for (size_t i = 0; i < members.size(); ++i)
        if (OnlineLower(members[i].name) == own) found = int(i);
    return found;
}

int COnlineSession::GetHostPeerId() {
    if (online::IsAllReady()) return m_hostId;
    // In the room phase the host is taken to be the first entry of the member list, hence position
    // 0.
    return MatchmakerLoggedIn() ? 0 : -1;
}

// Maps an id to its bit in the peer mask, 16 ids to a bit: 1 to 16 give bit 0, 17 to 32 give bit
// 1. Ids below 1 or above 512 give 0, which matches no peer and avoids a shift by 32 or more.
uint32_t COnlineSession::PeerBit(int peerId) {
    if (peerId < 1) return 0u;
    const int bit = (peerId - 1) / 16;
    return bit < 32 ? (1u << bit) : 0u;
}

int COnlineSession::GetTransportKind(int index) {
    switch (index) {
    case 0: return NET_KIND_UDP;
    case 1: return NET_KIND_TCP;
    case 2: return NET_KIND_UDP;
    default: return 0;
    }
}

void COnlineSession::RequestRefresh() { GetSessionEvents().Post(NET_SESSION_REFRESH); }

int COnlineSession::OnlineQueryC() { return MatchmakerLoggedIn() ? -1 : online::LobbyListener().GetRoomId(); }

// Creates an empty room under the joined id when there is none, so the result is not null. The
// pointer dies when GetFoundSessions clears the map: fetch it again rather than keep it.
CNetRoom* COnlineSession::GetLobbyState() { return &m_roomParameters[uint64_t(m_joinedRoomId)]; }

bool COnlineSession::GetFoundSession(CNetRoom& out, uint64_t key) {
    out.Reset();
    auto it = m_roomParameters.find(key);
    if (it == m_roomParameters.end()) return false;
    out = it->second;
    return true;
}

// Rebuilds both the caller's list and m_roomParameters, the map that GetFoundSession and
// GetLobbyState read. Descriptions longer than 128 bytes are cut. Should two rooms share an id,
// both are listed but the map keeps the first one's parameters.
void COnlineSession::GetFoundSessions(std::vector<NetFoundSessionInfo>& out) {
    out.clear();
    m_roomParameters.clear();
    const std::vector<tLobbyRoom> rooms = online::LobbyListener().GetRooms();
    for (const tLobbyRoom& room : rooms) {
        NetFoundSessionInfo info;
        info.key = uint64_t(int64_t(room.id));
        info.name = room.name;
        info.playerCount = room.memberCount;
        const int n = std::min<int>(int(room.description.size()), kRoomTextBytes);
        info.room.FromBytes(room.description.data(), n);
        info.age = 0;
        m_roomParameters.emplace(info.key, info.room);
        out.push_back(info);
    }
}

// ---- friends, invitations, reminders ----

int COnlineSession::GetFriends(std::vector<OnlineFriend>& out, bool onlineOnly) {
    // With onlineOnly, entries of status 3 are left out of the list, yet the returned number
    // counts all friends: five friends with two of status 3 give a list of three and the result 5.
    // Use out.size() for the entries delivered.
    out.clear();
    if (!m_friendListener || !m_friendListener->HasFriendList() || !m_friends) return 0;
    const auto& friends = m_friends->GetFriends();
    for (const auto& f : friends) {
        OnlineFriend entry;
        entry.id = std::atoi(f.second.c_str());
        entry.name = f.name.substr(0, 15);
        entry.status = f.value5;
        if (onlineOnly && entry.status == 3) continue;
        out.push_back(entry);
    }
    return int(friends.size());
}

void COnlineSession::GetOnlineUsers(std::vector<std::string>& out, bool onlineOnly) {
    out.clear();
    std::vector<OnlineFriend> friends;
    GetFriends(friends, onlineOnly);
    for (const OnlineFriend& f : friends) out.push_back(f.name);
}

bool COnlineSession::IsFriend(const std::string& name, bool onlineOnly) {
    std::vector<OnlineFriend> friends;
    GetFriends(friends, onlineOnly);
    for (const OnlineFriend& f : friends)
        if (f.name == name) return true;
    return false;
}

int COnlineSession::AddFriend(const std::string& name) {
    return m_friends ? m_friends->sendAddUserFriend(name.c_str(), nullptr, false) : 0;
}

// Returns 1 when the invitation was queued and 0 when the messages component does not exist yet.
// The queue is worked off by SendNextInvitation here and in each logged-in Update.
int COnlineSession::InviteUser(const std::string& name) {
    if (!m_messages) return 0;
    // The messages component sends one request at a time (a new one replaces the one under way):
    // invitations wait their turn.
    m_invitations.push_back(name);
    SendNextInvitation();
    return 1;
}

void COnlineSession::SendNextInvitation() {
    if (!m_messages || m_messages->IsPending() || m_invitations.empty()) return;
    // A copy, because the erase on the next line destroys the string that front() refers to.
    const std::string name = m_invitations.front();
    m_invitations.erase(m_invitations.begin());
    m_messages->SendOnlineMessage(name.c_str(), 8, "", "", false);
}

// Here 0 is success and 1 means nothing could be queued, the reverse of InviteUser. The event says
// that the invitations are queued; they still go out one at a time.
int COnlineSession::InviteAll(const std::string&, const std::string&) {
    if (!m_friendListener || !m_friendListener->HasFriendList() || !m_friends || !m_messages) return 1;
    // Type 8 carries no title or text.
    for (const auto& f : m_friends->GetFriends()) m_invitations.push_back(f.name);
    SendNextInvitation();
    GetSessionEvents().Post(NET_SESSION_INVITES_SENT);
    return 0;
}

int COnlineSession::SendPasswordReminder(const std::string& userName) {
    return m_user ? m_user->sendRetrievalPassword(userName.c_str()) : 0;
}

const tMemberInfo& COnlineSession::GetMember(int memberId) { return online::LobbyListener().GetMember(memberId); }

// Keeps the text for the next create or join request; publish also sends it now and updates the
// local member entry without waiting for a reply. A text that is too long gives -1 and changes
// nothing.
int COnlineSession::SetUserParameter(const std::string& text, bool publish) {
    if (text.size() > size_t(kMaxUserParameter)) return -1;
    m_userParameter = text;
    if (publish) {
        if (KVXPlayerMPLobby* lobby = RequestClient()) lobby->mpSendSetUserParameter(text.c_str(), int32_t(text.size()));
        online::LobbyListener().SetOwnUserParameter(text);
    }
    return 0;
}

// Repeats the two forms used by HostSession, the cut text in parameter 0 and all 128 bytes in the
// request, so both must change together. Only the room's host may call it with effect.
int COnlineSession::SetRoomParameters(const CNetRoom& room) {
    if (!OwnsRoom()) return -1;
    char text[kRoomTextBytes];
    if (!RoomText(room, text)) return -1;
    if (m_lobbyParameters) {
        std::string zeroEnded(text, strnlen(text, sizeof text));
        m_lobbyParameters->SetParameter(0, zeroEnded.c_str());
    }
    if (KVXPlayerMPLobby* lobby = RequestClient()) lobby->mpSendSetGameParameter(text, kRoomTextBytes, m_lobbyParameters.get());
    return 0;
}

int COnlineSession::LaunchGame() {
    if (online::IsAllReady()) return 1;
    online::LobbyEvents().Post(ONLINE_LOBBY_LAUNCHING);
    if (KVXPlayerMPLobby* lobby = RequestClient()) lobby->mpSendLaunchLobbyGame();
    return 0;
}

// ---- the race phase ----

void COnlineSession::OnOwnerLaunched() {
    // Freezes the number of members at launch; AllocatePeerId and IsGameStarted measure against
    // it, so later changes of the lobby list do not alter the seats.
    m_launchMembers = int(online::LobbyListener().GetMembers().size());
    m_ownId = m_hostId = 1;
    // The phase must be switched before RemapMemberIds, which does nothing in the room phase.
    online::SetAllReady(true);
    MarkPeerMaskStale();
    for (OnlinePeerName& record : m_peerNames) record.SetLocalOwner(true);
    // Id 1 maps to bit 0, so the owner's own name belongs in record 0.
    m_peerNames[0].name.Set(OnlineCutName(LoginComponentName()).substr(0, 15));
    // Positions are no peer ids: position 1 would take the owner's id. The remap gives them.
    for (tMemberInfo& member : online::LobbyListener().GetMembers()) member.id = -1;
    online_session::PostId(GetSessionEvents(), NET_SESSION_JOINED, m_ownId);
    RemapMemberIds();
}

// An IPv4 literal connects at once. For a host name the first look-up step runs here and the
// others in Update; a new address replaces a look-up still under way.
void COnlineSession::OnGameAddress(const std::string& host, uint16_t tcpPort, uint16_t udpPort) {
    in_addr literal{};
    if (inet_pton(AF_INET, host.c_str(), &literal) == 1) {
        ConnectToOwner(literal.s_addr, tcpPort, udpPort);
        return;
    }
    // A name is looked up without blocking the frame; Update finishes it.
    m_resolving = std::make_unique<PendingAddress>();
    m_resolving->host = host;
    m_resolving->tcpPort = tcpPort;
    m_resolving->udpPort = udpPort;
    m_resolving->started = int(XPlayerGetTime());
    StepResolve();
}

void COnlineSession::StepResolve() {
    if (!m_resolving) return;
    KVXPlayerHostEntryPtr entry = m_resolving->socket.GetHostByName(m_resolving->host.c_str());
    if (entry) {
        // Ports and address are copied out before the reset frees the pending record, and the
        // reset comes before connecting so that the look-up is over when ConnectToOwner runs.
        const uint16_t tcp = m_resolving->tcpPort;
        const uint16_t udp = m_resolving->udpPort;
        const uint32_t ip = entry->address.s_addr;
        m_resolving.reset();
        ConnectToOwner(ip, tcp, udp);
        return;
    }
    // A failed look-up, or one that takes too long, starts nothing.
    if (m_resolving->socket.GetLastError() == EHOSTUNREACH ||
        XPlayerElapsed(uint32_t(m_resolving->started)) > 10000u) {
        XPlayerDebugPrint("COnlineSession: the owner's host %s does not resolve\n", m_resolving->host.c_str());
        m_resolving.reset();
    }
}

// The member's side of the launch: it switches to the race phase, takes 1 as the owner's id and
// gives up write ownership of the name records. Its own id may still be -1 here, so this first
// remap may cover the owner alone.
void COnlineSession::ConnectToOwner(uint32_t ipv4, uint16_t tcpPort, uint16_t udpPort) {
    NetAddress address;
    address.SetIp(NET_KIND_UDP, ipv4, udpPort);
    address.SetIp(NET_KIND_TCP, ipv4, tcpPort);
    m_launchMembers = int(online::LobbyListener().GetMembers().size());
    online::SetAllReady(true);
    m_hostId = 1;
    for (OnlinePeerName& record : m_peerNames) record.SetLocalOwner(false);
    for (tMemberInfo& member : online::LobbyListener().GetMembers()) member.id = -1;
    MarkPeerMaskStale();
    // As in the LAN session the connection is made on the UDP part: a connection is up once every
    // kind of its address has been heard from, and only UDP carries the handshake.
    NetAddress udp;
    udp.CopyKind(NET_KIND_UDP, address);
    if (CNetConnectionManager* connections = CNetConnectionManager::GetInstance()) connections->ConnectTo(1, udp);
    RemapMemberIds();
}

// Links lobby members to peer ids by name, since the lobby knows no ids and the connections know
// no lobby entries. Id 17 has bit 1, so the name in m_peerNames[1] is compared, ignoring case,
// with each member, and a match receives id 17. Members without a match keep their former id, -1
// after launch.
void COnlineSession::RemapMemberIds() {
    if (!online::IsAllReady() || !MatchmakerLoggedIn()) return;
    std::vector<int> ids;
    CollectPeerIds(ids);
    // This side and the owner count before the owner's peer table has arrived.
    for (int id : {m_ownId, m_hostId})
        if (id >= 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    std::vector<tMemberInfo>& members = online::LobbyListener().GetMembers();
    for (int id : ids) {
        const int bit = NetPeerBitIndex(PeerBit(id));
        if (bit < 0) continue;
        const std::string name = OnlineLower(m_peerNames[bit].name.Get());
        // A record whose name has not arrived yet says nothing about its id; a later remap fills
        // it in.
        if (name.empty()) continue;
        for (tMemberInfo& member : members)
            if (OnlineLower(member.name) == name) member.id = id;
    }
}

// ---- stream 0 ----

bool COnlineSession::WriteStream(int peerId, int sequence, NetBitBuffer& buffer) {
    CNetRoom* room = GetLobbyState();
    const bool owner = OwnsRoom();
    // Ownership of the room record follows the lobby host and has to be settled before the base
    // class writes the stream.
    if (room->GetStruct().IsLocallyOwned() != owner) room->GetStruct().SetLocalOwner(owner);
    bool wrote = CNetSession::WriteStream(peerId, sequence, buffer);
    const bool host = m_ownId >= 0 && m_ownId == m_hostId;
    const int ownBit = NetPeerBitIndex(PeerBit(m_ownId));
    for (int i = 0; i < kMaxPeers; ++i) {
        // The host writes the records of all peers, a member only the one at its own bit.
        const bool own = host || i == ownBit;
        if (m_peerNames[i].IsLocallyOwned() != own) m_peerNames[i].SetLocalOwner(own);
        // The |= evaluates its right side even when wrote is already true. A short-circuiting ||
        // would skip later records, while ReadStream goes through them all in the same order.
        wrote |= m_peerNames[i].WriteStreamIf(own, buffer, peerId, sequence) != NetStruct::WRITE_NOTHING;
    }
    return wrote;
}

void COnlineSession::ReadStream(int peerId, int sequence, NetBitBuffer& buffer) {
    CNetSession::ReadStream(peerId, sequence, buffer);
    const int ownBit = NetPeerBitIndex(PeerBit(m_ownId));
    const bool host = m_ownId >= 0 && m_ownId == m_hostId;
    bool changed = false;
    for (int i = 0; i < kMaxPeers && !buffer.HasError(); ++i) {
        // A member speaks only for its own bit; the host for every bit.
        const bool fromHost = peerId >= 0 && peerId == m_hostId;
        const bool take = i != ownBit && (fromHost || NetPeerBitIndex(PeerBit(peerId)) == i);
        // Called for refused records too, so that the reader passes over the same sequence of
        // records as WriteStream. Example: on the peer with id 17 (bit 1), a packet from host 1
        // may set any record but 1, and one from peer 33 only record 2.
        m_peerNames[i].ReadStreamIf(take, buffer, peerId, sequence);
        if (take && m_peerNames[i].TakeChanged()) {
            changed = true;
            // The host passes a member's name on to everyone.
            if (host) m_peerNames[i].ResetDeliveryToAll();
        }
    }
    // The names may arrive before the peer table names their ids: the table's changes remap too.
    std::vector<int> ids;
    CollectPeerIds(ids);
    // m_remappedIds holds the ids of the last remap made here, so the name matching runs only when
    // a name or the set of ids has changed.
    if (changed || ids != m_remappedIds) {
        m_remappedIds = ids;
        RemapMemberIds();
    }
}

// Acknowledgement and loss go to the base class and to each name record, because WriteStream
// passed all of them the same peer and sequence number.
void COnlineSession::OnPacketAcked(int peerId, int sequence) {
    CNetSession::OnPacketAcked(peerId, sequence);
    for (OnlinePeerName& record : m_peerNames) record.OnPacketAcked(peerId, sequence);
}

void COnlineSession::OnPacketLost(int peerId, int sequence) {
    CNetSession::OnPacketLost(peerId, sequence);
    for (OnlinePeerName& record : m_peerNames) record.OnPacketLost(peerId, sequence);
}

// ---- start, stop, update ----

int COnlineSession::Start(int maxPlayers) {
    // Read before the base class starts: a repeated Start then passes on the new player limit but
    // leaves the configuration component and the lobby parameters as they are.
    const bool was = IsStarted();
    CNetSession::Start(maxPlayers);
    if (was) return 0;
    m_config = std::make_unique<KVXPlayerSereverConfig>(online::VersionText().c_str());
    // Attached before the request, so that an answer cannot come in without a receiver.
    m_config->SetListener(&online::LoginListener());
    m_lobbyParameters = std::make_unique<CLobbyParameterAndQuery>();
    int32_t result = -1;
    // The configuration host is deployment data; without one nothing is sent.
    if (online::GetConfigurationHost().empty())
        XPlayerDebugPrint("COnlineSession: no address of the multiplayer service's configuration "
                          "(--multiplayer-config): online play cannot log in\n");
    else
        m_config->GetWebConfig(&result);
    if (result == -1 && !online::GetConfigurationHost().empty())
        XPlayerDebugPrint("oconf.bar not found!\n");
    else if (result == 1)
        online::LoginListener().SetConfigured(true);
    m_hostId = 1;
    ResetSearch();
    return result;
}

// The order matters: leaving the room and logging out need the phase flag, the login state and the
// lobby client as they are, so those steps come before the resets. The service components are not
// destroyed here but with the session.
int COnlineSession::Stop() {
    if (IsConnected()) LeaveSession();
    GetGameEvents().Clear();
    GetSessionEvents().Clear();
    online::LobbyEvents().Clear();
    if (MatchmakerLoggedIn()) {
        if (KVXPlayerMPLobby* lobby = online::FindLobbyClient()) lobby->mpSendLogout();
        online::LobbyListener().Reset();
    }
    online::LoginListener().Reset();
    CNetSession::Stop();
    m_bStarted = false;
    m_bGameCenter = false;
    online::SetAllReady(false);
    m_resolving.reset();
    m_launchMembers = 0;
    for (OnlinePeerName& record : m_peerNames) record.name.Set(std::string());
    return 0;
}

NetAcademyComponent* COnlineSession::GetAcademyView() const {
    return m_academyBridge ? &m_academyBridge->View() : nullptr;
}

// Runs once, from the first Update that finds the configuration present. The listeners are made
// first because the components take plain pointers to them; one message listener serves messages,
// leaderboard and academy.
void COnlineSession::CreateComponents() {
    m_messageListener = std::make_unique<COnlineMessageListener>();
    m_friendListener = std::make_unique<COnlineFriendListener>();
    m_userListener = std::make_unique<COnlineUserListener>();
    m_messages = std::make_unique<KVXPlayerMessage>();
    m_messages->SetListener(m_messageListener.get());
    m_friends = std::make_unique<KVXPlayerUserFriend>();
    m_friends->SetListener(m_friendListener.get());
    m_user = std::make_unique<KVXPlayerUser>();
    m_user->SetListener(m_userListener.get());
    m_leaderboard = std::make_unique<KVXPlayerLeaderboard>();
    m_leaderboard->SetListener(m_messageListener.get());
    // The academy formats times and reaches the menus through the game's hooks; without them
    // (a build without the menus) it is not made.
    if (g_academyHooks.formatRaceTime && g_academyHooks.setShownCar) {
        m_academy = std::make_unique<AcademyLeaderboard>(g_academyHooks);
        m_academy->SetListener(m_messageListener.get());
        m_academyBridge = std::make_unique<OnlineAcademyBridge>(*m_academy);
    }
    m_bComponentsCreated = true;
    GetSessionEvents().Post(NET_SESSION_STARTED);
}

// Pumps the components in a fixed order, then handles new connections and lobby answers. Returns 0
// when the session is not started, otherwise LobbyEventsStep's result: -1 when not logged in.
int COnlineSession::Update() {
    CNetSession::Update();
    if (!m_bComponentsCreated && m_config && online::LoginListener().IsConfigured()) CreateComponents();
    COnlineMatchmaker* matchmaker = Matchmaker();
    if (matchmaker) matchmaker->Update();
    // Outside the login test, so that a password reminder can be answered for a user who cannot
    // log in.
    if (m_user) m_user->Update();
    if (MatchmakerLoggedIn()) {
        KVXPlayerLogin* login = online::FindLoginComponent();
        const char* name = login ? login->GetUserName() : nullptr;
        if (name) {
            if (m_messages) m_messages->SetUserName(name);
            if (m_leaderboard) m_leaderboard->SetUserName(name);
            if (m_academy) m_academy->SetUserName(name);
            // The flag keeps the friend list from being requested again on each frame; the request
            // waits until the login component has a name.
            if (!m_bFriendsRequested && m_friends) {
                m_friends->SetUserName(name);
                m_friends->sendGetUserFriends(0, 0);
                m_bFriendsRequested = true;
            }
        }
        if (m_messages) m_messages->Update();
        // Follows the messages component's Update, so a request that finishes there frees its slot
        // for the next invitation in the same frame.
        SendNextInvitation();
        if (m_friends) m_friends->Update();
        if (m_leaderboard) m_leaderboard->Update();
        if (m_academy) m_academy->Update();
        // The academy's entries carry the names the service knows: the login reply's.
        if (m_academyBridge) m_academyBridge->Sync(name ? name : "");
        if (KVXPlayerMPLobby* lobby = online::FindLobbyClient()) lobby->Update();
    } else if (m_config) {
        m_config->Update();
    }
    StepResolve();
    if (!IsStarted()) return 0;
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    if (connections && connections->GetEventQueue().Find(NET_EVENT_CONNECTED, false)) {
        connections->GetEventQueue().Take(NET_EVENT_CONNECTED);
        // A member that connects later than the names were written gets them all again.
        if (IsRaceOwner())
            for (OnlinePeerName& record : m_peerNames) record.ResetDeliveryToAll();
        if (!IsRaceOwner()) {
            online_session::PostId(GetSessionEvents(), NET_SESSION_JOINED, m_ownId);
            const int bit = NetPeerBitIndex(PeerBit(m_ownId));
            // A member puts its name into the record at its own bit, the only one WriteStream lets
            // it send; the host then passes it on to the others.
            if (bit >= 0 && matchmaker) m_peerNames[bit].name.Set(OnlineCutName(matchmaker->GetUserName()).substr(0, 15));
            RemapMemberIds();
        }
    }
    const int result = LobbyEventsStep();
    LobbyErrorsStep();
    return result;
}

// Advances the one outstanding request. A state is left only when the awaited status arrives with
// a new reply, so after an error it stays until the next BeginRequest replaces it.
int COnlineSession::LobbyEventsStep() {
    if (!MatchmakerLoggedIn()) return -1;
    COnlineLobbyListener& listener = online::LobbyListener();
    CEventQueue& events = online::LobbyEvents();
    // The event stays queued until the listener also knows a valid room id, so a creation notice
    // that comes first is not lost.
    if (events.Find(ONLINE_LOBBY_CREATED, false) && listener.GetRoomId() >= 1) {
        events.Take(ONLINE_LOBBY_CREATED);
        m_bInRoom = listener.IsInRoom();
        m_joinedRoomId = listener.GetRoomId();
        if (KVXPlayerMPLobby* lobby = online::FindLobbyClient()) lobby->mpSendSetPlayerStatus(3);
        // Files the room as it was hosted under its new id, where GetLobbyState finds it; emplace
        // leaves an entry that already exists alone.
        m_roomParameters.emplace(uint64_t(m_joinedRoomId), m_ownRoom);
    }
    switch (m_requestState) {
    case REQUEST_IDLE:
    case REQUEST_LEAVING:
        return 0;
    case REQUEST_CREATING:
        if (Answered(COnlineLobbyListener::STATUS_CREATED)) {
            m_requestState = REQUEST_IDLE;
            GetGameEvents().Post(NET_GAME_LOCAL_SLOT_ACTIVE);
        }
        return 0;
    case REQUEST_JOINING:
        if (Answered(COnlineLobbyListener::STATUS_JOINED)) {
            m_requestState = REQUEST_IDLE;
            m_bInRoom = listener.IsInRoom();
            GetGameEvents().Post(NET_GAME_LOCAL_SLOT_ACTIVE);
        }
        return 0;
    case REQUEST_LISTING:
        if (Answered(COnlineLobbyListener::STATUS_LISTED)) {
            std::vector<NetFoundSessionInfo> scratch;
            // Called for its side effect of refilling m_roomParameters; the list itself is thrown
            // away, and whoever gets the event below asks for it again.
            GetFoundSessions(scratch);
            m_lastRoomListTime = NowSeconds();
            m_requestState = REQUEST_IDLE;
            GetSessionEvents().Post(NET_SESSION_FOUND_CHANGED);
        }
        return 0;
    default:
        return -1;
    }
}

void COnlineSession::BeginRequest(int state) {
    m_requestState = state;
    m_requestReplies = online::LobbyListener().GetReplyCount();
}

// The status alone is not enough, since it keeps its value between requests. If a second listing
// begins at reply count 7 with the status still at "listed", 7 against 7 means no answer yet; the
// reply that makes it 8 completes the request.
bool COnlineSession::Answered(int status) const {
    const COnlineLobbyListener& listener = online::LobbyListener();
    return listener.GetStatus() == status && listener.GetReplyCount() != m_requestReplies;
}

void COnlineSession::LobbyErrorsStep() {
    CEventQueue& events = online::LobbyEvents();
    if (events.Take(ONLINE_LOBBY_NOT_FOUND)) GetSessionEvents().Post(NET_SESSION_FOUND_GONE);
    if (events.Take(ONLINE_LOBBY_FULL)) GetSessionEvents().Post(NET_SESSION_FULL);
}

// ---- the login file ----

int COnlineSession::SetUserName(const std::string& name) {
    // Refuses a name that would leave no room for the terminator and returns its length; 0 is
    // success. Clearing the whole field first ends the shorter name with zeros and removes the
    // rest of a longer old one.
    if (name.size() >= kLoginFieldBytes) return int(name.size());
    std::memset(m_loginUser, 0, sizeof m_loginUser);
    std::memcpy(m_loginUser, name.data(), name.size());
    return 0;
}

int COnlineSession::SetPassword(const std::string& password) {
    if (password.size() >= kLoginFieldBytes) return int(password.size());
    std::memset(m_loginPassword, 0, sizeof m_loginPassword);
    std::memcpy(m_loginPassword, password.data(), password.size());
    return 0;
}

int COnlineSession::SaveLoginFile() {
    // Without "remember" the password is wiped from memory too, not just left out of the file, so
    // take it from the session before saving if it is still needed.
    if (!m_remember) std::memset(m_loginPassword, 0, sizeof m_loginPassword);
    if (!SaveProfile(m_remember != 0, m_loginUser, m_loginPassword)) {
        XPlayerDebugPrint("SaveProfile(), Error creating file %s \n", portal::kProfileFileName);
        return 0;
    }
    return 1;
}

// Empties the fields first, so a missing or unreadable file leaves no user, no password and
// "remember" off. Returns 1 only when the file was decoded.
int COnlineSession::LoadLoginFile() {
    std::memset(m_loginUser, 0, sizeof m_loginUser);
    std::memset(m_loginPassword, 0, sizeof m_loginPassword);
    m_remember = 0;
    std::string path;
    FILE* file = XPlayerDocumentFilePath(portal::kProfileFileName, path) ? std::fopen(path.c_str(), "rb") : nullptr;
    if (!file) {
        XPlayerDebugPrint("LoadProfile(), File %s not found \n", portal::kProfileFileName);
        return 0;
    }
    // The extra byte lets n tell a longer file from an exact one: the longer file reads as
    // kProfileFileSize + 1 bytes.
    unsigned char bytes[portal::kProfileFileSize + 1] = {};
    const size_t n = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    if (!OnlineDecodeLoginFile(bytes, n, *this)) return 0;
    // The remembered password comes from the secret store (or, once, from an earlier build's file).
    portal::ProfileFields fields;
    if (portal::DecodeProfile(bytes, n, fields))
        SetPassword(portal::RememberedPassword(fields).substr(0, kLoginFieldBytes - 1));
    return 1;
}

bool OnlineDecodeLoginFile(const unsigned char* data, size_t size, COnlineSession& session) {
    // A file shorter than the whole layout or with another header gives empty fields; each field
    // keeps at most 15 characters (an unterminated field is cut, never read past).
    if (size < portal::kProfileFileSize || std::memcmp(data, portal::kProfileHeader, portal::kProfileHeaderSize) != 0)
        return false;
    portal::ProfileFields fields;
    if (!portal::DecodeProfile(data, size, fields)) return false;
    session.SetRemember(fields.remember);
    session.SetUserName(fields.user.substr(0, COnlineSession::kLoginFieldBytes - 1));
    session.SetPassword(fields.password.substr(0, COnlineSession::kLoginFieldBytes - 1));
    return true;
}
