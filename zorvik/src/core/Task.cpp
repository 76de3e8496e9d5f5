#include "zorvikTask.h"
#include "os.h"

#include <atomic>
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

} // namespace

CTask::CTask(u32 consumerMask, bool deleteAfterRun)
    : m_consumerMask(consumerMask), m_condition(&m_mutex), m_deleteAfterRun(deleteAfterRun) {}

CTask::~CTask() = default;

void CTask::push() { CTaskQueue::instance().push(this); }

bool CTask::wait(u32 milliseconds) {
    thread::CScopedLock lock(m_mutex);
    if (milliseconds == 0) {
        while (!m_finished) m_condition.wait(0);
        return true;
    }
    const u32 startTime = os::Timer::getRealTime();
    while (!m_finished) {
        const u32 elapsed = os::Timer::getRealTime() - startTime;
        if (elapsed >= milliseconds) break;
        m_condition.wait(milliseconds - elapsed);
    }
    return m_finished;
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
    m_finished = true;
    m_condition.broadcast();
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
    {
        thread::CScopedLock lock(m_mutex);
        m_tasks.push_back(task);
    }
    // Every waiter re-checks: a single signal could wake a consumer the task does not match.
    // Woken after the unlock, a waiter finds the mutex free instead of sleeping on it again (the
    // queue lives as long as the process, so nothing is freed under the wake-up).
    m_condition.broadcast();
}

bool CTaskQueue::take(CTaskConsumer* consumer, bool wait) {
    thread::CScopedLock lock(m_mutex);
    if (m_quit) return false;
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
            consumer->setCurrentTask(*it);
            m_tasks.erase(it);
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
