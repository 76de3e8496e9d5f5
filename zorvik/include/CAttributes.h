// The attribute container.
#pragma once

#include "IAttributes.h"
#include "video/IVideoDriver.h"

namespace zorvik::io {

// A named group: its attributes and child groups in the order they were added.
class CAttributeGroup : public IReferenceCounted {
public:
    // A null name becomes an empty one. The constructor only stores the parent; it does not enter
    // the new group in the parent's Children.
    CAttributeGroup(const c8* name, CAttributeGroup* parent) : Name(name ? name : ""), Parent(parent) {}
    // Releasing a child for the last time destroys it, which runs this destructor again one level
    // down, so a whole tree goes with its top group.
    ~CAttributeGroup() override { clearContents(); }
    // The lists hold plain pointers that clearContents releases, so a copied group would release
    // the same objects a second time.
    CAttributeGroup(const CAttributeGroup&) = delete;
    CAttributeGroup& operator=(const CAttributeGroup&) = delete;

    // Releases the child groups, then the attributes, each in list order.
    void clearContents();

    core::stringc Name;
    // The array does not release what its pointers refer to; that is left to clearContents. Taking
    // an entry out by other means requires dealing with its reference as well.
    core::array<IAttribute*> Attributes;
    core::array<CAttributeGroup*> Children;
    // Points back up without a reference of its own. A counted one would form a cycle with the
    // parent's Children, and neither group would ever be freed.
    CAttributeGroup* Parent;
};

// Declares the six methods of one value type. (Float, f32, f32) gives addFloat, addFloatFromText,
// setFloat, getFloat, getFloatAt and setFloatAt. In and Out are separate so that larger types can
// go in by const reference and come back by value. Since each is an override, IAttributes must
// declare the same six signatures.
#define ZORVIK_CATTRIBUTES_BLOCK(Word, In, Out)                                                     \
    void add##Word(const c8* attributeName, In value, bool flag) override;                         \
    void add##Word##FromText(const c8* attributeName, const wchar_t* text, bool flag) override;    \
    void set##Word(const c8* attributeName, In value) override;                                    \
    Out get##Word(const c8* attributeName) const override;                                         \
    Out get##Word##At(s32 index) const override;                                                   \
    void set##Word##At(s32 index, In value) override;

// Keeps a tree of groups and a position in it. Lookups by name search the current group alone, so
// the same call can find another value, or none, after the position has moved. Types that fit the
// common pattern come from the macro; strings, binary data, arrays and enums are written out
// because their signatures differ.
class CAttributes : public IAttributes {
public:
    // The driver (may be null) is handed to every texture and light value.
    explicit CAttributes(video::IVideoDriver* driver = nullptr);
    ~CAttributes() override;
    // The position is kept as pointers that can refer to this object's own m_topGroup. A
    // member-wise copy would go on pointing into the source object.
    CAttributes(const CAttributes&) = delete;
    CAttributes& operator=(const CAttributes&) = delete;

    s32 getAttributeCount() const override;
    const c8* getAttributeName(s32 index) const override;
    E_ATTRIBUTE_TYPE getAttributeType(const c8* attributeName) const override;
    E_ATTRIBUTE_TYPE getAttributeTypeAt(s32 index) const override;
    const wchar_t* getAttributeTypeName(const c8* attributeName) const override;
    const wchar_t* getAttributeTypeNameAt(s32 index) const override;
    bool hasAttribute(const c8* attributeName) const override;
    s32 findAttribute(const c8* attributeName) const override;
    void clear() override;
    // Moving into a group changes what later calls by name refer to, so code that enters one has
    // to leave it with endGroup before it works on the outer group again.
    void beginGroup(const c8* groupName) override;
    void beginSuffixedGroup(const c8* groupName, s32 number) override;
    void beginNumberedGroup(s32 number) override;
    void endGroup() override;
    s32 getGroupCount() const override;
    void enterGroupAt(s32 index) override;
    // Returns a reference, not a copy; take a copy if the name is needed after the group may have
    // been destroyed.
    const core::stringc& getGroupName() const override;

    ZORVIK_CATTRIBUTES_BLOCK(Int, s32, s32)
    ZORVIK_CATTRIBUTES_BLOCK(Float, f32, f32)

    void addString(const c8* attributeName, const c8* value, bool flag) override;
    // The string types have no FromText method, unlike the macro's types, and add a variant that
    // fills a buffer of the caller's.
    void setString(const c8* attributeName, const c8* value) override;
    core::stringc getString(const c8* attributeName) const override;
    void getStringInto(const c8* attributeName, c8* target, s32 targetSize) const override;
    core::stringc getStringAt(s32 index) const override;
    void setStringAt(s32 index, const c8* value) override;

    void addStringW(const c8* attributeName, const wchar_t* value, bool flag) override;
    void setStringW(const c8* attributeName, const wchar_t* value) override;
    core::stringw getStringW(const c8* attributeName) const override;
    void getStringWInto(const c8* attributeName, wchar_t* target, s32 targetSize) const override;
    core::stringw getStringWAt(s32 index) const override;
    void setStringWAt(s32 index, const wchar_t* value) override;

    void addBinary(const c8* attributeName, const void* data, s32 dataSizeInBytes, bool flag) override;
    void addBinaryFromText(const c8* attributeName, const wchar_t* text, bool flag) override;
    void setBinary(const c8* attributeName, const void* data, s32 dataSizeInBytes) override;
    // Nothing is returned, so the caller does not learn from this call how many bytes were stored
    // and has to know the expected size beforehand.
    void getBinary(const c8* attributeName, void* outData, s32 maxSizeInBytes) const override;
    void getBinaryAt(s32 index, void* outData, s32 maxSizeInBytes) const override;
    void setBinaryAt(s32 index, const void* data, s32 dataSizeInBytes) override;

    void addArray(const c8* attributeName, const core::array<core::stringw>& value, bool flag) override;
    void setArray(const c8* attributeName, const core::array<core::stringw>& value) override;
    core::array<core::stringw> getArray(const c8* attributeName) const override;
    core::array<core::stringw> getArrayAt(s32 index) const override;
    void setArrayAt(s32 index, const core::array<core::stringw>& value) override;

    // addBool takes the value and the flag as neighbouring bools, so swapping them still compiles.
    ZORVIK_CATTRIBUTES_BLOCK(Bool, bool, bool)

    void addEnum(const c8* attributeName, const c8* enumValue, const c8* const* enumerationLiterals, bool flag) override;
    // The number has meaning only together with a list of literals: index 1 names the second
    // entry. Reordering a list therefore changes what a stored or passed index stands for.
    void addEnumByIndex(const c8* attributeName, s32 enumValue, const c8* const* enumerationLiterals,
                        bool flag) override;
    void setEnum(const c8* attributeName, const c8* enumValue, const c8* const* enumerationLiterals) override;
    const c8* getEnum(const c8* attributeName) const override;
    s32 getEnumIndex(const c8* attributeName, const c8* const* enumerationLiterals) const override;
    s32 getEnumIndexAt(s32 index, const c8* const* enumerationLiterals) const override;
    const c8* getEnumAt(s32 index) const override;
    void getEnumLiterals(const c8* attributeName, core::array<core::stringc>& outLiterals) const override;
    void getEnumLiteralsAt(s32 index, core::array<core::stringc>& outLiterals) const override;
    void setEnumAt(s32 index, const c8* enumValue, const c8* const* enumerationLiterals) override;

    // From here on values go in by const reference, down to the last block. Texture and Light use
    // intrusive_ptr, so a getter's result holds its own reference, whereas UserPointer passes a
    // bare void* that carries no ownership.
    ZORVIK_CATTRIBUTES_BLOCK(Color, const video::SColor&, video::SColor)
    ZORVIK_CATTRIBUTES_BLOCK(Colorf, const video::SColorf&, video::SColorf)
    ZORVIK_CATTRIBUTES_BLOCK(Vector2di, const core::vector2di&, core::vector2di)
    ZORVIK_CATTRIBUTES_BLOCK(Vector3di, const core::vector3di&, core::vector3di)
    ZORVIK_CATTRIBUTES_BLOCK(Vector4di, const core::vector4di&, core::vector4di)
    ZORVIK_CATTRIBUTES_BLOCK(Vector2d, const core::vector2df&, core::vector2df)
    ZORVIK_CATTRIBUTES_BLOCK(Vector3d, const core::vector3df&, core::vector3df)
    ZORVIK_CATTRIBUTES_BLOCK(Vector4d, const core::vector4df&, core::vector4df)
    ZORVIK_CATTRIBUTES_BLOCK(Position, const core::position2di&, core::position2di)
    ZORVIK_CATTRIBUTES_BLOCK(Rect, const core::recti&, core::recti)
    ZORVIK_CATTRIBUTES_BLOCK(Matrix, const core::matrix4&, core::matrix4)
    ZORVIK_CATTRIBUTES_BLOCK(Quaternion, const core::quaternion&, core::quaternion)
    ZORVIK_CATTRIBUTES_BLOCK(BBox, const core::aabbox3df&, core::aabbox3df)
    ZORVIK_CATTRIBUTES_BLOCK(Plane, const core::plane3df&, core::plane3df)
    ZORVIK_CATTRIBUTES_BLOCK(Triangle, const core::triangle3df&, core::triangle3df)
    ZORVIK_CATTRIBUTES_BLOCK(Line2d, const core::line2df&, core::line2df)
    ZORVIK_CATTRIBUTES_BLOCK(Line3d, const core::line3df&, core::line3df)
    ZORVIK_CATTRIBUTES_BLOCK(Texture, const boost::intrusive_ptr<video::ITexture>&, boost::intrusive_ptr<video::ITexture>)
    ZORVIK_CATTRIBUTES_BLOCK(Light, const boost::intrusive_ptr<video::CLight>&, boost::intrusive_ptr<video::CLight>)
    ZORVIK_CATTRIBUTES_BLOCK(UserPointer, void*, void*)

private:
    // First attribute of exactly that name in the current group, or null.
    IAttribute* find(const c8* attributeName) const;
    IAttribute* at(s32 index) const;
    void append(IAttribute* attribute);
    // Because find stops at the first match, a name that was added twice can still be found after
    // one removal, now with the later value.
    void removeFirst(const c8* attributeName);
    // m_currentGroup and m_currentAttributes describe one position and have to change together;
    // otherwise a lookup and a group step would work on different groups.
    void makeCurrent(CAttributeGroup* group);

    // Held by value although the class is reference counted: it ends with the container and not
    // with its count, so no reference to it may be kept longer than that.
    CAttributeGroup m_topGroup;
    // Holds no reference. Before a group is released, this must not be left pointing at it or at a
    // group below it.
    CAttributeGroup* m_currentGroup;
    // Points at the array object inside a group, not at its elements, so it stays valid when the
    // array grows but not when the group is destroyed.
    core::array<IAttribute*>* m_currentAttributes;
    // Members are destroyed in reverse order, so this reference is dropped before m_topGroup.
    // Attributes still present by then cannot rely on it to keep the driver alive.
    boost::intrusive_ptr<video::IVideoDriver> m_driver;
};

#undef ZORVIK_CATTRIBUTES_BLOCK

} // namespace zorvik::io
