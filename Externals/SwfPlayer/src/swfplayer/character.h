// Base of everything that stands in a display list: movie clips, buttons, text fields and the
// generic instances of shapes, texts and bitmaps. Placement state (matrix, colour transform,
// effect, name) is held by pointer and copied into the own record on first change; world values
// are cached and recomputed from the outermost stale ancestor.
//
// Scripts read and write the standard properties (_x, _alpha, _name, _target ...) through the
// member operations; instances are re-used from the player's pools through reinit_for_reuse.
#pragma once

#include "swfplayer/as_object.h"
#include "swfplayer/character_def.h"
#include "swfplayer/filter.h"
#include "swfplayer/swf_types.h"

#include <cstdarg>
#include <cstdint>

namespace swfplayer {

class action_buffer;
class character;
class character_def;
class execute_tag;
class movie_definition_sub;
struct swf_event;

// The scene-anchored input of the menu layer: gives the cursor's position on the movie's stage.
class anchor_3d {
public:
    virtual ~anchor_3d() = default;
    // Pixels, truncated.
    virtual void GetScreenPosition(int* x, int* y) = 0;
    // True while the quad's owner draws the clip (the movie's own pass leaves it out otherwise).
    virtual bool IsDrawing() const { return false; }
};

// What a display callback receives: the character and its world transforms.
struct display_info {
    character* m_character = nullptr;
    matrix m_world_matrix;
    cxform m_world_cxform;
};
using display_callback = void (*)(const display_info& info, void* user_ptr);

// The own copies of a character's placement state, made on first change.
struct character_custom : swfplayer_object {
    cxform m_cxform;
    matrix m_matrix;
    effect m_effect;
    rt_string m_name;
    display_callback m_display_callback = nullptr;
    void* m_user_ptr = nullptr;
    anchor_3d* m_anchor = nullptr;
};

// The drag state that the root keeps.
struct drag_state {
    weak_ptr<character> m_character;
    bool m_origin_set = false; // the grab offset is known
    bool m_lock_center = false;
    bool m_bound = false; // constrained to the rectangle
    float m_bound_x0 = 0, m_bound_y0 = 0, m_bound_x1 = 0, m_bound_y1 = 0; // pixels
    float m_origin_offset_x = 0, m_origin_offset_y = 0;                     // twips

    void reset() { *this = drag_state(); }
};

class character : public as_object {
public:
    // Instance kinds (the player's pools are chosen by them).
    enum kind { KIND_BUTTON = 1, KIND_SPRITE = 2, KIND_GENERIC = 3, KIND_EDIT_TEXT = 32 };

    character(player* p, character* parent, int id, int kind);
    ~character() override;

    bool is(int class_id) const override { return class_id == AS_CHARACTER || class_id == AS_OBJECT; }
    void advance(float delta_seconds) override { m_need_advance = false; }
    // Own members first, then the standard properties 0..21; the text-field names answer false.
    bool get_member(const rt_string& name, as_value* val) override;
    // The writable standard properties change the placement (copy on write); every other name,
    // read-only properties included, is an ordinary member.
    bool set_member(const rt_string& name, const as_value& val) override;

    // Back to a fresh placement for a pooled instance handed out again; the own record stays.
    virtual void reinit_for_reuse(character* parent, int id);
    // The pools' hooks: a new definition for a re-used instance, and what an instance drops
    // when it goes into its pool.
    virtual void set_definition(character_def* def) {}
    virtual void prepare_for_pool() {}

    virtual character* find_mouse_target(float x, float y) { return nullptr; }
    virtual bool contains_point(float x, float y) { return false; }
    // Pixels; asked of the parent (the root answers).
    virtual void get_mouse_state(int* x, int* y, int* buttons);
    virtual void clear_children() {}
    virtual void execute_frame_tags(int frame, bool state_only) {}
    virtual void refresh_world_matrix();
    virtual void refresh_world_cxform();
    virtual void display() {}
    // Twips; 0 for empty or non-finite bounds.
    virtual float get_height();
    virtual float get_width();
    // The definition's bound in the parent's space.
    virtual void get_bound(rect* bound);
    virtual character_def* get_character_def() { return nullptr; }
    virtual character* get_root_movie();
    virtual bool accepts_timeline_moves() { return true; }
    virtual void set_display_callback(display_callback callback, void* user_ptr);
    virtual bool has_key_press_handler() { return false; }
    virtual bool takes_mouse_input() { return false; }
    // A script assigned a mouse handler (onPress, onRelease, ...) to it.
    bool has_script_mouse_handler() const { return m_has_script_mouse_handler; }

    // Defaults of the interface that movie clips (and buttons) override.
    virtual float get_screen_scale() { return 1.0f; }
    virtual movie_definition_sub* get_movie_definition();
    virtual character_def* find_exported_resource(const rt_string& name);
    virtual const char* call_method_args(const char* method_name, const char* format, ...);
    virtual const char* call_method_args_va(const char* method_name, const char* format, va_list args) {
        return nullptr;
    }
    // The result as text.
    virtual rt_string call_method(const char* method_name, const as_value* args, int nargs) { return rt_string(); }
    virtual void set_play_state(int state) {}
    // 0 playing, 1 stopped.
    virtual int get_play_state() const { return 1; }
    virtual bool goto_labeled_frame(const char* label) { return false; }
    virtual execute_tag* find_previous_replace_or_add_tag(int frame, int depth, int id) { return nullptr; }
    virtual void remove_character(character* ch) {}
    virtual character* replace_me(character_def* def) { return nullptr; }
    virtual character* replace_me(movie_definition_sub* def) { return nullptr; }
    virtual character* add_display_object(int character_id, const rt_string* name, const array<swf_event*>* events,
                                          int depth, bool replace_if_depth_is_occupied, const cxform* color_transform,
                                          const matrix* mat, const effect* eff, float ratio, int clip_depth) {
        return nullptr;
    }
    virtual void move_display_object(int depth, const cxform* color_transform, const matrix* mat, const effect* eff,
                                     float ratio, int clip_depth) {}
    virtual void replace_display_object(int character_id, const rt_string* name, int depth,
                                        const cxform* color_transform, const matrix* mat, const effect* eff,
                                        float ratio, int clip_depth) {}
    virtual void replace_display_object(character* ch, const rt_string* name, int depth,
                                        const cxform* color_transform, const matrix* mat, const effect* eff,
                                        float ratio, int clip_depth) {}
    virtual void remove_display_object(int depth, int id) {}
    virtual void add_action_buffer(action_buffer* a) {}
    virtual void do_actions(const array<action_buffer*>& actions) {}
    virtual character* clone_character(const rt_string& new_name, int depth) { return nullptr; }
    virtual void remove_display_object(character* ch) {}
    // Asked of the parent; nothing without one.
    virtual void get_drag_state(drag_state* state);
    virtual void set_drag_state(const drag_state& state) {}
    virtual void stop_drag() {}
    virtual void call_frame_actions(const as_value& frame) {}
    virtual void set_background_color(const rgba& color) {}
    virtual float get_background_alpha() const { return 1.0f; }
    virtual void set_variable(const char* path_to_var, const char* new_value) {}
    virtual void set_variable(const char* path_to_var, const as_value& new_value) {}
    virtual const char* get_variable(const char* path_to_var) const { return ""; }
    virtual int get_current_frame() const { return -1; }
    virtual int get_frame_count() const { return -1; }
    virtual int get_loaded_frames() const { return -1; }
    virtual void construct_registered_classes() {}
    virtual int goto_frame(int target_frame) { return 0; }
    // Movie clips answer false when disabled, else their parent's answer.
    virtual bool is_enabled_along_chain() { return true; }

    // One drag step of the sprite's and the button's advance.
    void do_mouse_drag();
    // Hands the character to its display callback (the own record must hold one).
    void do_display_callback();

    const matrix& get_world_matrix();
    const cxform& get_world_cxform();

    int get_id() const { return m_id; }
    character* get_parent() const { return m_parent.get_ptr(); }
    void set_parent(character* parent) { m_parent = parent; }
    int get_depth() const { return m_depth; }
    void set_depth(int depth) { m_depth = static_cast<std::uint16_t>(depth); }
    int get_clip_depth() const { return m_clip_depth; }
    void set_clip_depth(int depth) { m_clip_depth = static_cast<std::uint16_t>(depth); }
    float get_ratio() const { return m_ratio; }
    void set_ratio(float ratio) { m_ratio = ratio; }
    int get_kind() const { return m_kind; }
    bool get_visible() const { return m_visible; }
    void set_visible(bool visible) { m_visible = visible; }
    bool get_need_advance() const { return m_need_advance; }
    void set_need_advance(bool need) { m_need_advance = need; }

    const matrix& get_matrix() const { return *m_matrix; }
    const cxform& get_cxform() const { return *m_cxform; }
    const effect& get_effect() const { return *m_effect; }
    const rt_string& get_name() const { return *m_name; }
    // Placement values owned by someone else (a place record); null restores the shared identity.
    void set_matrix_ptr(const matrix* m);
    void set_cxform_ptr(const cxform* cx);
    void set_effect_ptr(const effect* e);
    // An interned name is shared, any other copied into the own record.
    void set_name(const rt_string* name);
    // Copies into the own record (made on first need).
    void set_matrix(const matrix& m);
    void set_cxform(const cxform& cx);
    // Blend mode and a copy of the filter list into the own record.
    void set_effect(const effect& e);
    character_custom* get_custom() const { return m_custom; }
    // The own record, made with identity values on first need.
    character_custom* get_or_create_custom();

    static const rt_string& empty_name();

protected:
    // The own copies of the matrix and colour transform, taken over on first write.
    matrix& writable_matrix();
    cxform& writable_cxform();
    // The standard properties by index (standard_properties.h).
    bool get_standard_property(int index, as_value* val);
    bool set_standard_property(int index, const as_value& val);

    int m_id;
    weak_ptr<character> m_parent;
    const rt_string* m_name;
    const cxform* m_cxform;
    const matrix* m_matrix;
    const effect* m_effect;
    character_custom* m_custom = nullptr;
    cxform m_world_cxform;
    matrix m_world_matrix;
    float m_ratio = 0;
    std::uint16_t m_depth = 0;
    std::uint16_t m_clip_depth = 0;
    std::uint8_t m_kind;
    bool m_world_matrix_dirty = true;
    bool m_world_cxform_dirty = true;
    bool m_visible = true;
    bool m_has_script_mouse_handler = false;
    bool m_need_advance = true;
};

} // namespace swfplayer
