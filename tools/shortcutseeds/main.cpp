// Writes seed shortcut name lists (the collision pieces a shortcut trigger opens) for the script
// manager's fuzz target: shortcutseeds <corpus dir>
#include "AttributeSeeds.h"

namespace {

const char* const kNames[] = {
    "CollisionWall_Gate_A;CollisionFloor_Bridge_A",
    "COLLISIONWALL_X;collisionfloor_y;Other_Piece",
    "NoUnderscore",
    ";;_;",
    "CollisionFloor_shortcut_b",
    "_",
    "",
};

bool writeSeeds(const std::filesystem::path& dir) { return qxtools::writeTextSeeds(kNames, dir, "names"); }

} // namespace

int main(int argc, char** argv) { return qxtools::runSeedTool(argc, argv, "shortcutseeds", writeSeeds); }
