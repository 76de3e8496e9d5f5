// The online library's socket: an abstract KVXSockImp that the connections talk to, its factory,
// and the one implementation on IPv4 POSIX sockets. Nothing here blocks the caller: names are
// resolved on one process-wide lookup thread (with a ten-entry cache of resolved hosts), the
// connect is non-blocking and driven by repeated ConnectByName calls, and readiness is polled
// with a zero wait. Only a session on a thread of its own (KVXSessionThread) waits, through Wait.
// Elapsed times read the monotonic clock (platform/clock).
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace KVBaseLib {

// A resolved host as the cache keeps it: the name exactly as queried and the first IPv4 address
// of the lookup.
struct KVXHostRecord {
    std::string name;
    int32_t addressType = 0;
    int32_t addressLength = static_cast<int32_t>(sizeof(in_addr));
    in_addr address{};
};
using KVXHostRecordPtr = std::shared_ptr<const KVXHostRecord>;

class KVXSockImp {
public:
    // Connect states.
    static constexpr int32_t kConnectIdle = 0;
    static constexpr int32_t kConnecting = 1;
    static constexpr int32_t kConnected = 2;
    static constexpr int32_t kConnectFailed = 3;
    // Socket types.
    static constexpr int32_t kTypeTcp = 0;
    static constexpr int32_t kTypeUdp = 2;
    // Select modes.
    static constexpr int32_t kSelectRead = 0;
    static constexpr int32_t kSelectWrite = 1;
    // What Wait found ready.
    static constexpr int32_t kReadable = 1;
    static constexpr int32_t kWritable = 2;
    static constexpr int32_t kWoken = 4;

    KVXSockImp() = default;
    virtual ~KVXSockImp() = default;
    KVXSockImp(const KVXSockImp&) = delete;
    KVXSockImp& operator=(const KVXSockImp&) = delete;

    // 1 with a new descriptor of the type (0 TCP, 2 UDP); 0 for another type or a failure.
    virtual int32_t CreateSocket(int32_t type) = 0;
    // One step of the connect state machine; 1 exactly when this call completed the connect.
    virtual int32_t ConnectByName(const char* host, uint16_t port) = 0;
    virtual int32_t CloseSocket() = 0;
    // Readiness with no wait: mode 0 readable, 1 writable; -1 without a descriptor or for another
    // mode.
    virtual int32_t Select(int32_t mode) = 0;
    // Waits at most timeoutMs (a negative time-out: no limit) until the socket is readable, or
    // writable when forWrite, or wakeDescriptor (-1 for none) is readable. Returns the bits of what
    // is ready, 0 at the time-out, -1 on an error. Without a descriptor only the wake-up counts.
    // An error or a hang-up counts as readable and writable: the next read or write reports it.
    virtual int32_t Wait(bool forWrite, int32_t wakeDescriptor, int32_t timeoutMs);
    virtual int32_t Send(const void* data, int32_t length) = 0;
    virtual int32_t Recv(void* buffer, int32_t capacity, int32_t flags) = 0;
    // Never accepts here: 0.
    virtual int32_t Accept(char** address, uint16_t* port) = 0;
    virtual int32_t Bind(const char* address, uint16_t port) = 0;
    virtual int32_t SendTo(const void* data, int32_t length, const char* address, uint16_t port) = 0;
    virtual int32_t RecvFrom(void* buffer, int32_t capacity, char** address, uint16_t* port) = 0;
    // No server side here: 1.
    virtual int32_t Listen(int32_t backlog) = 0;
    // The error number of the last failed operation.
    virtual int32_t GetLastError() = 0;

    int32_t GetDescriptor() const { return descriptor; }
    int32_t GetSocketType() const { return socketType; }
    int32_t GetConnectState() const { return connectState.load(std::memory_order_acquire); }
    // The session resets the state before a new connect; the TLS layer sets 2 or 3.
    void SetConnectState(int32_t state) { connectState.store(state, std::memory_order_release); }
    uint64_t GetConnectStart() const { return connectStart; }

protected:
    int32_t descriptor = -1;
    int32_t socketType = -1;
    std::atomic<int32_t> connectState{kConnectIdle};
    uint64_t connectStart = 0;
    KVXHostRecordPtr hostRecord;
};

class KVXSockImpFactory {
public:
    // A new socket of this platform, owned by the caller.
    static KVXSockImp* GetSockImp();
};

// IPv4 sockets of the POSIX platform.
class KVXSockPosixImp : public KVXSockImp {
public:
    static constexpr size_t kMaxHostName = 1024;
    static constexpr size_t kCacheSize = 10;
    static constexpr uint64_t kLookupGuardMs = 2000;
    static constexpr uint64_t kLookupTimeoutMs = 10000;
    static constexpr uint64_t kConnectTimeoutMs = 30001;

    // Resolves a name to its first IPv4 address; false when it does not resolve. Runs on the
    // lookup thread and may block.
    using Resolver = bool (*)(const char* name, in_addr* address);

    KVXSockPosixImp();
    ~KVXSockPosixImp() override;

    int32_t CreateSocket(int32_t type) override;
    int32_t ConnectByName(const char* host, uint16_t port) override;
    int32_t CloseSocket() override;
    int32_t Select(int32_t mode) override;
    int32_t Send(const void* data, int32_t length) override;
    int32_t Recv(void* buffer, int32_t capacity, int32_t flags) override;
    int32_t Accept(char** address, uint16_t* port) override;
    int32_t Bind(const char* address, uint16_t port) override;
    int32_t SendTo(const void* data, int32_t length, const char* address, uint16_t port) override;
    int32_t RecvFrom(void* buffer, int32_t capacity, char** address, uint16_t* port) override;
    int32_t Listen(int32_t backlog) override;
    int32_t GetLastError() override { return lastError; }

    // The cached record of the name, or none while a lookup runs, inside the 2 s guard, or when a
    // lookup had to be started.
    static KVXHostRecordPtr GetHostByName(const char* name);

    // Process-wide lookup state, for checks.
    static bool IsLookupFlagSet();
    static size_t CachedHostCount();
    // True while a lookup thread has not ended (it may outlive its time-out).
    static bool IsLookupThreadRunning();
    // Replaces the name lookup (null restores getaddrinfo); returns the previous one.
    static Resolver SetResolver(Resolver resolver);

private:
    int32_t SetNonBlocking();
    int32_t FailConnect();
    void KeepError(int error) { lastError = error; }

    int32_t lastError = 0;
};

}  // namespace KVBaseLib
