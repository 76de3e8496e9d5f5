/*
 * Decodes short Ogg Vorbis and Musepack tones and checks the reported format, the sample count,
 * the pitch of each channel, seeking, looping and the refusal of bad data. Tests that need an
 * encoded tone skip when it is missing. In the decoder tests a sound holds the bytes and their
 * stream, a decoder makes a cursor on that stream, and the cursor is destroyed through its decoder
 * while both still exist. The formats differ in one rule callers must know: an Ogg cursor can
 * rewind, a Musepack cursor refuses every seek.
 */
#include "ZudDecoderMpc.h"
#include "ZudDecoderOgg.h"
#include "ZudTestUtil.h"

#include <filesystem>

// Everything below stays inside this file when unity builds join test files.
namespace zud_decoder_ogg_mpc_test {

using namespace zudfiles;
using zudtest::FileSystemTest;
using zudtest::MemorySound;

#ifndef ZUD_FIXTURE_DIR
// Keeps the file compiling when the build does not name a fixture directory.
#define ZUD_FIXTURE_DIR ""
#endif

namespace {

// Bytes of a fixture encoded at build time; empty when its encoder was not installed.
std::string fixture(const char* name) {
    const std::string path = std::string(ZUD_FIXTURE_DIR) + "/" + name;
    if (!std::filesystem::exists(path)) return {};
    return qxtest::readFileBytes(path);
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so it must expand in
// the test body itself. It also declares var there, and as it expands to two statements it cannot
// be the unbraced body of an if.
#define LOAD_FIXTURE(var, name)                                                 \
    const std::string var = fixture(name);                                      \
    if (var.empty()) GTEST_SKIP() << name << " was not built (encoder missing)"

// Samples are interleaved by channel. The call count lets a test tell a stream that ended from one
// cut off by the call limit.
struct Decoded {
    std::vector<std::int16_t> samples;
    int calls = 0;
};

Decoded decodeAll(zud::DecoderCursor* c, std::int32_t chunkBytes, int maxCalls = 100000) {
    Decoded d;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(chunkBytes));
    // The loop ends on IsPlaying and not on an empty answer, so maxCalls is what stops a cursor
    // that keeps playing without giving data.
    while (d.calls < maxCalls && c->IsPlaying()) {
        ++d.calls;
        const std::int32_t got = c->Decode(buf.data(), chunkBytes);
        // Only the first got bytes are converted; the rest of the buffer may still hold data of an
        // earlier call.
        const auto s = zudtest::toSamples(buf, static_cast<std::size_t>(got));
        d.samples.insert(d.samples.end(), s.begin(), s.end());
    }
    return d;
}

// ---- Ogg Vorbis ----

TEST(ZudOggDecoder, ReportsTheStreamFormat) {
    LOAD_FIXTURE(mono, "tone_mono22050.ogg");
    LOAD_FIXTURE(stereo, "tone_stereo44100.ogg");
    // The last expected value counts samples per channel, so one second of stereo is 44100 and not
    // 88200.
    const struct {
        const std::string* bytes;
        zud::SoundFormat expected;
    } cases[] = {{&mono, {1, 22050, 16, 22050}}, {&stereo, {2, 44100, 16, 44100}}};
    for (const auto& c : cases) {
        MemorySound sound(*c.bytes);
        zud::Decoder* decoder = zud::CreateOggDecoder(nullptr);
        EXPECT_EQ(decoder->GetType(), zud::EDT_OGG);
        zud::DecoderCursor* cursor = decoder->CreateCursor(sound.stream());
        const zud::SoundFormat& f = cursor->GetFormat();
        EXPECT_EQ(f.channels, c.expected.channels);
        EXPECT_EQ(f.sampleRate, c.expected.sampleRate);
        EXPECT_EQ(f.bitsPerSample, 16);
        EXPECT_EQ(f.sampleCount, c.expected.sampleCount);
        EXPECT_TRUE(cursor->IsPlaying());
        EXPECT_FALSE(cursor->SupportsDirectDecode());
        decoder->DestroyCursor(cursor);
        delete decoder;
    }
}

TEST(ZudOggDecoder, DecodesTheWholeToneAndThenStops) {
    LOAD_FIXTURE(stereo, "tone_stereo44100.ogg");
    MemorySound sound(stereo);
    zud::DecoderOgg decoder;
    zud::DecoderCursor* c = decoder.CreateCursor(sound.stream());
    // 4098 bytes are 1024 stereo frames of 4 bytes plus 2 bytes over, so the request does not end
    // on a frame boundary. The exact total and the per-channel pitch below would show lost samples
    // or swapped channels.
    const Decoded d = decodeAll(c, 4098);
    EXPECT_EQ(d.samples.size(), 2u * 44100u);
    EXPECT_FALSE(c->IsPlaying());
    // One second of 440 Hz and 660 Hz: 880 and 1320 sign changes.
    EXPECT_NEAR(zudtest::zeroCrossings(d.samples, 2, 0), 880, 30);
    // A sine changes sign twice per period, so 660 Hz gives 1320. Swapped channels would give
    // about 880 here, far outside the tolerance.
    EXPECT_NEAR(zudtest::zeroCrossings(d.samples, 2, 1), 1320, 40);
    char tail[64];
    // Decoding after the end stays harmless and keeps answering 0.
    EXPECT_EQ(c->Decode(tail, 64), 0);
    decoder.DestroyCursor(c);
}

TEST(ZudOggDecoder, SeeksOnlyToTheFirstSample) {
    LOAD_FIXTURE(mono, "tone_mono22050.ogg");
    MemorySound sound(mono);
    zud::DecoderOgg decoder;
    zud::DecoderCursor* c = decoder.CreateCursor(sound.stream());
    std::int16_t first[256], again[256];
    ASSERT_EQ(c->Decode(first, sizeof first), static_cast<std::int32_t>(sizeof first));
    // Moves the cursor past the first block, so that the comparison after Rewind fails if the
    // position was not reset.
    c->Decode(again, sizeof again);
    // Sample 1 lies inside the tone and is refused just like 22051, which lies past its end.
    EXPECT_EQ(c->SeekToSample(1), -1);
    EXPECT_EQ(c->SeekToSample(22051), -1);
    EXPECT_EQ(c->Rewind(), 0);
    ASSERT_EQ(c->Decode(again, sizeof again), static_cast<std::int32_t>(sizeof again));
    EXPECT_TRUE(std::equal(first, first + 256, again));
    decoder.DestroyCursor(c);
}

TEST(ZudOggDecoder, LoopingNeverReachesTheEnd) {
    LOAD_FIXTURE(mono, "tone_mono22050.ogg");
    MemorySound sound(mono);
    zud::DecoderOgg decoder;
    zud::DecoderCursor* c = decoder.CreateCursor(sound.stream());
    c->SetLoop(true);
    std::size_t frames = 0;
    std::vector<std::uint8_t> buf(8192);
    // Each call asks for 4096 mono frames, so 40 calls ask for 163840, over seven passes of the
    // tone. The limit below needs just over one and a half passes, which leaves room for calls
    // that return less than asked.
    for (int i = 0; i < 40; ++i) frames += static_cast<std::size_t>(c->Decode(buf.data(), 8192)) / 2;
    EXPECT_GT(frames, 22050u + 22050u / 2);
    EXPECT_TRUE(c->IsPlaying());
    decoder.DestroyCursor(c);
}

TEST(ZudOggDecoder, RefusedStreamsGiveAZeroFormat) {
    LOAD_FIXTURE(mono, "tone_mono22050.ogg");
    // Bytes that are not Ogg at all, a stream cut off before its three Vorbis headers are
    // complete, and the bare page marker.
    const std::string cases[] = {std::string(200, 'x'), mono.substr(0, 60), "OggS"};
    for (const std::string& bytes : cases) {
        MemorySound sound(bytes);
        zud::DecoderOgg decoder;
        // A refused stream still gives a cursor that must be destroyed; the zero format is how the
        // caller recognises it.
        zud::DecoderCursor* c = decoder.CreateCursor(sound.stream());
        EXPECT_TRUE(c->GetFormat().IsZero()) << bytes.size();
        EXPECT_FALSE(c->IsPlaying());
        char out[64];
        EXPECT_EQ(c->Decode(out, 64), 0);
        EXPECT_EQ(c->SeekToSample(0), -1);
        decoder.DestroyCursor(c);
    }
    zud::DecoderOgg decoder;
    zud::DecoderCursor* c = decoder.CreateCursor(nullptr);
    EXPECT_TRUE(c->GetFormat().IsZero());
    decoder.DestroyCursor(c);
}

TEST(ZudOggDecoder, TruncatedStreamEndsInsteadOfPlayingForever) {
    LOAD_FIXTURE(mono, "tone_mono22050.ogg");
    MemorySound sound(mono.substr(0, mono.size() * 6 / 10));
    zud::DecoderOgg decoder;
    zud::DecoderCursor* c = decoder.CreateCursor(sound.stream());
    // The tone would need about 11 calls of 2048 samples, so reaching 1000 can only mean that the
    // end was not noticed.
    const Decoded d = decodeAll(c, 4096, 1000);
    EXPECT_LT(d.calls, 1000);
    EXPECT_FALSE(c->IsPlaying());
    decoder.DestroyCursor(c);
}

class ZudOggFileTest : public FileSystemTest {};

TEST_F(ZudOggFileTest, DecodesAMemberOfTheSoundArchiveThroughAFileStream) {
    LOAD_FIXTURE(mono, "tone_mono22050.ogg");
    qxtest::writeFileBytes(m_dir.file("file00a.bin"), zipArchive({{"pad.raw", "123"}, {"music/Tone.ogg", mono}}));
    ASSERT_EQ(zud::FileSystem::GetInstance()->MountArchive(m_dir.file("file00a.bin").c_str(), true, true, false), 0);
    zud::DataSource* source = zud::CreateFileDataSource("tone.ogg");
    // The size is that of the member, not of the archive around it.
    ASSERT_EQ(source->GetSize(), static_cast<std::int32_t>(mono.size()));
    zud::InputStream* s = source->CreateStream();
    zud::DecoderOgg decoder;
    zud::DecoderCursor* c = decoder.CreateCursor(s);
    EXPECT_EQ(c->GetFormat().sampleCount, 22050);
    EXPECT_EQ(decodeAll(c, 3000).samples.size(), 22050u);
    // Tear down in reverse order of creation, because the cursor was built on the stream and the
    // stream came from the source.
    decoder.DestroyCursor(c);
    source->DestroyStream(s);
    delete source;
}

TEST(ZudVorbisFileFunctions, ReadWholeItemsAndBytesFromTheStream) {
    MemorySound sound("0123456789");
    zud::InputStream* s = sound.stream();
    char buf[16] = {};
    // The result counts items as fread does, but the two bytes of the incomplete third item are
    // consumed too, so the position is 10 and the next character read reports the end.
    EXPECT_EQ(zud::VorbisRead(buf, 4, 3, s), 2u) << "10 bytes are two whole items";
    EXPECT_EQ(zud::VorbisTell(s), 10);
    EXPECT_EQ(zud::VorbisGetc(s), -1);
    EXPECT_EQ(zud::VorbisSeek(s, -2, 2), 0);
    EXPECT_EQ(zud::VorbisGetc(s), '8');
    // The character read moved the position from 8 to 9. Offset 11 is beyond the size of 10, so
    // the seek fails and 9 stays.
    EXPECT_EQ(zud::VorbisSeek(s, 11, 0), -1);
    EXPECT_EQ(zud::VorbisTell(s), 9);

    // Without a stream each function answers with its failure value: no items, or -1.
    EXPECT_EQ(zud::VorbisRead(buf, 1, 4, nullptr), 0u);
    EXPECT_EQ(zud::VorbisGetc(nullptr), -1);
    EXPECT_EQ(zud::VorbisSeek(nullptr, 0, 0), -1);
    EXPECT_EQ(zud::VorbisTell(nullptr), -1);
}

// ---- Musepack ----

TEST(ZudMpcDecoder, ReportsTheStreamFormatOrTheOverride) {
    LOAD_FIXTURE(mpc, "tone_stereo44100.mpc");
    const std::int32_t rate22050 = 22050, zero = 0, negative = -5;
    // Only a positive override replaces the rate; null, zero and negative values keep the stream's
    // 44100. The sample count stays 44100 even when 22050 is reported, so the override does not
    // rescale the length.
    const struct {
        const std::int32_t* override;
        std::int32_t expectedRate;
    } cases[] = {{nullptr, 44100}, {&rate22050, 22050}, {&zero, 44100}, {&negative, 44100}};
    for (const auto& c : cases) {
        MemorySound sound(mpc);
        zud::Decoder* decoder = zud::CreateMpcDecoder(c.override);
        EXPECT_EQ(decoder->GetType(), zud::EDT_MPC);
        zud::DecoderCursor* cursor = decoder->CreateCursor(sound.stream());
        const zud::SoundFormat& f = cursor->GetFormat();
        EXPECT_EQ(f.channels, 2);
        EXPECT_EQ(f.sampleRate, c.expectedRate);
        EXPECT_EQ(f.bitsPerSample, 16);
        EXPECT_EQ(f.sampleCount, 44100);
        decoder->DestroyCursor(cursor);
        delete decoder;
    }
}

TEST(ZudMpcDecoder, DecodesTheWholeToneAndThenStops) {
    LOAD_FIXTURE(mpc, "tone_stereo44100.mpc");
    MemorySound sound(mpc);
    zud::DecoderMpc decoder(-1);
    zud::DecoderCursor* c = decoder.CreateCursor(sound.stream());
    // Requests smaller and larger than a frame of 1152.
    const Decoded d = decodeAll(c, 4 * 1000 + 2);
    // Musepack codes whole frames of 1152 samples and 44100 is not a multiple of that. The tone
    // needs 39 frames, which hold 44928 samples, so the output may run past the tone by less than
    // one frame.
    EXPECT_GE(d.samples.size(), 2u * 44100u);
    EXPECT_LT(d.samples.size(), 2u * (44100u + 1152u));
    EXPECT_FALSE(c->IsPlaying());
    EXPECT_NEAR(zudtest::zeroCrossings(d.samples, 2, 0), 880, 30);
    EXPECT_NEAR(zudtest::zeroCrossings(d.samples, 2, 1), 1320, 40);
    int peak = 0;
    for (std::int16_t s : d.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // A peak of 12000 is a float level of about 0.37. The wide tolerance allows for the lossy
    // coding.
    EXPECT_NEAR(peak, 12000, 2000) << "float samples scaled by 32768";
    decoder.DestroyCursor(c);
}

TEST(ZudMpcDecoder, RefusesEverySeekAndLoopsThroughTheLibrary) {
    LOAD_FIXTURE(mpc, "tone_stereo44100.mpc");
    MemorySound sound(mpc);
    zud::DecoderMpc decoder(-1);
    zud::DecoderCursor* c = decoder.CreateCursor(sound.stream());
    EXPECT_EQ(c->SeekToSample(0), -1);
    // Even a return to the first sample fails, so playing the tone again without looping takes a
    // new cursor.
    EXPECT_EQ(c->Rewind(), -1);
    c->SetLoop(true);
    std::size_t frames = 0;
    std::vector<std::uint8_t> buf(16000);
    for (int i = 0; i < 20; ++i) frames += static_cast<std::size_t>(c->Decode(buf.data(), 16000)) / 4;
    // Every call must be filled completely: 16000 bytes are 4000 stereo frames. The tone runs out
    // during the twelfth call, which therefore has to join its end to its beginning without a
    // short answer.
    EXPECT_EQ(frames, 20u * 4000u);
    EXPECT_TRUE(c->IsPlaying());
    decoder.DestroyCursor(c);
}

TEST(ZudMpcDecoder, RefusedStreamsGiveAZeroFormat) {
    LOAD_FIXTURE(mpc, "tone_stereo44100.mpc");
    // Foreign bytes, the bare stream marker, and a real file cut after 8 bytes, before its header
    // is complete.
    const std::string cases[] = {std::string(300, 'y'), "MPCK", mpc.substr(0, 8)};
    for (const std::string& bytes : cases) {
        MemorySound sound(bytes);
        zud::DecoderMpc decoder(-1);
        zud::DecoderCursor* c = decoder.CreateCursor(sound.stream());
        EXPECT_TRUE(c->GetFormat().IsZero()) << bytes.size();
        EXPECT_FALSE(c->IsPlaying());
        char out[64];
        EXPECT_EQ(c->Decode(out, 64), 0);
        decoder.DestroyCursor(c);
    }
    zud::DecoderMpc decoder(-1);
    // A null stream is treated like an unreadable one: the cursor exists but has a zero format.
    zud::DecoderCursor* c = decoder.CreateCursor(nullptr);
    EXPECT_TRUE(c->GetFormat().IsZero());
    decoder.DestroyCursor(c);
}

} // namespace

}  // namespace zud_decoder_ogg_mpc_test
