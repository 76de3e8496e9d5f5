#include "BaseLib/KVXConnect.h"

#include "BaseLib/ByteBuffer.h"
#include "BaseLib/Configuration.h"
#include "BaseLib/Log.h"
#include "BaseLib/RequestRedaction.h"
#include "platform/clock/Clock.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <fcntl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace KVBaseLib {

namespace {

const char* Shown(const char* text) { return text ? text : "(null)"; }

// The connected TLS layer's write buffer: the records of a whole send buffer with their headers
// and tags, so that one SendData is one write of the socket instead of one a record.
constexpr int kTlsWriteBufferSize =
    static_cast<int>(KVXConnect::kSendBufferSize) + 4 * (SSL3_RT_HEADER_LENGTH + SSL3_RT_MAX_ENCRYPTED_OVERHEAD);

// The suites the client offers, in its order of preference.
constexpr const char* kTls13Suites = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
constexpr const char* kTls12Suites =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// OpenSSL's text of the oldest error of this thread's queue (the queue is emptied).
std::string OpenSslErrorText() {
    unsigned long code = ERR_get_error();
    std::string text;
    if (code != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof(buffer));
        text = buffer;
    }
    ERR_clear_error();
    return text;
}

// An X.509 name printed with the RFC 2253 flags; empty when it cannot be printed.
std::string NameText(X509_NAME* name) {
    std::string text;
    BIO* sink = BIO_new(BIO_s_mem());
    if (!sink) return text;
    if (name && X509_NAME_print_ex(sink, name, 0, XN_FLAG_RFC2253) >= 0) {
        char line[128];
        int n;
        while ((n = BIO_gets(sink, line, sizeof(line))) > 0) text.append(line, static_cast<size_t>(n));
    }
    BIO_free(sink);
    return text;
}

}  // namespace

// ---- KVXConnect ----

KVXConnect::KVXConnect() : KVXConnect(nullptr, 0) {}

KVXConnect::KVXConnect(const char* hostName, int32_t remotePort) {
    if (hostName && remotePort >= 0 && remotePort <= 65535) {
        host = hostName;
        hasHost = true;
        port = static_cast<uint16_t>(remotePort);
    }
    receiveBuffer = new uint8_t[kReceiveBufferSize]();
    sendBuffer = new uint8_t[kSendBufferSize]();
    sockImp = KVXSockImpFactory::GetSockImp();
}

KVXConnect::~KVXConnect() {
    delete sockImp;
    delete[] receiveBuffer;
    delete[] sendBuffer;
}

int32_t KVXConnect::CloseSocket() {
    KV_LOG(kTrace, "Success");
    return sockImp->CloseSocket();
}

int32_t KVXConnect::Connect() { return 1; }

int32_t KVXConnect::Listen(int32_t) { return 1; }

KVXConnect* KVXConnect::Accept(char**, uint16_t*) { return nullptr; }

int32_t KVXConnect::GetNonBlockConnectState() { return sockImp->GetConnectState(); }

void KVXConnect::SetConnectAddr(const char* hostName, int32_t remotePort) {
    if (!hostName || remotePort < 0 || remotePort > 65535) return;
    if (!hasHost || host != hostName) {
        host = hostName;
        hasHost = true;
    }
    port = static_cast<uint16_t>(remotePort);
}

void KVXConnect::SetSockImp(KVXSockImp* imp) {
    if (!imp) return;
    delete sockImp;
    sockImp = imp;
}

void KVXConnect::ClearReceiveBuffer() {
    std::memset(receiveBuffer, 0, receiveWritten);
    receiveWritten = 0;
}

uint32_t KVXConnect::SetSendData(const ByteBuffer& buffer, uint32_t offset) {
    uint32_t available = offset < buffer.Size() ? buffer.Size() - offset : 0;
    uint32_t count = std::min(available, kSendBufferSize);
    // 65535 bytes would make three whole records and one a byte short, and the next piece a
    // record of one byte: each record costs the peer its own reads. A rest of up to two pieces
    // is halved in whole records (a shorter piece after a longer one clears the difference).
    if (useSSL == 1 && available > kSendBufferSize) {
        const uint32_t records = (available + kTlsRecordSize - 1) / kTlsRecordSize;
        count = std::min(kTlsPiece, (records + 1) / 2 * kTlsRecordSize);
    }
    // The zeroed buffer with the bytes: only what the last data left past them is cleared.
    if (count < sendWritten) std::memset(sendBuffer + count, 0, sendWritten - count);
    if (count > 0) std::memcpy(sendBuffer, buffer.Data() + offset, count);
    sendWritten = count;
    sendTotal = static_cast<uint16_t>(count);
    sendRemaining = static_cast<uint16_t>(count);
    sendIdle = 0;
    return count;
}

void KVXConnect::ResetSend() {
    sendTotal = 0;
    sendRemaining = 0;
    sendIdle = 1;
    // The bytes left behind are cleared by the next SetSendData, before anything reads the buffer.
}

int32_t KVXConnect::HandleError(int32_t kind) {
    switch (kind) {
    case 0:
        KV_LOG(kError, "returned EOF from [%s: %d].\n", Shown(GetHost()), static_cast<int>(port));
        ClearReceiveBuffer();
        return -3;
    case 1:
        KV_LOG(kError, "failed [%s] [%s:%d].\n", std::strerror(sockImp->GetLastError()), Shown(GetHost()),
               static_cast<int>(port));
        ClearReceiveBuffer();
        return -1;
    case 2:
        KV_LOG(kError, " got EAGAIN form [%s:%d].\n", Shown(GetHost()), static_cast<int>(port));
        return -2;
    default:
        return 0;
    }
}

// ---- SSLConnectUtility ----

SSLConnectUtility::~SSLConnectUtility() {
    // Joins the thread, ended or not.
    Stop();
}

int32_t SSLConnectUtility::OnThreadStart() {
    startTime = platform::clock::MonotonicMs();
    state.store(kRunning, std::memory_order_release);
    return 0;
}

int32_t SSLConnectUtility::RunOnce() {
    for (;;) {
        int rc = SSL_connect(ssl);
        if (rc == 1) {
            state.store(kSucceeded, std::memory_order_release);
            return -1;
        }
        int error = SSL_get_error(ssl, rc);
        if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) && !IsStopRequested()) continue;
        failure = OpenSslErrorText();
        if (failure.empty()) failure = error == SSL_ERROR_SYSCALL && errno != 0 ? std::strerror(errno)
                                                                                 : "connection closed by the peer";
        state.store(kFailed, std::memory_order_release);
        return -1;
    }
}

void SSLConnectUtility::WakeForStop() {
    // Only a handshake still under way is cut off; a finished one leaves the connection alone.
    if (descriptor >= 0 && GetState() == kRunning) ::shutdown(descriptor, SHUT_RDWR);
}

// ---- KVXTcpConnect ----

KVXTcpConnect::~KVXTcpConnect() {
    StopWorker();
    FreeTls();
}

void KVXTcpConnect::StopWorker() {
    if (!worker) return;
    worker->Stop();
    delete worker;
    worker = nullptr;
}

void KVXTcpConnect::FreeTls() {
    if (ssl) {
        if (SSL_is_init_finished(ssl)) {
            SSL_shutdown(ssl);
            // The close notification waits in the record buffer (as may a piece a full socket
            // held up); what the socket takes now goes.
            FlushRecords();
        }
        SSL_free(ssl);
        ssl = nullptr;
    }
    unflushed = 0;
    if (context) {
        SSL_CTX_free(context);
        context = nullptr;
    }
    ERR_clear_error();
}

int32_t KVXTcpConnect::CreateSocket() {
    if (!sockImp->CreateSocket(KVXSockImp::kTypeTcp)) {
        KV_LOG(kError, "error");
        return 0;
    }
    KV_LOG(kTrace, "Success");
    useSSL = 0;
    static const bool initialised = OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS, nullptr) == 1;
    (void)initialised;
    StopWorker();
    // TLS objects of an earlier connection belong to its closed descriptor.
    FreeTls();
    certificateRejected = 0;
    tcpConnected = 0;
    readEnded = false;
    return 1;
}

int32_t KVXTcpConnect::Connect() {
    if (!hasHost || port == 0) {
        KV_LOG(kError, "server name(%s) or port(%d) error", Shown(GetHost()), static_cast<int>(port));
        return 0;
    }
    if (!tcpConnected) {
        tcpConnected = sockImp->ConnectByName(host.c_str(), port) != 0 ? 1 : 0;
        if (!tcpConnected) return 0;
    }
    if (useSSL != 1) return 1;
    if (certificateRejected) return 0;
    return ConnectBySSL();
}

int32_t KVXTcpConnect::ConnectBySSL() {
    if (!worker) {
        if (!context) {
            context = SSL_CTX_new(TLS_client_method());
            if (!context) {
                KV_LOG(kError, " SSL_CTX_new error:%s\n", OpenSslErrorText().c_str());
                return 0;
            }
            // TLS 1.2 at the least, and only AEAD suites with forward secrecy. AES-128-GCM comes
            // first in both lists: it is a standard suite and costs less per byte than AES-256-GCM
            // (ChaCha20-Poly1305 more still where the processor has AES instructions).
            if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1 ||
                SSL_CTX_set_ciphersuites(context, kTls13Suites) != 1 || SSL_CTX_set_cipher_list(context, kTls12Suites) != 1) {
                KV_LOG(kError, " cipher settings error:%s\n", OpenSslErrorText().c_str());
                SSL_CTX_free(context);
                context = nullptr;
                sockImp->SetConnectState(KVXSockImp::kConnectFailed);
                return 0;
            }
            // The peer is always verified: the system's authorities plus the configured CA file.
            SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
            if (SSL_CTX_set_default_verify_paths(context) != 1) {
                KV_LOG(kNotice, "system trust store not loaded:%s", OpenSslErrorText().c_str());
            }
            if (sConfiguration.HasCAFileFullPath()) {
                const char* file = sConfiguration.GetCAFileFullPath();
                if (SSL_CTX_load_verify_locations(context, file, nullptr) == 1) {
                    KV_LOG(kTrace, "Load CA success:%s", file);
                } else {
                    KV_LOG(kNotice, "Load CA failed:%s", file);
                    ERR_clear_error();
                }
            }
        }
        if (!ssl) {
            ssl = SSL_new(context);
            if (!ssl) {
                KV_LOG(kError, " SSL_new error:%s\n", OpenSslErrorText().c_str());
                return 0;
            }
            // The certificate must name the host: an address is checked as an address, a name
            // as a name (and sent as the server name).
            in_addr numeric{};
            bool isAddress = inet_pton(AF_INET, host.c_str(), &numeric) == 1;
            X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
            bool named = isAddress ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1
                                   : SSL_set1_host(ssl, host.c_str()) == 1 &&
                                         SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
            if (!named || SSL_set_fd(ssl, sockImp->GetDescriptor()) != 1) {
                KV_LOG(kError, " SSL_set_fd error:%s\n", OpenSslErrorText().c_str());
                SSL_free(ssl);
                ssl = nullptr;
                return 0;
            }
        }
        worker = new SSLConnectUtility(ssl, sockImp->GetDescriptor());
        worker->Start();
        return 0;
    }

    switch (worker->GetState()) {
    case SSLConnectUtility::kRunning:
        if (platform::clock::ElapsedMsSince(worker->GetStartTime()) < kHandshakeTimeoutMs) return 0;
        KV_LOG(kError, " timeout\n");
        sockImp->SetConnectState(KVXSockImp::kConnectFailed);
        return 0;
    case SSLConnectUtility::kFailed: {
        sockImp->SetConnectState(KVXSockImp::kConnectFailed);
        long verified = SSL_get_verify_result(ssl);
        if (verified != X509_V_OK) {
            KV_LOG(kNotice, "CSSLSocket::ConnectBySSL connect error, please modify CA file");
            KV_LOG(kError, "certificate verification failed: %s", X509_verify_cert_error_string(verified));
            certificateRejected = 1;
        } else {
            KV_LOG(kError, " connect failed socketerror:%d\n", sockImp->GetLastError());
            KV_LOG(kError, "handshake failed: %s", worker->GetFailure().c_str());
        }
        return 0;
    }
    case SSLConnectUtility::kSucceeded: {
        KV_LOG(kTrace, " connect successed\n");
        StopWorker();
        long verified = SSL_get_verify_result(ssl);
        X509* peer = SSL_get0_peer_certificate(ssl);
        if (verified == X509_V_OK && peer) {
            // From here on the TLS layer reads without blocking: a readable socket may carry
            // records without application data.
            int fd = sockImp->GetDescriptor();
            int flags = ::fcntl(fd, F_GETFL, 0);
            if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
                KV_LOG(kError, " connect failed socketerror:%d\n", errno);
                sockImp->SetConnectState(KVXSockImp::kConnectFailed);
                return 0;
            }
            if (!BufferRecords()) {
                KV_LOG(kError, " record buffer error:%s\n", OpenSslErrorText().c_str());
                sockImp->SetConnectState(KVXSockImp::kConnectFailed);
                return 0;
            }
            sockImp->SetConnectState(KVXSockImp::kConnected);
            return 1;
        }
        KV_LOG(kNotice, "CSSLSocket::ConnectBySSL connect error, please modify CA file");
        if (peer) {
            KV_LOG(kNotice, "Cert info:\nSubject:\n%s\nissuer:\n%s\n", NameText(X509_get_subject_name(peer)).c_str(),
                   NameText(X509_get_issuer_name(peer)).c_str());
        }
        KV_LOG(kError, "certificate verification failed: %s",
               peer ? X509_verify_cert_error_string(verified) : "no peer certificate");
        certificateRejected = 1;
        return 0;
    }
    default:
        return 0;
    }
}

bool KVXTcpConnect::BufferRecords() {
    BIO* socket = SSL_get_wbio(ssl);
    BIO* records = BIO_new(BIO_f_buffer());
    if (!socket || !records || BIO_set_write_buffer_size(records, kTlsWriteBufferSize) != 1 || BIO_up_ref(socket) != 1) {
        BIO_free(records);
        return false;
    }
    // The TLS layer now writes through the buffer; the socket's reference moves with it.
    SSL_set0_wbio(ssl, BIO_push(records, socket));
    return true;
}

int32_t KVXTcpConnect::FlushRecords() {
    BIO* out = ssl ? SSL_get_wbio(ssl) : nullptr;
    if (!out || BIO_wpending(out) <= 0) return 1;
    if (BIO_flush(out) == 1) return 1;
    return BIO_should_retry(out) ? 0 : -1;
}

int32_t KVXTcpConnect::CloseSocket() {
    tcpConnected = 0;
    StopWorker();
    if (useSSL == 1) FreeTls();
    KV_LOG(kTrace, "Success");
    return sockImp->CloseSocket();
}

int32_t KVXTcpConnect::Listen(int32_t backlog) { return sockImp->Listen(backlog); }

KVXConnect* KVXTcpConnect::Accept(char** peerHost, uint16_t* peerPort) {
    // The socket layer has no server side: it never yields an accepted socket.
    sockImp->Accept(peerHost, peerPort);
    return nullptr;
}

int32_t KVXTcpConnect::SendData() {
    uint16_t offset = static_cast<uint16_t>(sendTotal - sendRemaining);
    if (Log::IsEnabled(kTrace) && !contentTrace) {
        KV_LOG(kTrace, "[%d] bytes", static_cast<int>(sendRemaining));
    } else if (Log::IsEnabled(kTrace)) {
        std::string pending(reinterpret_cast<const char*>(sendBuffer + offset), sendRemaining);
        pending.resize(std::strlen(pending.c_str()));
        KV_LOG(kTrace, "%s", RedactRequestText(pending).c_str());
    }
    int32_t sent;
    if (useSSL == 1 && ssl) {
        if (unflushed == 0) {
            sent = sendRemaining > 0 ? SSL_write(ssl, sendBuffer + offset, sendRemaining) : 0;
            int error = sent < 1 ? SSL_get_error(ssl, sent) : SSL_ERROR_NONE;
            if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) {
                // Tried again later with the same bytes.
                KV_LOG(kError, "got EAGAIN form [%s:%d]", Shown(GetHost()), static_cast<int>(port));
                return -2;
            }
            if (sent < 1) {
                KV_LOG(kError, " failed [%s] [%s:%d]", OpenSslErrorText().c_str(), Shown(GetHost()),
                       static_cast<int>(port));
                ResetSend();
                return -1;
            }
            unflushed = sent;
        }
        // The bytes count as sent once their records have left the record buffer.
        const int32_t flushed = FlushRecords();
        if (flushed == 0) {
            KV_LOG(kError, "got EAGAIN form [%s:%d]", Shown(GetHost()), static_cast<int>(port));
            return -2;
        }
        sent = unflushed;
        unflushed = 0;
        if (flushed < 0) {
            KV_LOG(kError, " failed [%s] [%s:%d]", std::strerror(errno), Shown(GetHost()), static_cast<int>(port));
            ResetSend();
            return -1;
        }
    } else {
        sent = sockImp->Send(sendBuffer + offset, sendRemaining);
        if (sent < 1) {
            int error = sockImp->GetLastError();
            if (sent < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
                KV_LOG(kError, "got EAGAIN form [%s:%d]", Shown(GetHost()), static_cast<int>(port));
                return -2;
            }
            KV_LOG(kError, " failed [%s] [%s:%d]", std::strerror(error), Shown(GetHost()), static_cast<int>(port));
            ResetSend();
            return -1;
        }
    }
    sendRemaining = static_cast<uint16_t>(sendRemaining - std::min<int32_t>(sent, sendRemaining));
    if (sendRemaining == 0) {
        KV_LOG(kTrace, "Send Complete");
        ResetSend();
    } else {
        KV_LOG(kTrace, "Sending...");
    }
    return sent;
}

int32_t KVXTcpConnect::RecvData(const uint8_t** data) {
    readEnded = false;
    ClearReceiveBuffer();
    // Whatever the read wrote is cleared before the next one; a failed read is taken to have
    // written anything.
    receiveWritten = kReceiveBufferSize;
    int32_t received;
    if (useSSL == 1 && ssl) {
        // A reply the TLS layer writes while it reads (to a key update) goes out now, unless a
        // send's records are held up in the write buffer: the next send pushes them all.
        struct Replies {
            KVXTcpConnect& connection;
            ~Replies() {
                if (connection.unflushed == 0) connection.FlushRecords();
            }
        } replies{*this};
        received = SSL_read(ssl, receiveBuffer, static_cast<int>(kReceiveBufferSize));
        if (received > 0) {
            // The records the socket already holds are taken too, until the buffer is full or the
            // TLS layer would wait for the socket: one receive then moves up to the whole buffer
            // instead of one record. A close or a failure met here is left for the next receive,
            // which meets it again (HasBufferedData says one is due).
            while (static_cast<uint32_t>(received) < kReceiveBufferSize) {
                int more = SSL_read(ssl, receiveBuffer + received, static_cast<int>(kReceiveBufferSize) - received);
                if (more > 0) {
                    received += more;
                    continue;
                }
                const int error = SSL_get_error(ssl, more);
                if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) readEnded = true;
                ERR_clear_error();
                break;
            }
        } else if (int error = SSL_get_error(ssl, received); error == SSL_ERROR_ZERO_RETURN) {
            received = 0;
        } else if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            ERR_clear_error();
            return kReceivePending;
        } else {
            KV_LOG(kError, "%s", OpenSslErrorText().c_str());
            received = -1;
        }
    } else {
        received = sockImp->Recv(receiveBuffer, static_cast<int32_t>(kReceiveBufferSize), 0);
    }
    if (received > 0) {
        receiveWritten = static_cast<uint32_t>(received);
        KV_LOG(kTrace, "Received [%d] bytes.", received);
        if (data) *data = receiveBuffer;
        return received;
    }
    if (data) *data = nullptr;
    if (received == 0) {
        KV_LOG(kTrace, "half close.");
        return 0;
    }
    KV_LOG(kError, "error");
    return received;
}

bool KVXTcpConnect::HasBufferedData() const { return useSSL == 1 && ssl && (readEnded || SSL_pending(ssl) > 0); }

int32_t KVXTcpConnect::GetNonBlockConnectState() {
    if (certificateRejected) return KVXSockImp::kConnectFailed;
    return sockImp->GetConnectState();
}

}  // namespace KVBaseLib
