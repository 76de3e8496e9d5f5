/*
 * Answers collision and picking queries: a ray against triangles, a moving ellipsoid that slides
 * along triangles, and a ray against the bounding boxes of scene nodes, with conversions between
 * screen and world positions. The ellipsoid query divides space by the radii, so that the body
 * becomes a sphere of radius 1, then sweeps and slides it recursively with its state in one
 * SCollisionData. Both triangle queries refill the shared Triangles buffer, so they must not
 * overlap on one object. Screen picking builds a ray from the camera frustum and hands it to the
 * recursive node search.
 */
#include "scene/CSceneCollisionManager.h"

#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneNode.h"
#include "scene/ITriangleSelector.h"
#include "scene/SViewFrustum.h"
#include "video/IRenderTarget.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace zorvik::scene {

namespace {

constexpr f32 Largest = FLT_MAX;

// The argument is a copy, so normalizing in place leaves the caller's vector alone.
core::vector3df normalized(core::vector3df v) { return v.normalize(); }

// Lowest root of a x^2 + b x + c inside the open interval (0, maxR).
bool getLowestRoot(f32 a, f32 b, f32 c, f32 maxR, f32& root) {
    // Worked example: a = 1, b = -5, c = 6 gives det = 1 and roots 2 and 3. With maxR = 2.5 the
    // result is 2; with maxR = 1 there is none.
    const f32 det = b * b - 4.f * a * c;
    if (det < 0.f || a == 0.f) return false;
    const f32 sqrtD = std::sqrt(det);
    f32 r1 = (-b - sqrtD) / (2.f * a);
    f32 r2 = (sqrtD - b) / (2.f * a);
    // A negative a reverses the order of the two roots, and the edge sweep does pass a negative a.
    if (r1 > r2) std::swap(r1, r2);
    if (r1 > 0.f && r1 < maxR) {
        root = r1;
        return true;
    }
    // The larger root matters only when the smaller one is zero or negative.
    if (r2 > 0.f && r2 < maxR) {
        root = r2;
        return true;
    }
    return false;
}

// Distance, in ellipsoid radii, by which a contact point may miss the face and still count as on it.
constexpr f32 FaceTolerance = 1e-4f;

// Face test of the sweep: barycentric signs, a negative zero counting as negative. Points on an
// edge or corner, or within FaceTolerance of one, count as inside: the edge and corner sweeps
// only see contacts strictly ahead, so a sphere already touching the floor exactly over the edge
// two triangles share would otherwise be missed by both and fall through.
bool isPointInsideFace(const core::vector3df& point, const core::triangle3df& t) {
    const core::vector3df f = t.pointB - t.pointA;
    const core::vector3df g = t.pointC - t.pointA;
    const f32 a = f.dotProduct(f);
    const f32 b = f.dotProduct(g);
    const f32 c = g.dotProduct(g);
    const core::vector3df w = point - t.pointA;
    const f32 d = w.dotProduct(f);
    const f32 e = w.dotProduct(g);
    const f32 x = d * c - e * b;
    const f32 y = e * a - d * b;
    const f32 denom = a * c - b * b;
    const f32 z = x + y - denom;
    // For A (0,0,0), B (1,0,0), C (0,1,0) and the point (0.25,0.25,0), x and y are 0.25, denom is
    // 1 and z is -0.5, so the point is inside.
    if (std::signbit(z) && !std::signbit(x) && !std::signbit(y)) return true;

    // x, y and -z are the barycentric weights of B, C and A times denom; a weight's distance
    // tolerance scales with the opposite edge's length times twice the area.
    const f32 area2 = std::sqrt(std::max(denom, 0.f));
    const f32 bc = (t.pointC - t.pointB).getLength();
    return x >= -FaceTolerance * std::sqrt(c) * area2 && y >= -FaceTolerance * std::sqrt(a) * area2 &&
           z <= FaceTolerance * bc * area2;
}

bool getViewport(video::IVideoDriver* driver, core::recti& out) {
    if (!driver) return false;
    const video::IRenderTarget* target = driver->getCurrentRenderTarget();
    if (!target) return false;
    out = target->getViewport();
    return true;
}

// Converts with saturation, because casting NaN or a value outside the int range is undefined: 3e9
// becomes INT_MAX and NaN becomes 0.
s32 toPixel(f64 v) {
    if (!(v == v)) return 0;
    return static_cast<s32>(std::clamp(v, static_cast<f64>(INT_MIN), static_cast<f64>(INT_MAX)));
}

} // namespace

CSceneCollisionManager::CSceneCollisionManager(CSceneManager* sceneManager, video::IVideoDriver* driver)
    : SceneManager(sceneManager), Driver(driver) {
    // Holds a reference for the lifetime of this object; the destructor gives it back.
    if (Driver) Driver->grab();
}

CSceneCollisionManager::~CSceneCollisionManager() {
    if (Driver) Driver->drop();
}

// A camera passed in wins over the active one. The result can still be null, so callers have to
// check it.
ICameraSceneNode* CSceneCollisionManager::resolveCamera(ICameraSceneNode* camera) const {
    if (camera) return camera;
    return SceneManager ? SceneManager->getActiveCamera() : nullptr;
}

// Finds the hit nearest to the ray's start. Both out parameters are written only on a hit, so they
// mean nothing when false is returned.
bool CSceneCollisionManager::getCollisionPoint(const core::line3df& ray, ITriangleSelector* selector,
                                               core::vector3df& outPoint, core::triangle3df& outTriangle) {
    if (!selector) return false;
    const s32 n = selector->getTriangleCount();
    Triangles.assign(static_cast<size_t>(std::max(n, 0)), core::triangle3df());
    core::aabbox3df box(ray.start);
    box.addInternalPoint(ray.end);
    s32 count = 0;
    selector->getTriangles(Triangles.data(), n, count, box, nullptr);
    // Bounds the reported count to the buffer size, so the loop cannot index past the end.
    count = std::clamp(count, 0, std::max(n, 0));

    const core::vector3df direction = normalized(ray.getVector());
    const f32 lengthSQ = ray.getLengthSQ();
    f32 nearest = Largest;
    bool found = false;
    for (s32 i = 0; i < count; ++i) {
        const core::triangle3df& t = Triangles[static_cast<size_t>(i)];
        if (t.isTotalOutsideBox(box)) continue;
        core::vector3df point;
        if (!t.getIntersectionOfPlaneWithLine(ray.start, direction, point) || !t.isPointInside(point)) continue;
        const f32 d1 = point.getDistanceFromSQ(ray.start);
        const f32 d2 = point.getDistanceFromSQ(ray.end);
        // The plane test gets only a direction, so its point may lie beyond either end of the ray.
        // A point on the line is between the ends when it is nearer to both than the ray is long.
        // For a ray from 0 to 10, a hit at 4 passes (16 and 36 against 100), one at 12 fails on d1
        // and one at -3 fails on d2. A hit exactly on an end is rejected.
        if (d1 < lengthSQ && d2 < lengthSQ && d1 < nearest) {
            nearest = d1;
            outTriangle = t;
            outPoint = point;
            found = true;
        }
    }
    return found;
}

core::vector3df CSceneCollisionManager::getCollisionResultPosition(ITriangleSelector* selector,
                                                                   const core::vector3df& position,
                                                                   const core::vector3df& radius,
                                                                   const core::vector3df& velocity,
                                                                   core::triangle3df& outTriangle, bool& outFalling,
                                                                   f32 slidingSpeed, const core::vector3df& gravity) {
    // The sweep divides by each radius, so a zero on any axis returns the position unmoved, with
    // outTriangle and outFalling left as the caller set them.
    if (!selector || radius.X == 0.f || radius.Y == 0.f || radius.Z == 0.f) return position;
    return collideEllipsoidWithWorld(selector, position, radius, velocity, slidingSpeed, gravity, outTriangle,
                                     outFalling);
}

core::vector3df CSceneCollisionManager::collideEllipsoidWithWorld(ITriangleSelector* selector,
                                                                  const core::vector3df& position,
                                                                  const core::vector3df& radius,
                                                                  const core::vector3df& velocity, f32 slidingSpeed,
                                                                  const core::vector3df& gravity,
                                                                  core::triangle3df& outTriangle, bool& outFalling) {
    if (!selector || radius.X == 0.f || radius.Y == 0.f || radius.Z == 0.f) return position;

    SCollisionData data;
    data.WorldPosition = position;
    data.WorldVelocity = velocity;
    data.EllipsoidRadius = radius;
    data.NearestDistance = Largest;
    data.Selector = selector;
    data.SlidingSpeed = slidingSpeed;
    data.TriangleHits = 0;

    // Dividing by the radii turns the ellipsoid into a unit sphere: with radius (2,4,2), the
    // position (10,8,0) becomes (5,2,0). Everything below collideWithWorld works in this space,
    // except the World fields and EllipsoidRadius.
    core::vector3df final = collideWithWorld(0, data, position / radius, velocity / radius);
    outFalling = false;

    if (gravity.X != 0.f || gravity.Y != 0.f || gravity.Z != 0.f) {
        // Gravity is a second sweep that starts where the first one ended. The world-space fields
        // must be moved along too, since the triangle query box is built from them.
        data.WorldPosition = final * radius;
        data.WorldVelocity = gravity;
        data.TriangleHits = 0;
        final = collideWithWorld(0, data, final, gravity / radius);
        // The counter was reset before this sweep, so a wall touched by the first sweep does not
        // count as ground.
        outFalling = data.TriangleHits == 0;
    }

    if (data.TriangleHits != 0) {
        outTriangle = data.IntersectionTriangle;
        // The stored triangle is in unit-sphere space; multiplying by the radii brings it back to
        // world space.
        outTriangle.pointA = outTriangle.pointA * radius;
        outTriangle.pointB = outTriangle.pointB * radius;
        outTriangle.pointC = outTriangle.pointC * radius;
    }
    return final * radius;
}

core::vector3df CSceneCollisionManager::collideWithWorld(s32 depth, SCollisionData& data,
                                                         const core::vector3df& position,
                                                         const core::vector3df& velocity) {
    // Each slide adds one level. The limit ends the search in corners where surfaces keep
    // deflecting the sphere; the position reached so far is then the result.
    if (depth >= 6) return position;

    data.Velocity = velocity;
    data.NormalizedVelocity = normalized(velocity);
    data.BasePoint = position;
    // Hit state starts afresh at each level, while TriangleHits keeps counting across the slides
    // of one sweep.
    data.FoundCollision = false;
    data.NearestDistance = Largest;
    // The sliding speed serves as the gap kept between sphere and surface, in unit-sphere units,
    // and also as the shortest slide still worth following.
    const f32 close = data.SlidingSpeed;

    core::aabbox3df box(data.WorldPosition);
    box.addInternalPoint(data.WorldPosition + data.WorldVelocity);
    // The box around the centre's path grows by the radii, so that triangles touched only by the
    // outer part of the body are fetched as well.
    box.MinEdge -= data.EllipsoidRadius;
    box.MaxEdge += data.EllipsoidRadius;

    const s32 n = data.Selector->getTriangleCount();
    Triangles.assign(static_cast<size_t>(std::max(n, 0)), core::triangle3df());
    core::matrix4 scale;
    // Scaling by the inverse radii asks the selector for triangles in the same space as position
    // and velocity.
    scale.setScale({1.f / data.EllipsoidRadius.X, 1.f / data.EllipsoidRadius.Y, 1.f / data.EllipsoidRadius.Z});
    s32 count = 0;
    data.Selector->getTriangles(Triangles.data(), n, count, box, &scale);
    count = std::clamp(count, 0, std::max(n, 0));
    for (s32 i = 0; i < count; ++i) testTriangleIntersection(data, Triangles[static_cast<size_t>(i)]);

    if (!data.FoundCollision) return position + velocity;

    const core::vector3df destination = position + velocity;
    core::vector3df newBase = position;
    // Stops the sphere short of the contact by the gap: with a distance of 3 and a gap of 0.5 it
    // moves 2.5. The contact point is pulled back by the same 0.5, which keeps the direction from
    // contact to centre, and so the slide normal, unchanged. A sphere already nearer than the gap
    // stays where it is.
    if (data.NearestDistance >= close) {
        core::vector3df u = normalized(velocity) * (data.NearestDistance - close);
        newBase = data.BasePoint + u;
        u.normalize();
        data.IntersectionPoint -= u * close;
    }

    const core::vector3df slideOrigin = data.IntersectionPoint;
    // The slide plane goes through the contact point and faces the sphere's centre. The
    // destination is projected onto it, which removes the part of the motion going into the
    // surface. With contact (0,0,0), normal (0,1,0) and destination (2,-1,0), the new destination
    // is (2,0,0).
    const core::vector3df slideNormal = normalized(newBase - data.IntersectionPoint);
    const core::vector3df newDestination =
        destination - slideNormal * (slideNormal.dotProduct(destination) - slideNormal.dotProduct(slideOrigin));
    const core::vector3df newVelocity = newDestination - data.IntersectionPoint;
    if (newVelocity.getLength() < close) return newBase;
    return collideWithWorld(depth + 1, data, newBase, newVelocity);
}

// Sweeps the unit sphere along Velocity against one triangle, trying the face first and the
// corners and edges only if the face gives no contact. Here t is the fraction of the move, from 0
// to 1, at which contact happens. The hit is stored only if it is nearer than those of earlier
// triangles.
void CSceneCollisionManager::testTriangleIntersection(SCollisionData& data, const core::triangle3df& triangle) {
    const core::vector3df& a = triangle.pointA;
    const core::vector3df& b = triangle.pointB;
    const core::vector3df& c = triangle.pointC;
    const core::vector3df normal = normalized((c - a).crossProduct(b - a));
    // Triangles facing along the motion are ignored, so a surface blocks from one side only, and
    // the winding of its corners decides which.
    if (normal.dotProduct(data.NormalizedVelocity) > 0.f) return;

    const f32 dist = normal.dotProduct(data.BasePoint) - normal.dotProduct(a);
    const f32 nv = normal.dotProduct(data.Velocity);

    bool found = false;
    f32 t = 1.f;
    core::vector3df point;

    bool testEdges = false;
    // Motion parallel to the plane would make the divisions below blow up. The centre's distance
    // to the plane then stays constant, so at 1 or more the sphere cannot touch.
    if (std::fabs(nv) <= 1e-6f) {
        if (std::fabs(dist) >= 1.f) return;
        testEdges = true; // embedded in the plane
    } else {
        // These are the times at which the centre is 1 unit behind and 1 unit in front of the
        // plane. With dist = 3 and nv = -4 they are 1 and 0.5, so after the swap contact begins
        // halfway through the move.
        f32 t0 = (-1.f - dist) / nv;
        f32 t1 = (1.f - dist) / nv;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > 1.f || t1 < 0.f) return;
        // A negative t0 means that the sphere already overlaps the plane, which counts as contact
        // at the start of the move.
        t0 = std::clamp(t0, 0.f, 1.f);
        // The sphere first touches the plane at the point one radius from its centre, against the
        // normal.
        const core::vector3df contact = data.BasePoint - normal + data.Velocity * t0;
        if (isPointInsideFace(contact, triangle)) {
            found = true;
            t = t0;
            point = contact;
        } else {
            testEdges = true;
        }
    }

    if (testEdges) {
        const f32 velocitySQ = data.Velocity.getLengthSQ();
        const core::vector3df* corners[3] = {&a, &b, &c};
        for (const core::vector3df* corner : corners) {
            // Solves for the time when the centre is exactly 1 away from the corner. Starting 3
            // away and moving 4 straight at it gives 16, -24 and 8 as coefficients, with roots 0.5
            // and 1, so contact is at 0.5.
            const f32 qb = 2.f * data.Velocity.dotProduct(data.BasePoint - *corner);
            const f32 qc = (*corner - data.BasePoint).getLengthSQ() - 1.f;
            f32 root;
            if (getLowestRoot(velocitySQ, qb, qc, t, root)) {
                t = root;
                found = true;
                point = *corner;
                break;
            }
        }

        const core::vector3df* edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
        for (const auto& e : edges) {
            const core::vector3df edge = *e[1] - *e[0];
            const core::vector3df to = *e[0] - data.BasePoint;
            const f32 e2 = edge.getLengthSQ();
            const f32 ev = edge.dotProduct(data.Velocity);
            const f32 eb = edge.dotProduct(to);
            // Solves for the time when the centre is 1 away from the endless line through the
            // edge, with all terms multiplied by e2 to avoid a division. qa is zero when the
            // motion runs parallel to the edge; getLowestRoot then reports nothing.
            const f32 qa = e2 * -velocitySQ + ev * ev;
            const f32 qb = e2 * (2.f * data.Velocity.dotProduct(to)) - 2.f * ev * eb;
            const f32 qc = e2 * (1.f - to.getLengthSQ()) + eb * eb;
            f32 root;
            if (getLowestRoot(qa, qb, qc, t, root)) {
                // f is the contact's place along the edge, 0 at its first corner and 1 at its
                // second. Outside that range the sphere meets only the extension of the line, so
                // the root is dropped.
                const f32 f = (ev * root - eb) / e2;
                if (f >= 0.f && f <= 1.f) {
                    t = root;
                    found = true;
                    point = *e[0] + edge * f;
                }
            }
        }
    }

    if (!found) return;
    // Turns the fraction into a length, which collideWithWorld can compare with the gap.
    const f32 travel = t * data.Velocity.getLength();
    if (!data.FoundCollision || travel < data.NearestDistance) {
        data.NearestDistance = travel;
        data.IntersectionPoint = point;
        data.FoundCollision = true;
        data.IntersectionTriangle = triangle;
        ++data.TriangleHits;
    }
}

// Without a scene manager, camera or viewport the result is a ray of zero length, which the
// picking code takes as a failure.
core::line3df CSceneCollisionManager::getRayFromScreenCoordinates(const core::vector2d<s32>& position,
                                                                  ICameraSceneNode* camera) {
    core::line3df ray(0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
    if (!SceneManager) return ray;
    camera = resolveCamera(camera);
    if (!camera) return ray;
    core::recti viewport;
    if (!getViewport(Driver, viewport)) return ray;

    const SViewFrustum& f = *camera->getViewFrustum();
    const core::vector3df farLeftUp = f.getFarLeftUp();
    const core::vector3df farRightUp = f.getFarRightUp();
    const core::vector3df farLeftDown = f.getFarLeftDown();

    // Pixel positions become fractions of the viewport, 0 at the left or top: x = 200 in a width
    // of 800 gives 0.25. These then interpolate between the corners of the far plane.
    const f32 dx = static_cast<f32>(position.X) / static_cast<f32>(viewport.getWidth());
    const f32 dy = static_cast<f32>(position.Y) / static_cast<f32>(viewport.getHeight());
    const core::vector3df across = farRightUp - farLeftUp;
    const core::vector3df down = farLeftDown - farLeftUp;

    ray.start = f.CameraPosition;
    // In an orthogonal view the rays do not meet at the camera, so the start shifts sideways with
    // the pixel. The middle of the screen, at 0.5, needs no shift.
    if (camera->isOrthogonal()) ray.start += across * (dx - 0.5f) + down * (dy - 0.5f);
    ray.end = farLeftUp + across * dx + down * dy;
    return ray;
}

// Two marker results exist: (-1000,-1000) when no camera or viewport is available, and
// (-10000,-10000) when w is negative.
core::vector2d<s32> CSceneCollisionManager::getScreenCoordinatesFrom3DPosition(const core::vector3df& position,
                                                                               ICameraSceneNode* camera) {
    const core::vector2d<s32> missing(-1000, -1000);
    if (!SceneManager || !Driver) return missing;
    camera = resolveCamera(camera);
    if (!camera) return missing;
    core::recti viewport;
    if (!getViewport(Driver, viewport)) return missing;

    const s32 halfWidth = viewport.getWidth() / 2;
    const s32 halfHeight = viewport.getHeight() / 2;

    core::matrix4 m = camera->getProjectionMatrix();
    const core::matrix4& view = camera->getViewMatrix();
    if (!view.getDefinitelyIdentityMatrix()) {
        if (m.getDefinitelyIdentityMatrix()) {
            m = view;
        } else {
            // The copy keeps the product from overwriting a matrix that it is still reading.
            const core::matrix4 projection(m);
            m.setbyproduct_nocheck(projection, view);
        }
    }

    const f32 w = m[3] * position.X + m[7] * position.Y + m[11] * position.Z + m[15];
    if (w < 0.f) return {-10000, -10000};
    // A w of zero skips the perspective division instead of dividing by zero.
    const f32 k = w == 0.f ? 1.f : 1.f / w;
    const f32 px = m[0] * position.X + m[4] * position.Y + m[8] * position.Z + m[12];
    const f32 py = m[1] * position.X + m[5] * position.Y + m[9] * position.Z + m[13];

    // a point near the camera plane projects far outside; clamp rather than overflow
    const f64 x = static_cast<f64>(halfWidth) + std::floor(static_cast<f64>(halfWidth * px * k + 0.5f));
    // Screen Y grows downwards, hence the subtraction: with a height of 600 and a projected y of
    // 0.5, the result is 300 - 150 = 150.
    const f64 y = static_cast<f64>(halfHeight) - std::floor(static_cast<f64>(halfHeight * py * k + 0.5f));
    return {toPixel(x), toPixel(y)};
}

ISceneNode* CSceneCollisionManager::getSceneNodeFromScreenCoordinatesBB(const core::vector2d<s32>& position,
                                                                        s32 idBitMask, bool noDebugObjects) {
    const core::line3df ray = getRayFromScreenCoordinates(position, nullptr);
    if (ray.start == ray.end) return nullptr;
    return getSceneNodeFromRayBB(ray, idBitMask, noDebugObjects, nullptr);
}

ISceneNode* CSceneCollisionManager::getSceneNodeFromCameraBB(ICameraSceneNode* camera, s32 idBitMask,
                                                             bool noDebugObjects) {
    // Unlike the screen conversions, this does not fall back to the active camera.
    if (!camera) return nullptr;
    const core::vector3df start = camera->getAbsolutePosition();
    const core::vector3df end = start + normalized(camera->getTarget() - start) * camera->getFarValue();
    return getSceneNodeFromRayBB(core::line3df(start, end), idBitMask, noDebugObjects, nullptr);
}

ISceneNode* CSceneCollisionManager::getSceneNodeFromRayBB(const core::line3df& ray, s32 idBitMask,
                                                          bool noDebugObjects, ISceneNode* root) {
    // A null root means the whole scene. The root itself is never tested, only the nodes below it.
    if (!root) root = SceneManager ? SceneManager->getRootSceneNode() : nullptr;
    if (!root) return nullptr;
    f32 bestDistance = Largest;
    ISceneNode* bestNode = nullptr;
    getPickedNodeBB(root, ray, idBitMask, noDebugObjects, bestDistance, bestNode);
    return bestNode;
}

void CSceneCollisionManager::getPickedNodeBB(ISceneNode* node, const core::line3df& ray, s32 idBitMask,
                                             bool noDebugObjects, f32& bestDistance, ISceneNode*& bestNode) {
    for (ISceneNode* child : node->getChildren()) {
        // Skipping an invisible node skips its whole subtree, since the recursion happens at the
        // end of this loop body.
        if (!child->isVisible()) continue;

        // A node that fails the filter is not picked, but its children are still searched. A mask
        // of 0 accepts every ID; otherwise one shared bit is enough, so ID 6 passes mask 2.
        const bool passes = (!noDebugObjects || !child->isDebugObject()) &&
                            (idBitMask == 0 || (child->getID() & idBitMask) != 0);
        if (passes) {
            core::matrix4 inverse;
            // The box is axis-aligned only in the node's own space, so the ray is brought there. A
            // transformation with no inverse, such as a zero scale, makes the search pass over the
            // node together with its children.
            if (!child->getAbsoluteTransformation().getInverse(inverse)) continue;
            core::line3df local = ray;
            inverse.transformVect(local.start);
            inverse.transformVect(local.end);
            const core::aabbox3df& box = child->getBoundingBox();
            f32 tEnter, tExit;
            if (box.clipLine(local, tEnter, tExit)) {
                f32 distance = 0.f;
                // The low three bits of k choose the minimum or maximum edge per axis, which
                // covers the 8 corners; k = 5 takes maximum X, maximum Y and minimum Z. The
                // largest squared distance from the ray's start is kept.
                for (u32 k = 0; k < 8; ++k) {
                    const core::vector3df corner((k & 4) ? box.MaxEdge.X : box.MinEdge.X,
                                                 (k & 1) ? box.MaxEdge.Y : box.MinEdge.Y,
                                                 (k & 2) ? box.MaxEdge.Z : box.MinEdge.Z);
                    distance = std::max(distance, corner.getDistanceFromSQ(local.start));
                }
                // Nodes are ranked by their farthest corner, not by where the ray enters, so a
                // small object inside a large box can win over that box. On a tie the node found
                // first stays.
                if (distance < bestDistance) {
                    bestDistance = distance;
                    bestNode = child;
                }
            }
        }
        // Children are searched even if the ray missed the parent's box, as they may lie outside
        // it.
        getPickedNodeBB(child, ray, idBitMask, noDebugObjects, bestDistance, bestNode);
    }
}

} // namespace zorvik::scene
