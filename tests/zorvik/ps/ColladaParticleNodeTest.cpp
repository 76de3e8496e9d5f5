// The 'daep' particle node on the null driver: the emitter transfer by direction kind, spin axis
// type and emitter type, the shared quad and index buffer of its own family, mesh index copies,
// track binding, registration, the draw protocol, what one draw holds when the count outgrows the
// buffers, boxes, the factory by kind and force linking.
#include "zorvik/ps/ParticleNodeTestSupport.h"

#include "collada/CColladaFactory.h"
#include "collada/CSceneNode.h"
#include "collada/ParticleSystemSharedBuffers.h"
#include "ps/ColladaParticleSystemSceneNode.h"
#include "scene/ENodePass.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace collada_particle_node_test {

using namespace pstest;
using namespace zorvik;
namespace cps = zorvik::collada::particle_system;
using SharedBuffers = cps::SSharedBuffers;

namespace {

// A Collada-family billboard record: no emitter shape, steady births, long lives.
collada::SSceneEmitter colladaEmitter(const char* id = "Spark", s32 maxParticles = 50) {
    // Tests that need an emitter shape replace type 5 with their own. The rate is in births per
    // second, so a node animated to 300 ms holds 30 particles, and a life of 10 s keeps deaths out
    // of the counts.
    collada::SSceneEmitter e;
    e.Id = id;
    e.Family = collada::ESEF_COLLADA;
    e.EmitterType = 5;
    e.BirthRate = 100.f;
    e.MaxParticles = maxParticles;
    e.Life = 10.f;
    e.Speed = 1.f;
    e.Collada.TargetSize = 0.5f;
    // Kind 1 reads the direction from the first three values, so setting the second one sends
    // particles along +y.
    e.Collada.DirectionKind = 1;
    e.Collada.DirectionValues[1] = 1.f;
    return e;
}

// A force that does nothing, over the Collada record.
class CNoForce : public cps::IParticleForce {
public:
    void apply(cps::SParticle*, cps::SParticle*, cps::IParticleSystemCore&) override {}
};

// A force node (type 'daef') that counts the systems attached to it and gives Collada systems a
// force.
class CCountingForceNode : public collada::CSceneNode, public collada::IParticleForceNode {
public:
    u32 getType() const override { return collada::kForceSceneNodeType; }
    void attachColladaSystem(collada::IParticleSceneNode* node) override {
        ++ColladaAttachments;
        auto* force = new CNoForce();
        // The force is keyed by the node that made it. The cast below relies on linkForces passing
        // a node of this family, which is the one type these tests link.
        force->OwnerKey = this;
        static_cast<cps::CParticleSystemSceneNode*>(node)->getSystem()->addForce(force);
    }
    void attachPSSystem(collada::IParticleSceneNode*) override { ++Attachments; }
    // The two counters tell which of the two attach calls the linking chose.
    u32 Attachments = 0;
    u32 ColladaAttachments = 0;
};

// Shared ground for the tests below: makeNode builds a node from a record and value reads back
// what reached its system. Pointers from makeNode are borrowed; the references are held in
// ColladaNodes until the test ends.
class ColladaParticleNode : public ParticleNodeFixture {
protected:
    void TearDown() override {
        // Nodes hold references to the shared buffers, so they go first. The shared buffers are
        // statics and have to be released as well, or the index capacity reached in one test would
        // show up in the next.
        ColladaNodes.clear();
        cps::releaseSharedBuffers();
        ParticleNodeFixture::TearDown();
    }

    // A node of the record under the root (the record must outlive it), initialised for its kind,
    // with the material and its tracks bound (which resets the system).
    cps::CParticleSystemSceneNode* makeNode(const collada::SSceneEmitter& record, const char* materialName = "Bare",
                                            video::IVideoDriver* driver = nullptr) {
        return addNode(record, materialName, driver, ColladaNodes);
    }

    // The property comes back as an untyped address, so T must be the property's real type;
    // nothing here checks it. An unknown name fails the test but yields T(), which lets the
    // remaining expectations run.
    template <class T>
    T value(cps::CParticleSystemSceneNode* node, const char* name) {
        const void* at = node->getProperty(name);
        EXPECT_TRUE(at) << name;
        return at ? *static_cast<const T*>(at) : T();
    }

    std::vector<boost::intrusive_ptr<cps::CParticleSystemSceneNode>> ColladaNodes;
};

} // namespace

TEST_F(ColladaParticleNode, IsADaepNodeOfTheEmitterIdWithItsOwnSystem) {
    const collada::SSceneEmitter record = colladaEmitter("Spark");
    cps::CParticleSystemSceneNode* node = makeNode(record);
    // The four characters of 'daep' with the first in the lowest byte: 0x64, 0x61, 0x65, 0x70.
    EXPECT_EQ(node->getType(), 0x70656164u);
    EXPECT_STREQ(node->getUID(), "Spark");
    EXPECT_EQ(node->getAutomaticCulling(), scene::EAC_FRUSTUM_BOX);
    EXPECT_EQ(node->clone(), nullptr);
    // The id is looked up in lower case on purpose: the search has to ignore case.
    EXPECT_EQ(Root->findParticleNode("spark"), node);
    ASSERT_TRUE(node->getSystem());
    EXPECT_TRUE(dynamic_cast<cps::CBillboardParticleSystem*>(node->getSystem()));
    EXPECT_EQ(node->getAttributeMask(), 0x60003u);
    // Properties of the other family are not this system's.
    EXPECT_EQ(node->getProperty("MotionRandom"), nullptr);
    EXPECT_EQ(node->getProperty("TextureSubDiviseH"), nullptr);
}

TEST_F(ColladaParticleNode, TransfersDirectionsByKindAndTheSpinAxisOnlyForTypeOne) {
    const struct {
        s32 DirectionKind;
        s32 SpinAxisType;
        core::vector3df Direction;
        f32 DirectionVariation;
        core::vector3df SpinAxis;
        f32 SpinAxisVariation;
    } cases[] = {
        // Kind 0 clears the direction; kind 1 takes x, y, z and the fourth value; kind 2 only the
        // second value; other kinds write neither (the defaults stay).
        {0, 1, {0.f, 0.f, 0.f}, 0.f, {1.f, 2.f, 3.f}, 0.4f},
        {1, 2, {1.f, 2.f, 3.f}, 0.4f, {0.f, 0.f, 0.f}, 0.f},
        {2, 0, {0.f, 0.f, 0.f}, 2.f, {0.f, 0.f, 0.f}, 0.f},
        {7, 1, {0.f, 0.f, 0.f}, 0.f, {1.f, 2.f, 3.f}, 0.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.DirectionKind << " " << c.SpinAxisType);
        collada::SSceneEmitter record = colladaEmitter();
        record.Collada.DirectionKind = c.DirectionKind;
        // Both arrays get the same four different numbers, so an expected value shows which
        // element was taken. With kind 2 the variation is 2, the second element, and the direction
        // stays at zero.
        const f32 values[4] = {1.f, 2.f, 3.f, 0.4f};
        std::copy(values, values + 4, record.Collada.DirectionValues);
        std::copy(values, values + 4, record.Collada.SpinAxisValues);
        record.Collada.SpinAxisType = c.SpinAxisType;
        cps::CParticleSystemSceneNode* node = makeNode(record);
        EXPECT_EQ(value<core::vector3df>(node, "Direction"), c.Direction);
        EXPECT_EQ(value<f32>(node, "DirectionVariation"), c.DirectionVariation);
        EXPECT_EQ(value<core::vector3df>(node, "SpinAxis"), c.SpinAxis);
        EXPECT_EQ(value<f32>(node, "SpinAxisVariation"), c.SpinAxisVariation);
        // The type itself is transferred even when its axis values are not, as in the rows with
        // types 2 and 0.
        EXPECT_EQ(value<s32>(node, "SpinAxisType"), c.SpinAxisType);
    }
}

TEST_F(ColladaParticleNode, TransfersTheScalarValuesAndShapesByEmitterType) {
    collada::SSceneEmitter record = colladaEmitter();
    // Three different numbers show which shape value lands in which property.
    record.Shape[0] = 7.f, record.Shape[1] = 8.f, record.Shape[2] = 9.f;
    record.LifeVariation = 0.5f;
    record.SpeedVariation = 0.25f;
    record.SpinTime = 2.f, record.SpinVariation = 0.1f, record.SpinPhase = 0.3f, record.SpinPhaseVariation = 0.2f;
    collada::SSceneColladaEmitter& c = record.Collada;
    c.TargetSize = 3.f, c.SizeVariation = 0.2f, c.SizeGrowthTime = 0.4f, c.SizeFadeTime = 0.6f;
    c.AnimOffset = 0.1f, c.AnimOffsetVariation = 0.2f, c.AnimKeyMappingType = 1, c.AnimLength = 2.f;
    c.AnimLengthVariation = 0.3f, c.AnimScaleMultiplierVariation = 0.7f;
    // Type 0 takes radius, width and height from the three shape values. Type 1 takes the radius
    // alone. Type 2 takes the radius and puts the second value, 8, into the height, leaving the
    // width at its default of 2. Type -1 takes none of them, so the three defaults of 2 remain.
    const struct {
        s32 Type;
        f32 Radius, Width, Height;
    } shapes[] = {{0, 7.f, 8.f, 9.f}, {1, 7.f, 2.f, 2.f}, {2, 7.f, 2.f, 8.f}, {-1, 2.f, 2.f, 2.f}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.Type);
        record.EmitterType = shape.Type;
        cps::CParticleSystemSceneNode* node = makeNode(record);
        EXPECT_EQ(value<s32>(node, "EmitterType"), shape.Type);
        EXPECT_EQ(value<f32>(node, "RadiusLength"), shape.Radius);
        EXPECT_EQ(value<f32>(node, "Width"), shape.Width);
        EXPECT_EQ(value<f32>(node, "Height"), shape.Height);
    }
    // The scalar values were the same for the four nodes, so the last one stands for them.
    cps::CParticleSystemSceneNode* node = ColladaNodes.back().get();
    const struct {
        const char* Name;
        f32 Value;
    } floats[] = {{"BirthRate", 100.f},     {"Life", 10.f},          {"LifeVariation", 0.5f},
                  {"TargetSize", 3.f},      {"SizeVariation", 0.2f}, {"SizeGrowthTime", 0.4f},
                  {"SizeFadeTime", 0.6f},   {"Speed", 1.f},          {"SpeedVariation", 0.25f},
                  {"AnimOffset", 0.1f},     {"AnimOffsetVariation", 0.2f}, {"AnimLength", 2.f},
                  {"AnimLengthVariation", 0.3f}, {"AnimScaleMultiplierVariation", 0.7f}, {"SpinTime", 2.f},
                  {"SpinVariation", 0.1f},  {"SpinPhase", 0.3f},     {"SpinPhaseVariation", 0.2f}};
    // Exact comparison is right here because the values are passed on without arithmetic.
    for (const auto& f : floats) EXPECT_EQ(value<f32>(node, f.Name), f.Value) << f.Name;
    EXPECT_EQ(value<s32>(node, "MaxParticles"), 50);
    EXPECT_EQ(value<s32>(node, "AnimKeyMappingType"), 1);
    // A multiplier of 0 in the file stands for 1; others are taken as they are.
    EXPECT_EQ(value<f32>(node, "AnimScaleMultiplier"), 1.f);
    record.Collada.AnimScaleMultiplier = 2.5f;
    EXPECT_EQ(value<f32>(makeNode(record), "AnimScaleMultiplier"), 2.5f);
}

TEST_F(ColladaParticleNode, BillboardsShareAQuadAndIndexBufferOfTheirOwnFamily) {
    // The sizes go up and then down: the third node needs 20 quads but must keep using the buffer
    // already grown to 50.
    const collada::SSceneEmitter a = colladaEmitter("A", 10), b = colladaEmitter("B", 50), c = colladaEmitter("C", 20);
    makeNode(a);
    makeNode(b);
    cps::CParticleSystemSceneNode* third = makeNode(c);
    EXPECT_EQ(SharedBuffers::SharedIndexCapacity, 50u);
    ASSERT_TRUE(SharedBuffers::SharedIndexBuffer);
    // 50 quads of 6 indices make 300, at 2 bytes an index.
    ASSERT_EQ(SharedBuffers::SharedIndexBuffer->getSize(), 300u * 2);
    // Checks the first two copies for the step between quads and copy 49 for the end of the
    // buffer.
    expectQuadIndexCopies(*SharedBuffers::SharedIndexBuffer, {0u, 1u, 49u});
    EXPECT_EQ(third->RenderMesh, SharedBuffers::SharedQuad);
    EXPECT_EQ(value<boost::intrusive_ptr<video::IBuffer>>(third, "OutIndexBuffer"), SharedBuffers::SharedIndexBuffer);
    const video::CVertexStreams& quad = *SharedBuffers::SharedQuad->getVertexStreams();
    EXPECT_EQ(quad.getVertexCount(), 4u);
    EXPECT_EQ(quad.getAttributeMask(), 0x60003u);
    // Apart from the other family's buffers.
    EXPECT_FALSE(ps::SSharedBuffers::SharedIndexBuffer);
    EXPECT_NE(SharedBuffers::SharedQuad.get(), ps::SSharedBuffers::SharedQuad.get());

    // The three nodes are still alive and may keep their own references; what must be cleared are
    // the statics. The next node then starts from nothing and gets room for its own 20 quads, or
    // 120 indices, not the earlier 50.
    cps::releaseSharedBuffers();
    EXPECT_FALSE(SharedBuffers::SharedQuad);
    EXPECT_FALSE(SharedBuffers::SharedIndexBuffer);
    EXPECT_EQ(SharedBuffers::SharedIndexCapacity, 0u);
    makeNode(c);
    EXPECT_TRUE(SharedBuffers::SharedQuad);
    ASSERT_TRUE(SharedBuffers::SharedIndexBuffer);
    EXPECT_EQ(SharedBuffers::SharedIndexCapacity, 20u);
    EXPECT_EQ(SharedBuffers::SharedIndexBuffer->getSize(), 120u * 2);
}

TEST_F(ColladaParticleNode, MeshNodesReplicateTheIndicesBelowIndex65536) {
    const struct {
        s32 Max;
        // A box has 24 vertices, and 65536 / 24 rounds down to 2730 copies. The last of them ends
        // at index 65519; one more would reach 65543, which a 16-bit index cannot hold.
        u32 Copies;
    } cases[] = {{10, 10}, {16384, 65536 / 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Max);
        collada::SSceneEmitter record = colladaEmitter("Shards", c.Max);
        record.Kind = collada::ESEK_MESH;
        cps::CParticleSystemSceneNode* node = makeNode(record);
        EXPECT_FALSE(node->isBillboard());
        // Differs from the billboard mask 0x60003 by the bit 0x40000, so the two kinds ask for
        // different vertex data.
        EXPECT_EQ(node->getAttributeMask(), 0x20003u);
        ASSERT_TRUE(node->RenderMesh);
        const auto out = value<boost::intrusive_ptr<video::IBuffer>>(node, "OutIndexBuffer");
        ASSERT_TRUE(out);
        ASSERT_EQ(out->getSize(), c.Copies * 36 * 2);
        const u16* indices = static_cast<const u16*>(out->getData());
        const u16* first = static_cast<const u16*>(node->RenderMesh->getPrimitiveStream().IndexBuffer->getData());
        // The last copy has the largest offset, so it is where a 16-bit overflow would show. For
        // 2730 copies its indices are the box's own plus 2729 * 24 = 65496.
        const u32 last = c.Copies - 1;
        for (u32 i = 0; i < 36; ++i) EXPECT_EQ(indices[last * 36 + i], first[i] + last * 24) << i;
    }
}

TEST_F(ColladaParticleNode, BindsTheColourTrackOfItsMaterialAndHoldsItWhiteWhenDrawing) {
    boost::intrusive_ptr<CRecordingDriver> driver(new CRecordingDriver(), false);
    const collada::SSceneEmitter record = colladaEmitter();
    cps::CParticleSystemSceneNode* node = makeNode(record, "ByParameter", driver.get());
    EXPECT_TRUE(node->getSystem()->hasDiffuseColorTrack());
    // The node must have found the very channel the database returns for this material and
    // parameter, not a copy of it.
    EXPECT_EQ(value<const collada::SAnimationChannel*>(node, "DiffuseColorTrack"),
              Database.findAnimationChannelByParameter("ByParameter", collada::EATT_MATERIAL_PARAMETER, "DiffuseColor"));
    EXPECT_TRUE(node->HasTextureTransformTrack);
    // The id is used to write and read the material below, so the test stops here if the parameter
    // was not found.
    ASSERT_NE(node->DiffuseColorParamId, 0xFFFF);
    EXPECT_EQ(value<boost::intrusive_ptr<video::CMaterial>>(node, "RenderMaterial"), node->getMaterial(0));
    makeScene(driver.get());
    node->onAnimate(200);
    ASSERT_GT(node->getParticleCount(), 0u);
    // The track's red reaches the particles, and the material's colour stays white.
    for (const cps::SParticle& p : node->getSystem()->Particles) EXPECT_EQ(p.Color, 0xFF0000FFu);
    // The material is first given a colour other than white, so that white afterwards can only
    // come from render. The track's colour already travels with the particles.
    ASSERT_TRUE(node->getMaterial(0)->setParameterCvt(node->DiffuseColorParamId, 0, video::SColor(255, 0, 0, 40)));
    node->render(nullptr);
    video::SColorf colour;
    ASSERT_TRUE(node->getMaterial(0)->getParameter(node->DiffuseColorParamId, 0, colour));
    EXPECT_EQ(colour.r, 1.f);
    EXPECT_EQ(colour.g, 1.f);
    EXPECT_EQ(colour.b, 1.f);
    EXPECT_EQ(colour.a, 1.f);

    // Without tracks the particles stay white.
    cps::CParticleSystemSceneNode* bare = makeNode(colladaEmitter("Bare"), "Bare", driver.get());
    EXPECT_FALSE(bare->getSystem()->hasDiffuseColorTrack());
    bare->onAnimate(200);
    for (const cps::SParticle& p : bare->getSystem()->Particles) EXPECT_EQ(p.Color, 0xFFFFFFFFu);
}

TEST_F(ColladaParticleNode, RegistersWhileItHoldsParticlesAndDrawsBetweenBeginAndEnd) {
    boost::intrusive_ptr<CRecordingDriver> driver(new CRecordingDriver(), false);
    const collada::SSceneEmitter record = colladaEmitter("Spark", 50);
    cps::CParticleSystemSceneNode* node = makeNode(record, "Bare", driver.get());
    makeScene(driver.get());
    Smgr->animate(0.f);
    Smgr->drawAll();
    // At time 0 nothing has been born, so the node must stay out of the draw list and the driver
    // must see no call at all.
    EXPECT_TRUE(driver->Calls.empty());

    node->onAnimate(300);
    ASSERT_EQ(node->getParticleCount(), 30u);
    Smgr->drawAll();
    // 30 particles give 30 * 4 = 120 vertices and 30 * 6 = 180 indices. The attribute mask is
    // printed in hexadecimal. The order matters: the draw has to fall between begin and end.
    const std::vector<std::string> expected = {"begin 120 60003 -> 4", "draw 180 120", "end 60003"};
    EXPECT_EQ(driver->Calls, expected);
    EXPECT_EQ(driver->LastDraw.IndexType, video::EIT_16BIT);
    EXPECT_EQ(driver->LastDraw.PrimitiveType, video::EPT_TRIANGLES);
    // Every billboard vertex of the frame carries the same normal and the quad's corner.
    const video::SVertexStream* normal = driver->LastStreams->getStream(video::EVA_NORMAL);
    const video::SVertexStream* uv = driver->LastStreams->getStream(video::EVA_TEXCOORD0);
    // Both normals and texture coordinates are read through this one pointer, which relies on the
    // two streams being interleaved in the same buffer.
    const u8* data = static_cast<const u8*>(normal->Buffer->getData());
    f32 first[3];
    std::memcpy(first, data + normal->Offset, sizeof(first));
    // Corner order within a quad; v % 4 picks the corner because vertices are written particle by
    // particle.
    const f32 corners[4][2] = {{0.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}};
    for (u32 v = 0; v < 120; ++v) {
        f32 n[3], t[2];
        std::memcpy(n, data + v * normal->Stride + normal->Offset, sizeof(n));
        std::memcpy(t, data + v * uv->Stride + uv->Offset, sizeof(t));
        // Compared bit for bit, since the normal is the same for the whole frame and not worked
        // out per particle.
        ASSERT_EQ(std::memcmp(n, first, sizeof(n)), 0) << v;
        EXPECT_EQ(t[0], corners[v % 4][0]) << v;
        EXPECT_EQ(t[1], corners[v % 4][1]) << v;
    }
    // The camera at (0, 0, -10) looks down +z: the normals point back at it.
    EXPECT_NEAR(first[2], -1.f, 1e-5f);

    // A time that runs backwards restarts the system.
    node->onAnimate(100);
    // 100 ms at 100 births a second gives 10. Without the restart the 30 earlier particles would
    // still be there.
    EXPECT_EQ(node->getParticleCount(), 10u);
}

TEST_F(ColladaParticleNode, CountsBeyondTheBuffersDrawWhatTheyHoldAndWriteNothingBeyond) {
    boost::intrusive_ptr<CRecordingDriver> driver(new CRecordingDriver(), false);
    // No cap: 20,000 live quads, of which one draw holds 16,384.
    collada::SSceneEmitter uncapped = colladaEmitter("Uncapped", 0);
    // 40000 births a second for 0.5 s give the 20,000 particles. A maximum of 0 means no cap, so
    // what limits the draw is the 16-bit index: 65536 / 4 = 16384 quads.
    uncapped.BirthRate = 40000.f;
    cps::CParticleSystemSceneNode* node = makeNode(uncapped, "Bare", driver.get());
    makeScene(driver.get());
    node->onAnimate(500);
    ASSERT_EQ(node->getParticleCount(), 20000u);
    node->render(nullptr);
    ASSERT_EQ(driver->Calls.size(), 3u);
    EXPECT_EQ(driver->Calls[0], "begin 65536 60003 -> 4");
    // 16384 quads of 6 indices are 98304.
    EXPECT_EQ(driver->Calls[1], "draw 98304 65536");
    EXPECT_EQ(SharedBuffers::SharedIndexCapacity, 16384u);
    // The nearest particles are drawn: the last of the sorted array.
    const video::SVertexStream* position = driver->LastStreams->getStream(video::EVA_POSITION);
    // The array runs from far to near, so when some must be left out it is the front that is
    // skipped, and the last quad written belongs to the last particle.
    const cps::SParticle& nearest = node->getSystem()->Particles.back();
    // Points at the first vertex of quad 16383, the last one the draw holds, which is vertex
    // 65532.
    const f32* last = reinterpret_cast<const f32*>(static_cast<const u8*>(position->Buffer->getData()) +
                                                   static_cast<size_t>(16383) * 4 * position->Stride);
    // That corner lies half the target size of 0.5 above the particle's centre, hence 0.25.
    EXPECT_NEAR(last[1] - nearest.Position.Y, 0.25f, 1e-4f);

    // A cap raised by name after the reset: the buffers sized for 10 grow with the count.
    driver->Calls.clear();
    collada::SSceneEmitter raised = colladaEmitter("Raised", 10);
    cps::CParticleSystemSceneNode* grown = makeNode(raised, "Bare", driver.get());
    // makeNode has already reset the system for 10 particles, so this change reaches it late.
    // 10000 births a second for 0.4 s would be 4000, which the new cap cuts to 3000, or 18000
    // indices and 12000 vertices.
    ASSERT_TRUE(grown->getSystem()->setProperty("MaxParticles", 3000));
    grown->getSystem()->setProperty("BirthRate", 10000.f);
    grown->onAnimate(400);
    ASSERT_EQ(grown->getParticleCount(), 3000u);
    grown->render(nullptr);
    ASSERT_EQ(driver->Calls.size(), 3u);
    EXPECT_EQ(driver->Calls[1], "draw 18000 12000");

    // Mesh copies: 24 vertices a box, so 2,730 copies below index 65,536.
    driver->Calls.clear();
    collada::SSceneEmitter boxes = colladaEmitter("Boxes", 0);
    boxes.Kind = collada::ESEK_MESH;
    boxes.BirthRate = 10000.f;
    cps::CParticleSystemSceneNode* mesh = makeNode(boxes, "Bare", driver.get());
    mesh->onAnimate(400);
    ASSERT_EQ(mesh->getParticleCount(), 4000u);
    mesh->render(nullptr);
    ASSERT_EQ(driver->Calls.size(), 3u);
    // Of the 4000 live boxes 2730 are drawn: 2730 * 24 = 65520 vertices and 2730 * 36 = 98280
    // indices.
    EXPECT_EQ(driver->Calls[0], "begin 65520 20003 -> 4");
    EXPECT_EQ(driver->Calls[1], "draw 98280 65520");
}

TEST_F(ColladaParticleNode, BoxesAreTheWorldBoxAndItLessTheNodesPosition) {
    const collada::SSceneEmitter record = colladaEmitter();
    cps::CParticleSystemSceneNode* node = makeNode(record);
    node->setPosition(core::vector3df(10.f, 0.f, 0.f));
    // No animation runs in this test, so the absolute position has to be brought up to date by
    // hand before the box can be taken relative to it.
    node->updateAbsolutePosition();
    // Less the node's x of 10, the edges 9 and 12 become -1 and 2, while y and z stay as they are.
    const core::aabbox3df world(9.f, -1.f, -1.f, 12.f, 1.f, 1.f);
    ASSERT_TRUE(node->getSystem()->setProperty("BBox", world));
    EXPECT_EQ(node->getTransformedBoundingBox().MaxEdge, world.MaxEdge);
    EXPECT_EQ(node->getBoundingBox().MinEdge, core::vector3df(-1.f, -1.f, -1.f));
    EXPECT_EQ(node->getBoundingBox().MaxEdge, core::vector3df(2.f, 1.f, 1.f));
}

TEST_F(ColladaParticleNode, ParticlesAreBornWhereTheNodeIsAndFlyAsItTurns) {
    collada::SSceneEmitter record = colladaEmitter("Jet", 10);
    record.EmitterType = 1;
    // A tiny radius keeps births close to the node. With at most 50 ms of flight at speed 1, a
    // particle is no further than about 0.01 + 0.05 from x = 5, inside the tolerance of 0.1.
    record.Shape[0] = 0.01f;
    cps::CParticleSystemSceneNode* node = makeNode(record);
    node->setPosition(core::vector3df(5.f, 0.f, 0.f));
    core::quaternion turn;
    turn.fromAngleAxis(1.5707964f, core::vector3df(0.f, 0.f, 1.f));
    node->setRotation(turn);
    // Position and rotation were set without an update, so this call has to refresh the transform
    // before it emits.
    node->onAnimate(50);
    ASSERT_EQ(node->getParticleCount(), 5u);
    // The expected direction is turned by the node's own transform, which keeps the test
    // independent of the sense in which the rotation runs.
    core::vector3df up(0.f, 1.f, 0.f);
    node->getAbsoluteTransformation().rotateVect(up);
    for (const cps::SParticle& p : node->getSystem()->Particles) {
        EXPECT_NEAR(p.Position.X, 5.f, 0.1f);
        EXPECT_NEAR(p.Velocity.X, up.X, 1e-5f);
        EXPECT_NEAR(p.Velocity.Y, up.Y, 1e-5f);
    }
}

TEST_F(ColladaParticleNode, FactoryMakesTheNodeByKindAndTheSceneByFamily) {
    collada::SSceneNodeRecord nodeRecord;
    collada::SSceneEmitter record = colladaEmitter("B");
    record.Material = 0;
    record.Billboard.HasOrientation = 1;
    record.Billboard.OrientationMode = 2;
    record.Billboard.HasRightAxis = 1;
    record.Billboard.AxesInNodeSpace = 1;
    // Three records that differ in kind: a billboard, a mesh and a kind the factory does not know.
    const auto [billboard, mesh, unknown] = recordsByKind(record);
    collada::CColladaFactory* factory = collada::CColladaFactory::getDefault();

    // The factory hands back a raw pointer with a reference the caller must drop, which happens at
    // the end of the test.
    auto* b = static_cast<cps::CParticleSystemSceneNode*>(
        factory->createColladaParticleSystemSceneNode(Database, Driver, nodeRecord, billboard, Root.get()));
    ASSERT_TRUE(b->getSystem());
    EXPECT_TRUE(b->isBillboard());
    EXPECT_TRUE(b->getSystem()->FixedRightAxis);
    // This family keeps its axes in world space.
    EXPECT_FALSE(b->getSystem()->AxesInNodeSpace);
    EXPECT_EQ(b->getMaterialCount(), 1u);

    auto* m = static_cast<cps::CParticleSystemSceneNode*>(
        factory->createColladaParticleSystemSceneNode(Database, Driver, nodeRecord, mesh, Root.get()));
    ASSERT_TRUE(m->getSystem());
    EXPECT_TRUE(dynamic_cast<cps::CMeshParticleSystem*>(m->getSystem()));
    ASSERT_TRUE(m->RenderMesh);
    EXPECT_EQ(m->RenderMesh->getVertexStreams()->getVertexCount(), 24u);

    // An unknown kind still yields a node, but one without a system. The calls below go through
    // its life from binding to drawing to check that each copes with the null system, with
    // registration still reporting true.
    auto* u = static_cast<cps::CParticleSystemSceneNode*>(
        factory->createColladaParticleSystemSceneNode(Database, Driver, nodeRecord, unknown, Root.get()));
    EXPECT_EQ(u->getSystem(), nullptr);
    u->bindAnimationTracks();
    u->onAnimate(500);
    EXPECT_EQ(u->getParticleCount(), 0u);
    EXPECT_TRUE(u->onRegisterSceneNode());
    u->render(nullptr);
    for (auto* n : {b, m, u}) n->drop();
    // Dropping the last references must also take the nodes off the root's list, or it would keep
    // dangling pointers.
    EXPECT_TRUE(Root->getParticleNodes().empty());
}

TEST_F(ColladaParticleNode, LinksTheForceNodesItsReferencesNameAsAColladaSystem) {
    auto* force = new CCountingForceNode();
    addForceHolder(Root.get(), "Gravity", force);

    collada::SSceneEmitter record = colladaEmitter();
    // The first reference differs from the node's name in case and must still match; the second
    // names nothing in the scene.
    record.Forces = {"#gravity", "#Missing"};
    cps::CParticleSystemSceneNode* node = makeNode(record);
    node->linkForces(Root.get());
    EXPECT_EQ(force->ColladaAttachments, 1u);
    EXPECT_EQ(force->Attachments, 0u);
    // A slot is kept for each reference, found or not, so there are two slots but one force in the
    // system.
    EXPECT_EQ(node->ForceSlots.size(), 2u);
    EXPECT_EQ(dynamic_cast<cps::CForceModel*>(node->getSystem())->getForceCount(), 1);
}

}  // namespace collada_particle_node_test
