/*
 * Draws a quad that faces the camera and rolls by an angle that depends on the node's distance
 * from it. Registration may be vetoed by a visibility callback; otherwise render rebuilds the
 * normals and corners in m_vertices and draws them. It reads the driver's current view and
 * projection matrices, so these must be set for the active camera beforehand. No upload is issued
 * after the vertices change, so drawing depends on the vertex buffer reading that array in place.
 */
#include "scene/CSpinningSpriteSceneNode.h"

#include "IAttributes.h"
#include "os.h"
#include "scene/CSceneManager.h"
#include "scene/ENodePass.h"
#include "scene/ICameraSceneNode.h"
#include "video/IVideoDriver.h"
#include "zorvikMath.h"

#include <cmath>

namespace zorvik::scene {

namespace {

// Eight floats and a packed four-byte colour make 36 bytes, so the struct has no padding that
// would upset the interleaved layout.
static_assert(sizeof(CSpinningSpriteSceneNode::SVertex) == 36);

constexpr u32 SpriteStreamMask = 0x60000; // normal and first colour

// One switch for all sprites: turning it on makes every rendered sprite log its angle.
bool g_angleTrace = false;

} // namespace

void CSpinningSpriteSceneNode::setAngleTrace(bool on) { g_angleTrace = on; }
bool CSpinningSpriteSceneNode::getAngleTrace() { return g_angleTrace; }

CSpinningSpriteSceneNode::CSpinningSpriteSceneNode(video::IVideoDriver* driver, const SSpinningSpriteRecord& record,
                                                   u32 creatorValue)
    : ISceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::quaternion(0.f, 0.f, 0.f, 1.f),
                 core::vector3df(1.f, 1.f, 1.f)),
      m_spinRate(record.SpinRate), m_spinOffset(record.SpinOffset), m_valueA(record.ValueA), m_valueB(record.ValueB),
      m_recordFlag(record.Flag), m_size{record.Width, record.Height},
      m_box(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f), m_creatorValue(creatorValue) {
    // The order must match the corners in render: right bottom, right top, left bottom, left top.
    // It is also the order the triangle strip needs.
    static constexpr f32 TexCoords[4][2] = {{1.f, 1.f}, {1.f, 0.f}, {0.f, 1.f}, {0.f, 0.f}};
    for (u32 i = 0; i < 4; ++i) {
        SVertex& v = m_vertices[i];
        v.Pos[0] = v.Pos[1] = v.Pos[2] = 0.f;
        v.TCoords[0] = TexCoords[i][0];
        v.TCoords[1] = TexCoords[i][1];
        v.Normal[0] = v.Normal[1] = v.Normal[2] = 0.f;
        v.Color = 0xFFFFFFFFu;
    }
    setName(record.Name.c_str());

    // The node stays usable without a driver: render still computes the angle and corners but
    // returns before drawing.
    if (!driver) {
        os::Log::write("Spinning sprite created without a video driver", Name.c_str(), 3);
        return;
    }
    m_streams = video::CVertexStreams::allocateWithCount(1, SpriteStreamMask);
    boost::intrusive_ptr<video::IBuffer> buffer;
    driver->createBuffer(buffer, video::EBT_VERTEX, video::EBU_CLIENT_ONLY, sizeof(m_vertices), m_vertices, false);
    if (!m_streams || !buffer) {
        os::Log::write("Spinning sprite could not create its vertex buffer", Name.c_str(), 3);
        // Dropping the streams when only the buffer is missing lets render decide with a single
        // test of m_streams.
        m_streams = nullptr;
        return;
    }
    m_streams->setupInterleaved(buffer.get(), m_streams->getAttributeMask());
    m_streams->setVertexCount(4);
}

CSpinningSpriteSceneNode::~CSpinningSpriteSceneNode() {
    // The vertex buffer was created over m_vertices, so this reference to it is given up while the
    // array still exists.
    m_streams = nullptr;
    m_material = nullptr;
}

void CSpinningSpriteSceneNode::setSize(const f32* size) {
    if (!size) return;
    // A zero extent would collapse the quad to a line, so it becomes 1: (0, 3) is stored as (1,
    // 3).
    m_size[0] = size[0] == 0.f ? 1.f : size[0];
    m_size[1] = size[1] == 0.f ? 1.f : size[1];
}

void CSpinningSpriteSceneNode::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions*) const {
    if (!out) return;
    out->addFloat("Width", m_size[0]);
    out->addFloat("Height", m_size[1]);
    out->addColor("VColor", video::SColor::fromRGBA(m_vertices[0].Color));
}

void CSpinningSpriteSceneNode::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions*) {
    if (!in) return;
    const f32 size[2] = {in->getFloat("Width"), in->getFloat("Height")};
    m_vertices[0].Color = in->getColor("VColor").toRGBA();
    setSize(size);
}

bool CSpinningSpriteSceneNode::onRegisterSceneNode() {
    CSceneManager* manager = getSceneManager();
    if (!manager) return true;
    if (m_visibilityCallback) {
        const core::vector3df node = getAbsolutePosition();
        ICameraSceneNode* camera = manager->getActiveCamera();
        const core::vector3df eye = camera ? camera->getAbsolutePosition() : core::vector3df(0.f, 0.f, 0.f);
        // A true result from the callback hides the sprite for this frame. With no active camera
        // the callback is given the origin as the eye.
        if (m_visibilityCallback(node.X, node.Y, node.Z, eye.X, eye.Y, eye.Z)) return true;
    }
    // Render data 1: the frame draws the quad.
    manager->registerNodeForRendering(this, m_material, reinterpret_cast<void*>(1), ENP_AUTOMATIC, nullptr,
                                      NodeRenderingLayer);
    return true;
}

void CSpinningSpriteSceneNode::render(void* renderData) {
    CSceneManager* manager = getSceneManager();
    ICameraSceneNode* camera = manager ? manager->getActiveCamera() : nullptr;
    video::IVideoDriver* driver = manager ? manager->CurrentDriver : nullptr;
    if (!camera || !driver) return;

    const core::matrix4& projection = driver->getTransform(video::ETS_PROJECTION);
    const core::matrix4& view = driver->getTransform(video::ETS_VIEW);
    core::matrix4 inverseProjection;
    core::matrix4 inverseView;
    projection.getInverse(inverseProjection);
    view.getInverse(inverseView);

    const core::vector3df eye = camera->getAbsolutePosition();
    // The normal points from the camera's target back to the eye, so the quad is turned towards
    // the viewer.
    const core::vector3df n = (eye - camera->getTarget()).normalize();
    for (SVertex& v : m_vertices) {
        v.Normal[0] = n.X;
        v.Normal[1] = n.Y;
        v.Normal[2] = n.Z;
    }

    // Screen space back to the world, affine (no perspective division).
    const auto toWorld = [&](f32 x, f32 y, f32 z) {
        core::vector3df p(x, y, z);
        inverseProjection.transformVect(p);
        inverseView.transformVect(p);
        return p;
    };
    const core::vector3df origin = toWorld(0.f, 0.f, 0.f);
    // Subtracting the mapped origin removes the translation, and normalising removes the
    // projection's scale, leaving the screen axes as world directions.
    const core::vector3df right = (toWorld(1.f, 0.f, 0.f) - origin).normalize();
    const core::vector3df up = (toWorld(0.f, 1.f, 0.f) - origin).normalize();

    const core::vector3df position = getAbsolutePosition();
    core::vector3df screen = position;
    view.transformVect(screen);
    projection.transformVect(screen);
    const f32 sx = screen.X / screen.Z * 2.f;
    const f32 sy = screen.Y / screen.Z * 2.f;
    // The centre is taken from the screen plane at z 0 and then moved one unit away from the eye,
    // so the node's depth does not set how far away the quad lies.
    const core::vector3df centre = toWorld(sx, sy, 0.f) - n;

    // The roll follows distance, not time: at distance 100 with rate 0.5 and no offset the angle
    // is 100 / 50 * PI * 0.5, half a turn.
    const f32 angle = position.getDistanceFrom(eye) / 50.f * core::PI * m_spinRate + m_spinOffset;
    m_lastAngle = angle;
    // For a negative angle the axis and the sine below change sign together, so the quad rolls by
    // the angle's magnitude.
    const core::vector3df axis = angle < 0.f ? -n : n;
    if (g_angleTrace) os::Log::writef(1, "%f\n", angle);

    const f32 s = std::sin(angle / 2.f);
    core::matrix4 roll;
    core::quaternion(axis.X * s, axis.Y * s, axis.Z * s, std::cos(angle / 2.f)).getMatrix(roll);
    // The stored size counts double from the centre: a width of 3 puts the edges 6 units to each
    // side. Turning these two vectors instead of the corners keeps the centre fixed.
    core::vector3df r = right * (2.f * m_size[0]);
    core::vector3df u = up * (2.f * m_size[1]);
    roll.rotateVect(r);
    roll.rotateVect(u);

    const core::vector3df corners[4] = {centre + r - u, centre + r + u, centre - r - u, centre - r + u};
    for (u32 i = 0; i < 4; ++i) {
        m_vertices[i].Pos[0] = corners[i].X;
        m_vertices[i].Pos[1] = corners[i].Y;
        m_vertices[i].Pos[2] = corners[i].Z;
    }

    // Null render data still refreshes the corners and m_lastAngle; only the drawing is left out.
    if (!renderData || !m_streams) return;
    const video::E_COMPARE_FUNCTION savedDepth = driver->getDepthFunc();
    // The corners are already in world space, so the world matrix must be the identity.
    driver->setTransform(video::ETS_WORLD, core::matrix4());
    driver->setMaterial(m_material, m_material ? m_material->getTechnique() : 255, nullptr);
    // The sprite passes the depth test whatever lies in front of it. The former function is put
    // back afterwards so that later draws are not affected.
    driver->setDepthFunc(video::ECMP_ALWAYS);
    const video::SPrimitiveStream strip(nullptr, 0, 4, 0, 4, video::EIT_NONE, video::EPT_TRIANGLE_STRIP);
    driver->drawMeshBuffer(m_streams, strip);
    driver->setDepthFunc(savedDepth);
}

} // namespace zorvik::scene
