// The menus' own-music natives called through the Flash player's native registry, over the
// sound manager's music bridge and the scripted media library: pages in every mode, next and
// previous, the pending page, the info object, collection and item choice, play and pause.
#include "SoundTestUtil.h"

#include "menus/TextManager.h"
#include "sound/SoundMusicNatives.h"

#include "swfplayer/as_array.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_function.h"
#include "swfplayer/as_native.h"
#include "swfplayer/as_object.h"
#include "swfplayer/player.h"

#include "CEngineObjectFactory.h"
#include "FileIndexFormat.h"
#include "IFileSystem.h"

#include <boost/intrusive_ptr.hpp>

#include <initializer_list>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace sound_music_natives_test {

namespace {

namespace pm = platform::media;
using swfplayer::as_value;

// A plain copy of one list entry, so that the tests can compare members after the script value is
// gone.
struct Item {
    int index;
    int type;
    std::string name;
};

// Each test runs on a fresh script player and environment above the sound manager of the base
// fixture. call() invokes a native, item() and page() turn its answer into plain structs, and
// m_sound is read or set directly to check the browse and selected indices.
class MusicNativesTest : public soundtest::SoundManagerTest {
protected:
    void SetUp() override {
        soundtest::SoundManagerTest::SetUp();
        m_player = new swfplayer::player;
        // The environment takes a raw pointer to the player, so the player must exist first and
        // TearDown deletes the environment before letting the player go.
        m_env = new swfplayer::as_environment(m_player.get_ptr());
        RegisterMusicNatives();
    }
    void TearDown() override {
        delete m_env;
        m_player = nullptr;
        swfplayer::clear_native_tables();
        soundtest::SoundManagerTest::TearDown();
    }
    // count artists with one song each ("Song 0" by "Artist 00", ...), and two playlists.
    void fillLibrary(int count) {
        std::vector<pm::ItemPtr> songs;
        for (int i = 0; i < count; ++i) {
            auto item = std::make_shared<pm::MediaItem>();
            item->title = "Song " + std::to_string(i);
            // The zero keeps text order equal to number order ("Artist 02" before "Artist 10"), so
            // artist i stands at index i even in a sorted list. This holds up to 99.
            item->artist = (i < 10 ? "Artist 0" : "Artist ") + std::to_string(i);
            item->album = "Album";
            item->duration = 100.0 + i;
            item->persistentId = 100 + i;
            songs.push_back(item);
        }
        m_songs = songs;
        library()->endGeneratingChangeNotifications();
        // The playlists use the first two songs, so count must be at least 2.
        library()->setContent(songs, {{{songs[0]}, "Road"}, {{songs[1]}, "Calm"}});
        library()->beginGeneratingChangeNotifications();
    }
    // The next state read delivers the player's state.
    void primeState(pm::PlaybackState state) {
        player()->setState(state);
        drain();
        // The returned state is ignored here. The read is made for the request it starts, and
        // dispatch() delivers the answer that the natives then work from.
        m_engine->IPodGetState();
        dispatch();
    }
    // Calls a native as the script machine would, but without a this object: arguments go on the
    // environment's stack and the native writes its answer into result.
    as_value call(const char* name, std::initializer_list<as_value> args) {
        as_value fn;
        // An ASSERT cannot be used here, since it needs a function that returns void.
        EXPECT_TRUE(swfplayer::get_registered_native(swfplayer::BUILTIN_OBJECT_METHOD, name, &fn)) << name;
        auto* native = static_cast<swfplayer::as_c_function*>(fn.to_object());
        std::vector<as_value> list(args);
        // Pushed last to first, so that the first argument ends on top. For {2, 5} the stack gets
        // 5, then 2, and the top index handed to fn_call below is that of the 2. That index must
        // therefore be read after the pushes.
        for (int i = static_cast<int>(list.size()) - 1; i >= 0; i--) m_env->push(list[i]);
        as_value result;
        swfplayer::fn_call call(&result, nullptr, nullptr, m_env, static_cast<int>(list.size()), m_env->get_top_index(),
                                name);
        native->m_func(call);
        // Drops as many values as were pushed, which leaves the stack level for the next call.
        m_env->drop(static_cast<int>(list.size()));
        return result;
    }
    static Item item(const as_value& v) {
        // The defaults differ from the -1 and empty name of a pending entry, so a member that is
        // absent cannot pass for a pending one.
        Item out{-100, -100, "?"};
        swfplayer::as_object* o = v.to_object();
        if (!o) return out;
        as_value x;
        if (o->get_member("index", &x)) out.index = static_cast<int>(x.to_number());
        if (o->get_member("type", &x)) out.type = static_cast<int>(x.to_number());
        if (o->get_member("name", &x)) out.name = x.to_string();
        return out;
    }
    // An undefined value and an empty array both give an empty vector. A test that must tell them
    // apart has to look at the value itself.
    static std::vector<Item> page(const as_value& v) {
        std::vector<Item> out;
        auto* array = dynamic_cast<swfplayer::as_array*>(v.to_object());
        if (!array) return out;
        for (int i = 0; i < array->size(); ++i) out.push_back(item(array->elements()[i]));
        return out;
    }

    swfplayer::smart_ptr<swfplayer::player> m_player;
    swfplayer::as_environment* m_env = nullptr;
    // Kept so that a test can make a known library song the one now playing.
    std::vector<pm::ItemPtr> m_songs;
};

TEST_F(MusicNativesTest, BrowsingArtistsPageByPageAndOneByOne) {
    fillLibrary(12);
    call("IpodSelectCollectionType", {as_value(1)});
    // The count has to be known before paging. While it is still being read, IpodGetPage answers
    // with a pending page instead of items.
    ASSERT_EQ(fetch(&zud::ZudEngineIPod::IPodGetArtistCount), 12);
    const std::vector<Item> first = page(call("IpodGetPage", {as_value(2), as_value(5)}));
    ASSERT_EQ(first.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(first[i].index, i);
        EXPECT_EQ(first[i].type, 1);
        EXPECT_EQ(first[i].name, "Artist 0" + std::to_string(i));
    }
    // The browse index is the end of the shown window, one past its last item: items 0 to 4 leave
    // it at 5.
    EXPECT_EQ(m_sound->m_nBrowseIndex, 5);
    Item next = item(call("IpodGetNext", {}));
    EXPECT_EQ(next.index, 5);
    EXPECT_EQ(next.name, "Artist 05");
    EXPECT_EQ(m_sound->m_nBrowseIndex, 6);
    // The argument counts back from the browse index: 6 - 6 = 0 gives item 0. The index itself
    // moves back by only one, from 6 to 5, so a window of five slides from items 1-5 to 0-4.
    Item previous = item(call("IpodGetPrevious", {as_value(6)}));
    EXPECT_EQ(previous.index, 0);
    EXPECT_EQ(m_sound->m_nBrowseIndex, 5);
    // Past either end there is no result and nothing moves.
    m_sound->m_nBrowseIndex = 12;
    // Index 12 equals the item count, so there is no next item, and 12 - 13 = -1 lies before the
    // first.
    EXPECT_TRUE(call("IpodGetNext", {}).is_undefined());
    EXPECT_TRUE(call("IpodGetPrevious", {as_value(13)}).is_undefined());
    EXPECT_EQ(m_sound->m_nBrowseIndex, 12);
}

TEST_F(MusicNativesTest, PageWindowsForEveryMode) {
    fillLibrary(12);
    call("IpodSelectCollectionType", {as_value(1)});
    ASSERT_EQ(fetch(&zud::ZudEngineIPod::IPodGetArtistCount), 12);
    const struct {
        int browse, mode, size, first, count;
    } rows[] = {{5, 0, 5, 4, 5},  {9, 1, 5, 0, 5},  {3, 2, 5, 0, 5},   {0, 3, 5, 7, 5},  {6, 4, 5, 2, 5},
                {8, 5, 5, 2, 5},  {10, 0, 5, 7, 5}, {3, 1, 5, 0, 5},   {7, 9, 5, 0, 5},  {11, -4, 3, 0, 3},
                {4, 2, 0, 0, 0},  {4, 2, -3, 0, 0}, {4, 2, 100, 0, 12}, {2, 5, 5, 0, 5}, {12, 4, 4, 8, 4}};
    for (const auto& row : rows) {
        // Set for each row, because the call before it moved the index.
        m_sound->m_nBrowseIndex = row.browse;
        const as_value result = call("IpodGetPage", {as_value(row.mode), as_value(row.size)});
        // An empty page must still be an array, which the item count alone would not show.
        ASSERT_TRUE(result.to_object() != nullptr) << "mode " << row.mode << " from " << row.browse;
        const std::vector<Item> items = page(result);
        ASSERT_EQ(static_cast<int>(items.size()), row.count) << "mode " << row.mode << " from " << row.browse;
        for (int i = 0; i < row.count; ++i) EXPECT_EQ(items[i].index, row.first + i);
        EXPECT_EQ(m_sound->m_nBrowseIndex, row.first + row.count) << "the browse index ends at the window's end";
    }
}

TEST_F(MusicNativesTest, ThreeItemsAndAPendingCountGiveAPendingPage) {
    fillLibrary(3);
    call("IpodSelectCollectionType", {as_value(0)});
    ASSERT_EQ(fetch(&zud::ZudEngineIPod::IPodGetSongCount), 3);
    // Five items are asked for but only three exist, so the page is cut to three and starts at 0.
    const std::vector<Item> items = page(call("IpodGetPage", {as_value(3), as_value(5)}));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].name, "Song 2");
    EXPECT_EQ(items[2].type, 0);
    // Another collection whose count is still being read.
    library()->holdQueries(true);
    call("IpodSelectCollectionType", {as_value(2)});
    m_sound->m_nBrowseIndex = 1;
    const std::vector<Item> pending = page(call("IpodGetPage", {as_value(2), as_value(4)}));
    ASSERT_EQ(pending.size(), 4u);
    for (const Item& p : pending) {
        EXPECT_EQ(p.index, -1);
        EXPECT_EQ(p.type, -1);
    }
    // Entry 1 is checked because entry 0 of a pending page is the one that carries the loading
    // text.
    EXPECT_EQ(pending[1].name, "");
    EXPECT_EQ(m_sound->m_nBrowseIndex, 1) << "a pending page changes nothing";
    // Without a known count nothing else bounds the page, so the requested size is cut to the cap.
    EXPECT_EQ(page(call("IpodGetPage", {as_value(2), as_value(100000)})).size(),
              static_cast<std::size_t>(kMusicPendingPageCap));
    library()->holdQueries(false);
    // No collection chosen: no page at all.
    call("IpodSelectCollectionType", {as_value(4)});
    EXPECT_TRUE(call("IpodGetPage", {as_value(2), as_value(4)}).is_undefined());
}

TEST_F(MusicNativesTest, APendingPageOpensWithTheLocalisedLoadingText) {
    // The text packs of the sample content, in English and in French.
    zorvik::io::IFileSystem* raw = nullptr;
    zorvik::CEngineObjectFactory::getActive()->createFileSystem(raw);
    boost::intrusive_ptr<zorvik::io::IFileSystem> fs = qxtest::adopt(raw);
    ASSERT_TRUE(fs);
    // The index file is opened by its bare name below, so the working directory must be set first.
    ASSERT_TRUE(fs->changeWorkingDirectoryTo((qxtest::binaryDir() + "/content/data").c_str()));
    ASSERT_TRUE(fs->loadFileIndex("file000000.dat", zorvik::io::kDefaultFileIndexFormat.key, ""));
    TextManager* texts = TextManager::CreateInstance();
    // The lambda holds its own reference to the file system, which keeps it alive as long as the
    // opener is.
    texts->SetFileOpener([fs](const char* name) { return fs->createAndOpenFile(name); });
    fillLibrary(12);
    library()->holdQueries(true);
    call("IpodSelectCollectionType", {as_value(1)});
    // Queries stay held for both rounds. The second page showing the French text proves that the
    // text is looked up for each page, not kept from the first.
    for (const auto& [language, loading] : {std::pair{1, "Loading..."}, std::pair{2, "Chargement..."}}) {
        ASSERT_EQ(texts->SetLanguageIndex(language), 0);
        const std::vector<Item> pending = page(call("IpodGetPage", {as_value(0), as_value(3)}));
        ASSERT_EQ(pending.size(), 3u) << language;
        EXPECT_EQ(pending[0].name, loading) << "text 3 of the general pack";
        EXPECT_EQ(pending[1].name, "");
        EXPECT_EQ(pending[2].name, "");
    }
    library()->holdQueries(false);
    TextManager::DestroyInstance();
}

TEST_F(MusicNativesTest, ChoosingAnArtistQueuesItAndItemsTurnIntoSongs) {
    fillLibrary(12);
    // The song count is fetched in advance because the list turns into songs once an artist is
    // chosen, and the page below would otherwise be pending.
    ASSERT_EQ(fetch(&zud::ZudEngineIPod::IPodGetSongCount), 12);
    call("IpodSelectCollectionType", {as_value(1)});
    ASSERT_EQ(fetch(&zud::ZudEngineIPod::IPodGetArtistCount), 12);
    primeState(pm::kStatePlaying);
    // Only the difference counts, since setting up may already have stopped the player.
    const int stopsBefore = player()->stopCalls();
    call("IpodSelectItem", {as_value(4.9)});
    drain();
    EXPECT_EQ(m_sound->m_nSelectedIndex, 4) << "the index is truncated";
    EXPECT_EQ(player()->stopCalls(), stopsBefore + 1);
    ASSERT_EQ(player()->queue().size(), 1u);
    EXPECT_EQ(player()->queue()[0]->artist, "Artist 04");
    EXPECT_EQ(player()->playbackState(), pm::kStatePlaying);
    m_sound->m_nBrowseIndex = 0;
    const std::vector<Item> items = page(call("IpodGetPage", {as_value(2), as_value(3)}));
    // The chosen artist has one song, yet three come back: the page runs over the whole song list.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].type, 0);
    EXPECT_EQ(items[1].name, "Song 1");
    // Choosing a collection type forgets the choice.
    call("IpodSelectCollectionType", {as_value(2)});
    EXPECT_EQ(m_sound->m_nSelectedIndex, -1);
    EXPECT_EQ(m_sound->m_nBrowseIndex, 0);
}

TEST_F(MusicNativesTest, PlayStopTogglesAndInfoReportsTheState) {
    fillLibrary(12);
    call("IpodSelectCollectionType", {as_value(0)});
    ASSERT_EQ(fetch(&zud::ZudEngineIPod::IPodGetSongCount), 12);
    m_engine->IPodPlayPlaylist(-1);
    m_engine->IPodPlay();
    drain();
    // The click acts on the last state delivered, so each click is preceded by priming the state
    // it should see.
    primeState(pm::kStatePlaying);
    // The answer is the state being switched to: 1 for paused here, 0 for playing below, the same
    // code as player_state in the info object.
    EXPECT_EQ(call("IpodPlayStopClicked", {}).to_number(), 1);
    drain();
    EXPECT_EQ(player()->playbackState(), pm::kStatePaused);
    primeState(pm::kStatePaused);
    EXPECT_EQ(call("IpodPlayStopClicked", {}).to_number(), 0);
    drain();
    EXPECT_EQ(player()->playbackState(), pm::kStatePlaying);

    player()->setNowPlaying(m_songs[3], 12.5);
    primeState(pm::kStatePlaying);
    // The null outputs make this a bare request; dispatch() brings in the song and time that the
    // info object reports.
    m_engine->IPodGetNowPlaying(nullptr, nullptr, nullptr, nullptr, nullptr);
    dispatch();
    m_sound->m_nBrowseIndex = 7;
    swfplayer::as_object* info = new swfplayer::as_object(m_player.get_ptr());
    // Holds a reference for the whole test, so the object can still be read once the temporary
    // argument value is gone.
    swfplayer::smart_ptr<swfplayer::as_object> keep(info);
    call("IpodGetInfo", {as_value(info)});
    const struct {
        const char* member;
        double number;
    } numbers[] = {{"collection_type", 0}, {"current_collection_count", 12}, {"browse_index", 7},
                   {"selected_index", -1}, {"player_state", 0},             {"current_song_time", 12.5},
                   {"current_song_duration", 103}};
    as_value v;
    for (const auto& n : numbers) {
        ASSERT_TRUE(info->get_member(n.member, &v)) << n.member;
        EXPECT_DOUBLE_EQ(v.to_number(), n.number) << n.member;
    }
    ASSERT_TRUE(info->get_member("current_song_title", &v));
    EXPECT_STREQ(v.to_string(), "Song 3");
    ASSERT_TRUE(info->get_member("current_song_artist", &v));
    EXPECT_STREQ(v.to_string(), "Artist 03");
    // Not an object: nothing happens.
    call("IpodGetInfo", {as_value(3)});
}

} // namespace

} // namespace sound_music_natives_test
