/*
 * Exercises the process-wide task queue together with the thread and condition wrappers it builds
 * on. A task carries a function and a mask; push queues it, and a consumer whose kind matches the
 * mask takes it in process, runs it and marks it finished, which ends a wait on it. Tasks for the
 * main thread run only when a test calls process on a main thread consumer. The queue is shared by
 * all tests, so the fixture quits it, which joins the workers, and resets it before the next test.
 */
#include "os.h"
#include "zorvikTask.h"
#include "zorvikThread.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace task_queue_test {

using namespace zorvik;
using namespace zorvik::task;

namespace {

// Results go to atomics owned by the test, since the tests hand the function object to its task
// and do not delete it.
struct CountFn : SFunction {
    std::atomic<int>* counter;
    std::atomic<bool>* onMain;
    explicit CountFn(std::atomic<int>* c, std::atomic<bool>* m = nullptr) : counter(c), onMain(m) {}
    void run() override {
        // Written before the counter, so a test that sees the new count also sees the right thread
        // flag.
        if (onMain) *onMain = thread::isMainThread();
        ++*counter;
    }
};

// Every test leaves the queue quit, its workers joined and the queue reset.
class TaskQueueTest : public testing::Test {
protected:
    void SetUp() override { CTaskQueue::instance().reset(); }
    void TearDown() override {
        // Quit comes first, so no worker is still using the queue while it is reset.
        CTaskQueue::instance().quit();
        CTaskQueue::instance().reset();
    }
    // A hang guard only: workers on a loaded machine run late, never wrong.
    static bool waitUntil(const std::function<bool()>& pred, int ms = 30000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One last look, in case the condition became true during the final sleep.
        return pred();
    }
};

TEST_F(TaskQueueTest, StartWorkerThreadsClampsToSixteen) {
    EXPECT_EQ(startWorkerThreads(0), 0);
    EXPECT_EQ(getWorkerThreadCount(), 0);
    EXPECT_EQ(startWorkerThreads(20), 16);
    EXPECT_EQ(getWorkerThreadCount(), 16);
    // Workers become idle some time after they are started, so this is polled.
    EXPECT_TRUE(waitUntil([] { return !CTaskQueue::instance().isBusy(); })) << "all sixteen idle";
    CTaskQueue::instance().quit();
    EXPECT_EQ(getWorkerThreadCount(), 0) << "quit wakes and joins the workers";
}

TEST_F(TaskQueueTest, MainThreadTasksRunOnePerProcessInPushOrder) {
    CMainThreadTaskConsumer mainConsumer;
    std::atomic<int> a{0}, b{0};
    std::atomic<bool> onMain{false};
    // The last argument hands the task over to be deleted after its run, so ta and tb must not be
    // touched after process. The tasks on the stack in other tests pass false.
    auto* ta = new CFunctionTask(new CountFn(&a, &onMain), MainThreadConsumerMask, true);
    auto* tb = new CFunctionTask(new CountFn(&b), MainThreadConsumerMask, true);
    ta->push();
    tb->push();
    // A task does run in this call; the false result does not mean that the queue was empty.
    EXPECT_FALSE(mainConsumer.process(false)) << "no wait: false";
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0) << "one task per step";
    EXPECT_TRUE(onMain);
    mainConsumer.process(false);
    EXPECT_EQ(b, 1);
    mainConsumer.process(false);
    EXPECT_EQ(CTaskQueue::instance().queuedCount(), 0u);
}

TEST_F(TaskQueueTest, WorkerDoesNotTakeMainThreadTasks) {
    CMainThreadTaskConsumer mainConsumer;
    startWorkerThreads(1);
    std::atomic<int> n{0};
    CFunctionTask t(new CountFn(&n), MainThreadConsumerMask, false);
    t.push();
    // Gives the worker time to take the task wrongly. The mask has to keep it away.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(CTaskQueue::instance().isBusy()) << "queued task keeps the queue busy";
    mainConsumer.process(false);
    EXPECT_TRUE(t.wait(1000));
    EXPECT_EQ(n, 1);
}

TEST_F(TaskQueueTest, BusyWhileTheWorkerRunsATask) {
    startWorkerThreads(1);
    ASSERT_TRUE(waitUntil([] { return !CTaskQueue::instance().isBusy(); })) << "idle worker, empty queue";
    std::atomic<bool> release{false};
    struct Block : SFunction {
        std::atomic<bool>* release;
        void run() override {
            while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    auto* fn = new Block;
    fn->release = &release;
    CFunctionTask t(fn, WorkerConsumerMask, false);
    t.push();
    // An empty queue with the function still blocked means the worker holds the task, so the busy
    // state below can only come from the running worker.
    ASSERT_TRUE(waitUntil([] { return CTaskQueue::instance().queuedCount() == 0; }));
    EXPECT_TRUE(CTaskQueue::instance().isBusy());
    release = true;
    EXPECT_TRUE(t.wait(2000));
    // The task counts as finished before its worker is idle again, so this is polled as well.
    EXPECT_TRUE(waitUntil([] { return !CTaskQueue::instance().isBusy(); }));
}

TEST_F(TaskQueueTest, ProcessReturnsFalseSoonAfterQuit) {
    std::atomic<bool> returned{false};
    std::thread t([&] {
        CWorkerTaskConsumer c;
        while (c.process(true)) {
        }
        returned = true;
    });
    // Lets the consumer enter its blocking wait, so that quit has to end a wait already under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto start = std::chrono::steady_clock::now();
    CTaskQueue::instance().quit();
    t.join();
    EXPECT_TRUE(returned);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1100));
}

TEST_F(TaskQueueTest, TenThousandPushAndWaitLoseNoFinish) {
    startWorkerThreads(2);
    std::atomic<int> n{0};
    for (int i = 0; i < 10000; ++i) {
        // The task lives on the stack and dies as soon as wait returns, so the worker must not
        // touch it after signalling the finish. Many short rounds also hit the moment between the
        // finish and the start of the wait.
        CFunctionTask t(new CountFn(&n), WorkerConsumerMask, false);
        t.push();
        ASSERT_TRUE(t.wait(5000)) << "task " << i;
    }
    EXPECT_EQ(n, 10000);
}

TEST_F(TaskQueueTest, WaitSeesAFinishThatHappenedBefore) {
    CMainThreadTaskConsumer mainConsumer;
    std::atomic<int> n{0};
    CFunctionTask t(new CountFn(&n), MainThreadConsumerMask, false);
    t.push();
    mainConsumer.process(false);
    EXPECT_TRUE(t.isFinished());
    // The finish is stored as a state, not only signalled, so a waiter that comes late does not
    // miss it.
    EXPECT_TRUE(t.wait(0)) << "must not block";
}

TEST_F(TaskQueueTest, TimedWaitOnAnUnfinishedTaskTimesOut) {
    std::atomic<int> n{0};
    CFunctionTask t(new CountFn(&n), 0, false); // no consumer matches mask 0
    t.push();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(t.wait(150));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
}

TEST_F(TaskQueueTest, RunOnMainThreadFromAWorker) {
    CMainThreadTaskConsumer mainConsumer;
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Blocks this thread until the main thread has run the function, which keeps the captured
        // references valid. The loop below has to keep processing, or both threads would hang.
        runOnMainThread([&] { ranOnMain = thread::isMainThread(); });
        done = true;
    });
    while (!done) {
        mainConsumer.process(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_TRUE(ranOnMain);
    bool direct = false;
    // On the main thread the function runs at once; queued, it would wait for a process call that
    // this thread is not making.
    runOnMainThread([&] { direct = true; });
    EXPECT_TRUE(direct);
}

TEST_F(TaskQueueTest, ConsumerIdsAreDistinctBitsReturnedOnDestruction) {
    std::vector<CWorkerTaskConsumer*> all;
    u32 seen = 0;
    for (int i = 0; i < 40; ++i) all.push_back(new CWorkerTaskConsumer());
    int zeros = 0;
    for (auto* c : all) {
        if (c->id() == 0) ++zeros;
        else {
            // No two consumers may share a bit while both are alive.
            EXPECT_EQ(seen & c->id(), 0u);
            seen |= c->id();
        }
    }
    // 40 consumers for 32 bits leave at least 8 without one, and those get the id 0.
    EXPECT_GE(zeros, 8) << "the pool has 32 bits";
    for (auto* c : all) delete c;
    CWorkerTaskConsumer fresh;
    // Holds only if no other consumer is alive, which the joined workers of earlier tests ensure.
    EXPECT_EQ(fresh.id(), 1u) << "lowest free bit after all were returned";
}

TEST(Condition, TimedWaitWithoutSignalTimesOut) {
    thread::CMutex m;
    thread::CCondition c(&m);
    // The wait needs the mutex held. It gives it up while sleeping and takes it again before
    // returning, so the unlock below is still due.
    m.lock();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(c.wait(150));
    m.unlock();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
}

TEST(Thread, StartRunsTheFunctionAndJoinFinishes) {
    std::atomic<int> n{0};
    struct Fn : SFunction {
        std::atomic<int>* n;
        void run() override { ++*n; }
    };
    auto* fn = new Fn;
    fn->n = &n;
    auto* t = new thread::CThread(fn);
    // The new thread reaches its waiting state in its own time, and start is called only after
    // that.
    qxtest::waitUntil([&] { return t->getState() == thread::ETS_WAITING_TO_START; });
    EXPECT_EQ(t->getState(), thread::ETS_WAITING_TO_START);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(n, 0) << "suspended until start";
    EXPECT_TRUE(t->applyPriority()) << "no real-time policy: nothing to change";
    EXPECT_TRUE(t->start());
    EXPECT_TRUE(t->join());
    EXPECT_EQ(n, 1);
    EXPECT_EQ(t->getState(), thread::ETS_FINISHED);
    EXPECT_EQ(t->stackSizeHint(), 1048576u);
    delete t;
}

TEST(Thread, RecordsAreMadeOnFirstUseAndKnowTheMainThread) {
    EXPECT_TRUE(thread::isMainThread());
    thread::CThread* mine = thread::getCurrentThread();
    EXPECT_EQ(mine, thread::getCurrentThread());
    thread::CThread* other = nullptr;
    bool otherIsMain = true;
    std::thread t([&] {
        other = thread::getCurrentThread();
        otherIsMain = thread::isMainThread();
        // A thread not made through CThread still gets a record, already started, with normal
        // priority and -1 as builder index.
        EXPECT_EQ(other->getState(), thread::ETS_STARTED);
        EXPECT_EQ(other->getPriority(), thread::ETP_NORMAL);
        EXPECT_EQ(other->m_builderIndex, -1);
    });
    t.join();
    // Only the addresses are compared, because the other thread has ended and its record may be
    // gone.
    EXPECT_NE(other, mine);
    EXPECT_FALSE(otherIsMain);
}

} // namespace

}  // namespace task_queue_test
