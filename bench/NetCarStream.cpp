// One reliable tick of a six-player race: the host writes a packet to each of the five others
// (the reliable header, the car-state stream with every other player's car, the sync points);
// a client writes its own car. Counters: bytes per packet against the channel's packet limit,
// time per tick against the send interval.
#include "net/CNetSession.h"
#include "net/CNetStreamManager.h"
#include "net/CNetworkClock.h"
#include "net/CSyncPointManager.h"
#include "net/NetBitBuffer.h"
#include "net/NetGameBridge.h"
#include "net/NetworkManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPlayers = 6;

class BenchSession : public CNetSession {
public:
    int GetTransportKind(int) override { return 0; }
    bool IsGameStarted() override { return true; }
    int GetOwnPeerId() override { return own; }
    void SetOwnPeerId(int id) override { own = id; }
    int GetHostPeerId() override { return 0; }
    // The range check keeps the shift defined: shifting a 32-bit value by a negative count or by
    // 32 and more is undefined. Peer 3 gives 8, and an id outside 0 to 31 gives no bit.
    uint32_t PeerBit(int id) override { return (id >= 0 && id < 32) ? (1u << id) : 0u; }
    int AllocatePeerId() override { return -1; }
    bool IsConnected() override { return true; }
    int own = 0;
};

class BenchClock : public CNetworkClock {
public:
    // Time stands still at 1000, so packets don't depend on how fast the benchmark runs.
    uint32_t GetTimeSource() override { return 1000; }
};

// The race state with six cars whose every value moves each frame.
class BenchGame : public NetGameBridge {
public:
    int CurrentStateId() override { return NetworkManager::kStateRace; }
    bool HasRaceCar(int i) override { return i >= 0 && i < kPlayers; }
    void WriteCarState(int i, NetCarStruct& s) override { Fill(i, s); }
    void WriteCarInput(int i, NetCarStruct& s, int32_t) override {
        s.m_inputWord.Set(frame * 7 + i);
        for (int k = 0; k < NetCarStruct::kInputFloatCount; ++k) s.m_input[k].Set(std::sin(float(frame + k + i)));
    }
    void Fill(int i, NetCarStruct& s) {
        // Every value grows by 3 per frame and differs between members and cars: frame 2, member
        // 1, car 3 gives 6 + 103 = 109.
        for (int k = 0; k < NetCarStruct::kCarMemberCount; ++k) s.m_car[k].Set(float(frame) * 3.f + float(k * 100 + i));
        WriteCarInput(i, s, 0);
    }
    int frame = 0;
};

struct Race {
    explicit Race(int own) {
        auto* clock = new BenchClock();
        CNetworkClock::SetInstance(clock);
        clock->SetNetworkGameActive(true);
        session = new BenchSession();
        session->own = own;
        session->SetStarted(true);
        for (int id = 0; id < kPlayers; ++id) session->GetPeerTable().GetRecord(id).peerId.Set(id);
        CNetSession::SetInstance(session);
        // The peer ids were written straight into the table's records, so the mask is marked stale
        // only after all of them are in place.
        session->MarkPeerMaskStale();
        manager.SetBridge(&game);
        for (int id = 0; id < kPlayers; ++id) {
            auto* p = new PlayerInfo;
            p->m_ownerKey = id;
            // The own player takes car 0 and the others fill 1 to 5 in id order. For own = 2, ids
            // 0 to 5 get cars 1, 2, 0, 3, 4, 5.
            p->m_carIndex = id == own ? 0 : (id < own ? id + 1 : id);
            manager.m_players.push_back(p);
        }
        manager.m_bRaceMaster = own == 0;
        CSyncPointManager::GetInstance().Register(CSyncPointManager::kGameStream);
        CSyncPointManager::GetInstance().Sync(1, 0xFFFFFFFFu);
    }
    // Teardown runs in the reverse order of the constructor, so the players and the bridge are
    // released while the session and clock are still installed.
    ~Race() {
        CSyncPointManager::GetInstance().Unregister();
        manager.ClearPlayers();
        manager.SetBridge(nullptr);
        CNetSession::SetInstance(nullptr);
        CNetworkClock::SetInstance(nullptr);
    }
    // A frame of the race: every car moved (the others' as their packets would bring them).
    void Frame() {
        ++game.frame;
        for (PlayerInfo* p : manager.m_players) game.Fill(p->m_ownerKey, p->m_carState);
    }
    // One packet to a peer; its size in bytes.
    int Packet(int peer, uint16_t sequence) {
        // The header goes first, then the car stream and the sync points, all into one buffer
        // capped at the channel's limit. An overflow in any of them shows up in the single error
        // check at the end, which turns the size into -1.
        NetBitBuffer out(CNetStreamManager::kMaxPacketBytes);
        NetReliableHeader header;
        header.sequence = sequence;
        header.senderId = uint16_t(session->own);
        header.receiverId = uint16_t(peer);
        NetWriteReliableHeader(out, header);
        manager.WriteCarStream(peer, sequence, out);
        CSyncPointManager::GetInstance().WriteStream(peer, sequence, out);
        return out.HasError() ? -1 : out.GetBytesUsed();
    }

    BenchSession* session = nullptr;
    // Declared before the manager, which holds a pointer to it: members are destroyed in reverse
    // order, so the bridge outlives the manager.
    BenchGame game;
    NetworkManager manager;
};

void Report(benchmark::State& state, int64_t packets, int64_t bytes, int maxBytes) {
    state.counters["bytes_per_packet"] = packets ? double(bytes) / double(packets) : 0.0;
    state.counters["max_bytes_per_packet"] = maxBytes;
    state.counters["packet_limit_bytes"] = CNetStreamManager::kMaxPacketBytes;
    state.counters["send_tick_ms"] = CNetStreamManager::kSendIntervalMs + 1;
}

void BM_HostTickSixPlayers(benchmark::State& state) {
    Race race(0);
    uint16_t sequence = 0;
    int64_t packets = 0, bytes = 0;
    int maxBytes = 0;
    for (auto _ : state) {
        race.Frame();
        ++sequence;
        // The host is peer 0, so peers 1 to 5 each get a packet, all with the same sequence
        // number. One iteration is therefore five packets, while the byte counters are per packet.
        for (int peer = 1; peer < kPlayers; ++peer) {
            const int n = race.Packet(peer, sequence);
            if (n < 0) state.SkipWithError("a packet overflowed");
            bytes += n;
            maxBytes = std::max(maxBytes, n);
            ++packets;
        }
    }
    Report(state, packets, bytes, maxBytes);
}
BENCHMARK(BM_HostTickSixPlayers)->Unit(benchmark::kMicrosecond);

void BM_ClientTick(benchmark::State& state) {
    // As peer 1 this side isn't race master, and it sends a single packet per tick, to the host.
    Race race(1);
    uint16_t sequence = 0;
    int64_t packets = 0, bytes = 0;
    int maxBytes = 0;
    for (auto _ : state) {
        race.Frame();
        const int n = race.Packet(0, ++sequence);
        bytes += n;
        maxBytes = std::max(maxBytes, n);
        ++packets;
    }
    Report(state, packets, bytes, maxBytes);
}
BENCHMARK(BM_ClientTick)->Unit(benchmark::kMicrosecond);

} // namespace
