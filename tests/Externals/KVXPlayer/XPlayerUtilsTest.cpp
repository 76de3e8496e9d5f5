#include "PlayerTestSupport.h"

#include "online_support/PlayerScriptServer.h"
#include "online_support/TestCertificateAuthority.h"
#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <fstream>
#include <random>

namespace {

TEST(XPlayerFieldTest, SplitsAtTheSeparatorAndSkipsRuns) {
    struct Case {
        const char* text;
        int n;
        const char* field;
        int offset;
    };
    const Case cases[] = {
        {"a||c", 0, "a", 0}, {"a||c", 1, "", -1}, {"a||c", 2, "c", 3}, {"a||c", 5, "", -1},
        {"", 0, "", -1},     {"|x", 1, "x", 1},   {"f|30|r|s|", 3, "s", 7}, {"f|30|r|s|", 4, "", -1},
    };
    for (const Case& c : cases) {
        std::string field = "stale";
        EXPECT_EQ(XPlayerGetField(c.text, field, c.n, '|'), c.offset) << c.text << " " << c.n;
        EXPECT_EQ(field, c.field) << c.text << " " << c.n;
        char buffer[16];
        std::memset(buffer, 'z', sizeof buffer);
        EXPECT_EQ(XPlayerGetField(c.text, buffer, sizeof buffer, c.n, '|'), c.offset);
        EXPECT_STREQ(buffer, c.field);
    }
}

TEST(XPlayerFieldTest, ABufferTooSmallIsNeverWrittenPast) {
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    std::string longField(100, 'q');
    EXPECT_EQ(XPlayerCopyField(("x|" + longField + "|y").c_str(), buffer, 5, 1, '|'), 0);
    EXPECT_STREQ(buffer, "qqqq");
    EXPECT_EQ(buffer[5], 'z');

    char* copy = nullptr;
    EXPECT_EQ(XPlayerGetFieldCopy("a||c", &copy, 1, '|'), -1);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "");
    delete[] copy;
    EXPECT_EQ(XPlayerGetFieldCopy("a||c", &copy, 2, '|'), 3);
    EXPECT_STREQ(copy, "c");
    delete[] copy;
}

TEST(XPlayerTextTest, ItoaWritesEveryBase) {
    struct Case {
        int32_t value;
        int base;
        const char* text;
    };
    const Case cases[] = {{-255, 16, "-FF"}, {0, 10, "0"},     {0, 2, "0"},   {35, 36, "Z"},
                          {INT_MIN, 10, "-2147483648"}, {INT_MAX, 16, "7FFFFFFF"}, {5, 1, ""}, {5, 37, ""}};
    for (const Case& c : cases) {
        char buffer[34] = "junk";
        EXPECT_STREQ(XPlayerItoa(c.value, buffer, c.base), c.text) << c.value << " base " << c.base;
    }
}

TEST(XPlayerTextTest, DebugPrintKnowsOnlyStringsAndNumbers) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {XPlayerFormatDebugText("%x%d", 7), "x7"},
        {XPlayerFormatDebugText("[%s][%s]", "a", static_cast<const char*>(nullptr)), "[a][]"},
        {XPlayerFormatDebugText("%d %d %d", -12, 0, INT_MIN), "-12 0 -2147483648"},
        {XPlayerFormatDebugText("100%"), "100"},
        {XPlayerFormatDebugText("%%"), "%"},
        {XPlayerFormatDebugText("%5d|%f", 3), "5d|f"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);

    std::string printed;
    XPlayerSetDebugSink([&](const std::string& t) { printed += t; });
    XPlayerDebugPrint("%s=%d\n", "n", 4);
    std::string huge(100000, 'w');
    XPlayerDebugPrint("%s", huge.c_str());
    XPlayerSetDebugSink({});
    EXPECT_EQ(printed.substr(0, 4), "n=4\n");
    EXPECT_EQ(printed.size(), 4u + 81920u);
}

TEST(XPlayerTextTest, SmallHelpers) {
    char lower[8];
    XPlayerToLower("AbZ-9", lower);
    EXPECT_STREQ(lower, "abz-9");
    XPlayerToLower(nullptr, lower);
    char text[] = "  \tleft";
    EXPECT_STREQ(XPlayerTrimLeft(text), "left");
    EXPECT_STREQ(XPlayerStrchr("a.b.c", '.', 1), ".b.c");
    EXPECT_STREQ(XPlayerStrchr("a.b.c", '.', 0), ".c");
    char* copy = XPlayerStrdup("dup");
    EXPECT_STREQ(copy, "dup");
    delete[] copy;
    EXPECT_EQ(XPlayerStrdup(nullptr), nullptr);
    unsigned char bytes[2] = {0, 0};
    XPlayerMemset(bytes, 257, 2);
    EXPECT_EQ(bytes[0], 1);
}

TEST(XPlayerClockTest, MillisecondsComeFromTheMonotonicClockAndWrap) {
    platform::clock::ManualTimeSource clock((uint64_t(1) << 32) - 5, 0);
    platform::clock::ScopedTimeSource scoped(&clock);
    uint32_t before = XPlayerGetTime();
    EXPECT_EQ(before, 0xFFFFFFFBu);
    clock.setWallMicroseconds(-1000000000);  // a wall step changes nothing
    clock.advanceMs(10);
    EXPECT_EQ(XPlayerGetTime(), 5u);
    EXPECT_EQ(XPlayerElapsed(before), 10u);
}

class XPlayerFileTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (int h = 1; h <= kXPlayerFileSlots; ++h) XPlayerFileClose(h);
    }
    online_test::TempFolder folder;
};

TEST_F(XPlayerFileTest, TheNinthFileIsRefusedWithoutOpening) {
    int handles[kXPlayerFileSlots];
    for (int i = 0; i < kXPlayerFileSlots; ++i) {
        handles[i] = XPlayerFileOpen(folder.File("f" + std::to_string(i)).c_str(), "wb");
        EXPECT_EQ(handles[i], i + 1);
    }
    EXPECT_EQ(XPlayerFileOpen(folder.File("ninth").c_str(), "wb"), 0);
    EXPECT_FALSE(std::ifstream(folder.File("ninth")).good());
    // A freed slot is used again.
    XPlayerFileClose(handles[3]);
    EXPECT_EQ(XPlayerFileOpen(folder.File("ninth").c_str(), "wb"), 4);
    EXPECT_EQ(XPlayerFileOpen(folder.File("missing/dir").c_str(), "rb"), 0);
}

TEST_F(XPlayerFileTest, SizeLeavesTheStreamAtItsStart) {
    {
        std::ofstream out(folder.File("data"), std::ios::binary);
        out << "0123456789";
    }
    int handle = XPlayerFileOpen(folder.File("data").c_str(), "rb");
    ASSERT_NE(handle, 0);
    char c[4] = {};
    ASSERT_EQ(XPlayerFileRead(c, 1, 3, handle), 3u);
    EXPECT_EQ(XPlayerFileSize(handle), 10);
    EXPECT_EQ(std::ftell(XPlayerFileStream(handle)), 0);
    ASSERT_EQ(XPlayerFileRead(c, 1, 1, handle), 1u);
    EXPECT_EQ(c[0], '0');
}

TEST(XPlayerPathTest, DocumentPathsStayInTheDocumentsFolder) {
    online_test::TempFolder folder;
    platform::device::setDocumentsPath(folder.Path());
    std::string path;
    EXPECT_TRUE(XPlayerDocumentFilePath("serverConfig.sav", path));
    EXPECT_EQ(path, folder.Path() + "/serverConfig.sav");
    for (const std::string& bad : std::vector<std::string>{"", ".", "..", "../x", "a/b", "/etc/passwd", std::string("a\0b", 3)}) {
        EXPECT_FALSE(XPlayerDocumentFilePath(bad, path)) << bad;
        EXPECT_TRUE(path.empty());
    }
    platform::device::setDocumentsPath("");

    char buffer[8];
    XPlayerSetSavePathPrefix("");
    XPlayerMakeSavePath(buffer, sizeof buffer, "oconf.bar");
    EXPECT_STREQ(buffer, "oconf.b");
    XPlayerSetSavePathPrefix("d/");
    XPlayerMakeSavePath(buffer, sizeof buffer, "x");
    EXPECT_STREQ(buffer, "d/x");
    XPlayerSetSavePathPrefix("");
}

TEST(XPlayerDeviceTest, ModelFromTheSettingAndVersionFromTheKernel) {
    platform::device::setDeviceModelName("iPhone3,1");
    char* model = nullptr;
    char* version = nullptr;
    XPlayerGetDeviceInfo(&model, &version);
    platform::device::KernelIdentification kernel;
    ASSERT_TRUE(platform::device::readKernelIdentification(kernel));
    EXPECT_STREQ(model, "iPhone3,1");
    EXPECT_EQ(version, kernel.release);
    delete[] model;
    delete[] version;
    platform::device::setDeviceModelName("");
}

TEST(XPlayerGameTest, IdAndVersionAreProcessWide) {
    XPlayerSetGameId(1234);
    EXPECT_EQ(XPlayerGetGameId(), 1234);
    EXPECT_TRUE(XPlayerSetGameVersion("1.0.2"));
    EXPECT_STREQ(XPlayerGetGameVersion(), "1.0.2");
    EXPECT_TRUE(XPlayerSetGameVersion(std::string(49, 'v').c_str()));
    EXPECT_FALSE(XPlayerSetGameVersion(std::string(50, 'w').c_str()));
    EXPECT_EQ(std::string(XPlayerGetGameVersion()), std::string(49, 'v'));
    EXPECT_TRUE(XPlayerSetGameVersion(nullptr));
    EXPECT_STREQ(XPlayerGetGameVersion(), "");
    XPlayerSetGameId(0);
}

TEST(XPlayerBlobTest, LengthsFollowTheBitCount) {
    struct Case {
        std::string text;
        size_t length;
    };
    const Case cases[] = {{"", 0}, {"a", 2}, {"ab", 3}, {"abc", 5}, {"abcd", 6}, {"abcdef", 9}};
    for (const Case& c : cases) {
        char* blob = String2Blob(c.text.c_str());
        EXPECT_EQ(std::strlen(blob), c.length) << c.text;
        EXPECT_EQ(String2BlobText(c.text), blob);
        delete[] blob;
    }
    // Least significant bits first: 'a' = 0x61 = 100001 1 -> values 33 and 1.
    EXPECT_EQ(String2BlobText("a"), "hB");
    EXPECT_EQ(String2BlobText(std::string(3, '\0')), "AAAAA");
}

TEST(XPlayerBlobTest, EveryTextComesBackThroughTheServersDecoder) {
    const unsigned seed = ::testing::UnitTest::GetInstance()->random_seed() + 116;
    std::mt19937 random(seed);
    for (int round = 0; round < 500; ++round) {
        std::string text(random() % 300, '\0');
        for (char& c : text) c = static_cast<char>(random() % 256);
        std::string blob = String2BlobText(text);
        for (char c : blob) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << seed;
        auto back = online_test::DecodeBlob(blob);
        ASSERT_TRUE(back.has_value()) << "seed " << seed << " round " << round;
        ASSERT_EQ(*back, text) << "seed " << seed << " round " << round;
    }
}

}  // namespace
