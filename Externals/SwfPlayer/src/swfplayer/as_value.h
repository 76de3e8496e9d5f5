// The dynamically typed value of the ActionScript 1/2 machine, and the getter/setter pair that a
// property value refers to.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/ref_counted.h"
#include "swfplayer/rt_string.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace swfplayer {

class as_environment;
class as_object;
class as_property;
struct fn_call;

// A native function: reads its arguments from the caller's stack, writes its result through fn.result.
typedef void (*as_c_function_ptr)(const fn_call& fn);

// Member flags, kept in the first byte of the value stored in a member.
enum as_member_flag : std::uint8_t {
    AS_DONT_ENUM = 1,
    AS_DONT_DELETE = 2,
    AS_READ_ONLY = 4,
};

// Parses a number as strtod does in the C locale; NaN unless the whole non-empty text is consumed.
double string_to_number(const char* text);

// A counted object that embeds a string; a shared-string value keeps it alive.
//
// A script join (StringAdd, Add2) of a holder's text and a piece can be left pending: m_string
// then holds only the piece and the join is made when the text is first read, by the value that
// reads it (as_value::to_tu_string). By then the left part is often held by nothing else (the
// variable it came from holds the join instead), and its buffer, kept with room to spare, is
// taken over: a chain of appends to one variable copies each piece once instead of the whole
// text every time.
class as_string_holder : public ref_counted {
public:
    as_string_holder() = default;
    explicit as_string_holder(const char* text) : m_string(text) {}
    explicit as_string_holder(const rt_string& text) : m_string(text) {}
    ~as_string_holder() override;

    // A join of left's text (already made) and the piece, made when it is first read. The piece
    // must hold no zero character.
    static as_string_holder* pending_join(as_string_holder* left, const char* piece, int piece_length);
    // Makes the text of a pending join.
    void make_pending() const;
    // A join's text ends at its first zero character, so it holds none.
    bool is_join() const { return m_join; }
    void set_join() { m_join = true; }

    mutable rt_string m_string;

private:
    // The left part of a pending join (counted), else null.
    mutable as_string_holder* m_left = nullptr;
    bool m_join = false;
};

class as_value {
public:
    enum type : std::uint8_t {
        UNDEFINED = 0,
        BOOLEAN = 1,
        NUMBER = 2,
        SHARED_STRING = 3,
        STRING = 4,
        OBJECT = 5,
        PROPERTY = 6,
    };

    as_value() = default;
    // Copying reads a bound property through its getter.
    as_value(const as_value& v) { *this = v; }
    // Moving hands the payload over as it is (containers relocate values this way).
    as_value(as_value&& v) noexcept {
        set_head(v.head());
        std::memcpy(static_cast<void*>(&m_property), &v.m_property, sizeof(m_property));
        v.set_head(0);
    }
    as_value(bool b) { set_bool(b); }
    as_value(int n) { set_double(n); }
    as_value(double n) { set_double(n); }
    as_value(const char* text) { set_string(text); }
    as_value(const rt_string& text) { set_string_copy(text); }
    as_value(as_object* obj) { set_as_object(obj); }
    as_value(std::nullptr_t) { set_as_object(nullptr); }
    // A property value without an owner; each function stays null unless the value is a function.
    as_value(const as_value& getter, const as_value& setter);
    // A plain value holds nothing, and its storage is dead once it is destroyed: no store.
    ~as_value() {
        if (m_type > NUMBER) release();
    }

    as_value& operator=(const as_value& v) {
        // Undefined, booleans and numbers hold nothing to count or release.
        if (v.m_type <= NUMBER && m_type <= NUMBER) {
            set_head(v.m_type == UNDEFINED ? 0 : v.head());
            std::memcpy(static_cast<void*>(&m_property), &v.m_property, sizeof(m_property));
            return *this;
        }
        return assign(v);
    }
    as_value& operator=(as_value&& v) noexcept {
        if (this == &v) return *this;
        drop_refs();
        set_head(v.head());
        std::memcpy(static_cast<void*>(&m_property), &v.m_property, sizeof(m_property));
        v.set_head(0);
        return *this;
    }

    // Moves v in; a constant string held here (a literal or an interned name, which nothing
    // counts) is let go in place rather than through release().
    void take(as_value&& v) noexcept {
        if (m_type == SHARED_STRING && !m_shared.m_holder) m_type = UNDEFINED;
        *this = std::move(v);
    }

    type get_type() const { return static_cast<type>(m_type); }
    std::uint8_t get_flags() const { return m_flags; }
    void set_flags(std::uint8_t flags) { m_flags = flags; }

    bool is_undefined() const { return m_type == UNDEFINED; }
    bool is_bool() const { return m_type == BOOLEAN; }
    bool is_number() const { return m_type == NUMBER; }
    bool is_string() const { return m_type == SHARED_STRING || m_type == STRING; }
    bool is_object() const { return m_type == OBJECT; }
    bool is_null() const { return m_type == OBJECT && m_object == nullptr; }
    bool is_property() const { return m_type == PROPERTY; }

    void set_undefined() {
        drop_refs();
        m_type = UNDEFINED;
    }
    void set_null() { set_as_object(nullptr); }
    void set_bool(bool b) {
        drop_refs();
        m_type = BOOLEAN;
        m_bool = b;
    }
    void set_double(double n) {
        drop_refs();
        m_type = NUMBER;
        m_number = n;
    }
    void set_int(int n) { set_double(n); }
    // Null gives the empty string; an owned string keeps its allocation.
    void set_string(const char* text);
    // Builds in place without releasing anything: each 16-bit unit is encoded on its own.
    void set_wide_string(const std::uint16_t* text);
    // Interned strings are shared by pointer, others copied.
    void set_string_copy(const rt_string& text) {
        // An interned string into a value that holds nothing: the common case, done here.
        if (text.is_constant() && m_type <= NUMBER) {
            m_type = SHARED_STRING;
            m_shared.m_string = const_cast<rt_string*>(&text);
            m_shared.m_holder = nullptr;
            return;
        }
        copy_string(text);
    }
    void set_shared_string(as_string_holder* holder);
    void set_as_object(as_object* obj) {
        // Null into a value that holds nothing: nothing to count.
        if (!obj && m_type <= NUMBER) {
            m_type = OBJECT;
            m_object = nullptr;
            return;
        }
        set_object(obj);
    }
    void set_native_function(as_c_function_ptr fn);
    void bind_property_owner(as_object* owner);
    // Releases what the value holds; the kind and payload are left as they were.
    void drop_refs() {
        if (m_type > NUMBER)
            release();
        else
            m_type = UNDEFINED;
    }

    // The value's own string for the string kinds, else one shared empty string.
    const rt_string& to_tu_string() const {
        if (m_type == SHARED_STRING) {
            if (m_shared.m_string->is_pending()) m_shared.m_holder->make_pending();
            return *m_shared.m_string;
        }
        if (m_type == STRING) return *m_owned;
        return empty_string();
    }
    const char* to_string() const { return to_tu_string().c_str(); }
    const rt_string& convert_to_string(rt_string& scratch) const;
    double to_number() const { return m_type == NUMBER ? m_number : convert_to_number(); }
    bool to_bool() const { return m_type == BOOLEAN ? m_bool : convert_to_bool(); }
    // The object when it is a function, else null.
    as_object* to_function() const { return m_type == OBJECT && m_object ? object_function() : nullptr; }
    bool is_function() const { return to_function() != nullptr; }
    // The object of an object value (null for every other kind).
    as_object* to_object() const { return m_type == OBJECT ? m_object : nullptr; }
    // The holder of a counted shared string, else null.
    as_string_holder* string_holder() const { return m_type == SHARED_STRING ? m_shared.m_holder : nullptr; }
    as_property* property_of() const { return m_type == PROPERTY ? m_property.m_property : nullptr; }
    as_object* property_owner() const { return m_type == PROPERTY ? m_property.m_owner : nullptr; }
    bool get_bool() const { return m_bool; }
    double get_number() const { return m_number; }

    const char* type_of() const;
    bool equals(const as_value& v) const;
    bool not_equals(const as_value& v) const { return !equals(v); }
    bool operator==(const as_value& v) const { return equals(v); }
    bool operator!=(const as_value& v) const { return !equals(v); }

    bool get_member(const rt_string& name, as_value* val) const;
    bool is_instance_of(as_object* constructor) const;
    void set_property(const as_value& val);

private:
    as_value& assign(const as_value& v);
    void copy_string(const rt_string& text);
    void set_object(as_object* obj);
    static const rt_string& empty_string();
    as_object* object_function() const;
    void release();
    double convert_to_number() const;
    bool convert_to_bool() const;
    // The value that the conversions read: a property's getter result, else this value.
    template <class F>
    decltype(auto) through_getter(F f) const;

    // The flags and the type side by side, read and written as one: a copy that reads them
    // together soon after they were written need not wait for two separate stores.
    std::uint16_t head() const {
        static_assert(std::is_standard_layout_v<as_value> && offsetof(as_value, m_type) == offsetof(as_value, m_flags) + 1,
                      "the type follows the flags");
        std::uint16_t h;
        std::memcpy(&h, &m_flags, sizeof h);
        return h;
    }
    void set_head(std::uint16_t h) { std::memcpy(&m_flags, &h, sizeof h); }

    std::uint8_t m_flags = 0;
    std::uint8_t m_type = UNDEFINED;
    union {
        bool m_bool;
        double m_number;
        struct {
            rt_string* m_string;
            as_string_holder* m_holder;
        } m_shared;
        rt_string* m_owned;
        as_object* m_object;
        struct {
            as_object* m_owner;
            as_property* m_property;
        } m_property;
    };
};

// The getter and setter of a property value.
class as_property : public ref_counted {
public:
    as_property(const as_value& getter, const as_value& setter);
    ~as_property() override;

    void get(as_object* owner, as_value* result) const;
    void set(as_object* owner, const as_value& val);

    as_object* getter() const { return m_getter; }
    as_object* setter() const { return m_setter; }

private:
    as_object* m_getter = nullptr;
    as_object* m_setter = nullptr;
};

} // namespace swfplayer
