/*
 * Sets up what scripts can name without any import: the members of a player's global object and
 * the native methods of the built-in types. Two static tables drive it, one pairing member names
 * with makers, the other pairing method names with native functions and a method table number.
 * build_global_object works per player: it installs the process-wide hooks, prepares the player's
 * global object, then runs the makers in row order. The register functions fill method tables that
 * belong to no player, and clear_method_tables empties them again. Adding a class therefore means
 * adding rows, not new control flow.
 */
#include "swfplayer/global_object.h"

#include "swfplayer/as_array.h"
#include "swfplayer/as_broadcaster.h"
#include "swfplayer/as_color.h"
#include "swfplayer/as_function.h"
#include "swfplayer/as_geom.h"
#include "swfplayer/as_interpreter.h"
#include "swfplayer/as_interval.h"
#include "swfplayer/as_key.h"
#include "swfplayer/as_math.h"
#include "swfplayer/as_mcloader.h"
#include "swfplayer/as_movieclip.h"
#include "swfplayer/as_native.h"
#include "swfplayer/as_object.h"
#include "swfplayer/as_sound.h"
#include "swfplayer/as_string.h"
#include "swfplayer/player.h"
#include "swfplayer/rt_timer.h"
#include "swfplayer/string_table.h"
#include "swfplayer/text_classes.h"

namespace swfplayer {

namespace {

// Turns a native function into a maker with the signature that global_member expects. The function
// is a template argument, so each one gets its own instantiation whose address can stand in the
// static table. The player is ignored, because the value holds nothing but the function pointer.
template <as_c_function_ptr F>
as_value native(player*) {
    as_value v;
    v.set_native_function(F);
    return v;
}

// The smart_ptr holds a reference to the new object while the as_value is built from the raw
// pointer, so the object is not left without an owner in between.
as_value selection_object(player* p) {
    smart_ptr<as_selection> selection(new as_selection(p));
    return as_value(selection.get_ptr());
}

// Makes a string value, not a function, so a script reads "$version" without calling it. The text
// goes through the player's interning, which is why this maker uses its argument where native does
// not.
as_value version_text(player* p) {
    as_value v;
    v.set_string_copy(*intern_string(p, rt_string("swfPlayer")));
    return v;
}

// The MovieClip constructor, kept by the player for the clips it makes.
as_value movieclip_constructor(player* p) {
    as_value v;
    v.set_native_function(as_global_movieclip_ctor);
    // The player and the global member receive the same value, so clips the player makes itself
    // and a script's own use of "MovieClip" share one constructor. The null test matters for a
    // direct call; build_global_object returns before it runs a maker without a player.
    if (p) p->set_movieclip_ctor(v);
    return v;
}

// One row of the global table. It stores a maker and not a finished value, because some members
// are objects created for a given player, while the table itself is static and shared by the
// players.
struct global_member {
    const char* name;
    // Called once per row in each build that reaches the table, with a player that is not null.
    as_value (*make)(player* p);
};

// The global object's members in their order. A class that is not built yet has no row; when it
// comes, its row goes in at its place in this order: "trace", "Object", "Sound", "Array",
// "MovieClip", "TextField", "TextFormat", "MovieClipLoader", "String", "Number", "Boolean", "Color",
// "Date", "Selection", "ASSetPropFlags", "NetStream", "NetConnection", "math", "Key",
// "AsBroadcaster", "flash", "setInterval", "clearInterval", "getVersion", "parseFloat", "parseInt",
// "isNaN", "$version", "getActiveController".
const global_member s_global_members[] = {
    {"trace", native<as_global_trace>},
    {"Object", native<as_global_object_ctor>},
    {"Sound", native<as_global_sound_ctor>},
    {"Array", make_array_constructor},
    {"MovieClip", movieclip_constructor},
    {"TextField", native<as_global_textfield_ctor>},
    {"TextFormat", native<as_global_textformat_ctor>},
    {"MovieClipLoader", native<as_global_mcloader_ctor>},
    {"String", native<as_global_string>},
    {"Number", native<as_global_number>},
    {"Boolean", native<as_global_boolean>},
    {"Color", native<as_global_color_ctor>},
    {"Date", native<as_global_date_ctor>},
    {"Selection", selection_object},
    {"ASSetPropFlags", native<as_global_assetpropflags>},
    {"NetStream", native<as_global_netstream_ctor>},
    {"NetConnection", native<as_global_netconnection_ctor>},
    {"math", make_math_object},
    {"Key", make_key_object},
    {"AsBroadcaster", make_broadcaster_object},
    {"flash", make_flash_package},
    {"setInterval", native<as_global_set_interval>},
    {"clearInterval", native<as_global_clear_interval>},
    {"getVersion", native<as_global_get_version>},
    {"parseFloat", native<as_global_parse_float>},
    {"parseInt", native<as_global_parse_int>},
    {"isNaN", native<as_global_is_nan>},
    {"$version", version_text},
    {"getActiveController", native<as_global_get_active_controller>},
};

// One row of the method tables. The table number and the name identify a method together:
// "toString" appears under Number, Boolean, String and Array with a different native each time, so
// a name alone is ambiguous.
struct builtin_method {
    // Both the target table handed to the add functions and the value register_rows filters on.
    int table;
    const char* name;
    as_c_function_ptr fn;
    // The native is the getter of a read-only property of that name.
    bool is_property = false;
};

// The built-in methods in registration order: table 0 (Object), 2 (Number), 3 (Boolean),
// 4 (String), 5 (Function), 1 (MovieClip), 6 (TextField), 7 (Array). The methods of a class that
// is not built yet come with it, in their place.
const builtin_method s_builtin_methods[] = {
    {BUILTIN_OBJECT_METHOD, "addProperty", as_object_add_property},
    {BUILTIN_OBJECT_METHOD, "registerClass", as_object_register_class},
    {BUILTIN_OBJECT_METHOD, "hasOwnProperty", as_object_has_own_property},
    {BUILTIN_OBJECT_METHOD, "watch", as_object_watch},
    {BUILTIN_OBJECT_METHOD, "unwatch", as_object_unwatch},
    {BUILTIN_OBJECT_METHOD, "addEventListener", as_object_add_event_listener},
    {BUILTIN_NUMBER_METHOD, "toString", as_number_to_string},
    {BUILTIN_NUMBER_METHOD, "valueOf", as_number_value_of},
    {BUILTIN_BOOLEAN_METHOD, "toString", as_boolean_to_string},
    {BUILTIN_BOOLEAN_METHOD, "valueOf", as_boolean_value_of},
    {BUILTIN_STRING_METHOD, "toString", as_string_to_string},
    {BUILTIN_STRING_METHOD, "fromCharCode", as_string_from_char_code},
    {BUILTIN_STRING_METHOD, "charCodeAt", as_string_char_code_at},
    {BUILTIN_STRING_METHOD, "concat", as_string_concat},
    {BUILTIN_STRING_METHOD, "indexOf", as_string_index_of},
    {BUILTIN_STRING_METHOD, "lastIndexOf", as_string_last_index_of},
    {BUILTIN_STRING_METHOD, "slice", as_string_slice},
    {BUILTIN_STRING_METHOD, "split", as_string_split},
    {BUILTIN_STRING_METHOD, "substring", as_string_substring},
    {BUILTIN_STRING_METHOD, "substr", as_string_substr},
    {BUILTIN_STRING_METHOD, "toLowerCase", as_string_to_lower_case},
    {BUILTIN_STRING_METHOD, "toUpperCase", as_string_to_upper_case},
    {BUILTIN_STRING_METHOD, "charAt", as_string_char_at},
    {BUILTIN_STRING_METHOD, "length", as_string_length, true},
    {BUILTIN_FUNCTION_METHOD, "call", function_call},
    {BUILTIN_SPRITE_METHOD, "play", sprite_play},
    {BUILTIN_SPRITE_METHOD, "stop", sprite_stop},
    {BUILTIN_SPRITE_METHOD, "gotoAndStop", sprite_goto_and_stop},
    {BUILTIN_SPRITE_METHOD, "gotoAndPlay", sprite_goto_and_play},
    {BUILTIN_SPRITE_METHOD, "nextFrame", sprite_next_frame},
    {BUILTIN_SPRITE_METHOD, "prevFrame", sprite_prev_frame},
    {BUILTIN_SPRITE_METHOD, "getBytesLoaded", sprite_get_bytes_loaded},
    {BUILTIN_SPRITE_METHOD, "getBytesTotal", sprite_get_bytes_total},
    {BUILTIN_SPRITE_METHOD, "swapDepths", sprite_swap_depths},
    {BUILTIN_SPRITE_METHOD, "duplicateMovieClip", sprite_duplicate_movieclip},
    {BUILTIN_SPRITE_METHOD, "getDepth", sprite_get_depth},
    {BUILTIN_SPRITE_METHOD, "createEmptyMovieClip", sprite_create_empty_movieclip},
    {BUILTIN_SPRITE_METHOD, "removeMovieClip", sprite_remove_movieclip},
    {BUILTIN_SPRITE_METHOD, "hitTest", sprite_hit_test},
    {BUILTIN_SPRITE_METHOD, "getBounds", sprite_get_bounds},
    {BUILTIN_SPRITE_METHOD, "localToGlobal", sprite_local_to_global},
    {BUILTIN_SPRITE_METHOD, "globalToLocal", sprite_global_to_local},
    {BUILTIN_SPRITE_METHOD, "startDrag", sprite_start_drag},
    {BUILTIN_SPRITE_METHOD, "stopDrag", sprite_stop_drag},
    {BUILTIN_SPRITE_METHOD, "loadMovie", sprite_load_movie},
    {BUILTIN_SPRITE_METHOD, "unloadMovie", sprite_unload_movie},
    {BUILTIN_SPRITE_METHOD, "getNextHighestDepth", sprite_get_next_highest_depth},
    {BUILTIN_SPRITE_METHOD, "getInstanceAtDepth", sprite_get_instance_at_depth},
    {BUILTIN_SPRITE_METHOD, "createTextField", sprite_create_text_field},
    {BUILTIN_SPRITE_METHOD, "attachMovie", sprite_attach_movie},
    {BUILTIN_SPRITE_METHOD, "beginFill", sprite_begin_fill},
    {BUILTIN_SPRITE_METHOD, "endFill", sprite_end_fill},
    {BUILTIN_SPRITE_METHOD, "lineTo", sprite_line_to},
    {BUILTIN_SPRITE_METHOD, "moveTo", sprite_move_to},
    {BUILTIN_SPRITE_METHOD, "curveTo", sprite_curve_to},
    {BUILTIN_SPRITE_METHOD, "clear", sprite_clear},
    {BUILTIN_SPRITE_METHOD, "lineStyle", sprite_line_style},
    {BUILTIN_SPRITE_METHOD, "setFPS", sprite_set_fps},
    {BUILTIN_SPRITE_METHOD, "addFrameScript", sprite_add_frame_script},
    {BUILTIN_EDIT_TEXT_METHOD, "setTextFormat", as_textfield_settextformat},
    {BUILTIN_EDIT_TEXT_METHOD, "getTextFormat", as_textfield_gettextformat},
    {BUILTIN_ARRAY_METHOD, "toString", as_array_to_string},
    {BUILTIN_ARRAY_METHOD, "push", as_array_push},
    {BUILTIN_ARRAY_METHOD, "pop", as_array_pop},
    {BUILTIN_ARRAY_METHOD, "concat", as_array_concat},
    {BUILTIN_ARRAY_METHOD, "join", as_array_join},
    {BUILTIN_ARRAY_METHOD, "reverse", as_array_reverse},
    {BUILTIN_ARRAY_METHOD, "sort", as_array_sort},
    {BUILTIN_ARRAY_METHOD, "shift", as_array_shift},
    {BUILTIN_ARRAY_METHOD, "unshift", as_array_unshift},
    {BUILTIN_ARRAY_METHOD, "slice", as_array_slice},
    {BUILTIN_ARRAY_METHOD, "splice", as_array_splice},
    {BUILTIN_ARRAY_METHOD, "length", as_array_length, true},
};

// Adds the rows of one table, or of the whole list when only_table is negative. Filtering skips
// rows but never reorders them, so a table filled alone gets its methods in the same relative
// order as in a full run. With BUILTIN_FUNCTION_METHOD, for example, the loop passes over the
// Object, Number, Boolean and String rows and adds just "call".
void register_rows(int only_table) {
    for (const builtin_method& m : s_builtin_methods)
        if (only_table < 0 || m.table == only_table) {
            // Applies to the "length" rows of String and Array, which a script reads as a value
            // instead of calling. A row that leaves the flag out gets the default false and
            // becomes an ordinary method.
            if (m.is_property)
                add_builtin_property(m.table, m.name, m.fn);
            else
                add_builtin_method(m.table, m.name, m.fn);
        }
}

} // namespace

// Takes no player and keeps no state here, so it runs again with every build_global_object and
// simply sets the same hooks to the same functions.
void register_script_classes() {
    set_array_maker(make_script_array);
    set_builtin_constructor(CTOR_BOOLEAN, as_global_boolean);
    set_builtin_constructor(CTOR_NUMBER, as_global_number);
    set_builtin_constructor(CTOR_STRING, as_global_string);
}

// The hooks are installed before the player is examined, so they are in place even when p is null
// or has no global object; in that case nothing else happens. The start time and the mark are set
// before the first maker runs, so a maker that asks the player or the global object for them finds
// the new values.
void build_global_object(player* p) {
    register_script_classes();
    as_object* global = p ? p->get_global() : nullptr;
    if (!global) return;
    p->set_start_time(rt_timer::get_ticks());
    global->set_mark(p->get_current_mark());
    int entries = global->get_members() ? global->get_members()->entry_count() : 0;
    // Reserves one and a half times the larger of 32 and the present entry count. An empty global
    // object gets 32 * 3 / 2 = 48, which covers the 29 rows of the table; one that already holds
    // 40 entries gets 60.
    global->reserve_members((entries > 32 ? entries : 32) * 3 / 2);
    // Each value is made and added before the next maker runs, so a maker can rely on members from
    // earlier rows but not on those from later ones. Moving a row changes both the member order
    // and what its maker can find.
    for (const global_member& m : s_global_members) global->builtin_member(rt_string(m.name), m.make(p));
}

// Minus one is no table number; being negative, it selects the whole list.
void register_builtin_methods() { register_rows(-1); }

// Fills the Object table alone, leaving the other tables as they are.
void register_object_methods() { register_rows(BUILTIN_OBJECT_METHOD); }

void register_function_methods() { register_rows(BUILTIN_FUNCTION_METHOD); }

void clear_method_tables() {
    // The method tables are emptied first, while the string table still holds its strings. Neither
    // step is tied to a player, so both affect the whole process.
    clear_native_tables();
    get_global_string_table()->clear();
}

} // namespace swfplayer
