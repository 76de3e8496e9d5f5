/*
 * Checks the table through which the fields of a particle system are read and written by name. A
 * name is hashed, the hash leads to an entry with a field's address, type and width, and a write
 * is converted to that type or refused. A list of rows states what a new system registers and is
 * compared with the table, entry by entry and by total count. The later tests write by name and
 * then look at the field itself, including reference counts and a cached flag that a plain copy of
 * bytes could get wrong.
 */
#include "PsTestSupport.h"

#include "collada/SSceneDocument.h"
#include "video/CNullBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Everything below stays inside this file when unity builds join test files.
namespace property_table_test {

using namespace pstest;

namespace {

using System = CBillboardParticleSystem;

// The hash is pinned to fixed numbers, so a change to the function fails here even if the table
// still agrees with itself. For "a" the result is 0x61 + 0x9e3779b9 = 0x9e377a1a. A null name is
// accepted and gives 0.
TEST(PropertyNameHash, MatchesKnownValues) {
    struct Case {
        const char* Name;
        u32 Hash;
    } cases[] = {{"", 0u}, {"a", 0x9e377a1au}, {"Life", 0x4a0a9603u}};
    for (const Case& c : cases) EXPECT_EQ(hashPropertyName(c.Name), c.Hash) << c.Name;
    EXPECT_EQ(hashPropertyName(nullptr), 0u);
    // Characters count as signed bytes.
    EXPECT_EQ(hashPropertyName("\xE9"), static_cast<u32>(-23) + 0x9e3779b9u);
}

// Every property a system registers: where it lives, its type and its default.
struct SNameRow {
    const char* Name;
    E_PROPERTY_TYPE Type;
    // Returns the address of the field inside the system it is given, so one constant row serves
    // for systems built later.
    void* (*Field)(System&);
    size_t FieldSize;
    // An f64 holds the s32, u32 and f32 defaults exactly. For a vector it is the value of all
    // three components, and for pointers, matrices and boxes it is not read.
    f64 Default;
};

// The lambda captures nothing, so it converts to the plain function pointer in the row. The cast
// to the model makes the compiler check that the field can be reached through that model. The null
// pointer inside sizeof is never followed, because sizeof does not evaluate its operand.
#define PS_ROW(name, type, model, member, def)                                                                   \
    SNameRow {                                                                                                   \
        name, type, [](System& s) -> void* { return &static_cast<model&>(s).member; },                        \
            sizeof(static_cast<model*>(nullptr)->member), def                                                    \
    }

// A property added to a system needs a row here, since the number of rows is compared with the
// number of registered names. The last column must match the value the constructor leaves in the
// field, such as 2.0 for Width or 1 for MaxParticles.
const SNameRow kNames[] = {
    PS_ROW("AnimationDatabase", EPT_POINTER, IParticleSystemCore, AnimationDatabase, 0),
    PS_ROW("BirthRate", EPT_F32, CBirthModel, BirthRate, 1.0),
    PS_ROW("BirthRateVariation", EPT_F32, CBirthModel, BirthRateVariation, 0),
    PS_ROW("MaxParticles", EPT_S32, CBirthModel, MaxParticles, 1),
    PS_ROW("MaxParticlesVariation", EPT_S32, CBirthModel, MaxParticlesVariation, 0),
    PS_ROW("Life", EPT_F32, CLifeModel, Life, 0),
    PS_ROW("LifeVariation", EPT_F32, CLifeModel, LifeVariation, 0),
    PS_ROW("TargetSize", EPT_VECTOR3, CSizeModel, TargetSize, 0),
    PS_ROW("SizeVariation", EPT_VECTOR3, CSizeModel, SizeVariation, 0),
    PS_ROW("SizeScale", EPT_VECTOR3, CSizeModel, SizeScale, 0),
    PS_ROW("SizeScaleTrack", EPT_CHANNEL, CSizeModel, SizeScaleTrack, 0),
    PS_ROW("SizeScaleOverLife", EPT_FLAG, CSizeModel, SizeScaleOverLife, 0),
    PS_ROW("TextureTransformTrack", EPT_CHANNEL, CColorModel, TextureTransformTrack, 0),
    PS_ROW("DiffuseColorTrack", EPT_CHANNEL, CColorModel, DiffuseColorTrack, 0),
    PS_ROW("AnimKeyMappingType", EPT_S32, CColorModel, AnimKeyMappingType, 1),
    PS_ROW("AnimOffset", EPT_F32, CColorModel, AnimOffset, 0),
    PS_ROW("AnimOffsetVariation", EPT_F32, CColorModel, AnimOffsetVariation, 0),
    PS_ROW("AnimLength", EPT_F32, CColorModel, AnimLength, 0),
    PS_ROW("AnimLengthVariation", EPT_F32, CColorModel, AnimLengthVariation, 0),
    PS_ROW("AnimScaleMultiplier", EPT_F32, CColorModel, AnimScaleMultiplier, 1.0),
    PS_ROW("AnimScaleMultiplierVariation", EPT_F32, CColorModel, AnimScaleMultiplierVariation, 0),
    PS_ROW("TintStrength", EPT_F32, CColorModel, TintStrength, 0),
    PS_ROW("TintColor", EPT_U32, CColorModel, TintColor, 0),
    PS_ROW("Visibility", EPT_F32, CColorModel, Visibility, 0),
    PS_ROW("RandomColor", EPT_FLAG, CColorModel, RandomColor, 0),
    PS_ROW("TextureSubDiviseH", EPT_S32, CColorModel, TextureSubDiviseH, 1),
    PS_ROW("TextureSubDiviseV", EPT_S32, CColorModel, TextureSubDiviseV, 1),
    PS_ROW("TextureSubDiviseRandomPick", EPT_FLAG, CColorModel, TextureSubDiviseRandomPick, 0),
    PS_ROW("FlipU", EPT_FLAG, CColorModel, FlipU, 0),
    PS_ROW("FlipV", EPT_FLAG, CColorModel, FlipV, 0),
    PS_ROW("EmitterType", EPT_S32, CEmitterShapeModel, EmitterType, 0),
    PS_ROW("RadiusLength", EPT_F32, CEmitterShapeModel, RadiusLength, 2.0),
    PS_ROW("Width", EPT_F32, CEmitterShapeModel, Width, 2.0),
    PS_ROW("Height", EPT_F32, CEmitterShapeModel, Height, 2.0),
    PS_ROW("Direction", EPT_VECTOR3, CMotionModel, Direction, 0),
    PS_ROW("DirectionVariation", EPT_VECTOR3, CMotionModel, DirectionVariation, 0),
    PS_ROW("Speed", EPT_F32, CMotionModel, Speed, 0),
    PS_ROW("SpeedVariation", EPT_F32, CMotionModel, SpeedVariation, 0),
    PS_ROW("SpeedScale", EPT_SCALE, CMotionModel, SpeedScale, 0),
    PS_ROW("SpeedScaleOverLife", EPT_FLAG, CMotionModel, SpeedScaleOverLife, 0),
    PS_ROW("MotionRandom", EPT_F32, CMotionModel, MotionRandom, 0),
    PS_ROW("MotionRandomVariation", EPT_F32, CMotionModel, MotionRandomVariation, 0),
    PS_ROW("MotionRandomScale", EPT_SCALE, CMotionModel, MotionRandomScale, 0),
    PS_ROW("MotionRandomScaleOverLife", EPT_FLAG, CMotionModel, MotionRandomScaleOverLife, 0),
    PS_ROW("SpinTime", EPT_F32, CSpinModel, SpinTime, 0),
    PS_ROW("SpinVariation", EPT_F32, CSpinModel, SpinVariation, 0),
    PS_ROW("SpinPhase", EPT_F32, CSpinModel, SpinPhase, 0),
    PS_ROW("SpinPhaseVariation", EPT_F32, CSpinModel, SpinPhaseVariation, 0),
    PS_ROW("SpinAxis", EPT_VECTOR3, CSpinModel, SpinAxis, 0),
    PS_ROW("SpinAxisVariation", EPT_VECTOR3, CSpinModel, SpinAxisVariation, 0),
    PS_ROW("SpinAxisInLocalSpace", EPT_FLAG, CSpinModel, SpinAxisInLocalSpace, 0),
    PS_ROW("StartAngleType", EPT_S32, CSpinModel, StartAngleType, 0),
    PS_ROW("SpinKeepAlignedToMotion", EPT_FLAG, CSpinModel, SpinKeepAlignedToMotion, 0),
    PS_ROW("ViewRotMatrix", EPT_MATRIX, CSpinModel, ViewRotMatrix, 0),
    PS_ROW("SpinPivotPoint", EPT_VECTOR3, CSpinModel, SpinPivotPoint, 0),
    PS_ROW("SpinScale", EPT_SCALE, CSpinModel, SpinScale, 0),
    PS_ROW("SpinScaleOverLife", EPT_FLAG, CSpinModel, SpinScaleOverLife, 0),
    PS_ROW("AlignUpToVelocity", EPT_FLAG, CSpinModel, AlignUpToVelocity, 0),
    PS_ROW("KeepAlignUpToVelocity", EPT_FLAG, CSpinModel, KeepAlignUpToVelocity, 0),
    PS_ROW("UpVector", EPT_VECTOR3, CSpinModel, UpVector, 0),
    PS_ROW("AllocateBuffer", EPT_FLAG, CParticleRenderModel, AllocateBuffer, 1),
    PS_ROW("RenderMesh", EPT_MESH_BUFFER, CParticleRenderModel, RenderMesh, 0),
    PS_ROW("OutIndexBuffer", EPT_INDEX_BUFFER, CParticleRenderModel, OutIndexBuffer, 0),
    PS_ROW("RenderMaterial", EPT_MATERIAL, CParticleRenderModel, RenderMaterial, 0),
    PS_ROW("RenderBuffer", EPT_POINTER, CParticleRenderModel, RenderBuffer, 0),
    PS_ROW("RBufferSizeNeeded", EPT_U32, CParticleRenderModel, RBufferSizeNeeded, 0),
    PS_ROW("ViewMatrix", EPT_MATRIX, CParticleRenderModel, ViewMatrix, 0),
    PS_ROW("BBox", EPT_BOX, CParticleRenderModel, BBox, 0),
};

#undef PS_ROW

// The type picks how the bytes behind v are read, so a row with the wrong type would read the
// field as something else. That is why the caller compares address, type and width as well.
bool holdsDefault(E_PROPERTY_TYPE type, const void* v, f64 def) {
    switch (type) {
    case EPT_FLAG:
    // A flag is stored as a full s32, not as a bool, and shares this comparison.
    case EPT_S32: return *static_cast<const s32*>(v) == static_cast<s32>(def);
    case EPT_U32: return *static_cast<const u32*>(v) == static_cast<u32>(def);
    case EPT_F32: return *static_cast<const f32*>(v) == static_cast<f32>(def);
    case EPT_VECTOR3: return *static_cast<const core::vector3df*>(v) == core::vector3df(static_cast<f32>(def));
    case EPT_SCALE: {
        const auto* s = static_cast<const SScale*>(v);
        // Both halves count: a scale with the right constant but a track already attached is not
        // at its default.
        return s->Constant == static_cast<f32>(def) && s->Track == nullptr;
    }
    case EPT_CHANNEL:
    case EPT_POINTER:
    case EPT_MESH_BUFFER:
    case EPT_INDEX_BUFFER:
    // These are all read as one raw pointer. For a counted reference such as OutIndexBuffer this
    // relies on the object keeping its pointer at its very start.
    case EPT_MATERIAL: return *static_cast<void* const*>(v) == nullptr;
    case EPT_MATRIX: return static_cast<const core::matrix4*>(v)->isIdentity();
    // A new box is not empty but spans -1 to 1 on each axis, so the Default column plays no part.
    case EPT_BOX: return *static_cast<const core::aabbox3df*>(v) == core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f);
    case EPT_NONE: break;
    }
    // Reached for EPT_NONE, the type of no listed row, so an entry without a type counts as a
    // failure.
    return false;
}

TEST(PropertyTable, EveryNameReadsBackWithItsOwnerWidthAndDefault) {
    System system;
    // Taken before the loop, because looking up an unknown name adds an entry. A misspelt row
    // would raise the size and fail the comparison after the loop, besides failing its own checks.
    const u32 registered = system.Properties.size();
    for (const SNameRow& row : kNames) {
        SCOPED_TRACE(row.Name);
        const SProperty& p = system.Properties.lookup(row.Name);
        EXPECT_EQ(p.Value, row.Field(system));
        EXPECT_EQ(p.Type, row.Type);
        EXPECT_EQ(p.Width, row.FieldSize);
        EXPECT_EQ(system.getProperty(row.Name), row.Field(system));
        EXPECT_TRUE(holdsDefault(row.Type, p.Value, row.Default));
    }
    // The rows are every name the system knows: looking them up inserted nothing.
    EXPECT_EQ(system.Properties.size(), registered);
    // Equal totals close the other direction: a property registered without a row makes the table
    // larger than the list.
    EXPECT_EQ(registered, std::size(kNames));
}

// The second add under a taken name changes nothing, neither the address nor the first field's
// value. The write of 5 therefore reaches a and leaves b at 2, so where two models register the
// same name their order decides which field is used.
TEST(PropertyTable, FirstRegistrationWins) {
    CPropertyTable table;
    f32 a = 1.f, b = 2.f;
    table.add("Speed", &a, EPT_F32);
    table.add("Speed", &b, EPT_F32);
    EXPECT_EQ(table.get("Speed"), &a);
    EXPECT_TRUE(table.set("Speed", 5.f));
    EXPECT_EQ(a, 5.f);
    EXPECT_EQ(b, 2.f);
}

// Reading an unknown name is not free of effects: it leaves an entry with a null address under
// that name's hash. Later reads and writes find this entry instead of adding another, so the size
// grows by 1 in total however often the name is used.
TEST(PropertyTable, UnknownNameLeavesANullEntry) {
    System system;
    const u32 before = system.Properties.size();
    EXPECT_EQ(system.getProperty("SpinAxisType"), nullptr);
    EXPECT_EQ(system.Properties.size(), before + 1);
    EXPECT_EQ(system.Properties.entries().count(hashPropertyName("SpinAxisType")), 1u);
    // A write to it is dropped and leaves the one entry.
    EXPECT_FALSE(system.setProperty("SpinAxisType", 2));
    EXPECT_EQ(system.getProperty("SpinAxisType"), nullptr);
    EXPECT_EQ(system.Properties.size(), before + 1);
}

// Numbers convert between each other and are fitted to the target's range: 7.9 becomes 7, 1e30
// becomes the largest s32 and -5 becomes 0 in a u32. Converting such floats with a bare cast would
// be undefined in C++, as would a NaN, which is stored as 0. Kinds that do not match, such as a
// vector into a float, are refused and the field keeps its value.
TEST(PropertyTable, WritesTakeThePropertysOwnType) {
    System system;
    // The rows share one system and run from top to bottom, so their order matters. The dropped
    // float into Direction is checked against the vector that the row before it stored.
    struct Case {
        const char* What;
        bool (*Write)(System&);
        bool Accepted;
        bool (*Check)(const System&);
    } cases[] = {
        {"f32 into f32", [](System& s) { return s.setProperty("BirthRate", 12.5f); }, true,
         [](const System& s) { return s.BirthRate == 12.5f; }},
        {"s32 into f32 converts", [](System& s) { return s.setProperty("Speed", 3); }, true,
         [](const System& s) { return s.Speed == 3.f; }},
        {"f32 into s32 truncates", [](System& s) { return s.setProperty("MaxParticles", 7.9f); }, true,
         [](const System& s) { return s.MaxParticles == 7; }},
        {"NaN into s32 is 0", [](System& s) { return s.setProperty("MaxParticlesVariation", std::nanf("")); }, true,
         [](const System& s) { return s.MaxParticlesVariation == 0; }},
        {"huge float into s32 clamps", [](System& s) { return s.setProperty("EmitterType", 1e30f); }, true,
         [](const System& s) { return s.EmitterType == std::numeric_limits<s32>::max(); }},
        {"negative into u32 clamps", [](System& s) { return s.setProperty("TintColor", -5); }, true,
         [](const System& s) { return s.TintColor == 0u; }},
        {"vector into vector", [](System& s) { return s.setProperty("Direction", core::vector3df(0.f, 1.f, 2.f)); },
         true, [](const System& s) { return s.Direction == core::vector3df(0.f, 1.f, 2.f); }},
        {"float into vector dropped", [](System& s) { return s.setProperty("Direction", 4.f); }, false,
         [](const System& s) { return s.Direction == core::vector3df(0.f, 1.f, 2.f); }},
        {"vector into float dropped", [](System& s) { return s.setProperty("Life", core::vector3df(1.f)); }, false,
         [](const System& s) { return s.Life == 0.f; }},
        {"float into scale constant", [](System& s) { return s.setProperty("SpeedScale", 0.5f); }, true,
         [](const System& s) { return s.SpeedScale.Constant == 0.5f && s.SpeedScale.Track == nullptr; }},
        {"pointer into float dropped",
         [](System& s) { return s.setProperty("Width", static_cast<const void*>(&s)); }, false,
         [](const System& s) { return s.Width == 2.f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The return value and the field are checked separately, since a refused write must report
        // false and also leave the field as it was.
        EXPECT_EQ(c.Write(system), c.Accepted);
        EXPECT_TRUE(c.Check(system));
    }
}

// A scale accepts a number or a channel and keeps them side by side, while a channel property
// takes the channel alone and a plain f32 refuses it. Only the pointer is stored, as the
// comparisons with the channel's address show.
TEST(PropertyTable, ChannelsGoToScaleTracksAndChannels) {
    System system;
    collada::SAnimationChannel channel;
    system.setProperty("SpinScale", 2.f);
    EXPECT_TRUE(system.setProperty("SpinScale", static_cast<const collada::SAnimationChannel*>(&channel)));
    EXPECT_EQ(system.SpinScale.Track, &channel);
    // The constant stays beside the track.
    EXPECT_EQ(system.SpinScale.Constant, 2.f);
    EXPECT_TRUE(system.setProperty("DiffuseColorTrack", &channel));
    EXPECT_TRUE(system.hasDiffuseColorTrack());
    EXPECT_FALSE(system.setProperty("Speed", &channel));
    // A float written through the scale's address lands in the constant.
    *static_cast<f32*>(system.getProperty("SpinScale")) = 4.f;
    // This works because the constant lies at the start of the scale, at the address that
    // getProperty returns. The track next to it must survive such a write.
    EXPECT_EQ(system.SpinScale.Constant, 4.f);
    EXPECT_EQ(system.SpinScale.Track, &channel);
}

// The matrix carries a flag that says it is known to be the identity. If a write changed the
// numbers and left the flag set, code that trusts the flag would skip a view that has moved.
TEST(PropertyTable, MatrixWriteKeepsTheIdentityFlagRight) {
    System system;
    core::matrix4 view;
    view.setTranslation({1.f, 2.f, 3.f});
    // The flag has to be set at first, or finding it cleared after the write would prove nothing.
    ASSERT_TRUE(system.ViewMatrix.getDefinitelyIdentityMatrix());
    EXPECT_TRUE(system.setProperty("ViewMatrix", view));
    EXPECT_FALSE(system.ViewMatrix.getDefinitelyIdentityMatrix());
    EXPECT_EQ(system.ViewMatrix.getTranslation(), core::vector3df(1.f, 2.f, 3.f));
}

TEST(PropertyTable, CountedReferencesAreTakenAndReleased) {
    // The test keeps the reference it was created with, so the count can still be read once the
    // system is gone.
    auto* buffer = new video::CNullBuffer(video::EBT_INDEX, video::EBU_STATIC, 0, nullptr, false);
    {
        System system;
        EXPECT_TRUE(system.setProperty("OutIndexBuffer", static_cast<video::IBuffer*>(buffer)));
        EXPECT_EQ(buffer->getReferenceCount(), 2);
        EXPECT_EQ(system.OutIndexBuffer.get(), buffer);
        // Writing null gives the held reference back, so the count falls from 2 to 1.
        EXPECT_TRUE(system.setProperty("OutIndexBuffer", static_cast<video::IBuffer*>(nullptr)));
        EXPECT_EQ(buffer->getReferenceCount(), 1);
        // Stored once more so that the system holds a reference when the block ends and its
        // destructor has something to release.
        system.setProperty("OutIndexBuffer", static_cast<video::IBuffer*>(buffer));
    }
    // The system released it when it went.
    EXPECT_EQ(buffer->getReferenceCount(), 1);
    // Gives up the test's own reference, the last one, which frees the buffer.
    buffer->drop();
}

} // namespace

}  // namespace property_table_test
