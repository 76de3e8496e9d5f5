// Stream 2 (lobby player slots) from arbitrary peers: [role][records...], each
// record [peer][length low][length high][section]. Role bit 0: this side is
// peer 2 (a client of host 0, with a join request pending), else the host with
// its own player. Each record is followed by an update and a write to the peer.
#include "net/CLobbySlotManager.h"
#include "net/NetBitBuffer.h"

#include "net_fuzz_session.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    NetFuzzSession* session = NetFuzzInstall((data[0] & 1) ? 2 : 0);
    {
        CLobbySlotManager manager(4);
        manager.AddPlayer(session->own, 0);
        uint16_t sequence = 0;
        NetFuzzForEachRecord(data, size, [&](int peer, const uint8_t* bytes, int length) {
            NetBitBuffer in(4088);
            in.SetData(bytes, length);
            manager.ReadStream(peer, ++sequence, in);
            manager.Update();
            manager.GetActiveSlotIndices();
            NetBitBuffer out(1400);
            manager.WriteStream(peer, ++sequence, out);
            if (sequence % 4 == 0)
                manager.OnPacketLost(peer, sequence);
            else
                manager.OnPacketAcked(peer, sequence);
        });
    }
    NetFuzzUninstall();
    return 0;
}
