// The Game makes the text manager and the Flash variables, Game::Init loads the English texts of
// the sample content, and the device's language picks the language the shell sets.
#include "app/GameApp.h"
#include "game/core/HeadlessGame.h"

#include "menus/FlashDataBase.h"
#include "menus/TextManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace game_texts_test {

namespace {

class GameTextsTest : public HeadlessGameTest {};

TEST_F(GameTextsTest, InitLoadsEnglishAndDestroyTakesTheTextsAway) {
    Game::Create();
    Game* game = Game::GetInstance();
    ASSERT_TRUE(game && game->GetDevice());
    TextManager* texts = TextManager::GetInstance();
    ASSERT_NE(texts, nullptr);
    // The constructor makes the text manager without a language, so the index reads 0 here. Init
    // later fills this same object, which is why the pointer taken above also serves for the
    // checks after it.
    EXPECT_EQ(texts->GetLanguageIndex(), 0);
    ASSERT_NE(FlashDataBase::FindInstance(), nullptr) << "made by the constructor";
    EXPECT_EQ(game->GetFlashDataBase(), FlashDataBase::FindInstance());
    EXPECT_EQ(game->GetFlashDataBase()->GetNumber(42), 1);
    ASSERT_TRUE(game->Init());
    EXPECT_EQ(texts->GetLanguageIndex(), 1);
    EXPECT_STREQ(texts->GetLanguageName(), "english");
    EXPECT_STREQ(GetRaceTypeText(0), "Normal Race");
    std::string money;
    texts->FormatMoney(1500, money, 2);
    EXPECT_EQ(money, "$1,500");
    // A successful load logs nothing under this name, whereas the test below expects such a line
    // when the file does not open.
    EXPECT_FALSE(m_logger.contains("TextManager"));
    Game::Destroy();
    EXPECT_EQ(TextManager::GetInstance(), nullptr);
    EXPECT_EQ(FlashDataBase::FindInstance(), nullptr);
    // Destroy leaves `texts` and `game` dangling, so only the static lookups and this free
    // function may be used from here. Without a manager the function gives an empty string.
    EXPECT_STREQ(GetRaceTypeText(0), "");
}

TEST_F(GameTextsTest, DataFolderWithoutTextsReadsNotLoaded) {
    qxtest::TempDir empty;
    // The path must be set before Init reads the texts, and `empty` must outlive that call.
    SetResourcePath(empty.path().string());
    Game::Create();
    ASSERT_TRUE(Game::GetInstance()->Init());
    EXPECT_TRUE(m_logger.contains("TextManager: UK.bar does not open"));
    EXPECT_STREQ(GetRaceTypeText(0), "!!NOT LOADED!!");
}

// Restores one environment variable at the end of the scope.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : m_name(name) {
        const char* v = std::getenv(name);
        // Keeps an unset variable apart from one set to an empty string, so the destructor knows
        // whether to set or unset it.
        m_had = v != nullptr;
        // Copied because a later setenv or unsetenv may invalidate the pointer from getenv.
        if (v) m_value = v;
    }
    ~SavedVariable() {
        if (m_had)
            setenv(m_name, m_value.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Held without a copy, so the name must outlive this object, as a string literal does.
    const char* m_name;
    bool m_had = false;
    std::string m_value;
};

TEST(LanguageIndexFromDevice, MapsTheFirstTwoLettersOfThePreferredLanguage) {
    SavedVariable language("LANGUAGE"), all("LC_ALL"), lang("LANG");
    // With both cleared, the result in the loop depends on LANGUAGE alone.
    unsetenv("LC_ALL");
    unsetenv("LANG");
    const struct {
        const char* code;
        int32_t index;
    } cases[] = {
        {"en_GB.UTF-8", 1}, {"fr_FR.UTF-8", 2}, {"de", 3},    {"es-ES", 4}, {"it_IT", 5},
        {"ja_JP.UTF-8", 6}, {"pt_BR", 7},       {"zh_CN", 8}, {"ko", 9},    {"nl_NL", -1},
        {"e", -1},          {"C", 1},
    };
    for (const auto& c : cases) {
        setenv("LANGUAGE", c.code, 1);
        EXPECT_EQ(LanguageIndexFromDevice(), c.index) << c.code;
    }
    // LANG only decides once LANGUAGE is gone: "ko_KR.UTF-8" gives 9, as "ko" did above.
    unsetenv("LANGUAGE");
    setenv("LANG", "ko_KR.UTF-8", 1);
    EXPECT_EQ(LanguageIndexFromDevice(), 9);
}

} // namespace

} // namespace game_texts_test
