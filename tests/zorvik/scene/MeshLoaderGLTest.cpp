// The scene manager's ".bdae" loader: a scene file written by the content tool's writer library,
// asked for as a mesh, hangs its scene under the manager's root (and yields no mesh); the scene's
// box mesh then draws on OpenGL ES 2.0 (Mesa, headless) in its vertex colour.
#include "../video/opengles/GLES2TestSupport.h"
#include "zorvik/collada/SceneTestSupport.h"

#include "IFileSystem.h"
#include "collada/CResFileManager.h"
#include "scene/CBdaeMeshLoader.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/IMeshCache.h"

// Everything below stays inside this file when unity builds join test files.
namespace mesh_loader_gl_test {

namespace {

using namespace gles2test;
using namespace zorvik::scene;

// A small scene text is compiled to bytes, written to a temporary file and requested from the
// scene manager as a mesh. The call returns null for good and broken files alike, so the tests
// judge the outcome by the number of children under the root, the log and the drawn pixels. The
// scene holds one red box of side 2 at the origin, and its shaders pass the vertex colour through
// without lighting, so the expected pixel is plain red.
const char* const kScene = R"json({
  "effects": [{
    "name": "Vertex Colour",
    "techniques": [{"name": "Only", "passes": [{
      "renderState": {"cull": false},
      "glsl": {
        "vertex": {"name": "VertexColour.vsh", "source": "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\nuniform highp mat4 WorldViewProjectionMatrix;\nvarying lowp vec4 vColor;\nvoid main() { gl_Position = WorldViewProjectionMatrix * Vertex; vColor = Color; }\n"},
        "fragment": {"name": "VertexColour.fsh", "source": "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n"}
      }
    }]}]
  }],
  "materials": [{"name": "Painted", "effect": "Vertex Colour"}],
  "meshes": [{"name": "crate", "box": [2, 2, 2], "color": [255, 0, 0, 255], "material": "Painted"}],
  "nodes": [{"name": "holder", "translation": [0, 0, 0], "children": [{"name": "crate", "mesh": "crate"}]}]
})json";

// Adds a file system and a scene manager with an active camera to the OpenGL fixture. The raw
// pointers start as null because TearDown also runs when SetUp stops at a failed assertion.
class MeshLoaderOnGLES2 : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Files = new collada::CResFileManager(nullptr);
        CEngineObjectFactory::getActive()->createFileSystem(FileSystem);
        ASSERT_NE(FileSystem, nullptr);
        // The false tells the pointer to take over the creation reference instead of adding a
        // second one.
        Smgr = boost::intrusive_ptr<CSceneManager>(new CSceneManager(Driver, FileSystem), false);
        // From z = -4 the camera looks at the origin, so the front of the box at z = -1 is 3 units
        // away. The root's reference keeps the camera alive after the drop, which is why it can
        // still be made active.
        auto* camera = new CCameraSceneNode(-1, core::vector3df(0.f, 0.f, -4.f), core::vector3df(0.f, 0.f, 0.f));
        Smgr->Root->addChild(camera);
        camera->drop();
        Smgr->setActiveCamera(camera);
        // The upper-case extension makes the first test also cover that letter case does not stop
        // the loader from taking the file.
        ScenePath = Folder.file("Crate.BDAE");
        qxtest::writeFileBytes(ScenePath, scenetest::compileScene(kScene));
    }
    // The manager was built on the driver and the file system, so it is released first and the
    // base fixture is torn down last.
    void TearDown() override {
        Smgr = nullptr;
        if (FileSystem) FileSystem->drop();
        if (Files) Files->drop();
        GLES2Fixture::TearDown();
    }

    // Clears to a dark blue that is neither black nor the box's red, so a background pixel also
    // proves that the clear took place.
    void frame() {
        Smgr->animate(0.f);
        Driver->beginScene();
        clear(SColor(0, 0, 40, 255));
        Smgr->drawAll();
        Driver->endScene();
    }

    collada::CResFileManager* Files = nullptr;
    io::IFileSystem* FileSystem = nullptr;
    boost::intrusive_ptr<CSceneManager> Smgr;
    std::string ScenePath;
};

TEST_F(MeshLoaderOnGLES2, SceneFileHangsItsSceneUnderTheRootAndDraws) {
    // The camera is already a child of the root, so the checks compare with this count and not
    // with zero.
    const std::size_t before = Smgr->Root->getChildren().size();
    // Has to exist before the call whose messages it counts.
    qxtest::RecordingLogger logger;
    EXPECT_EQ(Smgr->getMesh(ScenePath.c_str()), nullptr) << "the loader yields no mesh";
    EXPECT_EQ(logger.count("Could not load mesh, file format seems to be unsupported"), 1);
    ASSERT_EQ(Smgr->Root->getChildren().size(), before + 1) << "the scene's root hangs under the manager's";
    // The crate sits under "holder", so the search by name must go down through the attached
    // scene.
    ISceneNode* crate = Smgr->getSceneNodeFromName("crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->getSceneManager(), Smgr.get());
    EXPECT_EQ(Smgr->MeshCache->findMesh(ScenePath.c_str()), nullptr) << "nothing is cached";

    frame();
    EXPECT_TRUE(pixelNear(pixel(32, 16), {255, 0, 0, 255})) << "the crate in its vertex colour";
    EXPECT_TRUE(pixelNear(pixel(2, 2), {0, 0, 40, 255}));

    // Every lookup instantiates the scene once more.
    EXPECT_EQ(Smgr->getMesh(ScenePath.c_str()), nullptr);
    EXPECT_EQ(Smgr->Root->getChildren().size(), before + 2);
}

TEST_F(MeshLoaderOnGLES2, LoaderTakesBdaeNamesAndRefusesBrokenFiles) {
    CBdaeMeshLoader loader(Smgr.get(), FileSystem);
    // "a.bdae.zip" is taken, so the extension may stand in the middle of the name; "bdae" without
    // its dot is refused.
    for (const auto& [name, taken] : {std::pair{"cars/car01.bdae", true}, std::pair{"a.bdae.zip", true},
                                      std::pair{"car.obj", false}, std::pair{"bdae", false}})
        EXPECT_EQ(loader.isLoadableFileExtension(name), taken) << name;
    EXPECT_FALSE(loader.isLoadableFileExtension(nullptr));

    const std::string broken = Folder.file("broken.bdae");
    // Keeps the first 40 bytes of a valid scene, so the file opens but its content is cut off.
    qxtest::writeFileBytes(broken, scenetest::compileScene(kScene).substr(0, 40));
    const std::size_t before = Smgr->Root->getChildren().size();
    qxtest::RecordingLogger logger;
    EXPECT_EQ(Smgr->getMesh(broken.c_str()), nullptr);
    EXPECT_EQ(Smgr->Root->getChildren().size(), before) << "nothing is attached";
    EXPECT_GE(logger.count("Could not load mesh, file format seems to be unsupported"), 1);
    EXPECT_EQ(loader.createMesh(nullptr), nullptr);
}

} // namespace

}  // namespace mesh_loader_gl_test
