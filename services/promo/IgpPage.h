// The promotion page: a full-screen web page of the promotion service with a footer of four
// tabs, laid over the game. Store links leave for the store, the exit link closes the page, a
// navigation that does not finish within a minute gives a localised alert and closes the page,
// and a playing video holds all navigation back. Everything goes through IIgpView; the timers run
// on the process clock and fire from Update. With no service host set the page closes as soon as
// it has started.
#pragma once

#include "services/promo/IgpView.h"

#include <cstdint>
#include <string>

namespace promo {

inline constexpr uint64_t kConnectionWatchMs = 60000;
inline constexpr uint64_t kVideoPressDelayMs = 1500;
inline constexpr uint64_t kPlayMovieResetMs = 1500;

// Geometry of one layout (points).
struct IgpLayout {
    Rect root;
    Rect webView;
    Rect footer;
    Rect indicator;
    double firstTabX;
    double tabStep;
    double buttonY;
    double captionY;
};
extern const IgpLayout kIgpSmallLayout;
extern const IgpLayout kIgpLargePortrait;
extern const IgpLayout kIgpLargeLandscape;

// The captions of the tabs (1..4) and the connection alert's texts by language 0..9.
const char* IgpTabCaption(int language, int tab);
const char* IgpConnectionMessage(int language);
const char* IgpConnectionButton(int language);

// The root view's rotation (radians) and centre for an orientation 1..4.
double IgpRotationFor(int orientation);
Point IgpRootCentreFor(int orientation);

// A timer on the process clock.
struct IgpTimer {
    bool running = false;
    bool repeats = false;
    uint64_t dueMs = 0;
    uint64_t periodMs = 0;
};

} // namespace promo

class igpHtmlNewViewController {
public:
    // The one controller of the process.
    static igpHtmlNewViewController* sharedSingleton();

    explicit igpHtmlNewViewController(promo::IIgpView* view = nullptr);
    ~igpHtmlNewViewController();
    igpHtmlNewViewController(const igpHtmlNewViewController&) = delete;
    igpHtmlNewViewController& operator=(const igpHtmlNewViewController&) = delete;

    // The platform the page is shown on (not owned); the page must be closed to change it.
    void setView(promo::IIgpView* view) { m_view = view; }

    void startIgpHtmlWithLanguage(int language, const std::string& gameCode);
    void quitIGP();
    bool isInIGP() const { return m_isInIGP; }
    void setGameCode(const std::string& code);

    void footerActionMethod(promo::ViewId button);
    // The web view's delegate: true lets the link load.
    bool webViewShouldStartLoadWithRequest(promo::ViewId webView, const std::string& url);
    void webViewDidFinishLoad(promo::ViewId webView);
    void showHTTPErrorConnection();
    void touchYoutubeMoviePlayButton();
    void playMovie();
    void playMovieDown();
    void resetPlayMovie();
    promo::ViewId findButtonInView(promo::ViewId view) const;
    promo::ViewId findTextViewInView(promo::ViewId view) const;

    void loadView();
    void setInitOrientation(int orientation) { lastValidOrientation = orientation; }
    void resetButtonsImage(int tab);
    void didRotate();
    void updateOrientation(int orientation);

    // Fires the timers that are due.
    void Update();

    // The page link of a tab (0: the first page) with the current settings.
    std::string BuildPageLink(int tab) const;

    // State, for the shell and the tests.
    int currentPage() const { return m_currentPage; }
    int language() const { return _gamelanguage; }
    bool isPlatformIPad() const { return m_bPlatformIPad; }
    bool isLarge() const { return m_isLarge; }
    bool isPortrait() const { return m_isPortrait; }
    int lastValidOrientationValue() const { return lastValidOrientation; }
    bool connectionWasOk() const { return connection_was_ok; }
    bool isInGameInformation() const { return m_isInGameInformation; }
    bool isInPlayMovie() const { return m_isInPlayMovie; }
    const promo::IgpTimer& connectionTimer() const { return m_connectionTimer; }
    const promo::IgpTimer& videoPressTimer() const { return m_videoPressTimer; }
    const std::string& gameCode() const { return YOUR_GAME_CODE; }
    promo::ViewId rootView() const { return m_rootView; }
    promo::ViewId webView() const { return webView_; }
    promo::ViewId lastFinishedWebView() const { return m_webView; }
    promo::ViewId footerView() const { return footerView_; }
    promo::ViewId selectedImage() const { return selectedImage_; }
    promo::ViewId activityIndicator() const { return activityIndicator_; }
    promo::ViewId tabButton(int tab) const;
    promo::ViewId tabIcon(int tab) const;
    promo::ViewId tabCaption(int tab) const;
    promo::ViewId videoButton() const { return yb_button; }

private:
    const promo::IgpLayout& layout() const;
    void buildPage();
    void placeTabs(const promo::IgpLayout& l);
    void showTabSelected(int tab, double markerOffset);
    void setImage(promo::ViewId view, const char* name);
    void loadLink(const std::string& link);
    void destroy(promo::ViewId& view);

    promo::IIgpView* m_view = nullptr;
    std::string YOUR_GAME_CODE;
    int _gamelanguage = 0;
    bool m_isInIGP = false;
    int m_currentPage = 0;
    bool m_bPlatformIPad = false;
    bool m_isLarge = false;
    bool m_isPortrait = false;
    int lastValidOrientation = 1;
    bool connection_was_ok = false;
    bool m_isInGameInformation = false;
    bool m_isInPlayMovie = false;
    promo::IgpTimer m_connectionTimer;
    promo::IgpTimer m_videoPressTimer;
    promo::IgpTimer m_playMovieTimer;

    promo::ViewId m_rootView = 0;
    promo::ViewId webView_ = 0;
    promo::ViewId m_webView = 0;
    promo::ViewId footerView_ = 0;
    promo::ViewId selectedImage_ = 0;
    promo::ViewId activityIndicator_ = 0;
    promo::ViewId m_buttons[4] = {};
    promo::ViewId m_icons[4] = {};
    promo::ViewId m_labels[4] = {};
    promo::ViewId yb_button = 0;
};
