/*
 * Builds collision geometry from named nodes of a track scene and answers floor, wall and
 * line-of-sight queries on it. Construction fills a floor list and a wall list, whose entry 0 is
 * the main surface and whose later entries can be switched by name. Queries walk a list from the
 * back; floor and box queries gather triangles into scratch arrays shared by the whole world, so a
 * gathered result lasts only until the next query of its kind. Box tests bring those triangles
 * into the box's frame, run diagonals of the box against them and turn the crossings into world
 * contacts and pushes.
 */
#include "track/CollisionWorld.h"

#include "os.h"
#include "scene/COctTreeTriangleSelector.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ISceneNode.h"
#include "track/NavLineManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

using namespace zorvik;
using core::vector3df;

namespace {

CollisionWorld* s_instance = nullptr;

constexpr u32 kMeshType = scene::makeSceneNodeType('m', 'e', 's', 'h');
constexpr u32 kColladaMeshType = scene::makeSceneNodeType('d', 'a', 'e', 'm');

// The first 'mesh' node at or below the node, else the first 'daem' one.
scene::IMeshSceneNode* findMeshNode(scene::ISceneNode* node) {
    // Null gives null, so callers can pass the result of a name search unchecked.
    if (!node) return nullptr;
    for (u32 type : {kMeshType, kColladaMeshType})
        if (scene::ISceneNode* found = node->getSceneNodeFromType(type))
            if (auto* mesh = dynamic_cast<scene::IMeshSceneNode*>(found)) return mesh;
    return nullptr;
}

std::string lowerCase(const char* text) {
    std::string out(text ? text : "");
    // A byte above 127 can be negative as a plain char, and tolower is undefined for such values;
    // the cast to unsigned char prevents that.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Case counts here, unlike in setEnabledByName: a node named "collisionwall_a" is not taken for an
// optional wall.
bool contains(const char* text, const char* part) { return text && std::strstr(text, part) != nullptr; }

// (C - A) x (B - A): the collision code's triangle normal.
vector3df wallNormal(const core::triangle3df& t) {
    // Left at its raw length, twice the triangle's area, so larger triangles weigh more when
    // addContact sums normals. The winding decides the side: A (0,0,0), B (1,0,0), C (0,1,0) give
    // (0,0,-1).
    return (t.pointC - t.pointA).crossProduct(t.pointB - t.pointA);
}

// A triangle without area has a zero normal, which comes back as zero.
vector3df normalisedOrSelf(const vector3df& v) {
    vector3df n = v;
    if (n.getLength() != 0.f) n.normalize();
    return n;
}

float horizontalLength(const vector3df& v) { return std::sqrt(v.X * v.X + v.Z * v.Z); }

// The candidate push of a probe P -> Q crossing a triangle of normal N at H: the part of the probe
// behind the wall, projected on the unit normal.
vector3df probePush(const vector3df& normal, const vector3df& p, const vector3df& q, const vector3df& h) {
    const vector3df n = normalisedOrSelf(normal);
    // The start lies behind the wall when the probe runs along the normal, otherwise the end does.
    // With N = (1,0,0), H at x = 0, P at 2 and Q at -1 this takes H - Q = (1,0,0), so the push is
    // 1 along +X and brings Q onto the wall's plane. Either choice gives a push that does not
    // point against the normal.
    const vector3df behind = normal.dotProduct(h - p) > 0.f ? h - p : h - q;
    const float length = behind.getLength();
    const vector3df unit = length != 0.f ? behind / length : behind;
    return n * (length * unit.dotProduct(n));
}

// The local box of the contact routines.
core::aabbox3df localBox(const CollisionBox& box) {
    // The min and max with 0 keep the lower Y edge at or below the upper one even for a negative
    // height.
    return core::aabbox3df(-box.m_sidePlus, std::min(0.f, box.m_height), -box.m_back, box.m_sideMinus,
                           std::max(0.f, box.m_height), box.m_front);
}

// Touching counts as overlap. A triangle that lies in an axis plane has a bounding box of no
// thickness, and one resting exactly on a face must still be tested.
bool overlapsClosed(const core::aabbox3df& a, const core::aabbox3df& b) {
    return a.MinEdge.X <= b.MaxEdge.X && b.MinEdge.X <= a.MaxEdge.X && a.MinEdge.Y <= b.MaxEdge.Y &&
           b.MinEdge.Y <= a.MaxEdge.Y && a.MinEdge.Z <= b.MaxEdge.Z && b.MinEdge.Z <= a.MaxEdge.Z;
}

// A 3x3 rotation, row-major; apply maps a vector, applyTransposed its inverse.
struct Rotation {
    double m[3][3];

    static Rotation identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
    static Rotation aboutX(double a) {
        const double c = std::cos(a), s = std::sin(a);
        return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    }
    // Turns +Z towards +X: a quarter turn takes (0,0,1) to (1,0,0), the same sense as the yaw in
    // CollisionBox.
    static Rotation aboutY(double a) {
        const double c = std::cos(a), s = std::sin(a);
        return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
    }
    static Rotation aboutZ(double a) {
        const double c = std::cos(a), s = std::sin(a);
        return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
    }
    // The right factor acts first: (A * B).apply(v) equals A.apply(B.apply(v)), up to rounding.
    Rotation operator*(const Rotation& o) const {
        Rotation r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
        return r;
    }
    vector3df apply(const vector3df& v) const {
        return vector3df(static_cast<f32>(m[0][0] * v.X + m[0][1] * v.Y + m[0][2] * v.Z),
                         static_cast<f32>(m[1][0] * v.X + m[1][1] * v.Y + m[1][2] * v.Z),
                         static_cast<f32>(m[2][0] * v.X + m[2][1] * v.Y + m[2][2] * v.Z));
    }
    vector3df applyTransposed(const vector3df& v) const {
        return vector3df(static_cast<f32>(m[0][0] * v.X + m[1][0] * v.Y + m[2][0] * v.Z),
                         static_cast<f32>(m[0][1] * v.X + m[1][1] * v.Y + m[2][1] * v.Z),
                         static_cast<f32>(m[0][2] * v.X + m[1][2] * v.Y + m[2][2] * v.Z));
    }
};

// World <-> box-local placement: local = R (world - origin).
struct Frame {
    Rotation rotation;
    vector3df origin;

    vector3df toLocal(const vector3df& v) const { return rotation.apply(v - origin); }
    // The corners keep their order, so wallNormal of the local triangle is the world normal turned
    // into the frame.
    core::triangle3df toLocal(const core::triangle3df& t) const {
        return core::triangle3df(toLocal(t.pointA), toLocal(t.pointB), toLocal(t.pointC));
    }
    vector3df toWorld(const vector3df& v) const { return rotation.applyTransposed(v) + origin; }
    // For pushes, which are offsets: adding the origin would shift them by the box's position.
    vector3df directionToWorld(const vector3df& v) const { return rotation.applyTransposed(v); }
};

// The caller says whether this is its first contact, so old contents are replaced then and stay as
// they were if nothing is hit. The point is a running halfway point, not a mean: x values of 0, 4
// and 8 give 2, then 5. Normals are summed without being normalised.
void addContact(WallContact& contact, bool first, const vector3df& point, const vector3df& normal) {
    if (first) {
        contact.point = point;
        contact.normal = normal;
    } else {
        contact.point = (contact.point + point) / 2.f;
        contact.normal += normal;
    }
}

} // namespace

// No reference is grabbed on collisionRoot here, yet the destructor drops one, so the caller hands
// a reference over.
CollisionWorld::CollisionWorld(scene::ISceneNode* collisionRoot, scene::ISceneNode* trackRoot,
                               const CustomOctTreeTriangleSelector::NavLineLookup& navLineLookup)
    : m_collisionRoot(collisionRoot) {
    for (core::triangle3df& t : m_wallScratch) t = core::triangle3df();
    for (TriangleSection& s : m_floorScratch) s = TriangleSection();
    for (core::triangle3df& t : m_skyScratch) t = core::triangle3df();
    // The range starts at 0 and WidenHeightRange only grows it, so it includes height 0 whatever
    // the floors span.
    m_minHeight = 0.f;
    m_maxHeight = 0.f;
    // By default the floors name their lines through the game's loaded navigation lines.
    CustomOctTreeTriangleSelector::NavLineLookup lookup = navLineLookup;
    // The lookup stays empty when there is no manager either. The lambda keeps the bare pointer,
    // so the manager must outlive every call made through it.
    if (!lookup)
        if (const NavLineManager* lines = NavLineManager::FindInstance())
            lookup = [lines](const char* name) { return lines->FindLineByName(name); };
    // The main floor and wall are built before the optional ones, because entry 0 of each list has
    // to be the main surface.
    BuildMainFloor(lookup);
    BuildMainWall();
    BuildOptionalSurfaces(lookup);
    BuildGround();
    BuildSkyLine(trackRoot);
}

CollisionWorld::~CollisionWorld() {
    // Done first so that PhysicsBody no longer points at m_bodyProbe, which is a member of this
    // object.
    if (s_instance == this) SetInstance(nullptr);
    // A main surface without a mesh leaves an entry with a null selector, hence the check before
    // each drop.
    while (!m_floors.empty()) {
        if (m_floors.back().selector) m_floors.back().selector->drop();
        m_floors.pop_back();
    }
    while (!m_walls.empty()) {
        if (m_walls.back().selector) m_walls.back().selector->drop();
        m_walls.pop_back();
    }
    if (m_skyLine) m_skyLine->drop();
    m_skyLine = nullptr;
    if (m_ground) m_ground->drop();
    m_ground = nullptr;
    if (m_collisionRoot) m_collisionRoot->drop();
    m_collisionRoot = nullptr;
}

CollisionWorld* CollisionWorld::GetInstance() { return s_instance; }

void CollisionWorld::SetInstance(CollisionWorld* world) {
    s_instance = world;
    PhysicsBody::SetFloorProbe(world ? &world->m_bodyProbe : nullptr);
}

// FindFloorNear and FindFloorAt clip their probes to this range, so a floor outside it would not
// be found.
void CollisionWorld::WidenHeightRange(const core::aabbox3df& box) {
    m_minHeight = std::min(m_minHeight, box.MinEdge.Y - kHeightMargin);
    m_maxHeight = std::max(m_maxHeight, box.MaxEdge.Y + kHeightMargin);
}

void CollisionWorld::BuildMainFloor(const CustomOctTreeTriangleSelector::NavLineLookup& lookup) {
    FloorTriangleSelector entry;
    entry.enabled = true;
    scene::ISceneNode* node = m_collisionRoot ? m_collisionRoot->getSceneNodeFromName("Collision_Floor") : nullptr;
    scene::IMeshSceneNode* meshNode = findMeshNode(node);
    if (node && node->getName()) entry.name = node->getName();
    if (meshNode && meshNode->getMesh()) {
        entry.selector = new CustomOctTreeTriangleSelector(meshNode->getMesh(), m_collisionRoot, 2, lookup);
        WidenHeightRange(meshNode->getBoundingBox());
    } else {
        os::Log::writef(2, "CollisionWorld: %s \"Collision_Floor\"; the track has no main floor",
                        node ? "no mesh below" : "no node");
    }
    // Pushed even without a mesh, which reserves index 0 for the main floor; CastFloor skips the
    // null selector.
    m_floors.push_back(entry);
    // Comes last, because removal can free the node and everything above still reads it. The root
    // is spared if the name search returns it, as the later build steps search below it.
    if (node && node != m_collisionRoot) {
        node->setVisible(false);
        node->remove();
    }
}

// Takes the same steps as BuildMainFloor but leaves the height range alone, since wall queries do
// not use it.
void CollisionWorld::BuildMainWall() {
    WallTriangleSelector entry;
    entry.enabled = true;
    scene::ISceneNode* node = m_collisionRoot ? m_collisionRoot->getSceneNodeFromName("Collision_Wall") : nullptr;
    scene::IMeshSceneNode* meshNode = findMeshNode(node);
    if (node && node->getName()) entry.name = node->getName();
    if (meshNode && meshNode->getMesh())
        entry.selector = new QuadTreeTriangleSelector(meshNode->getMesh(), m_collisionRoot, 4);
    else
        os::Log::writef(2, "CollisionWorld: %s \"Collision_Wall\"; the track has no main wall",
                        node ? "no mesh below" : "no node");
    m_walls.push_back(entry);
    if (node && node != m_collisionRoot) {
        node->setVisible(false);
        node->remove();
    }
}

void CollisionWorld::BuildOptionalSurfaces(const CustomOctTreeTriangleSelector::NavLineLookup& lookup) {
    if (!m_collisionRoot) return;
    // These nodes stay in the scene; removing one here would change the child list while it is
    // being walked. Each selector is given its own child node, where the main surfaces are given
    // the root.
    for (scene::ISceneNode* child : m_collisionRoot->getChildren()) {
        if (!contains(child->getName(), "CollisionWall_")) continue;
        scene::IMeshSceneNode* meshNode = findMeshNode(child);
        if (!meshNode || !meshNode->getMesh()) {
            os::Log::writef(2, "CollisionWorld: no mesh below \"%s\"; the wall is left out", child->getName());
            continue;
        }
        WallTriangleSelector entry;
        entry.selector = new QuadTreeTriangleSelector(meshNode->getMesh(), child, 4);
        // Off until SetWallEnabled or ResetOptionalSurfaces turns it on.
        entry.enabled = false;
        entry.name = child->getName();
        m_walls.push_back(entry);
    }
    for (scene::ISceneNode* child : m_collisionRoot->getChildren()) {
        if (!contains(child->getName(), "CollisionFloor_")) continue;
        scene::IMeshSceneNode* meshNode = findMeshNode(child);
        if (!meshNode || !meshNode->getMesh()) {
            os::Log::writef(2, "CollisionWorld: no mesh below \"%s\"; the floor is left out", child->getName());
            continue;
        }
        FloorTriangleSelector entry;
        entry.selector = new CustomOctTreeTriangleSelector(meshNode->getMesh(), child, 2, lookup);
        entry.enabled = false;
        entry.name = child->getName();
        m_floors.push_back(entry);
        // Must follow the push_back, since the name is looked up in m_floors. A floor with
        // "shortcut" in its name thus starts enabled.
        if (contains(child->getName(), "shortcut")) SetFloorEnabled(child->getName(), true);
        // Disabled floors count too, so the range already fits when one is enabled later.
        WidenHeightRange(meshNode->getBoundingBox());
    }
}

void CollisionWorld::BuildGround() {
    scene::ISceneNode* node = m_collisionRoot ? m_collisionRoot->getSceneNodeFromName("Collision_Ground") : nullptr;
    scene::IMeshSceneNode* meshNode = findMeshNode(node);
    if (!meshNode || !meshNode->getMesh()) return;
    // Kept out of m_floors and given its own height range, so CastFloor does not see the ground;
    // FindGroundNear queries it separately.
    m_ground = new CustomOctTreeTriangleSelector(meshNode->getMesh(), m_collisionRoot, 2);
    const core::aabbox3df& box = meshNode->getBoundingBox();
    m_groundBounds = box;
    m_groundMinHeight = box.MinEdge.Y - kHeightMargin;
    m_groundMaxHeight = box.MaxEdge.Y + kHeightMargin;
    if (node != m_collisionRoot) {
        node->setVisible(false);
        node->remove();
    }
}

// The node is only read and stays in the scene. Without it IsLineBlocked answers false for any
// line.
void CollisionWorld::BuildSkyLine(scene::ISceneNode* trackRoot) {
    scene::ISceneNode* node = trackRoot ? trackRoot->getSceneNodeFromName("LOD_low") : nullptr;
    scene::IMeshSceneNode* meshNode = findMeshNode(node);
    if (meshNode && meshNode->getMesh())
        m_skyLine = new scene::COctTreeTriangleSelector(meshNode->getMesh(), trackRoot, 2, false);
    else
        os::Log::writef(2, "CollisionWorld: %s \"LOD_low\"; nothing blocks the sun", node ? "no mesh below" : "no node");
}

void CollisionWorld::AttachScene(scene::ISceneNode* trackRoot) { (void)trackRoot; }

namespace {

// Every entry of that name, ignoring case, from last to first.
template <typename Entry>
void setEnabledByName(std::vector<Entry>& entries, const char* name, bool enabled) {
    // A null name changes nothing, and a name without a match is passed over silently.
    if (!name) return;
    const std::string wanted = lowerCase(name);
    // The test compares before it decrements, so the unsigned k runs down to 0 and an empty list
    // is not entered.
    for (size_t k = entries.size(); k-- > 0;)
        if (lowerCase(entries[k].name.c_str()) == wanted) entries[k].enabled = enabled;
}

} // namespace

void CollisionWorld::SetFloorEnabled(const char* name, bool enabled) { setEnabledByName(m_floors, name, enabled); }

void CollisionWorld::SetWallEnabled(const char* name, bool enabled) { setEnabledByName(m_walls, name, enabled); }

// Entry 0 of each list, the main surface, keeps its state. Shortcut floors keep theirs as well,
// while a wall with "shortcut" in its name is switched like the other optional walls.
void CollisionWorld::ResetOptionalSurfaces(bool enabled) {
    for (size_t k = 1; k < m_walls.size(); ++k) m_walls[k].enabled = enabled;
    for (size_t k = 1; k < m_floors.size(); ++k)
        if (!contains(m_floors[k].name.c_str(), "shortcut")) m_floors[k].enabled = enabled;
}

// Walks from the last floor to entry 0 and stops at the first that yields candidates, so an
// enabled optional floor takes precedence over the main one even where the main one is higher.
// Heights are compared only within that single floor. Without wantHeight, point and triangle stay
// untouched and true means just that candidates were found.
bool CollisionWorld::CastFloor(const core::line3df& segment, vector3df& point, bool wantHeight,
                               TriangleSection* triangle, bool pickHighest) {
    s32 count = 0;
    const CustomOctTreeTriangleSelector* hitFloor = nullptr;
    for (size_t k = m_floors.size(); k-- > 0;) {
        const FloorTriangleSelector& floor = m_floors[k];
        if (!floor.enabled || !floor.selector) continue;
        s32 found = 0;
        floor.selector->getTriangles(m_floorScratch, kFloorScratchSize, found, segment, nullptr);
        if (found > 0) {
            count = found;
            hitFloor = floor.selector;
            break;
        }
    }
    if (!wantHeight || count == 0) return count > 0;
    // Candidates without a hit still answer, with the segment's far end.
    PickFloorHit(*hitFloor, count, segment, point, triangle, pickHighest);
    return true;
}

bool CollisionWorld::PickFloorHit(const CustomOctTreeTriangleSelector& floor, int count, const core::line3df& segment,
                                  vector3df& point, TriangleSection* triangle, bool pickHighest) {
    // Starts from the end that any hit further inside improves on. On a segment from 10 to 0 with
    // hits at 3 and 7, picking the highest goes from 0 to 7 and picking the lowest from 10 to 3;
    // with no hit, 0 or 10 is what point.Y receives.
    float height = pickHighest ? std::min(segment.start.Y, segment.end.Y) : std::max(segment.start.Y, segment.end.Y);
    s32 chosen = -1;
    for (s32 k = 0; k < count; ++k) {
        vector3df hit;
        // k numbers the floor's latest gather as well as m_floorScratch, so no other floor query
        // may run between getTriangles and this loop.
        if (!floor.getLimitedLineHit(k, segment, hit)) continue;
        if (pickHighest ? hit.Y > height : hit.Y < height) {
            height = hit.Y;
            chosen = k;
        }
    }
    // Only a real hit writes the triangle, while the height below is written in any case. X and Z
    // are not touched.
    if (triangle && chosen >= 0) *triangle = m_floorScratch[chosen];
    point.Y = height;
    return chosen >= 0;
}

// Unlike CastFloor, answers true only for a real crossing. Once there are candidates, point.Y and
// the triangle are written even when the answer is false, so callers must go by the return value.
bool CollisionWorld::FindGroundNear(vector3df& point, float above, float below, TriangleSection* triangle,
                                    bool pickHighest) {
    if (!m_ground) return false;
    const core::line3df segment(point.X, std::min(point.Y + above, m_groundMaxHeight), point.Z, point.X,
                                std::max(point.Y - below, m_groundMinHeight), point.Z);
    // Clipping can leave nothing to probe. With a ground range of 0 to 10, a point at 50, above 2
    // and below 5, the start becomes 10 and the end 45, so the point is too high to find ground.
    if (segment.start.Y <= segment.end.Y) return false;
    s32 found = 0;
    m_ground->getTriangles(m_floorScratch, kFloorScratchSize, found, segment, nullptr);
    if (found <= 0) return false;
    TriangleSection record;
    const bool hit = PickFloorHit(*m_ground, found, segment, point, &record, pickHighest);
    // The ground record carries kGroundLine in place of a navigation line's index.
    record.navLineIndex = kGroundLine;
    if (triangle) *triangle = record;
    return hit;
}

// The clipping keeps long probes, such as the deep ones of ProbeFloorPoints, from reaching beyond
// the span of the floors.
bool CollisionWorld::FindFloorNear(vector3df& point, float above, float below, bool wantHeight,
                                   TriangleSection* triangle, bool pickHighest) {
    const core::line3df segment(point.X, std::min(point.Y + above, m_maxHeight), point.Z, point.X,
                                std::max(point.Y - below, m_minHeight), point.Z);
    return CastFloor(segment, point, wantHeight, triangle, pickHighest);
}

// The incoming point.Y plays no part: the probe spans the whole height range and asks for the
// highest hit.
bool CollisionWorld::FindFloorAt(vector3df& point, bool wantHeight) {
    const core::line3df segment(point.X, m_maxHeight, point.Z, point.X, m_minHeight, point.Z);
    return CastFloor(segment, point, wantHeight, nullptr, true);
}

bool CollisionWorld::ProbeFloorPoints(CollisionBox& box, bool writeHeights, bool deep, bool pickLowest) {
    // Places the reference points before they are probed. Heights written below set no dirty bit
    // and last until a later Update rebuilds the points.
    box.Update();
    const float above = deep ? kDeepProbe : kProbeAbove;
    const float below = deep ? kDeepProbe : kProbeBelow;
    const bool wantHeight = writeHeights || deep;
    // One record serves all four points. CastFloor fills it only when a height is wanted and a
    // triangle is crossed; otherwise a point gets what the record already holds, from an earlier
    // point or from its black start value.
    TriangleSection record;
    record.colour[0] = record.colour[1] = record.colour[2] = 0.f;
    bool any = false;
    for (int k = 0; k < 4; ++k) {
        vector3df point = box.m_referencePoints[k];
        if (FindFloorNear(point, above, below, wantHeight, &record, !pickLowest)) any = true;
        box.m_surface[k] = static_cast<int>(record.surfaceType);
        for (int c = 0; c < 3; ++c) box.m_colour[k][c] = record.colour[c];
        // Cut to 8 bits, so an index of -1 is stored as 255.
        box.m_route[k] = static_cast<uint8_t>(record.navLineIndex);
        // Without candidates point.Y is still the old height and this changes nothing; with
        // candidates but no crossing it is the limit PickFloorHit started from.
        if (wantHeight) box.m_referencePoints[k].Y = point.Y;
    }
    return any;
}

// Appends the triangles of each enabled wall to m_wallScratch, handing the query the next free
// slot and the room left. Entry 0 comes last, so when the array fills up the main wall is among
// those that lose triangles.
template <typename Query>
int CollisionWorld::GatherWalls(const Query& query) {
    s32 count = 0;
    for (size_t k = m_walls.size(); k-- > 0 && count < kWallScratchSize;) {
        const WallTriangleSelector& wall = m_walls[k];
        if (!wall.enabled || !wall.selector) continue;
        s32 found = 0;
        query(*wall.selector, m_wallScratch + count, kWallScratchSize - count, found);
        count += found;
    }
    return count;
}

int CollisionWorld::GatherWallTriangles(const core::aabbox3df& box) {
    return GatherWalls([&box](QuadTreeTriangleSelector& s, core::triangle3df* out, s32 room, s32& found) {
        s.getTrianglesTouchingBox(out, room, found, box, nullptr);
    });
}

bool CollisionWorld::TestWallLine(const core::line3df& segment, WallLineHit& hit, bool twoSided) {
    // The gather's triangles in its order, each tested as it comes: the first one crossed is the
    // answer, and the walk stops there.
    bool found = false;
    // Returns true to let the walk go on and false to end it.
    auto test = [&](const core::triangle3df& t) {
        vector3df h;
        if (!t.getIntersectionWithLimitedLine(segment, h)) return true;
        const vector3df normal = wallNormal(t);
        // A positive product means the segment runs along the normal and so reaches the wall from
        // behind, which a one-sided test lets pass.
        if (!twoSided && normal.dotProduct(h - segment.start) > 0.f) return true;
        const vector3df n = normalisedOrSelf(normal);
        // Measures how far the end lies behind the plane. For n = (1,0,0), a hit at x = 0 and an
        // end at x = -3, d is 3 and the push is (3,0,0). In a two-sided test from behind, an end
        // at x = 3 gives -3, a push back to the side the segment came from.
        const float d = n.dotProduct(h - segment.end);
        hit.point = h;
        hit.normal = n;
        // Y is dropped so that the push stays level even on a sloping wall.
        hit.push.set(n.X * d, 0.f, n.Z * d);
        found = true;
        return false;
    };
    s32 count = 0;
    for (size_t k = m_walls.size(); k-- > 0 && count < kWallScratchSize && !found;) {
        const WallTriangleSelector& wall = m_walls[k];
        if (!wall.enabled || !wall.selector) continue;
        // The running count puts one limit on all walls together, the same as in GatherWalls.
        count += wall.selector->visitTriangles(kWallScratchSize - count, segment, test);
    }
    return found;
}

bool CollisionWorld::IsLineBlocked(const vector3df& from, const vector3df& to) {
    if (!m_skyLine) return false;
    s32 count = 0;
    // Any triangle blocks: the walk stops at the first one.
    m_skyLine->getTriangles(m_skyScratch, 1, count, core::line3df(from, to), nullptr);
    return count > 0;
}

// Expects the triangle in the box's local frame and tests the two diagonals of the box at half
// height. A triangle that crosses neither is no contact, even if it lies inside the box. The
// longer horizontal push wins.
bool CollisionWorld::BoxTriangleContactFlat(const CollisionBox& box, const core::triangle3df& triangle,
                                            vector3df& contactPoint, vector3df& push) {
    if (!overlapsClosed(triangle.getBoundingBox(), localBox(box))) return false;
    push.set(0.f, 0.f, 0.f);
    const float y = box.m_height / 2.f;
    const core::line3df probes[2] = {
        core::line3df(-box.m_sidePlus, y, -box.m_back, box.m_sideMinus, y, box.m_front),
        core::line3df(box.m_sideMinus, y, -box.m_back, -box.m_sidePlus, y, box.m_front),
    };
    const vector3df normal = wallNormal(triangle);
    bool counted = false;
    for (const core::line3df& probe : probes) {
        vector3df h;
        if (!triangle.getIntersectionWithLimitedLine(probe, h)) continue;
        // Each probe starts at the back of the box, so a wall that barely touches a back corner is
        // ignored.
        if ((h - probe.start).getLength() <= kFlatContactDeadZone) continue;
        vector3df candidate = probePush(normal, probe.start, probe.end, h);
        // Flattened before the lengths are compared, so a steep push does not win through its
        // height.
        candidate.Y = 0.f;
        const bool longer = horizontalLength(candidate) > horizontalLength(push);
        if (longer) push = candidate;
        // A contact without a push still reports where it touched: its first crossing.
        if (longer || !counted) contactPoint = h;
        counted = true;
    }
    return counted;
}

// Uses the four space diagonals, which together end in all eight corners, and lets the push keep
// its Y. It has no dead zone at the start of a probe, unlike the flat test.
bool CollisionWorld::BoxTriangleContact(const CollisionBox& box, const core::triangle3df& triangle,
                                        vector3df& contactPoint, vector3df& push) {
    if (!overlapsClosed(triangle.getBoundingBox(), localBox(box))) return false;
    push.set(0.f, 0.f, 0.f);
    contactPoint.set(0.f, 0.f, 0.f);
    const float sp = box.m_sidePlus, sm = box.m_sideMinus, h = box.m_height, b = box.m_back, f = box.m_front;
    const core::line3df probes[4] = {
        core::line3df(-sp, 0.f, -b, sm, h, f),
        core::line3df(sm, 0.f, -b, -sp, h, f),
        core::line3df(-sp, h, -b, sm, 0.f, f),
        core::line3df(sm, h, -b, -sp, 0.f, f),
    };
    const vector3df normal = wallNormal(triangle);
    bool crossed = false;
    for (const core::line3df& probe : probes) {
        vector3df hit;
        if (!triangle.getIntersectionWithLimitedLine(probe, hit)) continue;
        const vector3df candidate = probePush(normal, probe.start, probe.end, hit);
        const bool longer = candidate.getLength() > push.getLength();
        if (longer) push = candidate;
        if (longer || !crossed) contactPoint = hit;
        crossed = true;
    }
    return crossed;
}

bool CollisionWorld::CollideBoxWithWalls(CollisionBox& box, WallContact& contact, int unused) {
    (void)unused;
    box.Update();
    // Gathered once from the starting bounds, so walls that only the pushed box would reach are
    // not considered.
    const int count = GatherWallTriangles(box.m_bounds);
    if (count == 0) return false;
    const double yaw = static_cast<double>(box.m_angles.Y) + box.m_extraAngles.Y;
    // Yaw alone enters the frame, so the box is treated as upright. At a yaw of 90 degrees its
    // forward is world +X, and the turn by -90 degrees brings that back to local +Z.
    Frame frame{Rotation::aboutY(-yaw), box.m_position};
    bool any = false;
    for (int k = 0; k < count; ++k) {
        const core::triangle3df& world = m_wallScratch[k];
        vector3df point, push;
        if (!BoxTriangleContactFlat(box, frame.toLocal(world), point, push)) continue;
        addContact(contact, !any, frame.toWorld(point), wallNormal(world));
        any = true;
        // Each push moves the box at once and the frame's origin follows, so the next triangle is
        // tested from the new place. Otherwise two triangles of one flat wall could each add the
        // full depth.
        box.SetPosition(box.m_position + frame.directionToWorld(push));
        box.Update();
        frame.origin = box.m_position;
    }
    return any;
}

bool CollisionWorld::CollideBoxWithTriangles(const core::triangle3df* triangles, int count, CollisionBox& box,
                                             WallContact& contact, bool applyPush, float pushScale) {
    box.Update();
    const double pitch = static_cast<double>(box.m_angles.X) + box.m_extraAngles.X;
    const double yaw = static_cast<double>(box.m_angles.Y) + box.m_extraAngles.Y;
    const double roll = static_cast<double>(box.m_angles.Z) + box.m_extraAngles.Z;
    // Built once and not moved by pushes, so each triangle is tested from the starting position
    // and the pushes add up: two of 0.5 in one direction with a pushScale of 0.5 move the box by
    // 0.5.
    const Frame frame{Rotation::aboutZ(-roll) * Rotation::aboutY(-yaw) * Rotation::aboutX(-pitch), box.m_position};
    bool any = false;
    // A null array counts as no triangles.
    for (int k = 0; triangles && k < count; ++k) {
        vector3df point, push;
        if (!BoxTriangleContact(box, frame.toLocal(triangles[k]), point, push)) continue;
        addContact(contact, !any, frame.toWorld(point), wallNormal(triangles[k]));
        any = true;
        if (applyPush) {
            box.SetPosition(box.m_position + frame.directionToWorld(push) * pushScale);
            box.Update();
        }
    }
    return any;
}

// Only a wall hit is returned: a body that merely stands on a floor gets false, with onGround set.
bool CollisionWorld::CollideBody(PhysicsBody& body, WallContact& contact, bool& onGround, bool& hitWall) {
    onGround = ProbeGround(body);
    hitWall = CollideBodyWithWalls(body, contact);
    return hitWall;
}

bool CollisionWorld::CollideBodyWithWalls(PhysicsBody& body, WallContact& contact) {
    body.m_box.Update();
    const int count = GatherWallTriangles(body.m_box.m_bounds);
    // With applyPush false the body is not moved; the contact carries the result.
    return CollideBoxWithTriangles(m_wallScratch, count, body.m_box, contact, false, 1.f);
}

// Casts one probe down through each corner of the reference extents and two across the base, which
// can meet a floor that rises between the corners. Any candidate triangle counts, because
// CastFloor is asked without a height.
bool CollisionWorld::ProbeGround(PhysicsBody& body) {
    CollisionBox& box = body.m_box;
    box.Update();
    const float sp = box.m_refSidePlus, sm = box.m_refSideMinus, f = box.m_refFront, b = box.m_refBack;
    // Taken from the world bounds, so it can change as the box tilts.
    const float height = box.m_bounds.MaxEdge.Y - box.m_bounds.MinEdge.Y;
    // Built from the body's own angles and position, not the box's. The turn about Z is applied
    // first, then X, then Y.
    const Rotation place = Rotation::aboutY(body.m_angles.Y) * Rotation::aboutX(body.m_angles.X) *
                           Rotation::aboutZ(body.m_angles.Z);
    auto world = [&](float x, float y, float z) { return place.apply(vector3df(x, y, z)) + body.m_position; };
    const float corners[4][2] = {{-sp, f}, {sm, f}, {sm, -b}, {-sp, -b}};
    core::line3df probes[6];
    // Starting above the base lets a corner that has sunk a little into the floor still meet it. A
    // height of 2 gives a probe from 0.5 to -10 along the body's own up axis, so it leans when the
    // body does.
    for (int k = 0; k < 4; ++k)
        probes[k] = core::line3df(world(corners[k][0], height / 4.f, corners[k][1]),
                                  world(corners[k][0], -10.f, corners[k][1]));
    probes[4] = core::line3df(world(-sp, 0.f, f), world(sm, 0.f, -b));
    probes[5] = core::line3df(world(sm, 0.f, f), world(-sp, 0.f, -b));
    bool any = false;
    for (const core::line3df& probe : probes) {
        vector3df point = probe.start;
        if (CastFloor(probe, point, false, nullptr, false)) any = true;
    }
    return any;
}
