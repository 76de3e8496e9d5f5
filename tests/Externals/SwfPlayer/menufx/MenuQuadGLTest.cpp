// A movie on a quad of the 3D scene, drawn for real on Mesa (OpenGL ES 2.0, off-screen): the menu
// draws into a render-target texture, the texture goes on a turned quad seen through a scene
// camera, and the read-back pixels show each quarter of the stage where the projection puts it.
// The anchor maps a cursor over each of those pixels back onto the same quarter of the stage, so
// what the player sees on the quad is what the cursor hits.
#include "Externals/SwfPlayer/menufx/MenuGLFixture.h"
#include "Externals/SwfPlayer/menufx/MenuTestSupport.h"

#include "menufx/RenderFX.h"
#include "menufx/RenderFXAnchor3D.h"

#include "swfplayer/player_context.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/render_handler_zorvik.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_instance.h"

#include "collada/CColladaDatabase.h"
#include "quaternion.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CSceneCollisionManager.h"
#include "scene/CSceneManager.h"
#include "video/CTextureManager.h"
#include "video/EShaderParameterTypes.h"
#include "video/IRenderTarget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace menu_quad_gl_test {

using namespace gles2test;
using core::vector3df;

// Four quarters of a 64 x 64 stage: red top left, green top right, blue bottom left, white
// bottom right.
const char* kQuarters = R"(movie version=8 width=64 height=64 rate=30
background 000000
shape id=1 w=32 h=32 fill=ff0000
shape id=2 w=32 h=32 fill=00ff00
shape id=3 w=32 h=32 fill=0000ff
shape id=4 w=32 h=32 fill=ffffff
place depth=1 id=1 x=0 y=0
place depth=2 id=2 x=32 y=0
place depth=3 id=3 x=0 y=32
place depth=4 id=4 x=32 y=32
frame
)";

constexpr int kScreenW = 128, kScreenH = 96;
constexpr int kStage = 64;

// Corners of the quad in the node's space: B shows the stage's top left, C its top right, A its
// bottom left.
const vector3df kA{-2, -2, 0}, kB{-2, 2, 0}, kC{2, 2, 0}, kD{2, -2, 0};

class MenuQuadGL : public menutest::MenuGLFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startMenuLayer(kScreenW, kScreenH));
        ASSERT_NE(Menu.Load(menutest::writeMovie(Movies, "quarters", kQuarters).c_str()), nullptr);
        Menu.Update(34, 0);

        Smgr = boost::intrusive_ptr<scene::CSceneManager>(new scene::CSceneManager(Driver, nullptr), false);
        Camera = new scene::CCameraSceneNode(-1, {0, 0, -9}, {0, 0, 0});
        Smgr->Root->addChild(Camera);
        Camera->drop();
        Camera->setAspectRatio(static_cast<f32>(kScreenW) / kScreenH);
        Camera->updateAbsolutePosition();
        Camera->recalculateViewMatrix();
        Smgr->setActiveCamera(Camera);
        Node = new scene::CEmptySceneNode(-1);
        Smgr->Root->addChild(Node);
        Node->drop();
        core::quaternion turn;
        turn.fromAngleAxis(0.45f, vector3df(0, 1, 0).normalize());
        Node->setRotation(turn);
        Node->setPosition({0.3f, -0.2f, 0});
        Node->updateAbsolutePosition(true);
        RenderFX::GetContext()->set_scene_collision_manager(Smgr->getSceneCollisionManager());

        Anchor.SetPlayer(Menu.GetPlayer());
        Anchor.SetNode(Node);
        Anchor.SetQuad(kA, kB, kC, kD);
        Anchor.Attach(Menu.GetRootMovie());
    }
    void TearDown() override {
        Anchor.Attach(nullptr);
        Anchor.SetNode(nullptr);
        Target = nullptr;
        Texture = nullptr;
        Menu.Unload();
        // The layer's context points into the scene: the layer goes first.
        RenderFX::Shutdown();
        Smgr = nullptr;
        MenuGLFixture::TearDown();
    }

    // The movie into the render-target texture, through the anchor (the root clip carries it, so
    // the movie's own pass leaves it out) or by the menu's own Render.
    void drawMovieIntoTexture(bool throughAnchor = true) {
        video::STextureDesc desc;
        desc.Type = video::ETT_2D;
        desc.Format = video::EPF_R8G8B8A8;
        desc.Width = kStage;
        desc.Height = kStage;
        desc.HasMipMaps = false;
        desc.IsRenderTarget = true;
        Texture = Driver->getTextureManager()->addTexture("movie_on_quad", desc);
        ASSERT_TRUE(Texture);
        Target = boost::intrusive_ptr<video::IRenderTarget>(Driver->createTextureRenderTarget(Texture, 0), false);
        ASSERT_TRUE(Target);
        Driver->beginScene();
        Driver->pushRenderTarget(Target);
        Driver->setClearColor(video::SColor(0, 0, 0, 255));
        Driver->clearBuffers(video::ECB_ALL);
        Menu.SetViewport(0, 0, kStage, kStage);
        if (throughAnchor)
            Anchor.Draw(Menu);
        else
            Menu.Render();
        Driver->popRenderTarget();
        Driver->endScene();
    }

    // The quad with the texture, through the camera, with the Flash player's own effect.
    void drawQuad() {
        collada::CColladaDatabase database(swfplayer::SWF_EFFECT_FILE);
        ASSERT_TRUE(database.isValid());
        boost::intrusive_ptr<video::CMaterialRenderer> renderer =
            database.constructEffect(Driver, swfplayer::SWF_EFFECT_NAME);
        ASSERT_TRUE(renderer);
        boost::intrusive_ptr<video::CMaterial> material = video::CMaterial::allocate(renderer, "quad");
        const u16 texture = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE);
        const u16 diffuse = renderer->getParameterIDBySemantic(video::ESPT_DIFFUSE_COLOR);
        ASSERT_NE(texture, video::CMaterialRenderer::InvalidId);
        material->setParameter(texture, 0, Texture);
        if (diffuse != video::CMaterialRenderer::InvalidId)
            material->setParameterCvt(diffuse, 0, video::SColorf(0, 0, 0, 0));

        // The render target keeps the stage's rows top down: v = 0 is the stage's top.
        const f32 top = 0.f, bottom = 1.f;
        const swfplayer::swf_vertex quad[4] = {
            {0, top, 255, 255, 255, 255, kB.X, kB.Y, kB.Z},
            {1, top, 255, 255, 255, 255, kC.X, kC.Y, kC.Z},
            {0, bottom, 255, 255, 255, 255, kA.X, kA.Y, kA.Z},
            {1, bottom, 255, 255, 255, 255, kD.X, kD.Y, kD.Z},
        };
        void* data = video::IBuffer::allocateClientData(sizeof quad);
        std::memcpy(data, quad, sizeof quad);
        boost::intrusive_ptr<video::IBuffer> buffer;
        Driver->createBuffer(buffer, video::EBT_VERTEX, video::EBU_STATIC, sizeof quad, data, true);
        const u32 mask = (1u << video::EVA_POSITION) | (1u << video::EVA_TEXCOORD0) | (1u << video::EVA_COLOR0);
        boost::intrusive_ptr<video::CVertexStreams> streams = video::CVertexStreams::allocate(mask);
        video::SVertexStreamDescription d[3];
        d[0] = {buffer.get(), 12, video::EVAVT_FLOAT, 3, sizeof(swfplayer::swf_vertex)};
        d[1] = {buffer.get(), 0, video::EVAVT_FLOAT, 2, sizeof(swfplayer::swf_vertex)};
        d[2] = {buffer.get(), 8, video::EVAVT_UBYTE, 4, sizeof(swfplayer::swf_vertex)};
        streams->setStreams(d, mask, false);
        streams->setVertexCount(4);

        Driver->beginScene();
        Driver->setClearColor(video::SColor(40, 40, 40, 255));
        Driver->clearBuffers(video::ECB_ALL);
        Driver->setTransform(video::ETS_PROJECTION, Camera->getProjectionMatrix());
        Driver->setTransform(video::ETS_VIEW, Camera->getViewMatrix());
        Driver->setTransform(video::ETS_WORLD, Node->getAbsoluteTransformation());
        Driver->setMaterial(material, material->getTechnique(), nullptr);
        Driver->drawMeshBuffer(streams, video::SPrimitiveStream(nullptr, 0, 4, 0, 4, video::EIT_NONE,
                                                                video::EPT_TRIANGLE_STRIP));
        Driver->setMaterial(nullptr, video::IVideoDriver::NoTechnique, nullptr);
        Driver->endScene();
    }

    // The screen pixel of a point of the quad given in stage fractions (0..1 across, 0..1 down).
    core::vector2d<s32> screenOf(f32 u, f32 v) {
        vector3df p = kB + (kC - kB) * u + (kA - kB) * v;
        Node->getAbsoluteTransformation().transformVect(p);
        return Smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(p);
    }

    RenderFX Menu;
    boost::intrusive_ptr<scene::CSceneManager> Smgr;
    scene::CCameraSceneNode* Camera = nullptr;
    scene::ISceneNode* Node = nullptr;
    RenderFXAnchor3D Anchor;
    boost::intrusive_ptr<video::ITexture> Texture;
    boost::intrusive_ptr<video::IRenderTarget> Target;
};

TEST_F(MenuQuadGL, WhatTheQuadShowsIsWhatTheCursorHits) {
    ASSERT_NO_FATAL_FAILURE(drawMovieIntoTexture());
    ASSERT_NO_FATAL_FAILURE(drawQuad());
    struct quarter {
        const char* what;
        f32 u, v;
        Pixel colour;
    };
    const quarter table[] = {
        {"top left", 0.25f, 0.25f, {255, 0, 0, 255}},
        {"top right", 0.75f, 0.25f, {0, 255, 0, 255}},
        {"bottom left", 0.25f, 0.75f, {0, 0, 255, 255}},
        {"bottom right", 0.75f, 0.75f, {255, 255, 255, 255}},
    };
    for (const quarter& q : table) {
        SCOPED_TRACE(q.what);
        const core::vector2d<s32> at = screenOf(q.u, q.v);
        ASSERT_GT(at.X, 2);
        ASSERT_LT(at.X, kScreenW - 2);
        ASSERT_GT(at.Y, 2);
        ASSERT_LT(at.Y, kScreenH - 2);
        EXPECT_TRUE(pixelNear(pixel(at.X, at.Y), q.colour, 16));
        // The cursor over that pixel lands in the same quarter of the stage.
        Menu.GetRoot()->set_cursor(static_cast<f32>(at.X), static_cast<f32>(at.Y), 0);
        Anchor.Update();
        EXPECT_NEAR(Anchor.GetX(), q.u * kStage, 2.0);
        EXPECT_NEAR(Anchor.GetY(), q.v * kStage, 2.0);
    }
    // Outside the quad the background shows and the cursor hits nothing.
    EXPECT_TRUE(pixelNear(pixel(1, 1), {40, 40, 40, 255}, 4));
    Menu.GetRoot()->set_cursor(1, 1, 0);
    Anchor.Update();
    EXPECT_EQ(Anchor.GetX(), RenderFXAnchor3D::MISS);
}

TEST_F(MenuQuadGL, TheMenusOwnPassLeavesTheAnchoredClipOut) {
    ASSERT_NO_FATAL_FAILURE(drawMovieIntoTexture(false));
    ASSERT_NO_FATAL_FAILURE(drawQuad());
    for (const auto& uv : {std::pair<f32, f32>{0.25f, 0.25f}, {0.75f, 0.75f}}) {
        const core::vector2d<s32> at = screenOf(uv.first, uv.second);
        EXPECT_TRUE(pixelNear(pixel(at.X, at.Y), {0, 0, 0, 255}, 4)) << uv.first;
    }
    // Detached, the menu draws the clip itself again.
    Anchor.Attach(nullptr);
    ASSERT_NO_FATAL_FAILURE(drawMovieIntoTexture(false));
    ASSERT_NO_FATAL_FAILURE(drawQuad());
    const core::vector2d<s32> at = screenOf(0.25f, 0.25f);
    EXPECT_TRUE(pixelNear(pixel(at.X, at.Y), {255, 0, 0, 255}, 16));
}

} // namespace menu_quad_gl_test
