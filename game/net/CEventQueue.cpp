/*
 * Keeps posted events in order of arrival under one mutex, each stamped with the network update
 * count of its posting. Find drops expired records as it walks past them, while GetData, HasEvents
 * and Count take the list as it stands. Whoever needs an event's data calls GetData before Take,
 * since taking discards the record.
 */
#include "net/CEventQueue.h"

#include "net/CNetworkClock.h"

#include <cstring>

CEventQueue::CEventQueue(int expiry) : m_expiry(expiry) {}

CEventQueue::~CEventQueue() = default;

// With expiry on, a record posted at update 100 still counts at update 119 and is expired from 120
// on.
bool CEventQueue::IsExpired(const Record& record, int now) const {
    return m_expiry != 0 && now - record.stamp >= kExpiryUpdates;
}

// Copies the bytes, so the caller's buffer may go afterwards.
void CEventQueue::Post(int id, const void* data, int size) {
    Record record;
    record.id = id;
    if (data && size > 0) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        record.data.assign(bytes, bytes + size);
    }
    record.stamp = CNetworkClock::CurrentUpdateCount();
    CNetMutexLock lock(m_mutex);
    m_records.push_back(std::move(record));
}

int CEventQueue::Find(int id, bool remove) {
    const int now = CNetworkClock::CurrentUpdateCount();
    CNetMutexLock lock(m_mutex);
    for (auto it = m_records.begin(); it != m_records.end();) {
        if (IsExpired(*it, now)) {
            it = m_records.erase(it);
            continue;
        }
        if (it->id == id) {
            if (remove) m_records.erase(it);
            return 1;
        }
        ++it;
    }
    // Reached after the whole list was walked; an early match leaves expired records behind it for
    // a later search.
    return 0;
}

void CEventQueue::Clear() {
    CNetMutexLock lock(m_mutex);
    m_records.clear();
}

void CEventQueue::RemoveAll(int id) {
    CNetMutexLock lock(m_mutex);
    m_records.remove_if([id](const Record& r) { return r.id == id; });
}

int CEventQueue::GetData(int id, void* buffer, int size) {
    CNetMutexLock lock(m_mutex);
    for (const Record& record : m_records) {
        if (record.id != id) continue;
        const int dataSize = int(record.data.size());
        // Judged on the first record of this id alone: a buffer too small for it gives -1 even if
        // a later one would fit.
        if (!buffer || size <= 0 || size < dataSize) return -1;
        if (dataSize > 0) std::memcpy(buffer, record.data.data(), dataSize);
        return dataSize;
    }
    return -1;
}

bool CEventQueue::HasEvents() {
    CNetMutexLock lock(m_mutex);
    return !m_records.empty();
}

int CEventQueue::Count() {
    CNetMutexLock lock(m_mutex);
    return int(m_records.size());
}
