// Fuzz target: a movie description (the SWF writer's text form) parsed and, when taken, built into
// a file. Any text is taken or refused with a line and a reason, at a bounded cost: nesting,
// coordinates, rates, ids and counts past what the file holds are refused, never cut to fit.
#include "swf/SwfDescription.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    qxtools::swf::MovieDescription description;
    std::string error;
    // A folder that holds nothing: image and sound files named by the text are never found.
    if (!qxtools::swf::parseMovieDescription(text, "/nonexistent-fuzz-folder", &description, &error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (description.movie.build(false).size() < 8) __builtin_trap();
    return 0;
}
