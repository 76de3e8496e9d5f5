// The player client's socket base: the request state machine that one Run step per frame
// advances (look up, create, connect, send in pieces of at most 2048 bytes, receive at most 2048
// bytes per step, assemble the reply), reporting to a KVXPlayerSocketObserver. The operating
// system's calls are the pure operations that CIPhoneSocket implements. One thread at a time.
#pragma once

#include "Online/KVXPlayerReply.h"

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>

class KVXPlayerSocketObserver {
public:
    virtual const uint8_t* GetSendData() = 0;
    virtual int32_t GetSendLength() = 0;
    // Once per completed reply: the body.
    virtual void OnReceive(const uint8_t* data, int32_t length) = 0;
    // The body length received so far.
    virtual void SetResponseLength(int32_t length) = 0;
    virtual ~KVXPlayerSocketObserver() = default;
};

// A resolved host: the name as asked and its first IPv4 address.
struct KVXPlayerHostEntry {
    std::string name;
    in_addr address{};
};
using KVXPlayerHostEntryPtr = std::shared_ptr<const KVXPlayerHostEntry>;

class KVXPlayerSocket {
public:
    enum State : int32_t {
        kIdle = 0,
        kLookUp = 1,
        kConnecting = 2,
        kSending = 3,
        kReceiving = 4,
        kComplete = 5,
        kDone = 6,
        kError = 7,
        kClosed = 8,
    };
    // Connect progress.
    static constexpr int32_t kConnectNone = 0;
    static constexpr int32_t kConnectInProgress = 1;
    static constexpr int32_t kConnectDone = 2;
    static constexpr int32_t kConnectFailed = 3;
    // Kinds.
    static constexpr int32_t kKindStream = 1;
    static constexpr int32_t kKindDatagram = 2;
    // Select modes.
    static constexpr int32_t kSelectRead = 0;
    static constexpr int32_t kSelectWrite = 1;

    static constexpr int32_t kPieceSize = 2048;
    static constexpr uint32_t kLookupGiveUpMs = 10000;

    KVXPlayerSocket(const char* hostName, int32_t port, KVXPlayerSocketObserver* observer);
    virtual ~KVXPlayerSocket();
    KVXPlayerSocket(const KVXPlayerSocket&) = delete;
    KVXPlayerSocket& operator=(const KVXPlayerSocket&) = delete;

    // Writes the dotted address of the last up interface other than the loopback into out (size
    // bytes, at least 16); 1 after the scan, 0 when the interface list cannot be read.
    virtual int32_t GetLocalIPAddress(char* out, size_t size) = 0;
    virtual int32_t Start();
    virtual void Run();
    virtual void Close();
    virtual bool IsBusy() const { return m_state >= kLookUp && m_state <= kComplete; }
    virtual bool HasError() const { return m_state == kError; }

    // The operating system's side.
    virtual KVXPlayerHostEntryPtr GetHostByName(const char* name) = 0;
    virtual int32_t GetHostName(char** out) = 0;
    virtual int32_t CreateSocket() = 0;
    virtual int32_t GetLastError() = 0;
    virtual int32_t SetNonBlocking() = 0;
    virtual int32_t Connect() = 0;
    virtual int32_t ConnectByName(const char* hostName, int32_t port) = 0;
    virtual int32_t CloseSocket() = 0;
    virtual int32_t Select(int32_t mode) = 0;
    virtual int32_t Send(const void* data, int32_t length) = 0;
    virtual int32_t Recv(void* buffer, int32_t capacity) = 0;
    virtual bool IsSet() = 0;
    virtual KVXPlayerSocket* Accept() = 0;
    virtual int32_t Bind(const char* address, int32_t port) = 0;
    virtual int32_t SendTo(const void* data, int32_t length, const char* address, int32_t port) = 0;
    virtual int32_t RecvFrom(void* buffer, int32_t capacity) = 0;
    virtual int32_t RecvFromUnkownIP(void* buffer, int32_t capacity, char** address, int32_t* port) = 0;
    virtual int32_t Listen(int32_t backlog) = 0;
    virtual int32_t ConnectTo(const char* address, int32_t port) = 0;
    virtual int32_t CreateTCPSocket() = 0;
    virtual int32_t CreateUDPSocket() = 0;
    virtual int32_t CreateICMPSocket() = 0;
    virtual const char* GetLocalHostAddress() = 0;
    virtual int32_t GetLocalPort() = 0;
    virtual int32_t SetBroadcast() = 0;
    virtual int32_t SendBroadcast(const void* data, int32_t length, int32_t port) = 0;

    // Used by Accept.
    void SetDescriptor(int32_t descriptor) { m_socket = descriptor; }
    void SetKind(int32_t kind) { m_kind = kind; }
    void SetPeerAddress(const char* address) { m_peerAddress = address ? address : ""; }
    void SetPeerPort(int32_t port) { m_peerPort = port; }

    int32_t GetState() const { return m_state; }
    int32_t GetDescriptor() const { return m_socket; }
    int32_t GetConnecting() const { return m_connecting; }
    int32_t GetKind() const { return m_kind; }
    int32_t GetPort() const { return m_port; }
    const std::string& GetHostNameText() const { return m_hostName; }
    const std::string& GetPeerAddress() const { return m_peerAddress; }
    int32_t GetPeerPort() const { return m_peerPort; }
    int32_t GetSendPercent() const { return m_sendPercent <= 100 ? m_sendPercent : 0; }
    int32_t GetSentBytes() const { return m_sentBytes; }
    // XPlayerGetTime of the last byte moved (or of the start, or the connect).
    uint32_t GetLastProgressTime() const { return m_lastProgress; }
    // Why the last reply failed its bounds; empty otherwise.
    const std::string& GetReplyError() const { return m_replyError; }
    const KVXPlayerReplyAssembler& GetReply() const { return m_reply; }
    void SetBodyLimit(size_t limit) { m_reply.SetBodyLimit(limit); }

protected:
    void FailRun();
    void Finish(KVXPlayerReplyAssembler::Status status);

    int32_t m_state = kIdle;
    int32_t m_socket = -1;
    KVXPlayerHostEntryPtr m_hostEntry;
    int32_t m_port = 0;
    std::string m_hostName;
    bool m_hasHostName = false;
    KVXPlayerSocketObserver* m_observer = nullptr;
    char m_recvBuffer[kPieceSize] = {};
    int32_t m_kind = 0;
    std::string m_peerAddress;
    int32_t m_peerPort = 0;
    // The reply so far (m_content of the state machine, its header flag and length).
    KVXPlayerReplyAssembler m_reply;
    std::string m_replyError;
    int32_t m_sentBytes = 0;
    int32_t m_sendPercent = 0;
    uint32_t m_connectTime = 0;
    uint32_t m_sendDoneTime = 0;
    int32_t m_connecting = kConnectNone;
    uint32_t m_connectStart = 0;
    uint32_t m_lookupFailTime = 0;
    bool m_lookupFailing = false;
    uint32_t m_lastProgress = 0;
};

// Makes the platform's socket (a CIPhoneSocket) for the host, port and observer.
KVXPlayerSocket* XPlayerCreateSocket(const char* hostName, int32_t port, KVXPlayerSocketObserver* observer);
