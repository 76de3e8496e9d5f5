#include "Online/KVXPlayerReply.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Status = KVXPlayerReplyAssembler::Status;

struct Outcome {
    bool completeBeforeClose = false;
    Status final = Status::NeedMore;
    std::string body;
    std::string error;
};

// Feeds the bytes in the given pieces, then (unless complete) the close.
Outcome Assemble(const std::string& bytes, const std::vector<size_t>& pieces, size_t limit = 0) {
    KVXPlayerReplyAssembler reply;
    reply.Reset();
    if (limit) reply.SetBodyLimit(limit);
    Outcome o;
    size_t at = 0;
    for (size_t piece : pieces) {
        Status s = reply.Feed(bytes.data() + at, piece);
        at += piece;
        if (s == Status::Complete) {
            o.completeBeforeClose = true;
            o.final = s;
            o.body = reply.Content();
            return o;
        }
        if (s == Status::Failed) {
            o.final = s;
            o.error = reply.Error();
            return o;
        }
    }
    o.final = reply.FinishAtClose();
    o.body = reply.Content();
    o.error = reply.Error();
    return o;
}

std::vector<std::vector<size_t>> Cuttings(size_t size, unsigned seed) {
    std::vector<std::vector<size_t>> all;
    all.push_back({size});
    all.push_back(std::vector<size_t>(size, 1));
    std::mt19937 random(seed);
    std::vector<size_t> pieces;
    for (size_t left = size; left > 0;) {
        size_t piece = std::min(left, static_cast<size_t>(1 + random() % 40));
        pieces.push_back(piece);
        left -= piece;
    }
    all.push_back(pieces);
    return all;
}

std::string Chunked(const std::vector<std::string>& chunks, const std::string& tail = "0\r\n\r\n") {
    std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    char size[16];
    for (const std::string& c : chunks) {
        std::snprintf(size, sizeof size, "%zx", c.size());
        out += std::string(size) + "\r\n" + c + "\r\n";
    }
    return out + tail;
}

TEST(ReplyAssemblyTest, RepliesAssembleHoweverTheyAreCut) {
    struct Case {
        const char* name;
        std::string bytes;
        bool completeBeforeClose;
        std::string body;
    };
    const Case cases[] = {
        {"length 5", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, "hello"},
        {"second spelling", "HTTP/1.1 200 OK\r\nContent-length: 2\r\n\r\nok", true, "ok"},
        {"length in another case waits for the close", "HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 5\r\n\r\nhello", false,
         "hello"},
        {"bytes past the length", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", true, "abc"},
        {"length 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, ""},
        {"404 keeps its body", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", true, "not found"},
        {"two chunks and the zero chunk", Chunked({"hello", " world"}), false, "hello world"},
        {"chunk extensions and trailers", Chunked({"ab"}, "0;x=1\r\nTrailer: t\r\n\r\n"), false, "ab"},
        {"size line with a blank", "HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n3 junk\r\nabc\r\n0\r\n\r\n",
         false, "abc"},
        {"plain body up to the close", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\nuntil|the|close", false,
         "until|the|close"},
        {"empty body at the close", "HTTP/1.1 200 OK\r\n\r\n", false, ""},
    };
    const unsigned seed = ::testing::UnitTest::GetInstance()->random_seed();
    for (const Case& c : cases) {
        for (const auto& pieces : Cuttings(c.bytes.size(), seed)) {
            Outcome o = Assemble(c.bytes, pieces);
            EXPECT_EQ(o.final, Status::Complete) << c.name << " in " << pieces.size() << " pieces: " << o.error;
            EXPECT_EQ(o.completeBeforeClose, c.completeBeforeClose) << c.name << " in " << pieces.size() << " pieces";
            EXPECT_EQ(o.body, c.body) << c.name << " in " << pieces.size() << " pieces, seed " << seed;
        }
    }
}

TEST(ReplyAssemblyTest, BadRepliesEndWithAReason) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    const std::string bigHeader = "HTTP/1.1 200 OK\r\nX: " + std::string(64 * 1024, 'h') + "\r\n\r\n";
    const Case cases[] = {
        {"header over 64 KiB", bigHeader, "header block over 64 KiB"},
        {"header never ended", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", "closed before the header ended"},
        {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nonly ten b", "shorter than its Content-Length"},
        {"length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 20000000\r\n\r\n", "over the limit"},
        {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nx", "too large"},
        {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\nx", "malformed Content-Length"},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nx", "malformed Content-Length"},
        {"chunk size without digits", Chunked({}, "zz\r\nbad\r\n0\r\n\r\n"), "malformed chunk size"},
        {"overflowing chunk size", Chunked({}, "fffffffff\r\nx\r\n"), "too large"},
        {"chunk cut short", Chunked({}, "10\r\nabc"), "cut short"},
        {"no zero chunk", Chunked({"ab"}, ""), "cut short"},
        {"chunk without its line end", Chunked({}, "2\r\nabXY0\r\n\r\n"), "not followed"},
    };
    for (const Case& c : cases) {
        for (const auto& pieces : Cuttings(c.bytes.size(), 7)) {
            Outcome o = Assemble(c.bytes, pieces);
            EXPECT_EQ(o.final, Status::Failed) << c.name << " in " << pieces.size() << " pieces";
            EXPECT_NE(o.error.find(c.reason), std::string::npos) << c.name << ": " << o.error;
            EXPECT_TRUE(o.body.empty()) << c.name;
        }
    }
}

TEST(ReplyAssemblyTest, TheBodyLimitHoldsForEveryForm) {
    const size_t limit = 1000;
    std::string atLimit = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, 'a');
    EXPECT_EQ(Assemble(atLimit, {atLimit.size()}, limit).final, Status::Complete);
    std::string overLimit = "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n";
    EXPECT_EQ(Assemble(overLimit, {overLimit.size()}, limit).final, Status::Failed);
    std::string plain = "HTTP/1.1 200 OK\r\n\r\n" + std::string(1001, 'b');
    Outcome o = Assemble(plain, {plain.size()}, limit);
    EXPECT_EQ(o.final, Status::Failed);
    EXPECT_NE(o.error.find("over the limit"), std::string::npos);
    std::string chunked = Chunked({std::string(600, 'c'), std::string(401, 'd')});
    EXPECT_EQ(Assemble(chunked, {chunked.size()}, limit).final, Status::Failed);
}

TEST(ReplyAssemblyTest, AHeaderOfExactly64KiBIsTaken) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX: ";
    std::string header = head + std::string(64 * 1024 - head.size() - 4, 'h') + "\r\n\r\n";
    ASSERT_EQ(header.size(), 64u * 1024u);
    Outcome o = Assemble(header + "ok", {header.size() + 2});
    EXPECT_EQ(o.final, Status::Complete) << o.error;
    EXPECT_EQ(o.body, "ok");
}

}  // namespace
