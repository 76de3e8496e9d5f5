#include "scene/CTriangleSelector.h"

#include "scene/ISceneNode.h"

#include <algorithm>

namespace zorvik::scene {

namespace {

void transformTriangle(const core::matrix4& m, core::triangle3df& t) {
    m.transformVect(t.pointA);
    m.transformVect(t.pointB);
    m.transformVect(t.pointC);
}

} // namespace

CTriangleSelector::CTriangleSelector(const boost::intrusive_ptr<IMesh>& mesh, ISceneNode* node, bool worldSpace)
    : m_node(node), WorldSpace(worldSpace) {
    extractMeshTriangles(mesh, Triangles);
    if (m_node && WorldSpace) {
        const core::matrix4& m = m_node->getAbsoluteTransformation();
        for (core::triangle3df& t : Triangles) transformTriangle(m, t);
    }
}

CTriangleSelector::~CTriangleSelector() = default;

s32 CTriangleSelector::getTriangleCount() const { return static_cast<s32>(Triangles.size()); }

core::matrix4 CTriangleSelector::buildOutputMatrix(const core::matrix4* transform) const {
    core::matrix4 m;
    if (transform) m = *transform;
    if (m_node && !WorldSpace) {
        const core::matrix4& absolute = m_node->getAbsoluteTransformation();
        if (!absolute.getDefinitelyIdentityMatrix()) {
            if (m.getDefinitelyIdentityMatrix()) {
                m = absolute;
            } else {
                const core::matrix4 caller(m);
                m.setbyproduct_nocheck(caller, absolute);
            }
        }
    }
    return m;
}

core::matrix4 CTriangleSelector::getQuerySpaceMatrix() const {
    core::matrix4 m;
    if (!m_node || WorldSpace) return m;
    const core::matrix4& absolute = m_node->getAbsoluteTransformation();
    if (absolute.getDefinitelyIdentityMatrix()) return m;
    // a singular transformation moves the query forward instead
    if (!absolute.getInverse(m)) m = absolute;
    return m;
}

void CTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                     const core::matrix4* transform) {
    const s32 count = std::max(0, std::min(getTriangleCount(), arraySize));
    const core::matrix4 m = buildOutputMatrix(transform);
    for (s32 i = 0; i < count; ++i) {
        triangles[i] = Triangles[static_cast<size_t>(i)];
        if (!m.getDefinitelyIdentityMatrix()) transformTriangle(m, triangles[i]);
    }
    outTriangleCount = count;
}

void CTriangleSelector::beginQuery(core::triangle3df* triangles, s32 arraySize, const core::matrix4* transform) {
    OutTriangles = triangles;
    OutCapacity = arraySize;
    OutCount = 0;
    QueryMatrix = buildOutputMatrix(transform);
}

void CTriangleSelector::setQueryBox(const core::aabbox3df& box) {
    QueryBox = box;
    const core::matrix4 m = getQuerySpaceMatrix();
    if (m.getDefinitelyIdentityMatrix()) return;
    // only the two corners are carried over; under rotation the box need not enclose the query
    core::vector3df a = box.MinEdge;
    core::vector3df b = box.MaxEdge;
    m.transformVect(a);
    m.transformVect(b);
    QueryBox.MinEdge.set(std::min(a.X, b.X), std::min(a.Y, b.Y), std::min(a.Z, b.Z));
    QueryBox.MaxEdge.set(std::max(a.X, b.X), std::max(a.Y, b.Y), std::max(a.Z, b.Z));
}

void CTriangleSelector::setQueryLine(const core::line3df& line) {
    const core::matrix4 m = getQuerySpaceMatrix();
    QueryLine = line;
    if (!m.getDefinitelyIdentityMatrix()) {
        m.transformVect(QueryLine.start);
        m.transformVect(QueryLine.end);
    }
    QueryLineLengthSQ = QueryLine.getLengthSQ();
    const f32 length = QueryLine.getLength();
    if (length != 0.f) QueryLineDirection = QueryLine.getVector() / length;
    QueryBox.reset(QueryLine.start);
    QueryBox.addInternalPoint(QueryLine.end);
}

bool CTriangleSelector::addTriangle(const core::triangle3df& triangle) {
    if (isOutputFull()) return false;
    core::triangle3df& out = OutTriangles[OutCount];
    out = triangle;
    if (!QueryMatrix.getDefinitelyIdentityMatrix()) transformTriangle(QueryMatrix, out);
    ++OutCount;
    return !isOutputFull();
}

bool CTriangleSelector::addTrianglesInBox(const core::array<core::triangle3df>& triangles) {
    if (isOutputFull()) return false;
    for (const core::triangle3df& t : triangles) {
        if (t.isTotalOutsideBox(QueryBox)) continue;
        if (!addTriangle(t)) return false;
    }
    return true;
}

bool CTriangleSelector::addTrianglesOnLine(const core::array<core::triangle3df>& triangles) {
    if (isOutputFull()) return false;
    core::vector3df hit;
    for (const core::triangle3df& t : triangles) {
        if (!t.getIntersectionWithLimitedLine(QueryLine, QueryLineLengthSQ, QueryLineDirection, QueryBox, hit)) continue;
        if (!addTriangle(t)) return false;
    }
    return true;
}

void CTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                     const core::aabbox3df& box, const core::matrix4* transform) {
    beginQuery(triangles, arraySize, transform);
    setQueryBox(box);
    addTrianglesInBox(Triangles);
    outTriangleCount = OutCount;
}

void CTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                     const core::line3df& line, const core::matrix4* transform) {
    beginQuery(triangles, arraySize, transform);
    setQueryLine(line);
    addTrianglesOnLine(Triangles);
    outTriangleCount = OutCount;
}

} // namespace zorvik::scene
