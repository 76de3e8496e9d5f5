/*
 * Checks the size, colour, motion, shape and spin models of a particle system, one init or update
 * step at a time. A test sets the system's public parameters, gives it particles, runs the step
 * over a range of them and reads the results back from the particles. Where a step draws random
 * numbers, a CReferenceRandom is seeded from RandomState before the call and replays the expected
 * draws. Comparing its final state with the system's then catches a draw too many or too few, even
 * when the particle values look right. Seeding the reference after the step would make that
 * comparison meaningless.
 */
#include "PsTestSupport.h"

#include "collada/SSceneDocument.h"

#include <gtest/gtest.h>

#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace particle_models_test {

using namespace pstest;

namespace {

constexpr f32 kPi = 3.14159265f;

// Values holds Components floats for each entry of Times, key after key, so 3 components at 2
// times need 6 values. The models take the channel by pointer, so the returned object has to be
// kept in a variable while a system uses it.
collada::SAnimationChannel makeTrack(u8 components, std::vector<u32> times, std::vector<f32> values) {
    collada::SAnimationChannel c;
    c.Components = components;
    c.Times = std::move(times);
    c.Values = std::move(values);
    return c;
}

// --- size ---

TEST(SizeModel, BaseSizesSpreadPerAxisWithThreeDrawsEach) {
    auto s = makeSystem();
    s->TargetSize = {2.f, 2.f, 2.f};
    s->SizeVariation = {1.f, 0.f, 0.f};
    s->SizeScale = {1.f, 0.5f, 2.f};
    giveParticles(*s, 50);
    // Seeded before initSize runs, because the call moves RandomState on.
    CReferenceRandom ref(s->RandomState);
    s->initSize(s->begin(), s->end());
    for (const SParticle& p : s->Particles) {
        const f32 rx = ref.next();
        // Y and Z have a variation of 0 but still use up a draw each. Without this skip the next
        // particle's rx would be read from the wrong place in the sequence.
        ref.skip(2);
        // The draw is stretched from 0..1 to -1..1 and then multiplied by the variation: rx = 0.75
        // gives 2 + 0.5 * 1 = 2.5. The expression is compared exactly, so its order of operations
        // matters.
        ASSERT_EQ(p.BaseSize.X, 2.f + (2.f * rx - 1.f) * 1.f);
        ASSERT_GE(p.BaseSize.X, 1.f);
        ASSERT_LE(p.BaseSize.X, 3.f);
        ASSERT_EQ(p.BaseSize.Y, 2.f);
        ASSERT_EQ(p.BaseSize.Z, 2.f);
        // SizeScale multiplies each axis on its own and leaves BaseSize alone: Y becomes 2 * 0.5 =
        // 1 and Z becomes 2 * 2 = 4.
        ASSERT_EQ(p.Size, p.BaseSize * core::vector3df(1.f, 0.5f, 2.f));
    }
    EXPECT_EQ(s->RandomState, ref.state());
}

TEST(SizeModel, ScaleTrackOverLife) {
    auto s = makeSystem();
    // Age 1 of Life 2 is half way, which falls on time 500 between the two keys. This track gives
    // (2, 3, 4) there, and times the base size (1, 2, 3) that is (2, 6, 12). The one-value track
    // below gives 2 for all axes, hence (2, 4, 6).
    const auto track = makeTrack(3, {0, 1000}, {1.f, 1.f, 1.f, 3.f, 5.f, 7.f});
    const auto scalar = makeTrack(1, {0, 1000}, {0.f, 4.f});
    giveParticles(*s, 1);
    SParticle& p = s->Particles[0];
    p.BaseSize = {1.f, 2.f, 3.f};
    p.Age = 1.f;
    p.Life = 2.f;
    struct Case {
        const char* What;
        s32 OverLife;
        const collada::SAnimationChannel* Track;
        core::vector3df Size;
    } cases[] = {
        {"track at half life", 1, &track, {2.f, 6.f, 12.f}},
        {"one-value track scales all axes", 1, &scalar, {2.f, 4.f, 6.f}},
        {"flag without a track uses the constant", 1, nullptr, {0.5f, 1.f, 1.5f}},
        {"track without the flag is ignored", 0, &track, {0.5f, 1.f, 1.5f}},
    };
    // Set to a value that neither track yields at half life, so a row that wrongly falls back to
    // the constant shows up.
    s->SizeScale = core::vector3df(0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        s->SizeScaleOverLife = c.OverLife;
        s->SizeScaleTrack = c.Track;
        s->updateSize(s->begin(), s->end());
        EXPECT_EQ(p.Size, c.Size);
    }
}

// --- colour ---

TEST(ColorModel, FlipBookFramesRunInSequence) {
    auto s = makeSystem();
    s->TextureSubDiviseH = 4;
    s->TextureSubDiviseV = 2;
    // One particle more than the 4 x 2 = 8 frames, so the ninth has to wrap round to frame 0.
    giveParticles(*s, 9);
    const s32 state = s->RandomState;
    s->initColor(s->begin(), s->end());
    EXPECT_EQ(s->RandomState, state); // a sequence draws nothing
    for (u32 i = 0; i < 9; ++i) {
        const u32 frame = i % 8;
        const f32* r = s->Particles[i].UVRect;
        // Frames run along a row first, then down. Frame 5 is column 5 % 4 = 1 and row 5 / 4 = 1,
        // so its left edge is 0.25 and its top edge 0.5.
        EXPECT_EQ(r[0], 0.25f * static_cast<f32>(frame % 4)) << i;
        EXPECT_EQ(r[1], 0.5f * static_cast<f32>(frame / 4)) << i;
    }
    const f32* five = s->Particles[5].UVRect;
    // UVRect is ordered left, top, right, bottom. The extra parentheses keep the macro from
    // splitting its arguments at the commas inside the braces.
    EXPECT_EQ((std::vector<f32>{five[0], five[1], five[2], five[3]}), (std::vector<f32>{0.25f, 0.5f, 0.5f, 1.f}));
    // A reset starts the sequence over.
    s->resetColor();
    giveParticles(*s, 1);
    // Nine frames have been handed out, so without the reset this call would go on with frame 9 %
    // 8 = 1, whose left edge is 0.25 and not 0.
    s->initColor(s->begin(), s->end());
    EXPECT_EQ(s->Particles[0].UVRect[0], 0.f);
}

TEST(ColorModel, FlipBookRandomPickAndFlips) {
    struct Case {
        const char* What;
        s32 H, V, Pick, FlipU, FlipV;
        std::vector<f32> Rect; // empty: computed from the draw
    } cases[] = {
        {"plain rectangle", 1, 1, 0, 0, 0, {0.f, 0.f, 1.f, 1.f}},
        {"FlipU on a plain rectangle", 1, 1, 0, 1, 0, {1.f, 0.f, 0.f, 1.f}},
        {"FlipV on a plain rectangle", 1, 1, 0, 0, 1, {0.f, 1.f, 1.f, 0.f}},
        {"0 columns count as 1", 0, 2, 0, 0, 0, {0.f, 0.f, 1.f, 0.5f}},
        {"negative rows count as 1", 2, -3, 0, 0, 0, {0.f, 0.f, 0.5f, 1.f}},
        {"random pick", 4, 2, 1, 0, 0, {}},
        {"random pick flipped", 4, 2, 1, 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto s = makeSystem();
        s->TextureSubDiviseH = c.H;
        s->TextureSubDiviseV = c.V;
        s->TextureSubDiviseRandomPick = c.Pick;
        s->FlipU = c.FlipU;
        s->FlipV = c.FlipV;
        // A fixed rectangle is the first particle's; a random pick is checked on many.
        giveParticles(*s, c.Rect.empty() ? 20 : 1);
        // The fixed rows never advance this generator, so the state check at the end of the loop
        // also proves that they draw nothing.
        CReferenceRandom ref(s->RandomState);
        s->initColor(s->begin(), s->end());
        for (const SParticle& p : s->Particles) {
            std::vector<f32> want = c.Rect;
            if (want.empty()) {
                want.resize(4);
                // The draw times the frame count, cut to a whole number, picks the frame: 0.7 * 8
                // = 5.6 gives frame 5, the rectangle (0.25, 0.5, 0.5, 1).
                CColorModel::getFrameRect(4, 2, static_cast<u32>(ref.next() * 8.f), want.data());
                // A flip swaps the two opposite edges inside the chosen frame and does not choose
                // another one. Frame 5 flipped both ways is (0.5, 1, 0.25, 0.5).
                if (c.FlipU) std::swap(want[0], want[2]);
                if (c.FlipV) std::swap(want[1], want[3]);
            }
            ASSERT_EQ((std::vector<f32>{p.UVRect[0], p.UVRect[1], p.UVRect[2], p.UVRect[3]}), want);
        }
        EXPECT_EQ(s->RandomState, ref.state());
    }
}

TEST(ColorModel, FrameRectStaysInsideForEveryFrameNumber) {
    f32 r[4];
    // The grid has frames 0 to 7. 8 is the first number past it and must come out as frame 0, and
    // the largest u32 must still give edges of at most 1, since a running particle count may pass
    // any frame number.
    for (u32 frame : {0u, 7u, 8u, 0xFFFFFFFFu}) {
        CColorModel::getFrameRect(4, 2, frame, r);
        EXPECT_LE(r[2], 1.f);
        EXPECT_LE(r[3], 1.f);
    }
    CColorModel::getFrameRect(4, 2, 8, r);
    EXPECT_EQ(r[0], 0.f);
    EXPECT_EQ(r[1], 0.f);
}

TEST(ColorModel, RandomColourPacksThreeDraws) {
    // Each draw is scaled by 255 and cut, not rounded: 0.5 gives 127 (7F) in the lowest byte, 0.25
    // gives 63 (3F) in the next, and 1 gives FF in the third. The top byte, alpha, is FF whatever
    // the draws are.
    EXPECT_EQ(packRandomColor(0.5f, 0.25f, 1.f), 0xFFFF3F7Fu);
    EXPECT_EQ(packRandomColor(0.f, 0.f, 0.f), 0xFF000000u);
    auto s = makeSystem();
    s->RandomColor = 1;
    giveParticles(*s, 10);
    CReferenceRandom ref(s->RandomState);
    s->initColor(s->begin(), s->end());
    for (const SParticle& p : s->Particles) {
        // Separate declarators are evaluated from left to right, which ties r1, r2 and r3 to the
        // first, second and third draw.
        const f32 r1 = ref.next(), r2 = ref.next(), r3 = ref.next();
        ASSERT_EQ(p.Color, packRandomColor(r1, r2, r3));
    }
    EXPECT_EQ(s->RandomState, ref.state());
}

TEST(ColorModel, TrackOffsetsSpreadOnlyWithATrack) {
    auto s = makeSystem();
    const auto track = makeTrack(4, {0, 1000}, {0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f, 1.f});
    s->AnimOffset = 0.5f;
    s->AnimOffsetVariation = 0.4f;
    s->AnimLength = 2.f;
    s->AnimLengthVariation = 0.f;
    giveParticles(*s, 4);
    const s32 state = s->RandomState;
    s->initColor(s->begin(), s->end());
    // Offset and variation are both set, yet without a track there is neither a draw nor an
    // offset.
    EXPECT_EQ(s->RandomState, state);
    EXPECT_EQ(s->Particles[0].AnimOffset, 0.f);

    // The texture transform track is enough to turn the spread on; no colour track is bound here.
    s->TextureTransformTrack = &track;
    CReferenceRandom ref(s->RandomState);
    s->initColor(s->begin(), s->end());
    for (const SParticle& p : s->Particles) {
        // The variation is a share of the offset, not an absolute amount: 0.5 * 0.4 = 0.2 is the
        // full width, so offsets lie between 0.4 and 0.6.
        const f32 e = 0.5f * 0.4f;
        ASSERT_EQ(p.AnimOffset, 0.5f + (ref.next() * e - e / 2.f)); // one draw: the length spread is 0
        ASSERT_EQ(p.AnimLength, 2.f);
    }
    EXPECT_EQ(s->RandomState, ref.state());
}

TEST(ColorModel, ColourTrackRunsOverLifeOrAge) {
    // Grey level equals the time in seconds over the first second.
    const auto track = makeTrack(4, {0, 1000}, {0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f, 1.f});
    auto grey = [](f32 level) {
        // The expected level is rounded, unlike the random colours, which are cut: 0.5 * 255 + 0.5
        // = 128, so half grey is 0xFF808080.
        const u32 b = static_cast<u32>(level * 255.f + 0.5f);
        return b | b << 8 | b << 16 | 0xFF000000u;
    };
    struct Case {
        const char* What;
        s32 Mapping;
        f32 Age, Life, Offset;
        f32 Level;
    } cases[] = {
        {"half its life", 1, 1.f, 2.f, 0.f, 0.5f},
        {"half its life plus its offset share", 1, 1.f, 2.f, 0.25f, 0.75f},
        {"by age in seconds", 0, 0.25f, 10.f, 0.f, 0.25f},
        {"by age plus offset", 2, 0.25f, 10.f, 0.5f, 0.75f},
        {"past the end holds the last key", 1, 3.f, 2.f, 0.f, 1.f},
    };
    // Mapping 1 reads the track at Age / Life plus the offset, so 1 / 2 + 0.25 = 0.75. Mappings 0
    // and 2 use the age in seconds and ignore Life: 0.25 + 0.5 = 0.75. In the last row 3 / 2 lies
    // past the final key, whose value is held.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto s = makeSystem();
        s->DiffuseColorTrack = &track;
        s->AnimKeyMappingType = c.Mapping;
        giveParticles(*s, 1);
        s->Particles[0].Age = c.Age;
        s->Particles[0].Life = c.Life;
        s->Particles[0].AnimOffset = c.Offset;
        s->updateColor(s->begin(), s->end());
        EXPECT_EQ(s->Particles[0].Color, grey(c.Level));
    }
}

// --- motion ---

core::matrix4 rotationZ90() {
    // Elements 0 and 1 are the image of the x axis, 4 and 5 that of the y axis: x turns to (0, 1,
    // 0) and y to (-1, 0, 0). The rest keeps what the default constructor sets.
    core::matrix4 m;
    m[0] = 0.f;
    m[1] = 1.f;
    m[4] = -1.f;
    m[5] = 0.f;
    return m;
}

TEST(MotionModel, DirectionTurnsWithTheNode) {
    auto s = makeSystem();
    const core::matrix4 node = rotationZ90();
    s->setNodeTransform(&node);
    s->Direction = {0.f, 1.f, 0.f};
    s->Speed = 2.f;
    giveParticles(*s, 3);
    s->initMotion(s->begin(), s->end());
    for (const SParticle& p : s->Particles) {
        EXPECT_TRUE(p.Direction.equals({-1.f, 0.f, 0.f}));
        // Turning the direction must not change the speed, so the length is checked apart from the
        // direction.
        EXPECT_FLOAT_EQ(p.Velocity.getLength(), 2.f);
    }
}

TEST(MotionModel, RandomDirectionsAreNotTurned) {
    auto s = makeSystem();
    const core::matrix4 node = rotationZ90();
    s->setNodeTransform(&node);
    s->Speed = 3.f;
    s->SpeedVariation = 1.f;
    s->MotionRandom = 2.f;
    giveParticles(*s, 20);
    CReferenceRandom ref(s->RandomState);
    s->initMotion(s->begin(), s->end());
    ref.skip(1); // the batch's jitter draw
    for (const SParticle& p : s->Particles) {
        // Every particle uses four draws, this one for the speed and three for the direction. With
        // a variation of 1 the speed lies between 2 and 4.
        const f32 v = ref.next() * 2.f - 1.f;
        core::vector3df d(ref.next() - 0.5f, ref.next() - 0.5f, ref.next() - 0.5f);
        d.normalize();
        ASSERT_TRUE(p.Velocity.equals(d * (3.f + v), 1e-5f));
        // With a random direction, Velocity alone carries the motion. The particle's Direction
        // stays zero and its jitter amplitude is 0, although the system's MotionRandom is 2.
        ASSERT_EQ(p.Direction, core::vector3df());
        ASSERT_EQ(p.MotionRandom, 0.f);
    }
    EXPECT_EQ(s->RandomState, ref.state());
}

TEST(MotionModel, OneJitterAmplitudePerBatch) {
    auto s = makeSystem();
    s->Direction = {1.f, 0.f, 0.f};
    s->MotionRandom = 2.f;
    s->MotionRandomVariation = 1.f;
    giveParticles(*s, 5);
    CReferenceRandom ref(s->RandomState);
    // One draw serves all five particles: 0.75 gives 0.5, so each of them gets the amplitude 2.5.
    const f32 jitter = ref.next() * 2.f - 1.f;
    s->initMotion(s->begin(), s->end());
    for (const SParticle& p : s->Particles) EXPECT_EQ(p.MotionRandom, 2.f + jitter);
    // An empty batch still draws once.
    const s32 before = s->RandomState;
    // Even a range without particles moves the random sequence on by one, so replaying a run needs
    // the same batches as well as the same births.
    s->initMotion(s->end(), s->end());
    EXPECT_EQ(drawsBetween(before, s->RandomState), 1);
}

TEST(MotionModel, PositionsAdvanceByScaledVelocityAndJitter) {
    struct Case {
        const char* What;
        f32 SpeedScale;
        f32 MotionRandom;
        f32 JitterScale;
    } cases[] = {
        {"speed scale 0.5", 0.5f, 0.f, 1.f},
        {"no jitter without MotionRandom", 1.f, 0.f, 5.f},
        {"jitter", 0.f, 4.f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto s = makeSystem();
        s->SpeedScale.Constant = c.SpeedScale;
        s->MotionRandomScale.Constant = c.JitterScale;
        s->DeltaTime = 0.5f;
        giveParticles(*s, 4);
        for (SParticle& p : s->Particles) {
            p.Velocity = {2.f, 4.f, -6.f};
            p.MotionRandom = c.MotionRandom;
        }
        CReferenceRandom ref(s->RandomState);
        s->updateMotion(s->begin(), s->end());
        for (const SParticle& p : s->Particles) {
            // Velocity times time step times scale: the first row moves by (2, 4, -6) * 0.5 * 0.5
            // = (0.5, 1, -1.5).
            const core::vector3df moved = core::vector3df(2.f, 4.f, -6.f) * 0.5f * c.SpeedScale;
            const core::vector3df jitter((ref.next() - 0.5f) * c.MotionRandom * c.JitterScale * 0.5f,
                                         (ref.next() - 0.5f) * c.MotionRandom * c.JitterScale * 0.5f,
                                         (ref.next() - 0.5f) * c.MotionRandom * c.JitterScale * 0.5f);
            ASSERT_TRUE(p.Position.equals(moved + jitter, 1e-6f));
        }
        // The reference takes three draws per particle in every row, so this also requires the
        // draws to be made when the amplitude is 0.
        EXPECT_EQ(s->RandomState, ref.state());
    }
}

TEST(MotionModel, ScaleTracksOverLife) {
    // Both keys hold 0.5, so the result does not depend on the particle's age.
    const auto half = makeTrack(1, {0, 1000}, {0.5f, 0.5f});
    auto s = makeSystem();
    s->DeltaTime = 1.f;
    giveParticles(*s, 1);
    SParticle& p = s->Particles[0];
    p.Velocity = {2.f, 0.f, 0.f};
    p.Life = 2.f;
    // Over life without a channel: still.
    s->SpeedScaleOverLife = 1;
    // A non-zero constant shows that it is ignored over life; were it used, the particle would
    // move by 2.
    s->SpeedScale.Constant = 1.f;
    s->updateMotion(s->begin(), s->end());
    EXPECT_EQ(p.Position, core::vector3df());
    s->SpeedScale.Track = &half;
    s->updateMotion(s->begin(), s->end());
    // 2 * 0.5 * 1 s = 1. The first update left the particle at the origin, so this is the second
    // step alone.
    EXPECT_EQ(p.Position, core::vector3df(1.f, 0.f, 0.f));
}

TEST(MotionModel, ParticlesWithoutADomainStayAtTheOrigin) {
    auto s = makeSystem();
    s->EmitterType = 3;
    // The domain follows EmitterType only when resetShape runs, and type 3 gives none.
    s->resetShape();
    EXPECT_EQ(s->getDomain(), nullptr);
    giveParticles(*s, 3);
    const s32 state = s->RandomState;
    s->initPositions(s->begin(), s->end());
    EXPECT_EQ(s->RandomState, state);
    for (const SParticle& p : s->Particles) EXPECT_EQ(p.Position, core::vector3df());
}

TEST(EmitterShapeModel, DomainFollowsTheEmitterTypeAndTheNode) {
    struct Case {
        s32 Type;
        s32 DomainType;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}};
    // Declared outside the loop because each system is handed its address.
    core::matrix4 node;
    node.setTranslation({10.f, 0.f, 0.f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        auto s = makeSystem();
        s->setNodeTransform(&node);
        s->EmitterType = c.Type;
        s->RadiusLength = 3.f;
        s->Width = 1.f;
        s->Height = 4.f;
        // Called after the type and sizes are set, so that the domain is made from them.
        s->resetShape();
        ASSERT_NE(s->getDomain(), nullptr);
        EXPECT_EQ(s->getDomain()->getDomainType(), c.DomainType);
        giveParticles(*s, 200);
        s->initPositions(s->begin(), s->end());
        for (const SParticle& p : s->Particles) {
            // A loose limit of about 5 around the node's position that fits all three shapes.
            // Particles placed around the world origin would be some 10 units away and fail. Type
            // 1 gets the tighter limit of its radius below.
            ASSERT_LE((p.Position - core::vector3df(10.f, 0.f, 0.f)).getLength(), 3.f * 1.0001f + 2.f);
            if (c.Type == 1) ASSERT_LE((p.Position - core::vector3df(10.f, 0.f, 0.f)).getLength(), 3.0001f);
        }
    }
}

// --- spin ---

TEST(SpinModel, AngleAdvancesAtTheSpinSpeed) {
    auto s = makeSystem();
    s->SpinTime = 90.f;
    s->SpinScale.Constant = 1.f;
    // Type 1 starts at SpinPhase, so the first angle is known and not drawn.
    s->StartAngleType = 1;
    giveParticles(*s, 1);
    s->initSpin(s->begin(), s->end());
    EXPECT_EQ(s->Particles[0].Angle, 0.f);
    s->DeltaTime = 1.f;
    s->updateSpin(s->begin(), s->end());
    EXPECT_NEAR(s->Particles[0].Angle, kPi / 2.f, 1e-6f);
    // Spin stays in degrees per second while Angle is in radians: 90 for one second adds pi / 2.
    EXPECT_EQ(s->Particles[0].Spin, 90.f);
    // Over life without a channel the angle stops.
    s->SpinScaleOverLife = 1;
    // The constant is still 1 here, but over life only a track counts, so the angle keeps its
    // value.
    s->updateSpin(s->begin(), s->end());
    EXPECT_NEAR(s->Particles[0].Angle, kPi / 2.f, 1e-6f);
}

TEST(SpinModel, StartAngles) {
    struct Case {
        const char* What;
        s32 Type;
        f32 Phase;
        core::vector3df Velocity;
        s32 KeepAligned;
        f32 Angle; // NaN: the random draw
        // Read only for a type 2 row that is kept aligned. For type 0 the expected angle is worked
        // out from the draw.
        f32 AngleAfterTurn;
    } cases[] = {
        {"type 1 at the phase", 1, 180.f, {}, 0, kPi, kPi},
        {"type 2 moving right", 2, 0.f, {1.f, 0.f, 0.f}, 1, kPi / 2.f, kPi},
        {"type 2 moving left", 2, 0.f, {-1.f, 0.f, 0.f}, 0, -kPi / 2.f, -kPi / 2.f},
        {"type 2 at rest", 2, 0.f, {}, 0, kPi / 2.f, kPi / 2.f},
        {"type 0 random, kept aligned", 0, 0.f, {0.f, 1.f, 0.f}, 1, std::nanf(""), 0.f},
        {"other types start at 0", 5, 90.f, {}, 0, 0.f, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto s = makeSystem();
        s->StartAngleType = c.Type;
        s->SpinPhase = c.Phase;
        s->SpinKeepAlignedToMotion = c.KeepAligned;
        giveParticles(*s, 1);
        SParticle& p = s->Particles[0];
        p.Velocity = c.Velocity;
        CReferenceRandom ref(s->RandomState);
        s->initSpin(s->begin(), s->end());
        // NaN marks the random row and has to be found with isnan, as it never equals itself. The
        // draw covers a full turn: 0.25 gives pi / 2.
        const f32 want = std::isnan(c.Angle) ? ref.next() * 2.f * kPi : c.Angle;
        EXPECT_NEAR(p.Angle, want, 1e-6f);
        if (c.KeepAligned) {
            // Kept aligned: the motion turns by +90 degrees (up to right), the angle with it.
            p.Velocity = c.Type == 2 ? core::vector3df(0.f, -1.f, 0.f) : core::vector3df(1.f, 0.f, 0.f);
            s->DeltaTime = 1.f;
            s->updateSpin(s->begin(), s->end());
            // Type 2 measures from +y towards +x, so right is pi / 2 and straight down is pi. Type
            // 0 has no such fixed relation; its random start angle just grows by the quarter turn
            // of the motion.
            EXPECT_NEAR(p.Angle, c.Type == 2 ? c.AngleAfterTurn : want + kPi / 2.f, 1e-5f);
        }
    }
}

TEST(SpinModel, PivotFollowsTheSizeRatio) {
    auto s = makeSystem();
    s->SpinPivotPoint = {1.f, 1.f, 1.f};
    giveParticles(*s, 1);
    SParticle& p = s->Particles[0];
    p.BaseSize = {1.f, 2.f, 0.f};
    p.Size = {2.f, 2.f, 0.f};
    // The pivot is taken from Size as it stands, so sizes have to be updated before the spin for
    // both to fit the same frame.
    s->updateSpin(s->begin(), s->end());
    // Doubled in x, unchanged in y, and a base size of 0 scales by 0 instead of giving NaN.
    EXPECT_EQ(p.Pivot, core::vector3df(2.f, 1.f, 0.f));
}

TEST(SpinModel, AxisDrawsAndLocalSpace) {
    const core::matrix4 node = rotationZ90();
    struct Case {
        const char* What;
        bool WithNode;
        s32 Local;
        core::vector3df Axis;
    } cases[] = {
        {"world axis", true, 0, {1.f, 0.f, 0.f}},
        {"local axis turned by the node", true, 1, {0.f, 1.f, 0.f}},
        {"local axis without a node stays", false, 1, {1.f, 0.f, 0.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto s = makeSystem();
        if (c.WithNode) s->setNodeTransform(&node);
        // Length 2 on purpose: the expected axes have length 1, so initSpin has to normalize.
        s->SpinAxis = {2.f, 0.f, 0.f};
        s->SpinAxisInLocalSpace = c.Local;
        s->StartAngleType = 1;
        giveParticles(*s, 2);
        const s32 before = s->RandomState;
        s->initSpin(s->begin(), s->end());
        // Start angle type 1 draws nothing, which leaves 2 * 3 = 6 draws. They are made although
        // no axis variation is set.
        EXPECT_EQ(drawsBetween(before, s->RandomState), 6); // three axis draws per particle
        for (const SParticle& p : s->Particles) EXPECT_TRUE(p.SpinAxis.equals(c.Axis));
    }
    auto s = makeSystem();
    EXPECT_FALSE(s->isSpinAxisInLocalSpace());
    EXPECT_FALSE(s->isAlignUpToVelocity());
    s->AlignUpToVelocity = 1;
    // Any non-zero value counts as true, not just 1.
    s->KeepAlignUpToVelocity = 2;
    EXPECT_TRUE(s->isAlignUpToVelocity());
    EXPECT_TRUE(s->isKeepAlignUpToVelocity());
    // The address of the field itself is returned, so later writes to UpVector are seen through
    // it.
    EXPECT_EQ(s->getUpVector(), &s->UpVector);
}

} // namespace

}  // namespace particle_models_test
