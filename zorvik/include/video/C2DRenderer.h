// Rectangles and images in screen pixels without materials in the caller's hands: three
// built-in materials (solid, texture alpha, opaque texture), one chosen per call and made current
// before the driver's draw2DImage primitive.
#pragma once

#include "IReferenceCounted.h"
#include "position2d.h"
#include "rect.h"
#include "video/CMaterial.h"
#include "video/SColor.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

class ITexture;
class IVideoDriver;

class C2DRenderer : public IReferenceCounted {
public:
    // Built-in renderers of the three materials.
    static constexpr u32 SolidRenderer = 4;
    static constexpr u32 TextureAlphaRenderer = 10;
    static constexpr u32 OpaqueTextureRenderer = 7;

    explicit C2DRenderer(IVideoDriver* driver);
    ~C2DRenderer() override;

    IVideoDriver* getDriver() const { return m_driver; }

    // Makes the three materials once (null where a built-in renderer is missing).
    void ensureMaterials();
    bool areMaterialsReady() const { return m_materialsReady; }
    // With a texture the textured material (texture alpha or opaque) holding it; else the solid one.
    boost::intrusive_ptr<CMaterial> getImageMaterial(ITexture* texture, bool useTextureAlpha);
    // Flushes the batch and forgets the textures of both textured materials.
    void releaseTextures();

    // Corner colours: upper left, lower left, lower right, upper right.
    void draw2DRectangle(const core::recti& rect, const SColor colors[4], const core::recti* clip);
    void draw2DRectangle(SColor color, const core::recti& rect, const core::recti* clip);
    // colors null: white.
    void draw2DImage(ITexture* texture, const core::recti& destination, const core::recti& source,
                     const core::recti* clip, const SColor* colors, bool useTextureAlpha);
    // Source size (absolute) at the position, in one colour.
    void draw2DImage(ITexture* texture, const core::position2di& position, const core::recti& source,
                     const core::recti* clip, SColor color, bool useTextureAlpha);

    const boost::intrusive_ptr<CMaterial>& getSolidMaterial() const { return m_solidMaterial; }
    const boost::intrusive_ptr<CMaterial>& getTextureAlphaMaterial() const { return m_textureAlphaMaterial; }
    const boost::intrusive_ptr<CMaterial>& getOpaqueTextureMaterial() const { return m_opaqueTextureMaterial; }
    u16 getTextureAlphaParameter() const { return m_textureAlphaParameter; }
    u16 getOpaqueTextureParameter() const { return m_opaqueTextureParameter; }

private:
    void draw(const boost::intrusive_ptr<CMaterial>& material, const core::recti& destination,
              const core::recti& source, const SColor colors[4], const core::recti* clip);

    IVideoDriver* m_driver;
    boost::intrusive_ptr<CMaterial> m_solidMaterial;
    boost::intrusive_ptr<CMaterial> m_textureAlphaMaterial;
    u16 m_textureAlphaParameter = 0xFFFF;
    boost::intrusive_ptr<CMaterial> m_opaqueTextureMaterial;
    u16 m_opaqueTextureParameter = 0xFFFF;
    bool m_materialsReady = false;
};

} // namespace zorvik::video
