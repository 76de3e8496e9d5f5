// Function objects: the common base with its "prototype" object, native functions wrapping a
// callback, and script functions defined by DefineFunction and DefineFunction2.
#pragma once

#include "swfplayer/action_buffer.h"
#include "swfplayer/array.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_object.h"
#include "swfplayer/rt_string.h"

#include <cstdint>

namespace swfplayer {

class character;

class as_function : public as_object {
public:
    explicit as_function(player* p);
    ~as_function() override;

    bool is(int class_id) const override { return class_id == AS_FUNCTION || class_id == 0; }
    const char* to_string() override;
    const char* type_name() override { return "function"; }
    bool set_member(const rt_string& name, const as_value& val) override;
    bool get_member(const rt_string& name, as_value* val) override;
    void forget_references(as_visited_set* visited, as_object* target) override;
    void mark_reachable() override;

    virtual void call(const fn_call& fn) = 0;

    as_object* get_prototype() const { return m_prototype.get_ptr(); }

protected:
    smart_ptr<as_object> m_prototype;
};

class as_c_function : public as_function {
public:
    as_c_function(player* p, as_c_function_ptr func);

    bool is(int class_id) const override { return class_id == AS_C_FUNCTION || as_function::is(class_id); }
    void call(const fn_call& fn) override;

    as_c_function_ptr m_func;
};

// DefineFunction2 flags.
enum as_function2_flag : std::uint16_t {
    PRELOAD_THIS = 0x01,
    SUPPRESS_THIS = 0x02,
    PRELOAD_ARGUMENTS = 0x04,
    SUPPRESS_ARGUMENTS = 0x08,
    PRELOAD_SUPER = 0x10,
    SUPPRESS_SUPER = 0x20,
    PRELOAD_ROOT = 0x40,
    PRELOAD_PARENT = 0x80,
    PRELOAD_GLOBAL = 0x100,
};

class as_s_function : public as_function {
public:
    struct arg_decl {
        int m_register = 0;
        rt_string m_name;
    };

    as_s_function(player* p, const action_buffer& ab, int start, const with_stack& with);
    ~as_s_function() override;

    bool is(int class_id) const override { return class_id == AS_S_FUNCTION || as_function::is(class_id); }
    bool get_member(const rt_string& name, as_value* val) override;
    void call(const fn_call& fn) override;
    // Calls with the arguments given directly instead of on the stack (a sort's comparisons);
    // the caller holds the function. The result starts undefined.
    void call_with(as_environment* env, as_object* this_ptr, const as_value* const* args, int nargs,
                   as_value* result);

    void set_target(character* target);
    void set_is_function2() {
        m_is_function2 = true;
        update_frame_kind();
    }
    void set_local_register_count(std::uint8_t count) {
        m_local_register_count = count;
        update_frame_kind();
    }
    void set_function2_flags(std::uint16_t flags) {
        m_function2_flags = flags;
        update_frame_kind();
    }
    void add_arg(int arg_register, const rt_string& name);
    void set_length(int length) { m_length = length; }

    const action_buffer& get_action_buffer() const { return m_action_buffer; }
    int get_start_pc() const { return m_start_pc; }
    int get_length() const { return m_length; }
    const array<arg_decl>& get_args() const { return m_args; }
    bool is_function2() const { return m_is_function2; }
    std::uint8_t get_local_register_count() const { return m_local_register_count; }
    std::uint16_t get_function2_flags() const { return m_function2_flags; }
    const with_stack& get_with_stack() const { return m_with_stack; }

private:
    // The environment a call runs in: the this object's own, the target clip's own, else the
    // caller's; owner is the object whose environment it is (null for the caller's).
    as_environment* frame_environment(as_environment* env, as_object* this_ptr, as_object** owner);
    template <class ArgAt>
    void run_frame(as_environment* env, as_object* this_ptr, int nargs, const ArgAt& arg, as_value* result);
    // The frame of a registers-only body whose parameters all go into its registers.
    template <class ArgAt>
    void run_register_frame(as_environment* env, as_object* owner, int nargs, const ArgAt& arg, as_value* result);
    // A DefineFunction2 body that suppresses this, arguments and super and preloads nothing:
    // its frame is its registers alone.
    void update_frame_kind();

    action_buffer m_action_buffer;
    with_stack m_with_stack;
    int m_start_pc;
    int m_length = 0;
    array<arg_decl> m_args;
    bool m_is_function2 = false;
    bool m_registers_only = false;
    // Registers-only, and every parameter names one of the frame's registers (1 and up): the
    // parameters' registers, in order.
    bool m_register_params = false;
    array<std::uint8_t> m_param_registers;
    std::uint8_t m_local_register_count = 0;
    std::uint16_t m_function2_flags = 0;
    // Only ever a clip (set_target takes one), so no class check is needed on the way back.
    weak_ptr<as_object> m_target;
};

// Function.call: calls the function with the first argument as this and the others as arguments.
void function_call(const fn_call& fn);

// Defines a script function from the data of a DefineFunction (0x9B) or DefineFunction2 (0x8E)
// action, data_pc being the start of the action's data and next_pc the position right after the
// action (the start of the body). Returns where execution continues: after the body.
int define_function(as_environment* env, const action_buffer& ab, int data_pc, int next_pc, const with_stack& with,
                    bool is_function2);

// The interpreter runs function bodies; it installs its entry here.
typedef void (*as_body_executor)(const action_buffer& ab, as_environment* env, int start_pc, int exec_bytes,
                                 as_value* retval, const with_stack& with, bool is_function2);
void set_body_executor(as_body_executor executor);
as_body_executor get_body_executor();

// The interpreter's entry for the registers-only body of fn (which the caller holds, with its
// bytes): the frame's reg_count registers lie at reg_base downwards (register n at reg_base - n) in
// the environment's register stack; held is an object the caller holds until the run has returned
// (or null). Set after the body executor it goes with (setting a body executor clears it).
typedef void (*as_frame_executor)(const as_s_function& fn, as_environment* env, as_value* retval, int reg_base,
                                  int reg_count, as_object* held);
void set_frame_executor(as_frame_executor executor);

// The Array class makes the "arguments" objects of DefineFunction2 bodies; it installs its maker here.
// Without one a plain object stands in.
typedef as_object* (*as_array_maker)(player* p);
void set_array_maker(as_array_maker maker);

} // namespace swfplayer
