// The XML pull parser behind both reader interfaces.
//
// Lenient: no validation, no document type definitions, no namespaces, only
// the five predefined entities. Every scan stops at the end of the text.
#pragma once

#include "IXMLReader.h"
#include "zorvikString.h"

#include <string>

namespace zorvik::io {

class IXMLReadCallback;

// SuperClass is IXMLReader for wchar_t, IXMLReaderUTF8 for char.
template <typename CharT, typename SuperClass>
class CXMLReaderImpl : public SuperClass {
public:
    using string_type = std::basic_string<CharT, std::char_traits<CharT>, core::SAllocator<CharT>>;

    explicit CXMLReaderImpl(E_TEXT_FORMAT targetFormat);
    ~CXMLReaderImpl() override;
    CXMLReaderImpl(const CXMLReaderImpl&) = delete;
    CXMLReaderImpl& operator=(const CXMLReaderImpl&) = delete;

    // Takes in the whole input and converts it to the reader's characters;
    // false (and no text) when the size is negative or nothing could be read.
    bool readFile(IXMLReadCallback* callback);
    // Builds the entity table and moves to the start of the text.
    void initialize();

    bool read() override;
    bool readNextElement() override;
    E_XML_NODE_TYPE getNodeType() const override { return m_currentNodeType; }

    u32 getAttributeCount() const override { return m_attributeCount; }
    const CharT* getAttributeName(s32 idx) const override;
    const CharT* getAttributeValue(s32 idx) const override;
    const CharT* getAttributeValue(const CharT* name) const override;
    const CharT* getAttributeValueSafe(const CharT* name) const override;
    s32 getAttributeValueAsInt(const CharT* name) const override;
    s32 getAttributeValueAsInt(s32 idx) const override;
    f32 getAttributeValueAsFloat(const CharT* name) const override;
    f32 getAttributeValueAsFloat(s32 idx) const override;

    const CharT* getNodeName() const override { return m_nodeName.c_str(); }
    const CharT* getNodeData() const override { return m_nodeName.c_str(); }
    bool isEmptyElement() const override { return m_isEmptyElement; }

    E_TEXT_FORMAT getSourceFormat() const override { return m_sourceFormat; }
    E_TEXT_FORMAT getParserFormat() const override { return m_targetFormat; }

private:
    struct SAttribute {
        string_type Name;
        string_type Value;
    };

    static bool isWhiteSpace(CharT c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    bool parseCurrentNode();
    bool setText(const CharT* start, const CharT* end);
    void parseOpeningXMLElement();
    void parseClosingXMLElement();
    void ignoreDefinition();
    void parseComment();
    bool parseCDATA();
    void replaceSpecialCharacters(const CharT* begin, const CharT* end, string_type& out) const;

    void clearAttributes() { m_attributeCount = 0; }
    SAttribute& appendAttribute();
    const SAttribute* findAttribute(const CharT* name) const;
    void freeText();

    CharT* m_textData = nullptr;
    const CharT* m_p = nullptr;
    const CharT* m_textBegin = nullptr;
    u32 m_textSize = 0;

    E_XML_NODE_TYPE m_currentNodeType = EXN_NONE;
    E_TEXT_FORMAT m_sourceFormat = ETF_ASCII;
    E_TEXT_FORMAT m_targetFormat;

    string_type m_nodeName;
    string_type m_emptyString;
    bool m_isEmptyElement = false;

    core::array<string_type> m_specialCharacters;
    // Slots beyond m_attributeCount keep their storage for the next element.
    core::array<SAttribute> m_attributes;
    u32 m_attributeCount = 0;
};

extern template class CXMLReaderImpl<wchar_t, IXMLReader>;
extern template class CXMLReaderImpl<char, IXMLReaderUTF8>;

} // namespace zorvik::io
