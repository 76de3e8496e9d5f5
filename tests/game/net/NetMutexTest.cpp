/*
 * Checks that CNetMutex counts the locks of one thread: a second thread stays blocked until the
 * holder has unlocked as often as it locked.
 */
#include "net/CNetMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace net_mutex_test {

namespace {

TEST(CNetMutex, RecursiveLockNeedsAsManyUnlocksBeforeAnotherThreadGetsIt) {
    CNetMutex mutex;
    mutex.Lock();
    mutex.Lock();
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        mutex.Lock();
        acquired = true;
        mutex.Unlock();
    });
    // Gives the other thread time to reach its Lock. A slow start cannot make the check fail,
    // because acquired then stays false as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired.load());
    mutex.Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired.load()) << "still held once";
    mutex.Unlock();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30); // a hang guard
    while (!acquired.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(acquired.load());
    other.join();
}

} // namespace

}  // namespace net_mutex_test
