#include "Online/RssFeed.h"
#include "Online/SlimXml.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using slim::XmlDocument;
using slim::XmlNode;

int32_t Load(XmlDocument& doc, const std::string& text) { return doc.loadFromMemory(text.data(), text.size()); }

struct LoadCase {
    const char* label;
    std::string text;
    int32_t result;
};

TEST(SlimXmlTest, LoadResults) {
    const LoadCase cases[] = {
        {"two bytes", "<a", 0},
        {"utf-8 mark before good xml", "\xEF\xBB\xBF<a>x</a>", 0},
        {"utf-16 little-endian mark", "\xFF\xFE<a/>", 0},
        {"utf-16 big-endian mark", "\xFE\xFF<a/>", 0},
        {"plain element", "<a>x</a>", 1},
        {"declaration ignored", "<?xml version=\"1.0\"?><a/>", 1},
        {"missing end tag", "<a><b></b>", 0},
        {"extra end tag at depth 0", "<a></a></a>", 0},
        {"end tag first", "</a>", 0},
        {"short declaration", "<a><!x></a>", 0},
        {"no tag at all", "just text", 1},
        {"unterminated tag ends the loop", "<a></a><b", 1},
        {"empty tag ends the loop", "<a></a><>", 1},
        {"comment without its end ends the loop", "<a></a><!-- open", 1},
    };
    for (const LoadCase& c : cases) {
        XmlDocument doc;
        EXPECT_EQ(Load(doc, c.text), c.result) << c.label;
    }
}

TEST(SlimXmlTest, ElementTextKeepsBlanksLineBreaksAndEntities) {
    XmlDocument doc;
    ASSERT_EQ(Load(doc, "<r><t>  one &amp; two\r\n\tthree </t><u></u></r>"), 1);
    XmlNode* r = doc.findChild("r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getValue(), "");  // an element with children keeps no text
    ASSERT_NE(r->findChild("t"), nullptr);
    EXPECT_EQ(r->findChild("t")->getValue(), "  one &amp; two\r\n\tthree ");
    EXPECT_EQ(r->findChild("u")->getValue(), "");
    EXPECT_EQ(r->findChild("t")->getParent(), r);
    EXPECT_EQ(r->getParent(), &doc);
    EXPECT_EQ(doc.getType(), slim::kXmlDocument);
}

TEST(SlimXmlTest, SelfClosingElementKeepsNestingAndGetsNoValue) {
    XmlDocument doc;
    ASSERT_EQ(Load(doc, "<r><br/><b x=\"1\" />after</r>"), 1);
    XmlNode* r = doc.findChild("r");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->getChildCount(), 2u);
    EXPECT_EQ(r->getChild(0)->getName(), "br");
    EXPECT_EQ(r->getChild(0)->getChildCount(), 0u);
    EXPECT_EQ(r->getChild(0)->getValue(), "");
    EXPECT_EQ(r->getChild(1)->getName(), "b");
    ASSERT_NE(r->getChild(1)->findAttribute("x"), nullptr);
    EXPECT_EQ(r->getChild(1)->findAttribute("x")->value, "1");
}

TEST(SlimXmlTest, EndTagNamingAnotherElementStillCloses) {
    XmlDocument doc;
    ASSERT_EQ(Load(doc, "<a><b>text</c><d/></a>"), 1);
    XmlNode* a = doc.findChild("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->getChildCount(), 2u);
    EXPECT_EQ(a->getChild(0)->getValue(), "text");
    EXPECT_EQ(a->getChild(1)->getName(), "d");
}

TEST(SlimXmlTest, AttributesOnlyDoubleQuotedAndSingleQuotesStopTheRest) {
    struct Case {
        const char* tag;
        std::vector<std::pair<std::string, std::string>> attributes;
    } cases[] = {
        {"<e a=\"1\" b=\"two words\"/>", {{"a", "1"}, {"b", "two words"}}},
        {"<e  a=\"\"   b=\"x\">v</e>", {{"a", ""}, {"b", "x"}}},
        {"<e a='1' b=\"2\"/>", {}},
        {"<e a=\"1\" b='2' c=\"3\"/>", {{"a", "1"}}},
        {"<e a=1 b=\"2\"/>", {}},
        {"<e a=\"open/>", {}},
        {"<e\ta=\"1\"/>", {}},  // only a space separates the name
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        ASSERT_EQ(Load(doc, c.tag), 1) << c.tag;
        XmlNode* e = doc.getChild(0);
        ASSERT_NE(e, nullptr) << c.tag;
        ASSERT_EQ(e->getAttributeCount(), c.attributes.size()) << c.tag;
        for (size_t i = 0; i < c.attributes.size(); ++i) {
            EXPECT_EQ(e->getAttribute(i)->name, c.attributes[i].first) << c.tag;
            EXPECT_EQ(e->getAttribute(i)->value, c.attributes[i].second) << c.tag;
        }
    }
}

TEST(SlimXmlTest, CommentsAndDocumentTypesBecomeCommentChildren) {
    XmlDocument doc;
    ASSERT_EQ(Load(doc, "<!DOCTYPE note><r><!-- a <b> note --><x>1</x></r>"), 1);
    ASSERT_EQ(doc.getChildCount(), 2u);
    EXPECT_EQ(doc.getChild(0)->getType(), slim::kXmlComment);
    EXPECT_EQ(doc.getChild(0)->getValue(), "CTYPE no");  // first 3 and last 2 characters trimmed
    XmlNode* r = doc.getChild(1);
    ASSERT_EQ(r->getChildCount(), 2u);
    EXPECT_EQ(r->getChild(0)->getType(), slim::kXmlComment);
    EXPECT_EQ(r->getChild(0)->getValue(), " a <b> note ");
    EXPECT_EQ(r->getChild(1)->getValue(), "1");
}

TEST(SlimXmlTest, FailedParseKeepsEarlierNodesAndReloadReplacesThem) {
    XmlDocument doc;
    ASSERT_EQ(Load(doc, "<a><b>1</b></a></z><c/>"), 0);
    ASSERT_EQ(doc.getChildCount(), 1u);
    EXPECT_EQ(doc.getChild(0)->findChild("b")->getValue(), "1");
    ASSERT_EQ(Load(doc, "<n/>"), 1);
    ASSERT_EQ(doc.getChildCount(), 1u);
    EXPECT_EQ(doc.getChild(0)->getName(), "n");
}

TEST(SlimXmlTest, TreeKeepsItsTextsAfterTheBufferAndAcrossLoads) {
    XmlDocument doc;
    doc.setName("feed");
    doc.setValue("own value");
    doc.addAttribute("version", "2");
    std::string text = "<a k=\"v\"><b>first text</b><c/></a>";
    ASSERT_EQ(Load(doc, text), 1);
    // The caller's buffer may go away: the tree holds its own copy.
    std::fill(text.begin(), text.end(), 'x');
    text = "overwritten";
    XmlNode* a = doc.findChild("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->findAttribute("k")->value, "v");
    EXPECT_EQ(a->findChild("b")->getValue(), "first text");
    // Nodes added to a parsed tree, and a second load of the same document, keep every text:
    // the document's own name, value and attributes stay with it.
    XmlNode* added = a->addChild("added");
    added->setValue("set later");
    added->addAttribute("n", "1");
    EXPECT_EQ(a->getChildCount(), 3u);
    EXPECT_EQ(a->getChild(2)->getValue(), "set later");
    EXPECT_EQ(a->getChild(2)->getParent(), a);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Load(doc, "<z><y>" + std::to_string(round) + "</y></z>"), 1);
        ASSERT_EQ(doc.getChildCount(), 1u);
        EXPECT_EQ(doc.findChild("z")->findChild("y")->getValue(), std::to_string(round));
        EXPECT_EQ(doc.getName(), "feed");
        EXPECT_EQ(doc.getValue(), "own value");
        ASSERT_EQ(doc.getAttributeCount(), 1u);
        EXPECT_EQ(doc.getAttribute(0)->name, "version");
        EXPECT_EQ(doc.getAttribute(0)->value, "2");
    }
}

TEST(SlimXmlTest, HostileNestingFailsWithoutExhaustingTheStack) {
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    XmlDocument doc;
    EXPECT_EQ(Load(doc, deep), 0);
    std::string allowed;
    for (int i = 0; i < XmlDocument::kMaxDepth; ++i) allowed += "<a>";
    for (int i = 0; i < XmlDocument::kMaxDepth; ++i) allowed += "</a>";
    EXPECT_EQ(Load(doc, allowed), 1);
    // A tree built by hand deeper than any parse is still destroyed without recursion.
    auto built = std::make_unique<XmlDocument>();
    XmlNode* node = built.get();
    for (int i = 0; i < 200000; ++i) node = node->addChild("a");
    built.reset();
}

TEST(SlimXmlTest, ParserNeverReadsPastItsBuffer) {
    // Each text is copied into a buffer of its exact size so the sanitizer sees any over-read.
    const char* texts[] = {"<a><!--", "<a><!--x-", "<a b=\"", "<a></", "<a", "<!---->", "<!--->", "<a/></a"};
    for (const char* text : texts) {
        std::string copy(text);
        std::unique_ptr<char[]> exact(new char[copy.size()]);
        std::memcpy(exact.get(), copy.data(), copy.size());
        XmlDocument doc;
        doc.parse(exact.get(), copy.size());
    }
    XmlDocument doc;
    std::string empty = "<!---->";
    EXPECT_EQ(Load(doc, empty), 1);
    ASSERT_EQ(doc.getChildCount(), 1u);
    EXPECT_EQ(doc.getChild(0)->getValue(), "");
}

TEST(SlimXmlTest, FindersAndBuilders) {
    XmlDocument doc;
    ASSERT_EQ(Load(doc, "<r><i>1</i><j>x</j><i>2</i><i>3</i></r>"), 1);
    XmlNode* r = doc.findChild("r");
    slim::XmlIterator it = 0;
    std::string seen;
    for (XmlNode* n = r->findFirstChild("i", it); n; n = r->findNextChild("i", it)) seen += n->getValue();
    EXPECT_EQ(seen, "123");
    EXPECT_EQ(r->findChild("I"), nullptr);
    EXPECT_EQ(r->findFirstChild("none", it), nullptr);
    EXPECT_EQ(r->addChild("bad", 0), nullptr);
    EXPECT_EQ(r->addChild("bad", 3), nullptr);
    EXPECT_EQ(r->getChildCount(), 4u);
    XmlNode* c = r->addChild(nullptr, slim::kXmlComment);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getParent(), r);
    r->addAttribute("k", nullptr);
    ASSERT_NE(r->findAttribute("k"), nullptr);
    EXPECT_EQ(r->findAttribute("k")->value, "");
    r->clearAttribute();
    r->clearChild();
    EXPECT_EQ(r->getChildCount(), 0u);
    EXPECT_EQ(r->findAttribute("k"), nullptr);
}

TEST(SlimXmlTest, LoadFromFile) {
    auto path = std::filesystem::temp_directory_path() / ("slimxml_" + std::to_string(::getpid()) + ".xml");
    std::ofstream(path, std::ios::binary) << "<a><b>v</b></a>";
    XmlDocument doc;
    EXPECT_EQ(doc.loadFromFile(path.c_str()), 1);
    EXPECT_EQ(doc.findChild("a")->findChild("b")->getValue(), "v");
    std::filesystem::remove(path);
    EXPECT_EQ(doc.loadFromFile(path.c_str()), 0);
}

std::string Item(int n, bool withWidth) {
    std::string s = "<item><id>" + std::to_string(n) + "</id><title>T" + std::to_string(n) + "</title>";
    if (withWidth) s += "<width>64</width>";
    return s + "<height>32</height><button_left>L</button_left><button_right>R</button_right></item>";
}

TEST(RssFeedTest, TwoChannelsOfThreeItems) {
    std::string text = "<rss version=\"2.0\">";
    for (int c = 0; c < 2; ++c) {
        text += "<channel><title>C" + std::to_string(c) + "</title><link>http://x/" + std::to_string(c) +
                "</link><description>D</description>";
        for (int i = 0; i < 3; ++i) text += Item(c * 3 + i, !(c == 1 && i == 2));
        text += "</channel>";
    }
    text += "</rss>";
    XmlDocument doc;
    ASSERT_EQ(Load(doc, text), 1);
    std::list<RssChannel> channels;
    rss::read(channels, doc.findChild("rss"));
    ASSERT_EQ(channels.size(), 2u);
    int n = 0;
    int c = 0;
    for (const RssChannel& channel : channels) {
        EXPECT_EQ(channel.title, "C" + std::to_string(c));
        EXPECT_EQ(channel.link, "http://x/" + std::to_string(c));
        EXPECT_EQ(channel.description, "D");
        ASSERT_EQ(channel.items.size(), 3u);
        for (const RssItem& item : channel.items) {
            EXPECT_EQ(item.id, std::to_string(n));
            EXPECT_EQ(item.title, "T" + std::to_string(n));
            EXPECT_EQ(item.width, n == 5 ? "" : "64");
            EXPECT_EQ(item.height, "32");
            EXPECT_EQ(item.button_left, "L");
            EXPECT_EQ(item.button_right, "R");
            EXPECT_EQ(item.link, "");
            ++n;
        }
        ++c;
    }
}

TEST(RssFeedTest, MissingChildrenLeaveEarlierValues) {
    XmlDocument doc;
    ASSERT_EQ(Load(doc, "<item><title>new</title></item>"), 1);
    RssItem item;
    item.title = "old";
    item.fileType = "png";
    rss::read(item, doc.findChild("item"));
    EXPECT_EQ(item.title, "new");
    EXPECT_EQ(item.fileType, "png");
}

}  // namespace
