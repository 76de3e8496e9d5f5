// Render lists and passes: registration into the pass lists, the orders of the sorted lists, the
// frame's fixed pass order with the shadow fill, the list walkers and their entry window, the
// registration walks, statistics, view passes and the animation step.
#include "RenderListTestSupport.h"

#include "heapsort.h"
#include "os.h"
#include "scene/CCameraSceneNode.h"
#include "scene/SShadowFill.h"
#include "video/CGlobalMaterialParameterManager.h"

#include <algorithm>
#include <random>

namespace rendertest {
// Everything below stays inside this file when unity builds join test files.
namespace render_list_test {
namespace {

// Works on a recording driver: the tests build a small scene, run a frame or a single step, and
// compare the lines in Driver->Log. Most expectations are therefore about order as much as
// content.
class RenderListTest : public SceneFixture {
protected:
    // Keeps the log lines that hold a colon and drops those starting with colormask, clear or
    // transform, which leaves node lines such as "n:6:10" (name, pass, render data if not null).
    // The prefix "clear" also removes "clearcolor:9", so a test node must not have a name starting
    // with one of the three words. Lines without a colon, such as "draw" or "begin", go too.
    std::vector<std::string> renders() const {
        std::vector<std::string> out;
        for (const std::string& line : Driver->Log)
            if (line.find(':') != std::string::npos && line.rfind("colormask", 0) != 0 && line.rfind("clear", 0) != 0 &&
                line.rfind("transform", 0) != 0)
                out.push_back(line);
        return out;
    }
    // The root holds the node after addChild, so the creating reference is dropped here and the
    // returned pointer is borrowed. It stays usable as long as the camera remains in the scene.
    CCameraSceneNode* addCamera(const core::vector3df& position, const core::vector3df& target) {
        CCameraSceneNode* camera = new CCameraSceneNode(-1, position, target);
        camera->setName("camera");
        Smgr->Root->addChild(camera);
        camera->drop();
        Smgr->setActiveCamera(camera);
        return camera;
    }
};

// ---- registration ----

TEST_F(RenderListTest, RegistrationPutsEachPassIntoItsList) {
    // The enumerators from Camera to Transparent are used as indices into the sizes array below
    // and must keep its order. Refused is 8, one past the last index, so it matches no list and
    // the loop then expects all eight to be empty.
    enum EMat { None, SolidMat, BlendMat };
    enum EList { Camera, Light, Sky, SolidList, Shadow, PostShadow, ViewPass, Transparent, Refused };
    struct Case {
        s32 Pass;
        EMat Material;
        bool Baking;
        EList Expected;
    };
    // Pass 3 chooses by material: a blending one goes to the transparent list, anything else to
    // the solid list. Passes 4 and 8 name their list directly, so a blending material stays solid
    // in pass 4. While baking, a blending material ends in the solid list even from pass 8.
    // Numbers below 0 or from 9 up are refused.
    const Case cases[] = {
        {0, None, false, Camera},          {1, None, false, Light},           {2, None, false, Sky},
        {3, None, false, SolidList},       {3, SolidMat, false, SolidList},   {3, BlendMat, false, Transparent},
        {3, BlendMat, true, SolidList},    {4, BlendMat, false, SolidList},   {5, None, false, Shadow},
        {6, None, false, PostShadow},      {7, None, false, ViewPass},        {8, SolidMat, false, Transparent},
        {8, BlendMat, true, SolidList},    {-1, None, false, Refused},        {9, None, false, Refused},
        {100, SolidMat, false, Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pass " << c.Pass << " material " << c.Material << " baking " << c.Baking);
        auto node = adopt(new RenderNode("n", nullptr));
        boost::intrusive_ptr<CMaterial> material =
            c.Material == SolidMat ? solidMaterial() : c.Material == BlendMat ? blendMaterial() : nullptr;
        // Baking is a state of the scene manager, not an argument, so it is set just around the
        // call and cleared before the next case.
        Smgr->IsBaking = c.Baking;
        const bool stored = Smgr->registerNodeForRendering(node.get(), material, nullptr, c.Pass);
        Smgr->IsBaking = false;
        const size_t sizes[] = {Smgr->CameraEntries.size(),  Smgr->LightEntries.size(),
                                Smgr->SkyEntries.size(),     Smgr->SolidEntries.size(),
                                Smgr->ShadowEntries.size(),  Smgr->PostShadowEntries.size(),
                                Smgr->ViewPassEntries.size(), Smgr->TransparentEntries.size()};
        EXPECT_EQ(stored, c.Expected != Refused);
        // Checks all eight lists, not just the expected one, so an entry stored twice or in a
        // second list fails as well.
        for (int list = 0; list < 8; ++list) EXPECT_EQ(sizes[list], list == c.Expected ? 1u : 0u) << "list " << list;
        if (c.Expected == SolidList) EXPECT_EQ(Smgr->SolidEntries[0].Material, material);
        // The node of this case is released at the end of the loop body, and the next case counts
        // from empty lists.
        Smgr->clearRenderLists();
    }
}

// The duplicate check goes by node: the second call for the same node is refused although its
// render data differs, while another node is accepted in the same frame.
TEST_F(RenderListTest, CameraRegisteredTwiceInOneFrameIsRefused) {
    auto a = adopt(new RenderNode("a", nullptr));
    auto b = adopt(new RenderNode("b", nullptr));
    EXPECT_TRUE(Smgr->registerNodeForRendering(a.get(), nullptr, nullptr, ENP_CAMERA));
    EXPECT_FALSE(Smgr->registerNodeForRendering(a.get(), nullptr, reinterpret_cast<void*>(5), ENP_CAMERA));
    EXPECT_TRUE(Smgr->registerNodeForRendering(b.get(), nullptr, nullptr, ENP_CAMERA));
    EXPECT_EQ(Smgr->CameraEntries.size(), 2u);
    Smgr->clearRenderLists();
}

TEST_F(RenderListTest, OnlyTheLayerMarkerTakesTheNodesLayer) {
    auto node = adopt(new RenderNode("n", nullptr));
    node->setRenderingLayer(3);
    // The marker NodeRenderingLayer is replaced by the node's own layer, 3 here. Every other value
    // is stored as given, including 0 and negatives, so 0 does not mean "use the node's layer".
    const struct {
        s32 Given;
        s32 Stored;
    } cases[] = {{NodeRenderingLayer, 3}, {0, 0}, {-5, -5}, {7, 7}};
    // The lists keep growing over the cases, hence back() to look at the entry just added.
    for (const auto& c : cases) {
        Smgr->registerNodeForRendering(node.get(), solidMaterial(), nullptr, ENP_SOLID, nullptr, c.Given);
        Smgr->registerNodeForRendering(node.get(), blendMaterial(), nullptr, ENP_TRANSPARENT, nullptr, c.Given);
        EXPECT_EQ(Smgr->SolidEntries.back().Layer, c.Stored);
        EXPECT_EQ(Smgr->TransparentEntries.back().Layer, c.Stored);
    }
    Smgr->clearRenderLists();
}

// The offset from camera to node is (4,4,1) - (1,0,0) = (3,4,1). It is measured to the node's
// position and not to the centre of its box; the box only lowers the key, so that large lights
// sort as if nearer.
TEST_F(RenderListTest, LightKeyIsSquaredDistanceLessHalfTheSquaredBoxDiagonal) {
    Smgr->CameraPosition.set(1.f, 0.f, 0.f);
    auto node = adopt(new RenderNode("light", nullptr, core::vector3df(4.f, 4.f, 1.f)));
    // Registration reads the absolute position, which has to be brought up to date by hand because
    // no frame runs here.
    node->updateAbsolutePosition(false);
    node->Box = core::aabbox3df(0.f, 0.f, 0.f, 2.f, 1.f, 0.f);
    ASSERT_TRUE(Smgr->registerNodeForRendering(node.get(), nullptr, nullptr, ENP_LIGHT));
    // (9 + 16 + 1) - 0.5 * (4 + 1)
    EXPECT_DOUBLE_EQ(Smgr->LightEntries[0].Distance, 23.5);
    Smgr->clearRenderLists();
}

TEST_F(RenderListTest, TransparentDistanceUsesSortPositionAndCameraOffset) {
    auto node = adopt(new RenderNode("t", nullptr, core::vector3df(10.f, 0.f, 0.f)));
    node->updateAbsolutePosition(false);
    // The camera offset is added to the squared distance, not to the distance: 10 * 10 + 0.5 =
    // 100.5 for the node's own position. With the sort position (0,2,0) it is 2 * 2 + 0.5 = 4.5,
    // so the offset still counts when the position is overridden.
    node->setCameraOffset(0.5f);
    const core::vector3df sortPosition(0.f, 2.f, 0.f);
    Smgr->registerNodeForRendering(node.get(), nullptr, nullptr, ENP_TRANSPARENT);
    Smgr->registerNodeForRendering(node.get(), nullptr, nullptr, ENP_TRANSPARENT, &sortPosition);
    EXPECT_FLOAT_EQ(Smgr->TransparentEntries[0].Distance, 100.5f);
    EXPECT_FLOAT_EQ(Smgr->TransparentEntries[1].Distance, 4.5f);
    Smgr->clearRenderLists();
}

// ---- the frame ----

TEST_F(RenderListTest, FrameDrawsPassesInFixedOrderAndEmptiesTheLists) {
    // Registered in scrambled order; drawn camera, light, sky, solid, shadow (colour writes off),
    // post-shadow, transparent.
    const s32 passes[] = {ENP_TRANSPARENT, ENP_POST_SHADOW, ENP_SHADOW, ENP_SOLID, ENP_SKY, ENP_LIGHT, ENP_CAMERA};
    for (s32 pass : passes) addNode("p" + std::to_string(pass))->add(pass);
    Smgr->drawAll();

    // The colour mask is switched off just for the shadow entries and back on before the
    // post-shadow ones. No "draw" line follows it because no shadow fill material is set.
    const std::vector<std::string> expected = {"p0:0", "p1:1", "p2:2", "p4:4", "colormask:off", "p5:5",
                                               "colormask:on", "p6:6", "p8:8"};
    EXPECT_EQ(Driver->Log, expected);
    // ENP_COUNT stands for "no pass running" once the frame is over.
    EXPECT_EQ(Smgr->CurrentRenderPass, ENP_COUNT);
    for (size_t n : {Smgr->CameraEntries.size(), Smgr->LightEntries.size(), Smgr->SkyEntries.size(),
                     Smgr->SolidEntries.size(), Smgr->ShadowEntries.size(), Smgr->PostShadowEntries.size(),
                     Smgr->TransparentEntries.size(), Smgr->ViewPassEntries.size()})
        EXPECT_EQ(n, 0u);

    // A second frame draws the same again: nothing is left over from the first.
    Driver->Log.clear();
    Smgr->drawAll();
    EXPECT_EQ(Driver->Log, expected);
}

TEST_F(RenderListTest, ShadowFillIsDrawnOverTheScreenAfterTheShadowPass) {
    boost::intrusive_ptr<CMaterial> fill = blendMaterial("fill");
    // The shadow fill is state shared beyond this scene. It is put back to a default SShadowFill
    // after the frame so that later tests do not inherit this material.
    getShadowFill().Material = fill.get();
    getShadowFill().Technique = 0;
    Smgr->ShadowColors[2] = SColor(1, 2, 3, 4);
    // Shadow entries are drawn by render data, ascending.
    RenderNode* shadow = addNode("s");
    // Registered as 2 then 1 and expected as 1 then 2, so the order in the log can only come from
    // sorting.
    shadow->add(ENP_SHADOW, nullptr, reinterpret_cast<void*>(2));
    shadow->add(ENP_SHADOW, nullptr, reinterpret_cast<void*>(1));
    addNode("after")->add(ENP_POST_SHADOW);
    Smgr->drawAll();
    getShadowFill() = SShadowFill();

    const std::vector<std::string> expected = {"colormask:off", "s:5:1", "s:5:2", "colormask:on", "draw", "after:6"};
    EXPECT_EQ(Driver->Log, expected);
    ASSERT_EQ(Driver->Draws.size(), 1u);
    EXPECT_EQ(Driver->Draws[0].Material, fill.get());
    // The fill is a single draw of four vertices with identity world and projection matrices, so
    // it covers the screen wherever the scene camera stands.
    EXPECT_EQ(Driver->Draws[0].Elements, 4u);
    EXPECT_TRUE(Driver->Draws[0].World.isIdentity());
    EXPECT_TRUE(Driver->Draws[0].Projection.isIdentity());

    // Without shadow entries, or without the shadow material, there is no fill.
    getShadowFill().Material = fill.get();
    // The log is cleared once for both frames that follow: the first has the material but no
    // shadow entries, the second has an entry but no material. The count at the end covers the two
    // together.
    Driver->Log.clear();
    shadow->Registrations.clear();
    Smgr->drawAll();
    getShadowFill() = SShadowFill();
    shadow->add(ENP_SHADOW);
    Smgr->drawAll();
    EXPECT_EQ(std::count(Driver->Log.begin(), Driver->Log.end(), "draw"), 0);
}

TEST_F(RenderListTest, SolidListDrawsHigherLayersFirstThenUnmaterialisedThenGroupedMaterials) {
    boost::intrusive_ptr<CMaterial> a = solidMaterial("a");
    boost::intrusive_ptr<CMaterial> b = solidMaterial("b");
    // Gives b a parameter value that a does not have, so their sort keys differ. With equal keys
    // the two materials could not be told apart by the sort and the grouping below would prove
    // nothing.
    ASSERT_TRUE(b->setParameter(0, 0, core::vector4df(0.5f, 0.f, 0.f, 1.f)));
    ASSERT_NE(a->getSortKey(), b->getSortKey());
    struct Entry {
        const char* Name;
        boost::intrusive_ptr<CMaterial> Material;
        intptr_t Data;
        s32 Layer;
    };
    // The two materials are interleaved and their data is out of order. Layer 5 must come first
    // and layer -2 last whatever the material, while "none" has to lead layer 0 because it has no
    // material.
    const std::vector<Entry> entries = {{"a3", a, 3, 0}, {"b1", b, 1, 0}, {"none", nullptr, 0, 0}, {"a1", a, 1, 0},
                                        {"top", b, 9, 5}, {"b2", b, 2, 0},   {"a2", a, 2, 0},        {"low", a, 0, -2}};
    for (const Entry& e : entries) {
        RenderNode* n = addNode(e.Name);
        // Makes the node return its render data as sort key, so the number in the name is also the
        // expected rank within a material.
        n->SortKeyFromData = true;
        n->add(ENP_SOLID, e.Material, reinterpret_cast<void*>(e.Data), e.Layer);
    }
    Smgr->drawAll();

    std::vector<std::string> names;
    for (const std::string& line : renders()) names.push_back(line.substr(0, line.find(':')));
    ASSERT_EQ(names.size(), entries.size());
    EXPECT_EQ(names.front(), "top");
    EXPECT_EQ(names[1], "none");
    EXPECT_EQ(names.back(), "low");
    // One material's entries together, in ascending render-data key.
    const std::vector<std::string> middle(names.begin() + 2, names.end() - 1);
    // Which material leads depends on their sort order, not on the test, so both results are
    // allowed here. The last check then ties the one that occurred to isRenderOrderLess.
    const std::vector<std::string> aFirst = {"a1", "a2", "a3", "b1", "b2"};
    const std::vector<std::string> bFirst = {"b1", "b2", "a1", "a2", "a3"};
    EXPECT_TRUE(middle == aFirst || middle == bFirst);
    EXPECT_EQ(middle == aFirst, CMaterial::isRenderOrderLess(*a, *b));
}

TEST_F(RenderListTest, TransparentListDrawsFarthestFirstWithinEachLayer) {
    struct Case {
        const char* Name;
        f32 X;
        s32 Layer;
    };
    // The squared distances are 4, 9, 1 and 6.25. In layer 0 that gives far, middle, near. The
    // nearest node would come last by distance but is drawn first because its layer is 1.
    const Case cases[] = {{"near", 2.f, 0}, {"far", 3.f, 0}, {"front", 1.f, 1}, {"middle", 2.5f, 0}};
    for (const Case& c : cases) {
        RenderNode* n = addNode(c.Name, nullptr, core::vector3df(c.X, 0.f, 0.f));
        n->add(ENP_TRANSPARENT, blendMaterial(), nullptr, c.Layer);
    }
    Smgr->drawAll();
    const std::vector<std::string> expected = {"front:8", "far:8", "middle:8", "near:8"};
    EXPECT_EQ(renders(), expected);
}

TEST_F(RenderListTest, EqualDistanceTransparentEntriesOfOneStateFollowRenderDataKey) {
    boost::intrusive_ptr<CMaterial> m = blendMaterial();
    RenderNode* n = addNode("n");
    n->SortKeyFromData = true;
    // One node, one material and one position make distance and state equal, which leaves the
    // render-data key to decide.
    for (intptr_t d : {3, 1, 2}) n->add(ENP_TRANSPARENT, m, reinterpret_cast<void*>(d));
    Smgr->drawAll();
    const std::vector<std::string> expected = {"n:8:1", "n:8:2", "n:8:3"};
    EXPECT_EQ(renders(), expected);
}

TEST_F(RenderListTest, LightsAreDrawnNearestFirstAndCutToTheDriversCapacity) {
    // Eight lights at squared distances 1..64 from the origin; the driver takes four.
    std::vector<int> order = {5, 2, 8, 1, 7, 3, 6, 4};
    // A light at z = d has squared distance d * d, so the expected order is that of the digits in
    // the names.
    for (int d : order) addNode("L" + std::to_string(d), nullptr, core::vector3df(0.f, 0.f, f32(d)))->add(ENP_LIGHT);
    // Its big box puts this light ahead of the one at the same distance.
    RenderNode* big = addNode("big", nullptr, core::vector3df(0.f, 2.f, 0.f));
    big->Box = core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f);
    big->add(ENP_LIGHT);
    // Boxes lower the light key, so every one is set to zero size to make the key equal the
    // squared distance. This also wipes the box of the big light, which is why it is set again
    // afterwards.
    for (ISceneNode* n : Smgr->Root->getChildren()) static_cast<RenderNode*>(n)->Box = core::aabbox3df(
        core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 0.f));
    // A box of side 2 has a squared diagonal of 12, so the key is 4 - 0.5 * 12 = -2. That is ahead
    // of L2 with 4 and even of L1 with 1. Nine lights are registered and the four smallest keys
    // are drawn.
    big->Box = core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f);
    Smgr->drawAll();
    const std::vector<std::string> expected = {"big:1", "L1:1", "L2:1", "L3:1"};
    EXPECT_EQ(renders(), expected);
}

TEST_F(RenderListTest, RenderDataListsDrawInAscendingDataOrder) {
    RenderNode* n = addNode("n");
    for (intptr_t d : {30, 10, 20}) n->add(ENP_POST_SHADOW, nullptr, reinterpret_cast<void*>(d));
    Smgr->drawAll();
    const std::vector<std::string> expected = {"n:6:10", "n:6:20", "n:6:30"};
    EXPECT_EQ(renders(), expected);
}

TEST_F(RenderListTest, HeapSortOrdersRandomEntriesLikeTheirOrder) {
    // A fixed seed makes every run sort the same data.
    std::mt19937 rng(20240611);
    for (int size : {0, 1, 2, 3, 7, 64, 1000}) {
        SCOPED_TRACE(size);
        std::vector<CSceneManager::SDistanceNodeEntry> entries;
        // With 51 possible values the 1000 entries must contain many equal keys, so ties are
        // covered too. Sizes 0 and 1 check that the sort leaves trivial input alone.
        std::uniform_int_distribution<int> value(0, 50);
        for (int i = 0; i < size; ++i) entries.emplace_back(nullptr, nullptr, value(rng));
        core::heapsort(entries.data(), static_cast<s32>(entries.size()));
        EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));
    }
}

// ---- walkers ----

TEST_F(RenderListTest, WindowShowsTheNextEntryWhileEachNodeRenders) {
    RenderNode* a = addNode("a");
    RenderNode* b = addNode("b");
    RenderNode* c = addNode("c");
    for (RenderNode* n : {a, b, c}) n->add(ENP_SKY);
    Smgr->drawAll();
    // Each node notes during its own render call which entry comes next; "-" stands for none, as
    // seen by the last node.
    EXPECT_EQ(a->NextSeen, std::vector<std::string>{"b"});
    EXPECT_EQ(b->NextSeen, std::vector<std::string>{"c"});
    EXPECT_EQ(c->NextSeen, std::vector<std::string>{"-"});
    // Both outputs start with values other than the expected ones, so the checks show that they
    // are reset even when there is no next entry.
    void* data = reinterpret_cast<void*>(1);
    s32 layer = 1;
    EXPECT_EQ(Smgr->getNextRenderEntry(&data, &layer), nullptr);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(layer, 0);
}

TEST_F(RenderListTest, WindowCarriesTheLayerOfSolidEntries) {
    RenderNode* a = addNode("a");
    RenderNode* b = addNode("b");
    a->add(ENP_SOLID, nullptr, nullptr, 4);
    b->add(ENP_SOLID, nullptr, nullptr, 2);
    s32 seen = -1;
    // The outputs are optional: null is passed for the render data and only the layer is asked
    // for. Node a has layer 4 and is drawn first, so the next layer it sees is b's 2.
    a->OnRender = [&] { Smgr->getNextRenderEntry(nullptr, &seen); };
    Smgr->drawAll();
    EXPECT_EQ(seen, 2);
}

TEST_F(RenderListTest, WalkerKeepsOrEmptiesTheListAndNeverLeavesTheSentinel) {
    RenderNode* n = addNode("n");
    core::array<CSceneManager::SUnsortedNodeEntry> list;
    list.emplace_back(n, reinterpret_cast<void*>(1));
    list.emplace_back(n, reinterpret_cast<void*>(2));
    // The third argument tells the walker to empty the list afterwards, the fourth to test each
    // node against the view. The pass set here stays current after the call, since only a whole
    // frame resets it.
    Smgr->renderNodeList(ENP_SKY, list, false, false);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(Smgr->CurrentRenderPass, ENP_SKY);
    const size_t capacity = list.capacity();
    Smgr->renderNodeList(ENP_POST_SHADOW, list, true, false);
    EXPECT_TRUE(list.empty());
    // Emptying keeps the storage, so refilling the list in the next frame needs no allocation.
    EXPECT_EQ(list.capacity(), capacity);
    const std::vector<std::string> expected = {"n:2:1", "n:2:2", "n:6:1", "n:6:2"};
    EXPECT_EQ(renders(), expected);

    // An empty list calls nobody but still sets the pass.
    Smgr->renderNodeList(ENP_LIGHT, list, true, false);
    EXPECT_EQ(Smgr->CurrentRenderPass, ENP_LIGHT);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(renders().size(), 4u);
}

TEST_F(RenderListTest, CullingWalkerSkipsNodesOutsideTheView) {
    addCamera(core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 1.f));
    // A frame does this itself; a walker called directly needs the camera position refreshed
    // first, and the nodes' absolute positions below as well.
    Smgr->updateCameraPosition();
    RenderNode* front = addNode("front", nullptr, core::vector3df(0.f, 0.f, 10.f));
    RenderNode* behind = addNode("behind", nullptr, core::vector3df(0.f, 0.f, -10.f));
    for (RenderNode* n : {front, behind}) {
        n->updateAbsolutePosition(false);
        n->setAutomaticCulling(EAC_FRUSTUM_BOX);
    }
    core::array<CSceneManager::SUnsortedNodeEntry> list = {{front, nullptr}, {behind, nullptr}};
    Smgr->renderNodeList(ENP_VIEW_PASS, list, false, true);
    EXPECT_EQ(renders(), std::vector<std::string>{"front:7"});
    EXPECT_EQ(Smgr->CulledCount, 1u);
    // Without the view test both nodes are drawn, so the log grows from one line to three.
    Smgr->renderNodeList(ENP_VIEW_PASS, list, true, false);
    EXPECT_EQ(renders().size(), 3u);
}

// ---- registration walks ----

TEST_F(RenderListTest, WalkSkipsSubtreesOfHiddenCulledAndDecliningNodes) {
    addCamera(core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 1.f));
    RenderNode* hidden = addNode("hidden");
    hidden->setVisible(false);
    addNode("underHidden", hidden)->add(ENP_SKY);
    RenderNode* declining = addNode("declining");
    // A declining node still registers itself; only the walk into its children stops. A hidden or
    // culled node loses both its own entries and its subtree.
    declining->EnterChildren = false;
    declining->add(ENP_SKY);
    addNode("underDeclining", declining)->add(ENP_SKY);
    RenderNode* culled = addNode("culled", nullptr, core::vector3df(0.f, 0.f, -50.f));
    culled->setAutomaticCulling(EAC_BOX);
    culled->add(ENP_SKY);
    addNode("underCulled", culled)->add(ENP_SKY);
    RenderNode* open = addNode("open");
    addNode("underOpen", open)->add(ENP_SKY);
    // Culling uses absolute positions, so they are updated before the frame; otherwise the node at
    // z = -50 would be tested with its old position.
    Smgr->Root->updateAbsolutePosition(true);

    Smgr->drawAll();
    const std::vector<std::string> expected = {"declining:2", "underOpen:2"};
    EXPECT_EQ(renders(), expected);
    // Root, camera, the four top nodes and the one child walked into.
    EXPECT_EQ(Smgr->Parameters.getInt("traversed_nodes"), 7);
    // The hidden node is counted as traversed but never asked to register.
    EXPECT_EQ(hidden->Registered, 0);

    // Unculled: the culled subtree is walked as well.
    Driver->Log.clear();
    // Leaves out just the view test: the hidden node and the children of the declining one are
    // still skipped.
    Smgr->registerSceneNodesUnculled();
    Smgr->renderPasses(Driver.get());
    const std::vector<std::string> unculled = {"declining:2", "culled:2", "underCulled:2", "underOpen:2"};
    EXPECT_EQ(renders(), unculled);
}

TEST_F(RenderListTest, WalkOfOneSubtreeStaysInsideIt) {
    RenderNode* a = addNode("a");
    RenderNode* a1 = addNode("a1", a);
    addNode("a1x", a1)->add(ENP_SKY);
    addNode("a2", a)->add(ENP_SKY);
    addNode("b")->add(ENP_SKY);
    a->add(ENP_SKY);
    // The first walk reaches a1 and a1x; the second, over an array of start nodes, reaches both
    // again and then b. That makes 2 + 3 = 5 nodes, with a and a2 untouched. The sky list accepts
    // repeats, so a1x is drawn twice.
    Smgr->registerSceneNodes(a1);
    Smgr->registerSceneNodes(core::array<ISceneNode*>{a1, Smgr->Root->getChildren().back()});
    EXPECT_EQ(Smgr->TraversedCount, 5u);
    Smgr->renderPasses(Driver.get());
    const std::vector<std::string> expected = {"a1x:2", "a1x:2", "b:2"};
    EXPECT_EQ(renders(), expected);
}

TEST_F(RenderListTest, InvisibleRootIsCountedAndRegistersNothing) {
    addNode("child")->add(ENP_SKY);
    Smgr->Root->setVisible(false);
    Smgr->drawAll();
    EXPECT_TRUE(renders().empty());
    EXPECT_EQ(Smgr->Parameters.getInt("traversed_nodes"), 1);
}

// ---- statistics and per-frame settings ----

TEST_F(RenderListTest, StatisticsHoldEachFramesCountsAndCountersRestartAtZero) {
    addCamera(core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 1.f));
    std::vector<RenderNode*> nodes;
    for (int i = 0; i < 5; ++i) {
        // Nodes 0 to 2 stand in front of the camera and 3 and 4 behind it, which gives the two
        // culled nodes of the first frame.
        RenderNode* n = addNode("n" + std::to_string(i), nullptr, core::vector3df(0.f, 0.f, i < 3 ? 10.f : -10.f));
        n->setAutomaticCulling(EAC_FRUSTUM_BOX);
        nodes.push_back(n);
    }
    // A node of a mode that is tested but never culled, and one never tested.
    addNode("sphere")->setAutomaticCulling(EAC_FRUSTUM_SPHERE);
    addNode("off");
    Smgr->Root->updateAbsolutePosition(true);
    EXPECT_FALSE(Smgr->Parameters.hasAttribute("drawn"));

    Smgr->drawAll();
    // "calls" counts view tests, not draws: the five box nodes plus "sphere" make 6. The camera
    // and "off" are not tested.
    EXPECT_EQ(Smgr->Parameters.getInt("calls"), 6);
    EXPECT_EQ(Smgr->Parameters.getInt("culled"), 2);
    // Root, camera and seven nodes.
    EXPECT_EQ(Smgr->Parameters.getInt("traversed_nodes"), 9);
    EXPECT_TRUE(Smgr->Parameters.hasAttribute("drawn"));
    EXPECT_EQ(Smgr->Parameters.getInt("drawn"), 0);
    // The totals are copied into Parameters and the counters then go back to zero within the same
    // frame, so results must be read from Parameters.
    EXPECT_EQ(Smgr->CallCount, 0u);
    EXPECT_EQ(Smgr->CulledCount, 0u);
    EXPECT_EQ(Smgr->TraversedCount, 0u);
    EXPECT_EQ(Smgr->CurrentRenderPass, ENP_COUNT);

    // The next frame reports its own counts.
    nodes[0]->setVisible(false);
    // Hiding node 0 saves its view test (6 to 5), and moving node 4 to the front leaves node 3 as
    // the only culled one. The traversed count stays at 9 because hidden nodes are counted.
    nodes[4]->setPosition(core::vector3df(0.f, 0.f, 10.f));
    Smgr->Root->updateAbsolutePosition(true);
    Smgr->drawAll();
    EXPECT_EQ(Smgr->Parameters.getInt("calls"), 5);
    EXPECT_EQ(Smgr->Parameters.getInt("culled"), 1);
    EXPECT_EQ(Smgr->Parameters.getInt("traversed_nodes"), 9);
}

TEST_F(RenderListTest, FrameSetsZWriteOptionAndAmbientLightOnTheDriver) {
    Smgr->AmbientLight = SColorf(0.25f, 0.5f, 0.75f, 1.f);
    // Set to the opposite first, so that reading false afterwards proves the frame writes the
    // option. A missing Allow_ZWrite_On_Transparent attribute counts as false.
    Driver->setOption(CSceneManager::AllowZWriteOnTransparentOption, true);
    Smgr->drawAll();
    EXPECT_FALSE(Driver->getOption(CSceneManager::AllowZWriteOnTransparentOption));
    SColorf ambient;
    CGlobalMaterialParameterManager* globals = Driver->getGlobalMaterialParameterManager();
    ASSERT_TRUE(globals->getParameter(Driver->getSceneAmbientLightId(), 0, ambient));
    EXPECT_FLOAT_EQ(ambient.g, 0.5f);
    EXPECT_FLOAT_EQ(ambient.b, 0.75f);

    Smgr->Parameters.addBool("Allow_ZWrite_On_Transparent", true, false);
    Smgr->drawAll();
    EXPECT_TRUE(Driver->getOption(CSceneManager::AllowZWriteOnTransparentOption));
}

TEST_F(RenderListTest, NodesQueuedForDeletionAreGoneAfterTheFrame) {
    RenderNode* doomed = addNode("doomed");
    doomed->add(ENP_SOLID);
    // The node queues itself while the solid list is being walked, so deletion has to wait until
    // the lists are done. After drawAll the pointer may dangle and must not be used.
    doomed->OnRender = [&] { Smgr->addToDeletionQueue(doomed); };
    Smgr->drawAll();
    EXPECT_TRUE(Smgr->Root->getChildren().empty());
    EXPECT_TRUE(Smgr->DeletionList.empty());
}

TEST_F(RenderListTest, SteadyFramesReuseListStorage) {
    for (int i = 0; i < 40; ++i) {
        RenderNode* n = addNode("n" + std::to_string(i), nullptr, core::vector3df(f32(i), 0.f, 0.f));
        // Mixes passes and materials so that several lists fill up, each with the same number of
        // entries in every frame.
        n->add(i % 2 ? ENP_SOLID : ENP_TRANSPARENT, i % 3 ? solidMaterial() : blendMaterial());
        n->add(ENP_LIGHT);
        n->add(ENP_SHADOW, nullptr, reinterpret_cast<void*>(intptr_t(i % 4)));
    }
    // The first frames let the lists grow to their full size. From then on the storage addresses
    // must not change, which shows that the lists are emptied without being freed.
    Smgr->drawAll();
    Smgr->drawAll();
    const void* storage[] = {Smgr->SolidEntries.data(), Smgr->TransparentEntries.data(), Smgr->LightEntries.data(),
                             Smgr->ShadowEntries.data(), Smgr->CameraEntries.data()};
    for (int frame = 0; frame < 3; ++frame) Smgr->drawAll();
    const void* after[] = {Smgr->SolidEntries.data(), Smgr->TransparentEntries.data(), Smgr->LightEntries.data(),
                           Smgr->ShadowEntries.data(), Smgr->CameraEntries.data()};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(storage[i], after[i]) << "list " << i;
}

// ---- view passes ----

class TestViewPass : public IViewPass {
public:
    // The log is borrowed and must outlive the pass. Passing the driver's own log puts the
    // callbacks and the driver calls into one sequence, so their relative order can be checked.
    TestViewPass(ICameraSceneNode* camera, SColor clearColor, s32 views, std::vector<std::string>* log)
        : Views(views), Log(log) {
        setCamera(camera);
        setClearColor(clearColor);
    }
    s32 getViewCount() override { return Views; }
    void setView(s32 index) override { Log->push_back("view:" + std::to_string(index)); }
    void begin(IVideoDriver*) override { Log->push_back("begin"); }
    // Reads the projection from the driver at this point because the view's camera has been
    // applied by then and nothing of the view has been drawn yet.
    void beginView(IVideoDriver* driver) override {
        Log->push_back("beginView");
        Projections.push_back(driver->getTransform(ETS_PROJECTION));
    }
    void endView(IVideoDriver*) override { Log->push_back("endView"); }
    s32 Views;
    std::vector<std::string>* Log;
    std::vector<core::matrix4> Projections;
};

TEST_F(RenderListTest, ViewPassesDrawTheirEntriesOncePerViewThroughAMirroredCamera) {
    CCameraSceneNode* main = addCamera(core::vector3df(0.f, 0.f, -5.f), core::vector3df(0.f, 0.f, 0.f));
    auto mirror = adopt(new CCameraSceneNode(-1, core::vector3df(0.f, 3.f, 0.f), core::vector3df(0.f, 0.f, 0.f)));
    Smgr->Root->addChild(mirror.get());
    // A copy taken before the frame, since drawing the views changes the camera's own matrix.
    const core::matrix4 projection = mirror->getProjectionMatrix();
    auto pass = adopt(new TestViewPass(mirror.get(), SColor(9, 0, 0, 255), 2, &Driver->Log));
    Smgr->addViewPass(pass.get());
    Driver->setClearColor(SColor(7, 0, 0, 255));
    addNode("reflected")->add(ENP_VIEW_PASS);
    // Drops what the setup logged, such as the clear colour set just above.
    Driver->Log.clear();

    Smgr->drawAll();
    // The pass's clear colour 9 is in force while its views are drawn, and the driver's 7 comes
    // back afterwards. The entry is drawn once per view, so the list must survive the first one.
    // The closing colour mask pair belongs to the frame's empty shadow pass.
    const std::vector<std::string> expected = {
        "clearcolor:9", "begin",   "view:0",       "beginView", "clear:3", "reflected:7", "endView", "view:1",
        "beginView",    "clear:3", "reflected:7",  "endView",   "clearcolor:7", "colormask:off", "colormask:on"};
    EXPECT_EQ(Driver->Log, expected);
    EXPECT_EQ(Smgr->getActiveCamera(), main);
    EXPECT_TRUE(Smgr->ViewPassEntries.empty());
    // The projection is mirrored on every view, so it alternates.
    ASSERT_EQ(pass->Projections.size(), 2u);
    // Only the x scale, element 0, changes sign; element 5 keeps its value. The second view
    // negates the already negated matrix, so it is back at the original sign.
    EXPECT_FLOAT_EQ(pass->Projections[0][0], -projection[0]);
    EXPECT_FLOAT_EQ(pass->Projections[1][0], projection[0]);
    EXPECT_FLOAT_EQ(pass->Projections[0][5], projection[5]);
    EXPECT_FALSE(mirror->isOrthogonal());
}

TEST_F(RenderListTest, ViewPassEntriesNeverOutliveTheirFrame) {
    // No view pass to draw them: the entries are dropped at the end of the frame.
    addNode("extra")->add(ENP_VIEW_PASS);
    Smgr->drawAll();
    EXPECT_TRUE(Smgr->ViewPassEntries.empty());

    // A view pass but no active camera: skipped, entries dropped all the same.
    auto camera = adopt(new CCameraSceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 1.f)));
    // The temporary reference ends with this statement, so the pass lives on only through the
    // reference that the scene manager keeps.
    Smgr->addViewPass(adopt(new TestViewPass(camera.get(), SColor(), 1, &Driver->Log)).get());
    Smgr->drawAll();
    EXPECT_TRUE(Smgr->ViewPassEntries.empty());
    // A "view:0" line would get through the filter too, so the empty result also shows that no
    // view of the pass was started.
    EXPECT_TRUE(renders().empty());

    // clear drops the view passes.
    Smgr->clear();
    EXPECT_TRUE(Smgr->ViewPasses.empty());
}

// ---- animation ----

TEST_F(RenderListTest, AnimateAdvancesSceneTimeOrReadsTheTimer) {
    RenderNode* n = addNode("n");
    Smgr->animate(16.f);
    Smgr->animate(16.f);
    // With the second argument true the time still advances, 32 + 8 = 40, but the nodes get the
    // post-animation call instead of the normal one.
    Smgr->animate(8.f, true);
    EXPECT_EQ(n->AnimateTimes, (std::vector<u32>{16, 32}));
    EXPECT_EQ(n->PostAnimateTimes, std::vector<u32>{40});

    // The timer is shared by the whole process. It is paused so that the value cannot move on
    // before it is read, and reset right after the call so that other tests see a normal clock.
    os::Timer::setVirtualTime(123456);
    os::Timer::pauseVirtual();
    // This marker is not added as a step: the scene time is replaced by the timer's value, so the
    // earlier 40 leaves no trace.
    Smgr->animate(CSceneManager::AnimateFromTimer);
    os::Timer::resetForTesting();
    EXPECT_FLOAT_EQ(Smgr->SceneTime, 123456.f);
    EXPECT_EQ(n->AnimateTimes.back(), 123456u);

    // A time before zero reaches the nodes as 0.
    Smgr->animate(-200000.f);
    EXPECT_EQ(n->AnimateTimes.back(), 0u);
}

} // namespace
}  // namespace render_list_test
} // namespace rendertest
