#include "net/TransportFrame.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace transport_frame_test {

using namespace nettest;

namespace {

std::vector<uint8_t> Payload(size_t n, uint8_t seed) {
    std::vector<uint8_t> p(n);
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(seed + i);
    return p;
}

TEST(TransportFrame, HeaderLayout) {
    const std::vector<uint8_t> f = Frame(6, {0xAA, 0xBB});
    EXPECT_EQ(f, (std::vector<uint8_t>{0xE5, 0xBE, 0x00, 0xB0, 10, 0, 6, 0, 0xAA, 0xBB}));
}

TEST(TransportFrame, PayloadLimits) {
    std::vector<uint8_t> out(kNetFrameMaxSize + 16);
    const std::vector<uint8_t> big = Payload(4089, 1);
    EXPECT_EQ(NetWriteFrame(out.data(), int(out.size()), 1, big.data(), 4088), 4096);
    EXPECT_EQ(out[4], 0x00);
    EXPECT_EQ(out[5], 0x10);
    EXPECT_EQ(NetWriteFrame(out.data(), int(out.size()), 1, big.data(), 4089), -1);
    EXPECT_EQ(NetWriteFrame(out.data(), int(out.size()), 1, big.data(), -1), -1);
    EXPECT_EQ(NetWriteFrame(out.data(), int(out.size()), 128, big.data(), 1), -1) << "channel out of range";
    EXPECT_EQ(NetWriteFrame(out.data(), 9, 1, big.data(), 2), -1) << "output too small";
    EXPECT_EQ(NetWriteFrame(out.data(), int(out.size()), 7, nullptr, 0), 8);
}

TEST(TransportFrame, ParsesEveryFrameOfAChunkInOrder) {
    std::vector<uint8_t> chunk;
    for (int ch : {2, 3, 9}) {
        const auto f = Frame(ch, Payload(size_t(ch), uint8_t(ch)));
        chunk.insert(chunk.end(), f.begin(), f.end());
    }
    FrameCollector sink;
    const NetFrameParseResult r = NetParseFrames(chunk.data(), int(chunk.size()), sink);
    ASSERT_EQ(sink.frames.size(), 3u);
    EXPECT_EQ(sink.frames[0].channel, 2);
    EXPECT_EQ(sink.frames[1].channel, 3);
    EXPECT_EQ(sink.frames[2].channel, 9);
    EXPECT_EQ(sink.frames[2].payload, Payload(9, 9));
    EXPECT_EQ(r.consumed, int(chunk.size()));
    EXPECT_FALSE(r.truncated);
}

TEST(TransportFrame, StopsAtTheFirstBadFrameKeepingThoseBefore) {
    struct Case {
        const char* what;
        int offset; // into the second frame
        uint8_t value;
        bool truncated;
    };
    const Case cases[] = {
        {"length beyond the chunk", 4, 0x40, true},
        {"negative length", 5, 0x80, false},
        {"length below the header", 4, 0x05, false},
        {"bad magic", 0, 0x00, false},
        {"channel with bit 7", 6, 0x80, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> chunk;
        const auto first = Frame(1, {1, 2, 3});
        auto second = Frame(2, {4, 5});
        const auto third = Frame(3, {6});
        second[size_t(c.offset)] = c.value;
        chunk.insert(chunk.end(), first.begin(), first.end());
        chunk.insert(chunk.end(), second.begin(), second.end());
        chunk.insert(chunk.end(), third.begin(), third.end());
        FrameCollector sink;
        const NetFrameParseResult r = NetParseFrames(chunk.data(), int(chunk.size()), sink);
        ASSERT_EQ(sink.frames.size(), 1u) << c.what;
        EXPECT_EQ(sink.frames[0].channel, 1) << c.what;
        EXPECT_EQ(r.consumed, int(first.size())) << c.what;
        EXPECT_EQ(r.truncated, c.truncated) << c.what;
    }
}

TEST(TransportFrame, ShortTailIsNeverReadPastTheChunk) {
    const auto f = Frame(4, {9, 9, 9, 9});
    for (size_t cut = 1; cut < f.size(); ++cut) {
        FrameCollector sink;
        const NetFrameParseResult r = NetParseFrames(f.data(), int(cut), sink);
        EXPECT_TRUE(sink.frames.empty()) << cut;
        EXPECT_EQ(r.consumed, 0) << cut;
        EXPECT_TRUE(r.truncated) << "a cut frame is a frame to be continued, cut " << cut;
    }
    const uint8_t junk[3] = {0x12, 0x34, 0x56};
    FrameCollector sink;
    EXPECT_FALSE(NetParseFrames(junk, 3, sink).truncated);
}

} // namespace

}  // namespace transport_frame_test
