/*
 * Draws a textured box around the active camera from one vertex buffer shared by the six faces,
 * with one material per face. The constructor builds materials and buffer, registration enters the
 * node in the sky pass, and render moves the box to the camera so the viewer stays at its centre.
 * In that path a face number selects both the material and the four vertices starting at 4 * face,
 * so the two tables must stay in step. An orthogonal camera instead gets one face, chosen by view
 * direction, drawn as a 2D image.
 */
#include "scene/CSkyBoxSceneNode.h"

#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "video/CMaterialRendererManager.h"
#include "video/IRenderTarget.h"
#include "video/IVideoDriver.h"

#include <cmath>
#include <cstring>

namespace zorvik::video {

// Gives each pass of each existing technique its own attribute map over the same streams, so that
// a draw can look its map up by technique and pass. The result is null when no table can be
// created.
boost::intrusive_ptr<CMaterialVertexAttributeMap> createMaterialVertexAttributeMap(
    const boost::intrusive_ptr<CMaterialRenderer>& renderer, const boost::intrusive_ptr<CVertexStreams>& streams) {
    boost::intrusive_ptr<CMaterialVertexAttributeMap> table = CMaterialVertexAttributeMap::create(renderer);
    if (!table) return nullptr;
    for (u8 t = 0; t < renderer->getTechniqueCount(); ++t) {
        const SMaterialTechnique* technique = renderer->getTechnique(t);
        if (!technique) continue;
        // Passing false stores the new map without adding a reference to it.
        for (u8 p = 0; p < technique->PassCount; ++p)
            table->set(t, p, boost::intrusive_ptr<CVertexAttributeMap>(new CVertexAttributeMap(streams.get()), false));
    }
    return table;
}

} // namespace zorvik::video

namespace zorvik::scene {

namespace {

// The field order is part of the buffer layout: the stream descriptions in the constructor place U
// at byte 0 and X at byte 8.
struct SSkyVertex {
    f32 U, V;
    f32 X, Y, Z;
};
static_assert(sizeof(SSkyVertex) == 20);

// Each row is one face, and its four vertices run round the edge, so a triangle fan covers the
// face with vertices 0, 1, 2 and 0, 2, 3.
constexpr SSkyVertex kSkyVertices[24] = {
    {1, 1, -10, -10, -10}, {0, 1, 10, -10, -10}, {0, 0, 10, 10, -10},  {1, 0, -10, 10, -10}, // z = -10
    {1, 1, 10, -10, -10},  {0, 1, 10, -10, 10},  {0, 0, 10, 10, 10},   {1, 0, 10, 10, -10},  // x = 10
    {1, 1, 10, -10, 10},   {0, 1, -10, -10, 10}, {0, 0, -10, 10, 10},  {1, 0, 10, 10, 10},   // z = 10
    {1, 1, -10, -10, 10},  {0, 1, -10, -10, -10}, {0, 0, -10, 10, -10}, {1, 0, -10, 10, 10}, // x = -10
    {0, 1, 10, 10, -10},   {0, 0, 10, 10, 10},   {1, 0, -10, 10, 10},  {1, 1, -10, 10, -10}, // y = 10
    {1, 0, 10, -10, -10},  {1, 1, -10, -10, -10}, {0, 1, -10, -10, 10}, {0, 0, 10, -10, 10}, // y = -10
};

// Clamping stops texture filtering at a face's border from blending in texels of the opposite
// border, which would show as seams along the box edges. Modes that already match are left
// untouched.
void clampToEdge(video::ITexture& texture) {
    if (texture.getWrapU() != video::ETC_CLAMP_TO_EDGE) texture.setWrapU(video::ETC_CLAMP_TO_EDGE);
    if (texture.getWrapV() != video::ETC_CLAMP_TO_EDGE) texture.setWrapV(video::ETC_CLAMP_TO_EDGE);
    if (texture.getWrapW() != video::ETC_CLAMP_TO_EDGE) texture.setWrapW(video::ETC_CLAMP_TO_EDGE);
}

} // namespace

CSkyBoxSceneNode::CSkyBoxSceneNode(video::IVideoDriver* driver, const boost::intrusive_ptr<video::ITexture>& top,
                                   const boost::intrusive_ptr<video::ITexture>& bottom,
                                   const boost::intrusive_ptr<video::ITexture>& right,
                                   const boost::intrusive_ptr<video::ITexture>& left,
                                   const boost::intrusive_ptr<video::ITexture>& front,
                                   const boost::intrusive_ptr<video::ITexture>& back, s32 id)
    : ISceneNode(id, core::vector3df(0.f, 0.f, 0.f), core::quaternion(), core::vector3df(1.f, 1.f, 1.f)) {
    // The box is drawn around the camera wherever the node itself stands, so culling by the node's
    // own place could wrongly drop it.
    setAutomaticCulling(EAC_OFF);
    video::CMaterialRendererManager* renderers = driver ? driver->getMaterialRendererManager() : nullptr;
    // Without a driver or renderer manager the node is left with no materials, and render then
    // finds no texture for any face and draws nothing.
    if (!renderers) return;

    const boost::intrusive_ptr<video::CMaterialRenderer> renderer =
        renderers->getMaterialRenderer(renderers->getBuiltInMaterialRendererID(FaceRenderer));
    // 0xFFFF marks a missing colour parameter; the loop below then leaves the colour alone.
    u16 colorParameter = 0xFFFF;
    if (renderer) {
        TextureParameter = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE, 0);
        colorParameter = renderer->getParameterIDBySemantic(video::ESPT_DIFFUSE_COLOR, 0);
    }

    // This order fixes the face numbers: 0 front, 1 right, 2 back, 3 left, 4 top, 5 bottom.
    const boost::intrusive_ptr<video::ITexture>* textures[6] = {&front, &right, &back, &left, &top, &bottom};
    for (u32 i = 0; i < 6; ++i) {
        Materials[i] = renderers->createBuiltInMaterial(FaceRenderer);
        const boost::intrusive_ptr<video::ITexture>& texture = *textures[i];
        // A face without a texture keeps its bare material, and render skips it. The clone method
        // depends on null textures being accepted here.
        if (!texture || !Materials[i]) continue;
        clampToEdge(*texture);
        Materials[i]->setParameter(TextureParameter, 0, texture);
        if (colorParameter != 0xFFFF) Materials[i]->setParameter(colorParameter, 0, video::SColor(255, 255, 255, 255));
    }

    Streams = video::CVertexStreams::allocateWithCount(1, 0);
    // The block has to come from allocateClientData, because freeClientData releases it below when
    // no buffer is created.
    void* data = video::IBuffer::allocateClientData(sizeof(kSkyVertices));
    std::memcpy(data, kSkyVertices, sizeof(kSkyVertices));
    boost::intrusive_ptr<video::IBuffer> buffer;
    driver->createBuffer(buffer, video::EBT_VERTEX, video::EBU_STATIC, sizeof(kSkyVertices), data, true);
    if (!buffer) {
        video::IBuffer::freeClientData(data);
        return;
    }
    if (Streams) {
        video::SVertexStreamDescription streams[2];
        // Both streams read the same interleaved buffer in steps of 20 bytes: positions begin 8
        // bytes in, after the two texture coordinates, which begin at 0.
        streams[0] = {buffer.get(), 8, video::EVAVT_FLOAT, 3, sizeof(SSkyVertex)};
        streams[1] = {buffer.get(), 0, video::EVAVT_FLOAT, 2, sizeof(SSkyVertex)};
        Streams->setStreams(streams, Streams->getAttributeMask(), false);
        Streams->setVertexCount(24);
    }
    AttributeMap = video::createMaterialVertexAttributeMap(renderer, Streams);
}

CSkyBoxSceneNode::~CSkyBoxSceneNode() = default;

// The node registers with a null material because its faces use different ones; render sets each
// of them itself.
bool CSkyBoxSceneNode::onRegisterSceneNode() {
    if (CSceneManager* manager = getSceneManager()) {
        static const boost::intrusive_ptr<video::CMaterial> noMaterial;
        manager->registerNodeForRendering(this, noMaterial, nullptr, ENP_SKY, nullptr, NodeRenderingLayer);
    }
    return true;
}

// Picks the axis with the largest absolute component and then its sign; ties go to X first, then
// Y. For example (0.5, -0.8, 0.1) gives 5. A zero vector, which render passes when the camera's
// target equals its position, gives 2.
u32 CSkyBoxSceneNode::getOrthogonalFace(const core::vector3df& direction) {
    const f32 ax = std::fabs(direction.X), ay = std::fabs(direction.Y), az = std::fabs(direction.Z);
    if (ax >= ay && ax >= az) return direction.X > 0.f ? 0 : 2;
    if (ay >= az) return direction.Y > 0.f ? 4 : 5;
    return direction.Z > 0.f ? 1 : 3;
}

void CSkyBoxSceneNode::render(void*) {
    CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    ICameraSceneNode* camera = manager ? manager->getActiveCamera() : nullptr;
    if (!camera || !driver) return;

    const auto faceTexture = [&](u32 face) {
        boost::intrusive_ptr<video::ITexture> texture;
        if (Materials[face]) Materials[face]->getParameter(TextureParameter, 0, texture);
        return texture;
    };

    if (camera->isOrthogonal()) {
        core::vector3df d = camera->getTarget() - camera->getAbsolutePosition();
        // A zero vector has no direction to normalise, so it is passed on as it is.
        if (d.X != 0.f || d.Y != 0.f || d.Z != 0.f) d.normalize();
        const u32 face = getOrthogonalFace(d);
        const boost::intrusive_ptr<video::ITexture> texture = faceTexture(face);
        video::IRenderTarget* target = driver->getCurrentRenderTarget();
        if (!texture || !target) return;
        const core::dimension2di& size = target->getSize();
        // The rectangle is in pixels: the image is drawn in the driver's 2D mode.
        const bool in2D = driver->begin2D();
        driver->setMaterial(Materials[face], Materials[face]->getTechnique(), nullptr);
        driver->draw2DImage(core::recti(-1, 0, size.Width - 1, size.Height),
                            core::recti(0, 0, static_cast<s32>(texture->getWidth()),
                                        static_cast<s32>(texture->getHeight())),
                            nullptr, nullptr);
        if (in2D) driver->end2D();
        return;
    }

    // The node's rotation and scale are kept and only the translation is replaced, so the box can
    // be turned but cannot be approached.
    core::matrix4 world = AbsoluteTransformation;
    world.setTranslation(camera->getAbsolutePosition());
    driver->setTransform(video::ETS_WORLD, world);
    for (u32 face = 0; face < 6; ++face) {
        // This test also guards the next lines: a texture can only come from an existing material.
        if (!faceTexture(face)) continue;
        const u8 technique = Materials[face]->getTechnique();
        driver->setMaterial(Materials[face], technique, AttributeMap ? &AttributeMap->get(technique, 0) : nullptr);
        // The fan uses no index buffer, just a vertex range with an exclusive end: face 2 draws
        // vertices 8 to 11.
        driver->drawMeshBuffer(Streams, video::SPrimitiveStream(nullptr, 0, 4, 4 * face, 4 * face + 4,
                                                                video::EIT_NONE, video::EPT_TRIANGLE_FAN));
    }
}

boost::intrusive_ptr<video::CMaterial> CSkyBoxSceneNode::getMaterial(u32 index) {
    return index < 6 ? Materials[index] : nullptr;
}

// The copy is built with null textures and then takes over this node's material pointers. Both
// nodes therefore share the materials, and a parameter changed through one shows in the other.
CSkyBoxSceneNode* CSkyBoxSceneNode::clone(ISceneNode*, CSceneManager* newManager) {
    CSceneManager* manager = newManager ? newManager : getSceneManager();
    video::IVideoDriver* driver = manager ? manager->Driver : nullptr;
    CSkyBoxSceneNode* copy = new CSkyBoxSceneNode(driver, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ID);
    copy->cloneMembers(this);
    for (u32 i = 0; i < 6; ++i) copy->Materials[i] = Materials[i];
    return copy;
}

} // namespace zorvik::scene
