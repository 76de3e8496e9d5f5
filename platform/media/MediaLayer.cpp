/*
 * Simulates a music player and a song library as plain in-memory state, each object behind a mutex
 * of its own. The library answers queries from the content last set; the player fills its queue
 * from those answers and changes state without playing any sound. Changes are made under the lock
 * and reported after its release, through copies of the observers, so an observer may call back
 * into the object that notified it. One process-wide layer owns both objects.
 */
#include "platform/media/MediaLayer.h"

#include <chrono>
#include <cstdlib>

namespace platform::media {

// Counts the query before it waits, so a held query already shows as started. The wait gives up
// the mutex, which lets holdQueries and setContent run meanwhile; the result is built afterwards,
// from the content at that moment. An abort ends only the wait: the collections are still built
// and returned.
Collections MediaLibrary::query(QueryKind kind, const std::atomic<std::uint8_t>* abort) {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_started;
    if (m_hold) {
        ++m_waiting;
        // Polled so that an abort raised without notifying the library still ends the wait.
        while (m_hold && !(abort && abort->load()))
            m_released.wait_for(lock, std::chrono::milliseconds(2));
        --m_waiting;
    }
    Collections result;
    if (kind == kQuerySongs) {
        for (const ItemPtr& song : m_songs) result.push_back(MediaCollection{{song}, {}});
    } else if (kind == kQueryArtists) {
        // Groups in one pass: songs by A, B, A give two collections, A with the first and third
        // song and B with the second. A group is created with a song in it, so front() is valid,
        // and found is used before result can grow and move its elements.
        for (const ItemPtr& song : m_songs) {
            MediaCollection* found = nullptr;
            for (MediaCollection& c : result)
                if (c.items.front()->artist == song->artist) found = &c;
            if (found)
                found->items.push_back(song);
            else
                result.push_back(MediaCollection{{song}, {}});
        }
    } else {
        result = m_playlists;
    }
    return result;
}

void MediaLibrary::setChangeObserver(std::function<void()> observer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(observer);
}

void MediaLibrary::beginGeneratingChangeNotifications() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notifying = true;
}

void MediaLibrary::endGeneratingChangeNotifications() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notifying = false;
}

bool MediaLibrary::generatingChangeNotifications() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_notifying;
}

void MediaLibrary::setContent(std::vector<ItemPtr> songs, Collections playlists) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_songs = std::move(songs);
        m_playlists = std::move(playlists);
    }
    notify();
}

void MediaLibrary::notify() {
    std::function<void()> observer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A change made while notifications are off is dropped, not kept for later.
        if (m_notifying) observer = m_observer;
    }
    if (observer) observer();
}

void MediaLibrary::holdQueries(bool hold) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = hold;
    m_released.notify_all();
}

int MediaLibrary::queriesStarted() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_started;
}

int MediaLibrary::queriesWaiting() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting;
}

// Only a player without an item takes the front of the queue, so play() after pause() goes on with
// the same item at its kept time, even if the queue was replaced in between. A first play over a
// filled queue reports both a state and an item change; a play while already playing reports
// nothing.
void MusicPlayer::play() {
    bool state = false, item = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_playCalls;
        if (!m_item && !m_queue.empty()) {
            m_item = m_queue.front();
            m_time = 0.0;
            item = true;
        }
        // Nothing to play: the player stays stopped.
        if (m_item && m_state != kStatePlaying) {
            m_state = kStatePlaying;
            state = true;
        }
    }
    changed(state, item);
}

void MusicPlayer::pause() {
    bool state = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_pauseCalls;
        // Stopped and interrupted players keep their state, though the call is still counted.
        if (m_state == kStatePlaying || m_state == kStateSeekingForward || m_state == kStateSeekingBackward) {
            m_state = kStatePaused;
            state = true;
        }
    }
    changed(state, false);
}

void MusicPlayer::stop() {
    bool state = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_stopCalls;
        // The item stays, so the next play() starts it again from zero rather than going to the
        // queue.
        m_time = 0.0;
        if (m_state != kStateStopped) {
            m_state = kStateStopped;
            state = true;
        }
    }
    changed(state, false);
}

void MusicPlayer::setQueueWithAllSongs() {
    // Queried before the player's lock is taken: a held query can wait for long, and under the
    // lock it would block every other call on the player.
    const Collections songs = m_library.query(kQuerySongs);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    for (const MediaCollection& c : songs) m_queue.insert(m_queue.end(), c.items.begin(), c.items.end());
}

void MusicPlayer::setQueue(const MediaCollection& collection) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue = collection.items;
}

PlaybackState MusicPlayer::playbackState() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

ItemPtr MusicPlayer::nowPlayingItem() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_item;
}

double MusicPlayer::currentPlaybackTime() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_time;
}

void MusicPlayer::setStateObserver(std::function<void()> observer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stateObserver = std::move(observer);
}

void MusicPlayer::setItemObserver(std::function<void()> observer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_itemObserver = std::move(observer);
}

void MusicPlayer::beginGeneratingPlaybackNotifications() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notifying = true;
}

void MusicPlayer::endGeneratingPlaybackNotifications() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notifying = false;
}

bool MusicPlayer::generatingPlaybackNotifications() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_notifying;
}

void MusicPlayer::setState(PlaybackState state) {
    bool changedState = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        changedState = m_state != state;
        m_state = state;
    }
    changed(changedState, false);
}

void MusicPlayer::setNowPlaying(ItemPtr item, double time) {
    bool changedItem = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Compares pointers, not contents: an equal item in another object counts as a change,
        // while a new time for the same object does not.
        changedItem = m_item != item;
        m_item = std::move(item);
        m_time = time;
    }
    changed(false, changedItem);
}

void MusicPlayer::changed(bool state, bool item) {
    std::function<void()> stateObserver, itemObserver;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_notifying) return;
        if (state) stateObserver = m_stateObserver;
        if (item) itemObserver = m_itemObserver;
    }
    if (stateObserver) stateObserver();
    if (itemObserver) itemObserver();
}

int MusicPlayer::playCalls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_playCalls;
}

int MusicPlayer::pauseCalls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pauseCalls;
}

int MusicPlayer::stopCalls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopCalls;
}

std::vector<ItemPtr> MusicPlayer::queue() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue;
}

namespace {

struct Layer {
    std::string backend;
    std::unique_ptr<MediaLibrary> library;
    std::unique_ptr<MusicPlayer> player;

    void make(const std::string& name) {
        backend = name == "scripted" || name == "none" ? name : "empty";
        // The player goes first because it refers to the library about to be replaced.
        player.reset();
        library = std::make_unique<MediaLibrary>();
        if (backend != "none") player = std::make_unique<MusicPlayer>(*library);
    }
};

Layer& layer() {
    // Runs once, on first use, even when that use is configure(), which then replaces what the
    // environment chose. Moving the layer out keeps the player's reference good, as the library
    // itself stays where it is on the heap.
    static Layer l = [] {
        Layer made;
        const char* env = std::getenv("QX_MEDIA_BACKEND");
        made.make(env ? env : "empty");
        return made;
    }();
    return l;
}

} // namespace

void MediaLayer::configure(const std::string& backend) { layer().make(backend); }
std::string MediaLayer::backend() { return layer().backend; }
MusicPlayer* MediaLayer::musicPlayer() { return layer().player.get(); }
MediaLibrary* MediaLayer::library() { return layer().library.get(); }

} // namespace platform::media
