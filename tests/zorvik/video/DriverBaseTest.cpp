/*
 * The cases build a CTestDriver, push state through its public calls or members, and read the
 * result back. The first ones pin the values after construction and the plain answers of the base
 * operations. Later ones follow the frame cycle, where beginScene clears the per-frame counters,
 * countFrame fills them and endScene passes them to the FPS counter. The rest cover option bits
 * and batch flushing, the dropping of released materials and shaders, and the rotation applied to
 * a projection when the screen is turned.
 */
#include "zorvik/video/DriverTestSupport.h"

#include "os.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace driver_base_test {

using namespace drivertest;

namespace {

TEST(DriverBase, ConstructionDefaults) {
    // Declared before the driver so that it outlives it: the shader manager reports its own
    // destruction through this address.
    bool destroyed = false;
    auto* shaders = new CTestShaderManager(&destroyed);
    // The false argument adopts the reference that the new object starts with. Adding another
    // would make the count 2 and keep the driver alive after the pointer is reset.
    boost::intrusive_ptr<CTestDriver> driver(new CTestDriver(shaders), false);

    EXPECT_EQ(driver->getReferenceCount(), 1);
    // One call shows that construction links the manager back to the driver exactly once.
    EXPECT_EQ(shaders->SetDriverCalls, 1);
    EXPECT_EQ(shaders->getDriver(), driver.get());
    EXPECT_EQ(driver->getShaderManager(), shaders);

    EXPECT_TRUE(driver->getName().empty());
    EXPECT_TRUE(driver->getDescription().empty());
    EXPECT_EQ(driver->getOptions(), 0x10u);
    // Exactly one feature bit is on, so a feature switched on by default later would fail here.
    EXPECT_EQ(driver->getFeatures().to_ulong(), 1ul << 6);
    EXPECT_EQ(driver->getTextureUnitCount(), 4u);
    EXPECT_EQ(driver->getFrameNumber(), 0u);
    EXPECT_EQ(driver->getScreenSize(), core::dimension2di(0, 0));
    EXPECT_EQ(driver->getRenderMode(), ERM_NONE);
    // The base made its own renderer, texture and global parameter managers.
    EXPECT_EQ(driver->getInternalFlags(), static_cast<u32>(EDIF_OWNS_RENDERER_MANAGER | EDIF_OWNS_TEXTURE_MANAGERS));
    EXPECT_NE(driver->getGlobalMaterialParameterManager(), nullptr);
    EXPECT_EQ(driver->getScreenOrientation(), 0);
    EXPECT_EQ(driver->getRenderTargetCount(), 0u);
    EXPECT_EQ(driver->getCurrentRenderTarget(), nullptr);
    EXPECT_EQ(driver->getFPSCounter().getFPS(), 60);

    // For light and fog colour ids, 0xFFFF is the value held while no parameter is assigned. Zero
    // would not do as a marker if ids count from zero.
    EXPECT_EQ(driver->getFirstDynamicLightId(), 0xFFFF);
    EXPECT_EQ(driver->getDynamicLightCount(), 0);
    EXPECT_EQ(driver->getDynamicLightParameterCount(), 0);
    EXPECT_EQ(driver->getHardwareLightCount(), 0);
    EXPECT_EQ(driver->getSceneAmbientLightId(), 0xFFFF);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(driver->getFogColorId(i), 0xFFFF) << i;
    // Index 4 is one past the four fog ids and gets the same answer as an unassigned one.
    EXPECT_EQ(driver->getFogColorId(4), 0xFFFF);
    EXPECT_EQ(driver->getStencilBits(), 0);

    EXPECT_EQ(driver->getCurrentMaterial(), nullptr);
    EXPECT_EQ(driver->getCommittedMaterial(), nullptr);
    EXPECT_EQ(driver->getCurrentShader(), nullptr);
    EXPECT_EQ(driver->getCurrentVertexAttributeMap(), nullptr);
    // A technique of 255 goes with a null material; the release test further down expects the two
    // to be reset together.
    EXPECT_EQ(driver->getCurrentTechnique(), 255);
    EXPECT_EQ(driver->getCommittedTechnique(), 255);
    EXPECT_EQ(driver->getTechniqueMap().MaterialRendererManager, driver->getMaterialRendererManager());
    EXPECT_EQ(driver->getTechniqueMap().TechniqueMaps, nullptr);
    EXPECT_EQ(driver->getMaterialCallback(), nullptr);
    EXPECT_EQ(driver->getBatchVertexLimit(), 175u);
    for (void* word : driver->getExposedVideoData().Data) EXPECT_EQ(word, nullptr);

    // Checking the flag on both sides of the reset shows that the manager lives as long as the
    // driver and goes with its last reference, so nothing else still holds it.
    EXPECT_FALSE(destroyed);
    driver = nullptr;
    EXPECT_TRUE(destroyed);
}

TEST(DriverBase, BaseAnswersOfTheVirtualOperations) {
    CTestDriver driver;
    EXPECT_EQ(driver.getReservedLimit(), 0xFFFFFFFFu);
    EXPECT_EQ(driver.getReservedCount(), 0u);
    EXPECT_EQ(driver.createScreenRenderTarget(core::dimension2di(320, 480), 0), nullptr);
    EXPECT_TRUE(driver.flushBatch());
    // With no screen target pushed, onResize still records the size that getScreenSize returns.
    driver.onResize(core::dimension2di(1024, 768));
    EXPECT_EQ(driver.getScreenSize(), core::dimension2di(1024, 768));
}

TEST(DriverBase, BeginSceneCountsFramesAndZeroesTheFrameCounters) {
    CTestDriver driver;
    // Nonzero counts are put in before the first scene, so the zeros below come from beginScene
    // and not from construction.
    driver.countFrame(30, 4, 2, 7);
    EXPECT_TRUE(driver.beginScene());
    EXPECT_EQ(driver.getFrameNumber(), 1u);
    EXPECT_EQ(driver.getPrimitivesDrawn(), 0u);
    EXPECT_EQ(driver.getDrawCallCount(), 0u);
    EXPECT_EQ(driver.getDrawCall2DCount(), 0u);
    EXPECT_EQ(driver.getTextureBindingCount(), 0u);
    // No endScene comes between the two calls: the frame number advances in beginScene alone.
    EXPECT_TRUE(driver.beginScene());
    EXPECT_EQ(driver.getFrameNumber(), 2u);
}

TEST(DriverBase, EndSceneFeedsTheFrameCountersToTheStatistics) {
    CTestDriver driver;
    driver.beginScene();
    // The arguments are primitives, draw calls, 2D draw calls and texture bindings. Four different
    // values expose any mix-up on the way to the statistics.
    driver.countFrame(300, 12, 5, 9);
    // The clock is read on both sides of endScene because the time it registers cannot be known
    // exactly.
    const u32 before = os::Timer::getRealTime();
    EXPECT_TRUE(driver.endScene());
    const u32 after = os::Timer::getRealTime();

    const CFPSCounter& fps = driver.getFPSCounter();
    EXPECT_EQ(fps.getPrimitive(), 300u);
    EXPECT_EQ(fps.getDrawCalls(), 12u);
    EXPECT_EQ(fps.getDrawCalls2D(), 5u);
    EXPECT_EQ(fps.getTextureBindings(), 9u);
    EXPECT_EQ(driver.getDrawCalls(), 12u);
    // The first frame closes a window at once at the wall-clock time.
    EXPECT_EQ(fps.getFPS(), 1);
    // Unsigned differences make this a range check that also holds across a clock wrap. A
    // StartTime earlier than before would wrap to a huge number and fail.
    EXPECT_LE(fps.StartTime - before, after - before);

    // The argument selects the figure: 0 is the last frame, 1 the average per second, 2 the
    // running total. The unknown selector 3 gives 0.
    EXPECT_EQ(driver.getPrimitiveCountDrawn(0), 300u);
    EXPECT_EQ(driver.getPrimitiveCountDrawn(1), fps.getPrimitiveAverage());
    EXPECT_EQ(driver.getPrimitiveCountDrawn(2), 300u);
    EXPECT_EQ(driver.getPrimitiveCountDrawn(3), 0u);

    driver.beginScene();
    driver.countFrame(50, 1, 0, 0);
    driver.endScene();
    // The last-frame figure is replaced while the total adds up: 300 + 50 = 350.
    EXPECT_EQ(driver.getPrimitiveCountDrawn(0), 50u);
    EXPECT_EQ(driver.getPrimitiveCountDrawn(2), 350u);
}

// One driver runs through the whole table, so each word builds on the previous row and the flush
// count accumulates. From 0x10, setting batching gives 0x110; clearing it later turns 0x500 into
// 0x400 and flushes once. The next row clears it again while it is already off and still flushes,
// so the trigger is the request, not a change of the bit.
TEST(DriverBase, OptionsSetAndClearBitsAndOnlyClearingBatchingFlushes) {
    struct Step {
        u32 bits;
        bool on;
        u32 word;
        int flushes;
    };
    const Step steps[] = {
        {EDO_BATCHING, true, 0x110, 0},
        {EDO_SHADER_HIGHP | EDO_SHADER_BIAS, true, 0xD10, 0},
        {EDO_TEXTURE_MIPMAPS, false, 0xD00, 0},
        {EDO_SHADER_BIAS, false, 0x500, 0},
        {EDO_BATCHING, false, 0x400, 1},
        {EDO_BATCHING | EDO_FORCE_COMMIT_TEXTURE, false, 0x400, 2},
        {EDO_TEXTURE_MIPMAPS | EDO_BATCH_ACROSS_DIRECT_DRAWS, true, 0x610, 2},
        {EDO_BATCH_ACROSS_DIRECT_DRAWS, false, 0x410, 2},
    };
    CTestDriver driver;
    for (const Step& s : steps) {
        driver.setOption(s.bits, s.on);
        EXPECT_EQ(driver.getOptions(), s.word) << std::hex << s.bits << " " << s.on;
        EXPECT_EQ(driver.FlushCount, s.flushes) << std::hex << s.bits << " " << s.on;
    }
    EXPECT_TRUE(driver.getOption(EDO_TEXTURE_MIPMAPS));
    // A query with several bits is true only if all are set. The final word 0x410 holds both bits
    // asked for here, but not batching, so the next query fails.
    EXPECT_TRUE(driver.getOption(EDO_TEXTURE_MIPMAPS | EDO_SHADER_HIGHP));
    EXPECT_FALSE(driver.getOption(EDO_TEXTURE_MIPMAPS | EDO_BATCHING));
}

// A flush override may look at the batching option, so the bit has to be still set while pending
// work is flushed. The local driver records what it sees at that moment.
TEST(DriverBase, FlushHappensBeforeBatchingIsCleared) {
    class Driver : public CTestDriver {
    public:
        bool flushBatch() override {
            BatchingAtFlush = getOption(EDO_BATCHING);
            return CTestDriver::flushBatch();
        }
        // Starting as false also makes the test fail if no flush happens at all.
        bool BatchingAtFlush = false;
    };
    Driver driver;
    driver.setOption(EDO_BATCHING, true);
    driver.setOption(EDO_BATCHING, false);
    EXPECT_TRUE(driver.BatchingAtFlush);
    EXPECT_FALSE(driver.getOption(EDO_BATCHING));
}

TEST(DriverBase, FeatureQueriesStayInsideTheSet) {
    CTestDriver driver;
    EXPECT_TRUE(driver.queryFeature(EDF_TEXTURE_2D));
    EXPECT_FALSE(driver.queryFeature(EDF_TEXTURE_3D));
    driver.setFeature(EDF_TEXTURE_COMMIT_BY_DRAW, true);
    EXPECT_TRUE(driver.queryFeature(EDF_TEXTURE_COMMIT_BY_DRAW));
    // EDF_COUNT is the first value past the valid features. It and the far larger 1000 must be
    // answered with false, not used as a bit position.
    EXPECT_FALSE(driver.queryFeature(EDF_COUNT));
    EXPECT_FALSE(driver.queryFeature(static_cast<E_DRIVER_FEATURE>(1000)));
}

TEST(DriverBase, ReleasedMaterialsAndShadersAreForgotten) {
    // The two integers only lend distinct addresses. No material or shader exists behind the
    // pointers, so the release calls may compare them but must not read through them.
    int a = 0, b = 0;
    auto* m1 = reinterpret_cast<CMaterial*>(&a);
    auto* m2 = reinterpret_cast<CMaterial*>(&b);
    auto* shader = reinterpret_cast<IShader*>(&a);
    auto* otherShader = reinterpret_cast<IShader*>(&b);

    CTestDriver driver;
    driver.m_currentMaterial = m1;
    driver.m_currentTechnique = 2;
    driver.m_committedMaterial = m2;
    driver.m_committedTechnique = 1;
    driver.m_currentShader = shader;

    // Neither a null material nor a shader that is not current matches a stored pointer, so the
    // state stays as it was.
    driver.onMaterialReleased(nullptr);
    driver.onShaderReleased(otherShader);
    EXPECT_EQ(driver.getCurrentMaterial(), m1);
    EXPECT_EQ(driver.getCommittedMaterial(), m2);
    EXPECT_EQ(driver.getCurrentShader(), shader);

    // Only the committed slot holds m2. It loses its material and technique together, while the
    // current pair is kept.
    driver.onMaterialReleased(m2);
    EXPECT_EQ(driver.getCurrentMaterial(), m1);
    EXPECT_EQ(driver.getCurrentTechnique(), 2);
    EXPECT_EQ(driver.getCommittedMaterial(), nullptr);
    EXPECT_EQ(driver.getCommittedTechnique(), 255);

    // With m1 in both slots, a single release has to clear both; stopping at the first match would
    // leave a dangling pointer in the other.
    driver.m_committedMaterial = m1;
    driver.m_committedTechnique = 3;
    driver.onMaterialReleased(m1);
    EXPECT_EQ(driver.getCurrentMaterial(), nullptr);
    EXPECT_EQ(driver.getCurrentTechnique(), 255);
    EXPECT_EQ(driver.getCurrentVertexAttributeMap(), nullptr);
    EXPECT_EQ(driver.getCommittedMaterial(), nullptr);
    EXPECT_EQ(driver.getCommittedTechnique(), 255);

    driver.onShaderReleased(shader);
    EXPECT_EQ(driver.getCurrentShader(), nullptr);
}

// Transformations are the driver's; the projection for the screen gets the orientation's
// rotation of its x and y rows.
TEST(DriverBase, OrientedProjectionSwapsAndNegatesTheXAndYRows) {
    core::matrix4 m(core::matrix4::EM4CONST_NOTHING);
    // Distinct values from 1 to 16 let each output element reveal its source and sign. The x row
    // is 1, 5, 9, 13 and the y row 2, 6, 10, 14, so orientation 1 shows x = -y and y = old x.
    for (u32 i = 0; i < 16; ++i) m[i] = static_cast<f32>(i + 1);

    struct Case {
        s32 orientation;
        f32 x[4], y[4]; // the new elements 4k and 4k + 1
    };
    const Case cases[] = {
        {1, {-2, -6, -10, -14}, {1, 5, 9, 13}},
        {2, {-1, -5, -9, -13}, {-2, -6, -10, -14}},
        {3, {2, 6, 10, 14}, {-1, -5, -9, -13}},
    };
    for (const Case& c : cases) {
        CTestDriver driver;
        driver.pushScreen(core::dimension2di(320, 480));
        driver.setScreenOrientation(c.orientation);
        core::matrix4 out(m);
        driver.mapOrientedMatrix(out);
        for (u32 k = 0; k < 4; ++k) {
            EXPECT_EQ(out[4 * k], c.x[k]) << c.orientation << " " << k;
            EXPECT_EQ(out[4 * k + 1], c.y[k]) << c.orientation << " " << k;
            EXPECT_EQ(out[4 * k + 2], m[4 * k + 2]);
            EXPECT_EQ(out[4 * k + 3], m[4 * k + 3]);
        }

        // A default matrix is flagged as identity. The rotation has to drop that flag, or code
        // relying on it would skip a matrix that now turns the picture.
        core::matrix4 identity;
        driver.mapOrientedMatrix(identity);
        EXPECT_FALSE(identity.getDefinitelyIdentityMatrix()) << c.orientation;
    }
}

TEST(DriverBase, OrientedProjectionIsLeftAloneUprightOrOffScreen) {
    CTestDriver driver;
    driver.pushScreen(core::dimension2di(320, 480));
    core::matrix4 identity;
    driver.mapOrientedMatrix(identity);
    EXPECT_TRUE(identity.getDefinitelyIdentityMatrix());

    driver.setScreenOrientation(1);
    // With another target on top, drawing no longer goes to the screen, so the projection must
    // stay unrotated although the orientation is 1.
    driver.pushRenderTarget(driver.makeTarget("off", core::dimension2di(64, 64)));
    driver.mapOrientedMatrix(identity);
    EXPECT_TRUE(identity.getDefinitelyIdentityMatrix());
    EXPECT_EQ(identity, core::matrix4());

    // Popping brings the screen back and the rotation applies again. The new x row is the negated
    // old y row, so element 4 becomes -1, and element 1 takes the old 1 from element 0.
    driver.popRenderTarget();
    driver.mapOrientedMatrix(identity);
    EXPECT_FALSE(identity.getDefinitelyIdentityMatrix());
    EXPECT_EQ(identity[0], 0.0f);
    EXPECT_EQ(identity[1], 1.0f);
    EXPECT_EQ(identity[4], -1.0f);
    EXPECT_EQ(identity[5], 0.0f);
}

TEST(DriverBase, TransformationsReadBackAsStored) {
    CTestDriver driver;
    core::matrix4 m(core::matrix4::EM4CONST_NOTHING);
    m[12] = 5.0f;
    m[15] = 1.0f;
    // The projection is stored as given, and setting it leaves the world transform at identity.
    driver.setTransform(ETS_PROJECTION, m);
    EXPECT_EQ(driver.getTransform(ETS_PROJECTION), m);
    EXPECT_FALSE(driver.getTransform(ETS_PROJECTION).getDefinitelyIdentityMatrix());
    EXPECT_TRUE(driver.getTransform(ETS_WORLD).getDefinitelyIdentityMatrix());
}

} // namespace

}  // namespace driver_base_test
