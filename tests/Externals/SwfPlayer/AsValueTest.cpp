/*
 * Pins down how script values convert, compare, own their strings and objects, read accessor
 * properties and find members of primitives. Many tests loop over a table of cases; the ownership
 * tests compare addresses and reference counts instead. The getter and setter natives report
 * through globals, which the fixture resets before each test. Native method tables and constructor
 * slots are global too and are emptied after each test, so no registration reaches the next one.
 */
#include "swfplayer/as_environment.h"
#include "swfplayer/as_function.h"
#include "swfplayer/as_native.h"
#include "swfplayer/as_object.h"
#include "swfplayer/as_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace as_value_test {

using namespace swfplayer;

namespace {

// A plain object that the test holds; no player.
struct held_object {
    // The smart pointer holds the one reference that the tests count from: a fresh object reads 1,
    // and each value holding it adds one.
    held_object() : obj(new as_object(nullptr)) {}
    smart_ptr<as_object> obj;
    as_object* operator->() const { return obj.get_ptr(); }
    as_object* get() const { return obj.get_ptr(); }
};

std::string str(const as_value& v) {
    rt_string scratch;
    return v.convert_to_string(scratch).c_str();
}

// A string flagged as interned; it lives for the whole test run.
as_value interned(const char* text) {
    // Values refer to these strings by address. A deque leaves existing elements in place when it
    // grows at the end, whereas a vector could move them and leave earlier values dangling.
    static std::deque<rt_string> s_strings;
    s_strings.emplace_back(text);
    s_strings.back().set_constant(true);
    return as_value(s_strings.back());
}

int g_getter_calls = 0;
as_object* g_getter_this = nullptr;
double g_getter_result = 42;
void getter(const fn_call& fn) {
    // The count lets a test prove that a read went through the getter, or that a copy or move did
    // not.
    g_getter_calls++;
    g_getter_this = fn.this_ptr;
    fn.result->set_double(g_getter_result);
}

as_value g_setter_arg;
as_object* g_setter_this = nullptr;
void setter(const fn_call& fn) {
    g_setter_this = fn.this_ptr;
    // Stored in a global, the argument outlives the call; the fixture sets it back to undefined,
    // so nothing it holds stays referenced between tests.
    g_setter_arg = fn.arg(0);
}

void some_native(const fn_call& fn) { fn.result->set_bool(true); }
void other_native(const fn_call& fn) {}

// Each call makes a separate function object, even for the same native, so two results are
// different objects around one function pointer.
as_value native_fn(as_c_function_ptr f) {
    as_value v;
    v.set_native_function(f);
    return v;
}

class AsValue : public ::testing::Test {
protected:
    void SetUp() override {
        g_getter_calls = 0;
        g_getter_this = nullptr;
        g_getter_result = 42;
        g_setter_arg.set_undefined();
        g_setter_this = nullptr;
    }
    void TearDown() override {
        clear_native_tables();
        // Covers the slots from CTOR_BOOLEAN up to, but not including, CTOR_COUNT; a constructor
        // left behind would change instance checks in later tests.
        for (int i = CTOR_BOOLEAN; i < CTOR_COUNT; i++) set_builtin_constructor(static_cast<builtin_constructor>(i), nullptr);
        g_setter_arg.set_undefined();
    }
};

} // namespace

TEST_F(AsValue, NewValueIsUndefinedWithoutFlags) {
    as_value v;
    EXPECT_TRUE(v.is_undefined());
    EXPECT_EQ(v.get_flags(), 0);
    EXPECT_STREQ(v.type_of(), "undefined");
}

// Numbers print with up to 14 significant digits: 1/3 stops after fourteen 3s, 99999999999999
// still fits, and 1e14 needs a fifteenth digit and switches to exponent form. 2147483648 is one
// above the signed 32-bit maximum and must not wrap. Negative zero keeps its sign.
TEST_F(AsValue, ConvertsEveryKindToString) {
    held_object obj;
    struct Case {
        as_value value;
        const char* text;
    } cases[] = {
        {as_value(), "undefined"},
        {as_value(true), "true"},
        {as_value(false), "false"},
        {as_value(0.1), "0.1"},
        {as_value(1e20), "1e+20"},
        {as_value(1.0 / 3.0), "0.33333333333333"},
        {as_value(5), "5"},
        {as_value(-0.0), "-0"},
        {as_value(0.0), "0"},
        {as_value(-42), "-42"},
        {as_value(99999999999999.0), "99999999999999"},
        {as_value(-99999999999999.0), "-99999999999999"},
        {as_value(1e14), "1e+14"},
        {as_value(-1e14), "-1e+14"},
        {as_value(2147483648.0), "2147483648"},
        {as_value(123.5), "123.5"},
        {as_value(NAN), "NaN"},
        {as_value(INFINITY), "inf"},
        {as_value(-INFINITY), "-inf"},
        {as_value("abc"), "abc"},
        {as_value(nullptr), "null"},
        {as_value(obj.get()), "[object Object]"},
    };
    for (const Case& c : cases) EXPECT_EQ(str(c.value), c.text) << c.text;
}

TEST_F(AsValue, StringConversionOfStringsReturnsTheirOwnText) {
    as_value v("hello");
    rt_string scratch("untouched");
    const rt_string& s = v.convert_to_string(scratch);
    // Equal addresses show that a string value hands out its own text without a copy. The scratch
    // string stays unused here, so callers must read the returned reference, not the scratch.
    EXPECT_EQ(&s, &v.to_tu_string());
    EXPECT_STREQ(scratch.c_str(), "untouched");
}

// A string has to parse to its end: " 5" gives 5 because leading space is skipped, while "5 " and
// "12abc" give NaN. Empty text, undefined and null are NaN too, not 0.
TEST_F(AsValue, ConvertsToNumbersByTheTable) {
    held_object obj;
    struct Case {
        as_value value;
        double number; // NaN expected when NaN
    } cases[] = {
        {as_value(), NAN},
        {as_value(true), 1},
        {as_value(false), 0},
        {as_value(2.5), 2.5},
        {as_value("12abc"), NAN},
        {as_value("5 "), NAN},
        {as_value(" 5"), 5},
        {as_value(""), NAN},
        {as_value("1e3"), 1000},
        {as_value("0x1A"), 26},
        {as_value("0x10"), 16},
        {as_value("-2.5"), -2.5},
        {as_value(nullptr), NAN},
        {as_value(obj.get()), NAN},
    };
    for (const Case& c : cases) {
        rt_string scratch;
        double n = c.value.to_number();
        // NaN is unequal even to itself, so an equality check would fail on a correct result.
        if (std::isnan(c.number))
            EXPECT_TRUE(std::isnan(n)) << c.value.convert_to_string(scratch).c_str();
        else
            EXPECT_EQ(n, c.number) << c.value.convert_to_string(scratch).c_str();
    }
}

// Strings count by being empty or not, so "0" and "false" are both true. NaN is true as well,
// while both zeros are false.
TEST_F(AsValue, ConvertsToBooleansByTheTable) {
    held_object obj;
    struct Case {
        as_value value;
        bool result;
    } cases[] = {
        {as_value(), false},     {as_value(true), true},   {as_value(false), false},   {as_value(0), false},
        {as_value(-0.0), false}, {as_value(NAN), true},    {as_value(3), true},        {as_value(""), false},
        {as_value("0"), true},   {as_value("false"), true}, {as_value(nullptr), false}, {as_value(obj.get()), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.to_bool(), c.result) << str(c.value);
}

TEST_F(AsValue, NamesItsType) {
    held_object obj;
    as_value fn = native_fn(some_native);
    struct Case {
        as_value value;
        const char* type;
    } cases[] = {
        {as_value(), "undefined"}, {as_value(true), "boolean"},  {as_value(1), "number"},
        {as_value("x"), "string"}, {interned("y"), "string"},     {as_value(nullptr), "null"},
        {as_value(obj.get()), "object"}, {fn, "function"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.value.type_of(), c.type) << str(c.value);
}

// Swapping the operands can change the answer. true == 5 holds because 5 is taken as a boolean,
// but 5 == true compares 5 with 1 and fails. Text beside a boolean is read as a number: false ==
// "0" holds, while "" gives NaN and does not match. An object on the left matches neither
// undefined nor its own printed text.
TEST_F(AsValue, ComparesByTheLeftOperandsKind) {
    held_object a, b;
    as_value null_value(nullptr);
    struct Case {
        as_value left, right;
        bool equal;
    } cases[] = {
        {as_value(), as_value(), true},
        {as_value(), null_value, true},
        {null_value, as_value(), true},
        {as_value(), as_value(0), false},
        {as_value(), as_value(a.get()), false},
        {as_value(true), as_value(true), true},
        {as_value(true), as_value(false), false},
        {as_value(true), as_value(5), true},
        {as_value(5), as_value(true), false},
        {as_value(1), as_value(true), true},
        {as_value(true), as_value("1"), true},
        {as_value(false), as_value("0"), true},
        {as_value(false), as_value(""), false},
        {as_value(true), null_value, false},
        {as_value(2), as_value("2"), true},
        {as_value("2"), as_value(2), true},
        {as_value(2), as_value(2.0), true},
        {as_value(NAN), as_value(NAN), false},
        {as_value(0), null_value, false},
        {as_value("abc"), as_value("abc"), true},
        {as_value("abc"), interned("abc"), true},
        {as_value("abc"), as_value("ABC"), false},
        {as_value("abc"), null_value, false},
        {as_value("1"), as_value(true), true},
        {as_value(a.get()), as_value(a.get()), true},
        {as_value(a.get()), as_value(b.get()), false},
        {null_value, null_value, true},
        {as_value(a.get()), as_value(), false},
        {as_value(a.get()), as_value("[object Object]"), false},
    };
    for (const Case& c : cases) {
        // Both operators run on each pair, so they must stay exact opposites, also for NaN, where
        // equals is false and not_equals true.
        EXPECT_EQ(c.left.equals(c.right), c.equal) << str(c.left) << " == " << str(c.right);
        EXPECT_EQ(c.left.not_equals(c.right), !c.equal) << str(c.left) << " != " << str(c.right);
    }
}

TEST_F(AsValue, AssignmentCopiesTheFlagsExceptFromUndefined) {
    as_value source(7);
    source.set_flags(AS_DONT_ENUM | AS_READ_ONLY);
    as_value target;
    target = source;
    EXPECT_EQ(target.get_flags(), AS_DONT_ENUM | AS_READ_ONLY);
    EXPECT_EQ(target.to_number(), 7);

    // The two flags taken over from source must not survive this assignment.
    target = as_value();
    EXPECT_TRUE(target.is_undefined());
    EXPECT_EQ(target.get_flags(), 0);

    // The setters leave the flags alone.
    target.set_flags(AS_READ_ONLY);
    target.set_double(3);
    target.set_string("x");
    EXPECT_EQ(target.get_flags(), AS_READ_ONLY);
}

TEST_F(AsValue, SharesInternedStringsAndCopiesOthers) {
    rt_string constant("name");
    constant.set_constant(true);
    as_value shared(constant);
    EXPECT_EQ(shared.get_type(), as_value::SHARED_STRING);
    // The value points at the interned string itself, so that string has to outlive every value
    // sharing it. Assigning such a value passes on the same address.
    EXPECT_EQ(&shared.to_tu_string(), &constant);

    as_value copy;
    copy = shared;
    EXPECT_EQ(&copy.to_tu_string(), &constant);

    rt_string plain("text");
    as_value owned(plain);
    EXPECT_EQ(owned.get_type(), as_value::STRING);
    EXPECT_NE(&owned.to_tu_string(), &plain);
    EXPECT_STREQ(owned.to_string(), "text");

    as_value other;
    other = owned;
    // Owned text is duplicated on assignment, so changing one value cannot alter the other.
    EXPECT_NE(&other.to_tu_string(), &owned.to_tu_string());
    EXPECT_STREQ(other.to_string(), "text");
}

TEST_F(AsValue, OwnedStringKeepsItsAllocation) {
    as_value v("first");
    const rt_string* before = &v.to_tu_string();
    // The longer text needs a new character buffer, yet the string object around it stays at the
    // same address, so a reference taken earlier remains usable.
    v.set_string("second, a little longer than the inline form");
    EXPECT_EQ(&v.to_tu_string(), before);
    EXPECT_STREQ(v.to_string(), "second, a little longer than the inline form");

    // Its own string given back changes nothing.
    v.set_string_copy(v.to_tu_string());
    EXPECT_EQ(&v.to_tu_string(), before);
    // Assigning through an alias reaches the self-assignment case, where releasing the old text
    // before reading the source would lose it.
    as_value& same = v;
    v = same;
    EXPECT_STREQ(v.to_string(), "second, a little longer than the inline form");

    // A null pointer stores empty text; the value remains a string and does not become null or
    // undefined.
    v.set_string(nullptr);
    EXPECT_STREQ(v.to_string(), "");
    EXPECT_TRUE(v.is_string());
}

TEST_F(AsValue, SharedStringHolderLivesAsLongAsItsValues) {
    as_string_holder* holder = new as_string_holder("held");
    // The test's own reference keeps the holder alive after both values are gone; without it, the
    // count read after the block would touch freed memory.
    holder->add_ref();
    {
        as_value a;
        a.set_shared_string(holder);
        as_value b(a);
        // Three references: the test, a and the copy b, which shares the holder instead of
        // duplicating its text.
        EXPECT_EQ(holder->get_ref_count(), 3);
        EXPECT_EQ(&b.to_tu_string(), &holder->m_string);
        EXPECT_STREQ(b.to_string(), "held");
    }
    EXPECT_EQ(holder->get_ref_count(), 1);
    // Gives up the last reference, so the holder must not be used after this.
    holder->drop_ref();
}

TEST_F(AsValue, ObjectValuesHoldOneReferenceEach) {
    held_object obj;
    EXPECT_EQ(obj->get_ref_count(), 1);
    {
        as_value a(obj.get());
        as_value b;
        b = a;
        // b already holds this object. Setting it again must leave the net count unchanged: one
        // each for obj, a and b makes 3.
        b.set_as_object(obj.get());
        EXPECT_EQ(obj->get_ref_count(), 3);
        // Changing to another kind releases the object at once, not when the value is destroyed.
        a.set_double(1);
        EXPECT_EQ(obj->get_ref_count(), 2);
        b.drop_refs();
        EXPECT_EQ(obj->get_ref_count(), 1);
        EXPECT_TRUE(b.is_undefined());
    }
    EXPECT_EQ(obj->get_ref_count(), 1);
}

// is_object() alone does not promise an object: null passes it, yet to_object() returns a null
// pointer.
TEST_F(AsValue, NullIsAnObjectValueWithoutObject) {
    as_value v(nullptr);
    EXPECT_TRUE(v.is_object());
    EXPECT_TRUE(v.is_null());
    EXPECT_EQ(v.to_object(), nullptr);
    EXPECT_FALSE(v.is_function());
}

TEST_F(AsValue, StringViewOfOtherKindsIsEmpty) {
    held_object obj;
    as_value values[] = {as_value(), as_value(12.5), as_value(true), as_value(obj.get())};
    for (const as_value& v : values) {
        // to_string() only exposes stored text and converts nothing, so 12.5 reads as "" here,
        // while convert_to_string would give "12.5".
        EXPECT_STREQ(v.to_string(), "");
        EXPECT_TRUE(v.to_tu_string().empty());
    }
    // The undefined and the number value return the very same empty string, not one of their own.
    EXPECT_EQ(&values[0].to_tu_string(), &values[1].to_tu_string());
}

TEST_F(AsValue, WideStringEncodesEachUnitOnItsOwn) {
    // 0xE9 becomes the two bytes C3 A9. The surrogates 0xD83D and 0xDE00 are not joined into one
    // four-byte character: each becomes three bytes, ED A0 BD and ED B8 80. The final 0 ends the
    // text.
    const std::uint16_t text[] = {'A', 0xE9, 0xD83D, 0xDE00, 0};
    as_value v(5);
    v.set_flags(AS_READ_ONLY);
    v.set_wide_string(text);
    EXPECT_EQ(v.get_type(), as_value::STRING);
    // Unlike set_double and set_string, this setter clears the flags.
    EXPECT_EQ(v.get_flags(), 0);
    EXPECT_STREQ(v.to_string(), "A\xC3\xA9\xED\xA0\xBD\xED\xB8\x80");
}

TEST_F(AsValue, CopyingABoundPropertyGivesTheGettersResult) {
    held_object owner;
    as_value prop(native_fn(getter), native_fn(setter));
    EXPECT_TRUE(prop.is_property());

    // Unbound, it is copied as a property.
    as_value unbound(prop);
    // Without an owner there is no object to run the getter on, so the copy refers to the same
    // property and the getter count stays 0.
    EXPECT_TRUE(unbound.is_property());
    EXPECT_EQ(unbound.property_of(), prop.property_of());
    EXPECT_EQ(g_getter_calls, 0);

    prop.bind_property_owner(owner.get());
    EXPECT_EQ(prop.property_owner(), owner.get());
    as_value copy;
    // Once an owner is bound, assignment runs the getter and stores its result, so copy is a plain
    // number and no longer a property.
    copy = prop;
    EXPECT_TRUE(copy.is_number());
    EXPECT_EQ(copy.to_number(), 42);
    EXPECT_EQ(g_getter_calls, 1);
    EXPECT_EQ(g_getter_this, owner.get());

    g_getter_result = 7;
    // Copy construction takes the same path as assignment and calls the getter anew, which now
    // answers 7.
    as_value again(prop);
    EXPECT_EQ(again.to_number(), 7);
}

TEST_F(AsValue, ConversionsReadPropertiesThroughTheGetter) {
    held_object owner;
    as_value prop(native_fn(getter), as_value());
    prop.bind_property_owner(owner.get());
    g_getter_result = 0;
    EXPECT_EQ(prop.to_number(), 0);
    EXPECT_FALSE(prop.to_bool());
    EXPECT_EQ(str(prop), "0");
    EXPECT_STREQ(prop.type_of(), "number");
    EXPECT_TRUE(prop.equals(as_value(0)));
    // A property on the right compares unequal to everything.
    EXPECT_FALSE(as_value(0).equals(prop));
    // to_number, to_bool, the string conversion, type_of and equals with the property on the left
    // each call the getter once. The comparison with the property on the right adds no call, which
    // is why it fails although the getter would answer 0.
    EXPECT_EQ(g_getter_calls, 5);
}

TEST_F(AsValue, PropertyWithoutGetterReadsUndefined) {
    held_object owner;
    // The getter slot holds the number 5, which is not a function. The 5 is not returned as the
    // value: the read gives undefined, and NaN as a number.
    as_value prop(as_value(5), native_fn(setter));
    prop.bind_property_owner(owner.get());
    as_value copy(prop);
    EXPECT_TRUE(copy.is_undefined());
    EXPECT_TRUE(std::isnan(prop.to_number()));
}

TEST_F(AsValue, SetPropertyCallsTheSetterOnTheOwner) {
    held_object owner;
    as_value prop(native_fn(getter), native_fn(setter));
    prop.bind_property_owner(owner.get());
    // The setter receives the bound owner as its this pointer and the new value as its first
    // argument.
    prop.set_property(as_value("new"));
    EXPECT_EQ(g_setter_this, owner.get());
    EXPECT_STREQ(g_setter_arg.to_string(), "new");

    // Not a property: nothing happens.
    g_setter_this = nullptr;
    as_value(3).set_property(as_value(1));
    EXPECT_EQ(g_setter_this, nullptr);
}

TEST_F(AsValue, PropertyReleasesOwnerAndFunctions) {
    held_object owner;
    as_value g = native_fn(getter);
    as_object* g_obj = g.to_object();
    {
        as_value prop(g, as_value());
        prop.bind_property_owner(owner.get());
        EXPECT_EQ(owner->get_ref_count(), 2);
        // One reference belongs to g and one to the property; g_obj is a bare pointer and adds
        // none.
        EXPECT_EQ(g_obj->get_ref_count(), 2);
        // Unbinding releases the owner immediately, while the getter function stays referenced
        // until the property is destroyed at the end of the block.
        prop.bind_property_owner(nullptr);
        EXPECT_EQ(owner->get_ref_count(), 1);
    }
    EXPECT_EQ(g_obj->get_ref_count(), 1);
}

TEST_F(AsValue, PrimitiveMembersComeFromTheirNativeTables) {
    add_builtin_method(BUILTIN_STRING_METHOD, "length", some_native);
    add_builtin_method(BUILTIN_NUMBER_METHOD, "toString", some_native);
    add_builtin_method(BUILTIN_BOOLEAN_METHOD, "valueOf", some_native);

    as_value out;
    // Names match regardless of case, so "LENGTH" finds the entry added as "length".
    EXPECT_TRUE(as_value("abc").get_member("LENGTH", &out));
    EXPECT_TRUE(out.is_function());
    // The output pointer may be null when a caller only wants to know whether the member exists.
    EXPECT_TRUE(interned("abc").get_member("length", nullptr));
    // Each kind searches its own table: "length" was added for strings only, so a number does not
    // find it.
    EXPECT_FALSE(as_value(1).get_member("length", nullptr));
    EXPECT_TRUE(as_value(1).get_member("toString", nullptr));
    EXPECT_TRUE(as_value(true).get_member("valueOf", nullptr));
    EXPECT_FALSE(as_value(true).get_member("toString", nullptr));
    EXPECT_FALSE(as_value().get_member("length", nullptr));
    EXPECT_FALSE(as_value(nullptr).get_member("length", nullptr));

    held_object obj;
    // Object values look in the object's own members, so this 3 is found without any native table.
    obj->set_member("length", as_value(3));
    EXPECT_TRUE(as_value(obj.get()).get_member("length", &out));
    EXPECT_EQ(out.to_number(), 3);
}

TEST_F(AsValue, PrimitiveIsInstanceOfObjectOrItsOwnConstructor) {
    set_builtin_constructor(CTOR_NUMBER, some_native);
    as_value object_ctor = native_fn(as_global_object_ctor);
    // This is a new function object, not the one registered above; the match has to come from the
    // native pointer that both share.
    as_value number_ctor = native_fn(some_native);
    as_value other = native_fn(other_native);

    EXPECT_TRUE(as_value(1).is_instance_of(object_ctor.to_object()));
    EXPECT_TRUE(as_value(1).is_instance_of(number_ctor.to_object()));
    EXPECT_FALSE(as_value(1).is_instance_of(other.to_object()));
    EXPECT_FALSE(as_value("s").is_instance_of(number_ctor.to_object()));
    EXPECT_TRUE(as_value("s").is_instance_of(object_ctor.to_object()));
    EXPECT_FALSE(as_value(1).is_instance_of(nullptr));
    // Undefined and null are instances of nothing, not even of the Object constructor, which
    // accepts numbers and strings.
    EXPECT_FALSE(as_value().is_instance_of(object_ctor.to_object()));
    EXPECT_FALSE(as_value(nullptr).is_instance_of(object_ctor.to_object()));

    held_object plain;
    // An object that is not a function can stand on the right side; the answer is false, not a
    // failure.
    EXPECT_FALSE(as_value(1).is_instance_of(plain.get()));
    EXPECT_TRUE(as_value(plain.get()).is_instance_of(object_ctor.to_object()));
}

TEST_F(AsValue, NativeFunctionValueHasNoPlayer) {
    as_value v = native_fn(some_native);
    as_object* f = v.to_function();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->is(AS_C_FUNCTION));
    EXPECT_TRUE(f->is(AS_FUNCTION));
    EXPECT_EQ(f->get_player(), nullptr);
    // v is the only owner: f is a bare pointer and is valid only while v keeps the function.
    EXPECT_EQ(f->get_ref_count(), 1);
}

TEST_F(AsValue, ArrayOfValuesGrowsUndefinedAndReleasesOnShrink) {
    held_object obj;
    array<as_value> values;
    values.push_back(as_value(obj.get()));
    values.push_back(as_value(obj.get()));
    values.resize(10);
    // One reference from obj and one from each of the two elements make 3; growing to ten elements
    // must neither add nor lose any.
    EXPECT_EQ(obj->get_ref_count(), 3);
    for (int i = 2; i < 10; i++) {
        EXPECT_TRUE(values[i].is_undefined());
        EXPECT_EQ(values[i].get_flags(), 0);
    }
    // Shrinking destroys elements 1 to 9. Only element 1 held the object, so the count falls from
    // 3 to 2.
    values.resize(1);
    EXPECT_EQ(obj->get_ref_count(), 2);
}

TEST_F(AsValue, RelocatingABoundPropertyKeepsIt) {
    held_object owner;
    array<as_value> values;
    as_value prop(native_fn(getter), as_value());
    prop.bind_property_owner(owner.get());
    values.push_back(as_value(1));
    values.back() = as_value(2);
    // Moved, not copied: copying a bound property would run the getter and store its number
    // instead.
    values.push_back(std::move(prop));
    // Brings the array to 42 elements, so that its storage has to grow with the property inside.
    for (int i = 0; i < 40; i++) values.push_back(as_value(i));
    EXPECT_TRUE(values[1].is_property());
    // A zero count shows that neither the push nor the growth went through the copy path, which
    // would have called the getter.
    EXPECT_EQ(g_getter_calls, 0);
}

}  // namespace as_value_test
