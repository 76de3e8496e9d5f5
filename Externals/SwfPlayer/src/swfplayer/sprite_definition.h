// A movie clip's definition (DefineSprite): a nested timeline with its own frames, control tags
// and frame labels. Dictionary lookups go to the owning movie; defining tags are refused.
// Made without an owner it is the one-frame empty timeline of clips created by script.
#pragma once

#include "swfplayer/hash.h"
#include "swfplayer/movie_definition_sub.h"

namespace swfplayer {

class sprite_definition : public movie_definition_sub {
public:
    sprite_definition(player* p, movie_definition_sub* owner);
    ~sprite_definition() override;

    bool is(int class_id) const override {
        return class_id == AS_SPRITE_DEF || class_id == AS_MOVIE_DEF_SUB || class_id == AS_CHARACTER_DEF;
    }

    // The rest of a DefineSprite tag after the character id: frame count and the nested tags.
    void read(stream* in);

    // A movie clip of the player's pool playing this timeline under the parent (null when clips
    // would nest too deeply or there is no root to play for).
    character* create_character_instance(character* parent, int id) override;

    int swf_version() const override;
    float width_in_pixels() const override { return 1.0f; }
    float height_in_pixels() const override { return 1.0f; }
    float frames_per_second() const override;
    smart_ptr<root> make_root() override;
    void for_each_import_source(import_visitor*) override {}
    int bitmap_count() const override { return 0; }
    bitmap_info* bitmap_at(int) override { return nullptr; }
    const array<execute_tag*>* frame_tags(int frame) override;
    const array<execute_tag*>* frame_init_tags(int) override { return nullptr; }
    character_def* find_export(const rt_string& name) override;
    character_def* get_character_def(int id) override;
    bool find_frame_label(const rt_string& label, int* frame) override;
    void map_symbol_class(int, const rt_string&) override {}
    void map_scene(int, const rt_string&) override {}
    void map_frame_label(int, const rt_string&) override {}
    void attach_script_block(const rt_string&, abc_block*) override {}
    void add_character(int id, character_def* def) override;
    void add_font(int id, font* f) override;
    font* get_font(int id) override;
    void append_frame_tag(execute_tag* tag) override;
    void add_init_action(int sprite_id, execute_tag* tag) override;
    bool uses_init_actions() const override { return false; }
    void add_frame_name(const rt_string& label) override;
    void keep_jpeg_tables(jpeg_tables_decoder* decoder) override;
    jpeg_tables_decoder* jpeg_tables() override { return nullptr; }
    bitmap_character* find_bitmap_character(int id) override;
    void add_bitmap_character(int id, bitmap_character* ch) override;
    sound_sample* find_sound(int id) override;
    void add_sound(int id, sound_sample* sample) override;
    void publish_export(const rt_string& name, character_def* resource) override;
    void note_import(const rt_string&, int, const rt_string&) override {}
    void keep_bitmap(bitmap_info*) override {}
    int bitmap_mode() const override { return 0; }
    int glyph_outline_mode() const override { return 0; }
    bool loads_in_background() const override { return false; }

    movie_definition_sub* get_owner() const { return m_owner.get_ptr(); }
    int get_loaded_frame_count() const { return m_loading_frame; }

private:
    // Held weakly: a definition kept by a clip may outlive its movie.
    weak_ptr<movie_definition_sub> m_owner;
    array<array<execute_tag*>> m_playlist;
    hash<rt_stringi, int> m_named_frames;
    bool m_dropped_frame_tags_logged = false;
};

} // namespace swfplayer
