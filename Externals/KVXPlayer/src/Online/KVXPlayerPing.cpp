#include "Online/KVXPlayerPing.h"

#include "Online/XPlayerUtils.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

// ---- Thread ----

Thread::~Thread() {
    if (m_thread.joinable()) {
        m_stop = true;
        m_thread.join();
    }
}

int32_t Thread::Start() {
    if (m_thread.joinable()) return -1;
    if (Init() < 0) return -1;
    m_stop = false;
    try {
        m_thread = std::thread([this] { Body(); });
    } catch (...) {
        m_stop = true;
        return -1;
    }
    return 0;
}

int32_t Thread::Stop() {
    if (m_stop.load()) return 0;
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    Cleanup();
    return 0;
}

void Thread::Body() {
    XPlayerDebugPrint("PthredSelf: %d\n", static_cast<int32_t>(::gettid()));
    while (!m_stop.load()) Step();
}

// ---- Checksum ----

uint16_t XPlayerInternetChecksum(const uint8_t* data, size_t length) {
    uint32_t sum = 0;
    size_t i = 0;
    // Words in the machine's own order: the sum is byte-order independent when stored back alike.
    for (; i + 1 < length; i += 2) {
        uint16_t word;
        std::memcpy(&word, data + i, 2);
        sum += word;
    }
    if (i < length) {
        uint16_t word = 0;
        std::memcpy(&word, data + i, 1);
        sum += word;
    }
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// ---- System socket ----

namespace {

std::atomic<uint16_t> g_sequence{1};

class SystemPingSocket : public PingSocket {
public:
    ~SystemPingSocket() override {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Open() override {
        if (m_fd >= 0) return true;
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        m_datagram = m_fd >= 0;
        if (m_fd < 0) m_fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (m_fd < 0) XPlayerDebugPrint("KVXPlayerPing: no ICMP socket\n");
        return m_fd >= 0;
    }
    bool Resolve(const std::string& host, std::string& dotted) override {
        in_addr address{};
        if (inet_pton(AF_INET, host.c_str(), &address) != 1) {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            addrinfo* found = nullptr;
            if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
            address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
            ::freeaddrinfo(found);
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address, text, sizeof text);
        dotted = text;
        return true;
    }
    int32_t SendTo(const uint8_t* data, int32_t length, const std::string& dotted) override {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        if (m_fd < 0 || inet_pton(AF_INET, dotted.c_str(), &to.sin_addr) != 1) return -1;
        ssize_t sent = ::sendto(m_fd, data, static_cast<size_t>(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to),
                                sizeof to);
        if (sent >= 0 && m_datagram) {
            sockaddr_in local{};
            socklen_t size = sizeof local;
            if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &size) == 0) m_kernelId = ntohs(local.sin_port);
        }
        return static_cast<int32_t>(sent);
    }
    int32_t Poll() override {
        if (m_fd < 0) return -1;
        pollfd p{m_fd, POLLIN, 0};
        int rc = ::poll(&p, 1, 0);
        return rc < 0 ? -1 : (rc > 0 ? 1 : 0);
    }
    int32_t Receive(uint8_t* buffer, int32_t capacity, int32_t* ttl, std::string* sender) override {
        uint8_t datagram[KVXPlayerPing::kReceiveBytes];
        sockaddr_in from{};
        socklen_t size = sizeof from;
        ssize_t got = ::recvfrom(m_fd, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (got < 0) return -1;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        if (sender) *sender = text;
        size_t header = 0;
        if (ttl) *ttl = -1;
        if (!m_datagram) {
            if (got < 20) return 0;
            header = static_cast<size_t>(datagram[0] & 0x0f) * 4;
            if (header < 20 || header > static_cast<size_t>(got)) return 0;
            if (ttl) *ttl = datagram[8];
        }
        size_t count = std::min(static_cast<size_t>(got) - header, static_cast<size_t>(capacity));
        std::memcpy(buffer, datagram + header, count);
        return static_cast<int32_t>(count);
    }
    uint16_t ReplyIdentifier(uint16_t sent) const override { return m_datagram ? m_kernelId : sent; }

private:
    int m_fd = -1;
    bool m_datagram = false;
    uint16_t m_kernelId = 0;
};

void PutNative16(uint8_t* at, uint16_t value) { std::memcpy(at, &value, 2); }
uint16_t GetNative16(const uint8_t* at) {
    uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
}

}  // namespace

std::unique_ptr<PingSocket> MakeSystemPingSocket() { return std::make_unique<SystemPingSocket>(); }

// ---- KVXPlayerPing ----

KVXPlayerPing::KVXPlayerPing(const char* host, int32_t port, std::unique_ptr<PingSocket> socket)
    : m_host(host ? host : ""), m_hasHost(host != nullptr), m_port(port),
      m_socket(socket ? std::move(socket) : MakeSystemPingSocket()) {}

KVXPlayerPing::~KVXPlayerPing() { Stop(); }

uint16_t KVXPlayerPing::PeekNextSequence() { return g_sequence.load(); }

int32_t KVXPlayerPing::Init() {
    if (!m_hasHost || m_host.empty() || m_port < 0) return -1;
    if (!m_socket->Open()) return -1;
    m_state = kResolving;
    m_result = 0;
    return 0;
}

void KVXPlayerPing::Cleanup() {
    m_state = kIdle;
    m_result = 0;
}

void KVXPlayerPing::Step() {
    Advance();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void KVXPlayerPing::BuildRequest() {
    std::memset(m_request, 0, sizeof m_request);
    m_request[0] = 8;
    m_request[1] = 0;
    m_sequence = g_sequence.fetch_add(1);
    PutNative16(m_request + 4, m_identifier);
    PutNative16(m_request + 6, m_sequence);
    uint32_t now = XPlayerGetTime();
    std::memcpy(m_request + 12, &now, 4);
    for (int i = 0; i < 32; ++i) m_request[16 + i] = static_cast<uint8_t>(0x20 + i);
    PutNative16(m_request + 2, XPlayerInternetChecksum(m_request, sizeof m_request));
}

void KVXPlayerPing::Pause() {
    m_pauseStart = XPlayerGetTime();
    m_state = kPausing;
}

void KVXPlayerPing::Wait() {
    int32_t ready = m_socket->Poll();
    if (ready < 0) {
        m_result = -1;
        Pause();
        return;
    }
    if (ready == 0) {
        if (XPlayerElapsed(m_replyStart) >= static_cast<uint32_t>(kReplyLimitMs)) {
            XPlayerDebugPrint("TimeOut\n");
            m_pauseStart = XPlayerGetTime();
            m_result = -2;
            m_state = kSending;
        }
        return;
    }
    uint8_t reply[kReceiveBytes];
    int32_t ttl = -1;
    std::string sender;
    int32_t got = m_socket->Receive(reply, sizeof reply, &ttl, &sender);
    if (got < 0) {
        m_result = -1;
        return;
    }
    // Type, code, checksum, identifier, sequence, 4 bytes, the echoed send time.
    if (got < 16) return;
    uint16_t identifier = GetNative16(reply + 4);
    if (identifier != m_socket->ReplyIdentifier(m_identifier) || reply[0] != 0) {
        XPlayerDebugPrint("recv icmp packet from %s type=%d code=%d\n", sender.c_str(), reply[0], reply[1]);
        return;
    }
    uint32_t sent;
    std::memcpy(&sent, reply + 12, 4);
    int32_t delay = static_cast<int32_t>(XPlayerGetTime() - sent);
    int32_t sequence = GetNative16(reply + 6);
    if (delay < 1)
        XPlayerDebugPrint("\nReply from: %s: bytes=%d seq:%d time<1ms\n", m_target.c_str(), 32, sequence);
    else
        XPlayerDebugPrint("\nReply from: %s: bytes=%d seq:%d TTL=%d time=%dms\n", m_target.c_str(), 32, sequence, ttl,
                          delay);
    // The result is read on other threads: it goes out after the line that announces it.
    m_result = delay;
    Pause();
}

void KVXPlayerPing::Advance() {
    switch (m_state) {
    case kResolving: {
        std::string dotted;
        if (!m_socket->Resolve(m_host, dotted)) return;
        m_target = dotted;
        m_state = kSending;
        [[fallthrough]];
    }
    case kSending:
        BuildRequest();
        if (m_socket->SendTo(m_request, kRequestBytes, m_target) < 0) {
            m_result = -1;
            Pause();
            return;
        }
        m_state = kWaiting;
        m_replyStart = XPlayerGetTime();
        [[fallthrough]];
    case kWaiting:
        Wait();
        return;
    case kPausing:
        if (XPlayerElapsed(m_pauseStart) >= static_cast<uint32_t>(kPauseMs)) m_state = kSending;
        return;
    default:
        return;
    }
}
