#include "CXMLReaderImpl.h"

#include "CXMLReadFileCallback.h"
#include "zorvikConvert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Zero characters kept after every stored text beyond its own terminating
// zeros: the 8-bit scans and copies below read whole 16-byte blocks, up to 15
// bytes past the zero that ends a text.
constexpr std::size_t kBlockPadding = 16;

// The first c at or after p, or the terminating zero.
inline const char* findOrEnd(const char* p, char c) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    const __m128i zero = _mm_setzero_si128();
    for (;; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, wanted), _mm_cmpeq_epi8(bytes, zero))));
        if (hits) return p + std::countr_zero(hits);
    }
#else
    const char* r = std::strchr(p, c);
    return r ? r : p + std::strlen(p);
#endif
}

inline const wchar_t* findOrEnd(const wchar_t* p, wchar_t c) {
    const wchar_t* r = std::wcschr(p, c);
    return r ? r : p + std::wcslen(p);
}

// The five predefined entities: the character and the name after '&'.
struct SEntity {
    char character;
    const char* name;
    std::size_t length;
};

constexpr SEntity kEntities[] = {
    {'&', "amp;", 4}, {'<', "lt;", 3}, {'>', "gt;", 3}, {'"', "quot;", 5}, {'\'', "apos;", 5},
};

// What ends the scans of an opening tag.
enum : u8 {
    kElementNameEnd = 1,   // zero, '>', white space
    kAttributeNameEnd = 2, // zero, white space, '=', '>', '/' (a tag end only before '>')
    kValueSearchEnd = 4,   // zero, quotes, '>', '/' (a tag end only before '>')
};

constexpr std::array<u8, 256> kCharClasses = [] {
    std::array<u8, 256> classes{};
    for (unsigned char c : {' ', '\t', '\n', '\r'})
        classes[c] |= kElementNameEnd | kAttributeNameEnd;
    classes[0] |= kElementNameEnd | kAttributeNameEnd | kValueSearchEnd;
    classes['>'] |= kElementNameEnd | kAttributeNameEnd | kValueSearchEnd;
    classes['/'] |= kAttributeNameEnd | kValueSearchEnd;
    classes['='] |= kAttributeNameEnd;
    classes['"'] |= kValueSearchEnd;
    classes['\''] |= kValueSearchEnd;
    return classes;
}();

template <typename SrcT>
inline u8 charClass(SrcT c) {
    using Unit = std::make_unsigned_t<SrcT>;
    const Unit u = static_cast<Unit>(c);
    if constexpr (sizeof(SrcT) == 1)
        return kCharClasses[u];
    else
        return u < 256 ? kCharClasses[u] : 0;
}

// The reader's character for a source character: bytes are sign-extended.
template <typename CharT, typename SrcT>
inline CharT toReaderChar(SrcT c) {
    if constexpr (std::is_same_v<SrcT, char> && !std::is_same_v<CharT, char>)
        return static_cast<CharT>(static_cast<s8>(c));
    else
        return static_cast<CharT>(c);
}

#if defined(__SSE2__)
inline void storeBlock(char* dst, __m128i bytes) { _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), bytes); }

// Sixteen bytes sign-extended to wide characters.
inline void storeBlock(wchar_t* dst, __m128i bytes) {
    const __m128i low = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
    const __m128i high = _mm_srai_epi16(_mm_unpackhi_epi8(bytes, bytes), 8);
    if constexpr (sizeof(wchar_t) == 4) {
        auto* out = reinterpret_cast<__m128i*>(dst);
        _mm_storeu_si128(out, _mm_srai_epi32(_mm_unpacklo_epi16(low, low), 16));
        _mm_storeu_si128(out + 1, _mm_srai_epi32(_mm_unpackhi_epi16(low, low), 16));
        _mm_storeu_si128(out + 2, _mm_srai_epi32(_mm_unpacklo_epi16(high, high), 16));
        _mm_storeu_si128(out + 3, _mm_srai_epi32(_mm_unpackhi_epi16(high, high), 16));
    } else {
        // 16-bit wide characters.
        auto* out = reinterpret_cast<__m128i*>(dst);
        _mm_storeu_si128(out, low);
        _mm_storeu_si128(out + 1, high);
    }
}
#endif

// Copies length bytes as the reader's characters and returns the offset of
// the first '&' among them (length when there is none). The SSE2 form works
// in 16-byte blocks: it reads and writes up to 15 characters past the end.
template <typename CharT>
inline std::size_t copyToEntity(CharT* dst, const char* src, std::size_t length) {
#if defined(__SSE2__)
    const __m128i amp = _mm_set1_epi8('&');
    for (std::size_t i = 0; i < length; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        storeBlock(dst + i, bytes);
        unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, amp)));
        if (length - i < 16) hits &= (1u << (length - i)) - 1;
        if (hits) return i + std::countr_zero(hits);
    }
    return length;
#else
    for (std::size_t i = 0; i < length; ++i) dst[i] = toReaderChar<CharT>(src[i]);
    const void* amp = std::memchr(src, '&', length);
    return amp ? static_cast<std::size_t>(static_cast<const char*>(amp) - src) : length;
#endif
}

// Copies length bytes as the reader's characters (blocks as above).
template <typename CharT>
inline void copyBytes(CharT* dst, const char* src, std::size_t length) {
#if defined(__SSE2__)
    for (std::size_t i = 0; i < length; i += 16)
        storeBlock(dst + i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
#else
    for (std::size_t i = 0; i < length; ++i) dst[i] = toReaderChar<CharT>(src[i]);
#endif
}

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
    m_narrowText = true;
    m_pos = 0;
    m_textSize = 0;
}

template <typename CharT, typename SuperClass>
bool CXMLReaderImpl<CharT, SuperClass>::readFile(IXMLReadCallback* callback) {
    freeText();
    if (!callback) return false;
    const s32 declared = callback->getSize();
    if (declared < 0) return false;

    // Four zero bytes follow the data; four more keep a whole zero character
    // after a 32-bit text whose size is not a multiple of four; then the
    // block padding.
    const std::size_t capacity = static_cast<std::size_t>(declared) + 8 + kBlockPadding;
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
    CharT* converted = nullptr;
    std::size_t count = 0;

    if (m_sourceFormat == ETF_UTF32_LE || m_sourceFormat == ETF_UTF32_BE) {
        // Characters after the mark; nothing is decoded beyond the byte order.
        count = n / 4 - 1;
        converted = static_cast<CharT*>(EngineAlloc((count + 1 + kBlockPadding) * sizeof(CharT)));
        for (std::size_t i = 0; i < count; ++i) {
            const u32 c = unit32(raw + 4 * (i + 1), bigEndian);
            if constexpr (std::is_same_v<CharT, char>)
                converted[i] = static_cast<char>(c & 0xFF);
            else
                converted[i] = static_cast<CharT>(c);
        }
        std::fill_n(converted + count, 1 + kBlockPadding, CharT(0));
        EngineFree(raw);
    } else if (m_sourceFormat == ETF_UTF16_LE || m_sourceFormat == ETF_UTF16_BE) {
        // Units zero-extended; surrogate pairs are not combined.
        count = n / 2 - 1;
        converted = static_cast<CharT*>(EngineAlloc((count + 1 + kBlockPadding) * sizeof(CharT)));
        for (std::size_t i = 0; i < count; ++i) {
            const u32 c = unit16(raw + 2 * (i + 1), bigEndian);
            if constexpr (std::is_same_v<CharT, char>)
                converted[i] = static_cast<char>(c & 0xFF);
            else
                converted[i] = static_cast<CharT>(c);
        }
        std::fill_n(converted + count, 1 + kBlockPadding, CharT(0));
        EngineFree(raw);
    } else {
        // The bytes stay in place (raw[n] is zero); the wide reader widens
        // what it returns.
        count = n;
    }

    if (converted) {
        m_textData = converted;
        m_narrowText = std::is_same_v<CharT, char>;
    } else {
        m_textData = raw;
        m_narrowText = true;
    }
    m_textSize = static_cast<u32>(count);
    m_pos = 0;
    return true;
}

template <typename CharT, typename SuperClass>
void CXMLReaderImpl<CharT, SuperClass>::initialize() {
    m_pos = 0;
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
    if (!m_textData || m_textSize == 0) return false;
    if (m_pos >= m_textSize - 1) return false;
    if constexpr (std::is_same_v<CharT, char>) {
        return parseCurrentNode<char>();
    } else {
        return m_narrowText ? parseCurrentNode<char>() : parseCurrentNode<CharT>();
    }
}

template <typename CharT, typename SuperClass>
bool CXMLReaderImpl<CharT, SuperClass>::readNextElement() {
    while (read()) {
        if (m_currentNodeType == EXN_ELEMENT) return true;
    }
    return false;
}

template <typename CharT, typename SuperClass>
template <typename SrcT>
inline void CXMLReaderImpl<CharT, SuperClass>::assignText(CText& out, const SrcT* begin, const SrcT* end) {
    const std::size_t length = static_cast<std::size_t>(end - begin);
    CharT* dst = out.reserve(length);
    if constexpr (std::is_same_v<SrcT, char>)
        copyBytes(dst, begin, length);
    else
        std::char_traits<CharT>::copy(dst, begin, length);
    out.setSize(length);
}

template <typename CharT, typename SuperClass>
template <typename SrcT>
bool CXMLReaderImpl<CharT, SuperClass>::parseCurrentNode() {
    const SrcT* base = text<SrcT>();
    const SrcT* start = base + m_pos;
    if (!*start) return false;
    const SrcT* p = findOrEnd(start, SrcT('<'));
    m_pos = static_cast<std::size_t>(p - base);
    // Text after the last tag is never reported.
    if (!*p) return false;

    if (p != start && setText(start, p)) return true;

    ++p;
    switch (*p) {
    case '/':
        p = parseClosingXMLElement(p);
        break;
    case '?':
        p = ignoreDefinition(p);
        break;
    case '!':
        p = parseCDATA(p);
        if (!p) p = parseComment(base + m_pos + 1);
        break;
    default:
        p = parseOpeningXMLElement(p);
        break;
    }
    m_pos = static_cast<std::size_t>(p - base);
    return true;
}

template <typename CharT, typename SuperClass>
template <typename SrcT>
bool CXMLReaderImpl<CharT, SuperClass>::setText(const SrcT* start, const SrcT* end) {
    // Short runs of white space between tags are no node.
    if (end - start < 3) {
        bool onlyWhiteSpace = true;
        for (const SrcT* c = start; c != end; ++c) {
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
template <typename SrcT>
const SrcT* CXMLReaderImpl<CharT, SuperClass>::parseOpeningXMLElement(const SrcT* p) {
    m_currentNodeType = EXN_ELEMENT;
    m_isEmptyElement = false;
    clearAttributes();

    const SrcT* startName = p;
    while (!(charClass(*p) & kElementNameEnd)) ++p;
    const SrcT* endName = p;

    // "/>" closes the tag as well as '>'.
    auto atTagEnd = [](const SrcT* c) { return *c == '>' || (*c == '/' && c[1] == '>'); };
    // The first character at or after c of the class, or of a tag end; a '/'
    // of the class counts only before '>'.
    auto skipTo = [](const SrcT* c, u8 stop) {
        for (;; ++c)
            if ((charClass(*c) & stop) && (*c != '/' || c[1] == '>')) return c;
    };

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
        // A '/' not followed by '>' belongs to the name or the gap.
        const SrcT* nameBegin = p;
        p = skipTo(p, kAttributeNameEnd);
        const SrcT* nameEnd = p;

        // Its value is the next quoted text inside the tag.
        p = skipTo(p, kValueSearchEnd);
        if (!*p) return p; // unclosed tag: stop where the text ends

        SAttribute& attr = appendAttribute();
        assignText(attr.Name, nameBegin, nameEnd);
        if (atTagEnd(p)) {
            // No value before the tag ends.
            attr.Value.clear();
            continue;
        }

        const SrcT* valueBegin = p + 1;
        p = findOrEnd(valueBegin, *p);
        if (!*p) {
            --m_attributeCount; // unclosed value: stop where the text ends
            return p;
        }
        replaceSpecialCharacters(valueBegin, p, attr.Value);
        ++p;
    }

    // A name written without space before "/>".
    if (endName > startName && *(endName - 1) == '/') {
        --endName;
        m_isEmptyElement = true;
    }
    assignText(m_nodeName, startName, endName);
    return *p ? p + 1 : p;
}

template <typename CharT, typename SuperClass>
template <typename SrcT>
const SrcT* CXMLReaderImpl<CharT, SuperClass>::parseClosingXMLElement(const SrcT* p) {
    m_currentNodeType = EXN_ELEMENT_END;
    m_isEmptyElement = false;
    clearAttributes();

    const SrcT* begin = p + 1; // after '/'
    p = findOrEnd(begin, SrcT('>'));
    assignText(m_nodeName, begin, p);
    return *p ? p + 1 : p;
}

template <typename CharT, typename SuperClass>
template <typename SrcT>
const SrcT* CXMLReaderImpl<CharT, SuperClass>::ignoreDefinition(const SrcT* p) {
    m_currentNodeType = EXN_UNKNOWN;
    p = findOrEnd(p, SrcT('>'));
    return *p ? p + 1 : p;
}

template <typename CharT, typename SuperClass>
template <typename SrcT>
const SrcT* CXMLReaderImpl<CharT, SuperClass>::parseComment(const SrcT* p) {
    m_currentNodeType = EXN_COMMENT;
    ++p; // '!'
    const SrcT* begin = p;

    // Nested angle brackets count; the '>' that balances the opening one ends it.
    int depth = 1;
    bool closed = false;
    while (*p) {
        if (*p == '>')
            --depth;
        else if (*p == '<')
            ++depth;
        ++p;
        if (depth == 0) {
            closed = true;
            break;
        }
    }

    // Drop "--" at the start and "-->" at the end.
    const SrcT* end = closed ? p - 3 : p;
    const std::ptrdiff_t length = end - begin - 2;
    if (length > 0)
        assignText(m_nodeName, begin + 2, begin + 2 + length);
    else
        m_nodeName.clear();
    return p;
}

// Null when the node is no CDATA section (the comment parse takes it).
template <typename CharT, typename SuperClass>
template <typename SrcT>
const SrcT* CXMLReaderImpl<CharT, SuperClass>::parseCDATA(const SrcT* p) {
    if (p[1] != '[') return nullptr;
    m_currentNodeType = EXN_CDATA;

    // "![CDATA[" is skipped, not compared.
    int skipped = 0;
    while (*p && skipped < 8) {
        ++p;
        ++skipped;
    }
    if (!*p) return p;

    const SrcT* begin = p;
    const SrcT* end = nullptr;
    while (*p && !end) {
        if (*p == '>' && p[-1] == ']' && p[-2] == ']') end = p - 2;
        ++p;
    }
    if (end && end > begin)
        assignText(m_nodeName, begin, end);
    else
        m_nodeName.clear();
    return p;
}

template <typename CharT, typename SuperClass>
template <typename SrcT>
void CXMLReaderImpl<CharT, SuperClass>::replaceSpecialCharacters(const SrcT* begin, const SrcT* end, CText& out) {
    const std::size_t length = static_cast<std::size_t>(end - begin);
    // The decoded text is never longer than its source.
    CharT* dst = out.reserve(length);

    // Copies the run at from up to the next '&' (or the end); its length.
    auto copyRun = [begin, length](CharT* to, std::size_t from) -> std::size_t {
        if constexpr (std::is_same_v<SrcT, char>) {
            return copyToEntity(to, begin + from, length - from);
        } else {
            const SrcT* amp = std::char_traits<SrcT>::find(begin + from, length - from, SrcT('&'));
            const std::size_t run = amp ? static_cast<std::size_t>(amp - begin) - from : length - from;
            std::char_traits<CharT>::copy(to, begin + from, run);
            return run;
        }
    };
    auto matches = [begin](std::size_t at, const char* name, std::size_t nameLength) {
        for (std::size_t k = 0; k < nameLength; ++k)
            if (begin[at + k] != static_cast<SrcT>(name[k])) return false;
        return true;
    };

    std::size_t pos = copyRun(dst, 0);
    std::size_t written = pos;
    while (pos < length) {
        // begin[pos] is '&'.
        const SEntity* match = nullptr;
        for (const SEntity& entity : kEntities) {
            if (length - pos - 1 >= entity.length && matches(pos + 1, entity.name, entity.length)) {
                match = &entity;
                break;
            }
        }
        if (match) {
            dst[written++] = static_cast<CharT>(match->character);
            pos += match->length + 1;
        } else {
            dst[written++] = static_cast<CharT>('&');
            ++pos;
        }
        const std::size_t run = copyRun(dst + written, pos);
        written += run;
        pos += run;
    }
    out.setSize(written);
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
    return attr ? attr->Value.c_str() : CText::empty();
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
