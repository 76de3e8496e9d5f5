/*
 * Builds a flat textured patch for a car's ground and leans its outer ring away from the sun. The
 * constructor lays out twelve base vertices and four core vertices, uploads them and sets up the
 * material; update then rewrites the ring in the vertex buffer from the fixed base positions, so
 * repeated calls do not add up. setInnerCover tests a car mesh with coverableCore and shrinks the
 * core vertices to the hidden share. render asks drawsCore about the current viewport and picks
 * the whole or the covered index buffer.
 */
#include "NeonShadowNode.h"

#include "GameSceneManager.h"
#include "TintedMeshSceneNode.h"

#include "collada/CColladaDatabase.h"
#include "scene/CTriangleSelector.h"
#include "video/CMaterialRenderer.h"
#include "video/CTextureManager.h"
#include "video/IVideoDriver.h"
#include "zorvikCleanup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace zorvik;
using core::vector3df;

// Vertices 0 to 3 are the inner corners, 4 to 7 the outer corners and 8 to 11 the midpoints of the
// outer sides. Two triangles fill the inner part, then three join each of its sides to the ring. A
// change to the ring belongs in kCoveredIndexTable too, which repeats those twelve triangles.
const u16 NeonShadowNode::kIndexTable[kIndices] = {0, 1, 2, 1, 3, 2,  4, 8, 0, 8, 1, 0,  8, 5, 1,  1, 5, 9,  1, 9, 3,
                                                   3, 9, 7, 6, 2, 10, 2, 3, 10, 3, 7, 10, 4, 0, 11, 0, 2, 11, 2, 6, 11};

// The ring (the table after the inner part), then the frame between the inner part (0 to 3) and
// the core (12 to 15).
const u16 NeonShadowNode::kCoveredIndexTable[kCoveredIndices] = {
    4, 8, 0, 8, 1, 0,  8, 5, 1,  1, 5, 9,  1, 9, 3, 3, 9, 7, 6, 2, 10, 2, 3, 10, 3, 7, 10, 4, 0, 11, 0, 2, 11, 2, 6, 11,
    0, 1, 13, 0, 13, 12, 1, 3, 15, 1, 15, 13, 3, 2, 14, 3, 14, 15, 2, 0, 12, 2, 12, 14};

// The outer corners take the corners of the texture, the inner ones a rectangle in its middle,
// with V growing towards negative Z. update moves positions but not these coordinates, so the
// texture stretches where the ring leans out.
const float NeonShadowNode::kTexCoords[kVertices][2] = {
    {0.316886f, 0.238219f}, {0.684154f, 0.238219f}, {0.316886f, 0.764911f}, {0.684154f, 0.764911f},
    {0.f, 0.f},             {1.f, 0.f},             {0.f, 1.f},             {1.f, 1.f},
    {0.5f, 0.f},            {1.f, 0.5f},            {0.5f, 1.f},            {0.f, 0.5f}};

namespace {

boost::intrusive_ptr<video::ITexture>& keptTextureSlot() {
    static boost::intrusive_ptr<video::ITexture> slot;
    return slot;
}

// The kept texture goes when the last engine device stops.
void releaseKeptTexture(bool start) {
    if (!start) keptTextureSlot() = nullptr;
}

// The static's initialiser registers the release callback on the first call only; later patches
// replace the texture without adding another callback.
void keepTexture(const boost::intrusive_ptr<video::ITexture>& texture) {
    static const bool registered = (registerCleanupCallback(releaseKeptTexture), true);
    (void)registered;
    keptTextureSlot() = texture;
}

// Clamps a moved coordinate by the side of its base: midpoints stay within the inner window,
// the others between the inner and the outer limit on their own side.
float clampLean(float base, float moved, float inner, float outer) {
    if (std::fabs(base) <= 0.000001f) return std::clamp(moved, -inner, inner);
    // A corner comes no closer than the inner limit and cannot change sides. With a width of 200
    // the base is 150 and the limits are 160 and 800: offsets of 0 and -30 both give 160, and 30
    // gives 180.
    if (base > 0.f) return std::clamp(moved, inner, outer);
    return std::clamp(moved, -outer, -inner);
}

// Whether (x, z) lies in the triangle's shadow on the xz plane (its edges included).
bool insideXZ(const core::triangle3df& t, float x, float z) {
    // The cross product on the xz plane tells on which side of the edge from a to b the point
    // lies. Three equal signs mean inside, and either sign is accepted, so the triangle's winding
    // does not matter.
    auto side = [&](const vector3df& a, const vector3df& b) { return (b.X - a.X) * (z - a.Z) - (b.Z - a.Z) * (x - a.X); };
    const float d0 = side(t.pointA, t.pointB), d1 = side(t.pointB, t.pointC), d2 = side(t.pointC, t.pointA);
    const float eps = 1e-4f;
    return (d0 >= -eps && d1 >= -eps && d2 >= -eps) || (d0 <= eps && d1 <= eps && d2 <= eps);
}

} // namespace

const boost::intrusive_ptr<video::ITexture>& NeonShadowNode::getKeptTexture() { return keptTextureSlot(); }

NeonShadowNode::NeonShadowNode(video::IVideoDriver* driver, float width, float length)
    : ISceneNode(-1, vector3df(0.f, 0.f, 0.f), core::quaternion(), vector3df(1.f, 1.f, 1.f)), m_width(width),
      m_length(length), m_outerWidth(width + 100.f), m_outerLength(length + 80.f), m_innerX(width * 0.5f + 60.f),
      m_innerZ(length * 0.5f + 60.f), m_outerX((width * 0.5f + 60.f) * 5.f), m_outerZ((length * 0.5f + 60.f) * 4.f) {
    setVisible(true);
    setAutomaticCulling(scene::EAC_OFF);

    const float a = width * 0.5f, b = length * 0.5f, A = m_outerWidth * 0.5f, B = m_outerLength * 0.5f;
    const float xz[kVertices][2] = {{-a, b}, {a, b},  {-a, -b}, {a, -b}, {-A, B}, {A, B},
                                    {-A, -B}, {A, -B}, {0.f, B}, {A, 0.f}, {0.f, -B}, {-A, 0.f}};
    for (u32 i = 0; i < kVertices; ++i) {
        m_base[i].set(xz[i][0], kHeight, xz[i][1]);
        float* v = m_vertexData + i * 5;
        v[0] = xz[i][0];
        v[1] = kHeight;
        v[2] = xz[i][1];
        v[3] = kTexCoords[i][0];
        v[4] = kTexCoords[i][1];
        m_box.addInternalPoint(m_base[i]);
    }
    // The core starts as the inner part; setInnerCover draws it in.
    std::memcpy(m_vertexData + kVertices * 5, m_vertexData, kCoreVertices * 5 * sizeof(float));
    // Without a driver the base positions, limits and box are still there for the getters, but
    // there are no streams and render returns early.
    if (!driver) return;

    const u32 mask =
        video::getVertexAttributeMask(video::EVA_POSITION) | video::getVertexAttributeMask(video::EVA_TEXCOORD0);
    m_streams = video::CVertexStreams::allocate(mask);
    void* vertices = video::IBuffer::allocateClientData(sizeof m_vertexData);
    std::memcpy(vertices, m_vertexData, sizeof m_vertexData);
    driver->createBuffer(m_vertexBuffer, video::EBT_VERTEX, video::EBU_DYNAMIC, sizeof m_vertexData, vertices, true);
    if (m_vertexBuffer) {
        const video::SVertexStreamDescription s[2] = {{m_vertexBuffer.get(), 0, video::EVAVT_FLOAT, 3, kVertexBytes},
                                                      {m_vertexBuffer.get(), 12, video::EVAVT_FLOAT, 2, kVertexBytes}};
        m_streams->setStreams(s, mask, false);
    }
    m_streams->setVertexCount(kVertices + kCoreVertices);
    void* indices = video::IBuffer::allocateClientData(sizeof kIndexTable);
    std::memcpy(indices, kIndexTable, sizeof kIndexTable);
    driver->createBuffer(m_indexBuffer, video::EBT_INDEX, video::EBU_STATIC, sizeof kIndexTable, indices, true);

    collada::CColladaDatabase database(kEffectFile);
    const boost::intrusive_ptr<video::CMaterialRenderer> renderer =
        database.isValid() ? database.constructEffect(driver, kEffectName) : nullptr;
    if (!renderer) return;
    m_material = video::CMaterial::allocate(renderer, kEffectName);
    const u16 colour = renderer->getParameterID("neonColor");
    if (colour != 0xffff) m_material->setParameter(colour, 0, video::SColor(0, 0, 255, 255));
    const u16 sampler = renderer->getParameterID("DiffSampler");
    if (sampler != 0xffff) {
        video::CTextureManager* textures = driver->getTextureManager();
        const boost::intrusive_ptr<video::ITexture> texture = textures ? textures->getTexture(kTextureName) : nullptr;
        const auto* game = dynamic_cast<GameSceneManager*>(GetGameSceneManager());
        const int32_t model = game ? game->getRenderValues().detailModel : GetGameRenderValues().detailModel;
        // From detail model 11 on, the static slot holds its own reference, so destroying this
        // node does not release the texture.
        if (model >= 11) keepTexture(texture);
        m_material->setParameter(sampler, 0, texture);
    }
}

NeonShadowNode::~NeonShadowNode() {
    m_material = nullptr;
    m_innerCover = nullptr;
    m_coveredIndexBuffer = nullptr;
    m_indexBuffer = nullptr;
    m_streams = nullptr;
    m_vertexBuffer = nullptr;
}

// Scales the sun's horizontal part in the car's frame by k, which is negative and so points away
// from the sun. A sun at (100, 80, 50) gives k = -20 / 100 = -0.2 and offsets of -30 in X and -20
// in Z. A lower sun brings k nearer to -1 and lengthens the lean.
void NeonShadowNode::update(scene::ISceneNode* car, const vector3df& sun) {
    core::matrix4 M = car ? car->getAbsoluteTransformation() : core::matrix4();
    if (!M.getDefinitelyIdentityMatrix()) {
        core::matrix4 inverse;
        if (M.getInverse(inverse)) M = inverse;
    }
    vector3df P = sun;
    M.transformVect(P);
    P.Y = std::fabs(P.Y);
    const float k = -20.f / (20.f + P.Y);
    m_offsetX = P.X * k * 1.5f;
    m_offsetZ = P.Z * k * 2.f;

    if (!m_vertexBuffer) return;
    auto* data = static_cast<float*>(m_vertexBuffer->map(video::EBMA_WRITE));
    if (!data) return;
    // Starts at 4 because the inner corners stay put, and stops before the core, which belongs to
    // setInnerCover. Heights and texture coordinates are not rewritten, so the mapping has to
    // preserve them.
    for (u32 i = 4; i < kVertices; ++i) {
        float* v = data + i * 5;
        v[0] = clampLean(m_base[i].X, m_base[i].X + m_offsetX, m_innerX, m_outerX);
        v[2] = clampLean(m_base[i].Z, m_base[i].Z + m_offsetZ, m_innerZ, m_outerZ);
    }
    m_vertexBuffer->unmap();
}

// Reads the buffer because update writes the leaned ring there and leaves m_vertexData at the
// base. An index past the twelve gives the origin; without a buffer, or when mapping fails, the
// base position is returned.
vector3df NeonShadowNode::getVertexPosition(u32 i) const {
    if (i >= kVertices) return vector3df(0.f, 0.f, 0.f);
    if (!m_vertexBuffer) return m_base[i];
    const auto* data = static_cast<const float*>(m_vertexBuffer->mapConst(video::EBMA_READ_CLIENT));
    if (!data) return m_base[i];
    const vector3df p(data[i * 5], data[i * 5 + 1], data[i * 5 + 2]);
    m_vertexBuffer->unmap();
    return p;
}

bool NeonShadowNode::onRegisterSceneNode() {
    if (!isVisible()) return false;
    if (scene::CSceneManager* manager = getSceneManager())
        manager->registerNodeForRendering(this, nullptr, nullptr, GameSceneManager::EGP_OVERLAY, nullptr, 0x7fffffff);
    return true;
}

// A condition that fails gives 0, and the patch is then drawn whole. The test sees the cover's
// mesh, materials and placement at this moment, so a cover that changes later has to go through
// setInnerCover again.
float NeonShadowNode::coverableCore(scene::ISceneNode* cover) const {
    auto* plane = dynamic_cast<CarMeshSceneNode*>(cover);
    const boost::intrusive_ptr<scene::IMesh> mesh = plane ? plane->getMesh() : nullptr;
    // The patch's vertices are in its parent's frame.
    const bool placed = getPosition() == vector3df(0.f, 0.f, 0.f) && getScale() == vector3df(1.f, 1.f, 1.f) &&
                        getRotation() == core::quaternion();
    // With a shared parent and no transform on the patch itself, the cover's relative
    // transformation alone brings its triangles into the patch's frame.
    if (!mesh || !placed || !getParent() || plane->getParent() != getParent()) return 0.f;
    for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i) {
        const boost::intrusive_ptr<video::CMaterial> material = mesh->getMaterial(i);
        video::CMaterialRenderer* renderer = material ? material->getRenderer() : nullptr;
        const video::SRenderPass* pass = renderer ? renderer->getPass(material->getTechnique(), 0) : nullptr;
        // A blended buffer would let the patch show through, so a single one rules the cover out,
        // as does a missing material or first pass.
        if (!pass || (pass->RenderState.Flags & video::SRenderState::BlendEnableBit)) return 0.f;
    }
    core::array<core::triangle3df> triangles;
    scene::extractMeshTriangles(mesh, triangles);
    if (triangles.empty()) return 0.f;
    // The cover's triangles in the patch's frame (the parent's).
    const core::matrix4 place = plane->getRelativeTransformation();
    for (core::triangle3df& t : triangles)
        for (vector3df* p : {&t.pointA, &t.pointB, &t.pointC}) {
            place.transformVect(*p);
            // The negated range, 0.01 to 2.01, also refuses a NaN height.
            if (!(p->Y >= kHeight && p->Y <= kHeight + kCoverLift)) return 0.f;
        }
    // The core grown by the margin, sampled on a grid: every sample under a triangle.
    const auto covered = [&](float share) {
        // Eight steps make 9 x 9 points. With a half width of 100 and a share of 0.8 they reach
        // from -100 to 100, as 100 x 0.8 x 1.25 = 100.
        constexpr int kSteps = 8;
        const float a = std::fabs(m_base[0].X) * share * (1.f + kCoverMargin);
        const float b = std::fabs(m_base[0].Z) * share * (1.f + kCoverMargin);
        for (int i = 0; i <= kSteps; ++i)
            for (int k = 0; k <= kSteps; ++k) {
                const float x = -a + 2.f * a * static_cast<float>(i) / kSteps;
                const float z = -b + 2.f * b * static_cast<float>(k) / kSteps;
                bool under = false;
                for (const core::triangle3df& t : triangles) under = under || insideXZ(t, x, z);
                if (!under) return false;
            }
        return true;
    };
    for (int step = 19; step >= 6; --step)
        if (covered(0.05f * static_cast<float>(step))) return 0.05f * static_cast<float>(step);
    return 0.f;
}

// The old cover is dropped before a step can fail, so a false answer leaves the patch drawn whole.
bool NeonShadowNode::setInnerCover(scene::ISceneNode* cover) {
    const float share = coverableCore(cover);
    m_innerCover = nullptr;
    m_coreScale = 0.f;
    if (!(share > 0.f)) return false;
    // Each core corner between the inner part's centre and its corner: the texture coordinates
    // are affine over the inner part, so the core and the frame show it as the inner part did.
    float centre[5] = {};
    for (u32 k = 0; k < kCoreVertices; ++k)
        for (u32 c = 0; c < 5; ++c) centre[c] += m_vertexData[k * 5 + c] / static_cast<float>(kCoreVertices);
    // With a half width of 100 and a share of 0.8, core corner 0 moves from X -100 to -80 and its
    // U from 0.3169 to 0.3536, towards the centre's 0.5005.
    for (u32 k = 0; k < kCoreVertices; ++k)
        for (u32 c = 0; c < 5; ++c)
            m_vertexData[(kVertices + k) * 5 + c] = centre[c] + (m_vertexData[k * 5 + c] - centre[c]) * share;
    if (m_vertexBuffer) {
        auto* data = static_cast<float*>(m_vertexBuffer->map(video::EBMA_WRITE));
        if (!data) return false;
        // Copies the four core vertices alone: the buffer's ring holds the leaned positions from
        // update, which m_vertexData does not have.
        std::memcpy(data + kVertices * 5, m_vertexData + kVertices * 5, kCoreVertices * 5 * sizeof(float));
        m_vertexBuffer->unmap();
    }
    // The covered indices do not depend on the share, so the buffer is made once and kept for
    // later covers. If it cannot be made, the cover is still taken but drawsCore goes on answering
    // true.
    if (!m_coveredIndexBuffer) {
        scene::CSceneManager* manager = getSceneManager();
        video::IVideoDriver* driver = manager ? manager->Driver : nullptr;
        if (driver) {
            void* indices = video::IBuffer::allocateClientData(sizeof kCoveredIndexTable);
            std::memcpy(indices, kCoveredIndexTable, sizeof kCoveredIndexTable);
            driver->createBuffer(m_coveredIndexBuffer, video::EBT_INDEX, video::EBU_STATIC, sizeof kCoveredIndexTable,
                                 indices, true);
        }
    }
    m_innerCover = cover;
    m_coreScale = share;
    return true;
}

vector3df NeonShadowNode::getCorePosition(u32 k) const {
    if (k >= kCoreVertices) return vector3df(0.f, 0.f, 0.f);
    const float* v = m_vertexData + (kVertices + k) * 5;
    return vector3df(v[0], v[1], v[2]);
}

// Doubtful cases answer true, since drawing the whole patch costs fragments but leaves no hole.
// The car list of the current viewport has to be filled before render asks, and the answer can
// differ between viewports.
bool NeonShadowNode::drawsCore() const {
    if (!m_innerCover || !m_coveredIndexBuffer) return true;
    auto* manager = dynamic_cast<GameSceneManager*>(getSceneManager());
    if (!manager) return true;
    for (const auto& entry : manager->getLists(manager->getCurrentViewport()).Car)
        if (entry.Node == m_innerCover.get()) return false;
    return true;
}

void NeonShadowNode::render(void*) {
    scene::CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    if (!driver || !m_streams) return;
    updateAbsolutePosition();
    driver->setTransform(video::ETS_WORLD, getAbsoluteTransformation());
    driver->setMaterial(m_material, m_material ? m_material->getTechnique() : video::IVideoDriver::NoTechnique, nullptr);
    // The cover overwrites every pixel of the core later in the frame: drawn, it would only cost
    // fragments.
    const bool whole = drawsCore();
    // The whole patch takes 42 indices over 12 vertices, the covered one 60 (42 - 6 + 24) over 16.
    drawMeshBufferAndRelease(driver, m_streams,
                             video::SPrimitiveStream(whole ? m_indexBuffer : m_coveredIndexBuffer, 0,
                                                     whole ? kIndices : kCoveredIndices, 0,
                                                     whole ? kVertices : kVertices + kCoreVertices, video::EIT_16BIT,
                                                     video::EPT_TRIANGLES),
                             nullptr);
}
