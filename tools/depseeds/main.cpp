// Writes the seed corpus of the track dependency-list fuzz target: track archives holding a
// "dependancies.txt" (stored and deflated, "\r\n" and "\n" lines, lines of exactly 511 characters
// and longer, no final newline, names without ".tga"), an archive without the member, an empty
// member and a plain text file that is no archive.
// Usage: depseeds <dir>
#include "ContentFolder.h"
#include "ZipBuilder.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace qxtools;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: depseeds <dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    std::string error;
    bool ok = true;
    auto put = [&](const std::string& name, const std::string& bytes) {
        ok &= writeWholeFile((dir / name).string(), bytes, &error);
    };
    auto archive = [&](const std::string& name, const std::vector<ZipMemberEntry>& members) {
        std::string bytes;
        if (!buildZip(members, bytes, &error)) {
            ok = false;
            return;
        }
        put(name, bytes);
    };
    const std::string list = "Alps_Quorvex.tga\r\nlowRes_Alps_Quorvex.tga\r\nreadme\r\nsky.PVRTC4.tga\r\n";
    const std::string exact = std::string(507, 'a') + ".tga";
    const std::string longer = std::string(600, 'b') + ".tga\nlast.tga";
    archive("stored.bdae", {{"dependancies.txt", list}, {"scene.bin", "not a scene"}});
    ZipMemberEntry deflated{"dependancies.txt", list};
    deflated.deflate = true;
    archive("deflated.bdae", {deflated});
    archive("exact511.bdae", {{"dependancies.txt", exact + "\n" + exact}});
    archive("long.bdae", {{"dependancies.txt", longer}});
    archive("nomember.bdae", {{"other.txt", list}});
    archive("empty.bdae", {{"dependancies.txt", ""}});
    put("plain.txt", list);
    if (!ok) {
        std::fprintf(stderr, "depseeds: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
