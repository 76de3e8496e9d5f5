// The music bridge through the game's facade, over the scripted media layer: the command
// queue, the lazily filled lists with their one-query-at-a-time thread, snapshots delivered
// once, notifications and the polling that replaces them after a library change.
#include "ZudIPodTestUtil.h"
#include "support/Wait.h"

// Everything below stays inside this file when unity builds join test files.
namespace zud_ipod_player_test {

namespace {

using namespace zudtest;
namespace pm = platform::media;

// Drives the facade's iPod calls against a scripted player and library, then checks the command
// queue, what the player did and what later reads return. A facade call queues a command or
// answers from what is already there, with -2 for "not yet". The work happens when the test runs
// bridge passes with dispatch, drain or fetch. Library queries run on a thread of their own, so a
// test waits for that thread before it reads a list. One test swaps the manual passes for the
// bridge's own thread, and the last two cover a missing player and a missing core or bridge.
pm::ItemPtr song(const char* title, const char* artist, std::uint64_t id, double duration = 180.0) {
    auto item = std::make_shared<pm::MediaItem>();
    item->title = title;
    item->artist = artist;
    item->album = "Album of " + std::string(artist);
    item->duration = duration;
    item->persistentId = id;
    return item;
}

// The content is chosen so that orders and counts can be told apart. Three songs share two
// artists, and "Road" lists Gamma before Alpha, the reverse of the library order.
class BridgeTest : public IPodEngineTest {
protected:
    // The base SetUp goes first: it selects the scripted media layer and creates m_engine, and
    // both are used here. Calling library() also stores m_library, through which TearDown releases
    // queries that a test left held.
    void SetUp() override {
        IPodEngineTest::SetUp();
        m_songs = {song("Alpha", "Ann", 11), song("Beta", "Bob", 12), song("Gamma", "Ann", 13)};
        pm::MediaCollection road{{m_songs[2], m_songs[0]}, "Road"};
        pm::MediaCollection calm{{m_songs[1]}, "Calm"};
        // Filled before the bridge listens, so no library change is pending.
        library()->endGeneratingChangeNotifications();
        library()->setContent(m_songs, {road, calm});
        library()->beginGeneratingChangeNotifications();
        // The callbacks capture the fixture. TearDown destroys the engine while the fixture still
        // exists, so the counters outlive the callbacks.
        m_engine->SetIPodSongCallback([this] { ++m_songNews; });
        m_engine->SetIPodLibraryCallback([this] { ++m_libraryNews; });
    }
    // Reads the player's own queue, not the bridge's commands, so it shows the effect of a command
    // after a pass has run it.
    std::vector<std::string> queuedTitles() {
        std::vector<std::string> titles;
        for (const pm::ItemPtr& item : player()->queue()) titles.push_back(item->title);
        return titles;
    }

    std::vector<pm::ItemPtr> m_songs;
    int m_songNews = 0;
    int m_libraryNews = 0;
};

TEST_F(BridgeTest, CommandQueueSupersedesAndInsertsAtTheFront) {
    using zud::kIPodPlay;
    using zud::kIPodPoll;
    using zud::kIPodSongChanged;
    using zud::kIPodStateChanged;
    using zud::kIPodStop;
    // A repeated StateChanged or Poll replaces the waiting one: the old entry turns into 0 in its
    // place and the new one is inserted as asked. In the second case the queue goes [Play],
    // [StateChanged, Play], then [StateChanged, 0, Play]. Two Plays both stay, because a repeated
    // play is not superseded.
    const struct {
        std::vector<std::array<std::int32_t, 2>> commands; // id, at front
        std::vector<std::int32_t> queue;
    } cases[] = {
        {{{kIPodPlay, 0}, {kIPodStop, 0}}, {kIPodPlay, kIPodStop}},
        {{{kIPodPlay, 0}, {kIPodStateChanged, 1}, {kIPodStateChanged, 1}}, {kIPodStateChanged, 0, kIPodPlay}},
        {{{kIPodPlay, 0}, {kIPodPlay, 0}}, {kIPodPlay, kIPodPlay}},
        {{{kIPodPoll, 0}, {kIPodSongChanged, 1}, {kIPodPoll, 0}}, {kIPodSongChanged, 0, kIPodPoll}},
        {{{kIPodStateChanged, 0}, {kIPodSongChanged, 1}, {kIPodStateChanged, 1}},
         {kIPodStateChanged, kIPodSongChanged, 0}},
    };
    for (const auto& c : cases) {
        // Runs whatever the previous case left, so that each case starts from an empty queue.
        drain();
        for (const auto& command : c.commands) m_bridge->Enqueue(command[0], 0, command[1] != 0);
        EXPECT_EQ(queuedIds(), c.queue);
    }
}

// The player's notifications enter at the front. After Play, the pause gives [StateChanged, Play],
// the stop blanks that entry for [StateChanged, 0, Play], and the new item puts SongChanged before
// them all.
TEST_F(BridgeTest, NotificationsOvertakeAWaitingPlay) {
    m_engine->IPodPlay();
    player()->setState(pm::kStatePaused);
    player()->setState(pm::kStateStopped);
    player()->setNowPlaying(m_songs[0]);
    EXPECT_EQ(queuedIds(), (std::vector<std::int32_t>{zud::kIPodSongChanged, zud::kIPodStateChanged, 0, zud::kIPodPlay}));
}

TEST_F(BridgeTest, SuspendDropsCommandsAndResumeAsksForStateFirst) {
    m_engine->IPodPlay();
    m_engine->Suspend();
    EXPECT_TRUE(m_bridge->GetQueue().empty());
    // Commands given while suspended are dropped, not kept for later: after Resume the queue holds
    // just the two refresh commands.
    m_engine->IPodPlay();
    m_engine->IPodGetState();
    EXPECT_TRUE(m_bridge->GetQueue().empty());
    m_engine->Resume();
    EXPECT_EQ(queuedIds(), (std::vector<std::int32_t>{zud::kIPodStateChanged, zud::kIPodSongChanged}));
    // A read dropped while suspended asks again.
    drain();
    // If the read dropped during the suspension had stayed marked as pending, this call would
    // queue nothing and the state would remain -2 after the pass.
    EXPECT_EQ(m_engine->IPodGetState(), -2);
    dispatch();
    EXPECT_EQ(m_engine->IPodGetState(), 2);
}

TEST_F(BridgeTest, CountsAreFetchedLazilyOneQueryAtATime) {
    // Keeps the query running once it has started, so that the states in between can be observed
    // without a race.
    library()->holdQueries(true);
    EXPECT_EQ(m_engine->IPodGetSongCount(), -2);
    EXPECT_EQ(queuedIds(), std::vector<std::int32_t>{zud::kIPodQuerySongs});
    EXPECT_EQ(m_engine->IPodGetSongCount(), -2);
    EXPECT_EQ(queuedIds().size(), 1u) << "a pending query is asked for once";
    dispatch();
    // The pass has taken the command and started the query thread. From here on, progress depends
    // on the hold and not on further passes.
    EXPECT_EQ(zud::MediaQueryThread::s_busy.load(), 1);
    EXPECT_EQ(m_engine->IPodGetSongCount(), -2);
    EXPECT_EQ(m_engine->IPodGetArtistCount(), -2);
    // A name read has no pending value: without a loaded list it gives an empty string, just as a
    // bad index does.
    EXPECT_EQ(m_engine->IPodGetSongName(0), "");
    // The bridge waits while a query runs.
    m_engine->IPodPlay();
    // Play stays queued through three passes because the query is still held. Running it now would
    // break the rule that commands wait for the query.
    dispatch(3);
    EXPECT_EQ(player()->playCalls(), 0);
    library()->holdQueries(false);
    waitForQuery();
    // No pass is needed after the thread has finished; the count can be read directly from the
    // filled list.
    EXPECT_EQ(m_engine->IPodGetSongCount(), 3);
    EXPECT_EQ(m_engine->IPodGetSongName(1), "Beta");
    // The three songs name Ann twice and Bob once, so the artist list has two entries, in the
    // order they first appear.
    EXPECT_EQ(fetch(&zud::ZudEngineIPod::IPodGetArtistCount), 2);
    EXPECT_EQ(m_engine->IPodGetArtistName(0), "Ann");
    EXPECT_EQ(m_engine->IPodGetArtistName(1), "Bob");
    EXPECT_EQ(fetch(&zud::ZudEngineIPod::IPodGetPlaylistCount), 2);
    EXPECT_EQ(m_engine->IPodGetPlaylistName(0), "Road");
    // With two playlists the valid indexes are 0 and 1, so 2 is the first one past the end.
    const std::int32_t bad[] = {-1, 2, 1000};
    for (std::int32_t index : bad) EXPECT_EQ(m_engine->IPodGetPlaylistName(index), "") << index;
    EXPECT_EQ(m_engine->IPodGetSongName(3), "");
}

TEST_F(BridgeTest, AnEmptyLibraryAnswersZeroOnceThenQueriesAgain) {
    // With notifications off, the new content queues no LibraryChanged. The zero below therefore
    // comes from a plain query and not from a library change.
    library()->endGeneratingChangeNotifications();
    library()->setContent({}, {});
    EXPECT_EQ(fetch(&zud::ZudEngineIPod::IPodGetSongCount), 0);
    const int started = library()->queriesStarted();
    // An empty list looks the same as one not fetched yet. The zero is handed out once, and this
    // read asks for a new query, which the counter then confirms.
    EXPECT_EQ(m_engine->IPodGetSongCount(), -2);
    dispatch();
    waitForQuery();
    EXPECT_EQ(library()->queriesStarted(), started + 1);
}

TEST_F(BridgeTest, QueueOperationsTakeOnlyIndexesInRange) {
    // All three lists are loaded first, so the indexes below meet known lengths: 3 songs, 2
    // artists and 2 playlists.
    ASSERT_EQ(fetch(&zud::ZudEngineIPod::IPodGetSongCount), 3);
    ASSERT_EQ(fetch(&zud::ZudEngineIPod::IPodGetArtistCount), 2);
    ASSERT_EQ(fetch(&zud::ZudEngineIPod::IPodGetPlaylistCount), 2);
    using Op = void (zud::ZudEngineIPod::*)(std::int32_t);
    // An artist's songs come in library order, while a playlist keeps its own order. For playlists
    // -1 is a valid index that means the whole library; for songs and artists it is ignored.
    const struct {
        Op op;
        std::int32_t index;
        std::vector<std::string> queue; // empty: unchanged
    } cases[] = {
        {&zud::ZudEngineIPod::IPodPlaySong, 1, {"Beta"}},
        {&zud::ZudEngineIPod::IPodPlaySong, -1, {}},
        {&zud::ZudEngineIPod::IPodPlaySong, 3, {}},
        {&zud::ZudEngineIPod::IPodPlayArtist, 0, {"Alpha", "Gamma"}},
        {&zud::ZudEngineIPod::IPodPlayArtist, -1, {}},
        {&zud::ZudEngineIPod::IPodPlayArtist, 2, {}},
        {&zud::ZudEngineIPod::IPodPlayPlaylist, 0, {"Gamma", "Alpha"}},
        {&zud::ZudEngineIPod::IPodPlayPlaylist, -1, {"Alpha", "Beta", "Gamma"}},
        {&zud::ZudEngineIPod::IPodPlayPlaylist, 2, {}},
    };
    for (const auto& c : cases) {
        // The marker makes an ignored call visible: a rejected index leaves "Marker" in the queue,
        // where an empty queue could also mean that the call had cleared it.
        player()->setQueue(pm::MediaCollection{{song("Marker", "M", 99)}, {}});
        (m_engine->*c.op)(c.index);
        drain();
        const std::vector<std::string> expected = c.queue.empty() ? std::vector<std::string>{"Marker"} : c.queue;
        EXPECT_EQ(queuedTitles(), expected) << "index " << c.index;
    }
    // Play follows the queue.
    m_engine->IPodPlaySong(2);
    // Both calls merely queue commands. The song's queue has to be set before Play runs, and drain
    // runs them in the order given.
    m_engine->IPodPlay();
    drain();
    EXPECT_EQ(player()->playbackState(), pm::kStatePlaying);
}

TEST_F(BridgeTest, EachCapturedStateIsDeliveredOnce) {
    // Seeking in either direction answers as playing (0) and an interruption as paused (1). A
    // value outside the named states, 9 here, answers 3.
    const struct {
        pm::PlaybackState state;
        std::int32_t answer;
    } cases[] = {{pm::kStateStopped, 2},        {pm::kStatePlaying, 0},
                 {pm::kStatePaused, 1},         {pm::kStateInterrupted, 1},
                 {pm::kStateSeekingForward, 0}, {pm::kStateSeekingBackward, 0},
                 {static_cast<pm::PlaybackState>(9), 3}};
    for (const auto& c : cases) {
        player()->setState(c.state);
        // Runs the notification that the state change queued, so that the queue check below sees
        // the read command alone.
        drain();
        EXPECT_EQ(m_engine->IPodGetState(), -2);
        EXPECT_EQ(m_engine->IPodGetState(), -2);
        EXPECT_EQ(queuedIds(), std::vector<std::int32_t>{zud::kIPodReadPlaybackState}) << "asked for once";
        dispatch();
        EXPECT_EQ(m_engine->IPodGetState(), c.answer) << "state " << c.state;
        // The answer was used up by the read before it, so this one is pending again and queues
        // another capture.
        EXPECT_EQ(m_engine->IPodGetState(), -2);
        // Runs that extra capture, which leaves an unread snapshot of the old state. The next
        // state change has to discard it, or the first read of the next round would not be -2.
        drain();
    }
}

TEST_F(BridgeTest, NowPlayingSnapshotIsDeliveredOnce) {
    // All outputs may be null: the return value alone tells pending (-2), nothing playing (-1) and
    // delivered (0) apart.
    EXPECT_EQ(m_engine->IPodGetNowPlaying(nullptr, nullptr, nullptr, nullptr, nullptr), -2);
    dispatch();
    EXPECT_EQ(m_engine->IPodGetNowPlaying(nullptr, nullptr, nullptr, nullptr, nullptr), -1) << "nothing playing";

    player()->setNowPlaying(m_songs[1], 42.5);
    drain();
    EXPECT_EQ(m_engine->IPodGetNowPlaying(nullptr, nullptr, nullptr, nullptr, nullptr), -2);
    dispatch();
    // Every output null still consumes the snapshot.
    EXPECT_EQ(m_engine->IPodGetNowPlaying(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(m_engine->IPodGetNowPlaying(nullptr, nullptr, nullptr, nullptr, nullptr), -2);
    dispatch();
    std::string title, artist, album;
    float time = 0.0f, duration = 0.0f;
    EXPECT_EQ(m_engine->IPodGetNowPlaying(&title, &artist, &album, &time, &duration), 0);
    EXPECT_EQ(title, "Beta");
    EXPECT_EQ(artist, "Bob");
    EXPECT_EQ(album, "Album of Bob");
    // The position was given to setNowPlaying above, and 180 is the default duration of song().
    EXPECT_FLOAT_EQ(time, 42.5f);
    EXPECT_FLOAT_EQ(duration, 180.0f);
    // A song change invalidates a snapshot not read yet.
    EXPECT_EQ(m_engine->IPodGetNowPlaying(nullptr, nullptr, nullptr, nullptr, nullptr), -2);
    // Captures Beta but leaves the snapshot unread. The change to Alpha then has to throw it away,
    // otherwise the last read would return the old song.
    dispatch();
    player()->setNowPlaying(m_songs[0]);
    dispatch();
    // One for Beta and one for Alpha: capturing or reading a snapshot raises no song news.
    EXPECT_EQ(m_songNews, 2);
    EXPECT_EQ(m_engine->IPodGetNowPlaying(&title, nullptr, nullptr, nullptr, nullptr), -2);
}

TEST_F(BridgeTest, AfterALibraryChangeTrackChangesArePolledOnceASecond) {
    ASSERT_EQ(fetch(&zud::ZudEngineIPod::IPodGetSongCount), 3);
    library()->setContent({m_songs[0]}, {});
    // The library change goes to the front, so the next pass handles it before any other command.
    EXPECT_EQ(queuedIds().front(), zud::kIPodLibraryChanged);
    dispatch();
    EXPECT_EQ(m_libraryNews, 1);
    // From here the bridge no longer listens to the player or the library. It finds track changes
    // by comparing items in its polls.
    EXPECT_TRUE(m_bridge->IsPolling());
    EXPECT_FALSE(player()->generatingPlaybackNotifications());
    EXPECT_FALSE(library()->generatingChangeNotifications());
    // The lists were thrown away: the next count asks the changed library.
    EXPECT_EQ(fetch(&zud::ZudEngineIPod::IPodGetSongCount), 1);

    dispatch(40); // the first polls learn the current state and item
    // Taken after 40 passes, about 1.33 s of the fake clock, because the first poll may itself
    // report a song.
    const int songNews = m_songNews;
    player()->setNowPlaying(m_songs[2]);
    EXPECT_TRUE(m_bridge->GetQueue().empty()) << "no notification any more";
    int passes = 0;
    // The cap of 60 passes, two seconds of the fake clock, ends the loop if the change is never
    // noticed.
    while (m_songNews == songNews && passes < 60) {
        dispatch();
        ++passes;
    }
    EXPECT_EQ(m_songNews, songNews + 1);
    // A second is 30 passes of 1/30 s; two more allow for rounding and for the pass that carries
    // out the poll.
    EXPECT_LE(passes, 32) << "more than about a second of bridge passes";
    // The same item again, or one without a persistent id, is no change.
    auto twin = std::make_shared<pm::MediaItem>(*m_songs[2]);
    // The twin is another object with the same persistent id, which shows that items are compared
    // by id and not by pointer.
    player()->setNowPlaying(twin);
    auto anonymous = std::make_shared<pm::MediaItem>();
    anonymous->hasPersistentId = false;
    // 35 passes are about 1.17 s, longer than one polling interval, so at least one poll has seen
    // the item.
    dispatch(35);
    player()->setNowPlaying(anonymous);
    dispatch(35);
    EXPECT_EQ(m_songNews, songNews + 1);
    // Going from an item to none does count as a change, unlike the switch to an item without an
    // id.
    player()->setNowPlaying(nullptr);
    dispatch(35);
    EXPECT_EQ(m_songNews, songNews + 2);
}

TEST_F(BridgeTest, LibraryChangeAbortsARunningQuery) {
    library()->holdQueries(true);
    EXPECT_EQ(m_engine->IPodGetSongCount(), -2);
    dispatch();
    ASSERT_EQ(zud::MediaQueryThread::s_busy.load(), 1);
    library()->setContent({m_songs[1]}, {});
    // Queries are still held at this point, so the thread can finish only because the library
    // change aborts it.
    waitForQuery();
    // The abort flag has to be back at 0, or it would also stop the next query.
    EXPECT_EQ(zud::MediaQueryThread::s_abort.load(), 0);
    dispatch(); // LibraryChanged
    const int started = library()->queriesStarted();
    library()->holdQueries(false);
    EXPECT_EQ(m_engine->IPodGetSongCount(), -2) << "the aborted result was thrown away";
    dispatch();
    waitForQuery();
    EXPECT_EQ(library()->queriesStarted(), started + 1);
    // The one song of the new content: the count comes from the second query and not from the
    // three songs first asked for.
    EXPECT_EQ(m_engine->IPodGetSongCount(), 1);
}

TEST_F(BridgeTest, DestroyingTheEngineStopsARunningQuery) {
    library()->holdQueries(true);
    EXPECT_EQ(m_engine->IPodGetSongCount(), -2);
    dispatch();
    ASSERT_EQ(zud::MediaQueryThread::s_busy.load(), 1);
    // The hold is never released, so the destruction has to abort the query itself. The busy flag
    // is checked without waiting, which requires the thread to have ended before this call
    // returns.
    zud::ZudEngineIPod::DestroyInstance();
    EXPECT_EQ(zud::MediaQueryThread::s_busy.load(), 0);
    EXPECT_EQ(zud::IPodPlayer::PeekInstance(), nullptr);
}

TEST_F(BridgeTest, BridgeThreadRunsTheCommandsOnItsOwn) {
    // The instance made by SetUp was created for manual dispatch, so it is replaced after
    // switching that off. m_bridge and m_core still point into the old instance; dispatch, drain
    // and the other helpers that use them must not be called in this test.
    zud::ZudEngineIPod::DestroyInstance();
    zud::IPodPlayer::SetManualDispatch(false);
    m_engine = zud::ZudEngineIPod::GetInstance();
    m_engine->SetManualTicks(true);
    m_engine->Init();
    // The fake clock moves only in update and dispatch, and neither runs here, so the bridge
    // thread gets the default time source.
    zud::ZudEngine::SetTimeSource(nullptr);
    std::int32_t count = -2;
    // Each try both asks for the count and reads it; the first one queues the query and a later
    // one finds the list.
    qxtest::waitUntil([&] { return (count = m_engine->IPodGetSongCount()) != -2; }, {}, 2);
    EXPECT_EQ(count, 3);
}

class NoPlayerTest : public IPodEngineTest {
protected:
    // SetUp reads this virtual before it creates the engine, so the override alone decides which
    // media layer the bridge finds.
    const char* backend() const override { return "none"; }
};

TEST_F(NoPlayerTest, WithoutAPlayerTheBridgeNeverStartsAndReadsStayPending) {
    ASSERT_NE(m_bridge, nullptr);
    EXPECT_FALSE(m_bridge->IsStarted());
    EXPECT_EQ(m_engine->IPodGetSongCount(), -2);
    EXPECT_EQ(m_engine->IPodGetState(), -2);
    EXPECT_EQ(m_engine->IPodGetNowPlaying(nullptr, nullptr, nullptr, nullptr, nullptr), -2);
    // Passes forced by hand on the unstarted bridge change nothing: the count stays pending
    // instead of turning into 0 or an error.
    dispatch(5);
    EXPECT_EQ(m_engine->IPodGetSongCount(), -2);
    EXPECT_EQ(m_engine->IPodGetSongName(0), "");
}

// A facade over no engine core, and one over a core without a bridge.
class BareFacade : public zud::ZudEngineIPod {
public:
    // Lets the test choose the core, including none, without going through GetInstance.
    explicit BareFacade(zud::EngineCoreIPod* core) : ZudEngineIPod(core) {}
};

TEST(IPodFacadeFixedAnswers, WithoutCoreOrBridge) {
    BareFacade noCore(nullptr);
    BareFacade noBridge(new zud::EngineCoreIPod(false));
    // Both facades have to give the same answers. Counts are 0 and not -2 here, since without a
    // bridge nothing will ever arrive and a caller waiting on -2 would wait forever.
    for (BareFacade* facade : {&noCore, &noBridge}) {
        facade->IPodPlay();
        facade->IPodPlaySong(0);
        EXPECT_EQ(facade->IPodGetSongCount(), 0);
        EXPECT_EQ(facade->IPodGetArtistCount(), 0);
        EXPECT_EQ(facade->IPodGetPlaylistCount(), 0);
        EXPECT_EQ(facade->IPodGetArtistName(0), "");
        EXPECT_EQ(facade->IPodGetState(), -1);
        // A preset text shows that the output is left untouched when the answer is -1.
        std::string title = "kept";
        EXPECT_EQ(facade->IPodGetNowPlaying(&title, nullptr, nullptr, nullptr, nullptr), -1);
        EXPECT_EQ(title, "kept");
    }
    EXPECT_FALSE(noCore.IsSuspended());
    // Without a core there is nowhere to keep the suspended state, so the call has no effect.
    noCore.Suspend();
    EXPECT_FALSE(noCore.IsSuspended());
}

} // namespace

} // namespace zud_ipod_player_test
