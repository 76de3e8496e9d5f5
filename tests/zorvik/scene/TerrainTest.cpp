// The terrain node on the null driver: grids built from generated heightmaps, refused images,
// storage sizes, detail thresholds, smoothing and normals, the camera-driven detail pass, index
// generation with border snapping, baked transforms, height queries, texture scales, attributes,
// copies and the draw the scene makes.
#include "TerrainTestSupport.h"

#include "../video/BatchingTestSupport.h"
#include "CAttributes.h"
#include "CEngineObjectFactory.h"
#include "IFileSystem.h"
#include "RenderListTestSupport.h"
#include "SceneNodeTestSupport.h"
#include "scene/CSceneManager.h"
#include "video/CNullDriver.h"

#include <cmath>
#include <set>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace terrain_test {

namespace {

using namespace terraintest;
using rendertest::adopt;
using scenetest::TestCamera;
using batchtest::makeBatchShader;
using batchtest::makeRenderer;

// A mask has one bit per vertex attribute, at the attribute's own number. Position has no constant
// here: the tests read positions from terrains whose masks do not name it.
constexpr u32 MaskTex0 = 1u << EVA_TEXCOORD0;
constexpr u32 MaskTex1 = 1u << EVA_TEXCOORD1;
constexpr u32 MaskNormal = 1u << EVA_NORMAL;
constexpr u32 MaskColor = 1u << EVA_COLOR0;
constexpr u32 MaskAll = MaskTex0 | MaskTex1 | MaskNormal | MaskColor;
// The mask the node factory uses.
constexpr u32 FactoryMask = 4;

// The components are x, y, z, w, so a lone 1 at the end means no rotation. Quaternions hold the
// half angle, which is why the quarter turn below has sin 45 and cos 45 degrees, both about
// 0.7071, in y and w.
const core::quaternion NoTurn(0.f, 0.f, 0.f, 1.f);
// A quarter turn about y.
const core::quaternion QuarterTurnY(0.f, 0.70710677f, 0.f, 0.70710677f);

// Starts without a camera, so loading, transform and height tests run on the node alone; tests of
// the detail pass call addCamera. There is no TearDown because members are destroyed in reverse
// order: the manager goes before the file system and the driver it was given.
class TerrainTest : public ::testing::Test {
protected:
    void SetUp() override {
        Driver = adopt(new rendertest::CSceneRecordingDriver());
        io::IFileSystem* fs = nullptr;
        // The call hands back a new reference through fs, and adopt takes that one over instead of
        // adding another.
        CEngineObjectFactory::getActive()->createFileSystem(fs);
        FileSystem = adopt(fs);
        Smgr = adopt(new CSceneManager(Driver.get(), FileSystem.get()));
    }

    // A terrain attached to the scene root (the root owns it).
    CTerrainSceneNode* makeTerrain(u32 mask, s32 lodLevels, s32 patchVertices,
                                   const core::vector3df& position = core::vector3df(0.f, 0.f, 0.f),
                                   const core::quaternion& rotation = NoTurn,
                                   const core::vector3df& scale = core::vector3df(1.f, 1.f, 1.f)) {
        // The node has no grid until a heightmap is loaded; its size and patch count are 0 up to
        // then. Every terrain made here gets the id 7. The returned pointer is borrowed and ends
        // with remove() or with the scene.
        auto* node = new CTerrainSceneNode(FileSystem, 7, mask, lodLevels, patchVertices, position, rotation, scale);
        Smgr->Root->addChild(node);
        node->drop();
        return node;
    }

    bool load(CTerrainSceneNode* node, u32 width, u32 height, const PixelFunction& pixel, s32 smooth = 0,
              SColor color = SColor(255, 255, 255, 255), const char* name = "height.png") {
        // The in-memory file is a temporary that lives until the call returns, which is long
        // enough because the heights are read during the load. Its name becomes the node's
        // heightmap name.
        return node->loadHeightmap(memoryFile(makePng(width, height, pixel), name).get(), color, smooth);
    }

    // A flat grid of the given size.
    CTerrainSceneNode* flatTerrain(u32 size, s32 patchVertices, s32 lodLevels = 17, u32 mask = FactoryMask) {
        // The 17 levels asked for by default are an upper bound: for common patch sizes the load
        // lowers them to what the patch can halve, for example 4 for patches of 16 quads.
        CTerrainSceneNode* node = makeTerrain(mask, lodLevels, patchVertices);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns a pointer.
        EXPECT_TRUE(load(node, size, size, [](u32, u32) { return grey(0); }));
        return node;
    }

    TestCamera* addCamera(const core::vector3df& position, const core::vector3df& target) {
        auto* camera = new TestCamera();
        Smgr->Root->addChild(camera);
        camera->drop();
        Smgr->setActiveCamera(camera);
        // A box this large takes in every patch, so detail levels depend on distance alone until a
        // test narrows it.
        camera->Frustum.BoundingBox = core::aabbox3df(-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f);
        moveCamera(camera, position, target);
        return camera;
    }

    // Updates the absolute position at once, because the detail tests call the node directly and
    // no animate runs in between.
    static void moveCamera(TestCamera* camera, const core::vector3df& position, const core::vector3df& target) {
        camera->setPosition(position);
        camera->setTarget(target);
        camera->updateAbsolutePosition();
    }

    // The list follows the patch array, row by row: on a grid of 4 x 4 patches, patch (1, 2) is
    // entry 6.
    std::vector<s32> lods(const CTerrainSceneNode* node) const {
        std::vector<s32> out;
        for (u32 i = 0; i < node->getPatchCount(); ++i) out.push_back(node->getPatches()[i].Lod);
        return out;
    }

    qxtest::RecordingLogger Log;
    boost::intrusive_ptr<rendertest::CSceneRecordingDriver> Driver;
    boost::intrusive_ptr<io::IFileSystem> FileSystem;
    boost::intrusive_ptr<CSceneManager> Smgr;
};

// ---- loading ----

TEST_F(TerrainTest, BuildsGridFromGreyHeightmap) {
    // Vertex (r, c) reads the pixel at column 4 - r, row c.
    const auto value = [](u32 x, u32 y) { return 10 * x + 40 * y; };
    CTerrainSceneNode* node = makeTerrain(MaskAll, 3, 5);
    ASSERT_TRUE(load(node, 5, 5, [&](u32 x, u32 y) { return grey(value(x, y)); }, 0, SColor(1, 2, 3, 4)));

    EXPECT_EQ(node->getGridSize(), 5);
    // A patch counts its vertices with both borders, so 5 vertices make 4 quads, and the 4 quads
    // of this grid make one patch per side.
    EXPECT_EQ(node->getPatchQuads(), 4);
    EXPECT_EQ(node->getPatchesPerSide(), 1);
    EXPECT_EQ(node->getHeightmapName(), "height.png");
    EXPECT_TRUE(Log.contains("Generated terrain data (5x5) in "));

    const IMeshBuffer& source = *node->getSourceMesh()->getMeshBuffer(0);
    ASSERT_EQ(source.getVertexStreams()->getVertexCount(), 25u);
    ASSERT_EQ(node->getDrawBuffer()->getVertexStreams()->getVertexCount(), 25u);
    for (u32 r = 0; r < 5; ++r)
        for (u32 c = 0; c < 5; ++c) {
            // Rows run along x and columns along z. Vertex (1, 2) is number 7 at x = 1, z = 2; it
            // reads pixel column 3, row 2, so its height is 30 + 80 = 110.
            const u32 v = r * 5 + c;
            const core::vector3df p = position(source, v);
            EXPECT_EQ(p.X, static_cast<f32>(r));
            EXPECT_NEAR(p.Y, static_cast<f32>(value(4 - r, c)), 1e-3f) << "vertex " << r << "," << c;
            EXPECT_EQ(p.Z, static_cast<f32>(c));
            const auto t0 = readVertex<STexCoord>(source, EVA_TEXCOORD0, v);
            const auto t1 = readVertex<STexCoord>(source, EVA_TEXCOORD1, v);
            // U falls as the row grows, just as the pixel column does, so a texture laid out like
            // the heightmap matches the heights. Vertex (1, 2) gets U 0.75 and V 0.5.
            EXPECT_FLOAT_EQ(t0.U, 1.f - r * 0.25f);
            EXPECT_FLOAT_EQ(t0.V, c * 0.25f);
            EXPECT_FLOAT_EQ(t1.U, t0.U);
            EXPECT_FLOAT_EQ(t1.V, t0.V);
            EXPECT_EQ(readVertex<SColor>(source, EVA_COLOR0, v), SColor(1, 2, 3, 4));
        }

    const SPrimitiveStream& p = node->getDrawBuffer()->getPrimitiveStream();
    ASSERT_TRUE(p.IndexBuffer);
    EXPECT_EQ(p.IndexType, EIT_16BIT);
    EXPECT_EQ(p.PrimitiveType, EPT_TRIANGLES);
    // One patch of 4 x 4 quads at six indices each makes 96, which take two bytes apiece.
    // EndVertex is the vertex count, 25, and not the last index, 24.
    EXPECT_EQ(p.ElementCount, 96u);
    EXPECT_EQ(p.EndVertex, 25u);
    EXPECT_EQ(p.IndexBuffer->getSize(), 96u * 2);
}

TEST_F(TerrainTest, RenderVerticesCarryScaleAndTranslation) {
    CTerrainSceneNode* node =
        makeTerrain(FactoryMask, 4, 3, core::vector3df(100.f, 5.f, -3.f), NoTurn, core::vector3df(2.f, 0.5f, 3.f));
    ASSERT_TRUE(load(node, 3, 3, [](u32 x, u32 y) { return grey(20 * x + 60 * y); }));
    const IMeshBuffer& source = *node->getSourceMesh()->getMeshBuffer(0);
    const IMeshBuffer& draw = *node->getDrawBuffer();
    // Render vertices hold source x scale + position, while the source keeps grid units. The last
    // vertex has source (2, 120, 2) and so lands at (2 x 2 + 100, 120 x 0.5 + 5, 2 x 3 - 3) =
    // (104, 65, 3).
    for (u32 v = 0; v < 9; ++v) {
        const core::vector3df s = position(source, v);
        scenetest::expectNear(position(draw, v),
                              core::vector3df(s.X * 2.f + 100.f, s.Y * 0.5f + 5.f, s.Z * 3.f - 3.f), 1e-4f);
    }
    // The box of the render vertices and its centre, which the pivot follows.
    const core::aabbox3df& box = node->getBoundingBox();
    EXPECT_NEAR(box.MinEdge.X, 100.f, 1e-4f);
    EXPECT_NEAR(box.MaxEdge.X, 104.f, 1e-4f);
    EXPECT_NEAR(box.MinEdge.Z, -3.f, 1e-4f);
    EXPECT_NEAR(box.MaxEdge.Z, 3.f, 1e-4f);
    scenetest::expectNear(node->getMiddle(), box.getCenter());
    scenetest::expectNear(node->getPivot(), node->getMiddle());
}

TEST_F(TerrainTest, WeighsColourChannelsIntoHeight) {
    // 0.3 R + 0.59 G + 0.11 B; an image with alpha gives the same heights.
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "rgba" : "rgb");
        CTerrainSceneNode* node = makeTerrain(FactoryMask, 4, 3);
        const std::string png = makePng(3, 3, [](u32, u32) { return SColor(200, 100, 50, 128); }, alpha);
        ASSERT_TRUE(node->loadHeightmap(memoryFile(png, "c.png").get(), SColor(255, 255, 255, 255), 0));
        const IMeshBuffer& source = *node->getSourceMesh()->getMeshBuffer(0);
        // 0.3 x 200 + 0.59 x 100 + 0.11 x 50 = 60 + 59 + 5.5. The fraction survives, so heights
        // are not rounded to whole grey levels, and the alpha of 128 does not scale them.
        for (u32 v = 0; v < 9; ++v) EXPECT_NEAR(position(source, v).Y, 124.5f, 1e-3f);
    }
}

TEST_F(TerrainTest, MissingImageRowsReadAsZeroHeight) {
    // Six columns but three rows: grid columns 3 to 5 lie outside the image.
    CTerrainSceneNode* node = makeTerrain(FactoryMask, 4, 6);
    ASSERT_TRUE(load(node, 6, 3, [](u32, u32) { return grey(90); }));
    // The image width sets the grid size. Grid columns read image rows, so columns 3 to 5 have no
    // pixels behind them and get height 0.
    ASSERT_EQ(node->getGridSize(), 6);
    const IMeshBuffer& source = *node->getSourceMesh()->getMeshBuffer(0);
    for (u32 r = 0; r < 6; ++r)
        for (u32 c = 0; c < 6; ++c)
            EXPECT_NEAR(position(source, r * 6 + c).Y, c < 3 ? 90.f : 0.f, 1e-3f) << r << "," << c;
}

TEST_F(TerrainTest, RefusesUnusableHeightmaps) {
    const std::string good = makePng(9, 9, [](u32 x, u32) { return grey(x); });
    struct Case {
        const char* label;
        std::string bytes;
        s32 patchVertices;
        const char* logged;
    };
    // Two kinds of refusal with their own messages: bytes that do not decode, and images that
    // decode but do not suit the grid. A patch of 1 vertex has no quads, and a 9-wide grid cannot
    // hold a 17-wide patch. The 4098-wide image is small as a file, yet the grid is square and
    // would need over 16 million vertices.
    const Case cases[] = {
        {"single pixel", makePng(1, 1, [](u32, u32) { return grey(7); }), 17, "Heightmap does not fit a terrain grid"},
        {"truncated", good.substr(0, good.size() / 2), 9, "Unable to load heightmap."},
        {"not an image", "this is plain text, not a picture", 9, "Unable to load heightmap."},
        {"empty", "", 9, "Unable to load heightmap."},
        {"grid smaller than a patch", good, 17, "Heightmap does not fit a terrain grid"},
        {"patch without quads", good, 1, "Heightmap does not fit a terrain grid"},
        // A one-row file wider than the widest grid would ask for gigabytes of storage.
        {"wider than the widest grid", makePng(4098, 1, [](u32, u32) { return grey(1); }), 17,
         "Heightmap does not fit a terrain grid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Messages of earlier cases must not satisfy or spoil the checks of this one.
        Log.clear();
        CTerrainSceneNode* node = makeTerrain(FactoryMask, 17, c.patchVertices);
        EXPECT_FALSE(node->loadHeightmap(memoryFile(c.bytes, "bad.png").get(), SColor(255, 255, 255, 255), 0));
        EXPECT_TRUE(Log.contains(c.logged));
        EXPECT_FALSE(Log.contains("Generated terrain data"));
        // A refused first load leaves the node as constructed: no grid, patches, name or index
        // buffer, and the level count still at the 17 asked for, since the lowering to the patch
        // size belongs to a load that succeeds.
        EXPECT_EQ(node->getGridSize(), 0);
        EXPECT_EQ(node->getPatchCount(), 0u);
        EXPECT_EQ(node->getPatches(), nullptr);
        EXPECT_TRUE(node->getHeightmapName().empty());
        EXPECT_EQ(node->getLodLevels(), 17);
        EXPECT_FALSE(node->getDrawBuffer()->getPrimitiveStream().IndexBuffer);
        // Frames on the empty node draw nothing and do not fail.
        addCamera(core::vector3df(0.f, 10.f, 0.f), core::vector3df(1.f, 0.f, 1.f));
        EXPECT_TRUE(node->onRegisterSceneNode());
        EXPECT_EQ(node->getIndicesWritten(), 0u);
    }
    CTerrainSceneNode* node = makeTerrain(FactoryMask, 4, 17);
    EXPECT_FALSE(node->loadHeightmap(nullptr, SColor(255, 255, 255, 255), 0));
}

TEST_F(TerrainTest, FailedReloadKeepsTheLoadedTerrain) {
    CTerrainSceneNode* node = makeTerrain(FactoryMask, 4, 5);
    ASSERT_TRUE(load(node, 9, 9, [](u32 x, u32) { return grey(x * 10); }, 0, SColor(255, 255, 255, 255), "a.png"));
    // Vertex 40 is the middle of the 9 x 9 grid (4 x 9 + 4), whose height is 40. A refused reload
    // has to be turned down before the old grid, name or vertices are touched.
    const core::vector3df before = position(*node->getDrawBuffer(), 40);
    EXPECT_FALSE(node->loadHeightmap(memoryFile("garbage", "b.png").get(), SColor(255, 255, 255, 255), 0));
    EXPECT_EQ(node->getGridSize(), 9);
    EXPECT_EQ(node->getPatchesPerSide(), 2);
    EXPECT_EQ(node->getHeightmapName(), "a.png");
    scenetest::expectNear(position(*node->getDrawBuffer(), 40), before);
}

TEST_F(TerrainTest, SizesPatchesAndIndexStorageByGrid) {
    struct Case {
        u32 size;
        s32 patchVertices;
        s32 lodLevels;
        s32 patchesPerSide;
        s32 expectedLodLevels;
        u16 indexType;
        u32 indexCount;
    };
    // Patches per side are (size - 1) / (patch vertices - 1), rounded down: 128 / 16 = 8, but 29 /
    // 9 = 3 with two quads over. The level count is the base-2 logarithm of a patch's quads (16
    // gives 4, 128 gives 7), capped by the count asked for, hence the 2 for the 33 grid. Indices
    // turn 32-bit at 257 x 257 = 66049 vertices, more than 16 bits can number; 129 x 129 = 16641
    // still fits.
    const Case cases[] = {
        {129, 17, 17, 8, 4, EIT_16BIT, 8 * 8 * 16 * 16 * 6},
        {257, 17, 17, 16, 4, EIT_32BIT, 16 * 16 * 16 * 16 * 6},
        {33, 9, 17, 4, 3, EIT_16BIT, 4 * 4 * 8 * 8 * 6},
        {33, 33, 17, 1, 5, EIT_16BIT, 32 * 32 * 6},
        {65, 65, 17, 1, 6, EIT_16BIT, 64 * 64 * 6},
        {129, 129, 17, 1, 7, EIT_16BIT, 128 * 128 * 6},
        {33, 17, 2, 2, 2, EIT_16BIT, 2 * 2 * 16 * 16 * 6},
        // Sizes outside the list keep the level count; a grid not a whole number of patches
        // leaves its last rows and columns out.
        {30, 10, 12, 3, 12, EIT_16BIT, 3 * 3 * 9 * 9 * 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        SCOPED_TRACE(c.patchVertices);
        CTerrainSceneNode* node = flatTerrain(c.size, c.patchVertices, c.lodLevels);
        EXPECT_EQ(node->getGridSize(), static_cast<s32>(c.size));
        EXPECT_EQ(node->getPatchesPerSide(), c.patchesPerSide);
        EXPECT_EQ(node->getPatchCount(), static_cast<u32>(c.patchesPerSide * c.patchesPerSide));
        EXPECT_EQ(node->getLodLevels(), c.expectedLodLevels);
        const SPrimitiveStream& p = node->getDrawBuffer()->getPrimitiveStream();
        EXPECT_EQ(p.IndexType, c.indexType);
        EXPECT_EQ(p.ElementCount, c.indexCount);
        // The vertex range spans the whole grid, even for the 30-wide one whose last rows and
        // columns belong to no patch.
        EXPECT_EQ(p.EndVertex, c.size * c.size);
        EXPECT_EQ(p.IndexBuffer->getSize(), c.indexCount * (c.indexType == EIT_32BIT ? 4u : 2u));
        node->remove();
    }
}

TEST_F(TerrainTest, ReloadRebuildsEverything) {
    CTerrainSceneNode* node = makeTerrain(FactoryMask, 17, 17);
    ASSERT_TRUE(load(node, 33, 33, [](u32, u32) { return grey(10); }, 0, SColor(255, 255, 255, 255), "small.png"));
    ASSERT_TRUE(load(node, 65, 65, [](u32, u32) { return grey(30); }, 0, SColor(255, 255, 255, 255), "large.png"));
    EXPECT_EQ(node->getGridSize(), 65);
    EXPECT_EQ(node->getPatchesPerSide(), 4);
    EXPECT_EQ(node->getHeightmapName(), "large.png");
    // Going from 33 to 65 doubles the patches per side from 2 to 4, so patches, vertices and index
    // storage all need new sizes; anything kept from the first load would show in these counts or
    // in the last vertex's height.
    EXPECT_EQ(node->getDrawBuffer()->getVertexStreams()->getVertexCount(), 65u * 65u);
    EXPECT_EQ(node->getDrawBuffer()->getPrimitiveStream().ElementCount, 4u * 4u * 16u * 16u * 6u);
    EXPECT_NEAR(position(*node->getDrawBuffer(), 65 * 65 - 1).Y, 30.f, 1e-3f);
}

// ---- thresholds, smoothing, normals ----

TEST_F(TerrainTest, ThresholdsGrowWithPatchSizeAndScale) {
    struct Case {
        s32 patchVertices;
        s32 lodLevels;
        core::vector3df scale;
        std::vector<f64> expected;
    };
    // Thresholds are squared distances. The first is patch vertices squared x scale x times scale
    // z: 9 x 9 x 2 x 3 = 486. The next ones multiply it by 4, 16, 25, 49, 64 and 100. The y scale
    // plays no part, so {2, 7, 0.5} gives the same list as {1, 1, 1}. With no levels the list is
    // empty.
    const Case cases[] = {
        {17, 4, {1.f, 1.f, 1.f}, {289, 1156, 4624, 7225}},
        {17, 4, {2.f, 7.f, 0.5f}, {289, 1156, 4624, 7225}},
        {9, 3, {2.f, 1.f, 3.f}, {486, 1944, 7776}},
        {129, 7, {1.f, 1.f, 1.f}, {16641, 16641 * 4, 16641 * 16, 16641 * 25, 16641 * 49, 16641 * 64, 16641 * 100}},
        {17, 0, {1.f, 1.f, 1.f}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patchVertices);
        CTerrainSceneNode* node = makeTerrain(FactoryMask, c.lodLevels, c.patchVertices, {}, NoTurn, c.scale);
        // Needs no heightmap: patch size, level count and scale come from the constructor.
        node->computeLodThresholds();
        const core::array<f64>& t = node->getLodThresholds();
        ASSERT_EQ(t.size(), c.expected.size());
        for (u32 i = 0; i < t.size(); ++i) EXPECT_DOUBLE_EQ(t[i], c.expected[i]) << "level " << i;
    }

    // A new scale recomputes them unless they are fixed.
    CTerrainSceneNode* node = flatTerrain(17, 17);
    node->setScale(core::vector3df(2.f, 1.f, 2.f));
    EXPECT_DOUBLE_EQ(node->getLodThresholds()[0], 289.0 * 4);
    core::array<f64> fixed;
    fixed.push_back(1.0);
    fixed.push_back(2.0);
    // The true fixes the list, so the scale change that follows must leave both its two entries
    // and their values alone.
    node->setLodThresholds(fixed, true);
    node->setScale(core::vector3df(1.f, 1.f, 1.f));
    ASSERT_EQ(node->getLodThresholds().size(), 2u);
    EXPECT_DOUBLE_EQ(node->getLodThresholds()[1], 2.0);
}

TEST_F(TerrainTest, SmoothingAveragesInnerHeightsInPlace) {
    // Border heights 80 at (0, 1) and 40 at (1, 0); vertex (r, c) reads pixel (3 - r, c).
    const auto pixel = [](u32 x, u32 y) {
        if (x == 3 && y == 1) return grey(80);
        if (x == 2 && y == 0) return grey(40);
        return grey(0);
    };
    // Each inner height becomes the mean of its four direct neighbours, without its own old
    // height. Row by row: (1,1) is (80 + 40) / 4 = 30; (1,2) and (2,1) each see that new 30 and
    // become 7.5; (2,2) sees both and becomes 15 / 4 = 3.75. Working from a copy of the old
    // heights would leave the last three at 0.
    struct Case {
        s32 passes;
        f32 h11, h12, h21, h22;
    };
    // Later vertices of a pass see the heights already updated in it.
    const Case cases[] = {{0, 0.f, 0.f, 0.f, 0.f}, {1, 30.f, 7.5f, 7.5f, 3.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passes);
        CTerrainSceneNode* node = makeTerrain(FactoryMask, 4, 4);
        ASSERT_TRUE(load(node, 4, 4, pixel, c.passes));
        const IMeshBuffer& s = *node->getSourceMesh()->getMeshBuffer(0);
        EXPECT_NEAR(position(s, 1 * 4 + 1).Y, c.h11, 1e-3f);
        EXPECT_NEAR(position(s, 1 * 4 + 2).Y, c.h12, 1e-3f);
        EXPECT_NEAR(position(s, 2 * 4 + 1).Y, c.h21, 1e-3f);
        EXPECT_NEAR(position(s, 2 * 4 + 2).Y, c.h22, 1e-3f);
        // Borders never change.
        EXPECT_NEAR(position(s, 0 * 4 + 1).Y, 80.f, 1e-3f);
        EXPECT_NEAR(position(s, 1 * 4 + 0).Y, 40.f, 1e-3f);
    }
}

TEST_F(TerrainTest, NormalsFollowTheSlope) {
    // On a slope of 10 per unit the unnormalised normal is (0, 1, -10), with length sqrt(1 + 100).
    const f32 k = 1.f / std::sqrt(101.f);
    struct Case {
        const char* label;
        PixelFunction pixel;
        core::vector3df normal;
    };
    // Vertex (r, c) reads pixel (4 - r, c); positions are (r, height, c).
    const Case cases[] = {
        {"flat", [](u32, u32) { return grey(50); }, {0.f, 1.f, 0.f}},
        {"rising with the column", [](u32, u32 y) { return grey(10 * y); }, {0.f, k, -10.f * k}},
        {"rising with the row", [](u32 x, u32) { return grey(10 * (4 - x)); }, {-10.f * k, k, 0.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CTerrainSceneNode* node = makeTerrain(MaskNormal, 4, 5);
        ASSERT_TRUE(load(node, 5, 5, c.pixel));
        const IMeshBuffer& source = *node->getSourceMesh()->getMeshBuffer(0);
        const IMeshBuffer& draw = *node->getDrawBuffer();
        // Corners, borders and inner vertices alike lie on one plane.
        for (const u32 v : {0u, 2u, 4u, 12u, 20u, 24u}) {
            scenetest::expectNear(readVertex<core::vector3df>(source, EVA_NORMAL, v), c.normal, 1e-4f);
            // Source and render normals agree here because the terrain is neither turned nor
            // scaled.
            scenetest::expectNear(readVertex<core::vector3df>(draw, EVA_NORMAL, v), c.normal, 1e-4f);
        }
    }
}

// ---- detail levels ----

TEST_F(TerrainTest, PicksDetailLevelByCameraDistance) {
    // 4 x 4 patches of 16 quads; patch (pr, pc) has its centre at (8 + 16 pr, 0, 8 + 16 pc).
    // Thresholds 289, 1156, 4624, 7225.
    CTerrainSceneNode* node = flatTerrain(65, 17);
    ASSERT_EQ(node->getPatchesPerSide(), 4);
    // A patch takes the highest level whose threshold its squared distance reaches, and level 0
    // below that. From (8, 0, 8) patch (1, 1) is at 512, past 289 but short of 1156, so it stays
    // at 0; patch (1, 2) is at 1280 and takes level 1. Beyond the last threshold the last level
    // holds, as from 500 units up.
    struct Case {
        core::vector3df camera;
        std::vector<s32> lods;
    };
    const Case cases[] = {
        {{8.f, 0.f, 8.f}, {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1}},
        // Squared distance 3600 + 256 (pr^2 + pc^2): 4624 lies exactly on level 2.
        {{8.f, 60.f, 8.f}, {1, 1, 2, 2, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3}},
        {{8.f, 500.f, 8.f}, std::vector<s32>(16, 3)},
    };
    TestCamera* camera = addCamera(cases[0].camera, core::vector3df(40.f, 0.f, 40.f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera.Y);
        moveCamera(camera, c.camera, core::vector3df(40.f, 0.f, 40.f));
        // Registration is called directly with no draw after it, so the entry of the previous case
        // would still be in the list.
        Smgr->SolidEntries.clear();
        EXPECT_TRUE(node->onRegisterSceneNode());
        EXPECT_EQ(lods(node), c.lods);
        // Loading the terrain leaves a pass pending; registration runs it and clears the flag.
        EXPECT_FALSE(node->getForceLodPass());
        // Registered once in the solid pass with render data 1.
        ASSERT_EQ(Smgr->SolidEntries.size(), 1u);
        EXPECT_EQ(Smgr->SolidEntries[0].Node, node);
        EXPECT_EQ(Smgr->SolidEntries[0].RenderData, reinterpret_cast<void*>(1));
    }
}

TEST_F(TerrainTest, PatchesOutsideTheFrustumBoxAreNotDrawn) {
    CTerrainSceneNode* node = flatTerrain(65, 17);
    TestCamera* camera = addCamera(core::vector3df(8.f, 0.f, 8.f), core::vector3df(8.f, 0.f, 40.f));
    // Patch rows 0 and 1 (x 0 to 32) reach into the box, rows 2 and 3 (x 32 and beyond) do not.
    camera->Frustum.BoundingBox = core::aabbox3df(-10.f, -10.f, -10.f, 20.f, 10.f, 100.f);
    node->onRegisterSceneNode();
    // A patch that misses the box gets level -1 and writes no indices. Patch row 1 starts at x =
    // 16, inside the box that ends at 20, and so counts in full although most of it lies beyond.
    const std::vector<s32> expected = {0, 0, 0, 1, 0, 0, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(lods(node), expected);
    // Level 0: 16 x 16 quads, level 1: 8 x 8, six indices each.
    const u32 drawn = 5 * 1536 + 3 * 384;
    EXPECT_EQ(node->getIndicesWritten(), drawn);
    // The draw uses the count written by this pass, not the size of the storage, so indices left
    // from an earlier and larger pass are not drawn.
    EXPECT_EQ(node->getDrawBuffer()->getPrimitiveStream().ElementCount, drawn);
}

TEST_F(TerrainTest, KeepsLevelsWhileTheCameraIsStill) {
    CTerrainSceneNode* node = flatTerrain(33, 17);
    const core::vector3df base(0.f, 50.f, 0.f);
    // Gives a target 100 units away on the heading, counted from +z towards +x; 57.29... turns
    // degrees into radians.
    const auto towards = [&](const core::vector3df& from, f32 degrees) {
        const f64 a = degrees / 57.29577951308232;
        return from + core::vector3df(static_cast<f32>(std::sin(a)) * 100.f, 0.f, static_cast<f32>(std::cos(a)) * 100.f);
    };
    struct Case {
        const char* label;
        core::vector3df move;
        f32 turn;
        f32 fovChange;
        bool passRuns;
    };
    // A pass runs once the camera has moved 10 units along an axis; 9.9 is too little in either
    // direction. For turns the limit lies between 0.9 and 1.5 degrees, for the field of view
    // between 0.05 and 0.2.
    const Case cases[] = {
        {"still", {0.f, 0.f, 0.f}, 0.f, 0.f, false},
        {"x by 9.9", {9.9f, 0.f, 0.f}, 0.f, 0.f, false},
        {"x by 10", {10.f, 0.f, 0.f}, 0.f, 0.f, true},
        {"y by -9.9", {0.f, -9.9f, 0.f}, 0.f, 0.f, false},
        {"z by 12", {0.f, 0.f, 12.f}, 0.f, 0.f, true},
        {"turn 0.9", {0.f, 0.f, 0.f}, 0.9f, 0.f, false},
        {"turn 1.5", {0.f, 0.f, 0.f}, 1.5f, 0.f, true},
        {"fov by 0.05", {0.f, 0.f, 0.f}, 0.f, 0.05f, false},
        {"fov by 0.2", {0.f, 0.f, 0.f}, 0.f, 0.2f, true},
    };
    TestCamera* camera = addCamera(base, towards(base, 30.f));
    const f32 fov = camera->getFOV();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        moveCamera(camera, base, towards(base, 30.f));
        camera->setFOV(fov);
        // The forced pass makes the base view the one that later views are compared with, so no
        // case inherits the camera of the one before. Clearing the flag afterwards leaves the
        // second call to depend on the camera alone.
        node->setForceLodPass(true);
        ASSERT_TRUE(node->selectPatchLods());
        node->setForceLodPass(false);
        // The target moves along with the camera, so a move does not also turn the view and each
        // case changes a single quantity.
        moveCamera(camera, base + c.move, towards(base + c.move, 30.f + c.turn));
        camera->setFOV(fov + c.fovChange);
        EXPECT_EQ(node->selectPatchLods(), c.passRuns);
    }

    // Moving the terrain forces the next pass although the camera stays.
    moveCamera(camera, base, towards(base, 30.f));
    camera->setFOV(fov);
    node->setForceLodPass(true);
    node->selectPatchLods();
    node->setForceLodPass(false);
    // The same view twice, with nothing forced: the second call does no work. This is the state
    // the move below has to break.
    EXPECT_FALSE(node->selectPatchLods());
    node->setPosition(core::vector3df(1.f, 0.f, 0.f));
    EXPECT_TRUE(node->getForceLodPass());
    EXPECT_TRUE(node->onRegisterSceneNode());
    EXPECT_FALSE(node->getForceLodPass());
}

// ---- indices ----

TEST_F(TerrainTest, IndexCountFollowsTheDetailLevel) {
    CTerrainSceneNode* node = flatTerrain(17, 17);
    struct Case {
        s32 lod;
        u32 indices;
    };
    // Level n leaves 16 >> n quads per side, so level 1 writes 8 x 8 x 6 = 384 indices. At level 4
    // one quad covers the patch, and higher levels such as 9 stay at that quad. Level -1 writes
    // nothing.
    const Case cases[] = {{-1, 0}, {0, 1536}, {1, 384}, {2, 96}, {3, 24}, {4, 6}, {9, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lod);
        // The level is set by hand and refreshIndices takes it as it stands, so no camera is
        // needed.
        node->getPatches()[0].Lod = c.lod;
        node->refreshIndices();
        EXPECT_EQ(node->getIndicesWritten(), c.indices);
        EXPECT_EQ(node->getDrawBuffer()->getPrimitiveStream().ElementCount, c.indices);
        // Every vertex used lies on the level's grid.
        const u32 step = c.lod < 0 ? 1 : std::min(1u << c.lod, 16u);
        for (u32 i = 0; i < c.indices; ++i) {
            const u32 v = indexAt(*node->getDrawBuffer(), i);
            ASSERT_LT(v, 289u);
            EXPECT_EQ((v / 17) % step, 0u);
            EXPECT_EQ((v % 17) % step, 0u);
        }
    }
    // The first quad at full detail: i12, i11, i22, i22, i11, i21.
    node->getPatches()[0].Lod = 0;
    node->refreshIndices();
    // Both triangles share the diagonal from vertex 0 to vertex 18, that is from (0, 0) to (1, 1).
    // Height queries split a quad along the same diagonal, so changing this order means changing
    // getHeight too.
    const u32 firstQuad[6] = {17, 0, 18, 18, 0, 1};
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(indexAt(*node->getDrawBuffer(), i), firstQuad[i]);
}

TEST_F(TerrainTest, WideGridsWriteThirtyTwoBitIndices) {
    CTerrainSceneNode* node = flatTerrain(257, 17);
    ASSERT_EQ(node->getDrawBuffer()->getPrimitiveStream().IndexType, EIT_32BIT);
    // Level 3 leaves 2 x 2 quads per patch, 24 indices, for 255 of the 256 patches; the last one
    // gets full detail with 1536.
    for (u32 i = 0; i < node->getPatchCount(); ++i) node->getPatches()[i].Lod = 3;
    node->getPatches()[node->getPatchCount() - 1].Lod = 0;
    node->refreshIndices();
    EXPECT_EQ(node->getIndicesWritten(), 255u * 24u + 1536u);
    // The last index of the last patch is the grid's last vertex.
    EXPECT_EQ(indexAt(*node->getDrawBuffer(), node->getIndicesWritten() - 1), 255u * 257u + 256u);
    // A quad ends with i22, i22, i11, i21, so the fourth index from the end is the far corner,
    // vertex 66048. It does not fit into 16 bits, so a truncated write would show here.
    EXPECT_EQ(indexAt(*node->getDrawBuffer(), node->getIndicesWritten() - 4), 257u * 257u - 1);
}

TEST_F(TerrainTest, BordersSnapToCoarserNeighbours) {
    // 2 x 2 patches of 16 quads in a 33-wide grid.
    CTerrainSceneNode* node = flatTerrain(33, 17);
    // Levels are set by hand so that patch 2, the lower left one, meets a coarser neighbour above
    // and another to its right, and none to its left or below.
    STerrainPatch* p = node->getPatches();
    p[0].Lod = 2; // up of patch 2
    p[1].Lod = 0;
    p[2].Lod = 0;
    p[3].Lod = 1; // right of patch 2
    ASSERT_EQ(p[2].Up, &p[0]);
    ASSERT_EQ(p[2].Right, &p[3]);
    ASSERT_EQ(p[2].Left, nullptr);
    ASSERT_EQ(p[2].Down, nullptr);

    // x and z count vertices within patch 2, which starts at grid row 16, column 0; z runs along
    // rows and x along columns. At (16, 3) the row would be 19 and falls to 18, the nearest lower
    // one that the level 1 neighbour uses. Both coordinates are held to 16, so (20, 0) reads as
    // (16, 0).
    struct Case {
        s32 x, z;
        s32 row, column;
    };
    const Case cases[] = {
        // Top border against level 2: columns fall to multiples of 4.
        {0, 0, 16, 0}, {1, 0, 16, 0}, {2, 0, 16, 0}, {3, 0, 16, 0}, {4, 0, 16, 4}, {7, 0, 16, 4}, {16, 0, 16, 16},
        // Right border against level 1: rows fall to even numbers.
        {16, 3, 18, 16}, {16, 4, 20, 16}, {16, 15, 30, 16},
        // Inside and at the finer-or-missing borders nothing moves.
        {5, 5, 21, 5}, {0, 7, 23, 0}, {9, 16, 32, 9},
        // Past the patch clamps to its last row and column.
        {17, 17, 32, 16}, {20, 0, 16, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(node->patchVertexIndex(0, 1, 2, c.x, c.z), c.row * 33 + c.column) << c.x << "," << c.z;

    // The finer patch uses only the coarser patch's vertices along the shared row: no cracks.
    node->refreshIndices();
    // Patches are written in index order. Level 2 takes 4 x 4 x 6 = 96 indices. Snapping moves
    // vertices together but leaves out no indices, so patches 1 and 2 still take 1536 each, some
    // of their triangles having no area.
    const u32 start = 96 + 1536; // after patches 0 (level 2) and 1 (level 0)
    std::set<u32> sharedRow;
    for (u32 i = start; i < start + 1536; ++i) {
        const u32 v = indexAt(*node->getDrawBuffer(), i);
        if (v / 33 == 16) sharedRow.insert(v % 33);
    }
    EXPECT_EQ(sharedRow, (std::set<u32>{0, 4, 8, 12, 16}));
}

// ---- transform and heights ----

TEST_F(TerrainTest, RotationTurnsRenderVerticesAboutThePivot) {
    CTerrainSceneNode* node = flatTerrain(5, 5);
    scenetest::expectNear(node->getPivot(), core::vector3df(2.f, 0.f, 2.f));
    // Cleared first, so that the flag seen after the turn can only come from setRotation.
    node->setForceLodPass(false);
    node->setRotation(QuarterTurnY);
    EXPECT_TRUE(node->getForceLodPass());
    EXPECT_EQ(node->getRotation(), QuarterTurnY);
    // (x, y, z) about (2, 0, 2) becomes (z, y, -x) about it.
    const IMeshBuffer& draw = *node->getDrawBuffer();
    // Vertex (0, 4) lies at offset (-2, 0, 2) from the pivot; the turn makes that (2, 0, 2), which
    // added to the pivot gives (4, 0, 4).
    scenetest::expectNear(position(draw, 0 * 5 + 4), core::vector3df(4.f, 0.f, 4.f), 1e-5f);
    scenetest::expectNear(position(draw, 4 * 5 + 4), core::vector3df(4.f, 0.f, 0.f), 1e-5f);
    scenetest::expectNear(position(draw, 4 * 5 + 0), core::vector3df(0.f, 0.f, 0.f), 1e-5f);
    scenetest::expectNear(position(draw, 0 * 5 + 0), core::vector3df(0.f, 0.f, 4.f), 1e-5f);
    // The source grid stays as loaded.
    scenetest::expectNear(position(*node->getSourceMesh()->getMeshBuffer(0), 4), core::vector3df(0.f, 0.f, 4.f));

    // A move shifts the turned grid without turning the move itself, however often it is set.
    for (int i = 0; i < 3; ++i) {
        // Render vertices are worked out from the source grid and not from their own last values.
        // Setting the same position three times therefore gives the same box, 10 to 14 along x,
        // instead of drifting by 10 a time.
        node->setPosition(core::vector3df(10.f, 1.f, 0.f));
        EXPECT_EQ(node->getPosition(), core::vector3df(10.f, 1.f, 0.f));
        const core::aabbox3df& box = node->getBoundingBox();
        EXPECT_NEAR(box.MinEdge.X, 10.f, 1e-4f);
        EXPECT_NEAR(box.MaxEdge.X, 14.f, 1e-4f);
        EXPECT_NEAR(box.MinEdge.Y, 1.f, 1e-4f);
        EXPECT_NEAR(box.MinEdge.Z, 0.f, 1e-4f);
        // The reference taken before the moves still reads the new vertices: they are rewritten in
        // the same buffer.
        scenetest::expectNear(position(draw, 0 * 5 + 4), core::vector3df(14.f, 1.f, 4.f), 1e-4f);
    }
    EXPECT_EQ(node->getType(), ESNT_TERRAIN);
    EXPECT_EQ(node->getType(), makeSceneNodeType('t', 'e', 'r', 'r'));
}

TEST_F(TerrainTest, HeightQueriesMatchTheRenderSurface) {
    // Vertex (r, c) of a 3 x 3 grid reads pixel (2 - r, c).
    const auto pixel = [](u32 x, u32 y) { return grey(10 * x + 30 * y); };
    struct Case {
        const char* label;
        core::vector3df position;
        core::quaternion rotation;
        core::vector3df scale;
    };
    const Case cases[] = {
        {"plain", {0.f, 0.f, 0.f}, NoTurn, {1.f, 1.f, 1.f}},
        {"moved and scaled", {10.f, 1.f, 20.f}, NoTurn, {2.f, 0.5f, 4.f}},
        {"turned about y", {-5.f, 0.f, 3.f}, QuarterTurnY, {3.f, 2.f, 3.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CTerrainSceneNode* node = makeTerrain(FactoryMask, 4, 3, c.position, c.rotation, c.scale);
        ASSERT_TRUE(load(node, 3, 3, pixel));
        const IMeshBuffer& draw = *node->getDrawBuffer();
        for (u32 v = 0; v < 9; ++v) {
            const core::vector3df p = position(draw, v);
            // No case has a height of -1, so a query that returned true without setting h would
            // fail below.
            f32 h = -1.f;
            // The query has to undo position, rotation and scale to find the grid cell, and points
            // on the outermost vertices must still count as inside despite rounding.
            ASSERT_TRUE(node->getHeight(p.X, p.Z, h)) << v;
            EXPECT_NEAR(h, p.Y, 1e-3f) << v;
        }
        // Outside the grid.
        const core::aabbox3df& box = node->getBoundingBox();
        f32 h = 0.f;
        EXPECT_FALSE(node->getHeight(box.MaxEdge.X + 1.f, box.MaxEdge.Z, h));
        EXPECT_FALSE(node->getHeight(box.MinEdge.X, box.MinEdge.Z - 0.5f, h));
    }

    // Between vertices the height follows the triangle the indices draw. Heights of the
    // unscaled grid: (0,0) 20, (0,1) 50, (1,0) 10, (1,1) 40.
    CTerrainSceneNode* node = makeTerrain(FactoryMask, 4, 3);
    ASSERT_TRUE(load(node, 3, 3, pixel));
    f32 h = 0.f;
    // Goes from (0,0) along x to (1,0), then along z to (1,1): 20 - 7.5 + 7.5 = 20. The second
    // point goes along z first, 20 + 22.5 - 2.5 = 40.
    ASSERT_TRUE(node->getHeight(0.75f, 0.25f, h)); // below the diagonal: (0,0), (1,0), (1,1)
    EXPECT_NEAR(h, 20.f + 0.75f * (10.f - 20.f) + 0.25f * (40.f - 10.f), 1e-3f);
    ASSERT_TRUE(node->getHeight(0.25f, 0.75f, h)); // above it: (0,0), (0,1), (1,1)
    EXPECT_NEAR(h, 20.f + 0.75f * (50.f - 20.f) + 0.25f * (40.f - 50.f), 1e-3f);

    CTerrainSceneNode* empty = makeTerrain(FactoryMask, 4, 3);
    // Without a grid there is no cell to look in, so the query reports false.
    EXPECT_FALSE(empty->getHeight(0.f, 0.f, h));
}

// ---- texture coordinates ----

TEST_F(TerrainTest, TextureScalesRewriteDrawCoordinates) {
    CTerrainSceneNode* node = makeTerrain(MaskTex0 | MaskTex1, 4, 5);
    ASSERT_TRUE(load(node, 5, 5, [](u32, u32) { return grey(0); }));
    // A step is scale / (grid size - 1): 2 / 4 = 0.5 and 3 / 4 = 0.75. U starts at 1 and falls, so
    // at scale 2 it reaches -1 in the last row.
    struct Case {
        f32 scale1, scale2;
        f32 step0, step1;
    };
    // A zero second scale copies the first coordinates.
    const Case cases[] = {{2.f, 0.f, 0.5f, 0.5f}, {2.f, 3.f, 0.5f, 0.75f}, {1.f, 1.f, 0.25f, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale2);
        // The cases run on one node in turn, so coordinates must be set anew for each scale and
        // not multiplied onto those of the case before.
        node->setTextureScales(c.scale1, c.scale2);
        EXPECT_EQ(node->getTextureScale1(), c.scale1);
        EXPECT_EQ(node->getTextureScale2(), c.scale2);
        for (u32 r = 0; r < 5; ++r)
            for (u32 col = 0; col < 5; ++col) {
                const u32 v = r * 5 + col;
                const auto t0 = readVertex<STexCoord>(*node->getDrawBuffer(), EVA_TEXCOORD0, v);
                const auto t1 = readVertex<STexCoord>(*node->getDrawBuffer(), EVA_TEXCOORD1, v);
                EXPECT_FLOAT_EQ(t0.U, 1.f - r * c.step0);
                EXPECT_FLOAT_EQ(t0.V, col * c.step0);
                EXPECT_FLOAT_EQ(t1.U, 1.f - r * c.step1);
                EXPECT_FLOAT_EQ(t1.V, col * c.step1);
                // The source keeps the coordinates of the load.
                const auto s = readVertex<STexCoord>(*node->getSourceMesh()->getMeshBuffer(0), EVA_TEXCOORD1, v);
                EXPECT_FLOAT_EQ(s.V, col * 0.25f);
            }
    }

    // Without texture coordinates the scales stay.
    CTerrainSceneNode* bare = makeTerrain(MaskNormal, 4, 5);
    ASSERT_TRUE(load(bare, 5, 5, [](u32, u32) { return grey(0); }));
    bare->setTextureScales(5.f, 6.f);
    // The call is ignored as a whole: the getters keep the initial 1 instead of reporting scales
    // that no vertex shows.
    EXPECT_EQ(bare->getTextureScale1(), 1.f);
    EXPECT_EQ(bare->getTextureScale2(), 1.f);
}

// ---- attributes and copies ----

class TerrainFileTest : public TerrainTest {
protected:
    void SetUp() override {
        // The base fixture comes first. A real file is needed because attributes name the
        // heightmap by path and the node opens it itself.
        TerrainTest::SetUp();
        Path = Folder.file("hills.png");
        // The brightest pixel is 8 x 3 + 8 x 20 = 184, so the pattern stays within one byte.
        qxtest::writeFileBytes(Path, makePng(9, 9, [](u32 x, u32 y) { return grey(x * 3 + y * 20); }));
    }
    qxtest::TempDir Folder;
    std::string Path;
};

TEST_F(TerrainFileTest, AttributesCarryHeightmapAndTextureScales) {
    CTerrainSceneNode* node = makeTerrain(MaskTex0 | MaskTex1, 4, 5);
    auto in = adopt(new io::CAttributes());
    in->addString("Heightmap", Path.c_str(), false);
    in->addFloat("TextureScale1", 0.f, false); // read as 1
    in->addFloat("TextureScale2", 4.f, false);
    node->deserializeAttributes(in.get());
    EXPECT_EQ(node->getGridSize(), 9);
    EXPECT_STREQ(node->getHeightmapName().c_str(), Path.c_str());
    EXPECT_EQ(node->getTextureScale1(), 1.f);
    EXPECT_EQ(node->getTextureScale2(), 4.f);
    // Vertex 8 is the last column of the first row, where V equals the whole second scale: 8 x 4 /
    // 8 = 4.
    EXPECT_FLOAT_EQ(readVertex<STexCoord>(*node->getDrawBuffer(), EVA_TEXCOORD1, 8).V, 4.f);

    auto out = adopt(new io::CAttributes());
    node->serializeAttributes(out.get());
    EXPECT_STREQ(out->getString("Heightmap").c_str(), Path.c_str());
    EXPECT_EQ(out->getFloat("TextureScale1"), 1.f);
    EXPECT_EQ(out->getFloat("TextureScale2"), 4.f);
    // The attributes of the base node are written along with the terrain's own.
    EXPECT_TRUE(out->hasAttribute("Position"));

    // The same name again does not reload; a name that does not open is logged.
    Log.clear();
    // The name read equals the one already loaded, so no new grid is built.
    node->deserializeAttributes(out.get());
    EXPECT_FALSE(Log.contains("Generated terrain data"));
    auto missing = adopt(new io::CAttributes());
    missing->addString("Heightmap", Folder.file("nowhere.png").c_str(), false);
    node->deserializeAttributes(missing.get());
    ASSERT_TRUE(Log.contains("could not open heightmap"));
    // A file that does not open leaves the loaded terrain and its name in place.
    EXPECT_STREQ(node->getHeightmapName().c_str(), Path.c_str());
    bool hinted = false;
    for (const auto& line : Log.lines())
        if (line.text == "could not open heightmap") hinted = line.hint == Folder.file("nowhere.png");
    // The path travels in the line's hint and not in its text, so the lines are searched for the
    // message before the hint is compared.
    EXPECT_TRUE(hinted);
}

TEST_F(TerrainFileTest, CloneLoadsTheSameHeightmapUnderTheParent) {
    CTerrainSceneNode* node = makeTerrain(MaskTex0 | MaskNormal, 3, 5, core::vector3df(1.f, 2.f, 3.f), QuarterTurnY,
                                          core::vector3df(2.f, 1.f, 2.f));
    node->setName("hills");
    io::IReadFile* file = FileSystem->createAndOpenFile(Path.c_str());
    ASSERT_TRUE(file);
    ASSERT_TRUE(node->loadHeightmap(file, SColor(255, 255, 255, 255), 0));
    // Opening gave the test a reference of its own, which it gives up once the load has read the
    // file.
    file->drop();
    node->setTextureScales(3.f, 0.f);
    auto shader = makeBatchShader(Driver.get(), "Ground", {EVA_POSITION, EVA_NORMAL}, {});
    auto material = CMaterial::allocate(makeRenderer(Driver.get(), "Ground", shader), "ground");
    node->getSourceMesh()->setMaterial(0, material, nullptr);

    // The clone without arguments gives null for a terrain; copies come from the overload that
    // takes a parent and a manager.
    EXPECT_EQ(node->ISceneNode::clone(), nullptr);

    auto* parent = new scenetest::TestNode();
    Smgr->Root->addChild(parent);
    parent->drop();
    // The manager argument may be null, and the copy is attached to the parent given, which then
    // keeps it.
    CTerrainSceneNode* copy = node->clone(parent, nullptr);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getParent(), parent);
    EXPECT_EQ(copy->getID(), node->getID());
    EXPECT_STREQ(copy->getName(), "hills");
    EXPECT_STREQ(copy->getHeightmapName().c_str(), Path.c_str());
    EXPECT_EQ(copy->getGridSize(), 9);
    EXPECT_EQ(copy->getPatchVertices(), 5);
    EXPECT_EQ(copy->getPatchesPerSide(), 2);
    EXPECT_EQ(copy->getTextureScale1(), 3.f);
    EXPECT_EQ(copy->getPosition(), node->getPosition());
    EXPECT_EQ(copy->getRotation(), node->getRotation());
    EXPECT_EQ(copy->getScale(), node->getScale());
    // The copy shares the same material object and does not duplicate it.
    EXPECT_EQ(copy->getMaterial(0), material);
    EXPECT_EQ(copy->getMaterialCount(), 1u);
    EXPECT_EQ(copy->getDrawBuffer()->getVertexStreams()->getAttributeMask(),
              node->getDrawBuffer()->getVertexStreams()->getAttributeMask());
    // Steps of 7 through 81 vertices touch different rows and columns, so position, turn, scale
    // and texture scale are all compared at varied places.
    for (u32 v = 0; v < 81; v += 7) {
        scenetest::expectNear(position(*copy->getDrawBuffer(), v), position(*node->getDrawBuffer(), v), 1e-4f);
        const auto a = readVertex<STexCoord>(*copy->getDrawBuffer(), EVA_TEXCOORD0, v);
        const auto b = readVertex<STexCoord>(*node->getDrawBuffer(), EVA_TEXCOORD0, v);
        EXPECT_FLOAT_EQ(a.U, b.U);
        EXPECT_FLOAT_EQ(a.V, b.V);
    }

    // Without a new parent the copy joins this node's parent.
    CTerrainSceneNode* sibling = node->clone(nullptr, nullptr);
    EXPECT_EQ(sibling->getParent(), Smgr->getRootSceneNode());
}

// ---- drawing ----

TEST_F(TerrainTest, DrawsTheDrawBufferWithAnIdentityWorld) {
    // The terrain stands at x = 50 and still draws with an identity world: its position is already
    // in the render vertices, and a world matrix would apply it twice.
    CTerrainSceneNode* node = makeTerrain(MaskNormal, 4, 9, core::vector3df(50.f, 0.f, 0.f));
    ASSERT_TRUE(load(node, 17, 17, [](u32 x, u32) { return grey(x); }));
    addCamera(core::vector3df(50.f, 100.f, -50.f), core::vector3df(58.f, 0.f, 8.f));
    Smgr->drawAll();
    // No material: nothing drawn.
    EXPECT_TRUE(Driver->Draws.empty());

    auto shader = makeBatchShader(Driver.get(), "Ground", {EVA_POSITION, EVA_NORMAL}, {});
    auto material = CMaterial::allocate(makeRenderer(Driver.get(), "Ground", shader), "ground");
    // The material is set on the source mesh although the render vertices are what gets drawn; the
    // node takes its material from there.
    node->getSourceMesh()->setMaterial(0, material, nullptr);
    EXPECT_EQ(node->getMaterial(0), material);
    Smgr->drawAll();
    ASSERT_EQ(Driver->Draws.size(), 1u);
    const rendertest::SSceneDraw& d = Driver->Draws[0];
    EXPECT_EQ(d.Material, material.get());
    EXPECT_EQ(d.Streams, node->getDrawBuffer()->getVertexStreams().get());
    // The element count is what the detail pass of this frame wrote, which may be less than the
    // storage holds.
    EXPECT_EQ(d.Elements, node->getIndicesWritten());
    EXPECT_GT(d.Elements, 0u);
    EXPECT_TRUE(d.World.isIdentity());

    // Hidden: not drawn.
    Driver->Draws.clear();
    // The draws were cleared first, so a hidden terrain must leave the list empty although its
    // material is still set.
    node->setVisible(false);
    Smgr->drawAll();
    EXPECT_TRUE(Driver->Draws.empty());
    node->setVisible(true);

    // Render data 0 only resets the world matrix.
    Driver->setTransform(ETS_WORLD, core::matrix4().setTranslation(core::vector3df(1.f, 2.f, 3.f)));
    node->render(nullptr);
    EXPECT_TRUE(Driver->getTransform(ETS_WORLD).isIdentity());
    EXPECT_TRUE(Driver->Draws.empty());
}

} // namespace

}  // namespace terrain_test
