// The spinning sprite on OpenGL ES 2.0 (Mesa, headless): the quad shows at the node's screen
// position over geometry that is nearer to the camera, its textured right half turns with the
// roll angle, and the read-back pixels agree with where the node's vertices project.
#include "RenderListTestSupport.h"

#include "../video/opengles/GLES2TestSupport.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSpinningSpriteSceneNode.h"

#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace sprite_node_gl_test {

namespace {

using namespace gles2test;
using namespace zorvik::scene;

constexpr f32 Pi = 3.14159265358979f;

// Red where the texture coordinate u is above one half, green elsewhere, times the vertex colour.
const char* const SpriteVertex =
    "attribute highp vec4 Vertex;\n"
    "attribute mediump vec2 TexCoord0;\n"
    "attribute lowp vec4 Color;\n"
    "uniform highp mat4 WorldViewProjectionMatrix;\n"
    "varying mediump vec2 vUV;\n"
    "varying lowp vec4 vColor;\n"
    "void main() { gl_Position = WorldViewProjectionMatrix * Vertex; vUV = TexCoord0; vColor = Color; }\n";
const char* const SpriteFragment =
    "varying mediump vec2 vUV;\n"
    "varying lowp vec4 vColor;\n"
    "void main() { gl_FragColor = (vUV.x > 0.5 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 1.0, 0.0, 1.0)) * vColor; }\n";

struct ScreenPoint {
    f32 X, Y;
};

class SpriteOnGLES2 : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Smgr = boost::intrusive_ptr<CSceneManager>(new CSceneManager(Driver, nullptr), false);
        Camera = new CCameraSceneNode(-1, core::vector3df(0.f, 0.f, -50.f), core::vector3df(0.f, 0.f, 0.f));
        Smgr->Root->addChild(Camera);
        Camera->drop();
        Smgr->setActiveCamera(Camera);

        // Depth testing on: only the forced "Always" comparison lets the quad over the occluder.
        SRenderState depthTested;
        depthTested.setCullEnable(false);
        depthTested.setDepthTestEnable(true);
        SpriteMaterial = makeMaterial("sprite", SpriteVertex, SpriteFragment, &depthTested);
        ASSERT_TRUE(SpriteMaterial);
        Occluder = colourMaterial(&depthTested);
        ASSERT_TRUE(Occluder);
    }
    void TearDown() override {
        SpriteMaterial = nullptr;
        Occluder = nullptr;
        Smgr = nullptr;
        GLES2Fixture::TearDown();
    }

    CSpinningSpriteSceneNode* addSprite(f32 size, f32 spinOffset, const core::vector3df& position) {
        SSpinningSpriteRecord record;
        record.Name = "sprite";
        record.Width = size;
        record.Height = size;
        record.SpinOffset = spinOffset;
        auto* node = new CSpinningSpriteSceneNode(Driver, record, 0);
        node->setMaterial(SpriteMaterial);
        node->setPosition(position);
        Smgr->Root->addChild(node);
        node->drop();
        return node;
    }

    // Clears, fills the depth buffer at the near plane with a blue screen-wide quad, then draws
    // the scene on top.
    void frame() {
        Smgr->animate(0.f);
        Driver->beginScene();
        clear(SColor(0, 0, 0, 255));
        Driver->setTransform(ETS_WORLD, core::matrix4());
        use(Occluder);
        const std::vector<SVertex> quad = {{-1.f, -1.f, -1.f, SColor(0, 0, 255, 255)},
                                           {1.f, -1.f, -1.f, SColor(0, 0, 255, 255)},
                                           {-1.f, 1.f, -1.f, SColor(0, 0, 255, 255)},
                                           {1.f, 1.f, -1.f, SColor(0, 0, 255, 255)}};
        draw(makeStreams(quad), EPT_TRIANGLE_STRIP, 4);
        Smgr->drawAll();
        Driver->endScene();
    }

    // Where a world point lands on the screen through the camera (pixels, y from the top).
    ScreenPoint project(const core::vector3df& p) const {
        core::matrix4 m;
        m.setProduct(Camera->getProjectionMatrix(), Camera->getViewMatrix());
        const f32* e = m.pointer();
        const f32 x = e[0] * p.X + e[4] * p.Y + e[8] * p.Z + e[12];
        const f32 y = e[1] * p.X + e[5] * p.Y + e[9] * p.Z + e[13];
        const f32 w = e[3] * p.X + e[7] * p.Y + e[11] * p.Z + e[15];
        return {(x / w + 1.f) * 0.5f * Width, (1.f - y / w) * 0.5f * Height};
    }

    static core::vector3df position(const CSpinningSpriteSceneNode& node, u32 i) {
        const auto& v = node.getVertices()[i];
        return core::vector3df(v.Pos[0], v.Pos[1], v.Pos[2]);
    }

    // The centre of the quad and points halfway towards its u = 1 and u = 0 edges.
    void samplePoints(const CSpinningSpriteSceneNode& node, ScreenPoint& centre, ScreenPoint& red,
                      ScreenPoint& green) const {
        const core::vector3df c = (position(node, 0) + position(node, 3)) * 0.5f;
        const core::vector3df halfRight = (position(node, 0) - position(node, 2)) * 0.25f;
        centre = project(c);
        red = project(c + halfRight);
        green = project(c - halfRight);
    }

    Pixel at(const ScreenPoint& p) { return pixel(static_cast<int>(p.X), static_cast<int>(p.Y)); }

    boost::intrusive_ptr<CSceneManager> Smgr;
    CCameraSceneNode* Camera = nullptr;
    boost::intrusive_ptr<CMaterial> SpriteMaterial;
    boost::intrusive_ptr<CMaterial> Occluder;
};

TEST_F(SpriteOnGLES2, QuadShowsAtTheNodesScreenPositionOverNearerGeometry) {
    const core::vector3df places[] = {{0.f, 0.f, 0.f}, {10.f, 5.f, 0.f}, {-12.f, -4.f, 20.f}};
    for (const core::vector3df& place : places) {
        SCOPED_TRACE(testing::Message() << place.X << "," << place.Y << "," << place.Z);
        CSpinningSpriteSceneNode* node = addSprite(0.25f, 0.f, place);
        frame();
        ScreenPoint centre, red, green;
        samplePoints(*node, centre, red, green);
        // The quad is drawn where the node itself appears.
        const ScreenPoint target = project(place);
        EXPECT_NEAR(centre.X, target.X, 0.5f);
        EXPECT_NEAR(centre.Y, target.Y, 0.5f);
        EXPECT_TRUE(pixelNear(at(red), {255, 0, 0, 255}));
        EXPECT_TRUE(pixelNear(at(green), {0, 255, 0, 255}));
        // Unrolled, the u = 1 half lies sideways from the centre.
        EXPECT_GT(std::fabs(red.X - centre.X), 2.f);
        EXPECT_LT(std::fabs(red.Y - centre.Y), 0.5f);
        // Away from the quad the occluder stays.
        const ScreenPoint away = {centre.X < Width / 2 ? Width - 3.f : 2.f, centre.Y < Height / 2 ? Height - 3.f : 2.f};
        EXPECT_TRUE(pixelNear(at(away), {0, 0, 255, 255}));
        node->remove();
    }
}

TEST_F(SpriteOnGLES2, RollTurnsTheQuadOnScreen) {
    const struct {
        f32 Offset;
        bool Upright;
    } cases[] = {{0.f, false}, {Pi / 2, true}, {Pi, false}, {-Pi / 2, true}};
    ScreenPoint unrolledRed{};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.Offset);
        CSpinningSpriteSceneNode* node = addSprite(0.25f, c.Offset, core::vector3df(0.f, 0.f, 0.f));
        frame();
        ScreenPoint centre, red, green;
        samplePoints(*node, centre, red, green);
        EXPECT_TRUE(pixelNear(at(red), {255, 0, 0, 255}));
        EXPECT_TRUE(pixelNear(at(green), {0, 255, 0, 255}));
        const f32 dx = red.X - centre.X;
        const f32 dy = red.Y - centre.Y;
        if (c.Upright) {
            EXPECT_GT(std::fabs(dy), 2.f);
            EXPECT_LT(std::fabs(dx), 0.5f);
        } else {
            EXPECT_GT(std::fabs(dx), 2.f);
            EXPECT_LT(std::fabs(dy), 0.5f);
        }
        if (c.Offset == 0.f) unrolledRed = red;
        // Half a turn puts the red half where the green one was.
        if (c.Offset == Pi) EXPECT_NEAR(green.X, unrolledRed.X, 0.5f);
        node->remove();
    }
}

TEST_F(SpriteOnGLES2, VertexColoursTintTheQuad) {
    CSpinningSpriteSceneNode* node = addSprite(0.25f, 0.f, core::vector3df(0.f, 0.f, 0.f));
    for (u32 i = 0; i < 4; ++i) node->getVertices()[i].Color = SColor(128, 128, 128, 255).toRGBA();
    frame();
    ScreenPoint centre, red, green;
    samplePoints(*node, centre, red, green);
    EXPECT_TRUE(pixelNear(at(red), {128, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(at(green), {0, 128, 0, 255}));
}

} // namespace

}  // namespace sprite_node_gl_test
