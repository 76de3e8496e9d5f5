/*
 * Places a light in the scene graph and passes it to the driver when the node is rendered. The
 * light reads its transformation directly from the node's AbsoluteTransformation, so the node has
 * to detach it before going away if others still hold it. The bounding box and culling mode are
 * derived from the light's type and radius. Since the type can change on the light itself, the
 * getters for box and culling compare it with LastLightType and recalculate first.
 */
#include "scene/CLightSceneNode.h"

#include "IAttributes.h"
#include "scene/CSceneManager.h"
#include "video/IVideoDriver.h"
#include "video/MaterialParameterValues.h"

namespace zorvik::scene {

namespace {

constexpr f32 kUnlimitedRadius = 3.4028235e38f;

} // namespace

CLightSceneNode::CLightSceneNode()
    : ISceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::quaternion(0.f, 0.f, 0.f, 1.f),
                 core::vector3df(1.f, 1.f, 1.f)) {
    bindLight(video::CLight::allocate(&LightTransformRef));
    LastLightType = LightData->Type;
    recalculateLight();
}

CLightSceneNode::CLightSceneNode(s32 id, const core::vector3df& position, const video::SColorf& color, f32 radius)
    : ISceneNode(id, position, core::quaternion(0.f, 0.f, 0.f, 1.f), core::vector3df(1.f, 1.f, 1.f)) {
    bindLight(video::CLight::allocate(&LightTransformRef));
    LastLightType = LightData->Type;
    LightData->Radius = radius;
    LightData->DiffuseColor = color;
    // Specular is the diffuse colour pulled towards white: a channel of 0 becomes 0.3, 0.5 becomes
    // 0.65 and 1 stays 1.
    LightData->SpecularColor = video::SColorf(color.r * 0.7f + 0.3f, color.g * 0.7f + 0.3f, color.b * 0.7f + 0.3f,
                                              color.a * 0.7f + 0.3f);
    // Must follow the radius assignment, because the box is computed from it.
    recalculateLight();
}

CLightSceneNode::~CLightSceneNode() {
    video::CLight* light = LightData.get();
    // Others still use the light: it keeps where the node last was.
    if (light && light->ReferenceCount > 1 && light->ExternalTransformation) {
        // The matrix used so far lives inside this node, so the light gets a copy in a chunk of
        // its own, or the identity if it had none.
        light->Transformation = video::allocateMatrixChunk(light->Transformation ? *light->Transformation
                                                                                 : core::kIdentityMatrix);
        light->ExternalTransformation = 0;
    }
    LightData.reset();
}

// Stores the address of the node's matrix in the light, so later moves of the node need no
// copying. The light must not be null.
void CLightSceneNode::bindLight(const boost::intrusive_ptr<video::CLight>& light) {
    LightData = light;
    LightData->setExternalTransformation(&AbsoluteTransformation);
}

// ---- attributes ----

void CLightSceneNode::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out) return;
    ISceneNode::serializeAttributes(out, options);
    out->beginGroup("Light");
    LightData->serializeAttributes(out);
    out->endGroup();
}

void CLightSceneNode::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    ISceneNode::deserializeAttributes(in, options);
    in->beginGroup("Light");
    LightData->deserializeAttributes(in);
    in->endGroup();
}

// ---- drawing ----

bool CLightSceneNode::onRegisterSceneNode() {
    // A node outside a managed scene registers nothing; render is then not requested for it here.
    if (CSceneManager* manager = getSceneManager()) {
        static const boost::intrusive_ptr<video::CMaterial> noMaterial;
        manager->registerNodeForRendering(this, noMaterial, nullptr, ENP_LIGHT, nullptr, NodeRenderingLayer);
    }
    return true;
}

void CLightSceneNode::render(void*) {
    CSceneManager* manager = getSceneManager();
    if (manager && manager->CurrentDriver) manager->CurrentDriver->addDynamicLight(LightData);
}

// The cast is needed because const getters call this, while a changed type requires new values for
// the box and the culling mode.
void CLightSceneNode::followLightType() const {
    if (LightData->Type != LastLightType) const_cast<CLightSceneNode*>(this)->recalculateLight();
}

const core::aabbox3df& CLightSceneNode::getBoundingBox() const {
    followLightType();
    return Box;
}

const core::aabbox3df& CLightSceneNode::getTransformedBoundingBox() {
    followLightType();
    return ISceneNode::getTransformedBoundingBox();
}

s32 CLightSceneNode::getAutomaticCulling() const {
    // The culling test reads the mode before the box: a type change has to show here too.
    followLightType();
    return ISceneNode::getAutomaticCulling();
}

void CLightSceneNode::recalculateLight() {
    switch (LightData->Type) {
    case video::ELT_DIRECTIONAL:
        Box = core::aabbox3df(0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
        setAutomaticCulling(EAC_OFF);
        break;
    case video::ELT_POINT:
    case video::ELT_SPOT:
        // The limit is the largest finite f32; squaring it below would overflow. Such a light is
        // not culled and its old box is left as it is.
        if (LightData->Radius == kUnlimitedRadius) {
            setAutomaticCulling(EAC_OFF);
        } else {
            // The half extent grows with the square of the radius: a radius of 10 gives 50, so the
            // box runs from -50 to 50 on each axis.
            const f32 r = LightData->Radius * LightData->Radius * 0.5f;
            Box = core::aabbox3df(-r, -r, -r, r, r, r);
            setAutomaticCulling(EAC_BOX);
        }
        break;
    default:
        break;
    }
    // Records the type just handled, so followLightType does nothing until it changes again.
    LastLightType = LightData->Type;
    setFlag(ESNF_BOX_STALE, true);
}

ISceneNode* CLightSceneNode::clone() {
    CLightSceneNode* copy = new CLightSceneNode();
    // Replaces the light made by the constructor with a clone tied to the copy's own transform
    // reference and matrix, so the two nodes move their lights independently.
    copy->bindLight(LightData->clone(&copy->LightTransformRef));
    copy->LastLightType = copy->LightData->Type;
    copy->Box = Box;
    copy->cloneMembers(this);
    return copy;
}

} // namespace zorvik::scene
