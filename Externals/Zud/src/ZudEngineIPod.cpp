/*
 * Forwards the game's calls to a single engine core and to the music bridge that core provides.
 * Playback commands are queued on the bridge, library counts and names are read through a helper
 * that holds the engine lock, and the player's state and current song are asked of the bridge
 * directly. The bridge is looked up again on each call, so a facade without a core or a bridge
 * falls back to a fixed answer. Suspension, duck groups and callbacks go to the core itself.
 */
#include "ZudEngineIPod.h"

#include "ZudIPodPlayer.h"

namespace zud {

namespace pm = platform::media;

ZudEngineIPod* ZudEngineIPod::s_ipodInstance = nullptr;

ZudEngineIPod* ZudEngineIPod::GetInstance() {
    if (s_ipodInstance) return s_ipodInstance;
    s_ipodInstance = new ZudEngineIPod(new EngineCoreIPod());
    // Becomes the base facade's instance only when there is none, so an engine registered earlier
    // stays in place.
    if (!ZudEngine::PeekInstance()) SetInstance(s_ipodInstance);
    return s_ipodInstance;
}

void ZudEngineIPod::DestroyInstance() {
    ZudEngineIPod* engine = s_ipodInstance;
    // Cleared before the delete, so PeekInstance already gives null while the destructor runs.
    s_ipodInstance = nullptr;
    delete engine;
}

ZudEngineIPod::ZudEngineIPod(EngineCoreIPod* core) : ZudEngine(core), m_ipodCore(core) {}

ZudEngineIPod::~ZudEngineIPod() {
    // Matters when the facade is deleted other than through DestroyInstance. Both checks compare
    // with this, so destroying one facade does not unregister another.
    if (s_ipodInstance == this) s_ipodInstance = nullptr;
    if (ZudEngine::PeekInstance() == this) SetInstance(nullptr);
}

void ZudEngineIPod::Suspend() {
    if (m_ipodCore) m_ipodCore->Suspend();
}

void ZudEngineIPod::Resume() {
    if (m_ipodCore) m_ipodCore->Resume();
}

bool ZudEngineIPod::IsSuspended() { return m_ipodCore && m_ipodCore->IsSuspended(); }

IPodPlayer* ZudEngineIPod::Bridge() const { return m_ipodCore ? m_ipodCore->GetMusicBridge() : nullptr; }

template <typename Result, typename Fn>
Result ZudEngineIPod::Locked(Result fallback, Fn fn) {
    IPodPlayer* bridge = Bridge();
    if (!bridge) return fallback;
    // A bridge was found, so the core is not null here. The result is completed before the unlock,
    // which lets a name be returned as a string of its own.
    m_ipodCore->GetEngineLock().Lock();
    Result result = fn(bridge);
    m_ipodCore->GetEngineLock().Unlock();
    return result;
}

void ZudEngineIPod::IPodPlay() {
    if (IPodPlayer* bridge = Bridge()) bridge->Enqueue(kIPodPlay, 0, false);
}

void ZudEngineIPod::IPodPause() {
    if (IPodPlayer* bridge = Bridge()) bridge->Enqueue(kIPodPause, 0, false);
}

void ZudEngineIPod::IPodStop() {
    if (IPodPlayer* bridge = Bridge()) bridge->Enqueue(kIPodStop, 0, false);
}

void ZudEngineIPod::IPodPlaySong(std::int32_t index) {
    // The comma expression drops what Enqueue gives and returns 0, because Locked needs a value of
    // the fallback's type.
    Locked(0, [&](IPodPlayer* b) { return b->Enqueue(kIPodQueueSong, index, false), 0; });
}

void ZudEngineIPod::IPodPlayArtist(std::int32_t index) {
    Locked(0, [&](IPodPlayer* b) { return b->Enqueue(kIPodQueueArtist, index, false), 0; });
}

void ZudEngineIPod::IPodPlayPlaylist(std::int32_t index) {
    Locked(0, [&](IPodPlayer* b) { return b->Enqueue(kIPodQueuePlaylist, index, false), 0; });
}

std::int32_t ZudEngineIPod::IPodGetSongCount() {
    return Locked(0, [](IPodPlayer* b) { return b->GetCount(pm::kQuerySongs); });
}

std::int32_t ZudEngineIPod::IPodGetArtistCount() {
    return Locked(0, [](IPodPlayer* b) { return b->GetCount(pm::kQueryArtists); });
}

std::int32_t ZudEngineIPod::IPodGetPlaylistCount() {
    return Locked(0, [](IPodPlayer* b) { return b->GetCount(pm::kQueryPlaylists); });
}

std::string ZudEngineIPod::IPodGetSongName(std::int32_t index) {
    return Locked(std::string(), [&](IPodPlayer* b) { return b->GetName(pm::kQuerySongs, index); });
}

std::string ZudEngineIPod::IPodGetArtistName(std::int32_t index) {
    return Locked(std::string(), [&](IPodPlayer* b) { return b->GetName(pm::kQueryArtists, index); });
}

std::string ZudEngineIPod::IPodGetPlaylistName(std::int32_t index) {
    return Locked(std::string(), [&](IPodPlayer* b) { return b->GetName(pm::kQueryPlaylists, index); });
}

std::int32_t ZudEngineIPod::IPodGetState() {
    IPodPlayer* bridge = Bridge();
    // Asked without the engine lock, unlike the counts and names.
    return bridge ? bridge->GetState() : -1;
}

std::int32_t ZudEngineIPod::IPodGetNowPlaying(std::string* title, std::string* artist, std::string* album,
                                              float* time, float* duration) {
    IPodPlayer* bridge = Bridge();
    return bridge ? bridge->GetNowPlaying(title, artist, album, time, duration) : -1;
}

void ZudEngineIPod::SetIPodDuckGroups(std::uint32_t mask) {
    if (m_ipodCore) m_ipodCore->SetDuckGroups(mask);
}

void ZudEngineIPod::SetIPodStateCallback(EngineCoreIPod::StateCallback callback) {
    if (m_ipodCore) m_ipodCore->SetStateCallback(std::move(callback));
}

void ZudEngineIPod::SetIPodSongCallback(EngineCoreIPod::NotifyCallback callback) {
    if (m_ipodCore) m_ipodCore->SetSongCallback(std::move(callback));
}

void ZudEngineIPod::SetIPodLibraryCallback(EngineCoreIPod::NotifyCallback callback) {
    if (m_ipodCore) m_ipodCore->SetLibraryCallback(std::move(callback));
}

} // namespace zud
