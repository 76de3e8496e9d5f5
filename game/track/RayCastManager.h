// Touches turned into hits on 3D scene nodes of the menu screens: the picking ray through a screen
// point from the active camera, the nearest node among a node and its children (or all nodes),
// the triangle selectors of touchable nodes, and the pixel of a screen node's movie under a touch.
#pragma once

#include "core/Singleton.h"

#include "line3d.h"
#include "vector2d.h"

#include <cstdint>
#include <functional>

namespace zorvik::scene {
class ISceneNode;
}

class RayCastManager : public Singleton<RayCastManager> {
public:
    // The width and height in pixels of the movie at an index of the Flash movie manager; false
    // when there is none. Unset: the manager's movie in that slot.
    using MovieSizeSource = std::function<bool(int32_t movieIndex, int32_t& width, int32_t& height)>;

    // What a ray through a screen point found on a screen node.
    enum class TexelHit { Missed, NoTriangle, Hit };

    ~RayCastManager() override = default;

    // An octree triangle selector over the node's first mesh node (at least 4 triangles per octree
    // node), attached to the node. Nothing for a node without a mesh node.
    void RegisterNode(zorvik::scene::ISceneNode* node);
    // The node's triangle selector removed; nothing for null.
    void UnregisterNode(zorvik::scene::ISceneNode* node);
    // The segment from the active camera (its eye, or the point under the touch of an orthogonal
    // camera) to the far plane under the screen point; the zero line without a camera.
    zorvik::core::line3df GetRayFromScreen(int32_t x, int32_t y);
    // The candidate whose mesh box the ray clips with the smallest measure: the node (and its
    // direct children), or every scene node when node is null. Null when none.
    zorvik::scene::ISceneNode* PickNode(const zorvik::core::line3df& ray, zorvik::scene::ISceneNode* node,
                                        bool withChildren);
    bool IsNodeHit(int32_t x, int32_t y, zorvik::scene::ISceneNode* node, bool withChildren);
    // The movie pixel under the screen point on the node: (-1, -1) when the ray does not pick the
    // node, (-100, -100) when it picks it but hits no triangle of its selector (or the node's
    // screen corners are degenerate, or the movie is not there). Flag 1 swaps the axes, 2 mirrors
    // the horizontal, 4 the vertical.
    void ScreenToTexel(int32_t movieIndex, int32_t flags, zorvik::core::vector2di& point,
                       zorvik::scene::ISceneNode* node);
    // The screen quad coordinates (s, t) in [0, 1] of the hit under the screen point, before the
    // mapping flags and the movie size.
    TexelHit ScreenToQuad(int32_t x, int32_t y, zorvik::scene::ISceneNode* node, float& s, float& t);
    // The other way: the screen point where the node shows the quad coordinates (s, t); false
    // without the node's triangles, a camera, or when the point lies behind the camera.
    bool QuadToScreen(zorvik::scene::ISceneNode* node, float s, float t, int32_t& x, int32_t& y);

    static void SetMovieSizeSource(MovieSizeSource source);
};
