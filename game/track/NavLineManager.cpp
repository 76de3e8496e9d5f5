/*
 * Turns the spline meshes of a track scene into numbered lines of points and answers questions
 * about them: nearest segment, distance left, side offset, stepping along. Load fills the slots,
 * and BuildLines then adds lengths, search grids, lanes and projections; before that, lengths read
 * as 0 and the nearest-segment search scans every point. Point indices wrap at both ends, so a
 * line is handled as a closed loop. A segment is named by the point it ends at: segment i runs
 * from the point before i to point i.
 */
#include "track/NavLineManager.h"

#include "line3d.h"
#include "os.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ISceneNode.h"
#include "track/CollisionWorld.h"
#include "video/CVertexStreams.h"
#include "video/EVertexAttributes.h"
#include "video/IBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace zorvik;
using core::vector3df;

namespace {

namespace nav_line_manager {
constexpr u32 kColladaMeshType = scene::makeSceneNodeType('d', 'a', 'e', 'm');
} // namespace nav_line_manager
// The scene-node flag bit the loader clears on every line node it takes.
constexpr u32 kLineNodeFlag = 0x200;

// The position here becomes the slot in Load, and kFixedTypes is read with the same index, so the
// two arrays must change together.
const char* const kFixedNames[NavLineManager::kFixedLineCount] = {
    "CENTER_ROUTE",        "camera_customspline", "start0_customspline", "start1_customspline",
    "start2_customspline", "start3_customspline", "start4_customspline", "start5_customspline",
};
const eNavLineType kFixedTypes[NavLineManager::kFixedLineCount] = {
    NAV_CENTER_ROUTE, NAV_CAMERA, NAV_START, NAV_START, NAV_START, NAV_START, NAV_START, NAV_START,
};

// Copied with memcpy because a component inside a vertex buffer need not be aligned for its type.
template <typename T>
f32 readComponent(const u8* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return static_cast<f32>(value);
}

// Integer components are converted by value and not scaled: a byte of 127 becomes 127.0. An
// unknown type gives 0.
f32 readComponent(u16 valueType, const u8* p) {
    switch (valueType) {
    case video::EVAVT_BYTE: return readComponent<s8>(p);
    case video::EVAVT_UBYTE: return readComponent<u8>(p);
    case video::EVAVT_SHORT: return readComponent<s16>(p);
    case video::EVAVT_USHORT: return readComponent<u16>(p);
    case video::EVAVT_INT: return readComponent<s32>(p);
    case video::EVAVT_UINT: return readComponent<u32>(p);
    case video::EVAVT_FLOAT: return readComponent<f32>(p);
    default: return 0.f;
    }
}

// The positions of a line node's single-buffer mesh, in vertex order; empty when the node has no
// scene-file mesh node, the mesh has other than one buffer, or the positions cannot be read.
std::vector<vector3df> readLinePoints(scene::ISceneNode* node) {
    std::vector<vector3df> out;
    scene::ISceneNode* found = node ? node->getSceneNodeFromType(nav_line_manager::kColladaMeshType) : nullptr;
    auto* meshNode = dynamic_cast<scene::IMeshSceneNode*>(found);
    if (!meshNode || !meshNode->getMesh() || meshNode->getMesh()->getMeshBufferCount() != 1) return out;
    const boost::intrusive_ptr<scene::IMeshBuffer> buffer = meshNode->getMesh()->getMeshBuffer(0);
    if (!buffer || !buffer->getVertexStreams()) return out;
    const video::CVertexStreams& streams = *buffer->getVertexStreams();
    const video::SVertexStream* s = streams.getStream(video::EVA_POSITION);
    // A missing position stream is reported as the end pointer and not as null.
    if (s == streams.getStreamsEnd() || !s->Buffer || s->ComponentCount < 1) return out;
    const u32 componentSize = video::getVertexAttributeValueTypeSize(s->ValueType);
    if (componentSize == 0) return out;
    const u32 elementSize = s->getElementSize();
    // A stride of 0 means that the elements are packed without gaps.
    const u32 stride = s->Stride ? s->Stride : elementSize;
    const u32 vertices = streams.getVertexCount();
    // With no vertices, vertices - 1 in the next test would wrap. That test needs no padding after
    // the last element: 10 vertices with stride 24 and 12-byte elements need 9 * 24 + 12 = 228
    // bytes.
    if (vertices == 0) return out;
    // Every element must lie inside the buffer.
    if (static_cast<u64>(s->Offset) + static_cast<u64>(vertices - 1) * stride + elementSize > s->Buffer->getSize())
        return out;
    video::SMappedBuffer map(s->Buffer, video::EBMA_READ);
    if (!map.Pointer) return out;
    const u8* base = static_cast<const u8*>(map.Pointer) + s->Offset;
    // Missing components stay 0 and those past the third are ignored.
    const u32 components = s->ComponentCount < 3 ? s->ComponentCount : 3;
    out.reserve(vertices);
    for (u32 v = 0; v < vertices; ++v) {
        const u8* e = base + static_cast<size_t>(v) * stride;
        f32 c[3] = {0.f, 0.f, 0.f};
        for (u32 k = 0; k < components; ++k) c[k] = readComponent(s->ValueType, e + k * componentSize);
        out.emplace_back(c[0], c[1], c[2]);
    }
    return out;
}

} // namespace

// ---- NavLine ----

NavLine::NavLine(int32_t index_, int32_t typeIndex_, scene::ISceneNode* node, eNavLineType type_,
                 const NavLineManager& manager)
    : index(index_), typeIndex(typeIndex_), type(type_) {
    if (node && node->getName()) name = node->getName();
    joinStart = joinEnd = -1;
    std::vector<vector3df> vertices = readLinePoints(node);
    // A custom spline is tied to the centre route, so the route must already be in its slot; Load
    // ensures this by creating the fixed lines first. Without vertices, or with a route of fewer
    // than two points, the spline stays empty and both joins stay -1.
    if (type != NAV_CUSTOM_SPLINE) {
        points = std::move(vertices);
    } else if (!vertices.empty() && manager.GetPointCount(NavLineManager::kCentreRoute) >= 2) {
        // Three vertices make five points: 1 to 3 come from the mesh, while 0 and 4 are copied
        // from the centre route. The start join takes the route point behind the first vertex and
        // the end join the one ahead of the last, so the spline leaves and rejoins the route on
        // its own points.
        points.resize(vertices.size() + 2);
        for (size_t k = 0; k < vertices.size(); ++k) points[k + 1] = vertices[k];
        joinStart = manager.FindNearestSegment(NavLineManager::kCentreRoute, points[1]).start;
        joinEnd = manager.FindNearestSegment(NavLineManager::kCentreRoute, points[points.size() - 2]).end;
        points.front() = manager.GetPoint(NavLineManager::kCentreRoute, joinStart);
        points.back() = manager.GetPoint(NavLineManager::kCentreRoute, joinEnd);
    }
    pointCount = static_cast<int32_t>(points.size());
    trafficModel = trafficCount = -1;
    openLine = 0;
    // Marks a traffic line as open when its ends lie too far apart to count as a loop. The
    // comparison uses squared distances.
    if (type == NAV_TRAFFIC && pointCount > 0 &&
        points.front().getDistanceFromSQ(points.back()) > kOpenLineDistanceSq)
        openLine = 1;
}

// Computes the derived data from the points in a fixed order: lengths, remaining sums, grid,
// lanes, projections. The line must already stand in the manager's slot, because the lanes are
// placed through calls that look it up by index. A line with fewer than two points is left without
// derived data.
void NavLine::Build(NavLineManager& manager, CollisionWorld* world) {
    const int32_t n = pointCount;
    if (n < 2) return;
    segmentLengths.assign(static_cast<size_t>(n), 0.f);
    remaining.assign(static_cast<size_t>(n), 0.f);
    // The last entry is the closing segment, from the last point back to point 0.
    for (int32_t k = 0; k < n; ++k)
        segmentLengths[k] = points[k].getDistanceFrom(points[k + 1 < n ? k + 1 : 0]);
    float sum = 0.f;
    // Summed from the back, so remaining[k] is the way from point k through the closing segment.
    // Lengths 3, 4, 5 give 12, 9, 5: the first entry is the whole loop and the last the closing
    // segment alone.
    for (int32_t k = n - 1; k >= 0; --k) {
        sum += segmentLengths[k];
        remaining[k] = sum;
    }
    // Needs the lengths, from which it derives the cell size.
    pointGrid.Build(points, segmentLengths);
    // All lanes get their full size here, even those not built below, because BuildLane writes by
    // index.
    for (std::vector<NavLanePoint>& lane : lanes) lane.assign(static_cast<size_t>(n), NavLanePoint());

    const bool allLanes = type == NAV_CENTER_ROUTE || type == NAV_CUSTOM_SPLINE;
    // Lane 6 first: the others fall back to its heights.
    BuildLane(manager, world, kCentreLane);
    // Lines of other types keep default points in every lane but the centre one.
    if (allLanes)
        for (int lane = 0; lane < kLaneCount; ++lane)
            if (lane != kCentreLane) BuildLane(manager, world, lane);

    trafficProjections.clear();
    cameraProjections.clear();
    // Uses only the raw points of the other lines, so it does not matter whether they have been
    // built yet.
    if (type == NAV_CENTER_ROUTE) BuildProjections(manager);
}

// Works in two passes. The first places every point of the lane, and the second decides whether
// the stretch to the next point is free, for which that next point must already be in place.
// Without a world no floor is found, so no stretch is marked free.
void NavLine::BuildLane(NavLineManager& manager, CollisionWorld* world, int lane) {
    const int32_t n = pointCount;
    const float offset = LaneOffset(lane);
    std::vector<NavLanePoint>& points_ = lanes[lane];
    for (int32_t k = 0; k < n; ++k) {
        // Index and point are copies because AdvanceAlongLine changes both. With distance 0 it
        // only projects the point and shifts it sideways.
        int32_t i = k;
        vector3df p = points[k];
        // Point 0 belongs to the closing segment, which on a custom spline runs from the far end
        // back to the start. Its side vector therefore points roughly the opposite way, and the
        // negated offset keeps the lane on one side.
        const float o = type == NAV_CUSTOM_SPLINE && k == 0 ? -offset : offset;
        points_[k].position = manager.AdvanceAlongLine(index, i, p, 0.f, o);
        if (world) world->FindFloorAt(points_[k].position, true);
    }
    // Everything the lane's free flags test is a floor or a wall question.
    auto floorUnder = [world](vector3df p) { return world && world->FindFloorAt(p, false); };
    auto wallBetween = [world](const vector3df& a, const vector3df& b) {
        WallLineHit hit;
        return world && world->TestWallLine(core::line3df(a, b), hit, false);
    };
    auto lateralPoint = [&](int32_t point, float o) {
        int32_t i = point;
        vector3df p = points[point];
        return manager.AdvanceAlongLine(index, i, p, 0.f, o);
    };
    for (int32_t k = 0; k < n; ++k) {
        const int32_t next = k + 1 < n ? k + 1 : 0;
        NavLanePoint& here = points_[k];
        here.free = 0;
        // A point without floor takes the centre lane's height at the same index, which is why
        // that lane is built first. For the centre lane itself this changes nothing.
        if (!floorUnder(here.position)) {
            here.position.Y = lanes[kCentreLane][k].position.Y;
            continue;
        }
        const vector3df there = points_[next].position;
        if (!floorUnder(there)) continue;
        if (wallBetween(here.position, there)) continue;
        // Wall probes reach 250 units to both sides of the direction of travel. A direction of (0,
        // 0, 1) is scaled to (0, 0, 250) and turned into (250, 0, 0) and (-250, 0, 0); on a slope
        // both keep the direction's Y.
        vector3df dir = there - here.position;
        if (dir.getLength() != 0.f) dir.normalize();
        dir *= 250.f;
        if (wallBetween(here.position, here.position + vector3df(dir.Z, dir.Y, -dir.X))) continue;
        if (wallBetween(here.position, here.position + vector3df(-dir.Z, dir.Y, dir.X))) continue;
        // The stretch must also be clear along two parallels, 40 units to either side of the lane.
        // These points keep the height of the line's own points and are not set on the floor.
        if (wallBetween(lateralPoint(k, offset + 40.f), lateralPoint(next, offset + 40.f))) continue;
        if (wallBetween(lateralPoint(k, offset - 40.f), lateralPoint(next, offset - 40.f))) continue;
        here.free = 1;
    }
}

// Builds the reverse lookup from a centre route point to the traffic and camera points nearest to
// it. One centre point can collect several entries and another none. Every point is compared with
// the whole route, so the cost grows with the product of both counts.
void NavLine::BuildProjections(const NavLineManager& manager) {
    const int32_t n = pointCount;
    trafficProjections.assign(static_cast<size_t>(n), {});
    cameraProjections.assign(static_cast<size_t>(n), {});
    auto nearestCentre = [&](const vector3df& p) {
        int32_t best = 0;
        float bestDistance = p.getDistanceFromSQ(points[0]);
        for (int32_t k = 1; k < n; ++k) {
            const float d = p.getDistanceFromSQ(points[k]);
            // The strict comparison leaves a tie with the lower index.
            if (d < bestDistance) {
                bestDistance = d;
                best = k;
            }
        }
        return best;
    };
    for (const NavLine* line : manager.GetLinesOfType(NAV_TRAFFIC))
        for (int32_t i = 0; i < line->pointCount; ++i)
            trafficProjections[nearestCentre(line->points[i])].push_back({line->index, i});
    // Only the point index is stored, without the line; Load gives the camera type to a single
    // slot.
    for (const NavLine* line : manager.GetLinesOfType(NAV_CAMERA))
        for (int32_t i = 0; i < line->pointCount; ++i) cameraProjections[nearestCentre(line->points[i])].push_back({i});
}

// ---- NavLineManager ----

NavLineManager::NavLineManager() {
    Revise();
    count = 0;
    for (std::vector<int32_t>& slots : linesByType) slots.clear();
}

NavLineManager::~NavLineManager() { Clear(); }

void NavLineManager::Revise() {
    // One count for every manager, so that a new manager never repeats an old one's revision.
    static uint64_t last = 0;
    revision = ++last;
}

// Deletes the lines, so pointers handed out by GetLinesOfType are dead afterwards. Slots below
// count may be null, which delete accepts.
void NavLineManager::Clear() {
    Revise();
    for (int32_t k = count - 1; k >= 0; --k) {
        delete lines[k];
        lines[k] = nullptr;
    }
    for (std::vector<int32_t>& slots : linesByType) slots.clear();
    count = 0;
}

// First gathers the names and then creates the lines, because the second loop removes nodes from
// the tree that the first one walks. A fixed line that the scene lacks keeps its slot empty, so
// slot numbers of the fixed lines do not depend on the scene.
bool NavLineManager::Load(scene::ISceneNode* root) {
    Clear();
    std::vector<std::string> names(kFixedNames, kFixedNames + kFixedLineCount);
    std::vector<eNavLineType> types(kFixedTypes, kFixedTypes + kFixedLineCount);
    if (root) {
        for (scene::ISceneNode* child : root->getChildren()) {
            const char* childName = child->getName() ? child->getName() : "";
            // The traffic mark wins when a name has both: "traffic_1_customspline" becomes a
            // traffic line.
            const bool traffic = std::strstr(childName, "traffic_") != nullptr;
            if (!traffic && !std::strstr(childName, "_customspline")) continue;
            bool known = false;
            // Drops repeated names and also the fixed ones: "start0_customspline" passes the
            // filter above but is already listed, and so keeps its start type.
            for (const std::string& name : names) known = known || name == childName;
            if (known) continue;
            // Keeps the slot numbers inside the lines array.
            if (static_cast<int>(names.size()) >= kMaxLines) {
                os::Log::writef(2, "NavLineManager: more than %d lines; \"%s\" is left out", kMaxLines, childName);
                continue;
            }
            child->setFlag(kLineNodeFlag, false);
            names.push_back(childName);
            types.push_back(traffic ? NAV_TRAFFIC : NAV_CUSTOM_SPLINE);
        }
    }
    count = static_cast<int32_t>(names.size());
    for (int32_t j = 0; j < count; ++j) {
        scene::ISceneNode* node = root ? root->getSceneNodeFromName(names[j].c_str()) : nullptr;
        if (!node) continue;
        AddLine(j, node, types[j]);
        // The line has copied its name and points, so the node is no longer needed in the scene.
        // The root stays even if it bears the name itself.
        if (node != root) node->remove();
    }
    // Lines loaded so far are kept on failure; they go with the next Clear.
    if (GetPointCount(kCentreRoute) < 2) {
        os::Log::write("NavLineManager: the track has no centre route (\"CENTER_ROUTE\" with points)", 3);
        return false;
    }
    return true;
}

void NavLineManager::BuildLines() { BuildLines(CollisionWorld::GetInstance()); }

// To be run after Load. The world may be null: lengths, grids and projections are still built, and
// lane points keep the heights of the line.
void NavLineManager::BuildLines(CollisionWorld* world) {
    Revise();
    for (int32_t k = 0; k < count; ++k)
        if (lines[k]) lines[k]->Build(*this, world);
}

// True means that slot and type were in range, not that the node gave any points. The slot enters
// the type's list first, so the new line's typeIndex is the last position there.
bool NavLineManager::AddLine(int32_t slot, scene::ISceneNode* node, eNavLineType type) {
    if (slot < 0 || slot >= kMaxLines || type < 0 || type >= kNavLineTypeCount) return false;
    Revise();
    std::vector<int32_t>& slots = linesByType[type];
    slots.push_back(slot);
    delete lines[slot];
    lines[slot] = new NavLine(slot, static_cast<int32_t>(slots.size()) - 1, node, type, *this);
    if (slot >= count) count = slot + 1;
    return true;
}

// Empty slots are skipped, so the result can be shorter than the slot list. The lines still belong
// to the manager.
std::vector<NavLine*> NavLineManager::GetLinesOfType(eNavLineType type) const {
    std::vector<NavLine*> out;
    if (type < 0 || type >= kNavLineTypeCount) return out;
    for (int32_t slot : linesByType[type])
        if (NavLine* line = GetLine(slot)) out.push_back(line);
    return out;
}

// Returns the live list and not a copy, so it changes with later AddLine and Clear calls. A type
// out of range gives a shared empty list.
const std::vector<int32_t>& NavLineManager::GetLineSlotsOfType(eNavLineType type) const {
    static const std::vector<int32_t> none;
    return type >= 0 && type < kNavLineTypeCount ? linesByType[type] : none;
}

int32_t NavLineManager::FindLineByName(const char* name) const {
    if (!name) return -1;
    const size_t length = std::strlen(name);
    for (int32_t k = 0; k < count; ++k)
        if (lines[k] && lines[k]->name.size() == length && std::memcmp(lines[k]->name.data(), name, length) == 0)
            return k;
    return -1;
}

namespace {

// The line when it has at least two points and i is one of them.
const NavLine* usable(const NavLineManager& m, int32_t n, int32_t i) {
    const NavLine* line = m.GetLine(n);
    if (!line || line->pointCount < 2 || i < 0 || i >= line->pointCount) return nullptr;
    return line;
}

// Both helpers wrap: on a line of 5 points, 4 is followed by 0 and 0 is preceded by 4.
int32_t nextOf(const NavLine& line, int32_t i) { return i + 1 < line.pointCount ? i + 1 : 0; }
int32_t prevOf(const NavLine& line, int32_t i) { return i >= 1 ? i - 1 : line.pointCount - 1; }
// length(k): from point k to the next (0 before the line is built).
float lengthOf(const NavLine& line, int32_t k) {
    return static_cast<size_t>(k) < line.segmentLengths.size() ? line.segmentLengths[k] : 0.f;
}
float remainingOf(const NavLine& line, int32_t k) {
    return static_cast<size_t>(k) < line.remaining.size() ? line.remaining[k] : 0.f;
}

} // namespace

// Where p falls along a to b, ignoring height: 0 at a, 1 at b. It is not clamped, since callers
// use values outside 0 to 1 to see that p has passed an end. From X 0 to X 10, a p at X 15 gives
// 1.5 and at X -2 gives -0.2. Two points at the same place give 0.
float NavLineManager::HorizontalParameter(const vector3df& a, const vector3df& b, const vector3df& p) {
    const float dx = b.X - a.X, dz = b.Z - a.Z;
    const float lengthSQ = dx * dx + dz * dz;
    if (lengthSQ == 0.f) return 0.f;
    return (dx * (p.X - a.X) + dz * (p.Z - a.Z)) / lengthSQ;
}

int32_t NavLineManager::GetAdjacentPointIndex(int32_t n, int32_t i, bool forward) const {
    return forward ? GetNextPointIndex(n, i) : GetPrevPointIndex(n, i);
}

// Includes the closing segment, also on lines marked open.
float NavLineManager::GetLineLength(int32_t n) const {
    const NavLine* line = GetLine(n);
    return line && line->pointCount >= 2 ? remainingOf(*line, 0) : 0.f;
}

// Measures forward from a to b and wraps when a lies behind b. With lengths 3, 4, 5 the span from
// 1 to 2 is 4, and from 2 to 1 it is 5 + 3 = 8. Equal indices give 0, not a whole lap.
float NavLineManager::GetSpanLength(int32_t n, int32_t a, int32_t b) const {
    const NavLine* line = usable(*this, n, a);
    if (!line || b < 0 || b >= line->pointCount || a == b) return 0.f;
    float sum = 0.f;
    if (a < b) {
        for (int32_t k = a; k < b; ++k) sum += lengthOf(*line, k);
    } else {
        for (int32_t k = a; k < line->pointCount; ++k) sum += lengthOf(*line, k);
        for (int32_t k = 0; k < b; ++k) sum += lengthOf(*line, k);
    }
    return sum;
}

vector3df NavLineManager::GetSegmentVectorXZ(int32_t n, int32_t i) const {
    const NavLine* line = usable(*this, n, i);
    if (!line) return vector3df();
    const vector3df& a = line->points[prevOf(*line, i)];
    const vector3df& b = line->points[i];
    return vector3df(b.X - a.X, 0.f, b.Z - a.Z);
}

vector3df NavLineManager::GetLaneSegmentVector(int32_t n, int32_t i, int32_t lane) const {
    const NavLine* line = usable(*this, n, i);
    if (!line || lane < 0 || lane >= NavLine::kLaneCount) return vector3df();
    const std::vector<NavLanePoint>& points = line->lanes[lane];
    // Before the line is built its lanes are empty, and indexing them would run past the end.
    if (points.size() != static_cast<size_t>(line->pointCount)) return vector3df();
    return points[i].position - points[prevOf(*line, i)].position;
}

// Unlike GetSegmentVectorXZ, this keeps the height, so the unit vector follows the slope.
// Coinciding points give a zero vector.
vector3df NavLineManager::GetSegmentDirection(int32_t n, int32_t i, bool reverse) const {
    const NavLine* line = usable(*this, n, i);
    if (!line) return vector3df();
    vector3df d = line->points[i] - line->points[prevOf(*line, i)];
    if (d.getLength() == 0.f) return vector3df();
    d.normalize();
    return reverse ? -d : d;
}

// The ground-plane cross product divided by the segment length, which gives a signed side
// distance. On a segment from (0, 0) to (0, 10) in X and Z, a p at (-3, 5) gives 30 / 10 = 3.
// Positive is the same side as a positive lateral in AdvanceAlongLine. Before the line is built
// the length reads as 0, and so does the result.
float NavLineManager::GetLateralOffset(int32_t n, int32_t i, const vector3df& p) const {
    const NavLine* line = usable(*this, n, i);
    if (!line) return 0.f;
    const int32_t j = prevOf(*line, i);
    const float length = lengthOf(*line, j);
    if (length == 0.f) return 0.f;
    const vector3df& a = line->points[j];
    const vector3df& b = line->points[i];
    return ((b.X - a.X) * (p.Z - a.Z) - (b.Z - a.Z) * (p.X - a.X)) / length;
}

// Compares the side offset with that of every lane; a tie goes to the lower lane number. There is
// no outer limit, so a point far off the line still gets the nearest lane.
int32_t NavLineManager::GetNearestLane(int32_t n, int32_t i, const vector3df& p) const {
    if (!usable(*this, n, i)) return -1;
    const float offset = GetLateralOffset(n, i, p);
    int32_t best = 0;
    float bestDistance = std::fabs(offset - NavLine::LaneOffset(0));
    for (int32_t lane = 1; lane < NavLine::kLaneCount; ++lane) {
        const float d = std::fabs(offset - NavLine::LaneOffset(lane));
        if (d < bestDistance) {
            bestDistance = d;
            best = lane;
        }
    }
    return best;
}

// Counts from point i towards the chosen neighbour: 0 at i, 1 at the neighbour. With forward false
// it therefore runs against the line's direction.
float NavLineManager::GetSegmentParameter(int32_t n, int32_t i, bool forward, const vector3df& p) const {
    const NavLine* line = usable(*this, n, i);
    if (!line) return 0.f;
    const int32_t other = forward ? nextOf(*line, i) : prevOf(*line, i);
    return HorizontalParameter(line->points[i], line->points[other], p);
}

// t1 belongs to segment i and t0 to the one before it, both counted in the line's direction.
void NavLineManager::GetSegmentParameters(int32_t n, int32_t i, const vector3df& p, float& t0, float& t1) const {
    const NavLine* line = usable(*this, n, i);
    if (!line) {
        t0 = t1 = 0.f;
        return;
    }
    const int32_t j = prevOf(*line, i);
    const int32_t k = prevOf(*line, j);
    t0 = HorizontalParameter(line->points[k], line->points[nextOf(*line, k)], p);
    t1 = HorizontalParameter(line->points[j], line->points[nextOf(*line, j)], p);
}

// Moves the index by one step at most, so it suits a position that is followed from call to call;
// FindNearestSegment finds one from scratch.
int32_t NavLineManager::UpdateSegmentIndex(int32_t n, int32_t i, const vector3df& p) const {
    const NavLine* line = usable(*this, n, i);
    if (!line) return -1;
    float t0, t1;
    GetSegmentParameters(n, i, p, t0, t1);
    if (t1 > 1.f) return nextOf(*line, i);
    // With t1 below 0 and t0 above 1, p lies in the wedge outside the bend between the two
    // segments. The index then stays, as neither segment covers p.
    if (t1 < 0.f && t0 <= 1.f) return prevOf(*line, i);
    return i;
}

namespace {

// Point i's segment holds p: its parameter lies in [0, 1], or p lies in the wedge outside the bend
// at its start.
bool holdsPosition(const NavLine& line, int32_t i, const vector3df& p) {
    const int32_t j = prevOf(line, i);
    const int32_t k = prevOf(line, j);
    const float t1 = NavLineManager::HorizontalParameter(line.points[j], line.points[nextOf(line, j)], p);
    if (t1 >= 0.f && t1 <= 1.f) return true;
    return t1 < 0.f && NavLineManager::HorizontalParameter(line.points[k], line.points[nextOf(line, k)], p) > 1.f;
}

// The first candidate with the smallest squared distance from p to its point, by the grid's rings:
// a ring whose cells lie farther than the best distance cannot hold a better or equal candidate.
int32_t nearestCandidateInGrid(const NavLine& line, const vector3df& p) {
    const NavPointGrid& grid = line.pointGrid;
    // A p outside the grid starts from the nearest border cell, because Column and Row clamp.
    const int32_t cx = grid.Column(p.X), cz = grid.Row(p.Z);
    const int32_t rings = std::max(grid.width, grid.height);
    int32_t best = -1;
    float bestDistance = 0.f;
    // Tests the points of one cell and skips cells off the grid. Ties go to the lower index, so
    // the result does not depend on the order of the cells and matches the linear search.
    auto visit = [&](int32_t x, int32_t z) {
        if (x < 0 || z < 0 || x >= grid.width || z >= grid.height) return;
        const int32_t cell = z * grid.width + x;
        for (int32_t k = grid.cellStart[cell]; k < grid.cellStart[cell + 1]; ++k) {
            const int32_t i = grid.points[k];
            const float d = p.getDistanceFromSQ(line.points[i]);
            // the cheap test first: a point no nearer than the best needs no segment test
            if (best >= 0 && !(d < bestDistance || (d == bestDistance && i < best))) continue;
            if (!holdsPosition(line, i, p)) continue;
            best = i;
            bestDistance = d;
        }
    };
    for (int32_t r = 0; r <= rings; ++r) {
        // every point of ring r lies at least (r - 1) cells away; one more cell covers rounding
        if (best >= 0 && r >= 2) {
            // With 50-unit cells, ring 4 counts as at least 100 away, so the search stops once the
            // best candidate is nearer than that. Point distances include height and can only
            // exceed this ground distance.
            const float reach = static_cast<float>(r - 2) * grid.cell;
            if (reach * reach > bestDistance) break;
        }
        if (r == 0) {
            visit(cx, cz);
            continue;
        }
        // The top and bottom rows include the corners and the side columns below leave them out,
        // so no cell of a ring is visited twice. Ring 1 covers 3 + 3 + 2 = 8 cells.
        for (int32_t x = cx - r; x <= cx + r; ++x) {
            visit(x, cz - r);
            visit(x, cz + r);
        }
        for (int32_t z = cz - r + 1; z <= cz + r - 1; ++z) {
            visit(cx - r, z);
            visit(cx + r, z);
        }
    }
    return best;
}

} // namespace

// Sorts the point indices by cell into one flat array, with cellStart marking where each cell
// begins. The grid is reset first and stays empty for fewer than two points or for values that are
// not finite; FindNearestSegment then uses the linear search.
void NavPointGrid::Build(const std::vector<vector3df>& linePoints, const std::vector<float>& segmentLengths) {
    *this = NavPointGrid();
    const size_t n = linePoints.size();
    if (n < 2) return;
    float minX = linePoints[0].X, maxX = minX, minZ = linePoints[0].Z, maxZ = minZ;
    double total = 0.0;
    for (size_t k = 0; k < n; ++k) {
        const vector3df& q = linePoints[k];
        if (!std::isfinite(q.X) || !std::isfinite(q.Y) || !std::isfinite(q.Z)) return;
        minX = std::min(minX, q.X);
        maxX = std::max(maxX, q.X);
        minZ = std::min(minZ, q.Z);
        maxZ = std::max(maxZ, q.Z);
        total += k < segmentLengths.size() ? segmentLengths[k] : 0.f;
    }
    if (!std::isfinite(total)) return;
    // about two segments a cell, and never many more cells than points
    double size = std::max(1.0, 2.0 * total / static_cast<double>(n));
    // For 100 points the limit is 464 cells. The cell size doubles until the grid fits, which
    // matters when the points are spread widely compared with their average spacing.
    const double limit = 4.0 * static_cast<double>(n) + 64.0;
    double w = 0, h = 0;
    for (;;) {
        // The added 1 gives the largest coordinate a cell of its own when it falls exactly on a
        // cell border.
        w = std::floor((static_cast<double>(maxX) - minX) / size) + 1.0;
        h = std::floor((static_cast<double>(maxZ) - minZ) / size) + 1.0;
        if (w * h <= limit) break;
        size *= 2.0;
    }
    originX = minX;
    originZ = minZ;
    cell = static_cast<float>(size);
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    // The additional entry at the end lets the last cell read its end from cellStart[cell + 1]
    // like the others. Origin, cell size and dimensions must be set by now, as Row and Column use
    // them.
    cellStart.assign(static_cast<size_t>(width) * height + 1, 0);
    for (const vector3df& q : linePoints) ++cellStart[static_cast<size_t>(Row(q.Z)) * width + Column(q.X) + 1];
    // Turns counts into start positions: cells holding 2, 0 and 1 points give 0, 2, 2, 3. An empty
    // cell has equal start and end.
    for (size_t c = 1; c < cellStart.size(); ++c) cellStart[c] += cellStart[c - 1];
    points.assign(n, 0);
    // A copy serves as the write positions, so cellStart itself stays intact.
    std::vector<int32_t> fill(cellStart.begin(), cellStart.end() - 1);
    for (size_t k = 0; k < n; ++k)
        points[fill[static_cast<size_t>(Row(linePoints[k].Z)) * width + Column(linePoints[k].X)]++] =
            static_cast<int32_t>(k);
}

int32_t NavPointGrid::Column(float x) const {
    const double c = std::floor((static_cast<double>(x) - originX) / cell);
    // Clamped while still a double, so that no value outside the integer range is converted. A NaN
    // fails c == c and goes to column 0.
    return c < 0.0 || !(c == c) ? 0 : c >= width ? width - 1 : static_cast<int32_t>(c);
}

int32_t NavPointGrid::Row(float z) const {
    const double c = std::floor((static_cast<double>(z) - originZ) / cell);
    return c < 0.0 || !(c == c) ? 0 : c >= height ? height - 1 : static_cast<int32_t>(c);
}

// Uses the grid where it can and gives the same answer as the linear search. It falls back when
// the grid is empty, as it is while Load joins custom splines, when p is not finite, or when no
// segment holds p.
NavSegment NavLineManager::FindNearestSegment(int32_t n, const vector3df& p) const {
    const NavLine* line = usable(*this, n, 0);
    if (!line || line->pointGrid.empty() || !std::isfinite(p.X) || !std::isfinite(p.Z))
        return FindNearestSegmentLinear(n, p);
    const int32_t found = nearestCandidateInGrid(*line, p);
    if (found < 0) return FindNearestSegmentLinear(n, p);
    NavSegment result;
    result.end = found;
    result.start = prevOf(*line, found);
    return result;
}

// First looks for the segments that hold p and takes the one whose end point is nearest. If none
// does, it takes the nearest point of the line and the segment towards its nearer neighbour. A
// line that cannot be used gives a default NavSegment.
NavSegment NavLineManager::FindNearestSegmentLinear(int32_t n, const vector3df& p) const {
    NavSegment result;
    const NavLine* line = usable(*this, n, 0);
    if (!line) return result;
    const int32_t count_ = line->pointCount;
    float best = std::numeric_limits<float>::infinity();
    int32_t found = -1;
    for (int32_t i = 0; i < count_; ++i) {
        if (!holdsPosition(*line, i, p)) continue;
        const float d = p.getDistanceFromSQ(line->points[i]);
        if (found < 0 || d < best) {
            best = d;
            found = i;
        }
    }
    if (found >= 0) {
        result.end = found;
        result.start = prevOf(*line, found);
        return result;
    }
    int32_t k = 0;
    best = p.getDistanceFromSQ(line->points[0]);
    for (int32_t i = 1; i < count_; ++i) {
        const float d = p.getDistanceFromSQ(line->points[i]);
        if (d < best) {
            best = d;
            k = i;
        }
    }
    const int32_t prev = prevOf(*line, k), next = nextOf(*line, k);
    // On equal distances the segment after the nearest point is taken.
    if (p.getDistanceFromSQ(line->points[prev]) < p.getDistanceFromSQ(line->points[next])) {
        result.end = k;
        result.start = prev;
    } else {
        result.end = next;
        result.start = k;
    }
    return result;
}

// Moves p onto the segment's straight line in the ground plane and keeps its height. The result is
// not clamped and may lie past either end. fraction then shifts it by a share of the segment: from
// X 0 to X 10, a p at X 4 with fraction 0.3 ends at X 7.
vector3df NavLineManager::ProjectOntoLine(int32_t n, int32_t i, const vector3df& p, float fraction) const {
    const NavLine* line = usable(*this, n, i);
    if (!line) return vector3df(0.f, p.Y, 0.f);
    const vector3df& a = line->points[prevOf(*line, i)];
    const vector3df& b = line->points[i];
    const float t = HorizontalParameter(a, b, p);
    const float dx = b.X - a.X, dz = b.Z - a.Z;
    vector3df out(a.X + dx * t, p.Y, a.Z + dz * t);
    if (fraction != 0.f) {
        out.X += dx * fraction;
        out.Z += dz * fraction;
    }
    return out;
}

float NavLineManager::GetDistanceToLineEnd(int32_t n, int32_t i, const vector3df& p, bool includeClosing) const {
    const NavLine* line = usable(*this, n, i);
    if (!line) return 0.f;
    const int32_t j = prevOf(*line, i);
    const float t = HorizontalParameter(line->points[j], line->points[nextOf(*line, j)], p);
    // With lengths 3, 4, 5 and p halfway along segment 2, this is 9 - 4 * 0.5 = 7.
    float distance = remainingOf(*line, j) - lengthOf(*line, j) * t;
    // Leaves out the closing segment, which turns the 7 above into 2. On segment 0, the closing
    // one itself, the result falls from 0 to negative values.
    if (!includeClosing) distance -= remainingOf(*line, line->pointCount - 1);
    return distance;
}

float NavLineManager::GetDistanceToLastPoint(int32_t n, int32_t i, const vector3df& p) const {
    const NavLine* line = usable(*this, n, i);
    if (!line) return 0.f;
    const int32_t last = line->pointCount - 1;
    // On segment 0 p is taken to lie before the start, so the straight way to point 0 is added to
    // all segments except the closing one.
    if (i == 0) {
        float sum = p.getDistanceFrom(line->points[0]);
        for (int32_t k = 0; k <= last - 1; ++k) sum += lengthOf(*line, k);
        return sum;
    }
    const int32_t j = prevOf(*line, i);
    // The way from p to point i, as the parameter counts from i backwards. With lengths 3, 4, 5
    // and p halfway along segment 1 this is 1.5, and the span to the last point adds 4.
    const float part = lengthOf(*line, j) * HorizontalParameter(line->points[i], line->points[j], p);
    return i == last ? part : part + GetSpanLength(n, i, last);
}

// Gives the distance to the end of the loop measured on the centre route, so that values from
// traffic lines and custom splines can be compared. For a traffic line the passed i is replaced by
// the route segment nearest to p.
float NavLineManager::GetDistanceAlongLine(int32_t n, int32_t i, vector3df& p) const {
    const NavLine* line = GetLine(n);
    if (!line) return 0.f;
    int32_t measured = n;
    float extra = 0.f;
    if (line->type == NAV_TRAFFIC) {
        measured = kCentreRoute;
        i = FindNearestSegment(kCentreRoute, p).end;
    } else if (line->type == NAV_CUSTOM_SPLINE) {
        if (!usable(*this, n, i) || line->joinEnd < 0) return 0.f;
        extra = GetDistanceToLastPoint(n, i, p);
        // Overwrites the caller's p with the point where the spline rejoins the route. The rest is
        // measured from there and the way left on the spline is added to it.
        p = GetPoint(kCentreRoute, line->joinEnd);
        i = line->joinEnd;
        measured = kCentreRoute;
    }
    const NavLine* on = usable(*this, measured, i);
    if (!on) return extra;
    const int32_t j = prevOf(*on, i);
    const float t = HorizontalParameter(on->points[j], on->points[nextOf(*on, j)], p);
    return remainingOf(*on, j) - lengthOf(*on, j) * t + extra;
}

// Moves p by distance along the line, backwards if negative, and then sideways; i and p are both
// updated for the caller. p is first projected onto segment i, so a side offset from an earlier
// call is removed and does not add up. A distance longer than the whole loop is not walked at all,
// and before the line is built the loop reads as 0, so p is only projected and shifted.
vector3df NavLineManager::AdvanceAlongLine(int32_t n, int32_t& i, vector3df& p, float distance, float lateral) const {
    const NavLine* line = usable(*this, n, i);
    if (!line) {
        p = vector3df(0.f, p.Y, 0.f);
        return p;
    }
    p = ProjectOntoLine(n, i, p, 0.f);
    const float loop = remainingOf(*line, 0);
    // One lap at most visits every point once; the bound only guards against rounding.
    for (int32_t steps = 0; std::fabs(distance) > 0.f && std::fabs(distance) <= loop && steps <= 2 * line->pointCount + 2;
         ++steps) {
        const int32_t j = prevOf(*line, i);
        const float s = lengthOf(*line, j);
        // The share of the segment still ahead in the direction of travel: up to point i when
        // going forward, back to point j when going backward.
        const float t = distance > 0.f ? HorizontalParameter(line->points[i], line->points[j], p)
                                       : HorizontalParameter(line->points[j], line->points[i], p);
        const float left = s * t;
        // On a segment of length 10 with p at 4, a distance of 3 is less than the 6 left, so p
        // moves by the fraction 0.3 to 7. A distance of 8 uses up the 6 and takes the other 2 into
        // the next segment.
        if (std::fabs(distance) < left) {
            p = ProjectOntoLine(n, i, p, distance / s);
            break;
        }
        vector3df restart;
        if (distance > 0.f) {
            distance -= left;
            restart = line->points[i];
            i = nextOf(*line, i);
        } else {
            distance += left;
            restart = line->points[j];
            i = prevOf(*line, i);
        }
        // Projection keeps the height of the point it is given, so p takes the height of the
        // corner just passed.
        p = ProjectOntoLine(n, i, restart, 0.f);
    }
    if (lateral != 0.f) {
        vector3df d = line->points[i] - line->points[prevOf(*line, i)];
        // Flattened so that the shift is horizontal and its full length counts on the ground. The
        // direction is that of the segment reached after the walk.
        d.Y = 0.f;
        if (d.getLength() != 0.f) d.normalize();
        p += vector3df(-d.Z, 0.f, d.X) * lateral;
    }
    return p;
}
