// The sound manager on the generated bank with the real engine on manual ticks: the bank's
// classification, plays and their instance slots, voice-line gating, the limited positional
// set, counted pause, the music and the random variants.
#include "SoundTestUtil.h"

#include "ZudFileWriters.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <deque>

// Everything below stays inside this file when unity builds join test files.
namespace sound_manager_test {

namespace {

using soundtest::SoundManagerTest;

// Lists the emitters that play the given sound data, ten at the most. A negative count from the
// engine yields an empty vector.
std::vector<zud::EmitterHandle> emittersOf(zud::ZudEngine* engine, const zud::SoundDataHandle& data) {
    zud::EmitterHandle out[10];
    const int n = engine->GetSoundDataEmitters(data, out, 10);
    return std::vector<zud::EmitterHandle>(out, out + std::max(n, 0));
}

// The parameter is the answer of the highMemory hook, so each test of this suite runs once without
// and once with high memory.
class SoundBankTest : public SoundManagerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SoundBankTest, LoadBankClassifiesEveryEntryAndCreatesThePreloadedOnes) {
    const bool high = GetParam();
    // The hook has to be in place before LoadBank, whose classification depends on it. The lambda
    // holds its own copy of the flag.
    GetSoundManagerHooks().highMemory = [high] { return high; };
    m_sound->LoadBank();
    // An entry's flags join the file type, the way of loading and a low digit for the kind of
    // sound. Id 0 is a preloaded WAV of kind 2: 0x1000 + 0x20 + 2 = 0x1022. The low digit is 1 for
    // music, 3 for voices and 4 for engines.
    const uint32_t wav = 0x1000, zdn = 0x4000, od = 0x10, pre = 0x20;
    const struct {
        int id;
        uint32_t flags;
    } rows[] = {{0, wav | pre | 2},   {17, wav | pre | 4},  {25, wav | pre | 4},   {56, zdn | pre | 2},
                {89, wav | pre | 2},  {90, wav | pre | 3},  {255, wav | pre | 3},  {256, wav | od | 4},
                {400, wav | od | 4},  {496, wav | (high ? pre : od) | 4},          {545, wav | od | 4},
                {556, wav | od | 4},  {557, wav | pre | 2}, {590, wav | pre | 1},  {604, zdn | pre | 1},
                {606, wav | pre | 1}, {607, wav | pre | 2}, {630, wav | pre | 4},  {631, wav | pre | 3}};
    for (const auto& row : rows) {
        EXPECT_EQ(m_sound->GetEntry(row.id).flags, row.flags) << row.id;
        // Right after loading, sound data exists for exactly the preloaded entries; the on-demand
        // ones are still empty.
        EXPECT_EQ(m_engine->IsSoundDataValid(m_sound->GetEntry(row.id).soundData), (row.flags & pre) != 0) << row.id;
    }
    int preloaded = 0;
    for (int id = 0; id < SoundManager::kBankSize; ++id) {
        const SoundBankEntry& e = m_sound->GetEntry(id);
        // Each comparison counts as 0 or 1, so the sum is 1 only when an entry carries one of the
        // two loading flags and not both.
        EXPECT_EQ(((e.flags & od) != 0) + ((e.flags & pre) != 0), 1) << id;
        if (e.flags & pre) {
            ++preloaded;
            EXPECT_TRUE(m_engine->IsSoundDataValid(e.soundData)) << id << ": every bank member is found";
        }
    }
    // The 252 on-demand entries are ids 256 to 495 (240) and 545 to 556 (12). The 49 NPC engine
    // sounds, 496 to 544, join them without high memory. That leaves 383 preloaded entries with it
    // and 334 without.
    EXPECT_EQ(preloaded, high ? 635 - 252 : 635 - 252 - 49);
    // An on-demand entry is made at its first use, its bytes in memory, and dropped on release.
    m_sound->LoadSound(256);
    // The handle is fetched anew for each check, because loading and releasing change the entry's
    // sound data.
    EXPECT_TRUE(m_engine->IsSoundDataValid(m_sound->GetSourceHandle(256)));
    m_sound->StopAndReleaseSound(256);
    EXPECT_FALSE(m_engine->IsSoundDataValid(m_sound->GetSourceHandle(256)));
    m_sound->StopAndReleaseSound(0);
    EXPECT_TRUE(m_engine->IsSoundDataValid(m_sound->GetSourceHandle(0))) << "a preloaded entry keeps its data";
}

INSTANTIATE_TEST_SUITE_P(HighMemory, SoundBankTest, ::testing::Bool());

// The resource path is turned to an empty directory and the logger installed before LoadBank, so
// that the failed opening is recorded.
TEST_F(SoundManagerTest, WithoutTheBankTheLogSaysSoAndEveryPlayAnswersMinusOne) {
    qxtest::TempDir empty;
    SetResourcePath(empty.path().string() + "/");
    qxtest::RecordingLogger logger;
    logger.install();
    m_sound->LoadBank();
    EXPECT_TRUE(logger.contains("SoundManager: the sound bank " + empty.path().string() + "/file00a.bin cannot be opened"));
    EXPECT_TRUE(logger.contains("0 of 383 preloaded sounds found"));
    // The flags follow from the id and need no archive: 602 is still a preloaded WAV of the music
    // kind.
    EXPECT_EQ(m_sound->GetEntry(602).flags, 0x1000u | 0x20u | 1u) << "classified all the same";
    EXPECT_EQ(m_sound->PlaySound(607, false, 0, true), -1);
    EXPECT_EQ(m_sound->PlaySound3D(31, {0.f, 0.f, 1.f}, true, 1.0f), -1);
    m_sound->PlayMusic(602);
    EXPECT_FALSE(m_sound->IsSoundPlaying(602, -1));
    // The output itself is measured too, since the music call gives no answer to check.
    EXPECT_LT(soundtest::rms(run(0.2), 0), 5.0);
}

// A file on disk of a member's name takes the member's place: here the title music becomes a
// plain 1000 Hz tone.
TEST_F(SoundManagerTest, AFileOnDiskTakesPrecedenceOverTheArchiveMember) {
    qxtest::TempDir dir;
    // One second of mono tone at 22050 Hz, longer than the 0.3 s played from it below.
    std::vector<std::int16_t> tone(22050);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(8000.0 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / 22050.0));
    qxtest::writeFileBytes(dir.file("m_title.wav"), zudfiles::wavPcm16(1, 22050, tone));
    // The file is found through the working directory, which belongs to the whole process. It is
    // changed before LoadBank, which already loads the preloaded title music, and put back before
    // the checks so that later tests start from the usual place.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    m_sound->LoadBank();
    m_sound->PlayMusic(602);
    const std::vector<std::int16_t> heard = run(0.3);
    std::filesystem::current_path(saved);
    EXPECT_GT(soundtest::toneLevel(heard, 0, m_script.sampleRate, 1000.0), 1000.0);
    EXPECT_LT(soundtest::toneLevel(heard, 0, m_script.sampleRate, 220.0), 100.0) << "not the archive's chord";
    // Another music of the archive still plays from it: the garage's organ opens on D4 (Dm7).
    m_sound->PlayMusic(603);
    EXPECT_GT(soundtest::toneLevel(run(0.3), 0, m_script.sampleRate, 293.66), 300.0);
}

TEST_F(SoundManagerTest, KeptPlaysTakeTheTwoSlotsInTurnAndCutTheOldest) {
    m_sound->LoadBank();
    // With the last argument false the play keeps no slot, so -1 here does not mean that it
    // failed.
    EXPECT_EQ(m_sound->PlaySound(607, false, 0, false), -1);
    EXPECT_TRUE(m_sound->IsSoundPlaying(607, -1)) << "an unaddressed play still sounds";
    const int a = m_sound->PlaySound(3, false, 0, true);
    // The handle is copied now because the third play puts a new emitter into slot 1; afterwards
    // the entry no longer leads to the first one.
    const zud::EmitterHandle first = m_sound->GetEntry(3).slots[1];
    const int b = m_sound->PlaySound(3, false, 0, true);
    const int c = m_sound->PlaySound(3, false, 0, true);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 1);
    EXPECT_FALSE(m_engine->IsEmitterPlaying(first)) << "the third play stopped the first at once";
    EXPECT_TRUE(m_sound->IsSoundPlaying(3, 0));
    EXPECT_TRUE(m_sound->IsSoundPlaying(3, 1));
    // Stopping slot 0 without a fade must leave the instance in slot 1 alone.
    m_sound->StopSound(3, 0, 0);
    EXPECT_FALSE(m_sound->IsSoundPlaying(3, 0));
    EXPECT_TRUE(m_sound->IsSoundPlaying(3, 1));
    // Out of range: nothing happens, nothing answers.
    EXPECT_EQ(m_sound->PlaySound(635, true, 0, true), -1);
    // Valid ids run from 0 to 634 and valid slots are 0 and 1, so 635, -1 and slot 2 each lie just
    // outside.
    EXPECT_EQ(m_sound->PlaySound(-1, true, 0, true), -1);
    EXPECT_FALSE(m_sound->IsSoundPlaying(3, 2));
    m_sound->SetSoundVolume(3, -1, 0.5f);
    m_sound->StopSound(700, 0, -1);
}

TEST_F(SoundManagerTest, AVoiceLineIsDroppedWhileTheLastOneSpeaks) {
    m_sound->LoadBank();
    m_sound->PlaySound(90, false, 0, false);
    run(0.1);
    EXPECT_TRUE(m_sound->IsSoundPlaying(90, -1));
    // This play asks for a slot, so -1 really means that the line was refused.
    EXPECT_EQ(m_sound->PlaySound(91, false, 0, true), -1);
    EXPECT_FALSE(m_sound->IsSoundPlaying(91, -1)) << "the second line must not sound";
    // Id 631 has the same kind digit, 3, as the gated lines, so the gate cannot rest on that digit
    // alone.
    m_sound->PlaySound(631, false, 0, false);
    EXPECT_TRUE(m_sound->IsSoundPlaying(631, -1)) << "countdown voices are not gated";
    // The line ends on its own (within 30 s of the engine's time at the most).
    for (int i = 0; i < 300 && m_sound->IsSoundPlaying(90, -1); ++i) run(0.1);
    EXPECT_FALSE(m_sound->IsSoundPlaying(90, -1)) << "the line has ended";
    // The refused attempt used up no slot: the first accepted play of 91 still gets slot 1.
    EXPECT_EQ(m_sound->PlaySound(91, false, 0, true), 1);
    EXPECT_TRUE(m_sound->IsSoundPlaying(91, -1));
}

TEST_F(SoundManagerTest, PauseNestsAndTheLastResumeLetsTheMusicSoundAgain) {
    m_sound->LoadBank();
    m_sound->PlayMusic(602);
    // This level of the unpaused music is the yardstick for the audible steps below.
    const double playing = soundtest::rms(run(0.3), 0);
    EXPECT_GT(playing, 500.0);
    const struct {
        bool pause;
        int count;
        bool audible;
    } steps[] = {{true, 1, false}, {true, 2, false}, {false, 1, false}, {false, 0, true}, {false, 0, true}};
    for (const auto& step : steps) {
        if (step.pause)
            m_sound->PauseAll();
        else
            m_sound->ResumeAll();
        EXPECT_EQ(m_sound->GetPauseCount(), step.count);
        // This stretch is thrown away so that the change at the pause or resume does not enter the
        // measured 0.2 s.
        run(0.1);
        const double level = soundtest::rms(run(0.2), 0);
        // The title music swells and falls from bar to bar: audible means well above silence.
        if (step.audible)
            EXPECT_GT(level, playing * 0.25) << step.count;
        else
            EXPECT_LT(level, 5.0) << step.count;
    }
}

TEST_F(SoundManagerTest, RandomMusicNeverRepeatsWithinThreePicksAndSurvivesAPause) {
    m_sound->LoadBank();
    // A fixed random state makes the order of the tracks the same on every run.
    m_sound->SetRandomState(12345);
    m_sound->PlayRandomMusic();
    std::deque<int> recent;
    for (int pick = 0; pick < 16; ++pick) {
        const int current = m_sound->GetCurrentMusic();
        ASSERT_GE(current, 590);
        ASSERT_LE(current, 601);
        // recent holds the last three picks, newest first. After tracks A, B and C the fourth must
        // differ from all of them, while the fifth may be A again.
        EXPECT_EQ(std::count(recent.begin(), recent.end(), current), 0) << "pick " << pick;
        recent.push_front(current);
        if (recent.size() > 3) recent.pop_back();
        EXPECT_TRUE(m_sound->IsSoundPlaying(current, -1));
        // UpdateMusic moves on when the current track no longer plays, and a paused track does not
        // count as playing either. It is called once during the pause and once after the resume,
        // and must keep the track both times.
        if (pick == 5) {
            // A paused track does not look finished, and the same track goes on after the resume.
            m_sound->PauseAll();
            run(0.2);
            m_sound->UpdateMusic();
            EXPECT_EQ(m_sound->GetCurrentMusic(), current);
            m_sound->ResumeAll();
            EXPECT_TRUE(m_sound->IsRandomMusic());
            m_sound->UpdateMusic();
            EXPECT_EQ(m_sound->GetCurrentMusic(), current);
        }
        // The track ends: the next frame's update moves on.
        m_sound->StopSound(current, 0, -1);
        run(0.1);
        m_sound->UpdateMusic();
    }
}

TEST_F(SoundManagerTest, StopAllSoundsLeavesTheMusicEnabledButSilent) {
    m_sound->LoadBank();
    m_sound->PlayMusic(602);
    m_sound->PlaySound(3, true, 0, false);
    // The pause is left open on purpose: StopAllSounds has to clear the count as well, or the
    // music started further down would stay silent.
    m_sound->PauseAll();
    m_sound->StopAllSounds();
    EXPECT_TRUE(m_sound->IsMusicEnabled());
    EXPECT_EQ(m_sound->GetCurrentMusic(), -1);
    EXPECT_EQ(m_sound->GetPauseCount(), 0);
    EXPECT_LT(soundtest::rms(run(0.4), 0), 5.0);
    m_sound->PlayMusic(602);
    EXPECT_GT(soundtest::rms(run(0.3), 0), 500.0);
    // Off and on again restarts the same track.
    m_sound->SetMusicEnabled(false);
    // The first 3200 frames are left out of the level because the fade still sounds in them.
    EXPECT_LT(soundtest::rms(run(0.3), 0, 3200), 5.0) << "stopped with a 100 ms fade";
    m_sound->SetMusicEnabled(true);
    // No track is named when the music is switched on again, so the manager must have remembered
    // 602.
    EXPECT_TRUE(m_sound->IsSoundPlaying(602, -1));
}

TEST_F(SoundManagerTest, WithoutHighMemoryOnlyOneLimitedPositionalSoundPlays) {
    // Both settings run on one manager. The stop and the 0.2 s at the end of each pass clear away
    // the old emitters, so the next pass again finds exactly one for sound 31.
    for (const bool high : {false, true}) {
        GetSoundManagerHooks().highMemory = [high] { return high; };
        m_sound->LoadBank();
        m_sound->PlaySound3D(31, {0.f, 0.f, 10.f}, false, 1.0f);
        run(0.1);
        std::vector<zud::EmitterHandle> first;
        // These plays keep no slot, so their emitter can only be reached through the sound data.
        for (const zud::EmitterHandle& h : emittersOf(m_engine, m_sound->GetSourceHandle(31)))
            if (m_engine->IsEmitterPlaying(h)) first.push_back(h);
        ASSERT_EQ(first.size(), 1u);
        m_sound->PlaySound3D(33, {0.f, 0.f, 10.f}, false, 1.0f);
        zud::Emitter* e = emitter(first[0]);
        ASSERT_NE(e, nullptr);
        if (!high) {
            // No time has run since the second play, so the first emitter is still fading. The
            // requested state shows the stop before it is complete.
            EXPECT_EQ(e->m_requestedState, zud::EER_STOP);
            EXPECT_FLOAT_EQ(e->m_playFade.duration, 0.05f) << "faded out over 50 ms";
        } else {
            EXPECT_TRUE(m_engine->IsEmitterPlaying(first[0]));
        }
        EXPECT_TRUE(m_sound->IsSoundPlaying(33, -1));
        m_sound->StopAllSounds();
        run(0.2);
    }
}

TEST_F(SoundManagerTest, APositionalLoopIsPlacedInListenerSpaceAndMoves) {
    m_sound->LoadBank();
    // A loop keeps a slot without being asked to, and the last argument arrives at the emitter as
    // its rolloff.
    const int slot = m_sound->PlaySound3D(72, {3.f, 4.f, 5.f}, true, 2.0f);
    ASSERT_GE(slot, 0);
    zud::Emitter* e = emitter(m_sound->GetEntry(72).slots[slot]);
    ASSERT_NE(e, nullptr);
    // No game scene: the listener stands at the origin facing forward.
    EXPECT_FLOAT_EQ(e->m_position[0], 3.f);
    EXPECT_FLOAT_EQ(e->m_position[2], 5.f);
    EXPECT_FLOAT_EQ(e->m_parameters.rolloff, 2.f);
    EXPECT_EQ(e->m_group, 2);
    // Slot -1 addresses the sound without naming an instance, and the kept loop must follow.
    m_sound->SetSoundPosition(72, {-1.f, 0.f, 2.f}, -1);
    EXPECT_FLOAT_EQ(e->m_position[0], -1.f);
    EXPECT_FLOAT_EQ(e->m_position[2], 2.f);
}

// The game's random step and the variant draw, written out again.
struct ReferenceVariants {
    // The test never sets the manager's random state, so the two sequences agree only if the
    // manager also starts from 0.
    uint32_t state = 0;
    // Each family has its own history, newest pick first, but all of them draw from the one state
    // above. The order in which families are asked therefore changes the results.
    std::deque<int> history[9];
    int pick(int family, int base, int last) {
        // Families of up to five ids remember two picks, larger ones three. 155 to 158 gives 3 < 5
        // and so 2; 197 to 202 gives 5 and so 3.
        const std::size_t limit = last - base < 5 ? 2 : 3;
        for (;;) {
            // The product wraps at 32 bits, which is part of the sequence. From state 0 the first
            // step gives 1196435762; its upper half is 18256, and 18256 % 12 = 4 makes the first
            // pick of family 590 the id 594.
            state = state * 389569705u + 1196435762u;
            const int v = base + static_cast<int>((state >> 16) % static_cast<uint32_t>(last - base + 1));
            // A rejected draw has still advanced the state. The loop comes to an end because each
            // family used here has more ids than its history holds.
            if (std::find(history[family].begin(), history[family].end(), v) != history[family].end()) continue;
            if (history[family].size() >= limit) history[family].pop_back();
            history[family].push_front(v);
            return v;
        }
    }
};

TEST_F(SoundManagerTest, PickRandomVariantFollowsTheGamesRandomStep) {
    // Each row is the first and last id of a family. Row 3, ids 155 to 158, gets a further check
    // below that does not rely on the reference.
    const int families[9][2] = {{590, 601}, {113, 120}, {121, 130}, {155, 158}, {159, 176},
                                {177, 185}, {193, 196}, {197, 202}, {208, 212}};
    ReferenceVariants reference;
    std::deque<int> last155;
    for (int round = 0; round < 40; ++round) {
        for (int f = 0; f < 9; ++f) {
            const int v = m_sound->PickRandomVariant(families[f][0]);
            EXPECT_EQ(v, reference.pick(f, families[f][0], families[f][1])) << "family " << families[f][0];
            if (f == 3) {
                EXPECT_EQ(std::count(last155.begin(), last155.end(), v), 0);
                last155.push_front(v);
                if (last155.size() > 2) last155.pop_back();
            }
        }
    }
    EXPECT_EQ(m_sound->PickRandomVariant(100), -1);
    // 591 lies inside the music family, but only the family's first id names it.
    EXPECT_EQ(m_sound->PickRandomVariant(591), -1);
    EXPECT_EQ(m_sound->PlayRandomVariant(100), -1);
}

// The columns are camera, target, up vector, point and expected result. Looking along +Z, world +X
// comes out as -X. Row four looks along -Z: the point lies (2, 3, -4) from the camera and becomes
// (2, 3, 4), with depth counted forward. Row five has an up vector of length 3, yet a height of 1
// stays 1.
TEST(WorldToListener, CameraSpaceTable) {
    using V = zorvik::core::vector3df;
    const struct {
        V c, t, u, p, expected;
    } rows[] = {
        {{0, 0, 0}, {0, 0, 10}, {0, 1, 0}, {0, 0, 5}, {0, 0, 5}},
        {{0, 0, 0}, {0, 0, 10}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}},
        {{0, 0, 0}, {0, 0, 10}, {0, 1, 0}, {0, 2, 0}, {0, 2, 0}},
        {{10, 0, 0}, {10, 0, -1}, {0, 1, 0}, {12, 3, -4}, {2, 3, 4}},
        {{0, 5, 0}, {10, 5, 0}, {0, 3, 0}, {10, 6, 2}, {2, 1, 10}},
        // An up vector that is not square to the view is squared up.
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 1, 0}},
    };
    for (const auto& row : rows) {
        const V q = ToListenerSpace(row.c, row.t, row.u, row.p);
        EXPECT_NEAR(q.X, row.expected.X, 1e-5f);
        EXPECT_NEAR(q.Y, row.expected.Y, 1e-5f);
        EXPECT_NEAR(q.Z, row.expected.Z, 1e-5f);
    }
    // Without a game scene the point comes back unchanged, X included, and so it can be compared
    // exactly.
    const V q = WorldToListener({7, -2, 3});
    EXPECT_EQ(q.X, 7);
    EXPECT_EQ(q.Y, -2);
    EXPECT_EQ(q.Z, 3);
}

} // namespace

} // namespace sound_manager_test
