// The SWF reader: MSB-first bit fields, little-endian values, strings, and a stack of tag end
// positions so a tag loader can always be brought back to the end of its tag.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/swfplayer_alloc.h"

#include <cstdint>

namespace swfplayer {

class rt_file;
class rt_string;

class stream : public swfplayer_object {
public:
    // The file is not owned. compressed_body: the file is the inflated body of a "CWS" movie, so
    // positions count from the first byte after the 8-byte header.
    stream(rt_file* input, bool compressed_body);
    ~stream();
    stream(const stream&) = delete;
    stream& operator=(const stream&) = delete;

    bool is_compressed_body() const { return m_compressed; }
    rt_file* get_underlying_stream() { return m_input; }

    // Bit count 0..32 (larger counts are read as 32).
    std::uint32_t read_bits(int bit_count);
    std::int32_t read_signed_bits(int bit_count);
    bool read_bit() { return read_bits(1) != 0; }
    std::uint32_t read_uint(int bit_count) { return read_bits(bit_count); }
    std::int32_t read_sint(int bit_count) { return read_signed_bits(bit_count); }
    void align() { byte_align(); }
    void byte_align() {
        m_current_byte = 0;
        m_unused_bits = 0;
    }

    // Reads beyond the data yield 0 for the bytes not delivered and set the ran-past-data flag.
    std::uint8_t read_u8();
    std::int8_t read_s8();
    std::uint16_t read_u16();
    std::int16_t read_s16();
    std::uint32_t read_u32();
    float read_fixed16();
    // Signed 8.8 fixed point.
    float read_fixed8() { return static_cast<float>(read_s16()) / 256.0f; }
    float read_half();
    float read_f32();
    double read_f64();
    std::uint32_t read_u30();

    // Up to a 0 byte, never beyond the innermost open tag.
    void read_zstring(rt_string* out);
    void read_string(rt_string* out) { read_zstring(out); }
    // An unsigned 8-bit length, then that many bytes.
    void read_sized_string(rt_string* out);
    // length bytes (cut at the innermost tag's end); an embedded 0 ends the text early.
    void read_sized_string(int length, rt_string* out);
    // Raw bytes, cut at the innermost tag's end; returns the count read.
    int read_bytes(void* dst, int count);

    int get_position();
    void seek_to(int position);

    // Opens the next tag and returns its type (0..1023); its end position is pushed.
    int enter_tag();
    // Returns to the innermost open tag's end.
    void leave_tag();
    int get_tag_end_position() const;
    int open_tag_count() const { return m_tag_stack.size(); }

    // Tag ends are never placed beyond this position (the movie's end); -1 for none.
    void set_end_limit(int position) { m_end_limit = position; }
    int get_end_limit() const { return m_end_limit; }
    // The end the innermost tag's length field asked for, before it was cut to the enclosing
    // tag or the end limit.
    long long get_declared_tag_end() const { return m_declared_tag_end; }

    // Set when a read wanted bytes the file could not deliver (they read as zero); stays set
    // until cleared.
    bool ran_past_data() const { return m_ran_past_data; }
    void clear_ran_past_data() { m_ran_past_data = false; }

private:
    void read_raw(void* dst, int count);
    // The bytes a variable-size read may take before the innermost tag ends.
    int bytes_left_in_tag(int wanted);

    bool m_compressed;
    rt_file* m_input;
    std::uint8_t m_current_byte = 0;
    std::uint8_t m_unused_bits = 0;
    array<int> m_tag_stack;
    array<char> m_string_buffer;
    int m_end_limit = -1;
    long long m_declared_tag_end = 0;
    bool m_ran_past_data = false;
};

} // namespace swfplayer
