// The classic particle node with its real emitters and affectors: what the create operations hand
// out, emitters and affectors rebuilt from saved attributes, emitters made again by a copy, and a
// short simulation with a point emitter and gravity.
#include "MeshTestSupport.h"

#include "CAttributes.h"
#include "os.h"
#include "scene/CAttractParticleAffector.h"
#include "scene/CBoxParticleEmitter.h"
#include "scene/CCylinderParticleEmitter.h"
#include "scene/CFadeOutParticleAffector.h"
#include "scene/CGravityParticleAffector.h"
#include "scene/CMeshParticleEmitter.h"
#include "scene/CParticleSystemSceneNode.h"
#include "scene/CPointParticleEmitter.h"
#include "scene/CRingParticleEmitter.h"
#include "scene/CRotateParticleAffector.h"
#include "scene/CSizeParticleAffector.h"
#include "scene/CSphereParticleEmitter.h"
#include "scene/CSpinParticleAffector.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace particle_system_node_attributes_test {

namespace {

using namespace meshtest;

// The channels differ within each colour and between the two, so a swapped minimum and maximum or
// a mixed-up channel fails a comparison.
const SColor Dark(10, 20, 30, 40);
const SColor Light(200, 210, 220, 230);

// The node starts with neither emitter nor affector, which the first test relies on when it checks
// that creating attaches nothing.
boost::intrusive_ptr<CParticleSystemSceneNode> makeNode() {
    return adopt(new CParticleSystemSceneNode(true, 7, core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 0.f),
                                              core::vector3df(1.f, 1.f, 1.f)));
}

// Attaches a created object and drops the creation reference.
void attach(CParticleSystemSceneNode& node, IParticleEmitter* emitter) {
    // The node has to take its own reference before the drop below; the created object has a count
    // of one, so dropping it first would destroy it. A second call replaces the earlier emitter,
    // and the loading test uses that to go from box to point to cylinder on one node.
    node.setEmitter(emitter);
    emitter->drop();
}
// Affectors add up in the order of the calls, unlike the emitter, and that order is the one the
// tests expect back after loading.
void attach(CParticleSystemSceneNode& node, IParticleAffector* affector) {
    node.addAffector(affector);
    affector->drop();
}

// Names in list order, so one comparison covers which kinds are present, how many and in what
// order, and a failure prints readable text.
std::vector<std::string> affectorKinds(const CParticleSystemSceneNode& node) {
    std::vector<std::string> kinds;
    for (IParticleAffector* a : node.getAffectors()) kinds.push_back(ParticleAffectorTypeNames[a->getType()]);
    return kinds;
}

// The false argument lets the pointer take over the creation reference instead of adding a second
// one, so the attributes are freed with the last pointer to them.
boost::intrusive_ptr<io::CAttributes> saved(const CParticleSystemSceneNode& node) {
    boost::intrusive_ptr<io::CAttributes> out(new io::CAttributes(), false);
    node.serializeAttributes(out.get());
    return out;
}

// Non-fatal checks, so one wrong value still lets the other two be reported. The callers that loop
// over kinds set a SCOPED_TRACE first, because the failure line reported here is the same for them
// all.
void expectCommon(const IParticleEmitter& e, u32 minRate, u32 maxRate, const core::vector3df& direction) {
    EXPECT_EQ(e.getMinParticlesPerSecond(), minRate);
    EXPECT_EQ(e.getMaxParticlesPerSecond(), maxRate);
    EXPECT_EQ(e.getDirection(), direction);
}

TEST(ParticleSystemNodeKinds, CreateOperationsHandOutUnattachedObjectsOfTheirKind) {
    initCleanupCallbacks();
    auto driver = makeNullDriver();
    // The mesh is needed by the mesh emitter alone; the other kinds are described by plain
    // numbers.
    auto mesh = CShapeMeshBuilder::buildCube(CShapeMeshBuilder::DefaultAttributeMask, driver.get(), 1.f);
    const auto node = makeNode();
    const core::vector3df up(0.f, 1.f, 0.f);
    const core::vector3df centre(1.f, 2.f, 3.f);

    // Raw pointers, each with the creation reference still to be dropped by the loop below. The
    // create calls share their last arguments: direction, lowest and highest rate, the two start
    // colours, shortest and longest life time, and the largest angle in degrees.
    const std::vector<std::pair<EParticleEmitterType, IParticleEmitter*>> emitters = {
        {EPET_POINT, node->createPointEmitter(up, 1, 2, Dark, Light, 10, 20, 5)},
        {EPET_BOX, node->createBoxEmitter({-1.f, -1.f, -1.f, 1.f, 1.f, 1.f}, up, 1, 2, Dark, Light, 10, 20, 5)},
        {EPET_CYLINDER, node->createCylinderEmitter(centre, 2.f, up, 3.f, true, up, 1, 2, Dark, Light, 10, 20, 5)},
        {EPET_MESH, node->createMeshEmitter(mesh.get(), true, up, 0.5f, 3, false, 1, 2, Dark, Light, 10, 20, 5)},
        {EPET_RING, node->createRingEmitter(centre, 2.f, 0.5f, up, 1, 2, Dark, Light, 10, 20, 5)},
        {EPET_SPHERE, node->createSphereEmitter(centre, 2.f, up, 1, 2, Dark, Light, 10, 20, 5)},
    };
    for (const auto& [kind, emitter] : emitters) {
        SCOPED_TRACE(ParticleEmitterTypeNames[kind]);
        // Fatal, because the following lines dereference the pointer.
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(emitter->getType(), kind);
        EXPECT_EQ(emitter->getReferenceCount(), 1) << "the caller owns the only reference";
        expectCommon(*emitter, 1, 2, up);
        EXPECT_EQ(emitter->getMinStartColor(), Dark);
        EXPECT_EQ(emitter->getMaxStartColor(), Light);
        // Gives back the single reference checked above, which destroys the emitter; the pointer
        // in the table must not be used afterwards.
        emitter->drop();
    }
    // The same ownership as for the emitters: the loop below drops what the node handed out.
    const std::vector<std::pair<EParticleAffectorType, IParticleAffector*>> affectors = {
        {EPAT_ATTRACT, node->createAttractAffector(centre, 2.f, true, true, false, true)},
        {EPAT_FADE_OUT, node->createFadeOutAffector(Dark, 300)},
        {EPAT_GRAVITY, node->createGravityAffector({0.f, -1.f, 0.f}, 500)},
        {EPAT_ROTATE, node->createRotateAffector({0.f, 90.f, 0.f}, centre)},
        {EPAT_SIZE, node->createSizeAffector(4.f, 10.f, 100, 200)},
        {EPAT_SPIN, node->createSpinAffector(800, 5.f)},
    };
    for (const auto& [kind, affector] : affectors) {
        SCOPED_TRACE(ParticleAffectorTypeNames[kind]);
        ASSERT_NE(affector, nullptr);
        EXPECT_EQ(affector->getType(), kind);
        EXPECT_EQ(affector->getReferenceCount(), 1);
        // A new affector works without a separate call to switch it on.
        EXPECT_TRUE(affector->getEnabled());
        affector->drop();
    }
    EXPECT_EQ(node->getEmitter(), nullptr) << "creating does not attach";
    EXPECT_TRUE(node->getAffectors().empty());
}

TEST(ParticleSystemNodeKinds, LoadingRebuildsBoxAndPointEmittersAndTheSavedAffectors) {
    const auto node = makeNode();
    const core::vector3df direction(0.f, 0.5f, 0.25f);
    // The box is off centre on purpose. Its extents are 15, 30 and 20, so the saved half sizes are
    // 7.5, 15 and 10, while its centre (-2.5, 15, 0) is not saved. That is why the loaded box
    // below runs from (-7.5, -15, -10) to (7.5, 15, 10).
    attach(*node, node->createBoxEmitter({-10.f, 0.f, -10.f, 5.f, 30.f, 10.f}, direction, 3, 40, Dark, Light, 700,
                                         900, 12));
    attach(*node, node->createGravityAffector({0.f, -2.f, 0.f}, 1500));
    attach(*node, node->createAttractAffector({1.f, 1.f, 1.f}, 3.f, true, true, true, true));
    attach(*node, node->createFadeOutAffector(Light, 250));
    attach(*node, node->createRotateAffector({0.f, 45.f, 0.f}, {0.f, 0.f, 0.f}));
    attach(*node, node->createSizeAffector(6.f, 20.f, 300, 400));
    attach(*node, node->createSpinAffector(1200, 30.f));

    const auto loaded = makeNode();
    // The temporary pointer returned by saved() lives until the end of this statement, so the
    // attributes stay valid for the whole call.
    loaded->deserializeAttributes(saved(*node).get());

    // The cast gives null both for a missing emitter and for one of another kind, so the assertion
    // below covers the two cases at once.
    auto* box = dynamic_cast<CBoxParticleEmitter*>(loaded->getEmitter());
    ASSERT_NE(box, nullptr);
    // The box comes back centred on the origin with the saved half sizes.
    EXPECT_EQ(box->getBox(), core::aabbox3df(-7.5f, -15.f, -10.f, 7.5f, 15.f, 10.f));
    expectCommon(*box, 3, 40, direction);
    EXPECT_EQ(box->getMinStartColor(), Dark);
    EXPECT_EQ(box->getMaxStartColor(), Light);
    EXPECT_EQ(box->getMinLifeTime(), 700u);
    EXPECT_EQ(box->getMaxLifeTime(), 900u);
    EXPECT_EQ(box->getMaxAngleDegrees(), 12);

    // Attract and Rotate save no values and are not rebuilt; the others keep theirs.
    EXPECT_EQ(affectorKinds(*loaded), (std::vector<std::string>{"Gravity", "FadeOut", "Size", "Spin"}));
    // The iterator moves on once per block, so the blocks must stay in the order Gravity, FadeOut,
    // Size, Spin, which is the order of attachment without Attract and Rotate.
    auto it = loaded->getAffectors().begin();
    auto* gravity = dynamic_cast<CGravityParticleAffector*>(*it++);
    ASSERT_NE(gravity, nullptr);
    EXPECT_EQ(gravity->getGravity(), core::vector3df(0.f, -2.f, 0.f));
    // The time goes in as the whole number 1500 and is read back as a float, as are the other
    // affector times below.
    EXPECT_FLOAT_EQ(gravity->getTimeForceLost(), 1500.f);
    auto* fade = dynamic_cast<CFadeOutParticleAffector*>(*it++);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->getTargetColor(), Light);
    EXPECT_FLOAT_EQ(fade->getFadeOutTime(), 250.f);
    auto* size = dynamic_cast<CSizeParticleAffector*>(*it++);
    ASSERT_NE(size, nullptr);
    EXPECT_FLOAT_EQ(size->getTargetSize(), 6.f);
    EXPECT_FLOAT_EQ(size->getVariation(), 20.f);
    EXPECT_FLOAT_EQ(size->getGrowForTime(), 300.f);
    EXPECT_FLOAT_EQ(size->getFadeForTime(), 400.f);
    auto* spin = dynamic_cast<CSpinParticleAffector*>(*it++);
    ASSERT_NE(spin, nullptr);
    EXPECT_FLOAT_EQ(spin->getSpinTime(), 1200.f);
    EXPECT_FLOAT_EQ(spin->getVariation(), 30.f);

    // A point emitter round trip; a saved Cylinder (or any other kind) loads as no emitter.
    attach(*node, node->createPointEmitter({0.f, 0.f, 1.f}, 2, 2, Dark, Dark, 100, 100, 0));
    // Loads into the node that already has a box emitter and four affectors, to show that a second
    // load replaces the old state.
    loaded->deserializeAttributes(saved(*node).get());
    auto* point = dynamic_cast<CPointParticleEmitter*>(loaded->getEmitter());
    ASSERT_NE(point, nullptr);
    expectCommon(*point, 2, 2, {0.f, 0.f, 1.f});
    // Four and not eight: the affectors from the first load are cleared before the saved ones are
    // read.
    EXPECT_EQ(affectorKinds(*loaded).size(), 4u);

    // Takes the place of the point emitter on the source node; its affectors stay attached and are
    // therefore still in the saved attributes.
    attach(*node, node->createCylinderEmitter({0.f, 0.f, 0.f}, 1.f, {0.f, 1.f, 0.f}, 1.f, false, {0.f, 1.f, 0.f}, 1,
                                              2, Dark, Light, 10, 20, 0));
    loaded->deserializeAttributes(saved(*node).get());
    // The point emitter from the previous load is gone as well, so an emitter that can't be
    // rebuilt does not leave the old one in place.
    EXPECT_EQ(loaded->getEmitter(), nullptr);
    // Without an emitter the affector scan starts at the second attribute, a node attribute: the
    // affectors are cleared and none is read.
    EXPECT_TRUE(loaded->getAffectors().empty());
}

TEST(ParticleSystemNodeKinds, EmitterWithoutItsLastAttributeLoadsNoAffectors) {
    // The emitter reader returns -1 without "MaxAngleDegrees"; the scan then starts at the first
    // attribute, which is not an "Affector".
    const auto node = makeNode();
    attach(*node, node->createPointEmitter({0.f, 1.f, 0.f}, 5, 10, Dark, Light, 100, 200, 0));
    attach(*node, node->createGravityAffector({0.f, -1.f, 0.f}, 100));
    // A complete save to copy from; the loop below rebuilds it without the one attribute that the
    // emitter reader needs last.
    boost::intrusive_ptr<io::CAttributes> source = saved(*node);
    boost::intrusive_ptr<io::CAttributes> cut(new io::CAttributes(), false);
    // Walks by index to keep the saved order, since the affector scan depends on the positions of
    // the attributes.
    for (s32 i = 0; i < source->getAttributeCount(); ++i) {
        const char* name = source->getAttributeName(i);
        if (std::strcmp(name, "MaxAngleDegrees") == 0) continue;
        // The values have to be copied by type. An enum also needs its table of names, which
        // differs for emitters and affectors. Rates, colours and life times match no branch and
        // are left out, so the loaded emitter is checked for its direction alone.
        if (std::strcmp(name, "Emitter") == 0 || std::strcmp(name, "Affector") == 0)
            cut->addEnum(name, source->getEnumAt(i), std::strcmp(name, "Emitter") == 0 ? ParticleEmitterTypeNames
                                                                                         : ParticleAffectorTypeNames,
                         false);
        else if (std::strcmp(name, "Gravity") == 0 || std::strcmp(name, "Direction") == 0)
            cut->addVector3d(name, source->getVector3dAt(i), false);
        else if (std::strcmp(name, "TimeForceLost") == 0)
            cut->addFloat(name, source->getFloatAt(i), false);
    }
    const auto loaded = makeNode();
    loaded->deserializeAttributes(cut.get());
    // The emitter is still created and attached although its last attribute is missing; the effect
    // of the -1 shows in the affectors.
    ASSERT_NE(loaded->getEmitter(), nullptr);
    EXPECT_EQ(loaded->getEmitter()->getDirection(), core::vector3df(0.f, 1.f, 0.f));
    // The gravity affector was copied into the cut attributes, so the empty list comes from where
    // the scan starts and not from missing data.
    EXPECT_TRUE(loaded->getAffectors().empty());
}

TEST(ParticleSystemNodeKinds, CopyMakesEachEmitterKindAgainWithItsValues) {
    initCleanupCallbacks();
    auto driver = makeNullDriver();
    auto mesh = CShapeMeshBuilder::buildCube(CShapeMeshBuilder::DefaultAttributeMask, driver.get(), 1.f);
    // A length of 2 makes a copy that normalised the direction fail the comparison.
    const core::vector3df up(0.f, 2.f, 0.f);
    const core::vector3df centre(4.f, 5.f, 6.f);
    const core::vector3df normal(1.f, 0.f, 0.f);

    // One row per emitter kind: make creates it on a node, check looks at the values that the kind
    // adds to the common ones. The lambdas capture the mesh and the vectors by reference, so those
    // locals must outlive the table.
    struct Case {
        EParticleEmitterType kind;
        std::function<IParticleEmitter*(CParticleSystemSceneNode&)> make;
        // Has to return void, because a failing ASSERT returns from the function it stands in. It
        // ends this check and the loop goes on with the next kind.
        std::function<void(IParticleEmitter*)> check;
    };
    const Case cases[] = {
        {EPET_POINT, [&](CParticleSystemSceneNode& n) { return n.createPointEmitter(up, 3, 9, Dark, Light, 50, 90, 7); },
         [&](IParticleEmitter* e) {
             auto* p = dynamic_cast<CPointParticleEmitter*>(e);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->getMaxLifeTime(), 90u);
         }},
        {EPET_BOX,
         [&](CParticleSystemSceneNode& n) {
             return n.createBoxEmitter({-1.f, -2.f, -3.f, 1.f, 2.f, 3.f}, up, 3, 9, Dark, Light, 50, 90, 7);
         },
         [&](IParticleEmitter* e) {
             auto* b = dynamic_cast<IBoxParticleEmitter*>(e);
             ASSERT_NE(b, nullptr);
             // The box is centred on the origin here; a copy is checked for the same corners, not
             // just for the same size.
             EXPECT_EQ(b->getBox(), core::aabbox3df(-1.f, -2.f, -3.f, 1.f, 2.f, 3.f));
         }},
        {EPET_CYLINDER,
         [&](CParticleSystemSceneNode& n) {
             return n.createCylinderEmitter(centre, 2.5f, normal, 4.f, true, up, 3, 9, Dark, Light, 50, 90, 7);
         },
         [&](IParticleEmitter* e) {
             auto* c = dynamic_cast<ICylinderParticleEmitter*>(e);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->getCenter(), centre);
             EXPECT_EQ(c->getNormal(), normal);
             // Radius 2.5 and length 4 differ, so a copy that swapped them would fail.
             EXPECT_FLOAT_EQ(c->getRadius(), 2.5f);
             EXPECT_FLOAT_EQ(c->getLength(), 4.f);
             EXPECT_TRUE(c->getOutlineOnly());
         }},
        {EPET_MESH,
         [&](CParticleSystemSceneNode& n) {
             return n.createMeshEmitter(mesh.get(), true, up, 0.75f, 11, true, 3, 9, Dark, Light, 50, 90, 7);
         },
         [&](IParticleEmitter* e) {
             auto* m = dynamic_cast<IMeshParticleEmitter*>(e);
             ASSERT_NE(m, nullptr);
             // Compares the pointers: the emitter is made again, but its geometry is not
             // duplicated.
             EXPECT_EQ(m->getMesh().get(), mesh.get()) << "the mesh is shared";
             EXPECT_TRUE(m->getFlagA());
             EXPECT_TRUE(m->getFlagB());
             EXPECT_FLOAT_EQ(m->getFloatValue(), 0.75f);
             EXPECT_EQ(m->getIntValue(), 11);
         }},
        {EPET_RING,
         [&](CParticleSystemSceneNode& n) {
             return n.createRingEmitter(centre, 3.f, 0.5f, up, 3, 9, Dark, Light, 50, 90, 7);
         },
         [&](IParticleEmitter* e) {
             auto* r = dynamic_cast<IRingParticleEmitter*>(e);
             ASSERT_NE(r, nullptr);
             EXPECT_EQ(r->getCenter(), centre);
             EXPECT_FLOAT_EQ(r->getRadius(), 3.f);
             EXPECT_FLOAT_EQ(r->getRingThickness(), 0.5f);
         }},
        {EPET_SPHERE,
         [&](CParticleSystemSceneNode& n) { return n.createSphereEmitter(centre, 6.f, up, 3, 9, Dark, Light, 50, 90, 7); },
         [&](IParticleEmitter* e) {
             auto* s = dynamic_cast<ISphereParticleEmitter*>(e);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->getCenter(), centre);
             EXPECT_FLOAT_EQ(s->getRadius(), 6.f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ParticleEmitterTypeNames[c.kind]);
        const auto node = makeNode();
        // The creation reference is dropped inside attach, so from here the node alone keeps the
        // emitter alive.
        attach(*node, c.make(*node));
        // clone() hands over a reference of its own; false makes the pointer take it instead of
        // adding another.
        boost::intrusive_ptr<ISceneNode> copyNode(node->clone(), false);
        // This unchecked cast relies on clone() giving back a node of the same class as the one it
        // was called on.
        auto* copy = static_cast<CParticleSystemSceneNode*>(copyNode.get());
        IParticleEmitter* emitter = copy->getEmitter();
        ASSERT_NE(emitter, nullptr);
        EXPECT_NE(emitter, node->getEmitter()) << "a new emitter, not a shared one";
        EXPECT_EQ(emitter->getType(), c.kind);
        expectCommon(*emitter, 3, 9, up);
        EXPECT_EQ(emitter->getMinStartColor(), Dark);
        EXPECT_EQ(emitter->getMaxStartColor(), Light);
        c.check(emitter);
    }
}

TEST(ParticleSystemNodeKinds, PointEmitterAndGravityRunThroughTheNodeUpdate) {
    // A fixed seed makes whatever random numbers the run draws repeatable.
    os::Random::setSeed(99);
    const auto node = makeNode();
    node->setPosition({0.f, 10.f, 0.f});
    // The particles are born at the node's absolute position, so that has to be brought up to date
    // after setPosition and before the first update.
    node->updateAbsolutePosition();
    // 10 particles a second with a sideways start vector; gravity takes over at birth and lets go
    // after a second.
    attach(*node, node->createPointEmitter({0.01f, 0.f, 0.f}, 10, 10, Light, Light, 5000, 5000, 0));
    attach(*node, node->createGravityAffector({0.f, -0.01f, 0.f}, 1000));

    node->updateParticles(1000);
    EXPECT_EQ(node->getParticleCount(), 0u) << "the first update only starts the clock";
    // At 10 particles a second, 150 ms would be enough for one and a half; the count must still be
    // one.
    node->updateParticles(1150);
    ASSERT_EQ(node->getParticleCount(), 1u) << "the point emitter hands out one particle at a time";
    // This reference is meant for the checks before the loop. Later updates add particles and can
    // move the storage, so the oldest one is fetched again below.
    const SParticle& first = node->getParticles()[0];
    EXPECT_EQ(first.startTime, 1150u);
    // Birth at 1150 plus a life time of 5000.
    EXPECT_EQ(first.endTime, 6150u);
    EXPECT_EQ(first.color, Light);
    // Born at the node's origin in world space, then moved 150 ms along the gravity vector.
    EXPECT_NEAR(first.pos.X, 0.f, 1e-5f);
    // Gravity of -0.01 per millisecond over 150 ms gives -1.5. X stays at 0, although the start
    // vector alone would have moved it by 1.5, so gravity has replaced that vector.
    EXPECT_NEAR(first.pos.Y, 10.f - 1.5f, 1e-4f);

    // Seven updates, from 1300 to 2200 in steps of 150; with the particle born at 1150 that makes
    // the eight counted below.
    for (u32 t = 1300; t <= 2300; t += 150) node->updateParticles(t);
    // At the last update, 2200, this particle is 1050 ms old, just past the 1000 ms after which
    // gravity lets go.
    const SParticle& oldest = node->getParticles()[0];
    // Older than the force time: moving with its start vector again.
    EXPECT_EQ(oldest.vector, core::vector3df(0.01f, 0.f, 0.f));
    EXPECT_EQ(node->getParticleCount(), 8u) << "one a step, none expired yet";
    // The box is in the node's space and holds every particle.
    for (u32 i = 0; i < node->getParticleCount(); ++i)
        EXPECT_TRUE(node->getBoundingBox().isPointInside(node->getParticles()[i].pos - core::vector3df(0.f, 10.f, 0.f)))
            << i;
}

} // namespace

}  // namespace particle_system_node_attributes_test
