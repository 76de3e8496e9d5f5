/*
 * Writes peer tables and records into bit buffers, reads them back and checks both the bits and
 * the delivery bookkeeping. Each write names a peer and a packet sequence; a change counts as in
 * flight until that sequence is reported acknowledged or lost. A table writes only what it owns,
 * so ownership has to be set before the first write.
 */
#include "net/NetBitBuffer.h"
#include "net/NetStructPeerTable.h"

#include "SessionTestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace net_peer_table_test {

using namespace sessiontest;

namespace {

// This side is the host (id 0) with peer 1 connected.
class NetPeerTableTest : public SessionLayerTest {
protected:
    void SetUp() override {
        SessionLayerTest::SetUp();
        m_session->Be(0, 0);
        m_session->GetPeerTable().GetRecord(1).peerId.Set(1);
        // The mask of known peers is cached, so the record filled in above counts only after this
        // call.
        m_session->MarkPeerMaskStale();
    }
    // A table owned by this side whose records peer 1 already holds.
    void DeliveredTable(NetStructPeerTable& table) {
        // WriteStream sends nothing from an unowned table. With all records marked delivered, only
        // values set after this helper are pending, so a test decides exactly what the next packet
        // holds.
        table.SetLocalOwnerAll(true);
        for (int i = 0; i < table.GetCount(); ++i) table.GetRecord(i).MarkDeliveredTo(1);
    }
};

TEST_F(NetPeerTableTest, TableWithNothingPendingWritesOneZeroBit) {
    NetStructPeerTable table;
    NetBitBuffer buffer(256);
    EXPECT_FALSE(table.WriteStream(buffer, 1, 1)) << "not owned";
    EXPECT_EQ(Bits(buffer), "0");
    DeliveredTable(table);
    NetBitBuffer again(256);
    EXPECT_FALSE(table.WriteStream(again, 1, 2));
    EXPECT_EQ(Bits(again), "0");
    EXPECT_EQ(table.GetCount(), 32);
    EXPECT_EQ(table.GetRecord(5).peerId.Get(), -1);
    EXPECT_EQ(table.GetRecord(5).lastSeenId, -1);
}

TEST_F(NetPeerTableTest, OnePacketCarriesTheFirstPendingRecordOnly) {
    NetStructPeerTable table;
    DeliveredTable(table);
    table.GetRecord(3).peerId.Set(3);
    table.GetRecord(7).peerId.Set(7);

    NetBitBuffer first(256);
    ASSERT_TRUE(table.WriteStream(first, 1, 1));
    // Built by hand: 1 says the table has something, three 0 bits pass records 0 to 2, and 1 opens
    // record 3. Then comes one flag per member: 1 with the peerId value, and 0 twice for the two
    // members that did not change. Nothing is written for records 4 to 31.
    NetBitBuffer expected(256);
    expected.WriteBit(1);
    for (int i = 0; i < 3; ++i) expected.WriteBit(0);
    expected.WriteBit(1); // record 3's section
    expected.WriteBit(1);
    table.GetRecord(3).peerId.Write(expected);
    expected.WriteBit(0);
    expected.WriteBit(0);
    EXPECT_EQ(Bits(first), Bits(expected));

    NetStructPeerTable reader;
    NetBitBuffer in = Reread(first);
    EXPECT_TRUE(reader.ReadStream(in, 0, 1));
    EXPECT_EQ(in.GetBitsRead(), first.GetBitsWritten()) << "records 0 to 3 read, then the reader stops";
    EXPECT_EQ(reader.GetRecord(3).peerId.Get(), 3);
    EXPECT_EQ(reader.GetRecord(7).peerId.Get(), -1);

    NetBitBuffer second(256);
    ASSERT_TRUE(table.WriteStream(second, 1, 2));
    // A leading 1, seven 0 bits for records 0 to 6, then the 1 of record 7. Record 3 is still in
    // flight from packet 1, so it is not sent again although no acknowledgement has come.
    EXPECT_EQ(Bits(second).substr(0, 9), "100000001") << "record 7 in the next packet";
    NetBitBuffer in2 = Reread(second);
    EXPECT_TRUE(reader.ReadStream(in2, 0, 2));
    EXPECT_EQ(reader.GetRecord(7).peerId.Get(), 7);

    NetBitBuffer third(256);
    EXPECT_FALSE(table.WriteStream(third, 1, 3));
}

TEST_F(NetPeerTableTest, SkipConsumesExactlyWhatTheReaderWould) {
    NetStructPeerTable table;
    DeliveredTable(table);
    table.GetRecord(4).peerId.Set(4);
    table.GetRecord(4).peerData.SetData("hello", 5);
    NetBitBuffer out(256);
    ASSERT_TRUE(table.WriteStream(out, 1, 1));
    out.WriteBit(1); // what follows the table section

    NetStructPeerTable other;
    NetBitBuffer in = Reread(out);
    // Skipping must stop exactly in front of the marker bit and store nothing; one bit too few or
    // too many would shift whatever section comes next.
    other.SkipStream(in);
    EXPECT_EQ(other.GetRecord(4).peerId.Get(), -1);
    EXPECT_EQ(in.ReadBit(), 1u);
}

TEST_F(NetPeerTableTest, AcknowledgementsAndLossesReachEveryRecord) {
    NetStructPeerTable table;
    table.SetLocalOwnerAll(true);
    // No record has been delivered yet, so all 32 are pending, and at one record per packet it
    // takes sequences 1 to 32 to send them.
    for (int seq = 1; seq <= 32; ++seq) {
        NetBitBuffer buffer(256);
        table.WriteStream(buffer, 1, seq);
    }
    for (int seq = 1; seq <= 32; ++seq) table.OnPacketAcked(1, seq);
    for (int i = 0; i < table.GetCount(); ++i) EXPECT_TRUE(table.GetRecord(i).IsAcknowledgedBy(1)) << i;
    table.GetRecord(9).peerValue.Set(3u);
    NetBitBuffer buffer(256);
    // Writing is enough to end the pending state; the loss report for the same sequence, 40,
    // brings the change back.
    table.WriteStream(buffer, 1, 40);
    EXPECT_FALSE(table.HasPendingFor(1)) << "in flight";
    table.OnPacketLost(1, 40);
    EXPECT_TRUE(table.HasPendingFor(1)) << "lost, so owed again";
}

TEST_F(NetPeerTableTest, ACopiedRecordKeepsValuesBookkeepingAndHistory) {
    NetStructPeerRecord record;
    record.SetLocalOwner(true);
    record.peerId.Set(6);
    record.peerData.SetData("ab", 2);
    NetBitBuffer buffer(256);
    record.WriteStream(buffer, 1, 9);
    // Copied while packet 9 is in flight, so the copy must take over that history entry for its
    // own OnPacketAcked to recognise sequence 9.
    NetStructPeerRecord copy(record);
    record.peerId.Set(7); // the copy is independent
    EXPECT_EQ(copy.GetMemberCount(), 3);
    // The member list holds addresses, so a copy must list its own fields; taking over the
    // source's pointers would make it work on the other record.
    EXPECT_EQ(copy.GetMember(0), &copy.peerId);
    EXPECT_EQ(copy.peerId.Get(), 6);
    EXPECT_EQ(copy.peerData.GetLength(), 2);
    EXPECT_TRUE(copy.IsLocallyOwned());
    EXPECT_EQ(copy.GetHistorySize(1), 1u);
    EXPECT_FALSE(copy.HasPendingFor(1));
    EXPECT_NE(copy.OnPacketAcked(1, 9), 0u);
    EXPECT_TRUE(copy.IsAcknowledgedBy(1));
    NetStructPeerRecord assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetMember(0), &assigned.peerId);
    EXPECT_EQ(assigned.peerId.Get(), 6);
}

TEST(BluetoothHostInfo, HostNameThenPlayerCount) {
    BluetoothHostInfo info;
    // Fixes the member order as well as the defaults and the size bound, 2081 bits in all.
    EXPECT_EQ(info.GetMemberCount(), 2);
    EXPECT_EQ(info.GetMember(0), &info.hostName);
    EXPECT_EQ(info.GetMember(1), &info.playerCount);
    EXPECT_EQ(info.hostName.Get(), "");
    EXPECT_EQ(info.playerCount.Get(), 0);
    EXPECT_EQ(info.GetMaxBits(), 1 + 2048 + 32);
}

} // namespace

}  // namespace net_peer_table_test
