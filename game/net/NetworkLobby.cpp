// The network manager's lobby side: the room search and list, joining and hosting, the six lobby
// slots, the player level and the academy values.
#include "net/NetworkManager.h"

#include "net/CLobbySlotManager.h"
#include "net/CNetSession.h"
#include "net/COnlineSession.h"

#include <algorithm>
#include <cstring>

namespace {

// Room description members.
constexpr int kRoomTrack = 1;
constexpr int kRoomFriendsOnly = 2;
constexpr int kRoomFillWithAI = 3;
// Has the same number as the AI flag, but this one goes through SetString and GetString, while the
// flag goes through SetSlot and GetSlot.
constexpr int kRoomHostName = 3;

// The buffer is zeroed and one byte longer than the limit passed on, so a name that fills all 16
// bytes still ends in a null.
std::string RoomHostName(const CNetRoom& room) {
    char name[17] = {};
    room.GetString(kRoomHostName, name, 16);
    return std::string(name);
}

// The comparison goes by position, so the same rooms in another order count as a change. The full
// flag needs no test of its own, because it is worked out from the player count.
bool SameRooms(const std::vector<tRoomInfo>& found, const std::vector<tRoomInfo>& rooms) {
    if (found.size() != rooms.size()) return false;
    for (size_t i = 0; i < found.size(); ++i)
        if (found[i].key != rooms[i].key || found[i].playerCount != rooms[i].playerCount ||
            found[i].racing != rooms[i].racing || RoomHostName(found[i].room) != RoomHostName(rooms[i].room))
            return false;
    return true;
}

} // namespace

// A display name for a Flash field: longer than `keep` + 1 characters shows its first `keep`
// characters and "...".
std::string NetShortName(const std::string& name, size_t keep) {
    // With a keep of 8, a name of 9 characters is returned whole, while one of 10 becomes its
    // first 8 and the dots.
    if (name.size() <= keep + 1) return name;
    return name.substr(0, keep) + "...";
}

// Steps through 1 to 12 and wraps: 11 gives 12, 12 gives 1, and a negative index also gives 1.
int32_t NetNextAcademyChallenge(int32_t index) { return index < 0 || index > 11 ? 1 : index + 1; }

void NetworkManager::RefreshSlots() {
    for (int i = 0; i < kLobbySlots; ++i) RefreshSlot(i);
}

// The players are cleared before the slots are refreshed, because outside online mode RefreshSlot
// draws from the player list and would show the old lobby again.
void NetworkManager::EnterRoomSelection() {
    if (CNetSession* session = CNetSession::FindInstance()) session->LeaveSession();
    m_bHasNextRoom = false;
    ClearPlayers();
    RefreshSlots();
    Bridge().MenuCall("multi_initRoomSelection", {NetMenuValue::Bool(SessionMode() != NET_SESSION_MODE_ONLINE)});
    SearchRooms();
}

void NetworkManager::SearchRooms() {
    // A pending friend join keeps the search it already has; neither the filter nor the state is
    // touched until that flag is cleared.
    if (m_bJoinFriendPending) return;
    m_onlineRelistMs = 0;
    CNetRoomFilter filter;
    if (CNetSession* session = CNetSession::FindInstance()) session->Join(filter);
    m_state = kStateSearching;
}

// Builds a new list from the session's found rooms and leaves m_rooms alone, so RoomSearchStep can
// compare the two. Without a session the list is empty.
std::vector<tRoomInfo> NetworkManager::FilteredFoundRooms() {
    std::vector<tRoomInfo> rooms;
    std::vector<NetFoundSessionInfo> found;
    if (CNetSession* session = CNetSession::FindInstance()) session->GetFoundSessions(found);
    for (const NetFoundSessionInfo& info : found) {
        tRoomInfo room;
        room.key = info.key;
        // A session found without a name is known by the host name in its room description. The
        // friend checks below use this result, so it has to be set before them.
        room.name = info.name.empty() ? RoomHostName(info.room) : info.name;
        room.playerCount = info.playerCount;
        room.room = info.room;
        const bool friendsOnly = room.room.GetSlot(kRoomFriendsOnly) != 0;
        // Friends-only rooms show only to the friend looking for that room and to the owner's friends.
        if (friendsOnly && !(m_bJoinFriendPending && room.name == m_friendRoomName) && !IsOnlineFriend(room.name))
            continue;
        room.racing = info.racing;
        room.full = room.playerCount >= RoomCapacity();
        rooms.push_back(std::move(room));
    }
    return rooms;
}

// Does not raise m_bRoomsChanged, so this call alone does not make RoomSearchStep redraw the menu.
void NetworkManager::RefreshRoomList() { m_rooms = FilteredFoundRooms(); }

// Racing wins over full when both hold; a room that is neither gets an empty text.
std::string NetworkManager::RoomStateText(const tRoomInfo& room) {
    if (room.racing) return Bridge().GetText(kTextRoomRacingLabel);
    if (room.full) return Bridge().GetText(kTextRoomFullLabel);
    return {};
}

void NetworkManager::RoomSearchStep() {
    // Discovery fills the session's list on its own thread, ahead of its change event: a list
    // that differs from the one shown is taken at once, so that a join never uses a stale list.
    if (!m_bRoomsChanged && SessionMode() != NET_SESSION_MODE_ONLINE) {
        // Online mode skips this comparison and relies on m_bRoomsChanged being raised elsewhere.
        std::vector<tRoomInfo> rooms = FilteredFoundRooms();
        if (!SameRooms(rooms, m_rooms)) {
            m_rooms = std::move(rooms);
            m_bRoomsChanged = true;
        }
    }
    if (!m_bRoomsChanged) return;
    m_bRoomListShown = true;
    // Lowered before the work below, so one change is handled once. The play-now and friend
    // requests are therefore only looked at in a step where the list has changed.
    m_bRoomsChanged = false;
    // A room hosted as Blue with 6 players and no free place is logged as "Blue (6, full)"; racing
    // is named ahead of full, as in RoomStateText.
    std::string line = "NetworkManager: rooms:";
    for (const tRoomInfo& room : m_rooms)
        line += " " + RoomHostName(room.room) + " (" + std::to_string(room.playerCount) +
                (room.racing ? ", racing)" : room.full ? ", full)" : ")");
    Bridge().DebugPrint((line + "\n").c_str());
    Bridge().MenuCall("multi_initRoomSelection", {NetMenuValue::Bool(SessionMode() != NET_SESSION_MODE_ONLINE)});
    if (m_bPlayNowPending) {
        if (m_rooms.empty()) {
            Bridge().MenuCall("play_now_success", {NetMenuValue::Bool(false)});
            // The player is told, rather than left looking at the search.
            ShowError(kTextRoomGone, "Multi_menu");
        } else {
            // Index -1 leaves the choice of room to JoinRoom.
            JoinRoom(-1);
        }
        // Play now gets one attempt: the request ends here whether a room was joined, refused or
        // not found.
        m_bPlayNowPending = false;
    } else if (m_bJoinFriendPending) {
        // An empty list ends the friend request with an error. A list with several rooms, or with
        // one under another name, leaves it pending, so the next change of the list tries again.
        if (m_rooms.empty()) {
            ShowError(kTextRoomGone, "Multi_menu");
            m_bJoinFriendPending = false;
        } else if (m_rooms.size() == 1 && m_rooms[0].name == m_friendRoomName) {
            // Both requests are cleared before the join, so a later list change cannot start a
            // second one.
            m_bJoinFriendPending = false;
            m_bPlayNowPending = false;
            JoinRoom(0);
        }
    }
}

// Joins a room by its place in m_rooms, or picks one itself for index -1. The list must not be
// replaced between choosing the index and this call, since the index would then mean another room.
void NetworkManager::JoinRoom(int index) {
    // Play now takes the fullest room that can be joined; when none can, the first says why.
    if (index == -1) {
        // The strict comparison keeps the earlier room on a tie. With player counts 2, 4 and 3,
        // where the room of 4 is racing, index goes from -1 to 0 and then to 2.
        for (size_t i = 0; i < m_rooms.size(); ++i)
            if (m_rooms[i].Joinable() && (index < 0 || m_rooms[i].playerCount > m_rooms[size_t(index)].playerCount))
                index = int(i);
        // Falling back to the first room makes the check below report racing or full, rather than
        // the message for a room that is gone.
        if (index < 0 && !m_rooms.empty()) index = 0;
    }
    // A room whose race runs, or a full one, is not joined: the search goes on.
    if (index >= 0 && index < int(m_rooms.size()) && !m_rooms[size_t(index)].Joinable()) {
        // Returns before any lobby state is reset, so the current players, slots and search state
        // stay as they were.
        ShowError(m_rooms[size_t(index)].racing ? kTextRoomRacing : kTextRoomFull, "Multi_menu");
        return;
    }
    m_bReady = false;
    m_bSecondScreenMode = false;
    m_bWaitHostStart = true;
    m_lastReceiveTime = 0;
    m_bStartSignal = false;
    SendLobbyUserInfo();
    ClearPlayers();
    RefreshSlots();
    // Catches an index past the end of the list, and -1 when the list is empty. The players and
    // slots have been cleared by now, but m_state has not moved to joining.
    if (index < 0 || index >= int(m_rooms.size())) {
        ShowError(kTextRoomGone, "Multi_menu");
        return;
    }
    const tRoomInfo& room = m_rooms[size_t(index)];
    // The session is asked by key, not by list position, because its own list can change
    // independently of m_rooms.
    if (CNetSession* session = CNetSession::FindInstance()) session->JoinFound(room.key);
    // Track, AI fill and friends-only come from the room description, since these are the host's
    // choices; HostRoom writes the same slots.
    m_trackIndex = room.room.GetSlot(kRoomTrack);
    // A track index outside the table (a foreign or damaged room) takes the first track.
    if (m_trackIndex < 0 || m_trackIndex >= kTrackCount) m_trackIndex = 0;
    m_trackId = kTrackIds[m_trackIndex];
    m_bFillWithAI = room.room.GetSlot(kRoomFillWithAI) == 1;
    m_bFriendsOnly = room.room.GetSlot(kRoomFriendsOnly) == 1;
    m_state = kStateJoining;
    // The timer starts from 0 with each attempt, so time spent on an earlier join does not count
    // against this one.
    m_joinTimer = 0;
    m_raceSettings.aiCount = 0;
    // The side that joins is not race master; HostRoom sets the same flag to true.
    m_bRaceMaster = false;
    m_bConnectionLostPending = false;
}

// Sets up the local lobby first, then describes the room, and only then opens it, so that the
// session gets a complete description.
void NetworkManager::HostRoom(int32_t trackIndex, bool friendsOnly, bool fillWithAI) {
    m_bStartSignal = false;
    SendLobbyUserInfo();
    m_bWaitHostStart = false;
    m_bReady = false;
    m_bSecondScreenMode = false;
    m_lastReceiveTime = 0;
    ClearPlayers();
    RefreshSlots();
    // A bad index is logged and replaced before it is used to look up kTrackIds, and the room then
    // announces track 0 as well.
    if (trackIndex < 0 || trackIndex >= kTrackCount) {
        Bridge().DebugPrint("NetworkManager: HostRoom with a track index outside 0 to 11; track 0 hosted\n");
        trackIndex = 0;
    }
    m_trackId = kTrackIds[trackIndex];
    m_trackIndex = trackIndex;
    m_bFillWithAI = fillWithAI;
    m_bFriendsOnly = friendsOnly;
    CNetRoom room;
    // These slots are what a joining player reads back in JoinRoom, and the friends-only one also
    // decides who sees the room in the list.
    room.SetSlot(kRoomTrack, trackIndex);
    room.SetSlot(kRoomFriendsOnly, friendsOnly ? 1 : 0);
    room.SetSlot(kRoomFillWithAI, fillWithAI ? 1 : 0);
    // Online the room carries the login name, which the others know the player by.
    std::string name = LocalPlayerName();
    const bool bluetooth = SessionMode() == NET_SESSION_MODE_BLUETOOTH;
    const size_t bytes = bluetooth ? 10 : 16;
    // Leaves one byte for the closing null: 9 bytes of name over Bluetooth and 15 otherwise. Over
    // Bluetooth "abcdefghijkl" is announced as "abcdefghi".
    if (name.size() > bytes - 1) name.resize(bytes - 1);
    // Zeroed, so the bytes after a short name are null when the whole field is handed to the room.
    char field[16] = {};
    std::memcpy(field, name.data(), name.size());
    room.SetString(kRoomHostName, field, int(bytes));
    CNetSession* session = CNetSession::FindInstance();
    // In online mode the session is unfrozen before Host is called on it.
    if (session && SessionMode() == NET_SESSION_MODE_ONLINE) session->Freeze(false);
    if (session) session->Host(true, room);
    m_state = kStateHosted;
    // Hosting makes this side race master, which the cars' networkHost hook reports while a
    // network game is active.
    m_bRaceMaster = true;
    m_raceSettings.aiCount = 0;
    m_bConnectionLostPending = false;
}

void NetworkManager::RefreshSlot(int slot) {
    NetGameBridge& game = Bridge();
    const bool online = SessionMode() == NET_SESSION_MODE_ONLINE;
    if (online) {
        RefreshOnlineSlot(slot);
        return;
    }
    // Seats are worked out anew for each slot, so when a player leaves, those behind move up one.
    // All slots therefore need a refresh after such a change, not just the one that emptied.
    const std::vector<const PlayerInfo*> seats = LobbySeats();
    const PlayerInfo* p = slot >= 0 && slot < int(seats.size()) ? seats[size_t(slot)] : nullptr;
    // A player whose car is not known yet has a negative car id, and the seat is drawn as empty
    // until it arrives.
    if (!online && p && p->m_carId >= 0) {
        const std::string car = game.CarText(game.CarIndexById(p->m_carId), 1, 0);
        game.MenuCall("Multiplayer_changeSlot",
                      {NetMenuValue::Number(slot), NetMenuValue::Bool(false),
                       NetMenuValue::String(NetShortName(p->m_name, kSeatNameLength)), NetMenuValue::String(car),
                       NetMenuValue::Bool(true), NetMenuValue::Number(m_trackIndex), NetMenuValue::String(""),
                       NetMenuValue::Bool(false), NetMenuValue::Number(0), NetMenuValue::Number(GetPlayerCount()),
                       NetMenuValue::Bool(true)});
        return;
    }
    // The second argument is true for an empty seat and false for a taken one. This form stops
    // after eight arguments, without the player count that the taken form sends.
    game.MenuCall("Multiplayer_changeSlot",
                  {NetMenuValue::Number(slot), NetMenuValue::Bool(true), NetMenuValue::String(""),
                   NetMenuValue::String(""), NetMenuValue::Bool(false), NetMenuValue::Number(m_trackIndex),
                   NetMenuValue::String(""), NetMenuValue::Bool(false)});
}

// Sorts a copy of the pointers, so the order of m_players does not change. The records still
// belong to the manager, so the result must not be kept past a removal.
std::vector<const PlayerInfo*> NetworkManager::LobbySeats() const {
    std::vector<const PlayerInfo*> seats(m_players.begin(), m_players.end());
    // The host hands out the peer ids in the order the players joined.
    std::stable_sort(seats.begin(), seats.end(), [](const PlayerInfo* a, const PlayerInfo* b) {
        // The host sits first whatever its key: with host key 5 and players 7 and 2, the seats are
        // 5, 2, 7.
        const bool hostA = CNetSession::IsHostId(a->m_ownerKey), hostB = CNetSession::IsHostId(b->m_ownerKey);
        if (hostA != hostB) return hostA;
        return a->m_ownerKey < b->m_ownerKey;
    });
    return seats;
}

// m_playerLevel holds the points, not the level. Points below 1 show level 0 without asking the
// bridge to compute one.
void NetworkManager::SetPlayerLevel(int32_t points) {
    m_playerLevel = points;
    Bridge().MenuCall("set_lvl_after_login",
                      {NetMenuValue::Number(points < 1 ? 0 : Bridge().ComputePlayerLevel(points)), NetMenuValue::String("")});
}

// The one way to the academy data. It gives null outside online mode, even when m_pAcademy is set,
// so callers have to check the result.
NetAcademyComponent* NetworkManager::Academy() {
    if (SessionMode() != NET_SESSION_MODE_ONLINE) return nullptr;
    if (m_pAcademy) return m_pAcademy;
    COnlineSession* online = COnlineSession::Find();
    return online ? online->GetAcademyView() : nullptr;
}

void NetworkManager::ShowAcademyLeaderboard() {
    NetAcademyComponent* academy = Academy();
    if (!academy) return;
    NetGameBridge& game = Bridge();
    const std::string label = game.FormatDate(academy->shownWeekStart) + " - " + game.FormatDate(academy->shownWeekEnd);
    // The two flags say whether a later and an earlier week can be shown, with the same limits as
    // AcademyGoNextWeek and AcademyGoPreviousWeek.
    game.MenuCall("setAcademyWeek", {NetMenuValue::String(label), NetMenuValue::Bool(academy->shownWeek < academy->currentWeek),
                                     NetMenuValue::Bool(academy->shownWeek > 1)});
    // Ten rows are sent each time, so rows left from a longer list are overwritten: with 4
    // entries, rows 4 to 9 get dashes.
    for (int row = 0; row < 10; ++row) {
        if (row < int(academy->entries.size())) {
            const NetAcademyComponent::Entry& e = academy->entries[size_t(row)];
            game.MenuCall("addAcademyEntry", {NetMenuValue::Number(row), NetMenuValue::Number(e.score),
                                              NetMenuValue::String(e.name), NetMenuValue::String(game.FormatRaceTime(e.timeMs)),
                                              NetMenuValue::Bool(e.name == academy->loginName)});
        } else {
            game.MenuCall("addAcademyEntry", {NetMenuValue::Number(row), NetMenuValue::String("-"), NetMenuValue::String("-"),
                                              NetMenuValue::String("-"), NetMenuValue::Bool(false)});
        }
    }
}

void NetworkManager::ResetAcademyWeek() {
    if (NetAcademyComponent* academy = Academy()) academy->shownWeek = academy->currentWeek;
}

// Without an academy the car id is -1, and GetOnlineAcademyChallenge answers in the same way.
int32_t NetworkManager::GetAcademyCarId() {
    NetAcademyComponent* academy = Academy();
    return academy ? academy->carId : -1;
}

int32_t NetworkManager::GetOnlineAcademyChallenge() {
    NetAcademyComponent* academy = Academy();
    return academy ? academy->challenge : -1;
}

void NetworkManager::NextAcademyChallenge() {
    if (NetAcademyComponent* academy = Academy()) academy->challenge = NetNextAcademyChallenge(academy->challenge);
}

void NetworkManager::SetAcademyChallenge(int32_t value) {
    if (NetAcademyComponent* academy = Academy()) academy->challenge = value;
}

void NetworkManager::SendAcademyScore(int32_t score) {
    NetAcademyComponent* academy = Academy();
    // The callback may be unset, in which case the score is dropped without a message.
    if (academy && academy->submitScore) academy->submitScore(score);
}

void NetworkManager::RequestAcademyRanks(bool aroundMe) {
    NetAcademyComponent* academy = Academy();
    if (!academy) return;
    // Asks for the week in shownWeek, so a caller that changes weeks has to move it before
    // calling.
    if (academy->requestRankPage) academy->requestRankPage(academy->shownWeek, aroundMe);
    m_bAcademyQueryPending = true;
}

void NetworkManager::RequestAcademyChallenge() {
    NetAcademyComponent* academy = Academy();
    if (academy && academy->requestChallenge) academy->requestChallenge();
    // The player slots are reset even when there is no academy to ask.
    if (CNetPlayerSlotManager* slots = CNetPlayerSlotManager::GetInstance()) slots->ResetAll();
}

void NetworkManager::ShowAcademyChallenge() {
    NetAcademyComponent* academy = Academy();
    if (academy && academy->showChallenge) academy->showChallenge();
}

void NetworkManager::AcademyGoNextWeek() {
    NetAcademyComponent* academy = Academy();
    // The current week is the last one that can be shown, and at that point no request goes out.
    if (!academy || academy->shownWeek >= academy->currentWeek) return;
    ++academy->shownWeek;
    RequestAcademyRanks(academy->friends);
}

void NetworkManager::AcademyGoPreviousWeek() {
    NetAcademyComponent* academy = Academy();
    // Week 1 is the earliest: from week 2 the step goes to 1, and from 1 nothing happens.
    if (!academy || academy->shownWeek < 2) return;
    --academy->shownWeek;
    RequestAcademyRanks(academy->friends);
}

// Starts a race for the local player alone, with no lobby round: the player is added, marked as
// checked, ready and master by hand, and the race is loaded straight away.
void NetworkManager::StartRaceAcademy() {
    NetAcademyComponent* academy = Academy();
    if (!academy) return;
    NetGameBridge& game = Bridge();
    AddNetworkPlayer(OwnPeerId(), true);
    if (!m_players.empty()) {
        PlayerInfo* first = m_players.front();
        first->m_slot = 0;
        first->m_bChecked = first->m_bReady = first->m_bMaster = true;
    }
    m_bAcademyMode = true;
    // The challenge number is used directly as a track id, without the kTrackIds lookup that
    // HostRoom makes.
    m_trackId = academy->challenge;
    // The academy car alone on the track.
    const int32_t cars[kMaxPlayers] = {academy->carId, -2, -2, -2, -2, -2};
    game.PrepareNetworkRace(m_trackId, cars);
    // Looks up the local record itself, because the first player in the list need not be the local
    // one. Clearing the finished flag lets a repeated challenge start afresh.
    if (PlayerInfo* own = GetLocalPlayer()) {
        own->m_slot = 0;
        own->m_bFinished = false;
    }
    // The old result is cleared before the state change, so the new race does not begin with it.
    m_bAcademyResult = false;
    game.ChangeState(kStateRaceLoad);
}

// Disconnects a peer only if it owns an active lobby slot; the local peer is refused.
void NetworkManager::KickPlayer(int32_t peerId) {
    CNetSession* session = CNetSession::FindInstance();
    if (!session || peerId == OwnPeerId()) return;
    // The cast gives null when the slot manager in use is of another kind, and the kick then does
    // nothing.
    auto* slots = dynamic_cast<CLobbySlotManager*>(CNetPlayerSlotManager::GetInstance());
    if (!slots) return;
    for (int index : slots->GetActiveSlotIndices()) {
        NetStructPlayerSlot* slot = slots->GetSlotByIndex(index);
        if (slot && slot->GetOwner() == peerId) session->DisconnectPeer(peerId);
    }
}

void NetworkManager::ToggleReady() {
    // The flag flips before the send, so whatever the send reads from m_bReady is already the new
    // value.
    m_bReady = !m_bReady;
    SendLobbyUserInfo();
}

// Rebuilds the player list around the local player, whose record survives with its values, while
// the others are freed and created again.
void NetworkManager::DeleteRemotePlayers() {
    const int32_t own = OwnPeerId();
    for (auto it = m_players.begin(); it != m_players.end();) {
        if ((*it)->m_ownerKey == own) {
            ++it;
            continue;
        }
        // The record is freed first, since erasing only removes the pointer. Erase returns the
        // next position, so the loop must not advance again.
        delete *it;
        it = m_players.erase(it);
    }
    ClearAIPlayers();
    // Removals queued before this point must not be applied to the fresh records added below.
    m_pendingRemovals.clear();
    // The peers still in the session come back as fresh records, each asked for its lobby data.
    std::vector<int> peers;
    if (CNetSession* session = CNetSession::FindInstance()) session->CollectPeerIds(peers);
    for (int peer : peers)
        if (peer != own) AddNetworkPlayer(peer, false);
}

void NetworkManager::ReopenRoomForNextRace() {
    if (CNetSession* session = CNetSession::FindInstance()) session->SetLobbyOpen(true);
}

void NetworkManager::RestartOnlineMatching() {
    if (SessionMode() != NET_SESSION_MODE_ONLINE) return;
    // Reuses the play-now path: when the search changes the list, RoomSearchStep joins the fullest
    // room that can be joined.
    m_bPlayNowPending = true;
    SearchRooms();
}

// The same limit marks rooms as full in FilteredFoundRooms, so it has to follow the session mode.
int32_t NetworkManager::RoomCapacity() {
    return SessionMode() == NET_SESSION_MODE_BLUETOOTH ? kBluetoothPlayers : kMaxPlayers;
}
