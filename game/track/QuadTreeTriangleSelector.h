// Wall triangles of a collision mesh for the collision world's many small queries: the engine's
// flat selector plus a tree of index lists that splits the mesh's box into four X/Z quadrants
// (each keeping the full height) down to a fixed depth. Only leaves list triangles, a triangle can
// be listed in several leaves, and every walk visits children 0 to 3 depth first and stops as soon
// as the caller's array is full. A crowded leaf also lists its triangles by X/Z cell, so that the
// segment and touching-box walks test only the triangles of the cells the query box meets, still in
// the leaf's order.
#pragma once

#include "line3d.h"
#include "scene/CTriangleSelector.h"
#include "zorvikString.h"

#include <type_traits>
#include <vector>

struct QuadTreeNode {
    QuadTreeNode() = default;
    ~QuadTreeNode();
    QuadTreeNode(const QuadTreeNode&) = delete;
    QuadTreeNode& operator=(const QuadTreeNode&) = delete;

    static void* operator new(std::size_t size) { return ::EngineAlloc(size); }
    static void operator delete(void* p) noexcept { ::EngineFree(p); }

    zorvik::core::array<zorvik::s32> m_indices;
    // 0: low x, low z; 1: low x, high z; 2: high x, low z; 3: high x, high z.
    QuadTreeNode* m_children[4] = {};
    zorvik::core::aabbox3df m_box{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    // A crowded leaf's X/Z grid (an index into the selector's), or -1.
    zorvik::s32 m_grid = -1;
};

class QuadTreeTriangleSelector : public zorvik::scene::CTriangleSelector {
public:
    // The mesh is read here and not kept. The node (not counted) may be null.
    QuadTreeTriangleSelector(const boost::intrusive_ptr<zorvik::scene::IMesh>& mesh, zorvik::scene::ISceneNode* node,
                             int maxDepth);
    ~QuadTreeTriangleSelector() override;

    using CTriangleSelector::getTriangles;
    // Every triangle listed in a leaf whose box touches the query box (no per-triangle test).
    void getTriangles(zorvik::core::triangle3df* triangles, zorvik::s32 arraySize, zorvik::s32& outTriangleCount,
                      const zorvik::core::aabbox3df& box, const zorvik::core::matrix4* transform = nullptr) override;
    // The triangles of the leaves the segment passes through, less those wholly beyond one face
    // of the segment's box; no exact test.
    void getTriangles(zorvik::core::triangle3df* triangles, zorvik::s32 arraySize, zorvik::s32& outTriangleCount,
                      const zorvik::core::line3df& line, const zorvik::core::matrix4* transform = nullptr) override;
    // The segment walk's triangles (as getTriangles gives them, at most arraySize) handed to visit
    // one by one until it returns false; the number handed over.
    template <typename Visit>
    zorvik::s32 visitTriangles(zorvik::s32 arraySize, const zorvik::core::line3df& line, Visit&& visit) {
        using Fn = std::remove_reference_t<Visit>;
        return visitLine(arraySize, line, [](void* f, const zorvik::core::triangle3df& t) { return (*static_cast<Fn*>(f))(t); },
                         &visit);
    }
    // The leaves' triangles whose own bounding box touches the query box.
    virtual zorvik::s32 getTrianglesTouchingBox(zorvik::core::triangle3df* triangles, zorvik::s32 arraySize,
                                                zorvik::s32& outTriangleCount, const zorvik::core::aabbox3df& box,
                                                const zorvik::core::matrix4* transform = nullptr);

    const QuadTreeNode* getRoot() const { return m_root; }

private:
    void build(QuadTreeNode* node, int depth, bool recomputeBox);
    // The node's absolute transformation inverted (or as it stands when singular); false without
    // a node or when it is the identity.
    bool getQueryMatrix(zorvik::core::matrix4& out) const;
    // Walks; false once the output is full.
    bool walkBox(const QuadTreeNode* node, bool touching);
    bool walkLine(const QuadTreeNode* node);
    bool addIndexed(zorvik::s32 index);
    // The leaf's triangles that keep passes, in the leaf's order; false once the output is full.
    template <typename Keep>
    bool listLeaf(const QuadTreeNode* node, const Keep& keep);
    void buildLeafGrids(QuadTreeNode* node);
    using Sink = bool (*)(void* context, const zorvik::core::triangle3df& triangle);
    zorvik::s32 visitLine(zorvik::s32 arraySize, const zorvik::core::line3df& line, Sink sink, void* context);
    zorvik::s32 boxQuery(zorvik::core::triangle3df* triangles, zorvik::s32 arraySize, zorvik::s32& outTriangleCount,
                         const zorvik::core::aabbox3df& box, const zorvik::core::matrix4* transform, bool touching);

    QuadTreeNode* m_root = nullptr;
    // Every triangle's bounding box, by index, for the touching-box walk.
    std::vector<zorvik::core::aabbox3df> m_triangleBoxes;
    // Per cell of a crowded leaf, the positions in the leaf's list of the triangles whose box
    // meets the cell, in list order.
    struct LeafGrid {
        zorvik::f32 originX = 0.f, originZ = 0.f, inverseCell = 0.f;
        zorvik::s32 cells = 1; // per side
        std::vector<zorvik::u32> cellStart;
        std::vector<zorvik::u32> positions;
        zorvik::s32 cellOf(zorvik::f32 v, zorvik::f32 origin) const;
    };
    std::vector<LeafGrid> m_leafGrids;
    // Over the root's X/Z box: the cells some triangle's box meets. A query box that meets no such
    // cell meets no triangle's box, so the touching-box and segment walks keep nothing. Kept as
    // counts of marked cells below and left of each corner, so that a range is counted at once
    // (cells cells a side; none when a box is not finite).
    struct Occupancy {
        zorvik::f32 originX = 0.f, originZ = 0.f, inverseCell = 0.f;
        zorvik::s32 cells = 0;
        std::vector<zorvik::u32> below; // (cells + 1) squared, row by row
        zorvik::s32 cellOf(zorvik::f32 v, zorvik::f32 origin) const;
    };
    Occupancy m_occupancy;
    void buildOccupancy();
    // False when no triangle's box can meet the box (always true without the occupancy).
    bool mayMeetTriangles(const zorvik::core::aabbox3df& box) const;
    // Query scratch: per leaf position the stamp of the last query that gathered it.
    std::vector<zorvik::u32> m_seen;
    zorvik::u32 m_stamp = 0;
    std::vector<zorvik::u32> m_gathered;
    // While visitTriangles runs: where the walk's triangles go instead of the output array.
    Sink m_sink = nullptr;
    void* m_sinkContext = nullptr;
    // The last placement inverted, kept while the node stays where it is.
    mutable zorvik::core::matrix4 m_invertedPlacement;
    mutable zorvik::core::matrix4 m_placementInverse;
    mutable bool m_placementInverted = false;
};
