// ActionScript 2 assembler and disassembler for the SWF writer: action records from text, one action
// per line by its SWF name (format in docs/swf-writer.md), and text back from action bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxtools::swf {

// Assembles the lines into action records (no End action is added). False with a message naming
// the line on error.
bool assembleActions(const std::string& text, std::vector<std::uint8_t>* out, std::string* error);

// Text that assembles back to the same bytes: known actions by name, nested function and With
// blocks, labels for branch targets; anything it cannot name exactly as `bytes` lines.
std::string disassembleActions(const std::vector<std::uint8_t>& bytes);

// The SWF name of an action code, or null.
const char* actionName(int code);

} // namespace qxtools::swf
