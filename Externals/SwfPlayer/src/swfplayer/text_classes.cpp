/*
 * Gives the script classes around text fields their native functions. Each reads what it needs
 * from one fn_call, and the methods check the receiver's class id before using it. Constructor
 * functions that build an object hold it in a smart_ptr and hand it over through fn.result. The
 * text format getter calls the TextFormat constructor itself to make the object it fills.
 */
#include "swfplayer/text_classes.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/edit_text_character.h"
#include "swfplayer/event_id.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"

namespace swfplayer {

namespace {

// Kept in the constructor's argument order: a call with a name and 12 sets font and size, so
// moving an entry sends script arguments to another member.
const char* const s_text_format_members[text_format_member_count] = {
    "font", "size", "color", "bold", "italic", "underline", "url", "target", "align", "leftMargin", "rightMargin",
    "indent", "leading"};

player* player_of(const fn_call& fn) { return fn.env ? fn.env->get_player() : nullptr; }

// Null when the receiver is missing or no text field; both callers then return and leave the
// result alone.
edit_text_character* field_of(const fn_call& fn) {
    return fn.this_ptr && fn.this_ptr->is(AS_EDIT_TEXT) ? static_cast<edit_text_character*>(fn.this_ptr) : nullptr;
}

} // namespace

const char* text_format_member_name(int position) {
    return position >= 0 && position < text_format_member_count ? s_text_format_members[position] : nullptr;
}

as_selection::as_selection(player* p) : as_object(p) {
    as_value fn;
    fn.set_native_function(as_selection_setfocus);
    builtin_member(rt_string("setFocus"), fn);
}

as_net_connection::as_net_connection(player* p) : as_object(p) {
    as_value fn;
    fn.set_native_function(as_netconnection_connect);
    builtin_member(rt_string("connect"), fn);
}

void as_selection_setfocus(const fn_call& fn) {
    // Set first, so each early return below reports failure.
    fn.result->set_bool(false);
    if (!fn.this_ptr || !fn.this_ptr->is(AS_SELECTION) || fn.nargs < 1 || !fn.env) return;
    as_object* target = fn.env->find_target(fn.arg(0));
    if (!target || !target->is(AS_CHARACTER)) return;
    // A handler run by the event may release the target; this reference keeps it alive until the
    // function ends.
    smart_ptr<as_object> hold(target);
    target->handle_event(event_id(event_id::SETFOCUS));
    fn.result->set_bool(true);
}

void as_global_textformat_ctor(const fn_call& fn) {
    smart_ptr<as_text_format> format(new as_text_format(player_of(fn)));
    // Arguments past the table have no member to fill.
    for (int i = 0; i < fn.nargs && i < text_format_member_count; i++)
        format->set_member(rt_string(s_text_format_members[i]), fn.arg(i));
    fn.result->set_as_object(format.get_ptr());
}

void as_global_netconnection_ctor(const fn_call& fn) {
    smart_ptr<as_net_connection> connection(new as_net_connection(player_of(fn)));
    fn.result->set_as_object(connection.get_ptr());
}

void as_netconnection_connect(const fn_call& fn) {
    const bool own = fn.this_ptr && fn.this_ptr->is(AS_NET_CONNECTION);
    // The count is tested before arg(0) is read: connect(null) gives true, while a URL, no
    // argument or a second argument gives false.
    fn.result->set_bool(own && fn.nargs == 1 && fn.arg(0).is_null());
}

void as_global_netstream_ctor(const fn_call&) { log_error("video requires FFMPEG library\n"); }

void as_global_textfield_ctor(const fn_call& fn) {
    smart_ptr<text_field_definition> def(new text_field_definition(player_of(fn), 0, 0));
    smart_ptr<character> field(def->create_character_instance(nullptr, -1));
    fn.result->set_as_object(field.get_ptr());
}

void as_textfield_settextformat(const fn_call& fn) {
    edit_text_character* field = field_of(fn);
    if (!field || fn.nargs != 1) return;
    as_object* format = fn.arg(0).to_object();
    if (!format || !format->is(AS_TEXT_FORMAT)) return;
    field->apply_text_format(format);
}

void as_textfield_gettextformat(const fn_call& fn) {
    edit_text_character* field = field_of(fn);
    if (!field || !fn.env) return;
    as_value format;
    // With zero arguments the constructor's loop sets no member, and its result slot is the local
    // value, so the field fills a fresh format.
    as_global_textformat_ctor(fn_call(&format, nullptr, nullptr, fn.env, 0, fn.env->get_top_index(), "TextFormat"));
    field->fill_text_format(format.to_object());
    *fn.result = format;
}

} // namespace swfplayer
