/*
 * Runs one peer link through its handshake, its upkeep and its end. Connect starts the asking side
 * and Accept the answering side; each waits in its own state, with Update repeating the handshake,
 * until the addresses gathered by Confirm match the link's address. Update then declares the link
 * connected, keeps it alive with heartbeats and watches for silence, working from the last send
 * and receive times. Connecting, falling silent and closing are posted as events that carry the
 * peer id.
 */
#include "net/CNetConnection.h"

#include "net/CNetConnectionManager.h"
#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/CTransportManager.h"
#include "net/NetChannels.h"
#include "net/NetEvents.h"
#include "net/NetHandshake.h"

CNetConnection::CNetConnection() = default;
CNetConnection::~CNetConnection() = default;

int CNetConnection::Now() const {
    CNetworkClock* clock = CNetworkClock::FindInstance();
    return clock ? clock->GetLocalTime() : 0;
}

void CNetConnection::PostEvent(int id) const {
    if (CNetConnectionManager* manager = CNetConnectionManager::GetInstance())
        manager->GetEventQueue().Post(id, &m_peerId, sizeof(m_peerId));
}

int CNetConnection::Connect(int peerId, const NetAddress& address) {
    // The transports come first, outside the connection mutex: the table mutex is always taken before it.
    CTransportManager* transports = CTransportManager::GetInstance();
    if (transports) transports->ConnectTo(address);
    CNetMutexLock lock(NetConnectionMutex());
    // Confirmation gained for another address must not complete this link; for the same address it
    // is kept.
    if (m_address != address) m_confirmedAddress.Clear();
    m_state = STATE_CONNECTING;
    m_peerId = peerId;
    m_address = address;
    m_joinToken = transports ? transports->GetLocalAddress(0).Identity() : 0;
    m_requestsSent = 0;
    m_bProven = false;
    const int now = Now();
    m_lastReceiveTime = now;
    // Connect sends no request itself: Update sends the first once kHandshakeRepeatMs has passed
    // from here.
    m_lastSendTime = now;
    m_previousUpdateTime = now;
    m_bSilenceReported = false;
    return 0;
}

int CNetConnection::Accept(int peerId, const NetAddress& address, uint64_t joinToken) {
    CNetMutexLock lock(NetConnectionMutex());
    const int now = Now();
    // A repeated request of the same joiner neither buys it more answers nor puts off its expiry.
    const bool repeat = m_state == STATE_ACCEPTING && m_address == address && m_joinToken == joinToken &&
                        m_peerId == peerId;
    if (repeat) {
        m_lastReceiveTime = now;
    } else {
        if (m_address != address) m_confirmedAddress.Clear();
        m_state = STATE_ACCEPTING;
        m_peerId = peerId;
        m_address = address;
        m_joinToken = joinToken;
        m_lastReceiveTime = now;
        m_lastSendTime = now;
        m_previousUpdateTime = now;
        m_bSilenceReported = false;
        m_answersSent = 0;
        m_bProven = false;
    }
    // Update raises the same counter, so immediate and repeated answers share one limit. Past it,
    // a repeated request only refreshes the receive time.
    if (m_answersSent < kMaxAcceptAnswers) {
        ++m_answersSent;
        SendHandshake(NET_HANDSHAKE_ACCEPT);
    }
    return 0;
}

// Ends the link silently: unlike Close, it sends no leaving packet and posts no event.
void CNetConnection::Expire() {
    m_state = STATE_CLOSED;
}

bool CNetConnection::HasExpired(int now) const {
    if (m_state != STATE_ACCEPTING) return false;
    // A join admitted by a cookie has shown that its address receives: it is answered until it
    // confirms or falls silent, so that confirms lost in a flood never cost it its seat.
    if (m_bProven) return m_timeout > 0 && now - m_lastReceiveTime > m_timeout;
    // An unproven join keeps one more repeat interval after its last answer, in which a confirm
    // can still arrive.
    return m_answersSent >= kMaxAcceptAnswers && now - m_lastSendTime >= kHandshakeRepeatMs;
}

int CNetConnection::Close() {
    if (m_state == STATE_CLOSED) return 0;
    // Closing the state first makes a second Close do nothing. Send drops data for a closed link,
    // so the leaving packet below goes straight to the transports.
    m_state = STATE_CLOSED;
    CNetSession* session = CNetSession::GetInstance();
    NetHandshakePacket packet;
    packet.type = NET_HANDSHAKE_LEAVING;
    packet.id = session ? session->GetOwnPeerId() : -1;
    uint8_t payload[kNetHandshakeBufferSize];
    const int size = NetWriteHandshake(packet, payload, sizeof(payload));
    CNetConnectionManager* manager = CNetConnectionManager::GetInstance();
    CTransportManager* transports = CTransportManager::GetInstance();
    if (size > 0 && manager && transports)
        transports->SendToKind(manager->GetChannelKind(NET_CHANNEL_HANDSHAKE), m_address, NET_CHANNEL_HANDSHAKE, payload,
                               size);
    PostEvent(NET_EVENT_CLOSED);
    return 0;
}

int CNetConnection::SendHandshake(int type, bool cookieField, uint64_t cookie) {
    CNetSession* session = CNetSession::GetInstance();
    NetHandshakePacket packet;
    packet.type = type;
    packet.id = session ? session->GetOwnPeerId() : -1;
    packet.other = m_peerId;
    packet.token = m_joinToken;
    packet.hasCookie = cookieField;
    packet.cookie = cookie;
    uint8_t payload[kNetHandshakeBufferSize];
    const int size = NetWriteHandshake(packet, payload, sizeof(payload));
    if (size < 0) return -1;
    const int result = Send(NET_CHANNEL_HANDSHAKE, payload, size);
    return result;
}

int CNetConnection::Send(int channel, const void* data, int len) {
    if (m_state == STATE_CLOSED) return 0;
    CNetConnectionManager* manager = CNetConnectionManager::GetInstance();
    CTransportManager* transports = CTransportManager::GetInstance();
    if (!manager || !transports) return -1;
    const int result = transports->SendToKind(manager->GetChannelKind(channel), m_address, channel, data, len);
    if (result >= 0) m_lastSendTime = Now();
    return result;
}

void CNetConnection::Confirm(const NetAddress& from) {
    int kinds[4];
    const int count = from.ListKinds(kinds);
    // Kinds add up over several calls, and those missing from this address keep what was confirmed
    // before.
    for (int i = 0; i < count; ++i) m_confirmedAddress.CopyKind(kinds[i], from);
}

void CNetConnection::Heartbeat(int now) {
    if (m_state != STATE_CONNECTED) return;
    // A ping goes out when nothing was sent for kHeartbeatMs, or when nothing was received for
    // that long and the last ping is as old. With a limit of 1000, silence of 1500 and a ping 1200
    // ago cause one even if data left 100 ago.
    const bool quiet = now - m_lastReceiveTime > kHeartbeatMs && now - m_lastHeartbeatTime > kHeartbeatMs;
    if (!quiet && now - m_lastSendTime <= kHeartbeatMs) return;
    m_lastSendTime = now;
    m_lastHeartbeatTime = now;
    if (CTransportManager* transports = CTransportManager::GetInstance()) transports->Ping(m_address);
}

void CNetConnection::Update() {
    CNetMutexLock lock(NetConnectionMutex());
    const int now = Now();

    if (m_state == STATE_CONNECTING && now - m_lastSendTime >= kHandshakeRepeatMs) {
        // The cookie field says this side answers a host's challenge (hosts that know none read
        // the 17 bytes before it).
        SendHandshake(NET_HANDSHAKE_REQUEST, true);
        ++m_requestsSent;
        m_lastSendTime = now;
    }
    if (m_state == STATE_ACCEPTING && now - m_lastSendTime >= kHandshakeRepeatMs &&
        (m_answersSent < kMaxAcceptAnswers || m_bProven)) {
        ++m_answersSent;
        SendHandshake(NET_HANDSHAKE_ACCEPT);
        m_lastSendTime = now;
    }

    Heartbeat(now);

    if (m_state == STATE_CONNECTED) {
        // Silence is measured up to the previous update, so a stall of this program does not count
        // as the peer's: last receive 900, previous update 1000 and now 9000 give 100, not 8100.
        if (m_previousUpdateTime - m_lastReceiveTime > kSilenceMs) {
            if (!m_bSilenceReported) {
                m_bSilenceReported = true;
                PostEvent(NET_EVENT_SILENT);
            }
            // Moves on while silence lasts, so the report is cleared only after kSilenceClearMs
            // without it, and brief packets do not bring a new event each time.
            m_silenceTime = now;
        } else if (m_bSilenceReported && now - m_silenceTime > kSilenceClearMs) {
            m_bSilenceReported = false;
        }
    }

    // An empty address never connects, even if both identities match.
    if ((m_state == STATE_CONNECTING || m_state == STATE_ACCEPTING) && !m_address.IsEmpty() &&
        m_confirmedAddress.Identity() == m_address.Identity()) {
        m_state = STATE_CONNECTED;
        PostEvent(NET_EVENT_CONNECTED);
    }

    // A timeout of 0 turns this off, and a link still connecting is not timed out here. Losing the
    // host is also reported to the clock before the link closes.
    if (m_timeout > 0 && m_state == STATE_CONNECTED && m_previousUpdateTime - m_lastReceiveTime > m_timeout) {
        if (CNetSession::IsHostId(m_peerId))
            if (CNetworkClock* clock = CNetworkClock::FindInstance()) clock->ReportError(5, 0);
        Close();
    }

    m_previousUpdateTime = now;
}
