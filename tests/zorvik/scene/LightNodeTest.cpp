// The light node: box and culling from the light's type and radius, colours of the coloured
// constructor, the light bound to the node's absolute transformation, the light pass feeding the
// driver's dynamic lights nearest first, attributes, cloning and shared light data.
#include "RenderListTestSupport.h"

#include "CAttributes.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CLightSceneNode.h"
#include "scene/CMeshSceneNode.h"

namespace rendertest {
// Everything below stays inside this file when unity builds join test files.
namespace light_node_test {
namespace {

// Checks how a light node turns its light's type and radius into a box and a culling mode, and how
// the scene manager passes visible lights to the driver. Tests write straight into the object
// returned by getLight, so the node gets no call telling it of a change and has to notice a new
// type when it is next asked. Lighting is observed through the draws the test driver records,
// which carry the number of lights active at that moment; a frame without a mesh would therefore
// show nothing. The fixture's addLight leaves the node to the scene root.
class LightNodeTest : public SceneFixture {
protected:
    // The default radius is the largest finite float and stands for a light without limit. The
    // returned pointer is borrowed: it stays valid while the root holds the node, so it must not
    // be used after remove.
    CLightSceneNode* addLight(const core::vector3df& position, f32 radius = 3.4028235e38f) {
        CLightSceneNode* light = new CLightSceneNode(-1, position, SColorf(1.f, 1.f, 1.f, 1.f), radius);
        Smgr->Root->addChild(light);
        light->drop();
        return light;
    }
};

TEST(LightNode, BoxAndCullingFollowTypeAndRadius) {
    auto point = adopt(new CLightSceneNode());
    EXPECT_EQ(point->getID(), -1);
    EXPECT_EQ(point->getType(), static_cast<u32>(ESNT_LIGHT));
    EXPECT_EQ(point->getAutomaticCulling(), EAC_OFF);
    EXPECT_EQ(point->getBoundingBox(), core::aabbox3df());
    EXPECT_TRUE(point->getLight().CastShadows);

    auto bounded = adopt(new CLightSceneNode(3, core::vector3df(1.f, 2.f, 3.f), SColorf(1.f, 1.f, 1.f, 1.f), 10.f));
    EXPECT_EQ(bounded->getID(), 3);
    // The box reaches half the square of the radius to each side: 10 * 10 / 2 = 50 here, and 2 * 2
    // / 2 = 2 at the end of this test.
    EXPECT_EQ(bounded->getBoundingBox(), core::aabbox3df(-50.f, -50.f, -50.f, 50.f, 50.f, 50.f));
    EXPECT_EQ(bounded->getAutomaticCulling(), EAC_BOX);

    // A changed type is seen at once, by the culling mode as well as by the box.
    bounded->getLight().Type = ELT_DIRECTIONAL;
    // Culling is asked before the box, so the answer cannot depend on a box query having refreshed
    // the node; the second check shows that the box query does not change it back.
    EXPECT_EQ(bounded->getAutomaticCulling(), EAC_OFF);
    EXPECT_EQ(bounded->getBoundingBox(), core::aabbox3df(0.f, 0.f, 0.f, 0.f, 0.f, 0.f));
    EXPECT_EQ(bounded->getAutomaticCulling(), EAC_OFF);

    // Ambient lights keep box and culling; a radius alone takes effect at recalculateLight.
    bounded->getLight().Type = ELT_AMBIENT;
    // Called for its effect alone: even after a refresh the ambient light keeps the EAC_OFF left
    // by the directional type.
    bounded->getBoundingBox();
    EXPECT_EQ(bounded->getAutomaticCulling(), EAC_OFF);
    bounded->getLight().Type = ELT_SPOT;
    // This query settles the change to a spot light while the radius is still 10, so that the next
    // step tests the change of radius on its own.
    bounded->getBoundingBox();
    bounded->getLight().Radius = 2.f;
    EXPECT_EQ(bounded->getBoundingBox(), core::aabbox3df(-50.f, -50.f, -50.f, 50.f, 50.f, 50.f));
    bounded->recalculateLight();
    EXPECT_EQ(bounded->getBoundingBox(), core::aabbox3df(-2.f, -2.f, -2.f, 2.f, 2.f, 2.f));
}

TEST(LightNode, ColouredLightGetsALighterSpecular) {
    auto light = adopt(new CLightSceneNode(-1, core::vector3df(), SColorf(1.f, 0.5f, 0.f, 1.f), 5.f));
    const SColorf& s = light->getLight().SpecularColor;
    // Specular is the diffuse colour moved 0.3 of the way to white: 0.5 + 0.3 * 0.5 = 0.65 for
    // green, 0 + 0.3 * 1 = 0.3 for blue, while red is at 1 already and stays there.
    EXPECT_FLOAT_EQ(s.r, 1.f);
    EXPECT_FLOAT_EQ(s.g, 0.65f);
    EXPECT_FLOAT_EQ(s.b, 0.3f);
    EXPECT_FLOAT_EQ(s.a, 1.f);
    EXPECT_FLOAT_EQ(light->getLight().DiffuseColor.g, 0.5f);
    EXPECT_FLOAT_EQ(light->getLight().Radius, 5.f);
}

TEST_F(LightNodeTest, LightReadsTheNodesAbsoluteTransformation) {
    CLightSceneNode* light = addLight(core::vector3df(1.f, 2.f, 3.f));
    EXPECT_TRUE(light->getLight().ExternalTransformation);
    EXPECT_EQ(light->getLight().getTransformation().getTranslation(), core::vector3df(1.f, 2.f, 3.f));
    Smgr->Root->setPosition(core::vector3df(10.f, 0.f, 0.f));
    // Moving the parent does not reach the light by itself; animate recomputes the absolute
    // transformations, giving 10 + 1 = 11 in x.
    Smgr->animate(0.f);
    EXPECT_EQ(light->getLight().getTransformation().getTranslation(), core::vector3df(11.f, 2.f, 3.f));
}

TEST_F(LightNodeTest, LightPassFeedsTheNearestLightsToTheDriver) {
    // Six lights at distances 6, 1, 5, 2, 4, 3 from the origin; the driver takes four.
    std::vector<CLightSceneNode*> lights;
    // Added out of order, so that neither the order of creation nor its reverse could give the
    // sorted result expected below.
    for (f32 d : {6.f, 1.f, 5.f, 2.f, 4.f, 3.f}) lights.push_back(addLight(core::vector3df(d, 0.f, 0.f)));
    addNode("mesh")->add(ENP_SOLID);
    auto mesh = adopt(new CTestMesh());
    mesh->add(makeTriangleBuffer(Driver.get()), solidMaterial());
    // The temporary pointer lives to the end of the statement, so the root takes its own reference
    // before the first one is dropped.
    Smgr->Root->addChild(adopt(new CMeshSceneNode(mesh, -1, {}, noRotation(), {1.f, 1.f, 1.f})).get());

    Smgr->drawAll();
    ASSERT_EQ(Driver->Draws.size(), 1u);
    EXPECT_EQ(Driver->Draws[0].Lights, 4u);
    const f32 expected[] = {1.f, 2.f, 3.f, 4.f};
    for (u32 i = 0; i < 4; ++i) {
        ASSERT_NE(Driver->getDynamicLight(i), nullptr);
        // The lights at 5 and 6 are the ones left out. The list is still readable after drawAll,
        // because the lights stay in the driver once the frame is done.
        EXPECT_EQ(Driver->getDynamicLight(i)->getTransformation().getTranslation().X, expected[i]);
    }

    // The next frame starts from no lights again.
    for (CLightSceneNode* l : lights) l->setVisible(false);
    Driver->Draws.clear();
    Smgr->drawAll();
    ASSERT_EQ(Driver->Draws.size(), 1u);
    // The hidden lights add nothing, so a count of 0 also proves that the four from the frame
    // before were removed.
    EXPECT_EQ(Driver->Draws[0].Lights, 0u);
}

TEST_F(LightNodeTest, RenderWithoutDriverAddsNothing) {
    CLightSceneNode* light = addLight(core::vector3df());
    // The node draws through the manager's current driver, so clearing that pointer is enough to
    // make render do nothing; the same call adds the light once the pointer is back.
    Smgr->CurrentDriver = nullptr;
    light->render(nullptr);
    EXPECT_EQ(Driver->getDynamicLightCount(), 0u);
    Smgr->CurrentDriver = Driver.get();
    light->render(nullptr);
    EXPECT_EQ(Driver->getDynamicLightCount(), 1u);
    // The light was added outside a frame and no later frame clears it, so the test empties the
    // list itself.
    Driver->deleteAllDynamicLights();
}

TEST_F(LightNodeTest, TypeChangedAfterBuildingDecidesCullingAtOnce) {
    // The camera at the origin looks down -Z; every light sits behind it at z = 20.
    auto* camera = new CCameraSceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, -10.f));
    Smgr->Root->addChild(camera);
    camera->drop();
    Smgr->setActiveCamera(camera);
    // No frame is drawn in this test, so the view used by isCulled has to be computed by hand.
    camera->recalculateViewMatrix();

    // One change of type on a light of fixed radius: whether the node is culled as From and then
    // as To, and the culling mode it must report at the end.
    struct SCase {
        const char* What;
        u16 From;
        f32 Radius;
        u16 To;
        bool CulledBefore;
        bool CulledAfter;
        s32 CullingAfter;
    };
    // Radius 2: box +-2, out of view. Radius 10: box +-50, reaches the view.
    const SCase cases[] = {
        {"bounded point to directional", ELT_POINT, 2.f, ELT_DIRECTIONAL, true, false, EAC_OFF},
        {"bounded spot to directional", ELT_SPOT, 2.f, ELT_DIRECTIONAL, true, false, EAC_OFF},
        {"directional to small point", ELT_DIRECTIONAL, 2.f, ELT_POINT, false, true, EAC_BOX},
        {"directional to large spot", ELT_DIRECTIONAL, 10.f, ELT_SPOT, false, false, EAC_BOX},
        {"unlimited point to directional", ELT_POINT, 3.4028235e38f, ELT_DIRECTIONAL, false, false, EAC_OFF},
        {"bounded point to ambient keeps culling", ELT_POINT, 2.f, ELT_AMBIENT, true, true, EAC_BOX},
        {"small point to small spot", ELT_POINT, 2.f, ELT_SPOT, true, true, EAC_BOX},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.What);
        CLightSceneNode* light = addLight(core::vector3df(0.f, 0.f, 20.f), c.Radius);
        light->getLight().Type = c.From;
        // Brings box and culling mode in line with the starting type; the position update then
        // puts that box at z = 20. With radius 2 it spans z from 18 to 22, behind the camera, and
        // with radius 10 from -30 to 70, which reaches in front of it.
        light->recalculateLight();
        light->updateAbsolutePosition(false);
        EXPECT_EQ(Smgr->isCulled(light), c.CulledBefore);

        // No box query in between: the culling test alone has to see the new type.
        light->getLight().Type = c.To;
        // The check above may already have counted this light, so the counter starts again from 0.
        Smgr->CulledCount = 0;
        EXPECT_EQ(Smgr->isCulled(light), c.CulledAfter);
        EXPECT_EQ(Smgr->CulledCount, c.CulledAfter ? 1u : 0u);
        // Asked after isCulled on purpose: asking earlier could refresh the node and hide a
        // culling test that works with the old mode.
        EXPECT_EQ(light->getAutomaticCulling(), c.CullingAfter);
        EXPECT_EQ(light->getLight().Type, c.To);
        // Takes the light out of the scene before the next case adds its own.
        light->remove();
    }
}

TEST_F(LightNodeTest, DirectionalLightMadeFromAPointLightStillLightsTheScene) {
    auto* camera = new CCameraSceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, -10.f));
    Smgr->Root->addChild(camera);
    camera->drop();
    Smgr->setActiveCamera(camera);
    auto mesh = adopt(new CTestMesh());
    mesh->add(makeTriangleBuffer(Driver.get()), solidMaterial());
    Smgr->Root->addChild(
        adopt(new CMeshSceneNode(mesh, -1, core::vector3df(0.f, 0.f, -10.f), noRotation(), {1.f, 1.f, 1.f})).get());

    // Behind the camera and small: culled while a point light.
    CLightSceneNode* light = addLight(core::vector3df(0.f, 0.f, 20.f), 2.f);
    // The mesh at z = -10 is in view and gets drawn, so the 0 means that the light was culled, not
    // that nothing was recorded.
    Smgr->drawAll();
    ASSERT_EQ(Driver->Draws.size(), 1u);
    EXPECT_EQ(Driver->Draws[0].Lights, 0u);

    // Changing the type is the sole step between the frames; no recalculateLight is called, so the
    // light pass has to pick it up.
    light->getLight().Type = ELT_DIRECTIONAL;
    Driver->Draws.clear();
    Smgr->drawAll();
    ASSERT_EQ(Driver->Draws.size(), 1u);
    EXPECT_EQ(Driver->Draws[0].Lights, 1u);
}

TEST_F(LightNodeTest, LightAttributesLiveInTheLightGroup) {
    CLightSceneNode* light = addLight(core::vector3df(1.f, 0.f, 0.f), 8.f);
    light->getLight().Type = ELT_SPOT;
    light->getLight().Falloff = 3.f;
    auto attributes = adopt(new io::CAttributes());
    light->serializeAttributes(attributes.get());
    // At the top level the radius must not be found; it becomes visible once the group is entered.
    EXPECT_FALSE(attributes->hasAttribute("Radius"));
    attributes->beginGroup("Light");
    EXPECT_FLOAT_EQ(attributes->getFloat("Radius"), 8.f);
    EXPECT_STREQ(attributes->getEnum("Type"), "Spot");
    // Leaving the group puts the attributes back at the top level, where the copy starts to read.
    attributes->endGroup();

    // Starts at the origin with an unlimited radius, so the values checked below can come from the
    // attributes alone.
    CLightSceneNode* copy = addLight(core::vector3df());
    copy->deserializeAttributes(attributes.get());
    EXPECT_EQ(copy->getPosition(), core::vector3df(1.f, 0.f, 0.f));
    EXPECT_EQ(copy->getLight().Type, ELT_SPOT);
    EXPECT_FLOAT_EQ(copy->getLight().Radius, 8.f);
    EXPECT_FLOAT_EQ(copy->getLight().Falloff, 3.f);
}

TEST_F(LightNodeTest, CloneGetsAnIndependentLightWithEqualValues) {
    CLightSceneNode* light = addLight(core::vector3df(2.f, 0.f, 0.f), 10.f);
    light->setID(5);
    light->getLight().DiffuseColor = SColorf(0.1f, 0.2f, 0.3f, 1.f);
    auto copy = adopt(static_cast<CLightSceneNode*>(light->clone()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->getLightData(), light->getLightData());
    EXPECT_EQ(copy->getID(), 5);
    EXPECT_FLOAT_EQ(copy->getLight().DiffuseColor.b, 0.3f);
    EXPECT_FLOAT_EQ(copy->getLight().Radius, 10.f);
    EXPECT_EQ(copy->getBoundingBox(), light->getBoundingBox());
    EXPECT_EQ(copy->getAutomaticCulling(), EAC_BOX);
    // Comparing addresses shows that the clone's light reads the clone's own matrix and not that
    // of the node it was copied from.
    EXPECT_EQ(&copy->getLight().getTransformation(), &copy->getAbsoluteTransformation());
    copy->getLight().Radius = 1.f;
    EXPECT_FLOAT_EQ(light->getLight().Radius, 10.f);
}

TEST_F(LightNodeTest, SharedLightKeepsTheNodesLastPlaceWhenTheNodeGoes) {
    CLightSceneNode* light = addLight(core::vector3df(4.f, 5.f, 6.f));
    boost::intrusive_ptr<CLight> shared = light->getLightData();
    light->remove();
    // A count of 1 shows that the node has given up its share. The light read its matrix from that
    // node until now, so it needs a copy of the last one and must no longer be marked as external.
    ASSERT_EQ(shared->ReferenceCount, 1u);
    EXPECT_FALSE(shared->ExternalTransformation);
    EXPECT_EQ(shared->getTransformation().getTranslation(), core::vector3df(4.f, 5.f, 6.f));

    // Unshared light data goes with the node.
    auto lone = adopt(new CLightSceneNode());
    // The single reference is the node's own, as getLightData adds none that lasts; when the node
    // goes, the count reaches 0.
    EXPECT_EQ(lone->getLightData()->ReferenceCount, 1u);
}

} // namespace
}  // namespace light_node_test
} // namespace rendertest
