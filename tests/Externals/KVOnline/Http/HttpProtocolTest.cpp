// The request text byte for byte, the tokenizer, and the response parser fed whole, one byte per
// call and at seeded random split points: every case must complete in the call that brings its
// last needed byte, and never earlier.
#include "BaseLib/KVXHttpProtocol.h"
#include "Externals/KVOnline/KVBaseLib/LogRecorderSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace http_protocol_test {

using namespace KVBaseLib;

// One set of arguments for BuildRequest and the full text it must return. The comparison is byte
// for byte, so blanks, line ends and the order of headers are part of the expectation.
struct BuildCase {
    const char* name;
    bool isPost;
    uint16_t port;
    std::string path;
    HttpStringMap parameters;
    HttpStringMap headers;
    std::string body;
    std::string expected;
};

// BuildRequest is given a port but no scheme, which explains the Host rule: 80 is left out, and
// other ports are written, 443 included. With an empty path nothing stands between the blank after
// GET and the blank before HTTP/1.1, hence two in a row. The body with a zero byte is built with
// an explicit length, as a plain literal would end at the zero.
TEST(HttpProtocolTest, RequestTextIsExact) {
    const BuildCase cases[] = {
        {"a GET with nothing has two blanks before the version", false, 80, "", {}, {}, "",
         "GET  HTTP/1.1\r\nHost:example.test\r\nContent-Length: 0\r\n\r\n"},
        {"port 443 is written out", false, 443, "/", {}, {}, "",
         "GET / HTTP/1.1\r\nHost:example.test:443\r\nContent-Length: 0\r\n\r\n"},
        {"a POST with a parameter, a header and a body", true, 443, "/a/b", {{"b", "c d"}}, {{"X-Test", "yes"}},
         "1234567",
         "POST /a/b?b=c%20d HTTP/1.1\r\nHost:example.test:443\r\nContent-Length: 7\r\nX-Test: yes\r\n\r\n1234567"},
        {"parameters sorted, values encoded, keys as they are", false, 8080, "/q",
         {{"z", "1"}, {"a.k", "a&b=c"}, {"m", ""}}, {}, "",
         "GET /q?a.k=a%26b%3Dc&m=&z=1 HTTP/1.1\r\nHost:example.test:8080\r\nContent-Length: 0\r\n\r\n"},
        {"headers in name order after the length", true, 80, "/p", {}, {{"b", "2"}, {"A", "1"}}, "",
         "POST /p HTTP/1.1\r\nHost:example.test\r\nContent-Length: 0\r\nA: 1\r\nb: 2\r\n\r\n"},
        {"the path is encoded, its slashes kept", false, 80, "/a b/\xC3\xA9~", {}, {}, "",
         "GET /a%20b/%C3%A9%7E HTTP/1.1\r\nHost:example.test\r\nContent-Length: 0\r\n\r\n"},
        {"a body with a zero byte counts every byte", true, 80, "/", {}, {}, std::string("a\0b", 3),
         "POST / HTTP/1.1\r\nHost:example.test\r\nContent-Length: 3\r\n\r\n" + std::string("a\0b", 3)},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        KVXHttpProtocol protocol;
        EXPECT_EQ(protocol.BuildRequest(c.isPost, "example.test", c.port, c.path, c.parameters, c.headers, c.body),
                  c.expected);
    }
}

// Encodes each byte value from 1 to 255 once, decodes the result by hand and compares. The round
// trip finds lost or doubled bytes, while the checks inside the loop fix which characters may stay
// as they are and how the others are written.
TEST(HttpProtocolTest, UrlEncodingKeepsOnlyLettersDigitsAndFourMarks) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::string encoded = KVXHttpProtocol::UrlEncode(all);
    std::string decoded;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%') {
            // std::stoi would also accept lower-case digits, so the upper-case form is checked
            // separately. The percent sign itself must be encoded too: left alone, it would be
            // followed here by & and ', which are no hex digits.
            const std::string hex = encoded.substr(i + 1, 2);
            EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
            decoded += static_cast<char>(std::stoi(hex, nullptr, 16));
            // Skips the two digits; the loop's own increment then passes the percent sign, three
            // characters in all.
            i += 2;
        } else {
            const char c = encoded[i];
            // The cast to unsigned char is needed because std::isalnum is undefined for negative
            // values, which a char above 127 can have.
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '/')
                << "left as it is: " << static_cast<int>(static_cast<unsigned char>(c));
            decoded += c;
        }
    }
    EXPECT_EQ(decoded, all);
    EXPECT_EQ(KVXHttpProtocol::UrlEncode("a b=c&\x80"), "a%20b%3Dc%26%80");
}

// The entries try to end a line early or to add a field of their own to the request. Names and the
// host are written unencoded, so such characters cannot be made harmless there and the whole
// request is refused.
TEST(HttpProtocolTest, PartsThatWouldBreakTheRequestLinesAreRefused) {
    struct Case {
        const char* name;
        std::string host;
        HttpStringMap parameters;
        HttpStringMap headers;
    };
    const Case cases[] = {
        {"CR LF in a header value", "h", {}, {{"X", "1\r\nInjected: yes"}}},
        {"a bare LF in a header value", "h", {}, {{"X", "1\nInjected: yes"}}},
        {"NUL in a header value", "h", {}, {{"X", std::string("a\0b", 3)}}},
        {"a colon in a header name", "h", {}, {{"X:Y", "1"}}},
        {"a blank in a header name", "h", {}, {{"X Y", "1"}}},
        {"an empty header name", "h", {}, {{"", "1"}}},
        {"CR LF in a parameter name", "h", {{"a\r\nInjected: yes\r\n\r\n", "1"}}, {}},
        {"a blank in a parameter name", "h", {{"a HTTP/1.0", "1"}}, {}},
        {"LF in the host", "h\nInjected: yes", {}, {}},
        {"a blank in the host", "h x", {}, {}},
    };
    kvbaselib_test::LogLevelGuard levels;
    auto& recorder = kvbaselib_test::LogRecorder::Install();
    Log::SetLogLevel(Log::KVONLINE_LOG_TRACE_ALL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.Take();
        KVXHttpProtocol protocol;
        // An empty string is the sign of refusal, as a built request is never empty.
        // CheckRequestParts applies the same rules without building anything and returns the
        // reason.
        EXPECT_EQ(protocol.BuildRequest(false, c.host, 80, "/", c.parameters, c.headers, ""), "");
        EXPECT_FALSE(KVXHttpProtocol::CheckRequestParts(c.host, c.parameters, c.headers).empty());
        auto records = recorder.Take();
        // One record for the two calls above: a refusal is logged once, as an error.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, Log::KVONLINE_LOG_ERROR);
        EXPECT_EQ(records[0].message.rfind("Refused request: ", 0), 0u) << records[0].message;
    }
    // Values of parameters may hold anything: they are encoded.
    KVXHttpProtocol protocol;
    // The line break in the parameter value goes out as %0D%0A and so cannot end the request line.
    // A tab is allowed in a header value and is sent unchanged.
    EXPECT_EQ(protocol.BuildRequest(false, "h", 80, "/", {{"a", "1\r\n2"}}, {{"X", "tab\there"}}, ""),
              "GET /?a=1%0D%0A2 HTTP/1.1\r\nHost:h\r\nContent-Length: 0\r\nX: tab\there\r\n\r\n");
}

// The returned text must keep the secrets, since it is what goes to the server; only the copy
// written to the log is masked. The user name stays readable there, so masking goes by field and
// does not blank out the whole line.
TEST(HttpProtocolTest, TheRequestTraceMasksSecrets) {
    kvbaselib_test::LogLevelGuard levels;
    auto& recorder = kvbaselib_test::LogRecorder::Install();
    Log::SetLogLevel(Log::KVONLINE_LOG_TRACE_ALL);
    KVXHttpProtocol protocol;
    const std::string text = protocol.BuildRequest(true, "auth.test", 443, "/authorize",
                                                   {{"password", "hunter2"}, {"access_token", "tok3n"}, {"user", "ann"}},
                                                   {{"nonce", "n0nce"}}, "password=bodysecret&x=1");
    ASSERT_NE(text.find("hunter2"), std::string::npos);
    auto records = recorder.Take();
    ASSERT_EQ(records.size(), 1u);
    const std::string& line = records[0].message;
    EXPECT_EQ(records[0].level, Log::KVONLINE_LOG_TRACE_ALL);
    EXPECT_EQ(line.rfind("SendHttpData:{\r\nPOST /authorize?", 0), 0u) << line;
    EXPECT_NE(line.find("user=ann"), std::string::npos);
    // These four come from different places: two from parameters, one from a header and one from a
    // form body. A mask that covered just the query would let the last two through.
    for (const char* secret : {"hunter2", "tok3n", "n0nce", "bodysecret"})
        EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in " << line;
    // Filtered traces are not even built.
    Log::SetLogLevel(Log::KVONLINE_LOG_NOTICE);
    protocol.BuildRequest(false, "h", 80, "/", {}, {}, "");
    EXPECT_TRUE(recorder.Take().empty());
}

// The fallback replaces each empty piece, also the one after a trailing delimiter: "a,,b," with x
// gives a, x, b, x. The maximum counts cuts and not pieces, so 2 leaves "Not Found" whole as the
// third piece. Zero still allows one cut and gives the same result as 1, while -1 sets no limit.
// An empty text or an empty delimiter gives no pieces at all.
TEST(HttpProtocolTest, SplitStringFollowsItsRules) {
    struct Case {
        std::string text, delimiter, fallback;
        int32_t maximum;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a,,b,", ",", "x", -1, {"a", "x", "b", "x"}},
        {"HTTP/1.1 404 Not Found", " ", "", 2, {"HTTP/1.1", "404", "Not Found"}},
        {"a:b:c", ":", "", 0, {"a", "b:c"}},
        {"a:b:c", ":", "", 1, {"a", "b:c"}},
        {"abc", ":", "d", -1, {"abc"}},
        {"", ":", "d", -1, {}},
        {"abc", "", "d", -1, {}},
        {"http://h/", "/", "", -1, {"http:", "", "h", ""}},
        {"a\r\nb\r\n", "\r\n", "", -1, {"a", "b", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " at " + c.delimiter);
        EXPECT_EQ(KVXHttpProtocol::SplitString(c.text, c.delimiter, c.fallback, c.maximum), c.expected);
    }
}

// ---- the response parser ----

enum class Feed { Whole, Bytewise, Random };

// Feeds the bytes in pieces; gives the index of every call that returned true and the number of
// bytes fed up to and including it.
struct FeedResult {
    // Byte offsets just past the piece whose call returned true. Empty means that the response did
    // not complete by its length.
    std::vector<size_t> completedAfter;
};

// Keeps feeding to the end of the bytes even after a completed response or an error, so the
// callers can also check that a later call does not report completion again. Random pieces are 1
// to 9 bytes long, short enough to cut through line ends and chunk sizes.
FeedResult FeedAll(KVXHttpProtocol& protocol, const std::string& bytes, Feed mode, std::mt19937& random) {
    FeedResult result;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t piece = bytes.size() - at;
        if (mode == Feed::Bytewise) piece = 1;
        if (mode == Feed::Random) piece = std::min(piece, std::uniform_int_distribution<size_t>(1, 9)(random));
        if (protocol.ParseResponse(bytes.data() + at, static_cast<int32_t>(piece)))
            result.completedAfter.push_back(at + piece);
        at += piece;
    }
    return result;
}

constexpr int kNever = -1;

struct ParseCase {
    const char* name;
    std::string bytes;
    // Body bytes that complete the response by its length, kNever when only the close ends it.
    int bodyNeeded;
    // Need not be complete: headers that are present but not listed here are not reported.
    HttpStringMap expectedHeaders;
    std::vector<std::string> absentHeaders;
    // The contents of the buffer at the end; for kNever this is after FinishBodyAtClose, with
    // chunks already decoded.
    std::string body;
    bool connectionClose;
};

// The entries fix the parser's rules. Names are put in lower case but not trimmed, so
// "Content-Length  " is no length, while blanks before a value are dropped. The status keys need
// three parts: "HTTP/1.1 200 " has an empty third one and counts, "HTTP/1.1 200" has two and gives
// no keys. Chunk sizes may have leading zeros, so the nine digits 00000000b mean 11 and do not
// overflow.
std::vector<ParseCase> ParseCases() {
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    std::vector<ParseCase> cases = {
        {"an upper-case length header", "HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 5\r\n\r\nhello", 5,
         {{"response_ver", "HTTP/1.1"}, {"response_code", "200"}, {"response_msg", "OK"}, {"content-length", "5"}},
         {},
         "hello",
         false},
        {"blanks before the colon are part of the name", "HTTP/1.1 200 OK\r\nContent-Length  : 3\r\n\r\nabc", kNever,
         {{"content-length  ", "3"}},
         {"content-length"},
         "abc",
         false},
        {"empty values", "HTTP/1.1 200 OK\r\nX-Empty:\r\nX-Blank:   \r\nContent-Length: 0\r\n\r\n", 0,
         {{"x-empty", ""}, {"x-blank", ""}},
         {},
         "",
         false},
        {"a length of 0 completes with the header block", "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n", 0,
         {{"response_msg", "No Content"}},
         {},
         "",
         false},
        {"the first of two equal names wins", "HTTP/1.1 200 OK\r\nSet: one\r\nSET: two\r\nContent-Length: 1\r\n\r\nx",
         1,
         {{"set", "one"}},
         {},
         "x",
         false},
        {"no header replaces a status key", "HTTP/1.1 200 OK\r\nResponse_Code: 500\r\nContent-Length: 0\r\n\r\n", 0,
         {{"response_code", "200"}},
         {},
         "",
         false},
        {"the empty reason phrase", "HTTP/1.1 200 \r\nContent-Length: 2\r\n\r\nok", 2,
         {{"response_code", "200"}, {"response_msg", ""}},
         {},
         "ok",
         false},
        {"a code without the final blank gives no status keys", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", 2,
         {{"content-length", "2"}},
         {"response_ver", "response_code", "response_msg"},
         "ok",
         false},
        {"a two-word reason keeps its blank", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", 4,
         {{"response_code", "404"}, {"response_msg", "Not Found"}},
         {},
         "gone",
         false},
        {"Connection: Close in any case", "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 1\r\n\r\n!", 1,
         {{"connection", "Close"}},
         {},
         "!",
         true},
        {"bytes past the length stay in the body", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabcd", 2, {}, {},
         "abcd", false},
        {"chunked 5 + 6 + 0", chunked + "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", kNever,
         {{"transfer-encoding", "chunked"}},
         {},
         "hello world",
         false},
        {"a size line with an extension", chunked + "a;ext=1\r\n0123456789\r\n0\r\n\r\n", kNever, {}, {}, "0123456789",
         false},
        {"sizes of seven and eight digits, upper and lower case",
         chunked + "0000005\r\nhello\r\n00000006\r\n world\r\n0A\r\n0123456789\r\n00000000b\r\nabcdefghijk\r\n0\r\n\r\n",
         kNever, {}, {}, "hello world0123456789abcdefghijk", false},
        {"a size after a blank is cut there", chunked + "3 ; x\r\nabc\r\n0\r\n\r\n", kNever, {}, {}, "abc", false},
        {"a truncated chunk keeps what came", chunked + "5\r\nhel", kNever, {}, {}, "hel", false},
        {"trailers after the last chunk are ignored", chunked + "2\r\nhi\r\n0\r\nTrailer: x\r\n\r\n", kNever, {}, {},
         "hi", false},
        {"no length and not chunked: the body as it came", "HTTP/1.0 200 OK\r\n\r\nplain\r\ntext", kNever, {}, {},
         "plain\r\ntext", false},
    };
    return cases;
}

TEST(HttpProtocolTest, ResponsesParseHoweverTheyAreCut) {
    // A new seed for each run varies the cuts, and the trace prints it so that a failing run can
    // be repeated with the same seed.
    const uint32_t seed = std::random_device{}();
    std::mt19937 random(seed);
    for (const ParseCase& c : ParseCases()) {
        for (Feed mode : {Feed::Whole, Feed::Bytewise, Feed::Random}) {
            SCOPED_TRACE(std::string(c.name) + (mode == Feed::Whole ? " (whole)" : mode == Feed::Bytewise ? " (bytewise)" : " (random, seed " + std::to_string(seed) + ")"));
            KVXHttpProtocol protocol;
            FeedResult fed = FeedAll(protocol, c.bytes, mode, random);
            if (c.bodyNeeded == kNever) {
                // Holds for chunked bodies as well: even the closing chunk of size 0 does not
                // complete the response. The parser stays in state 1, inside the body, until
                // FinishBodyAtClose tells it that no more will come.
                EXPECT_TRUE(fed.completedAfter.empty());
                EXPECT_EQ(protocol.parseState, 1);
                EXPECT_FALSE(protocol.hasLength);
                protocol.FinishBodyAtClose();
            } else {
                ASSERT_EQ(fed.completedAfter.size(), 1u);
                // The call that completes is the one that brought the last needed byte.
                const size_t completeAt = c.bytes.find("\r\n\r\n") + 4 + static_cast<size_t>(c.bodyNeeded);
                EXPECT_GE(fed.completedAfter[0], completeAt);
                // Only single bytes can hit the exact position. A larger piece may carry bytes
                // beyond it: with length 2 and the body abcd, the whole feed completes after 42
                // bytes and the bytewise feed after 40.
                if (mode == Feed::Bytewise) EXPECT_EQ(fed.completedAfter[0], completeAt);
                EXPECT_EQ(protocol.parseState, 0);
            }
            EXPECT_FALSE(protocol.HasParseError()) << protocol.GetParseError();
            EXPECT_EQ(protocol.buffer, c.body);
            for (const auto& [name, value] : c.expectedHeaders) {
                auto it = protocol.headers.find(name);
                ASSERT_NE(it, protocol.headers.end()) << name;
                EXPECT_EQ(it->second, value) << name;
            }
            for (const std::string& name : c.absentHeaders) EXPECT_EQ(protocol.headers.count(name), 0u) << name;
            EXPECT_EQ(protocol.connectionClose, c.connectionClose);
        }
    }
}

TEST(HttpProtocolTest, HeadersAreFoundWhateverTheirCase) {
    KVXHttpProtocol protocol;
    EXPECT_EQ(protocol.GetHeader("Content-Type"), "");
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: Text/Plain\r\nContent-Length: 0\r\n\r\n";
    ASSERT_TRUE(protocol.ParseResponse(response.data(), static_cast<int32_t>(response.size())));
    EXPECT_EQ(protocol.GetHeader("content-type"), "Text/Plain");
    EXPECT_EQ(protocol.GetHeader("CONTENT-TYPE"), "Text/Plain");
    EXPECT_EQ(protocol.GetHeader("response_code"), "200");
    EXPECT_EQ(protocol.GetHeader(nullptr), "");
    EXPECT_EQ(protocol.GetHeader("missing"), "");
    // The block keeps the original case of names and values, and ends before the CR LF CR LF that
    // closes it.
    EXPECT_EQ(protocol.headerBlock, "HTTP/1.1 200 OK\r\nContent-Type: Text/Plain\r\nContent-Length: 0");
    // A call with no bytes reports nothing, not even the response that is already complete.
    EXPECT_FALSE(protocol.ParseResponse(response.data(), 0));
}

TEST(HttpProtocolTest, TheNextResponseParsesAfterAReset) {
    KVXHttpProtocol protocol;
    const std::string first = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\none";
    const std::string second = "HTTP/1.1 201 Created\r\nContent-Length: 3\r\n\r\ntwo";
    ASSERT_TRUE(protocol.ParseResponse(first.data(), static_cast<int32_t>(first.size())));
    EXPECT_TRUE(protocol.connectionClose);
    // The first response has left its body in the buffer. Without the reset that text would stand
    // in front of the next status line.
    protocol.ResetResponse();
    // The headers stay until the next header block.
    EXPECT_EQ(protocol.GetHeader("response_code"), "200");
    ASSERT_TRUE(protocol.ParseResponse(second.data(), static_cast<int32_t>(second.size())));
    EXPECT_EQ(protocol.GetHeader("response_code"), "201");
    // The new header block replaces the old one as a whole. If the maps were merged, the earlier
    // Connection: close would survive and end a connection that should be kept.
    EXPECT_EQ(protocol.GetHeader("connection"), "");
    EXPECT_FALSE(protocol.connectionClose);
    EXPECT_EQ(protocol.buffer, "two");
}

// A large body without a length, fed in pieces of every size up to 64 KiB: the raw bytes stay in
// buffer until the close (the limit counts them), then the chunks are decoded.
TEST(HttpProtocolTest, ALargeChunkedBodyStaysRawUntilTheClose) {
    std::string raw;
    std::string body;
    std::mt19937 random(11);
    for (int i = 0; raw.size() < 3u * 1024 * 1024; ++i) {
        const size_t n = std::uniform_int_distribution<size_t>(1, 5000)(random);
        const std::string chunk(n, static_cast<char>('a' + i % 26));
        char line[16];
        // Odd chunks have a lower-case size, even ones an upper-case size and an extension. The
        // largest size, 5000, is 1388 in hex, so with ";x", CR LF and the final zero the line
        // takes 9 of the 16 bytes.
        std::snprintf(line, sizeof line, i % 2 ? "%zx\r\n" : "%zX;x\r\n", n);
        raw += line + chunk + "\r\n";
        body += chunk;
    }
    raw += "0\r\n\r\n";
    const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string bytes = head + raw;
    // The limit counts the raw bytes, size lines included. With exactly raw.size() the body
    // passes; one byte less refuses it, although the decoded body would still be smaller than that
    // limit.
    for (size_t limit : {raw.size(), raw.size() - 1}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        KVXHttpProtocol protocol;
        protocol.SetBodyLimit(limit);
        size_t at = 0;
        while (at < bytes.size() && !protocol.HasParseError()) {
            const size_t piece = std::min(bytes.size() - at, std::uniform_int_distribution<size_t>(1, 65536)(random));
            EXPECT_FALSE(protocol.ParseResponse(bytes.data() + at, static_cast<int32_t>(piece)));
            at += piece;
            if (!protocol.HasParseError()) {
                ASSERT_EQ(protocol.buffer.size(), at - head.size());
                ASSERT_EQ(protocol.buffer.compare(0, std::string::npos, raw, 0, at - head.size()), 0);
            }
        }
        // A refused body is dropped at once, so the parser does not hold megabytes that nobody
        // will read.
        if (limit < raw.size()) {
            EXPECT_EQ(protocol.GetParseError(), "body over the limit of " + std::to_string(limit) + " bytes");
            EXPECT_TRUE(protocol.buffer.empty());
            continue;
        }
        protocol.FinishBodyAtClose();
        EXPECT_FALSE(protocol.HasParseError()) << protocol.GetParseError();
        EXPECT_EQ(protocol.buffer, body);
    }
}

// One response that must be refused, with the limit in force and the moment the error appears. The
// component test has a struct of the same name in another namespace, so the two do not clash.
struct HostileCase {
    const char* name;
    std::string bytes;
    // A body limit other than the default (0 keeps it).
    size_t bodyLimit;
    // The error comes at the close (chunked bodies are decoded then).
    bool atClose;
    const char* error;
};

TEST(HttpProtocolTest, HostileResponsesEndWithAClearError) {
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The 20 bytes before the value come on top of kMaxHeaderBlock, which makes the block 65556
    // bytes long.
    const std::string longHeader = "HTTP/1.1 200 OK\r\nX: " + std::string(KVXHttpProtocol::kMaxHeaderBlock, 'a');
    // The size 100000000 is hex for 4294967296, the first value that does not fit into 32 bits. A
    // decimal length of twenty nines, by contrast, is reported as over the limit and not as
    // malformed. The two chunks of 0x300 are 768 bytes each, under the limit of 1000 alone but not
    // together. A lone CR does not end a size line, and the error text shows it as a question
    // mark.
    const HostileCase cases[] = {
        {"a header block over 64 KiB without its end", longHeader, 0, false, "header block over 65536 bytes"},
        {"a header block over 64 KiB with its end", longHeader + "\r\n\r\n", 0, false, "header block over 65536 bytes"},
        {"a length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n", 1000, false,
         "body over the limit of 1000 bytes"},
        {"a length over 32 bits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", 0, false,
         "body over the limit of 16777216 bytes"},
        {"a body without length over the limit", "HTTP/1.1 200 OK\r\n\r\n" + std::string(1001, 'b'), 1000, false,
         "body over the limit of 1000 bytes"},
        {"a malformed length", "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n", 0, false,
         "malformed Content-Length \"12abc\""},
        {"a negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc", 0, false,
         "malformed Content-Length \"-5\""},
        {"a malformed chunk size", chunked + "zz\r\nhello\r\n0\r\n\r\n", 0, true, "malformed chunk size \"zz\""},
        {"a malformed later chunk size", chunked + "2\r\nhi\r\nq1\r\nx\r\n0\r\n\r\n", 0, true,
         "malformed chunk size \"q1\""},
        {"a chunk size that overflows", chunked + "100000000\r\nx\r\n0\r\n\r\n", 0, true, "chunk size overflows"},
        {"a chunk size after a blank", chunked + " 5\r\nhello\r\n0\r\n\r\n", 0, true, "malformed chunk size \" 5\""},
        {"a stray character before the blank", chunked + "5g 1\r\nhello\r\n0\r\n\r\n", 0, true,
         "malformed chunk size \"5g 1\""},
        {"a lone CR ending a size line", chunked + "5\rhello\r\n0\r\n\r\n", 0, true, "malformed chunk size \"5?hello\""},
        {"chunks over the limit", chunked + "300\r\n" + std::string(0x300, 'c') + "\r\n300\r\n" +
                                      std::string(0x300, 'c') + "\r\n0\r\n\r\n",
         1000, false, "body over the limit of 1000 bytes"},
    };
    kvbaselib_test::LogLevelGuard levels;
    auto& recorder = kvbaselib_test::LogRecorder::Install();
    Log::SetLogLevel(Log::KVONLINE_LOG_ERROR);
    std::mt19937 random(7);
    for (const HostileCase& c : cases) {
        for (Feed mode : {Feed::Whole, Feed::Bytewise, Feed::Random}) {
            SCOPED_TRACE(std::string(c.name) + (mode == Feed::Whole ? " (whole)" : mode == Feed::Bytewise ? " (bytewise)" : " (random)"));
            recorder.Take();
            KVXHttpProtocol protocol;
            if (c.bodyLimit) protocol.SetBodyLimit(c.bodyLimit);
            FeedResult fed = FeedAll(protocol, c.bytes, mode, random);
            EXPECT_TRUE(fed.completedAfter.empty());
            if (c.atClose) {
                // The raw chunks are taken without complaint while they arrive; a bad size is
                // found only when they are decoded at the close.
                EXPECT_FALSE(protocol.HasParseError());
                protocol.FinishBodyAtClose();
            }
            EXPECT_EQ(protocol.GetParseError(), c.error);
            // Nothing more is taken or kept once refused.
            EXPECT_TRUE(protocol.buffer.empty());
            const std::string more = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
            // Even a complete and valid response is ignored after an error. Where the refused
            // response ended can no longer be known, so what follows must not be read as a new
            // one.
            EXPECT_FALSE(protocol.ParseResponse(more.data(), static_cast<int32_t>(more.size())));
            EXPECT_TRUE(protocol.buffer.empty());
            auto records = recorder.Take();
            // Exactly one record, although the feed went on after the error and another call
            // followed: the refusal is logged when it happens and not again for each later piece.
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].message, std::string("HTTP response refused: ") + c.error);
            // A reset takes the next response.
            protocol.ResetResponse();
            EXPECT_TRUE(protocol.ParseResponse(more.data(), static_cast<int32_t>(more.size())));
        }
    }
}

TEST(HttpProtocolTest, AHeaderBlockOfExactly64KiBIsTaken) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX: ";
    // Fills the block up to the limit exactly. The four bytes that end it are added afterwards and
    // do not count.
    const std::string block = head + std::string(KVXHttpProtocol::kMaxHeaderBlock - head.size(), 'v');
    ASSERT_EQ(block.size(), KVXHttpProtocol::kMaxHeaderBlock);
    const std::string response = block + "\r\n\r\nok";
    std::mt19937 random(3);
    // A random cut may fall inside the closing CR LF CR LF. The parser then holds up to three
    // bytes more than the limit without having seen the end, and must wait for the rest instead of
    // refusing the block.
    for (Feed mode : {Feed::Whole, Feed::Random}) {
        KVXHttpProtocol protocol;
        FeedResult fed = FeedAll(protocol, response, mode, random);
        EXPECT_EQ(fed.completedAfter.size(), 1u);
        EXPECT_FALSE(protocol.HasParseError()) << protocol.GetParseError();
        EXPECT_EQ(protocol.buffer, "ok");
    }
}

}  // namespace http_protocol_test
