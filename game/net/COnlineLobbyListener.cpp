/*
 * Turns the answers and notifications of the lobby client into state that other classes poll, and
 * into events on the lobby, game and matchmaker queues. A created or joined reply rebuilds the
 * member list from scratch; OnNotification then edits that list one member at a time, finding
 * members by name. In the lobby phase a member's id is its list position, but once
 * online::IsAllReady() holds the ids start at -1 and Remap lets the session assign them. Packets
 * are read strictly front to back, so the order of the reads is part of the format.
 */
#include "net/COnlineLobbyListener.h"

#include "net/CNetPlayerSlotManager.h"
#include "net/CNetSession.h"
#include "net/COnlineMatchmaker.h"
#include "net/COnlineSession.h"
#include "net/NetBitBuffer.h"
#include "net/NetEvents.h"

#include "Online/KVXPlayerServerConfig.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace {
// This code is handled by OnError as well as OnServerError; the four below only by OnServerError.
constexpr int kErrorConnection = -2;
constexpr int kErrorFull = 16398;
constexpr int kErrorNotFound = 16399;
constexpr int kErrorRoomGone = 16430;
constexpr int kErrorKicked = 16464;

// A static object, because GetMember returns a reference that must outlive the call.
const tMemberInfo& EmptyMember() {
    static const tMemberInfo empty;
    return empty;
}

// Empty when there is no login component or it has no user name yet, so callers must not take two
// empty names for a match.
std::string LoginName() {
    KVXPlayerLogin* login = online::FindLoginComponent();
    const char* name = login ? login->GetUserName() : nullptr;
    return name ? std::string(name).substr(0, tMemberInfo::kNameBytes) : std::string();
}

std::string MatchmakerName() {
    COnlineMatchmaker* matchmaker = COnlineMatchmaker::Find();
    return matchmaker ? matchmaker->GetUserName() : std::string();
}

bool ReadName(DataPacket* packet, std::string& out) {
    if (!lobby_reply::ReadText16(packet, out)) return false;
    out = OnlineCutName(out);
    return true;
}

// The buffer handed out by readString16 is owned here and freed after the copy. Copying by length
// keeps zero bytes inside the data. An empty string is still a successful read and leaves out
// empty.
bool ReadBytes16(DataPacket* packet, std::string& out) {
    char* data = nullptr;
    int32_t length = 0;
    out.clear();
    if (!packet->readString16(&data, &length)) return false;
    // The test for a positive length also keeps a negative one from turning into a huge size_t.
    if (data && length > 0) out.assign(data, size_t(length));
    delete[] data;
    return true;
}

void PostGame(int event) { CNetSession::GetGameEvents().Post(event); }
} // namespace

// The limit counts bytes: a 40-byte name keeps its first 31, a shorter one is unchanged.
std::string OnlineCutName(const std::string& name) { return name.substr(0, COnlineLobbyListener::kMaxNameChars); }

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string OnlineLower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Drops the connection, login and room flags, but leaves the member and room lists as they are.
// Every code is kept in m_lastError; only the connection code posts an event.
void COnlineLobbyListener::OnError(int32_t code) {
    m_bConnected = false;
    m_bLoggedIn = false;
    m_bInRoom = false;
    m_lastError = code;
    if (code == kErrorConnection) online::LobbyEvents().Post(ONLINE_LOBBY_CONNECTION_FAILED);
}

// Unlike OnError this leaves the connection flags alone: the server refused something, but the
// link still stands. Codes without a case post nothing and are only stored.
void COnlineLobbyListener::OnServerError(const char*, int32_t code) {
    switch (code) {
    case kErrorFull: online::LobbyEvents().Post(ONLINE_LOBBY_FULL); break;
    case kErrorNotFound: online::LobbyEvents().Post(ONLINE_LOBBY_NOT_FOUND); break;
    case kErrorConnection: online::LobbyEvents().Post(ONLINE_LOBBY_CONNECTION_FAILED); break;
    case kErrorRoomGone: PostGame(NET_GAME_FOUND_GONE); break;
    case kErrorKicked:
        if (CMatchmaker* matchmaker = CMatchmaker::GetInstance()) matchmaker->GetEventQueue().Post(ONLINE_MM_LOBBY_KICKED);
        break;
    default: break;
    }
    m_lastError = code;
}

// COnlineMatchmaker::Update waits for this flag before it sends the lobby login.
void COnlineLobbyListener::OnConnected() {
    m_bConnected = true;
    m_lastError = 0;
}

void COnlineLobbyListener::OnDisconnected() { Reset(); }

void COnlineLobbyListener::OnLoggedIn(DataPacket*) {
    m_bLoggedIn = true;
    m_status = STATUS_LOGGED_IN;
    m_lastError = 0;
}

// The creator is the sole member of a new room, so the list is built locally with one entry at
// position 0 and only the room id is read from the packet.
void COnlineLobbyListener::OnLobbyCreated(DataPacket* packet) {
    m_status = STATUS_CREATED;
    m_bInRoom = true;
    int32_t id = -1;
    if (packet && packet->readInt(&id)) m_roomId = id;
    m_members.clear();
    tMemberInfo own;
    own.id = 0;
    own.name = LoginName();
    // The own user parameter comes from the session, as no member data is read from this reply.
    if (COnlineSession* session = COnlineSession::Find()) {
        own.userParameter = session->GetUserParameter();
        own.userParameterLength = int(own.userParameter.size());
    }
    own.present = true;
    m_members.push_back(own);
    m_ownIndex = 0;
    ++m_replyCount;
    ++m_membersRevision;
    online::LobbyEvents().Post(ONLINE_LOBBY_CREATED);
    m_lastError = 0;
}

// Rebuilds the room list from a count followed by that many records, keeping the rooms that pass
// the filter. Status, reply count and the cleared list are set before the count is judged, so an
// empty or unreadable reply still counts as an answer; it does not renew m_lastRoomListTime.
void COnlineLobbyListener::OnLobbyList(DataPacket* packet) {
    int32_t count = 0;
    const bool haveCount = packet && packet->readInt(&count);
    m_status = STATUS_LISTED;
    ++m_replyCount;
    m_bRoomListValid = true;
    m_rooms.clear();
    if (!haveCount || count < 1) return;
    COnlineSession* session = COnlineSession::Find();
    // A default filter stands in when there is no session.
    CNetRoomFilter filter;
    for (int32_t i = 0; i < count; ++i) {
        tLobbyRoom room;
        bool whole = packet->readInt(&room.id) && lobby_reply::ReadText16(packet, room.name) &&
                     lobby_reply::ReadText16(packet, room.detail);
        // Testing whole first stops further reads after a failure, so no later field is taken from
        // the wrong position.
        for (uint8_t& b : room.bytes) whole = whole && packet->readByte(&b);
        whole = whole && packet->readInt(&room.memberCount) && packet->readInt(&room.valueB) &&
                ReadBytes16(packet, room.description);
        // Only whole records are kept; the first failed read ends the list.
        if (!whole) break;
        CNetRoom parsed;
        // At most 128 bytes of the description are parsed: of 200 bytes the first 128 count, while
        // the stored room keeps all of them.
        const int n = std::min<int>(int(room.description.size()), kRoomTextBytes);
        parsed.FromBytes(room.description.data(), n);
        const bool matches = session ? session->MatchesFilter(parsed) : filter.Matches(parsed);
        if (!matches) continue;
        // Names stay unique, so FindRoom has one answer. A later record replaces the earlier one
        // in its place: A, B, A gives the second A, then B.
        auto same = std::find_if(m_rooms.begin(), m_rooms.end(), [&](const tLobbyRoom& r) { return r.name == room.name; });
        if (same != m_rooms.end())
            *same = room;
        else
            m_rooms.push_back(room);
    }
    m_lastRoomListTime = int(std::time(nullptr));
    m_lastError = 0;
}

// Replaces the whole member list with the one in the reply. A missing or empty packet leaves it
// empty, yet status, reply count and revision still move on.
void COnlineLobbyListener::OnLobbyJoined(DataPacket* packet) {
    m_bInRoom = true;
    m_members.clear();
    int32_t count = 0;
    if (packet && packet->readInt(&count) && count > 0) {
        const std::string own = LoginName();
        // Asked once before the loop, so the members of one reply are numbered alike: three
        // members get 0, 1, 2 in the lobby phase and -1 each in the race phase.
        const bool raced = online::IsAllReady();
        for (int32_t i = 0; i < count; ++i) {
            tMemberInfo member;
            lobby_reply::Member read;
            // Records follow one another without a way to skip one, so an unreadable member ends
            // the list; those read before it stay.
            if (!lobby_reply::ReadMember(packet, read)) break;
            member.id = raced ? -1 : i;
            member.name = OnlineCutName(read.name);
            member.detail = read.detail;
            member.status = read.status;
            if (member.name == own) m_ownIndex = i;
            if (!read.parameters.empty()) member.userParameter = read.parameters;
            member.userParameterLength = int(read.parameters.size());
            member.present = true;
            m_members.push_back(member);
        }
    }
    Remap();
    m_status = STATUS_JOINED;
    ++m_replyCount;
    ++m_membersRevision;
    m_lastError = 0;
}

// Raising the revision tells followers of the list that it is now empty.
void COnlineLobbyListener::OnLobbyLeft() {
    m_bInRoom = false;
    m_roomId = -1;
    m_ownIndex = -1;
    m_members.clear();
    ++m_membersRevision;
    m_lastError = 0;
}

void COnlineLobbyListener::OnKickOutDone() { m_lastError = 0; }

// With m_bInRoom cleared, OnGameAddress ignores an address until a room is created or joined
// again. The member list is kept.
void COnlineLobbyListener::OnGameLaunched(DataPacket*) {
    m_bInRoom = false;
    m_status = STATUS_LAUNCHED;
    m_lastError = 0;
    if (COnlineSession* session = COnlineSession::Find()) session->OnOwnerLaunched();
}

void COnlineLobbyListener::OnRequestDone(int32_t) {}

void COnlineLobbyListener::OnSlot17() {
    if (m_bInRoom) m_status = STATUS_IN_ROOM_ANSWER;
}

// The check for an empty name matters before login, when LoginName is empty too and would match.
bool COnlineLobbyListener::IsOwnName(const std::string& name) const { return !name.empty() && name == LoginName(); }

// Appends the member described by the packet and returns whether it did. A full room sets
// m_lastJoinResult to -1 and leaves the packet unread; an unreadable record returns false without
// touching that result.
bool COnlineLobbyListener::AddJoined(DataPacket* packet, bool numbered) {
    if (IsFull()) {
        m_lastJoinResult = -1;
        return false;
    }
    lobby_reply::Member read;
    if (!lobby_reply::ReadMember(packet, read)) return false;
    tMemberInfo member;
    // In the race phase the remap gives ids; a position would collide with a peer id.
    member.id = numbered && !online::IsAllReady() ? int(m_members.size()) : -1;
    member.name = OnlineCutName(read.name);
    member.detail = read.detail;
    member.status = read.status;
    member.userParameter = read.parameters;
    member.userParameterLength = int(read.parameters.size());
    member.present = true;
    m_members.push_back(member);
    m_lastJoinResult = 0;
    Remap();
    return true;
}

// Applies one notification, whose type decides which fields follow. The revision is raised before
// the payload is read, so a payload that cannot be read counts as a change too.
void COnlineLobbyListener::OnNotification(DataPacket* packet, int32_t type) {
    if (!packet) return;
    // Joins, departures, kicks, user parameters, statuses and member data change what the slots show.
    if (type == 17 || type == 18 || type == 21 || type == 32 || type == 38 || type == 41 || type == 47)
        ++m_membersRevision;
    switch (type) {
    case 17:
        // Types 17 and 18 carry the same record, but only 17 gives the member its position as id
        // and tells the game.
        if (AddJoined(packet, true)) PostGame(NET_GAME_PEER_JOINED);
        break;
    case 18:
        AddJoined(packet, false);
        break;
    // Carries the owner's name, then the name of the member who left. If the owner is now this
    // player, this side takes over as lobby host, but only before the race phase and only once.
    case 21: {
        std::string owner, leaving;
        if (!ReadName(packet, owner)) break;
        KVXPlayerMPLobby* lobby = online::FindLobbyClient();
        if (!online::IsAllReady() && lobby && !lobby->IsLobbyHost() && !owner.empty() &&
            OnlineLower(owner) == OnlineLower(OnlineCutName(MatchmakerName()))) {
            lobby->SetLobbyHost(true);
            if (CNetPlayerSlotManager* slots = CNetPlayerSlotManager::GetInstance())
                slots->GetEventQueue().Post(NET_EVENT_SLOT_CURRENT_CHANGED);
        }
        if (!ReadName(packet, leaving)) break;
        // A name not in the list changes nothing.
        const int at = FindMember(leaving);
        if (at >= 0) {
            m_members.erase(m_members.begin() + at);
            Renumber();
        }
        break;
    }
    // The first text is read only to reach the kicked name behind it. Another player is removed
    // from the list; if it is this player, the client leaves the lobby and the whole list is
    // dropped.
    case 32: {
        std::string dropped, kicked;
        if (!lobby_reply::ReadText16(packet, dropped) || !ReadName(packet, kicked)) break;
        if (!IsOwnName(kicked)) {
            const int at = FindMember(kicked);
            if (at >= 0) {
                m_members.erase(m_members.begin() + at);
                PostGame(NET_GAME_PEER_REMOVED);
                Renumber();
            }
        } else {
            if (KVXPlayerMPLobby* lobby = online::FindLobbyClient()) lobby->mpSendLeaveLobby();
            m_members.clear();
            PostGame(NET_GAME_REMOVED_SELF);
        }
        break;
    }
    case 38: {
        std::string name, dropped, parameter;
        if (!ReadName(packet, name) || !lobby_reply::ReadText16(packet, dropped)) break;
        const int at = FindMember(name);
        // The parameter is read only for a known member, as nothing after it in the packet is
        // needed.
        if (at >= 0 && ReadBytes16(packet, parameter)) {
            m_members[size_t(at)].userParameter = parameter;
            m_members[size_t(at)].userParameterLength = int(parameter.size());
        }
        break;
    }
    case 41: {
        std::string name, dropped;
        if (!ReadName(packet, name)) break;
        const int at = FindMember(name);
        uint8_t status = 0;
        // The conditions run left to right, so the status is stored only when its byte was really
        // read.
        if (at >= 0 && lobby_reply::ReadText16(packet, dropped) && packet->readByte(&status))
            m_members[size_t(at)].status = status;
        break;
    }
    case 44:
        online::LobbyEvents().Post(ONLINE_LOBBY_LAUNCHING);
        break;
    // Full data of one member: an unknown name is added if there is room, a known one is updated
    // and keeps its id. A new member starts with id -1 until the remap.
    case 47: {
        std::string name, detail, parameter;
        uint8_t status = 0;
        if (!ReadName(packet, name) || !lobby_reply::ReadText16(packet, detail) || !packet->readByte(&status) ||
            !lobby_reply::ReadText16(packet, parameter))
            break;
        const int at = FindMember(name);
        if (at < 0) {
            if (IsFull()) break;
            tMemberInfo member;
            member.name = name;
            member.detail = detail;
            member.status = status;
            member.userParameter = parameter;
            member.userParameterLength = int(parameter.size());
            member.present = true;
            m_members.push_back(member);
            Remap();
        } else {
            tMemberInfo& member = m_members[size_t(at)];
            member.detail = detail;
            member.status = status;
            // Needs the old text, so it must stay ahead of the assignment below.
            if (member.userParameter != parameter) member.userParameterLength = int(parameter.size());
            member.userParameter = parameter;
            member.present = true;
        }
        break;
    }
    case 50:
        OnGameAddress(packet);
        break;
    case 80:
        if (CMatchmaker* matchmaker = CMatchmaker::GetInstance()) matchmaker->GetEventQueue().Post(ONLINE_MM_LOBBY_KICKED);
        break;
    default:
        break;
    }
}

void COnlineLobbyListener::OnGameAddress(DataPacket* packet) {
    lobby_reply::GameAddress address;
    if (!lobby_reply::ReadGameAddress(packet, address)) return;
    // Only a member of a room starts a race, and only toward a real port.
    if (!m_bInRoom || m_members.empty()) return;
    // Narrowed before the zero test, so the test sees the port that will be used; 65536 would
    // become 0 and be refused.
    const uint16_t tcp = uint16_t(address.portA);
    const uint16_t udp = uint16_t(address.portB);
    if (tcp == 0 || udp == 0 || address.host.empty()) return;
    if (COnlineSession* session = COnlineSession::Find()) session->OnGameAddress(address.host, tcp, udp);
}

// Closes the gap after a removal: when id 1 of 0, 1, 2, 3 goes, the rest become 0, 1, 2. In the
// race phase the ids are cleared instead, and the session fills them in.
void COnlineLobbyListener::Renumber() {
    for (size_t i = 0; i < m_members.size(); ++i) m_members[i].id = online::IsAllReady() ? -1 : int(i);
    Remap();
}

// Without a session the ids stay as they were set.
void COnlineLobbyListener::Remap() {
    if (COnlineSession* session = COnlineSession::Find()) session->RemapMemberIds();
}

// Searches by id, not by position. Asking for -1 can return a real member that has no id yet. The
// reference holds only until the list changes.
const tMemberInfo& COnlineLobbyListener::GetMember(int id) const {
    for (const tMemberInfo& member : m_members)
        if (member.id == id) return member;
    return EmptyMember();
}

int COnlineLobbyListener::FindRoom(const std::string& name) const {
    for (size_t i = 0; i < m_rooms.size(); ++i)
        if (m_rooms[i].name == name) return int(i);
    return -1;
}

// The match is exact, including case. Names from packets are stored cut to 31 characters, so cut a
// name with OnlineCutName before looking it up.
int COnlineLobbyListener::FindMember(const std::string& name) const {
    for (size_t i = 0; i < m_members.size(); ++i)
        if (m_members[i].name == name) return int(i);
    return -1;
}

// Changes the local copy only and sends nothing. The entry is looked up by name because a removal
// shifts positions; without one, nothing happens.
void COnlineLobbyListener::SetOwnUserParameter(const std::string& text) {
    const int at = FindMember(LoginName());
    if (at < 0) return;
    m_members[size_t(at)].userParameter = text;
    m_members[size_t(at)].userParameterLength = int(text.size());
    ++m_membersRevision;
}

// Forgets connection, login and room list. Members and room id are cleared by OnLobbyLeft, not
// here.
void COnlineLobbyListener::Reset() {
    ClearRooms();
    m_bConnected = false;
    m_bLoggedIn = false;
    m_lastError = 0;
    m_status = STATUS_RESET;
}
