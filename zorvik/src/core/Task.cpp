#include "zorvikTask.h"
#include "os.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <sched.h>

namespace zorvik::task {

volatile u32 WorkerConsumerMask = 0;
volatile u32 MainThreadConsumerMask = 0;

namespace {

std::mutex& idPoolMutex() {
    static std::mutex m;
    return m;
}
u32 g_idPool = 0;

constexpr s32 kMaxWorkers = 16;
thread::CThread* g_workers[kMaxWorkers] = {};
s32 g_workerCount = 0;
std::atomic<s32> g_liveWorkerLoops{0};

// The start function of a worker thread: process the queue until it quits.
struct SWorkerLoop final : SFunction {
    CWorkerTaskConsumer* consumer;
    explicit SWorkerLoop(CWorkerTaskConsumer* c) : consumer(c) {}
    ~SWorkerLoop() override { delete consumer; }
    void run() override {
        while (consumer->process(true)) {
            // A queue holding only other consumers' tasks returns at once; let them run.
            if (!consumer->ranTask() && CTaskQueue::instance().queuedCount() > 0) sched_yield();
        }
        delete consumer;
        consumer = nullptr;
        g_liveWorkerLoops.fetch_sub(1);
    }
};

// How long a consumer or a task's waiter keeps looking before it sleeps. A task pushed, or
// finished, within it is seen without a sleep and a wake-up: each is a system call, and a woken
// thread may wait for the scheduler far longer than the task took. Only worth it while the
// thread it waits for runs on another processor: on the same one, looking holds that thread off
// the processor until the look ends.
constexpr auto kLookBeforeSleeping = std::chrono::microseconds(20);

// True when the other side was last seen on a processor other than the caller's (both known).
bool elsewhere(int otherCpu) {
    if (otherCpu < 0) return false;
    const int here = sched_getcpu();
    return here >= 0 && here != otherCpu;
}

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Looks at ready until it holds or the look's time is up; true when it held.
template <typename Ready>
bool lookFor(Ready ready) {
    const auto end = std::chrono::steady_clock::now() + kLookBeforeSleeping;
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            if (ready()) return true;
            cpuRelax();
        }
        if (std::chrono::steady_clock::now() >= end) return ready();
    }
}

// Locks a mutex that its holder is about to release (it has just published what the caller saw):
// a few tries first, so the caller does not sleep on it and make the holder wake it.
void lockSoon(thread::CMutex& m) {
    for (int i = 0; i < 256; ++i) {
        if (m.tryLock()) return;
        cpuRelax();
    }
    m.lock();
}

} // namespace

CTask::CTask(u32 consumerMask, bool deleteAfterRun)
    : m_consumerMask(consumerMask), m_condition(&m_mutex), m_deleteAfterRun(deleteAfterRun) {}

CTask::~CTask() = default;

void CTask::push() { CTaskQueue::instance().push(this); }

bool CTask::wait(u32 milliseconds) {
    const u32 startTime = milliseconds == 0 ? 0 : os::Timer::getRealTime();
    // The finish is published under the mutex: taking it after seeing the flag also waits until
    // the finishing thread is done with this task, so the caller may destroy it on return.
    int runner = m_runCpu.load(std::memory_order_relaxed);
    if (runner < 0) runner = CTaskQueue::instance().lastTakeCpu();
    if (m_finished.load(std::memory_order_acquire) ||
        (elsewhere(runner) && lookFor([this] { return m_finished.load(std::memory_order_acquire); }))) {
        lockSoon(m_mutex);
        m_mutex.unlock();
        return true;
    }
    thread::CScopedLock lock(m_mutex);
    if (milliseconds == 0) {
        while (!m_finished.load(std::memory_order_relaxed)) {
            ++m_sleepers;
            m_condition.wait(0);
            --m_sleepers;
        }
        return true;
    }
    while (!m_finished.load(std::memory_order_relaxed)) {
        const u32 elapsed = os::Timer::getRealTime() - startTime;
        if (elapsed >= milliseconds) break;
        ++m_sleepers;
        m_condition.wait(milliseconds - elapsed);
        --m_sleepers;
    }
    return m_finished.load(std::memory_order_relaxed);
}

bool CTask::isFinished() {
    thread::CScopedLock lock(m_mutex);
    return m_finished;
}

void CTask::addDependent(CTask* dependent) {
    thread::CScopedLock lock(m_mutex);
    m_dependents.push_back(dependent);
    ++dependent->m_pendingPrerequisites;
}

void CTask::finish() {
    thread::CScopedLock lock(m_mutex);
    onFinished();
    for (CTask* d : m_dependents) --d->m_pendingPrerequisites;
    m_finished.store(true, std::memory_order_release);
    // One sleeping waiter (the usual case) needs only a signal.
    if (m_sleepers == 1) m_condition.signal();
    else if (m_sleepers > 1) m_condition.broadcast();
}

CFunctionTask::CFunctionTask(SFunction* function, u32 consumerMask, bool deleteAfterRun)
    : CTask(consumerMask, deleteAfterRun), m_function(function) {}

CFunctionTask::~CFunctionTask() { delete m_function; }

void CFunctionTask::run() {
    if (m_function) m_function->run();
    finish();
}

CTaskConsumer::CTaskConsumer(volatile u32* kindMask) : m_kindMask(kindMask) {
    std::lock_guard<std::mutex> lock(idPoolMutex());
    for (u32 bit = 0; bit < 32; ++bit) {
        const u32 b = 1u << bit;
        if (!(g_idPool & b)) {
            g_idPool |= b;
            m_id = b;
            break;
        }
    }
    *m_kindMask = *m_kindMask | m_id;
}

CTaskConsumer::~CTaskConsumer() {
    std::lock_guard<std::mutex> lock(idPoolMutex());
    *m_kindMask = *m_kindMask & ~m_id;
    g_idPool &= ~m_id;
}

bool CTaskConsumer::process(bool wait) {
    CTaskQueue& queue = CTaskQueue::instance();
    queue.take(this, wait);
    m_ranTask = m_currentTask != nullptr;
    if (CTask* task = m_currentTask) {
        const bool del = task->deleteAfterRun();
        task->run();
        if (del) delete task;
        setCurrentTask(nullptr);
    }
    return !queue.hasQuit() && wait;
}

CTaskQueue::CTaskQueue() : m_condition(&m_mutex) {}

CTaskQueue& CTaskQueue::instance() {
    static CTaskQueue* queue = new CTaskQueue();
    return *queue;
}

void CTaskQueue::push(CTask* task) {
    s32 waiting;
    {
        thread::CScopedLock lock(m_mutex);
        m_tasks.push_back(task);
        m_queued.store(m_tasks.size(), std::memory_order_release);
        m_pushCpu.store(sched_getcpu(), std::memory_order_relaxed);
        waiting = m_waiting;
    }
    // With several waiters every one re-checks: a single signal could wake a consumer the task
    // does not match. A lone waiter needs only a signal. Woken after the unlock, a waiter finds
    // the mutex free instead of sleeping on it again (the queue lives as long as the process, so
    // nothing is freed under the wake-up); one that begins to wait after the unlock sees the task.
    if (waiting > 1) m_condition.broadcast();
    else if (waiting == 1) m_condition.signal();
}

bool CTaskQueue::take(CTaskConsumer* consumer, bool wait) {
    thread::CScopedLock lock(m_mutex);
    if (m_quit) return false;
    if (wait && m_tasks.empty()) {
        // Looks for a push for a moment before sleeping, out of the lock and counted as waiting
        // (as an idle consumer is).
        ++m_waiting;
        m_takeCpu.store(sched_getcpu(), std::memory_order_relaxed);
        const bool look = elsewhere(m_pushCpu.load(std::memory_order_relaxed));
        m_mutex.unlock();
        const bool pushed = look && lookFor([this] {
            return m_queued.load(std::memory_order_acquire) > 0 || m_quit.load(std::memory_order_relaxed);
        });
        if (pushed) lockSoon(m_mutex);
        else m_mutex.lock();
        --m_waiting;
        if (m_quit) return false;
    }
    if (wait) {
        while (m_tasks.empty()) {
            ++m_waiting;
            m_condition.wait(1000);
            --m_waiting;
            if (m_quit) return false;
        }
    }
    const u32 id = consumer->id();
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if ((*it)->consumerMask() & id) {
            (*it)->m_runCpu.store(sched_getcpu(), std::memory_order_relaxed);
            m_takeCpu.store((*it)->m_runCpu.load(std::memory_order_relaxed), std::memory_order_relaxed);
            consumer->setCurrentTask(*it);
            m_tasks.erase(it);
            m_queued.store(m_tasks.size(), std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

bool CTaskQueue::isBusy() {
    thread::CScopedLock lock(m_mutex);
    if (!m_tasks.empty()) {
        m_condition.broadcast();
        return true;
    }
    return m_waiting != g_liveWorkerLoops.load();
}

void CTaskQueue::quit() {
    m_quit = true;
    {
        thread::CScopedLock lock(m_mutex);
        m_condition.broadcast();
    }
    if (thread::isMainThread()) joinWorkerThreads();
}

std::size_t CTaskQueue::queuedCount() {
    thread::CScopedLock lock(m_mutex);
    return m_tasks.size();
}

s32 CTaskQueue::waitingCount() {
    thread::CScopedLock lock(m_mutex);
    return m_waiting;
}

void CTaskQueue::reset() {
    joinWorkerThreads();
    thread::CScopedLock lock(m_mutex);
    m_tasks.clear();
    m_queued.store(0, std::memory_order_relaxed);
    m_quit = false;
}

s32 startWorkerThreads(s32 n) {
    if (n > kMaxWorkers) n = kMaxWorkers;
    if (n < 1) return n;
    for (s32 i = 0; i < n && g_workerCount < kMaxWorkers; ++i) {
        g_liveWorkerLoops.fetch_add(1);
        auto* t = new thread::CThread(new SWorkerLoop(new CWorkerTaskConsumer()));
        g_workers[g_workerCount++] = t;
        t->start();
    }
    return n;
}

s32 getWorkerThreadCount() { return g_liveWorkerLoops.load(); }

void joinWorkerThreads(u32 timeoutMs) {
    if (!CTaskQueue::instance().hasQuit()) return;
    for (s32 i = 0; i < g_workerCount; ++i) {
        thread::CThread* t = g_workers[i];
        timespec deadline{};
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += timeoutMs / 1000 + 1;
        if (pthread_timedjoin_np(t->getHandle(), nullptr, &deadline) == 0) {
            delete t;
        } else {
            // Still running a long task: let it finish on its own.
            t->detach();
        }
        g_workers[i] = nullptr;
    }
    g_workerCount = 0;
}

} // namespace zorvik::task
