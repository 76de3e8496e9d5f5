// Process-buffer arena against malloc, and the engine task queue against a
// plain condition-variable queue.
#include "zorvikMemory.h"
#include "zorvikTask.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

using namespace zorvik;

// Runs the same pattern on both sides of each pair, so the times can be compared directly. The
// memory pair takes eight blocks of one size and gives them back last first. The queue pair hands
// one job to one worker and waits for it before pushing the next, which times a round trip and not
// throughput.
static void BM_ArenaStack(benchmark::State& state) {
    memory::SProcessBufferHeap heap;
    heap.resize(1 << 20);
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    void* blocks[8];
    for (auto _ : state) {
        for (auto& b : blocks) b = heap.alloc(n);
        for (int i = 7; i >= 0; --i) heap.release(blocks[i]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ArenaStack)->Arg(16)->Arg(256)->Arg(4096);

static void BM_MallocStack(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    void* blocks[8];
    for (auto _ : state) {
        for (auto& b : blocks) {
            b = std::malloc(n);
            // Makes the pointer count as used, so the compiler cannot remove the malloc and free
            // pair.
            benchmark::DoNotOptimize(b);
        }
        for (int i = 7; i >= 0; --i) std::free(blocks[i]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MallocStack)->Arg(16)->Arg(256)->Arg(4096);

namespace {
struct Nop : task::SFunction {
    void run() override { benchmark::ClobberMemory(); }
};

// The reference: a mutex, a condition variable and a deque of closures.
class CvQueue {
public:
    // Threads start in the constructor body, when all members, including m_quit declared last, are
    // already initialised.
    explicit CvQueue(int workers) {
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] {
                for (;;) {
                    std::function<void()> f;
                    {
                        std::unique_lock<std::mutex> l(m_mutex);
                        m_cv.wait(l, [this] { return m_quit || !m_q.empty(); });
                        // Quitting needs an empty queue as well, so jobs pushed before the
                        // destructor ran are still carried out.
                        if (m_quit && m_q.empty()) return;
                        f = std::move(m_q.front());
                        m_q.pop_front();
                    }
                    // The job runs after the lock's scope has ended, so other threads can push or
                    // pop meanwhile.
                    f();
                }
            });
    }
    ~CvQueue() {
        {
            // The flag changes under the mutex; otherwise a worker that had just tested the
            // condition could miss the notification and sleep on, and join would hang.
            std::lock_guard<std::mutex> l(m_mutex);
            m_quit = true;
        }
        m_cv.notify_all();
        for (auto& t : m_threads) t.join();
    }
    void push(std::function<void()> f) {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_q.push_back(std::move(f));
        }
        m_cv.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_q;
    std::vector<std::thread> m_threads;
    bool m_quit = false;
};
} // namespace

static void BM_TaskQueuePushWait(benchmark::State& state) {
    task::CTaskQueue::instance().reset();
    task::startWorkerThreads(1);
    for (auto _ : state) {
        task::CFunctionTask t(new Nop, task::WorkerConsumerMask, false);
        t.push();
        t.wait(0);
    }
    task::CTaskQueue::instance().quit();
    task::CTaskQueue::instance().reset();
}
// Wall time is used because the work happens partly on the worker, and the CPU time of a waiting
// thread would leave that out.
BENCHMARK(BM_TaskQueuePushWait)->UseRealTime();

static void BM_CvQueuePushWait(benchmark::State& state) {
    CvQueue q(1);
    for (auto _ : state) {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        q.push([&] {
            // The job notifies while holding the lock: cv lives on the waiter's stack, and the
            // waiter cannot leave wait and destroy it until the lock is released.
            std::lock_guard<std::mutex> l(m);
            done = true;
            cv.notify_one();
        });
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return done; });
    }
}
BENCHMARK(BM_CvQueuePushWait)->UseRealTime();
