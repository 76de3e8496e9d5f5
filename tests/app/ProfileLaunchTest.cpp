// The shell's profile steps: the slots loaded at start-up, the language chosen once and kept in
// the profile, the play time, the profile's date formats.
#include "app/AppDelegate.h"
#include "core/Game.h"
#include "app/GameApp.h"

#include "game/core/HeadlessGame.h"

#include "core/GameEffects.h"
#include "menus/TextManager.h"
#include "race/DeviceDetailSettings.h"
#include "render/PostEffectManager.h"
#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"
#include "profile/ProfileManager.h"

#include "IDevice.h"
#include "video/IVideoDriver.h"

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

// The graphics detail: a first launch chooses the step that fits the machine's renderer (the
// lighter one on a software renderer) and keeps it in the profile, later runs apply the kept
// step, and a row the launcher forces stays for its run without touching the profile's step.
TEST_F(ProfileLaunchTest, GraphicsDetailIsChosenOnceForTheMachineAndKeptInTheProfile) {
    setenv("LANGUAGE", "en", 1);
    struct Run {
        int32_t kept;
        int32_t row;
        bool dirtyBloom;
        std::string renderer;
    };
    auto launch = [&](int32_t forcedRow) {
        ForceDetailRow(forcedRow);
        CreateGameApp("1.2", (qxtest::binaryDir() + "/content").c_str(), 1, 0, 64, 48);
        Run run{-1, -1, false, ""};
        Game* game = Game::GetInstance();
        if (Profile* profile = GetCurrentProfile()) run.kept = profile->m_graphicsDetail;
        run.row = g_deviceDetailSettings.deviceRow;
        if (PostEffectManager* effects = game ? game->GetPostEffectManager() : nullptr)
            run.dirtyBloom = effects->GetEffect(PostEffectManager::kDirtyBloom) != nullptr;
        if (game && game->GetDevice() && game->GetDevice()->getVideoDriver())
            run.renderer = game->GetDevice()->getVideoDriver()->getRendererName().c_str();
        DestroyGameApp();
        return run;
    };
    const Run first = launch(-1);
    ASSERT_FALSE(first.renderer.empty());
    const int32_t step = FirstLaunchDetailStep(first.renderer.c_str());
    EXPECT_EQ(step, IsSoftwareRenderer(first.renderer.c_str()) ? kDetailMedium : kDetailHigh);
    EXPECT_EQ(first.kept, step);
    EXPECT_EQ(first.row, DetailRowOfStep(step));
    EXPECT_EQ(first.dirtyBloom, DetailRowOfStep(step) > 10);
    EXPECT_NE(GetGraphicsDetailReport().find("chosen for"), std::string::npos) << GetGraphicsDetailReport();

    // Kept in the saved profile: the next run applies it as the player's choice.
    const Run second = launch(-1);
    EXPECT_EQ(second.kept, step);
    EXPECT_EQ(second.row, DetailRowOfStep(step));
    EXPECT_NE(GetGraphicsDetailReport().find("the player's choice"), std::string::npos) << GetGraphicsDetailReport();

    // --device-model's row for the run; the profile keeps its step.
    const Run forced = launch(10);
    EXPECT_EQ(forced.row, 10);
    EXPECT_FALSE(forced.dirtyBloom);
    EXPECT_EQ(forced.kept, step);
    EXPECT_NE(GetGraphicsDetailReport().find("from --device-model"), std::string::npos) << GetGraphicsDetailReport();
    ForceDetailRow(-1);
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
