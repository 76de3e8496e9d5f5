// Game::Init builds the track list from the sample content's twelve track files; the Game takes it
// away when it is destroyed, and a data folder without tracks leaves every entry zeroed.
#include "game/core/HeadlessGame.h"

#include "IReadFile.h"
#include "track/TrackList.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace game_track_list_test {

namespace {

class GameTrackListTest : public HeadlessGameTest {};

} // namespace

TEST_F(GameTrackListTest, InitLoadsTheTwelveTracksAndDestroyTakesThemAway) {
    Game::Create();
    Game* game = Game::GetInstance();
    ASSERT_TRUE(game && game->GetDevice());
    game->m_nDeviceModel = 11;
    ASSERT_TRUE(game->Init());
    TrackList* tracks = TrackList::FindInstance();
    ASSERT_NE(tracks, nullptr);
    for (int i = 0; i < tracks->GetTrackCount(); ++i) EXPECT_EQ(tracks->FindTrack(i + 1), i);
    EXPECT_EQ(tracks->GetTrackState(0), 1);
    EXPECT_EQ(tracks->GetTrackBaseName(0), "Alps");
    // device model 11 reads header word 28 (the sample tracks' 120000), capped at the limit
    EXPECT_EQ(tracks->GetDeviceLimit(0), 100000.f);
    // the object section opens through the engine's file system
    zorvik::io::IReadFile* section = tracks->OpenTrackSection(0, 1);
    ASSERT_NE(section, nullptr);
    section->drop();
    EXPECT_FALSE(m_logger.contains("TrackList"));
    Game::Destroy();
    EXPECT_EQ(TrackList::FindInstance(), nullptr);
}

TEST_F(GameTrackListTest, DataFolderWithoutTracksLeavesTheEntriesZeroed) {
    qxtest::TempDir empty;
    SetResourcePath(empty.path().string());
    Game::Create();
    ASSERT_TRUE(Game::GetInstance()->Init());
    TrackList* tracks = TrackList::FindInstance();
    ASSERT_NE(tracks, nullptr);
    for (int id = 0; id <= 12; ++id) EXPECT_EQ(tracks->FindTrack(id), -1);
    EXPECT_EQ(tracks->GetTrackFileName(11), "Tokyo.track");
    EXPECT_EQ(m_logger.count("has no header; it matches no track id"), 12);
}

} // namespace game_track_list_test
