// XML writer in wide characters over an engine write file.
#pragma once

#include "IXMLWriter.h"

namespace zorvik::io {

// Keeps only the nesting depth and a text flag between calls, not the names of open elements, so
// the caller must pass the right name to writeClosingTag and close elements in reverse order.
class CXMLWriter : public IXMLWriter {
public:
    // Takes a reference to the file, which may be null (then nothing is written).
    explicit CXMLWriter(IWriteFile* file);
    ~CXMLWriter() override;
    CXMLWriter(const CXMLWriter&) = delete;
    CXMLWriter& operator=(const CXMLWriter&) = delete;

    void writeXMLHeader() override;
    void writeElement(const wchar_t* name, bool empty, const wchar_t* attr1Name, const wchar_t* attr1Value,
                      const wchar_t* attr2Name, const wchar_t* attr2Value, const wchar_t* attr3Name,
                      const wchar_t* attr3Value, const wchar_t* attr4Name, const wchar_t* attr4Value,
                      const wchar_t* attr5Name, const wchar_t* attr5Value) override;
    void writeElement(const wchar_t* name, bool empty, const core::array<core::stringw>& names,
                      const core::array<core::stringw>& values) override;
    void writeComment(const wchar_t* comment) override;
    void writeClosingTag(const wchar_t* name) override;
    void writeText(const wchar_t* text) override;
    void writeLineBreak() override;

private:
    // The private helpers append to a string the caller owns; output reaches the file through this
    // method.
    void write(const core::stringw& text);
    void beginElement(core::stringw& out, const wchar_t* name) const;
    void endElement(core::stringw& out, bool empty);
    static void appendAttribute(core::stringw& out, const wchar_t* name, const wchar_t* value);
    static void appendEscaped(core::stringw& out, const wchar_t* text);

    // Grabbed in the constructor and dropped in the destructor; the public methods return early
    // when it is null.
    IWriteFile* m_file;
    // Number of non-empty elements opened and not yet closed.
    s32 m_depth = 0;
    // Set by writeText and cleared by the next tag or header; a line break leaves it as it is.
    bool m_textWritten = false;
};

} // namespace zorvik::io
