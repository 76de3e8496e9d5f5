// Scene baking on OpenGL ES 2.0 (Mesa, headless): mesh nodes of a solid and a blending material
// are baked into a batch scene node, and the frame drawn from the batches matches, pixel for
// pixel, the frame drawn from the original nodes.
#include "RenderListTestSupport.h"
#include "SceneOnGLES2Support.h"

#include "scene/CBatchSceneNode.h"
#include "scene/CMeshSceneNode.h"

#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace scene_baking_gl_test {

namespace {

using namespace gles2test;
using rendertest::CTestMesh;
using rendertest::CTestMeshBuffer;
using namespace zorvik::scene;

class SceneBakingOnGLES2 : public SceneOnGLES2Fixture {
protected:
    void SetUp() override {
        SceneOnGLES2Fixture::SetUp();
        setUpScene("bakesolid", "bakeblend");
    }

    // A mesh node of quads of side 2 in its plane z = 0, one centred on each x offset, in one
    // colour.
    CMeshSceneNode* addQuad(const boost::intrusive_ptr<CMaterial>& material, SColor colour,
                            const core::vector3df& position, const std::vector<f32>& offsets = {0.f}) {
        std::vector<SVertex> vertices;
        std::vector<u16> indices;
        for (f32 x : offsets) {
            const u16 base = static_cast<u16>(vertices.size());
            vertices.push_back({x - 1.f, -1.f, 0.f, colour});
            vertices.push_back({x + 1.f, -1.f, 0.f, colour});
            vertices.push_back({x - 1.f, 1.f, 0.f, colour});
            vertices.push_back({x + 1.f, 1.f, 0.f, colour});
            for (u16 i : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<u16>(base + i));
        }
        auto streams = makeStreams(vertices);
        const SPrimitiveStream primitives(makeIndices(indices), 0, static_cast<u32>(indices.size()), 0,
                                          static_cast<u32>(vertices.size()), EIT_16BIT, EPT_TRIANGLES);
        boost::intrusive_ptr<CTestMesh> mesh(new CTestMesh(), false);
        mesh->add(boost::intrusive_ptr<IMeshBuffer>(new CTestMeshBuffer(streams, primitives), false), material);
        mesh->Box = core::aabbox3df(offsets.front() - 1.f, -1.f, 0.f, offsets.back() + 1.f, 1.f, 0.f);
        auto* node = new CMeshSceneNode(mesh, -1, position, core::quaternion(0.f, 0.f, 0.f, 1.f),
                                        core::vector3df(1.f, 1.f, 1.f));
        Smgr->Root->addChild(node);
        node->drop();
        Quads.push_back(node);
        return node;
    }

    std::vector<unsigned char> framePixels() {
        frame();
        std::vector<unsigned char> rgba;
        EXPECT_TRUE(Context->readPixels(rgba));
        return rgba;
    }

    std::vector<CMeshSceneNode*> Quads;
};

TEST_F(SceneBakingOnGLES2, BakedSceneDrawsTheSamePixels) {
    addQuad(SolidMaterial, SColor(255, 0, 0, 255), core::vector3df(-4.f, 0.f, 0.f));
    addQuad(SolidMaterial, SColor(0, 255, 0, 255), core::vector3df(1.f, 0.f, 0.f));
    addQuad(SolidMaterial, SColor(255, 255, 0, 255), core::vector3df(4.f, 1.f, 0.f));
    // Half over the green quad, nearer the camera.
    addQuad(BlendMaterial, SColor(0, 0, 255, 128), core::vector3df(2.f, -0.5f, -1.f));

    const std::vector<unsigned char> before = framePixels();
    // Red, green, and where the blue quad lies over the green one both.
    int red = 0, mixed = 0;
    for (std::size_t i = 0; i < before.size(); i += 4) {
        if (before[i] > 200 && before[i + 1] < 50) ++red;
        if (before[i + 1] > 100 && before[i + 2] > 100 && before[i] < 50) ++mixed;
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(mixed, 5);

    core::array<ISceneNode*> roots;
    for (CMeshSceneNode* q : Quads) roots.push_back(q);
    CBatchSceneNode* baked = Smgr->bakeSceneNodes(roots, nullptr, false, nullptr, nullptr, core::vector3df());
    ASSERT_TRUE(baked);
    // The solid list orders entries by material, so the blending quad lands before, after or
    // between the solid ones: two batches, or three when it parts them.
    const u32 batches = baked->getBatchMesh()->getBatchCount();
    EXPECT_GE(batches, 2u);
    EXPECT_LE(batches, 3u);
    EXPECT_EQ(baked->getBatchMesh()->getSegmentCount(), 4u);
    EXPECT_EQ(Smgr->CurrentDriver, Driver);

    for (CMeshSceneNode* q : Quads) q->setVisible(false);
    const std::vector<unsigned char> hidden = framePixels();
    EXPECT_GT(differingPixels(before, hidden), 100);

    Smgr->Root->addChild(baked);
    baked->drop();
    const std::vector<unsigned char> after = framePixels();
    EXPECT_EQ(differingPixels(before, after), 0);
}

TEST_F(SceneBakingOnGLES2, CellsCutDrawsWithoutChangingThePicture) {
    // Two nodes of two quads each, four units apart.
    addQuad(SolidMaterial, SColor(255, 128, 0, 255), core::vector3df(-4.f, -0.5f, 0.f), {0.f, 4.f});
    addQuad(BlendMaterial, SColor(0, 0, 255, 160), core::vector3df(-3.f, 0.5f, -0.5f), {0.f, 4.f});
    const std::vector<unsigned char> before = framePixels();

    core::array<ISceneNode*> roots;
    for (CMeshSceneNode* q : Quads) roots.push_back(q);
    // Cells of three units part the quads of each draw.
    CBatchSceneNode* baked =
        Smgr->bakeSceneNodes(roots, nullptr, false, nullptr, nullptr, core::vector3df(3.f, 3.f, 3.f));
    ASSERT_TRUE(baked);
    EXPECT_EQ(baked->getBatchMesh()->getBatchCount(), 2u);
    EXPECT_EQ(baked->getBatchMesh()->getSegmentCount(), 4u);
    for (CMeshSceneNode* q : Quads) q->setVisible(false);
    Smgr->Root->addChild(baked);
    baked->drop();
    EXPECT_EQ(differingPixels(before, framePixels()), 0);
}

} // namespace

}  // namespace scene_baking_gl_test
