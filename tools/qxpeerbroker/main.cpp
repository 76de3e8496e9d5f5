// The local peer broker: lets game processes on this machine play a peer-to-peer session.
//   qxpeerbroker [--port P] [--allow-control] [--port-file FILE]
// --port 0 picks a free port; --port-file writes the port there once listening.
#include "platform/peer/PeerBroker.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
platform::peer::PeerBroker* gBroker = nullptr;
volatile sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }
} // namespace

int main(int argc, char** argv) {
    platform::peer::BrokerOptions options;
    std::string portFile;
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
        } else {
            std::fprintf(stderr, "usage: qxpeerbroker [--port P] [--allow-control] [--port-file FILE]\n");
            return 2;
        }
    }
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
    while (!gStop) pause();
    broker.Stop();
    return 0;
}
