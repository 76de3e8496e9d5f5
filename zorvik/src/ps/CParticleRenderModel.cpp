#include "ps/CParticleRenderModel.h"

#include "video/CMaterial.h"
#include "video/IBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorvik::ps {

CParticleRenderModel::CParticleRenderModel() {
    HalfRightAxis.set(0.5f, 0.f, 0.f);
    HalfUpAxis.set(0.f, 0.5f, 0.f);
    Properties.add("AllocateBuffer", &AllocateBuffer, EPT_FLAG);
    Properties.add("RenderMesh", &RenderMesh, EPT_MESH_BUFFER);
    Properties.add("OutIndexBuffer", &OutIndexBuffer, EPT_INDEX_BUFFER);
    Properties.add("RenderMaterial", &RenderMaterial, EPT_MATERIAL);
    Properties.add("RenderBuffer", &RenderBuffer, EPT_POINTER);
    Properties.add("RBufferSizeNeeded", &RBufferSizeNeeded, EPT_U32);
    Properties.add("ViewMatrix", &ViewMatrix, EPT_MATRIX);
    Properties.add("BBox", &BBox, EPT_BOX);
}

CParticleRenderModel::~CParticleRenderModel() = default;

void CParticleRenderModel::updateRender(SParticle* first, SParticle* last) {
    constexpr f32 kMax = 3.4028235e38f;
    BBox.MinEdge.set(kMax, kMax, kMax);
    BBox.MaxEdge.set(-kMax, -kMax, -kMax);
    const core::vector3df eye = ViewMatrix.getTranslation();
    const size_t count = static_cast<size_t>(last - first);
    // The scratch keeps the array's room, so the swap below never leaves the array with less.
    if (m_sorted.capacity() < Particles.capacity()) m_sorted.reserve(Particles.capacity());
    if (m_order.capacity() < Particles.capacity()) m_order.reserve(Particles.capacity());
    m_order.resize(count);
    for (size_t i = 0; i < count; ++i) {
        SParticle& p = first[i];
        p.SortKey = p.Position.getDistanceFromSQ(eye);
        m_order[i] = {std::isnan(p.SortKey) ? -std::numeric_limits<f32>::infinity() : p.SortKey, static_cast<u32>(i)};
        const core::vector3df a = p.Position - p.Size, b = p.Position + p.Size;
        BBox.addInternalPoint({std::min(a.X, b.X), std::min(a.Y, b.Y), std::min(a.Z, b.Z)});
        BBox.addInternalPoint({std::max(a.X, b.X), std::max(a.Y, b.Y), std::max(a.Z, b.Z)});
    }
    std::sort(m_order.begin(), m_order.end(),
              [](const std::pair<f32, u32>& a, const std::pair<f32, u32>& b) { return a.first > b.first; });
    bool inOrder = true;
    for (size_t i = 0; i < count && inOrder; ++i) inOrder = m_order[i].second == i;
    if (inOrder) return;
    m_sorted.resize(count);
    for (size_t i = 0; i < count; ++i) m_sorted[i] = first[m_order[i].second];
    if (first == begin() && last == end()) {
        Particles.swap(m_sorted);
    } else {
        std::copy(m_sorted.begin(), m_sorted.end(), first);
    }
}

} // namespace zorvik::ps
