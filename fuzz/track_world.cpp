// A track's collision world and navigation lines from arbitrary scene files (fuzz/track_world.h):
// both files go through the scene-file reader; the lines are loaded from the track scene, the
// world is built from the collision scene and the track, the lines are built against it, and the
// queries of a race frame run on every line and around its points.
#include "track_world.h"

#include "IReadFile.h"
#include "collada/CColladaDatabase.h"
#include "collada/CResFileManager.h"
#include "collada/CRootSceneNode.h"
#include "track/CollisionWorld.h"
#include "track/NavLineManager.h"
#include "video/CNullDriver.h"
#include "zorvikCleanup.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace zorvik;
using core::vector3df;

namespace {

// Longer lines are loaded and queried but not built: building projects every traffic point onto
// every centre point, which a hostile file would make quadratic.
constexpr int32_t kMaxBuiltPoints = 20000;

// Returns null when the database rejects the bytes, which is an ordinary outcome here, so callers
// have to cope with a missing scene. The local reference to the memory file goes as soon as the
// database is constructed, though the database is still used afterwards to build the scene.
boost::intrusive_ptr<collada::CRootSceneNode> sceneOf(video::CNullDriver* driver, const std::uint8_t* bytes,
                                                      std::size_t size, const char* name) {
    io::IReadFile* file = io::createMemoryReadFile(bytes, static_cast<s32>(size), name, false);
    collada::CColladaDatabase database(file);
    file->drop();
    if (!database.isValid()) return nullptr;
    return database.buildScene(driver);
}

// Samples each line at spaced points and aborts when a returned index falls outside its range. -1
// is accepted as "nothing found", and a null world limits the run to the line queries.
void queryLines(NavLineManager& lines, CollisionWorld* world) {
    for (int32_t n = 0; n < lines.count; ++n) {
        const NavLine* line = lines.GetLine(n);
        if (!line) continue;
        const int32_t count = line->pointCount;
        // Keeps the work per line bounded: up to 127 points are all visited, while 200 points give
        // a step of 3 and 67 samples.
        const int32_t step = count > 64 ? count / 64 : 1;
        for (int32_t i = 0; i < count; i += step) {
            const vector3df p = line->points[i];
            // The query point is shifted off the line, so the search has to measure distances
            // instead of meeting an exact point.
            const NavSegment s = lines.FindNearestSegment(n, p + vector3df(37.f, 5.f, -11.f));
            if (s.end < -1 || s.end >= count) std::abort();
            int32_t at = i;
            vector3df moved = p;
            lines.AdvanceAlongLine(n, at, moved, 1234.5f, 250.f);
            if (at < -1 || at >= count) std::abort();
            // Index and position go back to the sampled point, so the backward run does not start
            // where the forward one ended.
            at = i;
            moved = p;
            lines.AdvanceAlongLine(n, at, moved, -98765.f, -1500.f);
            vector3df along = p;
            lines.GetDistanceAlongLine(n, i, along);
            lines.GetDistanceToLastPoint(n, i, p);
            lines.GetDistanceToLineEnd(n, i, p, false);
            const int32_t lane = lines.GetNearestLane(n, i, p + vector3df(300.f, 0.f, 300.f));
            if (lane < -1 || lane >= NavLine::kLaneCount) std::abort();
            lines.IsLaneFree(n, i, lane);
            // A lane of -1 is passed to IsLaneFree as it is, but replaced by lane 6 here.
            lines.GetLaneSegmentVector(n, i, lane < 0 ? 6 : lane);
            lines.UpdateSegmentIndex(n, i, p);
            // The last argument is the number of points left after i: with 10 points and i = 3 it
            // is 6, which ends the span on index 9.
            lines.GetSpanLength(n, i, count - 1 - i);
            if (!world) continue;
            vector3df floor = p;
            world->FindFloorAt(floor, true);
            WallLineHit hit;
            world->TestWallLine(core::line3df(p, p + vector3df(800.f, 10.f, 800.f)), hit, (i & 1) != 0);
            world->IsLineBlocked(p, p + vector3df(0.f, 50000.f, 100000.f));
            // A fresh body per sample keeps one collision response from influencing the next. The
            // position is set on both the body and its box.
            PhysicsBody body;
            body.m_box.SetBodyExtents(220.f, 200.f, 90.f, 90.f, 130.f);
            body.m_box.SetReferenceExtents(150.f, 140.f, 80.f, 80.f);
            body.SetPosition(p);
            body.m_box.SetPosition(p);
            body.m_box.SetAngles({0.1f, static_cast<float>(i) * 0.37f, -0.05f}, {0.f, 0.f, 0.f});
            WallContact contact;
            bool onGround = false, hitWall = false;
            world->CollideBody(body, contact, onGround, hitWall);
            world->CollideBoxWithWalls(body.m_box, contact, 0);
            world->ProbeFloorPoints(body.m_box, true, (i & 2) != 0, (i & 4) != 0);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = initCleanupCallbacks();
    static collada::CResFileManager* manager = new collada::CResFileManager(nullptr);
    (void)started;
    (void)manager;
    if (size < 4 || size > (8u << 20)) return 0;
    // The top byte is widened before the shift by 24, so a value of 0x80 or more does not land in
    // the sign bit of an int.
    std::size_t split = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8 |
                        static_cast<std::size_t>(data[2]) << 16 | static_cast<std::size_t>(data[3]) << 24;
    // Cannot underflow, as sizes below 4 have already returned. With 30 bytes and a split of 10,
    // the collision scene gets 10 bytes and the track 16; a clamped split leaves the track empty.
    if (split > size - 4) split = size - 4;

    // The driver is released only after the inner scope has ended, when the scene pointers and the
    // lines that were made with it are gone.
    video::CNullDriver* driver = new video::CNullDriver(nullptr, core::dimension2di(64, 64));
    {
        boost::intrusive_ptr<collada::CRootSceneNode> collision = sceneOf(driver, data + 4, split, "fuzzCol.bdae");
        boost::intrusive_ptr<collada::CRootSceneNode> track =
            sceneOf(driver, data + 4 + split, size - 4 - split, "fuzz.bdae");
        NavLineManager lines;
        lines.Load(track.get());
        // Without the extra reference, the world and the intrusive_ptr would both release the same
        // one.
        if (collision) collision->grab(); // the world takes this reference over
        // The callback holds the lines by reference, so they must be loaded before this and
        // outlive the world, which is deleted before they are cleared.
        CollisionWorld* world = new CollisionWorld(collision.get(), track.get(), [&lines](const char* name) {
            return lines.FindLineByName(name);
        });
        CollisionWorld::SetInstance(world);
        int32_t points = 0;
        for (int32_t n = 0; n < lines.count; ++n) points += lines.GetPointCount(n);
        // The queries below run either way, so they must also hold on lines that were loaded but
        // never built.
        if (points <= kMaxBuiltPoints) lines.BuildLines();
        queryLines(lines, world);
        world->SetFloorEnabled("CollisionFloor_shortcut", false);
        world->SetWallEnabled("collisionwall_shortcut_gate", true);
        world->ResetOptionalSurfaces(false);
        delete world;
        // Deleting the world must also clear the global instance, or the next input would find a
        // dangling pointer.
        if (CollisionWorld::GetInstance()) std::abort();
        lines.Clear();
    }
    driver->drop();
    return 0;
}
