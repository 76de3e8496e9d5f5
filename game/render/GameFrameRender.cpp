// The game's frame render: the far and near depth ranges of the active camera, the per-viewport
// rebuild schedule, the passes in their fixed order with the trails, the weather, the garage car
// and the lens flare between them; and the two engine-facing draws it replaces, the standard
// passes and the render-target passes.
#include "GameSceneManager.h"

#include "scene/ICameraSceneNode.h"
#include "video/CGlobalMaterialParameterManager.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>

using namespace zorvik;
using namespace zorvik::scene;

namespace {

// The menu states in which the ES 1.1 path draws with near 10 and far 1000.
bool isNearFarOverrideState(s32 id) { return (id >= 3 && id <= 6) || (id >= 8 && id <= 21) || (id >= 33 && id <= 37); }

// A perspective projection (depth 0 to w) with the given elements.
core::matrix4 perspective(f64 t, f32 aspect, f32 m10, f32 m14) {
    core::matrix4 m(core::matrix4::EM4CONST_NOTHING);
    m[0] = static_cast<f32>(t / aspect);
    m[5] = static_cast<f32>(t);
    m[10] = m10;
    // Copies view depth z into w, so depth after the divide is m10 + m14 / z.
    m[11] = 1.f;
    m[14] = m14;
    m.setDefinitelyIdentityMatrix(false);
    return m;
}

// The x and y of the car's offset from the camera, indexed like kGarageRotation by the garage page
// that supplies the car.
constexpr f32 kGarageBase[2][2] = {{470.f, 150.f}, {-450.f, 100.f}};
const core::quaternion kGarageRotation[2] = {core::quaternion(-0.009586340f, -0.8290813f, 0.10253685f, 0.5495621f),
                                             core::quaternion(-0.026416121f, -0.9578937f, 0.10971750f, 0.2640149f)};

} // namespace

// Draws one viewport. The camera's range is split at depth s: the far list is drawn with its own
// projection, then the other world lists with the near one. The lists persist between calls and
// are registered and sorted again only when the countdown or a request says so; otherwise the
// previous ones are drawn again.
void GameSceneManager::drawAll(ISceneNode* root, bool keepDepth, bool registerLights, bool force) {
    video::IVideoDriver* driver = Driver;
    if (!driver || !ActiveCamera) return;
    // Held for the frame: a node's render may change the active camera.
    const boost::intrusive_ptr<ICameraSceneNode> camera(ActiveCamera);
    const GameRenderValues& values = *m_values;
    CurrentDriver = driver;
    compactLists();

    const s32 v = getCurrentViewport();
    m_frameViewport = v;
    SViewportLists& lists = m_lists[v];

    CameraPosition.set(0.f, 0.f, 0.f);
    camera->onRegisterSceneNode();
    CameraPosition = camera->getAbsolutePosition();

    // The two depth ranges.
    m_splitComplement = 1.f - m_depthSplitFraction;
    const f32 cn = camera->getNearValue();
    const f32 cf = camera->getFarValue();
    // With near 1, far 1001 and a split fraction of 0.25, the complement is 0.75 and s is 751: the
    // near range ends there and the far range starts kDepthOverlap before it.
    const f32 s = cn + (cf - cn) * m_splitComplement;
    const f64 t = 1.0 / std::tan(static_cast<f64>(camera->getFOV() * 0.5f));
    // A camera range too short for the overlap would put the far range's near plane behind the
    // camera and turn its depth mapping over; it starts at the camera's near value then.
    const f32 zn = std::max(s - kDepthOverlap, cn);
    // These two terms give depth 0 at zn and 1 at cf.
    m_farProjection[v] = perspective(t, camera->getAspectRatio(), cf / (cf - zn), -zn * cf / (cf - zn));
    m_farViewProjection[v].setProduct(m_farProjection[v], camera->getViewMatrix());
    // The copy must come before setFrom, or it would overwrite what setFrom derives from the split
    // matrix.
    if (const SViewFrustum* own = camera->getViewFrustum()) m_farFrustum[v] = *own;
    m_farFrustum[v].setFrom(m_farViewProjection[v]);

    // Saved before the override below and put back after the light pass; s and the far projection
    // already use the camera's own values.
    const f32 sn = camera->getNearValue();
    const f32 sf = camera->getFarValue();
    const bool override = values.driverType == 0 && isNearFarOverrideState(values.stateId);
    if (override) {
        camera->setNearValue(10.f);
        camera->setFarValue(1000.f);
    }
    const f32 n = camera->getNearValue();
    const f64 tn = 1.0 / std::tan(static_cast<f64>(camera->getFOV() * 0.5f));
    // The far end is s even under the override, so only the override's near value of 10 enters
    // this projection.
    m_nearProjection[v] = perspective(tn, camera->getAspectRatio(), s / (s - n), -n * s / (s - n));
    m_nearViewProjection[v].setProduct(m_nearProjection[v], camera->getViewMatrix());
    if (const SViewFrustum* own = camera->getViewFrustum()) m_nearFrustum[v] = *own;
    m_nearFrustum[v].setFrom(m_nearViewProjection[v]);

    // The rebuild schedule.
    const s32 model = values.deviceModel;
    if (values.networkFlag)
        m_refreshInterval = 3;
    else
        m_refreshInterval = (model < 2 || model == 5 || model == 6) ? 1 : 3;
    const s32 frame = static_cast<s32>(values.frameCounter);
    // Counts down to 0 and then reloads, so an interval of 3 runs 3, 2, 1, 0 and rebuilds every
    // fourth frame, and an interval of 1 every second, at one draw per frame. Another draw in the
    // frame of a rebuild leaves the count alone.
    if (m_lastRebuildFrame[v] != frame)
        m_refreshCountdown[v] = m_refreshCountdown[v] != 0 ? m_refreshCountdown[v] - 1 : m_refreshInterval;
    if (RefreshRequested || TreeChanged) {
        // The two flags are cleared at once, so the request is handed to every viewport, and each
        // serves it on its own next draw.
        for (bool& request : m_rebuildRequest) request = true;
        RefreshRequested = false;
        TreeChanged = false;
    }
    if (override || force) m_rebuildRequest[v] = true;

    // The countdown rebuilds a viewport at most once per frame number; a request rebuilds it even
    // if that has already happened.
    if ((m_refreshCountdown[v] == 0 && m_lastRebuildFrame[v] != frame) || m_rebuildRequest[v]) {
        // Cleared before registration, so a request raised while nodes register survives until the
        // next draw.
        m_rebuildRequest[v] = false;
        m_lastRebuildFrame[v] = frame;
        emptyRebuiltLists(lists);
        registerSceneNodes(root);
        if (registerLights) {
            m_lightNodes.clear();
            // Searches from Root, not from the root argument, so lights outside the drawn subtree
            // are registered too.
            Root->getSceneNodesFromType(ESNT_LIGHT, m_lightNodes);
            for (ISceneNode* light : m_lightNodes) registerSceneNodes(light);
        }
        // Sorting happens only after a rebuild; reused lists keep their order. The camera and sky
        // lists are drawn unsorted.
        sortList(lists.Far);
        sortList(lists.Light);
        sortList(lists.Track);
        sortList(lists.Overlay);
        sortList(lists.Car);
        sortList(lists.CarTransparent);
        sortList(lists.Solid);
        sortList(lists.Transparent);
        sortList(lists.Flare);
    } else if (m_lastViewport != v && m_hooks.activeCameraIndex && m_hooks.activeCameraIndex() >= 0) {
        // Runs only on a draw that reuses its lists, when the previous draw was for another
        // viewport and the camera index is 0 or more.
        if (m_hooks.extraRenderPass) m_hooks.extraRenderPass();
    }
    if (lists.Camera.empty()) camera->onRegisterSceneNode();

    renderUnsortedList(EGP_CAMERA, lists.Camera, false);
    renderUnsortedList(EGP_SKY, lists.Sky, false);
    driver->setTransform(video::ETS_PROJECTION, m_farProjection[v]);
    renderDefaultList(EGP_SOLID, lists.Far, false);
    // Both projections fill depths 0 to 1, so their values cannot be compared. Ignoring the
    // overlap, in the 1 to 1001 example a far point at 800 gets about 0.245 and a near one at 100
    // about 0.991, so the far point would hide the near one.
    if (!keepDepth || override) driver->clearBuffers(video::ECB_DEPTH);
    driver->setTransform(video::ETS_PROJECTION, m_nearProjection[v]);
    driver->deleteAllDynamicLights();
    // The list is already sorted, so the cut drops its tail, and the dropped lights stay out until
    // the next rebuild.
    if (lists.Light.size() > driver->getDynamicLightParameterCount())
        lists.Light.resize(driver->getDynamicLightParameterCount());
    renderEntryList(EGP_LIGHT, lists.Light, false, false);
    // From here on, the hooks, the garage car and the flare see the camera's own range again.
    camera->setNearValue(sn);
    camera->setFarValue(sf);
    renderDefaultList(EGP_SOLID, lists.Track, false);
    renderDefaultList(EGP_TRANSPARENT, lists.Overlay, false);
    if (values.trailsEnabled && m_trailLists) m_trailLists->RenderTrails(0);
    renderDefaultList(EGP_SOLID, lists.Car, false);
    renderTransparentList(EGP_TRANSPARENT, lists.CarTransparent, false);
    renderDefaultList(EGP_SOLID, lists.Solid, false);
    renderTransparentList(EGP_TRANSPARENT, lists.Transparent, false);
    if (values.trailsEnabled && m_trailLists) m_trailLists->RenderTrails(1);
    if (m_hooks.renderWeatherParticles) m_hooks.renderWeatherParticles();
    if (m_hooks.submitRainDrops) m_hooks.submitRainDrops();
    if (m_hooks.renderNightLights) m_hooks.renderNightLights();
    drawGarageCar(v, driver);

    // The flare is drawn without a far plane.
    const f64 tf = 1.0 / std::tan(static_cast<f64>(camera->getFOV() * 0.5f));
    // Depth becomes 1 - near / z: with near 1 it is 0 at z = 1 and 0.999 at z = 1000, approaching
    // 1 without reaching it.
    driver->setTransform(video::ETS_PROJECTION,
                         perspective(tf, camera->getAspectRatio(), 1.f, -camera->getNearValue()));
    renderTransparentList(EGP_TRANSPARENT, lists.Flare, false);

    runDeferredDeletion();
    CurrentRenderPass = ENP_COUNT;
    m_lastViewport = v;
    // Marks that no viewport is being drawn.
    m_frameViewport = -1;
}

// Draws the garage car over the finished world by borrowing the viewport's solid and transparent
// lists.
void GameSceneManager::drawGarageCar(s32 v, video::IVideoDriver* driver) {
    if (m_values->stateId != kGarageStateId) return;
    if (!m_hooks.garageMovieShown || !m_hooks.garageMovieShown() || !m_hooks.garagePage) return;

    // The first page fully shown chooses the car; a page without its "RenderCar" draws none.
    s32 source = -1;
    for (s32 page = 0; page < 2 && source < 0; ++page) {
        const GarageMenuPage p = m_hooks.garagePage(page);
        if (!p.exists || !p.visible || p.alpha < 1.0f) continue;
        if (!p.renderCarVisible) return;
        source = page;
    }
    if (source < 0) return;
    const GarageCar car = m_hooks.garageCar ? m_hooks.garageCar(source) : GarageCar();

    // Cleared once a page is chosen, even if there turns out to be no car; a car drawn next is not
    // hidden by the world's depth.
    driver->clearBuffers(video::ECB_DEPTH);
    if (!car.node || !ActiveCamera) return;

    // The lists are about to hold only the car, so the next draw must rebuild them or the world's
    // nodes would be missing.
    m_rebuildRequest[v] = true;
    // Without the hook every parameter is 0, which leaves the base offset.
    auto param = [&](s32 index) { return m_hooks.carParam ? m_hooks.carParam(car.carId, index) : 0; };
    const s32 p19 = param(19), p20 = param(20), p21 = param(21);
    ISceneNode* node = car.node;
    node->setVisible(true);

    // For page 0 with parameters 50, 10 and -20 the offset is (480, 130, 650); a larger p19 lowers
    // z.
    core::vector3df offset(static_cast<f32>(p20) + kGarageBase[source][0],
                           static_cast<f32>(p21) + kGarageBase[source][1], static_cast<f32>(700 - p19));
    ActiveCamera->getAbsoluteTransformation().transformVect(offset);
    node->setPosition(ActiveCamera->getAbsolutePosition() + offset);
    node->setRotation(kGarageRotation[source]);
    // The node has just been moved, so its absolute transformation is brought up to date before it
    // registers and draws.
    node->updateAbsolutePosition();

    SViewportLists& lists = m_lists[v];
    lists.Transparent.clear();
    lists.Solid.clear();
    registerSceneNodes(node);
    sortList(lists.Solid);
    renderDefaultList(EGP_SOLID, lists.Solid, true);
    sortList(lists.Transparent);
    renderTransparentList(EGP_TRANSPARENT, lists.Transparent, true);
    // Visible only for this draw.
    node->setVisible(false);
}

// Draws the viewport's lists without the depth split, sorting each sorted list just before its
// pass. The driver may be null, so each direct use of it is guarded.
void GameSceneManager::renderPasses(video::IVideoDriver* driver) {
    compactLists();
    SViewportLists& lists = m_lists[getCurrentViewport()];
    renderNodeList(EGP_CAMERA, lists.Camera, true, false);

    if (driver) {
        driver->deleteAllDynamicLights();
        video::CGlobalMaterialParameterManager* globals = driver->getGlobalMaterialParameterManager();
        if (globals && driver->getSceneAmbientLightId() != video::IVideoDriver::InvalidId)
            globals->setParameter(driver->getSceneAmbientLightId(), 0, AmbientLight);
    }
    sortList(lists.Light);
    if (driver && lists.Light.size() > driver->getDynamicLightParameterCount())
        lists.Light.resize(driver->getDynamicLightParameterCount());
    renderEntryList(EGP_LIGHT, lists.Light, true, false);
    renderNodeList(EGP_SKY, lists.Sky, true, false);
    sortList(lists.Solid);
    // The qualified call picks the engine's list draw, not the one drawAll uses.
    CSceneManager::renderDefaultList(EGP_SOLID, lists.Solid, true, false);
    // Shadow volumes must leave no colour behind; the mask has to be back on before the
    // post-shadow and transparent lists.
    if (driver) driver->setColorMask(false, false, false, false);
    sortList(lists.ShadowVolume);
    renderRenderDataList(EGP_SHADOW_VOLUME, lists.ShadowVolume, true, false);
    if (driver) driver->setColorMask(true, true, true, true);
    sortList(lists.PostShadow);
    renderRenderDataList(EGP_POST_SHADOW, lists.PostShadow, true, false);
    sortList(lists.Transparent);
    CSceneManager::renderTransparentList(EGP_TRANSPARENT, lists.Transparent, true, false);
    runDeferredDeletion();
}

void GameSceneManager::renderViewPasses() {
    core::array<SUnsortedNodeEntry>& list = m_lists[getCurrentViewport()].RenderTarget;
    // Returning here leaves the list as it was; it is emptied only once the passes have been
    // tried.
    if (ViewPasses.empty() || list.empty() || !ActiveCamera) return;
    video::IVideoDriver* driver = CurrentDriver;
    // The depth of the target stack to return to: if it was 1 and the passes leave 3, two are
    // popped. The last target is never popped.
    const u32 savedTargets = driver ? driver->getRenderTargetCount() : 0;
    drawViewPasses(list);
    // Emptied by the last view; also when no pass had a camera to draw it with.
    list.clear();
    // A pass that left its target bound gives the saved one back.
    while (driver && driver->getRenderTargetCount() > savedTargets && driver->getRenderTargetCount() > 1)
        driver->popRenderTarget();
}
