// Writes the seed corpus of the collision-mesh fuzz target (fuzz/collision_meshes.h): a floor of
// float triangles with colours and 16-bit indices, the same with 32-bit indices and an index past
// the vertices, every other position layout, a mesh without colours under each node placement, a
// strip buffer, and truncated copies.
//   collisionmeshseeds <corpusdir>
#include "../../fuzz/collision_meshes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first on every host, unlike raw, which copies the host's byte order. Only the low 16
// bits survive: 300 gives 2C 01.
void word(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

template <typename T>
void raw(Bytes& out, T v) {
    std::uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
}

// A grid of n x n quads at y = 0 with spacing s, in the layout given (values cast to it).
void gridBuffer(Bytes& out, std::uint8_t valueType, std::uint8_t components, std::uint8_t flags, int n, float s,
                unsigned badIndex = 0) {
    // Bytes per component, indexed by value type, so valueType must be 0 to 7; components may be
    // at most 4, the length of v below. Type 7 takes 4 bytes because the switch writes it as a
    // float.
    static const std::uint8_t sizes[8] = {1, 1, 2, 2, 4, 4, 4, 4};
    const std::uint8_t stride = static_cast<std::uint8_t>(sizes[valueType] * components);
    const unsigned vertices = static_cast<unsigned>((n + 1) * (n + 1));
    const bool indexed = flags & collisionfuzz::kIndexed;
    // Two triangles per quad need 6 indices; without indices the vertices themselves are the
    // elements. For n = 6 there are 49 vertices and 216 indices.
    const unsigned elements = indexed ? static_cast<unsigned>(n * n * 6) : vertices;
    out.insert(out.end(), {valueType, components, stride, flags});
    word(out, vertices);
    word(out, elements);
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            // The second value is 1 where x + z is a multiple of 3 and 0 elsewhere, so the grid
            // has bumps. x * s and z * s must fit the integer type they are cast to; the integer
            // layouts in main reach 8.
            const float v[4] = {x * s, (x + z) % 3 == 0 ? 1.f : 0.f, z * s, 1.f};
            for (int c = 0; c < components; ++c) {
                switch (valueType) {
                case 0: raw(out, static_cast<std::int8_t>(v[c])); break;
                case 1: raw(out, static_cast<std::uint8_t>(v[c])); break;
                case 2: raw(out, static_cast<std::int16_t>(v[c])); break;
                case 3: raw(out, static_cast<std::uint16_t>(v[c])); break;
                case 4: raw(out, static_cast<std::int32_t>(v[c])); break;
                case 5: raw(out, static_cast<std::uint32_t>(v[c])); break;
                default: raw(out, v[c]); break;
                }
            }
        }
    if (flags & collisionfuzz::kColours)
        for (unsigned v = 0; v < vertices; ++v) out.insert(out.end(), {std::uint8_t(v * 7), std::uint8_t(v * 13), 200, 255});
    if (indexed) {
        const bool wide = flags & collisionfuzz::kWideIndices;
        unsigned written = 0;
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                // Corners of one quad: for n = 2 the first quad has a = 0, b = 1, c = 3, d = 4,
                // giving triangles 0 3 1 and 1 3 4.
                const unsigned a = static_cast<unsigned>(z * (n + 1) + x), b = a + 1, c = a + static_cast<unsigned>(n + 1), d = c + 1;
                for (unsigned i : {a, c, b, b, c, d}) {
                    // Replaces just the fifth index of the buffer; a badIndex of 0 means none, and
                    // the count does not advance then.
                    if (badIndex && ++written == 5) i = badIndex;
                    if (wide) raw(out, static_cast<std::uint32_t>(i));
                    else raw(out, static_cast<std::uint16_t>(i));
                }
            }
    }
}

bool write(const std::string& dir, const std::string& name, const Bytes& bytes) {
    std::ofstream f(dir + "/" + name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: collisionmeshseeds <corpusdir>\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::filesystem::create_directories(dir);
    std::vector<std::pair<std::string, Bytes>> seeds;

    Bytes floor = {1, 2};
    gridBuffer(floor, 6, 3, collisionfuzz::kIndexed | collisionfuzz::kColours, 6, 10.f);
    seeds.push_back({"floor16", floor});

    Bytes wide = {2, 4};
    // 70000 needs wide indices, as 16 bits would turn it into 4464, and it lies past the 36
    // vertices of a 5 x 5 grid.
    gridBuffer(wide, 6, 3, collisionfuzz::kIndexed | collisionfuzz::kWideIndices | collisionfuzz::kColours, 5, 3.f, 70000);
    seeds.push_back({"floor32_bad_index", wide});

    Bytes layouts = {3, 1};
    for (std::uint8_t t = 0; t < 6; ++t) gridBuffer(layouts, t, static_cast<std::uint8_t>(2 + t % 3), collisionfuzz::kIndexed, 2, 4.f);
    seeds.push_back({"layouts", layouts});

    // The first byte is the node placement, and these five files differ in that byte alone.
    for (std::uint8_t node = 0; node < 5; ++node) {
        Bytes plain = {node, 0};
        gridBuffer(plain, 6, 4, 0, 3, 2.f);
        seeds.push_back({"plain_node" + std::to_string(node), plain});
    }

    Bytes strip = {0, 2};
    gridBuffer(strip, 6, 3, collisionfuzz::kNotTriangles, 2, 1.f);
    gridBuffer(strip, 7, 3, 0, 2, 1.f); // an unlisted value type (read as float by the writer)
    seeds.push_back({"strip_and_unlisted", strip});

    // Fixed before the loop so that the copies it appends are not cut in turn.
    const size_t whole = seeds.size();
    // Two leading bytes and an 8-byte buffer header mean that the cuts at 3 and 9 end inside the
    // first header. floor16 has 1226 bytes, so its other two copies keep 613 and 1225.
    for (size_t i = 0; i < whole; ++i)
        for (size_t cut : {size_t(3), size_t(9), seeds[i].second.size() / 2, seeds[i].second.size() - 1})
            if (cut < seeds[i].second.size())
                seeds.push_back({seeds[i].first + "_cut" + std::to_string(cut),
                                 Bytes(seeds[i].second.begin(), seeds[i].second.begin() + static_cast<long>(cut))});

    for (const auto& s : seeds)
        if (!write(dir, s.first, s.second)) {
            std::fprintf(stderr, "collisionmeshseeds: cannot write %s/%s\n", dir.c_str(), s.first.c_str());
            return 1;
        }
    return 0;
}
