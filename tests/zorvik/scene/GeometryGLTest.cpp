// Shapes of the geometry creator drawn on OpenGL ES 2.0 (Mesa, headless) through a camera and a
// mesh node: the read-back pixels show the cube's front face, the sphere's outward normals and
// the arrow's two buffers in their vertex colours.
#include "../video/opengles/GLES2TestSupport.h"

#include "scene/CCameraSceneNode.h"
#include "scene/CMeshCache.h"
#include "scene/CMeshSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/CShapeMeshBuilder.h"

// Everything below stays inside this file when unity builds join test files.
namespace geometry_gl_test {

namespace {

using namespace gles2test;
using namespace zorvik::scene;

// Renders shapes from the mesh builder and the mesh cache and compares single pixels with colours
// worked out by hand. The fixture holds a scene manager with a camera at z = -3 looking at the
// origin, and two materials that turn either normals or vertex colours into pixel colours. A test
// passes its mesh to show, calls frame and then reads pixels. Where a world point lands is asked
// of project, which uses the matrices the last frame left in the driver, so it has no meaning
// before a frame was drawn.
constexpr u32 Mask = CShapeMeshBuilder::DefaultAttributeMask;

// Normal components run from -1 to 1 and colours from 0 to 1, hence the halving and the shift: (0,
// 0, -1) becomes (0.5, 0.5, 0), read back as about (128, 128, 0). The normal is not turned with
// the node, so the colours stand for world directions as long as show keeps its identity rotation.
const char* const NormalVertex =
    "attribute highp vec4 Vertex;\n"
    "attribute mediump vec3 Normal;\n"
    "uniform highp mat4 WorldViewProjectionMatrix;\n"
    "varying lowp vec4 vColor;\n"
    "void main() {\n"
    "    gl_Position = WorldViewProjectionMatrix * Vertex;\n"
    "    vColor = vec4(normalize(Normal) * 0.5 + 0.5, 1.0);\n"
    "}\n";

const char* const ColourVertex =
    "attribute highp vec4 Vertex;\n"
    "attribute lowp vec4 Color;\n"
    "uniform highp mat4 WorldViewProjectionMatrix;\n"
    "varying lowp vec4 vColor;\n"
    "void main() { gl_Position = WorldViewProjectionMatrix * Vertex; vColor = Color; }\n";

// Linked with both vertex shaders, so the varying has to keep the name and type they declare. The
// lowp is required: fragment shaders in OpenGL ES 2.0 have no default precision for floats.
const char* const PlainFragment = "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n";

// Red and green both at 0 would need a normal with x and y both at -1, which is longer than 1, so
// a surface coloured by its normals cannot pass for the background.
const Pixel Background = {0, 0, 40, 255};

class GeometryOnGLES2 : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        // The false takes over the reference made by new; adding another would keep the manager
        // alive after TearDown.
        Smgr = boost::intrusive_ptr<CSceneManager>(new CSceneManager(Driver, nullptr), false);
        CCameraSceneNode* camera =
            new CCameraSceneNode(-1, core::vector3df(0.f, 0.f, -3.f), core::vector3df(0.f, 0.f, 0.f));
        Smgr->Root->addChild(camera);
        camera->drop();
        Smgr->setActiveCamera(camera);
        SRenderState depth;
        // With culling off both sides of a triangle are drawn, so the winding of the shapes plays
        // no part and the depth test picks the visible surface.
        depth.setCullEnable(false);
        depth.setDepthTestEnable(true);
        depth.setDepthWriteEnable(true);
        NormalMaterial = makeMaterial("normals", NormalVertex, PlainFragment, &depth);
        ColourMaterial = makeMaterial("colours", ColourVertex, PlainFragment, &depth);
        ASSERT_TRUE(NormalMaterial && ColourMaterial);
    }
    void TearDown() override {
        // Materials and manager were made with the base fixture's driver, so they are let go
        // before that fixture is torn down.
        NormalMaterial = nullptr;
        ColourMaterial = nullptr;
        Smgr = nullptr;
        GLES2Fixture::TearDown();
    }

    void show(const boost::intrusive_ptr<IMesh>& mesh, const core::vector3df& position = {0.f, 0.f, 0.f}) {
        auto* node = new CMeshSceneNode(mesh, -1, position, core::quaternion(0.f, 0.f, 0.f, 1.f),
                                        core::vector3df(1.f, 1.f, 1.f));
        Smgr->Root->addChild(node);
        node->drop();
    }

    void frame() {
        Smgr->animate(0.f);
        Driver->beginScene();
        clear(SColor(Background[0], Background[1], Background[2], Background[3]));
        Smgr->drawAll();
        Driver->endScene();
    }

    // The pixel (x from the left, y from the top) at which the last frame's camera sees a point.
    std::pair<int, int> project(const core::vector3df& p) const {
        // The matrix is column-major, so a row of the product takes every fourth element. Rows of
        // pixels count downwards while y / w points up, hence the minus: y / w = 1 gives row 0.
        // The point must lie in front of the camera, or the division by w gives no usable place.
        const core::matrix4 m = Driver->getTransform(ETS_PROJECTION) * Driver->getTransform(ETS_VIEW);
        const f32 x = m[0] * p.X + m[4] * p.Y + m[8] * p.Z + m[12];
        const f32 y = m[1] * p.X + m[5] * p.Y + m[9] * p.Z + m[13];
        const f32 w = m[3] * p.X + m[7] * p.Y + m[11] * p.Z + m[15];
        return {static_cast<int>((x / w * 0.5f + 0.5f) * Width), static_cast<int>((0.5f - y / w * 0.5f) * Height)};
    }

    boost::intrusive_ptr<CSceneManager> Smgr;
    boost::intrusive_ptr<CMaterial> NormalMaterial;
    boost::intrusive_ptr<CMaterial> ColourMaterial;
};

TEST_F(GeometryOnGLES2, CubeShowsItsFrontFace) {
    boost::intrusive_ptr<CMesh> cube = CShapeMeshBuilder::buildCube(Mask, Driver, 2.f);
    cube->setMaterial(0, NormalMaterial, nullptr);
    show(cube);
    frame();
    // The face nearest the camera has the normal (0, 0, -1); the depth test hides the far one.
    for (const auto& [x, y] : {std::pair{32, 16}, std::pair{25, 10}, std::pair{39, 22}})
        EXPECT_TRUE(pixelNear(pixel(x, y), {128, 128, 0, 255}, 3)) << x << ", " << y;
    EXPECT_TRUE(pixelNear(pixel(10, 16), Background));
    EXPECT_TRUE(pixelNear(pixel(32, 1), Background));
    // Six faces of two triangles each; the hidden ones are drawn too and therefore count.
    EXPECT_EQ(Driver->getPrimitivesDrawn(), 12u);
}

TEST_F(GeometryOnGLES2, SphereNormalsFaceOutwards) {
    boost::intrusive_ptr<CMesh> sphere = CShapeMeshBuilder::buildSphere(Mask, Driver, 1.f, 24, 24);
    sphere->setMaterial(0, NormalMaterial, nullptr);
    show(sphere);
    frame();
    const Pixel centre = pixel(32, 16);
    EXPECT_TRUE(pixelNear(centre, {128, 128, 0, 255}, 12)) << "facing the camera";
    // Where the camera sees the sphere's +X, +Y, -X and -Y sides the normals point that way.
    const auto [px, py] = project({0.6f, 0.f, -0.8f});
    const auto [nx, ny] = project({-0.6f, 0.f, -0.8f});
    const auto [ux, uy] = project({0.f, 0.6f, -0.8f});
    const auto [dx, dy] = project({0.f, -0.6f, -0.8f});
    // The probes lie on the unit sphere, as 0.36 + 0.64 = 1. A normal component of 0.6 gives 0.6 *
    // 0.5 + 0.5 = 0.8, about 204, and -0.6 gives 0.2, about 51, so 160 and 96 leave room for the
    // facets.
    EXPECT_GT(pixel(px, py)[0], 160) << px << ", " << py;
    EXPECT_LT(pixel(nx, ny)[0], 96) << nx << ", " << ny;
    EXPECT_GT(pixel(ux, uy)[1], 160) << ux << ", " << uy;
    EXPECT_LT(pixel(dx, dy)[1], 96) << dx << ", " << dy;
    // Seen from a distance of 3, a sphere of radius 1 covers about 1.06 to each side in the plane
    // z = 0, so 1.4 is clear of it.
    const auto [ox, oy] = project({1.4f, 0.f, 0.f});
    const auto [qx, qy] = project({-1.4f, 0.f, 0.f});
    EXPECT_TRUE(pixelNear(pixel(ox, oy), Background)) << "outside the silhouette";
    EXPECT_TRUE(pixelNear(pixel(qx, qy), Background));
}

TEST_F(GeometryOnGLES2, CachedArrowDrawsShaftAndHead) {
    auto* cache = static_cast<CMeshCache*>(Smgr->MeshCache);
    IAnimatedMesh* arrow = cache->addArrowMesh(Mask, "arrow", SColor(255, 0, 0, 255), SColor(0, 255, 0, 255), 8, 16,
                                               2.f, 1.f, 0.2f, 0.6f);
    ASSERT_NE(arrow, nullptr);
    ASSERT_EQ(arrow->getMeshBufferCount(), 2u);
    arrow->setMaterial(0, ColourMaterial, nullptr);
    arrow->setMaterial(1, ColourMaterial, nullptr);
    // The mesh was added in lower case; asking in capitals checks that the lookup ignores case.
    ASSERT_EQ(Smgr->getMesh("ARROW"), arrow) << "the manager's lookup finds the cached shape";
    // Lowering the arrow by 1 puts the shaft at y from -1 to 0 and the head at 0 to 1, which the
    // probe points below rely on.
    show(arrow->getMesh(0), core::vector3df(0.f, -1.f, 0.f));
    frame();
    struct Probe {
        core::vector3df World;
        Pixel Expected;
        const char* What;
    };
    for (const Probe& probe : {Probe{{0.f, -0.5f, 0.f}, {255, 0, 0, 255}, "the shaft below the centre"},
                               Probe{{0.f, 0.3f, 0.f}, {0, 255, 0, 255}, "the head above it"},
                               Probe{{0.45f, -0.5f, 0.f}, Background, "beside the thin shaft"},
                               Probe{{0.f, 1.4f, 0.f}, Background, "above the tip"}}) {
        const auto [x, y] = project(probe.World);
        EXPECT_TRUE(pixelNear(pixel(x, y), probe.Expected)) << probe.What << " at " << x << ", " << y;
    }
}

} // namespace

}  // namespace geometry_gl_test
