#include "CAttributesXMLWriter.h"

#include "zorvikConvert.h"

namespace zorvik::io {

CAttributesXMLWriter::CAttributesXMLWriter(IXMLWriter* writer, bool writeHeader, const wchar_t* elementName)
    : m_writer(writer), m_writeHeader(writeHeader), m_elementName(elementName) {}

bool CAttributesXMLWriter::write(IAttributes* attributes) {
    if (!m_writer || !attributes) return true;
    const wchar_t* elementName = m_elementName ? m_elementName : L"attributes";
    if (m_writeHeader) m_writer->writeXMLHeader();
    m_writer->writeElement(elementName, false);
    m_writer->writeLineBreak();

    // Depth-first over the group tree with an explicit stack, so deep trees cannot exhaust the
    // call stack; each entry is the next child index of an open group.
    core::array<s32> next;
    writeGroupStart(attributes);
    next.push_back(0);
    while (!next.empty()) {
        const s32 child = next.back();
        if (child < attributes->getGroupCount()) {
            next.back() = child + 1;
            attributes->enterGroupAt(child);
            writeGroupStart(attributes);
            next.push_back(0);
        } else {
            writeGroupEnd(attributes);
            next.pop_back();
            if (!next.empty()) attributes->endGroup();
        }
    }

    m_writer->writeClosingTag(elementName);
    m_writer->writeLineBreak();
    return true;
}

// The group's start tag (none for an unnamed group) and its attributes.
void CAttributesXMLWriter::writeGroupStart(IAttributes* attributes) {
    const core::stringc& groupName = attributes->getGroupName();
    if (!groupName.empty()) {
        m_writer->writeElement(L"group", false, L"name", core::stringc2stringw(groupName.c_str()).c_str());
        m_writer->writeLineBreak();
    }

    const s32 count = attributes->getAttributeCount();
    for (s32 i = 0; i < count; ++i) {
        const core::stringw name = core::stringc2stringw(attributes->getAttributeName(i));
        if (attributes->getAttributeTypeAt(i) == EAT_STRINGW_ARRAY) {
            const core::array<core::stringw> strings = attributes->getArrayAt(i);
            core::array<core::stringw> names;
            core::array<core::stringw> values;
            names.reserve(strings.size() + 2);
            values.reserve(strings.size() + 2);
            names.emplace_back(L"name");
            values.push_back(name);
            names.emplace_back(L"count");
            values.push_back(core::int2stringw(static_cast<s32>(strings.size())));
            for (std::size_t n = 0; n < strings.size(); ++n) {
                names.push_back(core::stringw(L"value") + core::int2stringw(static_cast<s32>(n)));
                values.push_back(strings[n]);
            }
            m_writer->writeElement(L"stringwarray", true, names, values);
        } else {
            m_writer->writeElement(attributes->getAttributeTypeNameAt(i), true, L"name", name.c_str(), L"value",
                                   attributes->getStringWAt(i).c_str());
        }
        m_writer->writeLineBreak();
    }
}

void CAttributesXMLWriter::writeGroupEnd(IAttributes* attributes) {
    if (attributes->getGroupName().empty()) return;
    m_writer->writeClosingTag(L"group");
    m_writer->writeLineBreak();
}

} // namespace zorvik::io
