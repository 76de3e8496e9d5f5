/*
 * Writes test movies to disk, generates ActionScript assembler text whose handlers report through
 * fscommand, and filters the resulting log, so a test can build, run and check a movie.
 */
#include "Externals/SwfPlayer/menufx/MenuTestSupport.h"

#include "swf/SwfDescription.h"

#include <gtest/gtest.h>

namespace menutest {

std::string writeMovie(const qxtest::TempDir& folder, const std::string& name, const std::string& description) {
    qxtools::swf::MovieDescription d;
    std::string error;
    if (!qxtools::swf::parseMovieDescription(description, "", &d, &error)) {
        ADD_FAILURE() << name << ": " << error;
        return "";
    }
    const std::vector<std::uint8_t> bytes = d.movie.build(false);
    const std::string path = folder.file(name + ".swf");
    qxtest::writeFileBytes(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

std::string reportingHandlers(const std::string& path, const std::vector<std::string>& handlers) {
    std::string text;
    for (const std::string& handler : handlers) {
        // For path "a" and handler "b" the pushed object, name and function are joined by
        // SetMember, and the function sends "FSCommand:a.b".
        text += "Push \"" + path + "\"\nGetVariable\nPush \"" + handler + "\"\n";
        text += "DefineFunction \"\" () {\nGetURL \"FSCommand:" + path + "." + handler + "\" \"\"\n}\nSetMember\n";
    }
    return text;
}

std::vector<std::string> linesStarting(const std::vector<std::string>& log, const std::string& prefix) {
    std::vector<std::string> out;
    // A line shorter than the prefix never matches; an empty prefix keeps every line.
    for (const std::string& line : log)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

} // namespace menutest
