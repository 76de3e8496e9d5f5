#include "KVLivePortal/KVLivePathText.h"

#include <cstdio>

namespace kvlive {

namespace {

std::string Encode(const std::string& value, const char* reserved, bool blanksToUnderscore) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (blanksToUnderscore && c == ' ') {
            out.push_back('_');
        } else if (c != '\0' && std::char_traits<char>::find(reserved, std::char_traits<char>::length(reserved), c)) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string PortalPathValue(const std::string& value) { return Encode(value, "/?#%&", true); }

std::string PortalFormValue(const std::string& value) { return Encode(value, "%&+=", false); }

}  // namespace kvlive
