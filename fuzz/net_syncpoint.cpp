// Stream 4 (sync points) from arbitrary peers: [role][records...], each record
// [peer][length low][length high][section]. Role bit 0: this side is peer 2
// (a client of host 0), else the host. Each record is followed by a barrier step
// for sync point 1 and a write to the record's peer.
#include "net/CSyncPointManager.h"
#include "net/NetBitBuffer.h"

#include "net_fuzz_session.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    NetFuzzInstall((data[0] & 1) ? 2 : 0);
    {
        CSyncPointManager manager;
        uint16_t sequence = 0;
        NetFuzzForEachRecord(data, size, [&](int peer, const uint8_t* bytes, int length) {
            NetBitBuffer in(4088);
            in.SetData(bytes, length);
            manager.ReadStream(peer, ++sequence, in);
            manager.Sync(1, 0xFFFFFFFFu);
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
