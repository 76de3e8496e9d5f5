// The loaded, immutable side of one SWF file: header values, dictionaries, the control tags of
// every frame, frame labels, exports and imports.
#pragma once

#include "swfplayer/hash.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/swf_types.h"

namespace swfplayer {

class stream;

class movie_def_impl : public movie_definition_sub {
public:
    // Largest uncompressed movie the reader accepts (a "CWS" body is never inflated beyond it).
    static constexpr int MAX_MOVIE_BYTES = 128 << 20;

    movie_def_impl(player* p, int bitmap_mode, int glyph_outline_mode);
    ~movie_def_impl() override;

    bool is(int class_id) const override {
        return class_id == AS_MOVIE_DEF || class_id == AS_MOVIE_DEF_SUB || class_id == AS_CHARACTER_DEF;
    }

    // Reads the whole movie; failures are logged. The file is owned from here on. Only whole
    // tags reach the definition: when the data ends inside the header nothing is kept, and when
    // it ends inside a tag loading stops before that tag and the unfinished frame keeps no
    // control tags.
    void read(rt_file* in);

    int swf_version() const override { return m_version; }
    float width_in_pixels() const override;
    float height_in_pixels() const override;
    float frames_per_second() const override { return m_frame_rate; }
    smart_ptr<root> make_root() override;
    void for_each_import_source(import_visitor* visitor) override;
    int bitmap_count() const override { return m_bitmap_list.size(); }
    bitmap_info* bitmap_at(int i) override;
    const array<execute_tag*>* frame_tags(int frame) override;
    const array<execute_tag*>* frame_init_tags(int frame) override;
    character_def* find_export(const rt_string& name) override;
    character_def* get_character_def(int id) override;
    bool find_frame_label(const rt_string& label, int* frame) override;
    void map_symbol_class(int id, const rt_string& class_name) override;
    void map_scene(int frame_offset, const rt_string& name) override;
    void map_frame_label(int frame, const rt_string& label) override;
    void attach_script_block(const rt_string& name, abc_block* block) override;
    void add_character(int id, character_def* def) override;
    void add_font(int id, font* f) override;
    font* get_font(int id) override;
    void append_frame_tag(execute_tag* tag) override;
    void add_init_action(int sprite_id, execute_tag* tag) override;
    bool uses_init_actions() const override { return m_has_init_actions; }
    void add_frame_name(const rt_string& label) override;
    void keep_jpeg_tables(jpeg_tables_decoder* decoder) override;
    jpeg_tables_decoder* jpeg_tables() override { return m_jpeg_tables; }
    bitmap_character* find_bitmap_character(int id) override;
    void add_bitmap_character(int id, bitmap_character* ch) override;
    sound_sample* find_sound(int id) override;
    void add_sound(int id, sound_sample* sample) override;
    void publish_export(const rt_string& name, character_def* resource) override;
    void note_import(const rt_string& source_url, int id, const rt_string& symbol) override;
    void keep_bitmap(bitmap_info* bitmap) override;
    int bitmap_mode() const override { return m_bitmap_mode; }
    int glyph_outline_mode() const override { return m_glyph_outline_mode; }
    bool loads_in_background() const override { return false; }
    // The symbol class of the instance's character id from the script block, with the instance
    // given the defaults of the class's slot, constant and method traits.
    as_function* class_for_instance(character* instance) override;
    // The movie cache file: "gsc", version 6, then per dictionary entry its id and the
    // character's block, then 0xFFFF.
    void write_cache_data(rt_file* out, const cache_options& options) override;
    void read_cache_data(rt_file* in) override;

    // The length the header declares (less the 8 header bytes for a compressed movie).
    int total_bytes() const { return m_end_position; }
    // Where the last whole tag ends.
    int loaded_bytes() const { return m_loaded_length; }
    // The file began with a whole SWF header (a file that does not is no movie at all).
    bool has_header() const { return m_has_header; }
    // The movie header after it (frame size, rate and count) was read too: a movie to play. A
    // compressed file whose data does not inflate, or a file cut inside those fields, has none.
    bool has_movie_header() const { return m_has_movie_header; }
    bool is_compressed() const { return m_compressed; }
    void store_frame_rate(float rate) { m_frame_rate = rate; }
    const rect& get_frame_size() const { return m_frame_size; }
    int get_serial_number() const { return m_serial_number; }
    const rt_string& get_script_block_name() const { return m_script_block_name; }
    abc_block* get_script_block() const { return m_script_block.get_ptr(); }
    const hash<int, rt_string>& symbol_classes() const { return m_symbol_classes; }
    const hash<int, rt_string>& scene_names() const { return m_scene_names; }
    const hash<int, rt_string>& numbered_frame_labels() const { return m_frame_labels_by_number; }
    int import_count() const { return m_imports.size(); }
    // Characters defined in the dictionary (fonts and bitmaps are kept apart).
    int character_count() const { return m_characters.size(); }
    const hash<int, smart_ptr<character_def>>& characters() const { return m_characters; }
    // The DebugID tag's 16 bytes (zero without one).
    unsigned char m_debug_id[16] = {};

    struct import_info {
        rt_string m_source_url;
        int m_character_id = 0;
        rt_string m_symbol;
    };
    const import_info& import_at(int i) const { return m_imports[i]; }

private:
    // What one tag changed in the definition, so that a tag the data ends inside can be taken
    // back whole.
    struct undo_step {
        enum kind_t { CHARACTER, FONT, BITMAP_CHARACTER, SOUND, FRAME_NAME, EXPORT, SYMBOL_CLASS, SCENE, FRAME_LABEL };
        kind_t kind = CHARACTER;
        int id = 0;
        rt_string name;
        const void* added = nullptr;
        bool had_previous = false;
        int previous_frame = 0;
        smart_ptr<character_def> previous_def;
        rt_string previous_text;
    };
    struct tag_snapshot {
        int frame_tags = 0;
        int frame_init_tags = 0;
        bool had_init_actions = false;
        int imports = 0;
        int bitmaps = 0;
        unsigned char file_attributes[3] = {};
        int sound_id = -1;
        int sound_format = 0;
        int sound_start_frame = -1;
        unsigned char debug_id[16] = {};
        smart_ptr<abc_block> script_block;
        rt_string script_block_name;
    };

    void read_tags();
    // The tag at start is cut by the end of the data: logs it and stops loading.
    void tag_cut(int tag_type, int start);
    void begin_tag();
    void commit_tag();
    void rollback_tag();
    void record_added(undo_step::kind_t kind, int id, const void* added);
    template <class K, class V>
    void record_set(undo_step::kind_t kind, const hash<K, V>& table, const K& key, int id, const rt_string& name);
    // Deletes the control tags filed under the loading frame beyond the first count.
    void truncate_frame(array<array<execute_tag*>>& lists, int count);
    // Logs the declared and the actual length when the file ended early.
    void report_length();
    // A stream position as an offset in the uncompressed movie file.
    long long movie_offset(long long position) const;
    void end_loading();
    const array<execute_tag*>* frame_list(const array<array<execute_tag*>>& lists, int frame) const;
    // Files the tag under the loading frame; a tag beyond the frame count is deleted.
    bool file_tag(array<array<execute_tag*>>& lists, execute_tag* tag);

    hash<int, smart_ptr<character_def>> m_characters;
    hash<int, smart_ptr<font>> m_fonts;
    hash<int, smart_ptr<bitmap_character>> m_bitmap_characters;
    hash<int, smart_ptr<sound_sample>> m_sounds;
    array<array<execute_tag*>> m_playlist;
    array<array<execute_tag*>> m_init_action_list;
    hash<rt_stringi, int> m_named_frames;
    hash<rt_stringi, smart_ptr<character_def>> m_exports;
    array<import_info> m_imports;
    array<smart_ptr<bitmap_info>> m_bitmap_list;
    int m_bitmap_mode;
    int m_glyph_outline_mode;
    rect m_frame_size;
    float m_frame_rate = 30.0f;
    int m_version = 0;
    int m_loaded_length = 0;
    bool m_has_header = false;
    bool m_has_movie_header = false;
    jpeg_tables_decoder* m_jpeg_tables = nullptr;
    stream* m_str = nullptr;
    int m_end_position = 0;
    rt_file* m_zlib_in = nullptr;
    rt_file* m_origin_in = nullptr;
    bool m_has_init_actions = false;
    int m_serial_number = 0;
    rt_string m_script_block_name;
    smart_ptr<abc_block> m_script_block;
    hash<int, rt_string> m_symbol_classes;
    hash<int, rt_string> m_scene_names;
    hash<int, rt_string> m_frame_labels_by_number;
    bool m_dropped_frame_tags_logged = false;
    // Loading state: the file's first position, the length field, the end of the file, and where
    // the data a tag may use ends (the declared end, or the file's end when that comes first; a
    // compressed body shows where it ends only once it is reached).
    long long m_start_position = 0;
    unsigned m_declared_length = 0;
    long long m_data_end = 0;
    long long m_file_end = 0;
    bool m_compressed = false;
    bool m_data_ran_out = false;
    bool m_journal_active = false;
    array<undo_step> m_journal;
    tag_snapshot m_snapshot;
};

} // namespace swfplayer
