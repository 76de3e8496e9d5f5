// Menu descriptions over arbitrary bytes: the expander refuses them with a message or expands every
// variant into a description the SWF writer takes whole.
#include "swf/MenuMovieExpander.h"
#include "swf/SwfDescription.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string json(reinterpret_cast<const char*>(data), size);
    std::vector<qxtools::swf::ExpandedMenuMovie> movies;
    std::string error;
    if (!qxtools::swf::expandMenuDescription(json, &movies, &error)) {
        if (error.empty() || !movies.empty()) __builtin_trap();
        return 0;
    }
    if (movies.empty()) __builtin_trap();
    for (const qxtools::swf::ExpandedMenuMovie& movie : movies) {
        qxtools::swf::MovieDescription description;
        std::string parseError;
        if (!qxtools::swf::parseMovieDescription(movie.description, "", &description, &parseError)) __builtin_trap();
        if (description.movie.build(false).empty()) __builtin_trap();
    }
    return 0;
}
