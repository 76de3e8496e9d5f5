// The network manager's online branches: the user parameter text, the online session's set-up,
// the matchmaker's and the lobby's events, the login road, the ready check over the room's
// members and the owner's start wait.
#include "net/NetworkManager.h"

#include "net/CMatchmaker.h"
#include "net/CMessage.h"
#include "net/CMessageManager.h"
#include "net/CNetPlayerSlotManager.h"
#include "net/CNetSession.h"
#include "net/COnlineLobbyListener.h"
#include "net/COnlineMatchmaker.h"
#include "net/COnlineSession.h"
#include "net/NetEvents.h"

#include "Online/KVXPlayerLeaderboard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Carries the online mode from login to race start. A login is kept as pending, sent once the
// service's configuration is known, and completed by OnlineLoginRoad when HandleOnlineEvents finds
// the logged-in event. In a room, members describe themselves in a text of eight numbers holding
// car, level, ready flag and start signal; the slots, the levels and the wait for the owner are
// read from it. CheckOnlineReady announces that this player is ready, and OnlineLoadWhenReady lets
// the host send the race load once. Most functions reach the session through Online(), which is
// null outside the online mode.
std::string NetShortName(const std::string& name, size_t keep);

namespace {
constexpr int32_t kTextLoginRefused = 0x600fc;
constexpr int32_t kTextLoginFailed = 0x600ff;
constexpr int32_t kTextConfigFailed = 0x6017a;
constexpr int32_t kTextTimeout = 0x60100;
constexpr int32_t kTextKickedByServer = 0x4004b;
constexpr int32_t kTextReminderSent = 0x40070;
constexpr int32_t kTextReminderFailed = 0x40071;
constexpr int32_t kTextInviteSent = 0x6010c;

// Takes over the message: it goes to the message manager when one is active and is deleted
// otherwise, so callers must not touch it afterwards.
void Broadcast(CMessage* message) {
    if (!message) return;
    if (CMessageManager::IsActive())
        CMessageManager::GetInstance()->Broadcast(message);
    else
        delete message;
}

// A null result means either another session mode or no session, so one test at the caller covers
// both.
COnlineSession* Online() {
    return NetworkManager::SessionMode() == NET_SESSION_MODE_ONLINE ? COnlineSession::Find() : nullptr;
}
} // namespace

// Writes eight decimals in the fixed order that NetFormatUserParameter and NetParseUserParameter
// share; changing one means changing the other. Car 12, values 1 2 3, extra 0, level 450, ready
// and no start signal give "12 1 2 3 0 450 1 0".
std::string NetFormatUserParameter(const NetUserParameter& p) {
    // Six 32-bit numbers of at most 11 characters, two flags of one and seven spaces make 75
    // characters, so the text is never cut.
    char text[160];
    std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d %d", p.carId, p.values[0], p.values[1], p.values[2], p.extra,
                  p.level, p.ready ? 1 : 0, p.startSignal ? 1 : 0);
    return text;
}

bool NetParseUserParameter(const std::string& text, NetUserParameter& out) {
    // Reset first, so a text that is refused leaves defaults in out and not values from an earlier
    // call.
    out = NetUserParameter();
    int v[8] = {};
    char tail = 0;
    // The ninth conversion is there to catch leftovers: exactly eight numbers return 8, any
    // further non-blank character makes it 9, and a short or empty text gives less than 8. Only 8
    // is accepted.
    if (std::sscanf(text.c_str(), "%d %d %d %d %d %d %d %d %c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                    &tail) != 8)
        return false;
    out.carId = v[0];
    out.values[0] = v[1];
    out.values[1] = v[2];
    out.values[2] = v[3];
    out.extra = v[4];
    out.level = v[5];
    out.ready = v[6] != 0;
    out.startSignal = v[7] != 0;
    return true;
}

// Gathers the local state at the moment of the call, so a changed car, level or flag reaches the
// others only when the text is built and published again.
std::string NetworkManager::LocalUserParameter() {
    NetUserParameter p;
    GetLocalCarInfo(p.carId, p.values, p.extra);
    p.level = m_playerLevel;
    p.ready = m_bReady;
    p.startSignal = m_bStartSignal;
    return NetFormatUserParameter(p);
}

void NetworkManager::PrepareOnlineSession() {
    COnlineSession* session = COnlineSession::Find();
    if (!session) return;
    online::VersionText() = Bridge().VersionString();
    // Both belong to the previous session. Left over, old peers would count as ready in
    // OnlineLoadWhenReady, or the load would be taken as already sent.
    m_onlineReadyPeers.clear();
    m_bOnlineLoadSent = false;
    // A new session's lobby listener counts its member revisions from 0 again.
    m_onlineMembersShown = 0;
    session->SetUserParameter(LocalUserParameter(), false);
    // The callbacks look the session up on each call instead of keeping a pointer, so they stay
    // valid when the session is replaced and do nothing outside the online mode.
    m_onlineFriendRequest = [](const std::string& name) {
        if (COnlineSession* s = Online()) s->AddFriend(name);
    };
    m_onlineInvite = [](const std::string& name) {
        if (COnlineSession* s = Online()) s->InviteUser(name);
    };
}

void NetworkManager::PublishOnlineUserParameter() {
    if (COnlineSession* session = Online()) session->SetUserParameter(LocalUserParameter(), session->IsConnected());
}

void NetworkManager::SendOnlineStartRequest() {
    if (COnlineSession* session = Online()) session->LaunchGame();
}

void NetworkManager::StartOnlineGame() {
    // The room's members see the start signal in the owner's published lobby data.
    m_bReady = true;
    // Both flags are part of what LocalUserParameter writes, so they have to be set before the
    // user info goes out.
    m_bStartSignal = true;
    SendLobbyUserInfo();
    SendOnlineStartRequest();
    // Without the race loading in time (a member that never connects) the room selection comes back.
    ArmLobbyTimeout(true);
}

// Keeps the credentials in members because they are needed after this call returns: by
// HandleOnlineEvents when the login has to wait, and by OnlineLoginRoad when it saves them. Null
// arguments become empty strings.
void NetworkManager::OnlineLogin(const char* user, const char* password, const char* extra) {
    m_pendingLoginUser = user ? user : "";
    m_pendingLoginPassword = password ? password : "";
    m_pendingLoginExtra = extra ? extra : "";
    m_bLoginAwaitsConfiguration = false;
    // Read before the connection is closed and set again on the session found after
    // InitConnection, so the player's choice survives the change of session.
    const bool remember = COnlineSession::Find() ? COnlineSession::Find()->GetRemember() : false;
    CloseConnection();
    InitConnection(NET_SESSION_MODE_ONLINE);
    COnlineSession* session = COnlineSession::Find();
    if (session) session->SetRemember(remember);
    if (CMatchmaker* matchmaker = CMatchmaker::GetInstance()) {
        // Without the service's configuration address nothing can log in: the player is told at
        // once what the game needs.
        if (!online::LoginListener().IsConfigured() && online::GetConfigurationHost().empty()) {
            Bridge().DebugPrint("NetworkManager: online play needs the multiplayer service's address "
                                "(--multiplayer-config); no login sent\n");
            Bridge().ShowAlert("", Bridge().GetText(kTextOnlineNeedsAddress), Bridge().GetText(kTextOk));
            return;
        }
        // The login goes to the address the configuration names: until it has arrived the
        // login waits (HandleOnlineEvents sends it).
        if (!online::LoginListener().IsConfigured()) {
            m_bLoginAwaitsConfiguration = true;
            return;
        }
        matchmaker->Login(m_pendingLoginUser.c_str(), m_pendingLoginPassword.c_str(), m_pendingLoginExtra.c_str());
    }
}

// Runs when the matchmaker reports the login. Without an invitation the menu gets its success
// call; an invited player searches for the inviter's room, or opens a room and invites the other
// when the invitation asks for a host. All three then request the points ranking and store the
// login.
void NetworkManager::OnlineLoginRoad() {
    COnlineMatchmaker* matchmaker = COnlineMatchmaker::Find();
    const std::string name = matchmaker ? matchmaker->GetUserName() : std::string();
    NetGameBridge& game = Bridge();
    std::string inviter;
    bool hostInvitation = false;
    const bool invited = game.PendingInvitation(inviter, hostInvitation);
    if (!invited) {
        game.MenuCall("loggin_success", {NetMenuValue::String(name), NetMenuValue::String("")});
        // Every second login is recorded.
        static bool flip = false;
        // The flag starts false and is turned before the test, so the first, third and fifth
        // logins of a run are the ones recorded.
        flip = !flip;
        if (flip) game.TrackEvent(20838, 20245);
    } else if (!hostInvitation) {
        // Join the inviter's room: looked for by name.
        game.MenuCall("nextRaceNotFound", {});
        m_bJoinFriendPending = true;
        // Ready and start flags from an earlier room are dropped before the user info is sent, so
        // they are not carried into the inviter's room.
        m_bReady = false;
        m_bStartSignal = false;
        SendLobbyUserInfo();
        if (COnlineSession* session = Online()) session->FindRoomByName(inviter);
        m_state = kStateSearching;
        std::snprintf(m_friendRoomName, sizeof m_friendRoomName, "%s", inviter.c_str());
    } else {
        HostRoom(1, false, false);
        if (COnlineSession* session = Online()) session->InviteUser(inviter);
        game.MenuCall("nextRaceLobby", {});
    }
    // Cleared only after the inviter's name has been used; left pending, the next login would
    // follow the same invitation again.
    if (invited) game.ClearPendingInvitation();
    m_bLoggedIn = true;
    // QueryLeaderboard treats every kind but 1 as points, which matches the points request sent
    // below.
    m_leaderboardKind = 2;
    COnlineSession* session = Online();
    if (!session) return;
    if (KVXPlayerLeaderboard* board = session->GetLeaderboard()) {
        board->SetExtraCount(kLeaderboardPointsField);
        board->sendRankGetAroundPlayer_new(0, 0, 1);
    }
    // The credentials are kept only when the player asked for it.
    session->SetUserName(session->GetRemember() ? m_pendingLoginUser : std::string());
    session->SetPassword(session->GetRemember() ? m_pendingLoginPassword : std::string());
    // Saved in both cases: with remember off the session holds empty strings by now, and those are
    // what gets saved.
    session->SaveLoginFile();
    // clear() only sets the length to zero and can leave the characters in the buffer, so they are
    // overwritten while the string still has its full length.
    std::fill(m_pendingLoginPassword.begin(), m_pendingLoginPassword.end(), '\0');
    m_pendingLoginPassword.clear();
}

// Sends one ranking request: kind 1 asks for race times on a track, any other kind for points,
// with track 0 and type 1. With no session or board only the chosen kind is remembered.
void NetworkManager::QueryLeaderboard(int32_t kind, bool aroundMe, int32_t trackIndex) {
    m_leaderboardKind = kind;
    COnlineSession* session = Online();
    KVXPlayerLeaderboard* board = session ? session->GetLeaderboard() : nullptr;
    if (!board) return;
    int32_t track = 0;
    int32_t type = 1;
    if (kind == 1) {
        // Race times are kept per track: the track's place in the track list, from 1.
        const int32_t id = trackIndex >= 0 && trackIndex < kTrackCount ? kTrackIds[trackIndex] : -1;
        // A track at list position 0 is asked for as 1 and one at position 4 as 5. An index
        // outside the track table gives -1 + 1 = 0, so no real track is named.
        track = (id < 0 ? -1 : Bridge().TrackListPosition(id)) + 1;
        type = 2;
        board->SetExtraCount(kLeaderboardTimesField);
    } else {
        board->SetExtraCount(kLeaderboardPointsField);
    }
    // Cleared before the request is sent, so a previous answer is not mistaken for the new one.
    session->SetLeaderboardAnswered(false);
    if (aroundMe)
        board->sendRankGetAroundPlayer_new(track, 5, type);
    else
        board->sendRankGet_new(track, 0, 10, type, true);
    if (Bridge().CurrentStateName() == "GS_MenuMain") m_bLeaderboardWait = true;
}

// Works through the session update, the matchmaker's queue, the game events and the lobby queue in
// that order. At most one event of the matchmaker chain is handled in a call; further ones stay
// queued for the next.
void NetworkManager::HandleOnlineEvents() {
    COnlineSession* session = Online();
    NetGameBridge& game = Bridge();
    // 14.
    if (session && !online::LoginListener().IsLoggedIn()) session->Update();
    // 15: the matchmaker's queue, first match only.
    CMatchmaker* matchmaker = CMatchmaker::GetInstance();
    if (matchmaker && m_bLoginAwaitsConfiguration && online::LoginListener().IsConfigured()) {
        // Cleared before sending, so the waiting login goes out once.
        m_bLoginAwaitsConfiguration = false;
        matchmaker->Login(m_pendingLoginUser.c_str(), m_pendingLoginPassword.c_str(), m_pendingLoginExtra.c_str());
    }
    if (matchmaker) {
        // These three are only looked for here and must stay queued, because the chain below still
        // has to take them and show the error.
        CEventQueue& mm = matchmaker->GetEventQueue();
        // A failed configuration ends the login that waited for it.
        if (mm.Find(ONLINE_MM_CONFIG_FAILED, false) || mm.Find(ONLINE_MM_NETWORK_ERROR, false) ||
            mm.Find(ONLINE_MM_TIMEOUT, false))
            m_bLoginAwaitsConfiguration = false;
        // A refused or failed login leads back to menu_10 with the connection kept, so the player
        // can try again.
        if (mm.Take(ONLINE_MM_LOGIN_REFUSED)) {
            game.ClearMultiplayerRequest();
            ShowError(kTextLoginRefused, "menu_10");
        } else if (mm.Take(ONLINE_MM_LOGIN_FAILED)) {
            game.ClearMultiplayerRequest();
            ShowError(kTextLoginFailed, "menu_10");
        } else if (mm.Take(ONLINE_MM_CONFIG_FAILED)) {
            game.ClearMultiplayerRequest();
            ShowError(kTextConfigFailed, "menu_3");
            SetNetworkGameActive(false);
        } else if (mm.Take(ONLINE_MM_NETWORK_ERROR)) {
            game.ClearMultiplayerRequest();
            ShowError(kTextConnectionFailed, "menu_3");
            CloseConnection();
            // The session and matchmaker pointers were fetched before CloseConnection, so the
            // function ends here and does not use them further down. The timeout and kick branches
            // do the same.
            return;
        } else if (mm.Take(ONLINE_MM_TIMEOUT)) {
            game.ClearMultiplayerRequest();
            ShowError(kTextTimeout, "menu_3");
            CloseConnection();
            return;
        } else if (mm.Take(ONLINE_MM_LOBBY_KICKED)) {
            // During a race the loss is shown by the game's own connection-lost screen; in the
            // menus it is an ordinary error page.
            if (InRace())
                game.ShowConnectionLost(10, true);
            else
                ShowError(kTextKickedByServer, "menu_3");
            CloseConnection();
            return;
        } else {
            // 16: the online game events, first match only.
            CEventQueue& events = CNetSession::GetGameEvents();
            // The game events are reached only when no matchmaker event above was taken, so one
            // call shows at most one of these messages.
            if (events.Take(NET_GAME_REMOVED_SELF)) {
                ShowError(kTextRemoved, "menu_10");
                if (CNetSession* s = CNetSession::FindInstance()) s->LeaveSession();
            } else if (events.Take(ONLINE_GAME_REMINDER_SENT)) {
                game.ShowAlert("", game.GetText(kTextReminderSent), game.GetText(kTextOk));
            } else if (events.Take(ONLINE_GAME_REMINDER_FAILED)) {
                game.ShowAlert("", game.GetText(kTextReminderFailed), game.GetText(kTextOk));
            } else if (events.Take(ONLINE_GAME_INVITE_SENT)) {
                game.ShowAlert("", game.GetText(kTextInviteSent), game.GetText(kTextOk));
            } else {
                // Taken without a message, only so that it does not remain in the queue.
                events.Take(ONLINE_GAME_INVITE_FAILED);
            }
        }
    }
    // 17, 18: the lobby's own queue.
    CEventQueue& lobby = online::LobbyEvents();
    if (!lobby.Find(ONLINE_LOBBY_CONNECTION_FAILED, false)) {
        // The chain above does not take the logged-in event, so it is still queued here. It is
        // acted on only when the lobby has not reported a failed connection.
        if (matchmaker && matchmaker->GetEventQueue().Take(ONLINE_MM_LOGGED_IN))
            OnlineLoginRoad();
        else if (session)
            session->Update();
        // Removed without further action; the race load is sent through OnlineLoadWhenReady.
        lobby.Take(ONLINE_LOBBY_LAUNCHING);
    } else {
        lobby.Take(ONLINE_LOBBY_CONNECTION_FAILED);
        if (InRace()) {
            RaceConnectionLoss();
        } else {
            ShowError(kTextConnectionFailed, "menu_3");
            CloseConnection();
        }
    }
}

// Works in two steps: first it waits for the owner's start signal, then it counts down the time
// allowed for the race to begin. When the time runs out, a connected player returns to room
// selection, the all-ready state is withdrawn and the room-gone error is shown.
void NetworkManager::OnlineHostStartWait(int32_t elapsedMs) {
    // The owner's start signal is the eighth value of its published user parameter.
    if (m_bWaitHostStart) {
        const std::vector<tMemberInfo>& members = online::LobbyListener().GetMembers();
        NetUserParameter owner;
        // The first member is taken as the owner. An empty list or a text that does not parse
        // counts as no signal yet, and the wait goes on.
        if (!members.empty() && NetParseUserParameter(members[0].userParameter, owner) && owner.startSignal) {
            m_hostStartTimeout = kHostStartTimeoutMs;
            m_bWaitHostStart = false;
        }
    }
    if (m_hostStartTimeout > 0) {
        m_hostStartTimeout -= elapsedMs;
        if (m_hostStartTimeout < 0) {
            CNetSession* session = CNetSession::FindInstance();
            if (session && session->IsConnected()) EnterRoomSelection();
            online::SetAllReady(false);
            ShowError(kTextRoomGone, "Multi_menu");
            m_hostStartTimeout = 0;
        }
    }
}

void NetworkManager::OnlineSlotsFollowMembers() {
    // The slots are on the menus' lobby page: a change during the race waits for the menus.
    if (!Online() || Bridge().CurrentStateName() != "GS_MenuMain") return;
    const unsigned revision = online::LobbyListener().GetMembersRevision();
    // Comparing revisions avoids refilling the slots on every call: if the listener moves from 3
    // to 5 between two calls, one refresh covers both changes. During a race the shown revision is
    // not advanced, so the change is still noticed back in the menus.
    if (revision == m_onlineMembersShown) return;
    m_onlineMembersShown = revision;
    RefreshSlots();
}

// Copies the published levels into the race results. The results are keyed by peer and the lobby
// lists names, so the two are matched by name.
void NetworkManager::TakeOnlineMemberLevels() {
    if (SessionMode() != NET_SESSION_MODE_ONLINE) return;
    NetRaceResults& results = Results();
    const int32_t own = OwnPeerId();
    for (const tMemberInfo& member : online::LobbyListener().GetMembers()) {
        NetUserParameter p;
        // A text that does not parse or a level below 1 leaves the level already in the row.
        if (!NetParseUserParameter(member.userParameter, p) || p.level < 1) continue;
        for (int row = 0; row < NetRaceResults::kRows; ++row) {
            const std::string name(results.names[row], strnlen(results.names[row], sizeof results.names[row]));
            // Unused rows and the own row are left out. The result name is cut by OnlineCutName
            // before comparing, while the member's name is used as it stands, and both are lowered
            // so that case does not matter.
            if (results.keys[row] >= 0 && results.keys[row] != own && !name.empty() &&
                OnlineLower(OnlineCutName(name)) == OnlineLower(member.name))
                results.levels[row] = p.level;
        }
    }
}

// Repeats the room search once kOnlineRelistMs has passed with no other room request running.
void NetworkManager::OnlineRelist(int32_t elapsedMs) {
    COnlineSession* session = Online();
    COnlineMatchmaker* matchmaker = COnlineMatchmaker::Find();
    // A friend's room is looked for by name, once; before the lobby login nothing is asked.
    if (!session || !matchmaker || !matchmaker->IsLoggedIn() || m_bJoinFriendPending) return;
    // One room request at a time: the time counts from the answer to the one under way.
    const int request = session->GetRequestState();
    // Idle and leaving are the two states in which the time runs; any other request sets it back
    // to 0. That is also how the counter restarts after the search below, which does not clear it
    // itself.
    if (request != COnlineSession::REQUEST_IDLE && request != COnlineSession::REQUEST_LEAVING) {
        m_onlineRelistMs = 0;
        return;
    }
    m_onlineRelistMs += elapsedMs;
    if (m_onlineRelistMs >= kOnlineRelistMs) SearchRooms();
}

// Meant to be called repeatedly: it returns early until the lobby's members are all connected as
// players and each has a car, then announces this player as ready. The checked flag on the local
// player keeps the announcement from being repeated.
void NetworkManager::CheckOnlineReady() {
    if (SessionMode() != NET_SESSION_MODE_ONLINE) return;
    PlayerInfo* own = GetLocalPlayer();
    if (!own || own->m_bChecked) return;
    m_state = kStateOnlineCheck;
    const int members = int(online::LobbyListener().GetMembers().size());
    // The lobby may list a member whose player has not connected yet; with 4 members and 3 players
    // the check waits.
    if (members != GetPlayerCount()) return;
    own->m_bChecked = true;
    // The flag was set in advance and is withdrawn if any player still has car id -1, so the next
    // call tries again.
    for (const PlayerInfo* p : m_players)
        if (p->m_carId == -1) own->m_bChecked = false;
    if (!own->m_bChecked) return;
    // Has to come before the message is filled, which carries the AI count and cars from these
    // settings.
    if (m_bFillWithAI) PickAICars(m_raceSettings);
    if (auto* ready = static_cast<MsgLobbyReady*>(CMessage::CreateByName("MsgLobbyReady", true))) {
        // Setting 0 holds the count and the car ids follow from 1, so the AI at index 2 is in
        // setting 3.
        ready->SetSetting(0, m_raceSettings.aiCount);
        for (int i = 0; i < NetRaceSettings::kMaxAI; ++i) ready->SetSetting(1 + i, m_raceSettings.aiCarIds[i]);
        Broadcast(ready);
    }
    m_state = kStateIdle;
    // The other members may have reported first, in which case this player's own check was the
    // last condition missing and the load can go out now.
    OnlineLoadWhenReady();
}

// Sends the race load once, and only from the host that is race master, after all are ready and
// its own check is done.
void NetworkManager::OnlineLoadWhenReady() {
    PlayerInfo* own = GetLocalPlayer();
    if (m_bOnlineLoadSent || !m_bRaceMaster || !online::IsAllReady() || !CNetSession::IsHost() || !own ||
        !own->m_bChecked)
        return;
    const size_t members = online::LobbyListener().GetMembers().size();
    // The own player is not among the ready peers, hence the 1: with 4 members, 2 peers give 3 < 4
    // and it waits, while 3 peers let it go on.
    if (m_onlineReadyPeers.size() + 1 < members) return;
    m_bOnlineLoadSent = true;
    SendLoadRace();
}

// Searches for the room again by its owner's name, which is held in a field of 16 characters that
// may be unterminated.
void NetworkManager::RejoinRoomOwner() {
    if (SessionMode() != NET_SESSION_MODE_ONLINE) return;
    if (COnlineSession* session = Online()) session->FindRoomByName(std::string(m_roomOwnerName, strnlen(m_roomOwnerName, 16)));
    m_state = kStateSearching;
    if (m_bJoinFriendPending) std::memcpy(m_friendRoomName, m_roomOwnerName, sizeof m_friendRoomName);
}

bool NetworkManager::IsOnlineFriend(const std::string& name) {
    COnlineSession* session = Online();
    return session && session->IsFriend(name, false);
}

// Sends one slot of the lobby page to the menu: as empty when there is no session or no member at
// that place, otherwise with the member's data.
void NetworkManager::RefreshOnlineSlot(int slot) {
    NetGameBridge& game = Bridge();
    COnlineSession* session = Online();
    // A copy and not a reference, so the member used below stays valid even if the list changes
    // during the session calls.
    const std::vector<tMemberInfo> members = online::LobbyListener().GetMembers();
    if (!session || slot < 0 || slot >= int(members.size())) {
        game.MenuCall("Multiplayer_changeSlot",
                      {NetMenuValue::Number(slot), NetMenuValue::Bool(true), NetMenuValue::String(""),
                       NetMenuValue::String(""), NetMenuValue::Bool(false), NetMenuValue::Number(m_trackIndex),
                       NetMenuValue::String(""), NetMenuValue::Bool(false)});
        return;
    }
    const tMemberInfo& member = members[size_t(slot)];
    NetUserParameter p;
    // A member whose data has not arrived keeps its slot as it is.
    if (!NetParseUserParameter(member.userParameter, p) || p.carId < 0) return;
    // The room can become this player's own while they are in it. Race mastery is then taken over
    // once, and the room's string 3, which the room list shows as its name, is set to the player's
    // name.
    if (!m_bRaceMaster && session->OwnsRoom()) {
        m_bRaceMaster = true;
        if (CNetRoom* room = session->GetLobbyState()) {
            // The change is made on a copy and handed to the session as new room parameters,
            // leaving the lobby state itself untouched here.
            CNetRoom copy = *room;
            char field[16] = {};
            const std::string typed = game.LoginPageUserName();
            // At most 15 of the 16 zeroed bytes are filled, so the name stays terminated: a name
            // of 20 characters keeps its first 15.
            std::memcpy(field, typed.data(), std::min<size_t>(typed.size(), 15));
            copy.SetString(3, field, 16);
            session->SetRoomParameters(copy);
        }
    }
    const std::string own = COnlineMatchmaker::Find() ? COnlineMatchmaker::Find()->GetUserName() : std::string();
    const bool self = OnlineLower(member.name) == OnlineLower(OnlineCutName(own));
    bool recent = false;
    // Players already asked through NativeMultiAddFriend are not offered as friends again while
    // their name is in the ring.
    for (const auto& r : m_recentFriends) recent |= member.name == std::string(r, strnlen(r, 16));
    const bool canBefriend = !self && !member.name.empty() && !recent && !session->IsFriend(member.name, false);
    // Slot 0 counts as ready at all times, and so does everyone once all are ready. The own slot
    // uses the local flags, which are current even when the published text is not; other slots use
    // the member's published flag.
    const bool ready = slot == 0 || online::IsAllReady() || (self ? (m_bReady || m_bRaceMaster) : p.ready);
    auto level = [&](int32_t points) { return points > 0 ? game.ComputePlayerLevel(points) : 0; };
    const std::string car = game.CarText(game.CarIndexById(p.carId), 1, 0);
    // The arguments are known to the menu by position. The second one is false for a taken slot
    // and true in the empty call above, which also sends fewer arguments.
    game.MenuCall("Multiplayer_changeSlot",
                  {NetMenuValue::Number(slot), NetMenuValue::Bool(false), NetMenuValue::String(NetShortName(member.name, kSeatNameLength)),
                   NetMenuValue::String(car), NetMenuValue::Bool(ready), NetMenuValue::Number(m_trackIndex),
                   NetMenuValue::Number(level(p.level)), NetMenuValue::Bool(canBefriend),
                   NetMenuValue::Number(level(m_playerLevel)), NetMenuValue::Number(int(members.size())),
                   NetMenuValue::Bool(m_bReady)});
}
