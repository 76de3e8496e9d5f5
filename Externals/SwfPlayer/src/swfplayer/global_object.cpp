#include "swfplayer/global_object.h"

#include "swfplayer/as_function.h"
#include "swfplayer/as_interpreter.h"
#include "swfplayer/as_native.h"
#include "swfplayer/as_object.h"
#include "swfplayer/player.h"
#include "swfplayer/rt_timer.h"
#include "swfplayer/string_table.h"
#include "swfplayer/text_classes.h"

namespace swfplayer {

namespace {

template <as_c_function_ptr F>
as_value native(player*) {
    as_value v;
    v.set_native_function(F);
    return v;
}

as_value selection_object(player* p) {
    smart_ptr<as_selection> selection(new as_selection(p));
    return as_value(selection.get_ptr());
}

as_value version_text(player* p) {
    as_value v;
    v.set_string_copy(*intern_string(p, rt_string("swfPlayer")));
    return v;
}

struct global_member {
    const char* name;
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
    {"TextField", native<as_global_textfield_ctor>},
    {"TextFormat", native<as_global_textformat_ctor>},
    {"Date", native<as_global_date_ctor>},
    {"Selection", selection_object},
    {"ASSetPropFlags", native<as_global_assetpropflags>},
    {"NetStream", native<as_global_netstream_ctor>},
    {"NetConnection", native<as_global_netconnection_ctor>},
    {"getVersion", native<as_global_get_version>},
    {"$version", version_text},
    {"getActiveController", native<as_global_get_active_controller>},
};

struct builtin_method {
    int table;
    const char* name;
    as_c_function_ptr fn;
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
    {BUILTIN_FUNCTION_METHOD, "call", function_call},
    {BUILTIN_EDIT_TEXT_METHOD, "setTextFormat", as_textfield_settextformat},
    {BUILTIN_EDIT_TEXT_METHOD, "getTextFormat", as_textfield_gettextformat},
};

void register_rows(int only_table) {
    for (const builtin_method& m : s_builtin_methods)
        if (only_table < 0 || m.table == only_table) add_builtin_method(m.table, m.name, m.fn);
}

} // namespace

void build_global_object(player* p) {
    as_object* global = p ? p->get_global() : nullptr;
    if (!global) return;
    p->set_start_time(rt_timer::get_ticks());
    global->set_mark(p->get_current_mark());
    int entries = global->get_members() ? global->get_members()->entry_count() : 0;
    global->reserve_members((entries > 32 ? entries : 32) * 3 / 2);
    for (const global_member& m : s_global_members) global->builtin_member(rt_string(m.name), m.make(p));
}

void register_builtin_methods() { register_rows(-1); }

void register_object_methods() { register_rows(BUILTIN_OBJECT_METHOD); }

void register_function_methods() { register_rows(BUILTIN_FUNCTION_METHOD); }

void clear_method_tables() {
    clear_native_tables();
    get_global_string_table()->clear();
}

} // namespace swfplayer
