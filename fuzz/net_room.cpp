// Room descriptions from arbitrary peers:
// [mode][slot][comparison][operand][string index | negate << 7][room data].
// Mode 0 reads a whole room (announcements), mode 1 a stream section from a peer;
// the room is then matched against filters, and its used slots and present
// strings must survive a byte round trip.
#include "net/CNetRoom.h"
#include "net/CNetSession.h"
#include "net/NetBitBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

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

bool SameRoom(const CNetRoom& a, const CNetRoom& b) {
    if (a.GetUsedMask() != b.GetUsedMask() || a.GetPresentMask() != b.GetPresentMask()) return false;
    for (int i = 0; i < CNetRoom::kSlotCount; ++i)
        if (a.GetSlot(i) != b.GetSlot(i)) return false;
    for (int i = 0; i < CNetRoom::kStringCount; ++i) {
        uint8_t ta[CNetRoom::kMaxStringBytes], tb[CNetRoom::kMaxStringBytes];
        const int na = a.GetString(i, ta, sizeof(ta));
        const int nb = b.GetString(i, tb, sizeof(tb));
        if (na != nb || (na > 0 && std::memcmp(ta, tb, size_t(na)) != 0)) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5 || size > CNetRoom::kBufferBytes + 5) return 0;
    auto* session = new FuzzSession();
    session->SetStarted(true);
    CNetSession::SetInstance(session);

    CNetRoom room;
    if (data[0] & 1) {
        NetBitBuffer buffer(CNetRoom::kBufferBytes);
        buffer.SetData(data + 5, int(size - 5));
        room.ReadStream(buffer, data[0] >> 1, 1);
    } else {
        room.FromBytes(data + 5, int(size - 5));
    }

    CNetRoomFilter filter;
    filter.AddIntCondition(data[1] % 9, data[2] % 7, int(int8_t(data[3])));
    filter.AddIntCondition(0, CNetRoomFilter::CMP_EQUAL, CNetRoom::kProtocolMagic);
    const int take = size > 9 ? 4 : int(size - 5);
    filter.AddStringCondition((data[4] & 0x7F) % 6, data + 5, take, (data[4] & 0x80) != 0);
    filter.Matches(room);
    CNetRoomFilter copy = filter;
    copy.RemoveIntCondition(0);
    copy.Matches(room);

    uint8_t bytes[CNetRoom::kBufferBytes];
    const int n = room.ToBytes(bytes, sizeof(bytes));
    if (n <= 0) __builtin_trap();
    // The bytes carry the used slots and present strings only.
    CNetRoom normal;
    normal.CopyFrom(room, CNetRoom::COPY_ALL);
    CNetRoom back;
    if (!back.FromBytes(bytes, n) || !SameRoom(normal, back)) __builtin_trap();
    CNetRoom narrowed;
    narrowed.CopyFrom(room, data[0] & 15);

    CNetSession::SetInstance(nullptr);
    return 0;
}
