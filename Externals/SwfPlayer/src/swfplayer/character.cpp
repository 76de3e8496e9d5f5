/*
 * Holds the placement of a displayed object and exposes it to scripts as numbered standard
 * properties. Matrix, colour transform, effect and name are pointers, either to shared or
 * caller-owned values or to private copies in m_custom, which is allocated on first need. Changes
 * to the matrix or colour transform set a dirty flag, and the world versions are rebuilt from the
 * parent chain when asked for. Positions are in twips, 20 to a pixel, while scripts see pixels,
 * percent and degrees.
 */
#include "swfplayer/character.h"

#include "swfplayer/character_def.h"
#include "swfplayer/display_list.h"
#include "swfplayer/player.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/standard_properties.h"

#include <cfloat>
#include <cmath>

namespace swfplayer {

namespace {

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// The scales of the standard properties are the lengths of the matrix rows, the x scale negated
// when the matrix mirrors.
float row_x_scale(const matrix& m) {
    // The row length is unaffected by rotation: a row of (0, -2) still gives a scale of 2. A
    // negative determinant means mirroring, which is charged to x alone, so row_y_scale is never
    // negative.
    const float s = std::sqrt(m.m_[0][0] * m.m_[0][0] + m.m_[0][1] * m.m_[0][1]);
    return m.get_determinant() < 0 ? -s : s;
}

float row_y_scale(const matrix& m) { return std::sqrt(m.m_[1][0] * m.m_[1][0] + m.m_[1][1] * m.m_[1][1]); }

constexpr double RADIANS_PER_DEGREE = 3.14159265358979323846 / 180.0;

} // namespace

const rt_string& character::empty_name() {
    // One static string serves as the empty name, so m_name can be dereferenced without a null
    // test.
    static const rt_string name;
    return name;
}

// Starts on the shared identity values; a character that is never changed by script needs no
// character_custom.
character::character(player* p, character* parent, int id, int kind)
    : as_object(p), m_id(id), m_name(&empty_name()), m_cxform(&cxform::identity), m_matrix(&matrix::identity),
      m_effect(&effect::identity), m_kind(static_cast<std::uint8_t>(kind)) {
    m_parent = parent;
}

character::~character() {
    delete m_custom;
    m_custom = nullptr;
}

character_custom* character::get_or_create_custom() {
    if (!m_custom) m_custom = new character_custom;
    return m_custom;
}

// Passes the request up to the parent. A character without one reports zeros, and the caller may
// pass null for a value it does not want.
void character::get_mouse_state(int* x, int* y, int* buttons) {
    if (character* parent = m_parent.get_ptr()) {
        parent->get_mouse_state(x, y, buttons);
        return;
    }
    if (x) *x = 0;
    if (y) *y = 0;
    if (buttons) *buttons = 0;
}

const matrix& character::get_world_matrix() {
    // The loop does not stop at the first dirty character, so the last one it stores is the
    // outermost. Refreshing starts there because the matrices below depend on it.
    character* outermost = nullptr;
    for (character* ch = this; ch; ch = ch->m_parent.get_ptr())
        if (ch->m_world_matrix_dirty) outermost = ch;
    if (outermost) outermost->refresh_world_matrix();
    // A stale character below a base character (which has no children to refresh).
    if (m_world_matrix_dirty) refresh_world_matrix();
    return m_world_matrix;
}

const cxform& character::get_world_cxform() {
    character* outermost = nullptr;
    for (character* ch = this; ch; ch = ch->m_parent.get_ptr())
        if (ch->m_world_cxform_dirty) outermost = ch;
    if (outermost) outermost->refresh_world_cxform();
    if (m_world_cxform_dirty) refresh_world_cxform();
    return m_world_cxform;
}

// Starts from the parent's world matrix and appends the local one: a parent shifted by 100 and a
// child shifted by 20 give 120. The call to the parent may refresh it first.
void character::refresh_world_matrix() {
    matrix world;
    if (character* parent = m_parent.get_ptr()) world = parent->get_world_matrix();
    world.concatenate(*m_matrix);
    m_world_matrix = world;
    m_world_matrix_dirty = false;
}

void character::refresh_world_cxform() {
    cxform world;
    if (character* parent = m_parent.get_ptr()) world = parent->get_world_cxform();
    // The shared identity is recognised by its address, which saves a multiplication that would
    // change nothing.
    if (m_cxform != &cxform::identity) world.concatenate(*m_cxform);
    m_world_cxform = world;
    m_world_cxform_dirty = false;
}

// The definition's bounds are taken through the local matrix, so the result is in the parent's
// space. Without a definition it is the default rect.
void character::get_bound(rect* bound) {
    *bound = rect();
    character_def* def = get_character_def();
    if (!def) return;
    def->get_bound(bound);
    m_matrix->transform(bound);
}

float character::get_height() {
    rect r;
    get_bound(&r);
    float h = r.m_y_max - r.m_y_min;
    // Inverted, empty or NaN extents fail this comparison and give 0, so callers never see a
    // negative size.
    return h >= FLT_MIN ? h : 0.0f;
}

float character::get_width() {
    rect r;
    get_bound(&r);
    float w = r.m_x_max - r.m_x_min;
    return w >= FLT_MIN ? w : 0.0f;
}

// Climbs until some override answers; a chain of plain characters ends in null.
character* character::get_root_movie() {
    character* parent = m_parent.get_ptr();
    return parent ? parent->get_root_movie() : nullptr;
}

void character::set_display_callback(display_callback callback, void* user_ptr) {
    character_custom* custom = get_or_create_custom();
    custom->m_display_callback = callback;
    custom->m_user_ptr = user_ptr;
}

movie_definition_sub* character::get_movie_definition() {
    character* parent = m_parent.get_ptr();
    return parent ? parent->get_movie_definition() : nullptr;
}

character_def* character::find_exported_resource(const rt_string& name) {
    character* parent = m_parent.get_ptr();
    return parent ? parent->find_exported_resource(name) : nullptr;
}

const char* character::call_method_args(const char* method_name, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* result = call_method_args_va(method_name, format, args);
    va_end(args);
    return result;
}

// Without a parent the caller's state is left as it was, so do_mouse_drag then works with a
// default drag_state.
void character::get_drag_state(drag_state* state) {
    if (character* parent = m_parent.get_ptr()) parent->get_drag_state(state);
}

// Moves the character when it is the one being dragged and does nothing otherwise. The new
// position goes into the private matrix, so a matrix shared with others is not altered.
void character::do_mouse_drag() {
    drag_state st;
    get_drag_state(&st);
    if (st.m_character.get_ptr() != this) return;

    m_need_advance = true;

    int x = 0, y = 0, buttons = 0;
    if (character* root_movie = get_root_movie()) root_movie->get_mouse_state(&x, &y, &buttons);
    // The nearest anchor, counting from this character outwards, remaps the cursor; anchors
    // further out are not applied on top.
    for (character* ch = this; ch; ch = ch->m_parent.get_ptr()) {
        if (ch->m_custom && ch->m_custom->m_anchor) {
            ch->m_custom->m_anchor->GetScreenPosition(&x, &y);
            break;
        }
    }

    const float mouse_x = static_cast<float>(x) * 20.0f;
    const float mouse_y = static_cast<float>(y) * 20.0f;
    float new_x, new_y;
    if (st.m_lock_center) {
        matrix parent_inverse;
        // With the centre locked, the cursor is taken into the parent's space and becomes the
        // position itself, so the character's origin sits under it.
        if (character* parent = m_parent.get_ptr()) parent_inverse.set_inverse(parent->get_world_matrix());
        new_x = mouse_x;
        new_y = mouse_y;
        parent_inverse.transform(&new_x, &new_y);
    } else {
        if (!st.m_origin_set) {
            // The first pass records the gap between cursor and character. A cursor at 300 and a
            // position of 100 give an offset of 200; when the cursor reaches 340 the position
            // becomes 140.
            st.m_origin_offset_x = mouse_x - m_matrix->m_[0][2];
            st.m_origin_offset_y = mouse_y - m_matrix->m_[1][2];
            st.m_origin_set = true;
            // st is a local copy, so the offset has to be stored back. Otherwise each pass would
            // measure it afresh and the character would stay where it is.
            set_drag_state(st);
        }
        new_x = mouse_x - st.m_origin_offset_x;
        new_y = mouse_y - st.m_origin_offset_y;
    }
    new_x = finite_or_zero(new_x);
    new_y = finite_or_zero(new_y);

    if (st.m_bound) {
        // Limits are in pixels and scaled to twips. The lower limit is applied last, so it wins if
        // the two are crossed: limits 10 and 5 give 200.
        new_x = std::fmax(st.m_bound_x0 * 20.0f, std::fmin(new_x, st.m_bound_x1 * 20.0f));
        new_y = std::fmax(st.m_bound_y0 * 20.0f, std::fmin(new_y, st.m_bound_y1 * 20.0f));
    }

    character_custom* custom = get_or_create_custom();
    // On the first change the current matrix is copied, which keeps its scale and rotation when
    // the position is overwritten.
    if (m_matrix != &custom->m_matrix) custom->m_matrix = *m_matrix;
    custom->m_matrix.set(0, 2, new_x);
    custom->m_matrix.set(1, 2, new_y);
    m_matrix = &custom->m_matrix;
    m_world_matrix_dirty = true;
}

void character::do_display_callback() {
    if (!m_custom || !m_custom->m_display_callback) return;
    // The handler may be null; the callback still runs, just without the begin and end calls
    // around it.
    render_handler* r = get_render_handler();
    if (r) r->begin_external_drawing();
    display_info info;
    info.m_character = this;
    info.m_world_matrix = get_world_matrix();
    info.m_world_cxform = get_world_cxform();
    m_custom->m_display_callback(info, m_custom->m_user_ptr);
    if (r) r->end_external_drawing();
}

// Keeps the pointer, not a copy: the matrix must outlive its use here, and a change to its
// contents needs another call to set the dirty flag. Null selects the identity.
void character::set_matrix_ptr(const matrix* m) {
    m_matrix = m ? m : &matrix::identity;
    m_world_matrix_dirty = true;
}

void character::set_cxform_ptr(const cxform* cx) {
    m_cxform = cx ? cx : &cxform::identity;
    m_world_cxform_dirty = true;
}

void character::set_effect_ptr(const effect* e) { m_effect = e ? e : &effect::identity; }

void character::set_name(const rt_string* name) {
    if (!name || name->empty()) {
        m_name = &empty_name();
    } else if (name->is_constant()) {
        m_name = name;
    } else {
        character_custom* custom = get_or_create_custom();
        // The name passed in may already be the private copy, in which case there is nothing to
        // assign.
        if (&custom->m_name != name) custom->m_name = *name;
        m_name = &custom->m_name;
    }
    display_list::touch();
}

void character::set_matrix(const matrix& m) {
    character_custom* custom = get_or_create_custom();
    custom->m_matrix = m;
    m_matrix = &custom->m_matrix;
    m_world_matrix_dirty = true;
}

void character::set_cxform(const cxform& cx) {
    character_custom* custom = get_or_create_custom();
    custom->m_cxform = cx;
    m_cxform = &custom->m_cxform;
    m_world_cxform_dirty = true;
}

void character::set_effect(const effect& e) {
    character_custom* custom = get_or_create_custom();
    // Skips the copy when the caller passes the character's own effect. No dirty flag is needed,
    // as the effect has no cached world version.
    if (&custom->m_effect != &e) {
        custom->m_effect.m_blend_mode = e.m_blend_mode;
        custom->m_effect.m_filters = e.m_filters;
    }
    m_effect = &custom->m_effect;
}

// Gives a private matrix to modify, first filled from the current one so that shared values stay
// intact. The dirty flag is set before the caller writes, so the reference should be used at once:
// a write after the next world refresh would go unnoticed.
matrix& character::writable_matrix() {
    character_custom* custom = get_or_create_custom();
    if (m_matrix != &custom->m_matrix) custom->m_matrix = *m_matrix;
    m_matrix = &custom->m_matrix;
    m_world_matrix_dirty = true;
    return custom->m_matrix;
}

cxform& character::writable_cxform() {
    character_custom* custom = get_or_create_custom();
    if (m_cxform != &custom->m_cxform) custom->m_cxform = *m_cxform;
    m_cxform = &custom->m_cxform;
    m_world_cxform_dirty = true;
    return custom->m_cxform;
}

bool character::get_member(const rt_string& name, as_value* val) {
    // Members of the object come first on reading, whereas set_member tries the standard property
    // first. Properties that set_standard_property does not handle, such as PROP_TARGET, go on to
    // as_object::set_member.
    if (as_object::get_member(name, val)) return true;
    const int index = get_property_index(name);
    return index >= 0 && get_standard_property(index, val);
}

bool character::set_member(const rt_string& name, const as_value& val) {
    const int index = get_property_index(name);
    if (index >= 0 && set_standard_property(index, val)) return true;
    return as_object::set_member(name, val);
}

bool character::set_standard_property(int index, const as_value& val) {
    switch (index) {
    case PROP_X:
    case PROP_Y:
        // Pixels become twips in the translation column, so 12.5 is stored as 250; NaN or infinity
        // is stored as 0.
        writable_matrix().set(index == PROP_X ? 0 : 1, 2, finite_or_zero(static_cast<float>(val.to_number() * 20.0)));
        return true;
    case PROP_XSCALE:
    case PROP_YSCALE: {
        // Rotation and both scales are read before writing, because set_scale_rotation takes all
        // three and the axis not addressed must keep its value. A script value of 150 becomes 1.5.
        const float rotation = m_matrix->get_rotation();
        float x_scale = row_x_scale(*m_matrix);
        float y_scale = row_y_scale(*m_matrix);
        (index == PROP_XSCALE ? x_scale : y_scale) = static_cast<float>(val.to_number() / 100.0);
        writable_matrix().set_scale_rotation(x_scale, y_scale, rotation);
        return true;
    }
    case PROP_ALPHA:
        // Sets the alpha multiplier, so 50 becomes 0.5; the additive part in column 1 is
        // untouched.
        writable_cxform().set(3, 0, static_cast<float>(val.to_number() / 100.0));
        return true;
    case PROP_VISIBLE:
        m_visible = val.to_bool();
        return true;
    case PROP_WIDTH:
    case PROP_HEIGHT: {
        // A size of 0 or below changes nothing, nor does any size of an empty character.
        const double target = val.to_number() * 20.0;
        const float current = index == PROP_WIDTH ? get_width() : get_height();
        // The negated test also rejects NaN. Otherwise the scale grows by the ratio: 100 pixels
        // are 2000 twips, and a current width of 1000 doubles the x scale.
        if (!(target > 0) || current <= 0) return true;
        const float rotation = m_matrix->get_rotation();
        float x_scale = row_x_scale(*m_matrix);
        float y_scale = row_y_scale(*m_matrix);
        (index == PROP_WIDTH ? x_scale : y_scale) *= static_cast<float>(target / current);
        writable_matrix().set_scale_rotation(x_scale, y_scale, rotation);
        return true;
    }
    case PROP_ROTATION: {
        const float x_scale = row_x_scale(*m_matrix);
        const float y_scale = row_y_scale(*m_matrix);
        writable_matrix().set_scale_rotation(x_scale, y_scale, static_cast<float>(val.to_number() * RADIANS_PER_DEGREE));
        return true;
    }
    case PROP_NAME:
        if (val.is_string()) {
            set_name(&val.to_tu_string());
        } else {
            set_name(nullptr);
        }
        return true;
    // Accepted without effect; returning true keeps set_member from passing the value on to
    // as_object.
    case PROP_HIGHQUALITY:
    case PROP_FOCUSRECT:
    case PROP_SOUNDBUFTIME:
        return true;
    default:
        return false;
    }
}

bool character::get_standard_property(int index, as_value* val) {
    // The answer is built locally and copied out at the end, so val may be null and an unknown
    // index leaves it unchanged.
    as_value result;
    switch (index) {
    case PROP_X:
    case PROP_Y: result.set_double(m_matrix->m_[index == PROP_X ? 0 : 1][2] / 20.0); break;
    case PROP_XSCALE: result.set_double(row_x_scale(*m_matrix) * 100.0); break;
    case PROP_YSCALE: result.set_double(row_y_scale(*m_matrix) * 100.0); break;
    case PROP_ALPHA: result.set_double(m_cxform->m_[3][0] * 100.0); break;
    case PROP_VISIBLE: result.set_bool(m_visible); break;
    // The size is cut to whole pixels: 250 twips are 12.5 pixels and read as 12.
    case PROP_WIDTH: result.set_double(std::trunc(get_width() / 20.0)); break;
    case PROP_HEIGHT: result.set_double(std::trunc(get_height() / 20.0)); break;
    case PROP_ROTATION: result.set_double(m_matrix->get_rotation() * 57.29578); break;
    case PROP_TARGET: {
        character* parent = get_parent();
        if (!parent) {
            result.set_string("/");
            break;
        }
        as_value parent_target;
        // Asking the parent for its own target makes this recursive up to the character without a
        // parent, which answers "/". A child a gives "/a" and its child b gives "/a/b"; the test
        // below avoids a double slash under the root.
        parent->get_member(rt_string("_target"), &parent_target);
        rt_string target(parent_target.is_string() ? parent_target.to_tu_string() : rt_string());
        if (!(target == rt_string("/"))) target += "/";
        target += m_name->empty() ? rt_string("noname") : *m_name;
        result.set_string_copy(target);
        break;
    }
    case PROP_NAME: result.set_string_copy(*m_name); break;
    case PROP_DROPTARGET: result.set_string("/_root"); break;
    case PROP_URL: result.set_string("swfplayer"); break;
    case PROP_HIGHQUALITY: result.set_bool(true); break;
    case PROP_FOCUSRECT: result.set_bool(false); break;
    case PROP_SOUNDBUFTIME: result.set_double(0); break;
    case PROP_XMOUSE:
    case PROP_YMOUSE: {
        int x = 0, y = 0, buttons = 0;
        get_mouse_state(&x, &y, &buttons);
        // The nearest anchor in the 3D scene maps the cursor onto the movie first.
        for (character* ch = this; ch; ch = ch->get_parent()) {
            if (ch->m_custom && ch->m_custom->m_anchor) {
                ch->m_custom->m_anchor->GetScreenPosition(&x, &y);
                break;
            }
        }
        // The cursor in twips is taken back through the world matrix into local space. With a
        // world shift of 200, a cursor at 30 pixels is 600, then 400, and reads as 20.
        matrix inverse;
        inverse.set_inverse(get_world_matrix());
        float px = static_cast<float>(x) * 20.0f, py = static_cast<float>(y) * 20.0f;
        inverse.transform(&px, &py);
        result.set_double((index == PROP_XMOUSE ? px : py) / 20.0);
        break;
    }
    case PROP_PARENT:
    case PROP_DOTDOT: {
        character* parent = get_parent();
        result.set_as_object(parent && parent->is(AS_OBJECT) ? parent : nullptr);
        break;
    }
    case PROP_THIS_UNDERSCORE:
    case PROP_DOT: result.set_as_object(this); break;
    case PROP_ROOT:
    case PROP_LEVEL0: result.set_as_object(get_root_movie()); break;
    case PROP_GLOBAL: result.set_as_object(get_global()); break;
    case PROP_STAGE: {
        player* p = get_player();
        result.set_as_object(p ? p->get_stage() : nullptr);
        break;
    }
    default: return false;
    }
    if (val) *val = result;
    return true;
}

// Returns the placement state to its starting values under a new parent and id, so that an
// existing object can be placed again.
void character::reinit_for_reuse(character* parent, int id) {
    m_id = id;
    m_ratio = 0;
    m_depth = 0;
    m_clip_depth = 0;
    m_parent = parent;
    m_name = &empty_name();
    display_list::touch();
    // Pointing back at the shared identities detaches earlier private values. The next
    // writable_matrix sees a pointer other than its own copy and starts from the identity.
    m_matrix = &matrix::identity;
    m_cxform = &cxform::identity;
    m_effect = &effect::identity;
    m_visible = true;
    m_has_script_mouse_handler = false;
    m_need_advance = true;
    // The cached world values belong to the old parent, so both must be rebuilt before they are
    // used again.
    m_world_matrix_dirty = true;
    m_world_cxform_dirty = true;
}

} // namespace swfplayer
