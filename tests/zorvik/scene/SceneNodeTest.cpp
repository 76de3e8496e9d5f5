/*
 * Exercises a scene node through its public calls: transforms, tree membership, animation walks,
 * searches, cloning and attributes. The tests share no nodes, so each can run alone. Setters mark
 * change bits, and matrices and world boxes catch up later through a getter,
 * updateAbsolutePosition or onAnimate, so the order of set, update and read matters in many
 * checks. Nodes are reference counted: adopt holds the creating reference, containers add their
 * own, and raw pointers are dropped once handed over. Logs and counters passed by pointer are
 * declared before the nodes, because they are still written to during destruction.
 */
#include "SceneNodeTestSupport.h"
#include "support/TestSupport.h"

#include "CAttributes.h"
#include "scene/CEmptySceneNode.h"
#include "scene/ITriangleSelector.h"

#include <cmath>

#include <boost/intrusive_ptr.hpp>

// Everything below stays inside this file when unity builds join test files.
namespace scene_node_test {

using namespace scenetest;

namespace {

// Sine and cosine of 45 degrees. A quaternion stores the half angle, so {0, 0, k, k} is a 90
// degree turn about Z.
constexpr f32 kHalfSqrt2 = 0.70710677f;

using qxtest::adopt;

// A selector that reports its own destruction, which lets a test tell a released reference from a
// leaked one. The counter belongs to the test and must outlive the selector.
class TestSelector : public ITriangleSelector {
public:
    explicit TestSelector(int* destroyed) : Destroyed(destroyed) {}
    ~TestSelector() override { ++*Destroyed; }
    int* Destroyed;
};

// Copies the names into strings in list order, so a comparison checks text and order rather than
// pointers and prints readable names on failure.
std::vector<std::string> names(const core::array<ISceneNode*>& nodes) {
    std::vector<std::string> out;
    for (ISceneNode* n : nodes) out.emplace_back(n->getName());
    return out;
}

// Same as names, but for the direct children of one node. It does not descend, so deeper levels
// need a second call on a child.
std::vector<std::string> childNames(const ISceneNode* node) {
    std::vector<std::string> out;
    for (ISceneNode* c : node->getChildren()) out.emplace_back(c->getName());
    return out;
}

// ---- construction and type ids ----

TEST(SceneNode, FreshNodeHasBuiltMatricesAndNoTree) {
    // No update is called before the checks: the constructor alone must leave the relative and
    // absolute matrices built and equal, which holds because there is no parent to combine with.
    auto node = adopt(new TestNode(7, core::vector3df(1.f, 2.f, 3.f)));
    EXPECT_EQ(node->getFlags(), 0x721u);
    EXPECT_EQ(node->getReferenceCount(), 1);
    EXPECT_EQ(node->getRelativeTransformation(), node->getAbsoluteTransformation());
    EXPECT_EQ(node->getAbsolutePosition(), core::vector3df(1.f, 2.f, 3.f));
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getSceneManager(), nullptr);
    EXPECT_EQ(node->getID(), 7);
    EXPECT_STREQ(node->getName(), "");
    EXPECT_EQ(node->getAutomaticCulling(), EAC_OFF);
    EXPECT_EQ(node->getTriangleSelector(), nullptr);
    EXPECT_EQ(node->getTag(), 0);
    EXPECT_EQ(node->getCameraOffset(), 0.f);
    EXPECT_EQ(node->getRenderingLayer(), 0);
    EXPECT_EQ(node->getMaterialCount(), 0u);
    // With a material count of 0, index 0 is already out of range and has to give null instead of
    // touching a material.
    EXPECT_EQ(node->getMaterial(0), nullptr);
    EXPECT_EQ(node->getRenderDataSortKey(nullptr), -1);
    EXPECT_TRUE(node->onRegisterSceneNode());
    EXPECT_STREQ(node->getUID(), "");
    EXPECT_EQ(node->getSourceData(), nullptr);
    EXPECT_EQ(node->getSourceText(), nullptr);
}

// The ids are compared as plain numbers, so a change of byte order shows up here. For 'e', 'm',
// 't', 'y' the bytes are 65, 6D, 74, 79, and with 'e' lowest the value reads 0x79746D65.
TEST(SceneNode, TypeIdsKeepTheFirstCharacterInTheLowestByte) {
    struct Case {
        u32 id;
        u32 expected;
    };
    const Case cases[] = {{ESNT_UNKNOWN, 0x6E6B6E75u}, {ESNT_ANY, 0x5F796E61u}, {ESNT_SCENE_MANAGER, 0x72676D73u},
                          {makeSceneNodeType('e', 'm', 't', 'y'), 0x79746D65u}};
    for (const Case& c : cases) EXPECT_EQ(c.id, c.expected);
    auto node = adopt(new CEmptySceneNode());
    EXPECT_EQ(node->getType(), ESNT_EMPTY);
    EXPECT_EQ(node->getAutomaticCulling(), EAC_OFF);
}

// ---- matrices ----

TEST(SceneNode, RelativeMatrixFollowsQuaternionScaleAndTranslation) {
    struct Case {
        const char* what;
        core::quaternion rotation;
        core::vector3df scale;
        core::vector3df position;
        f32 expected[16];
    };
    const Case cases[] = {
        {"scale and move", identityRotation(), {2.f, 3.f, 4.f}, {1.f, 2.f, 3.f},
         {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1}},
        {"quarter turn about Z", {0.f, 0.f, kHalfSqrt2, kHalfSqrt2}, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f},
         {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"quarter turn about Y, scale 2", {0.f, kHalfSqrt2, 0.f, kHalfSqrt2}, {2.f, 2.f, 2.f}, {10.f, 0.f, 0.f},
         {0, 0, 2, 0, 0, 2, 0, 0, -2, 0, 0, 0, 10, 0, 0, 1}},
        {"half turn about X", {1.f, 0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, {0.f, -5.f, 0.f},
         {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, -5, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The constructor takes position, rotation, scale, while the table lists rotation, scale,
        // position, so the arguments are picked by name here.
        auto node = adopt(new TestNode(-1, c.position, c.rotation, c.scale));
        const core::matrix4& m = node->getRelativeTransformation();
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], c.expected[i], 1e-6f) << "element " << i;
        // None of the table's matrices is an identity, so a leftover identity marker would
        // describe the wrong contents.
        EXPECT_FALSE(m.getDefinitelyIdentityMatrix());
    }
}

// A position change alone patches the translation into the existing matrix. Rebuilding from
// rotation and scale would drop the 0.5 in element 4, since a quaternion and a scale cannot
// express shear.
TEST(SceneNode, OnlyAMovedNodeKeepsItsRotationPart) {
    auto node = adopt(new TestNode());
    core::matrix4 sheared;
    sheared[0] = 1.f;
    sheared[4] = 0.5f; // not a rotation and scale: rebuilding would lose it
    // Starts at 1 so that the later 4 proves the translation was really overwritten.
    sheared[12] = 1.f;
    node->setRelativeTransformation(sheared);
    node->setPosition(core::vector3df(4.f, 5.f, 6.f));
    // 0x18 is two bits: 0x10 left by setRelativeTransformation and 0x08 added by setPosition. The
    // move must not clear the first, which records that the matrix was given from outside.
    EXPECT_EQ(node->getFlags() & 0x1Eu, 0x18u);
    // Reading the matrix is what applies the pending move. Afterwards 0x08 is gone and 0x10
    // remains, so a later move can patch the matrix again.
    const core::matrix4& m = node->getRelativeTransformation();
    EXPECT_EQ(m[4], 0.5f);
    EXPECT_EQ(m[12], 4.f);
    EXPECT_EQ(m[13], 5.f);
    EXPECT_EQ(m[14], 6.f);
    EXPECT_EQ(node->getFlags() & 0x1Eu, 0x10u);
}

// Traces the bits from 0x721: the move adds 0x08 and gives 0x729, the update applies it and
// returns to 0x721, then scale and rotation together add 0x06 and give 0x727. Reading the flags
// does not itself apply anything, so the pending bits stay visible.
TEST(SceneNode, UpdateFlagsFollowTheChangeBits) {
    auto node = adopt(new TestNode());
    node->setPosition(core::vector3df(1.f, 0.f, 0.f));
    EXPECT_EQ(node->getFlags(), 0x729u);
    node->updateAbsolutePosition(false);
    EXPECT_EQ(node->getFlags(), 0x721u);
    node->setScale(core::vector3df(2.f, 2.f, 2.f));
    node->setRotation(identityRotation());
    EXPECT_EQ(node->getFlags(), 0x727u);
}

// A child's world matrix combines its own relative matrix with its parent's world matrix. In the
// second case the grandchild sits at (1,0,0) + (1,1,1) = (2,1,1) in the parent's space, and the
// scale (2,3,4) makes that (4,3,4). In the third, (1,0,1) becomes (0,0,2) + (-2,0,0), and adding
// the parent's (10,0,0) gives (8,0,2).
TEST(SceneNode, TransformsPropagateDownTheTree) {
    struct Case {
        const char* what;
        core::vector3df parentPosition;
        core::quaternion parentRotation;
        core::vector3df parentScale;
        core::vector3df childPosition;
        core::vector3df grandchildPosition;
        core::vector3df expectedChild;
        core::vector3df expectedGrandchild;
    };
    const Case cases[] = {
        {"translations add", {1, 2, 3}, identityRotation(), {1, 1, 1}, {10, 0, 0}, {0, 5, 0}, {11, 2, 3}, {11, 7, 3}},
        {"parent scale stretches offsets", {0, 0, 0}, identityRotation(), {2, 3, 4}, {1, 1, 1}, {1, 0, 0},
         {2, 3, 4}, {4, 3, 4}},
        {"parent turn about Y", {10, 0, 0}, {0, kHalfSqrt2, 0, kHalfSqrt2}, {2, 2, 2}, {1, 0, 0}, {0, 0, 1},
         {10, 0, 2}, {8, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parent = adopt(new TestNode(-1, c.parentPosition, c.parentRotation, c.parentScale));
        auto child = adopt(new TestNode(-1, c.childPosition));
        auto grandchild = adopt(new TestNode(-1, c.grandchildPosition));
        parent->addChild(child.get());
        child->addChild(grandchild.get());
        // With true the update goes on into the children. The grandchild is two levels down, so
        // the recursion has to pass through the child first.
        parent->updateAbsolutePosition(true);
        expectNear(child->getAbsolutePosition(), c.expectedChild);
        expectNear(grandchild->getAbsolutePosition(), c.expectedGrandchild);

        // The same through the animation walk after the parent moved.
        parent->setPosition(c.parentPosition + core::vector3df(0.f, 100.f, 0.f));
        parent->onAnimate(0);
        expectNear(grandchild->getAbsolutePosition(), c.expectedGrandchild + core::vector3df(0.f, 100.f, 0.f));
    }
}

// An unmoved branch costs no matrix request, while a moved node drags its descendants along even
// though they carry no change of their own. The counters make this visible where positions alone
// would not.
TEST(SceneNode, AnimationWalkRecomputesOnlyMovedBranches) {
    auto root = adopt(new TestNode());
    auto moved = adopt(new TestNode());
    auto movedChild = adopt(new TestNode());
    auto still = adopt(new TestNode());
    root->addChild(moved.get());
    moved->addChild(movedChild.get());
    root->addChild(still.get());
    // Settles the tree first: adding children leaves change marks, and these would otherwise cause
    // requests in the walk under test. The counters are reset afterwards for the same reason.
    root->onAnimate(0);
    for (TestNode* n : {root.get(), moved.get(), movedChild.get(), still.get()}) {
        EXPECT_EQ(n->getFlags() & ESNF_ABSOLUTE_CHANGED, 0u) << "cleared after the walk";
        n->RelativeRequests = 0;
    }

    moved->setPosition(core::vector3df(0.f, 1.f, 0.f));
    root->onAnimate(16);
    EXPECT_EQ(root->RelativeRequests, 0);
    EXPECT_EQ(moved->RelativeRequests, 1);
    EXPECT_EQ(movedChild->RelativeRequests, 1) << "its parent's matrix changed";
    EXPECT_EQ(still->RelativeRequests, 0);
    expectNear(movedChild->getAbsolutePosition(), core::vector3df(0.f, 1.f, 0.f));
}

// Position comes from elements 12 to 14 and scale from the length of each axis row: (0,-2,0) has
// length 2, so the scale is (2,1,1). The given matrix is kept as it is and returned unchanged, not
// rebuilt from the three parts.
TEST(SceneNode, SetRelativeTransformationTakesPositionRotationAndScale) {
    auto node = adopt(new TestNode());
    core::matrix4 m; // quarter turn about Z, scaled 2 along x, moved
    m[0] = 0.f;
    m[1] = -2.f;
    m[4] = 1.f;
    m[5] = 0.f;
    m[12] = 3.f;
    m[13] = 4.f;
    m[14] = 5.f;
    node->setRelativeTransformation(m);
    EXPECT_EQ(node->getPosition(), core::vector3df(3.f, 4.f, 5.f));
    expectNear(node->getScale(), core::vector3df(2.f, 1.f, 1.f));
    // The rotation is read from the scaled matrix as it stands: Z / W = 3 / 2.
    const core::quaternion& q = node->getRotation();
    EXPECT_EQ(q.X, 0.f);
    EXPECT_EQ(q.Y, 0.f);
    EXPECT_NEAR(q.Z, 0.8320503f, 1e-6f);
    EXPECT_NEAR(q.W, 0.5547002f, 1e-6f);
    EXPECT_EQ(node->getFlags() & 0x1Eu, 0x10u);
    EXPECT_EQ(node->getRelativeTransformation(), m);
}

// The wanted world matrix is multiplied by the inverse of the parent's. World x 7 under a parent
// at 5 with scale 2 gives (7 - 5) / 2 = 1, and an unscaled world needs a relative scale of 1 / 2.
TEST(SceneNode, SetAbsoluteTransformationSolvesForTheRelativeTransform) {
    auto parent = adopt(new TestNode(-1, core::vector3df(5.f, 0.f, 0.f), identityRotation(), core::vector3df(2.f, 2.f, 2.f)));
    auto child = adopt(new TestNode());
    child->Box = core::aabbox3df(0.f, 0.f, 0.f, 1.f, 1.f, 1.f);
    parent->addChild(child.get());
    parent->updateAbsolutePosition(true);
    // Taken by value on purpose: a reference could point at the node's own cached box, and the
    // comparison at the end would then compare the box with itself. The call also fills the cache
    // before the matrix changes.
    const core::aabbox3df before = child->getTransformedBoundingBox();

    core::matrix4 world;
    world.setTranslation(core::vector3df(7.f, 0.f, 0.f));
    child->setAbsoluteTransformation(world);
    EXPECT_EQ(child->getAbsoluteTransformation(), world);
    expectNear(child->getPosition(), core::vector3df(1.f, 0.f, 0.f));
    expectNear(child->getScale(), core::vector3df(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(child->getRotation(), identityRotation());
    // The world matrix is already in place, but the mark stays set so the next update still treats
    // the node as changed and refreshes what depends on it.
    EXPECT_NE(child->getFlags() & ESNF_ABSOLUTE_CHANGED, 0u);
    EXPECT_EQ(child->getTransformedBoundingBox(), before) << "box not refreshed until the next recomputation";
}

// A parent scale of 0 on x makes its matrix singular, so there is no inverse to solve with. The
// fallback uses the given matrix as the relative one, which keeps position and scale exact, and
// reading a rotation from a matrix with a zero row must not yield NaN or infinity.
TEST(SceneNode, SetAbsoluteTransformationUnderAFlatParentStaysFinite) {
    auto parent = adopt(new TestNode(-1, core::vector3df(0.f, 0.f, 0.f), identityRotation(), core::vector3df(0.f, 1.f, 1.f)));
    auto child = adopt(new TestNode());
    parent->addChild(child.get());
    parent->updateAbsolutePosition(true);
    core::matrix4 world;
    world.setScale(core::vector3df(0.f, 1.f, 1.f));
    world.setTranslation(core::vector3df(2.f, 3.f, 4.f));
    child->setAbsoluteTransformation(world);
    EXPECT_EQ(child->getPosition(), core::vector3df(2.f, 3.f, 4.f)) << "no inverse: the matrix is taken as relative";
    const core::quaternion& q = child->getRotation();
    for (f32 v : {q.X, q.Y, q.Z, q.W}) EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(child->getScale(), core::vector3df(0.f, 1.f, 1.f));
}

// The first box is -1..1 scaled by 2 and moved by 10 on x, hence 8..12 and -2..2. Assigning Box
// directly marks nothing, so the old world box is still returned until a matrix update makes it
// stale.
TEST(SceneNode, WorldBoxIsCachedUntilTheMatrixChanges) {
    auto node = adopt(new TestNode(-1, core::vector3df(10.f, 0.f, 0.f), identityRotation(), core::vector3df(2.f, 2.f, 2.f)));
    node->Box = core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f);
    EXPECT_EQ(node->getTransformedBoundingBox(), core::aabbox3df(8.f, -2.f, -2.f, 12.f, 2.f, 2.f));
    EXPECT_EQ(node->getFlags() & ESNF_BOX_STALE, 0u);

    node->Box = core::aabbox3df(0.f, 0.f, 0.f, 1.f, 1.f, 1.f);
    EXPECT_EQ(node->getTransformedBoundingBox(), core::aabbox3df(8.f, -2.f, -2.f, 12.f, 2.f, 2.f)) << "cached";

    // The new rotation only takes effect on the box through the update that follows. The turn maps
    // (x, y) to (y, -x), so the scaled box 0..2 ends at x 10..12 and y -2..0. The corners must be
    // sorted again, because the old minimum corner is no longer the minimum.
    node->setRotation(core::quaternion(0.f, 0.f, kHalfSqrt2, kHalfSqrt2));
    node->updateAbsolutePosition(false);
    const core::aabbox3df& box = node->getTransformedBoundingBox();
    expectNear(box.MinEdge, core::vector3df(10.f, -2.f, 0.f));
    expectNear(box.MaxEdge, core::vector3df(12.f, 0.f, 2.f));
}

// ---- children ----

TEST(SceneNode, AddingAnExistingChildMovesItToTheEnd) {
    auto parent = adopt(new TestNode());
    auto a = adopt(new TestNode());
    auto b = adopt(new TestNode());
    a->setName("a");
    b->setName("b");
    parent->addChild(a.get());
    parent->addChild(b.get());
    EXPECT_EQ(a->getReferenceCount(), 2);
    parent->addChild(a.get());
    EXPECT_EQ(childNames(parent.get()), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(parent->getChildren().size(), 2u);
    EXPECT_EQ(a->getReferenceCount(), 2);
    EXPECT_EQ(a->getParent(), parent.get());
    EXPECT_EQ(a->getPreviousSibling(), b.get());
}

// A node may not be added to itself or to any of its descendants, since walks and destruction
// recurse through the children and would never end. Null is ignored as well.
TEST(SceneNode, RefusesChildrenThatWouldCloseALoop) {
    auto root = adopt(new TestNode());
    auto child = adopt(new TestNode());
    auto grandchild = adopt(new TestNode());
    root->addChild(child.get());
    child->addChild(grandchild.get());
    // A refused call must leave no trace, so flags, counts and links are compared with their state
    // before the attempts.
    const u32 flags = root->getFlags();

    root->addChild(nullptr);
    root->addChild(root.get());
    grandchild->addChild(root.get());
    grandchild->addChild(child.get());
    EXPECT_EQ(root->getChildren().size(), 1u);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(child->getParent(), root.get());
    EXPECT_EQ(grandchild->getChildren().size(), 0u);
    EXPECT_EQ(root->getFlags(), flags);
    EXPECT_EQ(root->getReferenceCount(), 1);
    EXPECT_EQ(child->getReferenceCount(), 2);
}

// A node has at most one parent, so adding it elsewhere removes it from the old list and leaves
// the reference count at 2, not 3.
TEST(SceneNode, ReparentingDetachesFromTheOldParent) {
    auto oldParent = adopt(new TestNode());
    auto newParent = adopt(new TestNode(-1, core::vector3df(0.f, 10.f, 0.f)));
    auto child = adopt(new TestNode());
    oldParent->addChild(child.get());
    // Clears the mark left by the first addChild. Without this step the later check for a parent
    // change would pass even if the second addChild set nothing.
    child->updateAbsolutePosition(false);
    EXPECT_EQ(child->getFlags() & ESNF_PARENT_CHANGED, 0u);

    newParent->addChild(child.get());
    EXPECT_EQ(oldParent->getChildren().size(), 0u);
    EXPECT_EQ(newParent->getChildren().size(), 1u);
    EXPECT_EQ(child->getParent(), newParent.get());
    EXPECT_NE(child->getFlags() & ESNF_PARENT_CHANGED, 0u);
    EXPECT_EQ(child->getReferenceCount(), 2);
    child->updateAbsolutePosition(false);
    expectNear(child->getAbsolutePosition(), core::vector3df(0.f, 10.f, 0.f));
}

// Each way of removing a child gives up exactly the parent's reference. Whether the child dies
// then depends on who else holds one: a and b are destroyed, while kept survives removeAll.
TEST(SceneNode, RemovingChildrenReleasesTheParentsReferences) {
    int destroyed = 0;
    auto parent = adopt(new TestNode());
    auto stranger = adopt(new TestNode());
    TestNode* kept = new TestNode(1, {}, identityRotation(), {1, 1, 1}, &destroyed);
    TestNode* a = new TestNode(2, {}, identityRotation(), {1, 1, 1}, &destroyed);
    TestNode* b = new TestNode(3, {}, identityRotation(), {1, 1, 1}, &destroyed);
    for (TestNode* n : {kept, a, b}) {
        parent->addChild(n);
        // Drops the creating reference, so the parent is now the sole owner and removal destroys
        // the node.
        n->drop();
    }
    kept->grab(); // someone else's reference

    EXPECT_FALSE(parent->removeChild(stranger.get()));
    EXPECT_FALSE(parent->removeChild(nullptr));
    EXPECT_TRUE(parent->removeChild(a));
    EXPECT_EQ(destroyed, 1);
    // The parent held the last reference, so b is destroyed inside its own call and must not be
    // used after this line.
    b->remove();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(parent->getChildren().size(), 1u);

    parent->removeAll();
    EXPECT_EQ(destroyed, 2);
    // A survivor must not keep links into the tree it left, because its former parent and siblings
    // may be destroyed before it.
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getNextSibling(), nullptr);
    EXPECT_EQ(parent->getChildren().size(), 0u);
    EXPECT_EQ(kept->getReferenceCount(), 1);
    kept->drop();
    EXPECT_EQ(destroyed, 3);
}

// One drop frees three nodes: the parent releases the child, whose destructor releases the
// grandchild. This works only because the test has already dropped its own references to both.
TEST(SceneNode, DestroyingAParentReleasesItsSubtree) {
    int destroyed = 0;
    TestNode* parent = new TestNode(-1, {}, identityRotation(), {1, 1, 1}, &destroyed);
    TestNode* child = new TestNode(-1, {}, identityRotation(), {1, 1, 1}, &destroyed);
    TestNode* grandchild = new TestNode(-1, {}, identityRotation(), {1, 1, 1}, &destroyed);
    parent->addChild(child);
    child->drop();
    child->addChild(grandchild);
    grandchild->drop();
    parent->drop();
    EXPECT_EQ(destroyed, 3);
}

// ---- animation walks ----

TEST(SceneNode, AnimationWalkHonoursVisibilityAndEnableFlags) {
    std::vector<std::string> log;
    auto root = adopt(new TestNode());
    auto child = adopt(new TestNode());
    root->setName("root");
    child->setName("child");
    root->addChild(child.get());
    auto ra = adopt(new TestAnimator(&log, "r"));
    auto ca = adopt(new TestAnimator(&log, "c"));
    root->addAnimator(ra.get());
    child->addAnimator(ca.get());
    // Removes the attach notices written by addAnimator, so the log holds entries from the walks
    // alone.
    log.clear();

    root->setVisible(false);
    root->onAnimate(5);
    root->onPostAnimate(5);
    EXPECT_TRUE(log.empty()) << "hidden, animated only while visible: subtree skipped";

    // Cleared on the root only. The root then animates while hidden, and the child, which is
    // itself still visible, is reached through it.
    root->setFlag(ESNF_ANIMATE_ONLY_VISIBLE, false);
    root->onAnimate(6);
    EXPECT_EQ(log, (std::vector<std::string>{"animate:r:root:6", "animate:c:child:6"}));
    log.clear();
    root->onPostAnimate(6);
    EXPECT_TRUE(log.empty()) << "the second walk needs a visible node";

    // Shows the difference between the walks: with the flag still cleared, onAnimate accepted a
    // hidden node, but onPostAnimate needs visibility in either case.
    root->setVisible(true);
    root->onPostAnimate(7);
    EXPECT_EQ(log, (std::vector<std::string>{"post:r:7", "post:c:7"}));
    log.clear();

    root->setFlag(ESNF_ANIMATION_ENABLED, false);
    root->onAnimate(8);
    root->onPostAnimate(8);
    EXPECT_TRUE(log.empty()) << "animation disabled: neither walk enters the node or its children";
}

// ---- animators and attachments ----

TEST(SceneNode, AnimatorsRunInOrderAndAreNotifiedOnRemoval) {
    std::vector<std::string> log;
    int destroyed = 0;
    auto node = adopt(new TestNode());
    node->setName("n");
    TestAnimator* first = new TestAnimator(&log, "1", &destroyed);
    TestAnimator* second = new TestAnimator(&log, "2", &destroyed);
    node->addAnimator(first);
    node->addAnimator(second);
    // Duplicates are allowed for animators: the list grows to three entries, the animator runs
    // twice per walk, and each entry holds a reference, giving 1 + 2 = 3. The null that follows is
    // ignored.
    node->addAnimator(first); // the same animator twice
    node->addAnimator(nullptr);
    EXPECT_EQ(first->getReferenceCount(), 3);
    EXPECT_EQ(node->getAnimators().size(), 3u);
    first->drop();
    second->drop();

    node->onAnimate(42);
    EXPECT_EQ(log, (std::vector<std::string>{"attach:1:n", "attach:2:n", "attach:1:n", "animate:1:n:42",
                                             "animate:2:n:42", "animate:1:n:42"}));
    log.clear();

    // Removes just the first matching entry. The later one stays, so the animator is still alive
    // and second moves to the front.
    node->removeAnimator(first);
    EXPECT_EQ(log, (std::vector<std::string>{"detach:1:n"}));
    EXPECT_EQ(node->getAnimators().size(), 2u);
    EXPECT_EQ(node->getAnimators().front(), second);
    EXPECT_EQ(destroyed, 0);
    log.clear();

    // Clears the list from the front, with a detach notice per entry. Both test references were
    // dropped earlier, so releasing the entries destroys both animators.
    node->removeAnimators();
    EXPECT_EQ(log, (std::vector<std::string>{"detach:2:n", "detach:1:n"}));
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(node->getAnimators().empty());
}

// Attachments differ from animators in three ways: a second add of the same object is ignored, no
// attach notice is sent, and onAnimate does not run them. Removal still sends a detach notice and
// releases the reference.
TEST(SceneNode, AttachmentsAreHeldWithoutRunning) {
    std::vector<std::string> log;
    int destroyed = 0;
    auto node = adopt(new TestNode());
    node->setName("n");
    TestAnimator* a = new TestAnimator(&log, "x", &destroyed);
    node->addAttachment(a);
    node->addAttachment(a);
    node->addAttachment(nullptr);
    a->drop();
    EXPECT_EQ(node->getAttachments().size(), 1u);
    EXPECT_EQ(a->getReferenceCount(), 1);
    node->onAnimate(1);
    EXPECT_TRUE(log.empty()) << "no attach notice, never run";

    node->removeAttachment(a);
    EXPECT_EQ(log, (std::vector<std::string>{"detach:x:n"}));
    EXPECT_EQ(destroyed, 1);
}

// The destructor has to notify what it holds before letting go, attachments first. The test keeps
// its own references, so both objects can be checked after the node is gone, and a count of 1
// shows the node released its share.
TEST(SceneNode, LastReferenceDetachesAttachmentsThenAnimators) {
    std::vector<std::string> log;
    int destroyed = 0;
    TestNode* node = new TestNode(-1, {}, identityRotation(), {1, 1, 1}, &destroyed);
    node->setName("n");
    TestAnimator* animator = new TestAnimator(&log, "anim");
    TestAnimator* attachment = new TestAnimator(&log, "att");
    node->addAnimator(animator);
    node->addAttachment(attachment);
    log.clear();

    node->drop();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"detach:att:n", "detach:anim:n"}));
    EXPECT_EQ(animator->getReferenceCount(), 1);
    EXPECT_EQ(attachment->getReferenceCount(), 1);
    animator->drop();
    attachment->drop();
}

TEST(SceneNode, TriangleSelectorIsHeldAndReplaceable) {
    int destroyed = 0;
    auto node = adopt(new TestNode());
    TestSelector* s = new TestSelector(&destroyed);
    node->setTriangleSelector(s);
    s->drop();
    EXPECT_EQ(s->getReferenceCount(), 1);
    // Setting the selector already held is the risky case: the node has its last reference, so
    // releasing the old one before taking the new one would destroy the object being set.
    node->setTriangleSelector(s); // the one it holds
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(node->getTriangleSelector(), s);
    node->setTriangleSelector(nullptr);
    EXPECT_EQ(destroyed, 1);
}

// ---- searches ----

struct SearchTree {
    // The one owning pointer. The raw pointers below are borrowed and stay valid while the root
    // lives and the nodes remain in the tree.
    boost::intrusive_ptr<TestNode> root = adopt(new TestNode(0));
    TestNode* a = nullptr;
    TestNode* a1 = nullptr;
    TestNode* b = nullptr;
    TestNode* b1 = nullptr;

    SearchTree() {
        root->setName("Root");
        a = add(root.get(), "Alpha", 1, ESNT_MESH);
        a1 = add(a, "Wheel", 2, ESNT_LIGHT);
        b = add(root.get(), "Beta", 3, ESNT_LIGHT);
        b1 = add(b, "wheel", 4, ESNT_MESH);
        a1->UID = "uid-1";
        b1->SID = "Sid-B";
    }
    // Creates a node, hands it to the parent and drops the creating reference. The returned
    // pointer is usable because the parent still holds the node.
    static TestNode* add(TestNode* parent, const char* name, s32 id, u32 type) {
        TestNode* n = new TestNode(id);
        n->setName(name);
        n->Type = type;
        parent->addChild(n);
        n->drop();
        return n;
    }
};

// A search tests the start node first, then each child's whole subtree in turn, and does not look
// above or beside the start. That is why a light is found at Wheel, below Alpha, before Beta,
// which is nearer the root.
TEST(SceneNode, SearchesWalkThePreOrderAndIgnoreCase) {
    SearchTree t;
    struct Case {
        const char* what;
        ISceneNode* found;
        ISceneNode* expected;
    };
    // The searches run while the table is being built, so the loop below only compares stored
    // pointers.
    const Case cases[] = {
        {"name differing in case", t.root->getSceneNodeFromName("ALPHA"), t.a},
        {"first of two equal names", t.root->getSceneNodeFromName("WHEEL"), t.a1},
        {"from a subtree", t.b->getSceneNodeFromName("wheel"), t.b1},
        {"start node itself", t.b->getSceneNodeFromName("beta"), t.b},
        {"missing name", t.root->getSceneNodeFromName("gamma"), nullptr},
        {"null name", t.root->getSceneNodeFromName(nullptr), nullptr},
        {"outside the subtree", t.a->getSceneNodeFromName("beta"), nullptr},
        {"uid", t.root->getSceneNodeFromUID("UID-1"), t.a1},
        {"sid", t.root->getSceneNodeFromSID("sid-b"), t.b1},
        {"empty uid matches the first node", t.root->getSceneNodeFromUID(""), t.root.get()},
        {"type", t.root->getSceneNodeFromType(ESNT_LIGHT), t.a1},
        {"type from a subtree", t.b->getSceneNodeFromType(ESNT_MESH), t.b1},
        {"wildcard type gives the start node", t.b->getSceneNodeFromType(ESNT_ANY), t.b},
        {"missing type", t.root->getSceneNodeFromType(ESNT_CAMERA), nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.what;

    core::array<ISceneNode*> found;
    t.root->getSceneNodesFromType(ESNT_MESH, found);
    EXPECT_EQ(names(found), (std::vector<std::string>{"Alpha", "wheel"}));
    // Emptied so that the next comparison sees the results of the second search alone.
    found.clear();
    t.root->getSceneNodesFromType(ESNT_ANY, found);
    EXPECT_EQ(names(found), (std::vector<std::string>{"Root", "Alpha", "Wheel", "Beta", "wheel"}));
}

// ---- scene manager hook and extra pass ----

TEST(SceneNode, ExtraPassSetsTheFlagAndAsksEachChild) {
    std::vector<std::string> events;
    SearchTree t;
    for (TestNode* n : {t.root.get(), t.a, t.a1, t.b, t.b1}) n->Events = &events;
    t.root->setExtraPass(true);
    EXPECT_NE(t.root->getFlags() & ESNF_EXTRA_PASS, 0u);
    EXPECT_EQ(t.a->getFlags() & ESNF_EXTRA_PASS, 0u) << "the base recursion only passes the call on";
    EXPECT_EQ(events, (std::vector<std::string>{"extra:Alpha", "extra:Wheel", "extra:Beta", "extra:wheel"}));
    t.root->setExtraPass(false);
    EXPECT_EQ(t.root->getFlags() & ESNF_EXTRA_PASS, 0u);
}

// ---- cloning ----

TEST(SceneNode, CloneCopiesStateChildrenAndAnimators) {
    std::vector<std::string> log;
    int selectorsDestroyed = 0;
    SearchTree t;
    TestSelector* selector = new TestSelector(&selectorsDestroyed);
    t.a->setTriangleSelector(selector);
    selector->drop();
    t.a->setAutomaticCulling(EAC_FRUSTUM_BOX);
    t.a->setDebugObject(true);
    t.a->setTag(9);
    t.a->setCameraOffset(2.f);
    t.a->setRenderingLayer(3);
    t.a->setPosition(core::vector3df(1.f, 2.f, 3.f));
    // Brings the world matrix up to date before cloning, since it is compared with the copy's
    // below without a further update.
    t.root->updateAbsolutePosition(true);
    TestAnimator* animator = new TestAnimator(&log, "anim");
    TestAnimator* uncopyable = new TestAnimator(&log, "fixed");
    uncopyable->Clonable = false;
    TestAnimator* attachment = new TestAnimator(&log, "att");
    t.a->addAnimator(animator);
    t.a->addAnimator(uncopyable);
    t.a->addAttachment(attachment);
    // From here the node alone keeps these objects alive.
    for (TestAnimator* x : {animator, uncopyable, attachment}) x->drop();

    // clone returns a new node with a count of 1 that belongs to the caller, so adopt takes it
    // over without adding another reference.
    auto copy = adopt(static_cast<TestNode*>(t.a->clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getName(), "Alpha");
    EXPECT_EQ(copy->getID(), 1);
    EXPECT_EQ(copy->getPosition(), core::vector3df(1.f, 2.f, 3.f));
    EXPECT_EQ(copy->getAbsoluteTransformation(), t.a->getAbsoluteTransformation());
    EXPECT_EQ(copy->getTriangleSelector(), selector);
    // The selector is shared, not copied: one reference from the original and one from the copy,
    // the test's own being dropped already.
    EXPECT_EQ(selector->getReferenceCount(), 2);
    EXPECT_EQ(copy->getAutomaticCulling(), EAC_FRUSTUM_BOX);
    EXPECT_TRUE(copy->isDebugObject());
    EXPECT_EQ(copy->getTag(), 0);
    EXPECT_EQ(copy->getCameraOffset(), 0.f);
    EXPECT_EQ(copy->getRenderingLayer(), 0);
    EXPECT_TRUE(copy->getAttachments().empty());
    EXPECT_EQ(copy->getParent(), nullptr);
    EXPECT_EQ(copy->getSceneManager(), nullptr);
    EXPECT_EQ(copy->getReferenceCount(), 1);

    // Must hold before front() is called below, because front() on an empty list is undefined.
    ASSERT_EQ(copy->getAnimators().size(), 1u) << "an animator without copy is left out";
    // The trailing mark in the label shows that this is a new animator made from the original and
    // not a shared pointer.
    EXPECT_EQ(static_cast<TestAnimator*>(copy->getAnimators().front())->Label, "anim'");
    EXPECT_EQ(copy->getAnimators().front()->getReferenceCount(), 1);

    ASSERT_EQ(copy->getChildren().size(), 1u);
    ISceneNode* childCopy = copy->getChildren().front();
    EXPECT_NE(childCopy, t.a1);
    EXPECT_STREQ(childCopy->getName(), "Wheel");
    EXPECT_EQ(childCopy->getParent(), copy.get());
    EXPECT_EQ(childCopy->getReferenceCount(), 1);
    EXPECT_STREQ(childCopy->getUID(), "uid-1");
}

// When a child returns no copy, its whole branch is left out: Wheel is missing along with Alpha,
// even though it could be copied. The remaining children are still cloned.
TEST(SceneNode, CloneSkipsChildrenWithoutCopy) {
    SearchTree t;
    t.a->Clonable = false;
    auto copy = adopt(static_cast<TestNode*>(t.root->clone()));
    EXPECT_EQ(childNames(copy.get()), (std::vector<std::string>{"Beta"}));
    EXPECT_EQ(childNames(copy->getChildren().front()), (std::vector<std::string>{"wheel"}));
}

TEST(SceneNode, CloneOfAClassWithoutCopyIsNull) {
    // Supplies a render method and a bounding box and leaves clone and getType to the base class,
    // so the base defaults are what gets tested.
    class Plain : public ISceneNode {
    public:
        Plain() : ISceneNode(-1, {}, identityRotation(), {1, 1, 1}) {}
        void render(void*) override {}
        const core::aabbox3df& getBoundingBox() const override { return Box; }
        core::aabbox3df Box;
    };
    auto plain = adopt(new Plain());
    EXPECT_EQ(plain->clone(), nullptr);
    EXPECT_EQ(plain->getType(), ESNT_UNKNOWN);
}

// The copy must not reuse a cached world box it has not computed. The unit box moved by 10 on x
// should come out as 10..11.
TEST(SceneNode, CloneComputesItsOwnWorldBox) {
    auto node = adopt(new CEmptySceneNode(4));
    node->setPosition(core::vector3df(10.f, 0.f, 0.f));
    node->updateAbsolutePosition(false);
    node->Box = core::aabbox3df(0.f, 0.f, 0.f, 1.f, 1.f, 1.f);
    // Fills the original's cache, so its box is no longer pending. Otherwise the copy could pass
    // merely by inheriting the pending mark.
    node->getTransformedBoundingBox();
    auto copy = adopt(static_cast<CEmptySceneNode*>(node->clone()));
    EXPECT_EQ(copy->getID(), 4);
    EXPECT_EQ(copy->getType(), ESNT_EMPTY);
    EXPECT_EQ(copy->Box, node->Box);
    EXPECT_EQ(copy->getTransformedBoundingBox(), core::aabbox3df(10.f, 0.f, 0.f, 11.f, 1.f, 1.f));
}

// ---- attributes ----

std::vector<std::string> attributeNames(const io::IAttributes& a) {
    std::vector<std::string> out;
    for (s32 i = 0; i < a.getAttributeCount(); ++i) out.emplace_back(a.getAttributeName(i));
    return out;
}

// The order of names is part of what is checked, so a new attribute placed between existing ones
// fails here. Camera offset and rendering layer are set beforehand, yet are absent unless the
// options ask for them.
TEST(SceneNode, SerialisesItsAttributesInOrder) {
    auto node = adopt(new TestNode(12, core::vector3df(1.f, 2.f, 3.f), core::quaternion(0.f, 1.f, 0.f, 0.f),
                                   core::vector3df(4.f, 5.f, 6.f)));
    node->setName("crate");
    node->setVisible(false);
    node->setAutomaticCulling(EAC_FRUSTUM_BOX);
    node->setDebugObject(true);
    node->setCameraOffset(1.5f);
    node->setRenderingLayer(7);

    auto plain = adopt(new io::CAttributes());
    node->serializeAttributes(plain.get());
    EXPECT_EQ(attributeNames(*plain), (std::vector<std::string>{"Name", "Id", "Position", "Rotation", "Scale", "Visible",
                                                                "AutomaticCulling", "IsDebugObject"}));
    EXPECT_EQ(plain->getString("Name"), "crate");
    EXPECT_EQ(plain->getInt("Id"), 12);
    EXPECT_EQ(plain->getVector3d("Position"), core::vector3df(1.f, 2.f, 3.f));
    EXPECT_EQ(plain->getQuaternion("Rotation"), core::quaternion(0.f, 1.f, 0.f, 0.f));
    EXPECT_EQ(plain->getVector3d("Scale"), core::vector3df(4.f, 5.f, 6.f));
    EXPECT_FALSE(plain->getBool("Visible"));
    EXPECT_STREQ(plain->getEnum("AutomaticCulling"), "frustum_box");
    EXPECT_TRUE(plain->getBool("IsDebugObject"));

    io::SAttributeOptions editor;
    // With this option the two extra attributes follow the usual eight, so they take indexes 8 and
    // 9 and the count becomes 10.
    editor.Flags = 2;
    auto forEditor = adopt(new io::CAttributes());
    node->serializeAttributes(forEditor.get(), &editor);
    EXPECT_EQ(forEditor->getAttributeCount(), 10);
    EXPECT_STREQ(forEditor->getAttributeName(8), "Camera Offset");
    EXPECT_EQ(forEditor->getFloat("Camera Offset"), 1.5f);
    EXPECT_EQ(forEditor->getInt("Rendering Layer"), 7);

    // A null container is ignored in both directions, which these two calls check simply by
    // returning.
    node->serializeAttributes(nullptr);
    node->deserializeAttributes(nullptr);
}

// Writes with the option set and reads back twice. The target's absolute matrix is compared with
// no update call in between, so reading attributes must rebuild the matrices itself.
TEST(SceneNode, AttributesRoundTripIntoAnotherNode) {
    auto source = adopt(new TestNode(5, core::vector3df(1.f, 2.f, 3.f), core::quaternion(0.f, 0.f, kHalfSqrt2, kHalfSqrt2),
                                     core::vector3df(2.f, 2.f, 2.f)));
    source->setName("lamp");
    source->setAutomaticCulling(EAC_BOX);
    source->setCameraOffset(3.f);
    source->setRenderingLayer(-2);
    io::SAttributeOptions editor;
    editor.Flags = 2;
    auto a = adopt(new io::CAttributes());
    source->serializeAttributes(a.get(), &editor);

    auto target = adopt(new TestNode());
    target->deserializeAttributes(a.get(), &editor);
    EXPECT_STREQ(target->getName(), "lamp");
    EXPECT_EQ(target->getID(), 5);
    EXPECT_EQ(target->getPosition(), source->getPosition());
    EXPECT_EQ(target->getRotation(), source->getRotation());
    EXPECT_EQ(target->getScale(), source->getScale());
    EXPECT_TRUE(target->isVisible());
    EXPECT_EQ(target->getAutomaticCulling(), EAC_BOX);
    EXPECT_FALSE(target->isDebugObject());
    EXPECT_EQ(target->getCameraOffset(), 3.f);
    EXPECT_EQ(target->getRenderingLayer(), -2);
    EXPECT_EQ(target->getAbsoluteTransformation(), source->getAbsoluteTransformation()) << "matrices rebuilt";

    // The container does hold the two extra values, but without the options the reader does not
    // look for them and the node keeps its initial zeros.
    auto withoutEditor = adopt(new TestNode());
    withoutEditor->deserializeAttributes(a.get());
    EXPECT_EQ(withoutEditor->getCameraOffset(), 0.f);
    EXPECT_EQ(withoutEditor->getRenderingLayer(), 0);
}

// The mode is stored as a name, not a number, so a mode without a name in the list cannot survive
// the trip and reads back as -1. The listed names map to 0 to 4 by position, which means
// reordering them would change what stored data means.
TEST(SceneNode, CullingModesOutsideTheNameListReadBackAsUnnamed) {
    struct Case {
        s32 mode;
        const char* literal;
        s32 readBack;
    };
    const Case cases[] = {{EAC_OFF, "false", 0},
                          {EAC_BOX, "box", 1},
                          {EAC_FRUSTUM_BOX, "frustum_box", 2},
                          {EAC_FRUSTUM_SPHERE, "frustum_sphere", 3},
                          {EAC_FRUSTUM_BOX_3, "frustum_box_3", 4},
                          {EAC_BOX_THREE_PLANES, "", -1},
                          {EAC_UNNAMED, "", -1}};
    for (const Case& c : cases) {
        auto node = adopt(new TestNode());
        node->setAutomaticCulling(c.mode);
        auto a = adopt(new io::CAttributes());
        node->serializeAttributes(a.get());
        EXPECT_STREQ(a->getEnum("AutomaticCulling"), c.literal) << c.mode;
        auto back = adopt(new TestNode());
        back->deserializeAttributes(a.get());
        EXPECT_EQ(back->getAutomaticCulling(), c.readBack) << c.mode;
    }
}

// Rotation may be stored as a vector of angles in degrees instead of a quaternion, and the reader
// converts it. 90 degrees about Y gives sin 45 = 0.7071 in Y and cos 45 = 0.7071 in W; 180 about Z
// gives sin 90 = 1 in Z and cos 90 = 0 in W.
TEST(SceneNode, EulerRotationAttributesBecomeQuaternions) {
    struct Case {
        core::vector3df degrees;
        core::quaternion expected;
    };
    const Case cases[] = {
        {{0.f, 90.f, 0.f}, {0.f, 0.7071068f, 0.f, 0.7071068f}},
        {{90.f, 0.f, 0.f}, {0.7071068f, 0.f, 0.f, 0.7071068f}},
        {{0.f, 0.f, 180.f}, {0.f, 0.f, 1.f, 0.f}},
        {{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 1.f}},
    };
    for (const Case& c : cases) {
        auto a = adopt(new io::CAttributes());
        a->addVector3d("Rotation", c.degrees, false);
        auto node = adopt(new TestNode());
        // The container holds nothing but the rotation, so the node's other values fall back to
        // defaults here, and only the quaternion is compared.
        node->deserializeAttributes(a.get());
        const core::quaternion& q = node->getRotation();
        EXPECT_NEAR(q.X, c.expected.X, 1e-6f);
        EXPECT_NEAR(q.Y, c.expected.Y, 1e-6f);
        EXPECT_NEAR(q.Z, c.expected.Z, 1e-6f);
        EXPECT_NEAR(q.W, c.expected.W, 1e-6f);
    }
}

// Reading replaces every value checked here, whether or not the container has it; the node's
// previous state is not kept. A partial container therefore gives id 0, scale 0 and a hidden node,
// and the rotation becomes a half turn about Y rather than the identity. Callers that want to
// change one value must supply the others too.
TEST(SceneNode, MissingAttributesTakeTheContainerDefaults) {
    auto node = adopt(new TestNode(3, core::vector3df(1.f, 1.f, 1.f)));
    node->setName("x");
    node->setDebugObject(true);
    auto empty = adopt(new io::CAttributes());
    node->deserializeAttributes(empty.get());
    EXPECT_STREQ(node->getName(), "");
    EXPECT_EQ(node->getID(), 0);
    EXPECT_EQ(node->getPosition(), core::vector3df(0.f, 0.f, 0.f));
    EXPECT_EQ(node->getRotation(), core::quaternion(0.f, 1.f, 0.f, 0.f));
    EXPECT_EQ(node->getScale(), core::vector3df(0.f, 0.f, 0.f));
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getAutomaticCulling(), EAC_UNNAMED);
    EXPECT_FALSE(node->isDebugObject());
}

} // namespace

}  // namespace scene_node_test
