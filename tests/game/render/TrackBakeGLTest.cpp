// Track scenery on Mesa, read back: a generated scene of road pieces with transparent decals,
// low-detail scenery and other scenery, baked by the game's clustered build into a road grid
// node, a low-detail node and a track grid node, draws through the frame render the same pixels
// as the scene drawn unbaked, from camera positions that see all of it and some that leave cells
// out of view; with shared materials too. On OpenGL ES 1.1 a car body of the game's sphere-map
// effect is drawn with sphere-map modes 0 and 1 (reflection off and on), and every effect file of
// the game builds through the game's factory on both drivers.
#include "zorvik/scene/ContentEffectsTestSupport.h"
#include "zorvik/scene/RenderListTestSupport.h"
#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "collada/CColladaDatabase.h"
#include "os.h"
#include "render/GameColladaFactory.h"
#include "render/GameSceneManager.h"
#include "render/TrackGridNode.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CMeshSceneNode.h"
#include "video/CImage.h"
#include "video/CMaterialRenderer.h"
#include "video/CTextureManager.h"
#include "video/opengles/COpenGLES1Driver.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace track_bake_gl_test {
namespace {

using namespace gles2test;
using namespace zorvik::scene;
using rendertest::CTestMesh;
using rendertest::CTestMeshBuffer;
using zorvik::core::vector3df;

class TrackBakeOnGLES2 : public GLES2Fixture {
protected:
    static constexpr int kSize = 96;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(makeContext(kSize, kSize));
        ASSERT_TRUE(makeDriver({kSize, kSize}));
        const char* vertex = "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\n"
                             "uniform highp mat4 WorldViewProjectionMatrix;\nvarying lowp vec4 vColor;\n"
                             "void main() { gl_Position = WorldViewProjectionMatrix * Vertex; vColor = Color; }\n";
        const char* fragment = "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n";
        SRenderState solid;
        solid.setCullEnable(false);
        SolidA = makeMaterial("tracksolid", vertex, fragment, &solid);
        // A second renderer of the same program and state: another material, its own key.
        SRenderState solidB = solid;
        solidB.setDepthFunc(ECMP_LESS);
        SolidB = makeMaterial("tracksolidb", vertex, fragment, &solidB);
        SRenderState decal = solid;
        decal.setBlendEnable(true);
        decal.setBlendSrc(EBLF_SRC_ALPHA);
        decal.setBlendDst(EBLF_ONE_MINUS_SRC_ALPHA);
        decal.setDepthWriteEnable(false);
        Decal = makeMaterial("trackdecal", vertex, fragment, &decal);
        ASSERT_TRUE(SolidA && SolidB && Decal);

        Smgr = boost::intrusive_ptr<GameSceneManager>(new GameSceneManager(Driver, nullptr, nullptr, nullptr), false);
        Smgr->setRenderValues(&Values);
        Camera = new CCameraSceneNode(-1, vector3df(0.f, 30.f, -40.f), vector3df(0.f, 0.f, 300.f));
        Smgr->Root->addChild(Camera);
        Camera->drop();
        Smgr->setActiveCamera(Camera);
        Camera->setFOV(core::PI / 2.f);
        Camera->setAspectRatio(1.f);
        Camera->setNearValue(1.f);
        // The near depth range (to 1600) holds the whole scene: unbaked, the low-detail walls are
        // drawn with the near projection, baked with the far one.
        Camera->setFarValue(4000.f);
        buildScene();
    }
    void TearDown() override {
        Nodes.clear();
        Smgr = nullptr;
        SolidA = SolidB = Decal = nullptr;
        GLES2Fixture::TearDown();
    }

    // A quad from four corners in one colour, as a mesh node at an integer position.
    void quad(const std::string& name, const boost::intrusive_ptr<CMaterial>& material, SColor colour,
              const vector3df& position, const vector3df corners[4]) {
        std::vector<batchtest::Vec3> positions;
        for (int i = 0; i < 4; ++i) positions.push_back({corners[i].X, corners[i].Y, corners[i].Z});
        u32 packed;
        std::memcpy(&packed, &colour, sizeof packed);
        const batchtest::SGeometry g =
            batchtest::makeGeometry(Driver, positions, packed, {0, 1, 2, 2, 1, 3}, EPT_TRIANGLES);
        auto mesh = qxtest::adopt(new CTestMesh());
        mesh->add(qxtest::adopt<IMeshBuffer>(new CTestMeshBuffer(g.Streams, g.Primitives)), material);
        core::aabbox3df box(corners[0]);
        for (int i = 1; i < 4; ++i) box.addInternalPoint(corners[i]);
        mesh->Box = box;
        auto* node = new CMeshSceneNode(mesh, -1, position, core::quaternion(0.f, 0.f, 0.f, 1.f),
                                        vector3df(1.f, 1.f, 1.f));
        node->setName(name.c_str());
        Smgr->Root->addChild(node);
        node->drop();
        Nodes.push_back(node);
    }
    void ground(const std::string& name, const boost::intrusive_ptr<CMaterial>& material, SColor colour, f32 x0,
                f32 z0, f32 x1, f32 z1, f32 y) {
        const vector3df c[4] = {{x0, y, z0}, {x1, y, z0}, {x0, y, z1}, {x1, y, z1}};
        quad(name, material, colour, vector3df(0.f, 0.f, 0.f), c);
    }
    void wall(const std::string& name, const boost::intrusive_ptr<CMaterial>& material, SColor colour, f32 x0,
              f32 x1, f32 y0, f32 y1, f32 z) {
        const vector3df c[4] = {{x0, y0, 0.f}, {x1, y0, 0.f}, {x0, y1, 0.f}, {x1, y1, 0.f}};
        quad(name, material, colour, vector3df(0.f, 0.f, z), c);
    }

    void buildScene() {
        // The road: pieces along z, with half-transparent decals just above them.
        for (int i = 0; i < 6; ++i) {
            const f32 z = 100.f * i;
            ground("piece" + std::to_string(i) + "_road", i % 2 ? SolidA : SolidB,
                   SColor(90 + 20 * i, 90, 90, 255), -30.f, z, 30.f, z + 100.f, 0.f);
            ground("mark" + std::to_string(i) + "_road", Decal, SColor(255, 255, 0, 128), -4.f, z + 20.f, 4.f,
                   z + 60.f, 1.f);
        }
        // Scenery beside the road, and grass beyond it.
        for (int i = 0; i < 5; ++i) {
            const f32 z = 60.f + 120.f * i;
            wall("tree" + std::to_string(i), SolidA, SColor(0, 200 - 20 * i, 0, 255), -80.f, -50.f, 0.f, 60.f, z);
            wall("house" + std::to_string(i), SolidB, SColor(200, 0, 40 * i, 255), 50.f, 90.f, 0.f, 40.f, z + 40.f);
        }
        ground("grass", SolidA, SColor(0, 90, 0, 255), -400.f, 0.f, -30.f, 700.f, -1.f);
        // Low-detail hills far behind everything else.
        wall("hills_low", SolidB, SColor(120, 120, 255, 255), -900.f, 900.f, -50.f, 250.f, 760.f);
        wall("mountain_low", SolidA, SColor(160, 160, 200, 255), 200.f, 700.f, -50.f, 400.f, 770.f);
    }

    // The pixels of one frame from the camera position and target.
    std::vector<unsigned char> view(const vector3df& position, const vector3df& target) {
        Camera->setPosition(position);
        Camera->setTarget(target);
        Camera->updateAbsolutePosition();
        os::Timer::tick();
        ++Values.frameCounter;
        Smgr->animate(0.f);
        Driver->beginScene();
        Driver->setClearColor(SColor(0, 0, 0, 255));
        Driver->clearBuffers(ECB_ALL);
        Smgr->drawAll(nullptr, false, false, true);
        Driver->endScene();
        std::vector<unsigned char> rgba;
        EXPECT_TRUE(Context->readPixels(rgba));
        return rgba;
    }

    // The track scene's bake of one group into a grid node of the class.
    template <class Grid>
    Grid* bakeGroup(const std::string& part, bool low, bool exclude) {
        core::array<ISceneNode*> group;
        for (CMeshSceneNode* n : Nodes) {
            const std::string name = n->getName();
            const bool inRoad = name.find("_road") != std::string::npos;
            const bool inLow = name.find("_low") != std::string::npos;
            if (exclude ? (!inRoad && !inLow) : (low ? inLow : inRoad)) group.push_back(n);
        }
        (void)part;
        auto* grid = new Grid(TrackGridNode::kGridCells, TrackGridNode::kGridCells, TrackGridNode::kUpAxis, -1,
                              qxtest::adopt(new CBatchMesh()));
        Smgr->CullingEnabled = false;
        CBatchSceneNode* result =
            Smgr->bakeSceneNodes(group, grid, false, nullptr, nullptr, GameSceneManager::kTrackCellSize);
        Smgr->CullingEnabled = true;
        EXPECT_EQ(result, grid);
        return grid;
    }

    struct SViewPoint {
        vector3df Position, Target;
    };
    // Looking down the road, from far back at it all, to the side (cells behind and beside the
    // camera out of view), and from the middle of the road towards the hills.
    const std::vector<SViewPoint> kViews = {{{0.f, 30.f, -40.f}, {0.f, 0.f, 300.f}},
                                            {{0.f, 200.f, -300.f}, {0.f, 0.f, 400.f}},
                                            {{-20.f, 20.f, 200.f}, {400.f, 10.f, 260.f}},
                                            {{10.f, 15.f, 320.f}, {0.f, 20.f, 800.f}}};

    void bakedMatchesUnbaked() {
        std::vector<std::vector<unsigned char>> before;
        for (const SViewPoint& v : kViews) before.push_back(view(v.Position, v.Target));

        Grid[0] = bakeGroup<RoadGridNode>("road", false, false);
        Grid[1] = bakeGroup<LowDetailTrackGridNode>("low", true, false);
        Grid[2] = bakeGroup<TrackGridNode>("rest", false, true);
        EXPECT_EQ(Grid[0]->getBatchMesh()->getSegmentCount(), 12u);
        EXPECT_EQ(Grid[1]->getBatchMesh()->getSegmentCount(), 2u);
        EXPECT_EQ(Grid[2]->getBatchMesh()->getSegmentCount(), 11u);
        EXPECT_GE(Grid[0]->getBatchMesh()->getBatchCount(), 2u);
        for (CMeshSceneNode* n : Nodes) n->setVisible(false);
        for (TrackGridNode* g : Grid) {
            Smgr->Root->addChild(g);
            g->drop();
        }
        for (std::size_t i = 0; i < kViews.size(); ++i) {
            const std::vector<unsigned char> after = view(kViews[i].Position, kViews[i].Target);
            EXPECT_EQ(differingPixels(before[i], after), 0) << "view " << i;
            // Something of each kind is in the picture.
            int lit = 0;
            for (std::size_t p = 0; p < after.size(); p += 4) lit += after[p] + after[p + 1] + after[p + 2] > 0;
            EXPECT_GT(lit, kSize * kSize / 8) << "view " << i;
        }
        // The side view leaves cells of the road out.
        view(kViews[2].Position, kViews[2].Target);
        EXPECT_LT(Grid[0]->getCollectedCellCount(), 256u);
        EXPECT_GT(Grid[0]->getCollectedCellCount(), 0u);
    }

    GameRenderValues Values;
    boost::intrusive_ptr<GameSceneManager> Smgr;
    CCameraSceneNode* Camera = nullptr;
    boost::intrusive_ptr<CMaterial> SolidA, SolidB, Decal;
    std::vector<CMeshSceneNode*> Nodes;
    TrackGridNode* Grid[3] = {};
};

TEST_F(TrackBakeOnGLES2, BakedGridNodesDrawTheUnbakedPixels) {
    Values.detail.roadLightMap = true;
    Values.currentTrack = 0;
    bakedMatchesUnbaked();
    // Nothing shared: each batch keeps its own material.
    CBatchMesh& road = *Grid[0]->getBatchMesh();
    for (u32 i = 0; i + 1 < road.getBatchCount(); ++i) EXPECT_NE(road.getMaterial(i), road.getMaterial(i + 1));
}

TEST_F(TrackBakeOnGLES2, SharedMaterialsDrawTheUnbakedPixels) {
    Values.detail.roadLightMap = false;
    bakedMatchesUnbaked();
    // Every baked batch draws with the one material kept for its key.
    for (TrackGridNode* g : Grid) {
        CBatchMesh& mesh = *g->getBatchMesh();
        for (u32 i = 0; i < mesh.getBatchCount(); ++i)
            for (u32 j = i + 1; j < mesh.getBatchCount(); ++j)
                if (mesh.getMaterial(i)->getSortKey() == mesh.getMaterial(j)->getSortKey())
                    EXPECT_EQ(mesh.getMaterial(i), mesh.getMaterial(j));
    }
}

// ---- OpenGL ES 1.1 ----

struct SBodyVertex {
    f32 X, Y, Z;
    f32 U, V;
    f32 NX, NY, NZ;
    // The second coordinates point at the reflection's black corner: without generated
    // coordinates the reflection unit adds nothing.
    f32 U1 = 0.15f, V1 = 0.15f;
};

// Draws one quad facing the camera with a material in the solid pass.
class CBodyNode : public ISceneNode {
public:
    CBodyNode(IVideoDriver* driver, const boost::intrusive_ptr<CMaterial>& material)
        : ISceneNode(-1, vector3df(0.f, 0.f, 0.f), core::quaternion(0.f, 0.f, 0.f, 1.f), vector3df(1.f, 1.f, 1.f)),
          Material(material) {
        const SBodyVertex v[8] = {{-2.f, -2.f, 0.f, 0.f, 0.f, 0.f, 0.f, -1.f},
                                  {2.f, -2.f, 0.f, 1.f, 0.f, 0.f, 0.f, -1.f},
                                  {-2.f, 2.f, 0.f, 0.f, 1.f, 0.f, 0.f, -1.f},
                                  {2.f, 2.f, 0.f, 1.f, 1.f, 0.f, 0.f, -1.f},
                                  {-2.f, -2.f, 0.f, 0.f, 0.f, 0.f, 0.f, -1.f},
                                  {-2.f, 2.f, 0.f, 0.f, 1.f, 0.f, 0.f, -1.f},
                                  {2.f, -2.f, 0.f, 1.f, 0.f, 0.f, 0.f, -1.f},
                                  {2.f, 2.f, 0.f, 1.f, 1.f, 0.f, 0.f, -1.f}};
        void* data = IBuffer::allocateClientData(sizeof v);
        std::memcpy(data, v, sizeof v);
        boost::intrusive_ptr<IBuffer> buffer;
        driver->createBuffer(buffer, EBT_VERTEX, EBU_STATIC, sizeof v, data, true);
        const u32 mask = getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_TEXCOORD0) |
                         getVertexAttributeMask(EVA_NORMAL) | getVertexAttributeMask(EVA_TEXCOORD1);
        Streams = CVertexStreams::allocate(mask);
        SVertexStreamDescription d[4] = {{buffer.get(), 0, EVAVT_FLOAT, 3, sizeof(SBodyVertex)},
                                         {buffer.get(), 12, EVAVT_FLOAT, 2, sizeof(SBodyVertex)},
                                         {buffer.get(), 32, EVAVT_FLOAT, 2, sizeof(SBodyVertex)},
                                         {buffer.get(), 20, EVAVT_FLOAT, 3, sizeof(SBodyVertex)}};
        Streams->setStreams(d, mask, false);
        Streams->setVertexCount(8);
        Box = core::aabbox3df(-2.f, -2.f, 0.f, 2.f, 2.f, 0.f);
    }
    bool onRegisterSceneNode() override {
        if (CSceneManager* m = getSceneManager()) m->registerNodeForRendering(this, Material, nullptr, 4);
        return true;
    }
    void render(void*) override {
        IVideoDriver* driver = getSceneManager()->CurrentDriver;
        driver->setTransform(ETS_WORLD, AbsoluteTransformation);
        driver->setMaterial(Material, Material->getTechnique(), nullptr);
        // Both windings: one of the two passes the face culling.
        driver->drawMeshBuffer(Streams, SPrimitiveStream(nullptr, 0, 4, 0, 4, EIT_NONE, EPT_TRIANGLE_STRIP));
        driver->drawMeshBuffer(Streams, SPrimitiveStream(nullptr, 0, 4, 4, 8, EIT_NONE, EPT_TRIANGLE_STRIP));
    }
    const core::aabbox3df& getBoundingBox() const override { return Box; }

    boost::intrusive_ptr<CMaterial> Material;
    boost::intrusive_ptr<CVertexStreams> Streams;
    core::aabbox3df Box;
};

boost::intrusive_ptr<ITexture> filledTexture(IVideoDriver* driver, const char* name, u32 side,
                                             const std::function<SColor(u32, u32)>& texel) {
    auto image = qxtest::adopt(new CImage(EPF_R8G8B8A8, core::dimension2d<u32>(side, side)));
    u8* p = static_cast<u8*>(image->Data);
    for (u32 y = 0; y < side; ++y)
        for (u32 x = 0; x < side; ++x) {
            const SColor c = texel(x, y);
            u8* t = p + (y * side + x) * 4;
            t[0] = static_cast<u8>(c.getRed());
            t[1] = static_cast<u8>(c.getGreen());
            t[2] = static_cast<u8>(c.getBlue());
            t[3] = static_cast<u8>(c.getAlpha());
        }
    return driver->getTextureManager()->addTextureFromImage(name, image.get());
}

const std::initializer_list<const char*> kEffectFiles = {"CustomSphereMap", "CustomEffects", "Minimap",
                                                          "RoadLM",          "TexColCombiner2", "TexColCombinerAlphaTest"};

// Every effect of the game's effect files built through the game's factory: no technique pass
// falls back to the pink wireframe.
void buildEveryGameEffect(IVideoDriver* driver, GameColladaFactory& factory, qxtest::RecordingLogger& log) {
    for (const char* file : kEffectFiles) {
        collada::CColladaDatabase database((std::string(file) + ".bdae").c_str(), &factory);
        ASSERT_TRUE(database.isValid()) << file;
        ASSERT_GT(database.getEffectCount(), 0u) << file;
        for (u32 e = 0; e < database.getEffectCount(); ++e) {
            const collada::SEffect* effect = database.getEffect(e);
            boost::intrusive_ptr<CMaterialRenderer> renderer = factory.createEffect(database, driver, effect);
            ASSERT_TRUE(renderer) << file << " " << effect->Name;
            EXPECT_EQ(renderer->getTechniqueCount(), effect->Techniques.size()) << effect->Name;
            for (u8 t = 0; t < renderer->getTechniqueCount(); ++t) {
                const SRenderPass* pass = renderer->getPass(t, 0);
                ASSERT_TRUE(pass) << effect->Name;
                EXPECT_TRUE(pass->Shader) << effect->Name << " technique " << int(t);
            }
        }
    }
    EXPECT_FALSE(log.contains("pink")) << "an effect fell back to the pink wireframe";
}

TEST_F(TrackBakeOnGLES2, EveryGameEffectBuildsThroughTheGameFactory) {
    scenetest::CContentEffects effects(Folder, kEffectFiles);
    GameColladaFactory factory;
    qxtest::RecordingLogger log;
    buildEveryGameEffect(Driver, factory, log);
}

class GameEffectsOnGLES1 : public ::testing::Test {
protected:
    static constexpr int kSize = 32;
    void SetUp() override {
        std::string error;
        Context = makeGLES1Context(kSize, kSize, error);
        ASSERT_TRUE(Context) << error;
        Effects = std::make_unique<scenetest::CContentEffects>(Folder, kEffectFiles);
    }
    void TearDown() override {
        releaseDriver();
        Effects.reset();
        Context.reset();
    }
    void makeDriver() {
        releaseDriver();
        Driver = COpenGLES1Driver::create(nullptr, {kSize, kSize}, Context.get());
        ASSERT_TRUE(Driver);
    }
    void releaseDriver() {
        if (Driver) Driver->drop();
        Driver = nullptr;
    }

    // The body's centre after a frame drawn with the sphere-map mode.
    Pixel drawBody(s32 mode, std::string& rendererName) {
        collada::CColladaDatabase database("CustomSphereMap.bdae", &Factory);
        EXPECT_TRUE(database.isValid());
        Factory.setSphereMapMode(mode);
        boost::intrusive_ptr<CMaterialRenderer> renderer =
            Factory.createEffect(database, Driver, database.getEffect("ProfileCOMMON_Body_Refl"));
        if (!renderer) return {-1, -1, -1, -1};
        rendererName = renderer->getName();
        auto material = CMaterial::allocate(renderer, "Body_Refl");
        // A white paint texture, a dark blue body colour and a red reflection with a black corner.
        material->setParameter(renderer->getParameterID("texture0"), 0,
                               filledTexture(Driver, "paint", 4, [](u32, u32) { return SColor(255, 255, 255, 255); }));
        material->setParameter(renderer->getParameterID("texture1"), 0,
                               filledTexture(Driver, "reflection", 8, [](u32 x, u32 y) {
                                   return x < 2 && y < 2 ? SColor(0, 0, 0, 255) : SColor(255, 0, 0, 255);
                               }));
        material->setParameterCvt(renderer->getParameterID("DiffuseColor"), 0, SColor(0, 0, 128, 255));
        boost::intrusive_ptr<GameSceneManager> smgr(new GameSceneManager(Driver, nullptr, nullptr, nullptr), false);
        GameRenderValues values;
        values.driverType = 0;
        smgr->setRenderValues(&values);
        auto* camera = new CCameraSceneNode(-1, vector3df(0.f, 0.f, -5.f), vector3df(0.f, 0.f, 0.f));
        smgr->Root->addChild(camera);
        camera->drop();
        smgr->setActiveCamera(camera);
        auto* body = new CBodyNode(Driver, material);
        smgr->Root->addChild(body);
        body->drop();
        Driver->beginScene();
        Driver->setClearColor(SColor(0, 0, 0, 255));
        Driver->clearBuffers(ECB_ALL);
        smgr->drawAll(nullptr, false, false, true);
        Driver->endScene();
        return readPixel(*Context, kSize / 2, kSize / 2);
    }

    qxtest::RecordingLogger Logger;
    qxtest::TempDir Folder;
    std::unique_ptr<platform::gl::IGLContext> Context;
    std::unique_ptr<scenetest::CContentEffects> Effects;
    COpenGLES1Driver* Driver = nullptr;
    GameColladaFactory Factory;
};

TEST_F(GameEffectsOnGLES1, SphereMappedBodyReflectsOnlyWithMode1) {
    std::string off, on;
    makeDriver();
    const Pixel without = drawBody(0, off);
    // One suffix per sphere-map unit: each of the effect's two techniques has one.
    EXPECT_EQ(off, "ProfileCOMMON_Body_ReflNoneSphereMapNoneSphereMap");
    EXPECT_TRUE(pixelNear(without, {0, 0, 128, 255}, 8));
    // The same driver: the mode-1 renderer is a renderer of its own.
    const Pixel with = drawBody(1, on);
    EXPECT_EQ(on, "ProfileCOMMON_Body_ReflNoneSphereMap1NoneSphereMap1");
    EXPECT_TRUE(pixelNear(with, {255, 0, 128, 255}, 8));
}

TEST_F(GameEffectsOnGLES1, EveryGameEffectBuildsThroughTheGameFactory) {
    makeDriver();
    buildEveryGameEffect(Driver, Factory, Logger);
}

} // namespace
} // namespace track_bake_gl_test
