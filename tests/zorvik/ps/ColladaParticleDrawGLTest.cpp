// Collada particle nodes drawn for real on Mesa's OpenGL ES 2.0 (headless) and read back at the
// default seed and fixed animation times: billboards whose corners turn by the spin angle (a
// square at whole quarter turns, a diamond between, the turn's sense by the spin axis) and mesh
// particles whose z axis stands along their velocity.
#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "zorvik/collada/SceneTestSupport.h"

#include "TextureGenerator.h"
#include "collada/CColladaDatabase.h"
#include "collada/CResFile.h"
#include "collada/CRootSceneNode.h"
#include "collada/ParticleSystemSharedBuffers.h"
#include "ps/ColladaParticleSystemSceneNode.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "video/CImage.h"
#include "video/CTextureManager.h"

#include <algorithm>
#include <utility>

// Everything below stays inside this file when unity builds join test files.
namespace collada_particle_draw_gl_test {

using namespace gles2test;

namespace {

const char kEffects[] = R"json(
  "images": [{"id": "halves", "file": "halves.tga"}],
  "effects": [
    {"name": "VC", "techniques": [{"name": "Default", "passes": [{"renderState": {"cull": false, "depthTest": false},
      "glsl": {"vertex": {"name": "VC.vsh", "source": "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\nuniform highp mat4 WorldViewProjectionMatrix;\nvarying lowp vec4 vColor;\nvoid main() { vColor = Color; gl_Position = WorldViewProjectionMatrix * Vertex; }\n"},
               "fragment": {"name": "VC.fsh", "source": "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n"}}}]}]},
    {"name": "Tex", "params": [{"name": "texture0", "type": "sampler2D"}],
     "techniques": [{"name": "Default", "passes": [{"renderState": {"cull": false, "depthTest": false},
      "glsl": {"vertex": {"name": "TX.vsh", "source": "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\nattribute mediump vec2 TexCoord0;\nuniform highp mat4 WorldViewProjectionMatrix;\nvarying lowp vec4 vColor;\nvarying mediump vec2 vUV;\nvoid main() { vColor = Color; vUV = TexCoord0; gl_Position = WorldViewProjectionMatrix * Vertex; }\n"},
               "fragment": {"name": "TX.fsh", "source": "uniform sampler2D texture0;\nvarying lowp vec4 vColor;\nvarying mediump vec2 vUV;\nvoid main() { gl_FragColor = texture2D(texture0, vUV) * vColor; }\n"}}}]}]}
  ],
  "materials": [{"name": "Colour", "effect": "VC"}, {"name": "Halves", "effect": "Tex", "values": {"texture0": {"image": "halves"}}}],
  "meshes": [{"name": "Rod", "box": [0.2, 0.2, 1], "color": [0, 255, 0, 255]}],
)json";

std::string describe(const std::string& emitter) {
    return "{" + std::string(kEffects) + R"("emitters": [)" + emitter +
           R"(], "nodes": [{"name": "Node", "emitter": "E"}]})";
}

const Pixel kBackground = {0, 0, 40, 255};
const Pixel kWhite = {255, 255, 255, 255};
const Pixel kGreen = {0, 255, 0, 255};
const Pixel kRed = {255, 0, 0, 255};

class ColladaParticleDrawGL : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Files = new collada::CResFileManager(nullptr);
        Smgr = boost::intrusive_ptr<scene::CSceneManager>(new scene::CSceneManager(Driver, nullptr), false);
        auto* camera = new scene::CCameraSceneNode(-1, core::vector3df(0.f, 0.f, -5.f), core::vector3df(0.f, 0.f, 0.f));
        Smgr->Root->addChild(camera);
        camera->drop();
        Smgr->setActiveCamera(camera);
    }
    void TearDown() override {
        Root = nullptr;
        Smgr = nullptr;
        collada::particle_system::releaseSharedBuffers();
        Files->drop();
        GLES2Fixture::TearDown();
        runCleanupCallbacks();
    }

    void load(const std::string& description) {
        if (Root) Root->remove();
        Root = nullptr;
        Bytes = scenetest::compileScene(description);
        collada::CColladaDatabase database(collada::CResFile::loadFromMemory(Bytes.data(), Bytes.size(), "sparks.bdae", 0));
        Root = database.constructScene(Driver);
        ASSERT_TRUE(Root);
        Smgr->Root->addChild(Root.get());
        Time = 0;
    }

    collada::particle_system::CParticleSystemSceneNode* node() const {
        return static_cast<collada::particle_system::CParticleSystemSceneNode*>(Root->getParticleNodes().front());
    }

    // The particles at timeMs (reached in steps of at most 250 ms).
    void frame(u32 timeMs) {
        do {
            Time = std::min(timeMs, Time + 250);
            Root->onAnimate(Time);
        } while (Time < timeMs);
        Driver->beginScene();
        clear(SColor(0, 0, 40, 255));
        Smgr->drawAll();
        Driver->endScene();
    }

    // A 16 x 16 image, red left of its middle and green right of it.
    void addHalves() {
        Json::Value description = scenetest::parseJson(R"({"width": 16, "height": 16, "layers": [{"type": "atlas",
          "columns": 2, "rows": 1, "cells": [[{"type": "fill", "color": [255, 0, 0]}], [{"type": "fill", "color": [0, 255, 0]}]]}]})");
        qxtools::TextureCanvas canvas;
        std::string error;
        ASSERT_TRUE(qxtools::generateTexture(description, canvas, &error)) << error;
        std::vector<unsigned char> bytes = qxtools::textureBytes(canvas);
        boost::intrusive_ptr<CImage> image(
            new CImage(EPF_R8G8B8A8, core::dimension2d<u32>(16, 16), bytes.data(), true, false), false);
        ASSERT_TRUE(Driver->getTextureManager()->addTextureFromImage("halves.tga", image.get()));
    }

    collada::CResFileManager* Files = nullptr;
    boost::intrusive_ptr<scene::CSceneManager> Smgr;
    boost::intrusive_ptr<collada::CRootSceneNode> Root;
    std::string Bytes;
    u32 Time = 0;
};

} // namespace

TEST_F(ColladaParticleDrawGL, SpinningBillboardsTurnTheirCornersByTheSpinAngle) {
    // One quad of size 4 at the origin (about 18 pixels across from 5 units away), one turn in
    // 8 s from angle 0: at 1 s an eighth of a turn (a diamond), at 2 s a quarter (a square again).
    load(describe(R"({"id": "E", "family": "collada", "EmitterType": 5, "BirthRate": 1000, "MaxParticles": 1,
      "Life": 100, "TargetSize": 4, "SpinTime": 8, "material": "Colour"})"));
    // A point on the horizontal axis past the square's edge, inside the diamond; and one on the
    // diagonal inside the square's corner, outside the diamond.
    const std::pair<int, int> axis{42, 16}, diagonal{39, 23};
    const struct {
        u32 TimeMs;
        bool Diamond;
    } frames[] = {{10, false}, {1000, true}, {2000, false}, {3000, true}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.TimeMs);
        frame(f.TimeMs);
        ASSERT_EQ(node()->getParticleCount(), 1u);
        EXPECT_TRUE(pixelNear(pixel(32, 16), kWhite));
        EXPECT_TRUE(pixelNear(pixel(axis.first, axis.second), f.Diamond ? kWhite : kBackground));
        EXPECT_TRUE(pixelNear(pixel(diagonal.first, diagonal.second), f.Diamond ? kBackground : kWhite));
        EXPECT_TRUE(pixelNear(pixel(32, 1), kBackground));
    }
    EXPECT_EQ(Driver->getDrawCallCount(), 1u);
    for (const auto& line : Log.lines()) EXPECT_LT(line.level, 3) << line.text << " " << line.hint;
}

TEST_F(ColladaParticleDrawGL, TheSpinAxisSetsTheSenseOfTheTurn) {
    addHalves();
    // A quarter turn given as the start angle: the quad's left (red) and right (green) halves lie
    // above and below its centre; an axis with a positive x turns the other way.
    const auto sides = [&](const char* axis) {
        load(describe(std::string(R"({"id": "E", "family": "collada", "EmitterType": 5, "BirthRate": 1000,
          "MaxParticles": 1, "Life": 100, "TargetSize": 4, "SpinPhase": 1.5707964, "SpinAxisType": 1,
          "SpinAxis": )") + axis + R"(, "material": "Halves"})"));
        frame(10);
        return std::pair{pixel(32, 11), pixel(32, 21)};
    };
    const auto [aboveNegative, belowNegative] = sides("[-1, 0, 0]");
    const auto [abovePositive, belowPositive] = sides("[1, 0, 0]");
    for (const Pixel& p : {aboveNegative, belowNegative, abovePositive, belowPositive})
        EXPECT_TRUE(pixelNear(p, kRed) || pixelNear(p, kGreen)) << p[0] << " " << p[1] << " " << p[2];
    EXPECT_NE(aboveNegative, belowNegative);
    EXPECT_EQ(aboveNegative, belowPositive);
    EXPECT_EQ(belowNegative, abovePositive);
}

TEST_F(ColladaParticleDrawGL, MeshParticlesStandAlongTheirVelocity) {
    // A rod 0.4 thick and 4 long along its z axis, barely moving: along +x it lies across the
    // screen, along +y it stands up, along +z it points at the camera (a small square).
    const struct {
        const char* Direction;
        bool Across;
        bool Up;
    } cases[] = {{"[1, 0, 0]", true, false}, {"[0, 1, 0]", false, true}, {"[0, 0, 1]", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Direction);
        load(describe(std::string(R"({"id": "E", "family": "collada", "kind": "mesh", "mesh": "Rod", "EmitterType": 5,
          "BirthRate": 1000, "MaxParticles": 1, "Life": 100, "TargetSize": 4, "Speed": 0.001, "Direction": )") +
                      c.Direction + R"(, "material": "Colour"})"));
        frame(10);
        ASSERT_EQ(node()->getParticleCount(), 1u);
        EXPECT_TRUE(pixelNear(pixel(32, 16), kGreen));
        EXPECT_TRUE(pixelNear(pixel(25, 16), c.Across ? kGreen : kBackground));
        EXPECT_TRUE(pixelNear(pixel(39, 16), c.Across ? kGreen : kBackground));
        EXPECT_TRUE(pixelNear(pixel(32, 9), c.Up ? kGreen : kBackground));
        EXPECT_TRUE(pixelNear(pixel(32, 23), c.Up ? kGreen : kBackground));
        EXPECT_EQ(node()->getSystem()->getRenderStreams()->getVertexCount(), 24u);
    }
}

}  // namespace collada_particle_draw_gl_test
