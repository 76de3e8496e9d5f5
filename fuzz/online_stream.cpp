// Stream 0 of the online session from arbitrary peers: [role][records...], each record
// [peer][length low][length high][section]. Role bit 0: the race phase; bit 1: this side is the
// owner (id 1), else member 17. The room, the peer table and the 32 name records are read; a
// name never passes 16 characters.
#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/COnlineSession.h"
#include "net/NetBitBuffer.h"

#include "Online/XPlayerUtils.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
class FuzzClock : public CNetworkClock {
public:
    uint32_t GetTimeSource() override { return 1000; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        XPlayerSetDebugSink([](const std::string&) {});
        CNetSession::SetMode(NET_SESSION_MODE_ONLINE);
        return true;
    }();
    (void)quiet;
    if (size < 1 || size > 65536) return 0;
    CNetworkClock::SetInstance(new FuzzClock());
    auto* session = new COnlineSession();
    CNetSession::SetInstance(session);
    session->SetStarted(true);
    online::SetAllReady((data[0] & 1) != 0);
    session->SetOwnPeerId((data[0] & 2) ? 1 : 17);
    int sequence = 1;
    size_t pos = 1;
    while (pos + 3 <= size) {
        const int peer = data[pos];
        const size_t length = size_t(data[pos + 1]) | (size_t(data[pos + 2]) << 8);
        pos += 3;
        if (length > size - pos) break;
        NetBitBuffer buffer(int(length) + 1);
        buffer.SetData(data + pos, int(length));
        session->ReadStream(peer, sequence++, buffer);
        pos += length;
        for (int i = 0; i < CNetSession::kMaxPeers; ++i)
            if (session->GetPeerNameRecord(i).name.Get().size() > 16) std::abort();
    }
    NetBitBuffer out(2048);
    session->WriteStream(33, sequence, out);
    CNetSession::SetInstance(nullptr);
    CNetworkClock::SetInstance(nullptr);
    online::SetAllReady(false);
    CNetSession::GetGameEvents().Clear();
    CNetSession::GetSessionEvents().Clear();
    return 0;
}
