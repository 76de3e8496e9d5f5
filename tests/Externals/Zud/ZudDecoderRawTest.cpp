/*
 * Exercises the raw decoder, which plays bare samples in a format handed in by the caller, over
 * memory and file streams. Each test builds a decoder from a format, makes a cursor on a stream,
 * reads or seeks through it and gives the cursor back to the same decoder. Decode counts bytes,
 * while SeekToSample counts frames.
 */
#include "ZudDecoderRaw.h"
#include "ZudTestUtil.h"

// Everything below stays inside this file when unity builds join test files.
namespace zud_decoder_raw_test {

using zudtest::FileSystemTest;
using zudtest::MemorySound;

namespace {

const zud::SoundFormat kMono16{1, 8000, 16, 5}; // 10 bytes

TEST(ZudRawDecoder, CopiesItsFormatAndReportsTypeZero) {
    zud::Decoder* raw = zud::CreateRawDecoder(&kMono16);
    EXPECT_EQ(raw->GetType(), zud::EDT_RAW);
    ASSERT_NE(raw->GetFormat(), nullptr);
    EXPECT_EQ(raw->GetFormat()->sampleRate, 8000);
    MemorySound sound("0123456789");
    zud::DecoderCursor* c = raw->CreateCursor(sound.stream());
    EXPECT_EQ(c->GetFormat().channels, 1);
    EXPECT_EQ(c->GetFormat().sampleCount, 5);
    EXPECT_EQ(c->GetDecoder(), raw);
    raw->DestroyCursor(c);
    raw->DestroyCursor(nullptr);
    delete raw;

    zud::Decoder* none = zud::CreateRawDecoder(nullptr);
    EXPECT_TRUE(none->GetFormat()->IsZero());
    delete none;
}

TEST(ZudRawDecoder, LoopingCursorWrapsAroundTheStream) {
    zud::DecoderRaw raw(&kMono16);
    MemorySound sound("0123456789");
    zud::DecoderCursor* c = raw.CreateCursor(sound.stream());
    c->SetLoop(true);
    char out[25];
    // Three passes feed this one call: 10 + 10 + 5 bytes. The cursor ends at byte 5, so it still
    // counts as playing.
    EXPECT_EQ(c->Decode(out, 25), 25);
    EXPECT_EQ(std::string(out, 25), "0123456789012345678901234");
    EXPECT_TRUE(c->IsPlaying());
    raw.DestroyCursor(c);
}

TEST(ZudRawDecoder, PlainCursorStopsAtTheEnd) {
    zud::DecoderRaw raw(&kMono16);
    MemorySound sound("0123456789");
    zud::DecoderCursor* c = raw.CreateCursor(sound.stream());
    char out[25];
    EXPECT_TRUE(c->IsPlaying());
    EXPECT_EQ(c->Decode(out, 25), 10);
    EXPECT_FALSE(c->IsPlaying());
    // At the end a plain cursor keeps returning 0 until Rewind, which answers 0 for success, makes
    // it playable again.
    EXPECT_EQ(c->Decode(out, 25), 0);
    EXPECT_EQ(c->Rewind(), 0);
    EXPECT_TRUE(c->IsPlaying());
    raw.DestroyCursor(c);
}

TEST(ZudRawDecoder, DirectDecodeHandsOutMemoryWithoutCopying) {
    zud::DecoderRaw raw(&kMono16);
    MemorySound sound("0123456789");
    zud::DecoderCursor* c = raw.CreateCursor(sound.stream());
    ASSERT_TRUE(c->SupportsDirectDecode());
    c->SetLoop(true);
    void* p = nullptr;
    EXPECT_EQ(c->DecodeDirect(&p, 6), 6);
    EXPECT_EQ(p, sound.source().GetData());
    // A direct read returns one unbroken stretch of the stream's memory, so it can't wrap inside a
    // call: from byte 6 only 10 - 6 = 4 bytes remain, and the next call starts over.
    EXPECT_EQ(c->DecodeDirect(&p, 6), 4) << "at most the bytes left before the end";
    EXPECT_EQ(p, sound.source().GetData() + 6);
    EXPECT_EQ(c->DecodeDirect(&p, 6), 6) << "looping went back to the start";
    EXPECT_EQ(p, sound.source().GetData());
    raw.DestroyCursor(c);
}

TEST(ZudRawDecoder, SeeksToWholeFrames) {
    const zud::SoundFormat stereo{2, 8000, 16, 3};
    zud::DecoderRaw raw(&stereo);
    MemorySound sound("AAAABBBBCCCC");
    zud::DecoderCursor* c = raw.CreateCursor(sound.stream());
    char out[4];
    // A stereo 16-bit frame takes 4 bytes, so sample 2 lies at byte 8, where the C bytes begin.
    EXPECT_EQ(c->SeekToSample(2), 0);
    EXPECT_EQ(c->Decode(out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "CCCC");
    EXPECT_EQ(c->SeekToSample(3), 0) << "the end itself is a valid target";
    EXPECT_FALSE(c->IsPlaying());
    EXPECT_EQ(c->SeekToSample(4), -1);
    EXPECT_EQ(c->SeekToSample(-1), -1);
    raw.DestroyCursor(c);
}

TEST(ZudRawDecoder, RefusedSeekEndsALoopingDecode) {
    zud::DecoderRaw raw(&kMono16);
    MemorySound sound("0123456789");
    zudtest::RefusingStream stream(&sound.source());
    stream.refuse = true;
    zud::DecoderCursor* c = raw.CreateCursor(&stream);
    c->SetLoop(true);
    char out[25];
    // The first pass needs no rewind and yields its 10 bytes; the refused one ends the call with
    // that short count.
    EXPECT_EQ(c->Decode(out, 25), 10);
    raw.DestroyCursor(c);
}

class ZudRawFileTest : public FileSystemTest {};

TEST_F(ZudRawFileTest, FileStreamsAreDecodedByCopying) {
    const std::string path = m_dir.file("raw.pcm");
    qxtest::writeFileBytes(path, "0123456789");
    zud::DataSource* source = zud::CreateFileDataSource(path.c_str());
    zud::InputStream* s = source->CreateStream();
    zud::DecoderRaw raw(&kMono16);
    zud::DecoderCursor* c = raw.CreateCursor(s);
    EXPECT_FALSE(c->SupportsDirectDecode());
    char out[8] = {};
    // Without direct access p must come in pointing at a buffer of the caller's: the bytes are
    // copied there and p is left unchanged.
    void* p = out;
    EXPECT_EQ(c->DecodeDirect(&p, 8), 8);
    EXPECT_EQ(p, static_cast<void*>(out));
    EXPECT_EQ(std::string(out, 8), "01234567");
    raw.DestroyCursor(c);
    source->DestroyStream(s);
    delete source;
}

} // namespace

}  // namespace zud_decoder_raw_test
