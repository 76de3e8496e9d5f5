/*
 * Gives sound and damaged text to ParseJson under various ReadRules, and files to ReadJsonFile,
 * then checks the answer, the value and the error text. Failure comes back as false with a reason,
 * not as an exception. The small builders make deeply nested text and rules with one field changed
 * from the defaults. Several expected reasons are JsonCpp's own wording, so a change in that
 * library's messages would show here.
 */
#include "platform/json/JsonReader.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace json_reader_test {

using platform::json::ParseJson;
using platform::json::ReadRules;

// nested(3) is "[[[]]]": valid JSON exactly that many levels deep.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

ReadRules depth(int limit) {
    ReadRules r;
    r.depthLimit = limit;
    return r;
}

ReadRules strict() {
    ReadRules r;
    r.strict = true;
    return r;
}

ReadRules noExtra() {
    ReadRules r;
    r.failIfExtra = true;
    return r;
}

// nestedObjects(2) is {"a": {"a": 1}}, which shows that objects count towards the limit as arrays
// do.
std::string nestedObjects(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "{\"a\": ";
    return text + "1" + std::string(depth, '}');
}

// Hostile and damaged texts: each is refused with a one-line reason, never thrown, and the value
// read is null; the ones the rules allow read.
TEST(JsonReader, RefusesDamagedTextWithAReasonAndNeverThrows) {
    // The limit itself is allowed: with the default, 64 levels read and 65 do not. The unclosed
    // brackets are refused for their depth and not for the missing ends, so the limit acts before
    // the end of the text is reached.
    const struct Case {
        const char* name;
        std::string text;
        ReadRules rules;
        bool ok;
        const char* reason; // part of the error when refused
    } cases[] = {
        {"an object", R"({"a": [1, 2, {"b": "c"}]})", {}, true, ""},
        {"64 levels", nested(64), {}, true, ""},
        {"65 levels", nested(65), {}, false, "deeper than 64 levels"},
        {"1,005 open brackets", std::string(1005, '['), {}, false, "deeper than 64 levels"},
        {"100,000 levels", nested(100000), depth(1000), false, "deeper than 1000 levels"},
        {"objects past the limit", nestedObjects(300), depth(200), false, "deeper than 200 levels"},
        {"a limit of 1000 takes 1000", nested(1000), depth(1000), true, ""},
        {"not JSON", "{\"a\": ", {}, false, "Line 1"},
        {"empty", "", {}, false, "Line 1"},
        {"text after the value", "{} x", noExtra(), false, "Extra non-whitespace"},
        {"text after the value, lenient", "{} x", {}, true, ""},
        {"duplicate keys, strict", R"({"a": 1, "a": 2})", strict(), false, "Duplicate key"},
        {"a comment, strict", "{} // x", strict(), false, "Line 1"},
        {"a comment", "// x\n{}", {}, true, ""},
        {"a number at the root, strict", "1", strict(), false, "must be either an array or an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as 7, so finding null afterwards proves that a refusal clears the value.
        Json::Value out(7);
        std::string error;
        bool ok = false;
        EXPECT_NO_THROW(ok = ParseJson(c.text, out, &error, c.rules));
        EXPECT_EQ(ok, c.ok) << error;
        if (c.ok) continue;
        EXPECT_TRUE(out.isNull());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // JsonCpp lays its messages out over several lines, so the reader has to join them into
        // one.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // The empty test comes first because back() on an empty string is undefined.
        EXPECT_FALSE(error.empty() || error.back() == ' ') << error;
    }
    // No error text asked for: still refused quietly.
    Json::Value out;
    EXPECT_FALSE(ParseJson(std::string(1005, '['), out));
}

TEST(JsonReader, ReadsAFileAndNamesTheFileItCannotRead) {
    qxtest::TempDir dir;
    const std::string good = dir.file("good.json"), deep = dir.file("deep.json");
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before it is read.
    std::ofstream(good) << R"({"last": 90})";
    std::ofstream(deep) << std::string(1005, '[');
    Json::Value out;
    std::string error;
    ASSERT_TRUE(platform::json::ReadJsonFile(good, out, &error)) << error;
    EXPECT_EQ(out["last"].asInt(), 90);
    EXPECT_FALSE(platform::json::ReadJsonFile(deep, out, &error));
    // Compared whole: the path leads the reason, and the string holds this failure alone.
    EXPECT_EQ(error, deep + ": the text nests arrays and objects deeper than 64 levels");
    EXPECT_FALSE(platform::json::ReadJsonFile(dir.file("none.json"), out, &error));
    // A file that cannot be opened has its own message, so it is not taken for bad JSON.
    EXPECT_EQ(error, "cannot read " + dir.file("none.json"));
}

} // namespace json_reader_test
