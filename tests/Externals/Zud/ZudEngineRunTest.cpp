// Whole-engine runs through the facade: a deterministic scene on manual ticks recorded by the
// platform's WAV sink (its audio thread pulls only as far as the test lets it), and a seeded
// stress of game-thread handle traffic against the two engine threads and the audio thread.
#include "ZudFacadeTestUtil.h"

#include "ZudClock.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace zud_engine_run_test {

namespace {

using namespace zudtest;

// Checks the engine from handle calls down to recorded samples and released objects. In runScene
// each step issues its commands, moves a fake clock on by a thirtieth of a second, runs both
// engine passes and waits until the sink has rendered the buffers due, so commands and sample
// positions line up. measure uses the same framesAfterTick mapping to turn a span of steps into
// loudness and frequency, which the first test compares with computed values. The second test
// leaves the engine its own threads, moves handles among random slots and then waits for the
// object counts to reach zero.
constexpr int kRate = 32000;
constexpr int kFramesPerBuffer = 256;
// 54 ticks at 30 per second are 1.8 s, which is 57600 frames or exactly 225 buffers.
constexpr int kTicks = 54;

// Frames rendered once tick k has run.
std::int64_t framesAfterTick(int k) {
    // Rounds down to whole buffers, because the gate counts buffers. Tick 0 gives 32000 / 30 =
    // 1066 frames, so 4 buffers or 1024 frames; tick 2 gives 3200, so 12 buffers or 3072. The
    // total is taken afresh for each k, so the rounding never adds up. For k = -1 the result is 0,
    // which lets a window start at tick 0.
    return static_cast<std::int64_t>((k + 1) * kRate / 30 / kFramesPerBuffer) * kFramesPerBuffer;
}

// The scene: a stereo tone in group 1 at full volume, then at half; a positioned mono tone
// alone; silence; a second stereo tone loaded in the background, under the master volume;
// everything stopped with a fade. Returns the recorded stereo samples of the granted frames.
std::vector<std::int16_t> runScene(const std::string& dir) {
    const std::string wavPath = dir + "/scene.wav";
    const std::string monoPath = dir + "/mono.wav";
    const std::string stereoPath = dir + "/stereo.wav";
    // Half a second lasts 15 ticks: started at tick 15, the tone runs out around tick 30, just
    // before the silence window opens at 31.
    qxtest::writeFileBytes(monoPath, zudfiles::wavPcm16(1, kRate, zudfiles::sineTone(kRate / 2, 1, kRate, 1000.0, 8000.0)));
    qxtest::writeFileBytes(stereoPath, zudfiles::wavPcm16(2, kRate, zudfiles::sineTone(kRate, 2, kRate, 300.0, 8000.0)));

    // The sink's callback holds a reference to the gate, so the gate has to live until
    // DestroyInstance has run.
    RenderGate gate;
    auto* driver = gatedWavDriver(gate, wavPath, kRate, kFramesPerBuffer);
    driver->Init();
    EXPECT_NE(driver->GetUnit(), nullptr);

    // The same clock readings in every run, so that every pass gets the same elapsed time.
    FakeClock::now() = 1000.0;
    zud::ZudEngine::SetTimeSource(&FakeClock::read);
    zud::ZudEngine* engine = zud::ZudEngine::GetInstance();
    engine->GetEngineCore()->SetOutputDriver(driver);
    // Manual ticks are chosen before Init, so that the passes run only where the loop below calls
    // them.
    engine->SetManualTicks(true);
    engine->Init();

    const std::vector<std::int16_t> toneA = zudfiles::sineTone(2 * kRate, 2, kRate, 440.0, 8000.0);
    const zud::SoundFormat formatA = format16(2, kRate, 2 * kRate);
    const zud::MemoryBufferDesc descA{toneA.data(), static_cast<std::int32_t>(toneA.size() * 2), 1};
    // The last argument puts tone A in group 1. Tone C joins the same group and the mono tone goes
    // to group 2, so the group volume set at tick 9 touches A and C but not the mono tone.
    zud::SoundDataHandle a = engine->CreateSoundData(zud::EEST_MEMORY, &descA, zud::EEDT_RAW, &formatA, 1);
    zud::SoundDataHandle b = zud::CreateSoundDataFromFile(monoPath.c_str(), zud::EEDT_WAV, zud::kSoundFileDecode, 2);
    zud::SoundDataHandle c =
        zud::CreateSoundDataFromFile(stereoPath.c_str(), zud::EEDT_WAV, zud::kSoundFileAsync | 1, 1);
    EXPECT_FALSE(a.IsInvalid());
    EXPECT_FALSE(b.IsInvalid());
    EXPECT_FALSE(c.IsInvalid());
    zud::EmitterHandle ea = engine->CreateEmitter(a, 0, nullptr);
    zud::EmitterHandle eb, ec;

    // Commands come before the passes and the grant, so what tick k changes is first heard in the
    // frames granted at tick k.
    for (int k = 0; k < kTicks; ++k) {
        switch (k) {
        case 0: engine->PlayEmitter(ea, true, 0.0f); break;
        case 9: engine->SetGroupVolume(1u << 1, 0.5f, 0.0f); break;
        case 15:
            engine->StopEmitter(ea, 0.0f);
            eb = engine->CreateEmitter(b, 0, nullptr);
            engine->SetEmitterPosition(eb, -2.0f, 0.0f, 0.0f);
            engine->PlayEmitter(eb, false, 0.0f);
            break;
        case 33:
            // Tone C was requested before the loop as an asynchronous load, so a valid emitter
            // here shows that the passes of the first 33 ticks were enough to load it.
            ec = engine->CreateEmitter(c, 0, nullptr);
            EXPECT_FALSE(ec.IsInvalid()) << "loaded by the maintenance passes";
            engine->PlayEmitter(ec, true, 0.0f);
            break;
        case 39: engine->SetMasterVolume(0.5f, 0.0f); break;
        // The 0.1 s fade takes three ticks, so it is over before the "stopped" window begins at
        // tick 50.
        case 45: engine->StopGroups(~0u, 0.1f); break;
        default: break;
        }
        FakeClock::now() += 1.0 / 30.0;
        zud::ZudEngine::UpdateTick(engine, 0);
        zud::ZudEngine::MaintenanceTick(engine, 0);
        // Grant takes the running total of buffers, not an increment, and blocks until they are
        // rendered. Without that wait, the next tick's commands could reach audio that belongs to
        // this one.
        gate.Grant(framesAfterTick(k) / kFramesPerBuffer);
    }
    EXPECT_TRUE(engine->IsEmitterDone(eb)) << "the mono tone ended by itself";
    EXPECT_TRUE(engine->IsEmitterDone(ec));
    // Without this the sink's thread could stay blocked in Render, waiting for a grant that no
    // longer comes, while the engine shuts down.
    gate.Open();
    zud::ZudEngine::DestroyInstance();
    zud::ZudEngine::SetTimeSource(nullptr);

    const std::string file = qxtest::readFileBytes(wavPath);
    const std::size_t frames = static_cast<std::size_t>(framesAfterTick(kTicks - 1));
    std::vector<std::int16_t> samples(frames * 2);
    // The file may be longer than the granted frames, since the opened gate renders silence until
    // the sink stops. Only the granted part is compared, as the length of that tail depends on
    // thread timing.
    EXPECT_GE(file.size(), 44 + samples.size() * 2);
    // Skips the 44 bytes ahead of the samples. If the file is too short nothing is copied and the
    // samples stay zero, so the read never passes its end.
    if (file.size() >= 44 + samples.size() * 2) std::memcpy(samples.data(), file.data() + 44, samples.size() * 2);
    return samples;
}

// RMS is in 16-bit sample units and frequency in Hz; both are taken over one span of ticks.
struct Window {
    double left = 0.0, right = 0.0;
    double leftHz = 0.0, rightHz = 0.0;
};

// RMS and zero-crossing frequency of both channels over the frames rendered after ticks [a, b).
Window measure(const std::vector<std::int16_t>& stereo, int a, int b) {
    // Covers what ticks a to b - 1 rendered: for 3 and 9 that is frames 3072 to 9472, or 6400
    // frames. The span must hold at least one frame, because the lengths divide below, and b must
    // not exceed kTicks, or the read would leave the recording.
    const std::size_t from = static_cast<std::size_t>(framesAfterTick(a - 1));
    const std::size_t to = static_cast<std::size_t>(framesAfterTick(b - 1));
    Window w;
    std::vector<std::int16_t> channel[2];
    for (std::size_t f = from; f < to; ++f)
        for (int ch = 0; ch < 2; ++ch) channel[ch].push_back(stereo[2 * f + ch]);
    double* rms[2] = {&w.left, &w.right};
    double* hz[2] = {&w.leftHz, &w.rightHz};
    // A sine crosses zero twice per period, hence the division by two: 176 crossings in 6400
    // frames give 176 * 32000 / 2 / 6400 = 440 Hz.
    for (int ch = 0; ch < 2; ++ch) {
        double sum = 0.0;
        for (std::int16_t s : channel[ch]) sum += double(s) * s;
        *rms[ch] = std::sqrt(sum / static_cast<double>(channel[ch].size()));
        *hz[ch] = zeroCrossings(channel[ch], 1, 0) * double(kRate) / 2.0 / static_cast<double>(channel[ch].size());
    }
    return w;
}

TEST(EngineRunTest, GoldenSceneThroughTheWavSink) {
    qxtest::TempDir dir;
    const std::vector<std::int16_t> first = runScene(dir.path().string());
    // Overwrites the first run's files in the same folder; the first recording is already in
    // memory.
    const std::vector<std::int16_t> second = runScene(dir.path().string());
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second) << "manual ticks make the run repeat sample for sample";

    // The positioned mono tone: its distance gain and pan as the mixer computes them for the
    // listener's defaults (the facade never moves the listener).
    zud::Voice3D voice;
    voice.position[0] = -2.0f;
    voice.relative = 1;
    voice.referenceDistance = 1000.0f;
    const zud::Listener listener;
    std::int32_t panLeft = 0, panRight = 0;
    zud::ComputePan(voice, listener, panLeft, panRight);
    // Gain and pan are integers in which 16384 stands for 1.0.
    const double distance = zud::ComputeDistanceGain(voice, listener) / 16384.0;
    // RMS of a sine with peak 8000, about 5657.
    const double full = 8000.0 / std::sqrt(2.0);

    // Each window ends no later than the tick of the next change and, where a sound or volume was
    // just set, starts three ticks after it. The group volume stays at half from tick 9 on, so
    // tone C is expected at 2828 and, once the master is halved too, at 1414.
    const struct {
        const char* what;
        int a, b;
        double left, right, leftHz, rightHz;
    } golden[] = {
        {"tone A at full volume", 3, 9, full, full, 440.0, 660.0},
        {"tone A, group at half", 12, 15, full / 2, full / 2, 440.0, 660.0},
        {"mono tone on the left", 18, 27, full * distance * panLeft / 16384.0, full * distance * panRight / 16384.0,
         1000.0, 1000.0},
        {"silence", 31, 33, 0.0, 0.0, 0.0, 0.0},
        {"tone C loaded in the background, group at half", 36, 39, full / 2, full / 2, 300.0, 450.0},
        {"tone C under the master at half", 42, 45, full / 4, full / 4, 300.0, 450.0},
        {"stopped", 50, kTicks, 0.0, 0.0, 0.0, 0.0},
    };
    for (const auto& g : golden) {
        SCOPED_TRACE(g.what);
        const Window w = measure(first, g.a, g.b);
        // The fixed 2.0 keeps a usable tolerance where the expected level is zero and the relative
        // part vanishes.
        EXPECT_NEAR(w.left, g.left, 0.04 * g.left + 2.0);
        EXPECT_NEAR(w.right, g.right, 0.04 * g.right + 2.0);
        if (g.leftHz > 0.0) EXPECT_NEAR(w.leftHz, g.leftHz, 0.03 * g.leftHz);
        // Skips the frequency of a right channel that the pan leaves at an RMS of 200 or less.
        if (g.rightHz > 0.0 && g.right > 200.0) EXPECT_NEAR(w.rightHz, g.rightHz, 0.03 * g.rightHz);
    }
    EXPECT_GT(panLeft, panRight) << "the mono tone sits on the left";
}

// Game-thread traffic of handles against the engine threads and the audio thread.
TEST(EngineRunTest, SeededHandleTrafficAgainstTheEngineThreads) {
    const platform::audio::SinkConfig saved = zud::RemoteIODriver::GetSinkConfig();
    platform::audio::SinkConfig config;
    config.backend = "null";
    config.realTime = true;
    config.format.sampleRate = 44100;
    config.format.framesPerBuffer = 256;
    // The sink configuration is shared beyond this engine instance, so the previous one is saved
    // above and put back at the end.
    zud::RemoteIODriver::SetSinkConfig(config);
    zud::ZudEngine* engine = zud::ZudEngine::GetInstance();
    engine->Init();
    ASSERT_TRUE(engine->HasThreads());

    // A fixed seed repeats the choice of operations, but not how the threads interleave with them.
    const unsigned seed = 9401u;
    std::mt19937 random(seed);
    // Gives 0 to n - 1; n must not be zero.
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<std::vector<std::int16_t>> tones;
    for (int i = 0; i < 4; ++i) tones.push_back(zudfiles::sineTone(800 + 600 * i, 1 + i % 2, 22050, 200.0 + 100 * i, 6000.0));
    std::vector<zud::SoundDataHandle> sounds(8);
    // The slots start as empty handles, so many calls below also run on handles that refer to
    // nothing.
    std::vector<zud::EmitterHandle> emitters(24);
    zud::EmitterHandle listed[6];

    // A fixed number of operations, with a pause every eighth so the engine threads run between
    // them whatever the machine's load.
    constexpr int OPERATIONS = 1200;
    for (int operations = 1; operations <= OPERATIONS; ++operations) {
        zud::SoundDataHandle& s = sounds[pick(sounds.size())];
        zud::EmitterHandle& e = emitters[pick(emitters.size())];
        switch (pick(12)) {
        case 0:
        case 1: {
            const std::size_t t = pick(tones.size());
            // Must match the channel count used when the tones were made: odd indexes are stereo.
            // Tone 1 has 2800 samples, so 1400 frames.
            const int channels = 1 + static_cast<int>(t % 2);
            const zud::SoundFormat format = format16(channels, 22050, static_cast<int>(tones[t].size()) / channels);
            const zud::MemoryBufferDesc desc{tones[t].data(), static_cast<std::int32_t>(tones[t].size() * 2), 1};
            s = random() % 2 ? engine->CreateSoundData(0, &desc, zud::EEDT_RAW, &format, static_cast<std::int32_t>(pick(4)))
                             : engine->CreateSoundDataAsync(0, &desc, zud::EEDT_RAW, &format,
                                                            static_cast<std::int32_t>(pick(4)),
                                                            static_cast<std::uint16_t>(pick(4)));
            break;
        }
        // The result replaces the handle it was made from, so this slot gives up its old
        // reference.
        case 2: s = random() % 2 ? engine->LoadSoundDataToMemory(s) : engine->DecodeSoundDataToMemory(s); break;
        case 3: s = zud::SoundDataHandle(); break;
        case 4:
        case 5:
            e = random() % 2 ? engine->CreateEmitter(s, static_cast<std::int32_t>(pick(10)), nullptr)
                             : engine->CreateEmitterImmediate(s, 0, nullptr);
            break;
        case 6:
            switch (pick(4)) {
            case 0: engine->PlayEmitter(e, random() % 3 == 0, 0.01f * static_cast<float>(pick(5))); break;
            case 1: engine->StopEmitter(e, 0.01f * static_cast<float>(pick(5))); break;
            case 2: engine->PauseEmitter(e, 0.0f); break;
            default: engine->ResumeEmitter(e, 0.02f); break;
            }
            break;
        // Copying makes two slots share one emitter, so dropping one of them must not end the
        // other's use of it.
        case 7: e = emitters[pick(emitters.size())]; break;
        case 8: e = zud::EmitterHandle(); break;
        case 9: engine->GetSoundDataEmitters(s, listed, 6); break;
        case 10:
            engine->SetEmitterPitch(e, 0.5f + 0.25f * static_cast<float>(pick(6)), 0.05f);
            engine->SetEmitterPosition(e, static_cast<float>(pick(20)) - 10.0f, 0.0f, -1.0f);
            // Picks -1 to 32, so both ends fall outside the groups 0 to 31 that a 32-bit group
            // mask can name.
            engine->SetEmitterGroup(e, static_cast<std::int32_t>(pick(34)) - 1);
            engine->IsEmitterDone(e);
            engine->IsSoundDataReady(s);
            break;
        default:
            engine->SetGroupVolume(1u << pick(4), 0.1f * static_cast<float>(pick(11)), 0.05f);
            if (random() % 5 == 0) engine->PauseGroups(1u << pick(4), 0.02f);
            if (random() % 5 == 0) engine->ResumeGroups(~0u, 0.02f);
            break;
        }
        if (operations % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    engine->StopGroups(~0u, 0.0f);
    // The listed handles keep their emitters in use just as the slots do, so all three sets must
    // be emptied before the counts can reach zero.
    for (auto& h : listed) h = zud::EmitterHandle();
    emitters.clear();
    sounds.clear();
    zud::EngineCore* core = engine->GetEngineCore();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Objects are released by the engine threads some time after the last handle goes, so the
    // counts are polled. The deadline turns a leaked reference into a failed check below instead
    // of an endless wait.
    while ((core->GetEmitterCount() > 0 || core->GetSoundDataCount() > 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(core->GetEmitterCount(), 0u) << "seed " << seed;
    EXPECT_EQ(core->GetSoundDataCount(), 0u) << "seed " << seed;
    zud::ZudEngine::DestroyInstance();
    zud::RemoteIODriver::SetSinkConfig(saved);
}

} // namespace

}  // namespace zud_engine_run_test
