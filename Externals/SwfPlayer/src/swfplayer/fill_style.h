// Fill and stroke styles of shapes, morph shapes, text and the drawing canvas. Gradients are
// drawn as textured fills: a style turns its stops into a small RGBA image once and keeps it.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/bitmap_character.h"
#include "swfplayer/bitmap_info.h"
#include "swfplayer/swf_types.h"

#include <cstdint>

namespace swfplayer {

class movie_definition_sub;
class stream;

#pragma pack(push, 1)
struct gradient_stop {
    std::uint8_t m_ratio = 0;
    rgba m_color;

    // Ratio byte, then the colour for the tag type.
    void read(stream* in, int tag_type);
};
#pragma pack(pop)
static_assert(sizeof(gradient_stop) == 5, "gradient stops are kept packed");

class fill_style {
public:
    enum kind {
        SOLID = 0x00,
        LINEAR_GRADIENT = 0x10,
        RADIAL_GRADIENT = 0x12,
        FOCAL_GRADIENT = 0x13,
        BITMAP_REPEAT = 0x40,
        BITMAP_CLIP = 0x41,
        BITMAP_REPEAT_HARD = 0x42,
        BITMAP_CLIP_HARD = 0x43,
    };
    static constexpr int MAX_STOPS = 15;
    static constexpr int LINEAR_WIDTH = 256;
    static constexpr int LINEAR_HEIGHT = 8;
    static constexpr int RADIAL_SIZE = 64;

    fill_style() = default;
    virtual ~fill_style() = default;
    fill_style(const fill_style&) = default;
    fill_style& operator=(const fill_style&) = default;

    // One FILLSTYLE record.
    void read(stream* in, int tag_type, movie_definition_sub* m);
    // Sends the style to the installed render interface (nothing without one).
    virtual void apply(int fill_side);
    // A new gradient image of a linear or radial style (a null bitmap without a render interface).
    bitmap_info* make_gradient_image() const;
    // Morph interpolation into this style; its stop count is set by the caller.
    void interpolate(const fill_style& a, const fill_style& b, float t);

    // The colour at position r (0..255) along the stops.
    rgba sample_gradient(int r) const;
    // The gradient matrix from a MATRIX as read: the base of the kind times its inverse.
    void set_gradient_matrix(const matrix& file_matrix);
    bool is_gradient() const { return m_type == LINEAR_GRADIENT || m_type == RADIAL_GRADIENT; }
    bool is_bitmap() const { return m_type >= BITMAP_REPEAT && m_type <= BITMAP_CLIP_HARD; }

    int m_type = SOLID;
    rgba m_color;
    matrix m_gradient_matrix;
    array<gradient_stop> m_gradients;
    smart_ptr<bitmap_info> m_gradient_bitmap_info;
    smart_ptr<bitmap_character> m_bitmap_character;
    matrix m_bitmap_matrix;
};

class stroke_style {
public:
    stroke_style() = default;
    virtual ~stroke_style() = default;
    stroke_style(const stroke_style&) = default;
    stroke_style& operator=(const stroke_style&) = default;

    // One LINESTYLE (LINESTYLE2 for DefineShape4) record.
    void read(stream* in, int tag_type, movie_definition_sub* m);
    // Colour, then width in twips; the ratio is not used.
    virtual void apply(float ratio);

    std::uint16_t m_width = 0;
    rgba m_color;
    fill_style m_fill;
    std::uint8_t m_start_cap = 0;
    std::uint8_t m_join = 0;
    bool m_has_fill = false;
    bool m_no_hscale = false;
    bool m_no_vscale = false;
    bool m_pixel_hinting = false;
    bool m_no_close = false;
    std::uint8_t m_end_cap = 0;
    std::uint16_t m_miter_limit = 0;
};

// Bytes left in the innermost open tag; a large number when no tag is open.
int bytes_left_in_tag(stream* in);

} // namespace swfplayer
