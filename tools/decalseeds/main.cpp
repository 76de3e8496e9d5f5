// Writes the seed corpus of the decal fuzz target: paint parts written by the content tool's
// decal writer (the sample catalogue's set and small sets with flags, negative positions and
// modules past their atlas) and damaged ones (cut short, counts and indices that lie).
// Usage: decalseeds <dir>
#include "ContentFolder.h"
#include "cars/CarPaintWriter.h"
#include "scene/EffectCompiler.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace qxtools;
using namespace qxtools::cars;

namespace {

DecalSetDescription smallSet() {
    DecalSetDescription s;
    s.images = {"a.tga", "b.tga"};
    s.modules = {{0, 0, 0, 16, 8}, {1, 4, 4, 8, 16}, {0, 60, 60, 16, 16}, {1, 0, 0, 64, 64}};
    s.frames = {{{0, 0, 0, 0}, {0, -10, 5, 4}, {1, 30, -2, 3}, {2, 8, 8, 0}, {3, 0, 0, 1}},
                {{1, 0, 0, 0}},
                {{3, 0, 0, 0}, {3, 40, 40, 7}, {0, 63, 63, 2}}};
    return s;
}

bool put(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
    std::string error;
    if (writeWholeFile((dir / name).string(), bytes, &error)) return true;
    std::fprintf(stderr, "decalseeds: %s\n", error.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: decalseeds <dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[argc - 1];
    std::filesystem::create_directories(dir);
    const std::string small = buildDecalData(smallSet());
    bool ok = put(dir, "small", small);
    // The sample catalogue's decal set, when the source folder is given first.
    if (argc > 2) {
        Json::Value cars;
        std::string error;
        DecalSetDescription sample;
        if (!scene::readJsonFile(argv[1], cars, &error) || !readDecalSet(cars["decals"], sample, &error)) {
            std::fprintf(stderr, "decalseeds: %s\n", error.c_str());
            return 1;
        }
        ok = put(dir, "sample", buildDecalData(sample)) && ok;
    }
    // Cut short at a few places, a name length past the end, counts that lie.
    for (size_t n : {size_t(3), size_t(10), small.size() / 2, small.size() - 5}) ok = put(dir, "cut" + std::to_string(n), small.substr(0, n)) && ok;
    std::string longName = small;
    longName[6] = '\x7F';
    longName[7] = '\x7F';
    ok = put(dir, "long_name", longName) && ok;
    std::string lying = small;
    // The frame table's first record: 200 placements from index 0.
    const size_t frames = small.size() - 3 * 4 - 3 * 4;
    lying[frames] = static_cast<char>(200);
    ok = put(dir, "frame_past_placements", lying) && ok;
    DecalSetDescription badModule = smallSet();
    badModule.frames[0].push_back({9, 0, 0, 0});
    badModule.modules.push_back({5, 0, 0, 4, 4});
    badModule.frames[1].push_back({4, 1, 1, 0});
    ok = put(dir, "bad_indices", buildDecalData(badModule)) && ok;
    return ok ? 0 : 1;
}
