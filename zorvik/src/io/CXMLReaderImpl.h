// The XML pull parser behind both reader interfaces.
//
// Lenient: no validation, no document type definitions, no namespaces, only
// the five predefined entities. Every scan stops at the end of the text.
//
// The wide reader parses an 8-bit text as bytes and widens (sign-extends)
// only the names and values it returns; 16- and 32-bit texts are converted
// to wide characters once and parsed as such.
#pragma once

#include "IXMLReader.h"
#include "zorvikString.h"

#include <cstddef>
#include <string>

namespace zorvik::io {

class IXMLReadCallback;

// SuperClass is IXMLReader for wchar_t, IXMLReaderUTF8 for char.
template <typename CharT, typename SuperClass>
class CXMLReaderImpl : public SuperClass {
public:
    explicit CXMLReaderImpl(E_TEXT_FORMAT targetFormat);
    ~CXMLReaderImpl() override;
    CXMLReaderImpl(const CXMLReaderImpl&) = delete;
    CXMLReaderImpl& operator=(const CXMLReaderImpl&) = delete;

    // Takes in the whole input and converts it to the reader's characters;
    // false (and no text) when the size is negative or nothing could be read.
    bool readFile(IXMLReadCallback* callback);
    // Moves to the start of the text.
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
    // A zero-terminated text the reader hands out. Its storage only grows and
    // always keeps kSlack characters past the end, so copies may write whole
    // blocks of up to kSlack characters.
    class CText {
    public:
        static constexpr std::size_t kSlack = 16;

        CText() = default;
        CText(CText&& other) noexcept : m_data(other.m_data), m_size(other.m_size), m_capacity(other.m_capacity) {
            other.m_data = nullptr;
            other.m_size = 0;
            other.m_capacity = 0;
        }
        CText(const CText&) = delete;
        CText& operator=(const CText&) = delete;
        CText& operator=(CText&&) = delete;
        ~CText() { EngineFree(m_data); }

        const CharT* c_str() const { return m_data ? m_data : empty(); }
        const CharT* data() const { return c_str(); }
        std::size_t size() const { return m_size; }
        void clear() {
            m_size = 0;
            if (m_data) m_data[0] = 0;
        }
        // Room for length characters and the slack; the first size() stay.
        CharT* reserve(std::size_t length) {
            if (length + kSlack > m_capacity) grow(length + kSlack);
            return m_data;
        }
        // The first length characters are written (within the reserved room).
        void setSize(std::size_t length) {
            m_size = length;
            m_data[length] = 0;
        }

        static const CharT* empty() {
            static const CharT zero = 0;
            return &zero;
        }

    private:
        void grow(std::size_t needed) {
            std::size_t capacity = m_capacity * 2;
            if (capacity < needed) capacity = needed;
            if (capacity < 64) capacity = 64;
            auto* data = static_cast<CharT*>(EngineAlloc(capacity * sizeof(CharT)));
            if (m_data) {
                std::char_traits<CharT>::copy(data, m_data, m_size);
                EngineFree(m_data);
            }
            data[m_size] = 0;
            m_data = data;
            m_capacity = capacity;
        }

        CharT* m_data = nullptr;
        std::size_t m_size = 0;
        std::size_t m_capacity = 0;
    };

    struct SAttribute {
        CText Name;
        CText Value;
    };

    template <typename SrcT>
    static bool isWhiteSpace(SrcT c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // The parse runs over the stored text's own characters (SrcT): bytes, or
    // CharT for converted 16- and 32-bit input.
    template <typename SrcT>
    const SrcT* text() const { return static_cast<const SrcT*>(m_textData); }
    template <typename SrcT>
    bool parseCurrentNode();
    template <typename SrcT>
    bool setText(const SrcT* start, const SrcT* end);
    template <typename SrcT>
    const SrcT* parseOpeningXMLElement(const SrcT* p);
    template <typename SrcT>
    const SrcT* parseClosingXMLElement(const SrcT* p);
    template <typename SrcT>
    const SrcT* ignoreDefinition(const SrcT* p);
    template <typename SrcT>
    const SrcT* parseComment(const SrcT* p);
    template <typename SrcT>
    const SrcT* parseCDATA(const SrcT* p);
    template <typename SrcT>
    static void assignText(CText& out, const SrcT* begin, const SrcT* end);
    template <typename SrcT>
    static void replaceSpecialCharacters(const SrcT* begin, const SrcT* end, CText& out);

    void clearAttributes() { m_attributeCount = 0; }
    SAttribute& appendAttribute();
    const SAttribute* findAttribute(const CharT* name) const;
    void freeText();

    // Bytes when m_narrowText, else CharT characters; zero-terminated.
    void* m_textData = nullptr;
    bool m_narrowText = true;
    // The parse position, in characters from the start of the text.
    std::size_t m_pos = 0;
    u32 m_textSize = 0;

    E_XML_NODE_TYPE m_currentNodeType = EXN_NONE;
    E_TEXT_FORMAT m_sourceFormat = ETF_ASCII;
    E_TEXT_FORMAT m_targetFormat;

    CText m_nodeName;
    bool m_isEmptyElement = false;

    // Slots beyond m_attributeCount keep their storage for the next element.
    core::array<SAttribute> m_attributes;
    u32 m_attributeCount = 0;
};

extern template class CXMLReaderImpl<wchar_t, IXMLReader>;
extern template class CXMLReaderImpl<char, IXMLReaderUTF8>;

} // namespace zorvik::io
