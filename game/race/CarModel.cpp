/*
 * Holds one scene node by reference count and steps the values that animate it: the wheel angles
 * by frame time, the ground light by speed. These per-frame methods change members only; none of
 * them writes to the node. RenderAlone does the drawing and returns early until SetRootNode has
 * supplied a node. The static name builders use no object state and answer numbers outside their
 * tables with a shorter or empty name.
 */
#include "race/CarModel.h"

#include "render/GameSceneManager.h"
#include "scene/ISceneNode.h"

#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831855f;

// Indexed by the Lod values 0 to 3, so the order must follow that enum.
const char* const kLodNames[4] = {"BoxRes", "LowRes", "FullRes", "HiRes"};
const char* const kPartSuffixes[2] = {"_F-mesh", "_B-mesh"};
// Sized by kDriverPoseCount: a count raised without a new name leaves a null pointer that the
// range check in GetDriverPoseMeshName lets through.
const char* const kDriverPoseNames[CarModel::kDriverPoseCount] = {
    "Driver_Stopped-mesh", "Driver_Accel-mesh",  "Driver_Willy-mesh",     "Driver_Left-mesh",
    "Driver_HardLeft-mesh", "Driver_Right-mesh", "Driver_HardRight-mesh", "Driver_Jump-mesh",
    "Driver_LFStep-mesh",  "Driver_LBStep-mesh", "Driver_RFStep-mesh",    "Driver_RBStep-mesh",
};

// One wrap back into (-2 pi, 2 pi]: a step beyond a full turn stays outside until later frames.
float WrapOnce(float angle) {
    if (angle > kTwoPi) angle -= kTwoPi;
    if (angle < -kTwoPi) angle += kTwoPi;
    return angle;
}

} // namespace

CarModel::CarModel(int carIndex) : m_carIndex(carIndex) {}

CarModel::~CarModel() { SetRootNode(nullptr); }

void CarModel::SetRootNode(zorvik::scene::ISceneNode* node) {
    if (node == m_pRootNode) return;
    // The new node is grabbed before the old one is released, because dropping the old one may
    // destroy it together with children it holds.
    if (node) node->grab();
    if (m_pRootNode) {
        m_pRootNode->remove();
        m_pRootNode->drop();
    }
    m_pRootNode = node;
}

void CarModel::Load(int carId) { m_carId = carId; }

void CarModel::Update(int dtMs) {
    const float dt = static_cast<float>(dtMs) * 0.001f;
    m_rearWheelAngle = WrapOnce(m_rearWheelAngle + m_rearWheelSpin * dt);
    m_frontWheelAngle = WrapOnce(m_frontWheelAngle + m_frontWheelSpin * dt);
}

void CarModel::UpdateControls(int dtMs) { (void)dtMs; }

void CarModel::UpdateGroundLight(float speedKmh) {
    const float s = std::fabs(speedKmh);
    const float base = s > 10.f ? s : 10.f;
    float step = base / 100.f;
    // Up to 10 km/h the step is 9, at 50 it is 45, from 100 on it is 90. It applies per call,
    // whatever the frame time.
    step = step < 1.f ? step * 90.f : 90.f;
    for (int i = 0; i < 3; ++i) {
        float& current = m_groundLight[i];
        const float target = m_groundLightTarget[i];
        if (current < target)
            current = std::fmin(current + step, target);
        else if (current > target)
            current = std::fmax(current - step, target);
    }
}

bool CarModel::IsActive() { return true; }

bool CarModel::IsInactive() { return false; }

void CarModel::RenderAlone() {
    GameSceneManager* manager = GetGameSceneManager();
    if (!manager || !m_pRootNode) return;
    zorvik::scene::ISceneNode* root = manager->getRootSceneNode();
    zorvik::scene::ISceneNode* light = root ? root->getSceneNodeFromType(zorvik::scene::ESNT_LIGHT) : nullptr;
    // Read before the light moves under the car; afterwards getParent would no longer lead back to
    // its place in the scene.
    zorvik::scene::ISceneNode* lightParent = light ? light->getParent() : nullptr;
    // The light lends its place to the car for the draw and goes back afterwards; without one the
    // car is drawn unlit by the scene.
    if (light) {
        light->grab();
        m_pRootNode->addChild(light);
    }
    manager->drawAll(m_pRootNode, false, false, false);
    if (light) {
        if (lightParent)
            lightParent->addChild(light);
        else
            light->remove();
        light->drop();
    }
}

zorvik::core::stringc CarModel::GetLodMeshName(int level, int part) {
    zorvik::core::stringc name;
    if (level >= 0 && level < 4) name += kLodNames[level];
    // Level and part are checked separately: level 1 with part 1 gives "LowRes_B-mesh", level -1
    // with part 0 just "_F-mesh".
    if (part >= 0 && part < 2) name += kPartSuffixes[part];
    return name;
}

zorvik::core::stringc CarModel::GetLodMorpherName(int level) {
    zorvik::core::stringc name;
    if (level >= 0 && level < 4) {
        name += kLodNames[level];
        name += "-mesh-morpher";
    }
    return name;
}

zorvik::core::stringc CarModel::GetDriverPoseMeshName(int pose) {
    if (pose < 0 || pose >= kDriverPoseCount) return zorvik::core::stringc();
    return zorvik::core::stringc(kDriverPoseNames[pose]);
}
