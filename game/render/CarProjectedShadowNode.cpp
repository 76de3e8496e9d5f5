/*
 * Flattens a car's mesh onto the ground and draws it as a shadow, with both node classes passing
 * the work to a CarShadowCaster. At registration a node queues one entry per buffer, and the
 * buffer's number travels as the entry's data. When an entry is drawn, the caster computes the
 * shadow matrix, puts the shadow material into the mesh, draws that one buffer and puts the
 * original material back. The ground plane comes from a road triangle if a new one was set,
 * otherwise from the car's height and tilt. Since the swap changes the mesh itself, a caster must
 * be constructed while the mesh still holds its own materials.
 */
#include "CarProjectedShadowNode.h"

#include "GameRenderHooks.h"
#include "GameSceneManager.h"

#include "collada/CColladaDatabase.h"
#include "collada/CColladaMesh.h"
#include "scene/CSkyBoxSceneNode.h"
#include "scene/IMeshBuffer.h"
#include "video/CMaterialRenderer.h"
#include "video/IVideoDriver.h"

#include <cmath>

using namespace zorvik;
using core::vector3df;

// Empty until other code fills it; with an empty hook the shadow works from the owner node's
// position.
PlayerCarGroundHook& GetPlayerCarGroundHook() {
    static PlayerCarGroundHook hook;
    return hook;
}

namespace {

// A zero vector comes back unchanged, which avoids a division by zero.
vector3df normalised(vector3df v) {
    const f32 length = v.getLength();
    if (length != 0.f) v /= length;
    return v;
}

bool isFinite(const core::matrix4& m) {
    for (int k = 0; k < 16; ++k)
        if (!std::isfinite(m.pointer()[k])) return false;
    return true;
}

// A null manager, or one of another class, fails the cast and the global values answer instead.
const GameRenderValues& renderValues(scene::CSceneManager* manager) {
    const auto* game = dynamic_cast<GameSceneManager*>(manager);
    return game ? game->getRenderValues() : GetGameRenderValues();
}

// Buffer number + 1 carried by a registration.
u32 bufferOf(void* data) { return static_cast<u32>(reinterpret_cast<uintptr_t>(data)) - 1; }

} // namespace

// With G = n . L, a point p becomes (G * p + L * (d - n . p)) / (G + d - n . p), the division
// being the one by w. Example: n = (0, 1, 0), d = 0, L = (0, 10, 0) and p = (1, 5, 0) give (10, 0,
// 0) with w = 5, so the shadow falls at (2, 0, 0), twice as far out as the point halfway up to the
// light.
core::matrix4 BuildShadowProjection(const vector3df& n, f32 d, const vector3df& L) {
    const f32 G = n.dotProduct(L);
    core::matrix4 m(core::matrix4::EM4CONST_NOTHING);
    f32* M = m.pointer();
    M[0] = G - L.X * n.X;
    M[1] = -n.X * L.Y;
    M[2] = -n.X * L.Z;
    // Elements 3, 7 and 11 make w depend on the position, which is what separates this from an
    // affine matrix.
    M[3] = -n.X;
    M[4] = -n.Y * L.X;
    M[5] = G - L.Y * n.Y;
    M[6] = -n.Y * L.Z;
    M[7] = -n.Y;
    M[8] = -n.Z * L.X;
    M[9] = -n.Z * L.Y;
    M[10] = G - L.Z * n.Z;
    M[11] = -n.Z;
    // The terms with d keep points of the plane in place: for n . p = d the result is G * p with w
    // = G.
    M[12] = L.X * d;
    M[13] = L.Y * d;
    M[14] = L.Z * d;
    M[15] = d + G;
    return m;
}

// The incoming height is ignored. A light with x = 10 and z = 5 is placed at 72 for a factor of
// 4.8 and at 45 for 3.0, so a smaller factor gives a lower light and longer shadows.
vector3df ShadowLight(const vector3df& light, f32 factor) {
    return vector3df(light.X, factor * std::fabs(light.X + light.Z), light.Z);
}

CarShadowCaster::CarShadowCaster(video::IVideoDriver* driver, scene::IMesh* mesh, scene::ISceneNode* owner,
                                 const vector3df& light, f32 factor)
    : m_owner(owner), m_light(ShadowLight(light, factor)) {
    if (driver) {
        // If the effect cannot be loaded, m_shadowMaterial stays null and render draws nothing.
        collada::CColladaDatabase database(kEffectFile);
        const boost::intrusive_ptr<video::CMaterialRenderer> renderer =
            database.isValid() ? database.constructEffect(driver, kEffectName) : nullptr;
        if (renderer) m_shadowMaterial = video::CMaterial::allocate(renderer, kEffectName);
    }
    const u32 count = mesh ? mesh->getMeshBufferCount() : 0;
    // Each buffer's material and attribute map are remembered here, before the first swap, because
    // render restores from these copies. A material put on the mesh later would be replaced by the
    // remembered one after a draw.
    m_ownMaterials.resize(count);
    m_ownMaps.resize(count);
    for (u32 i = 0; i < count; ++i) {
        m_ownMaterials[i] = mesh->getMaterial(i);
        m_ownMaps[i] = mesh->getMaterialVertexAttributeMap(i);
    }
}

// The corner order decides which way the plane's normal points. Swapping the last two corners
// turns it round and flips the sign of the whole projection matrix, w included.
void CarShadowCaster::setGroundTriangle(f32 x0, f32 y0, f32 z0, f32 x1, f32 y1, f32 z1, f32 x2, f32 y2, f32 z2) {
    m_triangle[0].set(x0, y0, z0);
    m_triangle[1].set(x1, y1, z1);
    m_triangle[2].set(x2, y2, z2);
    m_triangleIsNew = true;
}

// Works in two steps: find the ground plane and the mesh's placement in the world, then combine
// the projection onto that plane with the placement.
void CarShadowCaster::updateShadowTransform(scene::ISceneNode& node) {
    vector3df n;
    f32 d = 0.f;
    core::matrix4 placement;
    const bool fromTriangle = m_triangleIsNew;
    if (fromTriangle) {
        // For corners (0, 0, 0), (1, 0, 0) and (0, 0, 1) this order of the cross product gives (0,
        // 1, 0), an upward normal. Any corner would do for d, as all three lie in the plane.
        n = normalised((m_triangle[2] - m_triangle[0]).crossProduct(m_triangle[1] - m_triangle[0]));
        d = n.dotProduct(m_triangle[0]);
        if (m_owner) placement = m_owner->getAbsoluteTransformation();
    } else {
        // Where the ray from the light through the player car reaches the car's settled level.
        core::matrix4 A = m_owner ? m_owner->getAbsoluteTransformation() : core::matrix4();
        PlayerCarGround car;
        if (const PlayerCarGroundHook& hook = GetPlayerCarGroundHook()) car = hook();
        // Without a player car the owner's own position stands in and the lift is 0, which makes t
        // equal 1 and leaves the placement where it was.
        if (!car.exists) {
            const vector3df t = A.getTranslation();
            car.x = t.X;
            car.y = t.Y;
            car.z = t.Z;
            car.wheelLift = 0.f;
        }
        const f32 h = car.wheelLift;
        // t stretches the ray from the light through the car until it reaches the height car.y -
        // h. With the light at (10, 30, 0), the car at the origin and h = 3, t is 33 / 30 = 1.1
        // and X is 10 - 10 * 1.1 = -1.
        const f32 t = (m_light.Y - car.y + h) / (m_light.Y - car.y);
        const f32 X = m_light.X + (car.x - m_light.X) * t;
        const f32 Z = m_light.Z + (car.z - m_light.Z) * t;
        const vector3df translation = A.getTranslation();
        // Mirrors the reached point about the car, so the placement moves towards the light as it
        // rises. In the example x becomes 0 - (-1) = 1 while the height grows by 3, a shift of (1,
        // 3, 0) along the line to the light at (10, 30, 0).
        A.setTranslation(vector3df(2.f * car.x - X, translation.Y + h, 2.f * car.z - Z));
        vector3df O(0.f, 0.f, 0.f);
        vector3df U(0.f, 1.f, 0.f);
        // Transforming the origin and a point one unit above it and subtracting them cancels the
        // translation, which leaves the placement's up direction as the normal. The shadow plane
        // therefore tilts with the car.
        A.transformVect(O);
        A.transformVect(U);
        n = normalised(U - O);
        d = O.dotProduct(U - O);
        placement = A;
        // The placement now holds a translation, so its identity mark must not be set.
        placement.setDefinitelyIdentityMatrix(false);
    }
    const core::matrix4 M = BuildShadowProjection(n, d, m_light);
    // The placement acts on the vertices first and the projection second; the other order would
    // flatten the mesh in its local space. An identity placement needs no product.
    core::matrix4 result(core::matrix4::EM4CONST_NOTHING);
    if (fromTriangle && placement.getDefinitelyIdentityMatrix())
        result = M;
    else
        result.setbyproduct_nocheck(M, placement);
    // A triangle serves one update, even when the result is rejected below. Without a new call to
    // setGroundTriangle the next update uses the car's level.
    if (fromTriangle) m_triangleIsNew = false;
    // A light level with the car (or a broken triangle) gives no usable projection.
    if (isFinite(result)) node.setAbsoluteTransformation(result);
}

// The number is sent plus 1, so buffer 0 travels as 1 and a null data pointer can mean that there
// is no buffer. Without a scene manager nothing is queued.
void CarShadowCaster::registerBuffer(scene::ISceneNode& node, u32 index,
                                     const boost::intrusive_ptr<video::CMaterial>& material) {
    if (scene::CSceneManager* manager = node.getSceneManager())
        manager->registerNodeForRendering(&node, material, reinterpret_cast<void*>(static_cast<uintptr_t>(index) + 1),
                                          kPass, nullptr, kLayer);
}

void CarShadowCaster::drawBuffer(scene::ISceneNode& node, scene::IMesh* mesh, void* data) {
    scene::CSceneManager* manager = node.getSceneManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    if (!mesh || !driver || !data) return;
    // The world matrix is the node's absolute transformation, so updateShadowTransform has to run
    // before this for the mesh to come out flattened.
    driver->setTransform(video::ETS_WORLD, node.getAbsoluteTransformation());
    const u32 index = bufferOf(data);
    const boost::intrusive_ptr<scene::IMeshBuffer> buffer = mesh->getMeshBuffer(index);
    if (!buffer) return;
    const boost::intrusive_ptr<video::CMaterial> material = mesh->getMaterial(index);
    if (!material) return;
    const boost::intrusive_ptr<video::CMaterialVertexAttributeMap> map = mesh->getMaterialVertexAttributeMap(index);
    // The material and its technique are read from the mesh at the time of the draw. That is why
    // render swaps the material and picks the technique before calling here.
    const u8 technique = material->getTechnique();
    driver->setMaterial(material, technique, map ? &map->get(technique, 0) : nullptr);
    driver->drawMeshBuffer(buffer->getVertexStreams(), buffer->getPrimitiveStream());
}

void CarShadowCaster::render(scene::ISceneNode& node, scene::IMesh* mesh, void* data, bool restore) {
    scene::CSceneManager* manager = node.getSceneManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    if (!mesh || !driver || !data) return;
    // The matrix is recomputed for each buffer drawn, and this happens even if the draw is then
    // given up for lack of a buffer or shadow material.
    updateShadowTransform(node);
    const u32 index = bufferOf(data);
    const boost::intrusive_ptr<scene::IMeshBuffer> buffer = mesh->getMeshBuffer(index);
    if (!buffer || !m_shadowMaterial) return;

    // Lend the buffer the shadow material, with a map of its renderer over the buffer's streams
    // (made on the buffer's first draw and kept).
    if (index >= m_shadowMaps.size()) m_shadowMaps.resize(index + 1);
    if (!m_shadowMaps[index] && buffer->getVertexStreams())
        m_shadowMaps[index] = video::createMaterialVertexAttributeMap(
            boost::intrusive_ptr<video::CMaterialRenderer>(m_shadowMaterial->getRenderer()), buffer->getVertexStreams());
    mesh->setMaterial(index, m_shadowMaterial, m_shadowMaps[index]);

    if (renderValues(manager).driverType != 0) {
        // Once per pixel: only where the stencil still holds its clear value.
        driver->setStencilFunc(video::ECMP_EQUAL);
        // A pixel passes while its stencil value is 127 and is then raised to 128, so a second
        // triangle over the same pixel fails the test. Without this, overlapping parts of the
        // flattened car would darken the road repeatedly.
        driver->setStencilRef(kStencilRef);
        driver->setStencilPassOp(video::ESO_INCREMENT);
        driver->setStencilTestEnable(true);
        drawBuffer(node, mesh, data);
        // Left on, the test would also apply to whatever is drawn next.
        driver->setStencilTestEnable(false);
    } else {
        // Coverage into alpha first, then the colour darkened by it.
        driver->setColorMask(false, false, false, true);
        m_shadowMaterial->setTechnique(0);
        drawBuffer(node, mesh, data);
        // Colour writes must be on again before the second draw, which would otherwise change
        // alpha alone. This also leaves the mask fully open for later draws.
        driver->setColorMask(true, true, true, true);
        m_shadowMaterial->setTechnique(1);
        drawBuffer(node, mesh, data);
    }

    // Without this the mesh would keep the shadow material, and other users of the same mesh would
    // be drawn with it. The index test covers a buffer that did not exist when the materials were
    // remembered.
    if (restore && index < m_ownMaterials.size()) mesh->setMaterial(index, m_ownMaterials[index], m_ownMaps[index]);
}

// The Collada variant --------------------------------------------------------------------------

CarProjectedShadowNode::CarProjectedShadowNode(video::IVideoDriver* driver, const boost::intrusive_ptr<scene::IMesh>& mesh,
                                               scene::ISceneNode* owner, const vector3df& light, scene::ISceneNode* parent,
                                               s32 id, const vector3df& position, const core::quaternion& rotation,
                                               const vector3df& scale)
    : collada::CMeshSceneNode(mesh, id, position, rotation, scale),
      m_caster(driver, mesh.get(), owner, light, kLightFactor) {
    if (parent) parent->addChild(this);
    // The node answers with its owner's boxes, which need not enclose the shadow on the ground, so
    // culling by them could drop a visible shadow.
    setAutomaticCulling(scene::EAC_OFF);
}

CarProjectedShadowNode::~CarProjectedShadowNode() = default;

// Buffers that are ready are queued. One that still needs preparation is prepared and left out
// this time, so its part of the shadow can appear from a later registration on.
bool CarProjectedShadowNode::onRegisterSceneNode() {
    scene::CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    if (!Mesh || !driver) return true;
    auto* colladaMesh = dynamic_cast<collada::CColladaMesh*>(Mesh.get());
    for (u32 i = 0; i < Mesh->getMeshBufferCount(); ++i) {
        if (!Mesh->getMeshBuffer(i)) continue;
        const boost::intrusive_ptr<video::CMaterial> material = Mesh->getMaterial(i);
        // A plain mesh's buffers are always ready to draw.
        const u32 state = colladaMesh ? colladaMesh->getBufferDrawState(0, driver, i) : collada::CColladaMesh::DrawReady;
        if (state == collada::CColladaMesh::DrawReady || state == 16)
            m_caster.registerBuffer(*this, i, material);
        else if (state == collada::CColladaMesh::DrawNeedsPreparation)
            colladaMesh->prepareBuffer(i, driver);
    }
    return true;
}

void CarProjectedShadowNode::render(void* renderData) {
    // Only the registered buffer is drawn: the engine's mesh draw would draw them all.
    m_caster.render(*this, Mesh.get(), renderData, true);
}

// The reference belongs to the owner, a plain pointer, so the owner must outlive this node. The
// mesh's own box serves when there is no owner.
const core::aabbox3df& CarProjectedShadowNode::getBoundingBox() const {
    return m_caster.getOwner() ? m_caster.getOwner()->getBoundingBox() : collada::CMeshSceneNode::getBoundingBox();
}

const core::aabbox3df& CarProjectedShadowNode::getTransformedBoundingBox() {
    return m_caster.getOwner() ? m_caster.getOwner()->getTransformedBoundingBox()
                               : collada::CMeshSceneNode::getTransformedBoundingBox();
}

// The body variant ------------------------------------------------------------------------------

CarBodyProjectedShadowNode::CarBodyProjectedShadowNode(video::IVideoDriver* driver,
                                                       const boost::intrusive_ptr<scene::IMesh>& mesh,
                                                       scene::ISceneNode* owner, const vector3df& light, s32 id,
                                                       const vector3df& position, const core::quaternion& rotation,
                                                       const vector3df& scale)
    : scene::CMeshSceneNode(mesh, id, position, rotation, scale),
      m_caster(driver, mesh.get(), owner, light, kLightFactor) {
    // Culling is off for the same reason as in the other node: the boxes describe the car and not
    // its shadow.
    setAutomaticCulling(scene::EAC_OFF);
}

CarBodyProjectedShadowNode::~CarBodyProjectedShadowNode() = default;

// All buffers are queued without asking for a draw state; a missing one is passed over when its
// entry is drawn.
bool CarBodyProjectedShadowNode::onRegisterSceneNode() {
    if (!Mesh) return true;
    for (u32 i = 0; i < Mesh->getMeshBufferCount(); ++i) m_caster.registerBuffer(*this, i, Mesh->getMaterial(i));
    return true;
}

// The original material has to come back after each entry, since the next registration reads the
// materials from this same mesh.
void CarBodyProjectedShadowNode::render(void* renderData) {
    m_caster.render(*this, Mesh.get(), renderData, true);
}

const core::aabbox3df& CarBodyProjectedShadowNode::getBoundingBox() const {
    return m_caster.getOwner() ? m_caster.getOwner()->getBoundingBox() : scene::CMeshSceneNode::getBoundingBox();
}

const core::aabbox3df& CarBodyProjectedShadowNode::getTransformedBoundingBox() {
    return m_caster.getOwner() ? m_caster.getOwner()->getTransformedBoundingBox()
                               : scene::CMeshSceneNode::getTransformedBoundingBox();
}
