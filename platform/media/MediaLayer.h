// The system music player and the media library of the device. Linux has neither, so the
// layer offers backends: "empty" (the default: a player that exists, stopped, over an empty
// library), "scripted" (the same player over a library a test fills, with queries that wait
// until released and state changes and notifications on demand) and "none" (the platform
// has no music player at all). Notifications are delivered on the thread that caused them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::media {

// Playback states, as the player reports them.
enum PlaybackState : std::int32_t {
    kStateStopped = 0,
    kStatePlaying = 1,
    kStatePaused = 2,
    kStateInterrupted = 3,
    kStateSeekingForward = 4,
    kStateSeekingBackward = 5,
};

struct MediaItem {
    std::string title;
    std::string artist;
    std::string album;
    // Seconds; 0 when unknown.
    double duration = 0.0;
    std::uint64_t persistentId = 0;
    bool hasPersistentId = true;
};
using ItemPtr = std::shared_ptr<const MediaItem>;

// A song, an artist's songs or a playlist.
struct MediaCollection {
    std::vector<ItemPtr> items;
    // Playlists only.
    std::string name;
    // The first item, or null.
    ItemPtr representativeItem() const { return items.empty() ? nullptr : items.front(); }
};
using Collections = std::vector<MediaCollection>;

enum QueryKind : std::int32_t { kQuerySongs = 0, kQueryArtists = 1, kQueryPlaylists = 2 };

class MediaLibrary {
public:
    // Every song, the songs grouped by artist (in order of first appearance) or the playlists.
    // Waits while queries are held by a test; returns early (with what it has) once abort is set.
    Collections query(QueryKind kind, const std::atomic<std::uint8_t>* abort = nullptr);

    // Library change notifications.
    void setChangeObserver(std::function<void()> observer);
    void beginGeneratingChangeNotifications();
    void endGeneratingChangeNotifications();
    bool generatingChangeNotifications() const;

    // Test controls. Replacing the content posts a change notification when they are on.
    void setContent(std::vector<ItemPtr> songs, Collections playlists);
    void holdQueries(bool hold);
    // Queries started so far, and queries waiting right now.
    int queriesStarted() const;
    int queriesWaiting() const;

private:
    void notify();

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::vector<ItemPtr> m_songs;
    Collections m_playlists;
    std::function<void()> m_observer;
    bool m_notifying = false;
    bool m_hold = false;
    int m_started = 0;
    int m_waiting = 0;
};

class MusicPlayer {
public:
    void play();
    void pause();
    void stop();
    // The queue becomes every song of the library, or the items of a collection.
    void setQueueWithAllSongs();
    void setQueue(const MediaCollection& collection);

    PlaybackState playbackState() const;
    ItemPtr nowPlayingItem() const;
    // Seconds into the now-playing item.
    double currentPlaybackTime() const;

    void setStateObserver(std::function<void()> observer);
    void setItemObserver(std::function<void()> observer);
    void beginGeneratingPlaybackNotifications();
    void endGeneratingPlaybackNotifications();
    bool generatingPlaybackNotifications() const;

    // Test controls: change the state or the item as if the user had done it elsewhere.
    void setState(PlaybackState state);
    void setNowPlaying(ItemPtr item, double time = 0.0);
    // Calls of play, pause and stop so far.
    int playCalls() const;
    int pauseCalls() const;
    int stopCalls() const;
    // The items of the current queue.
    std::vector<ItemPtr> queue() const;

    explicit MusicPlayer(MediaLibrary& library) : m_library(library) {}

private:
    // Calls the observers whose value changed, without the mutex.
    void changed(bool state, bool item);

    MediaLibrary& m_library;
    mutable std::mutex m_mutex;
    PlaybackState m_state = kStateStopped;
    std::vector<ItemPtr> m_queue;
    ItemPtr m_item;
    double m_time = 0.0;
    std::function<void()> m_stateObserver;
    std::function<void()> m_itemObserver;
    bool m_notifying = false;
    int m_playCalls = 0;
    int m_pauseCalls = 0;
    int m_stopCalls = 0;
};

// The process's media layer.
class MediaLayer {
public:
    // "empty", "scripted" or "none"; anything else is "empty". Replaces the player and the
    // library: call while nothing uses them. QX_MEDIA_BACKEND picks the first backend.
    static void configure(const std::string& backend);
    static std::string backend();
    // Null with the "none" backend.
    static MusicPlayer* musicPlayer();
    static MediaLibrary* library();
};

} // namespace platform::media
