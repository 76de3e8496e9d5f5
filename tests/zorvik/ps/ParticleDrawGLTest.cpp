// Particle nodes of scene files drawn for real on Mesa (headless) and read back, at the default
// seed and fixed animation times: billboards facing the camera from any side, flip-book frames
// from a generated atlas, colours from a colour track, mesh particles as copies of a box, one draw
// per node; the same billboards once through the OpenGL ES 1.1 driver.
#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "zorvik/collada/SceneTestSupport.h"

#include "TextureGenerator.h"
#include "collada/CColladaDatabase.h"
#include "collada/CResFile.h"
#include "collada/CRootSceneNode.h"
#include "ps/CParticleSystemSceneNode.h"
#include "ps/ParticleSharedBuffers.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "video/CImage.h"
#include "video/CTextureManager.h"
#include "video/opengles/COpenGLES1Driver.h"

#include <algorithm>
#include <utility>

// Everything below stays inside this file when unity builds join test files.
namespace particle_draw_gl_test {

using namespace gles2test;

namespace {

// Vertex colour (and an optional texture) on both driver families; blended, no depth writes.
const char kEffects[] = R"json(
  "images": [{"id": "atlas", "file": "atlas.tga"}],
  "effects": [
    {"name": "VC", "techniques": [{"name": "Default", "passes": [{"renderState": {"cull": false, "depthTest": false},
      "glsl": {"vertex": {"name": "VC.vsh", "source": "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\nuniform highp mat4 WorldViewProjectionMatrix;\nvarying lowp vec4 vColor;\nvoid main() { vColor = Color; gl_Position = WorldViewProjectionMatrix * Vertex; }\n"},
               "fragment": {"name": "VC.fsh", "source": "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n"}},
      "fixed": {"vertex": {"ShadeModel": "Smooth"}}}]}]},
    {"name": "Tex", "params": [{"name": "texture0", "type": "sampler2D"}],
     "techniques": [{"name": "Default", "passes": [{"renderState": {"cull": false, "depthTest": false},
      "glsl": {"vertex": {"name": "TX.vsh", "source": "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\nattribute mediump vec2 TexCoord0;\nuniform highp mat4 WorldViewProjectionMatrix;\nvarying lowp vec4 vColor;\nvarying mediump vec2 vUV;\nvoid main() { vColor = Color; vUV = TexCoord0; gl_Position = WorldViewProjectionMatrix * Vertex; }\n"},
               "fragment": {"name": "TX.fsh", "source": "uniform sampler2D texture0;\nvarying lowp vec4 vColor;\nvarying mediump vec2 vUV;\nvoid main() { gl_FragColor = texture2D(texture0, vUV) * vColor; }\n"}},
      "fixed": {"vertex": {"ShadeModel": "Smooth"}, "units": [{"EnvMode": "Modulate"}], "bindings": {"Texture0": "texture0"}}}]}]}
  ],
  "materials": [{"name": "Colour", "effect": "VC"}, {"name": "Atlas", "effect": "Tex", "values": {"texture0": {"image": "atlas"}}}],
  "meshes": [{"name": "Cube", "box": [1, 1, 1], "color": [0, 255, 0, 255]}],
)json";

// One particle of size 2 resting at the node (no emitter shape), born at once, living long, upright
// (start angle at phase 0 instead of a random one).
std::string describe(const std::string& emitter, const std::string& animation = "") {
    std::string s = "{" + std::string(kEffects) + R"("emitters": [)" + emitter + R"(], "nodes": [{"name": "Node", "emitter": "E"}])";
    if (!animation.empty()) s += ", \"animation\": " + animation;
    return s + "}";
}

const char kSingle[] = R"({"id": "E", "EmitterType": 5, "BirthRate": 1000, "MaxParticles": 1, "Life": 100,
  "TargetSize": [2, 2, 2], "SizeScale": [1, 1, 1], "StartAngleType": 1, "material": "Colour"})";

const Pixel kBackground = {0, 0, 40, 255};

class ParticleDrawGL : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Files = new collada::CResFileManager(nullptr);
        Smgr = boost::intrusive_ptr<scene::CSceneManager>(new scene::CSceneManager(Driver, nullptr), false);
        Camera = new scene::CCameraSceneNode(-1, core::vector3df(0.f, 0.f, -5.f), core::vector3df(0.f, 0.f, 0.f));
        Smgr->Root->addChild(Camera);
        Camera->drop();
        Smgr->setActiveCamera(Camera);
    }
    void TearDown() override {
        Root = nullptr;
        Smgr = nullptr;
        ps::releaseSharedBuffers();
        Files->drop();
        GLES2Fixture::TearDown();
        runCleanupCallbacks();
    }

    void load(const std::string& description) {
        Bytes = scenetest::compileScene(description);
        collada::CColladaDatabase database(
            collada::CResFile::loadFromMemory(Bytes.data(), Bytes.size(), "particles.bdae", 0));
        Root = database.constructScene(Driver);
        ASSERT_TRUE(Root);
        Smgr->Root->addChild(Root.get());
    }

    ps::CParticleSystemSceneNode* node() const {
        return static_cast<ps::CParticleSystemSceneNode*>(Root->getParticleNodes().front());
    }

    // The particles at timeMs (reached in steps of at most 250 ms), drawn from the camera at eye.
    void frame(u32 timeMs, const core::vector3df& eye = {0.f, 0.f, -5.f}) {
        Camera->setPosition(eye);
        Camera->updateAbsolutePosition();
        Camera->recalculateViewMatrix();
        if (timeMs < Time) Time = 0;
        do {
            Time = std::min(timeMs, Time + 250);
            Root->onAnimate(Time);
        } while (Time < timeMs);
        Driver->beginScene();
        clear(SColor(0, 0, 40, 255));
        Smgr->drawAll();
        Driver->endScene();
    }

    collada::CResFileManager* Files = nullptr;
    boost::intrusive_ptr<scene::CSceneManager> Smgr;
    scene::CCameraSceneNode* Camera = nullptr;
    boost::intrusive_ptr<collada::CRootSceneNode> Root;
    std::string Bytes;
    u32 Time = 0;
};

} // namespace

TEST_F(ParticleDrawGL, BillboardsFaceTheCameraFromEverySide) {
    load(describe(kSingle));
    // A quad of size 2 seen from 5 units away covers about 9 x 9 pixels round the centre, up to
    // its four diagonal points 3 pixels out; a quad that did not turn would be edge-on from the
    // side and invisible, one turned in the screen plane would miss a diagonal point.
    for (const core::vector3df eye : {core::vector3df(0.f, 0.f, -5.f), core::vector3df(5.f, 0.f, 0.f),
                                      core::vector3df(-3.f, 4.f, 0.5f)}) {
        SCOPED_TRACE(testing::Message() << eye.X << " " << eye.Y << " " << eye.Z);
        frame(10, eye);
        ASSERT_EQ(node()->getParticleCount(), 1u);
        for (const auto& [x, y] : {std::pair{32, 16}, {35, 19}, {29, 13}, {35, 13}, {29, 19}})
            EXPECT_TRUE(pixelNear(pixel(x, y), {255, 255, 255, 255})) << x << " " << y;
        EXPECT_TRUE(pixelNear(pixel(32, 3), kBackground));
        EXPECT_TRUE(pixelNear(pixel(22, 16), kBackground));
        EXPECT_TRUE(pixelNear(pixel(42, 16), kBackground));
    }
    // One draw for the node.
    EXPECT_EQ(Driver->getDrawCallCount(), 1u);
    for (const auto& line : Log.lines()) EXPECT_LT(line.level, 3) << line.text << " " << line.hint;
}

TEST_F(ParticleDrawGL, FlipBookFramesShowTheCellsOfAGeneratedAtlas) {
    // A 2 x 2 atlas: red, green, blue, yellow cells, row by row from the top left.
    Json::Value description = scenetest::parseJson(R"({"width": 16, "height": 16, "layers": [{"type": "atlas",
      "columns": 2, "rows": 2, "cells": [[{"type": "fill", "color": [255, 0, 0]}], [{"type": "fill", "color": [0, 255, 0]}],
      [{"type": "fill", "color": [0, 0, 255]}], [{"type": "fill", "color": [255, 255, 0]}]]}]})");
    qxtools::TextureCanvas canvas;
    std::string error;
    ASSERT_TRUE(qxtools::generateTexture(description, canvas, &error)) << error;
    std::vector<unsigned char> bytes = qxtools::textureBytes(canvas);
    boost::intrusive_ptr<CImage> image(
        new CImage(EPF_R8G8B8A8, core::dimension2d<u32>(16, 16), bytes.data(), true, false), false);
    ASSERT_TRUE(Driver->getTextureManager()->addTextureFromImage("atlas.tga", image.get()));

    // One particle a second living 0.9 s (born at whole seconds, aged by its first step): each
    // takes the next frame.
    load(describe(R"({"id": "E", "EmitterType": 5, "BirthRate": 1, "MaxParticles": 1, "Life": 0.9,
      "TargetSize": [2, 2, 2], "SizeScale": [1, 1, 1], "TextureSubDiviseH": 2, "TextureSubDiviseV": 2, "material": "Atlas"})"));
    const Pixel cells[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    for (u32 frameIndex = 0; frameIndex < 5; ++frameIndex) {
        frame(1000 * (frameIndex + 1) + 500);
        ASSERT_EQ(node()->getParticleCount(), 1u) << frameIndex;
        EXPECT_TRUE(pixelNear(pixel(32, 16), cells[frameIndex % 4])) << frameIndex;
    }
}

TEST_F(ParticleDrawGL, ColoursFollowTheColourTrack) {
    // Over the particle's life: red until 0.5, then blue (the track's own step keys).
    load(describe(R"({"id": "E", "EmitterType": 5, "BirthRate": 1000, "MaxParticles": 1, "Life": 1,
      "TargetSize": [2, 2, 2], "SizeScale": [1, 1, 1], "material": "Colour"})",
               R"({"channels": [{"target": "Colour", "type": "color", "interpolation": "step", "times": [0, 250, 500],
                   "values": [1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1]}]})"));
    ASSERT_TRUE(node()->getSystem()->hasDiffuseColorTrack());
    frame(10);
    EXPECT_TRUE(pixelNear(pixel(32, 16), {255, 0, 0, 255}));
    frame(300);
    EXPECT_TRUE(pixelNear(pixel(32, 16), {255, 0, 0, 255}));
    frame(700);
    EXPECT_TRUE(pixelNear(pixel(32, 16), {0, 0, 255, 255}));
}

TEST_F(ParticleDrawGL, MeshParticlesAreCopiesOfTheBoxInOneDraw) {
    // Three boxes of size 2 born half a second apart, flying along +X at 1 unit a second: at 1.5 s
    // they lie at about x = 0.25, 0.75 and 1.25.
    load(describe(R"({"id": "E", "kind": "mesh", "mesh": "Cube", "EmitterType": 5, "BirthRate": 2, "MaxParticles": 3,
      "Life": 100, "TargetSize": [2, 2, 2], "SizeScale": [1, 1, 1], "Speed": 1, "SpeedScale": 1, "Direction": [1, 0, 0],
      "material": "Colour"})"));
    frame(1500);
    ASSERT_EQ(node()->getParticleCount(), 3u);
    EXPECT_EQ(Driver->getDrawCallCount(), 1u);
    EXPECT_EQ(node()->getSystem()->getRenderStreams()->getVertexCount(), 3u * 24u);
    // The boxes span x from about -1 to 2: green around the centre and left of it on the screen
    // (+X is screen left from this side), background far right.
    EXPECT_TRUE(pixelNear(pixel(32, 16), {0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(24, 16), {0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(44, 16), kBackground));
    EXPECT_TRUE(pixelNear(pixel(32, 3), kBackground));
}

namespace {

class ParticleDrawGLES1 : public ::testing::Test {
protected:
    static constexpr int Width = 64;
    static constexpr int Height = 32;

    void SetUp() override {
        initCleanupCallbacks();
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
        platform::gl::ContextConfig config;
        config.api = platform::gl::Api::ES1;
        config.width = Width;
        config.height = Height;
        std::string error;
        Context = platform::gl::createContext(config, error);
        ASSERT_TRUE(Context) << error;
        keepGLDriverLoaded();
        Driver = COpenGLES1Driver::create(nullptr, {Width, Height}, Context.get(), nullptr, nullptr);
        ASSERT_TRUE(Driver);
        Files = new collada::CResFileManager(nullptr);
    }
    void TearDown() override {
        ps::releaseSharedBuffers();
        if (Files) Files->drop();
        if (Driver) Driver->drop();
        Context.reset();
        runCleanupCallbacks();
    }

    Pixel pixel(int x, int y) {
        std::vector<unsigned char> rgba;
        EXPECT_TRUE(Context->readPixels(rgba));
        const std::size_t i = (static_cast<std::size_t>(Height - 1 - y) * Width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    qxtest::RecordingLogger Log;
    std::unique_ptr<platform::gl::IGLContext> Context;
    COpenGLES1Driver* Driver = nullptr;
    collada::CResFileManager* Files = nullptr;
};

} // namespace

TEST_F(ParticleDrawGLES1, BillboardsDrawThroughTheFixedFunctionDriver) {
    const std::string bytes = scenetest::compileScene(describe(kSingle));
    collada::CColladaDatabase database(collada::CResFile::loadFromMemory(bytes.data(), bytes.size(), "p.bdae", 0));
    boost::intrusive_ptr<collada::CRootSceneNode> root = database.constructScene(Driver);
    ASSERT_TRUE(root);
    {
        boost::intrusive_ptr<scene::CSceneManager> smgr(new scene::CSceneManager(Driver, nullptr), false);
        auto* camera = new scene::CCameraSceneNode(-1, core::vector3df(5.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 0.f));
        smgr->Root->addChild(camera);
        camera->drop();
        smgr->setActiveCamera(camera);
        smgr->Root->addChild(root.get());
        root->onAnimate(10);
        Driver->beginScene();
        Driver->setClearColor(SColor(0, 0, 40, 255));
        Driver->clearBuffers(ECB_ALL);
        smgr->drawAll();
        Driver->endScene();
        EXPECT_TRUE(pixelNear(pixel(32, 16), {255, 255, 255, 255}));
        EXPECT_TRUE(pixelNear(pixel(32, 3), {0, 0, 40, 255}));
        EXPECT_EQ(Driver->getDrawCallCount(), 1u);
        root->remove();
    }
    root = nullptr;
}

}  // namespace particle_draw_gl_test
