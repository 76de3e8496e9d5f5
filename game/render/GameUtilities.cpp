/*
 * Measures planar angles, blends colours, ranks cars, picks extreme points of a mesh and advances
 * a decaying value. The angle functions reduce vectors to angles within one turn and compare those
 * through shared forward and backward differences. The car comparisons read the car manager, or
 * the network clock and session, while they run, so their answers follow live state. Nothing is
 * stored between calls: the animated value lives in the caller's record, where reset and rate
 * setting prepare what the next update uses.
 */
#include "GameUtilities.h"

#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "race/CarManager.h"
#include "race/CarRaceHooks.h"
#include "race/RaceCar.h"
#include "scene/ISceneNode.h"
#include "scene/ITriangleSelector.h"
#include "triangle3d.h"

#include <cmath>
#include <set>
#include <vector>

using namespace zorvik;

namespace {

using gameutil::kTwoPi;

// Unit length unless the vector is zero, which stays as it is.
void normalise2D(float& x, float& y) {
    const float length = std::sqrt(x * x + y * y);
    if (length != 0.f) {
        x /= length;
        y /= length;
    }
}

// atan2 moved into [0, 2 pi).
float angleOf(float y, float x) {
    float theta = std::atan2(y, x);
    if (theta < 0.f) theta += kTwoPi;
    return theta;
}

// From p forward to q, in [0, 2 pi).
float forwardDifference(float p, float q) { return q >= p ? q - p : kTwoPi - p + q; }
// From p backward to q, in (0, 2 pi].
float backwardDifference(float p, float q) { return q >= p ? kTwoPi - q + p : p - q; }

// The shorter way round from p to q, positive when forward. With p = 0 and q = 4.71, forward is
// 4.71 and backward 1.57, so the result is -1.57. Equal angles give 0, because their backward
// difference is a whole turn.
float signedDifference(float p, float q) {
    const float forward = forwardDifference(p, q);
    const float backward = backwardDifference(p, q);
    return backward < forward ? -backward : forward;
}

// The set treats two points as one when neither is less, so corners shared by triangles merge if
// all three coordinates are equal.
struct PointLess {
    bool operator()(const core::vector3df& a, const core::vector3df& b) const {
        if (a.X != b.X) return a.X < b.X;
        if (a.Y != b.Y) return a.Y < b.Y;
        return a.Z < b.Z;
    }
};

// Half the cross product's length is the triangle's area; it is 0 when the two end points
// coincide.
float spannedArea(const core::vector3df& point, const core::vector3df& minPoint, const core::vector3df& maxPoint) {
    return 0.5f * (point - minPoint).crossProduct(maxPoint - minPoint).getLength();
}

int32_t sortKeyOf(const CarManager* cars, int32_t id) {
    if (!cars) return 0;
    const int index = cars->GetCarIndexById(id);
    return index < 0 ? 0 : cars->GetCarParam(index, gameutil::kSortKeyParam);
}

// Smaller distance first; a distance that is not a number goes after every other.
bool distanceLess(float a, float b) {
    // Testing a first makes two NaN distances equal. A plain a < b would leave NaN unordered
    // against every number and break the strict weak order that sorting needs.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

bool chronometersDecide() {
    CNetworkClock* clock = CNetworkClock::FindInstance();
    if (!clock || !clock->IsNetworkGameActive()) return false;
    const int mode = CNetSession::GetMode();
    return mode == gameutil::kSessionLan || mode == gameutil::kSessionBluetooth;
}

} // namespace

void GetAngleBetween2D(float out[3], core::vector2df& a, core::vector2df& b) {
    normalise2D(a.X, a.Y);
    normalise2D(b.X, b.Y);
    const float p = angleOf(b.Y, b.X);
    const float q = angleOf(a.Y, a.X);
    out[1] = backwardDifference(p, q);
    out[2] = forwardDifference(p, q);
    out[0] = out[1] < out[2] ? out[1] : out[2];
}

float GetSignedAngle2D(const core::vector2df& a, const core::vector2df& b) {
    float ax = a.X, ay = a.Y, bx = b.X, by = b.Y;
    normalise2D(ax, ay);
    normalise2D(bx, by);
    return signedDifference(angleOf(by, bx), angleOf(ay, ax));
}

float GetHeadingAngleXZ(const core::vector3df& v, bool isSigned) {
    float x = v.X, z = v.Z;
    normalise2D(x, z);
    // Starting from pi / 2 makes +z the reference direction: +x gives pi / 2 unsigned and -pi / 2
    // signed.
    const float p = std::atan2(1.f, 0.f);
    const float q = angleOf(z, x);
    return isSigned ? signedDifference(p, q) : backwardDifference(p, q);
}

video::SColor LerpColorWithAlpha(int32_t t, video::SColor a, video::SColor b) {
    // Outside 0 to 255 the blend would leave the byte range.
    if (t < 0) t = 0;
    if (t > 255) t = 255;
    const float f = static_cast<float>(t) / 255.f;
    const float g = 1.f - f;
    auto channel = [&](u32 x, u32 y) {
        // t weights a: with t = 128, channels 200 and 0 blend to 100.39, stored as 100. The alphas
        // of a and b are not read.
        return static_cast<u32>(static_cast<float>(x) * f + static_cast<float>(y) * g);
    };
    return video::SColor(channel(a.getRed(), b.getRed()), channel(a.getGreen(), b.getGreen()),
                         channel(a.getBlue(), b.getBlue()), static_cast<u32>(t));
}

bool CompareCarIdsBySortKey(int32_t a, int32_t b) {
    const CarManager* cars = CarManager::FindInstance();
    return sortKeyOf(cars, a) < sortKeyOf(cars, b);
}

int64_t GetCarRaceOrderTime(const RaceCar& car) {
    const CarChronometer& chrono = car.m_chrono;
    int64_t time = chrono.m_accumulatedMs;
    // The cast makes the subtraction 64-bit. With 60000 ms accumulated, a segment begun at 5000
    // and a clock at 7500, the time is 62500.
    if (chrono.IsRunning()) time += static_cast<int64_t>(Chronometer::Now()) - chrono.m_segmentStartMs;
    return time;
}

bool CompareCarsByRaceOrder(const RaceCar* a, const RaceCar* b) {
    if (!a || !b) return a && !b;
    // A car must not precede itself, and without this test a running chronometer read twice could
    // give two different times for it.
    if (a == b) return false;
    if (chronometersDecide()) {
        const int laps = carenv::LapCount();
        // A lap number above the lap count marks a finished car: with 3 laps, lap 4. If just one
        // has finished, its higher lap number decides below.
        if (a->m_lap > laps && b->m_lap > laps) {
            const int64_t ta = GetCarRaceOrderTime(*a);
            const int64_t tb = GetCarRaceOrderTime(*b);
            if (ta != tb) return ta < tb;
        }
    }
    if (a->m_lap != b->m_lap) return a->m_lap > b->m_lap;
    return distanceLess(a->m_lapDistance, b->m_lapDistance);
}

void FindSpanningPoints(scene::ISceneNode* node, core::vector3df& minPoint, core::vector3df& maxPoint,
                        core::vector3df& thirdPoint) {
    // Zeroing first means the early returns below leave three zero points.
    minPoint = maxPoint = thirdPoint = core::vector3df(0.f, 0.f, 0.f);
    scene::ITriangleSelector* selector = node ? node->getTriangleSelector() : nullptr;
    const s32 count = selector ? selector->getTriangleCount() : 0;
    if (count <= 0) return;
    std::vector<core::triangle3df> triangles(static_cast<std::size_t>(count));
    s32 written = 0;
    selector->getTriangles(triangles.data(), count, written, nullptr);
    // Keeps the loop inside the vector should the selector report more triangles than there was
    // room for.
    if (written > count) written = count;
    std::set<core::vector3df, PointLess> points;
    for (s32 i = 0; i < written; ++i) {
        points.insert(triangles[i].pointA);
        points.insert(triangles[i].pointB);
        points.insert(triangles[i].pointC);
    }
    if (points.empty()) return;

    minPoint = maxPoint = *points.begin();
    for (const core::vector3df& p : points) {
        // The set runs in order of x, y, z, so its first point is already the minimum. For the
        // maximum, points with equal x and y leave the smallest z in place, as a later one does
        // not replace it.
        if (p.X < minPoint.X || (p.X == minPoint.X && p.Y < minPoint.Y)) minPoint = p;
        if (p.X > maxPoint.X || (p.X == maxPoint.X && p.Y > maxPoint.Y)) maxPoint = p;
    }
    thirdPoint = *points.begin();
    float best = spannedArea(thirdPoint, minPoint, maxPoint);
    for (const core::vector3df& p : points) {
        const float area = spannedArea(p, minPoint, maxPoint);
        // Strictly greater, so the first point in set order wins a tie; if all areas are 0, the
        // third point stays equal to the minimum.
        if (area > best) {
            best = area;
            thirdPoint = p;
        }
    }
}

void ResetAnimatedValue(AnimatedValue& record, float value) {
    record.value = value;
    record.rate = record.floorRate;
}

// The sign is dropped because direction alone decides which way the value moves. A rate under the
// floor is accepted here and raised by the next update.
void SetAnimatedValueRate(AnimatedValue& record, float rate) {
    const float magnitude = std::fabs(rate);
    record.rate = magnitude < record.maxRate ? magnitude : record.maxRate;
}

float UpdateAnimatedValue(AnimatedValue& record, int32_t dtMs) {
    const float dt = static_cast<float>(dtMs);
    // The loss is linear in dt: rate 200, damping 0.5 and 100 ms give 190, and then a step of 19.
    // A long interval can make the factor negative, which a floor of 0 or more catches.
    record.rate *= 1.f - record.damping * dt / 1000.f;
    if (record.rate < record.floorRate) record.rate = record.floorRate;

    auto step = [&] {
        const float delta = record.rate * dt / 1000.f;
        if (record.direction == AnimatedValue::kGrow)
            record.value += delta;
        else if (record.direction != AnimatedValue::kHold)
            record.value -= delta;
    };
    // A free value coasts, while a held one steps just when it was moved, so a resting finger
    // keeps it still. Moved without held gives no step.
    const bool held = record.held != 0;
    const bool moved = record.moved != 0;
    if (!held && !moved) step();
    if (held) {
        if (moved) step();
        // Ten times the normal loss while held: the 190 of the example falls to 95. The floor is
        // not applied again until the next update.
        record.rate *= 1.f - record.damping * dt / 100.f;
    }
    record.moved = 0;
    return record.value;
}
