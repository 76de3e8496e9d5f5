// The portal's socket: a state machine carrying one HTTP exchange at a time (look the host up,
// create, connect without blocking, send the whole request, receive after a zero-wait poll until
// the announced length, close and deliver), one step per Run. CIPhoneSocket supplies the POSIX
// side and shares a process-wide cache of four resolved hosts, filled by lookup threads.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kvlive {

class KVXPlayerSocketObserver {
public:
    virtual const char* GetSendData() = 0;
    virtual int32_t GetSendLength() = 0;
    // The complete response body.
    virtual void OnReceive(const char* data, int32_t length) = 0;
    virtual ~KVXPlayerSocketObserver() = default;
};

// One resolved host: the name as asked and its first address's bytes.
struct HostCacheEntry {
    std::string name;
    std::vector<uint8_t> address;
};

// The process-wide host cache (locked): at most four entries; a fifth host replaces the oldest.
constexpr size_t kHostCacheSize = 4;
void HostCacheClear();
std::optional<HostCacheEntry> HostCacheFind(const std::string& name);
void HostCacheAdd(const std::string& name, const void* address, size_t length);
size_t HostCacheCount();

// Resolves a name to its first IPv4 address (blocking); false when it does not resolve.
using HostResolver = bool (*)(const char* name, in_addr* address);
// Replaces the system resolver (null restores getaddrinfo); returns the previous one.
HostResolver SetHostResolver(HostResolver resolver);

// What a lookup thread works on: the socket's busy flag, a cancel mark and the name.
struct HostLookupRequest {
    std::atomic<bool> busy{false};
    std::atomic<bool> cancelled{false};
    std::string name;
};
// The lookup thread's body: resolves the name and, unless cancelled, adds it to the cache
// ("GetHostByName() - Add %s \n"); lowers the busy flag whether or not it resolved.
void HostLookupThread(std::shared_ptr<HostLookupRequest> request);

// One reply as it is received: the header block (its end may come in any receive) with its
// Content-Length in any letter case, then the body until that length; bytes past it are dropped.
// A header over 64 KiB, a length that is not plain decimal below 2^31, a length or body over the
// limit, or a close before the length is in (or without any length) fails with a reason.
class KVXPlayerReplyReader {
public:
    static constexpr size_t kHeaderLimit = 64 * 1024;
    static constexpr size_t kDefaultBodyLimit = 16 * 1024 * 1024;
    enum class Status { NeedMore, Complete, Failed };

    void Reset();
    void SetBodyLimit(size_t limit) { m_limit = limit; }
    Status Feed(const char* data, size_t length);
    // The peer closed or the receive failed.
    Status AtClose(bool failedReceive);
    bool HeaderPending() const { return m_headerPending; }
    int64_t ExpectedLength() const { return m_expected; }
    const std::string& Body() const { return m_content; }
    std::string TakeBody();
    const std::string& Error() const { return m_error; }

private:
    Status Fail(const char* reason);

    std::string m_content;
    bool m_headerPending = true;
    int64_t m_expected = -1;
    size_t m_limit = kDefaultBodyLimit;
    Status m_status = Status::NeedMore;
    std::string m_error;
};

// The socket layer's start (the portal manager's construction): empties the host cache.
void SocketLayerStart();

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
    static constexpr int32_t kConnectNone = 0;
    static constexpr int32_t kConnectInProgress = 1;
    static constexpr int32_t kConnectDone = 2;
    static constexpr int32_t kConnectFailed = 3;
    static constexpr int32_t kKindTcp = 1;
    static constexpr int32_t kKindUdp = 2;
    static constexpr int32_t kReceiveSize = 2048;
    static constexpr uint64_t kLookupLimitMs = 9999;
    static constexpr size_t kDefaultBodyLimit = KVXPlayerReplyReader::kDefaultBodyLimit;

    KVXPlayerSocket(const char* hostName, int32_t port, KVXPlayerSocketObserver* observer);
    virtual ~KVXPlayerSocket();
    KVXPlayerSocket(const KVXPlayerSocket&) = delete;
    KVXPlayerSocket& operator=(const KVXPlayerSocket&) = delete;

    virtual int32_t GetLocalAddress(std::string& out) = 0;
    virtual void Start();
    virtual void Run();
    virtual void Close();
    virtual bool IsBusy() const { return m_state >= kLookUp && m_state <= kComplete; }
    virtual bool IsError() const { return m_state == kError; }

    virtual std::optional<HostCacheEntry> GetHostByName(const char* name) = 0;
    virtual int32_t GetHostName(std::string& out) = 0;
    virtual int32_t CreateSocket() = 0;
    virtual int32_t GetLastError() = 0;
    virtual int32_t SetNonBlocking() = 0;
    virtual int32_t Connect() = 0;
    virtual int32_t ConnectByName(const char* name) = 0;
    virtual int32_t CloseSocket() = 0;
    virtual int32_t Select(int32_t mode) = 0;
    virtual int32_t Send(const char* data, int32_t length) = 0;
    virtual int32_t Recv(char* buffer, int32_t size) = 0;
    virtual bool IsSet() = 0;
    virtual KVXPlayerSocket* Accept() = 0;
    virtual int32_t Bind(const char* address, int32_t port) = 0;
    virtual int32_t SendTo(const char* data, int32_t length, const char* address, int32_t port) = 0;
    virtual int32_t RecvFrom(char* buffer, int32_t size, const char* address, int32_t port) = 0;
    virtual int32_t RecvFromAny(char* buffer, int32_t size, std::string& address, int32_t& port) = 0;
    virtual int32_t Listen(int32_t backlog) = 0;
    virtual int32_t ConnectTo(const char* address, int32_t port) = 0;
    virtual int32_t CreateTcpSocket() = 0;
    virtual int32_t CreateUdpSocket() = 0;
    virtual std::string GetLocalIP() = 0;
    virtual int32_t GetLocalPort() = 0;
    virtual int32_t SetBroadcast() = 0;
    virtual int32_t SendBroadcast(const char* data, int32_t length, int32_t port) = 0;

    int32_t GetState() const { return m_state; }
    int32_t GetDescriptor() const { return m_socket; }
    int32_t GetConnectProgress() const { return m_connecting; }
    int32_t GetKind() const { return m_kind; }
    const std::string& GetPeerAddress() const { return m_peerAddress; }
    int32_t GetPeerPort() const { return m_peerPort; }
    int32_t GetPort() const { return m_port; }
    int64_t GetExpectedLength() const { return m_reply.ExpectedLength(); }
    // Why the last exchange failed; empty when it did not.
    const std::string& GetFailure() const { return m_failure; }
    void SetBodyLimit(size_t limit) { m_reply.SetBodyLimit(limit); }

    // Used by Accept.
    void Adopt(int32_t descriptor, const std::string& peerAddress, int32_t peerPort);

protected:
    void Fail(const std::string& reason);

    int32_t m_state = kIdle;
    int32_t m_socket = -1;
    std::optional<HostCacheEntry> m_host;
    int32_t m_port = 0;
    std::string m_hostName;
    KVXPlayerSocketObserver* m_observer = nullptr;
    char m_recvBuffer[kReceiveSize + 1] = {};
    int32_t m_kind = 0;
    std::string m_peerAddress;
    int32_t m_peerPort = 0;
    KVXPlayerReplyReader m_reply;
    int32_t m_connecting = kConnectNone;
    uint64_t m_connectStart = 0;
    uint64_t m_lookupStart = 0;
    bool m_lookupTried = false;
    size_t m_sent = 0;
    std::string m_failure;
};

class CIPhoneSocket : public KVXPlayerSocket {
public:
    static constexpr size_t kMaxHostName = 1024;
    static constexpr uint64_t kConnectLimitMs = 30001;
    static constexpr int32_t kBindAttempts = 64;

    CIPhoneSocket(const char* hostName, int32_t port, KVXPlayerSocketObserver* observer);
    ~CIPhoneSocket() override;

    int32_t GetLocalAddress(std::string& out) override;
    std::optional<HostCacheEntry> GetHostByName(const char* name) override;
    int32_t GetHostName(std::string& out) override;
    int32_t CreateSocket() override;
    int32_t GetLastError() override { return m_lastError; }
    int32_t SetNonBlocking() override;
    int32_t Connect() override;
    int32_t ConnectByName(const char* name) override;
    int32_t CloseSocket() override;
    int32_t Select(int32_t mode) override;
    int32_t Send(const char* data, int32_t length) override;
    int32_t Recv(char* buffer, int32_t size) override;
    bool IsSet() override { return m_isSet; }
    KVXPlayerSocket* Accept() override;
    int32_t Bind(const char* address, int32_t port) override;
    int32_t SendTo(const char* data, int32_t length, const char* address, int32_t port) override;
    int32_t RecvFrom(char* buffer, int32_t size, const char* address, int32_t port) override;
    int32_t RecvFromAny(char* buffer, int32_t size, std::string& address, int32_t& port) override;
    int32_t Listen(int32_t backlog) override;
    int32_t ConnectTo(const char* address, int32_t port) override;
    int32_t CreateTcpSocket() override;
    int32_t CreateUdpSocket() override;
    std::string GetLocalIP() override;
    int32_t GetLocalPort() override;
    int32_t SetBroadcast() override;
    int32_t SendBroadcast(const char* data, int32_t length, int32_t port) override;

    bool IsLookupBusy() const { return m_lookup && m_lookup->busy.load(); }
    // Lookup threads this socket started (tests).
    int32_t LookupsStarted() const { return m_lookupsStarted; }

private:
    int32_t StepConnect(const sockaddr_in& address, bool timed, const char* unblockLog, const char* errorLog);
    int32_t FailConnect();
    void JoinLookup();

    int32_t m_lastError = 0;
    bool m_isSet = false;
    std::shared_ptr<HostLookupRequest> m_lookup;
    std::thread m_lookupThread;
    int32_t m_lookupsStarted = 0;
};

}  // namespace kvlive
