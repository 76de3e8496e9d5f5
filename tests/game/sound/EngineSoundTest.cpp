// The car engine sound with the real engine on manual ticks: per-layer volume and pitch read
// from the engine's emitters over a rev sweep, bank swaps, rev smoothing, the rumble layer, the
// turbo's blow-offs, pause and resume; and a rev ramp heard through the mixer.
#include "SoundTestUtil.h"

#include "sound/EngineSound.h"

#include "ZudFileWriters.h"

// Everything below stays inside this file when unity builds join test files.
namespace engine_sound_test {

namespace {

using zudtest::IPodEngineTest;

zud::Emitter* emitterOf(const zud::EmitterHandle& h) { return static_cast<zud::Emitter*>(h.GetObject()); }

class EngineSoundTest : public IPodEngineTest {
protected:
    // A set of three load layers and two no-load layers over 800..7000 revs.
    EngineSoundSet threeLayers() {
        EngineSoundSet set(3, 2);
        set.revMin = 800;
        set.revMax = 7000;
        set.startRevs = 800;
        set.loadBank.volume = 0.4f;
        set.loadBank.lowRevs = {1000, 2500, 4500};
        set.loadBank.pitchRevs = {2000, 4000, 6000};
        set.loadBank.highRevs = {3000, 5000, 7000};
        set.noLoadBank.volume = 0.6f;
        set.noLoadBank.lowRevs = {800, 3500};
        set.noLoadBank.pitchRevs = {2000, 5000};
        set.noLoadBank.highRevs = {4000, 7000};
        for (int i = 0; i < 3; ++i) set.loadBank.layers[i] = constantSound(4);
        for (int i = 0; i < 2; ++i) set.noLoadBank.layers[i] = constantSound(4);
        return set;
    }
    static EngineSoundInput input(int revs, int load, int state = 2) {
        EngineSoundInput in;
        in.state = state;
        in.revs = revs;
        in.load = load;
        return in;
    }
};

TEST_F(EngineSoundTest, RevSweepCrossfadesNeighbouringLayersAndPitchesByRevs) {
    EngineSound es;
    es.Setup(threeLayers());
    // Per row: the revs, then each load layer's volume and pitch, or -1 when it holds no emitter.
    const struct {
        int revs;
        float volume[3];
        float pitch[3];
    } rows[] = {
        {1000, {0.f, -1, -1}, {0.5f, -1, -1}},
        {2000, {0.4f, -1, -1}, {1.f, -1, -1}},
        {2750, {0.2f, 0.2f, -1}, {1.375f, 0.6875f, -1}},
        {2600, {0.32f, 0.08f, -1}, {1.3f, 0.65f, -1}},
        // Beyond its window but inside the overlap: the playing layer stays, silent.
        {3010, {0.f, 0.4f, -1}, {1.505f, 0.7525f, -1}},
        {3030, {-1, 0.4f, -1}, {-1, 0.7575f, -1}},
        {4750, {-1, 0.2f, 0.2f}, {-1, 1.1875f, 0.791667f}},
        {6000, {-1, -1, 0.4f}, {-1, -1, 1.f}},
        // Clamped to the rev maximum: the last layer keeps full volume at the top.
        {9000, {-1, -1, 0.4f}, {-1, -1, 7000.f / 6000.f}},
        // Going down: a silent layer starts only inside its window.
        {4990, {-1, 0.008f, 0.392f}, {-1, 1.2475f, 0.831667f}},
    };
    for (const auto& row : rows) {
        es.Update(input(row.revs, 1));
        update(1.0f / 30.0f);
        for (int i = 0; i < 3; ++i) {
            const zud::EmitterHandle& h = es.GetLoadBank().emitters[i];
            if (row.volume[i] < 0) {
                EXPECT_FALSE(m_engine->IsEmitterValid(h)) << row.revs << " layer " << i;
                continue;
            }
            zud::Emitter* e = emitterOf(h);
            ASSERT_NE(e, nullptr) << row.revs << " layer " << i;
            EXPECT_NEAR(e->m_volume, row.volume[i], 1e-4f) << row.revs << " layer " << i;
            EXPECT_NEAR(e->m_pitchFade.target, row.pitch[i], 1e-4f) << row.revs << " layer " << i;
            EXPECT_TRUE(m_engine->IsEmitterPlaying(h));
        }
        for (int i = 0; i < 2; ++i) EXPECT_FALSE(m_engine->IsEmitterValid(es.GetNoLoadBank().emitters[i]));
    }
}

TEST_F(EngineSoundTest, LoadChangesSwapTheBanksWithQuarterSecondFades) {
    for (const int firstLoad : {0, 1}) {
        EngineSound es;
        es.Setup(threeLayers());
        es.Update(input(2000, firstLoad));
        const EngineSound::Bank& started = firstLoad ? es.GetLoadBank() : es.GetNoLoadBank();
        const EngineSound::Bank& silent = firstLoad ? es.GetNoLoadBank() : es.GetLoadBank();
        ASSERT_NE(emitterOf(started.emitters[0]), nullptr) << firstLoad;
        EXPECT_FLOAT_EQ(emitterOf(started.emitters[0])->m_playFade.duration, 0.25f) << "first frame fades in";
        EXPECT_FALSE(m_engine->IsEmitterValid(silent.emitters[0]));
        update(1.0f / 30.0f, 10);
        // The same load again starts nothing new with a fade.
        es.Update(input(2000, firstLoad));
        const zud::EmitterHandle before = started.emitters[0];
        // The swap: the playing bank stops with a 0.25 s fade and lets go of its emitters.
        es.Update(input(2000, 1 - firstLoad));
        EXPECT_FALSE(m_engine->IsEmitterValid(started.emitters[0]));
        ASSERT_NE(emitterOf(before), nullptr);
        EXPECT_EQ(emitterOf(before)->m_requestedState, zud::EER_STOP);
        EXPECT_FLOAT_EQ(emitterOf(before)->m_playFade.duration, 0.25f);
        ASSERT_NE(emitterOf(silent.emitters[0]), nullptr);
        EXPECT_FLOAT_EQ(emitterOf(silent.emitters[0])->m_playFade.duration, 0.25f);
        EXPECT_NEAR(emitterOf(silent.emitters[0])->m_volume, firstLoad ? 0.6f : 0.4f, 1e-5f);
        update(1.0f / 30.0f, 12);
    }
}

TEST_F(EngineSoundTest, SmoothedRevsCloseAboutAQuarterOfTheGapEachFrame) {
    EngineSoundSet set = threeLayers();
    set.revMin = 0;
    set.smoothing = true;
    set.smoothingCutoff = 0.1f;
    EngineSound es;
    es.Setup(set);
    EXPECT_NEAR(es.GetSmoothingA(), 0.2677f, 1e-4f);
    EXPECT_NEAR(es.GetSmoothingB(), -0.7323f, 1e-4f);
    double expected = 0.0;
    for (int frame = 1; frame <= 8; ++frame) {
        es.Update(input(5000, 1));
        expected += (5000.0 - expected) * (1.0 - 0.7323);
        EXPECT_NEAR(es.GetRevs(), expected, 3.0) << "frame " << frame;
    }
}

TEST_F(EngineSoundTest, RumbleFadesInOnFallingRevsAndStopsWhenTheyRise) {
    EngineSoundSet set = threeLayers();
    set.rumbleEnabled = true;
    set.rumble = constantSound(4);
    set.rumbleVolume = 0.5f;
    set.rumbleLowRevs = 1500;
    set.rumbleFullRevs = 2500;
    set.rumbleHighRevs = 6500;
    set.rumblePitchRevs = 3000;
    set.blendGain = 0.8f;
    set.blendScale = 5.0f;
    set.startRevs = 6000;
    EngineSound es;
    es.Setup(set);
    es.Update(input(6000, 0));
    EXPECT_FALSE(m_engine->IsEmitterValid(es.GetRumbleEmitter())) << "steady revs keep the blend at 0.5";
    int revs = 6000;
    for (int frame = 0; frame < 8; ++frame) es.Update(input(revs -= 200, 0));
    EXPECT_LT(es.GetBlend(), 0.2f);
    ASSERT_TRUE(m_engine->IsEmitterPlaying(es.GetRumbleEmitter()));
    zud::Emitter* e = emitterOf(es.GetRumbleEmitter());
    EXPECT_NEAR(e->m_volume, 0.5f, 1e-4f) << "full volume above its full-volume revs, blend below the start";
    EXPECT_FLOAT_EQ(e->m_pitchFade.target, 1.0f) << "the pitch does not follow the revs";
    // Below the full-volume revs the volume ramps from the low revs.
    while (revs > 2000) es.Update(input(revs -= 200, 0));
    EXPECT_NEAR(e->m_volume, 0.5f * (2000 - 1500) / 1000.0f, 1e-3f);
    // Rising revs push the blend past the end plus the margin: stopped and let go.
    for (int frame = 0; frame < 10 && m_engine->IsEmitterValid(es.GetRumbleEmitter()); ++frame)
        es.Update(input(revs += 200, 0));
    EXPECT_GE(es.GetBlend(), 0.34f);
    EXPECT_FALSE(m_engine->IsEmitterValid(es.GetRumbleEmitter()));
}

TEST_F(EngineSoundTest, ThrottleReleaseHighUpPlaysTheHighestBlowOffOnce) {
    EngineSound es;
    es.Setup(threeLayers());
    EngineSoundTurboSet turbo(5);
    turbo.whine = constantSound(4);
    turbo.whinePitchDrop = 0.5f;
    turbo.hissEnabled = true;
    turbo.hiss = constantSound(4);
    for (zud::SoundDataHandle& h : turbo.blowOffs) h = constantSound(4, 8000);
    es.SetupTurbo(turbo);
    const std::vector<int32_t> thresholds = {0, 2334, 4667, 7000};
    EXPECT_EQ(es.GetBlowOffThresholds(), thresholds) << "five blow-offs are cut to the three the engine sound keeps";
    es.Update(input(6300, 1));
    EXPECT_EQ(es.GetBlowOffIndex(), -1);
    zud::Emitter* whine = emitterOf(es.GetWhineEmitter());
    ASSERT_NE(whine, nullptr);
    EXPECT_NEAR(whine->m_pitchFade.target, 6300.f / 2100.f + (1.f - 6300.f / 2100.f) * 0.5f, 1e-4f);
    EXPECT_NEAR(whine->m_volume, 1.0f, 1e-5f) << "above 60% of the rev maximum";
    es.Update(input(6300, 0));
    EXPECT_EQ(es.GetBlowOffIndex(), 2);
    const zud::EmitterHandle blowOff = es.GetBlowOffEmitter();
    EXPECT_TRUE(m_engine->IsEmitterPlaying(blowOff));
    // A second release while it plays plays nothing new.
    es.Update(input(6300, 1));
    es.Update(input(6300, 0));
    EXPECT_EQ(es.GetBlowOffIndex(), 2);
    EXPECT_EQ(es.GetBlowOffEmitter().GetObject(), blowOff.GetObject());
    // Once it has ended the next update lets it go.
    m_engine->StopEmitter(blowOff, 0.0f);
    update(1.0f / 30.0f, 3);
    ASSERT_TRUE(m_engine->IsEmitterDone(blowOff));
    es.Update(input(6300, 0));
    EXPECT_EQ(es.GetBlowOffIndex(), -1);
    // Low in the range the first blow-off plays.
    es.Update(input(2000, 1));
    es.Update(input(2000, 0));
    EXPECT_EQ(es.GetBlowOffIndex(), 0);
}

TEST_F(EngineSoundTest, PauseFadesTheLayersOutAndResumeStartsThemAgain) {
    EngineSound es;
    es.Setup(threeLayers());
    es.Update(input(2750, 1));
    update(1.0f / 30.0f, 3);
    const zud::EmitterHandle a = es.GetLoadBank().emitters[0];
    const zud::EmitterHandle b = es.GetLoadBank().emitters[1];
    es.Update(input(2750, 1, 1));
    for (const zud::EmitterHandle& h : {a, b}) {
        ASSERT_NE(emitterOf(h), nullptr);
        EXPECT_EQ(emitterOf(h)->m_requestedState, zud::EER_PAUSE);
        EXPECT_FLOAT_EQ(emitterOf(h)->m_playFade.duration, 0.2f);
    }
    update(1.0f / 30.0f, 9);
    EXPECT_FALSE(m_engine->IsEmitterPlaying(a));
    es.Update(input(2750, 1, 2));
    for (const zud::EmitterHandle& h : {a, b}) {
        EXPECT_TRUE(m_engine->IsEmitterPlaying(h)) << "started again by the layer update";
        EXPECT_FLOAT_EQ(emitterOf(h)->m_playFade.duration, 0.0f) << "with no fade: the load did not change";
    }
    // Stopping lets every emitter go.
    es.Update(input(2750, 1, 0));
    EXPECT_FALSE(m_engine->IsEmitterValid(es.GetLoadBank().emitters[0]));
    EXPECT_EQ(emitterOf(a)->m_requestedState, zud::EER_STOP);
}

// Layers let go of while paused would stay paused and hold their voices: a stop or a bank
// swap out of the pause ends them.
TEST_F(EngineSoundTest, PausedLayersEndWhenStoppedOrSwappedOut) {
    const struct {
        const char* what;
        EngineSoundInput next;
    } rows[] = {{"stopped from the pause", input(2750, 1, 0)}, {"throttle released across the pause", input(2750, 0, 2)}};
    for (const auto& row : rows) {
        EngineSound es;
        es.Setup(threeLayers());
        es.Update(input(2750, 1));
        update(1.0f / 30.0f, 3);
        const zud::EmitterHandle a = es.GetLoadBank().emitters[0];
        const zud::EmitterHandle b = es.GetLoadBank().emitters[1];
        es.Update(input(2750, 1, 1));
        update(1.0f / 30.0f, 9);
        ASSERT_FALSE(m_engine->IsEmitterPlaying(a)) << row.what;
        ASSERT_FALSE(m_engine->IsEmitterDone(a)) << row.what << ": paused, not done";
        es.Update(row.next);
        update(1.0f / 30.0f, 9);
        for (const zud::EmitterHandle& h : {a, b}) {
            EXPECT_TRUE(m_engine->IsEmitterDone(h)) << row.what;
            EXPECT_FALSE(m_engine->IsEmitterPlaying(h)) << row.what;
        }
        EXPECT_FALSE(m_engine->IsEmitterValid(es.GetLoadBank().emitters[0])) << row.what;
    }
}

TEST_F(EngineSoundTest, DegenerateSetsTakeTheLimitInsteadOfDividingByZero) {
    EngineSoundSet set(12, 1);
    set.revMin = 0;
    set.revMax = 0;
    set.loadBank.layerCount = 12;
    set.loadBank.lowRevs.assign(12, 0);
    set.loadBank.highRevs.assign(12, 0);
    set.loadBank.pitchRevs.assign(12, 0);
    for (int i = 0; i < 10; ++i) set.loadBank.layers[i] = constantSound(4);
    set.rumbleEnabled = true;
    set.rumble = constantSound(4);
    set.blendStart = set.blendEnd = 0.3f;
    set.blendScale = 0.0f;
    EngineSound es;
    es.Setup(set);
    EXPECT_EQ(es.GetLoadBank().layerCount, 10);
    EngineSoundTurboSet turbo(3);
    turbo.whine = constantSound(4);
    es.SetupTurbo(turbo);
    for (int frame = 0; frame < 3; ++frame) es.Update(input(frame * 100, 1));
    for (int i = 0; i < 10; ++i) {
        zud::Emitter* e = emitterOf(es.GetLoadBank().emitters[i]);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(std::isfinite(e->m_volume));
        EXPECT_FLOAT_EQ(e->m_pitchFade.target, 1.0f) << "a pitch reference of 0 plays as recorded";
    }
    zud::Emitter* whine = emitterOf(es.GetWhineEmitter());
    ASSERT_NE(whine, nullptr);
    EXPECT_TRUE(std::isfinite(whine->m_pitchFade.target));
    EXPECT_TRUE(std::isfinite(es.GetBlend()));
}

TEST_F(EngineSoundTest, NothingHappensBeforeSetUpOrWithoutAnEngine) {
    EngineSound es;
    es.SetupTurbo(EngineSoundTurboSet(3));
    es.Update(input(3000, 1));
    es.Update(input(3000, 1, 1));
    es.Update(input(3000, 1, 0));
    EXPECT_FALSE(es.IsSetUp());
    EngineSound later;
    later.Setup(threeLayers());
    zud::ZudEngineIPod::DestroyInstance();
    later.Update(input(2000, 1));
    later.Update(input(2000, 1, 0));
    EXPECT_FALSE(later.GetLoadBank().emitters[0].GetObject());
}

} // namespace

} // namespace engine_sound_test
