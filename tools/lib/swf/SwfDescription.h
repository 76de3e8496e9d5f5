// Text description of a sample movie (format in docs/swf-writer.md), turned into a Movie.
#pragma once

#include "swf/SwfMovie.h"

#include <string>

namespace qxtools::swf {

struct MovieDescription {
    Movie movie;
    bool compressed = false;
};

// baseDir resolves the files named by "image" lines. False with a message naming the line on error.
bool parseMovieDescription(const std::string& text, const std::string& baseDir, MovieDescription* out,
                           std::string* error);

} // namespace qxtools::swf
