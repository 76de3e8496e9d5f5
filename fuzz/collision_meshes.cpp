// Collision meshes from arbitrary bytes (fuzz/collision_meshes.h): buffers in every position
// layout with short or overlong streams, 16- and 32-bit indices out of range, missing colours and
// singular node placements. Both collision selectors are built from each mesh and run box,
// touching-box and segment queries; every octree answer is checked against the capacity.
#include "collision_meshes.h"

#include "scene/CMesh.h"
#include "scene/CMeshBuffer.h"
#include "scene/ISceneNode.h"
#include "track/CustomOctTreeTriangleSelector.h"
#include "track/QuadTreeTriangleSelector.h"
#include "video/CNullBuffer.h"
#include "video/CVertexStreams.h"
#include "video/EVertexAttributes.h"
#include "zorvikCleanup.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace zorvik;

namespace {

// A node whose absolute transformation is written directly by place(), with no parent or scene
// update involved. Its fixed source text is the one name that the lookup passed to the octree in
// query() recognises.
class FuzzNode : public scene::ISceneNode {
public:
    FuzzNode() : ISceneNode(-1, {0.f, 0.f, 0.f}, core::quaternion(), {1.f, 1.f, 1.f}) {}
    void render(void*) override {}
    const core::aabbox3df& getBoundingBox() const override { return m_box; }
    const c8* getSourceText() const override { return "CENTER_ROUTE"; }
    void place(const core::matrix4& m) { AbsoluteTransformation = m; }

private:
    core::aabbox3df m_box;
};

// Cursor over the input that never fails: past the end byte() gives 0 and take() gives fewer
// bytes, so any input describes some mesh. m_pos never exceeds m_size, which keeps the subtraction
// in take() from wrapping.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::uint16_t word() {
        // The low byte is read in its own statement because the order of two byte() calls within
        // one expression isn't fixed. Bytes 34 12 (hex) give 0x1234.
        const std::uint16_t lo = byte();
        return static_cast<std::uint16_t>(lo | (byte() << 8));
    }
    // Up to n bytes (fewer where the input ends).
    std::vector<u8> take(std::size_t n) {
        const std::size_t k = std::min(n, m_size - m_pos);
        std::vector<u8> out(m_data + m_pos, m_data + m_pos + k);
        m_pos += k;
        return out;
    }
    bool done() const { return m_pos >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Copies the bytes to a block of their exact length, since the vector passed in is a temporary. An
// empty stream still gets a one-byte block, so its pointer is valid, but its size is given as 0.
// The final false makes the pointer adopt the reference that new created instead of adding
// another.
boost::intrusive_ptr<video::IBuffer> clientBuffer(video::E_BUFFER_TYPE type, const std::vector<u8>& bytes) {
    void* data = ::operator new[](bytes.empty() ? 1 : bytes.size(), memory::EMH_NONE);
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    return boost::intrusive_ptr<video::IBuffer>(
        new video::CNullBuffer(type, video::EBU_CLIENT_ONLY, static_cast<u32>(bytes.size()), data, true), false);
}

// Builds one mesh buffer whose declared counts are kept even when the data behind them is short.
// With 100 vertices, stride 12 and 50 bytes left, the position stream holds 50 bytes while the
// vertex count stays 100. The fields must be read in this order to match the record layout.
boost::intrusive_ptr<scene::CMeshBuffer> readBuffer(Reader& in) {
    const u8 valueType = in.byte(), components = in.byte(), stride = in.byte(), flags = in.byte();
    const u16 vertices = in.word(), elements = in.word();
    const bool colours = flags & collisionfuzz::kColours;
    u32 mask = 1u << video::EVA_POSITION;
    if (colours) mask |= 1u << video::EVA_COLOR0;
    auto streams = video::CVertexStreams::allocate(mask);
    video::SVertexStream& p = streams->getStreams()[0];
    p.Buffer = clientBuffer(video::EBT_VERTEX, in.take(static_cast<std::size_t>(vertices) * stride));
    // Values 0 to 6 pass through unchanged; 7 to 255 all become EVAVT_NONE.
    p.ValueType = valueType < 7 ? valueType : video::EVAVT_NONE;
    p.ComponentCount = components;
    // Stride comes straight from the input, independent of type and component count, so it may be
    // 0 or smaller than one position.
    p.Stride = stride;
    if (colours) {
        video::SVertexStream& c = streams->getStreams()[1];
        c.Buffer = clientBuffer(video::EBT_VERTEX, in.take(static_cast<std::size_t>(vertices) * 4));
        c.ValueType = video::EVAVT_UBYTE;
        c.ComponentCount = 4;
        c.Stride = 4;
    }
    streams->setVertexCount(vertices);
    auto buffer = boost::intrusive_ptr<scene::CMeshBuffer>(new scene::CMeshBuffer(), false);
    buffer->setVertexStreams(streams);
    video::SPrimitiveStream& primitives = buffer->getPrimitiveStream();
    primitives.PrimitiveType = (flags & collisionfuzz::kNotTriangles) ? video::EPT_TRIANGLE_STRIP : video::EPT_TRIANGLES;
    primitives.ElementCount = elements;
    primitives.EndVertex = vertices;
    if (flags & collisionfuzz::kIndexed) {
        const bool wide = flags & collisionfuzz::kWideIndices;
        primitives.IndexType = wide ? video::EIT_32BIT : video::EIT_16BIT;
        // 10 elements ask for 40 bytes when wide and 20 otherwise. The index values themselves
        // aren't limited to the vertex count.
        primitives.IndexBuffer = clientBuffer(video::EBT_INDEX, in.take(static_cast<std::size_t>(elements) * (wide ? 4 : 2)));
    }
    return buffer;
}

// Kind 1 takes the default and leaves the matrix as constructed. Kind 3 is a quarter turn about Y
// with all axes doubled, and kind 4 flattens Y to zero, so the matrix has no inverse. Kind 0 never
// gets here, as it has no node.
core::matrix4 placement(u8 kind) {
    core::matrix4 m;
    switch (kind) {
    case 2: m.setTranslation({100.f, -5.f, 20.f}); break;
    case 3:
        m[0] = 0.f;
        m[2] = -2.f;
        m[8] = 2.f;
        m[10] = 0.f;
        m[5] = 2.f;
        break;
    case 4: m[5] = 0.f; break;
    default: break;
    }
    return m;
}

// Builds both selectors over the same mesh and node, queries them, then drops the references made
// by new. The node may be null. The static result arrays hold 64 entries, so no capacity tried
// below may be larger than that.
void query(const boost::intrusive_ptr<scene::IMesh>& mesh, scene::ISceneNode* node, int minimal) {
    static core::triangle3df walls[64];
    static TriangleSection floors[64];
    QuadTreeTriangleSelector* quad = new QuadTreeTriangleSelector(mesh, node, 4);
    CustomOctTreeTriangleSelector* oct = new CustomOctTreeTriangleSelector(
        mesh, node, minimal, [](const char* name) { return std::strcmp(name, "CENTER_ROUTE") == 0 ? 2 : -1; });
    // A box around a wide area, a box shrunk to the origin point, and a middling one.
    const core::aabbox3df boxes[] = {{-1e3f, -1e3f, -1e3f, 1e3f, 1e3f, 1e3f}, {0.f, 0.f, 0.f, 0.f, 0.f, 0.f},
                                     {-10.f, -10.f, -10.f, 10.f, 10.f, 10.f}};
    // A long line along X, a long one straight down Y, and one of zero length, which has no
    // direction.
    const core::line3df lines[] = {{-1e3f, 0.5f, 0.25f, 1e3f, 0.5f, 0.25f}, {0.5f, 1e3f, 0.5f, 0.5f, -1e3f, 0.5f},
                                   {1.f, 1.f, 1.f, 1.f, 1.f, 1.f}};
    // 64 fills the arrays' whole length, 3 forces an early cut-off on meshes with more hits, and 0
    // leaves no room for a single triangle.
    for (s32 capacity : {64, 3, 0}) {
        for (const core::aabbox3df& box : boxes) {
            s32 count = 0;
            quad->getTriangles(walls, capacity, count, box);
            quad->getTrianglesTouchingBox(walls, capacity, count, box);
            oct->getTriangles(floors, capacity, count, box);
            if (count < 0 || count > capacity) std::abort();
        }
        for (const core::line3df& line : lines) {
            s32 count = 0;
            quad->getTriangles(walls, capacity, count, line);
            oct->getTriangles(floors, capacity, count, line);
            if (count < 0 || count > capacity) std::abort();
        }
    }
    // A tree that reports triangles must have a root node to reach them from.
    if (oct->getTriangleCount() > 0 && !oct->getRoot()) std::abort();
    quad->drop();
    oct->drop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A static initialiser, so the callbacks are set up once per process, before the first mesh is
    // made.
    static const bool started = initCleanupCallbacks();
    (void)started;
    if (size > (1u << 20)) return 0;
    Reader in(data, size);
    // The remainder folds any byte onto the five kinds: 7 gives 2, the translated node. An empty
    // input reads as 0, meaning no node.
    const u8 nodeKind = in.byte() % 5;
    const int minimal = in.byte() % 16;
    auto mesh = boost::intrusive_ptr<scene::CMesh>(new scene::CMesh(), false);
    // Each pass consumes at least one byte. A header cut off by the end of the input is completed
    // with zeros and still adds a buffer.
    for (int b = 0; b < collisionfuzz::kMaxBuffers && !in.done(); ++b) mesh->addMeshBuffer(readBuffer(in));
    FuzzNode* node = nodeKind ? new FuzzNode() : nullptr;
    if (node) node->place(placement(nodeKind));
    query(mesh, node, minimal);
    // Gives up the creating reference only after query() has finished with the node.
    if (node) node->drop();
    return 0;
}
