/*
 * Carries frames over one TCP socket that either listens or holds a single peer's connection. A
 * listening socket turns accepted descriptors into new transports in the manager's table. A
 * connected one reads the stream in chunks and passes them to the manager's frame reader, keeping
 * a cut-off frame for the next read. Sending, flushing and teardown go through the link
 * conditioner.
 */
#include "net/CTcpTransport.h"

#include "net/CNetLinkConditioner.h"
#include "net/CTransportManager.h"
#include "net/TransportFrame.h"

#include <cstring>

CTcpTransport::CTcpTransport(uint16_t port, uint32_t flags) : CTransport(flags) {
    if (m_socket.OpenTcp(port, CNetSocket::OPTION_REUSE | 4) == 0 && (flags & FLAG_PUBLISHED)) m_socket.Listen();
}

CTcpTransport::CTcpTransport(AdoptTag, int descriptor, uint32_t flags) : CTransport(flags) {
    m_socket.Attach(descriptor, 4);
}

int CTcpTransport::Connect(const NetAddress& address) {
    if (!m_socket.IsOpen() || !address.HasKind(NET_KIND_TCP)) return -1;
    const uint32_t ip = address.GetIp(NET_KIND_TCP);
    return m_socket.Connect(&ip, address.GetPort(NET_KIND_TCP));
}

int CTcpTransport::Send(const NetAddress& to, const void* data, int len) {
    if (!m_socket.IsOpen() || !CanReach(to)) return -1;
    return CNetLinkConditioner::GetInstance().SendTcp(m_socket, data, len);
}

CTcpTransport::~CTcpTransport() {
    // Runs before m_socket is destroyed, so the conditioner is handed a socket that still exists.
    CNetLinkConditioner::GetInstance().Forget(m_socket);
}

void CTcpTransport::Poll() {
    CNetLinkConditioner::GetInstance().Flush(m_socket);
    if (m_socket.IsListening()) {
        const int descriptor = m_socket.Accept(nullptr, nullptr);
        if (descriptor > 0) {
            CTransportManager* manager = CTransportManager::GetInstance();
            if (manager) manager->AddTransport(new CTcpTransport(AdoptTag{}, descriptor, 0));
        }
        return;
    }
    // Room for a kept remainder, shorter than one maximum frame, plus one full read behind it.
    uint8_t buffer[2 * kNetFrameMaxSize];
    for (int i = 0; i < kMaxChunksPerPoll; ++i) {
        const int kept = int(m_pending.size());
        if (kept > 0) std::memcpy(buffer, m_pending.data(), kept);
        const int n = m_socket.Recv(buffer + kept, kNetFrameMaxSize);
        // Leaving here keeps m_pending as it is, so a half-received frame waits for a later poll.
        if (n < 1) break;
        const int total = kept + n;
        const NetFrameParseResult parsed = CTransportManager::ReadFrames(this, GetRemoteAddress(), buffer, total);
        const int rest = total - parsed.consumed;
        // With 10 bytes kept and 50 read, a parse that consumes 45 leaves 15, which open the next
        // chunk. A longer remainder is dropped, as it would not fit in front of a full read.
        if (parsed.truncated && rest < kNetFrameMaxSize)
            m_pending.assign(buffer + parsed.consumed, buffer + total);
        else
            m_pending.clear();
    }
}

NetAddress CTcpTransport::GetLocalAddress() {
    NetAddress address;
    address.SetIp(NET_KIND_TCP, m_socket.GetLocalIp(), m_socket.GetLocalPort());
    return address;
}

NetAddress CTcpTransport::GetRemoteAddress() {
    NetAddress address;
    address.SetIp(NET_KIND_TCP, m_socket.GetPeerIp(), m_socket.GetPeerPort());
    return address;
}

bool CTcpTransport::CanReach(const NetAddress& address) {
    return NetAddress::Match(GetRemoteAddress(), address);
}

bool CTcpTransport::Matches(const NetAddress& address) {
    return NetAddress::Match(GetRemoteAddress(), address);
}
