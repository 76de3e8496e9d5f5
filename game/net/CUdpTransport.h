// Kind-1 transport over a UDP socket.
#pragma once

#include "net/CNetSocket.h"
#include "net/CTransport.h"

class CUdpTransport : public CTransport {
public:
    static constexpr int kMaxDatagramsPerPoll = 256;

    // Opens the socket on the port (0 = any) with reuse, and broadcast when flags bit 1 is set.
    CUdpTransport(uint16_t port, uint32_t flags);
    ~CUdpTransport() override;

    int Send(const NetAddress& to, const void* data, int len) override;
    void Poll() override;
    NetAddress GetLocalAddress() override;
    NetAddress GetRemoteAddress() override { return NetAddress(); }
    int GetKind() override { return NET_KIND_UDP; }
    bool IsConnected() override { return true; }
    bool CanReach(const NetAddress& address) override { return (m_flags & FLAG_RECEIVE_ONLY) == 0; }
    bool Matches(const NetAddress& address) override { return false; }

    CNetSocket& GetSocket() { return m_socket; }

private:
    CNetSocket m_socket;
};
