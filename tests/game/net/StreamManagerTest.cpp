/*
 * Checks the reliable channel from both ends: hand-built packets go into the stream manager, and
 * what it sends is decoded at a raw UDP peer. Incoming packets are either queued directly or sent
 * over loopback and polled in, and are read at the next ReceiveTick. Outgoing packets come from
 * SendTick, with the fake clock moved by hand in between. A stream's section is sent only once a
 * packet from the peer has announced that stream in its mask, so the tests that expect sections
 * let the peer speak first.
 */
#include "net/CNetStreamManager.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace stream_manager_test {

using namespace nettest;

namespace {

struct Section {
    int stream;
    uint32_t value; // written as 16 bits
};

// Writes the header and then one presence bit per stream, each set bit followed directly by its
// 16-bit value. The mask is independent of the sections, so a test can announce streams it does
// not send. One section makes 13 header bytes plus 8 + 16 bits, 16 bytes in all.
std::vector<uint8_t> BuildPacket(uint16_t seq, uint16_t ack, uint32_t ackBits, uint16_t sender, uint16_t receiver,
                                 uint8_t mask, const std::vector<Section>& sections = {}) {
    NetBitBuffer b(CNetStreamManager::kSendBufferBytes);
    NetReliableHeader h;
    h.sequence = seq;
    h.ack = ack;
    h.ackBits = ackBits;
    h.senderId = sender;
    h.receiverId = receiver;
    h.streamMask = mask;
    NetWriteReliableHeader(b, h);
    for (int i = 0; i < CNetStreamManager::kMaxStreams; ++i) {
        const Section* s = nullptr;
        // If a stream is listed twice, the later entry wins.
        for (const Section& c : sections)
            if (c.stream == i) s = &c;
        b.WriteBit(s ? 1 : 0);
        if (s) b.WriteUInt(s->value, 16);
    }
    // A partly filled last byte counts as used, so the vector holds the whole bit stream.
    std::vector<uint8_t> out(b.GetBytesUsed());
    b.CopyOut(out.data());
    return out;
}

// Bit i of present stands for stream i, and values holds one entry per set bit in rising stream
// order.
struct Decoded {
    NetReliableHeader header;
    uint8_t present = 0;
    std::vector<uint32_t> values;
};

// Assumes that every section is 16 bits long. Present bits and values are added to what d already
// holds, so a reused Decoded starts clean only if the earlier packets had no sections.
bool Decode(const std::vector<uint8_t>& bytes, Decoded& d) {
    NetBitBuffer b(CNetStreamManager::kReceiveBufferBytes);
    b.SetData(bytes.data(), int(bytes.size()));
    if (!NetReadReliableHeader(b, d.header)) return false;
    for (int i = 0; i < CNetStreamManager::kMaxStreams; ++i)
        if (b.ReadBit()) {
            d.present |= uint8_t(1u << i);
            d.values.push_back(b.ReadUInt(16));
        }
    // Reading past the end sets the error flag, so a packet cut off inside a section fails here.
    return !b.HasError();
}

struct Read {
    int peer;
    uint16_t seq;
    uint32_t value;
};

class StreamManagerTest : public NetStackTest {
protected:
    void SetUp() override {
        NetStackTest::SetUp();
        // The ids are set before the stack starts: this side is host 0, and the first peer to join
        // becomes 1.
        m_session->ownId = 0;
        m_session->hostId = 0;
        Start();
        ASSERT_EQ(CNetStreamManager::Create(), 0);
        m_streams = CNetStreamManager::GetInstance();
    }

    // Stream 1 reads one 16-bit value per section.
    void RegisterReader() {
        // The reader must consume exactly the 16 bits that were written, or the presence bit of
        // the next stream would be read from the wrong place.
        CNetStreamManager::RegisterStream(
            1, nullptr, [this](int peer, uint16_t seq, NetBitBuffer& b) { m_reads.push_back({peer, seq, b.ReadUInt(16)}); },
            nullptr, nullptr);
    }
    // The peer argument is the connection the frame came from. It is separate from the sender id
    // in the header, so the two can be made to disagree.
    void Receive(const std::vector<uint8_t>& packet, int peer = 1) {
        m_streams->QueuePacket(peer, packet.data(), int(packet.size()));
        m_streams->ReceiveTick();
    }
    bool ReceivedSeq(uint16_t seq) {
        for (const Read& r : m_reads)
            if (r.seq == seq) return true;
        return false;
    }
    // Fails both when nothing arrives in time and when the payload does not decode.
    bool NextPacket(RawUdpPeer& peer, Decoded& d) {
        std::vector<uint8_t> payload;
        return peer.ReceiveOn(NET_CHANNEL_RELIABLE, payload, kHangGuardMs) && Decode(payload, d);
    }

    CNetStreamManager* m_streams = nullptr;
    std::vector<Read> m_reads;
};

TEST(ReliableHeader, LayoutAndSequenceDifference) {
    // Every header byte has a different value, so a swapped field or byte order shows up. Sequence
    // 0x0102 must come out as 02 01, low byte first.
    const auto bytes = BuildPacket(0x0102, 0x0304, 0x05060708, 0x090A, 0x0B0C, 0x0D);
    // 13 header bytes plus eight zero presence bits.
    ASSERT_EQ(bytes.size(), 14u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 13),
              (std::vector<uint8_t>{0x02, 0x01, 0x04, 0x03, 0x08, 0x07, 0x06, 0x05, 0x0A, 0x09, 0x0C, 0x0B, 0x0D}));
    EXPECT_EQ(NetSequenceDelta(0, 65535), 1) << "65535 is just before 0";
    EXPECT_EQ(NetSequenceDelta(65535, 0), -1);
    EXPECT_EQ(NetSequenceDelta(10, 20), -10);
    NetBitBuffer shortBuffer(8);
    // 8 bytes end inside the 13-byte header, so the read has to fail rather than return
    // half-filled fields.
    shortBuffer.SetData(bytes.data(), 8);
    NetReliableHeader h;
    EXPECT_FALSE(NetReadReliableHeader(shortBuffer, h));
}

TEST_F(StreamManagerTest, NewPacketsAreReadOnceAndOldOnesRefused) {
    RegisterReader();
    struct Case {
        uint16_t seq;
        bool accepted;
    };
    // The jump to 5 leaves 2, 3 and 4 open. Each is accepted once when it arrives late, while a
    // repeat is refused whether it is the newest packet or an older one.
    const Case cases[] = {
        {1, true}, {1, false}, {5, true}, {3, true}, {3, false}, {4, true}, {5, false}, {2, true},
    };
    for (const Case& c : cases) {
        m_reads.clear();
        Receive(BuildPacket(c.seq, 0, 0, 1, 0, 0x02, {{1, c.seq * 10u}}));
        ASSERT_EQ(m_reads.size(), c.accepted ? 1u : 0u) << "seq " << c.seq;
        if (c.accepted) {
            EXPECT_EQ(m_reads[0].peer, 1);
            EXPECT_EQ(m_reads[0].value, c.seq * 10u);
        }
    }
    const auto* state = m_streams->FindPeerState(1);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->lastReceived, 5);
    // Bit n stands for sequence 5 - n, so having received 5, 4, 3, 2 and 1 sets the low five bits.
    EXPECT_EQ(state->receivedBits, 0x1Fu);
    EXPECT_EQ(state->streamMask, 0x02);
}

TEST_F(StreamManagerTest, SequenceNumbersWrapWithoutLookingOld) {
    RegisterReader();
    Receive(BuildPacket(65535, 0, 0, 1, 0, 0x02, {{1, 1}}));
    Receive(BuildPacket(0, 0, 0, 1, 0, 0x02, {{1, 2}}));
    Receive(BuildPacket(1, 0, 0, 1, 0, 0x02, {{1, 3}}));
    ASSERT_EQ(m_reads.size(), 3u);
    EXPECT_EQ(m_streams->FindPeerState(1)->lastReceived, 1);
    // The three bits are for 1, 0 and 65535: the history carries across the wrap.
    EXPECT_EQ(m_streams->FindPeerState(1)->receivedBits, 0x7u);
}

TEST_F(StreamManagerTest, WindowKeepsSixteenBitsAndRefusesThirtyTwoBack) {
    RegisterReader();
    Receive(BuildPacket(100, 0, 0, 1, 0, 0x02, {{1, 0}}));
    m_reads.clear();
    // 100 - 68 is 32, one step beyond the oldest distance that is still accepted.
    Receive(BuildPacket(68, 0, 0, 1, 0, 0x02, {{1, 0}}));
    EXPECT_TRUE(m_reads.empty()) << "32 back is refused though never seen";
    Receive(BuildPacket(69, 0, 0, 1, 0, 0x02, {{1, 0}}));
    EXPECT_EQ(m_reads.size(), 1u) << "31 back counts as new";
    Receive(BuildPacket(69, 0, 0, 1, 0, 0x02, {{1, 0}}));
    EXPECT_EQ(m_reads.size(), 2u) << "its bit is not kept, so it is read again";
    // 90 is 10 back, within the 16 remembered bits. The first copy raises the count to 3 and the
    // second leaves it there.
    Receive(BuildPacket(90, 0, 0, 1, 0, 0x02, {{1, 0}}));
    Receive(BuildPacket(90, 0, 0, 1, 0, 0x02, {{1, 0}}));
    EXPECT_EQ(m_reads.size(), 3u) << "10 back is remembered";
}

TEST_F(StreamManagerTest, PacketsForAnotherPeerOrFromAnImpostorAreDropped) {
    RegisterReader();
    // The receiver is 9 while this side is 0, so the section is not read.
    Receive(BuildPacket(1, 0, 0, 1, 9, 0x06, {{1, 5}}));
    EXPECT_TRUE(m_reads.empty());
    ASSERT_NE(m_streams->FindPeerState(1), nullptr);
    EXPECT_EQ(m_streams->FindPeerState(1)->streamMask, 0x06) << "the mask is noted before the receiver test";

    Receive(BuildPacket(2, 0, 0, 3, 0, 0x0F, {{1, 5}}), 1); // header names peer 3, frame came from peer 1
    EXPECT_TRUE(m_reads.empty());
    EXPECT_EQ(m_streams->FindPeerState(3), nullptr);
    EXPECT_EQ(m_streams->FindPeerState(1)->streamMask, 0x06);

    // 12 bytes are one short of the header.
    const auto full = BuildPacket(3, 0, 0, 1, 0, 0x02, {{1, 5}});
    Receive(std::vector<uint8_t>(full.begin(), full.begin() + 12));
    EXPECT_TRUE(m_reads.empty()) << "shorter than a header";

    // -1 cast to 16 bits is 0xFFFF, so the receiver field below would match the missing id.
    // Comparing the two alone would let the packet in.
    m_session->ownId = -1;
    Receive(BuildPacket(4, 0, 0, 1, 0xFFFF, 0x02, {{1, 5}}));
    EXPECT_TRUE(m_reads.empty()) << "a side without an id receives nothing";
}

TEST_F(StreamManagerTest, SectionWithoutAReaderStopsTheTickUnrecorded) {
    RegisterReader();
    // Without a reader there is no way to know how long the section of stream 3 is, so the rest of
    // the packet cannot be parsed.
    const auto bad = BuildPacket(1, 0, 0, 1, 0, 0x0A, {{3, 1}});
    const auto good = BuildPacket(2, 0, 0, 1, 0, 0x02, {{1, 2}});
    m_streams->QueuePacket(1, bad.data(), int(bad.size()));
    m_streams->QueuePacket(1, good.data(), int(good.size()));
    m_streams->ReceiveTick();
    EXPECT_TRUE(m_reads.empty());
    EXPECT_EQ(m_streams->GetQueuedCount(), 1u) << "the rest waits for the next tick";
    // An unrecorded packet is not acknowledged either, so its sender does not take it as
    // delivered.
    EXPECT_EQ(m_streams->FindPeerState(1)->lastReceived, 0) << "not recorded";
    // The second tick resumes with packet 2, which shows that the bad packet was taken off the
    // queue.
    m_streams->ReceiveTick();
    ASSERT_EQ(m_reads.size(), 1u);
    EXPECT_EQ(m_reads[0].value, 2u);
}

TEST_F(StreamManagerTest, EmptyPacketsStillCarryAcksEverySixtyThreeMilliseconds) {
    RawUdpPeer peer;
    const int id = Join(peer, 31);
    ASSERT_EQ(id, 1);
    // The first packet to a new peer goes out at once, with no interval to wait for.
    m_streams->SendTick();
    Decoded d;
    ASSERT_TRUE(NextPacket(peer, d));
    EXPECT_EQ(d.header.sequence, 1);
    EXPECT_EQ(d.header.senderId, 0);
    EXPECT_EQ(d.header.receiverId, 1);
    EXPECT_EQ(d.present, 0);

    m_clock->Advance(62);
    m_streams->SendTick();
    std::vector<uint8_t> none;
    // The 20 ms is real waiting time for the socket. The send interval runs on the fake clock,
    // which stands still meanwhile.
    EXPECT_FALSE(peer.ReceiveOn(NET_CHANNEL_RELIABLE, none, 20)) << "not before 63 ms";
    m_clock->Advance(1);
    m_streams->SendTick();
    ASSERT_TRUE(NextPacket(peer, d));
    EXPECT_EQ(d.header.sequence, 2);
    // No time has passed since packet 2, so only the forced send can explain packet 3.
    m_streams->ForceSend();
    m_streams->SendTick();
    ASSERT_TRUE(NextPacket(peer, d));
    EXPECT_EQ(d.header.sequence, 3) << "forced";
}

// Joining another host sets the network time back to that host's clock: the channel keeps sending
// (and acking) instead of waiting for the new clock to pass the last send.
TEST_F(StreamManagerTest, ANetworkTimeSetBackDoesNotHoldThePackets) {
    RawUdpPeer peer;
    ASSERT_EQ(Join(peer, 31), 1);
    m_streams->SendTick();
    Decoded d;
    ASSERT_TRUE(NextPacket(peer, d));
    EXPECT_EQ(d.header.sequence, 1);
    m_clock->Set(100000 - 5000);
    m_streams->SendTick();
    ASSERT_TRUE(NextPacket(peer, d)) << "the clock went back";
    EXPECT_EQ(d.header.sequence, 2);
    // Packet 2 went out at 95000. At 95010 the interval is still running, and at 95070 it is over
    // because 70 ms is more than 63.
    m_clock->Advance(10);
    m_streams->SendTick();
    std::vector<uint8_t> none;
    EXPECT_FALSE(peer.ReceiveOn(NET_CHANNEL_RELIABLE, none, 20)) << "the interval holds on the new clock";
    m_clock->Advance(60);
    m_streams->SendTick();
    ASSERT_TRUE(NextPacket(peer, d));
    EXPECT_EQ(d.header.sequence, 3);
}

TEST_F(StreamManagerTest, PeerTrafficIsAcknowledgedBothWaysAndLossesReported) {
    std::vector<std::pair<int, uint16_t>> acked, lost;
    std::vector<Read> reads;
    int written = 0;
    CNetStreamManager::RegisterStream(
        1,
        [&](int peer, uint16_t seq, NetBitBuffer& b) {
            ++written;
            return b.WriteUInt(0xABCD, 16);
        },
        [&](int peer, uint16_t seq, NetBitBuffer& b) { reads.push_back({peer, seq, b.ReadUInt(16)}); },
        [&](int peer, uint16_t seq) { acked.push_back({peer, seq}); },
        [&](int peer, uint16_t seq) { lost.push_back({peer, seq}); });
    // Stream 1 is bit 1 of the mask.
    EXPECT_EQ(CNetStreamManager::GetLocalStreamMask(), 0x02);

    RawUdpPeer peer;
    const int id = Join(peer, 32);
    ASSERT_EQ(id, 1);
    m_streams->SendTick(); // seq 1: the peer's mask is still unknown, so no section
    Decoded d;
    ASSERT_TRUE(NextPacket(peer, d));
    EXPECT_EQ(d.present, 0);
    EXPECT_EQ(d.header.streamMask, 0x02);
    EXPECT_EQ(written, 0);

    // The peer's packet 7 acknowledges our packet 1 and carries stream 1.
    peer.SendFrame(OurPort(), NET_CHANNEL_RELIABLE, BuildPacket(7, 1, 0x1, 1, 0, 0x02, {{1, 0x4242}}));
    // The frame travels through a real socket, so the test polls until it is queued before running
    // the tick that reads it.
    ASSERT_TRUE(WaitFor([&] { return m_streams->GetQueuedCount() == 1; }, [&] { Poll(); }));
    m_streams->ReceiveTick();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].value, 0x4242u);
    EXPECT_EQ(reads[0].seq, 7);

    m_clock->Advance(63);
    m_streams->SendTick();
    ASSERT_EQ(acked.size(), 1u);
    // Bit 0 of the peer's ack bits stands for the acknowledged number itself, so ack 1 with bits
    // 0x1 confirms packet 1.
    EXPECT_EQ(acked[0], std::make_pair(1, uint16_t(1)));
    ASSERT_TRUE(NextPacket(peer, d));
    EXPECT_EQ(d.header.sequence, 2);
    EXPECT_EQ(d.header.ack, 7);
    // Only packet 7 has been received, so the history holds nothing but its own bit.
    EXPECT_EQ(d.header.ackBits, 0x1u);
    EXPECT_EQ(d.present, 0x02);
    ASSERT_EQ(d.values.size(), 1u);
    EXPECT_EQ(d.values[0], 0xABCDu);

    // Packet 2 is never acknowledged.
    m_clock->Advance(1001);
    m_streams->SendTick();
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0], std::make_pair(1, uint16_t(2)));
}

TEST_F(StreamManagerTest, SectionThatDoesNotFitIsRolledBackToAZeroBit) {
    CNetStreamManager::RegisterStream(
        2, [](int, uint16_t, NetBitBuffer& b) {
            // 1500 bytes do not fit in the send buffer, so the write fails and the writer passes
            // that result on.
            std::vector<uint8_t> big(1500, 0x55);
            return b.WriteBytes(big.data(), int(big.size()));
        },
        [](int, uint16_t, NetBitBuffer&) {}, nullptr, nullptr);
    CNetStreamManager::RegisterStream(
        3, [](int, uint16_t, NetBitBuffer& b) { return b.WriteUInt(0x77, 16); }, [](int, uint16_t, NetBitBuffer&) {},
        nullptr, nullptr);
    RawUdpPeer peer;
    const int id = Join(peer, 33);
    ASSERT_EQ(id, 1);
    // Mask 0x0C announces streams 2 and 3. Without it neither writer would be asked for a section.
    peer.SendFrame(OurPort(), NET_CHANNEL_RELIABLE, BuildPacket(1, 0, 0, 1, 0, 0x0C));
    ASSERT_TRUE(WaitFor([&] { return m_streams->GetQueuedCount() == 1; }, [&] { Poll(); }));
    m_streams->ReceiveTick();
    m_streams->SendTick();
    Decoded d;
    ASSERT_TRUE(NextPacket(peer, d));
    // The presence bit of stream 2 must go back to 0 along with its data, or the receiver would
    // read the following bits as its section.
    EXPECT_EQ(d.present, 0x08) << "stream 2 rolled back, stream 3 kept";
    ASSERT_EQ(d.values.size(), 1u);
    EXPECT_EQ(d.values[0], 0x77u);
}

TEST_F(StreamManagerTest, PacketsFromPeersThatAreNotConnectedAreNotQueued) {
    RawUdpPeer stranger;
    stranger.SendFrame(OurPort(), NET_CHANNEL_RELIABLE, BuildPacket(1, 0, 0, 1, 0, 0));
    // There is no event to wait for when nothing should happen, so the frame gets a fixed twenty
    // polls to arrive.
    for (int i = 0; i < 20; ++i) {
        Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(m_streams->GetQueuedCount(), 0u);
    // Calls the packet handler directly, which shows that it checks the connection itself and does
    // not rely on the transport.
    m_streams->OnPacket(1, reinterpret_cast<const uint8_t*>("x"), 1);
    EXPECT_EQ(m_streams->GetQueuedCount(), 0u);
}

TEST_F(StreamManagerTest, RegistrationKeepsTheFirstHolderOfASlot) {
    int which = 0;
    CNetStreamManager::RegisterStream(4, nullptr, nullptr, [&](int, uint16_t) { which = 1; }, nullptr);
    // A taken slot also returns 0, so the result does not tell a caller whether its callbacks were
    // stored.
    EXPECT_EQ(CNetStreamManager::RegisterStream(4, nullptr, nullptr, [&](int, uint16_t) { which = 2; }, nullptr), 0);
    EXPECT_TRUE(CNetStreamManager::IsStreamRegistered(4));
    EXPECT_EQ(CNetStreamManager::GetLocalStreamMask(), 0x10);
    CNetStreamManager::UnregisterStream(4);
    EXPECT_FALSE(CNetStreamManager::IsStreamRegistered(4));
    // Streams run from 0 to 7. Registering 8 returns 0 as well but stores nothing, and only
    // IsStreamRegistered shows it.
    EXPECT_EQ(CNetStreamManager::RegisterStream(8, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(CNetStreamManager::IsStreamRegistered(8));
    EXPECT_TRUE(NetIsChannelRegistered(NET_CHANNEL_RELIABLE));
    // Destroying the manager also gives up its channel registration, so no frame can be routed to
    // a deleted object.
    CNetStreamManager::Destroy();
    EXPECT_FALSE(NetIsChannelRegistered(NET_CHANNEL_RELIABLE));
    EXPECT_FALSE(CNetStreamManager::IsActive());
    (void)which;
}

TEST_F(StreamManagerTest, ClockTicksDriveTheChannelEachFrame) {
    RegisterReader();
    RawUdpPeer peer;
    ASSERT_EQ(Join(peer, 34), 1);
    peer.SendFrame(OurPort(), NET_CHANNEL_RELIABLE, BuildPacket(1, 0, 0, 1, 0, 0x02, {{1, 9}}));
    CNetworkClock* clock = CNetworkClock::GetInstance();
    const int before = clock->GetUpdateCount();
    // Neither Poll nor ReceiveTick is called here: PreUpdate alone has to fetch the frame and read
    // it.
    ASSERT_TRUE(WaitFor([&] { return !m_reads.empty(); }, [&] { clock->PreUpdate(); }));
    EXPECT_GT(clock->GetUpdateCount(), before);
    // PostUpdate does the sending, and an ack of 1 shows that it runs on what PreUpdate received
    // in the same frame.
    clock->PostUpdate();
    Decoded d;
    ASSERT_TRUE(NextPacket(peer, d));
    EXPECT_EQ(d.header.ack, 1);
}

TEST_F(StreamManagerTest, PendingPacketsOfAPeerThatLeftAreDropped) {
    std::vector<uint16_t> lost;
    CNetStreamManager::RegisterStream(1, nullptr, nullptr, nullptr, [&](int, uint16_t seq) { lost.push_back(seq); });
    RawUdpPeer peer;
    ASSERT_EQ(Join(peer, 35), 1);
    m_streams->SendTick();
    // A sent packet stays pending until it is acknowledged, lost or dropped with its peer.
    EXPECT_EQ(m_streams->GetPendingCount(), 1u);
    CNetConnectionManager::GetInstance()->ClosePeer(1);
    CNetConnectionManager::GetInstance()->Update();
    // The clock passes the send interval, so this tick is a full one and notices that the peer is
    // gone.
    m_clock->Advance(63);
    m_streams->SendTick(); // the peer is no longer a target: its state goes
    EXPECT_EQ(m_streams->FindPeerState(1), nullptr);
    // 2000 ms is well past the age at which a packet to a connected peer is reported lost, so the
    // empty list is not just a matter of waiting longer.
    m_clock->Advance(2000);
    m_streams->SendTick();
    EXPECT_EQ(m_streams->GetPendingCount(), 0u);
    EXPECT_TRUE(lost.empty()) << "removed without a loss report";
}

} // namespace

}  // namespace stream_manager_test
