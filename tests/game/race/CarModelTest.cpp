// The car model base: the level-of-detail, morpher and driver-pose name builders, the wheel spin
// angles with their single wrap, the ground-light steps, and the root node held and released.
#include "game/race/CarTestSupport.h"

#include "race/CarModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace car_model_test {

class Model : public CarModel {
public:
    Model() : CarModel(4) {}
    void SetMorphWeight(int, float) override {}
    float GetMorphWeight(int) override { return 0.f; }
};

TEST(CarModel, NameBuildersFollowTheirTables) {
    struct Row {
        int level, part;
        const char* mesh;
    } meshes[] = {
        {3, 0, "HiRes_F-mesh"}, {0, 1, "BoxRes_B-mesh"}, {1, 0, "LowRes_F-mesh"}, {2, 5, "FullRes"},
        {7, 1, "_B-mesh"},      {-1, -1, ""},            {2, 1, "FullRes_B-mesh"},
    };
    for (const Row& row : meshes)
        EXPECT_EQ(std::string(CarModel::GetLodMeshName(row.level, row.part).c_str()), row.mesh) << row.level << row.part;
    const char* morphers[] = {"BoxRes-mesh-morpher", "LowRes-mesh-morpher", "FullRes-mesh-morpher", "HiRes-mesh-morpher"};
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(std::string(CarModel::GetLodMorpherName(level).c_str()), morphers[level]);
    EXPECT_TRUE(CarModel::GetLodMorpherName(4).empty());
    EXPECT_TRUE(CarModel::GetLodMorpherName(-1).empty());
    const char* poses[] = {"Driver_Stopped-mesh", "Driver_Accel-mesh",  "Driver_Willy-mesh",     "Driver_Left-mesh",
                           "Driver_HardLeft-mesh", "Driver_Right-mesh", "Driver_HardRight-mesh", "Driver_Jump-mesh",
                           "Driver_LFStep-mesh",  "Driver_LBStep-mesh", "Driver_RFStep-mesh",    "Driver_RBStep-mesh"};
    for (int pose = 0; pose < 12; ++pose) EXPECT_EQ(std::string(CarModel::GetDriverPoseMeshName(pose).c_str()), poses[pose]);
    EXPECT_TRUE(CarModel::GetDriverPoseMeshName(12).empty());
    EXPECT_TRUE(CarModel::GetDriverPoseMeshName(-1).empty());
}

TEST(CarModel, WheelAnglesAdvanceAndWrapOnce) {
    struct Row {
        float angle, spin;
        int dtMs;
        float expected;
    } rows[] = {
        {6.0f, 10.f, 100, 7.0f - 6.2831855f}, // 0.7168
        {-6.0f, -10.f, 100, -7.0f + 6.2831855f},
        {0.f, 100.f, 100, 10.f - 6.2831855f},
        {0.f, 1000.f, 100, 100.f - 6.2831855f}, // more than a turn a frame stays outside for now
        {3.f, 10.f, 0, 3.f},
        {6.2831855f, 0.f, 33, 6.2831855f},      // exactly a turn is not above it
    };
    for (const Row& row : rows) {
        Model m;
        m.m_frontWheelAngle = m.m_rearWheelAngle = row.angle;
        m.m_frontWheelSpin = m.m_rearWheelSpin = row.spin;
        m.Update(row.dtMs);
        EXPECT_NEAR(m.m_frontWheelAngle, row.expected, 1e-4f) << row.angle << " " << row.spin;
        EXPECT_NEAR(m.m_rearWheelAngle, row.expected, 1e-4f);
    }
    Model m;
    m.m_frontWheelAngle = 6.0f;
    m.m_frontWheelSpin = 10.f;
    m.Update(100);
    EXPECT_NEAR(m.m_frontWheelAngle, 0.7168f, 1e-4f);
}

TEST(CarModel, GroundLightStepsGrowWithSpeed) {
    struct Row {
        float kmh, current, target, expected;
    } rows[] = {
        {0.f, 1.f, 0.2f, 0.2f},        // colours move at once
        {0.f, 0.f, 1000.f, 9.f},       // 9 below 10 km/h
        {5.f, 1000.f, 0.f, 991.f},
        {50.f, 0.f, 1000.f, 45.f},     // grows linearly
        {-50.f, 0.f, 1000.f, 45.f},    // reversing counts the same
        {100.f, 0.f, 1000.f, 90.f},    // 90 from 100 km/h on
        {400.f, 1000.f, 0.f, 910.f},
        {400.f, 5.f, 5.f, 5.f},        // equal stays
    };
    for (const Row& row : rows) {
        Model m;
        for (int i = 0; i < 3; ++i) {
            m.m_groundLight[i] = row.current;
            m.m_groundLightTarget[i] = row.target;
        }
        m.UpdateGroundLight(row.kmh);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(m.m_groundLight[i], row.expected) << row.kmh;
    }
}

TEST(CarModel, TheRootNodeIsHeldAndReleased) {
    {
        Model m;
        EXPECT_EQ(m.m_carIndex, 4);
        EXPECT_EQ(m.m_lod, CarModel::kLodHigh);
        EXPECT_EQ(m.m_flags, CarModel::kFlagAlways);
        EXPECT_TRUE(m.IsActive());
        EXPECT_FALSE(m.IsInactive());
        m.Load(17);
        EXPECT_EQ(m.m_carId, 17);
        m.RenderAlone(); // without a scene manager or a node: nothing
    } // a model whose node was never loaded does nothing
    worldscene::PlacedNode* parent = worldscene::group("scene");
    worldscene::PlacedNode* node = worldscene::group("car");
    parent->addChild(node);
    EXPECT_EQ(node->getReferenceCount(), 2);
    {
        Model m;
        m.SetRootNode(node);
        EXPECT_EQ(node->getReferenceCount(), 3);
        m.SetRootNode(node); // the same node again holds no second reference
        EXPECT_EQ(node->getReferenceCount(), 3);
    }
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getReferenceCount(), 1);
    node->drop();
    parent->drop();
}

} // namespace car_model_test
