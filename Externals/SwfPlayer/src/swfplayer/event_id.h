// Clip and button events; dispatch to scripts is by the handler name of the event.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/as_value.h"
#include "swfplayer/rt_string.h"

#include <cstdint>

namespace swfplayer {

struct event_id {
    enum id_code : std::uint8_t {
        INVALID = 0,
        PRESS,
        RELEASE,
        RELEASE_OUTSIDE,
        ROLL_OVER,
        ROLL_OUT,
        DRAG_OVER,
        DRAG_OUT,
        KEY_PRESS,
        INITIALIZE,
        LOAD,
        UNLOAD,
        ENTER_FRAME,
        MOUSE_DOWN,
        MOUSE_UP,
        MOUSE_MOVE,
        KEY_DOWN,
        KEY_UP,
        DATA,
        CONSTRUCT,
        SETFOCUS,
        KILLFOCUS,
        LOAD_COMPLETE,
        LOAD_ERROR,
        LOAD_INIT,
        LOAD_PROGRESS,
        LOAD_START,
        EVENT_COUNT
    };

    std::uint8_t m_id = INVALID;
    std::uint8_t m_key_code = 0;
    // Arguments handed to the handler, or null.
    const array<as_value>* m_args = nullptr;

    event_id() = default;
    event_id(std::uint8_t id, std::uint8_t key_code = 0, const array<as_value>* args = nullptr)
        : m_id(id), m_key_code(key_code), m_args(args) {}

    bool operator==(const event_id& o) const { return m_id == o.m_id && m_key_code == o.m_key_code; }

    // The handler name ("onEnterFrame" ...); the empty name for an id past the table.
    const rt_string& get_function_name() const;
    // Empties the name table; it refills on the next lookup.
    static void clear_function_names();
};

} // namespace swfplayer
