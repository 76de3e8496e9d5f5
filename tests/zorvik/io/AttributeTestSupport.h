// Shared helpers of the attribute tests: canonical text of values, fakes for the video side.
#pragma once

#include "IAttribute.h"
#include "video/IVideoDriver.h"
#include "zorvik/video/DriverTestSupport.h"

#include <cstdio>
#include <string>

namespace attrtest {

using namespace zorvik;

// Turns attribute values into short canonical text, so that a test can compare one string whatever
// type it read. The overloads for vectors, boxes, planes, lines and matrices build on the scalar
// ones, and those come first because a template finds overloads for built-in types only when they
// are declared before it. Floats use %g, so values that agree in six significant digits give the
// same text. The fake driver and texture stand in for the video objects an attribute can hold.
inline std::string fmt(f32 v) {
    char b[32];
    std::snprintf(b, sizeof(b), "%g", static_cast<double>(v));
    return b;
}
inline std::string fmt(s32 v) { return std::to_string(v); }
inline std::string fmt(bool v) { return v ? "true" : "false"; }
inline std::string fmt(const core::stringc& s) { return "'" + std::string(s.c_str()) + "'"; }
inline std::string fmt(const core::stringw& s) {
    std::string out = "L'";
    for (wchar_t c : s) out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    return out + "'";
}
// Without this overload a character pointer would convert to bool and print as true. Null prints
// without quotes, which keeps it apart from '' for empty text.
inline std::string fmt(const c8* s) { return s ? fmt(core::stringc(s)) : "null"; }
inline std::string fmt(const video::SColor& c) {
    return "rgba(" + std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " +
           std::to_string(c.a) + ")";
}
inline std::string fmt(const video::SColorf& c) {
    return "(" + fmt(c.r) + " " + fmt(c.g) + " " + fmt(c.b) + " " + fmt(c.a) + ")";
}
template <typename T>
std::string fmt(const core::vector2d<T>& v) { return "(" + fmt(v.X) + " " + fmt(v.Y) + ")"; }
template <typename T>
std::string fmt(const core::vector3d<T>& v) { return "(" + fmt(v.X) + " " + fmt(v.Y) + " " + fmt(v.Z) + ")"; }
template <typename T>
std::string fmt(const core::vector4d<T>& v) {
    return "(" + fmt(v.X) + " " + fmt(v.Y) + " " + fmt(v.Z) + " " + fmt(v.W) + ")";
}
inline std::string fmt(const core::position2di& v) { return "(" + fmt(v.X) + " " + fmt(v.Y) + ")"; }
inline std::string fmt(const core::recti& r) {
    return "(" + fmt(r.UpperLeftCorner.X) + " " + fmt(r.UpperLeftCorner.Y) + " " + fmt(r.LowerRightCorner.X) + " " +
           fmt(r.LowerRightCorner.Y) + ")";
}
inline std::string fmt(const core::quaternion& q) {
    return "q(" + fmt(q.X) + " " + fmt(q.Y) + " " + fmt(q.Z) + " " + fmt(q.W) + ")";
}
inline std::string fmt(const core::aabbox3df& b) { return "box" + fmt(b.MinEdge) + fmt(b.MaxEdge); }
// The distance follows the normal directly, as in plane(0 1 0)-0, and %g keeps the sign of a zero.
inline std::string fmt(const core::plane3df& p) { return "plane" + fmt(p.Normal) + fmt(p.D); }
inline std::string fmt(const core::triangle3df& t) { return "tri" + fmt(t.pointA) + fmt(t.pointB) + fmt(t.pointC); }
inline std::string fmt(const core::line2df& l) { return "line" + fmt(l.start) + fmt(l.end); }
inline std::string fmt(const core::line3df& l) { return "line" + fmt(l.start) + fmt(l.end); }
// Every element, then "I" when the identity flag is set.
inline std::string fmt(const core::matrix4& m) {
    std::string out = "m(";
    for (u32 i = 0; i < 16; ++i) out += (i ? " " : "") + fmt(m[i]);
    // The flag is part of the text, so identity elements without the flag do not compare equal to
    // the same elements with it.
    return out + (m.getDefinitelyIdentityMatrix() ? ")I" : ")");
}

// A driver that only counts references.
class FakeDriver : public drivertest::CTestDriver {};

class FakeTexture : public video::CNullTexture {
public:
    explicit FakeTexture(const char* name) : CNullTexture(name, nullptr, video::STextureDesc()) {}
};

} // namespace attrtest
