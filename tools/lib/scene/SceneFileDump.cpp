/*
 * Renders a scene file's bytes as readable text: a short header summary, the JSON reprinted in a
 * fixed layout, then the binary chunk. The binary part is driven by the JSON: collectRanges
 * gathers the offset/length pairs found in the parsed tree, and dumpSceneFile prints the bytes
 * behind each one as text or hex. Bytes that no pair covers are reported last. The helpers only
 * append to the caller's string, so the order of calls is the order of the output.
 */
#include "scene/SceneFileDump.h"

#include "collada/SceneFileFormat.h"
#include "platform/json/JsonReader.h"

#include <json/json.h>

#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace qxtools::scene {

namespace {

// Orders by offset, then length, so the map lists ranges in file order and identical ranges share
// one entry: {0,16}, {0,32}, {16,4}.
struct Range {
    uint64_t offset;
    uint64_t length;
    bool operator<(const Range& o) const { return offset != o.offset ? offset < o.offset : length < o.length; }
};

void collectRanges(const Json::Value& v, const std::string& path, std::map<Range, std::vector<std::string>>& out) {
    if (v.isObject()) {
        const std::vector<std::string> names = v.getMemberNames();
        // Only an object with exactly these two members is a range; with a third member it is
        // walked like any other object. Paths grow as in "a[0].b".
        if (names.size() == 2 && v.isMember("offset") && v.isMember("length") && v["offset"].isUInt() &&
            v["length"].isUInt()) {
            out[{v["offset"].asUInt(), v["length"].asUInt()}].push_back(path);
            return;
        }
        for (const std::string& name : names) collectRanges(v[name], path.empty() ? name : path + "." + name, out);
    } else if (v.isArray()) {
        for (Json::ArrayIndex i = 0; i < v.size(); ++i) collectRanges(v[i], path + "[" + std::to_string(i) + "]", out);
    }
}

// One member per line, members in name order; arrays of plain values on one line.
void printJson(const Json::Value& v, const std::string& indent, std::string& out) {
    if (v.isObject()) {
        if (v.empty()) {
            out += "{}";
            return;
        }
        // The opening brace takes no indent because the caller has already placed the cursor after
        // a name or an indent.
        out += "{\n";
        const std::vector<std::string> names = v.getMemberNames();
        for (size_t i = 0; i < names.size(); ++i) {
            out += indent + "  " + Json::valueToQuotedString(names[i].c_str()) + ": ";
            printJson(v[names[i]], indent + "  ", out);
            out += i + 1 < names.size() ? ",\n" : "\n";
        }
        out += indent + "}";
    } else if (v.isArray()) {
        bool plain = true;
        for (const Json::Value& e : v) plain = plain && !e.isObject() && !e.isArray();
        if (v.empty() || plain) {
            out += "[";
            for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
                if (i) out += ", ";
                printJson(v[i], indent, out);
            }
            out += "]";
            return;
        }
        out += "[\n";
        for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
            out += indent + "  ";
            printJson(v[i], indent + "  ", out);
            out += i + 1 < v.size() ? ",\n" : "\n";
        }
        out += indent + "]";
    } else if (v.isString()) {
        // Strings are quoted and escaped again, so a newline inside one cannot break the
        // one-member-per-line layout.
        out += Json::valueToQuotedString(v.asCString());
    } else if (v.isDouble() && !v.isIntegral()) {
        // Nine significant digits are enough to tell any two 32-bit floats apart. A whole number
        // such as 2.0 skips this branch and prints as 2.
        char number[40];
        std::snprintf(number, sizeof(number), "%.9g", v.asDouble());
        out += number;
    } else if (v.isNumeric() && v.isInt64()) {
        out += std::to_string(v.asInt64());
    } else if (v.isNumeric() && v.isUInt64()) {
        out += std::to_string(v.asUInt64());
    } else if (v.isBool()) {
        out += v.asBool() ? "true" : "false";
    } else if (v.isNumeric()) {
        char number[40];
        std::snprintf(number, sizeof(number), "%.17g", v.asDouble());
        out += number;
    } else {
        out += "null";
    }
}

// Bytes from 0x80 up pass, so UTF-8 counts as text, while a single zero byte sends the range to
// hex. An empty range is text and prints no rows.
bool isText(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if ((p[i] < 0x20 && p[i] != '\n' && p[i] != '\t' && p[i] != '\r') || p[i] == 0x7F) return false;
    return true;
}

void hexLines(const unsigned char* p, size_t n, std::string& out) {
    char line[8];
    // Sixteen bytes to a row; 20 bytes give rows of 16 and 4.
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(line, sizeof(line), "%02x", p[i]);
        out += (i % 16 == 0) ? "  " : " ";
        out += line;
        if (i % 16 == 15 || i + 1 == n) out += "\n";
    }
}

void textLines(const unsigned char* p, size_t n, std::string& out) {
    std::string line;
    // Runs one step past the end to flush a last line that has no newline; testing i == n first
    // keeps p[n] unread. "a\n\nb\n" gives three rows, the middle one empty.
    for (size_t i = 0; i <= n; ++i) {
        if (i == n || p[i] == '\n') {
            if (i == n && line.empty()) break;
            out += "  | " + line + "\n";
            line.clear();
        } else if (p[i] != '\r') {
            line += static_cast<char>(p[i]);
        }
    }
}

} // namespace

// On failure text is left untouched, and error may be null; on success text is replaced.
bool dumpSceneFile(const std::string& bytes, std::string& text, std::string* error) {
    using namespace zorvik::collada;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    SSceneFileHeader header;
    if (const char* reason = checkSceneFileLayout(data, bytes.size(), header)) {
        if (error) *error = reason;
        return false;
    }
    Json::Value root;
    {
        platform::json::ReadRules rules;
        rules.strict = true;
        // collectRanges and printJson recurse once per nesting level, so this limit also bounds
        // their stack use.
        rules.depthLimit = static_cast<int>(kSceneFileMaxJsonDepth);
        std::string errors;
        if (!platform::json::ParseJson(std::string_view(bytes.data() + kSceneFileHeaderSize, header.JsonSize), root,
                                       &errors, rules)) {
            if (error) *error = "invalid JSON: " + errors;
            return false;
        }
    }

    char line[128];
    std::snprintf(line, sizeof(line), "ZSC1 version %u.%u\njson %u bytes\nbinary %u bytes\n--- json\n",
                  header.getMajor(), header.getMinor(), header.JsonSize, header.BinarySize);
    text = line;
    printJson(root, "", text);
    text += "\n--- binary\n";

    std::map<Range, std::vector<std::string>> ranges;
    collectRanges(root, "", ranges);
    const unsigned char* binary = data + header.getBinaryOffset();
    std::vector<bool> covered(header.BinarySize, false);
    for (const auto& [range, paths] : ranges) {
        std::snprintf(line, sizeof(line), "range %llu +%llu", static_cast<unsigned long long>(range.offset),
                      static_cast<unsigned long long>(range.length));
        text += line;
        for (const std::string& path : paths) text += " " + path;
        text += "\n";
        // Both values were read as 32-bit, so the 64-bit sum cannot wrap. This test must come
        // before covered and binary are indexed; a range ending exactly at BinarySize passes.
        if (range.offset + range.length > header.BinarySize) {
            text += "  (outside the binary chunk)\n";
            continue;
        }
        for (uint64_t i = 0; i < range.length; ++i) covered[range.offset + i] = true;
        const unsigned char* p = binary + range.offset;
        if (isText(p, range.length))
            textLines(p, range.length, text);
        else
            hexLines(p, range.length, text);
    }
    for (uint64_t i = 0; i < header.BinarySize;) {
        // Uncovered zeros are skipped only until a nonzero byte starts a run, which then keeps its
        // zeros up to the next covered byte. Uncovered 00 00 07 00 at offset 10 reports
        // "unreferenced 12 +2".
        if (covered[i] || binary[i] == 0) {
            ++i;
            continue;
        }
        uint64_t end = i;
        while (end < header.BinarySize && !covered[end]) ++end;
        std::snprintf(line, sizeof(line), "unreferenced %llu +%llu\n", static_cast<unsigned long long>(i),
                      static_cast<unsigned long long>(end - i));
        text += line;
        hexLines(binary + i, end - i, text);
        i = end;
    }
    return true;
}

} // namespace qxtools::scene
