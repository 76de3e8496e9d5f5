/*
 * Keeps the process's movie backend behind a mutex and implements the scripted one, whose players
 * only change fields, log their playback calls in the backend and tell an observer. The caller
 * owns a player, while the backend holds a plain pointer to the latest one; the player's
 * destructor still writes to the backend, to log its end and clear that pointer.
 */
#include "platform/movie/MovieLayer.h"

#include <mutex>

namespace platform::movie {

namespace {

class NoneBackend : public MovieBackend {
public:
    const char* name() const override { return "none"; }
    std::unique_ptr<MoviePlayer> open(const std::string&) override { return nullptr; }
};

std::mutex s_mutex;
std::shared_ptr<MovieBackend> s_backend;

} // namespace

std::shared_ptr<MovieBackend> makeNoneBackend() { return std::make_shared<NoneBackend>(); }

ScriptedMoviePlayer::ScriptedMoviePlayer(std::string path, bool viewController, ScriptedMovieBackend* owner)
    : m_path(std::move(path)), m_viewController(viewController), m_owner(owner) {}

ScriptedMoviePlayer::~ScriptedMoviePlayer() {
    record("free");
    // Clears the pointer only if it is still this player: a newer open() may have moved it on.
    if (m_owner && m_owner->m_current == this) m_owner->m_current = nullptr;
}

void ScriptedMoviePlayer::record(const std::string& call) {
    if (m_owner) m_owner->m_calls.push_back(call);
}

void ScriptedMoviePlayer::post(Notification n) {
    // A copy: the observer may drop the player's observer while it runs.
    std::function<void(Notification)> observer = m_observer;
    if (observer) observer(n);
}

void ScriptedMoviePlayer::changeState(PlaybackState state) {
    m_state = state;
    post(Notification::PlaybackStateChanged);
}

void ScriptedMoviePlayer::present() {
    record("present");
    m_presented = true;
}

void ScriptedMoviePlayer::dismiss() {
    record("dismiss");
    m_presented = false;
    // A dismissed player posts a state change without DidFinish, and nothing if already stopped;
    // stop() posts both every time.
    if (m_state != kStateStopped) changeState(kStateStopped);
}

void ScriptedMoviePlayer::play() {
    record("play");
    changeState(kStatePlaying);
}

void ScriptedMoviePlayer::pause() {
    record("pause");
    changeState(kStatePaused);
}

void ScriptedMoviePlayer::stop() {
    record("stop");
    changeState(kStateStopped);
    // A stopped player reports the end of its playback.
    post(Notification::DidFinish);
}

void ScriptedMoviePlayer::setAspectFill(bool on) {
    record(on ? "aspect-fill 1" : "aspect-fill 0");
    m_aspectFill = on;
}

std::unique_ptr<MoviePlayer> ScriptedMovieBackend::open(const std::string& path) {
    // Logged before the refusal, so refused opens show in calls() too.
    m_calls.push_back("open " + path);
    if (m_refuse) return nullptr;
    auto player = std::make_unique<ScriptedMoviePlayer>(path, m_viewController, this);
    m_current = player.get();
    return player;
}

std::shared_ptr<MovieBackend> createBackend(const std::string& name, std::string& error) {
    if (name == "none" || name.empty()) return makeNoneBackend();
    if (name == "scripted") return std::make_shared<ScriptedMovieBackend>();
    error = "unknown movie backend \"" + name + "\" (none or scripted)";
    return nullptr;
}

void setMovieBackend(std::shared_ptr<MovieBackend> backend) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_backend = std::move(backend);
}

MovieBackend& movieBackend() {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_backend) s_backend = makeNoneBackend();
    // The lock guards the lookup only. The reference shares no ownership, so rely on it only until
    // setMovieBackend() puts another backend in place.
    return *s_backend;
}

} // namespace platform::movie
