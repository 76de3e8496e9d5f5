// The online race start: (1) the time from the owner's launch until every member is connected and
// named everywhere (every process printed the same member table), for 2 to 6 players, against the
// LAN session's join of the same number of peers (the joiners' start until every one joined);
// both run qxnetpeer processes on loopback, the online ones through the loopback player-script
// servers and the room-mode lobby server. (2) The bytes of stream 0 that the owner writes to a
// member just after the launch (room, peer table, 32 name records), against the LAN host's first
// stream 0 and the 1400-byte packet that stream 0 shares with the car stream.
#include "net/CLanSession.h"
#include "net/CNetworkClock.h"
#include "net/COnlineSession.h"
#include "net/NetBitBuffer.h"

#include "Online/XPlayerUtils.h"

#include "online_support/LobbyRoomServer.h"
#include "online_support/PlayerScriptServer.h"
#include "online_support/TestCertificateAuthority.h"

#include "../NetPeerBenchSupport.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Two kinds of measurement share this code. The stream benchmarks install a session and a fixed
// clock in this process, write one stream into a buffer and report its size. The launch and join
// benchmarks start separate peer processes through Processes, which sends their output to files
// and polls those files for event lines. In both kinds the result is in the counters; the time
// that the benchmark library prints also covers set-up. Sessions and clocks are process-wide, so
// each round installs its own and takes them out again.
extern char** environ;

namespace {

// Only reported as the "budget" counter next to "bytes"; nothing here stops a larger stream.
constexpr int kPacketBytes = 1400;

// A time that stands still, so nothing the sessions take from the clock can differ between rounds.
class BenchClock : public CNetworkClock {
public:
    uint32_t GetTimeSource() override { return 1000; }
};

// Stream 0 of the owner to a member just after the launch: everyone named.
void BM_OnlineStreamZeroAfterLaunch(benchmark::State& state) {
    // An empty sink discards the debug text, which would otherwise be mixed up with the work being
    // measured.
    XPlayerSetDebugSink([](const std::string&) {});
    const int players = int(state.range(0));
    int bytes = 0;
    for (auto _ : state) {
        CNetworkClock::SetInstance(new BenchClock());
        CNetSession::SetMode(NET_SESSION_MODE_ONLINE);
        auto* session = new COnlineSession();
        CNetSession::SetInstance(session);
        session->SetStarted(true);
        online::SetAllReady(true);
        session->SetOwnPeerId(1);
        // With 2 to 6 players each name has 13 characters, such as "player_0_name", so the size
        // changes with the number of named records and not with the length of the names.
        for (int i = 0; i < players; ++i) session->GetPeerNameRecord(i).name.Set("player_" + std::to_string(i) + "_name");
        NetBitBuffer buffer(4096);
        session->WriteStream(17, 1, buffer);
        bytes = buffer.GetBytesUsed();
        benchmark::DoNotOptimize(bytes);
        // Takes the session out before the clock, the reverse of the set-up, and clears the
        // all-ready flag, so that the next round or benchmark doesn't start with this one's state.
        CNetSession::SetInstance(nullptr);
        CNetworkClock::SetInstance(nullptr);
        online::SetAllReady(false);
    }
    state.counters["bytes"] = bytes;
    state.counters["budget"] = kPacketBytes;
}
BENCHMARK(BM_OnlineStreamZeroAfterLaunch)->DenseRange(2, 6)->Iterations(20);

// The LAN host's first stream 0 to a joiner, with the same number of peer records.
void BM_LanStreamZeroAfterJoin(benchmark::State& state) {
    const int players = int(state.range(0));
    int bytes = 0;
    for (auto _ : state) {
        CNetworkClock::SetInstance(new BenchClock());
        CNetSession::SetMode(NET_SESSION_MODE_LAN);
        auto* lan = new CLanSession();
        CNetSession::SetInstance(lan);
        lan->SetStarted(true);
        NetBitBuffer buffer(4096);
        // The room, the peer table and the lobby flags, then the records of the session's peers
        // (the host keeps only connected peers' records, so they are written here one by one).
        lan->WriteStream(17, 1, buffer);
        for (int i = 0; i < players; ++i) {
            LanPeerRecord& record = lan->GetPeerRecord(i);
            // Ids go up in steps of 16 and ports in steps of 1: record 3 gets id 49 and port
            // 40003. Record 1 gets 17, the id that is also passed to WriteStream.
            record.peerId.Set(1 + 16 * i);
            NetAddress address;
            address.SetIp(NET_KIND_UDP, 0x0100007Fu, uint16_t(40000 + i));
            record.address.Set(address);
            record.SetLocalOwner(true);
            record.WriteStream(buffer, 17, 1);
        }
        // The stream and the records went into the same buffer, so this is their sum, rounded to
        // bytes by the buffer.
        bytes = buffer.GetBytesUsed();
        benchmark::DoNotOptimize(bytes);
        CNetSession::SetInstance(nullptr);
        CNetworkClock::SetInstance(nullptr);
    }
    state.counters["bytes"] = bytes;
    state.counters["budget"] = kPacketBytes;
}
BENCHMARK(BM_LanStreamZeroAfterJoin)->DenseRange(2, 6)->Iterations(20);

// Taken from the steady clock, so only differences between two calls mean anything, and a change
// of the system time can't disturb them.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Owns the child processes and output files of one round. Files are numbered in order of starting,
// so index 0 is the owner or host and the joiners follow. Leaving the round by a break also runs
// the destructor, so no child or file is carried into the next one.
struct Processes {
    std::vector<pid_t> pids;
    std::vector<std::string> files;
    ~Processes() {
        // All are killed before the first wait, so they end side by side. The waits collect the
        // dead children, and the files go last, once nobody writes to them.
        for (pid_t pid : pids) kill(pid, SIGKILL);
        for (pid_t pid : pids) waitpid(pid, nullptr, 0);
        for (const std::string& f : files) std::remove(f.c_str());
    }
    void Start(std::vector<std::string> args) {
        const std::string out = "/tmp/qxnetpeer_online_bench_" + std::to_string(getpid()) + "_" + std::to_string(files.size());
        // The program's own name has to come first in the argument list, as argv[0].
        args.insert(args.begin(), QX_NETPEER);
        const pid_t pid = netbench::SpawnToFile(QX_NETPEER, std::move(args), out);
        if (pid != -1) pids.push_back(pid);
        // Added even when the process didn't start, so that file indexes still follow the order of
        // the Start calls. Waiting for such an entry then runs into the time-out.
        files.push_back(out);
    }
    bool Has(size_t index, const char* event) const {
        std::ifstream in(files[index]);
        std::string line;
        // The closing quote makes the match exact: "join" doesn't find "joined". The file is read
        // from its beginning on each call, so an event printed long ago is still found, and a
        // half-written line is simply seen again at the next poll.
        const std::string key = std::string("\"event\":\"") + event + "\"";
        while (std::getline(in, line))
            if (line.find(key) != std::string::npos) return true;
        return false;
    }
    // Waits until every process from `first` to `last` printed the event; false after the
    // time-out.
    bool WaitAll(const char* event, size_t first = 0, size_t last = SIZE_MAX, int timeoutMs = 60000) const {
        // One deadline for the whole group, not one per process. Waiting for them in turn still
        // ends when the slowest is done.
        const int64_t end = NowMs() + timeoutMs;
        // The default for last reaches past the end, so the loop stops at the last file. An empty
        // range counts as success.
        for (size_t i = first; i < files.size() && i <= last; ++i)
            while (!Has(i, event)) {
                if (NowMs() > end) return false;
                // Sets the resolution of the measured times: an event can be noticed about 5 ms
                // after it was printed.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        return true;
    }
};

void BM_OnlineLaunchUntilNamed(benchmark::State& state) {
    const int players = int(state.range(0));
    online_test::TestCertificateAuthority authority;
    online_test::TempFolder folder;
    // The servers are built in the order in which they refer to each other: the lobby's port goes
    // into a reply of the script server, whose port goes into the reply of the config server,
    // whose port goes on the peers' command line. They stay up for all rounds, outside the
    // measured span.
    online_test::LobbyRoomServer lobby(authority.Server().certFile, authority.Server().keyFile);
    using Answer = online_test::PlayerScriptServer::Answer;
    auto body = [](const std::string& t) { return online_test::PlayerScriptServer::Body(t); };
    const std::string lobbyAddress = "127.0.0.1:" + std::to_string(lobby.Port());
    online_test::HttpTestServerOptions tls;
    tls.tls = true;
    tls.certFile = authority.Server().certFile;
    tls.keyFile = authority.Server().keyFile;
    online_test::PlayerScriptServer scripts(
        std::map<std::pair<char, int32_t>, Answer>{
            {{'f', 15}, [body](const online_test::PlayerRequest& r) { return body("f|15|r|s|u|" + r.Value("u") + "|t|9|un|7|"); }},
            {{'f', 107}, [body, lobbyAddress](const online_test::PlayerRequest&) { return body("f|107|r|s|" + lobbyAddress); }},
            {{'f', 17}, [body](const online_test::PlayerRequest&) { return body("f|17|r|s|"); }},
            {{'f', 61}, [body](const online_test::PlayerRequest&) { return body("f|61|r|s|0|"); }}},
        tls);
    const std::string configReply = "f|1|r|s|XplayerURL|https://127.0.0.1:" + std::to_string(scripts.Port()) +
                                    "/ope/xplayer.php|type|t|XPPHPVerNo|3|";
    online_test::PlayerScriptServer config(std::map<std::pair<char, int32_t>, Answer>{
        {{'f', 1}, [body, configReply](const online_test::PlayerRequest&) { return body(configReply); }}});
    int homes = 0;
    auto options = [&] {
        // The counter runs on through all rounds, so no two peers share a home folder.
        const std::string home = folder.File("peer" + std::to_string(homes++));
        std::filesystem::create_directories(home);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the peer starts.
        std::ofstream(home + "/oconf.bar") << "QZN: 4242\nGAME_PARAM_COUNT: 2\nGAME_PARAM_TYPE: 1|1\n";
        return std::vector<std::string>{"--online", "http://127.0.0.1:" + std::to_string(config.Port()), "--ca",
                                        authority.CaFile(), "--home", home, "--port", "1", "--max", "6"};
    };
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        Processes p;
        // The lobby server outlives the round, so the run number keeps the names of different
        // rounds apart.
        const std::string owner = "owner" + std::to_string(runs);
        auto o = options();
        // The member count includes the owner: for 4 players it is "members:4", and the loop below
        // starts three more processes.
        o.insert(o.end(), {"login:" + owner, "host", "members:" + std::to_string(players), "launch", "table", "@60000", "exit"});
        p.Start(o);
        // The others join by the owner's name, so they are started only once it is hosting.
        if (!p.WaitAll("hosting", 0, 0)) {
            state.SkipWithError("the owner did not host");
            break;
        }
        for (int i = 1; i < players; ++i) {
            auto m = options();
            m.insert(m.end(), {"login:m" + std::to_string(runs) + "_" + std::to_string(i), "join:" + owner, "wait:joined",
                               "table", "@60000", "exit"});
            p.Start(m);
        }
        if (!p.WaitAll("launching", 0, 0)) {
            state.SkipWithError("no launch");
            break;
        }
        // Logging in, hosting and joining are over by now, so none of that is counted. The span
        // begins when the owner's line is noticed, not at the moment it was printed.
        const int64_t launched = NowMs();
        if (!p.WaitAll("table")) {
            state.SkipWithError("not every table");
            break;
        }
        total += double(NowMs() - launched);
        ++runs;
    }
    // A failed first round leaves runs at 0; the test then reports 0 instead of dividing by it.
    state.counters["launch_to_named_ms"] = runs ? total / runs : 0;
}
// One round is enough to start a whole set of processes. The figure to read is the counter, since
// the iteration time includes starting them and joining.
BENCHMARK(BM_OnlineLaunchUntilNamed)->DenseRange(2, 6)->Iterations(1)->Unit(benchmark::kMillisecond);


void BM_LanJoinUntilJoined(benchmark::State& state) {
    const int players = int(state.range(0));
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        Processes p;
        const std::string port = std::to_string(netbench::DiscoveryPort());
        p.Start({"--port", port, "--max", "6", "host", "@60000", "exit"});
        // The host gets a fixed head start here, with no event to wait for, and it lies outside
        // the measured span.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Taken before the joiners are started, so their process start-up counts. In the online
        // launch all processes are already running when the span begins.
        const int64_t start = NowMs();
        for (int i = 1; i < players; ++i) p.Start({"--port", port, "--max", "6", "join", "wait:joined", "@60000", "exit"});
        // Starts at index 1 because process 0 is the host, which doesn't join.
        if (!p.WaitAll("joined", 1)) {
            state.SkipWithError("not every joiner joined");
            break;
        }
        total += double(NowMs() - start);
        ++runs;
    }
    state.counters["join_to_joined_ms"] = runs ? total / runs : 0;
}
BENCHMARK(BM_LanJoinUntilJoined)->DenseRange(2, 6)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
