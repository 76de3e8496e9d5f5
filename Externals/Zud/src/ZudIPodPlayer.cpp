/*
 * Connects the game to the platform's music player through a queue of commands. Requests and
 * notifications are queued, and each Dispatch pass takes at most one command and runs it against
 * the player. Results are left in snapshots and lists guarded by mutexes; the getters answer -2
 * until theirs is there, so callers ask again later. Library queries run on a thread of their own,
 * and Dispatch runs nothing while one is busy. Start must have succeeded before Dispatch does
 * anything, and Suspend drops all waiting work until Resume.
 */
#include "ZudIPodPlayer.h"

#include "ZudEngine.h"

#include <mutex>
#include <system_error>

namespace zud {

namespace pm = platform::media;

// Busy is set from a successful Start until the end of Run. Both flags are static, so one query at
// a time runs in the whole process.
std::atomic<std::uint8_t> MediaQueryThread::s_busy{0};
std::atomic<std::uint8_t> MediaQueryThread::s_abort{0};

namespace {

IPodPlayer* g_bridge = nullptr;
std::mutex g_bridgeMutex;
std::atomic<bool> g_manualDispatch{false};

constexpr double kPollInterval = 1.0;

// The handler's functions: the notification commands overtake waiting requests.
void NotifyStateChanged() {
    if (IPodPlayer* bridge = IPodPlayer::GetInstance()) bridge->Enqueue(kIPodStateChanged, 0, true);
}

void NotifySongChanged() {
    if (IPodPlayer* bridge = IPodPlayer::GetInstance()) bridge->Enqueue(kIPodSongChanged, 0, true);
}

void NotifyLibraryChanged() {
    // The running query reads the library as it was: its result is thrown away.
    if (MediaQueryThread::s_busy.load()) MediaQueryThread::s_abort.store(1);
    if (IPodPlayer* bridge = IPodPlayer::GetInstance()) bridge->Enqueue(kIPodLibraryChanged, 0, true);
}

// Seeking counts as playing and an interruption as a pause; a state not listed here gives 3.
std::int32_t MapState(std::int32_t state) {
    switch (state) {
    case pm::kStateStopped: return 2;
    case pm::kStatePlaying:
    case pm::kStateSeekingForward:
    case pm::kStateSeekingBackward: return 0;
    case pm::kStatePaused:
    case pm::kStateInterrupted: return 1;
    default: return 3;
    }
}

} // namespace

// --- query thread ---

MediaQueryThread::~MediaQueryThread() { StopAndJoin(); }

// Returns false while another query runs; the exchange lets one of several simultaneous callers
// win. The slot and the mutex are used by the new thread, so they must outlive it.
bool MediaQueryThread::Start(pm::QueryKind kind, MediaList* slot, Mutex* listsMutex) {
    std::uint8_t expected = 0;
    if (!s_busy.compare_exchange_strong(expected, 1)) return false;
    // The previous query has finished (busy was clear); collect its thread.
    if (m_thread.joinable()) m_thread.join();
    m_slot = slot;
    m_listsMutex = listsMutex;
    try {
        m_thread = std::thread(&MediaQueryThread::Run, this, kind);
    } catch (const std::system_error&) {
        // Without this the flag would stay set with no thread to clear it, and Dispatch would
        // never run a command again.
        s_busy.store(0);
        return false;
    }
    return true;
}

// The answer is built in a local and moved into the slot under the lists mutex, so readers see the
// old list or the complete new one. An aborted query leaves the slot as it was.
void MediaQueryThread::Run(pm::QueryKind kind) {
    pm::MediaLibrary* library = pm::MediaLayer::library();
    pm::Collections result;
    if (library) result = library->query(kind, &s_abort);
    if (!s_abort.load() && library) {
        m_listsMutex->Lock();
        *m_slot = std::make_unique<pm::Collections>(std::move(result));
        m_listsMutex->Unlock();
    }
    // Abort is cleared before busy: once busy is clear a new query may start, and a late clearing
    // could wipe out an abort meant for that one.
    s_abort.store(0);
    s_busy.store(0);
}

// A thread that has finished still has to be joined. Abort is raised just for a running query,
// because Run is what clears it and a leftover flag would discard the next result.
void MediaQueryThread::StopAndJoin() {
    if (!m_thread.joinable()) return;
    if (s_busy.load()) s_abort.store(1);
    m_thread.join();
}

// --- notification handler ---

IPodNotificationHandler::~IPodNotificationHandler() { StopObserving(); }

void IPodNotificationHandler::InitHandler() {
    m_stateCallback = nullptr;
    m_songCallback = nullptr;
    m_libraryCallback = nullptr;
}

// A stored callback stands for a registered observer. The first one registers with the player;
// after that a call just replaces the stored pointer, which is how Reset clears it.
void IPodNotificationHandler::SetStateCallback(Function function) {
    if (m_stateCallback) {
        m_stateCallback = function;
        return;
    }
    pm::MusicPlayer* player = pm::MediaLayer::musicPlayer();
    if (!player) return;
    m_stateCallback = function;
    if (!function) return;
    player->setStateObserver(function);
    // State and song observers share one switch for playback notifications, so it is turned on by
    // whichever comes first, and StopObserving turns it off once for both.
    if (!m_songCallback) player->beginGeneratingPlaybackNotifications();
}

void IPodNotificationHandler::SetSongCallback(Function function) {
    if (m_songCallback) {
        m_songCallback = function;
        return;
    }
    pm::MusicPlayer* player = pm::MediaLayer::musicPlayer();
    if (!player) return;
    m_songCallback = function;
    if (!function) return;
    player->setItemObserver(function);
    if (!m_stateCallback) player->beginGeneratingPlaybackNotifications();
}

void IPodNotificationHandler::SetLibraryCallback(Function function) {
    if (m_libraryCallback) {
        m_libraryCallback = function;
        return;
    }
    pm::MediaLibrary* library = pm::MediaLayer::library();
    if (!library) return;
    m_libraryCallback = function;
    if (!function) return;
    library->setChangeObserver(function);
    library->beginGeneratingChangeNotifications();
}

// The stored callbacks tell what has to be undone, so this must run before they are set to null,
// as Reset does.
void IPodNotificationHandler::StopObserving() {
    pm::MusicPlayer* player = pm::MediaLayer::musicPlayer();
    if (player && (m_stateCallback || m_songCallback)) player->endGeneratingPlaybackNotifications();
    if (player && m_stateCallback) player->setStateObserver(nullptr);
    if (player && m_songCallback) player->setItemObserver(nullptr);
    pm::MediaLibrary* library = pm::MediaLayer::library();
    if (library && m_libraryCallback) {
        library->setChangeObserver(nullptr);
        library->endGeneratingChangeNotifications();
    }
}

void IPodNotificationHandler::Reset() {
    StopObserving();
    SetStateCallback(nullptr);
    SetSongCallback(nullptr);
    SetLibraryCallback(nullptr);
}

// --- bridge ---

IPodPlayer* IPodPlayer::GetInstance() {
    std::lock_guard<std::mutex> lock(g_bridgeMutex);
    if (!g_bridge) g_bridge = new IPodPlayer();
    return g_bridge;
}

// Unlike GetInstance this never creates the bridge, so the result may be null.
IPodPlayer* IPodPlayer::PeekInstance() {
    std::lock_guard<std::mutex> lock(g_bridgeMutex);
    return g_bridge;
}

void IPodPlayer::DestroyInstance() {
    IPodPlayer* bridge;
    {
        std::lock_guard<std::mutex> lock(g_bridgeMutex);
        bridge = g_bridge;
        g_bridge = nullptr;
    }
    // Deleted outside the lock, because the destructor waits for the query thread and would hold
    // up everyone who needs the mutex.
    delete bridge;
}

// Start reads this once, so it has to be set earlier. With manual dispatch no update thread is
// made, and the host must call Dispatch itself with the bridge as user pointer.
void IPodPlayer::SetManualDispatch(bool manual) { g_manualDispatch.store(manual); }

IPodPlayer::IPodPlayer() {
    m_queueMutex.Init();
    m_listsMutex.Init();
    m_nowPlayingMutex.Init();
    // Decided once: if there is no player now, Start will refuse for the whole life of this
    // bridge.
    m_hasPlayerClass = pm::MediaLayer::musicPlayer() != nullptr;
}

// The order matters: the dispatch thread goes first so that no command can start another query,
// then the observers, then the query itself. The mutexes go last because the steps before still
// lock them.
IPodPlayer::~IPodPlayer() {
    if (m_thread) {
        m_thread->Stop();
        delete m_thread;
        m_thread = nullptr;
    }
    delete m_handler;
    m_handler = nullptr;
    Suspend();
    // A running query is told to stop and waited for; it never dies holding the lists mutex.
    m_query.StopAndJoin();
    // Cleared again after Suspend, since a query already past its abort check may have stored its
    // list in between.
    ClearLists();
    m_queueMutex.Lock();
    m_queue.clear();
    m_queueMutex.Unlock();
    m_queueMutex.Destroy();
    m_listsMutex.Destroy();
    m_nowPlayingMutex.Destroy();
}

// A second call does nothing, and its functions are ignored. The functions are stored before the
// update thread starts because Execute calls them from there.
void IPodPlayer::Start(StateFunction state, NotifyFunction song, NotifyFunction library) {
    if (!m_hasPlayerClass || m_started) return;
    m_player = pm::MediaLayer::musicPlayer();
    m_started = true;
    m_stateFunction = std::move(state);
    m_songFunction = std::move(song);
    m_libraryFunction = std::move(library);
    if (!g_manualDispatch.load()) {
        m_thread = new UpdateThread();
        m_thread->Start(&IPodPlayer::Dispatch, this, 0);
    }
    m_handler = new IPodNotificationHandler();
    m_handler->InitHandler();
    m_handler->SetStateCallback(&NotifyStateChanged);
    m_handler->SetSongCallback(&NotifySongChanged);
    m_handler->SetLibraryCallback(&NotifyLibraryChanged);
}

void IPodPlayer::Enqueue(std::int32_t id, std::int32_t argument, bool atFront) {
    if (m_suspended.load()) return;
    m_queueMutex.Lock();
    // A newer notification or poll replaces a waiting one of the same id. The old entry is marked,
    // not erased: with song-changed and play waiting, another song-changed at the front gives
    // song-changed, superseded, play. Dispatch later spends one pass on the marked entry.
    if (id >= kIPodSongChanged && id <= kIPodPoll)
        for (IPodCommand& queued : m_queue)
            if (queued.id == id) queued.id = kIPodSuperseded;
    if (atFront)
        m_queue.push_front(IPodCommand{id, argument});
    else
        m_queue.push_back(IPodCommand{id, argument});
    m_queueMutex.Unlock();
}

// The flag is set before the queue is emptied, so later commands are refused. The ready marks are
// cleared too, so that no snapshot from before the pause is handed out afterwards.
void IPodPlayer::Suspend() {
    m_suspended.store(1);
    m_queueMutex.Lock();
    m_queue.clear();
    m_queueMutex.Unlock();
    if (MediaQueryThread::s_busy.load()) MediaQueryThread::s_abort.store(1);
    ClearLists();
    m_nowPlayingReady.store(0);
    m_stateReady.store(0);
    ForgetRequests();
}

// A set request flag keeps a getter from queueing its command twice, and running that command
// clears it. When the command has been dropped, the flag must be cleared here or the getter would
// answer -2 for ever.
void IPodPlayer::ForgetRequests() {
    m_nowPlayingRequested.store(0);
    m_stateRequested.store(0);
    m_queryPending.store(0);
}

void IPodPlayer::Resume() {
    // Reads made while suspended asked for commands that were dropped; they ask again.
    ForgetRequests();
    m_suspended.store(0);
    Enqueue(kIPodSongChanged, 0, true);
    // Both go to the front, so this one, queued last, runs first.
    Enqueue(kIPodStateChanged, 0, true);
}

std::vector<IPodCommand> IPodPlayer::GetQueue() {
    m_queueMutex.Lock();
    std::vector<IPodCommand> copy(m_queue.begin(), m_queue.end());
    m_queueMutex.Unlock();
    return copy;
}

void IPodPlayer::ClearLists() {
    m_listsMutex.Lock();
    m_playlists.reset();
    m_artists.reset();
    m_songs.reset();
    m_listsMutex.Unlock();
}

// Returns the address without locking; what it points to may be read or changed just under
// m_listsMutex. A kind other than songs or artists gives the playlists.
MediaList* IPodPlayer::ListFor(pm::QueryKind kind) {
    switch (kind) {
    case pm::kQuerySongs: return &m_songs;
    case pm::kQueryArtists: return &m_artists;
    default: return &m_playlists;
    }
}

void IPodPlayer::Dispatch(void* user, std::int32_t /*argument*/) {
    auto* self = static_cast<IPodPlayer*>(user);
    // Only a started bridge has a dispatch thread; a bridge without a player never runs commands.
    if (!self || !self->m_started || MediaQueryThread::s_busy.load()) return;
    if (self->m_polling.load()) {
        const double now = ZudEngine::GetTime();
        if (now >= self->m_nextPollTime) {
            self->Enqueue(kIPodPoll, 0, false);
            // Counted from now, not from the missed time, so a late pass causes no burst: due at
            // 13.0 but reached at 15.5, it queues one poll and sets the next to 16.5.
            self->m_nextPollTime = now + kPollInterval;
        }
    }
    self->m_queueMutex.Lock();
    if (self->m_queue.empty()) {
        self->m_queueMutex.Unlock();
        return;
    }
    // The command is copied out and the mutex released before Execute, since the functions called
    // there may use the bridge and queue commands themselves.
    const IPodCommand command = self->m_queue.front();
    self->m_queue.pop_front();
    self->m_queueMutex.Unlock();
    if (command.id != kIPodSuperseded) self->Execute(command);
}

void IPodPlayer::Execute(const IPodCommand& command) {
    pm::MusicPlayer* player = Player();
    switch (command.id) {
    case kIPodPlay:
        if (player) player->play();
        break;
    case kIPodPause:
        if (player) player->pause();
        break;
    case kIPodStop:
        if (player) player->stop();
        break;
    case kIPodQueuePlaylist:
    case kIPodQueueArtist:
    case kIPodQueueSong: {
        if (!player) break;
        // A negative playlist index means all songs. For artists and songs a negative index fails
        // the range check below and nothing is queued.
        if (command.id == kIPodQueuePlaylist && command.argument < 0) {
            player->setQueueWithAllSongs();
            break;
        }
        const pm::QueryKind kind = command.id == kIPodQueuePlaylist ? pm::kQueryPlaylists
                                   : command.id == kIPodQueueArtist ? pm::kQueryArtists
                                                                    : pm::kQuerySongs;
        pm::MediaCollection chosen;
        bool found = false;
        m_listsMutex.Lock();
        const MediaList& list = *ListFor(kind);
        if (list && command.argument >= 0 && static_cast<std::size_t>(command.argument) < list->size()) {
            // Copied under the lock, so the player call can follow after unlocking, even if the
            // list is cleared meanwhile.
            chosen = (*list)[static_cast<std::size_t>(command.argument)];
            found = true;
        }
        m_listsMutex.Unlock();
        if (found) player->setQueue(chosen);
        break;
    }
    case kIPodCaptureNowPlaying: {
        const float time = player ? static_cast<float>(player->currentPlaybackTime()) : 0.0f;
        pm::ItemPtr item = player ? player->nowPlayingItem() : nullptr;
        m_nowPlayingMutex.Lock();
        m_snapshotTime = time;
        m_snapshotItem = std::move(item);
        m_nowPlayingMutex.Unlock();
        // Ready is set after the snapshot is complete and before the request flag is cleared; the
        // other way round, a getter in between would queue a second capture.
        m_nowPlayingReady.store(1);
        m_nowPlayingRequested.store(0);
        break;
    }
    case kIPodReadPlaybackState: {
        const std::int32_t state = player ? player->playbackState() : -1;
        m_nowPlayingMutex.Lock();
        m_snapshotState = state;
        m_nowPlayingMutex.Unlock();
        m_stateReady.store(1);
        m_stateRequested.store(0);
        break;
    }
    case kIPodQueryPlaylists:
    case kIPodQueryArtists:
    case kIPodQuerySongs: {
        const pm::QueryKind kind = command.id == kIPodQueryPlaylists ? pm::kQueryPlaylists
                                   : command.id == kIPodQueryArtists ? pm::kQueryArtists
                                                                     : pm::kQuerySongs;
        m_query.Start(kind, ListFor(kind), &m_listsMutex);
        // Start has set busy by now, so GetCount keeps answering -2. If Start failed, clearing
        // this lets the next GetCount ask again.
        m_queryPending.store(0);
        break;
    }
    case kIPodSongChanged:
        // Dropped before the callback, so a read made from inside it asks for a new snapshot.
        m_nowPlayingReady.store(0);
        if (m_songFunction) m_songFunction();
        break;
    case kIPodStateChanged:
        m_stateReady.store(0);
        if (m_stateFunction) m_stateFunction(player ? player->playbackState() : -1);
        break;
    case kIPodLibraryChanged:
        ClearLists();
        // This takes down all three observers; from here on Poll watches the state and the song
        // instead.
        if (m_handler) m_handler->Reset();
        if (m_libraryFunction) m_libraryFunction();
        m_polling.store(1);
        break;
    case kIPodPoll: Poll(); break;
    default: break;
    }
}

void IPodPlayer::Poll() {
    pm::MusicPlayer* player = Player();
    if (m_stateFunction) {
        const std::int32_t state = player ? player->playbackState() : -1;
        if (state != m_lastState) {
            m_stateReady.store(0);
            m_lastState = state;
            m_stateFunction(state);
        }
    }
    if (!m_songFunction) return;
    pm::ItemPtr item = player ? player->nowPlayingItem() : nullptr;
    if (item && m_lastItem) {
        // A change needs two persistent ids that differ: 7 then 7 is silent, 7 then 9 calls once.
        // If either item has no id, they count as the same song and the remembered item stays.
        if (item->hasPersistentId && m_lastItem->hasPersistentId && item->persistentId != m_lastItem->persistentId) {
            m_lastItem = std::move(item);
            m_songFunction();
        }
    } else if (item) {
        m_lastItem = std::move(item);
        m_songFunction();
    } else if (m_lastItem) {
        // Forgetting the item makes the next song count as a change, even if it is the same one.
        m_lastItem.reset();
        m_songFunction();
    }
}

// The first call queues a query and answers -2, as do calls until it is done; then a list of 12
// gives 12 each time. An empty list gives 0 once, then -2 again.
std::int32_t IPodPlayer::GetCount(pm::QueryKind kind) {
    if (MediaQueryThread::s_busy.load() || m_queryPending.load()) return -2;
    MediaList* list = ListFor(kind);
    m_listsMutex.Lock();
    if (*list) {
        const auto count = static_cast<std::int32_t>((*list)->size());
        // An empty answer is given once; the next call asks the library again.
        if (count == 0) list->reset();
        m_listsMutex.Unlock();
        return count;
    }
    m_listsMutex.Unlock();
    // Set before queueing, because the dispatch thread may run the command at once and clear the
    // flag; setting it afterwards would leave it stuck.
    m_queryPending.store(1);
    const std::int32_t command = kind == pm::kQuerySongs     ? kIPodQuerySongs
                                 : kind == pm::kQueryArtists ? kIPodQueryArtists
                                                             : kIPodQueryPlaylists;
    Enqueue(command, 0, false);
    return -2;
}

// Never starts a query, so GetCount must have loaded the list first. A running query, a missing
// list or an index out of range all give an empty string.
std::string IPodPlayer::GetName(pm::QueryKind kind, std::int32_t index) {
    if (MediaQueryThread::s_busy.load() || m_queryPending.load()) return {};
    std::string name;
    MediaList* list = ListFor(kind);
    m_listsMutex.Lock();
    if (*list && index >= 0 && static_cast<std::size_t>(index) < (*list)->size()) {
        const pm::MediaCollection& collection = (**list)[static_cast<std::size_t>(index)];
        if (kind == pm::kQueryPlaylists) {
            name = collection.name;
        } else if (pm::ItemPtr item = collection.representativeItem()) {
            name = kind == pm::kQuerySongs ? item->title : item->artist;
        }
    }
    m_listsMutex.Unlock();
    return name;
}

std::int32_t IPodPlayer::GetState() {
    if (m_stateReady.load()) {
        // A snapshot is used once, so the next call asks the player afresh. Clearing the mark
        // before reading keeps the mark of a newer snapshot that arrives meanwhile.
        m_stateReady.store(0);
        m_nowPlayingMutex.Lock();
        const std::int32_t state = m_snapshotState;
        m_nowPlayingMutex.Unlock();
        return MapState(state);
    }
    std::uint8_t expected = 0;
    // The exchange lets just the first of repeated calls queue the command.
    if (m_stateRequested.compare_exchange_strong(expected, 1)) Enqueue(kIPodReadPlaybackState, 0, false);
    return -2;
}

// Gives -2 while a capture is awaited, -1 when nothing was playing and 0 with the data. The
// outputs are written on 0 alone, and each pointer may be null.
std::int32_t IPodPlayer::GetNowPlaying(std::string* title, std::string* artist, std::string* album, float* time,
                                       float* duration) {
    if (!m_nowPlayingReady.load()) {
        std::uint8_t expected = 0;
        if (m_nowPlayingRequested.compare_exchange_strong(expected, 1)) Enqueue(kIPodCaptureNowPlaying, 0, false);
        return -2;
    }
    m_nowPlayingMutex.Lock();
    const pm::ItemPtr item = m_snapshotItem;
    const float captured = m_snapshotTime;
    m_nowPlayingMutex.Unlock();
    m_nowPlayingReady.store(0);
    if (!item) return -1;
    if (title) *title = item->title;
    if (artist) *artist = item->artist;
    if (album) *album = item->album;
    if (time) *time = captured;
    if (duration) *duration = item->duration > 0.0 ? static_cast<float>(item->duration) : 0.0f;
    return 0;
}

} // namespace zud
