#include "Online/KVXPlayerReply.h"

#include <cctype>
#include <limits>

namespace {

constexpr int64_t kLargestSize = std::numeric_limits<int32_t>::max();

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of the first header line "name: value" whose name matches exactly (cased as given);
// false when no such line.
bool FindField(std::string_view header, std::string_view name, std::string_view& value) {
    std::string key = "\r\n";
    key.append(name);
    key.push_back(':');
    size_t at = header.find(key);
    if (at == std::string_view::npos) return false;
    size_t start = at + key.size();
    size_t end = header.find("\r\n", start);
    if (end == std::string_view::npos) end = header.size();
    value = header.substr(start, end - start);
    return true;
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// True when a "Transfer-Encoding" line (any case) names chunked.
bool SaysChunked(std::string_view header) {
    size_t at = 0;
    while ((at = header.find("\r\n", at)) != std::string_view::npos) {
        at += 2;
        size_t colon = header.find(':', at);
        size_t end = header.find("\r\n", at);
        if (end == std::string_view::npos) end = header.size();
        if (colon == std::string_view::npos || colon > end) continue;
        if (!SameLetters(header.substr(at, colon - at), "transfer-encoding")) continue;
        std::string value(header.substr(colon + 1, end - colon - 1));
        for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (value.find("chunked") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

bool XPlayerDecodeChunked(std::string_view body, std::string& out, size_t limit, std::string& error) {
    out.clear();
    size_t at = 0;
    for (;;) {
        size_t lineEnd = body.find("\r\n", at);
        if (lineEnd == std::string_view::npos) {
            error = "chunked body cut short before its last chunk";
            return false;
        }
        std::string_view line = body.substr(at, lineEnd - at);
        size_t i = 0;
        while (i < line.size() && IsBlank(line[i])) ++i;
        int64_t size = 0;
        size_t digits = 0;
        for (; i < line.size() && HexValue(line[i]) >= 0; ++i, ++digits) {
            size = size * 16 + HexValue(line[i]);
            if (size > kLargestSize || static_cast<size_t>(size) > limit) {
                error = "chunk size too large";
                return false;
            }
        }
        if (digits == 0 || (i < line.size() && !IsBlank(line[i]) && line[i] != ';')) {
            error = "malformed chunk size";
            return false;
        }
        if (size == 0) return true;
        size_t dataStart = lineEnd + 2;
        size_t length = static_cast<size_t>(size);
        if (body.size() - dataStart < length) {
            error = "chunk cut short";
            return false;
        }
        if (out.size() + length > limit) {
            error = "body over the limit";
            return false;
        }
        out.append(body.substr(dataStart, length));
        at = dataStart + length;
        if (body.substr(at, 2) != "\r\n") {
            error = body.size() - at < 2 ? "chunk cut short" : "chunk data not followed by its line end";
            return false;
        }
        at += 2;
    }
}

void KVXPlayerReplyAssembler::Reset() {
    m_content.clear();
    m_headerPending = true;
    m_hasContentLength = false;
    m_chunked = false;
    m_contentLength = 0;
    m_searchFrom = 0;
    m_failed = false;
    m_error.clear();
}

std::string KVXPlayerReplyAssembler::TakeContent() {
    std::string out;
    out.swap(m_content);
    return out;
}

KVXPlayerReplyAssembler::Status KVXPlayerReplyAssembler::Fail(std::string reason) {
    m_failed = true;
    m_error = std::move(reason);
    m_content.clear();
    return Status::Failed;
}

bool KVXPlayerReplyAssembler::ReadHeader(std::string_view header) {
    std::string_view value;
    if (FindField(header, "Content-Length", value) || FindField(header, "Content-length", value)) {
        size_t i = 0;
        while (i < value.size() && IsBlank(value[i])) ++i;
        int64_t length = 0;
        size_t digits = 0;
        for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i, ++digits) {
            length = length * 10 + (value[i] - '0');
            if (length > kLargestSize) {
                Fail("Content-Length too large");
                return false;
            }
        }
        while (i < value.size() && IsBlank(value[i])) ++i;
        if (digits == 0 || i != value.size()) {
            Fail("malformed Content-Length");
            return false;
        }
        if (static_cast<uint64_t>(length) > m_bodyLimit) {
            Fail("Content-Length over the limit");
            return false;
        }
        m_hasContentLength = true;
        m_contentLength = length;
    }
    m_chunked = !m_hasContentLength && SaysChunked(header);
    return true;
}

KVXPlayerReplyAssembler::Status KVXPlayerReplyAssembler::Feed(const char* data, size_t length) {
    if (m_failed) return Status::Failed;
    if (length > 0) m_content.append(data, length);
    if (m_headerPending) {
        // The end is searched from where the last piece stopped (less the three bytes a split
        // "\r\n\r\n" may have left), so small pieces cost no rescans; it counts from position 1.
        size_t from = m_searchFrom > 3 ? m_searchFrom - 3 : 1;
        size_t end = m_content.size() > 1 ? m_content.find("\r\n\r\n", from) : std::string::npos;
        if (end == std::string::npos) {
            if (m_content.size() > kHeaderLimit) return Fail("header block over 64 KiB");
            m_searchFrom = m_content.size();
            return Status::NeedMore;
        }
        if (end + 4 > kHeaderLimit) return Fail("header block over 64 KiB");
        // The header text includes its final line end, so the last field is found too.
        if (!ReadHeader(std::string_view(m_content).substr(0, end + 2))) return Status::Failed;
        m_content.erase(0, end + 4);
        m_headerPending = false;
        if (m_hasContentLength) m_content.reserve(static_cast<size_t>(m_contentLength));
    }
    if (m_hasContentLength) {
        if (static_cast<int64_t>(m_content.size()) >= m_contentLength) {
            // Bytes past the length belong to nothing.
            m_content.resize(static_cast<size_t>(m_contentLength));
            return Status::Complete;
        }
        return Status::NeedMore;
    }
    if (m_content.size() > m_bodyLimit && !m_chunked) return Fail("body over the limit");
    // A chunked body carries its size lines: allow them room beside the data.
    if (m_chunked && m_content.size() > m_bodyLimit + m_bodyLimit / 4 + 4096) return Fail("body over the limit");
    return Status::NeedMore;
}

KVXPlayerReplyAssembler::Status KVXPlayerReplyAssembler::FinishAtClose() {
    if (m_failed) return Status::Failed;
    if (m_headerPending) return Fail("connection closed before the header ended");
    if (m_hasContentLength) {
        if (static_cast<int64_t>(m_content.size()) < m_contentLength) return Fail("body shorter than its Content-Length");
        return Status::Complete;
    }
    if (m_chunked) {
        std::string decoded;
        std::string error;
        if (!XPlayerDecodeChunked(m_content, decoded, m_bodyLimit, error)) return Fail(error);
        m_content.swap(decoded);
    }
    return Status::Complete;
}
