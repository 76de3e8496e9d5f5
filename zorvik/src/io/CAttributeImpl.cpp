/*
 * Converts attribute values between the form they are stored in and the type a caller asks for.
 * The single-value classes each convert their own member, while the classes with several
 * components share one list of floats or ints in CNumbersAttribute. There a typed setter packs its
 * argument into a small array and hands it to copyFloats() or copyInts(), which clear the list and
 * store what fits, and a typed getter reads back through componentF() or componentI(). Those
 * helpers check the index and convert between the two storage kinds, so a value set as one type
 * can be read as another. The derived classes fix the count and the storage kind, and override
 * just the conversions where the plain component order would give the wrong meaning.
 */
#include "CAttributeImpl.h"

#include "zorvikConvert.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace zorvik::io {

namespace {

// Copies the text and a terminator into the buffer, cut to fit.
void copyInto(const core::stringc& text, c8* buffer, s32 bufferSize) {
    // A size of 1 still receives the terminator; below that there is no room even for it, so the
    // buffer is left untouched.
    if (!buffer || bufferSize < 1) return;
    // For "light" and a buffer of 4 this is min(5, 3) = 3, so the buffer gets "lig" and the
    // terminator at index 3.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(bufferSize) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// Reads the lower-case digits that setBinary() writes; any other character counts as 0.
u8 hexDigitValue(c8 c) {
    if (c >= '0' && c <= '9') return static_cast<u8>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<u8>(c - 'a' + 10);
    return 0;
}

} // namespace

s32 truncateToInt(f64 value) {
    // The checks must come before the cast, because casting NaN or an out-of-range floating value
    // to an integer is undefined behaviour.
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return INT_MAX;
    // The bound is one below INT_MIN because the cast drops the fraction: -2147483648.5 still
    // truncates to -2147483648, which fits.
    if (value <= -2147483649.0) return INT_MIN;
    return static_cast<s32>(value);
}

// Where long has 64 bits, "4294967297" (2^32 + 1) keeps its low 32 bits and gives 1.
s32 textToInt(const c8* text) {
    if (!text) return 0;
    // strtol saturates; keeping the low 32 bits matches atoi on the device.
    return static_cast<s32>(static_cast<u32>(std::strtol(text, nullptr, 10)));
}

// ---- interface defaults that need code ----

core::stringc IAttribute::getString() const { return core::stringw2stringc(getStringW().c_str()); }

// Narrows the text and passes it to the virtual narrow overload, so a type that overrides just
// that one also accepts wide text.
void IAttribute::setString(const wchar_t* text) { setString(core::stringw2stringc(text).c_str()); }

// ---- int, float, bool ----

core::stringc CIntAttribute::getString() const { return core::int2stringc(m_value); }
core::stringw CIntAttribute::getStringW() const { return core::int2stringw(m_value); }

core::stringc CFloatAttribute::getString() const { return core::float2stringc(m_value); }
core::stringw CFloatAttribute::getStringW() const { return core::float2stringw(m_value); }

// Null is parsed as an empty text, so parseFloat() is never given a null pointer.
void CFloatAttribute::setString(const c8* text) { core::parseFloat(text ? text : "", m_value); }

void CBoolAttribute::setString(const c8* text) { m_value = text && std::strcmp(text, "true") == 0; }

// ---- string and binary ----

CStringAttribute::CStringAttribute(const c8* name, const c8* value, bool flag) : IAttribute(name, flag), m_isWide(false) {
    // Relies on m_isWide being set in the initialiser list, since setString() uses it to choose
    // the member to fill.
    setString(value);
}

CStringAttribute::CStringAttribute(const c8* name, const wchar_t* value, bool flag)
    : IAttribute(name, flag), m_isWide(true) {
    setString(value);
}

// The stored form is returned as it is; the other form is converted anew on each call.
core::stringc CStringAttribute::getString() const {
    return m_isWide ? core::stringw2stringc(m_wide.c_str()) : m_narrow;
}

core::stringw CStringAttribute::getStringW() const {
    return m_isWide ? m_wide : core::stringc2stringw(m_narrow.c_str());
}

// Parses the narrow form whichever way the text is stored, so both kinds give the same number for
// the same digits.
f32 CStringAttribute::getFloat() const {
    f32 v = 0.f;
    core::parseFloat(getString().c_str(), v);
    return v;
}

// Ignores case, unlike CBoolAttribute::setString(): "TRUE" is true here and false there.
bool CStringAttribute::getBool() const { return strcasecmp(getString().c_str(), "true") == 0; }

// New text is converted to the form chosen at creation; setting a value never switches between
// narrow and wide.
void CStringAttribute::setString(const c8* text) {
    if (m_isWide) m_wide = core::stringc2stringw(text);
    else m_narrow = text ? text : "";
}

void CStringAttribute::setString(const wchar_t* text) {
    if (m_isWide) m_wide = text ? text : L"";
    else m_narrow = core::stringw2stringc(text);
}

void CStringAttribute::setInt(s32 intValue) {
    if (m_isWide) m_wide = core::int2stringw(intValue);
    else m_narrow = core::int2stringc(intValue);
}

void CStringAttribute::setFloat(f32 floatValue) {
    if (m_isWide) m_wide = core::float2stringw(floatValue);
    else m_narrow = core::float2stringc(floatValue);
}

// Writes two digits per byte, high half first, so the bytes 0x1F 0xA0 become "1fa0". The old text
// is cleared before the input is checked, so null data or a length below 1 leaves it empty.
void CStringAttribute::setBinary(const void* data, s32 length) {
    static const c8 kDigits[] = "0123456789abcdef";
    m_narrow.clear();
    if (!data || length <= 0) return;
    const u8* bytes = static_cast<const u8*>(data);
    m_narrow.reserve(static_cast<std::size_t>(length) * 2);
    for (s32 i = 0; i < length; ++i) {
        m_narrow.push_back(kDigits[bytes[i] >> 4]);
        m_narrow.push_back(kDigits[bytes[i] & 0x0F]);
    }
}

void CStringAttribute::getBinary(void* outData, s32 maxLength) const {
    if (!outData || maxLength < 1) return;
    u8* out = static_cast<u8*>(outData);
    // Clearing the whole buffer first makes the bytes past the stored data read as 0: "1fa0" read
    // with maxLength 4 gives 1F A0 00 00.
    std::memset(out, 0, static_cast<std::size_t>(maxLength));
    std::size_t p = 0;
    for (s32 i = 0; i < maxLength && p < m_narrow.size(); ++i, p += 2) {
        const u8 high = hexDigitValue(m_narrow[p]);
        // A last digit without a partner is the high half of its byte, so "1f3" gives 1F 30.
        const u8 low = p + 1 < m_narrow.size() ? hexDigitValue(m_narrow[p + 1]) : 0;
        out[i] = static_cast<u8>(high * 16 + low);
    }
}

// The cast is needed because a bare nullptr fits the narrow and the wide constructor equally well.
// It picks the narrow one, so the hex digits end up in the text that getString() returns.
CBinaryAttribute::CBinaryAttribute(const c8* name, const void* data, s32 length, bool flag)
    : CStringAttribute(name, static_cast<const c8*>(nullptr), flag) {
    setBinary(data, length);
}

// ---- enum ----

CEnumAttribute::CEnumAttribute(const c8* name, const c8* literal, const c8* const* literals, bool flag)
    : IAttribute(name, flag) {
    setEnum(literal, literals);
}

// Searches the list on each call; when entries are equal apart from case, the first position wins.
s32 CEnumAttribute::getInt() const {
    for (std::size_t i = 0; i < m_literals.size(); ++i)
        if (strcasecmp(m_literals[i].c_str(), m_literal.c_str()) == 0) return static_cast<s32>(i);
    return -1;
}

core::stringw CEnumAttribute::getStringW() const { return core::stringc2stringw(m_literal.c_str()); }

// An index outside the list clears the literal instead of keeping the old one; getInt() then gives
// -1 unless the list itself holds an empty entry.
void CEnumAttribute::setInt(s32 intValue) {
    if (intValue >= 0 && static_cast<std::size_t>(intValue) < m_literals.size()) m_literal = m_literals[intValue];
    else m_literal.clear();
}

void CEnumAttribute::setEnum(const c8* enumValue, const c8* const* enumerationLiterals) {
    // A null list leaves the known entries alone, so the call then changes just the literal.
    if (enumerationLiterals) {
        std::size_t n = 0;
        while (enumerationLiterals[n]) ++n;
        // The input ends at its first null pointer and is counted beforehand, so the array grows
        // at most once.
        m_literals.reserve(m_literals.size() + n);
        for (std::size_t i = 0; i < n; ++i) m_literals.emplace_back(enumerationLiterals[i]);
    }
    // The literal isn't checked against the list. One that isn't in it is kept as text, and
    // getInt() reports -1 for it.
    setString(enumValue);
}

// ---- texture, light, user pointer ----

core::stringc CTextureAttribute::getString() const {
    if (!m_texture || !m_driver) return core::stringc();
    return video::getQualifiedTextureName(m_texture.get(), m_driver.get());
}

core::stringw CTextureAttribute::getStringW() const {
    if (!m_texture) return core::stringw();
    return core::stringc2stringw(getString().c_str());
}

void CTextureAttribute::setString(const c8* text) {
    // Null and empty text are handled before the lookup, so clearing the value needs no driver.
    if (!text || !*text) {
        setTexture(nullptr);
        return;
    }
    // Whatever the lookup returns replaces the held texture, so a null result clears it.
    setTexture(video::getTextureFromQualifiedName(core::stringc(text), m_driver.get()));
}

void CTextureAttribute::getStringInto(c8* buffer, s32 bufferSize) const { copyInto(getString(), buffer, bufferSize); }

void CLightAttribute::getStringInto(c8* buffer, s32 bufferSize) const {
    copyInto(m_light ? core::stringc("light") : core::stringc(), buffer, bufferSize);
}

// Going through unsigned types keeps the low bits unchanged: with 64-bit pointers 0x123456789
// gives 0x23456789. The pointer can't be rebuilt from this number.
s32 CUserPointerAttribute::getInt() const {
    return static_cast<s32>(static_cast<u32>(reinterpret_cast<std::uintptr_t>(m_value)));
}

void CUserPointerAttribute::setString(const c8* text) {
    std::uintptr_t v = 0;
    // The number is read into v first, so m_value is written only after a successful match.
    if (text && std::sscanf(text, "0x%" SCNxPTR, &v) == 1) m_value = reinterpret_cast<void*>(v);
}

void CUserPointerAttribute::getStringInto(c8* buffer, s32 bufferSize) const {
    // Room for "0x", two digits for each byte of the pointer and the terminator: 2 + 16 + 1 = 19
    // with 8-byte pointers.
    c8 text[2 + 2 * sizeof(void*) + 1];
    std::snprintf(text, sizeof(text), "0x%" PRIxPTR, reinterpret_cast<std::uintptr_t>(m_value));
    copyInto(core::stringc(text), buffer, bufferSize);
}

// ---- numbers ----

CNumbersAttribute::CNumbersAttribute(const c8* name, u32 count, bool isFloat, bool flag)
    : IAttribute(name, flag), m_count(count), m_isFloat(isFloat) {
    if (m_isFloat) m_valueF.assign(count, 0.f);
    else m_valueI.assign(count, 0);
}

CNumbersAttribute::CNumbersAttribute(const c8* name, const core::array<f32>& values, bool flag)
    : IAttribute(name, flag), m_valueF(values), m_count(static_cast<u32>(values.size())), m_isFloat(true) {}

CNumbersAttribute::CNumbersAttribute(const c8* name, const core::array<s32>& values, bool flag)
    : IAttribute(name, flag), m_valueI(values), m_count(static_cast<u32>(values.size())), m_isFloat(false) {}

// The index check is what lets the typed getters ask for a fixed number of components from a list
// of any length, even an empty one.
f32 CNumbersAttribute::componentF(u32 i) const {
    if (i >= m_count) return 0.f;
    return m_isFloat ? m_valueF[i] : static_cast<f32>(m_valueI[i]);
}

s32 CNumbersAttribute::componentI(u32 i) const {
    if (i >= m_count) return 0;
    return m_isFloat ? truncateToInt(m_valueF[i]) : m_valueI[i];
}

void CNumbersAttribute::putF(u32 i, f32 v) {
    if (i >= m_count) return;
    if (m_isFloat) m_valueF[i] = v;
    else m_valueI[i] = truncateToInt(v);
}

void CNumbersAttribute::putI(u32 i, s32 v) {
    if (i >= m_count) return;
    if (m_isFloat) m_valueF[i] = static_cast<f32>(v);
    else m_valueI[i] = v;
}

// Clears just the array in use. The other one is scratch that is refilled before it is returned,
// so it needs no clearing.
void CNumbersAttribute::zero() {
    if (m_isFloat) std::fill(m_valueF.begin(), m_valueF.end(), 0.f);
    else std::fill(m_valueI.begin(), m_valueI.end(), 0);
}

// The list is cleared first so that no old component survives a shorter value: {5, 6} on a list of
// four gives 5, 6, 0, 0. On a list of one, just the 5 is kept.
void CNumbersAttribute::copyFloats(const f32* values, u32 n) {
    zero();
    for (u32 i = 0; i < n && i < m_count; ++i) putF(i, values[i]);
}

// Works like copyFloats(); putI() converts when the list stores floats.
void CNumbersAttribute::copyInts(const s32* values, u32 n) {
    zero();
    for (u32 i = 0; i < n && i < m_count; ++i) putI(i, values[i]);
}

s32 CNumbersAttribute::getInt() const { return componentI(0); }
f32 CNumbersAttribute::getFloat() const { return componentF(0); }

// Tests the stored numbers without converting them, and looks at the whole list: {0, 0.5} is true,
// although getInt() gives 0 for it.
bool CNumbersAttribute::getBool() const {
    for (u32 i = 0; i < m_count; ++i)
        if (m_isFloat ? m_valueF[i] != 0.f : m_valueI[i] != 0) return true;
    return false;
}

// Float storage is taken as channels from 0 to 1 and int storage as channels from 0 to 255, so the
// int 51 reads as 51 / 255 = 0.2. Components the list doesn't have read as 0, alpha included.
video::SColorf CNumbersAttribute::getColorf() const {
    f32 c[4];
    for (u32 i = 0; i < 4; ++i)
        c[i] = m_isFloat ? componentF(i) : static_cast<f32>(componentI(i) / 255.0);
    return video::SColorf(c[0], c[1], c[2], c[3]);
}

video::SColor CNumbersAttribute::getColor() const {
    const video::SColorf f = getColorf();
    // Drops the fraction and keeps the low 8 bits without clamping: 0.5 gives 127, while 2.0 gives
    // 510 & 0xFF = 254.
    const auto channel = [](f32 v) { return static_cast<u32>(truncateToInt(v * 255.0)) & 0xFF; };
    return video::SColor(channel(f.r), channel(f.g), channel(f.b), channel(f.a));
}

// Joins the components as "1, 2, 3". The separator holds neither a digit nor a minus sign, so
// setString() skips over it when reading the text back.
core::stringc CNumbersAttribute::getString() const {
    core::stringc text;
    for (u32 i = 0; i < m_count; ++i) {
        if (i) text += ", ";
        text += m_isFloat ? core::float2stringc(m_valueF[i]) : core::int2stringc(m_valueI[i]);
    }
    return text;
}

core::stringw CNumbersAttribute::getStringW() const { return core::stringc2stringw(getString().c_str()); }

core::vector2df CNumbersAttribute::getVector2d() const { return {componentF(0), componentF(1)}; }
core::vector3df CNumbersAttribute::getVector3d() const { return {componentF(0), componentF(1), componentF(2)}; }
core::vector4df CNumbersAttribute::getVector4d() const {
    return {componentF(0), componentF(1), componentF(2), componentF(3)};
}
core::vector2di CNumbersAttribute::getVector2di() const { return {componentI(0), componentI(1)}; }
core::vector3di CNumbersAttribute::getVector3di() const { return {componentI(0), componentI(1), componentI(2)}; }
core::vector4di CNumbersAttribute::getVector4di() const {
    return {componentI(0), componentI(1), componentI(2), componentI(3)};
}
core::position2di CNumbersAttribute::getPosition() const { return {componentI(0), componentI(1)}; }

// The list {3, 4} gives the corners (3, 4) and (3, 4); {3, 4, 9} gives (3, 4) and (9, 4).
core::recti CNumbersAttribute::getRect() const {
    // A point reads as the rectangle from the point to itself.
    return {componentI(0), componentI(1), componentI(m_count >= 3 ? 2 : 0), componentI(m_count >= 4 ? 3 : 1)};
}

core::quaternion CNumbersAttribute::getQuaternion() const {
    return {componentF(0), componentF(1), componentF(2), componentF(3)};
}

// Entries past the count keep the values of a default-constructed matrix, not 0 as in the other
// typed getters.
core::matrix4 CNumbersAttribute::getMatrix() const {
    core::matrix4 m;
    for (u32 i = 0; i < m_count && i < 16; ++i) m[i] = componentF(i);
    // The entries were just overwritten, so the matrix must not go on claiming to be the identity.
    // An empty list wrote nothing and keeps the flag as it was.
    if (m_count >= 1) m.setDefinitelyIdentityMatrix(false);
    return m;
}

// Three components per corner in the order A, B, C, which is the order setTriangle() writes; the
// two must change together.
core::triangle3df CNumbersAttribute::getTriangle() const {
    return {{componentF(0), componentF(1), componentF(2)},
            {componentF(3), componentF(4), componentF(5)},
            {componentF(6), componentF(7), componentF(8)}};
}

core::line2df CNumbersAttribute::getLine2d() const {
    return {componentF(0), componentF(1), componentF(2), componentF(3)};
}

core::line3df CNumbersAttribute::getLine3d() const {
    return {componentF(0), componentF(1), componentF(2), componentF(3), componentF(4), componentF(5)};
}

// The minimum edge comes first and the maximum edge second, matching setBBox().
core::aabbox3df CNumbersAttribute::getBBox() const {
    return {componentF(0), componentF(1), componentF(2), componentF(3), componentF(4), componentF(5)};
}

core::plane3df CNumbersAttribute::getPlane() const {
    return {componentF(0), componentF(1), componentF(2), componentF(3)};
}

void CNumbersAttribute::setInt(s32 intValue) {
    for (u32 i = 0; i < m_count; ++i) putI(i, intValue);
}

void CNumbersAttribute::setFloat(f32 floatValue) {
    for (u32 i = 0; i < m_count; ++i) putF(i, floatValue);
}

// Skips to the next digit or minus sign, parses a number there and goes on from where parseFloat()
// stopped, so "x=1.5 y=-2" gives 1.5 and -2. Components without a number in the text stay 0, and
// surplus numbers are ignored.
void CNumbersAttribute::setString(const c8* text) {
    zero();
    const c8* p = text ? text : "";
    for (u32 j = 0; j < m_count && *p; ++j) {
        while (*p && *p != '-' && (*p < '0' || *p > '9')) ++p;
        if (!*p) break;
        f32 v = 0.f;
        p = core::parseFloat(p, v);
        // Int lists pass through an f32 here too, so whole numbers beyond 2^24 can be rounded.
        putF(j, v);
    }
}

// The reverse of getColorf(): float storage takes the channels as they are, int storage scales
// them to 255, so 0.5 is stored as 127. A list of three keeps red, green and blue and drops alpha.
void CNumbersAttribute::setColorf(const video::SColorf& color) {
    const f32 c[4] = {color.r, color.g, color.b, color.a};
    zero();
    for (u32 i = 0; i < 4 && i < m_count; ++i) {
        if (m_isFloat) m_valueF[i] = c[i];
        else m_valueI[i] = truncateToInt(c[i] * 255.0);
    }
}

// Byte channels go unchanged into int storage and are divided by 255 for float storage, so that
// both setters leave the list on the same scale.
void CNumbersAttribute::setColor(const video::SColor& color) {
    const u8 c[4] = {color.r, color.g, color.b, color.a};
    zero();
    for (u32 i = 0; i < 4 && i < m_count; ++i) {
        if (m_isFloat) m_valueF[i] = static_cast<f32>(c[i] / 255.0);
        else m_valueI[i] = c[i];
    }
}

void CNumbersAttribute::setVector2d(const core::vector2df& v) {
    const f32 c[] = {v.X, v.Y};
    copyFloats(c, 2);
}

void CNumbersAttribute::setVector3d(const core::vector3df& v) {
    const f32 c[] = {v.X, v.Y, v.Z};
    copyFloats(c, 3);
}

void CNumbersAttribute::setVector4d(const core::vector4df& v) {
    const f32 c[] = {v.X, v.Y, v.Z, v.W};
    copyFloats(c, 4);
}

void CNumbersAttribute::setVector2di(const core::vector2di& v) {
    const s32 c[] = {v.X, v.Y};
    copyInts(c, 2);
}

void CNumbersAttribute::setVector3di(const core::vector3di& v) {
    const s32 c[] = {v.X, v.Y, v.Z};
    copyInts(c, 3);
}

void CNumbersAttribute::setVector4di(const core::vector4di& v) {
    const s32 c[] = {v.X, v.Y, v.Z, v.W};
    copyInts(c, 4);
}

void CNumbersAttribute::setPosition(const core::position2di& v) {
    const s32 c[] = {v.X, v.Y};
    copyInts(c, 2);
}

// Upper-left corner first, then lower-right, the order getRect() expects.
void CNumbersAttribute::setRect(const core::recti& v) {
    const s32 c[] = {v.UpperLeftCorner.X, v.UpperLeftCorner.Y, v.LowerRightCorner.X, v.LowerRightCorner.Y};
    copyInts(c, 4);
}

void CNumbersAttribute::setQuaternion(const core::quaternion& v) {
    const f32 c[] = {v.X, v.Y, v.Z, v.W};
    copyFloats(c, 4);
}

// Offers all 16 entries; a shorter list keeps the leading ones.
void CNumbersAttribute::setMatrix(const core::matrix4& v) { copyFloats(v.pointer(), 16); }

void CNumbersAttribute::setTriangle(const core::triangle3df& v) {
    const f32 c[] = {v.pointA.X, v.pointA.Y, v.pointA.Z, v.pointB.X, v.pointB.Y,
                     v.pointB.Z, v.pointC.X, v.pointC.Y, v.pointC.Z};
    copyFloats(c, 9);
}

void CNumbersAttribute::setLine2d(const core::line2df& v) {
    const f32 c[] = {v.start.X, v.start.Y, v.end.X, v.end.Y};
    copyFloats(c, 4);
}

void CNumbersAttribute::setLine2di(const core::line2di& v) {
    const s32 c[] = {v.start.X, v.start.Y, v.end.X, v.end.Y};
    copyInts(c, 4);
}

void CNumbersAttribute::setLine3d(const core::line3df& v) {
    const f32 c[] = {v.start.X, v.start.Y, v.start.Z, v.end.X, v.end.Y, v.end.Z};
    copyFloats(c, 6);
}

// Width goes to component 0 and height to component 1, so the size reads back through
// getVector2di() as X and Y.
void CNumbersAttribute::setDimension2d(const core::dimension2di& v) {
    const s32 c[] = {v.Width, v.Height};
    copyInts(c, 2);
}

void CNumbersAttribute::setBBox(const core::aabbox3df& v) {
    const f32 c[] = {v.MinEdge.X, v.MinEdge.Y, v.MinEdge.Z, v.MaxEdge.X, v.MaxEdge.Y, v.MaxEdge.Z};
    copyFloats(c, 6);
}

// The normal fills components 0 to 2 and D component 3, as getPlane() reads them.
void CNumbersAttribute::setPlane(const core::plane3df& v) {
    const f32 c[] = {v.Normal.X, v.Normal.Y, v.Normal.Z, v.D};
    copyFloats(c, 4);
}

// With int storage m_valueF serves as scratch and is rebuilt on each call, which is why this
// getter isn't const. The caller receives a copy, so changing the result doesn't change the
// attribute.
core::array<f32> CNumbersAttribute::getFloatArray() {
    if (!m_isFloat) {
        m_valueF.resize(m_count);
        for (u32 i = 0; i < m_count; ++i) m_valueF[i] = static_cast<f32>(m_valueI[i]);
    }
    return m_valueF;
}

core::array<s32> CNumbersAttribute::getIntArray() {
    if (m_isFloat) {
        m_valueI.resize(m_count);
        for (u32 i = 0; i < m_count; ++i) m_valueI[i] = truncateToInt(m_valueF[i]);
    }
    return m_valueI;
}

// The array never resizes the list: five values given to an attribute of three keep the first
// three.
void CNumbersAttribute::setFloatArray(const core::array<f32>& values) {
    copyFloats(values.data(), static_cast<u32>(std::min<std::size_t>(values.size(), m_count)));
}

void CNumbersAttribute::setIntArray(const core::array<s32>& values) {
    copyInts(values.data(), static_cast<u32>(std::min<std::size_t>(values.size(), m_count)));
}

// ---- colours ----

CColorfAttribute::CColorfAttribute(const c8* name, const video::SColorf& value, bool flag)
    : CNumbersAttribute(name, 4, true, flag) {
    setColorf(value);
}

// Opaque red, with red and alpha 255, packs to 255 | 255 << 8 = 65535. The channels are widened to
// u32 before shifting, because a blue of 128 or more shifted by 24 doesn't fit a signed int.
s32 CColorfAttribute::getInt() const {
    const video::SColor c = getColor();
    const u32 packed = static_cast<u32>(c.a) | static_cast<u32>(c.r) << 8 | static_cast<u32>(c.g) << 16 |
                       static_cast<u32>(c.b) << 24;
    return static_cast<s32>(packed);
}

// Read as unsigned first, so a blue of 128 or more doesn't make the result negative.
f32 CColorfAttribute::getFloat() const { return static_cast<f32>(static_cast<u32>(getInt())); }

// Undoes the packing of getInt(): 0x03020104 takes red from 1, green from 2, blue from 3 and alpha
// from 4, each scaled by kInv255.
void CColorfAttribute::setInt(s32 intValue) {
    const u32 v = static_cast<u32>(intValue);
    putF(0, ((v >> 8) & 0xFF) * video::kInv255);
    putF(1, ((v >> 16) & 0xFF) * video::kInv255);
    putF(2, ((v >> 24) & 0xFF) * video::kInv255);
    putF(3, (v & 0xFF) * video::kInv255);
}

// The protected base constructor supplies four zero floats, which are then filled from the bytes.
CColorAttribute::CColorAttribute(const c8* name, const video::SColor& value, bool flag) : CColorfAttribute(name, flag) {
    putF(0, value.r * video::kInv255);
    putF(1, value.g * video::kInv255);
    putF(2, value.b * video::kInv255);
    putF(3, value.a * video::kInv255);
}

core::stringc CColorAttribute::getString() const {
    const video::SColor c = getColor();
    // Eight digits and the terminator. The zero padding in the format keeps each channel two
    // digits wide, which setString() depends on; opaque red prints as "ffff0000".
    c8 text[9];
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", c.getAlpha(), c.getRed(), c.getGreen(), c.getBlue());
    return core::stringc(text);
}

core::stringw CColorAttribute::getStringW() const { return core::stringc2stringw(getString().c_str()); }

// Channels the text doesn't reach stay 0: "80ff" gives alpha 128, red 255, and green and blue 0.
// Null text sets all four to 0.
void CColorAttribute::setString(const c8* text) {
    unsigned a = 0, r = 0, g = 0, b = 0;
    if (text) std::sscanf(text, "%02x%02x%02x%02x", &a, &r, &g, &b);
    setColor(video::SColor(r, g, b, a));
}

// ---- the other numbers types ----

CVector2dAttribute::CVector2dAttribute(const c8* name, const core::vector2df& value, bool flag)
    : CNumbersAttribute(name, 2, true, flag) {
    // The base constructor has to create the components first, because the setter drops values
    // that have no component to go to. The same holds for the constructors below.
    CNumbersAttribute::setVector2d(value);
}

CVector3dAttribute::CVector3dAttribute(const c8* name, const core::vector3df& value, bool flag)
    : CNumbersAttribute(name, 3, true, flag) {
    CNumbersAttribute::setVector3d(value);
}

// The base version would put the three numbers in entries 0 to 2. Here they go to entries 12 to
// 14, and the rest stay as default-constructed.
core::matrix4 CVector3dAttribute::getMatrix() const {
    core::matrix4 m;
    m[12] = componentF(0);
    m[13] = componentF(1);
    m[14] = componentF(2);
    return m;
}

CVector4dAttribute::CVector4dAttribute(const c8* name, const core::vector4df& value, bool flag)
    : CNumbersAttribute(name, 4, true, flag) {
    CNumbersAttribute::setVector4d(value);
}

// Places X, Y and Z as CVector3dAttribute does, and also replaces entry 15 with W.
core::matrix4 CVector4dAttribute::getMatrix() const {
    core::matrix4 m;
    m[12] = componentF(0);
    m[13] = componentF(1);
    m[14] = componentF(2);
    m[15] = componentF(3);
    return m;
}

CVector2diAttribute::CVector2diAttribute(const c8* name, const core::vector2di& value, bool flag)
    : CNumbersAttribute(name, 2, false, flag) {
    CNumbersAttribute::setVector2di(value);
}

CVector3diAttribute::CVector3diAttribute(const c8* name, const core::vector3di& value, bool flag)
    : CNumbersAttribute(name, 3, false, flag) {
    CNumbersAttribute::setVector3di(value);
}

CVector4diAttribute::CVector4diAttribute(const c8* name, const core::vector4di& value, bool flag)
    : CNumbersAttribute(name, 4, false, flag) {
    CNumbersAttribute::setVector4di(value);
}

CPositionAttribute::CPositionAttribute(const c8* name, const core::position2di& value, bool flag)
    : CNumbersAttribute(name, 2, false, flag) {
    CNumbersAttribute::setPosition(value);
}

CRectAttribute::CRectAttribute(const c8* name, const core::recti& value, bool flag)
    : CNumbersAttribute(name, 4, false, flag) {
    CNumbersAttribute::setRect(value);
}

CMatrixAttribute::CMatrixAttribute(const c8* name, const core::matrix4& value, bool flag)
    : CNumbersAttribute(name, 16, true, flag) {
    CNumbersAttribute::setMatrix(value);
}

// Converts all 16 entries; the base version would take the first four as X, Y, Z and W.
core::quaternion CMatrixAttribute::getQuaternion() const {
    core::quaternion q;
    q.setFromMatrix(getMatrix());
    return q;
}

CQuaternionAttribute::CQuaternionAttribute(const c8* name, const core::quaternion& value, bool flag)
    : CNumbersAttribute(name, 4, true, flag) {
    CNumbersAttribute::setQuaternion(value);
}

// The formulas describe a rotation only for a quaternion of length 1, and the components are used
// as stored, without normalising. For 0, 0, 0, 1 the diagonal is 1 and the rest 0; for z = w =
// 0.7071 and x = y = 0, entries 0 and 5 come to about 0, entry 1 to about -1 and entry 4 to about
// 1.
core::matrix4 CQuaternionAttribute::getMatrix() const {
    const core::quaternion q = getQuaternion();
    const f32 x = q.X, y = q.Y, z = q.Z, w = q.W;
    core::matrix4 m;
    m[0] = 1.f - 2.f * y * y - 2.f * z * z;
    m[1] = 2.f * x * y - 2.f * z * w;
    m[2] = 2.f * x * z + 2.f * y * w;
    m[3] = 0.f;
    m[4] = 2.f * x * y + 2.f * z * w;
    m[5] = 1.f - 2.f * x * x - 2.f * z * z;
    m[6] = 2.f * y * z - 2.f * x * w;
    m[7] = 0.f;
    m[8] = 2.f * x * z - 2.f * y * w;
    m[9] = 2.f * y * z + 2.f * x * w;
    m[10] = 1.f - 2.f * x * x - 2.f * y * y;
    m[11] = 0.f;
    m[12] = m[13] = m[14] = 0.f;
    m[15] = 1.f;
    // Cleared without looking at the entries, even when they do form the identity.
    m.setDefinitelyIdentityMatrix(false);
    return m;
}

CBox3dAttribute::CBox3dAttribute(const c8* name, const core::aabbox3df& value, bool flag)
    : CNumbersAttribute(name, 6, true, flag) {
    CNumbersAttribute::setBBox(value);
}

CPlaneAttribute::CPlaneAttribute(const c8* name, const core::plane3df& value, bool flag)
    : CNumbersAttribute(name, 4, true, flag) {
    CNumbersAttribute::setPlane(value);
}

CTriangleAttribute::CTriangleAttribute(const c8* name, const core::triangle3df& value, bool flag)
    : CNumbersAttribute(name, 9, true, flag) {
    CNumbersAttribute::setTriangle(value);
}

// The base version would read the first four numbers as a normal and D, but here they are corner
// coordinates, so the plane is computed from the three corners.
core::plane3df CTriangleAttribute::getPlane() const {
    const core::triangle3df t = getTriangle();
    return core::plane3df(t.pointA, t.pointB, t.pointC);
}

CLine2dAttribute::CLine2dAttribute(const c8* name, const core::line2df& value, bool flag)
    : CNumbersAttribute(name, 4, true, flag) {
    CNumbersAttribute::setLine2d(value);
}

CLine3dAttribute::CLine3dAttribute(const c8* name, const core::line3df& value, bool flag)
    : CNumbersAttribute(name, 6, true, flag) {
    CNumbersAttribute::setLine3d(value);
}

} // namespace zorvik::io
