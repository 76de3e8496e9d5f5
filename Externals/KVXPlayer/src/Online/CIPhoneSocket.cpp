#include "Online/CIPhoneSocket.h"

#include "Online/XPlayerUtils.h"
#include "BaseLib/RequestRedaction.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr size_t kShownData = 4095;

bool ResolveWithGetaddrinfo(const char* name, in_addr* address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &result) != 0 || !result) return false;
    bool found = false;
    for (addrinfo* a = result; a && !found; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr) {
            *address = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr;
            found = true;
        }
    }
    freeaddrinfo(result);
    return found;
}

std::atomic<CIPhoneSocket::Resolver> g_resolver{&ResolveWithGetaddrinfo};
std::atomic<int> g_lookupsRunning{0};

std::mutex& InterfaceLock() {
    static std::mutex lock;
    return lock;
}
std::function<bool(std::vector<CIPhoneSocket::Interface>&)>& InterfaceSource() {
    static std::function<bool(std::vector<CIPhoneSocket::Interface>&)> source;
    return source;
}

bool SystemInterfaces(std::vector<CIPhoneSocket::Interface>& out) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        out.push_back({i->ifa_name ? i->ifa_name : "", (i->ifa_flags & IFF_UP) != 0, text});
    }
    freeifaddrs(list);
    return true;
}

std::string DottedText(in_addr address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// Data as log text: up to the first zero byte, at most 4095 bytes, secrets masked.
std::string DataText(const void* data, int32_t length) {
    if (!data || length <= 0) return {};
    std::string text(static_cast<const char*>(data), std::min<size_t>(static_cast<size_t>(length), kShownData));
    text.resize(std::strlen(text.c_str()));
    return KVBaseLib::RedactRequestText(text);
}

int32_t Now() { return static_cast<int32_t>(XPlayerGetTime()); }

}  // namespace

struct CIPhoneSocket::Lookup {
    std::string name;
    std::mutex lock;
    bool done = false;
    bool resolved = false;
    in_addr address{};
};

CIPhoneSocket::Resolver CIPhoneSocket::SetResolver(Resolver resolver) {
    return g_resolver.exchange(resolver ? resolver : &ResolveWithGetaddrinfo);
}

void CIPhoneSocket::SetInterfaceSource(std::function<bool(std::vector<Interface>&)> source) {
    std::lock_guard<std::mutex> guard(InterfaceLock());
    InterfaceSource() = std::move(source);
}

bool CIPhoneSocket::IsLookupRunning() { return g_lookupsRunning.load() > 0; }

KVXPlayerHostEntryPtr XPlayerLookupHost(const char* name) {
    if (!name || std::strlen(name) > CIPhoneSocket::kMaxHostName) return nullptr;
    in_addr address{};
    if (inet_pton(AF_INET, name, &address) != 1 && !g_resolver.load()(name, &address)) return nullptr;
    auto entry = std::make_shared<KVXPlayerHostEntry>();
    entry->name = name;
    entry->address = address;
    return entry;
}

CIPhoneSocket::CIPhoneSocket(const char* hostName, int32_t port, KVXPlayerSocketObserver* observer)
    : KVXPlayerSocket(hostName, port, observer) {}

CIPhoneSocket::~CIPhoneSocket() { CloseSocket(); }

KVXPlayerHostEntryPtr CIPhoneSocket::GetHostByName(const char* name) {
    if (!name || std::strlen(name) > kMaxHostName) return nullptr;
    in_addr literal{};
    if (inet_pton(AF_INET, name, &literal) == 1) {
        auto entry = std::make_shared<KVXPlayerHostEntry>();
        entry->name = name;
        entry->address = literal;
        return entry;
    }
    if (m_lookup && m_lookup->name == name) {
        // Held here, so the record outlives its lock when this socket lets go of it.
        std::shared_ptr<Lookup> lookup = m_lookup;
        std::lock_guard<std::mutex> guard(lookup->lock);
        if (!lookup->done) return nullptr;
        KVXPlayerHostEntryPtr entry;
        if (lookup->resolved) {
            auto made = std::make_shared<KVXPlayerHostEntry>();
            made->name = name;
            made->address = lookup->address;
            entry = made;
        } else {
            KeepError(EHOSTUNREACH);
        }
        // The next call asks again.
        m_lookup.reset();
        return entry;
    }
    auto lookup = std::make_shared<Lookup>();
    lookup->name = name;
    m_lookup = lookup;
    ++g_lookupsRunning;
    try {
        std::thread([lookup] {
            in_addr address{};
            bool resolved = g_resolver.load()(lookup->name.c_str(), &address);
            {
                std::lock_guard<std::mutex> guard(lookup->lock);
                lookup->done = true;
                lookup->resolved = resolved;
                lookup->address = address;
            }
            --g_lookupsRunning;
        }).detach();
    } catch (const std::system_error&) {
        --g_lookupsRunning;
        m_lookup.reset();
        KeepError(EAGAIN);
    }
    return nullptr;
}

int32_t CIPhoneSocket::GetHostName(char** out) {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    if (out) *out = XPlayerStrdup(name);
    return 0;
}

int32_t CIPhoneSocket::MakeSocket(int type, int protocol, int32_t kind) {
    if (m_socket != -1) CloseSocket();
    int fd = ::socket(AF_INET, type, protocol);
    if (fd < 0) {
        KeepError(errno);
        return 0;
    }
    m_socket = fd;
    m_kind = kind;
    return 1;
}

int32_t CIPhoneSocket::CreateSocket() {
    if (MakeSocket(SOCK_STREAM, 0, kKindStream)) return 1;
    XPlayerDebugPrint("CWin32Socket::CreateSocket() error [%d] \n", m_lastError);
    m_state = kError;
    return 0;
}

int32_t CIPhoneSocket::CreateTCPSocket() { return MakeSocket(SOCK_STREAM, IPPROTO_TCP, kKindStream); }
int32_t CIPhoneSocket::CreateUDPSocket() { return MakeSocket(SOCK_DGRAM, IPPROTO_UDP, kKindDatagram); }
int32_t CIPhoneSocket::CreateICMPSocket() { return MakeSocket(SOCK_DGRAM, IPPROTO_ICMP, kKindDatagram); }

int32_t CIPhoneSocket::SetNonBlocking() {
    int flags = m_socket >= 0 ? ::fcntl(m_socket, F_GETFL, 0) : -1;
    if (flags < 0 || ::fcntl(m_socket, F_SETFL, flags | O_NONBLOCK) < 0) {
        KeepError(m_socket >= 0 ? errno : EBADF);
        XPlayerDebugPrint("CIPhoneSocket::SetNonBlocking() err = %d \n", m_lastError);
        CloseSocket();
        m_state = kError;
        return 0;
    }
    return 1;
}

int32_t CIPhoneSocket::EndAttempt() {
    CloseSocket();
    m_state = kError;
    m_connecting = kConnectFailed;
    return 0;
}

int32_t CIPhoneSocket::StepConnect(ConnectForm form, const sockaddr_in& address, bool timed) {
    if (m_connecting == kConnectNone) {
        if (!SetNonBlocking()) {
            XPlayerDebugPrint(form == ConnectForm::Entry     ? "CIPhoneSocket::Connect() err : can not set unblock!!!\n"
                              : form == ConnectForm::Address ? "CIPhoneSocket::ConnectTo() err : can not set unblock!!!\n"
                                                             : "CIPhoneSocket::ConnectByName(): SetNonBlocking() err : "
                                                               "can not set unblock!!!\n");
            return EndAttempt();
        }
        int rc = ::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (rc == 0 || errno == EINPROGRESS) {
            m_connecting = kConnectInProgress;
            if (timed) m_connectStart = XPlayerGetTime();
            return 0;
        }
        KeepError(errno);
        XPlayerDebugPrint(form == ConnectForm::Name ? "CIPhoneSocket::ConnectByName: connect() err = %d \n"
                                                    : "CIPhoneSocket::Connect() err = %d \n",
                          m_lastError);
        return EndAttempt();
    }
    if (m_connecting != kConnectInProgress) return 0;
    int32_t ready = Select(kSelectWrite);
    if (ready < 0) return EndAttempt();
    if (ready == 0) {
        if (timed && XPlayerElapsed(m_connectStart) > kConnectLimitMs) {
            KeepError(ETIMEDOUT);
            return EndAttempt();
        }
        return 0;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        KeepError(errno);
        return EndAttempt();
    }
    if (error != 0) {
        KeepError(error);
        return EndAttempt();
    }
    int flags = ::fcntl(m_socket, F_GETFL, 0);
    if (flags < 0 || ::fcntl(m_socket, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        KeepError(errno);
        return EndAttempt();
    }
    m_connecting = kConnectDone;
    return 1;
}

int32_t CIPhoneSocket::Connect() {
    sockaddr_in address{};
    if (m_connecting == kConnectNone) {
        if (!m_hostEntry) {
            KeepError(EDESTADDRREQ);
            return EndAttempt();
        }
        address.sin_family = AF_INET;
        address.sin_addr = m_hostEntry->address;
        address.sin_port = htons(static_cast<uint16_t>(m_port));
    }
    return StepConnect(ConnectForm::Entry, address, true);
}

int32_t CIPhoneSocket::ConnectByName(const char* hostName, int32_t port) {
    sockaddr_in address{};
    if (m_connecting == kConnectNone) {
        KVXPlayerHostEntryPtr entry = GetHostByName(hostName);
        if (!entry) {
            if (!m_lookupFailing) {
                m_lookupFailing = true;
                m_lookupFailTime = XPlayerGetTime();
                return 0;
            }
            if (XPlayerElapsed(m_lookupFailTime) < kLookupGiveUpMs) return 0;
            XPlayerDebugPrint("CIPhoneSocket::ConnectByName(): GetHostByName() err = %d \n", m_lastError);
            m_lookupFailing = false;
            m_lookupFailTime = 0;
            EndAttempt();
            return 0;
        }
        m_lookupFailing = false;
        m_lookupFailTime = 0;
        m_hostEntry = entry;
        std::string dotted = DottedText(entry->address);
        XPlayerDebugPrint("CIPhoneSocket::ConnectByName(): Server name is: %s\n", entry->name.c_str());
        XPlayerDebugPrint("CIPhoneSocket::ConnectByName(): Server address is: %s\n", dotted.c_str());
        address.sin_family = AF_INET;
        address.sin_addr = entry->address;
        address.sin_port = htons(static_cast<uint16_t>(port != 0 ? port : m_port));
    }
    return StepConnect(ConnectForm::Name, address, true);
}

int32_t CIPhoneSocket::ConnectTo(const char* dotted, int32_t port) {
    sockaddr_in address{};
    if (m_connecting == kConnectNone) {
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (!dotted || inet_pton(AF_INET, dotted, &address.sin_addr) != 1) {
            KeepError(EINVAL);
            XPlayerDebugPrint("CIPhoneSocket::Connect() err = %d \n", m_lastError);
            return EndAttempt();
        }
    }
    return StepConnect(ConnectForm::Address, address, false);
}

int32_t CIPhoneSocket::CloseSocket() {
    if (m_socket != -1) {
        XPlayerDebugPrint("CloseSocket() [%d]\n", m_socket);
        ::close(m_socket);
        m_socket = -1;
    }
    return 1;
}

int32_t CIPhoneSocket::Select(int32_t mode) {
    m_isSet = false;
    if (m_socket < 0 || (mode != kSelectRead && mode != kSelectWrite)) return -1;
    pollfd p{m_socket, static_cast<short>(mode == kSelectRead ? POLLIN : POLLOUT), 0};
    int rc = ::poll(&p, 1, 0);
    if (rc < 0) {
        KeepError(errno);
        return -1;
    }
    m_isSet = rc > 0 && p.revents != 0;
    return rc;
}

int32_t CIPhoneSocket::Send(const void* data, int32_t length) {
    ssize_t rc = ::send(m_socket, data, static_cast<size_t>(std::max(length, 0)), MSG_NOSIGNAL | MSG_DONTWAIT);
    int32_t result = static_cast<int32_t>(rc);
    if (rc < 0) {
        KeepError(errno);
        // A full send buffer takes nothing now; the caller offers the bytes again.
        if (errno == EAGAIN || errno == EWOULDBLOCK) result = 0;
    }
    if (result > 4095) {
        XPlayerDebugPrint("CIPhoneSocket::Send() [time:%d]\n[%d]\n", Now(), result);
    } else {
        XPlayerDebugPrint("CIPhoneSocket::Send() [time:%d]\n[%d] %s\n", Now(), result, DataText(data, length).c_str());
    }
    return result;
}

int32_t CIPhoneSocket::Recv(void* buffer, int32_t capacity) {
    ssize_t rc = ::recv(m_socket, buffer, static_cast<size_t>(std::max(capacity, 0)), 0);
    if (rc < 0) KeepError(errno);
    return static_cast<int32_t>(rc);
}

KVXPlayerSocket* CIPhoneSocket::Accept() {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    int fd = m_socket >= 0 ? ::accept(m_socket, reinterpret_cast<sockaddr*>(&peer), &size) : -1;
    if (fd < 0) KeepError(errno);
    auto* accepted = new CIPhoneSocket(nullptr, 0, nullptr);
    accepted->SetDescriptor(fd);
    accepted->SetKind(kKindStream);
    accepted->SetPeerAddress(fd >= 0 ? DottedText(peer.sin_addr).c_str() : "");
    accepted->SetPeerPort(fd >= 0 ? ntohs(peer.sin_port) : 0);
    return accepted;
}

int32_t CIPhoneSocket::Bind(const char* dotted, int32_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (dotted && inet_pton(AF_INET, dotted, &address.sin_addr) != 1) {
        KeepError(EINVAL);
        XPlayerDebugPrint("CIPhoneSocket::Bind() bad address %s\n", dotted);
        return -1;
    }
    int reuse = 1;
    if (m_socket >= 0) ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    for (int32_t attempt = 0; attempt < kBindAttempts && port + attempt <= 65535; ++attempt) {
        address.sin_port = htons(static_cast<uint16_t>(port + attempt));
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return port + attempt;
        KeepError(m_socket >= 0 ? errno : EBADF);
        if (m_socket < 0) break;
    }
    XPlayerDebugPrint("CIPhoneSocket::Bind() failed from port %d, err = %d\n", port, m_lastError);
    return -1;
}

int32_t CIPhoneSocket::SendTo(const void* data, int32_t length, const char* dotted, int32_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    int32_t result = -1;
    if (dotted && inet_pton(AF_INET, dotted, &address.sin_addr) == 1) {
        result = static_cast<int32_t>(::sendto(m_socket, data, static_cast<size_t>(std::max(length, 0)), MSG_NOSIGNAL,
                                               reinterpret_cast<sockaddr*>(&address), sizeof address));
        if (result < 0) KeepError(errno);
    } else {
        KeepError(EINVAL);
    }
    XPlayerDebugPrint("CIPhoneSocket::SendTo()\n [%s:%d] [%d] %s\n", dotted, port, result, DataText(data, length).c_str());
    return result;
}

int32_t CIPhoneSocket::RecvFrom(void* buffer, int32_t capacity) {
    return RecvFromUnkownIP(buffer, capacity, nullptr, nullptr);
}

int32_t CIPhoneSocket::RecvFromUnkownIP(void* buffer, int32_t capacity, char** dotted, int32_t* port) {
    sockaddr_in sender{};
    socklen_t size = sizeof sender;
    int32_t result = static_cast<int32_t>(::recvfrom(m_socket, buffer, static_cast<size_t>(std::max(capacity, 0)), 0,
                                                     reinterpret_cast<sockaddr*>(&sender), &size));
    const bool named = dotted || port;
    if (result < 0) {
        KeepError(errno);
        XPlayerDebugPrint(named ? "CIPhoneSocket::RecvFromUnkownIP() last error = [%d]\n"
                                : "CIPhoneSocket::RecvFrom() last error = [%d]\n",
                          m_lastError);
        return result;
    }
    std::string from = DottedText(sender.sin_addr);
    if (dotted) *dotted = XPlayerStrdup(from.c_str());
    if (port) *port = ntohs(sender.sin_port);
    XPlayerDebugPrint(named ? "CIPhoneSocket::RecvFromUnkownIP()\n [%s:%d] [%d] %s\n"
                            : "CIPhoneSocket::RecvFrom()\n [%s:%d] [%d] %s\n",
                      from.c_str(), static_cast<int32_t>(ntohs(sender.sin_port)), result,
                      DataText(buffer, result).c_str());
    return result;
}

int32_t CIPhoneSocket::Listen(int32_t backlog) {
    int rc = m_socket >= 0 ? ::listen(m_socket, backlog) : -1;
    if (rc < 0) {
        KeepError(m_socket >= 0 ? errno : EBADF);
        XPlayerDebugPrint("Listen failed!\n");
    }
    return rc;
}

const char* CIPhoneSocket::GetLocalHostAddress() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return nullptr;
    KVXPlayerHostEntryPtr entry = XPlayerLookupHost(name);
    if (!entry) return nullptr;
    m_localHostAddress = DottedText(entry->address);
    return m_localHostAddress.c_str();
}

int32_t CIPhoneSocket::GetLocalPort() {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (m_socket < 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    return ntohs(address.sin_port);
}

int32_t CIPhoneSocket::SetBroadcast() {
    int on = 1;
    int rc = m_socket >= 0 ? ::setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) : -1;
    if (rc < 0) {
        KeepError(m_socket >= 0 ? errno : EBADF);
        XPlayerDebugPrint("CIPhoneSocket::SetBroadcast() last error = [%d]\n", m_lastError);
    }
    return rc;
}

int32_t CIPhoneSocket::SendBroadcast(const void* data, int32_t length, int32_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    int32_t result = static_cast<int32_t>(::sendto(m_socket, data, static_cast<size_t>(std::max(length, 0)),
                                                   MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address), sizeof address));
    if (result < 1) {
        if (result < 0) KeepError(errno);
        XPlayerDebugPrint("CIPhoneSocket::SendBroadcast() [%d] last error = [%d]\n", port, m_lastError);
    } else {
        XPlayerDebugPrint("CIPhoneSocket::SendBroadcast() [%d] [%d] %s\n", port, result, DataText(data, length).c_str());
    }
    return result;
}

int32_t CIPhoneSocket::GetLocalIPAddress(char* out, size_t size) {
    int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0) return 0;
    std::vector<Interface> list;
    bool listed;
    {
        std::lock_guard<std::mutex> guard(InterfaceLock());
        listed = InterfaceSource() ? InterfaceSource()(list) : SystemInterfaces(list);
    }
    ::close(probe);
    if (!listed) return 0;
    for (const Interface& entry : list) {
        if (!entry.up || entry.address == "127.0.0.1" || entry.address.empty()) continue;
        if (out && size > entry.address.size()) {
            std::memcpy(out, entry.address.c_str(), entry.address.size() + 1);
        }
    }
    return 1;
}

KVXPlayerSocket* XPlayerCreateSocket(const char* hostName, int32_t port, KVXPlayerSocketObserver* observer) {
    return new CIPhoneSocket(hostName, port, observer);
}
