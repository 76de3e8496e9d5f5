// The car shadows on Mesa OpenGL ES 2.0 with an 8-bit stencil: two overlapping shadow buffers
// darken each covered pixel exactly once and leave the rest unchanged, and the body keeps its own
// material after the draw. The neon glow under a car and a skid ribbon behind a point moving in a
// curve, read back from the same context. On Mesa OpenGL ES 1.1 each buffer is drawn twice, into
// the alpha channel and then darkening the colour by it.
#include "zorvik/scene/ContentEffectsTestSupport.h"
#include "zorvik/video/opengles/GLES2TestSupport.h"
#include "support/GLES1Fixture.h"
#include "game/render/EffectsGLTestSupport.h"

#include "render/CarProjectedShadowNode.h"
#include "render/GameSceneManager.h"
#include "render/NeonShadowNode.h"
#include "render/Trail.h"
#include "TextureGenerator.h"
#include "scene/CMesh.h"
#include "scene/CMeshBuffer.h"
#include "video/CTextureManager.h"
#include "video/opengles/COpenGLES1Driver.h"

#include <algorithm>
#include <cmath>
#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace car_shadow_gl_test {

using namespace gles2test;
using zorvik::core::vector3df;

// A quad in the owner's xy plane from x0 to x1 and y -50 to 50, position only.
boost::intrusive_ptr<zorvik::scene::IMeshBuffer> quad(IVideoDriver* driver, float x0, float x1) {
    const float v[6][3] = {{x0, -50, 0}, {x1, -50, 0}, {x1, 50, 0}, {x0, -50, 0}, {x1, 50, 0}, {x0, 50, 0}};
    void* data = IBuffer::allocateClientData(sizeof v);
    std::memcpy(data, v, sizeof v);
    boost::intrusive_ptr<IBuffer> buffer;
    driver->createBuffer(buffer, EBT_VERTEX, EBU_STATIC, sizeof v, data, true);
    const u32 mask = getVertexAttributeMask(EVA_POSITION);
    boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(mask);
    SVertexStreamDescription d = {buffer.get(), 0, EVAVT_FLOAT, 3, 12};
    streams->setStreams(&d, mask, false);
    streams->setVertexCount(6);
    boost::intrusive_ptr<zorvik::scene::CMeshBuffer> mb(new zorvik::scene::CMeshBuffer(), false);
    mb->setVertexStreams(streams);
    mb->getPrimitiveStream() = SPrimitiveStream(nullptr, 0, 6, 0, 6, EIT_NONE, EPT_TRIANGLES);
    return mb;
}

// Two overlapping quads as the body (each with `own`, or none), its owner 1 unit in front of the
// ground plane z = 0, and its shadow cast from high behind the camera.
CarBodyProjectedShadowNode* addBodyShadow(IVideoDriver* driver, GameSceneManager& smgr,
                                          boost::intrusive_ptr<zorvik::scene::CMesh>& mesh,
                                          const boost::intrusive_ptr<CMaterial>& own) {
    mesh = boost::intrusive_ptr<zorvik::scene::CMesh>(new zorvik::scene::CMesh(), false);
    mesh->addMeshBuffer(quad(driver, -100.f, 20.f), own);
    mesh->addMeshBuffer(quad(driver, -20.f, 100.f), own);
    auto* owner = new zorvik::scene::CMeshSceneNode(nullptr, -1, vector3df(0.f, 0.f, -1.f), zorvik::core::quaternion(),
                                                    vector3df(1.f, 1.f, 1.f));
    smgr.Root->addChild(owner);
    owner->drop();
    owner->updateAbsolutePosition();
    auto* shadow = new CarBodyProjectedShadowNode(driver, mesh, owner, vector3df(0.f, 0.f, -5000.f), -1,
                                                  vector3df(0.f, 0.f, 0.f), zorvik::core::quaternion(),
                                                  vector3df(1.f, 1.f, 1.f));
    smgr.Root->addChild(shadow);
    shadow->drop();
    return shadow;
}

class CarShadowGL : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Effects = std::make_unique<scenetest::CContentEffects>(Folder, std::initializer_list<const char*>{"DefaultEffects", "CustomEffects", "ShadowNeon"});
        const effectstest::SEffectsScene scene =
            effectstest::makeEffectsScene(Driver, Values, static_cast<f32>(Width) / Height, 1000.f);
        Smgr = scene.Smgr;
        Camera = scene.Camera;
        Camera->setPosition(vector3df(0.f, 0.f, -100.f));
        Camera->setTarget(vector3df(0.f, 0.f, 0.f));
    }
    void TearDown() override {
        Own = nullptr;
        Mesh = nullptr;
        Effects.reset();
        Smgr = nullptr;
        releaseDriver();
        GLES2Fixture::TearDown();
    }

    CarBodyProjectedShadowNode* makeShadow() {
        Own = colourMaterial();
        return addBodyShadow(Driver, *Smgr, Mesh, Own);
    }

    // Both entries of a frame, each after its ground triangle (the plane z = 0).
    void drawFrame(CarBodyProjectedShadowNode* shadow) {
        Driver->beginScene();
        clear(SColor(200, 200, 200, 255));
        Camera->updateAbsolutePosition();
        Camera->onRegisterSceneNode();
        Camera->render(nullptr);
        for (uintptr_t entry : {1u, 2u}) {
            shadow->setGroundTriangle(0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f);
            shadow->render(reinterpret_cast<void*>(entry));
        }
        Driver->endScene();
    }

    std::unique_ptr<scenetest::CContentEffects> Effects;
    GameRenderValues Values;
    boost::intrusive_ptr<GameSceneManager> Smgr;
    zorvik::scene::CCameraSceneNode* Camera = nullptr;
    boost::intrusive_ptr<zorvik::scene::CMesh> Mesh;
    boost::intrusive_ptr<CMaterial> Own;
};

TEST_F(CarShadowGL, OverlappingBuffersDarkenEachPixelOnce) {
    CarBodyProjectedShadowNode* shadow = makeShadow();
    ASSERT_TRUE(shadow->caster().getShadowMaterial());
    EXPECT_STREQ(shadow->caster().getShadowMaterial()->getRenderer()->getName(), "Car Projected Shadow");
    Values.driverType = 1;
    drawFrame(shadow);
    struct Probe {
        int x;
        int shade;
    };
    // One buffer, both, the other, none (the quads cover x 16 to 35 and 29 to 48 on screen).
    for (const Probe& p : {Probe{20, 100}, Probe{32, 100}, Probe{44, 100}, Probe{4, 200}, Probe{60, 200}}) {
        const Pixel c = pixel(p.x, Height / 2);
        EXPECT_NEAR(c[0], p.shade, 2) << p.x;
        EXPECT_NEAR(c[1], p.shade, 2) << p.x;
        EXPECT_NEAR(c[2], p.shade, 2) << p.x;
    }
    // The body shows its own material again.
    EXPECT_EQ(Mesh->getMaterial(0), Own);
    EXPECT_EQ(Mesh->getMaterial(1), Own);
}

// The camera 300 up and 300 back, looking at the origin on the ground.
class GroundGL : public CarShadowGL {
protected:
    void SetUp() override {
        CarShadowGL::SetUp();
        Camera->setPosition(vector3df(0.f, 300.f, -300.f));
        Camera->setTarget(vector3df(0.f, 0.f, 0.f));
        viewCamera();
    }
    void viewCamera() {
        Camera->updateAbsolutePosition();
        Camera->onRegisterSceneNode();
        Camera->render(nullptr);
    }
    void image(const char* archive, const char* name) {
        std::string error;
        ASSERT_TRUE(qxtools::writeTextureFile(
            qxtest::sourceDir() + "/content/textures/" + archive + "/" + name + ".json", Folder.file(std::string(name) + ".tga"),
            &error))
            << error;
    }
    // The pixel a ground point lands on (y from the top).
    Pixel at(const vector3df& p) {
        const zorvik::core::matrix4 m = Camera->getProjectionMatrix() * Camera->getViewMatrix();
        const float* M = m.pointer();
        const float x = M[0] * p.X + M[4] * p.Y + M[8] * p.Z + M[12];
        const float y = M[1] * p.X + M[5] * p.Y + M[9] * p.Z + M[13];
        const float w = M[3] * p.X + M[7] * p.Y + M[11] * p.Z + M[15];
        const int px = static_cast<int>((x / w * 0.5f + 0.5f) * Width);
        const int py = static_cast<int>((1.f - (y / w * 0.5f + 0.5f)) * Height);
        return pixel(std::clamp(px, 0, Width - 1), std::clamp(py, 0, Height - 1));
    }
};

TEST_F(GroundGL, NeonGlowUnderABoxCar) {
    image("sceneTextures", "shadow2");
    auto* car = new zorvik::scene::CMeshSceneNode(nullptr, -1, vector3df(0.f, 0.f, 0.f), zorvik::core::quaternion(),
                                                  vector3df(1.f, 1.f, 1.f));
    Smgr->Root->addChild(car);
    car->drop();
    auto* neon = new NeonShadowNode(Driver, 40.f, 80.f);
    car->addChild(neon);
    neon->drop();
    ASSERT_TRUE(neon->getNeonMaterial());
    EXPECT_STREQ(neon->getNeonMaterial()->getRenderer()->getName(), "ShadowNeon-fx");
    neon->update(car, vector3df(0.f, 10000.f, 0.f));
    Driver->beginScene();
    clear(SColor(0, 0, 0, 255));
    viewCamera();
    neon->render(nullptr);
    Driver->endScene();
    const Pixel centre = at(vector3df(0.f, 0.f, 0.f));
    EXPECT_GT(centre[2], 150);
    EXPECT_LT(centre[0], 40);
    EXPECT_LT(centre[1], 40);
    // Beyond the outer ring nothing glows.
    const Pixel outside = at(vector3df(0.f, 0.f, 200.f));
    EXPECT_LT(outside[0] + outside[1] + outside[2], 30);
}

TEST_F(GroundGL, SkidRibbonBehindAPointMovingInACurve) {
    image("carTextures", "Car_Skidmark");
    const boost::intrusive_ptr<ITexture> texture = Driver->getTextureManager()->getTexture("Car_Skidmark.tga");
    ASSERT_TRUE(texture);
    TrailLists lists(Driver);
    Trail* skid = lists.CreateTrail(24, texture, 24, 8, 0, false);
    ASSERT_TRUE(skid && skid->GetMaterial());
    auto* wheel = new TrailSceneNode();
    wheel->SetColour(SColor(255, 255, 255, 255));
    skid->AddNode(wheel);
    // From (0, 0, -100) to (0, 0, 100), bending out to x = 60 half way.
    auto path = [](float t) { return vector3df(60.f * std::sin(t * 3.14159f), 0.f, -100.f + 200.f * t); };
    for (int f = 0; f <= 20; ++f) {
        wheel->setPosition(path(f / 20.f));
        wheel->updateAbsolutePosition();
        lists.UpdateTrails();
    }
    Driver->beginScene();
    clear(SColor(200, 200, 200, 255));
    viewCamera();
    lists.RenderTrails(0);
    Driver->endScene();
    EXPECT_EQ(skid->GetLastDrawnIndexCount(), 20u * 6u);
    for (float t : {0.25f, 0.5f, 0.75f}) {
        const Pixel on = at(path(t));
        EXPECT_LT(on[0], 150) << t;
    }
    // The chord the curve bends away from stays clean.
    const Pixel off = at(vector3df(-60.f, 0.f, 0.f));
    EXPECT_NEAR(off[0], 200, 2);
    wheel->drop();
}

// The same body on OpenGL ES 1.1: no stencil path, two draws per buffer.
class CarShadowGLES1 : public qxtest::GLES1Fixture<64, 32> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GLES1Fixture::SetUp());
        Effects = std::make_unique<scenetest::CContentEffects>(Folder, std::initializer_list<const char*>{"DefaultEffects", "CustomEffects"});
        Values.driverType = 0;
        const effectstest::SEffectsScene scene =
            effectstest::makeEffectsScene(Driver, Values, static_cast<f32>(Width) / Height, 1000.f);
        Smgr = scene.Smgr;
        Camera = scene.Camera;
        Camera->setPosition(vector3df(0.f, 0.f, -100.f));
        Camera->setTarget(vector3df(0.f, 0.f, 0.f));
    }
    void TearDown() override {
        Mesh = nullptr;
        Effects.reset();
        Smgr = nullptr;
        GLES1Fixture::TearDown();
    }
    qxtest::RecordingLogger Log;
    qxtest::TempDir Folder;
    std::unique_ptr<scenetest::CContentEffects> Effects;
    GameRenderValues Values;
    boost::intrusive_ptr<GameSceneManager> Smgr;
    zorvik::scene::CCameraSceneNode* Camera = nullptr;
    boost::intrusive_ptr<zorvik::scene::CMesh> Mesh;
};

TEST_F(CarShadowGLES1, EachBufferAlphaThenColour) {
    auto* shadow = addBodyShadow(Driver, *Smgr, Mesh, nullptr);
    ASSERT_TRUE(shadow->caster().getShadowMaterial());

    Driver->beginScene();
    Driver->setClearColor(SColor(200, 200, 200, 255));
    Driver->clearBuffers(ECB_ALL);
    Camera->updateAbsolutePosition();
    Camera->onRegisterSceneNode();
    Camera->render(nullptr);
    const u32 before = Driver->getDrawCallCount();
    for (uintptr_t entry : {1u, 2u}) {
        shadow->setGroundTriangle(0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f);
        shadow->render(reinterpret_cast<void*>(entry));
    }
    EXPECT_EQ(Driver->getDrawCallCount() - before, 4u);
    EXPECT_EQ(shadow->caster().getShadowMaterial()->getSelectedTechnique(), 1);
    Driver->endScene();
    // Without a stencil the overlap is darkened by both buffers: the first leaves colour 100 and
    // alpha 0.25 (its colour pass scales the alpha by itself), the second halves that alpha and
    // scales the colour by it (100 x 0.125). The rest is darkened once or not at all.
    struct Probe {
        int x;
        int shade;
    };
    for (const Probe& p : {Probe{20, 100}, Probe{32, 13}, Probe{44, 100}, Probe{4, 200}}) {
        const Pixel c = readPixel(*Context, p.x, Height / 2);
        EXPECT_NEAR(c[0], p.shade, 3) << p.x;
        EXPECT_NEAR(c[2], p.shade, 3) << p.x;
    }
}

} // namespace car_shadow_gl_test
