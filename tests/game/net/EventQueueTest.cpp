/*
 * Checks how an event queue finds, copies out, removes and ages its records. Age is counted in
 * clock updates, so each test first gets a fake clock and then steps it by hand. A queue built
 * with 1 lets records expire, and one built with 0 keeps them.
 */
#include "net/CEventQueue.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace event_queue_test {

using namespace nettest;

namespace {

class EventQueueTest : public ::testing::Test {
protected:
    void SetUp() override { CNetworkClock::SetInstance(new FakeClock()); }
    void TearDown() override { TearDownNetStack(); }
    void Updates(int n) {
        for (int i = 0; i < n; ++i) CNetworkClock::GetInstance()->PreUpdate();
    }
};

TEST_F(EventQueueTest, FindKeepsTakeRemovesTheFirstMatch) {
    CEventQueue q(0);
    const int a = 7, b = 8;
    q.Post(0x600001, &a, sizeof(a));
    q.Post(0x600001, &b, sizeof(b));
    EXPECT_EQ(q.Find(0x600001, false), 1);
    EXPECT_EQ(q.Count(), 2);
    int out = 0;
    // Returns the bytes copied, here 4, and leaves the record queued: the Take below still finds
    // the 7, and only then does 8 come up.
    EXPECT_EQ(q.GetData(0x600001, &out, sizeof(out)), 4);
    EXPECT_EQ(out, 7);
    EXPECT_EQ(q.Take(0x600001), 1);
    EXPECT_EQ(q.GetData(0x600001, &out, sizeof(out)), 4);
    EXPECT_EQ(out, 8);
    EXPECT_EQ(q.Take(0x600002), 0);
    EXPECT_TRUE(q.HasEvents());
    q.Clear();
    EXPECT_FALSE(q.HasEvents());
}

TEST_F(EventQueueTest, GetDataRefusesMissingOrSmallBuffers) {
    CEventQueue q(0);
    const int64_t big = 1;
    q.Post(1, &big, sizeof(big));
    q.Post(2);
    int32_t small = 0;
    char buffer[16];
    EXPECT_EQ(q.GetData(1, &small, sizeof(small)), -1);
    EXPECT_EQ(q.GetData(1, nullptr, 16), -1);
    EXPECT_EQ(q.GetData(1, buffer, 0), -1);
    EXPECT_EQ(q.GetData(3, buffer, 16), -1);
    // Zero bytes means the event is there without data, while -1 means it is missing or the buffer
    // will not do.
    EXPECT_EQ(q.GetData(2, buffer, 16), 0) << "an event without data";
}

TEST_F(EventQueueTest, RecordsExpireAfterTwentyUpdatesWhenExpiryIsOn) {
    CEventQueue expiring(1);
    CEventQueue keeping(0);
    expiring.Post(5);
    keeping.Post(5);
    Updates(19);
    EXPECT_EQ(expiring.Find(5, false), 1);
    Updates(1);
    EXPECT_EQ(expiring.Find(5, false), 0) << "20 updates old";
    EXPECT_FALSE(expiring.HasEvents()) << "dropped while searched";
    EXPECT_EQ(keeping.Find(5, false), 1);
}

TEST_F(EventQueueTest, FindDropsExpiredRecordsOnlyUpToTheMatch) {
    CEventQueue q(1);
    q.Post(1);
    q.Post(2);
    Updates(20);
    q.Post(2);
    q.Post(3);
    // The queue holds old 1, old 2, new 2, new 3. The search stops at the new 2, so the new 3
    // stays too.
    EXPECT_EQ(q.Find(2, false), 1);
    EXPECT_EQ(q.Count(), 2) << "the two old records were passed and dropped";
    q.RemoveAll(3);
    EXPECT_EQ(q.Count(), 1);
}

TEST_F(EventQueueTest, RemoveAllIgnoresExpiry) {
    CEventQueue q(1);
    q.Post(4);
    q.Post(9);
    q.Post(4);
    Updates(25);
    q.RemoveAll(4);
    // The 9 is just as old but still counted, as Count does not drop expired records.
    EXPECT_EQ(q.Count(), 1);
}

} // namespace

}  // namespace event_queue_test
