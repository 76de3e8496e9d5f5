// The game scene manager's construction, registration with its culling, the registration walk,
// the frustum-set culling, scene files, node removal, the lists' upkeep and the fade quad.
#include "GameSceneManager.h"

#include "Trail.h"

#include "SceneUtilities.h"

#include "IFileSystem.h"
#include "collada/CColladaDatabase.h"
#include "collada/CRootSceneNode.h"
#include "scene/ICameraSceneNode.h"
#include "video/CMaterialRendererManager.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>

using namespace zorvik;
using namespace zorvik::scene;

namespace {

// Node types that registration does not reject for lying outside the view; the size test still
// applies to them.
constexpr u32 kCameraTypes[] = {makeSceneNodeType('c', 'a', 'm', 'T'), makeSceneNodeType('c', 'a', 'm', '_'),
                                makeSceneNodeType('d', 'a', 'e', 'c')};

bool isCameraLike(u32 type) {
    return std::find(std::begin(kCameraTypes), std::end(kCameraTypes), type) != std::end(kCameraTypes);
}

// True when the box has no extent on any axis, within 1e-6. A box that is flat on one axis only
// does not count.
bool isPointBox(const core::aabbox3df& box) {
    return std::fabs(box.MaxEdge.X - box.MinEdge.X) <= 1e-6f && std::fabs(box.MaxEdge.Y - box.MinEdge.Y) <= 1e-6f &&
           std::fabs(box.MaxEdge.Z - box.MinEdge.Z) <= 1e-6f;
}

// The colour word's channels (alpha in the top byte) as a vertex colour.
video::SColor colourOfWord(u32 colour) {
    // For example, 0x80FF4000 gives red 255, green 64, blue 0 and alpha 128.
    return video::SColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, colour >> 24);
}

// Drops the entries whose node is in the sorted range; holes (null nodes) when keepPositions.
template <class Entry>
void purgeList(core::array<Entry>& list, const ISceneNode* const* sorted, std::size_t count, bool keepPositions,
               bool& holes) {
    // The binary search needs the node addresses in ascending order; purgeSubtree sorts them for
    // this.
    auto named = [&](const Entry& e) { return e.Node && std::binary_search(sorted, sorted + count, e.Node); };
    if (keepPositions) {
        for (Entry& e : list)
            if (named(e)) {
                // A default entry also lets go of the material, while the entries behind it keep
                // their indices for the drawing loop.
                e = Entry();
                holes = true;
            }
        return;
    }
    list.erase(std::remove_if(list.begin(), list.end(), named), list.end());
}

// Second half of a purge made during drawing: squeezes out the blanked entries and keeps the order
// of the rest.
template <class Entry>
void compactList(core::array<Entry>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Entry& e) { return e.Node == nullptr; }), list.end());
}

// Not owned. Each constructor overwrites it, and a destructor clears it only if it still names
// that manager, so destroying an older manager does not unset a newer one.
GameSceneManager* s_gameSceneManager = nullptr;

} // namespace

GameSceneManager* GetGameSceneManager() { return s_gameSceneManager; }

GameSceneManager::GameSceneManager(video::IVideoDriver* driver, io::IFileSystem* fileSystem,
                                   gui::ICursorControl* cursorControl, gui::IGUIEnvironment* guiEnvironment)
    : CSceneManager(driver, fileSystem, cursorControl, nullptr, guiEnvironment), m_values(&GetGameRenderValues()) {
    // The car shadows count on this clear value.
    if (Driver) Driver->setClearStencil(127);

    for (SFadeVertex& v : m_fadeVertices) {
        v = SFadeVertex{{0.f, 0.f, 0.f}, {0.f, 0.f}, {0.f, 1.f, 0.f}, colourOfWord(0x80000000u)};
    }
    const u32 mask =
        video::getVertexAttributeMask(video::EVA_NORMAL) | video::getVertexAttributeMask(video::EVA_COLOR0);
    m_fadeStreams = video::CVertexStreams::allocateWithCount(1, mask);
    if (Driver && m_fadeStreams) {
        boost::intrusive_ptr<video::IBuffer> buffer;
        Driver->createBuffer(buffer, video::EBT_VERTEX, video::EBU_CLIENT_ONLY, sizeof m_fadeVertices, m_fadeVertices,
                             false);
        if (buffer) m_fadeStreams->setupInterleaved(buffer.get(), video::EVA_ALL_MASK);
        // One vertex for each corner of the strip that drawFadeQuad draws.
        m_fadeStreams->setVertexCount(4);
    }
    // The skid-mark and nitro-streak lists, empty until a track creates its trails.
    m_trailLists = std::make_unique<TrailLists>(Driver);
    s_gameSceneManager = this;
}

GameSceneManager::~GameSceneManager() {
    if (s_gameSceneManager == this) s_gameSceneManager = nullptr;
    m_fadeStreams = nullptr;
    if (m_trailLists) m_trailLists->DeleteAllTrails();
    m_trailLists.reset();
    m_fadeMaterial = nullptr;
    for (SViewportLists& lists : m_lists) emptyRebuiltLists(lists);
}

// ---- settings ----

void GameSceneManager::setTrailLists(std::unique_ptr<ITrailLists> lists) {
    // The old lists delete their trails before the move frees them. Null is accepted and leaves
    // the manager without trails, which animate checks for.
    if (m_trailLists) m_trailLists->DeleteAllTrails();
    m_trailLists = std::move(lists);
}

void GameSceneManager::setRenderValues(const GameRenderValues* values) {
    // The pointer is kept, not the values, so the caller's record must outlive its use here. Null
    // goes back to the process-wide record, so m_values is not null after this call.
    m_values = values ? values : &GetGameRenderValues();
}

s32 GameSceneManager::getCurrentViewport() const {
    // A viewport pinned for the frame wins over the camera hook, so registration and culling agree
    // on it even if the active camera's index differs.
    if (m_frameViewport >= 0) return m_frameViewport;
    const s32 index = m_hooks.activeCameraIndex ? m_hooks.activeCameraIndex() : -1;
    // A camera index past the four viewports draws into viewport 0.
    return clampViewport(index);
}

const SViewFrustum& GameSceneManager::getFrustum(s32 set) const { return getFrustum(set, getCurrentViewport()); }

const SViewFrustum& GameSceneManager::getFrustum(s32 set, s32 viewport) const {
    const s32 v = clampViewport(viewport);
    // Any set other than EFS_FAR selects the near frustum.
    return set == EFS_FAR ? m_farFrustum[v] : m_nearFrustum[v];
}

// ---- registration ----

bool GameSceneManager::isRejectedAtRegistration(ISceneNode* node) {
    const core::aabbox3df& box = node->getTransformedBoundingBox();
    // A box without extent has no size to measure, so its node is kept whatever the view is.
    if (isPointBox(box)) return false;
    ICameraSceneNode* camera = ActiveCamera;
    // A threshold below 1 switches off the frustum test as well as the size test.
    if (!camera || m_smallObjectThreshold < 1) return false;

    const bool cameraLike = isCameraLike(node->getType());
    const SViewFrustum* frustum = camera->getViewFrustum();
    const bool outside = frustum && (frustum->isBoxOutsideBoundingBox(box) || frustum->isBoxOutsideAnyPlane(box));
    // Camera-like nodes outside the view go on to the size test instead of being dropped here.
    if (outside && !cameraLike) return true;

    const f32 nearValue = camera->getNearValue();
    core::vector3df dir = camera->getTarget() - camera->getAbsolutePosition();
    // A camera whose target equals its position gives a zero vector, which must not be normalised;
    // it stays zero and so does the depth.
    if (dir.getLengthSQ() != 0.f) dir.normalize();
    const f32 depth = dir.dotProduct(box.getCenter() - CameraPosition);
    const f32 diagonal = (box.MaxEdge - box.MinEdge).getLength();
    const video::IRenderTarget* target = Driver ? Driver->getCurrentRenderTarget() : nullptr;
    // The width comes from the current render target if there is one, so the same node can pass
    // for the screen and fail for a small target.
    const s32 width = target ? target->getSize().Width : (Driver ? Driver->getScreenSize().Width : 0);
    // Approximates the node as a disc on the screen. With width 480, near value 1, diagonal 2 and
    // depth 96, projected is 10 and the area 314, so a threshold of 300 keeps the node and 400
    // rejects it. Squaring drops the sign of the depth, so a node behind the camera is measured
    // like one in front.
    const f32 projected = static_cast<f32>(width) * nearValue * diagonal / depth;
    const f32 area = projected * projected * 3.14f;
    return static_cast<f32>(m_smallObjectThreshold) > area;
}

// Returns false for a null node, a rejected node or a camera that is already listed. Entries go to
// the lists of the current viewport, so the viewport must be settled before nodes register.
bool GameSceneManager::registerNodeForRendering(ISceneNode* node,
                                                const boost::intrusive_ptr<video::CMaterial>& material,
                                                void* renderData, s32 pass, const core::vector3df* sortPosition,
                                                s32 layer) {
    if (!node) return false;
    if (CullingEnabled && isRejectedAtRegistration(node)) return false;
    // Passes outside this manager's own range go to the base class, but only after the rejection
    // test above.
    if (pass < 0 || pass >= kPassCount)
        return CSceneManager::registerNodeForRendering(node, material, renderData, pass, sortPosition, layer);

    SViewportLists& lists = m_lists[getCurrentViewport()];
    auto transparentEntry = [&]() {
        const core::vector3df position =
            sortPosition ? *sortPosition : node->getAbsoluteTransformation().getTranslation();
        // The distance is squared and the camera offset is added to that square. A node 5 units
        // away with offset 10 gets 35, so the offset shifts the order less in terms of real
        // distance the farther away the node is.
        const f32 distance = (position - CameraPosition).getLengthSQ() + node->getCameraOffset();
        return STransparentNodeEntry(node, material, renderData, layer, distance);
    };

    switch (pass) {
    case EGP_CAMERA:
        // Only cameras are checked for duplicates; in the other passes a node may register several
        // times, for instance once per material.
        for (const SUnsortedNodeEntry& e : lists.Camera)
            if (e.Node == node) return false;
        lists.Camera.emplace_back(node, renderData);
        break;
    case EGP_LIGHT: {
        const core::vector3df toNode = node->getAbsoluteTransformation().getTranslation() - CameraPosition;
        const core::aabbox3df& box = node->getBoundingBox();
        const core::vector3df extent = box.MaxEdge - box.MinEdge;
        // Half the squared diagonal of the node's own box is subtracted, so of two lights equally
        // far away the larger gets the smaller value. At distance 10 with a squared diagonal of 12
        // the result is 100 - 6 = 94; it can be negative when the camera is close to a large
        // light.
        const f64 distance = static_cast<f64>(toNode.getLengthSQ()) - 0.5 * static_cast<f64>(extent.getLengthSQ());
        lists.Light.emplace_back(node, renderData, distance);
        break;
    }
    case EGP_SKY: lists.Sky.emplace_back(node, renderData); break;
    case EGP_SOLID_OR_TRANSPARENT:
        // Entries without a material count as solid. Baking sends transparent materials to the
        // solid list too, where they are ordered by layer and material instead of distance.
        if (!material || !isTransparent(material.get()) || IsBaking)
            lists.Solid.emplace_back(node, material, renderData, layer);
        else
            lists.Transparent.push_back(transparentEntry());
        break;
    case EGP_SOLID: lists.Solid.emplace_back(node, material, renderData, layer); break;
    case EGP_SHADOW_VOLUME: lists.ShadowVolume.emplace_back(node, renderData); break;
    case EGP_POST_SHADOW: lists.PostShadow.emplace_back(node, renderData); break;
    case EGP_RENDER_TARGET: lists.RenderTarget.emplace_back(node, renderData); break;
    case EGP_TRANSPARENT:
        if (IsBaking)
            lists.Solid.emplace_back(node, material, renderData, layer);
        else
            lists.Transparent.push_back(transparentEntry());
        break;
    case EGP_TRACK: lists.Track.emplace_back(node, material, renderData, layer); break;
    case EGP_OVERLAY: lists.Overlay.emplace_back(node, material, renderData, layer); break;
    case EGP_FAR: lists.Far.emplace_back(node, material, renderData, layer); break;
    case EGP_CAR: lists.Car.emplace_back(node, material, renderData, layer); break;
    case EGP_CAR_TRANSPARENT:
        // Baking moves these into the car list, not the general solid one, so car parts stay
        // together.
        if (IsBaking)
            lists.Car.emplace_back(node, material, renderData, layer);
        else
            lists.CarTransparent.push_back(transparentEntry());
        break;
    // Flares carry a distance like transparent entries, but baking does not redirect them.
    case EGP_FLARE: lists.Flare.push_back(transparentEntry()); break;
    default: break;
    }
    return true;
}

// Walks the tree depth first without recursion, going down by first child and back up through
// parents. A null start means the whole scene.
void GameSceneManager::registerSceneNodes(ISceneNode* start) {
    if (!start) start = Root;
    ISceneNode* node = start;
    while (node) {
        // The order of the tests matters: a hidden or culled node is not asked to register, and
        // its children are skipped with it. A parent's box must therefore enclose its children if
        // the parent is culled automatically.
        const bool enter = node->isVisible() && !isCulled(node, EFS_NEAR) && node->onRegisterSceneNode();
        if (enter && !node->getChildren().empty()) {
            node = node->getChildren().front();
            continue;
        }
        while (node != start && !node->getNextSibling()) node = node->getParent();
        // The climb ends at the start node, so its own siblings are not visited when only a
        // subtree is registered.
        if (node == start) break;
        node = node->getNextSibling();
    }
}

bool GameSceneManager::isCulled(ISceneNode* node, s32 set) {
    // With culling disabled the walk reaches each visible node that its parents let through.
    if (!CullingEnabled || !node) return false;
    const SViewFrustum& f = getFrustum(set);
    const core::aabbox3df& box = node->getTransformedBoundingBox();
    switch (node->getAutomaticCulling()) {
    case EAC_BOX: return f.isBoxOutsideBoundingBox(box);
    // The cheaper box comparison comes first; the planes are tested only for boxes that survive
    // it.
    case EAC_FRUSTUM_BOX: return f.isBoxOutsideBoundingBox(box) || f.isBoxOutsideAnyPlane(box);
    case EAC_BOX_THREE_PLANES: return !f.intersectsBoxThreePlanes(box);
    default: return false;
    }
}

void GameSceneManager::animate(f32 timeDelta, bool postAnimate) {
    CSceneManager::animate(timeDelta, postAnimate);
    // Trails advance after the base class has animated the nodes, and not in the post-animation
    // call, so one step does not move them twice.
    if (!postAnimate && m_trailLists) m_trailLists->UpdateTrails();
}

// ---- scene files and removal ----

ISceneNode* GameSceneManager::AddColladaScene(ISceneNode* parent, const char* path, u8 loadOption,
                                              const core::vector3df* position, const core::quaternion* rotation,
                                              const core::vector3df* scale, bool stripLights) {
    boost::intrusive_ptr<collada::CRootSceneNode> root =
        collada::CColladaDatabase::constructScene(path, Driver, nullptr, m_colladaFactory, loadOption);
    // Nothing has been attached yet when loading fails, so the caller gets null and the scene is
    // unchanged.
    if (!root) return nullptr;
    // Lights are stripped before the root joins the scene.
    if (stripLights) RemoveLightSceneNodes(root.get());
    (parent ? parent : Root)->addChild(root.get());
    // A null position, rotation or scale leaves the value the root was built with.
    if (position) root->setPosition(*position);
    if (rotation) root->setRotation(*rotation);
    if (scale) root->setScale(*scale);
    // detach hands the local reference to the caller, in addition to the one the parent holds.
    // RemoveSceneNode takes both back.
    return root.detach();
}

void GameSceneManager::RemoveSceneNode(ISceneNode* node, ISceneNode* parent) {
    if (!node) return;
    // The entries go first, while the node and its children are still alive and can be collected.
    purgeSubtree(node);
    // Held here so that a caller without a reference of its own frees the node once, not twice.
    node->grab();
    (parent ? parent : Root)->removeChild(node);
    // Drops the caller's reference if there is one. With references held by parent and caller, the
    // count runs 2, 3 after grab, 2 after removeChild, 1 here and 0 below. With the parent's alone
    // it runs 1, 2, 1, this line is skipped, and the last drop frees the node.
    if (node->getReferenceCount() > 1) node->drop();
    node->drop();
}

void GameSceneManager::runDeferredDeletion() {
    // Every queued subtree leaves the render lists before the queue is cleared, since clearing may
    // free the nodes.
    for (ISceneNode* node : DeletionList) purgeSubtree(node);
    clearDeletionList();
}

void GameSceneManager::onNodeDestroyed(ISceneNode* node) {
    // A single element is trivially sorted, as purgeNodes requires.
    const ISceneNode* one[] = {node};
    purgeNodes(one, 1);
}

void GameSceneManager::purgeSubtree(ISceneNode* node) {
    // The array is a member so that its storage is reused between calls; its contents mean nothing
    // after the purge.
    m_purgeScratch.clear();
    node->getSceneNodesFromType(ESNT_ANY, m_purgeScratch);
    // Ordered by address, for the binary searches in purgeNodes.
    std::sort(m_purgeScratch.begin(), m_purgeScratch.end());
    purgeNodes(m_purgeScratch.data(), m_purgeScratch.size());
}

// Removes the given nodes from the lists of all viewports, not just the current one. The array
// must be sorted by address.
void GameSceneManager::purgeNodes(const ISceneNode* const* sorted, std::size_t count) {
    const bool keep = m_drawingDepth > 0;
    bool holes = false;
    for (SViewportLists& lists : m_lists)
        lists.forEach([&](auto& list) { purgeList(list, sorted, count, keep, holes); });
    // Only ever set here; compactLists clears it, so holes from several purges in one drawing are
    // handled together.
    if (holes) m_hasHoles = true;
    auto forget = [&](SRenderEntry& e) {
        if (e.Node && std::binary_search(sorted, sorted + count, e.Node)) e = SRenderEntry();
    };
    // The window holds raw node pointers of its own, so it has to be cleared separately from the
    // lists.
    forget(CurrentEntry);
    forget(NextEntry);
}

void GameSceneManager::compactLists() {
    // Erasing has to wait until the outermost drawing has finished, because each loop still
    // running works with fixed indices. The flag spares the scan when no node was destroyed.
    if (!m_hasHoles || m_drawingDepth > 0) return;
    m_hasHoles = false;
    for (SViewportLists& lists : m_lists) lists.forEach([](auto& list) { compactList(list); });
}

void GameSceneManager::emptyRebuiltLists(SViewportLists& lists) {
    lists.forEach([](auto& list) { list.clear(); });
}

void GameSceneManager::clearRenderLists() {
    for (SViewportLists& lists : m_lists) emptyRebuiltLists(lists);
    // The window would otherwise go on naming nodes whose entries are gone.
    CurrentEntry = SRenderEntry();
    NextEntry = SRenderEntry();
}

// ---- fade quad ----

void GameSceneManager::drawFadeQuad(u32 colour) {
    video::IVideoDriver* driver = Driver;
    if (!driver) return;

    core::matrix4 projection(core::matrix4::EM4CONST_NOTHING);
    // An orthographic projection: x and y from -5 to 5 fill the screen, and depths 1 to 100 map to
    // 0 to 1. The quad lies 10 below the eye, so its depth is 9/99, about 0.09.
    projection[0] = 0.2f;
    projection[5] = 0.2f;
    projection[10] = 1.f / 99.f;
    projection[14] = -1.f / 99.f;
    projection[15] = 1.f;
    projection.setDefinitelyIdentityMatrix(false);
    // The eye looks straight down the y axis, so the up vector must be z; y would be parallel to
    // the view direction.
    const core::matrix4 view = core::buildCameraLookAtMatrix(
        core::vector3df(0.f, 10.f, 0.f), core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 1.f));
    // Both transforms stay set on the driver after the draw, so whatever is drawn next has to set
    // its own.
    driver->setTransform(video::ETS_PROJECTION, projection);
    driver->setTransform(video::ETS_VIEW, view);

    // Listed in triangle strip order. At 0.2 scale the corners land at -20 and 20, far beyond the
    // screen edges, so the quad covers it at any aspect ratio.
    static constexpr f32 kCorners[4][2] = {{100.f, -100.f}, {-100.f, -100.f}, {100.f, 100.f}, {-100.f, 100.f}};
    const video::SColor c = colourOfWord(colour);
    for (u32 i = 0; i < 4; ++i) {
        m_fadeVertices[i].Position[0] = kCorners[i][0];
        m_fadeVertices[i].Position[1] = 0.f;
        m_fadeVertices[i].Position[2] = kCorners[i][1];
        m_fadeVertices[i].Colour = c;
    }
    // Created on the first draw and then kept. If creation fails, the quad is drawn with a null
    // material and NoTechnique, and the next call tries again.
    if (!m_fadeMaterial)
        if (video::CMaterialRendererManager* renderers = driver->getMaterialRendererManager())
            m_fadeMaterial = renderers->createBuiltInMaterial(1);
    const u8 technique = m_fadeMaterial ? m_fadeMaterial->getTechnique() : video::IVideoDriver::NoTechnique;
    driver->setMaterial(m_fadeMaterial, technique, nullptr);
    // The identity world matrix keeps the corners exactly where they were written.
    driver->setTransform(video::ETS_WORLD, core::matrix4());
    if (m_fadeStreams)
        drawMeshBufferAndRelease(
            driver, m_fadeStreams,
            video::SPrimitiveStream(nullptr, 0, 4, 0, 4, video::EIT_NONE, video::EPT_TRIANGLE_STRIP), nullptr);
}

// Despite the name it drops no reference itself; the caller's stream reference stays as it was.
void drawMeshBufferAndRelease(video::IVideoDriver* driver, const boost::intrusive_ptr<video::CVertexStreams>& streams,
                              const video::SPrimitiveStream& record,
                              const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap) {
    if (!driver || !streams) return;
    // A null attribute map is replaced by the driver's shared empty reference, which exists as an
    // object the call can bind to.
    driver->drawMeshBuffer(streams, record, 0, attributeMap ? attributeMap : video::IVideoDriver::NoMapReference);
}
