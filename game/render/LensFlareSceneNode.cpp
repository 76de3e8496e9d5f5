/*
 * Draws a sun flare as quads strung along the line from the sun to the view axis, and turns a
 * bloom effect's streaks with the sun. The constructor fixes the texture coordinates, the indices
 * and, given a driver, the material and streams. Registration files the node in the flare pass;
 * render then recomputes positions and colours from the active camera, draws, and updates the
 * effect. The vertices live in a member array that the vertex buffer is created over, so the quads
 * have to be filled before the draw.
 */
#include "LensFlareSceneNode.h"

#include "GameSceneManager.h"
#include "PostEffectManager.h"

#include "collada/CColladaDatabase.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IBillboardSceneNode.h"
#include "video/CMaterialRenderer.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace zorvik;
using core::vector3df;

namespace {

// The atlas cells' coordinates in vertex order 0 to 3.
constexpr float kCells[4][4][2] = {
    {{0.5f, 0.f}, {0.5f, 0.5f}, {0.f, 0.5f}, {0.f, 0.f}},
    {{1.f, 0.f}, {1.f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.f}},
    {{1.f, 0.5f}, {1.f, 1.f}, {0.5f, 1.f}, {0.5f, 0.5f}},
    {{0.5f, 0.5f}, {0.5f, 1.f}, {0.f, 1.f}, {0.f, 0.5f}},
};

namespace lens_flare {

// A zero vector comes back unchanged, which avoids dividing by zero.
vector3df normalised(vector3df v) {
    const float length = v.getLength();
    if (length > 0.f) v /= length;
    return v;
}

} // namespace lens_flare

} // namespace

// The first number is the place on the line from the sun (0) to the view axis (1), so 1.5 lies
// beyond the axis. Order matters: the first entry is the one still drawn when the sun is outside
// the view cone.
const LensFlareSceneNode::SElement LensFlareSceneNode::kElements[kQuads] = {
    {0.f, 0.8f, 0, 153, 153, 204, 255},     {0.f, 0.85f, 1, 153, 153, 204, 255},
    {0.f, 0.225f, 2, 204, 204, 255, 128},   {0.4775f, 0.18f, 2, 230, 128, 102, 26},
    {1.5f, 0.375f, 2, 186, 128, 237, 209},  {0.15f, 0.2f, 3, 153, 128, 204, 128},
    {0.8f, 0.12f, 3, 128, 128, 179, 128},
};

LensFlareSceneNode::LensFlareSceneNode(video::IVideoDriver* driver, const boost::intrusive_ptr<video::ITexture>& texture,
                                       const vector3df& sunPosition)
    : ISceneNode(-1, vector3df(0.f, 0.f, 0.f), core::quaternion(), vector3df(1.f, 1.f, 1.f)),
      m_box(vector3df(-1.f, -1.f, -1.f), vector3df(1.f, 1.f, 1.f)), m_sun(sunPosition) {
    // The box spans -1 to 1 while the quads are laid out around the sun in world space, so culling
    // by the box could hide a visible flare.
    setAutomaticCulling(scene::EAC_OFF);
    std::memset(m_vertices, 0, sizeof m_vertices);
    for (u32 q = 0; q < kQuads; ++q) {
        for (u32 k = 0; k < 4; ++k) {
            // Texture coordinates are written just here; SetFlareQuad fills the other fields and
            // leaves them alone.
            m_vertices[q * 4 + k].U = kCells[kElements[q].Cell][k][0];
            m_vertices[q * 4 + k].V = kCells[kElements[q].Cell][k][1];
        }
        // Two triangles sharing the diagonal from corner 0 to corner 2: quad 1 gets 4, 5, 6 and 4,
        // 6, 7.
        const u16 b = static_cast<u16>(q * 4);
        const u16 quad[6] = {b, static_cast<u16>(b + 1), static_cast<u16>(b + 2),
                             b, static_cast<u16>(b + 2), static_cast<u16>(b + 3)};
        std::memcpy(m_indices + q * 6, quad, sizeof quad);
    }

    // The material, its first texture parameter holding the flare texture.
    if (driver) {
        collada::CColladaDatabase database("CustomEffects.bdae");
        boost::intrusive_ptr<video::CMaterialRenderer> renderer;
        if (database.isValid() && database.getEffect("Lens Flare Effect"))
            renderer = database.constructEffect(driver, "Lens Flare Effect");
        // Without the database or the effect the material stays null; render then skips its draw
        // but still updates the bloom effect.
        if (renderer) m_material = video::CMaterial::allocate(renderer, "Lens Flare Effect");
        if (m_material && texture) {
            const u16 id = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE);
            // 0xffff means the effect has no texture parameter, and the material is used without
            // the flare texture.
            if (id != 0xffff) m_material->setParameter(id, 0, texture);
        }

        const u32 bytes = sizeof m_indices;
        void* data = video::IBuffer::allocateClientData(bytes);
        std::memcpy(data, m_indices, bytes);
        driver->createBuffer(m_indexBuffer, video::EBT_INDEX, video::EBU_STATIC, bytes, data, true);

        const u32 mask = video::getVertexAttributeMask(video::EVA_POSITION) |
                         video::getVertexAttributeMask(video::EVA_TEXCOORD0) |
                         video::getVertexAttributeMask(video::EVA_NORMAL) |
                         video::getVertexAttributeMask(video::EVA_COLOR0);
        m_streams = video::CVertexStreams::allocate(mask);
        boost::intrusive_ptr<video::IBuffer> buffer;
        // render rewrites m_vertices and makes no further buffer call, so the draw relies on this
        // buffer reading the member array itself.
        driver->createBuffer(buffer, video::EBT_VERTEX, video::EBU_CLIENT_ONLY, sizeof m_vertices, m_vertices, false);
        // The offsets have to follow the vertex layout: 3 floats end at 12, 2 more at 20, 3 more
        // at 32, and the colour takes the 4 bytes after that.
        video::SVertexStreamDescription s[4] = {{buffer.get(), 0, video::EVAVT_FLOAT, 3, sizeof(SFlareVertex)},
                                                {buffer.get(), 12, video::EVAVT_FLOAT, 2, sizeof(SFlareVertex)},
                                                {buffer.get(), 20, video::EVAVT_FLOAT, 3, sizeof(SFlareVertex)},
                                                {buffer.get(), 32, video::EVAVT_UBYTE, 4, sizeof(SFlareVertex)}};
        m_streams->setStreams(s, mask, false);
        m_streams->setVertexCount(kVertices);
    }
}

LensFlareSceneNode::~LensFlareSceneNode() = default;

u32 LensFlareSceneNode::getType() const { return scene::ESNT_BILLBOARD; }

// No material or render data is filed, as render sets its own material and ignores its argument.
// Returning true lets the registration walk go on to the children.
bool LensFlareSceneNode::onRegisterSceneNode() {
    if (scene::CSceneManager* manager = getSceneManager())
        manager->registerNodeForRendering(this, nullptr, nullptr, GameSceneManager::EGP_FLARE, nullptr,
                                          scene::NodeRenderingLayer);
    return true;
}

void LensFlareSceneNode::SetFlareQuad(SFlareVertex* vertices, video::SColor colour, const vector3df& centre,
                                      float sizeX, float sizeY) {
    scene::CSceneManager* manager = getSceneManager();
    scene::ICameraSceneNode* camera = manager ? manager->getActiveCamera() : nullptr;
    if (!camera) return;
    const vector3df P = camera->getAbsolutePosition();
    const vector3df F = lens_flare::normalised(camera->getTarget() - P);
    const vector3df up = camera->getUpVector();
    // Scaling by the distance keeps the quad's apparent size constant. Size 0.8 at distance 1000
    // gives half extents of 400, a quad 800 wide.
    const float distance = (P - centre).getLength();
    vector3df R = F.crossProduct(up);
    R = R.getLength() > 0.f ? lens_flare::normalised(R) : lens_flare::normalised(up);
    R *= sizeX * distance / 2.f;
    // F x (F x up) points against up, so V runs towards the bottom of the view.
    const vector3df V = lens_flare::normalised(F.crossProduct(R)) * (sizeY * distance / 2.f);
    // This order has to match kCells: corners 0 and 1 lie on the +R side and take the cell's
    // larger U, corners 1 and 2 lie opposite V and take its larger V coordinate.
    const vector3df offsets[4] = {R + V, R - V, -R - V, -R + V};
    const core::quaternion& rotation = getRotation();
    const vector3df q(rotation.X, rotation.Y, rotation.Z);
    for (int k = 0; k < 4; ++k) {
        const vector3df o = offsets[k];
        const vector3df oq = o.crossProduct(q);
        // Quaternion rotation written with cross products, which needs a unit quaternion. It turns
        // the offset and not the corner, so the quad spins about its own centre; with X, Y and Z
        // at 0 the offset is unchanged.
        const vector3df turned = o + oq * (2.f * rotation.W) + oq.crossProduct(q) * 2.f;
        // Corners are world positions, which is why render sets an identity world transform before
        // drawing.
        const vector3df corner = centre + turned;
        vertices[k].X = corner.X;
        vertices[k].Y = corner.Y;
        vertices[k].Z = corner.Z;
        vertices[k].NX = -F.X;
        vertices[k].NY = -F.Y;
        vertices[k].NZ = -F.Z;
        vertices[k].Colour = colour;
    }
}

bool LensFlareSceneNode::ProjectSunToScreen(float width, float height, vector3df& out) const {
    scene::CSceneManager* manager = getSceneManager();
    scene::ICameraSceneNode* camera = manager ? manager->getActiveCamera() : nullptr;
    if (!camera) return false;
    // The view matrix applies first, then the projection. Elements are read column by column, with
    // the translation at 12 to 15; the depth row is not needed.
    const core::matrix4 m = camera->getProjectionMatrix() * camera->getViewMatrix();
    const float* M = m.pointer();
    const float cx = M[0] * m_sun.X + M[4] * m_sun.Y + M[8] * m_sun.Z + M[12];
    const float cy = M[1] * m_sun.X + M[5] * m_sun.Y + M[9] * m_sun.Z + M[13];
    const float cw = M[3] * m_sun.X + M[7] * m_sun.Y + M[11] * m_sun.Z + M[15];
    // A sun on the camera plane has no screen position.
    if (cw == 0.f) return false;
    const float x = (cx / cw * 0.5f + 0.5f) * width;
    // y is flipped so that 0 is the top: at height 1, cy / cw = 0.5 gives 0.25. On failure out
    // keeps its old value.
    const float y = (1.f - (cy / cw * 0.5f + 0.5f)) * height;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    out.set(x, y, 0.f);
    return true;
}

void LensFlareSceneNode::render(void*) {
    scene::CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    scene::ICameraSceneNode* camera = manager ? manager->getActiveCamera() : nullptr;
    if (!driver || !camera) return;

    // 1.-2. The sun against the view cone.
    const vector3df P = camera->getAbsolutePosition();
    const vector3df F = lens_flare::normalised(camera->getTarget() - P);
    const float d = (P - m_sun).getLength();
    // The cosine of the angle between the view direction and the sun; a camera exactly at the sun
    // counts as looking straight at it.
    const float c = d > 0.f ? F.dotProduct(m_sun - P) / d : 1.f;
    // Half the field of view plus a margin of 0.1 radian. With a field of view of 1, the limit is
    // cos 0.6 = 0.825: a sun 0.5 off the axis (0.878) gets all the quads, one 0.7 off (0.765) just
    // the first.
    const float limit = std::cos(camera->getFOV() / 2.f + 0.1f);

    // 3. The quads: the point C on the view axis at the sun's distance; quads along the line
    // from the sun to C (on the sun when C is the sun).
    const vector3df C = P + F * d;
    const float L = (C - m_sun).getLength();
    const vector3df a = L > 0.f ? (C - m_sun) / L : vector3df(0.f, 0.f, 0.f);
    const bool inside = c >= limit;
    const u32 quads = inside ? kQuads : 1;
    for (u32 q = 0; q < quads; ++q) {
        const SElement& e = kElements[q];
        // Integer arithmetic halves the table's alpha, rounding down: 255 becomes 127.
        const video::SColor colour(e.R, e.G, e.B, static_cast<u8>(e.A * 100 / 200));
        const vector3df centre = m_sun + a * (e.Along * L);
        SetFlareQuad(&m_vertices[q * 4], colour, centre, e.Size, e.Size);
    }
    // Limits the draw to the quads filled in this call; the others still hold older positions.
    m_lastIndexCount = quads * 6;

    // 4. The draw.
    driver->setTransform(video::ETS_WORLD, core::matrix4());
    if (m_material && m_streams) {
        driver->setMaterial(m_material, m_material->getTechnique(), nullptr);
        drawMeshBufferAndRelease(driver, m_streams,
                                 video::SPrimitiveStream(m_indexBuffer, 0, m_lastIndexCount, 0, kVertices, video::EIT_16BIT,
                                                         video::EPT_TRIANGLES),
                                 nullptr);
    }

    // 5. DirtyBloom's streaks follow the sun.
    const auto* game = dynamic_cast<GameSceneManager*>(manager);
    const int32_t model = game ? game->getRenderValues().detailModel : GetGameRenderValues().detailModel;
    PostEffectManager* effects = PostEffectManager::GetInstance();
    if (!effects || model < 11) return;
    auto* dirty = dynamic_cast<DirtyBloomEffect*>(effects->GetEffect(PostEffectManager::kDirtyBloom));
    vector3df screen;
    if (!dirty || !ProjectSunToScreen(1.f, 1.f, screen)) return;
    // In a 1 by 1 screen, this points from the sun to the centre. Divided by the length, dx is the
    // sine of the streak angle; a sun exactly at the centre leaves it 0.
    float dx = 0.5f - screen.X;
    const float dy = 0.5f - screen.Y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.f) dx /= length;
    // Rounding may push dx slightly past 1, where asin would return NaN.
    float angle = std::asin(std::clamp(dx, -1.f, 1.f));
    // asin covers just half a turn, so the upper half of the screen is mirrored: a sun straight
    // below the centre gives 0, one straight above gives 3.141592.
    if (screen.Y < 0.5f) angle = 3.141592f - angle;
    // Runs from 2 with the sun straight ahead down to 0 at a right angle or more, even when the
    // sun is outside the view cone.
    dirty->m_raysScale = 2.f * std::clamp(c, 0.f, 1.f);
    dirty->m_dirtMatrix[0] = std::cos(angle);
    dirty->m_dirtMatrix[1] = std::sin(angle);
    dirty->m_dirtMatrix[2] = -std::sin(angle);
    dirty->m_dirtMatrix[3] = std::cos(angle);
}
