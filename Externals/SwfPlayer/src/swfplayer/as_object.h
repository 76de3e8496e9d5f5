// The script object: case-insensitive members with flags, a prototype link, a constructor value,
// watches, a weak link to its player and a collection mark. Base of every script-visible object,
// display characters included.
#pragma once

#include "swfplayer/as_value.h"
#include "swfplayer/hash.h"
#include "swfplayer/lookup_generation.h"
#include "swfplayer/ref_counted.h"
#include "swfplayer/rt_string.h"

#include <cstdint>

namespace swfplayer {

class as_environment;
class as_function;
class player;
class root;
struct event_id;
struct fn_call;

// Class ids answered by is() beside those of the definitions (character_def.h).
enum as_class_id {
    AS_FUNCTION = 4,
    AS_C_FUNCTION = 5,
    AS_S_FUNCTION = 6,
    AS_3_FUNCTION = 7,
    AS_KEY = 15,
    AS_ARRAY = 16,
    AS_STAGE = 21,
    AS_SELECTION = 24,
    AS_NET_CONNECTION = 29,
    AS_LISTENER = 30,
    AS_EDIT_TEXT = 32,
    AS_TEXT_FORMAT = 35,
};

// Member keys point at interned names; they hash case-insensitively and match by pointer or by
// case-insensitive text.
struct as_member_key {
    const rt_string* m_name = nullptr;
    as_member_key() = default;
    explicit as_member_key(const rt_string* name) : m_name(name) {}
};

struct as_member_key_traits {
    static std::uint32_t hash(const as_member_key& key) {
        std::uint32_t h = key.m_name->get_hash();
        if (h & 0x800000) h |= 0xFF000000u;
        return h;
    }
    static bool equal(const as_member_key& a, const as_member_key& b) {
        return a.m_name == b.m_name || rt_string::stricmp(a.m_name->c_str(), b.m_name->c_str()) == 0;
    }
};

typedef hash<as_member_key, as_value, as_member_key_traits> as_member_table;

// The objects one forget_references pass has visited. Each set takes a stamp of its own that the
// objects it visits carry, so a pass allocates nothing and a test is one compare.
class as_visited_set {
public:
    as_visited_set();
    bool contains(const as_object* obj) const;
    void add(as_object* obj);

private:
    std::uint64_t m_stamp;
};

struct as_watch {
    smart_ptr<as_object> m_callback;
    as_value m_user_data;
};

// The not-enumerated member of a prototype holding the interfaces its constructor implements
// ("0".."length-1").
inline constexpr const char* k_interfaces_member = "__interfaces__";

class as_object : public ref_counted {
public:
    explicit as_object(player* p);
    ~as_object() override;

    // Virtual interface in slot order after the destructors.
    virtual bool is(int class_id) const { return class_id == 0; }
    // Null when the object has no text of its own.
    virtual const char* to_string();
    virtual double to_number();
    virtual bool to_bool() { return true; }
    virtual const char* type_name() { return "object"; }
    virtual bool set_member(const rt_string& name, const as_value& val);
    virtual bool get_member(const rt_string& name, as_value* val);
    virtual bool set_indexed_member(int index, const as_value& val) { return false; }
    virtual bool get_indexed_member(int index, as_value* val) { return false; }
    virtual bool handle_event(const event_id& id);
    virtual void enumerate(as_environment* env);
    virtual as_object* get_proto() { return m_proto.get_ptr(); }
    virtual bool watch(const rt_string& name, as_object* callback, const as_value& user_data);
    virtual bool unwatch(const rt_string& name);
    virtual void forget_references(as_visited_set* visited, as_object* target);
    virtual void mark_reachable();
    virtual void copy_members_to(as_object* target);
    virtual void dump(rt_string& prefix);
    virtual void dump();
    virtual root* get_root();
    virtual as_environment* get_environment() { return nullptr; }
    virtual void advance(float delta_seconds) {}
    // Called by set_member before the value is stored.
    virtual void on_set_member(const rt_string& name, const as_value& val) {}

    // Stores the value with the not-enumerated flag.
    void builtin_member(const rt_string& name, const as_value& val);
    void set_ctor(const as_value& ctor) { m_ctor = ctor; }
    // True only when the constructor value holds a function.
    bool get_ctor(as_value* ctor) const;
    // What get_ctor answers, without the copy.
    bool has_ctor() const { return m_ctor.is_function(); }
    void set_proto(as_object* proto) { m_proto = proto; }
    as_object* get_global() const;
    as_object* find_target(const rt_string& path);
    as_object* find_target(const as_value& target);
    as_object* find_target(const char* path) { return find_target(rt_string(path)); }
    bool is_instance_of(as_object* function);
    as_object* attach_prototype(const as_value& ctor);

    player* get_player() const { return m_player.get_ptr(); }
    int get_mark() const { return m_mark; }
    void set_mark(int mark) { m_mark = mark; }
    as_object* get_this_link() const { return m_this_link.get_ptr(); }
    void set_this_link(as_object* obj) { m_this_link = obj; }
    // The own member table (null until the first member); the key names are interned.
    const as_member_table* get_members() const { return m_members; }
    // Removes an own member; false when there is none.
    bool remove_member(const rt_string& name);
    // Frees the member table with every member (used when an instance goes back to its pool).
    void clear_members();
    // Makes room in the member table for n entries.
    void reserve_members(int n);
    bool has_own_member(const rt_string& name) const;
    // The own member slot, or null.
    as_value* find_own_member(const rt_string& name) const;

protected:
    // Points at the store once the object has a member.
    as_member_table* m_members = nullptr;
    as_value m_ctor;
    hash<rt_stringi, as_watch>* m_watches = nullptr;
    weak_ptr<as_object> m_this_link;
    smart_ptr<as_object> m_proto;
    weak_ptr<player> m_player;
    int m_mark = 0;

private:
    friend class as_visited_set;
    as_member_table m_member_store;
    std::uint64_t m_visit_stamp = 0;
};

inline bool as_visited_set::contains(const as_object* obj) const {
    return obj->m_visit_stamp == m_stamp;
}

inline void as_visited_set::add(as_object* obj) { obj->m_visit_stamp = m_stamp; }

// Calls a function value; the caller pushes and pops the arguments.
void call_method(as_value* result, const as_value& func, as_environment* env, const as_value& this_value, int nargs,
                 int first_arg_bottom_index, const char* method_name);
void call_method(as_value* result, const as_value& func, as_environment* env, as_object* this_ptr, int nargs,
                 int first_arg_bottom_index, const char* method_name);
// Finds the function by name in the environment, calls it on the object and gives the string result
// as text (empty for every other result).
// The same with the whole result (undefined when the function is missing).
void call_method_by_name_value(as_value* out, as_environment* env, as_object* this_ptr, const char* method_name,
                               const as_value* args, int nargs);
void call_method_by_name(rt_string* out_text, as_environment* env, as_object* this_ptr, const char* method_name,
                         const as_value* args, int nargs);

// Script methods that every object answers (built-in method table 0) and the Object constructor.
void as_object_add_property(const fn_call& fn);
void as_object_register_class(const fn_call& fn);
void as_object_has_own_property(const fn_call& fn);
void as_object_watch(const fn_call& fn);
void as_object_unwatch(const fn_call& fn);
void as_object_add_event_listener(const fn_call& fn);
void as_global_object_ctor(const fn_call& fn);

} // namespace swfplayer
