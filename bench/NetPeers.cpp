// Multiplayer messages between six qxnetpeer processes on loopback (a host and five
// joiners, each broadcasting a burst of time-stamped messages): delivered messages
// per second and one-way latency (median, 99th percentile). Compared with a raw UDP
// echo on loopback (the floor) and with the reliable channel's send tick, which a
// message waits for at most once per hop.
#include "NetPeerBenchSupport.h"

#include "net/CNetStreamManager.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// The raw echo benchmark times its own round trips and needs nothing else here. The six-peer
// benchmark measures nothing itself: it starts the processes, waits until they have ended, and
// only then parses the output files, since by then each one is complete. Arrival times and
// latencies from all the files are merged into the counters, which carry the result.
extern char** environ;

namespace {

// Port 0 makes the kernel pick a free port, and getsockname reads back which one it was, converted
// to host order for `port`. The caller owns the descriptor and closes it.
int BindLoopback(uint16_t& port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    socklen_t len = sizeof(sa);
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    return fd;
}


// One-way time of a 56-byte datagram: half a loopback round trip through an echoing thread.
void BM_RawUdpEchoOneWay(benchmark::State& state) {
    uint16_t echoPort = 0, ownPort = 0;
    const int echo = BindLoopback(echoPort);
    const int own = BindLoopback(ownPort);
    std::atomic<bool> stop{false};
    std::thread echoer([&] {
        // 100000 µs is a 100 ms receive timeout. It makes recvfrom return -1 when nothing arrives,
        // so the loop gets to look at `stop`; without it the join below could wait for a datagram
        // that never comes.
        timeval tv{0, 100000};
        setsockopt(echo, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        uint8_t buffer[256];
        while (!stop.load()) {
            sockaddr_in from{};
            socklen_t len = sizeof(from);
            const ssize_t n = recvfrom(echo, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n > 0) sendto(echo, buffer, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    });
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(echoPort);
    uint8_t message[56] = {};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sendto(own, message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        recv(own, message, sizeof(message), 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The echo covers two hops, so a round trip of 40 µs is recorded as 20 µs. UseManualTime
        // makes the library report this value instead of its own timing.
        state.SetIterationTime(seconds / 2);
    }
    stop.store(true);
    // The thread still uses `echo` until it is joined, so the sockets are closed only afterwards.
    echoer.join();
    close(echo);
    close(own);
}
BENCHMARK(BM_RawUdpEchoOneWay)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Both values are in milliseconds. `at` counts from the start of one process, so it can be
// compared only with others from the same file.
struct Stamped {
    int64_t at;
    int latency;
};

// Reads "stamped" lines: the process-relative time and the latency.
std::vector<Stamped> ReadStamped(const std::string& file) {
    std::vector<Stamped> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("\"stamped\"") == std::string::npos) continue;
        const size_t t = line.find("\"t\":");
        const size_t l = line.find("\"latency\":");
        if (t == std::string::npos || l == std::string::npos) continue;
        // The offsets skip the keys themselves: "t": is 4 characters long and "latency": is 10. A
        // line holding "t":8120 and "latency":17 gives {8120, 17}, as the conversions stop at the
        // first character that is no digit.
        out.push_back({std::atoll(line.c_str() + t + 4), std::atoi(line.c_str() + l + 10)});
    }
    return out;
}

void BM_SixPeersBroadcast(benchmark::State& state) {
    constexpr int kPeers = 6;
    const int burst = int(state.range(0));
    double delivered = 0, seconds = 0;
    std::vector<int> latencies;
    for (auto _ : state) {
        const uint16_t port = netbench::DiscoveryPort();
        std::vector<pid_t> pids;
        std::vector<std::string> files;
        for (int i = 0; i < kPeers; ++i) {
            // The benchmark's process id keeps two simultaneous runs apart, the index keeps the
            // peers apart.
            const std::string out = "/tmp/qxnetpeer_bench_" + std::to_string(getpid()) + "_" + std::to_string(i);
            std::vector<std::string> args = {QX_NETPEER, "--port", std::to_string(port), "--max", "6"};
            if (i == 0)
                args.insert(args.end(), {"host", "@8000", "burst:" + std::to_string(burst), "@16000", "exit"});
            else
                args.insert(args.end(), {"join", "wait:joined", "@8000", "burst:" + std::to_string(burst), "@16000", "exit"});
            const pid_t pid = netbench::SpawnToFile(QX_NETPEER, std::move(args), out);
            // A failed start must stay out of `pids`, because waitpid(-1) would wait for any
            // child. Its file name is still listed; a missing file reads as empty and is skipped
            // below.
            if (pid != -1) pids.push_back(pid);
            files.push_back(out);
            // The host gets a 300 ms head start before the first joiner.
            if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        // One deadline of 30 s is shared by the whole group, not granted per process. WNOHANG
        // returns 0 while a child runs, hence the 20 ms polling; after a kill the blocking waitpid
        // reaps the child.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (pid_t pid : pids) {
            while (waitpid(pid, nullptr, WNOHANG) != pid) {
                if (std::chrono::steady_clock::now() > deadline) {
                    kill(pid, SIGKILL);
                    waitpid(pid, nullptr, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        for (const std::string& file : files) {
            const std::vector<Stamped> got = ReadStamped(file);
            std::remove(file.c_str());
            if (got.empty()) continue;
            delivered += double(got.size());
            int64_t first = got.front().at, last = got.back().at;
            for (const Stamped& s : got) {
                latencies.push_back(s.latency);
                // The span comes from the smallest and largest time, so the lines need not be in
                // time order.
                first = std::min(first, s.at);
                last = std::max(last, s.at);
            }
            // The +1 counts the last millisecond too, so a single message spans 1 ms and not zero.
            // Times 8000 to 8499 give 0.5 s. Spans are summed over the peers, which makes the rate
            // a per-peer one: six peers with 100 messages in 0.5 s each give 600 / 3 = 200.
            seconds += double(last - first + 1) / 1000.0;
        }
    }
    std::sort(latencies.begin(), latencies.end());
    const auto percentile = [&](double p) {
        // Needs the sorted order and rounds the index down: with 1000 latencies, p = 0.99 gives
        // 989.01 and so index 989. The empty check also keeps size() - 1 from wrapping around.
        return latencies.empty() ? 0.0 : double(latencies[size_t(p * double(latencies.size() - 1))]);
    };
    state.counters["delivered"] = delivered;
    state.counters["msgs_per_s_per_peer"] = seconds > 0 ? delivered / seconds : 0.0;
    state.counters["latency_median_ms"] = percentile(0.5);
    state.counters["latency_p99_ms"] = percentile(0.99);
    state.counters["send_tick_ms"] = CNetStreamManager::kSendIntervalMs + 1;
}
// The argument is the burst size. One iteration is a complete run of the six processes, with the
// waits in their command lines.
BENCHMARK(BM_SixPeersBroadcast)->Arg(20)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
