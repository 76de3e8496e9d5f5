/*
 * Exercises the sound engine's clock, update thread, spin lock and mutex with real threads and
 * real sleeps. The sleep calculation is checked as plain arithmetic on given times. The thread
 * tests pass a record through the callback's user pointer and read the results once Stop has
 * returned. The lock tests hold a lock on one thread and let a second thread try it, so each of
 * them joins that second thread before its final checks.
 */
#include "ZudClock.h"
#include "ZudThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace zud_thread_test {

namespace {

TEST(ZudUpdateThread, SleepAimsAt33MillisecondsFromStartToStart) {
    struct Case {
        const char* what;
        double previousStart;
        double t0;
        double t1;
        std::int64_t sleep;
    };
    // Half a millisecond more everywhere, so that truncation is not at the mercy of rounding.
    const double base = 1000.0;
    const double h = 0.0005;
    // Expected sleep is 33 ms, less the callback's whole milliseconds, less the whole milliseconds
    // the pass started late, but at least 1 ms. A start 50 ms after the previous one is 17 late,
    // so 33 - 17 - 2 = 14 ms. An early start earns no longer wait: 33 - 3 = 30.
    const Case cases[] = {
        {"first pass", 0.0, base, base + 0.002 + h, 1000},
        {"callback of 40 ms", base - 0.033 - h, base, base + 0.040 + h, 1000},
        {"callback of 5 ms, previous pass 33 ms earlier", base - 0.033 - h, base, base + 0.005 + h, 28000},
        {"late start shortens the wait", base - 0.050 - h, base, base + 0.002 + h, 14000},
        {"early start waits 33 ms less the callback", base - 0.020 - h, base, base + 0.003 + h, 30000},
        {"callback of exactly the wait", base - 0.033 - h, base, base + 0.032 + h, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zud::UpdateThread::ComputeSleepMicroseconds(c.t0, c.t1, c.previousStart), c.sleep) << c.what;
}

TEST(ZudUpdateThread, ClockIsMonotonicSeconds) {
    const double a = zud::ClockSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double b = zud::ClockSeconds();
    EXPECT_GT(b - a, 0.004);
    // Also fails a clock that counts in milliseconds, which would give about 5 here.
    EXPECT_LT(b - a, 1.0);
}

struct Counter {
    std::atomic<int> passes{0};
    std::atomic<int> lastArgument{0};
    // Not atomic: the update thread writes it, so read it only after Stop.
    void* lastUser = nullptr;
};

void countPass(void* user, std::int32_t argument) {
    auto* c = static_cast<Counter*>(user);
    c->lastUser = user;
    c->lastArgument = argument;
    ++c->passes;
}

TEST(ZudUpdateThread, RunsTheCallbackAboutThirtyTimesASecond) {
    Counter counter;
    zud::UpdateThread thread;
    thread.Start(&countPass, &counter, 7);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    thread.Stop();
    const int passes = counter.passes.load();
    // 400 ms at one pass per 33 ms is about 12; allow for a loaded machine.
    EXPECT_GE(passes, 5);
    EXPECT_LE(passes, 16);
    EXPECT_EQ(counter.lastArgument.load(), 7);
    EXPECT_EQ(counter.lastUser, &counter);
    // Nearly two periods, long enough for a thread still running to add a pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(counter.passes.load(), passes) << "no pass after Stop";
}

struct SlowPass {
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
};

void slowPass(void* user, std::int32_t) {
    auto* s = static_cast<SlowPass*>(user);
    // Cleared before entered is set, so a test that sees entered cannot read a finished left from
    // before this pass.
    s->finished = false;
    s->entered = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    s->finished = true;
}

TEST(ZudUpdateThread, StopReturnsOnlyAfterTheCurrentCallback) {
    SlowPass slow;
    zud::UpdateThread thread;
    thread.Start(&slowPass, &slow, 0);
    while (!slow.entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Called inside the 80 ms sleep of the callback, so finished is true only if Stop waited for
    // it.
    thread.Stop();
    EXPECT_TRUE(slow.finished.load());
}

TEST(ZudUpdateThread, NullCallbackStartsNoThread) {
    zud::UpdateThread thread;
    thread.Start(nullptr, nullptr, 0);
    EXPECT_FALSE(thread.m_threadStarted);
    EXPECT_FALSE(thread.m_keepRunning);
    thread.Stop();

    Counter counter;
    thread.Start(&countPass, &counter, 1);
    EXPECT_TRUE(thread.m_threadStarted) << "the record can be started again";
    thread.Stop();
    zud::UpdateThread neverStarted;
    // Stop without a Start has no thread to wait for and must still return.
    neverStarted.Stop();
}

TEST(ZudRWSpinLock, ExclusiveWaitsForTheLastSharedHolder) {
    zud::RWSpinLock lock;
    lock.LockShared();
    lock.LockShared();
    std::atomic<bool> acquired{false};
    std::thread writer([&] {
        lock.LockExclusive();
        acquired = true;
        lock.UnlockExclusive();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // A slow machine cannot fail this check: a writer that has not run yet leaves the flag false
    // too.
    EXPECT_FALSE(acquired.load());
    lock.UnlockShared();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(acquired.load()) << "one shared holder remains";
    lock.UnlockShared();
    writer.join();
    EXPECT_TRUE(acquired.load());
    EXPECT_EQ(lock.m_sharedCount, 0);
    EXPECT_EQ(lock.m_exclusiveCount, 0);
}

TEST(ZudRWSpinLock, SharedWaitsWhileHeldExclusively) {
    zud::RWSpinLock lock;
    lock.LockExclusive();
    std::atomic<bool> reading{false};
    std::thread reader([&] {
        lock.LockShared();
        reading = true;
        lock.UnlockShared();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(reading.load());
    lock.UnlockExclusive();
    reader.join();
    EXPECT_TRUE(reading.load());
}

TEST(ZudMutex, TryLockFailsWhileAnotherThreadHoldsIt) {
    zud::Mutex m;
    m.Init();
    m.Lock();
    bool got = true;
    // Tried from another thread because a recursive mutex would let its owner in again. The join
    // makes the plain bool readable here.
    std::thread([&] { got = m.TryLock(); }).join();
    EXPECT_FALSE(got);
    m.Unlock();
    std::thread([&] {
        got = m.TryLock();
        // The thread that took the mutex gives it back, so that it is free at Destroy.
        if (got) m.Unlock();
    }).join();
    EXPECT_TRUE(got);
    m.Destroy();
}

} // namespace

}  // namespace zud_thread_test
