// Base of the engine core's registered objects (sound data and emitters): an id, the
// number of handles naming it, its handle-cache index and a mutex over its fields.
#pragma once

#include "ZudObject.h"
#include "ZudThread.h"

#include <cstdint>

namespace zud {

class EngineObject : public ZudObject {
public:
    EngineObject() { m_mutex.Init(); }
    virtual ~EngineObject() { m_mutex.Destroy(); }
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;

    virtual void AddRef() {
        m_mutex.Lock();
        ++m_usageCount;
        m_mutex.Unlock();
    }
    // 0 stays 0.
    virtual void Release() {
        m_mutex.Lock();
        if (m_usageCount > 0) --m_usageCount;
        m_mutex.Unlock();
    }

    std::uint64_t m_id = 0;
    std::int32_t m_usageCount = 0;
    // 0..15.
    std::int32_t m_cacheIndex = 0;
    Mutex m_mutex;
};

} // namespace zud
