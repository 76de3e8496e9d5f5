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

// The engine's file system over the data folder and its file index, set as the menus' files.
class MenuData : public ::testing::Test {
protected:
    void SetUp() override {
        zorvik::io::IFileSystem* raw = nullptr;
        zorvik::CEngineObjectFactory::getActive()->createFileSystem(raw);
        m_fs = qxtest::adopt(raw);
        ASSERT_TRUE(m_fs);
        ASSERT_TRUE(m_fs->changeWorkingDirectoryTo((qxtest::binaryDir() + "/content/data").c_str()));
        ASSERT_TRUE(m_fs->loadFileIndex("file000000.dat", zorvik::io::kDefaultFileIndexFormat.key, ""));
        RenderFX::SetFileSystem(m_fs.get());
    }
    void TearDown() override { RenderFX::SetFileSystem(nullptr); }

    boost::intrusive_ptr<zorvik::io::IFileSystem> m_fs;
};

TEST_F(MenuData, TheSampleMenuLoadsFromTheDataFolderAndItsButtonAnswers) {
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
}

TEST_F(MenuData, TheLoaderSamplePullsItsSubScreenIntoItsSlot) {
    {
        MenuHarness menu;
        ASSERT_TRUE(menu.LoadMovie("loader_sample.swf"));
        // The first frame starts the load; the loader's next advance completes it.
        menu.Step(2);
        Log log = menu.TakeLog();
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0], "fscommand partStart|");
        EXPECT_EQ(log[1], "fscommand partInit|");
        const std::string done = "fscommand partComplete|";
        ASSERT_EQ(log[2].rfind(done, 0), 0u) << log[2];
        const std::string counts = log[2].substr(done.size());
        const std::size_t slash = counts.find('/');
        ASSERT_NE(slash, std::string::npos);
        EXPECT_EQ(counts.substr(0, slash), counts.substr(slash + 1));
        EXPECT_GT(std::stoi(counts.substr(0, slash)), 100);
        auto* slot = dynamic_cast<sprite_instance*>(menu.FindCharacter("slot"));
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->get_frame_count(), 2);
        EXPECT_NE(menu.FindCharacter("slot.part_title"), nullptr);
        // The main timeline's ActionScript 3 class gave the root clip its slot trait.
        as_value count;
        ASSERT_TRUE(menu.GetRootMovie()->get_member("count", &count));
        EXPECT_EQ(count.to_number(), 0);
        menu.Step(3);
        EXPECT_TRUE(menu.TakeLog().empty());
        menu.Unload();
    }
}

} // namespace menu_data_test
