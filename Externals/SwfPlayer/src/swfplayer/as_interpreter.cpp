/*
 * Runs byte-coded script actions against the value stack of an environment, and supplies a few
 * global natives such as trace and the date constructor. An entry function checks the stop flag,
 * the call depth and the byte range, then an action_run walks the records, sending frequent codes
 * to handlers of their own and the rest through a switch. Script calls made by an action nest
 * further runs on the same stack, so a run counts its operands from the height it found at entry.
 * Nested runs share the player's script_state with its action budget, depth count and stop flag,
 * and runs over the same bytes share one string dictionary. install_interpreter has to put the
 * runners in place before code that goes through those hooks can run scripts, and a constant pool
 * must be processed before the push items that index it.
 */
#include "swfplayer/as_interpreter.h"

#include "swfplayer/as_function.h"
#include "swfplayer/character.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/rt_random.h"
#include "swfplayer/rt_timer.h"
#include "swfplayer/sound_handler.h"
#include "swfplayer/standard_properties.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace swfplayer {

namespace {

// A clip's path in dot notation from its level: "_level0.menu.button".
rt_string target_path_of(character* ch) {
    // Collects the clips from ch upward and stops at the one without a parent, which is left out
    // because the fixed "_level0" stands for it. A top clip itself therefore gives just "_level0".
    // ch must not be null.
    std::vector<character*> chain;
    for (; ch->get_parent(); ch = ch->get_parent()) chain.push_back(ch);
    rt_string path("_level0");
    // The chain was gathered innermost first, so it is read backwards: button, menu becomes
    // ".menu.button". A clip without a name still takes up a step, as "noname", so the path keeps
    // its depth.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += ".";
        path += (*it)->get_name().empty() ? rt_string("noname") : (*it)->get_name();
    }
    return path;
}

// A With action met inside this many blocks adds no further scope; its body still runs, with the
// outer scopes.
constexpr int MAX_WITH_DEPTH = 8;
// The largest index that fits the two bytes do_push writes over a string literal; strings met once
// the table is larger are interned but their bytes stay as they are.
constexpr int MAX_TABLE_INDEX = 0xFFFF;

// Truncation toward zero into the signed 32-bit range; NaN gives 0.
int to_int(double d) {
    // NaN and values out of range are settled before the cast, since converting a double that int
    // can't hold is undefined in C++. So 3000000000 gives 2147483647 and -1.9 gives -1.
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return 2147483647;
    if (d <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(d);
}

// Unsigned conversion of the unsigned right shift: negative numbers and NaN give 0.
std::uint32_t to_uint_saturated(double d) {
    // A negative number does not wrap round: -1 gives 0, not 4294967295. The range tests also keep
    // the cast defined.
    if (std::isnan(d) || d <= 0) return 0;
    if (d >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(d);
}

// fmod, with integers of 32 bits (the common case: counters, indices) worked out exactly by the
// integer remainder; the result takes the dividend's sign, a zero one included.
double remainder_of(double b, double a) {
    // Bounds both operands so that the casts below are defined. NaN fails the comparisons and goes
    // to fmod.
    const bool small = b >= -2147483648.0 && b <= 2147483647.0 && a >= -2147483648.0 && a <= 2147483647.0;
    if (small) {
        const std::int64_t x = static_cast<std::int64_t>(b);
        const std::int64_t y = static_cast<std::int64_t>(a);
        // The round trip through an integer shows whether both operands are whole, and a zero
        // divisor is left to fmod because integer division by zero is undefined. Working in 64
        // bits also keeps -2147483648 % -1 from overflowing. Here 7 and -3 give 1, and -6 and 3
        // give -0.0.
        if (static_cast<double>(x) == b && static_cast<double>(y) == a && y != 0) {
            const std::int64_t r = x % y;
            return r == 0 && std::signbit(b) ? -0.0 : static_cast<double>(r);
        }
    }
    return std::fmod(b, a);
}

// Little-endian fields: one load on a little-endian machine (every record length is one).
int read_u16(const unsigned char* d, int pos) {
    // Fields sit at arbitrary byte positions, so the value is copied with memcpy instead of being
    // read through a cast pointer that might be misaligned. The caller has checked that both bytes
    // are in range.
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t v;
        std::memcpy(&v, d + pos, sizeof(v));
        return v;
    } else {
        return d[pos] | (d[pos + 1] << 8);
    }
}

// Reads four bytes, which the caller has checked are there: 01 02 00 00 gives 513. In the portable
// branch the bytes are widened to unsigned before shifting, so a top byte of 0x80 or more does not
// overflow a signed int.
std::uint32_t read_u32(const unsigned char* d, int pos) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t v;
        std::memcpy(&v, d + pos, sizeof(v));
        return v;
    } else {
        return static_cast<std::uint32_t>(d[pos]) | (static_cast<std::uint32_t>(d[pos + 1]) << 8) |
               (static_cast<std::uint32_t>(d[pos + 2]) << 16) | (static_cast<std::uint32_t>(d[pos + 3]) << 24);
    }
}

// A zero-terminated string of the data [pos, end): its length, or -1 when the terminator is missing.
int string_length(const unsigned char* d, int pos, int end) {
    // An empty string gives 0, while an empty range gives -1, so callers can tell the two apart.
    for (int i = pos; i < end; i++)
        if (d[i] == 0) return i - pos;
    return -1;
}

// More lenient than string_length: text without a terminator is taken up to end, and a start at or
// past end gives the empty string.
rt_string read_string(const unsigned char* d, int pos, int end) {
    int length = string_length(d, pos, end);
    if (length < 0) length = end > pos ? end - pos : 0;
    return rt_string(reinterpret_cast<const char*>(d) + pos, length);
}

// The this value of calls without a this object; never written.
const as_value k_null_value(nullptr);

// Environments without a player share one state for each thread, so the depth, stack and action
// limits hold for them as well.
script_state& state_of(player* p) {
    thread_local script_state s_detached;
    return p ? p->scripts() : s_detached;
}

// Counts a run for as long as the guard lives, so the depth falls again on whichever way the run
// is left. It keeps a reference, so the state must outlive the guard.
struct run_depth_guard {
    explicit run_depth_guard(script_state& s) : m_state(s) { m_state.m_run_depth++; }
    ~run_depth_guard() { m_state.m_run_depth--; }
    script_state& m_state;
};

// One execute call.
class action_run {
public:
    // m_base takes the stack height at entry. Values below it belong to whoever started the run
    // and are not used as operands.
    action_run(const action_buffer& ab, as_environment* env, player* p, script_state& state, int start, int stop,
               as_value* retval, const with_stack& with, bool is_function2)
        : m_ab(ab), m_env(env), m_player(p), m_state(state), m_start(start),
          m_stop(stop), m_retval(retval), m_with(&with), m_function2(is_function2), m_base(env->stack_size()) {
        // The newest frame is the one the caller made for this function. Registers lie backwards
        // in the register stack: register 0 is its last element and register n lies n places
        // before it.
        if (is_function2 && !env->m_register_frames.empty()) {
            m_reg_count = env->m_register_frames.back();
            m_reg_base = env->m_local_register.size() - 1;
        }
    }
    // A registers-only function body whose frame lies at reg_base; held stays alive for the run.
    action_run(const action_buffer& ab, as_environment* env, player* p, script_state& state, int start, int stop,
               as_value* retval, const with_stack& with, int reg_base, int reg_count, as_object* held)
        : m_ab(ab), m_env(env), m_player(p), m_state(state), m_start(start), m_stop(stop), m_retval(retval),
          m_with(&with), m_function2(true), m_base(env->stack_size()), m_held(held), m_reg_base(reg_base),
          m_reg_count(reg_count) {}

    // Goes on until m_stop, a Return, an End, a throw or a limit. The result leaves through
    // m_retval alone, which stays untouched when no Return runs.
    void run();

private:
    // The reference points into the stack's storage, which moves when the stack grows. Don't keep
    // it across a push or anything that may run script.
    as_value& s(int n) { return m_env->top(n); }
    // The value n below the top once need() made sure it is there.
    static as_value& at(array<as_value>& stack, int n) { return stack.data()[stack.size() - 1 - n]; }
    void drop(int n) { m_env->drop(n); }
    // Counts what lies above m_base, so an action that lacks operands gets undefined values
    // instead of eating into the caller's part of the stack.
    int available() const { return m_env->stack_size() - m_base; }

    // Makes sure the run has n values: missing ones are undefined values below those present.
    void need(int n) {
        if (available() < n) fill_missing(n);
    }
    // Inserts the missing values at m_base, under the ones present, so that the operands the
    // script did push keep their distance from the top. With base 10, size 11 and n 3, two are
    // missing: the size becomes 13, slot 10 moves to slot 12, and slots 10 and 11 become
    // undefined.
    void fill_missing(int n) {
        int missing = n - available();
        if (missing <= 0) return;
        array<as_value>& stack = m_env->m_stack;
        int size = stack.size();
        stack.resize(size + missing);
        // Goes from the top down because source and destination ranges can overlap; the other
        // direction would overwrite values not yet moved.
        for (int i = size + missing - 1; i >= m_base + missing; i--) stack[i] = std::move(stack[i - missing]);
        for (int i = m_base; i < m_base + missing; i++) stack[i].set_undefined();
    }

    // A count from the stack, clamped to the values present below the fixed operands.
    int clamp_count(double count, int fixed, int per_item = 1) {
        // Script supplies the count, so it is cut to what the run holds, and later argument reads
        // and drops stay inside its own values. With 4 values present and 2 fixed operands, a
        // count of 5 becomes 2; NaN and negative counts become 0. With per_item 2 the result
        // counts pairs, so 5 values give 2.
        int n = to_int(count);
        int room = (available() - fixed) / per_item;
        if (n > room) n = room;
        return n < 0 ? 0 : n;
    }

    int top_index() const { return m_env->get_top_index(); }
    // A length equal to the limit still passes. The refusal is only logged here; the caller must
    // put a value in place of the string.
    bool string_too_long(int bytes) {
        if (bytes <= m_state.m_string_limit) return false;
        log_error("script string of %d bytes refused\n", bytes);
        return true;
    }

    // A call's result into its stack slot: moved, but a property is still read through its getter.
    static void take_result(as_value& slot, as_value& result) {
        if (result.is_property())
            slot = result;
        else
            slot = std::move(result);
    }

    // Register n of the run: of the function's own frame (which every call made while it runs has
    // dropped again by the time it returns, so its place in the register stack stays put), or one
    // of the four global ones. A run outside a function has no frame (m_reg_count 0), so the
    // frame's test comes first.
    as_value* register_at(int n) {
        // The unsigned comparison rejects a negative n in the same test as one past the frame.
        // With m_reg_base 9 and m_reg_count 4, register 3 is element 6. Outside the frame, a
        // function with a frame of its own gets null, while other runs reach the global registers.
        if (static_cast<unsigned>(n) < static_cast<unsigned>(m_reg_count))
            return m_env->m_local_register.data() + (m_reg_base - n);
        return m_function2 ? nullptr : m_env->global_register(n);
    }
    void binary_number(int code);
    void do_push(int data, int end);
    void do_geturl(int data, int end);
    void do_geturl2();
    void do_goto_frame2(int data, int end);
    void do_start_drag();
    void do_call_function();
    void do_call_method();
    void do_new_object();
    void do_new_method();
    void do_init_array();
    void do_implements();
    void do_init_object();
    void do_get_member();
    void do_set_member();
    void do_delete();
    void do_delete2();
    void do_clone_sprite();
    void do_remove_sprite();
    void do_extends();
    void do_string_add(bool convert);
    character* target() const { return m_env->get_target(); }
    character* root_movie_of_target() const {
        character* t = target();
        return t ? t->get_root_movie() : nullptr;
    }

    // A reference, not a copy: whoever makes the run keeps the bytes alive until it ends.
    const action_buffer& m_ab;
    as_environment* m_env;
    player* m_player;
    script_state& m_state;
    // The run covers [m_start, m_stop). Branches may land on m_stop, which ends the run, but not
    // outside this section.
    int m_start;
    int m_stop;
    // May be null when the caller wants no result.
    as_value* m_retval;
    // The with blocks the run is in: the ones it was given (a function's, which its caller holds,
    // or the caller's own for the call), until the run enters or leaves one and works on its own
    // copy.
    const with_stack* m_with;
    // Empty until a With action or the end of a block changes the scopes, so most of the cost of
    // copying is saved for runs that use none. Afterwards m_with points into this member, so a run
    // must not be copied or moved.
    std::optional<with_stack> m_own_with;
    // The way to change the with stack: the one handed in is const and may belong to a function
    // that will run again. After the first call m_with and this copy are the same object.
    with_stack& own_with() {
        if (!m_own_with) {
            m_own_with.emplace(*m_with);
            m_with = &*m_own_with;
        }
        return *m_own_with;
    }
    // Decides what a register number outside the frame means: no register at all when true, a
    // global one when false.
    bool m_function2;
    // The stack height at entry; a run that exceeds the stack limit cuts the stack back to it.
    int m_base;
    // An object the caller holds for the whole run (the clip whose environment a call runs in).
    as_object* m_held = nullptr;
    // The target the run started with (alive for the run), read only by SetTarget.
    as_object* m_entry_target = nullptr;
    // Where the function's register frame lies: register 0's index and the frame's size.
    int m_reg_base = 0;
    int m_reg_count = 0;
    // Null when the run began with no target or with one that is not a clip; the SetTarget actions
    // pass it on with the new target.
    character* original_target() const {
        return m_entry_target && m_entry_target->is(AS_CHARACTER) ? static_cast<character*>(m_entry_target) : nullptr;
    }
};

// Works out codes 0x0A to 0x0D as add, subtract, multiply and divide, with the lower stack value
// on the left: 7 below 2 with 0x0B gives 5. The result replaces the lower value and the upper one
// is dropped. Division by zero is not singled out; it follows double arithmetic and gives an
// infinity or NaN.
void action_run::binary_number(int code) {
    need(2);
    {
        // Two numbers, the common case, are worked on in place (nothing to convert).
        array<as_value>& stack = m_env->m_stack;
        as_value& left = at(stack, 1);
        const as_value& right = at(stack, 0);
        if (left.is_number() && right.is_number()) {
            const double x = left.get_number(), y = right.get_number();
            left.set_double(code == 0x0A ? x + y : code == 0x0B ? x - y : code == 0x0C ? x * y : x / y);
            stack.pop_back();
            return;
        }
    }
    // Here b names the upper value and a the lower one. Both are converted before the lower slot
    // is overwritten.
    double b = s(0).to_number();
    double a = s(1).to_number();
    double r = 0;
    switch (code) {
    case 0x0A: r = a + b; break;
    case 0x0B: r = a - b; break;
    case 0x0C: r = a * b; break;
    case 0x0D: r = a / b; break;
    }
    s(1).set_double(r);
    drop(1);
}

// Joins the two top values into the lower slot. convert selects convert_to_string, used when Add2
// meets a string, over the plain to_tu_string of the string-add action. A result over the string
// limit becomes undefined.
void action_run::do_string_add(bool convert) {
    need(2);
    rt_string scratch0, scratch1;
    // The references may point at the scratch strings or at text held by the operands, so both
    // scratches and both slots have to stay as they are until the joined text is made.
    const rt_string& b = convert ? s(0).convert_to_string(scratch0) : s(0).to_tu_string();
    const rt_string& a = convert ? s(1).convert_to_string(scratch1) : s(1).to_tu_string();
    // Two int lengths can add up to more than an int holds, so the sum is made in 64 bits and
    // capped before it goes to the int parameter.
    long long bytes = static_cast<long long>(a.length()) + b.length();
    if (string_too_long(bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes))) {
        s(1).set_undefined();
    } else {
        // A counted string: copies of the result (registers, locals, members) share it instead
        // of copying and hashing its text again.
        // The joined text ends at its first zero character, as a C string would.
        int a_length = a.length();
        // A zero in the left part hides the right part as well: "ab", zero, "c" joined with "de"
        // gives "ab". A zero in the right part cuts that part alone.
        int b_length = b.length();
        // A join's text holds no zero character: only the piece needs the scan.
        as_string_holder* left = s(1).string_holder();
        // The address test makes sure that a really is the holder's own text; if the conversion
        // returned some other string, nothing is known about its zeros and it must be scanned.
        const bool left_is_join = left && left->is_join() && &left->m_string == &a;
        if (const void* zero = left_is_join ? nullptr : std::memchr(a.c_str(), 0, static_cast<std::size_t>(a_length))) {
            a_length = static_cast<int>(static_cast<const char*>(zero) - a.c_str());
            b_length = 0;
        } else if (const void* zero_b = std::memchr(b.c_str(), 0, static_cast<std::size_t>(b_length))) {
            b_length = static_cast<int>(static_cast<const char*>(zero_b) - b.c_str());
        }
        smart_ptr<as_string_holder> joined;
        if (left_is_join && b_length == 0) {
            // Nothing to add: the join's text is the result (a string's identity is its text).
            joined = left;
        } else if (left_is_join) {
            // Appending to a join: made when the result is read (as_string_holder), by then
            // usually into the left part's own buffer.
            joined = as_string_holder::pending_join(left, b.c_str(), b_length);
        } else {
            joined = new as_string_holder;
            joined->set_join();
            joined->m_string.assign_joined(a.c_str(), a_length, b.c_str(), b_length);
        }
        // The slot may own the very holder that joined refers to, or the left part a pending join
        // needs, so the smart pointer keeps the result alive while the slot is overwritten.
        s(1).set_shared_string(joined.get_ptr());
    }
    drop(1);
}

// Pushes the items from q up to end, each a type byte followed by its data. An item cut off by end
// takes its own slot away again and ends the action; the items before it stay pushed.
void action_run::do_push(int q, int end) {
    const unsigned char* d = m_ab.data();
    action_buffer_shared* shared = m_ab.shared();
    // The dictionary belongs to the shared part of the buffer. It holds literals interned by
    // earlier pushes as well as the constant pool, which starts at m_pool_base.
    array<const rt_string*>& table = shared->m_dictionary;
    array<as_value>& stack = m_env->m_stack;
    while (q < end) {
        int type = d[q++];
        // Other type bytes push nothing.
        if (type > 10) continue;
        // Built in its stack slot: no temporary to move.
        stack.push_back(as_value());
        // Valid until the next push_back, so it is taken anew for each item.
        as_value& v = stack.back();
        // Registers and integers are the common items: tested ahead of the switch.
        if (type == 4) {
            if (q + 1 > end) {
                stack.pop_back();
                return;
            }
            // A number without a register is logged and leaves the undefined value in place, so
            // the items after it keep their stack positions.
            int n = d[q++];
            as_value* r = register_at(n);
            if (r)
                v = *r;
            else
                log_error("push register[%d] -- register out of bounds!\n", n);
            continue;
        }
        if (type == 7) {
            if (q + 4 > end) {
                stack.pop_back();
                return;
            }
            // The cast to a signed type makes FF FF FF FF push -1 rather than 4294967295.
            v.set_double(static_cast<std::int32_t>(read_u32(d, q)));
            q += 4;
            continue;
        }
        switch (type) {
        case 0: {
            int length = string_length(d, q, end);
            if (length < 0) {
                log_error("error: push string runs past its action\n");
                drop(1);
                return;
            }
            rt_string text(reinterpret_cast<const char*>(d) + q, length);
            const rt_string* interned = intern_string(m_player, text);
            // From its second execution on, a literal is found by index without scanning or
            // interning it again. The item needs two bytes after its type for the index; a text of
            // one character plus its terminator just has them, an empty string does not.
            if (length > 0 && table.size() <= MAX_TABLE_INDEX) {
                int index = table.size();
                table.push_back(interned);
                unsigned char* w = const_cast<action_buffer&>(m_ab).bytes().data();
                // Only three bytes change: "hi" with index 5 turns from 00 68 69 00 into 0A 05 00
                // 00. The rest of the literal stays behind, so the item is as long as before and
                // branch offsets in the section still hold.
                w[q - 1] = 10;
                w[q] = static_cast<unsigned char>(index & 0xFF);
                w[q + 1] = static_cast<unsigned char>(index >> 8);
            }
            v.set_string_copy(*interned);
            // Steps over the text and its terminator, whether or not the bytes were rewritten.
            q += length + 1;
            break;
        }
        case 1: {
            if (q + 4 > end) {
                drop(1);
                return;
            }
            // Copies the bits of a 32-bit float into a float object, since reading them through a
            // cast pointer would break the aliasing rules; the value is then widened to double.
            std::uint32_t bits = read_u32(d, q);
            float f;
            std::memcpy(&f, &bits, sizeof f);
            v.set_double(f);
            q += 4;
            break;
        }
        case 2: v.set_null(); break;
        // Type 3 pushes the freshly built value as it is.
        case 3: break;
        case 5:
            if (q + 1 > end) {
                drop(1);
                return;
            }
            v.set_bool(d[q++] != 0);
            break;
        case 6: {
            if (q + 8 > end) {
                drop(1);
                return;
            }
            // The two halves are stored with the high one first, each little-endian within itself.
            // So 1.0 is 00 00 F0 3F 00 00 00 00: the first word, 0x3FF00000, becomes the upper
            // half.
            std::uint64_t bits = (static_cast<std::uint64_t>(read_u32(d, q)) << 32) | read_u32(d, q + 4);
            double n;
            std::memcpy(&n, &bits, sizeof n);
            v.set_double(n);
            q += 8;
            break;
        }
        case 8:
        case 9: {
            int size = type == 8 ? 1 : 2;
            if (q + size > end) {
                drop(1);
                return;
            }
            int index = type == 8 ? d[q] : read_u16(d, q);
            q += size;
            // Pool indices count from m_pool_base: with a base of 3, index 2 reads entry 5. An
            // index outside the pool pushes 0 and the action goes on, since the item's size is
            // known all the same.
            if (index >= shared->m_pool_count || shared->m_pool_base + index >= table.size()) {
                log_error("error: dict_lookup(%d) is out of bounds!\n", index);
                v.set_double(0);
            } else {
                v.set_string_copy(*table[shared->m_pool_base + index]);
            }
            break;
        }
        case 10: {
            if (q + 2 > end) {
                drop(1);
                return;
            }
            // An index that a former literal was replaced with; it addresses the whole table, not
            // the pool part.
            int index = read_u16(d, q);
            if (index >= table.size()) {
                log_error("error: dict_lookup(%d) is out of bounds!\n", index);
                drop(1);
                return;
            }
            const rt_string* text = table[index];
            // The item keeps the layout of the literal it replaced.
            int skip = text->length() + 1;
            // The skip comes from the table's text, 3 for "hi". It must cover the two index bytes
            // and stay within the action, or the position of the next item would be unknown; hence
            // the action ends here.
            if (skip < 2 || q + skip > end) {
                log_error("error: dict_lookup(%d) is out of bounds!\n", index);
                drop(1);
                return;
            }
            v.set_string_copy(*text);
            q += skip;
            break;
        }
        default:
            break;
        }
    }
}

// The 10 characters skipped are the prefix that is_fscommand has matched, so "FSCommand:quit"
// hands over "quit". Without a registered callback the command has no effect. movie is null when
// the environment has no target clip.
void call_fscommand(character* movie, const rt_string& url, const char* target) {
    if (fscommand_callback handler = get_fscommand_callback()) handler(movie, url.c_str() + 10, target);
}

// Matches the prefix with its exact case; callers must test this before call_fscommand, which
// steps over the prefix unchecked.
bool is_fscommand(const rt_string& url) { return std::strncmp(url.c_str(), "FSCommand:", 10) == 0; }

// The record holds two strings in a row, the address and then the target. When the first has no
// terminator it takes the rest of the record and the target is empty.
void action_run::do_geturl(int data, int end) {
    const unsigned char* d = m_ab.data();
    int url_length = string_length(d, data, end);
    rt_string url = read_string(d, data, end);
    rt_string target_text = url_length >= 0 ? read_string(d, data + url_length + 1, end) : rt_string();
    if (is_fscommand(url)) {
        call_fscommand(root_movie_of_target(), url, target_text.c_str());
        return;
    }
    m_env->load_file(url.c_str(), as_value(target_text));
}

void action_run::do_geturl2() {
    need(2);
    rt_string scratch0, scratch1;
    rt_string target_text = s(0).convert_to_string(scratch0);
    rt_string url = s(1).convert_to_string(scratch1);
    // The host callback receives the target as text, load_file the value itself, which can be a
    // clip. Both are copied before the operands are dropped.
    as_value target_value = s(0);
    drop(2);
    if (is_fscommand(url)) {
        call_fscommand(root_movie_of_target(), url, target_text.c_str());
        return;
    }
    m_env->load_file(url.c_str(), target_value);
}

// Takes a frame number, or a text tried as a label first and as a number second: "12" jumps to
// frame 12 if no label has that name. A frame that is neither leaves position and play state
// alone.
void action_run::do_goto_frame2(int data, int end) {
    need(1);
    int flags = data < end ? m_ab.data()[data] : 0;
    as_value frame = s(0);
    drop(1);
    character* t = target();
    if (!t) return;
    // Keeps the clip alive through the jump and the play state change after it.
    smart_ptr<character> hold(t);
    bool done = false;
    if (frame.is_number()) {
        double n = frame.to_number();
        if (!std::isnan(n)) {
            t->goto_frame(to_int(n));
            done = true;
        }
    } else if (frame.is_string()) {
        const rt_string& text = frame.to_tu_string();
        if (t->goto_labeled_frame(text.c_str())) {
            done = true;
        } else {
            double n = string_to_number(text.c_str());
            if (!std::isnan(n)) {
                t->goto_frame(to_int(n));
                done = true;
            }
        }
    }
    // A nonzero flag sets the same state as action 0x06, zero the same as action 0x07.
    if (done) t->set_play_state(flags ? 0 : 1);
}

// From the top the operands are the target, the lock-center flag and the bound flag, followed by
// y1, x1, y0 and x0 when the bound flag is true. They are consumed even if the target is not a
// clip.
void action_run::do_start_drag() {
    need(3);
    as_object* found = m_env->find_target(s(0));
    character* ch = found && found->is(AS_CHARACTER) ? static_cast<character*>(found) : nullptr;
    if (!ch) log_error("error: start_drag of invalid target '%s'.\n", s(0).to_tu_string().c_str());
    drag_state st;
    st.m_character = ch;
    st.m_origin_set = false;
    st.m_lock_center = s(1).to_bool();
    st.m_bound = s(2).to_bool();
    st.m_bound_x0 = 0;
    st.m_bound_y0 = 0;
    st.m_bound_x1 = 1;
    st.m_bound_y1 = 1;
    if (st.m_bound) {
        // How many operands there are is known only once the bound flag has been read, so a second
        // check follows for the four limits.
        need(7);
        st.m_bound_x0 = static_cast<float>(s(6).to_number());
        st.m_bound_y0 = static_cast<float>(s(5).to_number());
        st.m_bound_x1 = static_cast<float>(s(4).to_number());
        st.m_bound_y1 = static_cast<float>(s(3).to_number());
        // The three leading operands go back on the stack after the limits are dropped, so both
        // paths end with the same drop(3).
        as_value keep0 = s(0), keep1 = s(1), keep2 = s(2);
        drop(7);
        m_env->push(keep2);
        m_env->push(keep1);
        m_env->push(keep0);
    }
    drop(3);
    if (!ch) return;
    if (character* movie = root_movie_of_target()) movie->set_drag_state(st);
}

// From the top the operands are the name, the argument count and the arguments, the first argument
// uppermost. Arguments stay in place on the stack during the call, and the result ends up in the
// slot of the lowest operand.
void action_run::do_call_function() {
    need(2);
    // An interned name's text lives in the string table: read in place (only its text is used
    // once the lookup may have moved the stack); any other value is copied, so its text outlives
    // the call.
    as_value name_value;
    const as_value* name_ref = &s(0);
    if (!(name_ref->get_type() == as_value::SHARED_STRING && name_ref->to_tu_string().is_constant())) {
        name_value = *name_ref;
        name_ref = &name_value;
    }
    int nargs = clamp_count(s(1).to_number(), 2);
    as_value function;
    as_object* this_obj = nullptr;
    smart_ptr<as_object> this_hold;
    smart_ptr<as_object> saved_target;
    bool target_changed = false;
    // The name's text belongs to the string table or to the local copy: no copy of its own.
    static const rt_string s_no_name;
    const rt_string* name_text = &s_no_name;
    if (name_ref->is_string()) {
        name_text = &name_ref->to_tu_string();
        const rt_string& name = *name_text;
        int with_index = -1;
        function = m_env->get_variable(name, *m_with, &with_index);
        // A function found through a with block on a clip runs with that clip as the target. The
        // smart pointer keeps the previous target alive until it is put back after the call.
        if (with_index >= 0 && with_index < m_with->size()) {
            as_object* with_obj = (*m_with)[with_index].m_object.get_ptr();
            if (with_obj && with_obj->is(AS_CHARACTER)) {
                saved_target = m_env->get_target_object();
                target_changed = true;
                m_env->set_target(with_obj);
            }
        }
        // An object that carries a constructor is called through it. For the name "super" the
        // object also becomes the this object and takes on the constructor's prototype before the
        // call.
        if (as_object* obj = function.to_object(); obj && obj->has_ctor()) {
            as_value ctor;
            if (obj->get_ctor(&ctor)) {
                // function is about to be overwritten and may own the last reference to obj, so
                // obj is held until the end of this block.
                smart_ptr<as_object> obj_hold(obj);
                if (name == "super") {
                    this_hold = obj;
                    this_obj = obj;
                    obj->attach_prototype(ctor);
                }
                function = ctor;
            }
        }
    } else {
        // Something other than a string in the name's place may be the function itself.
        function = *name_ref;
    }
    as_object* callee = function.to_function();
    if (!callee && name_ref->is_string())
        log_error("error in call_function: '%s' is not a function\n", name_text->c_str());
    as_value result;
    if (callee) {
        // What call_method does, for a value already known to be a function (only an object value
        // gives one, so the value holds the callee). A call without a this object hands over the
        // shared null value.
        as_value this_value;
        const as_value* this_ref = &k_null_value;
        if (this_obj) {
            this_value.set_as_object(this_obj);
            this_ref = &this_value;
        }
        // Name and count take the two top slots, so the first argument is at top_index() - 2: with
        // arg1, arg0, 2, name on the stack it is arg0.
        fn_call fn(&result, this_obj, this_ref, m_env, nargs, top_index() - 2, name_text->c_str());
        static_cast<as_function*>(callee)->call(fn);
    }
    if (target_changed) m_env->set_target(saved_target.get_ptr());
    // The callee worked on the same stack, so the operands are made sure of again before they are
    // dropped. With 2 arguments there are 4 values; 3 go and the last slot takes the result.
    need(nargs + 2);
    drop(nargs + 1);
    take_result(s(0), result);
}

// As do_call_function, with an object between the name and the count. An undefined or empty name
// calls the object itself instead of one of its members.
void action_run::do_call_method() {
    need(3);
    // A local copy of the name's value keeps its text for the call without copying the text.
    const as_value name_value = s(0);
    const rt_string& name = name_value.to_tu_string();
    bool name_undefined = name_value.is_undefined();
    as_value object = s(1);
    int nargs = clamp_count(s(2).to_number(), 3);
    // Name, object and count lie above the first argument.
    int first = top_index() - 3;
    as_value method;
    as_value result;
    // A member that exists but is not a function is passed over without a message, and the result
    // stays undefined.
    if (object.get_member(name, &method)) {
        if (as_object* callee = method.to_function()) {
            // What call_method does, for a value already known to be a function (held by the
            // method value).
            fn_call fn(&result, object.to_object(), &object, m_env, nargs, first, name.c_str());
            static_cast<as_function*>(callee)->call(fn);
        }
    } else if (!name_undefined && !name.empty()) {
        log_error("error: can't find method %s\n", name.c_str());
    } else if (as_object* obj = object.to_object()) {
        smart_ptr<as_object> hold(obj);
        // A function called without a method name gets itself as the this object.
        if (obj->is(AS_FUNCTION)) {
            call_method(&result, object, m_env, obj, nargs, first, name.c_str());
        } else if (obj->get_this_link()) {
            // An object with a this link is called through its constructor: it takes on the
            // constructor's prototype and is itself the this object of the call.
            as_value ctor;
            if (obj->get_ctor(&ctor)) {
                obj->attach_prototype(ctor);
                call_method(&result, ctor, m_env, obj, nargs, first, name.c_str());
            }
        } else {
            obj->set_this_link(nullptr);
            log_error("error: call_method can't call constructor 0x%p.%s\n", static_cast<void*>(obj), name.c_str());
        }
    }
    need(nargs + 3);
    drop(nargs + 2);
    take_result(s(0), result);
}

// Leaves the new object on the stack, or undefined when the name leads to no constructor. Name and
// count are popped first, so the first argument is then the top value.
void action_run::do_new_object() {
    need(2);
    as_value name_value = m_env->pop();
    int nargs = clamp_count(m_env->pop().to_number(), 0);
    rt_string scratch;
    as_value ctor = m_env->get_variable(name_value.convert_to_string(scratch), *m_with);
    as_object* ctor_obj = ctor.to_object();
    as_value result;
    if (ctor_obj && ctor_obj->is(AS_C_FUNCTION)) {
        // A native constructor gets no this object and hands the object it made back as its
        // result.
        call_method(&result, ctor, m_env, static_cast<as_object*>(nullptr), nargs, top_index(), "new");
    } else if (ctor_obj && ctor_obj->is(AS_S_FUNCTION)) {
        // A script constructor works on an object made beforehand, so the prototype has to be
        // attached before the body runs. What the body returns is ignored.
        smart_ptr<as_object> obj(new as_object(m_player));
        if (as_object* proto = obj->attach_prototype(ctor)) proto->set_this_link(obj.get_ptr());
        as_value ignored;
        call_method(&ignored, ctor, m_env, obj.get_ptr(), nargs, top_index(), name_value.to_tu_string().c_str());
        obj->set_ctor(ctor);
        result.set_as_object(obj.get_ptr());
    } else {
        // Collects the arguments first to last, the top of the stack being the first.
        array<as_value> args;
        for (int i = 0; i < nargs; i++) args.push_back(s(i));
        as_object* made = find_extension_class(m_player, name_value.to_tu_string(), args);
        if (made) {
            result.set_as_object(made);
        } else {
            log_error("can't create object with unknown class '%s'\n", name_value.to_tu_string().c_str());
        }
    }
    if (as_object* obj = result.to_object())
        if (m_player) obj->set_mark(m_player->get_current_mark());
    drop(nargs);
    m_env->push(result);
}

void action_run::do_new_method() {
    need(3);
    as_value name_value = m_env->pop();
    as_value object = m_env->pop();
    int nargs = clamp_count(m_env->pop().to_number(), 0);
    smart_ptr<as_object> made;
    // The two kinds of constructor as in do_new_object: a native one returns the object, a script
    // one fills an object made here. For another kind of value made stays null.
    auto construct = [&](const as_value& fn) {
        as_object* f = fn.to_object();
        if (!f) return;
        if (f->is(AS_C_FUNCTION)) {
            as_value r;
            call_method(&r, fn, m_env, static_cast<as_object*>(nullptr), nargs, top_index(), "???");
            made = r.to_object();
        } else if (f->is(AS_S_FUNCTION)) {
            made = new as_object(m_player);
            made->attach_prototype(fn);
            as_value ignored;
            call_method(&ignored, fn, m_env, made.get_ptr(), nargs, top_index(), "???");
        }
    };
    // If the name's place holds an object, that object is the constructor and the second operand
    // is not used; otherwise the constructor is the member of that name.
    if (name_value.to_object()) {
        construct(name_value);
    } else if (as_object* obj = object.to_object()) {
        as_value method;
        obj->get_member(name_value.to_tu_string(), &method);
        construct(method);
    }
    if (made && m_player) made->set_mark(m_player->get_current_mark());
    drop(nargs);
    as_value result;
    // When nothing was constructed this pushes a null object, so the stack still receives its one
    // result.
    result.set_as_object(made.get_ptr());
    m_env->push(result);
}

void action_run::do_init_array() {
    need(1);
    const int n = clamp_count(s(0).to_number(), 1);
    as_value array_ctor = m_env->get_variable("Array", *m_with);
    as_object* ctor = array_ctor.to_object();
    if (ctor && ctor->is(AS_C_FUNCTION)) {
        // The literal form: the constructor takes the count and the elements from the stack; the
        // count it reads is the one clamped to the values present.
        s(0).set_double(n);
        as_value result;
        call_method(&result, array_ctor, m_env, static_cast<as_object*>(nullptr), -1, -1, "array");
        m_env->push(result);
        return;
    }
    // Without a native Array constructor in scope the count and the elements are dropped and
    // undefined is pushed, which keeps the stack balanced.
    drop(n + 1);
    m_env->push(as_value());
}

// The constructor, the interface count, then the interfaces: the list goes on the constructor's
// prototype, where instanceof finds it.
void action_run::do_implements() {
    need(2);
    as_object* ctor = s(0).to_function();
    // The count lies under the constructor and the interfaces under the count, so two operands are
    // fixed and interface i is at s(2 + i).
    const int n = clamp_count(s(1).to_number(), 2);
    as_value proto;
    if (ctor && ctor->get_member("prototype", &proto) && proto.to_object()) {
        smart_ptr<as_object> list(new as_object(m_player));
        char index[16];
        for (int i = 0; i < n; i++) {
            // The list imitates an array: two interfaces give the members "0", "1" and a "length"
            // of 2.
            std::snprintf(index, sizeof index, "%d", i);
            list->builtin_member(index, s(2 + i));
        }
        list->builtin_member("length", as_value(n));
        proto.to_object()->builtin_member(k_interfaces_member, as_value(list.get_ptr()));
    }
    drop(n + 2);
}

// Each pair has its value above its name, so two slots go per step. The pair lowest on the stack
// is written last, which matters when a name occurs twice.
void action_run::do_init_object() {
    need(1);
    int n = clamp_count(m_env->pop().to_number(), 0, 2);
    smart_ptr<as_object> obj(new as_object(m_player));
    for (int i = 0; i < n; i++) {
        obj->set_member(s(1).to_tu_string(), s(0));
        drop(2);
    }
    m_env->push(as_value(obj.get_ptr()));
}

void action_run::do_get_member() {
    need(2);
    as_value name = s(0);
    as_value result;
    if (as_object* obj = s(1).to_object()) {
        smart_ptr<as_object> hold(obj);
        // The slot gives up its reference and hold takes over, keeping the object alive through
        // getters and __resolve.
        s(1).set_undefined();
        rt_string scratch;
        // The index is truncated, so 2.7 first asks for element 2; only if that is refused is the
        // member "2.7" read.
        if (name.is_number() && !std::isnan(name.get_number())) {
            // An index the object does not hold reads the member named by the number's text.
            if (!obj->get_indexed_member(to_int(name.get_number()), &result))
                obj->get_member(name.convert_to_string(scratch), &result);
        } else {
            // A failed read gives the object's __resolve function a chance. The name is still the
            // top value of the stack, so it serves as the one argument without being pushed again.
            if (!obj->get_member(name.convert_to_string(scratch), &result)) {
                as_value resolve;
                if (obj->get_member("__resolve", &resolve) && resolve.is_function())
                    call_method(&result, resolve, m_env, obj, 1, top_index(), "__resolve");
            }
        }
    } else {
        as_value primitive = s(1);
        primitive.get_member(name.to_tu_string(), &result);
        // A property of a primitive's kind is read through its getter, the primitive as this
        // value and no environment.
        if (as_property* prop = result.property_of()) {
            as_value getter(prop->getter());
            as_value read;
            call_method(&read, getter, nullptr, primitive, 0, -1, name.to_tu_string().c_str());
            result = read;
        }
    }
    // The slot is looked up again here because the reads above can run script that moves the
    // stack.
    s(1) = result;
    drop(1);
}

// From the top the operands are the value, the name and the object. If the third is not an object,
// nothing is written and the operands are just dropped.
void action_run::do_set_member() {
    need(3);
    if (as_object* obj = s(2).to_object()) {
        smart_ptr<as_object> hold(obj);
        // The value first: a property's getter may grow the stack, and the name's slot with it.
        as_value value = s(0);
        const as_value& name = s(1);
        // An index write the object refuses keeps the value as the member named by the number's text
        // (the number is read ahead: the write may run a setter that moves the stack too).
        // A string value's text lives outside the stack slot (interned, counted or owned), so it
        // stays put while the write runs; an interned name is not interned again.
        if (name.is_number() && !std::isnan(name.get_number())) {
            const double number = name.get_number();
            if (!obj->set_indexed_member(to_int(number), value)) {
                rt_string scratch;
                obj->set_member(as_value(number).convert_to_string(scratch), value);
            }
        } else if (name.is_string()) {
            obj->set_member(name.to_tu_string(), value);
        } else {
            obj->set_member(rt_string(), value);
        }
    }
    drop(3);
}

// Deleting is done by writing undefined over a member that exists. The result says whether the
// member was found.
void action_run::do_delete() {
    need(2);
    rt_string name = s(0).to_tu_string();
    drop(1);
    bool deleted = false;
    if (as_object* obj = s(0).to_object()) {
        smart_ptr<as_object> hold(obj);
        // The null second argument asks only whether the member exists.
        if (obj->get_member(name, nullptr)) {
            obj->set_member(name, as_value());
            deleted = true;
        }
    }
    s(0).set_bool(deleted);
}

// The same for a plain variable name: a local comes first, then a member of the target clip. A
// variable that is undefined, or found in neither place, gives false.
void action_run::do_delete2() {
    need(1);
    rt_string name = s(0).to_tu_string();
    bool deleted = false;
    if (!m_env->lookup_variable(name, *m_with).is_undefined()) {
        int local = m_env->find_local(name, true);
        if (local >= 0) {
            m_env->local_at(local).m_value.set_undefined();
            deleted = true;
        } else if (character* t = target()) {
            if (t->get_member(name, nullptr)) {
                t->set_member(name, as_value());
                deleted = true;
            }
        }
    }
    s(0).set_bool(deleted);
}

// From the top the operands are the depth, the new name and the source. The source may be a clip
// or the name of a variable that holds one; without a clip the action just drops its operands.
void action_run::do_clone_sprite() {
    need(3);
    as_object* source = s(2).to_object();
    if (!source || !source->is(AS_CHARACTER)) {
        rt_string scratch;
        as_value named = m_env->get_variable(s(2).convert_to_string(scratch), *m_with);
        source = named.to_object();
        if (source && !source->is(AS_CHARACTER)) source = nullptr;
    }
    if (source) {
        smart_ptr<as_object> hold(source);
        rt_string scratch;
        rt_string name = s(1).convert_to_string(scratch);
        static_cast<character*>(source)->clone_character(name, to_int(s(0).to_number()));
    }
    drop(3);
}

void action_run::do_remove_sprite() {
    need(1);
    as_object* found = m_env->find_target(s(0));
    if (found && found->is(AS_CHARACTER)) {
        character* ch = static_cast<character*>(found);
        // The parent's display list may own the last reference, so the clip is held while it is
        // taken out. A clip without a parent, such as the root, is left alone.
        smart_ptr<character> hold(ch);
        character* parent = ch->get_parent();
        if (parent && parent->is(AS_SPRITE)) parent->remove_display_object(ch);
    }
    drop(1);
}

// The superclass is the top value. The subclass gets a fresh prototype object, so members added to
// it later do not land on the superclass's own prototype, which it reaches through its proto link.
// The superclass is also kept as the constructor of that object.
void action_run::do_extends() {
    need(2);
    as_object* super_class = s(0).to_object();
    as_object* sub_class = s(1).to_object();
    if (super_class && sub_class) {
        as_value proto;
        super_class->get_member("prototype", &proto);
        smart_ptr<as_object> made(new as_object(m_player));
        made->set_proto(proto.to_object());
        made->set_ctor(s(0));
        sub_class->set_member("prototype", as_value(made.get_ptr()));
    }
    drop(2);
}

// The actions with a handler of their own in the run loop; every other code goes through the switch.
enum hot_action : std::uint8_t {
    // The order of these names must match s_handlers in run(), which is indexed by them. This one
    // has to stay 0, because codes that hot_table does not mention keep their zero entry.
    HOT_OTHER,
    HOT_ARITHMETIC,
    HOT_EQUALS,
    HOT_NOT,
    HOT_POP,
    HOT_GET_VARIABLE,
    HOT_DEFINE_LOCAL,
    HOT_CALL_FUNCTION,
    HOT_RETURN,
    HOT_ADD2,
    HOT_COMPARE,
    HOT_DUPLICATE,
    HOT_GET_MEMBER,
    HOT_SET_MEMBER,
    HOT_INCREMENT,
    HOT_CALL_METHOD,
    HOT_STORE_REGISTER,
    HOT_PUSH,
    // Must remain the last name: the check on the size of s_handlers counts up to it.
    HOT_BRANCH,
};

// Maps an action code to its handler kind and is filled at compile time. Codes that differ in a
// detail share a kind, and the handler looks at the code again.
struct hot_table {
    std::uint8_t kind[256] = {};
    constexpr hot_table() {
        for (int c = 0x0A; c <= 0x0D; c++) kind[c] = HOT_ARITHMETIC;
        kind[0x0E] = kind[0x49] = kind[0x66] = HOT_EQUALS;
        kind[0x12] = HOT_NOT;
        kind[0x17] = HOT_POP;
        kind[0x1C] = HOT_GET_VARIABLE;
        kind[0x3C] = HOT_DEFINE_LOCAL;
        kind[0x3D] = HOT_CALL_FUNCTION;
        kind[0x3E] = HOT_RETURN;
        kind[0x47] = HOT_ADD2;
        kind[0x48] = kind[0x67] = HOT_COMPARE;
        kind[0x4C] = HOT_DUPLICATE;
        kind[0x4E] = HOT_GET_MEMBER;
        kind[0x4F] = HOT_SET_MEMBER;
        // The handler adds 1 for 0x50 and subtracts 1 for 0x51.
        kind[0x50] = kind[0x51] = HOT_INCREMENT;
        kind[0x52] = HOT_CALL_METHOD;
        kind[0x87] = HOT_STORE_REGISTER;
        kind[0x96] = HOT_PUSH;
        // 0x99 branches unconditionally, 0x9D on the value it pops.
        kind[0x99] = kind[0x9D] = HOT_BRANCH;
    }
};
constexpr hot_table k_hot;

// Uses label addresses and computed jumps, an extension of GCC and Clang. Handlers must finish
// with one of the two next-action macros or jump to an exit label; falling out of one would run
// into the code of the next.
void action_run::run() {
    const unsigned char* d = m_ab.data();
    // The entry target is put back at the end, whatever the actions set: the run holds it unless
    // its caller does.
    m_entry_target = m_env->get_target_object();
    smart_ptr<as_object> entry_target;
    if (m_entry_target != m_held) entry_target = m_entry_target;

    // Each handler ends by starting the next action itself (one indirect jump per handler,
    // which the branch predictor tells apart).
    static void* const s_handlers[] = {
        &&op_other,     &&op_arithmetic,  &&op_equals,      &&op_not,           &&op_pop,
        &&op_get_variable, &&op_define_local, &&op_call_function, &&op_return, &&op_add2,
        &&op_compare,   &&op_duplicate,   &&op_get_member,  &&op_set_member,    &&op_increment,
        &&op_call_method, &&op_store_register, &&op_push,   &&op_branch,
    };
    static_assert(sizeof(s_handlers) / sizeof(s_handlers[0]) == HOT_BRANCH + 1, "a handler per hot action");
    // The handler of each action code, so that starting an action reads one table.
    struct dispatch_table {
        void* handler[256];
    };
    // Filled on the first run and shared by later ones; the label addresses belong to this
    // function and do not change.
    static const dispatch_table s_dispatch = [] {
        dispatch_table t;
        for (int c = 0; c < 256; c++) t.handler[c] = s_handlers[k_hot.kind[c]];
        return t;
    }();

    // pc is the record being executed and next the place to go on from, so an action jumps or ends
    // the run by changing next. data and end enclose the record's payload and are equal for codes
    // below 0x80, which have none.
    int pc = m_start;
    int code = 0;
    int next = pc;
    int data = pc;
    int end = pc;
    // Read by every action: kept here rather than reached through the run.
    const int stop = m_stop;
    // The first position where the run must look up: its end or the end of the innermost with
    // block (the run's with stack changes only at With and when blocks end).
    auto limit_of = [this, stop] {
        const int with_end = m_with->empty() ? INT_MAX : m_with->back().m_block_end_pc;
        return with_end < stop ? with_end : stop;
    };
    int limit = limit_of();
    const int stack_limit = m_state.m_stack_limit;
    script_state& st = m_state;
    // Refers to the array itself and stays good when the stack grows, unlike references to its
    // elements.
    array<as_value>& stack = m_env->m_stack;

    // Stops at the end, leaves the with blocks that ended, spends one action of the budget (a
    // nested run or a native that ran out of it leaves the count above the budget too), reads the
    // record.
#define AS_START_ACTION()                                                                              \
    do {                                                                                               \
        if (pc >= limit) {                                                                             \
            if (pc >= stop) goto finished;                                                             \
            while (m_with->size() > 0 && m_with->back().m_block_end_pc <= pc) own_with().pop_back();   \
            limit = limit_of();                                                                        \
        }                                                                                              \
        if (++st.m_action_count > st.m_action_budget) goto over_budget;                                \
        code = d[pc];                                                                                  \
        next = pc + 1;                                                                                 \
        data = next;                                                                                   \
        end = next;                                                                                    \
        if (code >= 0x80) {                                                                            \
            if (pc + 3 > stop) goto past_end;                                                          \
            data = pc + 3;                                                                             \
            end = data + read_u16(d, pc + 1);                                                          \
            next = end;                                                                                \
            if (end > stop) goto past_end;                                                             \
        }                                                                                              \
        goto* s_dispatch.handler[code];                                                                \
    } while (0)
    // Goes on with the next action; after an action that can grow the stack, the stack limit is
    // checked first (the others leave the stack no larger than they found it, but for the few
    // undefined values need() supplies).
#define AS_NEXT_ACTION()                                                                               \
    do {                                                                                               \
        pc = next;                                                                                     \
        AS_START_ACTION();                                                                             \
    } while (0)
#define AS_CHECKED_NEXT_ACTION()                                                                       \
    do {                                                                                               \
        if (stack.size() > stack_limit) goto over_stack;                                               \
        AS_NEXT_ACTION();                                                                              \
    } while (0)

    // need() through the loop's own reference to the stack.
#define AS_NEED(n)                                                                                     \
    do {                                                                                               \
        if (stack.size() - m_base < (n)) fill_missing(n);                                              \
    } while (0)

    // Codes from 0x80 up carry a 16-bit payload length. For 96 05 00 07 01 00 00 00 at pc the code
    // is 0x96, data is pc + 3, and end and next are both pc + 8; the push handler then finds a
    // type 7 item with the value 1.
    AS_START_ACTION();

op_arithmetic: {
    // Two numbers, the common case, are worked on in place (nothing to convert, no script to run).
    AS_NEED(2);
    as_value& a = at(stack, 1);
    const as_value& b = at(stack, 0);
    if (a.is_number() && b.is_number()) {
        const double x = a.get_number(), y = b.get_number();
        a.set_double(code == 0x0A ? x + y : code == 0x0B ? x - y : code == 0x0C ? x * y : x / y);
        stack.pop_back();
        AS_NEXT_ACTION();
    }
    // At least one operand needs converting, and the slots are fetched anew in there.
    binary_number(code);
    AS_NEXT_ACTION();
}

op_equals:
    AS_NEED(2);
    s(1).set_bool(s(1).equals(s(0)));
    drop(1);
    AS_NEXT_ACTION();

op_not:
    AS_NEED(1);
    {
        as_value& v = at(stack, 0);
        v.set_bool(!v.to_bool());
    }
    AS_NEXT_ACTION();

// With nothing of its own on the stack the run leaves the caller's values alone.
op_pop:
    if (stack.size() > m_base) stack.pop_back();
    AS_NEXT_ACTION();

op_get_variable:
    AS_NEED(1);
    // The read comes first (a getter may move the stack); the slot is taken after it.
    at(stack, 0).take(m_env->get_variable(at(stack, 0).to_tu_string(), *m_with));
    AS_CHECKED_NEXT_ACTION();

op_define_local:
    AS_NEED(2);
    if (!at(stack, 0).is_property()) {
        // Setting a local runs no script: the operands can be read in place.
        m_env->set_local(at(stack, 1).to_tu_string(), at(stack, 0));
    } else {
        // Reading a property can run its getter, which may move the stack, so both operands are
        // copied before the local is set.
        as_value v = s(0);
        rt_string name = s(1).to_tu_string();
        m_env->set_local(name, v);
    }
    drop(2);
    AS_NEXT_ACTION();

op_call_function:
    do_call_function();
    AS_CHECKED_NEXT_ACTION();

// A Return without a value on the stack yields undefined, through AS_NEED. Values the body left
// below it stay there for the caller to clear.
op_return:
    AS_NEED(1);
    if (m_retval) take_result(*m_retval, stack.back());
    stack.pop_back();
    // What the next start would find: the end of the run.
    goto finished;

op_add2: {
    AS_NEED(2);
    as_value& b = at(stack, 0);
    as_value& a = at(stack, 1);
    if (a.is_number() && b.is_number()) {
        a.set_double(a.get_number() + b.get_number());
        stack.pop_back();
    } else if (a.is_string() || b.is_string()) {
        do_string_add(true);
    } else {
        binary_number(0x0A);
    }
    AS_NEXT_ACTION();
}

op_compare: {
    AS_NEED(2);
    bool r;
    {
        // Two numbers, the common case, are compared in place.
        as_value& a = at(stack, 1);
        const as_value& b = at(stack, 0);
        if (a.is_number() && b.is_number()) {
            r = code == 0x48 ? a.get_number() < b.get_number() : a.get_number() > b.get_number();
            a.set_bool(r);
            stack.pop_back();
            AS_NEXT_ACTION();
        }
    }
    // Texts are ordered byte by byte, so "10" comes before "9". Numbers are compared as doubles,
    // and a NaN gives false for less and for greater alike.
    if (s(1).is_string()) {
        int c = std::strcmp(s(1).to_tu_string().c_str(), s(0).to_tu_string().c_str());
        r = code == 0x48 ? c < 0 : c > 0;
    } else {
        double a = s(1).to_number(), b = s(0).to_number();
        r = code == 0x48 ? a < b : a > b;
    }
    s(1).set_bool(r);
    drop(1);
    AS_NEXT_ACTION();
}

op_duplicate:
    AS_NEED(1);
    {
        // Copied out first, because the push may move the storage that a reference to the top
        // would point into.
        as_value v = s(0);
        m_env->push(std::move(v));
    }
    AS_CHECKED_NEXT_ACTION();

op_get_member:
    do_get_member();
    AS_CHECKED_NEXT_ACTION();

op_set_member:
    do_set_member();
    AS_CHECKED_NEXT_ACTION();

op_increment: {
    AS_NEED(1);
    as_value& v = at(stack, 0);
    v.set_double(v.to_number() + (code == 0x50 ? 1 : -1));
    AS_NEXT_ACTION();
}

op_call_method:
    do_call_method();
    AS_CHECKED_NEXT_ACTION();

// The value stays on the stack; scripts that don't need it pop it themselves.
op_store_register:
    AS_NEED(1);
    if (data < end) {
        if (as_value* r = register_at(d[data]))
            *r = at(stack, 0);
        else
            log_error("store_register[%d] -- register out of bounds!", d[data]);
    }
    AS_NEXT_ACTION();

op_push: {
    // The common items (registers, integers and strings already in the table) are pushed here;
    // do_push takes the rest from the first other item, and every item that is short or out of
    // range, so its messages stay its own.
    int q = data;
    while (q < end) {
        const int type = d[q];
        if (type == 4) {
            // q still stands on the type byte here, so the sizes tested in this loop are one
            // larger than in do_push, which has stepped over it.
            if (q + 2 > end) break;
            // A register of the frame, else a global one (or none: do_push says so).
            const unsigned n = d[q + 1];
            const as_value* r;
            if (n < static_cast<unsigned>(m_reg_count))
                r = m_env->m_local_register.data() + (m_reg_base - static_cast<int>(n));
            else if (!(r = register_at(static_cast<int>(n))))
                break;
            stack.push_back(*r);
            q += 2;
        } else if (type == 7) {
            if (q + 5 > end) break;
            stack.push_default().set_double(static_cast<std::int32_t>(read_u32(d, q + 1)));
            q += 5;
        } else if (type == 10) {
            if (q + 3 > end) break;
            const array<const rt_string*>& table = m_ab.shared()->m_dictionary;
            const int index = read_u16(d, q + 1);
            if (index >= table.size()) break;
            const rt_string* text = table[index];
            const int skip = text->length() + 1;
            // The type byte comes on top of the literal's length: "hi" takes 4 bytes in all, one
            // for the type and 3 for the former text.
            if (skip < 2 || q + 1 + skip > end) break;
            stack.push_default().set_string_copy(*text);
            q += 1 + skip;
        } else {
            break;
        }
    }
    // q points at the type byte of the first item not pushed here, so do_push resumes without
    // repeating or losing one.
    if (q < end) do_push(q, end);
    AS_CHECKED_NEXT_ACTION();
}

op_branch: {
    bool take = true;
    // Code 0x99 has no condition and leaves take true.
    if (code == 0x9D) {
        AS_NEED(1);
        // A boolean, what comparisons leave, is read in place; other values leave the stack first.
        if (stack.back().is_bool()) {
            take = stack.back().get_bool();
            stack.pop_back();
        } else {
            take = m_env->pop().to_bool();
        }
    }
    if (take && end - data >= 2) {
        // The offset is signed and counts from the end of the record. For a branch record at 20
        // with a 2-byte payload next is 25, so an offset of FFF6, or -10, leads to 15.
        int target_pc = next + static_cast<std::int16_t>(read_u16(d, data));
        // A target equal to m_stop is a normal way out. One outside the section could land in
        // another function's body or past the buffer, so it is logged and ends the run.
        if (target_pc > m_stop || target_pc < m_start) {
            log_error("branch to offset %d -- this section only runs to %d\n", target_pc, m_stop);
            next = m_stop;
        } else {
            next = target_pc;
        }
    }
    AS_NEXT_ACTION();
}

op_other:
    switch (code) {
        case 0x00:
            // End: the run stops and keeps the target the actions set (the end puts back the
            // target it finds, which the environment holds).
            m_entry_target = m_env->get_target_object();
            next = m_stop;
            break;
        case 0x04:
        case 0x05:
            if (character* t = target()) {
                smart_ptr<character> hold(t);
                t->goto_frame(t->get_current_frame() + (code == 0x04 ? 1 : -1));
            }
            break;
        case 0x06:
        case 0x07:
            // State 0 is what Play sets and state 1 what Stop sets.
            if (character* t = target()) t->set_play_state(code == 0x06 ? 0 : 1);
            break;
        case 0x09:
            if (sound_handler* sh = get_sound_handler()) sh->stop_all_sounds();
            break;
        case 0x0F:
            // This older comparison converts both operands to numbers whatever their types, so
            // "10" and 9 compare as 10 < 9. op_compare handles texts as texts.
            need(2);
            s(1).set_bool(s(1).to_number() < s(0).to_number());
            drop(1);
            break;
        case 0x10:
            need(2);
            s(1).set_bool(s(1).to_bool() && s(0).to_bool());
            drop(1);
            break;
        case 0x11:
            need(2);
            s(1).set_bool(s(1).to_bool() || s(0).to_bool());
            drop(1);
            break;
        case 0x13:
            need(2);
            s(1).set_bool(s(1).to_tu_string() == s(0).to_tu_string());
            drop(1);
            break;
        case 0x14:
            need(1);
            s(0).set_double(s(0).to_tu_string().utf8_length());
            break;
        case 0x15: {
            // Cuts a piece out by bytes, with the start counted from 1: "hello" with start 2 and
            // count 3 gives "ell".
            need(3);
            int count = to_int(s(0).to_number());
            int start = to_int(s(1).to_number());
            // The smallest int is left as it is, since taking 1 from it would overflow; the clamp
            // below turns it into 0 anyway.
            start = start == -2147483647 - 1 ? start : start - 1;
            rt_string text = s(2).to_tu_string();
            int length = text.length();
            if (start < 0) start = 0;
            if (start > length) start = length;
            // Written as a subtraction because start + count could overflow. start already lies
            // within 0 and length, so the difference is not negative.
            if (count > length - start) count = length - start;
            if (count < 0) count = 0;
            s(2).set_string(rt_string(text.c_str() + start, count).c_str());
            drop(2);
            break;
        }
        case 0x18:
            need(1);
            s(0).set_double(to_int(std::floor(s(0).to_number())));
            break;
        case 0x1D: {
            need(2);
            // Both operands are copied first, as a setter run by the write may move the stack.
            as_value v = s(0);
            rt_string name = s(1).to_tu_string();
            m_env->set_variable(name, v, *m_with);
            drop(2);
            break;
        }
        case 0x20:
            // Takes the new target from the stack, where 0x8B reads it from the record. Both pass
            // the clip the run started with.
            need(1);
            m_env->set_target(as_value(s(0)), original_target());
            drop(1);
            break;
        case 0x21:
            do_string_add(false);
            break;
        case 0x22: {
            need(2);
            as_object* found = m_env->find_target(s(1));
            // Stays undefined when the target is not a clip.
            as_value v;
            if (found && found->is(AS_CHARACTER))
                get_property_by_number(&v, static_cast<character*>(found), to_int(s(0).to_number()));
            s(1) = v;
            drop(1);
            break;
        }
        case 0x23: {
            need(3);
            as_object* found = m_env->find_target(s(2));
            if (found && found->is(AS_CHARACTER)) {
                smart_ptr<as_object> hold(found);
                set_property_by_number(static_cast<character*>(found), to_int(s(1).to_number()), as_value(s(0)));
            }
            drop(3);
            break;
        }
        case 0x24:
            do_clone_sprite();
            break;
        case 0x25:
            do_remove_sprite();
            break;
        case 0x26: {
            need(1);
            as_value result;
            fn_call fn(&result, nullptr, nullptr, m_env, 1, top_index(), "trace");
            as_global_trace(fn);
            drop(1);
            break;
        }
        case 0x27:
            do_start_drag();
            break;
        case 0x28:
            if (character* movie = root_movie_of_target()) movie->stop_drag();
            break;
        case 0x29:
        case 0x68: {
            need(2);
            int c = std::strcmp(s(1).to_tu_string().c_str(), s(0).to_tu_string().c_str());
            s(1).set_bool(code == 0x29 ? c < 0 : c > 0);
            drop(1);
            break;
        }
        case 0x2B: {
            need(2);
            as_object* obj = s(0).to_object();
            as_object* ctor = s(1).to_function();
            as_value result;
            // A checked cast: the object comes back if it is an instance of the class, null if
            // not. result takes hold of it before the drop releases the slot it came from.
            result.set_as_object(obj && obj->is_instance_of(ctor) ? obj : nullptr);
            drop(1);
            s(0) = result;
            break;
        }
        case 0x30: {
            need(1);
            int limit = to_int(s(0).to_number());
            // The result lies in 0 to m - 1, so a limit of 5 gives 0 to 4. Limits below 1 count as
            // 1, which gives 0 and avoids a remainder by zero.
            std::uint32_t m = limit < 1 ? 1u : static_cast<std::uint32_t>(limit);
            s(0).set_double(rt_random::next() % m);
            break;
        }
        case 0x32: {
            need(1);
            rt_string scratch;
            const rt_string& text = s(0).convert_to_string(scratch);
            int c = text.empty() ? 0 : static_cast<signed char>(text[0]);
            s(0).set_double(c);
            break;
        }
        case 0x33: {
            need(1);
            // Keeps the low byte, so 321 gives the same as 65, "A"; 0 gives the empty string.
            char text[2] = {static_cast<char>(to_int(s(0).to_number()) & 0xFF), 0};
            s(0).set_string(text);
            break;
        }
        case 0x34: {
            // Counts from the player's start time, or from the timer's own zero when there is no
            // player.
            std::int64_t start = m_player ? m_player->get_start_time() : 0;
            m_env->push(as_value(static_cast<double>(rt_timer::get_ticks() - start)));
            break;
        }
        case 0x08:
            // One drawing quality (_highquality always reads true): nothing to toggle.
            break;
        case 0x2A: {
            // No handler can catch it (try blocks are skipped): the throw ends the run.
            need(1);
            rt_string scratch;
            log_error("uncaught exception: %s\n", s(0).convert_to_string(scratch).c_str());
            drop(1);
            next = m_stop;
            break;
        }
        case 0x2C:
            do_implements();
            break;
        case 0x31:
            need(1);
            s(0).set_double(s(0).to_tu_string().utf8_length());
            break;
        case 0x35: {
            // StringExtract counted in characters.
            need(3);
            int count = to_int(s(0).to_number());
            int start = to_int(s(1).to_number());
            start = start == -2147483647 - 1 ? start : start - 1;
            rt_string text = s(2).to_tu_string();
            // Start and count refer to characters here, so a multi-byte character is taken or left
            // as a whole; the clamping is that of 0x15.
            const int length = text.utf8_length();
            if (start < 0) start = 0;
            if (start > length) start = length;
            if (count > length - start) count = length - start;
            if (count < 0) count = 0;
            s(2).set_string_copy(rt_string::utf8_substring(text, start, start + count));
            drop(2);
            break;
        }
        case 0x37: {
            need(1);
            const int c = to_int(s(0).to_number());
            rt_string text;
            // Code points beyond Unicode and surrogates become U+FFFD; 0 gives the empty string.
            if (c != 0)
                text.append_wide_char(c > 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) ? static_cast<std::uint32_t>(c)
                                                                                          : 0xFFFDu);
            s(0).set_string_copy(text);
            break;
        }
        case 0x45: {
            need(1);
            as_object* obj = s(0).to_object();
            if (obj && obj->is(AS_CHARACTER)) {
                s(0).set_string_copy(target_path_of(static_cast<character*>(obj)));
            } else {
                s(0) = as_value();
            }
            break;
        }
        case 0x3A:
            do_delete();
            break;
        case 0x3B:
            do_delete2();
            break;
        case 0x3F: {
            need(2);
            {
                // Two numbers are worked on in place.
                as_value& dividend = at(stack, 1);
                const as_value& divisor = at(stack, 0);
                if (dividend.is_number() && divisor.is_number()) {
                    const double a = divisor.get_number();
                    // The divisor is the top value: 7 below 3 gives 1. A zero divisor gives
                    // undefined, in this path and in the converting one below.
                    if (a != 0)
                        dividend.set_double(remainder_of(dividend.get_number(), a));
                    else
                        dividend.set_undefined();
                    stack.pop_back();
                    break;
                }
            }
            double a = m_env->pop().to_number();
            double b = m_env->pop().to_number();
            as_value r;
            if (a != 0) r.set_double(remainder_of(b, a));
            m_env->push(r);
            break;
        }
        case 0x40:
            do_new_object();
            break;
        case 0x41: {
            need(1);
            rt_string name = s(0).to_tu_string();
            m_env->declare_local(name);
            drop(1);
            break;
        }
        case 0x42:
            do_init_array();
            break;
        case 0x43:
            do_init_object();
            break;
        case 0x44:
            need(1);
            s(0).set_string(s(0).type_of());
            break;
        case 0x46:
        case 0x55: {
            need(1);
            as_value v = m_env->pop();
            // 0x46 gets the name of a variable and looks the object up; 0x55 gets the object
            // itself.
            if (code == 0x46) v = m_env->get_variable(v.to_tu_string(), *m_with);
            // The null goes on before the names, so a script loop that takes names off the stack
            // meets it last and knows where to stop. A value that is not an object leaves just the
            // null.
            m_env->push(as_value(nullptr));
            if (as_object* obj = v.to_object()) {
                smart_ptr<as_object> hold(obj);
                obj->enumerate(m_env);
            }
            break;
        }
        case 0x4A:
            need(1);
            s(0).set_double(s(0).to_number());
            break;
        case 0x4B: {
            need(1);
            rt_string scratch;
            rt_string text = s(0).convert_to_string(scratch);
            s(0).set_string(text.c_str());
            break;
        }
        case 0x4D: {
            need(2);
            as_value a = s(0);
            s(0) = s(1);
            s(1) = a;
            break;
        }
        case 0x53:
            do_new_method();
            break;
        case 0x54: {
            need(2);
            bool r = s(1).is_instance_of(s(0).to_function());
            s(1).set_bool(r);
            drop(1);
            break;
        }
        case 0x60:
        case 0x61:
        case 0x62:
        case 0x63:
        case 0x64:
        case 0x65: {
            need(2);
            int a = to_int(s(1).to_number());
            int b = to_int(s(0).to_number());
            // The shift count is the low byte of the right operand. Counts of 32 and more are
            // worked out separately below, because C++ does not define a shift by the full width:
            // -8 shifted right by 33 gives -1, shifted left 0.
            int shift = b & 0xFF;
            std::int32_t r = 0;
            switch (code) {
            case 0x60: r = a & b; break;
            case 0x61: r = a | b; break;
            case 0x62: r = a ^ b; break;
            // Shifted as unsigned, so that bits moving into or past the sign are no signed
            // overflow.
            case 0x63: r = shift >= 32 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << shift); break;
            case 0x64: r = shift >= 32 ? (a < 0 ? -1 : 0) : (a >> shift); break;
            case 0x65: {
                // Starts from the number again and not from a, which is already cut to the signed
                // range: 3000000000 shifted right by 1 gives 1500000000.
                std::uint32_t u = to_uint_saturated(s(1).to_number());
                r = shift >= 32 ? 0 : static_cast<std::int32_t>(u >> shift);
                break;
            }
            }
            s(1).set_double(r);
            drop(1);
            break;
        }
        case 0x69:
            do_extends();
            break;
        case 0x81:
            if (end - data >= 2)
                if (character* t = target()) {
                    smart_ptr<character> hold(t);
                    t->goto_frame(read_u16(d, data));
                }
            break;
        case 0x83:
            do_geturl(data, end);
            break;
        case 0x88:
            // The record's own position identifies the pool, so running the same record again, in
            // a loop or a second run, does not add its strings twice.
            process_decl_dict(m_ab, pc, next, m_player);
            break;
        case 0x8B:
            m_env->set_target(as_value(read_string(d, data, end)), original_target());
            break;
        case 0x8C:
            if (character* t = target()) {
                smart_ptr<character> hold(t);
                t->goto_labeled_frame(read_string(d, data, end).c_str());
            }
            break;
        case 0x8D:
            need(1);
            drop(1);
            break;
        case 0x8E:
        case 0x9B:
            // define_function gets the position after its record and returns where the run
            // continues. The flag tells 0x8E from 0x9B.
            next = define_function(m_env, m_ab, data, next, *m_with, code == 0x8E);
            break;
        case 0x94:
            need(1);
            // The block's end is counted from the end of this record; AS_START_ACTION takes the
            // entry off once pc reaches it.
            if (m_with->size() < MAX_WITH_DEPTH && end - data >= 2) {
                with_entry entry(s(0).to_object(), next + read_u16(d, data));
                own_with().push_back(entry);
            }
            drop(1);
            break;
        case 0x9A:
            do_geturl2();
            break;
        case 0x9E:
            need(1);
            if (character* t = target()) {
                // Clip and frame value are held apart from the stack while the frame's actions run
                // on it.
                smart_ptr<character> hold(t);
                as_value frame = s(0);
                t->call_frame_actions(frame);
            }
            drop(1);
            break;
        case 0x9F:
            do_goto_frame2(data, end);
            break;
    default:
        break;
    }
    // Actions in this switch may have entered a with block, so the next place to look up is worked
    // out again. The handlers with code of their own don't change the with stack and skip this.
    limit = limit_of();
    AS_CHECKED_NEXT_ACTION();

#undef AS_NEED
#undef AS_CHECKED_NEXT_ACTION
#undef AS_NEXT_ACTION
#undef AS_START_ACTION

// Logged once, by the first run to notice. Runs further out see the count still above the budget
// at their next action and end too, and new runs are refused while m_stopped is set.
over_budget:
    if (!m_state.m_stopped) {
        m_state.m_stopped = true;
        log_error("script budget of %d actions exceeded; scripts stopped until the next frame\n",
                  m_state.m_action_budget);
    }
    goto finished;
past_end:
    log_error("error: action 0x%02X at %d runs past the end of its section\n", code, pc);
    goto finished;
// Removes what this run put on the stack, so its caller finds the height it had at entry, and then
// leaves by the common exit.
over_stack:
    log_error("script stack limit %d reached; run ended\n", m_state.m_stack_limit);
    m_env->set_stack_size(m_base);
finished:
    // The exits above meet here, so the target is put back however the run ended; after an End
    // action m_entry_target is the target the script chose.
    m_env->set_target(m_entry_target);
}

void run_buffer(action_buffer* buffer, as_environment* env) {
    if (!buffer) return;
    // Runs the whole buffer as frame code, without result, scopes or register frame. The run keeps
    // a pointer to the temporary with_stack, which lives until this call returns.
    execute(*buffer, env, 0, buffer->size(), nullptr, with_stack(), false);
}

} // namespace

namespace {

// A run of bytes that stay alive until it ends.
void execute_held(const action_buffer& ab, as_environment* env, int start_pc, int exec_bytes, as_value* retval,
                  const with_stack& with, bool is_function2) {
    if (!env) return;
    player* p = env->get_player();
    script_state& st = state_of(p);
    if (st.m_stopped) return;
    // Tested before the guard counts this run, so a refused call does not alter the depth. retval
    // keeps the value the caller gave it, as it does for the other early returns.
    if (st.m_run_depth >= st.m_call_depth_limit) {
        log_error("script call depth limit %d reached; call skipped\n", st.m_call_depth_limit);
        return;
    }
    const int size = ab.size();
    if (start_pc < 0 || start_pc >= size || exec_bytes <= 0) return;
    // Compared by subtraction because start_pc + exec_bytes could overflow. In a buffer of 100
    // bytes a start of 90 with 20 bytes stops at 100, with 5 bytes at 95.
    int stop = exec_bytes > size - start_pc ? size : start_pc + exec_bytes;
    run_depth_guard depth(st);
    action_run run(ab, env, p, st, start_pc, stop, retval, with, is_function2);
    run.run();
}

// A registers-only function body (as_frame_executor): the function holds the bytes and made the
// frame. A body outside its buffer (its end taken as the generic entry takes it) runs nothing.
void execute_frame(const as_s_function& fn, as_environment* env, as_value* retval, int reg_base, int reg_count,
                   as_object* held) {
    // Does the checks of execute_held for a function whose registers are already laid out. env
    // must not be null here. The caller has made the frame that reg_base and reg_count describe
    // and keeps fn alive for the call.
    const action_buffer& ab = fn.get_action_buffer();
    const int size = ab.size();
    const int start_pc = fn.get_start_pc();
    const int length = fn.get_length();
    if (start_pc < 0 || start_pc >= size || length <= 0) return;
    const int stop = length > size - start_pc ? size : start_pc + length;
    player* p = env->get_player();
    script_state& st = state_of(p);
    if (st.m_stopped) return;
    if (st.m_run_depth >= st.m_call_depth_limit) {
        log_error("script call depth limit %d reached; call skipped\n", st.m_call_depth_limit);
        return;
    }
    run_depth_guard depth(st);
    // The scopes come from the function itself. held tells the run which object its caller already
    // keeps alive, sparing it a reference when that object is the target.
    action_run run(ab, env, p, st, start_pc, stop, retval, fn.get_with_stack(), reg_base, reg_count, held);
    run.run();
}

} // namespace

// The entry for callers that may not keep the bytes alive themselves; function bodies come in
// through the installed executors, which save this copy.
void execute(const action_buffer& ab, as_environment* env, int start_pc, int exec_bytes, as_value* retval,
             const with_stack& with, bool is_function2) {
    if (!env) return;
    // The run keeps the bytes alive whatever the actions release.
    action_buffer hold(ab);
    execute_held(hold, env, start_pc, exec_bytes, retval, with, is_function2);
}

// Leaves hooks that are already set alone, so calling it again changes nothing. The body and frame
// executors are installed together, and the body one stands for both in the test.
void install_interpreter() {
    if (!get_action_runner()) set_action_runner(run_buffer);
    // A body's bytes belong to its function, which the caller holds for the call.
    if (!get_body_executor()) {
        set_body_executor(execute_held);
        set_frame_executor(execute_frame);
    }
}

// Enters the strings of a constant pool record into the shared dictionary, where push items of
// type 8 and 9 find them. start is the position of the record's code byte and stop the end of the
// record.
void process_decl_dict(const action_buffer& ab, int start, int stop, player* p) {
    action_buffer& buffer = const_cast<action_buffer&>(ab);
    action_buffer_shared* shared = buffer.shared();
    // These bytes had this pool read before; the buffer just notes the position.
    if (shared->m_pool_at == start) {
        buffer.set_decl_dict_processed_at(start);
        return;
    }
    // -1 stands for no pool yet. A second pool at another position is refused and the first stays
    // valid, so indices already in use keep their meaning.
    if (shared->m_pool_at != -1) {
        log_error("error: process_decl_dict(%d, %d): decl_dict was already processed at %d\n", start, stop,
                  shared->m_pool_at);
        return;
    }
    shared->m_pool_at = start;
    buffer.set_decl_dict_processed_at(start);
    const unsigned char* d = buffer.data();
    const int size = buffer.size();
    if (stop > size) stop = size;
    // The count follows the code byte and the 2-byte length, and the strings begin at start + 5. A
    // record too short for a count is an empty pool.
    const int count = start + 5 <= stop ? read_u16(d, start + 3) : 0;
    array<const rt_string*>& table = shared->m_dictionary;
    // Literal strings interned before the pool keep their entries; the pool follows them.
    shared->m_pool_base = table.size();
    // With 3 literals already interned and a count of 2, the pool takes entries 3 and 4, and pool
    // index 0 means entry 3.
    shared->m_pool_count = count;
    table.resize(shared->m_pool_base + count);
    int pos = start + 5;
    for (int i = 0; i < count; i++) {
        int length = string_length(d, pos, stop);
        if (length < 0) {
            log_error("error: action buffer dict length exceeded\n");
            // The remaining entries must not stay without a string, since do_push follows the
            // pointer of an index below the count without testing it.
            const rt_string* invalid = intern_string(p, rt_string("<invalid>"));
            for (int j = i; j < count; j++) table[shared->m_pool_base + j] = invalid;
            return;
        }
        table[shared->m_pool_base + i] = intern_string(p, rt_string(reinterpret_cast<const char*>(d) + pos, length));
        pos += length + 1;
    }
}

// The returned text lies in the buffer that call_method_parsed_va reuses, with the same short
// lifetime.
const char* call_method_parsed(as_environment* env, as_object* this_ptr, const char* method_name, const char* format,
                               ...) {
    va_list args;
    va_start(args, format);
    const char* result = call_method_parsed_va(env, this_ptr, method_name, format, args);
    va_end(args);
    return result;
}

// Calls a script function from host code with arguments described by a format of %d, %f, %s and
// %ls, separated by blanks, tabs or commas. The format has to match the arguments, as for printf.
// A result that is not a string, a missing function or a null env gives "".
const char* call_method_parsed_va(as_environment* env, as_object* this_ptr, const char* method_name,
                                  const char* format, va_list args) {
    // One buffer serves all calls: the returned pointer is good until the next call, including one
    // made by the script itself, so copy the text if it is needed longer.
    static rt_string s_result;
    s_result = "";
    if (!env) return s_result.c_str();
    const char* method = method_name ? method_name : "";
    const char* fmt = format ? format : "";
    // A call from the host starts with a fresh action budget instead of what earlier scripts left
    // over.
    if (player* p = env->get_player()) p->restart_script_budget();

    // Marks where the arguments begin; the stack is cut back to it at the end, whatever the call
    // left there.
    const int start = env->stack_size();
    for (const char* c = fmt; *c;) {
        if (*c == ' ' || *c == ',' || *c == '\t') {
            c++;
            continue;
        }
        if (*c != '%') {
            log_error("call_method_parsed('%s','%s') -- invalid char '%c'\n", method, fmt, *c);
            c++;
            continue;
        }
        // For a lone % at the end this is the terminator; the error branch then advances by one
        // character only, so the loop stops on it.
        const char kind = c[1];
        if (kind == 'd') {
            env->push(as_value(va_arg(args, int)));
            c += 2;
        } else if (kind == 'f') {
            env->push(as_value(va_arg(args, double)));
            c += 2;
        } else if (kind == 's') {
            const char* text = va_arg(args, const char*);
            env->push(as_value(text ? text : ""));
            c += 2;
        } else if (kind == 'l') {
            if (c[2] == 's') {
                // %ls takes zero-terminated text of 16-bit units, not wchar_t, whose size differs
                // between platforms.
                const std::uint16_t* text = va_arg(args, const std::uint16_t*);
                as_value v;
                if (text) {
                    v.set_wide_string(text);
                } else {
                    v.set_string("");
                }
                env->push(v);
                c += 3;
            } else {
                log_error("call_method_parsed('%s','%s') -- invalid fmt '%%l%c'\n", method, fmt, c[2]);
                // Steps over the bad letter too, unless the format ends right after the l.
                c += c[2] ? 3 : 2;
            }
        } else {
            log_error("call_method_parsed('%s','%s') -- invalid fmt '%%%c'\n", method, fmt, kind);
            c += kind ? 2 : 1;
        }
    }
    const int pushed = env->stack_size() - start;
    // Arguments were pushed in reading order, but a call expects the first one on top. "%d,%d"
    // with 1 and 2 leaves 1, 2 on the stack and this turns it into 2, 1, with 1 as the top value.
    for (int i = 0, j = pushed - 1; i < j; i++, j--) {
        as_value tmp = env->m_stack[start + i];
        env->m_stack[start + i] = env->m_stack[start + j];
        env->m_stack[start + j] = tmp;
    }
    // Looked up with no with blocks, so the name resolves through the environment alone.
    as_value method_value = env->get_variable(method, with_stack());
    as_value result;
    if (method_value.is_function())
        call_method(&result, method_value, env, this_ptr, pushed, env->get_top_index(), "???");
    env->set_stack_size(start);
    if (result.is_string()) s_result = result.to_tu_string();
    return s_result.c_str();
}

as_object* find_extension_class(player*, const rt_string&, const array<as_value>&) {
    // Extension modules would be shared libraries named after the class; a name that came from a
    // movie must never reach the dynamic loader, so nothing is opened and nothing is found.
    return nullptr;
}

// Global natives.

namespace {

class as_date : public as_object {
public:
    explicit as_date(player* p);
    bool is(int class_id) const override { return class_id == AS_DATE || class_id == 0; }
    // Whole seconds, set once when the object is made; the natives below work out their results
    // from it.
    std::int64_t m_time = 0;
};

// Null when the method was taken off a date and called on something else; the natives then leave
// their result untouched.
as_date* date_of(const fn_call& fn) {
    return fn.this_ptr && fn.this_ptr->is(AS_DATE) ? static_cast<as_date*>(fn.this_ptr) : nullptr;
}

// Makes one native for each calendar function. The function is a template argument because a
// native is a plain function pointer and can't carry it as data.
template <int (*F)(std::int64_t)>
void date_field(const fn_call& fn) {
    if (as_date* date = date_of(fn)) fn.result->set_double(F(date->m_time));
}

void date_get_milliseconds(const fn_call& fn) {
    // The stored time has no fraction of a second, so this part is 0.
    if (date_of(fn)) fn.result->set_double(0);
}

void date_get_time(const fn_call& fn) {
    if (as_date* date = date_of(fn))
        fn.result->set_double(static_cast<double>(static_cast<std::uint64_t>(date->m_time) * 1000u));
}

struct date_method {
    const char* name;
    as_c_function_ptr fn;
};

// Adding a row is enough to give new date objects another method.
const date_method s_date_methods[] = {
    {"getDate", date_field<rt_timer::local_day_of_month>},
    {"getDay", date_field<rt_timer::local_day_of_week>},
    {"getFullYear", date_field<rt_timer::local_full_year>},
    {"getHours", date_field<rt_timer::local_hours>},
    {"getMilliseconds", date_get_milliseconds},
    {"getMinutes", date_field<rt_timer::local_minutes>},
    {"getMonth", date_field<rt_timer::local_month>},
    {"getSeconds", date_field<rt_timer::local_seconds>},
    {"getTime", date_get_time},
    {"getYear", date_field<rt_timer::local_year>},
};

// Takes the current time and puts the methods on the object itself as builtin members, so they
// work without a prototype.
as_date::as_date(player* p) : as_object(p), m_time(rt_timer::get_seconds()) {
    for (const date_method& m : s_date_methods) {
        as_value fn;
        fn.set_native_function(m.fn);
        builtin_member(rt_string(m.name), fn);
    }
}

// Keeps the three flag bits that scripts may change: 9 gives 1 and -1 gives 7.
int low_bits(const as_value& v) { return to_int(v.to_number()) & 7; }

} // namespace

void as_global_trace(const fn_call& fn) {
    rt_string scratch;
    // The text goes through "%s" because percent signs in it would otherwise be read as a format.
    log_msg("%s\n", fn.arg(0).convert_to_string(scratch).c_str());
}

// The result is the current time whatever arguments are given; they are logged and ignored. The
// smart pointer holds the new object until the result does.
void as_global_date_ctor(const fn_call& fn) {
    if (fn.nargs > 0) log_error("Additional parameters are not supported yet\n");
    player* p = fn.env ? fn.env->get_player() : nullptr;
    smart_ptr<as_date> date(new as_date(p));
    fn.result->set_as_object(date.get_ptr());
}

// Arguments are the object, an object listing member names, the flags to set and the flags to
// clear. A null or non-object list means the object's own members as a whole.
void as_global_assetpropflags(const fn_call& fn) {
    as_object* obj = fn.arg(0).to_object();
    if (!obj) {
        log_error("error: assetpropflags for NULL object\n");
        return;
    }
    smart_ptr<as_object> hold(obj);
    as_object* names = fn.arg(1).to_object();
    int set = low_bits(fn.arg(2));
    int clear;
    if (fn.nargs == 3) {
        player* p = fn.env ? fn.env->get_player() : nullptr;
        root* r = p ? p->get_root() : nullptr;
        // Without a fourth argument the movie version decides: version 5 clears the three flags
        // before setting, others, and a call without a root, clear none.
        clear = r && r->movie_version() == 5 ? 7 : 0;
    } else {
        clear = low_bits(fn.arg(3));
    }
    // With nothing to set or clear the call falls back to setting flag 1 on the object's members,
    // and a given list is disregarded.
    if (set == 0 && clear == 0) {
        set = 1;
        names = nullptr;
    }
    auto change = [set, clear](as_value* member) {
        // Clearing comes before setting, so a bit in both masks ends up set. Flags 5 with clear 4
        // and set 2 give 3. Lookups remembered elsewhere are discarded after a change, since flags
        // are part of what they found.
        member->set_flags(static_cast<std::uint8_t>((member->get_flags() & ~clear) | set));
        invalidate_lookups();
    };
    const as_member_table* members = obj->get_members();
    if (!members) return;
    if (!names) {
        // The table is read-only here, so the changeable value is fetched by name. Changing flags
        // adds and removes no members, so the iterator stays valid.
        for (auto it = members->begin(); it != members->end(); ++it)
            if (as_value* member = obj->find_own_member(*it->first.m_name)) change(member);
        return;
    }
    smart_ptr<as_object> names_hold(names);
    const as_member_table* listed = names->get_members();
    if (!listed) return;
    // The names are the values of the list's members, not their keys, as in an array of strings.
    // Members that are not strings, such as a numeric length, are passed over, and so are names
    // the object does not have itself.
    for (auto it = listed->begin(); it != listed->end(); ++it) {
        if (!it->second.is_string()) continue;
        if (as_value* member = obj->find_own_member(it->second.to_tu_string())) change(member);
    }
}

void as_global_get_version(const fn_call& fn) { fn.result->set_string_copy(get_platform_name()); }

void as_global_get_active_controller(const fn_call& fn) {
    player* p = fn.env ? fn.env->get_player() : nullptr;
    root* r = p ? p->get_root() : nullptr;
    // Reads 0 when the call has no environment, player or root to ask.
    fn.result->set_double(r ? r->get_cursor_index() : 0);
}

} // namespace swfplayer
