// The script "Key" object: key-code constants, a per-key down state and a listener list.
#pragma once

#include "swfplayer/as_object.h"
#include "swfplayer/character_def.h"
#include "swfplayer/listener.h"

#include <cstdint>

namespace swfplayer {

class as_key : public as_object {
public:
    // Codes 0..223, one bit each.
    static constexpr int STATE_BYTES = 28;

    explicit as_key(player* p);

    bool is(int class_id) const override { return class_id == AS_KEY || class_id == AS_OBJECT; }

    // Key state as scripts see it (codes above 222 always read up).
    bool is_key_down(std::uint32_t code) const;
    // Key input: a code 0..222 goes down or up (a press also becomes the last code) and the
    // listeners hear "onKeyDown" or "onKeyUp" through the environment. Other codes are ignored.
    void key_event(int code, bool down, as_environment* env);
    int get_last_key_code() const { return m_last_key_code; }
    listener& get_listeners() { return m_listeners; }

private:
    std::uint8_t m_key_state[STATE_BYTES] = {};
    int m_last_key_code = 0;
    listener m_listeners;
};

// The player's Key object (the global member "Key").
as_value make_key_object(player* p);
// The Key object the player's global object holds, or null when a script replaced it.
as_key* get_key_object(player* p);
// Key input into the player: the Key object's state, heard by its listeners in the current root.
void notify_key_event(player* p, int code, bool down);

void as_key_add_listener(const fn_call& fn);
void as_key_get_ascii(const fn_call& fn);
void as_key_get_code(const fn_call& fn);
void as_key_is_down(const fn_call& fn);
void as_key_is_toggled(const fn_call& fn);
void as_key_remove_listener(const fn_call& fn);

} // namespace swfplayer
