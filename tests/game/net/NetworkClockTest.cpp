/*
 * Checks the clock without any peer: how error reports become queued events, how local time and
 * the update count run, and what Shutdown removes. Each test installs its own fake clock as the
 * shared instance, and the fixture's TearDown clears the network stack so that no instance reaches
 * the next test.
 */
#include "net/CNetworkClock.h"
#include "net/NetEvents.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace network_clock_test {

using namespace nettest;

namespace {

class NetworkClockTest : public ::testing::Test {
protected:
    void TearDown() override { TearDownNetStack(); }
};

TEST_F(NetworkClockTest, ErrorReportsCarryTheCodeOrTheValue) {
    auto* clock = new FakeClock();
    CNetworkClock::SetInstance(clock);
    struct Case {
        int code;
        int value;
        int event;
        int data;
    };
    const Case cases[] = {
        {5, 0, NET_EVENT_CLOCK_ERROR_CODE, 5},
        {6, 0, NET_EVENT_CLOCK_ERROR_CODE, 6},
        {0, 0, NET_EVENT_CLOCK_ERROR_VALUE, 0},
        {3, 1, NET_EVENT_CLOCK_ERROR_VALUE, 1},
    };
    for (const Case& c : cases) {
        clock->ReportError(c.code, c.value);
        // No case carries -1, so data that was never filled in cannot pass for a match.
        int data = -1;
        EXPECT_EQ(clock->GetEventQueue().GetData(c.event, &data, sizeof(data)), 4) << c.code << "," << c.value;
        EXPECT_EQ(data, c.data);
        // The first two cases post the same event id; without clearing, the second could read the
        // first one's 5.
        clock->GetEventQueue().Clear();
    }
}

TEST_F(NetworkClockTest, LocalTimeCountsFromStartAndFramesCountUpdates) {
    auto* clock = new FakeClock();
    CNetworkClock::SetInstance(clock);
    clock->Set(5000);
    clock->Start();
    clock->Set(5250);
    EXPECT_EQ(clock->GetLocalTime(), 250);
    EXPECT_EQ(clock->GetNetworkTime(), 250);
    clock->Set(1000);
    clock->Start();
    // The origin is still 5000, hence 1000 - 5000 = -4000; a second start that took effect would
    // give 0.
    EXPECT_EQ(clock->GetLocalTime(), -4000) << "Start runs once";
    clock->Set(5300);
    clock->PreUpdate();
    clock->PreUpdate();
    EXPECT_EQ(clock->GetUpdateCount(), 2);
    EXPECT_EQ(CNetworkClock::CurrentUpdateCount(), 2);
    EXPECT_EQ(clock->GetFrameNetworkTime(), 300);
}

TEST_F(NetworkClockTest, ShutdownTakesTheSessionWithIt) {
    CNetworkClock::SetInstance(new FakeClock());
    CNetSession::SetInstance(new FakeSession());
    CNetworkClock::Shutdown();
    EXPECT_EQ(CNetworkClock::FindInstance(), nullptr);
    EXPECT_EQ(CNetSession::GetInstance(), nullptr);
    // The count is read before GetInstance below, which creates a new clock, so this covers the
    // case of no instance at all.
    EXPECT_EQ(CNetworkClock::CurrentUpdateCount(), 0);
    CNetworkClock* created = CNetworkClock::GetInstance();
    ASSERT_NE(created, nullptr);
    EXPECT_NE(created->GetTimeSource(), 0u) << "the system clock on the time of day";
}

} // namespace

}  // namespace network_clock_test
