/*
 * Drives one CLanSession through discovery, joining, hosting and host changes, with a fake clock
 * and raw UDP sockets on loopback playing the other machines. Announcements are either handed
 * straight to OnDiscovery or come back from the session over a socket, while handshakes pass
 * through the transports and the connection manager, which the tests poll themselves. Results are
 * read from the found list, the connection state and the static session and game event queues, so
 * tests clear or drain a queue before they look for a new event. The fixture has to set the
 * transport settings and the clock before it starts the session.
 */
#include "net/CLanSession.h"
#include "net/CNetConnectionManager.h"
#include "net/CNetStreamManager.h"
#include "net/NetChannels.h"
#include "net/NetHandshake.h"
#include "net/CTransportManager.h"
#include "net/NetEvents.h"

#include "SessionTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace lan_session_test {

using namespace nettest;
using namespace sessiontest;

namespace {

NetAddress Source(uint32_t hostOrderIp, uint16_t port) {
    NetAddress a;
    a.MakeIp(NET_KIND_UDP, htonl(hostOrderIp), port);
    return a;
}

std::vector<uint8_t> Announcement(int hostId, int count, bool closed, uint16_t udpPort, uint16_t tcpPort,
                                  bool racing = false, const char* hostName = nullptr) {
    LanAnnouncement a;
    a.address.SetIp(NET_KIND_UDP, htonl(0x0A090807u), udpPort);
    a.address.SetIp(NET_KIND_TCP, htonl(0x0A090807u), tcpPort);
    a.hostId = hostId;
    a.playerCount = count;
    a.closed = closed;
    a.racing = racing;
    CNetRoom room;
    room.SetSlot(0, CNetRoom::kProtocolMagic);
    if (hostName) room.SetString(3, hostName, int(std::strlen(hostName)) + 1);
    std::vector<uint8_t> out(1400);
    const int n = LanWriteAnnouncement(out.data(), int(out.size()), a, room);
    // A failed write gives an empty vector, which the size checks and the reader then refuse.
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

class LanSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        NetTransportSettings settings;
        settings.broadcastIpv4 = htonl(0x7FFFFFFFu); // 127.255.255.255, never the whole network
        // A free port for each test keeps its discovery traffic apart from other programs and from
        // tests that run at the same time.
        settings.discoveryPort = FreeUdpPort();
        CTransportManager::SetSettings(settings);
        m_clock = new FakeClock();
        CNetworkClock::SetInstance(m_clock);
        m_clock->Start();
        CNetSession::SetMode(NET_SESSION_MODE_BLUETOOTH); // the test polls
        InstallRecordingManagers();
        m_lan = new CLanSession();
        CNetSession::SetInstance(m_lan);
        // Eight seats is the limit that the full (8) and over-full (9) announcements below are
        // measured against.
        ASSERT_EQ(m_lan->Start(8), 0);
        // Start alone is not enough here: the session is checked as started after one update.
        m_lan->Update();
        ASSERT_TRUE(m_lan->IsStarted());
    }
    void TearDown() override {
        TearDownSessionLayer();
        // The settings are static and outlive the session, so the defaults go back for whichever
        // test runs next.
        CTransportManager::SetSettings(NetTransportSettings());
    }
    // Moves the time first, so that the update already sees it. One call with 20000 is a single
    // update after 20 s, not many small ones.
    void Frame(int ms) {
        m_clock->Advance(uint32_t(ms));
        m_lan->Update();
    }

    // This side finds the raw host's open session of that many players and starts joining it.
    void JoinFoundRawHost(RawUdpPeer& host, int playerCount) {
        CNetRoomFilter filter;
        ASSERT_EQ(m_lan->Join(filter), 0);
        const std::vector<uint8_t> open = Announcement(1, playerCount, false, host.Port(), 0);
        m_lan->OnDiscovery(Source(0x7F000001u, host.Port()), open.data(), int(open.size()));
        std::vector<NetFoundSessionInfo> found;
        m_lan->GetFoundSessions(found);
        ASSERT_EQ(found.size(), 1u);
        ASSERT_EQ(m_lan->JoinFound(found[0].key), 0);
    }

    // This side finds the raw host's announcement and joins it as peer 17 of host 1.
    void JoinRawHost(RawUdpPeer& host) {
        JoinFoundRawHost(host, 1);
        // Without this the handshake would go on waiting for a request that was never sent.
        if (HasFatalFailure()) return;
        CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
        auto poll = [] { CTransportManager::GetInstance()->Update(); };
        NetHandshakePacket request;
        // Steps the clock by 20 ms a round so that the connection manager's timers run and its
        // request goes out, then waits until the raw host has read a handshake frame of the
        // request type.
        ASSERT_TRUE(WaitFor(
            [&] {
                std::vector<uint8_t> payload;
                return host.ReceiveOn(NET_CHANNEL_HANDSHAKE, payload, 5) &&
                       NetReadHandshake(payload.data(), int(payload.size()), request) &&
                       request.type == NET_HANDSHAKE_REQUEST;
            },
            [&] {
                m_clock->Advance(20);
                connections->Update();
                poll();
            }));
        // The accept comes from host 1, gives this side the id 17 and repeats the token of the
        // request it answers.
        host.SendFrame(CTransportManager::GetInstance()->GetLocalAddress(NET_KIND_UDP).GetPort(NET_KIND_UDP),
                       NET_CHANNEL_HANDSHAKE, Encode(Packet(NET_HANDSHAKE_ACCEPT, 1, 17, request.token)));
        ASSERT_TRUE(WaitFor([&] { return connections->IsPeerConnected(1); }, [&] {
            poll();
            connections->Update();
        }));
        ASSERT_EQ(m_lan->GetOwnPeerId(), 17);
        // Joining posts events of its own. They are dropped so that a test sees just what it
        // causes afterwards.
        CNetSession::GetSessionEvents().Clear();
    }

    FakeClock* m_clock = nullptr;
    CLanSession* m_lan = nullptr;
};

TEST_F(LanSessionTest, AnnouncementLayoutIsLittleEndianFieldByField) {
    const std::vector<uint8_t> bytes = Announcement(17, 3, true, 0x1234, 0x5678);
    // The room follows the fixed part, so a valid announcement is longer than that part alone.
    ASSERT_GT(bytes.size(), size_t(LanAnnouncement::kFixedBytes));
    EXPECT_EQ(bytes[0], LAN_PACKET_ANNOUNCE);
    // TCP port, two zero bytes, TCP IPv4 as stored; then the same for UDP.
    const std::vector<uint8_t> address(bytes.begin() + 1, bytes.begin() + 17);
    // Ports are stored low byte first, so 0x5678 becomes 78 56. The IPs keep their network order
    // and read 10, 9, 8, 7.
    EXPECT_EQ(address, (std::vector<uint8_t>{0x78, 0x56, 0, 0, 10, 9, 8, 7, 0x34, 0x12, 0, 0, 10, 9, 8, 7}));
    EXPECT_EQ(bytes[25], 3) << "kind mask: UDP and TCP";
    EXPECT_EQ(bytes[29], 17);
    EXPECT_EQ(bytes[33], 3);
    // This byte holds the state of the session: 1 is closed here, and the racing test finds 2 in
    // it.
    EXPECT_EQ(bytes[37], 1);
    LanAnnouncement back;
    CNetRoom room;
    ASSERT_TRUE(LanReadAnnouncement(bytes.data(), int(bytes.size()), back, room));
    EXPECT_EQ(back.hostId, 17);
    EXPECT_EQ(back.playerCount, 3);
    EXPECT_TRUE(back.closed);
    EXPECT_EQ(back.address.GetPort(NET_KIND_TCP), 0x5678);
    EXPECT_EQ(back.address.GetIp(NET_KIND_UDP), htonl(0x0A090807u));
    EXPECT_EQ(room.GetSlot(0), CNetRoom::kProtocolMagic);
    // Cuts at nothing, the type byte alone, the fixed part without its room, and one byte short of
    // the end. Each has to be refused, not read in part.
    for (size_t cut : {size_t(0), size_t(1), size_t(LanAnnouncement::kFixedBytes), bytes.size() - 1})
        EXPECT_FALSE(LanReadAnnouncement(bytes.data(), int(cut), back, room)) << cut;
}

// An id is its bit index times 16 plus 1: bit 0 gives 1 for the host, bit 1 gives 17, bit 2 gives
// 33 and bit 3 gives 49. Bit 15 gives 241, the last that fits in eight bits, as bit 16 would give
// 257.
TEST_F(LanSessionTest, PeerIdsAreHandedOutInBitOrderAndStayWithinEightBits) {
    CNetRoom room;
    ASSERT_EQ(m_lan->Host(true, room), 0);
    EXPECT_EQ(m_lan->GetOwnPeerId(), 1);
    EXPECT_EQ(m_lan->GetHostPeerId(), 1);
    std::vector<int> ids;
    // Twenty tries are more than the fifteen free ids, so the loop has to end through the negative
    // answer.
    for (int i = 0; i < 20; ++i) {
        const int id = m_lan->AllocatePeerId();
        if (id < 0) break;
        ids.push_back(id);
        // A joined peer takes its bit in the table.
        m_lan->GetPeerTable().GetRecord(NetPeerBitIndex(m_lan->PeerBit(id))).peerId.Set(id);
        // The record was written directly into the table, so the session has to be told that its
        // mask of used bits no longer matches.
        m_lan->MarkPeerMaskStale();
    }
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 3), (std::vector<int>{17, 33, 49}));
    for (int id : ids) EXPECT_LE(id, CLanSession::kMaxPeerId);
    EXPECT_EQ(ids.size(), 15u) << "bits 1 to 15: the id of bit 16 would need 9 bits";
    // Id 0 belongs to no bit, so it gives an empty mask and not bit 0, which is the host's.
    EXPECT_EQ(m_lan->PeerBit(0), 0u);
    EXPECT_EQ(m_lan->PeerBit(49), 1u << 3);
}

TEST_F(LanSessionTest, QueriesEveryFiveSecondsWithNothingFoundAndSixteenWithElevenOrMore) {
    CNetRoomFilter filter;
    ASSERT_EQ(m_lan->Join(filter), 0);
    std::vector<int> queries;
    // Steps one second at a time and notes a query whenever the last query time has changed, so
    // the gaps are measured on the fake clock.
    auto run = [&](int seconds) {
        for (int s = 0; s < seconds; ++s) {
            const int before = m_lan->GetLastQueryTime();
            Frame(1000);
            if (m_lan->GetLastQueryTime() != before) queries.push_back(m_lan->GetLastQueryTime());
        }
    };
    run(16);
    ASSERT_GE(queries.size(), 3u);
    EXPECT_EQ(queries[1] - queries[0], 5000);
    EXPECT_EQ(queries[2] - queries[1], 5000);
    EXPECT_GE(TakeAll(CNetSession::GetGameEvents(), NET_GAME_NONE_FOUND).size(), 1u);

    // Eleven sessions found: the interval grows to its cap.
    for (int i = 0; i < 11; ++i) {
        // The host id is 1 in all of them. They differ in source port and announced ports, and are
        // listed as eleven sessions.
        const std::vector<uint8_t> a = Announcement(1, 2, false, uint16_t(3000 + i), uint16_t(4000 + i));
        m_lan->OnDiscovery(Source(0x7F000001u, uint16_t(5000 + i)), a.data(), int(a.size()));
    }
    ASSERT_EQ(m_lan->GetFoundCount(), 11u);
    // Drops the times from the five-second phase, so that the gap below lies between two queries
    // made with eleven sessions listed.
    queries.clear();
    // Keep them alive: each session announces every 10 s.
    for (int s = 0; s < 40; ++s) {
        const int before = m_lan->GetLastQueryTime();
        // Announces at 0, 10, 20 and 30 s, well inside the 20 s after which a session expires. If
        // the list ran empty, the interval would not stay at 16 s.
        if (s % 10 == 0)
            for (int i = 0; i < 11; ++i) {
                const std::vector<uint8_t> a = Announcement(1, 2, false, uint16_t(3000 + i), uint16_t(4000 + i));
                m_lan->OnDiscovery(Source(0x7F000001u, uint16_t(5000 + i)), a.data(), int(a.size()));
            }
        Frame(1000);
        if (m_lan->GetLastQueryTime() != before) queries.push_back(m_lan->GetLastQueryTime());
    }
    ASSERT_GE(queries.size(), 2u);
    EXPECT_EQ(queries[1] - queries[0], 16000);
}

TEST_F(LanSessionTest, FoundSessionsExpireAfterTwentySecondsAndGoAtOnceWhenClosed) {
    CNetRoomFilter filter;
    ASSERT_EQ(m_lan->Join(filter), 0);
    const std::vector<uint8_t> a = Announcement(1, 2, false, 3000, 4000);
    const std::vector<uint8_t> b = Announcement(1, 2, false, 3001, 4001);
    m_lan->OnDiscovery(Source(0x7F000001u, 5000), a.data(), int(a.size()));
    m_lan->OnDiscovery(Source(0x7F000001u, 5001), b.data(), int(b.size()));
    ASSERT_EQ(m_lan->GetFoundCount(), 2u);
    // The joiner reaches the host at the datagram's source with the announced ports.
    std::vector<NetFoundSessionInfo> found;
    m_lan->GetFoundSessions(found);
    ASSERT_EQ(found.size(), 2u);
    NetAddress address;
    ASSERT_TRUE(m_lan->GetFoundAddress(found[0].key, address));
    EXPECT_EQ(address.GetIp(NET_KIND_UDP), htonl(0x7F000001u));
    EXPECT_EQ(address.GetIp(NET_KIND_TCP), htonl(0x7F000001u));
    EXPECT_EQ(address.GetPort(NET_KIND_TCP), 4000);

    const std::vector<uint8_t> closed = Announcement(1, 2, true, 3001, 4001);
    m_lan->OnDiscovery(Source(0x7F000001u, 5001), closed.data(), int(closed.size()));
    EXPECT_EQ(m_lan->GetFoundCount(), 1u) << "a closed flag removes it at once";
    // The remaining session was heard at the start of this step, so it is exactly 20000 ms old and
    // stays. One more millisecond takes it over the limit.
    Frame(20000);
    EXPECT_EQ(m_lan->GetFoundCount(), 1u) << "20 s is not yet more than 20 s";
    Frame(1);
    EXPECT_EQ(m_lan->GetFoundCount(), 0u);
}

TEST_F(LanSessionTest, JoiningAGoneOrFullSessionIsReported) {
    CNetRoomFilter filter;
    ASSERT_EQ(m_lan->Join(filter), 0);
    // No session was ever listed under this key. The caller gets -1, and the event tells it why.
    EXPECT_EQ(m_lan->JoinFound(99), -1);
    EXPECT_EQ(CNetSession::GetSessionEvents().Take(NET_SESSION_FOUND_GONE), 1);
    const std::vector<uint8_t> full = Announcement(1, 8, false, 3000, 4000);
    m_lan->OnDiscovery(Source(0x7F000001u, 5000), full.data(), int(full.size()));
    std::vector<NetFoundSessionInfo> found;
    m_lan->GetFoundSessions(found);
    // A full session is still listed. It is refused only when someone tries to join it.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(m_lan->JoinFound(found[0].key), -1);
    EXPECT_EQ(CNetSession::GetSessionEvents().Take(NET_SESSION_FULL), 1);
}

// A host whose race runs announces it (byte 37 is 2): its session stays listed as racing, with
// the room as announced now, and joining it is refused until its lobby opens again.
TEST_F(LanSessionTest, ARacingSessionStaysListedAndTakesNobody) {
    const std::vector<uint8_t> racing = Announcement(1, 2, false, 3000, 4000, true, "Bert");
    EXPECT_EQ(racing[37], 2);
    LanAnnouncement back;
    CNetRoom room;
    ASSERT_TRUE(LanReadAnnouncement(racing.data(), int(racing.size()), back, room));
    EXPECT_TRUE(back.racing);
    EXPECT_FALSE(back.closed);

    CNetRoomFilter filter;
    ASSERT_EQ(m_lan->Join(filter), 0);
    const std::vector<uint8_t> open = Announcement(1, 2, false, 3000, 4000, false, "Ann");
    m_lan->OnDiscovery(Source(0x7F000001u, 5000), open.data(), int(open.size()));
    // The first announcement may have left events behind. With the queue empty, the change event
    // taken below can only come from the racing announcement.
    CNetSession::GetSessionEvents().Clear();
    m_lan->OnDiscovery(Source(0x7F000001u, 5000), racing.data(), int(racing.size()));
    EXPECT_EQ(CNetSession::GetSessionEvents().Take(NET_SESSION_FOUND_CHANGED), 1) << "the change is told";
    std::vector<NetFoundSessionInfo> found;
    m_lan->GetFoundSessions(found);
    ASSERT_EQ(found.size(), 1u) << "a racing session is not removed";
    EXPECT_TRUE(found[0].racing);
    // One byte longer than the 16 that are read and filled with zeros, so the name is terminated
    // in any case.
    char name[17] = {};
    found[0].room.GetString(3, name, 16);
    EXPECT_STREQ(name, "Bert") << "the room as announced now";
    EXPECT_EQ(m_lan->JoinFound(found[0].key), -1);
    EXPECT_EQ(CNetSession::GetSessionEvents().Take(NET_SESSION_RACING), 1);
    // The lobby open again: it may be joined.
    m_lan->OnDiscovery(Source(0x7F000001u, 5000), open.data(), int(open.size()));
    m_lan->GetFoundSessions(found);
    // The vector is used again and still has one entry, so GetFoundSessions replaces its contents
    // and does not append.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].racing);
}

// Once connected, this side is one of the players counted, so eight of eight is normal and only
// nine is too many. Anyone on the network can send such a claim, so both the IP and the port of
// the source have to be the host's.
TEST_F(LanSessionTest, AnOverFullAnnouncementEndsTheConnectionOnlyFromTheHostsOwnAddress) {
    RawUdpPeer host;
    JoinRawHost(host);
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();

    // Nine players of eight, claimed from elsewhere: another port of the host's machine, another machine.
    const std::vector<uint8_t> overFull = Announcement(1, 9, false, host.Port(), 0);
    for (NetAddress forged : {Source(0x7F000001u, uint16_t(host.Port() + 1)), Source(0x7F000002u, host.Port())}) {
        m_lan->OnDiscovery(forged, overFull.data(), int(overFull.size()));
        EXPECT_TRUE(connections->IsPeerConnected(1));
        EXPECT_EQ(CNetSession::GetSessionEvents().Take(NET_SESSION_FULL), 0);
    }
    // The same from the host's own socket ends the connection.
    m_lan->OnDiscovery(Source(0x7F000001u, host.Port()), overFull.data(), int(overFull.size()));
    EXPECT_FALSE(connections->IsPeerConnected(1));
    EXPECT_EQ(CNetSession::GetSessionEvents().Take(NET_SESSION_FULL), 1);
}

TEST_F(LanSessionTest, AFullHostTakesNobodyMoreButAnswersItsJoinersAgain) {
    // The fixture started with eight seats. A restart with two leaves the host and room for a
    // single joiner.
    m_lan->Stop();
    ASSERT_EQ(m_lan->Start(2), 0);
    m_lan->Update();
    CNetRoom room;
    ASSERT_EQ(m_lan->Host(true, room), 0);
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    // Read after the restart, so that it is the port of the transport that is up now.
    const uint16_t port = CTransportManager::GetInstance()->GetLocalAddress(NET_KIND_UDP).GetPort(NET_KIND_UDP);
    // The first joiner takes the second seat while it is still shaking hands.
    RawUdpPeer first;
    // The first free id after the host's own 1. The seat counts as taken from here on, before the
    // joiner has confirmed.
    EXPECT_EQ(RequestJoin(first, port, 501), 17);
    RawUdpPeer second;
    EXPECT_EQ(RequestJoin(second, port, 502, kQuietMs), -1) << "no seat left: no id, no answer";
    EXPECT_EQ(RequestJoin(first, port, 501), 17) << "a joiner's repeated request is answered again";
    // The confirm goes from 17 to 1 with the joiner's token 501, and it is what turns the reserved
    // seat into a connected peer.
    first.SendFrame(port, NET_CHANNEL_HANDSHAKE, Encode(Packet(NET_HANDSHAKE_CONFIRM, 17, 1, 501)));
    ASSERT_TRUE(WaitFor([&] { return connections->IsPeerConnected(17); }, [&] {
        CTransportManager::GetInstance()->Update();
        connections->Update();
    }));
    // Still no id now that the seat belongs to a connected player, and the count stays at the host
    // plus one.
    EXPECT_EQ(RequestJoin(second, port, 502, kQuietMs), -1);
    EXPECT_EQ(m_lan->GetPlayerCount(), 2);
}

// A host whose seats are all taken by players that are in answers a refused joiner with its
// announcement (so the joiner gives up with "full"), a few times per source and no more.
TEST_F(LanSessionTest, AHostFullOfPlayersTellsARefusedJoinerAFewTimes) {
    m_lan->Stop();
    ASSERT_EQ(m_lan->Start(2), 0);
    m_lan->Update();
    CNetRoom room;
    ASSERT_EQ(m_lan->Host(true, room), 0);
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    const uint16_t port = CTransportManager::GetInstance()->GetLocalAddress(NET_KIND_UDP).GetPort(NET_KIND_UDP);
    auto poll = [&] {
        CTransportManager::GetInstance()->Update();
        connections->Update();
    };
    RawUdpPeer first;
    ASSERT_EQ(RequestJoin(first, port, 501), 17);
    // The seat has to be held by a connected player first. While its owner was still shaking
    // hands, the host would keep quiet towards others.
    first.SendFrame(port, NET_CHANNEL_HANDSHAKE, Encode(Packet(NET_HANDSHAKE_CONFIRM, 17, 1, 501)));
    ASSERT_TRUE(WaitFor([&] { return connections->IsPeerConnected(17); }, poll));

    RawUdpPeer late(htonl(0x7F000002u));
    // Three times as many requests as there are notices allowed, all with one token, so a host
    // without the limit would send too many.
    for (int i = 0; i < 3 * CNetConnectionManager::kMaxRefusalNotices; ++i)
        late.SendFrame(port, NET_CHANNEL_HANDSHAKE, Encode(Packet(NET_HANDSHAKE_REQUEST, -1, 1, 600)));
    int notices = 0;
    int accepts = 0;
    // Reads whatever has arrived without waiting. Valid announcements on the discovery channel
    // count as notices, and any handshake frame counts as an answer the host should not have
    // given.
    auto take = [&] {
        std::vector<uint8_t> datagram;
        while (late.Receive(datagram, 0)) {
            FrameCollector frames;
            NetParseFrames(datagram.data(), int(datagram.size()), frames);
            for (const ParsedFrame& f : frames.frames) {
                LanAnnouncement a;
                CNetRoom r;
                if (f.channel == NET_CHANNEL_DISCOVERY_A &&
                    LanReadAnnouncement(f.payload.data(), int(f.payload.size()), a, r)) {
                    EXPECT_EQ(a.playerCount, 2);
                    EXPECT_EQ(a.hostId, 1);
                    EXPECT_FALSE(a.closed);
                    ++notices;
                }
                if (f.channel == NET_CHANNEL_HANDSHAKE) ++accepts;
            }
        }
    };
    ASSERT_TRUE(WaitFor([&] { return notices >= CNetConnectionManager::kMaxRefusalNotices; }, [&] {
        poll();
        take();
    }));
    // The limit has been reached, but a surplus notice could still be on its way. Another 200 ms
    // of polling gives it time to arrive before the exact count is checked.
    for (int i = 0; i < 20; ++i) {
        poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    take();
    EXPECT_EQ(notices, CNetConnectionManager::kMaxRefusalNotices);
    EXPECT_EQ(accepts, 0);
    EXPECT_EQ(m_lan->GetPlayerCount(), 2);
}

// Before this side has an id, a full session cannot include it, so eight of eight is enough to
// give up. With an id it may already be the eighth player and has to go on.
TEST_F(LanSessionTest, AJoinerStillShakingHandsGivesUpWhenItsHostIsFull) {
    RawUdpPeer host;
    // Seven of eight leaves one seat, so the join is allowed to start. The raw host never answers,
    // which keeps the connection in its connecting state.
    ASSERT_NO_FATAL_FAILURE(JoinFoundRawHost(host, 7));
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    // Looks the connection up under the connections' mutex, since the pointer is good only while
    // that is held. A connection that is gone gives -1, which also counts as no longer connecting.
    auto state = [&] {
        CNetMutexLock lock(NetConnectionMutex());
        CNetConnection* c = connections->FindByPeerId(1);
        return c ? c->GetState() : -1;
    };
    ASSERT_EQ(state(), CNetConnection::STATE_CONNECTING);
    CNetSession::GetSessionEvents().Clear();
    struct Case {
        const char* what;
        NetAddress from;
        int count;
        int ownId;
        bool givesUp;
    } cases[] = {
        {"a seat left", Source(0x7F000001u, host.Port()), 7, -1, false},
        {"full, said from elsewhere", Source(0x7F000001u, uint16_t(host.Port() + 1)), 8, -1, false},
        // The host's answer has come (this side has its id) but the connection is not up yet:
        // the full session counts this side already.
        {"full, after the host took this side", Source(0x7F000001u, host.Port()), 8, 49, false},
        {"full, from the host", Source(0x7F000001u, host.Port()), 8, -1, true},
    };
    // The cases share one connection, so the one that ends it has to come last.
    for (const Case& c : cases) {
        m_lan->SetOwnPeerId(c.ownId);
        const std::vector<uint8_t> a = Announcement(1, c.count, false, host.Port(), 0);
        m_lan->OnDiscovery(c.from, a.data(), int(a.size()));
        EXPECT_EQ(state() != CNetConnection::STATE_CONNECTING, c.givesUp) << c.what;
        EXPECT_EQ(CNetSession::GetSessionEvents().Take(NET_SESSION_FULL), c.givesUp ? 1 : 0) << c.what;
    }
}

TEST_F(LanSessionTest, AJoinerTakesTheHostsRoomFromItsFirstWrite) {
    RawUdpPeer host;
    JoinRawHost(host);
    // Stream 0 as the host writes it before the joiner has any player slot: the room whole,
    // then the peer table, the lobby state and the 32 peer records with nothing to say.
    CNetRoom room;
    // The room is written as its owner would write it, since this copy stands for the host's.
    room.GetStruct().SetLocalOwner(true);
    room.SetSlot(0, CNetRoom::kProtocolMagic);
    room.SetSlot(1, 7);
    // Builds a new section for each case. Delivery is reset first, because slots already written
    // to peer 17 could otherwise be left out the second time. The 34 zero bits say "nothing" for
    // the table, the lobby state and 32 records.
    auto section = [&] {
        NetBitBuffer out(CNetStreamManager::kSendBufferBytes);
        room.ResetDeliveryToAll();
        EXPECT_NE(room.WriteStream(out, 17, 1), NetStruct::WRITE_NOTHING);
        for (int i = 0; i < 2 + CNetSession::kMaxPeers; ++i) out.WriteBit(0);
        return Reread(out);
    };
    struct Case {
        const char* what;
        int from;
        bool taken;
    } cases[] = {{"from another peer", 33, false}, {"from the host", 1, true}};
    for (const Case& c : cases) {
        // Starts each case from an empty room, so a value found afterwards was read in that case.
        m_lan->GetLobbyState()->Reset();
        NetBitBuffer in = section();
        m_lan->ReadStream(c.from, 1, in);
        EXPECT_EQ(m_lan->GetLobbyState()->GetSlot(0), c.taken ? CNetRoom::kProtocolMagic : 0) << c.what;
        EXPECT_EQ(m_lan->GetLobbyState()->GetSlot(1), c.taken ? 7 : 0) << c.what;
    }
    // Should this side take over, it advertises that room: a joiner's filter finds it.
    CNetRoomFilter filter;
    filter.AddIntCondition(0, CNetRoomFilter::CMP_EQUAL, CNetRoom::kProtocolMagic);
    EXPECT_TRUE(filter.Matches(*m_lan->GetLobbyState()));
}

TEST_F(LanSessionTest, JoiningWhileAnnouncementsArriveNeverDeadlocks) {
    // The discovery handler runs on the transports' thread holding the connections' mutex and
    // takes the found list's; joining must not hold the list while it connects.
    CNetRoomFilter filter;
    ASSERT_EQ(m_lan->Join(filter), 0);
    std::atomic<bool> stop{false};
    // Plays the transports' thread: it takes the connections' mutex first and the found list's
    // inside OnDiscovery. The ports repeat after 64, which keeps the list short while it is
    // changed all the time.
    std::thread announcer([&] {
        for (uint16_t i = 0; !stop.load(); ++i) {
            const std::vector<uint8_t> a = Announcement(1, 1, false, uint16_t(3000 + i % 64), 0);
            CNetMutexLock lock(NetConnectionMutex());
            m_lan->OnDiscovery(Source(0x7F000001u, uint16_t(3000 + i % 64)), a.data(), int(a.size()));
        }
    });
    std::atomic<int> joins{0};
    std::thread joiner([&] {
        for (int i = 0; i < 200; ++i) {
            std::vector<NetFoundSessionInfo> found;
            m_lan->GetFoundSessions(found);
            if (!found.empty()) m_lan->JoinFound(found.back().key);
            // Forgets any id, so that the next round joins as a newcomer again.
            m_lan->SetOwnPeerId(-1);
            ++joins;
        }
    });
    // The joiner needs no more than its 200 rounds, so this limit is reached only if it is stuck.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (joins.load() < 200 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (joins.load() < 200) {
        // The two threads wait for each other for good: nothing can end them.
        ADD_FAILURE() << "joining and the discovery handler deadlocked";
        // _Exit runs no cleanup and flushes nothing, so the failure text has to be written out
        // first. Joining the stuck threads would hang the whole run.
        std::fflush(stdout);
        std::_Exit(1);
    }
    stop.store(true);
    announcer.join();
    joiner.join();
}

TEST_F(LanSessionTest, AHostChangeIsTakenOnlyFromTheNewHostItself) {
    // The type byte, then the new host's id as four bytes, low byte first: 33.
    const uint8_t fromOther[5] = {LAN_PACKET_HOST_CHANGE, 33, 0, 0, 0};
    m_lan->OnHostChange(17, fromOther, 5);
    // Peer 17 names 33 as host, but only 33 may say so. The value stays at -2, as it was before
    // any host was known.
    EXPECT_EQ(m_lan->GetHostPeerId(), -2);
    m_lan->OnHostChange(33, fromOther, 4);
    EXPECT_EQ(m_lan->GetHostPeerId(), -2) << "cut short";
    m_lan->OnHostChange(33, fromOther, 5);
    EXPECT_EQ(m_lan->GetHostPeerId(), 33);
    EXPECT_EQ(EventData(CNetSession::GetSessionEvents(), NET_SESSION_HOST_CHANGED), 33);
}

} // namespace

} // namespace lan_session_test
