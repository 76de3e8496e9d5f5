// The visual half of every driven car: the root scene node it holds, the wheels' spin angles, the
// ground-light tint of the body, the catalogue car it shows with its level of detail, and the
// names under which the model loader finds level-of-detail meshes, their morphers and the
// driver's pose meshes in a car's scene file. No physics: the driving model is the second base
// of LogicCar.
#pragma once

#include "zorvikString.h"

#include <cstdint>

namespace zorvik::scene {
class ISceneNode;
}

class CarModel {
public:
    // m_flags bits.
    enum Flags : uint32_t {
        kFlagAlways = 0x1,
        kFlagStateBit1 = 0x2,
        kFlagStateBit5 = 0x4,
        kFlagNoLodMorphers = 0x8,
        kFlagInput0Held = 0x10,
        kFlagInput1Held = 0x20,
        kFlagShowroomSpin = 0x40,
    };
    enum Lod : int32_t { kLodNone = -1, kLodBox = 0, kLodLow = 1, kLodFull = 2, kLodHigh = 3 };
    static constexpr int kDriverPoseCount = 12;

    explicit CarModel(int carIndex);
    // Detaches the root node from its parent and drops the reference held; nothing without one.
    virtual ~CarModel();
    CarModel(const CarModel&) = delete;
    CarModel& operator=(const CarModel&) = delete;

    // Slots 2 to 10.
    // Stores the catalogue id.
    virtual void Load(int carId);
    // Advances the wheel spin angles by the frame time, each wrapped back once.
    virtual void Update(int dtMs);
    virtual void UpdateControls(int dtMs);
    // Moves the ground light towards its target by a step that grows with the speed (km/h).
    virtual void UpdateGroundLight(float speedKmh);
    virtual void SetMorphWeight(int channel, float weight) = 0;
    virtual float GetMorphWeight(int channel) = 0;
    virtual bool IsActive();
    virtual bool IsInactive();
    // Draws the model alone, lit by the scene's first light, through the game scene manager.
    virtual void RenderAlone();

    // Holds a reference to node (dropping the one held before); null releases.
    void SetRootNode(zorvik::scene::ISceneNode* node);
    zorvik::scene::ISceneNode* GetRootNode() const { return m_pRootNode; }
    int GetCarIndex() const { return m_carIndex; }

    // "BoxRes", "LowRes", "FullRes" or "HiRes" for levels 0 to 3, then "_F-mesh" for part 0 or
    // "_B-mesh" for part 1; empty level names and suffixes outside the tables.
    static zorvik::core::stringc GetLodMeshName(int level, int part);
    // "<level name>-mesh-morpher" for levels 0 to 3, else empty.
    static zorvik::core::stringc GetLodMorpherName(int level);
    // The driver pose target names of poses 0 to 11, else empty.
    static zorvik::core::stringc GetDriverPoseMeshName(int pose);

    // Members, in declaration order.
    float m_baseColor[3] = {1.f, 1.f, 1.f};
    float m_groundLight[3] = {1.f, 1.f, 1.f};
    float m_groundLightTarget[3] = {1.f, 1.f, 1.f};
    zorvik::scene::ISceneNode* m_pRootNode = nullptr;
    float m_steer = 0.f;
    float m_frontWheelSpin = 0.f;  // rad/s
    float m_rearWheelSpin = 0.f;   // rad/s
    float m_rearWheelAngle = 0.f;  // rad
    float m_frontWheelAngle = 0.f; // rad
    int32_t m_carIndex = 0;
    int32_t m_carId = 0;
    int32_t m_lod = kLodHigh;
    uint32_t m_flags = kFlagAlways;
    bool m_bShown = true;
};
