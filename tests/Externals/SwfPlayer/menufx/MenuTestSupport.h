// Helpers of the menu layer's tests: movies written from descriptions into a folder, and the
// assembler text that gives a clip script handlers reporting through fscommand.
#pragma once

#include "support/TestSupport.h"

#include <string>
#include <vector>

namespace menutest {

// Builds the description with the SWF writer into <folder>/<name>.swf and returns the path;
// an empty path (and a test failure) when the description is wrong.
std::string writeMovie(const qxtest::TempDir& folder, const std::string& name, const std::string& description);

// Assembler lines giving the clip at the path each handler; a handler sends the fscommand
// "<path>.<handler>".
std::string reportingHandlers(const std::string& path, const std::vector<std::string>& handlers);

// The log lines that start with the prefix.
std::vector<std::string> linesStarting(const std::vector<std::string>& log, const std::string& prefix);

} // namespace menutest
