// The project's menu movies from short JSON descriptions (docs/menu-movies.md): each description is
// expanded into one swfmake description per stage variant, with the movie's scripts assembled
// from what it declares (recorded methods, buttons, the per-frame game data).
#pragma once

#include <string>
#include <vector>

namespace qxtools::swf {

struct MenuCaptionSource;

struct ExpandedMenuMovie {
    // The movie's file name without ".swf" (the description's name and the variant's suffix).
    std::string name;
    // swfmake's description text.
    std::string description;
};

// False with a message naming the place of the fault; nothing is returned then. With captions, each
// caption is sized so that the longest of its nine texts fits its box (a caption that fits at no
// size is refused); without, captions keep their size.
bool expandMenuDescription(const std::string& json, std::vector<ExpandedMenuMovie>* out, std::string* error,
                           const MenuCaptionSource* captions = nullptr);
// Reads the file and writes <outDir>/<name>.txt for each variant.
bool writeMenuDescriptions(const std::string& jsonPath, const std::string& outDir, std::vector<std::string>* written,
                           std::string* error, const MenuCaptionSource* captions = nullptr);

} // namespace qxtools::swf
