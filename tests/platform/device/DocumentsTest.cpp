// The documents folder, the per-install identifier and the player's tracking choice.
#include "platform/device/Documents.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// Everything below stays inside this file when unity builds join test files.
namespace documents_test {

namespace device = platform::device;

// Points the process-wide documents path at a new temporary folder for each test. TearDown clears
// the path and the tracking flag before dir is destroyed, so later tests do not inherit a removed
// folder.
class DocumentsTest : public ::testing::Test {
protected:
    void SetUp() override { device::setDocumentsPath(dir.file("docs")); }
    void TearDown() override {
        device::setDocumentsPath("");
        device::setTrackingEnabled(false);
    }
    qxtest::TempDir dir;
};

TEST_F(DocumentsTest, DefaultFolderFollowsTheDataHome) {
    // An empty path drops the override from SetUp, so the folder is worked out from the
    // environment again.
    device::setDocumentsPath("");
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied because setenv can invalidate the pointer that getenv returned.
    const std::string keep = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(device::documentsPath(), "/srv/data/quorvex");
    setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored
    const char* home = std::getenv("HOME");
    if (home && *home) EXPECT_EQ(device::documentsPath(), std::string(home) + "/.local/share/quorvex");
    // An unset variable is not the same as an empty one, so it is removed if it was missing at the
    // start.
    if (saved)
        setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    device::setDocumentsPath(dir.file("docs"));
    char path[1024] = {};
    GetDocumentFilePath(path, "tracking_data1.dat");
    EXPECT_EQ(std::string(path), dir.file("docs") + "/tracking_data1.dat");
    // Eight bytes hold seven characters and the terminator, so the long path must be cut, not
    // written past the end.
    char small[8] = {};
    GetDocumentFilePath(small, sizeof small, "x");
    EXPECT_EQ(std::string(small).size(), 7u);
}

TEST_F(DocumentsTest, InstallIdentifierIsMadeOnceAndKept) {
    const std::string id = device::installIdentifier();
    ASSERT_EQ(id.size(), 40u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The file holds the 40 hex digits and a newline; the newline is not part of the returned
    // identifier.
    EXPECT_EQ(qxtest::readFileBytes(dir.file("docs/install_id")), id + "\n");
    EXPECT_EQ(device::installIdentifier(), id);
    char buffer[256] = {};
    GetDeviceUniqueIdentifier(buffer);
    EXPECT_EQ(std::string(buffer), id);

    // Another folder is another install; a broken stored identifier is replaced.
    device::setDocumentsPath(dir.file("other"));
    std::filesystem::create_directories(dir.file("other"));
    // This stored value has the wrong length and characters outside the lowercase hex set, so it
    // must be replaced, on disk as well.
    qxtest::writeFileBytes(dir.file("other/install_id"), "00:1A:2B:3C:4D:5E\n");
    const std::string other = device::installIdentifier();
    EXPECT_EQ(other.size(), 40u);
    EXPECT_NE(other, id);
    EXPECT_EQ(qxtest::readFileBytes(dir.file("other/install_id")), other + "\n");
    // Going back to the first folder must give its old identifier, which shows that the value
    // follows the folder and not the process.
    device::setDocumentsPath(dir.file("docs"));
    EXPECT_EQ(device::installIdentifier(), id);
}

TEST_F(DocumentsTest, TrackingIsOffUnlessTheStoredChoiceIsOn) {
    struct Case {
        const char* stored; // null: no file
        bool on;
    };
    // Only "on", with or without one newline, turns tracking on. "ON" and "onward" rule out
    // matches that ignore case or look only at the start.
    const Case cases[] = {{nullptr, false}, {"on\n", true}, {"on", true}, {"off\n", false}, {"ON\n", false}, {"onward", false}, {"", false}};
    std::filesystem::create_directories(dir.file("docs"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        std::filesystem::remove(dir.file("docs/tracking_setting"));
        if (c.stored) qxtest::writeFileBytes(dir.file("docs/tracking_setting"), c.stored);
        // Starts from the opposite value, so the check passes only if loading really sets the
        // flag, including to off when there is no file.
        device::setTrackingEnabled(!c.on);
        EXPECT_EQ(device::loadTrackingSetting(), c.on);
        EXPECT_EQ(device::trackingEnabled(), c.on);
    }
    ASSERT_TRUE(device::saveTrackingSetting(true));
    // Clears the flag in memory, so the true below must come from the saved file.
    device::setTrackingEnabled(false);
    EXPECT_TRUE(device::loadTrackingSetting());
    // A finished save leaves no temporary file beside the setting.
    EXPECT_FALSE(std::filesystem::exists(dir.file("docs/tracking_setting.tmp")));
}

TEST_F(DocumentsTest, DurableWriteReplacesWholeOrNotAtAll) {
    std::filesystem::create_directories(dir.file("docs"));
    const std::string path = dir.file("docs/f");
    ASSERT_TRUE(device::writeFileDurably(path, "one", 3));
    // The second text is longer and replaces the first whole, with nothing appended.
    ASSERT_TRUE(device::writeFileDurably(path, "second", 6));
    EXPECT_EQ(qxtest::readFileBytes(path), "second");
    std::string error;
    // The parent folder does not exist, so the write fails, and the error must name the path.
    EXPECT_FALSE(device::writeFileDurably(dir.file("missing/f"), "x", 1, &error));
    EXPECT_NE(error.find("missing/f"), std::string::npos);
    EXPECT_EQ(qxtest::readFileBytes(path), "second");
}

// Sixteen bytes include the terminator. Of the 18 digits, 14 fit before the "v" and 15 without it,
// so the suffix survives and the version is cut.
TEST(BundleVersion, CopiedIntoSixteenBytesWithTheSuffix) {
    device::setBundleVersion("2.5.1");
    EXPECT_STREQ(GetBundleVersion(true), "2.5.1v");
    EXPECT_STREQ(GetBundleVersion(false), "2.5.1");
    device::setBundleVersion("123456789012345678");
    EXPECT_STREQ(GetBundleVersion(true), "12345678901234v");
    EXPECT_STREQ(GetBundleVersion(false), "123456789012345");
    // The version is process-wide, so a short one is left for later tests.
    device::setBundleVersion("1.0.0");
}

} // namespace documents_test
