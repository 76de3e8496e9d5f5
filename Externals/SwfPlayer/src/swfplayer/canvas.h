// The drawing canvas of a movie clip: a shape whose styles and paths grow with the script's
// drawing commands (coordinates in twips, colours RGBA). The clip makes it on first use and shows
// it through an instance placed at its next free depth.
#pragma once

#include "swfplayer/shape_definition.h"

namespace swfplayer {

class sprite_instance;

class canvas : public shape_definition {
public:
    explicit canvas(player* p) : shape_definition(p) {}

    bool is(int class_id) const override { return class_id == AS_CANVAS || class_id == AS_CHARACTER_DEF; }

    // A solid fill of the colour becomes the current fill; a new path with the new-shape flag.
    void begin_fill(const rgba& color);
    // Closes the current path and clears the path and the fill.
    void end_fill();
    // A line style of the width (whole twips) becomes the current line; a new path.
    void set_line_style(int width, const rgba& color);
    // No line for the following paths; a new path.
    void line_off();
    void move_to(float x, float y);
    void line_to(float x, float y);
    void curve_to(float cx, float cy, float ax, float ay);
    // The geometry, styles and pen of another canvas.
    void copy_from(const canvas& other);

    float m_current_x = 0;
    float m_current_y = 0;
    int m_current_fill = 0;
    int m_current_line = 0;
    int m_current_path = -1;
    bool m_has_bound = false;

private:
    void start_new_path(bool new_shape);
    // Appends to the current path (started when there is none) and moves the pen to the anchor.
    void append_edge(const edge& e);
    void close_path(shape_path& path);
    // The bounds take in the point and, with a line, half the widest line width around it.
    void grow_bound(float x, float y);
};

// The clip's drawing canvas, made with its instance at the next free depth on first use; null
// when the clip's canvas character is not a canvas.
canvas* get_drawing_canvas(sprite_instance* clip);
// Removes the canvas character from the clip's display list and releases it.
void clear_drawing_canvas(sprite_instance* clip);
// A copy of the source clip's canvas for a duplicated clip (nothing when the source has none).
void copy_drawing_canvas(sprite_instance* source, sprite_instance* copy);

} // namespace swfplayer
