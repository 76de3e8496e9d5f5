/*
 * Tests the movie writer from two sides: the text description parser with its error messages, and
 * the bytes produced by Movie, Timeline and SwfBuffer. The byte tests read the output back field
 * by field through the player's own stream, so writer and reader have to agree on the order and
 * width of each field. A read that is left out or has the wrong width shifts everything after it,
 * which is why the order of the expectations is part of each test.
 */
#include "SwfTestSupport.h"

#include "swfplayer/rt_string.h"
#include "swfplayer/stream.h"
#include "swfplayer/swf_types.h"

#include "swf/SwfDescription.h"
#include "swf/SwfMovie.h"

#include <gtest/gtest.h>

#include <zlib.h>

// Everything below stays inside this file when unity builds join test files.
namespace swf_writer_test {

using namespace swfplayer;
namespace sw = qxtools::swf;

namespace {

// Owns the memory file behind the stream; file must stay declared before in, which is constructed
// from it.
struct Reader {
    explicit Reader(std::vector<std::uint8_t> bytes) : file(swftest::makeMemoryFile(std::move(bytes))), in(file, false) {}
    ~Reader() { delete file; }
    rt_file* file;
    stream in;
};

std::vector<std::uint8_t> tagsOf(const sw::Timeline& t) { return t.serializeTags(); }

} // namespace

TEST(SwfWriter, DescriptionErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"movie\nblink 1\n", "line 2: unknown command blink"},
        {"movie\nbackground 12345\n", "line 2: background RRGGBB"},
        {"movie\nshape w=1 h=1\n", "line 2: missing id="},
        {"movie\nshape id=1 w=x h=1\n", "line 2: bad number for w"},
        {"movie\nshape id=1 w=1 h=1 tag=5\n", "line 2: tag must be 2, 22, 32 or 83"},
        {"movie\nsprite id=2\nframe\n", "sprite without endsprite"},
        {"movie\nendsprite\n", "line 2: endsprite without sprite"},
        {"frame\nmovie\n", "line 1: the description must begin with its movie line (the header)"},
        {"movie\nframe\nmovie\n", "line 3: movie must come first, once"},
        {"# no header\nbackground 102030\nframe\n", "line 2: the description must begin with its movie line (the header)"},
        {"movie\naction 07 1FF\n", "line 2: bad byte 1FF"},
        {"movie\nraw type=2000\n", "line 2: type 0..1023"},
        // Values past what the file holds are refused, not cut to fit.
        {"movie width=4e9\n", "line 1: width out of range (-53687091 to 53687091 pixels)"},
        {"movie rate=1e300\n", "line 1: rate out of range (0 to 255.99)"},
        {"movie rate=-1\n", "line 1: rate out of range (0 to 255.99)"},
        {"movie version=300\n", "line 1: version out of range (1 to 255)"},
        {"movie frames=70000\n", "line 1: frames out of range (-1 to 65535)"},
        {"movie height=-5\n", "line 1: width and height must not be negative"},
        {"movie\nshape id=70000 w=1 h=1\n", "line 2: id out of range (0 to 65535)"},
        {"movie\nshape id=1.5 w=1 h=1\n", "line 2: id must be a whole number"},
        {"movie\nshape id=1 w=1 h=1 x=-6e7\n", "line 2: x out of range (-53687091 to 53687091 pixels)"},
        {"movie\nplace id=1 depth=1 sx=40000\n", "line 2: sx out of range (-32767 to 32767)"},
        {"", "the description is empty: it holds no command"},
        {"# only a comment\n\n", "the description is empty: it holds no command"},
    };
    // Description and error string are fresh for each case, so a message left by an earlier case
    // cannot satisfy a later one.
    for (const Case& c : cases) {
        sw::MovieDescription d;
        std::string error;
        EXPECT_FALSE(sw::parseMovieDescription(c.text, "", &d, &error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
}

// Nested sprites are copied level into level: their depth is bounded, so a description of
// thousands of levels is refused at once instead of costing the square of its size.
TEST(SwfWriter, SpriteNestingIsBounded) {
    auto nested = [](int levels) {
        std::string text = "movie\n";
        for (int i = 0; i < levels; i++) text += "sprite id=" + std::to_string(i + 1) + "\nframe\n";
        for (int i = 0; i < levels; i++) text += "endsprite\n";
        return text + "frame\n";
    };
    sw::MovieDescription d;
    std::string error;
    EXPECT_TRUE(sw::parseMovieDescription(nested(64), "", &d, &error)) << error;
    sw::MovieDescription deep;
    EXPECT_FALSE(sw::parseMovieDescription(nested(65), "", &deep, &error));
    EXPECT_EQ(error, "line 130: sprites nest deeper than 64 levels");
    // The limit has to stop the parse at the same early level here, however much text follows.
    EXPECT_FALSE(sw::parseMovieDescription(nested(16000), "", &deep, &error));
    EXPECT_NE(error.find("deeper than 64 levels"), std::string::npos) << error;
}

TEST(SwfWriter, HeaderAndTagHeadersReadBackThroughTheStream) {
    sw::Movie movie;
    movie.header().version = 10;
    movie.header().xMax = 9600;
    movie.header().yMax = 6400;
    movie.header().frameRate = 24.5;
    movie.frameLabel("a");
    // The last argument forces the long tag header, although a body of two bytes would fit the
    // short one.
    movie.raw(77, {'x', 0}, true);
    movie.showFrame();
    movie.end();
    auto bytes = movie.build(false);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "FWS");
    EXPECT_EQ(bytes[3], 10);
    // The length field counts the whole file including its header. It has four bytes, but this
    // movie is so small that the low two hold the value.
    EXPECT_EQ(bytes[4] | (bytes[5] << 8), static_cast<int>(bytes.size()));

    // Skips the signature (3 bytes), the version (1) and the length (4); the frame rectangle comes
    // next.
    Reader r(std::vector<std::uint8_t>(bytes.begin() + 8, bytes.end()));
    rect frame;
    frame.read(&r.in);
    EXPECT_EQ(frame.m_x_max, 9600);
    EXPECT_EQ(frame.m_y_max, 6400);
    // The rate is 8.8 fixed point: 24.5 * 256 = 6272.
    EXPECT_EQ(r.in.read_u16(), 24 * 256 + 128);
    EXPECT_EQ(r.in.read_u16(), 1);
    EXPECT_EQ(r.in.enter_tag(), 43);
    rt_string label;
    r.in.read_zstring(&label);
    EXPECT_STREQ(label.c_str(), "a");
    r.in.leave_tag();
    int before = r.in.get_position();
    EXPECT_EQ(r.in.enter_tag(), 77);
    // The long form is a 16-bit code followed by a 32-bit length, 2 + 4 bytes.
    EXPECT_EQ(r.in.get_position(), before + 6); // long form
    r.in.leave_tag();
    EXPECT_EQ(r.in.enter_tag(), 1);
    r.in.leave_tag();
    EXPECT_EQ(r.in.enter_tag(), 0);
}

TEST(SwfWriter, ShapeRecordsFollowTheFormat) {
    sw::Timeline t;
    sw::ShapeRect s;
    s.xMin = 20;
    s.xMax = 220;
    s.yMin = -40;
    s.yMax = 60;
    s.fill = {10, 20, 30, 40};
    t.defineShapeRect(7, s, sw::TAG_DEFINE_SHAPE3);
    Reader r(tagsOf(t));
    EXPECT_EQ(r.in.enter_tag(), 32);
    EXPECT_EQ(r.in.read_u16(), 7);
    rect bounds;
    bounds.read(&r.in);
    EXPECT_EQ(bounds.m_x_min, 20);
    EXPECT_EQ(bounds.m_y_min, -40);
    EXPECT_EQ(r.in.read_u8(), 1); // one fill style
    EXPECT_EQ(r.in.read_u8(), 0); // solid
    rgba fill;
    fill.read(&r.in, 32);
    EXPECT_EQ(fill, rgba(10, 20, 30, 40));
    EXPECT_EQ(r.in.read_u8(), 0); // no line styles
    // Widths of the style indexes in the records that follow: one bit for fills, none for lines.
    EXPECT_EQ(r.in.read_bits(4), 1u);
    EXPECT_EQ(r.in.read_bits(4), 0u);
    // Read from the left: 0 for a non-edge record, then no new styles, no line style, fill style 1
    // set, fill style 0 not set, move present.
    EXPECT_EQ(r.in.read_bits(6), 0b000101u); // style change: fill style 1 and move to
    // Both move coordinates share this width, so it has to fit the wider of the two: -40 needs 7
    // signed bits, 20 needs 6.
    int move_bits = static_cast<int>(r.in.read_bits(5));
    EXPECT_EQ(r.in.read_signed_bits(move_bits), 20);
    EXPECT_EQ(r.in.read_signed_bits(move_bits), -40);
    EXPECT_EQ(r.in.read_bits(1), 1u); // fill style 1
    // First edge: straight, horizontal, +200.
    EXPECT_EQ(r.in.read_bits(2), 3u);
    // The stored width is two less than the real one. The edge of 200 needs at least 9 signed
    // bits, which would be stored as 7.
    int bits = static_cast<int>(r.in.read_bits(4)) + 2;
    // The first 0 says the line is not a general one, the second picks horizontal, so a single
    // delta follows.
    EXPECT_EQ(r.in.read_bits(2), 0u);
    EXPECT_EQ(r.in.read_signed_bits(bits), 200);
    r.in.leave_tag();
    // The timeline holds this one tag and no end tag, so leaving it must land on the last byte
    // written.
    EXPECT_EQ(r.in.get_position(), static_cast<int>(tagsOf(t).size()));
}

TEST(SwfWriter, PlaceObject2CarriesOnlyThePresentFields) {
    sw::Timeline t;
    sw::PlaceObject p;
    p.depth = 3;
    p.characterId = 9;
    sw::Matrix m;
    m.translateX = 100;
    m.translateY = -60;
    p.matrix = m;
    p.name = "btn_ok";
    t.placeObject2(p);
    Reader r(tagsOf(t));
    EXPECT_EQ(r.in.enter_tag(), 26);
    // Flags come from the highest bit down, but the fields they announce follow in their own
    // order: depth, character, matrix, name.
    EXPECT_FALSE(r.in.read_bit()); // events
    EXPECT_FALSE(r.in.read_bit()); // clip depth
    EXPECT_TRUE(r.in.read_bit());  // name
    EXPECT_FALSE(r.in.read_bit()); // ratio
    EXPECT_FALSE(r.in.read_bit()); // colour transform
    EXPECT_TRUE(r.in.read_bit());  // matrix
    EXPECT_TRUE(r.in.read_bit());  // character
    EXPECT_FALSE(r.in.read_bit()); // move
    EXPECT_EQ(r.in.read_u16(), 3);
    EXPECT_EQ(r.in.read_u16(), 9);
    matrix mm;
    mm.read(&r.in);
    EXPECT_EQ(mm.m_[0][2], 100);
    EXPECT_EQ(mm.m_[1][2], -60);
    rt_string name;
    r.in.read_zstring(&name);
    EXPECT_STREQ(name.c_str(), "btn_ok");
    // Any field written without its flag would leave bytes between the position and the tag's end.
    EXPECT_EQ(r.in.get_position(), r.in.get_tag_end_position());
}

TEST(SwfWriter, LosslessBitmapsArePremultipliedArgbInZlib) {
    sw::Timeline t;
    // Input is r, g, b, a. Red 255 at alpha 128 becomes 255 * 128 / 255 = 128 and moves behind its
    // alpha; the opaque blue pixel only changes order.
    t.defineBitsLossless2(4, 2, 1, {255, 0, 0, 128, 0, 0, 255, 255});
    Reader r(tagsOf(t));
    EXPECT_EQ(r.in.enter_tag(), 36);
    EXPECT_EQ(r.in.read_u16(), 4);
    EXPECT_EQ(r.in.read_u8(), 5);
    EXPECT_EQ(r.in.read_u16(), 2);
    EXPECT_EQ(r.in.read_u16(), 1);
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(r.in.get_tag_end_position() - r.in.get_position()));
    EXPECT_EQ(r.in.read_bytes(packed.data(), static_cast<int>(packed.size())), static_cast<int>(packed.size()));
    std::vector<std::uint8_t> pixels(8);
    // In: the capacity of the buffer; out: the bytes inflated.
    uLongf size = 8;
    ASSERT_EQ(uncompress(pixels.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{128, 128, 0, 0, 255, 0, 0, 255}));
}

TEST(SwfWriter, VariableLengthAndHalfValuesReadBack) {
    sw::SwfBuffer b;
    // The values sit on the borders of the encoding: 127 is the largest that fits one 7-bit group,
    // 128 needs two, 16384 needs three and the full 32 bits need five.
    for (std::uint32_t v : {0u, 127u, 128u, 16384u, 0xFFFFFFFFu}) b.u30(v);
    b.half(1.0f);
    b.half(-2.0f);
    b.half(0.5f);
    Reader r(b.bytes());
    for (std::uint32_t v : {0u, 127u, 128u, 16384u, 0xFFFFFFFFu}) EXPECT_EQ(r.in.read_u30(), v);
    EXPECT_FLOAT_EQ(r.in.read_half(), 1.0f);
    EXPECT_FLOAT_EQ(r.in.read_half(), -2.0f);
    EXPECT_FLOAT_EQ(r.in.read_half(), 0.5f);
}

TEST(SwfWriter, SpritesNestTheirTagsAndCountTheirFrames) {
    sw::MovieDescription d;
    std::string error;
    ASSERT_TRUE(sw::parseMovieDescription("movie\nsprite id=5\nlabel in\nframe\nframe\nendsprite\nframe\n", "", &d, &error)) << error;
    auto bytes = d.movie.build(false);
    Reader r(std::vector<std::uint8_t>(bytes.begin() + 8, bytes.end()));
    rect frame;
    frame.read(&r.in);
    r.in.read_u16();
    // Only the outer show-frame counts here; the two inside the sprite are counted in the sprite's
    // own tag.
    EXPECT_EQ(r.in.read_u16(), 1);
    EXPECT_EQ(r.in.enter_tag(), 39);
    EXPECT_EQ(r.in.read_u16(), 5);
    EXPECT_EQ(r.in.read_u16(), 2);
    EXPECT_EQ(r.in.enter_tag(), 43);
    r.in.leave_tag();
    EXPECT_EQ(r.in.enter_tag(), 1);
    r.in.leave_tag();
    EXPECT_EQ(r.in.enter_tag(), 1);
    r.in.leave_tag();
    // This end tag closes the sprite's list, not the movie's.
    EXPECT_EQ(r.in.enter_tag(), 0);
    r.in.leave_tag();
    // Tags nest in the stream: once the inner ones are left, the tag end is that of the sprite
    // again, and all of its body has been read.
    EXPECT_EQ(r.in.get_position(), r.in.get_tag_end_position());
    r.in.leave_tag();
    EXPECT_EQ(r.in.enter_tag(), 1);
}

}  // namespace swf_writer_test
