// Full-screen movies: the shared movie over the platform's movie layer (platform/movie), its
// skip overlay and subtitle labels, and the plain functions the main loop, the video state and
// the delegate use. Main thread only.
#pragma once

#include "platform/movie/MovieLayer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct OverlayRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// A button or a label of the overlay.
struct OverlayControl {
    OverlayRect frame;
    std::string title;  // buttons
    std::string text;   // labels
    float alpha = 1.f;
    bool hidden = false;
    bool enabled = true;
    bool rotated = false; // turned by a quarter turn
    bool white = true;    // labels: white, else black (the shadow)
    // The frame after the quarter turn about its centre.
    OverlayRect turnedFrame() const;
};

// The overlay over the movie: the skip buttons of the two landscape orientations (one set shown),
// the subtitle labels with their shadows, and the skip buttons' fade timer (a tick every 50 ms).
class substView {
public:
    static constexpr int kTickMs = 50;
    static constexpr float kFadeStep = 0.05f;
    static constexpr float kTicksBeforeFade = 20.f;

    // Frame (0, 0, w, h) of the screen in its portrait bounds.
    substView(float w, float h, bool upsideDown);

    void Rotate(bool upsideDown);
    // A touch on the overlay outside its buttons: shows the skip buttons, or hides them at once
    // when they are shown.
    void touchesBegan(uint64_t nowMs);
    void FadebuttonOnTime();
    void BtnTapped_Skip();
    void BtnTapped_Subtitles();
    void SetSubstText(const std::string& text);
    void HideSubtitle();
    void HideAll();

    // Runs the timer's ticks that are due by nowMs.
    void advance(uint64_t nowMs);
    bool timerRunning() const { return m_timerRunning; }
    // A touch in overlay coordinates (phase 0 began, 1 moved, 2 ended): a press released on a shown
    // skip button taps it; any other touch begins on the overlay. True when consumed.
    bool handleTouch(int phase, float x, float y, uint64_t nowMs);

    bool isUpsideDown() const { return m_upsideDown; }
    float timeBeforeFade() const { return m_btnsTimeBeforeFade; }
    const OverlayControl& btnSkip() const { return m_btnSkip; }
    const OverlayControl& btnSkipRotate() const { return m_btnSkipRotate; }
    const OverlayControl& label() const { return m_label; }
    const OverlayControl& shadowLabel() const { return m_shadowLabel; }
    const OverlayControl& labelRotate() const { return m_labelRotate; }
    const OverlayControl& shadowLabelRotate() const { return m_shadowLabelRotate; }
    bool hasSubtitleButtons() const { return m_btnSubtitles.has_value(); }

private:
    void setButtons(float alpha, bool enabled);
    void stopTimer() { m_timerRunning = false; }

    OverlayControl m_btnSkip, m_btnSkipRotate;
    // Not made by the overlay: they stay empty.
    std::optional<OverlayControl> m_btnSubtitles, m_btnSubtitlesRotate;
    OverlayControl m_label, m_shadowLabel, m_labelRotate, m_shadowLabelRotate;
    bool m_upsideDown = false;
    float m_btnsTimeBeforeFade = 0.f;
    bool m_timerRunning = false;
    uint64_t m_nextTickMs = 0;
    int m_pressed = -1; // 0 the plain skip button, 1 the turned one
    float m_w = 0, m_h = 0;

public:
    float width() const { return m_w; }
    float height() const { return m_h; }
};

// One movie: the player of the movie layer, its state as the player's notifications report it,
// and the overlay.
class MoviePlayer {
public:
    // The movie over the file, or null when no player can be made.
    static std::unique_ptr<MoviePlayer> initWithFile(const char* path, bool hideControls = false);
    static MoviePlayer* getSharedInstance();
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    void playMovie();
    void pauseMovie();
    void stopMovie();
    void freeMovie();
    void applicationPause();
    void applicationResume();
    bool isStarted() const { return isMovieStarted != 0; }
    bool isPlaying() const { return isMoviePlaying != 0; }
    bool isEnded() const { return isMovieEnded != 0; }
    void rotateSubView(int32_t orientation);
    void substView_init();
    void substView_reset();

    // The player's notifications.
    void moviePlayBackPreloaded();
    void moviePlayBackDidFinish();
    void moviePlayBackStateChange();
    void didExConnectNotification();
    void didExDisconnectNotification();

    substView* overlay() const { return mSubstView.get(); }
    bool observesExternalDisplay() const { return m_observeExternal; }
    bool observesPreload() const { return m_observePreload; }
    bool shownOnHost() const { return m_onHost; }

private:
    MoviePlayer() = default;
    void onNotification(platform::movie::Notification n);

    std::unique_ptr<platform::movie::MoviePlayer> mMoviePlayerViewController;
    std::unique_ptr<platform::movie::MoviePlayer> mMoviePlayerController;
    uint8_t isMovieStarted = 0;
    uint8_t isMoviePlaying = 0;
    uint8_t isMovieEnded = 0;
    std::unique_ptr<substView> mSubstView;
    bool mHideControls = false;
    bool m_observeExternal = false;
    bool m_observePreload = false;
    bool m_onHost = false;
};

// The player's view controller turns only to portrait (1) while an external display is
// connected, and only to orientation 3 otherwise.
bool LandscapeShouldAutorotate(int32_t orientation);
// The view controller turns: the overlay follows.
void LandscapeWillRotate(int32_t orientation);

void OpenSharedMovie(const char* path, bool hideControls);
void FreeSharedMovie();
// Ended when the shared movie reports its end, and also when there is no shared movie (no
// player could be made: no movie ships on Linux).
bool IsSharedMovieEnded();
bool IsSharedMoviePlaying();
void PlaySharedMovie();
void StopSharedMovie();
void PauseSharedMovie();
void ResumeSharedMovie();

// Audio route changes: reason 2 (the old output device went away) resumes the movie 1 s later,
// without blocking; PumpSharedMovie plays it when the second has passed.
inline constexpr int kRouteChangeOldDeviceUnavailable = 2;
inline constexpr int kRouteResumeDelayMs = 1000;
void AudioRouteChangeListener(int reason);
bool IsSharedMovieResumePending();
// The overlay's timer and the pending resume; once a main-loop step while a movie is shown.
void PumpSharedMovie();
// A touch in the window's landscape coordinates (width the long side): to the shared movie's
// overlay. True when an overlay took it.
bool RouteTouchToSharedMovie(int phase, float x, float y);
// The external display's connect and disconnect end a playing movie.
void OnExternalDisplayConnected();
void OnExternalDisplayDisconnected();
