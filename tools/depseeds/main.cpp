// Writes the seed corpus of the track dependency-list fuzz target: track archives holding a
// "dependancies.txt" (stored and deflated, "\r\n" and "\n" lines, lines of exactly 511 characters
// and longer, no final newline, names without ".tga"), an archive without the member, an empty
// member and a plain text file that is no archive.
// Usage: depseeds <dir>
#include "AttributeSeeds.h"
#include "ContentFolder.h"
#include "ZipBuilder.h"

#include <string>
#include <vector>

namespace {

bool writeSeeds(const std::filesystem::path& dir) {
    std::string error;
    bool ok = true;
    auto archive = [&](const std::string& name, const std::vector<qxtools::ZipMemberEntry>& members) {
        std::string bytes;
        ok = ok && qxtools::buildZip(members, bytes, &error) &&
             qxtools::writeWholeFile((dir / name).string(), bytes, &error);
    };
    const std::string list = "Alps_Quorvex.tga\r\nlowRes_Alps_Quorvex.tga\r\nreadme\r\nsky.PVRTC4.tga\r\n";
    const std::string exact = std::string(507, 'a') + ".tga";
    const std::string longer = std::string(600, 'b') + ".tga\nlast.tga";
    archive("stored.bdae", {{"dependancies.txt", list}, {"scene.bin", "not a scene"}});
    qxtools::ZipMemberEntry deflated{"dependancies.txt", list};
    deflated.deflate = true;
    archive("deflated.bdae", {deflated});
    archive("exact511.bdae", {{"dependancies.txt", exact + "\n" + exact}});
    archive("long.bdae", {{"dependancies.txt", longer}});
    archive("nomember.bdae", {{"other.txt", list}});
    archive("empty.bdae", {{"dependancies.txt", ""}});
    return ok && qxtools::writeTextSeed(list.c_str(), dir / "plain.txt");
}

} // namespace

int main(int argc, char** argv) { return qxtools::runSeedTool(argc, argv, "depseeds", writeSeeds); }
