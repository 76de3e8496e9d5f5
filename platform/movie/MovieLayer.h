// The platform's movie player. No movie ships on Linux, so the layer offers two backends:
// "none" (the default: no player can be made) and "scripted" (players a test drives: the
// preload, the playback states and the finish are posted when the test asks, and every call
// the model makes is recorded). Notifications are delivered on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::movie {

// Playback states, as the player reports them.
enum PlaybackState : std::int32_t {
    kStateStopped = 0,
    kStatePlaying = 1,
    kStatePaused = 2,
    kStateInterrupted = 3,
    kStateSeekingForward = 4,
    kStateSeekingBackward = 5,
};

enum class Notification {
    Preloaded,
    PlaybackStateChanged,
    DidFinish,
    WillExitFullscreen,
    DidExitFullscreen,
    ScalingModeChanged,
};

// One player over one movie file.
class MoviePlayer {
public:
    virtual ~MoviePlayer() = default;
    // True when the player comes with its own full-screen view controller (presented and
    // dismissed); false for a plain controller that only plays.
    virtual bool hasViewController() const = 0;
    virtual void setObserver(std::function<void(Notification)> observer) = 0;
    virtual PlaybackState playbackState() const = 0;
    virtual void present() = 0;
    virtual void dismiss() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setAspectFill(bool on) = 0;
};

class MovieBackend {
public:
    virtual ~MovieBackend() = default;
    virtual const char* name() const = 0;
    // A player for the file, or null when none can be made.
    virtual std::unique_ptr<MoviePlayer> open(const std::string& path) = 0;
};

// The backend of the default name ("none").
std::shared_ptr<MovieBackend> makeNoneBackend();

class ScriptedMovieBackend;

// A player whose notifications a test posts. Playback calls change its state the way a real
// player does (play: playing, pause: paused, stop: stopped and finished, dismissing a player
// stops it), each change posting a state notification.
class ScriptedMoviePlayer : public MoviePlayer {
public:
    // The backend outlives its players.
    ScriptedMoviePlayer(std::string path, bool viewController, ScriptedMovieBackend* owner);
    ~ScriptedMoviePlayer() override;

    bool hasViewController() const override { return m_viewController; }
    void setObserver(std::function<void(Notification)> observer) override { m_observer = std::move(observer); }
    PlaybackState playbackState() const override { return m_state; }
    void present() override;
    void dismiss() override;
    void play() override;
    void pause() override;
    void stop() override;
    void setAspectFill(bool on) override;

    // Test controls.
    void postPreloaded() { post(Notification::Preloaded); }
    void postFinished() { post(Notification::DidFinish); }
    void post(Notification n);
    // Sets the state and posts the change.
    void changeState(PlaybackState state);
    const std::string& path() const { return m_path; }
    bool presented() const { return m_presented; }
    bool aspectFill() const { return m_aspectFill; }

private:
    void record(const std::string& call);

    std::string m_path;
    bool m_viewController;
    ScriptedMovieBackend* m_owner;
    std::function<void(Notification)> m_observer;
    PlaybackState m_state = kStateStopped;
    bool m_presented = false;
    bool m_aspectFill = false;
    friend class ScriptedMovieBackend;
};

class ScriptedMovieBackend : public MovieBackend {
public:
    const char* name() const override { return "scripted"; }
    std::unique_ptr<MoviePlayer> open(const std::string& path) override;

    // Makes no player from now on (a file that cannot be opened).
    void setRefuse(bool refuse) { m_refuse = refuse; }
    // Players made from now on offer a view controller (the default) or only a plain controller.
    void setViewController(bool on) { m_viewController = on; }
    // The player made last while it lives, else null.
    ScriptedMoviePlayer* current() const { return m_current; }
    // Every call of the players ("open P", "present", "play", "pause", "stop", "dismiss",
    // "aspect-fill 1", "free").
    const std::vector<std::string>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

private:
    friend class ScriptedMoviePlayer;
    bool m_refuse = false;
    bool m_viewController = true;
    ScriptedMoviePlayer* m_current = nullptr;
    std::vector<std::string> m_calls;
};

// The backend of a name: "none" or "scripted". Null with a message in error for any other.
std::shared_ptr<MovieBackend> createBackend(const std::string& name, std::string& error);
// The process's backend ("none" until one is set; null puts "none" back).
void setMovieBackend(std::shared_ptr<MovieBackend> backend);
MovieBackend& movieBackend();

} // namespace platform::movie
