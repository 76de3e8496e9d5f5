// The generated sample track drawn for real on OpenGL ES 2.0 (Mesa, headless): its scene file with
// textures, and the sky dome of its extra file drawn first around the camera, seen from behind the
// start line. Road is under the view's centre and sky above the horizon. With QX_TRACK_SHOTS set
// to a folder, the test also writes PNG pictures of a few views there (QX_TRACK_NAME picks another
// sample track by its description's name).
#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "game/track/TrackTestSupport.h"

#include "CMemoryWriteFile.h"
#include "collada/CSceneNodeAnimator.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "track/TrackLayout.h"
#include "video/CImage.h"
#include "video/CTextureManager.h"
#include "video/IImageWriter.h"

#include <cstdlib>
#include <fstream>

// Everything below stays inside this file when unity builds join test files.
namespace track_draw_gl_test {

namespace {

using namespace gles2test;
using qxtools::track::Vec3;

// The context, the driver's screen, the cameras' aspect ratio and the pixel positions the test
// samples are all taken from these two values, so a new size needs changing only here.
constexpr int kShotWidth = 480;
constexpr int kShotHeight = 270;

// SetUp builds a description into files in a temporary folder, loads them back through the engine
// and sorts them into two scene managers, one for the sky and one for the track. view() then draws
// both into one frame, and shot() may save it. Layout stays available so that a test can aim by
// distance along the road.
class TrackDrawGL : public GLES2Fixture {
protected:
    void SetUp() override {
        // A failed ASSERT inside the helper returns only from the helper; the wrapper makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(makeContext(kShotWidth, kShotHeight));
        ASSERT_TRUE(makeDriver({kShotWidth, kShotHeight}));
        std::string error;
        ASSERT_TRUE(qxtools::track::readTrackDescription(tracktest::sampleDescription(std::getenv("QX_TRACK_NAME") ? std::getenv("QX_TRACK_NAME") : "Alps"), Description, &error)) << error;
        ASSERT_TRUE(qxtools::track::buildTrackLayout(Description, Layout, &error)) << error;
        qxtools::track::GeneratedTrack track;
        ASSERT_TRUE(qxtools::track::generateTrack(Description, track, &error)) << error;
        ASSERT_TRUE(qxtools::track::writeGeneratedTrack(track, TrackDir.path().string(), &error)) << error;

        io::IFileSystem* fs = nullptr;
        CEngineObjectFactory::getActive()->createFileSystem(fs);
        Files = qxtest::adopt(fs);
        // The scenes below are asked for by bare file name, so the generated folder has to be
        // reachable through this file system, and the texture and resource managers have to know
        // it, before the first constructScene.
        ASSERT_TRUE(Files->addFolderFileArchive(TrackDir.path().string().c_str()));
        Driver->getTextureManager()->setFileSystem(Files.get());
        Manager = new collada::CResFileManager(nullptr);
        Manager->setFileSystem(Files.get());

        // Separate managers let view() clear the depth buffer between sky and track.
        Sky = qxtest::adopt(new scene::CSceneManager(Driver, nullptr));
        World = qxtest::adopt(new scene::CSceneManager(Driver, nullptr));
        Track = collada::CColladaDatabase::constructScene((Description.BaseName + ".bdae").c_str(), Driver);
        Extra = collada::CColladaDatabase::constructScene((Description.BaseName + "Extra.bdae").c_str(), Driver);
        ASSERT_TRUE(Track && Extra);
        World->Root->addChild(Track.get());
        // Only the dome of the extra scene is drawn: it is put under the sky's root, while the
        // extra scene's own root joins neither manager.
        scene::ISceneNode* dome = Extra->getSceneNodeFromName("track_skybox");
        ASSERT_NE(dome, nullptr);
        Sky->Root->addChild(dome);
        for (scene::CSceneManager* smgr : {Sky.get(), World.get()}) {
            auto* camera = new scene::CCameraSceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 1.f));
            camera->setNearValue(20.f);
            camera->setFarValue(200000.f);
            camera->setAspectRatio(static_cast<f32>(kShotWidth) / kShotHeight);
            smgr->Root->addChild(camera);
            // The graph's reference keeps the camera alive from here on; Cameras holds plain
            // pointers that are valid only as long as the two managers are.
            camera->drop();
            smgr->setActiveCamera(camera);
            Cameras.push_back(camera);
        }
    }
    void TearDown() override {
        // Release runs from users to what they use: the plain camera pointers, the managers, the
        // scenes, the resource manager, the file system, and only then the base fixture with its
        // driver.
        Cameras.clear();
        Sky = nullptr;
        World = nullptr;
        Track = nullptr;
        Extra = nullptr;
        // TearDown also runs when an ASSERT ended SetUp early, so Manager may still be null here.
        if (Manager) Manager->drop();
        Files = nullptr;
        GLES2Fixture::TearDown();
        runCleanupCallbacks();
    }

    // One frame from the eye towards the target: the sky around the eye, then the track.
    void view(const Vec3& eye, const Vec3& target) {
        // Both cameras take the same pose, otherwise the horizon of the sky would not match that
        // of the track.
        for (scene::CCameraSceneNode* camera : Cameras) {
            camera->setPosition({static_cast<f32>(eye.x), static_cast<f32>(eye.y), static_cast<f32>(eye.z)});
            camera->setTarget({static_cast<f32>(target.x), static_cast<f32>(target.y), static_cast<f32>(target.z)});
        }
        scene::ISceneNode* dome = Sky->Root->getSceneNodeFromName("track_skybox");
        // Moving the dome with the eye keeps it centred, so no drive along the track brings its
        // surface nearer.
        dome->setPosition(Cameras[0]->getPosition());
        Sky->animate(0.f);
        World->animate(0.f);
        Driver->beginScene();
        // Opaque magenta marks pixels that nothing was drawn on; the test looks for exactly this
        // colour.
        clear(SColor(255, 0, 255, 255));
        Sky->drawAll();
        // Only depth is cleared: the sky's colours stay, and the track covers them even where the
        // dome is nearer to the eye.
        Driver->clearBuffers(ECB_DEPTH);
        World->drawAll();
        Driver->endScene();
    }

    void shot(const char* name) {
        const char* folder = std::getenv("QX_TRACK_SHOTS");
        if (!folder || !*folder) return;
        std::vector<unsigned char> rgba;
        ASSERT_TRUE(Context->readPixels(rgba));
        std::vector<unsigned char> rows(rgba.size());
        const size_t stride = static_cast<size_t>(kShotWidth) * 4;
        // Rows are read back from the bottom up and a picture starts at the top, so row 0 is
        // filled from row 269.
        for (int y = 0; y < kShotHeight; ++y)
            std::memcpy(&rows[y * stride], &rgba[(kShotHeight - 1 - y) * stride], stride);
        auto image = qxtest::adopt(new video::CImage(video::EPF_R8G8B8A8, core::dimension2d<u32>(kShotWidth, kShotHeight),
                                                      rows.data(), true, false));
        auto writer = qxtest::adopt(video::createPNGWriter());
        io::CMemoryWriteFile file;
        ASSERT_TRUE(writer->writeImage(&file, image.get()));
        qxtest::writeFileBytes(std::string(folder) + "/" + name + ".png",
                               std::string(reinterpret_cast<const char*>(file.getData()), file.getSize()));
    }

    qxtools::track::TrackDescription Description;
    qxtools::track::TrackLayout Layout;
    qxtest::TempDir TrackDir;
    boost::intrusive_ptr<io::IFileSystem> Files;
    // Counted by hand, unlike the pointers around it: TearDown drops it.
    collada::CResFileManager* Manager = nullptr;
    boost::intrusive_ptr<scene::CSceneManager> Sky, World;
    boost::intrusive_ptr<collada::CRootSceneNode> Track, Extra;
    std::vector<scene::CCameraSceneNode*> Cameras;
};

// Accepts a mid-bright colour whose neighbouring channels lie close together: (90, 85, 80) passes,
// while (120, 160, 220) fails because red and green are 40 apart.
bool grey(const Pixel& p) {
    return std::abs(p[0] - p[1]) < 24 && std::abs(p[1] - p[2]) < 30 && p[1] > 30 && p[1] < 200;
}

} // namespace

TEST_F(TrackDrawGL, StartLineViewShowsRoadBelowAndSkyAbove) {
    // The eye stands 2200 units before the end of the lap and the target 900 past its start, so
    // the view runs across the start line.
    const Vec3 eye = Layout.surfacePoint(Layout.Length - 2200.0, 0.0) + Vec3{0, 260, 0};
    const Vec3 target = Layout.surfacePoint(900.0, 0.0) + Vec3{0, 120, 0};
    view(eye, target);
    shot("start");
    const Pixel road = pixel(kShotWidth / 2, kShotHeight - 12);
    EXPECT_TRUE(grey(road)) << road[0] << " " << road[1] << " " << road[2];
    const Pixel sky = pixel(kShotWidth / 2, 6);
    // The clear colour has equal red and blue, so it cannot pass for sky here either.
    EXPECT_GT(sky[2], sky[0]) << "sky " << sky[0] << " " << sky[1] << " " << sky[2];
    EXPECT_NE(sky, (Pixel{255, 0, 255, 255}));
    // nothing the clear colour shows through
    for (int x = 0; x < kShotWidth; x += 16)
        for (int y = 0; y < kShotHeight; y += 16) ASSERT_NE(pixel(x, y), (Pixel{255, 0, 255, 255})) << x << "," << y;
    for (const auto& line : Log.lines()) EXPECT_LT(line.level, 3) << line.text << " " << line.hint;

    if (!std::getenv("QX_TRACK_SHOTS")) return;
    // The layout gives the lip as a point index; times the spacing it becomes a distance along the
    // road. Point 400 at a spacing of 50 would give 20000, with the eye at 16500.
    const double jump = Layout.JumpLip * Layout.Spacing;
    view(Layout.surfacePoint(jump - 3500, -300) + Vec3{0, 220, 0}, Layout.surfacePoint(jump + 800, 0) + Vec3{0, 150, 0});
    shot("jump");
    const double mouth = Layout.Shortcut.From * Layout.Spacing;
    view(Layout.surfacePoint(mouth - 2500, 0) + Vec3{0, 300, 0}, Layout.surfacePoint(mouth + 1500, 0) + Vec3{0, 100, 0});
    shot("shortcut");
    const double kill = Layout.KillzoneFrom * Layout.Spacing;
    view(Layout.surfacePoint(kill - 2500, 0) + Vec3{0, 300, 0}, Layout.surfacePoint(kill + 2000, 0) + Vec3{0, 100, 0});
    shot("killzone");
    view(Layout.Middle + Vec3{-Layout.Extent * 0.7, 30000, -Layout.Extent * 0.7}, Layout.Middle);
    shot("overview");
    // The offset of -1 keeps the view from being exactly vertical, where a look-at with an upright
    // up vector has no defined sideways axis.
    view(Layout.Middle + Vec3{0, Layout.Extent * 1.05, -1}, Layout.Middle);
    shot("top");
}

} // namespace track_draw_gl_test
