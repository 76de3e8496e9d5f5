/*
 * Checks how script and native functions are defined, called and collected. Small helpers write
 * the bytes of a function definition; define_function parses them and stores the function on the
 * target or pushes it. A call then runs through call_method into fake_executor, which stands in
 * for the interpreter and copies what it sees of the frame into g_run, where the assertions look
 * afterwards. The executor, the array maker and the native tables are shared by all tests, so
 * SetUp prepares them and TearDown clears them. Two tests install the real interpreter, and the
 * last ones read action lists from a memory stream.
 */
#include "AsObjectTestSupport.h"
#include "SwfTestSupport.h"

#include "swfplayer/as_interpreter.h"
#include "swfplayer/as_native.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace as_function_test {

using namespace swfplayer;
using namespace astest;

namespace {

// Builds action bytes.
struct action_bytes {
    std::vector<std::uint8_t> bytes;
    void u8(int v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(int v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void str(const char* s) {
        for (; *s; s++) u8(*s);
        u8(0);
    }
    int size() const { return static_cast<int>(bytes.size()); }
};

// A non-zero reg asks for the argument in that register, 0 for a local called name. The register
// is written for DefineFunction2 alone, so plain definitions pass 0 and it is left out of the
// bytes.
struct param {
    int reg;
    const char* name;
};

// A DefineFunction (or DefineFunction2) action followed by a body of body_length bytes of 0x06
// and the end action. Returns the action's start.
int define_action(action_bytes& out, const char* name, const std::vector<param>& params, int body_length,
                  bool function2 = false, int register_count = 0, int flags = 0) {
    // The data is gathered apart because its size goes into the header in front of it. The body
    // length closes the data, in its last two bytes, which CutDefinitionStopsAtTheBufferEnd
    // overwrites.
    action_bytes data;
    data.str(name);
    data.u16(static_cast<int>(params.size()));
    if (function2) {
        data.u8(register_count);
        data.u16(flags);
    }
    for (const param& p : params) {
        if (function2) data.u8(p.reg);
        data.str(p.name);
    }
    data.u16(body_length);
    int start = out.size();
    out.u8(function2 ? 0x8E : 0x9B);
    out.u16(data.size());
    out.bytes.insert(out.bytes.end(), data.bytes.begin(), data.bytes.end());
    // The body is not counted in the header's length. Its bytes are filler that fake_executor does
    // not look at, and callers that want a closing zero byte append it themselves.
    for (int i = 0; i < body_length; i++) out.u8(0x06);
    return start;
}

// Each call makes new bytes, so two buffers from the same action_bytes are equal in content but do
// not share storage. The test that defines a function again depends on that difference.
action_buffer to_buffer(const action_bytes& b) {
    action_buffer ab;
    ab.bytes().append(b.bytes.data(), b.size());
    return ab;
}

// Defines from the action at start: data after the 3-byte header.
int define(as_environment* env, const action_buffer& ab, int start, bool function2 = false) {
    int length = ab.data()[start + 1] | (ab.data()[start + 2] << 8);
    return define_function(env, ab, start + 3, start + 3 + length, with_stack(), function2);
}

// What the fake interpreter saw while running a body.
struct body_run {
    // pushes, pops and result are set by a test before the call and tell the fake what to do; the
    // other fields are filled by the fake.
    int calls = 0;
    int start = -1;
    int length = -1;
    bool function2 = false;
    as_environment* env = nullptr;
    // Appended to and not cleared between calls, unlike registers, so entries 0 to 2 belong to the
    // first call since SetUp.
    std::vector<std::string> looked_up;
    std::vector<std::string> registers;
    bool has_arguments = false;
    as_object* this_local = nullptr;
    as_value super_local;
    as_value arguments_local;
    std::vector<as_value> register_values;
    // The registers the frame's record gives.
    int frame_registers = 0;
    int pushes = 0;
    int pops = 0;
    as_value result;
};
body_run g_run;

// The frame is taken down when the call returns, so everything a test wants to check is copied out
// here. Names are read through lookup_variable, as a script would, with an empty with list.
void fake_executor(const action_buffer& ab, as_environment* env, int start_pc, int exec_bytes, as_value* retval,
                   const with_stack& with, bool is_function2) {
    g_run.calls++;
    g_run.start = start_pc;
    g_run.length = exec_bytes;
    g_run.function2 = is_function2;
    g_run.env = env;
    for (const char* name : {"a", "b", "c"})
        g_run.looked_up.push_back(text_of(env->lookup_variable(name, with_stack())));
    // find_local with false stays within the current frame, so an arguments, this or super that
    // belongs to a caller is not mistaken for this call's own.
    g_run.has_arguments = env->find_local("arguments", false) >= 0;
    if (g_run.has_arguments) g_run.arguments_local = env->lookup_variable("arguments", with_stack());
    int this_index = env->find_local("this", false);
    g_run.this_local = this_index >= 0 ? env->local_at(this_index).m_value.to_object() : nullptr;
    int super_index = env->find_local("super", false);
    // The text tells a missing super from one that exists and holds null;
    // DefineFunction2SuppressesWhatItsFlagsSay needs both answers.
    g_run.super_local = super_index >= 0 ? env->local_at(super_index).m_value : as_value("no super");
    g_run.registers.clear();
    g_run.register_values.clear();
    for (int i = 0; env->local_register(i) && i < 8; i++) {
        g_run.registers.push_back(text_of(*env->local_register(i)));
        g_run.register_values.push_back(*env->local_register(i));
    }
    g_run.frame_registers = 0;
    while (env->frame_register(g_run.frame_registers)) g_run.frame_registers++;
    for (int i = 0; i < g_run.pushes; i++) env->push(as_value(i));
    env->drop(g_run.pops);
    if (retval) *retval = g_run.result;
}

// An array stand-in: keeps the indexed members it receives.
struct fake_array : as_object {
    explicit fake_array(player* p) : as_object(p) {}
    bool is(int class_id) const override { return class_id == AS_ARRAY || as_object::is(class_id); }
    bool set_indexed_member(int index, const as_value& val) override {
        if (index >= static_cast<int>(m_items.size())) m_items.resize(index + 1);
        m_items[index] = text_of(val);
        return true;
    }
    std::vector<std::string> m_items;
};
as_object* make_fake_array(player* p) { return new fake_array(p); }

class AsFunction : public ::testing::Test {
protected:
    void SetUp() override {
        g_run = body_run();
        set_body_executor(fake_executor);
        set_array_maker(make_fake_array);
        recorded_calls().clear();
        register_function_methods();
        m_env = m_world.movie->make_environment();
    }
    void TearDown() override {
        // g_run holds script values of this test's player, so it is emptied while m_world still
        // exists; the members are destroyed after TearDown.
        g_run = body_run();
        set_body_executor(nullptr);
        set_array_maker(nullptr);
        clear_native_tables();
        recorded_calls().clear();
    }

    player* p() { return m_world.p.get_ptr(); }

    // A function defined on the root movie from one action; returns it.
    as_s_function* define_on_movie(const char* name, const std::vector<param>& params, bool function2 = false,
                                   int register_count = 0, int flags = 0) {
        // The whole round trip in one step: bytes, buffer, definition, then a read of the new
        // member. The answer is null unless that member is a script function. The movie's member
        // keeps the function alive, so the raw pointer holds while the member stays.
        action_bytes b;
        int start = define_action(b, name, params, 4, function2, register_count, flags);
        b.u8(0);
        m_buffer = to_buffer(b);
        define(m_env, m_buffer, start, function2);
        as_value fn;
        m_world.movie->get_member(name, &fn);
        as_object* obj = fn.to_object();
        return obj && obj->is(AS_S_FUNCTION) ? static_cast<as_s_function*>(obj) : nullptr;
    }

    as_value call(as_object* fn, as_object* this_ptr, std::initializer_list<as_value> args) {
        std::vector<as_value> list(args);
        // Last argument first, so that argument 0 ends up on top, at the index passed to
        // call_method. The callee leaves the arguments where they are and this helper drops them,
        // which keeps the stack level across calls.
        for (int i = static_cast<int>(list.size()) - 1; i >= 0; i--) m_env->push(list[i]);
        as_value result;
        call_method(&result, as_value(fn), m_env, this_ptr, static_cast<int>(list.size()), m_env->get_top_index(),
                    "f");
        m_env->drop(static_cast<int>(list.size()));
        return result;
    }

    player_with_root m_world;
    as_environment* m_env = nullptr;
    action_buffer m_buffer;
};

} // namespace

TEST_F(AsFunction, NativeFunctionCallsItsCallback) {
    as_value fn = native_value(record_call);
    as_value result = call(fn.to_object(), m_world.movie, {as_value(1), as_value("two")});
    ASSERT_EQ(recorded_calls().size(), 1u);
    EXPECT_EQ(recorded_calls()[0].this_ptr, m_world.movie);
    EXPECT_EQ(recorded_calls()[0].args, (std::vector<std::string>{"1", "two"}));
    EXPECT_EQ(recorded_calls()[0].name, "f");

    smart_ptr<as_c_function> empty(new as_c_function(p(), nullptr));
    result.set_double(3);
    result = call(empty.get_ptr(), nullptr, {});
    EXPECT_TRUE(result.is_undefined());
}

// The prototype is answered without a member table: get_members stays null after reads and writes
// alike. The name matches in any case, and a value that is no object, such as 5, turns into null.
TEST_F(AsFunction, EveryFunctionHasItsOwnPrototypeObject) {
    smart_ptr<as_c_function> fn(new as_c_function(p(), record_call));
    as_value proto;
    ASSERT_TRUE(fn->get_member("PROTOTYPE", &proto));
    ASSERT_NE(proto.to_object(), nullptr);
    EXPECT_EQ(proto.to_object()->get_player(), p());
    EXPECT_EQ(fn->get_members(), nullptr);

    as_object* other = new as_object(p());
    fn->set_member("Prototype", as_value(other));
    fn->get_member("prototype", &proto);
    EXPECT_EQ(proto.to_object(), other);
    fn->set_member("prototype", as_value(5));
    fn->get_member("prototype", &proto);
    EXPECT_TRUE(proto.is_null());
    EXPECT_EQ(fn->get_members(), nullptr);
}

TEST_F(AsFunction, FunctionsAnswerTheirClassIds) {
    as_value c = native_value(record_call);
    smart_ptr<as_s_function> s(new as_s_function(p(), action_buffer(), 0, with_stack()));
    struct Case {
        as_object* fn;
        int id;
        bool answer;
    } cases[] = {
        {c.to_object(), 0, true},  {c.to_object(), AS_FUNCTION, true},  {c.to_object(), AS_C_FUNCTION, true},
        {c.to_object(), AS_S_FUNCTION, false}, {s.get_ptr(), 0, true}, {s.get_ptr(), AS_FUNCTION, true},
        {s.get_ptr(), AS_S_FUNCTION, true}, {s.get_ptr(), AS_C_FUNCTION, false}, {s.get_ptr(), AS_CHARACTER, false},
    };
    for (const Case& k : cases) EXPECT_EQ(k.fn->is(k.id), k.answer) << k.id;
    EXPECT_STREQ(c.to_object()->type_name(), "function");
    EXPECT_STREQ(as_value(s.get_ptr()).type_of(), "function");
    EXPECT_EQ(s->get_this_link(), s.get_ptr());
    EXPECT_EQ(c.to_object()->get_this_link(), nullptr);
}

// A text lasts until another function is turned into text: text_a and text_b are the same pointer,
// and after the second call text_a reads as b's address. Code that needs a text for longer has to
// copy it first.
TEST_F(AsFunction, FunctionTextsShareOneBuffer) {
    as_value a = native_value(record_call);
    as_value b = native_value(record_call);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "<function 0x%p>", static_cast<void*>(a.to_object()));
    const char* text_a = a.to_object()->to_string();
    EXPECT_STREQ(text_a, expected);
    EXPECT_EQ(text_of(a), expected);
    const char* text_b = b.to_object()->to_string();
    EXPECT_EQ(text_a, text_b);
    std::snprintf(expected, sizeof(expected), "<function 0x%p>", static_cast<void*>(b.to_object()));
    EXPECT_STREQ(text_a, expected);
}

TEST_F(AsFunction, ScriptFunctionsAnswerTheFunctionMethodsFirst) {
    smart_ptr<as_s_function> s(new as_s_function(p(), action_buffer(), 0, with_stack()));
    as_value c = native_value(record_call);
    s->set_member("call", as_value(5));
    as_value out;
    ASSERT_TRUE(s->get_member("CALL", &out));
    EXPECT_TRUE(out.is_function());
    EXPECT_FALSE(c.to_object()->get_member("call", &out));
}

TEST_F(AsFunction, DefineFunctionReadsItsDataAndStoresTheFunctionOnTheTarget) {
    action_bytes b;
    int start = define_action(b, "named", {{0, "a"}, {0, "bb"}}, 3);
    b.u8(0);
    action_buffer ab = to_buffer(b);
    int next = define(m_env, ab, start);
    // With these parameters the data takes 15 bytes behind the 3-byte header, so the body starts
    // at 18, and 22 - 1 - 3 gives the same. The returned position is 21, that of the closing zero.
    int body = b.size() - 1 - 3;
    EXPECT_EQ(next, body + 3);

    as_value fn;
    ASSERT_TRUE(m_world.movie->get_member("named", &fn));
    ASSERT_TRUE(fn.to_object() && fn.to_object()->is(AS_S_FUNCTION));
    as_s_function* f = static_cast<as_s_function*>(fn.to_object());
    EXPECT_EQ(f->get_start_pc(), body);
    EXPECT_EQ(f->get_length(), 3);
    EXPECT_FALSE(f->is_function2());
    ASSERT_EQ(f->get_args().size(), 2);
    EXPECT_STREQ(f->get_args()[0].m_name.c_str(), "a");
    EXPECT_STREQ(f->get_args()[1].m_name.c_str(), "bb");
    EXPECT_EQ(f->get_args()[1].m_register, 0);
    EXPECT_TRUE(f->get_action_buffer().shares_bytes_with(ab));
    EXPECT_EQ(f->get_player(), p());
}

// A function is recognised by the bytes it was made from, meaning their storage and not their
// content. An action that runs repeatedly therefore keeps the members that scripts have put on its
// function, which the member "kept" shows.
TEST_F(AsFunction, DefiningAgainFromTheSameBytesKeepsTheFirstFunction) {
    action_bytes b;
    int start = define_action(b, "again", {}, 2);
    b.u8(0);
    action_buffer ab = to_buffer(b);
    define(m_env, ab, start);
    as_value first;
    m_world.movie->get_member("again", &first);
    first.to_object()->set_member("kept", as_value(1));

    action_buffer copy(ab);
    EXPECT_EQ(define(m_env, copy, start), b.size() - 1);
    as_value second;
    m_world.movie->get_member("again", &second);
    EXPECT_EQ(second.to_object(), first.to_object());
    EXPECT_TRUE(second.to_object()->has_own_member("kept"));

    // The same text in other bytes is another function.
    action_buffer other = to_buffer(b);
    define(m_env, other, start);
    m_world.movie->get_member("again", &second);
    EXPECT_NE(second.to_object(), first.to_object());
}

// A function without a name is a value for the stack. A named one needs a target to be stored on;
// without one it is discarded, and the position behind the body is still returned, so execution
// can go on.
TEST_F(AsFunction, AnonymousFunctionIsPushed) {
    action_bytes b;
    int start = define_action(b, "", {{0, "x"}}, 1);
    action_buffer ab = to_buffer(b);
    int size_before = m_env->stack_size();
    define(m_env, ab, start);
    ASSERT_EQ(m_env->stack_size(), size_before + 1);
    EXPECT_TRUE(m_env->top(0).to_object()->is(AS_S_FUNCTION));
    m_env->drop(1);

    // Named but without a target: dropped.
    as_environment no_target(p());
    action_bytes b2;
    int start2 = define_action(b2, "lost", {}, 1);
    action_buffer ab2 = to_buffer(b2);
    EXPECT_EQ(define(&no_target, ab2, start2), b2.size());
    EXPECT_EQ(no_target.stack_size(), 0);
}

TEST_F(AsFunction, DefineFunction2ReadsRegistersAndFlags) {
    as_s_function* f = define_on_movie("two", {{1, "r1"}, {0, "named"}, {3, "r3"}}, true, 4, 0x0105);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->is_function2());
    EXPECT_EQ(f->get_local_register_count(), 4);
    EXPECT_EQ(f->get_function2_flags(), 0x0105);
    ASSERT_EQ(f->get_args().size(), 3);
    EXPECT_EQ(f->get_args()[0].m_register, 1);
    EXPECT_EQ(f->get_args()[1].m_register, 0);
    EXPECT_STREQ(f->get_args()[2].m_name.c_str(), "r3");
    EXPECT_EQ(f->get_length(), 4);
}

TEST_F(AsFunction, CutDefinitionStopsAtTheBufferEnd) {
    action_bytes b;
    // This makes 13 bytes, of which the last two are the body length. They become 0x03E8, which is
    // 1000, and two more bytes make the buffer 15 long, so the body can run from 13 to 15 and its
    // length is cut to 2.
    define_action(b, "cut", {{0, "a"}}, 0);
    // Claims a body of 1000 bytes; the buffer ends two bytes later.
    b.bytes[b.size() - 2] = 0xE8;
    b.bytes[b.size() - 1] = 0x03;
    b.u8(0x06);
    b.u8(0);
    action_buffer ab = to_buffer(b);
    EXPECT_EQ(define(m_env, ab, 0), b.size());
    as_value fn;
    m_world.movie->get_member("cut", &fn);
    EXPECT_EQ(static_cast<as_s_function*>(fn.to_object())->get_length(), 2);

    // Data cut inside a name: the reader stops at the action's end.
    action_bytes t;
    t.u8(0x9B);
    t.u16(3);
    t.u8('a');
    t.u8('b');
    t.u8('c');
    action_buffer short_ab = to_buffer(t);
    // The name has no closing zero before position 6. The second call also claims an end of 600,
    // which has to be cut back to the buffer's 6 bytes.
    EXPECT_EQ(define_function(m_env, short_ab, 3, 6, with_stack(), false), 6);
    EXPECT_EQ(define_function(m_env, short_ab, 3, 600, with_stack(), true), 6);
}

TEST_F(AsFunction, DefineFunctionBodyGetsParametersThisAndSuperButNoArguments) {
    as_s_function* f = define_on_movie("plain", {{0, "a"}, {0, "b"}, {0, "c"}});
    ASSERT_NE(f, nullptr);
    as_object* obj = new as_object(p());
    as_object* proto = new as_object(p());
    obj->set_proto(proto);
    g_run.result = as_value("returned");

    as_value result = call(f, obj, {as_value("one"), as_value(2)});
    ASSERT_EQ(g_run.calls, 1);
    EXPECT_EQ(result.to_string(), std::string("returned"));
    EXPECT_EQ(g_run.start, f->get_start_pc());
    EXPECT_EQ(g_run.length, 4);
    EXPECT_FALSE(g_run.function2);
    EXPECT_EQ(g_run.looked_up, (std::vector<std::string>{"one", "2", "undefined"}));
    EXPECT_FALSE(g_run.has_arguments);
    EXPECT_EQ(g_run.this_local, obj);
    EXPECT_EQ(g_run.super_local.to_object(), proto);
    EXPECT_EQ(m_env->local_frame_size(), 0);
}

TEST_F(AsFunction, WithoutAThisObjectTheTargetIsThisAndThereIsNoSuper) {
    as_s_function* f = define_on_movie("plain", {});
    call(f, nullptr, {});
    EXPECT_EQ(g_run.this_local, m_world.movie);
    EXPECT_STREQ(g_run.super_local.to_string(), "no super");
}

// Preloaded values fill registers from 1 upwards, this before arguments, and a parameter goes to
// the register it names, 3 for a. A count of 3 gives 4 registers, 0 to 3. The parameter b has
// register 0 and becomes a local. The arguments array takes all three passed values, although two
// parameters are declared.
TEST_F(AsFunction, DefineFunction2PreloadsThisAndArgumentsIntoRegisters) {
    as_s_function* f = define_on_movie("two", {{3, "a"}, {0, "b"}}, true, 3, PRELOAD_THIS | PRELOAD_ARGUMENTS);
    as_object* obj = new as_object(p());
    call(f, obj, {as_value("x"), as_value("y"), as_value("z")});
    ASSERT_EQ(g_run.calls, 1);
    EXPECT_TRUE(g_run.function2);
    ASSERT_EQ(g_run.register_values.size(), 4u);
    EXPECT_EQ(g_run.register_values[1].to_object(), obj);
    as_object* arguments = g_run.register_values[2].to_object();
    ASSERT_NE(arguments, nullptr);
    EXPECT_TRUE(arguments->is(AS_ARRAY));
    EXPECT_EQ(static_cast<fake_array*>(arguments)->m_items, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(g_run.registers[3], "x");
    EXPECT_EQ(g_run.looked_up[1], "y");
    EXPECT_TRUE(g_run.has_arguments);
    EXPECT_EQ(g_run.arguments_local.to_object(), arguments);
    EXPECT_EQ(g_run.this_local, obj);
    // The frame's registers are gone afterwards.
    EXPECT_EQ(m_env->local_register_count(), 0);
    EXPECT_EQ(m_env->local_frame_size(), 0);
}

TEST_F(AsFunction, DefineFunction2SuppressesWhatItsFlagsSay) {
    as_s_function* f = define_on_movie("quiet", {}, true, 0, SUPPRESS_THIS | SUPPRESS_ARGUMENTS | SUPPRESS_SUPER);
    call(f, new as_object(p()), {as_value(1)});
    EXPECT_FALSE(g_run.has_arguments);
    EXPECT_EQ(g_run.this_local, nullptr);
    EXPECT_STREQ(g_run.super_local.to_string(), "no super");

    // Without any flag "arguments" is an array of the arguments.
    f = define_on_movie("loud", {}, true, 0, 0);
    call(f, nullptr, {as_value("p"), as_value("q")});
    ASSERT_TRUE(g_run.has_arguments);
    EXPECT_EQ(static_cast<fake_array*>(g_run.arguments_local.to_object())->m_items,
              (std::vector<std::string>{"p", "q"}));
    // super exists here but holds null, as no this object was passed; a plain DefineFunction
    // called that way has no super at all.
    EXPECT_TRUE(g_run.super_local.is_null());
}

// A body executor set after the interpreter's own runs the registers-only bodies too (the
// interpreter's frame entry goes with its executor), and finds their frame through its record.
TEST_F(AsFunction, ABodyExecutorSetAfterTheInterpretersRunsRegistersOnlyBodies) {
    // The order matters: install_interpreter puts its own executor in place, and the fake has to
    // replace it afterwards. With all three values suppressed and both parameters in registers,
    // the body needs no locals.
    set_body_executor(nullptr);
    install_interpreter();
    set_body_executor(fake_executor);
    as_s_function* f =
        define_on_movie("lean", {{1, "x"}, {2, "y"}}, true, 2, SUPPRESS_THIS | SUPPRESS_ARGUMENTS | SUPPRESS_SUPER);
    ASSERT_NE(f, nullptr);
    call(f, nullptr, {as_value("seven"), as_value("eight")});
    ASSERT_EQ(g_run.calls, 1);
    EXPECT_TRUE(g_run.function2);
    // Two registers were asked for and three exist, 0 to 2, counted from the frame's record. After
    // the call the record is gone and register 0 has no address.
    EXPECT_EQ(g_run.frame_registers, 3);
    ASSERT_EQ(g_run.registers.size(), 3u);
    EXPECT_EQ(g_run.registers[1], "seven");
    EXPECT_EQ(g_run.registers[2], "eight");
    EXPECT_FALSE(g_run.has_arguments);
    EXPECT_EQ(m_env->local_register_count(), 0);
    EXPECT_EQ(m_env->frame_register(0), nullptr);
}

// A property argument is read through its getter before it is stored: a call the getter makes
// may move the register stack, and the value still lands in the callee's register.
as_s_function* g_wide = nullptr;
as_environment* g_wide_env = nullptr;
void call_wide_then_answer(const fn_call& fn) {
    as_value ignored;
    call_method(&ignored, as_value(g_wide), g_wide_env, nullptr, 0, g_wide_env->get_top_index(), "wide");
    fn.result->set_string("from the getter");
}

TEST_F(AsFunction, APropertyArgumentIsStoredAfterItsGetterMovedTheRegisters) {
    set_body_executor(nullptr);
    install_interpreter();
    const int lean = SUPPRESS_THIS | SUPPRESS_ARGUMENTS | SUPPRESS_SUPER;
    // "take" (x in register 1) answers x: Push r:1, Return; "wide" has 250 registers.
    action_bytes b;
    const int take_at = define_action(b, "take", {{1, "x"}}, 6, true, 1, lean);
    const std::uint8_t body[] = {0x96, 0x02, 0x00, 0x04, 0x01, 0x3E};
    // Replaces the six filler bytes of take. It has to happen before wide is appended, because the
    // place is found by counting back from the end of the bytes.
    std::copy(body, body + 6, b.bytes.end() - 6);
    // 250 registers push the register stack far past the few of take while take's own call is
    // being set up, so a register address taken before the getter ran might no longer be valid.
    const int wide_at = define_action(b, "wide", {}, 1, true, 250, lean);
    b.u8(0);
    m_buffer = to_buffer(b);
    define(m_env, m_buffer, take_at, true);
    define(m_env, m_buffer, wide_at, true);
    as_value take, wide;
    m_world.movie->get_member("take", &take);
    m_world.movie->get_member("wide", &wide);
    ASSERT_TRUE(take.to_object() && take.to_object()->is(AS_S_FUNCTION));
    g_wide = static_cast<as_s_function*>(wide.to_object());
    g_wide_env = m_env;

    smart_ptr<as_object> owner(new as_object(p()));
    as_value property(as_value(new as_c_function(p(), call_wide_then_answer)), as_value());
    property.bind_property_owner(owner.get_ptr());
    as_s_function* f = static_cast<as_s_function*>(take.to_object());
    // The direct call a sort makes (a value pushed on the stack has been read already).
    const as_value* args[1] = {&property};
    as_value result;
    // The arguments come as pointers and bypass the stack, so the property arrives unread and its
    // getter runs while call_with stores the parameter.
    f->call_with(m_env, f, args, 1, &result);
    EXPECT_STREQ(result.to_string(), "from the getter");
    EXPECT_EQ(m_env->local_register_count(), 0);
    g_wide = nullptr;
    g_wide_env = nullptr;
}

// super takes register 1 and the global object register 4. Root and parent come between them, and
// as both are the root movie here, registers 2 and 3 hold the same object.
TEST_F(AsFunction, DefineFunction2PreloadsSuperRootParentAndGlobal) {
    test_clip* child = new test_clip(p(), m_world.movie, 3);
    child->set_member("_parent", as_value(m_world.movie));
    as_environment* child_env = child->make_environment();
    action_bytes b;
    int start = define_action(b, "all", {}, 1, true, 4, PRELOAD_SUPER | PRELOAD_ROOT | PRELOAD_PARENT | PRELOAD_GLOBAL);
    m_buffer = to_buffer(b);
    define(child_env, m_buffer, start, true);
    as_value fn;
    child->get_member("all", &fn);

    as_object* obj = new as_object(p());
    as_object* proto = new as_object(p());
    obj->set_proto(proto);
    as_value result;
    call_method(&result, fn, child_env, obj, 0, child_env->get_top_index(), "all");
    ASSERT_EQ(g_run.register_values.size(), 5u);
    EXPECT_EQ(g_run.register_values[1].to_object(), proto);
    EXPECT_EQ(g_run.register_values[2].to_object(), m_world.movie);
    EXPECT_EQ(g_run.register_values[3].to_object(), m_world.movie);
    EXPECT_EQ(g_run.register_values[4].to_object(), p()->get_global());
}

TEST_F(AsFunction, BodyRunsInTheThisObjectsOrTheTargetsEnvironment) {
    test_clip* placed = new test_clip(p(), m_world.movie, 4);
    placed->set_depth(5);
    as_environment* placed_env = placed->make_environment();
    action_bytes b;
    int start = define_action(b, "f", {}, 1);
    m_buffer = to_buffer(b);
    define(placed_env, m_buffer, start);
    as_value fn;
    placed->get_member("f", &fn);

    // A function of a placed clip runs in the clip's environment.
    as_environment caller(p());
    as_value result;
    call_method(&result, fn, &caller, static_cast<as_object*>(nullptr), 0, -1, "f");
    EXPECT_EQ(g_run.env, placed_env);

    // At depth 0 with a parent the this object's environment is used.
    placed->set_depth(0);
    test_clip* other = new test_clip(p(), m_world.movie, 5);
    as_environment* other_env = other->make_environment();
    call_method(&result, fn, &caller, other, 0, -1, "f");
    EXPECT_EQ(g_run.env, other_env);
    // A plain object has no environment of its own, so the caller's is what remains. The -1 is the
    // top index of an empty stack, which fits a call without arguments.
    call_method(&result, fn, &caller, new as_object(p()), 0, -1, "f");
    EXPECT_EQ(g_run.env, &caller);
}

// attach_prototype hands the instance's this link on to the prototype. A call whose this is the
// prototype follows that link, so the method works on the instance and not on the prototype.
TEST_F(AsFunction, MethodOfAPrototypeRunsWithTheInstanceAsThis) {
    as_s_function* f = define_on_movie("method", {});
    as_object* instance = new as_object(p());
    instance->set_this_link(instance);
    as_object* proto = instance->attach_prototype(as_value());
    EXPECT_EQ(proto->get_this_link(), instance);
    call(f, proto, {});
    EXPECT_EQ(g_run.this_local, instance);
}

// One value lies below and one argument is passed, so the body starts at size 2. After three
// pushes the size is cut from 5 back to 2, and dropping the argument leaves "below". Four pops
// empty the stack, which is refilled to 2 with undefined: the size is right again but the lower
// value is lost.
TEST_F(AsFunction, BodyThatUnbalancesTheStackIsEvenedOut) {
    as_s_function* f = define_on_movie("messy", {{0, "a"}});
    m_env->push(as_value("below"));
    g_run.pushes = 3;
    call(f, nullptr, {as_value(1)});
    EXPECT_EQ(m_env->stack_size(), 1);
    EXPECT_STREQ(m_env->top(0).to_string(), "below");

    g_run.pushes = 0;
    g_run.pops = 4;
    call(f, nullptr, {as_value(1)});
    EXPECT_EQ(m_env->stack_size(), 1);
    EXPECT_TRUE(m_env->top(0).is_undefined());
}

TEST_F(AsFunction, WithoutAnInterpreterTheCallDoesNothing) {
    as_s_function* f = define_on_movie("idle", {{0, "a"}});
    set_body_executor(nullptr);
    as_value result = call(f, nullptr, {as_value(1)});
    EXPECT_TRUE(result.is_undefined());
    EXPECT_EQ(m_env->local_frame_size(), 0);
}

// The function to run arrives as the this of function_call. The first argument becomes this for
// the body and the others move down by one, so a receives 1 and b receives 2.
TEST_F(AsFunction, FunctionCallCallsWithTheFirstArgumentAsThis) {
    as_s_function* f = define_on_movie("target", {{0, "a"}, {0, "b"}});
    as_object* o = new as_object(p());
    as_value result = call_native(function_call, f, {as_value(o), as_value(1), as_value(2)}, m_env);
    ASSERT_EQ(g_run.calls, 1);
    EXPECT_EQ(g_run.this_local, o);
    EXPECT_EQ((std::vector<std::string>{g_run.looked_up[0], g_run.looked_up[1]}),
              (std::vector<std::string>{"1", "2"}));

    // No argument: not called. A non-object first argument: this is null (the target stands in).
    call_native(function_call, f, {}, m_env);
    EXPECT_EQ(g_run.calls, 1);
    call_native(function_call, f, {as_value(5)}, m_env);
    EXPECT_EQ(g_run.calls, 2);
    EXPECT_EQ(g_run.this_local, m_world.movie);

    // Native functions have no this-link: Function.call ignores them.
    as_value native = native_value(record_call);
    call_native(function_call, native.to_object(), {as_value(o)}, m_env);
    EXPECT_TRUE(recorded_calls().empty());
}

TEST_F(AsFunction, FunctionCallIsFoundOnScriptFunctions) {
    as_s_function* f = define_on_movie("viaCall", {});
    as_value call_fn;
    ASSERT_TRUE(as_value(f).get_member("call", &call_fn));
    as_object* o = new as_object(p());
    m_env->push(as_value(o));
    as_value result;
    call_method(&result, call_fn, m_env, f, 1, m_env->get_top_index(), "call");
    m_env->drop(1);
    EXPECT_EQ(g_run.calls, 1);
    EXPECT_EQ(g_run.this_local, o);
}

// Function and prototype refer to each other through ctor, so marking and cutting both have to get
// through a cycle and end. The function is reached from the global object, and the prototype gets
// the current mark through the function.
TEST_F(AsFunction, CollectionMarksAndCutsThroughThePrototype) {
    as_value fn = as_value(new as_c_function(p(), record_call));
    as_value proto;
    fn.to_object()->get_member("prototype", &proto);
    proto.to_object()->set_member("ctor", fn);
    p()->get_global()->set_member("fn", fn);

    p()->advance_mark();
    p()->collect_garbage();
    EXPECT_EQ(proto.to_object()->get_mark(), p()->get_current_mark());

    as_visited_set visited;
    fn.to_object()->forget_references(&visited, proto.to_object());
    as_value after;
    fn.to_object()->get_member("prototype", &after);
    EXPECT_TRUE(after.is_null());
}

namespace {

// Reads the action list of a DoAction tag holding the body bytes, followed by trailing bytes.
std::vector<std::uint8_t> read_action_tag(const std::vector<std::uint8_t>& body, int* source_pos = nullptr) {
    // The low six bits of a short tag header are the body's length, so a body has to stay below 63
    // bytes.
    std::vector<std::uint8_t> file = {static_cast<std::uint8_t>((12 << 6) | body.size()), 0};
    file.insert(file.end(), body.begin(), body.end());
    file.insert(file.end(), {0x07, 0x07, 0x07});
    rt_file* in = swftest::makeMemoryFile(file);
    std::vector<std::uint8_t> out;
    {
        stream s(in, false);
        s.enter_tag();
        action_buffer ab;
        ab.read(&s);
        out.assign(ab.data(), ab.data() + ab.size());
        if (source_pos) *source_pos = ab.get_source_pos();
    }
    delete in;
    return out;
}

} // namespace

// The single byte, the record of 3 + 2 bytes and the end action make 7; the two bytes after them
// are not kept. The source position is 2, just behind the tag header.
TEST(AsFunctionBodyBytes, ReadsRecordsUpToTheEndAction) {
    int source = -1;
    std::vector<std::uint8_t> body = {0x07, 0x96, 0x02, 0x00, 'a', 'b', 0x00, 0x06, 0x06};
    std::vector<std::uint8_t> expected(body.begin(), body.begin() + 7);
    EXPECT_EQ(read_action_tag(body, &source), expected);
    EXPECT_EQ(source, 2);
}

// An end action is added when the tag runs out. In the second case the record claims 5 bytes and
// has 1, so four zeros fill it and one more closes the list: 3 + 5 + 1 is 9.
TEST(AsFunctionBodyBytes, ListWithoutEndActionIsClosedAtTheTagEnd) {
    std::vector<std::uint8_t> body = {0x07, 0x06};
    EXPECT_EQ(read_action_tag(body), (std::vector<std::uint8_t>{0x07, 0x06, 0x00}));
    // A record longer than the tag is padded with zeros, then closed.
    std::vector<std::uint8_t> cut = {0x96, 0x05, 0x00, 'a'};
    EXPECT_EQ(read_action_tag(cut), (std::vector<std::uint8_t>{0x96, 0x05, 0x00, 'a', 0, 0, 0, 0, 0x00}));
}

}  // namespace as_function_test
