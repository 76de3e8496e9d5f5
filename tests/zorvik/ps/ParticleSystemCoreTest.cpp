/*
 * Drives a billboard particle system from construction and checks its births, ageing, clock,
 * random seed, forces and render pass. Tests set public fields, call update with absolute times
 * and read the particle array back. An update takes its step from the time before, so times must
 * rise unless a reset is wanted. Where two runs must agree, a hash over the bytes of the whole
 * array is compared, and random draws are checked against a reference generator stepped on its
 * own.
 */
#include "PsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace particle_system_core_test {

using namespace pstest;

namespace {

// Births per update: the count after each update minus the count before (lives long enough that
// nothing dies).
std::vector<s32> birthsPerUpdate(CBillboardParticleSystem& s, const std::vector<f32>& times) {
    std::vector<s32> births;
    for (f32 t : times) {
        // Subtracted as s32, so a falling count would show as a negative number instead of
        // wrapping round.
        const s32 before = static_cast<s32>(s.getParticleCount());
        s.update(t);
        births.push_back(static_cast<s32>(s.getParticleCount()) - before);
    }
    return births;
}

// The fraction of a birth left by one update counts towards the next. At 10 per second a step of
// 0.25 s is worth 2.5: the first gives 2 and keeps 0.5, the next reaches 3.0 and gives 3.
TEST(ParticleSystemCore, BirthCases) {
    struct Case {
        const char* What;
        f32 Rate;
        s32 Max;
        std::vector<f32> Times;
        std::vector<s32> Births;
    } cases[] = {
        {"10 per second in quarter seconds", 10.f, 0, {0.f, 0.25f, 0.5f, 0.75f, 1.f, 1.25f}, {0, 2, 3, 2, 3, 2}},
        {"a cap of 5 at 100 per second", 100.f, 5, {1.f, 2.f}, {5, 0}},
        {"0 as no limit", 100.f, 0, {1.f, 2.f}, {100, 100}},
        {"rate 0 births nothing", 0.f, 0, {1.f, 2.f}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto s = makeSystem();
        s->BirthRate = c.Rate;
        s->MaxParticles = c.Max;
        s->Life = 100.f;
        EXPECT_EQ(birthsPerUpdate(*s, c.Times), c.Births);
    }
}

TEST(ParticleSystemCore, ALifeOfZeroIsRemovedInItsOwnUpdate) {
    auto s = makeSystem();
    s->BirthRate = 10.f;
    s->MaxParticles = 0;
    s->Life = 0.f;
    s->update(1.f);
    EXPECT_EQ(s->getParticleCount(), 0u);
    // Born and aged by the same update: with a life longer than the step they stay.
    s->Life = 2.f;
    // The step is 1.5 - 1.0 = 0.5 s, worth 5 births at 10 per second.
    s->update(1.5f);
    ASSERT_EQ(s->getParticleCount(), 5u);
    for (const SParticle& p : s->Particles) EXPECT_FLOAT_EQ(p.Age, 0.5f);
}

TEST(ParticleSystemCore, LivesLieWithinTheVariation) {
    auto s = makeSystem();
    s->BirthRate = 1000.f;
    s->MaxParticles = 0;
    s->Life = 2.f;
    s->LifeVariation = 1.f;
    s->update(1.f);
    ASSERT_EQ(s->getParticleCount(), 1000u);
    // Both start outside the range on the wrong side, so the first particle replaces them.
    f32 lo = 10.f, hi = 0.f;
    for (const SParticle& p : s->Particles) {
        lo = std::min(lo, p.Life);
        hi = std::max(hi, p.Life);
    }
    EXPECT_GE(lo, 1.5f);
    EXPECT_LE(hi, 2.5f);
    // The spread is used, not just its middle.
    EXPECT_LT(lo, 1.55f);
    EXPECT_GT(hi, 2.45f);
}

// Gives births, life, size, direction, speed and spin a variation, so a hash taken afterwards
// depends on many draws and a changed draw order shows up.
void configureBusy(CBillboardParticleSystem& s) {
    s.BirthRate = 40.f;
    s.BirthRateVariation = 10.f;
    // The cap is 1 in a new system, which would leave a single particle to compare.
    s.MaxParticles = 0;
    s.Life = 1.5f;
    s.LifeVariation = 0.5f;
    s.TargetSize = {1.f, 2.f, 0.f};
    s.SizeVariation = {0.5f, 0.5f, 0.f};
    s.SizeScale = core::vector3df(1.f);
    s.Direction = {0.f, 1.f, 0.f};
    s.DirectionVariation = {0.2f, 0.f, 0.2f};
    s.Speed = 3.f;
    s.SpeedVariation = 1.f;
    s.SpeedScale.Constant = 1.f;
    s.MotionRandom = 0.5f;
    s.MotionRandomScale.Constant = 1.f;
    s.SpinTime = 45.f;
    s.SpinVariation = 10.f;
    s.SpinScale.Constant = 1.f;
    s.TextureSubDiviseH = 4;
    s.TextureSubDiviseV = 2;
    s.RandomColor = 1;
}

// Going from 2 s back to 1 s resets before stepping, so the step is 1 - 0 = 1 and not 1 - 2 = -1.
TEST(ParticleSystemCore, AClockSetBackResetsFirst) {
    auto moved = makeSystem();
    configureBusy(*moved);
    moved->update(2.f);
    moved->update(1.f);
    EXPECT_FLOAT_EQ(moved->DeltaTime, 1.f);
    EXPECT_FLOAT_EQ(moved->PreviousTime, 0.f);
    // Exactly what a fresh system shows after one update to 1 s.
    auto fresh = makeSystem();
    configureBusy(*fresh);
    // A reset spends one draw, so the fresh system needs it too for both generators to stand at
    // the same state.
    fresh->reset();
    fresh->update(1.f);
    EXPECT_EQ(moved->getParticleCount(), fresh->getParticleCount());
    EXPECT_EQ(hashParticles(*moved), hashParticles(*fresh));
}

TEST(ParticleSystemCore, AResetReplaysTheSameParticles) {
    auto s = makeSystem();
    configureBusy(*s);
    s->reset();
    auto run = [&s] {
        // The 90 steps end at 3 s, twice the mean life, so deaths are replayed as well as births.
        for (s32 i = 1; i <= 90; ++i) s->update(static_cast<f32>(i) / 30.f);
        return hashParticles(*s);
    };
    const u64 first = run();
    // Two empty arrays have equal hashes, so the comparison below needs particles to mean
    // something.
    ASSERT_GT(s->getParticleCount(), 10u);
    s->reset();
    // Restored to the seed, then one draw for the cap's variation.
    EXPECT_EQ(drawsBetween(kDefaultRandomSeed, s->RandomState), 1);
    EXPECT_EQ(s->getParticleCount(), 0u);
    EXPECT_EQ(run(), first);
}

// Seeds are taken modulo 2147483647: -1 becomes 2147483646 and 2147483648 becomes 1. A remainder
// of 0 gives the default instead, because a generator that only multiplies would stay at 0.
TEST(ParticleSystemCore, TheSeedIsSettableAndFoldedIntoRange) {
    auto a = makeSystem(), b = makeSystem();
    configureBusy(*a);
    configureBusy(*b);
    b->setRandomSeed(987654);
    a->update(1.f);
    b->update(1.f);
    EXPECT_NE(hashParticles(*a), hashParticles(*b));
    b->reset();
    EXPECT_EQ(drawsBetween(987654, b->RandomState), 1);

    EXPECT_EQ(normaliseRandomSeed(0), kDefaultRandomSeed);
    EXPECT_EQ(normaliseRandomSeed(2147483647), kDefaultRandomSeed);
    EXPECT_EQ(normaliseRandomSeed(-1), 2147483646);
    EXPECT_EQ(normaliseRandomSeed(2147483648ll), 1);

    // New systems take the process-wide default.
    setDefaultRandomSeed(42);
    auto c = makeSystem();
    // Put back at once, since the default is shared by the process and would reach later tests.
    // The system built above keeps 42 because it took its seed at construction.
    setDefaultRandomSeed(kDefaultRandomSeed);
    EXPECT_EQ(c->RandomSeed, 42);
    EXPECT_EQ(makeSystem()->RandomSeed, kDefaultRandomSeed);
}

// A NaN kept as the current time would make the next step NaN too, so the clock must stay as
// untouched as the particles.
TEST(ParticleSystemCore, NonFiniteTimeIsIgnored) {
    auto s = makeSystem();
    s->BirthRate = 10.f;
    s->MaxParticles = 0;
    s->Life = 10.f;
    s->update(1.f);
    const u64 before = hashParticles(*s);
    s->update(std::numeric_limits<f32>::quiet_NaN());
    s->update(std::numeric_limits<f32>::infinity());
    EXPECT_EQ(s->Time, 1.f);
    EXPECT_EQ(hashParticles(*s), before);
}

TEST(ParticleSystemCore, LoweringMaxParticlesBelowTheCountCutsTheArray) {
    auto s = makeSystem();
    s->BirthRate = 10.f;
    s->MaxParticles = 0;
    s->Life = 100.f;
    s->update(1.f);
    ASSERT_EQ(s->getParticleCount(), 10u);
    const SParticle oldest = s->Particles[0];
    ASSERT_TRUE(s->setProperty("MaxParticles", 3));
    // The cut happens in this update. Survivors were aged 1 s before and 1 s now, while a particle
    // born here would show an age of 1.
    s->update(2.f);
    ASSERT_EQ(s->getParticleCount(), 3u);
    // Nobody was born: every survivor is one second older.
    for (const SParticle& p : s->Particles) EXPECT_FLOAT_EQ(p.Age, 2.f);
    EXPECT_EQ(s->Particles[0].Life, oldest.Life);
    // The cap holds from then on.
    s->update(3.f);
    EXPECT_EQ(s->getParticleCount(), 3u);
}

// With base 10 and variation 50 a shift of -30 would give -20, which is raised to 1. A base of -20
// ends at 1 whatever is drawn, and a base of 0 means no limit and is not varied.
TEST(ParticleSystemCore, MaxParticlesVariationStaysInRangeOverManyResets) {
    struct Case {
        s32 Base;
        s32 Variation;
        s32 Lo;
        s32 Hi;
    } cases[] = {
        {100, 20, 80, 120},
        {10, 50, 1, 60},
        {16000, 1000, 15000, CBirthModel::kMaxCap},
        {0, 50, 0, 0},
        {-20, 5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Base);
        auto s = makeSystem();
        s->setProperty("MaxParticles", c.Base);
        s->setProperty("MaxParticlesVariation", c.Variation);
        // Every reset starts from the seed, so every reset draws the same value: the result must
        // be the same each time, not move further from the base.
        CReferenceRandom ref;
        // One draw is expected for a base of 0 as well, because the generator state is compared in
        // every row.
        const f32 r = ref.next();
        // Truncation goes towards zero, so a shift of -7.9 counts as -7.
        s32 expected = c.Base == 0 ? 0 : c.Base + static_cast<s32>(std::trunc((2.0 * r - 1.0) * c.Variation));
        expected = c.Base == 0 ? 0 : std::clamp(expected, 1, CBirthModel::kMaxCap);
        for (s32 i = 0; i < 1000; ++i) {
            s->reset();
            ASSERT_EQ(s->RandomState, ref.state());
            ASSERT_EQ(s->MaxParticles, expected);
            ASSERT_GE(s->MaxParticles, c.Lo);
            ASSERT_LE(s->MaxParticles, c.Hi);
            ASSERT_GE(s->Particles.capacity(), static_cast<size_t>(s->MaxParticles));
        }
    }
}

// After a reset MaxParticles holds the varied value, so the base has to be kept apart from it. A
// write through setProperty replaces that base, and the last reset shows that the old 100 does not
// come back.
TEST(ParticleSystemCore, AWriteByNameBecomesTheNewBaseOfTheVariation) {
    auto s = makeSystem();
    s->setProperty("MaxParticles", 100);
    s->setProperty("MaxParticlesVariation", 10);
    s->reset();
    EXPECT_NEAR(s->MaxParticles, 100, 10);
    s->setProperty("MaxParticles", 1000);
    s->reset();
    EXPECT_NEAR(s->MaxParticles, 1000, 10);
    s->reset();
    EXPECT_NEAR(s->MaxParticles, 1000, 10);
}

// A force that records its calls and pushes velocities by its order.
class CRecordingForce : public IParticleForce {
public:
    // The log and the counter belong to the test and must outlive the force, whose destructor
    // still writes to the counter.
    CRecordingForce(const void* owner, s32 order, std::vector<s32>* log, s32* alive)
        : m_log(log), m_alive(alive) {
        OwnerKey = owner;
        Order = order;
        ++*m_alive;
    }
    ~CRecordingForce() override { --*m_alive; }
    void apply(SParticle* first, SParticle* last, IParticleSystemCore& core) override {
        m_log->push_back(Order);
        for (SParticle* p = first; p != last; ++p) p->Velocity.X += static_cast<f32>(Order + 1) * core.DeltaTime;
    }

private:
    std::vector<s32>* m_log;
    s32* m_alive;
};

TEST(ParticleSystemCore, ForcesRunInAscendingOrderAndAreOwned) {
    std::vector<s32> log;
    s32 alive = 0;
    // The addresses serve as owner keys, so the equal values do not matter.
    const int ownerA = 0, ownerB = 0, ownerC = 0;
    {
        auto s = makeSystem();
        // The return value is the new count. Forces go in as 1, 2, 0, so an ascending log cannot
        // come from the order of insertion.
        EXPECT_EQ(s->addForce(new CRecordingForce(&ownerA, 1, &log, &alive)), 1);
        EXPECT_EQ(s->addForce(new CRecordingForce(&ownerC, 2, &log, &alive)), 2);
        EXPECT_EQ(s->addForce(new CRecordingForce(&ownerB, 0, &log, &alive)), 3);
        EXPECT_EQ(s->resetForces(), 0);
        giveParticles(*s, 2);
        // Set by hand, because applyForces is called here without an update to work out the step.
        s->DeltaTime = 0.5f;
        s->applyForces(s->begin(), s->end());
        EXPECT_EQ(log, (std::vector<s32>{0, 1, 2}));
        EXPECT_FLOAT_EQ(s->Particles[0].Velocity.X, 0.5f + 1.f + 1.5f);

        // removeForceAt at the count (or below 0) does nothing; at 0 removes the first.
        s->removeForceAt(s->getForceCount());
        s->removeForceAt(-1);
        EXPECT_EQ(s->getForceCount(), 3);
        s->removeForceAt(0);
        EXPECT_EQ(s->getForceCount(), 2);
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(s->Forces.at(0)->OwnerKey, &ownerA);

        // Removal by owner takes the first of that owner only.
        s->addForce(new CRecordingForce(&ownerA, 0, &log, &alive));
        {
            // Matched by OwnerKey, not by address or order. This local is never handed over to the
            // system, and the block ends its life before alive is read again.
            CRecordingForce key(&ownerA, 9, &log, &alive);
            s->removeForce(&key);
        }
        EXPECT_EQ(s->getForceCount(), 2);
        s->removeForcesByOwner(&ownerA);
        ASSERT_EQ(s->getForceCount(), 1);
        EXPECT_EQ(s->Forces.at(0)->OwnerKey, &ownerC);
        EXPECT_EQ(alive, 1);
    }
    // The system destroyed what it held.
    EXPECT_EQ(alive, 0);
}

TEST(ParticleSystemCore, UpdateRenderBoundsAndSortsFarthestFirst) {
    auto s = makeSystem();
    giveParticles(*s, 3);
    s->Particles[0].Position = {1.f, 0.f, 0.f};
    s->Particles[1].Position = {5.f, 0.f, 0.f};
    s->Particles[2].Position = {3.f, 0.f, 0.f};
    s->Particles[1].Size = {1.f, 2.f, 0.f};
    s->Particles[0].Size = {-0.5f, 0.5f, 0.5f};
    s->ViewMatrix.setTranslation({0.f, 0.f, 0.f});
    s->updateRender(s->begin(), s->end());
    ASSERT_EQ(s->getParticleCount(), 3u);
    EXPECT_EQ(s->Particles[0].SortKey, 25.f);
    EXPECT_EQ(s->Particles[1].SortKey, 9.f);
    EXPECT_EQ(s->Particles[2].SortKey, 1.f);
    EXPECT_EQ(s->BBox, core::aabbox3df(0.5f, -2.f, -0.5f, 6.f, 2.f, 0.5f));

    // No particles: the empty box.
    s->Particles.clear();
    s->updateRender(s->begin(), s->end());
    EXPECT_EQ(s->BBox.MinEdge, core::vector3df(3.4028235e38f));
    EXPECT_EQ(s->BBox.MaxEdge, core::vector3df(-3.4028235e38f));
}

// The indices 0, 3, up to 39 get a NaN, 14 of them, which leaves 26 valid keys for the front. A
// NaN compares false both ways, so a plain less-than would give the sort no consistent order.
TEST(ParticleSystemCore, ANaNPositionSortsLastWithoutBreakingTheSort) {
    auto s = makeSystem();
    giveParticles(*s, 40);
    for (size_t i = 0; i < s->Particles.size(); ++i)
        s->Particles[i].Position = {i % 3 == 0 ? std::nanf("") : static_cast<f32>(i), 0.f, 0.f};
    s->updateRender(s->begin(), s->end());
    ASSERT_EQ(s->getParticleCount(), 40u);
    size_t i = 0;
    for (; i < 26; ++i) ASSERT_FALSE(std::isnan(s->Particles[i].SortKey)) << i;
    for (; i < 40; ++i) ASSERT_TRUE(std::isnan(s->Particles[i].SortKey)) << i;
    for (i = 1; i < 26; ++i) ASSERT_GE(s->Particles[i - 1].SortKey, s->Particles[i].SortKey);
}

TEST(ParticleSystemCore, ManyParticlesSortFarthestFirstKeepingEveryOne) {
    auto s = makeSystem();
    giveParticles(*s, 3000);
    CReferenceRandom r(2024);
    for (size_t i = 0; i < s->Particles.size(); ++i) {
        SParticle& p = s->Particles[i];
        // Some coincide, so equal keys are sorted too; AnimOffset marks each particle.
        const f32 v = i % 7 == 0 ? 1.f : r.next() * 2000.f - 1000.f;
        p.Position = {v, r.next() * 10.f, i % 5 == 0 ? 0.f : r.next() * 1e-3f};
        p.AnimOffset = static_cast<f32>(i);
    }
    s->ViewMatrix.setTranslation({3.f, 0.f, 0.f});
    s->updateRender(s->begin(), s->end());
    ASSERT_EQ(s->getParticleCount(), 3000u);
    // AnimOffset holds whole numbers below 3000, which an f32 stores exactly. A count of 3000 with
    // no mark seen twice proves that nothing was lost or doubled.
    std::vector<bool> seen(3000, false);
    for (size_t i = 0; i < s->Particles.size(); ++i) {
        const SParticle& p = s->Particles[i];
        ASSERT_EQ(p.SortKey, p.Position.getDistanceFromSQ({3.f, 0.f, 0.f}));
        if (i > 0) ASSERT_GE(s->Particles[i - 1].SortKey, p.SortKey) << i;
        const size_t id = static_cast<size_t>(p.AnimOffset);
        ASSERT_FALSE(seen[id]) << id;
        seen[id] = true;
    }
    // Sorted input stays as it is.
    const u64 sorted = hashParticles(*s);
    // The hash covers order as well as contents, so a second pass may not swap particles with
    // equal keys.
    s->updateRender(s->begin(), s->end());
    EXPECT_EQ(hashParticles(*s), sorted);
}

TEST(ParticleSystemCore, ParticlesStartAsTheDefaultParticle) {
    const SParticle p = kDefaultParticle;
    EXPECT_EQ(p.Color, 0xFFFFFFFFu);
    EXPECT_EQ(p.UVRect[2], 1.f);
    EXPECT_EQ(p.UVRect[3], 1.f);
    EXPECT_EQ(p.Position, core::vector3df());
    EXPECT_EQ(p.Life, 0.f);
    auto s = makeSystem();
    s->EmitterType = 7; // no domain: positions stay at the origin
    s->reset();
    // Life is 0 in a new system, and a particle born with that would be gone before update
    // returned.
    s->Life = 10.f;
    s->update(1.f);
    ASSERT_EQ(s->getParticleCount(), 1u);
    EXPECT_EQ(s->Particles[0].Position, core::vector3df());
}

} // namespace

}  // namespace particle_system_core_test
