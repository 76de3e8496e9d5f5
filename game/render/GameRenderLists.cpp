// The orderings of the game's sorted render lists and the frame render's list drawings: the
// entry window the nodes read while they draw, and the driver's batching switched on across runs
// of entries that share a material.
#include "GameSceneManager.h"

#include "heapsort.h"
#include "video/IVideoDriver.h"

using namespace zorvik;
using namespace zorvik::scene;

namespace {

// Both nodes are dereferenced here, so a list must hold no holes when a sort reaches this
// tie-break.
bool lessByBatchSize(const CSceneManager::SDefaultNodeEntry& x, const CSceneManager::SDefaultNodeEntry& y) {
    return x.Node->getBatchSize(x.RenderData) < y.Node->getBatchSize(y.RenderData);
}

// The cast matters for the limit test below: a size of -1 would become 4294967295 and count as too
// big to batch.
u32 batchSizeOf(const CSceneManager::SDefaultNodeEntry& e) {
    return static_cast<u32>(e.Node->getBatchSize(e.RenderData));
}

} // namespace

// ---- orderings ----

bool GameSceneManager::isDefaultEntryLess(const SDefaultNodeEntry& x, const SDefaultNodeEntry& y) {
    // A higher layer counts as less, so layer 2 sorts ahead of layer 0 whatever the materials are.
    if (x.Layer != y.Layer) return x.Layer > y.Layer;
    video::CMaterial* a = x.Material.get();
    video::CMaterial* b = y.Material.get();
    if (!a || !b) return isLessWithoutMaterial(x, y);
    // Equal sort keys are what renderBatchedList accepts as one run, so such entries must end up
    // side by side; size only orders them within the run.
    if (a->getSortKey() == b->getSortKey()) return lessByBatchSize(x, y);
    return video::CMaterial::isRenderOrderLess(*a, *b);
}

bool GameSceneManager::isTransparentEntryLess(const STransparentNodeEntry& x, const STransparentNodeEntry& y) {
    if (x.Layer != y.Layer) return x.Layer > y.Layer;
    // The greater distance counts as less, which gives back-to-front order inside a layer.
    // Material only decides between entries at exactly the same distance.
    if (x.Distance != y.Distance) return x.Distance > y.Distance;
    video::CMaterial* a = x.Material.get();
    video::CMaterial* b = y.Material.get();
    if (!a || !b) return isLessWithoutMaterial(x, y);
    if (a->isTechniqueStateEqual(a->getTechnique(), *b, b->getTechnique())) return lessByBatchSize(x, y);
    return video::CMaterial::isRenderOrderLess(*a, *b);
}

void GameSceneManager::sortList(core::array<SDefaultNodeEntry>& list) {
    if (list.size() >= 2) core::heapsort(list.data(), static_cast<s32>(list.size()), &isDefaultEntryLess);
}

void GameSceneManager::sortList(core::array<STransparentNodeEntry>& list) {
    if (list.size() >= 2) core::heapsort(list.data(), static_cast<s32>(list.size()), &isTransparentEntryLess);
}

void GameSceneManager::sortList(core::array<SDistanceNodeEntry>& list) {
    if (list.size() >= 2) core::heapsort(list.data(), static_cast<s32>(list.size()));
}

void GameSceneManager::sortList(core::array<SRenderDataSortNodeEntry>& list) {
    if (list.size() >= 2) core::heapsort(list.data(), static_cast<s32>(list.size()));
}

// ---- list drawings ----

void GameSceneManager::renderUnsortedList(s32 pass, core::array<SUnsortedNodeEntry>& list, bool emptyAfter) {
    CurrentRenderPass = pass;
    const std::size_t count = list.size();
    // The blank entry lets the loop read list[k + 1] for the last node too: with 3 entries, k = 2
    // reads index 3. It is added before windowOf(list[0]) because growing the array may move its
    // elements.
    list.emplace_back();
    CurrentEntry = NextEntry;
    NextEntry = windowOf(list[0]);
    // While the depth is above 0, purgeNodes blanks entries instead of erasing them, so the
    // indices used by this loop stay valid when a render destroys nodes.
    ++m_drawingDepth;
    for (std::size_t k = 0; k < count; ++k) {
        // The node drawn next is whatever the window names after the last render.
        const SRenderEntry drawn = NextEntry;
        CurrentEntry = drawn;
        NextEntry = windowOf(list[k + 1]);
        if (drawn.Node) drawn.Node->render(drawn.RenderData);
    }
    --m_drawingDepth;
    // A kept list loses just the blank entry at index count, so another pass can draw it again.
    if (emptyAfter)
        list.clear();
    else
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(count));
    // Holes made during the loop are squeezed out here, unless this drawing runs inside another
    // one, which then does it at its own end.
    compactLists();
}

template <class Entry>
void GameSceneManager::renderBatchedList(s32 pass, core::array<Entry>& list, bool emptyAfter) {
    // An empty list leaves the pass, the window and the driver's batching option as they were.
    if (list.empty()) return;
    video::IVideoDriver* driver = CurrentDriver;
    CurrentRenderPass = pass;
    const std::size_t count = list.size();
    list.emplace_back();
    CurrentEntry = NextEntry;
    NextEntry = windowOf(list[0]);
    // True when the previous entry did not announce a shared run. For materials A A B, the first A
    // switches batching on and clears it; the second A finds B next, keeps batching on for itself
    // and sets it; B then switches batching off.
    bool ended = true;
    ++m_drawingDepth;
    for (std::size_t i = 0; i < count; ++i) {
        // Held for the step: a render may drop the list's own reference.
        const boost::intrusive_ptr<video::CMaterial> material = list[i].Material;
        const boost::intrusive_ptr<video::CMaterial> nextMaterial = list[i + 1].Material;
        ISceneNode* node = list[i].Node;
        void* data = list[i].RenderData;
        ISceneNode* nextNode = list[i + 1].Node;
        if (!node) {
            // A hole left by a node destroyed during this drawing.
            CurrentEntry = NextEntry;
            NextEntry = windowOf(list[i + 1]);
            continue;
        }
        if (driver) {
            const bool batching = driver->getOption(video::EDO_BATCHING);
            const u32 limit = driver->getBatchVertexLimit();
            // An entry above the vertex limit is drawn unbatched even in the middle of a run, and
            // the run ends with it.
            if (batchSizeOf(list[i]) > limit) {
                if (batching) driver->setOption(video::EDO_BATCHING, false);
                ended = true;
            } else if (nextNode && batchSizeOf(list[i + 1]) <= limit && material && nextMaterial &&
                       (material == nextMaterial || material->getSortKey() == nextMaterial->getSortKey())) {
                if (!batching) driver->setOption(video::EDO_BATCHING, true);
                ended = false;
            } else {
                if (ended && batching) driver->setOption(video::EDO_BATCHING, false);
                ended = true;
            }
        }
        CurrentEntry = NextEntry;
        // The window moves before the render call, because the node reads it while drawing.
        NextEntry = windowOf(list[i + 1]);
        node->render(data);
    }
    --m_drawingDepth;
    if (emptyAfter)
        list.clear();
    else
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(count));
    compactLists();
}

void GameSceneManager::renderDefaultList(s32 pass, core::array<SDefaultNodeEntry>& list, bool emptyAfter) {
    renderBatchedList(pass, list, emptyAfter);
}

void GameSceneManager::renderTransparentList(s32 pass, core::array<STransparentNodeEntry>& list, bool emptyAfter) {
    renderBatchedList(pass, list, emptyAfter);
}
