/*
 * Plays one full-screen movie at a time through the platform's movie backend and lays a touch
 * overlay with skip buttons and subtitle labels over it. The shared functions at the end act on a
 * single owned player, and do nothing or report an ended movie while there is none. Backend
 * notifications drive the player's started, playing and ended flags, and the preloaded one also
 * starts playback and creates the overlay. PumpSharedMovie has to be called regularly, since the
 * button fade and the delayed resume advance only there. Touches are turned into the overlay's
 * portrait coordinates before they reach it.
 */
#include "app/MoviePlayer.h"

#include "app/MainLoop.h"
#include "app/ViewInput.h"

#include "platform/clock/Clock.h"

#include <optional>

namespace {

std::unique_ptr<MoviePlayer> s_shared;
// Monotonic time at which playback resumes after an audio route change; empty while no resume is
// pending.
std::optional<uint64_t> s_resumeDueMs;

// A control with alpha 0 doesn't count as shown, so an invisible button can't be pressed and the
// touch reveals the buttons instead.
bool shown(const OverlayControl& c) { return !c.hidden && c.enabled && c.alpha > 0.f; }

} // namespace

// A quarter turn about the centre swaps the sides and keeps the middle. With a height of 480 the
// skip button's frame {20, 400, 70, 40} has its centre at (55, 420) and becomes {35, 385, 40, 70}.
OverlayRect OverlayControl::turnedFrame() const {
    if (!rotated) return frame;
    const float cx = frame.x + frame.w / 2, cy = frame.y + frame.h / 2;
    return {cx - frame.h / 2, cy - frame.w / 2, frame.h, frame.w};
}

substView::substView(float w, float h, bool upsideDown) : m_w(w), m_h(h) {
    // Of this first label frame only the height of 40 lives on, as the width of the turned labels
    // below.
    for (OverlayControl* l : {&m_label, &m_shadowLabel, &m_labelRotate, &m_shadowLabelRotate}) l->frame = {0, 40, w, 40};
    m_btnSkipRotate.frame = {w - 90, 40, 70, 40};
    m_btnSkipRotate.title = "\u25B6\u25B6";
    m_btnSkip.frame = {20, h - 80, 70, 40};
    m_btnSkip.title = "\u25C0\u25C0";
    for (OverlayControl* b : {&m_btnSkip, &m_btnSkipRotate}) {
        b->alpha = 0.f;
        b->rotated = true;
    }
    // Each label pair turned by a quarter turn: its width is now the old height.
    for (auto [label, shadow] : {std::pair{&m_label, &m_shadowLabel}, std::pair{&m_labelRotate, &m_shadowLabelRotate}}) {
        const float turnedWidth = label->frame.h;
        label->rotated = shadow->rotated = true;
        label->frame = {0, 10, turnedWidth, h - 30};
        // The shadow is the same text in the dark colour, shifted by two points on both axes.
        shadow->frame = {-2, 12, turnedWidth, h - 30};
        label->text.clear();
        shadow->text.clear();
        label->white = true;
        shadow->white = false;
    }
    Rotate(upsideDown);
}

// Both orientations have their own set of controls, and exactly one set is left unhidden. Alpha
// and text are kept alike on both, so a turn in mid-fade goes on where it was.
void substView::Rotate(bool upsideDown) {
    m_upsideDown = upsideDown;
    for (OverlayControl* c : {&m_btnSkip, &m_label, &m_shadowLabel}) c->hidden = upsideDown;
    if (m_btnSubtitles) m_btnSubtitles->hidden = upsideDown;
    for (OverlayControl* c : {&m_btnSkipRotate, &m_labelRotate, &m_shadowLabelRotate}) c->hidden = !upsideDown;
    if (m_btnSubtitlesRotate) m_btnSubtitlesRotate->hidden = !upsideDown;
}

void substView::setButtons(float alpha, bool enabled) {
    for (std::optional<OverlayControl>* b : {&m_btnSubtitles, &m_btnSubtitlesRotate})
        if (*b) {
            (*b)->alpha = alpha;
            (*b)->enabled = enabled;
        }
    for (OverlayControl* b : {&m_btnSkip, &m_btnSkipRotate}) {
        b->alpha = alpha;
        b->enabled = enabled;
    }
}

// A touch outside the buttons toggles them: visible or still fading buttons vanish at once,
// invisible ones appear at full alpha and the countdown to the fade starts afresh.
void substView::touchesBegan(uint64_t nowMs) {
    if (m_btnSkip.alpha != 0.f && m_btnSkipRotate.alpha != 0.f) {
        setButtons(0.f, false);
        // The fade of the earlier touch ends with the buttons.
        stopTimer();
        return;
    }
    m_btnsTimeBeforeFade = kTicksBeforeFade;
    setButtons(1.f, true);
    // One timer at a time: a new touch restarts it.
    m_timerRunning = true;
    m_nextTickMs = nowMs + kTickMs;
}

// One timer tick. The first ticks only count down; the tick that brings the count to zero already
// takes the first fade step.
void substView::FadebuttonOnTime() {
    m_btnsTimeBeforeFade -= 1.f;
    if (m_btnsTimeBeforeFade <= 0.f) {
        for (std::optional<OverlayControl>* b : {&m_btnSubtitles, &m_btnSubtitlesRotate})
            if (*b) (*b)->alpha -= kFadeStep;
        m_btnSkip.alpha -= kFadeStep;
        m_btnSkipRotate.alpha -= kFadeStep;
    }
    if (m_btnSkip.alpha <= 0.f || m_btnSkipRotate.alpha <= 0.f) {
        // Sets alpha to exactly 0, because a step can overshoot below zero and touchesBegan
        // compares with 0 to tell whether the buttons are visible.
        setButtons(0.f, false);
        stopTimer();
    }
}

void substView::advance(uint64_t nowMs) {
    // Catches up on late calls: if the next tick is due at 1000 and the call comes two tick
    // lengths after that, three ticks run. The running flag is tested on each pass because a tick
    // may end the fade.
    while (m_timerRunning && nowMs >= m_nextTickMs) {
        m_nextTickMs += kTickMs;
        FadebuttonOnTime();
    }
}

// Phase 0 is the press and phase 2 the release. A button fires only when the release lands on the
// button that was pressed, so sliding off cancels it. The overlay takes every touch, even those
// that do nothing.
bool substView::handleTouch(int phase, float x, float y, uint64_t nowMs) {
    OverlayControl* buttons[2] = {&m_btnSkip, &m_btnSkipRotate};
    if (phase == 0) {
        for (int i = 0; i < 2; ++i)
            if (shown(*buttons[i]) && buttons[i]->turnedFrame().contains(x, y)) {
                m_pressed = i;
                return true;
            }
        m_pressed = -1;
        touchesBegan(nowMs);
        return true;
    }
    if (phase == 2 && m_pressed >= 0) {
        OverlayControl* pressed = buttons[m_pressed];
        m_pressed = -1;
        // Tested again because the fade may have disabled the button while it was held.
        if (shown(*pressed) && pressed->turnedFrame().contains(x, y)) BtnTapped_Skip();
    }
    return true;
}

void substView::BtnTapped_Skip() { StopSharedMovie(); }

// Toggles the label and its shadow through alpha, for the current orientation only; the hidden
// flag stays with Rotate.
void substView::BtnTapped_Subtitles() {
    OverlayControl* pair[2] = {m_upsideDown ? &m_labelRotate : &m_label,
                               m_upsideDown ? &m_shadowLabelRotate : &m_shadowLabel};
    for (OverlayControl* l : pair) l->alpha = l->alpha == 0.f ? 1.f : 0.f;
}

void substView::SetSubstText(const std::string& text) {
    for (OverlayControl* l : {&m_label, &m_shadowLabel, &m_labelRotate, &m_shadowLabelRotate}) l->text = text;
}

void substView::HideSubtitle() {
    if (m_btnSubtitles) m_btnSubtitles->hidden = true;
    if (m_btnSubtitlesRotate) m_btnSubtitlesRotate->hidden = true;
    for (OverlayControl* l : {&m_label, &m_shadowLabel, &m_labelRotate, &m_shadowLabelRotate}) l->hidden = true;
}

void substView::HideAll() {
    if (m_btnSubtitles) m_btnSubtitles->hidden = true;
    if (m_btnSubtitlesRotate) m_btnSubtitlesRotate->hidden = true;
    m_btnSkip.hidden = m_btnSkipRotate.hidden = true;
    for (OverlayControl* l : {&m_label, &m_shadowLabel, &m_labelRotate, &m_shadowLabelRotate}) l->alpha = 0.f;
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<MoviePlayer> MoviePlayer::initWithFile(const char* path, bool hideControls) {
    std::unique_ptr<platform::movie::MoviePlayer> player = platform::movie::movieBackend().open(path ? path : "");
    if (!player) return nullptr;
    std::unique_ptr<MoviePlayer> movie(new MoviePlayer());
    MoviePlayer* self = movie.get();
    // The observer holds a raw pointer, which stays valid because the object lives on the heap and
    // freeMovie clears the observer before the player goes.
    player->setObserver([self](platform::movie::Notification n) { self->onNotification(n); });
    movie->m_observePreload = true;
    if (player->hasViewController()) {
        // Shown full screen on the game's view, or on the external display's when one is connected.
        movie->m_observeExternal = true;
        movie->m_onHost = true;
        if (IsExternalDisplayConnected()) player->setAspectFill(true);
        movie->mMoviePlayerViewController = std::move(player);
    } else {
        movie->mMoviePlayerController = std::move(player);
    }
    movie->mHideControls = hideControls;
    return movie;
}

MoviePlayer* MoviePlayer::getSharedInstance() { return s_shared.get(); }

MoviePlayer::~MoviePlayer() { freeMovie(); }

void MoviePlayer::onNotification(platform::movie::Notification n) {
    using platform::movie::Notification;
    switch (n) {
    case Notification::Preloaded:
        if (m_observePreload) moviePlayBackPreloaded();
        break;
    case Notification::DidFinish:
        moviePlayBackDidFinish();
        break;
    case Notification::PlaybackStateChanged:
        // Observed with the view controller only.
        if (mMoviePlayerViewController) moviePlayBackStateChange();
        break;
    default:
        break;
    }
}

void MoviePlayer::moviePlayBackPreloaded() {
    // With a view controller the playing and started flags follow from the state notification. The
    // plain controller's state changes are ignored, so its flags are set here.
    if (mMoviePlayerViewController) {
        mMoviePlayerViewController->present();
    } else if (mMoviePlayerController) {
        mMoviePlayerController->play();
        isMoviePlaying = 1;
        isMovieStarted = 1;
    }
    if (!mHideControls) substView_init();
    m_observePreload = false;
}

void MoviePlayer::moviePlayBackStateChange() {
    using namespace platform::movie;
    const platform::movie::MoviePlayer* player = mMoviePlayerViewController.get();
    if (!player) return;
    switch (player->playbackState()) {
    case kStatePlaying:
        isMoviePlaying = 1;
        isMovieStarted = 1;
        break;
    case kStateStopped:
        isMoviePlaying = 0;
        isMovieEnded = 1;
        break;
    // An interruption doesn't end the movie, so applicationResume can continue it.
    case kStateInterrupted:
        isMoviePlaying = 0;
        break;
    default:
        break;
    }
}

void MoviePlayer::moviePlayBackDidFinish() { isMovieEnded = 1; }

// The movie is bound to the screen it was opened on, so a display change counts as its end.
void MoviePlayer::didExConnectNotification() {
    if (m_observeExternal) isMovieEnded = 1;
}

void MoviePlayer::didExDisconnectNotification() {
    if (m_observeExternal) isMovieEnded = 1;
}

void MoviePlayer::playMovie() {
    platform::movie::MoviePlayer* player =
        mMoviePlayerViewController ? mMoviePlayerViewController.get() : mMoviePlayerController.get();
    if (!player) return;
    player->play();
    isMoviePlaying = 1;
}

void MoviePlayer::pauseMovie() {
    platform::movie::MoviePlayer* player =
        mMoviePlayerViewController ? mMoviePlayerViewController.get() : mMoviePlayerController.get();
    if (!player) return;
    player->pause();
    isMoviePlaying = 0;
}

void MoviePlayer::applicationPause() {
    if (mMoviePlayerViewController && isMovieStarted) pauseMovie();
}

// A movie that had not started when the application paused is presented now, a paused one plays
// on, and a playing one is left alone.
void MoviePlayer::applicationResume() {
    if (!mMoviePlayerViewController) return;
    if (!isMovieStarted) {
        mMoviePlayerViewController->present();
        isMoviePlaying = 1;
        isMovieStarted = 1;
    } else if (!isMoviePlaying) {
        playMovie();
    }
}

// Acts only on a playing movie and leaves isMovieEnded to the notifications.
void MoviePlayer::stopMovie() {
    if (mMoviePlayerViewController && isMoviePlaying) {
        // From here on a display change no longer marks the movie as ended.
        m_observeExternal = false;
        mMoviePlayerViewController->pause();
        // Older systems also stop the player before dismissing it.
        if (GetSystemVersionNumber() < 4.3f) mMoviePlayerViewController->stop();
        mMoviePlayerViewController->dismiss();
        m_onHost = false;
        isMoviePlaying = 0;
    } else if (mMoviePlayerController && isMoviePlaying) {
        mMoviePlayerController->stop();
        isMoviePlaying = 0;
    }
}

// Observers are cleared first so that a player being destroyed can't call back into this object.
void MoviePlayer::freeMovie() {
    if (mMoviePlayerViewController) mMoviePlayerViewController->setObserver(nullptr);
    if (mMoviePlayerController) mMoviePlayerController->setObserver(nullptr);
    mMoviePlayerViewController.reset();
    mMoviePlayerController.reset();
}

void MoviePlayer::rotateSubView(int32_t orientation) {
    if (mSubstView) mSubstView->Rotate(orientation == 3);
}

void MoviePlayer::substView_init() {
    if (mSubstView) return;
    const int32_t o = GetCurrentGameOrientation();
    // The overlay is laid out in portrait: a 480 by 320 view gives a width of 320 and a height of
    // 480.
    mSubstView = std::make_unique<substView>(static_cast<float>(GetScreenShortSide()),
                                             static_cast<float>(GetScreenLongSide()), o == 0 || o == 3);
}

void MoviePlayer::substView_reset() { mSubstView.reset(); }

// ---------------------------------------------------------------------------------------------

bool LandscapeShouldAutorotate(int32_t orientation) {
    return IsExternalDisplayConnected() ? orientation == 1 : orientation == 3;
}

void LandscapeWillRotate(int32_t orientation) {
    if (MoviePlayer* movie = MoviePlayer::getSharedInstance()) movie->rotateSubView(orientation);
}

void OpenSharedMovie(const char* path, bool hideControls) {
    // Destroys the old player before the new one is opened. If opening fails, no movie is left and
    // IsSharedMovieEnded returns true, so a caller waiting for the end moves on.
    s_shared.reset();
    s_shared = MoviePlayer::initWithFile(path, hideControls);
}

void FreeSharedMovie() {
    if (!s_shared) return;
    s_shared->substView_reset();
    s_shared->stopMovie();
    s_shared.reset();
}

bool IsSharedMovieEnded() { return !s_shared || s_shared->isEnded(); }
bool IsSharedMoviePlaying() { return s_shared && s_shared->isPlaying(); }

void PlaySharedMovie() {
    if (s_shared) s_shared->playMovie();
}

void StopSharedMovie() {
    if (s_shared) s_shared->stopMovie();
}

void PauseSharedMovie() {
    if (s_shared) s_shared->applicationPause();
}

void ResumeSharedMovie() {
    if (s_shared) s_shared->applicationResume();
}

// Only notes the due time; PumpSharedMovie does the resuming. A further change before then
// postpones it.
void AudioRouteChangeListener(int reason) {
    // The system pauses playback when the headphones are pulled out.
    if (reason == kRouteChangeOldDeviceUnavailable)
        s_resumeDueMs = platform::clock::MonotonicMs() + kRouteResumeDelayMs;
}

bool IsSharedMovieResumePending() { return s_resumeDueMs.has_value(); }

void PumpSharedMovie() {
    const uint64_t now = platform::clock::MonotonicMs();
    if (s_resumeDueMs && now >= *s_resumeDueMs) {
        // Cleared before playing so that the resume happens once; without a movie the request
        // simply lapses.
        s_resumeDueMs.reset();
        PlaySharedMovie();
    }
    if (s_shared && s_shared->overlay()) s_shared->overlay()->advance(now);
}

// Returns false when there is no overlay, which tells the caller that the touch was not used.
bool RouteTouchToSharedMovie(int phase, float x, float y) {
    substView* overlay = s_shared ? s_shared->overlay() : nullptr;
    if (!overlay) return false;
    // The overlay lies in the screen's portrait bounds, turned to the landscape shown.
    float px, py;
    // On a 480 by 320 view the touch (60, 55) becomes (265, 60) upside down and (55, 420)
    // otherwise. Those are the centres of the two skip buttons, so the button in use sits at the
    // same place on the screen either way.
    if (overlay->isUpsideDown()) {
        px = overlay->width() - y;
        py = x;
    } else {
        px = y;
        py = overlay->height() - x;
    }
    return overlay->handleTouch(phase, px, py, platform::clock::MonotonicMs());
}

void OnExternalDisplayConnected() {
    if (s_shared) s_shared->didExConnectNotification();
}

void OnExternalDisplayDisconnected() {
    if (s_shared) s_shared->didExDisconnectNotification();
}
