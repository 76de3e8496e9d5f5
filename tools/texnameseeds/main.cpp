// Writes the seed corpus of the texture-name fuzz target: the resolver's file-name cases (markers,
// PVRTC names, car bodies, reflections) under several switch bytes.
// Usage: texnameseeds <dir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

// Writes one file for every pairing of a name and a switch byte: the byte first, then the name
// without its terminator. The files are numbered in loop order, 14 names by 9 bytes giving seed0
// to seed125, so a name added in the middle renumbers those after it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: texnameseeds <dir>\n");
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    std::error_code error;
    // The error code only keeps this from throwing; a folder that could not be made shows up at
    // the first write.
    std::filesystem::create_directories(dir, error);
    const char* const names[] = {"road_NOMIPMAP_01.tga", "NOMIPMAP_road.tga", "NOMIPMAP_a_nomipmap_b.tga",
                                 "roadNOMIPMAP", "roadNOMIPMAPx", "wall_pvrtc4.tga", "a_PVRTC4_pvrtc4.tga",
                                 "Car01_Body.tga", "_Body.tga", "Car_Body_Reflection_PVRTC4.tga",
                                 "Car_Body_Reflection.png", "Mesh.tga", "", "x"};
    const unsigned char switches[] = {0x00, 0x01, 0x03, 0x0B, 0x04, 0x08, 0x13, 0x21, 0x2F};
    int written = 0;
    for (const char* name : names)
        for (unsigned char s : switches) {
            // The count constructor keeps the switch byte 0x00, and an empty name leaves a
            // one-byte file.
            const std::string bytes = std::string(1, static_cast<char>(s)) + name;
            std::ofstream out(dir / ("seed" + std::to_string(written++)), std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "texnameseeds: cannot write into %s\n", argv[1]);
                return 1;
            }
        }
    return 0;
}
