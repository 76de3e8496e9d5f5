#include "net/CNetStreamManager.h"
#include "net/CSyncPointManager.h"
#include "net/NetBitBuffer.h"

#include "SessionTestSupport.h"

#include <gtest/gtest.h>

#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace sync_point_test {

using namespace sessiontest;

namespace {

constexpr uint32_t kEveryone = 0xFFFFFFFFu;

class SyncPointTest : public SessionLayerTest {
protected:
    void SetUp() override {
        SessionLayerTest::SetUp();
        for (int id = 0; id <= 2; ++id) m_session->GetPeerTable().GetRecord(id).peerId.Set(id);
        m_clock->SetNetworkGameActive(true);
        As(0);
    }
    void As(int id) { m_session->Be(id, 0); }
    CSyncPointManager& Peer(int id) { return id == 0 ? m_host : id == 1 ? m_one : m_two; }
    bool Sync(int id, int point = 1) {
        As(id);
        return Peer(id).Sync(point, kEveryone);
    }
    // One packet of the sync stream from one peer to another, delivered unless lost.
    void Send(int from, int to, bool lost = false) {
        NetBitBuffer out(CNetStreamManager::kMaxPacketBytes);
        As(from);
        Peer(from).WriteStream(to, ++m_sequence, out);
        if (lost) {
            Peer(from).OnPacketLost(to, m_sequence);
            return;
        }
        Peer(from).OnPacketAcked(to, m_sequence);
        NetBitBuffer in = Reread(out);
        As(to);
        Peer(to).ReadStream(from, m_sequence, in);
    }
    bool Reached(int at, int slot) { return Peer(at).GetPeer(slot).m_bReached.Get(); }

    CSyncPointManager m_host;
    CSyncPointManager m_one;
    CSyncPointManager m_two;
    uint16_t m_sequence = 0;
};

TEST_F(SyncPointTest, WithoutANetworkGameEveryCallPasses) {
    m_clock->SetNetworkGameActive(false);
    EXPECT_TRUE(Sync(0));
    EXPECT_TRUE(Sync(1));
    EXPECT_EQ(m_host.GetSyncPoint().m_id.Get(), 0u);
}

TEST_F(SyncPointTest, HostAndOneClientPassTheBarrierStepByStep) {
    m_session->GetPeerTable().GetRecord(2).peerId.Set(-1);
    EXPECT_FALSE(Sync(1)) << "not opened yet";
    EXPECT_FALSE(Reached(1, 1)) << "a client keeps its flag down before the host opens";
    EXPECT_FALSE(Sync(0)) << "opening";
    EXPECT_EQ(m_host.GetSyncPoint().m_id.Get(), 1u);
    EXPECT_FALSE(Sync(0, 2)) << "another sync point waits for the open one";
    Send(0, 1);
    EXPECT_FALSE(Sync(1));
    EXPECT_TRUE(Reached(1, 1));
    Send(1, 0);
    EXPECT_TRUE(Reached(0, 1));
    EXPECT_FALSE(Sync(0)) << "all reached: released, but the host still waits";
    EXPECT_TRUE(m_host.GetSyncPoint().m_bReleased.Get());
    Send(0, 1);
    EXPECT_TRUE(Sync(1)) << "the client passes once it sees the release";
    EXPECT_FALSE(Reached(1, 1));
    EXPECT_FALSE(Sync(0)) << "the client's flag has not come back down yet";
    Send(1, 0);
    EXPECT_TRUE(Sync(0));
    EXPECT_EQ(m_host.GetSyncPoint().m_id.Get(), 0u) << "closed for the next use";
    EXPECT_FALSE(m_host.GetSyncPoint().m_bReleased.Get());
}

TEST_F(SyncPointTest, ThreePeersPassUnderLossAndNobodyPassesBeforeTheLastArrives) {
    constexpr int kLateFrame = 20; // peer 2 reaches the barrier only then
    int passFrame[3] = {-1, -1, -1};
    int lossTick = 0;
    for (int frame = 0; frame < 80; ++frame) {
        for (int id = 0; id < 3; ++id) {
            if (passFrame[id] >= 0 || (id == 2 && frame < kLateFrame)) continue;
            if (Sync(id)) passFrame[id] = frame;
        }
        // Every third packet is lost.
        for (int client = 1; client <= 2; ++client) {
            Send(0, client, ++lossTick % 3 == 0);
            Send(client, 0, ++lossTick % 3 == 0);
        }
    }
    for (int id = 0; id < 3; ++id) {
        EXPECT_GE(passFrame[id], kLateFrame) << id;
    }
    EXPECT_GE(passFrame[0], passFrame[1]) << "the host passes when every flag is down again";
    EXPECT_GE(passFrame[0], passFrame[2]);
    EXPECT_EQ(m_host.GetSyncPoint().m_id.Get(), 0u);
    EXPECT_TRUE(Sync(1) == false) << "a closed barrier holds a client again";
}

TEST_F(SyncPointTest, AClientCannotSetAnotherPeersFlagOnTheHost) {
    EXPECT_FALSE(Sync(0));
    // Peer 1 claims that peer 2 has reached: the host locally owns every flag, so a
    // packet whose own-slot section is written for slot 2 must not count.
    As(1);
    m_one.GetPeer(2).m_bReached.Set(true);
    m_one.GetPeer(1).m_bReached.Set(true);
    NetBitBuffer out(CNetStreamManager::kMaxPacketBytes);
    m_clock->SetNetworkGameActive(false); // written as an authority would: every slot in full
    m_one.WriteStream(0, 1, out);
    m_clock->SetNetworkGameActive(true);
    NetBitBuffer in = Reread(out);
    As(0);
    m_host.ReadStream(1, 1, in);
    EXPECT_TRUE(Reached(0, 1));
    EXPECT_FALSE(Reached(0, 2));
}

TEST_F(SyncPointTest, RegisterRefusesATakenStream) {
    CNetStreamManager::RegisterStream(CSyncPointManager::kGameStream, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(m_host.Register(CSyncPointManager::kGameStream), 0);
    EXPECT_EQ(m_host.GetStreamIndex(), CSyncPointManager::kNoStream);
    CNetStreamManager::UnregisterStream(CSyncPointManager::kGameStream);
    EXPECT_EQ(m_host.Register(CSyncPointManager::kGameStream), 0);
    EXPECT_TRUE(CNetStreamManager::IsStreamRegistered(CSyncPointManager::kGameStream));
    m_host.Unregister();
    EXPECT_FALSE(CNetStreamManager::IsStreamRegistered(CSyncPointManager::kGameStream));
    EXPECT_EQ(m_host.GetStreamIndex(), CSyncPointManager::kNoStream);
}

} // namespace

} // namespace sync_point_test
