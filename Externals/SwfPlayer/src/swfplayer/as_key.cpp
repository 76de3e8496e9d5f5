/*
 * Tracks which keys are down and tells script listeners about changes. Input enters through
 * notify_key_event, which finds the Key object in the player's global object and passes the event
 * to key_event with the root clip's environment. key_event updates the down bits and the last
 * code, then broadcasts to the listeners. The as_key_* natives are the script's side of the same
 * state, and they do nothing when called on a receiver that is not a Key object.
 */
#include "swfplayer/as_key.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_instance.h"
#include "swfplayer/script_limits.h"

namespace swfplayer {

namespace {

struct key_constant {
    const char* name;
    int code;
};

const key_constant s_key_constants[] = {
    {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46}, {"DOWN", 40}, {"END", 35},
    {"ENTER", 13},    {"ESCAPE", 27},   {"HOME", 36},    {"INSERT", 45},    {"LEFT", 37}, {"PGDN", 33},
    {"PGUP", 34},     {"RIGHT", 39},    {"SHIFT", 16},   {"SPACE", 32},     {"TAB", 9},   {"UP", 38},
};

struct key_method {
    const char* name;
    as_c_function_ptr fn;
};

const key_method s_key_methods[] = {
    {"addListener", as_key_add_listener}, {"getAscii", as_key_get_ascii},   {"getCode", as_key_get_code},
    {"isDown", as_key_is_down},           {"isToggled", as_key_is_toggled}, {"removeListener", as_key_remove_listener},
};

// The Key object a method was called on; null for any other receiver.
as_key* key_of(const fn_call& fn) {
    // The class check has to precede the cast, since a script can call these natives with some
    // other object as this.
    return fn.this_ptr && fn.this_ptr->is(AS_KEY) ? static_cast<as_key*>(fn.this_ptr) : nullptr;
}

} // namespace

as_key::as_key(player* p) : as_object(p) {
    const int capacity = m_members ? m_members->capacity() : 0;
    // Makes room for at least 32 * 3 / 2 = 48 members before the 18 constants and 6 methods are
    // added.
    reserve_members((capacity > 32 ? capacity : 32) * 3 / 2);
    for (const key_constant& k : s_key_constants) set_member(rt_string(k.name), as_value(k.code));
    for (const key_method& m : s_key_methods) {
        as_value fn;
        fn.set_native_function(m.fn);
        builtin_member(rt_string(m.name), fn);
    }
}


bool as_key::is_key_down(std::uint32_t code) const {
    // The unsigned parameter lets one comparison reject negative codes too: -1 arrives as
    // 4294967295. The limit also keeps the index inside the array, as 222 / 8 is 27, the last
    // byte.
    if (code > 222) return false;
    return (m_key_state[code / 8] >> (code % 8)) & 1;
}

void as_key::key_event(int code, bool down, as_environment* env) {
    if (code < 0 || code > 222) return;
    // Code 37 lives in byte 37 / 8 = 4 at bit 37 % 8 = 5, the same layout is_key_down reads.
    const auto bit = static_cast<std::uint8_t>(1u << (code % 8));
    if (down) {
        m_key_state[code / 8] |= bit;
        // A release leaves this alone, so with 37 pressed, then 39 pressed, then 37 released, an
        // onKeyUp listener asking for the code gets 39.
        m_last_key_code = code;
    } else {
        m_key_state[code / 8] &= static_cast<std::uint8_t>(~bit);
    }
    // The state is already updated here, so it stays right without an environment, and listeners
    // that call isDown see the new state.
    if (!env) return;
    // A listener may replace the global Key and drop the last reference to this object while
    // m_listeners, its member, is still being walked.
    smart_ptr<as_key> hold(this);
    as_value result;
    m_listeners.broadcast(down ? "onKeyDown" : "onKeyUp",
                          fn_call(&result, this, nullptr, env, 0, env->get_top_index(), down ? "onKeyDown" : "onKeyUp"));
}

as_key* get_key_object(player* p) {
    as_object* global = p ? p->get_global() : nullptr;
    as_value key;
    if (!global || !global->get_member(rt_string("Key"), &key)) return nullptr;
    as_object* obj = key.to_object();
    return obj && obj->is(AS_KEY) ? static_cast<as_key*>(obj) : nullptr;
}

void notify_key_event(player* p, int code, bool down) {
    as_key* key = get_key_object(p);
    if (!key) return;
    root* r = p->get_root();
    sprite_instance* clip = r ? r->root_clip() : nullptr;
    // Restarted before the broadcast, so the listeners of this event do not start on a budget used
    // up by earlier scripts. Without a root clip the environment is null: the key state changes,
    // but nothing is broadcast.
    p->restart_script_budget();
    key->key_event(code, down, clip ? clip->get_environment() : nullptr);
}

as_value make_key_object(player* p) {
    smart_ptr<as_key> key(new as_key(p));
    return as_value(key.get_ptr());
}

void as_key_add_listener(const fn_call& fn) {
    as_key* key = key_of(fn);
    if (!key) return;
    if (fn.nargs < 1) {
        log_error("key_add_listener needs one argument (the listener object)\n");
        return;
    }
    as_object* obj = fn.arg(0).to_object();
    if (!obj) {
        log_error("key_add_listener passed a NULL object; ignored\n");
        return;
    }
    key->get_listeners().add(obj);
}

void as_key_remove_listener(const fn_call& fn) {
    as_key* key = key_of(fn);
    if (!key) return;
    if (fn.nargs < 1) {
        log_error("key_remove_listener needs one argument (the listener object)\n");
        return;
    }
    if (as_object* obj = fn.arg(0).to_object()) key->get_listeners().remove(obj);
}

void as_key_is_down(const fn_call& fn) {
    as_key* key = key_of(fn);
    if (!key) return;
    if (fn.nargs < 1) {
        log_error("key_is_down needs one argument (the key code)\n");
        return;
    }
    const auto code = static_cast<std::uint32_t>(to_int32(fn.arg(0).to_number()));
    fn.result->set_bool(key->is_key_down(code));
}

void as_key_is_toggled(const fn_call& fn) {
    if (key_of(fn)) fn.result->set_bool(false);
}

void as_key_get_code(const fn_call& fn) {
    if (as_key* key = key_of(fn)) fn.result->set_double(key->get_last_key_code());
}

// Gives the last key code itself as a one-character string, 65 becoming "A". While the last code
// is 0, as before the first press, the result is left untouched.
void as_key_get_ascii(const fn_call& fn) {
    as_key* key = key_of(fn);
    if (!key || key->get_last_key_code() <= 0) return;
    const char text[2] = {static_cast<char>(key->get_last_key_code() & 0xFF), 0};
    fn.result->set_string(text);
}

} // namespace swfplayer
