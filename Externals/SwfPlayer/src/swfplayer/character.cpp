#include "swfplayer/character.h"

#include "swfplayer/character_def.h"
#include "swfplayer/render_handler.h"

#include <cfloat>
#include <cmath>

namespace swfplayer {

namespace {

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

} // namespace

const rt_string& character::empty_name() {
    static const rt_string name;
    return name;
}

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
    if (m_cxform != &cxform::identity) world.concatenate(*m_cxform);
    m_world_cxform = world;
    m_world_cxform_dirty = false;
}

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
    return h >= FLT_MIN ? h : 0.0f;
}

float character::get_width() {
    rect r;
    get_bound(&r);
    float w = r.m_x_max - r.m_x_min;
    return w >= FLT_MIN ? w : 0.0f;
}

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

void character::get_drag_state(drag_state* state) {
    if (character* parent = m_parent.get_ptr()) parent->get_drag_state(state);
}

void character::do_mouse_drag() {
    drag_state st;
    get_drag_state(&st);
    if (st.m_character.get_ptr() != this) return;

    m_need_advance = true;

    int x = 0, y = 0, buttons = 0;
    if (character* root_movie = get_root_movie()) root_movie->get_mouse_state(&x, &y, &buttons);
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
        if (character* parent = m_parent.get_ptr()) parent_inverse.set_inverse(parent->get_world_matrix());
        new_x = mouse_x;
        new_y = mouse_y;
        parent_inverse.transform(&new_x, &new_y);
    } else {
        if (!st.m_origin_set) {
            st.m_origin_offset_x = mouse_x - m_matrix->m_[0][2];
            st.m_origin_offset_y = mouse_y - m_matrix->m_[1][2];
            st.m_origin_set = true;
            set_drag_state(st);
        }
        new_x = mouse_x - st.m_origin_offset_x;
        new_y = mouse_y - st.m_origin_offset_y;
    }
    new_x = finite_or_zero(new_x);
    new_y = finite_or_zero(new_y);

    if (st.m_bound) {
        new_x = std::fmax(st.m_bound_x0 * 20.0f, std::fmin(new_x, st.m_bound_x1 * 20.0f));
        new_y = std::fmax(st.m_bound_y0 * 20.0f, std::fmin(new_y, st.m_bound_y1 * 20.0f));
    }

    character_custom* custom = get_or_create_custom();
    if (m_matrix != &custom->m_matrix) custom->m_matrix = *m_matrix;
    custom->m_matrix.set(0, 2, new_x);
    custom->m_matrix.set(1, 2, new_y);
    m_matrix = &custom->m_matrix;
    m_world_matrix_dirty = true;
}

void character::do_display_callback() {
    if (!m_custom || !m_custom->m_display_callback) return;
    render_handler* r = get_render_handler();
    if (r) r->begin_external_drawing();
    display_info info;
    info.m_character = this;
    info.m_world_matrix = get_world_matrix();
    info.m_world_cxform = get_world_cxform();
    m_custom->m_display_callback(info, m_custom->m_user_ptr);
    if (r) r->end_external_drawing();
}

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
        if (&custom->m_name != name) custom->m_name = *name;
        m_name = &custom->m_name;
    }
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
    if (&custom->m_effect != &e) {
        custom->m_effect.m_blend_mode = e.m_blend_mode;
        custom->m_effect.m_filters = e.m_filters;
    }
    m_effect = &custom->m_effect;
}

} // namespace swfplayer
