// The facade the game uses: the engine facade over the engine core with the audio session
// and the system music bridge. The music operations queue commands for the bridge or read
// what it captured; reads that must wait answer -2 and are asked again on a later frame.
// Without an engine core or a bridge every operation gives its fixed answer.
#pragma once

#include "ZudEngine.h"
#include "ZudEngineCoreIPod.h"

#include <cstdint>
#include <string>

namespace zud {

class IPodPlayer;

class ZudEngineIPod : public ZudEngine {
public:
    // The facade and its engine core, made on the first call.
    static ZudEngineIPod* GetInstance();
    static ZudEngineIPod* PeekInstance() { return s_ipodInstance; }
    static void DestroyInstance();

    ~ZudEngineIPod() override;

    void Suspend() override;
    void Resume() override;
    // False without an engine core.
    bool IsSuspended() override;

    void IPodPlay();
    void IPodPause();
    void IPodStop();
    // Set the player's queue only; the game follows with IPodPlay. A playlist index below 0
    // queues every song.
    void IPodPlaySong(std::int32_t index);
    void IPodPlayArtist(std::int32_t index);
    void IPodPlayPlaylist(std::int32_t index);
    // The count, -2 while it is being fetched, 0 without a core or a bridge.
    std::int32_t IPodGetSongCount();
    std::int32_t IPodGetArtistCount();
    std::int32_t IPodGetPlaylistCount();
    // Empty when unavailable.
    std::string IPodGetSongName(std::int32_t index);
    std::string IPodGetArtistName(std::int32_t index);
    std::string IPodGetPlaylistName(std::int32_t index);
    // 0 playing, 1 paused, 2 stopped, 3 other, -2 pending, -1 no core or no bridge.
    std::int32_t IPodGetState();
    // 0 delivered, -1 nothing playing (or no core or bridge), -2 pending. Outputs may be null.
    std::int32_t IPodGetNowPlaying(std::string* title, std::string* artist, std::string* album, float* time,
                                   float* duration);
    void SetIPodDuckGroups(std::uint32_t mask);
    void SetIPodStateCallback(EngineCoreIPod::StateCallback callback);
    void SetIPodSongCallback(EngineCoreIPod::NotifyCallback callback);
    void SetIPodLibraryCallback(EngineCoreIPod::NotifyCallback callback);

    EngineCoreIPod* GetIPodCore() const { return m_ipodCore; }

protected:
    // A facade over the given core (null: a facade without a core).
    explicit ZudEngineIPod(EngineCoreIPod* core);

private:
    IPodPlayer* Bridge() const;
    // Runs fn(bridge) under the engine lock when the core and the bridge exist, else gives fallback.
    template <typename Result, typename Fn>
    Result Locked(Result fallback, Fn fn);

    EngineCoreIPod* m_ipodCore = nullptr;
    static ZudEngineIPod* s_ipodInstance;
};

} // namespace zud
