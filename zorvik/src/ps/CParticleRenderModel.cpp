#include "ps/CParticleRenderModel.h"

#include "video/CMaterial.h"
#include "video/IBuffer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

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

namespace {

// Sort keys in ascending order for descending distances: a non-negative float's bits grow with
// its value, so the complement orders farthest first; a key that is not a number sorts last.
u32 farthestFirstKey(f32 distanceSq) {
    if (!(distanceSq >= 0.f)) return 0xFFFFFFFFu;
    u32 bits;
    std::memcpy(&bits, &distanceSq, sizeof(bits));
    return 0xFFFFFFFFu - bits;
}

// Least-significant-digit radix sort by Key, three passes of 11 bits (a pass whose digit is the
// same for every entry is skipped); stable, so equal keys keep their order.
template <class TArray>
void radixSort(TArray& entries, TArray& scratch) {
    constexpr u32 kBits = 11, kBuckets = 1u << kBits;
    scratch.resize(entries.size());
    u32 counts[kBuckets];
    for (u32 shift = 0; shift < 32; shift += kBits) {
        std::fill(std::begin(counts), std::end(counts), 0u);
        for (const auto& e : entries) ++counts[(e.Key >> shift) & (kBuckets - 1)];
        if (counts[(entries[0].Key >> shift) & (kBuckets - 1)] == entries.size()) continue;
        u32 sum = 0;
        for (u32& c : counts) {
            const u32 n = c;
            c = sum;
            sum += n;
        }
        for (const auto& e : entries) scratch[counts[(e.Key >> shift) & (kBuckets - 1)]++] = e;
        entries.swap(scratch);
    }
}

} // namespace

void CParticleRenderModel::updateRender(SParticle* first, SParticle* last) {
    constexpr f32 kMax = 3.4028235e38f;
    BBox.MinEdge.set(kMax, kMax, kMax);
    BBox.MaxEdge.set(-kMax, -kMax, -kMax);
    const core::vector3df eye = ViewMatrix.getTranslation();
    const size_t count = static_cast<size_t>(last - first);
    // The scratch keeps the array's room, so the swap below never leaves the array with less.
    if (m_sorted.capacity() < Particles.capacity()) m_sorted.reserve(Particles.capacity());
    if (m_order.capacity() < Particles.capacity()) {
        m_order.reserve(Particles.capacity());
        m_orderScratch.reserve(Particles.capacity());
    }
    m_order.resize(count);
    for (size_t i = 0; i < count; ++i) {
        SParticle& p = first[i];
        p.SortKey = p.Position.getDistanceFromSQ(eye);
        m_order[i] = {farthestFirstKey(p.SortKey), static_cast<u32>(i)};
        const core::vector3df a = p.Position - p.Size, b = p.Position + p.Size;
        BBox.addInternalPoint({std::min(a.X, b.X), std::min(a.Y, b.Y), std::min(a.Z, b.Z)});
        BBox.addInternalPoint({std::max(a.X, b.X), std::max(a.Y, b.Y), std::max(a.Z, b.Z)});
    }
    if (count < 2) return;
    radixSort(m_order, m_orderScratch);
    bool inOrder = true;
    for (size_t i = 0; i < count && inOrder; ++i) inOrder = m_order[i].Index == i;
    if (inOrder) return;
    m_sorted.resize(count);
    for (size_t i = 0; i < count; ++i) m_sorted[i] = first[m_order[i].Index];
    if (first == begin() && last == end()) {
        Particles.swap(m_sorted);
    } else {
        std::copy(m_sorted.begin(), m_sorted.end(), first);
    }
}

} // namespace zorvik::ps
