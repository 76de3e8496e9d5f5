#include "KVLiveManager/PortalProfile.h"

#include "platform/device/Documents.h"
#include "platform/device/Secrets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/stat.h>

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A documents folder of the test's own.
class PortalProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        root = std::filesystem::temp_directory_path() / ("portal_profile_test_" + std::to_string(seed()));
        std::filesystem::create_directories(root);
        platform::device::setDocumentsPath(root.string());
    }
    void TearDown() override {
        platform::device::setDocumentsPath({});
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string file(const char* name = "profile.sav") const { return (root / name).string(); }
    std::filesystem::path root;
};

// The file keeps its layout, but the remembered password lives in the secret store (here the
// private file, as the tests keep to it), never in profile.sav.
TEST_F(PortalProfileTest, SavedFileHasTheLayoutAndIsPrivate) {
    ASSERT_TRUE(SaveProfile(true, "racer", "secret"));
    const std::string bytes = readBytes(file());
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes.substr(0, 31), std::string("_KVLive_Profile_Head_V_0.0.0.1\0", 31));
    EXPECT_EQ(bytes[31], 1);
    EXPECT_EQ(bytes.substr(32, 16), std::string("racer") + std::string(11, '\0'));
    EXPECT_EQ(bytes.substr(48, 16), std::string(16, '\0')) << "no password in the file";
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(stat((file() + ".tmp").c_str(), &st), 0);
    ASSERT_EQ(stat(file(platform::device::kSecretsFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string kept;
    EXPECT_TRUE(platform::device::loadSecret(std::string(portal::kPasswordSecret) + "racer", kept));
    EXPECT_EQ(kept, "secret");
    // Not remembered any more: the store forgets it.
    ASSERT_TRUE(SaveProfile(false, "racer", "secret"));
    EXPECT_FALSE(platform::device::loadSecret(std::string(portal::kPasswordSecret) + "racer", kept));
    EXPECT_EQ(readBytes(file(platform::device::kSecretsFileName)).find("secret"), std::string::npos);
}

// A login file of an earlier build that holds the password in the clear: it is read once, the
// password moves to the secret store and the file is written again without it.
TEST_F(PortalProfileTest, AnOldFilesPasswordMovesToTheSecretStore) {
    writeBytes(file(), portal::EncodeProfile(true, "racer", "secret"));
    ASSERT_NE(readBytes(file()).find("secret"), std::string::npos);
    char user[16];
    char password[16];
    ASSERT_TRUE(LoadProfile(user, sizeof user, password, sizeof password));
    EXPECT_STREQ(user, "racer");
    EXPECT_STREQ(password, "secret");
    EXPECT_EQ(readBytes(file()).find("secret"), std::string::npos);
    EXPECT_EQ(readBytes(file()).size(), 64u);
    // And the next load finds it where it went.
    std::memset(password, 0, sizeof password);
    ASSERT_TRUE(LoadProfile(user, sizeof user, password, sizeof password));
    EXPECT_STREQ(password, "secret");
}

TEST_F(PortalProfileTest, RoundTrips) {
    struct Case {
        bool remember;
        const char* user;
        const char* password;
        std::size_t userSize;
        std::string expectUser;
        std::string expectPassword;
    };
    const Case cases[] = {
        {true, "racer", "secret", 16, "racer", "secret"},
        // not remembered: the password field is written as zeros
        {false, "racer", "secret", 16, "racer", ""},
        // sixteen characters fill the field without terminator; a 16-byte buffer keeps 15
        {true, "abcdefghijklmnop", "0123456789abcdef", 16, "abcdefghijklmno", "0123456789abcde"},
        {true, "abcdefghijklmnop", "0123456789abcdef", 17, "abcdefghijklmnop", "0123456789abcde"},
        // longer texts keep their first 16 bytes
        {true, "abcdefghijklmnopqrst", "x", 32, "abcdefghijklmnop", "x"},
        {true, "", "", 16, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        ASSERT_TRUE(SaveProfile(c.remember, c.user, c.password));
        char user[32];
        char password[16];
        std::memset(user, 'z', sizeof user);
        std::memset(password, 'z', sizeof password);
        ASSERT_TRUE(LoadProfile(user, c.userSize, password, sizeof password));
        EXPECT_EQ(std::string(user), c.expectUser);
        EXPECT_EQ(std::string(password), c.expectPassword);
    }
}

TEST_F(PortalProfileTest, RefusesMissingShortAndForeignFiles) {
    char user[16];
    char password[16];
    EXPECT_FALSE(LoadProfile(user, sizeof user, password, sizeof password));  // no file
    const std::string good = portal::EncodeProfile(true, "racer", "secret");
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        std::string user;
        std::string password;
    };
    std::string foreign = good;
    foreign[3] = 'X';
    std::string unterminated = good;
    unterminated[30] = '!';
    const Case cases[] = {
        {"empty", "", false, "", ""},
        {"header only", good.substr(0, 31), false, "", ""},
        {"foreign header", foreign, false, "", ""},
        {"header without its zero", unterminated, false, "", ""},
        // 32 to 63 bytes pass the length test: what the file does not hold reads as zeros
        {"flag only", good.substr(0, 32), true, "", ""},
        {"half a name", good.substr(0, 35), true, "rac", ""},
        {"no password", good.substr(0, 48), true, "racer", ""},
        {"half a password", good.substr(0, 51), true, "racer", "sec"},
        {"whole", good, true, "racer", "secret"},
        {"trailing bytes", good + "more", true, "racer", "secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file(), c.bytes);
        std::memset(user, 'z', sizeof user);
        std::memset(password, 'z', sizeof password);
        EXPECT_EQ(LoadProfile(user, sizeof user, password, sizeof password), c.loads);
        if (c.loads) {
            EXPECT_EQ(std::string(user), c.user);
            EXPECT_EQ(std::string(password), c.password);
        }
    }
}

TEST_F(PortalProfileTest, RefusesMissingBuffers) {
    ASSERT_TRUE(SaveProfile(true, "racer", "secret"));
    char user[16];
    char password[16];
    EXPECT_FALSE(LoadProfile(nullptr, 16, password, sizeof password));
    EXPECT_FALSE(LoadProfile(user, 0, password, sizeof password));
    EXPECT_FALSE(LoadProfile(user, sizeof user, nullptr, 16));
    EXPECT_FALSE(LoadProfile(user, sizeof user, password, 0));
}

TEST_F(PortalProfileTest, UnwritableFolderFails) {
    // a documents "folder" that is a plain file cannot hold the login file
    writeBytes(file("plain"), "x");
    platform::device::setDocumentsPath(file("plain"));
    EXPECT_FALSE(SaveProfile(true, "racer", "secret"));
}

} // namespace
