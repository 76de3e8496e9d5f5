/*
 * Turns each ".case" file of the corpus directory into a test of its own. A case is parsed into
 * header settings and expected outputs, its movie description is built into a temporary file, and
 * the player runs that file without a display. The trace, errors, fscommands and dump of the run
 * are then compared with the case. A case marked open is expected to differ, so it fails once it
 * starts to match.
 */
#include "swfplayer/headless_run.h"

#include "swf/SwfDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

// Everything below stays inside this file when unity builds join test files.
namespace script_corpus_test {

namespace fs = std::filesystem;

// One case of the corpus (format in tests/Externals/SwfPlayer/corpus/README.md).
struct CorpusCase {
    std::string name;
    int frames = 1;
    int budget = 0;
    bool open = false;
    std::string movie;
    std::string trace;
    std::vector<std::string> errors;
    // Tells a missing section from an empty one: without the section the output is not compared,
    // while an empty section demands empty output. The trace has no such flag and is always
    // compared.
    bool hasFscommands = false;
    std::string fscommands;
    bool hasDump = false;
    std::string dump;
    std::string problem; // a malformed case file
};

CorpusCase readCase(const fs::path& path) {
    CorpusCase c;
    c.name = path.stem().string();
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        // A line starting with "--- " opens a section wherever it stands, so section content
        // cannot contain such a line. The rest of the line must be the exact section name.
        if (line.rfind("--- ", 0) == 0) {
            section = line.substr(4);
            if (section == "dump") c.hasDump = true;
            if (section == "fscommands") c.hasFscommands = true;
            if (section != "movie" && section != "trace" && section != "errors" && section != "dump" &&
                section != "fscommands")
                c.problem = "unknown section " + section;
            continue;
        }
        if (section.empty()) {
            std::istringstream words(line);
            std::string key;
            // Blank lines and "#" comments are skipped only in the header; inside the movie,
            // trace, dump and fscommands sections they are content.
            if (!(words >> key) || key[0] == '#') continue;
            if (key == "frames") {
                words >> c.frames;
            } else if (key == "budget") {
                words >> c.budget;
            } else if (key == "mark") {
                std::string kind;
                words >> kind;
                // The form with a colon lets a reason follow on the same line; it is not read.
                if (kind == "open" || kind == "open:") c.open = true;
                else if (kind != "deliberate" && kind != "deliberate:") c.problem = "unknown mark " + kind;
            } else {
                c.problem = "unknown header word " + key;
            }
        } else if (section == "movie") {
            c.movie += line + "\n";
        } else if (section == "trace") {
            c.trace += line + "\n";
        } else if (section == "errors") {
            // Blank lines are left out, since an empty expectation would match anywhere.
            if (!line.empty()) c.errors.push_back(line);
        } else if (section == "dump") {
            c.dump += line + "\n";
        } else if (section == "fscommands") {
            c.fscommands += line + "\n";
        }
    }
    return c;
}

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(QX_SCRIPT_CORPUS_DIR))
        if (entry.path().extension() == ".case") names.push_back(entry.path().stem().string());
    // Directory order is unspecified; sorting keeps the test order stable.
    std::sort(names.begin(), names.end());
    return names;
}

// The differences between what the case expects and what the run gave; empty when it matches.
std::string compare(const CorpusCase& c, const swfplayer::headless_output& out) {
    std::string diff;
    if (!out.loaded) return "the movie did not load\n";
    if (out.trace != c.trace) diff += "trace differs:\n--- expected\n" + c.trace + "--- actual\n" + out.trace;
    // Errors are matched in order, with other lines allowed in between. The search goes on behind
    // the last match, so a line expected twice must occur twice.
    std::size_t from = 0;
    for (const std::string& e : c.errors) {
        std::size_t at = out.errors.find(e + "\n", from);
        // A match that ends its line is preferred; otherwise the expected text may be just a part
        // of a line.
        if (at == std::string::npos) at = out.errors.find(e, from);
        if (at == std::string::npos) {
            diff += "error line missing (in order): " + e + "\n--- error log\n" + out.errors;
            break;
        }
        from = at + e.size();
    }
    if (c.hasFscommands && out.fscommands != c.fscommands)
        diff += "fscommands differ:\n--- expected\n" + c.fscommands + "--- actual\n" + out.fscommands;
    if (c.hasDump && out.dump != c.dump) diff += "dump differs:\n--- expected\n" + c.dump + "--- actual\n" + out.dump;
    return diff;
}

class ScriptCorpus : public testing::TestWithParam<std::string> {};

TEST_P(ScriptCorpus, PlaysAsExpected) {
    const fs::path path = fs::path(QX_SCRIPT_CORPUS_DIR) / (GetParam() + ".case");
    CorpusCase c = readCase(path);
    ASSERT_TRUE(c.problem.empty()) << path << ": " << c.problem;

    qxtools::swf::MovieDescription d;
    std::string error;
    ASSERT_TRUE(qxtools::swf::parseMovieDescription(c.movie, path.parent_path().string(), &d, &error))
        << path << ": " << error;
    // The process id and the case name keep tests that run in parallel from sharing a file.
    const fs::path movie = fs::temp_directory_path() / ("corpus-" + std::to_string(::getpid()) + "-" + c.name + ".swf");
    {
        // The inner block closes the stream, so the bytes are on file before the player opens it.
        std::vector<std::uint8_t> bytes = d.movie.build(d.compressed);
        std::ofstream f(movie, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    swfplayer::headless_options options;
    options.frames = c.frames;
    options.dump_every = c.hasDump ? 0 : -1;
    options.action_budget = c.budget;
    swfplayer::headless_output out = swfplayer::run_movie_headless(movie.string().c_str(), options);
    // Removed before the comparison, so a failing case leaves no file behind.
    fs::remove(movie);

    const std::string diff = compare(c, out);
    // Any difference satisfies an open case, including a movie that does not load.
    if (c.open)
        EXPECT_FALSE(diff.empty()) << c.name << " is marked open but now passes: remove the mark";
    else
        EXPECT_TRUE(diff.empty()) << c.name << ":\n" << diff;
}

// The file stem becomes the test name, and GoogleTest accepts only letters, digits and underscores
// there, so case files must be named accordingly.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptCorpus, testing::ValuesIn(caseNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace script_corpus_test
