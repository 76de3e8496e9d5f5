// Writes seed texts for the text entry fuzz target into the folder given last.
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: textseeds <folder>\n");
        return 1;
    }
    const std::string folder = argv[argc - 1];
    // First byte: the request kind; the rest: the typed text.
    const std::string seeds[] = {std::string("\0Player_1", 9), std::string("\1Player 1", 9), std::string("\2me@x.org", 9),
                                 std::string("\0", 1), std::string("\2") + std::string(300, 'a'),
                                 std::string("\0caf\xc3\xa9", 6)};
    int n = 0;
    for (const std::string& s : seeds) {
        std::ofstream out(folder + "/seed" + std::to_string(n++), std::ios::binary);
        out.write(s.data(), static_cast<std::streamsize>(s.size()));
        if (!out) return 1;
    }
    return 0;
}
