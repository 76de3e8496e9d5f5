// A driver with a person's limits at the arrow keys. It looks at what the race view shows: the
// road ahead as the chase camera frames it (where the road the car is on runs 20 to 60 m ahead
// of the car and which way it points there, measured from the camera's view direction), the
// other cars on the screen and the speedometer; never at the car's physics (no velocities, yaw
// rate, slip or wheel state). It acts as a person does: it decides at most every 100 ms, on what
// it saw 200 ms earlier, and holds a key for at least 100 ms; it presses only the four arrow keys.
#pragma once

#include "LapDrives.h"

#include "race/RaceCar.h"
#include "track/NavLineManager.h"
#include "track/SceneCamera.h"
#include "track/TrackScene.h"
#include "track/TrafficCar.h"
#include "track/TrafficManager.h"

#include "scene/ICameraSceneNode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

namespace lap_drives {

// One frame of the race view, as a person reads it.
struct RoadView {
    static constexpr int kSamples = 5; // 20, 30, 40, 50, 60 m ahead
    static constexpr float kFirstMetres = 20.f, kSampleMetres = 10.f;
    // Cars show on the screen further out than the road's bends do.
    static constexpr float kCarsInViewMetres = 200.f;

    // A car (racer or traffic) on the screen ahead: how far ahead and how far to the left of the
    // view's line through the player's car (m), and which car it is (to tell from one look to
    // the next how fast it comes closer).
    struct Car {
        float ahead = 0.f, side = 0.f;
        const void* which = nullptr;
    };

    int32_t timeMs = 0;
    // The angle (rad) from the view's direction to the road's middle that far ahead of the car,
    // positive to the left (the side the left key turns the car to).
    float aim[kSamples] = {};
    // The road's own direction there against the view's, positive turning left.
    float tangent[kSamples] = {};
    float speedKmh = 0.f;
    std::vector<Car> cars;

    // The aim at `metres` ahead, between the samples.
    float AimAt(float metres) const {
        const float k = std::clamp((metres - kFirstMetres) / kSampleMetres, 0.f, static_cast<float>(kSamples - 1));
        const int i = std::min(static_cast<int>(k), kSamples - 2);
        const float t = k - static_cast<float>(i);
        return aim[i] * (1.f - t) + aim[i + 1] * t;
    }
    // Where the road's middle is at `metres` ahead, to the left of the view's line (m).
    float MiddleAt(float metres) const { return std::tan(AimAt(std::min(metres, 60.f))) * metres; }

    // What the view of `car` shows now; false without a race camera or a road.
    static bool Look(const RaceCar& car, int32_t timeMs, RoadView& view) {
        using zorvik::core::vector3df;
        TrackScene* scene = RaceScene();
        SceneCamera* camera = scene ? scene->GetActiveCamera() : nullptr;
        zorvik::scene::ICameraSceneNode* node = camera ? camera->GetCameraNode() : nullptr;
        if (!node) return false;
        const vector3df eye = node->getAbsolutePosition();
        const vector3df sight = node->getTarget() - eye;
        const float length = std::hypot(sight.X, sight.Z);
        if (length <= 0.f) return false;
        const float fx = sight.X / length, fz = sight.Z / length;
        auto angleTo = [&](float dx, float dz) { return std::atan2(fz * dx - fx * dz, fx * dx + fz * dz); };
        // The road the car is on: the centre route, or a side route it has turned into.
        NavLineManager& nav = *NavLineManager::ManageInstance();
        const int line = nav.GetLine(car.m_navLine) ? car.m_navLine : 0;
        const vector3df at = car.m_position;
        const int nearest = nav.FindNearestSegment(line, at).end;
        if (nearest < 0) return false;
        for (int s = 0; s < kSamples; ++s) {
            const float metres = kFirstMetres + kSampleMetres * static_cast<float>(s);
            vector3df p = at;
            int point = nearest;
            const vector3df a = nav.AdvanceAlongLine(line, point, p, metres * 100.f, 0.f);
            const vector3df b = nav.AdvanceAlongLine(line, point, p, 300.f, 0.f);
            view.aim[s] = angleTo(a.X - at.X, a.Z - at.Z);
            view.tangent[s] = angleTo(b.X - a.X, b.Z - a.Z);
        }
        auto notice = [&](const LogicCar& other) {
            const float dx = (other.m_position.X - at.X) / 100.f, dz = (other.m_position.Z - at.Z) / 100.f;
            const float ahead = fx * dx + fz * dz, side = fz * dx - fx * dz;
            if (ahead > 2.f && ahead < kCarsInViewMetres && std::fabs(side) < 20.f) view.cars.push_back({ahead, side, &other});
        };
        for (int i = 0; i < scene->GetRaceCarCount(); ++i)
            if (RaceCar* other = scene->GetRaceCar(i); other && other != &car && other->IsActive()) notice(*other);
        if (const TrafficManager* traffic = TrafficManager::FindInstance())
            for (int i = 0; i < traffic->GetTrafficCarCount(); ++i)
                if (TrafficCar* other = traffic->GetCar(i); other && other->IsActive() && !other->IsInactive())
                    notice(*other);
        // The speedometer shows whole km/h.
        view.speedKmh = std::trunc(std::fabs(car.GetSpeed(false)));
        view.timeMs = timeMs;
        return true;
    }
};

class PlayerDriver {
public:
    static constexpr int32_t kReactionMs = 200;
    static constexpr int32_t kDecisionMs = 100;

    // Called every frame with what the screen shows; answers the keys to hold.
    Wish Drive(const RaceCar& car, int32_t timeMs) {
        RoadView view;
        if (RoadView::Look(car, timeMs, view)) m_seen.push_back(view);
        if (m_decided && timeMs - m_lastDecisionMs < kDecisionMs) return m_keys;
        const RoadView* now = Seen(timeMs - kReactionMs);
        if (!now) {
            // Before there is anything to react to the player holds the accelerator.
            m_keys = Wish();
            m_keys.accelerate = true;
            return m_keys;
        }
        const RoadView* before = Seen(now->timeMs - kDecisionMs);
        const int32_t since = m_decided ? timeMs - m_lastDecisionMs : 0;
        m_lastDecisionMs = timeMs;
        m_decided = true;
        m_keys = Decide(*now, before, since);
        // QX_PLAYER_TRACE=1: every decision, to see why a drive goes wrong.
        if (m_trace)
            std::printf("decide %d on %d: speed %.0f, road %.3f rad, %zu cars, keys %d%d%d%d | steering %.3f, crash %d\n",
                        timeMs, now->timeMs, now->speedKmh, now->AimAt(20.f), now->cars.size(), m_keys.accelerate,
                        m_keys.brake, m_keys.left, m_keys.right, car.m_steering, car.m_crashState);
        while (m_seen.size() > 2 && m_seen[1].timeMs <= timeMs - kReactionMs - 2 * kDecisionMs) m_seen.pop_front();
        return m_keys;
    }

private:
    // The newest view at or before `timeMs`.
    const RoadView* Seen(int32_t timeMs) const {
        const RoadView* found = nullptr;
        for (const RoadView& v : m_seen)
            if (v.timeMs <= timeMs) found = &v;
        return found;
    }

    // A car ahead the player closes on, and how fast (m/s).
    struct Obstacle {
        RoadView::Car car;
        float closing = 0.f;
    };

    // The room (m) the player needs to close on a car at no more than `target` (m/s) instead of
    // `closing`, with the time it takes to see it and press the key.
    static float Room(float closing, float target = 0.f) {
        return std::max(0.f, closing * closing - target * target) / (2.f * kBraking) + closing * 0.6f + 6.f;
    }

    // `since`: the time since the last decision.
    Wish Decide(const RoadView& now, const RoadView* before, int32_t since) {
        Wish w;
        const float speed = now.speedKmh / 3.6f; // m/s
        const float ahead = std::clamp(speed * 1.1f, 20.f, 60.f);
        float aim = now.AimAt(ahead);
        // Where the road will be when the keys act: the way it moved across the screen, carried on.
        float moving = 0.f;
        if (before && now.timeMs > before->timeMs)
            moving = (aim - before->AimAt(ahead)) * 1000.f / static_cast<float>(now.timeMs - before->timeMs);

        // The cars the player comes up on soon: those it closes on within the room it needs.
        std::vector<Obstacle> obstacles;
        if (before && now.timeMs > before->timeMs)
            for (const RoadView::Car& c : now.cars)
                for (const RoadView::Car& b : before->cars)
                    if (b.which == c.which) {
                        const float closing = (b.ahead - c.ahead) * 1000.f / static_cast<float>(now.timeMs - before->timeMs);
                        if (closing > 2.f && c.ahead < Room(closing) + closing * 1.5f) obstacles.push_back({c, closing});
                    }
        // A line past all of them: across the road from its left to its right, the nearest to
        // where the car is heading that keeps room beside every one of them.
        bool blocked = false, avoiding = false;
        float nearest = RoadView::kCarsInViewMetres, nearestClosing = 0.f;
        for (const Obstacle& o : obstacles)
            if (std::fabs(o.car.side - now.MiddleAt(o.car.ahead)) < kRoadHalfWidth + kPassingRoom) {
                if (o.car.ahead < nearest) {
                    nearest = o.car.ahead;
                    nearestClosing = o.closing;
                }
                avoiding = true;
            }
        if (avoiding) {
            float best = 0.f, bestTurn = 1e9f;
            bool found = false;
            const float heading = aim + moving * kLookForwardS;
            for (float across = -kRoadHalfWidth; across <= kRoadHalfWidth; across += 0.5f) {
                bool clear = true;
                for (const Obstacle& o : obstacles)
                    if (std::fabs(now.MiddleAt(o.car.ahead) + across - o.car.side) < kPassingRoom) clear = false;
                if (!clear) continue;
                const float turn = std::fabs(std::atan2(now.MiddleAt(nearest) + across, nearest) - heading);
                if (turn < bestTurn) {
                    bestTurn = turn;
                    best = across;
                    found = true;
                }
            }
            if (found) {
                aim = std::atan2(now.MiddleAt(nearest) + best, nearest);
                moving = 0.f;
            }
            blocked = !found;
        }
        aim += moving * kLookForwardS;
        if (m_trace)
            for (const Obstacle& o : obstacles)
                std::printf("  car %.1f m ahead, %.1f m left (road middle %.1f), closing %.1f m/s%s%s\n", o.car.ahead,
                            o.car.side, now.MiddleAt(o.car.ahead), o.closing, avoiding ? ", avoiding" : "",
                            blocked ? ", blocked" : "");

        // The bend ahead: how much the road turns over the part of it in view.
        const float turn = std::fabs(now.tangent[RoadView::kSamples - 1] - now.tangent[0]);
        const float curvature = turn / ((RoadView::kSamples - 1) * RoadView::kSampleMetres); // 1/m
        const float safe = curvature > 1e-4f ? std::sqrt(kCornerGrip / curvature) : 100.f;
        // The road behind the car (turned round, or sliding across it): turn back to it slowly.
        const bool lost = std::fabs(now.tangent[0]) > 1.6f;

        // Stuck: standing with the accelerator down backs the car out.
        if (m_reverseMs > 0) {
            m_reverseMs -= since;
            w.brake = true;
            w.right = aim > 0.f;
            w.left = aim < 0.f;
            return w;
        }
        m_standMs = now.speedKmh < 8.f && m_keys.accelerate ? m_standMs + since : 0;
        if (m_standMs > 1000) {
            m_standMs = 0;
            m_reverseMs = 1500;
        }

        // Coming up on cars the player slows to pass them at a pace it can steer through; with no
        // gap it brakes in time to stay behind.
        const float target = blocked ? 0.f : kPassingClosing;
        const bool slowDown = avoiding && nearestClosing > target && nearest < Room(nearestClosing, target) + nearestClosing;
        w.accelerate = (lost ? speed < 8.f : speed < safe) && !slowDown;
        w.brake = !lost && (speed > safe + 4.f ||
                            (slowDown && nearest < Room(nearestClosing, target) + nearestClosing * 0.3f));
        const float slack = m_keys.left || m_keys.right ? 0.01f : 0.025f;
        w.left = aim > slack;
        w.right = aim < -slack;
        return w;
    }

    // How far ahead (s) the player carries on the way the road moves across the screen: the
    // reaction, the time to the next decision and the car's answer to the keys.
    static constexpr float kLookForwardS = 0.6f;
    // What the player trusts the brakes with (m/s²).
    static constexpr float kBraking = 7.f;
    // How far to the side of a car ahead (m) the player passes it, and how far from the road's
    // middle it drives.
    static constexpr float kPassingRoom = 3.5f;
    static constexpr float kRoadHalfWidth = 8.f;
    // How much faster (m/s) than the cars it passes the player goes by them.
    static constexpr float kPassingClosing = 15.f;
    // What the player trusts the car to hold across the road (m/s²).
    static constexpr float kCornerGrip = 8.f;

    std::deque<RoadView> m_seen;
    Wish m_keys;
    bool m_decided = false;
    int32_t m_lastDecisionMs = 0;
    int m_standMs = 0, m_reverseMs = 0;
    const bool m_trace = std::getenv("QX_PLAYER_TRACE") != nullptr;
};

} // namespace lap_drives
