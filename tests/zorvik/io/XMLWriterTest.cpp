/*
 * Checks the XML writer byte by byte, then by reading its output back. Calls on a writer end up in
 * an in-memory file, whose bytes are compared with expected text widened to four bytes per
 * character. Indentation depends on what was written before, so the golden cases are call
 * sequences, each on a fresh writer and file. Further tests cover flushing, the reference held on
 * the file and a writer that has no file. The round trip feeds one written document to the wide
 * and the narrow reader and expects the same node list from both.
 */
#include "IXMLReader.h"
#include "IXMLWriter.h"
#include "XMLTestFiles.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <functional>

// Everything below stays inside this file when unity builds join test files.
namespace xml_writer_test {

using namespace zorvik;
using namespace xmltest;

namespace {

// The bytes of a wide text as the writer stores them: 4-byte little-endian characters.
std::string wideBytes(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        // Lowest byte first: '<' (0x3C) becomes 3C 00 00 00, and the mark U+FEFF becomes FF FE 00
        // 00. The zero bytes are part of the text, so results must be compared as std::string and
        // not as C strings.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<u32>(c) >> (8 * i)) & 0xFF));
    }
    return out;
}

struct WriterFixture {
    // The order of these two members matters: the writer is built from file.get(), and on
    // destruction it goes before the file. Passing false makes the pointer take over the reference
    // that creation already gave, without adding another.
    boost::intrusive_ptr<StringWriteFile> file{new StringWriteFile, false};
    boost::intrusive_ptr<io::IXMLWriter> writer{io::createXMLWriter(file.get()), false};
};

// One call sequence and the whole output it must give. The text is written in UTF-32 literals and
// widened by wideBytes at the comparison, so a stray tab or a missing byte anywhere fails the
// case.
struct GoldenCase {
    const char* name;
    std::function<void(io::IXMLWriter&)> write;
    std::u32string bytes;
};

TEST(XMLWriter, WritesTheGoldenBytes) {
    const GoldenCase cases[] = {
        {"header and empty element with an escaped value",
         [](io::IXMLWriter& w) {
             w.writeXMLHeader();
             w.writeElement(L"a", true, L"b", L"1<2");
         },
         U"\xFEFF<?xml version=\"1.0\"?>\r<a b=\"1&lt;2\" />"},
        {"nesting indents by depth, not after text",
         [](io::IXMLWriter& w) {
             // Here depth is 1 after <root>, so child, e and inner get one tab, and deep inside
             // inner gets two. The closing child tag follows "hi" and gets none, since a tab there
             // would become part of the text.
             w.writeElement(L"root");
             w.writeLineBreak();
             w.writeElement(L"child", false, L"x", L"1");
             w.writeText(L"hi");
             w.writeClosingTag(L"child");
             w.writeLineBreak();
             w.writeElement(L"e", true);
             w.writeLineBreak();
             w.writeElement(L"inner");
             w.writeLineBreak();
             w.writeElement(L"deep", true);
             w.writeLineBreak();
             w.writeClosingTag(L"inner");
             w.writeLineBreak();
             w.writeClosingTag(L"root");
         },
         U"<root>\r\t<child x=\"1\">hi</child>\r\t<e />\r\t<inner>\r\t\t<deep />\r\t</inner>\r</root>"},
        {"text escapes four characters and keeps the apostrophe",
         [](io::IXMLWriter& w) { w.writeText(L"a&b<c>d\"e'f"); },
         U"a&amp;b&lt;c&gt;d&quot;e'f"},
        {"pairs with a null name or value are left out",
         [](io::IXMLWriter& w) {
             // The first two of the five pairs are dropped, one for its null value and one for its
             // null name. The three after them must still appear, so a null skips its own pair and
             // does not end the list.
             w.writeElement(L"a", true, L"x", nullptr, nullptr, L"v", L"y", L"2", L"z", L"&", L"q", L"'");
         },
         U"<a y=\"2\" z=\"&amp;\" q=\"'\" />"},
        {"comments are escaped",
         [](io::IXMLWriter& w) { w.writeComment(L"a&b"); },
         U"<!--a&amp;b-->"},
        {"a closing tag after a comment is not indented",
         [](io::IXMLWriter& w) {
             // <s> gets its tab without a line break before it, because indentation follows depth
             // and not the start of a line. Its closing tag would get one tab at depth 1, but the
             // comment before it suppresses that.
             w.writeElement(L"r");
             w.writeElement(L"s");
             w.writeComment(L"c");
             w.writeClosingTag(L"s");
             w.writeClosingTag(L"r");
         },
         U"<r>\t<s><!--c--></s></r>"},
        {"null names write nothing",
         [](io::IXMLWriter& w) {
             // The null element and the null closing tag must together leave the depth unchanged:
             // <a> still comes out with no tab and <b> with exactly one.
             w.writeElement(nullptr, false, L"a", L"1");
             w.writeClosingTag(nullptr);
             w.writeText(nullptr);
             w.writeComment(nullptr);
             w.writeElement(L"a");
             w.writeElement(L"b", true);
         },
         U"<a>\t<b />"},
        {"unmatched closing tags drive the depth below zero without tabs",
         [](io::IXMLWriter& w) {
             // Depth is two below zero when <z> is written, so a tab count taken from it must not
             // wrap round to a huge unsigned number.
             w.writeClosingTag(L"x");
             w.writeClosingTag(L"y");
             w.writeElement(L"z", true);
         },
         U"</x></y><z />"},
        {"a line break is one carriage return",
         [](io::IXMLWriter& w) { w.writeLineBreak(); },
         U"\r"},
    };
    for (const GoldenCase& c : cases) {
        // A new writer for each case, so that depth and the after-text state left by one case
        // cannot change the indentation of the next.
        WriterFixture f;
        c.write(*f.writer);
        EXPECT_EQ(f.file->bytes(), wideBytes(c.bytes)) << c.name;
    }
}

TEST(XMLWriter, SequenceFormWritesPairsUpToTheShorterSequence) {
    WriterFixture f;
    // Three names against two values: c has no partner and is left out. The second call has values
    // but no names and writes a plain <f />, with a tab because <e> is still open.
    core::array<core::stringw> names = {L"a", L"b", L"c"};
    core::array<core::stringw> values = {L"1", L"<"};
    f.writer->writeElement(L"e", false, names, values);
    f.writer->writeElement(L"f", true, core::array<core::stringw>{}, values);
    EXPECT_EQ(f.file->bytes(), wideBytes(U"<e a=\"1\" b=\"&lt;\">\t<f />"));
}

TEST(XMLWriter, FlushesAfterEveryClosingTag) {
    WriterFixture f;
    f.writer->writeElement(L"a");
    f.writer->writeElement(L"b");
    EXPECT_EQ(f.file->flushes(), 0);
    f.writer->writeClosingTag(L"b");
    EXPECT_EQ(f.file->flushes(), 1);
    f.writer->writeClosingTag(L"a");
    EXPECT_EQ(f.file->flushes(), 2);
}

TEST(XMLWriter, HoldsAReferenceToItsFileUntilDestroyed) {
    // Raw pointers keep the count exact. Creation gives the file one reference and the writer adds
    // the second; dropping the writer destroys it and gives that one back, and the last drop frees
    // the file.
    auto* file = new StringWriteFile;
    io::IXMLWriter* writer = io::createXMLWriter(file);
    EXPECT_EQ(file->getReferenceCount(), 2);
    writer->drop();
    EXPECT_EQ(file->getReferenceCount(), 1);
    file->drop();
}

TEST(XMLWriter, WriterWithoutFileDoesNothing) {
    io::IXMLWriter* writer = io::createXMLWriter(nullptr);
    ASSERT_NE(writer, nullptr);
    writer->writeXMLHeader();
    writer->writeElement(L"a", false, L"b", L"c");
    writer->writeText(L"t");
    writer->writeComment(L"c");
    writer->writeClosingTag(L"a");
    writer->writeLineBreak();
    writer->drop();
}

// What the writer writes, the readers read back: escaped values and texts,
// structure and the wide characters above 8 bits.
TEST(XMLWriter, RoundTripsThroughBothReaders) {
    WriterFixture f;
    io::IXMLWriter& w = *f.writer;
    w.writeXMLHeader();
    w.writeElement(L"attributes");
    w.writeLineBreak();
    w.writeElement(L"string", true, L"name", L"Title", L"value", L"Tom & \"Jerry\" <3 'x'");
    w.writeLineBreak();
    w.writeElement(L"group", false, L"name", L"sub");
    w.writeLineBreak();
    const wchar_t wideValue[] = {L'\x0416', L'>', 0};
    w.writeElement(L"int", true, L"name", L"n", L"value", wideValue);
    w.writeLineBreak();
    w.writeClosingTag(L"group");
    w.writeLineBreak();
    w.writeElement(L"text");
    w.writeText(L"a<b&c");
    w.writeClosingTag(L"text");
    w.writeLineBreak();
    w.writeClosingTag(L"attributes");
    w.writeLineBreak();

    // An empty element also yields an end node, hence /:string right after the string. Of the
    // whitespace between tags, the three characters after <group> come back as a text node, while
    // the runs of one or two are not reported. narrow keeps the low byte of a character, so U+0416
    // shows as \x16.
    const std::string expected =
        "?: | E:attributes | E:string[name=Title,value=Tom & \"Jerry\" <3 'x']* | /:string | "
        "E:group[name=sub] | T:\r\t\t | E:int[name=n,value=\x16>]* | /:int | /:group | E:text | T:a<b&c | "
        "/:text | /:attributes";

    {
        StringReadFile file(f.file->bytes());
        boost::intrusive_ptr<io::IXMLReader> r(io::createXMLReader(&file), false);
        EXPECT_EQ(r->getSourceFormat(), io::ETF_UTF32_LE);
        EXPECT_EQ(describeAll(*r), expected);
    }
    {
        StringReadFile file(f.file->bytes());
        boost::intrusive_ptr<io::IXMLReader> r(io::createXMLReader(&file), false);
        // The four steps land on attributes, string, group and int. The full wide value is
        // compared here because the described form above has lost the upper bits of U+0416.
        ASSERT_TRUE(r->readNextElement());
        ASSERT_TRUE(r->readNextElement());
        ASSERT_TRUE(r->readNextElement());
        ASSERT_TRUE(r->readNextElement());
        EXPECT_STREQ(r->getNodeName(), L"int");
        EXPECT_STREQ(r->getAttributeValue(L"value"), wideValue);
    }
    {
        StringReadFile file(f.file->bytes());
        // The same expected text holds for the char reader, so U+0416 must arrive as the single
        // byte 0x16 and not as the two-byte sequence D0 96.
        boost::intrusive_ptr<io::IXMLReaderUTF8> r(io::createXMLReaderUTF8(&file), false);
        EXPECT_EQ(describeAll(*r), expected);
    }
}

} // namespace

}  // namespace xml_writer_test
