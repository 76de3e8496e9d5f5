// Threads: a refused start, a loop ended by RunOnce, Stop waking a blocked loop; and the mutex.
#include "BaseLib/Mutex.h"
#include "BaseLib/Thread.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace thread_test {

using namespace KVBaseLib;

class ScriptedThread : public Thread {
public:
    int32_t startResult = 0;
    int32_t runResult = 0;
    std::atomic<int> runs{0};
    std::atomic<int> stops{0};

protected:
    int32_t OnThreadStart() override { return startResult; }
    int32_t RunOnce() override {
        ++runs;
        std::this_thread::yield();
        return runResult;
    }
    int32_t OnThreadStop() override {
        ++stops;
        return 0;
    }
};

TEST(OnlineThread, RefusedStartCreatesNoThread) {
    ScriptedThread t;
    t.startResult = -1;
    EXPECT_EQ(t.Start(), -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(t.runs.load(), 0);
    EXPECT_TRUE(t.IsStopRequested());
}

TEST(OnlineThread, NegativeRunOnceEndsTheLoopAfterOneCall) {
    ScriptedThread t;
    t.runResult = -1;
    ASSERT_EQ(t.Start(), 0);
    // The first call may come late on a busy machine; a second one must never come.
    qxtest::waitUntil([&] { return t.runs.load() != 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(t.Stop(), 0);
    EXPECT_EQ(t.runs.load(), 1);
    EXPECT_EQ(t.stops.load(), 1);
}

TEST(OnlineThread, StopEndsARunningLoopAndTheThreadCanStartAgain) {
    ScriptedThread t;
    for (int round = 0; round < 2; ++round) {
        int before = t.runs.load();
        ASSERT_EQ(t.Start(), 0);
        while (t.runs.load() < before + 3) std::this_thread::yield();
        EXPECT_EQ(t.Stop(), 0);
        int after = t.runs.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(t.runs.load(), after) << "no step after Stop returned";
    }
    EXPECT_EQ(t.stops.load(), 2);
}

// RunOnce blocks in read() on a pipe; WakeForStop writes to it so Stop can join.
class BlockedReader : public Thread {
public:
    BlockedReader() { EXPECT_EQ(pipe(fds), 0); }
    ~BlockedReader() override {
        close(fds[0]);
        close(fds[1]);
    }
    std::atomic<int> reads{0};

protected:
    int32_t RunOnce() override {
        char c;
        ssize_t n = read(fds[0], &c, 1);
        ++reads;
        return n == 1 ? 0 : -1;
    }
    void WakeForStop() override {
        char c = 'w';
        EXPECT_EQ(write(fds[1], &c, 1), 1);
    }

private:
    int fds[2] = {-1, -1};
};

TEST(OnlineThread, StopWakesALoopBlockedInASystemCall) {
    BlockedReader t;
    ASSERT_EQ(t.Start(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(t.reads.load(), 0) << "still blocked";
    EXPECT_EQ(t.Stop(), 0);
    EXPECT_EQ(t.reads.load(), 1);
}

TEST(OnlineMutex, GuardsACounterAcrossThreads) {
    Mutex m;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 10000; ++k) {
                MutexGuard guard(m);
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 40000);
}

}  // namespace thread_test
