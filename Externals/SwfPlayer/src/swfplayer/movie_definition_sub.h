// The definition side shared by a whole movie and a sprite's timeline: what the tag loaders fill.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/character_def.h"
#include "swfplayer/hash.h"
#include "swfplayer/rt_string.h"

namespace swfplayer {

class abc_block;
class bitmap_character;
class bitmap_info;
class execute_tag;
class font;
class root;
class sound_sample;
struct cxform;
struct matrix;

// Shared JPEG tables of a movie (JPEG data is not decoded in this player).
class jpeg_tables_decoder : public swfplayer_object {
public:
    virtual ~jpeg_tables_decoder() = default;
};

struct import_visitor {
    virtual ~import_visitor() = default;
    virtual void visit(const rt_string& source_url) = 0;
};

class movie_definition_sub : public character_def {
public:
    explicit movie_definition_sub(player* p);
    ~movie_definition_sub() override;

    bool is(int class_id) const override { return class_id == AS_MOVIE_DEF_SUB || class_id == AS_CHARACTER_DEF; }

    virtual int swf_version() const = 0;
    virtual float width_in_pixels() const = 0;
    virtual float height_in_pixels() const = 0;
    virtual int get_frame_count() const { return m_frame_count; }
    virtual float frames_per_second() const = 0;
    // The playing root of the movie with its first frame run; null for a nested timeline.
    virtual smart_ptr<root> make_root() = 0;
    virtual void for_each_import_source(import_visitor* visitor) = 0;
    virtual int bitmap_count() const = 0;
    virtual bitmap_info* bitmap_at(int i) = 0;
    // The control tags of a frame; null for a frame outside the timeline.
    virtual const array<execute_tag*>* frame_tags(int frame) = 0;
    virtual const array<execute_tag*>* frame_init_tags(int frame) = 0;
    virtual character_def* find_export(const rt_string& name) = 0;
    virtual character_def* get_character_def(int id) = 0;
    virtual bool find_frame_label(const rt_string& label, int* frame) = 0;
    virtual void map_symbol_class(int id, const rt_string& class_name) = 0;
    virtual void map_scene(int frame_offset, const rt_string& name) = 0;
    virtual void map_frame_label(int frame, const rt_string& label) = 0;
    virtual void attach_script_block(const rt_string& name, abc_block* block) = 0;
    virtual void add_character(int id, character_def* def) = 0;
    virtual void add_font(int id, font* f) = 0;
    virtual font* get_font(int id) = 0;
    // Takes ownership of the tag.
    virtual void append_frame_tag(execute_tag* tag) = 0;
    virtual void add_init_action(int sprite_id, execute_tag* tag) = 0;
    virtual bool uses_init_actions() const = 0;
    virtual void add_frame_name(const rt_string& label) = 0;
    virtual void keep_jpeg_tables(jpeg_tables_decoder* decoder) = 0;
    virtual jpeg_tables_decoder* jpeg_tables() = 0;
    virtual bitmap_character* find_bitmap_character(int id) = 0;
    virtual void add_bitmap_character(int id, bitmap_character* ch) = 0;
    virtual sound_sample* find_sound(int id) = 0;
    virtual void add_sound(int id, sound_sample* sample) = 0;
    virtual void publish_export(const rt_string& name, character_def* resource) = 0;
    virtual void note_import(const rt_string& source_url, int id, const rt_string& symbol) = 0;
    virtual void keep_bitmap(bitmap_info* bitmap) = 0;
    virtual int bitmap_mode() const = 0;
    virtual int glyph_outline_mode() const = 0;
    virtual bool loads_in_background() const = 0;

    int get_loading_frame() const { return m_loading_frame; }
    bool is_stopped() const { return m_stop; }

    // What the shapes of a movie may cost. Each style group of a shape (its first styles, then each
    // new-styles record) costs the fill styles its layer may index, every fill style of the shape
    // so far, plus its own line styles: tessellation, drawing and the cache block give every group
    // that many slots. Past the limit the tag is refused and loading stops there.
    static constexpr long long MAX_SHAPE_STYLE_SLOTS = 1LL << 22;
    // Adds a group's slots; false once the movie's total passes the limit.
    bool take_shape_style_slots(long long slots);
    bool shape_cost_exceeded() const { return m_shape_style_slots > MAX_SHAPE_STYLE_SLOTS; }

    // Written by the file-attributes tag: has metadata, ActionScript 3, has metadata again.
    unsigned char m_file_attributes[3] = {0, 0, 0};
    int m_streaming_sound_id = -1;
    int m_streaming_sound_format = 0;
    int m_streaming_sound_start_frame = -1;

    // The colour transform and matrix that the latest place record of each depth carries; they
    // point into the place records, which the frame lists own.
    hash<int, const cxform*> m_depth_cxforms;
    hash<int, const matrix*> m_depth_matrices;
    // Deletes a control tag the frame lists do not take, first pointing the depth maps back at
    // what they held before it.
    void discard_frame_tag(execute_tag* tag);

protected:
    int m_frame_count = 0;
    int m_loading_frame = 0;
    bool m_stop = false;
    long long m_shape_style_slots = 0;
};

// Sample rate in Hz of a 2-bit SWF rate code.
int get_sample_rate(int rate_code);

} // namespace swfplayer
