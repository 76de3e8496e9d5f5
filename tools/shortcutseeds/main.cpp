// Writes seed shortcut name lists (the collision pieces a shortcut trigger opens) for the script
// manager's fuzz target into the folder given last.
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: shortcutseeds <folder>\n");
        return 1;
    }
    const std::string folder = argv[argc - 1];
    const std::string seeds[] = {
        "CollisionWall_Gate_A;CollisionFloor_Bridge_A",
        "COLLISIONWALL_X;collisionfloor_y;Other_Piece",
        "NoUnderscore",
        ";;_;",
        "CollisionFloor_shortcut_b",
        "_",
        "",
    };
    int n = 0;
    for (const std::string& s : seeds) {
        std::ofstream out(folder + "/seed" + std::to_string(n++), std::ios::binary);
        out.write(s.data(), static_cast<std::streamsize>(s.size()));
        if (!out) return 1;
    }
    return 0;
}
