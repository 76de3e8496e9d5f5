// The sheen under a race car on the shader path: a flat translucent quad over the shadow plane's
// extents, lying on the ground below the car. Each frame it follows the viewed car: it stays on
// the ground while the car rises and fades out by 150 units above it, its brightness following the
// light the wheels see.
#pragma once

#include "render/TintedMeshSceneNode.h"

class ReflectionPlaneNode : public TintedMeshSceneNode {
public:
    static constexpr zorvik::u32 kType = zorvik::scene::makeSceneNodeType('r', 'f', 'l', 'p');
    // The strongest alpha (0-255) on a fully lit ground right under the car.
    static constexpr float kAlpha = 96.f;
    static constexpr float kFadeHeight = 150.f;
    static constexpr float kLift = 0.5f;

    // The quad spans -extentX..extentX and -extentZ..extentZ in the parent's xz plane; drawn with
    // "Unlit Non Textured Blend Material Color" (no material without that renderer: nothing drawn).
    ReflectionPlaneNode(zorvik::video::IVideoDriver* driver, float extentX, float extentZ);

    // heightAboveGround: the car's height over its ground point (units); light: the mean light of
    // its wheels (0-1 per channel).
    void update(float heightAboveGround, const float light[3]);

    zorvik::u32 getType() const override { return kType; }
    float getExtentX() const { return m_extentX; }
    float getExtentZ() const { return m_extentZ; }

private:
    float m_extentX, m_extentZ;
};
