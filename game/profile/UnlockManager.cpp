#include "profile/UnlockManager.h"

#include <utility>

UnlockInfos* UnlockManager::GetFirstPending() { return m_pending.empty() ? nullptr : &m_pending.front(); }

void UnlockManager::PopFirstPending() {
    if (!m_pending.empty()) m_pending.erase(m_pending.begin());
}

void UnlockManager::InitPriorities() {
    if (m_bPrioritiesSet) return;
    m_bPrioritiesSet = true;
    m_priorities = {{kCar, 3}, {kTuningKit, 4}, {kDecal, 5}, {kEvent, 1}, {kCup, 0}, {kSponsor, 6}, {kTrack, 2}};
    m_pending.clear();
}

int32_t UnlockManager::Priority(int32_t type) const {
    const auto found = m_priorities.find(type);
    // A kind without a priority (before InitPriorities, or an unknown type) goes last.
    return found == m_priorities.end() ? 7 : found->second;
}

void UnlockManager::SortPending() {
    if (m_pending.size() < 2) return;
    // Passes that exchange neighbours out of order, restarting after each exchange: equal
    // priorities keep their order.
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (std::size_t i = 1; i < m_pending.size(); ++i) {
            if (Priority(m_pending[i].type) < Priority(m_pending[i - 1].type)) {
                std::swap(m_pending[i], m_pending[i - 1]);
                exchanged = true;
            }
        }
    }
}
