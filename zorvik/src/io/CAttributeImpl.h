// The attribute value classes: one per attribute type.
#pragma once

#include "IAttribute.h"
#include "video/IVideoDriver.h"

namespace zorvik::io {

// Float to int toward zero; NaN gives 0 and values outside the int range saturate.
s32 truncateToInt(f64 value);
// Leading white space, optional sign, decimal digits; no digits gives 0; wraps to 32 bits.
s32 textToInt(const c8* text);

// Holds one s32. Text and float input is converted as it comes in, so the getters start from a
// whole number.
class CIntAttribute : public IAttribute {
public:
    CIntAttribute(const c8* name, s32 value, bool flag) : IAttribute(name, flag), m_value(value) {}

    s32 getInt() const override { return m_value; }
    // A float can't hold each int beyond 2^24: 16777217 comes back as 16777216.
    f32 getFloat() const override { return static_cast<f32>(m_value); }
    bool getBool() const override { return m_value != 0; }
    core::stringc getString() const override;
    core::stringw getStringW() const override;
    using IAttribute::setString;
    // Text without a number isn't ignored: "abc" replaces the old value with 0.
    void setString(const c8* text) override { m_value = textToInt(text); }
    void setInt(s32 intValue) override { m_value = intValue; }
    // The fraction is lost on storing, so setFloat(2.9) followed by getFloat() gives 2.
    void setFloat(f32 floatValue) override { m_value = truncateToInt(floatValue); }

    E_ATTRIBUTE_TYPE getType() const override { return EAT_INT; }
    const wchar_t* getTypeString() const override { return L"int"; }

private:
    s32 m_value;
};

// Holds one f32. Conversion to int happens on reading, so getInt() doesn't affect the fraction
// that is stored.
class CFloatAttribute : public IAttribute {
public:
    CFloatAttribute(const c8* name, f32 value, bool flag) : IAttribute(name, flag), m_value(value) {}

    // 2.9 gives 2 and -2.9 gives -2.
    s32 getInt() const override { return truncateToInt(m_value); }
    f32 getFloat() const override { return m_value; }
    // Compares the float itself, so 0.1 is true although getInt() gives 0. Negative zero equals 0
    // and is false; NaN is true.
    bool getBool() const override { return m_value != 0.f; }
    core::stringc getString() const override;
    core::stringw getStringW() const override;
    using IAttribute::setString;
    void setString(const c8* text) override;
    void setInt(s32 intValue) override { m_value = static_cast<f32>(intValue); }
    void setFloat(f32 floatValue) override { m_value = floatValue; }

    E_ATTRIBUTE_TYPE getType() const override { return EAT_FLOAT; }
    const wchar_t* getTypeString() const override { return L"float"; }

private:
    f32 m_value;
};

// Holds one bool. Numbers go in as zero or non-zero and come out as 0 or 1, so setInt(7) reads
// back as 1.
class CBoolAttribute : public IAttribute {
public:
    CBoolAttribute(const c8* name, bool value, bool flag) : IAttribute(name, flag), m_value(value) {}

    s32 getInt() const override { return m_value ? 1 : 0; }
    f32 getFloat() const override { return m_value ? 1.f : 0.f; }
    bool getBool() const override { return m_value; }
    core::stringc getString() const override { return m_value ? "true" : "false"; }
    core::stringw getStringW() const override { return m_value ? L"true" : L"false"; }
    using IAttribute::setString;
    // Only the exact text "true" is true.
    void setString(const c8* text) override;
    void setInt(s32 intValue) override { m_value = intValue != 0; }
    // The float isn't truncated first, so 0.4 sets true.
    void setFloat(f32 floatValue) override { m_value = floatValue != 0.f; }
    void setBool(bool boolValue) override { m_value = boolValue; }

    E_ATTRIBUTE_TYPE getType() const override { return EAT_BOOL; }
    const wchar_t* getTypeString() const override { return L"bool"; }

private:
    bool m_value;
};

// Narrow or wide text, chosen at creation; binary data lives in the narrow text as hex digits.
class CStringAttribute : public IAttribute {
public:
    CStringAttribute(const c8* name, const c8* value, bool flag);
    CStringAttribute(const c8* name, const wchar_t* value, bool flag);

    // Wide text is narrowed by getString() before parsing; "12abc" gives 12.
    s32 getInt() const override { return textToInt(getString().c_str()); }
    f32 getFloat() const override;
    bool getBool() const override;
    core::stringc getString() const override;
    core::stringw getStringW() const override;
    // maxLength counts bytes of outData, not hex digits. Nothing is written when it is below 1.
    void getBinary(void* outData, s32 maxLength) const override;
    void setString(const c8* text) override;
    // Overridden next to the narrow overload so that a wide attribute stores wide text directly;
    // the default in IAttribute would narrow it on the way.
    void setString(const wchar_t* text) override;
    void setInt(s32 intValue) override;
    void setFloat(f32 floatValue) override;
    // length is in bytes, and the text that results is twice as long.
    void setBinary(const void* data, s32 length) override;

    bool isWide() const { return m_isWide; }

    E_ATTRIBUTE_TYPE getType() const override { return EAT_STRING; }
    const wchar_t* getTypeString() const override { return L"string"; }

protected:
    // Set by the constructors and not changed by the setters. It decides which of the two texts
    // setString() fills and getString() reads.
    bool m_isWide;
    core::stringc m_narrow;
    core::stringw m_wide;
};

// A narrow string attribute that starts from raw bytes and reports its own type. Since the bytes
// are kept as hex digits, getString() returns those digits, and setString("1f") is the same as
// setting the single byte 0x1F.
class CBinaryAttribute : public CStringAttribute {
public:
    CBinaryAttribute(const c8* name, const void* data, s32 length, bool flag);

    E_ATTRIBUTE_TYPE getType() const override { return EAT_BINARY; }
    const wchar_t* getTypeString() const override { return L"binary"; }
};

// Keeps the chosen literal as text beside the list of known ones. The position is looked up when
// asked for, so the literal and the list can change independently.
class CEnumAttribute : public IAttribute {
public:
    CEnumAttribute(const c8* name, const c8* literal, const c8* const* literals, bool flag);

    // Position of the literal in the list, ignoring case; -1 when absent.
    s32 getInt() const override;
    f32 getFloat() const override { return static_cast<f32>(getInt()); }
    // Follows the position in the list: the first entry is false, later ones are true, and so is a
    // literal that isn't listed, whose position is -1.
    bool getBool() const override { return getInt() != 0; }
    core::stringc getString() const override { return m_literal; }
    core::stringw getStringW() const override;
    // Points into m_literal, so the pointer is good only until the literal changes or the
    // attribute is destroyed.
    const c8* getEnum() const override { return m_literal.c_str(); }
    using IAttribute::setString;
    // Null is stored as an empty literal.
    void setString(const c8* text) override { m_literal = text ? text : ""; }
    void setInt(s32 intValue) override;
    // Truncation comes first, so 1.9 picks entry 1 and -0.5 picks entry 0.
    void setFloat(f32 floatValue) override { setInt(truncateToInt(floatValue)); }
    // Appends the list's entries to the value's list, then takes the literal.
    void setEnum(const c8* enumValue, const c8* const* enumerationLiterals) override;

    // Refers to the attribute's own list: later setEnum() calls show through it, and it must not
    // outlive the attribute.
    const core::array<core::stringc>& getLiterals() const { return m_literals; }

    E_ATTRIBUTE_TYPE getType() const override { return EAT_ENUM; }
    const wchar_t* getTypeString() const override { return L"enum"; }

private:
    core::stringc m_literal;
    // The positions used by getInt() and setInt() are indices into this array. Entries are only
    // ever appended, so an index keeps its meaning after further setEnum() calls.
    core::array<core::stringc> m_literals;
};

// Holds a list of wide strings that is read and replaced as a whole. No other conversion is
// overridden, so the rest behaves as IAttribute defines it.
class CStringWArrayAttribute : public IAttribute {
public:
    CStringWArrayAttribute(const c8* name, const core::array<core::stringw>& values, bool flag)
        : IAttribute(name, flag), m_values(values) {}

    // Returns a copy; changes to it reach the attribute only through setArray().
    core::array<core::stringw> getArray() const override { return m_values; }
    void setArray(const core::array<core::stringw>& values) override { m_values = values; }

    E_ATTRIBUTE_TYPE getType() const override { return EAT_STRINGW_ARRAY; }
    const wchar_t* getTypeString() const override { return L"stringwarray"; }

private:
    core::array<core::stringw> m_values;
};

// Holds a texture together with the driver that turns it into text and finds it again by that
// text. Without the driver the texture can still be set and read directly.
class CTextureAttribute : public IAttribute {
public:
    CTextureAttribute(const c8* name, const boost::intrusive_ptr<video::ITexture>& texture, video::IVideoDriver* driver,
                      bool flag)
        : IAttribute(name, flag), m_texture(texture), m_driver(driver) {}

    bool getBool() const override { return m_texture != nullptr; }
    // "file;name"; empty without a texture or a driver.
    core::stringc getString() const override;
    core::stringw getStringW() const override;
    boost::intrusive_ptr<video::ITexture> getTexture() const override { return m_texture; }
    using IAttribute::setString;
    // An empty text clears the texture; any other is looked up through the driver.
    void setString(const c8* text) override;
    // Null is allowed and is what setString() passes to clear the value.
    void setTexture(const boost::intrusive_ptr<video::ITexture>& texture) override { m_texture = texture; }

    // Copies the narrow text, cut to fit, with its terminator; nothing for a size below 1.
    void getStringInto(c8* buffer, s32 bufferSize) const;

    E_ATTRIBUTE_TYPE getType() const override { return EAT_TEXTURE; }
    const wchar_t* getTypeString() const override { return L"texture"; }

private:
    boost::intrusive_ptr<video::ITexture> m_texture;
    // Built from the raw pointer given to the constructor. The intrusive pointer adds its own
    // reference, so the driver lives at least as long as this attribute.
    boost::intrusive_ptr<video::IVideoDriver> m_driver;
};

// Holds a counted reference to a light. The text forms carry a fixed word and none of the light's
// data, so a light can't be rebuilt from them and has to be passed through setLight().
class CLightAttribute : public IAttribute {
public:
    CLightAttribute(const c8* name, const boost::intrusive_ptr<video::CLight>& light, video::IVideoDriver* driver,
                    bool flag)
        : IAttribute(name, flag), m_light(light), m_driver(driver) {}

    bool getBool() const override { return m_light != nullptr; }
    core::stringc getString() const override { return "light"; }
    core::stringw getStringW() const override { return m_light ? L"light" : L""; }
    boost::intrusive_ptr<video::CLight> getLight() const override { return m_light; }
    void setLight(const boost::intrusive_ptr<video::CLight>& light) override { m_light = light; }

    // "light", or an empty text without a light; cut to fit.
    void getStringInto(c8* buffer, s32 bufferSize) const;

    E_ATTRIBUTE_TYPE getType() const override { return EAT_LIGHT; }
    const wchar_t* getTypeString() const override { return L"light"; }

private:
    boost::intrusive_ptr<video::CLight> m_light;
    boost::intrusive_ptr<video::IVideoDriver> m_driver;
};

// Holds a pointer that this class neither follows nor frees, so whoever owns the target decides
// how long it stays valid.
class CUserPointerAttribute : public IAttribute {
public:
    CUserPointerAttribute(const c8* name, void* value, bool flag) : IAttribute(name, flag), m_value(value) {}

    // The pointer's low 32 bits.
    s32 getInt() const override;
    bool getBool() const override { return m_value != nullptr; }
    void* getUserPointer() const override { return m_value; }
    using IAttribute::setString;
    // "0x" and hexadecimal digits (the full pointer width); any other text changes nothing.
    void setString(const c8* text) override;
    void setUserPointer(void* v) override { m_value = v; }

    // "0x" and the whole pointer in lower-case hexadecimal, cut to fit.
    void getStringInto(c8* buffer, s32 bufferSize) const;

    E_ATTRIBUTE_TYPE getType() const override { return EAT_USER_POINTER; }
    const wchar_t* getTypeString() const override { return L"userPointer"; }

private:
    void* m_value;
};

// Values that are a fixed list of numbers, stored as floats or ints.
class CNumbersAttribute : public IAttribute {
public:
    // Starts with count zeros of the chosen kind. The derived types use this form and then call
    // the setter that matches their value.
    CNumbersAttribute(const c8* name, u32 count, bool isFloat, bool flag);
    // Takes the count and the storage kind from the array: three f32 values make a float list of
    // three.
    CNumbersAttribute(const c8* name, const core::array<f32>& values, bool flag);
    CNumbersAttribute(const c8* name, const core::array<s32>& values, bool flag);

    // Reads just component 0, and gives 0 for an empty list.
    s32 getInt() const override;
    f32 getFloat() const override;
    video::SColorf getColorf() const override;
    video::SColor getColor() const override;
    core::stringc getString() const override;
    core::stringw getStringW() const override;
    bool getBool() const override;
    // The typed getters take components from 0 upwards whatever the list was made for, so a list
    // of two read as a vector3d has Z = 0.
    core::vector3df getVector3d() const override;
    core::vector4df getVector4d() const override;
    core::position2di getPosition() const override;
    core::recti getRect() const override;
    core::quaternion getQuaternion() const override;
    core::matrix4 getMatrix() const override;
    core::triangle3df getTriangle() const override;
    core::vector2df getVector2d() const override;
    core::vector2di getVector2di() const override;
    core::vector3di getVector3di() const override;
    core::vector4di getVector4di() const override;
    core::line2df getLine2d() const override;
    core::line3df getLine3d() const override;
    core::aabbox3df getBBox() const override;
    core::plane3df getPlane() const override;

    // Fills the whole list, so setInt(3) on three components gives 3, 3, 3 even though getInt()
    // reads only the first.
    void setInt(s32 intValue) override;
    void setFloat(f32 floatValue) override;
    using IAttribute::setString;
    void setString(const c8* text) override;
    void setColorf(const video::SColorf& color) override;
    void setColor(const video::SColor& color) override;
    // Goes through the virtual setInt(): a plain list gets 1 in each component, while a colour
    // type unpacks the number 1 into its channels.
    void setBool(bool boolValue) override { setInt(boolValue ? 1 : 0); }
    void setVector2d(const core::vector2df& v) override;
    void setVector3d(const core::vector3df& v) override;
    void setVector4d(const core::vector4df& v) override;
    void setPosition(const core::position2di& v) override;
    void setRect(const core::recti& v) override;
    void setQuaternion(const core::quaternion& v) override;
    void setMatrix(const core::matrix4& v) override;
    void setTriangle(const core::triangle3df& v) override;
    void setVector2di(const core::vector2di& v) override;
    void setVector3di(const core::vector3di& v) override;
    void setVector4di(const core::vector4di& v) override;
    void setLine2d(const core::line2df& v) override;
    void setLine2di(const core::line2di& v) override;
    void setLine3d(const core::line3df& v) override;
    void setDimension2d(const core::dimension2di& v) override;
    void setBBox(const core::aabbox3df& v) override;
    void setPlane(const core::plane3df& v) override;

    // Used by plain lists, whose type follows their storage kind; the derived classes replace it
    // with a fixed type.
    E_ATTRIBUTE_TYPE getType() const override { return m_isFloat ? EAT_FLOAT_LIST : EAT_INT_LIST; }
    const wchar_t* getTypeString() const override { return m_isFloat ? L"floatlist" : L"intlist"; }

    // The components as floats (ints converted); refills the scratch array with int storage.
    core::array<f32> getFloatArray();
    // The components as ints (floats truncated); refills the scratch array with float storage.
    core::array<s32> getIntArray();
    // Goes through setPosition(), so components after the second become 0.
    void setIntPair(const s32& x, const s32& y) { setPosition(core::position2di(x, y)); }
    // All components 0, then the first min(length, count) taken from the array.
    void setFloatArray(const core::array<f32>& values);
    // Clears and caps as setFloatArray() does; with float storage the ints are converted.
    void setIntArray(const core::array<s32>& values);
    bool isNumbersAttribute() const { return true; }
    bool isFloat() const { return m_isFloat; }
    u32 getCount() const { return m_count; }

protected:
    // Component i converted; 0 past the count.
    f32 componentF(u32 i) const;
    // Float storage is truncated toward zero on reading, so 2.7 gives 2.
    s32 componentI(u32 i) const;
    // Writes component i when it exists, converted to the storage kind.
    void putF(u32 i, f32 v);
    // A missing component is ignored as in putF(), so callers may write without checking the
    // count.
    void putI(u32 i, s32 v);
    void zero();
    // n is the number of elements readable at values; it may be larger or smaller than the count.
    void copyFloats(const f32* values, u32 n);
    void copyInts(const s32* values, u32 n);

    // m_isFloat tells which of the two arrays holds the value. The other is empty or holds the
    // result of an earlier getFloatArray() or getIntArray() call, and setters don't keep it up to
    // date, so it must not be read directly.
    core::array<s32> m_valueI;
    core::array<f32> m_valueF;
    // Fixed at construction and equal to the size of the array in use. The index checks compare
    // against this number and not the array, so the two must stay the same.
    u32 m_count;
    bool m_isFloat;
};

// color and colorf read and write int and float as packed channels (a | r << 8 | g << 16 | b << 24).
class CColorfAttribute : public CNumbersAttribute {
public:
    CColorfAttribute(const c8* name, const video::SColorf& value, bool flag);

    s32 getInt() const override;
    f32 getFloat() const override;
    void setInt(s32 intValue) override;
    void setFloat(f32 floatValue) override { setInt(truncateToInt(floatValue)); }

    E_ATTRIBUTE_TYPE getType() const override { return EAT_COLORF; }
    const wchar_t* getTypeString() const override { return L"colorf"; }

protected:
    // For derived types that fill the channels themselves; until they do, all four are 0.
    CColorfAttribute(const c8* name, bool flag) : CNumbersAttribute(name, 4, true, flag) {}
};

// Channels are kept as floats; the text form is eight hex digits, alpha first.
class CColorAttribute : public CColorfAttribute {
public:
    CColorAttribute(const c8* name, const video::SColor& value, bool flag);

    // Each channel is cut to 8 bits for the text, so a float such as 0.5 prints as 7f and comes
    // back as 127 / 255.
    core::stringc getString() const override;
    core::stringw getStringW() const override;
    using IAttribute::setString;
    void setString(const c8* text) override;

    E_ATTRIBUTE_TYPE getType() const override { return EAT_COLOR; }
    const wchar_t* getTypeString() const override { return L"color"; }
};

// Two floats, X then Y.
class CVector2dAttribute : public CNumbersAttribute {
public:
    CVector2dAttribute(const c8* name, const core::vector2df& value, bool flag);
    // The base version would write X and Y into entries 0 and 1; this type returns a default
    // matrix instead.
    core::matrix4 getMatrix() const override { return core::matrix4(); }
    E_ATTRIBUTE_TYPE getType() const override { return EAT_VECTOR2D; }
    const wchar_t* getTypeString() const override { return L"vector2d"; }
};

// Three floats, X, Y, Z. Read as a colour they are red, green and blue, with alpha 0.
class CVector3dAttribute : public CNumbersAttribute {
public:
    CVector3dAttribute(const c8* name, const core::vector3df& value, bool flag);
    core::matrix4 getMatrix() const override;
    E_ATTRIBUTE_TYPE getType() const override { return EAT_VECTOR3D; }
    const wchar_t* getTypeString() const override { return L"vector3d"; }
};

// Four floats, X, Y, Z, W, the same layout as a quaternion, so getQuaternion() returns them
// unchanged.
class CVector4dAttribute : public CNumbersAttribute {
public:
    CVector4dAttribute(const c8* name, const core::vector4df& value, bool flag);
    core::matrix4 getMatrix() const override;
    E_ATTRIBUTE_TYPE getType() const override { return EAT_VECTOR4D; }
    const wchar_t* getTypeString() const override { return L"vector4d"; }
};

// Two ints. Float input is truncated on storing: setVector2d() with 1.7 and -1.7 keeps 1 and -1.
class CVector2diAttribute : public CNumbersAttribute {
public:
    CVector2diAttribute(const c8* name, const core::vector2di& value, bool flag);
    core::matrix4 getMatrix() const override { return core::matrix4(); }
    E_ATTRIBUTE_TYPE getType() const override { return EAT_VECTOR2DI; }
    const wchar_t* getTypeString() const override { return L"vector2di"; }
};

// Three ints. Because the storage is int, colour access treats them as channels from 0 to 255.
class CVector3diAttribute : public CNumbersAttribute {
public:
    CVector3diAttribute(const c8* name, const core::vector3di& value, bool flag);
    core::matrix4 getMatrix() const override { return core::matrix4(); }
    E_ATTRIBUTE_TYPE getType() const override { return EAT_VECTOR3DI; }
    const wchar_t* getTypeString() const override { return L"vector3di"; }
};

// Four ints in the same layout as a rectangle: 1, 2, 3, 4 read through getRect() gives the corners
// (1, 2) and (3, 4).
class CVector4diAttribute : public CNumbersAttribute {
public:
    CVector4diAttribute(const c8* name, const core::vector4di& value, bool flag);
    core::matrix4 getMatrix() const override { return core::matrix4(); }
    E_ATTRIBUTE_TYPE getType() const override { return EAT_VECTOR4DI; }
    const wchar_t* getTypeString() const override { return L"vector4di"; }
};

// Two ints stored like CVector2diAttribute, but getMatrix() isn't overridden here, so the base
// version puts them into entries 0 and 1.
class CPositionAttribute : public CNumbersAttribute {
public:
    CPositionAttribute(const c8* name, const core::position2di& value, bool flag);
    E_ATTRIBUTE_TYPE getType() const override { return EAT_POSITION; }
    const wchar_t* getTypeString() const override { return L"position"; }
};

// Four ints, upper-left corner then lower-right. Calling setPosition() on it sets the first corner
// and zeroes the second; it doesn't move the rectangle.
class CRectAttribute : public CNumbersAttribute {
public:
    CRectAttribute(const c8* name, const core::recti& value, bool flag);
    E_ATTRIBUTE_TYPE getType() const override { return EAT_RECT; }
    const wchar_t* getTypeString() const override { return L"rect"; }
};

// Sixteen floats in the order of matrix4::pointer(). A smaller setter such as setVector3d()
// doesn't update part of the matrix: it fills entries 0 to 2 and zeroes the other thirteen.
class CMatrixAttribute : public CNumbersAttribute {
public:
    CMatrixAttribute(const c8* name, const core::matrix4& value, bool flag);
    core::quaternion getQuaternion() const override;
    E_ATTRIBUTE_TYPE getType() const override { return EAT_MATRIX; }
    const wchar_t* getTypeString() const override { return L"matrix"; }
};

// Four floats, X, Y, Z, W, stored as given without normalising.
class CQuaternionAttribute : public CNumbersAttribute {
public:
    CQuaternionAttribute(const c8* name, const core::quaternion& value, bool flag);
    // Computes a rotation matrix, where the base version would copy the four numbers into entries
    // 0 to 3.
    core::matrix4 getMatrix() const override;
    E_ATTRIBUTE_TYPE getType() const override { return EAT_QUATERNION; }
    const wchar_t* getTypeString() const override { return L"quaternion"; }
};

// Six floats, minimum edge then maximum edge. The layout equals that of a 3D line, so getLine3d()
// gives the diagonal from one edge to the other.
class CBox3dAttribute : public CNumbersAttribute {
public:
    CBox3dAttribute(const c8* name, const core::aabbox3df& value, bool flag);
    E_ATTRIBUTE_TYPE getType() const override { return EAT_BOX3D; }
    const wchar_t* getTypeString() const override { return L"box3d"; }
};

// Four floats, the normal and then D, so getVector3d() returns the normal.
class CPlaneAttribute : public CNumbersAttribute {
public:
    CPlaneAttribute(const c8* name, const core::plane3df& value, bool flag);
    E_ATTRIBUTE_TYPE getType() const override { return EAT_PLANE; }
    const wchar_t* getTypeString() const override { return L"plane"; }
};

// Nine floats, three per corner. By that order getVector3d() gives corner A and getLine3d() the
// side from A to B.
class CTriangleAttribute : public CNumbersAttribute {
public:
    CTriangleAttribute(const c8* name, const core::triangle3df& value, bool flag);
    core::plane3df getPlane() const override;
    E_ATTRIBUTE_TYPE getType() const override { return EAT_TRIANGLE; }
    const wchar_t* getTypeString() const override { return L"triangle"; }
};

// Four floats, start X and Y, then end X and Y; setLine2di() also works and converts its ints.
class CLine2dAttribute : public CNumbersAttribute {
public:
    CLine2dAttribute(const c8* name, const core::line2df& value, bool flag);
    E_ATTRIBUTE_TYPE getType() const override { return EAT_LINE2D; }
    const wchar_t* getTypeString() const override { return L"line2d"; }
};

// Six floats, start then end. A 2D line set on it isn't widened: its four numbers fill the list in
// a row, so the end's X lands in the start's Z.
class CLine3dAttribute : public CNumbersAttribute {
public:
    CLine3dAttribute(const c8* name, const core::line3df& value, bool flag);
    E_ATTRIBUTE_TYPE getType() const override { return EAT_LINE3D; }
    const wchar_t* getTypeString() const override { return L"line3d"; }
};

} // namespace zorvik::io
