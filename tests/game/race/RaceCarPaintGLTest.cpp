// The painted and decalled body texture drawn for real on a full-screen quad, on Mesa OpenGL ES 2.0
// and ES 1.1: the car is painted while the application is inactive, so the CPU result stays in
// the texture's client copy; the repaint at the resume uploads it, and every pixel of the quad
// reads back the texel it samples.
#include "game/race/RaceCarGLSupport.h"
#include "support/GLES1Fixture.h"

#include "render/SceneUtilities.h"

#include "scene/IMeshBuffer.h"
#include "scene/IMeshSceneNode.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CVertexStreams.h"
#include "video/IBuffer.h"
#include "video/ITexture.h"

#include <cstring>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace race_car_paint_gl_test {

using namespace gles2test;
using namespace racecartest;

constexpr int kSide = 64;

boost::intrusive_ptr<video::CVertexStreams> texturedQuad(video::IVideoDriver* driver) {
    const f32 positions[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
    const f32 uvs[] = {0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0};
    u8 colours[6 * 4];
    std::memset(colours, 255, sizeof colours);
    auto buffer = [&](const void* bytes, u32 size) {
        void* data = video::IBuffer::allocateClientData(size);
        std::memcpy(data, bytes, size);
        boost::intrusive_ptr<video::IBuffer> b;
        driver->createBuffer(b, video::EBT_VERTEX, video::EBU_STATIC, size, data, true);
        return b;
    };
    const auto p = buffer(positions, sizeof positions), t = buffer(uvs, sizeof uvs), c = buffer(colours, sizeof colours);
    const u32 mask = video::getVertexAttributeMask(video::EVA_POSITION) | video::getVertexAttributeMask(video::EVA_TEXCOORD0) |
                     video::getVertexAttributeMask(video::EVA_COLOR0);
    boost::intrusive_ptr<video::CVertexStreams> streams = video::CVertexStreams::allocate(mask);
    video::SVertexStreamDescription d[3] = {{p.get(), 0, video::EVAVT_FLOAT, 3, 12},
                                            {t.get(), 0, video::EVAVT_FLOAT, 2, 8},
                                            {c.get(), 0, video::EVAVT_UBYTE, 4, 4}};
    streams->setStreams(d, mask, false);
    streams->setVertexCount(6);
    return streams;
}

// The car's rim material (texture times vertex colour) showing another texture.
boost::intrusive_ptr<video::CMaterial> showing(RaceCar& car, video::ITexture* texture) {
    auto* rim = dynamic_cast<scene::IMeshSceneNode*>(FindMeshSceneNode(car.m_pNodes[RaceCar::kRimFL]));
    if (!rim) return nullptr;
    boost::intrusive_ptr<video::CMaterial> m = rim->getMesh()->getMaterial(0)->clone();
    m->setParameter(m->getRenderer()->getParameterIDBySemantic(video::ESPT_TEXTURE), 0,
                    boost::intrusive_ptr<video::ITexture>(texture));
    return m;
}

// Paints car 0 (its decal set draws two stars) inactive, keeps the CPU result, uploads it by the
// repaint and draws it; every pixel is compared with the texel it samples.
template <typename Fixture>
void drawPaintedBody(Fixture& f, video::IVideoDriver* driver) {
    f.inMenu();
    bool active = false;
    GetRaceCarHooks().appActive = [&] { return active; };
    auto car = f.showroomCar(0);
    video::ITexture* body = car->m_pPaintTextures[0];
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(car->m_bPaintDirty);
    const auto* client = static_cast<const uint8_t*>(body->getClientData());
    ASSERT_NE(client, nullptr);
    const u32 w = body->getWidth();
    const std::vector<uint8_t> expected(client, client + static_cast<size_t>(w) * body->getHeight() * 4);
    active = true;
    car->RepaintIfDirty();
    EXPECT_FALSE(car->m_bPaintDirty);
    body->setMinFilter(video::ETF_NEAREST);
    body->setMagFilter(video::ETF_NEAREST);
    const auto material = showing(*car, body);
    ASSERT_TRUE(material);

    driver->beginScene();
    driver->setClearColor(video::SColor(0, 0, 0, 255));
    driver->clearBuffers(video::ECB_ALL);
    for (auto state : {video::ETS_VIEW, video::ETS_WORLD, video::ETS_PROJECTION}) driver->setTransform(state, core::matrix4());
    driver->setMaterial(material, 0, nullptr);
    driver->drawMeshBuffer(texturedQuad(driver), video::SPrimitiveStream(nullptr, 0, 6, 0, 6, video::EIT_NONE, video::EPT_TRIANGLES));
    driver->endScene();

    const u32 step = w / kSide;
    int differing = 0, starTexels = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const size_t at = ((static_cast<size_t>(y) * step + step / 2) * w + static_cast<size_t>(x) * step + step / 2) * 4;
            // B8G8R8A8 texels: blue, green, red in bytes 0 to 2.
            const int rgb[3] = {expected[at + 2], expected[at + 1], expected[at]};
            const Pixel p = f.pixel(x, y);
            if (std::abs(p[0] - rgb[0]) > 2 || std::abs(p[1] - rgb[1]) > 2 || std::abs(p[2] - rgb[2]) > 2) ++differing;
            // The stars are near white (240, 240, 240 shaded by the base).
            if (rgb[0] > 220 && rgb[1] > 220 && rgb[2] > 220) ++starTexels;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(starTexels, 20);
}

class RaceCarPaintGLES2 : public RaceCarGLFixture<kSide, kSide> {
public:
    using RaceCarWorld::inMenu;
    using RaceCarWorld::showroomCar;
    Pixel pixel(int x, int y) { return GLES2Fixture::pixel(x, y); }
};

TEST_F(RaceCarPaintGLES2, QuadShowsTheCPUResult) { drawPaintedBody(*this, Driver); }

class RaceCarPaintGLES1 : public qxtest::GLES1Fixture<kSide, kSide>, public RaceCarWorld {
public:
    using RaceCarWorld::inMenu;
    using RaceCarWorld::showroomCar;
    Pixel pixel(int x, int y) { return GLES1Fixture::pixel(x, y); }

protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GLES1Fixture::SetUp());
        Manager = new collada::CResFileManager(nullptr);
        ASSERT_NO_FATAL_FAILURE(RaceCarWorld::SetUp(Driver, Manager));
        // The fixed-function driver: no premultiplied paint.
        sDriverType = 0;
    }
    void TearDown() override {
        RaceCarWorld::TearDown();
        if (Manager) Manager->drop();
        Manager = nullptr;
        GLES1Fixture::TearDown();
    }
    collada::CResFileManager* Manager = nullptr;
};

TEST_F(RaceCarPaintGLES1, QuadShowsTheCPUResult) { drawPaintedBody(*this, Driver); }

} // namespace race_car_paint_gl_test
