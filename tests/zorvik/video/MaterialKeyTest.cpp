// Material keys: state hashes and their refresh, the 64-bit sort key, technique equality and order,
// parameter equality and copies.
#include "zorvik/video/BatchingTestSupport.h"

#include "video/CNullTexture.h"
#include "video/MaterialParameterValues.h"

// Everything below stays inside this file when unity builds join test files.
namespace material_key_test {

using namespace batchtest;

namespace {

// The pointer adopts the reference from new, so the caller holds the sole counted reference made
// here.
boost::intrusive_ptr<ITexture> makeTexture(IVideoDriver* driver, const char* name) {
    STextureDesc desc;
    desc.Type = ETT_2D;
    desc.Format = EPF_A8;
    desc.Width = desc.Height = 4;
    return boost::intrusive_ptr<ITexture>(new CNullTexture(name, driver, desc), false);
}

// Two materials share one renderer and start out equal, so any difference in hash, order or
// equality comes from what a test sets.
class MaterialKeys : public ::testing::Test {
protected:
    void SetUp() override {
        initCleanupCallbacks();
        Driver = new CRecordingDriver(false);
        // The parameters cover the cases the keys treat differently: textures, bone matrices,
        // weight masks and plain constants of several types. The last number, where given, is the
        // array size.
        Shader = makeBatchShader(Driver, "Keys", {EVA_POSITION},
                                 {{"Tint", ESPT_CONSTANT, ESPVT_FLOAT4},
                                  {"Map", ESPT_TEXTURE, ESPVT_SAMPLER2D},
                                  {"Bones", ESPT_BONE_MATRICES, ESPVT_FLOAT4X4, 2},
                                  {"Weights", ESPT_WEIGHT_MASK, ESPVT_FLOAT4},
                                  {"Frames", ESPT_CONSTANT, ESPVT_FLOAT4X4, 2},
                                  {"Ints", ESPT_CONSTANT, ESPVT_INT4},
                                  {"Scale", ESPT_CONSTANT, ESPVT_FLOAT},
                                  {"Shade", ESPT_CONSTANT, ESPVT_COLORF},
                                  {"Four", ESPT_CONSTANT, ESPVT_FLOAT, 4},
                                  {"Two", ESPT_CONSTANT, ESPVT_FLOAT, 2}});
        Renderer = makeRenderer(Driver, "Keys", Shader);
        ASSERT_TRUE(Renderer);
        A = CMaterial::allocate(Renderer, "a");
        B = CMaterial::allocate(Renderer, "b");
    }
    // Materials go first, then the renderer and the shader, and the driver last, so that no object
    // is released after the driver it was made with.
    void TearDown() override {
        A = B = nullptr;
        Renderer = nullptr;
        Shader = nullptr;
        Driver->drop();
    }
    // 0xFFFF is the answer for an unknown name. The check reports it but does not stop the test,
    // so the bad id is still returned.
    u16 p(const char* name) const {
        const u16 id = Renderer->getParameterID(name);
        EXPECT_NE(id, 0xFFFF) << name;
        return id;
    }

    qxtest::RecordingLogger Log;
    CRecordingDriver* Driver = nullptr;
    boost::intrusive_ptr<IShader> Shader;
    boost::intrusive_ptr<CMaterialRenderer> Renderer;
    boost::intrusive_ptr<CMaterial> A;
    boost::intrusive_ptr<CMaterial> B;
};

TEST_F(MaterialKeys, FirstSortKeyRefreshesTheHashOfANewMaterial) {
    // Both masks have one bit per technique, and a new material starts with all 16 set, so its
    // first key cannot rely on a stored hash.
    EXPECT_EQ(A->getChangedMask(), 0xFFFF);
    EXPECT_EQ(A->getPendingMask(), 0xFFFF);
    // A planted value makes it visible that the first key replaces what is in the table.
    A->getHashTable()[0] = 0xDEADBEEF;
    const u64 key = A->getSortKey();

    EXPECT_EQ(A->getPendingMask() & 1, 0) << "the pending bit of technique 0 is cleared";
    EXPECT_EQ(A->getChangedMask() & 1, 1) << "the changed bit is the driver's to clear";
    const u32 hash = A->getHashTable()[0];
    EXPECT_NE(hash, 0xDEADBEEFu);
    // Recomputing without a change in between must give the stored value again.
    EXPECT_EQ(hash, A->updateHashCode(0));

    const u32 techniqueKey = Renderer->getTechniqueKeys()[0];
    EXPECT_EQ(techniqueKey >> 16, Shader->getID());
    EXPECT_EQ(techniqueKey & 0xFFFF, CMaterialRenderer::computeRenderStateHash(SRenderState()));
    // From the top, the key holds the shader id, the texture half of the hash, the render state
    // hash and the value half of the hash, 16 bits each. A technique key of 0x0003ABCD with a hash
    // of 0x11112222 gives 0x00031111ABCD2222.
    EXPECT_EQ(key >> 48, techniqueKey >> 16);
    EXPECT_EQ((key >> 32) & 0xFFFF, hash >> 16);
    EXPECT_EQ((key >> 16) & 0xFFFF, techniqueKey & 0xFFFF);
    EXPECT_EQ(key & 0xFFFF, hash & 0xFFFF);
}

TEST_F(MaterialKeys, HashIsRecomputedOnlyAfterAChange) {
    A->getSortKey();
    const u32 before = A->getHashTable()[0];
    // Without a pending bit the stored hash is read as it is.
    A->setChangedMask(0);
    // The pending bit was cleared by the first key, so this planted value must come through: its
    // low half, 0x5678, becomes the low 16 bits of the key.
    A->getHashTable()[0] = 0x12345678;
    EXPECT_EQ(A->getSortKey() & 0xFFFF, 0x5678u);

    EXPECT_TRUE(A->setParameter(p("Tint"), 0, core::vector4df(1, 2, 3, 4)));
    // A parameter change marks all techniques, not just those that use the parameter.
    EXPECT_EQ(A->getPendingMask(), 0xFFFF);
    A->getSortKey();
    EXPECT_NE(A->getHashTable()[0], 0x12345678u);
    EXPECT_NE(A->getHashTable()[0], before) << "the value hash follows the new value";
}

TEST_F(MaterialKeys, TexturesGoToTheHighHalfAndValuesToTheLowHalf) {
    // The halves are compared separately, since the key places them apart: the texture half at
    // bits 32 to 47, the value half at bits 0 to 15.
    const u32 plain = A->updateHashCode(0);
    EXPECT_TRUE(A->setParameter(p("Map"), 0, makeTexture(Driver, "t")));
    const u32 textured = A->updateHashCode(0);
    EXPECT_NE(textured >> 16, plain >> 16);
    EXPECT_EQ(textured & 0xFFFF, plain & 0xFFFF);

    EXPECT_TRUE(A->setParameter(p("Scale"), 0, 2.5f));
    const u32 scaled = A->updateHashCode(0);
    EXPECT_EQ(scaled >> 16, textured >> 16);
    EXPECT_NE(scaled & 0xFFFF, textured & 0xFFFF);
}

TEST_F(MaterialKeys, BoneMatricesAndWeightMasksDoNotChangeTheHash) {
    const u32 before = A->updateHashCode(0);
    core::matrix4 m;
    m.setTranslation(core::vector3df(1, 2, 3));
    // Bone matrices and weight masks are left out of the hash, so materials that differ just in
    // these get the same sort key.
    EXPECT_TRUE(A->setParameter(p("Bones"), 1, m));
    EXPECT_TRUE(A->setParameter(p("Weights"), 0, core::vector4df(0.5f, 0.5f, 0, 0)));
    EXPECT_EQ(A->updateHashCode(0), before);
    // The same matrix in an ordinary constant array does change the hash, so it is the kind of
    // parameter that counts and not its value type.
    EXPECT_TRUE(A->setParameter(p("Frames"), 1, m));
    EXPECT_NE(A->updateHashCode(0), before);
}

TEST_F(MaterialKeys, TechniqueOfTwoPassesHasNoHash) {
    auto twoPasses = makeRenderer(Driver, "TwoPasses", Shader, {SRenderState()}, 2);
    ASSERT_TRUE(twoPasses);
    auto m = CMaterial::allocate(twoPasses, "m");
    m->getSortKey();
    // All bits set marks a technique without a hash. The pending bit is cleared all the same, so
    // later keys do not try again.
    EXPECT_EQ(m->getHashTable()[0], 0xFFFFFFFFu);
    EXPECT_EQ(m->getPendingMask() & 1, 0);
}

TEST_F(MaterialKeys, RenderStateChangeRebuildsTheTechniqueKey) {
    const u64 key = A->getSortKey();
    SRenderState blended;
    blended.setBlendEnable(true);
    // The change is made on the renderer and the material is not touched, yet its next key must
    // show the new state.
    Renderer->setRenderState(0, 0, blended);
    const u64 after = A->getSortKey();
    EXPECT_EQ((after >> 16) & 0xFFFF, CMaterialRenderer::computeRenderStateHash(blended));
    EXPECT_NE(after, key);
    // Building the key has also cleared the stale mark of the pass, so the state is not hashed
    // again until it changes.
    EXPECT_EQ(Renderer->getPass(0, 0)->HashStale, 0);
}

TEST_F(MaterialKeys, EqualTechniqueStatesNeedEqualValuesAndStates) {
    EXPECT_TRUE(A->isTechniqueStateEqual(0, *B, 0));
    EXPECT_TRUE(B->setParameter(p("Tint"), 0, core::vector4df(0.f, 1.f, 0.f, 1.f)));
    EXPECT_FALSE(A->isTechniqueStateEqual(0, *B, 0));
    // Equality goes by value: two materials set separately to the same tint are equal again.
    EXPECT_TRUE(A->setParameter(p("Tint"), 0, core::vector4df(0.f, 1.f, 0.f, 1.f)));
    EXPECT_TRUE(A->isTechniqueStateEqual(0, *B, 0));

    // Another renderer with the same shader and another render state draws differently.
    SRenderState culled;
    culled.setCullEnable(false);
    auto other = makeRenderer(Driver, "Culled", Shader, {culled});
    auto c = CMaterial::allocate(other, "c");
    // The values still agree here; the render state alone makes the two differ.
    EXPECT_FALSE(A->isTechniqueStateEqual(0, *c, 0));
}

TEST_F(MaterialKeys, MatrixArraysAreOrderedByTheChunkOfTheFirstDifferingElement) {
    core::matrix4 small;
    small.setTranslation(core::vector3df(0.f, 0.f, 1.f));
    core::matrix4 large;
    large.setTranslation(core::vector3df(0.f, 0.f, 2.f));
    // Element 0 equal, element 1 differs.
    for (auto* m : {A.get(), B.get()}) EXPECT_TRUE(m->setParameter(p("Frames"), 0, small));
    EXPECT_TRUE(A->setParameter(p("Frames"), 1, small));
    EXPECT_TRUE(B->setParameter(p("Frames"), 1, large));

    u8 a[64];
    u8 b[64];
    std::memcpy(a, small.pointer(), 64);
    std::memcpy(b, large.pointer(), 64);
    // The expected order comes from comparing bytes, not floats. On a little-endian machine 1.0 is
    // stored as 00 00 80 3F and 2.0 as 00 00 00 40, so the matrix with the larger translation
    // sorts first.
    const bool aFirst = std::memcmp(a, b, 64) < 0;
    EXPECT_EQ(A->isTechniqueStateLess(0, 1, *B, 0), aFirst);
    EXPECT_EQ(B->isTechniqueStateLess(0, 1, *A, 0), !aFirst);
    // Nothing may be less than itself, or a sort using this comparison would have undefined
    // behaviour.
    EXPECT_FALSE(A->isTechniqueStateLess(0, 1, *A, 0)) << "strict";
}

TEST_F(MaterialKeys, TextureReferencesOrderBeforeOtherValues) {
    auto t1 = makeTexture(Driver, "t1");
    auto t2 = makeTexture(Driver, "t2");
    EXPECT_TRUE(A->setParameter(p("Map"), 0, t1));
    EXPECT_TRUE(B->setParameter(p("Map"), 0, t2));
    // A value difference that would order the other way does not count.
    EXPECT_TRUE(A->setParameter(p("Scale"), 0, 9.f));
    // Textures are ordered by address, so the expected result is worked out from the pointers; it
    // can differ from run to run.
    EXPECT_EQ(A->isTechniqueStateLess(0, 1, *B, 0), t1.get() < t2.get());
}

TEST_F(MaterialKeys, ParameterEquality) {
    const u16 ints = p("Ints");
    const u16 scale = p("Scale");
    const u16 shade = p("Shade");
    EXPECT_TRUE(A->setParameter(ints, 0, core::vector4di(1, 2, 3, 4)));
    EXPECT_TRUE(A->isParameterEqual(ints, *A, ints));

    EXPECT_TRUE(A->setParameter(scale, 0, 1.f));
    EXPECT_TRUE(B->setParameter(scale, 0, 2.f));
    EXPECT_FALSE(A->isParameterEqual(scale, *B, scale));

    EXPECT_TRUE(A->setParameter(shade, 0, SColorf(0.5f, 0.5f, 0.5f, 1.f)));
    // The difference of 5e-7 lies within the tolerance, while 1e-4 further down lies outside it.
    EXPECT_TRUE(B->setParameter(shade, 0, SColorf(0.5f + 5e-7f, 0.5f, 0.5f, 1.f)));
    EXPECT_TRUE(A->isParameterEqual(shade, *B, shade)) << "colorf within 1e-6";
    EXPECT_TRUE(B->setParameter(shade, 0, SColorf(0.5f + 1e-4f, 0.5f, 0.5f, 1.f)));
    EXPECT_FALSE(A->isParameterEqual(shade, *B, shade));

    // Both are float arrays, of four and two elements; they are unequal whatever they hold.
    EXPECT_FALSE(A->isParameterEqual(p("Four"), *A, p("Two"))) << "array sizes differ";
    EXPECT_FALSE(A->isParameterEqual(scale, *A, ints)) << "value types differ";

    // A null matrix element reads as the identity.
    core::matrix4 identity;
    EXPECT_TRUE(B->setParameter(p("Frames"), 0, identity));
    // The first material has never had this parameter set, while the second holds an explicit
    // identity; the two must count as equal.
    EXPECT_TRUE(A->isParameterEqual(p("Frames"), *B, p("Frames")));

    auto tex = makeTexture(Driver, "t");
    EXPECT_TRUE(A->setParameter(p("Map"), 0, tex));
    // A set texture differs from an empty slot, and equality returns once both hold the same
    // texture object.
    EXPECT_FALSE(A->isParameterEqual(p("Map"), *B, p("Map")));
    EXPECT_TRUE(B->setParameter(p("Map"), 0, tex));
    EXPECT_TRUE(A->isParameterEqual(p("Map"), *B, p("Map")));
}

TEST_F(MaterialKeys, CopyParameterCopiesTheCommonElements) {
    const f32 four[4] = {1.f, 2.f, 3.f, 4.f};
    for (u32 i = 0; i < 4; ++i) EXPECT_TRUE(A->setParameter(p("Four"), i, four[i]));
    // Both masks are cleared so that the bits seen after the copy can come from the copy alone.
    B->setChangedMask(0);
    B->setPendingMask(0);
    // Four elements go into an array of two: 1 and 2 are copied, and 3 and 4 have no place.
    EXPECT_TRUE(B->copyParameter(p("Two"), *A, p("Four")));
    f32 v = 0.f;
    EXPECT_TRUE(B->getParameter(p("Two"), 0, v));
    EXPECT_EQ(v, 1.f);
    EXPECT_TRUE(B->getParameter(p("Two"), 1, v));
    EXPECT_EQ(v, 2.f);
    EXPECT_EQ(B->getChangedMask(), 0xFFFF) << "a copied value marks the material changed";

    // A destination of another type keeps its values.
    EXPECT_TRUE(B->setParameter(p("Ints"), 0, core::vector4di(7, 7, 7, 7)));
    // Returns true although nothing is copied, so the result does not tell whether a value has
    // changed. An unknown destination id, as below, gives false.
    EXPECT_TRUE(B->copyParameter(p("Ints"), *A, p("Scale")));
    core::vector4di kept;
    EXPECT_TRUE(B->getParameter(p("Ints"), 0, kept));
    EXPECT_EQ(kept, core::vector4di(7, 7, 7, 7));
    EXPECT_FALSE(B->copyParameter(0xFFF0, *A, p("Scale")));
}

TEST_F(MaterialKeys, CopyPassParametersCopiesEveryBoundMaterialParameter) {
    auto tex = makeTexture(Driver, "t");
    EXPECT_TRUE(A->setParameter(p("Map"), 0, tex));
    EXPECT_TRUE(A->setParameter(p("Tint"), 0, core::vector4df(4, 3, 2, 1)));
    EXPECT_TRUE(A->setParameter(p("Scale"), 0, 7.f));
    B->copyPassParameters(*A);
    // One texture and two constants were set on the source; the parameters left alone already
    // agreed, so the whole technique state must now match.
    EXPECT_TRUE(B->isTechniqueStateEqual(0, *A, 0));
}

} // namespace

}  // namespace material_key_test
