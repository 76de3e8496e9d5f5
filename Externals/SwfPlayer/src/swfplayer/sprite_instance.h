// The running movie clip: the root movie of every screen and every clip placed by a frame or made
// by script. Plays its definition's timeline (frame advance and looping, gotos forwards and
// backwards, init and frame actions, frame scripts, clip events) and manages its children through
// its display list (place, move, replace, remove, copies, clips and text fields made by script),
// its script properties, variable access by path (root only), display, bounds and hit tests.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/character.h"
#include "swfplayer/display_list.h"
#include "swfplayer/hash.h"

namespace swfplayer {

class action_buffer;
class as_environment;
class movie_definition_sub;
class root;

class sprite_instance : public character {
public:
    // Clips nest at most this deep below the root; deeper placements are refused with a log line.
    static constexpr int MAX_NESTING = 64;
    // A player holds at most this many clips: a timeline that places itself more than once per
    // level would otherwise double its clips at every level below the root.
    static constexpr int MAX_CLIPS = 20000;

    sprite_instance(player* p, movie_definition_sub* def, root* r, character* parent, int id);
    ~sprite_instance() override;

    bool is(int class_id) const override { return class_id == AS_SPRITE || character::is(class_id); }
    const char* type_name() override { return "movieclip"; }
    bool set_member(const rt_string& name, const as_value& val) override;
    bool get_member(const rt_string& name, as_value* val) override;
    // The own member slot get_member reads for the name when no child or native comes first and
    // the member is a plain value (not a property); null otherwise.
    const as_value* plain_member_slot(const rt_string& name) const;
    bool handle_event(const event_id& id) override;
    void enumerate(as_environment* env) override;
    void forget_references(as_visited_set* visited, as_object* target) override;
    void mark_reachable() override;
    void dump(rt_string& prefix) override;
    as_environment* get_environment() override;
    void advance(float delta_seconds) override;
    void on_set_member(const rt_string& name, const as_value& val) override;
    root* get_root() override { return m_root.get_ptr(); }

    // Pools: a re-used clip plays a new definition for a new root.
    void reinit_for_reuse(character* parent, int id) override;
    void set_definition(character_def* def) override;
    void set_root(root* r);

    character* find_mouse_target(float x, float y) override;
    bool contains_point(float x, float y) override;
    void get_mouse_state(int* x, int* y, int* buttons) override;
    float get_screen_scale() override;
    character_def* get_character_def() override;
    movie_definition_sub* get_movie_definition() override;
    character_def* find_exported_resource(const rt_string& name) override;
    character* get_root_movie() override;

    const char* call_method_args_va(const char* method_name, const char* format, va_list args) override;
    rt_string call_method(const char* method_name, const as_value* args, int nargs) override;
    void set_play_state(int state) override;
    int get_play_state() const override { return m_play_state; }
    bool goto_labeled_frame(const char* label) override;
    execute_tag* find_previous_replace_or_add_tag(int frame, int depth, int id) override;
    void clear_children() override;
    void remove_display_object(int depth, int id) override;
    void remove_display_object(character* ch) override;
    character* replace_me(character_def* def) override;
    character* replace_me(movie_definition_sub* def) override;
    character* add_display_object(int character_id, const rt_string* name, const array<swf_event*>* events, int depth,
                                  bool replace_if_depth_is_occupied, const cxform* color_transform, const matrix* mat,
                                  const effect* eff, float ratio, int clip_depth) override;
    void move_display_object(int depth, const cxform* color_transform, const matrix* mat, const effect* eff,
                             float ratio, int clip_depth) override;
    void replace_display_object(int character_id, const rt_string* name, int depth, const cxform* color_transform,
                                const matrix* mat, const effect* eff, float ratio, int clip_depth) override;
    void replace_display_object(character* ch, const rt_string* name, int depth, const cxform* color_transform,
                                const matrix* mat, const effect* eff, float ratio, int clip_depth) override;
    void execute_frame_tags(int frame, bool state_only) override;
    void add_action_buffer(action_buffer* a) override;
    void do_actions(const array<action_buffer*>& actions) override;
    character* clone_character(const rt_string& new_name, int depth) override;
    void get_drag_state(drag_state* state) override;
    void set_drag_state(const drag_state& state) override;
    void stop_drag() override;
    void call_frame_actions(const as_value& frame) override;
    void set_background_color(const rgba& color) override;
    float get_background_alpha() const override;
    void set_variable(const char* path_to_var, const char* new_value) override;
    void set_variable(const char* path_to_var, const as_value& new_value) override;
    const char* get_variable(const char* path_to_var) const override;
    void refresh_world_matrix() override;
    void refresh_world_cxform() override;
    void display() override;
    void get_bound(rect* bound) override;
    int get_current_frame() const override { return m_current_frame; }
    int get_frame_count() const override;
    int get_loaded_frames() const override;
    void construct_registered_classes() override;
    int goto_frame(int target_frame) override;
    bool has_key_press_handler() override;
    bool takes_mouse_input() override;
    bool is_enabled_along_chain() override;

    // The reverse of execute_frame_tags: the frame's control tags undo themselves, last first.
    void execute_frame_tags_reverse(int frame);
    // gotoAndPlay / gotoAndStop by text: a number n goes to frame n - 1, anything else is a label.
    // False when no such frame exists.
    bool goto_frame_by_text(const rt_string& frame);
    // Runs the init actions queued before the root's first frame and empties that queue.
    void run_queued_init_actions();
    // A frame script added by script (frames outside the timeline are ignored).
    void add_frame_script(int frame, as_object* function);
    // Hit tests of the MovieClip methods: bounds against bounds, or a point (parent's space in
    // twips) against the bound or, with the shape flag, against the visible children.
    bool hit_test(character* other);
    bool hit_test(float x, float y, bool shape_flag);
    int get_next_highest_depth() const { return m_display_list.get_next_highest_depth(); }
    // The root movie's frame rate (1 to 120 frames per second).
    void set_frame_rate(float rate);
    // Made by script: an empty one-frame clip, a clip of an exported symbol, a text field.
    sprite_instance* create_empty_movie_clip(const rt_string& name, int depth);
    sprite_instance* attach_movie(const rt_string& symbol, const rt_string& name, int depth);
    character* create_text_field(const rt_string& name, int depth, float x, float y, float width, float height);
    // getBytesLoaded and getBytesTotal: the loaded movie's counts, 0 for every other clip.
    int get_bytes_loaded() const;
    int get_bytes_total() const;
    // Root only: installs a display callback on the character a path names.
    void attach_display_callback(const char* path_to_object, display_callback callback, void* user_ptr);

    // The drawing canvas (F7) and the Transform object (F13) attach here.
    character* get_canvas() const { return m_canvas.get_ptr(); }
    void set_canvas(character* canvas) { m_canvas = canvas; }
    as_object* get_transform_object() const { return m_transform.get_ptr(); }
    void set_transform_object(as_object* transform) { m_transform = transform; }

    movie_definition_sub* get_definition() const { return m_def.get_ptr(); }
    root* get_root_object() const { return m_root.get_ptr(); }
    display_list& get_display_list() { return m_display_list; }
    const display_list& get_display_list() const { return m_display_list; }
    bool get_enabled() const { return m_enabled; }
    void set_enabled(bool enabled) { m_enabled = enabled; }
    bool has_enter_frame_handler() const { return m_has_enter_frame; }
    bool is_constructed() const { return m_constructed; }
    bool has_advanced_once() const { return m_advanced_once; }
    // Inspection of the queues (the interpreter runs them).
    const array<action_buffer*>& get_action_list() const { return m_action_list; }
    const array<action_buffer*>& get_goto_action_list() const { return m_goto_action_list; }
    // The init actions queued and not yet run; null without init actions.
    const array<action_buffer*>* get_queued_init_actions() const;
    // Clips between this one and the root (0 for the root clip).
    int get_nesting_level() const;
    // False, with a log line, when a clip made under parent would nest deeper than MAX_NESTING or
    // the parent's player already holds MAX_CLIPS clips.
    static bool may_nest_under(character* parent, int id);
    // Marks the clip and every ancestor for advance.
    void mark_for_advance();

private:
    struct init_action_record : swfplayer_object {
        array<action_buffer*> m_queue;
        array<unsigned char> m_done;
    };

    void reset_state();
    void free_init_actions();
    // Runs a queue through a copy (a fixed buffer below 32 entries).
    void run_queue(array<action_buffer*>& queue);
    // A new clip of the player's pool playing def under this clip, or null when nesting too deep.
    sprite_instance* make_child_clip(movie_definition_sub* def, int id);
    void install_clip_events(character* ch, const array<swf_event*>* events);
    character* topmost_for(float x, float y);

    smart_ptr<movie_definition_sub> m_def;
    // Weak: a clip a script keeps may outlive its root.
    weak_ptr<root> m_root;
    display_list m_display_list;
    array<action_buffer*> m_action_list;
    array<action_buffer*> m_goto_action_list;
    init_action_record* m_init_actions = nullptr;
    as_environment* m_environment = nullptr;
    int m_current_frame = 0;
    int m_play_state = 0;
    bool m_has_enter_frame = false;
    bool m_enabled = true;
    bool m_constructed = false;
    bool m_advanced_once = false;
    smart_ptr<character> m_canvas;
    smart_ptr<as_object> m_transform;
    hash<int, smart_ptr<as_object>>* m_frame_scripts = nullptr;
    smart_ptr<as_object> m_pending_frame_script;
    mutable as_value m_variable_result;
    mutable rt_string m_variable_text;
};

} // namespace swfplayer
