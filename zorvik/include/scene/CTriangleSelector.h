// Flat list of the triangles of one mesh, placed in the world by a scene node, with box and
// segment queries over it.
#pragma once

#include "line3d.h"
#include "scene/IMesh.h"
#include "scene/ITriangleSelector.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::scene {

class ISceneNode;

// Appends the triangles of every triangle-list buffer of the mesh, corners in reverse index
// order. Buffers it cannot read add nothing; triangles reaching outside the vertices are skipped.
void extractMeshTriangles(const boost::intrusive_ptr<IMesh>& mesh, core::array<core::triangle3df>& triangles);

class CTriangleSelector : public ITriangleSelector {
public:
    // The node (not counted) may be null. With worldSpace the node's transformation is applied
    // once here and never again.
    CTriangleSelector(const boost::intrusive_ptr<IMesh>& mesh, ISceneNode* node, bool worldSpace);
    ~CTriangleSelector() override;

    s32 getTriangleCount() const override;
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                      const core::matrix4* transform = nullptr) override;
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount, const core::aabbox3df& box,
                      const core::matrix4* transform = nullptr) override;
    // The triangles the segment crosses strictly between its ends.
    virtual void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                              const core::line3df& line, const core::matrix4* transform = nullptr);

    ISceneNode* getNode() const { return m_node; }
    const core::array<core::triangle3df>& getStoredTriangles() const { return Triangles; }
    bool isWorldSpace() const { return WorldSpace; }
    const core::aabbox3df& getQueryBox() const { return QueryBox; }
    const core::matrix4& getQueryMatrix() const { return QueryMatrix; }

protected:
    // The node's transformation (unless stored in world space), then the caller's.
    core::matrix4 buildOutputMatrix(const core::matrix4* transform) const;
    // Scratch set-up shared by the box and segment queries.
    void beginQuery(core::triangle3df* triangles, s32 arraySize, const core::matrix4* transform);
    void setQueryBox(const core::aabbox3df& box);
    void setQueryLine(const core::line3df& line);
    // Writes the list's triangles that are not wholly beyond one face of QueryBox; false once the
    // output is full.
    bool addTrianglesInBox(const core::array<core::triangle3df>& triangles);
    // Writes the list's triangles the segment crosses; false once the output is full.
    bool addTrianglesOnLine(const core::array<core::triangle3df>& triangles);
    // False once the output is full.
    bool addTriangle(const core::triangle3df& triangle);
    bool isOutputFull() const { return OutCount >= OutCapacity; }

    ISceneNode* m_node;
    core::array<core::triangle3df> Triangles;
    bool WorldSpace;

    core::line3df QueryLine{0.f, 0.f, 0.f, 1.f, 1.f, 1.f};
    f32 QueryLineLengthSQ = 0.f;
    core::vector3df QueryLineDirection{0.f, 0.f, 0.f};
    core::aabbox3df QueryBox{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    core::matrix4 QueryMatrix;
    core::triangle3df* OutTriangles = nullptr;
    s32 OutCapacity = 0;
    s32 OutCount = 0;

private:
    // The matrix that moves a world query into stored space; identity-flagged when none.
    core::matrix4 getQuerySpaceMatrix() const;
};

} // namespace zorvik::scene
