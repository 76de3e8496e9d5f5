/*
 * Builds one flat quad mesh at construction and afterwards changes only the node's position and
 * colour. planeMesh runs before the base class is constructed, so it is a free function that works
 * from the driver and extents alone. Each call of update then recomputes height and alpha from its
 * arguments, keeping nothing from the frame before.
 */
#include "render/ReflectionPlaneNode.h"

#include "render/SceneUtilities.h"

#include "scene/CMesh.h"
#include "scene/CMeshBuffer.h"
#include "video/CVertexStreams.h"
#include "video/EVertexAttributes.h"
#include "video/IBuffer.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cstring>

using namespace zorvik;

namespace {

boost::intrusive_ptr<scene::IMesh> planeMesh(video::IVideoDriver* driver, float x, float z) {
    boost::intrusive_ptr<scene::CMesh> mesh(new scene::CMesh(), false);
    // Written as negated comparisons so that NaN extents are refused too. The result is then a
    // mesh without buffers, not null.
    if (!driver || !(x > 0.f) || !(z > 0.f)) return mesh;
    // Two triangles without indices, both wound so that their normal points up the y axis.
    const float v[6][3] = {{-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {-x, 0, -z}, {x, 0, z}, {x, 0, -z}};
    void* data = video::IBuffer::allocateClientData(sizeof v);
    std::memcpy(data, v, sizeof v);
    boost::intrusive_ptr<video::IBuffer> buffer;
    driver->createBuffer(buffer, video::EBT_VERTEX, video::EBU_STATIC, sizeof v, data, true);
    if (!buffer) return mesh;
    const u32 mask = video::getVertexAttributeMask(video::EVA_POSITION);
    boost::intrusive_ptr<video::CVertexStreams> streams = video::CVertexStreams::allocate(mask);
    video::SVertexStreamDescription d = {buffer.get(), 0, video::EVAVT_FLOAT, 3, 12};
    streams->setStreams(&d, mask, false);
    streams->setVertexCount(6);
    boost::intrusive_ptr<scene::CMeshBuffer> part(new scene::CMeshBuffer(), false);
    part->setVertexStreams(streams);
    part->getPrimitiveStream() = video::SPrimitiveStream(nullptr, 0, 6, 0, 6, video::EIT_NONE, video::EPT_TRIANGLES);
    static constexpr float kWhite[4] = {1.f, 1.f, 1.f, 1.f};
    mesh->addMeshBuffer(part, CreateColorMaterial(kWhite));
    mesh->setBoundingBox(core::aabbox3df(-x, 0.f, -z, x, 0.f, z));
    return mesh;
}

} // namespace

ReflectionPlaneNode::ReflectionPlaneNode(video::IVideoDriver* driver, float extentX, float extentZ)
    : TintedMeshSceneNode(planeMesh(driver, extentX, extentZ), -1, core::vector3df(0.f, kLift, 0.f),
                          core::quaternion(), core::vector3df(1.f, 1.f, 1.f)),
      m_extentX(extentX), m_extentZ(extentZ) {
    setColor(255, 255, 255, static_cast<s32>(kAlpha));
}

void ReflectionPlaneNode::update(float heightAboveGround, const float light[3]) {
    // The clamp keeps alpha between 0 and kAlpha. At height 75 with a mean light of 0.5, y becomes
    // -74.5 and alpha 96 * 0.5 * 0.5 = 24.
    const float h = std::clamp(heightAboveGround, 0.f, kFadeHeight);
    setPosition(core::vector3df(0.f, kLift - h, 0.f));
    const float m = light ? std::clamp((light[0] + light[1] + light[2]) / 3.f, 0.f, 1.f) : 1.f;
    const float alpha = kAlpha * (1.f - h / kFadeHeight) * m;
    setColor(255, 255, 255, static_cast<s32>(alpha));
}
