// A node that places a dynamic light: the light data reads its position and direction straight
// from the node's absolute transformation, the node registers in the light pass and hands the
// light to the driver's dynamic lights when that pass is drawn.
#pragma once

#include "scene/ISceneNode.h"
#include "video/CLight.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {

class CLightSceneNode : public ISceneNode {
public:
    // Id -1 and a default light (a point light of unlimited radius, culling off).
    CLightSceneNode();
    // The light's radius and diffuse colour are set; its specular colour is colour x 0.7 + 0.3.
    CLightSceneNode(s32 id, const core::vector3df& position, const video::SColorf& color, f32 radius);
    // The light keeps a copy of the node's last absolute transformation when someone else still
    // holds it.
    ~CLightSceneNode() override;

    // The node's attributes, then the light's inside the group "Light".
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;
    bool onRegisterSceneNode() override;
    // Adds the light to the current driver's dynamic lights.
    void render(void* renderData) override;
    // The light's type can be changed straight in the light data; box, world box and culling
    // mode are recomputed first when it differs from the type they were computed for.
    const core::aabbox3df& getBoundingBox() const override;
    const core::aabbox3df& getTransformedBoundingBox() override;
    s32 getAutomaticCulling() const override;
    u32 getType() const override { return ESNT_LIGHT; }
    // Id -1 (then the copied one), an independent light with equal values, the box.
    ISceneNode* clone() override;

    // Box and culling mode from the light's type and radius; the world box is recomputed on
    // its next use.
    void recalculateLight();

    const boost::intrusive_ptr<video::CLight>& getLightData() const { return LightData; }
    video::CLight& getLight() { return *LightData; }

protected:
    // Takes the light over: it reads the node's absolute transformation from now on.
    void bindLight(const boost::intrusive_ptr<video::CLight>& light);
    // recalculateLight when the light's type is no longer the one the box was made for.
    void followLightType() const;

    // Where the light keeps its transformation pointer.
    core::matrix4** LightTransformRef = nullptr;
    boost::intrusive_ptr<video::CLight> LightData;
    mutable u32 LastLightType;
    mutable core::aabbox3df Box;
};

} // namespace zorvik::scene
