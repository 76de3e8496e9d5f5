/*
 * Wraps an IPv4 UDP or TCP socket on POSIX calls, with sockets opened here set to non-blocking.
 * Stream data is sent directly by the caller, while datagrams are copied into a bounded queue that
 * a thread living as long as the object sends one by one. One mutex guards that queue; the other
 * keeps Close from closing the descriptor during the thread's sendto or a recvfrom. Addresses pass
 * through in network byte order, ports in host byte order.
 */
#include "net/CNetSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    // F_SETFL replaces the status flags, so the current ones are read first and kept.
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// poll() in place of select(): no limit on the descriptor's number.
int PollOne(int fd, short events, int timeoutMs) {
    // poll would ignore a negative descriptor and sit out the whole timeout.
    if (fd < 0) return 0;
    pollfd p{};
    p.fd = fd;
    p.events = events;
    const int n = poll(&p, 1, timeoutMs);
    // The system can report POLLERR or POLLHUP unasked, so callers mask the result with the event
    // they want.
    return n > 0 ? p.revents : 0;
}

sockaddr_in MakeSockaddr(uint32_t ipv4, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    // The address is already in network byte order and is stored as it is; the port alone is
    // converted.
    sa.sin_addr.s_addr = ipv4;
    return sa;
}

} // namespace

CNetSocket::CNetSocket() {
    try {
        // Started in the constructor body, when the members the thread uses already exist. If the
        // thread cannot be created, the object survives without becoming valid, and both Open
        // calls return -1.
        m_sendThread = std::thread(&CNetSocket::SendThreadMain, this);
    } catch (...) {
        return;
    }
    m_bValid = true;
}

CNetSocket::~CNetSocket() {
    // Close empties the queue, so datagrams not yet sent are dropped. The stop flag must be set
    // before the wake, and the join is required because destroying a joinable std::thread ends the
    // process.
    Close();
    m_bStop.store(true);
    WakeSender();
    if (m_sendThread.joinable()) m_sendThread.join();
}

int CNetSocket::SetOptions(int flags) {
    const int fd = m_descriptor.load();
    int result = 0;
    const int on = 1;
    if (flags & OPTION_REUSE) {
        result = setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        // A failed reuse option ends the call, so broadcast is then not attempted.
        if (result != 0) return result;
    }
    if (flags & OPTION_BROADCAST) result = setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    return result;
}

int CNetSocket::GetLastError() {
    // errno belongs to the calling thread and later calls may overwrite it, so ask right after the
    // failure. Errors of the send thread do not appear here.
    return errno;
}

bool CNetSocket::WouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

bool CNetSocket::IsConnected() {
    const int fd = m_descriptor.load();
    if (fd < 0) return false;
    if (PollOne(fd, POLLIN | POLLOUT, 0) & POLLOUT) return true;
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    // A connected stream with a full send buffer is not writable but still has a peer address, so
    // it counts as connected.
    return getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0;
}

int CNetSocket::OpenUdp(uint16_t port, int options) {
    if (!m_bValid) return -1;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    m_descriptor.store(fd);
    // Options go on before bind so that address reuse can take effect.
    const int optionResult = SetOptions(options);
    if (optionResult != 0) {
        Close();
        return optionResult;
    }
    // Binds on every interface. Port 0 lets the system choose one, which GetLocalPort then
    // reports.
    sockaddr_in sa = MakeSockaddr(htonl(INADDR_ANY), port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 || !SetNonBlocking(fd)) {
        Close();
        return -1;
    }
    // Set last, so that sending and receiving are refused until the socket is bound and
    // non-blocking.
    m_bOpen.store(true);
    WakeSender();
    return 0;
}

int CNetSocket::OpenTcp(uint16_t port, int options) {
    if (!m_bValid) return -1;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    m_descriptor.store(fd);
    if (!SetNonBlocking(fd)) {
        Close();
        return -1;
    }
    const int optionResult = SetOptions(options);
    if (optionResult != 0) {
        Close();
        return optionResult;
    }
    sockaddr_in sa = MakeSockaddr(htonl(INADDR_ANY), port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
        Close();
        return -1;
    }
    m_bOpen.store(true);
    WakeSender();
    return 0;
}

void CNetSocket::Close() {
    // Lowered first, so that new calls are refused and the send thread takes nothing more from the
    // queue.
    m_bOpen.store(false);
    m_bListening = false;
    {
        // Waits for a sendto or recvfrom in progress, since a closed descriptor's number can be
        // reused at once by another open. The exchange leaves -1, so a second Close closes
        // nothing.
        std::lock_guard<std::mutex> io(m_ioMutex);
        const int fd = m_descriptor.exchange(-1);
        if (fd >= 0) close(fd);
    }
    std::lock_guard<std::mutex> lock(m_sendQueueMutex);
    // Datagrams left over would otherwise go out through the next socket opened on this object.
    // The two mutexes are taken in turn, not nested.
    m_sendQueue.clear();
}

int CNetSocket::Send(const void* data, int len) {
    if (!m_bOpen.load() || !IsConnected() || len < 0 || (len > 0 && !data)) return -1;
    const int fd = m_descriptor.load();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    int sent = 0;
    // A stream must not carry a partial frame: finish a short write, waiting briefly for room.
    while (sent < len) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; by default SIGPIPE would end
        // the process.
        const ssize_t n = send(fd, bytes + sent, size_t(len - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += int(n);
            continue;
        }
        // If 600 of 1000 bytes went out and the buffer is full, this waits up to 100 ms for room
        // and goes on with the other 400. Without room the result is 600. The wait starts anew at
        // each full buffer.
        if (n < 0 && WouldBlock() && (PollOne(fd, POLLOUT, 100) & POLLOUT)) continue;
        return sent > 0 ? sent : -1;
    }
    return sent;
}

int CNetSocket::SendTo(const uint32_t* ipv4, uint16_t port, const void* data, int len) {
    if (!m_bOpen.load() || !ipv4) return -1;
    if (!data || len <= 0) return 0;
    QueuedDatagram datagram;
    datagram.to = MakeSockaddr(*ipv4, port);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied, so the caller may reuse its buffer as soon as this returns.
    datagram.data.assign(bytes, bytes + len);
    {
        std::lock_guard<std::mutex> lock(m_sendQueueMutex);
        // A full queue refuses the new datagram and keeps the older ones.
        if (m_sendQueue.size() >= kMaxQueuedDatagrams) return -1;
        m_sendQueue.push_back(std::move(datagram));
    }
    m_sendWake.notify_one();
    // The length means queued, not sent; the outcome of the later sendto is not reported.
    return len;
}

int CNetSocket::Recv(void* buf, int size) {
    if (!m_bOpen.load() || !IsConnected() || !buf || size <= 0) return -1;
    const ssize_t n = recv(m_descriptor.load(), buf, size_t(size), 0);
    if (n < 0) return WouldBlock() ? 0 : int(n);
    return int(n);
}

int CNetSocket::RecvFrom(uint32_t* ipv4, uint16_t* port, void* buf, int size) {
    if (!m_bOpen.load() || !buf || size <= 0) return -1;
    const int fd = m_descriptor.load();
    // Waits at most 1 ms for data, outside the mutex, so that the wait holds up neither Close nor
    // the send thread.
    if (!(PollOne(fd, POLLIN, 1) & POLLIN)) return 0;
    sockaddr_in from{};
    socklen_t fromLen = sizeof(from);
    ssize_t n;
    {
        std::lock_guard<std::mutex> io(m_ioMutex);
        // A datagram longer than size is cut to fit, and the rest of it is lost.
        n = recvfrom(fd, buf, size_t(size), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    }
    if (n < 0) return WouldBlock() ? 0 : int(n);
    if (ipv4) *ipv4 = from.sin_addr.s_addr;
    if (port) *port = ntohs(from.sin_port);
    return int(n);
}

int CNetSocket::Connect(const uint32_t* ipv4, uint16_t port) {
    if (!ipv4) return -1;
    sockaddr_in sa = MakeSockaddr(*ipv4, port);
    if (connect(m_descriptor.load(), reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0) return 0;
    if (WouldBlock()) return 0;
    // The usual outcome of a non-blocking TCP connect: 1 means it is still under way. Other
    // failures close the socket.
    if (errno == EINPROGRESS) return 1;
    Close();
    return -1;
}

int CNetSocket::Listen() {
    // Repeated calls do nothing until Close clears the flag.
    if (m_bListening) return 0;
    listen(m_descriptor.load(), 10);
    m_bListening = true;
    return 0;
}

int CNetSocket::Accept(uint32_t* ipv4, uint16_t* port) {
    const int fd = m_descriptor.load();
    // Returns 0 at once when nobody is waiting. Otherwise the caller receives the new descriptor
    // and has to close it or pass it to Attach.
    if (!(PollOne(fd, POLLIN, 0) & POLLIN)) return 0;
    sockaddr_in from{};
    socklen_t fromLen = sizeof(from);
    // Accepted sockets are non-blocking like their listener.
    const int accepted = accept4(fd, reinterpret_cast<sockaddr*>(&from), &fromLen, SOCK_NONBLOCK);
    if (accepted >= 0) {
        if (ipv4) *ipv4 = from.sin_addr.s_addr;
        if (port) *port = ntohs(from.sin_port);
    }
    return accepted;
}

uint16_t CNetSocket::GetLocalPort() {
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    if (getsockname(m_descriptor.load(), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
    return ntohs(sa.sin_port);
}

uint32_t CNetSocket::GetLocalIp() {
    return DeviceIpv4();
}

uint16_t CNetSocket::GetPeerPort() {
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    if (getpeername(m_descriptor.load(), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
    return ntohs(sa.sin_port);
}

uint32_t CNetSocket::GetPeerIp() {
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    if (getpeername(m_descriptor.load(), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
    return sa.sin_addr.s_addr;
}

int CNetSocket::Attach(int descriptor, int options) {
    // From here on Close closes this descriptor. Its blocking mode stays as it came; those from
    // Accept are already non-blocking. A non-zero result concerns the options, and the socket is
    // open either way.
    m_descriptor.store(descriptor);
    m_bOpen.store(true);
    WakeSender();
    return SetOptions(options);
}

size_t CNetSocket::GetQueuedCount() {
    std::lock_guard<std::mutex> lock(m_sendQueueMutex);
    return m_sendQueue.size();
}

uint32_t CNetSocket::DeviceIpv4() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    uint32_t result = 0;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface may have no address at all, in which case ifa_addr is null.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        char host[1025] = {};
        if (getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host, sizeof(host), nullptr, 0, NI_NUMERICHOST) != 0)
            continue;
        in_addr addr{};
        if (inet_aton(host, &addr) == 0) {
            perror("inet_aton");
            continue;
        }
        result = addr.s_addr;
        const uint32_t hostOrder = ntohl(addr.s_addr);
        // Stops at the first address other than zero, broadcast or 127.0.0.1. If there is none,
        // the last one seen stays as the result, so a device with just loopback yields 127.0.0.1.
        if (hostOrder != 0 && hostOrder != 0xFFFFFFFFu && hostOrder != 0x7F000001u) break;
    }
    freeifaddrs(list);
    return result;
}

void CNetSocket::WakeSender() {
    // Taking the mutex orders the change before the thread's next look, so no wake is lost.
    { std::lock_guard<std::mutex> lock(m_sendQueueMutex); }
    m_sendWake.notify_one();
}

// One datagram a pass, then 1 ms; with nothing to send the thread sleeps until it is woken.
void CNetSocket::SendThreadMain() {
    while (!m_bStop.load()) {
        QueuedDatagram datagram;
        {
            std::unique_lock<std::mutex> lock(m_sendQueueMutex);
            // The condition is checked again after every wake, so spurious wakes do no harm, and
            // datagrams stay queued while the socket is not open.
            m_sendWake.wait(lock, [this] { return m_bStop.load() || (m_bOpen.load() && !m_sendQueue.empty()); });
            if (m_bStop.load()) break;
            datagram = std::move(m_sendQueue.front());
            m_sendQueue.pop_front();
        }
        {
            // The queue mutex is already released, so SendTo is not held up by the system call. A
            // descriptor of -1 means Close came after the datagram was taken, and it is dropped.
            std::lock_guard<std::mutex> io(m_ioMutex);
            const int fd = m_descriptor.load();
            if (fd >= 0)
                sendto(fd, datagram.data.data(), datagram.data.size(), 0, reinterpret_cast<const sockaddr*>(&datagram.to),
                       sizeof(datagram.to));
        }
        // Spaces the datagrams out: a queue of 100 takes at least about 100 ms to drain.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
