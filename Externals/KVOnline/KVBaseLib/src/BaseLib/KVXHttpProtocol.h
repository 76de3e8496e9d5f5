// The text side of the HTTP/1.1 client: the request text of a GET or POST, and the parser of the
// response bytes as they arrive in pieces, up to one complete response (status line, headers,
// body). Responses end by their "Content-Length"; one without it ends when the server closes,
// and its chunked body is then decoded. KVXHttp joins the parser with a dispatcher into the
// abstract client that KVXHttpComponent implements.
//
// The parser keeps bounded state: a header block over kMaxHeaderBlock bytes, a body over the body
// limit, a malformed "Content-Length" and a malformed or overflowing chunk size stop the response
// with an error (GetParseError) instead of growing or reading garbage.
#pragma once

#include "BaseLib/EventDispatcher.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace KVBaseLib {

using HttpStringMap = std::map<std::string, std::string>;

class KVXHttpProtocol {
public:
    static constexpr size_t kMaxHeaderBlock = 64 * 1024;
    static constexpr size_t kDefaultBodyLimit = 16 * 1024 * 1024;

    KVXHttpProtocol() = default;

    // The complete request text, traced at level 5 with its secrets masked. Empty (and an error
    // logged) when the host, a parameter name or a header would break the request's lines: a
    // control character or blank in the host or a parameter name, a header name that is empty or
    // holds a control character, blank or colon, a header value with CR, LF or NUL.
    std::string BuildRequest(bool isPost, const std::string& host, uint16_t port, const std::string& path,
                             const HttpStringMap& parameters, const HttpStringMap& headers, const std::string& body);
    // Why BuildRequest would refuse these parts; empty when it would not.
    static std::string CheckRequestParts(const std::string& host, const HttpStringMap& parameters,
                                         const HttpStringMap& headers);

    // Feeds the next block of response bytes; true exactly when this call completed a response.
    // After an error it takes nothing more until ResetResponse.
    bool ParseResponse(const uint8_t* data, int32_t length);
    bool ParseResponse(const char* data, int32_t length) {
        return ParseResponse(reinterpret_cast<const uint8_t*>(data), length);
    }
    // The value under the lower-cased name; empty for null, before any header block, or when
    // absent. The status line is under "response_ver", "response_code" and "response_msg".
    std::string GetHeader(const char* name) const;
    // Rewrites buffer from chunked transfer coding to the body; true when the zero-size chunk was
    // reached. A truncated body keeps what was decoded; a malformed or overflowing size, or a body
    // over the limit, also sets the parse error.
    bool DecodeChunkedBody();
    // The end of a response without "Content-Length" at the server's close: a chunked body
    // ("Transfer-Encoding: chunked") is decoded; any other body is taken as it came.
    void FinishBodyAtClose();
    // Empties buffer and starts looking for the next header block; headers stay until then.
    void ResetResponse();

    // The tokenizer of URLs, header blocks and lines: pieces between the delimiters, the default
    // text for empty ones; at most maxSplits splits (-1 for no limit; 0 acts as 1).
    static std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter,
                                                const std::string& defaultText, int32_t maxSplits);
    // Letters, digits and "_-./" as they are; every other byte as %XX (upper-case hex).
    static std::string UrlEncode(const std::string& text);
    // A request path: the characters a path may hold ("~!$&'()*+,;=:@" besides UrlEncode's) as
    // they are, an escape already written ('%' and two hex digits) kept, so an encoded '/' inside a
    // segment stays one; every other byte as %XX.
    static std::string PathEncode(const std::string& path);

    // Why the response was refused; empty while none.
    const std::string& GetParseError() const { return parseError; }
    bool HasParseError() const { return !parseError.empty(); }
    void SetBodyLimit(size_t bytes) { bodyLimit = bytes; }
    // Paths given already encoded go out through PathEncode instead of UrlEncode (off by default).
    void SetPathsEncoded(bool on) { pathsEncoded = on; }
    size_t GetBodyLimit() const { return bodyLimit; }

    HttpStringMap headers;
    std::string headerBlock;
    std::string buffer;
    // 0 looking for the end of the header block, 1 reading the body.
    int32_t parseState = 0;
    bool hasLength = true;
    int32_t contentLength = 0;
    bool connectionClose = false;

private:
    void ParseHeaderBlock(size_t end);
    void Fail(std::string reason);

    std::string parseError;
    size_t bodyLimit = kDefaultBodyLimit;
    bool pathsEncoded = false;
    // Where the search for the header block's end goes on, so no byte is scanned twice.
    size_t scanFrom = 0;
    // A response completed by its length; later bytes only extend its body.
    bool completed = false;
};

// The abstract HTTP client: a dispatcher of the response events and the protocol object.
class KVXHttp : public EventDispatcher, public KVXHttpProtocol {
public:
    KVXHttp() = default;
    ~KVXHttp() override = default;

    virtual bool SendByGet(const std::string& url) = 0;
    virtual bool SendByGet(const std::string& url, const HttpStringMap& parameters) = 0;
    virtual bool SendByGet(const std::string& url, const HttpStringMap& parameters, const HttpStringMap& headers) = 0;
    virtual bool SendByPost(const std::string& url, const std::string& body) = 0;
    virtual bool SendByPost(const std::string& url, const std::string& body, const HttpStringMap& parameters,
                            const HttpStringMap& headers) = 0;
    virtual void Update() = 0;
    virtual void Close() = 0;
};

}  // namespace KVBaseLib
