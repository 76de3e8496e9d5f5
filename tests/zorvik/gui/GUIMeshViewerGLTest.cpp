// The mesh viewer on OpenGL ES 2.0 (Mesa, headless), read back: a 25-frame mesh whose frames
// differ in colour shows the frame of the engine time, is drawn only into the viewer's clipped
// view, and leaves the viewport as it was; the frame lines are the skin's shadow and highlight.
#include "GUIGLTestSupport.h"

#include "gui/CGUIMeshViewer.h"
#include "os.h"
#include "scene/CAnimatedMesh.h"
#include "scene/CMesh.h"
#include "scene/CMeshBuffer.h"

// Everything below stays inside this file when unity builds join test files.
namespace gui_mesh_viewer_gl_test {

using namespace guitest;
using gles2test::Pixel;
using video::SColor;

namespace {

constexpr int W = 64;
constexpr int H = 48;

class GUIMeshViewerGL : public GUIGLFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startDevice(W, H));
        // The fixture's material and buffer helpers work on the device's driver.
        Driver = static_cast<video::COpenGLES2Driver*>(Device->getVideoDriver());
        Driver->grab();
        IGUISkin* skin = Env->getSkin();
        skin->setColor(EGDC_3D_SHADOW, SColor(200, 200, 0, 255));
        skin->setColor(EGDC_3D_HIGH_LIGHT, SColor(0, 200, 200, 255));
        Material = colourMaterial();
        ASSERT_TRUE(Material);
    }
    void TearDown() override {
        Mesh = nullptr;
        Material = nullptr;
        GUIGLFixture::TearDown();
    }
    static SColor rgb(u32 r, u32 g, u32 b) { return SColor(r, g, b, 255); }
    // A quad over the middle half of the view in one colour.
    boost::intrusive_ptr<scene::CMesh> quad(SColor c) {
        const std::vector<gles2test::SVertex> v = {
            {-0.5f, -0.5f, 0.f, c}, {0.5f, -0.5f, 0.f, c}, {-0.5f, 0.5f, 0.f, c}, {0.5f, 0.5f, 0.f, c}};
        auto buffer = qxtest::adopt(new scene::CMeshBuffer());
        buffer->setVertexStreams(makeStreams(v));
        buffer->getPrimitiveStream() = video::SPrimitiveStream(nullptr, 0, 4, 0, 4, video::EIT_NONE, video::EPT_TRIANGLE_STRIP);
        auto mesh = qxtest::adopt(new scene::CMesh());
        mesh->addMeshBuffer(buffer);
        return mesh;
    }
    // 25 frames: 0 red, 1 green, the others blue.
    void makeMesh() {
        Mesh = qxtest::adopt(new scene::CAnimatedMesh());
        for (int i = 0; i < 25; ++i)
            Mesh->addMesh(quad(i == 0 ? rgb(255, 0, 0) : i == 1 ? rgb(0, 255, 0) : rgb(0, 0, 255)));
    }

    boost::intrusive_ptr<video::CMaterial> Material;
    boost::intrusive_ptr<scene::CAnimatedMesh> Mesh;
};

} // namespace

TEST_F(GUIMeshViewerGL, FramesFollowTheTimeInsideTheClippedViewAndTheViewportComesBack) {
    makeMesh();
    // The panel clips the viewer at x 30: its view is (11, 11)-(30, 39).
    IGUIElement* panel = addRecording(Env, Env->getRootGUIElement(), "panel", {0, 0, 30, H});
    IGUIMeshViewer* viewer = Env->addMeshViewer({10, 10, 50, 40}, panel);
    viewer->setMesh(Mesh);
    viewer->setMaterial(Material);
    video::IRenderTarget* target = Driver->getCurrentRenderTarget();
    ASSERT_NE(target, nullptr);
    const core::recti before = target->getViewport();

    struct Case {
        u32 time;
        Pixel colour;
    };
    const Case cases[] = {{0, {255, 0, 0, 0}}, {20, {0, 255, 0, 0}}, {40, {0, 0, 255, 0}}, {500, {255, 0, 0, 0}},
                          {520, {0, 255, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        at(c.time);
        frame([&] { viewer->draw(); });
        // The quad's middle half of the 19 x 28 view: x 16..24, y 18..31.
        EXPECT_TRUE(rgbNear(pixel(20, 25), c.colour));
        EXPECT_TRUE(rgbNear(pixel(16, 18), c.colour));
        EXPECT_TRUE(rgbNear(pixel(24, 31), c.colour));
        EXPECT_TRUE(rgbNear(pixel(26, 25), {0, 0, 0, 0}));
        // Outside the quad, and in the viewer's part cut off by the panel: nothing.
        EXPECT_TRUE(rgbNear(pixel(20, 15), {0, 0, 0, 0}));
        EXPECT_TRUE(rgbNear(pixel(35, 25), {0, 0, 0, 0})) << "the unclipped view would be drawn here";
        EXPECT_TRUE(rgbNear(pixel(45, 25), {0, 0, 0, 0}));
        // The frame: shadow on top and left, highlight at the right and bottom of the clipped view.
        EXPECT_TRUE(rgbNear(pixel(20, 11), {200, 200, 0, 0}));
        EXPECT_TRUE(rgbNear(pixel(11, 25), {200, 200, 0, 0}));
        EXPECT_TRUE(rgbNear(pixel(29, 25), {0, 200, 200, 0}));
        EXPECT_TRUE(rgbNear(pixel(20, 38), {0, 200, 200, 0}));
        EXPECT_TRUE(rgbNear(pixel(20, 39), {0, 0, 0, 0}));
        EXPECT_EQ(target->getViewport(), before);
    }

    // Drawn after the viewer, the same quad covers the middle half of the whole screen again.
    at(0);
    frame([&] {
        viewer->draw();
        use(Material);
        const boost::intrusive_ptr<scene::IMeshBuffer> buffer = Mesh->getMesh(0)->getMeshBuffer(0);
        Driver->drawMeshBuffer(buffer->getVertexStreams(), buffer->getPrimitiveStream());
    });
    EXPECT_TRUE(rgbNear(pixel(45, 30), {255, 0, 0, 0}));
    EXPECT_TRUE(rgbNear(pixel(17, 13), {255, 0, 0, 0}));
    EXPECT_TRUE(rgbNear(pixel(5, 5), {0, 0, 0, 0}));
}

TEST_F(GUIMeshViewerGL, WithoutAMeshOnlyTheFrameIsDrawn) {
    IGUIMeshViewer* viewer = Env->addMeshViewer({10, 10, 50, 40});
    viewer->setMaterial(Material);
    frame([&] { viewer->draw(); });
    EXPECT_TRUE(rgbNear(pixel(30, 11), {200, 200, 0, 0}));
    EXPECT_TRUE(rgbNear(pixel(11, 25), {200, 200, 0, 0}));
    EXPECT_TRUE(rgbNear(pixel(48, 25), {0, 200, 200, 0}));
    EXPECT_TRUE(rgbNear(pixel(30, 38), {0, 200, 200, 0}));
    for (int x : {13, 30, 46})
        for (int y : {13, 25, 36}) EXPECT_TRUE(rgbNear(pixel(x, y), {0, 0, 0, 0})) << x << "," << y;
    EXPECT_TRUE(rgbNear(pixel(10, 10), {0, 0, 0, 0})) << "the frame lies inside the element by one pixel";
}

} // namespace gui_mesh_viewer_gl_test
