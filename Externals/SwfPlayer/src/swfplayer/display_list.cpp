/*
 * Keeps a list of characters in depth order, using a binary search where a depth is given and a
 * pointer scan where a character is given. Adding, removing and advancing can run scripts that
 * change the same list, so the code holds a counted reference to the character at work, looks
 * indices up again, or walks a copy on the player's scratch stack. Changes to the entries or their
 * order move the shared generation count through touch(), which tells holders of earlier path
 * lookups that these are out of date. Drawing walks the entries in list order, because masks
 * depend on it.
 */
#include "swfplayer/display_list.h"

#include "swfplayer/character.h"
#include "swfplayer/event_id.h"
#include "swfplayer/filter.h"
#include "swfplayer/log.h"
#include "swfplayer/lookup_generation.h"
#include "swfplayer/player.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/root.h"
#include "swfplayer/swf_types.h"

#include <cstdio>
#include <cstring>

namespace swfplayer {

namespace {

// Points the character at the record (or the shared identity), marking it stale only when the
// pointer changes.
void point_matrix(character* ch, const matrix* m) {
    const matrix* target = m ? m : &matrix::identity;
    if (&ch->get_matrix() != target) ch->set_matrix_ptr(target);
}

// The test compares addresses, not contents: an equal transform stored in another record still
// counts as a change.
void point_cxform(character* ch, const cxform* cx) {
    const cxform* target = cx ? cx : &cxform::identity;
    if (&ch->get_cxform() != target) ch->set_cxform_ptr(target);
}

void point_effect(character* ch, const effect* e) {
    const effect* target = e ? e : &effect::identity;
    if (&ch->get_effect() != target) ch->set_effect_ptr(target);
}

// A character without a root has no listener set, so both callers test the result before using it.
listener* key_listeners_of(character* ch) {
    root* r = ch->get_root();
    return r ? &r->get_key_listeners() : nullptr;
}

} // namespace

// Binary search that needs the entries sorted by depth. With depths 1, 3, 3, 5, asking for 3 gives
// index 1, the first of the equals, and asking for 6 gives 4, which is the size and not a valid
// index.
int display_list::find_lower_bound(int depth) const {
    int low = 0, high = m_entries.size();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (m_entries[mid]->get_depth() < depth)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

character* display_list::get_character_at_depth(int depth) const {
    const int i = find_lower_bound(depth);
    return i < m_entries.size() && m_entries[i]->get_depth() == depth ? m_entries[i].get_ptr() : nullptr;
}

void display_list::add_display_object(character* ch, int depth, bool replace, const cxform* cx, const matrix* m,
                                      const effect* e, float ratio, int clip_depth) {
    if (!ch) return;
    // Keeps the character alive through the removal below, which runs event handlers before the
    // list has taken its own reference.
    smart_ptr<character> hold(ch);
    int index = find_lower_bound(depth);
    if (replace && index < m_entries.size() && m_entries[index]->get_depth() == depth) {
        remove(index);
        // The removal may have run scripts that added or removed entries, so the old index can't
        // be reused.
        index = find_lower_bound(depth);
    }

    ch->set_depth(depth);
    point_cxform(ch, cx);
    point_matrix(ch, m);
    ch->set_ratio(ratio);
    ch->set_clip_depth(clip_depth);
    point_effect(ch, e);

    // Grows the list by one and shifts the tail up to open the slot. Inserting depth 3 into 1, 3,
    // 5 shifts 5 and the old 3, and the new character lands at index 1, in front of its equal.
    m_entries.push_back(nullptr);
    for (int i = m_entries.size() - 1; i > index; i--) m_entries[i] = std::move(m_entries[i - 1]);
    m_entries[index] = hold;
    touch();

    const rt_string& name = ch->get_name();
    // The first character to take a name keeps it in the index; a later one with the same name is
    // listed but not indexed.
    if (!name.empty() && !m_names.contains(rt_stringi(name))) {
        m_names.add(rt_stringi(name), ch);
        invalidate_lookups();
    }

    // Runs once the character is listed and indexed, so scripts started here can already find it
    // by depth or name.
    ch->execute_frame_tags(0, false);
    if (ch->has_key_press_handler())
        if (listener* keys = key_listeners_of(ch)) keys->add(ch);
}

void display_list::move_display_object(int depth, const cxform* cx, const matrix* m, const effect* e, float ratio) {
    if (m_entries.size() == 0) {
        log_error("error: move_display_object() -- no objects on display list\n");
        return;
    }
    const int index = find_lower_bound(depth);
    // A depth above every entry returns without a message, while a gap between entries is logged
    // below.
    if (index >= m_entries.size()) return;
    character* ch = m_entries[index].get_ptr();
    if (ch->get_depth() != depth) {
        log_error("error: move_display_object() -- no object at depth %d\n", depth);
        return;
    }
    if (!ch->accepts_timeline_moves()) return;
    if (cx) point_cxform(ch, cx);
    if (m) point_matrix(ch, m);
    if (e) point_effect(ch, e);
    ch->set_ratio(ratio);
}

void display_list::replace_display_object(character* ch, int depth, const cxform* cx, const matrix* m,
                                          const effect* e, float ratio, int clip_depth) {
    // With nothing to replace this becomes a plain add, and a null new character ends there
    // without touching the list.
    character* old = get_character_at_depth(depth);
    if (!old || !ch) {
        add_display_object(ch, depth, true, cx, m, e, ratio, clip_depth);
        return;
    }
    // The old values, and whether each lived in the old character's own record.
    const character_custom* custom = old->get_custom();
    // Taken before the add, because the removal inside it runs events on the old character and may
    // hand it back to its pool, after which its values can't be relied on.
    const matrix old_matrix = old->get_matrix();
    const cxform old_cxform = old->get_cxform();
    const effect old_effect = old->get_effect();
    // An address inside the old character's custom record means the value belongs to that
    // character, so the new one gets a copy. Any other address is shared data, and pointing at it
    // again is enough.
    const bool own_matrix = custom && &old->get_matrix() == &custom->m_matrix;
    const bool own_cxform = custom && &old->get_cxform() == &custom->m_cxform;
    const bool own_effect = custom && &old->get_effect() == &custom->m_effect;
    const matrix* shared_matrix = &old->get_matrix();
    const cxform* shared_cxform = &old->get_cxform();
    const effect* shared_effect = &old->get_effect();

    add_display_object(ch, depth, true, cx, m, e, ratio, clip_depth);

    if (!m) {
        if (own_matrix)
            ch->set_matrix(old_matrix);
        else
            point_matrix(ch, shared_matrix);
    }
    if (!cx) {
        if (own_cxform)
            ch->set_cxform(old_cxform);
        else
            point_cxform(ch, shared_cxform);
    }
    if (!e) {
        if (own_effect)
            ch->set_effect(old_effect);
        else
            point_effect(ch, shared_effect);
    }
}

void display_list::remove_display_object(int depth, int id) {
    int index = find_lower_bound(depth);
    if (index >= m_entries.size() || m_entries[index]->get_depth() != depth) return;
    if (id == -1) {
        remove(index);
        return;
    }
    // Entries with equal depth sit side by side, so the scan ends at the first different depth.
    for (; index < m_entries.size() && m_entries[index]->get_depth() == depth; index++) {
        if (m_entries[index]->get_id() == id) {
            remove(index);
            return;
        }
    }
    log_error("remove_display_object: no character at depth %d with id %d\n", depth, id);
}

void display_list::remove(int index) {
    if (index < 0 || index >= m_entries.size()) return;
    // Holds the character until the end of the procedure, past the point where the list drops its
    // own reference.
    smart_ptr<character> ch(m_entries[index]);
    ch->clear_children();
    // Both events are sent while the character is still in the list and the name index, so their
    // handlers can still look it up.
    ch->handle_event(event_id(event_id::KILLFOCUS));
    ch->handle_event(event_id(event_id::UNLOAD));
    ch->set_depth(0);
    if (listener* keys = key_listeners_of(ch.get_ptr())) keys->remove(ch.get_ptr());
    // The index may hold another character under this name, and that one must keep its place, so
    // the pointer is compared before the name is dropped.
    if (character* const* indexed = m_names.find_value(rt_stringi(ch->get_name())))
        if (*indexed == ch.get_ptr()) {
            m_names.remove(rt_stringi(ch->get_name()));
            invalidate_lookups();
        }

    // Scripts run by the events may have moved the entry.
    for (int i = 0; i < m_entries.size(); i++) {
        if (m_entries[i].get_ptr() == ch.get_ptr()) {
            m_entries.remove(i);
            touch();
            break;
        }
    }
    // Only this procedure holds it now (the list's reference is gone): back to its pool.
    if (ch->get_ref_count() <= 2) {
        if (player* p = ch->get_player()) p->release_instance(ch.get_ptr());
    }
}

void display_list::remove(character* ch) {
    for (int i = 0; i < m_entries.size(); i++) {
        if (m_entries[i].get_ptr() == ch) {
            remove(i);
            return;
        }
    }
}

void display_list::remove_all_except(const array<int>& depths) {
    // The index moves on only past a kept entry, since after a removal the next entry slides into
    // the same place. An empty depth array removes everything.
    for (int i = 0; i < m_entries.size();) {
        bool keep = false;
        for (int d : depths) keep = keep || m_entries[i]->get_depth() == d;
        if (keep)
            i++;
        else
            remove(i);
    }
}

// Takes the front entry each time and reads the size again, so entries that scripts drop or add
// during a removal are accounted for.
void display_list::clear() {
    while (m_entries.size() > 0) remove(0);
}

void display_list::swap_characters(character* a, character* b) {
    if (a == b) return;
    int ia = -1, ib = -1;
    for (int i = 0; i < m_entries.size(); i++) {
        if (m_entries[i].get_ptr() == a) ia = i;
        if (m_entries[i].get_ptr() == b) ib = i;
    }
    // Both characters must be in this list, otherwise nothing moves.
    if (ia < 0 || ib < 0) return;
    smart_ptr<character> t(std::move(m_entries[ia]));
    m_entries[ia] = std::move(m_entries[ib]);
    m_entries[ib] = std::move(t);
    touch();
}

void display_list::change_depth(character* ch, int new_depth) {
    int from = -1;
    for (int i = 0; i < m_entries.size() && from < 0; i++)
        if (m_entries[i].get_ptr() == ch) from = i;
    if (from < 0) return;
    // The list may have held the last reference, so this one keeps the character alive between
    // taking it out and putting it back.
    smart_ptr<character> hold(m_entries[from]);
    m_entries.remove(from);
    ch->set_depth(new_depth);
    // Searched after the entry is out, so the remaining entries are sorted. Moving depth 1 to 5 in
    // 1, 4, 7 leaves 4, 7, finds index 1 and gives 4, 5, 7.
    const int index = find_lower_bound(new_depth);
    m_entries.push_back(nullptr);
    for (int i = m_entries.size() - 1; i > index; i--) m_entries[i] = std::move(m_entries[i - 1]);
    m_entries[index] = hold;
    touch();
}

int display_list::get_next_highest_depth() const {
    if (m_entries.size() == 0) return 16384;
    // The last entry has the highest depth because the list is sorted. A highest depth of 20 gives
    // 16384, and 20000 gives 20001.
    const int highest = m_entries.back()->get_depth();
    return (highest > 16383 ? highest : 16383) + 1;
}

character* display_list::find_by_name(const rt_string& name) const {
    character* const* found = m_names.find_value_as(name);
    return found ? *found : nullptr;
}

// Scans from the lowest depth with letter case significant, so among equal names the lowest
// character wins, whether or not it is the one indexed.
character* display_list::find_by_exact_name(const rt_string& name) const {
    for (const smart_ptr<character>& ch : m_entries)
        if (std::strcmp(ch->get_name().c_str(), name.c_str()) == 0) return ch.get_ptr();
    return nullptr;
}

int display_list::push_entries() {
    if (m_entries.size() == 0) return 0;
    player* p = m_entries[0]->get_player();
    if (!p) return 0;
    // Pushed from the back so that popping returns the lowest depth first.
    for (int i = m_entries.size() - 1; i >= 0; i--) p->push_scratch(m_entries[i].get_ptr());
    return m_entries.size();
}

bool display_list::advance(float delta_seconds) {
    // The player is taken from the first entry, as in push_entries(). When it is null the count is
    // 0 and the loop below doesn't run.
    player* p = m_entries.size() > 0 ? m_entries[0]->get_player() : nullptr;
    const int count = push_entries();
    bool needed = false;
    for (int i = 0; i < count; i++) {
        // Each pushed entry is popped even when it is then skipped, which leaves the stack level
        // for an outer list that is still walking its own entries.
        smart_ptr<character> ch = p->pop_scratch();
        if (!ch || !ch->get_need_advance()) continue;
        ch->advance(delta_seconds);
        // Asked again after advancing, since the advance itself may have ended the need.
        needed = needed || ch->get_need_advance();
    }
    return needed;
}

void display_list::construct_registered_classes() {
    player* p = m_entries.size() > 0 ? m_entries[0]->get_player() : nullptr;
    const int count = push_entries();
    for (int i = 0; i < count; i++)
        if (smart_ptr<character> ch = p->pop_scratch()) ch->construct_registered_classes();
}

void display_list::forget_references(as_visited_set* visited, as_object* target) {
    for (const smart_ptr<character>& ch : m_entries)
        if (ch && ch.get_ptr() != target) ch->forget_references(visited, target);
}

void display_list::mark_reachable() {
    for (const smart_ptr<character>& ch : m_entries)
        if (ch) ch->mark_reachable();
}

void display_list::display() {
    render_handler* r = get_render_handler();
    bool mask_active = false;
    int mask_clip_depth = 0;
    for (int i = 0; i < m_entries.size(); i++) {
        character* ch = m_entries[i].get_ptr();
        const cxform& cx = ch->get_cxform();
        if (!ch->get_visible() || (cx.m_[3][0] == 0 && cx.m_[3][1] == 0)) continue;
        // Closed by the first drawn character above the clip depth. A mask at depth 3 with clip
        // depth 10 covers depths 4 to 10, and a character at 11 switches it off; skipped
        // characters don't close it.
        if (mask_active && ch->get_depth() > mask_clip_depth) {
            if (r) r->disable_mask();
            mask_active = false;
        }
        const bool is_mask = ch->get_clip_depth() > 0;
        int blend_mode = -1;
        if (is_mask) {
            player* p = ch->get_player();
            // Read before the mask is submitted and set again afterwards, so drawing the mask's
            // shape doesn't change the blend mode for what follows.
            blend_mode = p ? p->get_blend_mode() : -1;
            if (r) r->begin_submit_mask();
        }
        ch->display();
        if (is_mask) {
            if (r) r->end_submit_mask();
            mask_clip_depth = ch->get_clip_depth();
            if (blend_mode >= 0 && r) r->set_blend_mode(blend_mode);
            mask_active = true;
        }
    }
    // Covers a mask whose range reaches past the last drawn character, so that it doesn't leak
    // into whatever is drawn next.
    if (mask_active && r) r->disable_mask();
}

void display_list::dump(rt_string& indent) const {
    indent += "  ";
    std::printf("%s*** displaylist ***\n", indent.c_str());
    for (const smart_ptr<character>& ch : m_entries) {
        if (ch->get_name().empty())
            std::printf("%s<noname>\n", indent.c_str());
        else
            std::printf("%s%s\n", indent.c_str(), ch->get_name().c_str());
    }
    // Takes back the two spaces added above, so the caller's indent is unchanged.
    indent.resize(indent.length() - 2);
}

} // namespace swfplayer
