// Writes seed inputs for the save file fuzz target into the folder given: a file of every version
// 28 to 39 from the field tables, and damaged copies (empty, cut inside every part, a trailing
// byte, foreign versions, counts negative, past the size and off by one).
#include "ProfileSaveWriter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: profileseeds <folder>\n");
        return 2;
    }
    using namespace savefixture;
    std::vector<std::vector<uint8_t>> seeds;
    for (int32_t version = 28; version <= 39; ++version)
        seeds.push_back(writeFile(version, sampleFields(version % 2 ? "1.0.0" : "0.9"), sampleArrays()));
    const std::vector<uint8_t> good = seeds.back();
    seeds.push_back({});
    for (std::size_t cut : {std::size_t(3), std::size_t(40), std::size_t(747), std::size_t(800), good.size() - 200,
                            good.size() - 1})
        seeds.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    seeds.push_back(trailing);
    const std::pair<std::size_t, int32_t> patches[] = {{0, 27}, {0, 40}, {0, -1}, {0, 0x27000000}, {8, -1},
                                                       {12, 0x7FFFFFFF}, {4, 3}, {28, 0}};
    for (const auto& [offset, value] : patches) {
        std::vector<uint8_t> patched = good;
        std::memcpy(patched.data() + offset, &value, 4);
        seeds.push_back(patched);
    }
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(argv[1]) + "/seed_save_" + std::to_string(i) + ".bin";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
        if (!out) {
            std::fprintf(stderr, "profileseeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
