#include "Online/XPlayerConfigFile.h"

#include "Online/XPlayerUtils.h"

#include <cstdio>

namespace {

std::string_view TrimLeft(std::string_view text) {
    size_t start = text.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

}  // namespace

XPlayerConfigLines XPlayerParseConfigText(std::string_view text) {
    XPlayerConfigLines lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) break;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            XPlayerDebugPrint("[XPlayerConfig] line without ':' skipped\n");
            continue;
        }
        std::string_view key = TrimLeft(line.substr(0, colon));
        std::string_view value = TrimLeft(line.substr(colon + 1));
        if (key.size() > kXPlayerConfigMaxKey || value.size() > kXPlayerConfigMaxValue) {
            XPlayerDebugPrint("[XPlayerConfig] line with a key over 31 or a value over 255 characters refused\n");
            continue;
        }
        lines.emplace_back(std::string(key), std::string(value));
    }
    return lines;
}

bool XPlayerReadConfigFile(const std::string& path, XPlayerConfigLines& lines) {
    lines.clear();
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return false;
    std::string text;
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
    std::fclose(file);
    lines = XPlayerParseConfigText(text);
    return true;
}

std::string XPlayerOnlineConstantsPath() {
    char path[1024];
    XPlayerMakeSavePath(path, sizeof path, "oconf.bar");
    return path;
}
