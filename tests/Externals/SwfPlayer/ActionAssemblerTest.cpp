/*
 * Checks the text assembler for SWF actions from four sides: exact bytes for known text, exact
 * messages for bad text, a round trip through the disassembler, and blocks embedded in a movie
 * description. The tests share one helper, which assembles a text and reports a failure without
 * stopping the test. Expected bytes are written out by hand, so a change of encoding shows up even
 * where assembler and disassembler would still agree with each other. Multi-byte numbers are
 * little-endian, and a record with code 0x80 or above carries a 16-bit length after its code.
 */
#include "swf/SwfActions.h"
#include "swf/SwfDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace action_assembler_test {

namespace sw = qxtools::swf;
using Bytes = std::vector<std::uint8_t>;

// A failed assembly is recorded with EXPECT_TRUE, which does not end the test, so callers still
// get whatever is in `out`. Tests that index into the result check its size first.
Bytes assemble(const std::string& text) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(sw::assembleActions(text, &out, &error)) << text << ": " << error;
    return out;
}

TEST(ActionAssembler, EveryActionByItsName) {
    // Codes below 0x80 have neither length nor operands, so the name alone must give exactly one
    // byte. Codes without a name are skipped.
    for (int code = 0; code < 0x80; code++) {
        const char* name = sw::actionName(code);
        if (!name) continue;
        EXPECT_EQ(assemble(name), Bytes{static_cast<std::uint8_t>(code)}) << name;
    }
    // Each row spells a whole record: code, length, operands. GotoFrame 258 is 0x0102, stored as
    // 2, 1; Jump @-5 is 0xFFFB, stored as FB FF. The length leaves out its own two bytes and the
    // code.
    struct Case {
        const char* text;
        Bytes bytes;
    } cases[] = {
        {"GotoFrame 258", {0x81, 2, 0, 2, 1}},
        {"GetURL \"u\" \"t\"", {0x83, 4, 0, 'u', 0, 't', 0}},
        {"StoreRegister 3", {0x87, 1, 0, 3}},
        {"ConstantPool \"a\" \"bc\"", {0x88, 7, 0, 2, 0, 'a', 0, 'b', 'c', 0}},
        {"WaitForFrame 5 2", {0x8A, 3, 0, 5, 0, 2}},
        {"SetTarget \"x/y\"", {0x8B, 4, 0, 'x', '/', 'y', 0}},
        {"GoToLabel \"go\"", {0x8C, 3, 0, 'g', 'o', 0}},
        {"WaitForFrame2 1", {0x8D, 1, 0, 1}},
        {"GetURL2 2", {0x9A, 1, 0, 2}},
        {"Call", {0x9E, 0, 0}},
        {"GotoFrame2 play", {0x9F, 1, 0, 1}},
        {"GotoFrame2 stop", {0x9F, 1, 0, 0}},
        {"GotoFrame2 3", {0x9F, 1, 0, 3}},
        {"Jump @-5", {0x99, 2, 0, 0xFB, 0xFF}},
        {"bytes 16 ff 00", {0x16, 0xFF, 0x00}},
    };
    for (const Case& c : cases) EXPECT_EQ(assemble(c.text), c.bytes) << c.text;
}

TEST(ActionAssembler, PushItemsOfEveryType) {
    // The length byte starts as zero and is filled in below, so adding an item needs no recount.
    Bytes expected = {0x96, 0, 0,
                      0, 's', '"', 0,                    // string with an escape
                      1, 0x00, 0x00, 0xC0, 0x3F,          // float 1.5
                      2, 3,                               // null, undefined
                      4, 2,                               // register 2
                      5, 1, 5, 0,                         // true, false
                      6, 0x00, 0x00, 0x04, 0x40, 0, 0, 0, 0, // double 2.5, high word first
                      7, 0xF9, 0xFF, 0xFF, 0xFF,          // integer -7
                      8, 3,                               // dictionary index
                      9, 0x2C, 0x01,                      // 16-bit dictionary index 300
                      10, 5, 0,                           // table index
                      11};                                // an unknown item type
    // The list is 43 bytes with its 3-byte header, which gives a length of 40. Only the low byte
    // is written, so the items must stay within 255 bytes.
    expected[1] = static_cast<std::uint8_t>(expected.size() - 3);
    // A number without a prefix picks its type by its form: 2.5 becomes a double and -7 an
    // integer. The double is 0x4004000000000000; its high word 0x40040000 is stored first, as 00
    // 00 04 40, followed by the zero low word.
    EXPECT_EQ(assemble(R"(Push "s\"" f:1.5 null undefined r:2 true false 2.5 -7 c:3 c16:300 t:5 item:11)"), expected);
    // The suffix f selects the same float item as the prefix f: does; the length 5 is the type
    // byte plus four value bytes.
    EXPECT_EQ(assemble("Push 1.5f"), (Bytes{0x96, 5, 0, 1, 0x00, 0x00, 0xC0, 0x3F}));
    EXPECT_EQ(assemble("Push \"\\x41\\n\""), (Bytes{0x96, 4, 0, 0, 'A', '\n', 0}));
}

TEST(ActionAssembler, LabelsForwardAndBackward) {
    // top(0): Push 1 (8 bytes) | If end (5) | Jump top (5) | end(18)
    Bytes b = assemble("top:\nPush 1\nIf end\nJump top\nend:\n");
    // ASSERT ends the test here on a wrong size, because the lines below index up to byte 17.
    ASSERT_EQ(b.size(), 18u);
    EXPECT_EQ(b[8], 0x9D);
    // Branch offsets count from the end of the branch record, not from its start. The cast to a
    // signed 16-bit value matters for the backward jump: EE FF reads as 0xFFEE, which is -18.
    EXPECT_EQ(static_cast<std::int16_t>(b[11] | (b[12] << 8)), 5);   // 13 + 5 = 18
    EXPECT_EQ(b[13], 0x99);
    EXPECT_EQ(static_cast<std::int16_t>(b[16] | (b[17] << 8)), -18); // 18 - 18 = 0
}

TEST(ActionAssembler, BlockLengthsAreComputed) {
    Bytes b = assemble("DefineFunction2 \"f\" (r1:a, b) regs=3 flags=preload_this|suppress_super {\n"
                       "  With {\n    Trace\n  }\n  Return\n}\nStop\n");
    // The function record's length covers the name, parameters, flags and the body size field, but
    // not the body itself. The body follows the record and is measured only by that last field. A
    // parameter without a register, like b, gets register 0.
    Bytes expected = {0x8E, 0, 0, 'f', 0, 2, 0, 3, 0x21, 0x00, 1, 'a', 0, 0, 'b', 0, 0, 0,
                      0x94, 2, 0, 1, 0, 0x26, 0x3E, 0x07};
    // Bytes 3 to 17 make up the 15 bytes of the header; byte 16 is the low half of the body size.
    expected[1] = 15;
    expected[16] = 7; // the body: With (5) + Trace + Return
    EXPECT_EQ(b, expected);
    // Without a name, only the terminating zero is written. An empty body gives size 0.
    EXPECT_EQ(assemble("DefineFunction (x) {\n}\n"), (Bytes{0x9B, 7, 0, 0, 1, 0, 'x', 0, 0, 0}));
}

TEST(ActionAssembler, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"Play\nFly\n", "actions line 2: unknown action Fly"},
        {"Jump nowhere\n", "actions line 1: unknown label nowhere"},
        {"With {\nTrace\n", "actions line 1: block without its closing }"},
        {"}\n", "actions line 1: } without a block"},
        {"GotoFrame\n", "actions line 1: GotoFrame FRAME"},
        {"Push \"open\n", "actions line 1: unterminated string"},
        {"Trace 1\n", "actions line 1: Trace takes no operands"},
        {"a:\na:\n", "actions line 2: label a defined twice"},
        {"Push r:256\n", "actions line 1: number 256 out of range"},
    };
    // An unclosed block is reported at the line that opens it, and a repeated label at its second
    // definition. Register 256 is refused because the operand is a single byte.
    for (const Case& c : cases) {
        Bytes out;
        std::string error;
        EXPECT_FALSE(sw::assembleActions(c.text, &out, &error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
}

TEST(ActionAssembler, DisassemblyAssemblesToTheSameBytes) {
    std::string program;
    for (int code = 0; code < 0x80; code++)
        if (const char* name = sw::actionName(code)) program += std::string(name) + "\n";
    // The awkward spots are deliberate: labels at the end of a block and of the whole program, an
    // empty function name, and Jump @3, which lands inside the 5-byte Jump after it, where no
    // label can stand.
    program += "start:\nConstantPool \"a\" \"b\\\"q\"\nPush \"x\" f:0.25 null undefined r:1 true false d:-1e300 42 c:1 "
               "c16:2 item:12\nGotoFrame 7\nGetURL \"FSCommand:quit\" \"\"\nStoreRegister 1\nWaitForFrame 1 2\n"
               "SetTarget \"t\"\nGoToLabel \"l\"\nWaitForFrame2 0\nGetURL2 1\nCall\nGotoFrame2 play\nIf start\n"
               "DefineFunction \"outer\" (p) {\n  DefineFunction2 \"\" (r2:q, w) regs=4 flags=preload_root {\n"
               "    With {\n      Jump inner_end\n      Trace\n    inner_end:\n    }\n  }\n}\nJump @3\nJump after\n"
               "after:\n";
    Bytes first = assemble(program);
    std::string text = sw::disassembleActions(first);
    // Bytes are compared, not text, so the disassembler is free to choose its own label names and
    // layout.
    EXPECT_EQ(assemble(text), first) << text;

    // Malformed records come back as raw bytes: cut records, a table item, a jump into a record,
    // a With longer than the function around it.
    const std::vector<Bytes> broken = {
        {0x96, 0x09, 0x00, 0x00, 'a'},
        {0x96, 0x03, 0x00, 0x0A, 0x01, 0x00},
        {0x99, 0x02, 0x00, 0x01, 0x00, 0x96, 0x02, 0x00, 0x05, 0x01},
        {0x9B, 0x05, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x94, 0x02, 0x00, 0x20, 0x00, 0x26, 0x26, 0x26},
        {0x88, 0x05, 0x00, 0x02, 0x00, 'a', 0x00, 'b'},
        {0x16, 0x80},
    };
    // In the fourth case the function body is 6 bytes: the With header takes 5 and claims 32 more,
    // though one byte is left in the body. In the last, code 0x80 needs a length that is not
    // there.
    for (const Bytes& b : broken) {
        std::string t = sw::disassembleActions(b);
        EXPECT_EQ(assemble(t), b) << t;
    }
}

TEST(ActionAssembler, DescriptionsCarryAssembledBlocks) {
    // A # starts a comment only outside quotes: the pushed string keeps its own, while the one
    // after Play is dropped. With noend, the block gets no closing End action.
    const char* text = "movie version=8 width=10 height=10 rate=30\n"
                       "sprite id=1 frames=1\nframe\nendsprite\n"
                       "place depth=1 id=1 name=c\n"
                       "clipevent events=1\nPush \"# kept\"\nTrace\nendactions\n"
                       "actions\nPlay # a comment\nendactions\n"
                       "initactions sprite=1 noend\nStop\nendactions\n"
                       "frame\n";
    sw::MovieDescription d;
    std::string error;
    ASSERT_TRUE(sw::parseMovieDescription(text, "", &d, &error)) << error;
    std::vector<std::uint8_t> swf = d.movie.build(false);
    auto contains = [&swf](const Bytes& needle) {
        return std::search(swf.begin(), swf.end(), needle.begin(), needle.end()) != swf.end();
    };
    // DoAction (12): Play, End; DoInitAction (59): sprite 1, Stop (no End).
    EXPECT_TRUE(contains({0x02, 0x03, 0x06, 0x00}));
    // A short tag header packs code * 64 + length into 16 bits. 59 * 64 + 3 is 0x0EC3, stored as
    // C3 0E; the DoAction above is 12 * 64 + 2, or 0x0302.
    EXPECT_TRUE(contains({0xC3, 0x0E, 0x01, 0x00, 0x07}));
    // The push length 8 is the type byte, six characters and the terminator. The final zero is the
    // End action that closes a block without noend.
    EXPECT_TRUE(contains({0x96, 0x08, 0x00, 0x00, '#', ' ', 'k', 'e', 'p', 't', 0x00, 0x26, 0x00}));

    sw::MovieDescription broken;
    EXPECT_FALSE(sw::parseMovieDescription("movie\nactions\nPlay\n", "", &broken, &error));
    EXPECT_EQ(error, "line 2: actions without endactions");
    EXPECT_FALSE(sw::parseMovieDescription("movie\nactions\nFly\nendactions\n", "", &broken, &error));
    EXPECT_EQ(error, "line 2: actions line 1: unknown action Fly");
    EXPECT_FALSE(sw::parseMovieDescription("movie\nclipevent events=1\nendactions\n", "", &broken, &error));
    EXPECT_EQ(error, "line 2: clipevent must follow a place line");
}

} // namespace action_assembler_test
