// XML text in wide characters, with tab indentation by element depth.
#pragma once

#include "IReferenceCounted.h"
#include "zorvikString.h"

namespace zorvik::io {

class IWriteFile;

class IXMLWriter : public IReferenceCounted {
public:
    // Byte-order mark, the XML declaration and a line break.
    virtual void writeXMLHeader() = 0;
    // Pairs with a null name or value are left out.
    virtual void writeElement(const wchar_t* name, bool empty = false,
                              const wchar_t* attr1Name = nullptr, const wchar_t* attr1Value = nullptr,
                              const wchar_t* attr2Name = nullptr, const wchar_t* attr2Value = nullptr,
                              const wchar_t* attr3Name = nullptr, const wchar_t* attr3Value = nullptr,
                              const wchar_t* attr4Name = nullptr, const wchar_t* attr4Value = nullptr,
                              const wchar_t* attr5Name = nullptr, const wchar_t* attr5Value = nullptr) = 0;
    // Pair i for every i below the shorter sequence's length.
    virtual void writeElement(const wchar_t* name, bool empty, const core::array<core::stringw>& names,
                              const core::array<core::stringw>& values) = 0;
    virtual void writeComment(const wchar_t* comment) = 0;
    virtual void writeClosingTag(const wchar_t* name) = 0;
    // Escapes & < > and the double quote.
    virtual void writeText(const wchar_t* text) = 0;
    // One carriage return.
    virtual void writeLineBreak() = 0;
};

// A writer over the file (it keeps a reference). A writer without a file writes nothing.
IXMLWriter* createXMLWriter(IWriteFile* file);

} // namespace zorvik::io
