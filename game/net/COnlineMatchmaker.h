// The online login road: the login listener that keeps the configuration and login state, the
// matchmaker's step queue (player-service login, lobby server address, lobby connection, lobby
// login) and the listeners of the online session's player-client components.
#pragma once

#include "net/CEventQueue.h"
#include "net/CMatchmaker.h"

#include "Online/KVXPlayerComponent.h"

#include <cstdint>
#include <string>

// Events on the matchmaker's queue.
enum EOnlineMatchmakerEvent {
    ONLINE_MM_LOGIN_STARTED = 1,
    ONLINE_MM_LOGGED_IN = 2,
    ONLINE_MM_LOGGED_OUT = 4,
    ONLINE_MM_CONFIG_FAILED = 5,
    ONLINE_MM_LOGIN_REFUSED = 6,
    ONLINE_MM_LOGIN_FAILED = 7,
    ONLINE_MM_NETWORK_ERROR = 8,
    ONLINE_MM_TIMEOUT = 9,
    ONLINE_MM_LOBBY_KICKED = 10,
};

// Replies of the login and server configuration components (one process-wide instance).
class COnlineLoginListener : public KVXPlayerObserver {
public:
    static constexpr size_t kAddressBytes = 128;

    void OnRequestError() override;
    void OnRequestTimeout(int32_t functionId) override;
    void OnRequestSuccess(int32_t functionId, const char* payload, int32_t length) override;
    void OnRequestFailure(int32_t functionId, int32_t errorCode) override;

    bool IsConfigured() const { return m_bConfigured; }
    void SetConfigured(bool on) { m_bConfigured = on; }
    bool IsLoggedIn() const { return m_bLoggedIn; }
    // "host:port" as the service sent it; empty until it arrived.
    const char* GetLobbyServer() const { return m_address; }
    int GetStatus() const { return m_status; }
    void Reset();

private:
    bool m_bConfigured = false;
    bool m_bLoggedIn = false;
    char m_address[kAddressBytes] = {};
    int m_status = 0;
};

class COnlineMatchmaker : public CMatchmaker {
public:
    enum EStep { STEP_LOGGED_IN = 1, STEP_ADDRESS = 2, STEP_CONNECTED = 4, STEP_LOBBY_LOGIN = 6 };

    // Installs the factory that makes this the matchmaker.
    static void Install();
    // The process-wide instance when it is of this kind.
    static COnlineMatchmaker* Find();

    int Start() override;
    int Login(const char* user, const char* password, const char* extra) override;
    int Logout() override;
    void Reset() override;
    void Update() override;
    void Stop() override;

    // The user name of the last Login (empty before one).
    const std::string& GetUserName() const { return m_userName; }
    bool IsLobbyActive() const { return m_bLobbyActive; }
    CEventQueue& GetStepQueue() { return m_steps; }

private:
    void LoginToLobby();

    // Copies of the credentials: the pointers of the base point into them.
    std::string m_userName;
    std::string m_passwordCopy;
    std::string m_extraCopy;
    bool m_bLobbyActive = false;
    CEventQueue m_steps{0};
};

// Messages, leaderboard and academy replies: sent and failed invitations, leaderboard answered.
class COnlineMessageListener : public KVXPlayerObserver {
public:
    void OnRequestError() override {}
    void OnRequestTimeout(int32_t) override {}
    void OnRequestSuccess(int32_t functionId, const char* payload, int32_t length) override;
    void OnRequestFailure(int32_t functionId, int32_t errorCode) override;
};

class COnlineFriendListener : public KVXPlayerObserver {
public:
    void OnRequestError() override {}
    void OnRequestTimeout(int32_t) override {}
    void OnRequestSuccess(int32_t functionId, const char* payload, int32_t length) override;
    void OnRequestFailure(int32_t, int32_t) override {}
    bool HasFriendList() const { return m_bFriendListArrived; }

private:
    bool m_bFriendListArrived = false;
};

// The password reminder's answer.
class COnlineUserListener : public KVXPlayerObserver {
public:
    void OnRequestError() override {}
    void OnRequestTimeout(int32_t) override {}
    void OnRequestSuccess(int32_t functionId, const char* payload, int32_t length) override;
    void OnRequestFailure(int32_t functionId, int32_t errorCode) override;
};
