#include "Online/KVXPlayerTlsSocket.h"

#include "Online/XPlayerUtils.h"
#include "BaseLib/ByteBuffer.h"
#include "BaseLib/KVXConnect.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

// The online library's socket interface over a descriptor this socket has connected already: its
// connect reports done at once, and closing it leaves the descriptor to its owner.
class AdoptedSockImp : public KVBaseLib::KVXSockImp {
public:
    explicit AdoptedSockImp(int fd) { descriptor = fd; }
    int32_t CreateSocket(int32_t) override { return 0; }
    int32_t ConnectByName(const char*, uint16_t) override {
        SetConnectState(kConnected);
        return 1;
    }
    int32_t CloseSocket() override {
        descriptor = -1;
        return 1;
    }
    int32_t Select(int32_t mode) override {
        if (descriptor < 0 || (mode != kSelectRead && mode != kSelectWrite)) return -1;
        pollfd p{descriptor, static_cast<short>(mode == kSelectRead ? POLLIN : POLLOUT), 0};
        return ::poll(&p, 1, 0);
    }
    int32_t Send(const void* data, int32_t length) override {
        ssize_t rc = ::send(descriptor, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (rc < 0) lastError = errno;
        return static_cast<int32_t>(rc);
    }
    int32_t Recv(void* buffer, int32_t capacity, int32_t flags) override {
        ssize_t rc = ::recv(descriptor, buffer, static_cast<size_t>(capacity), flags);
        if (rc < 0) lastError = errno;
        return static_cast<int32_t>(rc);
    }
    int32_t Accept(char**, uint16_t*) override { return 0; }
    int32_t Bind(const char*, uint16_t) override { return 0; }
    int32_t SendTo(const void*, int32_t, const char*, uint16_t) override { return -1; }
    int32_t RecvFrom(void*, int32_t, char**, uint16_t*) override { return -1; }
    int32_t Listen(int32_t) override { return 1; }
    int32_t GetLastError() override { return lastError; }

private:
    int32_t lastError = 0;
};

}  // namespace

KVXPlayerTlsSocket::KVXPlayerTlsSocket(const char* hostName, int32_t port, KVXPlayerSocketObserver* observer)
    : CIPhoneSocket(hostName, port, observer) {}

KVXPlayerTlsSocket::~KVXPlayerTlsSocket() { CloseSocket(); }

int32_t KVXPlayerTlsSocket::Connect() {
    if (!m_handshaking) {
        if (m_connecting == kConnectNone) {
            m_certificateRejected = false;
            m_pending.clear();
            m_pendingAt = 0;
            m_peerClosed = false;
            m_readFailed = false;
        }
        if (CIPhoneSocket::Connect() != 1) return 0;
        m_tls = std::make_unique<KVBaseLib::KVXTcpConnect>(m_hostName.c_str(), m_port);
        m_tls->SetSockImp(new AdoptedSockImp(m_socket));
        m_tls->SetContentTrace(false);
        m_tls->SetUseSSL(1);
        m_handshaking = true;
        // Still connecting until the handshake is through.
        m_connecting = kConnectInProgress;
    }
    if (m_tls->Connect() == 1) {
        m_handshaking = false;
        m_connecting = kConnectDone;
        return 1;
    }
    if (m_tls->GetNonBlockConnectState() == KVBaseLib::KVXSockImp::kConnectFailed) {
        m_certificateRejected = m_tls->IsCertificateRejected();
        KeepError(m_certificateRejected ? EACCES : ECONNABORTED);
        XPlayerDebugPrint(m_certificateRejected ? "KVXPlayerTlsSocket::Connect() certificate refused\n"
                                                : "KVXPlayerTlsSocket::Connect() TLS handshake failed\n");
        return EndAttempt();
    }
    return 0;
}

int32_t KVXPlayerTlsSocket::ConnectByName(const char* hostName, int32_t) {
    if (!m_handshaking && m_connecting == kConnectNone && !m_hostEntry) {
        KVXPlayerHostEntryPtr entry = GetHostByName(hostName);
        if (!entry) {
            if (!m_lookupFailing) {
                m_lookupFailing = true;
                m_lookupFailTime = XPlayerGetTime();
                return 0;
            }
            if (XPlayerElapsed(m_lookupFailTime) < kLookupGiveUpMs) return 0;
            m_lookupFailing = false;
            XPlayerDebugPrint("KVXPlayerTlsSocket::ConnectByName(): GetHostByName() failed\n");
            return EndAttempt();
        }
        m_lookupFailing = false;
        m_hostEntry = entry;
    }
    return Connect();
}

int32_t KVXPlayerTlsSocket::CloseSocket() {
    m_handshaking = false;
    if (m_tls) {
        // TLS lets go of the descriptor before it is closed.
        m_tls->CloseSocket();
        m_tls.reset();
    }
    return CIPhoneSocket::CloseSocket();
}

bool KVXPlayerTlsSocket::Fill() {
    const uint8_t* data = nullptr;
    int32_t received = m_tls->RecvData(&data);
    if (received > 0) {
        m_pending.erase(0, m_pendingAt);
        m_pendingAt = 0;
        m_pending.append(reinterpret_cast<const char*>(data), static_cast<size_t>(received));
        return true;
    }
    if (received == KVBaseLib::KVXConnect::kReceivePending) return false;
    if (received == 0) {
        m_peerClosed = true;
    } else {
        m_readFailed = true;
        KeepError(ECONNRESET);
    }
    return true;
}

int32_t KVXPlayerTlsSocket::Select(int32_t mode) {
    if (!m_tls || m_handshaking || mode != kSelectRead) return CIPhoneSocket::Select(mode);
    if (m_pendingAt < m_pending.size() || m_peerClosed || m_readFailed) return 1;
    // Records the TLS layer already took from the socket (a receive stops when its buffer is
    // full) are not seen by a poll of the socket.
    if (!m_tls->HasBufferedData()) {
        int32_t ready = CIPhoneSocket::Select(mode);
        if (ready < 1) return ready;
    }
    return Fill() ? 1 : 0;
}

int32_t KVXPlayerTlsSocket::Send(const void* data, int32_t length) {
    if (!m_tls) return -1;
    if (m_tls->IsSendIdle()) {
        KVBaseLib::ByteBuffer buffer;
        buffer.Write(data, static_cast<uint32_t>(length));
        m_tls->SetSendData(buffer);
    }
    int32_t sent = m_tls->SendData();
    if (sent == -2) return 0;
    if (sent < 0) KeepError(EPIPE);
    XPlayerDebugPrint("KVXPlayerTlsSocket::Send() [time:%d]\n[%d]\n", static_cast<int32_t>(XPlayerGetTime()), sent);
    return sent;
}

int32_t KVXPlayerTlsSocket::Recv(void* buffer, int32_t capacity) {
    if (!m_tls) return -1;
    if (m_pendingAt >= m_pending.size() && !m_peerClosed && !m_readFailed && !Fill()) {
        // Records without data: nothing to take yet, which only the close may look like.
        return -1;
    }
    if (m_pendingAt < m_pending.size()) {
        size_t count = std::min(m_pending.size() - m_pendingAt, static_cast<size_t>(capacity));
        std::memcpy(buffer, m_pending.data() + m_pendingAt, count);
        m_pendingAt += count;
        return static_cast<int32_t>(count);
    }
    return m_readFailed ? -1 : 0;
}
