// The scene manager's frame: render-list entries and their orders, node registration, the
// registration walks, the frame steps, the list walkers and the animation step.
#include "heapsort.h"
#include "os.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/SShadowFill.h"
#include "video/CGlobalMaterialParameterManager.h"
#include "video/IVideoDriver.h"

#include <type_traits>

namespace zorvik::scene {

namespace {

// Unrelated objects have no specified order under < on raw pointers, so the integer value is
// compared instead.
uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }


// Each key comes from the entry's own node, given that entry's own render data. Both nodes are
// dereferenced, so the lists are sorted before walkList appends its blank entry.
bool lessByRenderDataKey(const CSceneManager::SDefaultNodeEntry& a, const CSceneManager::SDefaultNodeEntry& b) {
    return a.Node->getRenderDataSortKey(a.RenderData) < b.Node->getRenderDataSortKey(b.RenderData);
}

// Float milliseconds to the u32 scene time, saturating (negative and NaN give 0).
u32 toSceneMilliseconds(f32 time) {
    // The test is negated because NaN fails every comparison: written as time <= 0 it would let
    // NaN through to the cast.
    if (!(time > 0.f)) return 0;
    // The bound is 2^32. Converting a float at or above it to u32 is undefined, while the largest
    // float below it, 4294967040, still fits.
    if (time >= 4294967296.f) return 0xFFFFFFFFu;
    return static_cast<u32>(time);
}

template <class Entry>
void sortList(core::array<Entry>& list) {
    if (list.size() >= 2) core::heapsort(list.data(), static_cast<s32>(list.size()));
}

} // namespace

// ---- entries ----

bool CSceneManager::isLessWithoutMaterial(const SDefaultNodeEntry& a, const SDefaultNodeEntry& b) {
    // Entries that share a material end up side by side, ordered by node address within the group.
    // The order carries no visual meaning; it only has to stay the same throughout one sort.
    if (a.Material == b.Material) return address(a.Node) < address(b.Node);
    return address(a.Material.get()) < address(b.Material.get());
}

// NodeRenderingLayer is a placeholder that is resolved to the node's layer here, once. A layer
// changed on the node after registration therefore does not move an entry already in a list.
CSceneManager::SDefaultNodeEntry::SDefaultNodeEntry(ISceneNode* node,
                                                    const boost::intrusive_ptr<video::CMaterial>& material,
                                                    void* renderData, s32 layer)
    : Node(node), RenderData(renderData), Material(material),
      Layer(layer == NodeRenderingLayer && node ? node->getRenderingLayer() : layer) {}

// Higher layers draw first, so layer 5 comes before layer 2 whatever the materials are. Within a
// layer the material decides, and entries with equal material sort keys fall back to the nodes'
// render data keys.
bool CSceneManager::SDefaultNodeEntry::operator<(const SDefaultNodeEntry& o) const {
    if (Layer != o.Layer) return Layer > o.Layer;
    video::CMaterial* a = Material.get();
    video::CMaterial* b = o.Material.get();
    if (!a || !b) return isLessWithoutMaterial(*this, o);
    if (a->getSortKey() == b->getSortKey()) return lessByRenderDataKey(*this, o);
    return video::CMaterial::isRenderOrderLess(*a, *b);
}

// Within a layer the greater distance sorts first, giving the back-to-front order blending needs:
// a squared distance of 100 draws before 25. Material state is consulted only on an exact tie, so
// it never disturbs the depth order.
bool CSceneManager::STransparentNodeEntry::operator<(const STransparentNodeEntry& o) const {
    if (Layer != o.Layer) return Layer > o.Layer;
    if (Distance != o.Distance) return Distance > o.Distance;
    video::CMaterial* a = Material.get();
    video::CMaterial* b = o.Material.get();
    if (!a || !b) return isLessWithoutMaterial(*this, o);
    if (a->isTechniqueStateEqual(a->getTechnique(), *b, b->getTechnique())) return lessByRenderDataKey(*this, o);
    return video::CMaterial::isRenderOrderLess(*a, *b);
}

// Only the first pass of the material's current technique is examined. Anything absent on the way,
// be it material, renderer, technique or pass, counts as opaque, so an automatic registration then
// lands in the solid list.
bool CSceneManager::isTransparent(video::CMaterial* material) {
    if (!material || !material->getRenderer()) return false;
    const video::SMaterialTechnique* technique = material->getRenderer()->getTechnique(material->getTechnique());
    if (!technique || !technique->FirstPass || technique->PassCount == 0) return false;
    return technique->FirstPass->RenderState.getBlendEnable();
}

// ---- registration ----

bool CSceneManager::registerNodeForRendering(ISceneNode* node, const boost::intrusive_ptr<video::CMaterial>& material,
                                             void* renderData, s32 pass, const core::vector3df* sortPosition,
                                             s32 layer) {
    if (!node) return false;
    if (pass == ENP_AUTOMATIC) pass = (!IsBaking && isTransparent(material.get())) ? ENP_TRANSPARENT : ENP_SOLID;
    // This covers callers that ask for the transparent pass by name; the automatic choice above
    // has already taken baking into account. While baking, nothing is added to TransparentEntries
    // here.
    if (pass == ENP_TRANSPARENT && IsBaking) pass = ENP_SOLID;

    switch (pass) {
    case ENP_CAMERA:
        // Cameras are the one list that refuses a node already in it, and the caller gets false.
        // The other passes append without looking, so a node can register there several times, for
        // instance once per material.
        for (const SUnsortedNodeEntry& e : CameraEntries)
            if (e.Node == node) return false;
        CameraEntries.emplace_back(node, renderData);
        return true;
    case ENP_LIGHT: {
        const core::vector3df toCamera = node->getAbsoluteTransformation().getTranslation() - CameraPosition;
        const core::aabbox3df& box = node->getBoundingBox();
        const f32 distance = toCamera.getLengthSQ();
        // Large lights count as nearer.
        const f32 size = (box.MaxEdge - box.MinEdge).getLengthSQ() * -0.5f;
        // The key is the squared distance less half the squared box diagonal, and it can go
        // negative. A light at distance 10 with a box diagonal of 10 gets 100 - 50 = 50, ahead of
        // a light at distance 8 with an empty box, which gets 64.
        LightEntries.emplace_back(node, renderData, static_cast<f64>(distance) + static_cast<f64>(size));
        return true;
    }
    case ENP_SKY:
        SkyEntries.emplace_back(node, renderData);
        return true;
    case ENP_SOLID:
        SolidEntries.emplace_back(node, material, renderData, layer);
        return true;
    case ENP_SHADOW:
        ShadowEntries.emplace_back(node, renderData);
        return true;
    case ENP_POST_SHADOW:
        PostShadowEntries.emplace_back(node, renderData);
        return true;
    case ENP_VIEW_PASS:
        ViewPassEntries.emplace_back(node, renderData);
        return true;
    case ENP_TRANSPARENT: {
        const core::vector3df position =
            sortPosition ? *sortPosition : node->getAbsoluteTransformation().getTranslation();
        // The offset is added to a squared distance, so it is in squared units: 44 on a node at
        // distance 10 gives 144, as if it stood at distance 12. CameraPosition must already be
        // this frame's, which is why drawFrame updates it before registering.
        const f32 distance = (position - CameraPosition).getLengthSQ() + node->getCameraOffset();
        TransparentEntries.emplace_back(node, material, renderData, layer, distance);
        return true;
    }
    default:
        return false;
    }
}

// Walks the tree depth first along the child, sibling and parent links, with no recursion or
// stack. For a root A with children B and C, where B has a child D, the order is A, B, D, C. A
// null root stands for the whole scene.
void CSceneManager::registerSubtree(ISceneNode* root, bool cull) {
    if (!root) root = Root;
    ISceneNode* node = root;
    while (node) {
        ++TraversedCount;
        // The order of the tests matters: a hidden node is not tested for culling, and a hidden or
        // culled one does not get onRegisterSceneNode. Failing any of the three skips the node's
        // whole subtree, though the node itself is still counted as traversed.
        const bool enter = node->isVisible() && !(cull && isCulled(node)) && node->onRegisterSceneNode();
        if (enter && !node->getChildren().empty()) {
            node = node->getChildren().front();
            continue;
        }
        while (node != root && !node->getNextSibling()) node = node->getParent();
        // The climb stops at the starting node, so its own siblings are not visited when only a
        // subtree is registered.
        if (node == root) break;
        node = node->getNextSibling();
    }
}

void CSceneManager::registerSceneNodes(ISceneNode* root) { registerSubtree(root, true); }

// An empty array registers nothing, but a null element in it registers the whole scene, since
// registerSubtree replaces null with Root.
void CSceneManager::registerSceneNodes(const core::array<ISceneNode*>& roots) {
    for (ISceneNode* root : roots) registerSceneNodes(root);
}

void CSceneManager::registerSceneNodesUnculled(ISceneNode* root) { registerSubtree(root, false); }

void CSceneManager::registerSceneNodesUnculled(const core::array<ISceneNode*>& roots) {
    for (ISceneNode* root : roots) registerSceneNodesUnculled(root);
}

// ---- frame ----

void CSceneManager::drawAll(const core::array<ISceneNode*>& roots) { drawFrame(CurrentDriver, &roots, nullptr); }

// This overload selects Driver again, whereas the one taking an array keeps whatever CurrentDriver
// was last set to.
void CSceneManager::drawAll(ISceneNode* root) { drawFrame(Driver, nullptr, root); }

// The order is fixed by dependencies: registration measures distances from the camera position,
// and both render steps consume the lists registration fills. View passes come first because they
// switch the active camera and put it back before the main passes run.
void CSceneManager::drawFrame(video::IVideoDriver* driver, const core::array<ISceneNode*>* roots, ISceneNode* root) {
    beginRender(driver);
    updateCameraPosition();
    if (roots) registerSceneNodes(*roots);
    else registerSceneNodes(root);
    renderViewPasses();
    renderPasses(driver);

    CurrentRenderPass = ENP_COUNT;
    // The counters are published before they are reset, so between frames the parameters describe
    // the frame just finished.
    Parameters.setInt("calls", static_cast<s32>(CallCount));
    Parameters.setInt("culled", static_cast<s32>(CulledCount));
    Parameters.setInt("traversed_nodes", static_cast<s32>(TraversedCount));
    CallCount = 0;
    CulledCount = 0;
    TraversedCount = 0;
    // Entries no view pass drew must not outlive the frame: they hold raw node pointers.
    ViewPassEntries.clear();
}

void CSceneManager::beginRender(video::IVideoDriver* driver) {
    CurrentDriver = driver;
    Parameters.setInt("drawn", 0);
    if (driver) driver->setOption(AllowZWriteOnTransparentOption, Parameters.getBool("Allow_ZWrite_On_Transparent"));
}

void CSceneManager::updateCameraPosition() {
    // Without an active camera, distances are measured from the origin.
    CameraPosition.set(0.f, 0.f, 0.f);
    if (!ActiveCamera) return;
    // The position is read only after this call, so any update the camera makes in it is included.
    // If the camera registers itself here, the tree walk may reach it again; the duplicate test
    // for ENP_CAMERA covers that.
    ActiveCamera->onRegisterSceneNode();
    CameraPosition = ActiveCamera->getAbsolutePosition();
}

// Draws the lists of the main view in a fixed order, emptying each as it goes. The lists are
// sorted just before use, except cameras and sky, which keep their registration order.
void CSceneManager::renderPasses(video::IVideoDriver* driver) {
    renderNodeList(ENP_CAMERA, CameraEntries, true, false);

    if (driver) {
        driver->deleteAllDynamicLights();
        video::CGlobalMaterialParameterManager* globals = driver->getGlobalMaterialParameterManager();
        if (globals && driver->getSceneAmbientLightId() != video::IVideoDriver::InvalidId)
            globals->setParameter(driver->getSceneAmbientLightId(), 0, AmbientLight);
    }

    // Sorting must come before the cut below, because resize drops the tail: with ten lights and
    // room for four, the first four in sorted order remain.
    sortList(LightEntries);
    // The farthest lights go when there are more than the driver takes.
    if (driver && LightEntries.size() > driver->getDynamicLightParameterCount())
        LightEntries.resize(driver->getDynamicLightParameterCount());
    renderEntryList(ENP_LIGHT, LightEntries, true, false);

    renderNodeList(ENP_SKY, SkyEntries, true, false);

    sortList(SolidEntries);
    renderDefaultList(ENP_SOLID, SolidEntries, true, false);

    // Recorded now because the walk below empties the list, while the fill and the stencil reset
    // still need the answer.
    const bool hadShadows = !ShadowEntries.empty();
    // With colour writes off the shadow volumes leave no visible pixels. The mask has to be
    // restored before the fill, which does write colour.
    if (driver) driver->setColorMask(false, false, false, false);
    sortList(ShadowEntries);
    renderRenderDataList(ENP_SHADOW, ShadowEntries, true, false);
    if (driver) driver->setColorMask(true, true, true, true);
    // The fill needs the shadow volumes' material; without one there is nothing to draw it with.
    const SShadowFill& fill = getShadowFill();
    if (hadShadows && driver && fill.Material) {
        boost::intrusive_ptr<video::CMaterial> material(fill.Material);
        // The technique is set first because the next line reads it back from the material.
        material->setTechnique(fill.Technique);
        driver->setMaterial(material, material->getTechnique(), nullptr);
        // Only the pixels whose stencil count left the clear value are in a shadow; without
        // this a frame whose volumes drew nothing would darken the whole screen.
        driver->setStencilTestEnable(true);
        driver->setStencilFunc(video::ECMP_NOT_EQUAL);
        driver->setStencilRef(driver->getClearStencil());
        driver->setStencilFuncMask(0xFF);
        driver->setStencilFailOp(video::ESO_KEEP);
        driver->setStencilDepthFailOp(video::ESO_KEEP);
        driver->setStencilPassOp(video::ESO_KEEP);
        driver->drawScreenQuad(ShadowColors);
    }
    // The shadow volumes leave the stencil test on for the fill; later passes draw unmasked.
    if (hadShadows && driver) driver->setStencilTestEnable(false);

    // Drawn after the fill, so these nodes are not darkened by it.
    sortList(PostShadowEntries);
    renderRenderDataList(ENP_POST_SHADOW, PostShadowEntries, true, false);

    // Blended surfaces come last, over the finished opaque image.
    sortList(TransparentEntries);
    renderTransparentList(ENP_TRANSPARENT, TransparentEntries, true, false);

    // Every list drawn above is empty by now, so none of their raw node pointers is left when this
    // runs.
    clearDeletionList();
}

void CSceneManager::renderViewPasses() {
    if (ViewPasses.empty() || ViewPassEntries.empty()) return;
    // Without a camera to come back to, the view passes are not drawn.
    if (!ActiveCamera) return;
    drawViewPasses(ViewPassEntries);
}

void CSceneManager::drawViewPasses(core::array<SUnsortedNodeEntry>& entries) {
    video::IVideoDriver* driver = CurrentDriver;
    // Holds a reference to the main camera while others take its place, so it is still alive when
    // it is restored at the end.
    boost::intrusive_ptr<ICameraSceneNode> kept(ActiveCamera);
    const video::SColor clearColor = driver ? driver->getClearColor() : video::SColor();

    for (std::size_t p = 0; p < ViewPasses.size(); ++p) {
        const boost::intrusive_ptr<IViewPass> pass = ViewPasses[p];
        const boost::intrusive_ptr<ICameraSceneNode> camera(pass ? pass->getCamera() : nullptr);
        if (!camera) continue;
        if (driver) driver->setClearColor(pass->getClearColor());
        if (camera.get() != ActiveCamera) setActiveCamera(camera.get());
        pass->begin(driver);
        const s32 views = pass->getViewCount();
        for (s32 i = 0; i < views; ++i) {
            pass->setView(i);
            camera->updateAbsolutePosition(false);
            camera->recalculateViewMatrix();
            // Mirrored horizontally: the clip-space x row negated.
            core::matrix4 projection = camera->getProjectionMatrix();
            // The elements are about to be edited directly, so the matrix must not go on being
            // treated as a known identity.
            projection.setDefinitelyIdentityMatrix(false);
            // Elements 0, 4, 8 and 12 together produce clip-space x, so a point at x = 0.3 moves
            // to -0.3 while y, z and w stay as they were.
            for (u32 k : {0u, 4u, 8u, 12u}) projection[k] = -projection[k];
            camera->setProjectionMatrix(projection, false);
            camera->render(nullptr);
            pass->beginView(driver);
            if (driver) driver->clearBuffers(video::ECB_COLOR | video::ECB_DEPTH);
            // The same entries are drawn for each view, so they are cleared only by the very last
            // one: with two passes of six views, at p = 1 and i = 5. If that view is never
            // reached, drawFrame clears them.
            const bool last = p + 1 == ViewPasses.size() && i + 1 == views;
            renderNodeList(ENP_VIEW_PASS, entries, last, true);
            pass->endView(driver);
        }
    }

    if (driver) driver->setClearColor(clearColor);
    setActiveCamera(kept.get());
}

void CSceneManager::animate(f32 timeDelta, bool postAnimate) {
    // The marker value sets the scene time to the timer's absolute reading; any other value is
    // added to the time so far.
    if (timeDelta == AnimateFromTimer) SceneTime = static_cast<f32>(os::Timer::getTime());
    else SceneTime += timeDelta;
    const u32 time = toSceneMilliseconds(SceneTime);
    if (postAnimate) Root->onPostAnimate(time);
    else Root->onAnimate(time);
}

// ---- list walkers ----

template <class Entry>
void CSceneManager::walkList(s32 pass, core::array<Entry>& list, bool clear, bool cull) {
    CurrentRenderPass = pass;
    const std::size_t count = list.size();
    // A blank entry at the end makes list[i + 1] valid for the last real entry and tells its node
    // that nothing follows. It also gives list[0] something to refer to when the list is empty.
    list.emplace_back();
    CurrentEntry = NextEntry;
    NextEntry = windowOf(list[0]);
    for (std::size_t i = 0; i < count; ++i) {
        CurrentEntry = windowOf(list[i]);
        // Both windows are set before the culling test, so the next entry a node sees may be one
        // that is itself culled afterwards.
        NextEntry = windowOf(list[i + 1]);
        ISceneNode* node = list[i].Node;
        if (cull && isCulled(node)) continue;
        node->render(list[i].RenderData);
    }
    CurrentEntry = SRenderEntry();
    NextEntry = SRenderEntry();
    // Without clear, only the blank entry is removed and the list is as it was before the walk.
    // The view passes depend on this to draw it again.
    if (clear) list.clear();
    else list.erase(list.begin() + static_cast<std::ptrdiff_t>(count));
}

void CSceneManager::renderNodeList(s32 pass, core::array<SUnsortedNodeEntry>& list, bool clear, bool cull) {
    walkList(pass, list, clear, cull);
}

void CSceneManager::renderEntryList(s32 pass, core::array<SDistanceNodeEntry>& list, bool clear, bool cull) {
    walkList(pass, list, clear, cull);
}

void CSceneManager::renderDefaultList(s32 pass, core::array<SDefaultNodeEntry>& list, bool clear, bool cull) {
    walkList(pass, list, clear, cull);
}

void CSceneManager::renderTransparentList(s32 pass, core::array<STransparentNodeEntry>& list, bool clear,
                                          bool cull) {
    walkList(pass, list, clear, cull);
}

void CSceneManager::renderRenderDataList(s32 pass, core::array<SRenderDataSortNodeEntry>& list, bool clear,
                                         bool cull) {
    walkList(pass, list, clear, cull);
}

// Lets a node look ahead from inside its render call, for example to see whether the following
// entry continues its work. Either output pointer may be null. On the last entry, and outside a
// walk, the result is the blank entry.
ISceneNode* CSceneManager::getNextRenderEntry(void** renderData, s32* layer) const {
    if (renderData) *renderData = NextEntry.RenderData;
    if (layer) *layer = NextEntry.Layer;
    return NextEntry.Node;
}

// ---- view passes and lists ----

void CSceneManager::addViewPass(IViewPass* pass) {
    // A null pass is ignored, while a pass added twice is drawn twice.
    if (pass) ViewPasses.emplace_back(pass);
}

void CSceneManager::clearRenderLists() {
    ViewPassEntries.clear();
    CameraEntries.clear();
    LightEntries.clear();
    ShadowEntries.clear();
    PostShadowEntries.clear();
    SkyEntries.clear();
    SolidEntries.clear();
    TransparentEntries.clear();
    // The windows are reset as well, since they would otherwise still refer to nodes from the
    // dropped lists.
    CurrentEntry = SRenderEntry();
    NextEntry = SRenderEntry();
}

} // namespace zorvik::scene
