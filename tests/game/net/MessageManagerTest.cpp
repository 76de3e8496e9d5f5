/*
 * Plays several peers of one hosted session inside a single process and checks how messages travel
 * between their CNetMessageManager objects. The fixture switches the session's local peer id
 * before each step, writes a packet with one manager and reads it with another, while the tests
 * decide which packets count as acknowledged or lost. What a message does depends on the id in
 * force when it is created, sent or read, so the switch has to come first. The tests cover the
 * wire format, relaying through the host, resending, duplicate filtering and the hooks by which
 * the race code sends messages.
 */
#include "net/CMessage.h"
#include "net/CNetMessageManager.h"
#include "net/CNetStreamManager.h"
#include "net/NetBitBuffer.h"
#include "net/NetServices.h"
#include "race/CarRaceHooks.h"
#include "race/GS_Race.h"
#include "race/RaceCarRaceHooks.h"

#include "core/GameStatics.h"

#include "SessionTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace message_manager_test {

using namespace sessiontest;

namespace {

// Payload bytes 1, 2, 3, ... so that every offset is seen.
void FillPattern(CMessage& m, uint8_t seed) {
    for (int i = 0; i < m.GetPayloadSize(); ++i) m.GetPayload()[i] = uint8_t(seed + i);
}

class MessageTest : public SessionLayerTest {
protected:
    void SetUp() override {
        SessionLayerTest::SetUp();
        // Host 0 with peers 1 and 2 in its table.
        for (int id = 0; id <= 2; ++id) m_session->GetPeerTable().GetRecord(id).peerId.Set(id);
        As(0);
    }
    void TearDown() override {
        // The managers go first, while the session set up by the base fixture still stands.
        m_managers.clear();
        SessionLayerTest::TearDown();
    }
    // This process plays peer `id` of a session hosted by 0.
    void As(int id) { m_session->Be(id, 0); }
    // Creates managers up to the asked id on first use, so Peer(2) on an empty list makes 0, 1 and
    // 2. They are held by unique_ptr, so a reference returned earlier stays valid when the vector
    // grows.
    CNetMessageManager& Peer(int id) {
        while (int(m_managers.size()) <= id) m_managers.push_back(std::make_unique<CNetMessageManager>());
        return *m_managers[id];
    }
    // Packet `seq` from one peer to another: written as the sender, read as the receiver.
    // The buffer keeps what was written, so a test can look at it.
    NetBitBuffer Send(int from, int to, uint16_t seq, bool deliver = true) {
        NetBitBuffer out(CNetStreamManager::kMaxPacketBytes);
        As(from);
        Peer(from).WriteStream(to, seq, out);
        if (deliver) {
            NetBitBuffer in = Reread(out);
            As(to);
            Peer(to).ReadStream(from, seq, in);
        }
        return out;
    }
    void Ack(int at, int peer, uint16_t seq) {
        As(at);
        Peer(at).OnPacketAcked(peer, seq);
    }
    void Lose(int at, int peer, uint16_t seq) {
        As(at);
        Peer(at).OnPacketLost(peer, seq);
    }
    // The inbox of a peer as (type name, sender, first payload word), emptied.
    std::vector<std::string> Drain(int id, const char* type) {
        As(id);
        std::vector<std::string> out;
        while (CMessage* m = Peer(id).FindMessage(type)) {
            out.push_back(m->m_name + " from " + std::to_string(m->m_sender) + " v" + std::to_string(m->GetInt(0)));
            // Marking the message done is what lets the next FindMessage move past it; without
            // this the loop would find the same message forever. PurgeInbox afterwards removes the
            // marked ones.
            m->m_bDone = true;
        }
        Peer(id).PurgeInbox();
        return out;
    }
    // The message takes its sender from the local id, hence the switch before CreateByName. The
    // raw pointer is meant to be passed to Broadcast or SendTo, which take it over; a test that
    // keeps the message wraps it in a unique_ptr instead.
    CMessage* Make(int as, const char* type, int value) {
        As(as);
        CMessage* m = CMessage::CreateByName(type, true);
        m->SetInt(0, value);
        return m;
    }

    std::vector<std::unique_ptr<CNetMessageManager>> m_managers;
};

TEST_F(MessageTest, EveryTypeRoundTripsOnTheWireWithItsIdSizeAndEcho) {
    struct Row {
        const char* name;
        int size;
        bool echo;
    };
    // A row's index is the type id used on the wire, so the order matters as much as the contents:
    // MsgSyncPing stands at index 12 and must travel as id 12. Sizes are payload bytes without the
    // header.
    const Row rows[kNetMessageTypeCount] = {
        {"MsgCarControl", 80, true},     {"MsgCarInput", 32, false},     {"MsgCarState", 36, false},
        {"MsgLoadRace", 40, true},       {"MsgLobbyReady", 28, false},   {"MsgGetLobbyUserInfo", 4, false},
        {"MsgLobbyUserInfo", 48, false}, {"MsgPauseGame", 4, false},     {"MsgQuitToLobby", 4, false},
        {"MsgResumeGame", 4, false},     {"MsgSkipTrackPreview", 1, false}, {"MsgStartRace", 4, false},
        {"MsgSyncPing", 4, false},       {"MsgTotalTime", 8, false},     {"MsgSetNitroLevel", 8, false},
        {"MsgSetLap", 8, false},
    };
    As(1);
    for (int id = 0; id < kNetMessageTypeCount; ++id) {
        const Row& row = rows[id];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(kGameMessageTypeNames[id], row.name) << "the game's names table fixes the ids";
        EXPECT_EQ(CMessage::FindMessageType(row.name), id);
        std::unique_ptr<CMessage> m(CMessage::CreateByName(row.name, true));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->m_name, row.name);
        EXPECT_EQ(m->GetPayloadSize(), row.size);
        EXPECT_EQ(m->m_bEcho, row.echo);
        EXPECT_EQ(m->m_addressable, 1);
        EXPECT_EQ(m->IsAckedBy(1), !row.echo) << "a non-echo message is already with its sender";
        // The seed differs for each type, so a payload mixed up with that of another type would
        // show.
        FillPattern(*m, uint8_t(id * 7 + 1));
        m->m_sequence = 0x12345 + id;
        m->SetDestination(0xFFFFFFFFu);
        NetBitBuffer buffer(256);
        buffer.WriteBit(1); // off byte boundaries, as on stream 1
        ASSERT_TRUE(m->Serialize(buffer));
        // One lead bit, one byte of type id, then a 16-byte header and the payload. For
        // MsgSyncPing with 4 payload bytes that is 1 + 8 + 8 * 20 = 169 bits.
        EXPECT_EQ(buffer.GetBitsWritten(), 1 + 8 + 8 * (16 + row.size));
        NetBitBuffer in = Reread(buffer);
        in.ReadBit();
        std::unique_ptr<CMessage> back(CMessage::Deserialize(in));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->m_name, row.name);
        EXPECT_EQ(back->m_typeId, id);
        EXPECT_EQ(back->m_sequence, 0x12345 + id);
        EXPECT_EQ(back->m_sender, 1);
        // Peer 1 is the sender and its bit is 2. An echo message keeps that bit in the destination
        // mask, while any other type loses it: 0xFFFFFFFF without 2 is 0xFFFFFFFD.
        EXPECT_EQ(back->m_destination, row.echo ? 0xFFFFFFFFu : 0xFFFFFFFDu);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back->GetPayload()), size_t(row.size)),
                  std::string(reinterpret_cast<char*>(m->GetPayload()), size_t(row.size)));
    }
    EXPECT_EQ(CMessage::FindMessageType("MsgNoSuchThing"), -1);
    EXPECT_EQ(CMessage::CreateByName("MsgNoSuchThing", true), nullptr);
}

TEST_F(MessageTest, WireBytesAreLittleEndianHeaderThenPayload) {
    As(3);
    std::unique_ptr<MsgSetLap> m(static_cast<MsgSetLap*>(CMessage::CreateByName("MsgSetLap", false)));
    m->m_sequence = 0x01020304;
    m->SetDestination(0x11);
    m->SetCarId(2);
    m->SetLap(0x0A0B0C0D);
    NetBitBuffer buffer(64);
    ASSERT_TRUE(m->Serialize(buffer));
    // In order: the type id byte, then four 32-bit header fields holding the sequence number,
    // destination mask, sender and the type id again, then car id and lap. That makes 1 + 16 + 8 =
    // 25 bytes.
    const std::vector<uint8_t> expected = {15,   0x04, 0x03, 0x02, 0x01, 0x11, 0, 0, 0, 3, 0, 0, 0, 15, 0, 0, 0,
                                           2,    0,    0,    0,    0x0D, 0x0C, 0x0B, 0x0A};
    ASSERT_EQ(buffer.GetBytesUsed(), int(expected.size()));
    EXPECT_EQ(std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + expected.size()), expected);
    // The key keeps the low 16 bits only: 0x01020304 shifted left by 4 is 0x10203040, with the
    // peer bit 0x10203048, and the cut leaves 0x3048.
    EXPECT_EQ(m->GetKey(), uint16_t((0x01020304 << 4) | 8)) << "peer 3's bit is 8";

    std::unique_ptr<MsgLobbyUserInfo> info(
        static_cast<MsgLobbyUserInfo*>(CMessage::CreateByName("MsgLobbyUserInfo", false)));
    info->SetPlayerName("a name of more than sixteen bytes");
    EXPECT_EQ(info->GetPlayerName(), "a name of more t");
    // A shorter name written over a longer one must not show the tail of the old one.
    info->SetPlayerName("Ann");
    EXPECT_EQ(info->GetPlayerName(), "Ann");
}

TEST_F(MessageTest, BrokenMessagesEndTheStreamWithoutHarm) {
    // A valid message after the broken one must not be read.
    auto stream = [](const std::vector<uint8_t>& broken) {
        NetBitBuffer b(512);
        // A message stream opens with one bit that says whether there is anything queued. After it
        // a 1 bit stands before each message and a 0 bit ends the list, so the first message comes
        // after two 1 bits.
        b.WriteBit(1);
        b.WriteBit(1);
        b.WriteBytes(broken.data(), int(broken.size()));
        b.WriteBit(1);
        std::unique_ptr<CMessage> ok(CMessage::CreateByName("MsgPauseGame", true));
        // The local peer is 0 here, so the sender is set by hand to match connection 1 on which
        // the stream is read. Destination 1 is the bit of peer 0. The message would thus be
        // accepted if reading ever got to it.
        ok->m_sender = 1;
        ok->SetDestination(1);
        ok->Serialize(b);
        b.WriteBit(0);
        return Reread(b);
    };
    // A proper MsgSyncPing header: type id 12, sequence 5, destination mask 1 for the host, sender
    // 1, and type id 12 once more.
    std::vector<uint8_t> header = {12, 5, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"unregistered type id", {200, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 200, 0, 0, 0}},
        {"header naming another type", {12, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetBitBuffer in = stream(c.bytes);
        As(0);
        Peer(0).ReadStream(1, 1, in);
        EXPECT_TRUE(Drain(0, "MsgPauseGame").empty());
        EXPECT_TRUE(Drain(0, "MsgSyncPing").empty());
    }
    // A payload cut short by the end of the packet.
    NetBitBuffer cut(64);
    cut.WriteBit(1);
    cut.WriteBit(1);
    cut.WriteBytes(header.data(), int(header.size()));
    // MsgSyncPing needs 4 payload bytes and gets 2, so the message has a good header but cannot be
    // completed. It must reach neither the inbox nor the outbox.
    cut.WriteBytes("\x01\x00", 2);
    NetBitBuffer in = Reread(cut);
    As(0);
    Peer(0).ReadStream(1, 1, in);
    EXPECT_TRUE(Drain(0, "MsgSyncPing").empty());
    EXPECT_EQ(Peer(0).GetOutboxCount(), 0u);
}

TEST_F(MessageTest, ThreePeersRelayThroughTheHostWithoutDoubleDeliveryAfterLostAcks) {
    Peer(0);
    Peer(2);
    Peer(1).Broadcast(Make(1, "MsgPauseGame", 41));

    // Packet 1 reaches the host but its acknowledgement is lost: peer 1 sends it again.
    Send(1, 0, 1);
    // The host has already read packet 1, but peer 1 is told it was lost. The host therefore gets
    // the same message twice and has to recognise the second copy.
    Lose(1, 0, 1);
    NetBitBuffer again = Send(1, 0, 2);
    // A stream without messages is 2 bits long at most, so more than 2 bits means that a message
    // was written.
    EXPECT_GT(again.GetBitsWritten(), 2) << "a lost packet's messages go out again";
    Ack(1, 0, 2);
    As(1);
    // An acknowledgement only marks the message; UpdateOutbox is what removes it once no addressee
    // is left to wait for.
    Peer(1).UpdateOutbox();
    EXPECT_EQ(Peer(1).GetOutboxCount(), 0u) << "the host's acknowledgement settles a non-host's message";

    // The host delivers once and relays once.
    EXPECT_EQ(Drain(0, "MsgPauseGame"), std::vector<std::string>{"MsgPauseGame from 1 v41"});
    EXPECT_EQ(Peer(0).GetOutboxCount(), 1u) << "one relay copy, not one per received copy";

    // Host to peer 2, with the first acknowledgement lost too.
    Send(0, 2, 1);
    Lose(0, 2, 1);
    Send(0, 2, 2);
    NetBitBuffer toSender = Send(0, 1, 3);
    // The first bit is 1 because the relay copy still sits in the outbox, the second is 0 because
    // none of it is for peer 1.
    EXPECT_EQ(Bits(toSender), "10") << "the sender is not an addressee of its own non-echo message";
    Ack(0, 2, 2);
    As(0);
    Peer(0).UpdateOutbox();
    // The relay copy can go now: the host has it, peer 1 sent it and peer 2 has just acknowledged
    // it.
    EXPECT_EQ(Peer(0).GetOutboxCount(), 0u);
    EXPECT_EQ(Drain(2, "MsgPauseGame"), std::vector<std::string>{"MsgPauseGame from 1 v41"});
    EXPECT_TRUE(Drain(1, "MsgPauseGame").empty());
}

TEST_F(MessageTest, ANonHostMessageToOneOtherNonHostGoesThroughTheHostOnly) {
    Peer(0);
    Peer(2);
    // Peer 1 has a connection to the host alone, so the message for peer 2 is written into the
    // packet to peer 0. The host passes it on without putting it into its own inbox.
    Peer(1).SendTo(Make(1, "MsgSyncPing", 7), 2);
    Send(1, 0, 1);
    EXPECT_TRUE(Drain(0, "MsgSyncPing").empty()) << "the host is not an addressee";
    Send(0, 2, 1);
    EXPECT_EQ(Drain(2, "MsgSyncPing"), std::vector<std::string>{"MsgSyncPing from 1 v7"});
}

TEST_F(MessageTest, SendersNamedFalselyAreRefused) {
    Peer(0);
    Peer(2);
    // Peer 1's connection carries a message whose header says peer 2 sent it.
    std::unique_ptr<CMessage> forged(Make(2, "MsgStartRace", 1));
    forged->SetDestination(0xFFFFFFFFu);
    NetBitBuffer b(256);
    b.WriteBit(1);
    b.WriteBit(1);
    forged->Serialize(b);
    b.WriteBit(0);
    NetBitBuffer in = Reread(b);
    As(0);
    Peer(0).ReadStream(1, 1, in);
    EXPECT_TRUE(Drain(0, "MsgStartRace").empty());
    EXPECT_EQ(Peer(0).GetOutboxCount(), 0u) << "nothing relayed";
    // A non-host takes messages from the host's connection only.
    NetBitBuffer in2 = Reread(b);
    As(1);
    Peer(1).ReadStream(2, 1, in2);
    EXPECT_TRUE(Drain(1, "MsgStartRace").empty());
}

TEST_F(MessageTest, AHigherPriorityMessageIsWrittenFirst) {
    CMessage* low = Make(0, "MsgSyncPing", 1);
    CMessage* high = Make(0, "MsgPauseGame", 2);
    high->m_priority = 10;
    // The low one is queued first, so plain queue order would put MsgSyncPing at the front and the
    // test would fail.
    Peer(0).Broadcast(low);
    Peer(0).Broadcast(high);
    NetBitBuffer out = Send(0, 1, 1);
    NetBitBuffer in = Reread(out);
    ASSERT_EQ(in.ReadBit(), 1u);
    ASSERT_EQ(in.ReadBit(), 1u);
    std::unique_ptr<CMessage> first(CMessage::Deserialize(in));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_name, "MsgPauseGame");
}

TEST_F(MessageTest, AFullOutboxGoesOutInPacketsThatFitTheChannelsLimit) {
    Peer(0);
    constexpr int kCount = 60; // about 6 KB of messages
    // One MsgCarControl takes 1 + 16 + 80 = 97 bytes and a lead bit, so 60 of them need over 5,820
    // bytes and cannot share one packet.
    for (int i = 0; i < kCount; ++i) Peer(1).SendTo(Make(1, "MsgCarControl", i), 0);
    int packets = 0;
    // The outbox shrinks only because each packet is acknowledged and UpdateOutbox runs after it.
    // The limit of 10 packets ends the loop even if nothing leaves the outbox.
    for (uint16_t seq = 1; seq <= 10 && Peer(1).GetOutboxCount() > 0; ++seq) {
        NetBitBuffer out(CNetStreamManager::kSendBufferBytes);
        out.WriteBits(0, 8); // the channel's header comes first
        As(1);
        Peer(1).WriteStream(0, seq, out);
        EXPECT_LE(out.GetBytesUsed(), CNetStreamManager::kMaxPacketBytes - 1);
        NetBitBuffer in = Reread(out);
        // The reader skips the same 8 bits that the writer put in front, or the stream would start
        // at the wrong bit.
        in.ReadBits(8);
        As(0);
        Peer(0).ReadStream(1, seq, in);
        Ack(1, 0, seq);
        As(1);
        Peer(1).UpdateOutbox();
        ++packets;
    }
    // Each message arrives exactly once, although the outbox was split over several packets.
    EXPECT_EQ(Drain(0, "MsgCarControl").size(), size_t(kCount));
    EXPECT_GE(packets, 5);
}

TEST_F(MessageTest, SendToSelfGoesStraightToTheInbox) {
    As(1);
    Peer(1).SendTo(Make(1, "MsgSyncPing", 5), 1);
    EXPECT_EQ(Peer(1).GetOutboxCount(), 0u);
    NetBitBuffer out = Send(1, 0, 1, false);
    // A single 0 bit means an empty outbox, unlike "10", which means that messages are queued but
    // none is for this peer.
    EXPECT_EQ(Bits(out), "0") << "nothing on the wire";
    EXPECT_EQ(Drain(1, "MsgSyncPing"), std::vector<std::string>{"MsgSyncPing from 1 v5"});
}

TEST_F(MessageTest, TheHostsEchoReachesItselfAtTheEndOfTheFrameAndTheOthersByWire) {
    Peer(1);
    Peer(0).Broadcast(Make(0, "MsgLoadRace", 9));
    EXPECT_TRUE(Drain(0, "MsgLoadRace").empty()) << "not before the frame's end";
    As(0);
    Peer(0).UpdateOutbox();
    // The second call stands for one more frame. The message is still in the outbox, waiting for
    // the other peers, and must not be delivered to the host again.
    Peer(0).UpdateOutbox();
    EXPECT_EQ(Drain(0, "MsgLoadRace"), std::vector<std::string>{"MsgLoadRace from 0 v9"});
    Send(0, 1, 1);
    EXPECT_EQ(Drain(1, "MsgLoadRace"), std::vector<std::string>{"MsgLoadRace from 0 v9"});
}

TEST_F(MessageTest, ANonHostsEchoComesBackThroughTheHost) {
    Peer(0);
    // An echo type keeps its sender among the addressees. Peer 1 gets no copy when it broadcasts;
    // its single copy is the one the host sends back, while the host takes its own on reading.
    Peer(1).Broadcast(Make(1, "MsgCarControl", 3));
    Send(1, 0, 1);
    Send(0, 1, 1);
    EXPECT_EQ(Drain(1, "MsgCarControl"), std::vector<std::string>{"MsgCarControl from 1 v3"});
    EXPECT_EQ(Drain(0, "MsgCarControl"), std::vector<std::string>{"MsgCarControl from 1 v3"});
}

TEST_F(MessageTest, FullAcknowledgementOnHostAndClient) {
    As(0);
    std::unique_ptr<CMessage> m(CMessage::CreateByName("MsgSyncPing", true));
    m->SetDestination(0xFFFFFFFFu);
    m->SetAckedBy(0);
    // The mask addresses all 32 bits, but only peers 0, 1 and 2 are in the session table, so those
    // three are the ones that must acknowledge.
    EXPECT_FALSE(m->IsFullyAcked());
    m->SetAckedBy(1);
    EXPECT_FALSE(m->IsFullyAcked()) << "peer 2 is in the session and addressed";
    m->SetAckedBy(2);
    EXPECT_TRUE(m->IsFullyAcked()) << "peers outside the session are not waited for";

    As(2);
    std::unique_ptr<CMessage> c(CMessage::CreateByName("MsgSyncPing", true));
    c->SetDestination(0xFFFFFFFFu);
    // On a non-host the acknowledgement of another non-host changes nothing, since the host is the
    // one that passes the message on.
    c->SetAckedBy(1);
    EXPECT_FALSE(c->IsFullyAcked());
    c->SetAckedBy(0);
    EXPECT_TRUE(c->IsFullyAcked()) << "a non-host waits for the host alone";
}

TEST_F(MessageTest, ALostPacketResendsOnlyToThePeerThatMissedIt) {
    Peer(1);
    Peer(2);
    Peer(0).Broadcast(Make(0, "MsgResumeGame", 1));
    Send(0, 1, 1);
    Send(0, 2, 1, false);
    // Packet numbers count per peer: both peers were sent a packet 1, and the acknowledgement of
    // one must not settle the other.
    Ack(0, 1, 1);
    Lose(0, 2, 1);
    EXPECT_EQ(Bits(Send(0, 1, 2)), "10");
    EXPECT_GT(Send(0, 2, 2).GetBitsWritten(), 2);
    EXPECT_EQ(Drain(2, "MsgResumeGame").size(), 1u);
    EXPECT_EQ(Drain(1, "MsgResumeGame").size(), 1u);
}

TEST_F(MessageTest, AMessageNumberedBelowTheLowestSeenIsStillDelivered) {
    Peer(0);
    As(1);
    CMessage* late = Make(1, "MsgSyncPing", 1); // numbered first
    CMessage* early = Make(1, "MsgPauseGame", 2);
    early->m_priority = 1;                        // written first
    Peer(1).SendTo(late, 0);
    Peer(1).SendTo(early, 0);
    As(1);
    // One message per packet: the first packet only has room for the high-priority one.
    NetBitBuffer small(1 + 1 + 1 + 16 + 4 + 1);
    Peer(1).WriteStream(0, 1, small);
    NetBitBuffer in = Reread(small);
    As(0);
    Peer(0).ReadStream(1, 1, in);
    // The message left over goes out now. Its sequence number is lower than that of the one
    // already received, so the receiver must not treat every number below the highest seen as a
    // repeat.
    Send(1, 0, 2);
    EXPECT_EQ(Drain(0, "MsgPauseGame").size(), 1u);
    EXPECT_EQ(Drain(0, "MsgSyncPing").size(), 1u) << "a number below the lowest seen is new";
    // Drain has removed the first copy from the inbox by now, so the receiver has to remember the
    // number apart from the inbox to refuse the copy in packet 3.
    Lose(1, 0, 2);
    Send(1, 0, 3);
    EXPECT_TRUE(Drain(0, "MsgSyncPing").empty()) << "but only once";
}

TEST_F(MessageTest, DuplicatesAreKnownBySenderAndFullSequenceNumber) {
    // Peers 4 and 20: the low four bits of their peer bits are all zero, so a 16-bit key
    // made of them and the number could not tell their messages apart.
    for (int id : {4, 20}) m_session->GetPeerTable().GetRecord(id).peerId.Set(id);
    // The records were written straight into the table, so the peer mask worked out from them has
    // to be marked for renewal before peers 4 and 20 count.
    m_session->MarkPeerMaskStale();
    Peer(0);
    auto arrive = [&](int from, int32_t sequence) {
        As(from);
        std::unique_ptr<CMessage> m(CMessage::CreateByName("MsgSyncPing", false));
        m->m_sequence = sequence;
        m->SetInt(0, from);
        m->SetDestination(0xFFFFFFFFu);
        NetBitBuffer b(256);
        b.WriteBit(1);
        b.WriteBit(1);
        m->Serialize(b);
        b.WriteBit(0);
        NetBitBuffer in = Reread(b);
        As(0);
        // The packet number is 1 on each call, so the differing results below come from the sender
        // and the message's own number.
        Peer(0).ReadStream(from, 1, in);
        return Drain(0, "MsgSyncPing").size();
    };
    // The rows run in order against one host manager and build on each other. With a 16-bit key,
    // number 5 from peer 4 and from peer 20 would both give 0x0050, and so would 4101, since 4101
    // * 16 = 0x10050 loses its top bit. The later rows show that a number just under the highest
    // is checked for having been seen, while one far below it is refused even though it never
    // came.
    struct Case {
        const char* what;
        int from;
        int32_t sequence;
        size_t delivered;
    } cases[] = {
        {"peer 4's number 5", 4, 5, 1},
        {"peer 20's number 5", 20, 5, 1},
        {"peer 4's number 5 again", 4, 5, 0},
        {"peer 4's number 5 + 4096 (the same 12 key bits)", 4, 5 + 4096, 1},
        {"a number near the top", 1, 0x7FFFFFF0, 1},
        {"below it, never seen", 1, 0x7FFFFFEF, 1},
        {"the top one again", 1, 0x7FFFFFF0, 0},
        {"another sender is not affected", 2, 0, 1},
        {"far below the window of its sender", 1, 3, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(arrive(c.from, c.sequence), c.delivered) << c.what;
}

TEST_F(MessageTest, ExpiredAndHandledInboxMessagesArePurged) {
    As(0);
    CMessage* m = CMessage::CreateByName("MsgSyncPing", true);
    m->m_lifetime = 2;
    // A message to oneself goes straight to the inbox, which makes it the shortest way to put one
    // there with a lifetime set. The first purge must leave it alone, as the clock has not moved
    // yet.
    Peer(0).SendTo(m, 0);
    Peer(0).PurgeInbox();
    ASSERT_NE(Peer(0).FindMessage("MsgSyncPing"), nullptr);
    // Three clock updates outlast the lifetime of 2, so the next purge removes the message though
    // nobody handled it.
    for (int i = 0; i < 3; ++i) m_clock->PreUpdate();
    Peer(0).PurgeInbox();
    EXPECT_EQ(Peer(0).FindMessage("MsgSyncPing"), nullptr);
    EXPECT_EQ(Peer(0).GetInboxCount(), 0u);
}

TEST_F(MessageTest, TheRacesLapAndNitroAnnouncementsGoToEveryPeer) {
    NetInstallRaceHooks();
    GetCarRaceHooks().sendSetLap(0, 2); // without a message manager: nothing
    // Install has to come before Create, because it settles which kind of manager Create makes.
    // The cast to CNetMessageManager below relies on that.
    CNetMessageManager::Install();
    ASSERT_EQ(CMessageManager::Create(), 0);
    As(1);
    GetCarRaceHooks().sendSetLap(3, 2);
    GetRaceCarRaceHooks().sendNitroLevel(1);
    NetBitBuffer out(CNetStreamManager::kMaxPacketBytes);
    static_cast<CNetMessageManager*>(CMessageManager::GetInstance())->WriteStream(0, 1, out);
    // The hooks are global, so they are cleared before the ASSERT lines that follow, any of which
    // could leave the test early and let them reach into other tests.
    GetCarRaceHooks().sendSetLap = nullptr;
    GetRaceCarRaceHooks().sendNitroLevel = nullptr;
    NetBitBuffer in = Reread(out);
    ASSERT_EQ(in.ReadBit(), 1u);
    ASSERT_EQ(in.ReadBit(), 1u);
    std::unique_ptr<CMessage> lap(CMessage::Deserialize(in));
    ASSERT_EQ(in.ReadBit(), 1u);
    std::unique_ptr<CMessage> nitro(CMessage::Deserialize(in));
    ASSERT_TRUE(lap && nitro);
    ASSERT_EQ(lap->m_name, "MsgSetLap");
    EXPECT_EQ(static_cast<MsgSetLap&>(*lap).GetCarId(), 3);
    EXPECT_EQ(static_cast<MsgSetLap&>(*lap).GetLap(), 2);
    EXPECT_EQ(lap->m_destination, 0xFFFFFFFDu) << "everyone but the sender";
    ASSERT_EQ(nitro->m_name, "MsgSetNitroLevel");
    EXPECT_EQ(static_cast<MsgSetNitroLevel&>(*nitro).GetLevel(), 1);
    // The nitro hook is given a level but no car, and the message carries car 0 here.
    EXPECT_EQ(static_cast<MsgSetNitroLevel&>(*nitro).GetCarId(), 0);
}

} // namespace

TEST_F(MessageTest, TheRacesPauseResumeAndFinishGoToEveryPeerWithTheSendersId) {
    NetInstallRaceHooks();
    GS_Race::Services& race = GS_Race::GetServices();
    race.sendPauseGame(); // without a message manager: nothing
    CNetMessageManager::Install();
    ASSERT_EQ(CMessageManager::Create(), 0);
    As(2);
    race.sendPauseGame();
    race.sendResumeGame();
    race.sendTotalTime(61234);
    NetBitBuffer out(CNetStreamManager::kMaxPacketBytes);
    static_cast<CNetMessageManager*>(CMessageManager::GetInstance())->WriteStream(0, 1, out);
    race.sendPauseGame = nullptr;
    race.sendResumeGame = nullptr;
    // As in the test above, the global hooks are cleared before a failing ASSERT can end the test.
    race.sendTotalTime = nullptr;
    NetBitBuffer in = Reread(out);
    ASSERT_EQ(in.ReadBit(), 1u);
    std::vector<std::unique_ptr<CMessage>> messages;
    // Each 1 bit announces one more message and the closing 0 bit ends the loop.
    while (in.ReadBit() == 1u) {
        messages.emplace_back(CMessage::Deserialize(in));
        ASSERT_TRUE(messages.back());
    }
    ASSERT_EQ(messages.size(), 3u);
    const char* names[] = {"MsgPauseGame", "MsgResumeGame", "MsgTotalTime"};
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i]->m_name, names[i]);
        // The first payload word holds the sender's peer id in all three types. MsgTotalTime has 8
        // payload bytes and carries the time as well, which is read separately below.
        EXPECT_EQ(messages[i]->GetInt(0), 2) << names[i] << " carries the sender's peer id";
        EXPECT_EQ(messages[i]->m_sender, 2);
        // Peer 2 has bit 4, and 0xFFFFFFFF without it is 0xFFFFFFFB.
        EXPECT_EQ(messages[i]->m_destination, 0xFFFFFFFBu) << "everyone but the sender";
    }
    EXPECT_EQ(static_cast<MsgTotalTime&>(*messages[2]).GetTotalTimeMs(), 61234);
}

} // namespace message_manager_test
