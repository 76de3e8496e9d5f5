// A plain scene camera drawn for real on OpenGL ES 2.0 (Mesa, off-screen): set up over a coloured
// quad, the game's frame shows the quad's colour where the camera's projection puts it and the
// clear colour around it; after a half turn nothing of the quad is seen.
#include "game/track/SceneCameraSupport.h"
#include "game/track/SceneReadbackSupport.h"

#include "IDevice.h"
#include "render/GameSceneManager.h"
#include "video/CMaterialRendererManager.h"
#include "video/CVertexStreams.h"
#include "video/EVertexAttributes.h"
#include "video/IBuffer.h"
#include "video/IVideoDriver.h"
#include "video/SPrimitiveStream.h"

#include <GLES2/gl2.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace scene_camera_gl_test {

namespace {

using namespace scenecamtest;
using namespace zorvik;
using core::vector3df;

struct SQuadVertex {
    f32 X, Y, Z;
    video::SColor Color;
};

// A quad of one colour across x and y at z = 0, both windings, in world coordinates.
class CQuadNode : public scene::ISceneNode {
public:
    CQuadNode(video::IVideoDriver* driver, const boost::intrusive_ptr<video::CMaterial>& material, f32 half,
              video::SColor colour)
        : ISceneNode(-1, vector3df(0.f, 0.f, 0.f), core::quaternion(0.f, 0.f, 0.f, 1.f), vector3df(1.f, 1.f, 1.f)),
          Material(material), Box(-half, -half, 0.f, half, half, 0.f) {
        const vector3df c[4] = {{-half, -half, 0.f}, {half, -half, 0.f}, {-half, half, 0.f}, {half, half, 0.f}};
        std::vector<SQuadVertex> v;
        for (int k : {0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1}) v.push_back({c[k].X, c[k].Y, c[k].Z, colour});
        const u32 bytes = static_cast<u32>(v.size() * sizeof(SQuadVertex));
        void* data = video::IBuffer::allocateClientData(bytes);
        std::memcpy(data, v.data(), bytes);
        boost::intrusive_ptr<video::IBuffer> buffer;
        driver->createBuffer(buffer, video::EBT_VERTEX, video::EBU_STATIC, bytes, data, true);
        const u32 mask = video::getVertexAttributeMask(video::EVA_POSITION) | video::getVertexAttributeMask(video::EVA_COLOR0);
        Streams = video::CVertexStreams::allocate(mask);
        video::SVertexStreamDescription d[2] = {{buffer.get(), 0, video::EVAVT_FLOAT, 3, sizeof(SQuadVertex)},
                                                {buffer.get(), 12, video::EVAVT_UBYTE, 4, sizeof(SQuadVertex)}};
        Streams->setStreams(d, mask, false);
        Streams->setVertexCount(static_cast<u32>(v.size()));
    }
    bool onRegisterSceneNode() override {
        if (scene::CSceneManager* m = getSceneManager()) m->registerNodeForRendering(this, Material, nullptr, 4);
        return true;
    }
    void render(void*) override {
        scene::CSceneManager* m = getSceneManager();
        video::IVideoDriver* driver = m ? m->CurrentDriver : nullptr;
        if (!driver) return;
        driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
        driver->setMaterial(Material, Material->getTechnique(), nullptr);
        const u32 n = Streams->getVertexCount();
        driver->drawMeshBuffer(Streams, video::SPrimitiveStream(nullptr, 0, n, 0, n, video::EIT_NONE, video::EPT_TRIANGLES));
    }
    const core::aabbox3df& getBoundingBox() const override { return Box; }

    boost::intrusive_ptr<video::CMaterial> Material;
    boost::intrusive_ptr<video::CVertexStreams> Streams;
    core::aabbox3df Box;
};

const Rgb kQuad{200, 40, 90}, kClear{0, 0, 0};

class SceneCameraGL : public CameraGameFixture {
protected:
    void SetUp() override {
        CameraGameFixture::SetUp();
        // The data folder with the built-in effects.
        ASSERT_TRUE(game->Init());
        driver = game->GetDevice()->getVideoDriver();
        ASSERT_EQ(driver->getDriverType(), video::EDT_OGLES2);
        boost::intrusive_ptr<video::CMaterial> solid = driver->getMaterialRendererManager()->createBuiltInMaterial(0);
        ASSERT_TRUE(solid);
        auto* quad = new CQuadNode(driver, solid, kHalf, video::SColor(kQuad[0], kQuad[1], kQuad[2], 255));
        manager->getRootSceneNode()->addChild(quad);
        quad->drop();
        makeScene();
    }

    // One frame of the game's scene manager with the active camera, read back (y from the top).
    void frame() { readback.draw(driver, manager, kClear); }
    Rgb at(int x, int y) const { return readback.at(x, y); }
    static ::testing::AssertionResult near(const Rgb& a, const Rgb& e) { return NearRgb(a, e, 3); }

    static constexpr f32 kHalf = 50.f;
    static constexpr f32 kDistance = 200.f;
    video::IVideoDriver* driver = nullptr;
    FrameReadback readback{kWidth, kHeight};
};

} // namespace

TEST_F(SceneCameraGL, PlainCameraSeesTheQuadWhereItsProjectionPutsIt) {
    SceneCamera* camera = game->GetScene()->GetCamera(0);
    camera->Setup(4, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    scene::ICameraSceneNode* node = camera->GetCameraNode();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(manager->getActiveCamera(), node);
    node->setPosition(vector3df(0.f, 0.f, -kDistance));
    node->setTarget(vector3df(0.f, 0.f, 0.f));
    node->updateAbsolutePosition();
    frame();

    // The quad's edges on screen from the camera's field of view and aspect ratio.
    const f32 tanHalf = std::tan(node->getFOV() / 2.f);
    const f32 ndcY = kHalf / kDistance / tanHalf;
    const f32 ndcX = kHalf / kDistance / (tanHalf * node->getAspectRatio());
    const int left = static_cast<int>((1.f - ndcX) / 2.f * kWidth), right = static_cast<int>((1.f + ndcX) / 2.f * kWidth);
    const int top = static_cast<int>((1.f - ndcY) / 2.f * kHeight), bottom = static_cast<int>((1.f + ndcY) / 2.f * kHeight);
    ASSERT_GT(left, 3);
    ASSERT_LT(right, kWidth - 3);
    ASSERT_GT(top, 3);
    ASSERT_LT(bottom, kHeight - 3);
    const int cx = kWidth / 2, cy = kHeight / 2;
    EXPECT_TRUE(near(at(cx, cy), kQuad)) << "centre";
    EXPECT_TRUE(near(at(left + 2, cy), kQuad)) << "inside the left edge at " << left;
    EXPECT_TRUE(near(at(right - 2, cy), kQuad)) << "inside the right edge at " << right;
    EXPECT_TRUE(near(at(cx, top + 2), kQuad)) << "inside the top edge at " << top;
    EXPECT_TRUE(near(at(cx, bottom - 2), kQuad)) << "inside the bottom edge at " << bottom;
    EXPECT_TRUE(near(at(left - 3, cy), kClear)) << "outside the left edge";
    EXPECT_TRUE(near(at(right + 2, cy), kClear)) << "outside the right edge";
    EXPECT_TRUE(near(at(cx, top - 3), kClear)) << "above";
    EXPECT_TRUE(near(at(cx, bottom + 2), kClear)) << "below";
    EXPECT_TRUE(near(at(1, 1), kClear));

    // A half turn: the quad is behind the camera.
    node->setTarget(vector3df(0.f, 0.f, -2.f * kDistance));
    frame();
    int quadPixels = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (!near(at(x, y), kClear)) ++quadPixels;
    EXPECT_EQ(quadPixels, 0);
}

} // namespace scene_camera_gl_test
