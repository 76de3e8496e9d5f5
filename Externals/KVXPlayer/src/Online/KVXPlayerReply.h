// Assembly of one HTTP reply as the player client's socket receives it: the header is collected
// until its empty line and removed; a reply whose header names "Content-Length:" (in the two
// spellings "Content-Length" and "Content-length") completes once that many body bytes are in;
// any other reply ends with the peer's close, and its body is decoded as chunked when the header
// says "Transfer-Encoding: chunked". The status line and other fields are not examined: the body
// of any status is delivered. Everything is bounded: a header block over 64 KiB, a body or an
// announced length over the limit, a malformed or overflowing chunk size, or a reply cut short
// by the close ends the reply with an error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Decodes a chunked body (sizes in hex, anything after a blank or ';' on the size line ignored,
// data, CR LF) up to the zero-size chunk. False with the reason when a size has no hex digits or
// is followed by anything else, would pass the limit or 31 bits, or the body ends before the
// zero-size chunk.
bool XPlayerDecodeChunked(std::string_view body, std::string& out, size_t limit, std::string& error);

class KVXPlayerReplyAssembler {
public:
    static constexpr size_t kHeaderLimit = 64 * 1024;
    static constexpr size_t kDefaultBodyLimit = 16 * 1024 * 1024;

    enum class Status { NeedMore, Complete, Failed };

    // A new reply: header pending, no length, empty content.
    void Reset();
    void SetBodyLimit(size_t limit) { m_bodyLimit = limit; }
    size_t GetBodyLimit() const { return m_bodyLimit; }

    // Takes the bytes of one receive. Complete once a named length is reached (the content is then
    // exactly that long); Failed with Error() set on a bound.
    Status Feed(const char* data, size_t length);
    // The peer closed: Complete with the decoded body, or Failed for a header never ended, a body
    // shorter than its length, or a chunked body that does not decode.
    Status FinishAtClose();

    // The reply so far: header and body while the header is pending, the body afterwards.
    const std::string& Content() const { return m_content; }
    std::string TakeContent();
    bool HeaderPending() const { return m_headerPending; }
    bool HasContentLength() const { return m_hasContentLength; }
    int64_t ContentLength() const { return m_contentLength; }
    bool IsChunked() const { return m_chunked; }
    const std::string& Error() const { return m_error; }

private:
    Status Fail(std::string reason);
    bool ReadHeader(std::string_view header);

    std::string m_content;
    bool m_headerPending = true;
    bool m_hasContentLength = false;
    bool m_chunked = false;
    int64_t m_contentLength = 0;
    // Where the search for the header's end goes on.
    size_t m_searchFrom = 0;
    size_t m_bodyLimit = kDefaultBodyLimit;
    bool m_failed = false;
    std::string m_error;
};
