// Game::Init makes the sample bitmap font "font_simple1.bmp" the GUI skin's font, sampled nearest.
#include "game/core/HeadlessGame.h"

#include "IDevice.h"
#include "gui/CGUIFont.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUISkin.h"
#include "gui/IGUISpriteBank.h"
#include "video/ITexture.h"

// Everything below stays inside this file when unity builds join test files.
namespace skin_font_game_test {

TEST_F(HeadlessGameTest, GameInitMakesTheSampleBitmapFontTheSkinsFont) {
    Game::Create();
    Game* game = Game::GetInstance();
    ASSERT_TRUE(game && game->GetDevice());
    game->Init();
    zorvik::gui::IGUIEnvironment* gui = game->GetDevice()->getGUIEnvironment();
    ASSERT_NE(gui, nullptr);
    zorvik::gui::IGUIFont* font = gui->getFont(Game::kSkinFontFile);
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font, gui->getBuiltInFont());
    EXPECT_EQ(gui->getSkin()->getFont(zorvik::gui::EGDF_DEFAULT), font);
    ASSERT_EQ(font->getType(), zorvik::gui::EGFT_BITMAP);
    auto* bitmap = static_cast<zorvik::gui::CGUIFont*>(font);
    // Characters 32 to 126, 6 pixels apart and 9 high.
    EXPECT_EQ(bitmap->getAreas().size(), 95u);
    EXPECT_EQ(font->getDimension(L"Race!").Width, 30);
    EXPECT_EQ(font->getDimension(L"Race!").Height, 9);
    zorvik::gui::IGUISpriteBank* bank = bitmap->getSpriteBank();
    ASSERT_GE(bank->getTextureCount(), 1u);
    for (zorvik::u32 i = 0; i < bank->getTextureCount(); ++i) {
        ASSERT_TRUE(bank->getTexture(i));
        EXPECT_EQ(bank->getTexture(i)->getMinFilter(), zorvik::video::ETF_NEAREST);
        EXPECT_EQ(bank->getTexture(i)->getMagFilter(), zorvik::video::ETF_NEAREST);
    }
    EXPECT_FALSE(m_logger.contains("Could not load font"));
}

} // namespace skin_font_game_test
