// The force objects of the force nodes, for both particle families: gravity, wind and deflector.
#include "ps/ForceSceneNodes.h"

#include <cmath>
#include <cstdlib>

namespace zorvik::collada::particle_system {

namespace {

WindRandomSource s_windRandom = &std::rand;

core::vector3df axis(const core::matrix4& m, u32 first) { return core::vector3df(m[first], m[first + 1], m[first + 2]); }

f32 length(const core::vector3df& v) { return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z); }

// Normalised, or unchanged when its length is 0.
core::vector3df normalised(const core::vector3df& v) {
    const f32 l = length(v);
    return l > 0.f ? v / l : v;
}

// The pull shared by gravity and wind: direction and magnitude at a position.
struct SPull {
    core::vector3df Translation;
    core::vector3df PlaneNormal;
    f32 Base;
    f32 Decay;
    bool Spherical;

    SPull(const core::matrix4& m, f32 strength, f32 decay, s32 type)
        : Translation(axis(m, 12)), PlaneNormal(normalised(axis(m, 8))), Base(strength * 1000.f), Decay(decay),
          Spherical(type != 0) {}

    // The direction at p; returns the magnitude.
    f32 at(const core::vector3df& p, core::vector3df& direction) const {
        f32 distance;
        if (Spherical) {
            const core::vector3df d = Translation - p;
            distance = length(d);
            direction = distance > 0.f ? d / distance : d;
        } else {
            direction = PlaneNormal;
            distance = std::fabs(direction.dotProduct(p - Translation));
        }
        return Decay > 0.f ? Base * std::exp(-Decay * distance) : Base;
    }
};

f32 degreesToRadians(f32 d) { return d * 3.14159265358979f / 180.f; }

} // namespace

void setWindRandomSource(WindRandomSource source) { s_windRandom = source ? source : &std::rand; }
WindRandomSource getWindRandomSource() { return s_windRandom; }

template <class TCore>
void CGravityForce<TCore>::apply(ParticleType* first, ParticleType* last, TCore& core) {
    const auto& params = *static_cast<const SGravityForceParams*>(this->Params);
    const SPull pull(*params.Transform, params.Strength, params.Decay, params.Type);
    const f32 dt = core.DeltaTime;
    for (ParticleType* p = first; p != last; ++p) {
        core::vector3df direction;
        const f32 magnitude = pull.at(p->Position, direction);
        p->Velocity += direction * (magnitude * dt);
    }
}

template <class TCore>
void CWindForce<TCore>::apply(ParticleType* first, ParticleType* last, TCore& core) {
    const auto& params = *static_cast<const SWindForceParams*>(this->Params);
    const SPull pull(*params.Transform, params.Strength, params.Decay, params.Type);
    const f32 dt = core.DeltaTime;
    const bool turbulent = params.Turbulence > 0.f;
    const f32 noise = params.Frequency * dt * params.Turbulence;
    for (ParticleType* p = first; p != last; ++p) {
        core::vector3df direction;
        const f32 magnitude = pull.at(p->Position, direction);
        core::vector3df w = direction * (magnitude * dt);
        if (turbulent) {
            // rand() x 2^-31: never negative.
            w.X += static_cast<f32>(s_windRandom()) * 4.656612873077393e-10f * noise;
            w.Y += static_cast<f32>(s_windRandom()) * 4.656612873077393e-10f * noise;
            w.Z += static_cast<f32>(s_windRandom()) * 4.656612873077393e-10f * noise;
        }
        p->Position += w * dt;
    }
}

template <class TCore>
void CDeflectorForce<TCore>::apply(ParticleType* first, ParticleType* last, TCore& core) {
    const auto& params = *static_cast<const SDeflectorForceParams*>(this->Params);
    const core::matrix4& m = *params.Transform;
    const core::vector3df xAxis = axis(m, 0), yAxis = axis(m, 4), t = axis(m, 12);
    const core::vector3df n = normalised(axis(m, 8));
    const f32 halfWidth = length(xAxis) * params.Width * 0.5f;
    const f32 halfLength = length(yAxis) * params.Length * 0.5f;
    const f32 bounce = params.Bounce;
    const f32 bv = bounce * params.Variation;
    // A friction outside 0 .. 1 would take the logarithm of a negative number.
    f32 friction = params.Friction;
    if (!(friction > 0.f)) friction = 0.f;
    if (friction > 1.f) friction = 1.f;
    const f32 chaos = params.Chaos;
    const f32 dt = core.DeltaTime;
    s32& seed = *core.getRandomState();

    for (ParticleType* p = first; p != last; ++p) {
        const core::vector3df& v = p->Velocity;
        const f32 denom = n.dotProduct(v * dt);
        if (denom == 0.f) continue;
        const f32 crossing = n.dotProduct(t - p->Position) / denom;
        if (!(crossing > 0.f && crossing <= 1.f)) continue;
        const core::vector3df h = p->Position + v * dt * crossing - t;
        const f32 u = h.dotProduct(-yAxis) / halfLength;
        const f32 s = h.dotProduct(xAxis) / halfWidth;
        if (!(u >= -1.f && u <= 1.f && s >= -1.f && s <= 1.f)) continue;

        f32 r = 0.f;
        if (bv != 0.f) r = ps::drawRandom(seed) * bv - bv / 2.f;
        const f32 vn = n.dotProduct(v);
        const core::vector3df vt = v - n * vn;
        const f32 rn = -vn * (bounce + r);

        f32 f;
        if (friction == 0.f) {
            f = 1.f;
        } else if (friction == 1.f) {
            f = 0.f;
        } else {
            f = 1.f - friction;
            const f32 vtLength = length(vt);
            if (rn < 0.07f * vtLength) {
                const f32 e = std::exp(std::log(1.f - friction) * ((1.f - crossing) * dt));
                if (rn < 0.035f * vtLength) {
                    f = e;
                } else {
                    const f32 k = rn / (0.035f * vtLength) - 1.f;
                    f = (1.f - friction) * k + (1.f - k) * e;
                }
            }
        }
        core::vector3df out = n * rn + vt * f;

        if (chaos > 0.f) {
            const f32 a1 = degreesToRadians(ps::drawRandom(seed) * chaos * 180.f - chaos * 90.f);
            const f32 a2 = degreesToRadians(ps::drawRandom(seed) * chaos * 180.f - chaos * 90.f);
            const f32 a3 = degreesToRadians(ps::drawRandom(seed) * chaos * 180.f - chaos * 90.f);
            f32 c = std::cos(a1), sn = std::sin(a1);
            out = core::vector3df(out.X * c - out.Y * sn, out.X * sn + out.Y * c, out.Z);
            c = std::cos(a2);
            sn = std::sin(a2);
            out = core::vector3df(out.X, out.Y * c - out.Z * sn, out.Y * sn + out.Z * c);
            c = std::cos(a3);
            sn = std::sin(a3);
            out = core::vector3df(out.X * c - out.Z * sn, out.Y, out.X * sn + out.Z * c);
            const f32 side = n.dotProduct(out);
            if (side < 0.f) out += n * (-2.f * side);
        }

        if (params.InheritVelocity > 0.f) {
            const core::matrix4& prev = PreviousTransform;
            const core::vector3df q =
                axis(prev, 12) - axis(prev, 4) * (u * halfLength) + axis(prev, 0) * (s * halfWidth);
            out += ((h + t) - q) * params.InheritVelocity;
        }

        p->Position = h + t + n * 0.3f;
        p->Velocity = out;
    }
    PreviousTransform = m;
}

template class CGravityForce<ps::IParticleSystemCore>;
template class CGravityForce<IParticleSystemCore>;
template class CWindForce<ps::IParticleSystemCore>;
template class CWindForce<IParticleSystemCore>;
template class CDeflectorForce<ps::IParticleSystemCore>;
template class CDeflectorForce<IParticleSystemCore>;

} // namespace zorvik::collada::particle_system
