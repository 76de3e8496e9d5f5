// The orderings of the game's sorted lists and their drawing: layers, distances, materials by
// pointer, sort keys and batch sizes; the entry window; the driver's batching switched across
// runs of one material within the batch limit.
#include "GameSceneTestSupport.h"

#include <algorithm>

namespace gamerender {
// Everything below stays inside this file when unity builds join test files.
namespace game_render_list_test {
namespace {

// Calls the sorting and drawing functions directly on hand-made lists, so no registration or
// culling takes part.
class GameRenderListTest : public GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        // The drawing functions are called without the surrounding drawAll, so the current driver
        // has to be set here.
        Smgr->CurrentDriver = Driver.get();
    }
    // The node gets two owners, Nodes and the root, so the raw pointer put into list entries stays
    // valid for the whole test, even where several cases reuse a name.
    TypedNode* node(const std::string& name, s32 batchSize = -1) {
        Nodes.push_back(adopt(new TypedNode(name, &Driver->Log, ESNT_UNKNOWN, core::aabbox3df())));
        Nodes.back()->BatchSize = batchSize;
        Smgr->Root->addChild(Nodes.back().get());
        return Nodes.back().get();
    }
    // A solid material whose "Tint" makes its sort key differ from other tints.
    boost::intrusive_ptr<CMaterial> tinted(f32 red) {
        auto m = solidMaterial();
        m->setParameter(0, 0, core::vector4df(red, 0.f, 0.f, 1.f));
        return m;
    }
    template <class Entry>
    static std::vector<std::string> names(const core::array<Entry>& list) {
        std::vector<std::string> out;
        for (const Entry& e : list) out.push_back(e.Node->getName());
        return out;
    }
    std::vector<boost::intrusive_ptr<TypedNode>> Nodes;
};

// The criteria apply in turn: layer descending, then material, then batch size ascending. Entries
// whose materials are both null fall back to the node's address.
TEST_F(GameRenderListTest, DefaultEntriesOrderByLayerMaterialAndBatchSize) {
    auto m1 = tinted(0.1f), m2 = tinted(0.9f);
    auto twin = tinted(0.1f); // another object with m1's sort key
    // Preconditions of the cases: twin must be a different object with an equal key, or the batch
    // size case would be decided by the material instead.
    ASSERT_EQ(m1->getSortKey(), twin->getSortKey());
    ASSERT_NE(m1->getSortKey(), m2->getSortKey());
    // Which of two different keys comes first is asked of the material class, so the expectation
    // does not depend on how keys are computed from the tint.
    const bool m1First = CMaterial::isRenderOrderLess(*m1, *m2);

    TypedNode* low = node("low");
    TypedNode* high = node("high");
    TypedNode* a = node("a", 30);
    TypedNode* b = node("b", 10);
    TypedNode* c = node("c", 20);
    TypedNode* p = node("p");
    TypedNode* q = node("q");
    // The pair holds references to p and q, so both must be named variables that outlive it.
    const auto [first, second] = std::minmax(p, q); // by node address
    // Not const, because sortList reorders Input in place. In the batch size case b (10) and c
    // (20) come before a (30) although b uses twin and the others m1: equal keys count as one
    // material.
    struct {
        const char* Name;
        core::array<CSceneManager::SDefaultNodeEntry> Input;
        std::vector<std::string> Expected;
    } cases[] = {
        {"higher layer first, whatever the material", {{low, m1, nullptr, 1}, {high, m2, nullptr, 2}}, {"high", "low"}},
        {"null material by pointer", {{a, m1, nullptr, 0}, {b, nullptr, nullptr, 0}}, {"b", "a"}},
        {"same null material by node",
         {{second, nullptr, nullptr, 0}, {first, nullptr, nullptr, 0}},
         {first->getName(), second->getName()}},
        {"equal keys by batch size",
         {{a, m1, nullptr, 0}, {b, twin, nullptr, 0}, {c, m1, nullptr, 0}},
         {"b", "c", "a"}},
        {"different keys by render order",
         {{a, m1, nullptr, 0}, {b, m2, nullptr, 0}},
         m1First ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{"b", "a"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        GameSceneManager::sortList(c.Input);
        EXPECT_EQ(names(c.Input), c.Expected);
    }
}

// Distance ranks above material here, since blended surfaces must be drawn from back to front.
// Materials and batch sizes only decide between equal distances: at 5 and 5, b with batch size 10
// precedes a with 30.
TEST_F(GameRenderListTest, TransparentEntriesOrderByLayerDistanceAndMaterial) {
    auto m1 = tinted(0.1f), m2 = tinted(0.9f);
    auto twin = tinted(0.1f);
    ASSERT_TRUE(m1->isTechniqueStateEqual(m1->getTechnique(), *twin, twin->getTechnique()));
    const bool m1First = CMaterial::isRenderOrderLess(*m1, *m2);
    TypedNode* a = node("a", 30);
    TypedNode* b = node("b", 10);
    using T = CSceneManager::STransparentNodeEntry;
    struct {
        const char* Name;
        core::array<T> Input;
        std::vector<std::string> Expected;
    } cases[] = {
        {"higher layer first, whatever the distance",
         {T(a, m1, nullptr, 1, 100.f), T(b, m1, nullptr, 2, 1.f)},
         {"b", "a"}},
        {"far to near", {T(b, m1, nullptr, 0, 1.f), T(a, m1, nullptr, 0, 100.f)}, {"a", "b"}},
        {"equal distance, null material by pointer",
         {T(a, m1, nullptr, 0, 5.f), T(b, nullptr, nullptr, 0, 5.f)},
         {"b", "a"}},
        {"equal distance and states by batch size",
         {T(a, m1, nullptr, 0, 5.f), T(b, twin, nullptr, 0, 5.f)},
         {"b", "a"}},
        {"equal distance, different states",
         {T(a, m1, nullptr, 0, 5.f), T(b, m2, nullptr, 0, 5.f)},
         m1First ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{"b", "a"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        GameSceneManager::sortList(c.Input);
        EXPECT_EQ(names(c.Input), c.Expected);
    }
}

TEST_F(GameRenderListTest, DistanceAndDataEntriesOrderAscending) {
    // Lights run from near to far, the reverse of transparent entries. The negative value is a
    // legal distance and must sort before the positive ones.
    core::array<CSceneManager::SDistanceNodeEntry> lights = {
        {node("far"), nullptr, 9.0}, {node("near"), nullptr, -3.0}, {node("mid"), nullptr, 2.5}};
    GameSceneManager::sortList(lights);
    EXPECT_EQ(names(lights), (std::vector<std::string>{"near", "mid", "far"}));
    core::array<CSceneManager::SRenderDataSortNodeEntry> volumes = {
        {node("two"), reinterpret_cast<void*>(2)},
        {node("max"), reinterpret_cast<void*>(~uintptr_t(0))},
        {node("one"), reinterpret_cast<void*>(1)}};
    GameSceneManager::sortList(volumes);
    EXPECT_EQ(names(volumes), (std::vector<std::string>{"one", "two", "max"}));
}

struct SBatchEntry {
    const char* Name;
    int Material; // 0 none, 1 m1, 2 m1's twin (same key), 3 m2
    s32 BatchSize;
};

// An entry is batched when a neighbour has the same sort key, neither material is null and the
// batch sizes fit. The limit holds for each entry and not for the sum of a run: 10 + 10 + 175 is
// still one run, while 176 ends it. The option is switched only where the wanted state changes, so
// two adjoining runs log a single "batch:on".
TEST_F(GameRenderListTest, BatchingIsSwitchedOnAcrossRunsOfOneMaterialWithinTheLimit) {
    const struct {
        const char* Name;
        bool BatchingBefore;
        std::vector<SBatchEntry> Entries;
        std::vector<std::string> Expected;
    } cases[] = {
        {"a run of one material", false, {{"a", 1, 10}, {"b", 1, 10}, {"c", 1, 10}}, {"batch:on", "a:4", "b:4", "c:4"}},
        {"equal keys make a run", false, {{"a", 1, 10}, {"b", 2, 10}}, {"batch:on", "a:4", "b:4"}},
        {"the second over the limit", true, {{"a", 1, 10}, {"b", 1, 500}}, {"batch:off", "a:4", "b:4"}},
        {"a single entry", true, {{"a", 1, 10}}, {"batch:off", "a:4"}},
        {"a run, then entries that join none",
         false,
         {{"a", 1, 10}, {"b", 1, 10}, {"c", 3, 10}, {"d", 0, 10}},
         {"batch:on", "a:4", "b:4", "batch:off", "c:4", "d:4"}},
        {"two runs back to back",
         false,
         {{"a", 1, 10}, {"b", 1, 10}, {"c", 3, 10}, {"d", 3, 10}},
         {"batch:on", "a:4", "b:4", "c:4", "d:4"}},
        {"null materials never batch", true, {{"a", 0, 10}, {"b", 0, 10}}, {"batch:off", "a:4", "b:4"}},
        {"an oversized entry inside a run",
         false,
         {{"a", 1, 10}, {"b", 1, 10}, {"c", 1, 175}, {"d", 1, 176}},
         {"batch:on", "a:4", "b:4", "c:4", "batch:off", "d:4"}},
    };
    auto m1 = tinted(0.1f), twin = tinted(0.1f), m2 = tinted(0.9f);
    const boost::intrusive_ptr<CMaterial> materials[] = {nullptr, m1, twin, m2};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        core::array<CSceneManager::SDefaultNodeEntry> list;
        for (const SBatchEntry& e : c.Entries)
            list.emplace_back(node(e.Name, e.BatchSize), materials[e.Material], nullptr, 0);
        // The class-qualified call bypasses virtual dispatch and sets the starting state directly;
        // the log is cleared afterwards so that it holds only what the drawing does.
        Driver->CSceneRecordingDriver::setOption(EDO_BATCHING, c.BatchingBefore);
        Driver->Log.clear();
        // The list is drawn in the order given, without sorting: d has no material and would be
        // sorted to the front, yet it is expected last. The final argument true makes the call
        // empty the list.
        Smgr->renderDefaultList(4, list, true);
        EXPECT_EQ(Driver->Log, c.Expected);
        EXPECT_TRUE(list.empty());
    }
}

TEST_F(GameRenderListTest, NodesSeeTheEntryThatFollowsAndEmptyListsAreLeftAlone) {
    TypedNode* a = node("a");
    TypedNode* b = node("b");
    core::array<CSceneManager::STransparentNodeEntry> list = {{a, nullptr, nullptr, 0, 2.f},
                                                              {b, nullptr, nullptr, 0, 1.f}};
    // With false as the last argument the list is kept. The sentinel appended behind the last
    // entry, which b sees as "-", must be taken off again, or the size would be 3.
    Smgr->renderTransparentList(8, list, false);
    EXPECT_EQ(a->NextSeen, std::vector<std::string>{"b"});
    EXPECT_EQ(b->NextSeen, std::vector<std::string>{"-"});
    EXPECT_EQ(list.size(), 2u) << "kept, the sentinel removed";
    EXPECT_EQ(Smgr->CurrentRenderPass, 8);

    core::array<CSceneManager::SDefaultNodeEntry> empty;
    // A value other than the pass drawn next, so that a change would show.
    Smgr->CurrentRenderPass = 3;
    Smgr->renderDefaultList(4, empty, true);
    EXPECT_EQ(Smgr->CurrentRenderPass, 3) << "an empty list does not change the pass";
    EXPECT_TRUE(empty.empty());

    core::array<CSceneManager::SUnsortedNodeEntry> none;
    Smgr->renderUnsortedList(2, none, false);
    EXPECT_EQ(Smgr->CurrentRenderPass, 2) << "the unsorted drawing sets it";
    EXPECT_TRUE(none.empty());
}

// The node to draw next is taken from NextEntry and not read from the list again. While a is drawn
// it puts x there, so x is drawn in b's place and b not at all. The window is then refilled from
// the list, which brings c.
TEST_F(GameRenderListTest, TheUnsortedDrawingReadsTheNextNodeFromTheWindow) {
    TypedNode* a = node("a");
    TypedNode* b = node("b");
    TypedNode* c = node("c");
    TypedNode* x = node("x");
    a->OnRender = [&] { Smgr->NextEntry.Node = x; };
    core::array<CSceneManager::SUnsortedNodeEntry> list = {{a, nullptr}, {b, nullptr}, {c, nullptr}};
    Driver->Log.clear();
    Smgr->renderUnsortedList(0, list, true);
    EXPECT_EQ(renders(), (std::vector<std::string>{"a:0", "x:0", "c:0"}));
    EXPECT_TRUE(list.empty());
}

} // namespace
}  // namespace game_render_list_test
} // namespace gamerender
