/*
 * Turns the tags of a movie into its contents. A locked table maps a tag type to a loader, which
 * reads the payload from the stream and hands the result to the movie definition. Some loaders
 * build a character and add it under the id at the front of the tag, some append a record for the
 * frame, and others amend or name what earlier tags defined, so tag order matters. Image data is
 * inflated from the stream's underlying file into buffers that grow with the data really there.
 * The table has to be filled before a lookup can succeed.
 */
#include "swfplayer/tag_loader.h"

#include "swfplayer/abc_block.h"
#include "swfplayer/bitmap_character.h"
#include "swfplayer/bitmap_substitution.h"
#include "swfplayer/button_def.h"
#include "swfplayer/execute_tags.h"
#include "swfplayer/font.h"
#include "swfplayer/hash.h"
#include "swfplayer/image.h"
#include "swfplayer/log.h"
#include "swfplayer/membuf.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/player.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/sound_handler.h"
#include "swfplayer/sound_sample.h"
#include "swfplayer/sprite_definition.h"
#include "swfplayer/stream.h"
#include "swfplayer/text_definition.h"

#include <zlib.h>

#include <cassert>
#include <cstring>
#include <mutex>

namespace swfplayer {

namespace {

// Filled on the first movie creation, possibly on the menu loader thread while the main thread
// reads it for movies already loading: every access takes the lock.
std::mutex s_mutex;
// Built on first use, so it does not depend on the order of static initialisation. It returns a
// bare reference: the caller must hold s_mutex for as long as it touches the table.
hash<int, loader_function>& table() {
    static hash<int, loader_function> t;
    return t;
}

// A position past the tag's end gives 0 and not a negative number. That matters to the inflate
// functions, which take a negative input limit as no limit at all.
int bytes_left(stream* in) {
    int left = in->get_tag_end_position() - in->get_position();
    return left > 0 ? left : 0;
}

// The largest image a tag with this many bytes left can carry.
long long image_bound(int compressed_bytes) {
    // Deflate expands its input by at most about 1032 to 1, so a tag with 100 bytes left gives a
    // bound of 100 * 1032 + 1024 = 104224 bytes. The product is taken in 64 bits because a large
    // tag would overflow an int.
    long long bound = static_cast<long long>(compressed_bytes) * 1032 + 1024;
    return bound < MAX_IMAGE_BYTES ? bound : MAX_IMAGE_BYTES;
}

// Takes over a freshly created info: the two smart pointers hold the info and its character until
// the movie has been given the character, so callers need no cleanup of their own.
void add_bitmap(movie_definition_sub* m, int id, bitmap_info* bi) {
    smart_ptr<bitmap_info> hold(bi);
    smart_ptr<bitmap_character> ch(new bitmap_character(m->get_player(), bi));
    m->add_bitmap_character(id, ch.get_ptr());
}

constexpr int MAX_SPRITE_NESTING = 8;

// One row of lossless pixel data (format 3 palette indices, 4 little-endian 5-6-5, 5 premultiplied
// ARGB) to 3-byte RGB or 4-byte straight RGBA pixels; the palette holds entries of that size.
void convert_row(int format, int pixel_bytes, const unsigned char* palette, const unsigned char* in, int width,
                 unsigned char* out) {
    switch (format) {
    case 3:
        // The index is not compared with the number of stored entries, so the palette must have
        // room for all 256 values a byte can take.
        for (int x = 0; x < width; x++) std::memcpy(out + pixel_bytes * x, palette + pixel_bytes * in[x], pixel_bytes);
        break;
    case 4:
        for (int x = 0; x < width; x++) {
            const unsigned char* s = in + 2 * x;
            unsigned char* p = out + pixel_bytes * x;
            // The bytes 1F F8 form the pixel 0xF81F: red is 0xF8, green (0xF81F >> 3) & 0xFC = 0,
            // and blue 0x1F << 3 = 0xF8. The narrowing cast drops the green bits that the blue
            // shift pushes above bit 7. The low bits stay zero, so full red comes out as 248 and
            // not 255.
            const unsigned pixel = s[0] | (s[1] << 8);
            p[0] = static_cast<unsigned char>(s[1] & 0xF8);
            p[1] = static_cast<unsigned char>((pixel >> 3) & 0xFC);
            p[2] = static_cast<unsigned char>(s[0] << 3);
            if (pixel_bytes == 4) p[3] = 255;
        }
        break;
    case 5:
        for (int x = 0; x < width; x++) {
            const unsigned char* s = in + 4 * x;
            unsigned char* p = out + pixel_bytes * x;
            if (pixel_bytes == 3) {
                // Without an alpha channel the first byte of the four is skipped and the colours
                // are copied as they stand.
                p[0] = s[1];
                p[1] = s[2];
                p[2] = s[3];
                continue;
            }
            const unsigned a = s[0];
            if (a == 0) continue; // the row starts cleared
            // Undoes the premultiplication, rounding down: a stored 64 at alpha 128 becomes 64 *
            // 255 / 128 = 127. Alpha 0 has to be skipped before this point, as it would divide by
            // zero.
            p[0] = static_cast<unsigned char>(s[1] * 255u / a);
            p[1] = static_cast<unsigned char>(s[2] * 255u / a);
            p[2] = static_cast<unsigned char>(s[3] * 255u / a);
            p[3] = static_cast<unsigned char>(a);
        }
        break;
    default: break;
    }
}

void add_placeholder_bitmap(movie_definition_sub* m, int id) { add_bitmap(m, id, render::create_placeholder_bitmap_info()); }

} // namespace

void register_tag_loader(int tag_type, loader_function loader) {
    std::lock_guard<std::mutex> lock(s_mutex);
    table().add(tag_type, loader);
}

// More than a query: it also resizes the table, to 96 * 3 / 2 = 144 for up to 96 entries and to
// 150 for 100. register_standard_tag_loaders calls it just before filling, so the room is made
// before the first entry goes in.
bool tag_loaders_registered() {
    std::lock_guard<std::mutex> lock(s_mutex);
    int count = table().entry_count();
    table().resize((count > 96 ? count : 96) * 3 / 2);
    return table().size() > 0;
}

// The lock covers the lookup only, and the caller runs the loader after it is released. A loader
// can create another movie, as import_loader does, and that may need the table again; s_mutex is
// not recursive, so holding it across the call would deadlock.
bool get_tag_loader(int tag_type, loader_function* loader) {
    std::lock_guard<std::mutex> lock(s_mutex);
    return table().get(tag_type, loader);
}

// Leaves the table empty, so the next call of register_standard_tag_loaders fills it again.
void clear_tag_loaders() {
    std::lock_guard<std::mutex> lock(s_mutex);
    table().clear();
}

// Uses a mutex of its own because the functions it calls lock s_mutex themselves. It spans both
// the check and the filling, so a second thread calling this waits for the complete table. The
// check asks only whether the table has entries: if a loader was registered beforehand, none of
// the standard ones are added.
void register_standard_tag_loaders() {
    static std::mutex registration;
    std::lock_guard<std::mutex> lock(registration);
    if (tag_loaders_registered()) return;

    // Related tag types share one loader, which is passed the type and tells them apart by it. A
    // type added here for a shared loader also has to be allowed by that loader's assert.
    register_tag_loader(0, end_loader);
    register_tag_loader(2, define_shape_loader);
    register_tag_loader(4, place_object_2_loader);
    register_tag_loader(5, remove_object_2_loader);
    register_tag_loader(6, define_bits_jpeg_loader);
    register_tag_loader(7, button_character_loader);
    register_tag_loader(8, jpeg_tables_loader);
    register_tag_loader(9, set_background_color_loader);
    register_tag_loader(10, define_font_loader);
    register_tag_loader(11, define_text_loader);
    register_tag_loader(12, do_action_loader);
    register_tag_loader(13, define_font_info_loader);
    register_tag_loader(14, define_sound_loader);
    register_tag_loader(15, start_sound_loader);
    register_tag_loader(17, button_sound_loader);
    register_tag_loader(18, sound_stream_head_loader);
    register_tag_loader(19, sound_stream_block_loader);
    register_tag_loader(20, define_bits_lossless_2_loader);
    register_tag_loader(21, define_bits_jpeg2_loader);
    register_tag_loader(22, define_shape_loader);
    register_tag_loader(24, protect_loader);
    register_tag_loader(26, place_object_2_loader);
    register_tag_loader(28, remove_object_2_loader);
    register_tag_loader(32, define_shape_loader);
    register_tag_loader(33, define_text_loader);
    register_tag_loader(34, button_character_loader);
    register_tag_loader(35, define_bits_jpeg3_loader);
    register_tag_loader(36, define_bits_lossless_2_loader);
    register_tag_loader(37, define_edit_text_loader);
    register_tag_loader(39, sprite_loader);
    register_tag_loader(43, frame_label_loader);
    register_tag_loader(45, sound_stream_head_loader);
    register_tag_loader(46, define_shape_morph_loader);
    register_tag_loader(48, define_font_loader);
    register_tag_loader(56, export_loader);
    register_tag_loader(57, import_loader);
    register_tag_loader(58, define_enable_debugger_loader);
    register_tag_loader(59, do_init_action_loader);
    register_tag_loader(60, define_video_loader);
    register_tag_loader(61, video_loader);
    register_tag_loader(62, define_font_info_loader);
    register_tag_loader(63, define_debug_id_loader);
    register_tag_loader(64, define_enable_debugger_loader);
    register_tag_loader(66, define_tabindex_loader);
    register_tag_loader(69, define_file_attribute_loader);
    register_tag_loader(70, place_object_2_loader);
    register_tag_loader(73, define_font_alignzones);
    register_tag_loader(74, define_csm_textsetting_loader);
    register_tag_loader(75, define_font_loader);
    register_tag_loader(76, symbol_class_loader);
    register_tag_loader(77, define_metadata_loader);
    register_tag_loader(82, define_abc_loader);
    register_tag_loader(83, define_shape_loader);
    register_tag_loader(84, define_shape_morph_loader);
    register_tag_loader(86, define_scene_loader);
    register_tag_loader(88, define_font_name);
    register_tag_loader(200, define_native_image_loader);
}

// Inflates one zlib stream into a fixed buffer and returns the number of bytes written, which is
// below count when the input ends early or is damaged; what came out before an error still counts.
// Input is fed a single byte at a time, so the file is left right behind the last byte used and
// the caller can go on reading there. A negative max_input means no limit on the input.
int inflate_wrapper(rt_file* in, void* buffer, int count, int max_input) {
    assert(in && buffer && count > 0);
    if (!in || !buffer || count <= 0) return 0;

    z_stream z;
    // inflateInit reads the allocator and input fields of the structure; null ones select zlib's
    // default allocator and say that no input is waiting.
    std::memset(&z, 0, sizeof(z));
    z.next_out = static_cast<Bytef*>(buffer);
    z.avail_out = static_cast<uInt>(count);
    int err = inflateInit(&z);
    if (err != Z_OK) {
        log_error("error: inflate_wrapper() inflateInit() returned %d\n", err);
        return 0;
    }

    int fed = 0;
    for (;;) {
        if (max_input >= 0 && fed >= max_input) break;
        // The output is full: nothing more can be taken.
        if (z.avail_out == 0) break;
        Bytef byte = 0;
        if (in->read(&byte, 1) != 1) break;
        fed++;
        z.next_in = &byte;
        z.avail_in = 1;
        err = inflate(&z, Z_SYNC_FLUSH);
        if (err == Z_STREAM_END) break;
        if (err != Z_OK) {
            log_error("error: inflate_wrapper() inflate() returned %d\n", err);
            break;
        }
    }

    int produced = count - static_cast<int>(z.avail_out);
    err = inflateEnd(&z);
    if (err != Z_OK) log_error("error: inflate_wrapper() inflateEnd() return %d\n", err);
    return produced;
}

// Inflates at most count bytes into a buffer that follows the data produced, so a tag that merely
// claims a huge size does not get that much memory. For a count of 200000 the sizes are 65536,
// 131072 and 200000. On return the buffer's size equals the returned value. Input is read in
// blocks, so unlike inflate_wrapper it may take bytes behind the end of the zlib stream, though
// never more than a non-negative max_input in all.
int inflate_growing(rt_file* in, membuf* out, int count, int max_input) {
    out->resize(0);
    if (!in || count <= 0) return 0;

    z_stream z;
    std::memset(&z, 0, sizeof(z));
    int err = inflateInit(&z);
    if (err != Z_OK) {
        log_error("error: inflate_growing() inflateInit() returned %d\n", err);
        return 0;
    }

    constexpr int FIRST_BLOCK = 64 << 10;
    unsigned char input[4096];
    int fed = 0;
    int produced = 0;
    out->resize(count < FIRST_BLOCK ? count : FIRST_BLOCK);
    for (;;) {
        // Refill only once zlib has used up the block: next_in points into this array, and reading
        // over it earlier would lose the bytes not yet consumed.
        if (z.avail_in == 0) {
            int want = static_cast<int>(sizeof(input));
            // Once the allowance is spent, want is 0, nothing is read and the loop ends below as
            // it does at the end of the file.
            if (max_input >= 0 && want > max_input - fed) want = max_input - fed;
            const int got = want > 0 ? in->read(input, want) : 0;
            if (got <= 0) break;
            fed += got;
            z.next_in = input;
            z.avail_in = static_cast<uInt>(got);
        }
        if (produced == out->size()) {
            // The limit is reached: stop here even if the stream holds more.
            if (produced >= count) break;
            // Doubling is done in 64 bits since it could overflow an int. produced is above 0
            // here, because the buffer starts with at least one byte and is now full, so each
            // growth makes real room.
            const long long grown = 2LL * produced;
            out->resize(grown < count ? static_cast<int>(grown) : count);
        }
        // Set afresh on each pass, because a resize may have moved the buffer.
        z.next_out = out->data() + produced;
        z.avail_out = static_cast<uInt>(out->size() - produced);
        err = inflate(&z, Z_SYNC_FLUSH);
        const int before = produced;
        produced = out->size() - static_cast<int>(z.avail_out);
        if (err == Z_STREAM_END) break;
        // Z_BUF_ERROR is not fatal; it says that this call could make no progress. With the input
        // used up, the next pass reads more. With input still waiting and nothing written, another
        // pass would change nothing, so the loop has to stop.
        if (err == Z_BUF_ERROR && produced == before && z.avail_in > 0) break;
        if (err != Z_OK && err != Z_BUF_ERROR) {
            log_error("error: inflate_growing() inflate() returned %d\n", err);
            break;
        }
    }
    // Reached from every exit of the loop, so zlib's internal state is freed after errors too.
    inflateEnd(&z);
    out->resize(produced);
    return produced;
}

// Decodes a variable-length integer, seven bits to a byte with the lowest group first, and returns
// the number of bytes used. A set top bit means another byte follows; each mask strips that bit
// from the previous byte before the next group goes in. E5 8E 26 gives 0x65, then 0x0E << 7, then
// 0x26 << 14, which is 624485 in 3 bytes. The fifth byte adds only its low four bits and ends the
// number whatever its top bit says. No length is checked: up to five bytes must be readable.
int decode_u30(std::uint32_t* value, const std::uint8_t* data) {
    *value = data[0];
    if (!(data[0] & 0x80)) return 1;
    *value = (*value & 0x7F) | (static_cast<std::uint32_t>(data[1]) << 7);
    if (!(data[1] & 0x80)) return 2;
    *value = (*value & 0x3FFF) | (static_cast<std::uint32_t>(data[2]) << 14);
    if (!(data[2] & 0x80)) return 3;
    *value = (*value & 0x1FFFFF) | (static_cast<std::uint32_t>(data[3]) << 21);
    if (!(data[3] & 0x80)) return 4;
    *value = (*value & 0x0FFFFFFF) | (static_cast<std::uint32_t>(data[4]) << 28);
    return 5;
}

// The end tag has no payload. A malformed one with a length is left to the tag loop, which
// skips to its end.
void end_loader(stream*, int tag_type, movie_definition_sub*) { assert(tag_type == 0); }

void null_loader(stream*, int, movie_definition_sub*) {}

void protect_loader(stream*, int tag_type, movie_definition_sub*) { assert(tag_type == 24); }

// JPEG data is not decoded here, so the shared tables are skipped.
void jpeg_tables_loader(stream*, int tag_type, movie_definition_sub*) { assert(tag_type == 8); }

// The id stands in front of the shape record, so it is read here and the definition reads the
// rest. The smart pointer holds the definition while it reads itself and is handed to the movie.
// The other character loaders follow the same pattern.
void define_shape_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 2 || tag_type == 22 || tag_type == 32 || tag_type == 83);
    int id = in->read_u16();
    smart_ptr<shape_definition> def(new shape_definition(m->get_player()));
    def->read(in, tag_type, true, m);
    m->add_character(id, def.get_ptr());
}

void define_shape_morph_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 46 || tag_type == 84);
    int id = in->read_u16();
    smart_ptr<morph_shape_definition> def(new morph_shape_definition(m->get_player()));
    def->read(in, tag_type, true, m);
    m->add_character(id, def.get_ptr());
}

// The record is handed over by append_frame_tag and not deleted here. The frame-record loaders
// below do the same.
void place_object_2_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 4 || tag_type == 26 || tag_type == 70);
    place_object_2* record = new place_object_2;
    record->read(in, tag_type, m->swf_version(), m);
    m->append_frame_tag(record);
}

void remove_object_2_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 5 || tag_type == 28);
    remove_object_2* record = new remove_object_2;
    record->read(in, tag_type);
    m->append_frame_tag(record);
}

void set_background_color_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 9);
    set_background_color_tag* record = new set_background_color_tag;
    record->read(in);
    m->append_frame_tag(record);
}

// The image data stays unread, but the id still gets a bitmap, so later tags that refer to it find
// one. The message is logged only in bitmap mode 0; other modes take the placeholder silently.
void define_bits_jpeg_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 6);
    int id = in->read_u16();
    if (m->bitmap_mode() == 0) log_error("swfplayer is not linked to jpeglib -- can't load jpeg image data!\n");
    add_placeholder_bitmap(m, id);
}

void define_bits_jpeg2_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 21);
    int id = in->read_u16();
    if (m->bitmap_mode() == 0) log_error("swfplayer is not linked to jpeglib -- can't load jpeg image data!\n");
    add_placeholder_bitmap(m, id);
}

void define_bits_jpeg3_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 35);
    int id = in->read_u16();
    in->read_u32(); // JPEG byte count
    if (m->bitmap_mode() == 0)
        log_error("swfplayer is not linked to jpeglib/zlib -- can't load jpeg/zipped image data!\n");
    add_placeholder_bitmap(m, id);
}

// Reads a zlib-compressed bitmap, with alpha for tag 36 and without for tag 20. Every path leaves
// a bitmap under the id: the decoded image, a blank that reports the stated size, or a plain
// placeholder when the data is refused. The sizes come from the file, so they are checked before
// any memory is taken for them.
void define_bits_lossless_2_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 20 || tag_type == 36);
    const int id = in->read_u16();
    const int format = in->read_u8();
    const int width = in->read_u16();
    const int height = in->read_u16();

    // Pixels are decoded in mode 0 only.
    if (m->bitmap_mode() != 0) {
        add_placeholder_bitmap(m, id);
        return;
    }
    if (bytes_left(in) == 0) {
        // Stands for a bitmap supplied at export time (substitution).
        bitmap_info* bi = render::create_placeholder_bitmap_info();
        bi->set_size(width, height);
        add_bitmap(m, id, bi);
        return;
    }

    const bool alpha = tag_type == 36;
    int palette_entries = 0;
    // The byte holds the count less one, so 0 to 255 means 1 to 256 entries, which fits the
    // 256-entry palette below. It stands outside the compressed data and must be read before the
    // remaining bytes are counted.
    if (format == 3) palette_entries = in->read_u8() + 1;
    const int entry_bytes = alpha ? 4 : 3;
    // Rows of formats 3 and 4 are padded to a multiple of four bytes: a width of 5 gives 8 bytes
    // for palette indices and (10 + 3) & ~3 = 12 for 16-bit pixels. Format 5 needs no padding.
    const long long pitch8 = (width + 3) & ~3;
    const long long pitch16 = (2LL * width + 3) & ~3LL;
    long long data_bytes = 0;
    switch (format) {
    // The palette is compressed together with the pixels and counts towards the total: 16 entries
    // with alpha and a 5 x 10 image make 16 * 4 + 8 * 10 = 144 bytes.
    case 3: data_bytes = static_cast<long long>(palette_entries) * entry_bytes + pitch8 * height; break;
    case 4: data_bytes = pitch16 * height; break;
    case 5: data_bytes = 4LL * width * height; break;
    default: data_bytes = 0; break;
    }
    // The pixel data is bounded by what the compressed bytes can hold, the image by a fixed limit
    // (and, for a format without data, by the tag as well).
    const long long image_bytes = (alpha ? 4LL * width : (3LL * width + 3) & ~3LL) * height;
    const long long bound = image_bound(bytes_left(in));
    // Width and height go up to 65535, so an image with alpha can claim 17179344900 bytes; that is
    // why the sums are 64-bit. Passing this test also keeps data_bytes within MAX_IMAGE_BYTES,
    // which the casts to int further down rely on.
    if (data_bytes > bound || image_bytes > MAX_IMAGE_BYTES || (data_bytes == 0 && image_bytes > bound)) {
        log_error("define_bits_lossless_2_loader: %d x %d image of format %d is larger than its tag can hold\n",
                  width, height, format);
        add_placeholder_bitmap(m, id);
        return;
    }

    // A long, thin image can pass the byte limits, so each side is checked by itself.
    if (width > MAX_BITMAP_SIDE || height > MAX_BITMAP_SIDE) {
        log_error("define_bits_lossless_2_loader: %d x %d image is larger than the largest texture side %d\n", width,
                  height, MAX_BITMAP_SIDE);
        add_placeholder_bitmap(m, id);
        return;
    }

    // A format without pixel data is a blank of its size: the stand-in reports that size without
    // an image behind it.
    if (data_bytes == 0) {
        bitmap_info* bi = render::create_placeholder_bitmap_info();
        bi->set_size(width, height);
        add_bitmap(m, id, bi);
        return;
    }

    // The buffer grows with the data actually inflated. A cut-off last row is filled with zeros;
    // data that ends sooner does not make an image.
    membuf data;
    {
        const int got =
            inflate_growing(in->get_underlying_stream(), &data, static_cast<int>(data_bytes), bytes_left(in));
        const long long row_bytes = format == 3 ? pitch8 : (format == 4 ? pitch16 : 4LL * width);
        // Less than one row may be missing. With rows of 40 bytes and 200 bytes expected, 165
        // bytes are accepted, as 35 are missing, while 160 are refused, as a whole row is.
        if (got < data_bytes && data_bytes - got >= row_bytes) {
            log_error("define_bits_lossless_2_loader: tag %d, character %d: the pixel data inflates to %d of %lld "
                      "bytes; bitmap refused\n",
                      tag_type, id, got, data_bytes);
            add_placeholder_bitmap(m, id);
            return;
        }
        // inflate_growing cut the buffer to what it produced; it goes back to full length because
        // the conversion below reads every row.
        data.resize(static_cast<int>(data_bytes));
        std::memset(data.data() + got, 0, static_cast<std::size_t>(data_bytes - got));
    }
    const unsigned char* src = data.data();

    // Palette entries past the stored ones stay zero.
    unsigned char palette[256 * 4] = {};
    if (format == 3) std::memcpy(palette, src, static_cast<std::size_t>(palette_entries * entry_bytes));
    // In format 3 the pixel rows start right behind the stored palette entries.
    const unsigned char* rows = src + (format == 3 ? palette_entries * entry_bytes : 0);

    const int pixel_bytes = alpha ? 4 : 3;
    const long long row_pitch = format == 3 ? pitch8 : (format == 4 ? pitch16 : 4LL * width);
    image_base* image = alpha ? static_cast<image_base*>(create_rgba(width, height)) : create_rgb(width, height);
    for (int y = 0; y < height; y++) {
        unsigned char* out = image->scanline(y);
        // Clears the row's padding too. convert_row depends on this, since it writes nothing for
        // fully transparent pixels.
        std::memset(out, 0, static_cast<std::size_t>(image->m_pitch));
        convert_row(format, pixel_bytes, palette, rows + y * row_pitch, width, out);
    }
    // The image is still owned here and deleted right afterwards, so the info must not need it
    // once the create call has returned.
    add_bitmap(m, id,
               alpha ? render::create_bitmap_info_rgba(static_cast<image_rgba*>(image))
                     : render::create_bitmap_info_rgb(static_cast<image_rgb*>(image)));
    delete image;
}

// Loads an image kept as a complete file of its own, stored raw or zlib-compressed. Unlike the
// lossless loader, a refusal here adds no bitmap at all, so the id stays undefined.
void define_native_image_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 200);
    // The header takes 2 + 2 + 2 + 1 + 4 = 11 bytes.
    if (bytes_left(in) < 11) {
        log_error("define_native_image_loader: the image header runs past the end of the tag\n");
        return;
    }
    const int id = in->read_u16();
    const int width = in->read_u16();
    const int height = in->read_u16();
    const bool compressed = in->read_u8() != 0;
    const std::uint32_t image_size = in->read_u32();

    const int left = bytes_left(in);
    // Raw data cannot be longer than the rest of the tag, while compressed data may expand up to
    // the deflate bound. The comparison below is unsigned, so a size above the int range is
    // refused before the cast to int.
    long long bound = compressed ? image_bound(left) : left;
    if (bound > MAX_IMAGE_BYTES) bound = MAX_IMAGE_BYTES;
    if (image_size == 0 || image_size > static_cast<unsigned long long>(bound)) {
        log_error("define_native_image_loader: image of %u bytes does not fit its tag (%d bytes left)\n", image_size,
                  left);
        return;
    }

    // The buffer grows with the data actually there; an image file that ends early is refused.
    membuf* data = new membuf;
    const int size = static_cast<int>(image_size);
    int got = 0;
    if (compressed) {
        // Passing the bytes left as the input limit keeps the inflater from reading into the next
        // tag.
        got = inflate_growing(in->get_underlying_stream(), data, size, left);
    } else {
        // The steps double, so memory grows with what was read and not with the stated size. An
        // image of 300000 bytes is read in steps of 65536, 131072 and 103392.
        int block = 64 << 10;
        while (got < size) {
            const int step = size - got < block ? size - got : block;
            data->resize(got + step);
            const int read = in->read_bytes(data->data() + got, step);
            got += read;
            // A short read means the data has run out. The buffer, already enlarged for the full
            // step, is cut back to the bytes read after the loop.
            if (read < step) break;
            block *= 2;
        }
        data->resize(got);
    }
    if (got < size) {
        log_error("define_native_image_loader: tag %d, character %d: the image data holds %d of %u bytes; image "
                  "refused\n",
                  tag_type, id, got, image_size);
        delete data;
        return;
    }
    add_bitmap(m, id, render::create_bitmap_info_native(width, height, data));
}

void button_character_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 7 || tag_type == 34);
    int id = in->read_u16();
    smart_ptr<button_def> def(new button_def(m->get_player()));
    def->read(in, tag_type, m);
    m->add_character(id, def.get_ptr());
}

// Adds sounds to a button that is already defined, so this tag has to come after the button's own.
// The id may belong to another kind of character; the cast then gives null, as it does for an
// unknown id, and both are logged and skipped.
void button_sound_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 17);
    int id = in->read_u16();
    button_def* button = dynamic_cast<button_def*>(m->get_character_def(id));
    if (!button) {
        log_error("button_sound_loader: can't find button w/ id %d\n", id);
        return;
    }
    button->read_sounds(in, m);
}

void define_font_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 10 || tag_type == 48 || tag_type == 75);
    int id = in->read_u16();
    smart_ptr<font> f(new font(m->get_player()));
    f->read(in, tag_type, m);
    m->add_font(id, f.get_ptr());
}

// The font must have been defined by an earlier tag. The loaders for align zones and font names
// depend on the same order.
void define_font_info_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 13 || tag_type == 62);
    int id = in->read_u16();
    font* f = m->get_font(id);
    if (!f) {
        log_error("define_font_info_loader: can't find font w/ id %d\n", id);
        return;
    }
    f->read_font_info(in, tag_type);
}

void define_font_alignzones(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 73);
    int id = in->read_u16();
    font* f = m->get_font(id);
    if (!f) {
        log_error("define_font_alignzones: can't find font w/ id %d\n", id);
        return;
    }
    f->read_align_zones(in);
}

void define_font_name(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 88);
    int id = in->read_u16();
    rt_string name, copyright;
    in->read_string(&name);
    in->read_string(&copyright);
    if (font* f = m->get_font(id)) {
        f->m_name = name;
        f->m_italic = false;
        f->m_bold = false;
    }
}

void define_text_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 11 || tag_type == 33);
    int id = in->read_u16();
    smart_ptr<static_text_definition> def(new static_text_definition(m->get_player()));
    def->read(in, tag_type, m);
    m->add_character(id, def.get_ptr());
}

void define_edit_text_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 37);
    int id = in->read_u16();
    smart_ptr<text_field_definition> def(new text_field_definition(m->get_player()));
    def->read(in, tag_type, m);
    m->add_character(id, def.get_ptr());
}

void define_csm_textsetting_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 74);
    int id = in->read_u16();
    if (character_def* def = m->get_character_def(id)) def->read_text_settings(in, tag_type);
}

// The four fields after the id take 4 + 2 + 1 + 1 = 8 bits, so the sample count starts on a byte
// boundary again. Each must be read, even the sample size that is not used.
void define_sound_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 14);
    const int id = in->read_u16();
    const int format = static_cast<int>(in->read_uint(4));
    const int rate = static_cast<int>(in->read_uint(2));
    in->read_uint(1); // 16-bit samples
    const bool stereo = in->read_bit();
    const std::uint32_t sample_count = in->read_u32();

    sound_handler* handler = get_sound_handler();
    // Without a handler the sound is not added, and its id stays undefined.
    if (!handler) return;

    membuf data;
    const int left = bytes_left(in);
    if (left > 0) {
        data.resize(left);
        // Cuts the buffer to the bytes really read, so the handler is not given a tail that was
        // never filled.
        data.resize(in->read_bytes(data.data(), left));
    }
    int sound_id = handler->create_sound(data.data(), data.size(), static_cast<int>(sample_count), format,
                                         get_sample_rate(rate), stereo);
    smart_ptr<sound_sample> sample(new sound_sample(m->get_player(), sound_id));
    m->add_sound(id, sample.get_ptr());
}

void start_sound_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 15);
    const int id = in->read_u16();
    sound_sample* sample = m->find_sound(id);
    // Tested before the missing sample: without a handler define_sound_loader adds no sounds, so
    // their absence is expected and is not logged.
    if (!get_sound_handler()) return;
    if (!sample) {
        log_error("start_sound_loader: sound_id %d is not defined\n", id);
        return;
    }
    start_sound_tag* record = new start_sound_tag;
    record->read(in, sample->get_sound_id());
    m->append_frame_tag(record);
}

// Creates an empty sound that sound_stream_block_loader then fills block by block. The format is
// remembered with it because the layout of a block depends on it. The packed byte is read as in
// define_sound_loader.
void sound_stream_head_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 18 || tag_type == 45);
    in->read_u8(); // playback settings
    const int format = static_cast<int>(in->read_uint(4));
    const int rate = static_cast<int>(in->read_uint(2));
    in->read_uint(1); // sample size
    const bool stereo = in->read_bit();
    const int sample_count = in->read_u16();
    if (format == sound_handler::FORMAT_MP3) in->read_s16(); // latency

    if (sound_handler* handler = get_sound_handler()) {
        m->m_streaming_sound_id = handler->create_sound(nullptr, 0, sample_count, format, get_sample_rate(rate), stereo);
        m->m_streaming_sound_format = format;
    }
}

void sound_stream_block_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 19);
    // A negative id means there is no stream to append to, so blocks without a usable stream head
    // are skipped.
    if (m->m_streaming_sound_id < 0) return;
    // Only the first block sets the start frame; -1 marks it as not yet set.
    if (m->m_streaming_sound_start_frame == -1) m->m_streaming_sound_start_frame = m->get_loading_frame();
    // An MP3 block begins with four bytes that are not sound data and must not reach the handler.
    if (m->m_streaming_sound_format == sound_handler::FORMAT_MP3) {
        in->read_u16(); // sample count
        in->read_s16(); // seek
    }
    const int left = bytes_left(in);
    sound_handler* handler = get_sound_handler();
    if (left <= 0 || !handler) return;
    membuf data;
    data.resize(left);
    data.resize(in->read_bytes(data.data(), left));
    handler->append_sound(m->m_streaming_sound_id, data.data(), data.size());
}

void do_action_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 12);
    action_tag* record = new action_tag;
    record->read(in);
    m->append_frame_tag(record);
}

// Init actions are filed under the sprite id they belong to and not appended as a frame record
// like those of do_action_loader.
void do_init_action_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 59);
    int sprite_id = in->read_u16();
    action_tag* record = new action_tag;
    record->read(in);
    m->add_init_action(sprite_id, record);
}

void sprite_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 39);
    int id = in->read_u16();
    // Only the movie may define sprites; a few nested levels are read (and refused), no more.
    if (in->open_tag_count() > MAX_SPRITE_NESTING) {
        log_error("sprite_loader: sprite %d is nested too deeply; skipped\n", id);
        return;
    }
    smart_ptr<sprite_definition> def(new sprite_definition(m->get_player(), m));
    def->read(in);
    m->add_character(id, def.get_ptr());
}

void frame_label_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 43);
    rt_string name;
    in->read_zstring(&name);
    m->add_frame_name(name);
}

// Publishes defined resources under names, which import_loader looks up in a source movie. An id
// is tried as font, character, bitmap and then sound, and the first match wins. The resource must
// have been defined before this tag; otherwise the name is logged and skipped.
void export_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 56);
    int count = in->read_u16();
    for (int i = 0; i < count; i++) {
        // The count may claim up to 65535 entries whatever the tag holds, so the loop also ends at
        // the tag's end.
        if (in->get_position() >= in->get_tag_end_position()) break;
        int id = in->read_u16();
        rt_string name;
        in->read_zstring(&name);

        if (font* f = m->get_font(id)) {
            m->publish_export(name, f);
        } else if (character_def* def = m->get_character_def(id)) {
            m->publish_export(name, def);
        } else if (bitmap_character* bitmap = m->find_bitmap_character(id)) {
            m->publish_export(name, bitmap);
            substitute_bitmap_character(name, bitmap);
        } else if (sound_sample* sample = m->find_sound(id)) {
            m->publish_export(name, sample);
        } else {
            log_error("export error: don't know how to export resource '%s'\n", name.c_str());
        }
    }
}

// Loads another movie and adds its exported fonts and characters to this one, under the ids given
// in this tag. If the path is refused or the movie cannot be created, the whole tag is skipped
// with one message.
void import_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 57);
    rt_string url;
    in->read_string(&url);
    const int count = in->read_u16();

    player* p = m->get_player();
    movie_definition_sub* source = nullptr;
    // Resolved against the importing movie's own folder, or the player's working directory (the
    // data folder) for a movie read from no path; never against the process's working
    // directory, and never outside them (absolute paths and ".." parts are refused).
    if (p && player::accepts_content_path(url.c_str())) {
        // m may be a sprite, so climb through the owners to the movie, whose folder counts.
        // Anything that is neither a movie nor a sprite ends the climb with null, and the working
        // directory is used. The static_cast below is valid because the loop stops only at a movie
        // or at null.
        movie_definition_sub* top = m;
        while (top && !top->is(AS_MOVIE_DEF)) {
            auto* clip = dynamic_cast<sprite_definition*>(top);
            top = clip ? clip->get_owner() : nullptr;
        }
        const auto* importing = static_cast<const movie_def_impl*>(top);
        rt_string path(importing && importing->has_source_folder() ? importing->source_folder() : rt_string(p->get_workdir()));
        // The parts are joined as they stand, so the folder must end in its separator: "menus/"
        // and "ui/common.swf" give "menus/ui/common.swf".
        path += url;
        source = p->create_movie(path.c_str());
    }
    if (!source) {
        log_error("can't import movie from url %s\n", url.c_str());
        return;
    }
    // Holds the source movie during the loop, because the results of find_export are plain
    // pointers into it.
    smart_ptr<movie_definition_sub> hold(source);

    for (int i = 0; i < count; i++) {
        if (in->get_position() >= in->get_tag_end_position()) break;
        const int id = in->read_u16();
        rt_string symbol;
        in->read_string(&symbol);
        character_def* res = source->find_export(symbol);
        // A name the source does not export is passed over silently, and its id stays undefined
        // here.
        if (!res) continue;
        if (res->is(AS_FONT))
            m->add_font(id, static_cast<font*>(res));
        else if (res->is(AS_CHARACTER_DEF))
            m->add_character(id, res);
    }
}

void define_enable_debugger_loader(stream* in, int tag_type, movie_definition_sub*) {
    assert(tag_type == 58 || tag_type == 64);
    // Tag 64 has two more bytes in front of the digest than tag 58. All of it is read and dropped.
    if (tag_type == 64) in->read_u16();
    rt_string digest;
    in->read_zstring(&digest);
}

void define_video_loader(stream* in, int tag_type, movie_definition_sub*) {
    assert(tag_type == 60);
    in->read_u16();
}

void video_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 61);
    m->get_character_def(in->read_u16());
}

void define_debug_id_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 63);
    // Only a movie has the id field, so for a sprite the cast below would be wrong. The field must
    // hold at least 16 bytes.
    if (!m->is(AS_MOVIE_DEF)) return;
    in->read_bytes(static_cast<movie_def_impl*>(m)->m_debug_id, 16);
}

void define_tabindex_loader(stream* in, int tag_type, movie_definition_sub*) {
    assert(tag_type == 66);
    in->read_u16();
    in->read_u16();
}

void define_file_attribute_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 69);
    int flags = in->read_u8();
    in->read_bits(24);
    m->m_file_attributes[0] = (flags >> 4) & 1;
    m->m_file_attributes[1] = (flags >> 3) & 1;
    m->m_file_attributes[2] = (flags >> 4) & 1;
}

// Ties character ids to script class names. The stated count is not relied on: as in
// export_loader, the loop also ends at the tag's end.
void symbol_class_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 76);
    int count = in->read_u16();
    for (int i = 0; i < count; i++) {
        if (in->get_position() >= in->get_tag_end_position()) break;
        int id = in->read_u16();
        rt_string class_name;
        in->read_zstring(&class_name);
        m->map_symbol_class(id, class_name);
    }
}

void define_metadata_loader(stream* in, int tag_type, movie_definition_sub*) {
    assert(tag_type == 77);
    rt_string metadata;
    in->read_zstring(&metadata);
}

// Flags and name stand in front of the bytecode, so they are read before the block reads itself. A
// block whose read fails is never attached, and the smart pointer lets go of it here.
void define_abc_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 82);
    in->read_u32(); // flags
    rt_string name;
    in->read_string(&name);
    smart_ptr<abc_block> block(new abc_block(m->get_player()));
    // A block that is cut short or names what it lacks is ignored (read logs it).
    if (block->read(in, m)) m->attach_script_block(name, block.get_ptr());
}

void define_scene_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 86);
    // Counts come from the file: the loops also stop at the tag's end and when the data runs out.
    auto more = [in](int* last) {
        // The position is compared with the one at the previous test. If an entry was read without
        // moving it, the data has run out, and a count in the billions would otherwise keep the
        // loop spinning on empty reads.
        int here = in->get_position();
        bool go = here < in->get_tag_end_position() && here != *last;
        *last = here;
        return go;
    };
    // No real position is -1, so the first test cannot mistake the start for a standstill. It is
    // set again before the labels for the same reason.
    int last = -1;
    std::uint32_t scenes = in->read_u30();
    for (std::uint32_t i = 0; i < scenes && more(&last); i++) {
        int offset = static_cast<int>(in->read_u30());
        rt_string name;
        in->read_zstring(&name);
        m->map_scene(offset, name);
    }
    last = -1;
    std::uint32_t labels = in->read_u30();
    for (std::uint32_t i = 0; i < labels && more(&last); i++) {
        int frame = static_cast<int>(in->read_u30());
        rt_string label;
        in->read_zstring(&label);
        m->map_frame_label(frame, label);
    }
}

} // namespace swfplayer
