/*
 * Keeps one process-wide map from 64-bit keys to reference-counted batch bakers, with a single
 * mutex held around each lookup, change, count and swap.
 */
#include "scene/CBatchBakerCache.h"

#include <map>
#include <mutex>

namespace zorvik::scene {

namespace {

std::mutex g_mutex;

// Built on first use. It takes no lock itself, so callers must already hold g_mutex.
std::map<u64, boost::intrusive_ptr<video::IBatchBaker>>& cache() {
    static std::map<u64, boost::intrusive_ptr<video::IBatchBaker>> m;
    return m;
}

} // namespace

boost::intrusive_ptr<video::IBatchBaker> findSharedBatchBaker(u64 key) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = cache().find(key);
    return it == cache().end() ? nullptr : it->second;
}

void setSharedBatchBaker(u64 key, const boost::intrusive_ptr<video::IBatchBaker>& baker) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A null baker removes the key, so no null entry is stored and the count covers only real
    // bakers.
    if (baker)
        cache()[key] = baker;
    else
        cache().erase(key);
}

u32 getSharedBatchBakerCount() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return static_cast<u32>(cache().size());
}

void releaseSharedBatchBakers() {
    // Released outside the lock: a baker's destructor may reach the cache again.
    std::map<u64, boost::intrusive_ptr<video::IBatchBaker>> released;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        released.swap(cache());
    }
}

} // namespace zorvik::scene
