/*
 * Resolves names for running script and loads content into clips. A name with a path is split by
 * parse_path and looked up on the object the path leads to; a plain name is tried on the with
 * stack, the locals and the target clip in turn, and reads go on to built-in names and the global
 * object. Locals of all running functions share one array, divided by empty-named barrier slots.
 * push_frame_barrier only counts a barrier, and add_local stores the counted ones before its new
 * slot, so code that walks the array must take both kinds into account.
 */
#include "swfplayer/as_environment.h"

#include "swfplayer/bitmap_character.h"
#include "swfplayer/bitmap_substitution.h"
#include "swfplayer/character.h"
#include "swfplayer/log.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/player.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_instance.h"

#include <cstring>

namespace swfplayer {

namespace {

// Whether a local's name is the text: names are mostly a few bytes, compared in place rather
// than by a library call.
inline bool same_name(const rt_string& name, const char* text, int length) {
    // Comparing lengths first rejects most names without touching their bytes and keeps the loop
    // below inside both texts.
    if (name.length() != length) return false;
    const char* own = name.c_str();
    if (length > 16) return std::memcmp(own, text, static_cast<std::size_t>(length)) == 0;
    for (int k = 0; k < length; k++)
        if (own[k] != text[k]) return false;
    return true;
}

bool is_standard_name(const rt_string& name, const char* standard) {
    return rt_string::stricmp(name.c_str(), standard) == 0;
}

as_object* root_movie_of(player* p) {
    root* r = p ? p->get_root() : nullptr;
    return r ? r->get_root_movie() : nullptr;
}

// The suffix must be four characters long, as the comparison starts four from the end. The text
// must be longer than that: "a.swf" matches ".swf", but ".swf" alone does not.
bool ends_with_nocase(const rt_string& text, const char* suffix) {
    int length = text.length();
    if (length <= 4) return false;
    return rt_string::stricmp(text.c_str() + length - 4, suffix) == 0;
}

// Member reads of clips by interned name, remembered with the lookup count they were taken at: the
// slot a clip's member read found, valid while nothing changed that could move or alter it.
struct member_read {
    std::uint64_t generation = 0;
    // Only compared, never followed, so an entry may outlive its clip. Being null in an unused
    // entry, it also keeps that entry from matching.
    const character* owner = nullptr;
    const rt_string* name = nullptr;
    const as_value* slot = nullptr;
};
// Must stay a power of two, because the key is masked with this number minus one to give an index
// of 0..63.
constexpr int k_member_reads = 64;
// One table per thread, so reads and updates need no lock.
thread_local member_read s_member_reads[k_member_reads];

bool read_clip_member(character* target, const rt_string& name, as_value* result) {
    // Only constant names can be told apart by address, and only sprites offer plain_member_slot;
    // all other reads take the ordinary lookup.
    if (!name.is_constant() || !target->is(AS_SPRITE)) return target->get_member(name, result);
    const std::uintptr_t key =
        (reinterpret_cast<std::uintptr_t>(&name) >> 4) ^ (reinterpret_cast<std::uintptr_t>(target) >> 6);
    member_read& read = s_member_reads[key & (k_member_reads - 1)];
    // Different pairs of clip and name can share an entry, so both are compared. The generation
    // must match before slot is followed, since an older slot may have moved or gone.
    if (read.generation == lookup_generation() && read.owner == target && read.name == &name) {
        *result = *read.slot;
        return true;
    }
    if (!target->get_member(name, result)) return false;
    // The count after the read: whatever the read itself changed is behind it.
    const std::uint64_t generation = lookup_generation();
    // The cast relies on the AS_SPRITE check above. A null slot means the member can't be
    // remembered, so the entry keeps what it had.
    if (const as_value* slot = static_cast<const sprite_instance*>(target)->plain_member_slot(name)) {
        read.generation = generation;
        read.owner = target;
        read.name = &name;
        read.slot = slot;
    }
    return true;
}

} // namespace

// What an out-of-range stack or argument access reads: a fresh undefined value each time.
as_value& as_environment::scratch_undefined() {
    // Each thread has one such value, so two references from here name the same object, and
    // whatever is written through one is wiped by the next call.
    thread_local as_value s_value;
    s_value.set_undefined();
    return s_value;
}


as_environment::as_environment(player* p) { m_player = p; }

as_environment::~as_environment() {
    m_player = nullptr;
    m_local_frames.clear();
    m_target = nullptr;
    m_local_register.clear();
    // The global registers are a fixed array that can't be cleared like the others, so their
    // values are released one by one.
    for (as_value& r : m_global_register) r.set_undefined();
    m_stack.clear();
}

as_value& as_environment::bottom(int i) {
    if (i < 0 || i >= m_stack.size()) return as_environment::scratch_undefined();
    return m_stack[i];
}

void as_environment::set_stack_size(int size) { m_stack.resize(size < 0 ? 0 : size); }

// m_target can hold any object; one that is no character counts as no target here, while
// get_target_object still returns it.
character* as_environment::get_target() const {
    as_object* target = m_target.get_ptr();
    if (target && target->is(AS_CHARACTER)) return static_cast<character*>(target);
    return nullptr;
}

void as_environment::set_target(const as_value& target, character* original_target) {
    if (target.is_string()) {
        const rt_string& path = target.to_tu_string();
        // An empty path goes back to original_target without needing a current target. A path that
        // leads to no character leaves the target as it was, as do values that are neither string
        // nor object.
        if (path.empty()) {
            set_target(original_target);
            return;
        }
        character* current = get_target();
        if (!current) return;
        as_object* found = current->find_target(path);
        if (found && found->is(AS_CHARACTER)) set_target(found);
    } else if (target.is_object()) {
        if (!get_target()) return;
        as_object* obj = target.to_object();
        if (obj && obj->is(AS_CHARACTER)) set_target(obj);
    }
}

bool as_environment::get_member(const rt_string& name, as_value* val) const {
    character* target = get_target();
    return target ? target->get_member(name, val) : false;
}

void as_environment::set_member(const rt_string& name, const as_value& val) {
    if (character* target = get_target()) target->set_member(name, val);
}

// Splits at the last colon, or at the last dot when there is no colon: "/a/b:x" gives "/a/b" and
// "x", and "a.b.c" gives "a.b" and "c". When it returns false, path and var are untouched.
bool as_environment::parse_path(const rt_string& var_path, rt_string* path, rt_string* var) {
    const char* text = var_path.c_str();
    // Most names are plain: one scan for either separator.
    if (!var_path.has_path_separator()) return false;
    int length = var_path.length();
    const char* colon = std::strrchr(text, ':');
    if (colon) {
        int at = static_cast<int>(colon - text);
        *var = rt_string(colon + 1, length - at - 1);
        int path_length = at;
        // Drops a slash just before the colon, so "/a/:x" gives the path "/a". The test at > 1
        // keeps the lone slash of "/:x", whose path would otherwise be empty.
        if (at > 1 && text[at - 1] == '/') path_length = at - 1;
        *path = rt_string(text, path_length);
        return true;
    }
    const char* dot = std::strrchr(text, '.');
    if (dot) {
        int at = static_cast<int>(dot - text);
        *var = rt_string(dot + 1, length - at - 1);
        *path = rt_string(text, at);
        return true;
    }
    return false;
}

namespace {

// A name with a path: the member of the clip (or global object) the path leads to. Out of line,
// so that a plain name's read goes straight on to the lookup.
[[gnu::noinline]] as_value path_variable(const as_environment& env, const rt_string& var_path,
                                         const with_stack& with, int* with_index) {
    rt_string path, var;
    // A separator was seen, yet the name may still not split; it is then looked up whole, as a
    // plain name.
    if (!as_environment::parse_path(var_path, &path, &var)) return env.lookup_variable(var_path, with, with_index);

    as_object* obj = nullptr;
    if (character* target = env.get_target()) obj = target->find_target(path);
    if (!obj) {
        // The global object is tried only when the target's own search finds nothing, so a clip
        // hides a global path of the same name.
        player* p = env.get_player();
        if (as_object* global = p ? p->get_global() : nullptr) obj = global->find_target(path);
    }
    as_value result;
    // When nothing is found the result stays undefined. with_index is not written for a path,
    // since no with block was involved.
    if (obj) obj->get_member(var, &result);
    return result;
}

} // namespace

as_value as_environment::get_variable(const rt_string& var_path, const with_stack& with, int* with_index) const {
    // A plain name, the common case, needs no path parts.
    if (!var_path.has_path_separator()) return lookup_variable(var_path, with, with_index);
    return path_variable(*this, var_path, with, with_index);
}

void as_environment::set_variable(const rt_string& var_path, const as_value& val, const with_stack& with) {
    rt_string path, var;
    if (!parse_path(var_path, &path, &var)) {
        assign_variable(var_path, val, with);
        return;
    }
    character* target = get_target();
    if (!target) return;
    as_object* obj = target->find_target(path);
    // Unlike a read, a write by path has no global fallback; unless the path leads to a character
    // the value is dropped.
    if (obj && obj->is(AS_CHARACTER)) obj->set_member(var, val);
}

as_value as_environment::lookup_variable(const rt_string& name, const with_stack& with, int* with_index) const {
    as_value result;
    // The innermost with block is the last entry, so it is asked first. with_index is written only
    // on a hit here, so a caller that passes it must set a starting value.
    for (int i = with.size() - 1; i >= 0; i--) {
        as_object* obj = with[i].m_object.get_ptr();
        if (obj && obj->get_member(name, &result)) {
            if (with_index) *with_index = i;
            return result;
        }
    }

    // An empty name (a frame's barrier) matches no local.
    if (const int length = name.length(); length > 0) {
        const char* text = name.c_str();
        // Goes past the barriers, so locals of the calling functions are found too, innermost
        // first; find_local can stop at a barrier instead.
        for (int i = m_local_frames.size() - 1; i >= 0; i--) {
            const local_slot& slot = m_local_frames[i];
            if (same_name(slot.m_name, text, length)) return slot.m_value;
        }
    }

    if (character* target = get_target()) {
        if (read_clip_member(target, name, &result)) return result;
    }

    player* p = get_player();
    // The built-in names come after with objects, locals and clip members, so any of those with
    // the same name hides them. They match in any capitalisation.
    if (is_standard_name(name, "this")) {
        result.set_as_object(get_target());
        return result;
    }
    if (is_standard_name(name, "_root") || is_standard_name(name, "_level0")) {
        result.set_as_object(root_movie_of(p));
        return result;
    }
    if (is_standard_name(name, "_global")) {
        result.set_as_object(p ? p->get_global() : nullptr);
        return result;
    }
    if (is_standard_name(name, "Stage")) {
        result.set_as_object(p ? p->get_stage() : nullptr);
        return result;
    }

    if (as_object* global = p ? p->get_global() : nullptr) global->get_member(name, &result);
    return result;
}

void as_environment::assign_variable(const rt_string& name, const as_value& val, const with_stack& with) {
    for (int i = with.size() - 1; i >= 0; i--) {
        as_object* obj = with[i].m_object.get_ptr();
        // The null result makes this a mere test for existence: a with object takes the value only
        // if it already has the member.
        if (obj && obj->get_member(name, nullptr)) {
            obj->set_member(name, val);
            return;
        }
    }

    for (int i = m_local_frames.size() - 1; i >= 0; i--) {
        local_slot& slot = m_local_frames[i];
        // Barrier slots are skipped rather than ending the search, so an assignment can change a
        // local of a calling function.
        if (!slot.m_name.empty() && slot.m_name == name) {
            slot.m_value = val;
            return;
        }
    }

    // The target takes the value whether or not it has such a member, so a new local is made only
    // when there is no target.
    if (character* target = get_target()) {
        target->set_member(name, val);
        return;
    }
    add_local(name, val);
}

// An object value is returned as it is and need not be a character, so callers check the class.
// Without a target even an object value gives null.
as_object* as_environment::find_target(const as_value& val) const {
    character* target = get_target();
    if (!target) return nullptr;
    if (val.is_string()) return target->find_target(val.to_tu_string());
    if (val.is_object()) return val.to_object();
    return nullptr;
}

int as_environment::find_local(const rt_string& name, bool ignore_barrier) const {
    // Counted barriers lie above all stored slots, so while one is pending the innermost function
    // has no locals and the search can end at once.
    if (m_pending_barriers > 0 && !ignore_barrier) return -1;
    const int length = name.length();
    const char* text = name.c_str();
    for (int i = m_local_frames.size() - 1; i >= 0; i--) {
        const local_slot& slot = m_local_frames[i];
        if (slot.m_name.empty()) {
            if (!ignore_barrier) return -1;
            continue;
        }
        if (same_name(slot.m_name, text, length)) return i;
    }
    return -1;
}

void as_environment::set_local(const rt_string& name, const as_value& val) {
    int index = find_local(name, false);
    if (index >= 0)
        m_local_frames[index].m_value = val;
    else
        add_local(name, val);
}

void as_environment::declare_local(const rt_string& name) {
    // A local already present in this function keeps its value; only a missing one is added, as
    // undefined.
    if (find_local(name, false) < 0) add_local(name, as_value());
}

void as_environment::add_local(const rt_string& name, const as_value& val) {
    // An empty name would read as a frame barrier; bytecode can ask for one, so it is dropped.
    if (name.empty()) return;
    // Made first: name and val may live in the locals, which storing the barriers can move.
    local_slot slot(name, val);
    // Each counted barrier becomes an empty slot, so the total size changes only by the new local:
    // 3 stored and 2 counted make 5, and afterwards 6 are stored and none counted.
    for (; m_pending_barriers > 0; m_pending_barriers--) m_local_frames.push_default();
    m_local_frames.push_back(std::move(slot));
}

character* as_environment::load_file(const char* url_text, const as_value& target_value) {
    as_object* found = find_target(target_value);
    if (!found || !found->is(AS_CHARACTER)) return nullptr;
    // Holds the target through the whole load, since removing or replacing it may drop the last
    // other reference.
    smart_ptr<character> target(static_cast<character*>(found));

    rt_string url(url_text ? url_text : "");
    // An empty url unloads: a clip with a parent is taken off the display list, while one without
    // a parent stays and only loses its children.
    if (url.empty()) {
        if (character* parent = target->get_parent())
            parent->remove_display_object(target.get_ptr());
        else
            target->clear_children();
        return nullptr;
    }

    // Movie content names files below the working directory only.
    if (!player::accepts_content_path(url.c_str())) return nullptr;
    player* p = get_player();
    rt_string full_path(p ? p->get_working_directory() : "");
    full_path += url;

    // The ending alone picks the loader, in any capitalisation. These two kinds are refused before
    // the image path below could take them.
    if (ends_with_nocase(full_path, ".3ds")) {
        log_error("swfplayer is not linked to lib3ds -- can't load 3DS file\n");
        return nullptr;
    }
    if (ends_with_nocase(full_path, ".jpg")) {
        log_error("swfplayer is not linked to jpeglib -- can't load jpeg image data!\n");
        return nullptr;
    }
    if (ends_with_nocase(full_path, ".swf")) {
        movie_definition_sub* def = p ? p->create_movie(full_path.c_str()) : nullptr;
        if (!def) return nullptr;
        return target->replace_me(def);
    }

    // Any other file is an image that takes the target's place.
    smart_ptr<character> parent(target->get_parent());
    // An image needs a parent whose display list can swap the instances, so a clip without one
    // can't be replaced this way.
    if (!parent) {
        log_error("character can't replace _root\n");
        return nullptr;
    }
    zorvik::video::ITexture* texture = nullptr;
    if (bitmap_substitution_callback callback = get_bitmap_substitution_callback())
        texture = callback(full_path.c_str(), 0, 0);
    render_handler* handler = get_render_handler();
    // Without a callback the texture is still null, so this test covers that case as well as a
    // failed lookup and an absent renderer.
    if (!texture || !handler) return nullptr;

    smart_ptr<bitmap_info> bitmap(handler->create_bitmap_info_texture(texture));
    if (!bitmap) return nullptr;
    smart_ptr<bitmap_character> def(new bitmap_character(p, bitmap.get_ptr()));
    smart_ptr<character> instance(def->create_character_instance(parent.get_ptr(), target->get_id()));
    if (!instance) return nullptr;
    rt_string name(target->get_name());
    // The new instance takes over the old name, depth, ratio and clip depth, and was created with
    // the old id, so it stands where the target stood.
    parent->replace_display_object(instance.get_ptr(), &name, target->get_depth(), nullptr, nullptr, nullptr,
                                   target->get_ratio(), target->get_clip_depth());
    // The display list holds the new instance; one it did not take dies here.
    if (instance->get_ref_count() == 1) return nullptr;
    return instance.get_ptr();
}

// Clears this context's references to obj and passes the request on to the other objects it holds,
// with visited handed along. The target is only compared, not descended into.
void as_environment::forget_references(as_visited_set* visited, as_object* obj) {
    if (m_target.get_ptr() == obj) m_target = nullptr;

    auto visit = [visited, obj](as_value& v) {
        as_object* o = v.to_object();
        if (!o) return;
        // The value is blanked in place and no slot is removed, so stack positions, register
        // numbers and local indices stay valid.
        if (o == obj)
            v.set_undefined();
        else
            o->forget_references(visited, obj);
    };
    for (local_slot& slot : m_local_frames) visit(slot.m_value);
    for (as_value& v : m_stack) visit(v);
    for (as_value& v : m_global_register) visit(v);
    for (as_value& v : m_local_register) visit(v);
}

} // namespace swfplayer
