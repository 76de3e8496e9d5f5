// Text-field material for the fuzz corpora: HTML markup for the text-field layout target, and
// movies with DefineEditText records for the movie loader's corpus.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qxtools::swf {

// Markup files; the first byte of each picks the field's options (fuzz/html_text.cpp).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> htmlMarkupSeeds();
// Movies with text fields of every flag, bound variables and HTML text, placed on the stage.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> editTextSeeds();

} // namespace qxtools::swf
