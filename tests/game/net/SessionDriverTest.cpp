/*
 * Posts events into the session, connection and slot queues and checks what driven frames turn
 * them into: game events, clock events, manager calls and closed connections. Most tests start a
 * session, pick own and host ids with Be, post, drive one frame and then look at the queues. The
 * session and game queues and the call recorders are static, so the fixture empties them before
 * each test. Tests that need a real connection let a raw UDP peer join over loopback while this
 * side is host 0.
 */
#include "net/CNetworkClock.h"
#include "net/NetEvents.h"

#include "SessionTestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace session_driver_test {

using namespace nettest;
using namespace sessiontest;

namespace {

// Drive runs the driver step alone: it neither updates the session nor polls the transports, so a
// test that needs those does them itself.
class SessionDriverTest : public LoopbackSessionTest {
protected:
    CEventQueue& Session() { return CNetSession::GetSessionEvents(); }
    CEventQueue& Game() { return CNetSession::GetGameEvents(); }
    void Drive() { m_clock->DriveSession(*m_session); }
    // The id goes in as one int because EventData accepts exactly four bytes and returns -1 for
    // any other size.
    void PostId(CEventQueue& q, int event, int id) { q.Post(event, &id, sizeof(id)); }
};

TEST_F(SessionDriverTest, OnlineEventsBecomeOneGameEventPerFrameEvenBeforeTheStart) {
    Session().Post(NET_SESSION_ONLINE_B);
    Session().Post(NET_SESSION_ONLINE_A);
    Session().Post(NET_SESSION_INVITES_SENT);
    Session().Post(NET_SESSION_FOUND_GONE);
    ASSERT_FALSE(m_session->IsStarted());
    // Two online events are queued but a frame handles one of them, so frames 0 and 1 each give
    // one game event and frame 2 gives none.
    for (int frame = 0; frame < 3; ++frame) {
        Drive();
        EXPECT_EQ(TakeAll(Game(), NET_GAME_ONLINE).size(), frame < 2 ? 1u : 0u) << frame;
    }
    EXPECT_EQ(Game().Take(NET_GAME_INVITES_SENT), 1);
    EXPECT_EQ(Session().Find(NET_SESSION_FOUND_GONE, false), 1) << "the rest waits for the start";
    EXPECT_FALSE(Game().HasEvents());
}

TEST_F(SessionDriverTest, LobbyReportsTranslateOneToOne) {
    // Be only raises the started flag and sets the ids. No managers are made, and these
    // translations need none.
    m_session->Be(1, 1);
    struct Case {
        int session;
        int game;
    };
    // A game id of 0 marks an event that must be consumed without telling the game anything.
    const Case cases[] = {
        {NET_SESSION_FOUND_GONE, NET_GAME_FOUND_GONE},
        {NET_SESSION_FULL, NET_GAME_SESSION_FULL},
        {NET_SESSION_FOUND_CHANGED, NET_GAME_FOUND_CHANGED},
        {NET_SESSION_NONE_FOUND, NET_GAME_NONE_FOUND},
        {NET_SESSION_REFRESH, 0},
    };
    // Both queues must be empty at the end of each round, so a leftover from one case cannot
    // satisfy the next.
    for (const Case& c : cases) {
        Session().Post(c.session);
        Drive();
        EXPECT_FALSE(Session().HasEvents()) << std::hex << c.session;
        if (c.game) EXPECT_EQ(Game().Take(c.game), 1) << std::hex << c.session;
        EXPECT_FALSE(Game().HasEvents()) << std::hex << c.session;
    }
}

TEST_F(SessionDriverTest, JoiningAddsTheOwnPlayerAndStartsASync) {
    StartSession();
    m_session->Be(3, 0);
    m_clock->SetNetworkGameActive(true);
    Session().Post(NET_SESSION_JOINED);
    Drive();
    // The pair is the own peer id, 3, and local player 0, added exactly once.
    EXPECT_EQ(RecordingSlotManager::Calls().added, (std::vector<std::pair<int, int>>{{3, 0}}));
    EXPECT_FALSE(m_clock->IsSynced());
}

TEST_F(SessionDriverTest, ALocalSlotBecomingActiveIsReportedAndResyncs) {
    StartSession();
    m_session->Be(3, 0);
    m_clock->SetNetworkGameActive(true);
    // This event goes into the slot manager's own queue, which the driver has to drain as well as
    // the session queue.
    CNetPlayerSlotManager::GetInstance()->GetEventQueue().Post(NET_EVENT_SLOT_ACTIVE_LOCAL);
    Drive();
    EXPECT_EQ(Game().Take(NET_GAME_LOCAL_SLOT_ACTIVE), 1);
    EXPECT_FALSE(m_clock->IsSynced());
    EXPECT_FALSE(CNetPlayerSlotManager::GetInstance()->GetEventQueue().HasEvents());
}

TEST_F(SessionDriverTest, LeavingResetsSlotsClearsMessagesAndClosesConnectionsOutsideBluetooth) {
    StartSession();
    // Join expects this side to be host 0. Ids are handed out from 1, so a result of -1 means the
    // handshake failed.
    m_session->Be(0, 0);
    RawUdpPeer peer;
    const int id = Join(peer, 5);
    ASSERT_GE(id, 1);
    Session().Post(NET_SESSION_LEFT);
    Drive();
    EXPECT_EQ(RecordingSlotManager::Calls().resets, 1);
    EXPECT_EQ(RecordingMessageManager::Calls().clears, std::vector<bool>{true});
    EXPECT_EQ(Game().Take(NET_GAME_LEFT), 1);
    EXPECT_TRUE(CNetConnectionManager::GetInstance()->IsPeerConnected(id)) << "Bluetooth keeps its connections";

    // The same connection is still open, so the mode is the only thing that differs from the first
    // departure.
    CNetSession::SetMode(NET_SESSION_MODE_LAN);
    Session().Post(NET_SESSION_LEFT);
    Drive();
    EXPECT_FALSE(CNetConnectionManager::GetInstance()->IsPeerConnected(id));
    // The mode is static, so it is put back to what SetUp chose before teardown runs.
    CNetSession::SetMode(NET_SESSION_MODE_BLUETOOTH);
}

TEST_F(SessionDriverTest, ARoomChangeIsReportedAndResentToEveryoneByItsWriter) {
    StartSession();
    struct Case {
        int own;
        int host;
        int slotOwner;
        bool resent;
    };
    // The host resends whoever owns the slot, even with owner -1. A client resends only when the
    // current slot owner is itself: 2 with 2 does, 2 with 3 or -1 does not.
    const Case cases[] = {{0, 0, -1, true}, {2, 0, 2, true}, {2, 0, 3, false}, {2, 0, -1, false}};
    for (const Case& c : cases) {
        m_session->Be(c.own, c.host);
        RecordingSlotManager::Calls().currentOwner = c.slotOwner;
        // Peers 0, 1 and 2 must be in the table, and the mask rebuilt from it, for a resend to
        // have receivers.
        for (int id : {0, 1, 2}) m_session->GetPeerTable().GetRecord(id).peerId.Set(id);
        m_session->MarkPeerMaskStale();
        NetStruct& room = m_session->room.GetStruct();
        room.SetLocalOwner(false);
        room.SetLocalOwner(true);
        // The value differs from case to case (-10, 22, 32, -8), so each round is a real change to
        // the room.
        m_session->room.SetSlot(3, c.own + 10 * c.slotOwner);
        // With the room delivered to everyone first, anything pending after Drive can only come
        // from a resend.
        room.MarkDeliveredTo(0);
        room.MarkDeliveredTo(1);
        room.MarkDeliveredTo(2);
        Drive();
        EXPECT_EQ(Game().Take(NET_GAME_ROOM_CHANGED), 1) << c.own << " " << c.slotOwner;
        // Picks a peer other than this side: 1 when own is 0, otherwise 0.
        const int someone = c.own == 0 ? 1 : 0;
        EXPECT_EQ(room.HasPendingFor(someone), c.resent) << c.own << " " << c.slotOwner;
        Drive();
        EXPECT_EQ(Game().Take(NET_GAME_ROOM_CHANGED), 0) << "taken";
    }
}

TEST_F(SessionDriverTest, PeerEventsCarryTheirIds) {
    StartSession();
    m_session->Be(0, 0);
    PostId(Session(), NET_SESSION_PEER_JOINED, 7);
    PostId(Session(), NET_SESSION_PEER_LEFT, 9);
    Drive();
    EXPECT_EQ(EventData(Game(), NET_GAME_PEER_JOINED), 7);
    EXPECT_EQ(EventData(Game(), NET_GAME_PEER_LEFT), 9) << "not connected, so reported";
    EXPECT_FALSE(Session().HasEvents());
}

TEST_F(SessionDriverTest, APeerLeavingTheTableWhileStillConnectedIsRemoved) {
    StartSession();
    m_session->Be(0, 0);
    RawUdpPeer peer;
    const int id = Join(peer, 6);
    ASSERT_GE(id, 1);
    // Unlike id 9 in the test above, this id belongs to a live connection, so the driver must
    // close it as well as report it.
    PostId(Session(), NET_SESSION_PEER_LEFT, id);
    Drive();
    EXPECT_FALSE(CNetConnectionManager::GetInstance()->IsPeerConnected(id));
    EXPECT_EQ(TakeAll(Game(), NET_GAME_PEER_LEFT), std::vector<int>{id}) << "the game hears of it too";
    NetHandshakePacket removed;
    EXPECT_TRUE(Expect(peer, removed, NET_HANDSHAKE_PEER_REMOVED));
    EXPECT_EQ(removed.id, id);
    EXPECT_EQ(removed.other, 0) << "no notify";
}

// A client's link to another client carries only heartbeats, so the host's table can drop a
// peer that crashed before this side's own link to it times out. The game must hear of the
// departure then too, once: nothing else would tell it, and a race would wait for that car.
TEST_F(SessionDriverTest, AClientStillLinkedToAPeerTheTableDropsClosesTheLinkAndReportsTheDepartureOnce) {
    StartSession();
    // This side acts as host just long enough to accept the handshake. It becomes a client below,
    // once the link exists.
    m_session->Be(0, 0);
    RawUdpPeer peer;
    const int id = Join(peer, 7);
    ASSERT_GE(id, 1);
    m_session->Be(9, 0); // a client of host 0, linked to the peer
    NetStructPeerRecord& record = m_session->GetPeerTable().GetRecord(id);
    record.peerId.Set(id);
    // The sync and one driven frame make the peer known to the game, so the later departure has a
    // matching join.
    m_session->SyncPeerTable();
    Drive();
    EXPECT_EQ(TakeAll(Game(), NET_GAME_PEER_JOINED), std::vector<int>{id});
    ASSERT_TRUE(CNetConnectionManager::GetInstance()->IsPeerConnected(id)) << "its own link has not timed out";

    // An id of -1 empties the record while the direct link stays open.
    record.peerId.Set(-1); // the host's table, replicated
    m_session->SyncPeerTable();
    Drive();
    EXPECT_FALSE(CNetConnectionManager::GetInstance()->IsPeerConnected(id));
    EXPECT_EQ(TakeAll(Game(), NET_GAME_PEER_LEFT), std::vector<int>{id});
    // Closing the link could raise an event of its own in a later frame, so three full frames are
    // run to catch a second report.
    for (int frame = 0; frame < 3; ++frame) {
        m_session->Update();
        Drive();
    }
    EXPECT_TRUE(TakeAll(Game(), NET_GAME_PEER_LEFT).empty()) << "reported once";
    EXPECT_EQ(Game().Find(NET_GAME_PEER_REMOVED, false), 0) << "a client announces no removals";
}

TEST_F(SessionDriverTest, HostChangeHandsThePeerTableToTheNewHost) {
    StartSession();
    // Own and host id are equal, so this side is the new host and must own every record. With host
    // 5 below it has to give them up again.
    m_session->Be(4, 4);
    Session().Post(NET_SESSION_HOST_CHANGED);
    Drive();
    EXPECT_EQ(Game().Take(NET_GAME_HOST_CHANGED), 1);
    for (int i = 0; i < NetStructPeerTable::kRecordCount; ++i)
        EXPECT_TRUE(m_session->GetPeerTable().GetRecord(i).IsLocallyOwned()) << i;
    m_session->Be(4, 5);
    Session().Post(NET_SESSION_HOST_CHANGED);
    Drive();
    EXPECT_FALSE(m_session->GetPeerTable().GetRecord(0).IsLocallyOwned());
}

TEST_F(SessionDriverTest, TheLastClosedConnectionIsReportedOnTheClock) {
    StartSession();
    m_session->Be(0, 0);
    RawUdpPeer a, b;
    const int idA = Join(a, 1);
    const int idB = Join(b, 2);
    ASSERT_GE(idA, 1);
    ASSERT_GE(idB, 1);
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    // The joins leave events behind. Clearing them means that only the two closes are seen.
    connections->GetEventQueue().Clear();
    // Peer b is still connected, so this close is consumed without a last-connection report.
    connections->ClosePeer(idA);
    Drive();
    EXPECT_EQ(m_clock->GetEventQueue().Find(NET_EVENT_CLOCK_LAST_CONNECTION_CLOSED, false), 0);
    EXPECT_EQ(connections->GetEventQueue().Find(NET_EVENT_CLOSED, false), 0) << "taken";
    connections->ClosePeer(idB);
    Drive();
    EXPECT_EQ(m_clock->GetEventQueue().Take(NET_EVENT_CLOCK_LAST_CONNECTION_CLOSED), 1);
}

TEST_F(SessionDriverTest, RemovalOfThisSideIsAnErrorAndOfOthersAReport) {
    StartSession();
    m_session->Be(3, 0);
    CEventQueue& connections = CNetConnectionManager::GetInstance()->GetEventQueue();
    // Id 3 is this side's own id, which makes the removal an error on the clock as well as a game
    // event.
    PostId(connections, NET_EVENT_REMOVED, 3);
    Drive();
    EXPECT_EQ(EventData(Game(), NET_GAME_REMOVED_SELF), 3);
    EXPECT_EQ(EventData(m_clock->GetEventQueue(), NET_EVENT_CLOCK_ERROR_CODE), 6);
    // EventData reads without taking, so the first report would otherwise still be there for the
    // last check.
    Game().Clear();
    PostId(connections, NET_EVENT_REMOVED, 8);
    Drive();
    EXPECT_EQ(EventData(Game(), NET_GAME_PEER_REMOVED), 8);
    EXPECT_EQ(Game().Find(NET_GAME_REMOVED_SELF, false), 0);
}

TEST_F(SessionDriverTest, FramesDriveTheMessageManagerAroundTheReliableChannel) {
    m_clock->PreUpdate();
    m_clock->PostUpdate();
    EXPECT_EQ(RecordingMessageManager::Calls().purges, 0) << "no manager yet";
    StartSession();
    // One PreUpdate and two PostUpdates give different counts, which shows that purging belongs to
    // the first and the outbox to the second.
    m_clock->PreUpdate();
    m_clock->PostUpdate();
    m_clock->PostUpdate();
    EXPECT_EQ(RecordingMessageManager::Calls().purges, 1);
    EXPECT_EQ(RecordingMessageManager::Calls().outboxUpdates, 2);
}

TEST_F(SessionDriverTest, UpdateRunsTheSessionOnlyOnceTheClockHasStarted) {
    // StartSession is not used because it updates the session itself, and the test needs the clock
    // to do that.
    m_session->Start(4);
    Session().Post(NET_SESSION_STARTED);
    m_clock->Update();
    EXPECT_FALSE(m_session->IsStarted());
    m_clock->Start();
    m_clock->Update();
    EXPECT_TRUE(m_session->IsStarted());
}

TEST_F(SessionDriverTest, AnEventNobodyTakesExpiresAfterTwentyUpdates) {
    Game().Post(NET_GAME_SESSION_STARTED);
    // PreUpdate ages the queue. The event survives 19 calls and is gone after the 20th, and
    // looking with Find in between does not take it.
    for (int i = 0; i < 19; ++i) m_clock->PreUpdate();
    EXPECT_EQ(Game().Find(NET_GAME_SESSION_STARTED, false), 1);
    m_clock->PreUpdate();
    EXPECT_EQ(Game().Find(NET_GAME_SESSION_STARTED, false), 0);
}

} // namespace

}  // namespace session_driver_test
