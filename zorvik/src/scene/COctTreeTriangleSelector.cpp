/*
 * Sorts the triangles of a mesh into a tree of nested boxes so that box and line queries can skip
 * whole regions. The constructor copies the base class's triangle list into the root and
 * constructOctTree spreads it downwards. A query first sets up the output and the query shape in
 * the base class, then walks the tree, which adds to that shared output until it is full.
 */
#include "scene/COctTreeTriangleSelector.h"

#include "os.h"

namespace zorvik::scene {

COctTreeTriangleSelector::SOctTreeNode::~SOctTreeNode() {
    for (SOctTreeNode*& child : Child) {
        delete child;
        child = nullptr;
    }
}

COctTreeTriangleSelector::COctTreeTriangleSelector(const boost::intrusive_ptr<IMesh>& mesh, ISceneNode* node,
                                                   s32 minimalPolysPerNode, bool worldSpace)
    : CTriangleSelector(mesh, node, worldSpace), MinimalPolysPerNode(minimalPolysPerNode) {
    // No tree is built for an empty list, because constructOctTree reads the first triangle; the
    // queries check Root for this case.
    if (Triangles.empty()) return;
    const u32 start = os::Timer::getRealTime();
    Root = new SOctTreeNode();
    Root->Triangles = Triangles;
    constructOctTree(Root);
    const u32 end = os::Timer::getRealTime();
    os::Log::writef(1, "Needed %ums to create OctTreeTriangleSelector.(%d nodes, %u polys)", end - start, NodeCount,
                    static_cast<u32>(Triangles.size()));
}

// Deleting the root frees the whole tree, as each node deletes its children.
COctTreeTriangleSelector::~COctTreeTriangleSelector() { delete Root; }

void COctTreeTriangleSelector::constructOctTree(SOctTreeNode* node) {
    ++NodeCount;

    // The box is taken before triangles move to children, so it also covers everything below this
    // node. The queries rely on that to drop a subtree after one test.
    node->Box.reset(node->Triangles[0].pointA);
    for (const core::triangle3df& t : node->Triangles) {
        node->Box.addInternalPoint(t.pointA);
        node->Box.addInternalPoint(t.pointB);
        node->Box.addInternalPoint(t.pointC);
    }
    const core::vector3df& lo = node->Box.MinEdge;
    const core::vector3df& hi = node->Box.MaxEdge;
    // Triangles that all sit in one point would land in the same child again and again, so a box
    // without extent ends the recursion whatever the triangle count.
    const bool empty = hi.X <= lo.X + 1e-6f && hi.X >= lo.X - 1e-6f && hi.Y <= lo.Y + 1e-6f && hi.Y >= lo.Y - 1e-6f &&
                       hi.Z <= lo.Z + 1e-6f && hi.Z >= lo.Z - 1e-6f;
    if (empty || static_cast<s32>(node->Triangles.size()) <= MinimalPolysPerNode) return;

    const core::vector3df c = (lo + hi) * 0.5f;
    // Minus half the box size. For a box from 0 to 10, c is 5 and d is -5; k = 5 sets the X and Y
    // bits, which gives the corner (10, 10, 0).
    const core::vector3df d = c - hi;
    core::array<core::triangle3df> keep;
    for (u32 k = 0; k < 8; ++k) {
        const core::vector3df corner((k & 4) ? c.X - d.X : c.X + d.X, (k & 1) ? c.Y - d.Y : c.Y + d.Y,
                                     (k & 2) ? c.Z - d.Z : c.Z + d.Z);
        core::aabbox3df region(c);
        region.addInternalPoint(corner);

        SOctTreeNode* child = new SOctTreeNode();
        node->Child[k] = child;
        for (const core::triangle3df& t : node->Triangles) {
            if (region.isPointInside(t.pointA) && region.isPointInside(t.pointB) && region.isPointInside(t.pointC))
                child->Triangles.push_back(t);
            else
                keep.push_back(t);
        }
        // What the child did not take is offered to the next octant. A triangle thus ends up in
        // one node, and one that crosses the octant borders stays here.
        node->Triangles.swap(keep);
        keep.clear();

        if (child->Triangles.empty()) {
            delete child;
            node->Child[k] = nullptr;
        } else {
            constructOctTree(child);
        }
    }
}

void COctTreeTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                            const core::aabbox3df& box, const core::matrix4* transform) {
    beginQuery(triangles, arraySize, transform);
    setQueryBox(box);
    if (Root) getTrianglesFromOctTree(Root);
    outTriangleCount = OutCount;
}

void COctTreeTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                            const core::line3df& line, const core::matrix4* transform) {
    beginQuery(triangles, arraySize, transform);
    setQueryLine(line);
    if (Root) getTrianglesFromOctTreeLine(Root);
    outTriangleCount = OutCount;
}

void COctTreeTriangleSelector::getTrianglesFromOctTree(const SOctTreeNode* node) {
    if (!node->Box.intersectsWithBox(QueryBox)) return;
    if (!addTrianglesInBox(node->Triangles)) return;
    for (const SOctTreeNode* child : node->Child) {
        if (!child) continue;
        getTrianglesFromOctTree(child);
        // The recursive call returns nothing, so a full output has to be asked for here.
        if (isOutputFull()) return;
    }
}

void COctTreeTriangleSelector::getTrianglesFromOctTreeLine(const SOctTreeNode* node) {
    if (!node->Box.intersectsWithBox(QueryBox)) return;
    f32 tEnter, tExit;
    // The box test above is a first filter; here just hit or miss counts, and the two distances
    // are not used.
    if (!node->Box.clipLine(QueryLine, tEnter, tExit)) return;
    if (!addTrianglesOnLine(node->Triangles)) return;
    for (const SOctTreeNode* child : node->Child) {
        if (!child) continue;
        getTrianglesFromOctTreeLine(child);
        if (isOutputFull()) return;
    }
}

} // namespace zorvik::scene
