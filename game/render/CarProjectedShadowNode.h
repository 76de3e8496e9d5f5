// A car's shadow: its own geometry flattened onto the road through a planar projection from a
// point light, drawn with the dark translucent "Car Projected Shadow" material of
// CustomEffects.bdae. CarProjectedShadowNode draws a scene-file mesh the car supplies,
// CarBodyProjectedShadowNode the car's body mesh, lending it the shadow material for the draw.
// Both answer type 'shdw' and the owner node's boxes.
#pragma once

#include "collada/CMeshSceneNode.h"
#include "scene/CMeshSceneNode.h"
#include "video/CMaterial.h"
#include "video/CMaterialVertexAttributeMap.h"

#include <boost/intrusive_ptr.hpp>
#include <vector>

// The planar projection from light L onto the plane n . p = d, as a 16-element engine matrix
// (translation in elements 12 to 14, points as row vectors). Exact for d = 0.
zorvik::core::matrix4 BuildShadowProjection(const zorvik::core::vector3df& n, float d, const zorvik::core::vector3df& L);
// The light a shadow is cast from: x and z kept, y = factor * |x + z|.
zorvik::core::vector3df ShadowLight(const zorvik::core::vector3df& light, float factor);

// The projection and drawing both shadow nodes share.
class CarShadowCaster {
public:
    static constexpr zorvik::u32 kType = zorvik::scene::makeSceneNodeType('s', 'h', 'd', 'w');
    static constexpr zorvik::s32 kPass = 13;
    static constexpr zorvik::s32 kLayer = 0x7fffffff;
    static constexpr zorvik::u8 kStencilRef = 127;
    static constexpr const char* kEffectFile = "CustomEffects.bdae";
    static constexpr const char* kEffectName = "Car Projected Shadow";
    // The batch size a shadow answers: more than any batch takes.
    static constexpr zorvik::s32 kUnbatched = 0x7fffffff;

    CarShadowCaster(zorvik::video::IVideoDriver* driver, zorvik::scene::IMesh* mesh, zorvik::scene::ISceneNode* owner,
                    const zorvik::core::vector3df& light, float factor);

    void setGroundTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2);
    // Builds the projection and sets it as node's absolute transformation; a projection that is
    // not finite is not used (the node keeps its previous one).
    void updateShadowTransform(zorvik::scene::ISceneNode& node);
    // Registers one entry per buffer in the car transparent pass.
    void registerBuffer(zorvik::scene::ISceneNode& node, zorvik::u32 index,
                        const boost::intrusive_ptr<zorvik::video::CMaterial>& material);
    // The draw of one registration (data: buffer number + 1): the projection, the shadow
    // material on the buffer, one stencilled draw (ES 2.0) or alpha then colour (ES 1.1); with
    // restore the buffer gets its own material back.
    void render(zorvik::scene::ISceneNode& node, zorvik::scene::IMesh* mesh, void* data, bool restore);
    // Draws buffer data - 1 of the mesh with its current material and the node's transformation.
    static void drawBuffer(zorvik::scene::ISceneNode& node, zorvik::scene::IMesh* mesh, void* data);

    zorvik::scene::ISceneNode* getOwner() const { return m_owner; }
    const zorvik::core::vector3df& getLight() const { return m_light; }
    bool isTriangleNew() const { return m_triangleIsNew; }
    const boost::intrusive_ptr<zorvik::video::CMaterial>& getShadowMaterial() const { return m_shadowMaterial; }
    zorvik::u32 getOwnMaterialCount() const { return static_cast<zorvik::u32>(m_ownMaterials.size()); }
    const boost::intrusive_ptr<zorvik::video::CMaterial>& getOwnMaterial(zorvik::u32 i) const { return m_ownMaterials[i]; }

private:
    zorvik::scene::ISceneNode* m_owner;
    zorvik::core::vector3df m_light;
    zorvik::core::vector3df m_triangle[3];
    bool m_triangleIsNew = false;
    boost::intrusive_ptr<zorvik::video::CMaterial> m_shadowMaterial;
    std::vector<boost::intrusive_ptr<zorvik::video::CMaterial>> m_ownMaterials;
    std::vector<boost::intrusive_ptr<zorvik::video::CMaterialVertexAttributeMap>> m_ownMaps;
    std::vector<boost::intrusive_ptr<zorvik::video::CMaterialVertexAttributeMap>> m_shadowMaps;
};

class CarProjectedShadowNode : public zorvik::collada::CMeshSceneNode {
public:
    static constexpr float kLightFactor = 4.8f;

    CarProjectedShadowNode(zorvik::video::IVideoDriver* driver, const boost::intrusive_ptr<zorvik::scene::IMesh>& mesh,
                           zorvik::scene::ISceneNode* owner, const zorvik::core::vector3df& light,
                           zorvik::scene::ISceneNode* parent, zorvik::s32 id, const zorvik::core::vector3df& position,
                           const zorvik::core::quaternion& rotation, const zorvik::core::vector3df& scale);
    ~CarProjectedShadowNode() override;

    bool onRegisterSceneNode() override;
    void render(void* renderData) override;
    const zorvik::core::aabbox3df& getBoundingBox() const override;
    const zorvik::core::aabbox3df& getTransformedBoundingBox() override;
    zorvik::u32 getType() const override { return CarShadowCaster::kType; }
    // Never batched: the batch's vertex transform is affine, the shadow's a projection.
    zorvik::s32 getBatchSize(void*) const override { return CarShadowCaster::kUnbatched; }

    void setGroundTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2) {
        m_caster.setGroundTriangle(x0, y0, z0, x1, y1, z1, x2, y2, z2);
    }
    void updateShadowTransform() { m_caster.updateShadowTransform(*this); }
    const CarShadowCaster& caster() const { return m_caster; }

private:
    CarShadowCaster m_caster;
};

class CarBodyProjectedShadowNode : public zorvik::scene::CMeshSceneNode {
public:
    static constexpr float kLightFactor = 3.0f;

    CarBodyProjectedShadowNode(zorvik::video::IVideoDriver* driver, const boost::intrusive_ptr<zorvik::scene::IMesh>& mesh,
                               zorvik::scene::ISceneNode* owner, const zorvik::core::vector3df& light, zorvik::s32 id,
                               const zorvik::core::vector3df& position, const zorvik::core::quaternion& rotation,
                               const zorvik::core::vector3df& scale);
    ~CarBodyProjectedShadowNode() override;

    bool onRegisterSceneNode() override;
    void render(void* renderData) override;
    const zorvik::core::aabbox3df& getBoundingBox() const override;
    const zorvik::core::aabbox3df& getTransformedBoundingBox() override;
    zorvik::u32 getType() const override { return CarShadowCaster::kType; }
    // Never batched: the batch's vertex transform is affine, the shadow's a projection.
    zorvik::s32 getBatchSize(void*) const override { return CarShadowCaster::kUnbatched; }
    // Draws buffer data - 1 with its current material (data: buffer number + 1).
    virtual void drawBuffer(void* data) { CarShadowCaster::drawBuffer(*this, Mesh.get(), data); }

    void setGroundTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2) {
        m_caster.setGroundTriangle(x0, y0, z0, x1, y1, z1, x2, y2, z2);
    }
    void updateShadowTransform() { m_caster.updateShadowTransform(*this); }
    const CarShadowCaster& caster() const { return m_caster; }

private:
    CarShadowCaster m_caster;
};
