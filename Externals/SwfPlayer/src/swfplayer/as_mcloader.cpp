/*
 * Runs script-driven movie loads as a queue, one record per load. loadClip checks the path,
 * creates the movie definition and appends a record; the loader's advance later replaces the
 * target clip, sends the events and drops the record once its bytes are in. addListener is what
 * puts the loader on its root's advance list, and advance takes it off again when the queue is
 * empty. Listeners run between these steps and may change the queue, so advance works on copies
 * and compares serial numbers before it writes back or removes.
 */
#include "swfplayer/as_mcloader.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/character.h"
#include "swfplayer/event_id.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_instance.h"

namespace swfplayer {

namespace {

// Null unless this is a loader; the class id is tested before the cast because script can call
// these functions on other objects.
as_mcloader* loader_of(const fn_call& fn) {
    as_object* obj = fn.this_ptr;
    return obj && obj->is(AS_MOVIECLIP_LOADER) ? static_cast<as_mcloader*>(obj) : nullptr;
}

player* player_of(const fn_call& fn, as_object* fallback) {
    player* p = fn.env ? fn.env->get_player() : nullptr;
    return p ? p : (fallback ? fallback->get_player() : nullptr);
}

// The event carries the address of args, so the array must stay alive and unchanged until every
// listener has returned.
void notify(listener& listeners, int event, const array<as_value>& args) {
    listeners.notify(event_id(static_cast<std::uint8_t>(event), 0, &args));
}

} // namespace

// On refusal out is left as it was. A null url counts as empty text, and without a player the
// prefix is empty. No separator is added: directory "movies/" and "a.swf" give "movies/a.swf".
bool content_path(player* p, const char* url, rt_string* out) {
    const char* text = url ? url : "";
    if (!player::accepts_content_path(text)) return false;
    *out = p ? p->get_working_directory() : "";
    *out += text;
    return true;
}

as_mcloader::as_mcloader(player* p) : as_object(p) {
    struct method {
        const char* name;
        as_c_function_ptr fn;
    };
    static const method methods[] = {
        {"addListener", as_mcloader_addlistener},   {"removeListener", as_mcloader_removelistener},
        {"loadClip", as_mcloader_loadclip},         {"unloadClip", as_mcloader_unloadclip},
        {"getProgress", as_mcloader_getprogress},
    };
    for (const method& m : methods) {
        as_value v;
        v.set_native_function(m.fn);
        builtin_member(*intern_string(p, rt_string(m.name)), v);
    }
}

as_mcloader::~as_mcloader() { m_pending.clear(); }

void as_mcloader::advance(float) {
    // Leaving the advance list or running a listener may drop the last outside reference, so the
    // loader holds itself until the end.
    smart_ptr<as_mcloader> hold(this);
    if (m_pending.empty()) {
        if (root* r = get_root()) r->get_advance_listeners().remove(this);
        return;
    }
    for (int i = 0; i < m_pending.size();) {
        // A copy: the listeners may load or unload meanwhile.
        load_record record = m_pending[i];
        array<as_value> args;
        args.push_back(as_value(static_cast<as_object*>(record.m_instance.get_ptr())));
        movie_def_impl* def = static_cast<movie_def_impl*>(record.m_def.get_ptr());
        // Waits until the first frame has loaded. m_made lets the replacement and onLoadInit
        // happen once per record, though this loop sees the record on every advance.
        if (def->get_loading_frame() >= 1 && !record.m_made) {
            record.m_made = true;
            // The target is held weakly, so it may be gone by now; the events are still sent, but
            // nothing is replaced.
            if (smart_ptr<character> target = record.m_target.get_ptr())
                record.m_instance = target->replace_me(static_cast<movie_definition_sub*>(def));
            // record is a copy, so the change must go back to the queued entry, provided the entry
            // at i is still the same load.
            if (i < m_pending.size() && m_pending[i].m_serial == record.m_serial) {
                m_pending[i].m_made = true;
                m_pending[i].m_instance = record.m_instance;
            }
            notify(m_listeners, event_id::LOAD_INIT, args);
        }
        const int loaded = def->loaded_bytes();
        const int total = def->total_bytes();
        args.push_back(as_value(static_cast<double>(loaded)));
        args.push_back(as_value(static_cast<double>(total)));
        notify(m_listeners, event_id::LOAD_PROGRESS, args);
        // 300 of 1000 bytes keeps the record for the next advance; 1000 of 1000, or a total of 0,
        // completes it now.
        if (loaded < total) {
            i++;
            continue;
        }
        notify(m_listeners, event_id::LOAD_COMPLETE, args);
        // i stays put after a removal because the next record has moved into this slot.
        if (i < m_pending.size() && m_pending[i].m_serial == record.m_serial) m_pending.remove(i);
    }
}

void as_global_mcloader_ctor(const fn_call& fn) {
    smart_ptr<as_mcloader> loader(new as_mcloader(player_of(fn, nullptr)));
    fn.result->set_as_object(loader.get_ptr());
}

void as_mcloader_addlistener(const fn_call& fn) {
    as_mcloader* loader = loader_of(fn);
    if (!loader || fn.nargs != 1) {
        fn.result->set_bool(false);
        return;
    }
    loader->get_listeners().add(fn.arg(0).to_object());
    if (root* r = loader->get_root()) r->get_advance_listeners().add(loader);
    fn.result->set_bool(true);
}

void as_mcloader_removelistener(const fn_call& fn) {
    as_mcloader* loader = loader_of(fn);
    if (!loader || fn.nargs != 1) {
        fn.result->set_bool(false);
        return;
    }
    loader->get_listeners().remove(fn.arg(0).to_object());
    fn.result->set_bool(true);
}

void as_mcloader_loadclip(const fn_call& fn) {
    fn.result->set_bool(false);
    smart_ptr<as_mcloader> loader(loader_of(fn));
    if (!loader || fn.nargs != 2) return;
    player* p = player_of(fn, loader.get_ptr());
    array<as_value> args;
    // The first event argument is the clip, which does not exist yet, so it is sent as undefined.
    args.push_back(as_value());

    rt_string path;
    movie_definition_sub* def = nullptr;
    rt_string scratch;
    if (p && content_path(p, fn.arg(0).convert_to_string(scratch).c_str(), &path)) def = p->create_movie(path.c_str());
    // Only a SWF movie definition with its movie header can be advanced and placed.
    if (def && (!def->is(AS_MOVIE_DEF) || !static_cast<movie_def_impl*>(def)->has_movie_header())) def = nullptr;
    if (!def) {
        args.push_back(as_value("URLNotFound"));
        notify(loader->get_listeners(), event_id::LOAD_ERROR, args);
        return;
    }

    as_mcloader::load_record record;
    record.m_def = def;
    as_object* target = fn.env ? fn.env->find_target(fn.arg(1)) : nullptr;
    if (target && target->is(AS_CHARACTER)) record.m_target = static_cast<character*>(target);
    // Serials start at 1, so a queued record never has the default 0.
    record.m_serial = loader->next_serial();
    // Queued before onLoadStart, so a listener that starts another load gets its record placed
    // after this one.
    loader->add_pending(record);
    notify(loader->get_listeners(), event_id::LOAD_START, args);
    fn.result->set_bool(true);
}

void as_mcloader_unloadclip(const fn_call& fn) {
    if (!loader_of(fn) || fn.nargs != 1 || !fn.env) {
        fn.result->set_bool(false);
        return;
    }
    fn.env->load_file("", fn.arg(0));
    fn.result->set_bool(true);
}

void as_mcloader_getprogress(const fn_call& fn) {
    // Reads the clip passed in, not the loader, so it also answers for clips this loader did not
    // load.
    as_object* clip = fn.nargs == 1 ? fn.arg(0).to_object() : nullptr;
    if (!clip || !clip->is(AS_SPRITE)) {
        fn.result->set_null();
        return;
    }
    double loaded = 0, total = 0;
    // The clip's own definition: a loaded movie's, or a sprite's (no byte counts).
    movie_definition_sub* def = static_cast<sprite_instance*>(clip)->get_definition();
    if (def && def->is(AS_MOVIE_DEF)) {
        loaded = static_cast<movie_def_impl*>(def)->loaded_bytes();
        total = static_cast<movie_def_impl*>(def)->total_bytes();
    }
    smart_ptr<as_object> progress(new as_object(player_of(fn, clip)));
    progress->set_member("bytesLoaded", as_value(loaded));
    progress->set_member("bytesTotal", as_value(total));
    fn.result->set_as_object(progress.get_ptr());
}

} // namespace swfplayer
