// The attribute container: lookups, typed access, groups and the defaults for missing names.
#include "AttributeTestSupport.h"

#include "CAttributes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

// Everything below stays inside this file when unity builds join test files.
namespace attribute_container_test {

using namespace zorvik;
using namespace zorvik::io;
using attrtest::fmt;

namespace {

struct Container {
    CAttributes* a = new CAttributes(nullptr);
    ~Container() { a->drop(); }
    CAttributes* operator->() const { return a; }
};

TEST(AttributeContainer, AddingNeverReplacesAndLookupsFindTheFirst) {
    Container c;
    c->addInt("a", 1, false);
    c->addInt("a", 2, false);
    EXPECT_EQ(c->getAttributeCount(), 2);
    EXPECT_EQ(c->getInt("a"), 1);
    EXPECT_EQ(c->findAttribute("a"), 0);
    EXPECT_EQ(c->getIntAt(1), 2);
    EXPECT_STREQ(c->getAttributeName(1), "a");
    c->setIntAt(1, 9);
    EXPECT_EQ(c->getIntAt(1), 9);
    EXPECT_EQ(c->getInt("a"), 1);
}

TEST(AttributeContainer, SettingByNameKeepsTheAttributeType) {
    Container c;
    c->addFloat("a", 0.5f, false);
    c->setInt("a", 5);
    EXPECT_EQ(c->getAttributeType("a"), EAT_FLOAT);
    EXPECT_EQ(c->getFloat("a"), 5.f);
    EXPECT_EQ(c->getAttributeCount(), 1);

    c->addString("s", "x", false);
    c->setFloat("s", 0.25f);
    EXPECT_EQ(c->getString("s"), "0.25");
    EXPECT_STREQ(c->getAttributeTypeName("s"), L"string");

    // A missing name appends a value of the block's type.
    c->setVector3d("v", {1, 2, 3});
    EXPECT_EQ(c->getAttributeType("v"), EAT_VECTOR3D);
    EXPECT_EQ(c->getStringW("v"), L"1, 2, 3");
    EXPECT_EQ(c->getAttributeCount(), 3);
}

TEST(AttributeContainer, NullTextRemovesTheFirstAttributeOfThatName) {
    Container c;
    c->addInt("x", 1, false);
    c->addInt("b", 2, false);
    c->addFloat("x", 3.f, false);
    c->addInt("d", 4, false);
    c->setString("x", nullptr);
    ASSERT_EQ(c->getAttributeCount(), 3);
    EXPECT_EQ(c->getAttributeTypeAt(1), EAT_FLOAT);
    EXPECT_EQ(c->getInt("x"), 3);
    EXPECT_EQ(c->findAttribute("d"), 2);
    c->setStringW("x", nullptr);
    EXPECT_FALSE(c->hasAttribute("x"));
    EXPECT_EQ(c->getAttributeCount(), 2);
    c->setString("missing", nullptr);
    EXPECT_EQ(c->getAttributeCount(), 2);
}

struct DefaultCase {
    const char* what;
    std::function<std::string(const IAttributes&)> read;
    const char* expected;
};

TEST(AttributeContainer, MissingNamesAndIndexesGiveTheDocumentedDefaults) {
    const c8* const list[] = {"A", nullptr};
    const DefaultCase cases[] = {
        {"type", [](const IAttributes& a) { return fmt(static_cast<s32>(a.getAttributeType("m"))); }, "30"},
        {"type at count", [](const IAttributes& a) { return fmt(static_cast<s32>(a.getAttributeTypeAt(1))); }, "30"},
        {"type name", [](const IAttributes& a) { return fmt(core::stringw(a.getAttributeTypeName("m"))); }, "L'unknown'"},
        {"type name at -1", [](const IAttributes& a) { return fmt(core::stringw(a.getAttributeTypeNameAt(-1))); }, "L'unknown'"},
        {"name at count", [](const IAttributes& a) { return fmt(a.getAttributeName(1)); }, "null"},
        {"find", [](const IAttributes& a) { return fmt(a.findAttribute("m")); }, "-1"},
        {"int", [](const IAttributes& a) { return fmt(a.getInt("m")); }, "0"},
        {"float at -1", [](const IAttributes& a) { return fmt(a.getFloatAt(-1)); }, "0"},
        {"bool", [](const IAttributes& a) { return fmt(a.getBool("m")); }, "false"},
        {"string", [](const IAttributes& a) { return fmt(a.getString("m")); }, "''"},
        {"wide string at count", [](const IAttributes& a) { return fmt(a.getStringWAt(1)); }, "L''"},
        {"array", [](const IAttributes& a) { return std::to_string(a.getArray("m").size()); }, "0"},
        {"array at -1", [](const IAttributes& a) { return std::to_string(a.getArrayAt(-1).size()); }, "0"},
        {"enum", [](const IAttributes& a) { return fmt(a.getEnum("m")); }, "null"},
        {"enum at count", [](const IAttributes& a) { return fmt(a.getEnumAt(1)); }, "null"},
        {"enum index", [&](const IAttributes& a) { return fmt(a.getEnumIndex("m", list)); }, "-1"},
        {"color", [](const IAttributes& a) { return fmt(a.getColor("m")); }, "rgba(0 0 0 0)"},
        {"colorf", [](const IAttributes& a) { return fmt(a.getColorf("m")); }, "(0 0 0 1)"},
        {"vector2di", [](const IAttributes& a) { return fmt(a.getVector2di("m")); }, "(0 0)"},
        {"vector3di", [](const IAttributes& a) { return fmt(a.getVector3di("m")); }, "(0 0 0)"},
        {"vector4di", [](const IAttributes& a) { return fmt(a.getVector4di("m")); }, "(0 0 0 0)"},
        {"vector2d", [](const IAttributes& a) { return fmt(a.getVector2d("m")); }, "(0 0)"},
        {"vector3d", [](const IAttributes& a) { return fmt(a.getVector3d("m")); }, "(0 0 0)"},
        {"vector4d", [](const IAttributes& a) { return fmt(a.getVector4d("m")); }, "(0 0 0 0)"},
        {"position", [](const IAttributes& a) { return fmt(a.getPosition("m")); }, "(0 0)"},
        {"rect", [](const IAttributes& a) { return fmt(a.getRect("m")); }, "(0 0 0 0)"},
        {"matrix", [](const IAttributes& a) { return fmt(a.getMatrix("m")); }, "m(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)I"},
        {"quaternion", [](const IAttributes& a) { return fmt(a.getQuaternion("m")); }, "q(0 1 0 0)"},
        {"box", [](const IAttributes& a) { return fmt(a.getBBox("m")); }, "box(0 0 0)(0 0 0)"},
        {"plane", [](const IAttributes& a) { return fmt(a.getPlane("m")); }, "plane(0 1 0)-0"},
        {"triangle", [](const IAttributes& a) { return fmt(a.getTriangle("m")); }, "tri(0 0 0)(0 0 0)(0 0 0)"},
        {"line2d", [](const IAttributes& a) { return fmt(a.getLine2d("m")); }, "line(0 0)(0 0)"},
        {"line3d", [](const IAttributes& a) { return fmt(a.getLine3d("m")); }, "line(0 0 0)(0 0 0)"},
        {"texture", [](const IAttributes& a) { return fmt(a.getTexture("m") == nullptr); }, "true"},
        {"light", [](const IAttributes& a) { return fmt(a.getLight("m") == nullptr); }, "true"},
        {"user pointer", [](const IAttributes& a) { return fmt(a.getUserPointer("m") == nullptr); }, "true"},
    };
    Container c;
    c->addInt("present", 7, false);
    for (const DefaultCase& d : cases) EXPECT_EQ(d.read(*c.a), d.expected) << d.what;
    EXPECT_EQ(c->getAttributeCount(), 1);
    EXPECT_EQ(c->getInt("present"), 7);

    // Index writes out of range change nothing.
    c->setIntAt(1, 3);
    c->setArrayAt(-1, {L"x"});
    c->setStringAt(5, "x");
    c->setEnumAt(-1, "A", list);
    EXPECT_EQ(c->getAttributeCount(), 1);
    EXPECT_EQ(c->getIntAt(0), 7);
}

TEST(AttributeContainer, NamesAreCaseSensitive) {
    Container c;
    c->addInt("Speed", 1, false);
    c->addInt("speed", 2, false);
    EXPECT_EQ(c->getInt("speed"), 2);
    EXPECT_EQ(c->findAttribute("SPEED"), -1);
    EXPECT_FALSE(c->hasAttribute("Spee"));
    c->beginGroup("G");
    c->endGroup();
    c->beginGroup("g");
    c->endGroup();
    EXPECT_EQ(c->getGroupCount(), 2);
}

TEST(AttributeContainer, GroupsAreEnteredByNameAndKeepTheirOwnLists) {
    Container c;
    EXPECT_EQ(c->getGroupName(), "");
    c->addInt("top", 1, false);
    c->beginGroup("child");
    EXPECT_EQ(c->getAttributeCount(), 0);
    c->addInt("inner", 2, false);
    EXPECT_EQ(c->getGroupName(), "child");
    EXPECT_FALSE(c->hasAttribute("top"));
    c->endGroup();
    EXPECT_EQ(c->getAttributeCount(), 1);
    EXPECT_EQ(c->getInt("top"), 1);

    c->beginGroup("child");
    EXPECT_EQ(c->getInt("inner"), 2);
    c->endGroup();
    EXPECT_EQ(c->getGroupCount(), 1);

    c->beginNumberedGroup(3);
    EXPECT_EQ(c->getGroupName(), "group3");
    c->endGroup();
    c->beginSuffixedGroup("lod", 12);
    EXPECT_EQ(c->getGroupName(), "lod12");
    c->endGroup();
    c->beginSuffixedGroup("lod", -1);
    EXPECT_EQ(c->getGroupName(), "lod-1");
    c->endGroup();
    EXPECT_EQ(c->getGroupCount(), 4);

    c->enterGroupAt(1);
    EXPECT_EQ(c->getGroupName(), "group3");
    c->endGroup();

    // The limits stay where they are.
    c->endGroup();
    EXPECT_EQ(c->getGroupName(), "");
    c->enterGroupAt(4);
    c->enterGroupAt(-1);
    EXPECT_EQ(c->getGroupName(), "");
}

TEST(AttributeContainer, ClearInsideAGroupEmptiesEverything) {
    Container c;
    c->addInt("a", 1, false);
    c->beginGroup("x");
    c->beginGroup("y");
    c->addInt("b", 2, false);
    c->clear();
    EXPECT_EQ(c->getGroupName(), "");
    EXPECT_EQ(c->getAttributeCount(), 0);
    EXPECT_EQ(c->getGroupCount(), 0);
}

TEST(AttributeContainer, DeepGroupTreesAreReleasedWithoutDeepRecursion) {
    Container c;
    for (int i = 0; i < 200000; ++i) {
        c->beginGroup("g");
        c->addInt("v", i, false);
    }
    c->clear();
    EXPECT_EQ(c->getGroupCount(), 0);
}

TEST(AttributeContainer, EnumsCompareTheirLiteralExactlyAgainstAGivenList) {
    const c8* const types[] = {"Point", "Spot", "Directional", nullptr};
    const c8* const other[] = {"spot", nullptr};
    Container c;
    c->addEnum("t", "Spot", types, false);
    c->addInt("i", 1, false);
    c->addEnumByIndex("byIndex", 2, types, false);
    c->addEnumByIndex("outside", 7, types, false);
    EXPECT_EQ(c->getEnumIndex("t", types), 1);
    EXPECT_EQ(c->getEnumIndex("t", other), -1);
    EXPECT_EQ(c->getEnumIndex("t", nullptr), -1);
    EXPECT_STREQ(c->getEnum("byIndex"), "Directional");
    EXPECT_STREQ(c->getEnum("outside"), "");
    EXPECT_EQ(c->getEnumIndexAt(2, types), 2);
    EXPECT_STREQ(c->getEnum("i"), nullptr);

    core::array<core::stringc> literals{"kept"};
    c->getEnumLiterals("i", literals);
    EXPECT_EQ(literals, (core::array<core::stringc>{"kept"}));
    c->getEnumLiterals("t", literals);
    EXPECT_EQ(literals, (core::array<core::stringc>{"Point", "Spot", "Directional"}));
    c->getEnumLiteralsAt(1, literals);
    EXPECT_EQ(literals.size(), 3u);

    c->setEnum("t", "Point", nullptr);
    EXPECT_EQ(c->getEnumIndex("t", types), 0);
    c->setEnum("new", "Spot", types);
    EXPECT_EQ(c->getAttributeType("new"), EAT_ENUM);
    c->setEnumAt(0, "Directional", nullptr);
    EXPECT_STREQ(c->getEnumAt(0), "Directional");
    // Setting an int attribute by enum changes nothing.
    c->setEnum("i", "Spot", types);
    EXPECT_EQ(c->getInt("i"), 1);
}

TEST(AttributeContainer, TextAddsApplyTheTextToTheNewValue) {
    Container c;
    c->addVector3dFromText("v", L"1, 2", false);
    c->addColorFromText("c", L"80ff0000", false);
    c->addBoolFromText("b", L"true", false);
    c->addQuaternionFromText("q", L"", false);
    c->addBinaryFromText("bin", L"0aff", false);
    c->addIntFromText("n", nullptr, false);
    c->addTextureFromText("t", L"", false);
    EXPECT_EQ(c->getVector3d("v"), core::vector3df(1, 2, 0));
    EXPECT_EQ(c->getColor("c"), video::SColor(255, 0, 0, 128));
    EXPECT_TRUE(c->getBool("b"));
    EXPECT_EQ(c->getQuaternion("q"), core::quaternion(0, 0, 0, 0));
    u8 bytes[2] = {};
    c->getBinary("bin", bytes, 2);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(c->getAttributeType("bin"), EAT_BINARY);
    EXPECT_EQ(c->getInt("n"), 0);
    EXPECT_EQ(c->getAttributeType("t"), EAT_TEXTURE);
    EXPECT_EQ(c->getAttributeCount(), 7);
}

TEST(AttributeContainer, StringsKeepTheirStorageAndCopyIntoSizedBuffers) {
    Container c;
    c->addString("n", "narrow", false);
    c->addStringW("w", L"wide", false);
    EXPECT_EQ(c->getStringW("n"), L"narrow");
    EXPECT_EQ(c->getString("w"), "wide");
    EXPECT_STREQ(c->getAttributeTypeNameAt(1), L"string");
    c->setStringWAt(0, L"x");
    c->setStringAt(1, "y");
    EXPECT_EQ(c->getStringAt(0), "x");
    EXPECT_EQ(c->getStringWAt(1), L"y");

    char buffer[6];
    std::memset(buffer, '#', sizeof(buffer));
    c->setString("n", "abcdefgh");
    c->getStringInto("n", buffer, 4);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], '#');
    c->getStringInto("missing", buffer, 6);
    EXPECT_STREQ(buffer, "");

    wchar_t wide[4];
    wide[3] = L'#';
    c->getStringWInto("w", wide, 3);
    EXPECT_EQ(std::wstring(wide), L"y");
    c->setStringW("w", L"long text");
    c->getStringWInto("w", wide, 3);
    EXPECT_EQ(std::wstring(wide), L"lo");
    EXPECT_EQ(wide[3], L'#');
}

TEST(AttributeContainer, BinaryAndArrayBlocks) {
    Container c;
    const u8 data[] = {1, 2, 0xAB};
    c->addBinary("b", data, 3, false);
    EXPECT_EQ(c->getString("b"), "0102ab");
    u8 out[4] = {9, 9, 9, 9};
    c->getBinary("missing", out, 4);
    EXPECT_EQ(out[0], 9);
    c->getBinaryAt(0, out, 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 9);
    c->setBinary("b", data, 1);
    c->setBinaryAt(0, data + 2, 1);
    EXPECT_EQ(c->getStringAt(0), "ab");
    c->setBinary("new", data, 2);
    EXPECT_EQ(c->getAttributeType("new"), EAT_BINARY);

    const core::array<core::stringw> strings{L"one", L"two"};
    c->addArray("a", strings, false);
    EXPECT_EQ(c->getArray("a"), strings);
    c->setArrayAt(2, {L"x"});
    EXPECT_EQ(c->getArrayAt(2), (core::array<core::stringw>{L"x"}));
    c->setArray("b", strings);
    EXPECT_EQ(c->getArray("b").size(), 0u);
    c->setArray("fresh", strings);
    EXPECT_EQ(c->getAttributeTypeName("fresh"), std::wstring(L"stringwarray"));
}

TEST(AttributeContainer, EveryRegularBlockStoresAndReadsBack) {
    Container c;
    int target = 0;
    core::matrix4 m;
    m[3] = 2.f;
    c->addColorf("cf", {0.5f, 0.25f, 1, 1}, false);
    c->addVector2di("v2i", {1, -2}, false);
    c->addVector3di("v3i", {1, -2, 3}, false);
    c->addVector4di("v4i", {1, -2, 3, -4}, false);
    c->addVector2d("v2", {0.5f, 1}, false);
    c->addVector4d("v4", {1, 2, 3, 4}, false);
    c->addPosition("p", {3, 4}, false);
    c->addRect("r", {1, 2, 3, 4}, false);
    c->addMatrix("m", m, false);
    c->addQuaternion("q", {0, 0, 0, 1}, false);
    c->addBBox("box", {1, 2, 3, 4, 5, 6}, false);
    c->addPlane("pl", {0, 0, 1, -2}, false);
    c->addTriangle("tri", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, false);
    c->addLine2d("l2", {1, 2, 3, 4}, false);
    c->addLine3d("l3", {1, 2, 3, 4, 5, 6}, false);
    c->addUserPointer("u", &target, false);
    EXPECT_EQ(fmt(c->getColorf("cf")), "(0.5 0.25 1 1)");
    EXPECT_EQ(fmt(c->getVector2di("v2i")), "(1 -2)");
    EXPECT_EQ(fmt(c->getVector3di("v3i")), "(1 -2 3)");
    EXPECT_EQ(fmt(c->getVector4di("v4i")), "(1 -2 3 -4)");
    EXPECT_EQ(fmt(c->getVector2d("v2")), "(0.5 1)");
    EXPECT_EQ(fmt(c->getVector4d("v4")), "(1 2 3 4)");
    EXPECT_EQ(fmt(c->getPosition("p")), "(3 4)");
    EXPECT_EQ(fmt(c->getRect("r")), "(1 2 3 4)");
    EXPECT_EQ(fmt(c->getMatrix("m")), "m(1 0 0 2 0 1 0 0 0 0 1 0 0 0 0 1)");
    EXPECT_EQ(fmt(c->getQuaternion("q")), "q(0 0 0 1)");
    EXPECT_EQ(fmt(c->getBBox("box")), "box(1 2 3)(4 5 6)");
    EXPECT_EQ(fmt(c->getPlane("pl")), "plane(0 0 1)-2");
    EXPECT_EQ(fmt(c->getTriangle("tri")), "tri(1 0 0)(0 1 0)(0 0 1)");
    EXPECT_EQ(fmt(c->getLine2d("l2")), "line(1 2)(3 4)");
    EXPECT_EQ(fmt(c->getLine3d("l3")), "line(1 2 3)(4 5 6)");
    EXPECT_EQ(c->getUserPointer("u"), &target);

    c->setVector2diAt(1, {5, 6});
    c->setRect("p", {7, 8, 9, 10});
    c->setLine3dAt(c->findAttribute("box"), {0, 0, 0, 1, 1, 1});
    EXPECT_EQ(fmt(c->getVector2di("v2i")), "(5 6)");
    EXPECT_EQ(fmt(c->getPosition("p")), "(7 8)");
    EXPECT_EQ(fmt(c->getBBox("box")), "box(0 0 0)(1 1 1)");
    EXPECT_EQ(c->getAttributeType("p"), EAT_POSITION);
}

TEST(AttributeContainer, TextureAndLightValuesShareTheContainerDriver) {
    boost::intrusive_ptr<video::IVideoDriver> driver(new attrtest::FakeDriver, false);
    boost::intrusive_ptr<video::ITexture> texture(new attrtest::FakeTexture("sky"), false);
    boost::intrusive_ptr<video::CLight> light(new video::CLight, false);
    auto* c = new CAttributes(driver.get());
    EXPECT_EQ(driver->getReferenceCount(), 2);
    c->addTexture("t", texture, false);
    c->addLight("l", light, false);
    EXPECT_EQ(driver->getReferenceCount(), 4);
    EXPECT_EQ(texture->getReferenceCount(), 2);
    EXPECT_EQ(c->getTexture("t"), texture);
    EXPECT_EQ(c->getLight("l"), light);
    EXPECT_EQ(c->getStringW("t"), L"<null>;sky");
    EXPECT_EQ(c->getString("l"), "light");
    c->setTextureAt(0, nullptr);
    EXPECT_EQ(texture->getReferenceCount(), 1);
    c->setLight("l", nullptr);
    EXPECT_EQ(light->ReferenceCount, 1u);
    c->drop();
    EXPECT_EQ(driver->getReferenceCount(), 1);
}

} // namespace

}  // namespace attribute_container_test
