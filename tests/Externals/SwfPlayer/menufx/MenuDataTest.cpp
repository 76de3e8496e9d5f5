// The sample menu of the data folder (content/flash/menu_sample.txt compiled by the content
// build) loaded through the menu layer over the engine's file system and its file index.
#include "menufx/MenuHarness.h"

#include "swfplayer/edit_text_character.h"
#include "swfplayer/sprite_instance.h"

#include "CEngineObjectFactory.h"
#include "FileIndexFormat.h"
#include "IFileSystem.h"
#include "support/TestSupport.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace menu_data_test {

using namespace swfplayer;
using Log = std::vector<std::string>;

TEST(MenuData, TheSampleMenuLoadsFromTheDataFolderAndItsButtonAnswers) {
    zorvik::io::IFileSystem* raw = nullptr;
    zorvik::CEngineObjectFactory::getActive()->createFileSystem(raw);
    boost::intrusive_ptr<zorvik::io::IFileSystem> fs = qxtest::adopt(raw);
    ASSERT_TRUE(fs);
    ASSERT_TRUE(fs->changeWorkingDirectoryTo((qxtest::binaryDir() + "/content/data").c_str()));
    ASSERT_TRUE(fs->loadFileIndex("file000000.dat", zorvik::io::kDefaultFileIndexFormat.key, ""));
    RenderFX::SetFileSystem(fs.get());
    {
        MenuHarness menu;
        ASSERT_TRUE(menu.LoadMovie("menu_sample.swf"));
        menu.Step(1);
        ASSERT_NE(menu.FindCharacter("controller"), nullptr);
        auto* title = menu.FindCharacter("title");
        ASSERT_TRUE(title && title->is(AS_EDIT_TEXT));
        EXPECT_STREQ(static_cast<edit_text_character*>(title)->get_text().c_str(), "Quorvex");
        character* button = menu.FindCharacter("btn_start");
        ASSERT_NE(button, nullptr);

        // As the game's menus run: animations on, the focus taken on the press.
        menu.SetFlags(0x80 | 0x10);
        menu.Touch(240, 160, false);
        menu.Touch(240, 160, true);
        EXPECT_EQ(button->get_current_frame(), 1);
        menu.Touch(240, 160, false);
        EXPECT_EQ(menu.TakeLog(), (Log{"focus_in btn_start c0", "roll_out btn_start c0", "roll_over btn_start c0",
                                       "press btn_start c0", "release btn_start c0"}));
        menu.Step(3);
        EXPECT_EQ(menu.TakeLog(), (Log{"clicked btn_start c0"}));
        menu.Unload();
    }
    RenderFX::SetFileSystem(nullptr);
}

} // namespace menu_data_test
