#include "Online/XPlayerConfig.h"

namespace {

std::map<std::string, std::string, std::less<>>& Entries() {
    static std::map<std::string, std::string, std::less<>> entries;
    return entries;
}

}  // namespace

std::string XPlayerConfigGetValue(std::string_view key) {
    auto it = Entries().find(key);
    return it == Entries().end() ? std::string() : it->second;
}

bool XPlayerConfigHas(std::string_view key) { return Entries().find(key) != Entries().end(); }

bool XPlayerConfigInsert(std::string_view key, std::string_view value) {
    return Entries().emplace(std::string(key), std::string(value)).second;
}

void XPlayerConfigClear() { Entries().clear(); }

const std::map<std::string, std::string, std::less<>>& XPlayerConfigEntries() { return Entries(); }
