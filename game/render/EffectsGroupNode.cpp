/*
 * Constructs the grouping node with automatic culling off, because its fixed box says nothing
 * about its children's extent.
 */
#include "EffectsGroupNode.h"

using namespace zorvik;

EffectsGroupNode::EffectsGroupNode()
    : scene::ISceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::quaternion(), core::vector3df(1.f, 1.f, 1.f)),
      m_box(core::vector3df(-1.f, -1.f, -1.f), core::vector3df(1.f, 1.f, 1.f)) {
    setAutomaticCulling(scene::EAC_OFF);
}

EffectsGroupNode::~EffectsGroupNode() = default;
