// The billboard node: size and box, corner colours, attributes, cloning and registration on the
// recording driver; the quad it rebuilds towards the camera; and the picture on OpenGL ES 2.0
// (Mesa, headless), read back from several viewpoints.
#include "RenderListTestSupport.h"

#include "SceneOnGLES2Support.h"

#include "CAttributes.h"
#include "scene/CBillboardSceneNode.h"
#include "scene/CCameraSceneNode.h"

#include <cmath>

namespace rendertest {
// Everything below stays inside this file when unity builds join test files.
namespace billboard_gl_test {
namespace {

// The SColor arguments are red, green, blue, alpha. The picture tests further down depend on this
// order when they compare pixel channels 0 and 2.
const SColor Red(255, 0, 0, 255);
const SColor Blue(0, 0, 255, 255);
const SColor Green(0, 255, 0, 255);
const SColor White(255, 255, 255, 255);

::testing::AssertionResult near(const core::vector3df& a, const core::vector3df& b, f32 tolerance = 1e-4f) {
    // Each component is checked on its own, so the tolerance is a box and not a distance. A NaN
    // component fails the comparison and ends in the failure message, so a broken normalisation
    // cannot pass.
    if (std::fabs(a.X - b.X) <= tolerance && std::fabs(a.Y - b.Y) <= tolerance && std::fabs(a.Z - b.Z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.X << ", " << a.Y << ", " << a.Z << ") expected (" << b.X << ", "
                                         << b.Y << ", " << b.Z << ")";
}

class BillboardTest : public SceneFixture {
protected:
    // Creates a billboard under the root and gives up the creator's reference, so the tree keeps
    // the node alive. The returned pointer is borrowed: it must not be used once the node has been
    // taken out of the tree.
    CBillboardSceneNode* addBillboard(const core::vector3df& position, const core::dimension2df& size,
                                      SColor top = White, SColor bottom = White) {
        auto* node = new CBillboardSceneNode(Driver.get(), -1, position, size, top, bottom);
        Smgr->Root->addChild(node);
        node->drop();
        return node;
    }
    // Makes the new camera the active one, so a later call takes over from an earlier camera,
    // which stays in the tree. The up vector is set and the absolute position updated here because
    // several tests call render directly, without a drawAll to prepare the camera.
    CCameraSceneNode* addCamera(const core::vector3df& position, const core::vector3df& target,
                                const core::vector3df& up = core::vector3df(0.f, 1.f, 0.f)) {
        auto* camera = new CCameraSceneNode(-1, position, target);
        camera->setUpVector(up);
        Smgr->Root->addChild(camera);
        camera->drop();
        Smgr->setActiveCamera(camera);
        camera->updateAbsolutePosition();
        return camera;
    }
};

// The box reaches (width + height) / 6 from the centre on each axis, worked out from the size as
// given, before a zero is replaced by 1. For 0 x 4 the stored size is 1 x 4 but the extent is (0 +
// 4) / 6. A negative width is kept, so -6 x 0 gives -1 and the maximum edge lies below the minimum
// one.
TEST_F(BillboardTest, SizeReplacesZeroesAndSetsTheBox) {
    struct Case {
        core::dimension2df Given, Stored;
        f32 Extent;
    };
    const Case cases[] = {
        {{2.f, 4.f}, {2.f, 4.f}, 1.f},
        {{0.f, 4.f}, {1.f, 4.f}, 4.f / 6.f},
        {{3.f, 0.f}, {3.f, 1.f}, 0.5f},
        {{0.f, 0.f}, {1.f, 1.f}, 0.f},
        {{-6.f, 0.f}, {-6.f, 1.f}, -1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Given.Width << " x " << c.Given.Height);
        auto node = adopt(new CBillboardSceneNode(Driver.get(), -1, core::vector3df(0.f, 0.f, 0.f), c.Given, White, White));
        // The second node starts at 5 x 5 so that setSize has to replace both the size and the
        // box. Anything left over would show up as an extent of 10 / 6. Constructor and setter
        // must agree on every case.
        auto other = adopt(new CBillboardSceneNode(Driver.get(), -1, core::vector3df(0.f, 0.f, 0.f), {5.f, 5.f}, White, White));
        other->setSize(c.Given);
        for (CBillboardSceneNode* n : {node.get(), other.get()}) {
            EXPECT_EQ(n->getSize(), c.Stored);
            EXPECT_FLOAT_EQ(n->getBoundingBox().MaxEdge.X, c.Extent);
            EXPECT_FLOAT_EQ(n->getBoundingBox().MaxEdge.Z, c.Extent);
            EXPECT_FLOAT_EQ(n->getBoundingBox().MinEdge.Y, -c.Extent);
        }
    }
    // The stored size handed back in: the box comes from the corrected values.
    auto node = adopt(new CBillboardSceneNode(Driver.get(), -1, core::vector3df(0.f, 0.f, 0.f), {0.f, 4.f}, White, White));
    node->setSize(node->getSize());
    // The stored size is 1 x 4, so the extent is now (1 + 4) / 6, where the constructor gave 4 / 6
    // for the same node. Handing a size back through the setter can therefore change the box.
    EXPECT_FLOAT_EQ(node->getBoundingBox().MaxEdge.Y, 5.f / 6.f);
}

TEST_F(BillboardTest, NewBillboardState) {
    auto node = adopt(new CBillboardSceneNode(Driver.get(), 9, core::vector3df(1.f, 2.f, 3.f), {2.f, 2.f}, Red, Blue));
    EXPECT_EQ(node->getType(), 0x6C6C6962u);
    EXPECT_EQ(node->getID(), 9);
    EXPECT_EQ(node->getPosition(), core::vector3df(1.f, 2.f, 3.f));
    EXPECT_EQ(node->getRotation(), noRotation());
    EXPECT_EQ(node->getScale(), core::vector3df(1.f, 1.f, 1.f));
    EXPECT_EQ(node->getAutomaticCulling(), EAC_OFF);
    // The first coordinate is 1 on vertices 0 and 1, the second is 1 on vertices 0 and 2. These
    // match the +H and +V corners of the quad that render builds, so the order here and the corner
    // order there must change together.
    const f32 tcoords[4][2] = {{1.f, 1.f}, {1.f, 0.f}, {0.f, 1.f}, {0.f, 0.f}};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(node->getVertices()[i].TCoords[0], tcoords[i][0]) << i;
        EXPECT_EQ(node->getVertices()[i].TCoords[1], tcoords[i][1]) << i;
        // Construction leaves all corners at the origin. Positions exist only after a render call
        // with an active camera.
        EXPECT_EQ(node->getVertices()[i].Pos, core::vector3df(0.f, 0.f, 0.f)) << i;
    }
    // The stream set reads the node's own vertices: position, texture coordinate 0, normal, colour.
    const auto& streams = node->getVertexStreams();
    ASSERT_TRUE(streams);
    EXPECT_EQ(streams->getVertexCount(), 4u);
    // The masks are compared for equality, so an additional attribute in the stream set fails as
    // well as a missing one.
    EXPECT_EQ(streams->getAttributeMask(), getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_TEXCOORD0) |
                                               getVertexAttributeMask(EVA_NORMAL) | getVertexAttributeMask(EVA_COLOR0));
    const SVertexStream* colour = streams->getStream(EVA_COLOR0);
    // A missing attribute is reported as the end of the streams, not as null, so this must be
    // ruled out before the pointer is read.
    ASSERT_NE(colour, streams->getStreamsEnd());
    // One vertex takes 12 bytes of position, 8 of texture coordinate, 12 of normal and 4 of
    // colour: 36 in all, with the colour at 12 + 8 + 12 = 32. Four vertices make the 144 bytes of
    // the buffer.
    EXPECT_EQ(colour->Stride, 36u);
    EXPECT_EQ(colour->Offset, 32u);
    EXPECT_EQ(colour->Buffer->getSize(), 144u);
    // The buffer points at the node's vertex array instead of a copy. Corners that render rewrites
    // are therefore visible through the streams without being copied across.
    EXPECT_EQ(colour->Buffer->getData(), static_cast<const void*>(node->getVertices()));

    // One material through the node interface, handed out as null; the holder sets it.
    EXPECT_EQ(node->getMaterialCount(), 1u);
    node->getMaterial() = solidMaterial();
    // The cast selects the base class overload that takes an index. It yields null even though a
    // material has just been set, so code that walks the materials through the node interface has
    // to cope with null.
    EXPECT_EQ(static_cast<ISceneNode*>(node.get())->getMaterial(0), nullptr);
    EXPECT_TRUE(node->getMaterial());
}

TEST_F(BillboardTest, CornerColours) {
    auto node = adopt(new CBillboardSceneNode(Driver.get(), -1, core::vector3df(0.f, 0.f, 0.f), {1.f, 1.f}, Red, Blue));
    // Reads the vertices afresh on each call, so the same lambda shows the state after every
    // setter. The colours come in vertex order 0 to 3.
    const auto colours = [&] {
        std::vector<SColor> out;
        for (u32 i = 0; i < 4; ++i) out.push_back(node->getVertices()[i].Color);
        return out;
    };
    // Constructed: the top edge (1, 3) and the bottom edge (0, 2).
    EXPECT_EQ(colours(), (std::vector<SColor>{Blue, Red, Blue, Red}));
    SColor top, bottom;
    node->getColor(top, bottom);
    EXPECT_EQ(top, Red);
    EXPECT_EQ(bottom, Blue);
    // The two-colour setter gives 1 and 2 the top colour, 0 and 3 the bottom one.
    node->setColor(Green, White);
    EXPECT_EQ(colours(), (std::vector<SColor>{White, Green, Green, White}));
    node->setColor(Red);
    EXPECT_EQ(colours(), (std::vector<SColor>{Red, Red, Red, Red}));
}

TEST_F(BillboardTest, AttributesRoundTripAndShadesReachTwoVertices) {
    auto node = adopt(new CBillboardSceneNode(Driver.get(), 4, core::vector3df(0.f, 0.f, 0.f), {2.f, 3.f}, Red, Blue));
    node->setName("sign");
    auto attributes = adopt(new io::CAttributes());
    node->serializeAttributes(attributes.get());
    EXPECT_EQ(std::string(attributes->getString("Name").c_str()), "sign");
    EXPECT_FLOAT_EQ(attributes->getFloat("Width"), 2.f);
    EXPECT_FLOAT_EQ(attributes->getFloat("Height"), 3.f);
    EXPECT_EQ(attributes->getColor("Shade_Top"), Red);
    EXPECT_EQ(attributes->getColor("Shade_Down"), Blue);

    // The copy starts with a different ID, size and colour, so each value checked below must have
    // come from the attributes. Only vertices 1 and 0 take the two shades; 2 and 3 keep the white
    // they were constructed with.
    auto copy = adopt(new CBillboardSceneNode(Driver.get(), -1, core::vector3df(0.f, 0.f, 0.f), {1.f, 1.f}, White, White));
    copy->deserializeAttributes(attributes.get());
    EXPECT_EQ(copy->getID(), 4);
    EXPECT_EQ(copy->getSize(), core::dimension2df(2.f, 3.f));
    EXPECT_FLOAT_EQ(copy->getBoundingBox().MaxEdge.X, 5.f / 6.f);
    EXPECT_EQ(copy->getVertices()[1].Color, Red);
    EXPECT_EQ(copy->getVertices()[0].Color, Blue);
    EXPECT_EQ(copy->getVertices()[2].Color, White);
    EXPECT_EQ(copy->getVertices()[3].Color, White);

    // A zero width read back becomes 1 and the box follows the corrected size.
    attributes->setFloat("Width", 0.f);
    copy->deserializeAttributes(attributes.get());
    EXPECT_EQ(copy->getSize(), core::dimension2df(1.f, 3.f));
    // The extent is (1 + 3) / 6 here, while setSize with a zero width and height 3 would give 3 /
    // 6, because reading attributes corrects the size before the box is computed.
    EXPECT_FLOAT_EQ(copy->getBoundingBox().MaxEdge.X, 4.f / 6.f);
    // A null attribute set is accepted and leaves the size as it was.
    copy->deserializeAttributes(nullptr);
    EXPECT_EQ(copy->getSize(), core::dimension2df(1.f, 3.f));
}

TEST_F(BillboardTest, RegistersWithRenderDataOneByItsMaterial) {
    CBillboardSceneNode* node = addBillboard(core::vector3df(0.f, 0.f, 0.f), {1.f, 1.f});
    struct Case {
        const char* Name;
        boost::intrusive_ptr<CMaterial> Material;
        bool Transparent;
    };
    const Case cases[] = {{"none", nullptr, false}, {"solid", solidMaterial(), false}, {"blend", blendMaterial(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        node->getMaterial() = c.Material;
        EXPECT_TRUE(node->onRegisterSceneNode());
        if (c.Transparent) {
            ASSERT_EQ(Smgr->TransparentEntries.size(), 1u);
            EXPECT_EQ(Smgr->TransparentEntries[0].Node, node);
            // The render data is a marker and not an address: the value 1 comes back to render and
            // tells it to draw, while null makes it rebuild the vertices only. It must never be
            // dereferenced.
            EXPECT_EQ(Smgr->TransparentEntries[0].RenderData, reinterpret_cast<void*>(1));
            EXPECT_TRUE(Smgr->SolidEntries.empty());
        } else {
            ASSERT_EQ(Smgr->SolidEntries.size(), 1u);
            EXPECT_EQ(Smgr->SolidEntries[0].Node, node);
            EXPECT_EQ(Smgr->SolidEntries[0].RenderData, reinterpret_cast<void*>(1));
            EXPECT_EQ(Smgr->SolidEntries[0].Material, c.Material);
        }
        // The lists keep growing between registrations, so without clearing them the next case
        // would find two entries, or an entry in the wrong list.
        Smgr->clearRenderLists();
    }
}

TEST_F(BillboardTest, DrawsOneStripWithIdentityWorld) {
    addCamera(core::vector3df(0.f, 0.f, -5.f), core::vector3df(0.f, 0.f, 0.f));
    CBillboardSceneNode* node = addBillboard(core::vector3df(0.f, 1.f, 0.f), {2.f, 2.f});
    auto material = solidMaterial();
    node->getMaterial() = material;
    Smgr->drawAll();
    ASSERT_EQ(Driver->Draws.size(), 1u);
    EXPECT_EQ(Driver->Draws[0].Material, material.get());
    EXPECT_EQ(Driver->Draws[0].Elements, 4u);
    EXPECT_EQ(Driver->Draws[0].Streams, node->getVertexStreams().get());
    // The corners are already in world space when they are drawn. Any other world matrix would
    // apply the node's position a second time.
    EXPECT_TRUE(Driver->Draws[0].World.isIdentity());
    // The world box follows the node.
    EXPECT_FLOAT_EQ(node->getTransformedBoundingBox().MaxEdge.Y, 1.f + 2.f / 3.f);
    // Vertex 3 is the node position minus H minus V: (0, 1, 0) + (1, 0, 0) + (0, 1, 0). Its Z
    // stays 0 although the node sits above the line of sight, so the quad follows the camera's
    // look direction, not the line from the camera to the node.
    EXPECT_TRUE(near(node->getVertices()[3].Pos, core::vector3df(1.f, 2.f, 0.f)));

    // Without material: no material current (technique 255).
    node->getMaterial() = nullptr;
    Driver->Draws.clear();
    Smgr->drawAll();
    ASSERT_EQ(Driver->Draws.size(), 1u);
    EXPECT_EQ(Driver->Draws[0].Material, nullptr);
}

TEST_F(BillboardTest, RenderNeedsCameraAndDriverAndRenderDataToDraw) {
    CBillboardSceneNode* node = addBillboard(core::vector3df(0.f, 0.f, 0.f), {2.f, 2.f});
    // Without an active camera render returns before touching the vertices, even when the render
    // data asks for a draw.
    node->render(reinterpret_cast<void*>(1)); // no camera
    EXPECT_TRUE(Driver->Draws.empty());
    EXPECT_EQ(node->getVertices()[0].Pos, core::vector3df(0.f, 0.f, 0.f));

    addCamera(core::vector3df(0.f, 0.f, -5.f), core::vector3df(0.f, 0.f, 0.f));
    node->render(nullptr); // vertices only
    EXPECT_TRUE(Driver->Draws.empty());
    EXPECT_TRUE(near(node->getVertices()[0].Pos, core::vector3df(-1.f, -1.f, 0.f)));

    // This node has no scene manager, and so no camera either. The next one is in the tree with an
    // active camera but was built with a null driver. Both must return from render without
    // recording a draw.
    auto detached = adopt(new CBillboardSceneNode(Driver.get(), -1, core::vector3df(0.f, 0.f, 0.f), {1.f, 1.f}, White, White));
    detached->render(reinterpret_cast<void*>(1));
    auto driverless = adopt(new CBillboardSceneNode(nullptr, -1, core::vector3df(0.f, 0.f, 0.f), {1.f, 1.f}, White, White));
    Smgr->Root->addChild(driverless.get());
    driverless->render(reinterpret_cast<void*>(1));
    EXPECT_TRUE(Driver->Draws.empty());
}

// The corners lie in the plane through the node facing the camera: vertex 0 at +H +V, 1 at
// +H -V, 2 at -H +V, 3 at -H -V, with H = view x up scaled to half the width and V = view x H
// scaled to half the height (pointing down the picture).
TEST_F(BillboardTest, QuadFacesTheCamera) {
    // Camera is an offset from the node. For "from +X" the view is (-1, 0, 0); crossed with up (0,
    // 1, 0) it gives (0, 0, -1), times half the width 2 that is H = (0, 0, -2). View x (0, 0, -1)
    // is (0, -1, 0), times half the height 1 that is V.
    struct Case {
        const char* Name;
        core::vector3df Camera, Up;
        core::vector3df H, V; // expected half offsets for size (4, 2)
    };
    const Case cases[] = {
        {"from -Z", {0.f, 0.f, -5.f}, {0.f, 1.f, 0.f}, {-2.f, 0.f, 0.f}, {0.f, -1.f, 0.f}},
        {"from +X", {5.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, -2.f}, {0.f, -1.f, 0.f}},
        {"from +Z upside down", {0.f, 0.f, 5.f}, {0.f, -1.f, 0.f}, {-2.f, 0.f, 0.f}, {0.f, 1.f, 0.f}},
        {"from above", {0.f, 5.f, 0.f}, {0.f, 0.f, 1.f}, {-2.f, 0.f, 0.f}, {0.f, 0.f, -1.f}},
        // Looking along the up vector: H is the up vector itself, V vanishes.
        {"along up", {0.f, -5.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 2.f, 0.f}, {0.f, 0.f, 0.f}},
    };
    // The node is kept away from the origin so that a missing or doubled translation shows in the
    // corners.
    const core::vector3df p(1.f, 2.f, 3.f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        addCamera(p + c.Camera, p, c.Up);
        CBillboardSceneNode* node = addBillboard(p, {4.f, 2.f});
        // No drawAll runs here, so the absolute position is brought up to date by hand before the
        // corners are built around it.
        node->updateAbsolutePosition();
        node->render(nullptr);
        const core::vector3df expected[4] = {p + c.H + c.V, p + c.H - c.V, p - c.H + c.V, p - c.H - c.V};
        // The view runs from the camera to the node, and the normals are its opposite, pointing
        // back at the camera. This holds even when the quad collapses to a line because the view
        // lies along the up vector.
        core::vector3df view = c.Camera * -1.f;
        view.normalize();
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_TRUE(near(node->getVertices()[i].Pos, expected[i])) << i;
            EXPECT_TRUE(near(node->getVertices()[i].Normal, -view)) << i;
        }
        // The tree held the node's reference, so the pointer is finished with here. The next case
        // adds a new node and a new active camera.
        node->remove();
    }
}

// The node's rotation turns the corner offsets the way its relative matrix turns vectors.
TEST_F(BillboardTest, RotationTurnsTheOffsetsLikeTheRelativeMatrix) {
    addCamera(core::vector3df(0.f, 0.f, -5.f), core::vector3df(0.f, 0.f, 0.f));
    const core::vector3df p(0.f, 0.f, 0.f);
    CBillboardSceneNode* plain = addBillboard(p, {4.f, 2.f});
    CBillboardSceneNode* turned = addBillboard(p, {4.f, 2.f});
    // Three different angles about three axes make a wrong rotation order or a transposed matrix
    // visible; a turn about one axis could hide the order.
    turned->setRotation(eulerToQuaternion(0.3f, -0.7f, 1.1f));
    for (CBillboardSceneNode* n : {plain, turned}) {
        n->updateAbsolutePosition();
        n->render(nullptr);
    }
    const core::matrix4& m = turned->getRelativeTransformation();
    for (u32 i = 0; i < 4; ++i) {
        const core::vector3df o = plain->getVertices()[i].Pos - p;
        // The matrix is stored by columns, so X takes elements 0, 4 and 8. The translation in 12
        // to 14 is left out because the corner offsets are directions. Swapping the indices would
        // test the inverse rotation.
        const core::vector3df rotated(m[0] * o.X + m[4] * o.Y + m[8] * o.Z, m[1] * o.X + m[5] * o.Y + m[9] * o.Z,
                                      m[2] * o.X + m[6] * o.Y + m[10] * o.Z);
        EXPECT_TRUE(near(turned->getVertices()[i].Pos, p + rotated)) << i;
    }
}

TEST_F(BillboardTest, CloneIsWhiteAndSharesTheMaterial) {
    CBillboardSceneNode* node = addBillboard(core::vector3df(1.f, 2.f, 3.f), {3.f, 5.f}, Red, Blue);
    node->setID(12);
    node->setName("sign");
    auto material = solidMaterial();
    node->getMaterial() = material;
    // Counted after the node has taken its own reference, so the difference below is just the one
    // the clone adds.
    const s32 references = material->getReferenceCount();

    auto* copy = static_cast<CBillboardSceneNode*>(node->clone());
    ASSERT_TRUE(copy);
    // clone hands its reference to the caller, and adopt takes it over without adding another. The
    // copy has no parent that would release it.
    auto held = adopt(copy);
    EXPECT_EQ(copy->getID(), 12);
    EXPECT_STREQ(copy->getName(), "sign");
    EXPECT_EQ(copy->getPosition(), core::vector3df(1.f, 2.f, 3.f));
    EXPECT_EQ(copy->getSize(), core::dimension2df(3.f, 5.f));
    EXPECT_EQ(copy->getParent(), nullptr);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(copy->getVertices()[i].Color, White) << i;
    EXPECT_EQ(copy->getMaterial(), material);
    EXPECT_EQ(material->getReferenceCount(), references + 1);

    // Outside a scene manager there is no driver to clone with.
    auto loose = adopt(new CBillboardSceneNode(Driver.get(), -1, core::vector3df(0.f, 0.f, 0.f), {1.f, 1.f}, White, White));
    EXPECT_EQ(loose->clone(), nullptr);
}

} // namespace
}  // namespace billboard_gl_test
} // namespace rendertest

namespace gles2test {
namespace {

using namespace zorvik::scene;

// The green channel is set to 40 because the red and blue tests below require green to be 0, so a
// background pixel cannot pass for part of the billboard.
const Pixel Background{0, 40, 0, 255};

// Screen 64 x 32 with a vertical view of 72 degrees: five units away one unit is about 4.4 pixels.
class BillboardOnGLES2 : public GLES2Fixture {
protected:
    // The context and driver must exist before the scene, the node and the material are made. A
    // failed assertion here skips the test body but TearDown still runs, possibly with an empty
    // Scene.
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        Scene = std::make_unique<SSceneWithCamera>(Driver);
        Camera = Scene->Camera;
        Billboard = new CBillboardSceneNode(Driver, -1, core::vector3df(0.f, 0.f, 0.f), {3.f, 3.f},
                                            SColor(255, 0, 0, 255), SColor(0, 0, 255, 255));
        Scene->Smgr->Root->addChild(Billboard);
        Billboard->drop();
        Billboard->getMaterial() = makeMaterial("billboard", VertexColourVertex, VertexColourFragment);
        ASSERT_TRUE(Billboard->getMaterial());
    }
    void TearDown() override {
        // The scene goes first, while the base fixture's driver and context still exist for the
        // resources its nodes hold. Camera and Billboard point into the scene and are invalid from
        // here on.
        Scene.reset();
        GLES2Fixture::TearDown();
    }
    void frame() { Scene->frame(Driver, SColor(Background[0], Background[1], Background[2], 255)); }
    static bool redOverBlue(const Pixel& p) { return p[0] > 200 && p[2] < 60 && p[1] == 0; }
    static bool blueOverRed(const Pixel& p) { return p[2] > 200 && p[0] < 60 && p[1] == 0; }

    std::unique_ptr<SSceneWithCamera> Scene;
    CCameraSceneNode* Camera = nullptr;
    CBillboardSceneNode* Billboard = nullptr;
};

// From any side at distance 5 the 3 x 3 quad covers about 13 pixels around the centre; a quad
// that did not turn would be seen edge-on from +X.
TEST_F(BillboardOnGLES2, FacesTheCameraFromEveryViewpoint) {
    // Each viewpoint is 5 units from the origin, for example 3 and 4 as the sides of a right
    // triangle, so one set of sample pixels fits all of them.
    const core::vector3df viewpoints[] = {{0.f, 0.f, -5.f}, {5.f, 0.f, 0.f}, {-3.f, 0.f, 4.f}, {0.f, 3.f, -4.f}};
    Billboard->setColor(SColor(255, 255, 0, 255));
    for (const core::vector3df& eye : viewpoints) {
        SCOPED_TRACE(testing::Message() << eye.X << ", " << eye.Y << ", " << eye.Z);
        Camera->setPosition(eye);
        frame();
        // Three units at 4.4 pixels give about 13.2, so the quad spans roughly columns 25.4 to
        // 38.6 and rows 9.4 to 22.6. The samples inside and outside stay clear of those edges,
        // where rounding decides the pixel. Naming the first pair's type lets the remaining braces
        // follow it.
        for (const auto& [x, y] : {std::pair{32, 16}, {27, 16}, {37, 16}, {32, 11}, {32, 20}, {27, 11}, {37, 20}})
            EXPECT_TRUE(pixelNear(pixel(x, y), {255, 255, 0, 255})) << x << ", " << y;
        for (const auto& [x, y] : {std::pair{22, 16}, {42, 16}, {32, 6}, {32, 26}, {2, 2}})
            EXPECT_TRUE(pixelNear(pixel(x, y), Background)) << x << ", " << y;
    }
}

// The top colour sits at the top of the picture whatever the camera's up vector; the node's own
// rotation of half a turn about the view axis swaps the edges.
TEST_F(BillboardOnGLES2, TopAndBottomColoursFollowTheView) {
    // Turning the camera's up vector over reverses H and V together, so the -V edge is still at
    // the top of the picture. The quaternion (0, 0, 1, 0) is half a turn about Z: it negates the
    // offsets in the plane and carries the red edge to the bottom.
    struct Case {
        const char* Name;
        core::vector3df Eye, Up;
        core::quaternion Rotation;
        bool RedOnTop;
    };
    const Case cases[] = {
        {"upright", {0.f, 0.f, -5.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 0.f, 1.f}, true},
        {"from the side", {5.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 0.f, 1.f}, true},
        {"camera upside down", {0.f, 0.f, -5.f}, {0.f, -1.f, 0.f}, {0.f, 0.f, 0.f, 1.f}, true},
        {"node half turned", {0.f, 0.f, -5.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 1.f, 0.f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Camera and node are shared by all cases, so position, up vector and rotation are each
        // set every time; otherwise the upside-down camera would carry over into the last case.
        Camera->setPosition(c.Eye);
        Camera->setUpVector(c.Up);
        Billboard->setRotation(c.Rotation);
        frame();
        // Row 11 has its centre about 2.1 pixels below the top edge of a 13.2 pixel quad, so the
        // blend is about 84 percent red: near 214 red and 41 blue, within the limits of 200 and
        // 60. Sampling closer to the middle would fail them.
        const Pixel top = pixel(32, 11), bottom = pixel(32, 21);
        EXPECT_TRUE(c.RedOnTop ? redOverBlue(top) : blueOverRed(top))
            << top[0] << " " << top[1] << " " << top[2];
        EXPECT_TRUE(c.RedOnTop ? blueOverRed(bottom) : redOverBlue(bottom))
            << bottom[0] << " " << bottom[1] << " " << bottom[2];
        // The colours change along the height only.
        EXPECT_TRUE(pixelNear(pixel(28, 11), top));
        EXPECT_TRUE(pixelNear(pixel(36, 11), top));
    }
}

} // namespace
} // namespace gles2test
