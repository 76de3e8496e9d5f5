// AsBroadcaster: any object becomes an event source with a weakly held listener list; a broadcast
// started while one of the same list runs is queued behind it. Also the Boolean global and the
// boolean methods.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/as_object.h"
#include "swfplayer/listener.h"

namespace swfplayer {

// The "_listeners" member of an initialised object.
class as_listener_list : public as_object {
public:
    explicit as_listener_list(player* p);
    ~as_listener_list() override;

    bool is(int class_id) const override { return class_id == AS_LISTENER || class_id == 0; }
    // "length" (any case) counts the live listeners; any other name is the live listener at the
    // position the name starts with (0 without a number), or null. Own members are never read.
    bool get_member(const rt_string& name, as_value* val) override;
    void enumerate(as_environment* env) override;
    void mark_reachable() override;

    listener& listeners() { return m_listeners; }
    bool is_running() const { return m_running; }
    int pending_count() const { return m_pending.size() - m_pending_head; }
    // Delivers the call's arguments (the message name first) to every live listener, or queues
    // them while a broadcast of this list runs.
    void broadcast(const fn_call& fn);

private:
    // Calls the named member of each live listener of a snapshot; the message arguments are on
    // the environment's stack, the first on top.
    void deliver(as_environment* env, const rt_string& name, int nargs);

    listener m_listeners;
    bool m_running = false;
    array<array<as_value>> m_pending;
    int m_pending_head = 0;
};

// The AsBroadcaster global for the player: a plain object with "initialize".
as_value make_broadcaster_object(player* p);
void as_broadcaster_initialize(const fn_call& fn);
void as_broadcaster_add_listener(const fn_call& fn);
void as_broadcaster_remove_listener(const fn_call& fn);
void as_broadcaster_broadcast_message(const fn_call& fn);

void as_global_boolean(const fn_call& fn);
// Boolean methods (built-in method table 3).
void as_boolean_to_string(const fn_call& fn);
void as_boolean_value_of(const fn_call& fn);

} // namespace swfplayer
