/*
 * Plays a timeline: steps the current frame, runs its control tags against the display list, and
 * runs the script actions those tags queue. Actions wait in m_action_list until advance() reaches
 * them; goto_frame() moves them into m_goto_action_list, which the next advance() runs first.
 * Scripts can remove the very clip that runs them, so methods that call into script hold a smart
 * pointer to the clip for the duration. Clips come from the player's pool, and reset_state()
 * brings a reused one back to its starting state. The remaining methods create, copy and replace
 * children, answer script members, and handle display and mouse hits.
 */
#include "swfplayer/sprite_instance.h"

#include "swfplayer/action_buffer.h"
#include "swfplayer/as_color.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_function.h"
#include "swfplayer/as_geom.h"
#include "swfplayer/as_interpreter.h"
#include "swfplayer/as_native.h"
#include "swfplayer/canvas.h"
#include "swfplayer/event_id.h"
#include "swfplayer/execute_tag.h"
#include "swfplayer/execute_tags.h"
#include "swfplayer/log.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/player.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_definition.h"
#include "swfplayer/standard_properties.h"
#include "swfplayer/text_definition.h"

#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace swfplayer {

namespace {

// A goto run by the actions a goto queued is cut after this many passes of one advance.
constexpr int MAX_GOTO_PASSES = 12;

// Queues shorter than this run through a buffer on the stack.
constexpr int FIXED_QUEUE = 32;

// Compared without regard to case. Every name starts with the letter o, which on_set_member()
// relies on to turn away other names early.
const char* const s_mouse_handler_names[] = {"onKeyPress", "onRelease",        "onDragOver", "onDragOut",
                                             "onPress",    "onReleaseOutside", "onRollout",  "onRollover"};

// A null name stands for no name and so matches an empty one. Equal addresses settle the question
// without comparing the text.
bool same_name(const rt_string& a, const rt_string* b) {
    if (!b) return a.empty();
    return &a == b || std::strcmp(a.c_str(), b->c_str()) == 0;
}

// Bound of a character in world space: its bound (parent's space) through the parent's world matrix.
rect world_bound(character* ch) {
    rect b;
    ch->get_bound(&b);
    if (character* parent = ch->get_parent()) parent->get_world_matrix().transform(&b);
    return b;
}

} // namespace

sprite_instance::sprite_instance(player* p, movie_definition_sub* def, root* r, character* parent, int id)
    : character(p, parent, id, KIND_SPRITE), m_def(def) {
    assert(def && "m_def != NULL");
    assert(r && "m_root != NULL");
    m_root = r;
    // Needs m_def in place, because the init action record is made and sized from the definition.
    reset_state();
    if (p) {
        set_ctor(p->get_movieclip_ctor());
        p->count_clip(1);
    }
}

sprite_instance::~sprite_instance() {
    // Balances the count_clip(1) of the constructor; may_nest_under() measures the clip limit by
    // this count.
    if (player* p = get_player()) p->count_clip(-1);
    if (m_frame_scripts) {
        // The table was built by placement new in swfplayer_new() memory, so it is destroyed by
        // hand and its memory returned to swfplayer_free(). The member is cleared first, so
        // nothing reached while the scripts are released finds a half-destroyed table.
        hash<int, smart_ptr<as_object>>* scripts = m_frame_scripts;
        m_frame_scripts = nullptr;
        scripts->~hash();
        swfplayer_free(scripts);
    }
    free_init_actions();
    delete m_environment;
    m_environment = nullptr;
    m_pending_frame_script = nullptr;
    m_transform = nullptr;
    m_canvas = nullptr;
    // The queues go before the definition, because their entries point into tags which the
    // definition owns.
    m_action_list.clear();
    m_goto_action_list.clear();
    m_def = nullptr;
}

void sprite_instance::free_init_actions() {
    delete m_init_actions;
    m_init_actions = nullptr;
}

// Serves both construction and reuse from the pool. Play state 0 means playing and 1 stopped.
// Clearing m_advanced_once and m_constructed makes the next advance() construct the registered
// classes and send the load event again.
void sprite_instance::reset_state() {
    m_current_frame = 0;
    m_play_state = 0;
    m_enabled = true;
    m_has_enter_frame = false;
    m_constructed = false;
    m_advanced_once = false;
    free_init_actions();
    if (m_def && m_def->uses_init_actions()) {
        m_init_actions = new init_action_record;
        const int frames = m_def->get_frame_count();
        // One flag per frame records whether its init tags have run; a negative frame count gives
        // an empty list.
        m_init_actions->m_done.resize(frames > 0 ? frames : 0);
        for (unsigned char& done : m_init_actions->m_done) done = 0;
    }
    delete m_environment;
    m_environment = nullptr;
    m_action_list.resize(0);
    m_goto_action_list.resize(0);
    m_canvas = nullptr;
    m_transform = nullptr;
    if (m_frame_scripts) m_frame_scripts->clear();
    m_pending_frame_script = nullptr;
}

void sprite_instance::reinit_for_reuse(character* parent, int id) {
    // The base class goes first, then the clip's own state. The definition and the root stay as
    // they are; set_definition() and set_root() change those.
    character::reinit_for_reuse(parent, id);
    reset_state();
}

void sprite_instance::set_definition(character_def* def) {
    // The queues point into the old definition's tags.
    m_action_list.resize(0);
    m_goto_action_list.resize(0);
    // Null, or a definition that is not a timeline, leaves the current definition in place,
    // although the queues are already emptied.
    if (def && def->is(AS_MOVIE_DEF_SUB)) m_def = static_cast<movie_definition_sub*>(def);
}

void sprite_instance::set_root(root* r) { m_root = r; }

int sprite_instance::get_nesting_level() const {
    int level = 0;
    for (character* ch = get_parent(); ch; ch = ch->get_parent()) level++;
    return level;
}

// Called before a clip is created. The count includes the parent itself, so it is the level the
// new clip would have: a child of the root clip gets level 1. A level equal to MAX_NESTING still
// passes, while the clip limit refuses as soon as the count reaches it. Without a parent both
// tests pass.
bool sprite_instance::may_nest_under(character* parent, int id) {
    int level = 0;
    for (character* ch = parent; ch; ch = ch->get_parent()) level++;
    if (level > MAX_NESTING) {
        log_error("instance nesting limit %d reached; character %d not placed\n", MAX_NESTING, id);
        return false;
    }
    player* p = parent ? parent->get_player() : nullptr;
    if (p && p->get_clip_count() >= MAX_CLIPS) {
        log_error("movie clip limit %d reached; character %d not placed\n", MAX_CLIPS, id);
        return false;
    }
    return true;
}

void sprite_instance::mark_for_advance() {
    // The ancestors are flagged as well, so that the advance coming down from the root finds a
    // flagged clip at every level.
    for (character* ch = this; ch; ch = ch->get_parent()) ch->set_need_advance(true);
}

// Made on first use and owned by the clip. reset_state() deletes it, so a pointer to it must not
// be kept across a reuse of the clip.
as_environment* sprite_instance::get_environment() {
    if (!m_environment) {
        m_environment = new as_environment(get_player());
        m_environment->set_target(this);
    }
    return m_environment;
}

int sprite_instance::get_frame_count() const { return m_def ? m_def->get_frame_count() : 0; }

int sprite_instance::get_loaded_frames() const { return m_def ? m_def->get_loading_frame() : 0; }

// Timeline.

void sprite_instance::run_queue(array<action_buffer*>& queue) {
    // Takes no hold on the clip itself, so callers must have one: an action may remove the clip
    // while the rest of the work is still to run.
    if (queue.size() == 0) return;
    action_buffer* fixed[FIXED_QUEUE];
    array<action_buffer*> work;
    if (queue.size() < FIXED_QUEUE) work = array<action_buffer*>(fixed, FIXED_QUEUE);
    for (action_buffer* a : queue) work.push_back(a);
    // The queue is copied and emptied before the first action runs, because an action may push
    // onto this same queue. What it pushes waits there for the next call.
    queue.resize(0);
    as_environment* env = get_environment();
    for (action_buffer* a : work) a->execute(env);
}

void sprite_instance::do_actions(const array<action_buffer*>& actions) {
    // The caller's list is run in place and left as it was. The hold keeps the clip and its
    // environment alive if an action removes the clip.
    smart_ptr<sprite_instance> hold(this);
    as_environment* env = get_environment();
    for (action_buffer* a : actions) a->execute(env);
}

void sprite_instance::add_action_buffer(action_buffer* a) {
    if (a) m_action_list.push_back(a);
}

const array<action_buffer*>* sprite_instance::get_queued_init_actions() const {
    // Null when the definition uses no init actions, since the record is made for such definitions
    // only.
    return m_init_actions ? &m_init_actions->m_queue : nullptr;
}

void sprite_instance::run_queued_init_actions() {
    if (!m_init_actions) return;
    smart_ptr<sprite_instance> hold(this);
    run_queue(m_init_actions->m_queue);
}

void sprite_instance::construct_registered_classes() {
    if (m_constructed) return;
    // Set before any constructor runs, so a constructor that leads back here does not start a
    // second round. The clip's own class is constructed before those of its children.
    m_constructed = true;
    smart_ptr<sprite_instance> hold(this);
    instanciate_registered_class(m_def.get_ptr(), this);
    m_display_list.construct_registered_classes();
}

void sprite_instance::advance(float delta_seconds) {
    // One advance runs in a fixed order: construction and load event on the first call, actions
    // left by a goto, the step to the next frame with its tags, the enterFrame handler, the queued
    // frame actions, the pending frame script, and the children last.
    smart_ptr<sprite_instance> hold(this);
    if (!m_advanced_once) {
        construct_registered_classes();
        handle_event(event_id(event_id::LOAD));
    } else if (!m_visible) {
        // A hidden clip stands still with its whole subtree, but only after its first advance, so
        // construction and the load event take place even for a clip that starts hidden.
        return;
    }

    // A clip with an enterFrame handler runs it on every frame.
    m_need_advance = m_goto_action_list.size() > 0 || m_has_enter_frame;

    drag_state drag;
    get_drag_state(&drag);
    if (drag.m_character.get_ptr() == this) {
        do_mouse_drag();
        m_need_advance = true;
    }

    // An action may call goto_frame() and so refill the queue, hence the loop. Two scripts that
    // keep sending each other to new frames would never end, so after MAX_GOTO_PASSES passes the
    // remainder stays queued for the next advance.
    for (int pass = 0; m_goto_action_list.size() > 0; pass++) {
        if (pass == MAX_GOTO_PASSES) {
            log_msg("stop recursive loop gotoAndPlay/gotoAndStop (more than 10)\n");
            break;
        }
        run_queue(m_goto_action_list);
    }

    const int frame_count = get_frame_count();
    if (m_play_state == 0) {
        if (frame_count > 1) m_need_advance = true;
        const int previous = m_current_frame;
        // The first advance leaves the frame where it is; stepping starts with the second. A clip
        // of 3 frames goes 0, 1, 2, 0, while a clip of one frame wraps onto itself, so the test
        // below sees no change and its tags are not run again.
        if (m_advanced_once) {
            m_current_frame++;
            if (m_current_frame >= frame_count) m_current_frame = 0;
        }
        if (m_current_frame != previous) {
            if (m_current_frame == 0 && frame_count > 1) {
                // Children that frame 0 does not place go.
                array<int> depths;
                if (const array<execute_tag*>* tags = m_def->frame_tags(0))
                    for (execute_tag* tag : *tags)
                        depths.push_back(static_cast<int>(static_cast<unsigned>(tag->get_depth_id_of_replace_or_add_tag()) >> 16));
                // The depth sits in the upper 16 bits of each tag's key: 0x00050012 gives depth 5.
                // The unsigned shift keeps depths from 0x8000 up from turning negative. Children
                // at the listed depths survive the wrap, and the tags of frame 0 then run over
                // them.
                m_display_list.remove_all_except(depths);
            }
            execute_frame_tags(m_current_frame, false);
            m_need_advance = true;
        }
    }

    // Skipped on the first advance, which has sent the load event instead. The handler runs after
    // the new frame's tags but before the actions those tags queued.
    if (m_has_enter_frame && m_advanced_once) {
        handle_event(event_id(event_id::ENTER_FRAME));
        m_need_advance = true;
    }

    run_queue(m_action_list);
    if (m_pending_frame_script) {
        // Taken out of the member before the call, because the script may go to another frame and
        // leave a new pending script, which must not be wiped. The local smart pointer keeps the
        // function alive meanwhile.
        smart_ptr<as_object> script(m_pending_frame_script);
        m_pending_frame_script = nullptr;
        as_environment* env = get_environment();
        as_value ignored;
        swfplayer::call_method(&ignored, as_value(script.get_ptr()), env, this, 0, env->get_top_index(), "???");
    }

    // Children advance after the clip's own scripts, so those placed by this frame are included. A
    // child that still needs advancing keeps this clip active too.
    if (m_display_list.advance(delta_seconds)) m_need_advance = true;
    // Set at the end, so everything above can still tell the first advance from later ones.
    m_advanced_once = true;
}

// With state_only set, each tag runs through execute_state() in place of execute(); goto_frame()
// uses that for the frames it merely passes.
void sprite_instance::execute_frame_tags(int frame, bool state_only) {
    assert(frame >= 0 && "frame >= 0");
    assert(frame < m_def->get_frame_count() && "frame < m_def->get_frame_count()");
    if (!m_def || frame < 0 || frame >= m_def->get_frame_count()) return;
    smart_ptr<sprite_instance> hold(this);

    // Init tags run once per frame and clip, until reset_state() clears the flags. A frame whose
    // init list is empty stays unmarked and is looked up again on the next visit.
    if (m_init_actions && frame < m_init_actions->m_done.size() && !m_init_actions->m_done[frame]) {
        if (const array<execute_tag*>* init = m_def->frame_init_tags(frame)) {
            for (execute_tag* tag : *init) tag->execute(this);
            if (init->size() > 0) m_init_actions->m_done[frame] = 1;
        }
        // Everything queued so far moves to the init queue, separate from the frame's own actions,
        // which the tags below are about to queue. run_queued_init_actions() runs that queue.
        for (action_buffer* a : m_action_list) m_init_actions->m_queue.push_back(a);
        m_action_list.resize(0);
    }

    if (const array<execute_tag*>* tags = m_def->frame_tags(frame)) {
        for (int i = 0; i < tags->size(); i++) {
            execute_tag* tag = (*tags)[i];
            if (state_only)
                tag->execute_state(this);
            else
                tag->execute(this);
        }
    }

    // Each call replaces the pending script, so passing several frames keeps only that of the last
    // one: a goto from frame 2 to frame 5 leaves the script of frame 5, or none if it has none.
    m_pending_frame_script = nullptr;
    if (m_frame_scripts)
        if (smart_ptr<as_object>* script = m_frame_scripts->find_value(frame)) m_pending_frame_script = *script;
}

void sprite_instance::execute_frame_tags_reverse(int frame) {
    assert(frame >= 0 && "frame >= 0");
    assert(frame < m_def->get_frame_count() && "frame < m_def->get_frame_count()");
    if (!m_def || frame < 0 || frame >= m_def->get_frame_count()) return;
    // The tags are undone last to first, so that each one meets the display list as it was right
    // after it had run.
    smart_ptr<sprite_instance> hold(this);
    if (const array<execute_tag*>* tags = m_def->frame_tags(frame))
        for (int i = tags->size() - 1; i >= 0; i--) (*tags)[i]->execute_state_reverse(this, frame);
}

// Finds the latest tag before the given frame that put this character at this depth: frames are
// searched backwards and the tags of each from last to first. The given frame itself is not
// searched, and null means there was no such tag.
execute_tag* sprite_instance::find_previous_replace_or_add_tag(int frame, int depth, int id) {
    // Packs the pair the way the tags report it, depth above the low 16 bits of the id: depth 3
    // with id 18 becomes 0x00030012.
    const int key = (depth << 16) | (id & 0xFFFF);
    for (int f = frame - 1; f >= 0; f--) {
        const array<execute_tag*>* tags = m_def ? m_def->frame_tags(f) : nullptr;
        if (!tags) continue;
        for (int i = tags->size() - 1; i >= 0; i--)
            if ((*tags)[i]->get_depth_id_of_replace_or_add_tag() == key) return (*tags)[i];
    }
    return nullptr;
}

// Leaves the clip stopped in every case; a caller that wants it to play on must call
// set_play_state(0) afterwards. A target out of range, or the current frame itself, does nothing
// but stop.
int sprite_instance::goto_frame(int target) {
    if (target < 0 || target >= get_frame_count() || target == m_current_frame) {
        m_play_state = 1;
        return m_current_frame;
    }
    smart_ptr<sprite_instance> hold(this);
    // Actions already waiting are kept and will run ahead of those of the target frame. They
    // replace what m_goto_action_list held.
    m_goto_action_list = m_action_list;
    m_action_list.resize(0);

    // Going back from frame 5 to 2 undoes frames 5, 4 and 3; going forward from 2 to 5 applies
    // only the state of frames 3 and 4. In both cases the target frame then runs in full.
    if (target < m_current_frame) {
        for (int f = m_current_frame; f > target; f--) execute_frame_tags_reverse(f);
    } else {
        for (int f = m_current_frame + 1; f < target; f++) execute_frame_tags(f, true);
    }
    // Drops whatever the passed frames queued, so only the actions of the target frame join the
    // goto queue.
    m_action_list.resize(0);
    execute_frame_tags(target, false);

    // Changed only after the tags have run, so during the seek the clip still reports the frame it
    // came from.
    m_current_frame = target;
    m_play_state = 1;
    for (action_buffer* a : m_action_list) m_goto_action_list.push_back(a);
    m_action_list.resize(0);
    // A stopped clip may be idle, and its goto queue is run only by advance().
    mark_for_advance();
    return m_current_frame;
}

bool sprite_instance::goto_labeled_frame(const char* label) {
    int frame = 0;
    if (!m_def || !label || !m_def->find_frame_label(rt_string(label), &frame)) return false;
    goto_frame(frame);
    return true;
}

// Text that is a number counts frames from one, so "3" goes to index 2; other text is tried as a
// label. The result tells whether the frame exists, even when the clip is already on it.
bool sprite_instance::goto_frame_by_text(const rt_string& frame) {
    const double n = string_to_number(frame.c_str());
    if (!std::isfinite(n)) return goto_labeled_frame(frame.c_str());
    const double target = n - 1;
    // The range test keeps the cast to int defined. Anything outside becomes -1, which makes
    // goto_frame() just stop the clip.
    goto_frame(target > -2 && target < 2147483647.0 ? static_cast<int>(target) : -1);
    return target >= 0 && target < get_frame_count();
}

void sprite_instance::set_play_state(int state) {
    m_play_state = state;
    // An idle clip would not be advanced and so would not start playing.
    mark_for_advance();
}

void sprite_instance::add_frame_script(int frame, as_object* function) {
    if (frame < 0 || frame >= get_frame_count()) return;
    // Made only for clips that get a script, since most of the cost would be wasted on the others.
    // The destructor must release it in the matching way, by destructor call and swfplayer_free().
    if (!m_frame_scripts) m_frame_scripts = new (swfplayer_new(sizeof(hash<int, smart_ptr<as_object>>))) hash<int, smart_ptr<as_object>>;
    m_frame_scripts->set(frame, smart_ptr<as_object>(function));
    // The script of the current frame runs on the next advance, which an idle clip must get.
    if (frame == m_current_frame) {
        m_pending_frame_script = function;
        mark_for_advance();
    }
}

// Runs the actions of another frame at once, without moving the clip there: only action tags are
// executed, so the display list keeps its state.
void sprite_instance::call_frame_actions(const as_value& frame_value) {
    int frame = -1;
    bool known = false;
    if (frame_value.is_string() && m_def) {
        known = m_def->find_frame_label(frame_value.to_tu_string(), &frame);
    }
    if (!known) {
        const double n = frame_value.to_number();
        // Text is tried as a label first. Failing that, a number counts from one, so 3 means index
        // 2, while numeric text is taken as the index itself, so "3" means index 3. The limit of
        // 1e9 keeps the cast within int.
        if (std::isfinite(n) && std::fabs(n) < 1e9) frame = static_cast<int>(n) - (frame_value.is_string() ? 0 : 1);
        else frame = -1;
    }
    if (frame < 0 || frame >= get_frame_count()) {
        rt_string scratch;
        log_error("error: call_frame('%s') -- unknown frame\n", frame_value.convert_to_string(scratch).c_str());
        return;
    }
    smart_ptr<sprite_instance> hold(this);
    // Marks where this call's actions begin. Those queued earlier stay in the list for the next
    // advance.
    const int top_action = m_action_list.size();
    if (const array<execute_tag*>* tags = m_def->frame_tags(frame))
        for (execute_tag* tag : *tags)
            if (tag->is_action_tag()) tag->execute(this);
    as_environment* env = get_environment();
    while (m_action_list.size() > top_action) {
        action_buffer* a = m_action_list[top_action];
        a->execute(env);
        // An action can change the list while it runs, as goto_frame() does by emptying it. The
        // entry is therefore removed only if it still sits at its place.
        if (m_action_list.size() > top_action && m_action_list[top_action] == a) m_action_list.remove(top_action);
    }
    assert(m_action_list.size() == top_action && "m_action_list.size() == top_action");
}

// Events and members.

bool sprite_instance::handle_event(const event_id& id) {
    const rt_string& name = id.get_function_name();
    if (name.empty()) return false;
    smart_ptr<sprite_instance> hold(this);
    as_value method;
    // Handlers are plain members named after the event, so a clip without such a member reports
    // the event as not handled.
    if (!get_member(name, &method)) return false;
    as_environment* env = get_environment();
    int nargs = 0;
    if (id.m_args) {
        nargs = id.m_args->size();
        // Pushed last to first, which leaves the first argument on top of the stack, where the
        // call is told to start. The same number is dropped again afterwards.
        for (int i = nargs - 1; i >= 0; i--) env->push((*id.m_args)[i]);
    }
    as_value result;
    swfplayer::call_method(&result, method, env, this, nargs, env->get_top_index(), name.c_str());
    env->drop(nargs);
    return true;
}

// Notes the handlers as they are assigned, so that advance() and takes_mouse_input() need only
// read a flag. The value is not looked at, and assigning another one later does not lower the
// flag.
void sprite_instance::on_set_member(const rt_string& name, const as_value& val) {
    if (rt_string::stricmp(name.c_str(), "onEnterFrame") == 0) {
        m_has_enter_frame = true;
        // An idle clip must be woken, or its new handler would not be called.
        mark_for_advance();
        return;
    }
    if (name.length() < 2 || (name.c_str()[0] != 'o' && name.c_str()[0] != 'O')) return;
    for (const char* handler : s_mouse_handler_names)
        if (rt_string::stricmp(name.c_str(), handler) == 0) m_has_script_mouse_handler = true;
}

// The order decides which name wins: a child clip, then members of the base class, then native
// sprite methods, then the built-in properties. A child called "enabled" thus hides the property.
// The value pointer may be null to ask only whether the name exists.
bool sprite_instance::get_member(const rt_string& name, as_value* val) {
    if (character* child = m_display_list.find_by_name(name)) {
        if (val) val->set_as_object(child);
        return true;
    }
    if (character::get_member(name, val)) return true;
    if (get_registered_native(BUILTIN_SPRITE_METHOD, name, val)) return true;
    as_value result;
    switch (get_property_index(name)) {
    case PROP_CURRENTFRAME:
        if (m_current_frame < 0) return false;
        // Scripts count frames from one, so index 0 reads as 1.
        result.set_double(m_current_frame + 1);
        break;
    case PROP_TOTALFRAMES:
        if (get_frame_count() < 0) return false;
        result.set_double(get_frame_count());
        break;
    case PROP_FRAMESLOADED:
        if (get_loaded_frames() < 0) return false;
        result.set_double(get_loaded_frames());
        break;
    case PROP_ENABLED: result.set_bool(m_enabled); break;
    case PROP_TRANSFORM:
        // Made on the first read and kept, so scripts that read the property twice get the same
        // object.
        if (!m_transform) m_transform = new as_transform(get_player(), this);
        result.set_as_object(m_transform.get_ptr());
        break;
    default: return false;
    }
    if (val) *val = result;
    return true;
}

// Gives direct access to a stored member, without a copy. Null sends the caller through
// get_member(), because a child clip, a native object method or a property accessor may have to
// answer, or because the clip itself holds no such member.
const as_value* sprite_instance::plain_member_slot(const rt_string& name) const {
    if (m_display_list.find_by_name(name)) return nullptr;
    if (get_registered_native(BUILTIN_OBJECT_METHOD, name, nullptr)) return nullptr;
    const as_value* member = find_own_member(name);
    return member && !member->is_property() ? member : nullptr;
}

bool sprite_instance::set_member(const rt_string& name, const as_value& val) {
    switch (get_property_index(name)) {
    case PROP_ENABLED: m_enabled = val.to_bool(); return true;
    case PROP_TRANSFORM: {
        as_object* given = val.to_object();
        // A value that is not a transform is stored like an ordinary member by the base class.
        if (!given || !given->is(AS_TRANSFORM)) break;
        // Both objects are held, since reading and copying members may run script that drops the
        // last other reference.
        smart_ptr<as_object> hold(given);
        smart_ptr<sprite_instance> self(this);
        if (!m_transform) m_transform = new as_transform(get_player(), this);
        as_transform* own = static_cast<as_transform*>(m_transform.get_ptr());
        own->set_target(this);
        // The clip keeps its own transform object and takes over the contents of the given one, so
        // later changes to the given object do not reach the clip by way of a shared object.
        // Assigning the clip's own transform copies nothing.
        if (given != own) given->copy_members_to(own);
        as_value member;
        if (given->get_member(rt_string("matrix"), &member))
            if (as_object* m = member.to_object())
                if (m->is(AS_MATRIX)) set_matrix(static_cast<as_matrix*>(m)->m_matrix);
        if (given->get_member(rt_string("colorTransform"), &member))
            if (as_object* ct = member.to_object())
                if (ct->is(AS_COLOR_TRANSFORM)) set_cxform(static_cast<as_color_transform*>(ct)->m_cxform);
        return true;
    }
    default: break;
    }
    return character::set_member(name, val);
}

void sprite_instance::enumerate(as_environment* env) {
    assert(env && "env");
    if (!env) return;
    as_object::enumerate(env);
    for (int i = 0; i < m_display_list.size(); i++) {
        character* ch = m_display_list.get_character(i);
        // Children without a name are left out, as a script could not look them up by name.
        if (!ch->get_name().empty()) env->push(as_value(ch->get_name()));
    }
}

bool sprite_instance::has_key_press_handler() { return get_member(rt_string("onKeyPress"), nullptr); }

bool sprite_instance::takes_mouse_input() {
    // A disabled ancestor switches off the whole subtree, whatever handlers its clips have.
    if (!is_enabled_along_chain()) return false;
    // A name containing "btn", such as "ok_btn_1", makes a clip take input without any handler.
    // This test is case-sensitive, unlike the one for handler names.
    return m_has_script_mouse_handler || std::strstr(get_name().c_str(), "btn") != nullptr;
}

bool sprite_instance::is_enabled_along_chain() {
    if (!m_enabled) return false;
    character* parent = get_parent();
    return parent ? parent->is_enabled_along_chain() : true;
}

// Collection.

void sprite_instance::forget_references(as_visited_set* visited, as_object* target) {
    // Objects can refer to each other in circles, for example a child whose member points back to
    // its parent; the visited set ends the walk there.
    if (visited->contains(this)) return;
    as_object::forget_references(visited, target);
    m_display_list.forget_references(visited, target);
    if (m_environment) m_environment->forget_references(visited, target);
}

void sprite_instance::mark_reachable() {
    player* p = get_player();
    if (!p) return;
    const int mark = p->get_current_mark();
    // A clip that already carries the current mark has been walked in this round, which ends
    // circles and spares shared objects a second pass.
    if (m_mark == mark) return;
    as_object::mark_reachable();
    for (int i = 0; i < m_display_list.size(); i++) {
        character* ch = m_display_list.get_character(i);
        if (ch->get_mark() != mark) ch->mark_reachable();
    }
    // What the clip holds besides its members stays too.
    if (m_pending_frame_script) m_pending_frame_script->mark_reachable();
    if (m_frame_scripts)
        for (auto it = m_frame_scripts->begin(); it != m_frame_scripts->end(); ++it)
            if (it->second) it->second->mark_reachable();
    if (m_canvas) m_canvas->mark_reachable();
    if (m_transform) m_transform->mark_reachable();
    // Registers are held by the environment rather than as members, so a value living only there
    // has to be marked separately.
    if (m_environment)
        for (as_value& v : m_environment->m_global_register)
            if (as_object* obj = v.to_object()) obj->mark_reachable();
}

void sprite_instance::dump(rt_string& prefix) {
    prefix += "  ";
    std::printf("%s*** movieclip 0x%p ***\n", prefix.c_str(), static_cast<void*>(this));
    as_object::dump(prefix);
    m_display_list.dump(prefix);
    prefix.resize(prefix.length() >= 2 ? prefix.length() - 2 : 0);
}

// Children.

sprite_instance* sprite_instance::make_child_clip(movie_definition_sub* def, int id) {
    // The new clip is not yet on a display list. The caller must hold it in a smart pointer and
    // add it.
    player* p = get_player();
    root* r = get_root();
    if (!p || !r || !def || !may_nest_under(this, id)) return nullptr;
    return p->create_sprite_instance(def, r, this, id);
}

void sprite_instance::install_clip_events(character* ch, const array<swf_event*>* events) {
    if (!events) return;
    for (const swf_event* ev : *events) {
        const rt_string& name = ev->m_event.get_function_name();
        // Stored as ordinary members under the event's name, which is where handle_event() looks
        // them up.
        if (!name.empty()) ch->set_member(name, ev->m_method);
    }
}

// A null result is not always a failure: it is also the answer when the same character already
// stands at this depth and is only moved.
character* sprite_instance::add_display_object(int character_id, const rt_string* name,
                                               const array<swf_event*>* events, int depth, bool replace,
                                               const cxform* color_transform, const matrix* mat, const effect* eff,
                                               float ratio, int clip_depth) {
    assert(m_def && "m_def != NULL");
    character_def* def = m_def ? m_def->get_character_def(character_id) : nullptr;
    if (!def) {
        log_error("sprite::add_display_object(): unknown cid = %d\n", character_id);
        return nullptr;
    }
    if (character* existing = m_display_list.get_character_at_depth(depth)) {
        // Same id and same name mean the timeline places what is already there, as happens when it
        // loops. Moving the existing child keeps its frame, variables and handlers.
        if (existing->get_id() == character_id && same_name(existing->get_name(), name)) {
            move_display_object(depth, color_transform, mat, eff, ratio, clip_depth);
            return nullptr;
        }
    }
    smart_ptr<character> ch(def->create_character_instance(this, character_id));
    if (!ch) return nullptr;
    ch->set_name(name);
    install_clip_events(ch.get_ptr(), events);
    m_display_list.add_display_object(ch.get_ptr(), depth, replace, color_transform, mat, eff, ratio, clip_depth);
    // Sent last, so that the handlers are installed and the child has its name and its place on
    // the display list when its construct handler runs.
    ch->handle_event(event_id(event_id::CONSTRUCT));
    return ch.get_ptr();
}

void sprite_instance::move_display_object(int depth, const cxform* color_transform, const matrix* mat,
                                          const effect* eff, float ratio, int) {
    m_display_list.move_display_object(depth, color_transform, mat, eff, ratio);
}

void sprite_instance::replace_display_object(int character_id, const rt_string* name, int depth,
                                             const cxform* color_transform, const matrix* mat, const effect* eff,
                                             float ratio, int clip_depth) {
    assert(m_def && "m_def != NULL");
    character_def* def = m_def ? m_def->get_character_def(character_id) : nullptr;
    if (!def) {
        log_error("sprite::replace_display_object(): unknown cid = %d\n", character_id);
        return;
    }
    smart_ptr<character> ch(def->create_character_instance(this, character_id));
    if (!ch) return;
    // Unlike in add_display_object(), a null or empty name is not passed on to the new character.
    if (name && !name->empty()) ch->set_name(name);
    m_display_list.replace_display_object(ch.get_ptr(), depth, color_transform, mat, eff, ratio, clip_depth);
}

void sprite_instance::replace_display_object(character* ch, const rt_string* name, int depth,
                                             const cxform* color_transform, const matrix* mat, const effect* eff,
                                             float ratio, int clip_depth) {
    assert(ch && "ch != NULL");
    if (!ch) return;
    // Keeps a character that was just created alive until the display list has taken it.
    smart_ptr<character> hold(ch);
    if (name && !name->empty()) ch->set_name(name);
    m_display_list.replace_display_object(ch, depth, color_transform, mat, eff, ratio, clip_depth);
}

void sprite_instance::remove_display_object(int depth, int id) { m_display_list.remove_display_object(depth, id); }

void sprite_instance::remove_display_object(character* ch) {
    for (int i = 0; i < m_display_list.size(); i++) {
        // Only a direct child is removed; a character that sits deeper, or elsewhere, is left
        // alone.
        if (m_display_list.get_character(i) == ch) {
            m_display_list.remove_display_object(ch->get_depth(), ch->get_id());
            return;
        }
    }
}

void sprite_instance::clear_children() { m_display_list.clear(); }

// Puts a new character in this clip's place. It inherits name, depth, ratio and clip depth, but
// starts with identity matrix, colour transform and effect.
character* sprite_instance::replace_me(character_def* def) {
    character* parent = get_parent();
    if (!parent) {
        log_error("character can't replace _root\n");
        return nullptr;
    }
    if (!def) return nullptr;
    // The replacement takes this clip off its parent's list, which may drop the last reference
    // while the method is still running.
    smart_ptr<sprite_instance> hold(this);
    smart_ptr<character> ch(def->create_character_instance(parent, def->get_id()));
    if (!ch) return nullptr;
    const rt_string name(get_name());
    parent->replace_display_object(ch.get_ptr(), &name, get_depth(), &cxform::identity, &matrix::identity,
                                   &effect::identity, get_ratio(), get_clip_depth());
    return ch.get_ptr();
}

character* sprite_instance::replace_me(movie_definition_sub* def) {
    if (!def) return nullptr;
    smart_ptr<sprite_instance> hold(this);
    character* parent = get_parent();
    player* p = get_player();
    if (!parent) {
        // The root clip: the movie becomes the player's new root.
        smart_ptr<root> fresh(def->make_root());
        if (!fresh || !p) return nullptr;
        // The clip without a parent cannot be replaced on any display list, so the player switches
        // to a new root made from the movie and the new root clip is returned.
        p->adopt_root(fresh.get_ptr());
        return fresh->get_root_movie();
    }
    // Only whole movies are accepted here, not sprite definitions. The id -1 marks a clip that did
    // not come from a dictionary.
    if (!def->is(AS_MOVIE_DEF) || !p || !get_root() || !may_nest_under(parent, -1)) return nullptr;
    // A movie that failed to load plays one empty frame, as a root of it would.
    smart_ptr<movie_definition_sub> played(def);
    if (def->get_frame_count() < 1) played = new sprite_definition(p, nullptr);
    smart_ptr<sprite_instance> clip(p->create_sprite_instance(played.get_ptr(), get_root(), parent, -1));
    const rt_string name(get_name());
    parent->replace_display_object(clip.get_ptr(), &name, get_depth(), &cxform::identity, &matrix::identity,
                                   &effect::identity, get_ratio(), get_clip_depth());
    return clip.get_ptr();
}

character* sprite_instance::clone_character(const rt_string& new_name, int depth) {
    character* parent_ch = get_parent();
    // The copy goes onto the parent's display list, so the parent must itself be a clip; this
    // rules out cloning the root clip.
    sprite_instance* parent = parent_ch && parent_ch->is(AS_SPRITE) ? dynamic_cast<sprite_instance*>(parent_ch) : nullptr;
    if (!parent) {
        log_error("can't clone _root\n");
        return nullptr;
    }
    // A clip placed by a frame, or playing a loaded movie or an attached symbol, is copied with its
    // definition; a clip made empty by script gets an empty one-frame definition of its own.
    smart_ptr<movie_definition_sub> def(m_def);
    // These three conditions together identify a clip made empty by script: no dictionary id, a
    // sprite definition, and no owning movie.
    if (get_id() < 0 && def->is(AS_SPRITE_DEF) && !static_cast<sprite_definition*>(def.get_ptr())->get_owner())
        def = new sprite_definition(get_player(), nullptr);
    smart_ptr<sprite_instance> copy(parent->make_child_clip(def.get_ptr(), get_id()));
    if (!copy) return nullptr;
    copy->set_name(&new_name);
    parent->m_display_list.add_display_object(copy.get_ptr(), depth, true, nullptr, nullptr, nullptr, get_ratio(),
                                              get_clip_depth());
    // The copy was added without placement, so it receives the clip's own colour transform, matrix
    // and effect here. Members and the drawing canvas follow, so handlers set by script are copied
    // as well.
    copy->set_cxform(get_cxform());
    copy->set_matrix(get_matrix());
    copy->set_effect(get_effect());
    copy_members_to(copy.get_ptr());
    copy_drawing_canvas(this, copy.get_ptr());
    return copy.get_ptr();
}

sprite_instance* sprite_instance::create_empty_movie_clip(const rt_string& name, int depth) {
    smart_ptr<sprite_definition> def(new sprite_definition(get_player(), nullptr));
    // The local smart pointer is the only holder of the definition until the clip refers to it.
    smart_ptr<sprite_instance> clip(make_child_clip(def.get_ptr(), -1));
    if (!clip) return nullptr;
    clip->set_name(&name);
    m_display_list.add_display_object(clip.get_ptr(), depth, true, nullptr, nullptr, nullptr, 0, 0);
    return clip.get_ptr();
}

sprite_instance* sprite_instance::attach_movie(const rt_string& symbol, const rt_string& name, int depth) {
    // The symbol is looked up in this clip's movie first and then in those of its ancestors. Only
    // sprite symbols can be attached; fonts, bitmaps and other exports give null.
    character_def* res = find_exported_resource(symbol);
    if (!res || !res->is(AS_SPRITE_DEF)) return nullptr;
    smart_ptr<sprite_instance> clip(make_child_clip(static_cast<movie_definition_sub*>(res), -1));
    if (!clip) return nullptr;
    clip->set_name(&name);
    m_display_list.add_display_object(clip.get_ptr(), depth, true, nullptr, nullptr, nullptr, 0, 0);
    // Copies of this clip's placement, so the child never points into this clip's records.
    clip->set_cxform(get_cxform());
    clip->set_matrix(get_matrix());
    clip->set_effect(get_effect());
    // The first advance happens at once, so registered classes are constructed and the load event
    // is sent before the script that attached the clip goes on.
    clip->advance(1.0f);
    return clip.get_ptr();
}

character* sprite_instance::create_text_field(const rt_string& name, int depth, float x, float y, float width,
                                              float height) {
    smart_ptr<text_field_definition> def(new text_field_definition(get_player(), width, height));
    smart_ptr<character> field(def->create_character_instance(this, -1));
    if (!field) return nullptr;
    field->set_name(&name);
    m_display_list.add_display_object(field.get_ptr(), depth, true, nullptr, nullptr, nullptr, 0, 0);
    matrix m;
    // Coordinates are stored in twips, 20 to the pixel: an x of 10 becomes a translation of 200.
    m.set(0, 2, x * 20.0f);
    m.set(1, 2, y * 20.0f);
    field->set_matrix(m);
    return field.get_ptr();
}

character_def* sprite_instance::find_exported_resource(const rt_string& name) {
    // Sprite definitions are passed over, so a nested clip leaves the search to the nearest clip
    // above it that plays a whole movie. The innermost movie that exports the name wins.
    if (m_def && m_def->is(AS_MOVIE_DEF))
        if (character_def* res = m_def->find_export(name)) return res;
    character* parent = get_parent();
    return parent ? parent->find_exported_resource(name) : nullptr;
}

int sprite_instance::get_bytes_loaded() const {
    // The type test is what makes the cast valid. Clips that play a sprite definition report 0.
    return m_def && m_def->is(AS_MOVIE_DEF) ? static_cast<movie_def_impl*>(m_def.get_ptr())->loaded_bytes() : 0;
}

int sprite_instance::get_bytes_total() const {
    return m_def && m_def->is(AS_MOVIE_DEF) ? static_cast<movie_def_impl*>(m_def.get_ptr())->total_bytes() : 0;
}

// Root forwards and root-only access.

void sprite_instance::get_mouse_state(int* x, int* y, int* buttons) {
    if (root* r = get_root()) {
        r->get_mouse_state(x, y, buttons);
        return;
    }
    character::get_mouse_state(x, y, buttons);
}

float sprite_instance::get_screen_scale() {
    root* r = get_root();
    return r ? r->screen_scale() : 1.0f;
}

character_def* sprite_instance::get_character_def() { return m_def.get_ptr(); }

movie_definition_sub* sprite_instance::get_movie_definition() {
    root* r = get_root();
    return r ? r->get_movie_definition() : nullptr;
}

character* sprite_instance::get_root_movie() {
    character* parent = get_parent();
    return parent ? parent->get_root_movie() : this;
}

void sprite_instance::get_drag_state(drag_state* state) {
    // Without a root the caller's state stays untouched, which is why advance() passes in a fresh
    // one.
    if (root* r = get_root()) *state = r->get_drag_state();
}

void sprite_instance::set_drag_state(const drag_state& state) {
    root* r = get_root();
    if (!r) return;
    r->set_drag_state(state);
    // The dragged character and its ancestors are flagged, because the drag is carried out by that
    // clip's own advance().
    for (character* ch = state.m_character.get_ptr(); ch; ch = ch->get_parent()) ch->set_need_advance(true);
}

void sprite_instance::stop_drag() {
    assert(!get_parent() && "m_parent == NULL");
    if (root* r = get_root()) r->stop_drag();
}

void sprite_instance::set_background_color(const rgba& color) {
    if (root* r = get_root()) r->set_background(color);
}

float sprite_instance::get_background_alpha() const {
    root* r = m_root.get_ptr();
    return r ? r->background_alpha() : 1.0f;
}

void sprite_instance::set_frame_rate(float rate) {
    if (root* r = get_root()) r->set_frame_rate(rate);
}

const char* sprite_instance::call_method_args_va(const char* method_name, const char* format, va_list args) {
    smart_ptr<sprite_instance> hold(this);
    return call_method_parsed_va(get_environment(), this, method_name, format, args);
}

rt_string sprite_instance::call_method(const char* method_name, const as_value* args, int nargs) {
    smart_ptr<sprite_instance> hold(this);
    if (player* p = get_player()) p->restart_script_budget();
    rt_string text;
    call_method_by_name(&text, get_environment(), this, method_name, args, nargs);
    return text;
}

void sprite_instance::set_variable(const char* path_to_var, const char* new_value) {
    assert(!get_parent() && "m_parent == NULL");
    if (!path_to_var) {
        log_error("error: NULL path_to_var passed to set_variable()\n");
        return;
    }
    if (!new_value) {
        log_error("error: NULL passed to set_variable('%s', NULL)\n", path_to_var);
        return;
    }
    as_value value;
    // The text is copied into the value, so the caller's buffer need not outlive the call.
    value.set_string_copy(rt_string(new_value));
    get_environment()->set_variable(rt_string(path_to_var), value, with_stack());
}

void sprite_instance::set_variable(const char* path_to_var, const as_value& new_value) {
    assert(!get_parent() && "m_parent == NULL");
    if (!path_to_var) {
        log_error("error: NULL path_to_var passed to set_variable()\n");
        return;
    }
    get_environment()->set_variable(rt_string(path_to_var), new_value, with_stack());
}

// The pointer returned for a string refers to m_variable_text and stays valid only until the next
// string is read through this clip. A value that is not a string, a number for instance, reads as
// empty text.
const char* sprite_instance::get_variable(const char* path_to_var) const {
    assert(!get_parent() && "m_parent == NULL");
    sprite_instance* self = const_cast<sprite_instance*>(this);
    m_variable_result = self->get_environment()->get_variable(rt_string(path_to_var ? path_to_var : ""), with_stack());
    if (!m_variable_result.is_string()) return "";
    m_variable_text = m_variable_result.to_tu_string();
    return m_variable_text.c_str();
}

void sprite_instance::attach_display_callback(const char* path_to_object, display_callback callback,
                                              void* user_ptr) {
    assert(!get_parent() && "m_parent == NULL");
    as_value target = get_environment()->get_variable(rt_string(path_to_object ? path_to_object : ""), with_stack());
    as_object* obj = target.to_object();
    if (obj && obj->is(AS_CHARACTER)) static_cast<character*>(obj)->set_display_callback(callback, user_ptr);
}

// Display and geometry.

void sprite_instance::refresh_world_matrix() {
    // The clip's own matrix is refreshed first, because the children build theirs on it.
    character::refresh_world_matrix();
    for (int i = 0; i < m_display_list.size(); i++) m_display_list.get_character(i)->refresh_world_matrix();
}

void sprite_instance::refresh_world_cxform() {
    character::refresh_world_cxform();
    for (int i = 0; i < m_display_list.size(); i++) m_display_list.get_character(i)->refresh_world_cxform();
}

void sprite_instance::display() {
    if (!m_visible) return;
    if (m_custom && m_custom->m_anchor && !m_custom->m_anchor->IsDrawing()) return;
    smart_ptr<sprite_instance> hold(this);
    // A clip placed after its parent's advance may be drawn before it has had one of its own; it
    // gets it now, so it is never shown unconstructed.
    if (!m_advanced_once) advance(1.0f);
    if (m_display_list.size() > 0) {
        player* p = get_player();
        const int mode = m_effect->m_blend_mode;
        // A negative current mode means none is active, so only the outermost clip with a blend
        // mode sets one. Clips nested inside it draw under that mode, and it is reset to 0 once
        // the children are done.
        if (mode != 0 && p && p->get_blend_mode() < 0) {
            render_handler* r = get_render_handler();
            p->push_blend_mode(mode);
            if (r) r->set_blend_mode(mode);
            m_display_list.display();
            p->pop_blend_mode();
            if (r) r->set_blend_mode(0);
        } else {
            m_display_list.display();
        }
    }
    // Runs after the children, so it draws over them, and also for a clip that has none.
    if (m_custom && m_custom->m_display_callback) do_display_callback();
}

void sprite_instance::get_bound(rect* bound) {
    // Starts inside out, so the first child sets all four edges. A clip without visible extent
    // keeps this state, and its parent then skips it by the size test below.
    bound->m_x_min = FLT_MAX;
    bound->m_x_max = -FLT_MAX;
    bound->m_y_min = FLT_MAX;
    bound->m_y_max = -FLT_MAX;
    for (int i = 0; i < m_display_list.size(); i++) {
        rect child;
        m_display_list.get_character(i)->get_bound(&child);
        // Written as negated comparisons, so a bound containing NaN is skipped along with empty
        // and inside-out ones.
        if (!(child.m_x_max - child.m_x_min > 0) || !(child.m_y_max - child.m_y_min > 0)) continue;
        // A child's bound is in this clip's space; the clip's own matrix carries it into the
        // parent's, which is the space the result is in.
        m_matrix->transform(&child);
        bound->m_x_min = std::fmin(bound->m_x_min, child.m_x_min);
        bound->m_x_max = std::fmax(bound->m_x_max, child.m_x_max);
        bound->m_y_min = std::fmin(bound->m_y_min, child.m_y_min);
        bound->m_y_max = std::fmax(bound->m_y_max, child.m_y_max);
    }
}

bool sprite_instance::hit_test(character* other) {
    if (!other) return false;
    const rect a = world_bound(this);
    const rect b = world_bound(other);
    // Compares the two boxes in world space. Boxes that merely touch along an edge count as a hit.
    return !(a.m_x_max < b.m_x_min || b.m_x_max < a.m_x_min || a.m_y_max < b.m_y_min || b.m_y_max < a.m_y_min);
}

bool sprite_instance::hit_test(float x, float y, bool shape_flag) {
    if (!shape_flag) {
        const rect b = world_bound(this);
        return x >= b.m_x_min && x <= b.m_x_max && y >= b.m_y_min && y <= b.m_y_max;
    }
    if (!m_visible) return false;
    // The point is taken in the parent's space and moved into this clip's, the space in which the
    // children expect it. contains_point() comes back here for nested clips, one level at a time.
    matrix inverse;
    inverse.set_inverse(*m_matrix);
    inverse.transform(&x, &y);
    for (int i = 0; i < m_display_list.size(); i++) {
        character* ch = m_display_list.get_character(i);
        if (ch->get_visible() && ch->contains_point(x, y)) return true;
    }
    return false;
}

bool sprite_instance::contains_point(float x, float y) { return hit_test(x, y, true); }

// Searches the children from the highest index down and prefers one that takes mouse input. The
// point comes in the parent's space, as in contains_point().
character* sprite_instance::find_mouse_target(float x, float y) {
    if (!m_visible) return nullptr;
    if (m_custom && m_custom->m_anchor) {
        int ax = 0, ay = 0;
        m_custom->m_anchor->GetScreenPosition(&ax, &ay);
        // An anchored clip gets its pointer position from the anchor in place of the one passed
        // down, converted from pixels to twips.
        x = ax * 20.0f;
        y = ay * 20.0f;
    }
    matrix inverse;
    inverse.set_inverse(*m_matrix);
    inverse.transform(&x, &y);

    character* last = nullptr;
    character* hit = nullptr;
    for (int i = m_display_list.size() - 1; i >= 0; i--) {
        character* ch = m_display_list.get_character(i);
        if (!ch->get_visible()) continue;
        character* answer = ch->find_mouse_target(x, y);
        last = answer;
        if (answer) {
            // When this clip takes input itself, it stands in for whatever was hit inside it, so
            // the outermost such clip becomes the target.
            if (answer->takes_mouse_input()) return takes_mouse_input() ? this : answer;
            // Remembers the first hit that takes no input, while the search goes on below it for
            // one that does.
            if (!hit) hit = answer;
        }
        // A child named "hitzone", in any case, ends the search whether or not it was hit, so
        // children below it are not tested.
        if (rt_string::stricmp(ch->get_name().c_str(), "hitzone") == 0) break;
    }
    if (!hit) return last;
    // A hit without a handler below: this clip when it takes the input, else what was hit.
    return takes_mouse_input() ? this : hit;
}

} // namespace swfplayer
