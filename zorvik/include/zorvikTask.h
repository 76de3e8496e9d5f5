// The process-wide task queue, its consumers and the worker threads.
#pragma once

#include "zorvikThread.h"

#include <atomic>
#include <vector>

namespace zorvik::task {

struct SFunction {
    virtual ~SFunction() = default;
    virtual void run() = 0;
};

class CTask {
public:
    explicit CTask(u32 consumerMask = 0xFFFFFFFFu, bool deleteAfterRun = false);
    virtual ~CTask();
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    virtual void push();
    // 0 waits without time-out; true when the task has finished.
    virtual bool wait(u32 milliseconds = 0);
    virtual u32 consumerMask() const { return m_consumerMask; }
    virtual bool deleteAfterRun() const { return m_deleteAfterRun; }
    virtual void run() = 0;
    virtual void onFinished() {}

    bool isFinished();
    // Registers a task that waits for this one (its pending count rises by one).
    void addDependent(CTask* dependent);
    s32 pendingPrerequisites() const { return m_pendingPrerequisites; }

protected:
    // End of run: onFinished, dependants released, the finish signal.
    void finish();

private:
    u32 m_consumerMask;
    s32 m_pendingPrerequisites = 0;
    std::vector<CTask*> m_dependents;
    thread::CMutex m_mutex;
    thread::CCondition m_condition;
    bool m_deleteAfterRun;
    // Set under the mutex; read without it by a waiter that looks before it sleeps.
    std::atomic<bool> m_finished{false};
    // Waiters asleep on the condition (under the mutex): the finish signals one, broadcasts to more.
    s32 m_sleepers = 0;
    // The processor of the consumer that took the task (-1 before), for the waiter's look.
    std::atomic<int> m_runCpu{-1};
    friend class CTaskQueue;
};

// A task that runs an owned functor.
class CFunctionTask : public CTask {
public:
    CFunctionTask(SFunction* function, u32 consumerMask, bool deleteAfterRun);
    ~CFunctionTask() override;
    void run() override;
    SFunction* function() const { return m_function; }

private:
    SFunction* m_function;
};

extern volatile u32 WorkerConsumerMask;
extern volatile u32 MainThreadConsumerMask;

class CTaskConsumer {
public:
    virtual ~CTaskConsumer();
    CTaskConsumer(const CTaskConsumer&) = delete;
    CTaskConsumer& operator=(const CTaskConsumer&) = delete;

    virtual void setCurrentTask(CTask* task) { m_currentTask = task; }
    // Takes and runs at most one task; true while the queue runs and wait was asked.
    virtual bool process(bool wait);

    u32 id() const { return m_id; }
    CTask* currentTask() const { return m_currentTask; }
    // Whether the last process took and ran a task.
    bool ranTask() const { return m_ranTask; }

protected:
    explicit CTaskConsumer(volatile u32* kindMask);

private:
    u32 m_id = 0;
    CTask* m_currentTask = nullptr;
    volatile u32* m_kindMask;
    bool m_ranTask = false;
};

class CWorkerTaskConsumer : public CTaskConsumer {
public:
    CWorkerTaskConsumer() : CTaskConsumer(&WorkerConsumerMask) {}

protected:
    explicit CWorkerTaskConsumer(volatile u32* kindMask) : CTaskConsumer(kindMask) {}
};

class CMainThreadTaskConsumer : public CWorkerTaskConsumer {
public:
    CMainThreadTaskConsumer() : CWorkerTaskConsumer(&MainThreadConsumerMask) {}
};

class CTaskQueue {
public:
    static CTaskQueue& instance();

    void push(CTask* task);
    // Gives the consumer the oldest task its id matches (see the consumer's process).
    bool take(CTaskConsumer* consumer, bool wait);
    // True while tasks are queued or not every worker is waiting.
    bool isBusy();
    void quit();
    bool hasQuit() const { return m_quit.load(); }
    std::size_t queuedCount();
    s32 waitingCount();

    // Clears quit and the queue so a new set of workers can be started (tests, restart).
    void reset();
    // The processor of the last consumer that took a task or began to wait; -1 before any.
    int lastTakeCpu() const { return m_takeCpu.load(std::memory_order_relaxed); }

private:
    CTaskQueue();
    // Read without the lock by the worker loops and by consumers that look before they sleep; a
    // line of their own, so looking does not pull the mutex's line from a pushing thread.
    alignas(64) std::atomic<bool> m_quit{false};
    // The number of queued tasks, written under the mutex.
    std::atomic<std::size_t> m_queued{0};
    // The processors of the last push and of the last consumer that took or waited (-1 before):
    // looking before sleeping only pays while the other side runs on another processor.
    std::atomic<int> m_pushCpu{-1};
    std::atomic<int> m_takeCpu{-1};
    alignas(64) std::vector<CTask*> m_tasks;
    thread::CMutex m_mutex;
    thread::CCondition m_condition;
    s32 m_waiting = 0;
};

// Starts min(n, 16) worker threads; returns their number.
s32 startWorkerThreads(s32 n);
// Number of worker threads started and still running their loop.
s32 getWorkerThreadCount();
// Waits (bounded) for every worker loop to end after quit, joining the threads.
void joinWorkerThreads(u32 timeoutMs = 2000);

// Runs fn on the main thread: directly there, else as a main-thread task waited for.
template <typename F>
void runOnMainThread(F&& fn) {
    if (thread::isMainThread()) {
        fn();
        return;
    }
    struct Fn final : SFunction {
        F& f;
        explicit Fn(F& f_) : f(f_) {}
        void run() override { f(); }
    };
    CFunctionTask task(new Fn(fn), MainThreadConsumerMask, false);
    task.push();
    task.wait(0);
}

} // namespace zorvik::task
