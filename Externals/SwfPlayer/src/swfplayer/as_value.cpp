/*
 * Implements the reference counting, string storage and conversions behind as_value, along with
 * the getter and setter calls of as_property. A value owns a private string, shares a counted
 * holder, points at an uncounted constant string, or counts an object or property. Setters secure
 * the new payload before releasing the old one, because the release can destroy the source or run
 * code that reaches the same value. A property bound to an owner is read by calling its getter, so
 * copying or converting such a value can run script.
 */
#include "swfplayer/as_value.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_function.h"
#include "swfplayer/as_native.h"
#include "swfplayer/as_object.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>

namespace swfplayer {

namespace {

// Strings are built in memory from swfplayer_new, so they have to go back through free_string, not
// a plain delete.
rt_string* new_string(const char* text) {
    return new (swfplayer_new(sizeof(rt_string))) rt_string(text);
}

rt_string* new_string(const rt_string& text) {
    return new (swfplayer_new(sizeof(rt_string))) rt_string(text);
}

void free_string(rt_string* s) {
    s->~rt_string();
    swfplayer_free(s);
}

// strtod in the C locale whatever the process locale is.
double parse_c_double(const char* text, char** end) {
    // Created once, on first use. Under a locale with a decimal comma, plain strtod would stop at
    // the point in "1.5".
    static locale_t s_c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (s_c_locale) return strtod_l(text, end, s_c_locale);
    return std::strtod(text, end);
}

} // namespace

double string_to_number(const char* text) {
    if (!text || !*text) return NAN;
    char* end = nullptr;
    double d = parse_c_double(text, &end);
    // Anything left over makes the text no number: "12px" stops at the p and gives NaN. strtod
    // skips leading white space but not trailing, so " 5" is 5 while "5 " is NaN.
    if (end == text || *end != 0) return NAN;
    return d;
}

as_string_holder::~as_string_holder() {
    // Still set if the join was never read; make_pending clears it otherwise.
    if (m_left) m_left->drop_ref();
}

// Stores just the piece and a counted link to the left part; no text is joined here. The pending
// flag on m_string is what makes to_tu_string call make_pending before handing the text out. The
// new holder is returned without a reference taken for the caller.
as_string_holder* as_string_holder::pending_join(as_string_holder* left, const char* piece, int piece_length) {
    auto* joined = new as_string_holder;
    joined->m_join = true;
    joined->m_string.append(piece, piece_length);
    joined->m_string.set_pending(true);
    left->add_ref();
    joined->m_left = left;
    return joined;
}

// Runs once per pending join and needs m_left to be set. The text is made inside the same
// m_string, because values that share this holder keep a pointer to that member.
void as_string_holder::make_pending() const {
    as_string_holder* left = m_left;
    m_left = nullptr;
    m_string.set_pending(false);
    // Moved out so that m_string is free to receive the whole text.
    rt_string piece(std::move(m_string));
    // The left part's text is taken over when nothing but this join holds it.
    const rt_string& text = left->m_string;
    // A count of 1 means this join's own reference is the last, so no one else can see the left
    // text change. If "ab" is held by this join alone and the piece is "c", the buffer with "ab"
    // moves over and gets one character appended; otherwise both parts are copied and the left
    // text stays intact.
    if (left->get_ref_count() == 1 && text.is_heap()) {
        m_string = std::move(left->m_string);
        m_string.append_growing(piece.c_str(), piece.length());
    } else {
        m_string.assign_joined(text.c_str(), text.length(), piece.c_str(), piece.length());
    }
    // Last, because text refers to a string inside left, which this call may destroy.
    left->drop_ref();
}

// Starts without an owner; bind_property_owner supplies one later. Until then, copying the value
// shares the property instead of calling its getter.
as_value::as_value(const as_value& getter, const as_value& setter) {
    as_property* prop = new as_property(getter, setter);
    prop->add_ref();
    m_type = PROPERTY;
    m_property.m_owner = nullptr;
    m_property.m_property = prop;
}

// Handles the copies that involve a counted or owned payload; the header's operator= deals with
// plain values itself. Flags travel with the value, except that undefined clears them.
as_value& as_value::assign(const as_value& v) {
    if (this == &v) return *this;
    m_flags = v.m_flags;
    switch (v.m_type) {
    case UNDEFINED:
        set_undefined();
        m_flags = 0;
        break;
    case BOOLEAN:
        set_bool(v.m_bool);
        break;
    case NUMBER:
        set_double(v.m_number);
        break;
    case SHARED_STRING:
        // Sharing the holder does not read its text, so a pending join stays pending across
        // copies.
        if (v.m_shared.m_holder)
            set_shared_string(v.m_shared.m_holder);
        else
            set_string_copy(*v.m_shared.m_string);
        break;
    case STRING:
        set_string_copy(*v.m_owned);
        break;
    case OBJECT:
        set_as_object(v.m_object);
        break;
    case PROPERTY:
        if (v.m_property.m_owner) {
            // A bound property is never copied: the target gets what the getter gives.
            as_value result;
            // Both are held during the call, since the getter may run script that releases the
            // value being copied.
            smart_ptr<as_property> prop(v.m_property.m_property);
            smart_ptr<as_object> owner(v.m_property.m_owner);
            prop->get(owner.get_ptr(), &result);
            *this = result;
        } else {
            as_property* prop = v.m_property.m_property;
            // Counted before drop_refs, which may free the value that v lives in; v is not touched
            // after that.
            prop->add_ref();
            drop_refs();
            m_type = PROPERTY;
            m_property.m_owner = nullptr;
            m_property.m_property = prop;
        }
        break;
    }
    return *this;
}

// Called through drop_refs and the destructor for kinds above NUMBER. The flags are left alone.
void as_value::release() {
    // The value is left undefined before anything is released: a destructor that runs from here
    // may reach this value again.
    std::uint8_t kind = m_type;
    m_type = UNDEFINED;
    switch (kind) {
    case SHARED_STRING:
        if (m_shared.m_holder) m_shared.m_holder->drop_ref();
        break;
    case STRING:
        free_string(m_owned);
        break;
    case OBJECT:
        if (m_object) m_object->drop_ref();
        break;
    case PROPERTY: {
        // Read out before the first drop, since code run by that drop may write over this value's
        // payload.
        as_object* owner = m_property.m_owner;
        m_property.m_property->drop_ref();
        if (owner) owner->drop_ref();
        break;
    }
    default:
        break;
    }
}

void as_value::set_string(const char* text) {
    // An owned string is reused, which saves an allocation when the same value is set repeatedly.
    if (m_type == STRING) {
        *m_owned = text ? text : "";
        return;
    }
    // Built before the release, because text may point into what this value holds.
    rt_string* s = new_string(text ? text : "");
    drop_refs();
    m_type = STRING;
    m_owned = s;
}

// Builds a new string, then releases the old payload. Unlike set_string it also clears the member
// flags. Null text gives the empty string.
void as_value::set_wide_string(const std::uint16_t* text) {
    rt_string* s = new_string("");
    if (text) s->encode_utf8_from_wchar(text);
    drop_refs();
    m_flags = 0;
    m_type = STRING;
    m_owned = s;
}

// Chooses between sharing and copying. A constant string is stored as a bare pointer with a null
// holder, which tells release that there is nothing to count.
void as_value::copy_string(const rt_string& text) {
    if (m_type == STRING && m_owned == &text) return;
    if (text.is_constant()) {
        drop_refs();
        m_type = SHARED_STRING;
        m_shared.m_string = const_cast<rt_string*>(&text);
        m_shared.m_holder = nullptr;
        return;
    }
    if (m_type == STRING) {
        *m_owned = text;
        return;
    }
    // Copied before releasing: the text may belong to what this value holds.
    rt_string* s = new_string(text);
    drop_refs();
    m_type = STRING;
    m_owned = s;
}

void as_value::set_shared_string(as_string_holder* holder) {
    if (!holder) {
        set_string("");
        return;
    }
    // Counted before the release: if this value already shares the same holder, dropping first
    // could destroy it.
    holder->add_ref();
    drop_refs();
    m_type = SHARED_STRING;
    m_shared.m_string = &holder->m_string;
    m_shared.m_holder = holder;
}

void as_value::set_object(as_object* obj) {
    if (m_type == OBJECT && m_object == obj) return;
    // The new object gains its reference first, as the old object may be what keeps it alive.
    if (obj) obj->add_ref();
    drop_refs();
    m_type = OBJECT;
    m_object = obj;
}

// The function object is created without a player, and the value takes a reference to it.
void as_value::set_native_function(as_c_function_ptr fn) { set_as_object(new as_c_function(nullptr, fn)); }

void as_value::bind_property_owner(as_object* owner) {
    if (m_type != PROPERTY) return;
    // The new owner is counted and stored before the old one is dropped, so binding the same owner
    // again is harmless and code run by the drop sees the updated value.
    if (owner) owner->add_ref();
    as_object* old = m_property.m_owner;
    m_property.m_owner = owner;
    if (old) old->drop_ref();
}

const rt_string& as_value::empty_string() {
    // One static string serves the non-string kinds, so the reference to_tu_string returns for
    // them does not depend on the value's lifetime.
    static const rt_string s_empty;
    return s_empty;
}

// Calls the getter and hands its result to f. It may be used on the PROPERTY kind alone. The
// result is a local, so f must not return a reference into it; decltype(auto) lets f return a
// reference to something that lives longer, such as the caller's scratch.
template <class F>
decltype(auto) as_value::through_getter(F f) const {
    as_value result;
    // Keeps the property and its owner alive while the getter runs, even if script overwrites this
    // value.
    smart_ptr<as_property> prop(m_property.m_property);
    smart_ptr<as_object> owner(m_property.m_owner);
    prop->get(owner.get_ptr(), &result);
    return f(result);
}

// Returns either scratch or the value's own string, so the reference is good only while both live
// and stay unchanged. The string kinds avoid a copy this way.
const rt_string& as_value::convert_to_string(rt_string& scratch) const {
    switch (m_type) {
    case UNDEFINED:
        scratch = "undefined";
        return scratch;
    case BOOLEAN:
        scratch = m_bool ? "true" : "false";
        return scratch;
    case NUMBER:
        if (std::isnan(m_number)) {
            scratch = "NaN";
        } else if (m_number > -1e14 && m_number < 1e14 && m_number == std::trunc(m_number) &&
                   !(m_number == 0 && std::signbit(m_number))) {
            // A whole number of at most 14 digits prints as its digits under %.14g: no formatter
            // needed.
            char buffer[24];
            char* end = buffer + sizeof(buffer);
            char* p = end;
            // The range test above keeps this cast defined and rules out infinities. Negative zero
            // is sent to snprintf instead, since an integer would lose its sign.
            long long n = static_cast<long long>(m_number);
            const bool negative = n < 0;
            unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
            // Digits are written backwards from the buffer's end: 120 stores 0, 2, 1 and p ends on
            // the 1. The do loop makes zero print one digit. At most 14 digits and a sign are
            // needed, well within 24 characters.
            do {
                *--p = static_cast<char>('0' + u % 10);
                u /= 10;
            } while (u);
            if (negative) *--p = '-';
            scratch.assign_joined(p, static_cast<int>(end - p), nullptr, 0);
        } else {
            char buffer[50];
            // Takes fractions, infinities and large numbers. 99999999999999 still goes through the
            // digit loop, while 1e14 comes here and prints as "1e+14".
            std::snprintf(buffer, sizeof(buffer), "%.14g", m_number);
            scratch = buffer;
        }
        return scratch;
    case SHARED_STRING:
    case STRING:
        return to_tu_string();
    case OBJECT:
        if (!m_object) {
            scratch = "null";
        } else if (const char* text = m_object->to_string()) {
            scratch = text;
        }
        return scratch;
    case PROPERTY:
        return through_getter([&scratch](const as_value& v) -> const rt_string& {
            const rt_string& s = v.convert_to_string(scratch);
            // The getter's result dies here; its own string is copied out.
            if (&s != &scratch) scratch = s;
            return scratch;
        });
    }
    return scratch;
}

double as_value::convert_to_number() const {
    switch (m_type) {
    case UNDEFINED:
        return NAN;
    case BOOLEAN:
        return m_bool ? 1.0 : 0.0;
    case NUMBER:
        return m_number;
    case SHARED_STRING:
    case STRING:
        // Empty text gives NaN here, not 0, because string_to_number refuses it.
        return string_to_number(to_tu_string().c_str());
    case OBJECT:
        return m_object ? m_object->to_number() : NAN;
    case PROPERTY:
        return through_getter([](const as_value& v) { return v.to_number(); });
    }
    return NAN;
}

bool as_value::convert_to_bool() const {
    switch (m_type) {
    case UNDEFINED:
        return false;
    case BOOLEAN:
        return m_bool;
    case NUMBER:
        return m_number != 0.0;
    case SHARED_STRING:
    case STRING:
        // Any text but the empty one counts as true, including "false" and "0".
        return !to_tu_string().empty();
    case OBJECT:
        return m_object ? m_object->to_bool() : false;
    case PROPERTY:
        return through_getter([](const as_value& v) { return v.to_bool(); });
    }
    return false;
}

// Needs a non-null object, which to_function checks before calling.
as_object* as_value::object_function() const { return m_object->is(AS_FUNCTION) ? m_object : nullptr; }

const char* as_value::type_of() const {
    switch (m_type) {
    case UNDEFINED:
        return "undefined";
    case BOOLEAN:
        return "boolean";
    case NUMBER:
        return "number";
    case SHARED_STRING:
    case STRING:
        return "string";
    case OBJECT:
        // An object value without an object reports "null" rather than "object".
        return m_object ? m_object->type_name() : "null";
    case PROPERTY:
        return through_getter([](const as_value& v) { return v.type_of(); });
    }
    return "undefined";
}

bool as_value::equals(const as_value& v) const {
    switch (m_type) {
    case UNDEFINED:
        if (v.m_type == UNDEFINED) return true;
        // Undefined and null are equal to each other, and the OBJECT case below mirrors this.
        if (v.m_type == OBJECT) return v.m_object == nullptr;
        return false;
    case BOOLEAN:
        if (v.m_type == BOOLEAN) return m_bool == v.m_bool;
        if (v.m_type == NUMBER) return m_bool == v.to_bool();
        if (v.is_string()) return to_number() == v.to_number();
        return false;
    case NUMBER:
        if (v.m_type == BOOLEAN || v.is_string()) return m_number == v.to_number();
        if (v.m_type == NUMBER) return m_number == v.m_number;
        return false;
    case SHARED_STRING:
    case STRING:
        // Text is compared with a number by parsing it: "10" equals 10, while "abc" parses to NaN
        // and equals no number.
        if (v.m_type == BOOLEAN || v.m_type == NUMBER) return to_number() == v.to_number();
        if (v.is_string()) {
            const rt_string& a = to_tu_string();
            const rt_string& b = v.to_tu_string();
            // Strings at the same address need no comparison. Otherwise the lengths must agree
            // first, which also keeps memcmp within both texts.
            return &a == &b || (a.length() == b.length() && std::memcmp(a.c_str(), b.c_str(), a.length()) == 0);
        }
        return false;
    case OBJECT:
        // Objects are equal by identity; their contents are not compared.
        if (v.m_type == OBJECT) return m_object == v.m_object;
        if (v.m_type == UNDEFINED) return m_object == nullptr;
        return false;
    case PROPERTY:
        return through_getter([&v](const as_value& a) { return a.equals(v); });
    }
    return false;
}

// Plain values have no members of their own, so their methods come from the built-in table for
// their kind. Undefined and property values find nothing; a property is not read through its
// getter here.
bool as_value::get_member(const rt_string& name, as_value* val) const {
    switch (m_type) {
    case OBJECT:
        return m_object ? m_object->get_member(name, val) : false;
    case BOOLEAN:
        return get_registered_native(BUILTIN_BOOLEAN_METHOD, name, val);
    case NUMBER:
        return get_registered_native(BUILTIN_NUMBER_METHOD, name, val);
    case SHARED_STRING:
    case STRING:
        return get_registered_native(BUILTIN_STRING_METHOD, name, val);
    default:
        return false;
    }
}

// Plain values have no prototype to follow, so the native function behind the constructor is
// compared instead. The number 5 matches the Number constructor's function and the Object
// constructor's.
bool as_value::is_instance_of(as_object* constructor) const {
    if (!constructor) return false;
    builtin_constructor own;
    switch (m_type) {
    case BOOLEAN:
        own = CTOR_BOOLEAN;
        break;
    case NUMBER:
        own = CTOR_NUMBER;
        break;
    case SHARED_STRING:
    case STRING:
        own = CTOR_STRING;
        break;
    case OBJECT:
        return m_object ? m_object->is_instance_of(constructor) : false;
    default:
        return false;
    }
    // Makes the cast below valid; a constructor written in script fails here.
    if (!constructor->is(AS_C_FUNCTION)) return false;
    as_c_function_ptr code = static_cast<as_c_function*>(constructor)->m_func;
    // Refused early so that two null function pointers cannot count as a match.
    if (!code) return false;
    return code == get_builtin_constructor(CTOR_OBJECT) || code == get_builtin_constructor(own);
}

void as_value::set_property(const as_value& val) {
    if (m_type != PROPERTY) return;
    // The setter may run script that releases this value, so both parts are held until it returns.
    smart_ptr<as_property> prop(m_property.m_property);
    smart_ptr<as_object> owner(m_property.m_owner);
    prop->set(owner.get_ptr(), val);
}

// A value that is not a function leaves its side null, which get and set treat as absent. The
// pointers are raw, so the references taken here are given back in the destructor.
as_property::as_property(const as_value& getter, const as_value& setter) {
    m_getter = getter.to_function();
    if (m_getter) m_getter->add_ref();
    m_setter = setter.to_function();
    if (m_setter) m_setter->add_ref();
}

as_property::~as_property() {
    if (m_getter) m_getter->drop_ref();
    if (m_setter) m_setter->drop_ref();
}

void as_property::get(as_object* owner, as_value* result) const {
    // Leaves the result as the caller set it up; through_getter starts with undefined, so a
    // property without a getter reads as undefined.
    if (!m_getter) return;
    // Holds the function itself while it runs. The cast below relies on the constructor having
    // accepted functions only.
    smart_ptr<as_object> getter(m_getter);
    // The call gets an environment of its own, with the owner's player or null, and no arguments.
    as_environment env(owner ? owner->get_player() : nullptr);
    as_value this_value(owner);
    fn_call fn(result, owner, &this_value, &env, 0, 0, "get");
    static_cast<as_function*>(getter.get_ptr())->call(fn);
}

void as_property::set(as_object* owner, const as_value& val) {
    as_environment env(owner ? owner->get_player() : nullptr);
    env.push(val);
    // Without a setter the assignment is silently ignored.
    if (!m_setter) return;
    smart_ptr<as_object> setter(m_setter);
    as_value this_value(owner);
    // Setters give no result; a scratch slot keeps callees that write one safe.
    as_value ignored;
    // Passes one argument, the value pushed above, found at the top index of this environment's
    // stack.
    fn_call fn(&ignored, owner, &this_value, &env, 1, env.get_top_index(), "set");
    static_cast<as_function*>(setter.get_ptr())->call(fn);
}

} // namespace swfplayer
