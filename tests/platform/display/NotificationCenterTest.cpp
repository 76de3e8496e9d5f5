// The notification centre: observers by name in the order they came, removal while posting,
// observers of every name, and posts from another thread refused.
#include "platform/notify/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace notification_center_test {

using platform::notify::NotificationCenter;

TEST(NotificationCenter, CallsTheNamesObserversInOrder) {
    NotificationCenter c;
    std::vector<std::string> calls;
    const uint64_t a = c.addObserver("A", [&](const std::string&) { calls.push_back("a1"); });
    c.addObserver("B", [&](const std::string&) { calls.push_back("b"); });
    c.addObserver("A", [&](const std::string&) { calls.push_back("a2"); });
    // An observer registered under the empty name hears every post and is told the actual name,
    // hence "any A" and later "any C".
    c.addObserver("", [&](const std::string& name) { calls.push_back("any " + name); });
    EXPECT_NE(a, 0u);
    EXPECT_EQ(c.addObserver("A", nullptr), 0u) << "an empty observer is not added";
    EXPECT_TRUE(c.post("A"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "a2", "any A"}));
    calls.clear();
    c.removeObserver(a);
    // Removing an id twice, or one that was never given out, does nothing.
    c.removeObserver(a);
    c.removeObserver(12345);
    // Counts a2 alone: a1 was removed, the null observer was never added and the observer of every
    // name is not included.
    EXPECT_EQ(c.observerCount("A"), 1u);
    EXPECT_TRUE(c.post("C"));
    EXPECT_EQ(calls, (std::vector<std::string>{"any C"}));
}

TEST(NotificationCenter, ObserversRemovedOrAddedWhilePostingWaitForTheNextPost) {
    NotificationCenter c;
    std::vector<std::string> calls;
    // Both ids are declared ahead of the observers because the first one captures them by
    // reference and reads them during the post, when they have their final values.
    uint64_t second = 0;
    uint64_t self = 0;
    self = c.addObserver("N", [&](const std::string&) {
        calls.push_back("first");
        c.removeObserver(second);
        // The observer removes itself while it is running and then goes on using its captures, so
        // the centre must keep the function alive until it returns.
        c.removeObserver(self);
        c.addObserver("N", [&](const std::string&) { calls.push_back("late"); });
    });
    second = c.addObserver("N", [&](const std::string&) { calls.push_back("second"); });
    EXPECT_TRUE(c.post("N"));
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    EXPECT_TRUE(c.post("N"));
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
    // post reports whether there was an observer to call; with none for the name it returns false.
    EXPECT_FALSE(c.post("nobody"));
}

TEST(NotificationCenter, PostsFromAnotherThreadAreRefused) {
    NotificationCenter c;
    int calls = 0;
    c.addObserver("N", [&](const std::string&) { ++calls; });
    // Starts as true so that false can only come from the refused post. The join below makes it
    // valid to read posted and calls here without a lock.
    bool posted = true;
    std::thread other([&] { posted = c.post("N"); });
    other.join();
    EXPECT_FALSE(posted);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(c.post("N"));
    EXPECT_EQ(calls, 1);
}

} // namespace notification_center_test
