/*
 * Cuts indexed triangle draws into groups of neighbouring triangles and bakes them into append
 * buffers. For a draw, computeClusters groups the triangles by grid cell or with a kd-tree,
 * CEmitter turns every group into small draws with buffers of their own, and bakeEntry adds these
 * to the current append buffer, flushing it to the consumer when it is full. Draws that give fewer
 * than two groups go through appendEntry, which cuts them only when they are too large. A current
 * append buffer and a batch baker must exist beforehand, otherwise draws are dropped.
 */
#include "video/CSpatialClusteringDriver.h"

#include "os.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <queue>
#include <vector>

namespace zorvik::video {

namespace {

// The number is the triangle's place in the index list, by which CEmitter finds its indices again.
// The centre is that of the bounding box, not the mean of the corners: corners at x = 0, 0 and 6
// give 3, not 2.
struct STriangleRecord {
    u32 Number;
    f32 Min[3];
    f32 Max[3];
    f32 centre(u32 axis) const { return (Min[axis] + Max[axis]) * 0.5f; }
};

// The root is left out because distances are only compared with each other; CKdTree::search
// squares its plane distance to match.
f32 squaredDistance(const f32 a[3], const f32 b[3]) {
    const f32 x = a[0] - b[0];
    const f32 y = a[1] - b[1];
    const f32 z = a[2] - b[2];
    return x * x + y * y + z * z;
}

// Float to int by truncation, saturating; NaN gives 0.
s32 truncateSaturating(f32 v) {
    if (!(v == v)) return 0;
    // As a float this limit rounds to 2147483648, the first value that the cast below could not
    // hold.
    if (v >= 2147483647.f) return std::numeric_limits<s32>::max();
    if (v <= -2147483648.f) return std::numeric_limits<s32>::min();
    return static_cast<s32>(v);
}

// Gives the position of the highest set bit: 0 for 0, 3 for 5 and 4 for 8. computeClusters uses it
// as the tree depth.
u32 significantBits(u32 m) {
    u32 d = 0;
    while (m) {
        ++d;
        m >>= 1;
    }
    return d;
}

// Reads the triangle list of a 16-bit indexed triangle draw with its per-triangle boxes. False when
// the draw cannot be read (no index buffer, another layout, data outside its buffers).
bool readTriangles(const CVertexStreams& streams, const SPrimitiveStream& primitives,
                   std::vector<STriangleRecord>& triangles, f32 boxMin[3], f32 boxMax[3]) {
    if (!primitives.IndexBuffer || primitives.IndexType != EIT_16BIT || primitives.PrimitiveType != EPT_TRIANGLES)
        return false;
    if (streams.getStreamCount() == 0) return false;
    // The first stream is taken as the position; its values must be floats or shorts.
    const SVertexStream& position = streams.getStreams()[0];
    if (!position.Buffer || (position.ValueType != EVAVT_FLOAT && position.ValueType != EVAVT_SHORT) ||
        position.ComponentCount == 0)
        return false;
    // Leftover indices that do not complete a triangle are ignored: 10 indices make 3 triangles.
    const u32 count = primitives.ElementCount / 3;
    if (count == 0) return false;
    IBuffer& indexBuffer = *primitives.IndexBuffer;
    // Three 16-bit indices take 6 bytes. The sum is formed in 64 bits so that a large count cannot
    // wrap past the test.
    if (primitives.IndexOffset + static_cast<u64>(count) * 6 > indexBuffer.getSize()) return false;

    const u8* indices = static_cast<const u8*>(indexBuffer.mapConst(EBMA_READ_CLIENT));
    if (!indices) return false;
    const u8* positions = static_cast<const u8*>(position.Buffer->mapConst(EBMA_READ_CLIENT));
    if (!positions) {
        // The index buffer is already mapped at this point and must be unmapped on this way out
        // too.
        indexBuffer.unmap();
        return false;
    }
    indices += primitives.IndexOffset;
    // A fourth component is ignored, and missing ones stay at the zeros set for every corner
    // below.
    const u32 components = std::min<u32>(position.ComponentCount, 3);
    const u32 elementBytes = position.getElementSize();
    bool ok = true;
    triangles.resize(count);
    for (u32 t = 0; t < count && ok; ++t) {
        STriangleRecord& r = triangles[t];
        r.Number = t;
        for (u32 corner = 0; corner < 3; ++corner) {
            u16 index;
            std::memcpy(&index, indices + 6 * static_cast<std::size_t>(t) + 2 * corner, 2);
            // Each index is checked before its vertex is read. A bad one ends both loops, and the
            // whole draw counts as unreadable.
            if (!position.rangeFits(index, 1, elementBytes)) {
                ok = false;
                break;
            }
            const u8* p = positions + position.Offset + static_cast<std::size_t>(index) * position.Stride;
            f32 v[3] = {0.f, 0.f, 0.f};
            for (u32 c = 0; c < components; ++c) {
                if (position.ValueType == EVAVT_FLOAT) {
                    // Copied byte by byte because offset and stride need not leave the value
                    // aligned for a float.
                    std::memcpy(&v[c], p + 4 * c, 4);
                } else {
                    s16 s;
                    std::memcpy(&s, p + 2 * c, 2);
                    // Shorts are used as plain numbers without scaling, so grid cell sizes apply
                    // in the same units.
                    v[c] = s;
                }
            }
            for (u32 c = 0; c < 3; ++c) {
                // The first corner sets the box, so the records need no starting values; the first
                // triangle does the same for the overall box.
                if (corner == 0 || v[c] < r.Min[c]) r.Min[c] = v[c];
                if (corner == 0 || v[c] > r.Max[c]) r.Max[c] = v[c];
            }
        }
        for (u32 c = 0; ok && c < 3; ++c) {
            if (t == 0 || r.Min[c] < boxMin[c]) boxMin[c] = r.Min[c];
            if (t == 0 || r.Max[c] > boxMax[c]) boxMax[c] = r.Max[c];
        }
    }
    // Reached after a failed read as well, so every map above has its unmap.
    position.Buffer->unmap();
    indexBuffer.unmap();
    return ok;
}

// The kd-tree of the budget mode: nodes from one pool, triangles inserted by their centres.
class CKdTree {
public:
    // The records are held by reference: they must outlive the tree and keep their order, since a
    // triangle's place indexes the records, m_leafOf and m_removed alike.
    CKdTree(std::vector<STriangleRecord>& triangles, const f32 boxMin[3], const f32 boxMax[3], u32 depth)
        : m_triangles(triangles), m_leafOf(triangles.size(), nullptr), m_removed(triangles.size(), 0) {
        SNode* root = makeNode(nullptr, boxMin, boxMax, 0);
        for (u32 i = 0; i < triangles.size(); ++i) insert(root, i, depth);
        m_root = root;
        m_remaining = static_cast<u32>(triangles.size());
    }

    u32 remaining() const { return m_remaining; }

    // The remaining triangle whose centre is farthest from the point (the first found among
    // equals).
    u32 farthestFrom(const f32 point[3]) const {
        u32 best = 0;
        // Starts below zero so that a triangle lying exactly on the point can win. With nothing
        // left the result is 0, so callers test remaining() first.
        f32 bestDistance = -1.f;
        visitFarthest(m_root, point, best, bestDistance);
        return best;
    }

    // Up to k remaining triangles nearest to the point, farthest first.
    std::vector<u32> nearest(const f32 point[3], u32 k) const {
        Heap heap;
        // With k = 0 the search would ask for the top of an empty heap, so it is not started.
        if (k) search(m_root, point, k, heap);
        std::vector<u32> result;
        result.reserve(heap.size());
        while (!heap.empty()) {
            result.push_back(heap.top().second);
            heap.pop();
        }
        return result;
    }

    void remove(u32 triangle) {
        // A second removal must do nothing, or the counts would fall twice.
        if (m_removed[triangle]) return;
        m_removed[triangle] = 1;
        --m_remaining;
        // Lowers the count in the leaf and in every node above it, so that searches can skip
        // emptied subtrees. The leaf's list itself is left alone.
        for (SNode* n = m_leafOf[triangle]; n; n = n->Parent) --n->Alive;
    }

    void centreOf(u32 triangle, f32 out[3]) const {
        for (u32 c = 0; c < 3; ++c) out[c] = m_triangles[triangle].centre(c);
    }

private:
    struct SNode {
        SNode* Parent = nullptr;
        SNode* Child[2] = {nullptr, nullptr};
        f32 Min[3];
        f32 Max[3];
        f32 Split = 0.f;
        u32 Axis = 0;
        // The number of triangles at or below this node that have not been removed.
        u32 Alive = 0;
        // Filled only in nodes at the full depth; nodes above hold no triangles of their own.
        std::vector<u32> Leaf;
    };
    // (squared distance, triangle); the largest on top, ties by the higher triangle number.
    using Heap = std::priority_queue<std::pair<f32, u32>>;

    SNode* makeNode(SNode* parent, const f32 mn[3], const f32 mx[3], u32 axis) {
        // A deque does not move its elements when it grows at the end, so the node pointers held
        // by parents, children and m_leafOf stay valid.
        m_pool.emplace_back();
        SNode* n = &m_pool.back();
        n->Parent = parent;
        for (u32 c = 0; c < 3; ++c) {
            n->Min[c] = mn[c];
            n->Max[c] = mx[c];
        }
        n->Axis = axis;
        // The middle of the node's box, not the median of its triangles, so the two sides may hold
        // very different numbers.
        n->Split = (mn[axis] + mx[axis]) * 0.5f;
        return n;
    }

    void insert(SNode* node, u32 triangle, u32 depth) {
        const STriangleRecord& r = m_triangles[triangle];
        // Every triangle goes down the same number of levels, and missing nodes are made on the
        // way. With depth 0 the root is the only leaf.
        for (u32 level = depth; level > 0; --level) {
            ++node->Alive;
            // A centre exactly on the split goes to side 1; search picks its near side by the same
            // rule.
            const u32 side = node->Split > r.centre(node->Axis) ? 0 : 1;
            if (!node->Child[side]) {
                f32 mn[3];
                f32 mx[3];
                for (u32 c = 0; c < 3; ++c) {
                    mn[c] = node->Min[c];
                    mx[c] = node->Max[c];
                }
                // The child gets its half of the box: from 0 to 8 with the split at 4, side 0
                // covers 0 to 4 and side 1 covers 4 to 8.
                if (side == 0) mx[node->Axis] = node->Split;
                else mn[node->Axis] = node->Split;
                // The axes take turns from level to level: x, y, z, then x again.
                node->Child[side] = makeNode(node, mn, mx, (node->Axis + 1) % 3);
            }
            node = node->Child[side];
        }
        // The loop counts only the nodes it leaves, so the leaf is counted here.
        ++node->Alive;
        node->Leaf.push_back(triangle);
        m_leafOf[triangle] = node;
    }

    // Walks every subtree that still has triangles, without pruning by distance. The strict
    // comparison keeps the first one found among equals.
    void visitFarthest(const SNode* node, const f32 point[3], u32& best, f32& bestDistance) const {
        if (!node || node->Alive == 0) return;
        for (u32 t : node->Leaf) {
            if (m_removed[t]) continue;
            f32 c[3];
            centreOf(t, c);
            const f32 d = squaredDistance(c, point);
            if (d > bestDistance) {
                bestDistance = d;
                best = t;
            }
        }
        visitFarthest(node->Child[0], point, best, bestDistance);
        visitFarthest(node->Child[1], point, best, bestDistance);
    }

    void search(const SNode* node, const f32 point[3], u32 k, Heap& heap) const {
        if (!node || node->Alive == 0) return;
        for (u32 t : node->Leaf) {
            if (m_removed[t]) continue;
            f32 c[3];
            centreOf(t, c);
            const f32 d = squaredDistance(c, point);
            // The heap is filled to k first. After that a nearer triangle pushes out the farthest
            // one kept, while an equal distance changes nothing.
            if (heap.size() < k) {
                heap.emplace(d, t);
            } else if (d < heap.top().first) {
                heap.pop();
                heap.emplace(d, t);
            }
        }
        // The nearer side goes first, which tends to bring the heap's largest distance down before
        // the other side is considered.
        const u32 nearSide = node->Split > point[node->Axis] ? 0 : 1;
        search(node->Child[nearSide], point, k, heap);
        const f32 plane = point[node->Axis] - node->Split;
        // The far side can hold something nearer only if the split plane itself is nearer than the
        // worst triangle kept. With the point at 5 and the split at 2 the squared distance is 9,
        // so a full heap whose top is 7 skips that side.
        if (heap.size() < k || plane * plane < heap.top().first) search(node->Child[1 - nearSide], point, k, heap);
    }

    std::vector<STriangleRecord>& m_triangles;
    // Maps a triangle to its leaf, where remove starts its way up to the root.
    std::vector<SNode*> m_leafOf;
    std::vector<u8> m_removed;
    std::deque<SNode> m_pool;
    SNode* m_root = nullptr;
    u32 m_remaining = 0;
};

// How an entry's vertices are copied: interleaved blocks or record by record.
struct SVertexLayout {
    bool Interleaved = false;
    u32 SmallestOffset = 0;
    // The shared stride when interleaved, otherwise the sum of the element sizes. It stays 0 when
    // no stream has a buffer, which makes the emitter unusable.
    u32 VertexSize = 0;
};

SVertexLayout layoutOf(const CVertexStreams& streams) {
    SVertexLayout layout;
    const SVertexStream* records = streams.getStreams();
    const SVertexStream* first = nullptr;
    u32 smallest = 0xFFFFFFFF;
    u32 largest = 0;
    u32 largestExtent = 0;
    bool sameLayout = true;
    u32 packed = 0;
    for (u32 i = 0; i < streams.getStreamCount(); ++i) {
        const SVertexStream& r = records[i];
        if (!r.Buffer) continue;
        packed += r.getElementSize();
        if (!first) first = &r;
        // One buffer and one stride: an interleaved vertex.
        if (r.Stride != first->Stride || r.Buffer != first->Buffer) sameLayout = false;
        smallest = std::min(smallest, r.Offset);
        // Finds the stream that starts last; its size is needed to tell where the vertex ends.
        if (r.Offset >= largest) {
            largest = r.Offset;
            largestExtent = r.getElementSize();
        }
    }
    if (!first) return layout;
    layout.SmallestOffset = smallest;
    // Tells interleaved vertices from separate arrays in one buffer. Offsets 0, 12 and 24 with a
    // last element of 8 bytes and a stride of 32 give 8 + 24 = 32, which fits. Two arrays at 0 and
    // 12000 with a stride of 12 do not.
    layout.Interleaved = sameLayout && first->Stride != 0 && largestExtent + (largest - smallest) <= first->Stride;
    layout.VertexSize = layout.Interleaved ? first->Stride : packed;
    return layout;
}

// Whether every vertex up to maxIndex can be read.
bool verticesReadable(const CVertexStreams& streams, const SVertexLayout& layout, u32 maxIndex) {
    // Only the largest index needs testing, since smaller ones lie earlier in the buffers.
    for (const SVertexStream* r = streams.getStreams(); r != streams.getStreamsEnd(); ++r) {
        if (!r->Buffer) continue;
        if (layout.Interleaved) {
            // The last vertex's block may end after the buffer; what lies in it is copied.
            if (layout.SmallestOffset + static_cast<u64>(maxIndex) * r->Stride >= r->Buffer->getSize()) return false;
        } else if (!r->rangeFits(maxIndex, 1, r->getElementSize())) {
            return false;
        }
    }
    return true;
}

struct SEntry {
    boost::intrusive_ptr<CVertexStreams> Streams;
    SPrimitiveStream Primitives;
};

// Re-emits triangles of a 16-bit triangle list as self-contained entries of at most maxVertices
// vertices and maxTriangles triangles each, every entry with its own vertex and index buffers
// holding only the vertices it uses.
class CEmitter {
public:
    // The streams and primitives are held by reference and must outlive the emitter. The two
    // tables are indexed directly by vertex index, so maxIndex must be the largest one in this
    // same index list, as maxIndexOf finds it.
    CEmitter(IVideoDriver& driver, const CVertexStreams& streams, const SPrimitiveStream& primitives, u32 maxIndex)
        : m_driver(driver), m_streams(streams), m_primitives(primitives), m_layout(layoutOf(streams)),
          m_stamp(static_cast<std::size_t>(maxIndex) + 1, 0), m_remap(static_cast<std::size_t>(maxIndex) + 1, 0),
          m_maxIndex(maxIndex) {}

    bool usable() const { return m_layout.VertexSize != 0 && verticesReadable(m_streams, m_layout, m_maxIndex); }

    void emit(const u32* triangles, u32 count, u32 maxVertices, u32 maxTriangles, std::vector<SEntry>& out) {
        // Limits too small for a single triangle emit nothing.
        if (!count || maxVertices < 3 || maxTriangles < 1) return;
        const u8* indices = static_cast<const u8*>(m_primitives.IndexBuffer->mapConst(EBMA_READ_CLIENT));
        if (!indices) return;
        indices += m_primitives.IndexOffset;
        // Runs of consecutive triangles that fit the limits.
        u32 runStart = 0;
        u32 vertices = 0;
        // A new generation number invalidates all stamps at once without clearing the table.
        // Stamps start at 0 and the number is raised before its first use, so untouched entries do
        // not match.
        ++m_generation;
        for (u32 i = 0; i < count; ++i) {
            u32 fresh = 0;
            for (u32 c = 0; c < 3; ++c) {
                const u16 index = readIndex(indices, triangles[i], c);
                if (m_stamp[index] != m_generation) {
                    // Counted once even when the triangle names it twice.
                    bool seen = false;
                    for (u32 e = 0; e < c; ++e) seen |= readIndex(indices, triangles[i], e) == index;
                    if (!seen) ++fresh;
                }
            }
            // The run is closed before the triangle that would exceed a limit. With at most 6
            // vertices, 5 already counted and 2 fresh ones, this triangle opens the next run.
            // Testing i > runStart keeps a run from being empty.
            if (i > runStart && (vertices + fresh > maxVertices || i - runStart + 1 > maxTriangles)) {
                emitRun(indices, triangles + runStart, i - runStart, out);
                runStart = i;
                vertices = 0;
                // emitRun has stamped vertices under a number of its own, so another one is needed
                // for the run that starts here.
                ++m_generation;
                fresh = 0;
                // In a new run every corner is fresh again, except one that the triangle itself
                // repeats.
                for (u32 c = 0; c < 3; ++c) {
                    const u16 index = readIndex(indices, triangles[i], c);
                    bool seen = false;
                    for (u32 e = 0; e < c; ++e) seen |= readIndex(indices, triangles[i], e) == index;
                    if (!seen) ++fresh;
                }
            }
            // Stamped only after the decision above, so that the corners count for the run the
            // triangle really joined.
            for (u32 c = 0; c < 3; ++c) m_stamp[readIndex(indices, triangles[i], c)] = m_generation;
            vertices += fresh;
        }
        // The loop emits a run only when the next one begins, so the last run is still pending
        // here.
        emitRun(indices, triangles + runStart, count - runStart, out);
        m_primitives.IndexBuffer->unmap();
    }

private:
    static u16 readIndex(const u8* indices, u32 triangle, u32 corner) {
        u16 v;
        std::memcpy(&v, indices + 6 * static_cast<std::size_t>(triangle) + 2 * corner, 2);
        return v;
    }

    void emitRun(const u8* indices, const u32* triangles, u32 count, std::vector<SEntry>& out) {
        if (!count) return;
        ++m_generation;
        // Room for the worst case, in which no vertex is shared. Two triangles with a common edge
        // and 32-byte vertices reserve 192 bytes and fill 128; the real count is set after
        // copying.
        const u32 vertexBytes = m_layout.VertexSize * 3 * count;
        boost::intrusive_ptr<IBuffer> vertexBuffer;
        m_driver.createBuffer(vertexBuffer, EBT_VERTEX, EBU_CLIENT_ONLY, vertexBytes,
                              IBuffer::allocateClientData(vertexBytes), true);
        boost::intrusive_ptr<IBuffer> indexBuffer;
        m_driver.createBuffer(indexBuffer, EBT_INDEX, EBU_CLIENT_ONLY, 6 * count, IBuffer::allocateClientData(6 * count),
                              true);
        if (!vertexBuffer || !indexBuffer) return;

        // The stream records are changed below, so this works on a clone and leaves the source
        // draw as it was.
        boost::intrusive_ptr<CVertexStreams> copy = m_streams.clone();
        u32 packedOffset = 0;
        for (SVertexStream* r = copy->getStreams(); r != copy->getStreamsEnd(); ++r) {
            if (!r->Buffer) continue;
            r->Buffer = vertexBuffer;
            if (m_layout.Interleaved) {
                // The copied block begins at the smallest offset, so offsets are made relative to
                // it: 100 and 112 become 0 and 12.
                r->Offset -= m_layout.SmallestOffset;
            } else {
                // Separate streams are packed one behind another within the vertex. copyVertex
                // walks them in the same order, and the two must stay in step.
                r->Offset = packedOffset;
                r->Stride = static_cast<u16>(m_layout.VertexSize);
                packedOffset += r->getElementSize();
            }
        }
        copy->updateBufferFlags(false);

        u8* to = static_cast<u8*>(vertexBuffer->map(EBMA_WRITE_CLIENT));
        u8* toIndices = static_cast<u8*>(indexBuffer->map(EBMA_WRITE_CLIENT));
        // Source data, each buffer mapped once.
        std::vector<std::pair<IBuffer*, const u8*>> sources;
        auto sourceOf = [&sources](IBuffer* buffer) -> const u8* {
            for (auto& s : sources)
                if (s.first == buffer) return s.second;
            const u8* p = static_cast<const u8*>(buffer->mapConst(EBMA_READ_CLIENT));
            // Only buffers that were really mapped are remembered, so the unmapping loop below
            // touches no others.
            if (p) sources.emplace_back(buffer, p);
            return p;
        };

        u32 copied = 0;
        bool ok = to && toIndices;
        for (u32 i = 0; ok && i < count; ++i) {
            for (u32 c = 0; ok && c < 3; ++c) {
                const u16 index = readIndex(indices, triangles[i], c);
                // The first use of a vertex copies it and gives it the next number; later uses
                // take that number. Triangles 40 41 42 and 42 41 43 become 0 1 2 and 2 1 3.
                if (m_stamp[index] != m_generation) {
                    m_stamp[index] = m_generation;
                    m_remap[index] = copied;
                    ok = copyVertex(index, to + static_cast<std::size_t>(copied) * m_layout.VertexSize, sourceOf);
                    ++copied;
                }
                const u16 remapped = static_cast<u16>(m_remap[index]);
                std::memcpy(toIndices + 6 * static_cast<std::size_t>(i) + 2 * c, &remapped, 2);
            }
        }
        for (auto& s : sources) s.first->unmap();
        if (to) vertexBuffer->unmap();
        if (toIndices) indexBuffer->unmap();
        // A run with an unreadable source is dropped as a whole, but only after everything has
        // been unmapped.
        if (!ok) return;

        copy->setVertexCount(copied);
        out.push_back({copy, SPrimitiveStream(indexBuffer, 0, 3 * count, 0, copied, EIT_16BIT, EPT_TRIANGLES)});
    }

    template <typename SourceOf>
    bool copyVertex(u16 index, u8* to, SourceOf& sourceOf) {
        if (m_layout.Interleaved) {
            const SVertexStream* first = nullptr;
            // A stream with a buffer exists here, because usable() requires a vertex size other
            // than 0.
            for (const SVertexStream* r = m_streams.getStreams(); r != m_streams.getStreamsEnd() && !first; ++r)
                if (r->Buffer) first = r;
            const u8* from = sourceOf(first->Buffer.get());
            if (!from) return false;
            const u64 at = m_layout.SmallestOffset + static_cast<u64>(index) * first->Stride;
            // The last vertex may be cut short by the end of the buffer. With a stride of 32 and
            // 24 bytes left, 24 are copied and the other 8 are zeroed.
            const u64 available = first->Buffer->getSize() > at ? first->Buffer->getSize() - at : 0;
            const u32 bytes = static_cast<u32>(std::min<u64>(m_layout.VertexSize, available));
            std::memcpy(to, from + at, bytes);
            if (bytes < m_layout.VertexSize) std::memset(to + bytes, 0, m_layout.VertexSize - bytes);
            return true;
        }
        for (const SVertexStream* r = m_streams.getStreams(); r != m_streams.getStreamsEnd(); ++r) {
            if (!r->Buffer) continue;
            const u8* from = sourceOf(r->Buffer.get());
            if (!from) return false;
            const u32 bytes = r->getElementSize();
            std::memcpy(to, from + r->Offset + static_cast<std::size_t>(index) * r->Stride, bytes);
            to += bytes;
        }
        return true;
    }

    IVideoDriver& m_driver;
    const CVertexStreams& m_streams;
    const SPrimitiveStream& m_primitives;
    SVertexLayout m_layout;
    std::vector<u32> m_stamp;
    std::vector<u32> m_remap;
    u32 m_maxIndex;
    u32 m_generation = 0;
};

// The largest index of a 16-bit triangle list (its index buffer in range).
bool maxIndexOf(const SPrimitiveStream& primitives, u32& maxIndex) {
    if (!primitives.IndexBuffer || primitives.IndexType != EIT_16BIT) return false;
    // Rounds down to whole triangles, so stray indices at the end do not raise the maximum.
    const u32 count = primitives.ElementCount / 3 * 3;
    if (primitives.IndexOffset + static_cast<u64>(count) * 2 > primitives.IndexBuffer->getSize()) return false;
    const u8* p = static_cast<const u8*>(primitives.IndexBuffer->mapConst(EBMA_READ_CLIENT));
    if (!p) return false;
    p += primitives.IndexOffset;
    maxIndex = 0;
    for (u32 i = 0; i < count; ++i) {
        u16 v;
        std::memcpy(&v, p + 2 * static_cast<std::size_t>(i), 2);
        maxIndex = std::max<u32>(maxIndex, v);
    }
    primitives.IndexBuffer->unmap();
    return true;
}

} // namespace

// Without a source the screen size is 0 by 0 and no features are copied. With one, its feature
// bits are taken over one by one.
CSpatialClusteringDriver::CSpatialClusteringDriver(u32 appendVertexBytes, u32 appendIndexBytes, IVideoDriver* source)
    : CNullDriver(source, source ? source->getScreenSize() : core::dimension2di(0, 0)),
      m_appendVertexBytes(appendVertexBytes),
      m_appendIndexBytes(appendIndexBytes) {
    setOption(EDO_BATCHING, true);
    if (source)
        for (u32 bit = 0; bit < EDF_COUNT; ++bit) m_features.set(bit, source->getFeatures().test(bit));
}

CSpatialClusteringDriver::~CSpatialClusteringDriver() {
    m_reported.Streams.reset();
    m_reported.MapReference.reset();
}

void CSpatialClusteringDriver::ensureAppendBuffer() {
    // Does nothing while a current append buffer exists, so it can be called repeatedly.
    if (m_currentAppendBuffer) return;
    addAppendBuffer(boost::intrusive_ptr<scene::CAppendMeshBuffer>(
        new scene::CAppendMeshBuffer(m_appendVertexBytes, m_appendIndexBytes, this, EBU_DYNAMIC, 0xFFFFFFFF), false));
}

void CSpatialClusteringDriver::releaseBatching() {
    releaseAppendBuffers();
    m_batchBaker.reset();
    m_batchMaterial.reset();
    destroyBatchSnapshot();
    m_reported.Streams.reset();
    m_reported.MapReference.reset();
    // These are plain pointers that keep nothing alive, so they are cleared along with the counted
    // references above.
    m_reported.Primitives = nullptr;
    m_reported.Owner = nullptr;
}

// Switches the kd-tree off. An axis of size 0 is left uncut, and with all three at 0
// computeClusters returns no groups.
void CSpatialClusteringDriver::setGridMode(f32 cellX, f32 cellY, f32 cellZ) {
    m_cellSize.set(cellX, cellY, cellZ);
    m_kdTree = false;
}

// The budget is a number of vertex bytes per piece, as computeClusters uses it; 0 turns the
// clustering off.
void CSpatialClusteringDriver::setKdTreeMode(u32 budget) {
    m_budget = budget;
    m_kdTree = true;
}

u32 CSpatialClusteringDriver::gridCellKey(s32 x, s32 y, s32 z) {
    // Three 32-bit numbers take at most 11 characters each with their sign, so 34 with the
    // terminator.
    char text[40];
    std::snprintf(text, sizeof(text), "%d%d%d", x, y, z);
    u32 h = 0;
    for (const char* c = text; *c; ++c)
        h ^= (h >> 2) + (h << 6) + static_cast<u32>(static_cast<s32>(static_cast<signed char>(*c))) + 0x9E3779B9u;
    return h;
}

// An empty result tells the caller to leave the draw whole. It is returned when no mode is active,
// when the triangles cannot be read and when the data already fits the budget.
core::array<core::array<u32>> CSpatialClusteringDriver::computeClusters(const CVertexStreams& streams,
                                                                        const SPrimitiveStream& primitives) const {
    core::array<core::array<u32>> clusters;
    const bool grid = !m_kdTree && (m_cellSize.X != 0.f || m_cellSize.Y != 0.f || m_cellSize.Z != 0.f);
    const bool kd = m_kdTree && m_budget != 0;
    if (!grid && !kd) return clusters;

    std::vector<STriangleRecord> triangles;
    f32 boxMin[3] = {0.f, 0.f, 0.f};
    f32 boxMax[3] = {0.f, 0.f, 0.f};
    if (!readTriangles(streams, primitives, triangles, boxMin, boxMax)) return clusters;

    if (grid) {
        const f32 cell[3] = {m_cellSize.X, m_cellSize.Y, m_cellSize.Z};
        // The ordered map makes the sequence of groups depend on the keys alone, so the same draw
        // gives the same order every time.
        std::map<u32, core::array<u32>> table;
        for (const STriangleRecord& r : triangles) {
            s32 c[3];
            // An axis without a cell size is not cut.
            for (u32 a = 0; a < 3; ++a) c[a] = cell[a] != 0.f ? truncateSaturating(r.centre(a) / cell[a]) : 0;
            table[gridCellKey(c[0], c[1], c[2])].push_back(r.Number);
        }
        for (auto& entry : table) clusters.push_back(std::move(entry.second));
        return clusters;
    }

    const u64 v = primitives.getVertexCount();
    const u64 stride = streams.getStreamCount() ? streams.getStreams()[0].Stride : 0;
    // The number of budget-sized pieces in the vertex data, measured with the first stream's
    // stride: 6000 vertices of 32 bytes and a budget of 48000 give 4. With one piece or none there
    // is nothing to cut.
    const u64 n = v * stride / m_budget;
    if (n <= 1) return clusters;
    // Vertices per piece, 6000 / 4 = 1500 in that case. Kept at 1 or more because the next line
    // divides by it.
    const u32 q = std::max<u32>(1, static_cast<u32>(v / n));
    // The index count divided by the vertices per piece. For 10000 triangles that is 30000 / 1500
    // = 20, which has 5 significant bits and so gives a tree of 5 levels.
    const u32 m = static_cast<u32>(3ull * triangles.size() / q);
    CKdTree tree(triangles, boxMin, boxMax, significantBits(m));
    const f32 centre[3] = {(boxMin[0] + boxMax[0]) * 0.5f, (boxMin[1] + boxMax[1]) * 0.5f,
                           (boxMin[2] + boxMax[2]) * 0.5f};
    while (tree.remaining() > 0) {
        core::array<u32> cluster;
        // Starting from the triangle farthest from the middle of the box peels the groups off from
        // the outside inwards.
        const u32 seed = tree.farthestFrom(centre);
        // Removed before the search below, which would otherwise find the seed itself at distance
        // 0. It also makes every round shrink the tree, so the loop ends.
        tree.remove(seed);
        cluster.push_back(triangles[seed].Number);
        f32 seedCentre[3];
        tree.centreOf(seed, seedCentre);
        // Up to a third as many triangles as a piece has vertices join the seed: 1500 / 3 = 500,
        // so 501 in all. The result is a finished list, so removing from the tree inside the loop
        // does not disturb it.
        for (u32 t : tree.nearest(seedCentre, q / 3)) {
            tree.remove(t);
            cluster.push_back(triangles[t].Number);
        }
        clusters.push_back(std::move(cluster));
    }
    return clusters;
}

void CSpatialClusteringDriver::report(IDrawListener* listener, const boost::intrusive_ptr<CVertexStreams>& streams,
                                      const SPrimitiveStream& primitives,
                                      const boost::intrusive_ptr<CMaterialVertexAttributeMap>& mapReference) {
    m_reported.Streams = streams;
    // Stores the address of the caller's object, so it is good only while the call lasts; a
    // listener must not keep it for later.
    m_reported.Primitives = &primitives;
    m_reported.MapReference = mapReference;
    listener->onDraw(0, 0, m_reported);
}

void CSpatialClusteringDriver::drawMeshBuffer(const boost::intrusive_ptr<CVertexStreams>& streams,
                                              const SPrimitiveStream& primitives, u32,
                                              const boost::intrusive_ptr<CMaterialVertexAttributeMap>& mapReference) {
    if (!streams || primitives.ElementCount == 0) return;
    bool cluster = true;
    if (m_filter) {
        m_reported.Streams = streams;
        m_reported.Primitives = &primitives;
        m_reported.MapReference = mapReference;
        // The filter decides only about the cutting: on false the draw still goes whole to
        // appendEntry.
        cluster = m_filter->onDraw(0, 0, m_reported);
    }

    core::array<core::array<u32>> clusters;
    if (cluster) clusters = computeClusters(*streams, primitives);

    // One group would be the draw itself, so rebuilding its buffers is pointless.
    if (clusters.size() < 2) {
        appendEntry(streams, primitives, mapReference);
        return;
    }

    scene::CAppendMeshBuffer* a = m_currentAppendBuffer;
    u32 maxIndex = 0;
    if (!a || !m_batchBaker || !maxIndexOf(primitives, maxIndex)) return;
    CEmitter emitter(*this, *streams, primitives, maxIndex);
    if (!emitter.usable()) {
        appendEntry(streams, primitives, mapReference);
        return;
    }
    std::vector<SEntry> entries;
    for (const core::array<u32>& c : clusters) {
        // Every entry must fit an empty append buffer and 16-bit indices.
        const u32 vertexSize = a->getVertexSize();
        // A buffer of 64000 bytes with 32-byte vertices allows 2000 of them, unless
        // MaxBatchVertices is lower. An unknown vertex size gives 0, for which emit produces
        // nothing.
        const u32 maxVertices = vertexSize ? std::min(MaxBatchVertices, a->getVertexCapacity() / vertexSize) : 0;
        const u32 maxTriangles = a->getIndexCapacity() / a->getIndexSize() / 3;
        entries.clear();
        emitter.emit(c.data(), static_cast<u32>(c.size()), maxVertices, maxTriangles, entries);
        for (const SEntry& e : entries) bakeEntry(e.Streams, e.Primitives, mapReference);
        // Baking can flush, so the current buffer is fetched again before its limits are used for
        // the next group.
        a = m_currentAppendBuffer;
    }
}

void CSpatialClusteringDriver::appendEntry(const boost::intrusive_ptr<CVertexStreams>& streams,
                                           const SPrimitiveStream& primitives,
                                           const boost::intrusive_ptr<CMaterialVertexAttributeMap>& mapReference) {
    const bool indexed = primitives.IndexBuffer != nullptr;
    // Relies on the order of the primitive types: only those numbered after EPT_LINES up to
    // EPT_TRIANGLES are taken.
    if (primitives.PrimitiveType <= EPT_LINES || primitives.PrimitiveType > EPT_TRIANGLES) return;
    if (indexed && primitives.IndexType != EIT_16BIT) return;
    scene::CAppendMeshBuffer* a = m_currentAppendBuffer;
    if (!a || !m_batchBaker) return;
    const u32 vertices = primitives.getVertexCount();
    const u32 triangles = indexed ? primitives.getPrimitiveCount() : getPrimitiveCount(primitives.PrimitiveType, vertices);
    if (fitsAppendBuffer(*a, vertices, triangles, 0xFFFFFFFF)) {
        bakeEntry(streams, primitives, mapReference);
        return;
    }

    // Too large for an empty append buffer: an indexed triangle list is cut into runs that fit.
    u32 maxIndex = 0;
    const u32 vertexSize = a->getVertexSize();
    if (primitives.PrimitiveType == EPT_TRIANGLES && vertexSize && maxIndexOf(primitives, maxIndex)) {
        CEmitter emitter(*this, *streams, primitives, maxIndex);
        if (emitter.usable()) {
            std::vector<u32> all(triangles);
            // Lists every triangle in its original order, so the emitter cuts the draw into
            // consecutive runs without regrouping.
            for (u32 t = 0; t < triangles; ++t) all[t] = t;
            std::vector<SEntry> entries;
            emitter.emit(all.data(), triangles, std::min(MaxBatchVertices, a->getVertexCapacity() / vertexSize),
                         a->getIndexCapacity() / a->getIndexSize() / 3, entries);
            for (const SEntry& e : entries) bakeEntry(e.Streams, e.Primitives, mapReference);
            return;
        }
    }
    // Reached by draws that are too large and cannot be cut, such as strips or triangles without
    // an index buffer.
    os::Log::writef(2, "spatial clustering: a draw of %u vertices does not fit an append buffer and was skipped",
                    vertices);
}

void CSpatialClusteringDriver::bakeEntry(const boost::intrusive_ptr<CVertexStreams>& streams,
                                         const SPrimitiveStream& primitives,
                                         const boost::intrusive_ptr<CMaterialVertexAttributeMap>& mapReference) {
    scene::CAppendMeshBuffer* a = m_currentAppendBuffer;
    if (!a || !m_batchBaker) return;
    const bool indexed = primitives.IndexBuffer != nullptr;
    const u32 vertices = primitives.getVertexCount();
    const u32 triangles = indexed ? primitives.getPrimitiveCount() : getPrimitiveCount(primitives.PrimitiveType, vertices);
    if (triangles == 0) return;
    // A full buffer is flushed once and tested again. An entry that still does not fit is dropped
    // rather than written past the end.
    if (!hasRoom(*a, vertices, triangles)) {
        flushBatch();
        a = m_currentAppendBuffer;
        if (!a || !hasRoom(*a, vertices, triangles)) return;
    }
    if (!bakeIntoAppendBuffer(streams, primitives, triangles)) return;
    // The listener hears only of entries that were really baked, and after the baking.
    if (m_listener) report(m_listener, streams, primitives, mapReference);
}

bool CSpatialClusteringDriver::flushBatch() {
    scene::CAppendMeshBuffer* a = m_currentAppendBuffer;
    if (!a) return true;
    // Unmapped before the consumer gets the buffer, and reset only after the consumer is done with
    // it.
    a->unmap();
    // An empty buffer is not handed over. Without a consumer the contents are discarded by the
    // reset below.
    if (m_consumer && a->getVertexBytesUsed() != 0) m_consumer->consume(a, m_batchMaterial);
    a->reset();
    return true;
}

} // namespace zorvik::video
