// The online base library's lock: one non-recursive platform mutex. A failure of the thread
// library is fatal (one line on stderr, then abort), except when destroying.
#pragma once

#include <pthread.h>

namespace KVBaseLib {

class Mutex {
public:
    Mutex();
    virtual ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // The platform mutex, for waiting on a condition with it.
    pthread_mutex_t* Native() { return &mutex; }

private:
    pthread_mutex_t mutex;
};

// Holds a Mutex for a scope.
class MutexGuard {
public:
    explicit MutexGuard(Mutex& m) : m_mutex(m) { m_mutex.Lock(); }
    ~MutexGuard() { m_mutex.Unlock(); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    Mutex& m_mutex;
};

}  // namespace KVBaseLib
