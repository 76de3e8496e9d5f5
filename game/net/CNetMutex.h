// Recursive mutex of the multiplayer layer's tables and queues.
#pragma once

#include <pthread.h>

class CNetMutex {
public:
    CNetMutex();
    ~CNetMutex();
    CNetMutex(const CNetMutex&) = delete;
    CNetMutex& operator=(const CNetMutex&) = delete;

    void Lock();
    void Unlock();

private:
    pthread_mutex_t m_mutex;
};

// Holds a CNetMutex for the lifetime of the scope.
class CNetMutexLock {
public:
    explicit CNetMutexLock(CNetMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~CNetMutexLock() { m_mutex.Unlock(); }
    CNetMutexLock(const CNetMutexLock&) = delete;
    CNetMutexLock& operator=(const CNetMutexLock&) = delete;

private:
    CNetMutex& m_mutex;
};
