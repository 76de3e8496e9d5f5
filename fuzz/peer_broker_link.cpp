// Any bytes a local process sends the peer broker: the broker answers with well-formed frames
// only, closes the link on a broken frame, and keeps serving its other clients.
#include "platform/peer/PeerBroker.h"
#include "platform/peer/PeerClient.h"
#include "platform/peer/PeerFrame.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace platform::peer;

namespace {

struct World {
    PeerBroker broker;
    PeerClient server;
};

World* Setup() {
    auto* w = new World;
    BrokerOptions o;
    o.port = 0;
    o.allowControl = true;
    o.idSeed = 7;
    if (!w->broker.Start(o)) std::abort();
    PeerSessionOptions s;
    s.port = w->broker.Port();
    s.mode = kModeServer;
    s.sessionId = "KorvalisBT";
    s.displayName = "Host|m=1|";
    if (!w->server.Open(s, nullptr) || !w->server.SetAvailable(true)) std::abort();
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = Setup();
    if (size > 65536) return 0;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(world->broker.Port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    size_t at = 0;
    while (at < size) {
        ssize_t n = ::send(fd, data + at, size - at, MSG_NOSIGNAL);
        if (n <= 0) break; // the broker closed the link on a broken frame
        at += size_t(n);
    }
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    for (;;) {
        // The broker must end the link once we stop: a broker that never does hangs here, and the
        // fuzzer's own limit per input reports it (no deadline of the harness's, which a loaded
        // machine would pass).
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, -1) != 1) std::abort();
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        answer.append(buf, size_t(n));
    }
    ::close(fd);
    FrameReader reader;
    reader.Feed(answer.data(), answer.size());
    Frame f;
    FrameReader::Result r;
    while ((r = reader.Next(f)) == FrameReader::Result::Frame) {
        if (f.type == FrameType::Error && f.value == 0) std::abort();
    }
    if (r == FrameReader::Result::Error || reader.Buffered() != 0) std::abort();
    // the broker still serves the others
    if (!world->server.IsOpen()) std::abort();
    return 0;
}
