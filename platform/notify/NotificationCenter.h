// The process's notification centre: observers registered by notification name, called on the
// main thread when a notification of that name is posted. Posts from another thread are refused
// (logged and dropped): only the main thread runs observers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace platform::notify {

class NotificationCenter {
public:
    using Observer = std::function<void(const std::string& name)>;

    // The default centre; the thread that first reaches it is the main thread.
    static NotificationCenter& defaultCenter();

    NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Adds an observer of the name (an empty name observes every notification); the token
    // removes it again. Tokens are never 0 and never reused.
    uint64_t addObserver(const std::string& name, Observer observer);
    // Removes the observer of the token; unknown tokens are ignored.
    void removeObserver(uint64_t token);
    // Calls the name's observers in the order they were added. An observer removed during the
    // post is not called any more; one added during it is called from the next post on. False
    // when refused (another thread) or when nobody observed it.
    bool post(const std::string& name);
    std::size_t observerCount(const std::string& name) const;

private:
    struct Entry {
        uint64_t token;
        std::string name;
        Observer observer;
    };
    std::vector<Entry> m_entries;
    uint64_t m_nextToken = 1;
    std::thread::id m_mainThread;
};

} // namespace platform::notify
