// The online lobby client. KVXPlayerMPLobby connects to the lobby server ("socket://host:port")
// over a ConnectionLobby, greets it, logs the player in and lists, finds, creates, joins and
// leaves lobbies, kicks members, publishes user and game parameters, sets the player's status and
// launches the lobby's game. One request is pending at a time (a new one replaces it) with an
// 18000 ms reply time-out; keep-alives go out after 10001 ms without a send; a ping thread
// measures the delay to the lobby host once the server's hello arrives. Every outcome goes to one
// KVXPlayerMPListener, which the multiplayer code implements. Game thread only; Update never
// blocks and handles at most one received header or body and one reply per call.
#pragma once

#include "Online/Connection.h"
#include "Online/DataPacket.h"
#include "Online/KVXPlayerPing.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Callbacks in slot order. A packet handed to a callback is the reply being handled, positioned
// after the fields the client read; it is valid only during the call.
class KVXPlayerMPListener {
public:
    virtual ~KVXPlayerMPListener() = default;
    virtual void OnError(int32_t code) = 0;
    virtual void OnServerError(const char* errorText, int32_t code) = 0;
    virtual void OnConnected() = 0;
    virtual void OnDisconnected() = 0;
    virtual void OnLoggedIn(DataPacket* packet) = 0;
    virtual void OnLobbyCreated(DataPacket* packet) = 0;
    virtual void OnLobbyList(DataPacket* packet) = 0;
    virtual void OnLobbyJoined(DataPacket* packet) = 0;
    virtual void OnLobbyLeft() = 0;
    virtual void OnKickOutDone() = 0;
    virtual void OnGameLaunched(DataPacket* packet) = 0;
    // Slots 11 to 13 and 16 to 23 are not called by this client.
    virtual void OnSlot11() {}
    virtual void OnSlot12() {}
    virtual void OnSlot13() {}
    virtual void OnRequestDone(int32_t replyType) = 0;
    virtual void OnNotification(DataPacket* packet, int32_t type) = 0;
    virtual void OnSlot16() {}
    virtual void OnSlot17() {}
    virtual void OnSlot18() {}
    virtual void OnSlot19() {}
    virtual void OnSlot20() {}
    virtual void OnSlot21() {}
    virtual void OnSlot22() {}
    virtual void OnSlot23() {}
    virtual void OnPredefinedRoomJoined(DataPacket* packet) = 0;
};

// The game parameters lobbies are created, searched and updated with; their number and types
// come from "oconf.bar" (GAME_PARAM_COUNT, then GAME_PARAM_TYPE).
class CLobbyParameterAndQuery {
public:
    static constexpr int32_t kMaxParameters = 10;

    CLobbyParameterAndQuery();
    // Count and types given (no file read).
    CLobbyParameterAndQuery(int32_t count, const std::vector<uint8_t>& types);
    virtual ~CLobbyParameterAndQuery() = default;

    // The buffer: index, type, 16-bit big-endian text length, the text. An index outside the
    // count or an absent text is ignored.
    virtual void SetParameter(int32_t index, const char* text);
    virtual void SetParameterWithType(int32_t index, uint8_t type, const char* text);
    // The number of set parameters, then their buffers in index order; empty when none is set.
    virtual std::vector<uint8_t> BuildQuery() const;

    int32_t GetCount() const { return m_count; }
    uint8_t GetType(int32_t index) const { return index >= 0 && index < m_count ? m_types[index] : 0; }
    const std::vector<uint8_t>& GetBuffer(int32_t index) const { return m_buffers.at(static_cast<size_t>(index)); }

private:
    void ReadConstants();
    int32_t m_count = 0;
    uint8_t m_types[kMaxParameters] = {};
    std::vector<std::vector<uint8_t>> m_buffers;
};

// The parts of the reply bodies the multiplayer code reads, read only through the packet's
// bounded reads: a count beyond the data ends the read with false.
namespace lobby_reply {

struct Member {
    std::string name;
    std::string detail;
    uint8_t status = 0;
    std::string parameters;
};
struct Lobby {
    int32_t id = 0;
    std::string name;
    std::string detail;
    uint8_t bytes[4] = {};
    int32_t valueA = 0;
    int32_t valueB = 0;
    std::string gameParameters;
};
struct GameAddress {
    std::string host;
    int16_t portA = 0;
    int16_t portB = 0;
    int32_t value = 0;
};

// bytes16 that may be empty (length 0 reads as an empty text).
bool ReadText16(DataPacket* packet, std::string& out);
bool ReadMember(DataPacket* packet, Member& out);
// Type 16: int count, the members.
bool ReadMemberList(DataPacket* packet, std::vector<Member>& out);
// Types 53, 97, 98: int count, the lobbies.
bool ReadLobbyList(DataPacket* packet, std::vector<Lobby>& out);
// Type 50.
bool ReadGameAddress(DataPacket* packet, GameAddress& out);

}  // namespace lobby_reply

// The generic multiplayer client's part: listener, name, error state, login state and the reply
// being handled.
class KVXPlayerMPBase {
public:
    static constexpr size_t kMaxName = 64;

    explicit KVXPlayerMPBase(KVXPlayerMPListener* listener) : m_listener(listener) {}
    virtual ~KVXPlayerMPBase();
    KVXPlayerMPBase(const KVXPlayerMPBase&) = delete;
    KVXPlayerMPBase& operator=(const KVXPlayerMPBase&) = delete;

    virtual void Update() = 0;
    virtual void mpSendEstablishConnection() = 0;
    virtual void mpSendLogout() = 0;
    virtual int32_t Reset() = 0;
    virtual bool IsInLobby() const = 0;
    virtual bool IsGameLaunched() const = 0;
    virtual bool IsLobbyHost() const = 0;

    int32_t GetLastError() const { return m_lastError; }
    const char* GetErrorText() const { return m_errorText.empty() ? nullptr : m_errorText.c_str(); }
    int32_t GetLoginState() const { return m_loginState; }
    bool IsLoggedIn() const { return m_loginState > 1; }
    const std::string& GetHost() const { return m_host; }
    int32_t GetPort() const { return m_port; }
    // At most 64 characters (longer names are cut); the connection's seed text.
    void SetName(const char* name);
    const std::string& GetName() const { return m_name; }

protected:
    KVXPlayerMPListener* m_listener;
    std::string m_name;
    std::string m_errorText;
    int32_t m_lastError = 0;
    std::string m_host;
    int32_t m_port = 0;
    int32_t m_loginState = 0;
    std::unique_ptr<DataPacket> m_current;
    int32_t m_connectionStep = 0;
};

class KVXPlayerMPLobby : public KVXPlayerMPBase {
public:
    static constexpr uint32_t kReplyTimeoutMs = 18000;
    static constexpr uint32_t kKeepAliveMs = 10001;
    static constexpr int32_t kStatusIdle = 21;

    // Last error values of the client's own.
    static constexpr int32_t kErrorInFlight = -1;
    static constexpr int32_t kErrorConnection = -2;
    static constexpr int32_t kErrorUnreadable = 40;
    static constexpr int32_t kErrorTimeoutBeforeLogin = 41;
    static constexpr int32_t kErrorNotLoggedIn = 50;
    static constexpr int32_t kErrorTimeoutAfterLogin = 16434;

    // The address "scheme://host:port"; without one, "oconf.bar"'s XPlayMPURL. The scheme "tls"
    // runs the connection over TLS with the server verified; any other is plain TCP.
    KVXPlayerMPLobby(KVXPlayerMPListener* listener, const char* serverAddress);
    // The lobby login carries the player's name, so by default only a tls:// address is
    // connected to; a plain one is refused at connect with OnError(-2). Loopback tests against a
    // plain server turn this off.
    static void SetRequireTls(bool require);
    static bool RequiresTls();
    bool IsSecure() const { return m_secure; }
    ~KVXPlayerMPLobby() override;

    void Update() override;
    void mpSendEstablishConnection() override;
    void mpSendLogout() override;
    int32_t Reset() override;
    bool IsInLobby() const override { return m_loginState > 2; }
    bool IsGameLaunched() const override { return m_loginState > 4; }
    bool IsLobbyHost() const override { return m_isHost; }
    void SetLobbyHost(bool host) { m_isHost = host; }

    void mpSendLobbyLogin(int32_t gameId, const char* userName, int32_t nameLength, uint8_t flag);
    void mpSendLobbyLoginWithGameCenter(int32_t gameId, const char* name, int32_t nameLength, uint8_t flagA,
                                        uint8_t flagB, const char* textC, const char* textD);
    void mpSendCreateLobby(const char* lobbyName, uint8_t a, uint8_t b, int16_t c, const char* text1, int32_t length1,
                           const char* text2, int32_t length2, const CLobbyParameterAndQuery* parameters);
    void mpSendCreateLobbyWithGameCenter(const char* lobbyName, uint8_t a, uint8_t b, int16_t c, const char* text1,
                                         int32_t length1, const char* text2, int32_t length2,
                                         const CLobbyParameterAndQuery* parameters,
                                         const std::vector<std::string>& texts);
    void mpSendJoinLobby(int32_t lobbyId, uint8_t value, const char* text, int32_t length);
    void mpSendLeaveLobby();
    void mpSendKickOut(const char* memberName);
    void mpSendSetGameParameter(const char* text, int32_t length, const CLobbyParameterAndQuery* parameters);
    void mpSendSetUserParameter(const char* text, int32_t length);
    void mpSendSetPlayerStatus(uint8_t status);
    void mpSendLaunchLobbyGame();
    void mpSendFindLobbyByName(const char* name);
    void mpSendGetLobbyListWithGameParam(int32_t filter, int32_t start, int32_t count,
                                         const CLobbyParameterAndQuery* parameters, uint8_t flag);
    void mpSendGetLobbyForName(const char* name);

    int32_t GetRequestStatus() const { return m_requestStatus; }
    bool IsWaiting() const { return m_waiting; }
    int32_t GetPingResult() const { return m_pingResult; }
    int32_t GetConnectionStep() const { return m_connectionStep; }
    ConnectionLobby* GetConnection() const { return m_connection.get(); }
    KVXPlayerPing* GetPing() const { return m_ping.get(); }
    const std::string& GetServerAddress() const { return m_serverAddress; }
    // Makes the ping toward the lobby host; the default is the system's echo socket.
    using PingFactory = std::unique_ptr<KVXPlayerPing> (*)(const std::string& host);
    static void SetPingFactory(PingFactory factory);

    // Handles the next received reply; 1 when one was taken.
    int32_t HandleReply();

private:
    // Refuses (50) unless logged in; else a new message of the type.
    std::unique_ptr<DataPacketLobby> BeginRequest(const char* name, uint32_t type);
    // Queues the message and marks the request pending with the status.
    void SendRequest(std::unique_ptr<DataPacketLobby> packet, int32_t status);
    void WriteCreateFields(DataPacketLobby& packet, const char* lobbyName, uint8_t a, uint8_t b, int16_t c,
                           const char* text1, int32_t length1, const char* text2, int32_t length2,
                           const CLobbyParameterAndQuery* parameters);
    void Fail(int32_t code);
    // Reads the result of a reply; true for 0. False after reporting the error.
    bool ReadResult(const char* unreadableLog);
    void StartPing();
    void DropConnection();

    std::unique_ptr<ConnectionLobby> m_connection;
    std::string m_serverAddress;
    bool m_hasAddress = false;
    bool m_secure = false;
    bool m_waiting = false;
    bool m_isHost = false;
    int32_t m_requestStatus = kStatusIdle;
    int32_t m_pingResult = -1;
    std::unique_ptr<KVXPlayerPing> m_ping;
};

// The host and port of "scheme://host:port[/...]" (the third '/'-separated field); false when
// the field is missing. A missing or unreadable port gives 0.
bool XPlayerSplitLobbyAddress(const std::string& address, std::string& host, int32_t& port);
