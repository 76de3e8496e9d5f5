// The collision floor's triangles in an octree, each kept with its surface kind, colour and
// navigation line, for the vertical floor casts and the box gathers of the collision world. Both
// queries return every qualifying triangle in the tree's own order (the node's triangles, then
// children 0 to 7 depth first) and stop once the caller's array is full.
#pragma once

#include "IReferenceCounted.h"
#include "line3d.h"
#include "scene/IMesh.h"
#include "track/TriangleSection.h"
#include "video/SVertexStream.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <functional>
#include <vector>

namespace zorvik::scene {
class ISceneNode;
}

// The surface-name table: kind i is the material name kSurfaceNames[i] (13 is the empty name).
constexpr int kSurfaceKindCount = 15;
extern const char* const kSurfaceNames[kSurfaceKindCount];
// The first entry equal to the name (case-sensitive); 0 for a null or unknown name.
uint32_t SurfaceKindOfName(const char* name);

struct OctTreeNode {
    OctTreeNode() = default;
    ~OctTreeNode();
    OctTreeNode(const OctTreeNode&) = delete;
    OctTreeNode& operator=(const OctTreeNode&) = delete;

    static void* operator new(std::size_t size) { return ::EngineAlloc(size); }
    static void operator delete(void* p) noexcept { ::EngineFree(p); }

    // The triangles that fit no child whole, in list order.
    zorvik::core::array<TriangleSection> m_triangles;
    // By corner number: bit 2 max x, bit 1 max z, bit 0 max y.
    OctTreeNode* m_children[8] = {};
    // The tight box of everything the node held before it was split.
    zorvik::core::aabbox3df m_box{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
};

class CustomOctTreeTriangleSelector : public zorvik::IReferenceCounted {
public:
    using TriangleList = zorvik::core::array<TriangleSection>;
    // The index of the navigation line of a name, negative when there is none.
    using NavLineLookup = std::function<int32_t(const char* name)>;

    // Nodes deeper than this keep their triangles unsplit.
    static constexpr int kMaxDepth = 64;

    // Reads every buffer of the mesh (not kept). The node (not counted, not null) places the
    // triangles in the world; its user text names the navigation line of every triangle, found
    // through lookup (0 without a lookup, a text or such a line).
    CustomOctTreeTriangleSelector(const boost::intrusive_ptr<zorvik::scene::IMesh>& mesh,
                                  zorvik::scene::ISceneNode* node, int minimalPolysPerNode,
                                  const NavLineLookup& lookup = NavLineLookup());
    ~CustomOctTreeTriangleSelector() override;

    // The triangles not wholly beyond one face of the world box, in world space (then through the
    // transformation); count receives the number written.
    virtual void getTriangles(TriangleSection* triangles, int32_t arraySize, int32_t& outTriangleCount,
                              const zorvik::core::aabbox3df& box, const zorvik::core::matrix4* transform = nullptr);
    // The triangles the world segment passes through strictly between its ends.
    virtual void getTriangles(TriangleSection* triangles, int32_t arraySize, int32_t& outTriangleCount,
                              const zorvik::core::line3df& line, const zorvik::core::matrix4* transform = nullptr);
    virtual int32_t getTriangleCount() const { return static_cast<int32_t>(m_triangles.size()); }
    // triangle3d::getIntersectionWithLimitedLine(line, hit) of the k-th triangle the last query
    // wrote (false past its count): the same answer and hit, from the triangle's plane worked out
    // beforehand where a segment query kept it.
    bool getLimitedLineHit(int32_t k, const zorvik::core::line3df& line, zorvik::core::vector3df& hit) const;

    // Appends one record per triangle of a buffer's triangle list. indices: indexBytes (2 or 4)
    // each, or null to take the vertices in order; count: indices, or vertices without them.
    // Triangles reaching past vertexLimit vertices are skipped. Without a colour stream the
    // colour is white. PositionType is vector2d, vector3d or vector4d of the stored component.
    template <typename PositionType, typename ListType>
    static void createTrianglesAux(const void* indices, uint32_t indexBytes, uint32_t count,
                                   const zorvik::video::SVertexStream& positions, uint32_t vertexLimit, ListType& out,
                                   uint32_t surfaceType, int32_t navLineIndex,
                                   const zorvik::video::SVertexStream* colours);

    const TriangleList& getTriangleList() const { return m_triangles; }
    const OctTreeNode* getRoot() const { return m_root; }
    zorvik::scene::ISceneNode* getNode() const { return m_node; }

private:
    // The tree's triangles listed by X/Z cell for the segment casts: every triangle in tree order
    // with its node, and per cell the triangles whose X/Z box meets the cell, in that order, each
    // with its box. A segment whose box meets few cells tests only those triangles; a triangle it
    // hits counts when every node on its path passes the node test, so the answer is the walk's.
    struct FlatNode {
        const OctTreeNode* node;
        int32_t parent;
    };
    struct CellEntry {
        float minX, maxX, minY, maxY, minZ, maxZ;
        uint32_t index; // into triangles
    };
    // What the segment test works out per triangle before the segment: the plane's unit normal
    // and offset, and per corner the cross product its same-side test compares with.
    struct CastPlane {
        zorvik::core::vector3df normal;
        float offset;
        zorvik::core::vector3df sideA, sideB, sideC;
    };
    struct CastGrid {
        std::vector<TriangleSection> triangles; // tree order
        std::vector<CastPlane> planes;          // per triangle
        std::vector<int32_t> nodeOf;            // index into nodes, per triangle
        std::vector<FlatNode> nodes;
        std::vector<uint32_t> cellStart;        // cellsX * cellsZ + 1 offsets into entries
        std::vector<CellEntry> entries;
        // A crowded cell is split again into a finer grid over the cell: per cell the index of its
        // finer grid or -1; each finer grid's offsets into fineEntries start at firstOffset.
        struct FineGrid {
            float originX, originZ, inverseCell;
            int32_t cells; // per side
            uint32_t firstOffset;
        };
        std::vector<int32_t> fineOf;
        std::vector<FineGrid> fineGrids;
        std::vector<uint32_t> fineStart;
        std::vector<CellEntry> fineEntries;
        float originX = 0.f, originZ = 0.f, inverseCell = 0.f;
        int32_t cellsX = 0, cellsZ = 0;
        // Per triangle, the stamp of the last query that listed it (multi-cell gathers).
        std::vector<uint32_t> listed;
        uint32_t stamp = 0;
        std::vector<const CellEntry*> gathered;
    };
    void buildCastGrid();
    void buildFineGrids();
    void flattenNode(const OctTreeNode* node, int32_t parent);
    // The cell of a coordinate, held to the grid.
    int32_t cellOf(float v, float origin, int32_t cells) const;
    // False when the grid cannot answer the query (the walk then does).
    bool gridLineQuery();
    // False once the output is full.
    bool testCellEntry(const CellEntry& e);
    bool nodePathPasses(int32_t node) const;
    // The segment test of the triangle with its planes worked out: the same answer and hit.
    bool castHit(const TriangleSection& t, const CastPlane& plane, zorvik::core::vector3df& hit) const;
    bool nodeTest(const OctTreeNode* node) const;

    void buildNode(OctTreeNode* node, int depth);
    void beginQuery(TriangleSection* triangles, int32_t arraySize, const zorvik::core::matrix4* transform);
    // The node's absolute transformation inverted; null when it is the identity or singular.
    const zorvik::core::matrix4* getQuerySpaceMatrix() const;
    bool boxTraversal(const OctTreeNode* node);
    bool lineTraversal(const OctTreeNode* node);
    // False once the output is full.
    bool addTriangle(const TriangleSection& triangle);

    zorvik::scene::ISceneNode* m_node;
    TriangleList m_triangles;
    OctTreeNode* m_root = nullptr;
    int32_t m_minimalPolysPerNode;

    zorvik::core::line3df m_queryLine;
    float m_queryLineLengthSQ = 0.f;
    zorvik::core::vector3df m_queryLineDirection;
    // The segment query's ends are finite and one above the other.
    bool m_verticalQuery = false;
    zorvik::core::aabbox3df m_queryBox;
    zorvik::core::matrix4 m_outputMatrix;
    CastGrid m_grid;
    // The last placement and its inverse, kept while the node stays where it is.
    mutable zorvik::core::matrix4 m_invertedPlacement;
    mutable zorvik::core::matrix4 m_placementInverse;
    mutable bool m_placementInverted = false;
    mutable bool m_placementInvertible = false;
    TriangleSection* m_output = nullptr;
    int32_t m_outputCapacity = 0;
    int32_t m_outputCount = 0;
    // The planes of the first triangles the last query wrote, where a segment query's grid wrote
    // its own triangles (no transformation); none after a box query.
    static constexpr int32_t kKeptPlanes = 8;
    const CastPlane* m_outputPlanes[kKeptPlanes] = {};
    int32_t m_outputPlaneCount = 0;
};
