// Attribute values: conversions, text forms and the interface defaults of every type.
#include "AttributeTestSupport.h"

#include "../../../zorvik/src/io/CAttributeImpl.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

// Everything below stays inside this file when unity builds join test files.
namespace attribute_value_test {

using namespace zorvik;
using namespace zorvik::io;
using attrtest::fmt;

namespace {

// Pins down how attribute values convert, how they read and write text, and how they hold
// references. A table of small functions covers single conversions: each function builds its own
// attribute, changes or reads it and returns text, and one loop compares that with the expected
// string. A second table creates attributes through the common interface to check type ids and
// names. The remaining tests cover what one string cannot show, such as buffer limits, whole
// pointers and reference counts. The literal list here has no separate count, so its closing null
// marks the end and must stay last.
const c8* const kLightTypes[] = {"Point", "Spot", nullptr};

// Reads four bytes through getBinary and shows them as hex pairs. The text "abc" gives "ab c0 00
// 00": the odd last digit becomes the high half of its byte, and the bytes without digits read as
// 0.
std::string binary4(const IAttribute& a) {
    // The start value differs from 0, so a byte that getBinary leaves untouched shows up as 55 and
    // cannot pass for a zero it wrote.
    u8 out[4] = {0x55, 0x55, 0x55, 0x55};
    a.getBinary(out, 4);
    // Four pairs and three spaces take 11 characters, 12 with the terminator.
    char b[16];
    std::snprintf(b, sizeof(b), "%02x %02x %02x %02x", out[0], out[1], out[2], out[3]);
    return b;
}

// One row of the conversion table. A row shares no attribute with another, so rows can be added,
// removed or reordered freely.
struct ValueCase {
    // Printed only when the comparison fails, so it should name the type and the rule by itself.
    const char* what;
    // Must return text that owns its characters, because the attribute it was read from is gone
    // once the function returns.
    std::function<std::string()> run;
    const char* expected;
};

// Each case builds a value, applies the operation and renders what it reads back.
const ValueCase kValueCases[] = {
    // int
    {"int 42 as wide text", [] { return fmt(CIntAttribute("a", 42, false).getStringW()); }, "L'42'"},
    {"int 42 as float", [] { return fmt(CIntAttribute("a", 42, false).getFloat()); }, "42"},
    {"int 42 as bool", [] { return fmt(CIntAttribute("a", 42, false).getBool()); }, "true"},
    {"int setFloat truncates toward zero", [] { CIntAttribute a("a", 42, false); a.setFloat(-2.7f); return fmt(a.getInt()); }, "-2"},
    {"int setString reads like atoi", [] { CIntAttribute a("a", 42, false); a.setString("  -12abc"); return fmt(a.getInt()); }, "-12"},
    {"int setString without digits gives 0", [] { CIntAttribute a("a", 42, false); a.setString("x1"); return fmt(a.getInt()); }, "0"},
    {"int setString null gives 0", [] { CIntAttribute a("a", 42, false); a.setString(static_cast<const c8*>(nullptr)); return fmt(a.getInt()); }, "0"},
    {"int wide setString narrows", [] { CIntAttribute a("a", 0, false); a.setString(L"77"); return fmt(a.getInt()); }, "77"},
    {"int ignores setBool", [] { CIntAttribute a("a", 42, false); a.setBool(true); return fmt(a.getInt()); }, "42"},
    {"int ignores setColor", [] { CIntAttribute a("a", 42, false); a.setColor(video::SColor(1, 2, 3, 4)); return fmt(a.getInt()); }, "42"},
    {"int setFloat saturates large values", [] { CIntAttribute a("a", 0, false); a.setFloat(1e20f); return fmt(a.getInt()); }, "2147483647"},
    {"int setFloat of NaN gives 0", [] { CIntAttribute a("a", 5, false); a.setFloat(std::numeric_limits<f32>::quiet_NaN()); return fmt(a.getInt()); }, "0"},
    // float
    {"float text with fraction and exponent", [] { CFloatAttribute a("a", 0, false); a.setString("1.5e3"); return fmt(a.getFloat()); }, "1500"},
    {"float exponent after an integer", [] { CFloatAttribute a("a", 0, false); a.setString("1e3"); return fmt(a.getFloat()); }, "1000"},
    {"float written with exponent reads back", [] { CFloatAttribute a("a", 0, false); a.setString(CFloatAttribute("b", 3.40282e38f, false).getString().c_str()); return fmt(a.getFloat()); }, "3.40282e+38"},
    {"float skips no white space", [] { CFloatAttribute a("a", 9, false); a.setString(" 2"); return fmt(a.getFloat()); }, "0"},
    {"float negative fraction", [] { CFloatAttribute a("a", 0, false); a.setString("-.5"); return fmt(a.getFloat()); }, "-0.5"},
    {"float as int truncates", [] { return fmt(CFloatAttribute("a", -2.7f, false).getInt()); }, "-2"},
    {"float 1000000 written with exponent", [] { return fmt(CFloatAttribute("a", 1000000.f, false).getString()); }, "'1e+06'"},
    {"float 0.1 written short", [] { return fmt(CFloatAttribute("a", 0.1f, false).getStringW()); }, "L'0.1'"},
    {"float setInt converts", [] { CFloatAttribute a("a", 0, false); a.setInt(-3); return fmt(a.getFloat()); }, "-3"},
    {"float 0 is false", [] { return fmt(CFloatAttribute("a", 0.f, false).getBool()); }, "false"},
    // bool
    {"bool text is case-sensitive", [] { CBoolAttribute a("a", true, false); a.setString("True"); return fmt(a.getBool()); }, "false"},
    {"bool exact true", [] { CBoolAttribute a("a", false, false); a.setString("true"); return fmt(a.getBool()); }, "true"},
    {"bool false written", [] { return fmt(CBoolAttribute("a", false, false).getString()); }, "'false'"},
    {"bool true as int", [] { return fmt(CBoolAttribute("a", true, false).getInt()); }, "1"},
    {"bool setFloat stores not-zero", [] { CBoolAttribute a("a", false, false); a.setFloat(0.25f); return fmt(a.getBool()); }, "true"},
    // string
    {"string TRUE reads as bool", [] { return fmt(CStringAttribute("a", "TRUE", false).getBool()); }, "true"},
    {"string reads int like atoi", [] { return fmt(CStringAttribute("a", "12abc", false).getInt()); }, "12"},
    {"string float skips no white space", [] { return fmt(CStringAttribute("a", " 3", false).getFloat()); }, "0"},
    {"string read as colour gives the default", [] { return fmt(CStringAttribute("a", "x", false).getColorf()); }, "(1 1 1 1)"},
    {"string read as colour bytes gives the default", [] { return fmt(CStringAttribute("a", "x", false).getColor()); }, "rgba(255 255 255 255)"},
    {"string read as quaternion gives the identity", [] { return fmt(CStringAttribute("a", "x", false).getQuaternion()); }, "q(0 0 0 1)"},
    {"string read as box gives the unit box", [] { return fmt(CStringAttribute("a", "x", false).getBBox()); }, "box(-1 -1 -1)(1 1 1)"},
    {"string read as plane gives the default", [] { return fmt(CStringAttribute("a", "x", false).getPlane()); }, "plane(0 1 0)-0"},
    {"string read as line3d gives the default", [] { return fmt(CStringAttribute("a", "x", false).getLine3d()); }, "line(0 0 0)(1 1 1)"},
    {"string setFloat stores the text", [] { CStringAttribute a("a", "", false); a.setFloat(0.5f); return fmt(a.getString()); }, "'0.5'"},
    {"wide string setInt stores wide text", [] { CStringAttribute a("a", L"", false); a.setInt(-7); return fmt(a.getStringW()); }, "L'-7'"},
    {"narrow storage widens signed bytes", [] { return std::to_string(static_cast<int>(CStringAttribute("a", "\xE9", false).getStringW()[0])); }, "-23"},
    {"wide storage narrows to the low byte", [] { return std::to_string(static_cast<int>(static_cast<u8>(CStringAttribute("a", L"\x1E9", false).getString()[0]))); }, "233"},
    {"narrow storage keeps narrowed wide text", [] { CStringAttribute a("a", "", false); a.setString(L"ab"); return fmt(a.getString()); }, "'ab'"},
    {"null wide text counts as empty", [] { CStringAttribute a("a", L"x", false); a.setString(static_cast<const wchar_t*>(nullptr)); return fmt(a.getStringW()); }, "L''"},
    // binary
    {"binary bytes as hex text", [] { const u8 b[] = {0x0A, 0xFF}; CBinaryAttribute a("a", b, 2, false); return fmt(a.getString()); }, "'0aff'"},
    {"binary odd digit count pads", [] { CStringAttribute a("a", "abc", false); return binary4(a); }, "ab c0 00 00"},
    {"binary upper-case digits count 0", [] { CStringAttribute a("a", "0AFF", false); return binary4(a); }, "00 00 00 00"},
    {"binary length 0 gives empty text", [] { CBinaryAttribute a("a", "x", 0, false); return fmt(a.getStringW()); }, "L''"},
    // enum
    {"enum literal found ignoring case", [] { CEnumAttribute a("a", "spot", kLightTypes, false); return fmt(a.getInt()); }, "1"},
    {"enum literal outside the list", [] { CEnumAttribute a("a", "Cone", kLightTypes, false); return fmt(a.getInt()) + " " + fmt(a.getBool()); }, "-1 true"},
    {"enum setInt out of range empties", [] { CEnumAttribute a("a", "Spot", kLightTypes, false); a.setInt(5); return fmt(a.getEnum()); }, "''"},
    {"enum setInt picks the entry", [] { CEnumAttribute a("a", "", kLightTypes, false); a.setInt(1); return fmt(a.getString()); }, "'Spot'"},
    {"enum setString is not checked", [] { CEnumAttribute a("a", "", kLightTypes, false); a.setString("Sun"); return fmt(a.getStringW()); }, "L'Sun'"},
    {"enum second setEnum repeats the list", [] { CEnumAttribute a("a", "Spot", kLightTypes, false); a.setEnum("Spot", kLightTypes); return std::to_string(a.getLiterals().size()); }, "4"},
    {"enum without list", [] { CEnumAttribute a("a", "Spot", nullptr, false); return fmt(a.getInt()); }, "-1"},
    // string arrays
    {"string array has no text", [] { CStringWArrayAttribute a("a", {L"x", L"y"}, false); return fmt(a.getStringW()) + fmt(a.getString()); }, "L''''"},
    {"string array ignores text", [] { CStringWArrayAttribute a("a", {L"x"}, false); a.setString("z"); return fmt(a.getArray()[0]); }, "L'x'"},
    // light
    {"light without a light: narrow text", [] { return fmt(CLightAttribute("a", nullptr, nullptr, false).getString()); }, "'light'"},
    {"light without a light: wide text", [] { return fmt(CLightAttribute("a", nullptr, nullptr, false).getStringW()); }, "L''"},
    {"light ignores text", [] { CLightAttribute a("a", nullptr, nullptr, false); a.setString("light"); return fmt(a.getBool()); }, "false"},
    // user pointer
    {"user pointer from hex text", [] { CUserPointerAttribute a("a", nullptr, false); a.setString("0x1f"); return fmt(a.getInt()); }, "31"},
    {"user pointer needs the prefix", [] { CUserPointerAttribute a("a", reinterpret_cast<void*>(7), false); a.setString("1f"); return fmt(a.getInt()); }, "7"},
    {"user pointer has no wide text", [] { return fmt(CUserPointerAttribute("a", reinterpret_cast<void*>(7), false).getStringW()); }, "L''"},
    // texture without driver or texture
    {"texture without texture has no text", [] { return fmt(CTextureAttribute("a", nullptr, nullptr, false).getString()); }, "''"},
    {"texture empty text holds none", [] { CTextureAttribute a("a", nullptr, nullptr, false); a.setString(""); return fmt(a.getBool()); }, "false"},

    // numbers: text scanning
    {"vector3d from a short text", [] { CVector3dAttribute a("a", {9, 9, 9}, false); a.setString("1, 2"); return fmt(a.getVector3d()); }, "(1 2 0)"},
    {"vector3d point skipped before a number", [] { CVector3dAttribute a("a", {}, false); a.setString(".5"); return fmt(a.getVector3d()); }, "(5 0 0)"},
    {"vector3d exponent without fraction", [] { CVector3dAttribute a("a", {}, false); a.setString("1e5, 2"); return fmt(a.getVector3d()); }, "(100000 2 0)"},
    {"vector3d written with exponents reads back", [] { CVector3dAttribute a("a", {}, false); a.setString("1e+06, -2.5e-05, 3"); return fmt(a.getVector3d()); }, "(1e+06 -2.5e-05 3)"},
    {"vector3d lone minus is -0", [] { CVector3dAttribute a("a", {}, false); a.setString("- x"); return fmt(a.getVector3d()); }, "(-0 0 0)"},
    {"vector3d extra numbers ignored", [] { CVector3dAttribute a("a", {}, false); a.setString("1 2 3 4"); return fmt(a.getString()); }, "'1, 2, 3'"},
    {"position truncates scanned numbers", [] { CPositionAttribute a("a", {}, false); a.setString("3.9, -3.9"); return fmt(a.getPosition()); }, "(3 -3)"},
    {"numbers wide text narrowed first", [] { CVector2dAttribute a("a", {}, false); a.setString(L"4;5"); return fmt(a.getVector2d()); }, "(4 5)"},
    // numbers: text form
    {"vector text form", [] { return fmt(CVector3dAttribute("a", {1, 0.5f, 2}, false).getString()); }, "'1, 0.5, 2'"},
    {"rect text form", [] { return fmt(CRectAttribute("a", {0, 0, 640, 480}, false).getStringW()); }, "L'0, 0, 640, 480'"},
    {"empty float list text", [] { return fmt(CNumbersAttribute("a", core::array<f32>(), false).getString()); }, "''"},
    // numbers: reading as other types
    {"rect of a position", [] { return fmt(CPositionAttribute("a", {3, 4}, false).getRect()); }, "(3 4 3 4)"},
    {"box of a line is not sorted", [] { return fmt(CLine3dAttribute("a", {1, 1, 1, 0, 0, 0}, false).getBBox()); }, "box(1 1 1)(0 0 0)"},
    {"colorf of a vector3d", [] { return fmt(CVector3dAttribute("a", {0.5f, 1, 2}, false).getColorf()); }, "(0.5 1 2 0)"},
    {"color of a colorf", [] { return fmt(CColorfAttribute("a", {1, 0.5f, 0, 1}, false).getColor()); }, "rgba(255 127 0 255)"},
    {"color bytes wrap without clamping", [] { return fmt(CColorfAttribute("a", {1.5f, 0, 0, 1}, false).getColor()); }, "rgba(126 0 0 255)"},
    {"colorf of int storage divides by 255", [] { return fmt(CVector4diAttribute("a", {255, 51, 0, 255}, false).getColorf()); }, "(1 0.2 0 1)"},
    {"quaternion of a vector3d", [] { return fmt(CVector3dAttribute("a", {1, 2, 3}, false).getQuaternion()); }, "q(1 2 3 0)"},
    {"plane of a vector3d", [] { return fmt(CVector3dAttribute("a", {1, 2, 3}, false).getPlane()); }, "plane(1 2 3)0"},
    {"triangle of a rect", [] { return fmt(CRectAttribute("a", {1, 2, 3, 4}, false).getTriangle()); }, "tri(1 2 3)(4 0 0)(0 0 0)"},
    {"numbers as int and float", [] { CVector2dAttribute a("a", {-2.5f, 1}, false); return fmt(a.getInt()) + " " + fmt(a.getFloat()); }, "-2 -2.5"},
    {"numbers bool looks at every component", [] { return fmt(CVector3dAttribute("a", {0, 0, 1}, false).getBool()); }, "true"},
    {"all-zero numbers are false", [] { return fmt(CVector3dAttribute("a", {0, 0, 0}, false).getBool()); }, "false"},
    {"numbers keep the enum default", [] { return fmt(CVector3dAttribute("a", {1, 2, 3}, false).getEnum()); }, "null"},
    {"int vector read as float vector", [] { return fmt(CVector2diAttribute("a", {7, -8}, false).getVector4d()); }, "(7 -8 0 0)"},
    {"int vector read as int vector", [] { return fmt(CVector3diAttribute("a", {7, -8, 9}, false).getVector3di()); }, "(7 -8 9)"},
    // numbers: matrices
    {"matrix of a vector3d", [] { return fmt(CVector3dAttribute("a", {1, 2, 3}, false).getMatrix()); }, "m(1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1)"},
    {"matrix of a vector4d", [] { return fmt(CVector4dAttribute("a", {1, 2, 3, 4}, false).getMatrix()); }, "m(1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 4)"},
    {"matrix of a vector2d is the identity", [] { return fmt(CVector2dAttribute("a", {5, 6}, false).getMatrix()); }, "m(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)I"},
    {"matrix of a vector3di is the identity", [] { return fmt(CVector3diAttribute("a", {5, 6, 7}, false).getMatrix()); }, "m(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)I"},
    {"matrix of a rect fills the first elements", [] { return fmt(CRectAttribute("a", {1, 2, 3, 4}, false).getMatrix()); }, "m(1 2 3 4 0 1 0 0 0 0 1 0 0 0 0 1)"},
    {"matrix of a quarter turn about z", [] { const core::matrix4 m = CQuaternionAttribute("a", {0, 0, 0.7071068f, 0.7071068f}, false).getMatrix(); return fmt(m[1]) + " " + fmt(m[4]) + " " + fmt(m[10]) + " " + fmt(m[15]) + fmt(m.getDefinitelyIdentityMatrix()); }, "-1 1 1 1false"},
    {"empty float list reads the identity with flag", [] { return fmt(CNumbersAttribute("a", core::array<f32>(), false).getMatrix()); }, "m(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)I"},
    {"quaternion of a matrix is normalised", [] { core::matrix4 m; m[0] = 2.f; return fmt(CMatrixAttribute("a", m, false).getQuaternion()); }, "q(0 0 0 1)"},
    // numbers: planes
    {"plane of a triangle", [] { return fmt(CTriangleAttribute("a", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false).getPlane()); }, "plane(0 0 -1)-0"},
    {"plane of a degenerate triangle", [] { return fmt(CTriangleAttribute("a", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, false).getPlane()); }, "plane(0 0 0)-0"},
    // numbers: writing from other types
    {"setVector2d on a vector4d zeroes the rest", [] { CVector4dAttribute a("a", {9, 9, 9, 9}, false); a.setVector2d({1, 2}); return fmt(a.getVector4d()); }, "(1 2 0 0)"},
    {"setMatrix keeps the count", [] { core::matrix4 m; m[1] = 5.f; CVector3dAttribute a("a", {}, false); a.setMatrix(m); return fmt(a.getString()); }, "'1, 5, 0'"},
    {"setFloat fills every component", [] { CVector3dAttribute a("a", {}, false); a.setFloat(2.5f); return fmt(a.getVector3d()); }, "(2.5 2.5 2.5)"},
    {"setFloat on int storage truncates", [] { CRectAttribute a("a", {}, false); a.setFloat(-2.5f); return fmt(a.getRect()); }, "(-2 -2 -2 -2)"},
    {"setBool is setInt", [] { CVector2dAttribute a("a", {}, false); a.setBool(true); return fmt(a.getVector2d()); }, "(1 1)"},
    {"setColorf on int storage scales", [] { CVector4diAttribute a("a", {}, false); a.setColorf({1, 0.5f, 0, 1}); return fmt(a.getString()); }, "'255, 127, 0, 255'"},
    {"setColor on float storage divides", [] { CVector2dAttribute a("a", {}, false); a.setColor(video::SColor(255, 51, 9, 9)); return fmt(a.getVector2d()); }, "(1 0.2)"},
    {"setDimension2d copies ints", [] { CVector3dAttribute a("a", {5, 5, 5}, false); a.setDimension2d({3, 4}); return fmt(a.getVector3d()); }, "(3 4 0)"},
    {"setPlane fills normal and distance", [] { CVector4dAttribute a("a", {}, false); a.setPlane({1, 2, 3, 4}); return fmt(a.getVector4d()); }, "(1 2 3 4)"},
    {"setVector3di on an int vector", [] { CVector3diAttribute a("a", {}, false); a.setVector3di({4, 5, 6}); return fmt(a.getString()); }, "'4, 5, 6'"},
    {"numbers ignore setUserPointer", [] { CVector2dAttribute a("a", {1, 2}, false); a.setUserPointer(&a); return fmt(a.getVector2d()); }, "(1 2)"},
    // colours
    {"color written as alpha-red-green-blue hex", [] { return fmt(CColorAttribute("a", video::SColor(255, 127, 0, 255), false).getString()); }, "'ffff7f00'"},
    {"color value from a colorf", [] { CColorAttribute a("a", {}, false); a.setColorf({1, 0.5f, 0, 1}); return fmt(a.getStringW()); }, "L'ffff7f00'"},
    {"color packs its bytes into an int", [] { return fmt(CColorAttribute("a", video::SColor(0x11, 0x22, 0x33, 0x44), false).getInt()); }, "857870660"},
    {"color unpacks an int", [] { CColorAttribute a("a", {}, false); a.setInt(0x33221144); return fmt(a.getColor()); }, "rgba(17 34 51 68)"},
    {"color read from hex text", [] { CColorAttribute a("a", {}, false); a.setString("80ff0000"); return fmt(a.getColor()); }, "rgba(255 0 0 128)"},
    {"color hex text accepts upper case", [] { CColorAttribute a("a", {}, false); a.setString("FF00FF00"); return fmt(a.getColor()); }, "rgba(0 255 0 255)"},
    {"color short hex text leaves channels 0", [] { CColorAttribute a("a", {1, 2, 3, 4}, false); a.setString("ff"); return fmt(a.getColor()); }, "rgba(0 0 0 255)"},
    {"color float is the packed value", [] { return fmt(CColorfAttribute("a", {0, 0, 0, 1}, false).getFloat()); }, "255"},
    {"colorf keeps the numbers text", [] { return fmt(CColorfAttribute("a", {1, 0.5f, 0, 1}, false).getString()); }, "'1, 0.5, 0, 1'"},
};

// Runs the whole table. Several rows rest on how components are placed: a vector3d of 1, 2, 3 read
// as a matrix lands in elements 12 to 14, a vector4d also fills element 15, and a rect fills
// elements 0 to 3 of an identity. Colour rows rest on truncation and wrapping: 0.5 times 255 is
// 127.5 and becomes 127, while 1.5 times 255 is 382.5, becomes 382 and keeps only its low byte,
// 126.
TEST(AttributeValue, ConversionsAndTextFormsFollowTheTypeRules) {
    // EXPECT lets the loop go on after a mismatch, so one run reports each failing row with its
    // description. The left side is a std::string, which makes this a comparison of contents and
    // not of pointers.
    for (const ValueCase& c : kValueCases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

// One row of the type table: a way to create an attribute and the identity it must report through
// the base interface.
struct TypeCase {
    // A plain function pointer is enough because the creating functions capture nothing. The
    // caller owns the one reference of the returned object and must drop it.
    IAttribute* (*make)();
    E_ATTRIBUTE_TYPE type;
    // Wide, because getTypeString is compared as wide text. The match is case-sensitive, as
    // "userPointer" shows.
    const wchar_t* name;
};

// Checks identity through IAttribute pointers, so it is the virtual answers that count. Most rows
// have a class of their own, but CNumbersAttribute appears twice: the element type of the array
// passed in decides whether it reports a float list or an int list.
TEST(AttributeValue, EveryClassReportsItsTypeIdAndName) {
    // Many rows pass null or empty values on purpose. Type id and name must not depend on an enum
    // list, a texture, a light or a driver being present.
    const TypeCase cases[] = {
        {[]() -> IAttribute* { return new CIntAttribute("a", 0, false); }, EAT_INT, L"int"},
        {[]() -> IAttribute* { return new CFloatAttribute("a", 0, false); }, EAT_FLOAT, L"float"},
        {[]() -> IAttribute* { return new CStringAttribute("a", "", false); }, EAT_STRING, L"string"},
        {[]() -> IAttribute* { return new CBoolAttribute("a", false, false); }, EAT_BOOL, L"bool"},
        {[]() -> IAttribute* { return new CEnumAttribute("a", "", nullptr, false); }, EAT_ENUM, L"enum"},
        {[]() -> IAttribute* { return new CColorAttribute("a", {}, false); }, EAT_COLOR, L"color"},
        {[]() -> IAttribute* { return new CColorfAttribute("a", {}, false); }, EAT_COLORF, L"colorf"},
        {[]() -> IAttribute* { return new CVector2dAttribute("a", {}, false); }, EAT_VECTOR2D, L"vector2d"},
        {[]() -> IAttribute* { return new CVector3dAttribute("a", {}, false); }, EAT_VECTOR3D, L"vector3d"},
        {[]() -> IAttribute* { return new CVector4dAttribute("a", {}, false); }, EAT_VECTOR4D, L"vector4d"},
        {[]() -> IAttribute* { return new CVector2diAttribute("a", {}, false); }, EAT_VECTOR2DI, L"vector2di"},
        {[]() -> IAttribute* { return new CVector3diAttribute("a", {}, false); }, EAT_VECTOR3DI, L"vector3di"},
        {[]() -> IAttribute* { return new CVector4diAttribute("a", {}, false); }, EAT_VECTOR4DI, L"vector4di"},
        {[]() -> IAttribute* { return new CPositionAttribute("a", {}, false); }, EAT_POSITION, L"position"},
        {[]() -> IAttribute* { return new CRectAttribute("a", {}, false); }, EAT_RECT, L"rect"},
        {[]() -> IAttribute* { return new CMatrixAttribute("a", {}, false); }, EAT_MATRIX, L"matrix"},
        {[]() -> IAttribute* { return new CQuaternionAttribute("a", {}, false); }, EAT_QUATERNION, L"quaternion"},
        {[]() -> IAttribute* { return new CBox3dAttribute("a", {}, false); }, EAT_BOX3D, L"box3d"},
        {[]() -> IAttribute* { return new CPlaneAttribute("a", {}, false); }, EAT_PLANE, L"plane"},
        {[]() -> IAttribute* { return new CTriangleAttribute("a", {}, false); }, EAT_TRIANGLE, L"triangle"},
        {[]() -> IAttribute* { return new CLine2dAttribute("a", {}, false); }, EAT_LINE2D, L"line2d"},
        {[]() -> IAttribute* { return new CLine3dAttribute("a", {}, false); }, EAT_LINE3D, L"line3d"},
        {[]() -> IAttribute* { return new CStringWArrayAttribute("a", {}, false); }, EAT_STRINGW_ARRAY, L"stringwarray"},
        {[]() -> IAttribute* { return new CNumbersAttribute("a", core::array<f32>{1}, false); }, EAT_FLOAT_LIST, L"floatlist"},
        {[]() -> IAttribute* { return new CNumbersAttribute("a", core::array<s32>{1}, false); }, EAT_INT_LIST, L"intlist"},
        {[]() -> IAttribute* { return new CBinaryAttribute("a", nullptr, 0, false); }, EAT_BINARY, L"binary"},
        {[]() -> IAttribute* { return new CTextureAttribute("a", nullptr, nullptr, false); }, EAT_TEXTURE, L"texture"},
        {[]() -> IAttribute* { return new CLightAttribute("a", nullptr, nullptr, false); }, EAT_LIGHT, L"light"},
        {[]() -> IAttribute* { return new CUserPointerAttribute("a", nullptr, false); }, EAT_USER_POINTER, L"userPointer"},
    };
    for (const TypeCase& c : cases) {
        IAttribute* a = c.make();
        EXPECT_EQ(a->getType(), c.type);
        // Compares the characters; EXPECT_EQ on two wide pointers would compare addresses.
        EXPECT_STREQ(a->getTypeString(), c.name);
        // A new attribute must start with exactly one reference, the one that the drop below gives
        // back.
        EXPECT_EQ(a->getReferenceCount(), 1);
        // Reached even when a check above fails, since EXPECT does not leave the function. With
        // ASSERT a mismatch would leak the attribute.
        a->drop();
    }
}

// The packed integer holds alpha in the lowest byte, then red, green and blue upwards. For red
// 0x11, green 0x22, blue 0x33 and alpha 0x44 that is 0x33221144, or 857870660. The text form has
// another order, alpha, red, green, blue, so the two must not be mixed up.
TEST(AttributeValue, ColourIntRoundTripKeepsEveryByte) {
    // The counter is unsigned so that the shifts below work on unsigned values; moving a set bit
    // into the sign bit of a signed int is best avoided.
    for (u32 byte = 0; byte < 256; ++byte) {
        // Each of the four positions runs through all 256 values during the loop. For byte 1 the
        // parts are 01, FE, 01 and 5B, which gives 0x5B01FE01. From byte 128 on the top bit is
        // set, so negative integers are covered as well.
        const s32 packed = static_cast<s32>(byte | (255 - byte) << 8 | byte << 16 | (byte ^ 0x5A) << 24);
        CColorAttribute a("c", {}, false);
        a.setInt(packed);
        // Any rounding or clamping of a channel between setInt and getInt would show up here as a
        // changed byte.
        EXPECT_EQ(a.getInt(), packed) << byte;
        // The second attribute takes its colour through the constructor, so this path is checked
        // apart from the packing of integers.
        CColorAttribute b("c", video::SColor(byte, byte, byte, byte), false);
        EXPECT_EQ(b.getColor(), video::SColor(byte, byte, byte, byte)) << byte;
    }
}

// Writes a pointer as text and reads it back into a second attribute. The text is lower-case hex
// with a 0x prefix; the table above shows that text without the prefix leaves the old pointer in
// place.
TEST(AttributeValue, UserPointerTextKeepsTheWholePointer) {
    // Only the address matters, as a real pointer value of full width. The int is never read
    // through the attribute.
    int target = 0;
    CUserPointerAttribute a("p", &target, false);
    // Holds the prefix, 16 digits for a 64-bit pointer and the terminator, 19 characters, with
    // room to spare. A buffer that is too small would cut the digits and break the read back
    // below.
    char text[64];
    a.getStringInto(text, sizeof(text));
    char expected[64];
    // Builds the expected text from the integer value because the output of %p differs between
    // platforms.
    std::snprintf(expected, sizeof(expected), "0x%" PRIxPTR, reinterpret_cast<std::uintptr_t>(&target));
    EXPECT_STREQ(text, expected);

    CUserPointerAttribute b("p", nullptr, false);
    // Starts from null, so a setString that did nothing could not pass the next check.
    b.setString(text);
    EXPECT_EQ(b.getUserPointer(), &target);
    // getInt keeps just the low 32 bits of the address. Going through u32 first spells out that
    // cut: 0x123456789abc would leave 0x56789abc.
    EXPECT_EQ(b.getInt(), static_cast<s32>(static_cast<u32>(reinterpret_cast<std::uintptr_t>(&target))));
    // The value below needs 45 bits, so it fits only where pointers have 8 bytes. It checks the
    // upper half even if the address of the local happens to be small.
    if (sizeof(void*) == 8) {
        b.setString("0x123456789abc");
        // The cast keeps this line compiling for 32-bit targets too, where the branch is not taken
        // but still has to build.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.getUserPointer()), static_cast<std::uintptr_t>(0x123456789abcULL));
    }
}

// The size passed to the buffer getters counts the terminator. Each step fills the buffer with a
// marker, calls the getter with a small size and checks that the marker behind that size survives.
TEST(AttributeValue, BufferGettersNeverWritePastTheGivenSize) {
    CUserPointerAttribute p("p", reinterpret_cast<void*>(0xabcdef), false);
    char buffer[8];
    std::memset(buffer, '#', sizeof(buffer));
    // The full text "0xabcdef" has 8 characters. With size 5 four of them fit, the terminator goes
    // to index 4, and index 5 must still hold the marker.
    p.getStringInto(buffer, 5);
    EXPECT_STREQ(buffer, "0xab");
    EXPECT_EQ(buffer[5], '#');

    std::memset(buffer, '#', sizeof(buffer));
    // With size 0 there is no room even for a terminator, so the first byte must stay as it was.
    p.getStringInto(buffer, 0);
    EXPECT_EQ(buffer[0], '#');

    // The false tells the pointer to take over the reference the new object starts with. Adding
    // another would leave the light with one reference too many and it would never be freed.
    boost::intrusive_ptr<video::CLight> light(new video::CLight, false);
    CLightAttribute l("l", light, nullptr, false);
    std::memset(buffer, '#', sizeof(buffer));
    // Size 3 leaves room for two characters and the terminator, so "light" is cut to "li".
    l.getStringInto(buffer, 3);
    EXPECT_STREQ(buffer, "li");
    EXPECT_EQ(buffer[3], '#');
    // After this the attribute holds no light and the buffer form must give empty text. That
    // differs from getString, which the table expects to give 'light' even without a light.
    l.setLight(nullptr);
    l.getStringInto(buffer, 8);
    EXPECT_STREQ(buffer, "");

    CTextureAttribute t("t", nullptr, nullptr, false);
    // The buffer already holds an empty string from the step before. Without refilling it, a
    // getter that wrote nothing would pass.
    std::memset(buffer, '#', sizeof(buffer));
    t.getStringInto(buffer, 8);
    EXPECT_STREQ(buffer, "");

    // Two hex digits make one byte. Asking for two bytes gives 0xFF and a 0 as padding, and the
    // third byte must keep its 9 because it lies outside the given size.
    CStringAttribute s("s", "ff", false);
    u8 bytes[3] = {9, 9, 9};
    s.getBinary(bytes, 2);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 9);
    // Length 0 must write nothing, not even padding, so the first byte keeps the value from the
    // call before.
    s.getBinary(bytes, 0);
    EXPECT_EQ(bytes[0], 0xFF);
}

// Shows that binary data and wide text are kept apart in an attribute created with wide text:
// setBinary leaves the wide text alone, and getBinary returns the stored bytes and does not parse
// "text".
TEST(AttributeValue, StringAttributeKeepsBinaryInItsNarrowText) {
    CStringAttribute wide("w", L"text", false);
    const u8 data[] = {1, 2};
    wide.setBinary(data, 2);
    EXPECT_EQ(wide.getStringW(), L"text");
    // Starts at zero, so the 1 and 2 expected below can come only from the call.
    u8 out[2] = {};
    wide.getBinary(out, 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
}

// Follows the reference counts through construction, replacement, clearing and destruction. Each
// object has one reference held by this test, so a count of 2 means the attribute holds exactly
// one of its own.
TEST(AttributeValue, TextureAndLightValuesHoldOneReference) {
    // All objects here are adopted without an extra reference, which makes 1 the base value for
    // the counts below.
    boost::intrusive_ptr<video::IVideoDriver> driver(new attrtest::FakeDriver, false);
    boost::intrusive_ptr<video::ITexture> first(new attrtest::FakeTexture("sky"), false);
    boost::intrusive_ptr<video::ITexture> second(new attrtest::FakeTexture("road"), false);
    {
        // Lives in an inner block so that its destructor runs before the counts are checked again.
        CTextureAttribute t("t", first, driver.get(), false);
        EXPECT_EQ(driver->getReferenceCount(), 2);
        EXPECT_EQ(first->getReferenceCount(), 2);
        EXPECT_TRUE(t.getBool());
        // Replacing the texture must give up the old one and take the new one: first goes from 2
        // back to 1 and second from 1 to 2.
        t.setTexture(second);
        EXPECT_EQ(first->getReferenceCount(), 1);
        EXPECT_EQ(second->getReferenceCount(), 2);
        EXPECT_EQ(t.getTexture(), second);
        // The manager keeps no file name for this texture.
        EXPECT_EQ(t.getString(), "<null>;road");
        // The wide form must carry the same two parts, file name and texture name, joined by a
        // semicolon.
        EXPECT_EQ(t.getStringW(), L"<null>;road");
        // Empty text clears the texture even though a driver is present; the table covers the same
        // rule without a driver.
        t.setString(L"");
        EXPECT_FALSE(t.getBool());
        // Clearing must also release the reference, not just make getBool return false.
        EXPECT_EQ(second->getReferenceCount(), 1);
    }
    // The attribute is destroyed by now, so the reference it took on the driver has to be back.
    EXPECT_EQ(driver->getReferenceCount(), 1);

    boost::intrusive_ptr<video::CLight> light(new video::CLight, false);
    {
        // Begins without a light, so the reference counted below comes from setLight and not from
        // the constructor.
        CLightAttribute l("l", nullptr, driver.get(), false);
        l.setLight(light);
        // The light exposes its count as an unsigned field, hence the u suffix; a signed literal
        // could bring a sign comparison warning.
        EXPECT_EQ(light->ReferenceCount, 2u);
        EXPECT_EQ(l.getStringW(), L"light");
        EXPECT_TRUE(l.getBool());
    }
    // The light was still set when the attribute went out of scope, so this checks release by the
    // destructor, while the texture above was released by a setter.
    EXPECT_EQ(light->ReferenceCount, 1u);
    EXPECT_EQ(driver->getReferenceCount(), 1);
}

// The element type and the count are fixed at construction. Writing converts into the existing
// elements: floats are truncated toward zero for int storage, missing values become 0 and surplus
// ones are dropped.
TEST(AttributeValue, NumberListsConvertThroughTheirArrays) {
    CNumbersAttribute ints("i", core::array<s32>{1, -2, 3}, false);
    // The extra parentheses keep the commas of the braced list from splitting the macro arguments.
    EXPECT_EQ(ints.getFloatArray(), (core::array<f32>{1.f, -2.f, 3.f}));
    EXPECT_EQ(ints.getString(), "1, -2, 3");
    // Two values go into three elements: -1.9 becomes -1, 2.9 becomes 2, and the old 3 is replaced
    // by 0.
    ints.setFloatArray({-1.9f, 2.9f});
    EXPECT_EQ(ints.getIntArray(), (core::array<s32>{-1, 2, 0}));
    // The pair fills the first two elements and the third reads 0, so the text still has three
    // numbers.
    ints.setIntPair(7, 8);
    EXPECT_EQ(ints.getString(), "7, 8, 0");
    // Writing floats must not have switched the storage to float.
    EXPECT_FALSE(ints.isFloat());
    EXPECT_EQ(ints.getCount(), 3u);

    CNumbersAttribute floats("f", core::array<f32>{2.5f, -0.5f}, false);
    // Reading as ints truncates without changing the storage: 2.5 gives 2 and -0.5 gives 0.
    EXPECT_EQ(floats.getIntArray(), (core::array<s32>{2, 0}));
    // Four values go into two elements, so 6 and 7 are dropped and the list does not grow.
    floats.setIntArray({4, 5, 6, 7});
    EXPECT_EQ(floats.getFloatArray(), (core::array<f32>{4.f, 5.f}));
    EXPECT_TRUE(floats.isNumbersAttribute());
    EXPECT_TRUE(floats.isFloat());
}

} // namespace

}  // namespace attribute_value_test
