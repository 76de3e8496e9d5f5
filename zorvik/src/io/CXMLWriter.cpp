/*
 * Builds XML text in wide characters and sends it to the write file piece by piece. An element is
 * assembled in a local string by beginElement, appendAttribute and endElement, then written in one
 * call. The nesting depth, raised by a non-empty element and lowered by writeClosingTag, sets the
 * number of leading tabs, so opening and closing calls must pair up. A flag for text just written
 * stops the closing tag from being indented, which would add tabs to the element's content.
 */
#include "CXMLWriter.h"

#include "IWriteFile.h"

namespace zorvik::io {

namespace {

struct SEscape {
    wchar_t character;
    const wchar_t* entity;
};

// The double quote is listed because attribute values are written between double quotes; an
// apostrophe passes through unchanged.
const SEscape kEscapes[] = {{L'&', L"&amp;"}, {L'<', L"&lt;"}, {L'>', L"&gt;"}, {L'"', L"&quot;"}};

} // namespace

CXMLWriter::CXMLWriter(IWriteFile* file) : m_file(file) {
    if (m_file) m_file->grab();
}

CXMLWriter::~CXMLWriter() {
    if (m_file) m_file->drop();
}

// Writes the characters as they lie in memory, so their width and byte order are those of the
// platform's wchar_t. There is no null test here: callers check m_file first.
void CXMLWriter::write(const core::stringw& text) {
    if (!text.empty()) m_file->write(text.data(), static_cast<u32>(text.size() * sizeof(wchar_t)));
}

void CXMLWriter::writeXMLHeader() {
    if (!m_file) return;
    core::stringw out;
    // The byte order mark goes first so that a reader can tell the width and byte order of the
    // characters.
    out.push_back(static_cast<wchar_t>(0xFEFF));
    out += L"<?xml version=\"1.0\"?>";
    write(out);
    writeLineBreak();
    m_textWritten = false;
}

// Leaves the tag open so that attributes can follow; endElement must finish it. At depth 2, the
// name "a" gives two tabs and "<a".
void CXMLWriter::beginElement(core::stringw& out, const wchar_t* name) const {
    for (s32 i = 0; i < m_depth; ++i) out.push_back(L'\t');
    out.push_back(L'<');
    out += name;
}

void CXMLWriter::endElement(core::stringw& out, bool empty) {
    if (empty) {
        out += L" />";
    } else {
        out.push_back(L'>');
        // An empty element has no closing tag to lower the depth again, so it leaves the depth
        // alone.
        ++m_depth;
    }
    write(out);
    m_textWritten = false;
}

void CXMLWriter::appendAttribute(core::stringw& out, const wchar_t* name, const wchar_t* value) {
    // A null name or value drops the whole attribute, which is how unused pairs of writeElement
    // vanish; an empty value is still written as name="".
    if (!name || !value) return;
    out.push_back(L' ');
    out += name;
    out += L"=\"";
    appendEscaped(out, value);
    out.push_back(L'"');
}

// Runs once over the source, so the ampersand of an inserted entity is not escaped again: a<b&c
// becomes a&lt;b&amp;c.
void CXMLWriter::appendEscaped(core::stringw& out, const wchar_t* text) {
    for (const wchar_t* c = text; *c; ++c) {
        const wchar_t* entity = nullptr;
        for (const SEscape& e : kEscapes) {
            if (*c == e.character) {
                entity = e.entity;
                break;
            }
        }
        if (entity)
            out += entity;
        else
            out.push_back(*c);
    }
}

void CXMLWriter::writeElement(const wchar_t* name, bool empty, const wchar_t* attr1Name, const wchar_t* attr1Value,
                              const wchar_t* attr2Name, const wchar_t* attr2Value, const wchar_t* attr3Name,
                              const wchar_t* attr3Value, const wchar_t* attr4Name, const wchar_t* attr4Value,
                              const wchar_t* attr5Name, const wchar_t* attr5Value) {
    if (!m_file || !name) return;
    core::stringw out;
    beginElement(out, name);
    appendAttribute(out, attr1Name, attr1Value);
    appendAttribute(out, attr2Name, attr2Value);
    appendAttribute(out, attr3Name, attr3Value);
    appendAttribute(out, attr4Name, attr4Value);
    appendAttribute(out, attr5Name, attr5Value);
    endElement(out, empty);
}

void CXMLWriter::writeElement(const wchar_t* name, bool empty, const core::array<core::stringw>& names,
                              const core::array<core::stringw>& values) {
    if (!m_file || !name) return;
    core::stringw out;
    beginElement(out, name);
    // Surplus names or values are ignored: three names with two values give two attributes.
    const std::size_t count = names.size() < values.size() ? names.size() : values.size();
    for (std::size_t i = 0; i < count; ++i) appendAttribute(out, names[i].c_str(), values[i].c_str());
    endElement(out, empty);
}

void CXMLWriter::writeComment(const wchar_t* comment) {
    if (!m_file || !comment) return;
    write(core::stringw(L"<!--"));
    writeText(comment);
    write(core::stringw(L"-->"));
}

void CXMLWriter::writeClosingTag(const wchar_t* name) {
    if (!m_file || !name) return;
    --m_depth;
    core::stringw out;
    // The depth is already lowered here, so the tag lines up with its opening tag. Testing for a
    // depth above zero also keeps a negative one from turning into a huge count in the cast.
    if (m_depth > 0 && !m_textWritten) out.append(static_cast<std::size_t>(m_depth), L'\t');
    out += L"</";
    out += name;
    out.push_back(L'>');
    write(out);
    m_file->flush();
    m_textWritten = false;
}

void CXMLWriter::writeText(const wchar_t* text) {
    if (!m_file || !text) return;
    core::stringw out;
    appendEscaped(out, text);
    write(out);
    m_textWritten = true;
}

void CXMLWriter::writeLineBreak() {
    if (!m_file) return;
    write(core::stringw(1, L'\r'));
}

IXMLWriter* createXMLWriter(IWriteFile* file) { return new CXMLWriter(file); }

} // namespace zorvik::io
