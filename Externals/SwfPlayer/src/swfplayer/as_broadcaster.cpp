/*
 * Makes an object an event source by giving it a list object and native methods that find this
 * list again by its member name. A broadcast puts the message arguments on the environment's stack
 * and calls the listeners through deliver. One started by a listener meanwhile is not nested but
 * queued, and the outermost call works off the queue in order before it returns. The Boolean
 * natives at the end share nothing with this.
 */
#include "swfplayer/as_broadcaster.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/player.h"
#include "swfplayer/script_limits.h"

#include <utility>

namespace swfplayer {

namespace {

// The member is looked up and its class tested on every call, so an object whose "_listeners" was
// replaced by something else is simply ignored. The returned pointer owns nothing.
as_listener_list* listeners_of(const fn_call& fn) {
    if (!fn.this_ptr) return nullptr;
    as_value list;
    if (!fn.this_ptr->get_member("_listeners", &list)) return nullptr;
    as_object* obj = list.to_object();
    return obj && obj->is(AS_LISTENER) ? static_cast<as_listener_list*>(obj) : nullptr;
}

as_value native_value(as_c_function_ptr fn) {
    as_value v;
    v.set_native_function(fn);
    return v;
}

} // namespace

as_listener_list::as_listener_list(player* p) : as_object(p) {}

as_listener_list::~as_listener_list() {
    m_pending.clear();
    m_listeners = listener();
}

bool as_listener_list::get_member(const rt_string& name, as_value* val) {
    // Every name counts as found, even without a place for the value, so a lookup never goes on to
    // the base class.
    if (!val) return true;
    if (rt_string::stricmp(name.c_str(), "length") == 0) {
        val->set_int(m_listeners.size());
        return true;
    }
    val->set_as_object(m_listeners.get_by_name(name));
    return true;
}

void as_listener_list::enumerate(as_environment* env) { m_listeners.enumerate(env); }

void as_listener_list::mark_reachable() {
    player* p = get_player();
    // A list already marked in this round returns at once, which ends cycles through queued
    // arguments. Records before m_pending_head have been moved out and need no marking.
    if (!p || get_mark() == p->get_current_mark()) return;
    as_object::mark_reachable();
    // Queued arguments are held until delivered; the listeners themselves are weak.
    for (int r = m_pending_head; r < m_pending.size(); r++)
        for (int i = 0; i < m_pending[r].size(); i++)
            if (as_object* obj = m_pending[r][i].to_object()) obj->mark_reachable();
}

// The caller pushes the arguments before this call and drops them after it; the top index read
// here is the position of the first argument.
void as_listener_list::deliver(as_environment* env, const rt_string& name, int nargs) {
    fn_call call(nullptr, nullptr, nullptr, env, nargs, env->get_top_index(), name.c_str());
    m_listeners.broadcast(name.c_str(), call);
}

void as_listener_list::broadcast(const fn_call& fn) {
    player* p = fn.env ? fn.env->get_player() : get_player();
    if (m_running) {
        // Each queued broadcast is one action of the budget, so a listener that always broadcasts
        // again ends with the budget line.
        if (!spend_script_action(p ? &p->scripts() : nullptr)) return;
        // Copied, because the arguments belong to the inner call and are gone by the time the
        // queue is worked off. The message name is kept as item 0.
        array<as_value> record;
        for (int i = 0; i < fn.nargs; i++) record.push_back(fn.arg(i));
        m_pending.push_back(std::move(record));
        return;
    }
    // A listener may drop the last other reference to this list while the loop below still uses
    // it.
    smart_ptr<as_object> hold(this);
    as_environment local(p);
    as_environment* env = fn.env ? fn.env : &local;
    // Must be cleared on every way out from here on; if it stayed set, later broadcasts would only
    // be queued and never delivered.
    m_running = true;

    // The message name is not counted: a broadcast of "onKey", 1, 2 has nargs 2.
    const int nargs = fn.nargs > 1 ? fn.nargs - 1 : 0;
    rt_string name(fn.arg(0).to_tu_string());
    {
        // Copied before the first push, since the arguments may lie on this same stack. They are
        // pushed backwards, 2 and then 1, so the first ends on top.
        array<as_value> args;
        for (int i = 1; i <= nargs; i++) args.push_back(fn.arg(i));
        for (int i = nargs - 1; i >= 0; i--) env->push(args[i]);
    }
    deliver(env, name, nargs);
    env->drop(nargs);

    // The size is read anew each round, because a delivery can append further records.
    while (m_pending_head < m_pending.size()) {
        // Moved out before delivery, as a listener that broadcasts again can make m_pending grow
        // and move its records.
        array<as_value> record(std::move(m_pending[m_pending_head]));
        m_pending_head++;
        // Once scripts have stopped, the remaining records are discarded undelivered, but the loop
        // still runs to its end so the state below is reset.
        if (p && p->scripts().m_stopped) continue;
        const int count = record.size() > 1 ? record.size() - 1 : 0;
        rt_string queued_name(record.size() > 0 ? record[0].to_tu_string() : rt_string());
        for (int i = count; i >= 1; i--) env->push(record[i]);
        deliver(env, queued_name, count);
        env->drop(count);
    }
    m_pending.clear();
    m_pending_head = 0;
    m_running = false;
}

as_value make_broadcaster_object(player* p) {
    smart_ptr<as_object> obj(new as_object(p));
    obj->builtin_member("initialize", native_value(as_broadcaster_initialize));
    return as_value(obj.get_ptr());
}

void as_broadcaster_initialize(const fn_call& fn) {
    if (fn.nargs != 1) return;
    as_object* target = fn.arg(0).to_object();
    if (!target) return;
    // Keeps the target alive while its members are written.
    smart_ptr<as_object> hold(target);
    player* p = fn.env ? fn.env->get_player() : target->get_player();
    smart_ptr<as_object> list(new as_listener_list(p));
    // Initialising an object again puts a fresh, empty list here, so listeners added before are no
    // longer reached through it.
    target->set_member("_listeners", as_value(list.get_ptr()));
    target->set_member("addListener", native_value(as_broadcaster_add_listener));
    target->set_member("removeListener", native_value(as_broadcaster_remove_listener));
    target->set_member("broadcastMessage", native_value(as_broadcaster_broadcast_message));
}

void as_broadcaster_add_listener(const fn_call& fn) {
    as_listener_list* list = listeners_of(fn);
    as_object* obj = fn.arg(0).to_object();
    // Without a list, or with an argument that is no object, nothing happens and nothing is
    // reported.
    if (list && obj) list->listeners().add(obj);
}

void as_broadcaster_remove_listener(const fn_call& fn) {
    as_listener_list* list = listeners_of(fn);
    as_object* obj = fn.arg(0).to_object();
    if (list && obj) list->listeners().remove(obj);
}

void as_broadcaster_broadcast_message(const fn_call& fn) {
    if (as_listener_list* list = listeners_of(fn)) list->broadcast(fn);
}

// Converts only when there is exactly one argument; none, or two and more, give false.
void as_global_boolean(const fn_call& fn) { fn.result->set_bool(fn.nargs == 1 ? fn.arg(0).to_bool() : false); }

void as_boolean_to_string(const fn_call& fn) {
    // A call without a this value answers "false".
    fn.result->set_string(fn.this_value && fn.this_value->to_bool() ? "true" : "false");
}

void as_boolean_value_of(const fn_call&) {}

} // namespace swfplayer
