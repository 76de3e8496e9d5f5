// Replicated-structure sections from arbitrary peers: [mode][sender][section data].
// A structure holding every member type reads the section (taken, skipped or
// read whole), then a peer table reads what follows; whatever was taken must
// survive a write and read back unchanged.
#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/NetBitBuffer.h"
#include "net/NetStructMembers.h"
#include "net/NetStructPeerTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Puts one input through a decode, encode and decode cycle and traps when the two decoded
// structures differ. The entry point installs a clock and a session with fixed answers, then lets
// AllMembers and after it the peer table consume the same NetBitBuffer. The delta write, the loss
// report and the table write come after the comparison, so no result of theirs is compared. Both
// singletons are cleared before returning, since the next input installs new ones.
class FuzzClock : public CNetworkClock {
public:
    uint32_t GetTimeSource() override { return 50000; }
};

class FuzzSession : public CNetSession {
public:
    int GetTransportKind(int) override { return NET_KIND_UDP; }
    bool IsGameStarted() override { return false; }
    int GetOwnPeerId() override { return 0; }
    void SetOwnPeerId(int) override {}
    int GetHostPeerId() override { return 0; }
    // Ids outside 0 to 31 get an empty mask, because shifting a 32-bit value by a negative count
    // or by 32 and more is undefined. Id 3 gives 8.
    uint32_t PeerBit(int id) override { return (id >= 0 && id < 32) ? (1u << id) : 0u; }
    int AllocatePeerId() override { return -1; }
};

// Same member list, in the same order, as the seed writer's.
struct AllMembers : NetStruct {
    NetStructInt<6u> i6;
    NetStructInt<8u> i8;
    NetStructInt<16u> i16;
    NetStructInt<17u> i17;
    NetStructInt<32u> i32;
    NetStructUInt<3u> u3;
    NetStructUInt<5u> u5;
    NetStructUInt<8u> u8;
    NetStructBool flag;
    NetStructFloat real;
    NetStructString<16u> s16;
    NetStructString<32u> s32;
    NetStructString<256u> s256;
    NetStructBlob<64u> b64;
    NetStructBlob<256u> b256;
    NetStructAddress address;
    AllMembers() {
        NetStructMember* members[] = {&i6, &i8, &i16, &i17, &i32, &u3, &u5, &u8, &flag, &real, &s16, &s32, &s256, &b64, &b256, &address};
        for (NetStructMember* m : members) AddMember(m);
    }
};

bool SameValues(AllMembers& a, AllMembers& b) {
    // The floats are compared as raw bits: a NaN read from the input is unequal to itself under
    // ==, which would trap on a correct round trip.
    uint32_t fa, fb;
    std::memcpy(&fa, a.real.GetValuePtr(), 4);
    std::memcpy(&fb, b.real.GetValuePtr(), 4);
    return a.i6.Get() == b.i6.Get() && a.i8.Get() == b.i8.Get() && a.i16.Get() == b.i16.Get() &&
           a.i17.Get() == b.i17.Get() && a.i32.Get() == b.i32.Get() && a.u3.Get() == b.u3.Get() &&
           a.u5.Get() == b.u5.Get() && a.u8.Get() == b.u8.Get() && a.flag.Get() == b.flag.Get() && fa == fb &&
           a.s16.Get() == b.s16.Get() && a.s32.Get() == b.s32.Get() && a.s256.Get() == b.s256.Get() &&
           a.b64.Get() == b.b64.Get() && a.b256.Get() == b.b256.Get() && a.address.Get() == b.address.Get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096 + 2) return 0;
    CNetworkClock::SetInstance(new FuzzClock());
    auto* session = new FuzzSession();
    session->SetStarted(true);
    CNetSession::SetInstance(session);

    // Bits 0 and 1 choose how the structure is read, bit 2 how the table is: 6 skips both.
    const int mode = data[0] & 3;
    // Gives -4 to 35, so ids on both sides of the 0 to 31 mask range occur: byte 0 gives -4, 39
    // gives 35 and 40 gives -4 again.
    const int sender = int(data[1] % 40) - 4;
    NetBitBuffer buffer(4088);
    buffer.SetData(data + 2, int(size - 2));

    AllMembers target;
    switch (mode) {
    case 0: target.ReadStream(buffer, sender, 1); break;
    case 1: target.ReadStreamIf(false, buffer, sender, 1); break;
    case 2: target.SkipStream(buffer); break;
    default: target.ReadFull(buffer); break;
    }
    NetStructPeerTable table;
    if (data[0] & 4) table.SkipStream(buffer);
    else table.ReadStream(buffer, sender, 1);

    NetBitBuffer out(4088);
    target.WriteFull(out);
    NetBitBuffer in(4088);
    std::vector<uint8_t> bytes(size_t(out.GetBytesUsed()));
    out.CopyOut(bytes.data());
    in.SetData(bytes.data(), int(bytes.size()));
    // A fresh structure, so a value lost in writing can't be hidden by one left from the first
    // read.
    AllMembers copy;
    copy.ReadFull(in);
    if (!SameValues(target, copy)) __builtin_trap();

    target.SetLocalOwner(true);
    NetBitBuffer delta(4088);
    target.WriteStream(delta, sender, 2);
    // Sequence 2 is the one just written, so the loss refers to that delta.
    target.OnPacketLost(sender, 2);
    table.SetLocalOwnerAll(true);
    NetBitBuffer tableOut(4088);
    table.WriteStream(tableOut, 1, 3);

    CNetSession::SetInstance(nullptr);
    CNetworkClock::SetInstance(nullptr);
    return 0;
}
