// The social portal's one controller (both portal screens; `kvliveViewControllerIPad` names the
// same class): start and quit, the screen model (header, footer, tabs, the on-demand buttons),
// the page stack with its transitions, the start and per-request watchdogs, alerts, and the bridge
// to the portal manager. Everything runs on the main thread; the manager's thread reaches it only
// through kvlive::startAlert and kvlive::reloadPage (KVLiveMainQueue.h), whose queue Update drains.
#pragma once

#include "KVLivePortal/KVLiveBadge.h"
#include "KVLivePortal/KVLiveCompanions.h"
#include "KVLivePortal/KVLiveLayout.h"
#include "KVLivePortal/KVLivePageView.h"
#include "KVLivePortal/KVLivePost.h"
#include "KVLivePortal/KVLiveTicker.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kvlive {

struct PortalRequest;

// What the controller asks of the portal manager; the default forwards to KVLiveStateKVLIVE.
class PortalManagerLink {
public:
    virtual ~PortalManagerLink() = default;
    virtual bool StartThread() = 0;
    // Raises the quit flag and joins the thread (a no-op when none runs).
    virtual void StopThread() = 0;
    virtual bool SaveProfile(bool remember, const char* userName, const char* password) = 0;
    virtual bool LoadProfile(char* userName, size_t userSize, char* password, size_t passwordSize) = 0;
    // False, with the reason in error when given, when trophy.sav was not written.
    virtual bool NotifyTrophy(int32_t index, std::string* error) = 0;
    virtual void UploadSaveFile(const char* name) = 0;
    virtual void DownloadSaveFile(const char* name) = 0;
    virtual int32_t GetGameId() = 0;
    // The logged-in user's uid and account id for the portal client, and the trophy upload.
    virtual void SetUserName(const char* uid) = 0;
    virtual void SetUserId(const char* id) = 0;
    virtual void RequestTrophyUpload() = 0;
};
// The link to the process's manager (made on first use, as GetInstance does).
PortalManagerLink& DefaultPortalManagerLink();

// One element of the portal's screen.
struct PortalScreenElement {
    bool present = false;  // on the screen (added to its parent)
    bool hidden = false;
    bool enabled = true;
    std::string image;         // normal image file name
    std::string imagePressed;  // highlighted image
    std::string text;
    uint32_t textColor = 0xFFFFFFFF;  // ARGB
    bool visible() const { return present && !hidden; }
};

// A push transition between two views, tweened on the portal's clock.
struct PortalTransition {
    static constexpr uint64_t kDurationMs = 300;
    bool active = false;
    int direction = 0;       // 1 from the right, 2 from the left, 3 from the top, 4 from the bottom
    bool easeInOut = false;  // linear when opening, ease in and out when going back
    uint64_t startMs = 0;
    // Progress 0..1 at a time (eased).
    double Progress(uint64_t nowMs) const;
    // Offset of the incoming view in a frame of width w and height h (the outgoing view lies one
    // frame further in the same direction).
    void IncomingOffset(uint64_t nowMs, int w, int h, int& dx, int& dy) const;
};

class KVLiveViewController : public PageViewDelegate {
public:
    static constexpr uint64_t kStartWatchdogMs = 25000;
    static constexpr uint64_t kConnectionWatchdogMs = 25000;

    static KVLiveViewController& sharedSingleton();

    // Tests and the game may replace the manager link and the alert presenter.
    void SetManagerLink(PortalManagerLink* link) { manager = link; }
    // Shows an alert: message, button text (the box has no title). The default only logs.
    void SetAlertPresenter(std::function<void(const std::string& message, const std::string& button)> presenter) {
        alertPresenter = std::move(presenter);
    }
    // Fills the login data into the first address (replaces "DATA_DATA"); without one the address
    // is loaded as it stands.
    void SetLoginDataFiller(std::function<std::string(const std::string& address)> filler) {
        loginDataFiller = std::move(filler);
    }
    // The popup ticker's hooks: whether it shows a message, ending it at once when a page opens,
    // and dismissing it (the back button then does nothing else).
    struct TickerHooks {
        std::function<bool()> showing;
        std::function<void()> endNow;
        std::function<void()> dismiss;
    };
    void SetTickerHooks(TickerHooks hooks) { ticker = std::move(hooks); }
    // The companion screens (not owned); null puts the controller's recording ones back.
    void SetCompanions(PortalCompanions* c) { companions = c; }
    PortalCompanions& Companions();
    // The game's launch request for an invitation sent from a page (kind 1, the user name).
    void SetRemoteLaunchHandler(std::function<void(int kind, const std::string& userName)> handler) {
        remoteLaunch = std::move(handler);
    }
    // Addresses handed to the platform to open outside the game (the store's catalogue); each is
    // also recorded. Without an opener nothing is opened.
    void SetOutsideOpener(std::function<void(const std::string& address)> opener) { outsideOpener = std::move(opener); }
    const std::vector<std::string>& AddressesForOutside() const { return outsideAddresses; }
    // The platform store's web address, the prefix of the catalogue's addresses (the game sets the
    // store's scheme and host with a '/'); empty: no address is handed over.
    void SetStoreCatalogueAddress(std::string address) { storeCatalogue = std::move(address); }
    // The login data's key; the default is kDefaultPortalLoginKey, "PortalKey" in oconf.bar names another.
    void SetLoginKey(std::string key) { loginKey = std::move(key); }
    // The first address with its login data (every "DATA_DATA" replaced).
    std::string FillPortalLoginData(const std::string& address);
    // The portal web application's base address (scheme and host, no final '/').
    void SetBaseAddress(std::string base);
    const std::string& BaseAddress() const { return baseAddress; }
    // Reads the base address from the portal's oconf.bar ("PortalURL" key); false when missing.
    // A "PortalKey" line there sets the login data's key.
    bool ReadBaseAddressFromConfig();
    // True for an https address on the portal's host and port: only these signal or steer.
    bool IsPortalAddress(const std::string& url) const;

    // Opening and closing.
    void startKVLIVE(int language, void* parentView, void* application, const std::string& deviceToken,
                     int orientation, bool createAccount, bool goToAddFriends);
    void startKVLIVE(int language, void* parentView, void* application, const std::string& deviceToken,
                     int orientation, bool createAccount) {
        startKVLIVE(language, parentView, application, deviceToken, orientation, createAccount, false);
    }
    void startKVLIVE(int language, void* parentView, void* application, const std::string& deviceToken,
                     int orientation) {
        startKVLIVE(language, parentView, application, deviceToken, orientation, false, false);
    }
    void startKVLIVE(int language, void* parentView, void* application, int orientation) {
        startKVLIVE(language, parentView, application, std::string(), orientation, false, false);
    }
    void quitKVLIVE(void* sender = nullptr);
    bool isInKVLive() const { return inKVLive; }
    void reloadHomePage() { footerActionMethod(0); }

    void showAlert(const std::string& message);

    // One main-thread step: the queued alerts and reloads, the pages, the timers, the transition.
    void Update();
    // Lays the screen out for a window (the phone layout when it is taller than wide).
    void SetWindowSize(int width, int height);
    PortalLayoutKind Layout() const { return layout; }
    // The selected-tab picture lies on the active tab.
    PageFrame Frame(PortalElement e) const {
        if (e == kElSelected) e = static_cast<PortalElement>(kElTab0 + nCurrentPage);
        return PortalFrame(e, layout, windowWidth, windowHeight);
    }

    // Page stack and navigation.
    static void SetPendingAddress(std::string address);
    static const std::string& PendingAddress();
    void gotoUrlAddress(bool clearStack);
    void goBack(void* sender = nullptr);
    // Tab 0 Home, 1 Inbox, 2 Friends, 3 Games; other values do nothing.
    void footerActionMethod(int tab);
    // The Edit, Add friends or Info button.
    void openLink(PortalElement button);
    void resetButtonsImage(int tab);
    void reloadCurrentWebView();
    void setNTransition(int v) { nTransition = v; }
    void setNPagesToRemove(int v) { nPagesToRemove = v; }
    void setBNoBackground(bool v) { bNoBackground = v; }
    int getNTransition() const { return nTransition; }
    int getNPagesToRemove() const { return nPagesToRemove; }

    // Spinner and busy flag.
    void startActivityTimer();
    void stopActivityTimer();
    void setBrowser_haveActivity(bool v) { browserHaveActivity = v; }
    bool browser_haveActivity() const { return browserHaveActivity; }

    // Images: the resource folder, then the documents folder; no image when neither has it or the
    // name is not plain.
    static std::optional<std::vector<uint8_t>> loadImageFromRes(const std::string& name);
    static std::string ImagePathFromRes(const std::string& name);

    // Manager forwarders.
    void startKVLiveManager();
    bool SaveUserInfo(bool remember, const char* userName, const char* password);
    bool ReadUserInfo(char* userBuffer, size_t userSize, char* passwordBuffer, size_t passwordSize);
    bool NotifyTrophy(int32_t index, std::string* error = nullptr);
    void uploadSaveFile(const std::string& name);
    void downloadSaveFile(const std::string& name);
    void setSaveFileName(std::string name) { saveFileName = std::move(name); }
    const std::string& getSaveFileName() const { return saveFileName; }

    // Presenting the companion screens.
    void sendNewMessage(void* sender = nullptr);
    void sendNewMessageWithText(const std::string& text);
    void sendNewMessageToFriend(const std::string& userId, const std::string& userName);
    void sendMail(void* sender = nullptr);
    void sendMail(int unused, const std::string& gameId, const std::string& url);
    void friendInteract(void* sender = nullptr);
    void recommendGame(void* sender = nullptr);
    void facebookLogin(bool login);
    void setFaceBookStatus(const std::string& text);
    void getFacebookFriends();
    void viewFacebookFriends(void* sender = nullptr);
    // Friend search by the address book's first e-mail address of each person.
    void sendMails();
    // The social-network session's hand-overs: background posts, and pages loaded in the top page.
    void sendForSaveFacebookData(const std::string& id, const std::string& name);
    void sendForSaveFacebookDataFromAutoLogin(const std::string& id, const std::string& name);
    void gotoUrlForSaveFacebookData(const std::string& id, const std::string& name);
    void sendForSearchFacebookData(const std::vector<SocialNetworkFriend>& friends);
    // A page of the controller's own (loaded as a new page, never taken as a signal).
    void GotoOwnPage(const std::string& address);
    // The avatar upload's spinner.
    void startUploadingPhoto();
    void endUploadingPhoto();
    void startActivityNotificationMethod();
    // The friend ids the portal reported as not yet portal friends.
    const std::vector<std::string>& IdsFromFBFriends() const { return idsFromFBFriends; }
    // The slide of the container when a composer opens ("sendsms" or "sendmail"; empty before).
    const std::string& ContainerSlideKey() const { return containerSlideKey; }
    const PortalTransition& ContainerSlide() const { return containerSlide; }
    bool SpinnerAnimating() const { return spinnerAnimating; }
    // Background posts waiting or under way, and the results of those that ended.
    size_t PostsPending() const { return posts.size() + (post && post->Busy() ? 1 : 0); }
    const std::vector<PortalPost::Result>& PostResults() const { return postResults; }

    // The popup ticker: idle until prepared; Update then runs it on the portal's clock.
    void initAndPreparePopupMessages();
    PopupTicker& Ticker() { return popupTicker; }
    // A touch on the portal's view (dismisses a shown ticker message).
    void touchesBegan();

    // The tab badges (Inbox red, Friends and Games blue); other elements name the Inbox badge.
    BadgeNumber& Badge(PortalElement badge);
    const BadgeNumber& Badge(PortalElement badge) const { return const_cast<KVLiveViewController*>(this)->Badge(badge); }

    // What is on the screen.
    const PortalScreenElement& Element(PortalElement e) const { return elements[e]; }
    size_t PageCount() const { return webViews.size(); }
    PageView* TopPage() const { return webViews.empty() ? nullptr : webViews.back().get(); }
    PageView* Page(size_t i) const { return i < webViews.size() ? webViews[i].get() : nullptr; }
    const std::vector<std::string>& PageTitles() const { return webPagesTitles; }
    // The page drawn in the page frame (null while the loading picture covers it).
    PageView* ShownPage() const { return shownPage; }
    bool LoadingPictureShown() const { return elements[kElLoading].visible(); }
    const PortalTransition& Transition() const { return transition; }
    PageView* TransitionOutgoing() const { return transitionOutgoing; }
    int CurrentTab() const { return nCurrentPage; }
    bool ConnectionWasOk() const { return connectionWasOk; }
    bool IsStillConnected() const { return isStillConnected; }
    bool MustUploadTrophies() const { return mustUploadTrophies; }
    void setMustUploadTrophies(bool v) { mustUploadTrophies = v; }
    const std::string& UserName() const { return mUsername; }
    const std::string& Password() const { return mPassword; }
    bool Autologin() const { return bAutologin; }
    const std::string& DeviceToken() const { return deviceToken; }
    PortalCookieJar& CookieJar() { return cookieJar; }
    // The header button a page's sButton names (shown after it loads or is revealed by back).
    void ShowPageButton(PageView& page);

    // PageViewDelegate
    bool ShouldStartLoad(PageView& page, const std::string& url, NavigationType type) override;
    void DidStartLoad(PageView& page) override { webViewDidStartLoad(page); }
    void DidFinishLoad(PageView& page) override { webViewDidFinishLoad(page); }
    void DidFailLoad(PageView& page, const std::string& error) override { webViewDidFailWithError(page, error); }
    void webViewDidStartLoad(PageView& page);
    void webViewDidFinishLoad(PageView& page);
    void webViewDidFailWithError(PageView& page, const std::string& error);

private:
    KVLiveViewController() = default;
    void releaseAllObjectsFromSuperview();
    void showHTTPErrorConnection();
    void showHTTPNotConnected();
    void BuildScreen();
    void RemoveHeaderButtons(bool includingClose);
    bool webViewShouldStartLoad(PageView& page, const std::string& url, NavigationType type);
    // True when a signal of rows answered before the ordinary addresses acted (the load is cancelled).
    bool ActOnSignal(const PortalRequest& request, const std::string& url);
    void OpenAsNewPage(const std::string& url);
    void PageVariableSteps(PageView& page);
    bool IsFriendSearchPage(const PageView& page) const;
    // The per-request watchdog, stopped and started anew by every request a page makes.
    void StartConnectionTimer();
    void SlideContainer(const char* key);
    bool Portrait() const { return orientation == 1 || orientation == 2; }
    void QueuePost(const std::string& path, std::string body);
    void StartNextPost();
    void LoadInTopPage(const std::string& url, const std::string* postBody, uint64_t timeoutMs);
    std::unique_ptr<PageView> NewPage();
    void StartTransition(int direction, bool easeInOut, PageView* outgoing);

    PortalManagerLink* manager = nullptr;
    std::function<void(const std::string&, const std::string&)> alertPresenter;
    std::function<std::string(const std::string&)> loginDataFiller;
    std::function<void(int, const std::string&)> remoteLaunch;
    std::function<void(const std::string&)> outsideOpener;
    PortalCompanions* companions = nullptr;
    std::unique_ptr<RecordingPortalCompanions> recordingCompanions;
    std::vector<std::string> outsideAddresses;
    std::string storeCatalogue;
    std::string loginKey;
    std::string baseAddress;
    // The controller's own hand-off page: loaded as an ordinary page, never taken as a signal.
    std::string ownHandOff;
    std::vector<std::string> idsFromFBFriends;
    std::string containerSlideKey;
    PortalTransition containerSlide;
    bool activityNotificationRunning = false;
    uint64_t activityNotificationDue = 0;
    struct QueuedPost {
        std::string url, body;
    };
    std::deque<QueuedPost> posts;
    std::unique_ptr<PortalPost> post;
    std::vector<PortalPost::Result> postResults;
    TickerHooks ticker;

    bool inKVLive = false;
    bool mustUploadTrophies = false;
    bool connectionWasOk = false;
    bool isStillConnected = true;
    bool browserHaveActivity = false;
    bool showCloseButton = false;
    int nCurrentPage = 0;
    int nTransition = 1;
    int nPagesToRemove = 0;
    bool bNoBackground = false;
    std::string mUsername, mPassword, deviceToken, saveFileName;
    bool bAutologin = false;
    int orientationBefore = 0;
    int orientation = 0;

    PortalCookieJar cookieJar;
    std::vector<std::unique_ptr<PageView>> webViews;
    std::vector<std::string> webPagesTitles;
    PageView* shownPage = nullptr;
    std::array<PortalScreenElement, kElementCount> elements{};
    BadgeNumber inboxBadge, friendsBadge, gamesBadge;
    PopupTicker popupTicker;
    bool spinnerAnimating = false;

    PortalTransition transition;
    PageView* transitionOutgoing = nullptr;
    // Pages popped while a transition still draws them are kept until it ends.
    std::vector<std::unique_ptr<PageView>> leaving;
    int pumpDepth = 0;

    bool startTimerRunning = false;
    uint64_t startTimerDue = 0;
    bool connectionTimerRunning = false;
    uint64_t connectionTimerDue = 0;

    PortalLayoutKind layout = PortalLayoutKind::kTablet;
    int windowWidth = 1024;
    int windowHeight = 768;
};

using kvliveViewController = KVLiveViewController;
using kvliveViewControllerIPad = KVLiveViewController;

}  // namespace kvlive
