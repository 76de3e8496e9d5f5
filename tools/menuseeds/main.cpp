// Writes seed inputs for the menu description fuzz target into the folder given last:
//   menuseeds <description.json>... <folder>
// The descriptions as they are, each cut at every 97th byte, and descriptions made to be refused:
// wrong kinds, unknown keys, names that are not names, clips nested past the limit, and not JSON.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binary mode keeps the bytes as given. A file that cannot be opened, as when the folder does not
// exist, gives false; an empty seed counts as written.
bool write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// Puts depth clips one inside another, named c0, c1 and so on, and closes them all, so the text is
// well-formed JSON at any depth. A clip adds two bracket levels, its object and its children list:
// depth 33 makes 68 with the movie's own pair.
std::string nested(int depth) {
    std::string text = R"({"movie": "deep", "children": [)";
    for (int i = 0; i < depth; ++i) text += R"({"clip": "c)" + std::to_string(i) + R"(", "children": [)";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text + "]}";
}

} // namespace

int main(int argc, char** argv) {
    // A folder alone is enough: the loop over descriptions is then empty and just the built-in
    // seeds are written.
    if (argc < 2) {
        std::fprintf(stderr, "usage: menuseeds <description.json>... <folder>\n");
        return 2;
    }
    const std::string folder = argv[argc - 1];
    int n = 0;
    // One counter serves the whole run, so names do not clash, and a seed's number depends on how
    // many came before it.
    auto seed = [&](const std::string& bytes) { return write(folder + "/seed" + std::to_string(n++) + ".json", bytes); };
    for (int i = 1; i < argc - 1; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string bytes = text.str();
        // A file that cannot be read and an empty one look the same here, since both leave bytes
        // empty.
        if (bytes.empty() || !seed(bytes)) {
            std::fprintf(stderr, "menuseeds: cannot use %s\n", argv[i]);
            return 1;
        }
        // Stops short of the full length because the whole text is already a seed: 300 bytes are
        // cut at 97, 194 and 291.
        for (std::size_t cut = 97; cut < bytes.size(); cut += 97) seed(bytes.substr(0, cut));
    }
    // The last four are a movie that is a number, a bare array, a text that breaks off and an
    // empty one, which becomes a file of zero bytes.
    const char* refused[] = {
        R"({"movie": "m", "children": [{"button": "next", "x": 1}]})",
        R"({"movie": "m", "children": [{"clip": "a"}, {"clip": "a"}]})",
        R"({"movie": "m", "children": [{"clip": "a b"}]})",
        R"({"movie": "m", "children": [{"clip": "a", "colour": "ff0000"}]})",
        R"({"movie": "m", "children": [{"clip": "a", "color": "red"}]})",
        R"({"movie": "m", "methods": [{"name": "f", "args": 17}]})",
        R"({"movie": "m", "methods": [{"name": "f"}, {"name": "f"}]})",
        R"({"movie": "m", "variants": [{"suffix": "../x"}]})",
        R"({"movie": "m", "variants": []})",
        R"({"movie": "../m"})",
        R"({"movie": "m", "children": [{"text": "t", "var": "a.b"}]})",
        R"({"movie": "m", "children": [{"button": "btn_x", "release": {}}]})",
        R"({"movie": "m", "children": [{"button": "btn_x", "release": {"native": "f", "args": [{}]}}]})",
        R"({"movie": "m", "children": [{"text": "t", "value": "quote \" hash # percent % <b>"}]})",
        R"({"movie": "m", "gameData": 5, "controller": "yes"})",
        R"({"movie": "m", "children": [{"pad": "p", "drag": {"event": "e", "mode": "spin", "x": "a", "y": "b"}}]})",
        R"({"movie": "m", "children": [{"pad": "p", "drag": {"event": "e", "mode": "stick", "x": 1, "y": "b"}}]})",
        R"({"movie": "m", "children": [{"pad": "p", "w": 0, "h": 0, "drag": {"event": "e", "mode": "stick", "x": "a", "y": "b"}}]})",
        R"({"movie": "m", "onLoad": [{"native": "f", "args": [{"newArray": "a"}, {"object": "b"}, {"member": "b.c"}]}]})",
        R"({"movie": "m", "onLoad": [{"native": "f", "args": [{"member": "."}], "trace": true}]})",
        R"({"movie": "m", "onLoad": {"native": "f"}})",
        R"({"movie": "m", "children": [{"button": "btn_x", "release": {"natives": [{"native": "f", "keep": 3}]}}]})",
        R"({"movie": 1})",
        R"([1, 2, 3])",
        "{\"movie\": \"m\", \"children\": [",
        "",
    };
    for (const char* text : refused) seed(text);
    // Depths 32 and 33 differ by a single clip; 2000 makes about 4000 bracket levels.
    seed(nested(32));
    seed(nested(33));
    seed(nested(2000));
    // Brackets nested past the reader's limit, closed and left open.
    seed(std::string(20000, '[') + std::string(20000, ']'));
    seed(std::string(1005, '['));
    return 0;
}
