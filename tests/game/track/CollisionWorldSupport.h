// Collision and track scenes built in code for the collision world and navigation line tests:
// named group nodes holding one mesh node each (engine 'mesh' nodes for collision surfaces,
// scene-file 'daem' nodes with one line buffer for navigation lines), and quads and walls given
// by their corners.
#pragma once

#include "collada/CMeshSceneNode.h"
#include "game/track/CollisionMeshSupport.h"
#include "scene/CMeshSceneNode.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace worldscene {

using namespace zorvik;
using collisionmesh::PlacedNode;

inline void expectNear(const core::vector3df& a, const core::vector3df& b, float eps) {
    EXPECT_NEAR(a.X, b.X, eps);
    EXPECT_NEAR(a.Y, b.Y, eps);
    EXPECT_NEAR(a.Z, b.Z, eps);
}

// A new named group node (one reference, the caller's).
inline PlacedNode* group(const std::string& name, const char* userText = nullptr) {
    auto* node = new PlacedNode();
    node->setName(name.c_str());
    node->Text = userText;
    return node;
}

// Adds child under parent and gives up the caller's reference.
inline scene::ISceneNode* attach(scene::ISceneNode* parent, scene::ISceneNode* child) {
    parent->addChild(child);
    child->drop();
    return child;
}

// A mesh of the triangles; colour (RGBA bytes) on every vertex when given.
inline boost::intrusive_ptr<scene::CMesh> triangleMesh(const std::vector<core::triangle3df>& triangles,
                                                      const std::vector<u8>& colour = {}) {
    std::vector<f32> xyz;
    for (const core::triangle3df& t : triangles)
        for (const core::vector3df* p : {&t.pointA, &t.pointB, &t.pointC}) xyz.insert(xyz.end(), {p->X, p->Y, p->Z});
    collisionmesh::BufferDesc desc = collisionmesh::floatBuffer(xyz);
    if (!colour.empty())
        for (u32 v = 0; v < desc.VertexCount; ++v) desc.Colours.insert(desc.Colours.end(), colour.begin(), colour.end());
    auto mesh = collisionmesh::meshOf({desc});
    mesh->recalculateBoundingBox();
    return mesh;
}

// A group named name under parent with an engine mesh node of the triangles.
inline scene::ISceneNode* addSurface(scene::ISceneNode* parent, const std::string& name,
                                     const std::vector<core::triangle3df>& triangles, const char* userText = nullptr,
                                     const std::vector<u8>& colour = {}) {
    scene::ISceneNode* node = attach(parent, group(name, userText));
    attach(node, new scene::CMeshSceneNode(triangleMesh(triangles, colour), -1, {0.f, 0.f, 0.f},
                                           core::quaternion(), {1.f, 1.f, 1.f}));
    return node;
}

// A horizontal square at height y over [x0, x1] x [z0, z1], two triangles.
inline std::vector<core::triangle3df> quad(f32 x0, f32 z0, f32 x1, f32 z1, f32 y) {
    return {core::triangle3df({x0, y, z0}, {x1, y, z0}, {x1, y, z1}),
            core::triangle3df({x0, y, z0}, {x1, y, z1}, {x0, y, z1})};
}

// A wall rectangle from a to b (horizontal ends) between heights y0 and y1, as the wall selectors
// return it: the collision normal (C - A) x (B - A) of each triangle points to the side of facing.
inline std::vector<core::triangle3df> wall(const core::vector3df& a, const core::vector3df& b, f32 y0, f32 y1,
                                           const core::vector3df& facing) {
    std::vector<core::triangle3df> out;
    auto add = [&](core::vector3df p, core::vector3df q, core::vector3df r) {
        if ((r - p).crossProduct(q - p).dotProduct(facing) < 0.f) std::swap(q, r);
        out.emplace_back(p, q, r);
    };
    add({a.X, y0, a.Z}, {b.X, y0, b.Z}, {b.X, y1, b.Z});
    add({a.X, y0, a.Z}, {b.X, y1, b.Z}, {a.X, y1, a.Z});
    return out;
}

// A group with a mesh whose triangles the selectors return as given (the mesh holds each with its
// corners reversed, as the selectors read them back reversed).
inline scene::ISceneNode* addWall(scene::ISceneNode* parent, const std::string& name,
                                  const std::vector<core::triangle3df>& triangles) {
    std::vector<core::triangle3df> mesh;
    for (const core::triangle3df& t : triangles) mesh.emplace_back(t.pointC, t.pointB, t.pointA);
    return addSurface(parent, name, mesh);
}

// A scene-file mesh node with one line buffer through the points, under a group named name.
inline scene::ISceneNode* addLine(scene::ISceneNode* parent, const std::string& name,
                                  const std::vector<core::vector3df>& points) {
    std::vector<f32> xyz;
    for (const core::vector3df& p : points) xyz.insert(xyz.end(), {p.X, p.Y, p.Z});
    auto mesh = collisionmesh::meshOf({collisionmesh::floatBuffer(xyz)});
    mesh->recalculateBoundingBox();
    scene::ISceneNode* node = attach(parent, group(name));
    attach(node, new collada::CMeshSceneNode(mesh, -1, {0.f, 0.f, 0.f}, core::quaternion(), {1.f, 1.f, 1.f}));
    return node;
}

} // namespace worldscene
