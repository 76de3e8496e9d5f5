// The execution context of ActionScript 1/2 code (stack, registers, locals, target, player) and the
// record through which natives and function objects are called.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/as_object.h"
#include "swfplayer/as_value.h"
#include "swfplayer/ref_counted.h"
#include "swfplayer/rt_string.h"

namespace swfplayer {

class character;
class player;

// A local variable; an empty name marks where the locals of the innermost running function begin.
struct local_slot {
    rt_string m_name;
    as_value m_value;
    local_slot() = default;
    local_slot(const rt_string& name, const as_value& val) : m_name(name), m_value(val) {}
};

// One entry of the with stack; the innermost block is the last entry.
struct with_entry {
    smart_ptr<as_object> m_object;
    int m_block_end_pc = 0;
    with_entry() = default;
    with_entry(as_object* obj, int end) : m_object(obj), m_block_end_pc(end) {}
};

typedef array<with_entry> with_stack;

class as_environment {
public:
    explicit as_environment(player* p);
    ~as_environment();
    as_environment(const as_environment&) = delete;
    as_environment& operator=(const as_environment&) = delete;

    // Stack.
    void push(const as_value& val) { m_stack.push_back(val); }
    void push(as_value&& val) { m_stack.push_back(std::move(val)); }
    as_value pop() {
        if (m_stack.empty()) return as_value();
        as_value result(std::move(m_stack.back()));
        m_stack.pop_back();
        return result;
    }
    void drop(int count) {
        if (count > m_stack.size()) count = m_stack.size();
        for (; count > 0; count--) m_stack.pop_back();
    }
    // The element n below the top.
    as_value& top(int n) {
        int index = m_stack.size() - 1 - n;
        if (n < 0 || index < 0) return scratch_undefined();
        return m_stack[index];
    }
    // The element i from the bottom.
    as_value& bottom(int i);
    int get_top_index() const { return m_stack.size() - 1; }
    int stack_size() const { return m_stack.size(); }
    // Shrinks (releasing values) or grows (undefined values) to the size.
    void set_stack_size(int size);
    // What an out-of-range stack or argument access reads: a fresh undefined value each time.
    static as_value& scratch_undefined();

    // Registers: the four global ones, and the frames of running DefineFunction2 bodies.
    as_value* global_register(int n) { return n < 0 || n >= 4 ? nullptr : &m_global_register[n]; }
    // Register n of the innermost frame, or null when out of range.
    as_value* local_register(int n) {
        int index = m_local_register.size() - 1 - n;
        if (n < 0 || index < 0) return nullptr;
        return &m_local_register[index];
    }
    void add_local_registers(int count) {
        // A new value is undefined with flags 0 without clearing its payload.
        m_local_register.grow_default(count);
        m_register_frames.push_back(count > 0 ? count : 0);
    }
    void drop_local_registers(int count) {
        if (!m_register_frames.empty()) m_register_frames.pop_back();
        m_local_register.shrink(count);
    }
    int local_register_count() const { return m_local_register.size(); }
    // Register n of the innermost frame when n is inside that frame, else null.
    as_value* frame_register(int n) {
        if (m_register_frames.empty() || n < 0 || n >= m_register_frames.back()) return nullptr;
        return local_register(n);
    }

    // Target and player.
    character* get_target() const;
    as_object* get_target_object() const { return m_target.get_ptr(); }
    void set_target(as_object* target) {
        if (m_target.get_ptr() != target) m_target = target;
    }
    // SetTarget: an empty string restores the entry target; a path or a character becomes the target.
    void set_target(const as_value& target, character* original_target);
    bool get_member(const rt_string& name, as_value* val) const;
    void set_member(const rt_string& name, const as_value& val);
    player* get_player() const { return m_player.get_ptr(); }

    // Variables.
    as_value get_variable(const rt_string& path, const with_stack& with, int* with_index = nullptr) const;
    void set_variable(const rt_string& path, const as_value& val, const with_stack& with);
    as_value lookup_variable(const rt_string& name, const with_stack& with, int* with_index = nullptr) const;
    void assign_variable(const rt_string& name, const as_value& val, const with_stack& with);
    static bool parse_path(const rt_string& var_path, rt_string* path, rt_string* var);
    as_object* find_target(const as_value& val) const;

    // Locals.
    void set_local(const rt_string& name, const as_value& val);
    void declare_local(const rt_string& name);
    void add_local(const rt_string& name, const as_value& val);
    // Slot index from the innermost down, or -1; the search stops at the frame barrier unless told not to.
    int find_local(const rt_string& name, bool ignore_barrier) const;
    // Appends the barrier that starts a function's locals. It is only counted until a local is
    // added above it: the bodies of most register functions never add one.
    void push_frame_barrier() { m_pending_barriers++; }
    // Drops the locals above size (the barrier of the frame that started there included).
    void pop_locals_to(int size) {
        int over = local_frame_size() - size;
        if (over <= 0) return;
        // Counted barriers are the innermost entries.
        int counted = over < m_pending_barriers ? over : m_pending_barriers;
        m_pending_barriers -= counted;
        for (over -= counted; over > 0; over--) m_local_frames.pop_back();
    }
    // The locals with their barriers, counted ones included.
    int local_frame_size() const { return m_local_frames.size() + m_pending_barriers; }
    void set_local_frame_size(int size) {
        if (size < 0) size = 0;
        if (size <= m_local_frames.size()) {
            m_pending_barriers = 0;
            m_local_frames.resize(size);
        } else {
            m_pending_barriers = size - m_local_frames.size();
        }
    }
    // A slot that find_local gave (counted barriers have no slot).
    local_slot& local_at(int index) { return m_local_frames[index]; }

    // loadMovie and getURL into a target.
    character* load_file(const char* url, const as_value& target);

    void forget_references(as_visited_set* visited, as_object* obj);

    array<as_value> m_stack;
    as_value m_global_register[4];
    array<as_value> m_local_register;
    // The sizes of the register frames, innermost last.
    array<int> m_register_frames;
    smart_ptr<as_object> m_target;
    array<local_slot> m_local_frames;
    // Barriers above m_local_frames not stored yet; they are stored before the next local.
    int m_pending_barriers = 0;
    mutable weak_ptr<player> m_player;
};

// The record of a call to a native or a function object.
struct fn_call {
    as_value* result;
    as_object* this_ptr;
    const as_value* this_value;
    as_environment* env;
    int nargs;
    int first_arg_bottom_index;
    const char* name;

    fn_call(as_value* res, as_object* this_obj, const as_value* this_val, as_environment* environment, int argc,
            int first_arg, const char* call_name)
        : result(res), this_ptr(this_obj), this_value(this_val), env(environment), nargs(argc),
          first_arg_bottom_index(first_arg), name(call_name) {}

    // Argument n (stack element first_arg_bottom_index - n); undefined outside the arguments or the stack.
    as_value& arg(int n) const {
        if (env && n >= 0 && n < nargs) {
            const int index = first_arg_bottom_index - n;
            if (index >= 0 && index < env->m_stack.size()) return env->m_stack[index];
        }
        return as_environment::scratch_undefined();
    }
};

} // namespace swfplayer
