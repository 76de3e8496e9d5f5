// Reference counting, weak proxies, listener lists and the player's log.
#include "SwfTestSupport.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_object.h"
#include "swfplayer/event_id.h"
#include "swfplayer/listener.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/ref_counted.h"
#include "swfplayer/root.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace ref_counted_test {

using namespace swfplayer;

namespace {

// The constructor raises this count and the destructor lowers it, so a test can tell that an
// object was freed without touching its memory. It is shared by the file, so the tests that read
// it set it to zero first.
int g_alive = 0;

struct counted : ref_counted {
    counted() { g_alive++; }
    ~counted() override { g_alive--; }
};

} // namespace

TEST(RefCounted, CountStartsAtZeroAndTheLastDropFrees) {
    g_alive = 0;
    counted* c = new counted;
    // A new object has no owner yet. It needs an add_ref or a smart pointer before the first
    // drop_ref.
    EXPECT_EQ(c->get_ref_count(), 0);
    c->add_ref();
    c->add_ref();
    // drop_ref returns the count that is left. Two references go 2, 1, 0, and the drop that
    // reaches 0 deletes the object, so c must not be used after the second one.
    EXPECT_EQ(c->drop_ref(), 1);
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(c->drop_ref(), 0);
    EXPECT_EQ(g_alive, 0);
}

TEST(RefCounted, SmartPointerHoldsOneReferenceAndSwapsOnAssignment) {
    g_alive = 0;
    smart_ptr<counted> a(new counted);
    smart_ptr<counted> b(a);
    EXPECT_EQ(a->get_ref_count(), 2);
    // The raw pointer stays usable after the next assignment because b still holds the first
    // object.
    counted* first = a.get_ptr();
    a = new counted;
    EXPECT_EQ(first->get_ref_count(), 1);
    EXPECT_EQ(a->get_ref_count(), 1);
    // The count is 1 here, so an assignment that released the old pointer before taking the new
    // one would free the object it is about to keep.
    a = a.get_ptr(); // the same pointer changes nothing
    EXPECT_EQ(a->get_ref_count(), 1);
    // b held the last reference to the first object, so this frees it and leaves the one in a.
    b = nullptr;
    EXPECT_EQ(g_alive, 1);
    a = nullptr;
    EXPECT_EQ(g_alive, 0);
}

TEST(RefCounted, WeakPointerReadsNoneOnceTheObjectDiesAndItsProxyLivesOn) {
    counted* c = new counted;
    // The weak pointer adds no reference, so the object needs one of its own for drop_ref to take
    // it from 1 to 0.
    c->add_ref();
    weak_ptr<counted> w(c);
    // This raw pointer takes no reference to the proxy. It can still be read after the object's
    // death because w keeps the proxy alive.
    weak_proxy* proxy = c->get_weak_proxy();
    EXPECT_EQ(proxy->m_ref_count, 2); // the object's and the pointer's
    EXPECT_EQ(w.get_ptr(), c);
    c->drop_ref();
    // The proxy is read before w.get_ptr(): that call gives up the last reference to it, and
    // afterwards proxy points at freed memory.
    EXPECT_FALSE(proxy->is_alive());
    EXPECT_EQ(proxy->m_ref_count, 1);
    EXPECT_EQ(w.get_ptr(), nullptr); // releases the proxy
}

TEST(RefCounted, ResetWeakProxyCutsOlderWeakPointersOnly) {
    smart_ptr<counted> c(new counted);
    weak_ptr<counted> older(c.get_ptr());
    // The object gets a new proxy and the old one reads as dead. older therefore yields null
    // although the object is still alive, while newer binds to the new proxy.
    c->reset_weak_proxy();
    weak_ptr<counted> newer(c.get_ptr());
    EXPECT_EQ(older.get_ptr(), nullptr);
    EXPECT_EQ(newer.get_ptr(), c.get_ptr());
    EXPECT_EQ(c->get_ref_count(), 1);
}

TEST(RefCounted, WeakPointerAssignmentTakesTheNewObjectsProxy) {
    smart_ptr<counted> a(new counted);
    smart_ptr<counted> b(new counted);
    weak_ptr<counted> w(a.get_ptr());
    w = b.get_ptr();
    // A count of 1 is the object's own reference to its proxy. While w points at the object the
    // count is 2, so the two checks show that w left a's proxy and joined b's.
    EXPECT_EQ(a->get_weak_proxy()->m_ref_count, 1);
    EXPECT_EQ(b->get_weak_proxy()->m_ref_count, 2);
    w = nullptr;
    EXPECT_EQ(b->get_weak_proxy()->m_ref_count, 1);
    EXPECT_EQ(w.get_ptr(), nullptr);
}

TEST(PlayerLog, LongMessagesAreCutTo499Characters) {
    swftest::LogRecorder log;
    // 600 characters are past the limit, so 499 arrive. The short message after it shows that the
    // arguments are formatted and that the cut does not carry over.
    const std::string text(600, 'x');
    log_error("%s", text.c_str());
    log_msg("trace %d", 7);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.lines()[0].error);
    EXPECT_EQ(log.lines()[0].text, std::string(499, 'x'));
    EXPECT_FALSE(log.lines()[1].error);
    EXPECT_EQ(log.lines()[1].text, "trace 7");
}

TEST(PlayerLog, NoHandlerStopsLoggingAndTheStandardHandlerSplitsStreams) {
    {
        swftest::LogRecorder log;
        // The recorder is still in scope, so its empty list shows that the message went nowhere.
        set_log_callback(nullptr);
        log_error("lost\n");
        EXPECT_TRUE(log.lines().empty());
    }
    set_log_callback(standard_log_handler);
    // Both streams are captured at the same time, so a message sent to the wrong one fails both
    // comparisons.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    log_error("to stderr %d\n", 1);
    log_msg("to stdout\n");
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // The callback is global and would stay in place for the tests that run later.
    set_log_callback(nullptr);
    EXPECT_EQ(err, "to stderr 1\n");
    EXPECT_EQ(out, "to stdout\n");
}

namespace {

// A script object that counts the events and advances it receives.
struct probe : as_object {
    // A null player is enough for the tests of the list itself. The broadcast test passes a real
    // one, because there the player's root decides whether members are called.
    explicit probe(player* p = nullptr) : as_object(p) {}
    // The id is recorded before on_event runs, since the callback may change the list or drop the
    // last outside reference to this object.
    bool handle_event(const event_id& ev) override {
        events.push_back(ev.m_id);
        if (on_event) on_event(this);
        return true;
    }
    void advance(float dt) override { advanced += dt; }
    void mark_reachable() override { marked++; }
    std::vector<int> events;
    float advanced = 0;
    int marked = 0;
    // Empty unless a test sets it. It runs inside handle_event, which lets a test act in the
    // middle of a notification.
    std::function<void(probe*)> on_event;
};

} // namespace

TEST(Listener, AddingTheSameObjectTwiceKeepsOneEntry) {
    smart_ptr<probe> a(new probe);
    listener l;
    l.add(a.get_ptr());
    l.add(a.get_ptr());
    // Null is ignored and takes up no slot.
    l.add(nullptr);
    EXPECT_EQ(l.size(), 1);
    EXPECT_EQ(l.slot_count(), 1);
}

TEST(Listener, RemovedEntryIsReusedByTheNextAdd) {
    smart_ptr<probe> a(new probe), b(new probe), c(new probe);
    listener l;
    l.add(a.get_ptr());
    l.add(b.get_ptr());
    // Removing a leaves its slot empty and b where it was. c then takes slot 0, so positions do
    // not follow the order of adding.
    l.remove(a.get_ptr());
    EXPECT_EQ(l.size(), 1);
    l.add(c.get_ptr());
    EXPECT_EQ(l.slot_count(), 2);
    EXPECT_EQ(l.at(0), c.get_ptr());
    EXPECT_EQ(l.at(1), b.get_ptr());
}

TEST(Listener, DeadEntriesAreSkippedByIndexAndName) {
    smart_ptr<probe> a(new probe), b(new probe), c(new probe);
    listener l;
    l.add(a.get_ptr());
    l.add(b.get_ptr());
    l.add(c.get_ptr());
    // The list holds no strong reference, so this frees the object. The slots are now dead, b, c,
    // and at() counts live entries: 0 gives b, 1 gives c, and an index outside them gives null.
    a = nullptr; // dies
    EXPECT_EQ(l.size(), 2);
    EXPECT_EQ(l.at(0), b.get_ptr());
    EXPECT_EQ(l.at(1), c.get_ptr());
    EXPECT_EQ(l.at(2), nullptr);
    EXPECT_EQ(l.at(-1), nullptr);
    // The name is read as a number. "1" is the second live entry, and text that is no number
    // counts as 0, the first.
    EXPECT_EQ(l.get_by_name("1"), c.get_ptr());
    EXPECT_EQ(l.get_by_name("nonsense"), b.get_ptr());
}

TEST(Listener, NotifyAndAdvanceReachEveryLiveEntryOnACopy) {
    smart_ptr<probe> a(new probe), b(new probe), late(new probe);
    listener l;
    l.add(a.get_ptr());
    l.add(b.get_ptr());
    // The first handler removes the second listener and adds another: the walk still calls the
    // second (it works on a copy) and not the new one.
    a->on_event = [&](probe*) {
        l.remove(b.get_ptr());
        l.add(late.get_ptr());
    };
    l.notify(event_id(event_id::ENTER_FRAME));
    EXPECT_EQ(a->events, (std::vector<int>{event_id::ENTER_FRAME}));
    EXPECT_EQ(b->events, (std::vector<int>{event_id::ENTER_FRAME}));
    EXPECT_TRUE(late->events.empty());

    // The list as the handler left it is used now: a and late advance, the removed b does not.
    l.advance(0.25f);
    EXPECT_FLOAT_EQ(a->advanced, 0.25f);
    EXPECT_FLOAT_EQ(b->advanced, 0.0f);
    EXPECT_FLOAT_EQ(late->advanced, 0.25f);

    l.mark_reachable();
    EXPECT_EQ(a->marked, 1);
    EXPECT_EQ(late->marked, 1);
}

TEST(Listener, HandlerThatDropsTheLastReferenceToItselfIsHeldForTheCall) {
    listener l;
    probe* p = new probe;
    smart_ptr<probe> holder(p);
    l.add(p);
    // holder has the only strong reference. Without one held by notify, the probe and the function
    // now running in it would be destroyed in mid-call.
    p->on_event = [&](probe*) { holder = nullptr; };
    l.notify(event_id(event_id::LOAD));
    EXPECT_EQ(l.size(), 0); // gone after the call
}

TEST(Listener, EnumeratePushesLivePositions) {
    smart_ptr<probe> a(new probe), b(new probe), c(new probe);
    listener l;
    l.add(a.get_ptr());
    l.add(b.get_ptr());
    l.add(c.get_ptr());
    // The positions pushed are those among the live entries, 0 and 1 for a and c, not the slots 0
    // and 2.
    b = nullptr;
    as_environment env(nullptr);
    l.enumerate(&env);
    ASSERT_EQ(env.stack_size(), 2);
    EXPECT_EQ(env.bottom(0).to_number(), 0);
    EXPECT_EQ(env.bottom(1).to_number(), 1);
}

namespace {
int g_calls = 0;
void count_call(const fn_call& fn) {
    // Adding the first argument to the call count lets one number show both that the call was made
    // and that its argument arrived.
    g_calls++;
    if (fn.nargs > 0) g_calls += static_cast<int>(fn.arg(0).to_number());
}
} // namespace

TEST(Listener, BroadcastCallsTheNamedMemberOnlyWithALiveRoot) {
    smart_ptr<player> p(new player);
    smart_ptr<probe> a(new probe(p.get_ptr())), b(new probe(p.get_ptr()));
    as_value method;
    method.set_native_function(count_call);
    a->set_member("onChanged", method);
    listener l;
    l.add(a.get_ptr());
    l.add(b.get_ptr()); // has no such member

    as_environment env(p.get_ptr());
    // The argument is pushed before fn is built, because fn takes the stack's top index as the
    // place of its one argument.
    env.push(as_value(10));
    as_value result;
    fn_call fn(&result, nullptr, nullptr, &env, 1, env.get_top_index(), "broadcastMessage");
    g_calls = 0;
    EXPECT_EQ(l.broadcast("onChanged", fn), 0);
    EXPECT_EQ(g_calls, 0); // no root yet

    smart_ptr<root> r(new root(p.get_ptr(), nullptr));
    p->set_root(r.get_ptr());
    // The member was set as "onChanged", so the lookup ignores case. The total is 1 for the call
    // plus 10 for the argument; b has no such member and adds nothing.
    l.broadcast("onchanged", fn);
    EXPECT_EQ(g_calls, 11);
    env.drop(1);
    p->set_root(nullptr);
    r = nullptr;
    a = nullptr;
    b = nullptr;
    p = nullptr;
}

}  // namespace ref_counted_test
