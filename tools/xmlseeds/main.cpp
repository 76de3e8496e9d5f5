// Writes a few XML documents in every encoding the engine's reader takes:
// xmlseeds <corpus dir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Crosses four short documents, some broken, with six byte forms and writes the 24 results as
// separate files such as doc0_ascii.xml. main copies a document's bytes as they are or behind a
// UTF-8 mark, and leaves the UTF-16 and UTF-32 forms to encode. One byte stands for one character,
// which holds only while the documents stay pure ASCII.
const char* const kDocuments[] = {
    "<?xml version=\"1.0\"?>\r\n<attributes>\r\n\t<int name=\"n\" value=\"3\" />\r\n"
    "\t<float name=\"f\" value=\"-1.5e2\" />\r\n\t<group name=\"g\">\r\n\t\t<string name=\"s\" value=\"a&amp;b&lt;c\" />\r\n"
    "\t</group>\r\n</attributes>\r\n",
    "<!DOCTYPE x><!-- comment <nested> --><r a='1' b=\"2\"><![CDATA[raw <text>]]>text &quot;q&quot;</r>",
    "<a b><c d=\"1\"/></a><e f/><g h=\"unclosed",
    "<x>   </x><y> </y>&#65;<z/>trailing",
};

// UTF-16 or UTF-32 with a byte-order mark; the document's bytes are its characters.
std::string encode(const std::string& text, int unitBytes, bool bigEndian) {
    std::string out;
    // Takes the bytes of one unit from either end: 'A' (0x41) in four bytes is 41 00 00 00
    // little-endian and 00 00 00 41 big-endian.
    auto put = [&](unsigned c) {
        for (int i = 0; i < unitBytes; ++i) {
            const int shift = bigEndian ? 8 * (unitBytes - 1 - i) : 8 * i;
            out.push_back(static_cast<char>((c >> shift) & 0xFF));
        }
    };
    put(0xFEFF);
    for (unsigned char c : text) put(c);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xmlseeds <corpus dir>\n");
        return 1;
    }
    const std::filesystem::path dir = argv[argc - 1];
    // A failure here raises no exception; the first file that then cannot be opened ends the run
    // with 1.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);

    // unitBytes also selects the path: 1 copies plain bytes, 0 adds the UTF-8 mark, 2 and 4 go
    // through encode.
    struct Form {
        const char* name;
        int unitBytes;
        bool bigEndian;
    };
    const Form forms[] = {{"ascii", 1, false}, {"utf8bom", 0, false}, {"utf16le", 2, false},
                          {"utf16be", 2, true}, {"utf32le", 4, false}, {"utf32be", 4, true}};

    int index = 0;
    for (const char* doc : kDocuments) {
        for (const Form& f : forms) {
            std::string bytes;
            if (f.unitBytes == 1)
                bytes = doc;
            else if (f.unitBytes == 0)
                bytes = std::string("\xEF\xBB\xBF") + doc;
            else
                bytes = encode(doc, f.unitBytes, f.bigEndian);
            const std::filesystem::path file = dir / ("doc" + std::to_string(index) + "_" + f.name + ".xml");
            std::ofstream out(file, std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "xmlseeds: cannot write %s\n", file.string().c_str());
                return 1;
            }
        }
        ++index;
    }
    return 0;
}
