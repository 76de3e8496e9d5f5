// The engine core's audio session: interruptions with their watchdog, suspension, the
// elapsed-time clamp, and ducking of the game's music while the system player plays.
#include "ZudIPodTestUtil.h"

#include "platform/audio/DeviceInterruptions.h"

#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace zud_engine_core_ipod_test {

namespace {

using namespace zudtest;
namespace pa = platform::audio;
namespace pm = platform::media;

// Starts each interruption test from the same state: one looping and one plain emitter, both
// playing, on a running driver. The pair shows which restart path was taken, since a restart at
// the end of an interruption drops the plain emitter and one by the watchdog keeps it.
class InterruptionTest : public IPodEngineTest {
protected:
    void SetUp() override {
        IPodEngineTest::SetUp();
        m_loop = constantSound(0);
        m_once = constantSound(0);
        m_loopEmitter = m_engine->CreateEmitter(m_loop, 0, nullptr);
        m_onceEmitter = m_engine->CreateEmitter(m_once, 0, nullptr);
        m_engine->PlayEmitter(m_loopEmitter, true, 0.0f);
        m_engine->PlayEmitter(m_onceEmitter, false, 0.0f);
        update(0.05f, 2);
        ASSERT_TRUE(m_driver->IsRunning());
        ASSERT_TRUE(m_engine->IsEmitterPlaying(m_onceEmitter));
    }
    // Reads the factor straight from the emitter object behind the handle. The cast isn't checked,
    // so the handle must be one of an emitter that still exists.
    float gainFactor(const zud::EmitterHandle& h) { return object<zud::Emitter>(h)->m_gainFactor; }
    template <typename T>
    static T* object(const zud::Handle& h) {
        return static_cast<T*>(h.GetObject());
    }
    bool running() { return m_driver->IsRunning(); }

    pa::ScriptedInterruptionSource m_call;
    zud::SoundDataHandle m_loop, m_once;
    zud::EmitterHandle m_loopEmitter, m_onceEmitter;
};

TEST_F(InterruptionTest, SessionIsSetUpAmbientAndActive) {
    EXPECT_EQ(pa::AudioSession::instance().category(), zud::kAmbientAudioCategory);
    EXPECT_EQ(zud::kAmbientAudioCategory, 0x616D6269u);
    EXPECT_TRUE(pa::AudioSession::instance().isActive());
}

// The order matters: Resume comes before the end, so the end itself restarts the output. A count
// above 0 means that interruptions are open, and the flag tells whether one began since the last
// Resume.
TEST_F(InterruptionTest, EndAfterResumeRestartsAtOnceAndCutsNonLoopingEmitters) {
    m_call.begin();
    EXPECT_FALSE(running());
    EXPECT_FALSE(pa::AudioSession::instance().isActive());
    EXPECT_EQ(m_core->GetInterruptionCount(), 1);
    EXPECT_TRUE(m_core->IsBegunSinceResume());
    // While interrupted the passes only wait: fades stand still.
    m_engine->SetGroupVolume(1u << 5, 0.0f, 1.0f);
    update(0.1f, 3);
    // The fade lasts 1 s, so 0.3 s of normal passes would have brought the level to about 0.7.
    EXPECT_FLOAT_EQ(m_core->GetGroupLevel(5), 1.0f);

    m_engine->Resume();
    EXPECT_FALSE(m_core->IsBegunSinceResume());
    m_call.end();
    EXPECT_TRUE(running());
    EXPECT_TRUE(pa::AudioSession::instance().isActive());
    EXPECT_EQ(m_core->GetInterruptionCount(), 0);
    // The restart comes in silently: the master level and the gain factors drop to 0 so that sound
    // can fade in. The looping emitter survives this, the plain one is ended.
    EXPECT_FLOAT_EQ(m_core->GetMasterLevel(), 0.0f);
    EXPECT_FLOAT_EQ(gainFactor(m_loopEmitter), 0.0f);
    EXPECT_FLOAT_EQ(gainFactor(m_onceEmitter), 0.0f);
    EXPECT_TRUE(m_engine->IsEmitterPlaying(m_loopEmitter));
    EXPECT_FALSE(m_engine->IsEmitterPlaying(m_onceEmitter));

    // The master fades back in over 0.5 s.
    update(0.1f, 6);
    // Six passes of 0.1 s make 0.6 s, past the end of the fade.
    EXPECT_FLOAT_EQ(m_core->GetMasterLevel(), 1.0f);
    EXPECT_TRUE(m_engine->IsEmitterPlaying(m_loopEmitter));
}

TEST_F(InterruptionTest, EndWithoutResumeLeavesTheRestartToTheWatchdog) {
    m_call.begin();
    m_call.end();
    // -1 isn't a number of interruptions: it marks that all have ended but the restart is still
    // owed, because no Resume came first.
    EXPECT_EQ(m_core->GetInterruptionCount(), -1);
    EXPECT_FALSE(running());
    // 14 passes give 1.4 s, just short of the limit; the 6 that follow bring it to 2.0 s. The time
    // is counted from update calls, not from a clock.
    update(0.1f, 14);
    EXPECT_FALSE(running()) << "restarted before about 1.5 s of update time";
    update(0.1f, 6);
    EXPECT_TRUE(running());
    EXPECT_TRUE(pa::AudioSession::instance().isActive());
    EXPECT_EQ(m_core->GetInterruptionCount(), 0);
    // The emitters were not touched.
    EXPECT_FLOAT_EQ(gainFactor(m_onceEmitter), 1.0f);
    // The plain emitter goes on playing, in contrast to a restart made directly by the end.
    EXPECT_TRUE(m_engine->IsEmitterPlaying(m_onceEmitter));
    // The passes run normally again.
    m_engine->SetGroupVolume(1u << 5, 0.0f, 0.1f);
    update(0.1f, 2);
    EXPECT_FLOAT_EQ(m_core->GetGroupLevel(5), 0.0f);
}

TEST_F(InterruptionTest, WatchdogWaitsWhileNoResumeFollowedTheBeginning) {
    m_call.begin();
    // 4 s of passes are well beyond the watchdog's limit, so it is the absent Resume that holds it
    // back, not the time.
    update(0.1f, 40);
    EXPECT_FALSE(running());
    // A Resume without the end: the watchdog restarts the output by itself.
    m_engine->Resume();
    update(0.1f, 20);
    EXPECT_TRUE(running());
    EXPECT_EQ(m_core->GetInterruptionCount(), 0);
}

TEST_F(InterruptionTest, TwoBeginningsNeedTwoEnds) {
    m_call.begin();
    m_call.begin();
    m_engine->Resume();
    EXPECT_EQ(m_core->GetInterruptionCount(), 2);
    m_call.end();
    EXPECT_FALSE(running());
    // The first end only lowers the count. The output may return once each beginning has been
    // matched, here at the second end.
    EXPECT_EQ(m_core->GetInterruptionCount(), 1);
    m_call.end();
    EXPECT_TRUE(running());
    EXPECT_EQ(m_core->GetInterruptionCount(), 0);
    // An end too many changes nothing.
    m_call.end();
    // With nothing open the count stays at 0. Falling to -1 would wrongly mark a restart as owed.
    EXPECT_EQ(m_core->GetInterruptionCount(), 0);
    EXPECT_TRUE(running());
}

TEST_F(InterruptionTest, BeginningWhileTheWatchdogOwesARestartIsEndedNormally) {
    m_call.begin();
    m_call.end(); // before any Resume: the restart is left to the watchdog
    m_call.begin();
    // The new beginning replaces the -1 by 1 instead of adding to it. A sum of 0 would look like
    // no interruption while the output is stopped.
    EXPECT_EQ(m_core->GetInterruptionCount(), 1);
    m_engine->Resume();
    m_call.end();
    EXPECT_TRUE(running());
    EXPECT_EQ(m_core->GetInterruptionCount(), 0);
    update(0.05f, 2);
    EXPECT_TRUE(running());
}

TEST_F(InterruptionTest, UpdateWhileSuspendedDoesNothingNotEvenTheWatchdog) {
    m_call.begin();
    m_engine->Resume();
    m_engine->Suspend();
    EXPECT_TRUE(m_engine->IsSuspended());
    // Resume has already armed the watchdog, so only the suspension can keep these 4 s from
    // restarting the output. After the second Resume, 2 s are enough.
    update(0.1f, 40);
    EXPECT_FALSE(running());
    m_engine->Resume();
    EXPECT_FALSE(m_engine->IsSuspended());
    update(0.1f, 20);
    EXPECT_TRUE(running());
}

TEST_F(InterruptionTest, MaintenancePassIsHeldWhileInterrupted) {
    m_call.begin();
    const zud::SoundDataHandle later = constantSound(0);
    // The count is taken after the sound is created, so an equal count afterwards shows that the
    // pass itself changed nothing. The new handle must stay valid although its maintenance is put
    // off.
    const std::size_t before = m_core->GetSoundDataCount();
    m_core->UpdateSources();
    EXPECT_EQ(m_core->GetSoundDataCount(), before);
    EXPECT_TRUE(m_engine->IsSoundDataValid(later));
}

class CoreTest : public IPodEngineTest {};

TEST_F(CoreTest, ElapsedTimeIsClampedToATenth) {
    m_engine->SetGroupVolume(1u << 3, 0.0f, 1.0f);
    update(0.25f);
    // The pass of 0.25 s counts as 0.1 s. The expected value divides by 1.001 for a fade of 1 s,
    // so the level is about 0.9001. The negative time that follows counts as 0 and leaves it
    // there.
    EXPECT_NEAR(m_core->GetGroupLevel(3), 1.0f - 0.1f / 1.001f, 1e-4f);
    update(-1.0f);
    EXPECT_NEAR(m_core->GetGroupLevel(3), 1.0f - 0.1f / 1.001f, 1e-4f);
}

// Suspensions are counted, and the music bridge follows the same count, so only the Resume that
// matches the first Suspend wakes both. A Resume too many mustn't go below 0, or it would cancel
// the next Suspend.
TEST_F(CoreTest, SuspensionNestsAndResumeWithoutSuspendChangesNothing) {
    m_engine->Resume();
    EXPECT_EQ(m_core->GetSuspendCount(), 0);
    EXPECT_EQ(m_core->GetMusicSuspendCount(), 0);
    m_engine->Suspend();
    m_engine->Suspend();
    EXPECT_EQ(m_core->GetSuspendCount(), 2);
    EXPECT_EQ(m_core->GetMusicSuspendCount(), 2);
    EXPECT_TRUE(m_bridge->IsSuspended());
    // The unit keeps running: suspension only fades the output out.
    EXPECT_TRUE(m_driver->IsRunning());
    m_engine->Resume();
    EXPECT_TRUE(m_engine->IsSuspended());
    EXPECT_TRUE(m_bridge->IsSuspended());
    m_engine->Resume();
    EXPECT_FALSE(m_engine->IsSuspended());
    EXPECT_FALSE(m_bridge->IsSuspended());
}

// Only 0, 2 and 3 mean that the player is not playing. The other values tried, including -1 and 7,
// count as playing.
TEST_F(CoreTest, StateFunctionRecordsWhetherTheSystemPlayerPlays) {
    const struct {
        std::int32_t state;
        bool playing;
    } cases[] = {{1, true}, {-1, true}, {0, false}, {4, true}, {2, false}, {5, true}, {7, true}, {3, false}};
    for (const auto& c : cases) {
        m_core->OnSystemPlayerState(c.state);
        EXPECT_EQ(m_core->IsSystemPlayerPlaying(), c.playing) << "state " << c.state;
    }
}

// Group 1 carries a constant tone; the output is pulled through the audio unit.
class DuckingTest : public IPodEngineTest {
protected:
    void SetUp() override {
        IPodEngineTest::SetUp();
        // The argument is a bit mask, not a group number: 2 is 1 << 1, so only group 1 is ducked.
        m_engine->SetIPodDuckGroups(2);
        m_engine->SetIPodStateCallback([this](std::int32_t state) { m_states.push_back(state); });
        m_sound = constantSound(1, 64000);
        m_emitter = m_engine->CreateEmitter(m_sound, 0, nullptr);
        m_engine->PlayEmitter(m_emitter, true, 0.0f);
        update(1.0f / 30.0f, 3);
        // The tone measures about 8000 at full volume, so this makes sure that it is heard before
        // a test looks for its absence.
        ASSERT_GT(level(), 7000.0);
        auto song = std::make_shared<pm::MediaItem>();
        song->title = "Night Drive";
        library()->setContent({song}, {});
    }
    // Mean absolute sample of the last 256 frames of one more pass's worth of output.
    double level() {
        // Measuring also moves the engine on by 1/30 s, so a call in the middle of a fade changes
        // the levels checked after it.
        update(1.0f / 30.0f);
        const std::vector<std::int16_t> out = m_script.last->pull(1024);
        double sum = 0.0;
        // 1024 stereo frames are 2048 samples, and the last 512 of them are 256 frames. The first
        // part of the pull is ignored, so a level change at its start weighs nothing.
        for (std::size_t i = out.size() - 512; i < out.size(); ++i) sum += std::abs(static_cast<double>(out[i]));
        return sum / 512.0;
    }
    // The player's notifications reach the core through the bridge's passes.
    void systemPlayer(pm::PlaybackState state) {
        player()->setNowPlaying(std::make_shared<pm::MediaItem>());
        player()->setState(state);
        dispatch(3);
    }

    std::vector<std::int32_t> m_states;
    zud::SoundDataHandle m_sound;
    zud::EmitterHandle m_emitter;
};

TEST_F(DuckingTest, SystemPlayerStartingFadesTheDuckGroupsOutAndStoppingRestoresThem) {
    // Group 4 lies outside the mask and has a volume other than 1, so an unwanted fade or a
    // restore to full volume would both show.
    m_engine->SetGroupVolume(1u << 4, 0.3f, 0.0f);
    systemPlayer(pm::kStatePlaying);
    EXPECT_TRUE(m_core->IsSystemPlayerPlaying());
    // The clamp turns 0.25 s into 0.1 s, a fifth of the fade, so the level falls from 1 to about
    // 0.8.
    update(0.25f);
    EXPECT_TRUE(m_core->IsGameMusicDucked());
    EXPECT_EQ(m_states, std::vector<std::int32_t>{0});
    EXPECT_NEAR(m_core->GetGroupLevel(1), 0.8f, 0.01f); // 0.1 s of a 0.5 s fade
    update(0.1f, 4);
    EXPECT_LT(m_core->GetGroupLevel(1), 0.01f);
    EXPECT_LT(level(), 50.0);
    EXPECT_FLOAT_EQ(m_core->GetGroupLevel(4), 0.3f) << "only the duck groups fade";
    // The saved volume keeps what the game asked for while the level falls, and the fade back
    // returns to it.
    EXPECT_FLOAT_EQ(m_core->GetSavedVolume(1), 1.0f);
    EXPECT_FLOAT_EQ(m_core->GetSavedVolume(4), 0.3f);

    systemPlayer(pm::kStateStopped);
    update(0.1f, 6);
    EXPECT_FALSE(m_core->IsGameMusicDucked());
    // The callback gets 0 when the ducking starts and 2 when it is lifted, one call for each
    // change.
    EXPECT_EQ(m_states, (std::vector<std::int32_t>{0, 2}));
    EXPECT_FLOAT_EQ(m_core->GetGroupLevel(1), 1.0f);
    EXPECT_FLOAT_EQ(m_core->GetGroupLevel(4), 0.3f);
    EXPECT_GT(level(), 7000.0);
}

TEST_F(DuckingTest, RaisingADuckGroupWhileDuckedPausesTheSystemPlayer) {
    systemPlayer(pm::kStatePlaying);
    update(0.1f, 6);
    ASSERT_TRUE(m_core->IsGameMusicDucked());

    // The first argument is again a mask, so this raises group 1. While ducked, the new volume is
    // only saved and a pause is queued; the group itself must stay silent until the system player
    // has really stopped.
    m_engine->SetGroupVolume(2, 0.8f, 0.0f);
    ASSERT_FALSE(queuedIds().empty());
    EXPECT_EQ(queuedIds().back(), zud::kIPodPause);
    // No dispatch has run yet, so the pause is still waiting and this pass must keep the group at
    // 0.
    update(0.1f);
    EXPECT_FLOAT_EQ(m_core->GetGroupVolume(1), 0.0f);
    EXPECT_LT(level(), 50.0);
    EXPECT_FLOAT_EQ(m_core->GetSavedVolume(1), 0.8f);

    dispatch(3); // Pause, then the state news it causes
    EXPECT_EQ(player()->playbackState(), pm::kStatePaused);
    EXPECT_FALSE(m_core->IsSystemPlayerPlaying());
    update(0.1f, 6);
    // The fade returns to the 0.8 set during the ducking, not to the earlier 1.0, so the output
    // measures about 0.8 * 8000 = 6400.
    EXPECT_FLOAT_EQ(m_core->GetGroupLevel(1), 0.8f);
    EXPECT_NEAR(level(), 0.8 * 8000.0, 200.0);
    EXPECT_EQ(m_states, (std::vector<std::int32_t>{0, 2}));
}

TEST_F(DuckingTest, LoweringOrOtherGroupsNeverPauseTheSystemPlayer) {
    // Neither call asks for audible music in a duck group: the first sets group 1 to 0, the second
    // raises group 3, which isn't in the mask.
    m_engine->SetGroupVolume(2, 0.0f, 0.0f);
    m_engine->SetGroupVolume(1u << 3, 1.0f, 0.0f);
    for (std::int32_t id : queuedIds()) EXPECT_NE(id, zud::kIPodPause);
}

// The same heard through the WAV sink: its thread renders exactly the buffers of each pass.
class RecordedDuckingTest : public IPodEngineTest {
protected:
    static constexpr int kRate = 32000;
    static constexpr int kFrames = 256;

    // Replaces the scripted driver by one that writes a file and renders only as many buffers as
    // the gate allows, which ties the recording to update passes instead of real time.
    zud::RemoteIODriver* makeDriver() override {
        m_path = m_dir.file("ducking.wav");
        return gatedWavDriver(m_gate, m_path, kRate, kFrames);
    }
    void TearDown() override {
        // The gate opens before the engine is torn down, so that the render thread isn't left
        // waiting for a grant during the shutdown.
        m_gate.Open();
        IPodEngineTest::TearDown();
    }
    // Frames rendered in total once tick k is done, cut to whole buffers. Tick 0 gives 32000 / 30
    // = 1066, or 4 buffers of 256 and so 1024 frames; tick -1 gives 0. Working from the total
    // keeps the rounding from adding up.
    static std::int64_t framesAfterTick(int k) {
        return static_cast<std::int64_t>((k + 1) * kRate / 30 / kFrames) * kFrames;
    }
    void tick(int k) {
        update(1.0f / 30.0f);
        // The gate is handed the running total of buffers, not the share of this tick.
        m_gate.Grant(framesAfterTick(k) / kFrames);
    }
    // Mean absolute sample over the frames rendered after ticks [a, b).
    static double level(const std::vector<std::int16_t>& stereo, int a, int b) {
        // Ticks 4 to 9, for example, cover frames 4096 to 10496. The factor 2 turns frames into
        // interleaved stereo samples.
        const std::size_t from = static_cast<std::size_t>(framesAfterTick(a - 1)) * 2;
        const std::size_t to = static_cast<std::size_t>(framesAfterTick(b - 1)) * 2;
        double sum = 0.0;
        for (std::size_t i = from; i < to; ++i) sum += std::abs(static_cast<double>(stereo[i]));
        return sum / static_cast<double>(to - from);
    }

    qxtest::TempDir m_dir;
    std::string m_path;
    RenderGate m_gate;
};

TEST_F(RecordedDuckingTest, GameMusicFadesOutWhileTheSystemPlayerPlays) {
    m_engine->SetIPodDuckGroups(2);
    std::vector<std::int32_t> states;
    m_engine->SetIPodStateCallback([&](std::int32_t state) { states.push_back(state); });
    const zud::SoundDataHandle tone = constantSound(1, 64000);
    const zud::EmitterHandle emitter = m_engine->CreateEmitter(tone, 0, nullptr);
    m_engine->PlayEmitter(emitter, true, 0.0f);
    player()->setNowPlaying(std::make_shared<pm::MediaItem>());
    constexpr int kTicks = 75;
    for (int k = 0; k < kTicks; ++k) {
        if (k == 10) player()->setState(pm::kStatePlaying);
        if (k == 40) player()->setState(pm::kStateStopped);
        // The player's news is dispatched before the pass, so a change set at tick k can already
        // reach the core in that tick.
        dispatch();
        tick(k);
    }
    m_gate.Open();
    // The engine has to be gone before the file is read, so that its driver has finished writing.
    zud::ZudEngineIPod::DestroyInstance();
    EXPECT_EQ(states, (std::vector<std::int32_t>{0, 2}));

    const std::string file = qxtest::readFileBytes(m_path);
    std::vector<std::int16_t> stereo(static_cast<std::size_t>(framesAfterTick(kTicks - 1)) * 2);
    // 44 bytes of WAV header come before the samples. The file may be longer than the ticks need,
    // since the opened gate lets rendering run on until the shutdown.
    ASSERT_GE(file.size(), 44 + stereo.size() * 2);
    std::memcpy(stereo.data(), file.data() + 44, stereo.size() * 2);
    EXPECT_NEAR(level(stereo, 4, 10), 8000.0, 300.0) << "before the system player starts";
    // A fade of 0.5 s takes 15 ticks. These three lie well inside it, so the level must be between
    // full and silent, which rules out a sudden cut.
    const double fading = level(stereo, 17, 20);
    EXPECT_GT(fading, 1000.0);
    EXPECT_LT(fading, 7000.0);
    EXPECT_LT(level(stereo, 30, 40), 50.0) << "silent within about 0.5 s";
    EXPECT_NEAR(level(stereo, 60, 75), 8000.0, 300.0) << "restored after it stops";
}

// The SDL mapping, with SDL's dummy audio driver and events pushed into SDL's queue.
class SdlInterruptionTest : public IPodEngineTest {
protected:
    void SetUp() override {
        IPodEngineTest::SetUp();
        // SDL picks its audio driver while the subsystem starts, so the variable must be set
        // before that.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        // Starting SDL audio can queue device-added events for the devices it finds. They are
        // dropped here so that pump sees only what a test pushes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS);
        unsetenv("SDL_AUDIODRIVER");
        IPodEngineTest::TearDown();
    }
    static void push(Uint32 type, Uint32 which, Uint8 capture) {
        SDL_Event e{};
        e.type = type;
        e.adevice.type = type;
        e.adevice.which = which;
        e.adevice.iscapture = capture;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
};

TEST_F(SdlInterruptionTest, DeviceLossAndReturnBecomeAnInterruption) {
    pa::SdlInterruptionSource source;
    // Only the loss of output device 2 may count. The two events pushed first differ from that in
    // one point each, the device number or the capture flag.
    source.watchDevice(2);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    SDL_PushEvent(&key);
    push(SDL_AUDIODEVICEREMOVED, 5, 0); // another device
    push(SDL_AUDIODEVICEREMOVED, 2, 1); // a capture device
    EXPECT_EQ(source.pump(), 0);
    EXPECT_TRUE(m_driver->IsRunning());

    push(SDL_AUDIODEVICEREMOVED, 2, 0);
    push(SDL_AUDIODEVICEREMOVED, 2, 0);
    // The second removal finds the source already interrupted, so pump reports one change and the
    // core counts one beginning.
    EXPECT_EQ(source.pump(), 1);
    EXPECT_TRUE(source.interrupted());
    EXPECT_EQ(m_core->GetInterruptionCount(), 1);
    EXPECT_FALSE(m_driver->IsRunning());

    // Resume comes before the device returns, so the end can restart the output at once, without
    // the watchdog.
    m_engine->Resume();
    push(SDL_AUDIODEVICEADDED, 0, 1); // a microphone is no output
    // For an added device SDL gives an index, not the number of an opened device, so it can't be
    // compared with 2: any output that appears ends the interruption.
    push(SDL_AUDIODEVICEADDED, 0, 0);
    EXPECT_EQ(source.pump(), 1);
    EXPECT_FALSE(source.interrupted());
    EXPECT_EQ(m_core->GetInterruptionCount(), 0);
    EXPECT_TRUE(m_driver->IsRunning());

    // The input layer's events stay in the queue.
    SDL_Event left{};
    // The key event pushed at the start must still be there after two calls of pump, which may
    // take only audio device events from the shared queue.
    ASSERT_EQ(SDL_PeepEvents(&left, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1);
}

TEST_F(SdlInterruptionTest, DeviceAddedWithoutALossIsNoEnd) {
    pa::SdlInterruptionSource source;
    push(SDL_AUDIODEVICEADDED, 0, 0);
    // Without an earlier loss there is nothing to end, so the event is not reported and the core's
    // count stays at 0.
    EXPECT_EQ(source.pump(), 0);
    EXPECT_EQ(m_core->GetInterruptionCount(), 0);
}

} // namespace

} // namespace zud_engine_core_ipod_test
