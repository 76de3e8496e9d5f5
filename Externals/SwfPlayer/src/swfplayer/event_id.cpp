/*
 * Maps an event id to its script handler name through one string list for the whole process, which
 * the first lookup fills from a constant table.
 */
#include "swfplayer/event_id.h"

namespace swfplayer {

namespace {

// Indexed by id_code, so the order must follow the enum: KEY_PRESS is 8 and finds "onKeyPress".
const char* const s_function_names[event_id::EVENT_COUNT] = {
    "INVALID",       "onPress",      "onRelease",   "onRelease_Outside", "onRoll_Over",    "onRoll_Out",
    "onDrag_Over",   "onDrag_Out",   "onKeyPress",  "onInitialize",      "onLoad",         "onUnload",
    "onEnterFrame",  "onMouseDown",  "onMouseUp",   "onMouseMove",       "onKeyDown",      "onKeyUp",
    "onData",        "onConstruct",  "onSetFocus",  "onKillFocus",       "onLoadComplete", "onLoadError",
    "onLoadInit",    "onLoadProgress", "onLoadStart",
};

array<rt_string>& function_names() {
    static array<rt_string> s_names;
    return s_names;
}

} // namespace

const rt_string& event_id::get_function_name() const {
    array<rt_string>& names = function_names();
    if (names.empty()) {
        names.reserve(EVENT_COUNT);
        for (const char* name : s_function_names) names.push_back(rt_string(name));
    }
    static const rt_string s_empty;
    if (m_id >= names.size()) return s_empty;
    return names[m_id];
}

// References handed out by get_function_name point into this list, so none may be kept across this
// call.
void event_id::clear_function_names() { function_names().clear(); }

} // namespace swfplayer
