// The engine's XML pull parser: one node per read, wide or 8-bit characters.
#pragma once

#include "IReferenceCounted.h"

namespace zorvik::io {

class IReadFile;

// Text format codes of the input and of the parser.
enum E_TEXT_FORMAT : s32 {
    ETF_ASCII = 0,
    ETF_UTF8 = 1,
    ETF_UTF16_BE = 2,
    ETF_UTF16_LE = 3,
    ETF_UTF32_BE = 4,
    ETF_UTF32_LE = 5
};

enum E_XML_NODE_TYPE : s32 {
    EXN_NONE = 0,
    EXN_ELEMENT = 1,
    EXN_ELEMENT_END = 2,
    EXN_TEXT = 3,
    EXN_COMMENT = 4,
    EXN_CDATA = 5,
    EXN_UNKNOWN = 6 // a definition such as <?xml ...?>
};

// Texts returned stay valid until the next read.
template <typename CharT>
class IXMLReaderBase : public IReferenceCounted {
public:
    using char_type = CharT;

    // Moves to the next node; false when there is none.
    virtual bool read() = 0;
    // Reads until an element is current; false when the text ends first.
    virtual bool readNextElement() = 0;
    virtual E_XML_NODE_TYPE getNodeType() const = 0;

    virtual u32 getAttributeCount() const = 0;
    // Null when the index is out of range.
    virtual const CharT* getAttributeName(s32 idx) const = 0;
    virtual const CharT* getAttributeValue(s32 idx) const = 0;
    // First attribute of exactly that name, or null.
    virtual const CharT* getAttributeValue(const CharT* name) const = 0;
    // As above, but an empty text when absent.
    virtual const CharT* getAttributeValueSafe(const CharT* name) const = 0;
    // The float value truncated toward zero; 0 when absent.
    virtual s32 getAttributeValueAsInt(const CharT* name) const = 0;
    virtual s32 getAttributeValueAsInt(s32 idx) const = 0;
    // 0 when absent.
    virtual f32 getAttributeValueAsFloat(const CharT* name) const = 0;
    virtual f32 getAttributeValueAsFloat(s32 idx) const = 0;

    // Element name, or the text of a text, comment or CDATA node.
    virtual const CharT* getNodeName() const = 0;
    virtual const CharT* getNodeData() const = 0;
    virtual bool isEmptyElement() const = 0;

    virtual E_TEXT_FORMAT getSourceFormat() const = 0;
    virtual E_TEXT_FORMAT getParserFormat() const = 0;
};

// Wide-character reader (target format UTF-32 little-endian).
class IXMLReader : public IXMLReaderBase<wchar_t> {};
// 8-bit reader (target format UTF-8; nothing is decoded).
class IXMLReaderUTF8 : public IXMLReaderBase<char> {};

// Readers over the whole content of a read file; null for a null file. The
// reader holds no reference to the file; the caller drops the reader.
IXMLReader* createXMLReader(IReadFile* file);
IXMLReaderUTF8* createXMLReaderUTF8(IReadFile* file);

} // namespace zorvik::io
