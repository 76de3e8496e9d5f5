// Fixtures for the texture and render-target tests of the OpenGL ES 2.0 driver: textured
// materials whose sampler is a material parameter, a full-screen quad whose texture
// coordinates run from the top left, textures filled level by level through map, and texel
// encoders for the pixel formats OpenGL ES 2.0 samples.
#pragma once

#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "video/CMaterialRenderer.h"

#include <functional>

namespace gles2test {

// A texel as the test writes it: colour for colour formats, luminance for luminance formats.
struct STexel {
    u8 R, G, B, A, L;
};

// The bytes of one texel in the format (the formats the tests upload).
inline std::vector<u8> encodeTexel(E_PIXEL_FORMAT format, const STexel& t) {
    auto u16le = [](u32 v) { return std::vector<u8>{static_cast<u8>(v), static_cast<u8>(v >> 8)}; };
    switch (format) {
    case EPF_L8: return {t.L};
    case EPF_A8: return {t.A};
    case EPF_L8A8: return {t.L, t.A};
    case EPF_R5G6B5: return u16le(((t.R >> 3u) << 11) | ((t.G >> 2u) << 5) | (t.B >> 3u));
    case EPF_R4G4B4A4: return u16le(((t.R >> 4u) << 12) | ((t.G >> 4u) << 8) | ((t.B >> 4u) << 4) | (t.A >> 4u));
    case EPF_R5G5B5A1: return u16le(((t.R >> 3u) << 11) | ((t.G >> 3u) << 6) | ((t.B >> 3u) << 1) | (t.A >> 7u));
    case EPF_R8G8B8: return {t.R, t.G, t.B};
    case EPF_R8G8B8A8: return {t.R, t.G, t.B, t.A};
    case EPF_B8G8R8A8: return {t.B, t.G, t.R, t.A};
    case EPF_A2B10G10R10: {
        auto ten = [](u8 v) { return (static_cast<u32>(v) * 1023u + 127u) / 255u; };
        const u32 w = ten(t.R) | (ten(t.G) << 10) | (ten(t.B) << 20) | (static_cast<u32>(t.A >> 6u) << 30);
        return {static_cast<u8>(w), static_cast<u8>(w >> 8), static_cast<u8>(w >> 16), static_cast<u8>(w >> 24)};
    }
    default: return {};
    }
}

// What a shader reads for the texel: luminance in red, green and blue; alpha 1 without alpha.
inline Pixel sampledTexel(E_PIXEL_FORMAT format, const STexel& t) {
    switch (format) {
    case EPF_L8: return {t.L, t.L, t.L, 255};
    case EPF_A8: return {0, 0, 0, t.A};
    case EPF_L8A8: return {t.L, t.L, t.L, t.A};
    case EPF_R5G6B5:
    case EPF_R8G8B8: return {t.R, t.G, t.B, 255};
    case EPF_R5G5B5A1: return {t.R, t.G, t.B, t.A >= 128 ? 255 : 0};
    case EPF_A2B10G10R10: return {t.R, t.G, t.B, (t.A >> 6) * 85};
    default: return {t.R, t.G, t.B, t.A};
    }
}

class GLES2TextureFixture : public GLES2Fixture {
protected:
    // A program sampling uTex at vTex (from (0, 0) at the top left to (scale, scale) at the
    // bottom right, with the bias when given) whose colour is the expression of t.
    boost::intrusive_ptr<CMaterial> texturedMaterial(const std::string& name, const std::string& colour,
                                                     const std::string& bias = "", const std::string& scale = "1.0",
                                                     const SRenderState* state = nullptr) {
        const std::string vertex = "attribute highp vec4 Vertex;\nvarying mediump vec2 vTex;\n"
                                   "void main() { gl_Position = Vertex; vTex = vec2(Vertex.x * 0.5 + 0.5, 0.5 - "
                                   "Vertex.y * 0.5) * " +
                                   scale + "; }\n";
        const std::string fragment = "precision mediump float;\nuniform sampler2D uTex;\nvarying mediump vec2 vTex;\n"
                                     "void main() { vec4 t = texture2D(uTex, vTex" +
                                     (bias.empty() ? "" : ", " + bias) + "); gl_FragColor = " + colour + "; }\n";
        // Automatic binding makes uTex a material parameter.
        return makeMaterial(name, vertex, fragment, state);
    }

    static void setTexture(CMaterial& material, const boost::intrusive_ptr<ITexture>& texture) {
        const u16 index = material.getRenderer()->getParameterID("uTex");
        EXPECT_NE(index, 0xFFFF);
        EXPECT_TRUE(material.setParameter(index, 0, texture));
    }

    // Four corners of the whole screen as a strip.
    boost::intrusive_ptr<CVertexStreams> screenQuad(f32 z = 0.0f) {
        const SColor white(255, 255, 255, 255);
        return makeStreams({{-1, 1, z, white}, {-1, -1, z, white}, {1, 1, z, white}, {1, -1, z, white}}, EBU_STATIC,
                           false);
    }

    // Draws the texture over the whole screen with the material.
    void drawTexture(const boost::intrusive_ptr<CMaterial>& material, const boost::intrusive_ptr<ITexture>& texture) {
        setTexture(*material, texture);
        use(material);
        draw(screenQuad(), EPT_TRIANGLE_STRIP, 4);
    }

    boost::intrusive_ptr<ITexture> makeTexture(const char* name, E_PIXEL_FORMAT format, u32 width, u32 height,
                                               bool mipmaps = false, u32 type = ETT_2D, bool renderTarget = false) {
        STextureDesc desc;
        desc.Type = type;
        desc.Format = format;
        desc.Width = width;
        desc.Height = height;
        desc.HasMipMaps = mipmaps;
        desc.IsRenderTarget = renderTarget;
        return Driver->addTexture(name, desc);
    }

    // Writes every texel of (face, level) through map/unmap.
    static void fillLevel(ITexture& texture, u32 face, u32 level, const std::function<STexel(u32 x, u32 y)>& texel) {
        const E_PIXEL_FORMAT format = texture.getPixelFormat();
        const u32 w = std::max(texture.getWidth() >> level, 1u);
        const u32 h = std::max(texture.getHeight() >> level, 1u);
        u8* data = static_cast<u8*>(texture.map(EBMA_WRITE_CLIENT, face, level));
        ASSERT_NE(data, nullptr) << "level " << level;
        const u32 pitch = getPixelFormatPitch(format, w);
        for (u32 y = 0; y < h; ++y) {
            for (u32 x = 0; x < w; ++x) {
                const std::vector<u8> bytes = encodeTexel(format, texel(x, y));
                std::memcpy(data + y * pitch + x * bytes.size(), bytes.data(), bytes.size());
            }
        }
        texture.unmap();
    }

    // Pixel-exact sampling.
    static void setNearest(ITexture& texture) {
        texture.setMinFilter(texture.getLevelCount() > 1 ? ETF_NEAREST_MIPMAP_NEAREST : ETF_NEAREST);
        texture.setMagFilter(ETF_NEAREST);
    }
};

} // namespace gles2test
