/*
 * Defines script functions from bytecode and runs them, and gives function objects their
 * prototype. define_function parses a definition's data, builds an as_s_function and either pushes
 * it or stores it on the target clip. A call then picks an environment, lays out a frame of
 * registers and named locals, hands the body to an installed executor and takes the frame down
 * again. Which kind of frame a body needs is worked out by update_frame_kind when the function is
 * set up, so a call just tests flags. The executors and the array maker are globals that must be
 * installed before bodies can run and arguments can be real arrays.
 */
#include "swfplayer/as_function.h"

#include "swfplayer/as_native.h"
#include "swfplayer/character.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"

#include <cstdio>
#include <utility>

namespace swfplayer {

namespace {

as_body_executor s_executor = nullptr;
as_frame_executor s_frame_executor = nullptr;
as_array_maker s_array_maker = nullptr;

// A name whose hash is cached before it is shared.
rt_string hashed_name(const char* text) {
    rt_string name(text);
    name.get_hash();
    return name;
}

// The names of the locals a frame may get, built once.
struct frame_names {
    rt_string m_this = hashed_name("this");
    rt_string m_super = hashed_name("super");
    rt_string m_arguments = hashed_name("arguments");
    static const frame_names& get() {
        static const frame_names s_names;
        return s_names;
    }
};

// The comparison ignores case, so "Prototype" reaches the same object as "prototype".
bool is_prototype_name(const rt_string& name) { return rt_string::stricmp(name.c_str(), "prototype") == 0; }

// Reads the data of a definition action without running past its end.
class action_reader {
public:
    action_reader(const unsigned char* data, int pos, int end) : m_data(data), m_pos(pos), m_end(end) {}

    bool at_end() const { return m_pos >= m_end; }
    // Past the end this gives 0 and stays put, so a truncated definition reads as zeros.
    int u8() { return m_pos < m_end ? m_data[m_pos++] : 0; }
    // Low byte first: the bytes 0x34 0x12 give 0x1234. The low byte is read in a statement of its
    // own because the operands of | have no fixed order of evaluation.
    int u16() {
        int lo = u8();
        return lo | (u8() << 8);
    }
    // Takes the bytes up to the terminating zero, which is skipped but not included. A string cut
    // off by the end of the data is what is left of it.
    rt_string str() {
        if (m_pos >= m_end) return rt_string();
        int start = m_pos;
        while (m_pos < m_end && m_data[m_pos] != 0) m_pos++;
        rt_string s(reinterpret_cast<const char*>(m_data) + start, m_pos - start);
        if (m_pos < m_end) m_pos++;
        return s;
    }

private:
    const unsigned char* m_data;
    int m_pos;
    int m_end;
};

} // namespace

// A new body executor runs every body: the frame entry belongs to the one it was set with.
void set_body_executor(as_body_executor executor) {
    s_executor = executor;
    s_frame_executor = nullptr;
}

as_body_executor get_body_executor() { return s_executor; }

void set_frame_executor(as_frame_executor executor) { s_frame_executor = executor; }

void set_array_maker(as_array_maker maker) { s_array_maker = maker; }

// Each function starts with a fresh plain object as its prototype; set_member can replace it
// later.
as_function::as_function(player* p) : as_object(p) { m_prototype = new as_object(p); }

as_function::~as_function() { m_prototype = nullptr; }

const char* as_function::to_string() {
    // One buffer serves every function object, so the text holds until the next to_string call on
    // any of them.
    static char s_text[50];
    std::snprintf(s_text, sizeof(s_text), "<function 0x%p>", static_cast<void*>(this));
    return s_text;
}

// The prototype lives in m_prototype and not among the ordinary members, so that forget_references
// and mark_reachable here have to follow it themselves.
bool as_function::set_member(const rt_string& name, const as_value& val) {
    if (is_prototype_name(name)) {
        m_prototype = val.to_object();
        return true;
    }
    return as_object::set_member(name, val);
}

bool as_function::get_member(const rt_string& name, as_value* val) {
    if (is_prototype_name(name)) {
        // A null val asks only whether the member exists. The answer is true even while
        // m_prototype is null.
        if (val) val->set_as_object(m_prototype.get_ptr());
        return true;
    }
    return as_object::get_member(name, val);
}

void as_function::forget_references(as_visited_set* visited, as_object* target) {
    // Objects can refer to each other in circles, so one that was already visited must end the
    // walk here.
    if (visited->contains(this)) return;
    as_object::forget_references(visited, target);
    if (m_prototype) {
        // The reference to the target itself is released; any other prototype is searched for
        // references further down.
        if (m_prototype.get_ptr() == target)
            m_prototype = nullptr;
        else
            m_prototype->forget_references(visited, target);
    }
}

void as_function::mark_reachable() {
    player* p = get_player();
    // A mark equal to the player's current one means this pass has been here already, which ends
    // the recursion on circular references. Without a player there is no mark to compare and the
    // walk goes on.
    if (p && m_mark == p->get_current_mark()) return;
    as_object::mark_reachable();
    if (m_prototype) m_prototype->mark_reachable();
}

as_c_function::as_c_function(player* p, as_c_function_ptr func) : as_function(p), m_func(func) {}

void as_c_function::call(const fn_call& fn) {
    // Without a callback the call does nothing and leaves fn.result as the caller set it.
    if (m_func) m_func(fn);
}

as_s_function::as_s_function(player* p, const action_buffer& ab, int start, const with_stack& with)
    : as_function(p), m_action_buffer(ab), m_with_stack(with), m_start_pc(start) {
    // The function is linked to itself as its this; function_call asks an object's this link for
    // the function to run.
    m_this_link = this;
}

as_s_function::~as_s_function() {
    m_target = nullptr;
    m_args.clear();
    m_with_stack.clear();
}

bool as_s_function::get_member(const rt_string& name, as_value* val) {
    // Registered natives are looked up first, so they win over a member of the same name,
    // "prototype" included.
    if (get_registered_native(BUILTIN_FUNCTION_METHOD, name, val)) return true;
    return as_function::get_member(name, val);
}

void as_s_function::set_target(character* target) { m_target = target; }

// While m_register_params holds, m_param_registers must match m_args entry by entry, since
// run_register_frame reads just the register list. define_function adds its parameters before the
// function2 setters run, so there the list is built by update_frame_kind instead.
void as_s_function::add_arg(int arg_register, const rt_string& name) {
    m_args.push_back(arg_decl());
    m_args.back().m_register = arg_register;
    m_args.back().m_name = name;
    // Kept up to date one parameter at a time: a definition adds up to 65535.
    if (!m_register_params) return;
    // With 4 registers, parameters in 1 to 4 fit. Register 0 means a named local and 5 lies
    // outside the frame; either one sends the function to run_frame. The cast loses nothing
    // because the count itself fits a byte.
    if (arg_register >= 1 && arg_register <= m_local_register_count) {
        m_param_registers.push_back(static_cast<std::uint8_t>(arg_register));
    } else {
        m_register_params = false;
        m_param_registers.resize(0);
    }
}

// Works everything out anew from the flags, the register count and the parameters, so the setters
// that call it may come in any order.
void as_s_function::update_frame_kind() {
    constexpr std::uint16_t suppressed = SUPPRESS_THIS | SUPPRESS_ARGUMENTS | SUPPRESS_SUPER;
    constexpr std::uint16_t preloads =
        PRELOAD_THIS | PRELOAD_ARGUMENTS | PRELOAD_SUPER | PRELOAD_ROOT | PRELOAD_PARENT | PRELOAD_GLOBAL;
    // Flags 0x2A (0x02, 0x08 and 0x20) suppress this, arguments and super and preload nothing,
    // which qualifies. 0x2B also preloads this and does not, nor does 0x0A, which leaves super
    // visible.
    m_registers_only =
        m_is_function2 && (m_function2_flags & suppressed) == suppressed && !(m_function2_flags & preloads);
    m_register_params = m_registers_only;
    m_param_registers.resize(0);
    if (!m_registers_only) return;
    for (const arg_decl& a : m_args) {
        // One unsuitable parameter is enough: the body stays registers-only, but run_frame has to
        // place its arguments.
        if (a.m_register < 1 || a.m_register > m_local_register_count) {
            m_register_params = false;
            m_param_registers.resize(0);
            return;
        }
        m_param_registers.push_back(static_cast<std::uint8_t>(a.m_register));
    }
}

[[gnu::always_inline]] inline as_environment* as_s_function::frame_environment(as_environment* env, as_object* this_ptr, as_object** owner) {
    *owner = nullptr;
    // A script function has no environment of its own (a sort's compare function is its own this).
    if (this_ptr && this_ptr != this) {
        if (as_environment* own = this_ptr->get_environment()) {
            env = own;
            *owner = this_ptr;
        }
    }
    character* target_ch = static_cast<character*>(m_target.get_ptr());
    // A target at depth 0 is passed over unless it has no parent and its id is -1.
    if (target_ch && (target_ch->get_depth() != 0 || (!target_ch->get_parent() && target_ch->get_id() == -1))) {
        if (as_environment* own = target_ch->get_environment()) {
            env = own;
            *owner = target_ch;
        }
    }
    return env;
}

void as_s_function::call(const fn_call& fn) {
    as_object* owner;
    as_environment* env = frame_environment(fn.env, fn.this_ptr, &owner);
    if (!env) return;
    // The environment's object lives as long as the call; the caller holds the function, and this
    // and super are held by their values.
    smart_ptr<as_object> owner_hold(owner);
    auto arg = [&fn](int i) -> const as_value& { return fn.arg(i); };
    // The short path needs both a suitable body and an installed frame executor. run_frame copes
    // with every other combination.
    if (m_register_params && s_frame_executor)
        run_register_frame(env, owner, fn.nargs, arg, fn.result);
    else
        run_frame(env, fn.this_ptr, fn.nargs, arg, fn.result);
}

void as_s_function::call_with(as_environment* env, as_object* this_ptr, const as_value* const* args, int nargs,
                              as_value* result) {
    // The second call gets a real result, so this goes one level deep at most.
    if (!result) {
        // Bodies write their Return value: a scratch value takes it.
        as_value scratch;
        call_with(env, this_ptr, args, nargs, &scratch);
        return;
    }
    // Set before the environment is looked for, so a call that finds none still yields undefined.
    result->set_undefined();
    as_object* owner;
    env = frame_environment(env, this_ptr, &owner);
    if (!env) return;
    smart_ptr<as_object> owner_hold(owner);
    // The entries are dereferenced as they are, so the first nargs pointers must be valid
    // throughout the call.
    auto arg = [args](int i) -> const as_value& { return *args[i]; };
    if (m_register_params && s_frame_executor)
        run_register_frame(env, owner, nargs, arg, result);
    else
        run_frame(env, this_ptr, nargs, arg, result);
}

template <class ArgAt>
void as_s_function::run_register_frame(as_environment* env, as_object* owner, int nargs, const ArgAt& arg,
                                       as_value* result) {
    // The common compiled form: the arguments go into registers, nothing else is made, and the
    // interpreter is handed the frame as it lies (no frame record, no range checks).
    const int frame_size = env->local_frame_size();
    // Register 0 comes on top of the declared count, so a body with 3 registers takes 4 places.
    const int frame_count = m_local_register_count + 1;
    // Nothing else has been set up yet, so a refusal can return without undoing anything.
    if (!env->add_frame_registers(frame_count)) return;
    env->push_frame_barrier();
    // Index of register 0, the topmost entry. With 10 registers in use before the call and 3
    // declared, the stack grows to 14, reg_base is 13 and registers 1 to 3 lie at 12, 11 and 10.
    const int reg_base = env->local_register_count() - 1;
    // Surplus arguments are ignored, and a parameter without an argument is not written here.
    const int arg_count = nargs < m_param_registers.size() ? nargs : m_param_registers.size();
    const std::uint8_t* regs = m_param_registers.data();
    // A raw pointer into the register stack, good only until the stack moves.
    as_value* frame_top = env->m_local_register.data() + reg_base;
    for (int i = 0; i < arg_count; i++) {
        const as_value& a = arg(i);
        if (!a.is_property()) {
            frame_top[-regs[i]] = a;
        } else {
            // The getter may call, and so move the registers: its value is stored once it ran.
            as_value v(a);
            frame_top = env->m_local_register.data() + reg_base;
            frame_top[-regs[i]] = std::move(v);
        }
    }
    // Taken after the arguments are placed, so that whatever the body leaves on or takes off the
    // operand stack can be evened out after the run.
    const int stack_size = env->stack_size();
    s_frame_executor(*this, env, result, reg_base, frame_count, owner);
    if (env->stack_size() != stack_size) env->set_stack_size(stack_size);
    // A body that defined no local leaves its barrier a counted one, the innermost: only it goes.
    if (env->m_pending_barriers > 0 && env->local_frame_size() == frame_size + 1)
        env->m_pending_barriers--;
    else
        env->pop_locals_to(frame_size);
    // Must be the same count that was added, or the caller's registers would shift.
    env->drop_frame_registers(frame_count);
}

// Handles three layouts: a registers-only body that could not take the short path, a
// DefineFunction body with named locals alone, and a DefineFunction2 body with registers,
// preloaded values and named locals.
template <class ArgAt>
[[gnu::noinline]] void as_s_function::run_frame(as_environment* env, as_object* this_ptr, int nargs, const ArgAt& arg,
                                                as_value* result) {
    if (m_registers_only) {
        // The common compiled form: the arguments go into registers, nothing else is made, and
        // the interpreter is handed the frame as it lies (no frame record, no range checks).
        const int frame_size = env->local_frame_size();
        const int register_count = m_local_register_count;
        const int frame_count = register_count + 1;
        if (!env->add_frame_registers(frame_count)) return;
        env->push_frame_barrier();
        const int arg_count = nargs < m_args.size() ? nargs : m_args.size();
        as_value* frame_top = env->local_register(0);
        for (int i = 0; i < arg_count; i++) {
            const int n = m_args[i].m_register;
            const as_value& a = arg(i);
            // Register 0 marks a parameter passed by name. Making the local copies the argument,
            // which may run a getter, so the frame pointer is fetched again.
            if (n == 0) {
                env->add_local(m_args[i].m_name, a);
                // Numbers outside the frame match neither branch and their argument is dropped; a
                // write there would land outside this call's registers.
                frame_top = env->local_register(0);
            } else if (n > 0 && n <= register_count) {
                if (!a.is_property()) {
                    frame_top[-n] = a;
                } else {
                    as_value v(a);
                    frame_top = env->local_register(0);
                    frame_top[-n] = std::move(v);
                }
            }
        }
        const int stack_size = env->stack_size();
        if (s_frame_executor) {
            // No held object is named here; call and call_with keep the environment's owner alive
            // themselves.
            s_frame_executor(*this, env, result, env->local_register_count() - 1, frame_count, nullptr);
        } else if (s_executor) {
            // Another body executor finds the frame through its record.
            env->m_register_frames.push_back(frame_count);
            s_executor(m_action_buffer, env, m_start_pc, m_length, result, m_with_stack, true);
            env->m_register_frames.pop_back();
        }
        if (env->stack_size() != stack_size) env->set_stack_size(stack_size);
        env->pop_locals_to(frame_size);
        env->drop_frame_registers(frame_count);
        return;
    }
    // A DefineFunction2 body that suppresses this and super never sees them.
    const std::uint16_t flags = m_is_function2 ? m_function2_flags : 0;
    // Flags 0x02 make no this at all. 0x03 still need the value, for its register, though no local
    // named this is added.
    const bool wants_this = !m_is_function2 || (flags & PRELOAD_THIS) || !(flags & SUPPRESS_THIS);
    const bool wants_super = !m_is_function2 || (flags & PRELOAD_SUPER) || !(flags & SUPPRESS_SUPER);
    as_value this_value;
    if (wants_this) {
        as_object* this_obj;
        if (!this_ptr) {
            // A plain function call has no this object, so the environment's target clip takes its
            // place.
            this_obj = env->get_target();
        } else {
            // An object may name another one to appear as this; without such a link it stands for
            // itself.
            as_object* linked = this_ptr->get_this_link();
            this_obj = linked ? linked : this_ptr;
        }
        this_value.set_as_object(this_obj);
    }

    // The prototype of a missing this object is taken as null.
    as_value super_value;
    if (wants_super) super_value.set_as_object(this_ptr ? this_ptr->get_proto() : nullptr);

    int frame_size = env->local_frame_size();
    env->push_frame_barrier();

    int arg_count = nargs < m_args.size() ? nargs : m_args.size();
    if (!m_is_function2) {
        const frame_names& names = frame_names::get();
        const rt_string& s_this = names.m_this;
        const rt_string& s_super = names.m_super;
        for (int i = 0; i < arg_count; i++) env->add_local(m_args[i].m_name, arg(i));
        env->set_local(s_this, this_value);
        // A call without a this object gets no super local.
        if (this_ptr) env->add_local(s_super, super_value);
    } else {
        int register_count = m_local_register_count;
        // One more than declared, for register 0; the drop at the end has to use the same count.
        env->add_local_registers(register_count + 1);
        // Only registers of this frame are written, whatever numbers the bytecode gives.
        auto reg = [env, register_count](int n) -> as_value* {
            return n >= 0 && n <= register_count ? env->local_register(n) : nullptr;
        };
        // Register 0 of the frame; register n lies n values below it. Taken again after a copy
        // that may run a script (a property's getter may call, and so move the registers).
        as_value* frame_top = env->local_register(0);
        for (int i = 0; i < arg_count; i++) {
            const int n = m_args[i].m_register;
            const as_value& a = arg(i);
            if (n == 0) {
                env->add_local(m_args[i].m_name, a);
                frame_top = env->local_register(0);
            } else if (n > 0 && n <= register_count) {
                if (!a.is_property()) {
                    frame_top[-n] = a;
                } else {
                    // The getter may call, and so move the registers: its value is stored once it ran.
                    as_value v(a);
                    frame_top = env->local_register(0);
                    frame_top[-n] = std::move(v);
                }
            }
        }

        if (flags & (PRELOAD_THIS | PRELOAD_ARGUMENTS | PRELOAD_SUPER | PRELOAD_ROOT | PRELOAD_PARENT |
                     PRELOAD_GLOBAL) ||
            (flags & (SUPPRESS_THIS | SUPPRESS_ARGUMENTS | SUPPRESS_SUPER)) !=
                (SUPPRESS_THIS | SUPPRESS_ARGUMENTS | SUPPRESS_SUPER)) {
            const frame_names& names = frame_names::get();
            const rt_string& s_this = names.m_this;
            const rt_string& s_super = names.m_super;
            const rt_string& s_arguments = names.m_arguments;
            // Preloaded values fill registers from 1 up in a fixed order: this, arguments, super,
            // root, parent, global. Ones not asked for leave no gap, so 0x41 puts this in 1 and
            // the root in 2. They are written after the arguments, so they replace a parameter
            // given the same register.
            int next = 1;
            if (flags & PRELOAD_THIS) {
                if (as_value* r = reg(next)) *r = this_value;
                next++;
            }
            if (!(flags & SUPPRESS_THIS)) env->add_local(s_this, this_value);

            // Built only when the body can read it.
            as_value arguments;
            // Skipped for 0x08 alone. With 0x0C the object is built for its register but gets no
            // name.
            if (!((flags & SUPPRESS_ARGUMENTS) && !(flags & PRELOAD_ARGUMENTS))) {
                player* p = env->get_player();
                as_object* array_obj = s_array_maker ? s_array_maker(p) : new as_object(p);
                arguments.set_as_object(array_obj);
                if (array_obj) {
                    // Takes what was passed, not what was declared: one parameter and three
                    // arguments still give indices 0, 1 and 2. The value above already holds the
                    // object while the elements are copied.
                    for (int i = 0; i < nargs; i++) array_obj->set_indexed_member(i, arg(i));
                }
            }
            if (flags & PRELOAD_ARGUMENTS) {
                if (as_value* r = reg(next)) *r = arguments;
                next++;
            }
            if (!(flags & SUPPRESS_ARGUMENTS)) env->add_local(s_arguments, arguments);

            if (flags & PRELOAD_SUPER) {
                if (as_value* r = reg(next)) *r = super_value;
                next++;
            }
            if (!(flags & SUPPRESS_SUPER)) env->add_local(s_super, super_value);

            if (flags & PRELOAD_ROOT) {
                player* p = env->get_player();
                root* r_root = p ? p->get_root() : nullptr;
                if (as_value* r = reg(next)) r->set_as_object(r_root ? r_root->get_root_movie() : nullptr);
                next++;
            }
            if (flags & PRELOAD_PARENT) {
                // Looked up with an empty with stack, so no enclosing with block takes part in the
                // search.
                if (as_value* r = reg(next)) *r = env->get_variable("_parent", with_stack());
                next++;
            }
            if (flags & PRELOAD_GLOBAL) {
                if (as_value* r = reg(next)) r->set_as_object(get_global());
                next++;
            }
        }
    }

    int stack_size = env->stack_size();
    // Without an executor the body is skipped, but the frame is still taken down below.
    if (s_executor) s_executor(m_action_buffer, env, m_start_pc, m_length, result, m_with_stack, m_is_function2);

    if (env->stack_size() != stack_size) env->set_stack_size(stack_size);
    env->pop_locals_to(frame_size);
    if (m_is_function2) env->drop_local_registers(m_local_register_count + 1);
}

void function_call(const fn_call& fn) {
    // With no first argument to serve as this, nothing is called and fn.result is left alone.
    if (fn.nargs == 0 || !fn.this_ptr) return;
    // Holds the function for the length of the call, even if the script drops its last other
    // reference.
    smart_ptr<as_object> func(fn.this_ptr->get_this_link());
    if (!func) return;

    player* p = fn.env ? fn.env->get_player() : fn.this_ptr->get_player();
    as_environment env(p);
    // Pushed last to first, so the first real argument ends on top: call(obj, 1, 2) pushes 2, then
    // 1, and passes a count of 2 with the index of the 1.
    for (int i = fn.nargs - 1; i >= 1; i--) env.push(fn.arg(i));
    as_object* this_obj = fn.arg(0).to_object();
    as_value result;
    call_method(&result, as_value(func.get_ptr()), &env, this_obj, fn.nargs - 1, env.get_top_index(), "call");
    if (fn.result) *fn.result = result;
}

int define_function(as_environment* env, const action_buffer& ab, int data_pc, int next_pc, const with_stack& with,
                    bool is_function2) {
    int size = ab.size();
    // Keeps size - next_pc from going negative when the body length is clamped further down.
    if (next_pc > size) next_pc = size;
    // Bounded by the end of the action, so a damaged header cannot read on into the body.
    action_reader in(ab.data(), data_pc, next_pc);

    // The fields must be read in stored order: name, parameter count, for DefineFunction2 the
    // register count and flags, then the parameters and the body length.
    rt_string name = in.str();
    int param_count = in.u16();
    std::uint8_t register_count = 0;
    std::uint16_t flags = 0;
    if (is_function2) {
        register_count = static_cast<std::uint8_t>(in.u8());
        flags = static_cast<std::uint16_t>(in.u16());
    }
    array<as_s_function::arg_decl> params;
    // A count larger than the data holds ends with the data.
    for (int i = 0; i < param_count && !in.at_end(); i++) {
        params.push_back(as_s_function::arg_decl());
        if (is_function2) params.back().m_register = in.u8();
        params.back().m_name = in.str();
    }
    int length = in.u16();
    // A body that claims more bytes than the buffer holds ends with the buffer.
    if (length > size - next_pc) length = size - next_pc;
    int after_body = next_pc + length;

    character* target = env ? env->get_target() : nullptr;
    if (!name.empty() && target) {
        as_value existing;
        target->get_member(name, &existing);
        as_object* obj = existing.to_object();
        if (obj && obj->is(AS_S_FUNCTION)) {
            as_s_function* old = static_cast<as_s_function*>(obj);
            // Running the same definition again, as in a loop, keeps the function already stored,
            // along with its prototype and the members set on it. Same bytes and same start are
            // what identify it.
            if (old->get_action_buffer().shares_bytes_with(ab) && old->get_start_pc() == next_pc) return after_body;
        }
    }

    smart_ptr<as_s_function> func(new as_s_function(env ? env->get_player() : nullptr, ab, next_pc, with));
    if (target) func->set_target(target);
    // Parameters go in before the flags, so the last setter below sees the complete list and
    // register count.
    for (const as_s_function::arg_decl& p : params) func->add_arg(p.m_register, p.m_name);
    func->set_length(length);
    if (is_function2) {
        func->set_is_function2();
        func->set_local_register_count(register_count);
        func->set_function2_flags(flags);
    }

    as_value value(func.get_ptr());
    // A nameless function is an expression whose value goes on the stack. A named one becomes a
    // member of the target clip, and without a target it is stored nowhere.
    if (name.empty()) {
        if (env) env->push(value);
    } else if (target) {
        target->set_member(name, value);
    }
    return after_body;
}

} // namespace swfplayer
