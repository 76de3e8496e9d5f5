// The race car's mesh nodes over the recording driver: the tint reaches material 0's "Diffuse
// Color" for the node's own draw in each of its value types and white is back for the next
// node; a renderer without that parameter draws untinted; the car mesh node holds depth testing
// off in its materials' first passes while it lives (also when two nodes share a pass) and
// registers once per kind of buffer; the car transparent pass draws the blended buffers. The
// effects group node lets the registration walk into its children.
#include "GameSceneTestSupport.h"

#include "render/EffectsGroupNode.h"
#include "render/TintedMeshSceneNode.h"

#include "vector4d.h"
#include "video/EShaderParameterTypes.h"

#include <array>

namespace gamerender {
// Everything below stays inside this file when unity builds join test files.
namespace car_mesh_node_test {
namespace {

using Colour4 = std::array<f32, 4>;

// The "Diffuse Color" parameter of the material as four floats (bytes / 255); none: -1s.
Colour4 diffuseOf(const CMaterial* material) {
    // A null material or null renderer ends in a null desc and so in four -1s, a value no tint in
    // these tests can produce, which keeps "no such parameter" apart from black.
    CMaterialRenderer* renderer = material ? material->getRenderer() : nullptr;
    const u16 id = renderer ? renderer->getParameterIDBySemantic(ESPT_DIFFUSE_COLOR) : 0xffff;
    const SMaterialParameterDesc* desc = renderer ? renderer->getParameterDesc(id) : nullptr;
    if (!desc) return {-1.f, -1.f, -1.f, -1.f};
    // The getParameter overload has to match the stored value type, so the descriptor picks the
    // local variable to read into. The last branch takes the remaining type as byte colour and
    // scales it: 51 reads back as 51 / 255 = 0.2.
    if (desc->ValueType == ESPVT_FLOAT4) {
        core::vector4df v;
        material->getParameter(id, 0, v);
        return {v.X, v.Y, v.Z, v.W};
    }
    if (desc->ValueType == ESPVT_COLORF) {
        SColorf c;
        material->getParameter(id, 0, c);
        return {c.r, c.g, c.b, c.a};
    }
    SColor c;
    material->getParameter(id, 0, c);
    return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f};
}

// Records the diffuse colour of the material of every draw.
class TintRecordingDriver : public CGameRecordingDriver {
public:
    bool drawPrimitives(const boost::intrusive_ptr<CVertexStreams>& streams, const SPrimitiveStream& p) override {
        // The colour is read at the moment of the draw, before forwarding. Once render() returns
        // the tint is already back to white, so reading it from the material afterwards would miss
        // it.
        Seen.push_back(diffuseOf(getCurrentMaterial()));
        return CGameRecordingDriver::drawPrimitives(streams, p);
    }
    std::vector<Colour4> Seen;
};

class CarMeshNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        initCleanupCallbacks();
        // The manager is built on the driver's raw pointer, so the driver has to exist first.
        Driver = adopt(new TintRecordingDriver());
        Smgr = adopt(new GameSceneManager(Driver.get(), nullptr, nullptr, nullptr));
        Smgr->setRenderValues(&Values);
    }
    void TearDown() override {
        // Reverse of SetUp: the scene goes first, because its nodes can still point at the driver,
        // for example at its Log, while they are being destroyed.
        Smgr = nullptr;
        Driver = nullptr;
    }

    // A one-pass renderer whose parameter 0 has the semantic and value type.
    boost::intrusive_ptr<CMaterialRenderer> renderer(u16 semantic, u8 valueType, bool blend = false,
                                                     bool depthTest = true) {
        // The counter runs on across tests, so no two calls share a shader or renderer name: the
        // first gives "CarMeshShader1" and "CarMeshShader1R". Each call therefore builds its own
        // renderer, and the pass flags that one material's test changes are not those of another.
        static int serial = 0;
        const std::string name = "CarMeshShader" + std::to_string(++serial);
        boost::intrusive_ptr<IShader> shader = batchtest::makeBatchShader(
            Driver.get(), name.c_str(), {EVA_POSITION, EVA_COLOR0}, {{"Diffuse", semantic, valueType}});
        SRenderState state;
        state.setBlendEnable(blend);
        state.setDepthTestEnable(depthTest);
        return batchtest::makeRenderer(Driver.get(), (name + "R").c_str(), shader, {state});
    }
    boost::intrusive_ptr<CMaterial> material(u8 valueType = ESPVT_FLOAT4, bool blend = false, bool depthTest = true) {
        return CMaterial::allocate(renderer(ESPT_DIFFUSE_COLOR, valueType, blend, depthTest), "m");
    }
    boost::intrusive_ptr<CTestMesh> mesh(std::initializer_list<boost::intrusive_ptr<CMaterial>> materials) {
        auto m = adopt(new CTestMesh());
        // Each entry gets its own triangle buffer, in list order, while the material may repeat.
        // Passing the same one twice gives two buffers over one shared pass.
        for (const auto& mat : materials) m->add(makeTriangleBuffer(Driver.get()), mat);
        m->Box = core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f);
        return m;
    }
    template <class Node>
    Node* add(const boost::intrusive_ptr<CTestMesh>& m) {
        auto* node = new Node(m, -1, vector3df(0.f, 0.f, 50.f), core::quaternion(), vector3df(1.f, 1.f, 1.f));
        Smgr->Root->addChild(node);
        // Gives up the reference from new, leaving the root's to keep the node alive. The returned
        // raw pointer is good until the node is removed from the scene.
        node->drop();
        return node;
    }
    // Returns the live pass by reference, not a copy, so tests can both read the flags the nodes
    // change and reset the change marks in place.
    static SRenderPass& firstPass(const boost::intrusive_ptr<CMaterial>& m) {
        return *m->getRenderer()->getPass(m->getTechnique(), 0);
    }
    static bool depthTest(const boost::intrusive_ptr<CMaterial>& m) {
        return (firstPass(m).RenderState.Flags & SRenderState::DepthTestBit) != 0;
    }

    qxtest::RecordingLogger Logger;
    GameRenderValues Values;
    boost::intrusive_ptr<TintRecordingDriver> Driver;
    boost::intrusive_ptr<GameSceneManager> Smgr;
};

// Two nodes share one mesh and so one material. The tinted one draws first, the plain one second,
// and a tint left behind by the first would show in the second's recorded colour.
TEST_F(CarMeshNodeTest, TintReachesTheOwnDrawInEachValueTypeAndWhiteIsBackForTheNextNode) {
    const Colour4 white = {1.f, 1.f, 1.f, 1.f};
    for (u8 type : {u8(ESPVT_FLOAT4), u8(ESPVT_COLOR), u8(ESPVT_COLORF)}) {
        SCOPED_TRACE(getShaderParameterValueTypeName(type));
        // Drops the records of the previous value type, so that indices 0 and 1 below are this
        // round's tinted and plain draws.
        Driver->Seen.clear();
        const boost::intrusive_ptr<CMaterial> shared = material(type);
        const boost::intrusive_ptr<CTestMesh> m = mesh({shared});
        auto* tinted = add<TintedMeshSceneNode>(m);
        EXPECT_EQ(tinted->getType(), ESNT_MESH);
        auto* plain = add<CMeshSceneNode>(m);
        tinted->updateAbsolutePosition();
        plain->updateAbsolutePosition();

        tinted->setColor(51, 102, 0, 255);
        tinted->render(nullptr);
        plain->render(nullptr);
        ASSERT_EQ(Driver->Seen.size(), 2u);
        // The tint bytes over 255: 51 gives 0.2 and 102 gives 0.4. The tint is compared with a
        // tolerance because of the division, while white is exactly 1 in each type and can be
        // compared for equality.
        const Colour4 expected = {0.2f, 0.4f, 0.f, 1.f};
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(Driver->Seen[0][c], expected[c], 1e-6f) << c;
        EXPECT_EQ(Driver->Seen[1], white) << "the next node drawing the material";
        EXPECT_EQ(diffuseOf(shared.get()), white);
        tinted->remove();
        plain->remove();
    }
}

TEST_F(CarMeshNodeTest, TintIsStoredUnclampedAndStartsWhite) {
    auto* node = add<TintedMeshSceneNode>(mesh({material()}));
    EXPECT_EQ(node->getRed(), 255);
    EXPECT_EQ(node->getAlpha(), 255);
    // -4 and 300 lie outside the byte range on purpose: a setter that clamped or stored bytes
    // would not give them back.
    node->setColor(-4, 300, 7, 0);
    EXPECT_EQ(node->getRed(), -4);
    EXPECT_EQ(node->getGreen(), 300);
    EXPECT_EQ(node->getBlue(), 7);
    EXPECT_EQ(node->getAlpha(), 0);
}

TEST_F(CarMeshNodeTest, RendererWithoutDiffuseColourDrawsUntinted) {
    // The parameter sits at index 0 but has another semantic, so a node that wrote its tint by
    // index rather than by looking up the semantic would overwrite it.
    const boost::intrusive_ptr<CMaterial> constant =
        CMaterial::allocate(renderer(ESPT_CONSTANT, ESPVT_FLOAT4), "constant");
    // These values are exact in binary floating point, so the equality check after the draw needs
    // no tolerance.
    ASSERT_TRUE(constant->setParameter(0, 0, core::vector4df(0.5f, 0.25f, 0.125f, 1.f)));
    auto* node = add<CarMeshSceneNode>(mesh({constant}));
    node->setColor(0, 0, 0, 255);
    node->updateAbsolutePosition();
    Smgr->CurrentRenderPass = CarMeshSceneNode::kSolidPass;
    node->render(nullptr);
    EXPECT_EQ(Driver->Draws.size(), 1u);
    core::vector4df v;
    ASSERT_TRUE(constant->getParameter(0, 0, v));
    EXPECT_EQ(v, core::vector4df(0.5f, 0.25f, 0.125f, 1.f)) << "the other parameter is left alone";
    // A node without a mesh draws nothing.
    auto* empty = add<TintedMeshSceneNode>(nullptr);
    // The draw list is not cleared in between, so a count still at 1 means that this call added
    // nothing.
    empty->render(nullptr);
    EXPECT_EQ(Driver->Draws.size(), 1u);
}

// Follows one set of passes through two overlapping node lifetimes: cleared by the first node,
// still held by the second, and restored when the last one goes.
TEST_F(CarMeshNodeTest, CarMeshNodesHoldDepthTestOffAndGiveBackExactlyWhatTheyCleared) {
    const boost::intrusive_ptr<CMaterial> on = material();
    const boost::intrusive_ptr<CMaterial> off = material(ESPVT_FLOAT4, false, false);
    const boost::intrusive_ptr<CMaterial> blendOn = material(ESPVT_FLOAT4, true, true);
    const std::vector<u32> before = {firstPass(on).RenderState.Flags, firstPass(off).RenderState.Flags,
                                     firstPass(blendOn).RenderState.Flags};
    // Clears both marks, so a 1 seen later comes from the nodes and not from building the
    // materials.
    for (const auto& m : {on, off, blendOn}) firstPass(m).StateChanged = firstPass(m).HashStale = 0;

    // Two buffers share the first material.
    const boost::intrusive_ptr<CTestMesh> m = mesh({on, on, off, blendOn});
    // Holding starts with the node's creation and attachment; no registration or draw is needed
    // before the bits are off.
    auto* first = add<CarMeshSceneNode>(m);
    EXPECT_EQ(first->getHeldPassCount(), 3u);
    EXPECT_FALSE(depthTest(on));
    EXPECT_FALSE(depthTest(off));
    EXPECT_FALSE(depthTest(blendOn));
    EXPECT_EQ(firstPass(on).StateChanged, 1);
    EXPECT_EQ(firstPass(on).HashStale, 1);
    EXPECT_EQ(firstPass(off).StateChanged, 0) << "a pass whose bit was clear is not marked";

    // A second node over the same materials keeps them off when the first goes.
    auto* second = add<CarMeshSceneNode>(mesh({blendOn, on}));
    // The pass has to remember how many nodes hold it. If each node just wrote back the flags it
    // had found, removing the first would switch depth testing on while the second is still alive.
    first->remove();
    EXPECT_FALSE(depthTest(on));
    EXPECT_FALSE(depthTest(blendOn));
    // Reset again so that the marks checked below come from the final release alone.
    for (const auto& mat : {on, off, blendOn}) firstPass(mat).StateChanged = 0;
    second->remove();
    // The whole flag word is compared, so a release that disturbed a bit other than depth testing
    // would fail too.
    EXPECT_EQ(firstPass(on).RenderState.Flags, before[0]);
    EXPECT_EQ(firstPass(off).RenderState.Flags, before[1]) << "never switched on";
    EXPECT_EQ(firstPass(blendOn).RenderState.Flags, before[2]);
    EXPECT_EQ(firstPass(on).StateChanged, 1);
    EXPECT_EQ(firstPass(off).StateChanged, 0);

    // Without a mesh nothing changes.
    auto* bare = add<CarMeshSceneNode>(nullptr);
    EXPECT_EQ(bare->getHeldPassCount(), 0u);
    EXPECT_TRUE(bare->onRegisterSceneNode());
    bare->remove();
    EXPECT_EQ(firstPass(on).RenderState.Flags, before[0]);
}

TEST_F(CarMeshNodeTest, RegistersOnceInTheCarPassesByItsBuffers) {
    const struct {
        const char* Name;
        std::vector<bool> Blends;
        // Expected entries per list, not buffers: "mixed" has two solid buffers and one blended
        // one, yet gives one entry in each list.
        size_t Car, CarTransparent;
    } cases[] = {
        {"solid", {false, false}, 1, 0},
        {"mixed", {false, true, false}, 1, 1},
        {"blended", {true}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto m = adopt(new CTestMesh());
        for (bool blend : c.Blends) m->add(makeTriangleBuffer(Driver.get()), material(ESPVT_FLOAT4, blend));
        auto* node = add<CarMeshSceneNode>(m);
        GameSceneManager::SViewportLists& lists = Smgr->getLists(0);
        // The second round shows that registering leaves nothing in the node that blocks or
        // doubles the next frame. It relies on the lists being cleared at the end of each round,
        // or the counts would add up.
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_TRUE(node->onRegisterSceneNode());
            ASSERT_EQ(lists.Car.size(), c.Car);
            ASSERT_EQ(lists.CarTransparent.size(), c.CarTransparent);
            for (const auto& e : lists.Car) {
                EXPECT_EQ(e.Node, node);
                EXPECT_EQ(e.Material, m->Materials[0]);
                EXPECT_EQ(e.RenderData, nullptr);
            }
            for (const auto& e : lists.CarTransparent) {
                // The entry carries the mesh's first material even here. In "mixed" that is a
                // solid one, so the entry's material does not tell which buffers will be drawn;
                // that is settled by the pass at render time.
                EXPECT_EQ(e.Material, m->Materials[0]);
                EXPECT_EQ(e.RenderData, nullptr);
            }
            Smgr->clearRenderLists();
        }
        node->remove();
    }
}

TEST_F(CarMeshNodeTest, CarPassesDrawTheSolidAndTheBlendedBuffersOnce) {
    const boost::intrusive_ptr<CMaterial> solid = material();
    const boost::intrusive_ptr<CMaterial> blended = material(ESPVT_FLOAT4, true);
    auto* node = add<CarMeshSceneNode>(mesh({solid, blended}));
    node->updateAbsolutePosition();
    const struct {
        s32 Pass;
        CMaterial* Drawn;
    } cases[] = {{CarMeshSceneNode::kSolidPass, solid.get()}, {CarMeshSceneNode::kTransparentPass, blended.get()}};
    // The same node is rendered twice and only the current pass differs. With one solid and one
    // blended buffer, a single draw with the expected material shows that the other buffer was
    // skipped.
    for (const auto& c : cases) {
        Driver->Draws.clear();
        Smgr->CurrentRenderPass = c.Pass;
        node->render(nullptr);
        ASSERT_EQ(Driver->Draws.size(), 1u) << c.Pass;
        EXPECT_EQ(Driver->Draws[0].Material, c.Drawn) << c.Pass;
        EXPECT_EQ(Smgr->CurrentRenderPass, c.Pass) << "the pass is put back";
    }
}

// The group lies outside the view while its child lies inside it, so a walk that dropped the
// subtree along with the group would leave the solid list empty.
TEST_F(CarMeshNodeTest, EffectsGroupLetsTheWalkIntoItsChildren) {
    Smgr->animate(0.f);
    auto* camera = new CCameraSceneNode(-1, vector3df(0.f, 0.f, 0.f), vector3df(0.f, 0.f, 100.f));
    Smgr->Root->addChild(camera);
    camera->drop();
    Smgr->setActiveCamera(camera);
    camera->recalculateViewMatrix();

    auto* group = new EffectsGroupNode();
    Smgr->Root->addChild(group);
    group->drop();
    EXPECT_EQ(group->getType(), makeSceneNodeType('a', 'n', 'y', '_'));
    EXPECT_EQ(group->getID(), -1);
    EXPECT_EQ(group->getAutomaticCulling(), EAC_OFF);
    EXPECT_EQ(group->getBoundingBox().MinEdge, vector3df(-1.f, -1.f, -1.f));
    EXPECT_EQ(group->getBoundingBox().MaxEdge, vector3df(1.f, 1.f, 1.f));
    // The group sits behind the camera; the effect in front of it.
    group->setPosition(vector3df(0.f, 0.f, -500.f));
    // The position is relative to the group: -500 + 550 puts the effect at z = 50, in front of the
    // camera at the origin looking towards z = 100.
    auto* effect = new TypedNode("effect", &Driver->Log, ESNT_UNKNOWN, core::aabbox3df(-1, -1, -1, 1, 1, 1),
                                 vector3df(0.f, 0.f, 550.f));
    effect->add(GameSceneManager::EGP_SOLID, nullptr);
    group->addChild(effect);
    effect->drop();
    // Parents come before children, because each absolute position builds on the parent's.
    // Updating the effect before the group would combine its 550 with a stale group position.
    Smgr->Root->updateAbsolutePosition();
    group->updateAbsolutePosition();
    effect->updateAbsolutePosition();

    Smgr->registerSceneNodes();
    const GameSceneManager::SViewportLists& lists = Smgr->getLists(0);
    // The single entry is the effect's own, so the group lets the walk through without adding
    // itself.
    ASSERT_EQ(lists.Solid.size(), 1u);
    EXPECT_EQ(lists.Solid[0].Node, effect);
    EXPECT_EQ(effect->Registered, 1);
    // Rendering the group neither draws something itself nor passes the call on to its child.
    group->render(nullptr);
    EXPECT_TRUE(Driver->Draws.empty());
}

} // namespace
} // namespace car_mesh_node_test
} // namespace gamerender
