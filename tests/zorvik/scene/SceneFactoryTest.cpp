/*
 * Checks the default node and animator factories of a scene manager against two tables that list,
 * in the factory's own order, the type id, the name and the class of each kind. The tests walk a
 * table by index, look up the name and the id, create an object both by name and by id, and
 * compare its class and reference count. Ownership is the thread through most of them: who holds a
 * new object depends on whether a parent or target was given, and a camera is held by the manager
 * as well while it is active. Further tests cover requests that must give null and the settings a
 * new object starts with. Each test builds its own ManagerFixture, so no state passes from one to
 * another.
 */
#include "SceneFactoryTestSupport.h"

#include "scene/CAnimatedMeshSceneNode.h"
#include "scene/CBillboardSceneNode.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CDefaultSceneNodeAnimatorFactory.h"
#include "scene/CDefaultSceneNodeFactory.h"
#include "scene/CDummyTransformationSceneNode.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CLightSceneNode.h"
#include "scene/CMeshSceneNode.h"
#include "scene/CParticleSystemSceneNode.h"
#include "scene/CSceneNodeAnimatorCameraFPS.h"
#include "scene/CSceneNodeAnimatorCameraMaya.h"
#include "scene/CSceneNodeAnimatorCollisionResponse.h"
#include "scene/CSceneNodeAnimatorDeletion.h"
#include "scene/CSceneNodeAnimatorFlyCircle.h"
#include "scene/CSceneNodeAnimatorFlyStraight.h"
#include "scene/CSceneNodeAnimatorFollowSpline.h"
#include "scene/CSceneNodeAnimatorRotation.h"
#include "scene/CSceneNodeAnimatorTexture.h"
#include "scene/CSkyBoxSceneNode.h"
#include "scene/CTerrainSceneNode.h"
#include "scene/CTextSceneNode.h"
#include "scene/IMesh.h"
#include "os.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace scene_factory_test {

using namespace factorytest;

namespace {

// Turns a class check into a plain function whose address fits in the tables below. A class
// derived from T passes as well, and a null object gives false.
template <typename T, typename Base>
bool is(Base* object) {
    return dynamic_cast<T*>(object) != nullptr;
}

// One row of the expected node table. The id that creates a node and the id the node reports are
// separate because several kinds share a class: "cube" and "sphere" both report ESNT_MESH, and the
// three camera kinds report ESNT_CAMERA.
struct NodeKind {
    u32 type;
    const char* name;
    // The class the factory makes, or null for a listed kind that creates nothing.
    bool (*isExpectedClass)(ISceneNode*);
    // The node's own type id.
    u32 reportedType;
};

// The order counts: row i is compared with the factory's index i. The length 16 is also written
// out in the tests, as the expected count, as the loop bound and as the first index outside the
// table, so a new kind means changing those too.
const NodeKind kNodeKinds[] = {
    {makeSceneNodeType('c', 'u', 'b', 'e'), "cube", &is<CMeshSceneNode, ISceneNode>, ESNT_MESH},
    {makeSceneNodeType('s', 'p', 'h', 'r'), "sphere", &is<CMeshSceneNode, ISceneNode>, ESNT_MESH},
    {ESNT_TEXT, "text", &is<CTextSceneNode, ISceneNode>, ESNT_TEXT},
    {ESNT_TERRAIN, "terrain", &is<CTerrainSceneNode, ISceneNode>, ESNT_TERRAIN},
    {ESNT_SKY_BOX, "skyBox", &is<CSkyBoxSceneNode, ISceneNode>, ESNT_SKY_BOX},
    {makeSceneNodeType('s', 'h', 'd', 'w'), "shadowVolume", nullptr, 0},
    {ESNT_MESH, "mesh", &is<CMeshSceneNode, ISceneNode>, ESNT_MESH},
    {ESNT_LIGHT, "light", &is<CLightSceneNode, ISceneNode>, ESNT_LIGHT},
    {ESNT_EMPTY, "empty", &is<CEmptySceneNode, ISceneNode>, ESNT_EMPTY},
    {ESNT_DUMMY_TRANSFORMATION, "dummyTransformation", &is<CDummyTransformationSceneNode, ISceneNode>, ESNT_DUMMY_TRANSFORMATION},
    {ESNT_CAMERA, "camera", &is<CCameraSceneNode, ISceneNode>, ESNT_CAMERA},
    {ESNT_BILLBOARD, "billBoard", &is<CBillboardSceneNode, ISceneNode>, ESNT_BILLBOARD},
    {ESNT_ANIMATED_MESH, "animatedMesh", &is<CAnimatedMeshSceneNode, ISceneNode>, ESNT_ANIMATED_MESH},
    {ESNT_PARTICLE_SYSTEM, "particleSystem", &is<CParticleSystemSceneNode, ISceneNode>, ESNT_PARTICLE_SYSTEM},
    {makeSceneNodeType('c', 'a', 'm', 'M'), "cameraMaya", &is<CCameraSceneNode, ISceneNode>, ESNT_CAMERA},
    {makeSceneNodeType('c', 'a', 'm', 'F'), "cameraFPS", &is<CCameraSceneNode, ISceneNode>, ESNT_CAMERA},
};

// One row of the expected animator table. It needs no separate reported id, since an animator
// reports the same type that it was created with.
struct AnimatorKind {
    s32 type;
    const char* name;
    bool (*isExpectedClass)(ISceneNodeAnimator*);
};

// As with the nodes, row i stands for the factory's index i. The number of rows, 9, is repeated in
// the tests as a count and as the first invalid index.
const AnimatorKind kAnimatorKinds[] = {
    {ESNAT_FLY_CIRCLE, "flyCircle", &is<CSceneNodeAnimatorFlyCircle, ISceneNodeAnimator>},
    {ESNAT_FLY_STRAIGHT, "flyStraight", &is<CSceneNodeAnimatorFlyStraight, ISceneNodeAnimator>},
    {ESNAT_FOLLOW_SPLINE, "followSpline", &is<CSceneNodeAnimatorFollowSpline, ISceneNodeAnimator>},
    {ESNAT_ROTATION, "rotation", &is<CSceneNodeAnimatorRotation, ISceneNodeAnimator>},
    {ESNAT_TEXTURE, "texture", &is<CSceneNodeAnimatorTexture, ISceneNodeAnimator>},
    {ESNAT_DELETION, "deletion", &is<CSceneNodeAnimatorDeletion, ISceneNodeAnimator>},
    {ESNAT_COLLISION_RESPONSE, "collisionResponse", &is<CSceneNodeAnimatorCollisionResponse, ISceneNodeAnimator>},
    {ESNAT_CAMERA_FPS, "cameraFPS", &is<CSceneNodeAnimatorCameraFPS, ISceneNodeAnimator>},
    {ESNAT_CAMERA_MAYA, "cameraMaya", &is<CSceneNodeAnimatorCameraMaya, ISceneNodeAnimator>},
};

// Compares axis by axis with an absolute tolerance, for values that come out of a calculation and
// may differ in the last digits. A failure does not stop the test, so one call can report several
// wrong axes; the text tells which value was meant.
void expectNear(const core::vector3df& actual, const core::vector3df& expected, const std::string& what) {
    EXPECT_NEAR(actual.X, expected.X, 1e-5f) << what;
    EXPECT_NEAR(actual.Y, expected.Y, 1e-5f) << what;
    EXPECT_NEAR(actual.Z, expected.Z, 1e-5f) << what;
}

} // namespace

// ---- node factory ----

TEST(SceneNodeFactory, ManagerBuildsOneOfEachFactory) {
    ManagerFixture f;
    ASSERT_EQ(f.smgr->NodeFactories.size(), 1u);
    ASSERT_EQ(f.smgr->AnimatorFactories.size(), 1u);
    // The lists hold interface pointers, so a cast is needed to see that the default classes were
    // installed.
    EXPECT_NE(dynamic_cast<CDefaultSceneNodeFactory*>(f.nodeFactory()), nullptr);
    EXPECT_NE(dynamic_cast<CDefaultSceneNodeAnimatorFactory*>(f.animatorFactory()), nullptr);
    EXPECT_EQ(f.nodeFactory()->getReferenceCount(), 1) << "the list holds the only reference";
    EXPECT_EQ(f.animatorFactory()->getReferenceCount(), 1);
}

TEST(SceneNodeFactory, TableMapsTypeIdsNamesAndClasses) {
    ManagerFixture f;
    ISceneNodeFactory* factory = f.nodeFactory();
    // Stops the test when the count differs, because the loop below would otherwise compare rows
    // with indices that do not belong together.
    ASSERT_EQ(factory->getCreatableTypeCount(), 16u);

    for (u32 i = 0; i < 16; ++i) {
        const NodeKind& kind = kNodeKinds[i];
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(factory->getCreatableType(i), kind.type);
        ASSERT_NE(factory->getCreatableTypeNameByIndex(i), nullptr);
        EXPECT_STREQ(factory->getCreatableTypeNameByIndex(i), kind.name);
        // The name is also reached through the type id. Since cameras and meshes share their
        // reported ids, this works only with the creating ids of the table, which differ from row
        // to row.
        EXPECT_STREQ(factory->getCreatableTypeName(kind.type), kind.name);

        // By name and by id, without a parent: the caller holds the creation reference.
        for (int byName = 0; byName < 2; ++byName) {
            ISceneNode* node = byName ? factory->createSceneNode(kind.name, nullptr)
                                      : factory->createSceneNode(kind.type, nullptr);
            // For a listed kind without a class, both ways of creating must return null. Skipping
            // the rest also skips the drop, as there is nothing to release.
            if (!kind.isExpectedClass) {
                EXPECT_EQ(node, nullptr);
                continue;
            }
            ASSERT_NE(node, nullptr);
            EXPECT_TRUE(kind.isExpectedClass(node));
            // The node answers with the id of its class, not with the id it was asked for by: a
            // node made as "cameraMaya" says ESNT_CAMERA.
            EXPECT_EQ(node->getType(), kind.reportedType);
            EXPECT_EQ(node->getID(), -1);
            EXPECT_EQ(node->getParent(), nullptr);
            EXPECT_EQ(node->getPosition(), core::vector3df(0.f, 0.f, 0.f));
            EXPECT_EQ(node->getRotation(), core::quaternion(0.f, 0.f, 0.f, 1.f));
            EXPECT_EQ(node->getScale(), core::vector3df(1.f, 1.f, 1.f));
            const bool isCamera = kind.reportedType == ESNT_CAMERA;
            EXPECT_EQ(node->getReferenceCount(), isCamera ? 2 : 1) << "an active camera is also held by the manager";
            // Makes the manager let go of the camera, which brings the count from 2 down to 1, so
            // that the drop below releases the last reference. Without it the camera would live on
            // as the active one after its turn in the loop.
            if (isCamera) f.smgr->setActiveCamera(nullptr);
            node->drop();
        }
    }
}

TEST(SceneNodeFactory, OutsideTheTableGivesNothing) {
    ManagerFixture f;
    ISceneNodeFactory* factory = f.nodeFactory();
    EXPECT_EQ(factory->getCreatableType(16), static_cast<u32>(ESNT_UNKNOWN));
    // The largest u32 checks that the index is compared as an unsigned number; read as signed it
    // would be -1 and slip past a test against the upper end alone.
    EXPECT_EQ(factory->getCreatableType(0xFFFFFFFFu), static_cast<u32>(ESNT_UNKNOWN));
    EXPECT_EQ(factory->getCreatableTypeNameByIndex(16), nullptr);
    EXPECT_EQ(factory->getCreatableTypeName(ESNT_UNKNOWN), nullptr);
    // ESNT_BATCH is an id of the engine that this factory does not list, so knowing an id is not
    // enough for it to have a name or to be creatable here.
    EXPECT_EQ(factory->getCreatableTypeName(ESNT_BATCH), nullptr);

    const u32 childrenBefore = f.smgr->Root->getChildren().size();
    // Names must match in full and in case: "Mesh" and "mesh " with a trailing space are both
    // refused although "mesh" is listed. "shadowVolume" is listed but still creates nothing.
    for (const char* name : {"Mesh", "mesh ", "", "shadowVolume", "unkn", "smgr"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(factory->createSceneNode(name, f.smgr->Root), nullptr);
    }
    EXPECT_EQ(factory->createSceneNode(static_cast<const c8*>(nullptr), f.smgr->Root), nullptr);
    EXPECT_EQ(factory->createSceneNode(static_cast<u32>(ESNT_UNKNOWN), f.smgr->Root), nullptr);
    EXPECT_EQ(factory->createSceneNode(static_cast<u32>(ESNT_BATCH), f.smgr->Root), nullptr);
    // A refused request must leave the parent as it was, so the number of children is compared
    // over all the attempts above.
    EXPECT_EQ(f.smgr->Root->getChildren().size(), childrenBefore);
}

TEST(SceneNodeFactory, ParentKeepsTheOnlyReference) {
    ManagerFixture f;
    // With a parent the factory gives up its creation reference, and the parent's is the only one
    // left. The caller must not drop such a node, unlike one made without a parent.
    ISceneNode* node = f.nodeFactory()->createSceneNode(ESNT_EMPTY, f.smgr->Root);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getParent(), f.smgr->Root);
    EXPECT_EQ(node->getReferenceCount(), 1);
    // New children are appended, so the latest one is at the back of the parent's list.
    EXPECT_EQ(f.smgr->Root->getChildren().back(), node);
    EXPECT_EQ(node->getSceneManager(), f.smgr.get());

    // The parent may be any node of the scene, not just the root, and the same rule for references
    // holds one level further down.
    ISceneNode* child = f.nodeFactory()->createSceneNode("light", node);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getParent(), node);
    EXPECT_EQ(child->getReferenceCount(), 1);

    // The manager's own entry reaches the factory with the root as default parent.
    ISceneNode* added = f.smgr->addSceneNode("dummyTransformation");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->getParent(), f.smgr->Root);
    EXPECT_EQ(added->getReferenceCount(), 1);
}

TEST(SceneNodeFactory, CamerasBecomeActiveWithTheirAnimators) {
    ManagerFixture f;
    struct Case {
        const char* name;
        s32 animatorType;
    };
    // The type -1 marks the camera that comes without an animator; the other two must bring
    // exactly the one named here.
    const Case cases[] = {{"camera", -1}, {"cameraMaya", ESNAT_CAMERA_MAYA}, {"cameraFPS", ESNAT_CAMERA_FPS}};
    ICameraSceneNode* previous = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ISceneNode* node = f.smgr->addSceneNode(c.name);
        auto* camera = dynamic_cast<CCameraSceneNode*>(node);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(f.smgr->getActiveCamera(), camera) << "the newest camera is active";
        EXPECT_NE(camera, previous);
        // One reference belongs to the parent and one to the manager for its active camera. When
        // the next camera in the loop takes over, the manager's reference moves on to that one.
        EXPECT_EQ(camera->getReferenceCount(), 2) << "parent and active-camera references";
        EXPECT_EQ(camera->getTarget(), core::vector3df(0.f, 0.f, 100.f));
        if (c.animatorType < 0) {
            EXPECT_TRUE(camera->getAnimators().empty());
        } else {
            ASSERT_EQ(camera->getAnimators().size(), 1u);
            // Here the factory has given up its reference to the animator, since nobody but the
            // camera is handed the pointer. Compare the animator factory used directly, where the
            // caller keeps one.
            ISceneNodeAnimator* animator = camera->getAnimators().front();
            EXPECT_EQ(animator->getType(), c.animatorType);
            EXPECT_EQ(animator->getReferenceCount(), 1) << "the camera holds the only reference";
        }
        previous = camera;
    }
    // After the loop this is the camera made last. Nothing has replaced it, so it must still be
    // held by both its parent and the manager.
    if (previous) EXPECT_EQ(previous->getReferenceCount(), 2);
}

TEST(SceneNodeFactory, KindsCarryTheirDefaultSettings) {
    ManagerFixture f;
    ISceneNodeFactory* factory = f.nodeFactory();

    // The nodes of this test are created under the root, which owns them, so none is dropped here.
    // A failed creation gives null, passes through the cast as null and is caught by the assertion
    // after it.
    auto* cube = dynamic_cast<CMeshSceneNode*>(factory->createSceneNode("cube", f.smgr->Root));
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(cube->getMesh(), nullptr);
    // An edge length of 1 centred on the origin reaches from -0.5 to 0.5 on each axis.
    expectNear(cube->getMesh()->getBoundingBox().MinEdge, {-0.5f, -0.5f, -0.5f}, "cube of size 1");
    expectNear(cube->getMesh()->getBoundingBox().MaxEdge, {0.5f, 0.5f, 0.5f}, "cube of size 1");

    auto* sphere = dynamic_cast<CMeshSceneNode*>(factory->createSceneNode("sphere", f.smgr->Root));
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(sphere->getMesh(), nullptr);
    EXPECT_NEAR(sphere->getMesh()->getBoundingBox().MaxEdge.Y, 5.f, 1e-4f) << "radius 5";

    auto* mesh = dynamic_cast<CMeshSceneNode*>(factory->createSceneNode("mesh", f.smgr->Root));
    ASSERT_NE(mesh, nullptr);
    // A node of the kind "mesh" starts empty, in contrast to "cube" and "sphere", which bring
    // their geometry with them. Code that asks for its mesh has to expect null.
    EXPECT_EQ(mesh->getMesh(), nullptr);

    auto* text = dynamic_cast<CTextSceneNode*>(factory->createSceneNode("text", f.smgr->Root));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getText(), L"example");
    EXPECT_EQ(text->getTextColor().toRGBA(), 0x64FFFFFFu);
    // The text is set from the start but no font is, so a caller has to supply one. The collision
    // manager, by contrast, is already that of the scene.
    EXPECT_EQ(text->getFont(), nullptr);
    EXPECT_EQ(text->getCollisionManager(), f.smgr->getSceneCollisionManager());

    auto* terrain = dynamic_cast<CTerrainSceneNode*>(factory->createSceneNode("terrain", f.smgr->Root));
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->getLodLevels(), 17);
    EXPECT_EQ(terrain->getPatchVertices(), 17);
    // Compares addresses: the terrain node uses the very file system object of the fixture, not
    // one of its own.
    EXPECT_EQ(terrain->getFileSystem().get(), f.fs.get());

    auto* billboard = dynamic_cast<CBillboardSceneNode*>(factory->createSceneNode("billBoard", f.smgr->Root));
    ASSERT_NE(billboard, nullptr);
    // Both colours are filled in by the one call below, which takes them by reference.
    video::SColor top, bottom;
    billboard->getColor(top, bottom);
    EXPECT_EQ(top.toRGBA(), 0xFFFFFFFFu);
    EXPECT_EQ(bottom.toRGBA(), 0xFFFFFFFFu);

    auto* animated = dynamic_cast<CAnimatedMeshSceneNode*>(factory->createSceneNode("animatedMesh", f.smgr->Root));
    ASSERT_NE(animated, nullptr);
    EXPECT_EQ(animated->getMesh(), nullptr);

    auto* sky = dynamic_cast<CSkyBoxSceneNode*>(factory->createSceneNode("skyBox", f.smgr->Root));
    ASSERT_NE(sky, nullptr);
    // One material for each of the six faces of the box.
    EXPECT_EQ(sky->getMaterialCount(), 6u);
}

// The factory is counted by reference, so user code can hold it longer than the manager it came
// from. Creating must still work then, without touching the manager that is gone.
TEST(SceneNodeFactory, FactoryOutlivingItsManagerStillCreatesPlainNodes) {
    boost::intrusive_ptr<ISceneNodeFactory> factory;
    {
        ManagerFixture f;
        // This copy of the pointer keeps the factory alive when the fixture, and with it the
        // manager, is destroyed at the closing brace.
        factory = f.smgr->NodeFactories[0];
    }
    ISceneNode* camera = factory->createSceneNode("camera", nullptr);
    ASSERT_NE(camera, nullptr) << "no manager to activate it in, and no crash";
    // The count is 1 here and not the 2 seen with a living manager, because nobody takes the
    // camera as the active one. The drop that follows therefore frees it.
    EXPECT_EQ(camera->getReferenceCount(), 1);
    camera->drop();
}

// ---- animator factory ----

TEST(SceneNodeAnimatorFactory, TableMapsTypesNamesAndClasses) {
    ManagerFixture f;
    ISceneNodeAnimatorFactory* factory = f.animatorFactory();
    // Fatal on a mismatch for the same reason as in the node test: the rows and the factory's
    // indices have to line up.
    ASSERT_EQ(factory->getCreatableAnimatorTypeCount(), 9u);
    for (u32 i = 0; i < 9; ++i) {
        const AnimatorKind& kind = kAnimatorKinds[i];
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(factory->getCreatableAnimatorType(i), kind.type);
        EXPECT_STREQ(factory->getCreatableAnimatorTypeNameByIndex(i), kind.name);
        EXPECT_STREQ(factory->getCreatableAnimatorTypeName(kind.type), kind.name);

        // The first pass asks by type, the second by name; both must lead to the same class and
        // type. With a null target nothing else takes hold of the animator, so the caller owns the
        // single reference and drops it.
        for (int byName = 0; byName < 2; ++byName) {
            ISceneNodeAnimator* animator =
                byName ? factory->createAnimator(kind.name, nullptr) : factory->createAnimator(kind.type, nullptr);
            ASSERT_NE(animator, nullptr);
            EXPECT_TRUE(kind.isExpectedClass(animator));
            EXPECT_EQ(animator->getType(), kind.type);
            EXPECT_EQ(animator->getReferenceCount(), 1);
            animator->drop();
        }
    }
}

TEST(SceneNodeAnimatorFactory, OutsideTheTableGivesNothing) {
    ManagerFixture f;
    ISceneNodeAnimatorFactory* factory = f.animatorFactory();
    // Index 9 is the first one past the nine rows. It gives the unknown type, while the lookups of
    // a name answer with null.
    EXPECT_EQ(factory->getCreatableAnimatorType(9), ESNAT_UNKNOWN);
    EXPECT_EQ(factory->getCreatableAnimatorTypeNameByIndex(9), nullptr);
    EXPECT_EQ(factory->getCreatableAnimatorTypeName(-1), nullptr);
    EXPECT_EQ(factory->getCreatableAnimatorTypeName(ESNAT_UNKNOWN), nullptr);
    EXPECT_EQ(factory->getCreatableAnimatorTypeName(9), nullptr);

    // A target is passed to the refused requests so that the last check can show that none of them
    // attached anything to it.
    ISceneNode* target = f.smgr->addSceneNode("empty");
    // "camera" is a valid name in the node factory, but the animator factory has a table of its
    // own and must not know it.
    for (const char* name : {"Rotation", "rotation ", "", "camera"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(factory->createAnimator(name, target), nullptr);
    }
    EXPECT_EQ(factory->createAnimator(static_cast<const c8*>(nullptr), target), nullptr);
    // Covers both sides of the valid range: a negative type, the first values past the end and one
    // far away. The value is added to the message, since the loop has no trace of its own.
    for (s32 type : {-1, 9, 10, 1000}) EXPECT_EQ(factory->createAnimator(type, target), nullptr) << type;
    EXPECT_TRUE(target->getAnimators().empty());
}

// The rule for references differs from that of the node factory. Attaching to the target adds a
// reference, but the caller keeps the creation one as well, so the count is 2 and the caller must
// drop the animator even when a target was given.
TEST(SceneNodeAnimatorFactory, TargetGetsTheAnimatorAndCallerKeepsAReference) {
    ManagerFixture f;
    // The kind "camera" comes without an animator, so the one counted below can only be the one
    // made here.
    ISceneNode* node = f.smgr->addSceneNode("camera");
    ISceneNodeAnimator* animator = f.animatorFactory()->createAnimator("cameraMaya", node);
    ASSERT_NE(animator, nullptr);
    ASSERT_EQ(node->getAnimators().size(), 1u);
    EXPECT_EQ(node->getAnimators().front(), animator);
    EXPECT_EQ(animator->getReferenceCount(), 2);
    animator->drop();
    // Read through the node, as the caller's own reference has just been given up and the node's
    // is what keeps the animator alive.
    EXPECT_EQ(node->getAnimators().front()->getReferenceCount(), 1);
}

TEST(SceneNodeAnimatorFactory, AnimatorsCarryTheirDefaultSettings) {
    ManagerFixture f;
    ISceneNodeAnimatorFactory* factory = f.animatorFactory();
    ISceneNode* target = f.smgr->addSceneNode("empty");
    // Read before the first animator is made, so that it is a lower bound for the start and finish
    // times checked below.
    const u32 before = os::Timer::getTime();
    // adopt takes over the caller's reference, which is then released at the end of the test. The
    // target's own references keep the animators in its list until the fixture goes.
    auto make = [&](s32 type) { return adopt(factory->createAnimator(type, target)); };

    auto circle = make(ESNAT_FLY_CIRCLE);
    auto* flyCircle = dynamic_cast<CSceneNodeAnimatorFlyCircle*>(circle.get());
    ASSERT_NE(flyCircle, nullptr);
    EXPECT_EQ(flyCircle->getCenter(), core::vector3df(0.f, 0.f, 0.f));
    EXPECT_EQ(flyCircle->getRadius(), 10.f);
    // The settings compared exactly are expected to be stored as given. Those that pass through a
    // calculation, such as the direction here, are compared with a tolerance.
    EXPECT_EQ(flyCircle->getSpeed(), 0.001f);
    expectNear(flyCircle->getDirection(), {0.f, 1.f, 0.f}, "direction");
    EXPECT_GE(flyCircle->getStartTime(), before);

    auto straight = make(ESNAT_FLY_STRAIGHT);
    auto* flyStraight = dynamic_cast<CSceneNodeAnimatorFlyStraight*>(straight.get());
    ASSERT_NE(flyStraight, nullptr);
    EXPECT_EQ(flyStraight->getStart(), core::vector3df(0.f, 0.f, 0.f));
    EXPECT_EQ(flyStraight->getEnd(), core::vector3df(100.f, 100.f, 100.f));
    EXPECT_EQ(flyStraight->getTimeForWay(), 10000u);
    EXPECT_TRUE(flyStraight->getLoop());
    EXPECT_GE(flyStraight->getStartTime(), before);

    auto spline = make(ESNAT_FOLLOW_SPLINE);
    auto* followSpline = dynamic_cast<CSceneNodeAnimatorFollowSpline*>(spline.get());
    ASSERT_NE(followSpline, nullptr);
    // The spline starts at time 0, whereas the circle and the straight flight above take the
    // timer's value at their creation.
    EXPECT_EQ(followSpline->getStartTime(), 0u);
    ASSERT_EQ(followSpline->getPoints().size(), 2u);
    EXPECT_EQ(followSpline->getPoints()[0], core::vector3df(0.f, 0.f, 0.f));
    EXPECT_EQ(followSpline->getPoints()[1], core::vector3df(10.f, 5.f, 10.f));
    EXPECT_EQ(followSpline->getSpeed(), 1.f);
    EXPECT_EQ(followSpline->getTightness(), 0.5f);

    auto rotation = make(ESNAT_ROTATION);
    auto* rotator = dynamic_cast<CSceneNodeAnimatorRotation*>(rotation.get());
    ASSERT_NE(rotator, nullptr);
    // The rotation is a quaternion of unit length. X = sin(0.15) = 0.149438 and W = cos(0.15) =
    // 0.988771, so the half angle is 0.15 and each step turns by 0.3 radians about the X axis.
    EXPECT_NEAR(rotator->getRotation().X, 0.149438f, 1e-6f);
    EXPECT_EQ(rotator->getRotation().Y, 0.f);
    EXPECT_EQ(rotator->getRotation().Z, 0.f);
    EXPECT_NEAR(rotator->getRotation().W, 0.988771f, 1e-6f);

    auto texture = make(ESNAT_TEXTURE);
    auto* textures = dynamic_cast<CSceneNodeAnimatorTexture*>(texture.get());
    ASSERT_NE(textures, nullptr);
    // The list of textures is empty at first, so the frame time and the loop flag have nothing to
    // act on until textures are supplied.
    EXPECT_TRUE(textures->getTextures().empty());
    EXPECT_EQ(textures->getTimePerFrame(), 250u);
    EXPECT_TRUE(textures->getLoop());

    auto deletion = make(ESNAT_DELETION);
    auto* deleter = dynamic_cast<CSceneNodeAnimatorDeletion*>(deletion.get());
    ASSERT_NE(deleter, nullptr);
    EXPECT_EQ(deleter->getSceneManager(), f.smgr.get());
    // The exact moment of creation is not known, so the finish time is held between two bounds:
    // 5000 after the time read at the start, and 5000 after the time now. With readings of 100 and
    // 103 it must lie from 5100 to 5103.
    EXPECT_GE(deleter->getFinishTime(), before + 5000);
    EXPECT_LE(deleter->getFinishTime(), os::Timer::getTime() + 5000);

    auto collision = make(ESNAT_COLLISION_RESPONSE);
    auto* response = dynamic_cast<CSceneNodeAnimatorCollisionResponse*>(collision.get());
    ASSERT_NE(response, nullptr);
    // No world to collide with is set by default; the caller has to supply one, and code that
    // reads it must expect null.
    EXPECT_EQ(response->getWorld(), nullptr);
    EXPECT_EQ(response->getEllipsoidRadius(), core::vector3df(30.f, 60.f, 30.f));
    expectNear(response->getGravity(), {0.f, -0.1f, 0.f}, "gravity -100, stored per millisecond");
    EXPECT_EQ(response->getEllipsoidTranslation(), core::vector3df(0.f, 0.f, 0.f));
    EXPECT_EQ(response->getSlidingSpeed(), 0.0005f);

    auto fps = make(ESNAT_CAMERA_FPS);
    auto* walker = dynamic_cast<CSceneNodeAnimatorCameraFPS*>(fps.get());
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->getRotateSpeed(), 100.f);
    // The speed is converted from seconds to milliseconds, 500 / 1000 = 0.5, and compared with a
    // tolerance because of that. The rotation speed above keeps its value of 100.
    EXPECT_NEAR(walker->getMoveSpeed(), 0.5f, 1e-6f) << "500 per second";
    EXPECT_EQ(walker->getJumpSpeed(), 0.f);
    EXPECT_EQ(walker->getKeyMap().size(), 5u) << "the default key map";
    EXPECT_TRUE(walker->isVerticalMovementAllowed());

    auto maya = make(ESNAT_CAMERA_MAYA);
    auto* orbiter = dynamic_cast<CSceneNodeAnimatorCameraMaya*>(maya.get());
    ASSERT_NE(orbiter, nullptr);
    EXPECT_EQ(orbiter->getRotateSpeed(), -1500.f);
    EXPECT_EQ(orbiter->getZoomSpeed(), 200.f);
    EXPECT_EQ(orbiter->getMoveSpeed(), 1500.f);

    // All nine were attached to the same target, so a new animator is added beside the earlier
    // ones and does not replace them.
    EXPECT_EQ(target->getAnimators().size(), 9u);
}

TEST(SceneNodeAnimatorFactory, HoldsTheCursorControl) {
    ManagerFixture f;
    // The count is read first because the manager's own factory may hold the cursor too; what
    // matters below is the change, not the total.
    const s32 held = f.cursor->getReferenceCount();
    {
        // Built directly instead of taken from the manager, so that its lifetime ends with the
        // block. The count must rise by exactly one while it lives and fall back afterwards, which
        // shows that the constructor and the destructor are in balance.
        auto factory = adopt(new CDefaultSceneNodeAnimatorFactory(f.smgr.get(), f.cursor.get()));
        EXPECT_EQ(f.cursor->getReferenceCount(), held + 1);
    }
    EXPECT_EQ(f.cursor->getReferenceCount(), held);
}

}  // namespace scene_factory_test
