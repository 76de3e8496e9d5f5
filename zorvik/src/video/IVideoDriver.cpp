/*
 * Provides the backend-neutral part of a video driver: it takes or creates the managers a driver
 * needs, publishes lights and fog as global shader parameters, keeps the stack of render targets,
 * checks texture requests and converts between logical screen coordinates and the turned physical
 * surface. The bottom entry of the render target stack counts as the screen. Its size, origin and
 * margin describe the visible area inside the whole surface, with size plus margin giving the full
 * extent; resizing, turning and area changes rewrite those values, and the mapping functions read
 * them back. Dynamic lights can be added once initGlobalParameters has reserved their slots.
 */
#include "video/IVideoDriver.h"

#include "os.h"
#include "scene/BatchBakers.h"
#include "video/C2DRenderer.h"
#include "video/CGlobalMaterialParameterManager.h"
#include "video/CMaterialRendererManager.h"
#include "video/CTextureManager.h"
#include "video/EPixelFormat.h"
#include "video/IFramebuffer.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace zorvik::video {

namespace {

namespace video_driver {
// Clearing the lowest set bit leaves zero just for powers of two: 64 & 63 is 0, while 96 & 95 is
// 64. Zero would pass that test too, so it is excluded first.
bool isPowerOfTwo(u32 v) { return v != 0 && (v & (v - 1)) == 0; }
} // namespace video_driver

// A turn can make the upper left corner come out as another corner, so the two mapped points are
// sorted again. For example (20,470) and (70,370) become the rectangle (20,370)-(70,470).
core::recti orderCorners(const core::position2di& a, const core::position2di& b) {
    return core::recti(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
}

// Both sides must be zero; a margin on one axis alone still counts as a margin.
bool isZero(const core::dimension2di& d) { return d.Width == 0 && d.Height == 0; }

} // namespace

// Managers passed in remain the caller's. For a null material renderer, texture or global
// parameter manager the driver creates its own and records that, so that the destructor deletes
// just those.
IVideoDriver::IVideoDriver(IDevice* device, IShaderManager* shaderManager, CMaterialRendererManager* rendererManager,
                           CTextureManager* textureManager, CGlobalMaterialParameterManager* globalParameterManager,
                           const boost::intrusive_ptr<CLight>& defaultLight)
    : m_defaultLight(defaultLight),
      m_device(device),
      m_shaderManager(shaderManager),
      m_materialRendererManager(rendererManager),
      m_textureManager(textureManager),
      m_globalParameterManager(globalParameterManager) {
    // This may still be null here; the pointer is stored again below once the driver has made its
    // own manager.
    m_techniqueMap.MaterialRendererManager = m_materialRendererManager;
    m_techniqueMap.TechniqueMaps = nullptr;
    // Two-dimensional textures are supported from the start. addTexture finds the bit for a type
    // as EDF_TEXTURE_2D plus the type, so the feature bits must keep the order of the texture
    // types.
    m_features.set(EDF_TEXTURE_2D);
    // Shader managers make the scene graph's shader baker unless another default is installed.
    if (!IShaderManager::getDefaultBatchBakerFactory()) IShaderManager::setDefaultBatchBakerFactory(&createShaderBatchBaker);
    if (m_shaderManager) m_shaderManager->setDriver(this);
    if (!m_materialRendererManager) {
        m_materialRendererManager = new CMaterialRendererManager(this);
        m_internalFlags |= EDIF_OWNS_RENDERER_MANAGER;
        m_techniqueMap.MaterialRendererManager = m_materialRendererManager;
    }
    if (!m_textureManager) {
        m_textureManager = new CTextureManager(this);
        m_ownsTextureManager = true;
        m_internalFlags |= EDIF_OWNS_TEXTURE_MANAGERS;
    }

    // The default light fills dynamic light slots that have no light of their own. With its
    // colours all zero, such a slot contributes nothing, and code reading the parameter still
    // finds a light object there.
    if (!m_defaultLight) {
        m_defaultLight = CLight::allocate();
        m_defaultLight->AmbientColor = SColorf(0.0f, 0.0f, 0.0f, 0.0f);
        m_defaultLight->DiffuseColor = SColorf(0.0f, 0.0f, 0.0f, 0.0f);
        m_defaultLight->SpecularColor = SColorf(0.0f, 0.0f, 0.0f, 0.0f);
        m_defaultLight->Attenuation = core::vector3df(1.0f, 0.0f, 0.0f);
        m_defaultLight->Radius = 0.0f;
        m_defaultLight->InnerCone = 0.0f;
        m_defaultLight->OuterCone = 0.0f;
        m_defaultLight->Falloff = 0.0f;
        m_defaultLight->Type = ELT_AMBIENT;
        m_defaultLight->CastShadows = 0;
    }

    // A manager that was passed in may already hold the global parameters, so their ids are looked
    // up by name. Finding DynamicLight0 is taken as the sign that the whole set is there; without
    // it the fog and ambient ids are not looked up.
    if (m_globalParameterManager) {
        char name[32];
        std::snprintf(name, sizeof(name), "%s0", "DynamicLight");
        m_firstDynamicLightId = m_globalParameterManager->getParameterID(name);
        if (m_firstDynamicLightId != InvalidId) {
            for (u32 i = 0; i < 4; ++i) {
                std::snprintf(name, sizeof(name), "%s%u", "FogColor", i);
                m_fogColorIds[i] = m_globalParameterManager->getParameterID(name);
            }
            m_sceneAmbientLightId = m_globalParameterManager->getParameterID("SceneAmbientLight");
        }
    } else {
        m_globalParameterManager = new CGlobalMaterialParameterManager(this);
        m_ownsGlobalParameterManager = true;
        m_internalFlags |= EDIF_OWNS_TEXTURE_MANAGERS;
    }
}

// Then members go in reverse order of declaration: render buffers (storage only), the
// texture-commit objects, the append buffers, the shader manager, the render targets, the
// temporary pool, the immediate buffers and stream sets, the default light, the strings.
IVideoDriver::~IVideoDriver() {
    // Batching objects go while the managers their materials report to still exist.
    destroyBatchSnapshot();
    m_batchMaterial.reset();
    m_batchBaker.reset();
    // The buffers are unmapped here, but their storage goes later with the members.
    for (auto& buffer : m_appendBuffers) buffer->unmap();
    // Deletes the manager just when the constructor made it; one that was passed in is left alone.
    if (m_internalFlags & EDIF_OWNS_RENDERER_MANAGER) {
        delete m_materialRendererManager;
        m_materialRendererManager = nullptr;
    }
    if (m_ownsTextureManager) {
        delete m_textureManager;
        m_textureManager = nullptr;
    }
    if (m_ownsGlobalParameterManager) {
        // Normally released already by releaseResources; a second release finds nothing.
        m_globalParameterManager->releaseAllValues();
        delete m_globalParameterManager;
        m_globalParameterManager = nullptr;
    }
    // Shaders tell the driver when they go, so they go while it is still whole.
    m_shaderManager.reset();
    // Releasing the shader manager may already have cleared this through onShaderReleased;
    // whatever pointer is left is not followed again.
    m_currentShader = nullptr;
}

// Reserves the global parameters and gives the light and fog slots their defaults. The light count
// is capped at MaxDynamicLights, and the counts are stored even when there is no manager to hold
// the parameters.
void IVideoDriver::initGlobalParameters(u32 hardwareLights, u32 dynamicLights, u32 stencilBits) {
    const u32 n = dynamicLights < MaxDynamicLights ? dynamicLights : MaxDynamicLights;
    m_hardwareLightCount = static_cast<u16>(hardwareLights);
    m_dynamicLightParameterCount = static_cast<u16>(n);
    m_stencilBits = static_cast<u8>(stencilBits);
    CGlobalMaterialParameterManager* g = m_globalParameterManager;
    if (!g) return;

    char name[32];
    if (n > 0) {
        std::snprintf(name, sizeof(name), "%s0", "DynamicLight");
        // The first id is the base for all dynamic lights: other methods compute a slot as this id
        // plus an index. The ids must therefore be consecutive, and no other parameter may be
        // added in the middle of the loop. With a base of 10 and four lights the slots are 10 to
        // 13.
        m_firstDynamicLightId = g->addParameter(name, ESPT_LIGHT, ESPVT_LIGHT, 1, 0);
        g->addBinding(m_firstDynamicLightId);
        g->setParameter(m_firstDynamicLightId, 0, m_defaultLight);
        for (u32 i = 1; i < n; ++i) {
            std::snprintf(name, sizeof(name), "%s%u", "DynamicLight", i);
            const u16 id = g->addParameter(name, ESPT_LIGHT, ESPVT_LIGHT, 1, static_cast<u8>(i));
            g->addBinding(id);
            g->setParameter(id, 0, m_defaultLight);
        }
    }

    m_sceneAmbientLightId = g->addParameter("SceneAmbientLight", ESPT_SCENE_AMBIENT_LIGHT, ESPVT_COLORF, 1, 255);
    g->addBinding(m_sceneAmbientLightId);

    // Each fog index adds colour, density and start-end in that order. Just the colour id is kept;
    // releaseResources reaches the other two as that id plus 1 and plus 2, so the order must stay
    // and nothing may be added between them.
    for (u32 i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof(name), "%s%u", "FogColor", i);
        m_fogColorIds[i] = g->addParameter(name, ESPT_FOG_COLOR, ESPVT_COLOR, 1, 255);
        g->addBinding(m_fogColorIds[i]);
        g->setParameter(m_fogColorIds[i], 0, SColor(255, 0, 128, 255));

        std::snprintf(name, sizeof(name), "%s%u", "FogDensity", i);
        const u16 density = g->addParameter(name, ESPT_FOG_DENSITY, ESPVT_FLOAT, 1, 255);
        g->addBinding(density);
        g->setParameter(density, 0, 1.0f);

        std::snprintf(name, sizeof(name), "%s%u", "FogStartEnd", i);
        const u16 startEnd = g->addParameter(name, ESPT_FOG_START_END, ESPVT_FLOAT2, 1, 255);
        g->addBinding(startEnd);
        g->setParameter(startEnd, 0, core::vector2df(0.0f, 1.0f));
    }
}

// Puts the light into the next free slot and returns the number of lights in use. With base id 10
// and two lights active, the third goes to id 12 and the call returns 3. When the slots are full
// or not set up, the light is not added and the count comes back unchanged.
u32 IVideoDriver::addDynamicLight(const boost::intrusive_ptr<CLight>& light) {
    if (m_dynamicLightCount < m_dynamicLightParameterCount && m_globalParameterManager &&
        m_firstDynamicLightId != InvalidId) {
        m_globalParameterManager->setParameter(static_cast<u16>(m_firstDynamicLightId + m_dynamicLightCount), 0,
                                               light);
        ++m_dynamicLightCount;
    }
    return m_dynamicLightCount;
}

// An index at or past the active count gives null, even where a slot holding the default light
// exists. The local reference ends on return, so the raw pointer gives the caller no ownership.
CLight* IVideoDriver::getDynamicLight(u32 index) const {
    if (index >= m_dynamicLightCount || !m_globalParameterManager) return nullptr;
    boost::intrusive_ptr<CLight> light;
    m_globalParameterManager->getParameter(static_cast<u16>(m_firstDynamicLightId + index), 0, light);
    return light.get();
}

// The used slots are refilled with the default light rather than removed, so the ids and bindings
// stay valid for the next addDynamicLight.
void IVideoDriver::deleteAllDynamicLights() {
    if (m_globalParameterManager)
        for (u32 i = 0; i < m_dynamicLightCount; ++i)
            m_globalParameterManager->setParameter(static_cast<u16>(m_firstDynamicLightId + i), 0, m_defaultLight);
    m_dynamicLightCount = 0;
}

// Clears the per-frame counters that endScene hands to the frame counter. Without this call the
// numbers of one frame would run on into the next.
bool IVideoDriver::beginScene() {
    ++m_frameNumber;
    m_primitivesDrawn = 0;
    m_drawCalls = 0;
    m_drawCalls2D = 0;
    m_textureBindings = 0;
    return true;
}

bool IVideoDriver::endScene() {
    m_fpsCounter.registerFrame(os::Timer::getRealTime(), m_primitivesDrawn, m_drawCalls, m_drawCalls2D,
                               m_textureBindings);
    return true;
}

// Records the size only. The screen target itself is changed by resizeScreenRenderTarget.
void IVideoDriver::onResize(const core::dimension2di& size) { m_screenSize = size; }

IRenderTarget* IVideoDriver::createScreenRenderTarget(const core::dimension2di&, u32) { return nullptr; }

// The first target pushed becomes the screen for all the mapping functions. The flag is raised
// around bind so that code running inside it can tell that a target is being bound.
void IVideoDriver::pushRenderTarget(const boost::intrusive_ptr<IRenderTarget>& target) {
    if (!target) return;
    m_internalFlags |= EDIF_BINDING_RENDER_TARGET;
    m_renderTargets.push_back(target);
    target->bind();
    m_internalFlags &= ~static_cast<u32>(EDIF_BINDING_RENDER_TARGET);
}

// The bottom target is never removed: with one entry left it is returned but stays on the stack
// and stays bound. Otherwise the top is unbound before the one below is bound again, and the local
// reference keeps it alive after pop_back.
boost::intrusive_ptr<IRenderTarget> IVideoDriver::popRenderTarget() {
    if (m_renderTargets.empty()) return nullptr;
    if (m_renderTargets.size() == 1) return m_renderTargets.front();
    boost::intrusive_ptr<IRenderTarget> top = m_renderTargets.back();
    top->unbind();
    m_renderTargets.pop_back();
    m_renderTargets.back()->bind();
    return top;
}

// Gives null both for an empty stack and when the bottom target is not an IFramebuffer; callers
// treat either as having no screen.
IFramebuffer* IVideoDriver::getScreenRenderTarget() const {
    return m_renderTargets.empty() ? nullptr : dynamic_cast<IFramebuffer*>(m_renderTargets.front().get());
}

// Takes the new size of the physical surface and fits the visible area and the viewport to it.
// Without a screen nothing changes, not even the mapping serial.
void IVideoDriver::resizeScreenRenderTarget(const core::dimension2di& size) {
    IFramebuffer* screen = getScreenRenderTarget();
    if (!screen) return;
    ++m_screenMappingSerial;

    s32 w = size.Width;
    s32 h = size.Height;
    // An odd orientation is a quarter turn, so the logical width is the physical height: 320x480
    // becomes 480x320.
    if (m_orientation & 1) std::swap(w, h);

    const core::dimension2di oldSize = screen->getSize();
    core::position2di origin = screen->getOrigin();
    core::dimension2di margin = screen->getMargin();
    // Take a visible size of 400x300 at origin (40,10) with margin (80,20), so a surface of
    // 480x320. If the surface shrinks to 440x320, right is 440 and bottom 310, the margin becomes
    // (40,20) and the visible size stays 400x300. At a width of 420 the visible width would drop
    // to 380.
    if (!isZero(margin)) {
        // Keep the visible area where it was, as far as the new surface allows.
        const s32 right = std::min(w, oldSize.Width + origin.X);
        const s32 bottom = std::min(h, oldSize.Height + origin.Y);
        origin.X = std::max(0, std::min(origin.X, right));
        origin.Y = std::max(0, std::min(origin.Y, bottom));
        margin = core::dimension2di(w - right + origin.X, h - bottom + origin.Y);
        screen->setOrigin(origin);
        screen->setMargin(margin);
    }
    const core::dimension2di newSize(w - margin.Width, h - margin.Height);
    screen->setSize(newSize);

    // A viewport with the extent of the old size follows the new size, while another one is set
    // again with its own values. The comparison looks at width and height, not at the position.
    const core::recti viewport = screen->getViewport();
    if (viewport.getWidth() == oldSize.Width && viewport.getHeight() == oldSize.Height)
        screen->setViewport(core::recti(0, 0, newSize.Width, newSize.Height));
    else
        screen->setViewport(viewport);
}

// Maps a logical point to the physical surface, where w and h are the full logical extent. With
// orientation 1, w 480 and no origin, (10,20) becomes (20,470). Coordinates are edges rather than
// pixel indices, so there is no minus one and rectangles keep their extent when turned.
core::position2di IVideoDriver::mapPointToPhysical(const core::position2di& p, s32 orientation,
                                                   const core::dimension2di& size, const core::position2di& origin,
                                                   const core::dimension2di& margin) {
    const s32 w = size.Width + margin.Width;
    const s32 h = size.Height + margin.Height;
    switch (orientation) {
    case 1: return {p.Y + origin.Y, w - p.X - origin.X};
    case 2: return {w - p.X - origin.X, h - p.Y - origin.Y};
    case 3: return {h - p.Y - origin.Y, p.X + origin.X};
    default: return {p.X + origin.X, p.Y + origin.Y};
    }
}

// Exact inverse of mapPointToPhysical for the same layout: with orientation 1 and w 480, (20,470)
// goes back to (10,20). A change to one switch needs the matching change in the other.
core::position2di IVideoDriver::mapPointToLogical(const core::position2di& p, s32 orientation,
                                                  const core::dimension2di& size, const core::position2di& origin,
                                                  const core::dimension2di& margin) {
    const s32 w = size.Width + margin.Width;
    const s32 h = size.Height + margin.Height;
    switch (orientation) {
    case 1: return {w - origin.X - p.Y, p.X - origin.Y};
    case 2: return {w - origin.X - p.X, h - origin.Y - p.Y};
    case 3: return {p.Y - origin.X, h - origin.Y - p.X};
    default: return {p.X - origin.X, p.Y - origin.Y};
    }
}

core::recti IVideoDriver::mapRectToPhysical(const core::recti& r, s32 orientation, const core::dimension2di& size,
                                            const core::position2di& origin, const core::dimension2di& margin) {
    // The shortcut does not look at the origin. It relies on a zero margin coming with a zero
    // origin, which holds because the methods here that set both keep the margin at least as large
    // as the origin.
    if (orientation == 0 && isZero(margin)) return r;
    return orderCorners(mapPointToPhysical(r.UpperLeftCorner, orientation, size, origin, margin),
                        mapPointToPhysical(r.LowerRightCorner, orientation, size, origin, margin));
}

core::recti IVideoDriver::mapRectToLogical(const core::recti& r, s32 orientation, const core::dimension2di& size,
                                           const core::position2di& origin, const core::dimension2di& margin) {
    if (orientation == 0 && isZero(margin)) return r;
    return orderCorners(mapPointToLogical(r.UpperLeftCorner, orientation, size, origin, margin),
                        mapPointToLogical(r.LowerRightCorner, orientation, size, origin, margin));
}

core::position2di IVideoDriver::mapPointToPhysical(const core::position2di& p) const {
    const IFramebuffer* screen = getScreenRenderTarget();
    if (!screen || (m_orientation == 0 && isZero(screen->getMargin()))) return p;
    return mapPointToPhysical(p, m_orientation, screen->getSize(), screen->getOrigin(), screen->getMargin());
}

core::recti IVideoDriver::mapRectToPhysical(const core::recti& r) const {
    const IFramebuffer* screen = getScreenRenderTarget();
    if (!screen) return r;
    return mapRectToPhysical(r, m_orientation, screen->getSize(), screen->getOrigin(), screen->getMargin());
}

core::recti IVideoDriver::mapRectToLogical(const core::recti& r) const {
    const IFramebuffer* screen = getScreenRenderTarget();
    if (!screen) return r;
    return mapRectToLogical(r, m_orientation, screen->getSize(), screen->getOrigin(), screen->getMargin());
}

// Turns the screen while the visible area and the viewport keep their place on the physical
// surface. Both are taken to physical coordinates with the old orientation and brought back with
// the new one. Values outside 0 to 3 and the current orientation are ignored.
void IVideoDriver::setScreenOrientation(s32 orientation) {
    if (orientation == m_orientation || orientation < 0 || orientation > 3) return;
    ++m_screenMappingSerial;
    IFramebuffer* screen = getScreenRenderTarget();
    // With no screen yet the value is just remembered; the mapping functions use it once a screen
    // has been pushed.
    if (!screen) {
        m_orientation = orientation;
        return;
    }

    const core::dimension2di size = screen->getSize();
    const core::position2di origin = screen->getOrigin();
    const core::dimension2di margin = screen->getMargin();
    // This has to be computed before the origin, margin and size are overwritten below, because it
    // depends on the old layout.
    const core::recti viewport = mapRectToPhysical(screen->getViewport(), m_orientation, size, origin, margin);
    core::recti visible(origin.X, origin.Y, origin.X + size.Width, origin.Y + size.Height);

    // The whole physical surface, in the old orientation.
    core::dimension2di surface(size.Width + margin.Width, size.Height + margin.Height);
    const core::position2di noOrigin(0, 0);
    const core::dimension2di noMargin(0, 0);
    screen->setOrigin(noOrigin);
    screen->setMargin(noMargin);
    screen->setSize(surface);
    visible = mapRectToPhysical(visible, m_orientation, surface, noOrigin, noMargin);

    // The sides swap only when the two orientations differ by an odd number of quarter turns: 0 to
    // 1 swaps them, 1 to 3 does not.
    if ((orientation ^ m_orientation) & 1) {
        surface = core::dimension2di(surface.Height, surface.Width);
        screen->setSize(surface);
    }
    m_orientation = orientation;

    // Going from 0 to 1 with 400x320 visible on a 480x320 surface, the surface becomes 320x480 and
    // the visible area (0,0)-(320,400), which leaves a margin of (0,80).
    visible = mapRectToLogical(visible, orientation, surface, noOrigin, noMargin);
    core::position2di& p0 = visible.UpperLeftCorner;
    core::position2di& p1 = visible.LowerRightCorner;
    p0.X = std::max(p0.X, 0);
    p0.Y = std::max(p0.Y, 0);
    p1.X = std::min(p1.X, surface.Width);
    p1.Y = std::min(p1.Y, surface.Height);
    // Keeps the upper left corner from passing the lower right one after clamping, so the size
    // cannot turn negative.
    p0.X = std::min(p0.X, p1.X);
    p0.Y = std::min(p0.Y, p1.Y);
    const core::dimension2di visibleSize(p1.X - p0.X, p1.Y - p0.Y);
    screen->setOrigin(p0);
    screen->setSize(visibleSize);
    screen->setMargin(core::dimension2di(surface.Width - visibleSize.Width, surface.Height - visibleSize.Height));

    screen->setViewport(
        mapRectToLogical(viewport, orientation, screen->getSize(), screen->getOrigin(), screen->getMargin()));
}

// Limits drawing to a part of the physical surface. With orientation 1 on a 480x320 logical
// surface, the area (0,0)-(320,400) gives origin (80,0), size 400x320 and margin (80,0). An area
// that is empty after clipping changes nothing.
void IVideoDriver::setScreenArea(const core::recti& area) {
    IFramebuffer* screen = getScreenRenderTarget();
    if (!screen) return;
    // Size plus margin gives back the whole surface, so an area set earlier does not limit the new
    // one.
    const core::dimension2di surface(screen->getSize().Width + screen->getMargin().Width,
                                     screen->getSize().Height + screen->getMargin().Height);
    const core::position2di noOrigin(0, 0);
    const core::dimension2di noMargin(0, 0);
    // The area is given on the surface as it shows: the physical one, turned like the screen.
    const core::recti whole = mapRectToPhysical(core::recti(0, 0, surface.Width, surface.Height), m_orientation,
                                                surface, noOrigin, noMargin);
    core::recti clipped = area;
    clipped.UpperLeftCorner.X = std::max(clipped.UpperLeftCorner.X, whole.UpperLeftCorner.X);
    clipped.UpperLeftCorner.Y = std::max(clipped.UpperLeftCorner.Y, whole.UpperLeftCorner.Y);
    clipped.LowerRightCorner.X = std::min(clipped.LowerRightCorner.X, whole.LowerRightCorner.X);
    clipped.LowerRightCorner.Y = std::min(clipped.LowerRightCorner.Y, whole.LowerRightCorner.Y);
    if (clipped.getWidth() <= 0 || clipped.getHeight() <= 0) return;
    ++m_screenMappingSerial;
    const core::recti visible = mapRectToLogical(clipped, m_orientation, surface, noOrigin, noMargin);
    const core::dimension2di size(visible.getWidth(), visible.getHeight());
    screen->setOrigin(visible.UpperLeftCorner);
    screen->setSize(size);
    screen->setMargin(core::dimension2di(surface.Width - size.Width, surface.Height - size.Height));
    screen->setViewport(core::recti(0, 0, size.Width, size.Height));
}

// Turns the output of a projection matrix to match the physical screen. With more than one target
// on the stack drawing goes off screen, so the matrix is left alone.
void IVideoDriver::mapOrientedMatrix(core::matrix4& matrix) const {
    if (m_renderTargets.size() > 1 || m_orientation == 0) return;
    // Taking the writable pointer clears the identity flag; every orientation changes the matrix.
    f32* m = matrix.pointer();
    // In each group of four, the first two elements feed the output x and y. The swap must come
    // before the sign changes: orientation 1 gives (-y, x) and orientation 3 gives (y, -x).
    for (u32 k = 0; k < 4; ++k) {
        f32& x = m[4 * k];
        f32& y = m[4 * k + 1];
        if (m_orientation == 1 || m_orientation == 3) std::swap(x, y);
        if (m_orientation == 2 || m_orientation == 3) y = -y;
        if (m_orientation == 1 || m_orientation == 2) x = -x;
    }
}

void IVideoDriver::setOption(u32 bits, bool on) {
    if (on) {
        m_options |= bits;
        return;
    }
    // Draws still waiting in the append buffer are issued before batching goes off; otherwise they
    // would stay there while later draws went out ahead of them.
    if (bits & EDO_BATCHING) flushBatch();
    m_options &= ~bits;
}

// Holders are released before what they hold: the 2D renderer, the bakers and the material
// instances can refer to textures, so the texture manager is cleaned last, when more of its
// textures are unused.
void IVideoDriver::releaseUnusedResources() {
    if (C2DRenderer* renderer = get2DRenderer()) renderer->releaseTextures();
    if (m_materialRendererManager) {
        m_materialRendererManager->releaseBatchBakers();
        m_materialRendererManager->releaseUnusedMaterialInstances();
        m_materialRendererManager->removeUnusedMaterialRenderers(false);
    }
    if (m_textureManager) {
        m_textureManager->removeUnusedFallbackTextures();
        m_textureManager->removeAllTextures(false);
    }
}

// Mode 0 gives the frame counter's latest value, 1 the average and 2 the total. The numbers come
// from what endScene registered, so the frame in progress is not included.
u32 IVideoDriver::getPrimitiveCountDrawn(u32 mode) const {
    switch (mode) {
    case 0: return m_fpsCounter.getPrimitive();
    case 1: return m_fpsCounter.getPrimitiveAverage();
    case 2: return m_fpsCounter.getPrimitiveTotal();
    default: return 0;
    }
}

// The driver holds these materials as raw pointers. Were the committed pointer left behind, a new
// material allocated at the same address could look already committed and setCurrentMaterial would
// skip its commit.
void IVideoDriver::onMaterialReleased(CMaterial* material) {
    if (!material) return;
    if (material == m_currentMaterial) {
        m_currentMaterial = nullptr;
        m_currentTechnique = NoTechnique;
        m_currentAttributeMap = nullptr;
    }
    if (material == m_committedMaterial) {
        m_committedMaterial = nullptr;
        m_committedTechnique = NoTechnique;
    }
}

void IVideoDriver::onShaderReleased(IShader* shader) {
    if (shader && shader == m_currentShader) m_currentShader = nullptr;
}

// Checks a request against the driver's features and the pixel format before the backend sees it.
// A refusal is logged and returns null, so createTextureImpl gets descriptions that passed the
// checks.
boost::intrusive_ptr<ITexture> IVideoDriver::addTexture(const c8* name, const STextureDesc& desc) {
    if (!name) name = "";
    const int width = static_cast<int>(desc.Width);
    const int height = static_cast<int>(desc.Height);

    // Only the four texture types have a feature bit; anything else is refused.
    if (desc.Type >= ETT_COUNT || !queryFeature(static_cast<E_DRIVER_FEATURE>(EDF_TEXTURE_2D + desc.Type))) {
        const char* typeName = desc.Type < ETT_COUNT ? getTextureTypeNames()[desc.Type] : "unknown";
        os::Log::writef(3, "adding texture %s: %s type not supported", name, typeName);
        return nullptr;
    }
    if (desc.Width == 0 || desc.Height == 0 || desc.Depth == 0) {
        os::Log::writef(3, "adding texture %s: null dimension not supported (provided: %dx%dx%u)", name, width, height,
                        desc.Depth);
        return nullptr;
    }
    const bool is3D = desc.Type == ETT_3D;
    // Without the feature a 3D texture must be a cube, while for other types the depth is not
    // compared.
    if (!queryFeature(EDF_TEXTURE_NON_SQUARE) && (desc.Width != desc.Height || (is3D && desc.Depth != desc.Width))) {
        os::Log::writef(3, "adding texture %s: non square dimension not supported (provided: %dx%dx%u)", name, width,
                        height, desc.Depth);
        return nullptr;
    }
    // Rectangle textures are exempt from the power-of-two rule, though not from the square rule
    // above.
    if (desc.Type != ETT_RECTANGLE && !queryFeature(EDF_TEXTURE_NPOT) &&
        (!video_driver::isPowerOfTwo(desc.Width) || !video_driver::isPowerOfTwo(desc.Height) ||
         (is3D && !video_driver::isPowerOfTwo(desc.Depth)))) {
        os::Log::writef(3, "adding texture %s: non power-of-two dimension not supported (provided: %dx%dx%u)", name,
                        width, height, desc.Depth);
        return nullptr;
    }
    // A format outside the known range becomes EPF_UNKNOWN, which keeps the table lookup below
    // within bounds.
    const E_PIXEL_FORMAT format = desc.Format < EPF_UNKNOWN ? static_cast<E_PIXEL_FORMAT>(desc.Format) : EPF_UNKNOWN;
    const SPixelFormatDesc& pf = PixelFormatDescs[format];
    const u32 bw = pf.BlockWidth;
    const u32 bh = pf.BlockHeight;
    const u32 bd = pf.BlockDepth;
    // The zero tests come first so that the remainders never divide by zero. With a 4x4 block a
    // width of 64 passes, while 66 leaves 2 and is refused.
    if (bw == 0 || bh == 0 || bd == 0 || desc.Width % bw != 0 || desc.Height % bh != 0 || desc.Depth % bd != 0) {
        os::Log::writef(3, "adding texture %s: texture size is not a multiple of its pixel format's (%s) block size (%ux%ux%u)",
                        name, getPixelFormatName(format), bw, bh, bd);
        return nullptr;
    }

    boost::intrusive_ptr<ITexture> texture;
    createTextureImpl(texture, name, desc);
    return texture;
}

} // namespace zorvik::video
