// Writes the seed corpus of the action fuzz target: every assembled block (actions, initactions,
// clipevent) of the script corpus's cases, one file each, closed by the End action; plus a few
// malformed records the assembler's text cannot express any other way.
// Usage: actionseeds <corpusdir> <outdir>
#include "swf/SwfActions.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

bool opensBlock(const std::string& word) { return word == "actions" || word == "initactions" || word == "clipevent"; }

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: actionseeds <corpusdir> <outdir>\n");
        return 2;
    }
    const fs::path corpus(argv[1]), out(argv[2]);
    fs::create_directories(out);
    bool ok = true;
    int written = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".case") continue;
        std::ifstream in(entry.path());
        std::string line, block;
        bool inBlock = false;
        int index = 0;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string first;
            words >> first;
            if (!inBlock) {
                if (opensBlock(first)) {
                    inBlock = true;
                    block.clear();
                }
                continue;
            }
            if (first != "endactions") {
                block += line + "\n";
                continue;
            }
            inBlock = false;
            std::vector<std::uint8_t> bytes;
            std::string error;
            if (!qxtools::swf::assembleActions(block, &bytes, &error)) {
                std::fprintf(stderr, "actionseeds: %s: %s\n", entry.path().string().c_str(), error.c_str());
                ok = false;
                continue;
            }
            bytes.push_back(0);
            ok &= write(out / (entry.path().stem().string() + "_" + std::to_string(index++) + ".bin"), bytes);
            written++;
        }
    }
    // Records cut short, lengths past the end, a table reference without a table, a With and a
    // function whose blocks claim more than the buffer.
    const std::vector<std::vector<std::uint8_t>> broken = {
        {0x96, 0xFF, 0x00, 0x00, 'a'},
        {0x96, 0x03, 0x00, 0x0A, 0x05, 0x00, 0x26, 0x00},
        {0x96, 0x02, 0x00, 0x07, 0x01},
        {0x94, 0x02, 0x00, 0xFF, 0xFF, 0x26, 0x00},
        {0x9B, 0x07, 0x00, 'f', 0x00, 0x00, 0x00, 0xFF, 0x7F, 0x00, 0x00},
        {0x88, 0x05, 0x00, 0x03, 0x00, 'a', 0x00, 'b'},
        {0x99, 0x02, 0x00, 0x00, 0x80, 0x00},
        {0x3D, 0x3D, 0x52, 0x40, 0x53, 0x42, 0x43, 0x00},
    };
    for (std::size_t i = 0; i < broken.size(); i++)
        ok &= write(out / ("broken_" + std::to_string(i) + ".bin"), broken[i]);
    if (written == 0) {
        std::fprintf(stderr, "actionseeds: no assembled blocks found in %s\n", corpus.string().c_str());
        return 1;
    }
    return ok ? 0 : 1;
}
