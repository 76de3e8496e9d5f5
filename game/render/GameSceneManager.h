// The game's scene manager: the engine's scene manager with per-viewport render lists in the
// game's fifteen passes, registration-time culling by frustum and projected size, its own
// registration walk against the near frustum set, and the game's frame render (a far and a near
// depth range drawn in a fixed pass order, with throttled list rebuilds, the trails, the weather,
// the garage car and the lens flare between the passes). It also adds scene files under a parent,
// removes nodes, empties the lists and draws the full-screen fade quad.
//
// Render lists live from frame to frame and hold nodes without a reference: every entry naming
// a node is dropped when the node is removed through this manager, deleted by the deferred
// deletion or destroyed.
#pragma once

#include "GameRenderHooks.h"
#include "GameRenderValues.h"
#include "MaterialCallback.h"

#include "scene/CSceneManager.h"
#include "scene/SViewFrustum.h"
#include "video/CVertexStreams.h"

#include <memory>

namespace zorvik::collada {
class CColladaFactory;
}
namespace zorvik::video {
class CMaterialVertexAttributeMap;
}

class GameSceneManager : public zorvik::scene::CSceneManager {
public:
    using ISceneNode = zorvik::scene::ISceneNode;
    using s32 = zorvik::s32;
    using u32 = zorvik::u32;
    using f32 = zorvik::f32;

    static constexpr s32 kViewportCount = 4;
    // Passes 0 to 14 are the game's; other pass numbers go to the engine's registration.
    static constexpr s32 kPassCount = 15;
    enum E_GAME_PASS : s32 {
        EGP_CAMERA = 0,
        EGP_LIGHT = 1,
        EGP_SKY = 2,
        EGP_SOLID_OR_TRANSPARENT = 3,
        EGP_SOLID = 4,
        EGP_SHADOW_VOLUME = 5,
        EGP_POST_SHADOW = 6,
        EGP_RENDER_TARGET = 7,
        EGP_TRANSPARENT = 8,
        EGP_TRACK = 9,
        EGP_OVERLAY = 10,
        EGP_FAR = 11,
        EGP_CAR = 12,
        EGP_CAR_TRANSPARENT = 13,
        EGP_FLARE = 14
    };
    // Frustum set 0 covers the far depth range, set 1 the near one.
    enum E_FRUSTUM_SET : s32 { EFS_FAR = 0, EFS_NEAR = 1 };

    // The far range starts this much before the near range ends.
    static constexpr f32 kDepthOverlap = 1840.f;
    static constexpr f32 kDefaultDepthSplitFraction = 0.6f;
    // The garage car's state id.
    static constexpr s32 kGarageStateId = 11;
    // The fade quad's vertex: position, texture coordinates, normal and colour (36 bytes).
    struct SFadeVertex {
        f32 Position[3];
        f32 TexCoord[2];
        f32 Normal[3];
        zorvik::video::SColor Colour;
    };

    // One viewport's lists, in the order of their passes' use.
    struct SViewportLists {
        zorvik::core::array<SUnsortedNodeEntry> RenderTarget;
        zorvik::core::array<SUnsortedNodeEntry> Camera;
        zorvik::core::array<SDistanceNodeEntry> Light;
        zorvik::core::array<SRenderDataSortNodeEntry> ShadowVolume;
        zorvik::core::array<SRenderDataSortNodeEntry> PostShadow;
        zorvik::core::array<SUnsortedNodeEntry> Sky;
        zorvik::core::array<SDefaultNodeEntry> Solid;
        zorvik::core::array<STransparentNodeEntry> Transparent;
        zorvik::core::array<SDefaultNodeEntry> Track;
        zorvik::core::array<SDefaultNodeEntry> Overlay;
        zorvik::core::array<SDefaultNodeEntry> Far;
        zorvik::core::array<SDefaultNodeEntry> Car;
        zorvik::core::array<STransparentNodeEntry> CarTransparent;
        zorvik::core::array<STransparentNodeEntry> Flare;

        // Calls f on each of the fourteen lists.
        template <class F>
        void forEach(F&& f) {
            f(RenderTarget);
            f(Camera);
            f(Light);
            f(ShadowVolume);
            f(PostShadow);
            f(Sky);
            f(Solid);
            f(Transparent);
            f(Track);
            f(Overlay);
            f(Far);
            f(Car);
            f(CarTransparent);
            f(Flare);
        }
    };

    // The file system is grabbed by the base for the manager's life.
    GameSceneManager(zorvik::video::IVideoDriver* driver, zorvik::io::IFileSystem* fileSystem,
                     zorvik::gui::ICursorControl* cursorControl, zorvik::gui::IGUIEnvironment* guiEnvironment);
    ~GameSceneManager() override;

    // Culls (while registration is open), then files the entry into the current viewport's list
    // of the pass; other passes go to the engine's registration.
    bool registerNodeForRendering(ISceneNode* node, const boost::intrusive_ptr<zorvik::video::CMaterial>& material,
                                  void* renderData, s32 pass, const zorvik::core::vector3df* sortPosition = nullptr,
                                  s32 layer = zorvik::scene::NodeRenderingLayer) override;
    // The registration walk: pre-order without recursion, entering a node when it is visible, not
    // culled against the near frustum set and its registration answers true.
    using CSceneManager::registerSceneNodes;
    void registerSceneNodes(ISceneNode* start = nullptr) override;
    // The standard passes over the current viewport's lists (what the engine's frame and the
    // clustered build draw through).
    void renderPasses(zorvik::video::IVideoDriver* driver) override;
    // The render-target passes over the current viewport's render-target list, each view with a
    // projection mirrored in x.
    void renderViewPasses() override;
    // The engine's animation step, then the trails'.
    void animate(f32 timeDelta, bool postAnimate = false) override;
    void onNodeDestroyed(ISceneNode* node) override;

    // The clustered build with a cell-size vector (the track and menu scenes pass kTrackCellSize,
    // with the registration flag cleared around the call): every viewport's lists are emptied
    // first; with material sharing on, the baked meshes (and every mesh node below the result)
    // end up with one material per sort key, the first the clustering driver made for it.
    using CSceneManager::bakeSceneNodes;
    zorvik::scene::CBatchSceneNode* bakeSceneNodes(const zorvik::core::array<ISceneNode*>& roots,
                                                   zorvik::scene::CBatchSceneNode* node, bool skipCaches,
                                                   zorvik::scene::IBakeSegmentCallback* segmentCallback,
                                                   zorvik::video::IDrawListener* splitFilter,
                                                   const zorvik::core::vector3df& cellSize) override;
    zorvik::scene::CBatchSceneNode* bakeSceneNodes(ISceneNode* root, zorvik::scene::CBatchSceneNode* node,
                                                   bool skipCaches, zorvik::scene::IBakeSegmentCallback* segmentCallback,
                                                   zorvik::video::IDrawListener* splitFilter,
                                                   const zorvik::core::vector3df& cellSize) override;
    // Sharing is on when the road light-map switch is off or the current track is number 6.
    bool isMaterialSharingOn() const;
    // Depth first: every buffer of a 'bgsn', 'basn', 'daem', 'daes' or 'mesh' node whose material's
    // sort key is in the map draws with the map's material (when the two materials' states are
    // equal), with an attribute map of its renderer over the buffer's streams.
    static void applySharedMaterials(ISceneNode* node, const MaterialCallback::Map& materials);
    // The cell size of the track and menu bakes: (12000, largest float, 12000).
    static const zorvik::core::vector3df kTrackCellSize;
    static constexpr s32 kSharedMaterialTrack = 6;

    // The game's frame render; root null registers the scene root.
    using CSceneManager::drawAll;
    void drawAll(ISceneNode* root, bool keepDepth, bool registerLights, bool force);

    // The node's culling by its automatic culling mode against a frustum set of the current
    // viewport; nothing is culled while registration is closed.
    using CSceneManager::isCulled;
    bool isCulled(ISceneNode* node, s32 set);
    const zorvik::scene::SViewFrustum& getFrustum(s32 set) const;

    // Loads a scene file through the Collada factory (the default one while none is set), strips
    // its light nodes when asked, hangs it under parent (the root when null) and places it.
    // Returns its root with the reference the construction gave (the caller owns it); null when
    // the file does not load.
    ISceneNode* AddColladaScene(ISceneNode* parent, const char* path, zorvik::u8 loadOption,
                                const zorvik::core::vector3df* position, const zorvik::core::quaternion* rotation,
                                const zorvik::core::vector3df* scale, bool stripLights);
    // Takes the node from parent (the root when null) and drops the caller's reference; its
    // subtree's entries leave every list.
    void RemoveSceneNode(ISceneNode* node, ISceneNode* parent);
    // Empties every list of every viewport (a scene is unloaded).
    void clearRenderLists();
    // A quad over the whole view in the colour word (alpha in the top byte), drawn with a view
    // and projection of its own that stay set.
    void drawFadeQuad(u32 colour);

    // The current viewport: the scene's active camera index, 0 without a scene or outside 0 to 3.
    s32 getCurrentViewport() const;

    GameRenderHooks& hooks() { return m_hooks; }
    // Owned; DeleteAllTrails runs before the lists go.
    void setTrailLists(std::unique_ptr<ITrailLists> lists);
    ITrailLists* getTrailLists() const { return m_trailLists.get(); }
    // The values of the game object read here; the process-wide record unless replaced (null
    // restores it).
    void setRenderValues(const GameRenderValues* values);
    const GameRenderValues& getRenderValues() const { return *m_values; }
    // The factory scene files are built through (null: the engine's default).
    void setColladaFactory(zorvik::collada::CColladaFactory* factory) { m_colladaFactory = factory; }
    zorvik::collada::CColladaFactory* getColladaFactory() const { return m_colladaFactory; }

    // 1000 during a race, 0 in the menus: nodes whose projected area is below it are not filed.
    void setSmallObjectThreshold(s32 threshold) { m_smallObjectThreshold = threshold; }
    s32 getSmallObjectThreshold() const { return m_smallObjectThreshold; }
    // The part of the camera's depth range drawn with the near projection (the track sets it).
    void setDepthSplitFraction(f32 fraction) { m_depthSplitFraction = fraction; }
    f32 getDepthSplitFraction() const { return m_depthSplitFraction; }

    SViewportLists& getLists(s32 viewport) { return m_lists[clampViewport(viewport)]; }
    const zorvik::core::matrix4& getFarProjection(s32 viewport) const {
        return m_farProjection[clampViewport(viewport)];
    }
    const zorvik::core::matrix4& getNearProjection(s32 viewport) const {
        return m_nearProjection[clampViewport(viewport)];
    }
    const zorvik::core::matrix4& getFarViewProjection(s32 viewport) const {
        return m_farViewProjection[clampViewport(viewport)];
    }
    const zorvik::core::matrix4& getNearViewProjection(s32 viewport) const {
        return m_nearViewProjection[clampViewport(viewport)];
    }
    const zorvik::scene::SViewFrustum& getFrustum(s32 set, s32 viewport) const;
    f32 getSplitComplement() const { return m_splitComplement; }
    s32 getRefreshInterval() const { return m_refreshInterval; }
    s32 getRefreshCountdown(s32 viewport) const { return m_refreshCountdown[clampViewport(viewport)]; }
    s32 getLastRebuildFrame(s32 viewport) const { return m_lastRebuildFrame[clampViewport(viewport)]; }
    bool getRebuildRequest(s32 viewport) const { return m_rebuildRequest[clampViewport(viewport)]; }
    void setRebuildRequest(s32 viewport, bool on) { m_rebuildRequest[clampViewport(viewport)] = on; }
    s32 getLastViewport() const { return m_lastViewport; }
    const boost::intrusive_ptr<zorvik::video::CMaterial>& getFadeMaterial() const { return m_fadeMaterial; }
    const boost::intrusive_ptr<zorvik::video::CVertexStreams>& getFadeStreams() const { return m_fadeStreams; }
    const SFadeVertex* getFadeVertices() const { return m_fadeVertices; }

    // The list drawings of the frame render. The unsorted one reads the node drawn next back
    // from the entry window, so a render may change what follows; the default and transparent
    // ones switch the driver's batching on across runs of one material (or sort key) that fit
    // the driver's batch limit. An empty default or transparent list is left alone.
    using CSceneManager::renderDefaultList;
    using CSceneManager::renderTransparentList;
    void renderUnsortedList(s32 pass, zorvik::core::array<SUnsortedNodeEntry>& list, bool emptyAfter);
    void renderDefaultList(s32 pass, zorvik::core::array<SDefaultNodeEntry>& list, bool emptyAfter);
    void renderTransparentList(s32 pass, zorvik::core::array<STransparentNodeEntry>& list, bool emptyAfter);

    // The orderings of the sorted lists.
    static bool isDefaultEntryLess(const SDefaultNodeEntry& x, const SDefaultNodeEntry& y);
    static bool isTransparentEntryLess(const STransparentNodeEntry& x, const STransparentNodeEntry& y);
    // Sorts with the list's ordering when it holds two entries or more.
    static void sortList(zorvik::core::array<SDefaultNodeEntry>& list);
    static void sortList(zorvik::core::array<STransparentNodeEntry>& list);
    static void sortList(zorvik::core::array<SDistanceNodeEntry>& list);
    static void sortList(zorvik::core::array<SRenderDataSortNodeEntry>& list);

private:
    static s32 clampViewport(s32 v) { return v >= 0 && v < kViewportCount ? v : 0; }

    // Registration-time culling: true when the node is not to be filed.
    bool isRejectedAtRegistration(ISceneNode* node);
    // The lists a rebuild empties: all fourteen (the frame render rebuilds eleven; the other
    // three it never draws would otherwise grow with every rebuild).
    static void emptyRebuiltLists(SViewportLists& lists);
    void drawGarageCar(s32 v, zorvik::video::IVideoDriver* driver);
    // The engine's deferred deletion, with the entries of the deleted subtrees dropped first.
    void runDeferredDeletion();
    // Drops every entry that names one of the nodes (sorted) from every list of every viewport.
    void purgeNodes(const ISceneNode* const* sorted, std::size_t count);
    void purgeSubtree(ISceneNode* node);
    // Removes the holes purges left while a list was being drawn.
    void compactLists();
    template <class Entry>
    void renderBatchedList(s32 pass, zorvik::core::array<Entry>& list, bool emptyAfter);
    template <class Bake>
    zorvik::scene::CBatchSceneNode* clusteredBuild(Bake&& bake);

    zorvik::core::matrix4 m_farProjection[kViewportCount];
    zorvik::core::matrix4 m_farViewProjection[kViewportCount];
    zorvik::scene::SViewFrustum m_farFrustum[kViewportCount];
    zorvik::core::matrix4 m_nearProjection[kViewportCount];
    zorvik::core::matrix4 m_nearViewProjection[kViewportCount];
    zorvik::scene::SViewFrustum m_nearFrustum[kViewportCount];
    f32 m_splitComplement = 1.f - kDefaultDepthSplitFraction;
    s32 m_lastViewport = 0;
    boost::intrusive_ptr<zorvik::video::CMaterial> m_fadeMaterial;
    SFadeVertex m_fadeVertices[4];
    boost::intrusive_ptr<zorvik::video::CVertexStreams> m_fadeStreams;
    SViewportLists m_lists[kViewportCount];
    std::unique_ptr<ITrailLists> m_trailLists;

    // The frame render's schedule and settings.
    s32 m_refreshInterval = 3;
    s32 m_lastRebuildFrame[kViewportCount] = {-1, -1, -1, -1};
    s32 m_refreshCountdown[kViewportCount] = {1, 2, 3, 0};
    bool m_rebuildRequest[kViewportCount] = {false, false, false, false};
    f32 m_depthSplitFraction = kDefaultDepthSplitFraction;
    s32 m_smallObjectThreshold = 0;
    zorvik::core::array<ISceneNode*> m_lightNodes;

    GameRenderHooks m_hooks;
    const GameRenderValues* m_values;
    zorvik::collada::CColladaFactory* m_colladaFactory = nullptr;
    // The viewport of the frame render under way (-1 outside it).
    s32 m_frameViewport = -1;
    // Lists being drawn: purges leave holes instead of moving entries.
    s32 m_drawingDepth = 0;
    bool m_hasHoles = false;
    // Scratch of the subtree purges.
    zorvik::core::array<ISceneNode*> m_purgeScratch;
};

// The game scene manager made last and still alive (the device's), or null.
GameSceneManager* GetGameSceneManager();

// Draws vertex streams with a draw record through the driver (the small draw the frame render
// and the effects use); the attribute map is handed on as the driver's map reference.
void drawMeshBufferAndRelease(zorvik::video::IVideoDriver* driver,
                              const boost::intrusive_ptr<zorvik::video::CVertexStreams>& streams,
                              const zorvik::video::SPrimitiveStream& record,
                              const boost::intrusive_ptr<zorvik::video::CMaterialVertexAttributeMap>& attributeMap);
