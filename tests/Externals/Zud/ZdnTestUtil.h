// Helpers of the interactive-music tests: files made by the project's writer, played
// through the decoder from memory.
#pragma once

#include "ZdnWriter.h"
#include "ZudDecoderMusic.h"
#include "ZudMusicPlayer.h"
#include "ZudTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zudtest {

namespace zdn = qxtools::zdn;

inline std::string zdnBytes(const zdn::Music& music) {
    std::string bytes, error;
    EXPECT_TRUE(zdn::writeZdn(music, bytes, &error)) << error;
    return bytes;
}

// Mono segments of known samples: a constant level, or a ramp from one value to another.
inline zdn::Segment levelSegment(const std::string& name, int frames, std::int16_t level, std::vector<std::int32_t> cues = {}) {
    return zdn::Segment{name, std::vector<std::int16_t>(static_cast<std::size_t>(frames), level), std::move(cues)};
}

inline zdn::Segment rampSegment(const std::string& name, int frames, int from, int to, std::vector<std::int32_t> cues = {}) {
    zdn::Segment s{name, {}, std::move(cues)};
    for (int i = 0; i < frames; ++i)
        s.samples.push_back(static_cast<std::int16_t>(from + static_cast<std::int64_t>(to - from) * i / (frames > 1 ? frames - 1 : 1)));
    return s;
}

inline zdn::Playlist playlistOf(std::vector<zdn::Element> elements, std::int32_t loops = 1) {
    zdn::Playlist p;
    p.loopCount = loops;
    zdn::Group g;
    g.elements = std::move(elements);
    p.groups.push_back(std::move(g));
    return p;
}

inline zdn::Element element(std::int32_t segment, std::int32_t loops = 1, std::int32_t startMode = 0, std::int32_t endMode = 0) {
    return zdn::Element{segment, startMode, endMode, loops, 1};
}

// A written file in memory with its decoder; cursors are destroyed with it.
class MusicFile {
public:
    explicit MusicFile(const std::string& bytes) : m_sound(bytes) {}
    explicit MusicFile(const zdn::Music& music) : m_sound(zdnBytes(music)) {}
    ~MusicFile() {
        for (zud::DecoderCursor* c : m_cursors) m_decoder.DestroyCursor(c);
    }

    zud::MusicCursor* cursor() {
        zud::DecoderCursor* c = m_decoder.CreateCursor(m_sound.stream());
        m_cursors.push_back(c);
        return static_cast<zud::MusicCursor*>(c);
    }
    zud::DecoderMusic& decoder() { return m_decoder; }

private:
    MemorySound m_sound;
    zud::DecoderMusic m_decoder;
    std::vector<zud::DecoderCursor*> m_cursors;
};

// Decodes frames in calls of chunk frames (the last one shorter); stops early when a call gives
// nothing. Every call's answer must fit what was asked.
inline std::vector<std::int16_t> render(zud::DecoderCursor* cursor, int frames, int chunk) {
    const int channels = cursor->GetFormat().channels;
    std::vector<std::int16_t> out;
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(chunk) * channels);
    while (static_cast<int>(out.size()) < frames * channels) {
        const int want = std::min(chunk, frames - static_cast<int>(out.size()) / channels);
        const std::int32_t got = cursor->Decode(buffer.data(), want * channels * 2);
        EXPECT_LE(got, want * channels * 2);
        EXPECT_EQ(got % (channels * 2), 0);
        if (got <= 0) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got / 2);
    }
    return out;
}

// What the player adds for one faded sample: sample x (gain >> 15) >> 15.
inline std::int32_t faded(std::int32_t sample, std::int32_t gain) { return (sample * (gain >> 15)) >> 15; }

} // namespace zudtest
