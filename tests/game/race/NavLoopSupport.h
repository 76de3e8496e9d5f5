// A loop of navigation lines loaded into the process-wide manager from points given in code, for
// the car fuzz target and benchmark (the tests build theirs through the collision-world helpers).
#pragma once

// the mesh helpers take the engine's triangle type from the includer
#include "triangle3d.h"

#include "game/track/CollisionMeshSupport.h"

#include "collada/CMeshSceneNode.h"
#include "track/NavLineManager.h"

#include <cmath>
#include <utility>
#include <vector>

namespace navloop {

using zorvik::core::vector3df;

class GroupNode : public zorvik::scene::ISceneNode {
public:
    GroupNode() : ISceneNode(-1, {0.f, 0.f, 0.f}, zorvik::core::quaternion(), {1.f, 1.f, 1.f}) {}
    void render(void*) override {}
    const zorvik::core::aabbox3df& getBoundingBox() const override { return m_box; }
    zorvik::core::aabbox3df m_box;
};

// n points on a circle of the radius around the origin, anticlockwise seen from above.
inline std::vector<vector3df> Circle(int n, float radius) {
    std::vector<vector3df> out;
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * 3.14159265358979 * k / n;
        out.emplace_back(static_cast<float>(radius * std::cos(a)), 0.f, static_cast<float>(radius * std::sin(a)));
    }
    return out;
}

// Replaces the manager's lines by the named lines through their points ("CENTER_ROUTE",
// "start0_customspline", a side route "..._customspline"); false when they did not load.
inline bool LoadLines(const std::vector<std::pair<const char*, std::vector<vector3df>>>& named) {
    using namespace zorvik;
    scene::ISceneNode* root = new GroupNode();
    for (const auto& [name, points] : named) {
        std::vector<f32> xyz;
        for (const vector3df& p : points) xyz.insert(xyz.end(), {p.X, p.Y, p.Z});
        auto mesh = collisionmesh::meshOf({collisionmesh::floatBuffer(xyz)});
        mesh->recalculateBoundingBox();
        scene::ISceneNode* group = new GroupNode();
        group->setName(name);
        root->addChild(group);
        group->drop();
        scene::ISceneNode* line =
            new collada::CMeshSceneNode(mesh, -1, {0.f, 0.f, 0.f}, core::quaternion(), {1.f, 1.f, 1.f});
        group->addChild(line);
        line->drop();
    }
    NavLineManager* lines = NavLineManager::ManageInstance();
    lines->Clear();
    const bool loaded = lines->Load(root);
    if (loaded) lines->BuildLines(nullptr);
    root->drop();
    return loaded;
}

// Replaces the manager's lines by a centre route through the points; false when it did not load.
inline bool LoadCentreRoute(const std::vector<vector3df>& points) { return LoadLines({{"CENTER_ROUTE", points}}); }

} // namespace navloop
