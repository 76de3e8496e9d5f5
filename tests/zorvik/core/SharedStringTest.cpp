/*
 * Tests a table that keeps one counted entry for equal strings. The table exists only between
 * initCleanupCallbacks and runCleanupCallbacks, and instance() gives null outside that span. A
 * lookup finds or adds an entry without counting it; the SSharedString handles do the counting,
 * and the last one to go removes the entry.
 */
#include "SSharedString.h"
#include "zorvikCleanup.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace shared_string_test {

using namespace zorvik::core;

namespace {

// The table lives while a device (here: a cleanup start) is alive.
class SharedStrings : public testing::Test {
protected:
    // m_fresh is constructed before this runs, so this start is the first one and creates the
    // table.
    void SetUp() override { zorvik::initCleanupCallbacks(); }
    void TearDown() override { zorvik::runCleanupCallbacks(); }
    // Whatever earlier tests of the binary left started is stopped for the test.
    qxtest::NoLiveDevices m_fresh;
};

TEST_F(SharedStrings, LookupRules) {
    CSharedStringHeap* heap = CSharedStringHeap::instance();
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap->getString(nullptr, true), nullptr);
    // The empty string has a fixed entry outside the table, found even without add, so the size is
    // still 0 below.
    EXPECT_EQ(heap->getString("", true), CSharedStringHeap::emptyEntry());
    EXPECT_EQ(heap->getString("", false), CSharedStringHeap::emptyEntry());
    // The fixed entry keeps a count of its own.
    EXPECT_GE(CSharedStringHeap::emptyEntry()->count, 1);
    EXPECT_EQ(heap->getString("absent", false), nullptr);
    EXPECT_EQ(heap->size(), 0u) << "a lookup without add never inserts";

    SSharedStringEntry* a = heap->getString("diffuseMap", true);
    ASSERT_NE(a, nullptr);
    // No handle holds this entry, so nothing would free it automatically and the test removes it
    // by hand below.
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(heap->getString("diffuseMap", true), a);
    EXPECT_EQ(heap->getString("diffuseMap", false), a);
    heap->removeString(a);
    EXPECT_EQ(heap->size(), 0u);
}

TEST_F(SharedStrings, HandlesCountAndFreeOnLastRelease) {
    CSharedStringHeap* heap = CSharedStringHeap::instance();
    {
        SSharedString a("WorldViewProjection");
        SSharedString b("WorldViewProjection");
        EXPECT_EQ(a, b) << "same entry";
        EXPECT_EQ(a.entry()->count, 2);
        SSharedString c = a;
        EXPECT_EQ(a.entry()->count, 3);
        SSharedString d("Other");
        // The assignment drops the only reference to "Other" and takes a fourth one to the shared
        // entry, after a, b and c.
        d = c;
        EXPECT_EQ(heap->size(), 1u) << "'Other' freed when its only handle moved on";
        EXPECT_EQ(a.entry()->count, 4);
        EXPECT_STREQ(d.c_str(), "WorldViewProjection");
    }
    EXPECT_EQ(heap->size(), 0u);
    SSharedString e("");
    EXPECT_TRUE(e.empty());
    EXPECT_EQ(e.entry(), CSharedStringHeap::emptyEntry());
}

TEST(SharedStringTable, LivesWithTheFirstDeviceAndReportsLeftovers) {
    qxtest::NoLiveDevices fresh;
    EXPECT_EQ(CSharedStringHeap::instance(), nullptr);
    qxtest::RecordingLogger log;
    ASSERT_TRUE(zorvik::initCleanupCallbacks());
    ASSERT_NE(CSharedStringHeap::instance(), nullptr);
    EXPECT_EQ(CSharedStringHeap::instance()->bucketCount() >= 11u, true);
    // Made on the heap so that it outlives the table, which then finds one entry still held when
    // it is destroyed.
    auto* leak = new SSharedString("leaked");
    ASSERT_TRUE(zorvik::runCleanupCallbacks());
    EXPECT_EQ(CSharedStringHeap::instance(), nullptr);
    EXPECT_EQ(log.count("Shared string objects not properly cleaned up"), 1);
    delete leak; // released after the table is gone: freed directly
}

} // namespace

}  // namespace shared_string_test
