// Where the racers of a running race drive: per racer and frame, its centre's lateral offset from
// the centre route (or from the side route it drives), the floor surface under it and whether it
// fell off the track. The record answers how many frames each racer kept its centre on the road
// and how often it fell; with QX_ROAD_TRACE=FILE every frame of every racer is written to FILE as
// one comma-separated row (the steering, speed and lane values beside the offset), to see where
// and why a car leaves the road.
#pragma once

#include "race/DrivingModel.h"
#include "race/PlayerControl.h"
#include "race/RaceCar.h"
#include "track/AIDriver.h"
#include "track/CollisionWorld.h"
#include "track/NavLineManager.h"
#include "track/TrackScene.h"
#include "track/TrackTables.h"
#include "track/TriangleSection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace roadhold {

// The sample tracks' road half width and their side route's (docs/track-files.md).
constexpr float kRoadHalfWidth = 1100.f;
constexpr float kSideRouteHalfWidth = 450.f;

struct Racer {
    int frames = 0;       // frames of the running race with the car on a route of the lap
    int onRoad = 0;       // of those, frames with the centre within the road's half width
    int onVerge = 0;      // frames over the verge or the kerb (grass, apron)
    int falls = 0;        // wrecks by a fall (lost floor, killzone)
    int killzone = 0;     // frames over the killzone floor
    int scrapes = 0;      // frames scraping a wall
    float worstOffset = 0.f;
    int worstFrame = -1;
    double share() const { return frames > 0 ? static_cast<double>(onRoad) / frames : 0.0; }
};

// The surface of the floor straight under a point (-1 without floor) and the line its mesh is for.
inline int SurfaceUnder(const zorvik::core::vector3df& at, int* line = nullptr) {
    CollisionWorld* world = CollisionWorld::GetInstance();
    if (!world) return -1;
    zorvik::core::vector3df p = at;
    TriangleSection triangle;
    if (!world->FindFloorNear(p, 300.f, 5000.f, true, &triangle, true)) return -1;
    if (line) *line = triangle.navLineIndex;
    return static_cast<int>(triangle.surfaceType);
}

// The car's lateral offset from the centre route, or from its side route while it drives one.
inline float RouteOffset(const LogicCar& car, bool* sideRoute = nullptr) {
    NavLineManager& nav = *NavLineManager::ManageInstance();
    const NavLine* own = nav.GetLine(car.m_navLine);
    const bool side = own && own->type == NAV_CUSTOM_SPLINE;
    const int line = side ? car.m_navLine : 0;
    const int segment = nav.FindNearestSegment(line, car.m_position).end;
    if (sideRoute) *sideRoute = side;
    return segment >= 0 ? nav.GetLateralOffset(line, segment, car.m_position) : 0.f;
}

// The tightest bend of the centre route (units): the smallest radius of the circle through three
// points about `span` units apart along it.
inline float TightestBend(float span = 1000.f) {
    NavLineManager& nav = *NavLineManager::ManageInstance();
    const int n = nav.GetPointCount(0);
    const NavLine* line = nav.GetLine(0);
    if (!line || n < 8) return 0.f;
    const float spacing = line->remaining[0] / static_cast<float>(n);
    const int k = std::max(1, static_cast<int>(std::lround(span / spacing)));
    float tightest = 1e30f;
    for (int i = 0; i < n; ++i) {
        const auto a = nav.GetPoint(0, (i - k + n) % n), b = nav.GetPoint(0, i), c = nav.GetPoint(0, (i + k) % n);
        const double abx = b.X - a.X, abz = b.Z - a.Z, bcx = c.X - b.X, bcz = c.Z - b.Z, cax = a.X - c.X,
                     caz = a.Z - c.Z;
        const double cross = std::fabs(abx * bcz - abz * bcx);
        if (cross <= 0.0) continue;
        const double r = std::sqrt((abx * abx + abz * abz) * (bcx * bcx + bcz * bcz) * (cax * cax + caz * caz)) /
                         (2.0 * cross);
        tightest = std::min(tightest, static_cast<float>(r));
    }
    return tightest;
}

// The wheel angle the car's controls allow at its speed (0 without controls).
inline float MaxWheel(RaceCar& car) {
    PlayerControl* control = car.GetPlayerControl();
    return control ? control->GetMaxSteerAngle() : 0.f;
}

// The share of the centre route's points at which each of the 13 lanes is open.
inline std::vector<double> LaneOpenShares() {
    NavLineManager& nav = *NavLineManager::ManageInstance();
    const int n = nav.GetPointCount(0);
    std::vector<double> shares(AIDriver::kLaneCount, 0.0);
    for (int lane = 0; lane < AIDriver::kLaneCount && n > 0; ++lane) {
        int open = 0;
        for (int i = 0; i < n; ++i) open += nav.IsLaneFree(0, i, lane) ? 1 : 0;
        shares[static_cast<size_t>(lane)] = static_cast<double>(open) / n;
    }
    return shares;
}

class Recorder {
public:
    explicit Recorder(const std::string& label) : m_label(label) {
        if (const char* file = std::getenv("QX_ROAD_TRACE")) {
            const std::string path = std::string(file) + (label.empty() ? "" : "." + label) + ".csv";
            m_trace = std::fopen(path.c_str(), "w");
            if (m_trace)
                std::fprintf(m_trace, "frame,car,line,point,lateral,surface,speed,top,steerInput,wheel,maxWheel,lookAngle,"
                                      "targetLane,laneOffset,behaviour,wanted,bendSpeed,input,latG,frontSlip,rearSlip,flags,x,z,hitMs,crash,hitKind,noFloorMs,scrape,state\n");
        }
    }
    // The centre route's points, beside the trace.
    void WriteRoute() const {
        const char* file = std::getenv("QX_ROAD_TRACE");
        if (!file) return;
        const std::string path = std::string(file) + (m_label.empty() ? "" : "." + m_label) + ".route.csv";
        std::FILE* out = std::fopen(path.c_str(), "w");
        if (!out) return;
        NavLineManager& nav = *NavLineManager::ManageInstance();
        std::fprintf(out, "point,x,y,z\n");
        for (int i = 0; i < nav.GetPointCount(0); ++i) {
            const auto p = nav.GetPoint(0, i);
            std::fprintf(out, "%d,%.1f,%.1f,%.1f\n", i, static_cast<double>(p.X), static_cast<double>(p.Y),
                         static_cast<double>(p.Z));
        }
        std::fclose(out);
    }
    ~Recorder() {
        if (m_trace) std::fclose(m_trace);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // One frame of the running race.
    void Record(TrackScene& scene, int frame) {
        const int count = scene.GetRaceCarCount();
        if (m_racers.size() < static_cast<size_t>(count)) {
            m_racers.resize(static_cast<size_t>(count));
            m_lastCrash.resize(static_cast<size_t>(count), 0);
        }
        NavLineManager& nav = *NavLineManager::ManageInstance();
        for (int i = 0; i < count; ++i) {
            RaceCar* car = scene.GetRaceCar(i);
            Racer& r = m_racers[static_cast<size_t>(i)];
            const int crash = car->m_crashState;
            if (crash == DrivingModel::kCrashWreck && m_lastCrash[static_cast<size_t>(i)] != crash &&
                car->m_hitKind == DrivingModel::kHitFell)
                ++r.falls;
            m_lastCrash[static_cast<size_t>(i)] = crash;
            const NavLine* line = nav.GetLine(car->m_navLine);
            // Only the lap's routes count: not the start lines before the start, nor a wreck.
            const bool counted = line && line->type != NAV_START && crash != DrivingModel::kCrashWreck &&
                                 crash != DrivingModel::kCrashDespawn;
            bool side = false;
            const float offset = RouteOffset(*car, &side);
            int floorLine = 0;
            const int surface = SurfaceUnder(car->m_position, &floorLine);
            if (counted) {
                ++r.frames;
                // On a side route's own floor its half width holds, elsewhere the road's.
                const bool onSideFloor = floorLine > 0 && nav.GetLine(floorLine) &&
                                         nav.GetLine(floorLine)->type == NAV_CUSTOM_SPLINE;
                const float half = side ? kSideRouteHalfWidth : kRoadHalfWidth;
                const bool onRoad = std::fabs(offset) <= half || (onSideFloor && surface == 0);
                if (onRoad) ++r.onRoad;
                const std::string name = surface >= 0 ? track::kSurfaceNames[surface] : "";
                if (name == "grass" || name == "apron") ++r.onVerge;
                if (surface == DrivingModel::kSurfaceKillzone) ++r.killzone;
                if (car->m_stateWord & DrivingModel::kStateWallScrape) ++r.scrapes;
                if (!onRoad && std::fabs(offset) > r.worstOffset) {
                    r.worstOffset = std::fabs(offset);
                    r.worstFrame = frame;
                }
            }
            if (m_trace)
                std::fprintf(m_trace, "%d,%d,%d,%d,%.0f,%d,%.1f,%d,%.4f,%.4f,%.4f,%.4f,%d,%.0f,%d,%d,%.0f,%u,%.3f,%.2f,%.2f,%x,%.0f,%.0f,%d,%d,%d,%d,%d,%d\n", frame,
                             i, car->m_navLine, car->m_navPoint, static_cast<double>(offset), surface,
                             static_cast<double>(car->GetSpeed(false)), car->m_topSpeed,
                             static_cast<double>(car->m_aiSteer), static_cast<double>(car->m_steering),
                             static_cast<double>(MaxWheel(*car)),
                             static_cast<double>(car->ComputeLookAheadTarget(true)), car->m_aiDriver.m_targetLane,
                             static_cast<double>(car->m_laneOffset), car->m_aiDriver.m_behaviourIndex,
                             car->m_aiDriver.m_wantedSpeed, static_cast<double>(std::min(car->m_aiDriver.ComputeBendSpeed(), 9999.f)),
                             car->m_inputWord, static_cast<double>(car->m_lateralAccel),
                             static_cast<double>(car->m_frontSlip), static_cast<double>(car->m_rearSlip), car->m_flagWord,
                             static_cast<double>(car->m_position.X), static_cast<double>(car->m_position.Z), car->m_hitTimerMs, crash,
                             car->m_hitKind, car->m_noFloorMs, (car->m_stateWord & DrivingModel::kStateWallScrape) ? 1 : 0,
                             counted ? 1 : 0);
        }
    }

    const std::vector<Racer>& Racers() const { return m_racers; }

    // One line per racer: its share of frames on the road and what took it off.
    void Print() const {
        for (size_t i = 0; i < m_racers.size(); ++i) {
            const Racer& r = m_racers[i];
            std::printf("%s car %zu: %d of %d frames on the road (%.1f %%), %d on the verge, %d scraping, %d over the "
                        "killzone, %d falls, worst offset %.0f at frame %d\n",
                        m_label.c_str(), i, r.onRoad, r.frames, 100.0 * r.share(), r.onVerge, r.scrapes, r.killzone,
                        r.falls, static_cast<double>(r.worstOffset), r.worstFrame);
        }
    }

private:
    std::string m_label;
    std::FILE* m_trace = nullptr;
    std::vector<Racer> m_racers;
    std::vector<int> m_lastCrash;
};

} // namespace roadhold
