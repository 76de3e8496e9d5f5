#include "platform/media/MediaLayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace media_layer_test {

using namespace platform::media;

namespace {

ItemPtr item(const char* title, const char* artist, std::uint64_t id) {
    auto made = std::make_shared<MediaItem>();
    made->title = title;
    made->artist = artist;
    made->persistentId = id;
    return made;
}

struct BackendGuard {
    explicit BackendGuard(const char* name) { MediaLayer::configure(name); }
    ~BackendGuard() { MediaLayer::configure("empty"); }
};

TEST(MediaLayer, EmptyBackendHasAStoppedPlayerOverAnEmptyLibrary) {
    BackendGuard guard("empty");
    EXPECT_EQ(MediaLayer::backend(), "empty");
    MusicPlayer* player = MediaLayer::musicPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(MediaLayer::library(), nullptr);
    for (QueryKind kind : {kQuerySongs, kQueryArtists, kQueryPlaylists})
        EXPECT_TRUE(MediaLayer::library()->query(kind).empty());
    player->setQueueWithAllSongs();
    player->play();
    EXPECT_EQ(player->playbackState(), kStateStopped) << "nothing to play";
    EXPECT_EQ(player->nowPlayingItem(), nullptr);
    EXPECT_EQ(player->playCalls(), 1);
}

TEST(MediaLayer, NoneBackendHasNoPlayerAndUnknownNamesAreEmpty) {
    {
        BackendGuard guard("none");
        EXPECT_EQ(MediaLayer::musicPlayer(), nullptr);
        EXPECT_NE(MediaLayer::library(), nullptr);
    }
    BackendGuard guard("no-such-backend");
    EXPECT_EQ(MediaLayer::backend(), "empty");
}

TEST(MediaLayer, QueriesGroupSongsByArtistAndKeepPlaylists) {
    BackendGuard guard("scripted");
    MediaLibrary& library = *MediaLayer::library();
    const std::vector<ItemPtr> songs = {item("A", "X", 1), item("B", "Y", 2), item("C", "X", 3)};
    library.setContent(songs, {MediaCollection{{songs[1]}, "Mix"}});
    const Collections bySong = library.query(kQuerySongs);
    ASSERT_EQ(bySong.size(), 3u);
    EXPECT_EQ(bySong[2].representativeItem()->title, "C");
    const Collections byArtist = library.query(kQueryArtists);
    ASSERT_EQ(byArtist.size(), 2u);
    EXPECT_EQ(byArtist[0].items.size(), 2u);
    EXPECT_EQ(byArtist[1].representativeItem()->artist, "Y");
    const Collections playlists = library.query(kQueryPlaylists);
    ASSERT_EQ(playlists.size(), 1u);
    EXPECT_EQ(playlists[0].name, "Mix");
}

TEST(MediaLayer, HeldQueryWaitsUntilReleasedOrAborted) {
    BackendGuard guard("scripted");
    MediaLibrary& library = *MediaLayer::library();
    library.setContent({item("A", "X", 1)}, {});
    library.holdQueries(true);
    std::atomic<std::uint8_t> abort{0};
    std::atomic<int> done{0};
    std::thread released([&] {
        EXPECT_EQ(library.query(kQuerySongs).size(), 1u);
        ++done;
    });
    std::thread aborted([&] {
        library.query(kQuerySongs, &abort);
        ++done;
    });
    while (library.queriesWaiting() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    abort.store(1);
    aborted.join();
    EXPECT_EQ(done.load(), 1);
    library.holdQueries(false);
    released.join();
    EXPECT_EQ(done.load(), 2);
}

TEST(MediaLayer, NotificationsOnlyWhileGenerated) {
    BackendGuard guard("scripted");
    MusicPlayer& player = *MediaLayer::musicPlayer();
    MediaLibrary& library = *MediaLayer::library();
    int states = 0, items = 0, changes = 0;
    player.setStateObserver([&] { ++states; });
    player.setItemObserver([&] { ++items; });
    library.setChangeObserver([&] { ++changes; });
    player.setState(kStatePlaying);
    library.setContent({}, {});
    EXPECT_EQ(states + changes, 0);

    player.beginGeneratingPlaybackNotifications();
    library.beginGeneratingChangeNotifications();
    player.setQueue(MediaCollection{{item("A", "X", 1)}, {}});
    player.stop();
    player.play();
    EXPECT_EQ(states, 2);
    EXPECT_EQ(items, 1);
    player.play(); // already playing
    player.pause();
    player.pause();
    EXPECT_EQ(states, 3);
    EXPECT_EQ(player.playbackState(), kStatePaused);
    player.setNowPlaying(item("B", "Y", 2), 12.0);
    EXPECT_EQ(items, 2);
    EXPECT_DOUBLE_EQ(player.currentPlaybackTime(), 12.0);
    library.setContent({item("C", "Z", 3)}, {});
    EXPECT_EQ(changes, 1);

    player.endGeneratingPlaybackNotifications();
    library.endGeneratingChangeNotifications();
    player.stop();
    library.setContent({}, {});
    EXPECT_EQ(states, 3);
    EXPECT_EQ(changes, 1);
}

} // namespace

} // namespace media_layer_test
