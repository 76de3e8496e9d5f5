// The 'daeg' particle node on the null driver: the emitter transfer, billboard orientation, track
// binding, the shared and replicated index buffers, the bounds of what one draw holds, the draw
// protocol with the driver, force linking and the node's life beside its scene root.
#include "zorvik/ps/ParticleNodeTestSupport.h"

#include "collada/CColladaFactory.h"
#include "collada/CSceneNode.h"
#include "collada/IParticleSceneNode.h"
#include "ps/PropertyTable.h"
#include "video/CMaterialRenderer.h"
#include "video/EShaderParameterTypes.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace particle_node_test {

using namespace pstest;
using namespace zorvik;

namespace {

using PsParticleNode = ParticleNodeFixture;

// A force that does nothing.
class CNoForce : public ps::IParticleForce {
public:
    // Left empty because the tests count attached forces and never look at their effect.
    void apply(ps::SParticle*, ps::SParticle*, ps::IParticleSystemCore&) override {}
};

// A force node (type 'daef') that counts the systems attached to it.
class CCountingForceNode : public collada::CSceneNode, public collada::IParticleForceNode {
public:
    u32 getType() const override { return collada::kForceSceneNodeType; }
    void attachColladaSystem(collada::IParticleSceneNode*) override { ++ColladaAttachments; }
    // Each call adds one new force, even for a system that already has one from this node. Two
    // references from the same emitter therefore give two forces.
    void attachPSSystem(collada::IParticleSceneNode* node) override {
        ++Attachments;
        auto* force = new CNoForce();
        force->OwnerKey = this;
        // The cast is unchecked, so only a CParticleSystemSceneNode may be attached here. The node
        // keeps no pointer to the force it hands over.
        static_cast<ps::CParticleSystemSceneNode*>(node)->getSystem()->addForce(force);
    }
    u32 Attachments = 0;
    // Stays 0 in these tests, which shows that linking takes the attachPSSystem path and not this
    // one.
    u32 ColladaAttachments = 0;
};

} // namespace

TEST_F(PsParticleNode, IsADaegNodeOfTheEmitterIdThatJoinsItsRootAndIsNotCloned) {
    const collada::SSceneEmitter record = billboardEmitter("Puff");
    ps::CParticleSystemSceneNode* node = makeNode(record);
    EXPECT_EQ(node->getType(), scene::makeSceneNodeType('d', 'a', 'e', 'g'));
    EXPECT_STREQ(node->getUID(), "Puff");
    EXPECT_EQ(node->getAutomaticCulling(), scene::EAC_FRUSTUM_BOX);
    // A caller that copies a scene gets null for a particle node and must be ready for it.
    EXPECT_EQ(node->clone(), nullptr);
    ASSERT_EQ(Root->getParticleNodes().size(), 1u);
    // The lookup ignores case: the id is \"Puff\".
    EXPECT_EQ(Root->findParticleNode("PUFF"), node);
    EXPECT_EQ(node->getMaterialCount(), 1u);
    EXPECT_TRUE(node->getMaterial(0));
    // An index past the last material gives null instead of reading outside the list.
    EXPECT_FALSE(node->getMaterial(1));
}

TEST_F(PsParticleNode, TransfersTheEmitterRecordByName) {
    collada::SSceneEmitter record = billboardEmitter("Calm");
    record.EmitterType = 5;
    // Values other than the default 2, so a shape that was copied by mistake would show in the
    // properties.
    record.Shape[0] = 7.f, record.Shape[1] = 8.f, record.Shape[2] = 9.f;
    record.SpeedScaleOverLife = 1;
    // Must not arrive: it would appear as a Constant of 3 below.
    record.SpeedScale = 3.f;
    record.SpinAxisType = 2;
    record.TextureSubDiviseH = 4;
    record.TextureSubDiviseV = 2;
    record.Kind = collada::ESEK_BILLBOARD;
    // Set on a billboard record on purpose, to show that it is left behind.
    record.MeshSettings.AlignUpToVelocity = 1;
    ps::CParticleSystemSceneNode* node = makeNode(record);

    // Type 5 has no shape: the model's defaults stay.
    EXPECT_EQ(*static_cast<s32*>(node->getProperty("EmitterType")), 5);
    // getProperty returns an untyped pointer to the model's own field, so the cast has to name the
    // field's exact type.
    for (const char* name : {"RadiusLength", "Width", "Height"})
        EXPECT_EQ(*static_cast<f32*>(node->getProperty(name)), 2.f) << name;
    // The constant is not written while the scale follows the particle's life, and without a
    // track named after the emitter the particles do not move.
    const auto* speedScale = static_cast<ps::SScale*>(node->getProperty("SpeedScale"));
    EXPECT_EQ(speedScale->Constant, 0.f);
    EXPECT_EQ(speedScale->Track, nullptr);
    // The record has this field but no model offers it under that name, so the lookup gives null.
    EXPECT_EQ(node->getProperty("SpinAxisType"), nullptr);
    // Mesh settings reach mesh systems only.
    EXPECT_EQ(*static_cast<s32*>(node->getProperty("AlignUpToVelocity")), 0);
    EXPECT_EQ(*static_cast<s32*>(node->getProperty("TextureSubDiviseH")), 4);
    EXPECT_EQ(*static_cast<s32*>(node->getProperty("TextureSubDiviseV")), 2);

    node->onAnimate(100);
    // The loops below would pass on an empty list, so there must be particles first.
    ASSERT_GT(node->getParticleCount(), 0u);
    std::vector<core::vector3df> born;
    for (const ps::SParticle& p : node->getSystem()->Particles) born.push_back(p.Position);
    node->onAnimate(100);
    for (size_t i = 0; i < born.size(); ++i) EXPECT_EQ(node->getSystem()->Particles[i].Position, born[i]);
    // A 4 x 2 flip-book: frames a quarter wide and half high.
    for (const ps::SParticle& p : node->getSystem()->Particles) {
        // Widths are compared and not positions, because particles may show different frames. 1 /
        // 4 and 1 / 2 hold for each of them.
        EXPECT_FLOAT_EQ(p.UVRect[2] - p.UVRect[0], 0.25f);
        EXPECT_FLOAT_EQ(p.UVRect[3] - p.UVRect[1], 0.5f);
    }
}

TEST_F(PsParticleNode, TransfersShapesByEmitterType) {
    const struct {
        s32 Type;
        f32 Radius, Width, Height;
    } cases[] = {{0, 7.f, 8.f, 9.f}, {1, 7.f, 2.f, 2.f}, {2, 7.f, 2.f, 8.f}};
    for (const auto& c : cases) {
        collada::SSceneEmitter record = billboardEmitter();
        record.EmitterType = c.Type;
        record.Shape[0] = 7.f, record.Shape[1] = 8.f, record.Shape[2] = 9.f;
        // The node is given the record by pointer, so this copy has to live until the node has
        // been dropped.
        collada::SSceneEmitter* kept = new collada::SSceneEmitter(record);
        auto* node = new ps::CParticleSystemSceneNode(Database, kept, nullptr, nullptr);
        node->init(Driver, true);
        EXPECT_EQ(*static_cast<f32*>(node->getProperty("RadiusLength")), c.Radius) << c.Type;
        EXPECT_EQ(*static_cast<f32*>(node->getProperty("Width")), c.Width) << c.Type;
        EXPECT_EQ(*static_cast<f32*>(node->getProperty("Height")), c.Height) << c.Type;
        // Dropped before the record is deleted. The node has no parent here, so no scene root
        // holds on to it.
        node->drop();
        delete kept;
    }
}

TEST_F(PsParticleNode, MeshSystemsTakeTheMeshSettings) {
    collada::SSceneEmitter record = billboardEmitter();
    record.Kind = collada::ESEK_MESH;
    record.MeshSettings.AlignUpToVelocity = 1;
    // 3 must come through as 3: the value is copied, not reduced to 0 or 1.
    record.MeshSettings.KeepAlignUpToVelocity = 3;
    record.MeshSettings.UpVector[0] = 0.f, record.MeshSettings.UpVector[1] = 0.f, record.MeshSettings.UpVector[2] = 1.f;
    ps::CParticleSystemSceneNode* node = makeNode(record);
    EXPECT_FALSE(node->isBillboard());
    // Billboards report 0x60003 in the sharing test further down; a mesh system lacks the 0x40000
    // bit.
    EXPECT_EQ(node->getAttributeMask(), 0x20003u);
    EXPECT_EQ(*static_cast<s32*>(node->getProperty("AlignUpToVelocity")), 1);
    EXPECT_EQ(*static_cast<s32*>(node->getProperty("KeepAlignUpToVelocity")), 3);
    EXPECT_EQ(*static_cast<core::vector3df*>(node->getProperty("UpVector")), core::vector3df(0.f, 0.f, 1.f));
}

TEST_F(PsParticleNode, PropertiesWrittenByNameActFromTheNextUpdate) {
    collada::SSceneEmitter record = billboardEmitter("Puff", 50);
    ps::CParticleSystemSceneNode* slow = makeNode(record);
    // Both nodes use one record and are animated in step. The slow one is never changed and shows
    // what would have happened without the writes.
    ps::CParticleSystemSceneNode* fast = makeNode(record);
    slow->onAnimate(200);
    fast->onAnimate(200);
    // The comparison after the writes means something only if both start from the same count.
    ASSERT_EQ(slow->getParticleCount(), fast->getParticleCount());
    const u32 before = fast->getParticleCount();
    // How the race cars steer their effects.
    *static_cast<f32*>(fast->getProperty("BirthRate")) = 0.f;
    EXPECT_TRUE(fast->getSystem()->setProperty("Direction", core::vector3df(1.f, 0.f, 0.f)));
    slow->onAnimate(300);
    fast->onAnimate(300);
    EXPECT_EQ(fast->getParticleCount(), before);
    EXPECT_GT(slow->getParticleCount(), before);
    // The value's type has to fit the property, hence 100.f and not 100, while MaxParticles below
    // takes an integer.
    EXPECT_EQ(fast->getSystem()->setProperty("BirthRate", 100.f), true);
    fast->onAnimate(400);
    ASSERT_GT(fast->getParticleCount(), before);
    // The newest particles fly along the new direction.
    bool sideways = false;
    // Particles born before the change keep their old direction, so one that flies sideways is
    // enough.
    for (const ps::SParticle& p : fast->getSystem()->Particles) sideways |= p.Direction.X > 0.9f;
    EXPECT_TRUE(sideways);

    // A lower cap cuts the live count at the next emission.
    fast->onAnimate(1000);
    // Without more than 10 particles at this point, the check after lowering the cap would prove
    // nothing.
    ASSERT_GT(fast->getParticleCount(), 10u);
    EXPECT_TRUE(fast->getSystem()->setProperty("MaxParticles", 10));
    fast->onAnimate(1100);
    EXPECT_LE(fast->getParticleCount(), 10u);
}

TEST_F(PsParticleNode, BillboardOrientationModesWriteTheCore) {
    const struct {
        // The first five columns of a row are the settings, the rest is what the core must hold
        // afterwards.
        u8 Has, Mode, NodeSpace, HasRight, HasUp;
        bool Align, FixedRight, FixedUp, AxesInNode;
        core::vector3df Right, Up;
    } cases[] = {
        {0, 1, 0, 1, 1, false, false, false, false, {0.5f, 0.f, 0.f}, {0.f, 0.5f, 0.f}},
        {1, 0, 0, 0, 0, true, false, true, false, {0.5f, 0.f, 0.f}, {0.f, 0.5f, 0.f}},
        {1, 1, 1, 1, 0, false, false, true, false, {0.5f, 0.f, 0.f}, {0.f, 0.f, 0.5f}},
        {1, 2, 1, 1, 0, false, true, false, true, {0.f, 0.5f, 0.f}, {0.f, 0.5f, 0.f}},
        {1, 2, 0, 1, 1, false, true, true, false, {0.f, 0.5f, 0.f}, {0.f, 0.f, 0.5f}},
        {1, 7, 1, 1, 1, false, false, false, false, {0.5f, 0.f, 0.f}, {0.f, 0.5f, 0.f}},
    };
    // Rows with Has 0 or the unknown mode 7 change nothing. Mode 0 aligns to velocity and fixes
    // up. Mode 1 fixes up and takes the up axis even with HasUp 0, and it ignores the node space
    // flag. Mode 2 takes only the axes whose flag is set and passes the node space flag on.
    for (const auto& c : cases) {
        collada::SSceneEmitterBillboard settings;
        settings.HasOrientation = c.Has;
        settings.OrientationMode = c.Mode;
        settings.AxesInNodeSpace = c.NodeSpace;
        settings.HasRightAxis = c.HasRight;
        settings.HasUpAxis = c.HasUp;
        // Lengths 4 and 3 show that an axis is normalized and then halved: both arrive with length
        // 0.5, half the side of a unit quad.
        settings.RightAxis[0] = 0.f, settings.RightAxis[1] = 4.f, settings.RightAxis[2] = 0.f;
        settings.UpAxis[0] = 0.f, settings.UpAxis[1] = 0.f, settings.UpAxis[2] = 3.f;
        // A new core for each row, so that flags set by one mode cannot show up in the next.
        ps::CBillboardParticleSystem core;
        ps::applyBillboardOrientation(core, settings);
        SCOPED_TRACE(testing::Message() << "mode " << int(c.Mode) << " has " << int(c.Has));
        EXPECT_EQ(core.AlignToVelocity, c.Align);
        EXPECT_EQ(core.FixedRightAxis, c.FixedRight);
        EXPECT_EQ(core.FixedUpAxis, c.FixedUp);
        EXPECT_EQ(core.AxesInNodeSpace, c.AxesInNode);
        EXPECT_EQ(core.HalfRightAxis, c.Right);
        EXPECT_EQ(core.HalfUpAxis, c.Up);
    }
}

TEST_F(PsParticleNode, BindsTheTracksOfItsMaterialsAndEmitterId) {
    const struct {
        const char* Material;
        // Index of the expected colour channel in the file (-1 none).
        s32 Colour;
        // Whether the material is expected to bring a texture transform track.
        bool Texture;
    } cases[] = {{"ByParameter", 1, true}, {"ByColour", 4, false}, {"ByFallback", 5, false}, {"Bare", -1, false}};
    for (const auto& c : cases) {
        const collada::SSceneEmitter record = billboardEmitter("Puff");
        ps::CParticleSystemSceneNode* node = makeNode(record, c.Material);
        SCOPED_TRACE(c.Material);
        // The property is itself a pointer, so getProperty yields the address of that pointer and
        // one more dereference gives the channel.
        const auto* colour = *static_cast<const collada::SAnimationChannel**>(node->getProperty("DiffuseColorTrack"));
        // Addresses are compared: the node has to refer to the database's own channel, not to an
        // equal copy. The index is cast only when it is not -1.
        EXPECT_EQ(colour, c.Colour < 0 ? nullptr : Database.getAnimationChannel(static_cast<u32>(c.Colour)));
        EXPECT_EQ(node->HasTextureTransformTrack, c.Texture);
        const auto* texture = *static_cast<const collada::SAnimationChannel**>(node->getProperty("TextureTransformTrack"));
        EXPECT_EQ(texture != nullptr, c.Texture);
        // The property is the smart pointer itself, not the raw material behind it, hence the cast
        // to a pointer to intrusive_ptr.
        EXPECT_EQ(*static_cast<boost::intrusive_ptr<video::CMaterial>*>(node->getProperty("RenderMaterial")),
                  node->getMaterial(0));
    }
    // The diffuse-colour parameter of material 0's renderer.
    const collada::SSceneEmitter record = billboardEmitter("Puff");
    ps::CParticleSystemSceneNode* tinted = makeNode(record, "ByParameter");
    EXPECT_EQ(tinted->DiffuseColorParamId,
              tinted->getMaterial(0)->getRenderer()->getParameterIDBySemantic(video::ESPT_DIFFUSE_COLOR));
    // 0xFFFF stands for no such parameter. Without this line the check above would also pass if
    // both sides had found nothing.
    EXPECT_NE(tinted->DiffuseColorParamId, 0xFFFFu);
    EXPECT_EQ(makeNode(record, "Bare")->DiffuseColorParamId, 0xFFFFu);

    // Scale tracks by the emitter id: present for "Puff", absent for "Other".
    ps::CParticleSystemSceneNode* puff = makeNode(record);
    // Tracks are found by the emitter id plus a fixed ending. Size and speed have \"particle\" in
    // theirs, spin and random motion do not.
    EXPECT_EQ(*static_cast<const collada::SAnimationChannel**>(puff->getProperty("SizeScaleTrack")),
              Database.findAnimationChannel("Puff_particle_size_scale"));
    EXPECT_EQ(static_cast<ps::SScale*>(puff->getProperty("SpeedScale"))->Track,
              Database.findAnimationChannel("Puff_particle_speed_scale"));
    EXPECT_EQ(static_cast<ps::SScale*>(puff->getProperty("SpinScale"))->Track,
              Database.findAnimationChannel("Puff_spin_scale"));
    EXPECT_EQ(static_cast<ps::SScale*>(puff->getProperty("MotionRandomScale"))->Track,
              Database.findAnimationChannel("Puff_motion_random_scale"));
    // Uses the same material as the node before it, so the missing tracks come from the id alone.
    const collada::SSceneEmitter other = billboardEmitter("Other");
    ps::CParticleSystemSceneNode* node = makeNode(other);
    EXPECT_EQ(*static_cast<const collada::SAnimationChannel**>(node->getProperty("SizeScaleTrack")), nullptr);
    EXPECT_EQ(static_cast<ps::SScale*>(node->getProperty("SpeedScale"))->Track, nullptr);
}

TEST_F(PsParticleNode, BillboardsShareTheQuadAndTheLargestIndexBuffer) {
    // Small, large, medium: the second node must enlarge the shared buffer and the third must not
    // shrink it.
    const collada::SSceneEmitter a = billboardEmitter("A", 50), b = billboardEmitter("B", 200),
                                 c = billboardEmitter("C", 100);
    ps::CParticleSystemSceneNode* first = makeNode(a);
    makeNode(b);
    ps::CParticleSystemSceneNode* third = makeNode(c);
    EXPECT_EQ(ps::SSharedBuffers::SharedIndexCapacity, 200u);
    ASSERT_TRUE(ps::SSharedBuffers::SharedIndexBuffer);
    // 200 quads of 6 indices make 1200, at 2 bytes each.
    ASSERT_EQ(ps::SSharedBuffers::SharedIndexBuffer->getSize(), 1200u * 2);
    // The first, second and last copies are looked at. With 4 vertices a quad, copy 199 starts at
    // vertex 796.
    expectQuadIndexCopies(*ps::SSharedBuffers::SharedIndexBuffer, {0u, 1u, 199u});
    // This node was made while the buffer was still sized for 50, and it shares the same quad all
    // the same.
    EXPECT_EQ(first->RenderMesh, ps::SSharedBuffers::SharedQuad);
    EXPECT_EQ(third->RenderMesh, ps::SSharedBuffers::SharedQuad);
    EXPECT_EQ(third->getAttributeMask(), 0x60003u);
    // The quad: four vertices with the corner coordinates, six indices.
    const video::CVertexStreams& quad = *ps::SSharedBuffers::SharedQuad->getVertexStreams();
    EXPECT_EQ(quad.getVertexCount(), 4u);
    EXPECT_EQ(ps::SSharedBuffers::SharedQuad->getPrimitiveStream().ElementCount, 6u);

    // The nodes made so far are still alive. Releasing clears the shared pointers and the capacity
    // together, so the next node builds everything anew.
    ps::releaseSharedBuffers();
    EXPECT_FALSE(ps::SSharedBuffers::SharedQuad);
    EXPECT_FALSE(ps::SSharedBuffers::SharedIndexBuffer);
    EXPECT_EQ(ps::SSharedBuffers::SharedIndexCapacity, 0u);
    makeNode(c);
    EXPECT_TRUE(ps::SSharedBuffers::SharedQuad);
    EXPECT_TRUE(ps::SSharedBuffers::SharedIndexBuffer);
    // 100 and not 200: the capacity starts again from the needs of the node just made.
    EXPECT_EQ(ps::SSharedBuffers::SharedIndexCapacity, 100u);
}

TEST_F(PsParticleNode, MeshNodesReplicateTheMeshIndices) {
    collada::SSceneEmitter record = billboardEmitter("Chips", 10);
    record.Kind = collada::ESEK_MESH;
    // Counts towards the size: room is needed for the highest cap the variation allows, 10 + 2 =
    // 12 particles.
    record.MaxParticlesVariation = 2;
    auto* node = new ps::CParticleSystemSceneNode(Database, &record, nullptr, Root.get());
    node->init(Driver, false);
    const boost::intrusive_ptr<scene::IMeshBuffer> mesh = boxMesh(Driver, 1);
    ASSERT_TRUE(mesh);
    // The replicated indices depend on the mesh, so they are read only after this call.
    node->setRenderMesh(mesh);
    EXPECT_EQ(node->RenderMesh, mesh);
    // A reference to the node's own smart pointer, so it must not be used once the node has been
    // dropped.
    const auto& out = *static_cast<boost::intrusive_ptr<video::IBuffer>*>(node->getProperty("OutIndexBuffer"));
    ASSERT_TRUE(out);
    // 12 copies of the mesh's 12 indices make 144, at 2 bytes each.
    ASSERT_EQ(out->getSize(), 144u * 2);
    const u16* indices = static_cast<const u16*>(out->getData());
    const u16* first = static_cast<const u16*>(mesh->getPrimitiveStream().IndexBuffer->getData());
    // Index 36 is where the fourth copy starts (3 * 12). Its values are those of the first copy
    // moved on by three times the mesh's 8 vertices, 24.
    for (u32 i = 0; i < 12; ++i) EXPECT_EQ(indices[36 + i], first[i] + 24) << i;
    node->drop();
}

TEST_F(PsParticleNode, BoundingBoxesAreTheWorldBoxAndItLessTheTranslation) {
    const collada::SSceneEmitter record = billboardEmitter();
    ps::CParticleSystemSceneNode* node = makeNode(record);
    node->setPosition(core::vector3df(10.f, 0.f, 0.f));
    // setPosition changes the relative position only. The translation taken off the box comes from
    // the absolute transform, which this call brings up to date.
    node->updateAbsolutePosition();
    const core::aabbox3df world(9.f, -1.f, -1.f, 11.f, 1.f, 1.f);
    ASSERT_TRUE(node->getSystem()->setProperty("BBox", world));
    EXPECT_EQ(node->getTransformedBoundingBox().MinEdge, world.MinEdge);
    // The particles live in world space, so the stored box is a world box. Taking off the
    // translation gives the local one: 9 - 10 = -1 and 11 - 10 = 1.
    EXPECT_EQ(node->getBoundingBox().MinEdge, core::vector3df(-1.f, -1.f, -1.f));
    EXPECT_EQ(node->getBoundingBox().MaxEdge, core::vector3df(1.f, 1.f, 1.f));
}

TEST_F(PsParticleNode, UnknownPropertyIsEnteredWithNull) {
    const collada::SSceneEmitter record = billboardEmitter();
    ps::CParticleSystemSceneNode* node = makeNode(record);
    const u32 before = node->getSystem()->Properties.size();
    // A lookup is not free of side effects: a name that no model stores is added to the table with
    // a null value, so each new misspelt name makes it grow by one.
    EXPECT_EQ(node->getProperty("NoModelStoresThis"), nullptr);
    EXPECT_EQ(node->getSystem()->Properties.size(), before + 1);
    // Entries are keyed by the hash of the name, not by its text.
    EXPECT_EQ(node->getSystem()->Properties.entries().count(ps::hashPropertyName("NoModelStoresThis")), 1u);
}

TEST_F(PsParticleNode, FactoryMakesTheNodeByKind) {
    collada::SSceneNodeRecord nodeRecord;
    collada::SSceneEmitter record = billboardEmitter("B");
    record.Material = 0;
    record.Billboard.HasOrientation = 1;
    // Mode 1 fixes the up axis, which is how the test sees that the factory applied the billboard
    // settings.
    record.Billboard.OrientationMode = 1;
    // Three records made from one emitter that differ in kind; the last has a kind the factory
    // does not know.
    const auto [billboard, mesh, unknown] = recordsByKind(record);
    collada::CColladaFactory* factory = collada::CColladaFactory::getDefault();

    auto* b = static_cast<ps::CParticleSystemSceneNode*>(
        factory->createParticleSystemSceneNode(Database, Driver, nodeRecord, billboard, Root.get()));
    ASSERT_TRUE(b->getSystem());
    EXPECT_TRUE(b->isBillboard());
    EXPECT_TRUE(b->getSystem()->FixedUpAxis);
    EXPECT_EQ(b->getMaterialCount(), 1u);

    auto* m = static_cast<ps::CParticleSystemSceneNode*>(
        factory->createParticleSystemSceneNode(Database, Driver, nodeRecord, mesh, Root.get()));
    ASSERT_TRUE(m->getSystem());
    EXPECT_FALSE(m->isBillboard());
    // The factory also sets the mesh, so unlike a node made by hand this one needs no
    // setRenderMesh call.
    ASSERT_TRUE(m->RenderMesh);
    EXPECT_EQ(m->RenderMesh->getVertexStreams()->getVertexCount(), 24u);
    // The scene's one material of that record.
    EXPECT_EQ(m->getMaterial(0), b->getMaterial(0));

    auto* u = static_cast<ps::CParticleSystemSceneNode*>(
        factory->createParticleSystemSceneNode(Database, Driver, nodeRecord, unknown, Root.get()));
    // An unknown kind still gives a node, but one without a system. Every call below has to cope
    // with that null instead of following it.
    EXPECT_EQ(u->getSystem(), nullptr);
    u->bindAnimationTracks();
    u->onAnimate(500);
    EXPECT_EQ(u->getParticleCount(), 0u);
    // \"BirthRate\" is a known name elsewhere; here there is no system to look it up in.
    EXPECT_EQ(u->getProperty("BirthRate"), nullptr);
    EXPECT_TRUE(u->onRegisterSceneNode());
    u->render(nullptr);
    EXPECT_EQ(Root->getParticleNodes().size(), 3u);
    // The caller owns one reference to each node the factory returns. The root's particle list
    // holds none, so it is empty once these are gone.
    for (auto* n : {b, m, u}) n->drop();
    EXPECT_TRUE(Root->getParticleNodes().empty());
}

TEST_F(PsParticleNode, DrawsBetweenTheDriversDynamicGeometryBeginAndEnd) {
    // false makes the smart pointer take over the reference from construction instead of adding
    // one, which would keep the driver alive for good.
    boost::intrusive_ptr<CRecordingDriver> driver(new CRecordingDriver(), false);
    const collada::SSceneEmitter record = billboardEmitter("Puff", 50);
    ps::CParticleSystemSceneNode* node = makeNode(record, "Bare", driver.get());
    makeScene(driver.get());

    // No particles: neither registered nor drawn.
    Smgr->animate(0.f);
    Smgr->drawAll();
    EXPECT_TRUE(driver->Calls.empty());

    node->onAnimate(300);
    const u32 count = node->getParticleCount();
    ASSERT_EQ(count, 30u);
    node->render(nullptr);
    // 30 particles make 30 * 4 = 120 vertices and 30 * 6 = 180 indices. 60003 is the billboard
    // attribute mask in hex, and the 4 is the driver's answer to begin.
    const std::vector<std::string> expected = {"begin 120 60003 -> 4", "draw 180 120", "end 60003"};
    EXPECT_EQ(driver->Calls, expected);
    EXPECT_EQ(driver->LastStreams->getVertexCount(), 120u);
    EXPECT_EQ(driver->LastDraw.IndexType, video::EIT_16BIT);
    EXPECT_EQ(driver->LastDraw.PrimitiveType, video::EPT_TRIANGLES);

    // Any answer but 4 draws nothing.
    for (u32 answer : {8u, 1u, 5u}) {
        // The log keeps growing from call to call, so it is emptied to count this render alone.
        driver->Calls.clear();
        driver->Answer = answer;
        node->render(nullptr);
        // A single entry also means that no end follows: end is called only after a begin that was
        // answered with 4.
        ASSERT_EQ(driver->Calls.size(), 1u) << answer;
        // rfind with position 0 finds the word only at the very start, so this reads as starts
        // with \"begin\".
        EXPECT_EQ(driver->Calls[0].rfind("begin", 0), 0u);
    }
}

TEST_F(PsParticleNode, UncappedSystemsDrawAtMost16384QuadsAndWriteNothingBeyond) {
    boost::intrusive_ptr<CRecordingDriver> driver(new CRecordingDriver(), false);
    // A maximum of 0 means no cap.
    collada::SSceneEmitter record = billboardEmitter("Puff", 0);
    record.BirthRate = 40000.f;
    // Much longer than the 500 ms animated, so no particle dies and 40000 * 0.5 = 20000 are alive.
    record.Life = 10.f;
    ps::CParticleSystemSceneNode* node = makeNode(record, "Bare", driver.get());
    makeScene(driver.get());
    node->onAnimate(500);
    ASSERT_EQ(node->getParticleCount(), 20000u);
    node->render(nullptr);
    ASSERT_EQ(driver->Calls.size(), 3u);
    // 16384 quads have 65536 vertices, numbered 0 to 65535, the most a 16-bit index can reach. One
    // more quad would wrap round to the first vertices.
    EXPECT_EQ(driver->Calls[0], "begin 65536 60003 -> 4");
    EXPECT_EQ(driver->Calls[1], "draw 98304 65536");
    // The shared index buffer is limited in the same way, although the record itself names no
    // maximum.
    EXPECT_EQ(ps::SSharedBuffers::SharedIndexCapacity, 16384u);
    // The nearest particles are the ones drawn: the last of the sorted array.
    const video::SVertexStream* position = driver->LastStreams->getStream(video::EVA_POSITION);
    // The array is sorted from far to near, so the 20000 - 16384 = 3616 particles left out are
    // those at its front.
    const ps::SParticle& nearest = node->getSystem()->Particles.back();
    // Steps over 16383 quads of 4 vertices to the first corner of the last quad drawn. The offset
    // is counted in bytes, hence the u8 pointer, and element 2 is z.
    const f32* last = reinterpret_cast<const f32*>(static_cast<const u8*>(position->Buffer->getData()) +
                                                   static_cast<size_t>(16383) * 4 * position->Stride);
    EXPECT_NEAR(last[2], nearest.Position.Z, 1e-4f);
}

TEST_F(PsParticleNode, CallerMemoryIsFilledOnlyAsFarAsItIsLongAndNeverFreed) {
    boost::intrusive_ptr<CRecordingDriver> driver(new CRecordingDriver(), false);
    const collada::SSceneEmitter record = billboardEmitter("Puff", 50);
    ps::CParticleSystemSceneNode* node = makeNode(record, "Bare", driver.get());
    makeScene(driver.get());
    node->onAnimate(300);
    ASSERT_EQ(node->getParticleCount(), 30u);
    // 36 bytes a vertex, four a quad: room for 10 quads and a half.
    const u32 bytes = 36 * 4 * 10 + 70;
    // 16 bytes more than the system is told about, all set to a known pattern, so a write past the
    // end can be seen.
    std::vector<u8> memory(bytes + 16, 0xAB);
    node->getSystem()->setRenderBuffer(memory.data(), bytes);
    // Handing over a buffer also switches off the system's own allocation.
    EXPECT_EQ(*static_cast<s32*>(node->getProperty("AllocateBuffer")), 0);
    node->render(nullptr);
    ASSERT_EQ(driver->Calls.size(), 3u);
    // 1510 / 144 = 10.5, cut to 10 whole quads: 60 indices and 40 vertices, although 30 particles
    // are alive.
    EXPECT_EQ(driver->Calls[1], "draw 60 40");
    for (u32 i = bytes; i < memory.size(); ++i) ASSERT_EQ(memory[i], 0xAB) << i;
    // A null pointer is refused and the buffer set before stays in place, so this is no way to
    // take it back.
    node->getSystem()->setRenderBuffer(nullptr, 4);
    EXPECT_EQ(*static_cast<void**>(node->getProperty("RenderBuffer")), memory.data());
    // The node goes before the memory; the memory stays the test's.
    Nodes.clear();
    Root->removeAll();
}

TEST_F(PsParticleNode, LeavesItsRootsListAndOutlivesItsRoot) {
    const collada::SSceneEmitter record = billboardEmitter();
    // Destroyed before the root: the list forgets it.
    auto* early = new ps::CParticleSystemSceneNode(Database, &record, nullptr, Root.get());
    ASSERT_EQ(Root->getParticleNodes().size(), 1u);
    early->drop();
    EXPECT_TRUE(Root->getParticleNodes().empty());

    // Destroyed after the root: nothing of the root is touched (the test keeps the reference of
    // its construction; the root holds the other).
    auto* late = new ps::CParticleSystemSceneNode(Database, &record, nullptr, Root.get());
    late->init(Driver, true);
    // Adds the root's reference to the one from construction, so the node survives when the root
    // lets go of its children.
    Root->addChild(late);
    Root = nullptr;
    // Animating has to work without the root, and the drop after it must not try to leave a list
    // that no longer exists.
    late->onAnimate(100);
    late->drop();
}

TEST_F(PsParticleNode, LinksTheForceNodesItsReferencesName) {
    auto* force = new CCountingForceNode();
    addForceHolder(Root.get(), "Gravity", force);
    // A node with a matching id whose only child is an ordinary scene node, so the reference is
    // found but offers no force.
    auto* plain = new collada::CSceneNode();
    plain->Source.Uid = "Empty";
    Root->addChild(plain);
    // The root took its own reference in addChild, so the one from new can go and plain stays
    // usable below.
    plain->drop();
    plain->addChild(new collada::CSceneNode());
    // Same for the child: its parent now holds it.
    plain->getChildren().front()->drop();

    collada::SSceneEmitter record = billboardEmitter();
    // Two spellings of the force node's id, one node without a force and one id that does not
    // exist.
    record.Forces = {"#gRAVITY", "#Empty", "#Missing", "#gravity"};
    ps::CParticleSystemSceneNode* node = makeNode(record);
    // Runs after the force nodes have joined the root, since they are looked up by id beneath it.
    node->linkForces(Root.get());
    // The prefix is skipped and case ignored: two references reach the force node; a node
    // without force children and an unknown id attach nothing.
    EXPECT_EQ(force->Attachments, 2u);
    EXPECT_EQ(force->ColladaAttachments, 0u);
    // One slot for each reference, including the two that found nothing.
    EXPECT_EQ(node->ForceSlots.size(), 4u);
    // Each of the two attachments added its own force, so the system holds 2 although only one
    // force node exists.
    EXPECT_EQ(dynamic_cast<ps::CForceModel*>(node->getSystem())->getForceCount(), 2);
}

}  // namespace particle_node_test
