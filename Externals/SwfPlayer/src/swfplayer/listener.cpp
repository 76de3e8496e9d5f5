/*
 * Keeps an array of weak references to script objects and passes events, time steps and named
 * calls on to those still alive. Objects come in through add and go out through remove or by
 * dying. Both ways leave a slot whose pointer reads null, so the loops here test the pointer
 * before using it. Positions given to or by callers count live entries and not slots, and at,
 * get_by_name and enumerate share that numbering.
 */
#include "swfplayer/listener.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_object.h"
#include "swfplayer/event_id.h"
#include "swfplayer/player.h"
#include "swfplayer/rt_string.h"

#include <cstdlib>

namespace swfplayer {

void listener::add(as_object* obj) {
    if (!obj) return;
    int empty = -1;
    for (int i = 0; i < m_listeners.size(); i++) {
        as_object* entry = m_listeners[i].get_ptr();
        if (entry == obj) return;
        // The scan goes on after a free slot is found, because the object may still sit in a later
        // slot and must not be stored twice. With several free slots the last one is taken.
        if (!entry) empty = i;
    }
    if (empty >= 0)
        m_listeners[empty] = obj;
    else
        m_listeners.push_back(weak_ptr<as_object>(obj));
}

void listener::remove(as_object* obj) {
    for (int i = 0; i < m_listeners.size(); i++) {
        as_object* entry = m_listeners[i].get_ptr();
        if (entry == obj) m_listeners[i] = nullptr;
    }
}

void listener::notify(const event_id& ev) {
    array<weak_ptr<as_object>> copy(m_listeners);
    for (int i = 0; i < copy.size(); i++) {
        // The strong reference keeps the object alive through its own handler, even if that
        // handler drops the last other reference to it.
        smart_ptr<as_object> entry(copy[i].get_ptr());
        if (entry) entry->handle_event(ev);
    }
}

void listener::advance(float delta_seconds) {
    array<weak_ptr<as_object>> copy(m_listeners);
    for (int i = 0; i < copy.size(); i++) {
        smart_ptr<as_object> entry(copy[i].get_ptr());
        if (entry) entry->advance(delta_seconds);
    }
}

int listener::broadcast(const char* method_name, const fn_call& fn) {
    player* p = fn.env ? fn.env->get_player() : nullptr;
    if (!p || !p->get_root()) return 0;
    const rt_string name(method_name);
    array<weak_ptr<as_object>> copy(m_listeners);
    for (int i = 0; i < copy.size(); i++) {
        smart_ptr<as_object> entry(copy[i].get_ptr());
        if (!entry) {
            // A dead entry is emptied (unless a listener added meanwhile took its slot).
            if (i < m_listeners.size() && !m_listeners[i].get_ptr()) m_listeners[i] = nullptr;
            continue;
        }
        as_value method;
        if (entry->get_member(name, &method)) {
            as_value result;
            call_method(&result, method, fn.env, entry.get_ptr(), fn.nargs, fn.first_arg_bottom_index, method_name);
        }
    }
    return 0;
}

int listener::size() {
    int live = 0;
    for (int i = 0; i < m_listeners.size(); i++)
        if (m_listeners[i].get_ptr()) live++;
    return live;
}

as_object* listener::at(int index) {
    if (index < 0) return nullptr;
    for (int i = 0; i < m_listeners.size(); i++) {
        as_object* entry = m_listeners[i].get_ptr();
        // Dead slots do not use up the index: with slots A, dead, B, index 1 drops to 0 at A and
        // then returns B.
        if (!entry) continue;
        if (index == 0) return entry;
        index--;
    }
    return nullptr;
}

as_object* listener::get_by_name(const rt_string& name) {
    // The number the name starts with; strtol saturates where atoi's result would be undefined.
    const long position = std::strtol(name.c_str(), nullptr, 10);
    return position < 0 || position > 0x7FFFFFFF ? nullptr : at(static_cast<int>(position));
}

void listener::enumerate(as_environment* env) {
    if (!env) return;
    int position = 0;
    // Positions are handed out without gaps, so a pushed number finds its object again through
    // at() as long as the list has not changed in between.
    for (int i = 0; i < m_listeners.size(); i++)
        if (m_listeners[i].get_ptr()) env->push(as_value(position++));
}

void listener::mark_reachable() {
    for (int i = 0; i < m_listeners.size(); i++)
        if (as_object* entry = m_listeners[i].get_ptr()) entry->mark_reachable();
}

} // namespace swfplayer
