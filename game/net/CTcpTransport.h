// Kind-2 transport over a TCP stream: a listener, an outgoing or an accepted connection.
#pragma once

#include "net/CNetSocket.h"
#include "net/CTransport.h"

#include <vector>

class CTcpTransport : public CTransport {
public:
    // Chunks read per poll at most.
    static constexpr int kMaxChunksPerPoll = 21;

    // Opens the socket on the port with reuse; listens when flags bit 0 is set.
    CTcpTransport(uint16_t port, uint32_t flags);
    // Adopts an accepted descriptor.
    struct AdoptTag {};
    CTcpTransport(AdoptTag, int descriptor, uint32_t flags);
    ~CTcpTransport() override;

    int Connect(const NetAddress& address) override;
    int Send(const NetAddress& to, const void* data, int len) override;
    void Poll() override;
    NetAddress GetLocalAddress() override;
    NetAddress GetRemoteAddress() override;
    int GetKind() override { return NET_KIND_TCP; }
    bool IsConnected() override { return m_socket.IsConnected(); }
    bool CanReach(const NetAddress& address) override;
    bool Matches(const NetAddress& address) override;

    CNetSocket& GetSocket() { return m_socket; }

private:
    CNetSocket m_socket;
    // Start of a frame that continues in the next chunk.
    std::vector<uint8_t> m_pending;
};
