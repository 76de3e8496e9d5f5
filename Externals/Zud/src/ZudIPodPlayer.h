// The bridge to the system music player and the media library. Every platform call runs on
// the bridge's own thread, one queued command per pass; the game's calls only queue commands
// or read snapshots that an earlier command captured. Library queries run on a thread of
// their own, one at a time in the process. Notifications from the player and the library
// queue their commands at the front; after the first library change the bridge polls the
// player once a second instead.
#pragma once

#include "ZudObject.h"
#include "ZudThread.h"

#include "platform/media/MediaLayer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>

namespace zud {

enum EIPodCommand : std::int32_t {
    kIPodSuperseded = 0,
    kIPodPlay = 1,
    kIPodPause = 2,
    kIPodStop = 3,
    kIPodQueuePlaylist = 8,
    kIPodQueueArtist = 9,
    kIPodQueueSong = 11,
    kIPodCaptureNowPlaying = 12,
    kIPodReadPlaybackState = 13,
    kIPodQueryPlaylists = 14,
    kIPodQueryArtists = 15,
    kIPodQuerySongs = 17,
    kIPodSongChanged = 18,
    kIPodStateChanged = 19,
    kIPodLibraryChanged = 20,
    kIPodPoll = 21,
};

struct IPodCommand {
    std::int32_t id = 0;
    std::int32_t argument = 0;
};

using MediaList = std::unique_ptr<platform::media::Collections>;

// A library query on a thread of its own. Busy and abort are process-wide: one query at a time.
class MediaQueryThread {
public:
    ~MediaQueryThread();
    // False while a query runs or when the thread cannot be made.
    bool Start(platform::media::QueryKind kind, MediaList* slot, Mutex* listsMutex);
    // Raises the abort flag when a query runs, then waits for the thread.
    void StopAndJoin();

    static std::atomic<std::uint8_t> s_busy;
    static std::atomic<std::uint8_t> s_abort;

private:
    void Run(platform::media::QueryKind kind);

    MediaList* m_slot = nullptr;
    Mutex* m_listsMutex = nullptr;
    std::thread m_thread;
};

// Turns the player's and the library's notifications into the bridge's callbacks.
class IPodNotificationHandler {
public:
    using Function = void (*)();
    ~IPodNotificationHandler();
    void InitHandler();
    void SetStateCallback(Function function);
    void SetSongCallback(Function function);
    void SetLibraryCallback(Function function);
    // Stops every notification and clears the callbacks.
    void Reset();
    bool HasStateCallback() const { return m_stateCallback != nullptr; }
    bool HasLibraryCallback() const { return m_libraryCallback != nullptr; }

private:
    // Stops observing without clearing the callbacks.
    void StopObserving();

    Function m_stateCallback = nullptr;
    Function m_songCallback = nullptr;
    Function m_libraryCallback = nullptr;
};

class IPodPlayer : public ZudObject {
public:
    using StateFunction = std::function<void(std::int32_t)>;
    using NotifyFunction = std::function<void()>;

    // The process's bridge, made on the first call.
    static IPodPlayer* GetInstance();
    static IPodPlayer* PeekInstance();
    static void DestroyInstance();
    // Tests run the passes themselves (Dispatch) instead of the bridge thread; set before Start.
    static void SetManualDispatch(bool manual);

    ~IPodPlayer();
    IPodPlayer(const IPodPlayer&) = delete;
    IPodPlayer& operator=(const IPodPlayer&) = delete;

    // Nothing when the platform has no music player.
    void Start(StateFunction state, NotifyFunction song, NotifyFunction library);
    // Dropped while suspended. Ids 18..21 supersede the same id already queued.
    void Enqueue(std::int32_t id, std::int32_t argument, bool atFront);
    void Suspend();
    void Resume();
    // One pass of the bridge thread (user: the bridge).
    static void Dispatch(void* user, std::int32_t argument);

    bool IsStarted() const { return m_started; }
    bool HasPlayerClass() const { return m_hasPlayerClass; }
    bool IsSuspended() const { return m_suspended.load() != 0; }
    bool IsPolling() const { return m_polling.load() != 0; }
    // A copy of the queued commands, front first.
    std::vector<IPodCommand> GetQueue();

    // Facade reads: a count, or -2 while the list is being fetched.
    std::int32_t GetCount(platform::media::QueryKind kind);
    // Empty when unavailable.
    std::string GetName(platform::media::QueryKind kind, std::int32_t index);
    // 0 playing, 1 paused, 2 stopped, 3 other, -2 pending.
    std::int32_t GetState();
    // 0 delivered, -1 nothing playing, -2 pending. Null outputs are skipped.
    std::int32_t GetNowPlaying(std::string* title, std::string* artist, std::string* album, float* time,
                               float* duration);

private:
    IPodPlayer();
    void Execute(const IPodCommand& command);
    void Poll();
    void ClearLists();
    // Clears the requested and pending flags: the commands they wait for were dropped.
    void ForgetRequests();
    MediaList* ListFor(platform::media::QueryKind kind);
    platform::media::MusicPlayer* Player() const { return m_player; }

    StateFunction m_stateFunction;
    NotifyFunction m_songFunction;
    NotifyFunction m_libraryFunction;
    MediaQueryThread m_query;
    std::atomic<std::uint8_t> m_nowPlayingReady{0};
    std::atomic<std::uint8_t> m_nowPlayingRequested{0};
    std::atomic<std::uint8_t> m_stateReady{0};
    std::atomic<std::uint8_t> m_stateRequested{0};
    std::atomic<std::uint8_t> m_queryPending{0};
    std::atomic<std::uint8_t> m_polling{0};
    std::atomic<std::uint8_t> m_suspended{0};
    double m_nextPollTime = 0.0;
    std::int32_t m_lastState = -1;
    platform::media::ItemPtr m_lastItem;
    std::list<IPodCommand, ZudStlAllocator<IPodCommand>> m_queue;
    Mutex m_queueMutex;
    Mutex m_listsMutex;
    Mutex m_nowPlayingMutex;
    UpdateThread* m_thread = nullptr;
    MediaList m_playlists;
    MediaList m_artists;
    MediaList m_songs;
    platform::media::ItemPtr m_snapshotItem;
    float m_snapshotTime = 0.0f;
    std::int32_t m_snapshotState = 3;
    bool m_hasPlayerClass = false;
    bool m_started = false;
    platform::media::MusicPlayer* m_player = nullptr;
    IPodNotificationHandler* m_handler = nullptr;
};

} // namespace zud
