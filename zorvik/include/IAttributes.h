// The attribute container: an ordered list of named, typed values in a tree of named groups.
// Operations by name or index work on the current group. Names compare exactly (case-sensitive);
// the first attribute of a name wins. A missing name or an out-of-range index gives the
// documented default and changes nothing.
#pragma once

#include "IAttribute.h"

namespace zorvik::io {

// One regular block of typed operations: add, add from wide text, set by name (appends when
// missing), get by name, get and set by index.
#define ZORVIK_ATTRIBUTES_BLOCK(Word, In, Out)                                                   \
    virtual void add##Word(const c8* attributeName, In value, bool flag = false) = 0;             \
    virtual void add##Word##FromText(const c8* attributeName, const wchar_t* text, bool flag = false) = 0; \
    virtual void set##Word(const c8* attributeName, In value) = 0;                                \
    virtual Out get##Word(const c8* attributeName) const = 0;                                     \
    virtual Out get##Word##At(s32 index) const = 0;                                               \
    virtual void set##Word##At(s32 index, In value) = 0;

class IAttributes : public IReferenceCounted {
public:
    // Attributes of the current group; child groups are not counted.
    virtual s32 getAttributeCount() const = 0;
    // Null when the index is out of range.
    virtual const c8* getAttributeName(s32 index) const = 0;
    // EAT_UNKNOWN when missing.
    virtual E_ATTRIBUTE_TYPE getAttributeType(const c8* attributeName) const = 0;
    virtual E_ATTRIBUTE_TYPE getAttributeTypeAt(s32 index) const = 0;
    // "unknown" when missing.
    virtual const wchar_t* getAttributeTypeName(const c8* attributeName) const = 0;
    virtual const wchar_t* getAttributeTypeNameAt(s32 index) const = 0;
    virtual bool hasAttribute(const c8* attributeName) const = 0;
    // -1 when missing.
    virtual s32 findAttribute(const c8* attributeName) const = 0;
    // Removes every attribute and group; the top group becomes current.
    virtual void clear() = 0;
    // Enters the child group of that name, created when missing.
    virtual void beginGroup(const c8* groupName) = 0;
    // The child group named name followed by the number in decimal.
    virtual void beginSuffixedGroup(const c8* groupName, s32 number) = 0;
    // The child group named "group" followed by the number in decimal.
    virtual void beginNumberedGroup(s32 number) = 0;
    // The parent becomes current; at the top group nothing changes.
    virtual void endGroup() = 0;
    virtual s32 getGroupCount() const = 0;
    // An index outside the child list changes nothing.
    virtual void enterGroupAt(s32 index) = 0;
    // Empty for the top group.
    virtual const core::stringc& getGroupName() const = 0;

    ZORVIK_ATTRIBUTES_BLOCK(Int, s32, s32)
    ZORVIK_ATTRIBUTES_BLOCK(Float, f32, f32)

    virtual void addString(const c8* attributeName, const c8* value, bool flag = false) = 0;
    // A null text removes the first attribute of that name, whatever its type.
    virtual void setString(const c8* attributeName, const c8* value) = 0;
    virtual core::stringc getString(const c8* attributeName) const = 0;
    // Copies the text, cut to fit the buffer, and a terminator; nothing for a size below 1.
    virtual void getStringInto(const c8* attributeName, c8* target, s32 targetSize) const = 0;
    virtual core::stringc getStringAt(s32 index) const = 0;
    virtual void setStringAt(s32 index, const c8* value) = 0;

    virtual void addStringW(const c8* attributeName, const wchar_t* value, bool flag = false) = 0;
    // A null text removes the first attribute of that name, whatever its type.
    virtual void setStringW(const c8* attributeName, const wchar_t* value) = 0;
    virtual core::stringw getStringW(const c8* attributeName) const = 0;
    // As getStringInto, in wide characters (targetSize counts characters).
    virtual void getStringWInto(const c8* attributeName, wchar_t* target, s32 targetSize) const = 0;
    virtual core::stringw getStringWAt(s32 index) const = 0;
    virtual void setStringWAt(s32 index, const wchar_t* value) = 0;

    virtual void addBinary(const c8* attributeName, const void* data, s32 dataSizeInBytes, bool flag = false) = 0;
    virtual void addBinaryFromText(const c8* attributeName, const wchar_t* text, bool flag = false) = 0;
    virtual void setBinary(const c8* attributeName, const void* data, s32 dataSizeInBytes) = 0;
    // Writes at most maxSizeInBytes bytes; nothing when missing.
    virtual void getBinary(const c8* attributeName, void* outData, s32 maxSizeInBytes) const = 0;
    virtual void getBinaryAt(s32 index, void* outData, s32 maxSizeInBytes) const = 0;
    virtual void setBinaryAt(s32 index, const void* data, s32 dataSizeInBytes) = 0;

    virtual void addArray(const c8* attributeName, const core::array<core::stringw>& value, bool flag = false) = 0;
    virtual void setArray(const c8* attributeName, const core::array<core::stringw>& value) = 0;
    virtual core::array<core::stringw> getArray(const c8* attributeName) const = 0;
    virtual core::array<core::stringw> getArrayAt(s32 index) const = 0;
    virtual void setArrayAt(s32 index, const core::array<core::stringw>& value) = 0;

    ZORVIK_ATTRIBUTES_BLOCK(Bool, bool, bool)

    // Literal lists end with a null entry and may be null.
    virtual void addEnum(const c8* attributeName, const c8* enumValue, const c8* const* enumerationLiterals,
                         bool flag = false) = 0;
    virtual void addEnumByIndex(const c8* attributeName, s32 enumValue, const c8* const* enumerationLiterals,
                                bool flag = false) = 0;
    virtual void setEnum(const c8* attributeName, const c8* enumValue, const c8* const* enumerationLiterals) = 0;
    // Null when missing.
    virtual const c8* getEnum(const c8* attributeName) const = 0;
    // Position of the value's literal in the given list (exact comparison); -1 when none.
    virtual s32 getEnumIndex(const c8* attributeName, const c8* const* enumerationLiterals) const = 0;
    virtual s32 getEnumIndexAt(s32 index, const c8* const* enumerationLiterals) const = 0;
    virtual const c8* getEnumAt(s32 index) const = 0;
    // Replaces outLiterals with the value's list when the attribute is an enum.
    virtual void getEnumLiterals(const c8* attributeName, core::array<core::stringc>& outLiterals) const = 0;
    virtual void getEnumLiteralsAt(s32 index, core::array<core::stringc>& outLiterals) const = 0;
    virtual void setEnumAt(s32 index, const c8* enumValue, const c8* const* enumerationLiterals) = 0;

    ZORVIK_ATTRIBUTES_BLOCK(Color, const video::SColor&, video::SColor)
    ZORVIK_ATTRIBUTES_BLOCK(Colorf, const video::SColorf&, video::SColorf)
    ZORVIK_ATTRIBUTES_BLOCK(Vector2di, const core::vector2di&, core::vector2di)
    ZORVIK_ATTRIBUTES_BLOCK(Vector3di, const core::vector3di&, core::vector3di)
    ZORVIK_ATTRIBUTES_BLOCK(Vector4di, const core::vector4di&, core::vector4di)
    ZORVIK_ATTRIBUTES_BLOCK(Vector2d, const core::vector2df&, core::vector2df)
    ZORVIK_ATTRIBUTES_BLOCK(Vector3d, const core::vector3df&, core::vector3df)
    ZORVIK_ATTRIBUTES_BLOCK(Vector4d, const core::vector4df&, core::vector4df)
    ZORVIK_ATTRIBUTES_BLOCK(Position, const core::position2di&, core::position2di)
    ZORVIK_ATTRIBUTES_BLOCK(Rect, const core::recti&, core::recti)
    ZORVIK_ATTRIBUTES_BLOCK(Matrix, const core::matrix4&, core::matrix4)
    ZORVIK_ATTRIBUTES_BLOCK(Quaternion, const core::quaternion&, core::quaternion)
    ZORVIK_ATTRIBUTES_BLOCK(BBox, const core::aabbox3df&, core::aabbox3df)
    ZORVIK_ATTRIBUTES_BLOCK(Plane, const core::plane3df&, core::plane3df)
    ZORVIK_ATTRIBUTES_BLOCK(Triangle, const core::triangle3df&, core::triangle3df)
    ZORVIK_ATTRIBUTES_BLOCK(Line2d, const core::line2df&, core::line2df)
    ZORVIK_ATTRIBUTES_BLOCK(Line3d, const core::line3df&, core::line3df)
    ZORVIK_ATTRIBUTES_BLOCK(Texture, const boost::intrusive_ptr<video::ITexture>&, boost::intrusive_ptr<video::ITexture>)
    ZORVIK_ATTRIBUTES_BLOCK(Light, const boost::intrusive_ptr<video::CLight>&, boost::intrusive_ptr<video::CLight>)
    ZORVIK_ATTRIBUTES_BLOCK(UserPointer, void*, void*)
};

#undef ZORVIK_ATTRIBUTES_BLOCK

} // namespace zorvik::io
