/*
 * Turns drawing commands into styles, paths and edges of a growing shape. The pen, the current
 * fill and line, and the current path index carry over from command to command; a change of style
 * or a real pen move opens a new path, and edges go to the current one. The functions at the end
 * tie a canvas to a clip by placing an instance of it in the clip's display list.
 */
#include "swfplayer/canvas.h"

#include "swfplayer/sprite_instance.h"

#include <algorithm>
#include <cmath>

namespace swfplayer {

void canvas::grow_bound(float x, float y) {
    // Half the widest width among all line styles added so far: with a 40-twip line the pad is 20,
    // so the point (100, 100) covers 80 to 120 on both axes.
    float pad = 0;
    for (const stroke_style& s : m_line_styles) pad = std::max(pad, s.m_width * 0.5f);
    if (!m_has_bound) {
        m_bound = rect(x - pad, x + pad, y - pad, y + pad);
        m_has_bound = true;
        return;
    }
    m_bound.m_x_min = std::min(m_bound.m_x_min, x - pad);
    m_bound.m_x_max = std::max(m_bound.m_x_max, x + pad);
    m_bound.m_y_min = std::min(m_bound.m_y_min, y - pad);
    m_bound.m_y_max = std::max(m_bound.m_y_max, y + pad);
}

void canvas::close_path(shape_path& path) {
    if (path.m_edges.empty()) return;
    const edge& last = path.m_edges.back();
    // Adds a straight edge back to the start, with control point equal to anchor, unless the last
    // edge already ends there.
    if (last.m_ax != path.m_ax || last.m_ay != path.m_ay)
        path.m_edges.push_back(edge(path.m_ax, path.m_ay, path.m_ax, path.m_ay));
}

void canvas::start_new_path(bool new_shape) {
    if (m_current_path >= 0 && m_current_path < m_paths.size() && m_current_fill >= 1)
        close_path(m_paths[m_current_path]);
    shape_path path;
    path.m_ax = m_current_x;
    path.m_ay = m_current_y;
    path.m_fill0 = m_current_fill;
    path.m_fill1 = 0;
    path.m_line = m_current_line;
    path.m_new_shape = new_shape;
    m_paths.push_back(path);
    m_current_path = m_paths.size() - 1;
    clear_meshes();
}

void canvas::begin_fill(const rgba& color) {
    fill_style fill;
    fill.m_color = color;
    m_fill_styles.push_back(fill);
    // Style indices are 1-based, so the size after the push is the index of the new style and 0
    // means none.
    m_current_fill = m_fill_styles.size();
    start_new_path(true);
}

void canvas::end_fill() {
    if (m_current_path >= 0 && m_current_path < m_paths.size()) close_path(m_paths[m_current_path]);
    // With no current path, the next edge opens a new one. The line style is kept, so later edges
    // are still stroked.
    m_current_path = -1;
    m_current_fill = 0;
    clear_meshes();
}

void canvas::set_line_style(int width, const rgba& color) {
    stroke_style line;
    // The width is stored in 16 bits; clamping turns 70000 into 65535 and -5 into 0 instead of
    // letting them wrap.
    line.m_width = static_cast<std::uint16_t>(std::clamp(width, 0, 65535));
    line.m_color = color;
    m_line_styles.push_back(line);
    m_current_line = m_line_styles.size();
    start_new_path(false);
}

void canvas::line_off() {
    m_current_line = 0;
    start_new_path(false);
}

void canvas::move_to(float x, float y) {
    x = infinite_to_fzero(x);
    y = infinite_to_fzero(y);
    // A move to the pen's own position keeps the current path, so the outline is not split.
    if (x == m_current_x && y == m_current_y) return;
    m_current_x = x;
    m_current_y = y;
    start_new_path(false);
}

void canvas::append_edge(const edge& e) {
    if (m_current_path < 0) start_new_path(true);
    // The old pen position is taken into the bounds before it is overwritten. The control point is
    // included below as well: the curve stays inside the triangle of start, control and anchor, so
    // the bounds may be larger than the curve but do not cut it.
    grow_bound(m_current_x, m_current_y);
    m_current_x = e.m_ax;
    m_current_y = e.m_ay;
    m_paths[m_current_path].m_edges.push_back(e);
    grow_bound(e.m_cx, e.m_cy);
    grow_bound(e.m_ax, e.m_ay);
    clear_meshes();
}

void canvas::line_to(float x, float y) {
    x = infinite_to_fzero(x);
    y = infinite_to_fzero(y);
    append_edge(edge(x, y, x, y));
}

void canvas::curve_to(float cx, float cy, float ax, float ay) {
    append_edge(edge(infinite_to_fzero(cx), infinite_to_fzero(cy), infinite_to_fzero(ax), infinite_to_fzero(ay)));
}

void canvas::copy_from(const canvas& other) {
    copy_geometry(other);
    m_current_x = other.m_current_x;
    m_current_y = other.m_current_y;
    m_current_fill = other.m_current_fill;
    m_current_line = other.m_current_line;
    m_current_path = other.m_current_path;
    m_has_bound = other.m_has_bound;
}

namespace {

canvas* canvas_of(character* ch) {
    if (!ch) return nullptr;
    character_def* def = ch->get_character_def();
    return def && def->is(AS_CANVAS) ? static_cast<canvas*>(def) : nullptr;
}

character* place_canvas(sprite_instance* clip, canvas* c) {
    character* instance = c->create_character_instance(clip, -1);
    if (!instance) return nullptr;
    clip->get_display_list().add_display_object(instance, clip->get_next_highest_depth(), true, nullptr, nullptr,
                                                nullptr, 0, 0);
    clip->set_canvas(instance);
    return instance;
}

} // namespace

canvas* get_drawing_canvas(sprite_instance* clip) {
    if (!clip) return nullptr;
    if (!clip->get_canvas()) {
        // The smart pointer holds the new canvas while its instance is being made and placed.
        smart_ptr<canvas> c(new canvas(clip->get_player()));
        if (!place_canvas(clip, c.get_ptr())) return nullptr;
    }
    return canvas_of(clip->get_canvas());
}

void clear_drawing_canvas(sprite_instance* clip) {
    if (!clip || !clip->get_canvas()) return;
    // Holds the instance across the next line, where the clip gives up its reference, because the
    // display list still needs it for the removal.
    smart_ptr<character> instance(clip->get_canvas());
    clip->set_canvas(nullptr);
    clip->get_display_list().remove(instance.get_ptr());
}

void copy_drawing_canvas(sprite_instance* source, sprite_instance* copy) {
    if (!source || !copy) return;
    canvas* from = canvas_of(source->get_canvas());
    // Returning here leaves the target clip's own canvas untouched when the source has none.
    if (!from) return;
    clear_drawing_canvas(copy);
    smart_ptr<canvas> c(new canvas(copy->get_player()));
    c->copy_from(*from);
    place_canvas(copy, c.get_ptr());
}

} // namespace swfplayer
