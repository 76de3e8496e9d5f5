// Connections: one socket, a fixed receive buffer and a fixed send buffer, driven step by step
// by the TCP session. KVXTcpConnect can run TLS (OpenSSL) after the TCP connect; the handshake
// runs on an SSLConnectUtility worker thread and the peer is always verified (system trust store
// plus the CA file of sConfiguration, host name or address checked, SNI sent).
#pragma once

#include "BaseLib/KVXSockImp.h"
#include "BaseLib/Thread.h"

#include <atomic>
#include <cstdint>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace KVBaseLib {

class ByteBuffer;

class KVXConnect {
public:
    static constexpr uint32_t kReceiveBufferSize = 102400;
    static constexpr uint32_t kSendBufferSize = 65535;
    static constexpr int32_t kReceivePending = -4;

    KVXConnect();
    // The host is kept only when given and the port lies in 0..65535.
    KVXConnect(const char* host, int32_t port);
    virtual ~KVXConnect();
    KVXConnect(const KVXConnect&) = delete;
    KVXConnect& operator=(const KVXConnect&) = delete;

    virtual int32_t CreateSocket() = 0;
    virtual int32_t CloseSocket();
    virtual int32_t Connect();
    virtual int32_t Listen(int32_t backlog);
    virtual KVXConnect* Accept(char** host, uint16_t* port);
    // 1 or more: bytes sent by this call; -2 would block (the data stays); -1 failed (dropped).
    virtual int32_t SendData() = 0;
    // Bytes received (data points into the receive buffer until the next receive); 0 when the
    // peer closed; kReceivePending when what arrived held no data yet (TLS records such as
    // session tickets, or a record not yet whole); another negative value on an error.
    virtual int32_t RecvData(const uint8_t** data) = 0;
    virtual int32_t GetNonBlockConnectState();
    // True when received bytes wait inside the connection (TLS records already read from the
    // socket), or a close or failure already read is still to be reported, so a wait on the
    // socket would not see them.
    virtual bool HasBufferedData() const { return false; }

    void SetConnectAddr(const char* host, int32_t port);
    // Ignored for none; otherwise replaces (and deletes) the current socket.
    void SetSockImp(KVXSockImp* imp);
    void SetUseSSL(int32_t use) { useSSL = use; }
    // Off: SendData's trace names the byte count only, never the bytes (for callers whose data
    // holds secrets that the redaction cannot see, such as encoded requests).
    void SetContentTrace(bool on) { contentTrace = on; }
    int32_t GetUseSSL() const { return useSSL; }
    // Places the buffer's bytes from offset into the send buffer, at most 65535 of them; returns
    // how many were placed. With TLS, a rest longer than the send buffer goes in pieces of whole
    // records (at most kTlsPiece; a rest of up to two pieces in two halves), so no piece ends in
    // a short record of a few bytes.
    uint32_t SetSendData(const ByteBuffer& buffer, uint32_t offset = 0);
    // The largest TLS record's payload, and the most whole records the send buffer holds.
    static constexpr uint32_t kTlsRecordSize = 16384;
    static constexpr uint32_t kTlsPiece = kSendBufferSize / kTlsRecordSize * kTlsRecordSize;
    // After a receive: kind 0 peer closed (-3), 1 error (-1), 2 would block (-2); else 0.
    int32_t HandleError(int32_t kind);

    KVXSockImp* GetSockImp() const { return sockImp; }
    const char* GetHost() const { return hasHost ? host.c_str() : nullptr; }
    uint16_t GetPort() const { return port; }
    bool IsSendIdle() const { return sendIdle != 0; }
    uint16_t GetSendTotal() const { return sendTotal; }
    uint16_t GetSendRemaining() const { return sendRemaining; }

protected:
    void ResetSend();

    std::string host;
    bool hasHost = false;
    uint16_t port = 0;
    KVXSockImp* sockImp = nullptr;
    uint8_t* receiveBuffer = nullptr;
    uint16_t sendTotal = 0;
    uint16_t sendRemaining = 0;
    uint8_t* sendBuffer = nullptr;
    uint8_t sendIdle = 1;
    // The buffers are zero past these counts: clearing a buffer clears only what was written.
    uint32_t receiveWritten = 0;
    uint32_t sendWritten = 0;
    void ClearReceiveBuffer();
    // Set only while use TLS is 1.
    int32_t useSSL = 0;
    bool contentTrace = true;
};

// Runs one client handshake on its own thread; the connection polls its state.
class SSLConnectUtility : public Thread {
public:
    static constexpr int32_t kCreated = 0;
    static constexpr int32_t kRunning = 1;
    static constexpr int32_t kSucceeded = 2;
    static constexpr int32_t kFailed = 3;

    SSLConnectUtility(SSL* ssl, int descriptor) : ssl(ssl), descriptor(descriptor) {}
    ~SSLConnectUtility() override;

    int32_t GetState() const { return state.load(std::memory_order_acquire); }
    uint64_t GetStartTime() const { return startTime; }
    // OpenSSL's text of the failure (valid once the state is 3).
    const std::string& GetFailure() const { return failure; }

protected:
    int32_t OnThreadStart() override;
    int32_t RunOnce() override;
    int32_t OnThreadStop() override { return 0; }
    // The handshake blocks in the socket: shutting it down ends the wait.
    void WakeForStop() override;

private:
    uint64_t startTime = 0;
    std::atomic<int32_t> state{kCreated};
    SSL* ssl;
    int descriptor;
    std::string failure;
};

class KVXTcpConnect : public KVXConnect {
public:
    static constexpr uint64_t kHandshakeTimeoutMs = 30001;

    KVXTcpConnect() = default;
    KVXTcpConnect(const char* host, int32_t port) : KVXConnect(host, port) {}
    ~KVXTcpConnect() override;

    int32_t CreateSocket() override;
    int32_t CloseSocket() override;
    int32_t Connect() override;
    int32_t Listen(int32_t backlog) override;
    KVXConnect* Accept(char** host, uint16_t* port) override;
    int32_t SendData() override;
    int32_t RecvData(const uint8_t** data) override;
    int32_t GetNonBlockConnectState() override;
    bool HasBufferedData() const override;

    bool IsCertificateRejected() const { return certificateRejected != 0; }
    bool IsTcpConnected() const { return tcpConnected != 0; }

private:
    int32_t ConnectBySSL();
    void StopWorker();
    void FreeTls();
    // Puts the write buffer in front of the socket (after the handshake).
    bool BufferRecords();
    // Writes what the write buffer holds: 1 all of it, 0 the socket would block (the rest stays),
    // -1 failed.
    int32_t FlushRecords();

    SSL* ssl = nullptr;
    SSL_CTX* context = nullptr;
    SSLConnectUtility* worker = nullptr;
    uint8_t certificateRejected = 0;
    uint8_t tcpConnected = 0;
    // A receive met the peer's close or a failure after taking data; the next one reports it.
    bool readEnded = false;
    // The bytes of the send buffer the TLS layer took whose records are still in the write
    // buffer (the socket was full); SendData reports them once they have gone.
    int32_t unflushed = 0;
};

}  // namespace KVBaseLib
