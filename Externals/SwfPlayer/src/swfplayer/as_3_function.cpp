/*
 * Reads the info and body of an ActionScript 3 method and interprets the body on a small stack
 * machine. read_info and read_body fill the fields from an abc_reader, and a call does nothing
 * until a body has been read whole. A call picks the object for register 0, copies the code, seeds
 * the scope stack and lets as3_run step through the bytes. Instructions pass values over the run's
 * own operand stack; m_done ends a run after the current instruction, while false from step() ends
 * it with a log line naming the opcode.
 */
#include "swfplayer/as_3_function.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/character.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/script_limits.h"

namespace swfplayer {

as_3_function::as_3_function(abc_block* abc, int method_index, player* p)
    : as_function(p), m_abc(abc), m_method_index(method_index) {
    set_this_link(this);
}

as_3_function::~as_3_function() {
    m_traits.clear();
    m_exceptions.clear();
}

bool as_3_function::read_info(abc_reader& in) {
    // The parameter count comes before the return type, and the types themselves after it, so
    // these reads cannot be reordered.
    const int params = in.count();
    m_return_type = static_cast<int>(in.u30());
    for (int i = 0; i < params && in.ok(); i++) m_param_types.push_back(static_cast<int>(in.u30()));
    m_name = static_cast<int>(in.u30());
    m_flags = in.u8();
    if (m_flags & 0x08) {
        // Each option takes at least two bytes, an index and a kind, which lets count() refuse a
        // number the remaining data cannot hold.
        const int options = in.count(2);
        for (int i = 0; i < options && in.ok(); i++) {
            option_detail o;
            o.m_index = static_cast<int>(in.u30());
            o.m_kind = in.u8();
            m_options.push_back(o);
        }
    }
    // The names are read and dropped so that the reader stops just past this record.
    if (m_flags & 0x80)
        for (int i = 0; i < params && in.ok(); i++) in.u30(); // parameter names
    return in.ok();
}

// Starts at the maximum stack size, so the caller must already have read whatever precedes it in
// the body record. Code, exceptions and traits from an earlier read are replaced.
bool as_3_function::read_body(abc_reader& in) {
    m_max_stack = static_cast<int>(in.u30());
    m_local_count = static_cast<int>(in.u30());
    m_init_scope_depth = static_cast<int>(in.u30());
    m_max_scope_depth = static_cast<int>(in.u30());
    const int length = in.count();
    m_code.resize(0);
    if (in.ok() && length > 0) {
        m_code.resize(length);
        for (int i = 0; i < length; i++) m_code.data()[i] = in.u8();
    }
    m_exceptions.clear();
    // An exception record is five variable-length numbers of one byte or more each, hence the
    // minimum of 5.
    const int exceptions = in.count(5);
    for (int i = 0; i < exceptions && in.ok(); i++) {
        smart_ptr<exception_info> e(new exception_info);
        e->m_from = static_cast<int>(in.u30());
        e->m_to = static_cast<int>(in.u30());
        e->m_target = static_cast<int>(in.u30());
        e->m_exc_type = static_cast<int>(in.u30());
        e->m_var_name = static_cast<int>(in.u30());
        m_exceptions.push_back(e);
    }
    m_traits.clear();
    abc_block::read_traits(in, &m_traits);
    // Set last, after the traits, so a body cut short anywhere leaves the method without one and
    // call() returns at once.
    m_has_body = in.ok();
    return in.ok();
}

namespace {

// One run of a body. Every instruction costs one action of the player's budget; an operand that
// runs past the code or names an entry the block does not have, and an instruction that needs
// more values than the stacks hold, end the call.
class as3_run {
public:
    // Keeps a reference to the block and a pointer into the code bytes, so both must outlive the
    // run.
    as3_run(const abc_block& abc, const membuf& code, player* p, as_value* result)
        : m_abc(abc), m_code(code.data()), m_size(code.size()), m_player(p), m_result(result) {}

    array<as_value> m_registers;
    int m_register_count = 0;
    array<as_value> m_scope;

    void run() {
        while (m_pc < m_size) {
            if (m_player && !spend_script_action(&m_player->scripts())) return;
            // Remembers the offset of the opcode itself for the log, since m_pc moves on past the
            // operands.
            const int at = m_pc;
            const std::uint8_t op = m_code[m_pc++];
            if (!step(op)) {
                if (m_unknown) log_msg("TODO opcode 0x%02X\n", op);
                else if (m_bad) log_error("as3: instruction 0x%02X at %d cannot run; call ended\n", op, at);
                return;
            }
            if (m_done) return;
        }
    }

private:
    // Seven bits per byte, low bits first, with the high bit meaning that more follow: 85 02 gives
    // 5 + (2 << 7) = 261. Masking to 30 bits keeps the result from being negative.
    bool u30(int* out) {
        std::uint32_t v = 0;
        for (int i = 0; i < 5; i++) {
            if (m_pc >= m_size) return fail();
            const std::uint8_t b = m_code[m_pc++];
            v |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
        *out = static_cast<int>(v & 0x3FFFFFFFu);
        return true;
    }
    bool fail() {
        m_bad = true;
        return false;
    }
    // Index 0 passes even when the pool is empty, because the block's getters answer it with a
    // default value.
    bool pool_index(int* out, int size) { return u30(out) && ((*out >= 0 && *out < size) || *out == 0 || fail()); }
    bool name_operand(const rt_string** name) {
        int i;
        if (!pool_index(&i, m_abc.multiname_count())) return false;
        *name = &m_abc.get_multiname_name(i);
        return true;
    }
    bool push(const as_value& v) {
        if (m_player && m_stack.size() >= m_player->scripts().m_stack_limit) {
            log_error("script stack limit %d reached; run ended\n", m_player->scripts().m_stack_limit);
            // Reports success with m_done set, so run() stops without also logging the instruction
            // as one that cannot run.
            m_done = true;
            return true;
        }
        m_stack.push_back(v);
        return true;
    }
    bool pop(as_value* out) {
        if (m_stack.empty()) return fail();
        if (out) *out = m_stack.back();
        m_stack.pop_back();
        return true;
    }
    // The scope entry (from the top) whose value has the member, or -1.
    int find_scope(const rt_string& name, as_value* member) {
        // Searches from the innermost scope outwards, so a later pushscope hides members of the
        // same name further down.
        for (int i = m_scope.size() - 1; i >= 0; i--) {
            as_value v;
            if (m_scope[i].get_member(name, &v)) {
                if (member) *member = v;
                return i;
            }
        }
        return -1;
    }
    bool step(std::uint8_t op) {
        int a, b;
        const rt_string* name = nullptr;
        switch (op) {
        case 0x24: // pushbyte: a signed byte
            if (m_pc >= m_size) return fail();
            // The cast to a signed byte comes before the widening: 0xFF pushes -1, not 255.
            return push(as_value(static_cast<double>(static_cast<std::int8_t>(m_code[m_pc++]))));
        case 0x2C: { // pushstring
            if (!pool_index(&a, m_abc.string_count())) return false;
            as_value v;
            v.set_string_copy(m_abc.get_string(a));
            return push(v);
        }
        case 0x2D: // pushint
            if (!pool_index(&a, m_abc.int_count())) return false;
            return push(as_value(static_cast<double>(m_abc.get_int(a))));
        case 0x2F: // pushdouble
            if (!pool_index(&a, m_abc.double_count())) return false;
            return push(as_value(m_abc.get_double(a)));
        case 0x30: { // pushscope
            as_value v;
            if (!pop(&v)) return false;
            m_scope.push_back(v);
            return true;
        }
        case 0x47: // returnvoid
            m_result->set_undefined();
            m_done = true;
            return true;
        case 0x49: // constructsuper: the arguments and the object go; no constructor runs
            if (!u30(&a)) return false;
            // Needs a + 1 values, the arguments plus the object under them: with a = 2, a stack of
            // 5 shrinks to 2.
            if (a >= m_stack.size()) return fail();
            m_stack.resize(m_stack.size() - a - 1);
            return true;
        case 0x4F: { // callpropvoid
            if (!name_operand(&name) || !u30(&b)) return false;
            if (b >= m_stack.size()) return fail();
            as_environment env(m_player);
            // With b = 2 the stack ends in object, arg0, arg1, and first is the index of arg0. The
            // arguments are pushed in reverse, which leaves arg0 on top of env, at the index given
            // to call_method. The object is copied out before the resize destroys its slot. A
            // missing object or member skips the call, but the values are gone from the stack all
            // the same.
            const int first = m_stack.size() - b;
            for (int i = b - 1; i >= 0; i--) env.push(m_stack[first + i]);
            as_value object = m_stack[first - 1];
            m_stack.resize(first - 1);
            as_object* obj = object.to_object();
            as_value member;
            if (obj && obj->get_member(*name, &member)) {
                as_value ignored;
                call_method(&ignored, member, &env, obj, b, env.get_top_index(), "???");
            }
            return true;
        }
        case 0x5D: // findpropstrict
        case 0x5E: { // findproperty
            if (!name_operand(&name)) return false;
            const int i = find_scope(*name, nullptr);
            // A name found in no scope pushes null for both opcodes, and the run goes on.
            return push(i >= 0 ? as_value(m_scope[i].to_object()) : as_value(nullptr));
        }
        case 0x60: { // getlex
            if (!name_operand(&name)) return false;
            as_value v;
            find_scope(*name, &v);
            return push(v);
        }
        case 0x66: { // getproperty
            if (!name_operand(&name)) return false;
            if (m_stack.empty()) return fail();
            as_value& top = m_stack[m_stack.size() - 1];
            as_object* obj = top.to_object();
            if (!obj) {
                top.set_undefined();
                return true;
            }
            // Overwriting top may drop the last reference to the object, so it is held until the
            // case is done.
            smart_ptr<as_object> hold(obj);
            as_value v;
            if (obj->get_member(*name, &v)) top = v;
            return true;
        }
        case 0x68: { // initproperty
            if (!name_operand(&name)) return false;
            if (m_stack.size() < 2) return fail();
            // The value is on top and the object below it. Both leave the stack before set_member
            // runs, and a value that is not an object ignores the store.
            as_value value = m_stack[m_stack.size() - 1];
            as_value object = m_stack[m_stack.size() - 2];
            m_stack.resize(m_stack.size() - 2);
            if (as_object* obj = object.to_object()) obj->set_member(*name, value);
            return true;
        }
        case 0xD0:
        case 0xD1:
        case 0xD2:
        case 0xD3: {
            const int r = op - 0xD0;
            // A register beyond the method's count reads as a default value and does not end the
            // call.
            return push(r < m_register_count ? m_registers[r] : as_value());
        }
        default:
            // Tells run() to log the opcode as not implemented, apart from the bad operands and
            // short stacks that fail() marks.
            m_unknown = true;
            return false;
        }
    }

    const abc_block& m_abc;
    const unsigned char* m_code;
    int m_size;
    player* m_player;
    as_value* m_result;
    int m_pc = 0;
    array<as_value> m_stack;
    bool m_done = false;
    bool m_bad = false;
    bool m_unknown = false;
};

// Counts a run in the player's depth for as long as the guard lives, so every way out of the scope
// takes it off again.
struct depth_guard {
    explicit depth_guard(script_state& s) : m_state(s) { m_state.m_run_depth++; }
    ~depth_guard() { m_state.m_run_depth--; }
    script_state& m_state;
};

} // namespace

void as_3_function::call(const fn_call& fn) {
    // The link to the block is weak, so a strong reference is taken for the whole call; if the
    // block is already gone, nothing runs. The early returns leave fn.result as the caller set it.
    smart_ptr<abc_block> abc(m_abc.get_ptr());
    if (!abc || !m_has_body) return;
    smart_ptr<as_3_function> hold(this);
    player* p = get_player();
    if (p) {
        script_state& st = p->scripts();
        if (st.m_stopped) return;
        // Tested before the guard adds this run: with a limit of 3, calls start at depths 0, 1 and
        // 2 and are skipped at 3.
        if (st.m_run_depth >= st.m_call_depth_limit) {
            log_error("script call depth limit %d reached; call skipped\n", st.m_call_depth_limit);
            return;
        }
    }

    as_environment* env = fn.env;
    if (fn.this_ptr && fn.this_ptr->get_environment()) env = fn.this_ptr->get_environment();
    as_object* self = nullptr;
    if (fn.this_ptr) {
        // Register 0 gets the this link of this_ptr if there is one, otherwise this_ptr itself;
        // without a this_ptr it gets the environment's target.
        as_object* link = fn.this_ptr->get_this_link();
        self = link ? link : fn.this_ptr;
    } else if (env) {
        self = env->get_target();
    }
    smart_ptr<as_object> hold_self(self);

    // The body's code is copied: a call may reach the movie that owns the block.
    membuf code(m_code);
    as3_run run(*abc, code, p, fn.result);
    // Registers 0 to local count; the code reaches 0 to 3. Arguments are not passed.
    run.m_register_count = m_local_count + 1 < 4 ? m_local_count + 1 : 4;
    // Four slots exist whatever the local count, but m_register_count limits what the code can
    // read: a count of 1 exposes registers 0 and 1.
    run.m_registers.resize(4);
    run.m_registers[0].set_as_object(self);
    if (as_object* global = p ? p->get_global() : nullptr) {
        // The global object goes in first and flash.Events above it, so a bare name is looked up
        // in Events before the global object.
        run.m_scope.push_back(as_value(global));
        as_value flash, events;
        global->get_member("flash", &flash);
        flash.get_member("Events", &events);
        run.m_scope.push_back(events);
    }
    if (p) {
        depth_guard depth(p->scripts());
        run.run();
    } else {
        run.run();
    }
}

} // namespace swfplayer
