// The particle-system node side of the scene graph: Euler angles in and out of the node's
// quaternion, the copy rule, the per-frame particle update, the emitter bound to an animated mesh
// node, and the shared particle buffers released with the scene manager.
#include "MeshTestSupport.h"

#include "CAttributes.h"
#include "collada/ParticleSystemSharedBuffers.h"
#include "ps/ParticleSharedBuffers.h"
#include "scene/CAnimatedMeshSceneNode.h"
#include "scene/CParticleMeshNodeEmitter.h"
#include "scene/CParticleSystemSceneNode.h"

#include <cmath>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace particle_node_test {

namespace {

using namespace meshtest;

constexpr f32 Pi = 3.14159265358979f;
constexpr f32 DegToRad = Pi / 180.f;

// Hands out the particles it is given at each call and counts the calls.
class FixedEmitter : public IParticleEmitter {
public:
    // The pointer handed out leads straight into Pending, so it stays valid just until a test
    // changes that vector. Pending is not emptied here, so the same particles come out again at
    // the next call unless the test clears or replaces them.
    u32 emit(u32 now, u32 dt, SParticle*& out) override {
        Calls.push_back({now, dt});
        out = Pending.empty() ? nullptr : Pending.data();
        return static_cast<u32>(Pending.size());
    }
    void setDirection(const core::vector3df& d) override { Direction = d; }
    void setMinParticlesPerSecond(u32 c) override { MinRate = c; }
    void setMaxParticlesPerSecond(u32 c) override { MaxRate = c; }
    void setMinStartColor(const SColor& c) override { MinColor = c; }
    void setMaxStartColor(const SColor& c) override { MaxColor = c; }
    const core::vector3df& getDirection() const override { return Direction; }
    u32 getMinParticlesPerSecond() const override { return MinRate; }
    u32 getMaxParticlesPerSecond() const override { return MaxRate; }
    const SColor& getMinStartColor() const override { return MinColor; }
    const SColor& getMaxStartColor() const override { return MaxColor; }
    // The attributes test reads this kind back as "Box". In the copy test the clone still ends up
    // with no emitter for it.
    EParticleEmitterType getType() const override { return EPET_BOX; }

    std::vector<SParticle> Pending;
    std::vector<std::pair<u32, u32>> Calls;
    core::vector3df Direction;
    // MaxRate must start above zero, because the node does not ask an emitter whose maximum rate
    // is 0. The hidden-node test sets it to 0 for that purpose.
    u32 MinRate = 1, MaxRate = 10;
    SColor MinColor, MaxColor;
};

class CountingAffector : public IParticleAffector {
public:
    // Overwriting the colour leaves a mark on the particles, so a test can tell from the node's
    // own list that the affector worked on the stored particles and not on some other set.
    void affect(u32 now, SParticle* particles, u32 count) override {
        Calls.push_back({now, count});
        for (u32 i = 0; i < count; ++i) particles[i].color = SColor(1, 2, 3, 4);
    }
    EParticleAffectorType getType() const override { return EPAT_GRAVITY; }
    std::vector<std::pair<u32, u32>> Calls;
};

// endTime is a point on the same clock as the now passed to updateParticles, not a duration. A
// particle with endTime 1200 emitted at 1010 has 190 units left.
SParticle particleAt(const core::vector3df& pos, const core::vector3df& vector, u32 endTime) {
    SParticle p;
    p.pos = pos;
    p.vector = vector;
    p.startVector = vector;
    p.endTime = endTime;
    return p;
}

// An object fresh from adopt(new ...) reads 1, because adopt takes over the creation reference.
// The counts expected below are therefore the test's own pointer plus the other holders.
template <class T>
s32 referenceCount(T* object) {
    return object->getReferenceCount();
}

// The sign of the dot product tells whether b lies in the opposite half. For a = (0, 0, 0, 1) and
// b = (0, 0, 0, -1) the product is -1, b is negated, and the two compare equal.
void expectQuaternionNear(const core::quaternion& a, const core::quaternion& b) {
    // q and -q are the same rotation.
    const f32 sign = a.dotProduct(b) < 0.f ? -1.f : 1.f;
    EXPECT_NEAR(a.X, sign * b.X, 1e-5f);
    EXPECT_NEAR(a.Y, sign * b.Y, 1e-5f);
    EXPECT_NEAR(a.Z, sign * b.Z, 1e-5f);
    EXPECT_NEAR(a.W, sign * b.W, 1e-5f);
}

// Tests rely on the ID 5, the position (1, 2, 3) and the scale of 2 set here, so a change to these
// values must be carried into their expectations. The rotation is given as Euler angles in
// radians.
boost::intrusive_ptr<CParticleSystemSceneNode> makeNode(const core::vector3df& rotation = {0.f, 0.f, 0.f}) {
    return adopt(new CParticleSystemSceneNode(true, 5, core::vector3df(1.f, 2.f, 3.f), rotation,
                                              core::vector3df(2.f, 2.f, 2.f)));
}

TEST(ParticleNode, EulerAnglesBecomeTheNodeQuaternion) {
    // A turn by angle a about one axis gives sin(a/2) on that axis and cos(a/2) in W. Pi about X
    // gives sin 90° = 1 and cos 90° = 0, hence (1, 0, 0, 0); -Pi/2 about Z gives a negative Z of
    // sqrt(0.5) and a positive W.
    const struct {
        core::vector3df Euler;
        core::quaternion Expected;
    } cases[] = {
        {{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 1.f}},
        {{Pi, 0.f, 0.f}, {1.f, 0.f, 0.f, 0.f}},
        {{0.f, Pi / 2, 0.f}, {0.f, std::sqrt(0.5f), 0.f, std::sqrt(0.5f)}},
        {{0.f, 0.f, -Pi / 2}, {0.f, 0.f, -std::sqrt(0.5f), std::sqrt(0.5f)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Euler.X << "," << c.Euler.Y << "," << c.Euler.Z);
        const auto node = makeNode(c.Euler);
        expectQuaternionNear(node->getRotation(), c.Expected);
        EXPECT_EQ(node->getPosition(), core::vector3df(1.f, 2.f, 3.f));
        EXPECT_EQ(node->getScale(), core::vector3df(2.f, 2.f, 2.f));
        EXPECT_EQ(node->getID(), 5);
    }
    // No rotation is exactly the identity, unscaled.
    EXPECT_EQ(makeNode()->getRotation(), core::quaternion(0.f, 0.f, 0.f, 1.f));
}

TEST(ParticleNode, MatrixGivesEulerDegreesInZeroTo360) {
    // Negative inputs show the wrap into the positive range: -10 comes back as 350, -20 as 340 and
    // -30 as 330. The Y inputs stay within 90 degrees of zero, where the three angles can be
    // recovered unchanged; beyond that another triple describes the same rotation.
    const struct {
        core::vector3df Degrees;
        core::vector3df Expected;
    } cases[] = {
        {{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}},
        {{30.f, 0.f, 0.f}, {30.f, 0.f, 0.f}},
        {{0.f, 45.f, 0.f}, {0.f, 45.f, 0.f}},
        {{0.f, 0.f, 120.f}, {0.f, 0.f, 120.f}},
        {{10.f, 20.f, 30.f}, {10.f, 20.f, 30.f}},
        {{-10.f, -20.f, -30.f}, {350.f, 340.f, 330.f}},
        {{170.f, 60.f, 300.f}, {170.f, 60.f, 300.f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Degrees.X << "," << c.Degrees.Y << "," << c.Degrees.Z);
        core::matrix4 m;
        // eulerToQuaternion works in radians while getRotationDegrees answers in degrees, so the
        // scaling happens on the way in. The trip through sines, cosines and back costs float
        // precision, hence the tolerance of 1e-3.
        eulerToQuaternion(c.Degrees.X * DegToRad, c.Degrees.Y * DegToRad, c.Degrees.Z * DegToRad).getMatrix(m);
        const core::vector3df out = m.getRotationDegrees();
        EXPECT_NEAR(out.X, c.Expected.X, 1e-3f);
        EXPECT_NEAR(out.Y, c.Expected.Y, 1e-3f);
        EXPECT_NEAR(out.Z, c.Expected.Z, 1e-3f);
    }
    EXPECT_EQ(core::matrix4().getRotationDegrees(), core::vector3df(0.f, 0.f, 0.f));

    // m2 = 1: the cosine vanishes; X = 0, Z from m4 and m5, Y = -90 wrapped.
    core::matrix4 lock(core::matrix4::EM4CONST_NOTHING);
    // With the sine at its limit, X and Z turn about the same axis and cannot be told apart, so
    // the whole turn goes to Z. Elements 4 and 5 are -1 and 1, equal in size, which gives 45
    // degrees; Y is -90 + 360 = 270.
    lock[2] = 1.f;
    lock[4] = -1.f;
    lock[5] = 1.f;
    lock[15] = 1.f;
    const core::vector3df out = lock.getRotationDegrees();
    EXPECT_FLOAT_EQ(out.X, 0.f);
    EXPECT_FLOAT_EQ(out.Y, 270.f);
    EXPECT_FLOAT_EQ(out.Z, 45.f);
}

TEST(ParticleNode, CopyKeepsTransformSettingsAndSharesAffectors) {
    initCleanupCallbacks();
    auto driver = makeNullDriver();
    // Three different non-zero angles make a mix-up of axes or of their order visible when the
    // rotation goes through the matrix and back during the copy.
    const auto node = makeNode(core::vector3df(0.3f, -0.4f, 1.2f));
    node->setName("smoke");
    // Width and height differ so that a swap in the copy would fail the test. The global flag, set
    // to false next, likewise departs from what a new node has.
    node->setParticleSize(3.f, 7.f);
    node->setGlobalParticles(false);
    node->setReservedCount(9);
    node->setReservedFactor(0.25f);
    auto affector = adopt(new CountingAffector());
    node->addAffector(affector.get());

    // An emitter over an animated mesh node is rebuilt with the same values.
    auto mesh = adopt(new CAnimatedMesh());
    mesh->addMesh(CShapeMeshBuilder::buildCube(CShapeMeshBuilder::DefaultAttributeMask, driver.get(), 1.f));
    auto meshNode = adopt(new CAnimatedMeshSceneNode(mesh.get(), -1, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 1.f},
                                                     {1.f, 1.f, 1.f}));
    // The caller owns the reference that comes with the returned emitter, and creating it does not
    // replace setting it on the node. The two flags differ and the numbers are distinct, so values
    // passed on in the wrong order would show in the rebuilt emitter.
    IParticleEmitter* emitter = node->createAnimatedMeshEmitter(meshNode.get(), true, {0.f, 1.f, 0.f}, 2.5f, 4, false,
                                                                3, 8, SColor(1, 2, 3, 4), SColor(5, 6, 7, 8), 100,
                                                                900, 15);
    node->setEmitter(emitter);
    // The drop must follow setEmitter: the node has taken its own reference by then, so the
    // emitter lives on. Dropping first could destroy it before the node holds it.
    emitter->drop();

    // clone returns a reference the caller owns. Passing false makes the pointer take that one
    // over without adding another, which would keep the copy alive for good.
    boost::intrusive_ptr<ISceneNode> copyNode(node->clone(), false);
    auto* copy = dynamic_cast<CParticleSystemSceneNode*>(copyNode.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getType(), makeSceneNodeType('p', 't', 'c', 'l'));
    EXPECT_EQ(copy->getID(), 5);
    EXPECT_STREQ(copy->getName(), "smoke");
    EXPECT_EQ(copy->getPosition(), node->getPosition());
    EXPECT_EQ(copy->getScale(), node->getScale());
    // Through a matrix and Euler degrees back to the same rotation.
    expectQuaternionNear(copy->getRotation(), node->getRotation());
    EXPECT_FLOAT_EQ(copy->getParticleWidth(), 3.f);
    EXPECT_FLOAT_EQ(copy->getParticleHeight(), 7.f);
    EXPECT_FALSE(copy->getGlobalParticles());
    EXPECT_EQ(copy->getReservedCount(), 9u);
    EXPECT_FLOAT_EQ(copy->getReservedFactor(), 0.25f);
    ASSERT_EQ(copy->getAffectors().size(), 1u);
    EXPECT_EQ(copy->getAffectors().front(), affector.get());
    // The three references are the local pointer, the original node and the copy, since the
    // affector itself is shared and not duplicated.
    EXPECT_EQ(referenceCount(affector.get()), 3);
    // Disabling through the copy disables it for the original too.
    copy->getAffectors().front()->setEnabled(false);
    EXPECT_FALSE(node->getAffectors().front()->getEnabled());

    // The emitter, unlike the affectors, is a new object for the copy. Both emitters still point
    // at the same mesh node, so the vertex total is again that of the cube, 6 faces with 4 corners
    // each.
    auto* rebuilt = dynamic_cast<CParticleMeshNodeEmitter*>(copy->getEmitter());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(copy->getEmitter(), node->getEmitter());
    EXPECT_EQ(rebuilt->getAnimatedMeshSceneNode(), meshNode.get());
    EXPECT_TRUE(rebuilt->getFlagA());
    EXPECT_FALSE(rebuilt->getFlagB());
    EXPECT_FLOAT_EQ(rebuilt->getFloatValue(), 2.5f);
    EXPECT_EQ(rebuilt->getIntValue(), 4);
    EXPECT_EQ(rebuilt->getDirection(), core::vector3df(0.f, 1.f, 0.f));
    EXPECT_EQ(rebuilt->getMinParticlesPerSecond(), 3u);
    EXPECT_EQ(rebuilt->getMaxParticlesPerSecond(), 8u);
    EXPECT_EQ(rebuilt->getMinStartColor(), SColor(1, 2, 3, 4));
    EXPECT_EQ(rebuilt->getMaxStartColor(), SColor(5, 6, 7, 8));
    EXPECT_EQ(rebuilt->getMinLifeTime(), 100u);
    EXPECT_EQ(rebuilt->getMaxLifeTime(), 900u);
    EXPECT_EQ(rebuilt->getMaxAngleDegrees(), 15);
    EXPECT_EQ(rebuilt->getTotalVertices(), 24u);

    // An emitter kind the copy cannot rebuild leaves the copy without one.
    auto other = adopt(new FixedEmitter());
    node->setEmitter(other.get());
    boost::intrusive_ptr<ISceneNode> second(node->clone(), false);
    EXPECT_EQ(static_cast<CParticleSystemSceneNode*>(second.get())->getEmitter(), nullptr);
}

TEST(ParticleNode, EmitterAndAffectorsAreHeldByReference) {
    const auto node = makeNode();
    auto first = adopt(new FixedEmitter());
    auto second = adopt(new FixedEmitter());
    node->setEmitter(first.get());
    EXPECT_EQ(referenceCount(first.get()), 2);
    // Replacing an emitter gives back the node's reference to the old one, so first falls from 2
    // to 1, and setting null later does the same for second.
    node->setEmitter(second.get());
    EXPECT_EQ(referenceCount(first.get()), 1);
    EXPECT_EQ(referenceCount(second.get()), 2);
    node->setEmitter(nullptr);
    EXPECT_EQ(node->getEmitter(), nullptr);
    EXPECT_EQ(referenceCount(second.get()), 1);

    auto a = adopt(new CountingAffector());
    auto b = adopt(new CountingAffector());
    node->addAffector(a.get());
    node->addAffector(b.get());
    // A null affector is skipped and not stored, so the size stays 2.
    node->addAffector(nullptr);
    ASSERT_EQ(node->getAffectors().size(), 2u);
    EXPECT_EQ(node->getAffectors().front(), a.get());
    EXPECT_EQ(referenceCount(a.get()), 2);
    node->removeAllAffectors();
    EXPECT_TRUE(node->getAffectors().empty());
    EXPECT_EQ(referenceCount(a.get()), 1);
    EXPECT_EQ(referenceCount(b.get()), 1);
}

// Puts a node at (10, 0, 0) with no rotation and a scale of 1, so that expected positions differ
// from local ones by 10 in X and nothing else. The clock has not been started; each test does that
// with its first update.
class ParticleUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Node = makeNode();
        Node->setPosition(core::vector3df(10.f, 0.f, 0.f));
        Node->setScale(core::vector3df(1.f, 1.f, 1.f));
        // Global particles are placed by the absolute transform, so it has to be brought up to
        // date after the position and scale are set and before particles are updated.
        Node->updateAbsolutePosition();
        Emitter = adopt(new FixedEmitter());
        Node->setEmitter(Emitter.get());
        Affector = adopt(new CountingAffector());
        Node->addAffector(Affector.get());
        // The larger side is 4, so the bounding box in the tests grows by 2 in each direction.
        Node->setParticleSize(2.f, 4.f);
    }

    boost::intrusive_ptr<CParticleSystemSceneNode> Node;
    boost::intrusive_ptr<FixedEmitter> Emitter;
    boost::intrusive_ptr<CountingAffector> Affector;
};

// There is no earlier time to measure a dt from, so the first call records now and returns without
// asking the emitter, although a particle is waiting. The box keeps its initial extent of -1 to 1.
// Tests that need particles therefore call updateParticles twice.
TEST_F(ParticleUpdateTest, FirstUpdateOnlyStartsTheClock) {
    Emitter->Pending.push_back(particleAt({0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, 5000));
    Node->updateParticles(1000);
    EXPECT_EQ(Node->getLastEmitTime(), 1000u);
    EXPECT_TRUE(Emitter->Calls.empty());
    EXPECT_EQ(Node->getParticleCount(), 0u);
    EXPECT_EQ(Node->getBoundingBox().MinEdge, core::vector3df(-1.f, -1.f, -1.f));
    EXPECT_EQ(Node->getBoundingBox().MaxEdge, core::vector3df(1.f, 1.f, 1.f));
}

TEST_F(ParticleUpdateTest, EmittedParticlesMoveAgeAndBoundTheBox) {
    Node->updateParticles(1000);
    // Global particles: placed by the node's transform, then moved by vector x dt.
    Emitter->Pending = {particleAt({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 1200),
                        particleAt({0.f, 5.f, 0.f}, {0.f, 0.f, 0.f}, 1100)};
    // dt is 1010 - 1000 = 10. The first particle starts at (10, 0, 0) in the world and moves by 1
    // x 10 to (20, 0, 0), so a particle already moves in the update that emits it. The second has
    // no velocity and stays at (10, 5, 0).
    Node->updateParticles(1010);
    ASSERT_EQ(Emitter->Calls.size(), 1u);
    EXPECT_EQ(Emitter->Calls[0], std::make_pair(1010u, 10u));
    ASSERT_EQ(Node->getParticleCount(), 2u);
    EXPECT_EQ(Node->getParticles()[0].pos, core::vector3df(20.f, 0.f, 0.f));
    EXPECT_EQ(Node->getParticles()[1].pos, core::vector3df(10.f, 5.f, 0.f));
    EXPECT_EQ(Node->getParticles()[0].color, SColor(1, 2, 3, 4));
    ASSERT_EQ(Affector->Calls.size(), 1u);
    // The count of 2 shows that affectors run after the new particles have joined the list.
    EXPECT_EQ(Affector->Calls[0], std::make_pair(1010u, 2u));
    // The box in the node's space, grown by half the larger particle side.
    EXPECT_EQ(Node->getBoundingBox().MinEdge, core::vector3df(-2.f, -2.f, -2.f));
    EXPECT_EQ(Node->getBoundingBox().MaxEdge, core::vector3df(12.f, 7.f, 2.f));

    // A particle whose end time equals now survives; below now it goes, the order is kept.
    Emitter->Pending.clear();
    Node->updateParticles(1100);
    ASSERT_EQ(Node->getParticleCount(), 2u);
    // The end times are 1200 and 1100. At 1101 the second has passed, and the survivor is
    // identified by its end time; at 1300 both are gone. Pending had to be cleared first, or fresh
    // copies would join at each update.
    Node->updateParticles(1101);
    ASSERT_EQ(Node->getParticleCount(), 1u);
    EXPECT_EQ(Node->getParticles()[0].endTime, 1200u);
    Node->updateParticles(1300);
    EXPECT_EQ(Node->getParticleCount(), 0u);

    // With no particles the affectors are not called and the box stays.
    const core::aabbox3df box = Node->getBoundingBox();
    const size_t calls = Affector->Calls.size();
    Node->updateParticles(1400);
    EXPECT_EQ(Affector->Calls.size(), calls);
    EXPECT_EQ(Node->getBoundingBox().MinEdge, box.MinEdge);
}

TEST_F(ParticleUpdateTest, HiddenNodeOrZeroRateEmitsNothingButParticlesStillMove) {
    // With this off, the particle starts at the local origin, and 1 x 10 in Y takes it to (0, 10,
    // 0) without the node's 10 in X.
    Node->setGlobalParticles(false);
    Node->updateParticles(100);
    Emitter->Pending = {particleAt({0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 10000)};
    Node->updateParticles(110);
    ASSERT_EQ(Node->getParticleCount(), 1u);
    // Local particles are not moved by the node's transform.
    EXPECT_EQ(Node->getParticles()[0].pos, core::vector3df(0.f, 10.f, 0.f));

    // Pending still holds its particle, so an unchanged count proves that the emitter was not
    // asked. The existing particle moves another 1 x 10, from 10 to 20.
    Node->setVisible(false);
    Node->updateParticles(120);
    EXPECT_EQ(Node->getParticleCount(), 1u);
    EXPECT_EQ(Node->getParticles()[0].pos, core::vector3df(0.f, 20.f, 0.f));

    // The node is made visible again so that the zero rate alone holds back emission. The single
    // recorded call is the one from the update at 110.
    Node->setVisible(true);
    Emitter->MaxRate = 0;
    Node->updateParticles(130);
    EXPECT_EQ(Node->getParticleCount(), 1u);
    EXPECT_EQ(Emitter->Calls.size(), 1u);
}

TEST_F(ParticleUpdateTest, ParticleCountIsCapped) {
    Node->updateParticles(1);
    // Two batches offer 20000 particles, which reaches the cap, and the third must not push past
    // it. The far end time keeps particles from expiring and hiding an overrun.
    Emitter->Pending.assign(10000, particleAt({0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, 100000));
    Node->updateParticles(2);
    Node->updateParticles(3);
    EXPECT_EQ(Node->getParticleCount(), CParticleSystemSceneNode::MaxParticles);
    Node->updateParticles(4);
    EXPECT_EQ(Node->getParticleCount(), CParticleSystemSceneNode::MaxParticles);
}

TEST(ParticleNode, RegistersOnlyWithParticles) {
    initCleanupCallbacks();
    auto driver = adopt(new rendertest::CSceneRecordingDriver());
    auto smgr = adopt(new CSceneManager(driver.get(), nullptr));
    auto* node = new CParticleSystemSceneNode(true, -1, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
    smgr->Root->addChild(node);
    // The parent holds its own reference after addChild, so the creation reference can go. The raw
    // pointer stays usable as long as the scene manager keeps its root and children.
    node->drop();
    // The return value is true with or without particles, so the number of solid entries is what
    // tells whether the node was queued for drawing.
    EXPECT_TRUE(node->onRegisterSceneNode());
    EXPECT_EQ(smgr->SolidEntries.size(), 0u);

    auto emitter = adopt(new FixedEmitter());
    // This end time is the largest u32 value, so no now can exceed it and the particle does not
    // expire.
    emitter->Pending = {particleAt({0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, 0xFFFFFFFF)};
    node->setEmitter(emitter.get());
    node->updateParticles(5);
    node->updateParticles(6);
    EXPECT_TRUE(node->onRegisterSceneNode());
    ASSERT_EQ(smgr->SolidEntries.size(), 1u);
    EXPECT_EQ(smgr->SolidEntries[0].Node, node);
    EXPECT_EQ(node->getMaterialCount(), 1u);
}

TEST(ParticleNode, AttributesCarryTheSettingsAndEmitterKind) {
    const auto node = makeNode();
    node->setParticleSize(3.f, 4.f);
    node->setGlobalParticles(false);
    boost::intrusive_ptr<io::CAttributes> out(new io::CAttributes(), false);
    node->serializeAttributes(out.get());
    EXPECT_FALSE(out->getBool("GlobalParticles"));
    EXPECT_FLOAT_EQ(out->getFloat("ParticleWidth"), 3.f);
    EXPECT_FLOAT_EQ(out->getFloat("ParticleHeight"), 4.f);
    // The attribute is written even when the node has no emitter. The last load in this test
    // depends on that: its mere presence makes loading clear the emitter and the affectors.
    ASSERT_TRUE(out->hasAttribute("Emitter"));
    EXPECT_STREQ(out->getEnum("Emitter"), "");
    EXPECT_FALSE(out->hasAttribute("Affector"));

    // For an editor a closing "Affector" of "None" follows the affectors.
    auto emitter = adopt(new FixedEmitter());
    auto affector = adopt(new CountingAffector());
    node->setEmitter(emitter.get());
    node->addAffector(affector.get());
    io::SAttributeOptions editor;
    editor.Flags = 2;
    boost::intrusive_ptr<io::CAttributes> edited(new io::CAttributes(), false);
    node->serializeAttributes(edited.get(), &editor);
    EXPECT_STREQ(edited->getEnum("Emitter"), "Box");
    std::vector<std::string> affectors;
    // Several attributes can carry the name "Affector", so the list is walked by index; a lookup
    // by name gives a single value and could not show their order.
    for (s32 i = 0; i < edited->getAttributeCount(); ++i)
        if (std::string(edited->getAttributeName(i)) == "Affector") affectors.push_back(edited->getEnumAt(i));
    EXPECT_EQ(affectors, (std::vector<std::string>{"Gravity", "None"}));

    // Loading without "Emitter" keeps emitter and affectors; with it, both are cleared.
    boost::intrusive_ptr<io::CAttributes> in(new io::CAttributes(), false);
    in->addFloat("ParticleWidth", 6.f, false);
    // The height is missing from the input and becomes 0 instead of keeping the earlier 4, so a
    // partial set of attributes does not leave the other settings alone.
    node->deserializeAttributes(in.get());
    EXPECT_FLOAT_EQ(node->getParticleWidth(), 6.f);
    EXPECT_FLOAT_EQ(node->getParticleHeight(), 0.f);
    EXPECT_FALSE(node->getGlobalParticles());
    EXPECT_EQ(node->getEmitter(), emitter.get());
    EXPECT_EQ(node->getAffectors().size(), 1u);
    // This set was filled before the emitter and affector were added.
    node->deserializeAttributes(out.get());
    EXPECT_EQ(node->getEmitter(), nullptr);
    EXPECT_TRUE(node->getAffectors().empty());
}

// A mesh of two buffers, 24 and 36 vertices, generated by the shape builder.
boost::intrusive_ptr<CAnimatedMesh> makeTwoBufferMesh(IVideoDriver* driver) {
    // The cube brings a first buffer of 24 vertices, and the added one has 36 vertices and 36
    // indices. Both sit in one mesh, which becomes frame 0 of the animated mesh.
    boost::intrusive_ptr<CMesh> mesh = CShapeMeshBuilder::buildCube(CShapeMeshBuilder::DefaultAttributeMask, driver, 2.f);
    mesh->addMeshBuffer(CShapeMeshBuilder::createShapeBuffer(CShapeMeshBuilder::DefaultAttributeMask, driver, 36, 36));
    auto animated = adopt(new CAnimatedMesh());
    animated->addMesh(mesh);
    return animated;
}

TEST(ParticleMeshNodeEmitter, BindsTheNodesMeshAndVertexCounts) {
    initCleanupCallbacks();
    auto driver = makeNullDriver();
    auto mesh = makeTwoBufferMesh(driver.get());
    auto meshNode = adopt(new CAnimatedMeshSceneNode(mesh.get(), -1, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 1.f},
                                                     {1.f, 1.f, 1.f}));
    auto emitter = adopt(new CParticleMeshNodeEmitter(meshNode.get(), true, {0.f, 0.5f, 0.f}, 1.5f, -3, true, 5, 10,
                                                      SColor(0, 0, 0, 255), SColor(255, 255, 255, 255), 2000,
                                                      4000, 30));
    // The constructor already binds the node, and that must leave no extra reference on the
    // emitter, or it would never be freed.
    EXPECT_EQ(referenceCount(emitter.get()), 1);
    EXPECT_EQ(emitter->getType(), EPET_ANIMATED_MESH);
    // The name table is indexed by the enum value, so the two must keep the same order.
    EXPECT_STREQ(ParticleEmitterTypeNames[emitter->getType()], "AnimatedMesh");
    EXPECT_EQ(emitter->getAnimatedMeshSceneNode(), meshNode.get());
    EXPECT_EQ(emitter->getAnimatedMesh(), mesh.get());
    // Vertex counts come from frame 0, one entry per buffer in buffer order: 24 + 36 = 60.
    EXPECT_EQ(emitter->getBaseMesh(), mesh->getMesh(0).get());
    EXPECT_EQ(emitter->getBufferCount(), 2u);
    EXPECT_EQ(emitter->getVertexCounts(), (std::vector<u32, core::SAllocator<u32>>{24, 36}));
    EXPECT_EQ(emitter->getTotalVertices(), 60u);
    EXPECT_EQ(emitter->getIntValue(), -3);
    EXPECT_TRUE(emitter->getFlagA());
    EXPECT_TRUE(emitter->getFlagB());
    EXPECT_FLOAT_EQ(emitter->getFloatValue(), 1.5f);
    EXPECT_EQ(emitter->getMinLifeTime(), 2000u);
    EXPECT_EQ(emitter->getMaxAngleDegrees(), 30);

    // Binding again rebuilds the list rather than growing it.
    EXPECT_TRUE(emitter->setAnimatedMeshSceneNode(meshNode.get()));
    EXPECT_EQ(emitter->getVertexCounts().size(), 2u);
    EXPECT_EQ(emitter->getTotalVertices(), 60u);

    // The emitter holds the mesh and its frame: they outlive the node.
    meshNode = nullptr;
    // One reference is the local pointer, so a count of at least 2 after the test has let go of
    // the node shows another holder.
    const s32 meshCount = referenceCount(mesh.get());
    EXPECT_GE(meshCount, 2);

    // It creates no particles.
    SParticle* out = nullptr;
    EXPECT_EQ(emitter->emit(1000, 500, out), 0u);
    EXPECT_EQ(out, nullptr);
}

TEST(ParticleMeshNodeEmitter, NullNodeOrMeshIsReported) {
    // The logger has to exist before the emitter, because the constructor itself reports the
    // missing node. Construction still succeeds and leaves an emitter with no mesh and no
    // vertices.
    qxtest::RecordingLogger logger;
    auto emitter = adopt(new CParticleMeshNodeEmitter(nullptr, false, {0.f, 1.f, 0.f}, 0.f, 0, false, 1, 2,
                                                      SColor(), SColor(), 10, 20, 0));
    EXPECT_TRUE(logger.contains("Mesh particle emitter: no node given"));
    EXPECT_EQ(emitter->getAnimatedMesh(), nullptr);
    EXPECT_EQ(emitter->getTotalVertices(), 0u);
    EXPECT_TRUE(emitter->getVertexCounts().empty());

    auto bare = adopt(new CAnimatedMeshSceneNode(nullptr, -1, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 1.f}, {1.f, 1.f, 1.f}));
    // Clearing between the steps ensures that each check sees the message of its own attempt.
    logger.clear();
    EXPECT_FALSE(emitter->setAnimatedMeshSceneNode(bare.get()));
    EXPECT_TRUE(logger.contains("Mesh particle emitter: the node has no mesh"));
    EXPECT_EQ(logger.lines().back().level, 3);

    // An animated mesh without frames: reported, the emitter stays unbound.
    auto empty = adopt(new CAnimatedMesh());
    // The same node now passes the mesh check and fails at the next one, the lookup of frame 0.
    bare->setMesh(empty.get());
    logger.clear();
    EXPECT_FALSE(emitter->setAnimatedMeshSceneNode(bare.get()));
    EXPECT_TRUE(logger.contains("Mesh particle emitter: the mesh has no frame 0"));
    EXPECT_EQ(emitter->getBufferCount(), 0u);
}

TEST(ParticleSharedBuffers, SceneManagerReleasesBothFamilies) {
    initCleanupCallbacks();
    auto driver = makeNullDriver();
    auto quadBuffer = CShapeMeshBuilder::createShapeBuffer(CShapeMeshBuilder::DefaultAttributeMask, driver.get(), 4, 6);
    auto quadMesh = CShapeMeshBuilder::buildCube(CShapeMeshBuilder::DefaultAttributeMask, driver.get(), 1.f);
    // These shared members are static and hold references, so they would outlast the test if
    // nothing released them. Both capacities get non-zero values, so a reset to 0 is visible.
    ps::SSharedBuffers::SharedQuad = quadBuffer;
    ps::SSharedBuffers::SharedIndexBuffer = quadBuffer->getPrimitiveStream().IndexBuffer;
    ps::SSharedBuffers::SharedIndexCapacity = 64;
    collada::particle_system::SSharedBuffers::SharedQuad = quadMesh->getMeshBuffer(0);
    collada::particle_system::SSharedBuffers::SharedIndexBuffer = quadBuffer->getPrimitiveStream().IndexBuffer;
    collada::particle_system::SSharedBuffers::SharedIndexCapacity = 32;
    // Taken after the assignments, so it includes the reference held by the first family's
    // SharedQuad. The second family holds a buffer of the cube instead, so the release lowers this
    // count by exactly 1.
    const s32 before = referenceCount(quadBuffer.get());

    auto smgr = adopt(new CSceneManager(driver.get(), nullptr));
    // This is the last reference, so the scene manager is destroyed here, and its destruction
    // empties both sets of shared members. The local quadBuffer keeps the buffer alive for the
    // final count.
    smgr = nullptr;
    EXPECT_FALSE(ps::SSharedBuffers::SharedQuad);
    EXPECT_FALSE(ps::SSharedBuffers::SharedIndexBuffer);
    EXPECT_EQ(ps::SSharedBuffers::SharedIndexCapacity, 0u);
    EXPECT_FALSE(collada::particle_system::SSharedBuffers::SharedQuad);
    EXPECT_FALSE(collada::particle_system::SSharedBuffers::SharedIndexBuffer);
    EXPECT_EQ(collada::particle_system::SSharedBuffers::SharedIndexCapacity, 0u);
    EXPECT_EQ(referenceCount(quadBuffer.get()), before - 1);
}

} // namespace

}  // namespace particle_node_test
