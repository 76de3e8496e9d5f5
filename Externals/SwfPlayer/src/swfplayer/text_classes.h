// The script classes around text fields: the Selection object, TextFormat, the TextField
// constructor and methods, and the network classes that exist so video movies run without
// failing (no video plays through them).
#pragma once

#include "swfplayer/as_object.h"
#include "swfplayer/character_def.h"

namespace swfplayer {

struct fn_call;

class as_selection : public as_object {
public:
    explicit as_selection(player* p);
    bool is(int class_id) const override { return class_id == AS_SELECTION || class_id == AS_OBJECT; }
};

class as_text_format : public as_object {
public:
    explicit as_text_format(player* p) : as_object(p) {}
    bool is(int class_id) const override { return class_id == AS_TEXT_FORMAT || class_id == AS_OBJECT; }
};

class as_net_connection : public as_object {
public:
    explicit as_net_connection(player* p);
    bool is(int class_id) const override { return class_id == AS_NET_CONNECTION || class_id == AS_OBJECT; }
};

// The member names TextFormat's arguments fill, by position.
constexpr int text_format_member_count = 13;
const char* text_format_member_name(int position);

void as_selection_setfocus(const fn_call& fn);
void as_global_textformat_ctor(const fn_call& fn);
void as_global_netconnection_ctor(const fn_call& fn);
void as_netconnection_connect(const fn_call& fn);
void as_global_netstream_ctor(const fn_call& fn);
void as_global_textfield_ctor(const fn_call& fn);
void as_textfield_settextformat(const fn_call& fn);
void as_textfield_gettextformat(const fn_call& fn);

} // namespace swfplayer
