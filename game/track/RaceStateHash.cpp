/*
 * Folds the racers and then the traffic cars into one running 64-bit value, and prints such a
 * value as fixed-width hex. Every byte fed in alters the value on which the next one acts, so the
 * order of the calls is part of the result. Adding, dropping or moving a field changes all
 * digests, and stored ones no longer compare.
 */
#include "track/RaceStateHash.h"

#include "track/TrackScene.h"
#include "track/TrafficManager.h"

#include "race/RaceCar.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

class Digest {
public:
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            m_value ^= p[i];
            m_value *= 1099511628211ull;
        }
    }
    // Feeds the four bytes as they lie in memory, so the digest depends on the machine's byte
    // order.
    void Int(int32_t v) { Bytes(&v, sizeof(v)); }
    // Hashing the bit pattern makes the comparison exact: 0.0 and -0.0 are equal as floats but
    // give different digests.
    void Float(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        Int(static_cast<int32_t>(bits));
    }
    void Vector(const zorvik::core::vector3df& v) {
        Float(v.X);
        Float(v.Y);
        Float(v.Z);
    }
    uint64_t Value() const { return m_value; }

private:
    uint64_t m_value = 14695981039346656037ull;
};

void AddBody(Digest& d, const LogicCar& car) {
    d.Vector(car.m_position);
    d.Vector(car.m_velocity);
    d.Vector(car.m_angles);
    d.Vector(car.m_driveVelocity);
    d.Float(car.m_yawRate);
    d.Int(car.m_navLine);
    d.Int(car.m_navPoint);
    d.Int(car.m_crashState);
    d.Int(car.m_hitKind);
    d.Int(static_cast<int32_t>(car.m_stateWord));
}

} // namespace

uint64_t ComputeRaceStateHash(const TrackScene& scene) {
    Digest d;
    d.Int(static_cast<int32_t>(scene.m_racers.size()));
    for (const RaceCar* car : scene.m_racers) {
        AddBody(d, *car);
        d.Int(car->m_lap);
        d.Int(car->m_racePosition);
        d.Int(car->m_raceStatus);
        d.Int(car->GetNitroLevel());
        d.Float(car->m_nitroReserve);
        d.Int(static_cast<int32_t>(car->m_inputWord));
        d.Float(car->m_aiSteer);
        d.Int(car->m_aiDriver.m_behaviourIndex);
    }
    // A missing manager hashes like one with zero cars.
    const TrafficManager* traffic = TrafficManager::FindInstance();
    const int count = traffic ? traffic->GetTrafficCarCount() : 0;
    d.Int(count);
    for (int i = 0; i < count; ++i) {
        const TrafficCar* car = traffic->GetCar(i);
        if (!car) {
            // An empty slot still feeds a marker, which cannot equal the 0 or 1 that starts a
            // present car, so a gap stays distinct.
            d.Int(-1);
            continue;
        }
        d.Int(car->m_bEnabled ? 1 : 0);
        d.Int(car->m_bDespawn ? 1 : 0);
        AddBody(d, *car);
    }
    return d.Value();
}

std::string FormatRaceStateHash(uint64_t hash) {
    char text[24];
    std::snprintf(text, sizeof(text), "%016" PRIx64, hash);
    return text;
}
