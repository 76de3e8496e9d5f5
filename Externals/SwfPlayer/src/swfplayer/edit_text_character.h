// A text field on stage: lays its own text out into glyph runs (wrapping at the field width,
// aligning lines, HTML text through a style stack), draws them with background, border, text
// filters and caret, and acts as a script object and input control (text properties, a bound
// variable, focus and key editing).
#pragma once

#include "swfplayer/character.h"
#include "swfplayer/fill_style.h"
#include "swfplayer/glyph_run.h"
#include "swfplayer/text_definition.h"

namespace swfplayer {

// The format of one run of text.
struct run_style {
    smart_ptr<font> m_font;
    int m_size = 0; // twips
    rgba m_color = rgba(0, 0, 0, 255);
    bool m_underline = false;
};

class edit_text_character : public character {
public:
    edit_text_character(player* p, text_field_definition* def, character* parent, int id);
    ~edit_text_character() override;

    bool is(int class_id) const override { return class_id == AS_EDIT_TEXT || character::is(class_id); }
    const char* to_string() override;
    bool set_member(const rt_string& name, const as_value& val) override;
    bool get_member(const rt_string& name, as_value* val) override;
    bool handle_event(const event_id& id) override;
    // Re-reads the bound variable.
    void advance(float delta_seconds) override;
    void reinit_for_reuse(character* parent, int id) override;
    void set_definition(character_def* def) override;
    void prepare_for_pool() override;
    character* find_mouse_target(float x, float y) override;
    bool contains_point(float x, float y) override { return find_mouse_target(x, y) != nullptr; }
    void display() override;
    character_def* get_character_def() override { return m_def.get_ptr(); }

    text_field_definition* get_definition() const { return m_def.get_ptr(); }
    bool accepts_focus() const { return m_def && !m_def->m_read_only; }

    // Back to the definition's values and text (construction and pool reuse).
    void restore_defaults();
    void relayout(bool html);
    // Lays out length bytes of text (up to a zero byte) with one style.
    void lay_out_run(const char* text, int length, const run_style& style, bool html);
    void place_inline_image(const rt_string& source, int width, int height);
    void draw_caret();
    // Has the glyph caches render every glyph variant the runs and filters need.
    void reload_glyph_images();

    // Nothing when equal; else stored (cut to the maximum length) and laid out again.
    void store_text(const rt_string& text, bool html);
    // store_text, then the bound variable takes the text.
    void set_text_value(const rt_string& text, bool html);
    const rt_string& get_text() const { return m_text; }
    // The text is markup (HTML), laid out as formatted text.
    bool is_html() const { return m_html; }

    // setTextFormat of a TextFormat object's members.
    void apply_text_format(as_object* format);
    // getTextFormat's members into a TextFormat object.
    void fill_text_format(as_object* format);

    const array<glyph_run>& get_runs() const { return m_runs; }
    bool has_focus() const { return m_has_focus; }
    int get_cursor() const { return m_cursor; }
    void set_cursor(int cursor);
    float get_caret_x() const { return m_caret_x; }
    float get_caret_y() const { return m_caret_y; }
    // x min, x max, y min, y max of the laid-out text (twips).
    const float* get_text_bounds() const { return m_text_bounds; }

    // The current format.
    rgba m_color;
    float m_text_height = 240;
    smart_ptr<font> m_font;
    int m_alignment = 0;
    float m_left_margin = 0;
    float m_right_margin = 0;
    float m_indent = 0;
    float m_leading = 0;
    float m_letter_spacing = 0;
    rgba m_background_color = rgba(255, 255, 255, 255);

private:
    // The target and member name of the bound variable; false when it does not resolve.
    bool bound_variable(as_object** target, rt_string* member);
    // Closes the run under construction and lines up the finished line.
    void align_line(float width);
    // Sets run y offsets from the end of the array that equal y to the new value.
    void lower_line(float y, float new_y);
    void call_focus_handler(const char* name);
    void remove_from_key_listeners();

    smart_ptr<text_field_definition> m_def;
    array<glyph_run> m_runs;
    array<fill_style> m_fill_styles;
    array<stroke_style> m_stroke_styles;
    float m_text_bounds[4] = {0, 0, 0, 0};
    rt_string m_text;
    bool m_html = false;
    bool m_has_focus = false;
    int m_cursor = 0;
    float m_caret_x = 0;
    float m_caret_y = 0;
    float m_pen_x = 0;
    float m_pen_y = 0;
    int m_line_start_run = 0;
    int m_break_run = 0;
    int m_break_glyph = -1;
    // The glyph-source generation the runs were laid out in.
    std::uint32_t m_glyph_generation = 0;

    // Lays the text out again when the providers dropped the glyph sources the runs point at.
    void refresh_glyph_sources();
};

// A new font of the player with the source's information, glyphs, advances and kerning.
font* copy_font(player* p, const font* source);

// Missing-glyph messages logged so far by this process (at most ten are).
int missing_glyph_messages();
void reset_missing_glyph_messages();

// HTML text: the attribute table of one tag ("name" holds the tag name).
struct html_attributes {
    array<rt_string> m_keys;
    array<rt_string> m_values;

    void set(const rt_string& key, const rt_string& value);
    // The value, or null.
    const rt_string* get(const char* key) const;
};

// Tags longer than this are cut before they are read.
constexpr int html_tag_limit = 511;

// False when the text starts with "/" or an attribute's quoting is broken (the attributes read
// before it stay in the table).
bool read_html_tag(const char* tag, int length, html_attributes* table);
// The value of the leading decimal digits after blanks and one sign, saturating at the int range.
int html_number(const char* text);
// Lays the field's text out as HTML from the base style on the stack.
void lay_out_html(array<run_style>* styles, edit_text_character* field);

} // namespace swfplayer
