/*
 * Checks how driver textures are created, uploaded, sampled, mapped, released and rebuilt, by
 * comparing the pixels they draw, the OpenGL calls the recorder saw, and the flags, dirty bits and
 * bindings that texture and driver report. A typical test makes a texture, fills its client copy,
 * clears the recorder and then binds or draws, which is when storage and sampler state reach
 * OpenGL. Setup makes a driver with the context's own strings; tests that need other extensions,
 * another renderer name or a patched dispatch table make the driver again. Recorded calls
 * accumulate, so the recorder is cleared before the step whose calls are counted.
 */
#include "zorvik/video/opengles/GLES2TextureTestSupport.h"

#include "video/opengles/COpenGLES2Texture.h"

namespace gles2test {
// Everything below stays inside this file when unity builds join test files.
namespace gles2_texture_test {
namespace {

// glTexImage2D that OpenGL refuses (an invalid format) for textures 4 texels wide.
PFNGLTEXIMAGE2DPROC s_realTexImage2D = nullptr;
// A dispatch entry is a plain function pointer with no room for state, so the real function comes
// from s_realTexImage2D, which has to be set before a driver uses a table holding this entry.
void GL_APIENTRY failingTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                                   GLenum format, GLenum type, const void* pixels) {
    // Only the format argument changes, so OpenGL itself raises the error and the driver meets a
    // genuine failure. Other widths pass through untouched, which lets textures of other sizes
    // upload normally under the same driver.
    s_realTexImage2D(target, level, internal, w, h, border, w == 4 ? GL_RGB + 1000 : format, type, pixels);
}

// Compressed uploads accepted without reaching Mesa (it has no PVRTC).
void GL_APIENTRY ignoredCompressedTexImage2D(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*) {}

// Adds a ready driver, a known texel pattern and a query of the real binding to the shared texture
// fixture. Tests that replace the driver must do so before making textures or materials, as those
// belong to the driver that made them.
class GLES2Texture : public GLES2TextureFixture {
protected:
    void SetUp() override {
        GLES2TextureFixture::SetUp();
        ASSERT_TRUE(makeDriver());
        // Drops the calls made while the driver was created. The level 0 and cube map tests count
        // uploads without clearing again, so they depend on this.
        Recorder->clear();
    }

    // The eight texels of a 4 x 2 texture: primaries and mixes with alternating alpha, and
    // luminance steps.
    static STexel texel(u32 x, u32 y) {
        // Fields are red, green, blue, alpha and luminance. Colours and alpha use only 0 and 255,
        // which survive reduction to 4, 5, 6 or even 1 bit exactly; luminance climbs by 36 from 3
        // to 255, so no two texels look alike in a luminance format.
        static const STexel texels[8] = {{255, 0, 0, 255, 3},     {0, 255, 0, 0, 39},      {0, 0, 255, 255, 75},
                                         {255, 255, 255, 0, 111}, {0, 0, 0, 255, 147},     {255, 255, 0, 0, 183},
                                         {0, 255, 255, 255, 219}, {255, 0, 255, 0, 255}};
        // Row-major order: texel (1, 1) is index 5, opaque-looking yellow with alpha 0. The modulo
        // keeps larger coordinates inside the table.
        return texels[(y * 4 + x) % 8];
    }

    // Asks OpenGL through the real table, so the query is not recorded and does not rely on the
    // driver's cached bindings. The answer concerns the active texture unit only; -1 remains if
    // OpenGL writes nothing.
    GLint boundName(GLenum binding) {
        GLint name = -1;
        Real.GetIntegerv(binding, &name);
        return name;
    }
};

TEST_F(GLES2Texture, EveryUploadableFormatSamplesItsTexels) {
    auto colour = texturedMaterial("rgb", "vec4(t.rgb, 1.0)");
    auto alpha = texturedMaterial("alpha", "vec4(t.aaa, 1.0)");
    ASSERT_TRUE(colour && alpha);
    const E_PIXEL_FORMAT formats[] = {EPF_L8,     EPF_A8,       EPF_L8A8,     EPF_R5G6B5,   EPF_R4G4B4A4,
                                      EPF_R5G5B5A1, EPF_R8G8B8, EPF_R8G8B8A8, EPF_B8G8R8A8, EPF_A2B10G10R10};
    for (E_PIXEL_FORMAT format : formats) {
        const char* name = getPixelFormatName(format);
        // A format that the driver maps to another one would give a texture with a different byte
        // layout, and filling it with this format's texels would test nothing useful.
        if (Driver->getFormatInfo(format).TextureFormat != format) {
            // Substituted on this context: the texture would not take these bytes.
            std::printf("%s is not native on this context; skipped\n", name);
            continue;
        }
        auto texture = makeTexture(name, format, 4, 2);
        ASSERT_TRUE(texture) << name;
        ASSERT_EQ(texture->getPixelFormat(), format);
        fillLevel(*texture, 0, 0, texel);
        setNearest(*texture);
        // Alpha gets its own pass, copied into the colour channels, because both materials write
        // an output alpha of 1. A wrong alpha channel would otherwise go unnoticed.
        for (bool showAlpha : {false, true}) {
            clear();
            drawTexture(showAlpha ? alpha : colour, texture);
            for (u32 y = 0; y < 2; ++y) {
                for (u32 x = 0; x < 4; ++x) {
                    // The expectation is what the format can return for the texel, not the texel
                    // itself: a luminance format, for example, has no separate red, green and
                    // blue.
                    const Pixel s = sampledTexel(format, texel(x, y));
                    const Pixel expected = showAlpha ? Pixel{s[3], s[3], s[3], 255} : Pixel{s[0], s[1], s[2], 255};
                    // Four texels across 64 pixels and two down 32 make blocks of 16 by 16, read
                    // at their centres: texel (2, 1) is read at pixel (40, 24), well away from
                    // block edges.
                    EXPECT_TRUE(pixelNear(pixel(16 * x + 8, 16 * y + 8), expected, 3))
                        << name << (showAlpha ? " alpha" : " colour") << " texel " << x << ", " << y;
                }
            }
        }
        EXPECT_TRUE(texture->hasFlags(ETXF_COMMITTED)) << name;
        EXPECT_FALSE(texture->hasFlags(ETXF_COMMIT_FAILED)) << name;
    }
}

// Level 0 rows of 6 texels leave rows of 3 and 1 at the lower levels: every level needs its own
// unpack alignment.
TEST_F(GLES2Texture, LowerMipLevelsWithOddRowsSampleCorrectly) {
    auto colour = texturedMaterial("rgb", "vec4(t.rgb, 1.0)");
    auto alpha = texturedMaterial("alpha", "vec4(t.aaa, 1.0)");
    // The quad maps 6 texels on 32 rows: these biases select levels 0, 1 and 2.
    auto colour1 = texturedMaterial("rgb1", "vec4(t.rgb, 1.0)", "3.4");
    // Six texels over 32 rows are 0.1875 texels per pixel, a level of detail of about -2.4. Adding
    // 3.4 gives about 1.0, so level 1; adding 6.0 gives about 3.6, which is clamped to the last
    // level, 2.
    auto alpha1 = texturedMaterial("alpha1", "vec4(t.aaa, 1.0)", "3.4");
    auto colour2 = texturedMaterial("rgb2", "vec4(t.rgb, 1.0)", "6.0");
    auto alpha2 = texturedMaterial("alpha2", "vec4(t.aaa, 1.0)", "6.0");
    ASSERT_TRUE(colour && alpha && colour1 && alpha1 && colour2 && alpha2);
    const boost::intrusive_ptr<CMaterial> byLevel[3][2] = {{colour, alpha}, {colour1, alpha1}, {colour2, alpha2}};

    // A value per level and row: colours from the digits of the index in base 3.
    auto value = [](u32 level, u32 row) -> STexel {
        // Rows in use get distinct indices: 0 to 5 at level 0, 6 to 8 at level 1 and 12 at level
        // 2. Index 7 gives red 128, green 255, blue 0, luminance 136 and alpha 119. The largest
        // luminance is 10 + 18 * 12 = 226, so the 8-bit value does not wrap.
        const u32 i = level * 6 + row;
        const u8 steps[3] = {0, 128, 255};
        const u8 l = static_cast<u8>(10 + 18 * i);
        return {steps[i % 3], steps[(i / 3) % 3], steps[(i / 9) % 3], static_cast<u8>(255 - l), l};
    };
    struct Case {
        E_PIXEL_FORMAT Format;
        // The unpack alignments sent while uploading the three levels.
        std::vector<double> Alignments;
    };
    // An alignment is sent only when it differs from the current one. RGB rows take 18, 9 and 3
    // bytes, needing 2, 1 and 1, so the last is not sent; L8A8 rows take 12, 6 and 2 bytes,
    // needing 4, 2 and 2. The order of the cases matters: L8A8 sends its 4 because the A8 case
    // before it left the alignment at 1.
    const Case cases[] = {{EPF_R8G8B8, {2, 1}}, {EPF_L8, {2, 1}}, {EPF_A8, {2, 1}}, {EPF_L8A8, {4, 2}}};
    for (const Case& c : cases) {
        const char* name = getPixelFormatName(c.Format);
        auto texture = makeTexture(name, c.Format, 6, 6, true);
        ASSERT_TRUE(texture) << name;
        // Sizes halve with rounding down: 6, 3, 1.
        ASSERT_EQ(texture->getLevelCount(), 3u);
        for (u32 level = 0; level < 3; ++level)
            fillLevel(*texture, 0, level, [&](u32, u32 y) { return value(level, y); });
        setNearest(*texture);
        // Leaves only the calls of the following bind, so that both the alignment list and the
        // upload count belong to this texture.
        Recorder->clear();
        texture->bind(false);
        std::vector<double> alignments;
        for (const SGLCall& call : Recorder->callsNamed("glPixelStorei")) alignments.push_back(call.args[1]);
        EXPECT_EQ(alignments, c.Alignments) << name;
        EXPECT_EQ(Recorder->count("glTexImage2D"), 3u) << name;
        // The driver's cached alignment has to agree with the last value sent; a stale cache would
        // make a later upload skip a call it needs and read its rows with wrong padding.
        EXPECT_EQ(Driver->getUnpackAlignment(), static_cast<u32>(c.Alignments.back())) << name;

        for (u32 level = 0; level < 3; ++level) {
            // Matches the level's height, 6, 3 or 1, with the lower bound that mip sizes have.
            const u32 rows = std::max(6u >> level, 1u);
            for (bool showAlpha : {false, true}) {
                clear();
                drawTexture(byLevel[level][showAlpha ? 1 : 0], texture);
                for (u32 row = 0; row < rows; ++row) {
                    const Pixel s = sampledTexel(c.Format, value(level, row));
                    const Pixel expected = showAlpha ? Pixel{s[3], s[3], s[3], 255} : Pixel{s[0], s[1], s[2], 255};
                    // The middle of the row's band on the screen: at level 1, row 1 of 3 gives 1.5
                    // * 32 / 3 = 16. At level 0 a band is about 5.3 pixels high, so the truncation
                    // to a whole pixel stays inside it.
                    const int y = static_cast<int>((row + 0.5f) * Height / rows);
                    EXPECT_TRUE(pixelNear(pixel(32, y), expected, 3))
                        << name << " level " << level << " row " << row << (showAlpha ? " alpha" : " colour");
                }
            }
        }
    }
}

TEST_F(GLES2Texture, CreationRefusesAndSubstitutesFormatsTypesAndLayouts) {
    SStringOverrides overrides;
    overrides.setExtensions("GL_OES_rgb8_rgba8 GL_OES_texture_npot GL_APPLE_texture_2D_limited_npot "
                            "GL_OES_depth_texture GL_OES_texture_3D ");
    // The replaced extension list decides the outcomes below: it offers no BGRA and no packed
    // depth-stencil extension, but does offer depth textures and 2D textures whose sizes are not
    // powers of two. The list must be filled first, as the driver is created with the filter
    // installed.
    ASSERT_TRUE(makeDriver({Width, Height}, &overrides));
    struct Case {
        const char* Name;
        u32 Type;
        E_PIXEL_FORMAT Format;
        u32 Layout;
        u32 Width, Height;
        bool RenderTarget;
        // EPF_UNKNOWN: refused.
        E_PIXEL_FORMAT Made;
        // Text the log must contain; null means the creation must log nothing at all.
        const char* Message;
    };
    // Substitution and refusal both log, but only refusal returns null. The swizzled pair shows
    // that the size rule still applies to a layout that would be converted: 12x8 is refused, while
    // 8x8 becomes linear.
    const Case cases[] = {
        {"plain", ETT_2D, EPF_R8G8B8A8, ETL_LINEAR, 8, 8, false, EPF_R8G8B8A8, nullptr},
        {"bgra", ETT_2D, EPF_B8G8R8A8, ETL_LINEAR, 8, 8, false, EPF_R8G8B8A8,
         "creating bgra: B8G8R8A8 is not a supported texture pixel format; using R8G8B8A8 instead"},
        {"target", ETT_2D, EPF_L8, ETL_LINEAR, 8, 8, true, EPF_R8G8B8A8,
         "creating target: L8 is not a supported render target pixel format; using R8G8B8A8 instead"},
        {"packed", ETT_2D, EPF_DEPTH24_STENCIL8, ETL_LINEAR, 8, 8, false, EPF_UNKNOWN,
         "creating packed: pixel format DEPTH24_STENCIL8 not supported"},
        {"depth3d", ETT_3D, EPF_DEPTH16, ETL_LINEAR, 8, 8, false, EPF_UNKNOWN,
         "creating depth3d: DEPTH16 formats can only be used with 2D textures"},
        {"depthcube", ETT_CUBE_MAP, EPF_DEPTH16, ETL_LINEAR, 8, 8, false, EPF_DEPTH16, nullptr},
        {"npotcube", ETT_CUBE_MAP, EPF_R8G8B8A8, ETL_LINEAR, 100, 64, false, EPF_UNKNOWN,
         "creating npotcube: Cube Map NPOT (100x64x1) texture not supported"},
        {"npot2d", ETT_2D, EPF_R8G8B8A8, ETL_LINEAR, 100, 64, false, EPF_R8G8B8A8, nullptr},
        {"tiled", ETT_2D, EPF_R8G8B8A8, ETL_TILED_32, 8, 8, false, EPF_UNKNOWN,
         "creating tiled: Tiled 32 layout not supported"},
        {"swizzlednpot", ETT_2D, EPF_R8G8B8A8, ETL_SWIZZLED, 12, 8, false, EPF_UNKNOWN,
         "creating swizzlednpot: swizzled textures must have power-of-two size (provided: 12x8x1)"},
        {"swizzled", ETT_2D, EPF_R8G8B8A8, ETL_SWIZZLED, 8, 8, false, EPF_R8G8B8A8,
         "creating swizzled: Swizzled layout not supported (will convert to linear)"},
        {"uniform", ETT_2D, EPF_R8G8B8A8, ETL_LINEAR_UNIFORM_PITCH, 8, 8, false, EPF_R8G8B8A8,
         "creating uniform: Linear Uniform Pitch layout not supported (will convert to linear)"},
    };
    for (const Case& c : cases) {
        // Needed for the cases without a message, which expect an empty log and would otherwise
        // see lines of an earlier case.
        Log.clear();
        STextureDesc desc;
        desc.Type = c.Type;
        desc.Format = c.Format;
        desc.Layout = c.Layout;
        desc.Width = c.Width;
        desc.Height = c.Height;
        desc.IsRenderTarget = c.RenderTarget;
        auto texture = Driver->addTexture(c.Name, desc);
        if (c.Made == EPF_UNKNOWN) {
            EXPECT_FALSE(texture) << c.Name;
        } else {
            ASSERT_TRUE(texture) << c.Name;
            EXPECT_EQ(texture->getPixelFormat(), c.Made) << c.Name;
            // Linear is expected even where another layout was asked for, since the converted
            // layout is what the texture must report.
            EXPECT_EQ(texture->getLayout(), ETL_LINEAR) << c.Name;
            EXPECT_EQ(texture->hasFlags(ETXF_RENDER_TARGET), c.RenderTarget) << c.Name;
            EXPECT_NE(dynamic_cast<COpenGLES2Texture*>(texture.get()), nullptr) << c.Name;
        }
        // Taking the front line of the log in the second branch is valid because the assertion
        // evaluates its message only on failure, when the log has at least one line.
        if (c.Message)
            EXPECT_TRUE(Log.contains(c.Message)) << c.Name;
        else
            EXPECT_TRUE(Log.lines().empty()) << c.Name << ": " << Log.lines().front().text;
    }
}

TEST_F(GLES2Texture, WrapModesAndFiltersReachTheSampler) {
    // The last argument doubles the texture coordinates, so they run from 0 to 2 and leave the
    // range where wrap modes make no difference.
    auto twice = texturedMaterial("twice", "vec4(t.rgb, 1.0)", "", "2.0");
    auto once = texturedMaterial("once", "vec4(t.rgb, 1.0)");
    ASSERT_TRUE(twice && once);
    auto texture = makeTexture("stripes", EPF_R8G8B8A8, 2, 1);
    ASSERT_TRUE(texture);
    fillLevel(*texture, 0, 0, [](u32 x, u32) { return x == 0 ? STexel{255, 0, 0, 255, 0} : STexel{0, 0, 255, 255, 0}; });
    setNearest(*texture);
    const Pixel red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};

    // Repeating: red, blue, red, blue across the screen.
    clear();
    drawTexture(twice, texture);
    EXPECT_TRUE(pixelNear(pixel(8, 16), red));
    EXPECT_TRUE(pixelNear(pixel(24, 16), blue));
    EXPECT_TRUE(pixelNear(pixel(40, 16), red));
    EXPECT_TRUE(pixelNear(pixel(56, 16), blue));

    // Clamped: the blue edge texel continues.
    texture->setWrapU(ETC_CLAMP_TO_EDGE);
    // OpenGL ES 2.0 has no plain clamp mode, so this one is expected to reach OpenGL as clamp to
    // edge, the same value as for U. At pixel 40 the coordinate is about 1.27: repeating gives
    // 0.27, red, and clamping gives the blue edge.
    texture->setWrapV(ETC_CLAMP);
    Recorder->clear();
    clear();
    drawTexture(twice, texture);
    EXPECT_TRUE(pixelNear(pixel(8, 16), red));
    EXPECT_TRUE(pixelNear(pixel(40, 16), blue));
    EXPECT_TRUE(pixelNear(pixel(56, 16), blue));
    // Only the changed items were sent.
    std::vector<std::pair<double, double>> sent;
    for (const SGLCall& call : Recorder->callsNamed("glTexParameteri")) sent.emplace_back(call.args[1], call.args[2]);
    // Compared as an ordered list, so an extra filter parameter, a repeated one or a swapped order
    // fails too.
    const std::vector<std::pair<double, double>> expected = {{GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                                                             {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}};
    EXPECT_EQ(sent, expected) << Recorder->describe();
    EXPECT_EQ(texture->getDirtyBits() & ETDB_SAMPLER_MASK, 0);

    // Nearest keeps the texel boundary sharp; linear blends across it.
    clear();
    drawTexture(once, texture);
    // Pixel 30 lies at 30.5 / 64 * 2 = 0.95 texels, still within the red one, which ends at 1.
    EXPECT_TRUE(pixelNear(pixel(30, 16), red));
    texture->setMagFilter(ETF_LINEAR);
    clear();
    drawTexture(once, texture);
    // Pixel 31 lies at about 0.98 texels, nearly midway between the texel centres 0.5 and 1.5.
    // Linear filtering mixes about 52% red with 48% blue, some 131 and 124, so the bound of 80
    // leaves ample room while nearest filtering would give 0 blue.
    const Pixel middle = pixel(31, 16);
    EXPECT_GT(middle[0], 80);
    EXPECT_GT(middle[2], 80);
}

TEST_F(GLES2Texture, AnisotropyIsCappedByTheDriverMaximum) {
    SStringOverrides overrides;
    overrides.setExtensions("GL_OES_rgb8_rgba8 GL_EXT_texture_filter_anisotropic ");
    // Hides the context's real renderer name: a software rasterizer's name would turn the feature
    // off, as the next test shows.
    overrides.setRenderer("Some GPU");
    ASSERT_TRUE(makeDriver({Width, Height}, &overrides));
    ASSERT_TRUE(Driver->queryFeature(EDF_TEXTURE_ANISOTROPY));
    auto texture = makeTexture("aniso", EPF_R8G8B8A8, 4, 4);
    ASSERT_TRUE(texture);
    texture->setMaxAnisotropy(1000.0f);
    Recorder->clear();
    texture->bind(false);
    const auto calls = Recorder->callsNamed("glTexParameterf");
    ASSERT_EQ(calls.size(), 1u) << Recorder->describe();
    EXPECT_EQ(calls[0].args[1], GL_TEXTURE_MAX_ANISOTROPY_EXT);
    // The request of 1000 is above what hardware offers, so the value sent should be the driver's
    // maximum; with a maximum of 16, 16 is sent.
    EXPECT_FLOAT_EQ(static_cast<f32>(calls[0].args[2]), std::min(1000.0f, Driver->getMaxAnisotropy()));
}

// A software rasterizer filters each anisotropic sample many times over: there the feature stays
// off and textures never ask for it.
TEST_F(GLES2Texture, ASoftwareRasterizerGetsNoAnisotropicFiltering) {
    SStringOverrides overrides;
    overrides.setExtensions("GL_OES_rgb8_rgba8 GL_EXT_texture_filter_anisotropic ");
    for (const char* renderer : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe"}) {
        SCOPED_TRACE(renderer);
        // The filter holds a pointer to the overrides and reads the text when asked, so the driver
        // made next sees the new name. The texture is local to the loop body and is let go before
        // that driver replaces the current one.
        overrides.setRenderer(renderer);
        ASSERT_TRUE(makeDriver({Width, Height}, &overrides));
        EXPECT_FALSE(Driver->queryFeature(EDF_TEXTURE_ANISOTROPY));
        auto texture = makeTexture("aniso", EPF_R8G8B8A8, 4, 4);
        ASSERT_TRUE(texture);
        texture->setMaxAnisotropy(4.0f);
        Recorder->clear();
        texture->bind(false);
        EXPECT_TRUE(Recorder->callsNamed("glTexParameterf").empty()) << Recorder->describe();
    }
}

TEST_F(GLES2Texture, LevelZeroOnlyDataGeneratesTheOtherLevels) {
    // Eight texels over 32 rows give a level of detail of -2; a bias of 10 raises it to 8, clamped
    // to the 1x1 level 3.
    auto smallest = texturedMaterial("smallest", "vec4(t.rgb, 1.0)", "10.0");
    ASSERT_TRUE(smallest);
    auto texture = makeTexture("generated", EPF_R8G8B8A8, 8, 8, true);
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->getLevelCount(), 4u);
    // Holds level 0 alone, 256 bytes, with no room for the levels below it.
    u8* data = ITexture::allocateClientData(8 * 8 * 4);
    for (u32 i = 0; i < 64; ++i) {
        const bool left = i % 8 < 4;
        const u8 texel[4] = {static_cast<u8>(left ? 255 : 0), 0, static_cast<u8>(left ? 0 : 255), 255};
        std::memcpy(data + i * 4, texel, 4);
    }
    texture->setClientData(data, true, true);
    ASSERT_TRUE(texture->hasFlags(ETXF_LEVEL0_ONLY));
    texture->setMinFilter(ETF_NEAREST_MIPMAP_NEAREST);
    texture->bind(false);
    EXPECT_EQ(Recorder->count("glTexImage2D"), 1u);
    EXPECT_EQ(Recorder->count("glGenerateMipmap"), 1u);
    // The client copy still describes every level.
    EXPECT_EQ(texture->getDirtyBits() & ETDB_MIPMAPS_GENERATED, 0);
    clear();
    drawTexture(smallest, texture);
    // The last level averages equal halves of red and blue, 127.5 in both channels. The wider
    // tolerance allows for rounding at the three reduction steps.
    EXPECT_TRUE(pixelNear(pixel(32, 16), {128, 0, 128, 255}, 4));

    // Asked again through the texture, with a full client copy: the copy's upper levels go stale.
    auto full = makeTexture("full", EPF_R8G8B8A8, 4, 4, true);
    ASSERT_TRUE(full);
    // The upper levels are supplied here, so the upload itself has no reason to generate them and
    // the single generate call comes from the explicit request.
    for (u32 level = 0; level < full->getLevelCount(); ++level)
        fillLevel(*full, 0, level, [](u32, u32) { return STexel{0, 255, 0, 255, 0}; });
    Recorder->clear();
    EXPECT_TRUE(full->regenerateMipmapLevels());
    EXPECT_EQ(Recorder->count("glGenerateMipmap"), 1u);
    EXPECT_NE(full->getDirtyBits() & ETDB_MIPMAPS_GENERATED, 0);
}

TEST_F(GLES2Texture, FailedUploadReleasesTheStorageAndDrawsTheFallback) {
    SGLDispatch failing = Real;
    s_realTexImage2D = Real.TexImage2D;
    failing.TexImage2D = &failingTexImage2D;
    // The driver was created on the dispatch table inside the recorder, so it has to go before the
    // recorder is replaced; otherwise its own release would call through a destroyed table.
    releaseDriver();
    Recorder = std::make_unique<CGLCallRecorder>(failing);
    ASSERT_TRUE(makeDriver());
    auto colour = texturedMaterial("rgb", "vec4(t.rgb, 1.0)");
    ASSERT_TRUE(colour);

    auto texture = makeTexture("broken", EPF_R8G8B8A8, 4, 2);
    ASSERT_TRUE(texture);
    fillLevel(*texture, 0, 0, texel);
    // The bind-failed fallback, when the driver has one, is drawn instead.
    const boost::intrusive_ptr<ITexture> fallback = Driver->getFallbackTexture(ETT_2D, true);
    // Black is expected when there is no fallback, which is what sampling without a usable texture
    // gives here.
    Pixel expected = {0, 0, 0, 255};
    if (fallback) {
        const u8* texel = static_cast<const u8*>(fallback->map());
        ASSERT_NE(texel, nullptr);
        expected = {texel[0], texel[1], texel[2], 255};
        fallback->unmap();
    }
    Recorder->clear();
    // A colour different from black, so that a draw skipped because of the failed upload is not
    // mistaken for one that sampled black.
    clear(SColor(10, 20, 30, 255));
    drawTexture(colour, texture);
    EXPECT_TRUE(texture->hasFlags(ETXF_COMMIT_FAILED));
    EXPECT_FALSE(texture->hasFlags(ETXF_COMMITTED));
    EXPECT_EQ(Driver->getTextureGLName(texture.get()), 0u);
    // The name generated for the failed attempt must be given back once, or each later try would
    // leak another.
    EXPECT_EQ(Recorder->count("glDeleteTextures"), 1u) << Recorder->describe();
    // Nothing of the broken texture is cached as bound, and it is dirty everywhere again.
    for (u32 unit = 0; unit < Driver->getTextureUnitCount(); ++unit)
        EXPECT_NE(Driver->getBoundTexture(ETT_2D, unit), texture.get());
    EXPECT_EQ(texture->getDirtyBits(), ETDB_INITIAL);
    EXPECT_TRUE(texture->isLevelDirty(0, 0));
    // The client copy is kept for a later try.
    EXPECT_NE(texture->getClientData(), nullptr);
    EXPECT_TRUE(pixelNear(pixel(8, 8), expected));
    EXPECT_TRUE(pixelNear(pixel(56, 24), expected));

    // A later bind tries again and fails the same way.
    Recorder->clear();
    texture->bind(false);
    // The failure is not remembered as final: a fresh name is generated, and the same refusal
    // leads to the same state.
    EXPECT_EQ(Recorder->count("glGenTextures"), 1u);
    EXPECT_TRUE(texture->hasFlags(ETXF_COMMIT_FAILED));
}

TEST_F(GLES2Texture, CompressedLevelZeroOnlyDataFallsBackToNearestFiltering) {
    SStringOverrides overrides;
    overrides.setExtensions("GL_OES_rgb8_rgba8 GL_IMG_texture_compression_pvrtc ");
    SGLDispatch ignoringUploads = Real;
    // The extension text makes the driver accept the format, and this entry keeps the data from a
    // context that would reject it. The recorder still sees the call with its arguments.
    ignoringUploads.CompressedTexImage2D = &ignoredCompressedTexImage2D;
    releaseDriver();
    Recorder = std::make_unique<CGLCallRecorder>(ignoringUploads);
    ASSERT_TRUE(makeDriver({Width, Height}, &overrides));
    auto texture = makeTexture("pvr", EPF_COMPRESSED_RGBA_PVRTC_4BPP, 8, 8, true);
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->getPixelFormat(), EPF_COMPRESSED_RGBA_PVRTC_4BPP);
    const u32 size = texture->getLevelSize(0);
    u8* data = ITexture::allocateClientData(size);
    // The content does not matter, as nothing decodes it; only the size is checked, 8 * 8 texels
    // at 4 bits, 32 bytes.
    std::memset(data, 0x55, size);
    texture->setClientData(data, true, true);
    // This filter reads levels that are neither supplied nor possible to generate from compressed
    // data. Left in place, it would make the texture incomplete, hence the switch to nearest
    // checked below.
    texture->setMinFilter(ETF_LINEAR_MIPMAP_LINEAR);
    Recorder->clear();
    texture->bind(false);
    EXPECT_TRUE(Log.contains("texture pvr: mipmap filtering with level 0 only data and compressed pixel format not "
                             "supported; using Nearest instead"));
    EXPECT_TRUE(Log.contains("texture pvr: mipmap generation with compressed pixel format not supported; provide full data"));
    EXPECT_EQ(texture->getMinFilter(), ETF_NEAREST);
    const auto uploads = Recorder->callsNamed("glCompressedTexImage2D");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].args[2], GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG);
    EXPECT_EQ(uploads[0].args[6], static_cast<double>(size));
    EXPECT_EQ(Recorder->count("glGenerateMipmap"), 0u);
    bool sentNearest = false;
    // Checks that the replaced filter reaches OpenGL and not just the texture's own state.
    for (const SGLCall& call : Recorder->callsNamed("glTexParameteri"))
        if (call.args[1] == GL_TEXTURE_MIN_FILTER && call.args[2] == GL_NEAREST) sentNearest = true;
    EXPECT_TRUE(sentNearest) << Recorder->describe();
}

TEST_F(GLES2Texture, MappingWithoutClientCopyReallocatesAndTheNextBindUploads) {
    auto colour = texturedMaterial("rgb", "vec4(t.rgb, 1.0)");
    ASSERT_TRUE(colour);
    auto texture = makeTexture("mapped", EPF_R8G8B8A8, 4, 2);
    ASSERT_TRUE(texture);
    fillLevel(*texture, 0, 0, texel);
    setNearest(*texture);
    // Committed with the client copy dropped.
    texture->bind(true);
    ASSERT_TRUE(texture->hasFlags(ETXF_COMMITTED));
    ASSERT_EQ(texture->getClientData(), nullptr);

    u8* data = static_cast<u8*>(texture->map(EBMA_WRITE, 0, 0));
    ASSERT_NE(data, nullptr);
    bool warned = false;
    for (const auto& line : Log.lines())
        if (line.text == "CTexture::mapImpl" && line.hint == "reallocating client data" && line.level == 2) warned = true;
    EXPECT_TRUE(warned);
    // Write access was requested, but the pointer leads to client memory, not to storage mapped by
    // the platform; the access mode records that difference.
    EXPECT_EQ(texture->getMapAccess(), EBMA_WRITE_CLIENT);
    EXPECT_TRUE(texture->hasFlags(ETXF_MAPPED_FROM_START));
    EXPECT_FALSE(texture->hasFlags(ETXF_PLATFORM_MAPPED));
    // Covers the whole level, so the result does not depend on what the reallocated memory held
    // before.
    for (u32 i = 0; i < 8; ++i) {
        const u8 green[4] = {0, 255, 0, 255};
        std::memcpy(data + i * 4, green, 4);
    }
    texture->unmap();
    Recorder->clear();
    clear();
    drawTexture(colour, texture);
    // The storage still exists at the same size, so its content is updated in place instead of
    // being specified again.
    EXPECT_EQ(Recorder->count("glTexSubImage2D"), 1u) << Recorder->describe();
    EXPECT_EQ(Recorder->count("glTexImage2D"), 0u);
    EXPECT_TRUE(pixelNear(pixel(8, 8), {0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(56, 24), {0, 255, 0, 255}));
}

TEST_F(GLES2Texture, UploadsGoThroughTheLastUnitAndLeaveOtherBindingsAlone) {
    auto first = makeTexture("first", EPF_R8G8B8A8, 4, 4);
    auto second = makeTexture("second", EPF_R8G8B8A8, 4, 4);
    ASSERT_TRUE(first && second);
    // With a single unit, uploads and drawing would share it and the test could not tell them
    // apart, hence the check that the index is above 0.
    const u32 last = Driver->getTextureUnitCount() - 1;
    ASSERT_GT(last, 0u);

    EXPECT_TRUE(Driver->setTexture(0, first.get(), ETT_2D));
    EXPECT_EQ(Driver->getBoundTexture(ETT_2D, 0), first.get());
    EXPECT_TRUE(first->hasFlags(ETXF_COMMITTED));
    Recorder->clear();
    // Binding it again there is free.
    EXPECT_TRUE(Driver->setTexture(0, first.get(), ETT_2D));
    EXPECT_EQ(Recorder->count("glBindTexture"), 0u);

    second->bind(false);
    EXPECT_EQ(Driver->getBoundTexture(ETT_2D, 0), first.get());
    EXPECT_EQ(Driver->getBoundTexture(ETT_2D, last), second.get());
    EXPECT_EQ(Driver->getActiveTextureUnit(), last);
    const auto units = Recorder->callsNamed("glActiveTexture");
    // One switch, from unit 0 where the first texture was bound to the last unit; the repeated
    // binding in between sent nothing.
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].args[0], GL_TEXTURE0 + last);
    EXPECT_EQ(boundName(GL_TEXTURE_BINDING_2D), static_cast<GLint>(Driver->getTextureGLName(second.get())));
    // Goes around the driver to look at unit 0, so the driver still believes the last unit is
    // active. The call after the check restores that; without it, later bindings could land on the
    // wrong unit.
    Real.ActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(boundName(GL_TEXTURE_BINDING_2D), static_cast<GLint>(Driver->getTextureGLName(first.get())));
    Real.ActiveTexture(GL_TEXTURE0 + last);

    // Units past the driver's count are refused.
    EXPECT_FALSE(Driver->setTexture(Driver->getTextureUnitCount(), first.get(), ETT_2D));
}

TEST_F(GLES2Texture, ReleasedStorageIsMadeAgainFromTheClientCopy) {
    auto colour = texturedMaterial("rgb", "vec4(t.rgb, 1.0)");
    ASSERT_TRUE(colour);
    auto texture = makeTexture("again", EPF_R8G8B8A8, 4, 2);
    ASSERT_TRUE(texture);
    fillLevel(*texture, 0, 0, texel);
    setNearest(*texture);
    clear();
    drawTexture(colour, texture);
    ASSERT_TRUE(texture->hasFlags(ETXF_COMMITTED));
    EXPECT_EQ(Driver->getBoundTexture(ETT_2D, 0), texture.get());

    // Gives up the OpenGL storage but not the client copy, so the whole texture must count as
    // dirty for the next draw to upload it again.
    texture->unbindImpl();
    EXPECT_FALSE(texture->hasFlags(ETXF_COMMITTED));
    EXPECT_EQ(Driver->getTextureGLName(texture.get()), 0u);
    EXPECT_EQ(Driver->getBoundTexture(ETT_2D, 0), nullptr);
    EXPECT_EQ(texture->getDirtyBits(), ETDB_INITIAL);
    EXPECT_TRUE(texture->isLevelDirty(0, 0));

    clear(SColor(0, 0, 0, 255));
    drawTexture(colour, texture);
    EXPECT_TRUE(texture->hasFlags(ETXF_COMMITTED));
    EXPECT_TRUE(pixelNear(pixel(8, 8), {255, 0, 0, 255}));
    // Texel (1, 1), index 5: yellow. Its alpha of 0 does not show because the material writes 1.
    EXPECT_TRUE(pixelNear(pixel(24, 24), {255, 255, 0, 255}));
}

TEST_F(GLES2Texture, CubeMapFacesUploadToTheirTargets) {
    auto cube = makeTexture("cube", EPF_R8G8B8A8, 4, 4, false, ETT_CUBE_MAP);
    ASSERT_TRUE(cube);
    for (u32 face = 0; face < 6; ++face)
        fillLevel(*cube, face, 0, [face](u32, u32) { return STexel{static_cast<u8>(face * 40), 0, 0, 255, 0}; });
    cube->bind(false);
    const auto uploads = Recorder->callsNamed("glTexImage2D");
    ASSERT_EQ(uploads.size(), 6u);
    // OpenGL numbers the six face targets consecutively, so face 3 must go to the negative Y
    // target. With one level per face, six uploads cover the cube.
    for (u32 face = 0; face < 6; ++face) EXPECT_EQ(uploads[face].args[0], GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
    EXPECT_TRUE(cube->hasFlags(ETXF_COMMITTED));
    EXPECT_FALSE(cube->hasFlags(ETXF_COMMIT_FAILED));
}

} // namespace
}  // namespace gles2_texture_test
} // namespace gles2test
