// Helpers shared by the particle-system tests: a second generator stepped independently of the
// system's, a hash of a whole particle array, and a system fresh from construction.
#pragma once

#include "ps/CParticleSystem.h"

#include <cstring>
#include <memory>

namespace pstest {

using namespace zorvik;
using namespace zorvik::ps;

// The Park-Miller generator written out again (double division, no Schrage), so a test compares
// the system's draws against values it computes on its own.
class CReferenceRandom {
public:
    explicit CReferenceRandom(s32 seed = kDefaultRandomSeed) : m_state(seed) {}
    f32 next() {
        m_state = static_cast<s32>((static_cast<s64>(m_state) * 48271) % 2147483647);
        return static_cast<f32>(static_cast<f64>(m_state) / 2147483647.0);
    }
    // Steps without using the value.
    void skip(u32 n) {
        for (u32 i = 0; i < n; ++i) next();
    }
    s32 state() const { return m_state; }

private:
    s32 m_state;
};

// Steps from `from` until `to`; returns the count, or -1 when `to` is not reached within limit.
inline s32 drawsBetween(s32 from, s32 to, s32 limit = 1000) {
    CReferenceRandom r(from);
    for (s32 n = 0; n <= limit; ++n) {
        if (r.state() == to) return n;
        r.next();
    }
    return -1;
}

// FNV-1a over every byte of the array (the record has no padding).
inline u64 hashParticles(const IParticleSystemCore& system) {
    static_assert(sizeof(SParticle) % 4 == 0);
    u64 h = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(system.Particles.data());
    for (size_t i = 0; i < system.Particles.size() * sizeof(SParticle); ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

inline std::unique_ptr<CBillboardParticleSystem> makeSystem() { return std::make_unique<CBillboardParticleSystem>(); }

// n default particles, to drive a model's steps directly.
inline void giveParticles(IParticleSystemCore& system, size_t n) { system.Particles.assign(n, kDefaultParticle); }

} // namespace pstest
