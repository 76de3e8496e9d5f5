/*
 * Checks WAV decoding from header parsing to sample delivery, for PCM and for IMA ADPCM. Files are
 * built in memory, a decoder parses the header when a cursor is created, and the cursor passes
 * reads and seeks to an inner sample cursor suited to the encoding. PCM results are compared with
 * the samples put in, ADPCM results with hand-worked blocks and with the encoder's own
 * reconstruction. Malformed, cut and unseekable input must end in a zero format, a short count or
 * silence, not in an endless loop.
 */
#include "ZudDecoderWav.h"
#include "ZudTestUtil.h"

#include <cstdlib>
#include <cstring>

// Everything below stays inside this file when unity builds join test files.
namespace zud_decoder_wav_test {

using namespace zudfiles;
using zudtest::MemorySound;

namespace {

// Keeps a sound, its decoder and one cursor together. The cursor depends on the other two, so the
// destructor body returns it to the decoder before the members are destroyed.
struct Opened {
    explicit Opened(const std::string& bytes) : sound(bytes) {
        cursor = decoder.CreateCursor(sound.stream());
    }
    ~Opened() { decoder.DestroyCursor(cursor); }
    // Takes a size in bytes but returns 16-bit samples. Only the bytes really delivered are
    // converted, so the result's length shows a short read: asking for 1000 bytes with 50 mono
    // frames left gives 50 samples.
    std::vector<std::int16_t> decode(std::int32_t bytes) {
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(bytes));
        const std::int32_t got = cursor->Decode(buf.data(), bytes);
        return zudtest::toSamples(buf, static_cast<std::size_t>(got));
    }

    MemorySound sound;
    zud::DecoderWav decoder;
    zud::DecoderCursor* cursor;
};

// ---- header and PCM ----

TEST(ZudWavDecoder, ReadsThePcmFormatFromTheHeader) {
    const auto tone = sineTone(300, 2, 44100, 440.0);
    Opened wav(wavPcm16(2, 44100, tone));
    EXPECT_EQ(wav.decoder.GetType(), zud::EDT_WAV);
    EXPECT_EQ(wav.decoder.GetFormat(), nullptr);
    const zud::SoundFormat& f = wav.cursor->GetFormat();
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.sampleRate, 44100);
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_EQ(f.sampleCount, 300);
    EXPECT_FALSE(wav.decoder.NeedsParse());
    EXPECT_EQ(wav.decoder.GetHeader().blockAlign, 4);
    EXPECT_EQ(wav.cursor->Decode(nullptr, 0), 0);
    // 300 stereo frames of 4 bytes make exactly 1200 bytes, so this read lands on the end and
    // playback stops without a further call.
    EXPECT_EQ(wav.decode(1200), std::vector<std::int16_t>(tone.begin(), tone.end()));
    EXPECT_FALSE(wav.cursor->IsPlaying());
}

TEST(ZudWavDecoder, PcmReadsOnlyWholeBlocks) {
    Opened wav(wavPcm16(2, 22050, sineTone(1000, 2, 22050, 440.0)));
    std::vector<std::uint8_t> buf(1001);
    EXPECT_EQ(wav.cursor->Decode(buf.data(), 1000), 1000);
    // 1001 is rounded down to 250 whole blocks of 4 bytes. The next request, 3 bytes, holds no
    // block and gives 0 although 500 frames remain.
    EXPECT_EQ(wav.cursor->Decode(buf.data(), 1001), 1000);
    EXPECT_EQ(wav.cursor->Decode(buf.data(), 3), 0);
    auto* pcm = static_cast<zud::DecoderWavCursor*>(wav.cursor);
    // The inner cursor counts frames, not bytes: two reads of 250 frames put it at 500.
    EXPECT_EQ(static_cast<zud::WavPcmCursor*>(pcm->GetSampleCursor())->GetPosition(), 500);
}

TEST(ZudWavDecoder, EightBitPcmDecodesByteFrames) {
    std::string data;
    for (int i = 0; i < 10; ++i) data += static_cast<char>(i * 10);
    Opened wav(riffWave(chunk("fmt ", fmtPayload(1, 1, 8000, 1, 8)) + chunk("data", data)));
    EXPECT_EQ(wav.cursor->GetFormat().bitsPerSample, 8);
    EXPECT_EQ(wav.cursor->GetFormat().sampleCount, 10);
    char out[16];
    // With one channel of 8 bits a block is a single byte, so the ten bytes are ten frames and
    // come out unconverted.
    EXPECT_EQ(wav.cursor->Decode(out, 16), 10);
    EXPECT_EQ(std::string(out, 10), data);
}

TEST(ZudWavDecoder, TwoDataChunksPlayInOrderAndSeekAcrossThem) {
    const auto a = sineTone(50, 2, 22050, 300.0);
    const auto b = sineTone(70, 2, 22050, 600.0);
    // An odd-sized chunk between them exercises the pad byte.
    Opened wav(riffWave(chunk("fmt ", fmtPayload(1, 2, 22050, 4, 16)) + chunk("data", pcm16Bytes(a)) +
                        chunk("LIST", "INFOodd") + chunk("data", pcm16Bytes(b))));
    EXPECT_EQ(wav.cursor->GetFormat().sampleCount, 120);
    std::vector<std::int16_t> expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    // Both chunks add up to 50 + 70 = 120 frames, or 480 bytes, so one read has to cross from the
    // first to the second without delivering any of the LIST chunk.
    EXPECT_EQ(wav.decode(480), expected);
    EXPECT_FALSE(wav.cursor->IsPlaying());

    ASSERT_EQ(wav.cursor->SeekToSample(60), 0);
    const auto tail = wav.decode(8);
    ASSERT_EQ(tail.size(), 4u);
    // The first chunk holds 50 frames, so sample 60 is frame 10 of the second; with two channels
    // that is index 20 in b. The 8 bytes read cover frames 10 and 11, indexes 20 to 23.
    EXPECT_EQ(tail[0], b[20]) << "sample 60 is the second chunk's frame 10";
    EXPECT_EQ(tail[3], b[23]);
    EXPECT_TRUE(wav.cursor->IsPlaying());
}

TEST(ZudWavDecoder, LoopingPcmStartsAgainAtTheEnd) {
    const auto tone = sineTone(10, 1, 8000, 440.0);
    Opened wav(wavPcm16(1, 8000, tone));
    wav.cursor->SetLoop(true);
    const auto out = wav.decode(50); // 25 frames
    ASSERT_EQ(out.size(), 25u);
    // 25 frames run through the 10-frame tone two and a half times, so each output frame must
    // match the tone at its index modulo 10.
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], tone[i % 10]) << i;
    EXPECT_TRUE(wav.cursor->IsPlaying());
}

TEST(ZudWavDecoder, PcmSeeksUpToTheSampleCount) {
    const auto tone = sineTone(20, 1, 8000, 440.0);
    Opened wav(wavPcm16(1, 8000, tone));
    EXPECT_EQ(wav.cursor->SeekToSample(21), -1);
    EXPECT_EQ(wav.cursor->SeekToSample(-1), -1);
    // For PCM the sample count itself is a valid target and means the end: nothing is left to
    // read, yet a later seek back to 7 makes the cursor usable again.
    EXPECT_EQ(wav.cursor->SeekToSample(20), 0);
    EXPECT_FALSE(wav.cursor->IsPlaying());
    EXPECT_EQ(wav.decode(10).size(), 0u);
    EXPECT_EQ(wav.cursor->SeekToSample(7), 0);
    EXPECT_EQ(wav.decode(2)[0], tone[7]);
}

TEST(ZudWavDecoder, RejectedFilesGiveAZeroFormat) {
    const std::string fmtPcm = chunk("fmt ", fmtPayload(1, 1, 8000, 2, 16));
    const std::string data = chunk("data", pcm16Bytes(sineTone(8, 1, 8000, 100.0)));
    // Most rows break a single property of an otherwise playable file. The small ADPCM block has 6
    // bytes, while two channels need 4 header bytes each, 8 in all.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"first chunk not RIFF", fmtPcm + data},
        {"RIFF but not WAVE", "RIFF" + le32(4 + 16 + 8) + "AVI " + fmtPcm + data},
        {"IEEE float tag", riffWave(chunk("fmt ", fmtPayload(3, 1, 8000, 4, 32)) + data)},
        {"no channels", riffWave(chunk("fmt ", fmtPayload(1, 0, 8000, 2, 16)) + data)},
        {"zero block align", riffWave(chunk("fmt ", fmtPayload(1, 1, 8000, 0, 16)) + data)},
        {"ADPCM with nine channels", riffWave(chunk("fmt ", fmtPayload(17, 9, 8000, 9 * 36, 4)) + data)},
        {"ADPCM block smaller than its headers", riffWave(chunk("fmt ", fmtPayload(17, 2, 8000, 6, 4)) + data)},
        {"empty", ""},
        {"header without form type", std::string("RIFF\0\0\0\0", 8)},
    };
    for (const auto& c : cases) {
        // The empty row is opened as one zero byte, so the sound is built from at least one byte.
        Opened wav(c.bytes.empty() ? std::string(1, '\0') : c.bytes);
        EXPECT_TRUE(wav.cursor->GetFormat().IsZero()) << c.what;
        EXPECT_FALSE(wav.cursor->IsPlaying()) << c.what;
        char out[64];
        EXPECT_EQ(wav.cursor->Decode(out, 64), 0) << c.what;
        // With a zero format even sample 0 is refused, whereas a valid PCM file accepts it.
        EXPECT_EQ(wav.cursor->SeekToSample(0), -1) << c.what;
    }
}

TEST(ZudWavDecoder, ParseStopsAfterAFirstChunkOtherThanRiff) {
    MemorySound sound(chunk("fmt ", fmtPayload(1, 1, 8000, 2, 16)) + chunk("data", "abcd"));
    zud::WavHeader header;
    zud::InputStream* s = sound.stream();
    // The stream starts at an odd offset on purpose. The parse still finds the fmt chunk at byte
    // 0, so it doesn't depend on where the caller left the stream.
    s->Seek(3, 0);
    // Success here doesn't mean that the file can be played: the parse ends after the fmt chunk
    // and records no data chunk. A null stream does give false.
    ASSERT_TRUE(zud::ParseWavHeader(s, &header));
    EXPECT_EQ(header.channels, 1) << "the first chunk is still handled";
    EXPECT_EQ(header.dataChunks, nullptr);
    EXPECT_EQ(s->Tell(), 3) << "the stream's position is restored";
    EXPECT_FALSE(zud::ParseWavHeader(nullptr, &header));
}

TEST(ZudWavDecoder, DataChunksAreCutToTheBytesPresent) {
    std::string file = wavPcm16(1, 8000, sineTone(64, 1, 8000, 200.0));
    // The data chunk still declares 64 frames, but 28 bytes of 2-byte frames are gone, so the
    // count must come from what is there: 64 - 14 = 50.
    file.resize(file.size() - 28); // 14 frames missing
    Opened wav(file);
    EXPECT_EQ(wav.cursor->GetFormat().sampleCount, 50);
    EXPECT_EQ(wav.decode(1000).size(), 50u);
    EXPECT_FALSE(wav.cursor->IsPlaying());
}

TEST(ZudWavDecoder, HugeChunkSizesEndTheParse) {
    const std::string body = chunk("fmt ", fmtPayload(1, 1, 8000, 2, 16)) + "junk" + le32(0xFFFFFFF0u) + "xxxx" +
                             chunk("data", "abcd");
    // The declared size of the junk chunk reaches far beyond the file. The skip must neither wrap
    // around nor stop early, or the data chunk behind it would be found; the fmt chunk read before
    // stays in force with a count of 0.
    Opened wav(riffWave(body));
    EXPECT_EQ(wav.decoder.GetHeader().dataChunks, nullptr) << "the skip lands on the end";
    EXPECT_EQ(wav.cursor->GetFormat().sampleCount, 0);
}

TEST(ZudWavDecoder, LaterCursorsReuseTheParsedHeader) {
    const auto tone = sineTone(40, 1, 8000, 440.0);
    MemorySound sound(wavPcm16(1, 8000, tone));
    zud::DecoderWav decoder;
    // A null stream still yields a cursor object, which has to be destroyed like others. Since the
    // decoder stays marked for parsing, the next cursor with a real stream can parse the header.
    zud::DecoderCursor* failed = decoder.CreateCursor(nullptr);
    EXPECT_TRUE(failed->GetFormat().IsZero());
    EXPECT_TRUE(decoder.NeedsParse()) << "a failed parse leaves the flag";
    decoder.DestroyCursor(failed);

    zud::DecoderCursor* a = decoder.CreateCursor(sound.stream());
    EXPECT_FALSE(decoder.NeedsParse());
    zud::DecoderCursor* b = decoder.CreateCursor(sound.stream());
    EXPECT_EQ(b->GetFormat().sampleCount, 40);
    std::int16_t x[10], y[10];
    a->Decode(x, 20);
    b->Decode(y, 20);
    a->Decode(x, 20);
    EXPECT_EQ(y[0], tone[0]);
    // The second read by a overwrites x with frames 10 to 19. The read by b in between must not
    // move it, or x would start at another frame.
    EXPECT_EQ(x[0], tone[10]) << "each cursor keeps its own position";
    decoder.DestroyCursor(a);
    decoder.DestroyCursor(b);
}

TEST(ZudWavDecoder, RefusedRewindEndsALoopingPcmDecode) {
    MemorySound sound(wavPcm16(1, 8000, sineTone(10, 1, 8000, 440.0)));
    zudtest::RefusingStream stream(&sound.source());
    zud::DecoderWav decoder;
    zud::DecoderCursor* c = decoder.CreateCursor(&stream);
    c->SetLoop(true);
    // Refusal begins only once the cursor exists, because creating it parses the header from the
    // stream. The decode then gives one pass of 10 frames, 20 bytes.
    stream.refuse = true;
    std::int16_t out[40];
    EXPECT_EQ(c->Decode(out, 80), 20);
    decoder.DestroyCursor(c);
}

// ---- IMA ADPCM ----

TEST(ZudImaAdpcm, SamplesPerBlockFollowTheBlockLayout) {
    // Each channel has a 4-byte header carrying one sample, then groups of 4 bytes carrying eight.
    // For 256 bytes and one channel that is (256 - 4) / 4 = 63 groups and 63 * 8 + 1 = 505
    // samples. Blocks too short for the headers and a channel count of zero give 0.
    const struct {
        std::int32_t blockAlign, channels, expected;
    } cases[] = {{256, 1, 505}, {512, 2, 505}, {1024, 1, 2041}, {2048, 2, 2041}, {36, 1, 65},
                 {4, 1, 1},     {3, 1, 0},     {256, 0, 0},     {64, 8, 1 + 8 * 1}};
    for (const auto& c : cases)
        EXPECT_EQ(zud::ImaAdpcmSamplesPerBlock(c.blockAlign, c.channels), c.expected) << c.blockAlign << "/" << c.channels;
}

TEST(ZudImaAdpcm, DecodesABlockByTheStepAndIndexTables) {
    // Header: sample 100, index 0; codes 7 0 15 4 3 12 1 9, low nibble first.
    const std::uint8_t block[] = {100, 0, 0, 0, 0x07, 0x4F, 0xC3, 0x91};
    zud::ImaAdpcmChannelState state[1];
    std::int16_t out[9] = {};
    ASSERT_EQ(zud::DecodeImaAdpcmBlock(block, sizeof block, 1, state, out, 9), 9);
    // Worked by hand: index 0 means step 7, and code 7 adds 0 + 7 + 3 + 1 = 11, giving 111 and
    // index 8. There the step is 16, and code 0 adds 16 / 8 = 2, giving 113 and index 7. Code 15
    // has the sign bit set and subtracts 25 at step 14, giving 88.
    const std::int16_t expected[9] = {100, 111, 113, 88, 122, 153, 115, 130, 117};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], expected[i]) << i;
    EXPECT_EQ(state[0].predicted, 117);
    EXPECT_EQ(state[0].stepIndex, 16);

    std::int16_t cut[9] = {};
    // The last argument caps the frames per channel. Here it cuts inside the first group: the
    // header sample and three codes.
    EXPECT_EQ(zud::DecodeImaAdpcmBlock(block, sizeof block, 1, state, cut, 4), 4);
    EXPECT_EQ(cut[3], 88);
    EXPECT_EQ(cut[4], 0) << "nothing written past the cut";
    EXPECT_EQ(zud::DecodeImaAdpcmBlock(block, 3, 1, state, cut, 9), 0) << "shorter than a header";
    // 7 bytes leave 3 after the header, less than a 4-byte group, so no code is decoded.
    EXPECT_EQ(zud::DecodeImaAdpcmBlock(block, 7, 1, state, cut, 9), 1) << "only the header sample";
}

TEST(ZudImaAdpcm, ClampsPredictionAndOversizedStepIndex) {
    // The header sample is already 32767 and its index 200 lies beyond 88, the last table entry.
    // Code 7 pushes both further up, so prediction and index must be held at their limits after
    // each step.
    const std::uint8_t up[] = {0xFF, 0x7F, 200, 0, 0x77, 0x77, 0x77, 0x77};
    zud::ImaAdpcmChannelState state[1];
    std::int16_t out[9];
    ASSERT_EQ(zud::DecodeImaAdpcmBlock(up, sizeof up, 1, state, out, 9), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], 32767) << i;
    EXPECT_EQ(state[0].stepIndex, 88);

    // The mirror case starts at -32768 with the largest valid index, and code 15 drives it further
    // down.
    const std::uint8_t down[] = {0x00, 0x80, 88, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(zud::DecodeImaAdpcmBlock(down, sizeof down, 1, state, out, 9), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], -32768) << i;
}

TEST(ZudImaAdpcm, StereoGroupsInterleaveByChannel) {
    // Channel 0 at -50 with silent codes, channel 1 the mono block above.
    const std::uint8_t block[] = {0xCE, 0xFF, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0x07, 0x4F, 0xC3, 0x91};
    // Both 4-byte headers come first, then 4 bytes of codes for channel 0 and 4 for channel 1,
    // while the output alternates by frame. Code 0 adds a step of 7 / 8, which is 0 in integers,
    // and the index can't fall below 0, so channel 0 stays at -50.
    zud::ImaAdpcmChannelState state[2];
    std::int16_t out[18];
    ASSERT_EQ(zud::DecodeImaAdpcmBlock(block, sizeof block, 2, state, out, 9), 9);
    const std::int16_t right[9] = {100, 111, 113, 88, 122, 153, 115, 130, 117};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(out[2 * i], -50) << i;
        EXPECT_EQ(out[2 * i + 1], right[i]) << i;
    }
}

// Builds a complete ADPCM file from a tone and can hand out both the input and the encoder's
// reconstruction. Decoding should match the latter exactly, since the encoding loses detail. The
// frame count goes in separately because the last block may hold more samples than the tone.
std::string adpcmFile(int channels, int blockAlign, std::uint32_t frames, std::vector<std::int16_t>* tone = nullptr,
                      std::vector<std::int16_t>* reconstruction = nullptr) {
    auto t = sineTone(frames, channels, 22050, 440.0);
    if (tone) *tone = t;
    return wavImaAdpcm(channels, 22050, blockAlign, ImaAdpcmEncoder::encode(t, channels, blockAlign, reconstruction),
                       frames);
}

// Collects output in pieces until the cursor stops. The call limit and the stop on 0 bytes keep a
// cursor that goes on claiming to play from hanging the test.
std::vector<std::int16_t> decodeAll(zud::DecoderCursor* c, std::int32_t chunkBytes) {
    std::vector<std::int16_t> all;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(chunkBytes));
    for (int guard = 0; guard < 10000 && c->IsPlaying(); ++guard) {
        const std::int32_t got = c->Decode(buf.data(), chunkBytes);
        if (got == 0) break;
        const auto s = zudtest::toSamples(buf, static_cast<std::size_t>(got));
        all.insert(all.end(), s.begin(), s.end());
    }
    return all;
}

TEST(ZudWavAdpcm, DecodesTheWholeFileCloseToTheOriginal) {
    const struct {
        int channels, blockAlign;
        std::uint32_t frames;
    } cases[] = {{1, 256, 1200}, {2, 512, 1000}, {1, 36, 130}, {4, 128, 300}};
    for (const auto& c : cases) {
        std::vector<std::int16_t> tone, expected;
        Opened wav(adpcmFile(c.channels, c.blockAlign, c.frames, &tone, &expected));
        const zud::SoundFormat& f = wav.cursor->GetFormat();
        EXPECT_EQ(f.channels, c.channels);
        EXPECT_EQ(f.sampleRate, 22050);
        EXPECT_EQ(f.bitsPerSample, 16);
        EXPECT_EQ(f.sampleCount, static_cast<std::int32_t>(c.frames));
        // Odd request sizes exercise delivery across blocks.
        const auto out = decodeAll(wav.cursor, 2 * c.channels * 37 + 1);
        // The fact count trims the last block: 1200 frames in blocks of 505 use 505 + 505 + 190,
        // so the remaining samples of the third block must not appear.
        ASSERT_EQ(out.size(), tone.size()) << c.channels << "/" << c.blockAlign;
        EXPECT_EQ(out, expected) << "the encoder's own reconstruction, " << c.channels << "/" << c.blockAlign;
        // Past the step size's ramp-up at the start, the tone itself.
        int worst = 0;
        for (std::size_t i = 16 * c.channels; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - tone[i]));
        EXPECT_LT(worst, 1500) << c.channels << "/" << c.blockAlign;
        const std::int32_t perBlock = zud::ImaAdpcmSamplesPerBlock(c.blockAlign, c.channels);
        // Each block's header stores its first sample uncompressed, so these frames match the tone
        // exactly, whatever error built up before them.
        for (std::size_t frame = 0; frame < c.frames; frame += perBlock)
            for (int ch = 0; ch < c.channels; ++ch)
                EXPECT_EQ(out[frame * c.channels + ch], tone[frame * c.channels + ch]) << "block header sample";
        EXPECT_FALSE(wav.cursor->IsPlaying());
    }
}

TEST(ZudWavAdpcm, SeekDecodesTheBlockAndContinuesInsideIt) {
    Opened full(adpcmFile(1, 256, 1200));
    const auto reference = decodeAll(full.cursor, 512);
    Opened wav(adpcmFile(1, 256, 1200));
    ASSERT_EQ(wav.cursor->SeekToSample(600), 0);
    auto* adpcm = static_cast<zud::WavImaAdpcmCursor*>(static_cast<zud::DecoderWavCursor*>(wav.cursor)->GetSampleCursor());
    EXPECT_EQ(adpcm->GetSamplesPerBlock(), 505);
    // 600 lies in the second block, since 600 - 505 = 95. The seek decodes that block from its
    // header and counts the 95 samples before the target as delivered.
    EXPECT_EQ(adpcm->GetDelivered(), 95);
    EXPECT_EQ(adpcm->GetPosition(), 600);
    const auto rest = decodeAll(wav.cursor, 100);
    ASSERT_EQ(rest.size(), 600u);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), reference.begin() + 600));

    // Unlike PCM, the count itself is no valid target here, so the last sample that can be reached
    // is 1199.
    EXPECT_EQ(wav.cursor->SeekToSample(1200), -1) << "only samples below the count";
    EXPECT_EQ(wav.cursor->SeekToSample(1199), 0);
    EXPECT_EQ(wav.cursor->SeekToSample(-2), -1);
}

TEST(ZudWavAdpcm, LoopingStartsAgainFromTheFirstSample) {
    Opened wav(adpcmFile(1, 36, 130));
    wav.cursor->SetLoop(true);
    std::vector<std::uint8_t> buf(2 * 300);
    // 600 bytes are 300 mono frames: two passes of 130 and 40 frames of a third. Each pass must
    // restart from the first block's header, or the predictor state would carry over and change
    // the samples.
    ASSERT_EQ(wav.cursor->Decode(buf.data(), 600), 600);
    const auto out = zudtest::toSamples(buf, 600);
    for (int i = 0; i < 130; ++i) {
        EXPECT_EQ(out[130 + i], out[i]) << i;
        if (i < 40) EXPECT_EQ(out[260 + i], out[i]) << i;
    }
    EXPECT_TRUE(wav.cursor->IsPlaying());
}

TEST(ZudWavAdpcm, WithoutAFactChunkNothingPlays) {
    const auto tone = sineTone(130, 1, 22050, 440.0);
    // The last argument leaves the fact chunk out. ADPCM takes its length from there, so the
    // format is known but the count is 0.
    Opened wav(wavImaAdpcm(1, 22050, 36, ImaAdpcmEncoder::encode(tone, 1, 36), 130, false));
    EXPECT_EQ(wav.cursor->GetFormat().channels, 1);
    EXPECT_EQ(wav.cursor->GetFormat().sampleCount, 0);
    EXPECT_FALSE(wav.cursor->IsPlaying());
    wav.cursor->SetLoop(true);
    char out[64];
    // A looping cursor with no samples would rewind endlessly if it didn't give up here.
    EXPECT_EQ(wav.cursor->Decode(out, 64), 0);
}

TEST(ZudWavAdpcm, FactCountBeyondTheDataEndsWithTheData) {
    const auto tone = sineTone(100, 1, 22050, 440.0); // two blocks of 65
    Opened wav(wavImaAdpcm(1, 22050, 36, ImaAdpcmEncoder::encode(tone, 1, 36), 100000));
    const auto out = decodeAll(wav.cursor, 1000);
    // The declared 100000 frames can't be met. The data ends after two blocks, 2 * 65 = 130
    // frames, which include the padding behind the 100 encoded ones.
    EXPECT_EQ(out.size(), 130u) << "every block of the data, then the end";
    EXPECT_FALSE(wav.cursor->IsPlaying());
}

TEST(ZudWavAdpcm, RefusedRewindEndsALoopingDecode) {
    MemorySound sound(adpcmFile(1, 36, 130));
    zudtest::RefusingStream stream(&sound.source());
    zud::DecoderWav decoder;
    zud::DecoderCursor* c = decoder.CreateCursor(&stream);
    c->SetLoop(true);
    stream.refuse = true;
    std::vector<std::uint8_t> buf(1000);
    EXPECT_EQ(c->Decode(buf.data(), 1000), 260) << "one pass, then the refused rewind ends the call";
    EXPECT_EQ(c->Decode(buf.data(), 1000), 0);
    decoder.DestroyCursor(c);
}

} // namespace

}  // namespace zud_decoder_wav_test
