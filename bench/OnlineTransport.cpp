// Loopback throughput of the online transport: a TCP session and a TLS session moving 4 MiB per
// iteration in 64 KiB buffers to a server that acknowledges each 4 MiB with one byte, against a
// plain blocking socket pair moving the same bytes (the TCP sessions' peer) and a blocking TLS
// client on the same server (the TLS sessions' peer: the same encryption on both ends). The
// sessions run stepped by the caller in a tight loop (as the game's frame steps them, never
// waiting) and on a thread of their own (KVXSessionThread, waiting for readiness between steps);
// an idle session thread's CPU time is measured over a quiet period. The TLS rows name the
// version and suite agreed on, and the threaded rows count the session thread's CPU time per
// 4 MiB (session_cpu_ms). Freed memory stays in the heap (as in bench/XmlReader.cpp): the queued
// buffers are freed on the session's thread, and fresh pages for the next ones would cost more
// than the transfer; QX_BENCH_DEFAULT_MALLOC=1 keeps the allocator's defaults.
#include "BaseLib/ByteBuffer.h"
#include "BaseLib/Configuration.h"
#include "BaseLib/KVXSession.h"
#include "online_support/LoopbackServer.h"
#include "online_support/TestCertificateAuthority.h"

#include <benchmark/benchmark.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <malloc.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const bool kWarmHeap = [] {
    if (std::getenv("QX_BENCH_DEFAULT_MALLOC")) return false;
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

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
    if (tls) state.SetLabel(server.Protocol(server.Accepted() - 1));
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

// The listener of a session on its own thread: its events come on that thread. It also learns
// that thread's CPU clock.
class ThreadedCounter {
public:
    void On(EventDispatcher&, KVXEvent& e) {
        std::lock_guard<std::mutex> guard(lock);
        if (!clockKnown && pthread_getcpuclockid(pthread_self(), &sessionClock) == 0) clockKnown = true;
        // Only what the waiter waits for wakes it (not every buffer's send complete).
        if (e.type == KVXSessionEventDataRecv::kType) acks += static_cast<KVXSessionEventDataRecv&>(e).buffer->Size();
        else if (e.type == KVXSessionEventIoError::kType || e.type == KVXSessionEventDisconnect::kType) failed = true;
        else if (e.type == KVXSessionEventConnectSuccess::kType) connected = true;
        else return;
        changed.notify_all();
    }
    // False when the connection failed first.
    template <class Done>
    bool WaitFor(Done done) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return failed || done(); });
        return !failed;
    }
    // The session thread's CPU time in nanoseconds (0 before its first event).
    int64_t SessionCpuNs() {
        std::lock_guard<std::mutex> guard(lock);
        timespec t{};
        if (!clockKnown || clock_gettime(sessionClock, &t) != 0) return 0;
        return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    std::mutex lock;
    std::condition_variable changed;
    size_t acks = 0;
    bool failed = false;
    bool connected = false;
    bool clockKnown = false;
    clockid_t sessionClock{};
};

// A connected session on its own thread, for the threaded benchmarks.
struct ThreadedSession {
    ThreadedSession(bool tls, uint16_t port)
        : session(SessionParams("127.0.0.1", port, tls ? SessionParams::kTls : SessionParams::kPlainTcp)),
          runner(session) {
        for (int32_t type = 0; type <= 4; ++type) session.AddMemberListener(type, &counter, &ThreadedCounter::On);
        session.Start();
        runner.Start();
    }
    ~ThreadedSession() {
        runner.Stop();
        session.Stop();
    }
    KVXSessionTcp session;
    ThreadedCounter counter;
    KVXSessionThread runner;
};

LoopbackServerOptions ServerOptions(bool tls) {
    LoopbackServerOptions options;
    if (tls) {
        options.tls = true;
        options.certFile = Authority().Server().certFile;
        options.keyFile = Authority().Server().keyFile;
        sConfiguration.SetCAFileFullPath(Authority().CaFile().c_str());
    }
    return options;
}

void RunThreadedSession(benchmark::State& state, bool tls) {
    LoopbackServer server({{ServerStep::AckEvery(kPerIteration)}}, ServerOptions(tls));
    {
        ThreadedSession s(tls, server.Port());
        if (!s.counter.WaitFor([&] { return s.counter.connected; })) {
            state.SkipWithError("no connection");
        } else {
            if (tls) state.SetLabel(server.Protocol(server.Accepted() - 1));
            size_t expectedAcks = 0;
            const int64_t cpuBefore = s.counter.SessionCpuNs();
            for (auto _ : state) {
                for (size_t i = 0; i < kBlocks; ++i) {
                    auto* buffer = new ByteBuffer();
                    buffer->Write(Block().data(), static_cast<uint32_t>(kBlock));
                    s.session.Enqueue(buffer);
                }
                ++expectedAcks;
                if (!s.counter.WaitFor([&] { return s.counter.acks >= expectedAcks; })) {
                    state.SkipWithError("connection lost");
                    break;
                }
            }
            state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
            // The session thread's own CPU time per 4 MiB (the CPU column is the caller's).
            const auto rounds = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
            state.counters["session_cpu_ms"] = static_cast<double>(s.counter.SessionCpuNs() - cpuBefore) / 1e6 / rounds;
        }
    }
    sConfiguration.SetCAFileFullPath(nullptr);
}

void BM_SessionThreadTcp(benchmark::State& state) { RunThreadedSession(state, false); }
void BM_SessionThreadTls(benchmark::State& state) { RunThreadedSession(state, true); }

// A connected session thread with nothing to send or receive: its CPU time over 250 ms of real
// time, as a share of one core (the counter idle_core_share; under 0.01 is the goal).
void BM_SessionThreadIdle(benchmark::State& state) {
    constexpr int kQuietMs = 250;
    LoopbackServer server({{ServerStep::StaySilent()}});
    ThreadedSession s(false, server.Port());
    if (!s.counter.WaitFor([&] { return s.counter.connected; })) {
        state.SkipWithError("no connection");
        return;
    }
    int64_t cpuNs = 0;
    int64_t quietNs = 0;
    for (auto _ : state) {
        const int64_t before = s.counter.SessionCpuNs();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs));
        quietNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        cpuNs += s.counter.SessionCpuNs() - before;
    }
    state.counters["idle_core_share"] = quietNs > 0 ? static_cast<double>(cpuNs) / static_cast<double>(quietNs) : 0;
    state.counters["session_cpu_us_per_s"] = quietNs > 0 ? 1e6 * static_cast<double>(cpuNs) / static_cast<double>(quietNs) : 0;
}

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

// The same bytes through a blocking TLS client (the session's verification, the library's
// defaults otherwise): write everything, read the byte. Argument 1: the socket sends without
// delay, as the session's does.
void BM_TlsBlockingSocketPair(benchmark::State& state) {
    LoopbackServer server({{ServerStep::AckEvery(kPerIteration)}}, ServerOptions(true));
    sConfiguration.SetCAFileFullPath(nullptr);
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* ssl = nullptr;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (state.range(0) == 1) {
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server.Port());
    bool connected = context && SSL_CTX_load_verify_locations(context, Authority().CaFile().c_str(), nullptr) == 1 &&
                     ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (connected) {
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        ssl = SSL_new(context);
        connected = ssl && X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1") == 1 &&
                    SSL_set_fd(ssl, fd) == 1 && SSL_connect(ssl) == 1;
    }
    if (!connected) {
        state.SkipWithError("no connection");
    } else {
        state.SetLabel(std::string(SSL_get_version(ssl)) + " " + SSL_get_cipher_name(ssl));
        for (auto _ : state) {
            bool lost = false;
            for (size_t i = 0; i < kBlocks && !lost; ++i) {
                lost = SSL_write(ssl, Block().data(), static_cast<int>(kBlock)) != static_cast<int>(kBlock);
            }
            char ack;
            if (lost || SSL_read(ssl, &ack, 1) != 1) {
                state.SkipWithError("connection lost");
                break;
            }
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
        SSL_shutdown(ssl);
    }
    if (ssl) SSL_free(ssl);
    if (context) SSL_CTX_free(context);
    ::close(fd);
}

BENCHMARK(BM_PlainBlockingSocketPair)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TlsBlockingSocketPair)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SessionTcp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SessionTls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SessionThreadTcp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SessionThreadTls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SessionThreadIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace
