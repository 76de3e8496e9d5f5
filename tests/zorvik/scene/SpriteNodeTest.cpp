// The spinning sprite node: what it takes from its scene-file record, its vertex layout, its
// size and attributes, and each frame's quad: facing the camera, as large as its size, rolled by
// an angle that grows with the distance from the camera, drawn over everything.
#include "RenderListTestSupport.h"

#include "CAttributes.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSpinningSpriteSceneNode.h"

#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace sprite_node_test {

namespace {

using namespace rendertest;

constexpr f32 Pi = 3.14159265358979f;

// After a frame these are world positions, since the quad is drawn with an identity world matrix,
// so tests compare them with world-space vectors directly.
core::vector3df vertexPosition(const CSpinningSpriteSceneNode& node, u32 i) {
    const CSpinningSpriteSceneNode::SVertex& v = node.getVertices()[i];
    return core::vector3df(v.Pos[0], v.Pos[1], v.Pos[2]);
}

// Rodrigues' rotation of v about the unit axis k by angle a (right-hand rule).
core::vector3df rotateAbout(const core::vector3df& v, const core::vector3df& k, f32 a) {
    // With a = 0 this gives v back, and for v at right angles to k an angle of Pi gives -v.
    return v * std::cos(a) + k.crossProduct(v) * std::sin(a) + k * (k.dotProduct(v) * (1.f - std::cos(a)));
}

void expectNear(const core::vector3df& a, const core::vector3df& b, f32 tolerance = 1e-4f) {
    EXPECT_NEAR(a.X, b.X, tolerance);
    EXPECT_NEAR(a.Y, b.Y, tolerance);
    EXPECT_NEAR(a.Z, b.Z, tolerance);
}

// Records the depth comparisons set on it.
class DepthRecordingDriver : public CSceneRecordingDriver {
public:
    E_COMPARE_FUNCTION getDepthFunc() const override { return Depth; }
    void setDepthFunc(E_COMPARE_FUNCTION function) override {
        Depth = function;
        DepthLog.push_back(function);
    }
    // Starts at something other than ECMP_ALWAYS, so that the change for the quad and the return
    // to the old value show as two different log entries.
    E_COMPARE_FUNCTION Depth = ECMP_LESS_OR_EQUAL;
    std::vector<E_COMPARE_FUNCTION> DepthLog;
};

SSpinningSpriteRecord makeRecord(f32 width, f32 height, f32 rate, f32 offset) {
    SSpinningSpriteRecord r;
    r.Name = "glow";
    r.Width = width;
    r.Height = height;
    r.SpinRate = rate;
    r.SpinOffset = offset;
    r.ValueA = 7;
    r.ValueB = 0xDEADBEEF;
    r.Flag = true;
    return r;
}

// The camera stands 50 units from the origin and looks at it. The roll divides the distance by 50,
// so a sprite at the origin with rate 1 and offset 0 rolls by exactly Pi, which several tests
// build on.
class SpriteNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        initCleanupCallbacks();
        Driver = adopt(new DepthRecordingDriver());
        Smgr = adopt(new CSceneManager(Driver.get(), nullptr));
        Camera = new CCameraSceneNode(-1, core::vector3df(0.f, 0.f, -50.f), core::vector3df(0.f, 0.f, 0.f));
        Smgr->Root->addChild(Camera);
        // The root holds its own reference after addChild, so the one from new can go; dropping it
        // earlier would delete the camera.
        Camera->drop();
        Smgr->setActiveCamera(Camera);
    }
    void TearDown() override {
        // The trace switch is static, so left on it would carry into later tests, one of which
        // expects it to be off.
        CSpinningSpriteSceneNode::setAngleTrace(false);
        Smgr = nullptr;
        Driver = nullptr;
    }

    // The root ends up as the sprite's owner, so the returned pointer is borrowed and ends with
    // remove() or TearDown. The 3 is what getCreatorValue gives back.
    CSpinningSpriteSceneNode* addSprite(const SSpinningSpriteRecord& record) {
        auto* node = new CSpinningSpriteSceneNode(Driver.get(), record, 3);
        Smgr->Root->addChild(node);
        node->drop();
        return node;
    }

    // The time can stay 0 because the roll depends on distance, not on time. animate comes first
    // so that positions set since the last frame count when drawing.
    void frame() {
        Smgr->animate(0.f);
        Smgr->drawAll();
    }

    qxtest::RecordingLogger Logger;
    boost::intrusive_ptr<DepthRecordingDriver> Driver;
    boost::intrusive_ptr<CSceneManager> Smgr;
    CCameraSceneNode* Camera = nullptr;
};

TEST_F(SpriteNodeTest, TakesItsValuesFromTheSceneFileRecord) {
    CSpinningSpriteSceneNode* node = addSprite(makeRecord(2.f, 3.f, 0.5f, 0.25f));
    EXPECT_STREQ(node->getName(), "glow");
    EXPECT_EQ(node->getType(), makeSceneNodeType('c', 'i', 'n', 's'));
    EXPECT_EQ(node->getID(), -1);
    EXPECT_FLOAT_EQ(node->getWidth(), 2.f);
    EXPECT_FLOAT_EQ(node->getHeight(), 3.f);
    EXPECT_FLOAT_EQ(node->getSpinRate(), 0.5f);
    EXPECT_FLOAT_EQ(node->getSpinOffset(), 0.25f);
    EXPECT_EQ(node->getValueA(), 7u);
    EXPECT_EQ(node->getValueB(), 0xDEADBEEFu);
    EXPECT_TRUE(node->getRecordFlag());
    EXPECT_EQ(node->getCreatorValue(), 3u);
    EXPECT_FALSE(node->getMaterial(0));
    EXPECT_EQ(node->getBoundingBox().MinEdge, core::vector3df(-1.f, -1.f, -1.f));
    EXPECT_EQ(node->getBoundingBox().MaxEdge, core::vector3df(1.f, 1.f, 1.f));

    // Strip order: bottom right, top right, bottom left, top left. The roll test relies on it when
    // it takes vertex 0 minus vertex 2 as the right edge and vertex 1 minus vertex 0 as the up
    // edge.
    const f32 texCoords[4][2] = {{1.f, 1.f}, {1.f, 0.f}, {0.f, 1.f}, {0.f, 0.f}};
    for (u32 i = 0; i < 4; ++i) {
        const CSpinningSpriteSceneNode::SVertex& v = node->getVertices()[i];
        EXPECT_EQ(v.TCoords[0], texCoords[i][0]) << i;
        EXPECT_EQ(v.TCoords[1], texCoords[i][1]) << i;
        EXPECT_EQ(v.Color, 0xFFFFFFFFu) << i;
        EXPECT_EQ(vertexPosition(*node, i), core::vector3df(0.f, 0.f, 0.f)) << i;
    }

    // The streams read the node's own vertex array, interleaved, 36 bytes a vertex.
    const CVertexStreams& streams = *node->getVertexStreams();
    EXPECT_EQ(streams.getVertexCount(), 4u);
    // The offsets add up: 12 bytes of position, 8 of texture coordinates (20), 12 of normal (32)
    // and 4 of colour make the stride of 36.
    const struct {
        u32 Attribute;
        u32 Offset;
    } layout[] = {{EVA_POSITION, 0}, {EVA_TEXCOORD0, 12}, {EVA_NORMAL, 20}, {EVA_COLOR0, 32}};
    for (const auto& entry : layout) {
        const SVertexStream* s = streams.getStream(entry.Attribute);
        // A missing attribute comes back as the end pointer, not as null, so the test must stop
        // here before s is read.
        ASSERT_NE(s, streams.getStreamsEnd()) << entry.Attribute;
        EXPECT_EQ(s->Offset, entry.Offset) << entry.Attribute;
        EXPECT_EQ(s->Stride, 36u) << entry.Attribute;
        ASSERT_TRUE(s->Buffer);
        // The buffer wraps the node's array and holds no copy, so corners rewritten for a frame
        // are what the streams deliver.
        EXPECT_EQ(s->Buffer->getData(), node->getVertices());
        EXPECT_EQ(s->Buffer->getUsage(), EBU_CLIENT_ONLY);
    }
    EXPECT_EQ(streams.getStreamCount(), 4u);
}

TEST_F(SpriteNodeTest, EmptyNameAndMissingDriverAreHandled) {
    SSpinningSpriteRecord record = makeRecord(1.f, 1.f, 0.f, 0.f);
    record.Name.clear();
    // The false makes the pointer take over the reference from new; adding a second one would leak
    // the node.
    boost::intrusive_ptr<CSpinningSpriteSceneNode> node(new CSpinningSpriteSceneNode(nullptr, record, 0), false);
    EXPECT_STREQ(node->getName(), "");
    EXPECT_FALSE(node->getVertexStreams());
    EXPECT_TRUE(Logger.contains("Spinning sprite created without a video driver"));
}

TEST_F(SpriteNodeTest, ZeroSizeComponentsBecomeOne) {
    CSpinningSpriteSceneNode* node = addSprite(makeRecord(2.f, 3.f, 0.f, 0.f));
    // Each component is replaced on its own and only zero counts: {0, 5} becomes {1, 5}, while -2
    // and 0.5 pass through.
    const struct {
        f32 In[2];
        f32 Out[2];
    } cases[] = {
        {{0.f, 5.f}, {1.f, 5.f}}, {{4.f, 0.f}, {4.f, 1.f}}, {{0.f, 0.f}, {1.f, 1.f}}, {{-2.f, 0.5f}, {-2.f, 0.5f}}};
    for (const auto& c : cases) {
        node->setSize(c.In);
        EXPECT_FLOAT_EQ(node->getWidth(), c.Out[0]) << c.In[0] << "," << c.In[1];
        EXPECT_FLOAT_EQ(node->getHeight(), c.Out[1]) << c.In[0] << "," << c.In[1];
    }
    node->setSize(nullptr);
    EXPECT_FLOAT_EQ(node->getWidth(), -2.f);
}

TEST_F(SpriteNodeTest, AttributesCarryOnlySizeAndFirstVertexColour) {
    CSpinningSpriteSceneNode* node = addSprite(makeRecord(2.f, 3.f, 0.f, 0.f));
    node->setPosition(core::vector3df(1.f, 2.f, 3.f));
    node->getVertices()[0].Color = SColor(10, 20, 30, 40).toRGBA();

    boost::intrusive_ptr<io::CAttributes> saved(new io::CAttributes(), false);
    node->serializeAttributes(saved.get());
    ASSERT_EQ(saved->getAttributeCount(), 3);
    EXPECT_STREQ(saved->getAttributeName(0), "Width");
    EXPECT_STREQ(saved->getAttributeName(1), "Height");
    EXPECT_STREQ(saved->getAttributeName(2), "VColor");
    EXPECT_FLOAT_EQ(saved->getFloat("Width"), 2.f);
    EXPECT_FLOAT_EQ(saved->getFloat("Height"), 3.f);
    EXPECT_EQ(saved->getColor("VColor"), SColor(10, 20, 30, 40));

    CSpinningSpriteSceneNode* other = addSprite(makeRecord(5.f, 6.f, 0.f, 0.f));
    // A zero width read from attributes follows the same rule as setSize and comes out as 1.
    saved->setFloat("Width", 0.f);
    saved->addVector3d("Position", core::vector3df(9.f, 9.f, 9.f), false);
    other->deserializeAttributes(saved.get());
    EXPECT_FLOAT_EQ(other->getWidth(), 1.f);
    EXPECT_FLOAT_EQ(other->getHeight(), 3.f);
    EXPECT_EQ(other->getVertices()[0].Color, SColor(10, 20, 30, 40).toRGBA());
    for (u32 i = 1; i < 4; ++i) EXPECT_EQ(other->getVertices()[i].Color, 0xFFFFFFFFu);
    // The base node attributes are neither written nor read.
    EXPECT_EQ(other->getPosition(), core::vector3df(0.f, 0.f, 0.f));
}

// The roll angle is distance / 50 x pi x rate + offset; the quad is rotated by it about the
// viewing direction (about its opposite when the angle is negative).
TEST_F(SpriteNodeTest, RollGrowsWithDistanceFromTheCamera) {
    // At distance 25 with rate 2, 25 / 50 x Pi x 2 is Pi, and the offset adds 0.1. From (3, 4, 0)
    // the squared distance to the camera is 9 + 16 + 2500 = 2525. At the camera the distance is 0,
    // so the rate drops out.
    const struct {
        f32 Rate;
        f32 Offset;
        core::vector3df Position;
        f32 Angle;
    } cases[] = {
        {1.f, 0.f, {0.f, 0.f, 0.f}, Pi},             // distance 50
        {1.f, 0.f, {0.f, 0.f, -50.f}, 0.f},          // at the camera
        {0.f, 0.3f, {0.f, 0.f, -50.f}, 0.3f},        // at the camera: the offset only
        {2.f, 0.1f, {0.f, 0.f, -25.f}, Pi + 0.1f},   // distance 25
        {0.5f, 0.f, {3.f, 4.f, 0.f}, 0.5f * Pi * std::sqrt(2525.f) / 50.f},
        {-1.f, 0.f, {0.f, 0.f, 0.f}, -Pi},
        {0.f, -0.7f, {0.f, 0.f, 10.f}, -0.7f},
    };
    // Unrolled: the quad's right and up edges as the camera sees them.
    CSpinningSpriteSceneNode* flat = addSprite(makeRecord(1.5f, 0.5f, 0.f, 0.f));
    frame();
    // Points from the origin back to the camera. The same axis serves the sprite at (3, 4, 0), off
    // the line of sight, and the one at the camera itself: the quad stands square to the viewing
    // direction and does not tilt towards the eye point.
    const core::vector3df n(0.f, 0.f, -1.f);
    const core::vector3df right0 = (vertexPosition(*flat, 0) - vertexPosition(*flat, 2)) * 0.5f;
    const core::vector3df up0 = (vertexPosition(*flat, 1) - vertexPosition(*flat, 0)) * 0.5f;
    // A whole edge is four times the size given: width 1.5 makes an edge of 6, half of it 3, and
    // height 0.5 makes 2 and 1.
    EXPECT_NEAR(right0.getLength(), 3.f, 1e-4f);
    EXPECT_NEAR(up0.getLength(), 1.f, 1e-4f);
    flat->remove();

    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.Rate << " offset " << c.Offset);
        CSpinningSpriteSceneNode* node = addSprite(makeRecord(1.5f, 0.5f, c.Rate, c.Offset));
        node->setPosition(c.Position);
        frame();
        EXPECT_NEAR(node->getLastAngle(), c.Angle, 1e-4f);
        // A negative angle about the opposite axis equals its magnitude about n: -0.7 about -n
        // puts the corners where 0.7 about n would.
        const core::vector3df axis = c.Angle < 0.f ? -n : n;
        // Quad edges are the unrolled ones rotated by the angle; position differences only.
        const core::vector3df right = (vertexPosition(*node, 0) - vertexPosition(*node, 2)) * 0.5f;
        const core::vector3df up = (vertexPosition(*node, 1) - vertexPosition(*node, 0)) * 0.5f;
        expectNear(right, rotateAbout(right0, axis, c.Angle));
        expectNear(up, rotateAbout(up0, axis, c.Angle));
        node->remove();
    }
}

// The camera targets the sprite's own position, so the line from sprite to eye is also the reverse
// of the viewing direction and n can be taken from the two positions.
TEST_F(SpriteNodeTest, QuadFacesTheCameraFromAnyDirection) {
    const core::vector3df eyes[] = {{0.f, 0.f, -50.f}, {30.f, 10.f, 5.f}, {-8.f, 40.f, -20.f}};
    CSpinningSpriteSceneNode* node = addSprite(makeRecord(1.f, 2.f, 0.3f, 0.2f));
    node->setPosition(core::vector3df(1.f, 1.f, 1.f));
    for (const core::vector3df& eye : eyes) {
        SCOPED_TRACE(testing::Message() << eye.X << "," << eye.Y << "," << eye.Z);
        Camera->setPosition(eye);
        Camera->setTarget(core::vector3df(1.f, 1.f, 1.f));
        frame();
        core::vector3df n = eye - core::vector3df(1.f, 1.f, 1.f);
        n.normalize();
        for (u32 i = 0; i < 4; ++i) {
            const CSpinningSpriteSceneNode::SVertex& v = node->getVertices()[i];
            expectNear(core::vector3df(v.Normal[0], v.Normal[1], v.Normal[2]), n);
        }
        const core::vector3df edgeA = vertexPosition(*node, 1) - vertexPosition(*node, 0);
        const core::vector3df edgeB = vertexPosition(*node, 0) - vertexPosition(*node, 2);
        EXPECT_NEAR(edgeA.dotProduct(n), 0.f, 1e-3f);
        EXPECT_NEAR(edgeB.dotProduct(n), 0.f, 1e-3f);
        EXPECT_NEAR(edgeA.dotProduct(edgeB), 0.f, 1e-3f);
        EXPECT_NEAR(edgeA.getLength(), 8.f, 1e-3f);
        EXPECT_NEAR(edgeB.getLength(), 4.f, 1e-3f);
    }
}

TEST_F(SpriteNodeTest, DrawsOneStripOverEverythingAndRestoresTheDepthTest) {
    CSpinningSpriteSceneNode* node = addSprite(makeRecord(1.f, 1.f, 0.f, 0.f));
    frame();
    ASSERT_EQ(Driver->Draws.size(), 1u);
    const SSceneDraw& draw = Driver->Draws[0];
    EXPECT_EQ(draw.Streams, node->getVertexStreams().get());
    EXPECT_EQ(draw.Elements, 4u);
    EXPECT_EQ(draw.Material, nullptr);
    EXPECT_TRUE(draw.World.isIdentity());
    // Exactly two changes: ECMP_ALWAYS for the quad, then the comparison the driver had before, so
    // nodes drawn later keep their depth test.
    ASSERT_EQ(Driver->DepthLog.size(), 2u);
    EXPECT_EQ(Driver->DepthLog[0], ECMP_ALWAYS);
    EXPECT_EQ(Driver->DepthLog[1], ECMP_LESS_OR_EQUAL);
    EXPECT_EQ(Driver->getPrimitivesDrawn(), 2u);

    // With a material the quad registers by the material and draws with its technique.
    boost::intrusive_ptr<CMaterialRenderer> renderer = makeSceneRenderer(Driver.get(), "SpriteRenderer", true);
    node->setMaterial(CMaterial::allocate(renderer, "sprite"));
    Driver->Draws.clear();
    Smgr->registerSceneNodes();
    ASSERT_EQ(Smgr->TransparentEntries.size(), 1u);
    EXPECT_EQ(Smgr->TransparentEntries[0].Node, node);
    // Render data 1 asks render for the draw; null only moves the quad, as the next test shows.
    EXPECT_EQ(Smgr->TransparentEntries[0].RenderData, reinterpret_cast<void*>(1));
    EXPECT_EQ(Smgr->SolidEntries.size(), 0u);
    Smgr->clearRenderLists();
    frame();
    ASSERT_EQ(Driver->Draws.size(), 1u);
    EXPECT_EQ(Driver->Draws[0].Material, node->getMaterial(0).get());
}

TEST_F(SpriteNodeTest, RenderWithoutDataMovesTheQuadWithoutDrawing) {
    CSpinningSpriteSceneNode* node = addSprite(makeRecord(1.f, 1.f, 1.f, 0.f));
    frame();
    Driver->Draws.clear();
    const core::vector3df before = vertexPosition(*node, 0);
    // From 50 to 30 units the roll goes from Pi to 0.6 Pi, so vertex 0 must land elsewhere.
    // animate runs before render so that the new camera position counts.
    Camera->setPosition(core::vector3df(0.f, 0.f, -30.f));
    Smgr->animate(0.f);
    node->render(nullptr);
    EXPECT_TRUE(Driver->Draws.empty());
    EXPECT_NEAR(node->getLastAngle(), Pi * 30.f / 50.f, 1e-4f);
    EXPECT_NE(vertexPosition(*node, 0), before);
}

TEST_F(SpriteNodeTest, WithoutCameraOrDriverNothingHappens) {
    // With tracing on, a computed angle would leave a log line, so the empty log shows that render
    // stopped before that. Each of the two calls lacks one thing: first the camera, then the
    // driver.
    CSpinningSpriteSceneNode::setAngleTrace(true);
    CSpinningSpriteSceneNode* node = addSprite(makeRecord(1.f, 1.f, 1.f, 0.f));
    Smgr->setActiveCamera(nullptr);
    Smgr->CurrentDriver = Driver.get();
    node->render(reinterpret_cast<void*>(1));
    Smgr->setActiveCamera(Camera);
    Smgr->CurrentDriver = nullptr;
    node->render(reinterpret_cast<void*>(1));
    EXPECT_TRUE(Driver->Draws.empty());
    EXPECT_EQ(vertexPosition(*node, 0), core::vector3df(0.f, 0.f, 0.f));
    EXPECT_EQ(Logger.count("\n"), 0);
}

TEST_F(SpriteNodeTest, AngleGoesToTheLogOnlyWhenTraced) {
    CSpinningSpriteSceneNode* node = addSprite(makeRecord(1.f, 1.f, 1.f, 0.f));
    node->setPosition(core::vector3df(0.f, 0.f, 0.f));
    EXPECT_FALSE(CSpinningSpriteSceneNode::getAngleTrace());
    frame();
    EXPECT_EQ(Logger.count("3.141593"), 0);
    CSpinningSpriteSceneNode::setAngleTrace(true);
    frame();
    frame();
    // Distance 50 at rate 1 gives Pi. Two traced frames write one line each, and the untraced
    // frame before them none.
    EXPECT_EQ(Logger.count("3.141593\n"), 2);
    ASSERT_FALSE(Logger.lines().empty());
    EXPECT_EQ(Logger.lines().back().level, 1);
}

// The callback takes plain numbers and no user data, so the test steers it and reads it back
// through globals. True means hide.
bool g_hide = false;
core::vector3df g_seenNode;
core::vector3df g_seenCamera;

bool visibilityQuery(f32 nx, f32 ny, f32 nz, f32 cx, f32 cy, f32 cz) {
    g_seenNode = core::vector3df(nx, ny, nz);
    g_seenCamera = core::vector3df(cx, cy, cz);
    return g_hide;
}

TEST_F(SpriteNodeTest, VisibilityCallbackCanKeepTheNodeOutOfTheFrame) {
    CSpinningSpriteSceneNode* node = addSprite(makeRecord(1.f, 1.f, 0.f, 0.f));
    node->setPosition(core::vector3df(4.f, 5.f, 6.f));
    node->setVisibilityCallback(&visibilityQuery);
    Smgr->animate(0.f);

    g_hide = true;
    // Registration returns true for a hidden node as well; whether it will be drawn shows only in
    // the lists.
    EXPECT_TRUE(node->onRegisterSceneNode());
    EXPECT_EQ(g_seenNode, core::vector3df(4.f, 5.f, 6.f));
    EXPECT_EQ(g_seenCamera, core::vector3df(0.f, 0.f, -50.f));
    EXPECT_EQ(Smgr->SolidEntries.size() + Smgr->TransparentEntries.size(), 0u);

    g_hide = false;
    EXPECT_TRUE(node->onRegisterSceneNode());
    ASSERT_EQ(Smgr->SolidEntries.size(), 1u);
    EXPECT_EQ(Smgr->SolidEntries[0].Node, node);
    Smgr->clearRenderLists();

    g_hide = true;
    frame();
    EXPECT_TRUE(Driver->Draws.empty());
}

} // namespace

}  // namespace sprite_node_test
