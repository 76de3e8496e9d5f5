/*
 * Implements member storage and lookup for script objects, the helpers that call script functions,
 * and the native methods scripts can call on an object. A read tries built-in table 0, then the
 * object's own members, then the prototype chain; a write passes the watch callback and
 * on_set_member before it reaches the member table. Storing or removing a member calls
 * invalidate_lookups. The recursive walks end on cyclic graphs through a visited stamp, a
 * collection mark or a depth counter. Callbacks can run in the middle of a write, so pointers into
 * the tables are fetched again or replaced by copies around them.
 */
#include "swfplayer/as_object.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_function.h"
#include "swfplayer/as_native.h"
#include "swfplayer/character.h"
#include "swfplayer/character_def.h"
#include "swfplayer/event_id.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace swfplayer {

namespace {

// Prototype chains are walked by recursion through the virtual lookups; a chain that loops back on
// itself (scripts can make one) is cut off at this depth instead of overflowing the stack.
constexpr int MAX_PROTO_DEPTH = 256;
// One count per thread, shared by get_member, dump and is_instance_of, so walks nested inside each
// other add up.
thread_local int s_proto_depth = 0;

// The count rises before the test, so 256 nested guards pass and the 257th reports too_deep. The
// caller then gives up its step as if the chain had ended.
struct proto_depth_guard {
    proto_depth_guard() { s_proto_depth++; }
    ~proto_depth_guard() { s_proto_depth--; }
    bool too_deep() const { return s_proto_depth > MAX_PROTO_DEPTH; }
};

// The member and watch tables come from the player's allocation hooks like every other storage.
template <class T>
T* new_table() {
    // Pairs with delete_table: the memory comes from swfplayer_new, so it needs an explicit
    // destructor call and swfplayer_free, not a plain delete.
    return new (swfplayer_new(sizeof(T))) T;
}

template <class T>
void delete_table(T* table) {
    table->~T();
    swfplayer_free(table);
}

// A name argument of the Object methods: only strings count; anything else is the empty name.
const rt_string& name_arg(const fn_call& fn, int n) { return fn.arg(n).to_tu_string(); }

// Stamps of the visited sets; 64 bits never wrap.
std::atomic<std::uint64_t> s_next_visit_stamp{1};

} // namespace

namespace {

// Each thread takes its stamps in runs from the shared counter, so a set costs no atomic operation.
constexpr std::uint64_t VISIT_STAMP_RUN = 1 << 16;
thread_local std::uint64_t t_visit_stamp = 0;
thread_local std::uint64_t t_visit_stamp_end = 0;

// Both bounds start at 0, so the first call on a thread takes a run. The first run covers 1 to
// 65536, the next 65537 to 131072. Stamp 0 is not handed out: it is what a new object carries, so
// a fresh object does not look visited.
std::uint64_t next_visit_stamp() {
    if (t_visit_stamp == t_visit_stamp_end) {
        // Relaxed order is enough, because the runs only have to be distinct; no other data is
        // published through the counter.
        t_visit_stamp = s_next_visit_stamp.fetch_add(VISIT_STAMP_RUN, std::memory_order_relaxed);
        t_visit_stamp_end = t_visit_stamp + VISIT_STAMP_RUN;
    }
    return t_visit_stamp++;
}

} // namespace

// An object has room for one stamp, so adding it to a second set takes it out of the first.
as_visited_set::as_visited_set() : m_stamp(next_visit_stamp()) {}

as_object::as_object(player* p) {
    m_player = p;
    // With a null player the object joins no heap, and mark_reachable returns at once for it.
    if (p) p->add_to_heap(this);
}

as_object::~as_object() {
    if (m_watches) {
        hash<rt_stringi, as_watch>* watches = m_watches;
        // Detached before it is destroyed: releasing callbacks and user data may run code that
        // looks at this object's watches.
        m_watches = nullptr;
        delete_table(watches);
    }
    m_player = nullptr;
    m_proto = nullptr;
    m_this_link = nullptr;
    m_ctor.set_undefined();
    clear_members();
    // Another object may take this address.
    invalidate_lookups();
}

const char* as_object::to_string() { return "[object Object]"; }

// Works through the virtual to_string, so a class that supplies its own text gets a matching
// number without overriding this. Null text gives NaN.
double as_object::to_number() {
    const char* text = to_string();
    if (!text) return NAN;
    return string_to_number(text);
}

// The key borrows the address of name for this search only, so name need not be interned. The
// result points into the table; do not keep it across anything that may change the members.
as_value* as_object::find_own_member(const rt_string& name) const {
    if (!m_members) return nullptr;
    return m_members->find_value(as_member_key(&name));
}

bool as_object::has_own_member(const rt_string& name) const { return find_own_member(name) != nullptr; }

bool as_object::remove_member(const rt_string& name) {
    if (!m_members) return false;
    if (!m_members->remove(as_member_key(&name))) return false;
    invalidate_lookups();
    return true;
}

void as_object::clear_members() {
    if (!m_members) return;
    // Detached first: releasing a value may run destructors that look at this object.
    as_member_table members(std::move(m_member_store));
    // A null pointer marks the object as having no members, while the moved-from store stays in
    // place for later ones. The old values are released when the local table goes out of scope,
    // after the lookups have been invalidated.
    m_members = nullptr;
    invalidate_lookups();
}

// Sets m_members even when no entry follows, so a non-null table does not prove that the object
// has a member.
void as_object::reserve_members(int n) {
    if (!m_members) m_members = &m_member_store;
    if (m_members->capacity() < n) {
        m_members->resize(n);
        invalidate_lookups();
    }
}

// Names in built-in table 0 come first and hide an own member of the same name in any letter case.
// A null val only asks whether the name resolves.
bool as_object::get_member(const rt_string& name, as_value* val) {
    if (get_registered_native(BUILTIN_OBJECT_METHOD, name, val)) return true;

    if (as_value* member = find_own_member(name)) {
        if (val) *val = *member;
    } else {
        as_object* proto = get_proto();
        if (!proto) return false;
        proto_depth_guard guard;
        // A chain that is too deep counts as a missing name.
        if (guard.too_deep() || !proto->get_member(name, val)) return false;
    }
    // Runs at each level as the recursion returns, the outermost last. A property found two
    // prototypes up therefore ends bound to the object the lookup started from, not to the
    // prototype that stores it.
    if (val && val->is_property()) val->bind_property_owner(this);
    return true;
}

bool as_object::set_member(const rt_string& name, const as_value& val) {
    // A key holds only the address of its name, so the name has to outlive the table entry. A name
    // not marked constant is swapped for its interned one.
    const rt_string* key = name.is_constant() ? &name : intern_string(get_player(), name);

    as_value* existing = find_own_member(*key);
    bool existed = existing != nullptr;
    if (existing && existing->is_property()) {
        as_value prop;
        // Reading through get_member yields a copy bound to this object. The value is handed to
        // that property and the slot stays as it is; watches and on_set_member are not involved.
        get_member(*key, &prop);
        prop.set_property(val);
        return true;
    }

    if (m_watches) {
        as_value old_value;
        if (existing) old_value = *existing;
        as_value new_value(val);
        if (as_watch* w = m_watches->find_value(rt_stringi(*key))) {
            // Callback and user data are copied out, since the callback may call unwatch or watch
            // and so invalidate w.
            smart_ptr<as_object> callback(w->m_callback);
            as_value user_data(w->m_user_data);
            // A callback that is not a function cannot be called; the write goes on.
            if (callback && callback->is(AS_FUNCTION)) {
                as_environment env(get_player());
                // Pushed last argument first. The name ends on top, so the callback receives name,
                // old value, new value, user data. The old value is undefined for a member that
                // did not exist.
                env.push(user_data);
                env.push(new_value);
                env.push(old_value);
                env.push(as_value(*key));
                as_value ignored;
                call_method(&ignored, as_value(callback.get_ptr()), &env, this, 4, env.get_top_index(), key->c_str());
            }
        }
    }

    on_set_member(*key, val);

    // The callbacks may have changed the table: look the member up again.
    if (as_value* member = find_own_member(*key)) {
        // A member that was read-only before the callbacks ran keeps its value, though the
        // function still answers true. One that a callback has just added is overwritten whatever
        // its flags.
        if (!(existed && (member->get_flags() & AS_READ_ONLY))) *member = val;
    } else {
        if (!m_members) m_members = &m_member_store;
        m_members->add(as_member_key(key), val);
    }
    invalidate_lookups();
    return true;
}

// The flag goes on a copy because val is const. The write takes the ordinary set_member path,
// including overrides in derived classes.
void as_object::builtin_member(const rt_string& name, const as_value& val) {
    as_value flagged(val);
    flagged.set_flags(AS_DONT_ENUM);
    set_member(name, flagged);
}

bool as_object::get_ctor(as_value* ctor) const {
    // The stored value is copied out even when the answer is false.
    if (ctor) *ctor = m_ctor;
    return m_ctor.is_function();
}

as_object* as_object::get_global() const {
    player* p = get_player();
    return p ? p->get_global() : nullptr;
}

root* as_object::get_root() {
    player* p = get_player();
    return p ? p->get_root() : nullptr;
}

// True means that a member with the handler's name was found, not that it ran: call_method returns
// quietly when the value is no function.
bool as_object::handle_event(const event_id& id) {
    const rt_string& name = id.get_function_name();
    if (name.empty()) return false;
    as_value method;
    if (!get_member(name, &method)) return false;

    as_environment env(get_player());
    int nargs = 0;
    if (id.m_args) {
        nargs = id.m_args->size();
        // Pushed from the last to the first, so argument 0 lies on top, where get_top_index
        // points. Three arguments go in as 2, 1, 0.
        for (int i = nargs - 1; i >= 0; i--) env.push((*id.m_args)[i]);
    }
    as_value result;
    call_method(&result, method, &env, this, nargs, env.get_top_index(), "???");
    return true;
}

// Pushes the names of own members only; the prototype chain is not walked.
void as_object::enumerate(as_environment* env) {
    if (!m_members || !env) return;
    for (auto it = m_members->begin(); it != m_members->end(); ++it) {
        if (it->second.get_flags() & AS_DONT_ENUM) continue;
        env->push(as_value(*it->first.m_name));
    }
}

bool as_object::watch(const rt_string& name, as_object* callback, const as_value& user_data) {
    if (!callback) return false;
    // The table appears with the first watch, so an object that was never watched skips the whole
    // watch step in set_member. Whether the callback is a function is tested there, at the time of
    // the write.
    if (!m_watches) m_watches = new_table<hash<rt_stringi, as_watch>>();
    as_watch w;
    w.m_callback = callback;
    w.m_user_data = user_data;
    m_watches->set(rt_stringi(name), w);
    return true;
}

bool as_object::unwatch(const rt_string& name) {
    if (!m_watches) return false;
    return m_watches->remove(rt_stringi(name));
}

// Clears links to target in the members, the prototype link and the constructor value, and
// recurses into the other objects found there. The stamp is set before the recursion, so a cycle
// from a to b and back stops when a is met again.
void as_object::forget_references(as_visited_set* visited, as_object* target) {
    if (visited->contains(this)) return;
    visited->add(this);

    if (m_members) {
        for (auto it = m_members->begin(); it != m_members->end(); ++it) {
            as_value& v = it->second;
            if (v.is_object()) {
                as_object* obj = v.to_object();
                if (obj == target) {
                    v.set_undefined();
                    invalidate_lookups();
                }
                else if (obj)
                    obj->forget_references(visited, target);
            } else if (v.is_property() && v.property_owner() == target) {
                // Only the owner link is dropped; the property stays in its member.
                v.bind_property_owner(nullptr);
            }
        }
    }

    if (m_proto) {
        if (m_proto.get_ptr() == target)
            m_proto = nullptr;
        else
            m_proto->forget_references(visited, target);
    }

    if (as_object* ctor = m_ctor.to_object()) {
        if (ctor == target)
            m_ctor.set_undefined();
        else
            ctor->forget_references(visited, target);
    }
}

// Stores the current mark before following any link, so a cycle ends at an object that already
// carries it. Members, prototype and constructor are followed; the weak this link is not.
void as_object::mark_reachable() {
    player* p = get_player();
    if (!p) return;
    int mark = p->get_current_mark();
    if (m_mark == mark) return;
    m_mark = mark;

    if (m_members) {
        // Tables are mostly sparse: the scan ends at the last live entry.
        int left = m_members->size();
        // The index has no bound of its own: the loop relies on size() being the number of live
        // entries. With live entries at 0 and 5, left reaches 0 at index 5 and later slots are not
        // read.
        for (int i = 0; left > 0; i++) {
            const as_member_table::entry& e = m_members->entry_at(i);
            if (!e.is_live()) continue;
            left--;
            as_object* obj = e.second.to_object();
            // The mark test saves a virtual call; as_object's own mark_reachable repeats it.
            if (obj && obj->get_mark() != mark) obj->mark_reachable();
        }
    }
    if (m_proto) m_proto->mark_reachable();
    if (as_object* ctor = m_ctor.to_object()) ctor->mark_reachable();
}

void as_object::copy_members_to(as_object* target) {
    if (!m_members || !target) return;
    // A snapshot: the target may be this object or reach it.
    array<local_slot> copy;
    copy.reserve(m_members->size());
    for (auto it = m_members->begin(); it != m_members->end(); ++it) {
        copy.push_back(local_slot());
        copy.back().m_name = *it->first.m_name;
        copy.back().m_value = it->second;
    }
    // Goes through the target's set_member, so its watches and hooks can run, and a property the
    // target already has receives the value instead of being replaced.
    for (const local_slot& slot : copy) target->set_member(slot.m_name, slot.m_value);
}

// The prefix grows by two spaces for this level and is cut back at the end, so the caller gets its
// string back unchanged. The prototype is printed one step further in.
void as_object::dump(rt_string& prefix) {
    prefix += "  ";
    std::printf("%s*** object 0x%p ***\n", prefix.c_str(), static_cast<void*>(this));
    if (m_members) {
        for (auto it = m_members->begin(); it != m_members->end(); ++it) {
            const char* name = it->first.m_name->c_str();
            const as_value& v = it->second;
            // Functions are tested first because they are objects too and would otherwise be
            // listed as plain ones.
            if (as_object* fn = v.to_function()) {
                const char* format = fn->is(AS_S_FUNCTION)   ? "%s%s: <as_s_function 0x%p>\n"
                                     : fn->is(AS_3_FUNCTION) ? "%s%s: <as_3_function 0x%p>\n"
                                                             : "%s%s: <as_c_function 0x%p>\n";
                std::printf(format, prefix.c_str(), name, static_cast<void*>(fn));
            } else if (as_object* obj = v.to_object()) {
                std::printf("%s%s: <as_object 0x%p>\n", prefix.c_str(), name, static_cast<void*>(obj));
            } else if (v.is_property()) {
                // Listed without calling the getter.
                std::printf("%s%s: <as_property 0x%p>\n", prefix.c_str(), name, static_cast<void*>(v.property_of()));
            } else {
                rt_string scratch;
                std::printf("%s%s: %s\n", prefix.c_str(), name, v.convert_to_string(scratch).c_str());
            }
        }
    }
    if (m_proto) {
        proto_depth_guard guard;
        if (!guard.too_deep()) m_proto->dump(prefix);
    }
    prefix.resize(prefix.length() >= 2 ? prefix.length() - 2 : 0);
}

void as_object::dump() {
    rt_string prefix;
    dump(prefix);
}

// Resolves one name per round, starting from this object. "clip/a.b" gives clip, then a, then b.
// An empty path, or what remains after a trailing separator, answers the object reached so far; a
// missing name or a non-object value gives null.
as_object* as_object::find_target(const rt_string& path) {
    // Walked in a loop: a path is outside input and may hold any number of separators.
    as_object* current = this;
    rt_string rest(path);
    for (;;) {
        if (rest.empty()) return current;
        // text points into rest, so it is valid only until rest is assigned and has to be fetched
        // again each round.
        const char* text = rest.c_str();
        int length = rest.length();
        // A leading slash restarts at the root movie. This also holds inside a path: "a//b" leaves
        // "/b" after the first round and so looks b up in the root movie.
        if (text[0] == '/') {
            root* r = current->get_root();
            as_object* movie = r ? r->get_root_movie() : nullptr;
            if (!movie) return nullptr;
            current = movie;
            rest = rt_string(text + 1, length - 1);
            continue;
        }

        // A slash outranks a dot, so "a.b/c" asks for a member named "a.b" first. If the first dot
        // is followed by another, the rest is taken as one name; "../c" splits at the slash and
        // looks up ".." as a member.
        int separator = -1;
        if (const char* slash = std::strchr(text, '/')) {
            separator = static_cast<int>(slash - text);
        } else if (const char* dot = std::strchr(text, '.')) {
            if (dot[1] != '.') separator = static_cast<int>(dot - text);
        }

        as_value member;
        if (separator < 0) {
            if (!current->get_member(rest, &member)) return nullptr;
            return member.to_object();
        }
        if (!current->get_member(rt_string(text, separator), &member)) return nullptr;
        as_object* next = member.to_object();
        if (!next) return nullptr;
        current = next;
        rest = rt_string(text + separator + 1, length - separator - 1);
    }
}

as_object* as_object::find_target(const as_value& target) {
    if (target.is_string()) return find_target(target.to_tu_string());
    if (target.is_object()) return target.to_object();
    return nullptr;
}

// Tests this object's constructor, then the interfaces it lists itself, then asks the prototype
// the same question. Each level of the chain thus checks its own constructor and its own list.
bool as_object::is_instance_of(as_object* function) {
    if (!function) return false;
    as_object* ctor = m_ctor.to_function();
    as_c_function_ptr ctor_code = nullptr;
    // An object whose constructor value is no function counts as made by the built-in Object
    // constructor. A script constructor leaves ctor_code null, so the native comparison below
    // cannot match it.
    if (!ctor)
        ctor_code = get_builtin_constructor(CTOR_OBJECT);
    else if (ctor->is(AS_C_FUNCTION))
        ctor_code = static_cast<as_c_function*>(ctor)->m_func;

    // Script functions match by identity. Natives match by their C function, so two function
    // objects that wrap the same native count as one class.
    if (function->is(AS_S_FUNCTION) && ctor == function) return true;
    if (function->is(AS_C_FUNCTION) && ctor_code && static_cast<as_c_function*>(function)->m_func == ctor_code)
        return true;

    if (const as_value* interfaces = find_own_member(k_interfaces_member)) {
        if (as_object* list = interfaces->to_object()) {
            as_value length;
            list->get_member("length", &length);
            const int n = static_cast<int>(std::min(length.to_number(), 65535.0));
            char index[16];
            for (int i = 0; i < n; i++) {
                std::snprintf(index, sizeof index, "%d", i);
                as_value item;
                // A missing index is passed over, not taken as the end: with length 3 the names
                // "0", "1" and "2" are all tried unless one matches.
                if (list->get_member(index, &item) && item.to_function() == function) return true;
            }
        }
    }

    as_object* proto = get_proto();
    if (!proto) return false;
    proto_depth_guard guard;
    return !guard.too_deep() && proto->is_instance_of(function);
}

// Gives the object a new prototype and copies the members of the constructor's "prototype" object
// into this object itself. The new prototype receives only that object's constructor, which
// is_instance_of then finds one step up the chain. Values this object already had win over the
// copied ones. The returned pointer is borrowed; m_proto holds the reference.
as_object* as_object::attach_prototype(const as_value& ctor) {
    smart_ptr<as_object> proto(new as_object(get_player()));
    proto->m_this_link = m_this_link;
    m_proto = proto.get_ptr();

    if (as_object* ctor_obj = ctor.to_object()) {
        as_value proto_value;
        ctor_obj->get_member("prototype", &proto_value);
        if (as_object* class_proto = proto_value.to_object()) {
            // Copying and restoring can run callbacks, and class_proto is still read afterwards
            // for its constructor.
            smart_ptr<as_object> hold(class_proto);
            array<local_slot> saved;
            if (m_members) {
                saved.reserve(m_members->size());
                for (auto it = m_members->begin(); it != m_members->end(); ++it)
                    saved.push_back(local_slot(*it->first.m_name, it->second));
            }
            class_proto->copy_members_to(this);
            // Puts the earlier values back where the copy changed them. If x was 5 and the class
            // has x = 1, the copy leaves 1, the values differ and 5 is written again. If the class
            // brought a property x, the 5 is handed to that property instead of replacing it.
            for (const local_slot& slot : saved) {
                as_value* now = find_own_member(slot.m_name);
                if (!now) {
                    set_member(slot.m_name, slot.m_value);
                } else if (now->is_property() && !slot.m_value.is_property()) {
                    // Works on a copy, since setting the property may change the table that now
                    // points into.
                    as_value prop(*now);
                    prop.bind_property_owner(this);
                    prop.set_property(slot.m_value);
                } else if (now->not_equals(slot.m_value)) {
                    set_member(slot.m_name, slot.m_value);
                }
            }
            as_value class_ctor;
            if (class_proto->get_ctor(&class_ctor)) proto->set_ctor(class_ctor);
        }
    }
    m_ctor = ctor;
    return proto.get_ptr();
}

// The result is cleared before func is read, so the two must not be the same value. A value that
// is no function leaves the result undefined.
void call_method(as_value* result, const as_value& func, as_environment* env, const as_value& this_value, int nargs,
                 int first_arg_bottom_index, const char* method_name) {
    if (result) result->set_undefined();
    as_object* obj = func.to_object();
    if (!obj || !obj->is(AS_FUNCTION)) return;
    // The call may overwrite the value that holds the function.
    smart_ptr<as_object> hold(obj);
    // Gives the callee somewhere to write when the caller wants no result; the natives below store
    // through fn.result without testing it.
    as_value scratch;
    fn_call fn(result ? result : &scratch, this_value.to_object(), &this_value, env, nargs, first_arg_bottom_index,
               method_name);
    static_cast<as_function*>(obj)->call(fn);
}

void call_method(as_value* result, const as_value& func, as_environment* env, as_object* this_ptr, int nargs,
                 int first_arg_bottom_index, const char* method_name) {
    // Has to live until the inner call returns, because fn_call is given its address.
    as_value this_value(this_ptr);
    call_method(result, func, env, this_value, nargs, first_arg_bottom_index, method_name);
}

void call_method_by_name_value(as_value* out, as_environment* env, as_object* this_ptr, const char* method_name,
                               const as_value* args, int nargs) {
    as_value result;
    if (env) {
        for (int i = nargs - 1; i >= 0; i--) env->push(args[i]);
        // The function is looked up among the environment's variables, not among the members of
        // this_ptr, which only serves as the receiver.
        as_value func = env->get_variable(method_name ? method_name : "", with_stack());
        if (func.is_object()) call_method(&result, func, env, this_ptr, nargs, env->get_top_index(), method_name);
        // Runs whether or not a function was found, so the arguments pushed above do not stay on
        // the stack.
        env->drop(nargs);
    }
    if (out) *out = result;
}

void call_method_by_name(rt_string* out_text, as_environment* env, as_object* this_ptr, const char* method_name,
                         const as_value* args, int nargs) {
    if (out_text) *out_text = "";
    if (!env) return;
    as_value result;
    call_method_by_name_value(&result, env, this_ptr, method_name, args, nargs);
    if (out_text && result.is_string()) *out_text = result.to_tu_string();
}

// Takes name, getter and setter; any other count answers false. The property is flagged before it
// is stored, so enumerate passes it over.
void as_object_add_property(const fn_call& fn) {
    fn.result->set_bool(false);
    if (fn.nargs != 3 || !fn.this_ptr) return;
    as_value prop(fn.arg(1), fn.arg(2));
    prop.set_flags(AS_DONT_ENUM);
    fn.this_ptr->set_member(name_arg(fn, 0), prop);
    fn.result->set_bool(true);
}

void as_object_register_class(const fn_call& fn) {
    fn.result->set_bool(false);
    if (fn.nargs != 2) return;
    const rt_string& name = name_arg(fn, 0);
    character* target = fn.env ? fn.env->get_target() : nullptr;
    // The resource is looked up before the constructor is tested: an unknown name is logged even
    // if the second argument is no function, while a known name with a non-function just answers
    // false.
    character_def* resource = target ? target->find_exported_resource(name) : nullptr;
    if (!resource) {
        log_error("can't find exported resource '%s'\n", name.c_str());
        return;
    }
    const as_value& ctor = fn.arg(1);
    if (!ctor.is_function()) return;
    set_registered_class(resource, ctor);
    fn.result->set_bool(true);
}

// Looks in the member table alone, so a name that is merely inherited or comes from built-in table
// 0 answers false.
void as_object_has_own_property(const fn_call& fn) {
    fn.result->set_bool(false);
    if (fn.nargs != 1 || !fn.this_ptr) return;
    fn.result->set_bool(fn.this_ptr->has_own_member(name_arg(fn, 0)));
}

void as_object_watch(const fn_call& fn) {
    fn.result->set_bool(false);
    if (fn.nargs < 2 || !fn.this_ptr) return;
    as_value user_data;
    if (fn.nargs > 2) user_data = fn.arg(2);
    // A second argument that is no object becomes a null callback, which watch refuses with false.
    fn.result->set_bool(fn.this_ptr->watch(name_arg(fn, 0), fn.arg(1).to_object(), user_data));
}

void as_object_unwatch(const fn_call& fn) {
    fn.result->set_bool(false);
    if (fn.nargs != 1 || !fn.this_ptr) return;
    fn.result->set_bool(fn.this_ptr->unwatch(name_arg(fn, 0)));
}

void as_object_add_event_listener(const fn_call& fn) {
    if (fn.nargs < 2 || !fn.this_ptr) return;
    // Looks the mouse-event class up; nothing is registered.
    as_object* global = fn.this_ptr->get_global();
    if (!global) return;
    as_value flash;
    global->get_member("flash", &flash);
    as_object* flash_obj = flash.to_object();
    if (!flash_obj) return;
    as_object* flash_global = flash_obj->get_global();
    if (!flash_global) return;
    as_value mouse_event;
    flash_global->get_member("MouseEvent", &mouse_event);
}

void as_global_object_ctor(const fn_call& fn) {
    fn.result->set_as_object(new as_object(fn.env ? fn.env->get_player() : nullptr));
}

} // namespace swfplayer
