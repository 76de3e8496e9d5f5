/*
 * Implements the socket layer over POSIX IPv4 sockets, with a connect by name that never blocks
 * its caller. ConnectByName is called again and again: it takes the address from a host cache
 * shared by all sockets, which a detached lookup thread fills, then starts a non-blocking connect
 * and polls it until it succeeds, fails or times out. The cache, the lookup flag and the lookup
 * times are shared under one lock, so one socket's lookup can hold back another's. Failures keep
 * their error number in lastError for the caller to read.
 */
#include "BaseLib/KVXSockImp.h"

#include "BaseLib/KVXPorting.h"
#include "BaseLib/Log.h"
#include "BaseLib/Mutex.h"
#include "BaseLib/RequestRedaction.h"
#include "platform/clock/Clock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>

namespace KVBaseLib {

namespace {

// Longest content shown in a log line.
constexpr size_t kShownContent = 2047;

// Gives the first IPv4 address of the name and leaves the output alone on failure. getaddrinfo may
// block for long, which is why it runs on the lookup thread.
bool ResolveWithGetaddrinfo(const char* name, in_addr* address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &result) != 0 || !result) return false;
    bool found = false;
    for (addrinfo* a = result; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr) {
            *address = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr;
            found = true;
            break;
        }
    }
    freeaddrinfo(result);
    return found;
}

// What every socket and the lookup thread share, under one lock.
struct LookupShared {
    Mutex lock;
    int32_t instances = 0;
    // 1 from the start of a lookup until it succeeds, its thread cannot be created, or a waiting
    // connect times out.
    int32_t lookupFlag = 0;
    // Oldest record at the front. Records are shared pointers, so one dropped from here stays
    // valid for a socket that still holds it.
    std::deque<KVXHostRecordPtr> cache;
    uint64_t lastLookupStart = 0;
    bool lookupStarted = false;
    // Counted apart from the flag, because a time-out clears the flag while the thread may still
    // be inside the resolver.
    int32_t threadsRunning = 0;
    // Atomic because the lookup thread reads it without the lock.
    std::atomic<KVXSockPosixImp::Resolver> resolver{&ResolveWithGetaddrinfo};
};

// Never destroyed: a lookup thread may still end after exit has begun.
LookupShared& Shared() {
    static LookupShared* shared = new LookupShared;
    return *shared;
}

// Owns the name it is given. The resolver runs before the lock is taken, so a slow lookup does not
// stall the other sockets.
void* LookupThreadMain(void* arg) {
    std::unique_ptr<std::string> name(static_cast<std::string*>(arg));
    LookupShared& s = Shared();
    in_addr address{};
    bool resolved = s.resolver.load()(name->c_str(), &address);
    MutexGuard guard(s.lock);
    if (resolved) {
        auto record = std::make_shared<KVXHostRecord>();
        record->name = *name;
        record->address = address;
        // A full cache gives up its oldest record, so a new name never waits for its time-out.
        if (s.cache.size() >= KVXSockPosixImp::kCacheSize) s.cache.pop_front();
        // A lookup that outlived its time-out still stores its record, and a later connect to that
        // name finds it.
        s.cache.push_back(std::move(record));
        s.lookupFlag = 0;
    }
    // A failed lookup leaves the flag set: the waiting connect fails by its time-out, which
    // clears it.
    --s.threadsRunning;
    return nullptr;
}

// Data as log text: at most 2047 bytes, up to the first zero, secrets masked.
std::string ContentText(const void* data, int32_t length) {
    if (!data || length <= 0) return std::string();
    size_t n = std::min(static_cast<size_t>(length), kShownContent);
    std::string text(static_cast<const char*>(data), n);
    // Cuts at the first zero: the five bytes "ab", zero, "cd" are shown as "ab".
    text.resize(std::strlen(text.c_str()));
    return RedactRequestText(text);
}

unsigned long long Ticks() { return static_cast<unsigned long long>(KV_API_GETTICKS()); }

}  // namespace

// Waits for the socket, the wake-up descriptor or both, and returns the ready bits; 0 means the
// time ran out or a signal came, -1 a failure. A negative descriptor is left out, and a negative
// time-out waits without limit.
int32_t KVXSockImp::Wait(bool forWrite, int32_t wakeDescriptor, int32_t timeoutMs) {
    pollfd p[2]{};
    nfds_t count = 0;
    if (descriptor >= 0) {
        p[count].fd = descriptor;
        p[count].events = static_cast<short>(POLLIN | (forWrite ? POLLOUT : 0));
        ++count;
    }
    // The wake-up's place in the array: 1 behind a socket, 0 without one.
    const nfds_t wake = count;
    if (wakeDescriptor >= 0) {
        p[count].fd = wakeDescriptor;
        p[count].events = POLLIN;
        ++count;
    }
    int rc = ::poll(count > 0 ? p : nullptr, count, timeoutMs < 0 ? -1 : timeoutMs);
    // An interrupted wait counts as nothing ready, so the caller simply takes another turn.
    if (rc < 0) return errno == EINTR ? 0 : -1;
    int32_t ready = 0;
    if (descriptor >= 0) {
        const short r = p[0].revents;
        if (r & POLLNVAL) return -1;
        // poll reports errors and hang-ups unasked. They count as readable so that the next read
        // meets the error; without forWrite a hang-up gives kReadable alone.
        if (r & (POLLIN | POLLERR | POLLHUP)) ready |= kReadable;
        if (forWrite && (r & (POLLOUT | POLLERR | POLLHUP))) ready |= kWritable;
    }
    if (wakeDescriptor >= 0 && (p[wake].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL))) ready |= kWoken;
    return ready;
}

KVXSockImp* KVXSockImpFactory::GetSockImp() { return new KVXSockPosixImp(); }

KVXSockPosixImp::KVXSockPosixImp() {
    LookupShared& s = Shared();
    MutexGuard guard(s.lock);
    // Writing to a closed peer returns an error instead of ending the process.
    if (s.instances == 0) std::signal(SIGPIPE, SIG_IGN);
    // Counts the living sockets: the first one sets the signal handling, which holds for the whole
    // process, and the last one to go empties the cache.
    ++s.instances;
}

KVXSockPosixImp::~KVXSockPosixImp() {
    if (descriptor != -1) ::close(descriptor);
    descriptor = -1;
    hostRecord.reset();
    LookupShared& s = Shared();
    MutexGuard guard(s.lock);
    if (--s.instances == 0) s.cache.clear();
}

// Null brings back the getaddrinfo resolver. Returns the one used before; a lookup that has
// already fetched it finishes with it.
KVXSockPosixImp::Resolver KVXSockPosixImp::SetResolver(Resolver resolver) {
    return Shared().resolver.exchange(resolver ? resolver : &ResolveWithGetaddrinfo);
}

bool KVXSockPosixImp::IsLookupFlagSet() {
    LookupShared& s = Shared();
    MutexGuard guard(s.lock);
    return s.lookupFlag != 0;
}

size_t KVXSockPosixImp::CachedHostCount() {
    LookupShared& s = Shared();
    MutexGuard guard(s.lock);
    return s.cache.size();
}

// Can be true with the lookup flag clear, when a timed-out lookup has not returned yet.
bool KVXSockPosixImp::IsLookupThreadRunning() {
    LookupShared& s = Shared();
    MutexGuard guard(s.lock);
    return s.threadsRunning > 0;
}

int32_t KVXSockPosixImp::CreateSocket(int32_t type) {
    if (type != kTypeTcp && type != kTypeUdp) return 0;
    // An object holds one descriptor, so an open one is closed first. The type was checked before
    // this, so a wrong type leaves the open socket alone.
    if (descriptor != -1) CloseSocket();
    int fd = type == kTypeTcp ? ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)
                              : ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) {
        KeepError(errno);
        if (type == kTypeTcp) {
            KV_LOG(kError, "tcp socket fail. GetLastError(%d)", lastError);
        } else {
            KV_LOG(kError, "error");
        }
        return 0;
    }
    if (type == kTypeTcp) {
        // Data goes out as it is given: a buffer longer than the connection's send buffer leaves
        // a short last piece, which would otherwise wait for the peer's acknowledgement.
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    descriptor = fd;
    socketType = type;
    return 1;
}

// Never waits. Null means either not known yet, so ask again, or a name that is refused; the
// caller tells them apart by testing the name itself.
KVXHostRecordPtr KVXSockPosixImp::GetHostByName(const char* name) {
    if (!name || std::strlen(name) > kMaxHostName) {
        KV_LOG(kError, "server name invalid:%s.", name ? name : "(null)");
        return nullptr;
    }
    LookupShared& s = Shared();
    // Held until the thread is created. The new thread needs this lock to finish, so it cannot
    // clear the flag or lower the count while they are still being set here.
    MutexGuard guard(s.lock);
    // The flag is tested before the cache: while a lookup runs even a cached name waits.
    if (s.lookupFlag == 1) {
        KV_LOG(kTrace, "The gethostbyname thread is running.");
        return nullptr;
    }
    // Compared byte by byte: names differing only in case are looked up and cached separately.
    for (const KVXHostRecordPtr& record : s.cache) {
        if (record->name == name) return record;
    }
    if (s.lookupFlag != 0) return nullptr;
    uint64_t now = platform::clock::MonotonicMs();
    // Spaces out lookups whatever their name: within kLookupGuardMs of the last start the caller
    // gets null and asks again. lookupStarted lets the very first lookup through.
    if (s.lookupStarted && platform::clock::ElapsedMsSince(s.lastLookupStart) < kLookupGuardMs) return nullptr;

    KV_LOG(kTrace, "start get server:%s.", name);
    s.lastLookupStart = now;
    s.lookupStarted = true;
    s.lookupFlag = 1;
    // The thread may outlive the caller's pointer, so it gets its own copy and deletes it. Only
    // when no thread was created is it deleted here.
    auto* copy = new std::string(name);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Detached because nobody joins it; its resources are released when it ends.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    ++s.threadsRunning;
    int rc = pthread_create(&thread, &attr, &LookupThreadMain, copy);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // Takes back the count and the flag, which no thread will do now. The start time stays, so
        // the next try still waits for the guard time.
        --s.threadsRunning;
        delete copy;
        KV_LOG(kTrace, "pthread_create failed:%d.", rc);
        s.lookupFlag = 0;
    }
    return nullptr;
}

// Returns 0 so that callers can pass it on. A connect still under way returns 0 as well; the
// failed state set here is what tells them apart. Callers keep the error number first.
int32_t KVXSockPosixImp::FailConnect() {
    CloseSocket();
    SetConnectState(kConnectFailed);
    return 0;
}

// One step of the connect, to be repeated while the state is idle or connecting. Returns 1 once,
// on the step that finds the connection made.
int32_t KVXSockPosixImp::ConnectByName(const char* host, uint16_t port) {
    switch (GetConnectState()) {
    case kConnectIdle: {
        hostRecord = GetHostByName(host);
        if (!hostRecord) {
            if (!host || std::strlen(host) > kMaxHostName) {
                // A name no lookup will ever take fails at once.
                KeepError(EINVAL);
                return FailConnect();
            }
            LookupShared& s = Shared();
            bool timedOut;
            {
                MutexGuard guard(s.lock);
                // Measured from the last lookup start of any socket.
                timedOut = s.lookupStarted &&
                           platform::clock::ElapsedMsSince(s.lastLookupStart) >= kLookupTimeoutMs;
                // Lets the next GetHostByName start a lookup again, even if the old thread never
                // returns.
                if (timedOut) s.lookupFlag = 0;
            }
            if (timedOut) {
                KV_LOG(kError, "Time out.");
                KeepError(ETIMEDOUT);
                FailConnect();
            } else {
                KV_LOG(kTrace, "Waiting...");
            }
            return 0;
        }
        KV_LOG(kError, "GetHostByName Success.");
        {
            LookupShared& s = Shared();
            MutexGuard guard(s.lock);
            s.lookupFlag = 0;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        // Limited to the smaller of the two sizes, so a record's length cannot write past the
        // address field.
        std::memcpy(&address.sin_addr, &hostRecord->address,
                    std::min(sizeof(address.sin_addr), static_cast<size_t>(hostRecord->addressLength)));
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof(dotted));
        KV_LOG(kTrace, "start connect to %s[%s]:%d.", host, dotted, static_cast<int>(port));
        // Without this, connect would block until the peer answers. On failure SetNonBlocking has
        // already kept the error and closed the socket; closing again in FailConnect does nothing.
        if (!SetNonBlocking()) {
            KV_LOG(kError, "SetNonBlocking() err : can not set unblock!!!");
            return FailConnect();
        }
        // An immediate success takes the same path as one in progress: the next call finds the
        // socket writable with no pending error and finishes there.
        if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 ||
            errno == EINPROGRESS) {
            connectStart = platform::clock::MonotonicMs();
            SetConnectState(kConnecting);
            return 0;
        }
        KeepError(errno);
        KV_LOG(kError, "connect fail[%d]", lastError);
        return FailConnect();
    }
    case kConnecting: {
        // A non-blocking connect makes the socket writable when it ends, well or badly, so ready
        // alone does not mean connected.
        int32_t ready = Select(kSelectWrite);
        if (ready < 0) return FailConnect();
        if (ready == 0) {
            // Measured from the connect call, so time spent on the name lookup does not count
            // here.
            if (platform::clock::ElapsedMsSince(connectStart) < kConnectTimeoutMs) return 0;
            KeepError(ETIMEDOUT);
            return FailConnect();
        }
        // The outcome of the connect: 0 for success, otherwise the error number, which errno does
        // not show.
        int pending = 0;
        socklen_t size = sizeof(pending);
        if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &pending, &size) != 0) {
            KeepError(errno);
            return FailConnect();
        }
        if (pending != 0) {
            KeepError(pending);
            return FailConnect();
        }
        // Connected: the socket blocks again from here on.
        int flags = ::fcntl(descriptor, F_GETFL, 0);
        if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) < 0) {
            KeepError(errno);
            return FailConnect();
        }
        KV_LOG(kTrace, "connect Success");
        SetConnectState(kConnected);
        return 1;
    }
    // A finished connect, good or bad, stays as it is until the state is set back to idle.
    default:
        return 0;
    }
}

// Adds its flag to those already set instead of replacing them. On failure the socket is closed,
// so the caller must not go on using it.
int32_t KVXSockPosixImp::SetNonBlocking() {
    int flags = ::fcntl(descriptor, F_GETFL, 0);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) < 0) {
        KeepError(errno);
        KV_LOG(kError, "error [%d]", lastError);
        CloseSocket();
        return 0;
    }
    return 1;
}

// May be called repeatedly and returns 1 each time. The connect state is left alone; FailConnect
// sets that separately.
int32_t KVXSockPosixImp::CloseSocket() {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
    return 1;
}

// Asks without waiting: 1 ready, 0 not ready, -1 for an error, a closed socket or an unknown mode.
int32_t KVXSockPosixImp::Select(int32_t mode) {
    if (descriptor < 0 || (mode != kSelectRead && mode != kSelectWrite)) return -1;
    pollfd p{};
    p.fd = descriptor;
    p.events = mode == kSelectRead ? POLLIN : POLLOUT;
    int rc = ::poll(&p, 1, 0);
    if (rc < 0) {
        KeepError(errno);
        return -1;
    }
    if (rc == 0) return 0;
    // poll itself succeeded here, so errno says nothing and EBADF is put in its place.
    if (p.revents & POLLNVAL) {
        KeepError(EBADF);
        return -1;
    }
    // An error or a hang-up counts as ready: the next read or write reports it.
    short ready = (mode == kSelectRead ? POLLIN : POLLOUT) | POLLERR | POLLHUP;
    return (p.revents & ready) ? 1 : 0;
}

int32_t KVXSockPosixImp::Send(const void* data, int32_t length) {
    // The connected socket blocks, but a send never waits for the peer to read: what does not
    // fit is left for a later call (EAGAIN).
    ssize_t rc =
        ::send(descriptor, data, length > 0 ? static_cast<size_t>(length) : 0, MSG_NOSIGNAL | MSG_DONTWAIT);
    // Kept before logging, since later calls may change errno.
    if (rc < 0) KeepError(errno);
    // Asked first so that the content is not copied and masked for a line nobody writes. Len is
    // what the system took while Content comes from all that was offered: 200 of 500 bytes sent
    // still shows text from the 500.
    if (Log::IsEnabled(kTrace)) {
        KV_LOG(kTrace, "[time: %llu][Len: %d][Content: %s]", Ticks(), static_cast<int>(rc),
               ContentText(data, length).c_str());
    }
    return static_cast<int32_t>(rc);
}

// Waits for data on a blocking socket unless the flags say otherwise, so callers poll first. For a
// TCP socket with room in the buffer, 0 means the peer has closed.
int32_t KVXSockPosixImp::Recv(void* buffer, int32_t capacity, int32_t flags) {
    ssize_t rc = ::recv(descriptor, buffer, capacity > 0 ? static_cast<size_t>(capacity) : 0, flags);
    if (rc > 0) {
        if (Log::IsEnabled(kTrace)) {
            KV_LOG(kTrace, "[time: %llu][Len: %d][Content: %s].\n", Ticks(), static_cast<int>(rc),
                   ContentText(buffer, static_cast<int32_t>(rc)).c_str());
        }
    } else if (rc == 0) {
        KV_LOG(kTrace, "[time: %llu][Len: %d].\n", Ticks(), 0);
    } else {
        KeepError(errno);
        KV_LOG(kError, " error: %d.\n", lastError);
    }
    return static_cast<int32_t>(rc);
}

int32_t KVXSockPosixImp::Accept(char**, uint16_t*) { return 0; }

// Returns the port given, or -1 on failure. With port 0 the system picks one, but the result is
// still 0. A null address binds to all interfaces.
int32_t KVXSockPosixImp::Bind(const char* address, uint16_t port) {
    // Lets a port be bound again while old connections on it are still timing out.
    int reuse = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (!address) {
        local.sin_addr.s_addr = htonl(INADDR_ANY);
    } else if (inet_pton(AF_INET, address, &local.sin_addr) != 1) {
        KeepError(EINVAL);
        KV_LOG(kError, "error [%d].", lastError);
        return -1;
    }
    int rc = ::bind(descriptor, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    if (rc != 0) {
        KeepError(errno);
        KV_LOG(kError, "error [%d].", lastError);
        return rc;
    }
    KV_LOG(kTrace, "success: [port: %d].", static_cast<int>(port));
    return port;
}

// Takes a dotted IPv4 address only; a host name fails with EINVAL, as no lookup is made.
int32_t KVXSockPosixImp::SendTo(const void* data, int32_t length, const char* address, uint16_t port) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    const char* shown = address ? address : "(null)";
    if (!address || inet_pton(AF_INET, address, &peer.sin_addr) != 1) {
        KeepError(EINVAL);
        KV_LOG(kError, "[%s: %d] error: [%d].\n", shown, static_cast<int>(port), lastError);
        return -1;
    }
    ssize_t rc = ::sendto(descriptor, data, length > 0 ? static_cast<size_t>(length) : 0, MSG_NOSIGNAL,
                          reinterpret_cast<sockaddr*>(&peer), sizeof(peer));
    if (rc < 1) {
        if (rc < 0) KeepError(errno);
        KV_LOG(kError, "[%s: %d] error: [%d].\n", shown, static_cast<int>(port), lastError);
    } else if (Log::IsEnabled(kTrace)) {
        KV_LOG(kTrace, "[%s: %d][Len: %d][Content: %s].\n", shown, static_cast<int>(port), static_cast<int>(rc),
               ContentText(data, length).c_str());
    }
    return static_cast<int32_t>(rc);
}

int32_t KVXSockPosixImp::RecvFrom(void* buffer, int32_t capacity, char** address, uint16_t* port) {
    sockaddr_in peer{};
    socklen_t size = sizeof(peer);
    ssize_t rc = ::recvfrom(descriptor, buffer, capacity > 0 ? static_cast<size_t>(capacity) : 0, 0,
                            reinterpret_cast<sockaddr*>(&peer), &size);
    char dotted[INET_ADDRSTRLEN] = {};
    if (rc >= 0) inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof(dotted));
    uint16_t peerPort = ntohs(peer.sin_port);
    if (rc > 0) {
        // A new copy of the text, which the caller must release. Address and port are written only
        // when bytes arrived; after 0 or an error they keep their old values.
        if (address) *address = KV_API_STRDUP(dotted);
        if (port) *port = peerPort;
        if (Log::IsEnabled(kTrace)) {
            KV_LOG(kTrace, "[%s: %d][Len: %d][Content: %s].", dotted, static_cast<int>(peerPort),
                   static_cast<int>(rc), ContentText(buffer, static_cast<int32_t>(rc)).c_str());
        }
    } else if (rc == 0) {
        KV_LOG(kTrace, " [%s: %d][Len: %d].", dotted, static_cast<int>(peerPort), 0);
    } else {
        KeepError(errno);
        KV_LOG(kError, "error [%d]", lastError);
    }
    return static_cast<int32_t>(rc);
}

int32_t KVXSockPosixImp::Listen(int32_t) { return 1; }

}  // namespace KVBaseLib
