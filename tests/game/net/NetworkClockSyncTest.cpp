/*
 * Checks the clock's time agreement over loopback UDP, with a fake clock moved by hand so that
 * expected times are exact. The fixture begins with this side as host and a raw peer joined.
 * BecomeClient swaps the roles, and the raw peer then plays the host by reading requests and
 * sending hand-made answers. Incoming frames are handled while a test polls, so sends are followed
 * by Poll or by a helper that polls. The plain TEST cases at the end use no peer.
 */
#include "net/CNetworkClock.h"
#include "net/NetEvents.h"

#include "SessionTestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace network_clock_sync_test {

using namespace nettest;
using namespace sessiontest;

namespace {

std::vector<uint8_t> SampleBytes(uint32_t departure, uint32_t host = 0, uint32_t arrival = 0) {
    NetClockSample s;
    s.departure = departure;
    s.host = host;
    s.arrival = arrival;
    std::vector<uint8_t> out(NetClockSample::kWireSize);
    s.Encode(out.data());
    return out;
}

// This side (id 0) hosts; a raw loopback peer has joined as id 1.
class NetworkClockSyncTest : public LoopbackSessionTest {
protected:
    void SetUp() override {
        LoopbackSessionTest::SetUp();
        StartSession();
        // This side is the host while the peer joins; tests of the client role switch afterwards,
        // when the peer's id is known.
        m_session->Be(0, 0);
        m_peerId = Join(m_peer, 0x77);
        ASSERT_GE(m_peerId, 1);
        m_clock->Start();
        m_clock->SetNetworkGameActive(true);
    }
    // Makes the raw peer the host and this side its client.
    void BecomeClient() { m_session->Be(0, m_peerId); }
    bool NextSample(RawUdpPeer& peer, NetClockSample& out, int timeoutMs = kHangGuardMs) {
        std::vector<uint8_t> payload;
        if (!peer.ReceiveOn(NET_CHANNEL_CLOCK, payload, timeoutMs) || payload.size() != NetClockSample::kWireSize)
            return false;
        out = NetClockSample::Decode(payload.data());
        return true;
    }
    // While unsynced, an accepted answer changes the sample count or completes the sync, which
    // ends the wait early. A rejected one changes neither, so the wait runs its full 100 ms before
    // the caller checks that nothing happened.
    void DeliverToUs(RawUdpPeer& peer, const std::vector<uint8_t>& payload) {
        const size_t before = m_clock->GetSampleCount();
        peer.SendFrame(OurPort(), NET_CHANNEL_CLOCK, payload);
        // The frame has been handled once the poll drained the socket.
        WaitFor([&] { return m_clock->GetSampleCount() != before || m_clock->IsSynced(); }, [&] { Poll(); }, 100);
        // With a clock that was synced beforehand the wait's condition already holds, so this poll
        // still gives the frame its chance to be handled.
        Poll();
    }

    RawUdpPeer m_peer;
    int m_peerId = -1;
};

TEST_F(NetworkClockSyncTest, TheHostAnswersEveryRequestAtOnceAndNeverAsks) {
    EXPECT_TRUE(m_clock->IsTimeAuthority());
    m_clock->Resync();
    EXPECT_TRUE(m_clock->IsSynced());
    // A client would repeat its request after this long. If the host asked too, its own sample
    // would reach the peer first and fail the departure check below.
    m_clock->Advance(5000);
    m_clock->Update();

    for (uint32_t departure : {0x11223344u, 7u}) {
        m_clock->Advance(123);
        const int hostTime = m_clock->GetNetworkTime();
        // The filler in the host word must come back replaced by the host's time, while the
        // departure is echoed untouched.
        m_peer.SendFrame(OurPort(), NET_CHANNEL_CLOCK, SampleBytes(departure, 0xAAAAAAAA, 0xBBBBBBBB));
        NetClockSample answer;
        // The short receive timeout lets receiving alternate with Poll, which has to run on this
        // same thread for the answer to be sent.
        ASSERT_TRUE(WaitFor([&] { return NextSample(m_peer, answer, 5); }, [&] { Poll(); }));
        EXPECT_EQ(answer.departure, departure);
        EXPECT_EQ(answer.host, uint32_t(hostTime));
    }
    m_peer.SendFrame(OurPort(), NET_CHANNEL_CLOCK, std::vector<uint8_t>(13, 1));
    Poll();
    NetClockSample none;
    EXPECT_FALSE(NextSample(m_peer, none, 50)) << "a sample of another size is ignored";
}

TEST_F(NetworkClockSyncTest, TwentySamplesOfASteadyRoundTripSetTheNetworkTime) {
    BecomeClient();
    EXPECT_FALSE(m_clock->IsTimeAuthority());
    // Frames left from the earlier role are dropped, so the first sample read below is the request
    // that Resync sends.
    m_peer.Drain();
    m_clock->Resync();
    EXPECT_FALSE(m_clock->IsSynced());
    uint32_t lastHost = 0;
    for (int i = 0; i < CNetworkClock::kSamplesPerSync; ++i) {
        NetClockSample request;
        // Nothing polls during this read: the request was already sent, by Resync in the first
        // round and by the handling of the previous answer later.
        ASSERT_TRUE(NextSample(m_peer, request)) << "request " << i;
        EXPECT_EQ(request.departure, uint32_t(m_clock->GetNetworkTime()));
        m_clock->Advance(50);
        // The host stamp falls midway through a 100 ms round trip and gains 3 ms per round. In the
        // twentieth round it is departure + 90057, so the time on arrival is that plus the 50 ms
        // way back, departure + 90107. An average over all rounds would come out lower.
        lastHost = request.departure + 90000 + uint32_t(i) * 3;
        m_clock->Advance(50);
        DeliverToUs(m_peer, SampleBytes(request.departure, lastHost));
    }
    ASSERT_TRUE(m_clock->IsSynced());
    EXPECT_EQ(m_clock->GetNetworkTime(), int(lastHost + 50));
    EXPECT_EQ(m_clock->GetSampleCount(), 0u);
    NetClockSample extra;
    EXPECT_FALSE(NextSample(m_peer, extra, 30)) << "no request once synced";

    DeliverToUs(m_peer, SampleBytes(1, 2));
    EXPECT_EQ(m_clock->GetNetworkTime(), int(lastHost + 50)) << "answers are ignored while synced";
}

TEST_F(NetworkClockSyncTest, OnlyTheHostsAnswersCount) {
    RawUdpPeer other;
    m_session->Be(0, 0);
    const int otherId = Join(other, 0x99);
    ASSERT_GE(otherId, 1);
    BecomeClient();
    m_clock->Resync();
    m_peer.Drain();
    DeliverToUs(other, SampleBytes(1, 2));
    EXPECT_EQ(m_clock->GetSampleCount(), 0u) << "a connected peer that is not the host";
    DeliverToUs(m_peer, std::vector<uint8_t>(11, 0));
    EXPECT_EQ(m_clock->GetSampleCount(), 0u);
    // The same bytes that were ignored from the other peer count here, so the sender alone
    // decides.
    DeliverToUs(m_peer, SampleBytes(1, 2));
    EXPECT_EQ(m_clock->GetSampleCount(), 1u);
    m_clock->Resync();
    EXPECT_EQ(m_clock->GetSampleCount(), 0u) << "a resync starts over";
}

TEST_F(NetworkClockSyncTest, AnUnansweredRequestIsRepeatedAfterASecond) {
    BecomeClient();
    m_clock->Resync();
    NetClockSample request;
    ASSERT_TRUE(NextSample(m_peer, request));
    m_peer.Drain();
    // The limit is exclusive: 1000 ms after the request nothing is sent, and at 1001 ms it is
    // repeated.
    m_clock->Advance(1000);
    m_clock->Update();
    EXPECT_FALSE(NextSample(m_peer, request, 30));
    m_clock->Advance(1);
    m_clock->Update();
    ASSERT_TRUE(NextSample(m_peer, request));
    // The repeat carries a fresh departure stamp, not that of the unanswered request.
    EXPECT_EQ(request.departure, uint32_t(m_clock->GetNetworkTime()));

    m_clock->SetNetworkGameActive(false);
    EXPECT_TRUE(m_clock->IsSynced()) << "without a network game every side is its own authority";
}

TEST(NetworkClock, StopClearsTheSampleChannelAndTheQueue) {
    auto* clock = new FakeClock();
    CNetworkClock::SetInstance(clock);
    clock->Start();
    EXPECT_TRUE(NetIsChannelRegistered(NET_CHANNEL_CLOCK));
    // Leaves an event in the queue, as Find with false does not remove it, so the empty queue
    // after Stop shows that Stop cleared it.
    clock->PostConnectEvent();
    EXPECT_EQ(clock->GetEventQueue().Find(NET_EVENT_CLOCK_CONNECT, false), 1);
    EXPECT_EQ(clock->QueryAvailable(), 1);
    EXPECT_EQ(clock->QueryPending(), 0);
    clock->Stop();
    EXPECT_FALSE(clock->IsStarted());
    EXPECT_FALSE(NetIsChannelRegistered(NET_CHANNEL_CLOCK));
    EXPECT_FALSE(clock->GetEventQueue().HasEvents());
    TearDownSessionLayer();
}

TEST(NetworkClock, ElapsedAtLeastRenewsItsStampWhenItAnswersTrue) {
    auto* clock = new FakeClock();
    CNetworkClock::SetInstance(clock);
    clock->Set(1000);
    clock->Start();
    clock->Set(1499);
    // At 499 ms the answer is false and the stamp stays at 1000; had it moved to 1499, the check
    // at 1500 would see only 1 ms.
    EXPECT_FALSE(clock->ElapsedAtLeast(500));
    clock->Set(1500);
    EXPECT_TRUE(clock->ElapsedAtLeast(500));
    EXPECT_FALSE(clock->ElapsedAtLeast(1));
    clock->Set(1501);
    EXPECT_TRUE(clock->ElapsedAtLeast(1));
    TearDownSessionLayer();
}

TEST(NetworkClock, SampleWordsAreLittleEndian) {
    // Byte k must hold k + 1, which fixes both the byte order within a word and the field order
    // departure, host, arrival.
    const std::vector<uint8_t> bytes = SampleBytes(0x04030201u, 0x08070605u, 0x0C0B0A09u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(bytes[size_t(i)], i + 1);
}

} // namespace

}  // namespace network_clock_sync_test
