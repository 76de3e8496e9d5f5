// Stream 1 (multiplayer messages) from arbitrary peers: [role][records...], each
// record [peer][length low][length high][section]. Role bit 0: this side is
// peer 2 (a client of host 0), else the host. After each record the outbox is
// settled and written to every peer, the packet acknowledged or lost by turns.
#include "net/CMessage.h"
#include "net/CNetMessageManager.h"
#include "net/NetBitBuffer.h"

#include "net_fuzz_session.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    NetFuzzInstall((data[0] & 1) ? 2 : 0);
    {
        CNetMessageManager manager;
        uint16_t sequence = 0;
        NetFuzzForEachRecord(data, size, [&](int peer, const uint8_t* bytes, int length) {
            NetBitBuffer in(4088);
            in.SetData(bytes, length);
            manager.ReadStream(peer, ++sequence, in);
            manager.UpdateOutbox();
            for (int to = 0; to <= 3; ++to) {
                NetBitBuffer out(1400);
                manager.WriteStream(to, ++sequence, out);
                if (sequence % 2)
                    manager.OnPacketAcked(to, sequence);
                else
                    manager.OnPacketLost(to, sequence);
            }
            while (CMessage* m = manager.FindMessage(CMessage::GetTypeName(sequence % kNetMessageTypeCount)))
                m->m_bDone = true;
            manager.PurgeInbox();
        });
    }
    NetFuzzUninstall();
    return 0;
}
