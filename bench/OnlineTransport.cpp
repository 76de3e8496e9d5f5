// Loopback throughput of the online transport: a TCP session and a TLS session moving 4 MiB per
// iteration in 64 KiB buffers to a server that acknowledges each 4 MiB with one byte, against a
// plain blocking socket pair moving the same bytes.
#include "BaseLib/ByteBuffer.h"
#include "BaseLib/Configuration.h"
#include "BaseLib/KVXSession.h"
#include "online_support/LoopbackServer.h"
#include "online_support/TestCertificateAuthority.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace KVBaseLib;
using online_test::LoopbackServer;
using online_test::LoopbackServerOptions;
using online_test::ServerStep;
using online_test::WaitUntil;

constexpr size_t kBlock = 64 * 1024;
constexpr size_t kBlocks = 64;
constexpr size_t kPerIteration = kBlock * kBlocks;

const std::string& Block() {
    static const std::string block(kBlock, 'q');
    return block;
}

online_test::TestCertificateAuthority& Authority() {
    static online_test::TestCertificateAuthority authority;
    return authority;
}

class AckCounter {
public:
    void On(EventDispatcher&, KVXEvent& e) {
        if (e.type == KVXSessionEventDataRecv::kType) acks += static_cast<KVXSessionEventDataRecv&>(e).buffer->Size();
        if (e.type == KVXSessionEventIoError::kType || e.type == KVXSessionEventDisconnect::kType) failed = true;
        if (e.type == KVXSessionEventConnectSuccess::kType) connected = true;
    }
    size_t acks = 0;
    bool failed = false;
    bool connected = false;
};

void RunSession(benchmark::State& state, bool tls) {
    LoopbackServerOptions options;
    if (tls) {
        options.tls = true;
        options.certFile = Authority().Server().certFile;
        options.keyFile = Authority().Server().keyFile;
        sConfiguration.SetCAFileFullPath(Authority().CaFile().c_str());
    }
    LoopbackServer server({{ServerStep::AckEvery(kPerIteration)}}, options);
    KVXSessionTcp session(SessionParams("127.0.0.1", server.Port(), tls ? SessionParams::kTls : SessionParams::kPlainTcp));
    AckCounter counter;
    for (int32_t type = 0; type <= 4; ++type) session.AddMemberListener(type, &counter, &AckCounter::On);
    session.Start();
    // The lookup guard may hold a second session for up to 2 s.
    if (!WaitUntil([&] {
            session.Update();
            return counter.connected || counter.failed;
        }) ||
        counter.failed) {
        state.SkipWithError("no connection");
        return;
    }
    size_t expectedAcks = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < kBlocks; ++i) {
            auto* buffer = new ByteBuffer();
            buffer->Write(Block().data(), static_cast<uint32_t>(kBlock));
            session.Enqueue(buffer);
        }
        ++expectedAcks;
        while (counter.acks < expectedAcks && !counter.failed) session.Update();
        if (counter.failed) {
            state.SkipWithError("connection lost");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
    session.Stop();
    sConfiguration.SetCAFileFullPath(nullptr);
}

void BM_SessionTcp(benchmark::State& state) { RunSession(state, false); }
void BM_SessionTls(benchmark::State& state) { RunSession(state, true); }

// The same bytes through a blocking socket: send everything, wait for the byte.
void BM_PlainBlockingSocketPair(benchmark::State& state) {
    LoopbackServer server({{ServerStep::AckEvery(kPerIteration)}});
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server.Port());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        for (size_t i = 0; i < kBlocks; ++i) {
            size_t at = 0;
            while (at < kBlock) {
                ssize_t n = ::send(fd, Block().data() + at, kBlock - at, MSG_NOSIGNAL);
                if (n <= 0) break;
                at += static_cast<size_t>(n);
            }
        }
        char ack;
        if (::recv(fd, &ack, 1, 0) != 1) {
            state.SkipWithError("connection lost");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
    ::close(fd);
}

BENCHMARK(BM_PlainBlockingSocketPair)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SessionTcp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SessionTls)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
