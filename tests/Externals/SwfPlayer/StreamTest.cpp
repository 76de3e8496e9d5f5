/*
 * Feeds hand-made bytes to the stream reader and checks both the values and the position it stops
 * at. The tests run from bit fields and byte-sized numbers to strings and then tags, whose ends
 * bound the reads inside them. Reads within a test share one stream, so an expectation depends on
 * the reads before it, and adding or moving one shifts those that follow.
 */
#include "SwfTestSupport.h"

#include "swfplayer/rt_string.h"
#include "swfplayer/stream.h"

#include <gtest/gtest.h>

#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace stream_test {

using namespace swfplayer;

namespace {

// A stream over the given bytes; owns its file.
struct Reader {
    // The member order matters: file is declared before in, so it is set by the time the stream is
    // built from it.
    explicit Reader(std::vector<std::uint8_t> bytes) : file(swftest::makeMemoryFile(std::move(bytes))), in(file, false) {}
    ~Reader() { delete file; }
    rt_file* file;
    stream in;
};

} // namespace

TEST(Stream, BitFieldsAreReadMostSignificantFirst) {
    Reader r({0b10110011, 0b01000000});
    EXPECT_EQ(r.in.read_bits(0), 0u);
    EXPECT_EQ(r.in.get_position(), 0); // nothing consumed
    EXPECT_EQ(r.in.read_bits(3), 0b101u);
    // Takes the last five bits of the first byte, 10011, and then the top two of the second, 01.
    EXPECT_EQ(r.in.read_bits(7), 0b1001101u); // straddles the byte boundary
    EXPECT_TRUE(r.in.read_bit() == false);
}

TEST(Stream, SignedBitFieldsExtendTheSign) {
    Reader r({0b10000000, 0xFF, 0xFF, 0xFF, 0xFF});
    // The five bits 10000 are 16 unsigned; with the top bit as the sign they are 16 - 32 = -16.
    EXPECT_EQ(r.in.read_signed_bits(5), -16);
    Reader all({0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(all.in.read_signed_bits(32), -1);
    Reader zero({0x55});
    EXPECT_EQ(zero.in.read_signed_bits(0), 0);
    Reader wide({0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(wide.in.read_bits(40), 0xFFFFFFFFu); // counts above 32 read 32 bits
    EXPECT_EQ(wide.in.get_position(), 4);
}

TEST(Stream, ByteReadsDiscardTheRestOfTheBitByte) {
    Reader r({0xE0, 0x42, 0x34, 0x12});
    // Takes the top three bits of 0xE0. The five left over are dropped by read_u8, which starts at
    // the next whole byte.
    EXPECT_EQ(r.in.read_bits(3), 7u);
    EXPECT_EQ(r.in.read_u8(), 0x42);
    EXPECT_EQ(r.in.read_u16(), 0x1234);
}

TEST(Stream, LittleEndianValuesOfEveryWidth) {
    Reader r({0xFE, 0x01, 0x80, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 0x00, 0x80, 0xFF, 0xFF,
              0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
    EXPECT_EQ(r.in.read_s8(), -2);
    EXPECT_EQ(r.in.read_u16(), 0x8001);
    EXPECT_EQ(r.in.read_s16(), -1);
    EXPECT_EQ(r.in.read_u32(), 0x12345678u);
    // The bytes make 0xFFFF8000, or -32768 as a signed number; with 16 fraction bits that is
    // -32768 / 65536 = -0.5.
    EXPECT_FLOAT_EQ(r.in.read_fixed16(), -0.5f);
    EXPECT_FLOAT_EQ(r.in.read_f32(), 1.0f);
    EXPECT_DOUBLE_EQ(r.in.read_f64(), 1.0);
}

TEST(Stream, HalfPrecisionValues) {
    struct {
        std::uint16_t bits;
        // The exponent bias is 15: 0x3800 has exponent 14, so 2^-1 = 0.5. 0x7BFF has exponent 30
        // and a full mantissa, the largest finite value in IEEE half precision.
        float value;
    } cases[] = {{0x3C00, 1.0f}, {0xC000, -2.0f}, {0x3800, 0.5f}, {0x0000, 0.0f}, {0x7BFF, 65504.0f}};
    for (const auto& c : cases) {
        Reader r({static_cast<std::uint8_t>(c.bits & 0xFF), static_cast<std::uint8_t>(c.bits >> 8)});
        EXPECT_FLOAT_EQ(r.in.read_half(), c.value) << std::hex << c.bits;
    }
    Reader inf({0x00, 0x7C}); // exponent 31 comes out finite
    // Exponent 31 is scaled like the others, 2^(31 - 15) = 65536, where IEEE half precision has
    // infinity.
    EXPECT_FLOAT_EQ(inf.in.read_half(), 65536.0f);
}

TEST(Stream, VariableLengthIntegers) {
    // Each byte gives seven bits, lowest group first, and its high bit says that another follows:
    // 0x80, 0x01 is 0 + (1 << 7) = 128. The five-byte value keeps all 32 bits, 28 from the first
    // four bytes and 4 from 0x0F.
    Reader r({0x80, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x7F});
    EXPECT_EQ(r.in.read_u30(), 128u);
    EXPECT_EQ(r.in.read_u30(), 0xFFFFFFFFu);
    EXPECT_EQ(r.in.read_u30(), 127u);
}

TEST(Stream, StringsStopAtZeroAndConsumeTheirCount) {
    Reader r({4, 'a', 'b', 0, 'c', 'h', 'i', 0, 'z'});
    rt_string s;
    r.in.read_sized_string(&s);
    EXPECT_STREQ(s.c_str(), "ab");
    // The count byte and all four counted bytes are consumed, even though the text ended at the
    // zero; the next read starts at 'h'.
    EXPECT_EQ(r.in.get_position(), 5);
    r.in.read_zstring(&s);
    EXPECT_STREQ(s.c_str(), "hi");
    r.in.read_sized_string(3, &s); // only one byte is left
    EXPECT_STREQ(s.c_str(), "z");
}

TEST(Stream, ReadsPastTheEndYieldZeros) {
    Reader r({0x12});
    // The one real byte is the lowest, and the three missing ones count as zero.
    EXPECT_EQ(r.in.read_u32(), 0x12u);
    EXPECT_EQ(r.in.read_u16(), 0u);
    EXPECT_EQ(r.in.read_bits(12), 0u);
    rt_string s;
    r.in.read_zstring(&s);
    EXPECT_STREQ(s.c_str(), "");
}

TEST(Stream, ShortAndLongTagHeaders) {
    // Code 0x003F + 32-bit length 2: long form even for a small length; then a short tag of type 5, length 62.
    std::vector<std::uint8_t> bytes = {0x3F, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAA, 0xBB};
    // A header is two bytes, low byte first, with the type above the low six bits and the length
    // in them. 62 is the longest short form, as 63 announces a 32-bit length.
    bytes.push_back(static_cast<std::uint8_t>((5 << 6) | 62));
    bytes.push_back(static_cast<std::uint8_t>(((5 << 6) | 62) >> 8));
    bytes.insert(bytes.end(), 62, 0x11);
    Reader r(bytes);
    EXPECT_EQ(r.in.enter_tag(), 0);
    // Two header bytes, four length bytes and two of content end at 8.
    EXPECT_EQ(r.in.get_tag_end_position(), 8);
    r.in.leave_tag();
    EXPECT_EQ(r.in.enter_tag(), 5);
    EXPECT_EQ(r.in.get_tag_end_position(), 10 + 62);
    r.in.read_u8();
    // Only one of the 62 content bytes was read; leaving skips the rest.
    r.in.leave_tag();
    EXPECT_EQ(r.in.get_position(), 72);
}

TEST(Stream, NestedTagsReturnToTheInnermostEnd) {
    // Outer tag 39 of 12 bytes containing a 4-byte tag 43 after 2 bytes of its own.
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>((39 << 6) | 12), static_cast<std::uint8_t>(39 >> 2), 1, 2,
                                       static_cast<std::uint8_t>((43 << 6 | 4) & 0xFF), static_cast<std::uint8_t>((43 << 6 | 4) >> 8),
                                       'a', 0, 9, 9, 0, 0, 0, 0, 0x77};
    Reader r(bytes);
    EXPECT_EQ(r.in.enter_tag(), 39);
    r.in.read_u16();
    EXPECT_EQ(r.in.enter_tag(), 43);
    EXPECT_EQ(r.in.open_tag_count(), 2);
    r.in.leave_tag();
    // The inner header starts at 4 and its content at 6, so it ends at 10. The outer tag ends at 2
    // + 12 = 14.
    EXPECT_EQ(r.in.get_position(), 10);
    r.in.leave_tag();
    EXPECT_EQ(r.in.get_position(), 14);
    EXPECT_EQ(r.in.read_u8(), 0x77);
}

TEST(Stream, TagLengthsAreCutAtTheEnclosingTagAndTheMovieEnd) {
    // An inner tag claiming 0x7FFFFFF0 bytes inside a 10-byte outer tag.
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>((39 << 6) | 10), static_cast<std::uint8_t>(39 >> 2),
                                       0x3F, 0x0B, 0xF0, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0xEE};
    Reader r(bytes);
    r.in.enter_tag();
    EXPECT_EQ(r.in.enter_tag(), 44);
    // The inner content starts at 8, and its claimed length is cut to the outer end, 2 + 10 = 12.
    EXPECT_EQ(r.in.get_tag_end_position(), 12);
    rt_string s;
    r.in.read_zstring(&s); // reads zeros up to the end, not beyond
    r.in.leave_tag();
    r.in.leave_tag();
    EXPECT_EQ(r.in.read_u8(), 0xEE);

    Reader limited({0x3F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3});
    // The length 0xFFFFFFFF would be -1 as a signed number; the end must still come out as the
    // limit.
    limited.in.set_end_limit(9);
    limited.in.enter_tag();
    EXPECT_EQ(limited.in.get_tag_end_position(), 9);
}

TEST(Stream, StringsNeverRunPastTheTagEnd) {
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>((43 << 6) | 3), static_cast<std::uint8_t>(43 >> 2),
                                       'a', 'b', 'c', 'd', 'e', 0};
    Reader r(bytes);
    r.in.enter_tag();
    rt_string s;
    r.in.read_zstring(&s);
    // No zero lies inside the tag, so its end stops the string before 'd'.
    EXPECT_STREQ(s.c_str(), "abc");
    r.in.leave_tag();
    // Here 'd' and 'e' are read as a header, 0x6564: type 405, length 36, with one byte left in
    // the file. Entering and leaving just have to return.
    r.in.enter_tag();
    r.in.leave_tag();
    Reader sized({static_cast<std::uint8_t>((43 << 6) | 3), static_cast<std::uint8_t>(43 >> 2), 200, 'x', 'y', 'z'});
    sized.in.enter_tag();
    sized.in.read_sized_string(&s);
    // The count of 200 is itself one of the tag's three bytes, which leaves two for the text; 'z'
    // lies outside.
    EXPECT_STREQ(s.c_str(), "xy");
    EXPECT_EQ(sized.in.get_position(), 5);
}

TEST(Stream, CompressedBodyFlagIsKept) {
    rt_file* f = swftest::makeMemoryFile(std::vector<std::uint8_t>{});
    // Built directly because Reader passes false for this flag. An empty file will do, as no
    // content is read.
    stream a(f, true);
    EXPECT_TRUE(a.is_compressed_body());
    delete f;
}

}  // namespace stream_test
