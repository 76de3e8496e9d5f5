#include "BaseLib/KVXHttpProtocol.h"

#include "BaseLib/Log.h"
#include "BaseLib/RequestRedaction.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string_view>

namespace KVBaseLib {

namespace {

constexpr const char kHeaderEnd[] = "\r\n\r\n";

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A value shown in an error line: at most 32 bytes, control bytes as '?'.
std::string Shown(const std::string& text) {
    std::string out = text.substr(0, 32);
    for (char& c : out)
        if (IsControl(static_cast<unsigned char>(c))) c = '?';
    return out;
}

enum class SizeRead { Ok, Malformed, Overflow };

// A chunk's size line: the text before the first blank at position 1 or later, a hexadecimal
// number, then nothing or an extension after ';'. One pass: a blank right after the digits ends
// the text there.
SizeRead ReadChunkSize(std::string_view line, int64_t& size) {
    size_t i = 0;
    int64_t value = 0;
    int digit = 0;
    while (i < line.size() && (digit = HexValue(line[i])) >= 0) {
        value = value * 16 + digit;
        if (value > INT32_MAX) return SizeRead::Overflow;
        ++i;
    }
    if (i == 0) return SizeRead::Malformed;
    if (i < line.size() && line[i] != ';' && line[i] != '\t' && line[i] != ' ') return SizeRead::Malformed;
    size = value;
    return SizeRead::Ok;
}

// The first CR LF at or after from, or npos. Size lines are short: a plain scan.
size_t FindLineEnd(const std::string& text, size_t from) {
    const char* data = text.data();
    const size_t size = text.size();
    for (size_t i = from; i + 1 < size; ++i)
        if (data[i] == '\r' && data[i + 1] == '\n') return i;
    return std::string::npos;
}

// The common size line, up to 7 hexadecimal digits (too few to overflow) right before CR LF:
// where its CR LF starts, its size in size. npos for any other line, which the full reader takes.
size_t ReadPlainSizeLine(const std::string& text, size_t from, int64_t& size) {
    const char* data = text.data();
    const size_t end = text.size();
    int64_t value = 0;
    size_t i = from;
    for (int digit; i < end && i - from < 7 && (digit = HexValue(data[i])) >= 0; ++i) value = value * 16 + digit;
    if (i == from || i + 1 >= end || data[i] != '\r' || data[i + 1] != '\n') return std::string::npos;
    size = value;
    return i;
}

}  // namespace

std::string KVXHttpProtocol::CheckRequestParts(const std::string& host, const HttpStringMap& parameters,
                                               const HttpStringMap& headers) {
    for (char c : host) {
        if (IsControl(static_cast<unsigned char>(c)) || c == ' ') return "control character or blank in the host";
    }
    for (const auto& [name, value] : parameters) {
        for (char c : name) {
            if (IsControl(static_cast<unsigned char>(c)) || c == ' ')
                return "control character or blank in the parameter name \"" + Shown(name) + "\"";
        }
    }
    for (const auto& [name, value] : headers) {
        if (name.empty()) return "empty header name";
        for (char c : name) {
            if (IsControl(static_cast<unsigned char>(c)) || c == ' ' || c == ':')
                return "control character, blank or colon in the header name \"" + Shown(name) + "\"";
        }
        for (char c : value) {
            if (c == '\r' || c == '\n' || c == '\0') return "CR, LF or NUL in the value of the header " + Shown(name);
        }
    }
    return {};
}

std::string KVXHttpProtocol::BuildRequest(bool isPost, const std::string& host, uint16_t port, const std::string& path,
                                          const HttpStringMap& parameters, const HttpStringMap& headers,
                                          const std::string& body) {
    std::string refused = CheckRequestParts(host, parameters, headers);
    if (!refused.empty()) {
        KV_LOG(kError, "Refused request: %s", refused.c_str());
        return {};
    }
    std::string out = isPost ? "POST " : "GET ";
    out += pathsEncoded ? PathEncode(path) : UrlEncode(path);
    out += '?';
    for (const auto& [name, value] : parameters) {
        out += name;
        out += '=';
        out += UrlEncode(value);
        out += '&';
    }
    out.pop_back();
    out += " HTTP/1.1\r\n";
    out += "Host:";
    out += host;
    if (port != 80) {
        out += ':';
        out += std::to_string(port);
    }
    out += "\r\n";
    out += "Content-Length: ";
    out += std::to_string(body.size());
    out += "\r\n";
    for (const auto& [name, value] : headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    out += "\r\n";
    out += body;
    if (Log::IsEnabled(kTrace)) KV_LOG(kTrace, "SendHttpData:{\r\n%s\r\n}", RedactRequestText(out).c_str());
    return out;
}

std::vector<std::string> KVXHttpProtocol::SplitString(const std::string& text, const std::string& delimiter,
                                                      const std::string& defaultText, int32_t maxSplits) {
    std::vector<std::string> out;
    if (text.empty() || delimiter.empty()) return out;
    size_t position = 0;
    int32_t count = 1;
    for (;;) {
        size_t found = text.find(delimiter, position);
        if (found == std::string::npos) break;
        out.push_back(found == position ? defaultText : text.substr(position, found - position));
        position = found + delimiter.size();
        if (maxSplits == -1 || count < maxSplits) {
            ++count;
            continue;
        }
        break;
    }
    out.push_back(position < text.size() ? text.substr(position) : defaultText);
    return out;
}

std::string KVXHttpProtocol::UrlEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '/') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string KVXHttpProtocol::PathEncode(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
            out.append(path, i, 3);
            i += 2;
        } else if (std::strchr("~!$&'()*+,;=:@", path[i]) && path[i] != '\0') {
            out += path[i];
        } else {
            out += UrlEncode(std::string(1, path[i]));
        }
    }
    return out;
}

void KVXHttpProtocol::Fail(std::string reason) {
    parseError = std::move(reason);
    buffer.clear();
    buffer.shrink_to_fit();
    KV_LOG(kError, "HTTP response refused: %s", parseError.c_str());
}

bool KVXHttpProtocol::ParseResponse(const uint8_t* data, int32_t length) {
    if (!data || length <= 0 || HasParseError()) return false;
    // A body without a length grows to four times its room (up to the limit) when a piece does
    // not fit, so a large one is copied fewer times as it arrives than by doubling.
    const size_t pieceEnd = buffer.size() + static_cast<size_t>(length);
    if (parseState == 1 && !hasLength && !completed && pieceEnd > buffer.capacity() && pieceEnd <= bodyLimit)
        buffer.reserve(std::max(pieceEnd, std::min(4 * buffer.capacity(), bodyLimit)));
    buffer.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    if (completed) {
        if (buffer.size() > bodyLimit) Fail("body over the limit of " + std::to_string(bodyLimit) + " bytes");
        return false;
    }
    if (parseState == 0) {
        size_t end = buffer.find(kHeaderEnd, scanFrom);
        if (end == std::string::npos) {
            // The end may still come with the next piece while at most 3 of its bytes are in.
            if (buffer.size() >= kMaxHeaderBlock + 4) {
                Fail("header block over " + std::to_string(kMaxHeaderBlock) + " bytes");
                return false;
            }
            scanFrom = buffer.size() >= 3 ? buffer.size() - 3 : 0;
            return false;
        }
        if (end > kMaxHeaderBlock) {
            Fail("header block over " + std::to_string(kMaxHeaderBlock) + " bytes");
            return false;
        }
        ParseHeaderBlock(end);
        if (HasParseError()) return false;
    }
    if (parseState == 1) {
        if (hasLength) {
            if (buffer.size() >= static_cast<size_t>(contentLength)) {
                parseState = 0;
                completed = true;
                return true;
            }
        } else if (buffer.size() > bodyLimit) {
            Fail("body over the limit of " + std::to_string(bodyLimit) + " bytes");
        }
    }
    return false;
}

void KVXHttpProtocol::ParseHeaderBlock(size_t end) {
    headers.clear();
    headerBlock = buffer.substr(0, end);
    std::vector<std::string> lines = SplitString(headerBlock, "\r\n", "", -1);
    if (!lines.empty()) {
        std::vector<std::string> status = SplitString(lines[0], " ", "", 2);
        if (status.size() >= 3) {
            headers.emplace("response_ver", status[0]);
            headers.emplace("response_code", status[1]);
            headers.emplace("response_msg", status[2]);
        }
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> pair = SplitString(lines[i], ":", "", 1);
        if (pair.size() != 2) continue;
        std::string& value = pair[1];
        size_t first = value.find_first_not_of(" \t");
        value.erase(0, first == std::string::npos ? value.size() : first);
        headers.emplace(Lower(pair[0]), value);
    }
    const std::string length = GetHeader("Content-Length");
    hasLength = !length.empty();
    contentLength = 0;
    if (hasLength) {
        size_t digits = 0;
        uint64_t value = 0;
        bool tooLarge = false;
        while (digits < length.size() && std::isdigit(static_cast<unsigned char>(length[digits]))) {
            value = value * 10 + static_cast<uint64_t>(length[digits] - '0');
            if (value > static_cast<uint64_t>(INT32_MAX)) {
                // Any more digits only make it larger; keep the number from wrapping.
                tooLarge = true;
                value = static_cast<uint64_t>(INT32_MAX) + 1;
            }
            ++digits;
        }
        size_t rest = length.find_first_not_of(" \t", digits);
        if (digits == 0 || rest != std::string::npos) {
            Fail("malformed Content-Length \"" + Shown(length) + "\"");
            return;
        }
        if (tooLarge || value > bodyLimit) {
            Fail("body over the limit of " + std::to_string(bodyLimit) + " bytes");
            return;
        }
        contentLength = static_cast<int32_t>(value);
    }
    connectionClose = Lower(GetHeader("connection")) == "close";
    if (end > 0) buffer.erase(0, end + 4);
    // The body's room at once, not by repeated growth; a raised limit does not make one claim
    // reserve more than the default limit.
    if (hasLength) buffer.reserve(std::min(static_cast<size_t>(contentLength), kDefaultBodyLimit));
    parseState = 1;
    scanFrom = 0;
}

std::string KVXHttpProtocol::GetHeader(const char* name) const {
    if (!name) return {};
    auto it = headers.find(Lower(name));
    return it == headers.end() ? std::string() : it->second;
}

bool KVXHttpProtocol::DecodeChunkedBody() {
    // Decoded in place: the body never runs ahead of its coding, so each chunk moves down over
    // the size lines before it. out is the decoded length so far.
    std::string& raw = buffer;
    size_t out = 0;
    size_t lineEnd = FindLineEnd(raw, 0);
    if (lineEnd == std::string::npos || lineEnd == 0) {
        raw.clear();
        return false;
    }
    int64_t size = 0;
    size_t position = 0;
    auto readSize = [&](size_t from, size_t to) {
        const std::string_view line(raw.data() + from, to - from);
        switch (ReadChunkSize(line, size)) {
        case SizeRead::Ok: return true;
        case SizeRead::Malformed:
            Fail("malformed chunk size \"" + Shown(std::string(line)) + "\"");
            return false;
        case SizeRead::Overflow: Fail("chunk size overflows"); return false;
        }
        return false;
    };
    if (!readSize(0, lineEnd)) return false;
    position = lineEnd + 2;
    while (size > 0) {
        size_t take = std::min(static_cast<size_t>(size), raw.size() - position);
        if (out + take > bodyLimit) {
            Fail("body over the limit of " + std::to_string(bodyLimit) + " bytes");
            return false;
        }
        if (out != position) std::memmove(raw.data() + out, raw.data() + position, take);
        out += take;
        position = std::min(raw.size(), position + take + 2);
        lineEnd = ReadPlainSizeLine(raw, position, size);
        if (lineEnd == std::string::npos) {
            lineEnd = FindLineEnd(raw, position);
            if (lineEnd == std::string::npos) {
                raw.resize(out);
                return false;
            }
            if (!readSize(position, lineEnd)) return false;
        }
        position = lineEnd + 2;
    }
    raw.resize(out);
    return true;
}

void KVXHttpProtocol::FinishBodyAtClose() {
    if (Lower(GetHeader("transfer-encoding")).find("chunked") != std::string::npos) DecodeChunkedBody();
}

void KVXHttpProtocol::ResetResponse() {
    buffer.clear();
    parseState = 0;
    parseError.clear();
    scanFrom = 0;
    completed = false;
    hasLength = true;
    contentLength = 0;
    connectionClose = false;
}

}  // namespace KVBaseLib
