/*
 * Turns live particles into vertices, either as camera-facing quads or as copies of a mesh. The
 * update step measures the bounding box and sorts the particles by their distance from the eye.
 * The fill step then takes mapped memory that already holds template copies, lets the concrete
 * model overwrite the per-particle attributes and returns the finished draw record. View matrix,
 * mesh, material and buffers arrive through the property table, so they must be set before the
 * reset that builds the output.
 */
#include "ps/CParticleRenderModel.h"

// first: its extern declaration of the Collada instance must precede the definition below
#include "ps/ColladaParticleRenderModel.h"
#include "ps/ColladaParticleSystemCore.h"
#include "ps/ParticleOrientation.h"
#include "video/CMaterial.h"
#include "video/IBuffer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace zorvik::ps {

// The default half axes are each 0.5 long, so a quad spans one unit before scaling. The table
// stores member addresses, so a write to a property lands directly in the field.
template <class TCore>
TParticleRenderModel<TCore>::TParticleRenderModel() {
    this->HalfRightAxis.set(0.5f, 0.f, 0.f);
    this->HalfUpAxis.set(0.f, 0.5f, 0.f);
    CPropertyTable& properties = this->Properties;
    properties.add("AllocateBuffer", &AllocateBuffer, EPT_FLAG);
    properties.add("RenderMesh", &RenderMesh, EPT_MESH_BUFFER);
    properties.add("OutIndexBuffer", &OutIndexBuffer, EPT_INDEX_BUFFER);
    properties.add("RenderMaterial", &RenderMaterial, EPT_MATERIAL);
    properties.add("RenderBuffer", &RenderBuffer, EPT_POINTER);
    properties.add("RBufferSizeNeeded", &RBufferSizeNeeded, EPT_U32);
    properties.add("ViewMatrix", &ViewMatrix, EPT_MATRIX);
    properties.add("BBox", &BBox, EPT_BOX);
}

template <class TCore>
TParticleRenderModel<TCore>::~TParticleRenderModel() = default;

// MaxParticles is looked up by name because another model registers it. If it is absent, the
// output is set up for zero particles.
template <class TCore>
void TParticleRenderModel<TCore>::resetRender() {
    const s32* maxParticles = static_cast<const s32*>(this->Properties.get("MaxParticles"));
    setupOutput(maxParticles ? *maxParticles : 0);
}

// endFill runs even when no copy could be prepared, so the returned record never keeps the counts
// of an earlier frame.
template <class TCore>
const video::SPrimitiveStream& TParticleRenderModel<TCore>::fillRenderBuffers() {
    u8* vertices = nullptr;
    const u32 copies = beginFill(this->getParticleCount(), vertices);
    if (copies) generateVertices(vertices, copies);
    return endFill(copies);
}

template class TParticleRenderModel<IParticleSystemCore>;
template class TParticleRenderModel<collada::particle_system::IParticleSystemCore>;

// The eye is the translation of the inverse view matrix. If the matrix cannot be inverted, the
// negated translation is used, which matches the eye position only for a view without rotation or
// scale.
core::vector3df getViewPosition(const core::matrix4& view) {
    if (view.getDefinitelyIdentityMatrix()) return {};
    core::matrix4 inverse;
    if (view.getInverse(inverse)) return inverse.getTranslation();
    return -view.getTranslation();
}

namespace {

// memcpy is used because a stream offset need not be aligned for a float.
void store(u8* at, const core::vector3df& v) {
    const f32 f[3] = {v.X, v.Y, v.Z};
    std::memcpy(at, f, sizeof(f));
}

void store(u8* at, f32 u, f32 v) {
    const f32 f[2] = {u, v};
    std::memcpy(at, f, sizeof(f));
}

core::vector3df load(const u8* at) {
    f32 f[3];
    std::memcpy(f, at, sizeof(f));
    return {f[0], f[1], f[2]};
}

core::vector3df halfOf(core::vector3df v) { return v.normalize() * 0.5f; }

bool floats(const video::SVertexStream* r, u32 n) {
    return r && r->ValueType == video::EVAVT_FLOAT && r->ComponentCount == n;
}

} // namespace

// Picks only the streams whose format the quad writer can produce. Without a three-float position
// the set stays empty; any other stream that does not fit is null, and its template values remain
// in the buffer.
SBillboardStreams getBillboardStreams(const CParticleRenderBuffers& render) {
    SBillboardStreams streams;
    const video::SVertexStream* position = render.getOutputStream(video::EVA_POSITION);
    if (!floats(position, 3)) return streams;
    streams.Position = position;
    const video::SVertexStream* normal = render.getOutputStream(video::EVA_NORMAL);
    const video::SVertexStream* texCoord = render.getOutputStream(video::EVA_TEXCOORD0);
    const video::SVertexStream* color = render.getOutputStream(video::EVA_COLOR0);
    if (floats(normal, 3)) streams.Normal = normal;
    if (floats(texCoord, 2)) streams.TexCoord = texCoord;
    if (color && color->ValueType == video::EVAVT_UBYTE && color->ComponentCount == 4) streams.Color = color;
    return streams;
}

const video::SVertexStream* getPositionStream(const CParticleRenderBuffers& render) {
    const video::SVertexStream* position = render.getOutputStream(video::EVA_POSITION);
    return floats(position, 3) ? position : nullptr;
}

// The box starts inside out, so the first point replaces both edges; with no particles it stays
// that way.
void CParticleRenderModel::updateRender(SParticle* first, SParticle* last) {
    constexpr f32 kMax = 3.4028235e38f;
    BBox.MinEdge.set(kMax, kMax, kMax);
    BBox.MaxEdge.set(-kMax, -kMax, -kMax);
    const core::vector3df eye = getViewPosition(ViewMatrix);
    for (SParticle* p = first; p != last; ++p) {
        p->SortKey = p->Position.getDistanceFromSQ(eye);
        const core::vector3df a = p->Position - p->Size, b = p->Position + p->Size;
        // A negative size swaps the two ends: position 5 with size -2 gives 7 and 3, so the
        // smaller and larger must be picked per component.
        BBox.addInternalPoint({std::min(a.X, b.X), std::min(a.Y, b.Y), std::min(a.Z, b.Z)});
        BBox.addInternalPoint({std::max(a.X, b.X), std::max(a.Y, b.Y), std::max(a.Z, b.Z)});
    }
    m_sort.sort(Particles, first, last);
}

// Finds the right and up half axes shared by all quads of a draw. The camera directions are read
// from the rows of the view matrix, which are its axes in world space.
template <class TParticle>
SBillboardAxes computeBillboardAxes(const TParticleSystemCore<TParticle>& core, const core::matrix4& view,
                                    const core::matrix4* node) {
    SBillboardAxes axes;
    const core::vector3df cameraUp(view[1], view[5], view[9]);
    const core::vector3df forward(-view[2], -view[6], -view[10]);
    axes.Normal = forward;
    axes.Reference = forward;
    core::vector3df r = core.HalfRightAxis, u = core.HalfUpAxis;
    if (core.AxesInNodeSpace && node) {
        node->rotateVect(r);
        node->rotateVect(u);
    }
    // With both axes fixed the camera has no say, and the configured lengths are kept rather than
    // normalised to 0.5.
    if (core.FixedRightAxis && core.FixedUpAxis) {
        axes.Right = r;
        axes.Up = u;
        return axes;
    }
    r = halfOf(cameraUp.crossProduct(forward));
    u = halfOf(cameraUp);
    // This is the facing direction of the camera quad. Crossing it with the one fixed axis gives a
    // free axis at right angles to it, so the quad turns about the fixed axis towards the camera.
    const core::vector3df w = u.crossProduct(r);
    if (core.FixedRightAxis) {
        r = halfOf(core.HalfRightAxis);
        u = halfOf(r.crossProduct(w));
    }
    if (core.FixedUpAxis) {
        u = halfOf(core.HalfUpAxis);
        r = halfOf(w.crossProduct(u));
    }
    axes.Right = r;
    axes.Up = u;
    return axes;
}

template SBillboardAxes computeBillboardAxes(const IParticleSystemCore&, const core::matrix4&, const core::matrix4*);
template SBillboardAxes computeBillboardAxes(const collada::particle_system::IParticleSystemCore&, const core::matrix4&,
                                             const core::matrix4*);

void CBillboardRenderModel::generateVertices(u8* vertices, u32 copies) {
    const auto [position, normal, texCoord, color] = getBillboardStreams(*this);
    if (!position) return;

    const SBillboardAxes axes = computeBillboardAxes(*this, ViewMatrix, getNodeTransform());
    const u32 stride = getVertexStride();
    const u32 corners = std::min(getTemplateVertexCount(), 4u);
    const SParticle* p = firstDrawn(copies);
    u8* vertex = vertices;
    for (u32 j = 0; j < copies; ++j, ++p) {
        const f32 ua = p->UVRect[0], va = p->UVRect[1], ub = p->UVRect[2], vb = p->UVRect[3];
        // The order runs (ua, va), (ua, vb), (ub, vb), (ub, va) and has to match the corner order
        // of computeBillboardCorners, or the texture would be twisted.
        const f32 uv[4][2] = {{ua, va}, {ua, vb}, {ub, vb}, {ub, va}};
        const SBillboardCorners quad = computeBillboardCorners(*this, *p, axes.Right, axes.Up, axes.Reference);
        const core::vector3df centre = p->Position + quad.PivotOffset;
        for (u32 i = 0; i < getTemplateVertexCount(); ++i, vertex += stride) {
            // Vertices past the fourth keep their template values, but the pointer still advances
            // so the next particle starts at its own copy.
            if (i >= corners) continue;
            store(vertex + position->Offset, centre + quad.Corners[i]);
            if (normal) store(vertex + normal->Offset, axes.Normal);
            if (texCoord) store(vertex + texCoord->Offset, uv[i][0], uv[i][1]);
            if (color) std::memcpy(vertex + color->Offset, &p->Color, 4);
        }
    }
}

// Reads each position from the template copy that beginFill stamped and overwrites it in place. It
// must therefore run only once per fill, as a second pass would transform positions already
// transformed.
void CMeshRenderModel::generateVertices(u8* vertices, u32 copies) {
    const video::SVertexStream* position = getPositionStream(*this);
    if (!position) return;
    const core::matrix4* node = getNodeTransform();
    const u32 stride = getVertexStride();
    const SParticle* p = firstDrawn(copies);
    u8* vertex = vertices + position->Offset;
    for (u32 j = 0; j < copies; ++j, ++p) {
        const SMeshOrientation orientation = computeMeshOrientation(*this, *p);
        for (u32 i = 0; i < getTemplateVertexCount(); ++i, vertex += stride)
            store(vertex, transformMeshVertex(*p, load(vertex), node, orientation));
    }
}

} // namespace zorvik::ps
