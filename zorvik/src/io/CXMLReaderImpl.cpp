#include "CXMLReaderImpl.h"

#include "CXMLReadFileCallback.h"
#include "zorvikConvert.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <type_traits>

namespace zorvik::io {

namespace {

// The C library's text-to-double in the "C" locale, whatever the process locale is.
f64 strtodClassic(const char* text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!cLocale) return std::strtod(text, nullptr);
    return strtod_l(text, nullptr, cLocale);
}

f32 doubleToFloat(f64 v) {
    if (v > FLT_MAX) return INFINITY;
    if (v < -FLT_MAX) return -INFINITY;
    return static_cast<f32>(v);
}

// Truncation toward zero, saturated at the int32 range; NaN gives 0.
s32 truncateToInt(f32 v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return INT_MAX;
    if (v <= -2147483648.0f) return INT_MIN;
    return static_cast<s32>(v);
}

// The value as narrow text: the wide form keeps the low byte of each character.
template <typename CharT>
core::stringc narrowed(const CharT* text) {
    if constexpr (std::is_same_v<CharT, char>) {
        return core::stringc(text);
    } else {
        return core::stringw2stringc(text);
    }
}

u32 unit32(const u8* p, bool bigEndian) {
    return bigEndian ? (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3])
                     : u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}

u32 unit16(const u8* p, bool bigEndian) {
    return bigEndian ? (u32(p[0]) << 8) | u32(p[1]) : u32(p[0]) | (u32(p[1]) << 8);
}

// The first c at or after p, or the terminating zero.
inline const char* findOrEnd(const char* p, char c) {
    const char* r = std::strchr(p, c);
    return r ? r : p + std::strlen(p);
}

inline const wchar_t* findOrEnd(const wchar_t* p, wchar_t c) {
    const wchar_t* r = std::wcschr(p, c);
    return r ? r : p + std::wcslen(p);
}

const char* const kSpecialCharacters[] = {"&amp;", "<lt;", ">gt;", "\"quot;", "'apos;"};

} // namespace

template <typename CharT, typename SuperClass>
CXMLReaderImpl<CharT, SuperClass>::CXMLReaderImpl(E_TEXT_FORMAT targetFormat) : m_targetFormat(targetFormat) {}

template <typename CharT, typename SuperClass>
CXMLReaderImpl<CharT, SuperClass>::~CXMLReaderImpl() {
    freeText();
}

template <typename CharT, typename SuperClass>
void CXMLReaderImpl<CharT, SuperClass>::freeText() {
    EngineFree(m_textData);
    m_textData = nullptr;
    m_p = m_textBegin = nullptr;
    m_textSize = 0;
}

template <typename CharT, typename SuperClass>
bool CXMLReaderImpl<CharT, SuperClass>::readFile(IXMLReadCallback* callback) {
    freeText();
    if (!callback) return false;
    const s32 declared = callback->getSize();
    if (declared < 0) return false;

    // Four zero bytes follow the data; four more keep a whole zero character
    // after a 32-bit text whose size is not a multiple of four.
    const std::size_t capacity = static_cast<std::size_t>(declared) + 8;
    u8* raw = static_cast<u8*>(EngineAlloc(capacity));
    const s32 got = declared > 0 ? callback->read(raw, declared) : 0;
    if (got <= 0) {
        EngineFree(raw);
        return false;
    }
    // A short read keeps only what was read.
    const std::size_t size = static_cast<std::size_t>(got < declared ? got : declared);
    std::memset(raw + size, 0, capacity - size);

    const u32 word32 = unit32(raw, false);
    const u32 word16 = unit16(raw, false);
    if (word32 == 0x0000FEFFu)
        m_sourceFormat = ETF_UTF32_LE;
    else if (word32 == 0xFFFE0000u)
        m_sourceFormat = ETF_UTF32_BE;
    else if (word16 == 0xFEFFu)
        m_sourceFormat = ETF_UTF16_LE;
    else if (word16 == 0xFFFEu)
        m_sourceFormat = ETF_UTF16_BE;
    else
        m_sourceFormat = ETF_ASCII;

    const std::size_t n = size + 4;
    const bool bigEndian = m_sourceFormat == ETF_UTF32_BE || m_sourceFormat == ETF_UTF16_BE;
    CharT* text = nullptr;
    std::size_t count = 0;

    if (m_sourceFormat == ETF_UTF32_LE || m_sourceFormat == ETF_UTF32_BE) {
        // Characters after the mark; nothing is decoded beyond the byte order.
        count = n / 4 - 1;
        text = static_cast<CharT*>(EngineAlloc((count + 1) * sizeof(CharT)));
        for (std::size_t i = 0; i < count; ++i) {
            const u32 c = unit32(raw + 4 * (i + 1), bigEndian);
            if constexpr (std::is_same_v<CharT, char>)
                text[i] = static_cast<char>(c & 0xFF);
            else
                text[i] = static_cast<CharT>(c);
        }
        text[count] = 0;
        EngineFree(raw);
    } else if (m_sourceFormat == ETF_UTF16_LE || m_sourceFormat == ETF_UTF16_BE) {
        // Units zero-extended; surrogate pairs are not combined.
        count = n / 2 - 1;
        text = static_cast<CharT*>(EngineAlloc((count + 1) * sizeof(CharT)));
        for (std::size_t i = 0; i < count; ++i) {
            const u32 c = unit16(raw + 2 * (i + 1), bigEndian);
            if constexpr (std::is_same_v<CharT, char>)
                text[i] = static_cast<char>(c & 0xFF);
            else
                text[i] = static_cast<CharT>(c);
        }
        text[count] = 0;
        EngineFree(raw);
    } else {
        count = n;
        if constexpr (std::is_same_v<CharT, char>) {
            text = reinterpret_cast<char*>(raw); // bytes stay in place; raw[n] is zero
        } else {
            // Each byte sign-extended.
            text = static_cast<CharT*>(EngineAlloc((count + 1) * sizeof(CharT)));
            for (std::size_t i = 0; i < count; ++i) text[i] = static_cast<CharT>(static_cast<s8>(raw[i]));
            text[count] = 0;
            EngineFree(raw);
        }
    }

    m_textData = text;
    m_textBegin = text;
    m_textSize = static_cast<u32>(count);
    m_p = m_textBegin;
    return true;
}

template <typename CharT, typename SuperClass>
void CXMLReaderImpl<CharT, SuperClass>::initialize() {
    m_specialCharacters.clear();
    for (const char* entry : kSpecialCharacters) {
        string_type s;
        for (const char* c = entry; *c; ++c) s.push_back(static_cast<CharT>(*c));
        m_specialCharacters.push_back(std::move(s));
    }
    m_p = m_textBegin;
}

template <typename CharT, typename SuperClass>
bool CXMLReaderImpl<CharT, SuperClass>::read() {
    if (m_isEmptyElement) {
        // The end of an element written as empty; its name stays.
        m_currentNodeType = EXN_ELEMENT_END;
        m_isEmptyElement = false;
        clearAttributes();
        return true;
    }
    if (!m_textData || m_textSize == 0 || !m_p) return false;
    if (m_p >= m_textBegin + m_textSize - 1 || *m_p == 0) return false;
    return parseCurrentNode();
}

template <typename CharT, typename SuperClass>
bool CXMLReaderImpl<CharT, SuperClass>::readNextElement() {
    while (read()) {
        if (m_currentNodeType == EXN_ELEMENT) return true;
    }
    return false;
}

template <typename CharT, typename SuperClass>
bool CXMLReaderImpl<CharT, SuperClass>::parseCurrentNode() {
    const CharT* start = m_p;
    const CharT* p = findOrEnd(start, CharT('<'));
    m_p = p;
    // Text after the last tag is never reported.
    if (!*p) return false;

    if (p != start && setText(start, p)) return true;

    m_p = p + 1;
    switch (*m_p) {
    case '/':
        parseClosingXMLElement();
        break;
    case '?':
        ignoreDefinition();
        break;
    case '!':
        if (!parseCDATA()) parseComment();
        break;
    default:
        parseOpeningXMLElement();
        break;
    }
    return true;
}

template <typename CharT, typename SuperClass>
bool CXMLReaderImpl<CharT, SuperClass>::setText(const CharT* start, const CharT* end) {
    // Short runs of white space between tags are no node.
    if (end - start < 3) {
        bool onlyWhiteSpace = true;
        for (const CharT* c = start; c != end; ++c) {
            if (!isWhiteSpace(*c)) {
                onlyWhiteSpace = false;
                break;
            }
        }
        if (onlyWhiteSpace) return false;
    }
    replaceSpecialCharacters(start, end, m_nodeName);
    m_currentNodeType = EXN_TEXT;
    return true;
}

template <typename CharT, typename SuperClass>
typename CXMLReaderImpl<CharT, SuperClass>::SAttribute& CXMLReaderImpl<CharT, SuperClass>::appendAttribute() {
    if (m_attributeCount == m_attributes.size()) m_attributes.emplace_back();
    return m_attributes[m_attributeCount++];
}

template <typename CharT, typename SuperClass>
void CXMLReaderImpl<CharT, SuperClass>::parseOpeningXMLElement() {
    m_currentNodeType = EXN_ELEMENT;
    m_isEmptyElement = false;
    clearAttributes();

    // A local position: stores through the member would alias the text.
    const CharT* p = m_p;
    const CharT* startName = p;
    while (*p && *p != '>' && !isWhiteSpace(*p)) ++p;
    const CharT* endName = p;

    // "/>" closes the tag as well as '>'.
    auto atTagEnd = [](const CharT* c) { return *c == '>' || (*c == '/' && c[1] == '>'); };

    while (*p != '>') {
        if (isWhiteSpace(*p)) {
            ++p;
            continue;
        }
        if (*p == '/') {
            ++p;
            m_isEmptyElement = true;
            break;
        }

        // An attribute: its name ends at white space, '=' or the end of the tag.
        const CharT* nameBegin = p;
        while (*p && !isWhiteSpace(*p) && *p != '=' && !atTagEnd(p)) ++p;
        const CharT* nameEnd = p;

        // Its value is the next quoted text inside the tag.
        while (*p && *p != '"' && *p != '\'' && !atTagEnd(p)) ++p;
        if (!*p) {
            m_p = p; // unclosed tag: stop where the text ends
            return;
        }

        SAttribute& attr = appendAttribute();
        attr.Name.assign(nameBegin, nameEnd);
        if (atTagEnd(p)) {
            // No value before the tag ends.
            attr.Value.clear();
            continue;
        }

        const CharT* valueBegin = p + 1;
        p = findOrEnd(valueBegin, *p);
        if (!*p) {
            --m_attributeCount; // unclosed value: stop where the text ends
            m_p = p;
            return;
        }
        replaceSpecialCharacters(valueBegin, p, attr.Value);
        ++p;
    }

    // A name written without space before "/>".
    if (endName > startName && *(endName - 1) == '/') {
        --endName;
        m_isEmptyElement = true;
    }
    m_nodeName.assign(startName, endName);
    m_p = *p ? p + 1 : p;
}

template <typename CharT, typename SuperClass>
void CXMLReaderImpl<CharT, SuperClass>::parseClosingXMLElement() {
    m_currentNodeType = EXN_ELEMENT_END;
    m_isEmptyElement = false;
    clearAttributes();

    const CharT* begin = m_p + 1; // after '/'
    const CharT* p = findOrEnd(begin, CharT('>'));
    m_nodeName.assign(begin, p);
    m_p = *p ? p + 1 : p;
}

template <typename CharT, typename SuperClass>
void CXMLReaderImpl<CharT, SuperClass>::ignoreDefinition() {
    m_currentNodeType = EXN_UNKNOWN;
    const CharT* p = findOrEnd(m_p, CharT('>'));
    m_p = *p ? p + 1 : p;
}

template <typename CharT, typename SuperClass>
void CXMLReaderImpl<CharT, SuperClass>::parseComment() {
    m_currentNodeType = EXN_COMMENT;
    ++m_p; // '!'
    const CharT* begin = m_p;

    // Nested angle brackets count; the '>' that balances the opening one ends it.
    int depth = 1;
    bool closed = false;
    while (*m_p) {
        if (*m_p == '>')
            --depth;
        else if (*m_p == '<')
            ++depth;
        ++m_p;
        if (depth == 0) {
            closed = true;
            break;
        }
    }

    // Drop "--" at the start and "-->" at the end.
    const CharT* end = closed ? m_p - 3 : m_p;
    const std::ptrdiff_t length = end - begin - 2;
    if (length > 0)
        m_nodeName.assign(begin + 2, static_cast<std::size_t>(length));
    else
        m_nodeName.clear();
}

template <typename CharT, typename SuperClass>
bool CXMLReaderImpl<CharT, SuperClass>::parseCDATA() {
    if (m_p[1] != '[') return false;
    m_currentNodeType = EXN_CDATA;

    // "![CDATA[" is skipped, not compared.
    int skipped = 0;
    while (*m_p && skipped < 8) {
        ++m_p;
        ++skipped;
    }
    if (!*m_p) return true;

    const CharT* begin = m_p;
    const CharT* end = nullptr;
    while (*m_p && !end) {
        if (*m_p == '>' && m_p[-1] == ']' && m_p[-2] == ']') end = m_p - 2;
        ++m_p;
    }
    if (end && end > begin)
        m_nodeName.assign(begin, end);
    else
        m_nodeName.clear();
    return true;
}

template <typename CharT, typename SuperClass>
void CXMLReaderImpl<CharT, SuperClass>::replaceSpecialCharacters(const CharT* begin, const CharT* end, string_type& out) const {
    const std::size_t length = static_cast<std::size_t>(end - begin);
    const CharT* amp = std::char_traits<CharT>::find(begin, length, CharT('&'));
    if (!amp) {
        out.assign(begin, end);
        return;
    }

    out.clear();
    std::size_t oldPos = 0;
    std::size_t pos = static_cast<std::size_t>(amp - begin);
    while (length >= 2 && pos < length - 2) {
        const string_type* match = nullptr;
        for (const string_type& entry : m_specialCharacters) {
            const std::size_t nameLength = entry.size() - 1;
            if (length - pos - 1 >= nameLength &&
                std::char_traits<CharT>::compare(begin + pos + 1, entry.data() + 1, nameLength) == 0) {
                match = &entry;
                break;
            }
        }
        if (match) {
            out.append(begin + oldPos, pos - oldPos);
            out.push_back((*match)[0]);
            pos += match->size();
        } else {
            out.append(begin + oldPos, pos - oldPos + 1);
            pos += 1;
        }
        oldPos = pos;
        if (pos >= length) break;
        amp = std::char_traits<CharT>::find(begin + pos, length - pos, CharT('&'));
        if (!amp) break;
        pos = static_cast<std::size_t>(amp - begin);
    }
    out.append(begin + oldPos, length - oldPos);
}

template <typename CharT, typename SuperClass>
const typename CXMLReaderImpl<CharT, SuperClass>::SAttribute* CXMLReaderImpl<CharT, SuperClass>::findAttribute(const CharT* name) const {
    if (!name) return nullptr;
    const std::size_t length = std::char_traits<CharT>::length(name);
    for (u32 i = 0; i < m_attributeCount; ++i) {
        const SAttribute& attr = m_attributes[i];
        if (attr.Name.size() == length && std::char_traits<CharT>::compare(attr.Name.data(), name, length) == 0)
            return &attr;
    }
    return nullptr;
}

template <typename CharT, typename SuperClass>
const CharT* CXMLReaderImpl<CharT, SuperClass>::getAttributeName(s32 idx) const {
    if (static_cast<u32>(idx) >= m_attributeCount) return nullptr;
    return m_attributes[static_cast<u32>(idx)].Name.c_str();
}

template <typename CharT, typename SuperClass>
const CharT* CXMLReaderImpl<CharT, SuperClass>::getAttributeValue(s32 idx) const {
    if (static_cast<u32>(idx) >= m_attributeCount) return nullptr;
    return m_attributes[static_cast<u32>(idx)].Value.c_str();
}

template <typename CharT, typename SuperClass>
const CharT* CXMLReaderImpl<CharT, SuperClass>::getAttributeValue(const CharT* name) const {
    const SAttribute* attr = findAttribute(name);
    return attr ? attr->Value.c_str() : nullptr;
}

template <typename CharT, typename SuperClass>
const CharT* CXMLReaderImpl<CharT, SuperClass>::getAttributeValueSafe(const CharT* name) const {
    const SAttribute* attr = findAttribute(name);
    return attr ? attr->Value.c_str() : m_emptyString.c_str();
}

template <typename CharT, typename SuperClass>
f32 CXMLReaderImpl<CharT, SuperClass>::getAttributeValueAsFloat(const CharT* name) const {
    const SAttribute* attr = findAttribute(name);
    if (!attr) return 0.0f;
    return doubleToFloat(strtodClassic(narrowed(attr->Value.c_str()).c_str()));
}

template <typename CharT, typename SuperClass>
f32 CXMLReaderImpl<CharT, SuperClass>::getAttributeValueAsFloat(s32 idx) const {
    const CharT* value = getAttributeValue(idx);
    if (!value) return 0.0f;
    f32 result = 0.0f;
    core::parseFloat(narrowed(value).c_str(), result);
    return result;
}

template <typename CharT, typename SuperClass>
s32 CXMLReaderImpl<CharT, SuperClass>::getAttributeValueAsInt(const CharT* name) const {
    return truncateToInt(getAttributeValueAsFloat(name));
}

template <typename CharT, typename SuperClass>
s32 CXMLReaderImpl<CharT, SuperClass>::getAttributeValueAsInt(s32 idx) const {
    return truncateToInt(getAttributeValueAsFloat(idx));
}

template class CXMLReaderImpl<wchar_t, IXMLReader>;
template class CXMLReaderImpl<char, IXMLReaderUTF8>;

} // namespace zorvik::io
