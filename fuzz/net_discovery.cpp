// Discovery and host-change packets from arbitrary senders: [role][records...],
// each record [kind][length low][length high][packet]. Role bit 0: this side hosts,
// else it is looking for sessions. Kind bit 0: a host-change packet from peer 33,
// else a discovery packet from 127.0.0.1 on a port taken from the kind byte.
#include "net/CLanSession.h"
#include "net/CNetworkClock.h"

#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

class FuzzClock : public CNetworkClock {
public:
    uint32_t GetTimeSource() override { return 1000; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    CNetworkClock::SetInstance(new FuzzClock());
    auto* lan = new CLanSession();
    CNetSession::SetInstance(lan);
    lan->SetStarted(true);
    CNetRoom room;
    if (data[0] & 1) {
        lan->HostSession(true, room);
    } else {
        CNetRoomFilter filter;
        lan->JoinSession(filter);
    }
    size_t pos = 1;
    while (pos + 3 <= size) {
        const int kind = data[pos];
        const size_t length = size_t(data[pos + 1]) | (size_t(data[pos + 2]) << 8);
        pos += 3;
        const size_t take = length < size - pos ? length : size - pos;
        if (kind & 1) {
            lan->OnHostChange(33, data + pos, int(take));
        } else {
            NetAddress from;
            from.MakeIp(NET_KIND_UDP, htonl(0x7F000001u), uint16_t(5000 + kind));
            lan->OnDiscovery(from, data + pos, int(take));
        }
        pos += take;
    }
    std::vector<NetFoundSessionInfo> found;
    lan->GetFoundSessions(found);
    for (const NetFoundSessionInfo& f : found) {
        CNetRoom out;
        lan->GetFoundSession(out, f.key);
        lan->JoinFoundSession(f.key);
    }
    CNetSession::SetInstance(nullptr);
    CNetSession::GetSessionEvents().Clear();
    CNetSession::GetGameEvents().Clear();
    CNetworkClock::SetInstance(nullptr);
    return 0;
}
