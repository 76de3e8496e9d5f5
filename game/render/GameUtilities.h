// Small shared routines of the cars, cameras, navigation code and menus: planar angle
// differences, a colour blend, the race standings order and the car id order, the three spanning
// points of a mesh, and a damped value that a drag sets spinning and that coasts to rest.
// Angles are radians; 2 pi is the float 6.2831855.
#pragma once

#include "vector2d.h"
#include "vector3d.h"
#include "video/SColor.h"

#include <cstdint>

class RaceCar;
namespace zorvik::scene {
class ISceneNode;
}

namespace gameutil {
constexpr float kTwoPi = 6.2831855f;
// The car parameter that orders car id lists.
constexpr int kSortKeyParam = 57;
// Session modes whose finished cars are ordered by their chronometers.
constexpr int kSessionLan = 1;
constexpr int kSessionBluetooth = 2;
} // namespace gameutil

// a and b are normalised in place. out[0] the smaller difference, out[1] the backward one
// (angle of b minus angle of a, in (0, 2 pi]), out[2] the forward one (in [0, 2 pi)).
void GetAngleBetween2D(float out[3], zorvik::core::vector2df& a, zorvik::core::vector2df& b);
// The angle of a minus the angle of b in (-pi, pi]; opposite vectors give +pi.
float GetSignedAngle2D(const zorvik::core::vector2df& a, const zorvik::core::vector2df& b);
// The heading of the vector's x and z: unsigned in (0, 2 pi] with x = sin h and z = cos h (+z
// gives 2 pi); signed, atan2(z, x) - pi / 2 in (-pi, pi].
float GetHeadingAngleXZ(const zorvik::core::vector3df& v, bool isSigned);

// Red, green and blue a * t / 255 + b * (1 - t / 255), truncated; alpha t.
zorvik::video::SColor LerpColorWithAlpha(int32_t t, zorvik::video::SColor a, zorvik::video::SColor b);

// Car ids by their cars' parameter 57, smaller first; an id without a car record counts 0.
bool CompareCarIdsBySortKey(int32_t a, int32_t b);
// The standings: in a running LAN or Bluetooth network game two finished cars go by their
// chronometer times, smaller first; otherwise (and on equal times) more laps first, then the
// smaller distance left on the lap. A null car goes after every car. Both orderings are strict
// weak orders, fit for std::sort.
bool CompareCarsByRaceOrder(const RaceCar* a, const RaceCar* b);
// The time a car's chronometer shows: accumulated, plus the running segment.
int64_t GetCarRaceOrderTime(const RaceCar& car);

// From the node's triangle selector: min and max the points of smallest and largest (x, then y),
// third the point spanning the largest triangle with them. Without triangles all three are 0.
void FindSpanningPoints(zorvik::scene::ISceneNode* node, zorvik::core::vector3df& minPoint,
                        zorvik::core::vector3df& maxPoint, zorvik::core::vector3df& thirdPoint);

// A damped value, owned by its user.
struct AnimatedValue {
    enum Direction : int32_t { kGrow = 0, kShrink = 1, kHold = 2 };
    float value = 0.f;
    // Units per second.
    float rate = 0.f;
    // 0 grows, 2 stays, any other value shrinks.
    int32_t direction = kGrow;
    // The lowest rate the decay reaches; a reset puts the rate here.
    float floorRate = 0.f;
    float maxRate = 0.f;
    // Fraction of the rate lost per second.
    float damping = 0.f;
    // A finger holds the value / moved it since the last update (cleared by every update).
    uint8_t held = 0;
    uint8_t moved = 0;
};

void ResetAnimatedValue(AnimatedValue& record, float value);
// The smaller of |rate| and the maximum rate.
void SetAnimatedValueRate(AnimatedValue& record, float rate);
// Decays the rate, steps the value by the flags, clears moved; returns the value.
float UpdateAnimatedValue(AnimatedValue& record, int32_t dtMs);
