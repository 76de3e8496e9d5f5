/*
 * Runs a lobby session as a polled state machine. mpSendEstablishConnection creates the
 * connection, Update advances it and pulls in data, and HandleReply turns a received message into
 * a login state change and a listener callback. The login state gates the senders: the server's
 * hello (type 2) gives 1 and permits a login, whose reply gives 2 and permits the requests made
 * through BeginRequest. SendRequest records one pending status, and a reply that answers requests
 * is accepted only when that status matches. The parameter class and the reply readers at the top
 * build and decode message bodies.
 */
#include "Online/KVXPlayerMPLobby.h"

#include "Online/XPlayerConfigFile.h"
#include "Online/XPlayerUtils.h"

#include <cctype>
#include <cstring>

namespace {

// Shared by all clients in the process. While it is null, StartPing builds a KVXPlayerPing itself.
KVXPlayerMPLobby::PingFactory g_pingFactory = nullptr;
// Read when a connection is started, so a change affects the next mpSendEstablishConnection and
// leaves a running connection alone.
bool g_requireTls = true;

bool IsTlsAddress(const std::string& address) {
    static constexpr std::string_view kScheme = "tls://";
    if (address.size() < kScheme.size()) return false;
    // The cast matters because std::tolower is undefined for negative char values.
    for (size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(address[i])) != kScheme[i]) return false;
    return true;
}

// Reads an optional minus and then digits up to the first other character: "12ab" gives 12, "-5"
// gives -5, "" and "abc" give 0. There is no error result, so callers can't tell a bad number from
// a real 0.
int32_t ParseDecimal(std::string_view text) {
    int64_t value = 0;
    size_t i = 0;
    bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping after each digit keeps the next multiplication within int64_t however long the
        // text is. The lowest result is therefore -INT32_MAX.
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

int32_t TextLength(const char* text) { return text ? static_cast<int32_t>(std::strlen(text)) : 0; }

const uint8_t* TextBytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// Without a parameter object a single 0 goes out in the place where a query would start with its
// count of set parameters.
void PushQuery(DataPacketLobby& packet, const CLobbyParameterAndQuery* parameters) {
    if (!parameters) {
        packet.pushByte(0);
        return;
    }
    std::vector<uint8_t> query = parameters->BuildQuery();
    if (!query.empty()) packet.pushRaw(query.data(), static_cast<uint16_t>(query.size()));
}

}  // namespace

bool XPlayerSplitLobbyAddress(const std::string& address, std::string& host, int32_t& port) {
    host.clear();
    port = 0;
    std::string field;
    if (XPlayerGetField(address, field, 2, '/') < 0) return false;
    size_t colon = field.find(':');
    // Without a colon the position is npos, and substr then takes the whole field as the host.
    host = field.substr(0, colon);
    if (colon != std::string::npos) port = ParseDecimal(std::string_view(field).substr(colon + 1));
    // A port outside the 16-bit range counts as absent: 70000 becomes 0, and the function still
    // returns true if there is a host.
    if (port < 0 || port > 65535) port = 0;
    return !host.empty();
}

// ---- CLobbyParameterAndQuery ----

CLobbyParameterAndQuery::CLobbyParameterAndQuery() {
    // Has to run before the buffers are sized, since it sets m_count. From here on there is one
    // buffer per parameter, and an empty buffer means "not set". If the file can't be read the
    // count stays 0 and the setters ignore every index.
    ReadConstants();
    m_buffers.assign(static_cast<size_t>(m_count), {});
}

CLobbyParameterAndQuery::CLobbyParameterAndQuery(int32_t count, const std::vector<uint8_t>& types)
    : m_count(count < 0 ? 0 : (count > kMaxParameters ? kMaxParameters : count)) {
    // Surplus types are ignored, and parameters without a given type keep type 0.
    for (int32_t i = 0; i < m_count && i < static_cast<int32_t>(types.size()); ++i) m_types[i] = types[i];
    m_buffers.assign(static_cast<size_t>(m_count), {});
}

// Lines are applied in file order. A type line is cut off at the current m_count, which starts at
// 0, so types listed before the count line are not taken.
void CLobbyParameterAndQuery::ReadConstants() {
    XPlayerConfigLines lines;
    if (!XPlayerReadConfigFile(XPlayerOnlineConstantsPath(), lines)) {
        XPlayerDebugPrint("[CLobbyParameterAndQuery] not found \n");
        return;
    }
    // Lives outside the loop so that a second type line continues after the first instead of
    // overwriting it.
    int32_t taken = 0;
    for (const auto& [key, value] : lines) {
        if (key == "GAME_PARAM_COUNT") {
            m_count = ParseDecimal(value);
            if (m_count < 0) m_count = 0;
            // m_types is a fixed array of kMaxParameters, and the index checks elsewhere rely on
            // m_count never exceeding it.
            if (m_count > kMaxParameters) m_count = kMaxParameters;
        } else if (key == "GAME_PARAM_TYPE") {
            size_t at = 0;
            // For "1|2|3" the fields start at 0, 2 and 4, and the missing separator after the last
            // one ends the loop. The <= lets a trailing empty field through: "1|" gives the types
            // 1 and 0.
            while (taken < m_count && at <= value.size()) {
                size_t end = value.find('|', at);
                std::string_view number = std::string_view(value).substr(at, end == std::string::npos ? std::string::npos : end - at);
                m_types[taken++] = static_cast<uint8_t>(ParseDecimal(number));
                if (end == std::string::npos) break;
                at = end + 1;
            }
        }
    }
}

void CLobbyParameterAndQuery::SetParameter(int32_t index, const char* text) {
    if (index < 0 || index >= m_count) return;
    SetParameterWithType(index, m_types[index], text);
}

void CLobbyParameterAndQuery::SetParameterWithType(int32_t index, uint8_t type, const char* text) {
    if (index < 0 || index >= m_count || !text) return;
    size_t length = std::strlen(text);
    // Keeps the length in the positive range of a signed 16-bit value, which is how ReadText16
    // reads lengths. Longer texts are cut without notice.
    if (length > 0x7fff) length = 0x7fff;
    std::vector<uint8_t>& buffer = m_buffers[static_cast<size_t>(index)];
    // Index 2, type 1 and "abc" give the bytes 2, 1, 0, 3, 'a', 'b', 'c'. assign discards an
    // earlier value, so the last call for an index wins. An empty text still leaves the four
    // header bytes and so counts as set.
    buffer.assign({static_cast<uint8_t>(index), type, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    buffer.insert(buffer.end(), text, text + length);
}

// Counts first, then concatenates. With "ab" at index 0 and "c" at index 2 the result is the count
// 2 followed by 6 and 5 bytes, 12 in total. Unset parameters need no placeholder because each
// buffer carries its own index.
std::vector<uint8_t> CLobbyParameterAndQuery::BuildQuery() const {
    std::vector<uint8_t> query;
    size_t total = 0;
    uint8_t set = 0;
    for (const auto& buffer : m_buffers)
        if (!buffer.empty()) {
            total += buffer.size();
            ++set;
        }
    if (total == 0) return query;
    query.reserve(total + 1);
    query.push_back(set);
    for (const auto& buffer : m_buffers) query.insert(query.end(), buffer.begin(), buffer.end());
    return query;
}

// ---- Reply bodies ----

namespace lobby_reply {

// The text is assembled in a local and moved out only when complete, so a failed read leaves out
// empty. A negative length is refused.
bool ReadText16(DataPacket* packet, std::string& out) {
    out.clear();
    int16_t length = 0;
    if (!packet->readShort(&length) || length < 0) return false;
    // Byte by byte, so a length beyond the data ends the read.
    std::string text;
    for (int16_t i = 0; i < length; ++i) {
        uint8_t byte = 0;
        if (!packet->readByte(&byte)) return false;
        text.push_back(static_cast<char>(byte));
    }
    out = std::move(text);
    return true;
}

// The && chain fixes the read order: name, detail, status, parameters. On failure the fields read
// so far stay in out, so use it only after true.
bool ReadMember(DataPacket* packet, Member& out) {
    return ReadText16(packet, out.name) && ReadText16(packet, out.detail) && packet->readByte(&out.status) &&
           ReadText16(packet, out.parameters);
}

// The count is never used to reserve memory, so an exaggerated one merely runs until a read fails.
// Members read before that point stay in out along with the false result.
bool ReadMemberList(DataPacket* packet, std::vector<Member>& out) {
    out.clear();
    int32_t count = 0;
    if (!packet || !packet->readInt(&count) || count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        Member member;
        if (!ReadMember(packet, member)) return false;
        out.push_back(std::move(member));
    }
    return true;
}

// Works like ReadMemberList: entries completed before a failure stay in out. The reads must keep
// this order, because the fields have no tags to find them by.
bool ReadLobbyList(DataPacket* packet, std::vector<Lobby>& out) {
    out.clear();
    int32_t count = 0;
    if (!packet || !packet->readInt(&count) || count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        Lobby lobby;
        if (!packet->readInt(&lobby.id) || !ReadText16(packet, lobby.name) || !ReadText16(packet, lobby.detail))
            return false;
        for (uint8_t& byte : lobby.bytes)
            if (!packet->readByte(&byte)) return false;
        char* parameters = nullptr;
        int32_t length = 0;
        if (!packet->readInt(&lobby.valueA) || !packet->readInt(&lobby.valueB) ||
            !packet->readString16(&parameters, &length))
            return false;
        lobby.gameParameters.assign(parameters, static_cast<size_t>(length));
        // readString16 hands over an array that this function has to free, so the text is copied
        // into the lobby first.
        delete[] parameters;
        out.push_back(std::move(lobby));
    }
    return true;
}

// Resets out first, so no value from an earlier address survives a failed read. Fields read before
// the failure may already be filled in.
bool ReadGameAddress(DataPacket* packet, GameAddress& out) {
    out = GameAddress{};
    return packet && ReadText16(packet, out.host) && packet->readShort(&out.portA) && packet->readShort(&out.portB) &&
           packet->readInt(&out.value);
}

}  // namespace lobby_reply

// ---- KVXPlayerMPBase ----

KVXPlayerMPBase::~KVXPlayerMPBase() = default;

// The limit counts bytes, and null clears the name. The name reaches a connection in
// mpSendEstablishConnection, so a later change waits for the next connect.
void KVXPlayerMPBase::SetName(const char* name) {
    m_name = name ? std::string(name).substr(0, kMaxName) : std::string();
}

// ---- KVXPlayerMPLobby ----

void KVXPlayerMPLobby::SetPingFactory(PingFactory factory) { g_pingFactory = factory; }

void KVXPlayerMPLobby::SetRequireTls(bool require) { g_requireTls = require; }

bool KVXPlayerMPLobby::RequiresTls() { return g_requireTls; }

// An address counts as given when the pointer is not null, so an empty string does not fall back
// to the config file. m_serverAddress keeps only the passed text; an address from the file goes
// into m_host, m_port and m_secure alone.
KVXPlayerMPLobby::KVXPlayerMPLobby(KVXPlayerMPListener* listener, const char* serverAddress)
    : KVXPlayerMPBase(listener), m_serverAddress(serverAddress ? serverAddress : ""),
      m_hasAddress(serverAddress != nullptr) {
    std::string address = m_serverAddress;
    XPlayerConfigLines lines;
    std::string path = XPlayerOnlineConstantsPath();
    if (!XPlayerReadConfigFile(path, lines)) {
        XPlayerDebugPrint("[KVXPlayerMPBase] load config - %s not found \n", path.c_str());
    } else if (!m_hasAddress) {
        for (const auto& [key, value] : lines)
            if (key == "XPlayMPURL") {
                address = value;
                break;
            }
    }
    XPlayerSplitLobbyAddress(address, m_host, m_port);
    // Must look at the same address the host came from, as mpSendEstablishConnection relies on
    // this flag for both the TLS check and the connection.
    m_secure = IsTlsAddress(address);
}

// Disconnects without telling the listener, which may already be gone by then.
KVXPlayerMPLobby::~KVXPlayerMPLobby() {
    if (m_connection) Reset();
    m_connection.reset();
}

// Ends the session but keeps the ConnectionLobby object; DropConnection is the variant that also
// releases it. It frees m_current, so a listener that calls this from a callback must not touch
// its packet afterwards. m_lastError is left to the callers.
int32_t KVXPlayerMPLobby::Reset() {
    m_pingResult = -1;
    if (m_ping) {
        m_ping->Stop();
        m_ping.reset();
    }
    if (m_connection) m_connection->Disconnect();
    m_current.reset();
    m_loginState = 0;
    return 0;
}

void KVXPlayerMPLobby::DropConnection() {
    Reset();
    m_connection.reset();
    m_connectionStep = Connection::kStepNone;
}

// The code is stored before the callback, so the listener already sees it through GetLastError.
void KVXPlayerMPLobby::Fail(int32_t code) {
    m_lastError = code;
    if (m_listener) m_listener->OnError(code);
}

// Only starts the connect; Update carries it on. OnConnected follows when the server's hello is
// handled, not when the socket connects.
void KVXPlayerMPLobby::mpSendEstablishConnection() {
    XPlayerDebugPrint("KVXPlayerMPLobby::mpSendEstablishConnection(){\n");
    // The hello has already arrived on this connection, so success is reported at once and the
    // session stays as it is.
    if (m_loginState != 0) {
        m_lastError = 0;
        if (m_listener) m_listener->OnConnected();
        return;
    }
    // A connection still held at login state 0 never got its hello, or was reset since, so it is
    // replaced rather than reused.
    if (m_connection) {
        Reset();
        m_connection.reset();
    }
    // Checked before a ConnectionLobby exists, so nothing is sent to a refused address.
    if (g_requireTls && !m_secure) {
        XPlayerDebugPrint("KVXPlayerMPLobby: the lobby address must be tls://; a plain address is refused\n");
        m_connectionStep = Connection::kStepFailed;
        Fail(kErrorConnection);
        return;
    }
    m_lastError = kErrorInFlight;
    m_connection = std::make_unique<ConnectionLobby>(m_host.c_str(), m_port, m_secure);
    m_connection->SetSeedText(m_name.c_str());
    m_connectionStep = Connection::kStepConnecting;
}

void KVXPlayerMPLobby::mpSendLogout() {
    XPlayerDebugPrint("KVXPlayerMPLobby::mpSendLogout(){\n");
    if (!m_connection) return;
    // While the connection is open the logout is a request like the others: status 16 is answered
    // by reply type 4, which makes HandleReply drop the connection and call OnDisconnected. The
    // reply time-out covers it too.
    if (m_connection->IsOpen()) {
        m_lastError = kErrorInFlight;
        m_connection->CloseConnection();
        m_connection->SetRequestTime(XPlayerGetTime());
        m_waiting = true;
        m_requestStatus = 16;
        XPlayerDebugPrint("}\n");
        return;
    }
    // With no open connection no reply can come, so the logout completes immediately.
    DropConnection();
    m_lastError = 0;
    if (m_listener) m_listener->OnDisconnected();
}

// Call regularly: connecting, receiving, time-outs and keep-alives all advance only here or in
// HandleReply. An open connection takes the first branch; otherwise a connect in progress is moved
// one step.
void KVXPlayerMPLobby::Update() {
    if (!m_connection) return;
    if (m_connection->IsOpen()) {
        m_connection->receiveDataLen();
        m_pingResult = m_ping ? m_ping->GetResult() : -1;
        // Tested before the reply is handled, so an answer that is first seen after the limit is
        // lost with the session.
        if (m_waiting && XPlayerElapsed(m_connection->GetRequestTime()) > kReplyTimeoutMs) {
            m_waiting = false;
            XPlayerDebugPrint("Timeout expired! m_LobbyStatus = %d\n", m_requestStatus);
            // Has to be chosen before Reset, which zeroes the login state that IsLoggedIn reads.
            int32_t code = IsLoggedIn() ? kErrorTimeoutAfterLogin : kErrorTimeoutBeforeLogin;
            Reset();
            Fail(code);
            m_requestStatus = kStatusIdle;
            return;
        }
        HandleReply();
        // Ends the life of the packet that was handed to the listener in this pass.
        m_current.reset();
        return;
    }
    if (m_connection->GetSocket() && m_connectionStep == Connection::kStepConnecting) {
        if (m_connection->connectStep()) {
            // Starts the reply timer for the server's hello, so a server that accepts the
            // connection but stays silent ends in error 41. Type 2 stops the timer.
            m_connection->SetRequestTime(XPlayerGetTime());
            m_waiting = true;
            m_connectionStep = Connection::kStepConnected;
            return;
        }
        // Still in progress, so the next Update tries again.
        if (m_connection->GetConnectStep() == Connection::kStepConnecting ||
            m_connection->GetConnectStep() == Connection::kStepNone)
            return;
        m_connectionStep = Connection::kStepFailed;
    }
    // Reached by a failed connect and also by an established connection that is no longer open, so
    // the listener gets the same -2 for both.
    Reset();
    Fail(kErrorConnection);
}

// Expects m_current to be positioned just after the message type. After an unreadable result
// m_current is already freed, so callers may use their packet pointer only when this returns true.
bool KVXPlayerMPLobby::ReadResult(const char* unreadableLog) {
    int32_t result = 0;
    if (!m_current->readInt(&result)) {
        XPlayerDebugPrint(unreadableLog);
        m_current.reset();
        Fail(kErrorUnreadable);
        return false;
    }
    if (result != 0) {
        // Copied into a member, so the text passed to the listener stays readable through
        // GetErrorText after the packet is gone.
        m_errorText.assign(reinterpret_cast<const char*>(m_current->getBuffer()),
                           static_cast<size_t>(m_current->getSize()));
        m_lastError = result;
        if (m_listener) m_listener->OnServerError(m_errorText.c_str(), result);
        return false;
    }
    m_lastError = 0;
    return true;
}

// A ping runs until Reset stops it, so a repeated hello does not start a second one. It needs an
// address passed to the constructor; with one from the config file the ping result stays -1.
void KVXPlayerMPLobby::StartPing() {
    if (m_ping || !m_hasAddress) return;
    std::string host;
    int32_t port = 0;
    XPlayerSplitLobbyAddress(m_serverAddress, host, port);
    m_ping = g_pingFactory ? g_pingFactory(host) : std::make_unique<KVXPlayerPing>(host.c_str(), 0);
    // A factory may return null, which simply means no ping.
    if (m_ping) m_ping->Start();
}

int32_t KVXPlayerMPLobby::HandleReply() {
    if (!m_connection) return 0;
    // Measured from the last send rather than the last reply, so ordinary requests postpone the
    // keep-alive.
    if (IsLoggedIn() && XPlayerElapsed(m_connection->GetLastSendTime()) >= kKeepAliveMs)
        m_connection->SendEmptyMessage(9);
    // Takes ownership of the packet; m_current keeps it alive while callbacks use the raw pointer.
    m_current.reset(m_connection->getIncomingPacket());
    if (!m_current) return 0;
    // Two bytes precede the message type and have to be consumed for it to be read from the right
    // place.
    uint8_t one = 0, two = 0;
    m_current->readByte(&one);
    m_current->readByte(&two);
    int32_t type = m_current->readMessageType();
    XPlayerDebugPrint("get respone Msg type: %d\n", type);

    // The request status a reply answers, or 0 for replies that answer none.
    int32_t required = 0;
    // Pairs a reply type with the status its sender passed to SendRequest. Creating a lobby, for
    // example, sends type 11 with status 5, and its reply type 12 requires 5. A new request needs
    // an entry here, or its reply is dropped by the default case.
    switch (type) {
    case 4: required = 16; break;
    case 6: required = 1; break;
    case 12: required = 5; break;
    case 16: required = 14; break;
    case 20: required = 3; break;
    case 25: required = 6; break;
    case 34: required = 8; break;
    case 37: required = 7; break;
    case 40: required = 4; break;
    case 43: required = 9; break;
    case 53: required = 10; break;
    case 97: required = 19; break;
    case 98: required = 18; break;
    case 2: case 10: case 104: case 17: case 18: case 21: case 32: case 35: case 38: case 41: case 44: case 47:
    case 50: case 80: break;
    default:
        m_current.reset();
        return 1;
    }
    if (required != 0) {
        // Drops replies to a request that was since replaced. If a join (14) follows a kick (6),
        // the late reply 25 requires 6, finds 14 and is ignored, and the join keeps waiting.
        if (m_requestStatus != required) {
            m_current.reset();
            return 1;
        }
        // Cleared before the callbacks run, so a listener can send its next request from inside
        // one without losing its pending mark.
        m_requestStatus = kStatusIdle;
        m_waiting = false;
    }

    DataPacket* packet = m_current.get();
    switch (type) {
    case 2:
        m_loginState = 1;
        m_lastError = 0;
        m_waiting = false;
        if (m_listener) m_listener->OnConnected();
        StartPing();
        break;
    case 4:
        // Frees m_current as well, so packet is dangling from here on and OnDisconnected gets
        // none.
        DropConnection();
        m_lastError = 0;
        if (m_listener) m_listener->OnDisconnected();
        break;
    case 6:
        m_loginState = 2;
        if (ReadResult("Msg error 2\n") && m_listener) m_listener->OnLoggedIn(packet);
        break;
    case 10: {
        int32_t result = 0;
        if (!m_current->readInt(&result)) {
            XPlayerDebugPrint("Msg error 2\n");
            m_current.reset();
            Fail(kErrorUnreadable);
        }
        break;
    }
    case 12:
        m_loginState = 3;
        m_isHost = true;
        if (ReadResult("Msg error 2\n") && m_listener) m_listener->OnLobbyCreated(packet);
        break;
    case 16:
        // State and host flag change only on success; a refused join leaves the player where they
        // were.
        if (ReadResult("Msg error 2\n")) {
            m_loginState = 3;
            m_isHost = false;
            if (m_listener) m_listener->OnLobbyJoined(packet);
        }
        break;
    case 20:
        if (ReadResult("Msg error 2\n")) {
            // Back to logged in but outside a lobby, so another lobby can be created or joined
            // without a new login.
            m_loginState = 2;
            if (m_listener) m_listener->OnLobbyLeft();
        }
        break;
    case 25:
        if (ReadResult("Msg error 2\n") && m_listener) m_listener->OnKickOutDone();
        break;
    case 34: case 37: case 40:
        if (ReadResult("Msg error 2\n") && m_listener) m_listener->OnRequestDone(type);
        break;
    case 43:
        if (ReadResult("Msg error\n")) {
            m_loginState = 5;
            if (m_listener) m_listener->OnGameLaunched(packet);
        }
        break;
    case 53: case 97: case 98:
        if (ReadResult("Msg error 2\n") && m_listener) m_listener->OnLobbyList(packet);
        break;
    case 104:
        // Type 104 is not in the table above, so it ends the current wait whichever request was
        // pending.
        m_requestStatus = kStatusIdle;
        m_waiting = false;
        if (ReadResult("Join Predefined Room Error 2\n") && m_listener) m_listener->OnPredefinedRoomJoined(packet);
        break;
    case 44:
        // Gives the same state as a successful reply 43, but without a request from this client.
        m_loginState = 5;
        if (m_listener) m_listener->OnNotification(packet, type);
        break;
    case 50:
        m_lastError = 0;
        if (m_listener) m_listener->OnNotification(packet, type);
        break;
    default:
        if (m_listener) m_listener->OnNotification(packet, type);
        break;
    }
    return 1;
}

// A null return means the error has already been reported, so callers just return. The name is
// used only for the log.
std::unique_ptr<DataPacketLobby> KVXPlayerMPLobby::BeginRequest(const char* name, uint32_t type) {
    XPlayerDebugPrint("KVXPlayerMPLobby::%s(){\n", name);
    if (!IsLoggedIn() || !m_connection) {
        Fail(kErrorNotLoggedIn);
        return nullptr;
    }
    auto packet = std::make_unique<DataPacketLobby>();
    packet->beginMessage(type);
    return packet;
}

// Needs an existing connection, which the senders check beforehand. The packet is finalized before
// it is queued, and release passes its ownership to the connection. GetLastError reads -1 until an
// outcome replaces it.
void KVXPlayerMPLobby::SendRequest(std::unique_ptr<DataPacketLobby> packet, int32_t status) {
    m_lastError = kErrorInFlight;
    packet->finalize();
    m_connection->addOutgoingPacket(packet.release());
    m_connection->SetRequestTime(XPlayerGetTime());
    m_waiting = true;
    m_requestStatus = status;
    XPlayerDebugPrint("}\n");
}

// Doesn't use BeginRequest because that demands login state 2, which only the reply to this
// message brings. The state after the hello, 1, is enough here.
void KVXPlayerMPLobby::mpSendLobbyLogin(int32_t gameId, const char* userName, int32_t nameLength, uint8_t flag) {
    XPlayerDebugPrint("KVXPlayerMPLobby::mpSendLobbyLogin\n");
    // Nothing to send on before the server's hello.
    if (!m_connection || m_loginState < 1) {
        Fail(kErrorNotLoggedIn);
        return;
    }
    auto packet = std::make_unique<DataPacketLobby>();
    packet->beginMessage(5);
    packet->pushInt(gameId);
    packet->pushBytes16(TextBytes(userName), userName ? nameLength : 0);
    packet->pushByte(flag);
    SendRequest(std::move(packet), 1);
}

// Same message type and status as mpSendLobbyLogin, so HandleReply treats both replies alike; only
// the fields after the first flag differ.
void KVXPlayerMPLobby::mpSendLobbyLoginWithGameCenter(int32_t gameId, const char* name, int32_t nameLength,
                                                      uint8_t flagA, uint8_t flagB, const char* textC,
                                                      const char* textD) {
    XPlayerDebugPrint("KVXPlayerMPLobby::mpSendLobbyLoginWithGameCenter\n");
    if (!m_connection || m_loginState < 1) {
        Fail(kErrorNotLoggedIn);
        return;
    }
    auto packet = std::make_unique<DataPacketLobby>();
    packet->beginMessage(5);
    packet->pushInt(gameId);
    packet->pushBytes16(TextBytes(name), name ? nameLength : 0);
    packet->pushByte(flagA);
    packet->pushByte(flagB);
    packet->pushBytes16(TextBytes(textC), TextLength(textC));
    packet->pushBytes16(TextBytes(textD), TextLength(textD));
    SendRequest(std::move(packet), 1);
}

// Holds the field order shared by both create requests. The query comes last so that the Game
// Center variant can append its texts behind it.
void KVXPlayerMPLobby::WriteCreateFields(DataPacketLobby& packet, const char* lobbyName, uint8_t a, uint8_t b,
                                         int16_t c, const char* text1, int32_t length1, const char* text2,
                                         int32_t length2, const CLobbyParameterAndQuery* parameters) {
    packet.pushBytes16(TextBytes(lobbyName), TextLength(lobbyName));
    packet.pushByte(a);
    packet.pushByte(b);
    packet.pushShort(c);
    packet.pushString16(text1, length1);
    packet.pushString16(text2, length2);
    PushQuery(packet, parameters);
}

void KVXPlayerMPLobby::mpSendCreateLobby(const char* lobbyName, uint8_t a, uint8_t b, int16_t c, const char* text1,
                                         int32_t length1, const char* text2, int32_t length2,
                                         const CLobbyParameterAndQuery* parameters) {
    auto packet = BeginRequest("mpSendCreateLobby", 11);
    if (!packet) return;
    WriteCreateFields(*packet, lobbyName, a, b, c, text1, length1, text2, length2, parameters);
    SendRequest(std::move(packet), 5);
}

void KVXPlayerMPLobby::mpSendCreateLobbyWithGameCenter(const char* lobbyName, uint8_t a, uint8_t b, int16_t c,
                                                       const char* text1, int32_t length1, const char* text2,
                                                       int32_t length2, const CLobbyParameterAndQuery* parameters,
                                                       const std::vector<std::string>& texts) {
    auto packet = BeginRequest("mpSendCreateLobbyWithGameCenter", 11);
    if (!packet) return;
    WriteCreateFields(*packet, lobbyName, a, b, c, text1, length1, text2, length2, parameters);
    // The count travels in one byte, so further texts are dropped. The loop uses the capped value
    // too, keeping count and content in step: 300 texts send 255.
    size_t count = texts.size() > 255 ? 255 : texts.size();
    packet->pushByte(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i)
        packet->pushBytes16(TextBytes(texts[i].c_str()), static_cast<int32_t>(texts[i].size()));
    SendRequest(std::move(packet), 5);
}

void KVXPlayerMPLobby::mpSendJoinLobby(int32_t lobbyId, uint8_t value, const char* text, int32_t length) {
    auto packet = BeginRequest("mpSendJoinLobby", 15);
    if (!packet) return;
    packet->pushInt(lobbyId);
    packet->pushByte(value);
    packet->pushString16(text, length);
    SendRequest(std::move(packet), 14);
}

void KVXPlayerMPLobby::mpSendLeaveLobby() {
    auto packet = BeginRequest("mpSendLeaveLobby", 19);
    if (packet) SendRequest(std::move(packet), 3);
}

void KVXPlayerMPLobby::mpSendKickOut(const char* memberName) {
    auto packet = BeginRequest("mpSendKickOut", 24);
    if (!packet) return;
    packet->pushBytes16(TextBytes(memberName), TextLength(memberName));
    SendRequest(std::move(packet), 6);
}

void KVXPlayerMPLobby::mpSendSetGameParameter(const char* text, int32_t length,
                                              const CLobbyParameterAndQuery* parameters) {
    auto packet = BeginRequest("mpSendSetGameParameter", 33);
    if (!packet) return;
    packet->pushString16(text, length);
    // Unlike PushQuery, a null object writes nothing at all here, so the message ends after the
    // text.
    if (parameters) {
        std::vector<uint8_t> query = parameters->BuildQuery();
        if (!query.empty()) packet->pushRaw(query.data(), static_cast<uint16_t>(query.size()));
    }
    SendRequest(std::move(packet), 8);
}

void KVXPlayerMPLobby::mpSendSetUserParameter(const char* text, int32_t length) {
    auto packet = BeginRequest("mpSendSetUserParameter", 36);
    if (!packet) return;
    packet->pushString16(text, length);
    SendRequest(std::move(packet), 7);
}

void KVXPlayerMPLobby::mpSendSetPlayerStatus(uint8_t status) {
    auto packet = BeginRequest("mpSendSetPlayerStatus", 39);
    if (!packet) return;
    packet->pushByte(status);
    SendRequest(std::move(packet), 4);
}

// Sending does not change the state; IsGameLaunched turns true once reply 43 succeeds or
// notification 44 arrives.
void KVXPlayerMPLobby::mpSendLaunchLobbyGame() {
    auto packet = BeginRequest("mpSendLaunchLobbyGame", 42);
    if (packet) SendRequest(std::move(packet), 9);
}

// Goes out as type 52 and is answered by type 53, which HandleReply accepts only under status 10.
void KVXPlayerMPLobby::mpSendFindLobbyByName(const char* name) {
    auto packet = BeginRequest("mpSendGetLobbyForName", 52);
    if (!packet) return;
    packet->pushInt(0);
    packet->pushByte(0);
    packet->pushInt(0);
    packet->pushString16(name, TextLength(name));
    SendRequest(std::move(packet), 10);
}

void KVXPlayerMPLobby::mpSendGetLobbyListWithGameParam(int32_t filter, int32_t start, int32_t count,
                                                       const CLobbyParameterAndQuery* parameters, uint8_t flag) {
    auto packet = BeginRequest("mpSendGetLobbyListWithGameParam", 96);
    if (!packet) return;
    packet->pushInt(filter);
    // A count of 0 is sent as 1, and a negative start below as 0.
    packet->pushByte(static_cast<uint8_t>(count == 0 ? 1 : count));
    packet->pushInt(start < 0 ? 0 : start);
    PushQuery(*packet, parameters);
    packet->pushByte(flag);
    SendRequest(std::move(packet), 19);
}

// Sends the same body as mpSendFindLobbyByName under another type. Numbers differ by direction:
// outgoing 97 is answered by 98 under status 18, while an incoming 97 answers the list request 96
// under status 19.
void KVXPlayerMPLobby::mpSendGetLobbyForName(const char* name) {
    auto packet = BeginRequest("mpSendGetLobbyForName", 97);
    if (!packet) return;
    packet->pushInt(0);
    packet->pushByte(0);
    packet->pushInt(0);
    packet->pushString16(name, TextLength(name));
    SendRequest(std::move(packet), 18);
}
