/*
 * Lets a script have a function called repeatedly off the frame clock. as_global_set_interval
 * works out the function and its this value, wraps them with the interval and the extra arguments
 * in a timer, and adds it to the root's advance listeners. advance() then gathers time and makes
 * the calls until as_global_clear_interval takes the timer off that list.
 */
#include "swfplayer/as_interval.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"

namespace swfplayer {

namespace {

// A value referring to the target becomes 0; one referring to another object clears that one's
// references in turn.
void forget_in(as_value& v, as_visited_set* visited, as_object* target) {
    as_object* obj = v.to_object();
    if (!obj) return;
    if (obj == target)
        v.set_double(0);
    else
        obj->forget_references(visited, target);
}

void mark_in(const as_value& v) {
    if (as_object* obj = v.to_object()) obj->mark_reachable();
}

} // namespace

as_interval_timer::as_interval_timer(player* p, const as_value& function, const as_value& this_value,
                                     float interval_seconds)
    : as_object(p), m_interval(interval_seconds), m_this(this_value), m_function(function) {}

as_interval_timer::~as_interval_timer() {
    m_arguments.clear();
    m_this.set_undefined();
    m_function.set_undefined();
}

void as_interval_timer::advance(float delta_seconds) {
    m_elapsed += delta_seconds;
    // The negated test also returns for a NaN interval, so such a timer does not fire. Time beyond
    // the interval is dropped: at 0.1 s, one step of 0.25 s makes one call and leaves nothing
    // over.
    if (!(m_elapsed >= m_interval)) return;
    m_elapsed = 0;
    // The called function may clear this very timer; hold keeps the object alive until the call
    // returns.
    smart_ptr<as_object> hold(this);
    as_environment env(get_player());
    // Pushed last to first, so the first argument ends up on top of the stack, at the index handed
    // to call_method.
    for (int i = m_arguments.size() - 1; i >= 0; i--) env.push(m_arguments[i]);
    // Copies: the call may clear this timer's references.
    as_value function(m_function);
    as_value this_value(m_this);
    as_value ignored;
    call_method(&ignored, function, &env, this_value, m_arguments.size(), env.get_top_index(), "timer");
}

void as_interval_timer::forget_references(as_visited_set* visited, as_object* target) {
    if (visited->contains(this)) return;
    as_object::forget_references(visited, target);
    forget_in(m_this, visited, target);
    forget_in(m_function, visited, target);
    for (int i = 0; i < m_arguments.size(); i++) forget_in(m_arguments[i], visited, target);
}

void as_interval_timer::mark_reachable() {
    player* p = get_player();
    if (!p || get_mark() == p->get_current_mark()) return;
    as_object::mark_reachable();
    // What the timer will call stays alive with it.
    mark_in(m_this);
    mark_in(m_function);
    for (int i = 0; i < m_arguments.size(); i++) mark_in(m_arguments[i]);
}

// Takes (function, ms, args...) or (object, "name", ms, args...). setInterval(obj, "tick", 250, 7)
// looks up tick on obj, reads the interval at index 2 as 0.25 s and stores 7 as the argument. The
// result stays null when no function or no interval is found.
void as_global_set_interval(const fn_call& fn) {
    fn.result->set_null();
    as_value function;
    as_value this_value;
    int interval_index = 1;
    as_object* first = fn.arg(0).to_object();
    if (first && first->is(AS_FUNCTION)) {
        function = fn.arg(0);
    } else if (first) {
        this_value = fn.arg(0);
        const as_value& name = fn.arg(1);
        first->get_member(name.is_string() ? name.to_tu_string() : rt_string(), &function);
        interval_index = 2;
    } else {
        return;
    }
    if (!function.is_function() || interval_index >= fn.nargs) return;
    // Both branches that reach this line have a non-null first.
    player* p = fn.env ? fn.env->get_player() : first->get_player();
    const float interval = static_cast<float>(fn.arg(interval_index).to_number()) / 1000.0f;
    smart_ptr<as_interval_timer> timer(new as_interval_timer(p, function, this_value, interval));
    for (int i = interval_index + 1; i < fn.nargs; i++) timer->add_argument(fn.arg(i));
    if (root* r = timer->get_root()) r->get_advance_listeners().add(timer.get_ptr());
    // The script's handle is the timer object itself, which clearInterval recognises by its class
    // id.
    fn.result->set_as_object(timer.get_ptr());
}

void as_global_clear_interval(const fn_call& fn) {
    if (fn.nargs != 1) return;
    as_object* obj = fn.arg(0).to_object();
    if (!obj || !obj->is(AS_INTERVAL_TIMER)) return;
    if (root* r = obj->get_root()) r->get_advance_listeners().remove(obj);
}

} // namespace swfplayer
