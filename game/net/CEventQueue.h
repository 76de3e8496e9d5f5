// Mutex-guarded queue of event records through which the networking parts report.
#pragma once

#include "net/CNetMutex.h"

#include <cstdint>
#include <list>
#include <vector>

class CEventQueue {
public:
    // Records this many network updates old expire while the queue is searched.
    static constexpr int kExpiryUpdates = 20;

    // Any non-zero expiry turns expiry on.
    explicit CEventQueue(int expiry = 0);
    virtual ~CEventQueue();
    CEventQueue(const CEventQueue&) = delete;
    CEventQueue& operator=(const CEventQueue&) = delete;

    virtual void Post(int id, const void* data = nullptr, int size = 0);
    virtual int Find(int id, bool remove);
    virtual int Take(int id) { return Find(id, true); }
    virtual void Clear();
    virtual void RemoveAll(int id);
    // Copies the first record's data; its size, or -1 when absent or the buffer is too small.
    virtual int GetData(int id, void* buffer, int size);
    virtual bool HasEvents();

    int Count();

private:
    struct Record {
        int id = 0;
        std::vector<uint8_t> data;
        int stamp = 0;
    };

    bool IsExpired(const Record& record, int now) const;

    CNetMutex m_mutex;
    std::list<Record> m_records;
    int m_expiry;
};
