#include "net/NetBitBuffer.h"
#include "net/NetStruct.h"
#include "net/NetStructMembers.h"

#include "SessionTestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace net_struct_test {

using namespace sessiontest;

namespace {

struct ThreeInts : NetStruct {
    NetStructInt<32u> a, b, c;
    ThreeInts() {
        AddMember(&a);
        AddMember(&b);
        AddMember(&c);
    }
};

struct FourInts : NetStruct {
    NetStructInt<8u> m[4];
    FourInts() {
        for (auto& x : m) AddMember(&x);
    }
};

// This side is the host (id 0) with peers 1 and 2 in its peer table.
class NetStructTest : public SessionLayerTest {
protected:
    void SetUp() override {
        SessionLayerTest::SetUp();
        m_session->Be(0, 0);
        SetPeers({0, 1, 2});
    }
    void SetPeers(std::initializer_list<int> ids) {
        for (int i = 0; i < NetStructPeerTable::kRecordCount; ++i) m_session->GetPeerTable().GetRecord(i).Free();
        for (int id : ids) m_session->GetPeerTable().GetRecord(id).peerId.Set(id);
        m_session->MarkPeerMaskStale();
    }
    int Write(NetStruct& s, int peer, int sequence, NetBitBuffer& buffer) { return s.WriteStream(buffer, peer, sequence); }
};

TEST_F(NetStructTest, UnownedStructureWritesOneZeroBit) {
    ThreeInts s;
    s.a.Set(5);
    for (int peer : {0, 1, 2, 31}) {
        NetBitBuffer buffer(64);
        EXPECT_EQ(Write(s, peer, 1, buffer), NetStruct::WRITE_NOTHING) << peer;
        EXPECT_EQ(Bits(buffer), "0") << peer;
        EXPECT_FALSE(s.HasPendingFor(peer));
    }
    EXPECT_TRUE(s.HasPendingFor(-1)) << "a negative id always has something pending";
}

TEST_F(NetStructTest, FirstSectionAfterTakingOwnershipIsFullForEveryPeer) {
    ThreeInts s;
    s.SetLocalOwner(true);
    for (int peer : {1, 2}) {
        NetBitBuffer buffer(64);
        EXPECT_EQ(Write(s, peer, 1, buffer), NetStruct::WRITE_FULL) << peer;
        EXPECT_EQ(buffer.GetBitsWritten(), 1 + 3 * 33);
    }
    NetBitBuffer again(64);
    EXPECT_EQ(Write(s, 1, 2, again), NetStruct::WRITE_NOTHING) << "everything is in flight";
}

TEST_F(NetStructTest, DeltaCarriesOnlyTheChangedMember) {
    ThreeInts s;
    s.SetLocalOwner(true);
    NetBitBuffer first(64);
    Write(s, 1, 1, first);
    s.OnPacketAcked(1, 1);
    s.b.Set(-77);

    NetBitBuffer buffer(64);
    EXPECT_EQ(Write(s, 1, 2, buffer), NetStruct::WRITE_DELTA);
    NetBitBuffer expected(64);
    expected.WriteBit(1);
    expected.WriteBit(0);
    expected.WriteBit(1);
    s.b.Write(expected);
    expected.WriteBit(0);
    EXPECT_EQ(Bits(buffer), Bits(expected));
    const uint32_t bit1 = 1u << 1;
    for (NetStructMember* m : {static_cast<NetStructMember*>(&s.a), static_cast<NetStructMember*>(&s.b),
                               static_cast<NetStructMember*>(&s.c)})
        EXPECT_NE(m->GetSent() & bit1, 0u);
}

TEST_F(NetStructTest, AcknowledgementAfterAChangeCreditsOnlyUnchangedMembers) {
    ThreeInts s;
    s.SetLocalOwner(true);
    NetBitBuffer buffer(64);
    Write(s, 1, 7, buffer);
    s.a.Set(42);
    EXPECT_EQ(s.OnPacketAcked(1, 7), 0x6u);
    EXPECT_EQ(s.a.GetAcknowledged() & 2u, 0u);
    EXPECT_NE(s.b.GetAcknowledged() & 2u, 0u);
    EXPECT_NE(s.c.GetAcknowledged() & 2u, 0u);
    EXPECT_TRUE(s.HasPendingFor(1)) << "the newer value of a is still owed";
    EXPECT_EQ(s.OnPacketAcked(1, 7), 0u) << "the record is gone";
}

TEST_F(NetStructTest, LossResendsTheNewestValueAndUnchangedMembersAgain) {
    ThreeInts s;
    s.SetLocalOwner(true);
    s.a.Set(1);
    s.b.Set(2);
    s.c.Set(3);
    NetBitBuffer lost(64);
    Write(s, 1, 1, lost);
    s.a.Set(9);
    EXPECT_EQ(s.OnPacketLost(1, 1), 0x6u);

    NetBitBuffer resent(64);
    EXPECT_EQ(Write(s, 1, 2, resent), NetStruct::WRITE_FULL);
    ThreeInts reader;
    NetBitBuffer in = Reread(resent);
    EXPECT_EQ(reader.ReadStream(in, 0, 2), NetStruct::WRITE_FULL);
    EXPECT_EQ(reader.a.Get(), 9);
    EXPECT_EQ(reader.b.Get(), 2);
    EXPECT_EQ(reader.c.Get(), 3);
}

TEST_F(NetStructTest, ThirtyThreeUnacknowledgedPacketsDropTheHistoryAndResendEverything) {
    ThreeInts s;
    s.SetLocalOwner(true);
    for (int seq = 1; seq <= 33; ++seq) {
        s.a.Set(seq);
        NetBitBuffer buffer(64);
        Write(s, 1, seq, buffer);
    }
    NetBitBuffer toOther(64);
    Write(s, 2, 1, toOther);
    EXPECT_EQ(s.GetHistorySize(1), 33u);
    EXPECT_FALSE(s.HasPendingFor(2));

    s.a.Set(100);
    NetBitBuffer buffer(64);
    Write(s, 1, 34, buffer);
    EXPECT_EQ(s.GetHistorySize(1), 0u) << "cleared, the new packet not recorded";
    EXPECT_TRUE(s.HasPendingFor(1));
    EXPECT_TRUE(s.HasPendingFor(2)) << "every member goes to every relevant peer again";
    NetBitBuffer full(64);
    EXPECT_EQ(Write(s, 2, 2, full), NetStruct::WRITE_FULL);
}

TEST_F(NetStructTest, ReceivedSectionMarksTheSenderAsHoldingEveryMember) {
    ThreeInts writer;
    writer.SetLocalOwner(true);
    NetBitBuffer first(64);
    Write(writer, 1, 1, first);
    writer.OnPacketAcked(1, 1);
    writer.c.Set(5);
    NetBitBuffer delta(64);
    ASSERT_EQ(Write(writer, 1, 2, delta), NetStruct::WRITE_DELTA);

    ThreeInts reader;
    reader.SetLocalOwner(true); // every member now known only to this side
    reader.SetLocalOwner(false);
    NetBitBuffer in = Reread(delta);
    EXPECT_EQ(reader.ReadStream(in, 1, 2), NetStruct::WRITE_DELTA);
    EXPECT_EQ(reader.c.Get(), 5);
    for (NetStructMember* m : {static_cast<NetStructMember*>(&reader.a), static_cast<NetStructMember*>(&reader.b),
                               static_cast<NetStructMember*>(&reader.c)}) {
        EXPECT_NE(m->GetAcknowledged() & 2u, 0u);
        EXPECT_NE(m->GetSent() & 2u, 0u);
    }
    EXPECT_TRUE(reader.HasReceived());
}

TEST_F(NetStructTest, SkippedSectionKeepsTheValueButMakesItPendingForEveryone) {
    ThreeInts writer;
    writer.SetLocalOwner(true);
    writer.a.Set(7);
    NetBitBuffer out(64);
    Write(writer, 1, 1, out);

    ThreeInts local;
    local.SetLocalOwner(true);
    local.a.Set(5);
    local.MarkDeliveredTo(1);
    local.MarkDeliveredTo(2);
    local.TakeChangedMask();
    NetBitBuffer in = Reread(out);
    EXPECT_EQ(local.SkipStream(in), 0);
    EXPECT_EQ(in.GetBitsRead(), 1 + 3 * 33) << "the whole section was consumed";
    EXPECT_EQ(local.a.Get(), 5);
    EXPECT_EQ(local.TakeChangedMask(), 0x1u);
    EXPECT_TRUE(local.HasPendingFor(1));
    EXPECT_TRUE(local.HasPendingFor(2));
}

TEST_F(NetStructTest, TakeChangedMaskReportsEachChangeOnce) {
    FourInts s;
    s.TakeChangedMask();
    s.m[0].Set(1);
    s.m[3].Set(-3);
    s.m[1].Set(0); // no change
    EXPECT_EQ(s.TakeChangedMask(), 0x9u);
    EXPECT_EQ(s.TakeChangedMask(), 0u);
    s.m[2].Set(4);
    EXPECT_TRUE(s.TakeChanged());
    EXPECT_FALSE(s.TakeChanged());
}

TEST_F(NetStructTest, DepartedPeersAreForgottenAndGetEverythingWhenTheyReturn) {
    ThreeInts s;
    s.SetLocalOwner(true);
    s.MarkDeliveredTo(1);
    s.MarkDeliveredTo(2);
    SetPeers({0, 1});
    EXPECT_FALSE(s.HasPendingFor(1));
    EXPECT_EQ(s.a.GetSent() & 4u, 0u) << "peer 2's bit dropped with it";
    SetPeers({0, 1, 2});
    NetBitBuffer buffer(64);
    EXPECT_EQ(Write(s, 2, 1, buffer), NetStruct::WRITE_FULL);
}

TEST_F(NetStructTest, AcknowledgedMeansEveryRelevantPeerOnTheHostAndTheHostOnAClient) {
    ThreeInts s;
    EXPECT_TRUE(s.IsAcknowledged()) << "not owned";
    s.SetLocalOwner(true);
    EXPECT_FALSE(s.IsAcknowledged());
    for (int peer : {1, 2}) {
        NetBitBuffer buffer(64);
        Write(s, peer, 1, buffer);
    }
    s.OnPacketAcked(1, 1);
    EXPECT_FALSE(s.IsAcknowledged());
    EXPECT_TRUE(s.IsAcknowledgedBy(1));
    EXPECT_FALSE(s.IsAcknowledgedBy(2));
    s.OnPacketAcked(2, 1);
    EXPECT_TRUE(s.IsAcknowledged());

    m_session->Be(2, 0);
    ThreeInts client;
    client.SetLocalOwner(true);
    NetBitBuffer buffer(64);
    Write(client, 0, 1, buffer);
    EXPECT_FALSE(client.IsAcknowledged());
    client.OnPacketAcked(0, 1);
    EXPECT_TRUE(client.IsAcknowledged());
}

TEST_F(NetStructTest, SectionCutShortKeepsWhatWasReadAndLeavesTheRest) {
    ThreeInts writer;
    writer.SetLocalOwner(true);
    writer.a.Set(11);
    writer.b.Set(22);
    writer.c.Set(33);
    NetBitBuffer out(64);
    Write(writer, 1, 1, out);
    std::vector<uint8_t> bytes(out.GetBytesUsed());
    out.CopyOut(bytes.data());

    ThreeInts reader;
    reader.c.Set(-1);
    NetBitBuffer in(64);
    in.SetData(bytes.data(), 7); // 56 bits: a whole, b cut
    reader.ReadStream(in, 1, 1);
    EXPECT_EQ(reader.a.Get(), 11);
    EXPECT_EQ(reader.b.Get(), 0);
    EXPECT_EQ(reader.c.Get(), -1);
    EXPECT_TRUE(in.HasErrorFlag(NetBitBuffer::ERROR_READ_OVERRUN));
}

TEST_F(NetStructTest, WriteThatOverflowsIsRecordedButNotMarkedSent) {
    ThreeInts s;
    s.SetLocalOwner(true);
    NetBitBuffer tiny(4);
    Write(s, 1, 1, tiny);
    EXPECT_TRUE(tiny.HasError());
    EXPECT_EQ(s.GetHistorySize(1), 1u);
    EXPECT_TRUE(s.HasPendingFor(1));
    EXPECT_EQ(s.GetMaxBits(), 97);
    EXPECT_EQ(s.GetMaxBytes(), 13);
}

TEST_F(NetStructTest, UnknownPacketsAreIgnored) {
    ThreeInts s;
    s.SetLocalOwner(true);
    const uint32_t sentBefore = s.a.GetSent();
    EXPECT_EQ(s.OnPacketAcked(1, 99), 0u);
    EXPECT_EQ(s.OnPacketLost(3, 1), 0u);
    EXPECT_EQ(s.a.GetSent(), sentBefore);
}

TEST_F(NetStructTest, ResetDeliveryToAllMakesEveryMemberPendingAgain) {
    ThreeInts s;
    s.SetLocalOwner(true);
    s.MarkDeliveredTo(1);
    s.MarkDeliveredTo(2);
    const uint64_t before = NetStruct::GetChangeCounter();
    s.ResetDeliveryToAll();
    EXPECT_EQ(NetStruct::GetChangeCounter(), before + 1);
    NetBitBuffer buffer(64);
    EXPECT_EQ(Write(s, 2, 5, buffer), NetStruct::WRITE_FULL);
}

} // namespace

}  // namespace net_struct_test
