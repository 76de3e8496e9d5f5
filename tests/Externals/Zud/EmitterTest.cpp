// The engine core: emitters from creation to destruction, their fades, groups, the master
// volume, suspension, priority banks and the update pass, rendered through the driver.
#include "ZudMixerTestUtil.h"

#include "ZudFileWriters.h"
#include "ZudDecoderRaw.h"
#include "ZudDecoderWav.h"

#include "ZudClock.h"
#include "ZudOutputDriver.h"
#include "ZudThread.h"

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace emitter_test {

namespace {

using zudtest::format16;

// Cursors without any sound: the format is zero.
class ZeroDecoder : public zud::Decoder {
public:
    class Cursor : public zud::DecoderCursor {
    public:
        using zud::DecoderCursor::DecoderCursor;
        // Zero bytes, no playing state and a refused seek together give the engine a cursor that
        // exists but can never be set up for playback.
        std::int32_t Decode(void*, std::int32_t) override { return 0; }
        bool IsPlaying() override { return false; }
        int SeekToSample(std::int32_t) override { return -1; }
    };
    zud::DecoderCursor* CreateCursor(zud::InputStream* stream) override { return new Cursor(this, stream); }
    std::int32_t GetType() override { return zud::EDT_RAW; }
};

// Each test gets its own core on a driver whose audio unit is scripted. No thread runs here:
// update() is one engine pass and render() one pull by the audio side, so the tests can count
// passes and frames exactly.
class EngineCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_core = new zud::EngineCore();
        // The driver is made over the script's unit and installed before the core's Init. Without
        // one Init supplies its own, as the threaded test at the end relies on, and render() would
        // then have no scripted unit to pull from.
        m_driver = new zud::RemoteIODriver(zudtest::manualFactory(m_script));
        m_driver->Init();
        m_core->SetOutputDriver(m_driver);
        m_core->Init();
    }
    // The core takes the driver with it, so the driver is not deleted here. A test that destroys
    // the core itself must set m_core to null, which makes this delete do nothing.
    void TearDown() override { delete m_core; }

    // Builds a sound at 32000 Hz and hands it to the core at once; the returned pointer is for
    // inspection and the tests never delete it. With direct set, the decoder gives out pointers
    // into the samples instead of filling buffers.
    zud::SoundData* sound(int channels, std::vector<std::int16_t> samples, std::int32_t group = 0, bool direct = false) {
        zud::SoundData* data = zudtest::patternSound(format16(channels, 32000), std::move(samples), group, direct);
        m_core->AddNewSoundData(data);
        return data;
    }
    // Two seconds of a constant level.
    zud::SoundData* longSound(int channels = 2, std::int16_t level = 10000, std::int32_t group = 0) {
        return sound(channels, zudtest::constantSamples(64000, channels, level), group);
    }
    // The emitter comes back holding one reference for its creator. It is retired by an update
    // pass only after Release(), so a test that wants to see it disappear must release it first.
    zud::Emitter* emitter(zud::SoundData* data, std::int32_t priority = 0) {
        zud::Emitter* e = m_core->CreateEmitter(data, priority, nullptr);
        EXPECT_NE(e, nullptr);
        return e;
    }
    void update(float dt = 0.033f) { m_core->Update(dt); }
    std::vector<std::int16_t> render(int frames) { return m_script.last->pull(frames); }
    // Looks the id up under the shared table lock. Going through the id is the way to ask about an
    // emitter that may be gone, since its pointer must not be touched after the pass that destroys
    // it.
    zud::Emitter* find(std::uint64_t id) {
        m_core->GetEmitterTableLock().LockShared();
        zud::Emitter* found = m_core->FindEmitter(id);
        m_core->GetEmitterTableLock().UnlockShared();
        return found;
    }
    // The cast holds only for sounds made by sound() or longSound() with their decoder left in
    // place. The result is null until the emitter has been set up.
    zudtest::PatternCursor* cursor(zud::Emitter* e) { return static_cast<zudtest::PatternCursor*>(e->m_cursor); }

    // Must outlive the driver, whose unit it describes; TearDown deletes the core before the
    // fixture's members go. Its last pointer is the current unit, and becomes null when that unit
    // is destroyed.
    zudtest::UnitScript m_script;
    zud::EngineCore* m_core = nullptr;
    zud::RemoteIODriver* m_driver = nullptr;
};

TEST_F(EngineCoreTest, StartsWithOneAcceptAllBankAndFullVolumes) {
    EXPECT_EQ(zud::EngineCore::GetInstance(), m_core);
    EXPECT_EQ(m_core->GetBanks().GetCount(), 1);
    EXPECT_FLOAT_EQ(m_core->GetMasterLevel(), 1.0f);
    for (int g = 0; g < zud::kGroupCount; ++g) EXPECT_FLOAT_EQ(m_core->GetGroupVolume(g), 1.0f);
    EXPECT_FALSE(m_core->IsSuspended());
    EXPECT_EQ(m_core->GetOutputDriver(), m_driver);
}

TEST_F(EngineCoreTest, PlayingSetsUpTheCursorAndFeedsOneBufferPerPass) {
    zud::Emitter* e = emitter(longSound());
    EXPECT_EQ(e->m_usageCount, 1) << "the creator's reference";
    // CreateEmitter only prepares the emitter. The cursor and buffers are made in the first update
    // pass, so both must still be missing here.
    EXPECT_TRUE(e->m_needsSetup);
    EXPECT_EQ(e->m_cursor, nullptr);
    m_core->PlayEmitter(e, false, 0.0f);
    update();
    EXPECT_FALSE(e->m_needsSetup);
    ASSERT_NE(e->m_cursor, nullptr);
    // A quarter second per buffer, queue length + 1 buffers.
    EXPECT_EQ(e->m_bufferSize, 32000);
    // A quarter second is 8000 frames of 2 channels and 2 bytes, so 32000 bytes. Three buffers can
    // wait in the queue while one more is free to be filled.
    EXPECT_EQ(e->m_bufferCount, 4);
    EXPECT_EQ(e->m_state, zud::EES_PLAYING);
    EXPECT_TRUE(m_core->IsEmitterPlaying(e));
    EXPECT_FALSE(m_core->IsEmitterDone(e));
    // The position counts frames: 8000 per pass, so 24000 after three passes, when the queue is
    // full and the fourth pass decodes nothing.
    EXPECT_EQ(cursor(e)->m_position, 8000);
    update();
    update();
    EXPECT_EQ(cursor(e)->m_position, 24000);
    EXPECT_FALSE(e->m_voice->HasFreeSlot());
    update();
    EXPECT_EQ(cursor(e)->m_position, 24000) << "nothing more while the queue is full";

    const auto out = render(64);
    // Samples are interleaved, so index 2 is the left sample of frame 1 and index 127 the right
    // sample of frame 63. Frame 0 is not checked because the output comes one frame late.
    EXPECT_EQ(out[2], 10000);
    EXPECT_EQ(out[127], 10000);
}

TEST_F(EngineCoreTest, NonLoopingSoundEndsByItselfAndGoesWithItsLastReference) {
    // 1000 frames fit in a single 8000 frame buffer, so one pass takes the whole sound and the
    // 2000 frames rendered below are sure to drain it.
    zud::SoundData* data = sound(2, zudtest::constantSamples(1000, 2, 5000));
    zud::Emitter* e = emitter(data);
    // The id, slot and generation are read now because the emitter may not be touched once it has
    // been destroyed.
    const std::uint64_t id = e->m_id;
    const std::int32_t cacheIndex = e->m_cacheIndex;
    const std::int32_t generation = m_core->GetGeneration(cacheIndex);
    m_core->PlayEmitter(e, false, 0.0f);
    update();
    EXPECT_EQ(render(2000)[2], 5000);
    update();
    // The engine itself asks for the stop once the voice has run dry. The emitter already counts
    // as done here, though it becomes idle only in the passes that follow.
    EXPECT_EQ(e->m_requestedState, zud::EER_STOP) << "ran out";
    EXPECT_TRUE(m_core->IsEmitterDone(e));
    update();
    update();
    EXPECT_EQ(e->m_state, zud::EES_IDLE);
    EXPECT_EQ(e->m_requestedState, zud::EER_NONE);
    EXPECT_TRUE(m_core->IsEmitterDone(e));
    EXPECT_EQ(find(id), e) << "kept while referenced";
    EXPECT_EQ(data->m_emitters.size(), 1u);

    // Running out was not enough to remove the emitter; dropping the last reference lets the next
    // pass do it. That pass also raises the slot's generation by one, detaches the emitter from
    // its sound data, and closes its voice and cursor.
    e->Release();
    update();
    EXPECT_EQ(find(id), nullptr) << "no emitter under its id any more";
    EXPECT_EQ(m_core->GetGeneration(cacheIndex), generation + 1);
    EXPECT_TRUE(data->m_emitters.empty());
    EXPECT_TRUE(data->m_queued) << "the sound data waits for the maintenance pass";
    // The voice list belongs to the driver and is read under the driver's own mutex.
    m_driver->m_mutex.Lock();
    EXPECT_TRUE(m_driver->GetVoices().empty());
    m_driver->m_mutex.Unlock();
    EXPECT_EQ(static_cast<zudtest::PatternDecoder*>(data->m_decoder)->m_openCursors, 0);
}

TEST_F(EngineCoreTest, LoopingSoundKeepsPlaying) {
    // The sound is as long as one render call, so 40 passes pull 40000 frames, forty times its
    // length. Without looping the emitter would be done after the first few.
    zud::Emitter* e = emitter(sound(2, zudtest::constantSamples(1000, 2, 4000)));
    m_core->PlayEmitter(e, true, 0.0f);
    for (int pass = 0; pass < 40; ++pass) {
        update();
        const auto out = render(1000);
        // Index 1000 is the left sample of frame 500, the middle of the rendered block.
        if (pass > 0) EXPECT_EQ(out[1000], 4000) << "pass " << pass;
    }
    EXPECT_EQ(e->m_state, zud::EES_PLAYING);
    EXPECT_TRUE(m_core->IsEmitterPlaying(e));
    EXPECT_TRUE(cursor(e)->IsLooping());
}

TEST_F(EngineCoreTest, PauseFadesThenPauses) {
    struct Case {
        const char* what;
        float fade;
        float secondFade; // given 0.1 s later; < 0 for none
        int playingAfter; // passes of 0.1 s still playing
        int pausedBy;     // passes of 0.1 s by which it is paused
    };
    // The last two numbers bound the pass in which the pause takes hold. With a fade of 0.5 s and
    // 0.1 s steps, passes 1 to 4 must still play, and the emitter must be paused after pass 5, 6
    // or 7.
    const Case cases[] = {
        {"fade 0 pauses on the next pass", 0.0f, -1.0f, 0, 1},
        {"fade 0.5 keeps playing while the gain falls", 0.5f, -1.0f, 4, 7},
        {"a longer second fade does not lengthen it", 0.5f, 2.0f, 4, 7},
        {"a shorter second fade shortens it", 0.5f, 0.1f, 1, 3},
    };
    for (const Case& c : cases) {
        zud::Emitter* e = emitter(longSound());
        m_core->PlayEmitter(e, true, 0.0f);
        update();
        ASSERT_EQ(e->m_state, zud::EES_PLAYING) << c.what;
        m_core->PauseEmitter(e, c.fade);
        EXPECT_EQ(e->m_requestedState, zud::EER_PAUSE) << c.what;
        int pass = 0;
        // When the loop ends, pass equals the number of updates made. The limit of 10 ends the
        // loop for an emitter that never pauses, and the state check after it then fails.
        for (; pass < 10 && e->m_state != zud::EES_PAUSED; ++pass) {
            // The second request comes after one pass of the first fade. With 0.1 s it brings the
            // end forward to pass 2 or 3; with 2.0 s the end stays where the 0.5 s fade had put
            // it.
            if (pass == 1 && c.secondFade >= 0.0f) m_core->PauseEmitter(e, c.secondFade);
            update(0.1f);
            if (pass + 1 <= c.playingAfter) {
                EXPECT_EQ(e->m_state, zud::EES_PLAYING) << c.what << " pass " << pass;
                // The gain must have left 1 from the first pass on, which shows that the fade is
                // really running and not just delaying the pause.
                EXPECT_LT(e->m_voice->GetGain(), 1.0f) << c.what;
            }
        }
        EXPECT_EQ(e->m_state, zud::EES_PAUSED) << c.what;
        EXPECT_LE(pass, c.pausedBy) << c.what;
        EXPECT_GT(pass, c.playingAfter) << c.what;
        EXPECT_EQ(e->m_voice->GetGain(), 0.0f) << c.what;
        // Every case leaves its emitter stopped and released so that the next one starts with a
        // fresh emitter.
        m_core->StopEmitter(e, 0.0f);
        e->Release();
    }
}

TEST_F(EngineCoreTest, ResumeOnlyAPausedEmitter) {
    zud::Emitter* e = emitter(longSound());
    m_core->PlayEmitter(e, true, 0.0f);
    update();
    m_core->PauseEmitter(e, 0.0f);
    update();
    ASSERT_EQ(e->m_state, zud::EES_PAUSED);
    m_core->ResumeEmitter(e, 0.2f);
    EXPECT_EQ(e->m_requestedState, zud::EER_PLAY);
    update(0.1f);
    EXPECT_EQ(e->m_state, zud::EES_PLAYING);
    // 0.1 s of a 0.2 s fade from 0 to 1 gives 0.5. The state is already playing while the gain is
    // still rising.
    EXPECT_NEAR(e->m_voice->GetGain(), 0.5f, 0.001f) << "fading back in";

    m_core->StopEmitter(e, 1.0f);
    EXPECT_EQ(e->m_requestedState, zud::EER_STOP);
    m_core->ResumeEmitter(e, 0.0f);
    EXPECT_EQ(e->m_requestedState, zud::EER_STOP) << "resuming an emitter being stopped does nothing";
    // Twelve passes of 0.1 s are enough for the 1.0 s stop fade, and the loop leaves as soon as
    // the emitter is no longer playing.
    for (int pass = 0; pass < 12 && e->m_state == zud::EES_PLAYING; ++pass) update(0.1f);
    EXPECT_TRUE(m_core->IsEmitterDone(e));
}

TEST_F(EngineCoreTest, PlayingAgainRestartsFromTheBeginning) {
    zud::Emitter* e = emitter(longSound());
    m_core->PlayEmitter(e, false, 0.0f);
    update();
    update();
    update();
    ASSERT_EQ(cursor(e)->m_position, 24000);
    // Lets the voice consume something, so that the zero consumed bytes checked after the restart
    // show a real reset.
    render(500);
    m_core->PlayEmitter(e, false, 0.2f);
    EXPECT_TRUE(e->m_restartPending);
    EXPECT_EQ(e->m_playFade.start, 0.0f) << "fading in from silence";
    // A restart takes two passes. The first only resets the voice, dropping what was queued; the
    // second decodes again from frame 0 and so ends at 8000.
    update();
    EXPECT_EQ(e->m_voice->GetState(), zud::EVS_IDLE) << "the voice was reset";
    EXPECT_EQ(e->m_voice->GetConsumedBytes(), 0);
    update();
    EXPECT_EQ(cursor(e)->m_position, 8000) << "decoding from the start again";
    EXPECT_EQ(e->m_state, zud::EES_PLAYING);

    // From a pausing emitter, the fade-in starts at the level it had reached.
    m_core->PauseEmitter(e, 1.0f);
    update(0.1f);
    const float level = e->m_playFade.Level();
    EXPECT_GT(level, 0.0f);
    EXPECT_LT(level, 1.0f);
    m_core->PlayEmitter(e, false, 0.2f);
    // Starting again from 0 would be heard as a sudden drop, so the new fade continues from the
    // current level. The sound itself still restarts from the beginning.
    EXPECT_FLOAT_EQ(e->m_playFade.start, level);
    EXPECT_TRUE(e->m_restartPending);
}

TEST_F(EngineCoreTest, OnlyMonoSoundsPassTheirParametersToTheVoice) {
    zud::Emitter* mono = emitter(longSound(1));
    zud::Emitter* stereo = emitter(longSound(2));
    // Both emitters are given the same values, so any difference between the voices comes from the
    // channel count alone.
    for (zud::Emitter* e : {mono, stereo}) {
        m_core->SetEmitterPosition(e, 5.0f, 0.0f, 0.0f);
        m_core->SetEmitterVelocity(e, 1.0f, 2.0f, 3.0f);
        m_core->SetEmitterDirection(e, 0.0f, 0.0f, 1.0f);
        m_core->PlayEmitter(e, true, 0.0f);
    }
    update();
    // A reference into the voice, not a copy: the checks after later updates read the new values
    // through it.
    const zud::Voice3D& m = mono->m_voice->Get3D();
    EXPECT_EQ(m.relative, 1) << "emitters start relative to the listener";
    EXPECT_EQ(m.referenceDistance, 1000.0f);
    EXPECT_EQ(m.maxDistance, FLT_MAX);
    EXPECT_EQ(m.position[0], 5.0f);
    EXPECT_EQ(m.velocity[2], 3.0f);
    EXPECT_EQ(m.direction[2], 1.0f);
    const zud::Voice3D& s = stereo->m_voice->Get3D();
    // The stereo voice keeps its own defaults, with relative 0, reference distance 1 and position
    // 0, instead of the emitter's relative 1, distance 1000 and position 5.
    EXPECT_EQ(s.relative, 0) << "a stereo sound is never positioned";
    EXPECT_EQ(s.referenceDistance, 1.0f);
    EXPECT_EQ(s.position[0], 0.0f);

    // Parameters set singly go by index. Index 2 is the reference distance and reaches the voice
    // with the next pass; index 0, the relative flag, is refused here and can change only through
    // the whole set below.
    m_core->SetEmitterParameter(mono, 2, 3.0f);
    m_core->SetEmitterParameter(mono, 0, 9.0f);
    m_core->SetEmitterParameter(mono, 8, 9.0f);
    m_core->SetEmitterParameter(mono, 7, 9.0f);
    update();
    EXPECT_EQ(m.referenceDistance, 3.0f);
    EXPECT_EQ(m.relative, 1) << "parameter 0 is not settable alone";
    EXPECT_EQ(mono->m_parameters.parameter7, 9.0f) << "kept, never passed on";

    zud::EmitterParameters p;
    p.relative = 0;
    p.rolloff = 2.0f;
    p.coneInner = 90.0f;
    // The whole set replaces everything, including fields the caller left alone: the reference
    // distance of 3 set above goes back to the default 1000.
    m_core->SetEmitterParameters(mono, p);
    update();
    EXPECT_EQ(m.relative, 0);
    EXPECT_EQ(m.rolloff, 2.0f);
    EXPECT_EQ(m.coneInner, 90.0f);
    EXPECT_EQ(m.referenceDistance, 1000.0f);
}

TEST_F(EngineCoreTest, GroupAndMasterVolumesScaleTheEmitters) {
    // Bit g of the mask selects group g, so a mask of 0 changes no group. Reading a group outside
    // 0 to 31 gives 0 and not a neighbouring value.
    m_core->SetGroupVolume(0u, 0.5f, 0.0f);
    for (int g = 0; g < zud::kGroupCount; ++g) EXPECT_FLOAT_EQ(m_core->GetGroupVolume(g), 1.0f) << "mask 0";
    EXPECT_EQ(m_core->GetGroupVolume(32), 0.0f);
    EXPECT_EQ(m_core->GetGroupVolume(-1), 0.0f);

    m_core->SetGroupVolume(0xFFFFFFFFu, 0.25f, 1.0f);
    // GetGroupVolume gives the target of the fade, GetGroupLevel the level reached so far. Only
    // the second moves with the update passes.
    EXPECT_FLOAT_EQ(m_core->GetGroupVolume(7), 0.25f) << "the target at once";
    for (int pass = 0; pass < 10; ++pass) update(0.1f);
    EXPECT_GT(m_core->GetGroupLevel(0), 0.25f) << "1.0 s is short of the 1.001 s fade";
    // After 1.0 s the level is 1 - 0.75 * 1.0 / 1.001, about 0.2507, which lies between the two
    // bounds. The eleventh pass completes the fade.
    EXPECT_LT(m_core->GetGroupLevel(0), 0.252f);
    update(0.1f);
    for (int g = 0; g < zud::kGroupCount; ++g) EXPECT_FLOAT_EQ(m_core->GetGroupLevel(g), 0.25f) << g;

    m_core->SetGroupVolume(1u << 3, 0.5f, 0.0f);
    m_core->SetGroupVolume(1u << 4, 3.0f, 0.0f);
    m_core->SetMasterVolume(0.5f, 0.0f);
    zud::Emitter* e = emitter(longSound(2, 10000, 3));
    EXPECT_EQ(e->m_group, 3) << "from its sound data";
    m_core->PlayEmitter(e, true, 0.0f);
    update();
    update();
    EXPECT_FLOAT_EQ(m_core->GetGroupVolume(4), 1.0f) << "clamped to 1";
    // Group 3 at 0.5 times the master at 0.5 gives 0.25, so a sample of 10000 comes out as 2500.
    EXPECT_FLOAT_EQ(m_core->GetEffectiveGroupGain(3), 0.25f);
    EXPECT_FLOAT_EQ(e->m_gainFactor, 0.25f);
    EXPECT_FLOAT_EQ(e->m_voice->GetGain(), 0.25f);
    EXPECT_EQ(render(64)[64], 2500);

    m_core->SetEmitterVolume(e, 0.5f, 0.2f);
    update(0.1f);
    // The emitter's own volume is halfway from 1 to 0.5, at 0.75, and multiplies the unchanged
    // factor of 0.25 to give 0.1875.
    EXPECT_FLOAT_EQ(e->m_voice->GetGain(), 0.25f * 0.75f) << "halfway through the volume fade";
    // A negative master volume is held at 0, just as the group volume above 1 was held at 1.
    m_core->SetMasterVolume(-1.0f, 0.0f);
    update();
    EXPECT_EQ(m_core->GetMasterLevel(), 0.0f);
    EXPECT_EQ(e->m_voice->GetGain(), 0.0f);
}

TEST_F(EngineCoreTest, EmitterVolumeAndPitchAreClampedByTheVoice) {
    zud::Emitter* e = emitter(longSound());
    m_core->PlayEmitter(e, true, 0.0f);
    m_core->SetEmitterVolume(e, 3.0f, 0.0f);
    m_core->SetEmitterPitch(e, 1.5f, 0.0f);
    update();
    // The limits belong to the voice, which holds the gain to at most 1 and the pitch to at most
    // 2. The emitter's stored volume is not changed by them.
    EXPECT_EQ(e->m_volume, 3.0f) << "the emitter keeps what it was given";
    EXPECT_EQ(e->m_voice->GetGain(), 1.0f);
    EXPECT_EQ(e->m_voice->GetPitch(), 1.5f);
    m_core->SetEmitterPitch(e, 5.0f, 0.0f);
    update();
    EXPECT_EQ(e->m_voice->GetPitch(), 2.0f);
}

TEST_F(EngineCoreTest, SuspensionStopsTheOutputAndFreezesThePasses) {
    zud::Emitter* e = emitter(longSound());
    m_core->PlayEmitter(e, true, 0.0f);
    update();
    // A master fade to 0 is started just before the suspension so that frozen time can be seen:
    // the five passes below would otherwise take the level halfway down.
    m_core->SetMasterVolume(0.0f, 1.0f);
    m_core->Suspend();
    EXPECT_TRUE(m_core->IsSuspended());
    EXPECT_FALSE(m_driver->IsRunning());
    EXPECT_EQ(m_script.stopCalls, 1);
    // Suspensions are counted. The output stops when the count goes from 0 to 1 and starts again
    // only when it returns to 0, so two calls need two resumes.
    m_core->Suspend();
    EXPECT_EQ(m_core->GetSuspendCount(), 2);
    EXPECT_EQ(m_script.stopCalls, 1) << "only the first level stops";
    const std::int32_t position = cursor(e)->m_position;
    for (int pass = 0; pass < 5; ++pass) update(0.1f);
    EXPECT_FLOAT_EQ(m_core->GetMasterLevel(), 1.0f) << "fades frozen";
    EXPECT_EQ(cursor(e)->m_position, position) << "nothing fed";

    m_core->Resume();
    EXPECT_TRUE(m_core->IsSuspended());
    // This one start is the driver's from SetUp; the first Resume has not restarted anything.
    EXPECT_EQ(m_script.startCalls, 1);
    m_core->Resume();
    EXPECT_FALSE(m_core->IsSuspended());
    EXPECT_TRUE(m_driver->IsRunning());
    EXPECT_EQ(m_script.startCalls, 2);
    // A resume too many leaves the count at 0. If it went to -1, the next Suspend would only bring
    // it back to 0 and the output would keep running.
    m_core->Resume();
    EXPECT_EQ(m_core->GetSuspendCount(), 0);
    update(0.5f);
    EXPECT_LT(m_core->GetMasterLevel(), 1.0f) << "fades move again";
}

TEST(EngineCoreWithoutDriver, SuspendNeedsAnOutputDriver) {
    zud::EngineCore core;
    core.Suspend();
    // Without a driver there is no output to stop, so the call is not counted and needs no
    // matching Resume.
    EXPECT_FALSE(core.IsSuspended());
    EXPECT_EQ(core.GetOutputDriver(), nullptr);
    EXPECT_EQ(core.CreateEmitter(nullptr, 0, nullptr), nullptr);
}

TEST_F(EngineCoreTest, EmitterCreationNeedsAReadySoundAndAVoice) {
    struct Case {
        const char* what;
        void (*spoil)(zud::SoundData*);
        bool deferred;
        bool immediate;
    };
    // Each entry damages a good sound in one way and tells which kind of creation must still
    // succeed. The deferred kind needs a format already in the sound data; the immediate kind
    // opens its cursor during the call and can take the format from there.
    const Case cases[] = {
        {"ready", [](zud::SoundData*) {}, true, true},
        {"waiting for its load", [](zud::SoundData* d) { d->m_loadState = zud::ESDS_WAITING; }, false, false},
        {"failed to load", [](zud::SoundData* d) { d->m_loadState = zud::ESDS_FAILED; }, false, false},
        {"without a decoder",
         [](zud::SoundData* d) {
             delete d->m_decoder;
             d->m_decoder = nullptr;
         },
         false, false},
        {"format not read: only the immediate kind reads its own", [](zud::SoundData* d) { d->m_format = zud::SoundFormat(); },
         false, true},
    };
    for (const Case& c : cases) {
        zud::SoundData* data = longSound();
        // The damage is done after the sound has been handed to the core, so it is the creation
        // call that has to notice it.
        c.spoil(data);
        zud::Emitter* deferred = m_core->CreateEmitter(data, 0, nullptr);
        zud::Emitter* immediate = m_core->CreateEmitterImmediate(data, 0, nullptr);
        EXPECT_EQ(deferred != nullptr, c.deferred) << c.what;
        EXPECT_EQ(immediate != nullptr, c.immediate) << c.what;
        if (immediate) {
            // Everything the deferred kind leaves to the first pass is already in place when this
            // call returns.
            EXPECT_FALSE(immediate->m_needsSetup) << c.what;
            EXPECT_NE(immediate->m_cursor, nullptr) << c.what;
            EXPECT_EQ(immediate->m_bufferCount, 4) << c.what;
        }
        // A refused creation must leave nothing attached to the sound. For the sound without a
        // format this expects 0 + 1 = 1 emitter.
        EXPECT_EQ(data->m_emitters.size(), (c.deferred ? 1u : 0u) + (c.immediate ? 1u : 0u)) << c.what;
    }

    zud::SoundData* data = longSound();
    // Closing the driver takes away its voices while the sound stays good. The immediate kind may
    // have opened a cursor before it finds that out, so the count of open cursors is checked as
    // well.
    m_driver->Close();
    EXPECT_EQ(m_core->CreateEmitter(data, 0, nullptr), nullptr) << "no voice without a unit";
    EXPECT_EQ(m_core->CreateEmitterImmediate(data, 0, nullptr), nullptr);
    EXPECT_EQ(static_cast<zudtest::PatternDecoder*>(data->m_decoder)->m_openCursors, 0) << "cursor given back";
}

TEST_F(EngineCoreTest, FailedSetUpRemovesTheEmitterDespiteItsReferences) {
    zud::SoundData* data = longSound();
    delete data->m_decoder;
    // The sound data keeps its valid format, so the deferred creation below succeeds and the
    // failure shows only when the first pass opens a cursor. The immediate kind meets it in the
    // call and returns null.
    data->m_decoder = new ZeroDecoder();
    EXPECT_EQ(m_core->CreateEmitterImmediate(data, 0, nullptr), nullptr);
    zud::Emitter* e = emitter(data);
    const std::uint64_t id = e->m_id;
    // There are now two references, and neither keeps the emitter alive through a failed setup.
    // After the update e is a dangling pointer, so the checks use the id and the core's counters.
    e->AddRef();
    m_core->PlayEmitter(e, false, 0.0f);
    update();
    EXPECT_EQ(find(id), nullptr);
    EXPECT_EQ(m_core->GetEmitterCount(), 0u);
    EXPECT_TRUE(data->m_emitters.empty());
}

TEST_F(EngineCoreTest, DirectDecodingHandsOutPointersIntoTheSound) {
    zud::SoundData* data = sound(2, zudtest::constantSamples(3000, 2, 7000), 0, true);
    zud::Emitter* e = m_core->CreateEmitterImmediate(data, 0, nullptr);
    ASSERT_NE(e, nullptr);
    // With direct decoding the emitter has no memory of its own: there is one entry, null until a
    // pass points it into the sound.
    EXPECT_EQ(e->m_bufferCount, 1);
    EXPECT_EQ(e->m_buffers[0], nullptr);
    // 6000 bytes are 1500 stereo frames, half of the 3000 frame sound. The second pass therefore
    // points 2 * 1500 samples further on.
    EXPECT_EQ(e->m_bufferSize, 16 * 3000 / 8);
    m_core->PlayEmitter(e, false, 0.0f);
    update();
    const auto* samples = static_cast<zudtest::PatternDecoder*>(data->m_decoder)->m_samples.data();
    EXPECT_EQ(e->m_buffers[0], samples);
    update();
    EXPECT_EQ(e->m_buffers[0], samples + 2 * 1500) << "the second half";
    EXPECT_EQ(render(100)[100], 7000);
    // The emitter can still be stopped after its release because only an update pass destroys it,
    // and no other thread runs passes here. Code with an update thread must stop first and release
    // last.
    e->Release();
    m_core->StopEmitter(e, 0.0f);
    update();
    EXPECT_EQ(m_core->GetEmitterCount(), 0u) << "destroyed without freeing the sound's own samples";
}

TEST_F(EngineCoreTest, PlaysWavAndRawSoundsThroughTheRealDecoders) {
    // 0.1 s of a stereo tone at the mixer rate: the output is the PCM, one frame late.
    const std::vector<std::int16_t> tone = zudfiles::sineTone(3200, 2, 32000, 440.0);
    const std::string wav = zudfiles::wavPcm16(2, 32000, tone);
    struct Case {
        const char* what;
        bool raw;
        std::string bytes;
    };
    // The third argument gives the frame count, 3200, matching the length of the tone. The same
    // format serves as the raw decoder's input and as the format of both sounds.
    zud::SoundFormat raw = format16(2, 32000, 3200);
    const Case cases[] = {
        {"WAV PCM", false, wav},
        {"raw PCM in memory (pointers into the sound)", true,
         std::string(reinterpret_cast<const char*>(tone.data()), tone.size() * 2)},
    };
    for (const Case& c : cases) {
        auto* data = new zud::SoundData();
        const zud::MemoryBufferDesc desc{c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()), 1};
        data->m_dataSource = new zud::DataSourceMemory(&desc);
        // The cast gives both branches of the conditional the common base type; two unrelated
        // derived pointers would not compile.
        data->m_decoder = c.raw ? static_cast<zud::Decoder*>(new zud::DecoderRaw(&raw)) : new zud::DecoderWav();
        // Set by hand because CreateEmitter refuses a sound whose format has not been read.
        data->m_format = raw;
        m_core->AddNewSoundData(data);
        zud::Emitter* e = emitter(data);
        m_core->PlayEmitter(e, false, 0.0f);
        update();
        update();
        // 100 frames more than the sound holds, so it runs dry inside this one call.
        const auto out = render(3300);
        // The last 96 frames fade out as the sound runs dry within the call.
        for (int k = 1; k <= 3104; ++k) {
            ASSERT_EQ(out[2 * k], tone[2 * (k - 1)]) << c.what << " frame " << k;
            ASSERT_EQ(out[2 * k + 1], tone[2 * (k - 1) + 1]) << c.what << " frame " << k;
        }
        // The end of a sound is worked off over several passes: one sees that the voice ran dry
        // and asks for the stop, later ones carry it out.
        update();
        update();
        update();
        EXPECT_TRUE(m_core->IsEmitterDone(e)) << c.what;
        e->Release();
        update();
    }
    EXPECT_EQ(m_core->GetEmitterCount(), 0u);
}

TEST_F(EngineCoreTest, PriorityBanksStealVoicesByPolicy) {
    struct Case {
        const char* what;
        std::int32_t policy;
        std::int32_t a, b, c; // priorities, played in this order
        char evicted;         // 'A', 'B' or 0
        bool admitted;
    };
    // Every bank holds two members and takes priorities from 0 up. With priorities 5, 3 and then
    // 4, evict lower finds 3 as the lowest below 4, stops B and leaves A and the newcomer; a
    // newcomer of 3 finds nothing lower and is refused.
    const Case cases[] = {
        // Playing A again moves it behind B: the members are B, A.
        {"evict oldest", zud::EBP_EVICT_OLDEST, 5, 3, 9, 'B', true},
        {"evict lower takes the lowest", zud::EBP_EVICT_LOWER, 5, 3, 4, 'B', true},
        {"evict lower, ties go to the earliest", zud::EBP_EVICT_LOWER, 3, 3, 4, 'B', true},
        {"evict lower, ties go to the earliest (other order)", zud::EBP_EVICT_LOWER_OR_EQUAL, 3, 3, 3, 'B', true},
        {"evict lower refuses an equal", zud::EBP_EVICT_LOWER, 5, 3, 3, 0, false},
        {"evict lower or equal takes an equal", zud::EBP_EVICT_LOWER_OR_EQUAL, 5, 3, 3, 'B', true},
        {"evict lower or equal refuses a lower", zud::EBP_EVICT_LOWER_OR_EQUAL, 5, 3, 2, 0, false},
        {"accept always", zud::EBP_ACCEPT_ALWAYS, 5, 3, 0, 0, true},
        {"below the bank's minimum", zud::EBP_ACCEPT_ALWAYS, 5, 3, -1, 0, false},
        {"unknown policy refuses when full", 9, 5, 3, 9, 0, false},
    };
    for (const Case& c : cases) {
        // A new bank for every case, so that no members or policy carry over from the one before.
        const std::int32_t bank = m_core->GetBanks().AddBank(0, 2, c.policy);
        zud::SoundData* data = longSound();
        // Must come before the emitters are created, since they take their bank from the sound
        // data.
        data->m_bank = bank;
        zud::Emitter* a = emitter(data, c.a);
        zud::Emitter* b = emitter(data, c.b);
        zud::Emitter* n = emitter(data, c.c);
        EXPECT_EQ(n->m_bank, bank);
        m_core->PlayEmitter(a, false, 0.0f);
        m_core->PlayEmitter(b, false, 0.0f);
        m_core->PlayEmitter(a, false, 0.0f); // replaying leaves and rejoins: still one entry
        m_core->PlayEmitter(n, false, 0.0f);

        // Members are expected in the order they joined, with B before A because A was replayed.
        // Accept always keeps all three even though the bank was made for two.
        std::vector<zud::Emitter*> expected;
        for (zud::Emitter* m : {b, a, n}) {
            const char name = m == a ? 'A' : m == b ? 'B' : 'N';
            // The newcomer is listed if it was admitted, the others unless evicted. An evicted
            // value of 0 equals no letter, so both A and B stay.
            if (name == 'N' ? c.admitted : name != c.evicted) expected.push_back(m);
        }
        const auto members = m_core->GetBanks().GetMembers(bank);
        EXPECT_EQ(std::vector<zud::Emitter*>(members.begin(), members.end()), expected) << c.what;
        EXPECT_EQ(a->m_requestedState, c.evicted == 'A' ? zud::EER_STOP : zud::EER_PLAY) << c.what;
        EXPECT_EQ(b->m_requestedState, c.evicted == 'B' ? zud::EER_STOP : zud::EER_PLAY) << c.what;
        // A refused emitter is not left waiting: its play request is turned into a stop, which is
        // how the caller can tell.
        EXPECT_EQ(n->m_requestedState, c.admitted ? zud::EER_PLAY : zud::EER_STOP) << c.what;
        EXPECT_EQ(n->m_inBank, c.admitted ? 1 : 0) << c.what;
        // Stopping and releasing all three lets a single pass retire them, which must empty the
        // bank too.
        for (zud::Emitter* m : {a, b, n}) {
            m_core->StopEmitter(m, 0.0f);
            m->Release();
        }
        update();
        EXPECT_TRUE(m_core->GetBanks().GetMembers(bank).empty()) << c.what;
    }
    EXPECT_EQ(m_core->GetEmitterCount(), 0u);
}

TEST_F(EngineCoreTest, BankMaintenanceDropsMembersThatStoppedPlaying) {
    zud::Emitter* e = emitter(sound(2, zudtest::constantSamples(500, 2, 1000)));
    m_core->PlayEmitter(e, false, 0.0f);
    update();
    // Bank 0 is the one the core starts with, used by sounds that name no other.
    EXPECT_EQ(m_core->GetBanks().GetMembers(0).size(), 1u);
    render(1000);
    update();
    // The emitter still has its creator's reference here, so membership depends on playing and not
    // on being alive. Otherwise a held but silent emitter would go on using up a place in a
    // limited bank.
    EXPECT_TRUE(m_core->GetBanks().GetMembers(0).empty()) << "the sound ran out";
    EXPECT_FALSE(e->m_inBank);
}

TEST_F(EngineCoreTest, GroupOperationsReachEveryEmitterOfTheMaskedGroups) {
    zud::Emitter* one = emitter(longSound(2, 1000, 1));
    zud::Emitter* two = emitter(longSound(2, 1000, 2));
    zud::Emitter* three = emitter(longSound(2, 1000, 3));
    for (zud::Emitter* e : {one, two, three}) m_core->PlayEmitter(e, true, 0.0f);
    update();
    // Created after the update, so no pass has moved it to the main table yet. The group calls
    // have to go through both tables, or a sound started just before a pause would play on.
    zud::Emitter* fresh = emitter(longSound(2, 1000, 1)); // still in the table of new emitters
    m_core->PlayEmitter(fresh, true, 0.0f);

    // The mask names groups 1 and 3, so both emitters of group 1 and the one of group 3 are
    // paused, while group 2 keeps its play request.
    m_core->PauseGroups((1u << 1) | (1u << 3), 0.0f);
    EXPECT_EQ(one->m_requestedState, zud::EER_PAUSE);
    EXPECT_EQ(three->m_requestedState, zud::EER_PAUSE);
    EXPECT_EQ(fresh->m_requestedState, zud::EER_PAUSE);
    EXPECT_EQ(two->m_requestedState, zud::EER_PLAY);
    update();
    EXPECT_EQ(one->m_state, zud::EES_PAUSED);
    m_core->ResumeGroups(~0u, 0.0f);
    EXPECT_EQ(one->m_requestedState, zud::EER_PLAY);
    EXPECT_EQ(fresh->m_requestedState, zud::EER_PLAY);
    m_core->StopGroups(1u << 2, 0.0f);
    EXPECT_EQ(two->m_requestedState, zud::EER_STOP);
    EXPECT_EQ(one->m_requestedState, zud::EER_PLAY);

    struct GroupCase {
        std::int32_t in, out;
    };
    // Groups run from 0 to 31. A number on either side, such as 32 or -1, puts the emitter in
    // group 0.
    for (GroupCase g : {GroupCase{5, 5}, GroupCase{31, 31}, GroupCase{32, 0}, GroupCase{-1, 0}}) {
        m_core->SetEmitterGroup(one, g.in);
        EXPECT_EQ(one->m_group, g.out) << g.in;
    }
}

TEST_F(EngineCoreTest, DestroyingTheCoreTakesEverythingWithIt) {
    zud::SoundData* data = longSound();
    zud::Emitter* e = emitter(data);
    m_core->PlayEmitter(e, true, 0.0f);
    update();
    // No update follows, so the core is destroyed with one emitter in its main table and one still
    // among the new ones, and has to deal with both.
    emitter(data); // never published
    delete m_core;
    // Keeps TearDown from deleting the core a second time. The sound and emitter pointers are not
    // used after this point either.
    m_core = nullptr;
    EXPECT_EQ(zud::EngineCore::GetInstance(), nullptr);
    EXPECT_EQ(m_script.last, nullptr) << "the unit is gone with the driver";
}

// The update thread, the audio thread and the game thread at once.
TEST(EngineCoreThreads, EmittersComeAndGoWhileTheAudioThreadMixes) {
    // The sink configuration is static and shared by every driver, so the previous one is kept and
    // put back at the end. The new one must be set before Init, where the core makes its driver.
    platform::audio::SinkConfig saved = zud::RemoteIODriver::GetSinkConfig();
    platform::audio::SinkConfig config;
    config.backend = "null";
    config.realTime = false;
    config.format.framesPerBuffer = 256;
    zud::RemoteIODriver::SetSinkConfig(config);

    auto* core = new zud::EngineCore();
    core->Init();
    ASSERT_NE(core->GetOutputDriver(), nullptr);
    std::vector<zud::SoundData*> sounds;
    // The loop below mixes these rates with mono and stereo, different lengths and four groups.
    // Sound 0 is mono at 11025 Hz with 2000 frames, sound 7 stereo at 44100 Hz with 12500.
    const int rates[] = {11025, 22050, 32000, 44100};
    for (int i = 0; i < 8; ++i) {
        zud::SoundData* data = zudtest::patternSound(format16(1 + i % 2, rates[i % 4]),
                                                     zudtest::constantSamples(2000 + 1500 * i, 1 + i % 2, 3000), i % 4);
        core->AddNewSoundData(data);
        sounds.push_back(data);
    }

    // State of the update callback. Once the thread has started, only the callback changes last;
    // the object lives on this stack, so the thread has to be stopped before the function ends.
    struct Pass {
        zud::EngineCore* core;
        double last;
    } pass{core, zud::ClockSeconds()};
    zud::UpdateThread thread;
    thread.Start(
        [](void* user, std::int32_t) {
            auto* p = static_cast<Pass*>(user);
            const double now = zud::ClockSeconds();
            // Passes the time really elapsed since the previous pass, because the thread's rhythm
            // is not fixed and fades must follow the clock.
            p->core->Update(static_cast<float>(now - p->last));
            p->last = now;
        },
        &pass, 0);

    // A fixed seed repeats the sequence of choices and is printed on failure. The interleaving of
    // the threads and the number of rounds still differ from run to run.
    const unsigned seed = 20240607u;
    std::mt19937 random(seed);
    std::vector<zud::Emitter*> held;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < end) {
        zud::SoundData* data = sounds[random() % sounds.size()];
        // Half the emitters are set up later by the update thread, the other half here on the game
        // thread, so both paths run against the mixer.
        zud::Emitter* e = random() % 2 ? core->CreateEmitter(data, static_cast<std::int32_t>(random() % 10), nullptr)
                                       : core->CreateEmitterImmediate(data, 0, nullptr);
        ASSERT_NE(e, nullptr) << "seed " << seed;
        // Calls on a single emitter are made under the shared table lock now that another thread
        // runs the passes. The tests above leave it out because they call update() themselves.
        core->GetEmitterTableLock().LockShared();
        core->PlayEmitter(e, random() % 3 == 0, 0.01f * static_cast<float>(random() % 10));
        core->SetEmitterPitch(e, 0.5f + 0.25f * static_cast<float>(random() % 6), 0.1f);
        core->SetEmitterPosition(e, static_cast<float>(random() % 20) - 10.0f, 0.0f, 1.0f);
        core->GetEmitterTableLock().UnlockShared();
        held.push_back(e);
        // At most ten emitters stay held. The eleventh makes a random one the victim, which is
        // stopped or paused under the lock and then given up.
        if (held.size() > 10) {
            const std::size_t victim = random() % held.size();
            core->GetEmitterTableLock().LockShared();
            if (random() % 2)
                core->StopEmitter(held[victim], 0.05f);
            else
                core->PauseEmitter(held[victim], 0.0f);
            core->GetEmitterTableLock().UnlockShared();
            // The update thread may destroy the emitter any time after this, so the pointer is
            // only erased from the list and not followed again.
            held[victim]->Release(); // from now on only the engine may touch it
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(victim));
        }
        // Volumes run from 0 to 1 in steps of 0.1. The group calls are made with the table lock
        // released, unlike the emitter calls above.
        core->SetGroupVolume(1u << (random() % 4), 0.1f * static_cast<float>(random() % 11), 0.05f);
        if (random() % 7 == 0) core->PauseGroups(1u << (random() % 4), 0.02f);
        if (random() % 7 == 0) core->ResumeGroups(~0u, 0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Reaches every group, including emitters that were released while paused and are no longer in
    // the held list. The releases come after it, so no held emitter is used once given up.
    core->StopGroups(~0u, 0.0f);
    for (zud::Emitter* e : held) e->Release();
    held.clear();
    // Emitters are retired by passes, so the update thread has to keep running during this wait.
    // The deadline turns an emitter that never goes into a failed check instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (core->GetEmitterCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(core->GetEmitterCount(), 0u) << "every stopped emitter retired; seed " << seed;
    // The callback uses the core, so the thread must have ended before the core is deleted.
    thread.Stop();
    auto* driver = static_cast<zud::RemoteIODriver*>(core->GetOutputDriver());
    // Shows that the audio side really pulled frames during the run; without that the test would
    // have exercised two threads and not three.
    EXPECT_GT(driver->GetUnit()->framesRendered(), 0u);
    delete core;
    zud::RemoteIODriver::SetSinkConfig(saved);
}

} // namespace

}  // namespace emitter_test
