/*
 * Fills the node's light from a parsed light record at construction, field by field.
 */
#include "collada/CLightSceneNode.h"

namespace zorvik::collada {

CLightSceneNode::CLightSceneNode(const SSceneLight& light) {
    video::CLight& l = getLight();
    // A type at or above ELT_COUNT falls back to a point light, so an out-of-range value does not
    // reach the light.
    l.Type = light.Type < video::ELT_COUNT ? light.Type : static_cast<decltype(light.Type)>(video::ELT_POINT);
    l.AmbientColor = video::SColorf(light.Ambient[0], light.Ambient[1], light.Ambient[2], light.Ambient[3]);
    l.DiffuseColor = video::SColorf(light.Diffuse[0], light.Diffuse[1], light.Diffuse[2], light.Diffuse[3]);
    l.SpecularColor = video::SColorf(light.Specular[0], light.Specular[1], light.Specular[2], light.Specular[3]);
    l.Attenuation = core::vector3df(light.Attenuation[0], light.Attenuation[1], light.Attenuation[2]);
    l.Radius = light.Radius;
    l.InnerCone = light.InnerCone;
    l.OuterCone = light.OuterCone;
    l.Falloff = light.Falloff;
    l.CastShadows = light.CastShadows ? 1 : 0;
    // Called last, once the fields above hold the record's values.
    recalculateLight();
}

} // namespace zorvik::collada
