/*
 * Draws coloured rectangles and images through a video driver, using three built-in materials
 * created on first use. The driver's own 2D methods forward to the C2DRenderer of its device and
 * draw nothing when there is none. For an image, the texture is put into a shared material, then
 * draw selects that material and submits the quad. clipImageRect cuts a quad to a clip rectangle
 * and adjusts its texture edges and corner colours to match. Four-colour arrays run upper left,
 * lower left, lower right, upper right throughout.
 */
#include "video/C2DRenderer.h"

#include "IDevice.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialRendererManager.h"
#include "video/EShaderParameterTypes.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cstdlib>

namespace zorvik::video {

namespace {

const SColor White(255, 255, 255, 255);

// 0xFFFF stands for no parameter; a null material gives it too, and setTexture then does nothing.
u16 textureParameterOf(const boost::intrusive_ptr<CMaterial>& material) {
    return material ? material->getRenderer()->getParameterIDBySemantic(ESPT_TEXTURE, 0) : 0xFFFF;
}

// Wrapping the raw pointer in an intrusive_ptr takes a reference for the call; a null texture
// clears the parameter.
void setTexture(const boost::intrusive_ptr<CMaterial>& material, u16 parameter, ITexture* texture) {
    if (material && parameter != 0xFFFF)
        material->setParameter(parameter, 0, boost::intrusive_ptr<ITexture>(texture));
}

// a + (b - a) k per byte, in single precision, kept within 0..255 and truncated.
SColor lerpColor(SColor a, SColor b, f32 k) {
    // The range is checked before the cast, because converting a negative or too large float to
    // u32 is undefined. From 0 to 200 with k = 0.75 gives 150.
    auto channel = [k](u8 from, u8 to) -> u32 {
        const f32 v = static_cast<f32>(from) + (static_cast<f32>(to) - static_cast<f32>(from)) * k;
        if (v < 0.0f) return 0;
        if (v >= 255.0f) return 255;
        return static_cast<u32>(v);
    };
    return SColor(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

// part / whole, 0 for an empty quad (nothing to interpolate over).
f32 fraction(s32 part, s32 whole) {
    return whole != 0 ? static_cast<f32>(part) / static_cast<f32>(whole) : 0.0f;
}

// Share of its own colour that a cut corner keeps: 1 for no cut, 0 for a cut across the whole
// side. The clamp keeps the blend between the two corner colours.
f32 weight(f32 f) { return 1.0f - std::min(std::max(f, 0.0f), 1.0f); }

// The cast gives null when the device's 2D driver is of another type.
C2DRenderer* rendererOf(IDevice* device) {
    return device ? dynamic_cast<C2DRenderer*>(device->get2DDriver()) : nullptr;
}

} // namespace

C2DRenderer::C2DRenderer(IVideoDriver* driver) : m_driver(driver) {}

C2DRenderer::~C2DRenderer() {
    m_opaqueTextureMaterial.reset();
    m_textureAlphaMaterial.reset();
    m_solidMaterial.reset();
}

// Runs its body once. Without a driver or manager the materials stay null and the parameters
// 0xFFFF, and later calls do not try again.
void C2DRenderer::ensureMaterials() {
    if (m_materialsReady) return;
    CMaterialRendererManager* renderers = m_driver ? m_driver->getMaterialRendererManager() : nullptr;
    if (renderers) {
        m_solidMaterial = renderers->createBuiltInMaterial(SolidRenderer);
        m_textureAlphaMaterial = renderers->createBuiltInMaterial(TextureAlphaRenderer);
        m_opaqueTextureMaterial = renderers->createBuiltInMaterial(OpaqueTextureRenderer);
    }
    m_textureAlphaParameter = textureParameterOf(m_textureAlphaMaterial);
    m_opaqueTextureParameter = textureParameterOf(m_opaqueTextureMaterial);
    m_materialsReady = true;
}

// Without a texture the solid material is used, so the quad shows its colours alone. The textured
// materials are shared: the next call with the same useTextureAlpha replaces the texture, so draw
// should follow directly.
boost::intrusive_ptr<CMaterial> C2DRenderer::getImageMaterial(ITexture* texture, bool useTextureAlpha) {
    ensureMaterials();
    if (!texture) return m_solidMaterial;
    const boost::intrusive_ptr<CMaterial>& material = useTextureAlpha ? m_textureAlphaMaterial : m_opaqueTextureMaterial;
    setTexture(material, useTextureAlpha ? m_textureAlphaParameter : m_opaqueTextureParameter, texture);
    return material;
}

// The batch is flushed before the textures are taken out of the materials, so quads still waiting
// are drawn with them. Afterwards the two materials no longer hold a texture.
void C2DRenderer::releaseTextures() {
    if (m_driver) m_driver->flushBatch();
    setTexture(m_textureAlphaMaterial, m_textureAlphaParameter, nullptr);
    setTexture(m_opaqueTextureMaterial, m_opaqueTextureParameter, nullptr);
}

// Common last step of the rectangle and image calls. A null material is passed on with
// InvalidTechnique.
void C2DRenderer::draw(const boost::intrusive_ptr<CMaterial>& material, const core::recti& destination,
                       const core::recti& source, const SColor colors[4], const core::recti* clip) {
    if (!m_driver) return;
    m_driver->setMaterial(material, material ? material->getTechnique() : CMaterial::InvalidTechnique, nullptr);
    m_driver->draw2DImage(destination, source, colors, clip);
}

void C2DRenderer::draw2DRectangle(const core::recti& rect, const SColor colors[4], const core::recti* clip) {
    ensureMaterials();
    // An empty source rectangle, as the solid material has no texture to sample.
    draw(m_solidMaterial, rect, core::recti(0, 0, 0, 0), colors, clip);
}

void C2DRenderer::draw2DRectangle(SColor color, const core::recti& rect, const core::recti* clip) {
    const SColor colors[4] = {color, color, color, color};
    draw2DRectangle(rect, colors, clip);
}

// Stretches source over destination. colors is null for plain white or points to four corner
// colours.
void C2DRenderer::draw2DImage(ITexture* texture, const core::recti& destination, const core::recti& source,
                              const core::recti* clip, const SColor* colors, bool useTextureAlpha) {
    const boost::intrusive_ptr<CMaterial> material = getImageMaterial(texture, useTextureAlpha);
    const SColor white[4] = {White, White, White, White};
    draw(material, destination, source, colors ? colors : white, clip);
}

void C2DRenderer::draw2DImage(ITexture* texture, const core::position2di& position, const core::recti& source,
                              const core::recti* clip, SColor color, bool useTextureAlpha) {
    const boost::intrusive_ptr<CMaterial> material = getImageMaterial(texture, useTextureAlpha);
    // The size comes from the source without scaling. abs keeps the destination upright for a
    // mirrored source: X from 32 to 0 has width -32 and still covers 32 pixels.
    const core::recti destination(position.X, position.Y, position.X + std::abs(source.getWidth()),
                                  position.Y + std::abs(source.getHeight()));
    const SColor colors[4] = {color, color, color, color};
    draw(material, destination, source, colors, clip);
}

// ---------------------------------------------------------------------------------------------
// Driver side: clipping of an image quad and the wrappers over the device's 2D renderer

namespace {

// One side of an image quad cut by the fraction f: its texture edge moves toward the opposite
// edge and each colour pair {kept, cut} blends the cut corner toward the kept one.
struct SCornerPair {
    u32 Kept;
    u32 Cut;
};

// With f = 0.25, a right texture edge of 1 and a left one of 0, the edge moves to 1 + (0 - 1) ×
// 0.25 = 0.75, and each cut corner keeps 0.75 of its colour. Null colors leaves just the edge to
// move.
void cutImageSide(f32 f, f32& edge, f32 opposite, SColor* colors, SCornerPair a, SCornerPair b) {
    edge += (opposite - edge) * f;
    if (!colors) return;
    const f32 k = weight(f);
    colors[a.Cut] = lerpColor(colors[a.Kept], colors[a.Cut], k);
    colors[b.Cut] = lerpColor(colors[b.Kept], colors[b.Cut], k);
}

} // namespace

// Returns false with d, t and colors untouched when the rectangles lie apart. Rectangles that
// merely touch pass and leave a quad of zero width or height, for which fraction avoids a division
// by zero.
bool IVideoDriver::clipImageRect(core::recti& d, core::rectf& t, const core::recti& c, SColor* colors) {
    if (c.LowerRightCorner.X < d.UpperLeftCorner.X || c.LowerRightCorner.Y < d.UpperLeftCorner.Y ||
        d.LowerRightCorner.X < c.UpperLeftCorner.X || d.LowerRightCorner.Y < c.UpperLeftCorner.Y)
        return false;
    // Corners: 0 upper left, 1 lower left, 2 lower right, 3 upper right.
    if (c.LowerRightCorner.X < d.LowerRightCorner.X) {
        // Each fraction is taken before d changes, and later cuts build on earlier ones. With d
        // from 0 to 100, t from 0 to 1 and a clip from 25 to 75, the right cut gives t = 0.75 and
        // width 75; the left cut is then 25 / 75, moving the left edge to 0.75 / 3 = 0.25.
        cutImageSide(fraction(d.LowerRightCorner.X - c.LowerRightCorner.X, d.getWidth()), t.LowerRightCorner.X,
                     t.UpperLeftCorner.X, colors, {0, 3}, {1, 2});
        d.LowerRightCorner.X = c.LowerRightCorner.X;
    }
    if (c.LowerRightCorner.Y < d.LowerRightCorner.Y) {
        cutImageSide(fraction(d.LowerRightCorner.Y - c.LowerRightCorner.Y, d.getHeight()), t.LowerRightCorner.Y,
                     t.UpperLeftCorner.Y, colors, {0, 1}, {3, 2});
        d.LowerRightCorner.Y = c.LowerRightCorner.Y;
    }
    if (d.UpperLeftCorner.X < c.UpperLeftCorner.X) {
        cutImageSide(fraction(c.UpperLeftCorner.X - d.UpperLeftCorner.X, d.getWidth()), t.UpperLeftCorner.X,
                     t.LowerRightCorner.X, colors, {3, 0}, {2, 1});
        d.UpperLeftCorner.X = c.UpperLeftCorner.X;
    }
    if (d.UpperLeftCorner.Y < c.UpperLeftCorner.Y) {
        cutImageSide(fraction(c.UpperLeftCorner.Y - d.UpperLeftCorner.Y, d.getHeight()), t.UpperLeftCorner.Y,
                     t.LowerRightCorner.Y, colors, {1, 0}, {2, 3});
        d.UpperLeftCorner.Y = c.UpperLeftCorner.Y;
    }
    return true;
}

C2DRenderer* IVideoDriver::get2DRenderer() const { return rendererOf(m_device); }

// Packs the colours in the corner order that clipImageRect relies on.
void IVideoDriver::draw2DRectangle(const core::recti& rect, SColor upperLeft, SColor lowerLeft, SColor lowerRight,
                                   SColor upperRight, const core::recti* clip) {
    if (C2DRenderer* renderer = get2DRenderer()) {
        const SColor colors[4] = {upperLeft, lowerLeft, lowerRight, upperRight};
        renderer->draw2DRectangle(rect, colors, clip);
    }
}

void IVideoDriver::draw2DRectangle(SColor color, const core::recti& rect, const core::recti* clip) {
    if (C2DRenderer* renderer = get2DRenderer()) renderer->draw2DRectangle(color, rect, clip);
}

void IVideoDriver::draw2DImage(ITexture* texture, const core::recti& destination, const core::recti& source,
                               const core::recti* clip, const SColor* colors, bool useTextureAlpha) {
    if (C2DRenderer* renderer = get2DRenderer())
        renderer->draw2DImage(texture, destination, source, clip, colors, useTextureAlpha);
}

void IVideoDriver::draw2DImage(ITexture* texture, const core::position2di& position, const core::recti& source,
                               const core::recti* clip, SColor color, bool useTextureAlpha) {
    if (C2DRenderer* renderer = get2DRenderer())
        renderer->draw2DImage(texture, position, source, clip, color, useTextureAlpha);
}

// Draws the whole texture at its own size, white and with the opaque material. A null texture
// draws nothing here, whereas the other overloads fall back to a solid quad.
void IVideoDriver::draw2DImage(ITexture* texture, const core::position2di& position) {
    if (!texture) return;
    const core::recti source(0, 0, static_cast<s32>(texture->getWidth()), static_cast<s32>(texture->getHeight()));
    draw2DImage(texture, position, source, nullptr, White, false);
}

} // namespace zorvik::video
