#include "CAttributesXMLReader.h"

#include "zorvikConvert.h"

#include <algorithm>
#include <cwchar>

namespace zorvik::io {

namespace {

bool sameText(const wchar_t* a, const wchar_t* b) { return a && b && std::wcscmp(a, b) == 0; }

// A string array may name more strings than its element holds; past the element's own
// attributes the missing strings are empty, and at most this many are made.
constexpr s32 kMaxMissingArrayStrings = 65536;

using TextAdd = void (IAttributes::*)(const c8*, const wchar_t*, bool);

struct STextElement {
    const wchar_t* element;
    TextAdd add;
};

const STextElement kTextElements[] = {
    {L"int", &IAttributes::addIntFromText},
    {L"float", &IAttributes::addFloatFromText},
    {L"bool", &IAttributes::addBoolFromText},
    {L"color", &IAttributes::addColorFromText},
    {L"colorf", &IAttributes::addColorfFromText},
    {L"vector3d", &IAttributes::addVector3dFromText},
    {L"vector4d", &IAttributes::addVector4dFromText},
    {L"position", &IAttributes::addPositionFromText},
    {L"rect", &IAttributes::addRectFromText},
    {L"matrix", &IAttributes::addMatrixFromText},
    {L"quaternion", &IAttributes::addQuaternionFromText},
    {L"box3d", &IAttributes::addBBoxFromText},
    {L"plane", &IAttributes::addPlaneFromText},
    {L"triangle", &IAttributes::addTriangleFromText},
    {L"line2d", &IAttributes::addLine2dFromText},
    {L"line3d", &IAttributes::addLine3dFromText},
    {L"texture", &IAttributes::addTextureFromText},
    // Binary values are written as their hex text; reading them back keeps the round trip whole.
    {L"binary", &IAttributes::addBinaryFromText},
};

} // namespace

CAttributesXMLReader::CAttributesXMLReader(IXMLReader* reader, bool readCurrentElementOnly, const wchar_t* elementName)
    : m_reader(reader), m_readCurrentElementOnly(readCurrentElementOnly), m_elementName(elementName) {}

bool CAttributesXMLReader::read(IAttributes* attributes) {
    if (!attributes) return false;
    attributes->clear();
    if (!m_reader) return !m_readCurrentElementOnly;

    const wchar_t* elementName = m_elementName ? m_elementName : L"attributes";
    if (m_readCurrentElementOnly && !sameText(m_reader->getNodeName(), elementName)) return false;

    while (m_reader->read()) {
        switch (m_reader->getNodeType()) {
        case EXN_ELEMENT_END:
            if (sameText(m_reader->getNodeName(), elementName)) return true;
            if (sameText(m_reader->getNodeName(), L"group")) attributes->endGroup();
            break;
        case EXN_ELEMENT:
            readElement(attributes);
            break;
        default:
            break;
        }
    }
    return true;
}

void CAttributesXMLReader::readElement(IAttributes* attributes) {
    const wchar_t* element = m_reader->getNodeName();
    if (!element) return;
    const core::stringc name = core::stringw2stringc(m_reader->getAttributeValue(L"name"));
    const wchar_t* value = m_reader->getAttributeValue(L"value");
    if (!value) value = L"";

    if (std::wcscmp(element, L"group") == 0) {
        attributes->beginGroup(name.c_str());
    } else if (std::wcscmp(element, L"enum") == 0) {
        attributes->addEnum(name.c_str(), core::stringw2stringc(value).c_str(), nullptr, false);
    } else if (std::wcscmp(element, L"string") == 0) {
        attributes->addStringW(name.c_str(), value, false);
    } else if (std::wcscmp(element, L"stringwarray") == 0) {
        const s32 limit = std::max<s32>(kMaxMissingArrayStrings, static_cast<s32>(m_reader->getAttributeCount()));
        const s32 count = std::min(m_reader->getAttributeValueAsInt(L"count"), limit);
        core::array<core::stringw> strings;
        if (count > 0) strings.reserve(static_cast<std::size_t>(count));
        for (s32 i = 0; i < count; ++i) {
            const core::stringw valueName = core::stringw(L"value") + core::int2stringw(i);
            const wchar_t* text = m_reader->getAttributeValue(valueName.c_str());
            strings.emplace_back(text ? text : L"");
        }
        attributes->addArray(name.c_str(), strings, false);
    } else {
        for (const STextElement& e : kTextElements) {
            if (std::wcscmp(element, e.element) == 0) {
                (attributes->*e.add)(name.c_str(), value, false);
                return;
            }
        }
    }
}

} // namespace zorvik::io
