/*
 * Builds orientations for two particle systems, one per namespace: corner offsets for billboards,
 * and a spin and an alignment matrix for meshes. Mesh callers first compute an SMeshOrientation
 * and then give it to transformMeshVertex with each vertex. Billboard corners stay relative to the
 * particle, while mesh vertices come back with Position added. The second namespace borrows the
 * helpers of the first, so a change to turn or rotationOf reaches both.
 */
#include "ps/ParticleOrientation.h"

#include "quaternion.h"

#include <algorithm>
#include <cmath>

namespace zorvik::ps {

namespace {

namespace particle_orientation {
// Takes its argument by value because normalize() works in place; the particle's own vectors must
// not change.
core::vector3df normalised(core::vector3df v) { return v.normalize(); }
} // namespace particle_orientation

core::matrix4 rotationOf(f32 x, f32 y, f32 z, f32 w) {
    core::matrix4 m;
    core::quaternion(x, y, z, w).getMatrix(m);
    return m;
}

// v turned by the quaternion (q, w) the other way: v + 2w t + 2 (t x q) with t = v x q.
core::vector3df turn(const core::vector3df& v, const core::vector3df& q, f32 w) {
    // Holds only for a unit quaternion. For v = (1, 0, 0) and a quarter turn about z, q = (0, 0,
    // 0.707) and w = 0.707: t = (0, -0.707, 0), and the sum is (0, -1, 0).
    const core::vector3df t = v.crossProduct(q);
    return v + t * (2.f * w) + t.crossProduct(q) * 2.f;
}

} // namespace

SBillboardCorners computeBillboardCorners(const IParticleSystemCore& core, const SParticle& p,
                                          const core::vector3df& halfRight, const core::vector3df& halfUp,
                                          const core::vector3df& reference) {
    core::vector3df r = halfRight, u = halfUp;
    if (core.AlignToVelocity) {
        u = particle_orientation::normalised(p.Velocity) * 0.5f;
        // The minus keeps right and up from mirroring: reference (0, 0, 1) and velocity +y give a
        // cross product along -x, so r becomes (0.5, 0, 0).
        r = particle_orientation::normalised(reference.crossProduct(u)) * -0.5f;
    }
    SBillboardCorners out;
    // Aligned axes have length 0.5, so the factor 2 makes Pivot count in whole units. Size is not
    // applied to it.
    out.PivotOffset = (r * p.Pivot.X + u * p.Pivot.Y) * 2.f;
    if (p.Angle != 0.f) {
        core::vector3df n = particle_orientation::normalised(u.crossProduct(r));
        // Only the sign of SpinAxis.X matters here; the quad always spins about its own normal.
        if (p.SpinAxis.X > 0.f) n = -n;
        const f32 h = p.Angle / 2.f;
        const core::vector3df q = n * std::sin(h);
        const f32 w = std::cos(h);
        // The offset was built from the unspun axes, so it has to turn along with them.
        out.PivotOffset = turn(out.PivotOffset, q, w);
        r = turn(r, q, w);
        u = turn(u, q, w);
    }
    // With r = (0.5, 0, 0), u = (0, 0.5, 0) and a size of 2 by 4, the corners are (-1, 2), (-1,
    // -2), (1, -2) and (1, 2).
    const core::vector3df rs = r * p.Size.X, us = u * p.Size.Y;
    out.Corners[0] = us - rs;
    out.Corners[1] = -us - rs;
    out.Corners[2] = rs - us;
    out.Corners[3] = rs + us;
    return out;
}

SMeshOrientation computeMeshOrientation(const IParticleSystemCore& core, const SParticle& p) {
    SMeshOrientation out;
    const core::vector3df* up = core.getUpVector();
    // A core without an up vector has nothing to align to.
    if (core.isAlignUpToVelocity() && up) {
        core::vector3df v = core.isKeepAlignUpToVelocity() ? p.Velocity : p.Direction;
        const core::vector3df axis = particle_orientation::normalised(v.crossProduct(*up));
        v.normalize();
        // The dot product is the cosine only if *up has unit length too. Rounding can push it just
        // past 1, where acos would return NaN, hence the clamp.
        const f32 h = std::acos(std::clamp(v.dotProduct(*up), -1.f, 1.f)) / 2.f;
        const f32 s = std::sin(h);
        out.Alignment = rotationOf(-axis.X * s, -axis.Y * s, -axis.Z * s, std::cos(h));
    }
    if (p.Angle != 0.f) {
        const f32 h = p.Angle / 2.f;
        const f32 s = std::sin(h);
        out.Spin = rotationOf(-p.SpinAxis.X * s, -p.SpinAxis.Y * s, -p.SpinAxis.Z * s, std::cos(h));
    }
    return out;
}

core::vector3df transformMeshVertex(const SParticle& p, const core::vector3df& vertex, const core::matrix4* node,
                                    const SMeshOrientation& o) {
    // Pivot is subtracted after scaling and before the rotations, so it is the fixed point of them
    // all: vertex (1, 0, 0) at size 2 with pivot (2, 0, 0) lands on Position whatever the angles.
    core::vector3df v = vertex * p.Size - p.Pivot;
    if (node) node->rotateVect(v);
    o.Spin.rotateVect(v);
    o.Alignment.rotateVect(v);
    return v + p.Position;
}

} // namespace zorvik::ps

namespace zorvik::collada::particle_system {

namespace particle_orientation = ps::particle_orientation;
using ps::rotationOf;
using ps::turn;

ps::SBillboardCorners computeBillboardCorners(const IParticleSystemCore& core, const SParticle& p,
                                              const core::vector3df& halfRight, const core::vector3df& halfUp,
                                              const core::vector3df& reference) {
    core::vector3df r = halfRight, u = halfUp;
    if (core.AlignToVelocity) {
        u = particle_orientation::normalised(p.Velocity) * 0.5f;
        r = particle_orientation::normalised(reference.crossProduct(u)) * -0.5f;
    }
    if (p.SpinAngle != 0.f) {
        core::vector3df n = particle_orientation::normalised(u.crossProduct(r));
        if (p.SpinAxis.X > 0.f) n = -n;
        const f32 h = p.SpinAngle / 2.f;
        const core::vector3df q = n * std::sin(h);
        const f32 w = std::cos(h);
        r = turn(r, q, w);
        u = turn(u, q, w);
    }
    ps::SBillboardCorners out;
    const core::vector3df rs = r * p.Size, us = u * p.Size;
    out.Corners[0] = us - rs;
    out.Corners[1] = -us - rs;
    out.Corners[2] = rs - us;
    out.Corners[3] = rs + us;
    return out;
}

ps::SMeshOrientation computeMeshOrientation(const SParticle& p) {
    ps::SMeshOrientation out;
    const core::vector3df z(0.f, 0.f, 1.f);
    core::vector3df axis = particle_orientation::normalised(p.Velocity.crossProduct(z));
    const core::vector3df v = particle_orientation::normalised(p.Velocity);
    // Straight down -z the cross product vanishes: a half turn about y still turns z over.
    if (axis == core::vector3df() && v.Z < 0.f) axis.set(0.f, 1.f, 0.f);
    // Velocity (1, 0, 0) has v.Z = 0, so the half angle is 45 degrees and the result is a quarter
    // turn about y.
    const f32 h = std::acos(std::clamp(v.Z, -1.f, 1.f)) / 2.f;
    const f32 s = std::sin(h);
    out.Alignment = rotationOf(-axis.X * s, -axis.Y * s, -axis.Z * s, std::cos(h));
    if (p.SpinAngle != 0.f) {
        // For a positive X this yields the same signs as the ps version, otherwise the opposite
        // ones.
        const core::vector3df a = p.SpinAxis.X > 0.f ? -p.SpinAxis : p.SpinAxis;
        const f32 half = p.SpinAngle / 2.f;
        const f32 sh = std::sin(half);
        out.Spin = rotationOf(a.X * sh, a.Y * sh, a.Z * sh, std::cos(half));
    }
    return out;
}

core::vector3df transformMeshVertex(const SParticle& p, const core::vector3df& vertex, const core::matrix4* node,
                                    const ps::SMeshOrientation& o) {
    core::vector3df v = vertex * p.Size;
    if (node) node->rotateVect(v);
    o.Spin.rotateVect(v);
    o.Alignment.rotateVect(v);
    return v + p.Position;
}

} // namespace zorvik::collada::particle_system
