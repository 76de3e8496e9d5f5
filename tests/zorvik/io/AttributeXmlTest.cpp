// Attribute containers written to XML and read back.
#include "AttributeTestSupport.h"

#include "CAttributes.h"
#include "CAttributesXMLReader.h"
#include "CAttributesXMLWriter.h"
#include "CMemoryWriteFile.h"
#include "IReadFile.h"
#include "IXMLReader.h"
#include "IXMLWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace attribute_xml_test {

using namespace zorvik;
using namespace zorvik::io;

namespace {

using Ptr = boost::intrusive_ptr<CAttributes>;

Ptr newContainer() { return Ptr(new CAttributes(nullptr), false); }

// Writes the container and returns the text as wide characters (the writer's 4-byte units).
std::wstring writeXml(IAttributes* attributes, bool header, const wchar_t* elementName = nullptr) {
    boost::intrusive_ptr<CMemoryWriteFile> file(new CMemoryWriteFile, false);
    boost::intrusive_ptr<IXMLWriter> writer(createXMLWriter(file.get()), false);
    CAttributesXMLWriter attributesWriter(writer.get(), header, elementName);
    EXPECT_TRUE(attributesWriter.write(attributes));
    std::wstring text(static_cast<std::size_t>(file->getSize()) / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), file->getData(), text.size() * sizeof(wchar_t));
    return text;
}

// A wide reader over UTF-8 text; the caller drops it.
IXMLReader* readerOver(const std::string& utf8) {
    IReadFile* file = createMemoryReadFile(utf8.data(), static_cast<s32>(utf8.size()), "a.xml", false);
    IXMLReader* reader = createXMLReader(file);
    file->drop();
    return reader;
}

bool readXml(const std::string& utf8, IAttributes* into, bool currentOnly = false,
             const wchar_t* elementName = nullptr) {
    boost::intrusive_ptr<IXMLReader> reader(readerOver(utf8), false);
    if (currentOnly) {
        while (reader->read() && reader->getNodeType() != EXN_ELEMENT) {
        }
    }
    CAttributesXMLReader attributesReader(reader.get(), currentOnly, elementName);
    return attributesReader.read(into);
}

std::string narrow(const std::wstring& w) { return core::stringw2stringc(w.c_str()).c_str(); }

TEST(AttributeXml, WritesNestedGroupsWithTabsAndLineBreaks) {
    Ptr c = newContainer();
    c->addInt("count", 3, false);
    c->addString("label", "a<b&\"c\"", false);
    c->beginGroup("child");
    c->addFloat("speed", 1.5f, false);
    c->beginGroup("leaf");
    c->addBool("on", true, false);
    c->endGroup();
    c->endGroup();
    c->addVector3d("late", {1, 0.5f, 2}, false);

    const std::wstring text = writeXml(c.get(), true);
    const std::wstring expected =
        L"\xFEFF<?xml version=\"1.0\"?>\r"
        L"<attributes>\r"
        L"\t<int name=\"count\" value=\"3\" />\r"
        L"\t<string name=\"label\" value=\"a&lt;b&amp;&quot;c&quot;\" />\r"
        L"\t<vector3d name=\"late\" value=\"1, 0.5, 2\" />\r"
        L"\t<group name=\"child\">\r"
        L"\t\t<float name=\"speed\" value=\"1.5\" />\r"
        L"\t\t<group name=\"leaf\">\r"
        L"\t\t\t<bool name=\"on\" value=\"true\" />\r"
        L"\t\t</group>\r"
        L"\t</group>\r"
        L"</attributes>\r";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(c->getGroupName(), "");
}

TEST(AttributeXml, WritingFromASubgroupWrapsItInAGroupElement) {
    Ptr c = newContainer();
    c->addInt("outside", 1, false);
    c->beginGroup("node");
    c->addStringW("name", L"x", false);
    c->addArray("items", {L"a", L"b c"}, false);
    const std::wstring text = writeXml(c.get(), false, L"userData");
    EXPECT_EQ(narrow(text),
              "<userData>\r"
              "\t<group name=\"node\">\r"
              "\t\t<string name=\"name\" value=\"x\" />\r"
              "\t\t<stringwarray name=\"items\" count=\"2\" value0=\"a\" value1=\"b c\" />\r"
              "\t</group>\r"
              "</userData>\r");
    EXPECT_EQ(c->getGroupName(), "node");
}

TEST(AttributeXml, ContainerSurvivesARoundTrip) {
    const c8* const kinds[] = {"Point", "Spot", nullptr};
    const u8 bytes[] = {0x00, 0x7F, 0xFF};
    Ptr c = newContainer();
    c->addInt("i", -12, false);
    c->addFloat("f", 0.25f, false);
    c->addString("s", "narrow & <text>", false);
    c->addStringW("w", L"wide \"quoted\"", false);
    c->addBool("b", true, false);
    c->addEnum("e", "Spot", kinds, false);
    c->addColor("c", video::SColor(255, 127, 0, 128), false);
    c->addColorf("cf", {0.5f, 0.25f, 1, 1}, false);
    c->addVector3d("v3", {1, -2.5f, 3}, false);
    c->addVector4d("v4", {1, 2, 3, 4}, false);
    c->addPosition("p", {-3, 4}, false);
    c->addRect("r", {0, 0, 640, 480}, false);
    core::matrix4 m;
    m[12] = 5.f;
    c->addMatrix("m", m, false);
    c->addQuaternion("q", {0, 0, 0.5f, 0.75f}, false);
    c->addBBox("box", {-1, -2, -3, 1, 2, 3}, false);
    c->addPlane("pl", {0, 1, 0, -4}, false);
    c->addTriangle("t", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false);
    c->addLine2d("l2", {1, 2, 3, 4}, false);
    c->addLine3d("l3", {1, 2, 3, 4, 5, 6}, false);
    c->addArray("a", {L"one", L"", L"three"}, false);
    c->addBinary("bin", bytes, 3, false);
    c->beginGroup("g1");
    c->addInt("inner", 1, false);
    c->beginGroup("g2");
    c->addFloat("deep", 2.f, false);
    c->endGroup();
    c->endGroup();
    c->beginGroup("g3");
    c->endGroup();

    const std::wstring text = writeXml(c.get(), true);
    Ptr back = newContainer();
    ASSERT_TRUE(readXml(narrow(text), back.get()));

    ASSERT_EQ(back->getAttributeCount(), c->getAttributeCount());
    for (s32 i = 0; i < c->getAttributeCount(); ++i) {
        EXPECT_STREQ(back->getAttributeName(i), c->getAttributeName(i));
        EXPECT_EQ(back->getAttributeTypeAt(i), c->getAttributeTypeAt(i)) << c->getAttributeName(i);
        EXPECT_EQ(back->getStringWAt(i), c->getStringWAt(i)) << c->getAttributeName(i);
    }
    EXPECT_EQ(back->getArray("a"), c->getArray("a"));
    EXPECT_EQ(back->getEnumIndex("e", kinds), 1);
    core::array<core::stringc> literals{"unchanged"};
    back->getEnumLiterals("e", literals);
    EXPECT_TRUE(literals.empty());
    EXPECT_EQ(back->getColor("c"), video::SColor(255, 127, 0, 128));
    EXPECT_EQ(back->getMatrix("m"), m);
    u8 out[3] = {};
    back->getBinary("bin", out, 3);
    EXPECT_EQ(std::memcmp(out, bytes, 3), 0);

    ASSERT_EQ(back->getGroupCount(), 2);
    back->enterGroupAt(0);
    EXPECT_EQ(back->getGroupName(), "g1");
    EXPECT_EQ(back->getInt("inner"), 1);
    back->beginGroup("g2");
    EXPECT_EQ(back->getFloat("deep"), 2.f);
    back->endGroup();
    back->endGroup();
    back->enterGroupAt(1);
    EXPECT_EQ(back->getGroupName(), "g3");
    EXPECT_EQ(back->getAttributeCount(), 0);
    back->endGroup();

    // Written again, the copy gives the same text.
    EXPECT_EQ(writeXml(back.get(), true), text);
}

TEST(AttributeXml, NarrowStringsReadBackWithWideStorage) {
    Ptr c = newContainer();
    c->addString("s", "abc", false);
    Ptr back = newContainer();
    ASSERT_TRUE(readXml(narrow(writeXml(c.get(), false)), back.get()));
    c->setStringW("s", L"\x1E9");
    back->setStringW("s", L"\x1E9");
    // A narrow value narrows what it is given; the wide one keeps it.
    EXPECT_EQ(c->getStringW("s")[0], static_cast<wchar_t>(-23));
    EXPECT_EQ(back->getStringW("s")[0], L'\x1E9');
}

TEST(AttributeXml, TypesWithoutATextAddAreWrittenButSkippedOnReading) {
    Ptr c = newContainer();
    int target = 0;
    c->addVector2d("v2", {1, 2}, false);
    c->addVector2di("v2i", {1, 2}, false);
    c->addVector3di("v3i", {1, 2, 3}, false);
    c->addVector4di("v4i", {1, 2, 3, 4}, false);
    c->addLight("l", nullptr, false);
    c->addUserPointer("u", &target, false);
    c->addInt("kept", 5, false);
    const std::string text = narrow(writeXml(c.get(), false));
    EXPECT_NE(text.find("<vector2di name=\"v2i\" value=\"1, 2\" />"), std::string::npos);
    EXPECT_NE(text.find("<light name=\"l\" value=\"\" />"), std::string::npos);
    EXPECT_NE(text.find("<userPointer name=\"u\" value=\"\" />"), std::string::npos);
    Ptr back = newContainer();
    ASSERT_TRUE(readXml(text, back.get()));
    EXPECT_EQ(back->getAttributeCount(), 1);
    EXPECT_EQ(back->getInt("kept"), 5);
}

struct ReadCase {
    const char* what;
    const char* xml;
    const char* expected; // the container written back without header
};

TEST(AttributeXml, ReaderHandlesTheDocumentedShapes) {
    const ReadCase cases[] = {
        {"empty group element is entered and left",
         "<attributes><group name=\"g\"/><int name=\"a\" value=\"1\"/></attributes>",
         "<attributes>\r\t<int name=\"a\" value=\"1\" />\r\t<group name=\"g\">\r\t</group>\r</attributes>\r"},
        {"two groups of one name fill one group",
         "<attributes><group name=\"g\"><int name=\"a\" value=\"1\"/></group>"
         "<group name=\"g\"><int name=\"b\" value=\"2\"/></group></attributes>",
         "<attributes>\r\t<group name=\"g\">\r\t\t<int name=\"a\" value=\"1\" />\r\t\t<int name=\"b\" value=\"2\" />\r"
         "\t</group>\r</attributes>\r"},
        {"a nested container element ends the block",
         "<attributes><int name=\"a\" value=\"1\"/><x><attributes/></x><int name=\"b\" value=\"2\"/></attributes>",
         "<attributes>\r\t<int name=\"a\" value=\"1\" />\r</attributes>\r"},
        {"elements inside other elements are still read",
         "<attributes><wrapper><float name=\"f\" value=\"2.5\"/></wrapper></attributes>",
         "<attributes>\r\t<float name=\"f\" value=\"2.5\" />\r</attributes>\r"},
        {"missing count values are empty strings",
         "<attributes><stringwarray name=\"s\" count=\"2\" value0=\"x\"/></attributes>",
         "<attributes>\r\t<stringwarray name=\"s\" count=\"2\" value0=\"x\" value1=\"\" />\r</attributes>\r"},
        {"a non-positive count gives an empty array",
         "<attributes><stringwarray name=\"s\" count=\"-3\" value0=\"x\"/></attributes>",
         "<attributes>\r\t<stringwarray name=\"s\" count=\"0\" />\r</attributes>\r"},
        {"missing name and value",
         "<attributes><int/><enum/><string/></attributes>",
         "<attributes>\r\t<int name=\"\" value=\"0\" />\r\t<enum name=\"\" value=\"\" />\r"
         "\t<string name=\"\" value=\"\" />\r</attributes>\r"},
        {"unknown elements add nothing",
         "<attributes><double name=\"d\" value=\"1\"/><Int name=\"i\" value=\"1\"/></attributes>",
         "<attributes>\r</attributes>\r"},
        {"an unmatched group end is ignored",
         "<attributes></group><int name=\"a\" value=\"4\"/></attributes>",
         "<attributes>\r\t<int name=\"a\" value=\"4\" />\r</attributes>\r"},
        {"input ending inside the block keeps what was read",
         "<attributes><int name=\"a\" value=\"4\"/><group name=\"open\">",
         nullptr},
    };
    for (const ReadCase& rc : cases) {
        Ptr c = newContainer();
        c->addInt("stale", 1, false);
        EXPECT_TRUE(readXml(rc.xml, c.get())) << rc.what;
        if (!rc.expected) {
            EXPECT_EQ(c->getGroupName(), "open") << rc.what;
            c->endGroup();
            EXPECT_EQ(c->getInt("a"), 4) << rc.what;
            continue;
        }
        EXPECT_EQ(narrow(writeXml(c.get(), false)), rc.expected) << rc.what;
    }
}

TEST(AttributeXml, CurrentElementOnlyRefusesAnotherElement) {
    Ptr c = newContainer();
    c->addInt("stale", 1, false);
    EXPECT_FALSE(readXml("<other><int name=\"a\" value=\"1\"/></other>", c.get(), true));
    EXPECT_EQ(c->getAttributeCount(), 0);

    EXPECT_TRUE(readXml("<attributes><int name=\"a\" value=\"1\"/></attributes>", c.get(), true));
    EXPECT_EQ(c->getInt("a"), 1);

    EXPECT_TRUE(readXml("<block><int name=\"b\" value=\"2\"/></block><int name=\"c\" value=\"3\"/>", c.get(), true,
                        L"block"));
    EXPECT_EQ(c->getAttributeCount(), 1);
    EXPECT_EQ(c->getInt("b"), 2);
}

TEST(AttributeXml, HugeStringArrayCountsAreBounded) {
    Ptr c = newContainer();
    ASSERT_TRUE(readXml("<attributes><stringwarray name=\"s\" count=\"2000000000\" value0=\"x\"/></attributes>",
                        c.get()));
    const core::array<core::stringw> strings = c->getArray("s");
    ASSERT_EQ(strings.size(), 65536u);
    EXPECT_EQ(strings[0], L"x");
    EXPECT_EQ(strings[65535], L"");
}

TEST(AttributeXml, DeeplyNestedGroupsRoundTrip) {
    Ptr c = newContainer();
    const int depth = 1000;
    for (int i = 0; i < depth; ++i) {
        c->beginGroup("g");
        c->addInt("level", i, false);
    }
    c->clear();
    for (int i = 0; i < depth; ++i) {
        c->beginGroup(i % 2 ? "odd" : "even");
        c->addInt("level", i, false);
    }
    for (int i = 0; i < depth; ++i) c->endGroup();

    const std::wstring text = writeXml(c.get(), false);
    Ptr back = newContainer();
    ASSERT_TRUE(readXml(narrow(text), back.get()));
    EXPECT_EQ(back->getGroupName(), "");
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(back->getGroupCount(), 1);
        back->enterGroupAt(0);
        ASSERT_EQ(back->getInt("level"), i);
    }
    EXPECT_EQ(back->getGroupCount(), 0);
}

} // namespace

}  // namespace attribute_xml_test
