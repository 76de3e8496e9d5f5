/*
 * Feeds short XML documents from memory to the 8-bit and the wide reader and compares the nodes
 * they report. describeAll turns a whole document into one line of text, so both readers and all
 * encodings can be checked against the same expectation. Tables hold the documents, numbers and
 * encodings; kDocument is also cut at every length and randomly changed to check that reading
 * comes to an end. The readers take in the text when they are created, so the file behind them may
 * disappear before the first read.
 */
#include "IXMLReader.h"
#include "XMLTestFiles.h"
#include "support/HelperProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <climits>
#include <cstdlib>
#include <clocale>
#include <random>

// Everything below stays inside this file when unity builds join test files.
namespace xml_reader_test {

using namespace zorvik;
using namespace xmltest;

namespace {

// The false keeps intrusive_ptr from adding a reference to the one the factory already returned.
// With true the count would never reach zero and the reader would leak.
template <typename Reader>
boost::intrusive_ptr<Reader> adopt(Reader* r) {
    return boost::intrusive_ptr<Reader>(r, false);
}

boost::intrusive_ptr<io::IXMLReaderUTF8> reader8(const std::string& bytes) {
    // The file lives only until this function returns, so the reader must have loaded the text by
    // then.
    StringReadFile file(bytes);
    return adopt(io::createXMLReaderUTF8(&file));
}

boost::intrusive_ptr<io::IXMLReader> readerW(const std::string& bytes) {
    StringReadFile file(bytes);
    return adopt(io::createXMLReader(&file));
}

// In nodes, " | " separates the reported nodes. E is an element with its attributes in brackets
// and a * if it is empty, / an end tag, T text, C a comment, D a CDATA section and ? a definition.
// The text after the colon is the node's name or data.
struct ParseCase {
    const char* xml;
    const char* nodes;
};

// Everything from "<!" that is not CDATA counts as a comment. It ends where '<' and '>' balance,
// and two characters are dropped at each end: "<!DOCTYPE html>" gives "CTYPE ht". In "<!-- a > b
// -->" the first '>' already closes it, leaving one space, and " b -->" follows as text.
// Attributes without a value take the next quoted one in the tag, so in "b c=\"1\"" the 1 goes to
// b. A tag cut off before its name is complete reports the previous node's name, as "<a>x<" does
// with E:x.
const ParseCase kParseCases[] = {
    // elements, empty elements and text
    {"<a b=\"1\"/>", "E:a[b=1]* | /:a"},
    {"<a b=\"1\" />", "E:a[b=1]* | /:a"},
    {"<a/>", "E:a* | /:a"},
    {"<a/ >", "E:a* | /:a"},
    {"<a>x</a>", "E:a | T:x | /:a"},
    {"<r><a>x</a><b/></r>", "E:r | E:a | T:x | /:a | E:b* | /:b | /:r"},
    {"<a\tb='1'\nc=\"2\"></a>", "E:a[b=1,c=2] | /:a"},
    // white space between tags: fewer than three white-space characters are no node
    {"<a> </a>", "E:a | /:a"},
    {"<a>\r\n</a>", "E:a | /:a"},
    {"<a>   </a>", "E:a | T:    | /:a"},
    {"<a> x</a>", "E:a | T: x | /:a"},
    // entities: the five predefined ones, nothing else, no second pass
    {"<a v=\"x&amp;y&lt;z\"/>", "E:a[v=x&y<z]* | /:a"},
    {"<a v=\"&quot;&apos;&gt;\"/>", "E:a[v=\"'>]* | /:a"},
    {"<a v=\"a&b\"/>", "E:a[v=a&b]* | /:a"},
    {"<a v=\"&#65;\"/>", "E:a[v=&#65;]* | /:a"},
    {"<a>&amp;lt;</a>", "E:a | T:&lt; | /:a"},
    {"<a>x&amp;</a>", "E:a | T:x& | /:a"},
    {"<a>x&</a>", "E:a | T:x& | /:a"},
    {"<a>&amp;&amp;b</a>", "E:a | T:&&b | /:a"},
    // texts, values and names longer than 16 bytes, entities on either side of the 16th
    {"<a v=\"0123456789abcde&amp;x\"/>", "E:a[v=0123456789abcde&x]* | /:a"},
    {"<a v=\"0123456789abcdef&lt;0123456789abcd&gt;\"/>", "E:a[v=0123456789abcdef<0123456789abcd>]* | /:a"},
    {"<a>0123456789abcde&</a>", "E:a | T:0123456789abcde& | /:a"},
    {"<a>0123456789abcdef0123456789&amp;</a>", "E:a | T:0123456789abcdef0123456789& | /:a"},
    {"<abcdefghijklmnopqrstuvwxyz012 abcdefghijklmnopq=\"1\"/>",
     "E:abcdefghijklmnopqrstuvwxyz012[abcdefghijklmnopq=1]* | /:abcdefghijklmnopqrstuvwxyz012"},
    // quoting
    {"<a v='q\"t'/>", "E:a[v=q\"t]* | /:a"},
    {"<a v=\"x>y\"/>", "E:a[v=x>y]* | /:a"},
    {"<a b = \"1\"/>", "E:a[b=1]* | /:a"},
    {"<a b c=\"1\"/>", "E:a[b=1]* | /:a"},
    // a value-less attribute takes no value from beyond its tag
    {"<a b><c d=\"1\"/></a>", "E:a[b=] | E:c[d=1]* | /:c | /:a"},
    {"<a b/><c d=\"1\"/>", "E:a[b=]* | /:a | E:c[d=1]* | /:c"},
    // closing tags keep what stands between "</" and '>'
    {"<a></a >", "E:a | /:a "},
    // definitions, comments, CDATA
    {"<?xml version=\"1.0\"?><a/>", "?: | E:a* | /:a"},
    {"<!-- hi --><a/>", "C: hi  | E:a* | /:a"},
    {"<!DOCTYPE html><a/>", "C:CTYPE ht | E:a* | /:a"},
    {"<!-- <b> --><a/>", "C: <b>  | E:a* | /:a"},
    {"<!-- a > b --><z/>", "C:  | T: b --> | E:z* | /:z"},
    {"<!><a/>", "C: | E:a* | /:a"},
    {"<![CDATA[x<y&amp;]]><a/>", "D:x<y&amp; | E:a* | /:a"},
    {"<![CDATA[]]><a/>", "D: | E:a* | /:a"},
    {"<![CDATA]]><a/>", "D: | E:a* | /:a"},
    // text after the last tag and texts without tags are never reported
    {"<a/>tail", "E:a* | /:a"},
    {"hello", ""},
    {"", ""},
    // unclosed tails stop where the text ends
    {"<x/><a b=\"1\" c=\"2", "E:x* | /:x | E:x[b=1]"},
    {"<x/><a b", "E:x* | /:x | E:x"},
    {"<x/><a", "E:x* | /:x | E:x"},
    {"<a></a", "E:a | /:a"},
    {"<a><!-- abc", "E:a | C: abc"},
    {"<a><![CDA", "E:a | D:a"},
    {"<a><?xml", "E:a | ?:a"},
    {"<a>x<", "E:a | T:x | E:x"},
};

TEST(XMLReader, ParsesTheTableOfDocuments) {
    for (const ParseCase& c : kParseCases) {
        auto r8 = reader8(c.xml);
        ASSERT_TRUE(r8);
        EXPECT_EQ(describeAll(*r8), c.nodes) << "8-bit reader: " << c.xml;
        // describeAll has read to the end, and a further read must keep returning false instead of
        // starting again or running past the text.
        EXPECT_FALSE(r8->read()) << c.xml;

        auto rw = readerW(c.xml);
        ASSERT_TRUE(rw);
        EXPECT_EQ(describeAll(*rw), c.nodes) << "wide reader: " << c.xml;
        EXPECT_FALSE(rw->read()) << c.xml;
    }
}

// A text node does not clear the attribute list, so a caller that looks at attributes without
// checking the node type sees those of the element before. The end tag clears it.
TEST(XMLReader, TextNodeKeepsTheAttributesOfTheElementBeforeIt) {
    auto r = reader8("<a b=\"1\">xyz</a>");
    ASSERT_TRUE(r->read());
    ASSERT_TRUE(r->read());
    EXPECT_EQ(r->getNodeType(), io::EXN_TEXT);
    EXPECT_STREQ(r->getNodeData(), "xyz");
    EXPECT_EQ(r->getAttributeCount(), 1u);
    EXPECT_STREQ(r->getAttributeValue("b"), "1");
    ASSERT_TRUE(r->read());
    EXPECT_EQ(r->getNodeType(), io::EXN_ELEMENT_END);
    EXPECT_EQ(r->getAttributeCount(), 0u);
}

// One tag gives two nodes: the element, marked as empty, and then an end node made without any
// closing tag in the text. Code that counts depth can therefore treat both spellings of an empty
// element alike.
TEST(XMLReader, EndOfEmptyElementKeepsNameAndDropsAttributes) {
    auto r = reader8("<item id=\"7\"/>");
    ASSERT_TRUE(r->read());
    EXPECT_TRUE(r->isEmptyElement());
    EXPECT_EQ(r->getAttributeCount(), 1u);
    ASSERT_TRUE(r->read());
    EXPECT_EQ(r->getNodeType(), io::EXN_ELEMENT_END);
    EXPECT_STREQ(r->getNodeName(), "item");
    EXPECT_FALSE(r->isEmptyElement());
    EXPECT_EQ(r->getAttributeCount(), 0u);
    EXPECT_FALSE(r->read());
}

TEST(XMLReader, AttributeLookupsByNameAndIndex) {
    auto r = reader8("<a x=\"1\" y=\"2\" x=\"3\" Y=\"4\"/>");
    ASSERT_TRUE(r->read());
    EXPECT_EQ(r->getAttributeCount(), 4u);
    EXPECT_STREQ(r->getAttributeValue("x"), "1") << "duplicates: the first wins";
    EXPECT_STREQ(r->getAttributeValue("Y"), "4") << "case-sensitive";
    EXPECT_EQ(r->getAttributeValue("z"), nullptr);
    // The cast selects the overload that takes a name; a null name finds nothing.
    EXPECT_EQ(r->getAttributeValue(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_STREQ(r->getAttributeValueSafe("z"), "");
    EXPECT_STREQ(r->getAttributeValueSafe("y"), "2");
    // A second attribute of the same name is reachable only by index: index 2 is the x whose value
    // is 3.
    EXPECT_STREQ(r->getAttributeName(2), "x");
    EXPECT_STREQ(r->getAttributeValue(3), "4");
    // With four attributes the last index is 3, so 4 is already out of range and gives null, as -1
    // does.
    EXPECT_EQ(r->getAttributeName(4), nullptr);
    EXPECT_EQ(r->getAttributeName(-1), nullptr);
    EXPECT_EQ(r->getAttributeValue(-1), nullptr);
}

// Access by name and by index have separate expectations because the two paths parse numbers
// differently and must not be assumed interchangeable.
struct NumberCase {
    const char* value;
    f32 byName;
    f32 byIndex;
    s32 intByName;
    s32 intByIndex;
};

// The engine's reader knows only a small 'e' as exponent and skips neither white space nor a plus
// sign. So "1E3" stops after the 1 and " 7" gives 0 by index, while by name they give 1000 and 7.
// Integers are cut toward zero, 3.9 to 3 and -3.9 to -3, and values too large for 32 bits stop at
// the limits of the type.
TEST(XMLReader, NumericAttributeValues) {
    // By name through the C library's text-to-double, by index through the engine's reader.
    const NumberCase cases[] = {
        {"3.9", 3.9f, 3.9f, 3, 3},
        {"-3.9", -3.9f, -3.9f, -3, -3},
        {"1e3", 1000.0f, 1000.0f, 1000, 1000},
        {"1e+3", 1000.0f, 1000.0f, 1000, 1000},
        {"1E3", 1000.0f, 1.0f, 1000, 1},
        {" 7", 7.0f, 0.0f, 7, 0},
        {"+2.5", 2.5f, 0.0f, 2, 0},
        {"abc", 0.0f, 0.0f, 0, 0},
        {"1e20", 1e20f, 1e20f, INT_MAX, INT_MAX},
        {"-1e20", -1e20f, -1e20f, INT_MIN, INT_MIN},
    };
    for (const NumberCase& c : cases) {
        auto r = reader8(std::string("<a v=\"") + c.value + "\"/>");
        ASSERT_TRUE(r->read());
        EXPECT_FLOAT_EQ(r->getAttributeValueAsFloat("v"), c.byName) << c.value;
        // The literal 0 is an exact match for the integer overload, so this reads by index and not
        // with a null name.
        EXPECT_FLOAT_EQ(r->getAttributeValueAsFloat(0), c.byIndex) << c.value;
        EXPECT_EQ(r->getAttributeValueAsInt("v"), c.intByName) << c.value;
        EXPECT_EQ(r->getAttributeValueAsInt(0), c.intByIndex) << c.value;

        auto w = readerW(std::string("<a v=\"") + c.value + "\"/>");
        ASSERT_TRUE(w->read());
        EXPECT_FLOAT_EQ(w->getAttributeValueAsFloat(L"v"), c.byName) << c.value;
        EXPECT_FLOAT_EQ(w->getAttributeValueAsFloat(0), c.byIndex) << c.value;
        EXPECT_EQ(w->getAttributeValueAsInt(L"v"), c.intByName) << c.value;
        EXPECT_EQ(w->getAttributeValueAsInt(0), c.intByIndex) << c.value;
    }
    auto r = reader8("<a v=\"1\"/>");
    ASSERT_TRUE(r->read());
    // A missing name and a bad index both give 0, which a caller cannot tell from an attribute
    // whose value is 0.
    EXPECT_EQ(r->getAttributeValueAsInt("missing"), 0);
    EXPECT_EQ(r->getAttributeValueAsFloat("missing"), 0.0f);
    EXPECT_EQ(r->getAttributeValueAsInt(5), 0);
    EXPECT_EQ(r->getAttributeValueAsFloat(-1), 0.0f);

    // The C library accepts "nan" as a number. Converting it to an integer is undefined in C++, so
    // the reader has to catch it and return 0.
    auto nan = reader8("<a v=\"nan\"/>");
    ASSERT_TRUE(nan->read());
    EXPECT_EQ(nan->getAttributeValueAsInt("v"), 0);
}

TEST(XMLReader, WideNumericValuesAreNarrowedToTheirLowBytes) {
    // U+0132 narrows to '2'.
    std::u32string doc = U"<a v=\"1\x0132\"/>";
    auto r = readerW(encode(doc, 2, false));
    ASSERT_TRUE(r->read());
    EXPECT_EQ(r->getAttributeValueAsInt(L"v"), 12);
    EXPECT_EQ(r->getAttributeValueAsInt(0), 12);
}

// Switches LC_NUMERIC to a locale with a decimal comma, built with localedef
// when none is installed; restores the previous locale on destruction.
class CommaLocale {
public:
    // setlocale returns a pointer into storage that a later call may overwrite, so the name is
    // copied into a string before the locale is changed.
    CommaLocale() : m_saved(std::setlocale(LC_NUMERIC, nullptr)) {
        for (const char* n : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (std::setlocale(LC_NUMERIC, n)) {
                m_active = true;
                return;
            }
        }
        const std::string def = m_dir.file("comma.def");
        qxtest::writeFileBytes(def, "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                                    "grouping 3;3\nEND LC_NUMERIC\n");
        // Only a negative status counts as failure. localedef may end with a non-zero status for
        // mere warnings while -c still makes it write the locale, so the setlocale call below
        // decides whether the result is usable.
        if (qxtest::runHelper({"localedef", "-c", "-i", def, "-f", "UTF-8", m_dir.file("xx_COMMA.UTF-8")}).status < 0)
            return;
        // The C library looks for locales in this folder only if the variable is set before
        // setlocale is called.
        setenv("LOCPATH", m_dir.path().c_str(), 1);
        m_active = std::setlocale(LC_NUMERIC, "xx_COMMA.UTF-8") != nullptr;
        m_usedLocPath = true;
    }
    ~CommaLocale() {
        // The destructor body runs before m_dir is destroyed, so the process has left the
        // temporary locale by the time its files go away.
        std::setlocale(LC_NUMERIC, m_saved.c_str());
        if (m_usedLocPath) unsetenv("LOCPATH");
    }
    bool active() const { return m_active; }

private:
    std::string m_saved;
    qxtest::TempDir m_dir;
    bool m_active = false;
    bool m_usedLocPath = false;
};

// By-name values pass through the C library, where a decimal comma would turn "2.5" into 2. The
// result must not depend on the locale the process has chosen.
TEST(XMLReader, FloatValuesIgnoreTheProcessLocale) {
    CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma available";
    // Proves that the locale is really in force: strtod stops at the point and returns 2. Without
    // this check the test could pass with an ordinary locale and show nothing.
    ASSERT_EQ(std::strtod("2.5", nullptr), 2.0) << "the process locale reads a decimal comma";

    auto r = reader8("<a v=\"2.5\" w=\"-0.75\"/>");
    ASSERT_TRUE(r->read());
    EXPECT_FLOAT_EQ(r->getAttributeValueAsFloat("v"), 2.5f);
    EXPECT_FLOAT_EQ(r->getAttributeValueAsFloat(1), -0.75f);
    auto w = readerW("<a v=\"2.5\"/>");
    ASSERT_TRUE(w->read());
    EXPECT_FLOAT_EQ(w->getAttributeValueAsFloat(L"v"), 2.5f);
}

TEST(XMLReader, ReadNextElementSkipsOtherNodes) {
    // The definition, comment, text and CDATA are all passed over, and so are end nodes: after b
    // only ends are left, and the last call returns false.
    auto r = reader8("<?xml?><!-- c --><a>text<![CDATA[d]]><b/></a>");
    ASSERT_TRUE(r->readNextElement());
    EXPECT_STREQ(r->getNodeName(), "a");
    ASSERT_TRUE(r->readNextElement());
    EXPECT_STREQ(r->getNodeName(), "b");
    EXPECT_FALSE(r->readNextElement());
}

// One document with every node kind, used in every encoding.
const char kDocument[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<root kind=\"demo\">\r\n"
    "\t<item id=\"1\" name=\"a&amp;b\"/>\r\n"
    "\t<!-- note -->\r\n"
    "\t<data><![CDATA[x<y]]></data>\r\n"
    "\ttext &lt;here&gt;\r\n"
    "\t<empty ></empty>\r\n"
    "</root>";

struct Encoding {
    const char* name;
    int unitBytes; // 1: plain 8-bit text without mark
    bool bigEndian;
    io::E_TEXT_FORMAT format;
};

const Encoding kEncodings[] = {
    {"ASCII", 1, false, io::ETF_ASCII},          {"UTF-16LE", 2, false, io::ETF_UTF16_LE},
    {"UTF-16BE", 2, true, io::ETF_UTF16_BE},     {"UTF-32LE", 4, false, io::ETF_UTF32_LE},
    {"UTF-32BE", 4, true, io::ETF_UTF32_BE},
};

// Plain 8-bit text is used as it stands. For 2 and 4 bytes the text is first split into code
// points, which encode then writes in the chosen byte order.
std::string encoded(const std::string& doc, const Encoding& e) {
    return e.unitBytes == 1 ? doc : encode(codePoints(doc), e.unitBytes, e.bigEndian);
}

TEST(XMLReader, EveryEncodingGivesTheSameNodes) {
    // The plain 8-bit result is first compared with a written-out text and then serves as the
    // measure for every encoding. Without that first check, an error common to all encodings would
    // go unnoticed.
    const std::string expected = describeAll(*reader8(kDocument));
    // "\r\n\t" is three characters: reported; "\r\n" is not.
    ASSERT_EQ(expected, "?: | E:root[kind=demo] | T:\r\n\t | E:item[id=1,name=a&b]* | /:item | T:\r\n\t | "
                        "C: note  | T:\r\n\t | E:data | D:x<y | /:data | T:\r\n\ttext <here>\r\n\t | "
                        "E:empty | /:empty | /:root");

    for (const Encoding& e : kEncodings) {
        const std::string bytes = encoded(kDocument, e);
        auto r8 = reader8(bytes);
        EXPECT_EQ(r8->getSourceFormat(), e.format) << e.name;
        EXPECT_EQ(r8->getParserFormat(), io::ETF_UTF8);
        EXPECT_EQ(describeAll(*r8), expected) << "8-bit reader, " << e.name;

        auto rw = readerW(bytes);
        EXPECT_EQ(rw->getSourceFormat(), e.format) << e.name;
        EXPECT_EQ(rw->getParserFormat(), io::ETF_UTF32_LE);
        EXPECT_EQ(describeAll(*rw), expected) << "wide reader, " << e.name;
    }
}

TEST(XMLReader, WideCharactersKeepTheirUnitsAndTheNarrowReaderTheirLowBytes) {
    // U+0416 and a surrogate pair (not combined).
    const std::u32string doc = U"<a v=\"\x0416\"/>";
    const std::u32string utf16Doc = U"<a v=\"\xD83D\xDE00\"/>";

    auto w = readerW(encode(doc, 2, true));
    ASSERT_TRUE(w->read());
    EXPECT_EQ(std::wstring(w->getAttributeValue(0)), std::wstring(1, static_cast<wchar_t>(0x0416)));

    auto w32 = readerW(encode(doc, 4, true));
    ASSERT_TRUE(w32->read());
    EXPECT_EQ(std::wstring(w32->getAttributeValue(0)), std::wstring(1, static_cast<wchar_t>(0x0416)));

    auto n = reader8(encode(doc, 4, false));
    ASSERT_TRUE(n->read());
    // The narrow reader keeps only the low byte of each unit, so 0x0416 becomes 0x16. Characters
    // above 0xFF are lost this way, not turned into UTF-8.
    EXPECT_EQ(std::string(n->getAttributeValue(0)), std::string("\x16"));

    auto pair = readerW(encode(utf16Doc, 2, false));
    ASSERT_TRUE(pair->read());
    const std::wstring v = pair->getAttributeValue(0);
    // The pair D83D DE00 stands for the single character U+1F600, which a 32-bit wchar_t could
    // hold, but the reader passes both units on as they are.
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(static_cast<u32>(v[0]), 0xD83Du);
    EXPECT_EQ(static_cast<u32>(v[1]), 0xDE00u);
}

TEST(XMLReader, WideReaderSignExtendsHighBytesOfPlainText) {
    // The byte 0xE9 is -23 as a signed char, and widening keeps the sign, which gives 0xFFFFFFE9
    // and not the character U+00E9. Code that compares wide values with real code points has to
    // allow for this.
    auto r = readerW("<a v=\"\xE9\"/>");
    ASSERT_TRUE(r->read());
    const wchar_t* v = r->getAttributeValue(0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(static_cast<u32>(v[0]), 0xFFFFFFE9u);
    EXPECT_EQ(v[1], 0);

    // Every byte of a text longer than 16 bytes, ASCII and high ones mixed.
    std::string text;
    // Every third byte is high, from 0x80 up to 0x80 + 39 * 3 = 0xF5, and the others are small
    // letters. No byte can be taken for markup, so the whole run stays one text node.
    for (int i = 0; i < 40; ++i) text += static_cast<char>(i % 3 ? 'a' + i % 26 : 0x80 + i * 3);
    auto t = readerW("<a>" + text + "</a>");
    ASSERT_TRUE(t->read());
    ASSERT_TRUE(t->read());
    const std::wstring data = t->getNodeData();
    ASSERT_EQ(data.size(), text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(data[i], static_cast<wchar_t>(static_cast<signed char>(text[i]))) << i;
}

// The mark is neither recognised nor skipped: the source format stays ASCII, and its three bytes
// come out as a text node. A caller must not expect the first node to be the root element.
TEST(XMLReader, Utf8ByteOrderMarkIsReportedAsText) {
    auto r = reader8("\xEF\xBB\xBF<a/>");
    EXPECT_EQ(r->getSourceFormat(), io::ETF_ASCII);
    ASSERT_TRUE(r->read());
    EXPECT_EQ(r->getNodeType(), io::EXN_TEXT);
    EXPECT_EQ(std::string(r->getNodeData()), "\xEF\xBB\xBF");
    ASSERT_TRUE(r->read());
    EXPECT_STREQ(r->getNodeName(), "a");
}

TEST(XMLReader, ThirtyTwoBitTextWithStrayTailBytesReadsSafely) {
    std::string bytes = encode(codePoints("<a b=\"1\"/>"), 4, false);
    for (int extra = 1; extra <= 3; ++extra) {
        // Each round adds one more byte, so the text ends 1, 2 and 3 bytes after its last full
        // 4-byte unit. The incomplete unit has to be ignored; read as a character, it would need
        // memory beyond the buffer.
        bytes.push_back('<');
        auto r = readerW(bytes);
        EXPECT_EQ(describeAll(*r), "E:a[b=1]* | /:a") << extra;
        auto n = reader8(bytes);
        EXPECT_EQ(describeAll(*n), "E:a[b=1]* | /:a") << extra;
    }
}

// Every prefix of the document in every encoding reads to an end without
// touching memory beyond the text (the sanitizers watch the buffers).
TEST(XMLReader, EveryTruncationEndsCleanly) {
    for (const Encoding& e : kEncodings) {
        const std::string bytes = encoded(kDocument, e);
        // Both ends are included, the empty text and the complete one. In the wider encodings most
        // lengths cut through the middle of a unit, so an incomplete last unit is covered as well.
        for (std::size_t len = 0; len <= bytes.size(); ++len) {
            const std::string prefix = bytes.substr(0, len);
            auto r8 = reader8(prefix);
            // The description is thrown away because a cut document has no fixed expectation. What
            // counts is that the reading ends and that the next read returns false.
            describeAll(*r8);
            EXPECT_FALSE(r8->read()) << e.name << " " << len;
            auto rw = readerW(prefix);
            describeAll(*rw);
            EXPECT_FALSE(rw->read()) << e.name << " " << len;
        }
    }
}

TEST(XMLReader, RandomlyMutatedDocumentsEndCleanly) {
    // The generator's sequence is laid down by the C++ standard, so the same seed gives the same
    // edits on each run, and the round printed on failure is enough to find the document again.
    const unsigned seed = 20240611;
    std::mt19937 rng(seed);
    // The \0 is written out on purpose. sizeof counts it and the literal's own terminator, so
    // subtracting 1 leaves one zero byte among the characters to choose from, and zeros turn up in
    // the middle of documents.
    const char specials[] = "<>/!?[]&;\"'= \t-\0";
    for (int round = 0; round < 3000; ++round) {
        std::string doc = kDocument;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < edits; ++i) {
            // One position past the last character is allowed so that an insertion can also
            // append. Erasing and replacing need an existing character and therefore check the
            // range.
            const std::size_t at = rng() % (doc.size() + 1);
            const char c = specials[rng() % (sizeof specials - 1)];
            switch (rng() % 3) {
            case 0:
                doc.insert(doc.begin() + static_cast<std::ptrdiff_t>(at), c);
                break;
            case 1:
                if (at < doc.size()) doc.erase(at, 1);
                break;
            default:
                if (at < doc.size()) doc[at] = c;
                break;
            }
        }
        // The 5 is the number of entries in kEncodings and has to change with the table.
        const Encoding& e = kEncodings[rng() % 5];
        const std::string bytes = encoded(doc, e);
        auto r8 = reader8(bytes);
        describeAll(*r8);
        EXPECT_FALSE(r8->read()) << "seed " << seed << " round " << round;
        auto rw = readerW(bytes);
        describeAll(*rw);
        EXPECT_FALSE(rw->read()) << "seed " << seed << " round " << round;
    }
}

TEST(XMLReaderFactory, NullFileGivesNoReader) {
    EXPECT_EQ(io::createXMLReader(nullptr), nullptr);
    EXPECT_EQ(io::createXMLReaderUTF8(nullptr), nullptr);
}

// The factories return null only for a missing file. A file that yields no text still gives a
// valid reader, which ends at the first read, so callers have to check for nodes and not just for
// null.
TEST(XMLReaderFactory, UnreadableInputGivesAReaderWithoutNodes) {
    struct Case {
        const char* name;
        std::string bytes;
        s32 reportedSize;
    };
    // The last number is the size the file reports. A negative size yields no nodes although text
    // is there, and in the last case ten bytes are promised but none can be read.
    const Case cases[] = {
        {"empty file", "", -2},
        {"negative size", "<a/>", -1},
        {"read fails", "", 10},
    };
    for (const Case& c : cases) {
        StringReadFile file(c.bytes, c.reportedSize);
        auto w = adopt(io::createXMLReader(&file));
        ASSERT_TRUE(w) << c.name;
        EXPECT_FALSE(w->read()) << c.name;
        EXPECT_EQ(w->getNodeType(), io::EXN_NONE);
        // The name is an empty string, never null, so it can be compared without a check.
        EXPECT_STREQ(w->getNodeName(), L"");

        StringReadFile file8(c.bytes, c.reportedSize);
        auto n = adopt(io::createXMLReaderUTF8(&file8));
        ASSERT_TRUE(n) << c.name;
        EXPECT_FALSE(n->read()) << c.name;
        EXPECT_FALSE(n->readNextElement()) << c.name;
    }
}

TEST(XMLReaderFactory, ShortReadKeepsOnlyTheBytesRead) {
    // The file claims 400 bytes and delivers 4. The reader has to go by the count the read
    // returned; going by the size, it would parse 396 bytes that were never filled in.
    StringReadFile file("<a/>", 400);
    auto r = adopt(io::createXMLReaderUTF8(&file));
    EXPECT_EQ(describeAll(*r), "E:a* | /:a");
}

TEST(XMLReaderFactory, ReaderHoldsNoReferenceToTheFile) {
    auto* file = new StringReadFile("<a/>");
    {
        auto w = adopt(io::createXMLReader(file));
        // The count is back at 1, the test's own reference, as soon as the factory returns. The
        // drop below therefore destroys the file while both readers still exist.
        EXPECT_EQ(file->getReferenceCount(), 1);
        auto n = adopt(io::createXMLReaderUTF8(file));
        EXPECT_EQ(file->getReferenceCount(), 1);
        EXPECT_EQ(w->getReferenceCount(), 1);
        file->drop(); // the readers work without the file
        EXPECT_TRUE(w->read());
        EXPECT_STREQ(w->getNodeName(), L"a");
    }
}

} // namespace

}  // namespace xml_reader_test
