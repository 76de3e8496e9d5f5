// Geometric questions of a scene: the first triangle a segment hits, where an ellipsoid ends up
// sliding through triangles under gravity, screen <-> world conversions, and which node a
// segment, screen position or camera view points at by bounding boxes.
#pragma once

#include "IReferenceCounted.h"
#include "line3d.h"
#include "triangle3d.h"
#include "vector2d.h"
#include "zorvikString.h"

namespace zorvik::video {
class IVideoDriver;
}

namespace zorvik::scene {

class CSceneManager;
class ICameraSceneNode;
class ISceneNode;
class ITriangleSelector;

class CSceneCollisionManager : public virtual IReferenceCounted {
public:
    // One ellipsoid sweep; ellipsoid space is world space divided by the radii per axis.
    struct SCollisionData {
        core::vector3df EllipsoidRadius;
        core::vector3df WorldVelocity;
        core::vector3df WorldPosition;
        core::vector3df Velocity;
        core::vector3df NormalizedVelocity;
        core::vector3df BasePoint;
        bool FoundCollision = false;
        f32 NearestDistance = 0.f;
        core::vector3df IntersectionPoint;
        core::triangle3df IntersectionTriangle;
        s32 TriangleHits = 0;
        f32 SlidingSpeed = 0.f;
        ITriangleSelector* Selector = nullptr;
    };

    // The manager is not counted; the driver is.
    CSceneCollisionManager(CSceneManager* sceneManager, video::IVideoDriver* driver);
    ~CSceneCollisionManager() override;
    CSceneCollisionManager(const CSceneCollisionManager&) = delete;
    CSceneCollisionManager& operator=(const CSceneCollisionManager&) = delete;

    // Nearest triangle the segment crosses strictly between its ends; outputs untouched on false.
    virtual bool getCollisionPoint(const core::line3df& ray, ITriangleSelector* selector, core::vector3df& outPoint,
                                   core::triangle3df& outTriangle);
    // Where the ellipsoid ends after moving by velocity and then falling by gravity, sliding
    // along what it touches.
    virtual core::vector3df getCollisionResultPosition(ITriangleSelector* selector, const core::vector3df& position,
                                                       const core::vector3df& radius,
                                                       const core::vector3df& velocity, core::triangle3df& outTriangle,
                                                       bool& outFalling, f32 slidingSpeed = 0.0005f,
                                                       const core::vector3df& gravity = {0.f, 0.f, 0.f});
    // Segment from the eye to the far plane under the screen position; a null camera means the
    // active one. A zero segment when there is none.
    virtual core::line3df getRayFromScreenCoordinates(const core::vector2d<s32>& position,
                                                      ICameraSceneNode* camera = nullptr);
    // Pixel of the world point relative to the viewport; (-1000, -1000) without camera, manager
    // or driver, (-10000, -10000) behind the camera.
    virtual core::vector2d<s32> getScreenCoordinatesFrom3DPosition(const core::vector3df& position,
                                                                   ICameraSceneNode* camera = nullptr);
    virtual ISceneNode* getSceneNodeFromScreenCoordinatesBB(const core::vector2d<s32>& position, s32 idBitMask = 0,
                                                            bool noDebugObjects = false);
    virtual ISceneNode* getSceneNodeFromRayBB(const core::line3df& ray, s32 idBitMask = 0,
                                              bool noDebugObjects = false, ISceneNode* root = nullptr);
    virtual ISceneNode* getSceneNodeFromCameraBB(ICameraSceneNode* camera, s32 idBitMask = 0,
                                                 bool noDebugObjects = false);

    // One sweep without the null-selector test of getCollisionResultPosition.
    core::vector3df collideEllipsoidWithWorld(ITriangleSelector* selector, const core::vector3df& position,
                                              const core::vector3df& radius, const core::vector3df& velocity,
                                              f32 slidingSpeed, const core::vector3df& gravity,
                                              core::triangle3df& outTriangle, bool& outFalling);

private:
    core::vector3df collideWithWorld(s32 depth, SCollisionData& data, const core::vector3df& position,
                                     const core::vector3df& velocity);
    static void testTriangleIntersection(SCollisionData& data, const core::triangle3df& triangle);
    void getPickedNodeBB(ISceneNode* node, const core::line3df& ray, s32 idBitMask, bool noDebugObjects,
                         f32& bestDistance, ISceneNode*& bestNode);
    ICameraSceneNode* resolveCamera(ICameraSceneNode* camera) const;

    CSceneManager* SceneManager;
    video::IVideoDriver* Driver;
    core::array<core::triangle3df> Triangles;
};

} // namespace zorvik::scene
