/*
 * Drives the connection manager through real UDP sockets: raw peers send hand-built handshake
 * packets, and the tests check the replies, the connection states and the queued events. Poll
 * takes in what has arrived, Update runs the timed work, and the test clock moves when a test
 * advances it, so time-outs need no real waiting. The ids in m_session choose the role: equal
 * ownId and hostId make the manager the host, while ownId -1 makes it a joiner without an id. A
 * join runs request, accept, confirm; later tests cover silence, leaving, removal, limits on
 * unconfirmed joins, and cookies. One test leaves the polling to the worker thread.
 */
#include "net/CNetConnection.h"
#include "net/CNetConnectionManager.h"
#include "net/NetEvents.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace connection_test {

using namespace nettest;

namespace {

// Adds nothing to NetStackTest; it gives these tests their own suite name and serves as the base
// of ConnectionJoinFlood.
class ConnectionTest : public NetStackTest {};

TEST_F(ConnectionTest, HostGivesARepeatingJoinerTheSameIdByItsToken) {
    CNetConnectionManager* m = Start();
    m_session->ownId = 0;
    m_session->hostId = 0;
    // Starting at 4 keeps the joiner's id apart from the host's id 0, and lets the test count
    // allocations: one join must leave nextId at 5.
    m_session->nextId = 4;
    RawUdpPeer peer;
    const uint64_t token = 0x1122334455667788ull;

    Send(peer, Packet(NET_HANDSHAKE_REQUEST, -1, 0, token));
    NetHandshakePacket accept;
    ASSERT_TRUE(WaitForConnection(4));
    ASSERT_TRUE(Expect(peer, accept, NET_HANDSHAKE_ACCEPT));
    EXPECT_EQ(accept.id, 0) << "the host's own id";
    EXPECT_EQ(accept.other, 4) << "the id given to the joiner";
    EXPECT_EQ(accept.token, token);
    EXPECT_EQ(State(4), CNetConnection::STATE_ACCEPTING);

    // The same request again, as when the accept was lost. The host must find the join it already
    // holds and repeat id 4; a second allocation would show as id 5 and nextId 6.
    Send(peer, Packet(NET_HANDSHAKE_REQUEST, -1, 0, token));
    ASSERT_TRUE(Expect(peer, accept, NET_HANDSHAKE_ACCEPT));
    EXPECT_EQ(accept.other, 4);
    EXPECT_EQ(m_session->nextId.load(), 5) << "no second id allocated";

    // An accept is also repeated without a new request while the confirm is outstanding. The clock
    // is moved by hand, so the interval passes at once and Update sends the repeat.
    m_clock->Advance(63);
    m->Update();
    ASSERT_TRUE(Expect(peer, accept, NET_HANDSHAKE_ACCEPT)) << "accept repeated after 63 ms";

    Send(peer, Packet(NET_HANDSHAKE_CONFIRM, 4, 0, token));
    // The condition runs Update and the second lambda polls, so both the intake of the confirm and
    // the state change that follows are driven while waiting.
    ASSERT_TRUE(WaitFor(
        [&] {
            m->Update();
            return State(4) == CNetConnection::STATE_CONNECTED;
        },
        [&] { Poll(); }));
    int id = -1;
    EXPECT_TRUE(TakeEvent(m->GetEventQueue(), NET_EVENT_CONNECTED, &id));
    EXPECT_EQ(id, 4);
    EXPECT_TRUE(m->IsPeerConnected(4));
    EXPECT_EQ(m->CountConnections(), 1);
    EXPECT_TRUE(NetAddress::Match(m->GetPeerAddress(4), peer.Address()));
}

TEST_F(ConnectionTest, RequestWhileTheGameHasStartedIsNotAnswered) {
    CNetConnectionManager* m = Start();
    m_session->ownId = 0;
    m_session->hostId = 0;
    m_session->gameStarted = true;
    RawUdpPeer peer;
    Send(peer, Packet(NET_HANDSHAKE_REQUEST, -1, 0, 99));
    // There is no condition to wait for when nothing should happen, so the loop gives the datagram
    // about 40 ms to arrive and be handled before the test looks for silence.
    for (int i = 0; i < 20; ++i) {
        Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    NetHandshakePacket accept;
    EXPECT_FALSE(Expect(peer, accept, NET_HANDSHAKE_ACCEPT, 30));
    EXPECT_EQ(m->CollectPeerIds(true).size(), 0u);
    // The refusal also holds when AcceptFrom is called directly, not just for a request that comes
    // in as a packet.
    EXPECT_EQ(m->AcceptFrom(1, peer.Address(), 1), -1);
}

TEST_F(ConnectionTest, JoinerTakesTheIdItIsGivenAndConfirms) {
    CNetConnectionManager* m = Start();
    m_session->ownId = -1;
    m_session->hostId = 3;
    RawUdpPeer host;
    // ConnectTo returns 0 and sets up the connection in STATE_CONNECTING, but sends nothing
    // itself: requests go out from Update.
    ASSERT_EQ(m->ConnectTo(3, host.Address()), 0);
    EXPECT_EQ(State(3), CNetConnection::STATE_CONNECTING);

    m->Update();
    NetHandshakePacket request;
    EXPECT_FALSE(Expect(host, request, NET_HANDSHAKE_REQUEST, 20)) << "the first request waits 63 ms";
    m_clock->Advance(63);
    m->Update();
    ASSERT_TRUE(Expect(host, request, NET_HANDSHAKE_REQUEST));
    EXPECT_EQ(request.id, -1);
    EXPECT_EQ(request.other, 3);
    // The joiner's token is the identity of its own local address. The host sends it back in the
    // accept, which ties the answer to this request.
    EXPECT_EQ(request.token, CTransportManager::GetInstance()->GetLocalAddress(0).Identity());

    // Answers that do not come from the host or do not carry the token change nothing.
    RawUdpPeer stranger;
    // Each of the three answers has one thing wrong: the sender's address, the token, or the host
    // id (2 instead of 3). All offer id 9, so if any of them were taken, ownId would become 9
    // instead of staying -1.
    Send(stranger, Packet(NET_HANDSHAKE_ACCEPT, 3, 9, request.token));
    Send(host, Packet(NET_HANDSHAKE_ACCEPT, 3, 9, request.token + 1));
    Send(host, Packet(NET_HANDSHAKE_ACCEPT, 2, 9, request.token));
    for (int i = 0; i < 20; ++i) {
        Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(m_session->ownId.load(), -1);

    // The valid answer offers 7, not 9, so the id taken shows which packet it came from.
    Send(host, Packet(NET_HANDSHAKE_ACCEPT, 3, 7, request.token));
    ASSERT_TRUE(WaitFor([&] { return m_session->ownId.load() == 7; }, [&] { Poll(); }));
    NetHandshakePacket confirm;
    ASSERT_TRUE(Expect(host, confirm, NET_HANDSHAKE_CONFIRM));
    EXPECT_EQ(confirm.id, 7);
    EXPECT_EQ(confirm.other, 3);
    EXPECT_EQ(confirm.token, request.token);
    // The joiner counts itself connected after sending its confirm, without waiting for a reply to
    // it. The event below carries 3, the id of the other end, and not the joiner's new id 7.
    m->Update();
    EXPECT_EQ(State(3), CNetConnection::STATE_CONNECTED);
    int id = -1;
    EXPECT_TRUE(TakeEvent(m->GetEventQueue(), NET_EVENT_CONNECTED, &id));
    EXPECT_EQ(id, 3);
}

TEST_F(ConnectionTest, RequestCannotTakeOverAConnectedPeersId) {
    Start();
    RawUdpPeer peer;
    const int id = Join(peer, 500);
    ASSERT_EQ(id, 1);
    RawUdpPeer intruder;
    // The first request names an id that is in use, the second the host's id. Neither may be
    // answered, and the connection must keep the address it was made with, or traffic for this
    // peer would go to another socket.
    Send(intruder, Packet(NET_HANDSHAKE_REQUEST, id, 0, 501));
    Send(intruder, Packet(NET_HANDSHAKE_REQUEST, 0, 0, 502)); // the host's own id
    for (int i = 0; i < 20; ++i) {
        Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    NetHandshakePacket accept;
    EXPECT_FALSE(Expect(intruder, accept, NET_HANDSHAKE_ACCEPT, 20));
    EXPECT_EQ(State(id), CNetConnection::STATE_CONNECTED);
    EXPECT_TRUE(NetAddress::Match(CNetConnectionManager::GetInstance()->GetPeerAddress(id), peer.Address()));
}

TEST_F(ConnectionTest, QuietPeerGetsHeartbeatsOneSilentEventAndThenTimesOut) {
    CNetConnectionManager* m = Start();
    RawUdpPeer peer;
    const int id = Join(peer, 77);
    ASSERT_GT(id, 0);
    // The time-out at the end depends on this line: TrafficClearsTheSilenceSoItCanBeReportedAgain
    // leaves the silent peer as a non-host and finds it still connected.
    m_session->hostId = id; // the quiet peer is the host here

    m_clock->Advance(2001);
    m->Update();
    std::vector<uint8_t> ping;
    EXPECT_TRUE(peer.ReceiveOn(NET_CHANNEL_PING, ping, kHangGuardMs)) << "heartbeat after 2 s of quiet";
    EXPECT_TRUE(ping.empty());

    // Five more updates cover 80 ms of continued silence. The first Take finds the event and the
    // second finds none, so the silence was queued once although several updates saw it.
    for (int i = 0; i < 5; ++i) {
        m_clock->Advance(16);
        m->Update();
    }
    EXPECT_EQ(m->GetEventQueue().Take(NET_EVENT_SILENT), 1);
    EXPECT_EQ(m->GetEventQueue().Take(NET_EVENT_SILENT), 0) << "one silent event, not one per frame";

    // The silence now adds up to 2001 + 5 * 16 + 13000 = 15081 ms. Update is called twice because
    // closing and deleting are separate steps: a closed connection stays in its slot until a later
    // Update removes it, after which State gives -1.
    m_clock->Advance(13000);
    m->Update();
    m->Update();
    EXPECT_EQ(State(id), -1) << "closed and deleted";
    int code = 0;
    // The error code goes to the network clock's event queue, not to the manager's, which gets the
    // NET_EVENT_CLOSED. GetData returns 4, the size of the int asked for.
    EXPECT_EQ(CNetworkClock::GetInstance()->GetEventQueue().GetData(NET_EVENT_CLOCK_ERROR_CODE, &code, 4), 4);
    EXPECT_EQ(code, 5);
    EXPECT_TRUE(TakeEvent(m->GetEventQueue(), NET_EVENT_CLOSED));
    NetHandshakePacket leaving;
    // Even a peer that timed out is sent a leaving packet, carrying the sender's own id 0.
    ASSERT_TRUE(Expect(peer, leaving, NET_HANDSHAKE_LEAVING));
    EXPECT_EQ(leaving.id, 0);
}

TEST_F(ConnectionTest, TrafficClearsTheSilenceSoItCanBeReportedAgain) {
    CNetConnectionManager* m = Start();
    RawUdpPeer peer;
    const int id = Join(peer, 78);
    ASSERT_GT(id, 0);
    m_clock->Advance(2100);
    m->Update();
    m->Update();
    EXPECT_EQ(m->GetEventQueue().Take(NET_EVENT_SILENT), 1);

    // An empty ping frame is enough to count as traffic. The wait ends when the connection's last
    // receive time equals the current clock, which proves that the frame was handled before time
    // moves on.
    peer.SendFrame(OurPort(), NET_CHANNEL_PING, {});
    ASSERT_TRUE(WaitFor(
        [&] {
            // The pointer from FindByPeerId is used under the connection mutex, so the connection
            // can't be deleted between the lookup and the read.
            CNetMutexLock lock(NetConnectionMutex());
            return m->FindByPeerId(id)->GetLastReceiveTime() == m_clock->GetLocalTime();
        },
        [&] { Poll(); }));
    // 1001 ms after the ping is under the 2 s limit, so these updates must clear the reported flag
    // without raising a new event. Adding 2100 ms makes 3101 ms of quiet, and the silence is
    // reported a second time.
    m_clock->Advance(1001);
    m->Update();
    m->Update();
    {
        CNetMutexLock lock(NetConnectionMutex());
        EXPECT_FALSE(m->FindByPeerId(id)->IsSilenceReported());
    }
    m_clock->Advance(2100);
    m->Update();
    m->Update();
    EXPECT_EQ(m->GetEventQueue().Take(NET_EVENT_SILENT), 1);
    EXPECT_EQ(State(id), CNetConnection::STATE_CONNECTED) << "not the host: no time-out yet";
}

TEST_F(ConnectionTest, HostRemovesALeavingPeerAndTellsEveryone) {
    CNetConnectionManager* m = Start();
    RawUdpPeer a, b;
    const int idA = Join(a, 1001);
    const int idB = Join(b, 1002);
    ASSERT_EQ(idA, 1);
    ASSERT_EQ(idB, 2);

    // The packet names the first peer but comes from the second peer's socket. The host compares
    // the sender with the connection of the named id; otherwise any peer could remove another.
    Send(b, Packet(NET_HANDSHAKE_LEAVING, idA)); // only a peer itself may say it leaves
    for (int i = 0; i < 10; ++i) Poll();
    EXPECT_EQ(State(idA), CNetConnection::STATE_CONNECTED);

    Send(a, Packet(NET_HANDSHAKE_LEAVING, idA));
    ASSERT_TRUE(WaitFor([&] { return State(idA) == CNetConnection::STATE_CLOSED; }, [&] { Poll(); }));
    NetHandshakePacket removed;
    ASSERT_TRUE(Expect(b, removed, NET_HANDSHAKE_PEER_REMOVED));
    EXPECT_EQ(removed.id, idA);
    // Here the second field is 0 and the host queues no NET_EVENT_REMOVED.
    // NonHostToldOfItsOwnRemovalClosesEverything sends 1 in it and does get the event.
    EXPECT_EQ(removed.other, 0);
    ASSERT_TRUE(Expect(a, removed, NET_HANDSHAKE_PEER_REMOVED)) << "the removed peer is told too";
    NetHandshakePacket leaving;
    EXPECT_TRUE(Expect(a, leaving, NET_HANDSHAKE_LEAVING));
    EXPECT_EQ(m->GetEventQueue().Find(NET_EVENT_REMOVED, false), 0) << "no notify";
    // The closed connection is still held until this Update deletes it; then just the second peer
    // is counted.
    m->Update();
    EXPECT_EQ(State(idA), -1);
    EXPECT_EQ(m->CountConnections(), 1);
}

TEST_F(ConnectionTest, NonHostToldOfItsOwnRemovalClosesEverything) {
    CNetConnectionManager* m = Start();
    m_session->ownId = -1;
    m_session->hostId = 3;
    RawUdpPeer host;
    m->ConnectTo(3, host.Address());
    m_clock->Advance(63);
    m->Update();
    NetHandshakePacket request;
    ASSERT_TRUE(Expect(host, request, NET_HANDSHAKE_REQUEST));
    Send(host, Packet(NET_HANDSHAKE_ACCEPT, 3, 6, request.token));
    ASSERT_TRUE(WaitFor([&] { return m_session->ownId.load() == 6; }, [&] { Poll(); }));
    m->Update();
    ASSERT_EQ(State(3), CNetConnection::STATE_CONNECTED);
    // Empties the host's socket of what the join left there, so the leaving packet read at the end
    // was sent after the removal.
    host.Drain();

    RawUdpPeer stranger;
    Send(stranger, Packet(NET_HANDSHAKE_PEER_REMOVED, 6, 1));
    for (int i = 0; i < 10; ++i) Poll();
    EXPECT_EQ(State(3), CNetConnection::STATE_CONNECTED) << "removals come only from the host";

    // The packet names 6, the id this side was given, so it is the one being removed and must drop
    // its connection to the host. The event carries that removed id 6, not the host's 3, and the
    // leaving packet still goes out under 6.
    Send(host, Packet(NET_HANDSHAKE_PEER_REMOVED, 6, 1));
    ASSERT_TRUE(WaitFor([&] { return State(3) == CNetConnection::STATE_CLOSED; }, [&] { Poll(); }));
    int id = -1;
    EXPECT_TRUE(TakeEvent(m->GetEventQueue(), NET_EVENT_REMOVED, &id));
    EXPECT_EQ(id, 6);
    NetHandshakePacket leaving;
    EXPECT_TRUE(Expect(host, leaving, NET_HANDSHAKE_LEAVING));
    EXPECT_EQ(leaving.id, 6);
}

TEST_F(ConnectionTest, DispatchTellsKnownPeersFromUnknownSenders) {
    CNetConnectionManager* m = Start();
    RawUdpPeer peer, stranger;
    const int id = Join(peer, 4242);
    ASSERT_GT(id, 0);
    std::atomic<int> knownFrom{-1};
    std::atomic<int> unknownCount{0};
    std::atomic<uint16_t> unknownPort{0};
    // Channel 1 takes a known-peer handler, which is given a peer id, and channel 2 an
    // unknown-sender handler, which is given an address. The atomics let the test read the results
    // whichever thread runs the handlers.
    NetSetKnownPeerHandler(1, 0, [&](int from, const uint8_t*, int) { knownFrom = from; });
    NetSetUnknownSenderHandler(2, 0, [&](const NetAddress& from, const uint8_t*, int) {
        unknownPort = from.GetPort(NET_KIND_UDP);
        ++unknownCount;
    });
    // Of the four frames, the first is dropped because its sender has no peer id for channel 1.
    // The second reaches the channel 2 handler with the peer's address, the third sets knownFrom
    // to the peer's id, and the last has no handler.
    stranger.SendFrame(OurPort(), 1, {1});
    peer.SendFrame(OurPort(), 2, {2});
    peer.SendFrame(OurPort(), 1, {3});
    peer.SendFrame(OurPort(), 8, {}); // no handler: only refreshes the peer
    ASSERT_TRUE(WaitFor([&] { return knownFrom.load() == id && unknownCount.load() == 1; }, [&] { Poll(); }));
    EXPECT_EQ(unknownPort.load(), peer.Port()) << "a known peer on an unknown-sender channel comes with its address";
    for (int i = 0; i < 10; ++i) Poll();
    EXPECT_EQ(unknownCount.load(), 1) << "the stranger's channel-1 frame was dropped";
    // The test itself registered channels 1 and 2, so channel 5 belongs to the running stack;
    // ShutdownSaysGoodbyeToEveryPeer checks that it is gone after Destroy.
    EXPECT_TRUE(NetIsChannelRegistered(5));
    EXPECT_FALSE(NetIsChannelRegistered(6));
    EXPECT_EQ(m->SendTo(6, 31, "x", 1), 0) << "no connection";
}

TEST_F(ConnectionTest, ShutdownSaysGoodbyeToEveryPeer) {
    Start();
    RawUdpPeer a, b;
    Join(a, 1);
    Join(b, 2);
    // Destroy has to send the leaving packets while the transports still exist, because it takes
    // the transport manager down as well, as the null instance below shows.
    CNetConnectionManager::Destroy();
    NetHandshakePacket leaving;
    EXPECT_TRUE(Expect(a, leaving, NET_HANDSHAKE_LEAVING));
    EXPECT_TRUE(Expect(b, leaving, NET_HANDSHAKE_LEAVING));
    EXPECT_EQ(CTransportManager::GetInstance(), nullptr);
    EXPECT_FALSE(NetIsChannelRegistered(5));
}

TEST_F(ConnectionTest, PeerIdsWithoutASlotAreRefused) {
    CNetConnectionManager* m = Start();
    RawUdpPeer peer;
    // One id lies above the slots and one below zero. Both must be refused before they can index a
    // slot.
    EXPECT_EQ(m->ConnectTo(40, peer.Address()), -1);
    EXPECT_EQ(m->AcceptFrom(-2, peer.Address(), 0), -1);
    m_session->ownId = 1;
    m_session->hostId = 0;
    m->ConnectTo(0, peer.Address());
    // The connection to 0 has been started but not accepted, and with false it is still collected.
    const std::vector<int> some = m->CollectPeerIds(false);
    ASSERT_EQ(some.size(), 1u);
    EXPECT_EQ(some[0], 0) << "a non-host collects only the host";
}

TEST_F(ConnectionTest, HandshakeAndHeartbeatsRunOnTheWorkerThread) {
    // The mode must be set before Start, since it decides whether the transport manager gets a
    // worker thread. The test never calls Poll, so the accept below can arrive only if the worker
    // takes in the request.
    CNetSession::SetMode(NET_SESSION_MODE_LAN);
    CNetConnectionManager* m = Start();
    ASSERT_TRUE(CTransportManager::GetInstance()->HasWorkerThread());
    m_session->ownId = 0;
    m_session->hostId = 0;
    RawUdpPeer peer;
    Send(peer, Packet(NET_HANDSHAKE_REQUEST, -1, 0, 5));
    NetHandshakePacket accept;
    ASSERT_TRUE(Expect(peer, accept, NET_HANDSHAKE_ACCEPT));
    Send(peer, Packet(NET_HANDSHAKE_CONFIRM, accept.other, 0, 5));
    ASSERT_TRUE(WaitFor([&] {
        m->Update();
        return m->IsPeerConnected(accept.other);
    }));
    // The worker sends the heartbeat on its own once the peer has been quiet.
    peer.Drain();
    // No Update follows this step, so a heartbeat that arrives must come from the worker.
    m_clock->Advance(2001);
    std::vector<uint8_t> ping;
    EXPECT_TRUE(peer.ReceiveOn(NET_CHANNEL_PING, ping, kHangGuardMs));
    CNetConnectionManager::Destroy();
    NetHandshakePacket leaving;
    EXPECT_TRUE(Expect(peer, leaving, NET_HANDSHAKE_LEAVING));
}

// The accepts that have reached the peer so far (the transports polled first).
int TakeAccepts(RawUdpPeer& peer) {
    int count = 0;
    std::vector<uint8_t> datagram;
    // A timeout of 0 takes what is already in the socket and doesn't wait, so the caller's frame
    // loop isn't slowed down.
    while (peer.Receive(datagram, 0)) {
        FrameCollector frames;
        // One datagram can hold several frames, so each is examined. Just the accepts on the
        // handshake channel are counted; heartbeats and other packets must not raise the number.
        NetParseFrames(datagram.data(), int(datagram.size()), frames);
        for (const ParsedFrame& f : frames.frames) {
            NetHandshakePacket p;
            if (f.channel == NET_CHANNEL_HANDSHAKE && NetReadHandshake(f.payload.data(), int(f.payload.size()), p) &&
                p.type == NET_HANDSHAKE_ACCEPT)
                ++count;
        }
    }
    return count;
}

// One request from a forged address, never confirmed, and repeated without end: the host answers
// it a bounded number of times, frees its slot without a word or an event, and does not answer
// that source again until it has rested.
TEST_F(ConnectionTest, UnconfirmedJoinIsAnsweredABoundedNumberOfTimesThenDropped) {
    CNetConnectionManager* m = Start();
    m_session->ownId = 0;
    m_session->hostId = 0;
    m_session->nextId = 4;
    RawUdpPeer forger(htonl(0x7F000002u));
    Send(forger, Packet(NET_HANDSHAKE_REQUEST, -1, 0, 41));
    ASSERT_TRUE(WaitForConnection(4));
    int answers = 0;
    int frames = 0;
    // 21 ms frames; the forger repeats its request every fifth frame, which buys it nothing.
    auto frame = [&] {
        // The forger repeats its token 41, so the host sees the same join again. With 21 ms frames
        // an accept is due every third frame (63 ms), and the extra requests must not bring it
        // forward.
        if (++frames % 5 == 0) Send(forger, Packet(NET_HANDSHAKE_REQUEST, -1, 0, 41));
        m_clock->Advance(21);
        Poll();
        m->Update();
        answers += TakeAccepts(forger);
    };
    ASSERT_TRUE(WaitFor([&] { return answers >= CNetConnection::kMaxAcceptAnswers; }, frame));
    ASSERT_TRUE(WaitFor([&] { return State(4) == -1; }, frame)) << "the join expires";
    const int expiredAt = frames;
    // Another 2100 ms with 20 more requests. The source is resting by then, so the number of
    // answers must stay exactly at the limit.
    for (int i = 0; i < 100; ++i) frame();
    // The join must expire soon after its last answer: within two further repeat intervals, plus 5
    // * 21 = 105 ms of slack for the frame steps.
    EXPECT_LE((expiredAt * 21), (CNetConnection::kMaxAcceptAnswers + 2) * CNetConnection::kHandshakeRepeatMs + 5 * 21);
    std::vector<uint8_t> late;
    while (forger.Receive(late, 50)) answers += TakeAccepts(forger) + 1; // anything at all is too much
    EXPECT_EQ(answers, CNetConnection::kMaxAcceptAnswers);
    EXPECT_EQ(m->CountHalfOpen(), 0);
    EXPECT_TRUE(m->GetPeerAddress(4).IsEmpty());
    EXPECT_FALSE(m->GetEventQueue().Find(NET_EVENT_CLOSED, false)) << "the game never saw this peer";
    EXPECT_TRUE(m->IsSourceResting(forger.Address()));
    EXPECT_EQ(m_session->nextId.load(), 5) << "one id for the whole join";

    // Rested, the source is a joiner like any other.
    m_clock->Advance(CNetConnectionManager::kSourceRestMs);
    EXPECT_FALSE(m->IsSourceResting(forger.Address()));
    // A new token, 42, starts a new join, and the accept carrying 42 can't be a leftover of the
    // expired one.
    Send(forger, Packet(NET_HANDSHAKE_REQUEST, -1, 0, 42));
    NetHandshakePacket accept;
    ASSERT_TRUE(Expect(forger, accept, NET_HANDSHAKE_ACCEPT));
    EXPECT_EQ(accept.token, 42u);
    // And one that confirms is connected and owes nothing.
    Send(forger, Packet(NET_HANDSHAKE_CONFIRM, accept.other, 0, 42));
    ASSERT_TRUE(WaitFor([&] {
        Poll();
        m->Update();
        return m->IsPeerConnected(accept.other);
    }));
    EXPECT_FALSE(m->IsSourceResting(forger.Address()));
}

// Joins not confirmed yet: at most two at once from one source (an IP address, whatever its
// ports) and four from all; a confirmed join makes room for the next.
TEST_F(ConnectionTest, HalfOpenJoinsAreLimitedPerSourceAndInTotal) {
    CNetConnectionManager* m = Start();
    m_session->ownId = 0;
    m_session->hostId = 0;
    const struct {
        uint32_t ip;
        bool answered;
    } cases[] = {
        {0x7F000002u, true},  {0x7F000002u, true}, {0x7F000002u, false}, // a third from the same machine
        {0x7F000003u, true},  {0x7F000004u, true},                       // four at once
        {0x7F000005u, false},                                            // one too many
    };
    std::vector<std::unique_ptr<RawUdpPeer>> peers;
    for (const auto& c : cases) {
        peers.push_back(std::make_unique<RawUdpPeer>(htonl(c.ip)));
        // The size is read after the push, so the tokens run from 101 for the first peer to 106
        // for the last. The confirm and the late request below rely on these numbers.
        Send(*peers.back(), Packet(NET_HANDSHAKE_REQUEST, -1, 0, 100 + peers.size()));
    }
    std::vector<NetHandshakePacket> accepts(peers.size());
    // The expected answers are awaited first. Once they are in, a short wait of 50 ms is enough to
    // show that the remaining peers get none.
    for (size_t i = 0; i < peers.size(); ++i) {
        if (!cases[i].answered) continue;
        ASSERT_TRUE(Expect(*peers[i], accepts[i], NET_HANDSHAKE_ACCEPT)) << "case " << i;
    }
    EXPECT_EQ(m->CountHalfOpen(), CNetConnectionManager::kMaxHalfOpenJoins);
    for (size_t i = 0; i < peers.size(); ++i) {
        if (cases[i].answered) continue;
        NetHandshakePacket none;
        EXPECT_FALSE(Expect(*peers[i], none, NET_HANDSHAKE_ACCEPT, 50)) << "case " << i;
    }
    // The first confirms: the last source's next request is answered.
    Send(*peers[0], Packet(NET_HANDSHAKE_CONFIRM, accepts[0].other, 0, 101));
    ASSERT_TRUE(WaitFor([&] {
        Poll();
        m->Update();
        return m->IsPeerConnected(accepts[0].other);
    }));
    // The same token that was refused before is accepted now: the confirm brought the half-open
    // joins from four to three, and the earlier refusal left nothing behind that blocks this
    // source.
    Send(*peers[5], Packet(NET_HANDSHAKE_REQUEST, -1, 0, 106));
    NetHandshakePacket late;
    ASSERT_TRUE(Expect(*peers[5], late, NET_HANDSHAKE_ACCEPT));
    EXPECT_EQ(late.token, 106u);
}

// The flag on a request tells the host that this joiner can echo a cookie, so it is answered with
// a challenge and not with an id.
NetHandshakePacket CookieRequest(int id, uint64_t token) {
    NetHandshakePacket p = Packet(NET_HANDSHAKE_REQUEST, id, 0, token);
    p.hasCookie = true;
    return p;
}

// Echoes a cookie from a challenge. The id is that of the request, normally -1, since the
// challenge gave none.
NetHandshakePacket CookieConfirm(int id, uint64_t token, uint64_t cookie) {
    NetHandshakePacket p = Packet(NET_HANDSHAKE_CONFIRM, id, 0, token);
    p.hasCookie = true;
    p.cookie = cookie;
    return p;
}

// A joiner that echoes cookies is answered with a challenge that holds nothing: no id, no seat,
// no connection. Only a confirm that echoes the cookie from the challenged address, for the
// challenged token, lets it in; a cookie ages out after two epochs.
TEST_F(ConnectionTest, AChallengedJoinHoldsNothingUntilItsConfirmEchoesTheCookie) {
    CNetConnectionManager* m = Start();
    m_session->ownId = 0;
    m_session->hostId = 0;
    m_session->nextId = 4;
    RawUdpPeer joiner;
    RawUdpPeer other(htonl(0x7F000002u));
    const uint64_t token = 0x1234;
    Send(joiner, CookieRequest(-1, token));
    NetHandshakePacket challenge;
    ASSERT_TRUE(Expect(joiner, challenge, NET_HANDSHAKE_ACCEPT));
    EXPECT_EQ(challenge.id, 0) << "the host's own id";
    EXPECT_EQ(challenge.other, -1) << "no id is given yet";
    EXPECT_EQ(challenge.token, token);
    // The challenge has the same packet type as a real accept. A joiner tells them apart by the
    // cookie and by the other id, which is -1 here and the given id in a real accept.
    ASSERT_TRUE(challenge.hasCookie);
    EXPECT_NE(challenge.cookie, 0u);
    EXPECT_EQ(m->CollectPeerIds(true).size(), 0u);
    EXPECT_EQ(m_session->nextId.load(), 4) << "no id taken";

    // Confirms that do not echo that cookie from that address for that token let nobody in.
    const struct {
        const char* what;
        RawUdpPeer* from;
        NetHandshakePacket confirm;
    } refused[] = {
        {"a guessed cookie", &joiner, CookieConfirm(-1, token, challenge.cookie ^ 1)},
        {"the cookie from another address", &other, CookieConfirm(-1, token, challenge.cookie)},
        {"the cookie for another token", &joiner, CookieConfirm(-1, token + 1, challenge.cookie)},
        {"the cookie for another id", &joiner, CookieConfirm(5, token, challenge.cookie)},
        {"no cookie at all", &joiner, Packet(NET_HANDSHAKE_CONFIRM, -1, 0, token)},
    };
    // Each row changes one thing the cookie is bound to: its value (one bit flipped), the address,
    // the token or the id; the last row leaves the cookie out. An accept or a nextId of 5 would
    // show that a row got in.
    for (const auto& r : refused) Send(*r.from, r.confirm);
    for (int i = 0; i < 20; ++i) {
        Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    NetHandshakePacket none;
    EXPECT_FALSE(Expect(joiner, none, NET_HANDSHAKE_ACCEPT, kQuietMs));
    EXPECT_FALSE(Expect(other, none, NET_HANDSHAKE_ACCEPT, 20));
    EXPECT_EQ(m->CollectPeerIds(true).size(), 0u);
    EXPECT_EQ(m_session->nextId.load(), 4);

    // The echo is the admission: the id, the connection and an accept that gives the id.
    Send(joiner, CookieConfirm(-1, token, challenge.cookie));
    NetHandshakePacket accept;
    ASSERT_TRUE(Expect(joiner, accept, NET_HANDSHAKE_ACCEPT));
    EXPECT_EQ(accept.other, 4);
    EXPECT_FALSE(accept.hasCookie);
    EXPECT_EQ(State(4), CNetConnection::STATE_ACCEPTING);
    // A second echo (a duplicate datagram) takes no second id.
    Send(joiner, CookieConfirm(-1, token, challenge.cookie));
    // Admission takes two confirms: the cookie echo creates the connection in STATE_ACCEPTING, and
    // this plain confirm, under the given id 4, completes it.
    Send(joiner, Packet(NET_HANDSHAKE_CONFIRM, 4, 0, token));
    ASSERT_TRUE(WaitFor([&] {
        Poll();
        m->Update();
        return m->IsPeerConnected(4);
    }));
    EXPECT_EQ(m_session->nextId.load(), 5);
    EXPECT_EQ(m->CollectPeerIds(true), std::vector<int>{4});

    // A cookie is good for its epoch and the next only.
    RawUdpPeer late(htonl(0x7F000003u));
    Send(late, CookieRequest(-1, 77));
    ASSERT_TRUE(Expect(late, challenge, NET_HANDSHAKE_ACCEPT));
    // A cookie made at any point in epoch N is accepted in N and N + 1. Two full epochs later the
    // clock is in N + 2, however late in N it was made, so the result doesn't depend on where the
    // test started.
    m_clock->Advance(2 * CNetConnectionManager::kCookieEpochMs);
    Send(late, CookieConfirm(-1, 77, challenge.cookie));
    EXPECT_FALSE(Expect(late, none, NET_HANDSHAKE_ACCEPT, kQuietMs)) << "an old cookie";
    EXPECT_EQ(m_session->nextId.load(), 5);
}

// Forged join requests of both kinds, from the joiner's own address (the very socket) and from
// many addresses, between every request the joiner makes: the joiner is let in at its first
// request all the same, and the flood holds no more than the bounded half-open joins.
class ConnectionJoinFlood : public ConnectionTest {};

TEST_F(ConnectionJoinFlood, FromTheJoinersAddressOrManyAddressesItNeverKeepsTheJoinerOut) {
    CNetConnectionManager* m = Start();
    m_session->ownId = 0;
    m_session->hostId = 0;
    std::vector<std::unique_ptr<RawUdpPeer>> many;
    for (uint32_t i = 0; i < 16; ++i) many.push_back(std::make_unique<RawUdpPeer>(htonl(0x7F000A00u + i)));
    const struct {
        const char* name;
        bool fromJoiner;
    } cases[] = {{"from the joiner's own address", true}, {"from many addresses", false}};
    // The two number ranges are far apart, so a forged token can't equal the joiner's. The joiner
    // picks out its own answers by token, even when forged requests share its socket.
    uint64_t forged = 0xF0000000ull;
    uint64_t token = 0xABC000ull;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawUdpPeer joiner;
        ++token;
        // 32 forged requests a 63 ms frame: 500 a second.
        auto flood = [&] {
            // Half of the 32 requests are plain and half ask for a cookie, so both paths are
            // loaded: the plain ones compete for half-open places, while the others get challenges
            // that hold nothing.
            for (int i = 0; i < 32; ++i) {
                RawUdpPeer& from = c.fromJoiner ? joiner : *many[size_t(i) % many.size()];
                Send(from, i % 2 ? CookieRequest(-1, ++forged) : Packet(NET_HANDSHAKE_REQUEST, -1, 0, ++forged));
            }
        };
        int requests = 0;
        NetHandshakePacket got;
        uint64_t cookie = 0;
        int id = -1;
        // The joiner's loop: flood, its request, the host's frame, its answers.
        while (id < 0 && requests < 10) {
            // The flood goes first, so the forged joins may already fill the half-open places when
            // the real request arrives. The joiner has to get in through the cookie path.
            flood();
            Send(joiner, CookieRequest(-1, token));
            ++requests;
            m_clock->Advance(CNetConnection::kHandshakeRepeatMs);
            for (int i = 0; i < 5; ++i) Poll();
            m->Update();
            std::vector<uint8_t> payload;
            while (joiner.ReceiveOn(NET_CHANNEL_HANDSHAKE, payload, 20)) {
                if (!NetReadHandshake(payload.data(), int(payload.size()), got) || got.type != NET_HANDSHAKE_ACCEPT ||
                    got.token != token)
                    continue; // the challenges of forged requests from its address
                // A challenge is echoed at once and polled in, so the accept with the id can be
                // read by this same inner loop and the join can finish within one request.
                if (got.hasCookie && got.cookie) {
                    cookie = got.cookie;
                    Send(joiner, CookieConfirm(-1, token, cookie));
                    for (int i = 0; i < 5; ++i) Poll();
                } else if (got.other > 0) {
                    id = got.other;
                    Send(joiner, Packet(NET_HANDSHAKE_CONFIRM, id, 0, token));
                    break;
                }
            }
        }
        ASSERT_GT(id, 0) << "after " << requests << " requests";
        EXPECT_LE(requests, 2) << "a flood may cost a retry, never the join";
        ASSERT_TRUE(WaitFor([&] {
            Poll();
            m->Update();
            return m->IsPeerConnected(id);
        }));
        EXPECT_TRUE(NetAddress::Match(m->GetPeerAddress(id), joiner.Address()));
        EXPECT_LE(m->CountHalfOpen(), CNetConnectionManager::kMaxHalfOpenJoins) << "forged joins stay bounded";
        // The forged joins end without taking the connected joiner's address or seat.
        for (int i = 0; i < 40; ++i) {
            // Forty steps of 63 ms make 2520 ms, time for the forged joins to use up their answers
            // and expire. The joiner sends nothing meanwhile and must still be connected.
            m_clock->Advance(CNetConnection::kHandshakeRepeatMs);
            Poll();
            m->Update();
        }
        EXPECT_EQ(m->CountHalfOpen(), 0);
        EXPECT_TRUE(m->IsPeerConnected(id));
        // In the first case forged joins from this very address expired unconfirmed, yet it must
        // not be put to rest, because a connected peer uses it.
        EXPECT_FALSE(m->IsSourceResting(joiner.Address())) << "the joiner's own address owes nothing";
    }
}

TEST(NetHandshake, PacketSizesAndShortPayloads) {
    struct Case {
        int type;
        int size;
    };
    // The sizes follow from the fields: 1 byte of type and 4 of id make 5, a second id makes 9,
    // and the 8-byte token of types 0 to 2 makes 17. None of these packets has a cookie.
    for (const Case c : {Case{0, 17}, Case{1, 17}, Case{2, 17}, Case{3, 9}, Case{4, 5}}) {
        const auto bytes = Encode(Packet(c.type, 0x01020304, 5, 0x0A0B0C0D0E0F1011ull));
        ASSERT_EQ(int(bytes.size()), c.size) << c.type;
        // The id starts right after the type byte, so 0x01020304 puts 0x04 at index 1. This fixes
        // the byte order on the wire whatever the machine's own order.
        EXPECT_EQ(bytes[1], 0x04) << "least significant byte first";
        NetHandshakePacket p;
        EXPECT_TRUE(NetReadHandshake(bytes.data(), c.size, p));
        EXPECT_EQ(p.id, 0x01020304);
        if (c.type <= 2) EXPECT_EQ(p.token, 0x0A0B0C0D0E0F1011ull);
        EXPECT_FALSE(NetReadHandshake(bytes.data(), c.size - 1, p)) << "short type " << c.type;
    }
    // The array is as long as the longest packet here, so the first refusal is due to the unknown
    // type 5 and not to the length. The second passes length 0, where there isn't even a type byte
    // to read.
    const uint8_t unknown[17] = {5};
    NetHandshakePacket p;
    EXPECT_FALSE(NetReadHandshake(unknown, 17, p));
    EXPECT_FALSE(NetReadHandshake(unknown, 0, p));
}

} // namespace

}  // namespace connection_test
