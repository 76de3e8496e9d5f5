/*
 * Checks how text of KEY:value lines becomes ordered pairs, how a key is looked up and its value
 * read as a number, and how the game id is loaded from a bundle file in that format.
 */
#include "services/promo/OnlineConstants.h"

#include "platform/device/SystemInfo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(OnlineConstants, ParsesLines) {
    struct Case {
        const char* name;
        std::string text;
        Entries expected;
    };
    // Spaces before a key or value go, but those after stay, so the key "QZN " with its trailing
    // space is a different key from "QZN". An empty line ends the whole text, hiding what follows.
    const Case cases[] = {
        {"plain", "QZN:1234\nHOST:example\n", {{"QZN", "1234"}, {"HOST", "example"}}},
        {"carriage returns dropped once", "QZN:12\r\nA:b\r\r\n", {{"QZN", "12"}, {"A", "b\r"}}},
        {"stops at an empty line", "A:1\n\nQZN:2\n", {{"A", "1"}}},
        {"stops at a line of one carriage return", "A:1\r\n\r\nQZN:2\n", {{"A", "1"}}},
        {"value keeps later colons", "URL:http://host:80/x\n", {{"URL", "http://host:80/x"}}},
        {"leading spaces dropped, trailing kept", "  QZN :  77  \n", {{"QZN ", "77  "}}},
        {"line without colon sets nothing", "nothing here\nQZN:5", {{"QZN", "5"}}},
        {"empty key and value", ":\n", {{"", ""}}},
        {"long key cut to 31", std::string(40, 'k') + ":v\n", {{std::string(31, 'k'), "v"}}},
        {"long value cut to 255", "K:" + std::string(300, 'v') + "\n", {{"K", std::string(255, 'v')}}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(promo::ParseOnlineConstants(c.text), c.expected);
    }
}

TEST(OnlineConstants, LaterKeyWinsAndNumbersRead) {
    const Entries entries = promo::ParseOnlineConstants("QZN:1\nQZN:2\n");
    std::string value;
    ASSERT_TRUE(promo::FindOnlineConstant(entries, "QZN", value));
    EXPECT_EQ(value, "2");
    EXPECT_FALSE(promo::FindOnlineConstant(entries, "qzn", value));

    // Reading skips leading spaces and stops at the first character that is no digit. -1 stands
    // for no number: empty text, letters, or a value too large for an int.
    const std::pair<const char*, int> numbers[] = {{"1234", 1234}, {" 42x", 42}, {"-7", -7}, {"", -1},
                                                  {"abc", -1}, {"99999999999", -1}};
    for (const auto& [text, number] : numbers) EXPECT_EQ(promo::ReadDecimal(text), number) << text;
}

TEST(OnlineConstants, LoadsTheGameIdFromTheBundle) {
    qxtest::TempDir dir;
    platform::device::setBundlePath(dir.path().string());
    EXPECT_FALSE(LoadOnlineGameId());
    EXPECT_EQ(promo::OnlineGameId(), -1);

    std::filesystem::create_directories(dir.path() / "KVLIVE_RES");
    qxtest::writeFileBytes(dir.file("KVLIVE_RES/oconf.bar"), "SERVER:x\r\nQZN: 1337\r\n");
    EXPECT_TRUE(LoadOnlineGameId());
    EXPECT_EQ(promo::OnlineGameId(), 1337);

    // The result only says that the file was read. Without a QZN line it is still true, but the id
    // falls back to -1 instead of keeping 1337.
    qxtest::writeFileBytes(dir.file("KVLIVE_RES/oconf.bar"), "SERVER:x\n");
    EXPECT_TRUE(LoadOnlineGameId());
    EXPECT_EQ(promo::OnlineGameId(), -1);
    platform::device::setBundlePath({});
}

} // namespace
