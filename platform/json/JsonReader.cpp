/*
 * Parses JSON text or a whole file with jsoncpp and reports failure by a false return and a
 * one-line reason. ReadJsonFile loads the bytes and hands them to ParseJson, then puts the path
 * before any reason it gets back. Both reset the output to null first, so a failed call never
 * leaves an old or half-read value. The error pointer may be null.
 */
#include "platform/json/JsonReader.h"

#include <json/reader.h>

#include <exception>
#include <fstream>
#include <memory>
#include <sstream>

namespace platform::json {

namespace {

void setError(std::string* error, std::string text) {
    if (!error) return;
    // jsoncpp's messages run over lines ("* Line 1, Column 2\n  Syntax error: ..."): one line here.
    for (char& c : text)
        if (c == '\n') c = ' ';
    std::string line;
    // Starting as true drops leading blanks; later runs shrink to one space.
    bool blank = true;
    for (char c : text) {
        const bool isBlank = c == ' ' || c == '\t' || c == '\r';
        if (isBlank && blank) continue;
        line += isBlank ? ' ' : c;
        blank = isBlank;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty() && line[0] == '*') line.erase(0, line[1] == ' ' ? 2 : 1);
    *error = line.empty() ? std::string("not JSON") : line;
}

} // namespace

bool ParseJson(std::string_view text, Json::Value& out, std::string* error, const ReadRules& rules) {
    out = Json::Value();
    Json::CharReaderBuilder builder;
    // strictMode writes stackLimit itself, so it must run before the settings below.
    if (rules.strict) Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder["collectComments"] = rules.collectComments;
    // Only ever switches the check on; false keeps what strict mode chose.
    if (rules.failIfExtra) builder["failIfExtra"] = true;
    const int limit = rules.depthLimit > 0 ? rules.depthLimit : kDefaultDepthLimit;
    builder["stackLimit"] = limit;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    bool ok = false;
    try {
        ok = reader->parse(text.data(), text.data() + text.size(), &parsed, &errors);
    } catch (const std::exception& e) {
        // Nesting past the stack limit is thrown instead of reported.
        if (std::string_view(e.what()).find("stackLimit") != std::string_view::npos) {
            setError(error, "the text nests arrays and objects deeper than " + std::to_string(limit) + " levels");
            return false;
        }
        setError(error, e.what());
        return false;
    }
    if (!ok) {
        setError(error, errors);
        return false;
    }
    out = std::move(parsed);
    return true;
}

bool ReadJsonFile(const std::string& path, Json::Value& out, std::string* error, const ReadRules& rules) {
    out = Json::Value();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    // An empty file sets the fail bit on bytes, not on in, so it goes on to ParseJson.
    if (!in || in.bad()) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::string reason;
    if (ParseJson(bytes.str(), out, &reason, rules)) return true;
    if (error) *error = path + ": " + reason;
    return false;
}

} // namespace platform::json
