// The shell's profile steps: the slots loaded at start-up, the language chosen once and kept in
// the profile, the play time, the profile's date formats.
#include "app/AppDelegate.h"
#include "core/Game.h"
#include "app/GameApp.h"

#include "game/core/HeadlessGame.h"

#include "menus/TextManager.h"
#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"
#include "profile/ProfileManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace profile_launch_test {

class ProfileLaunchTest : public HeadlessGameTest {
protected:
    void SetUp() override {
        HeadlessGameTest::SetUp();
        platform::device::setDocumentsPath(m_dir.file("documents"));
        platform::device::setBundlePath(qxtest::binaryDir() + "/content");
    }
    void TearDown() override {
        unsetenv("LANGUAGE");
        platform::device::setBundlePath("");
        platform::device::setDocumentsPath("");
        HeadlessGameTest::TearDown();
    }
    // One run of the application with the environment's language.
    int32_t Launch(const char* language) {
        setenv("LANGUAGE", language, 1);
        CreateGameApp("1.2", (qxtest::binaryDir() + "/content").c_str(), 1, 0, 64, 48);
        ProfileManager* profiles = ProfileManager::FindInstance();
        EXPECT_NE(profiles, nullptr);
        EXPECT_EQ(profiles ? profiles->GetCurrentSlot() : -1, 1);
        const int32_t text = TextManager::GetInstance()->GetLanguageIndex();
        EXPECT_EQ(GetCurrentProfile()->GetLanguage(), text);
        DestroyGameApp();
        return text;
    }

    qxtest::TempDir m_dir;
};

TEST_F(ProfileLaunchTest, LanguageIsChosenOnceAndKeptInTheProfile) {
    EXPECT_EQ(Launch("fr"), 2);
    EXPECT_TRUE(std::filesystem::exists(m_dir.file("documents/profileInit.sav")));
    EXPECT_TRUE(std::filesystem::exists(m_dir.file("documents/profile1.sav")));
    // The next run keeps the player's language whatever the environment says.
    EXPECT_EQ(Launch("de"), 2);
}

TEST(ProfileDateTest, DatesFollowTheProfileLanguage) {
    Profile profile;
    SetCurrentProfileSource([&] { return &profile; });
    const struct {
        int32_t language;
        const char* text;
    } cases[] = {{6, "2011.05.23"}, {3, "23.05.2011"}, {2, "23/05/2011"}, {4, "23/05/2011"},
                 {5, "23/05/2011"}, {1, "05/23/2011"}, {7, "05/23/2011"}, {-1, "05/23/2011"}};
    for (const auto& c : cases) {
        profile.SetLanguage(c.language);
        char out[32] = {};
        EXPECT_STREQ(Game::FormatDate(20110523, out), c.text) << c.language;
    }
    SetCurrentProfileSource(nullptr);
}

} // namespace profile_launch_test
