/*
 * Answers connectivity questions in two ways: by looking through the machine's IPv4 interfaces,
 * and by opening a TCP connection to a configured host and closing it again. Reachability and the
 * peer session both rest on that probe, each with its own host, port and timeout, and no
 * connection is kept. The backend in use is created on first request unless one was set before.
 */
#include "platform/net/Connectivity.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <utility>

namespace platform::net {

const InterfaceAddress* firstNetworkInterface(const std::vector<InterfaceAddress>& list) {
    for (const InterfaceAddress& entry : list)
        if (entry.up && !entry.loopback && !entry.address.empty()) return &entry;
    return nullptr;
}

namespace {

// The socket is non-blocking, so that poll() and not the kernel's own connect timeout limits the
// wait.
bool connectWithTimeout(const sockaddr* address, socklen_t length, int timeoutMs) {
    const int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    bool connected = false;
    if (::connect(fd, address, length) == 0) {
        connected = true;
    } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int r;
        // A negative timeout would make poll() wait without end, so it becomes 0. A signal
        // restarts the wait with the full timeout.
        do r = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
        while (r < 0 && errno == EINTR);
        if (r == 1) {
            int error = 0;
            socklen_t size = sizeof(error);
            // poll() also returns 1 for a refused connection; only SO_ERROR tells success from
            // failure.
            connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
    }
    ::close(fd);
    return connected;
}

} // namespace

bool probeTcp(const std::string& host, int port, int timeoutMs) {
    if (host.empty() || port <= 0 || port > 65535) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) return false;
    bool ok = false;
    // Each address gets the whole timeout: with 500 ms and three silent addresses this can take
    // 1.5 s, on top of the name lookup, which the timeout does not cover.
    for (addrinfo* a = found; a && !ok; a = a->ai_next) ok = connectWithTimeout(a->ai_addr, a->ai_addrlen, timeoutMs);
    ::freeaddrinfo(found);
    return ok;
}

bool LinuxConnectivityBackend::listInterfaces(std::vector<InterfaceAddress>& out) {
    out.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface without an address has a null ifa_addr; one with two IPv4 addresses gives
        // two entries.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        InterfaceAddress entry;
        entry.name = a->ifa_name ? a->ifa_name : "";
        entry.up = (a->ifa_flags & IFF_UP) != 0;
        entry.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text))) entry.address = text;
        out.push_back(std::move(entry));
    }
    ::freeifaddrs(list);
    return true;
}

bool LinuxConnectivityBackend::linkLocalReachable() {
    std::vector<InterfaceAddress> list;
    return listInterfaces(list) && firstNetworkInterface(list) != nullptr;
}

ReachabilityStatus LinuxConnectivityBackend::reachabilityStatus() {
    if (!probeTcp(m_settings.host, m_settings.port, m_settings.timeoutMs)) return NotReachable;
    return ReachableViaWiFi;
}

bool LinuxConnectivityBackend::openPeerSession() {
    return probeTcp(m_settings.brokerHost, m_settings.brokerPort, m_settings.brokerTimeoutMs);
}

namespace {
std::mutex sBackendMutex;
std::shared_ptr<IConnectivityBackend> sBackend;
} // namespace

IConnectivityBackend& connectivityBackend() {
    std::lock_guard<std::mutex> lock(sBackendMutex);
    if (!sBackend) sBackend = std::make_shared<LinuxConnectivityBackend>();
    // The lock ends here, so callers must not hold the reference across setConnectivityBackend().
    return *sBackend;
}

void setConnectivityBackend(std::shared_ptr<IConnectivityBackend> backend) {
    std::lock_guard<std::mutex> lock(sBackendMutex);
    sBackend = std::move(backend);
}

} // namespace platform::net
