/*
 * Keeps one number, the online game id, in a variable private to this code. LoadOnlineGameId
 * resets it, reads the text, and passes it through ParseOnlineConstants, FindOnlineConstant and
 * ReadDecimal in turn before storing the result. OnlineGameId only hands back the stored number,
 * so it gives -1 before a load, and nothing here locks it against use from several threads.
 */
#include "services/promo/OnlineConstants.h"

#include "platform/device/SystemInfo.h"

#include "os.h"

#include <cctype>
#include <climits>
#include <fstream>
#include <sstream>

namespace promo {

namespace {

int s_onlineGameId = -1;

void SetOnlineGameIdForLoad(int id) { s_onlineGameId = id; }

std::string withoutLeadingSpaces(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    return text.substr(i);
}

} // namespace

std::vector<std::pair<std::string, std::string>> ParseOnlineConstants(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // The carriage return goes before the emptiness test, so a blank "\r\n" line ends the
        // reading just as a bare "\n" does.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = withoutLeadingSpaces(line.substr(0, colon));
        std::string value = withoutLeadingSpaces(line.substr(colon + 1));
        // Keys are cut here but not in the lookup, so a search for a key longer than 31 characters
        // finds nothing.
        if (key.size() > kMaxConstantKey) key.resize(kMaxConstantKey);
        if (value.size() > kMaxConstantValue) value.resize(kMaxConstantValue);
        entries.emplace_back(std::move(key), std::move(value));
    }
    return entries;
}

bool FindOnlineConstant(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& key,
                        std::string& value) {
    bool found = false;
    for (const auto& [k, v] : entries)
        if (k == key) {
            // No break: a later duplicate overwrites the earlier one. Without a match the caller's
            // value stays untouched.
            value = v;
            found = true;
        }
    return found;
}

int ReadDecimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + (text[i] - '0');
        // Testing after each digit keeps v small enough that the next multiplication by ten cannot
        // overflow: "2147483648" stops here with -1.
        if (v > INT_MAX) return -1;
    }
    return static_cast<int>(negative ? -v : v);
}

std::string OnlineConstantsPath() {
    const std::string& bundle = platform::device::bundlePath();
    std::string path = bundle.empty() ? std::string() : bundle + "/";
    return path + kOnlineResourceFolder + "/" + kOnlineConstantsFile;
}

int OnlineGameId() { return s_onlineGameId; }

} // namespace promo

bool LoadOnlineGameId() {
    // Reset before the file is opened, so a failed load leaves -1 and not the id of an earlier
    // one.
    promo::SetOnlineGameIdForLoad(-1);
    std::ifstream in(promo::OnlineConstantsPath(), std::ios::binary);
    if (!in) {
        zorvik::os::Log::writef(1, "[KVXPlayerSereverConfig] load config - %s not found \n", promo::kOnlineConstantsFile);
        return false;
    }
    // the file is a few lines; a huge one is read only as far as a line of keys can matter
    std::string text(64 * 1024, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cuts the buffer to the bytes really read; otherwise its zero padding would reach the parser
    // as text.
    text.resize(static_cast<std::size_t>(in.gcount()));
    std::string value;
    if (promo::FindOnlineConstant(promo::ParseOnlineConstants(text), "QZN", value))
        promo::SetOnlineGameIdForLoad(promo::ReadDecimal(value));
    // True means the file was opened; the id is still -1 if the key was absent.
    return true;
}
