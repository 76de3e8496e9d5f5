// The shared movie over the scripted movie backend: its states from the player's notifications,
// the skip overlay's timing on a virtual clock, the skip button, the external display's connect
// and disconnect, the audio-route resume, rotation, subtitles, and the "none" backend that lets
// the intro end at once.
#include "app/MainLoop.h"
#include "app/AppDelegate.h"
#include "app/MoviePlayer.h"
#include "app/ExternalDisplay.h"
#include "platform/display/Display.h"
#include "platform/notify/NotificationCenter.h"
#include "app/ViewInput.h"

#include "platform/audio/DeviceInterruptions.h"
#include "platform/clock/Clock.h"
#include "platform/movie/MovieLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace movie_player_test {

using platform::movie::ScriptedMovieBackend;
using platform::movie::ScriptedMoviePlayer;

// Each test gets its own call log and virtual clock, but the shared movie, the orientation, the
// active flag and the route listener are process-wide. SetUp therefore sets what a test depends
// on, and TearDown puts back what would leak into the next test.
class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::movie::setMovieBackend(m_backend);
        m_view = std::make_unique<MainLoop>();
        // In orientation 4 the plain control set shows. Tests for the turned set choose 3
        // themselves.
        SetCurrentGameOrientation(4);
        SetAppActive(true);
    }
    void TearDown() override {
        // The movie is freed while the scripted backend and the virtual clock are still in place.
        // The 5000 ms are well past the one-second resume delay, so a resume still waiting comes
        // due in this pump, with no movie left to play.
        FreeSharedMovie();
        m_clock.advanceMs(5000);
        PumpSharedMovie(); // a pending resume of one test does not reach the next
        // Null brings back the "none" backend, so later tests do not see this fixture's one.
        platform::movie::setMovieBackend(nullptr);
        platform::audio::setRouteChangeListener(nullptr);
        m_view.reset();
    }
    // Opens the shared movie, preloads it and lets the player report that it plays.
    ScriptedMoviePlayer* openPlaying(bool hideControls = false) {
        // A backend that refuses leaves no current player, and the null result lets the caller's
        // ASSERT_NE stop the test. The order of the two reports matters: the preload makes the
        // overlay, unless the controls are hidden, and the playing state then sets started and
        // playing.
        OpenSharedMovie("data/QX_480x320.m4v", hideControls);
        ScriptedMoviePlayer* player = m_backend->current();
        if (!player) return nullptr;
        player->postPreloaded();
        player->changeState(platform::movie::kStatePlaying);
        return player;
    }
    // Moving the clock runs nothing by itself; the pump does the work that has come due. There is
    // one pump per call, so a jump of 500 ms must give the same result as many small steps.
    void advance(uint64_t ms) {
        m_clock.advanceMs(ms);
        PumpSharedMovie();
    }

    // The fixture keeps its own share of the backend, so a test can still read the call log after
    // the movie is freed.
    std::shared_ptr<ScriptedMovieBackend> m_backend = std::make_shared<ScriptedMovieBackend>();
    platform::clock::ManualTimeSource m_clock{1000};
    // Declared after m_clock because it takes that clock's address. Members are destroyed in
    // reverse order, so the scope ends before the clock goes.
    platform::clock::ScopedTimeSource m_scopedClock{&m_clock};
    // A connected external display on scripted screens, or none.
    void setExternalDisplay(bool connected) {
        if (!connected) {
            m_view->SetExternalDisplay(nullptr);
            return;
        }
        // The second screen is connected before initWithContext receives the screens, so the
        // display starts out connected. The main loop then takes ownership of it, and passing null
        // later removes it again.
        auto screens = std::make_shared<platform::display::ScriptedDisplays>(480, 320);
        screens->connect(screens->addScreen("tv", {{1280, 720}}), false);
        auto display = std::make_unique<ExternalDisplay>();
        display->initWithContext(nullptr, screens);
        m_view->SetExternalDisplay(std::move(display));
    }

    std::unique_ptr<MainLoop> m_view;
};

TEST_F(MoviePlayerTest, NotificationsDriveStartedPlayingAndEnded) {
    OpenSharedMovie("data/a.m4v", false);
    ScriptedMoviePlayer* player = m_backend->current();
    ASSERT_NE(player, nullptr);
    MoviePlayer* movie = MoviePlayer::getSharedInstance();
    ASSERT_NE(movie, nullptr);
    // Opening alone sets no flag and makes no overlay; both wait for the player's notifications.
    EXPECT_FALSE(movie->isStarted() || movie->isPlaying() || movie->isEnded());
    EXPECT_FALSE(IsSharedMovieEnded());
    EXPECT_EQ(movie->overlay(), nullptr);

    player->postPreloaded();
    EXPECT_TRUE(player->presented());
    ASSERT_NE(movie->overlay(), nullptr);
    EXPECT_FALSE(movie->observesPreload());
    player->postPreloaded(); // observed once only: no second presentation
    EXPECT_EQ(std::count(m_backend->calls().begin(), m_backend->calls().end(), "present"), 1);

    // by state: playing sets playing and started; paused and seeking change nothing; interrupted
    // clears playing; stopped ends the movie
    const struct {
        // The rows are one sequence, not separate cases, and each expectation builds on the row
        // before. Paused still reports playing because the earlier playing state is kept, and
        // started stays true once set, even through interrupted and stopped. Reordering the rows
        // changes the expected values.
        platform::movie::PlaybackState state;
        bool started, playing, ended;
    } rows[] = {
        {platform::movie::kStatePlaying, true, true, false},
        {platform::movie::kStatePaused, true, true, false},
        {platform::movie::kStateSeekingForward, true, true, false},
        {platform::movie::kStateInterrupted, true, false, false},
        {platform::movie::kStatePlaying, true, true, false},
        {platform::movie::kStateStopped, true, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        player->changeState(row.state);
        EXPECT_EQ(movie->isStarted(), row.started);
        EXPECT_EQ(movie->isPlaying(), row.playing);
        EXPECT_EQ(movie->isEnded(), row.ended);
    }
    EXPECT_TRUE(IsSharedMovieEnded());
    FreeSharedMovie();
    EXPECT_EQ(MoviePlayer::getSharedInstance(), nullptr);
    // Freeing the shared movie must release the backend's player too, with "free" as the last call
    // in the log.
    EXPECT_EQ(m_backend->current(), nullptr);
    EXPECT_EQ(m_backend->calls().back(), "free");
}

TEST_F(MoviePlayerTest, TheFinishNotificationEndsTheMovie) {
    ScriptedMoviePlayer* player = openPlaying();
    ASSERT_NE(player, nullptr);
    // The state is still playing here, so the finish notification ends the movie by itself,
    // without a change to stopped.
    player->postFinished();
    EXPECT_TRUE(IsSharedMovieEnded());
}

TEST_F(MoviePlayerTest, OverlayShowsForASecondThenFadesInAboutASecond) {
    ASSERT_NE(openPlaying(), nullptr);
    substView* overlay = MoviePlayer::getSharedInstance()->overlay();
    ASSERT_NE(overlay, nullptr);
    // The overlay exists from the preload on, but its buttons start fully transparent until a
    // touch shows them.
    EXPECT_EQ(overlay->btnSkip().alpha, 0.f);
    // The touch time comes from the same clock that the pump reads; a time from another clock
    // would put the fade at the wrong moment.
    overlay->touchesBegan(platform::clock::MonotonicMs());
    EXPECT_TRUE(overlay->timerRunning());

    // ms after the touch -> alpha of both skip buttons
    const struct {
        // The ranges agree with a fade of 0.05 every 50 ms whose first step falls at 1000 ms: 0.95
        // there, eleven steps and 0.45 at 1500, nineteen steps and 0.05 at 1900. The width of 0.02
        // leaves room for float rounding. The buttons stay enabled during the fade and are
        // disabled once it is over.
        uint64_t atMs;
        float minAlpha, maxAlpha;
        bool enabled;
    } rows[] = {
        {0, 1.f, 1.f, true},      {49, 1.f, 1.f, true},     {999, 1.f, 1.f, true},
        {1000, 0.94f, 0.96f, true}, {1500, 0.44f, 0.46f, true}, {1900, 0.04f, 0.06f, true},
        {2100, 0.f, 0.f, false},  {3000, 0.f, 0.f, false},
    };
    uint64_t at = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.atMs);
        // The rows hold times since the touch, while advance() takes a difference: going from 49
        // to 999 passes 950. The times must ascend, since the unsigned subtraction would wrap
        // otherwise.
        advance(row.atMs - at);
        at = row.atMs;
        // Both sets fade together, although the orientation keeps one of them hidden.
        for (const OverlayControl* b : {&overlay->btnSkip(), &overlay->btnSkipRotate()}) {
            EXPECT_GE(b->alpha, row.minAlpha);
            EXPECT_LE(b->alpha, row.maxAlpha);
            EXPECT_EQ(b->enabled, row.enabled);
        }
    }
    EXPECT_FALSE(overlay->timerRunning());
}

TEST_F(MoviePlayerTest, ATouchWhileShownHidesAtOnceAndTheNextShowsAgainForTheWholeSecond) {
    ASSERT_NE(openPlaying(), nullptr);
    substView* overlay = MoviePlayer::getSharedInstance()->overlay();
    ASSERT_NE(overlay, nullptr);
    overlay->touchesBegan(platform::clock::MonotonicMs());
    advance(500);
    overlay->touchesBegan(platform::clock::MonotonicMs());
    EXPECT_EQ(overlay->btnSkip().alpha, 0.f);
    EXPECT_FALSE(overlay->btnSkip().enabled);
    // Hiding must stop the timer as well; left running, it would act on the buttons shown by the
    // next touch.
    EXPECT_FALSE(overlay->timerRunning());
    advance(20);
    overlay->touchesBegan(platform::clock::MonotonicMs());
    EXPECT_EQ(overlay->btnSkip().alpha, 1.f);
    // One timer only: still fully shown just before a second has passed since this touch.
    advance(990);
    // This is 990 ms after the third touch but 1510 ms after the first. A timer left over from the
    // first touch would have begun to fade the buttons 480 ms after the third.
    EXPECT_EQ(overlay->btnSkip().alpha, 1.f);
    advance(20);
    EXPECT_LT(overlay->btnSkip().alpha, 1.f);
    // A touch during the fade hides them at once as well.
    advance(300);
    // By now 1310 ms have passed since the touch, so the buttons are partly faded. They still
    // count as shown, and the touch hides them instead of starting a new second.
    overlay->touchesBegan(platform::clock::MonotonicMs());
    EXPECT_EQ(overlay->btnSkip().alpha, 0.f);
}

TEST_F(MoviePlayerTest, TheSkipButtonStopsTheMovieAndTheStateChangeEndsIt) {
    ScriptedMoviePlayer* player = openPlaying();
    ASSERT_NE(player, nullptr);
    MoviePlayer* movie = MoviePlayer::getSharedInstance();
    substView* overlay = movie->overlay();
    ASSERT_NE(overlay, nullptr);
    // Game orientation 4: the plain set shows; its skip button lies at the landscape top left.
    ASSERT_FALSE(overlay->isUpsideDown());
    EXPECT_TRUE(overlay->btnSkipRotate().hidden);
    EXPECT_EQ(overlay->btnSkip().title, "\u25C0\u25C0");
    // Hidden buttons cannot be pressed: the first touch shows them.
    EXPECT_TRUE(RouteTouchToSharedMovie(0, 60, 55));
    // Phase 0 is the press and 2 the release. Both return true because the overlay takes the
    // touch, even though no button was pressed. The release must not count as a skip merely
    // because the buttons became visible in between.
    EXPECT_TRUE(RouteTouchToSharedMovie(2, 60, 55));
    EXPECT_FALSE(movie->isEnded());
    EXPECT_EQ(overlay->btnSkip().alpha, 1.f);
    // Clears the opening and presenting calls, so the comparison below sees just what the skip
    // causes.
    m_backend->clearCalls();
    // A press released off the button does nothing.
    RouteTouchToSharedMovie(0, 60, 55);
    RouteTouchToSharedMovie(2, 300, 200);
    EXPECT_FALSE(movie->isEnded());
    // The buttons are still shown after the failed press, so this touch lands on the skip button.
    // A touch on a shown button presses it and does not hide the overlay as a touch elsewhere
    // would.
    RouteTouchToSharedMovie(0, 60, 55);
    // The release is not at the point of the press, but it is still on the button, and that is
    // enough.
    RouteTouchToSharedMovie(2, 62, 50);
    EXPECT_TRUE(movie->isEnded());
    EXPECT_FALSE(movie->isPlaying());
    EXPECT_FALSE(player->presented());
    // A system of 4.3 or later only pauses the player before dismissing it.
    EXPECT_EQ(m_backend->calls(), (std::vector<std::string>{"pause", "dismiss"}));
    EXPECT_TRUE(IsSharedMovieEnded());
}

TEST_F(MoviePlayerTest, TheTurnedSetServesTheOtherLandscape) {
    // Set before the movie opens, so the overlay made at the preload starts with the turned set.
    SetCurrentGameOrientation(3);
    ASSERT_NE(openPlaying(), nullptr);
    substView* overlay = MoviePlayer::getSharedInstance()->overlay();
    ASSERT_TRUE(overlay->isUpsideDown());
    EXPECT_TRUE(overlay->btnSkip().hidden);
    EXPECT_FALSE(overlay->btnSkipRotate().hidden);
    EXPECT_EQ(overlay->btnSkipRotate().title, "\u25B6\u25B6");
    // This first touch, away from the button, only shows the buttons. The press and release that
    // follow use the same point, 60, 55, that hits the plain set's button in orientation 4.
    RouteTouchToSharedMovie(0, 10, 300);
    RouteTouchToSharedMovie(0, 60, 55);
    RouteTouchToSharedMovie(2, 60, 55);
    EXPECT_TRUE(IsSharedMovieEnded());
}

TEST_F(MoviePlayerTest, RotationChoosesTheControlSet) {
    ASSERT_NE(openPlaying(), nullptr);
    substView* overlay = MoviePlayer::getSharedInstance()->overlay();
    // orientation, external display -> allowed; the overlay after a turn to an allowed one
    const struct {
        // An external display reverses the answers: orientation 1 is refused without one and
        // allowed with one, while 3 is allowed without and refused with. The display is therefore
        // set anew for each row before the question is asked.
        int orientation;
        bool external, allowed;
    } rows[] = {{3, false, true}, {4, false, false}, {1, false, false}, {1, true, true}, {3, true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.orientation);
        setExternalDisplay(row.external);
        EXPECT_EQ(LandscapeShouldAutorotate(row.orientation), row.allowed);
    }
    // The last row left a display connected; it is removed so the turns below run under the rule
    // for the device's own screen.
    setExternalDisplay(false);
    SetCurrentGameOrientation(4);
    // DidRotate and LandscapeWillRotate both choose the set, so one turn goes through each. The
    // subtitle labels change over together with the buttons.
    DidRotate(3);
    EXPECT_TRUE(overlay->isUpsideDown());
    EXPECT_FALSE(overlay->labelRotate().hidden);
    EXPECT_TRUE(overlay->label().hidden);
    LandscapeWillRotate(4);
    EXPECT_FALSE(overlay->isUpsideDown());
    EXPECT_TRUE(overlay->btnSkipRotate().hidden);
}

TEST_F(MoviePlayerTest, SubtitleLabelsShowTextToggleAndHide) {
    ASSERT_NE(openPlaying(), nullptr);
    substView* overlay = MoviePlayer::getSharedInstance()->overlay();
    EXPECT_FALSE(overlay->hasSubtitleButtons());
    // screen bounds 320 x 480: the turned labels are 40 wide and 450 high
    EXPECT_EQ(overlay->label().frame.w, 40.f);
    EXPECT_EQ(overlay->label().frame.h, 450.f);
    EXPECT_EQ(overlay->shadowLabel().frame.x, -2.f);
    EXPECT_FALSE(overlay->shadowLabel().white);
    // The text goes to both pairs, shown or not, so a turn in the middle of a subtitle shows the
    // right text at once.
    overlay->SetSubstText("Ready");
    for (const OverlayControl* l : {&overlay->label(), &overlay->shadowLabel(), &overlay->labelRotate(),
                                    &overlay->shadowLabelRotate()})
        EXPECT_EQ(l->text, "Ready");
    // The toggle works on alpha, while the orientation works on the hidden flag. Keeping the two
    // apart lets the hidden pair hold its alpha of 1 here.
    overlay->BtnTapped_Subtitles();
    EXPECT_EQ(overlay->label().alpha, 0.f);
    EXPECT_EQ(overlay->shadowLabel().alpha, 0.f);
    EXPECT_EQ(overlay->labelRotate().alpha, 1.f); // only the shown pair
    overlay->BtnTapped_Subtitles();
    EXPECT_EQ(overlay->label().alpha, 1.f);
    // HideAll hides the buttons through their hidden flag but the labels through alpha, and it
    // reaches the turned pair that the toggle leaves alone. HideSubtitle below then sets the
    // hidden flag on the labels of both sets.
    overlay->HideAll();
    EXPECT_TRUE(overlay->btnSkip().hidden && overlay->btnSkipRotate().hidden);
    EXPECT_EQ(overlay->labelRotate().alpha, 0.f);
    overlay->HideSubtitle();
    EXPECT_TRUE(overlay->label().hidden && overlay->labelRotate().hidden);
}

TEST_F(MoviePlayerTest, HiddenControlsMakeNoOverlay) {
    ASSERT_NE(openPlaying(true), nullptr);
    EXPECT_EQ(MoviePlayer::getSharedInstance()->overlay(), nullptr);
    // With no overlay nothing takes the touch, and the false result tells the caller so.
    EXPECT_FALSE(RouteTouchToSharedMovie(0, 60, 55));
}

TEST_F(MoviePlayerTest, ExternalDisplayConnectAndDisconnectEndAPlayingMovie) {
    for (bool connect : {true, false}) {
        SCOPED_TRACE(connect);
        // Each pass needs a new movie, because the event of the pass before has ended the last
        // one.
        ASSERT_NE(openPlaying(), nullptr);
        EXPECT_FALSE(IsSharedMovieEnded());
        if (connect)
            OnExternalDisplayConnected();
        else
            OnExternalDisplayDisconnected();
        EXPECT_TRUE(IsSharedMovieEnded());
        FreeSharedMovie();
    }
    // A movie opened while a display is connected fills the screen.
    setExternalDisplay(true);
    ASSERT_NE(openPlaying(), nullptr);
    EXPECT_TRUE(m_backend->current()->aspectFill());
}

TEST_F(MoviePlayerTest, TheDisplaysNotificationsReachTheMovieOnceLaunched) {
    app::OnLaunch();
    auto& centre = platform::notify::NotificationCenter::defaultCenter();
    for (const char* name : {kExternalDisplayDidConnectNotification, kExternalDisplayDidDisconnectNotification}) {
        SCOPED_TRACE(name);
        ASSERT_NE(openPlaying(), nullptr);
        EXPECT_TRUE(centre.post(name));
        EXPECT_TRUE(IsSharedMovieEnded());
        FreeSharedMovie();
    }
    // A second launch observes nothing twice.
    const std::size_t observers = centre.observerCount(kExternalDisplayDidConnectNotification);
    app::OnLaunch();
    EXPECT_EQ(centre.observerCount(kExternalDisplayDidConnectNotification), observers);
}

TEST_F(MoviePlayerTest, AStoppedMovieNoLongerListensToTheExternalDisplay) {
    ScriptedMoviePlayer* player = openPlaying();
    ASSERT_NE(player, nullptr);
    MoviePlayer* movie = MoviePlayer::getSharedInstance();
    StopSharedMovie();
    // Stopping ends the observation by itself; the movie object still exists and has not been
    // freed.
    EXPECT_FALSE(movie->observesExternalDisplay());
    // Playing again after the stop: a display change no longer ends it.
    player->changeState(platform::movie::kStatePlaying);
    OpenSharedMovie("data/b.m4v", false); // releases the first movie
    EXPECT_NE(MoviePlayer::getSharedInstance(), movie);
    EXPECT_EQ(m_backend->current()->path(), "data/b.m4v");
}

TEST_F(MoviePlayerTest, RouteChangeResumesTheMovieOneSecondLater) {
    ScriptedMoviePlayer* player = openPlaying();
    ASSERT_NE(player, nullptr);
    // The system pauses playback when the output device goes.
    player->changeState(platform::movie::kStatePaused);
    m_backend->clearCalls();
    // Other reasons do nothing.
    AudioRouteChangeListener(1);
    EXPECT_FALSE(IsSharedMovieResumePending());
    // SDL's device-removed event reaches the listener the main loop sets for its movie state.
    platform::audio::setRouteChangeListener(AudioRouteChangeListener);
    platform::audio::SdlInterruptionSource source;
    // The zeroed event leaves iscapture at 0, which marks a playback device. The device id 7 is
    // arbitrary.
    SDL_Event removed{};
    removed.type = SDL_AUDIODEVICEREMOVED;
    removed.adevice.which = 7;
    source.map(removed);
    EXPECT_TRUE(IsSharedMovieResumePending());
    // 999 ms and then 1 ms pin the delay to exactly 1000 ms: nothing is called before, and one
    // "play" comes at the boundary.
    advance(999);
    EXPECT_TRUE(m_backend->calls().empty());
    advance(1);
    EXPECT_EQ(m_backend->calls(), (std::vector<std::string>{"play"}));
    EXPECT_TRUE(IsSharedMoviePlaying());
    // The pending mark is cleared when the resume runs, so later pumps do not play again.
    EXPECT_FALSE(IsSharedMovieResumePending());
    // A capture device going away is no route change.
    removed.adevice.iscapture = 1;
    source.map(removed);
    EXPECT_FALSE(IsSharedMovieResumePending());
}

TEST_F(MoviePlayerTest, PauseAndResumeFollowTheApplication) {
    OpenSharedMovie("data/a.m4v", false);
    ScriptedMoviePlayer* player = m_backend->current();
    ASSERT_NE(player, nullptr);
    // Not started yet: resuming presents the player.
    app::OnResignActive();
    app::OnBecomeActive();
    EXPECT_EQ(m_backend->calls().back(), "present");
    EXPECT_TRUE(MoviePlayer::getSharedInstance()->isStarted());
    m_backend->clearCalls();
    app::OnResignActive();
    EXPECT_FALSE(IsSharedMoviePlaying());
    app::OnBecomeActive();
    EXPECT_EQ(m_backend->calls(), (std::vector<std::string>{"pause", "play"}));
    EXPECT_TRUE(IsSharedMoviePlaying());
}

TEST_F(MoviePlayerTest, APlainControllerPlaysOnPreloadAndEndsWhenStopped) {
    // Must come before the open, since the player made there takes its kind from this setting.
    m_backend->setViewController(false);
    OpenSharedMovie("data/a.m4v", false);
    ScriptedMoviePlayer* player = m_backend->current();
    ASSERT_NE(player, nullptr);
    player->postPreloaded();
    // A plain controller is never presented: the preload itself starts playback, and no external
    // display is observed.
    EXPECT_FALSE(player->presented());
    EXPECT_TRUE(IsSharedMoviePlaying());
    EXPECT_FALSE(MoviePlayer::getSharedInstance()->observesExternalDisplay());
    // the plain controller does not pause with the application
    m_backend->clearCalls();
    PauseSharedMovie();
    EXPECT_TRUE(m_backend->calls().empty());
    StopSharedMovie();
    // Stopping calls "stop" on the player here, unlike the presented kind, whose skip gives
    // "pause" and "dismiss".
    EXPECT_EQ(m_backend->calls(), (std::vector<std::string>{"stop"}));
    EXPECT_TRUE(IsSharedMovieEnded());
}

TEST_F(MoviePlayerTest, NoPlayerMeansEndedAndEveryFunctionDoesNothing) {
    m_backend->setRefuse(true);
    OpenSharedMovie("data/missing.m4v", false);
    EXPECT_EQ(MoviePlayer::getSharedInstance(), nullptr);
    // Without a movie the answer is ended, not merely not playing; a caller that waits for the end
    // would otherwise wait forever.
    EXPECT_TRUE(IsSharedMovieEnded());
    EXPECT_FALSE(IsSharedMoviePlaying());
    PlaySharedMovie();
    StopSharedMovie();
    PauseSharedMovie();
    ResumeSharedMovie();
    FreeSharedMovie();
    // The refused open is still logged, which shows the backend was asked. The five calls above
    // add nothing to the log.
    EXPECT_EQ(m_backend->calls(), (std::vector<std::string>{"open data/missing.m4v"}));
}

TEST(MovieBackends, NoneIsTheDefaultAndUnknownNamesAreRefused) {
    // These tests have no fixture, so each one sets the backend it needs.
    platform::movie::setMovieBackend(nullptr);
    EXPECT_STREQ(platform::movie::movieBackend().name(), "none");
    // The "none" backend opens nothing, so callers see the same null player as when a backend
    // refuses.
    EXPECT_EQ(platform::movie::movieBackend().open("data/QX_480x320.m4v"), nullptr);
    std::string error;
    EXPECT_EQ(platform::movie::createBackend("vlc", error), nullptr);
    // The message must contain the rejected name, so that a wrong setting can be recognised from
    // it.
    EXPECT_NE(error.find("vlc"), std::string::npos);
    auto scripted = platform::movie::createBackend("scripted", error);
    ASSERT_NE(scripted, nullptr);
    EXPECT_STREQ(scripted->name(), "scripted");
}

TEST(MovieBackends, WithNoneTheIntroEndsAtOnceAndTheMainLoopMovesOn) {
    platform::movie::setMovieBackend(nullptr);
    SetAppActive(true);
    SetCurrentGameOrientation(0);
    MainLoop view; // the product's services: the shared movie
    // Replaced by an empty function, so that moving past the intro does not create the real
    // application.
    view.Services().createApp = [] {};
    view.DrawView();
    view.DrawView();
    // Two draws lead to state 3, the intro. With no player the shared movie counts as ended, so
    // the next draw already moves on to 4.
    EXPECT_EQ(view.GetState(), 3);
    EXPECT_STREQ(view.GetIntroMovie(), "data/QX_480x320.m4v");
    view.DrawView();
    EXPECT_EQ(view.GetState(), 4);
    view.DrawView();
    EXPECT_EQ(view.GetState(), 5);
}

TEST(MovieBackends, TheIntroWaitsForTheScriptedMovieAndFreesIt) {
    auto backend = std::make_shared<ScriptedMovieBackend>();
    platform::movie::setMovieBackend(backend);
    SetAppActive(true);
    SetCurrentGameOrientation(0);
    {
        // The inner block destroys the main loop before the scripted backend is taken away.
        MainLoop view;
        view.DrawView();
        view.DrawView();
        ASSERT_NE(backend->current(), nullptr);
        EXPECT_EQ(backend->current()->path(), "data/QX_480x320.m4v");
        backend->current()->postPreloaded();
        backend->current()->changeState(platform::movie::kStatePlaying);
        // Further draws while the movie plays must not leave state 3. With the "none" backend a
        // single draw does.
        for (int i = 0; i < 3; ++i) view.DrawView();
        EXPECT_EQ(view.GetState(), 3);
        backend->current()->postFinished();
        view.DrawView();
        EXPECT_EQ(view.GetState(), 4);
        // The draw that leaves the intro also frees the movie, so neither the shared instance nor
        // the backend's player remains.
        EXPECT_EQ(MoviePlayer::getSharedInstance(), nullptr);
        EXPECT_EQ(backend->current(), nullptr);
    }
    platform::movie::setMovieBackend(nullptr);
}

} // namespace movie_player_test
