/*
 * Takes a session through its life: made by a factory, started, hosting or joining, keeping its
 * peer table current, then stopped and destroyed. Start builds the network stack, but the session
 * counts as started only when Update finds the started event. On the host, Update fills the peer
 * table from the connections and the session stream carries it to clients, where SyncPeerTable
 * turns differences into joined and left events. Session events and game events sit in two static
 * queues shared by all session objects, so tests drain them between steps.
 */
#include "net/CMatchmaker.h"
#include "net/CNetSession.h"
#include "net/NetEvents.h"

#include "SessionTestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace net_session_test {

using namespace nettest;
using namespace sessiontest;

namespace {

// The factory is a plain function without a context argument, so the modes it was asked for are
// recorded in a global that each case clears first.
std::vector<int> g_madeModes;

CNetSession* MakeSession(int mode) {
    g_madeModes.push_back(mode);
    return new TestSession();
}

TEST(NetSessionFactory, SessionComesFromTheModeAndModeZeroMeansLan) {
    struct Case {
        int mode;
        int made;
    };
    // Only mode 0 is translated, to 1; the other modes reach the factory unchanged.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
    for (const Case& c : cases) {
        g_madeModes.clear();
        CNetSession::SetFactory(&MakeSession);
        CNetSession::SetMode(c.mode);
        CNetSession* session = CNetSession::GetInstance();
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(CNetSession::GetInstance(), session) << "made once";
        EXPECT_EQ(g_madeModes, std::vector<int>{c.made}) << c.mode;
        // For mode 0 the stored mode has become 1 as well. The check after the loop shows that
        // this happens only when a session is really made: without a factory it stays 0.
        EXPECT_EQ(CNetSession::GetMode(), c.made);
        TearDownSessionLayer();
    }
    // Relies on TearDownSessionLayer having dropped both the instance and the factory set in the
    // last round.
    CNetSession::SetMode(0);
    EXPECT_EQ(CNetSession::GetInstance(), nullptr) << "no factory, no session";
    EXPECT_EQ(CNetSession::GetMode(), 0);
}

class NetSessionTest : public LoopbackSessionTest {};

TEST_F(NetSessionTest, StartRegistersTheSessionStreamAndStartsTheStack) {
    // Plants leftovers that Start has to wipe: an event in each queue, a used room slot and a
    // filled peer record.
    CNetSession::GetGameEvents().Post(NET_GAME_PEER_LEFT);
    CNetSession::GetSessionEvents().Post(NET_SESSION_FULL);
    m_session->room.SetSlot(2, 5);
    m_session->GetPeerTable().GetRecord(3).peerId.Set(3);
    m_session->Freeze(false);

    ASSERT_EQ(m_session->Start(6), 0);
    EXPECT_TRUE(CNetStreamManager::IsStreamRegistered(0));
    EXPECT_NE(CNetConnectionManager::GetInstance(), nullptr);
    EXPECT_EQ(m_session->GetMaxPlayers(), 6);
    EXPECT_FALSE(m_session->IsFrozen());
    EXPECT_FALSE(m_session->IsStarted()) << "started when the driver sees the started event";
    EXPECT_FALSE(CNetSession::GetGameEvents().HasEvents());
    EXPECT_FALSE(CNetSession::GetSessionEvents().HasEvents());
    EXPECT_FALSE(m_session->room.IsSlotUsed(2));
    EXPECT_EQ(m_session->GetPeerTable().GetRecord(3).peerId.Get(), -1);
    EXPECT_FALSE(m_session->GetPeerTable().GetRecord(3).IsLocallyOwned());

    // Stands in for the driver's report. Update takes the event, turns the managers on, gives the
    // slot manager the limit passed to Start, 6, and tells the game.
    CNetSession::GetSessionEvents().Post(NET_SESSION_STARTED);
    m_session->Update();
    EXPECT_TRUE(m_session->IsStarted());
    EXPECT_TRUE(CNetStreamManager::IsActive());
    EXPECT_TRUE(CMessageManager::IsActive());
    ASSERT_TRUE(CNetPlayerSlotManager::IsActive());
    EXPECT_EQ(CNetPlayerSlotManager::GetInstance()->GetMaxSlots(), 6);
    EXPECT_EQ(CNetSession::GetGameEvents().Take(NET_GAME_SESSION_STARTED), 1);
}

TEST_F(NetSessionTest, StartOnAStartedSessionOnlyRepeatsTheStartedReport) {
    StartSession(4);
    // Emptied first so that a started report found below can only come from the second Start. The
    // session event is put in to show that this Start, unlike a first one, clears nothing.
    CNetSession::GetGameEvents().Clear();
    CNetSession::GetSessionEvents().Post(NET_SESSION_FULL);
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    EXPECT_EQ(m_session->Start(9), 0);
    // The 9 is ignored: a running session keeps the limit it was started with.
    EXPECT_EQ(m_session->GetMaxPlayers(), 4);
    EXPECT_EQ(CNetConnectionManager::GetInstance(), connections);
    EXPECT_TRUE(CNetSession::GetSessionEvents().Find(NET_SESSION_FULL, false)) << "nothing cleared";
    EXPECT_EQ(CNetSession::GetGameEvents().Take(NET_GAME_SESSION_STARTED), 1);
    EXPECT_FALSE(CNetSession::GetGameEvents().HasEvents());
}

TEST_F(NetSessionTest, StopLeavesTearsTheStackDownAndReportsStopped) {
    StartSession();
    m_session->Be(0, 0);
    m_session->GetPeerTable().GetRecord(0).peerId.Set(0);
    m_session->Stop();
    EXPECT_EQ(m_session->leaves, 1) << "connected, so it leaves first";
    EXPECT_FALSE(CNetStreamManager::IsStreamRegistered(0));
    EXPECT_FALSE(m_session->IsStarted());
    // All that Start and the started event built has to be gone, so that a later Start begins from
    // nothing.
    EXPECT_EQ(CNetPlayerSlotManager::GetInstance(), nullptr);
    EXPECT_EQ(CMessageManager::FindInstance(), nullptr);
    EXPECT_EQ(CNetStreamManager::GetInstance(), nullptr);
    EXPECT_EQ(CNetConnectionManager::GetInstance(), nullptr);
    EXPECT_EQ(m_session->GetPeerTable().GetRecord(0).peerId.Get(), -1);
    EXPECT_EQ(CNetSession::GetGameEvents().Take(NET_GAME_SESSION_STOPPED), 1);
    EXPECT_FALSE(CNetSession::GetGameEvents().HasEvents());
}

TEST_F(NetSessionTest, DestroyInstanceStopsAndShutsTheMatchmakerDown) {
    // Static because a local class cannot use the automatic variables of the function around it.
    // It is set to 0 again below, since a static keeps its count if the test runs more than once
    // in a process.
    static int logouts = 0;
    struct Matchmaker : CMatchmaker {
        int Login(const char*, const char*, const char*) override { return 0; }
        int Logout() override { return ++logouts, 0; }
    };
    logouts = 0;
    CMatchmaker::SetFactory([]() -> CMatchmaker* { return new Matchmaker(); });
    StartSession();
    EXPECT_TRUE(CMatchmaker::GetInstance()->IsStarted());
    CNetSession::DestroyInstance();
    // The session is gone now, so the fixture must not keep a pointer to it.
    m_session = nullptr;
    // FindInstance only looks, whereas GetInstance could make a new session through the factory.
    EXPECT_EQ(CNetSession::FindInstance(), nullptr);
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(CNetConnectionManager::GetInstance(), nullptr);
    EXPECT_EQ(CNetSession::GetGameEvents().Take(NET_GAME_SESSION_STOPPED), 1);
    // GetInstance can return null here only if the old matchmaker was really destroyed and not
    // just logged out. Clearing the factory also keeps later tests from making this local type.
    CMatchmaker::SetFactory(nullptr);
    EXPECT_EQ(CMatchmaker::GetInstance(), nullptr);
}

TEST_F(NetSessionTest, HostStampsTheProtocolMagicAndOwnsThePeerTable) {
    StartSession();
    CNetRoom room;
    room.SetSlot(1, 77);
    // Host writes the magic into slot 0 of the caller's own room before passing it on, so the
    // argument is changed too; slot 1 stays the caller's business.
    ASSERT_EQ(m_session->Host(true, room), 0);
    EXPECT_EQ(room.GetSlot(0), CNetRoom::kProtocolMagic);
    EXPECT_EQ(m_session->room.GetSlot(0), CNetRoom::kProtocolMagic) << "handed to HostSession";
    EXPECT_EQ(RecordingMessageManager::Calls().clears, std::vector<bool>{true});
    EXPECT_EQ(RecordingSlotManager::Calls().resets, 1);
    for (int i = 0; i < NetStructPeerTable::kRecordCount; ++i)
        EXPECT_TRUE(m_session->GetPeerTable().GetRecord(i).IsLocallyOwned()) << i;

    ASSERT_EQ(m_session->JoinFound(0x1234), 0);
    EXPECT_EQ(m_session->joinedKeys, std::vector<uint64_t>{0x1234});
    EXPECT_EQ(RecordingMessageManager::Calls().clears.size(), 2u);
    // Joining gives back the records that hosting had claimed, because a joined session takes its
    // table from the host.
    EXPECT_FALSE(m_session->GetPeerTable().GetRecord(0).IsLocallyOwned());

    CNetRoomFilter filter;
    // Join adds the magic condition to the caller's filter. An empty filter would accept both
    // rooms; afterwards only the stamped one passes.
    m_session->Join(filter);
    CNetRoom plain, stamped;
    stamped.SetSlot(0, CNetRoom::kProtocolMagic);
    EXPECT_FALSE(filter.Matches(plain));
    EXPECT_TRUE(filter.Matches(stamped));
}

TEST_F(NetSessionTest, PeerValuesAndDataLiveInTheIdsRecord) {
    m_session->SetPeerValue(3, 0x1FF);
    // The value is held to eight bits: 0x1FF, which is 511, reads back as 255. Ids outside the
    // table, such as -1 and 40, read as 0.
    EXPECT_EQ(m_session->GetPeerValue(3), 0xFF);
    EXPECT_EQ(m_session->GetPeerValue(-1), 0);
    EXPECT_EQ(m_session->GetPeerValue(40), 0);
    EXPECT_EQ(m_session->SetPeerData(-1, "x", 1), -1);
    EXPECT_EQ(m_session->SetPeerData(3, "abc", 3), 0);
    EXPECT_EQ(m_session->GetPeerTable().GetRecord(3).peerData.GetLength(), 3);
    std::vector<uint8_t> big(100, 1);
    // Data over 64 bytes is cut and the call still returns 0, so the result does not tell the
    // caller about the cut. Only the bad id above gives -1.
    EXPECT_EQ(m_session->SetPeerData(3, big.data(), int(big.size())), 0);
    EXPECT_EQ(m_session->GetPeerTable().GetRecord(3).peerData.GetLength(), 64);

    m_session->GetPeerTable().GetRecord(2).peerId.Set(2);
    m_session->GetPeerTable().GetRecord(9).peerId.Set(9);
    // The 42 shows that the list is replaced and not extended. Record 3 holds a value and data but
    // no peerId, so it does not count as a peer.
    std::vector<int> ids{42};
    m_session->CollectPeerIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{2, 9}));
}

TEST_F(NetSessionTest, AllPeersMaskIsTheTableOnTheHostAndHostPlusSelfElsewhere) {
    NetStructPeerTable& table = m_session->GetPeerTable();
    for (int id : {0, 2, 5}) table.GetRecord(id).peerId.Set(id);
    m_session->Be(0, 0);
    // Bits 0, 2 and 5 make 1 + 4 + 32 = 0x25. AreAllPeersIn asks whether each of these bits is in
    // the given mask, and 0x05 lacks bit 5. Peer 7 later adds 0x80, which gives 0xA5.
    EXPECT_EQ(m_session->GetAllPeersMask(), 0x25u);
    EXPECT_TRUE(m_session->AreAllPeersIn(0xFFu));
    EXPECT_FALSE(m_session->AreAllPeersIn(0x05u));
    table.GetRecord(7).peerId.Set(7);
    EXPECT_EQ(m_session->GetAllPeersMask(), 0x25u) << "cached until the next update";
    m_session->connected = false; // keeps the table as it is
    m_session->Update();
    EXPECT_EQ(m_session->GetAllPeersMask(), 0xA5u);
    m_session->Be(3, 0);
    // Off the host the table plays no part: bit 3 for itself and bit 0 for the host make 0x09,
    // although the table still lists 2, 5 and 7.
    EXPECT_EQ(m_session->GetAllPeersMask(), 0x09u);
    EXPECT_TRUE(CNetSession::IsHostId(0));
    EXPECT_FALSE(CNetSession::IsHost());
}

TEST_F(NetSessionTest, ThePeerTableFollowsTheHostsConnections) {
    StartSession();
    m_session->Be(0, 0);
    // Host was not called, so the records are claimed by hand; without ownership nothing would be
    // written for the client.
    m_session->GetPeerTable().SetLocalOwnerAll(true);
    RawUdpPeer a, b;
    const int idA = Join(a, 0xA);
    const int idB = Join(b, 0xB);
    ASSERT_GE(idA, 1);
    ASSERT_GE(idB, 1);
    m_session->Update();
    EXPECT_EQ(m_session->GetPeerTable().GetRecord(0).peerId.Get(), 0);
    EXPECT_EQ(m_session->GetPeerTable().GetRecord(idA).peerId.Get(), idA);
    EXPECT_EQ(m_session->GetPeerTable().GetRecord(idB).peerId.Get(), idB);
    CEventQueue& events = CNetSession::GetSessionEvents();
    // The host lists itself too, so id 0 is reported along with the two peers. Taking the events
    // here matters because the client below posts to the same queue.
    EXPECT_EQ(TakeAll(events, NET_SESSION_PEER_JOINED), (std::vector<int>{0, idA, idB}));

    // A client's replica of the table, fed with the host's stream-0 sections.
    TestSession client;
    client.Be(idB, 0);
    // Each packet carries one table record, so the loop runs until nothing is pending; 40 rounds
    // leave room for all 32 records. Every packet is acknowledged at once, and the sequence is
    // taken by reference so that numbers keep rising from one call to the next. Syncing once at
    // the end lets the client see the finished table.
    auto replicate = [&](int& sequence) {
        for (int guard = 0; guard < 40; ++guard) {
            NetBitBuffer out(CNetStreamManager::kSendBufferBytes);
            if (!m_session->WriteStream(idB, ++sequence, out)) break;
            NetBitBuffer in = Reread(out);
            client.ReadStream(0, sequence, in);
            m_session->OnPacketAcked(idB, sequence);
        }
        client.SyncPeerTable();
    };
    int sequence = 0;
    replicate(sequence);
    EXPECT_EQ(TakeAll(events, NET_SESSION_PEER_JOINED), (std::vector<int>{0, idA, idB}));

    // A leaves: its connection closes and every side reports it once.
    Send(a, Packet(NET_HANDSHAKE_LEAVING, idA));
    // The leaving packet travels through a socket, so the connection is polled until it closes;
    // Update can clear the record only after that.
    ASSERT_TRUE(WaitFor([&] { return !CNetConnectionManager::GetInstance()->IsPeerConnected(idA); }, [&] { Poll(); }));
    m_session->Update();
    EXPECT_EQ(m_session->GetPeerTable().GetRecord(idA).peerId.Get(), -1);
    EXPECT_EQ(TakeAll(events, NET_SESSION_PEER_LEFT), std::vector<int>{idA});
    m_session->Update();
    EXPECT_TRUE(TakeAll(events, NET_SESSION_PEER_LEFT).empty()) << "reported once";
    // An emptied record replicates like any other change: the client receives -1 and derives the
    // departure by itself.
    replicate(sequence);
    EXPECT_EQ(client.GetPeerTable().GetRecord(idA).peerId.Get(), -1);
    EXPECT_EQ(TakeAll(events, NET_SESSION_PEER_LEFT), std::vector<int>{idA});
    client.SyncPeerTable();
    EXPECT_TRUE(TakeAll(events, NET_SESSION_PEER_LEFT).empty());
}

TEST_F(NetSessionTest, ARecordReplacedBetweenTwoLooksReportsBothPeers) {
    // With id 5 this side is a client, so the table can be edited by hand and SyncPeerTable
    // compares it with what it saw last time.
    m_session->Be(5, 0);
    NetStructPeerRecord& record = m_session->GetPeerTable().GetRecord(4);
    record.peerId.Set(4);
    m_session->SyncPeerTable();
    CEventQueue& events = CNetSession::GetSessionEvents();
    EXPECT_EQ(TakeAll(events, NET_SESSION_PEER_JOINED), std::vector<int>{4});
    // The record goes from 4 straight to 36 and is never seen empty. Both events come out only
    // because the last seen id is remembered; a test for empty records alone would miss that 4 has
    // left.
    record.peerId.Set(36);
    m_session->SyncPeerTable();
    EXPECT_EQ(TakeAll(events, NET_SESSION_PEER_LEFT), std::vector<int>{4});
    EXPECT_EQ(TakeAll(events, NET_SESSION_PEER_JOINED), std::vector<int>{36});
    // Any negative id means empty, so 36 is reported as gone, and the step from -7 to -1 below is
    // no change.
    record.peerId.Set(-7);
    m_session->SyncPeerTable();
    EXPECT_EQ(TakeAll(events, NET_SESSION_PEER_LEFT), std::vector<int>{36});
    record.peerId.Set(-1);
    m_session->SyncPeerTable();
    EXPECT_FALSE(events.HasEvents()) << "one empty value to another is no departure";
    m_session->connected = false;
    record.peerId.Set(8);
    m_session->SyncPeerTable();
    EXPECT_FALSE(events.HasEvents()) << "nothing while not connected";
}

TEST_F(NetSessionTest, ThePeerTableIsTakenOnlyFromTheHost) {
    m_session->Be(0, 0);
    NetStructPeerTable& table = m_session->GetPeerTable();
    table.SetLocalOwnerAll(true);
    table.GetRecord(2).peerId.Set(2);
    m_session->MarkPeerMaskStale();
    // Marks the peerId as delivered too, so the packet carries nothing but the peerValue set after
    // this loop.
    for (int i = 0; i < table.GetCount(); ++i) table.GetRecord(i).MarkDeliveredTo(2);
    table.GetRecord(2).peerValue.Set(5u);
    NetBitBuffer out(CNetStreamManager::kSendBufferBytes);
    ASSERT_TRUE(m_session->WriteStream(2, 1, out));

    TestSession client;
    client.Be(2, 0);
    NetBitBuffer fromOther = Reread(out);
    // The sender is 3 and not the host, so the section is read past without being stored. All its
    // bits are still consumed, which keeps the reader in place for what follows.
    client.ReadStream(3, 1, fromOther);
    EXPECT_EQ(client.GetPeerTable().GetRecord(2).peerValue.Get(), 0u) << "a non-host's table is consumed, not taken";
    EXPECT_EQ(fromOther.GetBitsRead(), out.GetBitsWritten());
    NetBitBuffer fromHost = Reread(out);
    client.ReadStream(0, 1, fromHost);
    EXPECT_EQ(client.GetPeerTable().GetRecord(2).peerValue.Get(), 5u);

    TestSession host;
    host.Be(0, 0);
    NetBitBuffer toHost = Reread(out);
    // The packet is marked as coming from id 0, yet the receiver is the host itself and its table
    // is the source, so it must not be overwritten.
    host.ReadStream(0, 1, toHost);
    EXPECT_EQ(host.GetPeerTable().GetRecord(2).peerValue.Get(), 0u) << "the host keeps its own table";
}

TEST_F(NetSessionTest, TheRoomIsTakenOnlyFromTheCurrentSlotOwnerOrTheHost) {
    // The current owner is asked of the slot manager, so one is created directly, without starting
    // the session.
    CNetPlayerSlotManager::Create(4);
    m_session->Be(1, 0);
    CNetRoom source;
    source.GetStruct().SetLocalOwner(true);
    source.SetSlot(4, 99);
    NetBitBuffer out(CNetStreamManager::kSendBufferBytes);
    ASSERT_NE(source.WriteStream(out, 0, 1), NetStruct::WRITE_NOTHING);
    // The stream holds the room first and the peer table second, and a table with nothing to say
    // is a single 0 bit.
    out.WriteBit(0); // empty peer table section

    struct Case {
        int owner;
        int sender;
        bool taken;
    };
    // This side is peer 1. With owner 2 the room is taken from 2 or from host 0, but not from 3.
    // When this side owns the slot itself, another peer's room is refused, and with no owner, -1,
    // even the host's is.
    const Case cases[] = {{2, 2, true}, {2, 0, true}, {2, 3, false}, {1, 2, false}, {-1, 0, false}};
    for (const Case& c : cases) {
        RecordingSlotManager::Calls().currentOwner = c.owner;
        // Removes the 99 that an accepted case left behind, which would make a refused case look
        // accepted.
        m_session->room.Reset();
        NetBitBuffer in = Reread(out);
        m_session->ReadStream(c.sender, 1, in);
        EXPECT_EQ(m_session->room.GetSlot(4), c.taken ? 99 : 0) << c.owner << " " << c.sender;
        // A refused room must be read to its end as well, or the table section after it would
        // start at the wrong bit.
        EXPECT_EQ(in.GetBitsRead(), out.GetBitsWritten()) << c.owner << " " << c.sender;
    }
}

TEST_F(NetSessionTest, OperationsOfOtherSessionsAnswerTrivially) {
    CEventQueue& events = CNetSession::GetSessionEvents();
    // These requests do no work of their own here; all they leave behind is the three events taken
    // below.
    m_session->RequestRefresh();
    m_session->InviteAll("t", "x");
    m_session->OnlineRequest();
    EXPECT_EQ(events.Take(NET_SESSION_REFRESH), 1);
    EXPECT_EQ(events.Take(NET_SESSION_ONLINE_A), 1);
    EXPECT_EQ(events.Take(NET_SESSION_ONLINE_B), 1);
    // Results are emptied even when there is nothing to return, so the old "x" here and slot 1 of
    // the room below must not survive.
    std::vector<std::string> users{"x"};
    m_session->GetOnlineUsers(users, true);
    EXPECT_TRUE(users.empty());
    CNetRoom out;
    out.SetSlot(1, 1);
    EXPECT_FALSE(m_session->GetFoundSession(out, 5));
    EXPECT_FALSE(out.IsSlotUsed(1));
    EXPECT_EQ(m_session->OnlineQueryA(), 0);
    EXPECT_EQ(m_session->OnlineQueryB(), 0);
    m_session->Freeze(true);
    EXPECT_TRUE(m_session->IsFrozen());
}

} // namespace

}  // namespace net_session_test
