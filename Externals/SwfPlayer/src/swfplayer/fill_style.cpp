/*
 * Parses fill and stroke records from a tag and hands them to the render handler. Reading a linear
 * or radial gradient keeps its stops, turns its file matrix into one that maps shape coordinates
 * onto a small texture, and fills that texture by sampling the stops. Applying a style then sends
 * either a plain colour or a bitmap with its matrix. Morphing blends two styles into a third and
 * drops its texture, so the next apply builds a new one from the blended stops.
 */
#include "swfplayer/fill_style.h"

#include "swfplayer/image.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/stream.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace swfplayer {

// Clamped at 0 when the reader has already passed the tag's end, so callers can divide the result
// into a record count without getting a negative one.
int bytes_left_in_tag(stream* in) {
    if (in->open_tag_count() == 0) return std::numeric_limits<int>::max();
    return std::max(0, in->get_tag_end_position() - in->get_position());
}

void gradient_stop::read(stream* in, int tag_type) {
    m_ratio = in->read_u8();
    m_color.read(in, tag_type);
}

namespace {

// Stops of a gradient record: the count is bounded by the bytes the tag still holds.
int bounded_stop_count(stream* in, int count, int stop_bytes) {
    // The division drops a partial record: with 22 bytes left and 4 bytes per stop, a count of 15
    // becomes 5.
    return std::min(count, bytes_left_in_tag(in) / stop_bytes);
}

} // namespace

// The inverse takes shape coordinates back to the gradient square, and the base scales that square
// to texels. For a linear style x = -16384 gives 0 and 16384 gives 256, the image width; y hardly
// matters because all rows are equal. For a radial style the same range gives 0 to 64 on both
// axes.
void fill_style::set_gradient_matrix(const matrix& file_matrix) {
    matrix base;
    if (m_type == LINEAR_GRADIENT) {
        base.set(0, 0, 1.0f / 128.0f);
        base.set(0, 2, 128.0f);
        base.set(1, 1, 1.0f / 128.0f);
        base.set(1, 2, 0.0f);
    } else {
        base.set(0, 0, 1.0f / 512.0f);
        base.set(0, 2, 32.0f);
        base.set(1, 1, 1.0f / 512.0f);
        base.set(1, 2, 32.0f);
    }
    matrix inverse;
    inverse.invert(file_matrix);
    base.concatenate(inverse);
    m_gradient_matrix = base;
}

void fill_style::read(stream* in, int tag_type, movie_definition_sub* m) {
    m_type = in->read_u8();
    // Tags up to 22 store colours without alpha. This size only bounds the stop count; the colour
    // reader picks its own layout from the tag type.
    const int color_bytes = tag_type <= 22 ? 3 : 4;
    if (m_type == SOLID) {
        m_color.read(in, tag_type);
        return;
    }
    if (is_gradient()) {
        matrix file_matrix;
        file_matrix.read(in);
        set_gradient_matrix(file_matrix);
        int n = in->read_u8() & 0x0F;
        n = bounded_stop_count(in, n, 1 + color_bytes);
        m_gradients.resize(n);
        for (int i = 0; i < n; i++) m_gradients[i].read(in, tag_type);
        // The first stop's colour also serves as the style's plain colour; with no stops the old
        // value stays.
        if (n > 0) m_color = m_gradients[0].m_color;
        if (m && m->bitmap_mode() != 0) {
            m_gradient_bitmap_info = render::create_placeholder_bitmap_info();
        } else {
            m_gradient_bitmap_info = make_gradient_image();
        }
        if (m) m->keep_bitmap(m_gradient_bitmap_info.get_ptr());
        return;
    }
    // Nothing of this kind is stored. The fields are consumed so that the next record starts at
    // the right byte, with 5 bytes a stop because its colours carry alpha.
    if (m_type == FOCAL_GRADIENT) {
        matrix discarded;
        discarded.read(in);
        int n = in->read_u8() & 0x0F;
        n = bounded_stop_count(in, n, 5);
        for (int i = 0; i < n; i++) {
            gradient_stop stop;
            stop.read(in, 83);
        }
        in->read_u16(); // focal point
        return;
    }
    if (is_bitmap()) {
        int id = in->read_u16();
        m_bitmap_character = m ? m->find_bitmap_character(id) : nullptr;
        m_bitmap_matrix.read(in);
    }
}

// Expects stops in ascending ratio order. Positions before the first stop or after the last take
// that stop's colour. Between stops at 0 and 255, r = 51 gives t = 0.2. Two stops with the same
// ratio use t = 0, which avoids a division by zero.
rgba fill_style::sample_gradient(int r) const {
    const int n = m_gradients.size();
    if (n == 0) return rgba();
    if (r < m_gradients[0].m_ratio) return m_gradients[0].m_color;
    for (int k = 1; k < n; k++) {
        const gradient_stop& a = m_gradients[k - 1];
        const gradient_stop& b = m_gradients[k];
        if (b.m_ratio >= r) {
            float t = b.m_ratio == a.m_ratio ? 0.0f
                                             : static_cast<float>(r - a.m_ratio) / static_cast<float>(b.m_ratio - a.m_ratio);
            rgba c;
            c.interpolate(a.m_color, b.m_color, t);
            return c;
        }
    }
    return m_gradients[n - 1].m_color;
}

// The caller takes ownership of the result. A style that is neither linear nor radial gets an
// empty bitmap_info instead of null.
bitmap_info* fill_style::make_gradient_image() const {
    image_rgba* image = nullptr;
    if (m_type == LINEAR_GRADIENT) {
        image = create_rgba(LINEAR_WIDTH, LINEAR_HEIGHT);
        for (int x = 0; x < LINEAR_WIDTH; x++) {
            rgba c = sample_gradient(x);
            for (int y = 0; y < LINEAR_HEIGHT; y++) image->set_pixel(x, y, c.m_r, c.m_g, c.m_b, c.m_a);
        }
    } else if (m_type == RADIAL_GRADIENT) {
        image = create_rgba(RADIAL_SIZE, RADIAL_SIZE);
        const double c = 31.5;
        for (int y = 0; y < RADIAL_SIZE; y++) {
            for (int x = 0; x < RADIAL_SIZE; x++) {
                double u = (x - c) / c, v = (y - c) / c;
                // Distance 1 from the centre lands on 255, the last position. Corners lie further
                // out, at about 361, so they are clamped to the last position too.
                int r = static_cast<int>(std::floor(std::sqrt(u * u + v * v) * 255.5));
                rgba col = sample_gradient(std::min(r, 255));
                image->set_pixel(x, y, col.m_r, col.m_g, col.m_b, col.m_a);
            }
        }
    } else {
        return new bitmap_info;
    }
    bitmap_info* bi = render::create_bitmap_info_rgba(image);
    delete image;
    return bi;
}

void fill_style::apply(int fill_side) {
    render_handler* r = get_render_handler();
    if (!r) return;
    if (m_type == SOLID) {
        r->fill_style_color(fill_side, m_color);
        return;
    }
    if (is_gradient()) {
        // The image is missing after interpolate, so it is built here on first use.
        if (!m_gradient_bitmap_info) m_gradient_bitmap_info = make_gradient_image();
        r->fill_style_bitmap(fill_side, m_gradient_bitmap_info.get_ptr(), m_gradient_matrix, true);
        return;
    }
    if (m_bitmap_character) {
        bitmap_info* bi = m_bitmap_character->get_bitmap_info();
        if (bi) r->fill_style_bitmap(fill_side, bi, m_bitmap_matrix, m_type != BITMAP_REPEAT_HARD);
    }
}

// Type and bitmap come from the start style alone; colours, ratios and matrices are blended. Stops
// beyond the start style's count keep the values they had.
void fill_style::interpolate(const fill_style& a, const fill_style& b, float t) {
    m_type = a.m_type;
    m_color.interpolate(a.m_color, b.m_color, t);
    m_gradient_matrix.interpolate(a.m_gradient_matrix, b.m_gradient_matrix, t);
    for (int i = 0; i < m_gradients.size(); i++) {
        // Stops the end style lacks move toward their start values.
        const gradient_stop* sa = i < a.m_gradients.size() ? &a.m_gradients[i] : nullptr;
        const gradient_stop* sb = i < b.m_gradients.size() ? &b.m_gradients[i] : sa;
        if (!sa) break;
        // Adding 0.5 rounds to the nearest value: from 10 to 21 at t = 0.5 gives 16. The clamp
        // keeps the result within a byte if t leaves 0..1.
        m_gradients[i].m_ratio = static_cast<std::uint8_t>(
            std::clamp(static_cast<int>((sb->m_ratio - sa->m_ratio) * t + sa->m_ratio + 0.5f), 0, 255));
        m_gradients[i].m_color.interpolate(sa->m_color, sb->m_color, t);
    }
    m_gradient_bitmap_info = nullptr;
    m_bitmap_character = a.m_bitmap_character;
    m_bitmap_matrix.interpolate(a.m_bitmap_matrix, b.m_bitmap_matrix, t);
}

void stroke_style::read(stream* in, int tag_type, movie_definition_sub* m) {
    m_width = in->read_u16();
    if (tag_type == 83) {
        m_start_cap = static_cast<std::uint8_t>(in->read_bits(2));
        m_join = static_cast<std::uint8_t>(in->read_bits(2));
        m_has_fill = in->read_bit();
        m_no_hscale = in->read_bit();
        m_no_vscale = in->read_bit();
        m_pixel_hinting = in->read_bit();
        // Reserved bits: skipping them keeps the flag fields at 16 bits in total, so the next
        // field starts on a byte boundary.
        in->read_bits(5);
        m_no_close = in->read_bit();
        m_end_cap = static_cast<std::uint8_t>(in->read_bits(2));
        // The limit is present in the record only for this join value; reading it otherwise would
        // shift everything after it.
        if (m_join == 2) m_miter_limit = in->read_u16();
        if (m_has_fill)
            m_fill.read(in, tag_type, m);
        else
            m_color.read_rgba(in);
        return;
    }
    m_color.read(in, tag_type);
}

void stroke_style::apply(float) {
    render_handler* r = get_render_handler();
    if (!r) return;
    r->line_style_color(m_color);
    r->line_style_width(static_cast<float>(m_width));
}

} // namespace swfplayer
