/*
 * These tests create the driver on a Mesa context and check what initialisation finds out and
 * leaves behind: version, name, features, format table, entry points and the first OpenGL state.
 * Where a case depends on the hardware, string overrides replace the version, renderer or
 * extension string that the driver reads, so one machine can pose as many. Each makeDriver call
 * runs the whole initialisation again, and the overrides must be filled in before it. The last two
 * tests create drivers directly, without the fixture's helper, and therefore release them
 * themselves.
 */
#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "video/IFramebuffer.h"

#include <cstdio>

namespace gles2test {
// Everything below stays inside this file when unity builds join test files.
namespace gles2_driver_init_test {
namespace {

// Makes no driver in advance, because many tests must set overrides first and some expect the
// creation to fail.
class GLES2DriverInit : public GLES2Fixture {};

TEST_F(GLES2DriverInit, InitialisesOnMesaWithTheCapabilitiesOfAnES2Context) {
    ASSERT_TRUE(makeDriver());
    EXPECT_EQ(Driver->getDriverType(), EDT_OGLES2);
    // "OpenGL ES 2.0 Mesa ..." (3.x where the override was not in force when Mesa loaded).
    const char* version = reinterpret_cast<const char*>(Real.GetString(GL_VERSION));
    unsigned major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(version, "OpenGL ES %u.%u", &major, &minor), 2) << version;
    // The version is packed as major x 100 + minor, so 2.0 becomes 200 and 3.1 becomes 301.
    EXPECT_EQ(Driver->getGLVersion(), major * 100 + minor);
    EXPECT_GE(Driver->getGLSLVersion(), 100u);
    // The version string holds "OpenGL " already, so it is the name as it stands.
    EXPECT_STREQ(Driver->getName().c_str(), version);
    EXPECT_TRUE(Log.contains("    OpenGL|ES driver version is 1.1 or better."));
    EXPECT_TRUE(Log.contains("Available OpenGL extensions:"));
    EXPECT_TRUE(Log.contains("Driver informations:"));
    EXPECT_TRUE(Log.contains("    Vendor "));
    // The description is the plain vendor string, while the name checked above comes from the
    // version string.
    EXPECT_STREQ(Driver->getDescription().c_str(), reinterpret_cast<const char*>(Real.GetString(GL_VENDOR)));

    // Mesa reports at least 8 units: capped at 4.
    EXPECT_EQ(Driver->getTextureUnitCount(), 4u);
    for (E_DRIVER_FEATURE f : {EDF_TEXTURE, EDF_MULTITEXTURE, EDF_MIPMAP_GENERATION, EDF_RENDER_TARGETS,
                               EDF_STENCIL_BUFFER, EDF_TEXTURE_NON_SQUARE, EDF_TEXTURE_2D, EDF_TEXTURE_CUBE,
                               EDF_BLEND_EQUATION, EDF_BLEND_SEPARATE, EDF_TEXTURE_COMMIT_BY_DRAW})
        EXPECT_TRUE(Driver->queryFeature(f)) << f;
    for (E_DRIVER_FEATURE f : {EDF_TEXTURE_EARLY_COMMIT, EDF_TEXTURE_EARLY_COMMIT_UNIFORM_PITCH, EDF_POINT_SPRITES})
        EXPECT_FALSE(Driver->queryFeature(f)) << f;
    EXPECT_TRUE(Driver->getFeatures().test(12));
    EXPECT_TRUE(Driver->getFeatures().test(21));
    EXPECT_EQ(Driver->getMaxColorAttachments(), 1u);
    EXPECT_EQ(Driver->getMaxUserClipPlanes(), 6u);
    EXPECT_EQ(Driver->getReservedLimit2(), 10u);
    EXPECT_GE(Driver->getMaxVertexAttributes(), 8u);
    EXPECT_EQ(Driver->getStencilBits(), 8u);
    EXPECT_EQ(Driver->getHardwareLightCount(), 8u);
    EXPECT_EQ(Driver->getDynamicLightParameterCount(), 8u);

    // The screen framebuffer is the bottom of the stack, 3D mode, immediate buffers made.
    ASSERT_EQ(Driver->getRenderTargetCount(), 1u);
    ASSERT_NE(Driver->getScreenRenderTarget(), nullptr);
    EXPECT_EQ(Driver->getScreenRenderTarget()->getSize(), core::dimension2di(Width, Height));
    EXPECT_EQ(Driver->getRenderMode(), ERM_3D);
    EXPECT_TRUE(Driver->getImmediateStreams(2));
    EXPECT_EQ(Driver->getAppendBufferCount(), 2u);
    EXPECT_TRUE(Driver->getOption(EDO_FORCE_COMMIT_TEXTURE));

    // Unpack alignment 1 went out and the cache records it.
    const auto stores = Recorder->callsNamed("glPixelStorei");
    // The record covers the entire initialisation, so exactly one call means the alignment is set
    // once and not repeated.
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0].args[0], GL_UNPACK_ALIGNMENT);
    EXPECT_EQ(stores[0].args[1], 1);
    EXPECT_EQ(Driver->getUnpackAlignment(), 1u);
}

TEST_F(GLES2DriverInit, RestoredStateMatchesTheCacheAfterInit) {
    ASSERT_TRUE(makeDriver());
    GLint value = 0;
    Real.GetIntegerv(GL_DEPTH_FUNC, &value);
    // OpenGL itself starts with GL_LESS, dithering on, the depth test off and a clear alpha of 0.
    // The values expected here all differ from those, so they can only come from the driver
    // sending its state.
    EXPECT_EQ(value, GL_LEQUAL);
    EXPECT_FALSE(Real.IsEnabled(GL_DITHER));
    EXPECT_TRUE(Real.IsEnabled(GL_DEPTH_TEST));
    GLfloat clear[4] = {};
    Real.GetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[3], 1.0f);
    GLint viewport[4] = {};
    Real.GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], Width);
    EXPECT_EQ(viewport[3], Height);
    // The init cleared the colour buffer to the opaque black clear colour.
    EXPECT_TRUE(pixelNear(pixel(3, 3), {0, 0, 0, 255}));
}

// Version strings come in several shapes. The number is taken from the first digits wherever they
// stand, and \"OpenGL \" is put in front of the name only if the string lacks it. \"OpenGL ES 2\"
// has no minor part and counts as 2.0, or 200; the two bytes above 127 in the third case must pass
// through unchanged.
TEST_F(GLES2DriverInit, VersionStringsGiveVersionNumberAndName) {
    struct Case {
        const char* version;
        u32 number;
        const char* name;
        bool warning;
    } cases[] = {
        {"OpenGL ES 2.0 Mesa 23.1 (build 7)", 200, "OpenGL ES 2.0 Mesa 23.1 (build 7)", false},
        {"2.1 Vendor build", 201, "OpenGL 2.1 Vendor build", false},
        {"ES \xC3\xA9 3.0", 300, "OpenGL ES \xC3\xA9 3.0", false},
        {"OpenGL ES 2", 200, "OpenGL ES 2", false},
    };
    for (const Case& c : cases) {
        // The overrides and the log are fresh for every case, so a line logged for one version
        // cannot satisfy the next.
        SStringOverrides overrides;
        overrides.setVersion(c.version);
        Log.clear();
        ASSERT_TRUE(makeDriver({Width, Height}, &overrides)) << c.version;
        EXPECT_EQ(Driver->getGLVersion(), c.number) << c.version;
        EXPECT_STREQ(Driver->getName().c_str(), c.name);
        bool found = false;
        // The log keeps the fixed text and the variable part apart, so the name is looked for in
        // the hint and not in the text.
        for (const auto& line : Log.lines())
            if (line.text == "    Driver " && line.hint == c.name) found = true;
        EXPECT_TRUE(found) << c.version;
    }
}

TEST_F(GLES2DriverInit, VersionBelowTwoFailsCreationAfterTheWarning) {
    SStringOverrides overrides;
    overrides.setVersion("OpenGL ES-CM 1.0");
    // Creation gives null here, so the log is all that remains to show how far the initialisation
    // got.
    EXPECT_EQ(makeDriver({Width, Height}, &overrides), nullptr);
    EXPECT_TRUE(Log.contains("    Warning: OpenGL|ES driver version is not 1.1 or better."));
    // The GLSL check refused before the extensions were read.
    EXPECT_FALSE(Log.contains("Available OpenGL extensions:"));

    // 1.1 is enough for the version message but not for this driver, which needs shaders. The log
    // reports success and creation still fails.
    overrides.setVersion("OpenGL ES-CM 1.1");
    Log.clear();
    EXPECT_EQ(makeDriver({Width, Height}, &overrides), nullptr);
    EXPECT_TRUE(Log.contains("    OpenGL|ES driver version is 1.1 or better."));
}

// The cases show the rule: the renderer has to be an MBX, and the build number is read from
// parentheses in the version string. 48 is old and 49 is not; \"build 12\" without parentheses
// gives no number and does not count as old, and an SGX is not marked however low its build.
TEST_F(GLES2DriverInit, PowerVRMBXBelowBuild49IsMarkedOld) {
    struct Case {
        const char* renderer;
        const char* version;
        bool old;
    } cases[] = {
        {"PowerVR MBX", "OpenGL ES 2.0 (48 build)", true},
        {"PowerVR MBX Lite", "OpenGL ES 2.0 IMGSGX (12) (48)", true},
        {"PowerVR MBX", "OpenGL ES 2.0 (49 build)", false},
        {"PowerVR MBX", "OpenGL ES 2.0 build 12", false},
        {"PowerVR SGX", "OpenGL ES 2.0 (12)", false},
    };
    for (const Case& c : cases) {
        SStringOverrides overrides;
        overrides.setRenderer(c.renderer);
        overrides.setVersion(c.version);
        ASSERT_TRUE(makeDriver({Width, Height}, &overrides));
        EXPECT_EQ(Driver->isOldPowerVRMBX(), c.old) << c.renderer << " / " << c.version;
    }
}

TEST_F(GLES2DriverInit, FormatTableFollowsTheExtensions) {
    SStringOverrides overrides;
    // The list replaces the one Mesa reports, so formats that Mesa does support are treated as
    // absent.
    overrides.setExtensions("GL_OES_mapbuffer GL_OES_depth_texture");
    ASSERT_TRUE(makeDriver({Width, Height}, &overrides));
    // Without GL_OES_rgb8_rgba8 and GL_ARM_rgba8 there are no 8-bit render targets.
    EXPECT_EQ(Driver->getFormatInfo(EPF_L8).RenderTargetFormat, EPF_R5G6B5);
    EXPECT_EQ(Driver->getFormatInfo(EPF_R8G8B8A8).RenderBufferFormat, 0u);
    // With no 8-bit targets, rendering falls back to 16-bit formats: one with four bits per
    // channel where alpha is needed, R5G6B5 for L8, which has none.
    EXPECT_EQ(Driver->getFormatInfo(EPF_R8G8B8A8).RenderTargetFormat, EPF_R4G4B4A4);
    // Without a BGRA extension such textures are stored as RGBA, and the entry keeps no internal
    // format of its own.
    EXPECT_EQ(Driver->getFormatInfo(EPF_B8G8R8A8).TextureFormat, EPF_R8G8B8A8);
    EXPECT_EQ(Driver->getFormatInfo(EPF_B8G8R8A8).InternalFormat, 0u);
    EXPECT_EQ(Driver->getFormatInfo(EPF_COMPRESSED_RGB_PVRTC_4BPP).TextureFormat, EPF_R8G8B8A8);
    EXPECT_EQ(Driver->getFormatInfo(EPF_DEPTH16).TextureFormat, EPF_DEPTH16);
    // A format that cannot be rendered to is replaced by a lesser one where that exists, here
    // 24-bit depth by 16-bit. Combined depth and stencil has no such substitute in this list and
    // gives EPF_UNKNOWN.
    EXPECT_EQ(Driver->getFormatInfo(EPF_DEPTH24).RenderTargetFormat, EPF_DEPTH16);
    EXPECT_EQ(Driver->getFormatInfo(EPF_DEPTH24_STENCIL8).RenderTargetFormat, EPF_UNKNOWN);
    EXPECT_EQ(Driver->getFormatInfo(EPF_STENCIL1).RenderTargetFormat, EPF_UNKNOWN);
    EXPECT_EQ(Driver->getFormatInfo(EPF_STENCIL8).RenderBufferFormat, static_cast<u32>(GL_STENCIL_INDEX8));
    EXPECT_FALSE(Driver->queryFeature(EDF_TEXTURE_NPOT));
    EXPECT_FALSE(Driver->queryFeature(EDF_TEXTURE_3D));

    // The second list turns the picture round: it brings 8-bit targets, BGRA, packed depth and
    // stencil and 24-bit depth, but leaves out depth textures.
    overrides.setExtensions("GL_IMG_texture_format_BGRA8888 GL_OES_rgb8_rgba8 GL_OES_stencil4 GL_OES_stencil8 "
                            "GL_OES_texture_npot GL_OES_texture_3D GL_OES_packed_depth_stencil GL_OES_depth24");
    ASSERT_TRUE(makeDriver({Width, Height}, &overrides));
    // The IMG extension counts as the APPLE one: native BGRA textures with internal format RGBA.
    const SGLFormatInfo& bgra = Driver->getFormatInfo(EPF_B8G8R8A8);
    EXPECT_EQ(bgra.TextureFormat, EPF_B8G8R8A8);
    EXPECT_EQ(bgra.InternalFormat, static_cast<u32>(GL_RGBA));
    EXPECT_EQ(bgra.Format, static_cast<u32>(GL_BGRA_EXT));
    EXPECT_EQ(bgra.Type, static_cast<u32>(GL_UNSIGNED_BYTE));
    EXPECT_EQ(Driver->getFormatInfo(EPF_L8).RenderTargetFormat, EPF_R8G8B8A8);
    EXPECT_EQ(Driver->getFormatInfo(EPF_R8G8B8).RenderBufferFormat, static_cast<u32>(GL_RGB8_OES));
    EXPECT_EQ(Driver->getFormatInfo(EPF_R8G8B8A8).RenderBufferFormat, static_cast<u32>(GL_RGBA8_OES));
    // One stencil bit is served by the next larger format on offer, which is 4 bits because
    // GL_OES_stencil4 is listed.
    EXPECT_EQ(Driver->getFormatInfo(EPF_STENCIL1).RenderTargetFormat, EPF_STENCIL4);
    EXPECT_EQ(Driver->getFormatInfo(EPF_STENCIL4).RenderBufferFormat, static_cast<u32>(GL_STENCIL_INDEX4_OES));
    EXPECT_EQ(Driver->getFormatInfo(EPF_DEPTH24_STENCIL8).RenderTargetFormat, EPF_DEPTH24_STENCIL8);
    EXPECT_EQ(Driver->getFormatInfo(EPF_DEPTH24).RenderTargetFormat, EPF_DEPTH24);
    // GL_OES_depth_texture is missing from this list, so 16-bit depth can no longer be a texture,
    // although it could under the first list.
    EXPECT_EQ(Driver->getFormatInfo(EPF_DEPTH16).TextureFormat, EPF_UNKNOWN);
    EXPECT_TRUE(Driver->queryFeature(EDF_TEXTURE_NPOT));
    EXPECT_TRUE(Driver->queryFeature(EDF_TEXTURE_3D));
}

TEST_F(GLES2DriverInit, ExtensionEntryPointsExistOnlyWhenListed) {
    ASSERT_TRUE(makeDriver());
    // Mesa lists GL_OES_mapbuffer: loaded through the proc-address query.
    ASSERT_TRUE(Driver->queryExtension(EGLX_OES_mapbuffer));
    EXPECT_NE(Driver->getGL().MapBufferOES, nullptr);
    EXPECT_NE(Driver->getGL().UnmapBufferOES, nullptr);

    SStringOverrides overrides;
    // Mesa would still hand out these functions by name. The pointers have to stay null because
    // the extension string, not the lookup, decides.
    overrides.setExtensions("GL_OES_rgb8_rgba8");
    ASSERT_TRUE(makeDriver({Width, Height}, &overrides));
    EXPECT_FALSE(Driver->queryExtension(EGLX_OES_mapbuffer));
    EXPECT_EQ(Driver->getGL().MapBufferOES, nullptr);
    EXPECT_EQ(Driver->getGL().UnmapBufferOES, nullptr);
    EXPECT_EQ(Driver->getGL().TexImage3DOES, nullptr);

    // Mapping a committed buffer for writing then falls back to the client copy.
    u8 bytes[16] = {1, 2, 3};
    void* data = IBuffer::allocateClientData(sizeof(bytes));
    std::memcpy(data, bytes, sizeof(bytes));
    boost::intrusive_ptr<IBuffer> buffer;
    Driver->createBuffer(buffer, EBT_VERTEX, EBU_STATIC, sizeof(bytes), data, true);
    // Committing with false keeps the client copy, which the mapping below falls back to. With
    // true there would be no copy left to return.
    buffer->commit(false);
    ASSERT_TRUE(buffer->hasFlags(EBF_COMMITTED));
    Recorder->clear();
    void* mapped = buffer->map(EBMA_WRITE);
    // The caller gets the client copy itself, so the platform-mapped flag stays clear and OpenGL
    // is not asked to map anything.
    EXPECT_EQ(mapped, buffer->getData());
    EXPECT_FALSE(buffer->hasFlags(EBF_PLATFORM_MAPPED));
    EXPECT_EQ(Recorder->count("glMapBufferOES"), 0u);
    buffer->unmap();
}

TEST_F(GLES2DriverInit, PublicCreationMakesTheDriverOnTheContext) {
    // The function returns a plain pointer with a reference that belongs to the caller, hence the
    // drop at the end.
    IVideoDriver* driver = createOpenGLES2Driver(nullptr, core::dimension2di(Width, Height), Context.get());
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->getDriverType(), EDT_OGLES2);
    driver->setClearColor(SColor(0, 255, 0, 255));
    // present swaps, then clears with the mask.
    EXPECT_TRUE(driver->swapBuffers(ECB_COLOR));
    EXPECT_TRUE(pixelNear(pixel(1, 1), {0, 255, 0, 255}));
    driver->drop();
}

TEST_F(GLES2DriverInit, GenericDriverReportsItsTypeAndPresentOnlyClears) {
    COpenGLES2DriverGeneric* driver = new COpenGLES2DriverGeneric(nullptr, new CGLSLShaderManager(), Recorder->dispatch());
    ASSERT_TRUE(driver->init(core::dimension2di(Width, Height)));
    EXPECT_EQ(static_cast<u32>(driver->getDriverType()), 120u);
    driver->setClearColor(SColor(0, 0, 255, 255));
    Recorder->clear();
    EXPECT_TRUE(driver->present(0));
    // A mask of 0 names no buffers, so present must not call glClear at all. With ECB_COLOR the
    // count goes from 0 to 1.
    EXPECT_EQ(Recorder->count("glClear"), 0u);
    EXPECT_TRUE(driver->present(ECB_COLOR));
    EXPECT_EQ(Recorder->count("glClear"), 1u);
    EXPECT_TRUE(pixelNear(pixel(1, 1), {0, 0, 255, 255}));
    driver->drop();
}

} // namespace
}  // namespace gles2_driver_init_test
} // namespace gles2test
