// Sound data through the facade: background loads by mode, copies and decodes into memory
// with their size limits, the release order of the maintenance pass, and the flag rules of
// CreateSoundDataFromFile.
#include "ZudFacadeTestUtil.h"

#include "ZudDecoderWav.h"
#include "ZudInputStream.h"

#include <cstring>

// Everything below stays inside this file when unity builds join test files.
namespace zud_sound_data_test {

namespace {

using namespace zudtest;

// Creates sound data from a short WAV tone or from memory buffers and checks when it becomes
// ready, what it holds and when it goes. Background loads and releases are merely queued by the
// facade calls; maintain runs the pass that carries them out, and update handles voices and
// emitters. Tests call the two separately where their order matters and tick where the end result
// is enough. The helpers look behind a handle at the sound data and at the bytes of its memory
// source.
class SoundDataTest : public FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        // 4410 frames at 22050 Hz are 0.2 s. At 4 bytes per stereo frame that makes 17640 bytes of
        // samples, the size that the decoding test expects.
        m_samples = zudfiles::sineTone(4410, 2, 22050, 500.0, 9000.0);
        m_wav = wavFile("tone.wav", 2, 22050, m_samples);
    }
    zud::SoundData* data(const zud::SoundDataHandle& h) { return object<zud::SoundData>(h); }
    // The bytes of a sound data's memory source.
    std::string memoryBytes(const zud::SoundDataHandle& h) {
        // A file source fails this cast and gives an empty string, so comparing with real bytes
        // also proves that the data is in memory.
        auto* source = dynamic_cast<zud::DataSourceMemory*>(data(h)->m_dataSource);
        if (!source) return {};
        return std::string(reinterpret_cast<const char*>(source->GetData()), static_cast<std::size_t>(source->GetSize()));
    }
    std::vector<std::int16_t> m_samples;
    std::string m_wav;
};

TEST_F(SoundDataTest, BackgroundLoadsAreReadyOnlyAfterAMaintenancePass) {
    const std::string fileBytes = qxtest::readFileBytes(m_wav);
    const std::string pcm = zudfiles::pcm16Bytes(m_samples);
    // Mode 0 keeps reading from the file, 1 copies the file bytes as they are and 2 keeps the
    // decoded samples. Mode 7 gets ready without a format, which the 0 channels stand for; they
    // also select the second branch below.
    const struct {
        std::uint16_t mode;
        bool fileBased;
        std::int32_t decoderType;
        const std::string* bytes;
        int channels;
    } cases[] = {
        {0, true, zud::EDT_WAV, nullptr, 2},
        {1, false, zud::EDT_WAV, &fileBytes, 2},
        {2, false, zud::EDT_RAW, &pcm, 2},
        {7, true, zud::EDT_WAV, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        zud::SoundDataHandle h = m_engine->CreateSoundDataAsync(zud::EEST_FILE, m_wav.c_str(), zud::EEDT_WAV, nullptr, 4, c.mode);
        ASSERT_FALSE(h.IsInvalid());
        EXPECT_TRUE(m_engine->IsSoundDataValid(h));
        EXPECT_FALSE(m_engine->IsSoundDataReady(h));
        EXPECT_TRUE(m_engine->CreateEmitter(h, 0, nullptr).IsInvalid()) << "not before it is loaded";
        EXPECT_TRUE(m_engine->CreateEmitterImmediate(h, 0, nullptr).IsInvalid());
        EXPECT_TRUE(m_engine->LoadSoundDataToMemory(h).IsInvalid());
        // Runs alone first, to show which of the two passes does the loading.
        update();
        EXPECT_FALSE(m_engine->IsSoundDataReady(h)) << "the update pass does not load";
        maintain();
        ASSERT_TRUE(m_engine->IsSoundDataReady(h));
        zud::SoundData* d = data(h);
        EXPECT_EQ(d->m_format.channels, c.channels);
        EXPECT_EQ(d->m_group, 4);
        EXPECT_EQ(d->m_dataSource->IsFileBased(), c.fileBased);
        EXPECT_EQ(d->m_decoder->GetType(), c.decoderType);
        if (c.bytes) EXPECT_EQ(memoryBytes(h), *c.bytes);
        if (c.channels) {
            EXPECT_EQ(d->m_format.sampleRate, 22050);
            EXPECT_EQ(d->m_format.sampleCount, 4410);
            EXPECT_FALSE(m_engine->CreateEmitter(h, 0, nullptr).IsInvalid());
        } else {
            EXPECT_TRUE(d->m_format.IsZero()) << "ready without reading the format";
            EXPECT_TRUE(m_engine->CreateEmitter(h, 0, nullptr).IsInvalid()) << "no format";
            // The ordinary call refuses sound data without a format, while the immediate one opens
            // the stream itself and can learn the format there.
            zud::EmitterHandle e = m_engine->CreateEmitterImmediate(h, 0, nullptr);
            ASSERT_FALSE(e.IsInvalid()) << "takes the format from its cursor";
            m_engine->PlayEmitter(e, false, 0.0f);
            update();
            const std::vector<std::int16_t> out = render(1024);
            int loud = 0;
            // Counts clearly audible samples, so that silence or a few stray values do not pass
            // for playback.
            for (std::int16_t s : out) loud += std::abs(s) > 1000;
            EXPECT_GT(loud, 100) << "it plays";
        }
    }
}

TEST_F(SoundDataTest, DecodeToMemoryGivesTheSamplesOfDecodingDirectly) {
    zud::SoundDataHandle source = zud::CreateSoundDataFromFile(m_wav.c_str(), zud::EEDT_WAV, 0, 3);
    ASSERT_FALSE(source.IsInvalid());
    // Decoded here, independently of the engine: the WAV decoder over a stream of the file.
    zud::DataSource* file = zud::CreateFileDataSource(m_wav.c_str());
    zud::InputStream* stream = file->CreateStream();
    zud::DecoderWav wav;
    zud::DecoderCursor* cursor = wav.CreateCursor(stream);
    std::string direct(4410 * 4, '\0');
    std::int32_t done = 0;
    // Decode may return less than was asked for, so the loop goes on from what is done. It leaves
    // on 0 or an error, and the check after it then reports the missing bytes.
    while (done < static_cast<std::int32_t>(direct.size())) {
        const std::int32_t n = cursor->Decode(direct.data() + done, static_cast<std::int32_t>(direct.size()) - done);
        if (n <= 0) break;
        done += n;
    }
    ASSERT_EQ(done, 4410 * 4);
    // Torn down in reverse order of creation: the cursor uses the stream, and the stream came from
    // the source.
    wav.DestroyCursor(cursor);
    file->DestroyStream(stream);
    delete file;

    // The result is a separate sound data with its own id; it takes over the group of its source,
    // 3 here.
    zud::SoundDataHandle decoded = m_engine->DecodeSoundDataToMemory(source);
    ASSERT_FALSE(decoded.IsInvalid());
    EXPECT_EQ(memoryBytes(decoded), direct);
    EXPECT_EQ(data(decoded)->m_decoder->GetType(), zud::EDT_RAW);
    EXPECT_EQ(data(decoded)->m_group, 3);
    EXPECT_NE(decoded.GetId(), source.GetId());
    EXPECT_TRUE(data(source)->m_dataSource->IsFileBased()) << "the source is unchanged";

    zud::SoundDataHandle background =
        m_engine->CreateSoundDataAsync(zud::EEST_FILE, m_wav.c_str(), zud::EEDT_WAV, nullptr, 0, 2);
    maintain();
    ASSERT_TRUE(m_engine->IsSoundDataReady(background));
    EXPECT_EQ(memoryBytes(background), direct) << "mode 2 gives the same samples";

    // Copying does not decode: the block holds the whole file including its header, so it still
    // needs the WAV decoder.
    zud::SoundDataHandle copied = m_engine->LoadSoundDataToMemory(source);
    ASSERT_FALSE(copied.IsInvalid());
    EXPECT_EQ(memoryBytes(copied), qxtest::readFileBytes(m_wav));
    EXPECT_EQ(data(copied)->m_decoder->GetType(), zud::EDT_WAV);
    EXPECT_EQ(data(copied)->m_format.sampleCount, 4410);
}

TEST_F(SoundDataTest, MemoryBlocksAreSizedInSixtyFourBitsAndCapped) {
    const std::vector<std::int16_t> few = constantSamples(100, 2, 1234);
    // The size is in bytes: 100 stereo frames of 16 bits are 400. All the cases share this buffer
    // and differ in the format they claim for it.
    const zud::MemoryBufferDesc desc{few.data(), static_cast<std::int32_t>(few.size() * 2), 1};
    const std::string emptyWav = wavFile("empty.wav", 1, 22050, {});
    // 8 channels x 2^28 frames x 2 bytes are 2^32, which is 0 in 32 bits. The third case asks for
    // one 4-byte frame more than a quarter of the cap allows. The fourth claims 1000 frames, but
    // its 400 bytes hold 100, so 100 is the count expected in the copy.
    const struct {
        const char* name;
        int channels;
        std::int32_t sampleCount;
        bool decodes;
        std::int32_t framesOut;
    } cases[] = {
        // 2 x (2^30 + 1) x 2 bytes wraps to 4 in 32 bits.
        {"wrapping to a small size", 2, (1 << 30) + 1, false, 0},
        {"wrapping to zero", 8, 1 << 28, false, 0},
        {"above the cap", 2, static_cast<std::int32_t>(zud::kMaxMemorySoundBytes / 4) + 1, false, 0},
        // More frames claimed than the bytes hold: the copy is built from what came out.
        {"short of its claim", 2, 1000, true, 100},
        {"exact", 2, 100, true, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const zud::SoundFormat format = format16(c.channels, 32000, c.sampleCount);
        zud::SoundDataHandle h = m_engine->CreateSoundData(zud::EEST_MEMORY, &desc, zud::EEDT_RAW, &format, 0);
        // Creation accepts even the impossible counts; the limit shows when a block for the
        // decoded samples is needed.
        ASSERT_FALSE(h.IsInvalid());
        zud::SoundDataHandle decoded = m_engine->DecodeSoundDataToMemory(h);
        EXPECT_EQ(!decoded.IsInvalid(), c.decodes);
        // The same claim goes through the background path as well, since both ways of decoding
        // have to keep to the same limits.
        zud::SoundDataHandle background = m_engine->CreateSoundDataAsync(zud::EEST_MEMORY, &desc, zud::EEDT_RAW, &format, 0, 2);
        maintain();
        EXPECT_EQ(m_engine->IsSoundDataReady(background), c.decodes);
        if (!c.decodes) {
            maintain();
            EXPECT_FALSE(m_engine->IsSoundDataValid(background)) << "a failed load goes with the next pass";
            continue;
        }
        for (const zud::SoundDataHandle* out : {&decoded, &background}) {
            EXPECT_EQ(data(*out)->m_format.sampleCount, c.framesOut);
            EXPECT_EQ(memoryBytes(*out), zudfiles::pcm16Bytes(few));
        }
    }
    // A stream with no sample: nothing to decode.
    zud::SoundDataHandle silent = zud::CreateSoundDataFromFile(emptyWav.c_str(), zud::EEDT_WAV, 0, 0);
    ASSERT_FALSE(silent.IsInvalid());
    EXPECT_EQ(data(silent)->m_format.sampleCount, 0);
    EXPECT_TRUE(m_engine->DecodeSoundDataToMemory(silent).IsInvalid());
    // When the requested decode yields nothing, the caller gets an invalid handle and not the
    // undecoded sound.
    EXPECT_TRUE(zud::CreateSoundDataFromFile(emptyWav.c_str(), zud::EEDT_WAV, zud::kSoundFileDecode, 0).IsInvalid());
}

TEST_F(SoundDataTest, ASoundDataGoesAfterItsLastHandleAndItsLastEmitter) {
    zud::SoundDataHandle h = constantSound(32000, 2, 5000);
    zud::EmitterHandle e = m_engine->CreateEmitter(h, 0, nullptr);
    m_engine->PlayEmitter(e, true, 0.0f);
    tick();
    // Drops the last handle of the test. From here on the emitter alone keeps the sound data
    // alive.
    h = zud::SoundDataHandle();
    tick(3);
    EXPECT_EQ(m_core->GetSoundDataCount(), 1u) << "its emitter still plays";
    EXPECT_TRUE(m_engine->IsEmitterPlaying(e));
    m_engine->StopEmitter(e, 0.0f);
    e = zud::EmitterHandle();
    // The emitter has been stopped and its handle dropped, but no update has retired it yet, so a
    // maintenance pass finds nothing to release.
    maintain();
    EXPECT_EQ(m_core->GetSoundDataCount(), 1u);
    update(); // stops the voice
    update(); // retires the emitter, which queues its sound data
    EXPECT_EQ(m_core->GetEmitterCount(), 0u);
    EXPECT_EQ(m_core->GetSoundDataCount(), 1u);
    maintain();
    EXPECT_EQ(m_core->GetSoundDataCount(), 0u) << "the first pass after its last emitter";
}

TEST_F(SoundDataTest, GetSoundDataEmittersListsRegisteredThenNewUpToTheCapacity) {
    zud::SoundDataHandle h = constantSound();
    zud::SoundDataHandle other = constantSound();
    zud::EmitterHandle a = m_engine->CreateEmitter(h, 0, nullptr);
    zud::EmitterHandle b = m_engine->CreateEmitter(h, 0, nullptr);
    // Belongs to another sound data: it must not appear in the list, and it also serves as the
    // mark in the last slot below.
    zud::EmitterHandle foreign = m_engine->CreateEmitter(other, 0, nullptr);
    update(); // a and b are registered now
    // Created after the update, so it is not registered yet and has to come after a and b.
    zud::EmitterHandle c = m_engine->CreateEmitterImmediate(h, 0, nullptr);
    zud::EmitterHandle out[4];
    out[3] = foreign;
    EXPECT_EQ(m_engine->GetSoundDataEmitters(h, out, 4), 3);
    EXPECT_EQ(out[0].GetId(), a.GetId());
    EXPECT_EQ(out[1].GetId(), b.GetId());
    EXPECT_EQ(out[2].GetId(), c.GetId());
    EXPECT_EQ(out[3].GetId(), foreign.GetId()) << "beyond the count nothing is written";
    // One use is the local handle and the other the copy in out[0]: the list hands out counted
    // handles.
    EXPECT_EQ(usage(a), 2);
    zud::EmitterHandle two[2];
    EXPECT_EQ(m_engine->GetSoundDataEmitters(h, two, 2), 2);
    // A capacity of 0 or a null array gives 0 and takes no reference, as the use counts below
    // confirm.
    EXPECT_EQ(m_engine->GetSoundDataEmitters(h, two, 0), 0);
    EXPECT_EQ(m_engine->GetSoundDataEmitters(h, nullptr, 4), 0);
    // Held by a, out[0] and two[0]. The emitter c did not fit into the second list and stays at 2.
    EXPECT_EQ(usage(a), 3);
    EXPECT_EQ(usage(c), 2);
}

TEST_F(SoundDataTest, CreateSoundDataFromFileFollowsItsFlags) {
    const std::string fileBytes = qxtest::readFileBytes(m_wav);
    // At once, flag 0x1 copies the file and 0x2 decodes it, and 0x1 wins when both are set; 0x6
    // behaves like 0x0. With 0x10000 the low bits become the load mode, so 0x10003 gives mode 3,
    // which stays on the file. A copy made at once needs a second sound data as its source, while
    // a background load converts its own.
    const struct {
        std::uint32_t flags;
        bool readyAtOnce;
        bool fileBased;
        std::int32_t decoderType;
        std::int32_t loadMode;
        // Sound data alive right after the call (an intermediate one stays until a pass).
        std::size_t made;
    } cases[] = {
        {0x0, true, true, zud::EDT_WAV, 0, 1},
        {0x1, true, false, zud::EDT_WAV, 0, 2},
        {0x3, true, false, zud::EDT_WAV, 0, 2},
        {0x2, true, false, zud::EDT_RAW, 0, 2},
        {0x6, true, true, zud::EDT_WAV, 0, 1},
        {0x10000, false, true, zud::EDT_WAV, 0, 1},
        {0x10001, false, false, zud::EDT_WAV, 1, 1},
        {0x10002, false, false, zud::EDT_RAW, 2, 1},
        {0x10003, false, true, zud::EDT_WAV, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        // Holds because each round ends by dropping its handle and running a tick; a leftover
        // would spoil the counts below.
        ASSERT_EQ(m_core->GetSoundDataCount(), 0u);
        zud::SoundDataHandle h = zud::CreateSoundDataFromFile(m_wav.c_str(), zud::EEDT_WAV, c.flags, 6);
        ASSERT_FALSE(h.IsInvalid());
        EXPECT_EQ(m_engine->IsSoundDataReady(h), c.readyAtOnce);
        EXPECT_EQ(data(h)->m_loadMode, c.loadMode);
        EXPECT_EQ(m_core->GetSoundDataCount(), c.made);
        // One tick serves both kinds: it releases the intermediate sound data and carries out a
        // background load.
        tick();
        EXPECT_EQ(m_core->GetSoundDataCount(), 1u) << "the intermediate one is released";
        ASSERT_TRUE(m_engine->IsSoundDataReady(h));
        EXPECT_EQ(data(h)->m_dataSource->IsFileBased(), c.fileBased);
        EXPECT_EQ(data(h)->m_decoder->GetType(), c.decoderType);
        EXPECT_EQ(data(h)->m_group, 6);
        h = zud::SoundDataHandle();
        tick();
    }
    const std::string missing = m_dir.file("missing.wav");
    for (std::uint32_t flags : {0x0u, 0x1u, 0x2u, 0x3u}) {
        EXPECT_TRUE(zud::CreateSoundDataFromFile(missing.c_str(), zud::EEDT_WAV, flags, 0).IsInvalid()) << flags;
        EXPECT_TRUE(zud::CreateSoundDataFromFile(nullptr, zud::EEDT_WAV, flags, 0).IsInvalid()) << flags;
    }
    EXPECT_EQ(m_core->GetSoundDataCount(), 0u);
    // In the background nothing is opened at once: the load fails and the next pass removes it.
    for (std::uint32_t flags : {0x10000u, 0x10001u, 0x10002u}) {
        zud::SoundDataHandle h = zud::CreateSoundDataFromFile(missing.c_str(), zud::EEDT_WAV, flags, 0);
        ASSERT_FALSE(h.IsInvalid()) << flags;
        maintain();
        // The first pass has tried and failed to load. The sound data still exists then, so a
        // caller can see it as valid but never ready.
        EXPECT_TRUE(m_engine->IsSoundDataValid(h)) << flags;
        EXPECT_FALSE(m_engine->IsSoundDataReady(h)) << flags;
        maintain();
        EXPECT_FALSE(m_engine->IsSoundDataValid(h)) << flags;
    }
    EXPECT_EQ(m_core->GetSoundDataCount(), 0u);
}

TEST_F(SoundDataTest, TheMaintenancePassWorksOnlyThroughWhatWasQueuedWhenItStarted) {
    std::vector<zud::SoundDataHandle> handles;
    for (int i = 0; i < 5; ++i) handles.push_back(constantSound(320));
    maintain();
    // Dropping the last handle queues each of the five for release.
    for (auto& h : handles) h = zud::SoundDataHandle();
    // A load that fails queues its sound data again, during the pass: that entry waits.
    const std::string junk(64, 'x');
    const zud::MemoryBufferDesc desc{junk.data(), 64, 1};
    // 64 letters are no WAV header, so the load fails. The pass starts with six entries, five
    // releases and this load, and the failure adds a seventh that has to wait.
    zud::SoundDataHandle failing = m_engine->CreateSoundDataAsync(zud::EEST_MEMORY, &desc, zud::EEDT_WAV, nullptr, 0, 0);
    maintain();
    EXPECT_EQ(m_core->GetSoundDataCount(), 1u) << "the five released ones went";
    EXPECT_TRUE(m_engine->IsSoundDataValid(failing));
    maintain();
    // Removed although the test still holds a handle to it: a failed load does not wait for its
    // handles.
    EXPECT_EQ(m_core->GetSoundDataCount(), 0u);
    // A suspended engine keeps everything.
    zud::SoundDataHandle h = constantSound(320);
    // Suspended before the handle is dropped, so the release is queued but the pass leaves it
    // alone until Resume.
    m_engine->Suspend();
    h = zud::SoundDataHandle();
    maintain();
    EXPECT_EQ(m_core->GetSoundDataCount(), 1u);
    m_engine->Resume();
    maintain();
    EXPECT_EQ(m_core->GetSoundDataCount(), 0u);
}

} // namespace

}  // namespace zud_sound_data_test
