// The sample content made by qxcontent from content/terrain, content/scenes and content/textures,
// read back through the engine from the built data folder and its file index.
#include "CEngineObjectFactory.h"
#include "FileIndexFormat.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "collada/CColladaDatabase.h"
#include "collada/CResFileManager.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneNodeAnimator.h"
#include "collada/ParticleSystemSharedBuffers.h"
#include "ps/CParticleSystemSceneNode.h"
#include "ps/CForceModel.h"
#include "ps/ColladaParticleModels.h"
#include "ps/ColladaParticleSystemSceneNode.h"
#include "ps/ForceSceneNodes.h"
#include "ps/ParticleSharedBuffers.h"
#include "scene/CBatchMesh.h"
#include "scene/CSceneManager.h"
#include "scene/CSceneNodeAnimatorFlyCircle.h"
#include "scene/CParticleSystemSceneNode.h"
#include "scene/CTerrainSceneNode.h"
#include "scene/IBillboardSceneNode.h"
#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "support/TestSupport.h"
#include "video/CImage.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialVertexAttributeMap.h"
#include "video/CNullDriver.h"
#include "video/CTextureManager.h"
#include "video/CVertexStreams.h"
#include "zorvikCleanup.h"

#include <cmath>
#include <cstring>

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <iterator>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace sample_content_test {

namespace {

using namespace zorvik;

using qxtest::adopt;

class SampleContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_startDir = std::filesystem::current_path();
        // The engine's process-wide state (material names, shared buffers) lives while a device
        // would: started here, torn down after each test, so no test leans on another's start.
        initCleanupCallbacks();
        io::IFileSystem* raw = nullptr;
        CEngineObjectFactory::getActive()->createFileSystem(raw);
        fs = adopt(raw);
        ASSERT_TRUE(fs);
        ASSERT_TRUE(fs->changeWorkingDirectoryTo((qxtest::binaryDir() + "/content/data").c_str()));
        ASSERT_TRUE(fs->loadFileIndex("file000000.dat", io::kDefaultFileIndexFormat.key, ""));
        driver = adopt(video::createNullDriver(nullptr, core::dimension2di(640, 480)));
        smgr = adopt(new scene::CSceneManager(driver.get(), fs.get()));
    }
    void TearDown() override {
        smgr = nullptr;
        driver = nullptr;
        fs = nullptr;
        runCleanupCallbacks();
        std::filesystem::current_path(m_startDir);
    }

    qxtest::RecordingLogger m_logger;
    std::filesystem::path m_startDir;
    boost::intrusive_ptr<io::IFileSystem> fs;
    boost::intrusive_ptr<video::CNullDriver> driver;
    boost::intrusive_ptr<scene::CSceneManager> smgr;
};

// Hills.json: base 12 with bumps of at most 3; the first hill (190 high) stands on pixel (20, 22).
TEST_F(SampleContentTest, HeightmapIsGreyImageOfTheDescribedHills) {
    auto file = adopt(fs->createAndOpenFile("Hills.png"));
    ASSERT_TRUE(file);
    // The header: 8-bit samples of colour type 0 (grey).
    u8 header[26] = {};
    ASSERT_EQ(file->read(header, sizeof(header)), static_cast<s32>(sizeof(header)));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header + 12), 4), "IHDR");
    EXPECT_EQ(header[24], 8);
    EXPECT_EQ(header[25], 0);
    ASSERT_TRUE(file->seek(0));
    auto image = adopt(driver->getTextureManager()->createImageFromFile(file.get()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getDimension().Width, 65u);
    EXPECT_EQ(image->getDimension().Height, 65u);
    const struct {
        u32 X, Z;
        u32 Low, High;
    } cases[] = {
        {20, 22, 200, 207}, // top of the high hill
        {64, 0, 9, 15},     // far corner: the base
        {0, 64, 9, 15},
        {46, 40, 127, 137}, // top of the second hill, the first one's foot adds a little
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Z));
        const video::SColor p = image->getPixel(c.X, c.Z);
        EXPECT_EQ(p.r, p.g);
        EXPECT_EQ(p.r, p.b);
        EXPECT_GE(p.r, c.Low);
        EXPECT_LE(p.r, c.High);
    }
}

TEST_F(SampleContentTest, XmlSceneLoadsEveryDescribedNode) {
    ASSERT_TRUE(smgr->loadScene("SampleWorld.xml"));
    scene::ISceneNode* root = smgr->getRootSceneNode();
    EXPECT_EQ(root->getChildren().size(), 5u);

    const struct {
        const char* Name;
        s32 Id;
        u32 Type;
        const char* Parent;
        core::vector3df Position;
    } nodes[] = {
        {"mainCamera", 1, scene::ESNT_CAMERA, "", {32.f, 220.f, -40.f}},
        {"sun", 2, scene::ESNT_LIGHT, "", {0.f, 400.f, 0.f}},
        {"orbit", 3, scene::ESNT_EMPTY, "", {32.f, 160.f, 32.f}},
        {"marker", 4, scene::ESNT_BILLBOARD, "orbit", {0.f, 0.f, 0.f}},
        {"hills", 5, scene::ESNT_TERRAIN, "", {0.f, 0.f, 0.f}},
        {"smoke", 6, scene::ESNT_PARTICLE_SYSTEM, "", {48.f, 140.f, 40.f}},
    };
    for (const auto& n : nodes) {
        SCOPED_TRACE(n.Name);
        scene::ISceneNode* node = smgr->getSceneNodeFromName(n.Name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getID(), n.Id);
        EXPECT_EQ(node->getType(), n.Type);
        ASSERT_NE(node->getParent(), nullptr);
        EXPECT_STREQ(node->getParent()->getName(), *n.Parent ? n.Parent : root->getName());
        EXPECT_TRUE(node->getPosition().equals(n.Position)) << node->getPosition().X << " " << node->getPosition().Y
                                                            << " " << node->getPosition().Z;
    }
}

TEST_F(SampleContentTest, XmlSceneKeepsTheFlyCircleAnimator) {
    ASSERT_TRUE(smgr->loadScene("SampleWorld.xml"));
    scene::ISceneNode* orbit = smgr->getSceneNodeFromName("orbit");
    ASSERT_NE(orbit, nullptr);
    ASSERT_EQ(orbit->getAnimators().size(), 1u);
    scene::ISceneNodeAnimator* animator = *orbit->getAnimators().begin();
    ASSERT_EQ(animator->getType(), scene::ESNAT_FLY_CIRCLE);
    auto* circle = static_cast<scene::CSceneNodeAnimatorFlyCircle*>(animator);
    EXPECT_FLOAT_EQ(circle->getRadius(), 24.f);
    EXPECT_FLOAT_EQ(circle->getSpeed(), 0.001f);
    EXPECT_TRUE(circle->getCenter().equals(core::vector3df(32.f, 160.f, 32.f)));
}

// The smoke's box emitter and its four affectors come back from the file with their values; the
// box is kept as its half sizes, centred on the node.
TEST_F(SampleContentTest, XmlSceneParticleSystemKeepsEmitterAndAffectors) {
    ASSERT_TRUE(smgr->loadScene("SampleWorld.xml"));
    auto* smoke = dynamic_cast<scene::CParticleSystemSceneNode*>(smgr->getSceneNodeFromName("smoke"));
    ASSERT_NE(smoke, nullptr);
    auto* box = dynamic_cast<scene::IBoxParticleEmitter*>(smoke->getEmitter());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getBox(), core::aabbox3df(-2.f, -0.5f, -2.f, 2.f, 0.5f, 2.f));
    EXPECT_EQ(box->getMinParticlesPerSecond(), 6u);
    EXPECT_EQ(box->getMaxParticlesPerSecond(), 18u);
    EXPECT_EQ(box->getMinLifeTime(), 800u);
    EXPECT_EQ(box->getMaxLifeTime(), 1600u);
    EXPECT_EQ(box->getMaxAngleDegrees(), 15);
    EXPECT_EQ(box->getMinStartColor(), video::SColor(0x60, 0x60, 0x60, 0xFF));
    EXPECT_EQ(box->getMaxStartColor(), video::SColor(0xE0, 0xE0, 0xE0, 0x80));
    std::vector<scene::EParticleAffectorType> kinds;
    for (scene::IParticleAffector* a : smoke->getAffectors()) kinds.push_back(a->getType());
    EXPECT_EQ(kinds, (std::vector<scene::EParticleAffectorType>{scene::EPAT_GRAVITY, scene::EPAT_FADE_OUT,
                                                                 scene::EPAT_SIZE, scene::EPAT_SPIN}));
    auto* size = dynamic_cast<scene::ISizeParticleAffector*>(*std::next(smoke->getAffectors().begin(), 2));
    ASSERT_NE(size, nullptr);
    EXPECT_FLOAT_EQ(size->getTargetSize(), 3.f);
    EXPECT_FLOAT_EQ(size->getGrowForTime(), 200.f);
}

// The terrain node opens Hills.png through the index; heights are the grey levels times the
// node's y scale (0.5), grid rows running against the image's x.
TEST_F(SampleContentTest, XmlSceneTerrainLoadsTheHeightmap) {
    ASSERT_TRUE(smgr->loadScene("SampleWorld.xml"));
    scene::ISceneNode* node = smgr->getSceneNodeFromName("hills");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->getType(), scene::ESNT_TERRAIN);
    auto* terrain = static_cast<scene::CTerrainSceneNode*>(node);
    EXPECT_EQ(terrain->getGridSize(), 65);
    EXPECT_TRUE(terrain->getScale().equals(core::vector3df(4.f, 0.5f, 4.f)));

    auto file = adopt(fs->createAndOpenFile("Hills.png"));
    ASSERT_TRUE(file);
    auto image = adopt(driver->getTextureManager()->createImageFromFile(file.get()));
    ASSERT_TRUE(image);
    const struct {
        u32 X, Z;
    } pixels[] = {{20, 22}, {46, 40}, {64, 0}, {5, 60}};
    for (const auto& p : pixels) {
        SCOPED_TRACE(std::to_string(p.X) + "," + std::to_string(p.Z));
        const f32 row = static_cast<f32>(64 - p.X), column = static_cast<f32>(p.Z);
        f32 height = -1.f;
        ASSERT_TRUE(terrain->getHeight(row * 4.f, column * 4.f, height));
        EXPECT_NEAR(height, 0.5f * image->getPixel(p.X, p.Z).r, 1e-3f);
    }
    f32 outside = 0.f;
    EXPECT_FALSE(terrain->getHeight(-10.f, 10.f, outside));
}

// ColouredQuads.json: three flat quads in the first batch, two in the second, one segment each;
// the batches' materials come from the archive's own scene file.
TEST_F(SampleContentTest, BatchArchiveGivesBackBatchesAndSegments) {
    auto file = adopt(fs->createAndOpenFile("ColouredQuads.batch"));
    ASSERT_TRUE(file);
    auto mesh = adopt(new scene::CBatchMesh());
    ASSERT_TRUE(mesh->loadArchive(file.get(), driver.get(), nullptr, nullptr));
    ASSERT_EQ(mesh->getBatchCount(), 2u);
    ASSERT_EQ(mesh->getSegmentCount(), 5u);
    EXPECT_EQ(mesh->getBatch(0).FirstSegment, 0u);
    EXPECT_EQ(mesh->getBatch(0).EndSegment, 3u);
    EXPECT_EQ(mesh->getBatch(1).FirstSegment, 3u);
    EXPECT_EQ(mesh->getBatch(1).EndSegment, 5u);
    const struct {
        const char* Material;
        const char* Effect;
    } materials[] = {{"Ground quads", "Unlit Non Textured"}, {"Glass quads", "Unlit Non Textured Blend"}};
    for (u32 b = 0; b < 2; ++b) {
        SCOPED_TRACE("batch " + std::to_string(b));
        const scene::CBatchMesh::SBatch& batch = mesh->getBatch(b);
        EXPECT_EQ(batch.MaterialIndex, b);
        ASSERT_TRUE(batch.Material && batch.Material->getRenderer());
        EXPECT_STREQ(batch.Material->getName().c_str(), materials[b].Material);
        EXPECT_STREQ(batch.Material->getRenderer()->getName(), materials[b].Effect);
        ASSERT_TRUE(batch.AttributeMap);
        const video::CVertexAttributeMap* map = batch.AttributeMap->get(0, 0).get();
        ASSERT_TRUE(map);
        // Positions and colours are the batch's one interleaved stream.
        EXPECT_EQ(map->getStreamIndex(video::EVA_POSITION), 0);
        EXPECT_EQ(map->getStreamIndex(video::EVA_COLOR0), 1);
    }

    const struct {
        u32 Batch;
        core::aabbox3df Box;
        u32 Color;
    } segments[] = {
        {0, {0.f, 0.f, 0.f, 4.f, 0.f, 4.f}, 0xFFD03020u},   {0, {6.f, 0.f, 0.f, 10.f, 0.f, 4.f}, 0xFF20A040u},
        {0, {12.f, 0.f, 0.f, 16.f, 0.f, 4.f}, 0xFF2040D0u}, {1, {0.f, 2.f, 8.f, 8.f, 2.f, 10.f}, 0xFFF0C010u},
        {1, {10.f, 2.f, 8.f, 16.f, 2.f, 14.f}, 0x80FFFFFFu},
    };
    for (u32 slot = 0; slot < 5; ++slot) {
        SCOPED_TRACE("segment " + std::to_string(slot));
        const scene::CBatchMesh::SSegment& s = *mesh->getSlot(slot);
        EXPECT_TRUE(s.isStatic());
        EXPECT_EQ(s.getIndexCount(), 6u);
        EXPECT_EQ(s.getVertexCount(), 4u);
        ASSERT_NE(s.Box, nullptr);
        EXPECT_TRUE(s.Box->MinEdge.equals(segments[slot].Box.MinEdge));
        EXPECT_TRUE(s.Box->MaxEdge.equals(segments[slot].Box.MaxEdge));

        const scene::CMeshBuffer* buffer = mesh->getBatch(segments[slot].Batch).MeshBuffer.get();
        ASSERT_NE(buffer, nullptr);
        const video::CVertexStreams& streams = *buffer->getVertexStreams();
        bool sawColor = false;
        for (u32 k = 0; k < streams.getStreamCount(); ++k) {
            const video::SVertexStream& stream = streams.getStreams()[k];
            if (stream.Attribute != video::EVA_COLOR0 || !stream.Buffer || !stream.Buffer->getData()) continue;
            for (u32 v = s.FirstVertex; v < s.EndVertex; ++v) {
                u32 color = 0;
                std::memcpy(&color,
                            static_cast<const u8*>(stream.Buffer->getData()) + stream.Offset + v * stream.Stride, 4);
                EXPECT_EQ(color, segments[slot].Color) << "vertex " << v;
            }
            sawColor = true;
        }
        EXPECT_TRUE(sawColor);
    }
}

} // namespace

// SampleParticles.bdae: billboard smoke on a 4 x 2 flip-book with a colour and a size track and a
// gravity, box debris falling onto a deflector, and spinning Collada-family sparks with a colour
// track drifting in a turbulent wind, built through the engine with their images from the
// particle-texture archive and run for three seconds while a clip drives the smoke's birth rate.
TEST_F(SampleContentTest, SampleParticlesRunThroughTheEngine) {
    ASSERT_TRUE(fs->addZipFileArchive("particleTextures.zip", true, true, 1));
    // Scene files and textures open through the file system, as a device's do.
    auto* files = new collada::CResFileManager(nullptr);
    files->setFileSystem(fs.get());
    driver->getTextureManager()->setFileSystem(fs.get());
    {
        collada::CColladaDatabase database("SampleParticles.bdae");
        ASSERT_TRUE(database.isValid());
        boost::intrusive_ptr<collada::CSceneNodeAnimator> animator;
        boost::intrusive_ptr<collada::CRootSceneNode> root = database.constructScene(driver.get(), &animator);
        ASSERT_TRUE(root && animator);
        auto* smoke = dynamic_cast<ps::CParticleSystemSceneNode*>(root->findParticleNode("Smoke"));
        auto* debris = dynamic_cast<ps::CParticleSystemSceneNode*>(root->findParticleNode("Debris"));
        auto* sparks = dynamic_cast<collada::particle_system::CParticleSystemSceneNode*>(root->findParticleNode("Sparks"));
        ASSERT_TRUE(smoke && debris && sparks);
        // The forces are linked: gravity on the smoke, gravity and the floor under the debris,
        // the wind on the sparks; gravity pulls down the node's z axis, the floor faces up.
        namespace cps = collada::particle_system;
        EXPECT_EQ(dynamic_cast<ps::CForceModel&>(*smoke->getSystem()).getForceCount(), 1);
        EXPECT_EQ(dynamic_cast<ps::CForceModel&>(*debris->getSystem()).getForceCount(), 2);
        EXPECT_EQ(dynamic_cast<cps::CForceModel&>(*sparks->getSystem()).getForceCount(), 1);
        auto* gravity = dynamic_cast<cps::CGravityForceSceneNode*>(root->getSceneNodeFromName("DebrisGravity"));
        auto* floor = dynamic_cast<cps::CDeflectorForceSceneNode*>(root->getSceneNodeFromName("DebrisFloor"));
        auto* wind = dynamic_cast<cps::CWindForceSceneNode*>(root->getSceneNodeFromName("SparkWind"));
        ASSERT_TRUE(gravity && floor && wind);
        EXPECT_NEAR(gravity->getAbsoluteTransformation()[9], -1.f, 1e-5f);
        EXPECT_NEAR(floor->getAbsoluteTransformation()[9], 1.f, 1e-5f);
        EXPECT_NEAR(floor->getAbsoluteTransformation()[13], -0.3f, 1e-5f);
        EXPECT_GT(wind->Params.Turbulence, 0.f);
        EXPECT_TRUE(sparks->isBillboard());
        EXPECT_TRUE(sparks->getSystem()->hasDiffuseColorTrack());
        EXPECT_TRUE(driver->getTextureManager()->getTexture("Spark.tga"));
        EXPECT_TRUE(smoke->isBillboard());
        EXPECT_FALSE(debris->isBillboard());
        EXPECT_EQ(*static_cast<s32*>(smoke->getProperty("TextureSubDiviseH")), 4);
        EXPECT_EQ(*static_cast<s32*>(smoke->getProperty("TextureSubDiviseV")), 2);
        EXPECT_TRUE(smoke->getSystem()->hasDiffuseColorTrack());
        EXPECT_TRUE(*static_cast<const collada::SAnimationChannel**>(smoke->getProperty("SizeScaleTrack")));
        // The atlas came out of the archive: 256 x 256 (square, as every driver takes it).
        boost::intrusive_ptr<video::ITexture> atlas = driver->getTextureManager()->getTexture("SmokeAtlas.tga");
        ASSERT_TRUE(atlas);
        EXPECT_EQ(atlas->getWidth(), 256u);
        EXPECT_EQ(atlas->getHeight(), 256u);

        smgr->getRootSceneNode()->addChild(root.get());
        // The clip takes the smoke's birth rate from 24 down to 6 at 1.5 s and back.
        const f32* birthRate = static_cast<const f32*>(smoke->getProperty("BirthRate"));
        bool fell = false;
        for (u32 t = 0; t <= 3000; t += 33) {
            root->onAnimate(t);
            if (t == 1485) {
                EXPECT_NEAR(*birthRate, 6.f + 18.f * 15.f / 1500.f, 1e-3f);
            }
            for (const ps::SParticle& p : debris->getSystem()->Particles) {
                fell |= p.Velocity.Y < -1.f;
                // Nothing passes through the middle of the floor.
                if (std::fabs(p.Position.X - 1.6f) < 0.8f && std::fabs(p.Position.Z) < 0.8f)
                    EXPECT_GT(p.Position.Y, -0.3f - 0.05f) << t;
            }
        }
        EXPECT_TRUE(fell) << "debris falls";
        EXPECT_GT(smoke->getParticleCount(), 20u);
        EXPECT_LE(smoke->getParticleCount(), 48u);
        EXPECT_GT(debris->getParticleCount(), 5u);
        EXPECT_LE(debris->getParticleCount(), 24u);
        // Frames of the flip-book and colours of the track reach the particles.
        bool lastFrame = false, faded = false;
        for (const ps::SParticle& p : smoke->getSystem()->Particles) {
            lastFrame |= p.UVRect[0] == 0.75f && p.UVRect[1] == 0.5f;
            faded |= (p.Color >> 24) < 0xFF;
        }
        EXPECT_TRUE(lastFrame);
        EXPECT_TRUE(faded);
        // The sparks turn, grow and fade in colour along their lives.
        EXPECT_GT(sparks->getParticleCount(), 10u);
        EXPECT_LE(sparks->getParticleCount(), 40u);
        bool turned = false, cooled = false;
        for (const collada::particle_system::SParticle& p : sparks->getSystem()->Particles) {
            turned |= std::fabs(p.SpinAngle) > 1.f;
            cooled |= (p.Color >> 24) < 0x80 && ((p.Color >> 8) & 0xFF) < 0x80;
        }
        EXPECT_TRUE(turned);
        EXPECT_TRUE(cooled);
        // Drawn on the null driver without complaint.
        smgr->drawAll();
        root->remove();
    }
    ps::releaseSharedBuffers();
    collada::particle_system::releaseSharedBuffers();
    files->drop();
    for (const auto& line : m_logger.lines()) EXPECT_LT(line.level, 3) << line.text << " " << line.hint;
}

}  // namespace sample_content_test
