#include "track/QuadTreeTriangleSelector.h"

#include "scene/ISceneNode.h"

using namespace zorvik;

namespace {

bool degenerate(f32 lo, f32 hi) { return lo + 1e-6f >= hi && lo - 1e-6f <= hi; }

} // namespace

QuadTreeNode::~QuadTreeNode() {
    for (QuadTreeNode*& child : m_children) {
        delete child;
        child = nullptr;
    }
}

QuadTreeTriangleSelector::QuadTreeTriangleSelector(const boost::intrusive_ptr<scene::IMesh>& mesh,
                                                   scene::ISceneNode* node, int maxDepth)
    : CTriangleSelector(mesh, node, false) {
    if (Triangles.empty()) return;
    m_root = new QuadTreeNode();
    m_root->m_indices.resize(Triangles.size());
    for (size_t i = 0; i < Triangles.size(); ++i) m_root->m_indices[i] = static_cast<s32>(i);
    m_triangleBoxes.reserve(Triangles.size());
    for (const core::triangle3df& t : Triangles) m_triangleBoxes.push_back(t.getBoundingBox());
    build(m_root, maxDepth, true);
}

QuadTreeTriangleSelector::~QuadTreeTriangleSelector() { delete m_root; }

void QuadTreeTriangleSelector::build(QuadTreeNode* node, int depth, bool recomputeBox) {
    if (recomputeBox) {
        node->m_box.reset(Triangles[static_cast<size_t>(node->m_indices[0])].pointA);
        for (s32 index : node->m_indices) {
            const core::triangle3df& t = Triangles[static_cast<size_t>(index)];
            node->m_box.addInternalPoint(t.pointA);
            node->m_box.addInternalPoint(t.pointB);
            node->m_box.addInternalPoint(t.pointC);
        }
    }
    if (depth < 1) return;
    const core::vector3df& lo = node->m_box.MinEdge;
    const core::vector3df& hi = node->m_box.MaxEdge;
    if (degenerate(lo.X, hi.X) && degenerate(lo.Y, hi.Y) && degenerate(lo.Z, hi.Z)) return;

    const core::vector3df c = node->m_box.getCenter();
    const core::aabbox3df quadrants[4] = {{lo.X, lo.Y, lo.Z, c.X, hi.Y, c.Z},
                                          {lo.X, lo.Y, c.Z, c.X, hi.Y, hi.Z},
                                          {c.X, lo.Y, lo.Z, hi.X, hi.Y, c.Z},
                                          {c.X, lo.Y, c.Z, hi.X, hi.Y, hi.Z}};
    for (s32 index : node->m_indices) {
        const core::aabbox3df box = Triangles[static_cast<size_t>(index)].getBoundingBox();
        for (int k = 0; k < 4; ++k) {
            if (!node->m_children[k]) {
                node->m_children[k] = new QuadTreeNode();
                node->m_children[k]->m_box = quadrants[k];
            }
            if (node->m_children[k]->m_box.intersectsWithBox(box)) node->m_children[k]->m_indices.push_back(index);
        }
    }
    for (QuadTreeNode*& child : node->m_children) {
        if (!child) continue;
        if (child->m_indices.empty()) {
            delete child;
            child = nullptr;
        } else {
            build(child, depth - 1, false);
        }
    }
    core::array<s32>().swap(node->m_indices);
}

bool QuadTreeTriangleSelector::getQueryMatrix(core::matrix4& out) const {
    if (!m_node) return false;
    const core::matrix4& absolute = m_node->getAbsoluteTransformation();
    if (absolute.getDefinitelyIdentityMatrix()) return false;
    if (!m_placementInverted || absolute != m_invertedPlacement) {
        m_invertedPlacement = absolute;
        if (!absolute.getInverse(m_placementInverse)) m_placementInverse = absolute;
        m_placementInverted = true;
    }
    out = m_placementInverse;
    return true;
}

bool QuadTreeTriangleSelector::addIndexed(s32 index) { return addTriangle(Triangles[static_cast<size_t>(index)]); }

bool QuadTreeTriangleSelector::walkBox(const QuadTreeNode* node, bool touching) {
    if (!node->m_box.intersectsWithBox(QueryBox)) return true;
    for (s32 index : node->m_indices) {
        if (isOutputFull()) return false;
        if (touching && !m_triangleBoxes[static_cast<size_t>(index)].intersectsWithBox(QueryBox)) continue;
        if (!addIndexed(index)) return false;
    }
    for (const QuadTreeNode* child : node->m_children)
        if (child && !walkBox(child, touching)) return false;
    return true;
}

bool QuadTreeTriangleSelector::walkLine(const QuadTreeNode* node) {
    f32 tEnter = 0.f, tExit = 1.f;
    if (!node->m_box.intersectsWithBox(QueryBox) || !node->m_box.clipLine(QueryLine, tEnter, tExit)) return true;
    for (s32 index : node->m_indices) {
        if (isOutputFull()) return false;
        if (Triangles[static_cast<size_t>(index)].isTotalOutsideBox(QueryBox)) continue;
        if (!addIndexed(index)) return false;
    }
    for (const QuadTreeNode* child : node->m_children)
        if (child && !walkLine(child)) return false;
    return true;
}

s32 QuadTreeTriangleSelector::boxQuery(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                       const core::aabbox3df& box, const core::matrix4* transform, bool touching) {
    beginQuery(triangles, arraySize, transform);
    QueryBox = box;
    core::matrix4 m;
    if (getQueryMatrix(m)) m.transformBoxEx(QueryBox);
    if (m_root) walkBox(m_root, touching);
    outTriangleCount = OutCount;
    return OutCount;
}

void QuadTreeTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                            const core::aabbox3df& box, const core::matrix4* transform) {
    boxQuery(triangles, arraySize, outTriangleCount, box, transform, false);
}

s32 QuadTreeTriangleSelector::getTrianglesTouchingBox(core::triangle3df* triangles, s32 arraySize,
                                                      s32& outTriangleCount, const core::aabbox3df& box,
                                                      const core::matrix4* transform) {
    return boxQuery(triangles, arraySize, outTriangleCount, box, transform, true);
}

void QuadTreeTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                            const core::line3df& line, const core::matrix4* transform) {
    beginQuery(triangles, arraySize, transform);
    QueryLine = line;
    core::matrix4 m;
    if (getQueryMatrix(m)) {
        m.transformVect(QueryLine.start);
        m.transformVect(QueryLine.end);
    }
    QueryBox.reset(QueryLine.start);
    QueryBox.addInternalPoint(QueryLine.end);
    if (m_root) walkLine(m_root);
    outTriangleCount = OutCount;
}
