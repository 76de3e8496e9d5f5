// Reliable-channel packets from arbitrary peers: records of [length low][length high][peer][packet]
// are queued and read by the receive tick, whose stream sections read on their own.
#include "net/CNetSession.h"
#include "net/CNetStreamManager.h"
#include "net/CNetworkClock.h"
#include "net/NetAddress.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Drives the stream manager with queued packets from peers 0 to 3, on a session that is the host.
// Each record is queued, read by a receive tick, and followed by a clock step and a send tick, so
// receiving and sending alternate. Four registered streams read their sections in different
// shapes: fixed integers, a string, and a counted byte run. Streams are registered before the
// manager is created and unregistered after it is destroyed.
class FuzzClock : public CNetworkClock {
public:
    uint32_t GetTimeSource() override { return now; }
    uint32_t now = 50000;
};

class FuzzSession : public CNetSession {
public:
    int GetTransportKind(int) override { return NET_KIND_UDP; }
    bool IsGameStarted() override { return false; }
    int GetOwnPeerId() override { return 0; }
    void SetOwnPeerId(int) override {}
    int GetHostPeerId() override { return 0; }
    uint32_t PeerBit(int id) override { return (id >= 0 && id < 32) ? (1u << id) : 0u; }
    int AllocatePeerId() override { return -1; }
};

// Volatile, so the values read by the callbacks count as used and the reads stay in the build.
volatile uint32_t g_sum = 0;

void RegisterStreams() {
    CNetStreamManager::RegisterStream(
        0, nullptr, [](int, uint16_t, NetBitBuffer& b) { g_sum = g_sum + b.ReadUInt(16) + b.ReadBit(); }, nullptr,
        nullptr);
    CNetStreamManager::RegisterStream(
        1, nullptr, [](int, uint16_t, NetBitBuffer& b) { g_sum = g_sum + uint32_t(b.ReadString().size()); },
        [](int, uint16_t) { g_sum = g_sum + 1; }, [](int, uint16_t) { g_sum = g_sum + 2; });
    CNetStreamManager::RegisterStream(
        2, nullptr,
        [](int, uint16_t, NetBitBuffer& b) {
            // Six bits limit the count to 63, so the allocation stays small whatever the packet
            // says. With a count of 0 the vector is empty, and the test on n keeps bytes[0] from
            // being read.
            const uint32_t n = b.ReadBits(6);
            std::vector<uint8_t> bytes(n);
            if (b.ReadBytes(bytes.data(), int(n)) && n) g_sum = g_sum + bytes[0];
        },
        nullptr, nullptr);
    CNetStreamManager::RegisterStream(
        3, nullptr, [](int, uint16_t, NetBitBuffer& b) { g_sum = g_sum + b.ReadUInt(32); }, nullptr, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    auto* clock = new FuzzClock();
    CNetworkClock::SetInstance(clock);
    auto* session = new FuzzSession();
    session->SetStarted(true);
    CNetSession::SetInstance(session);
    RegisterStreams();
    CNetStreamManager::Create();
    CNetStreamManager* streams = CNetStreamManager::GetInstance();

    size_t pos = 0;
    while (pos + 3 <= size) {
        // The length is little-endian: bytes 2 and 1 give 2 + 256 = 258. If fewer bytes remain,
        // the packet is cut to what is left, and the loop then ends.
        const size_t length = size_t(data[pos]) | (size_t(data[pos + 1]) << 8);
        const int peer = data[pos + 2] % 4;
        pos += 3;
        const size_t take = length < size - pos ? length : size - pos;
        streams->QueuePacket(peer, data + pos, int(take));
        pos += take;
        streams->ReceiveTick();
        // The clock moves between the two ticks, so sending happens 40 later than the receive it
        // follows.
        clock->now += 40;
        streams->SendTick();
    }
    // One more receive after the last send tick; for an input shorter than three bytes it is the
    // only tick.
    streams->ReceiveTick();

    CNetStreamManager::Destroy();
    // Registration is static and outlives the manager, so each slot is emptied before the next
    // input registers its streams again.
    for (int i = 0; i < CNetStreamManager::kMaxStreams; ++i) CNetStreamManager::UnregisterStream(i);
    CNetSession::DestroyInstance();
    CNetworkClock::SetInstance(nullptr);
    return 0;
}
