/*
 * Logs the player in to the online service and then to its lobby server, as a chain of steps
 * spread over many Update calls. Login queues the first step in m_steps; Update takes a step once
 * its condition holds and queues the next. The conditions are polled from the login listener and
 * the lobby listener, which store what the callbacks report. Results for the rest of the game go
 * to event queues, apart from m_steps. Start must come before Login, and Update must keep running
 * for the chain to advance.
 */
#include "net/COnlineMatchmaker.h"

#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/COnlineLobbyListener.h"
#include "net/COnlineSession.h"
#include "net/NetEvents.h"

#include "Online/KVXPlayerMPLobby.h"
#include "Online/KVXPlayerServerConfig.h"

#include <cstring>

namespace {
constexpr int kFunctionConfig = 1;
constexpr int kFunctionLogin = 15;
constexpr int kFunctionLogout = 17;
constexpr int kFunctionLobbyServer = 107;
constexpr int kFunctionMessage = 77;
constexpr int kFunctionFriends = 61;
constexpr int kFunctionReminder = 52;
constexpr int kFunctionRankA = 111;
constexpr int kFunctionRankB = 112;

// The event is dropped when there is no matchmaker.
void PostMatchmaker(int event) {
    if (CMatchmaker* matchmaker = CMatchmaker::GetInstance()) matchmaker->GetEventQueue().Post(event);
}

void ResetMatchmaker() {
    if (CMatchmaker* matchmaker = CMatchmaker::GetInstance()) matchmaker->Reset();
}
} // namespace

// ---- COnlineLoginListener ----

void COnlineLoginListener::OnRequestError() {
    m_status = -2;
    // The reset empties the matchmaker's event queue, so it has to come before the post, or the
    // error event would be lost with the rest. The timeout and login failure paths keep the same
    // order.
    ResetMatchmaker();
    PostMatchmaker(ONLINE_MM_NETWORK_ERROR);
    // GetInstance creates the clock on first use, so the error can be queued even before anything
    // else asked for it.
    CNetworkClock::GetInstance()->GetEventQueue().Post(NET_EVENT_CLOCK_ERROR_VALUE);
}

void COnlineLoginListener::OnRequestTimeout(int32_t) {
    m_status = 41;
    ResetMatchmaker();
    PostMatchmaker(ONLINE_MM_TIMEOUT);
}

// Records the answer for COnlineMatchmaker::Update to poll. Any success sets the status to 0, also
// for ids without a case.
void COnlineLoginListener::OnRequestSuccess(int32_t functionId, const char* payload, int32_t length) {
    switch (functionId) {
    case kFunctionConfig:
        m_bConfigured = true;
        break;
    case kFunctionLogin:
        m_bLoggedIn = true;
        break;
    case kFunctionLogout:
        m_bLoggedIn = false;
        break;
    case kFunctionLobbyServer: {
        // A null payload or a length of 0 or less gives n = 0 and thus an empty address, which
        // Update takes as not yet arrived.
        size_t n = length > 0 && payload ? size_t(length) : 0;
        // Longer addresses are cut, leaving one byte for the terminator written below.
        if (n > kAddressBytes - 1) n = kAddressBytes - 1;
        if (n) std::memcpy(m_address, payload, n);
        m_address[n] = '\0';
        break;
    }
    default:
        break;
    }
    m_status = 0;
}

void COnlineLoginListener::OnRequestFailure(int32_t functionId, int32_t errorCode) {
    m_status = errorCode;
    // Other configuration errors are only kept in m_status.
    if (functionId == kFunctionConfig && errorCode == 101) PostMatchmaker(ONLINE_MM_CONFIG_FAILED);
    if (functionId == kFunctionLogin) {
        ResetMatchmaker();
        // Codes 67 and 1 count as a refused login, any other code as a failed one.
        PostMatchmaker(m_status == 67 || m_status == 1 ? ONLINE_MM_LOGIN_REFUSED : ONLINE_MM_LOGIN_FAILED);
    }
}

void COnlineLoginListener::Reset() {
    m_status = 0;
    m_bConfigured = false;
    m_bLoggedIn = false;
    // Ending the string at its first byte is enough, since Update tests just that byte.
    m_address[0] = '\0';
}

// ---- COnlineMatchmaker ----

void COnlineMatchmaker::Install() {
    // Only registers how to build the matchmaker; none is created here.
    CMatchmaker::SetFactory([]() -> CMatchmaker* { return new COnlineMatchmaker(); });
}

// Null when there is no matchmaker and also when the current one is of another class, so callers
// need a single test.
COnlineMatchmaker* COnlineMatchmaker::Find() { return dynamic_cast<COnlineMatchmaker*>(CMatchmaker::GetInstance()); }

int COnlineMatchmaker::Start() {
    m_bStarted = true;
    return 0;
}

// Returns 1 once the request is handed over and 0 if Start has not run. Success here does not mean
// logged in; that is reported by ONLINE_MM_LOGGED_IN at the end of the chain.
int COnlineMatchmaker::Login(const char* user, const char* password, const char* extra) {
    if (!m_bStarted) return 0;
    m_userName = user ? user : "";
    m_passwordCopy = password ? password : "";
    m_extraCopy = extra ? extra : "";
    // The pointers aim at the member copies, not at the caller's text, so they stay usable after
    // this call. They are taken anew on each login because assigning a string may move its buffer.
    m_user = m_userName.c_str();
    m_password = m_passwordCopy.c_str();
    m_extra = m_extraCopy.c_str();
    online::LoginComponent()->Login(m_user, m_password, nullptr, 1, m_extra, "EN", true);
    m_events.Post(ONLINE_MM_LOGIN_STARTED);
    m_steps.Post(STEP_LOGGED_IN);
    return 1;
}

// The request is sent only if the whole chain had completed, as m_bLoggedIn is set by its last
// step. The event is posted either way.
int COnlineMatchmaker::Logout() {
    if (m_bLoggedIn)
        if (KVXPlayerLogin* login = online::FindLoginComponent()) login->Logout();
    m_events.Post(ONLINE_MM_LOGGED_OUT);
    return 0;
}

// Cancels a login in progress but keeps m_bStarted, so Login may be called again without Start.
// Logout reads m_bLoggedIn, so the flag is cleared after it. The clear below also removes the
// event Logout has just posted.
void COnlineMatchmaker::Reset() {
    if (m_bLoggedIn) {
        Logout();
        m_bLoggedIn = false;
    }
    m_bLobbyActive = false;
    m_events.Clear();
    m_steps.Clear();
}

void COnlineMatchmaker::Stop() {
    if (m_bStarted) {
        Logout();
        m_bStarted = false;
    }
    m_bLobbyActive = false;
    m_events.Clear();
    m_steps.Clear();
    // The password is not kept past the session.
    std::fill(m_passwordCopy.begin(), m_passwordCopy.end(), '\0');
}

// Sends nothing unless the lobby is connected and both components exist.
void COnlineMatchmaker::LoginToLobby() {
    if (!online::LobbyListener().IsConnected()) return;
    KVXPlayerMPLobby* lobby = online::FindLobbyClient();
    KVXPlayerLogin* login = online::FindLoginComponent();
    if (!lobby || !login) return;
    // Falls back to the name given to Login when the component has none.
    const char* name = login->GetUserName() ? login->GetUserName() : m_userName.c_str();
    lobby->mpSendLobbyLogin(login->GetGameId(), name, int32_t(std::strlen(name)), 1);
}

// Updates the components first, so an answer they deliver can advance the chain in the same call.
// A step whose condition does not hold stays queued for the next call, and as the tests stand in
// chain order, one call may pass several steps.
void COnlineMatchmaker::Update() {
    if (!m_bStarted) return;
    COnlineLoginListener& listener = online::LoginListener();
    if (listener.IsConfigured())
        if (KVXPlayerLogin* login = online::FindLoginComponent()) login->Update();
    if (m_bLobbyActive)
        if (KVXPlayerMPLobby* lobby = online::FindLobbyClient()) lobby->Update();
    if (m_steps.Find(STEP_LOGGED_IN, false) && listener.IsLoggedIn()) {
        m_steps.Take(STEP_LOGGED_IN);
        online::LoginComponent()->SendGetLobbyServer();
        m_steps.Post(STEP_ADDRESS);
    }
    if (m_steps.Find(STEP_ADDRESS, false) && listener.GetLobbyServer()[0] != '\0') {
        // From now on Update also drives the lobby client, which the connection request below
        // needs to make progress.
        m_bLobbyActive = true;
        m_steps.Take(STEP_ADDRESS);
        if (KVXPlayerMPLobby* lobby = online::LobbyClient()) lobby->mpSendEstablishConnection();
        m_steps.Post(STEP_CONNECTED);
    }
    if (m_steps.Find(STEP_CONNECTED, false) && online::LobbyListener().IsConnected()) {
        m_steps.Take(STEP_CONNECTED);
        LoginToLobby();
        m_steps.Post(STEP_LOBBY_LOGIN);
    }
    if (m_steps.Find(STEP_LOBBY_LOGIN, false)) {
        KVXPlayerMPLobby* lobby = online::FindLobbyClient();
        // The last step: m_bLoggedIn turns true only here, after both the service and the lobby
        // login.
        if (lobby && lobby->GetLoginState() > 1) {
            m_steps.Take(STEP_LOBBY_LOGIN);
            m_events.Post(ONLINE_MM_LOGGED_IN);
            m_bLoggedIn = true;
        }
    }
}

// ---- component listeners ----

void COnlineMessageListener::OnRequestSuccess(int32_t functionId, const char*, int32_t) {
    if (functionId == kFunctionMessage) CNetSession::GetGameEvents().Post(ONLINE_GAME_INVITE_SENT);
    // Either ranking answer marks the leaderboard as answered; a failed request leaves that mark
    // unset.
    if (functionId == kFunctionRankA || functionId == kFunctionRankB)
        if (COnlineSession* session = COnlineSession::Find()) session->SetLeaderboardAnswered(true);
}

void COnlineMessageListener::OnRequestFailure(int32_t functionId, int32_t) {
    if (functionId == kFunctionMessage) CNetSession::GetGameEvents().Post(ONLINE_GAME_INVITE_FAILED);
}

void COnlineFriendListener::OnRequestSuccess(int32_t functionId, const char*, int32_t) {
    // Only notes that the list came; the payload is not read here.
    if (functionId == kFunctionFriends) m_bFriendListArrived = true;
}

void COnlineUserListener::OnRequestSuccess(int32_t functionId, const char*, int32_t) {
    if (functionId == kFunctionReminder) CNetSession::GetGameEvents().Post(ONLINE_GAME_REMINDER_SENT);
}

void COnlineUserListener::OnRequestFailure(int32_t functionId, int32_t) {
    if (functionId == kFunctionReminder) CNetSession::GetGameEvents().Post(ONLINE_GAME_REMINDER_FAILED);
}
