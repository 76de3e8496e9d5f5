/*
 * Decodes SWF data from an rt_file, keeping at most one partly used byte for bit fields.
 * Byte-sized reads drop those leftover bits first, so a bit field followed by a whole value
 * resumes at the next byte boundary. enter_tag pushes a tag's end position and leave_tag seeks to
 * it, so the two must be paired. Strings and raw blocks are cut at the innermost end, while
 * fixed-size values are limited by the file alone. Short reads give zeros and raise a flag that
 * callers can check later.
 */
#include "swfplayer/stream.h"

#include "swfplayer/rt_file.h"
#include "swfplayer/rt_string.h"

#include <climits>
#include <cstring>

namespace swfplayer {

stream::stream(rt_file* input, bool compressed_body) : m_compressed(compressed_body), m_input(input) {
    m_string_buffer.reserve(256);
}

stream::~stream() = default;

// The buffer is zeroed before the read, so bytes the file does not deliver stay 0. Callers align
// first where they need it; read_bits relies on this function leaving the bit state alone.
void stream::read_raw(void* dst, int count) {
    std::memset(dst, 0, static_cast<std::size_t>(count));
    if (!m_input || m_input->read(dst, count) < count) m_ran_past_data = true;
}

// Collects bits from the highest down, taking what is left of the current byte and fetching
// another when it is empty. Reading 3 bits and then 5 from 0xB4 (10110100) gives 5 (101), then 20
// (10100).
std::uint32_t stream::read_bits(int bit_count) {
    if (bit_count <= 0) return 0;
    if (bit_count > 32) bit_count = 32;
    std::uint32_t value = 0;
    int needed = bit_count;
    while (needed > 0) {
        if (m_unused_bits == 0) {
            std::uint8_t byte = 0;
            read_raw(&byte, 1);
            m_current_byte = byte;
            m_unused_bits = 8;
        }
        // The byte holds more bits than needed: the top ones are taken and the rest stay, masked,
        // for the next call. With 8 unused and 3 needed, shift is 5 and the mask is 0x1F.
        if (m_unused_bits > needed) {
            int shift = m_unused_bits - needed;
            value |= static_cast<std::uint32_t>(m_current_byte >> shift);
            m_current_byte &= static_cast<std::uint8_t>((1u << shift) - 1);
            m_unused_bits = static_cast<std::uint8_t>(m_unused_bits - needed);
            break;
        }
        // The whole remainder is used up. Subtracting first makes needed the number of bits still
        // to come, which is how far this part must move left.
        needed -= m_unused_bits;
        value |= static_cast<std::uint32_t>(m_current_byte) << needed;
        m_current_byte = 0;
        m_unused_bits = 0;
    }
    return value;
}

std::int32_t stream::read_signed_bits(int bit_count) {
    if (bit_count <= 0) return 0;
    if (bit_count > 32) bit_count = 32;
    std::uint32_t value = read_bits(bit_count);
    // Copies the sign bit into all higher bits: the 5-bit value 10110 is 22, and OR with
    // 0xFFFFFFE0 makes it -10. A full 32-bit value is left out because shifting by 32 is
    // undefined.
    if (bit_count < 32 && (value & (1u << (bit_count - 1)))) value |= ~0u << bit_count;
    return static_cast<std::int32_t>(value);
}

std::uint8_t stream::read_u8() {
    byte_align();
    std::uint8_t b = 0;
    read_raw(&b, 1);
    return b;
}

std::int8_t stream::read_s8() { return static_cast<std::int8_t>(read_u8()); }

std::uint16_t stream::read_u16() {
    byte_align();
    std::uint8_t b[2];
    read_raw(b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::int16_t stream::read_s16() { return static_cast<std::int16_t>(read_u16()); }

std::uint32_t stream::read_u32() {
    byte_align();
    std::uint8_t b[4];
    read_raw(b, 4);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Signed 16.16 fixed point: raw 0x00018000 is 98304, which gives 1.5.
float stream::read_fixed16() { return static_cast<float>(static_cast<std::int32_t>(read_u32())) / 65536.0f; }

// Widens a 16-bit float by moving its sign, exponent and fraction into the 32-bit layout. Adding
// 112 changes the exponent bias from 15 to 127, so 0x3C00 (exponent 15) gets exponent 127 and
// reads as 1.0.
float stream::read_half() {
    std::uint32_t h = read_u16();
    std::uint32_t e = (h >> 10) & 0x1F;
    std::uint32_t bits = (h & 0x8000u) << 16;
    // A zero exponent is not rebiased, so 0x0000 and 0x8000 remain zeros.
    if (e != 0) bits |= (e + 112) << 23;
    bits |= (h << 13) & 0x7FE000u;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

float stream::read_f32() {
    std::uint32_t bits = read_u32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

double stream::read_f64() {
    byte_align();
    std::uint8_t b[8];
    read_raw(b, 8);
    std::uint64_t bits = 0;
    // Runs from the last byte to the first, so b[0] ends up as the lowest byte whatever the
    // machine's byte order.
    for (int i = 7; i >= 0; i--) bits = (bits << 8) | b[i];
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Seven bits per byte, lowest group first, with the top bit saying that another byte follows. Each
// test looks for that bit where the shift has put it: 0x80, then 0x4000, and so on. Bytes 0xAC
// 0x02 give 44 + (2 << 7) = 300. At most five bytes are read, and the fifth adds just its low four
// bits.
std::uint32_t stream::read_u30() {
    std::uint32_t result = read_u8();
    if (!(result & 0x80)) return result;
    result = (result & 0x7F) | (static_cast<std::uint32_t>(read_u8()) << 7);
    if (!(result & 0x4000)) return result;
    result = (result & 0x3FFF) | (static_cast<std::uint32_t>(read_u8()) << 14);
    if (!(result & 0x200000)) return result;
    result = (result & 0x1FFFFF) | (static_cast<std::uint32_t>(read_u8()) << 21);
    if (!(result & 0x10000000)) return result;
    result = (result & 0x0FFFFFFF) | (static_cast<std::uint32_t>(read_u8()) << 28);
    return result;
}

int stream::bytes_left_in_tag(int wanted) {
    if (m_tag_stack.size() == 0) return wanted;
    // Computed in 64 bits so the subtraction cannot overflow. With the end at 120 and the position
    // at 115, a request for 10 gives 5; a position already past the end gives 0.
    long long left = static_cast<long long>(m_tag_stack.back()) - get_position();
    if (left < 0) left = 0;
    return left < wanted ? static_cast<int>(left) : wanted;
}

void stream::read_zstring(rt_string* out) {
    byte_align();
    m_string_buffer.resize(0);
    bool bounded = m_tag_stack.size() > 0;
    int end = bounded ? m_tag_stack.back() : 0;
    for (;;) {
        // Reaching the tag's end finishes the string without setting the ran-past-data flag,
        // unlike running out of file.
        if (bounded && get_position() >= end) break;
        std::uint8_t c = 0;
        if (!m_input || m_input->read(&c, 1) != 1) {
            m_ran_past_data = true;
            break;
        }
        if (c == 0) break;
        m_string_buffer.push_back(static_cast<char>(c));
    }
    // The assignment below takes a plain char pointer, so the text needs its own terminator.
    m_string_buffer.push_back(0);
    *out = m_string_buffer.data();
}

void stream::read_sized_string(rt_string* out) {
    int length = read_u8();
    read_sized_string(length, out);
}

void stream::read_sized_string(int length, rt_string* out) {
    byte_align();
    // A negative length counts as 0. Cutting before the resize also keeps an oversized length
    // inside a tag from growing the buffer beyond the tag.
    int count = bytes_left_in_tag(length < 0 ? 0 : length);
    m_string_buffer.resize(count);
    if (count > 0) read_raw(m_string_buffer.data(), count);
    m_string_buffer.push_back(0);
    *out = m_string_buffer.data();
}

int stream::read_bytes(void* dst, int count) {
    byte_align();
    if (count <= 0 || !m_input) return 0;
    int allowed = bytes_left_in_tag(count);
    // Clears the full requested count, so the part of dst beyond the tag's end is zero too.
    std::memset(dst, 0, static_cast<std::size_t>(count));
    int got = allowed > 0 ? m_input->read(dst, allowed) : 0;
    if (got < allowed) m_ran_past_data = true;
    return got;
}

int stream::get_position() { return m_input ? m_input->tell() : 0; }

void stream::seek_to(int position) {
    byte_align();
    if (m_input) m_input->seek(position);
}

// The 16-bit header holds the type in its upper 10 bits and the length in its lower 6: 0x0243 is
// type 9, length 3. A length of 0x3F means that a 32-bit length follows. The end is measured from
// the position after these fields, so both must be read first.
int stream::enter_tag() {
    byte_align();
    int code = read_u16();
    long long length = code & 0x3F;
    if (length == 0x3F) length = read_u32();
    long long end = static_cast<long long>(get_position()) + length;
    m_declared_tag_end = end;
    // A length that runs past the enclosing tag or the movie ends there.
    if (m_tag_stack.size() > 0 && end > m_tag_stack.back()) end = m_tag_stack.back();
    // Applied after the enclosing tag's cut, so the smallest end wins.
    if (m_end_limit >= 0 && end > m_end_limit) end = m_end_limit;
    if (end > INT_MAX) end = INT_MAX;
    m_tag_stack.push_back(static_cast<int>(end));
    return code >> 6;
}

// Seeks forward over unread data or back after an overrun; without an open tag it does nothing.
// Clearing the unused bit count makes the next read_bits fetch a new byte.
void stream::leave_tag() {
    if (m_tag_stack.size() == 0) return;
    int end = m_tag_stack.back();
    m_tag_stack.pop_back();
    if (m_input) m_input->seek(end);
    m_unused_bits = 0;
}

int stream::get_tag_end_position() const { return m_tag_stack.size() > 0 ? m_tag_stack.back() : 0; }

} // namespace swfplayer
