/*
 * Checks an address record that can hold one component for each of several connection kinds,
 * together with a mask of the kinds present. The tests set, copy and clear components and then
 * look at the mask, at the 64-bit keys built from the record and at the rules for matching two
 * records.
 */
#include "net/NetAddress.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

// Everything below stays inside this file when unity builds join test files.
namespace net_address_test {

namespace {

NetAddress Udp(uint32_t ip, uint16_t port) {
    NetAddress a;
    a.MakeIp(NET_KIND_UDP, ip, port);
    return a;
}

TEST(NetAddress, KindBitsAndComponents) {
    EXPECT_EQ(NetAddress::KindBit(0), 0u);
    EXPECT_EQ(NetAddress::KindBit(1), 1u);
    EXPECT_EQ(NetAddress::KindBit(4), 8u);

    NetAddress a;
    EXPECT_TRUE(a.IsEmpty());
    a.SetIp(NET_KIND_TCP, 0x0100007F, 1234);
    a.SetId(NET_KIND_BLUETOOTH_B, 77);
    // Kind k has bit 1 << (k - 1), so TCP as kind 2 gives 2 and the second Bluetooth kind as 4
    // gives 8, together 0xA.
    EXPECT_EQ(a.GetKindMask(), 0xAu);
    EXPECT_EQ(a.GetIp(NET_KIND_TCP), 0x0100007Fu);
    EXPECT_EQ(a.GetPort(NET_KIND_TCP), 1234);
    EXPECT_EQ(a.GetId(NET_KIND_BLUETOOTH_B), 77u);
    EXPECT_EQ(a.GetIp(NET_KIND_BLUETOOTH_B), 0u) << "a kind without such a field";
    EXPECT_EQ(a.GetId(NET_KIND_TCP), 0u);
    int kinds[4];
    ASSERT_EQ(a.ListKinds(kinds), 2);
    EXPECT_EQ(kinds[0], NET_KIND_TCP);
    EXPECT_EQ(kinds[1], NET_KIND_BLUETOOTH_B);

    a.ClearKind(NET_KIND_TCP);
    EXPECT_FALSE(a.HasKind(NET_KIND_TCP));
    EXPECT_EQ(a.GetPort(NET_KIND_TCP), 0);
    a.MakeIp(NET_KIND_UDP, 5, 6);
    EXPECT_EQ(a.GetKindMask(), 1u) << "make clears the record first";
    a.SetIp(NET_KIND_BLUETOOTH_A, 1, 2);
    EXPECT_EQ(a.GetKindMask(), 1u) << "an IP component only for kinds 1 and 2";
}

TEST(NetAddress, CopyKindTakesOneComponentAndItsPresence) {
    NetAddress from;
    from.SetIp(NET_KIND_UDP, 10, 20);
    from.SetId(NET_KIND_BLUETOOTH_A, 30);
    NetAddress to;
    to.SetIp(NET_KIND_TCP, 1, 2);
    to.CopyKind(NET_KIND_BLUETOOTH_A, from);
    EXPECT_EQ(to.GetKindMask(), 0x6u);
    EXPECT_EQ(to.GetId(NET_KIND_BLUETOOTH_A), 30u);
    // Copying a kind that the source lacks removes it from the target, so the mask falls from 6 to
    // 4. Kind 5 is out of range and changes nothing.
    to.CopyKind(NET_KIND_TCP, from);
    EXPECT_FALSE(to.HasKind(NET_KIND_TCP)) << "the source has no TCP component";
    to.CopyKind(5, from);
    EXPECT_EQ(to.GetKindMask(), 0x4u);
}

TEST(NetAddress, KeyAddsComponentsAndPutsTheMaskInTheHighWord) {
    NetAddress a;
    a.SetIp(NET_KIND_UDP, 0x0A000001, 0x1234);
    a.SetId(NET_KIND_BLUETOOTH_A, 5);
    // The UDP part is the IP shifted left by 16 plus the port, and the Bluetooth id is added to
    // it: the sum is 0x0A0000011239. The mask 5 shifted by 23 is 0x2800000, which with the sum's
    // upper part 0x0A00 gives the high word 0x02800A00.
    const uint64_t sum = ((uint64_t(0x0A000001) << 16) | 0x1234) + 5;
    const uint64_t high = ((sum >> 32) & 0xFFFFFF) + (uint64_t(0x5) << 23);
    EXPECT_EQ(a.Identity(), (high << 32) | (sum & 0xFFFFFFFF));
    // This key leaves the Bluetooth id out of both the sum and the mask.
    EXPECT_EQ(a.UdpIdentity(), ((uint64_t(0x0A000001 >> 16) + (1u << 23)) << 32) | ((0x0001u << 16) | 0x1234u));
}

TEST(NetAddress, MatchRules) {
    NetAddress bt;
    bt.MakeId(NET_KIND_BLUETOOTH_A, 99);
    NetAddress btAndUdp = bt;
    btAndUdp.SetIp(NET_KIND_UDP, 0x0100007F, 4000);
    NetAddress otherBt;
    otherBt.MakeId(NET_KIND_BLUETOOTH_A, 98);
    NetAddress tcp;
    tcp.MakeIp(NET_KIND_TCP, 0x0100007F, 4000);

    struct Case {
        const char* what;
        NetAddress a;
        NetAddress b;
        bool match;
    };
    // Two records need a kind in common with equal contents. Equal IP and port under different
    // kinds do not match, and two empty records do not match either.
    const Case cases[] = {
        {"same UDP", Udp(0x0100007F, 4000), Udp(0x0100007F, 4000), true},
        {"other port", Udp(0x0100007F, 4000), Udp(0x0100007F, 4001), false},
        {"same id, extra UDP data", bt, btAndUdp, true},
        {"same id, extra UDP data, swapped", btAndUdp, bt, true},
        {"other id", bt, otherBt, false},
        {"disjoint kinds", Udp(0x0100007F, 4000), tcp, false},
        {"empty", NetAddress(), NetAddress(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(NetAddress::Match(c.a, c.b), c.match) << c.what;
}

} // namespace

}  // namespace net_address_test
