// The music player, sample by sample: segments of constant levels and ramps (PCM, and IMA
// ADPCM through the writer's own reconstruction) played through state changes, scheduled
// switches, fades and voice overlaps. Every expected sample is computed here from the
// segments and the fade arithmetic, never by the player; each case runs at several buffer
// sizes, which must not change a single sample.
#include "ZdnTestUtil.h"
#include "ZudMixerTestUtil.h"

#include <algorithm>

// Everything below stays inside this file when unity builds join test files.
namespace music_player_test {

namespace {

using namespace zudtest;

constexpr int kChunks[] = {97, 1024, 11025};
constexpr std::int32_t kOne = zud::kMusicGainOne;

// The samples a decoder gives back for each segment of the music (mono).
std::vector<std::vector<std::int16_t>> decodedSegments(const zdn::Music& music) {
    std::vector<std::vector<std::int16_t>> out;
    for (const zdn::Segment& s : music.segments) {
        std::vector<std::int16_t> decoded;
        zdn::encodeSegment(music, s, &decoded);
        out.push_back(decoded);
    }
    return out;
}

zdn::Music monoMusic(std::uint16_t format, std::uint32_t rate) {
    zdn::Music m;
    m.formatTag = format;
    m.channels = 1;
    m.sampleRate = rate;
    m.blockAlign = format == zdn::kFormatImaAdpcm ? 256 : 0;
    return m;
}

const char* formatName(std::uint16_t format) { return format == zdn::kFormatPcm ? "PCM" : "ADPCM"; }

// Frame by frame comparison with the first differing frame in the message.
void expectFrames(const std::vector<std::int16_t>& got, const std::vector<std::int32_t>& expected, const std::string& what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const std::int32_t e = std::clamp(expected[i], -32768, 32767);
        if (got[i] != e) {
            ADD_FAILURE() << what << ": frame " << i << " is " << got[i] << ", expected " << e;
            return;
        }
    }
}

// Decodes `first` frames, asks for a state, decodes the rest.
std::vector<std::int16_t> renderWithRequest(zud::MusicCursor* cursor, int first, int state, int rest, int chunk) {
    std::vector<std::int16_t> out = render(cursor, first, chunk);
    EXPECT_TRUE(cursor->RequestState(state));
    const std::vector<std::int16_t> tail = render(cursor, rest, chunk);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

TEST(MusicPlayerTest, ExitCueFadeOutRunsItsLengthOrEndsAtTheEndCue) {
    // A (12000, exit cue 5000, end mode 1) loops until state "two" asks for B (8000); rule: sync
    // type 6, fade-out 0.5 s at 44100 Hz = 22050 frames from the exit cue, at most to A's end cue.
    struct Case {
        int lengthOfA;
        int fadeFrames;
    };
    for (const Case c : {Case{30000, 22050}, Case{20000, 15000}}) {
        for (std::uint16_t format : {zdn::kFormatPcm, zdn::kFormatImaAdpcm}) {
            zdn::Music m = monoMusic(format, 44100);
            m.segments = {levelSegment("A", c.lengthOfA, 12000, {0, 5000}), levelSegment("B", 40000, 8000)};
            m.playlists = {playlistOf({element(0, -1)}, -1), playlistOf({element(1, -1)}, -1)};
            m.states = {{"one", 0}, {"two", 1}};
            m.rules = {zdn::Rule{0, 6, 0, 1, 0.0f, 0.0f, 0.5f, 0.0f}};
            m.transitions = {{0, 1, 0, false}};
            const auto seg = decodedSegments(m);
            const std::int32_t step = kOne / c.fadeFrames;
            std::vector<std::int32_t> expected;
            for (int f = 0; f < 40000; ++f) {
                if (f < 5000) {
                    expected.push_back(seg[0][static_cast<std::size_t>(f)]);
                } else {
                    std::int32_t v = seg[1][static_cast<std::size_t>(f - 5000)];
                    const int k = f - 5000;
                    if (k < c.fadeFrames) v += faded(seg[0][static_cast<std::size_t>(f)], kOne - k * step);
                    expected.push_back(v);
                }
            }
            for (int chunk : kChunks) {
                MusicFile file(m);
                zud::MusicCursor* cursor = file.cursor();
                const auto got = renderWithRequest(cursor, 1000, 1, 39000, chunk);
                expectFrames(got, expected, std::string(formatName(format)) + " A of " + std::to_string(c.lengthOfA) +
                                                " in calls of " + std::to_string(chunk));
                EXPECT_EQ(cursor->GetPlayer()->GetActiveVoiceCount(), 1);
                EXPECT_EQ(cursor->GetPlayer()->GetCurrentState(), 1);
            }
        }
    }
}

TEST(MusicPlayerTest, StartModeOneStartsTheNextSegmentEarlyByItsEntryCue) {
    // A (10000, exit cue 4000) then B (a ramp, entry cue 1000, start mode 1): B starts 1000 samples
    // before A's exit, so that its entry cue meets A's exit cue. The playlist then runs out: B plays
    // to its end and the music stops.
    for (std::uint16_t format : {zdn::kFormatPcm, zdn::kFormatImaAdpcm}) {
        zdn::Music m = monoMusic(format, 22050);
        m.segments = {levelSegment("A", 6000, 10000, {0, 4000}), rampSegment("B", 8000, -8000, 8000, {1000})};
        m.playlists = {playlistOf({element(0), element(1, 1, 1)})};
        m.states = {{"only", 0}};
        const auto seg = decodedSegments(m);
        std::vector<std::int32_t> expected;
        for (int f = 0; f < 11000; ++f) {
            std::int32_t v = 0;
            if (f <= 4000) v += seg[0][static_cast<std::size_t>(f)];
            if (f >= 3000) v += seg[1][static_cast<std::size_t>(f - 3000)];
            expected.push_back(v);
        }
        for (int chunk : kChunks) {
            MusicFile file(m);
            zud::MusicCursor* cursor = file.cursor();
            const auto got = render(cursor, 12000, chunk);
            expectFrames(got, expected, std::string(formatName(format)) + " in calls of " + std::to_string(chunk));
            EXPECT_FALSE(cursor->IsPlaying()) << "the playlist is exhausted and the last voice has finished";
            std::int16_t buffer[16];
            EXPECT_EQ(cursor->Decode(buffer, sizeof buffer), 0);
        }
    }
}

TEST(MusicPlayerTest, SynchronisedRuleContinuesAtTheOldSamplePosition) {
    // Low and high are parallel versions (ramps of opposite sign); a kind-1 rule without fades
    // switches at once and the high version goes on at the very sample the low one reached.
    for (std::uint16_t format : {zdn::kFormatPcm, zdn::kFormatImaAdpcm}) {
        zdn::Music m = monoMusic(format, 22050);
        m.segments = {rampSegment("low", 20000, 0, 9000), rampSegment("high", 20000, 0, -9000)};
        m.playlists = {playlistOf({element(0, -1)}, -1), playlistOf({element(1, -1)}, -1)};
        m.states = {{"low", 0}, {"high", 1}};
        m.rules = {zdn::Rule{1, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f}};
        m.transitions = {{0, 1, 0, false}, {1, 0, 0, false}};
        const auto seg = decodedSegments(m);
        for (int chunk : kChunks) {
            MusicFile file(m);
            zud::MusicCursor* cursor = file.cursor();
            // The request is applied at the start of the call after the first 2500 frames.
            std::vector<std::int16_t> got = render(cursor, 2500, chunk);
            const int switchAt = static_cast<int>(got.size());
            ASSERT_TRUE(cursor->RequestStateByName("high"));
            const auto tail = render(cursor, 12000 - switchAt, chunk);
            got.insert(got.end(), tail.begin(), tail.end());
            std::vector<std::int32_t> expected;
            for (int f = 0; f < 12000; ++f) expected.push_back(seg[f < switchAt ? 0 : 1][static_cast<std::size_t>(f)]);
            expectFrames(got, expected, std::string(formatName(format)) + " in calls of " + std::to_string(chunk));
            EXPECT_EQ(cursor->GetPlayer()->GetActiveVoiceCount(), 1) << "no fade-out: nothing else plays";
        }
    }
}

// One state over A (3000 frames, exit cue 2500, endless) then B; a self transition of sync type 6.
zdn::Music selfTransitionMusic(std::uint16_t format) {
    zdn::Music m = monoMusic(format, 22050);
    m.segments = {levelSegment("A", 3000, 7000, {0, 2500}), levelSegment("B", 4000, -5000, {300}), levelSegment("C", 100, 1)};
    m.playlists = {playlistOf({element(0, -1), element(1, -1)}, -1)};
    m.states = {{"one", 0}, {"two", 0}, {"three", 0}};
    m.rules = {zdn::Rule{0, 6, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f}};
    // "one" reaches itself and "three"; its entry for "two" has no rule.
    m.transitions = {{0, 0, 0, false}, {0, 2, 0, false}};
    return m;
}

TEST(MusicPlayerTest, RequestForTheCurrentStateTakesTheNextElementAtTheSwitch) {
    for (std::uint16_t format : {zdn::kFormatPcm, zdn::kFormatImaAdpcm}) {
        const zdn::Music m = selfTransitionMusic(format);
        const auto seg = decodedSegments(m);
        // A loops from 0 to 2500 until the request, then plays to its exit cue in the second pass;
        // B follows from its entry cue with no rule applied (no fade, no overlap).
        std::vector<std::int32_t> expected;
        for (int f = 0; f < 9000; ++f) {
            if (f < 2501 + 2500)
                expected.push_back(seg[0][static_cast<std::size_t>(f % 2501)]);
            else
                expected.push_back(seg[1][static_cast<std::size_t>(300 + (f - 5001) % 3700)]);
        }
        for (int chunk : kChunks) {
            MusicFile file(m);
            zud::MusicCursor* cursor = file.cursor();
            const auto got = renderWithRequest(cursor, 3000, 0, 6000, chunk);
            expectFrames(got, expected, std::string(formatName(format)) + " in calls of " + std::to_string(chunk));
            EXPECT_EQ(cursor->GetPlayer()->GetCurrentState(), 0);
            EXPECT_EQ(cursor->GetPlayer()->GetCurrentElement().segment, 1);
            EXPECT_EQ(cursor->GetPlayer()->GetActiveVoiceCount(), 1);
        }
    }
}

TEST(MusicPlayerTest, RequestWithoutATransitionChangesNothing) {
    const zdn::Music m = selfTransitionMusic(zdn::kFormatPcm);
    MusicFile plainFile(m), askedFile(m);
    zud::MusicCursor* plain = plainFile.cursor();
    zud::MusicCursor* asked = askedFile.cursor();
    const auto expected = render(plain, 8000, 512);
    const auto got = renderWithRequest(asked, 1000, 1, 7000, 512);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(asked->GetPlayer()->GetCurrentState(), 0);
    EXPECT_EQ(asked->GetPlayer()->GetRequestedState(), 0) << "the request left no trace";
    EXPECT_EQ(asked->GetPlayer()->GetSwitchPosition(), -1);
}

TEST(MusicPlayerTest, ImmediateCrossfadeKeepsTheOutgoingVoiceLoopingWhileItFades) {
    // Sync type 0 with a fade-out and a fade-in of 1/64 s (125 frames, exact in floats), the fade-in
    // ending as late as its length (no delay). A is endless, so it loops on through its fade: asked
    // at frame 980 of a 1000-frame segment, it wraps after 20 frames and fades over its own start.
    for (std::uint16_t format : {zdn::kFormatPcm, zdn::kFormatImaAdpcm}) {
        zdn::Music m = monoMusic(format, 8000);
        m.segments = {rampSegment("A", 1000, 1000, 20000), levelSegment("B", 5000, -9000)};
        m.playlists = {playlistOf({element(0, -1)}, -1), playlistOf({element(1, -1)}, -1)};
        m.states = {{"one", 0}, {"two", 1}};
        m.rules = {zdn::Rule{0, 0, 0, 0, 0.015625f, 0.015625f, 0.015625f, 0.0f}};
        m.transitions = {{0, 1, 0, false}};
        const auto seg = decodedSegments(m);
        const std::int32_t down = -kOne / 125, up = kOne / 125;
        std::vector<std::int32_t> expected;
        for (int f = 0; f < 1200; ++f) {
            if (f < 980) {
                expected.push_back(seg[0][static_cast<std::size_t>(f)]);
                continue;
            }
            const int k = f - 980;
            std::int32_t v = 0;
            if (k < 125) {
                v += faded(seg[0][static_cast<std::size_t>(f % 1000)], kOne + k * down);
                v += faded(seg[1][static_cast<std::size_t>(k)], k * up);
            } else {
                v = seg[1][static_cast<std::size_t>(k)];
            }
            expected.push_back(v);
        }
        for (int chunk : {20, 490, 980}) {
            MusicFile file(m);
            zud::MusicCursor* cursor = file.cursor();
            const auto got = renderWithRequest(cursor, 980, 1, 220, chunk);
            expectFrames(got, expected, std::string(formatName(format)) + " in calls of " + std::to_string(chunk));
        }
    }
}

TEST(MusicPlayerTest, ThirdStateMakesTheOutgoingVoiceOldAndSilentWithinTheBuffer) {
    // Three levels, immediate rules with a fade-out of 800 frames and no fade-in. "two" is asked
    // after 1000 frames, "three" 400 frames later: A is then the old voice, faded from where its
    // fade had come to nothing by the end of that 400-frame call; B fades out over its 800 frames.
    for (std::uint16_t format : {zdn::kFormatPcm, zdn::kFormatImaAdpcm}) {
        zdn::Music m = monoMusic(format, 8000);
        m.segments = {levelSegment("A", 100000, 9000), levelSegment("B", 100000, 6000), levelSegment("C", 100000, 3000)};
        m.playlists = {playlistOf({element(0, -1)}, -1), playlistOf({element(1, -1)}, -1), playlistOf({element(2, -1)}, -1)};
        m.states = {{"one", 0}, {"two", 1}, {"three", 2}};
        m.rules = {zdn::Rule{0, 0, 0, 0, 0.0f, 0.0f, 0.1f, 0.0f}};
        m.transitions = {{0, 1, 0, false}, {1, 2, 0, false}};
        const auto seg = decodedSegments(m);
        const std::int32_t step = -kOne / 800;
        const std::int32_t oldGain = kOne + 400 * step;
        const std::int32_t oldStep = -oldGain / 400;
        std::vector<std::int32_t> expected;
        for (int f = 0; f < 3000; ++f) {
            const auto a = [&](int i) { return static_cast<std::int32_t>(seg[0][static_cast<std::size_t>(i)]); };
            const auto b = [&](int i) { return static_cast<std::int32_t>(seg[1][static_cast<std::size_t>(i)]); };
            const auto c = [&](int i) { return static_cast<std::int32_t>(seg[2][static_cast<std::size_t>(i)]); };
            if (f < 1000)
                expected.push_back(a(f));
            else if (f < 1400)
                expected.push_back(faded(a(f), kOne + (f - 1000) * step) + b(f - 1000));
            else if (f < 1800)
                expected.push_back(faded(a(f), oldGain + (f - 1400) * oldStep) + faded(b(f - 1000), kOne + (f - 1400) * step) +
                                   c(f - 1400));
            else if (f < 2200)
                expected.push_back(faded(b(f - 1000), kOne + (f - 1400) * step) + c(f - 1400));
            else
                expected.push_back(c(f - 1400));
        }
        MusicFile file(m);
        zud::MusicCursor* cursor = file.cursor();
        std::vector<std::int16_t> got = render(cursor, 1000, 1000);
        ASSERT_TRUE(cursor->RequestState(1));
        auto part = render(cursor, 400, 400);
        got.insert(got.end(), part.begin(), part.end());
        ASSERT_TRUE(cursor->RequestState(2));
        part = render(cursor, 400, 400);
        got.insert(got.end(), part.begin(), part.end());
        const zud::MusicPlayer& player = *cursor->GetPlayer();
        EXPECT_EQ(player.GetActiveVoiceCount(), 2) << "the old voice finished after its buffer";
        EXPECT_EQ(player.GetVoice(zud::EMVR_OLD).segment, -1);
        EXPECT_EQ(player.GetVoice(zud::EMVR_OUTGOING).segment, 1);
        part = render(cursor, 1200, 300);
        got.insert(got.end(), part.begin(), part.end());
        expectFrames(got, expected, formatName(format));
        EXPECT_EQ(player.GetActiveVoiceCount(), 1);
        if (format == zdn::kFormatImaAdpcm) {
            EXPECT_EQ(static_cast<const zud::MusicPlayerAdpcm&>(player).GetUsedBlockBuffers(), 1);
        }
    }
}

TEST(MusicPlayerTest, ThreeVoicesAtOnceUseThreeBlockBuffersAndGiveThemBack) {
    zdn::Music m = monoMusic(zdn::kFormatImaAdpcm, 8000);
    m.segments = {levelSegment("A", 20000, 9000), levelSegment("B", 20000, 6000), levelSegment("C", 20000, 3000)};
    m.playlists = {playlistOf({element(0, 1)}, -1), playlistOf({element(1, 1)}, -1), playlistOf({element(2, 1)}, -1)};
    m.states = {{"one", 0}, {"two", 1}, {"three", 2}};
    m.rules = {zdn::Rule{0, 0, 0, 0, 0.5f, 1.0f, 2.0f, 0.0f}};
    m.transitions = {{0, 1, 0, false}, {1, 2, 0, false}, {2, 0, 0, false}};
    MusicFile file(m);
    zud::MusicCursor* cursor = file.cursor();
    const auto& player = static_cast<const zud::MusicPlayerAdpcm&>(*cursor->GetPlayer());
    render(cursor, 100, 100);
    EXPECT_EQ(player.GetUsedBlockBuffers(), 1);
    cursor->RequestState(1);
    render(cursor, 100, 100);
    EXPECT_EQ(player.GetUsedBlockBuffers(), 2);
    for (int state : {2, 0, 1, 2}) {
        cursor->RequestState(state);
        // The request is applied at the start of the call; the old voice lives through it.
        std::vector<std::int16_t> one(64);
        cursor->Decode(one.data(), 128);
        EXPECT_EQ(player.GetActiveVoiceCount(), 2) << "state " << state;
        EXPECT_EQ(player.GetUsedBlockBuffers(), 2) << "state " << state;
    }
    cursor->Rewind();
    EXPECT_EQ(player.GetUsedBlockBuffers(), 0);
    EXPECT_TRUE(cursor->IsPlaying());
}

// A player whose voices never find a free block buffer.
class NoBlockBuffers : public zud::MusicPlayerAdpcm {
public:
    using zud::MusicPlayerAdpcm::MusicPlayerAdpcm;

protected:
    bool TakeVoiceBuffers(zud::MusicVoice&) override { return false; }
};

TEST(MusicPlayerTest, VoiceWithoutABlockBufferPlaysNothingAndFinishes) {
    zdn::Music m = monoMusic(zdn::kFormatImaAdpcm, 8000);
    m.segments = {levelSegment("A", 1000, 5000)};
    m.playlists = {playlistOf({element(0, -1)}, -1)};
    m.states = {{"only", 0}};
    const std::string bytes = zdnBytes(m);
    MusicFile file(bytes);
    ASSERT_FALSE(file.cursor()->GetFormat().IsZero());
    MemorySound sound(bytes);
    zud::MusicPlaylistSet playlists;
    ASSERT_TRUE(playlists.CopyFrom(file.decoder().m_playlists));
    NoBlockBuffers player(file.decoder(), sound.stream(), playlists);
    player.SetState(0);
    EXPECT_EQ(player.GetVoice(zud::EMVR_MAIN).state, zud::EMVS_FINISHED);
    std::int16_t buffer[64];
    EXPECT_EQ(player.RenderMusic(buffer, sizeof buffer), 0);
    EXPECT_FALSE(player.IsPlaying());
}

TEST(MusicPlayerTest, ExhaustedPlaylistEndsTheMusicAndRewindPlaysItAgain) {
    for (std::uint16_t format : {zdn::kFormatPcm, zdn::kFormatImaAdpcm}) {
        zdn::Music m = monoMusic(format, 11025);
        m.segments = {rampSegment("A", 700, 100, 7000, {50, 600}), levelSegment("B", 300, -300)};
        m.playlists = {playlistOf({element(0, 2), element(1)})};
        m.states = {{"only", 0}};
        const auto seg = decodedSegments(m);
        std::vector<std::int32_t> expected;
        // A from its entry (50) to its exit (600) twice, then B whole.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 50; i <= 600; ++i) expected.push_back(seg[0][static_cast<std::size_t>(i)]);
        for (int i = 0; i < 300; ++i) expected.push_back(seg[1][static_cast<std::size_t>(i)]);
        for (int chunk : kChunks) {
            MusicFile file(m);
            zud::MusicCursor* cursor = file.cursor();
            expectFrames(render(cursor, 5000, chunk), expected, std::string(formatName(format)) + " in calls of " + std::to_string(chunk));
            EXPECT_FALSE(cursor->IsPlaying());
            EXPECT_EQ(cursor->Rewind(), 0);
            EXPECT_TRUE(cursor->IsPlaying());
            expectFrames(render(cursor, 5000, chunk), expected, std::string(formatName(format)) + " after a rewind");
            EXPECT_FALSE(cursor->IsPlaying());
        }
    }
}

TEST(MusicPlayerTest, SetLoopKeepsTheMainSegmentLooping) {
    zdn::Music m = monoMusic(zdn::kFormatPcm, 11025);
    m.segments = {levelSegment("A", 100, 1000), levelSegment("B", 100, 2000)};
    m.playlists = {playlistOf({element(0), element(1)})};
    m.states = {{"only", 0}};
    MusicFile file(m);
    zud::MusicCursor* cursor = file.cursor();
    render(cursor, 10, 10);
    cursor->SetLoop(true);
    EXPECT_TRUE(cursor->IsLooping());
    const auto looped = render(cursor, 1000, 64);
    EXPECT_TRUE(std::all_of(looped.begin(), looped.end(), [](std::int16_t s) { return s == 1000; }));
    cursor->SetLoop(false);
    const auto rest = render(cursor, 1000, 64);
    EXPECT_EQ(rest.back(), 2000) << "counting loops again, A ends and B follows";
    EXPECT_FALSE(cursor->IsPlaying());
    EXPECT_EQ(cursor->SeekToSample(500), 0);
}

TEST(MusicPlayerTest, TwoCursorsOfOneDecoderPlayIndependently) {
    zdn::Music m = monoMusic(zdn::kFormatImaAdpcm, 11025);
    m.segments = {levelSegment("A", 300, 1000), levelSegment("B", 300, 2000), levelSegment("C", 300, 3000)};
    m.playlists = {playlistOf({element(0), element(1), element(2)}, 2)};
    m.states = {{"only", 0}};
    const auto seg = decodedSegments(m);
    std::vector<std::int32_t> expected;
    for (int pass = 0; pass < 2; ++pass)
        for (int s = 0; s < 3; ++s)
            for (std::int16_t v : seg[static_cast<std::size_t>(s)]) expected.push_back(v);
    MusicFile file(m);
    zud::MusicCursor* a = file.cursor();
    zud::MusicCursor* b = file.cursor();
    std::vector<std::int16_t> gotA, gotB;
    // Interleaved calls of different sizes over one decoder (each cursor reads its own stream).
    for (int i = 0; i < 40; ++i) {
        const auto pa = render(a, 70, 70);
        gotA.insert(gotA.end(), pa.begin(), pa.end());
        if (i % 2 == 0) {
            const auto pb = render(b, 110, 110);
            gotB.insert(gotB.end(), pb.begin(), pb.end());
        }
    }
    expectFrames(gotA, expected, "first cursor");
    expectFrames(gotB, expected, "second cursor");
    EXPECT_EQ(a->GetPlaylists().GetPlaylist(0)->m_loopsLeft, 0);
    EXPECT_EQ(file.decoder().m_playlists.GetPlaylist(0)->m_loopsLeft, 2) << "the decoder's playlists are never played";
}

TEST(MusicPlayerTest, StereoFramesStayInterleaved) {
    zdn::Music m;
    m.channels = 2;
    m.sampleRate = 8000;
    zdn::Segment a{"A", {}, {0, 199}}, b{"B", {}, {}};
    for (int i = 0; i < 300; ++i) a.samples.insert(a.samples.end(), {static_cast<std::int16_t>(i), static_cast<std::int16_t>(-i)});
    for (int i = 0; i < 300; ++i) b.samples.insert(b.samples.end(), {static_cast<std::int16_t>(5000), static_cast<std::int16_t>(-5000)});
    m.segments = {a, b};
    m.playlists = {playlistOf({element(0, -1)}, -1), playlistOf({element(1, -1)}, -1)};
    m.states = {{"one", 0}, {"two", 1}};
    m.rules = {zdn::Rule{0, 6, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f}};
    m.transitions = {{0, 1, 0, false}};
    MusicFile file(m);
    zud::MusicCursor* cursor = file.cursor();
    auto got = renderWithRequest(cursor, 50, 1, 350, 33);
    ASSERT_EQ(got.size(), 800u);
    for (int f = 0; f < 400; ++f) {
        // A to its exit cue (199), then B (the outgoing A finishes at the exit cue it was sought to).
        const int left = f < 199 ? f : (f == 199 ? 199 + 5000 : 5000);
        ASSERT_EQ(got[2 * f], left) << f;
        ASSERT_EQ(got[2 * f + 1], -left) << f;
    }
}

TEST(MusicPlayerTest, AccumulatorFailureFinishesEveryVoice) {
    zdn::Music m = monoMusic(zdn::kFormatPcm, 8000);
    m.segments = {levelSegment("A", 1000, 100), levelSegment("B", 1000, 200)};
    m.playlists = {playlistOf({element(0, -1)}, -1), playlistOf({element(1, -1)}, -1)};
    m.states = {{"one", 0}, {"two", 1}};
    m.rules = {zdn::Rule{0, 0, 0, 0, 0.1f, 0.1f, 0.1f, 0.0f}};
    m.transitions = {{0, 1, 0, false}};
    MusicFile file(m);
    zud::MusicCursor* cursor = file.cursor();
    render(cursor, 10, 10);
    cursor->RequestState(1);
    {
        // Larger than any mix before, so the accumulator has to grow.
        std::vector<std::int16_t> buffer(200000);
        zudtest::ReallocHookGuard failing(zudtest::failingRealloc);
        EXPECT_EQ(cursor->Decode(buffer.data(), 400000), 0);
    }
    EXPECT_FALSE(cursor->IsPlaying());
}

} // namespace

}  // namespace music_player_test
