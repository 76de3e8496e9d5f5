// A scene file drawn for real: the content tool's description (two coloured boxes, the file's
// own camera, an animation) built on OpenGL ES 2.0 (Mesa, headless) and read back.
#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "zorvik/collada/SceneTestSupport.h"

#include "collada/CCameraSceneNode.h"
#include "collada/CColladaDatabase.h"
#include "collada/CResFile.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneNodeAnimator.h"
#include "scene/CSceneManager.h"

// Everything below stays inside this file when unity builds join test files.
namespace scene_draw_gl_test {

using namespace gles2test;

namespace {

const char kBoxes[] = R"json({
  "effects": [{"name": "Vertex Colour", "techniques": [{"name": "Default", "passes": [{"renderState": {},
    "glsl": {"vertex": {"name": "VC.vsh", "source": "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\nuniform highp mat4 WorldViewProjectionMatrix;\nvarying lowp vec4 vColor;\nvoid main() { vColor = Color; gl_Position = WorldViewProjectionMatrix * Vertex; }\n"},
             "fragment": {"name": "VC.fsh", "source": "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n"}}}]}]}],
  "materials": [{"name": "Colour", "effect": "Vertex Colour"}],
  "meshes": [{"name": "Red", "box": [2, 2, 2], "color": [255, 0, 0, 255], "material": "Colour"},
             {"name": "Green", "box": [2, 2, 2], "color": [0, 255, 0, 255], "material": "Colour"}],
  "nodes": [{"name": "Eye", "translation": [0, 0, 5], "camera": {"znear": 0.5, "zfar": 100}},
            {"name": "RedBox", "mesh": "Red"},
            {"name": "GreenBox", "mesh": "Green", "translation": [3, 0, 0]}],
  "animation": {"channels": [{"target": "RedBox", "type": "translationY", "times": [0, 1000], "values": [0, 4]}]}
})json";

class SceneDrawGL : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Files = new collada::CResFileManager(nullptr);
        Smgr = boost::intrusive_ptr<scene::CSceneManager>(new scene::CSceneManager(Driver, nullptr), false);
    }
    void TearDown() override {
        Animator = nullptr;
        Smgr = nullptr;
        Files->drop();
        GLES2Fixture::TearDown();
        // The context set-up counted an engine start; stop it again so that later tests start
        // the engine afresh.
        runCleanupCallbacks();
    }
    void frame() {
        Smgr->animate(0.f);
        Driver->beginScene();
        clear(SColor(0, 0, 40, 255));
        Smgr->drawAll();
        Driver->endScene();
    }
    collada::CResFileManager* Files = nullptr;
    boost::intrusive_ptr<scene::CSceneManager> Smgr;
    boost::intrusive_ptr<collada::CSceneNodeAnimator> Animator;
};

} // namespace

TEST_F(SceneDrawGL, SceneFileDrawsThroughItsOwnCamera) {
    const std::string bytes = scenetest::compileScene(kBoxes);
    collada::CColladaDatabase database(collada::CResFile::loadFromMemory(bytes.data(), bytes.size(), "boxes.bdae", 0));
    boost::intrusive_ptr<collada::CRootSceneNode> root = database.constructScene(Driver, &Animator);
    ASSERT_TRUE(root);
    ASSERT_TRUE(Animator);
    Smgr->Root->addChild(root.get());
    auto* eye = static_cast<collada::CCameraSceneNode*>(root->getSceneNodeFromType(collada::CCameraSceneNode::Type));
    ASSERT_NE(eye, nullptr);
    Smgr->setActiveCamera(eye);

    Animator->sampleAt(0);
    frame();
    // 64 x 32, 72 degrees vertically: the red box ahead covers the centre, the green one sits to
    // the right (+X is screen right), the rest is the clear colour.
    EXPECT_TRUE(pixelNear(pixel(32, 16), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(48, 16), {0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(16, 16), {0, 0, 40, 255}));
    EXPECT_TRUE(pixelNear(pixel(2, 2), {0, 0, 40, 255}));

    // The animation lifts the red box out of the centre, above it on the screen (three units up
    // at 750 ms; the frame's own animation step takes no time).
    Animator->sampleAt(750);
    frame();
    EXPECT_TRUE(pixelNear(pixel(32, 16), {0, 0, 40, 255}));
    EXPECT_TRUE(pixelNear(pixel(32, 2), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(48, 16), {0, 255, 0, 255}));
    for (const auto& line : Log.lines()) EXPECT_LT(line.level, 3) << line.text << " " << line.hint;
}

}  // namespace scene_draw_gl_test
