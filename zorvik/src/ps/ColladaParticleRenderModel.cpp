#include "ps/ColladaParticleRenderModel.h"

#include "ps/CParticleRenderModel.h"
#include "ps/ParticleOrientation.h"
#include "video/CMaterial.h"
#include "video/IBuffer.h"

#include <algorithm>
#include <cstring>

namespace zorvik::collada::particle_system {

namespace {

// The fixed texture corners of the unit quad.
const f32 kQuadTexCoords[4][2] = {{0.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}};

void store(u8* at, const core::vector3df& v) {
    const f32 f[3] = {v.X, v.Y, v.Z};
    std::memcpy(at, f, sizeof(f));
}

core::vector3df load(const u8* at) {
    f32 f[3];
    std::memcpy(f, at, sizeof(f));
    return {f[0], f[1], f[2]};
}

} // namespace

void CParticleRenderModel::updateRender(SParticle* first, SParticle* last) {
    constexpr f32 kMax = 3.4028235e38f;
    BBox.MinEdge.set(kMax, kMax, kMax);
    BBox.MaxEdge.set(-kMax, -kMax, -kMax);
    const core::vector3df eye = ps::getViewPosition(ViewMatrix);
    for (SParticle* p = first; p != last; ++p) {
        p->SortKey = p->Position.getDistanceFromSQ(eye);
        const core::vector3df h(p->Size / 2.f);
        BBox.addInternalPoint(p->Position + h);
        BBox.addInternalPoint(p->Position - h);
    }
    m_sort.sort(Particles, first, last);
}

void CBillboardRenderModel::generateVertices(u8* vertices, u32 copies) {
    const auto [position, normal, texCoord, color] = ps::getBillboardStreams(*this);
    if (!position) return;

    // The axes stay in world space: this family never turns them into the node's.
    const ps::SBillboardAxes axes = ps::computeBillboardAxes(*this, ViewMatrix, nullptr);
    const u32 stride = getVertexStride();
    const u32 corners = std::min(getTemplateVertexCount(), 4u);
    const SParticle* p = firstDrawn(copies);
    u8* vertex = vertices;
    for (u32 j = 0; j < copies; ++j, ++p) {
        const ps::SBillboardCorners quad = computeBillboardCorners(*this, *p, axes.Right, axes.Up, axes.Reference);
        for (u32 i = 0; i < getTemplateVertexCount(); ++i, vertex += stride) {
            if (i >= corners) continue;
            store(vertex + position->Offset, p->Position + quad.Corners[i]);
            if (normal) store(vertex + normal->Offset, axes.Normal);
            if (texCoord) std::memcpy(vertex + texCoord->Offset, kQuadTexCoords[i], sizeof(kQuadTexCoords[i]));
            if (color) std::memcpy(vertex + color->Offset, &p->Color, 4);
        }
    }
}

void CMeshRenderModel::generateVertices(u8* vertices, u32 copies) {
    const video::SVertexStream* position = ps::getPositionStream(*this);
    if (!position) return;
    const core::matrix4* node = getNodeTransform();
    const u32 stride = getVertexStride();
    const SParticle* p = firstDrawn(copies);
    u8* vertex = vertices + position->Offset;
    for (u32 j = 0; j < copies; ++j, ++p) {
        const ps::SMeshOrientation orientation = computeMeshOrientation(*p);
        for (u32 i = 0; i < getTemplateVertexCount(); ++i, vertex += stride)
            store(vertex, transformMeshVertex(*p, load(vertex), node, orientation));
    }
}

} // namespace zorvik::collada::particle_system
