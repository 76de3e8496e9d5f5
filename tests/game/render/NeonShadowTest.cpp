// The neon ground glow's vertex table: the outer ring leaning away from the sun in the car's
// frame, clamped between the inner and outer limits (midpoints within the inner window on their
// zero axis), a sun below the car leaning like its mirror image above, and the inner four
// vertices never moving; registration in the overlay pass while visible. A cover: the core of the
// inner part it hides (opaque car mesh nodes beside the patch, low over it, reaching past the core
// by the margin), the core's corners and the frame's triangles, and the core left out only while
// the cover is in the frame's car list.
#include "game/render/GameSceneTestSupport.h"

#include "render/NeonShadowNode.h"
#include "render/TintedMeshSceneNode.h"

#include <cmath>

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

struct CoverFixture : NeonFixture {
    // A flat opaque or blended square of half sizes x and z at height y in its node's frame.
    boost::intrusive_ptr<CTestMesh> square(float x, float z, float y, bool blend) {
        batchtest::SGeometry g = batchtest::makeGeometry(
            Driver.get(), {{-x, y, -z}, {x, y, -z}, {x, y, z}, {-x, y, z}}, 0xFF000000u, {0, 1, 2, 0, 2, 3}, EPT_TRIANGLES);
        auto m = adopt(new CTestMesh());
        m->add(adopt<IMeshBuffer>(new CTestMeshBuffer(g.Streams, g.Primitives)),
               CMaterial::allocate(makeSceneRenderer(Driver.get(), blend ? "CoverBlend" : "CoverSolid", blend), "m"));
        m->Box = core::aabbox3df(-x, y, -z, x, y, z);
        return m;
    }
    template <class Node>
    Node* cover(const boost::intrusive_ptr<CTestMesh>& mesh, ISceneNode* parent, float scale = 1.f) {
        auto* node = new Node(mesh, -1, vector3df(0.f, 0.f, 0.f), core::quaternion(), vector3df(scale, scale, scale));
        parent->addChild(node);
        node->drop();
        return node;
    }
};

TEST_F(CoverFixture, CoreTheCoverHides) {
    // The inner part's half sizes are 50 and 100; the core grown by a quarter must lie under the cover.
    struct Case {
        const char* what;
        float x, z, y, scale;
        bool blend, carMesh, beside;
        float core;
    } cases[] = {
        {"wide opaque plane", 70, 130, 1, 1, false, true, true, 0.95f},
        {"the core limited by the plane's reach", 55, 110, 1, 1, false, true, true, 0.85f},
        {"the node's scale counts", 50, 100, 1, 1.2f, false, true, true, 0.95f},
        {"a blended plane hides nothing", 70, 130, 1, 1, true, true, true, 0.f},
        {"too high over the patch", 70, 130, 5, 1, false, true, true, 0.f},
        {"too small for the least core", 15, 30, 1, 1, false, true, true, 0.f},
        {"not a car mesh node (drawn with depth test)", 70, 130, 1, 1, false, false, true, 0.f},
        {"under another parent", 70, 130, 1, 1, false, true, false, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ISceneNode* parent = c.beside ? static_cast<ISceneNode*>(Car) : Smgr->Root;
        const boost::intrusive_ptr<CTestMesh> mesh = square(c.x, c.z, c.y, c.blend);
        ISceneNode* node = c.carMesh ? static_cast<ISceneNode*>(cover<CarMeshSceneNode>(mesh, parent, c.scale))
                                     : static_cast<ISceneNode*>(cover<CMeshSceneNode>(mesh, parent, c.scale));
        EXPECT_NEAR(Neon->coverableCore(node), c.core, 1e-5f);
        // Each case follows the last one's cover: one that hides nothing takes it away.
        EXPECT_EQ(Neon->setInnerCover(node), c.core > 0.f);
        EXPECT_EQ(Neon->getInnerCover(), c.core > 0.f ? node : nullptr);
        EXPECT_NEAR(Neon->getCoreScale(), c.core, 1e-5f);
        node->remove();
    }
    EXPECT_FALSE(Neon->setInnerCover(nullptr));
    EXPECT_EQ(Neon->getInnerCover(), nullptr);
}

TEST_F(CoverFixture, CoreCornersAndTheFrameFillTheInnerPart) {
    ASSERT_TRUE(Neon->setInnerCover(cover<CarMeshSceneNode>(square(55, 110, 1, false), Car)));
    const float s = Neon->getCoreScale();
    ASSERT_NEAR(s, 0.85f, 1e-5f);
    for (u32 k = 0; k < NeonShadowNode::kCoreVertices; ++k) {
        const vector3df inner = Neon->getVertexPosition(k), core = Neon->getCorePosition(k);
        EXPECT_NEAR(core.X, inner.X * s, 1e-4f) << k;
        EXPECT_NEAR(core.Z, inner.Z * s, 1e-4f) << k;
        EXPECT_FLOAT_EQ(core.Y, NeonShadowNode::kHeight) << k;
    }
    // The covered table: the full table's ring, then the frame, whose area is the inner part's
    // less the core's, each triangle of it between the two.
    for (u32 i = 0; i < NeonShadowNode::kIndices - NeonShadowNode::kInnerIndices; ++i)
        EXPECT_EQ(NeonShadowNode::kCoveredIndexTable[i], NeonShadowNode::kIndexTable[NeonShadowNode::kInnerIndices + i]);
    auto at = [&](zorvik::u16 i) { return i < NeonShadowNode::kVertices ? Neon->getVertexPosition(i) : Neon->getCorePosition(i - 12u); };
    float area = 0.f;
    for (u32 i = NeonShadowNode::kIndices - NeonShadowNode::kInnerIndices; i < NeonShadowNode::kCoveredIndices; i += 3) {
        const vector3df a = at(NeonShadowNode::kCoveredIndexTable[i]), b = at(NeonShadowNode::kCoveredIndexTable[i + 1]),
                        c = at(NeonShadowNode::kCoveredIndexTable[i + 2]);
        bool core = false;
        for (zorvik::u32 k = 0; k < 3; ++k) core = core || NeonShadowNode::kCoveredIndexTable[i + k] >= 12;
        EXPECT_TRUE(core) << "frame triangle " << i / 3 << " touches the core";
        area += std::fabs((b.X - a.X) * (c.Z - a.Z) - (b.Z - a.Z) * (c.X - a.X)) / 2.f;
    }
    EXPECT_NEAR(area, 100.f * 200.f * (1.f - s * s), 1e-1f);
}

TEST_F(CoverFixture, CoreLeftOutWhileTheCoverIsInTheCarList) {
    auto* plane = cover<CarMeshSceneNode>(square(70, 130, 1, false), Car);
    EXPECT_TRUE(Neon->drawsCore()) << "no cover";
    ASSERT_TRUE(Neon->setInnerCover(plane));
    EXPECT_TRUE(Neon->drawsCore()) << "the cover not registered";
    Smgr->CullingEnabled = false;
    plane->onRegisterSceneNode();
    ASSERT_EQ(Smgr->getLists(0).Car.size(), 1u);
    EXPECT_FALSE(Neon->drawsCore());
    Smgr->getLists(0).Car.clear();
    EXPECT_TRUE(Neon->drawsCore()) << "the list rebuilt without the cover";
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
