// Base of the online library's worker threads: Start runs RunOnce in a loop on a new thread until
// Stop is asked for or RunOnce returns a negative value. A subclass whose RunOnce can block in a
// system call overrides WakeForStop so that Stop can end the wait before it joins.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace KVBaseLib {

class Thread {
public:
    Thread() = default;
    virtual ~Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // 0 when the thread runs; -1 when OnThreadStart refused (no thread is created then).
    int32_t Start();
    // Asks the loop to end, wakes it, joins the thread and calls OnThreadStop; returns 0.
    // Only after a successful Start.
    int32_t Stop();

    bool IsStopRequested() const { return stop.load(std::memory_order_acquire); }

protected:
    // A negative result refuses the start.
    virtual int32_t OnThreadStart() { return 0; }
    // One step of work on the thread; a negative result ends the loop.
    virtual int32_t RunOnce() = 0;
    // After the join; the result is ignored.
    virtual int32_t OnThreadStop() { return 0; }
    // Called by Stop on the controlling thread after the stop request is set and before the join:
    // ends a wait RunOnce may be blocked in (closes a socket, signals a condition).
    virtual void WakeForStop() {}

private:
    static void* Main(void* self);

    pthread_t thread{};
    std::atomic<bool> stop{true};
    bool started = false;
};

}  // namespace KVBaseLib
