/*
 * Gives scripts a Sound object whose methods pass one sound id on to the handler that
 * get_sound_handler returns. The constructor function may tie the object to a clip; attachSound or
 * loadSound then sets m_sound_id, which start, stop, setVolume and the position getter hand over.
 * m_owns_sound records where the id came from: a loaded sound is deleted when it is replaced or
 * the object dies, while an exported sample's id is merely borrowed. The handler is fetched anew
 * on every call and may be null.
 */
#include "swfplayer/as_sound.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_mcloader.h"
#include "swfplayer/character.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/script_limits.h"
#include "swfplayer/sound_handler.h"
#include "swfplayer/sound_sample.h"

namespace swfplayer {

namespace {

// Methods called on anything but a Sound do nothing.
as_sound* sound_of(const fn_call& fn) {
    as_object* obj = fn.this_ptr;
    return obj && obj->is(AS_SOUND) ? static_cast<as_sound*>(obj) : nullptr;
}

// Reads both the id and the ownership flag, so it has to run before either is overwritten. It
// leaves the fields as they are; the caller resets them.
void drop_owned_sound(as_sound* s, sound_handler* h) {
    if (s->m_owns_sound && s->m_sound_id >= 0 && h) h->delete_sound(s->m_sound_id);
}

} // namespace

as_sound::as_sound(player* p) : as_object(p) {
    struct method {
        const char* name;
        as_c_function_ptr fn;
    };
    static const method methods[] = {
        {"attachSound", as_sound_attach}, {"start", as_sound_start},         {"stop", as_sound_stop},
        {"setVolume", as_sound_volume},   {"loadSound", as_sound_load},
    };
    for (const method& m : methods) {
        as_value v;
        v.set_native_function(m.fn);
        builtin_member(*intern_string(p, rt_string(m.name)), v);
    }
    // The undefined second value leaves the property without a setter function, so
    // as_property::set ignores assignments to position.
    as_value getter;
    getter.set_native_function(as_sound_position);
    builtin_member(*intern_string(p, rt_string("position")), as_value(getter, as_value()));
}

as_sound::~as_sound() {
    drop_owned_sound(this, get_sound_handler());
    m_sound_id = -1;
    m_owns_sound = false;
    m_target = nullptr;
}

void as_global_sound_ctor(const fn_call& fn) {
    // The smart pointer holds the new object until fn.result has taken its own reference.
    smart_ptr<as_sound> s(new as_sound(fn.env ? fn.env->get_player() : nullptr));
    if (fn.nargs > 0 && fn.env) {
        as_object* target = fn.env->find_target(fn.arg(0));
        // Any other kind of target leaves m_target null, and attachSound then looks in the
        // environment's target clip.
        if (target && target->is(AS_CHARACTER)) s->m_target = static_cast<character*>(target);
    }
    fn.result->set_as_object(s.get_ptr());
}

void as_sound_attach(const fn_call& fn) {
    as_sound* s = sound_of(fn);
    if (!s) return;
    if (fn.nargs < 1) {
        log_error("attach sound needs one argument\n");
        return;
    }
    character* clip = s->m_target.get_ptr();
    if (!clip && fn.env) clip = fn.env->get_target();
    if (!clip) return;
    rt_string scratch;
    character_def* res = clip->find_exported_resource(fn.arg(0).convert_to_string(scratch));
    if (!res) return;
    if (!res->is(AS_SOUND_SAMPLE)) {
        log_error("sound sample is NULL\n");
        return;
    }
    // Reached after the checks above, so a failed attach keeps the previous sound and its
    // ownership.
    drop_owned_sound(s, get_sound_handler());
    s->m_sound_id = static_cast<sound_sample*>(res)->get_sound_id();
    s->m_owns_sound = false;
}

void as_sound_start(const fn_call& fn) {
    as_sound* s = sound_of(fn);
    sound_handler* h = get_sound_handler();
    if (!s || !h) return;
    // The loop count is the second argument; the first is not read. start(0, 3) passes 3, start()
    // passes 0.
    const int loops = fn.nargs >= 2 ? to_int32(fn.arg(1).to_number()) : 0;
    h->play_sound(s->m_sound_id, loops);
}

void as_sound_stop(const fn_call& fn) {
    as_sound* s = sound_of(fn);
    sound_handler* h = get_sound_handler();
    if (s && h) h->stop_sound(s->m_sound_id);
}

void as_sound_volume(const fn_call& fn) {
    as_sound* s = sound_of(fn);
    if (!s) return;
    if (fn.nargs < 1) {
        log_error("set volume of sound needs one argument\n");
        return;
    }
    const int volume = to_int32(fn.arg(0).to_number());
    // Out-of-range volumes are ignored rather than clamped: 150 leaves the volume as it was.
    if (volume < 0 || volume > 100) return;
    if (sound_handler* h = get_sound_handler()) h->set_volume(s->m_sound_id, volume);
}

void as_sound_load(const fn_call& fn) {
    as_sound* s = sound_of(fn);
    sound_handler* h = get_sound_handler();
    if (!s || !h || fn.nargs < 2) return;
    rt_string path, scratch;
    if (!content_path(s->get_player(), fn.arg(0).convert_to_string(scratch).c_str(), &path)) return;
    // The new sound is loaded before the old one is dropped, so a negative id leaves the previous
    // sound in place.
    const int id = h->load_sound(path.c_str());
    if (id < 0) return;
    drop_owned_sound(s, h);
    s->m_sound_id = id;
    s->m_owns_sound = true;
}

void as_sound_position(const fn_call& fn) {
    as_sound* s = sound_of(fn);
    sound_handler* h = get_sound_handler();
    if (s && h) fn.result->set_double(h->get_position(s->m_sound_id));
}

} // namespace swfplayer
