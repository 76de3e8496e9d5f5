// The player client's socket for https addresses: the TCP connect of CIPhoneSocket, then the
// online base library's TLS client (KVXTcpConnect: the peer always verified against the system's
// and the configured authorities, its certificate must name the host, the name sent as SNI; the
// handshake fails at 30001 ms). Sends and receives go through TLS; the request bytes are never
// traced. Refused certificates and failed handshakes end the connect like a refused connect.
#pragma once

#include "Online/CIPhoneSocket.h"

#include <memory>
#include <string>

namespace KVBaseLib {
class KVXTcpConnect;
}

class KVXPlayerTlsSocket : public CIPhoneSocket {
public:
    KVXPlayerTlsSocket(const char* hostName, int32_t port, KVXPlayerSocketObserver* observer);
    ~KVXPlayerTlsSocket() override;

    int32_t Connect() override;
    // Looks the name up without blocking (giving up after 10000 ms of failures), then Connect to
    // the socket's own port; the lobby connection's way in.
    int32_t ConnectByName(const char* hostName, int32_t port) override;
    int32_t CloseSocket() override;
    int32_t Select(int32_t mode) override;
    int32_t Send(const void* data, int32_t length) override;
    int32_t Recv(void* buffer, int32_t capacity) override;

    // True once the peer's certificate was refused by the last connect.
    bool IsCertificateRejected() const { return m_certificateRejected; }

private:
    // Reads what TLS holds into m_pending; false when nothing came (yet).
    bool Fill();

    std::unique_ptr<KVBaseLib::KVXTcpConnect> m_tls;
    bool m_handshaking = false;
    bool m_certificateRejected = false;
    // Decrypted bytes not yet taken by Recv, and the outcome to report once they are gone.
    std::string m_pending;
    size_t m_pendingAt = 0;
    bool m_peerClosed = false;
    bool m_readFailed = false;
};
