#include "NeonShadowNode.h"

#include "GameSceneManager.h"

#include "collada/CColladaDatabase.h"
#include "video/CMaterialRenderer.h"
#include "video/CTextureManager.h"
#include "video/IVideoDriver.h"
#include "zorvikCleanup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace zorvik;
using core::vector3df;

const u16 NeonShadowNode::kIndexTable[kIndices] = {0, 1, 2, 1, 3, 2,  4, 8, 0, 8, 1, 0,  8, 5, 1,  1, 5, 9,  1, 9, 3,
                                                   3, 9, 7, 6, 2, 10, 2, 3, 10, 3, 7, 10, 4, 0, 11, 0, 2, 11, 2, 6, 11};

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

void keepTexture(const boost::intrusive_ptr<video::ITexture>& texture) {
    static const bool registered = (registerCleanupCallback(releaseKeptTexture), true);
    (void)registered;
    keptTextureSlot() = texture;
}

// Clamps a moved coordinate by the side of its base: midpoints stay within the inner window,
// the others between the inner and the outer limit on their own side.
float clampLean(float base, float moved, float inner, float outer) {
    if (std::fabs(base) <= 0.000001f) return std::clamp(moved, -inner, inner);
    if (base > 0.f) return std::clamp(moved, inner, outer);
    return std::clamp(moved, -outer, -inner);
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
    m_streams->setVertexCount(kVertices);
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
        if (model >= 11) keepTexture(texture);
        m_material->setParameter(sampler, 0, texture);
    }
}

NeonShadowNode::~NeonShadowNode() {
    m_material = nullptr;
    m_indexBuffer = nullptr;
    m_streams = nullptr;
    m_vertexBuffer = nullptr;
}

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
    for (u32 i = 4; i < kVertices; ++i) {
        float* v = data + i * 5;
        v[0] = clampLean(m_base[i].X, m_base[i].X + m_offsetX, m_innerX, m_outerX);
        v[2] = clampLean(m_base[i].Z, m_base[i].Z + m_offsetZ, m_innerZ, m_outerZ);
    }
    m_vertexBuffer->unmap();
}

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

void NeonShadowNode::render(void*) {
    scene::CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    if (!driver || !m_streams) return;
    updateAbsolutePosition();
    driver->setTransform(video::ETS_WORLD, getAbsoluteTransformation());
    driver->setMaterial(m_material, m_material ? m_material->getTechnique() : video::IVideoDriver::NoTechnique, nullptr);
    drawMeshBufferAndRelease(driver, m_streams,
                             video::SPrimitiveStream(m_indexBuffer, 0, kIndices, 0, kVertices, video::EIT_16BIT,
                                                     video::EPT_TRIANGLES),
                             nullptr);
}
