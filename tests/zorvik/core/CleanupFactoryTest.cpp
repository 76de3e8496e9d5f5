/*
 * Exercises the callbacks that run when the first device starts and the last one stops, the main
 * thread's process buffer arena that lives between those two moments, and the choice of the active
 * object factory. The registry tests stand in for devices by calling initCleanupCallbacks and
 * runCleanupCallbacks directly, so each start has to be matched by a stop before the test ends.
 * The callbacks append marks to one shared string, which makes their order visible.
 */
#include "CEngineObjectFactory.h"
#include "zorvikCleanup.h"
#include "zorvikMemory.h"
#include "zorvikThread.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace cleanup_factory_test {

using namespace zorvik;

namespace {

std::string g_calls;
// The test does not unregister its callbacks, so they must stay callable after it ends. Plain
// functions writing to a static string meet that.
void first(bool start) { g_calls += start ? "1+" : "1-"; }
void second(bool start) { g_calls += start ? "2+" : "2-"; }

TEST(CleanupRegistry, RunsOnFirstStartAndLastStopInOrder) {
    qxtest::NoLiveDevices fresh;
    // The engine's own callbacks come first; count ours by their marks.
    const s32 before = registerCleanupCallback(&first);
    EXPECT_EQ(registerCleanupCallback(&second), before + 1);
    g_calls.clear();
    EXPECT_TRUE(initCleanupCallbacks());
    EXPECT_EQ(g_calls, "1+2+");
    // The live count goes 0, 1, 2, 1, 0 through the four calls. Only the steps 0 to 1 and 1 to 0
    // run callbacks and return true.
    EXPECT_FALSE(initCleanupCallbacks()) << "second device";
    EXPECT_EQ(g_calls, "1+2+");
    EXPECT_FALSE(runCleanupCallbacks());
    EXPECT_EQ(g_calls, "1+2+") << "destroying the second device runs nothing";
    EXPECT_TRUE(runCleanupCallbacks());
    EXPECT_EQ(g_calls, "1+2+2-1-") << "stop runs last registered first";
    EXPECT_EQ(getLiveDeviceCount(), 0);
}

TEST(CleanupRegistry, MainThreadArenaLivesWithTheDevice) {
    qxtest::NoLiveDevices fresh;
    auto& heap = thread::getCurrentThread()->processBufferHeap();
    ASSERT_TRUE(initCleanupCallbacks());
    ASSERT_NE(heap.start, nullptr);
    // The heap's pointers step in units of four bytes, so 131072 bytes are 32768 units.
    EXPECT_EQ((heap.end - heap.start) * 4, 131072);
    qxtest::RecordingLogger log;
    // The block is left unreleased so that the stop below finds it and has something to report.
    void* p = memory::allocProcessBuffer(10);
    EXPECT_TRUE(heap.contains(p));
    ASSERT_TRUE(runCleanupCallbacks());
    EXPECT_EQ(heap.start, nullptr);
    // At least three lines: the heading, one or more for the blocks still held, and the closing
    // line.
    ASSERT_GE(log.lines().size(), 3u);
    EXPECT_EQ(log.lines()[0].text, "Freeing process buffer heap would fail due to the following allocated blocks:");
    EXPECT_EQ(log.lines().back().text, "Freeing anyways (at Zorvik exit)");
}

class MyFactory : public CEngineObjectFactory {};

TEST(EngineObjectFactory, LastConstructedIsActive) {
    CEngineObjectFactory* def = CEngineObjectFactory::getActive();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(CEngineObjectFactory::getActive(), def) << "default stays active";
    // The factories are static because the last one stays active after the test returns, and the
    // active pointer must not refer to a dead local.
    static MyFactory a;
    EXPECT_EQ(CEngineObjectFactory::getActive(), &a);
    static MyFactory b;
    EXPECT_EQ(CEngineObjectFactory::getActive(), &b);
}

} // namespace

}  // namespace cleanup_factory_test
