// The game's frame render on Mesa, read back: the near pass wins over the far list after the depth
// clear, the fade quad covers the frame, a render-target pass draws mirrored in x, the garage car
// lands where its placement puts it, and on OpenGL ES 1.1 the menu states draw with near 10 and
// far 1000.
#include "zorvik/scene/ContentEffectsTestSupport.h"
#include "zorvik/video/opengles/GLES2TestSupport.h"
#include "support/GLES1Fixture.h"

#include "render/GameSceneManager.h"
#include "scene/CCameraSceneNode.h"
#include "scene/IViewPass.h"
#include "video/opengles/COpenGLES1Driver.h"

#include <cstring>
#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace game_frame_render_gl_test {

namespace {

using namespace gles2test;
using namespace zorvik::scene;
using zorvik::core::vector3df;

// A node that draws coloured boxes (both windings of every face) in world coordinates and
// registers them in one pass with its material.
class CBoxNode : public ISceneNode {
public:
    struct SBox {
        vector3df Min, Max;
    };

    // The node's own transform is the identity, so the vertices are drawn where the boxes say
    // until something moves the node, as the garage step does with the car. Each box adds 6 faces
    // of 12 vertices, 72 in all.
    CBoxNode(IVideoDriver* driver, const boost::intrusive_ptr<CMaterial>& material, s32 pass, SColor colour,
             std::initializer_list<SBox> boxes)
        : ISceneNode(-1, vector3df(0.f, 0.f, 0.f), core::quaternion(0.f, 0.f, 0.f, 1.f), vector3df(1.f, 1.f, 1.f)),
          Material(material), Pass(pass) {
        std::vector<SVertex> v;
        for (const SBox& b : boxes) {
            Box.addInternalPoint(b.Min);
            Box.addInternalPoint(b.Max);
            // Bit 0 of a corner's index picks Max.X, bit 1 Max.Y and bit 2 Max.Z: corner 5 (binary
            // 101) is Max.X, Min.Y, Max.Z. The face table below depends on this numbering.
            const vector3df c[8] = {{b.Min.X, b.Min.Y, b.Min.Z}, {b.Max.X, b.Min.Y, b.Min.Z},
                                    {b.Min.X, b.Max.Y, b.Min.Z}, {b.Max.X, b.Max.Y, b.Min.Z},
                                    {b.Min.X, b.Min.Y, b.Max.Z}, {b.Max.X, b.Min.Y, b.Max.Z},
                                    {b.Min.X, b.Max.Y, b.Max.Z}, {b.Max.X, b.Max.Y, b.Max.Z}};
            const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5},
                                     {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}};
            // A face's corners 0 and 3 lie opposite each other, so triangles 0-1-2 and 2-1-3 fill
            // it, and 0-2-1 and 2-3-1 repeat them with the winding reversed. Whichever side is
            // culled, one copy still shows.
            for (const auto& f : faces)
                for (int k : {0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1})
                    v.push_back({c[f[k]].X, c[f[k]].Y, c[f[k]].Z, colour});
        }
        const u32 bytes = static_cast<u32>(v.size() * sizeof(SVertex));
        void* data = IBuffer::allocateClientData(bytes);
        std::memcpy(data, v.data(), bytes);
        boost::intrusive_ptr<IBuffer> buffer;
        driver->createBuffer(buffer, EBT_VERTEX, EBU_STATIC, bytes, data, true);
        const u32 mask = getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_COLOR0);
        Streams = CVertexStreams::allocate(mask);
        // The colour offset of 12 is the size of the three position floats before it in SVertex,
        // so these descriptions must change together with the vertex layout.
        SVertexStreamDescription d[2] = {{buffer.get(), 0, EVAVT_FLOAT, 3, sizeof(SVertex)},
                                         {buffer.get(), 12, EVAVT_UBYTE, 4, sizeof(SVertex)}};
        Streams->setStreams(d, mask, false);
        Streams->setVertexCount(static_cast<u32>(v.size()));
    }
    bool onRegisterSceneNode() override {
        if (CSceneManager* m = getSceneManager()) m->registerNodeForRendering(this, Material, nullptr, Pass);
        return true;
    }
    void render(void*) override {
        CSceneManager* m = getSceneManager();
        IVideoDriver* driver = m ? m->CurrentDriver : nullptr;
        if (!driver) return;
        driver->setTransform(ETS_WORLD, AbsoluteTransformation);
        driver->setMaterial(Material, Material->getTechnique(), nullptr);
        const u32 n = Streams->getVertexCount();
        driver->drawMeshBuffer(Streams, SPrimitiveStream(nullptr, 0, n, 0, n, EIT_NONE, EPT_TRIANGLES));
    }
    const core::aabbox3df& getBoundingBox() const override { return Box; }

    boost::intrusive_ptr<CMaterial> Material;
    boost::intrusive_ptr<CVertexStreams> Streams;
    s32 Pass;
    // The box starts as the single point at the origin and grows from there: a wall at z 3000 gets
    // a box with z from 0 to 3000.
    core::aabbox3df Box{vector3df(0.f, 0.f, 0.f)};
};

// A rectangle across x and y at depth z.
CBoxNode::SBox wall(f32 x0, f32 y0, f32 x1, f32 y1, f32 z) { return {{x0, y0, z}, {x1, y1, z}}; }

const SColor kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kBlack(0, 0, 0, 255);
const Pixel kRedPixel{255, 0, 0, 255}, kGreenPixel{0, 255, 0, 255}, kBluePixel{0, 0, 255, 255},
    kBlackPixel{0, 0, 0, 255};

// The game manager over a driver, with the built-in effects and a camera at the origin looking
// along +z with a 90 degree view, near 1 and far 10000.
struct SGameScene {
    SGameScene(IVideoDriver* driver, f32 aspect) : Driver(driver) {
        Smgr = boost::intrusive_ptr<GameSceneManager>(new GameSceneManager(driver, nullptr, nullptr, nullptr), false);
        Smgr->setRenderValues(&Values);
        Camera = new CCameraSceneNode(-1, vector3df(0.f, 0.f, 0.f), vector3df(0.f, 0.f, 1.f));
        Smgr->Root->addChild(Camera);
        // The tree took its own reference in addChild. Dropping the creator's leaves the tree as
        // owner, and Camera is a plain pointer that is good only while the node stays in the tree.
        Camera->drop();
        Smgr->setActiveCamera(Camera);
        Camera->setFOV(core::PI / 2.f);
        Camera->setAspectRatio(aspect);
        Camera->setNearValue(1.f);
        Camera->setFarValue(10000.f);
        Solid = driver->getMaterialRendererManager()->createBuiltInMaterial(0);
    }
    CBoxNode* add(s32 pass, SColor colour, std::initializer_list<CBoxNode::SBox> boxes) {
        auto* n = new CBoxNode(Driver, Solid, pass, colour, boxes);
        Smgr->Root->addChild(n);
        n->drop();
        return n;
    }
    // The counter moves before the draw because a viewport's last rebuild is remembered by frame
    // number. The final true is the force flag, so the lists are rebuilt in every call and newly
    // added nodes are taken in without waiting for the schedule.
    void frame(bool keepDepth = false) {
        ++Values.frameCounter;
        Smgr->animate(0.f);
        Driver->beginScene();
        Driver->setClearColor(SColor(0, 0, 0, 255));
        Driver->clearBuffers(ECB_ALL);
        Smgr->drawAll(nullptr, keepDepth, false, true);
        Driver->endScene();
    }

    IVideoDriver* Driver;
    // The manager is given this object's address and sees later changes to it. Declared before
    // Smgr, it is destroyed after it.
    GameRenderValues Values;
    boost::intrusive_ptr<GameSceneManager> Smgr;
    CCameraSceneNode* Camera = nullptr;
    boost::intrusive_ptr<CMaterial> Solid;
};

class GameFrameOnGLES2 : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Effects =
            std::make_unique<scenetest::CContentEffects>(Folder, std::initializer_list<const char*>{"DefaultEffects"});
        Scene = std::make_unique<SGameScene>(Driver, f32(Width) / f32(Height));
        ASSERT_TRUE(Scene->Solid);
    }
    // The scene's materials and buffers came from the driver, so the scene goes before it. The
    // effects, loaded before the scene was built, go after the driver, and the base fixture is
    // torn down last.
    void TearDown() override {
        Scene.reset();
        releaseDriver();
        Effects.reset();
        GLES2Fixture::TearDown();
    }
    std::unique_ptr<scenetest::CContentEffects> Effects;
    std::unique_ptr<SGameScene> Scene;
};

// Both walls, at 3000 and 3500, lie where the two ranges overlap, so neither is clipped and the
// depth clear alone decides. The split depth is 1 + 9999 * 0.4 = 4000.6, and the far range starts
// 1840 before it.
TEST_F(GameFrameOnGLES2, TheNearPassWinsOverTheFarListAfterTheDepthClear) {
    // Split 0.6: the far range is 2160.6 to 10000, the near range 1 to 4000.6.
    Scene->add(GameSceneManager::EGP_FAR, kRed, {wall(-8000.f, -4000.f, 8000.f, 4000.f, 3000.f)});
    Scene->add(GameSceneManager::EGP_SOLID, kGreen, {wall(-500.f, -500.f, 500.f, 500.f, 3500.f)});
    Scene->frame();
    EXPECT_TRUE(pixelNear(pixel(Width / 2, Height / 2), kGreenPixel)) << "drawn after the clear, though farther";
    EXPECT_TRUE(pixelNear(pixel(2, 2), kRedPixel));
    // Keeping the depth, the near pass tests against the far list's depth values.
    Scene->frame(true);
    // By f(z - n) / ((f - n)z) the red wall stored about 0.357 from the far range, while the green
    // one gets about 0.99996 from the near range and fails the depth test.
    EXPECT_TRUE(pixelNear(pixel(Width / 2, Height / 2), kRedPixel));
}

TEST_F(GameFrameOnGLES2, TheFadeQuadCoversTheFrameWithItsColour) {
    const struct {
        // Packed with alpha in the top byte, then red, green and blue. 0x80FF0000 is red at
        // 128/255, so over white the green and blue fall to 255 * 127/255 = 127 while red stays at
        // 255; alpha 0 leaves the white as it was.
        u32 Colour;
        Pixel Expected;
    } cases[] = {{0xFF00FF00u, {0, 255, 0}}, {0x80FF0000u, {255, 127, 127}}, {0x00000000u, {255, 255, 255}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Colour);
        clear(SColor(255, 255, 255, 255));
        Scene->Smgr->drawFadeQuad(c.Colour);
        for (int y : {0, Height / 2, Height - 1})
            for (int x : {0, Width / 2, Width - 1}) {
                Pixel p = pixel(x, y);
                p[3] = 0; // the blend writes alpha too
                EXPECT_TRUE(pixelNear(p, c.Expected, 3)) << x << "," << y;
            }
    }
    // drawFadeQuad does not put the old projection back, so whatever is drawn next has to set its
    // own.
    EXPECT_EQ(Driver->getTransform(ETS_PROJECTION)[0], 0.2f) << "its projection stays set";
}

// A view pass drawing into the current target through its camera.
class CScreenViewPass : public IViewPass {
public:
    explicit CScreenViewPass(ICameraSceneNode* camera) {
        setCamera(camera);
        setClearColor(SColor(0, 0, 0, 255));
    }
    s32 getViewCount() override { return 1; }
    void setView(s32) override {}
    void begin(IVideoDriver*) override {}
    void beginView(IVideoDriver*) override {}
    void endView(IVideoDriver*) override {}
};

TEST_F(GameFrameOnGLES2, RenderTargetPassesDrawMirroredInX) {
    // World +x is seen on the left of a camera looking along +z; the pass shows it on the right.
    Scene->add(GameSceneManager::EGP_RENDER_TARGET, kBlue, {wall(100.f, -400.f, 1200.f, 400.f, 500.f)});
    // The same wall stands in two lists and is told apart by colour. At depth 500 and aspect 2 the
    // half width of the view is 1000, so x from 100 to 1200 covers one side from a tenth of the
    // way out to past the edge and leaves the other side black.
    Scene->add(GameSceneManager::EGP_SOLID, kGreen, {wall(100.f, -400.f, 1200.f, 400.f, 500.f)});
    auto mirror = boost::intrusive_ptr<CCameraSceneNode>(
        new CCameraSceneNode(-1, vector3df(0.f, 0.f, 0.f), vector3df(0.f, 0.f, 1.f)), false);
    mirror->setFOV(core::PI / 2.f);
    mirror->setAspectRatio(f32(Width) / f32(Height));
    Scene->Smgr->Root->addChild(mirror.get());
    Scene->Smgr->addViewPass(boost::intrusive_ptr<IViewPass>(new CScreenViewPass(mirror.get()), false).get());
    Scene->frame();
    EXPECT_TRUE(pixelNear(pixel(20, Height / 2), kGreenPixel)) << "the frame render draws it where it is";
    EXPECT_TRUE(pixelNear(pixel(Width - 20, Height / 2), kBlackPixel));
    // The frame render fills this list without drawing it. renderViewPasses draws it, empties it,
    // and afterwards leaves the scene's own camera active again.
    EXPECT_EQ(Scene->Smgr->getLists(0).RenderTarget.size(), 1u);
    Scene->Smgr->renderViewPasses();
    EXPECT_TRUE(pixelNear(pixel(Width - 20, Height / 2), kBluePixel));
    EXPECT_TRUE(pixelNear(pixel(20, Height / 2), kBlackPixel)) << "the pass clears its view";
    EXPECT_TRUE(Scene->Smgr->getLists(0).RenderTarget.empty());
    EXPECT_EQ(Scene->Smgr->getActiveCamera(), Scene->Camera);
}

TEST_F(GameFrameOnGLES2, TheGarageCarIsPlacedInFrontOfTheCamera) {
    // Hidden, the car is passed over by the ordinary frame render, so the green seen below comes
    // from the garage step, which shows the node, draws it and hides it again.
    CBoxNode* car =
        Scene->add(GameSceneManager::EGP_SOLID, kGreen, {{{-100.f, -100.f, -100.f}, {100.f, 100.f, 100.f}}});
    car->setVisible(false);
    Scene->Values.stateId = GameSceneManager::kGarageStateId;
    f32 sideways = 0.f;
    GameRenderHooks& h = Scene->Smgr->hooks();
    h.garageMovieShown = [] { return true; };
    h.garagePage = [](int32_t page) { return page == 0 ? GarageMenuPage{true, true, 1.f, true} : GarageMenuPage{}; };
    h.garageCar = [car](int32_t) { return GarageCar{car, 7}; };
    // o = (p20 + 470, p21 + 150, 700 - p19) = (sideways, 0, 700).
    h.carParam = [&sideways](int32_t id, int32_t param) {
        EXPECT_EQ(id, 7);
        // The base offsets cancel: sideways 300 gives p20 = -170, and -170 + 470 = 300. As
        // sideways is captured by reference, changing it moves the car in the next frame.
        return param == 20 ? static_cast<int32_t>(sideways) - 470 : param == 21 ? -150 : 0;
    };
    Scene->frame();
    EXPECT_TRUE(pixelNear(pixel(Width / 2, Height / 2), kGreenPixel));
    EXPECT_TRUE(pixelNear(pixel(2, Height / 2), kBlackPixel));
    EXPECT_FALSE(car->isVisible());

    sideways = 300.f;
    Scene->frame();
    // 300 / 700 of the half width at aspect 2: about 7 pixels off the centre, on the left (+x).
    EXPECT_TRUE(pixelNear(pixel(Width / 2 - 7, Height / 2), kGreenPixel));
    EXPECT_TRUE(pixelNear(pixel(Width / 2 + 2, Height / 2), kBlackPixel));
}

// ---- OpenGL ES 1.1 ----

class GameFrameOnGLES1 : public qxtest::GLES1Fixture<32, 32> {
protected:
    void SetUp() override {
        // A fatal failure inside the base SetUp returns only from that function, so the wrapper is
        // needed to stop here before Driver is used.
        ASSERT_NO_FATAL_FAILURE(GLES1Fixture::SetUp());
        Effects =
            std::make_unique<scenetest::CContentEffects>(Folder, std::initializer_list<const char*>{"DefaultEffects"});
        Scene = std::make_unique<SGameScene>(Driver, 1.f);
        ASSERT_TRUE(Scene->Solid);
    }
    void TearDown() override {
        Scene.reset();
        releaseDriver();
        Effects.reset();
        GLES1Fixture::TearDown();
    }

    qxtest::RecordingLogger Log;
    qxtest::TempDir Folder;
    std::unique_ptr<scenetest::CContentEffects> Effects;
    std::unique_ptr<SGameScene> Scene;
};

// Both walls lie inside the camera's range of 1 to 3000 but outside 10 to 1000: the green one at 5
// is cut by the raised near plane, the blue one at 1100 by the lowered far plane. So state 40
// shows both, and states 11 and 35 leave the frame black.
TEST_F(GameFrameOnGLES1, MenuStatesDrawWithNear10AndFar1000) {
    Scene->Camera->setFarValue(3000.f);
    // The sky list is drawn through the camera's own range, the solid list through the near one.
    Scene->add(GameSceneManager::EGP_SKY, kBlue, {wall(-3000.f, -3000.f, 3000.f, 3000.f, 1100.f)});
    Scene->add(GameSceneManager::EGP_SOLID, kGreen, {wall(-1.f, -1.f, 1.f, 1.f, 5.f)});
    // The override needs driver type 0 as well as one of its menu states.
    Scene->Values.driverType = 0;
    const struct {
        s32 StateId;
        Pixel Centre, Corner;
    } cases[] = {{40, kGreenPixel, kBluePixel}, {11, kBlackPixel, kBlackPixel}, {35, kBlackPixel, kBlackPixel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.StateId);
        Scene->Values.stateId = c.StateId;
        Scene->frame();
        EXPECT_TRUE(pixelNear(pixel(Width / 2, Height / 2), c.Centre));
        EXPECT_TRUE(pixelNear(pixel(1, 1), c.Corner));
        // The override must not stay behind in the camera, or the next case would start from the
        // wrong range.
        EXPECT_EQ(Scene->Camera->getNearValue(), 1.f);
        EXPECT_EQ(Scene->Camera->getFarValue(), 3000.f);
    }
}

} // namespace

}  // namespace game_frame_render_gl_test
