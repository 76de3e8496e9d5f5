// The local peer broker: lets game processes on this machine play a peer-to-peer session.
//   qxpeerbroker [--port P] [--allow-control] [--port-file FILE] [--watch-fd FD]
// --port 0 picks a free port; --port-file writes the port there once listening; --watch-fd ends
// the broker when FD reads end-of-file (the starting process's lifeline: it ended).
#include "platform/peer/PeerBroker.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
platform::peer::PeerBroker* gBroker = nullptr;
volatile sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

// Waits for a stop signal or, with a watched descriptor, for its end-of-file. The stop signals
// are blocked outside the wait, so that none slips in between the check and the wait.
void WaitForTheEnd(int watchFd, const sigset_t& waitMask) {
    while (!gStop) {
        pollfd p{watchFd, POLLIN, 0};
        const int n = ppoll(&p, watchFd >= 0 ? 1 : 0, nullptr, &waitMask);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return;
        char byte[64];
        const ssize_t got = read(watchFd, byte, sizeof byte);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return;
    }
}
} // namespace

int main(int argc, char** argv) {
    platform::peer::BrokerOptions options;
    std::string portFile;
    int watchFd = -1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--port" && i + 1 < argc) {
            char* end = nullptr;
            long p = std::strtol(argv[++i], &end, 10);
            if (!end || *end || p < 0 || p > 65535) {
                std::fprintf(stderr, "qxpeerbroker: bad port %s\n", argv[i]);
                return 2;
            }
            options.port = int(p);
        } else if (a == "--allow-control") {
            options.allowControl = true;
        } else if (a == "--port-file" && i + 1 < argc) {
            portFile = argv[++i];
        } else if (a == "--watch-fd" && i + 1 < argc) {
            char* end = nullptr;
            const long fd = std::strtol(argv[++i], &end, 10);
            if (!end || *end || fd < 0 || fd > 1023) {
                std::fprintf(stderr, "qxpeerbroker: bad file descriptor %s\n", argv[i]);
                return 2;
            }
            watchFd = int(fd);
        } else {
            std::fprintf(stderr, "usage: qxpeerbroker [--port P] [--allow-control] [--port-file FILE] [--watch-fd FD]\n");
            return 2;
        }
    }
    if (watchFd >= 0 && fcntl(watchFd, F_GETFD) < 0) {
        std::fprintf(stderr, "qxpeerbroker: file descriptor %d to watch is not open\n", watchFd);
        return 2;
    }
    // Blocked before the broker's threads start (they inherit it): only the waiting main thread
    // takes the stop signals.
    sigset_t stops, waitMask;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_BLOCK, &stops, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    platform::peer::PeerBroker broker;
    std::string error;
    if (!broker.Start(options, &error)) {
        std::fprintf(stderr, "qxpeerbroker: %s\n", error.c_str());
        return 1;
    }
    gBroker = &broker;
    if (!portFile.empty()) {
        std::string tmp = portFile + ".tmp";
        if (FILE* f = std::fopen(tmp.c_str(), "w")) {
            std::fprintf(f, "%d\n", broker.Port());
            std::fclose(f);
            std::rename(tmp.c_str(), portFile.c_str());
        }
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("qxpeerbroker listening on %s:%d\n", options.host.c_str(), broker.Port());
    std::fflush(stdout);
    WaitForTheEnd(watchFd, waitMask);
    broker.Stop();
    return 0;
}
