// swfmake: builds SWF movies with the project's SWF writer.
//   swfmake build <description.txt> <out.swf> [--compress]
//   swfmake samples <dir>     writes the built-in sample movies, plain and compressed
//   swfmake seeds <corpusdir> writes the seed corpus of the SWF loader fuzz target
//   swfmake shapeseeds <corpusdir> writes the seed corpus of the shape-record fuzz target
//   swfmake fntseeds <corpusdir> writes the seed corpus of the bitmap-font fuzz target
//   swfmake descseeds <corpusdir> writes the seed corpus of the movie-description fuzz target
//   swfmake htmlseeds <corpusdir> writes the seed corpus of the HTML text fuzz target
//   swfmake abcseeds <corpusdir> writes the seed corpus of the ActionScript 3 block fuzz target
#include "swf/SwfAbc.h"
#include "swf/SwfDescription.h"
#include "swf/SwfFonts.h"
#include "swf/SwfSamples.h"
#include "swf/SwfShapeSamples.h"
#include "swf/SwfTextFields.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qxtools::swf::MovieDescription;

// Gives status 2 for a command line that fits no command, apart from the 1 used when a command
// fails.
int usage() {
    std::fprintf(stderr,
                 "usage: swfmake build <description.txt> <out.swf> [--compress]\n"
                 "       swfmake samples <dir>\n"
                 "       swfmake seeds <corpusdir>\n"
                 "       swfmake shapeseeds <corpusdir>\n"
                 "       swfmake fntseeds <corpusdir>\n"
                 "       swfmake descseeds <corpusdir>\n"
                 "       swfmake htmlseeds <corpusdir>\n"
                 "       swfmake abcseeds <corpusdir>\n");
    return 2;
}

// Replaces an existing file and prints the reason for a failure here, so callers add no message of
// their own.
bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "swfmake: can't write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// Reads the whole description, parses it and writes the movie. A parse error ends with status 1
// before the output file is opened, so an earlier output stays untouched.
int build(const std::string& input, const std::string& output, bool forceCompress) {
    std::ifstream in(input);
    if (!in) {
        std::fprintf(stderr, "swfmake: can't read %s\n", input.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    MovieDescription d;
    std::string error;
    // The description's own folder goes to the parser as the base: "movies/a.txt" gives "movies",
    // while a bare "a.txt" gives an empty string.
    std::string base = std::filesystem::path(input).parent_path().string();
    if (!qxtools::swf::parseMovieDescription(text.str(), base, &d, &error)) {
        std::fprintf(stderr, "swfmake: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    // Either the description or the flag can turn compression on; the flag cannot turn it off.
    return writeFile(output, d.movie.build(d.compressed || forceCompress)) ? 0 : 1;
}

// The built-in texts have no folder of their own, so they are parsed with an empty base. The first
// failure ends the run and leaves the files written so far.
int samples(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    for (const auto& [name, text] : qxtools::swf::sampleDescriptions()) {
        MovieDescription d;
        std::string error;
        if (!qxtools::swf::parseMovieDescription(text, "", &d, &error)) {
            std::fprintf(stderr, "swfmake: sample %s: %s\n", name.c_str(), error.c_str());
            return 1;
        }
        // Both files come from the same parsed movie and differ only in the compression argument.
        if (!writeFile(dir / (name + ".swf"), d.movie.build(false)) ||
            !writeFile(dir / (name + "_compressed.swf"), d.movie.build(true)))
            return 1;
    }
    return 0;
}

int seeds(const std::filesystem::path& dir, bool shapes) {
    std::filesystem::create_directories(dir);
    // Both generators must return types that ?: can bring together. The loop keeps the returned
    // list alive, although no variable holds it.
    for (const auto& [name, bytes] : shapes ? qxtools::swf::shapeRecordSeeds() : qxtools::swf::fuzzSeeds())
        if (!writeFile(dir / name, bytes)) return 1;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Covers every command, so an exception such as the one create_directories throws on failure
    // becomes a message and status 1 instead of ending the program abruptly.
    try {
        // --compress counts only directly after the output path; another word there is ignored and
        // the movie is built as described.
        if (args.size() >= 3 && args[0] == "build") return build(args[1], args[2], args.size() > 3 && args[3] == "--compress");
        if (args.size() == 2 && args[0] == "samples") return samples(args[1]);
        if (args.size() == 2 && args[0] == "seeds") return seeds(args[1], false);
        if (args.size() == 2 && args[0] == "shapeseeds") return seeds(args[1], true);
        if (args.size() == 2 && args[0] == "fntseeds") {
            std::filesystem::create_directories(args[1]);
            for (const auto& [name, bytes] : qxtools::swf::bitmapFontSeeds())
                if (!writeFile(std::filesystem::path(args[1]) / name, bytes)) return 1;
            return 0;
        }
        if (args.size() == 2 && args[0] == "descseeds") {
            std::filesystem::create_directories(args[1]);
            // A copy of the samples to which the odd cases are added. Nothing is parsed here, so
            // texts the parser refuses can be seeds too.
            std::vector<std::pair<std::string, std::string>> texts = qxtools::swf::sampleDescriptions();
            std::string nested = "movie\n";
            // No endsprite is written in this loop, so each sprite opens inside the one before,
            // 16000 levels deep. Ids run from 1 to 16000; the modulus would matter only from 60000
            // rounds on, where it starts again at 1.
            for (int i = 0; i < 16000; i++) nested += "sprite id=" + std::to_string(i % 60000 + 1) + "\nframe\n";
            // Must run as often as the loop above, or the sprites would not balance and the last
            // frame would not belong to the movie.
            for (int i = 0; i < 16000; i++) nested += "endsprite\n";
            texts.push_back({"nested_sprites", nested + "frame\n"});
            // 4e9 is above the signed 32-bit maximum of 2147483647 but still fits an unsigned one.
            texts.push_back({"huge_width", "movie width=4e9 height=320 rate=30\nframe\n"});
            // 1e300 fits a double but is far beyond the range of a float.
            texts.push_back({"huge_rate", "movie rate=1e300\nframe\n"});
            // Becomes a file of zero bytes.
            texts.push_back({"empty", ""});
            // No header line: refused at its first line.
            texts.push_back({"no_movie_line", "# a comment first\nbackground 102030\nshape id=1 w=10 h=10\nframe\n"});
            // The header line is present here, but only after a frame line.
            texts.push_back({"movie_line_second", "frame\nmovie version=8 width=480 height=320 rate=30\n"});
            // The .txt ending is added here, so names in the list go without it. The text is
            // copied into a byte vector because writeFile takes bytes.
            for (const auto& [name, text] : texts)
                if (!writeFile(std::filesystem::path(args[1]) / (name + ".txt"), std::vector<std::uint8_t>(text.begin(), text.end())))
                    return 1;
            return 0;
        }
        if (args.size() == 2 && args[0] == "htmlseeds") {
            std::filesystem::create_directories(args[1]);
            // The generator's names are used as file names unchanged, so they must bring their own
            // ending if they need one.
            for (const auto& [name, bytes] : qxtools::swf::htmlMarkupSeeds())
                if (!writeFile(std::filesystem::path(args[1]) / name, bytes)) return 1;
            return 0;
        }
        if (args.size() == 2 && args[0] == "abcseeds") {
            std::filesystem::create_directories(args[1]);
            for (const auto& [name, bytes] : qxtools::swf::abcSeeds())
                if (!writeFile(std::filesystem::path(args[1]) / name, bytes)) return 1;
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "swfmake: %s\n", e.what());
        return 1;
    }
    // Also reached by a known command with the wrong number of arguments, such as "samples"
    // without a folder.
    return usage();
}
