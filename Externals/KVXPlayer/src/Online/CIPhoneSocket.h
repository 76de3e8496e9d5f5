// The player client's platform socket, built on IPv4 POSIX sockets. Implements: non-blocking
// connects advanced one step per call (Connect and ConnectByName give up after 30000 ms,
// ConnectTo waits without limit; a connected socket blocks again), zero-wait readiness polls,
// name lookups that never block the caller (each runs on a short-lived thread of its own;
// ConnectByName gives up after 10000 ms of failures), TCP, UDP and ICMP sockets, datagrams,
// broadcast, bind (a bounded number of ports), listen and accept, and the local address from the
// interface list. Sends never raise SIGPIPE and never wait. Logs go through XPlayerDebugPrint,
// request texts redacted.
#pragma once

#include "Online/KVXPlayerSocket.h"

#include <functional>
#include <string>
#include <vector>

class CIPhoneSocket : public KVXPlayerSocket {
public:
    static constexpr size_t kMaxHostName = 1024;
    static constexpr uint32_t kConnectLimitMs = 30000;
    // Bind tries this many ports from the first one before it gives up.
    static constexpr int32_t kBindAttempts = 64;

    // Resolves a name to its first IPv4 address; false when it does not resolve. Runs on a
    // lookup thread and may block.
    using Resolver = bool (*)(const char* name, in_addr* address);
    // Replaces the name lookup (null restores getaddrinfo); returns the previous one.
    static Resolver SetResolver(Resolver resolver);

    // One entry of the interface list.
    struct Interface {
        std::string name;
        bool up = false;
        std::string address;
    };
    // Replaces the interface list (an empty function restores the system's getifaddrs); the
    // source returns false when the list cannot be read.
    static void SetInterfaceSource(std::function<bool(std::vector<Interface>&)> source);

    CIPhoneSocket(const char* hostName, int32_t port, KVXPlayerSocketObserver* observer);
    ~CIPhoneSocket() override;

    int32_t GetLocalIPAddress(char* out, size_t size) override;
    KVXPlayerHostEntryPtr GetHostByName(const char* name) override;
    int32_t GetHostName(char** out) override;
    int32_t CreateSocket() override;
    int32_t GetLastError() override { return m_lastError; }
    int32_t SetNonBlocking() override;
    int32_t Connect() override;
    int32_t ConnectByName(const char* hostName, int32_t port) override;
    int32_t CloseSocket() override;
    int32_t Select(int32_t mode) override;
    int32_t Send(const void* data, int32_t length) override;
    int32_t Recv(void* buffer, int32_t capacity) override;
    bool IsSet() override { return m_isSet; }
    KVXPlayerSocket* Accept() override;
    int32_t Bind(const char* address, int32_t port) override;
    int32_t SendTo(const void* data, int32_t length, const char* address, int32_t port) override;
    int32_t RecvFrom(void* buffer, int32_t capacity) override;
    int32_t RecvFromUnkownIP(void* buffer, int32_t capacity, char** address, int32_t* port) override;
    int32_t Listen(int32_t backlog) override;
    int32_t ConnectTo(const char* address, int32_t port) override;
    int32_t CreateTCPSocket() override;
    int32_t CreateUDPSocket() override;
    int32_t CreateICMPSocket() override;
    const char* GetLocalHostAddress() override;
    int32_t GetLocalPort() override;
    int32_t SetBroadcast() override;
    int32_t SendBroadcast(const void* data, int32_t length, int32_t port) override;

    // True while a lookup thread of any socket has not ended.
    static bool IsLookupRunning();

protected:
    struct Lookup;
    enum class ConnectForm { Entry, Name, Address };
    int32_t StepConnect(ConnectForm form, const sockaddr_in& address, bool timed);
    int32_t EndAttempt();
    int32_t MakeSocket(int type, int protocol, int32_t kind);
    void KeepError(int error) { m_lastError = error; }

    int32_t m_lastError = 0;
    bool m_isSet = false;
    std::shared_ptr<Lookup> m_lookup;
    std::string m_localHostAddress;
};

// The platform's host lookup of a name, as is (blocking); none when it does not resolve.
KVXPlayerHostEntryPtr XPlayerLookupHost(const char* name);
