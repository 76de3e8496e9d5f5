// The track's navigation lines: the centre route, the camera line, the six start lines, traffic
// lines and side routes, read from the track scene's line nodes. The manager derives their segment
// lengths, remaining distances, thirteen lateral lanes with a drivable flag per point, and the
// traffic and camera points nearest to each centre point, and answers the geometric queries of
// cars, traffic and cameras: neighbours, offsets, nearest segments, distances and advancing along
// a line. Point indices wrap around every line.
#pragma once

#include "core/Singleton.h"
#include "vector3d.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zorvik::scene {
class ISceneNode;
}

class CollisionWorld;

enum eNavLineType : int32_t {
    NAV_CENTER_ROUTE = 0,
    NAV_CAMERA = 1,
    NAV_TRAFFIC = 2,
    NAV_CUSTOM_SPLINE = 3,
    NAV_START = 4,
};
constexpr int kNavLineTypeCount = 5;

struct NavLanePoint {
    uint8_t free = 0; // drivable from this point to the next
    zorvik::core::vector3df position;
};

struct sTrafficPointProjection {
    int32_t lineIndex;
    int32_t pointIndex;
};

struct sCameraPointProjection {
    int32_t pointIndex;
};

// The nearest segment of a position: the point it ends at and the one it starts from.
struct NavSegment {
    int32_t end = -1;
    int32_t start = -1;
};

// The points of a line in a uniform grid over x and z, for nearest-segment searches that look at
// the points near a position first. Cells list their points in increasing index order.
struct NavPointGrid {
    float originX = 0.f, originZ = 0.f, cell = 0.f;
    int32_t width = 0, height = 0;
    std::vector<int32_t> cellStart; // width * height + 1 offsets into points
    std::vector<int32_t> points;

    bool empty() const { return cellStart.empty(); }
    void Build(const std::vector<zorvik::core::vector3df>& linePoints, const std::vector<float>& segmentLengths);
    // The cell column or row of a coordinate, clamped into the grid.
    int32_t Column(float x) const;
    int32_t Row(float z) const;
};

class NavLine {
public:
    static constexpr int kLaneCount = 13;
    static constexpr int kCentreLane = 6;
    static constexpr float kLaneSpacing = 250.f;
    static constexpr float kFirstLaneOffset = -1500.f;
    // Squared distance between a traffic line's ends above which it is an open line.
    static constexpr float kOpenLineDistanceSq = 1000000.f;

    // Reads the points of the node's first scene-file mesh node; a side route also gets the
    // centre-route points where it leaves and rejoins (the centre route is taken from manager).
    NavLine(int32_t index, int32_t typeIndex, zorvik::scene::ISceneNode* node, eNavLineType type,
            const class NavLineManager& manager);

    // Segment lengths, remaining distances, lanes on the floor and their free flags, and on the
    // centre route the traffic and camera projections.
    void Build(class NavLineManager& manager, CollisionWorld* world);

    static float LaneOffset(int lane) { return kFirstLaneOffset + kLaneSpacing * static_cast<float>(lane); }

    int32_t index = 0;
    int32_t typeIndex = 0;
    std::string name;
    eNavLineType type = NAV_CENTER_ROUTE;
    int32_t pointCount = 0;
    std::vector<zorvik::core::vector3df> points;
    std::vector<float> segmentLengths;
    std::vector<float> remaining;
    std::vector<NavLanePoint> lanes[kLaneCount];
    std::vector<std::vector<sTrafficPointProjection>> trafficProjections; // centre route only
    std::vector<std::vector<sCameraPointProjection>> cameraProjections;   // centre route only
    int32_t trafficModel = -1;
    int32_t trafficCount = -1;
    uint8_t openLine = 0;
    int32_t joinStart = -1;
    int32_t joinEnd = -1;
    int32_t choicePercent = 50;
    std::string shortcutName;
    uint8_t discovered = 0;
    // Built with the line; empty before, or for points that are not finite.
    NavPointGrid pointGrid;

private:
    void BuildLane(NavLineManager& manager, CollisionWorld* world, int lane);
    void BuildProjections(const NavLineManager& manager);
};

class NavLineManager : public Singleton<NavLineManager> {
public:
    static constexpr int kMaxLines = 33;
    static constexpr int kFixedLineCount = 8;
    static constexpr int kCentreRoute = 0;
    static constexpr int kCameraLine = 1;
    static constexpr int kFirstStartLine = 2;

    NavLineManager();
    ~NavLineManager() override;
    NavLineManager(const NavLineManager&) = delete;
    NavLineManager& operator=(const NavLineManager&) = delete;

    // Reads every line of the track scene's root (the line nodes leave the scene). False, with a
    // log line, when the track has no centre route with points.
    bool Load(zorvik::scene::ISceneNode* root);
    // Builds every loaded line against the process-wide collision world (or the one given).
    void BuildLines();
    void BuildLines(CollisionWorld* world);
    void Clear();
    bool AddLine(int32_t slot, zorvik::scene::ISceneNode* node, eNavLineType type);
    // The lines of a type in slot order.
    std::vector<NavLine*> GetLinesOfType(eNavLineType type) const;
    const std::vector<int32_t>& GetLineSlotsOfType(eNavLineType type) const;
    // The slot of the first line of exactly this name; -1 when none.
    int32_t FindLineByName(const char* name) const;

    int32_t GetLineCount() const { return count; }
    // Null for an empty or invalid slot.
    NavLine* GetLine(int32_t n) const { return n >= 0 && n < count ? lines[n] : nullptr; }
    int32_t GetPointCount(int32_t n) const {
        const NavLine* line = GetLine(n);
        return line ? line->pointCount : 0;
    }

    // Point and segment queries (n: slot, i: point index; segment i runs from prev(i) to i).
    int32_t GetNextPointIndex(int32_t n, int32_t i) const {
        const NavLine* line = Usable(n, i);
        return line ? (i + 1 < line->pointCount ? i + 1 : 0) : -1;
    }
    int32_t GetPrevPointIndex(int32_t n, int32_t i) const {
        const NavLine* line = Usable(n, i);
        return line ? (i >= 1 ? i - 1 : line->pointCount - 1) : -1;
    }
    int32_t GetAdjacentPointIndex(int32_t n, int32_t i, bool forward) const;
    zorvik::core::vector3df GetPoint(int32_t n, int32_t i) const {
        const NavLine* line = GetLine(n);
        if (!line || i < 0 || i >= line->pointCount) return zorvik::core::vector3df();
        return line->points[static_cast<size_t>(i)];
    }
    float GetLineLength(int32_t n) const;
    float GetSpanLength(int32_t n, int32_t a, int32_t b) const;
    zorvik::core::vector3df GetSegmentVectorXZ(int32_t n, int32_t i) const;
    zorvik::core::vector3df GetLaneSegmentVector(int32_t n, int32_t i, int32_t lane) const;
    zorvik::core::vector3df GetSegmentDirection(int32_t n, int32_t i, bool reverse) const;
    bool IsLaneFree(int32_t n, int32_t i, int32_t lane) const {
        const NavLine* line = Usable(n, i);
        if (!line || lane < 0 || lane >= NavLine::kLaneCount) return false;
        const std::vector<NavLanePoint>& points = line->lanes[lane];
        if (points.size() != static_cast<size_t>(line->pointCount)) return false;
        const int32_t prev = i >= 1 ? i - 1 : line->pointCount - 1;
        if (!points[static_cast<size_t>(prev)].free || !points[static_cast<size_t>(i)].free) return false;
        const int32_t next = i + 1 < line->pointCount ? i + 1 : 0;
        return line->type != NAV_CENTER_ROUTE || points[static_cast<size_t>(next)].free;
    }
    // IsLaneFree(n, i, lane) of every lane at once: bit lane set for a free lane.
    uint32_t GetFreeLanes(int32_t n, int32_t i) const {
        const NavLine* line = Usable(n, i);
        if (!line) return 0;
        const size_t prev = static_cast<size_t>(i >= 1 ? i - 1 : line->pointCount - 1);
        const size_t next = static_cast<size_t>(i + 1 < line->pointCount ? i + 1 : 0);
        const bool centre = line->type == NAV_CENTER_ROUTE;
        uint32_t free = 0;
        for (int32_t lane = 0; lane < NavLine::kLaneCount; ++lane) {
            const std::vector<NavLanePoint>& points = line->lanes[lane];
            if (points.size() != static_cast<size_t>(line->pointCount)) continue;
            if (points[prev].free && points[static_cast<size_t>(i)].free && (!centre || points[next].free))
                free |= 1u << lane;
        }
        return free;
    }
    float GetLateralOffset(int32_t n, int32_t i, const zorvik::core::vector3df& p) const;
    int32_t GetNearestLane(int32_t n, int32_t i, const zorvik::core::vector3df& p) const;
    float GetSegmentParameter(int32_t n, int32_t i, bool forward, const zorvik::core::vector3df& p) const;
    void GetSegmentParameters(int32_t n, int32_t i, const zorvik::core::vector3df& p, float& t0, float& t1) const;
    int32_t UpdateSegmentIndex(int32_t n, int32_t i, const zorvik::core::vector3df& p) const;
    // Through the line's point grid once the line is built; the same answer as the plain scan.
    NavSegment FindNearestSegment(int32_t n, const zorvik::core::vector3df& p) const;
    // Every point in order.
    NavSegment FindNearestSegmentLinear(int32_t n, const zorvik::core::vector3df& p) const;
    zorvik::core::vector3df ProjectOntoLine(int32_t n, int32_t i, const zorvik::core::vector3df& p,
                                            float fraction) const;
    float GetDistanceToLineEnd(int32_t n, int32_t i, const zorvik::core::vector3df& p, bool includeClosing) const;
    float GetDistanceToLastPoint(int32_t n, int32_t i, const zorvik::core::vector3df& p) const;
    // Distance to the end of the loop; traffic lines and side routes measure on the centre route
    // (a side route also replaces p by its rejoining point).
    float GetDistanceAlongLine(int32_t n, int32_t i, zorvik::core::vector3df& p) const;
    // Moves p along the line by distance (negative: backwards), then sideways by lateral; i follows
    // the segment that holds the result. The result is also left in p.
    zorvik::core::vector3df AdvanceAlongLine(int32_t n, int32_t& i, zorvik::core::vector3df& p, float distance,
                                             float lateral) const;

    // Horizontal parameter of p on a -> b (x and z only); 0 for a segment without horizontal length.
    static float HorizontalParameter(const zorvik::core::vector3df& a, const zorvik::core::vector3df& b,
                                     const zorvik::core::vector3df& p);

    // Changes whenever a line is loaded, built, added or cleared, and differs between managers:
    // answers kept for a revision stay valid while it lasts.
    uint64_t GetRevision() const { return revision; }

    NavLine* lines[kMaxLines] = {};
    int32_t count = 0;
    std::vector<int32_t> linesByType[kNavLineTypeCount];

private:
    // The line when it has at least two points and i is one of them.
    const NavLine* Usable(int32_t n, int32_t i) const {
        const NavLine* line = GetLine(n);
        return line && line->pointCount >= 2 && i >= 0 && i < line->pointCount ? line : nullptr;
    }
    void Revise();
    uint64_t revision = 0;
};
