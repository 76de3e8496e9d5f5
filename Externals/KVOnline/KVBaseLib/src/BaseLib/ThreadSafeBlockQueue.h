// A first-in first-out queue for several threads whose Dequeue waits for an item up to a time-out
// in whole seconds. It stores the items only: pointers put in are never deleted by the queue.
// The wait runs on the monotonic clock, so a step of the time of day neither ends nor stretches it.
#pragma once

#include "BaseLib/Mutex.h"

#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <utility>

namespace KVBaseLib {

class KVXEvent;

template <class T, class Container = std::deque<T>>
class ThreadSafeBlockQueue {
public:
    ThreadSafeBlockQueue() {
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        int rc = pthread_cond_init(&notEmpty, &attr);
        pthread_condattr_destroy(&attr);
        if (rc != 0) Fatal("pthread_cond_init() failed: %d\n", rc);
    }
    ~ThreadSafeBlockQueue() {
        int rc = pthread_cond_destroy(&notEmpty);
        if (rc != 0) Fatal("pthread_cond_destroy() failed: %d\n", rc);
    }
    ThreadSafeBlockQueue(const ThreadSafeBlockQueue&) = delete;
    ThreadSafeBlockQueue& operator=(const ThreadSafeBlockQueue&) = delete;

    void Enqueue(const T& item) {
        lock.Lock();
        items.push_back(item);
        lock.Unlock();
        int rc = pthread_cond_signal(&notEmpty);
        if (rc != 0) Fatal("pthread_cond_signal() failed: %d\n", rc);
    }

    // 0 with the front item in out; 1 when the time-out passed with the queue empty. A time-out of
    // 0 never blocks; N seconds waits until the N-th whole second from now (more than N-1 seconds).
    int Dequeue(T& out, long timeoutSeconds) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        timespec deadline{};
        deadline.tv_sec = now.tv_sec + (timeoutSeconds > 0 ? timeoutSeconds : 0);
        deadline.tv_nsec = 0;
        lock.Lock();
        for (;;) {
            if (!items.empty()) {
                out = std::move(items.front());
                items.pop_front();
                lock.Unlock();
                return 0;
            }
            int rc = pthread_cond_timedwait(&notEmpty, lock.Native(), &deadline);
            if (rc == ETIMEDOUT) {
                // An item may have come with the deadline.
                if (!items.empty()) continue;
                lock.Unlock();
                return 1;
            }
            if (rc != 0) Fatal("pthread_cond_wait() failed: %d\n", rc);
        }
    }

    bool Empty() {
        MutexGuard guard(lock);
        return items.empty();
    }

private:
    [[noreturn]] static void Fatal(const char* format, int rc) {
        std::fprintf(stderr, format, rc);
        std::abort();
    }

    Container items;
    Mutex lock;
    pthread_cond_t notEmpty;
};

using EventQueue = ThreadSafeBlockQueue<KVXEvent*>;

}  // namespace KVBaseLib
