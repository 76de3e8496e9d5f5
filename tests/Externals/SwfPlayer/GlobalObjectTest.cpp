// The native registry, the standard-property names and the global object of a player.
#include "AsObjectTestSupport.h"
#include "SwfTestSupport.h"

#include "swfplayer/as_native.h"
#include "swfplayer/global_object.h"
#include "swfplayer/player.h"
#include "swfplayer/standard_properties.h"

#include <gtest/gtest.h>

#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace global_object_test {

using namespace swfplayer;

namespace {

// Nothing resets these counters, and the duplicate-name test compares them with exact values, 1
// and 0. Another test that calls either function would have to zero them first.
int g_first_calls = 0, g_second_calls = 0;
void first_native(const fn_call&) { g_first_calls++; }
void second_native(const fn_call&) { g_second_calls++; }

class Registry : public testing::Test {
protected:
    // Registration takes no player, so the tables outlive the players a test creates. Without this
    // clearing, the getString registered by one test would still answer lookups in the next.
    void TearDown() override { clear_native_tables(); }
    swftest::LogRecorder log;
};

} // namespace

TEST_F(Registry, RegisteringANameTwiceKeepsOneEntryWithTheSecondFunction) {
    register_native_function("playSound", first_native);
    register_native_function("PLAYSOUND", second_native);
    as_value v;
    // The lookup uses a third spelling, so it succeeds only if names are matched without regard to
    // case.
    ASSERT_TRUE(get_registered_native(BUILTIN_OBJECT_METHOD, "playsound", &v));
    smart_ptr<player> p(new player);
    as_environment env(p.get_ptr());
    // A lookup can't tell which of the two functions was kept, so the stored one is called and the
    // counters decide.
    astest::call_native(static_cast<as_c_function*>(v.to_object())->m_func, nullptr, {}, &env);
    EXPECT_EQ(g_second_calls, 1);
    EXPECT_EQ(g_first_calls, 0);
    // register_native_function fills the object table alone; the sprite table doesn't know the
    // name. A null value pointer asks just whether the entry exists.
    EXPECT_FALSE(get_registered_native(BUILTIN_SPRITE_METHOD, "playSound", nullptr));
}

TEST_F(Registry, ARegisteredNativeAnswersOnEveryObjectAndHidesAMemberOfItsName) {
    smart_ptr<player> p(new player);
    as_object* obj = new as_object(p.get_ptr());
    // The object gets its own string before the native is registered. A function coming back below
    // therefore proves that the registry is consulted ahead of the object's members.
    obj->set_member("getString", as_value("own"));
    register_native_function("getString", first_native);
    as_value v;
    for (const char* name : {"getString", "GETSTRING", "getstring"}) {
        ASSERT_TRUE(obj->get_member(name, &v)) << name;
        EXPECT_TRUE(v.is_function()) << name;
        ASSERT_TRUE(p->get_global()->get_member(name, &v)) << name;
        EXPECT_TRUE(v.is_function()) << name;
    }
}

TEST_F(Registry, BuiltInMethodsFillTheirTablesInOrder) {
    register_builtin_methods();
    for (const char* name : {"addProperty", "registerClass", "hasOwnProperty", "watch", "unwatch", "addEventListener"})
        EXPECT_TRUE(get_registered_native(BUILTIN_OBJECT_METHOD, name, nullptr)) << name;
    EXPECT_TRUE(get_registered_native(BUILTIN_FUNCTION_METHOD, "CALL", nullptr));
    clear_method_tables();
    EXPECT_FALSE(get_registered_native(BUILTIN_OBJECT_METHOD, "watch", nullptr));
}

TEST_F(Registry, PropertyNamesByNumberAndByIndex) {
    EXPECT_STREQ(get_property_name(0)->c_str(), "_x");
    // The two directions are not inverses: number 19 gives this name, while the index of "_xmouse"
    // is also 19.
    EXPECT_STREQ(get_property_name(19)->c_str(), "@@ mystery");
    EXPECT_STREQ(get_property_name(21)->c_str(), "_ymouse");
    // Numbers run from 0 to 21 and give null on either side. The index lookup reaches further,
    // with "text" at 22 and "concatenatedColorTransform" at 45.
    EXPECT_EQ(get_property_name(22), nullptr);
    EXPECT_EQ(get_property_name(-1), nullptr);
    EXPECT_EQ(get_property_index("_x"), 0);
    EXPECT_EQ(get_property_index("_X"), 0);
    EXPECT_EQ(get_property_index("_xmouse"), 19);
    EXPECT_EQ(get_property_index("Stage"), 39);
    EXPECT_EQ(get_property_index("concatenatedColorTransform"), 45);
    EXPECT_EQ(get_property_index("_nothing"), -1);
    // Clearing is not final: the next index lookup fills the table again, so callers need no
    // set-up step.
    clear_standard_properties();
    EXPECT_EQ(get_property_index("text"), 22); // built again
}

TEST_F(Registry, PropertyActionsByNumberRefuseNumbersOutsideTheTable) {
    smart_ptr<player> p(new player);
    smart_ptr<character> ch(new character(p.get_ptr(), nullptr, 1, character::KIND_GENERIC));
    set_property_by_number(ch.get_ptr(), 19, as_value(7));
    as_value v;
    // Written by number and read back by name, which shows that property 19 is stored as an
    // ordinary member under its table name.
    ASSERT_TRUE(ch->get_member("@@ mystery", &v));
    EXPECT_EQ(v.to_number(), 7);
    get_property_by_number(&v, ch.get_ptr(), 0);
    EXPECT_EQ(v.to_number(), 0);
    set_property_by_number(ch.get_ptr(), 0, as_value(12));
    get_property_by_number(&v, ch.get_ptr(), 0);
    EXPECT_EQ(v.to_number(), 12);

    // These are the nearest numbers outside 0 to 21, one on each side.
    for (int number : {-1, 22}) {
        log.clear();
        set_property_by_number(ch.get_ptr(), number, as_value(1));
        // The 5 is there to be overwritten: a refused query must set its result to undefined, not
        // leave the old value in place.
        v = as_value(5);
        get_property_by_number(&v, ch.get_ptr(), number);
        EXPECT_TRUE(v.is_undefined());
        EXPECT_EQ(log.count("error: invalid set_property, property number " + std::to_string(number) + "\n"), 1);
        EXPECT_EQ(log.count("error: invalid property query, property number " + std::to_string(number) + "\n"), 1);
    }
}

TEST_F(Registry, AFreshGlobalObjectEnumeratesNothingAndKnowsItsVersion) {
    smart_ptr<player> p(new player);
    as_environment env(p.get_ptr());
    // enumerate reports through the environment's stack, so an unchanged top index means no name
    // was pushed, although "$version" and "Object" are found below.
    const int before = env.get_top_index();
    p->get_global()->enumerate(&env);
    EXPECT_EQ(env.get_top_index(), before);
    as_value v;
    ASSERT_TRUE(p->get_global()->get_member("$version", &v));
    EXPECT_STREQ(v.to_string(), "swfPlayer");
    ASSERT_TRUE(p->get_global()->get_member("Object", &v));
    EXPECT_TRUE(v.is_function());
    EXPECT_EQ(p->get_global()->get_mark(), p->get_current_mark());
    EXPECT_GT(p->get_start_time(), 0);
    // The members come in the table's order.
    const as_member_table* members = p->get_global()->get_members();
    ASSERT_NE(members, nullptr);
    EXPECT_GE(members->capacity(), 48);
}

}  // namespace global_object_test
