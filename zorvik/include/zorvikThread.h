// Engine threads over POSIX threads: mutex, condition, and the per-thread record.
#pragma once

#include "zorvikMemory.h"

#include <pthread.h>

namespace zorvik::task {
struct SFunction;
}

namespace zorvik::thread {

class CMutex {
public:
    explicit CMutex(bool recursive = false);
    ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    void lock() { pthread_mutex_lock(&m_mutex); }
    void unlock() { pthread_mutex_unlock(&m_mutex); }
    bool tryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }
    pthread_mutex_t* native() { return &m_mutex; }

private:
    pthread_mutexattr_t m_attr{};
    pthread_mutex_t m_mutex{};
    bool m_attrInitialised = false;
};

class CScopedLock {
public:
    explicit CScopedLock(CMutex& m) : m_mutex(m) { m_mutex.lock(); }
    ~CScopedLock() { m_mutex.unlock(); }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

private:
    CMutex& m_mutex;
};

class CCondition {
public:
    explicit CCondition(CMutex* mutex);
    ~CCondition();
    CCondition(const CCondition&) = delete;
    CCondition& operator=(const CCondition&) = delete;

    // Caller holds the mutex. 0 waits without time-out. True when woken.
    bool wait(u32 milliseconds = 0);
    void signal();
    void broadcast();

private:
    CMutex* m_mutex;
    pthread_cond_t m_cond{};
};

enum E_THREAD_STATE { ETS_CREATED = 0, ETS_STARTED = 1, ETS_WAITING_TO_START = 2, ETS_FINISHED = 3, ETS_DETACHED = 4 };

enum E_THREAD_PRIORITY {
    ETP_LOWEST = 0, ETP_LOWER = 1, ETP_NORMAL = 2, ETP_HIGHER = 3, ETP_HIGHEST = 4, ETP_MINIMUM = 5, ETP_MAXIMUM = 6
};

// The per-thread record of every thread that uses the engine.
class CThread {
public:
    // A thread that runs the start function (owned) once started.
    explicit CThread(task::SFunction* startFunction);
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    virtual bool applyPriority();
    virtual bool join();
    virtual void suspend();
    virtual void resume();
    virtual bool start();
    virtual void detach();
    virtual u32 stackSizeHint() const { return 1048576; }

    void setPriority(s32 priority) { m_priority = priority; }
    s32 getPriority() const { return m_priority; }
    s32 getState() const { return m_state; }
    pthread_t getHandle() const { return m_handle; }
    memory::SProcessBufferHeap& processBufferHeap() { return m_processBufferHeap; }

    // Slots in which the material code keeps the renderer it is building.
    void* m_builderRenderer = nullptr;
    s16 m_builderIndex = -1;

private:
    friend CThread* getCurrentThread();
    struct AdoptTag {};
    CThread(AdoptTag, pthread_t handle);
    static void* entry(void* self);

    s32 m_priority = ETP_NORMAL;
    volatile s32 m_state = ETS_CREATED;
    memory::SProcessBufferHeap m_processBufferHeap;
    pthread_t m_handle{};
    pthread_mutex_t m_mutex{};
    pthread_cond_t m_cond{};
    s32 m_suspendCount = 0;
    task::SFunction* m_startFunction = nullptr;
    bool m_registered = false;
};

// The calling thread's record, made and registered on first use.
CThread* getCurrentThread();
bool isMainThread();
// The handle recorded during static initialisation.
pthread_t getMainThreadHandle();

} // namespace zorvik::thread
