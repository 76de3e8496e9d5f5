/*
 * Exercises a video driver that draws nothing: each test creates its own driver and checks what it
 * answers when asked for managers, states, targets, buffers and textures. Render states that are
 * set have to be dropped and read back as fixed defaults, while transforms, viewports and client
 * data have to be kept. Requests that would need a platform object end in null or false.
 * CPeekableNullDriver opens inherited members so that the last test can set them directly.
 */
#include "video/CGlobalMaterialParameterManager.h"
#include "video/CNullBuffer.h"
#include "video/CNullDriver.h"
#include "video/CNullFramebuffer.h"
#include "video/CNullTexture.h"

#include "os.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace null_driver_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

const core::dimension2di kScreen(480, 320);

// createNullDriver returns a driver that already carries one reference. Passing false makes the
// pointer take that reference over; adding another would leave the count at 2 and the driver would
// never be destroyed.
boost::intrusive_ptr<CNullDriver> makeDriver(const core::dimension2di& size = kScreen) {
    return boost::intrusive_ptr<CNullDriver>(createNullDriver(nullptr, size), false);
}

core::recti R(s32 x0, s32 y0, s32 x1, s32 y1) { return core::recti(x0, y0, x1, y1); }

TEST(NullDriver, CreationMakesANamedDriverWithItsScreenTarget) {
    CNullDriver* raw = createNullDriver(nullptr, kScreen);
    boost::intrusive_ptr<CNullDriver> driver(raw, false);
    EXPECT_EQ(driver->getReferenceCount(), 1);
    EXPECT_STREQ(driver->getName().c_str(), "NullDriver");
    EXPECT_STREQ(driver->getDescription().c_str(), "Not available on this driver.");
    EXPECT_EQ(driver->getDriverType(), EDT_NULL);
    // The whole feature set is compared, so a driver that reports anything besides 2D textures
    // fails here too.
    EXPECT_EQ(driver->getFeatures().to_ulong(), 1ul << EDF_TEXTURE_2D);
    EXPECT_EQ(driver->getOptions(), 0x10u) << "batching stays off";
    EXPECT_NE(driver->getShaderManager(), nullptr);
    EXPECT_EQ(driver->getShaderManager()->getDriver(), driver.get());
    for (void* word : driver->getExposedVideoData().Data) EXPECT_EQ(word, nullptr);

    ASSERT_EQ(driver->getRenderTargetCount(), 1u);
    IFramebuffer* screen = driver->getScreenRenderTarget();
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(dynamic_cast<CNullFramebuffer*>(screen), nullptr);
    EXPECT_EQ(driver->getCurrentRenderTarget(), screen);
    EXPECT_EQ(screen->getSize(), kScreen);
    EXPECT_EQ(screen->getViewport(), R(0, 0, 480, 320));
    EXPECT_EQ(screen->getOrigin(), core::position2di(0, 0));
    EXPECT_EQ(screen->getMargin(), core::dimension2di(0, 0));
    EXPECT_EQ(screen->getVideoDriver(), driver.get());
    // Construction has already made the screen target current and must not leave this flag set
    // behind it.
    EXPECT_EQ(driver->getInternalFlags() & EDIF_BINDING_RENDER_TARGET, 0u);
}

// The parameter manager answers 0xFFFF for a name it does not know. That tells one light from two:
// DynamicLight0 has an id, DynamicLight1 has none.
TEST(NullDriver, SetsUpOneDynamicLightAndTheFogParameters) {
    auto driver = makeDriver();
    EXPECT_EQ(driver->getHardwareLightCount(), 1);
    EXPECT_EQ(driver->getDynamicLightParameterCount(), 1);
    EXPECT_EQ(driver->getStencilBits(), 0);
    CGlobalMaterialParameterManager* globals = driver->getGlobalMaterialParameterManager();
    ASSERT_NE(globals, nullptr);
    EXPECT_EQ(driver->getFirstDynamicLightId(), globals->getParameterID("DynamicLight0"));
    EXPECT_NE(driver->getFirstDynamicLightId(), 0xFFFF);
    EXPECT_EQ(globals->getParameterID("DynamicLight1"), 0xFFFF);
    EXPECT_NE(driver->getSceneAmbientLightId(), 0xFFFF);
    EXPECT_EQ(driver->getFogColorId(3), globals->getParameterID("FogColor3"));
    EXPECT_NE(driver->getDefaultLight(), nullptr);
}

// A driver built from another one borrows that driver's managers. The inner scope destroys the
// sink first, so the checks after it show that the borrowed managers were left alone.
TEST(NullDriver, DriverFromASourceSharesItsManagers) {
    auto source = makeDriver();
    {
        // Built by the constructor and from a source, the sink has no name or description. Its
        // 64x32 size differs from the source's 480x320, so the two screen targets can be told
        // apart.
        boost::intrusive_ptr<CNullDriver> sink(new CNullDriver(source.get(), core::dimension2di(64, 32)), false);
        EXPECT_TRUE(sink->getName().empty());
        EXPECT_TRUE(sink->getDescription().empty());
        EXPECT_EQ(sink->getGlobalMaterialParameterManager(), source->getGlobalMaterialParameterManager());
        EXPECT_EQ(sink->getMaterialRendererManager(), source->getMaterialRendererManager());
        EXPECT_EQ(sink->getTextureManager(), source->getTextureManager());
        EXPECT_EQ(sink->getDefaultLight(), source->getDefaultLight());
        EXPECT_NE(sink->getShaderManager(), source->getShaderManager()) << "each driver owns its shader manager";
        EXPECT_EQ(sink->getInternalFlags() & (EDIF_OWNS_RENDERER_MANAGER | EDIF_OWNS_TEXTURE_MANAGERS), 0u);
        // No global parameters of its own; it finds the source's.
        EXPECT_EQ(sink->getDynamicLightParameterCount(), 0);
        // The count covers lights the sink added itself, which is none, while the id belongs to
        // the light the source put into the shared manager.
        EXPECT_EQ(sink->getFirstDynamicLightId(), source->getFirstDynamicLightId());
        ASSERT_NE(sink->getScreenRenderTarget(), nullptr);
        EXPECT_EQ(sink->getScreenRenderTarget()->getSize(), core::dimension2di(64, 32));
    }
    // The source's managers survive the sink.
    ASSERT_NE(source->getGlobalMaterialParameterManager(), nullptr);
    EXPECT_NE(source->getGlobalMaterialParameterManager()->getParameterID("DynamicLight0"), 0xFFFF);
}

TEST(NullDriver, FrameCountsOnlyInTheStatistics) {
    auto driver = makeDriver();
    EXPECT_TRUE(driver->beginScene());
    EXPECT_EQ(driver->getFrameNumber(), 0u) << "beginScene leaves the frame number alone";
    EXPECT_TRUE(driver->begin2D());
    // begin2D reports success but does not switch the mode, so there is nothing for end2D to
    // switch back.
    EXPECT_EQ(driver->getRenderMode(), ERM_NONE);
    EXPECT_TRUE(driver->end2D());
    EXPECT_EQ(driver->getRenderMode(), ERM_NONE);

    // The first frame closes the statistics window at once: about one frame per second.
    const u32 before = os::Timer::getRealTime();
    EXPECT_TRUE(driver->endScene());
    const CFPSCounter& fps = driver->getFPSCounter();
    EXPECT_EQ(fps.getFPS(), 1);
    // Closing the window restarts it: StartTime moves to a time no earlier than the one read
    // before endScene, and the count returns to 0.
    EXPECT_GE(fps.StartTime, before);
    EXPECT_EQ(fps.FramesCounted, 0u);

    // Later frames within 1.5 s only count.
    for (int i = 0; i < 3; ++i) {
        // The three frames have to finish within the 1.5 s window. None of them closes it, so the
        // rate of 1 from the first frame stays while the count climbs to 3.
        driver->beginScene();
        driver->endScene();
    }
    EXPECT_EQ(fps.FramesCounted, 3u);
    EXPECT_EQ(fps.getFPS(), 1);
    EXPECT_EQ(fps.getPrimitive(), 0u);
    EXPECT_EQ(driver->getDrawCalls(), 0u);
    EXPECT_EQ(driver->getPrimitiveCountDrawn(2), 0u);

    EXPECT_TRUE(driver->swapBuffers(ECB_ALL));
    EXPECT_FALSE(driver->present(0));
}

// The same expectations run on a fresh driver and again after the setters, so a setter that keeps
// its value fails the second pass. The trace text tells which pass a failure belongs to.
TEST(NullDriver, RenderStatesReadBackFixedDefaults) {
    auto driver = makeDriver();
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_FALSE(driver->getBlendEnable());
        EXPECT_EQ(driver->getBlendColor(), SColor());
        EXPECT_EQ(driver->getBlendEquation(), EBE_ADD);
        E_BLEND_FACTOR src, dst;
        driver->getBlendFunc(src, dst);
        EXPECT_EQ(src, EBLF_ONE);
        EXPECT_EQ(dst, EBLF_ZERO);
        bool r = false, g = false, b = false, a = false;
        driver->getColorMask(r, g, b, a);
        EXPECT_TRUE(r && g && b && a);
        EXPECT_EQ(driver->getClearColor(), SColor());
        EXPECT_FALSE(driver->getCullEnable());
        EXPECT_EQ(driver->getCullFace(), ECULL_BACK);
        EXPECT_EQ(driver->getFrontFace(), EFF_COUNTERCLOCKWISE);
        EXPECT_FALSE(driver->getDepthTestEnable());
        EXPECT_EQ(driver->getDepthFunc(), ECMP_LESS);
        EXPECT_TRUE(driver->getDepthWriteMask());
        EXPECT_EQ(driver->getClearDepth(), 0.0f);
        // -1 is not an expected answer, so an output that the getter leaves unwritten shows up.
        f32 zNear = -1, zFar = -1;
        driver->getDepthRange(zNear, zFar);
        EXPECT_EQ(zNear, 0.0f);
        EXPECT_EQ(zFar, 1.0f);
        EXPECT_FALSE(driver->getDitherEnable());
        EXPECT_EQ(driver->getLineWidth(), 1.0f);
        EXPECT_EQ(driver->getPointSize(), 1.0f);
        EXPECT_EQ(driver->getFillMode(), EFILL_FILL);
        EXPECT_EQ(driver->getShadeMode(), 0u);
        EXPECT_FALSE(driver->getPolygonOffsetFillEnable());
        EXPECT_FALSE(driver->getPolygonOffsetLineEnable());
        EXPECT_FALSE(driver->getPolygonOffsetPointEnable());
        f32 factor = -1, units = -1;
        driver->getPolygonOffset(factor, units);
        EXPECT_EQ(factor, 0.0f);
        EXPECT_EQ(units, 1.0f);
        EXPECT_FALSE(driver->getSampleAlphaToCoverageEnable());
        EXPECT_FALSE(driver->getSampleCoverageEnable());
        EXPECT_FALSE(driver->getSampleCoverageInvert());
        EXPECT_EQ(driver->getSampleCoverageValue(), 0.0f);
        EXPECT_FALSE(driver->getScissorTestEnable());
        EXPECT_FALSE(driver->getStencilTestEnable());
        EXPECT_EQ(driver->getStencilFunc(), ECMP_ALWAYS);
        EXPECT_EQ(driver->getStencilRef(), 0);
        EXPECT_EQ(driver->getStencilFuncMask(), 0xFF);
        EXPECT_EQ(driver->getStencilFailOp(), ESO_KEEP);
        EXPECT_EQ(driver->getStencilDepthFailOp(), ESO_KEEP);
        EXPECT_EQ(driver->getStencilPassOp(), ESO_KEEP);
        EXPECT_EQ(driver->getStencilWriteMask(), 0xFF);
        EXPECT_EQ(driver->getClearStencil(), 0);
    };
    check("fresh");

    // The arguments are chosen against the defaults above, for example ECMP_GREATER against
    // ECMP_LESS and a depth range of 0.5 to 0.6 against 0 to 1, so that a stored value is noticed.
    driver->setBlendEnable(true);
    driver->setBlendColor(SColor(1, 2, 3, 4));
    driver->setBlendEquation(static_cast<E_BLEND_EQUATION>(1));
    driver->setBlendFunc(EBLF_ZERO, EBLF_ONE);
    driver->setColorMask(false, false, false, false);
    driver->setClearColor(SColor(9, 9, 9, 9));
    driver->setCullEnable(true);
    driver->setCullFace(ECULL_FRONT);
    driver->setFrontFace(EFF_CLOCKWISE);
    driver->setDepthTestEnable(true);
    driver->setDepthFunc(ECMP_GREATER);
    driver->setDepthWriteMask(false);
    driver->setClearDepth(1.0f);
    driver->setDepthRange(0.5f, 0.6f);
    driver->setDitherEnable(true);
    driver->setLineWidth(4.0f);
    driver->setPointSize(4.0f);
    driver->setFillMode(EFILL_LINE);
    driver->setShadeMode(1);
    driver->setPolygonOffsetFillEnable(true);
    driver->setPolygonOffsetLineEnable(true);
    driver->setPolygonOffsetPointEnable(true);
    driver->setPolygonOffset(2.0f, 3.0f);
    driver->setSampleAlphaToCoverageEnable(true);
    driver->setSampleCoverageEnable(true);
    driver->setSampleCoverageInvert(true);
    driver->setSampleCoverageValue(0.5f);
    driver->setScissorTestEnable(true);
    driver->setScissorRect(R(1, 1, 2, 2));
    driver->setStencilTestEnable(true);
    driver->setStencilFunc(ECMP_NEVER);
    driver->setStencilRef(3);
    driver->setStencilFuncMask(1);
    driver->setStencilFailOp(ESO_ZERO);
    driver->setStencilDepthFailOp(ESO_ZERO);
    driver->setStencilPassOp(ESO_ZERO);
    driver->setStencilWriteMask(1);
    driver->setClearStencil(7);
    check("after every setter");
    // The rectangle is checked apart because it has no fixed default: R(1, 1, 2, 2) is dropped,
    // and the answer is the viewport of the current target, here the full screen.
    EXPECT_EQ(driver->getScissorRect(), R(0, 0, 480, 320));
}

TEST(NullDriver, ScissorRectFollowsTheCurrentRenderTarget) {
    auto driver = makeDriver();
    IFramebuffer* screen = driver->getScreenRenderTarget();
    screen->setViewport(R(10, 20, 200, 100));
    EXPECT_EQ(driver->getScissorRect(), R(10, 20, 200, 100));

    boost::intrusive_ptr<IRenderTarget> off(new CNullFramebuffer(driver.get(), core::dimension2di(64, 64)), false);
    off->setViewport(R(0, 0, 32, 16));
    driver->pushRenderTarget(off);
    EXPECT_EQ(driver->getRenderTargetCount(), 2u);
    EXPECT_EQ(driver->getScissorRect(), R(0, 0, 32, 16));
    off->setViewport(R(4, 4, 100, 100));
    // The requested viewport reaches to 100 but the target ends at 64, so the far corner is
    // clipped to (64, 64) while the near corner stays at (4, 4).
    EXPECT_EQ(driver->getScissorRect(), R(4, 4, 64, 64));

    EXPECT_EQ(driver->popRenderTarget(), off);
    EXPECT_EQ(driver->getScissorRect(), R(10, 20, 200, 100));
    // The screen target stays.
    EXPECT_EQ(driver->popRenderTarget().get(), screen);
    // Popping the last target returns it but leaves it in place, so the driver still has a current
    // target.
    EXPECT_EQ(driver->getRenderTargetCount(), 1u);
}

// The framebuffer pointer is fetched once and read after both changes: resizing updates the
// existing screen target and resets its viewport to the full new area.
TEST(NullDriver, ScreenTargetFollowsResizeAndOrientation) {
    auto driver = makeDriver();
    IFramebuffer* screen = driver->getScreenRenderTarget();
    driver->resizeScreenRenderTarget(core::dimension2di(1024, 768));
    EXPECT_EQ(screen->getSize(), core::dimension2di(1024, 768));
    EXPECT_EQ(screen->getViewport(), R(0, 0, 1024, 768));
    driver->setScreenOrientation(1);
    // Orientation 1 swaps the sides, and the viewport behind the scissor rectangle changes with
    // them.
    EXPECT_EQ(screen->getSize(), core::dimension2di(768, 1024));
    EXPECT_EQ(driver->getScissorRect(), R(0, 0, 768, 1024));
}

// A matrix carries a flag saying that it is known to be the identity, apart from its 16 values.
// Both have to pass through setTransform and getTransform unchanged.
TEST(NullDriver, TransformsKeepTheirIdentityFlag) {
    auto driver = makeDriver();
    for (u32 s = 0; s < ETS_COUNT; ++s) {
        const core::matrix4& m = driver->getTransform(static_cast<E_TRANSFORMATION_STATE>(s));
        EXPECT_TRUE(m.getDefinitelyIdentityMatrix()) << s;
        EXPECT_EQ(m, core::kIdentityMatrix) << s;
    }

    core::matrix4 projection;
    for (u32 i = 0; i < 16; ++i) projection[i] = static_cast<f32>(i + 1);
    // Cleared by hand so that the flag does not depend on what element writes do to it. Left set
    // on the values 1 to 16, it would call this matrix an identity.
    projection.setDefinitelyIdentityMatrix(false);
    driver->setTransform(ETS_PROJECTION, projection);
    const core::matrix4& got = driver->getTransform(ETS_PROJECTION);
    EXPECT_EQ(got, projection);
    EXPECT_FALSE(got.getDefinitelyIdentityMatrix());
    EXPECT_TRUE(driver->getTransform(ETS_VIEW).getDefinitelyIdentityMatrix());

    // An identity marked as such stays marked.
    driver->setTransform(ETS_PROJECTION, core::kIdentityMatrix);
    EXPECT_TRUE(driver->getTransform(ETS_PROJECTION).getDefinitelyIdentityMatrix());

    // States the OpenGL ES drivers add do not exist here.
    driver->setTransform(static_cast<E_TRANSFORMATION_STATE>(4), projection);
    // Index 4 lies past the states this driver has: the write is ignored and the read falls back
    // to the identity. The world transform is checked as well, to show the write did not land
    // there.
    EXPECT_EQ(driver->getTransform(static_cast<E_TRANSFORMATION_STATE>(4)), core::kIdentityMatrix);
    EXPECT_EQ(driver->getTransform(ETS_WORLD), core::kIdentityMatrix);
}

TEST(NullDriver, BuffersAreClientCopiesOnly) {
    auto driver = makeDriver();
    // The last argument of createBuffer, true, hands this block over to the buffer, so it comes
    // from IBuffer's own allocator and must not be freed by the test.
    u8* data = static_cast<u8*>(IBuffer::allocateClientData(64));
    for (u32 i = 0; i < 64; ++i) data[i] = static_cast<u8>(i);
    boost::intrusive_ptr<IBuffer> buffer;
    driver->createBuffer(buffer, EBT_INDEX, EBU_STATIC, 64, data, true);
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(dynamic_cast<CNullBuffer*>(buffer.get()), nullptr);
    EXPECT_EQ(buffer->getReferenceCount(), 1);
    EXPECT_EQ(buffer->getType(), EBT_INDEX);
    EXPECT_EQ(buffer->getUsage(), EBU_STATIC);
    EXPECT_EQ(buffer->getSize(), 64u);
    EXPECT_EQ(buffer->getData(), data);
    EXPECT_EQ(buffer->getFlags(), EBF_OWNS_DATA | EBF_DIRTY);

    // Committing makes no platform storage: every mapping is of the client copy.
    buffer->commit(true);
    // Nothing was uploaded, so the commit has to leave EBF_DIRTY set and the client block in
    // place.
    EXPECT_EQ(buffer->getFlags(), EBF_OWNS_DATA | EBF_DIRTY);
    EXPECT_EQ(buffer->getData(), data);
    // Walks the access modes by value, which assumes that the enumerators in this range follow one
    // another. Each mapping is closed before the next one is opened.
    for (u8 access = EBMA_WRITE; access <= EBMA_READ_WRITE_CLIENT; ++access) {
        EXPECT_EQ(buffer->map(static_cast<E_BUFFER_MAP_ACCESS>(access)), data) << int(access);
        buffer->unmap();
    }
    EXPECT_EQ(buffer->mapConst(EBMA_READ_CLIENT), data);
    buffer->unmap();
    // mapImpl is the platform side of a mapping and has nothing to offer here. map succeeded on
    // the same buffer because it returns the client block instead.
    EXPECT_EQ(buffer->mapImpl(EBMA_READ), nullptr);
    EXPECT_EQ(buffer->getMappedPointer(), nullptr);

    // Without client data there is nothing to map.
    boost::intrusive_ptr<IBuffer> empty;
    driver->createBuffer(empty, EBT_VERTEX, EBU_DYNAMIC, 32, nullptr, false);
    EXPECT_EQ(empty->map(EBMA_WRITE_CLIENT), nullptr);
    // A failed map leaves the buffer unmapped, so no unmap is due after it.
    EXPECT_EQ(empty->getMapState(), 0);
}

// A clone copies no bytes: it points at the data of the buffer it came from and has to keep that
// data valid for as long as it lives.
TEST(NullDriver, BufferCloneSharesTheClientCopyAndOutlivesItsSource) {
    auto driver = makeDriver();
    u8* data = static_cast<u8*>(IBuffer::allocateClientData(16));
    for (u32 i = 0; i < 16; ++i) data[i] = static_cast<u8>(0xA0 + i);
    boost::intrusive_ptr<IBuffer> source;
    driver->createBuffer(source, EBT_VERTEX, EBU_CLIENT_ONLY, 16, data, true);

    boost::intrusive_ptr<IBuffer> copy = source->clone();
    // Cloning the clone checks that chains are flattened: both copies name the first buffer as
    // their source, not the one in between.
    boost::intrusive_ptr<IBuffer> copyOfCopy = copy->clone();
    for (const auto& c : {copy, copyOfCopy}) {
        ASSERT_NE(dynamic_cast<CNullBuffer*>(c.get()), nullptr);
        EXPECT_EQ(c->getData(), data);
        EXPECT_EQ(c->getSize(), 16u);
        EXPECT_EQ(c->getType(), EBT_VERTEX);
        EXPECT_EQ(c->getUsage(), EBU_CLIENT_ONLY);
        EXPECT_FALSE(c->hasFlags(EBF_OWNS_DATA));
        EXPECT_EQ(static_cast<CNullBuffer*>(c.get())->getCloneSource(), source.get());
    }

    // The owner of the block is released first, then the middle clone. The read below is valid
    // only if the last clone still keeps the first buffer's data alive.
    source = nullptr;
    copy = nullptr;
    const u8* read = static_cast<const u8*>(copyOfCopy->mapConst(EBMA_READ));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read[15], 0xAF);
    copyOfCopy->unmap();
}

TEST(NullDriver, TexturesAreValidatedAgainstTheTwoDimensionalFeatureOnly) {
    // The logger is in place before the driver is made, so the count of exactly one line below
    // also shows that creating the driver logged nothing.
    qxtest::RecordingLogger log;
    auto driver = makeDriver();
    STextureDesc desc;
    desc.Type = ETT_3D;
    desc.Format = EPF_R8G8B8A8;
    desc.Width = desc.Height = desc.Depth = 64;
    EXPECT_EQ(driver->addTexture("volume", desc), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "adding texture volume: 3D type not supported");
    EXPECT_EQ(log.lines()[0].level, 3);

    desc.Type = ETT_2D;
    desc.Depth = 1;
    desc.Height = 32;
    EXPECT_EQ(driver->addTexture("wide", desc), nullptr);
    EXPECT_TRUE(log.contains("adding texture wide: non square dimension not supported (provided: 64x32x1)"));

    desc.Height = 64;
    desc.HasMipMaps = true;
    boost::intrusive_ptr<ITexture> texture = driver->addTexture("sky", desc);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(dynamic_cast<CNullTexture*>(texture.get()), nullptr);
    EXPECT_EQ(texture->getReferenceCount(), 1);
    EXPECT_STREQ(texture->getName().c_str(), "sky");
    EXPECT_EQ(texture->getDriver(), driver.get());
    // The sides 64, 32, 16, 8, 4, 2 and 1 make seven levels.
    EXPECT_EQ(texture->getLevelCount(), 7u);
    EXPECT_EQ(texture->getPixelFormat(), EPF_R8G8B8A8);
}

// Binding normally uploads pending data. This driver marks the data bits as handled, yet keeps the
// client copy and does not count the texture as committed.
TEST(NullDriver, TextureBindClearsTheDataBitsWithoutCommitting) {
    auto driver = makeDriver();
    STextureDesc desc;
    desc.Format = EPF_L8;
    desc.Width = desc.Height = 8;
    desc.HasMipMaps = true;
    boost::intrusive_ptr<ITexture> texture = driver->addTexture("t", desc);
    ASSERT_NE(texture, nullptr);

    u8* level1 = static_cast<u8*>(texture->map(EBMA_WRITE_CLIENT, 0, 1));
    ASSERT_NE(level1, nullptr);
    // Levels lie one after another in the client block. At one byte per pixel level 0 takes 8 * 8
    // = 64 bytes, so level 1 starts at offset 64 and its 4 * 4 pixels end at index 15.
    EXPECT_EQ(level1, static_cast<u8*>(texture->getClientData()) + 64);
    level1[15] = 0x5A;
    texture->unmap();

    texture->bind(true);
    EXPECT_EQ(texture->getDirtyBits() & (ETDB_DATA | ETDB_MIPMAPS_GENERATED), 0);
    EXPECT_EQ(texture->getDirtyBits() & ETDB_SAMPLER_MASK, ETDB_SAMPLER_MASK) << "sampler state untouched";
    EXPECT_FALSE(texture->hasFlags(ETXF_COMMITTED));
    // The levels stay listed as dirty, since clearing the texture's data bits is not an upload.
    EXPECT_TRUE(texture->hasDirtyLevels());
    ASSERT_NE(texture->getClientData(), nullptr) << "nothing uploaded, nothing discarded";
    EXPECT_FALSE(texture->bindImpl(false));

    // Nothing to generate or map through a platform.
    EXPECT_FALSE(texture->regenerateMipmapLevels()) << "no EDF_MIPMAP_GENERATION";
    EXPECT_EQ(texture->mapImpl(EBMA_WRITE, 0, 0), nullptr);
    EXPECT_EQ(texture->getMappedDataImpl(1, 0, 0), nullptr);
}

// These factories answer with null, so a caller has to check the result. The screen target made
// during construction exists all the same, although createScreenRenderTarget gives nothing.
TEST(NullDriver, RenderTargetFactoriesAndDrawsProduceNothing) {
    auto driver = makeDriver();
    EXPECT_EQ(driver->createScreenRenderTarget(kScreen, 0), nullptr);
    EXPECT_EQ(driver->createRenderBuffer(EPF_DEPTH16, kScreen), nullptr);
    EXPECT_EQ(driver->createTextureRenderTarget(nullptr, 0), nullptr);
    EXPECT_EQ(driver->createRenderTarget(), nullptr);
    EXPECT_EQ(driver->createScreenShot(), nullptr);
    EXPECT_EQ(driver->getReservedLimit(), 0xFFFFFFFFu);
    EXPECT_EQ(driver->getReservedCount(), 0u);
    EXPECT_EQ(driver->getReservedLimit2(), 5u);
    EXPECT_EQ(driver->getReservedCount2(), 0u);
    EXPECT_EQ(driver->getMaxUserClipPlanes(), 0u);

    const SColor colors[4];
    driver->draw2DImage(R(0, 0, 10, 10), R(0, 0, 1, 1), colors, nullptr);
    driver->clearBuffers(ECB_ALL);
    driver->restoreState();
    driver->setViewport(R(0, 0, 1, 1));
    driver->reservedNoOp1();
    driver->reservedNoOp2();
    driver->reservedNoOp3();
    EXPECT_EQ(driver->getDrawCallCount(), 0u);
    EXPECT_EQ(driver->getDrawCall2DCount(), 0u);
    EXPECT_EQ(driver->getPrimitivesDrawn(), 0u);
    EXPECT_EQ(driver->getRenderMode(), ERM_NONE);
}

// A null driver that lets the test set the current and committed material.
class CPeekableNullDriver : public CNullDriver {
public:
    // Built without a source, so it needs no second driver. The using declarations below widen the
    // access of inherited members and add no state.
    CPeekableNullDriver() : CNullDriver(nullptr, kScreen) {}
    using IVideoDriver::m_committedMaterial;
    using IVideoDriver::m_committedTechnique;
    using IVideoDriver::m_currentMaterial;
    using IVideoDriver::m_currentTechnique;
};

// A driver remembers the current and the committed material separately. One release has to clear
// both, or a pointer to a dead material would stay behind.
TEST(NullDriver, ForgetsAReleasedMaterialLikeEveryDriver) {
    boost::intrusive_ptr<CPeekableNullDriver> driver(new CPeekableNullDriver, false);
    // Only the identity of the material matters here; it is never read.
    alignas(16) static u8 storage[16];
    auto* material = reinterpret_cast<CMaterial*>(storage);
    driver->m_currentMaterial = material;
    driver->m_committedMaterial = material;
    // Technique 1 is an ordinary value, so the reset to 255, which stands for no technique, is
    // visible in both places.
    driver->m_currentTechnique = 1;
    driver->m_committedTechnique = 1;
    driver->onMaterialReleased(material);
    EXPECT_EQ(driver->getCurrentMaterial(), nullptr);
    EXPECT_EQ(driver->getCommittedMaterial(), nullptr);
    EXPECT_EQ(driver->getCurrentTechnique(), 255);
    EXPECT_EQ(driver->getCommittedTechnique(), 255);
}

} // namespace

}  // namespace null_driver_test
