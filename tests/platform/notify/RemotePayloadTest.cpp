#include "platform/notify/RemotePayload.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace remote_payload_test {

using platform::notify::ReadRemotePayload;
using platform::notify::RemotePayload;

TEST(RemotePayload, ReadsTheFieldsOfEachKind) {
    RemotePayload p;
    std::string error;
    ASSERT_TRUE(ReadRemotePayload(R"({"type":"igpcode","igpcode":"QRX2","button_ignore":"No","fromQZN":12,
        "aps":{"alert":{"body":"Neu!","action-loc-key":"Zeigen"}}})", p, error)) << error;
    EXPECT_TRUE(p.hasType);
    EXPECT_EQ(p.type, "igpcode");
    EXPECT_EQ(p.igpcode, "QRX2");
    EXPECT_EQ(p.body, "Neu!");
    EXPECT_EQ(p.actionKey, "Zeigen");
    EXPECT_EQ(p.buttonIgnore, "No");
    EXPECT_EQ(p.fromQZN, 12);
    ASSERT_TRUE(ReadRemotePayload(R"({"aps":{"alert":"plain"},"type":5})", p, error));
    EXPECT_FALSE(p.hasType);
    EXPECT_EQ(p.body, "plain");
}

TEST(RemotePayload, TheSenderIsTheIntegerOfItsValue) {
    const struct {
        const char* value;
        int id;
    } rows[] = {{"1790", 1790},       {"\"1790\"", 1790},         {"\" 42abc\"", 42},   {"\"abc\"", 0},
                {"-3", -3},           {"17.9", 17},               {"1e30", INT_MAX},    {"-1e30", INT_MIN},
                {"99999999999", INT_MAX}, {"\"-99999999999\"", INT_MIN}, {"null", 0}, {"[1]", 0}, {"true", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        RemotePayload p;
        std::string error;
        ASSERT_TRUE(ReadRemotePayload(std::string(R"({"type":"play","fromQZN":)") + row.value + "}", p, error)) << error;
        EXPECT_EQ(p.fromQZN, row.id);
    }
}

TEST(RemotePayload, RefusesWhatIsNoPayload) {
    const struct {
        std::string text;
        const char* reason;
    } rows[] = {
        {"", "not JSON"},
        {"[1,2]", "not a JSON object"},
        {"\"play\"", "not a JSON object"},
        {"{\"type\":\"play\"", "not JSON"},
        {"{\"username\":\"\xff\xfe\"}", "UTF-8"},
        {"{\"username\":\"\xc0\xaf\"}", "UTF-8"},
        {"{\"username\":\"" + std::string(70000, 'a') + "\"}", "larger than"},
        {std::string(2000, '[') + std::string(2000, ']'), "not JSON"},
        {"{\"aps\":" + std::string(500, '[') + std::string(500, ']') + "}", "not JSON"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 40));
        RemotePayload p;
        p.username = "kept?";
        std::string error;
        EXPECT_FALSE(ReadRemotePayload(row.text, p, error));
        EXPECT_NE(error.find(row.reason), std::string::npos) << error;
        EXPECT_TRUE(p.username.empty());
    }
}

} // namespace remote_payload_test
