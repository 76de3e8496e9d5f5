/*
 * Wraps pthread mutexes, conditions and threads, and keeps a registry from thread handle to
 * CThread record. A started thread first waits in entry() until its suspend count reaches zero,
 * then runs its start function. getCurrentThread() finds the caller's record, or adopts a new one
 * for a thread the engine did not start, and caches it per thread. The registry has one
 * non-recursive lock, so code that holds it must not call anything that takes it again.
 */
#include "zorvikThread.h"
#include "zorvikTask.h"

#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <sched.h>

namespace zorvik::thread {

namespace {

// Recorded by the thread that runs the static initialisers.
const pthread_t g_mainThread = pthread_self();

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

struct HandleLess {
    bool operator()(pthread_t a, pthread_t b) const { return a < b; }
};

// Never destroyed, so records can still be looked up and removed during static destruction.
std::map<pthread_t, CThread*, HandleLess>& registry() {
    static auto* m = new std::map<pthread_t, CThread*, HandleLess>();
    return *m;
}

// Must use the same clock as initMonotonicCond(), or timed waits would compare unrelated times.
// Adding 1500 ms to 10 s + 600000000 ns first gives 11 s + 1100000000 ns, which carries to 12 s +
// 100000000 ns; pthreads rejects a nanosecond part of a full second.
timespec deadlineAfter(u32 milliseconds) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += milliseconds / 1000;
    ts.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

void initMonotonicCond(pthread_cond_t* cond) {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(cond, &attr);
    pthread_condattr_destroy(&attr);
}

} // namespace

CMutex::CMutex(bool recursive) {
    if (recursive) {
        pthread_mutexattr_init(&m_attr);
        pthread_mutexattr_settype(&m_attr, PTHREAD_MUTEX_RECURSIVE);
        m_attrInitialised = true;
        pthread_mutex_init(&m_mutex, &m_attr);
    } else {
        pthread_mutex_init(&m_mutex, nullptr);
    }
}

CMutex::~CMutex() {
    pthread_mutex_destroy(&m_mutex);
    if (m_attrInitialised) pthread_mutexattr_destroy(&m_attr);
}

CCondition::CCondition(CMutex* mutex) : m_mutex(mutex) { initMonotonicCond(&m_cond); }

CCondition::~CCondition() { pthread_cond_destroy(&m_cond); }

// The caller must hold the mutex. Zero waits without limit; false means a timeout or an error. A
// wake-up can be spurious, so callers have to check their own condition again in a loop.
bool CCondition::wait(u32 milliseconds) {
    if (milliseconds == 0) return pthread_cond_wait(&m_cond, m_mutex->native()) == 0;
    const timespec deadline = deadlineAfter(milliseconds);
    return pthread_cond_timedwait(&m_cond, m_mutex->native(), &deadline) == 0;
}

void CCondition::signal() { pthread_cond_signal(&m_cond); }
void CCondition::broadcast() { pthread_cond_broadcast(&m_cond); }

CThread::CThread(task::SFunction* startFunction) : m_startFunction(startFunction) {
    // With no arena capacity and the fallback on, process buffers of this thread come from
    // EngineAlloc until its heap is resized.
    m_processBufferHeap.capacity = 0;
    m_processBufferHeap.fallback = true;
    pthread_mutex_init(&m_mutex, nullptr);
    pthread_cond_init(&m_cond, nullptr);
    // The thread starts held back by this count, which start() lowers. Count, mutex and condition
    // must be ready before pthread_create(), as entry() uses them at once.
    m_suspendCount = 1;
    std::lock_guard<std::mutex> lock(registryMutex());
    if (pthread_create(&m_handle, nullptr, &CThread::entry, this) == 0) {
        registry()[m_handle] = this;
        m_registered = true;
    }
}

// Describes a thread that is already running, hence the started state. It must not take the
// registry lock, which getCurrentThread() holds during this call.
CThread::CThread(AdoptTag, pthread_t handle) : m_state(ETS_STARTED), m_handle(handle) {
    pthread_mutex_init(&m_mutex, nullptr);
    pthread_cond_init(&m_cond, nullptr);
}

CThread::~CThread() {
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
    if (m_registered) {
        std::lock_guard<std::mutex> lock(registryMutex());
        auto it = registry().find(m_handle);
        // The handle may have been reused by a later thread, whose record must stay registered.
        if (it != registry().end() && it->second == this) registry().erase(it);
    }
    delete m_startFunction;
}

void* CThread::entry(void* arg) {
    auto* self = static_cast<CThread*>(arg);
    pthread_mutex_lock(&self->m_mutex);
    // A loop, because a wake-up may be spurious and extra suspend() calls need as many resume()
    // calls. The count is not looked at again after this, so suspend() does not pause a start
    // function that is running.
    while (self->m_suspendCount > 0) {
        self->m_state = ETS_WAITING_TO_START;
        pthread_cond_wait(&self->m_cond, &self->m_mutex);
    }
    pthread_mutex_unlock(&self->m_mutex);
    if (self->m_startFunction) self->m_startFunction->run();
    self->m_state = ETS_FINISHED;
    return nullptr;
}

bool CThread::applyPriority() {
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(m_handle, &policy, &param) != 0) return false;
    // Under other policies the priority is left alone and the call still succeeds.
    if (policy != SCHED_RR && policy != SCHED_FIFO) return true;
    switch (m_priority) {
    // Steps count from the thread's current priority: at 10, ETP_HIGHEST asks for 12. A value
    // outside the policy's range makes the call return false.
    case ETP_LOWEST: param.sched_priority -= 2; break;
    case ETP_LOWER: param.sched_priority -= 1; break;
    case ETP_HIGHER: param.sched_priority += 1; break;
    case ETP_HIGHEST: param.sched_priority += 2; break;
    case ETP_MINIMUM: param.sched_priority = sched_get_priority_min(policy); break;
    case ETP_MAXIMUM: param.sched_priority = sched_get_priority_max(policy); break;
    default: break;
    }
    return pthread_setschedparam(m_handle, policy, &param) == 0;
}

// Call it at most once, and not after detach(): pthreads defines neither.
bool CThread::join() {
    if (pthread_join(m_handle, nullptr) != 0) return false;
    m_state = ETS_FINISHED;
    return true;
}

void CThread::suspend() {
    pthread_mutex_lock(&m_mutex);
    ++m_suspendCount;
    pthread_mutex_unlock(&m_mutex);
}

void CThread::resume() {
    pthread_mutex_lock(&m_mutex);
    --m_suspendCount;
    pthread_cond_signal(&m_cond);
    pthread_mutex_unlock(&m_mutex);
}

bool CThread::start() {
    resume();
    // Only the states before running are changed, so a short thread already seen as finished keeps
    // that state.
    if (m_state == ETS_CREATED || m_state == ETS_WAITING_TO_START) m_state = ETS_STARTED;
    return true;
}

void CThread::detach() {
    m_state = ETS_DETACHED;
    pthread_detach(m_handle);
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(m_handle);
    if (it != registry().end() && it->second == this) registry().erase(it);
    m_registered = false;
}

namespace {
// A record adopted for a thread the engine did not start is freed when that
// thread ends, so a later thread that reuses the handle gets a fresh record.
struct AdoptedRecordOwner {
    CThread* record = nullptr;
    ~AdoptedRecordOwner() {
        // The main thread's thread_local objects are destroyed before its statics, whose
        // destructors may still ask for this record.
        if (record && !isMainThread()) delete record;
    }
};
thread_local AdoptedRecordOwner t_adopted;
thread_local CThread* t_current = nullptr;
} // namespace

CThread* getCurrentThread() {
    // The cached pointer spares later calls the registry lock.
    if (t_current) return t_current;
    const pthread_t self = pthread_self();
    std::lock_guard<std::mutex> lock(registryMutex());
    auto& reg = registry();
    auto it = reg.find(self);
    if (it != reg.end()) {
        t_current = it->second;
        return it->second;
    }
    auto* record = new CThread(CThread::AdoptTag{}, self);
    record->m_registered = true;
    reg[self] = record;
    t_adopted.record = record;
    t_current = record;
    return record;
}

bool isMainThread() { return pthread_equal(pthread_self(), g_mainThread) != 0; }

pthread_t getMainThreadHandle() { return g_mainThread; }

} // namespace zorvik::thread
