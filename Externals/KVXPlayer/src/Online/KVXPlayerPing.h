// The player client's worker-thread base and the echo-delay probe of the lobby host. A Thread
// runs Step in a loop on its own thread until Stop. KVXPlayerPing sends ICMP echo requests from
// that thread, one every 5000 ms after a reply or a time-out, and keeps the last delay in
// milliseconds (-1 none or an error, -2 no reply within 5000 ms), which the game thread reads as
// one 32-bit value.
//
// On Linux the echo goes through an unprivileged ICMP datagram socket when the system allows one
// (the kernel then sets the identifier and delivers replies without the IP header), else a raw
// socket (the IP header's length read from the header); when neither opens, Start fails with -1.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class Thread {
public:
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // -1 when Init refuses or the thread cannot be made; 0 when running.
    int32_t Start();
    // 0 and nothing done when not running; else stops, joins and cleans up (0).
    int32_t Stop();
    bool IsStopped() const { return m_stop.load(); }

protected:
    Thread() = default;
    virtual int32_t Init() = 0;
    virtual void Step() = 0;
    virtual void Cleanup() = 0;

private:
    void Body();
    std::thread m_thread;
    std::atomic<bool> m_stop{true};
};

// The echo socket the ping uses; the system form opens an ICMP datagram or raw socket.
class PingSocket {
public:
    virtual ~PingSocket() = default;
    // False when no ICMP socket can be opened.
    virtual bool Open() = 0;
    // The dotted IPv4 address of the host; false when it does not resolve.
    virtual bool Resolve(const std::string& host, std::string& dotted) = 0;
    virtual int32_t SendTo(const uint8_t* data, int32_t length, const std::string& dotted) = 0;
    // -1 error, 0 nothing waiting, 1 readable; never waits.
    virtual int32_t Poll() = 0;
    // The datagram's ICMP message (the IP header removed) and its TTL (-1 when unknown); -1 on
    // error.
    virtual int32_t Receive(uint8_t* buffer, int32_t capacity, int32_t* ttl, std::string* sender) = 0;
    // The identifier replies carry: the kernel's for a datagram socket, else the one sent.
    virtual uint16_t ReplyIdentifier(uint16_t sent) const = 0;
};

std::unique_ptr<PingSocket> MakeSystemPingSocket();

// The Internet checksum (RFC 1071) over the bytes.
uint16_t XPlayerInternetChecksum(const uint8_t* data, size_t length);

class KVXPlayerPing : public Thread {
public:
    static constexpr int32_t kRequestBytes = 48;
    static constexpr int32_t kReplyLimitMs = 5000;
    static constexpr int32_t kPauseMs = 5000;
    static constexpr uint16_t kIdentifier = 123;
    static constexpr int32_t kReceiveBytes = 324;

    enum StateValue : int32_t { kIdle = 1, kResolving = 2, kSending = 3, kWaiting = 4, kPausing = 5 };

    // Without a socket, the system's.
    KVXPlayerPing(const char* host, int32_t port, std::unique_ptr<PingSocket> socket = nullptr);
    ~KVXPlayerPing() override;

    int32_t GetResult() const { return m_result.load(std::memory_order_acquire); }
    int32_t GetState() const { return m_state; }
    const std::string& GetTargetAddress() const { return m_target; }
    // The last request built (for its layout).
    const uint8_t* GetRequest() const { return m_request; }

    // The process-wide sequence counter's next value.
    static uint16_t PeekNextSequence();

    int32_t Init() override;
    // One step of the state machine, then a 1 ms sleep.
    void Step() override;
    void Cleanup() override;
    // The state machine step without the sleep (tests drive it on a replaced clock).
    void Advance();

private:
    void BuildRequest();
    void Pause();
    void Wait();

    std::string m_host;
    bool m_hasHost = false;
    std::string m_target;
    int32_t m_port = 0;
    std::unique_ptr<PingSocket> m_socket;
    std::atomic<int32_t> m_result{-1};
    int32_t m_state = kIdle;
    uint32_t m_replyStart = 0;
    uint32_t m_pauseStart = 0;
    uint16_t m_identifier = kIdentifier;
    uint16_t m_sequence = 0;
    uint8_t m_request[kRequestBytes] = {};
};
