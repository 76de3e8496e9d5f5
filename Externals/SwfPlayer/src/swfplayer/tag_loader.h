// The process-wide table from tag type to loader function, and the standard loaders.
#pragma once

#include <cstdint>

namespace swfplayer {

class membuf;
class movie_definition_sub;
class rt_file;
class stream;

// Reads the body of the current tag and stores what it built through the definition. The tag
// loop closes the tag afterwards, so bytes a loader does not read are skipped.
using loader_function = void (*)(stream* in, int tag_type, movie_definition_sub* m);

// Adds the pair without looking for an earlier entry of the same type.
void register_tag_loader(int tag_type, loader_function loader);
// Reserves room for max(96, entries) * 3/2 entries; true when the table already holds entries.
bool tag_loaders_registered();
bool get_tag_loader(int tag_type, loader_function* loader);
// Empties and frees the table.
void clear_tag_loaders();

// Registers the standard loaders once per process (after a clear, again).
void register_standard_tag_loaders();

// Inflates the zlib stream that starts at the file's position into buffer, at most count bytes;
// input is read one byte at a time and never more than max_input bytes (-1: no limit), so the
// file ends right after the compressed data. Returns the bytes inflated.
int inflate_wrapper(rt_file* in, void* buffer, int count, int max_input = -1);

// One variable-length unsigned integer of the ActionScript 3 byte code (7 bits a byte, lowest
// group first); returns the bytes consumed (1 to 5). The value holds the bits read so far.
int decode_u30(std::uint32_t* value, const std::uint8_t* data);

// Inflates at most count bytes into out, which grows as output arrives, so a stream that holds
// less costs only what it holds; input is read in blocks, never more than max_input bytes
// (-1: no limit). out's size becomes the bytes inflated, which are returned.
int inflate_growing(rt_file* in, membuf* out, int count, int max_input);

// An image the loaders decode may take at most this many bytes, and at most 1032 times the
// compressed bytes the tag holds (zlib's largest ratio) plus a little.
constexpr long long MAX_IMAGE_BYTES = 256LL << 20;
// The largest texture side of the devices the engine runs on: no bitmap is built wider or taller.
constexpr int MAX_BITMAP_SIDE = 4096;

void end_loader(stream* in, int tag_type, movie_definition_sub* m);
void null_loader(stream* in, int tag_type, movie_definition_sub* m);
void protect_loader(stream* in, int tag_type, movie_definition_sub* m);
void jpeg_tables_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_shape_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_shape_morph_loader(stream* in, int tag_type, movie_definition_sub* m);
void place_object_2_loader(stream* in, int tag_type, movie_definition_sub* m);
void remove_object_2_loader(stream* in, int tag_type, movie_definition_sub* m);
void set_background_color_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_bits_jpeg_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_bits_jpeg2_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_bits_jpeg3_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_bits_lossless_2_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_native_image_loader(stream* in, int tag_type, movie_definition_sub* m);
void button_character_loader(stream* in, int tag_type, movie_definition_sub* m);
void button_sound_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_font_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_font_info_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_font_alignzones(stream* in, int tag_type, movie_definition_sub* m);
void define_font_name(stream* in, int tag_type, movie_definition_sub* m);
void define_text_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_edit_text_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_csm_textsetting_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_sound_loader(stream* in, int tag_type, movie_definition_sub* m);
void start_sound_loader(stream* in, int tag_type, movie_definition_sub* m);
void sound_stream_head_loader(stream* in, int tag_type, movie_definition_sub* m);
void sound_stream_block_loader(stream* in, int tag_type, movie_definition_sub* m);
void do_action_loader(stream* in, int tag_type, movie_definition_sub* m);
void do_init_action_loader(stream* in, int tag_type, movie_definition_sub* m);
void sprite_loader(stream* in, int tag_type, movie_definition_sub* m);
void frame_label_loader(stream* in, int tag_type, movie_definition_sub* m);
void export_loader(stream* in, int tag_type, movie_definition_sub* m);
void import_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_enable_debugger_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_video_loader(stream* in, int tag_type, movie_definition_sub* m);
void video_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_debug_id_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_tabindex_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_file_attribute_loader(stream* in, int tag_type, movie_definition_sub* m);
void symbol_class_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_metadata_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_abc_loader(stream* in, int tag_type, movie_definition_sub* m);
void define_scene_loader(stream* in, int tag_type, movie_definition_sub* m);

} // namespace swfplayer
