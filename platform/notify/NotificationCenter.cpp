#include "platform/notify/NotificationCenter.h"

#include <algorithm>
#include <cstdio>

namespace platform::notify {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::NotificationCenter() : m_mainThread(std::this_thread::get_id()) {}

uint64_t NotificationCenter::addObserver(const std::string& name, Observer observer) {
    if (!observer) return 0;
    const uint64_t token = m_nextToken++;
    m_entries.push_back({token, name, std::move(observer)});
    return token;
}

void NotificationCenter::removeObserver(uint64_t token) {
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [token](const Entry& e) { return e.token == token; }),
                    m_entries.end());
}

bool NotificationCenter::post(const std::string& name) {
    if (std::this_thread::get_id() != m_mainThread) {
        std::fprintf(stderr, "notifications: \"%s\" posted off the main thread, dropped\n", name.c_str());
        return false;
    }
    // The tokens of the observers at the time of the post; each is looked up again before its
    // call, so observers may remove themselves or others while the post runs.
    std::vector<uint64_t> tokens;
    for (const Entry& e : m_entries)
        if (e.name.empty() || e.name == name) tokens.push_back(e.token);
    bool called = false;
    for (uint64_t token : tokens) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [token](const Entry& e) { return e.token == token; });
        if (it == m_entries.end()) continue;
        Observer observer = it->observer; // the entry may go while it runs
        observer(name);
        called = true;
    }
    return called;
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
    return static_cast<std::size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.name == name; }));
}

} // namespace platform::notify
