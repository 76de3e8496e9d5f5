/*
 * Carries frames over one connectionless UDP socket that serves all peers, with the target taken
 * from each address on sending and the source from each datagram on receiving. Sends and delayed
 * traffic pass through the link conditioner, which must forget the socket before it goes.
 */
#include "net/CUdpTransport.h"

#include "net/CNetLinkConditioner.h"
#include "net/CTransportManager.h"
#include "net/TransportFrame.h"

CUdpTransport::CUdpTransport(uint16_t port, uint32_t flags) : CTransport(flags) {
    const int options = (flags & FLAG_BROADCAST) ? (CNetSocket::OPTION_REUSE | CNetSocket::OPTION_BROADCAST)
                                                 : CNetSocket::OPTION_REUSE;
    m_socket.OpenUdp(port, options);
}

int CUdpTransport::Send(const NetAddress& to, const void* data, int len) {
    if (!m_socket.IsOpen() || !to.HasKind(NET_KIND_UDP)) return -1;
    const uint32_t ip = to.GetIp(NET_KIND_UDP);
    return CNetLinkConditioner::GetInstance().SendUdp(m_socket, ip, to.GetPort(NET_KIND_UDP), data, len);
}

CUdpTransport::~CUdpTransport() {
    CNetLinkConditioner::GetInstance().Forget(m_socket);
}

void CUdpTransport::Poll() {
    CNetLinkConditioner::GetInstance().Flush(m_socket);
    // One datagram is parsed by itself and nothing is carried over to the next, unlike the TCP
    // stream, so a frame has to fit whole inside its datagram.
    uint8_t buffer[kNetFrameMaxSize];
    // Bounded so that a flood cannot hold the poll (and the table) for ever; the rest waits for the next poll.
    for (int i = 0; i < kMaxDatagramsPerPoll; ++i) {
        uint32_t ip = 0;
        uint16_t port = 0;
        const int n = m_socket.RecvFrom(&ip, &port, buffer, sizeof(buffer));
        // Nothing waiting, an error and an empty datagram all end this pass.
        if (n <= 0) break;
        NetAddress from;
        from.SetIp(NET_KIND_UDP, ip, port);
        CTransportManager::ReadFrames(this, from, buffer, n);
    }
}

NetAddress CUdpTransport::GetLocalAddress() {
    NetAddress address;
    address.SetIp(NET_KIND_UDP, m_socket.GetLocalIp(), m_socket.GetLocalPort());
    return address;
}
