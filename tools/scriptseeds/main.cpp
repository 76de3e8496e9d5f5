// Writes seed input scripts for the launcher's script fuzz target into the folder given last;
// with "display-option" first, seeds of the --external-display value instead.
#include <cstdio>
#include <fstream>
#include <string>

// Writes each entry of the chosen table to its own file, numbered from 0 in table order, and ends
// with status 1 at the first write that fails. The folder must already exist, since nothing here
// creates it.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scriptseeds [display-option] <folder>\n");
        return 1;
    }
    const std::string folder = argv[argc - 1];
    // The count test keeps a lone "display-option" as a folder name, because one argument is
    // always the folder.
    if (argc > 2 && std::string(argv[1]) == "display-option") {
        const std::string options[] = {"none", "window", "offscreen", "offscreen:1280x720", "offscreen:1x8192",
                                       "offscreen:0x720", "offscreen:12800x720", "offscreen:x", "offscreen:",
                                       "offscreen:640x480x2", "tv"};
        // The number is the entry's index, so "offscreen:1280x720" lands in option3. Inserting an
        // entry earlier renames those after it.
        int n = 0;
        for (const std::string& s : options) {
            std::ofstream out(folder + "/option" + std::to_string(n++), std::ios::binary);
            out.write(s.data(), static_cast<std::streamsize>(s.size()));
            if (!out) return 1;
        }
        return 0;
    }
    const std::string seeds[] = {
        "0 touch 0 10 20\n1 touch 1 12.5 22 3\n2 touch 2 12 22 3\n",
        "# keys\n0 key 38 1\n4 key 38 0\n5 key 56 1\n6 key 57 1\n",
        "0 tilt 0.1 -0.9 0.2\n1 orient 4\n2 orient 3\n",
        "0 focus lost\n3 focus gained\n9 quit\n",
        "0 waitstate 4 300\n60 touch 0 240 160\n64 touch 2 240 160\n0 waitstate 5 3000\n5 quit\n",
        "0 waitstate 4\n1 waitstate -1 5\n",
        "0 touch 3 1 1\n",
        "0 display connect\n5 display disconnect\n9 display connect\n",
        "2 display plug\n3 display\n",
        "x\n",
        "",
    };
    int n = 0;
    for (const std::string& s : seeds) {
        std::ofstream out(folder + "/seed" + std::to_string(n++), std::ios::binary);
        out.write(s.data(), static_cast<std::streamsize>(s.size()));
        // A stream that could not open is already in a failed state, so this also catches a
        // missing folder, even for the empty script.
        if (!out) return 1;
    }
    return 0;
}
