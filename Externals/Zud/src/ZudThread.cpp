/*
 * Implements a polling shared/exclusive lock and a paced worker thread, both built on the plain
 * mutex. The lock's mutex guards just its two counters and is released before a caller proceeds or
 * sleeps, so a holder can get in to unlock. The worker's loop samples its flags under its own
 * mutex, runs the callback with that mutex released, then sleeps for a time computed from the
 * clock readings. Stop clears the flags, joins the thread and then destroys the mutex the loop was
 * using.
 */
#include "ZudThread.h"

#include "ZudClock.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace zud {

namespace {

constexpr useconds_t kPollMicroseconds = 1000;

// Milliseconds, truncated toward zero, kept in range for any clock value.
std::int64_t toMilliseconds(double seconds) {
    const double ms = std::trunc(seconds * 1000.0);
    // The negated test also catches NaN, which fails every comparison and must not reach the
    // integer cast.
    if (!(ms > -1e15)) return -1000000000000000LL;
    if (ms > 1e15) return 1000000000000000LL;
    return static_cast<std::int64_t>(ms);
}

} // namespace

void RWSpinLock::LockShared() {
    for (;;) {
        m_mutex.Lock();
        if (m_exclusiveCount == 0) {
            ++m_sharedCount;
            m_mutex.Unlock();
            return;
        }
        m_mutex.Unlock();
        usleep(kPollMicroseconds);
    }
}

void RWSpinLock::UnlockShared() {
    m_mutex.Lock();
    --m_sharedCount;
    m_mutex.Unlock();
}

void RWSpinLock::LockExclusive() {
    for (;;) {
        m_mutex.Lock();
        if (m_exclusiveCount == 0 && m_sharedCount == 0) {
            ++m_exclusiveCount;
            m_mutex.Unlock();
            return;
        }
        m_mutex.Unlock();
        usleep(kPollMicroseconds);
    }
}

void RWSpinLock::UnlockExclusive() {
    m_mutex.Lock();
    --m_exclusiveCount;
    m_mutex.Unlock();
}

std::int64_t UpdateThread::ComputeSleepMicroseconds(double t0, double t1, double previousStart) {
    const std::int64_t sinceLast = toMilliseconds(t0 - previousStart);
    const std::int64_t spent = toMilliseconds(t1 - t0);
    // A late pass shortens the next sleep: with 40 ms since the previous start and 5 ms of work,
    // min(33, 26) - 5 gives 21 ms, returned as 21000.
    const std::int64_t wait = std::min<std::int64_t>(33, 66 - sinceLast) - spent;
    return wait >= 1 ? wait * 1000 : 1000;
}

void UpdateThread::Start(Callback callback, void* user, std::int32_t argument) {
    m_callback = callback;
    m_user = user;
    m_argument = argument;
    m_mutex.Init();
    m_mutexReady = true;
    m_runCallback = true;
    m_keepRunning = true;
    m_previousStart = 0.0;
    m_threadStarted = false;
    // The mutex is set up even without a callback, so Stop still has one to destroy.
    if (!callback) {
        m_keepRunning = false;
        return;
    }
    m_threadStarted = pthread_create(&m_thread, nullptr, &UpdateThread::Run, this) == 0;
    if (!m_threadStarted) m_keepRunning = false;
}

void UpdateThread::Stop() {
    if (!m_mutexReady) return;
    m_mutex.Lock();
    m_runCallback = false;
    m_keepRunning = false;
    m_mutex.Unlock();
    if (m_threadStarted) {
        pthread_join(m_thread, nullptr);
        m_threadStarted = false;
    }
    m_mutex.Destroy();
    m_mutexReady = false;
}

void* UpdateThread::Run(void* self) {
    auto* t = static_cast<UpdateThread*>(self);
    for (;;) {
        t->m_mutex.Lock();
        const bool keepRunning = t->m_keepRunning;
        const bool runCallback = t->m_runCallback;
        t->m_mutex.Unlock();
        if (!keepRunning) break;

        const double t0 = ClockSeconds();
        if (runCallback) t->m_callback(t->m_user, t->m_argument);
        const double t1 = ClockSeconds();
        const std::int64_t sleep = ComputeSleepMicroseconds(t0, t1, t->m_previousStart);
        t->m_previousStart = t0;
        usleep(static_cast<useconds_t>(sleep));
    }
    return nullptr;
}

} // namespace zud
