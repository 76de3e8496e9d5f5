// A list of script objects held weakly (broadcaster listeners, the root's key and frame
// listeners). Dead and removed entries stay as empty slots that later adds reuse. Walks that call
// out (notify, advance, broadcast) work on a copy, so handlers may change the list meanwhile.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/ref_counted.h"

namespace swfplayer {

class as_environment;
class as_object;
class rt_string;
struct event_id;
struct fn_call;

class listener {
public:
    // Ignores null and objects already in the list.
    void add(as_object* obj);
    // Clears every entry holding the object.
    void remove(as_object* obj);
    // Calls the event handler of each live entry.
    void notify(const event_id& ev);
    void advance(float delta_seconds);
    // Calls the named member of each live entry with the call's arguments (the name as call name),
    // emptying dead entries; nothing without a live root of the call's player. Returns 0.
    int broadcast(const char* method_name, const fn_call& fn);
    // Live entries.
    int size();
    // The index-th live entry; null for a negative index or one past the live entries.
    as_object* at(int index);
    // at() of the name read as a decimal number (0 when it is not one).
    as_object* get_by_name(const rt_string& name);
    // Pushes the positions of the live entries (for-in over the list).
    void enumerate(as_environment* env);
    void mark_reachable();

    // Stored entries, live or not.
    int slot_count() const { return m_listeners.size(); }

private:
    array<weak_ptr<as_object>> m_listeners;
};

} // namespace swfplayer
