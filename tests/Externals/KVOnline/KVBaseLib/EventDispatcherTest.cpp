// Dispatch to one delegate per event type, first registration wins, ownership of delegates,
// Clone of the library's events, and the blocking event queue.
#include "BaseLib/EventDispatcher.h"
#include "BaseLib/Log.h"
#include "BaseLib/ThreadSafeBlockQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace event_dispatcher_test {

using namespace KVBaseLib;

int g_wrappersAlive = 0;

// A wrapper that counts its instances and its calls.
class CountingWraper : public FuncWraper {
public:
    explicit CountingWraper(int* calls) : m_calls(calls) { ++g_wrappersAlive; }
    ~CountingWraper() override { --g_wrappersAlive; }
    void handle(EventDispatcher& sender, KVXEvent& e) override {
        ++*m_calls;
        lastSender = &sender;
        lastType = e.type;
    }
    EventDispatcher* lastSender = nullptr;
    int lastType = -1;

private:
    int* m_calls;
};

struct Listener {
    std::vector<int> seen;
    void OnEvent(EventDispatcher&, KVXEvent& e) { seen.push_back(e.type); }
};

TEST(EventDispatch, TableOfRegistrationsAndDispatches) {
    struct Case {
        const char* name;
        std::vector<int> registered;  // types given a delegate, in order
        int dispatched;
        bool expected;
        int firstCalls;  // calls reaching the first delegate of the dispatched type
    };
    const Case cases[] = {
        {"no delegate", {}, 0, false, 0},
        {"other type only", {1}, 0, false, 0},
        {"own type", {0}, 0, true, 1},
        {"second registration refused", {2, 2}, 2, true, 1},
        {"negative type", {-7}, -7, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> calls(c.registered.size(), 0);
        std::vector<CountingWraper*> wrappers;
        {
            EventDispatcher d;
            for (size_t i = 0; i < c.registered.size(); ++i) {
                auto* w = new CountingWraper(&calls[i]);
                wrappers.push_back(w);
                bool first = std::find(c.registered.begin(), c.registered.begin() + static_cast<long>(i),
                                       c.registered[i]) == c.registered.begin() + static_cast<long>(i);
                EXPECT_EQ(d.AddListener(c.registered[i], new Delegate(w)), first);
            }
            KVXEvent e(c.dispatched);
            EXPECT_EQ(d.Dispatch(e), c.expected);
            int reached = 0;
            for (size_t i = 0; i < c.registered.size(); ++i)
                if (c.registered[i] == c.dispatched && reached == 0) {
                    reached = calls[i];
                    EXPECT_EQ(wrappers[i]->lastSender, &d);
                    EXPECT_EQ(wrappers[i]->lastType, c.dispatched);
                }
            EXPECT_EQ(reached, c.firstCalls);
            int total = 0;
            for (int n : calls) total += n;
            EXPECT_EQ(total, c.firstCalls) << "only the first delegate of the type runs";
        }
        EXPECT_EQ(g_wrappersAlive, 0) << "the dispatcher deletes every delegate and wrapper it holds";
    }
}

TEST(EventDispatch, RefusedDelegateIsDeletedAtOnce) {
    EventDispatcher d;
    int firstCalls = 0, secondCalls = 0;
    ASSERT_TRUE(d.AddListener(3, new Delegate(new CountingWraper(&firstCalls))));
    EXPECT_EQ(g_wrappersAlive, 1);
    EXPECT_FALSE(d.AddListener(3, new Delegate(new CountingWraper(&secondCalls))));
    EXPECT_EQ(g_wrappersAlive, 1) << "the refused delegate and its wrapper are gone";
    EXPECT_FALSE(d.AddListener(4, nullptr));
    KVXEvent e(3);
    EXPECT_TRUE(d.Dispatch(e));
    EXPECT_TRUE(d.Dispatch(e));
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(secondCalls, 0);
}

TEST(EventDispatch, MemberListenersOutliveTheirDispatcher) {
    Listener a;
    {
        EventDispatcher d;
        EXPECT_TRUE(d.AddMemberListener(5, &a, &Listener::OnEvent));
        auto* manual = new Delegate();
        manual->wraper = new MemberFuncWraper<Listener>(&a, &Listener::OnEvent);
        EXPECT_TRUE(d.AddListener(6, manual));
        KVXEvent five(5), six(6), seven(7);
        EXPECT_TRUE(d.Dispatch(five));
        EXPECT_TRUE(d.Dispatch(six));
        EXPECT_FALSE(d.Dispatch(seven));
        EXPECT_EQ(d.GetDispatcherName(), "EventDispatcher");
    }
    EXPECT_EQ(a.seen, (std::vector<int>{5, 6}));
}

TEST(EventDispatch, ListenerMayDispatchFromInsideDispatch) {
    struct Chain {
        EventDispatcher d;
        std::vector<int> order;
        void First(EventDispatcher& sender, KVXEvent&) {
            order.push_back(1);
            KVXEvent next(2);
            sender.Dispatch(next);
        }
        void Second(EventDispatcher&, KVXEvent&) { order.push_back(2); }
    } chain;
    chain.d.AddMemberListener(1, &chain, &Chain::First);
    chain.d.AddMemberListener(2, &chain, &Chain::Second);
    KVXEvent e(1);
    EXPECT_TRUE(chain.d.Dispatch(e));
    EXPECT_EQ(chain.order, (std::vector<int>{1, 2}));
}

// An event of the services kind, which copies its own fields.
class FullEvent : public KVXEvent {
public:
    FullEvent(int t, std::string m) : KVXEvent(t), message(std::move(m)) {}
    KVXEvent* Clone() const override { return new FullEvent(type, message); }
    std::string message;
};

TEST(EventClone, LibraryEventsCloneBareAndServiceEventsCopyTheirFields) {
    LogEvent log;
    log.sender = "f[LINE:1]";
    log.errorMsg = "text";
    log.level = 5;
    std::unique_ptr<KVXEvent> logClone(log.Clone());
    EXPECT_EQ(logClone->type, 0);
    EXPECT_EQ(dynamic_cast<LogEvent*>(logClone.get()), nullptr) << "a bare KVXEvent, no subclass data";

    for (int type : {0, 1, 2, 5, -3}) {
        KVXEvent e(type);
        std::unique_ptr<KVXEvent> c(e.Clone());
        EXPECT_EQ(c->type, type);
    }

    FullEvent full(9, "reply");
    std::unique_ptr<KVXEvent> fullClone(full.Clone());
    auto* copy = dynamic_cast<FullEvent*>(fullClone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->type, 9);
    EXPECT_EQ(copy->message, "reply");
}

TEST(BlockQueue, TimeoutZeroNeverBlocksAndItemsComeInOrder) {
    ThreadSafeBlockQueue<KVXEvent*> q;
    KVXEvent* out = nullptr;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(q.Dequeue(out, 0), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(out, nullptr);

    KVXEvent a(1), b(2);
    q.Enqueue(&a);
    q.Enqueue(&b);
    EXPECT_EQ(q.Dequeue(out, 0), 0);
    EXPECT_EQ(out, &a);
    EXPECT_EQ(q.Dequeue(out, 0), 0);
    EXPECT_EQ(out, &b);
    EXPECT_EQ(q.Dequeue(out, 0), 1);
}

TEST(BlockQueue, WaitingConsumerWakesForAProducer) {
    ThreadSafeBlockQueue<int> q;
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        q.Enqueue(42);
    });
    int out = 0;
    EXPECT_EQ(q.Dequeue(out, 5), 0);
    EXPECT_EQ(out, 42);
    producer.join();
}

TEST(BlockQueue, SeveralProducersDeliverEveryItemInEachProducersOrder) {
    constexpr int kProducers = 4, kEach = 500;
    ThreadSafeBlockQueue<int> q;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&q, p] {
            for (int i = 0; i < kEach; ++i) q.Enqueue(p * kEach + i);
        });
    std::vector<int> last(kProducers, -1);
    int received = 0;
    while (received < kProducers * kEach) {
        int v = -1;
        ASSERT_EQ(q.Dequeue(v, 5), 0);
        int p = v / kEach;
        EXPECT_GT(v % kEach, last[p]) << "items of one producer keep their order";
        last[p] = v % kEach;
        ++received;
    }
    for (auto& t : producers) t.join();
    int v;
    EXPECT_EQ(q.Dequeue(v, 0), 1);
}

TEST(BlockQueue, DestroyingTheQueueLeavesTheEventsAllocated) {
    auto* e = new KVXEvent(4);
    {
        ThreadSafeBlockQueue<KVXEvent*> q;
        q.Enqueue(e);
    }
    EXPECT_EQ(e->type, 4);
    delete e;
}

}  // namespace event_dispatcher_test
