/*
 * Checks a JSON description of the online constants and writes it as lines of text.
 * onlineConstantsText does the checking and formatting in memory, and writeOnlineConstants opens
 * the output only once that has succeeded, so a wrong description leaves an existing file as it
 * was.
 */
#include "OnlineConstantsWriter.h"

#include "ToolSupport.h"
#include "scene/EffectCompiler.h"

#include <fstream>

namespace qxtools::online {

bool onlineConstantsText(const Json::Value& d, std::string& text, std::string* error) {
    if (!d.isObject()) return fail(error, "the online constants description is not an object");
    for (const std::string& key : d.getMemberNames())
        if (key != "QZN" && key != "GAME_PARAM_COUNT" && key != "GAME_PARAM_TYPE" && key != "comment")
            return fail(error, "unknown online constant " + key + " (server addresses are deployment data)");
    // A missing key reads as null, which fails the type check here and in the checks below.
    const Json::Value& qzn = d["QZN"];
    if (!qzn.isInt() || qzn.asInt() <= 0) return fail(error, "QZN must be a positive integer");
    const Json::Value& count = d["GAME_PARAM_COUNT"];
    if (!count.isInt() || count.asInt() < 0 || count.asInt() > 10) return fail(error, "GAME_PARAM_COUNT must be 0 to 10");
    const Json::Value& types = d["GAME_PARAM_TYPE"];
    // A count of 0 still needs an empty list. The count is known to be 0 to 10 here, so asUInt
    // can't fail.
    if (!types.isArray() || types.size() != count.asUInt())
        return fail(error, "GAME_PARAM_TYPE must list one type per parameter");
    text = "QZN: " + std::to_string(qzn.asInt()) + "\n";
    text += "GAME_PARAM_COUNT: " + std::to_string(count.asInt()) + "\n";
    std::string list;
    for (const Json::Value& type : types) {
        if (!type.isInt() || type.asInt() < 0 || type.asInt() > 255) return fail(error, "a parameter type must be 0 to 255");
        if (!list.empty()) list += "|";
        list += std::to_string(type.asInt());
    }
    // With QZN 7 and the types 1 and 3 the text is "QZN: 7", "GAME_PARAM_COUNT: 2",
    // "GAME_PARAM_TYPE: 1|3". Without parameters the last line is left out.
    if (!list.empty()) text += "GAME_PARAM_TYPE: " + list + "\n";
    return true;
}

bool writeOnlineConstants(const std::string& descriptionPath, const std::string& outPath, std::string* error) {
    Json::Value description;
    if (!scene::readJsonFile(descriptionPath, description, error)) return false;
    std::string text;
    if (!onlineConstantsText(description, text, error)) return false;
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // One check covers a failed open, write or flush, since the stream keeps its error state.
    if (!out) return fail(error, "cannot write " + outPath);
    return true;
}

} // namespace qxtools::online
