/*
 * Turns a screen point into a world-space ray, picks a node by its mesh box, intersects the
 * triangles of that node's selector and converts the hit into quad coordinates and then movie
 * pixels. QuadToScreen runs the same mapping backwards. Both directions read the selector that
 * RegisterNode attaches, so a node must be registered before its quad can be resolved. Camera,
 * viewport and transforms are read afresh at each call; the only state kept here is the
 * replaceable source of movie sizes.
 */
#include "track/RayCastManager.h"

#include "track/SceneCamera.h"

#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "render/SceneUtilities.h"

#include "core/Game.h"

#include "scene/COctTreeTriangleSelector.h"
#include "scene/CSceneCollisionManager.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ITriangleSelector.h"
#include "video/IRenderTarget.h"
#include "video/IVideoDriver.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

using zorvik::core::line3df;
using zorvik::core::vector3df;
using zorvik::scene::ISceneNode;

// A function-local static is built on first use, so a source can be installed before a manager
// instance exists.
RayCastManager::MovieSizeSource& MovieSizes() {
    static RayCastManager::MovieSizeSource source;
    return source;
}

// An installed source replaces the movie manager entirely: when it returns false, there is no
// fallback to the slot lookup.
bool MovieSize(int32_t index, int32_t& width, int32_t& height) {
    if (MovieSizes()) return MovieSizes()(index, width, height);
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* movie = movies ? movies->GetMovieInSlot(index) : nullptr;
    if (!movie) return false;
    width = movie->GetTargetWidth();
    height = movie->GetTargetHeight();
    return true;
}

zorvik::scene::CSceneManager* SceneManager() {
    Game* game = Game::GetInstance();
    return game ? dynamic_cast<zorvik::scene::CSceneManager*>(game->GetSceneManager()) : nullptr;
}

// The measure of a pick: the ray in the mesh node's space clipped by its box, then the largest
// squared distance from the ray's start to a corner of the box; 0 for a miss or no mesh node.
float PickMeasure(const line3df& ray, ISceneNode* candidate) {
    ISceneNode* mesh = FindMeshSceneNode(candidate);
    if (!mesh) return 0.f;
    zorvik::core::matrix4 inverse;
    // A transformation without an inverse, such as one with a zero scale, counts as a miss.
    if (!mesh->getAbsoluteTransformation().getInverse(inverse)) return 0.f;
    line3df local = ray;
    inverse.transformVect(local.start);
    inverse.transformVect(local.end);
    const zorvik::core::aabbox3df& box = mesh->getBoundingBox();
    float enter = 0.f, exit = 1.f;
    if (!box.clipLine(local, enter, exit)) return 0.f;
    float largest = 0.f;
    // Bits 0, 1 and 2 of c choose the maximum or minimum edge for X, Y and Z; c = 5 gives maximum
    // X, minimum Y and maximum Z.
    for (int c = 0; c < 8; ++c) {
        const vector3df corner((c & 1) ? box.MaxEdge.X : box.MinEdge.X, (c & 2) ? box.MaxEdge.Y : box.MinEdge.Y,
                               (c & 4) ? box.MaxEdge.Z : box.MinEdge.Z);
        largest = std::max(largest, (corner - local.start).getLengthSQ());
    }
    return largest;
}

// The screen quad's three corners from its first triangle: P2 where the two edges spanning the
// movie meet (the corner opposite the longest side), then P0 and P1 in the triangle's order.
bool ScreenCorners(zorvik::scene::ITriangleSelector* selector, vector3df& p0, vector3df& p1, vector3df& p2) {
    if (selector->getTriangleCount() < 1) return false;
    std::vector<zorvik::core::triangle3df> triangles(static_cast<size_t>(selector->getTriangleCount()));
    zorvik::s32 count = 0;
    selector->getTriangles(triangles.data(), static_cast<zorvik::s32>(triangles.size()), count);
    if (count < 1) return false;
    const std::array<vector3df, 3> v = {triangles[0].pointA, triangles[0].pointB, triangles[0].pointC};
    int corner = 0;
    float longest = -1.f;
    for (int k = 0; k < 3; ++k) {
        // Side k is the one opposite vertex k. For A(0,0), B(4,0), C(0,3) the squared lengths are
        // 25, 9 and 16, so corner 0 wins and P2 = A, P0 = B, P1 = C.
        const float side = (v[static_cast<size_t>((k + 1) % 3)] - v[static_cast<size_t>((k + 2) % 3)]).getLengthSQ();
        if (side > longest) {
            longest = side;
            corner = k;
        }
    }
    p2 = v[static_cast<size_t>(corner)];
    p0 = v[static_cast<size_t>((corner + 1) % 3)];
    p1 = v[static_cast<size_t>((corner + 2) % 3)];
    return true;
}

} // namespace

// Passing an empty function brings back the lookup through the movie manager.
void RayCastManager::SetMovieSizeSource(MovieSizeSource source) { MovieSizes() = std::move(source); }

void RayCastManager::RegisterNode(ISceneNode* node) {
    auto* mesh = dynamic_cast<zorvik::scene::IMeshSceneNode*>(FindMeshSceneNode(node));
    if (!mesh || !mesh->getMesh()) return;
    auto* selector = new zorvik::scene::COctTreeTriangleSelector(mesh->getMesh(), node, 4, false);
    node->setTriangleSelector(selector);
    // The node took its own reference when the selector was set; dropping the creating one leaves
    // the node as owner, and UnregisterNode then releases it.
    selector->drop();
}

void RayCastManager::UnregisterNode(ISceneNode* node) {
    if (node) node->setTriangleSelector(nullptr);
}

line3df RayCastManager::GetRayFromScreen(int32_t x, int32_t y) {
    Game* game = Game::GetInstance();
    // The point is turned first because the fractions below are measured along the viewport's
    // axes. x and y are copies, so the caller's values stay unchanged.
    if (game) game->RotatePointToOrientation(x, y);
    line3df ray(vector3df(0.f, 0.f, 0.f), vector3df(0.f, 0.f, 0.f));
    SceneCamera* camera = game ? game->GetActiveCamera() : nullptr;
    zorvik::scene::ICameraSceneNode* node = camera ? camera->GetCameraNode() : nullptr;
    const zorvik::scene::SViewFrustum* frustum = node ? node->getViewFrustum() : nullptr;
    zorvik::scene::CSceneManager* manager = SceneManager();
    zorvik::video::IRenderTarget* target =
        manager && manager->Driver ? manager->Driver->getCurrentRenderTarget() : nullptr;
    if (!frustum || !target) return ray;
    const zorvik::core::recti& viewport = target->getViewport();
    const int32_t width = viewport.LowerRightCorner.X - viewport.UpperLeftCorner.X;
    const int32_t height = viewport.LowerRightCorner.Y - viewport.UpperLeftCorner.Y;
    // An empty viewport has no screen points.
    if (width <= 0 || height <= 0) return ray;
    const vector3df a = frustum->getFarLeftUp();
    const vector3df b = frustum->getFarRightUp();
    const vector3df c = frustum->getFarLeftDown();
    // u runs from 0 at the left to 1 at the right, v from 0 at the top to 1 at the bottom; x = 240
    // in a viewport 480 wide gives u = 0.5.
    const float u = static_cast<float>(x) / static_cast<float>(width);
    const float v = static_cast<float>(y) / static_cast<float>(height);
    ray.end = a + (b - a) * u + (c - a) * v;
    ray.start = frustum->CameraPosition;
    // The start shifts by the same amount as the end does from the far plane's centre, so all
    // orthogonal rays are parallel. At u = v = 0.5 it stays at the camera position.
    if (node->isOrthogonal()) ray.start += (b - a) * (u - 0.5f) + (c - a) * (v - 0.5f);
    return ray;
}

ISceneNode* RayCastManager::PickNode(const line3df& ray, ISceneNode* node, bool withChildren) {
    std::vector<ISceneNode*> candidates;
    if (!node) {
        zorvik::scene::CSceneManager* manager = SceneManager();
        if (!manager) return nullptr;
        zorvik::core::array<ISceneNode*> all;
        manager->getRootSceneNode()->getSceneNodesFromType(zorvik::scene::ESNT_ANY, all);
        candidates.assign(all.begin(), all.end());
    } else {
        candidates.push_back(node);
        if (withChildren)
            for (ISceneNode* child : node->getChildren()) candidates.push_back(child);
    }
    ISceneNode* best = nullptr;
    float bestMeasure = 0.f;
    for (ISceneNode* candidate : candidates) {
        // The measure uses the world transformation, which may be out of date if the node moved
        // since the last frame.
        candidate->updateAbsolutePosition();
        const float m = PickMeasure(ray, candidate);
        // Zero means a miss and must not win as the smallest value. The strict comparison keeps
        // the earlier candidate on a tie, so a node goes before its children.
        if (m > 0.f && (!best || m < bestMeasure)) {
            best = candidate;
            bestMeasure = m;
        }
    }
    return best;
}

bool RayCastManager::IsNodeHit(int32_t x, int32_t y, ISceneNode* node, bool withChildren) {
    return PickNode(GetRayFromScreen(x, y), node, withChildren) != nullptr;
}

// Writes s and t only when it returns Hit. The box pick alone decides Missed; a ray can pass
// through the box and still miss the triangles, which gives NoTriangle.
RayCastManager::TexelHit RayCastManager::ScreenToQuad(int32_t x, int32_t y, ISceneNode* node, float& s, float& t) {
    const line3df ray = GetRayFromScreen(x, y);
    ISceneNode* hit = PickNode(ray, node, false);
    if (!hit) return TexelHit::Missed;
    zorvik::scene::ITriangleSelector* selector = hit->getTriangleSelector();
    zorvik::scene::CSceneManager* manager = SceneManager();
    zorvik::scene::CSceneCollisionManager* collision = manager ? manager->getSceneCollisionManager() : nullptr;
    vector3df h;
    zorvik::core::triangle3df triangle;
    if (!selector || !collision || !collision->getCollisionPoint(ray, selector, h, triangle)) return TexelHit::NoTriangle;
    vector3df p0, p1, p2;
    if (!ScreenCorners(selector, p0, p1, p2)) return TexelHit::NoTriangle;
    const vector3df a = p2 - p0;
    const vector3df b = p2 - p1;
    const float spans = a.getLength() * b.getLength();
    // A quad without area has no coordinates.
    if (!(spans > 0.f) || !std::isfinite(spans)) return TexelHit::NoTriangle;
    // The cross product's length divided by the edge's length is the distance from the hit to that
    // edge; dividing by the other edge too makes it a fraction. With P2 (0,0), P0 (4,0), P1 (0,3)
    // and a hit at (1, 1.5), s = 3 / 12 = 0.25 towards P0 and t = 6 / 12 = 0.5 towards P1.
    s = b.crossProduct(p1 - h).getLength() / spans;
    t = a.crossProduct(p0 - h).getLength() / spans;
    return TexelHit::Hit;
}

bool RayCastManager::QuadToScreen(ISceneNode* node, float s, float t, int32_t& x, int32_t& y) {
    zorvik::scene::ITriangleSelector* selector = node ? node->getTriangleSelector() : nullptr;
    zorvik::scene::CSceneManager* manager = SceneManager();
    zorvik::scene::CSceneCollisionManager* collision = manager ? manager->getSceneCollisionManager() : nullptr;
    Game* game = Game::GetInstance();
    SceneCamera* camera = game ? game->GetActiveCamera() : nullptr;
    zorvik::scene::ICameraSceneNode* eye = camera ? camera->GetCameraNode() : nullptr;
    vector3df p0, p1, p2;
    if (!selector || !collision || !eye || !ScreenCorners(selector, p0, p1, p2)) return false;
    // The view as the camera stands now, also when no frame was drawn since it moved.
    eye->updateAbsolutePosition();
    eye->recalculateViewMatrix();
    // ScreenToQuad's coordinates: the distances from the two edges that meet at P2.
    const vector3df world = p2 - (p2 - p0) * s - (p2 - p1) * t;
    const zorvik::core::vector2di at = collision->getScreenCoordinatesFrom3DPosition(world, eye);
    // The projection reports a point behind the camera as -1000 in both coordinates. Both are
    // tested, so a point far off one side only, such as (-1500, 200), is still returned.
    if (at.X <= -1000 && at.Y <= -1000) return false;
    // Screen points turn as the drawing does (GetRayFromScreen turns them the same way).
    float px = static_cast<float>(at.X), py = static_cast<float>(at.Y);
    game->RotatePointFromOrientation(px, py);
    x = static_cast<int32_t>(std::lround(px));
    y = static_cast<int32_t>(std::lround(py));
    return true;
}

// The point is both input and output: it comes in as screen coordinates and leaves as a movie
// pixel or one of the two negative markers.
void RayCastManager::ScreenToTexel(int32_t movieIndex, int32_t flags, zorvik::core::vector2di& point, ISceneNode* node) {
    float s = 0.f, t = 0.f;
    const TexelHit hit = ScreenToQuad(point.X, point.Y, node, s, t);
    if (hit == TexelHit::Missed) {
        point = zorvik::core::vector2di(-1, -1);
        return;
    }
    float texelX = -100.f, texelY = -100.f;
    int32_t width = 0, height = 0;
    if (hit == TexelHit::Hit && MovieSize(movieIndex, width, height)) {
        float u = s, v = t;
        // The swap comes before the mirrors, so flags 2 and 4 act on the swapped axes. With flags
        // 3, s = 0.25 and t = 1 become u = 1, v = 0.25, and then u = 0.
        if (flags & 1) std::swap(u, v);
        if (flags & 2) u = 1.f - u;
        if (flags & 4) v = 1.f - v;
        // Scaling by the size less one keeps u = 1 on the last pixel. For a width of 480 that is
        // 479, while u = 0.5 gives 239.5, cut to 239 below.
        texelX = u * static_cast<float>(width - 1);
        texelY = v * static_cast<float>(height - 1);
    }
    point = zorvik::core::vector2di(static_cast<int32_t>(texelX), static_cast<int32_t>(texelY));
}
