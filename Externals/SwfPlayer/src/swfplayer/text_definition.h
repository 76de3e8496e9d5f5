// Text definitions: static text (DefineText 1-2, glyph runs laid out by the authoring tool) and
// text fields (DefineEditText, or made by script).
#pragma once

#include "swfplayer/character_def.h"
#include "swfplayer/glyph_run.h"
#include "swfplayer/swf_types.h"

namespace swfplayer {

class movie_definition_sub;

class static_text_definition : public character_def {
public:
    explicit static_text_definition(player* p) : character_def(p) {}

    // The rest of the tag after the character id: bounds, text matrix and the glyph records.
    virtual void read(stream* in, int tag_type, movie_definition_sub* m);
    void display(character* instance) override;
    bool point_test_local(float, float) override { return false; }
    void get_bound(rect* bound) override { *bound = m_rect; }
    // CSMTextSettings: flags byte, thickness, sharpness, reserved byte.
    void read_text_settings(stream* in, int tag_type) override;
    const matrix& get_matrix() const { return m_matrix; }
    array<glyph_run>& get_runs() { return m_runs; }

    int m_use_flash_type = 0;
    int m_grid_fit = 0;
    float m_thickness = 0;
    float m_sharpness = 0;

private:
    movie_definition_sub* m_movie = nullptr;
    rect m_rect;
    matrix m_matrix;
    array<glyph_run> m_runs;
};

// A text field's definition: from DefineEditText, or made at run time for fields that scripts
// create. The flags are shared by every field made from it.
class text_field_definition : public character_def {
public:
    explicit text_field_definition(player* p) : character_def(p) {}
    // A run-time definition of the size in pixels with the defaults of a script-made field.
    text_field_definition(player* p, float width, float height);

    // The rest of the tag after the character id.
    virtual void read(stream* in, int tag_type, movie_definition_sub* m);
    void get_bound(rect* bound) override { *bound = m_rect; }
    const rect& bound() const { return m_rect; }
    // Fields made by script take their size from the call.
    void set_bound(const rect& bound) { m_rect = bound; }
    // CSMTextSettings: flags byte, thickness, sharpness (16.16 fixed), reserved byte.
    void read_text_settings(stream* in, int tag_type) override;
    // An instance from the player's pool of fields (or a new one); resolves the font first.
    character* create_character_instance(character* parent, int id) override;
    // The default font of fields whose definition names none: made on first need.
    font* get_font();

    movie_definition_sub* m_movie = nullptr;
    rt_string m_variable_name;
    bool m_word_wrap = false;
    bool m_multiline = false;
    bool m_password = false;
    bool m_read_only = false;
    bool m_auto_size = false;
    bool m_no_select = false;
    bool m_border = false;
    bool m_html = false;
    bool m_use_outlines = false;
    int m_font_id = -1;
    smart_ptr<font> m_font;
    float m_text_height = 240;
    rgba m_color = rgba(0, 0, 0, 255);
    int m_max_length = 0;
    int m_alignment = 0; // 0 left, 1 right, 2 center, 3 justify
    float m_left_margin = 0;
    float m_right_margin = 0;
    float m_indent = 0;
    float m_leading = 0;
    rt_string m_default_text;

    int m_use_flash_type = 0;
    int m_grid_fit = 0;
    float m_thickness = 0;
    float m_sharpness = 0;

private:
    rect m_rect;
};

// DefineEditText's initial text reduced to its first element's inner text: the characters
// between the last ">" before the first "</" and that "</"; unchanged without either.
rt_string first_element_text(const rt_string& text);

} // namespace swfplayer
