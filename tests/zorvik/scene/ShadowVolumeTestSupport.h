// Closed and open meshes made by code for the shadow volume tests, and a reader of the "STSV"
// dump.
#pragma once

#include "RenderListTestSupport.h"

#include "scene/CShadowVolumeSceneNode.h"

#include <cstring>
#include <string>
#include <vector>

namespace shadowtest {

using namespace zorvik;
using namespace zorvik::scene;
using namespace zorvik::video;
using batchtest::Vec3;

// A buffer of positions and a 16-bit triangle list.
inline boost::intrusive_ptr<IMeshBuffer> makeIndexedBuffer(IVideoDriver* driver, const std::vector<Vec3>& positions,
                                                           const std::vector<u16>& indices) {
    batchtest::SGeometry g = batchtest::makeGeometry(driver, positions, 0xFFFFFFFF, indices, EPT_TRIANGLES);
    return rendertest::adopt<IMeshBuffer>(new rendertest::CTestMeshBuffer(g.Streams, g.Primitives));
}

// Triangles (a, b, c) and (a, c, d) of a quad, turned so that they face away from the centre.
inline void addOutwardQuad(const std::vector<Vec3>& p, std::vector<u16>& out, u16 a, u16 b, u16 c, u16 d,
                           const Vec3& centre = {0.f, 0.f, 0.f}) {
    const core::vector3df A(p[a][0], p[a][1], p[a][2]), B(p[b][0], p[b][1], p[b][2]), C(p[c][0], p[c][1], p[c][2]);
    const core::vector3df n = (B - A).crossProduct(C - A);
    const core::vector3df outward = A - core::vector3df(centre[0], centre[1], centre[2]);
    if (n.dotProduct(outward) < 0.f) std::swap(b, d);
    out.insert(out.end(), {a, b, c, a, c, d});
}

// The cube from -s to s around the centre: eight shared corners (corner i has +s on axis k when
// bit k is set), or four own corners per face.
inline void makeCube(bool sharedCorners, std::vector<Vec3>& positions, std::vector<u16>& indices, f32 s = 1.f,
                     const Vec3& centre = {0.f, 0.f, 0.f}) {
    const auto corner = [&](u32 i) {
        return Vec3{centre[0] + ((i & 1) ? s : -s), centre[1] + ((i & 2) ? s : -s), centre[2] + ((i & 4) ? s : -s)};
    };
    // Corners of each face in cyclic order.
    const u16 faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    positions.clear();
    indices.clear();
    if (sharedCorners) {
        for (u32 i = 0; i < 8; ++i) positions.push_back(corner(i));
        for (const auto& f : faces) addOutwardQuad(positions, indices, f[0], f[1], f[2], f[3], centre);
        return;
    }
    for (const auto& f : faces) {
        const u16 base = static_cast<u16>(positions.size());
        for (u16 k : f) positions.push_back(corner(k));
        addOutwardQuad(positions, indices, base, base + 1, base + 2, base + 3, centre);
    }
}

inline boost::intrusive_ptr<IMeshBuffer> makeCubeBuffer(IVideoDriver* driver, bool sharedCorners, f32 s = 1.f,
                                                        const Vec3& centre = {0.f, 0.f, 0.f}) {
    std::vector<Vec3> p;
    std::vector<u16> i;
    makeCube(sharedCorners, p, i, s, centre);
    return makeIndexedBuffer(driver, p, i);
}

// A dump read back; Valid is false for a block that does not parse.
struct SStsv {
    bool Valid = false;
    bool Swapped = false;
    u8 DepthFail = 0;
    f32 Box[6] = {};
    std::vector<core::vector3df> Vertices;
    std::vector<u16> Indices;
    u16 RangeFirst = 0, RangeEnd = 0;
};

inline SStsv readStsv(const std::string& bytes) {
    SStsv out;
    size_t at = 0;
    const auto take = [&](void* to, size_t n) {
        if (at + n > bytes.size()) return false;
        std::memcpy(to, bytes.data() + at, n);
        at += n;
        return true;
    };
    char magic[4];
    u16 mark = 0;
    if (!take(magic, 4) || std::memcmp(magic, "STSV", 4) != 0 || !take(&mark, 2)) return out;
    if (mark != 0x1234 && mark != 0x3412) return out;
    out.Swapped = mark == 0x3412;
    const auto u32v = [&](u32 v) { return out.Swapped ? __builtin_bswap32(v) : v; };
    const auto u16v = [&](u16 v) { return out.Swapped ? static_cast<u16>((v >> 8) | (v << 8)) : v; };
    const auto f32v = [&](u32 v) {
        v = u32v(v);
        f32 f;
        std::memcpy(&f, &v, 4);
        return f;
    };
    u32 words[6];
    if (!take(&out.DepthFail, 1) || !take(words, 24)) return out;
    for (int i = 0; i < 6; ++i) out.Box[i] = f32v(words[i]);
    u32 count = 0;
    if (!take(&count, 4)) return out;
    count = u32v(count);
    if (count > bytes.size() / 12) return out;
    for (u32 v = 0; v < count; ++v) {
        u32 xyz[3];
        if (!take(xyz, 12)) return out;
        out.Vertices.emplace_back(f32v(xyz[0]), f32v(xyz[1]), f32v(xyz[2]));
    }
    if (!take(&count, 4)) return out;
    count = u32v(count);
    if (count > bytes.size() / 2) return out;
    for (u32 i = 0; i < count; ++i) {
        u16 index;
        if (!take(&index, 2)) return out;
        out.Indices.push_back(u16v(index));
    }
    if (!take(&out.RangeFirst, 2) || !take(&out.RangeEnd, 2)) return out;
    out.RangeFirst = u16v(out.RangeFirst);
    out.RangeEnd = u16v(out.RangeEnd);
    out.Valid = at == bytes.size();
    return out;
}

} // namespace shadowtest
