// The static collision geometry of the loaded track: named floor and wall surfaces that race
// scripts switch on and off, the height range of the floors and the low-detail mesh for line of
// sight. It answers the floor heights under points and wheels, wall crossings of segments, the
// sun's line of sight, and pushes car boxes out of the walls. One instance, reached through a
// process-wide pointer; every query writes the world's own scratch arrays, so none is reentrant.
#pragma once

#include "line3d.h"
#include "track/CCollisionBody.h"
#include "track/CollisionBox.h"
#include "track/CustomOctTreeTriangleSelector.h"
#include "track/PhysicsBody.h"
#include "track/QuadTreeTriangleSelector.h"
#include "track/TriangleSection.h"
#include "triangle3d.h"
#include "vector3d.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zorvik::scene {
class ISceneNode;
class COctTreeTriangleSelector;
} // namespace zorvik::scene

// One floor surface. A null selector marks a main surface the track lacks: every query skips it.
struct FloorTriangleSelector {
    CustomOctTreeTriangleSelector* selector = nullptr;
    bool enabled = false;
    std::string name;
};

// One wall surface, as above.
struct WallTriangleSelector {
    QuadTreeTriangleSelector* selector = nullptr;
    bool enabled = false;
    std::string name;
};

// Where a segment crosses a wall (TestWallLine).
struct WallLineHit {
    zorvik::core::vector3df point;
    zorvik::core::vector3df normal; // unit
    zorvik::core::vector3df push;   // horizontal: brings the segment's end back onto the wall plane
};

// The contacts of a box with wall triangles.
struct WallContact {
    // With several contacts each new point is averaged with the previous result.
    zorvik::core::vector3df point;
    // The sum of the unnormalised normals (C - A) x (B - A) of the triangles in contact.
    zorvik::core::vector3df normal;
};

class DrivingModel;

class CollisionWorld {
public:
    static constexpr int kWallScratchSize = 100;
    static constexpr int kFloorScratchSize = 100;
    static constexpr int kSkyScratchSize = 50;
    // Probe lengths of ProbeFloorPoints.
    static constexpr float kDeepProbe = 100000.f;
    static constexpr float kProbeAbove = 500.f;
    static constexpr float kProbeBelow = 10000.f;
    // Margin of the height range around each floor mesh.
    static constexpr float kHeightMargin = 50.f;
    // A flat-contact hit this close to its probe's start neither pushes nor counts.
    static constexpr float kFlatContactDeadZone = 1.0f;

    // Builds every surface from the collision scene (whose reference the world takes over and
    // releases when destroyed) and the line-of-sight mesh from the track's "LOD_low". Missing
    // main nodes leave empty entries and log a line. The navigation-line lookup names the line of
    // each floor triangle; without one the game's loaded lines are asked (NavLineManager), and
    // without those every triangle has line 0.
    CollisionWorld(zorvik::scene::ISceneNode* collisionRoot, zorvik::scene::ISceneNode* trackRoot,
                   const CustomOctTreeTriangleSelector::NavLineLookup& navLineLookup =
                       CustomOctTreeTriangleSelector::NavLineLookup());
    virtual ~CollisionWorld();
    CollisionWorld(const CollisionWorld&) = delete;
    CollisionWorld& operator=(const CollisionWorld&) = delete;

    // The process-wide world. Setting it also installs it as the bodies' floor probe (null clears
    // both); a world being destroyed clears them when it is the current one.
    static CollisionWorld* GetInstance();
    static void SetInstance(CollisionWorld* world);

    // Surface switching by name, ignoring letter case; entries are visited last to first.
    void SetFloorEnabled(const char* name, bool enabled);
    void SetWallEnabled(const char* name, bool enabled);
    // Every optional wall and every optional floor whose name lacks "shortcut" (entry 0 is never
    // touched).
    void ResetOptionalSurfaces(bool enabled);

    // Floor queries. The segment is cast on the floors last to first; the first floor with
    // candidates answers. With wantHeight the point's y becomes the highest (pickHighest) or lowest
    // hit, or the segment's far end without a hit; triangle receives the chosen record.
    bool CastFloor(const zorvik::core::line3df& segment, zorvik::core::vector3df& point, bool wantHeight,
                   TriangleSection* triangle, bool pickHighest);
    // A vertical cast from above over the point to below under it, clamped to the height range.
    bool FindFloorNear(zorvik::core::vector3df& point, float above, float below, bool wantHeight,
                       TriangleSection* triangle, bool pickHighest);
    // A vertical cast through the whole height range; the highest hit.
    bool FindFloorAt(zorvik::core::vector3df& point, bool wantHeight);
    // The floor under the box's four reference points: per-point surface, colour and route; with
    // writeHeights or deep the points' heights too.
    bool ProbeFloorPoints(CollisionBox& box, bool writeHeights, bool deep, bool pickLowest);
    // The ground around the track ("Collision_Ground": the terrain beyond the barriers and under
    // the road), which only a car that has left the track's floors stands on: the same vertical
    // cast as FindFloorNear on the ground alone, clamped to the ground's own height range. Its
    // records carry the line kGroundLine (no navigation line).
    static constexpr int32_t kGroundLine = -1;
    bool FindGroundNear(zorvik::core::vector3df& point, float above, float below, TriangleSection* triangle,
                        bool pickHighest);
    bool HasGround() const { return m_ground != nullptr; }
    // The ground's extent (empty without a ground).
    const zorvik::core::aabbox3df& GetGroundBounds() const { return m_groundBounds; }

    // Segment tests.
    bool TestWallLine(const zorvik::core::line3df& segment, WallLineHit& hit, bool twoSided);
    bool IsLineBlocked(const zorvik::core::vector3df& from, const zorvik::core::vector3df& to);

    // Called by the track graphics loader; nothing to do.
    void AttachScene(zorvik::scene::ISceneNode* trackRoot);

    // Box and wall contacts. The int of CollideBoxWithWalls has no effect (callers pass 0).
    bool CollideBoxWithWalls(CollisionBox& box, WallContact& contact, int unused = 0);
    bool CollideBoxWithTriangles(const zorvik::core::triangle3df* triangles, int count, CollisionBox& box,
                                 WallContact& contact, bool applyPush, float pushScale);
    bool CollideBody(PhysicsBody& body, WallContact& contact, bool& onGround, bool& hitWall);
    // The same wall contacts without the floor candidates.
    bool CollideBodyWithWalls(PhysicsBody& body, WallContact& contact);
    bool ProbeGround(PhysicsBody& body);
    // The two contact routines; the triangle is in the box's local frame (x side, y up, z forward).
    static bool BoxTriangleContactFlat(const CollisionBox& box, const zorvik::core::triangle3df& triangle,
                                       zorvik::core::vector3df& contactPoint, zorvik::core::vector3df& push);
    static bool BoxTriangleContact(const CollisionBox& box, const zorvik::core::triangle3df& triangle,
                                   zorvik::core::vector3df& contactPoint, zorvik::core::vector3df& push);

    // Car-versus-car contacts (CarCollision.cpp). The footprint test of two bodies given their
    // step velocities and mass shares: the cheapest separating axis, the pushes that put the
    // bodies 8 units clear along it, the touched faces and the contact point.
    static bool BoxBoxContact(const CCollisionBody& a, const zorvik::core::vector3df& velocityA, float weightA,
                              const CCollisionBody& b, const zorvik::core::vector3df& velocityB, float weightB,
                              zorvik::core::vector3df& pushA, zorvik::core::vector3df& pushB,
                              zorvik::core::vector3df& contactPoint, uint32_t& flagsA, uint32_t& flagsB,
                              zorvik::core::vector3df& axis);
    // The bounding-sphere pre-test of two bodies (equality passes).
    static bool SpheresTouch(const CCollisionBody& a, const CCollisionBody& b);
    // The pre-test and the footprint test; nothing moves.
    static bool TestBodyPair(const CCollisionBody& a, const CCollisionBody& b, const zorvik::core::vector3df& velocityA,
                             const zorvik::core::vector3df& velocityB, float weightA, float weightB);
    // Body index of a track object's list against the car's body where the car stands (the
    // pair test with no motion); false for an index outside the list.
    static bool TestBodies(const std::vector<CCollisionBody>& list, unsigned int index, const DrivingModel& car);
    // The full response for two cars with this world's walls.
    bool CollideCars(DrivingModel& a, DrivingModel& b);
    // The response with any wall test (null: no walls): pushes a box out of the walls, true when
    // it touched one.
    using CarWallTest = std::function<bool(CollisionBox& box)>;
    static bool CollideCarPair(DrivingModel& a, DrivingModel& b, const CarWallTest& walls);

    // The enabled walls' triangles touching the box, into the wall scratch array; the count.
    int GatherWallTriangles(const zorvik::core::aabbox3df& box);

    float GetMinHeight() const { return m_minHeight; }
    float GetMaxHeight() const { return m_maxHeight; }
    const std::vector<FloorTriangleSelector>& GetFloors() const { return m_floors; }
    const std::vector<WallTriangleSelector>& GetWalls() const { return m_walls; }
    zorvik::scene::COctTreeTriangleSelector* GetSkyLineSelector() const { return m_skyLine; }
    zorvik::scene::ISceneNode* GetCollisionRoot() const { return m_collisionRoot; }

    // Scratch output of the last query.
    const zorvik::core::triangle3df* GetWallScratch() const { return m_wallScratch; }
    const TriangleSection* GetFloorScratch() const { return m_floorScratch; }

private:
    class BodyFloorProbe : public IFloorProbe {
    public:
        explicit BodyFloorProbe(CollisionWorld& world) : m_world(world) {}
        bool ProbeFloorPoints(CollisionBox& box, bool deep, bool pickLowest, bool writeHeights) override {
            return m_world.ProbeFloorPoints(box, writeHeights, deep, pickLowest);
        }

    private:
        CollisionWorld& m_world;
    };

    void BuildMainFloor(const CustomOctTreeTriangleSelector::NavLineLookup& lookup);
    void BuildMainWall();
    void BuildOptionalSurfaces(const CustomOctTreeTriangleSelector::NavLineLookup& lookup);
    void BuildSkyLine(zorvik::scene::ISceneNode* trackRoot);
    void BuildGround();
    // The highest (pickHighest) or lowest hit of the segment on one floor's candidates into the
    // point's y (the segment's far end without one); false without a hit.
    bool PickFloorHit(const CustomOctTreeTriangleSelector& floor, int count, const zorvik::core::line3df& segment,
                      zorvik::core::vector3df& point, TriangleSection* triangle, bool pickHighest);
    void WidenHeightRange(const zorvik::core::aabbox3df& box);
    // Runs the query on the enabled walls, last to first, into the rest of the wall scratch array.
    template <typename Query>
    int GatherWalls(const Query& query);

    zorvik::scene::ISceneNode* m_collisionRoot = nullptr;
    float m_minHeight = 0.f;
    float m_maxHeight = 0.f;
    std::vector<FloorTriangleSelector> m_floors;
    std::vector<WallTriangleSelector> m_walls;
    zorvik::scene::COctTreeTriangleSelector* m_skyLine = nullptr;
    CustomOctTreeTriangleSelector* m_ground = nullptr;
    float m_groundMinHeight = 0.f, m_groundMaxHeight = 0.f;
    zorvik::core::aabbox3df m_groundBounds{0.f, 0.f, 0.f, 0.f, 0.f, 0.f};
    zorvik::core::triangle3df m_wallScratch[kWallScratchSize];
    TriangleSection m_floorScratch[kFloorScratchSize];
    zorvik::core::triangle3df m_skyScratch[kSkyScratchSize];
    BodyFloorProbe m_bodyProbe{*this};
};

// A track object's footprint appended to the list: sizes along x and z (a negative size is 10),
// the object's position and Euler angles in degrees. The body lives in the cars' body frame: its
// centre is (-x, y, -z), its length axis (0, 0, -1) and width axis (1, 0, 0) turned by the
// negated angles; half extents size z / 2 (length) and size x / 2 (width). With debugCube a cube
// 200 units high shows the footprint.
void AddObjectCollisionBody(std::vector<CCollisionBody>& list, int sizeX, int sizeZ,
                            const zorvik::core::vector3df& position, const zorvik::core::vector3df& rotationDegrees,
                            bool debugCube);
