// The car shadows on Mesa OpenGL ES 2.0 with an 8-bit stencil: two overlapping shadow buffers
// darken each covered pixel exactly once and leave the rest unchanged, and the body keeps its own
// material after the draw.
#include "zorvik/scene/ContentEffectsTestSupport.h"
#include "zorvik/video/opengles/GLES2TestSupport.h"
#include "game/render/EffectsGLTestSupport.h"

#include "render/CarProjectedShadowNode.h"
#include "render/GameSceneManager.h"
#include "scene/CMesh.h"
#include "scene/CMeshBuffer.h"

#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace car_shadow_gl_test {

using namespace gles2test;
using zorvik::core::vector3df;

class CarShadowGL : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Effects = std::make_unique<scenetest::CContentEffects>(Folder, std::initializer_list<const char*>{"CustomEffects"});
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

    // A quad in the owner's xy plane from x0 to x1 and y -50 to 50, position only.
    boost::intrusive_ptr<zorvik::scene::IMeshBuffer> quad(float x0, float x1) {
        const float v[6][3] = {{x0, -50, 0}, {x1, -50, 0}, {x1, 50, 0}, {x0, -50, 0}, {x1, 50, 0}, {x0, 50, 0}};
        void* data = IBuffer::allocateClientData(sizeof v);
        std::memcpy(data, v, sizeof v);
        boost::intrusive_ptr<IBuffer> buffer;
        Driver->createBuffer(buffer, EBT_VERTEX, EBU_STATIC, sizeof v, data, true);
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

    // The body of two overlapping quads, its owner 1 unit in front of the ground plane z = 0, and
    // its shadow cast from high behind the camera.
    CarBodyProjectedShadowNode* makeShadow() {
        Own = colourMaterial();
        Mesh = boost::intrusive_ptr<zorvik::scene::CMesh>(new zorvik::scene::CMesh(), false);
        Mesh->addMeshBuffer(quad(-100.f, 20.f), Own);
        Mesh->addMeshBuffer(quad(-20.f, 100.f), Own);
        auto* owner = new zorvik::scene::CMeshSceneNode(nullptr, -1, vector3df(0.f, 0.f, -1.f), zorvik::core::quaternion(),
                                                        vector3df(1.f, 1.f, 1.f));
        Smgr->Root->addChild(owner);
        owner->drop();
        owner->updateAbsolutePosition();
        auto* shadow = new CarBodyProjectedShadowNode(Driver, Mesh, owner, vector3df(0.f, 0.f, -5000.f), -1,
                                                      vector3df(0.f, 0.f, 0.f), zorvik::core::quaternion(),
                                                      vector3df(1.f, 1.f, 1.f));
        Smgr->Root->addChild(shadow);
        shadow->drop();
        return shadow;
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

} // namespace car_shadow_gl_test
