// The portal's port functions: file table, fields, the restricted print, the clocks, the request
// encoding and the folders.
#include "PortalTestSupport.h"

#include "online_support/PlayerScriptServer.h"

#include <cstdio>

namespace {

using kvlive_test::PortalFixture;

class PortalPortFunctionsTest : public PortalFixture {};

TEST_F(PortalPortFunctionsTest, TheNinthFileIsRefusedAndSizeRewinds) {
    std::vector<int> handles;
    for (int i = 0; i < 8; ++i) {
        std::string path = (root / ("f" + std::to_string(i))).string();
        int h = kvlive::PortFileOpen(path.c_str(), "w+");
        ASSERT_EQ(h, i + 1);
        handles.push_back(h);
    }
    std::string ninth = (root / "ninth").string();
    EXPECT_EQ(kvlive::PortFileOpen(ninth.c_str(), "w"), 0);
    EXPECT_FALSE(std::filesystem::exists(ninth));

    ASSERT_EQ(kvlive::PortFileWrite("hello", 1, 5, handles[2]), 5u);
    EXPECT_EQ(kvlive::PortFileSize(handles[2]), 5);
    char back[6] = {};
    EXPECT_EQ(kvlive::PortFileRead(back, 1, 5, handles[2]), 5u);
    EXPECT_STREQ(back, "hello");

    // A freed slot is taken again; a closed handle reads nothing.
    kvlive::PortFileClose(handles[4]);
    EXPECT_EQ(kvlive::PortFileRead(back, 1, 1, handles[4]), 0u);
    EXPECT_EQ(kvlive::PortFileSize(handles[4]), -1);
    EXPECT_EQ(kvlive::PortFileOpen(ninth.c_str(), "w"), 5);
    EXPECT_EQ(kvlive::PortFileOpen((root / "missing" / "x").string().c_str(), "r"), 0);
}

TEST_F(PortalPortFunctionsTest, TokensTable) {
    struct Case {
        const char* text;
        int n;
        char sep;
        int index;
        const char* field;
    } cases[] = {
        {"f|86|r|s|", 0, '|', 0, "f"},   {"f|86|r|s|", 1, '|', 2, "86"}, {"f|86|r|s|", 3, '|', 7, "s"},
        {"f|86|r|s|", 4, '|', -1, ""},   {"f|86|r|s|", 9, '|', -1, ""},  {"a||c", 1, '|', 2, ""},
        {"a||c", 2, '|', 3, "c"},        {"", 0, '|', -1, ""},           {"one", 0, '|', 0, "one"},
        {"x^y^5", 2, '^', 4, "5"},       {"one", -1, '|', -1, ""},
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        EXPECT_EQ(kvlive::PortGetToken(c.text, out, c.n, c.sep), c.index) << c.text << " " << c.n;
        EXPECT_EQ(out, c.field) << c.text << " " << c.n;
    }
    // The buffer form cuts to its size and always terminates; the copy form answers 0.
    char small[3] = {'x', 'x', 'x'};
    EXPECT_EQ(kvlive::PortGetToken("a|abcdef", small, sizeof small, 1, '|'), 2);
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(kvlive::PortCopyToken("a|b", small, sizeof small, 5, '|'), 0);
    EXPECT_STREQ(small, "");

    char text[] = "  \t key";
    EXPECT_STREQ(kvlive::PortTrimLeft(text), "key");
    EXPECT_EQ(kvlive::PortStrdup(nullptr), "");
    EXPECT_EQ(kvlive::StrFindChar("a:b:c", ':', true) - "a:b:c", 0 + 1);
    const char* s = "a:b:c";
    EXPECT_EQ(kvlive::StrFindChar(s, ':', false), s + 3);
    EXPECT_EQ(kvlive::StrToInt(nullptr), 0);
    unsigned char bytes[2];
    kvlive::MemSet(bytes, 0x1ab, 2);
    EXPECT_EQ(bytes[0], 0xab);
}

TEST_F(PortalPortFunctionsTest, PrintTable) {
    struct Case {
        std::string got;
        std::string want;
    } cases[] = {
        {kvlive::PortFormat("a %s b", "x"), "a x b"},
        {kvlive::PortFormat("%d|%d", -12, 7), "-12|7"},
        {kvlive::PortFormat("[%s]", static_cast<const char*>(nullptr)), "[]"},
        {kvlive::PortFormat("%x%d", 5), "x5"},
        {kvlive::PortFormat("100%%"), "100%"},
        {kvlive::PortFormat("end%"), "end"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    std::string big(3000, 'q');
    EXPECT_EQ(kvlive::PortFormat("%s", big.c_str()).size(), kvlive::kPortPrintLimit);

    kvlive::PortPrint("GetHostByName() - Add %s \n", "h");
    EXPECT_TRUE(print.Has("GetHostByName() - Add h \n"));
}

TEST_F(PortalPortFunctionsTest, TheWallClockWrapsAtMultiplesOf65536Seconds) {
    const int64_t wrap = 65536LL * 1000000 * 20000;  // a multiple of 65,536 s
    platform::clock::ManualTimeSource clock(0, wrap - 1500000 + 250000);
    platform::clock::ScopedTimeSource scoped(&clock);
    EXPECT_EQ(kvlive::PortGetTimeMs(), 65534 * 1000 + 750);
    clock.advanceMs(1250);
    EXPECT_EQ(kvlive::PortGetTimeMs(), 0);
    clock.advanceMs(42);
    EXPECT_EQ(kvlive::PortGetTimeMs(), 42);
    // A step of the wall clock moves it; the monotonic reading the client times with does not.
    uint64_t before = kvlive::PortMonotonicMs();
    clock.setWallMicroseconds(wrap + 5000000);
    EXPECT_EQ(kvlive::PortGetTimeMs(), 5000);
    EXPECT_EQ(kvlive::PortMonotonicMs(), before);
}

TEST_F(PortalPortFunctionsTest, EncodingHasNoExtraCharacterAndDecodes) {
    EXPECT_EQ(kvlive::String2Blob(""), "");
    EXPECT_EQ(kvlive::String2Blob("abc").size(), 4u);
    EXPECT_EQ(kvlive::String2Blob("abcd").size(), 6u);
    // 'a' = 0x61: the low six bits (33 = 'h') first, then the two high bits (1 = 'B').
    EXPECT_EQ(kvlive::String2Blob("a"), "hB");
    std::mt19937 random(20261219);
    for (int i = 0; i < 300; ++i) {
        std::string text(random() % 64, '\0');
        for (char& c : text) c = static_cast<char>(random());
        std::string blob = kvlive::String2Blob(text);
        ASSERT_EQ(blob.size(), (text.size() * 8 + 5) / 6);
        std::optional<std::string> back = online_test::DecodeBlob(blob);
        ASSERT_TRUE(back.has_value()) << "seed 20261219 case " << i;
        EXPECT_EQ(*back, text) << "seed 20261219 case " << i;
    }
}

TEST_F(PortalPortFunctionsTest, FoldersAreTheDataAndDocumentsFolders) {
    EXPECT_EQ(kvlive::PortResourceFilePath("oconf.bar"), (root / "data").string() + "/KVLIVE_RES_IPAD/oconf.bar");
    EXPECT_EQ(kvlive::PortDocumentFilePath("trophy.sav"), (root / "documents").string() + "/trophy.sav");
    for (const char* name : {"", "../x", "a/b", "..", "."}) {
        EXPECT_EQ(kvlive::PortDocumentFilePath(name), "") << name;
        EXPECT_EQ(kvlive::PortResourceFilePath(name), "") << name;
    }
    char small[8];
    EXPECT_FALSE(kvlive::PortDocumentFilePath(small, sizeof small, "trophy.sav"));
    EXPECT_EQ(std::string(small).size(), 7u);
}

}  // namespace
