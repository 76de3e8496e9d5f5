// The neon ground glow's vertex table: the outer ring leaning away from the sun in the car's
// frame, clamped between the inner and outer limits (midpoints within the inner window on their
// zero axis), a sun below the car leaning like its mirror image above, and the inner four
// vertices never moving; registration in the overlay pass while visible.
#include "game/render/GameSceneTestSupport.h"

#include "render/NeonShadowNode.h"

// Everything below stays inside this file when unity builds join test files.
namespace neon_shadow_test {

using namespace gamerender;
using zorvik::u32;

struct NeonFixture : GameSceneFixture {
    void SetUp() override {
        GameSceneFixture::SetUp();
        // Footprint 100 x 200: inner limits 110 and 160, outer limits 550 and 640.
        Neon = new NeonShadowNode(Driver.get(), 100.f, 200.f);
        Car = addNode("car", -2000, nullptr, nullptr, vector3df(0.f, 0.f, 0.f));
        Car->addChild(Neon);
        Neon->drop();
    }
    NeonShadowNode* Neon = nullptr;
    TypedNode* Car = nullptr;
};

TEST_F(NeonFixture, Limits) {
    EXPECT_FLOAT_EQ(Neon->getInnerLimitX(), 110.f);
    EXPECT_FLOAT_EQ(Neon->getInnerLimitZ(), 160.f);
    EXPECT_FLOAT_EQ(Neon->getOuterLimitX(), 550.f);
    EXPECT_FLOAT_EQ(Neon->getOuterLimitZ(), 640.f);
    const float rest[12][2] = {{-50, 100}, {50, 100},  {-50, -100}, {50, -100}, {-100, 140}, {100, 140},
                               {-100, -140}, {100, -140}, {0, 140}, {100, 0}, {0, -140}, {-100, 0}};
    for (u32 i = 0; i < 12; ++i) {
        EXPECT_FLOAT_EQ(Neon->getVertexPosition(i).X, rest[i][0]) << i;
        EXPECT_FLOAT_EQ(Neon->getVertexPosition(i).Y, 0.01f) << i;
        EXPECT_FLOAT_EQ(Neon->getVertexPosition(i).Z, rest[i][1]) << i;
    }
}

TEST_F(NeonFixture, OuterRingLeansAwayFromTheSun) {
    struct Case {
        vector3df car;
        vector3df sun;
        float ring[8][2];  // vertices 4 to 11, x and z
    };
    const Case cases[] = {
        // Straight above: no lean, the ring at the inner limits.
        {{0, 0, 0},
         {0, 1000, 0},
         {{-110, 160}, {110, 160}, {-110, -160}, {110, -160}, {0, 160}, {110, 0}, {0, -160}, {-110, 0}}},
        // Low in +x: lean -75 in x; midpoints 8 and 10 move sideways inside the inner window.
        {{0, 0, 0},
         {100, 20, 0},
         {{-175, 160}, {110, 160}, {-175, -160}, {110, -160}, {-75, 160}, {110, 0}, {-75, -160}, {-175, 0}}},
        // The same sun below the car.
        {{0, 0, 0},
         {100, -20, 0},
         {{-175, 160}, {110, 160}, {-175, -160}, {110, -160}, {-75, 160}, {110, 0}, {-75, -160}, {-175, 0}}},
        // The same in the frame of a car moved by 1000 in x.
        {{1000, 0, 0},
         {1100, 20, 0},
         {{-175, 160}, {110, 160}, {-175, -160}, {110, -160}, {-75, 160}, {110, 0}, {-75, -160}, {-175, 0}}},
        // On the horizon far out: every clamp at its limit.
        {{0, 0, 0},
         {-1000, 0, 1000},
         {{-110, 160}, {550, 160}, {-110, -640}, {550, -640}, {110, 160}, {550, -160}, {110, -640}, {-110, -160}}},
    };
    for (const Case& c : cases) {
        Car->setPosition(c.car);
        Car->updateAbsolutePosition();
        Neon->update(Car, c.sun);
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(Neon->getVertexPosition(i).X, Neon->getBasePosition(i).X);
            EXPECT_FLOAT_EQ(Neon->getVertexPosition(i).Z, Neon->getBasePosition(i).Z);
        }
        for (u32 i = 4; i < 12; ++i) {
            EXPECT_NEAR(Neon->getVertexPosition(i).X, c.ring[i - 4][0], 1e-3f) << "vertex " << i << " sun " << c.sun.X;
            EXPECT_FLOAT_EQ(Neon->getVertexPosition(i).Y, 0.01f);
            EXPECT_NEAR(Neon->getVertexPosition(i).Z, c.ring[i - 4][1], 1e-3f) << "vertex " << i << " sun " << c.sun.X;
        }
    }
}

TEST_F(NeonFixture, RegistersInTheOverlayPassWhileVisible) {
    Smgr->CullingEnabled = false;
    EXPECT_TRUE(Neon->onRegisterSceneNode());
    ASSERT_EQ(Smgr->getLists(0).Overlay.size(), 1u);
    EXPECT_EQ(Smgr->getLists(0).Overlay[0].Node, Neon);
    Neon->setVisible(false);
    EXPECT_FALSE(Neon->onRegisterSceneNode());
    EXPECT_EQ(Smgr->getLists(0).Overlay.size(), 1u);
}

TEST(NeonShadowTable, IndicesCoverTheRing) {
    // 14 triangles over 12 vertices, every vertex used.
    bool used[12] = {};
    for (zorvik::u16 i : NeonShadowNode::kIndexTable) {
        ASSERT_LT(i, 12);
        used[i] = true;
    }
    for (bool u : used) EXPECT_TRUE(u);
}

} // namespace neon_shadow_test
