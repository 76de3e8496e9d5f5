// The dummy transformation node: a whole matrix sets position, rotation and scale; copies carry
// the matrix and the box.
#include "RenderListTestSupport.h"

#include "scene/CDummyTransformationSceneNode.h"

namespace rendertest {
// Everything below stays inside this file when unity builds join test files.
namespace dummy_node_test {
namespace {

TEST(DummyNode, WholeMatrixSetsPositionRotationAndScale) {
    auto node = adopt(new CDummyTransformationSceneNode(4));
    EXPECT_EQ(node->getType(), static_cast<u32>(ESNT_DUMMY_TRANSFORMATION));
    EXPECT_EQ(node->getAutomaticCulling(), EAC_OFF);
    EXPECT_TRUE(node->getRelativeTransformationMatrix().getDefinitelyIdentityMatrix());

    core::matrix4 m;
    m[0] = 2.f;
    m.setTranslation(core::vector3df(1.f, 2.f, 3.f));
    node->setRelativeTransformationMatrix(m);
    EXPECT_EQ(node->getPosition(), core::vector3df(1.f, 2.f, 3.f));
    EXPECT_EQ(node->getScale(), core::vector3df(2.f, 1.f, 1.f));
    EXPECT_FLOAT_EQ(node->getRotation().W, 1.f);
    EXPECT_EQ(node->getRelativeTransformationMatrix()[0], 2.f);
    EXPECT_FALSE(node->getRelativeTransformationMatrix().getDefinitelyIdentityMatrix());

    // A quarter turn about Y; the node's matrix is the one given.
    core::matrix4 turn;
    turn[0] = 0.f;
    turn[2] = -1.f;
    turn[8] = 1.f;
    turn[10] = 0.f;
    node->setRelativeTransformationMatrix(turn);
    EXPECT_NEAR(node->getRotation().Y, -0.70710677f, 1e-6f);
    EXPECT_NEAR(node->getRotation().W, 0.70710677f, 1e-6f);
    EXPECT_EQ(node->getScale(), core::vector3df(1.f, 1.f, 1.f));
    node->updateAbsolutePosition(false);
    for (u32 k : {0u, 2u, 8u, 10u}) EXPECT_NEAR(node->getAbsoluteTransformation()[k], turn[k], 1e-6f) << k;
}

TEST(DummyNode, CloneCarriesMatrixBoxAndId) {
    auto node = adopt(new CDummyTransformationSceneNode(9));
    node->getRelativeTransformationMatrix().setTranslation(core::vector3df(0.f, 7.f, 0.f));
    node->Box = core::aabbox3df(0.f, 0.f, 0.f, 3.f, 3.f, 3.f);
    node->setName("dummy");
    auto copy = adopt(static_cast<CDummyTransformationSceneNode*>(node->clone()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getID(), 9);
    EXPECT_STREQ(copy->getName(), "dummy");
    EXPECT_EQ(copy->getRelativeTransformationMatrix().getTranslation(), core::vector3df(0.f, 7.f, 0.f));
    EXPECT_EQ(copy->getBoundingBox(), node->getBoundingBox());
    EXPECT_EQ(copy->getAutomaticCulling(), EAC_OFF);
}

} // namespace
}  // namespace dummy_node_test
} // namespace rendertest
