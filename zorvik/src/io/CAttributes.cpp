/*
 * Stores named, typed attributes in a tree of groups and reads or changes them by name, or by
 * position within the current group. Two pointers mark the current group and its attribute list;
 * lookups and additions go through them and see neither parent nor child groups. beginGroup,
 * enterGroupAt and endGroup move these pointers, so what a call finds depends on the group calls
 * made before it. Typed methods find an attribute and leave storage and conversion to it; a miss
 * yields a default, while setting by name adds the attribute. The group lists own one reference to
 * each entry, and clear releases the whole tree and returns to the top.
 */
#include "CAttributes.h"

#include "CAttributeImpl.h"
#include "zorvikConvert.h"

#include <cstring>
#include <type_traits>

namespace zorvik::io {

namespace {

// The length test comes first, so memcmp never reads beyond either text. Matching is exact and
// case-sensitive: "Size" and "size" are two names.
bool sameName(const core::stringc& stored, const c8* name, std::size_t length) {
    return stored.size() == length && std::memcmp(stored.data(), name, length) == 0;
}

// Texture and light values also keep the container's driver.
template <class C, class V>
IAttribute* makeValue(const c8* name, const V& value, bool flag, video::IVideoDriver* driver) {
    // The choice is made at compile time from the constructors of C, so the branch that does not
    // fit is discarded and need not compile for that class. The driver goes before the flag.
    if constexpr (std::is_constructible_v<C, const c8*, const V&, video::IVideoDriver*, bool>)
        return new C(name, value, driver, flag);
    else
        return new C(name, value, flag);
}

// targetSize counts characters, not bytes, and includes the terminator. With "hello" and a size of
// 4, n is min(5, 3) = 3, so the target receives "hel" and a zero at index 3. A size of 1 writes
// just the terminator; a null target or a size below 1 writes nothing.
template <class T>
void copyTextInto(const T& text, typename T::value_type* target, s32 targetSize) {
    if (!target || targetSize < 1) return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(targetSize) - 1);
    std::memcpy(target, text.data(), n * sizeof(typename T::value_type));
    target[n] = 0;
}

} // namespace

void CAttributeGroup::clearContents() {
    // A group about to go hands its children to this loop first, so a deep tree is released
    // without deep recursion.
    core::array<CAttributeGroup*> pending;
    // After the swap this group no longer lists any child, and the references it held belong to
    // pending.
    pending.swap(Children);
    // The loop appends to pending while walking it, so it goes by index and reads the size again
    // on each pass; iterators could be invalidated by the insert. For a chain A > B > C, pending
    // grows from [A] to [A, B] to [A, B, C], and each group is dropped with its child list already
    // empty.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        CAttributeGroup* group = pending[i];
        // A count of 1 means the reference in pending is the last one, so the drop below ends the
        // group. Its children's references move into pending without a grab, which is why its own
        // list must be emptied: otherwise two lists would claim the same reference. A group still
        // held elsewhere keeps its children.
        if (group->getReferenceCount() == 1) {
            pending.insert(pending.end(), group->Children.begin(), group->Children.end());
            group->Children.clear();
        }
        group->drop();
    }
    // Gives back the single reference that append took over for each attribute.
    for (IAttribute* attribute : Attributes) attribute->drop();
    Attributes.clear();
}

// The top group is a member with a null parent, which is what stops endGroup there. The current
// pointers lead into this object itself, so a memberwise copy would keep working on the source's
// groups.
CAttributes::CAttributes(video::IVideoDriver* driver)
    : m_topGroup("", nullptr), m_currentGroup(&m_topGroup), m_currentAttributes(&m_topGroup.Attributes),
      m_driver(driver) {}

CAttributes::~CAttributes() { clear(); }

// Both pointers must change together. If one lagged behind, attributes would go into one group
// while beginGroup and endGroup moved from another. The group must not be null.
void CAttributes::makeCurrent(CAttributeGroup* group) {
    m_currentGroup = group;
    m_currentAttributes = &group->Attributes;
}

// A linear search in insertion order, with a null name treated as "". Adding does not check for
// duplicates, so of two attributes with the same name the later one is reachable by index but
// hidden from lookups by name. The result is borrowed: no reference is added for the caller.
IAttribute* CAttributes::find(const c8* attributeName) const {
    if (!attributeName) attributeName = "";
    const std::size_t length = std::strlen(attributeName);
    for (IAttribute* attribute : *m_currentAttributes)
        if (sameName(attribute->getName(), attributeName, length)) return attribute;
    return nullptr;
}

// An index is a position in the current group. It means something else after a group change, and
// removing an attribute moves the later ones down by one.
IAttribute* CAttributes::at(s32 index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_currentAttributes->size()) return nullptr;
    return (*m_currentAttributes)[index];
}

// Takes over the reference the attribute was created with, so callers pass a fresh object and do
// not drop it afterwards.
void CAttributes::append(IAttribute* attribute) { m_currentAttributes->push_back(attribute); }

// Gives up the list's reference, then closes the gap. If a second attribute has the same name, it
// becomes the one that lookups by name find.
void CAttributes::removeFirst(const c8* attributeName) {
    const s32 index = findAttribute(attributeName);
    if (index < 0) return;
    (*m_currentAttributes)[index]->drop();
    m_currentAttributes->erase(m_currentAttributes->begin() + index);
}

// ---- general ----

s32 CAttributes::getAttributeCount() const { return static_cast<s32>(m_currentAttributes->size()); }

// Null signals a bad index, whereas an attribute with an empty name yields "".
const c8* CAttributes::getAttributeName(s32 index) const {
    const IAttribute* a = at(index);
    return a ? a->getName().c_str() : nullptr;
}

E_ATTRIBUTE_TYPE CAttributes::getAttributeType(const c8* attributeName) const {
    const IAttribute* a = find(attributeName);
    return a ? a->getType() : EAT_UNKNOWN;
}

E_ATTRIBUTE_TYPE CAttributes::getAttributeTypeAt(s32 index) const {
    const IAttribute* a = at(index);
    return a ? a->getType() : EAT_UNKNOWN;
}

// Unlike getAttributeName, a miss gives a readable text instead of null.
const wchar_t* CAttributes::getAttributeTypeName(const c8* attributeName) const {
    const IAttribute* a = find(attributeName);
    return a ? a->getTypeString() : L"unknown";
}

const wchar_t* CAttributes::getAttributeTypeNameAt(s32 index) const {
    const IAttribute* a = at(index);
    return a ? a->getTypeString() : L"unknown";
}

bool CAttributes::hasAttribute(const c8* attributeName) const { return find(attributeName) != nullptr; }

// Matches by the same rule and in the same order as find, so both settle on the same attribute.
// The -1 for a miss can be passed on to the index methods, where at rejects it.
s32 CAttributes::findAttribute(const c8* attributeName) const {
    if (!attributeName) attributeName = "";
    const std::size_t length = std::strlen(attributeName);
    for (std::size_t i = 0; i < m_currentAttributes->size(); ++i)
        if (sameName((*m_currentAttributes)[i]->getName(), attributeName, length)) return static_cast<s32>(i);
    return -1;
}

// The current group may just have been destroyed, so the pointers must return to the top group
// before anything else uses them. Groups still open at this point count as closed.
void CAttributes::clear() {
    m_topGroup.clearContents();
    makeCurrent(&m_topGroup);
}

// Enters the direct child of that name, or creates it on first use. Opening "a", closing it and
// opening "a" again therefore continues the same group, and attributes added the second time join
// the earlier ones.
void CAttributes::beginGroup(const c8* groupName) {
    if (!groupName) groupName = "";
    const std::size_t length = std::strlen(groupName);
    for (CAttributeGroup* child : m_currentGroup->Children) {
        if (sameName(child->Name, groupName, length)) {
            makeCurrent(child);
            return;
        }
    }
    // The creation reference passes to Children. The parent is handed over for the way back in
    // endGroup.
    CAttributeGroup* group = new CAttributeGroup(groupName, m_currentGroup);
    m_currentGroup->Children.push_back(group);
    makeCurrent(group);
}

// The number follows the name without a separator, so ("a1", 2) and ("a", 12) both open "a12".
void CAttributes::beginSuffixedGroup(const c8* groupName, s32 number) {
    core::stringc name(groupName ? groupName : "");
    name += core::int2stringc(number);
    beginGroup(name.c_str());
}

void CAttributes::beginNumberedGroup(s32 number) { beginSuffixedGroup("group", number); }

// At the top group the call is ignored, so a surplus endGroup goes unnoticed and later attributes
// land in the top group.
void CAttributes::endGroup() {
    if (m_currentGroup->Parent) makeCurrent(m_currentGroup->Parent);
}

s32 CAttributes::getGroupCount() const { return static_cast<s32>(m_currentGroup->Children.size()); }

// A bad index leaves the current group unchanged and reports nothing. A caller that then calls
// endGroup as usual would leave the group it started in, so check against getGroupCount first. To
// visit the next sibling, call endGroup before entering it.
void CAttributes::enterGroupAt(s32 index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_currentGroup->Children.size()) return;
    makeCurrent(m_currentGroup->Children[index]);
}

const core::stringc& CAttributes::getGroupName() const { return m_currentGroup->Name; }

// ---- regular blocks ----

#define ZORVIK_CATTRIBUTES_IMPL(Word, In, Out, Class, Default)                                         \
    void CAttributes::add##Word(const c8* attributeName, In value, bool flag) {                         \
        append(makeValue<Class>(attributeName, value, flag, m_driver.get()));                           \
    }                                                                                                   \
    void CAttributes::add##Word##FromText(const c8* attributeName, const wchar_t* text, bool flag) {    \
        IAttribute* a = makeValue<Class>(attributeName, std::type_identity_t<Out>(Default), flag, m_driver.get());             \
        a->setString(text ? text : L"");                                                                \
        append(a);                                                                                      \
    }                                                                                                   \
    void CAttributes::set##Word(const c8* attributeName, In value) {                                    \
        if (IAttribute* a = find(attributeName)) a->set##Word(value);                                   \
        else add##Word(attributeName, value, false);                                                    \
    }                                                                                                   \
    Out CAttributes::get##Word(const c8* attributeName) const {                                         \
        const IAttribute* a = find(attributeName);                                                      \
        return a ? a->get##Word() : std::type_identity_t<Out>(Default);                                                       \
    }                                                                                                   \
    Out CAttributes::get##Word##At(s32 index) const {                                                   \
        const IAttribute* a = at(index);                                                                \
        return a ? a->get##Word() : std::type_identity_t<Out>(Default);                                                       \
    }                                                                                                   \
    void CAttributes::set##Word##At(s32 index, In value) {                                              \
        if (IAttribute* a = at(index)) a->set##Word(value);                                             \
    }

// Lets a default containing commas pass as one macro argument. The argument is split off before
// this wrapper expands, so the bare list then lands inside the constructor's parentheses.
#define ZORVIK_ARGS(...) __VA_ARGS__

// Each use generates six methods for one type. Setting by name changes the first match, whatever
// its type, or adds a new attribute with the flag false; setting by index ignores a bad index. The
// getters return the listed default on a miss, so a missing Int reads as 0, just like a stored 0.
// The FromText form starts from that default and lets setString parse the text before appending.
// type_identity_t is needed because a type such as void* cannot be written directly in front of a
// parenthesised initialiser.
ZORVIK_CATTRIBUTES_IMPL(Int, s32, s32, CIntAttribute, 0)
ZORVIK_CATTRIBUTES_IMPL(Float, f32, f32, CFloatAttribute, 0.f)
ZORVIK_CATTRIBUTES_IMPL(Bool, bool, bool, CBoolAttribute, false)
ZORVIK_CATTRIBUTES_IMPL(Color, const video::SColor&, video::SColor, CColorAttribute, ZORVIK_ARGS(0, 0, 0, 0))
ZORVIK_CATTRIBUTES_IMPL(Colorf, const video::SColorf&, video::SColorf, CColorfAttribute, ZORVIK_ARGS(0.f, 0.f, 0.f, 1.f))
ZORVIK_CATTRIBUTES_IMPL(Vector2di, const core::vector2di&, core::vector2di, CVector2diAttribute, ZORVIK_ARGS(0, 0))
ZORVIK_CATTRIBUTES_IMPL(Vector3di, const core::vector3di&, core::vector3di, CVector3diAttribute, ZORVIK_ARGS(0, 0, 0))
ZORVIK_CATTRIBUTES_IMPL(Vector4di, const core::vector4di&, core::vector4di, CVector4diAttribute, ZORVIK_ARGS(0, 0, 0, 0))
ZORVIK_CATTRIBUTES_IMPL(Vector2d, const core::vector2df&, core::vector2df, CVector2dAttribute, ZORVIK_ARGS(0.f, 0.f))
ZORVIK_CATTRIBUTES_IMPL(Vector3d, const core::vector3df&, core::vector3df, CVector3dAttribute, ZORVIK_ARGS(0.f, 0.f, 0.f))
ZORVIK_CATTRIBUTES_IMPL(Vector4d, const core::vector4df&, core::vector4df, CVector4dAttribute,
                        ZORVIK_ARGS(0.f, 0.f, 0.f, 0.f))
ZORVIK_CATTRIBUTES_IMPL(Position, const core::position2di&, core::position2di, CPositionAttribute, ZORVIK_ARGS(0, 0))
ZORVIK_CATTRIBUTES_IMPL(Rect, const core::recti&, core::recti, CRectAttribute, ZORVIK_ARGS(0, 0, 0, 0))
ZORVIK_CATTRIBUTES_IMPL(Matrix, const core::matrix4&, core::matrix4, CMatrixAttribute, core::matrix4::EM4CONST_IDENTITY)
// The container's missing quaternion is (0, 1, 0, 0), not the identity.
ZORVIK_CATTRIBUTES_IMPL(Quaternion, const core::quaternion&, core::quaternion, CQuaternionAttribute,
                        ZORVIK_ARGS(0.f, 1.f, 0.f, 0.f))
ZORVIK_CATTRIBUTES_IMPL(BBox, const core::aabbox3df&, core::aabbox3df, CBox3dAttribute,
                        ZORVIK_ARGS(0.f, 0.f, 0.f, 0.f, 0.f, 0.f))
ZORVIK_CATTRIBUTES_IMPL(Plane, const core::plane3df&, core::plane3df, CPlaneAttribute, ZORVIK_ARGS(0.f, 1.f, 0.f, -0.f))
ZORVIK_CATTRIBUTES_IMPL(Triangle, const core::triangle3df&, core::triangle3df, CTriangleAttribute, )
ZORVIK_CATTRIBUTES_IMPL(Line2d, const core::line2df&, core::line2df, CLine2dAttribute, ZORVIK_ARGS(0.f, 0.f, 0.f, 0.f))
ZORVIK_CATTRIBUTES_IMPL(Line3d, const core::line3df&, core::line3df, CLine3dAttribute,
                        ZORVIK_ARGS(0.f, 0.f, 0.f, 0.f, 0.f, 0.f))
ZORVIK_CATTRIBUTES_IMPL(Texture, const boost::intrusive_ptr<video::ITexture>&, boost::intrusive_ptr<video::ITexture>,
                        CTextureAttribute, nullptr)
ZORVIK_CATTRIBUTES_IMPL(Light, const boost::intrusive_ptr<video::CLight>&, boost::intrusive_ptr<video::CLight>,
                        CLightAttribute, nullptr)
ZORVIK_CATTRIBUTES_IMPL(UserPointer, void*, void*, CUserPointerAttribute, nullptr)

#undef ZORVIK_CATTRIBUTES_IMPL
#undef ZORVIK_ARGS

// ---- strings ----

void CAttributes::addString(const c8* attributeName, const c8* value, bool flag) {
    // A null value reaches the attribute's constructor unchanged; setString never gets here with
    // one.
    append(new CStringAttribute(attributeName, value, flag));
}

void CAttributes::setString(const c8* attributeName, const c8* value) {
    // For strings set by name, null means removal. Just the first match goes, so a duplicate
    // further on would still be found.
    if (!value) {
        removeFirst(attributeName);
        return;
    }
    if (IAttribute* a = find(attributeName)) a->setString(value);
    else addString(attributeName, value, false);
}

// A miss and a stored empty text look alike here; hasAttribute tells them apart.
core::stringc CAttributes::getString(const c8* attributeName) const {
    const IAttribute* a = find(attributeName);
    return a ? a->getString() : core::stringc();
}

// A missing attribute still writes to the target, leaving it as an empty string.
void CAttributes::getStringInto(const c8* attributeName, c8* target, s32 targetSize) const {
    copyTextInto(getString(attributeName), target, targetSize);
}

core::stringc CAttributes::getStringAt(s32 index) const {
    const IAttribute* a = at(index);
    return a ? a->getString() : core::stringc();
}

// Null becomes an empty text here instead of removing the attribute, so the indexes of later
// attributes stay valid.
void CAttributes::setStringAt(s32 index, const c8* value) {
    if (IAttribute* a = at(index)) a->setString(value ? value : "");
}

// Narrow and wide text share one attribute class, and the type of value selects its constructor.
// Text added here can therefore be asked for through getString as well.
void CAttributes::addStringW(const c8* attributeName, const wchar_t* value, bool flag) {
    append(new CStringAttribute(attributeName, value, flag));
}

void CAttributes::setStringW(const c8* attributeName, const wchar_t* value) {
    if (!value) {
        removeFirst(attributeName);
        return;
    }
    if (IAttribute* a = find(attributeName)) a->setString(value);
    else addStringW(attributeName, value, false);
}

core::stringw CAttributes::getStringW(const c8* attributeName) const {
    const IAttribute* a = find(attributeName);
    return a ? a->getStringW() : core::stringw();
}

// The size counts wchar_t elements: for wchar_t buffer[16] pass 16, not sizeof(buffer), which
// leaves room for 15 characters and the terminator.
void CAttributes::getStringWInto(const c8* attributeName, wchar_t* target, s32 targetSize) const {
    copyTextInto(getStringW(attributeName), target, targetSize);
}

core::stringw CAttributes::getStringWAt(s32 index) const {
    const IAttribute* a = at(index);
    return a ? a->getStringW() : core::stringw();
}

void CAttributes::setStringWAt(s32 index, const wchar_t* value) {
    if (IAttribute* a = at(index)) a->setString(value ? value : L"");
}

// ---- binary ----

void CAttributes::addBinary(const c8* attributeName, const void* data, s32 dataSizeInBytes, bool flag) {
    append(new CBinaryAttribute(attributeName, data, dataSizeInBytes, flag));
}

// Begins with no data and lets setString fill it from the text; null text is treated as empty.
void CAttributes::addBinaryFromText(const c8* attributeName, const wchar_t* text, bool flag) {
    IAttribute* a = new CBinaryAttribute(attributeName, nullptr, 0, flag);
    a->setString(text ? text : L"");
    append(a);
}

// Null data does not remove the attribute, unlike setString; it is passed on to the attribute
// together with the size.
void CAttributes::setBinary(const c8* attributeName, const void* data, s32 dataSizeInBytes) {
    if (IAttribute* a = find(attributeName)) a->setBinary(data, dataSizeInBytes);
    else addBinary(attributeName, data, dataSizeInBytes, false);
}

// On a miss outData is left untouched and nothing is reported, so prepare the buffer or check
// hasAttribute beforehand.
void CAttributes::getBinary(const c8* attributeName, void* outData, s32 maxSizeInBytes) const {
    if (const IAttribute* a = find(attributeName)) a->getBinary(outData, maxSizeInBytes);
}

void CAttributes::getBinaryAt(s32 index, void* outData, s32 maxSizeInBytes) const {
    if (const IAttribute* a = at(index)) a->getBinary(outData, maxSizeInBytes);
}

void CAttributes::setBinaryAt(s32 index, const void* data, s32 dataSizeInBytes) {
    if (IAttribute* a = at(index)) a->setBinary(data, dataSizeInBytes);
}

// ---- string arrays ----

void CAttributes::addArray(const c8* attributeName, const core::array<core::stringw>& value, bool flag) {
    append(new CStringWArrayAttribute(attributeName, value, flag));
}

// An empty array is stored like any other and does not remove the attribute.
void CAttributes::setArray(const c8* attributeName, const core::array<core::stringw>& value) {
    if (IAttribute* a = find(attributeName)) a->setArray(value);
    else addArray(attributeName, value, false);
}

core::array<core::stringw> CAttributes::getArray(const c8* attributeName) const {
    const IAttribute* a = find(attributeName);
    return a ? a->getArray() : core::array<core::stringw>();
}

core::array<core::stringw> CAttributes::getArrayAt(s32 index) const {
    const IAttribute* a = at(index);
    return a ? a->getArray() : core::array<core::stringw>();
}

void CAttributes::setArrayAt(s32 index, const core::array<core::stringw>& value) {
    if (IAttribute* a = at(index)) a->setArray(value);
}

// ---- enums ----

namespace {

// The position is counted in the caller's list, which must end with a null pointer, and not in the
// attribute's own literals. If the value is "high", the list {"low", "mid", "high", nullptr} gives
// 2, while {"mid", "high", nullptr} gives 1. A missing attribute, a null list, a null value or an
// unlisted value gives -1.
s32 enumIndexIn(const IAttribute* a, const c8* const* literals) {
    if (!a || !literals) return -1;
    const c8* literal = a->getEnum();
    if (!literal) return -1;
    for (s32 i = 0; literals[i]; ++i)
        if (std::strcmp(literals[i], literal) == 0) return i;
    return -1;
}

// The type check must precede the static_cast, which itself verifies nothing. For a missing
// attribute or another type outLiterals keeps its previous content, so a reused array can still
// show the literals of an earlier call.
void copyLiterals(const IAttribute* a, core::array<core::stringc>& outLiterals) {
    if (a && a->getType() == EAT_ENUM) outLiterals = static_cast<const CEnumAttribute*>(a)->getLiterals();
}

} // namespace

void CAttributes::addEnum(const c8* attributeName, const c8* enumValue, const c8* const* enumerationLiterals,
                          bool flag) {
    append(new CEnumAttribute(attributeName, enumValue, enumerationLiterals, flag));
}

void CAttributes::addEnumByIndex(const c8* attributeName, s32 enumValue, const c8* const* enumerationLiterals,
                                 bool flag) {
    IAttribute* a = new CEnumAttribute(attributeName, "", enumerationLiterals, flag);
    // The attribute is built with its literals first, because the number has meaning only in
    // relation to them; setInt then selects the value.
    a->setInt(enumValue);
    append(a);
}

// An existing attribute receives the new value and the literals together. Null does not remove it,
// as it would with setString.
void CAttributes::setEnum(const c8* attributeName, const c8* enumValue, const c8* const* enumerationLiterals) {
    if (IAttribute* a = find(attributeName)) a->setEnum(enumValue, enumerationLiterals);
    else addEnum(attributeName, enumValue, enumerationLiterals, false);
}

// Null can mean that the attribute is missing or that it has no enum value to give, which is why
// enumIndexIn tests for both.
const c8* CAttributes::getEnum(const c8* attributeName) const {
    const IAttribute* a = find(attributeName);
    return a ? a->getEnum() : nullptr;
}

s32 CAttributes::getEnumIndex(const c8* attributeName, const c8* const* enumerationLiterals) const {
    return enumIndexIn(find(attributeName), enumerationLiterals);
}

s32 CAttributes::getEnumIndexAt(s32 index, const c8* const* enumerationLiterals) const {
    return enumIndexIn(at(index), enumerationLiterals);
}

const c8* CAttributes::getEnumAt(s32 index) const {
    const IAttribute* a = at(index);
    return a ? a->getEnum() : nullptr;
}

void CAttributes::getEnumLiterals(const c8* attributeName, core::array<core::stringc>& outLiterals) const {
    copyLiterals(find(attributeName), outLiterals);
}

void CAttributes::getEnumLiteralsAt(s32 index, core::array<core::stringc>& outLiterals) const {
    copyLiterals(at(index), outLiterals);
}

// Like the other setters by index, this never adds an attribute: a bad index has no effect.
void CAttributes::setEnumAt(s32 index, const c8* enumValue, const c8* const* enumerationLiterals) {
    if (IAttribute* a = at(index)) a->setEnum(enumValue, enumerationLiterals);
}

} // namespace zorvik::io
