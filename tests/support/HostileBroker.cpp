/*
 * Runs a loopback TCP server on one background thread, which accepts connections and mistreats
 * them by mode. The constructor binds and starts the thread; Run then polls the listener, a wake
 * pipe and each link in passes of at most 50 ms. A link stays unnumbered until its first bytes
 * arrive, which fix its number and mode. The list of links belongs to Run alone; other threads see
 * just the atomic counters and the mutex-guarded callback.
 */
#include "support/HostileBroker.h"

#include "platform/peer/PeerFrame.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

namespace qxtest {

namespace {

struct Link {
    int fd = -1;
    int number = -1; // -1 until it sent something
    HostileBroker::Mode mode = HostileBroker::Silent;
    std::chrono::steady_clock::time_point opened;
    int seconds = 0;
    size_t welcomeSent = 0;
};

} // namespace

HostileBroker::HostileBroker(std::vector<Mode> modes) : m_modes(std::move(modes)) {
    // Run indexes with size() - 1, which would wrap around on an empty list.
    if (m_modes.empty()) m_modes.push_back(Silent);
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    // The port in the address is 0, so the kernel picks a free one and getsockname reads it back.
    // On a failure m_port stays 0 and no thread starts; the destructor closes what was opened.
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listen, 16) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &size) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { Run(); });
}

HostileBroker::~HostileBroker() {
    // Set before the byte is written, so the woken thread already sees it; without the byte it
    // could sit out the rest of its 50 ms poll.
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char b = 1;
        (void)!::write(m_wake[1], &b, 1);
    }
    // Joined before the descriptors are closed, as Run still polls them until it returns.
    if (m_thread.joinable()) m_thread.join();
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0) ::close(fd);
}

void HostileBroker::OnSecond(std::function<void(int, int)> callback) {
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_onSecond = std::move(callback);
}

void HostileBroker::Run() {
    platform::peer::Frame welcome;
    welcome.type = platform::peer::FrameType::Welcome;
    welcome.peer = 7;
    const std::string welcomeBytes = platform::peer::EncodeFrame(welcome);
    std::vector<Link> links;
    while (!m_stop) {
        std::vector<pollfd> polls = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        for (const Link& l : links) {
            // A link that reads nothing is only watched for its peer leaving.
            const bool reads = l.number < 0 || l.mode == Silent;
            // POLLIN is left out for a link that is not read: its unread bytes would make every
            // poll return at once.
            polls.push_back({l.fd, short(POLLRDHUP | (reads ? POLLIN : 0)), 0});
        }
        ::poll(polls.data(), polls.size(), 50);
        if (m_stop) break;
        const auto now = std::chrono::steady_clock::now();
        std::function<void(int, int)> onSecond;
        {
            // Copied so that the callback runs without the lock and may itself call OnSecond. A
            // replaced callback can still run for the rest of the current pass.
            std::lock_guard<std::mutex> lock(m_callbackMutex);
            onSecond = m_onSecond;
        }
        std::vector<Link> kept;
        for (size_t i = 0; i < links.size(); ++i) {
            Link l = links[i];
            // Entries 0 and 1 are the listener and the pipe, so link i is entry 2 + i. This holds
            // because new links are added only after this loop.
            const short revents = polls[2 + i].revents;
            bool closed = false;
            if (l.number < 0 || l.mode == Silent) {
                if (revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) {
                    char buffer[4096];
                    const ssize_t n = ::recv(l.fd, buffer, sizeof buffer, 0);
                    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) closed = true;
                    if (n > 0 && l.number < 0) {
                        // It said something: a session link, not a probe. (What a link that
                        // never reads was sent first is taken here, and nothing after it.)
                        l.number = m_links++;
                        // With two modes, links 0 and 1 get their own and link 5 gets min(5, 1) =
                        // 1, the last.
                        l.mode = m_modes[std::min(size_t(l.number), m_modes.size() - 1)];
                        ++m_openLinks;
                        if (l.mode == WelcomeThenDeaf) {
                            const ssize_t sent = ::send(l.fd, welcomeBytes.data(), welcomeBytes.size(), MSG_NOSIGNAL);
                            l.welcomeSent = sent > 0 ? size_t(sent) : 0;
                        }
                    }
                }
            } else if (revents & (POLLRDHUP | POLLHUP | POLLERR)) {
                closed = true;
            }
            // Time counts from the accept, not from the first bytes. One second at most is
            // reported per pass, so a link first heard after 3.2 seconds gets 1, 2 and 3 in
            // successive passes.
            if (!closed && l.number >= 0 && now - l.opened >= std::chrono::seconds(l.seconds + 1)) {
                ++l.seconds;
                // The offset moves only when the byte went out, so a failed send is tried again at
                // the next second. MSG_NOSIGNAL keeps a departed peer from raising SIGPIPE in the
                // test process.
                if (l.mode == Trickle && l.welcomeSent < welcomeBytes.size() &&
                    ::send(l.fd, welcomeBytes.data() + l.welcomeSent, 1, MSG_NOSIGNAL) == 1)
                    ++l.welcomeSent;
                if (onSecond) onSecond(l.number, l.seconds);
            }
            if (closed) {
                ::close(l.fd);
                if (l.number >= 0) --m_openLinks;
            } else {
                kept.push_back(l);
            }
        }
        links.swap(kept);
        if (polls[0].revents & POLLIN) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                Link l;
                l.fd = fd;
                l.opened = std::chrono::steady_clock::now();
                links.push_back(l);
            }
        }
        if (polls[1].revents) {
            char drain[16];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {}
        }
    }
    for (const Link& l : links) ::close(l.fd);
}

} // namespace qxtest
