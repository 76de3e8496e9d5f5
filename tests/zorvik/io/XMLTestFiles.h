// Small in-memory files and helpers for the XML reader and writer tests.
#pragma once

#include "IReadFile.h"
#include "IWriteFile.h"
#include "IXMLReader.h"

#include <cstring>
#include <string>

namespace xmltest {

using namespace zorvik;

// A read file over a copy of a byte string.
class StringReadFile : public io::IReadFile {
public:
    explicit StringReadFile(std::string bytes, s32 reportedSize = -2)
        : m_bytes(std::move(bytes)), m_size(reportedSize == -2 ? static_cast<s32>(m_bytes.size()) : reportedSize) {}

    s32 read(void* buffer, u32 sizeToRead) override {
        const std::size_t left = m_bytes.size() - m_pos;
        const std::size_t n = sizeToRead < left ? sizeToRead : left;
        if (n) std::memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos += n;
        return static_cast<s32>(n);
    }
    bool readAsync(void*, u32, s32, io::ReadAsyncCallback, void*) override { return false; }
    bool seek(s32 finalPos, bool relativeMovement) override {
        const s64 target = relativeMovement ? static_cast<s64>(m_pos) + finalPos : finalPos;
        if (target < 0 || target > static_cast<s64>(m_bytes.size())) return false;
        m_pos = static_cast<std::size_t>(target);
        return true;
    }
    io::IReadFile* clone(bool) override { return nullptr; }
    s32 getSize() const override { return m_size; }
    s32 getPos() const override { return static_cast<s32>(m_pos); }
    const char* getPathName() const override { return "memory.xml"; }
    const char* getFileName() const override { return "memory.xml"; }

private:
    std::string m_bytes;
    s32 m_size;
    std::size_t m_pos = 0;
};

// A write file that keeps what is written and counts flushes.
class StringWriteFile : public io::IWriteFile {
public:
    s32 write(const void* buffer, u32 sizeToWrite) override {
        m_bytes.append(static_cast<const char*>(buffer), sizeToWrite);
        return static_cast<s32>(sizeToWrite);
    }
    void flush() override { ++m_flushes; }
    bool seek(s32, bool) override { return false; }
    s32 getPos() const override { return static_cast<s32>(m_bytes.size()); }
    const char* getFileName() const override { return "out.xml"; }
    const char* getPathName() const override { return "out.xml"; }

    const std::string& bytes() const { return m_bytes; }
    int flushes() const { return m_flushes; }

private:
    std::string m_bytes;
    int m_flushes = 0;
};

// Code points of a 8-bit text (bytes taken unsigned).
inline std::u32string codePoints(const std::string& text) {
    std::u32string out;
    for (unsigned char c : text) out.push_back(c);
    return out;
}

// The code points encoded as UTF-16 or UTF-32 of either byte order, with a byte-order mark.
inline std::string encode(const std::u32string& text, int unitBytes, bool bigEndian) {
    std::string out;
    auto put = [&](char32_t c) {
        for (int i = 0; i < unitBytes; ++i) {
            const int shift = bigEndian ? 8 * (unitBytes - 1 - i) : 8 * i;
            out.push_back(static_cast<char>((static_cast<u32>(c) >> shift) & 0xFF));
        }
    };
    put(0xFEFF);
    for (char32_t c : text) put(c);
    return out;
}

// The reader's nodes as one line: "E:name[a=1]*" for an element (* when empty),
// "/:name" for an end, "T:", "C:", "D:", "?:" for text, comment, CDATA and definitions.
template <typename CharT>
std::string narrow(const CharT* text) {
    std::string out;
    if (!text) return "(null)";
    for (const CharT* c = text; *c; ++c) out.push_back(static_cast<char>(static_cast<u32>(*c) & 0xFF));
    return out;
}

template <typename CharT>
std::string describeNode(const io::IXMLReaderBase<CharT>& r) {
    static const char* const kinds[] = {"N", "E", "/", "T", "C", "D", "?"};
    const s32 type = r.getNodeType();
    std::string out = (type >= 0 && type <= 6) ? kinds[type] : "X";
    out += ":" + narrow(r.getNodeName());
    if (type == io::EXN_ELEMENT) {
        if (r.getAttributeCount()) {
            out += "[";
            for (u32 i = 0; i < r.getAttributeCount(); ++i) {
                if (i) out += ",";
                out += narrow(r.getAttributeName(static_cast<s32>(i))) + "=" +
                       narrow(r.getAttributeValue(static_cast<s32>(i)));
            }
            out += "]";
        }
        if (r.isEmptyElement()) out += "*";
    }
    return out;
}

// Every node until read fails, joined by " | "; stops after a bound in case a reader loops.
template <typename CharT>
std::string describeAll(io::IXMLReaderBase<CharT>& r, int limit = 10000) {
    std::string out;
    for (int i = 0; i < limit && r.read(); ++i) {
        if (!out.empty()) out += " | ";
        out += describeNode(r);
    }
    return out;
}

} // namespace xmltest
