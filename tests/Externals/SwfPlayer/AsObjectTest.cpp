#include "AsObjectTestSupport.h"
#include "SwfTestSupport.h"

#include "swfplayer/as_native.h"
#include "swfplayer/event_id.h"
#include "swfplayer/string_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace as_object_test {

using namespace swfplayer;
using namespace astest;

namespace {

struct tracked_object : as_object {
    tracked_object(player* p, int* destroyed) : as_object(p), m_destroyed(destroyed) {}
    ~tracked_object() override { (*m_destroyed)++; }
    int* m_destroyed;
};

std::vector<std::string> enumerated(as_object* obj, as_environment* env) {
    int before = env->stack_size();
    obj->enumerate(env);
    std::vector<std::string> names;
    while (env->stack_size() > before) names.push_back(env->pop().to_string());
    return names;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    for (const std::string& s : list)
        if (s == item) return true;
    return false;
}

void some_native(const fn_call& fn) { fn.result->set_string("native"); }

class AsObject : public ::testing::Test {
protected:
    void SetUp() override {
        recorded_calls().clear();
        preset_result().set_undefined();
        register_object_methods();
        register_function_methods();
    }
    void TearDown() override {
        clear_native_tables();
        recorded_calls().clear();
        preset_result().set_undefined();
    }

    smart_ptr<player> m_player{new player};
    as_environment m_env{m_player.get_ptr()};
    as_object* make() { return new as_object(m_player.get_ptr()); }
};

} // namespace

TEST_F(AsObject, MemberNamesIgnoreLetterCase) {
    as_object* obj = make();
    obj->set_member("Foo", as_value(1));
    as_value out;
    EXPECT_TRUE(obj->get_member("foo", &out));
    EXPECT_EQ(out.to_number(), 1);
    obj->set_member("FOO", as_value(2));
    EXPECT_EQ(obj->get_members()->size(), 1);
    EXPECT_TRUE(obj->get_member("fOO", &out));
    EXPECT_EQ(out.to_number(), 2);
    EXPECT_TRUE(call_native(as_object_has_own_property, obj, {as_value("FOO")}, &m_env).to_bool());
    EXPECT_FALSE(call_native(as_object_has_own_property, obj, {as_value("bar")}, &m_env).to_bool());
}

TEST_F(AsObject, MemberKeysAreInternedInTheirPlayersTable) {
    as_object* obj = make();
    obj->set_member("someMember", as_value(1));
    const rt_string* key = obj->get_members()->begin()->first.m_name;
    EXPECT_TRUE(key->is_constant());
    EXPECT_EQ(key, m_player->get_string_table()->find("someMember"));

    smart_ptr<as_object> loose(new as_object(nullptr));
    loose->set_member("looseMember", as_value(1));
    EXPECT_EQ(loose->get_members()->begin()->first.m_name, get_global_string_table()->find("looseMember"));
}

TEST_F(AsObject, ObjectsOfAPlayerAreHeldByItsHeap) {
    int heap = m_player->get_heap_size();
    as_object* obj = make();
    EXPECT_EQ(m_player->get_heap_size(), heap + 1);
    EXPECT_EQ(obj->get_ref_count(), 1);
    EXPECT_EQ(obj->get_player(), m_player.get_ptr());
    EXPECT_EQ(obj->get_global(), m_player->get_global());
}

TEST_F(AsObject, RegisteredNativeAnswersOnEveryObjectAndHidesMembers) {
    register_native_function("playSound", some_native);
    as_object* a = make();
    as_object* b = make();
    a->set_member("playSound", as_value(5));
    as_value out;
    for (as_object* obj : {a, b}) {
        EXPECT_TRUE(obj->get_member("PLAYSOUND", &out));
        EXPECT_TRUE(out.is_function());
    }
    // The member was still written; only the lookup is hidden.
    EXPECT_TRUE(a->has_own_member("playSound"));
}

TEST_F(AsObject, RegisteringANativeTwiceKeepsOneEntryWithTheSecondFunction) {
    register_native_function("playSound", some_native);
    register_native_function("PlaySound", record_call);
    as_object* obj = make();
    as_value fn;
    ASSERT_TRUE(obj->get_member("playsound", &fn));
    as_value result;
    call_method(&result, fn, &m_env, obj, 0, m_env.get_top_index(), "playSound");
    EXPECT_EQ(recorded_calls().size(), 1u);
}

TEST_F(AsObject, LookupWalksThePrototypeChain) {
    as_object* base = make();
    as_object* mid = make();
    as_object* obj = make();
    base->set_member("deep", as_value("base"));
    mid->set_proto(base);
    obj->set_proto(mid);
    as_value out;
    EXPECT_TRUE(obj->get_member("DEEP", &out));
    EXPECT_STREQ(out.to_string(), "base");
    EXPECT_FALSE(obj->get_member("missing", &out));
    // Writes stay on the object itself.
    obj->set_member("deep", as_value("own"));
    base->get_member("deep", &out);
    EXPECT_STREQ(out.to_string(), "base");
}

TEST_F(AsObject, PrototypeLoopEndsTheLookup) {
    as_object* a = make();
    as_object* b = make();
    a->set_proto(b);
    b->set_proto(a);
    EXPECT_FALSE(a->get_member("missing", nullptr));
    as_value fn = native_value(as_global_object_ctor);
    EXPECT_TRUE(a->is_instance_of(fn.to_object()));
    as_value other = native_value(some_native);
    EXPECT_FALSE(a->is_instance_of(other.to_object()));
    b->set_proto(nullptr);
}

TEST_F(AsObject, AddedPropertyIsHiddenAndCallsItsFunctionsOnTheReader) {
    as_object* obj = make();
    preset_result().set_double(11);
    as_value ok = call_native(as_object_add_property, obj,
                              {as_value("p"), native_value(record_call), native_value(record_call)}, &m_env);
    EXPECT_TRUE(ok.to_bool());
    obj->set_member("visible", as_value(1));

    std::vector<std::string> names = enumerated(obj, &m_env);
    EXPECT_TRUE(contains(names, "visible"));
    EXPECT_FALSE(contains(names, "p"));

    as_value out;
    ASSERT_TRUE(obj->get_member("p", &out));
    EXPECT_EQ(out.to_number(), 11);
    ASSERT_EQ(recorded_calls().size(), 1u);
    EXPECT_EQ(recorded_calls()[0].this_ptr, obj);
    EXPECT_EQ(recorded_calls()[0].name, "get");

    // Found on the prototype, the getter still runs on the reader.
    as_object* child = make();
    child->set_proto(obj);
    child->get_member("p", &out);
    EXPECT_EQ(out.to_number(), 11);
    EXPECT_EQ(recorded_calls().back().this_ptr, child);

    // Writing calls the setter with the value; the member stays a property.
    recorded_calls().clear();
    obj->set_member("p", as_value("written"));
    ASSERT_EQ(recorded_calls().size(), 1u);
    EXPECT_EQ(recorded_calls()[0].name, "set");
    EXPECT_EQ(recorded_calls()[0].this_ptr, obj);
    ASSERT_EQ(recorded_calls()[0].args.size(), 1u);
    EXPECT_EQ(recorded_calls()[0].args[0], "written");
    EXPECT_TRUE(obj->find_own_member("p")->is_property());
}

TEST_F(AsObject, ObjectMethodsRejectWrongArgumentCounts) {
    as_object* obj = make();
    as_value fn = native_value(record_call);
    struct Case {
        const char* method;
        as_c_function_ptr native;
        std::vector<as_value> args;
    } cases[] = {
        {"addProperty", as_object_add_property, {as_value("p"), fn}},
        {"addProperty", as_object_add_property, {as_value("p"), fn, fn, fn}},
        {"hasOwnProperty", as_object_has_own_property, {}},
        {"hasOwnProperty", as_object_has_own_property, {as_value("a"), as_value("b")}},
        {"watch", as_object_watch, {as_value("w")}},
        {"unwatch", as_object_unwatch, {}},
        {"unwatch", as_object_unwatch, {as_value("w"), as_value("x")}},
        {"registerClass", as_object_register_class, {as_value("c")}},
    };
    for (const Case& c : cases) {
        for (int i = static_cast<int>(c.args.size()) - 1; i >= 0; i--) m_env.push(c.args[i]);
        as_value result;
        as_value this_value(obj);
        fn_call call(&result, obj, &this_value, &m_env, static_cast<int>(c.args.size()), m_env.get_top_index(), "t");
        c.native(call);
        m_env.drop(static_cast<int>(c.args.size()));
        EXPECT_TRUE(result.is_bool()) << c.method << " " << c.args.size();
        EXPECT_FALSE(result.to_bool()) << c.method << " " << c.args.size();
    }
    EXPECT_EQ(obj->get_members(), nullptr);
}

TEST_F(AsObject, NameArgumentsThatAreNotStringsMeanTheEmptyName) {
    as_object* obj = make();
    EXPECT_FALSE(call_native(as_object_has_own_property, obj, {as_value(5)}, &m_env).to_bool());
    obj->set_member("", as_value(1));
    EXPECT_TRUE(call_native(as_object_has_own_property, obj, {as_value(5)}, &m_env).to_bool());
    // hasOwnProperty consults neither the natives nor the prototype.
    as_object* proto = make();
    proto->set_member("inherited", as_value(1));
    obj->set_proto(proto);
    EXPECT_FALSE(call_native(as_object_has_own_property, obj, {as_value("inherited")}, &m_env).to_bool());
    EXPECT_FALSE(call_native(as_object_has_own_property, obj, {as_value("watch")}, &m_env).to_bool());
}

TEST_F(AsObject, WritingABuiltinMemberMakesItEnumerable) {
    as_object* obj = make();
    obj->builtin_member("constant", as_value(3));
    EXPECT_EQ(obj->find_own_member("constant")->get_flags(), AS_DONT_ENUM);
    EXPECT_FALSE(contains(enumerated(obj, &m_env), "constant"));
    obj->set_member("constant", as_value(4));
    EXPECT_EQ(obj->find_own_member("constant")->get_flags(), 0);
    EXPECT_TRUE(contains(enumerated(obj, &m_env), "constant"));
}

TEST_F(AsObject, ReadOnlyMemberKeepsItsValueAndWritesStillSucceed) {
    as_object* obj = make();
    as_value locked(1);
    locked.set_flags(AS_READ_ONLY);
    obj->set_member("locked", locked);
    EXPECT_TRUE(obj->set_member("LOCKED", as_value(2)));
    as_value out;
    obj->get_member("locked", &out);
    EXPECT_EQ(out.to_number(), 1);
    EXPECT_EQ(obj->find_own_member("locked")->get_flags(), AS_READ_ONLY);
}

TEST_F(AsObject, EnumerateListsOwnMembersOnly) {
    as_object* proto = make();
    proto->set_member("inherited", as_value(1));
    as_object* obj = make();
    obj->set_proto(proto);
    obj->set_member("a", as_value(1));
    obj->set_member("b", as_value(2));
    std::vector<std::string> names = enumerated(obj, &m_env);
    EXPECT_EQ(names.size(), 2u);
    EXPECT_TRUE(contains(names, "a"));
    EXPECT_TRUE(contains(names, "b"));
}

TEST_F(AsObject, WatchCallbackSeesNameOldNewAndUserDataButCannotChangeTheValue) {
    as_object* obj = make();
    obj->set_member("w", as_value(1));
    preset_result().set_string("ignored");
    as_value ok = call_native(as_object_watch, obj, {as_value("W"), native_value(record_call), as_value("data")}, &m_env);
    EXPECT_TRUE(ok.to_bool());

    obj->set_member("w", as_value(2));
    ASSERT_EQ(recorded_calls().size(), 1u);
    const recorded_call& call = recorded_calls()[0];
    EXPECT_EQ(call.this_ptr, obj);
    ASSERT_EQ(call.args.size(), 4u);
    EXPECT_EQ(call.args[0], "w");
    EXPECT_EQ(call.args[1], "1");
    EXPECT_EQ(call.args[2], "2");
    EXPECT_EQ(call.args[3], "data");
    as_value out;
    obj->get_member("w", &out);
    EXPECT_EQ(out.to_number(), 2);

    // Other names do not call it; a new member reports undefined as the old value.
    obj->set_member("other", as_value(1));
    EXPECT_EQ(recorded_calls().size(), 1u);
    call_native(as_object_watch, obj, {as_value("fresh"), native_value(record_call)}, &m_env);
    obj->set_member("fresh", as_value(5));
    ASSERT_EQ(recorded_calls().size(), 2u);
    EXPECT_EQ(recorded_calls()[1].args[1], "undefined");
    EXPECT_EQ(recorded_calls()[1].args[3], "undefined");

    EXPECT_TRUE(call_native(as_object_unwatch, obj, {as_value("w")}, &m_env).to_bool());
    EXPECT_FALSE(call_native(as_object_unwatch, obj, {as_value("w")}, &m_env).to_bool());
    obj->set_member("w", as_value(3));
    EXPECT_EQ(recorded_calls().size(), 2u);
}

TEST_F(AsObject, WatchNeedsACallbackAndSkipsOneThatIsNotAFunction) {
    as_object* obj = make();
    EXPECT_FALSE(obj->watch("w", nullptr, as_value()));
    EXPECT_FALSE(obj->unwatch("w"));
    as_object* not_a_function = make();
    EXPECT_TRUE(call_native(as_object_watch, obj, {as_value("w"), as_value(not_a_function)}, &m_env).to_bool());
    obj->set_member("w", as_value(7));
    as_value out;
    obj->get_member("w", &out);
    EXPECT_EQ(out.to_number(), 7);
}

TEST_F(AsObject, FindTargetWalksDottedAndSlashedPaths) {
    as_object* top = make();
    as_object* a = make();
    as_object* b = make();
    as_object* x = make();
    as_object* whole = make();
    top->set_member("a", as_value(a));
    a->set_member("b", as_value(b));
    a->set_member("..", as_value(top));
    top->set_member("x", as_value(x));
    top->set_member("a..b", as_value(whole));
    top->set_member("n", as_value(3));

    struct Case {
        as_object* from;
        const char* path;
        as_object* expected;
    } cases[] = {
        {top, "", top},     {top, "a", a},          {top, "a.b", b},   {top, "a/b", b},       {a, "../x", x},
        {top, "a..b", whole}, {top, "a.missing", nullptr}, {top, "n", nullptr}, {top, "n.x", nullptr},
        {top, "A.B", b},    {top, "a/", a},
    };
    for (const Case& c : cases) EXPECT_EQ(c.from->find_target(c.path), c.expected) << c.path;

    EXPECT_EQ(top->find_target(as_value("a.b")), b);
    EXPECT_EQ(top->find_target(as_value(x)), x);
    EXPECT_EQ(top->find_target(as_value(5)), nullptr);
}

TEST_F(AsObject, FindTargetFromTheRootOnALeadingSlash) {
    player_with_root world;
    as_object* child = new as_object(world.p.get_ptr());
    world.movie->set_member("child", as_value(child));
    as_object* elsewhere = new as_object(world.p.get_ptr());
    EXPECT_EQ(elsewhere->find_target("/"), world.movie);
    EXPECT_EQ(elsewhere->find_target("/child"), child);
    EXPECT_EQ(elsewhere->find_target("/missing"), nullptr);

    as_object* no_player = make();
    EXPECT_EQ(no_player->find_target("/child"), nullptr);
}

TEST_F(AsObject, AttachPrototypeFlattensTheClassKeepingOwnValues) {
    as_value ctor = native_value(record_call);
    as_object* class_proto = make();
    class_proto->set_member("x", as_value(2));
    class_proto->set_member("y", as_value(3));
    class_proto->set_ctor(ctor);
    ctor.to_object()->set_member("prototype", as_value(class_proto));

    as_object* obj = make();
    obj->set_member("x", as_value(1));
    as_object* old_proto = make();
    obj->set_proto(old_proto);
    as_object* fresh = obj->attach_prototype(ctor);

    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(obj->get_proto(), fresh);
    EXPECT_NE(fresh, old_proto);
    EXPECT_EQ(fresh->get_members(), nullptr);
    as_value out;
    obj->get_member("x", &out);
    EXPECT_EQ(out.to_number(), 1);
    obj->get_member("y", &out);
    EXPECT_EQ(out.to_number(), 3);
    as_value got;
    EXPECT_TRUE(obj->get_ctor(&got));
    EXPECT_EQ(got.to_object(), ctor.to_object());
    EXPECT_TRUE(fresh->get_ctor(&got));
    EXPECT_EQ(got.to_object(), ctor.to_object());
}

TEST_F(AsObject, AttachPrototypeHandsOwnValuesToClassProperties) {
    as_value ctor = native_value(some_native);
    as_object* class_proto = make();
    class_proto->set_member("p", as_value(native_value(record_call), native_value(record_call)));
    ctor.to_object()->set_member("prototype", as_value(class_proto));

    as_object* obj = make();
    obj->set_member("p", as_value("mine"));
    obj->attach_prototype(ctor);
    ASSERT_EQ(recorded_calls().size(), 1u);
    EXPECT_EQ(recorded_calls()[0].name, "set");
    EXPECT_EQ(recorded_calls()[0].this_ptr, obj);
    EXPECT_EQ(recorded_calls()[0].args[0], "mine");
}

TEST_F(AsObject, InstanceOfFollowsConstructorsAndPrototypes) {
    action_buffer code;
    with_stack with;
    smart_ptr<as_s_function> klass(new as_s_function(m_player.get_ptr(), code, 0, with));
    smart_ptr<as_s_function> other(new as_s_function(m_player.get_ptr(), code, 0, with));
    as_value object_ctor = native_value(as_global_object_ctor);

    as_object* plain = make();
    EXPECT_TRUE(plain->is_instance_of(object_ctor.to_object()));
    EXPECT_FALSE(plain->is_instance_of(klass.get_ptr()));
    EXPECT_FALSE(plain->is_instance_of(nullptr));

    as_object* instance = make();
    instance->set_ctor(as_value(klass.get_ptr()));
    EXPECT_TRUE(instance->is_instance_of(klass.get_ptr()));
    EXPECT_FALSE(instance->is_instance_of(other.get_ptr()));

    as_object* derived = make();
    derived->set_proto(instance);
    derived->set_ctor(as_value(other.get_ptr()));
    EXPECT_TRUE(derived->is_instance_of(klass.get_ptr()));
    EXPECT_TRUE(derived->is_instance_of(other.get_ptr()));
    EXPECT_TRUE(as_value(derived).is_instance_of(klass.get_ptr()));
}

TEST_F(AsObject, GetCtorAnswersTrueOnlyForFunctions) {
    as_object* obj = make();
    as_value out;
    EXPECT_FALSE(obj->get_ctor(&out));
    obj->set_ctor(as_value(5));
    EXPECT_FALSE(obj->get_ctor(&out));
    EXPECT_EQ(out.to_number(), 5);
    obj->set_ctor(native_value(some_native));
    EXPECT_TRUE(obj->get_ctor(&out));
}

TEST_F(AsObject, ObjectConstructorMakesAFreshObjectOfTheCallersPlayer) {
    as_value made = call_native(as_global_object_ctor, nullptr, {as_value(1), as_value(2)}, &m_env);
    as_object* obj = made.to_object();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->get_player(), m_player.get_ptr());
    EXPECT_EQ(obj->get_members(), nullptr);
    EXPECT_STREQ(obj->to_string(), "[object Object]");
    EXPECT_STREQ(obj->type_name(), "object");
    EXPECT_TRUE(std::isnan(obj->to_number()));
    EXPECT_TRUE(obj->to_bool());
}

TEST_F(AsObject, CallMethodByNameGivesOnlyStringResultsAsText) {
    m_player->get_global()->set_member("method", native_value(record_call));
    as_object* obj = make();
    as_value args[] = {as_value("first"), as_value(2)};
    struct Case {
        as_value result;
        const char* text;
    } cases[] = {{as_value("done"), "done"}, {as_value(5), ""}, {as_value(true), ""}, {as_value(), ""}};
    for (const Case& c : cases) {
        recorded_calls().clear();
        preset_result() = c.result;
        rt_string text("stale");
        call_method_by_name(&text, &m_env, obj, "method", args, 2);
        EXPECT_STREQ(text.c_str(), c.text);
        ASSERT_EQ(recorded_calls().size(), 1u);
        EXPECT_EQ(recorded_calls()[0].this_ptr, obj);
        EXPECT_EQ(recorded_calls()[0].args, (std::vector<std::string>{"first", "2"}));
        EXPECT_EQ(m_env.stack_size(), 0);
    }
    rt_string text("stale");
    call_method_by_name(&text, &m_env, obj, "nothing", args, 2);
    EXPECT_STREQ(text.c_str(), "");
    EXPECT_EQ(m_env.stack_size(), 0);
}

TEST_F(AsObject, CallMethodLeavesUndefinedForValuesThatCannotBeCalled) {
    as_object* obj = make();
    as_value result(5);
    call_method(&result, as_value(7), &m_env, obj, 0, 0, "x");
    EXPECT_TRUE(result.is_undefined());
    result.set_double(5);
    call_method(&result, as_value(make()), &m_env, obj, 0, 0, "x");
    EXPECT_TRUE(result.is_undefined());
}

TEST_F(AsObject, HandleEventCallsTheMemberNamedByTheEvent) {
    as_object* obj = make();
    obj->set_member("onEnterFrame", native_value(record_call));
    EXPECT_TRUE(obj->handle_event(event_id(event_id::ENTER_FRAME)));
    ASSERT_EQ(recorded_calls().size(), 1u);
    EXPECT_EQ(recorded_calls()[0].this_ptr, obj);
    EXPECT_EQ(recorded_calls()[0].name, "???");

    array<as_value> args;
    args.push_back(as_value("a0"));
    args.push_back(as_value(1));
    obj->set_member("onLoadError", native_value(record_call));
    EXPECT_TRUE(obj->handle_event(event_id(event_id::LOAD_ERROR, 0, &args)));
    EXPECT_EQ(recorded_calls()[1].args, (std::vector<std::string>{"a0", "1"}));

    EXPECT_FALSE(obj->handle_event(event_id(event_id::LOAD)));
    EXPECT_FALSE(obj->handle_event(event_id(event_id::INVALID)));
}

TEST_F(AsObject, ButtonEventHandlersNeedTheUnderscore) {
    as_object* obj = make();
    obj->set_member("onRollOver", native_value(record_call));
    EXPECT_FALSE(obj->handle_event(event_id(event_id::ROLL_OVER)));
    obj->set_member("onroll_over", native_value(record_call));
    EXPECT_TRUE(obj->handle_event(event_id(event_id::ROLL_OVER)));
    EXPECT_EQ(recorded_calls().size(), 1u);
}

TEST_F(AsObject, CollectionFreesUnreachableCyclesAndKeepsWhatTheGlobalReaches) {
    int destroyed = 0;
    as_object* a = new tracked_object(m_player.get_ptr(), &destroyed);
    as_object* b = new tracked_object(m_player.get_ptr(), &destroyed);
    a->set_member("other", as_value(b));
    b->set_member("other", as_value(a));
    as_object* kept = new tracked_object(m_player.get_ptr(), &destroyed);
    as_object* kept_proto = new tracked_object(m_player.get_ptr(), &destroyed);
    kept->set_proto(kept_proto);
    m_player->get_global()->set_member("kept", as_value(kept));

    m_player->advance_mark();
    m_player->collect_garbage();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(kept->get_mark(), m_player->get_current_mark());
    EXPECT_EQ(kept_proto->get_mark(), m_player->get_current_mark());

    // Nothing marks between collections: a second one keeps the reachable objects too.
    m_player->advance_mark();
    m_player->collect_garbage();
    EXPECT_EQ(destroyed, 2);
    m_player->get_global()->set_member("kept", as_value());
    m_player->advance_mark();
    m_player->collect_garbage();
    EXPECT_EQ(destroyed, 4);
}

TEST_F(AsObject, ObjectHeldOutsideOutlivesTheCollectionWithoutItsCycle) {
    int destroyed = 0;
    smart_ptr<as_object> held(new tracked_object(m_player.get_ptr(), &destroyed));
    as_object* partner = new tracked_object(m_player.get_ptr(), &destroyed);
    held->set_member("partner", as_value(partner));
    partner->set_member("back", as_value(held.get_ptr()));
    m_player->advance_mark();
    m_player->collect_garbage();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(held->get_ref_count(), 1);
    EXPECT_FALSE(held->find_own_member("partner")->is_object());
}

TEST_F(AsObject, ForgetReferencesCutsEveryLinkToTheTarget) {
    smart_ptr<as_object> target(make());
    as_object* obj = make();
    as_object* inner = make();
    obj->set_member("direct", as_value(target.get_ptr()));
    obj->set_member("inner", as_value(inner));
    inner->set_member("deep", as_value(target.get_ptr()));
    obj->set_proto(target.get_ptr());
    obj->set_ctor(as_value(target.get_ptr()));
    as_value bound(native_value(record_call), as_value());
    obj->set_member("prop", bound);

    as_visited_set visited;
    obj->forget_references(&visited, target.get_ptr());
    EXPECT_TRUE(obj->find_own_member("direct")->is_undefined());
    EXPECT_TRUE(inner->find_own_member("deep")->is_undefined());
    EXPECT_EQ(obj->get_proto(), nullptr);
    as_value ctor;
    obj->get_ctor(&ctor);
    EXPECT_TRUE(ctor.is_undefined());
    EXPECT_EQ(target->get_ref_count(), 2); // the test and the heap
    EXPECT_TRUE(visited.contains(obj));
    EXPECT_TRUE(visited.contains(inner));
}

TEST_F(AsObject, DestructionReleasesMembersPrototypeAndConstructor) {
    smart_ptr<as_object> member(new as_object(nullptr));
    smart_ptr<as_object> proto(new as_object(nullptr));
    smart_ptr<as_object> ctor(new as_object(nullptr));
    {
        smart_ptr<as_object> obj(new as_object(nullptr));
        obj->set_member("m", as_value(member.get_ptr()));
        obj->set_proto(proto.get_ptr());
        obj->set_ctor(as_value(ctor.get_ptr()));
        obj->watch("m", ctor.get_ptr(), as_value(member.get_ptr()));
        EXPECT_EQ(member->get_ref_count(), 3);
        EXPECT_EQ(ctor->get_ref_count(), 3);
    }
    EXPECT_EQ(member->get_ref_count(), 1);
    EXPECT_EQ(proto->get_ref_count(), 1);
    EXPECT_EQ(ctor->get_ref_count(), 1);
}

TEST_F(AsObject, CopyMembersToSetsEveryMemberOnTheTarget) {
    as_object* from = make();
    as_object* to = make();
    from->set_member("a", as_value(1));
    from->set_member("b", as_value("two"));
    to->set_member("a", as_value(0));
    from->copy_members_to(to);
    as_value out;
    to->get_member("a", &out);
    EXPECT_EQ(out.to_number(), 1);
    to->get_member("b", &out);
    EXPECT_STREQ(out.to_string(), "two");
    from->copy_members_to(from);
    EXPECT_EQ(from->get_members()->size(), 2);
}

TEST_F(AsObject, DumpListsMembersAndThePrototype) {
    smart_ptr<as_object> obj(new as_object(nullptr));
    smart_ptr<as_object> proto(new as_object(nullptr));
    obj->set_member("num", as_value(5));
    obj->set_member("fn", native_value(some_native));
    obj->set_member("prop", as_value(native_value(some_native), as_value()));
    proto->set_member("child", as_value(proto.get_ptr()));
    obj->set_proto(proto.get_ptr());

    rt_string prefix(">");
    testing::internal::CaptureStdout();
    obj->dump(prefix);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(prefix.c_str(), ">");
    char line[128];
    std::snprintf(line, sizeof(line), ">  *** object 0x%p ***\n", static_cast<void*>(obj.get_ptr()));
    EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_NE(out.find(">  num: 5\n"), std::string::npos) << out;
    EXPECT_NE(out.find(">  fn: <as_c_function 0x"), std::string::npos) << out;
    std::snprintf(line, sizeof(line), ">    *** object 0x%p ***\n", static_cast<void*>(proto.get_ptr()));
    EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_NE(out.find(">    child: <as_object 0x"), std::string::npos) << out;
    proto->set_member("child", as_value());
}

TEST_F(AsObject, RegisterClassNeedsAnExportedResource) {
    swftest::LogRecorder log;
    player_with_root world;
    as_environment* env = world.movie->make_environment();
    as_object* obj = new as_object(world.p.get_ptr());
    as_value klass = native_value(some_native);

    as_value result = call_native(as_object_register_class, obj, {as_value("Missing"), klass}, env);
    EXPECT_FALSE(result.to_bool());
    EXPECT_TRUE(log.contains("can't find exported resource 'Missing'\n"));

    world.movie->m_export = new character_def(world.p.get_ptr());
    world.movie->m_export_name = "Exported";
    result = call_native(as_object_register_class, obj, {as_value("Exported"), as_value(3)}, env);
    EXPECT_FALSE(result.to_bool());
    EXPECT_EQ(world.movie->m_export->get_registered_class(), nullptr);

    result = call_native(as_object_register_class, obj, {as_value("Exported"), klass}, env);
    EXPECT_TRUE(result.to_bool());
    EXPECT_EQ(world.movie->m_export->get_registered_class(), klass.to_object());
}

TEST_F(AsObject, AddEventListenerRegistersNothing) {
    as_object* obj = make();
    as_value result = call_native(as_object_add_event_listener, obj, {as_value("click"), as_value(obj)}, &m_env);
    EXPECT_TRUE(result.is_undefined());
    EXPECT_EQ(obj->get_members(), nullptr);
}

}  // namespace as_object_test
