// Text definitions: static text (DefineText 1-2, glyph runs laid out by the authoring tool) and
// text fields (DefineEditText; here their bounds and text-settings record).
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

class text_field_definition : public character_def {
public:
    explicit text_field_definition(player* p) : character_def(p) {}

    // The rest of the tag after the character id: the field bounds.
    virtual void read(stream* in, int tag_type, movie_definition_sub* m);
    void get_bound(rect* bound) override { *bound = m_rect; }
    // Fields made by script take their size from the call.
    void set_bound(const rect& bound) { m_rect = bound; }
    // CSMTextSettings: flags byte, thickness, sharpness, reserved byte.
    void read_text_settings(stream* in, int tag_type) override;

    int m_use_flash_type = 0;
    int m_grid_fit = 0;
    float m_thickness = 0;
    float m_sharpness = 0;

private:
    rect m_rect;
};

} // namespace swfplayer
