// A .zdn file played like any sound: an engine-core emitter over the music decoder,
// mixed by the output driver into the platform's WAV sink in real time.
#include "ZdnTestUtil.h"

#include "ZudEngineCore.h"
#include "ZudRemoteIODriver.h"
#include "ZudSoundData.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace music_engine_test {

namespace {

using namespace zudtest;

// Sign changes of the left channel between two times (seconds) from a start frame.
int crossings(const std::vector<std::int16_t>& stereo, std::size_t start, double from, double to, int rate) {
    std::vector<std::int16_t> left;
    const std::size_t a = start + static_cast<std::size_t>(from * rate), b = start + static_cast<std::size_t>(to * rate);
    for (std::size_t f = a; f < b && 2 * f < stereo.size(); ++f) left.push_back(stereo[2 * f]);
    return zeroCrossings(left, 1, 0);
}

TEST(MusicThroughTheEngineTest, ZdnPlaysFromAnEmitterIntoTheWavSink) {
    // Two segments of 0.3 s, a 440 Hz and an 880 Hz tone, played once each.
    zdn::Music m;
    m.channels = 2;
    m.sampleRate = 32000;
    m.segments = {zdn::Segment{"low", zudfiles::sineTone(9600, 2, 32000, 440.0, 8000.0), {}},
                  zdn::Segment{"high", zudfiles::sineTone(9600, 2, 32000, 880.0, 8000.0), {}}};
    m.playlists = {playlistOf({element(0), element(1)})};
    m.states = {{"only", 0}};
    const std::string bytes = zdnBytes(m);

    qxtest::TempDir dir;
    const std::string path = dir.file("music.wav");
    const platform::audio::SinkConfig saved = zud::RemoteIODriver::GetSinkConfig();
    platform::audio::SinkConfig config;
    config.backend = "wav";
    config.wavPath = path;
    config.realTime = true;
    config.format.sampleRate = 44100;
    config.format.framesPerBuffer = 256;
    zud::RemoteIODriver::SetSinkConfig(config);

    auto* core = new zud::EngineCore();
    core->Init();
    auto* data = new zud::SoundData();
    const zud::MemoryBufferDesc desc{bytes.data(), static_cast<std::int32_t>(bytes.size()), 1};
    data->m_dataSource = new zud::DataSourceMemory(&desc);
    data->m_decoder = zud::CreateMusicDecoder(nullptr);
    core->AddNewSoundData(data);
    zud::Emitter* emitter = core->CreateEmitterImmediate(data, 0, nullptr);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->m_cursor->GetFormat().channels, 2);
    core->PlayEmitter(emitter, false, 0.0f);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        core->Update(0.01f);
        done = core->IsEmitterDone(emitter);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(done) << "the music ends by itself";
    // A little silence after the end, then the sink closes with the engine.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    emitter->Release();
    core->Update(0.01f);
    delete core;
    zud::RemoteIODriver::SetSinkConfig(saved);

    const std::string file = qxtest::readFileBytes(path);
    ASSERT_GT(file.size(), 44u);
    std::vector<std::int16_t> samples((file.size() - 44) / 2);
    std::memcpy(samples.data(), file.data() + 44, samples.size() * 2);
    std::size_t onset = 0;
    while (2 * onset < samples.size() && std::abs(samples[2 * onset]) < 200) ++onset;
    ASSERT_LT(2 * (onset + 26460), samples.size()) << "the whole music is in the file";
    // 0.2 s of each tone away from the switch: about 176 and 352 sign changes.
    EXPECT_NEAR(crossings(samples, onset, 0.05, 0.25, 44100), 176, 8);
    EXPECT_NEAR(crossings(samples, onset, 0.35, 0.55, 44100), 352, 12);
    int peak = 0;
    for (std::size_t f = onset; f < onset + 26460; ++f) peak = std::max(peak, std::abs(static_cast<int>(samples[2 * f])));
    EXPECT_NEAR(peak, 8000, 300) << "the tone's level, unchanged by the engine at full volume";
    int after = 0;
    for (std::size_t f = onset + static_cast<std::size_t>(0.62 * 44100); 2 * f < samples.size(); ++f)
        after = std::max(after, std::abs(static_cast<int>(samples[2 * f])));
    EXPECT_EQ(after, 0) << "silence once the playlist has run out";
}

} // namespace

namespace {

// The sound bank's container members, as the build writes them from content/sound/music.
TEST(SampleMusicTest, BankMembersPlayAndChangeState) {
    struct Case {
        const char* file;
        int channels;
        // The first state ends by itself (effects) or plays on (music).
        bool ends;
        const char* second;
    };
    const Case cases[] = {{"sfx_nitro_boost_blue.zdn", 1, true, "release"}, {"sfx_nitro_boost_yellow.zdn", 1, true, "release"},
                          {"sfx_nitro_boost_red.zdn", 1, true, "release"},  {"sfx_nitro_hyper_speed.zdn", 1, true, "release"},
                          {"m_win.zdn", 2, false, "outro"},                  {"m_lose.zdn", 2, false, "outro"}};
    const int rate = 22050;
    for (const Case& c : cases) {
        const std::string bytes = qxtest::readFileBytes(qxtest::binaryDir() + "/content/sound/" + c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        MusicFile file(bytes);
        zud::MusicCursor* first = file.cursor();
        ASSERT_EQ(first->GetFormat().channels, c.channels) << c.file;
        EXPECT_EQ(first->GetFormat().sampleRate, rate) << c.file;
        const auto played = render(first, 6 * rate, rate / 4);
        const int frames = static_cast<int>(played.size()) / c.channels;
        if (c.ends) {
            EXPECT_GT(frames, rate) << c.file;
            EXPECT_LT(frames, 4 * rate) << c.file;
            EXPECT_FALSE(first->IsPlaying()) << c.file;
        } else {
            EXPECT_EQ(frames, 6 * rate) << c.file;
            EXPECT_TRUE(first->IsPlaying()) << c.file;
        }
        int peak = 0;
        for (std::int16_t s : played) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 4000) << c.file;

        // The second state ends the piece soon after it is asked for: an effect's fade within
        // 3 s, the music's tag (the next bar line, two bars and the ring-out) within 12 s.
        zud::MusicCursor* second = file.cursor();
        render(second, rate / 10, rate / 10);
        ASSERT_TRUE(second->RequestStateByName(c.second)) << c.file;
        const auto ending = render(second, 14 * rate, rate / 4);
        EXPECT_LT(static_cast<int>(ending.size()) / c.channels, (c.ends ? 3 : 12) * rate) << c.file;
        EXPECT_FALSE(second->IsPlaying()) << c.file;
    }
}

} // namespace

}  // namespace music_engine_test
