// The car shadows' projection: the matrix against rays from the light computed here, the light
// height factors, a ground triangle used by exactly one update, the fallback under a fake player
// car, a projection that is not finite left unused, and the registrations in the car
// transparent pass.
#include "game/render/GameSceneTestSupport.h"

#include "render/CarProjectedShadowNode.h"
#include "render/GameRenderHooks.h"
#include "collada/CColladaMesh.h"
#include "scene/CMesh.h"
#include "scene/CMeshBuffer.h"

#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace car_projected_shadow_test {

using namespace gamerender;
using zorvik::core::matrix4;
using zorvik::core::vector3df;

// p transformed by the 4 x 4 matrix with the homogeneous divide.
vector3df project(const matrix4& m, const vector3df& p) {
    const float* M = m.pointer();
    const float x = M[0] * p.X + M[4] * p.Y + M[8] * p.Z + M[12];
    const float y = M[1] * p.X + M[5] * p.Y + M[9] * p.Z + M[13];
    const float z = M[2] * p.X + M[6] * p.Y + M[10] * p.Z + M[14];
    const float w = M[3] * p.X + M[7] * p.Y + M[11] * p.Z + M[15];
    return vector3df(x / w, y / w, z / w);
}

// Where the ray from L through p meets the plane n . x = 0.
vector3df rayHit(const vector3df& L, const vector3df& p, const vector3df& n) {
    const vector3df dir = p - L;
    const float t = -n.dotProduct(L) / n.dotProduct(dir);
    return L + dir * t;
}

void expectNear(const vector3df& a, const vector3df& b, float tolerance) {
    EXPECT_NEAR(a.X, b.X, tolerance);
    EXPECT_NEAR(a.Y, b.Y, tolerance);
    EXPECT_NEAR(a.Z, b.Z, tolerance);
}

TEST(ShadowProjection, PlaneThroughOriginMatchesTheRayFromTheLight) {
    struct Case {
        vector3df normal;
        vector3df light;
    };
    const Case cases[] = {
        {{0.f, 1.f, 0.f}, {80000.f, 768000.f, 80000.f}},
        {{0.f, 1.f, 0.f}, {-300.f, 900.f, 120.f}},
        {{0.2f, 0.95f, -0.1f}, {500.f, 4000.f, -700.f}},
        {{-0.3f, 0.8f, 0.5f}, {100.f, 2500.f, 300.f}},
    };
    const vector3df points[] = {{0.f, 0.f, 0.f}, {10.f, 50.f, -20.f}, {-40.f, 120.f, 35.f}, {5.f, 300.f, 5.f}};
    for (const Case& c : cases) {
        vector3df n = c.normal;
        n.normalize();
        const matrix4 M = BuildShadowProjection(n, 0.f, c.light);
        for (const vector3df& p : points) {
            const vector3df got = project(M, p);
            const vector3df want = rayHit(c.light, p, n);
            expectNear(got, want, 0.02f + want.getLength() * 1e-4f);
            EXPECT_NEAR(n.dotProduct(got), 0.f, 0.05f);
        }
    }
}

TEST(ShadowProjection, PlaneWithOffsetGivesTheListedElements) {
    const vector3df n(0.f, 0.6f, 0.8f), L(3.f, 7.f, -2.f);
    const float d = 5.f;
    const float G = n.dotProduct(L);
    const float want[16] = {G - L.X * n.X, -n.X * L.Y,    -n.X * L.Z,    -n.X,          //
                            -n.Y * L.X,    G - L.Y * n.Y, -n.Y * L.Z,    -n.Y,          //
                            -n.Z * L.X,    -n.Z * L.Y,    G - L.Z * n.Z, -n.Z,          //
                            L.X * d,       L.Y * d,       L.Z * d,       d + G};
    const matrix4 M = BuildShadowProjection(n, d, L);
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(M.pointer()[k], want[k]) << "element " << k;
}

TEST(ShadowProjection, LightHeightFactors) {
    struct Case {
        vector3df light;
        float factor;
        float y;
    };
    const Case cases[] = {
        {{80000.f, 5000.f, 80000.f}, CarProjectedShadowNode::kLightFactor, 768000.f},
        {{80000.f, 5000.f, 80000.f}, CarBodyProjectedShadowNode::kLightFactor, 480000.f},
        {{-2500.f, 10.f, 2500.f}, 4.8f, 0.f},
        {{-100.f, 10.f, -300.f}, 3.f, 1200.f},
    };
    for (const Case& c : cases) {
        const vector3df L = ShadowLight(c.light, c.factor);
        EXPECT_FLOAT_EQ(L.X, c.light.X);
        EXPECT_FLOAT_EQ(L.Y, c.y);
        EXPECT_FLOAT_EQ(L.Z, c.light.Z);
    }
}

// A mesh of three empty buffers (the recording driver draws nothing of them).
boost::intrusive_ptr<zorvik::scene::IMesh> threeBufferMesh() {
    boost::intrusive_ptr<zorvik::scene::CMesh> mesh(new zorvik::scene::CMesh(), false);
    for (int i = 0; i < 3; ++i) mesh->addMeshBuffer(boost::intrusive_ptr<zorvik::scene::IMeshBuffer>(new zorvik::scene::CMeshBuffer(), false));
    return mesh;
}

struct ShadowNodeFixture : GameSceneFixture {
    void SetUp() override {
        GameSceneFixture::SetUp();
        Owner = addNode("car", -2000, nullptr, nullptr, vector3df(100.f, 20.f, -50.f));
        Owner->updateAbsolutePosition();
        Shadow = new CarBodyProjectedShadowNode(Driver.get(), threeBufferMesh(), Owner, vector3df(80000.f, 5000.f, 80000.f), -1,
                                                vector3df(0.f, 0.f, 0.f), zorvik::core::quaternion(),
                                                vector3df(1.f, 1.f, 1.f));
        Smgr->Root->addChild(Shadow);
        Shadow->drop();
        GetPlayerCarGroundHook() = nullptr;
    }
    void TearDown() override {
        GetPlayerCarGroundHook() = nullptr;
        GameSceneFixture::TearDown();
    }
    // The flat ground y = 0 through the triangle's points.
    void handOverFlatGround() { Shadow->setGroundTriangle(0.f, 0.f, 0.f, 0.f, 0.f, 100.f, 100.f, 0.f, 0.f); }
    vector3df light() const { return Shadow->caster().getLight(); }

    TypedNode* Owner = nullptr;
    CarBodyProjectedShadowNode* Shadow = nullptr;
};

TEST_F(ShadowNodeFixture, TypeAndOwnerBoxes) {
    EXPECT_EQ(Shadow->getType(), zorvik::scene::makeSceneNodeType('s', 'h', 'd', 'w'));
    EXPECT_EQ(&Shadow->getBoundingBox(), &Owner->getBoundingBox());
    EXPECT_FLOAT_EQ(light().Y, 480000.f);
    EXPECT_EQ(Shadow->caster().getOwnMaterialCount(), 3u);
}

TEST_F(ShadowNodeFixture, TriangleIsUsedByExactlyOneEntry) {
    // A ground triangle whose normal points down the y axis: the projection onto y = 0.
    handOverFlatGround();
    Shadow->render(reinterpret_cast<void*>(1));
    const matrix4 first = Shadow->getAbsoluteTransformation();
    const vector3df corner(0.f, 40.f, 0.f);
    const vector3df want = rayHit(light(), vector3df(100.f, 60.f, -50.f), vector3df(0.f, 1.f, 0.f));
    expectNear(project(first, corner), want, 0.05f);
    EXPECT_FALSE(Shadow->caster().isTriangleNew());

    // The next entries of the frame use the fallback: with the owner as the player car and its
    // wheels settled, the ground is the owner's level.
    Shadow->render(reinterpret_cast<void*>(2));
    const matrix4 second = Shadow->getAbsoluteTransformation();
    const vector3df p = project(second, vector3df(0.f, 0.f, 0.f));
    EXPECT_NEAR(p.Y, 20.f, 0.01f);
    bool differs = false;
    for (int k = 0; k < 16; ++k) differs |= std::fabs(first.pointer()[k] - second.pointer()[k]) > 1e-3f;
    EXPECT_TRUE(differs);
}

TEST_F(ShadowNodeFixture, FallbackFollowsThePlayerCarAndItsWheelLift) {
    struct Case {
        float carY;
        float lift;
    };
    const Case cases[] = {{20.f, 0.f}, {20.f, 15.f}, {300.f, 0.f}, {300.f, 40.f}, {-80.f, 5.f}};
    for (const Case& c : cases) {
        Owner->setPosition(vector3df(100.f, c.carY, -50.f));
        Owner->updateAbsolutePosition();
        GetPlayerCarGroundHook() = [c] {
            PlayerCarGround g;
            g.exists = true;
            g.x = 100.f;
            g.y = c.carY;
            g.z = -50.f;
            g.wheelLift = c.lift;
            return g;
        };
        Shadow->updateShadowTransform();
        const matrix4& m = Shadow->getAbsoluteTransformation();
        // Every vertex lands on the level the car settles to, along the ray from the light
        // through the placed vertex.
        const vector3df L = light();
        const float t = (L.Y - c.carY + c.lift) / (L.Y - c.carY);
        const float X = L.X + (100.f - L.X) * t, Z = L.Z + (-50.f - L.Z) * t;
        const vector3df placed(2.f * 100.f - X, c.carY + c.lift, 2.f * -50.f - Z);
        // The car's own origin sits on the ground plane and stays where it is.
        expectNear(project(m, vector3df(0.f, 0.f, 0.f)), placed, 0.01f + placed.getLength() * 1e-5f);
        // Other vertices follow the ray from the light (the plane lies off the origin, so the
        // matrix is exact only up to the plane's offset against the light's height).
        for (const vector3df& v : {vector3df(30.f, 25.f, -10.f), vector3df(-20.f, 60.f, 40.f)}) {
            const vector3df ground = rayHit(L - placed, v, vector3df(0.f, 1.f, 0.f)) + placed;
            expectNear(project(m, v), ground, 0.5f);
        }
    }
}

TEST_F(ShadowNodeFixture, ProjectionThatIsNotFiniteKeepsThePreviousOne) {
    handOverFlatGround();
    Shadow->updateShadowTransform();
    const matrix4 kept = Shadow->getAbsoluteTransformation();
    // The light level with the player car: the fallback divides by zero.
    GetPlayerCarGroundHook() = [this] {
        PlayerCarGround g;
        g.exists = true;
        g.y = light().Y;
        g.wheelLift = 2.f;
        return g;
    };
    Shadow->updateShadowTransform();
    for (int k = 0; k < 16; ++k) EXPECT_EQ(Shadow->getAbsoluteTransformation().pointer()[k], kept.pointer()[k]);
}

TEST_F(ShadowNodeFixture, OneEntryPerBufferInTheCarTransparentPass) {
    Smgr->CullingEnabled = false;
    EXPECT_TRUE(Shadow->onRegisterSceneNode());
    const auto& list = Smgr->getLists(0).CarTransparent;
    ASSERT_EQ(list.size(), 3u);
    for (zorvik::u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].Node, Shadow);
        EXPECT_EQ(list[i].RenderData, reinterpret_cast<void*>(static_cast<uintptr_t>(i) + 1));
    }
}

TEST_F(ShadowNodeFixture, SceneFileMeshRegistersTheBuffersReadyToDraw) {
    boost::intrusive_ptr<zorvik::collada::CColladaMesh> mesh(new zorvik::collada::CColladaMesh(), false);
    for (int i = 0; i < 2; ++i)
        mesh->addMeshBuffer(boost::intrusive_ptr<zorvik::scene::IMeshBuffer>(new zorvik::scene::CMeshBuffer(), false));
    auto* node = new CarProjectedShadowNode(Driver.get(), mesh, Owner, vector3df(80000.f, 5000.f, 80000.f), nullptr, -1,
                                            vector3df(0.f, 0.f, 0.f), zorvik::core::quaternion(), vector3df(1.f, 1.f, 1.f));
    Smgr->Root->addChild(node);
    node->drop();
    EXPECT_EQ(node->getType(), zorvik::scene::makeSceneNodeType('s', 'h', 'd', 'w'));
    EXPECT_FLOAT_EQ(node->caster().getLight().Y, 768000.f);
    EXPECT_EQ(node->getAutomaticCulling(), zorvik::scene::EAC_OFF);
    Smgr->CullingEnabled = false;
    node->onRegisterSceneNode();
    const auto& list = Smgr->getLists(0).CarTransparent;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].Node, node);
    EXPECT_EQ(list[1].RenderData, reinterpret_cast<void*>(2));
}

} // namespace car_projected_shadow_test
