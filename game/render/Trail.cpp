/*
 * Turns moving points into textured ribbons and draws all the ribbons of a trail in one call. A
 * trail owns the shared vertex array and hands each ribbon a fixed slice of it plus a private
 * index ring. Each update writes vertices straight into that slice and indices into the ring;
 * rendering packs the rings of the visible ribbons into the trail's index array. A ribbon must
 * therefore be added to a trail before updates have any effect, and slices and ring positions are
 * dealt out anew whenever the trail is rebuilt. The lists own the trails, while a trail only
 * borrows its ribbons.
 */
#include "Trail.h"

#include "GameSceneManager.h"

#include "ILogger.h"
#include "collada/CColladaDatabase.h"
#include "os.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialRendererManager.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cstring>

using namespace zorvik;
using core::vector3df;

// Ribbons ----------------------------------------------------------------------------------------

TrailSceneNode::TrailSceneNode()
    : ISceneNode(-1, vector3df(0.f, 0.f, 0.f), core::quaternion(), vector3df(1.f, 1.f, 1.f)),
      m_box(vector3df(0.f, 0.f, 0.f)) {}

// Both edges sample the same U until SetU gives them different values.
TrailSceneNode::TrailSceneNode(float vStep, bool swapU)
    : ISceneNode(-1, vector3df(0.f, 0.f, 0.f), core::quaternion(), vector3df(1.f, 1.f, 1.f)), m_u0(0.f), m_u1(0.f),
      m_box(vector3df(0.f, 0.f, 0.f)), m_vStep(vStep), m_swapU(swapU) {}

TrailSceneNode::~TrailSceneNode() {
    // The owning trail keeps a raw pointer to this node and frees its index ring, so the link has
    // to be cut before the node goes.
    if (m_owner) m_owner->RemoveNode(this);
}

// Old vertices stay in the slice but are no longer drawn, since no index is in use. Update sets V,
// the last point and the alpha history when it handles the restart.
void TrailSceneNode::Reset() {
    m_vertexWrite = 0;
    m_indexWrite = 0;
    m_indicesInUse = 0;
    m_restart = true;
}

// For a premultiplied trail the alpha is multiplied into the colour and also kept: red 200 with
// alpha 128 becomes 200 * 128 / 255 = 100.
video::SColor TrailSceneNode::colourFor(video::SColor c) const {
    if (m_premultiplied) {
        c.r = static_cast<u8>(std::min<u32>(255u, c.r * c.a / 255u));
        c.g = static_cast<u8>(std::min<u32>(255u, c.g * c.a / 255u));
        c.b = static_cast<u8>(std::min<u32>(255u, c.b * c.a / 255u));
    }
    return c;
}

// The invisible end of a fade. A premultiplied colour has to go to black as well, because its RGB
// already carries the alpha; otherwise the RGB stays, so that only alpha changes along the fade.
video::SColor TrailSceneNode::transparent() const {
    if (m_premultiplied) return video::SColor(0, 0, 0, 0);
    video::SColor c = m_colour;
    c.a = 0;
    return c;
}

// Fills slots at and at + 1 with the two edges of the ribbon at one point. Positions are even and
// the capacity is even, so a pair never straddles the end of the ring.
void TrailSceneNode::writePair(u16 at, const vector3df& point, const vector3df& side, float v, video::SColor colour) {
    const vector3df first = point + side;
    const vector3df second = point - side;
    // The first edge takes the second U unless swapped.
    const float firstU = m_swapU ? m_u0 : m_u1;
    const float secondU = m_swapU ? m_u1 : m_u0;
    m_vertices[at] = {first.X, first.Y, first.Z, firstU, v, 0.f, 1.f, 0.f, colour};
    m_vertices[at + 1] = {second.X, second.Y, second.Z, secondU, v, 0.f, 1.f, 0.f, colour};
}

// Called once per UpdateTrails for each ribbon, whether or not the node is visible. The steps
// depend on their order: the rings must have room before anything is written, and a step back must
// happen before the quad and pair positions are read.
void TrailSceneNode::Update() {
    if (!m_owner || !m_vertices || !m_indices || m_vertexCapacity < 4) return;
    const u16 cap = m_vertexCapacity;

    // 1. The rings.
    if (m_vertexWrite >= cap) m_vertexWrite = 0;
    // A full index ring drops its oldest quad by shifting, so the quads stay in order from oldest
    // to newest and the used part starts at 0, which Render needs for its copy. With 4 segments
    // the ring holds 24 indices; the 6 oldest go and writing resumes at 18.
    if (m_indexWrite >= m_indexCapacity) {
        std::memmove(m_indices, m_indices + 6, (m_indexCapacity - 6) * sizeof(u16));
        m_indexWrite = static_cast<u16>(m_indexWrite - 6);
        m_indicesInUse = static_cast<u16>(m_indicesInUse >= 6 ? m_indicesInUse - 6 : 0);
    }

    // 2. The point and the ribbon's cross direction.
    const core::matrix4& transform = getAbsoluteTransformation();
    const vector3df P = transform.getTranslation();
    // The local -X axis turned into world space, half a width long, so the two edges lie one full
    // width apart.
    vector3df side(-1.f, 0.f, 0.f);
    transform.rotateVect(side);
    side *= m_width * 0.5f;

    // 3. A new ribbon: its first pair, no quad yet.
    if (m_restart) {
        m_restart = false;
        video::SColor c = m_colour;
        // With a fading tail the ribbon starts out transparent, as its first pair is also its
        // first tail.
        if (m_fadeTail) c.a = 0;
        c = colourFor(c);
        m_v = 0.f;
        writePair(m_vertexWrite, P, side, 0.f, c);
        m_vertexWrite = static_cast<u16>(m_vertexWrite + 2);
        m_lastPoint = P;
        // Takes the ribbon's own alpha, not the zeroed one of the fading tail, so that a visible
        // ribbon is not taken for a hidden one at its next step.
        m_previousAlpha = m_colour.a;
        m_hiddenHead = false;
        return;
    }

    // 4. Not far enough yet.
    const float distanceSq = (P - m_lastPoint).getLengthSQ();
    if (distanceSq < m_minimumStep * m_minimumStep) return;

    // 5.
    video::SColor c = colourFor(m_colour);
    m_v += m_vStep;

    // 6. A run of hidden segments keeps only its newest one.
    const bool hidden = m_colour.a == 0 && m_previousAlpha == 0;
    bool steppedBack = false;
    // Steps back over the last hidden pair and its quad so that they are overwritten. A long
    // hidden stretch thus uses one segment of the ring and does not push the visible part out.
    // Adding the capacity before the modulo keeps the position from going negative: vertex
    // position 0 of 10 becomes 8.
    if (hidden && m_hiddenHead) {
        m_vertexWrite = static_cast<u16>((m_vertexWrite + cap - 2) % cap);
        m_indexWrite = static_cast<u16>((m_indexWrite + m_indexCapacity - 6) % m_indexCapacity);
        m_indicesInUse = static_cast<u16>(m_indicesInUse >= 6 ? m_indicesInUse - 6 : 0);
        steppedBack = true;
    }

    // 7. Fade head: the previous pair moves up behind the point, the new one is transparent.
    vector3df last = P;
    // Left out after a step back, because the previous pair is then the one the hidden stretch
    // hangs from, and moving it would shift the end of what is still visible.
    if (m_fadeHead && m_indicesInUse > 6 && !steppedBack) {
        const float distance = std::sqrt(distanceSq);
        vector3df M = P;
        // With a minimum step of 0 the point may not have moved at all, and the division below
        // would be by zero. Otherwise M lies at most half a width behind P: width 4 and distance
        // 10 put it 2 back, distance 3 puts it 1.5 back.
        if (distance > 0.f) {
            const float d = std::min(m_width * 0.5f, distance * 0.5f);
            M = P + (m_lastPoint - P) * (d / distance);
        }
        writePair(static_cast<u16>((m_vertexWrite + cap - 2) % cap), M, side, m_v, c);
        c = transparent();
        // The pair at P is provisional and moves up on the next step, so the next distance is
        // measured from M, the last settled point.
        last = M;
    }

    // 8. The quad.
    const u16 b = m_vertexBase;
    const u16 w = m_vertexWrite;
    u16* q = m_indices + m_indexWrite;
    if (!hidden) {
        // Indices are absolute in the trail's vertex array, hence the base, while the modulo wraps
        // within the ribbon's slice. With base 10, capacity 10 and write position 0, the previous
        // pair is 18 and 19 and the quad is 10, 19, 18, 10, 11, 19.
        const u16 p1 = static_cast<u16>(b + (w + cap - 1) % cap);
        const u16 p2 = static_cast<u16>(b + (w + cap - 2) % cap);
        const u16 quad[6] = {static_cast<u16>(b + w), p1, p2, static_cast<u16>(b + w), static_cast<u16>(b + w + 1), p1};
        std::memcpy(q, quad, sizeof quad);
    } else {
        // Triangles with a repeated corner cover no area. The hidden segment still fills its six
        // indices, so the ring keeps its fixed stride.
        const u16 x = static_cast<u16>(b + w);
        const u16 y = static_cast<u16>(b + w + 1);
        const u16 quad[6] = {x, y, x, x, y, x};
        std::memcpy(q, quad, sizeof quad);
    }
    m_indexWrite = static_cast<u16>(m_indexWrite + 6);
    if (m_indicesInUse < m_indexCapacity) m_indicesInUse = static_cast<u16>(m_indicesInUse + 6);

    // 9. The new pair.
    writePair(w, P, side, m_v, c);
    m_vertexWrite = static_cast<u16>(w + 2);

    // 10. Fade tail: the oldest pairs of the ring go transparent.
    if (m_fadeTail) {
        const video::SColor t = transparent();
        m_vertices[(m_vertexWrite + 2) % cap].Colour = t;
        m_vertices[(m_vertexWrite + 3) % cap].Colour = t;
    }

    // 11.
    m_lastPoint = last;
    m_previousAlpha = m_colour.a;
    m_hiddenHead = hidden;
}

// Trails -----------------------------------------------------------------------------------------

Trail::Trail(video::IVideoDriver* driver, u32 segments, const boost::intrusive_ptr<video::ITexture>& texture, u32 width,
             u32 minimumStep, bool additive)
    : m_driver(driver), m_segments(segments), m_width(static_cast<float>(width)),
      m_minimumStep(static_cast<float>(minimumStep)), m_premultiplied(additive) {
    // Without a driver, or when the effect can't be built, the material stays null; SetTexture and
    // Render both allow for that.
    if (driver) {
        if (additive) {
            collada::CColladaDatabase database("CustomEffects.bdae");
            const boost::intrusive_ptr<video::CMaterialRenderer> renderer =
                database.isValid() ? database.constructEffect(driver, kAdditiveEffect) : nullptr;
            if (renderer) m_material = video::CMaterial::allocate(renderer, kAdditiveEffect);
        } else if (video::CMaterialRendererManager* renderers = driver->getMaterialRendererManager()) {
            m_material = renderers->createBuiltInMaterial(kBlendRenderer);
        }
    }
    SetTexture(texture);
    if (m_material) {
        video::CMaterialRenderer* renderer = m_material->getRenderer();
        const u8 technique = m_material->getTechnique();
        if (const video::SRenderPass* pass = renderer ? renderer->getPass(technique, 0) : nullptr) {
            video::SRenderState state = pass->RenderState;
            // A ribbon's winding depends on which side it is seen from, so culling would hide it
            // from one of them. The state is set on the renderer, not on the material alone.
            state.Flags &= ~video::SRenderState::CullEnableBit;
            renderer->setRenderState(technique, 0, state);
        }
    }
}

Trail::~Trail() {
    m_streams = nullptr;
    m_material = nullptr;
    // The ribbons belong to their cars: they only lose their link here.
    for (TrailSceneNode* node : m_nodes) {
        delete[] node->m_indices;
        node->m_indices = nullptr;
        node->m_vertices = nullptr;
        // Clearing the owner keeps the node's destructor from calling back into a deleted trail.
        node->m_owner = nullptr;
    }
    m_nodes.clear();
}

void Trail::SetTexture(const boost::intrusive_ptr<video::ITexture>& texture) {
    if (!m_material || !m_material->getRenderer()) return;
    const u16 id = m_material->getRenderer()->getParameterIDBySemantic(video::ESPT_TEXTURE);
    if (id != 0xffff) m_material->setParameter(id, 0, texture);
}

bool Trail::AddNode(TrailSceneNode* node) {
    if (!node) return false;
    // N segments need N + 1 pairs. With 100 segments a ribbon takes 202 vertices, so 324 ribbons
    // (65448 vertices) fit and a 325th is refused.
    const u32 pairs = m_segments + 1;
    if ((m_nodes.size() + 1) * pairs * 2 > 65536u) {
        os::Log::writef(ELL_ERROR, "Trail: a ribbon more would take %u vertices, past 16-bit indices",
                        static_cast<unsigned>((m_nodes.size() + 1) * pairs * 2));
        return false;
    }
    // A ribbon belongs to one trail at a time. The old trail frees the index ring and clears the
    // links before this one sets its own.
    if (node->m_owner && node->m_owner != this) node->m_owner->RemoveNode(node);
    node->m_restart = true;
    node->m_lastPoint.set(0.f, 0.f, 0.f);
    node->m_width = m_width;
    node->m_minimumStep = m_minimumStep;
    node->m_indexCapacity = static_cast<u16>(m_segments * 6);
    node->m_indicesInUse = 0;
    delete[] node->m_indices;
    node->m_indices = new u16[m_segments * 6]();
    node->m_owner = this;
    // The fade settings are copied here, so changing them on the trail later does not reach
    // ribbons already added.
    node->m_fadeTail = m_fadeTail;
    node->m_fadeHead = m_fadeHead;
    node->m_premultiplied = m_premultiplied;
    if (std::find(m_nodes.begin(), m_nodes.end(), node) == m_nodes.end()) m_nodes.push_back(node);
    Rebuild();
    return true;
}

// The remaining ribbons keep their slices and go on drawing, because the arrays are not compacted
// here.
void Trail::RemoveNode(TrailSceneNode* node) {
    if (!node) return;
    const auto it = std::find(m_nodes.begin(), m_nodes.end(), node);
    if (it == m_nodes.end()) {
        Rebuild();
        return;
    }
    delete[] node->m_indices;
    node->m_indices = nullptr;
    node->m_vertices = nullptr;
    node->m_owner = nullptr;
    m_nodes.erase(it);
}

// Sizes the arrays for the current ribbons, clears them and deals out the slices, so what every
// ribbon had drawn so far is gone. With 4 segments and 3 ribbons there are 30 vertices and 72
// indices, and the slices start at 0, 10 and 20. An empty trail keeps its old arrays.
void Trail::Rebuild() {
    const u32 n = static_cast<u32>(m_nodes.size());
    const u32 s = m_segments;
    if (n * s == 0) return;
    m_vertexCount = (s + 1) * n * 2;
    m_indexCount = n * s * 6;
    m_vertexArray.assign(m_vertexCount, STrailVertex{});
    m_indexArray.assign(m_indexCount, 0);
    const u32 vertexBytes = m_vertexCount * sizeof(STrailVertex);
    const u32 indexBytes = m_indexCount * sizeof(u16);
    // Assigning may have moved the arrays' storage, so existing buffers are pointed at it again,
    // as are the nodes' vertex pointers below.
    if (m_vertexBuffer && m_indexBuffer) {
        m_vertexBuffer->reset(vertexBytes, m_vertexArray.data(), false);
        m_indexBuffer->reset(indexBytes, m_indexArray.data(), false);
    } else if (m_driver) {
        m_driver->createBuffer(m_vertexBuffer, video::EBT_VERTEX, video::EBU_CLIENT_ONLY, vertexBytes,
                               m_vertexArray.data(), false);
        m_driver->createBuffer(m_indexBuffer, video::EBT_INDEX, video::EBU_CLIENT_ONLY, indexBytes, m_indexArray.data(),
                               false);
    }
    const u32 mask = video::getVertexAttributeMask(video::EVA_POSITION) |
                     video::getVertexAttributeMask(video::EVA_TEXCOORD0) |
                     video::getVertexAttributeMask(video::EVA_NORMAL) | video::getVertexAttributeMask(video::EVA_COLOR0);
    if (!m_streams) m_streams = video::CVertexStreams::allocate(mask);
    if (m_vertexBuffer) {
        // The offsets 0, 12, 20 and 32 follow the layout of STrailVertex and must change along
        // with it.
        const video::SVertexStreamDescription d[4] = {{m_vertexBuffer.get(), 0, video::EVAVT_FLOAT, 3, sizeof(STrailVertex)},
                                                      {m_vertexBuffer.get(), 12, video::EVAVT_FLOAT, 2, sizeof(STrailVertex)},
                                                      {m_vertexBuffer.get(), 20, video::EVAVT_FLOAT, 3, sizeof(STrailVertex)},
                                                      {m_vertexBuffer.get(), 32, video::EVAVT_UBYTE, 4, sizeof(STrailVertex)}};
        m_streams->setStreams(d, mask, false);
    }
    m_streams->setVertexCount(m_vertexCount);
    const u32 stride = 2 * s + 2;
    for (u32 k = 0; k < n; ++k) {
        TrailSceneNode* node = m_nodes[k];
        node->m_vertices = m_vertexArray.data() + k * stride;
        node->m_vertexBase = static_cast<u16>(k * stride);
        node->m_vertexCapacity = static_cast<u16>(stride);
        node->m_vertexWrite = 0;
        node->m_indexWrite = 0;
        node->m_indicesInUse = 0;
    }
}

void Trail::Render() {
    m_lastDrawn = 0;
    u32 total = 0;
    for (TrailSceneNode* node : m_nodes) {
        if (!node->isVisible() || !node->m_indices) continue;
        // The indices are already absolute, so the rings are simply joined: ribbons using 24 and
        // 12 indices give one draw of 36. The array can't overflow, as it has room for the full
        // ring of each ribbon.
        std::memcpy(m_indexArray.data() + total, node->m_indices, node->m_indicesInUse * sizeof(u16));
        total += node->m_indicesInUse;
    }
    if (total == 0 || !m_driver || !m_streams) return;
    // The vertices are written in world space, so the world transform has to be the identity.
    m_driver->setTransform(video::ETS_WORLD, core::matrix4());
    m_driver->setMaterial(m_material, m_material ? m_material->getTechnique() : video::IVideoDriver::NoTechnique, nullptr);
    drawMeshBufferAndRelease(m_driver, m_streams,
                             video::SPrimitiveStream(m_indexBuffer, 0, total, 0, m_vertexCount, video::EIT_16BIT,
                                                     video::EPT_TRIANGLES),
                             nullptr);
    m_lastDrawn = total;
}

// The two lists -------------------------------------------------------------------------------------

Trail* TrailLists::CreateTrail(u32 segments, const boost::intrusive_ptr<video::ITexture>& texture, u32 width,
                               u32 minimumStep, s32 list, bool additive) {
    // The largest count, 10922, gives 65532 indices per ribbon; one more would give 65538 and wrap
    // the 16-bit capacity.
    if (segments == 0 || segments > Trail::kMaxSegments) {
        os::Log::writef(ELL_ERROR, "Trail: %u segments per ribbon refused (1 to %u)", segments, Trail::kMaxSegments);
        return nullptr;
    }
    if (list != 0 && list != 1) {
        os::Log::writef(ELL_ERROR, "Trail: no trail list %d", list);
        return nullptr;
    }
    Trail* trail = new Trail(m_driver, segments, texture, width, minimumStep, additive);
    m_lists[list].push_back(trail);
    return trail;
}

// Reaches only the trails now in the list; one created later keeps the texture it was created
// with.
void TrailLists::SetTrailTexture(s32 list, const boost::intrusive_ptr<video::ITexture>& texture) {
    if (list != 0 && list != 1) return;
    for (Trail* trail : m_lists[list]) trail->SetTexture(texture);
}

void TrailLists::UpdateTrails() {
    for (const std::vector<Trail*>& list : m_lists)
        for (Trail* trail : list)
            for (TrailSceneNode* node : trail->GetNodes()) node->Update();
}

void TrailLists::RenderTrails(int32_t list) {
    if (list != 0 && list != 1) return;
    for (Trail* trail : m_lists[list]) trail->Render();
}

// Looks in both lists, so the caller need not know which one holds the trail. A pointer found in
// neither, null included, is ignored.
void TrailLists::DeleteTrail(Trail* trail) {
    for (std::vector<Trail*>& list : m_lists) {
        const auto it = std::find(list.begin(), list.end(), trail);
        if (it == list.end()) continue;
        list.erase(it);
        delete trail;
        return;
    }
}

void TrailLists::DeleteAllTrails() {
    for (std::vector<Trail*>& list : m_lists) {
        while (!list.empty()) {
            delete list.back();
            list.pop_back();
        }
        list.clear();
        list.shrink_to_fit();
    }
}
