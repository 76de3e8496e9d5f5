// Folder and file helpers of the content tool.
#pragma once

#include <string>
#include <vector>

namespace qxtools {

// Every regular file below dir, as relative names with '/' separators, sorted byte-wise.
bool listFolderFiles(const std::string& dir, std::vector<std::string>& relativeNames, std::string* error);
bool readWholeFile(const std::string& path, std::string& bytes, std::string* error);
// Creates the parent folders as needed.
bool writeWholeFile(const std::string& path, const std::string& bytes, std::string* error);

} // namespace qxtools
