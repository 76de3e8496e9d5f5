#include "KVXPlayerSocket.h"

#include "KVLivePort.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

namespace kvlive {

namespace {

std::mutex g_cacheLock;
std::vector<HostCacheEntry> g_cache;
size_t g_cacheOldest = 0;

bool SystemResolve(const char* name, in_addr* address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &result) != 0 || !result) return false;
    bool ok = false;
    for (addrinfo* a = result; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr) {
            *address = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr;
            ok = true;
            break;
        }
    }
    freeaddrinfo(result);
    return ok;
}

std::atomic<HostResolver> g_resolver{nullptr};

// The length announced in a complete header block (any letter case); -1 when none, -2 when the
// value is not a plain decimal number below 2^31.
int64_t ContentLengthOf(std::string_view header) {
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find("\r\n", at);
        std::string_view line = header.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? header.size() : end + 2;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = line.substr(0, colon);
        static constexpr std::string_view kName = "content-length";
        if (key.size() != kName.size()) continue;
        bool same = true;
        for (size_t i = 0; i < key.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(key[i])) != kName[i]) same = false;
        if (!same) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        if (value.empty() || value.size() > 10) return -2;
        int64_t n = 0;
        for (char c : value) {
            if (c < '0' || c > '9') return -2;
            n = n * 10 + (c - '0');
        }
        return n > INT32_MAX ? -2 : n;
    }
    return -1;
}

}  // namespace

void HostCacheClear() {
    std::lock_guard<std::mutex> guard(g_cacheLock);
    g_cache.clear();
    g_cacheOldest = 0;
}

std::optional<HostCacheEntry> HostCacheFind(const std::string& name) {
    std::lock_guard<std::mutex> guard(g_cacheLock);
    for (const HostCacheEntry& e : g_cache)
        if (e.name == name) return e;
    return std::nullopt;
}

void HostCacheAdd(const std::string& name, const void* address, size_t length) {
    HostCacheEntry entry{name, std::vector<uint8_t>(static_cast<const uint8_t*>(address),
                                                    static_cast<const uint8_t*>(address) + length)};
    std::lock_guard<std::mutex> guard(g_cacheLock);
    for (HostCacheEntry& e : g_cache) {
        if (e.name == name) {
            e = std::move(entry);
            return;
        }
    }
    if (g_cache.size() < kHostCacheSize) {
        g_cache.push_back(std::move(entry));
    } else {
        g_cache[g_cacheOldest] = std::move(entry);
        g_cacheOldest = (g_cacheOldest + 1) % kHostCacheSize;
    }
}

size_t HostCacheCount() {
    std::lock_guard<std::mutex> guard(g_cacheLock);
    return g_cache.size();
}

HostResolver SetHostResolver(HostResolver resolver) { return g_resolver.exchange(resolver); }

void HostLookupThread(std::shared_ptr<HostLookupRequest> request) {
    request->busy = true;
    if (!request->cancelled) {
        HostResolver resolver = g_resolver.load();
        in_addr address{};
        bool ok = resolver ? resolver(request->name.c_str(), &address) : SystemResolve(request->name.c_str(), &address);
        if (ok && !request->cancelled) {
            // The line goes out before the entry: a socket that finds the name in the cache (on
            // another thread) may rely on the line being there already.
            PortPrint("GetHostByName() - Add %s \n", request->name.c_str());
            HostCacheAdd(request->name, &address, sizeof address);
        }
    }
    request->busy = false;
}

void SocketLayerStart() { HostCacheClear(); }

// ---- Reply reading ----

void KVXPlayerReplyReader::Reset() {
    m_content.clear();
    m_headerPending = true;
    m_expected = -1;
    m_status = Status::NeedMore;
    m_error.clear();
}

KVXPlayerReplyReader::Status KVXPlayerReplyReader::Fail(const char* reason) {
    m_error = reason;
    m_content.clear();
    m_status = Status::Failed;
    return m_status;
}

std::string KVXPlayerReplyReader::TakeBody() {
    std::string body;
    body.swap(m_content);
    return body;
}

KVXPlayerReplyReader::Status KVXPlayerReplyReader::Feed(const char* data, size_t length) {
    if (m_status != Status::NeedMore) return m_status;
    if (m_headerPending) {
        // The end may straddle the previous piece.
        size_t from = m_content.size() > 3 ? m_content.size() - 3 : 0;
        m_content.append(data, length);
        size_t end = m_content.find("\r\n\r\n", from);
        if (end == std::string::npos) {
            if (m_content.size() > kHeaderLimit) return Fail("header over 64 KiB");
            return m_status;
        }
        if (end + 4 > kHeaderLimit) return Fail("header over 64 KiB");
        int64_t announced = ContentLengthOf(std::string_view(m_content).substr(0, end + 2));
        if (announced == -2) return Fail("malformed Content-Length");
        if (announced > static_cast<int64_t>(m_limit)) return Fail("Content-Length over the limit");
        m_expected = announced;
        m_content.erase(0, end + 4);
        m_headerPending = false;
    } else {
        m_content.append(data, length);
    }
    if (m_content.size() > m_limit) return Fail("body over the limit");
    if (m_expected >= 0 && m_content.size() >= static_cast<size_t>(m_expected)) {
        m_content.resize(static_cast<size_t>(m_expected));
        m_status = Status::Complete;
    }
    return m_status;
}

KVXPlayerReplyReader::Status KVXPlayerReplyReader::AtClose(bool failedReceive) {
    if (m_status != Status::NeedMore) return m_status;
    if (failedReceive) return Fail("receive failed");
    if (m_headerPending) return Fail(m_content.empty() ? "closed before a reply" : "closed inside the header");
    if (m_expected < 0) return Fail("closed without Content-Length");
    return Fail("closed before the announced length");
}

// ---- The state machine ----

KVXPlayerSocket::KVXPlayerSocket(const char* hostName, int32_t port, KVXPlayerSocketObserver* observer)
    : m_port(port), m_hostName(hostName ? hostName : ""), m_observer(observer) {}

KVXPlayerSocket::~KVXPlayerSocket() = default;

void KVXPlayerSocket::Adopt(int32_t descriptor, const std::string& peerAddress, int32_t peerPort) {
    m_socket = descriptor;
    m_peerAddress = peerAddress;
    m_peerPort = peerPort;
    m_kind = kKindTcp;
}

void KVXPlayerSocket::Start() {
    // A descriptor an abandoned exchange left open is closed first.
    if (m_socket >= 0) CloseSocket();
    std::memset(m_recvBuffer, 0, sizeof m_recvBuffer);
    m_state = kLookUp;
    m_host.reset();
    m_socket = -1;
    m_connecting = kConnectNone;
    m_lookupTried = false;
    m_reply.Reset();
    m_sent = 0;
    m_failure.clear();
}

void KVXPlayerSocket::Close() {
    if (m_state == kIdle || m_state == kDone || m_state == kError) return;
    m_state = kClosed;
    CloseSocket();
}

void KVXPlayerSocket::Fail(const std::string& reason) {
    PortPrint("XSocket::Run() err = %d \n", GetLastError());
    m_failure = reason.empty() ? "socket error" : reason;
    CloseSocket();
    m_state = kError;
    m_reply.Reset();
}

void KVXPlayerSocket::Run() {
    switch (m_state) {
    case kIdle:
    case kError:
    case kClosed:
        PortPrint("KVXPlayerSocket::Run(): m_state is: %d, quit Run()!!", m_state);
        return;
    case kDone:
        return;
    case kLookUp: {
        if (!m_host) {
            std::optional<HostCacheEntry> cached = HostCacheFind(m_hostName);
            if (cached) {
                PortPrint("GetHostByName() Existed %s \n", m_hostName.c_str());
                m_host = std::move(cached);
            } else if (!m_lookupTried) {
                m_lookupStart = PortMonotonicMs();
                m_lookupTried = true;
                m_host = GetHostByName(m_hostName.c_str());
            }
        }
        if (!m_host) {
            if (PortMonotonicMs() - m_lookupStart > kLookupLimitMs) Fail("host not resolved");
            return;
        }
        if (CreateSocket()) {
            m_state = kConnecting;
        } else {
            PortPrint("XSocket::Run() err = %d \n", GetLastError());
            m_failure = "socket not created";
            m_state = kError;
        }
        return;
    }
    case kConnecting: {
        int32_t connected = Connect();
        if (connected == 1) {
            PortPrint("XSocket::Run(): Connected \n");
            m_state = kSending;
            m_connecting = kConnectNone;
        } else if (m_connecting == kConnectInProgress) {
            PortPrint("XSocket::Run(): Connecting... \n");
        } else {
            m_connecting = kConnectNone;
            Fail(m_failure.empty() ? "connect failed" : m_failure);
        }
        return;
    }
    case kSending: {
        const char* data = m_observer ? m_observer->GetSendData() : nullptr;
        int32_t length = m_observer ? m_observer->GetSendLength() : 0;
        if (!data || length < 0) {
            Fail("nothing to send");
            return;
        }
        // The connected socket blocks, so the loop ends when every byte is taken or a send fails.
        while (m_sent < static_cast<size_t>(length)) {
            int32_t n = Send(data + m_sent, length - static_cast<int32_t>(m_sent));
            if (n < 0) {
                Fail("send failed");
                return;
            }
            if (n == 0) return;
            m_sent += static_cast<size_t>(n);
        }
        PortPrint("XSocket::Run(): Send successful. \n");
        m_recvBuffer[kReceiveSize] = '\0';
        m_reply.Reset();
        m_state = kReceiving;
        return;
    }
    case kReceiving: {
        if (Select(0) <= 0) return;
        PortPrint("XSocket::Run(): Have someting to receive. \n");
        std::memset(m_recvBuffer, 0, sizeof m_recvBuffer);
        int32_t n = Recv(m_recvBuffer, kReceiveSize);
        KVXPlayerReplyReader::Status status =
            n <= 0 ? m_reply.AtClose(n < 0) : m_reply.Feed(m_recvBuffer, static_cast<size_t>(n));
        if (status == KVXPlayerReplyReader::Status::Failed) {
            PortPrint("XSocket::Run(): reply refused: %s\n", m_reply.Error().c_str());
            Fail(m_reply.Error());
        } else if (status == KVXPlayerReplyReader::Status::Complete) {
            m_state = kComplete;
        }
        return;
    }
    case kComplete: {
        PortPrint("XSocket::Run(): Close connection \n");
        CloseSocket();
        std::string body = m_reply.TakeBody();
        m_state = kDone;
        if (m_observer) m_observer->OnReceive(body.data(), static_cast<int32_t>(body.size()));
        return;
    }
    default:
        return;
    }
}

// ---- POSIX side ----

CIPhoneSocket::CIPhoneSocket(const char* hostName, int32_t port, KVXPlayerSocketObserver* observer)
    : KVXPlayerSocket(hostName, port, observer) {}

CIPhoneSocket::~CIPhoneSocket() {
    JoinLookup();
    CloseSocket();
}

void CIPhoneSocket::JoinLookup() {
    if (m_lookup) m_lookup->cancelled = true;
    if (m_lookupThread.joinable()) m_lookupThread.join();
}

int32_t CIPhoneSocket::GetLocalAddress(std::string& out) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        if (std::strcmp(text, "127.0.0.1") != 0) out = text;
    }
    freeifaddrs(list);
    return 1;
}

std::optional<HostCacheEntry> CIPhoneSocket::GetHostByName(const char* name) {
    if (!name || std::strlen(name) > kMaxHostName) return std::nullopt;
    // A dotted address needs no lookup.
    in_addr dotted{};
    if (inet_pton(AF_INET, name, &dotted) == 1) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&dotted);
        return HostCacheEntry{name, std::vector<uint8_t>(bytes, bytes + sizeof dotted)};
    }
    if (std::optional<HostCacheEntry> cached = HostCacheFind(name)) {
        PortPrint("GetHostByName() Existed %s \n", name);
        return cached;
    }
    if (IsLookupBusy()) return std::nullopt;
    if (m_lookupThread.joinable()) m_lookupThread.join();
    m_lookupStart = PortMonotonicMs();
    m_lookup = std::make_shared<HostLookupRequest>();
    m_lookup->name = name;
    m_lookup->busy = true;
    m_lookupThread = std::thread(HostLookupThread, m_lookup);
    ++m_lookupsStarted;
    return std::nullopt;
}

int32_t CIPhoneSocket::GetHostName(std::string& out) {
    char name[256] = {};
    if (gethostname(name, 255) != 0) return -1;
    out = name;
    return 0;
}

int32_t CIPhoneSocket::CreateSocket() {
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    if (m_socket < 0) {
        m_lastError = errno;
        PortPrint("CWin32Socket::CreateSocket() error [%d] \n", m_lastError);
        m_state = kError;
        return 0;
    }
    m_kind = kKindTcp;
    return 1;
}

int32_t CIPhoneSocket::SetNonBlocking() {
    int flags = m_socket >= 0 ? fcntl(m_socket, F_GETFL, 0) : -1;
    if (flags < 0 || fcntl(m_socket, F_SETFL, flags | O_NONBLOCK) != 0) {
        m_lastError = errno;
        PortPrint("CIPhoneSocket::SetNonBlocking() err = %d \n", m_lastError);
        CloseSocket();
        m_state = kError;
        return 0;
    }
    return 1;
}

int32_t CIPhoneSocket::FailConnect() {
    CloseSocket();
    m_state = kError;
    m_connecting = kConnectFailed;
    return 0;
}

int32_t CIPhoneSocket::StepConnect(const sockaddr_in& address, bool timed, const char* unblockLog,
                                   const char* errorLog) {
    if (m_connecting == kConnectNone) {
        if (!SetNonBlocking()) {
            PortPrint(unblockLog);
            return FailConnect();
        }
        if (connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
            errno != EINPROGRESS) {
            m_lastError = errno;
            PortPrint(errorLog, m_lastError);
            return FailConnect();
        }
        m_connecting = kConnectInProgress;
        if (timed) m_connectStart = PortMonotonicMs();
        return 0;
    }
    if (m_connecting != kConnectInProgress) return 0;
    int32_t ready = Select(1);
    if (ready < 0) return FailConnect();
    if (ready == 0) {
        if (timed && PortMonotonicMs() - m_connectStart >= kConnectLimitMs) {
            m_failure = "connect timed out";
            return FailConnect();
        }
        return 0;
    }
    int pending = 0;
    socklen_t size = sizeof pending;
    if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &pending, &size) != 0 || pending != 0) {
        m_lastError = pending ? pending : errno;
        PortPrint(errorLog, m_lastError);
        return FailConnect();
    }
    int flags = fcntl(m_socket, F_GETFL, 0);
    if (flags < 0 || fcntl(m_socket, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        m_lastError = errno;
        return FailConnect();
    }
    m_connecting = kConnectDone;
    return 1;
}

int32_t CIPhoneSocket::Connect() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    if (m_connecting == kConnectNone) {
        if (!m_host || m_host->address.size() != sizeof address.sin_addr) return FailConnect();
        std::memcpy(&address.sin_addr, m_host->address.data(), sizeof address.sin_addr);
    }
    return StepConnect(address, true, "CIPhoneSocket::Connect() err : can not set unblock!!!\n",
                       "CIPhoneSocket::Connect() err = %d \n");
}

int32_t CIPhoneSocket::ConnectByName(const char* name) {
    if (m_connecting == kConnectNone && !m_host) {
        if (!m_lookupTried) {
            m_lookupTried = true;
            m_lookupStart = PortMonotonicMs();
        }
        m_host = GetHostByName(name);
        if (!m_host) {
            if (PortMonotonicMs() - m_lookupStart >= 10000) {
                PortPrint("CIPhoneSocket::ConnectByName(): GetHostByName() err = %d \n", m_lastError);
                return FailConnect();
            }
            return 0;
        }
    }
    if (m_socket < 0 && m_connecting == kConnectNone && !CreateSocket()) return FailConnect();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    if (m_host && m_host->address.size() == sizeof address.sin_addr)
        std::memcpy(&address.sin_addr, m_host->address.data(), sizeof address.sin_addr);
    return StepConnect(address, true, "CIPhoneSocket::ConnectByName(): SetNonBlocking() err : can not set unblock!!!\n",
                       "CIPhoneSocket::ConnectByName: connect() err = %d \n");
}

int32_t CIPhoneSocket::ConnectTo(const char* text, int32_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (m_connecting == kConnectNone && (!text || inet_pton(AF_INET, text, &address.sin_addr) != 1))
        return FailConnect();
    return StepConnect(address, false, "CIPhoneSocket::ConnectTo() err : can not set unblock!!!\n",
                       "CIPhoneSocket::Connect() err = %d \n");
}

int32_t CIPhoneSocket::CloseSocket() {
    if (m_socket >= 0) {
        PortPrint("CloseSocket() [%d]\n", m_socket);
        close(m_socket);
        m_socket = -1;
    }
    return 1;
}

int32_t CIPhoneSocket::Select(int32_t mode) {
    m_isSet = false;
    if (m_socket < 0 || (mode != 0 && mode != 1)) return -1;
    pollfd p{m_socket, static_cast<short>(mode == 1 ? POLLOUT : POLLIN), 0};
    int n = poll(&p, 1, 0);
    if (n < 0) {
        m_lastError = errno;
        return -1;
    }
    // A hang-up or error counts as ready: the next receive or option read tells which.
    m_isSet = n > 0;
    return n;
}

int32_t CIPhoneSocket::Send(const char* data, int32_t length) {
    if (m_socket < 0 || !data || length < 0) return -1;
    ssize_t n = send(m_socket, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (n < 0) m_lastError = errno;
    if (n < 1024)
        PortPrint("CIPhoneSocket::Send() [time:%d]\n[%d] %s\n", PortGetTimeMs(), static_cast<int>(n),
                  std::string(data, static_cast<size_t>(std::max<ssize_t>(n, 0))).c_str());
    else
        PortPrint("CIPhoneSocket::Send() [time:%d]\n[%d]\n", PortGetTimeMs(), static_cast<int>(n));
    return static_cast<int32_t>(n);
}

int32_t CIPhoneSocket::Recv(char* buffer, int32_t size) {
    if (m_socket < 0 || !buffer || size <= 0) return -1;
    ssize_t n = recv(m_socket, buffer, static_cast<size_t>(size), 0);
    if (n < 0) m_lastError = errno;
    if (n >= 0 && n <= 923)
        PortPrint("CWin32Socket::Recv() [time:%d]\n[%d] %s\n", PortGetTimeMs(), static_cast<int>(n),
                  std::string(buffer, static_cast<size_t>(n)).c_str());
    return static_cast<int32_t>(n);
}

KVXPlayerSocket* CIPhoneSocket::Accept() {
    if (m_socket < 0) return nullptr;
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    int fd = accept(m_socket, reinterpret_cast<sockaddr*>(&peer), &size);
    if (fd < 0) {
        m_lastError = errno;
        return nullptr;
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    auto* s = new CIPhoneSocket(nullptr, 0, nullptr);
    s->Adopt(fd, text, ntohs(peer.sin_port));
    return s;
}

int32_t CIPhoneSocket::Bind(const char* text, int32_t port) {
    if (m_socket < 0) return -1;
    int on = 1;
    setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (text && inet_pton(AF_INET, text, &address.sin_addr) != 1) return -1;
    for (int32_t i = 0; i < kBindAttempts && port + i <= 65535; ++i) {
        address.sin_port = htons(static_cast<uint16_t>(port + i));
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return port + i;
        m_lastError = errno;
    }
    return -1;
}

int32_t CIPhoneSocket::SendTo(const char* data, int32_t length, const char* text, int32_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (m_socket < 0 || !data || length < 0 || !text || inet_pton(AF_INET, text, &address.sin_addr) != 1) return -1;
    ssize_t n = sendto(m_socket, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                       reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (n < 0) m_lastError = errno;
    PortPrint("CIPhoneSocket::SendTo()\n [%s:%d] [%d] %s\n", text, port, static_cast<int>(n),
              std::string(data, static_cast<size_t>(length)).c_str());
    return static_cast<int32_t>(n);
}

int32_t CIPhoneSocket::RecvFrom(char* buffer, int32_t size, const char* text, int32_t port) {
    if (m_socket < 0 || !buffer || size <= 0) return -1;
    ssize_t n = recvfrom(m_socket, buffer, static_cast<size_t>(size), MSG_DONTWAIT, nullptr, nullptr);
    if (n < 0) {
        m_lastError = errno;
        PortPrint("CIPhoneSocket::RecvFrom() [%s:%d] last error = [%d]\n", text ? text : "", port, m_lastError);
    } else {
        PortPrint("CIPhoneSocket::RecvFrom()\n [%s:%d] [%d] %s\n", text ? text : "", port, static_cast<int>(n),
                  std::string(buffer, static_cast<size_t>(n)).c_str());
    }
    return static_cast<int32_t>(n);
}

int32_t CIPhoneSocket::RecvFromAny(char* buffer, int32_t size, std::string& text, int32_t& port) {
    if (m_socket < 0 || !buffer || size <= 0) return -1;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t n = recvfrom(m_socket, buffer, static_cast<size_t>(size), MSG_DONTWAIT,
                         reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) {
        m_lastError = errno;
        return -1;
    }
    char out[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, out, sizeof out);
    text = out;
    port = ntohs(from.sin_port);
    return static_cast<int32_t>(n);
}

int32_t CIPhoneSocket::Listen(int32_t backlog) {
    if (m_socket < 0 || listen(m_socket, backlog) != 0) {
        m_lastError = errno;
        PortPrint("Listen failed!\n");
        return 0;
    }
    return 1;
}

int32_t CIPhoneSocket::CreateTcpSocket() {
    CloseSocket();
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    if (m_socket < 0) {
        m_lastError = errno;
        return 0;
    }
    m_kind = kKindTcp;
    return 1;
}

int32_t CIPhoneSocket::CreateUdpSocket() {
    CloseSocket();
    m_socket = socket(AF_INET, SOCK_DGRAM, 0);
    if (m_socket < 0) {
        m_lastError = errno;
        return 0;
    }
    m_kind = kKindUdp;
    return 1;
}

std::string CIPhoneSocket::GetLocalIP() {
    std::string name;
    in_addr address{};
    if (GetHostName(name) != 0 || !SystemResolve(name.c_str(), &address)) return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

int32_t CIPhoneSocket::GetLocalPort() {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (m_socket < 0 || getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return -1;
    return ntohs(address.sin_port);
}

int32_t CIPhoneSocket::SetBroadcast() {
    int on = 1;
    if (m_socket < 0 || setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        m_lastError = errno;
        PortPrint("CIPhoneSocket::SetBroadcast() last error = [%d]\n", m_lastError);
        return 0;
    }
    return 1;
}

int32_t CIPhoneSocket::SendBroadcast(const char* data, int32_t length, int32_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    if (m_socket < 0 || !data || length < 0) return -1;
    ssize_t n = sendto(m_socket, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                       reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (n < 0) {
        m_lastError = errno;
        PortPrint("CIPhoneSocket::SendBroadcast() [%d] last error = [%d]\n", port, m_lastError);
    } else {
        PortPrint("CIPhoneSocket::SendBroadcast() [%d] [%d] %s\n", port, static_cast<int>(n),
                  std::string(data, static_cast<size_t>(length)).c_str());
    }
    return static_cast<int32_t>(n);
}

}  // namespace kvlive
