// Thread utilities of the sound engine: a plain mutex, a polling shared/exclusive
// lock and the periodic update thread (a pass about every 33 ms).
#pragma once

#include "ZudObject.h"

#include <cstdint>
#include <pthread.h>

namespace zud {

// Default (non-recursive) POSIX mutex.
struct Mutex {
    void Init() { pthread_mutex_init(&m_mutex, nullptr); }
    void Lock() { pthread_mutex_lock(&m_mutex); }
    void Unlock() { pthread_mutex_unlock(&m_mutex); }
    bool TryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }
    void Destroy() { pthread_mutex_destroy(&m_mutex); }

    pthread_mutex_t m_mutex{};
};

// Shared/exclusive lock; every wait polls once a millisecond. Not reentrant, no fairness.
struct RWSpinLock {
    RWSpinLock() { m_mutex.Init(); }
    ~RWSpinLock() { m_mutex.Destroy(); }
    RWSpinLock(const RWSpinLock&) = delete;
    RWSpinLock& operator=(const RWSpinLock&) = delete;

    void LockShared();
    void UnlockShared();
    void LockExclusive();
    void UnlockExclusive();

    std::int32_t m_sharedCount = 0;
    std::int32_t m_exclusiveCount = 0;
    Mutex m_mutex;
};

struct UpdateThread : ZudObject {
    using Callback = void (*)(void* user, std::int32_t argument);

    // Starts a joinable thread running the callback once per pass; a null callback starts nothing.
    void Start(Callback callback, void* user, std::int32_t argument);
    // Ends the thread after its current pass; not from inside the callback.
    void Stop();

    // Microseconds to sleep after a pass that started at t0 and ended at t1 (seconds),
    // the previous pass having started at previousStart.
    static std::int64_t ComputeSleepMicroseconds(double t0, double t1, double previousStart);

    Callback m_callback = nullptr;
    void* m_user = nullptr;
    std::int32_t m_argument = 0;
    Mutex m_mutex;
    bool m_runCallback = false;
    bool m_keepRunning = false;
    double m_previousStart = 0.0;
    pthread_t m_thread{};
    bool m_threadStarted = false;
    bool m_mutexReady = false;

private:
    static void* Run(void* self);
};

} // namespace zud
