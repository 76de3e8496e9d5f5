/*
 * Runs a screen of stacked web pages with a header, footer tabs and sliding transitions, all
 * advanced from Update. Navigation stores a pending address, then gotoUrlAddress pushes a page
 * whose load callbacks drive the spinner, the titles and the header buttons. webViews keeps the
 * newest page last, and webPagesTitles keeps the titles of the pages beneath it. Pages taken off
 * the stack wait in leaving, because they may still be inside a callback or sliding out.
 * startKVLIVE must come before the tab and link actions, and releaseAllObjectsFromSuperview ends
 * the session.
 */
#include "KVLivePortal/KVLiveViewController.h"

#include "KVLiveManager/KVLiveMainQueue.h"
#include "KVLiveManager/KVLivePort.h"
#include "KVLiveManager/KVLiveState.h"
#include "KVLivePortal/KVLiveLoginData.h"
#include "KVLivePortal/KVLiveTexts.h"
#include "platform/clock/Clock.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kvlive {

namespace {

constexpr uint32_t kInactiveLabel = 0xFF80B2CC;  // (0.5, 0.7, 0.8)
constexpr uint32_t kWhite = 0xFFFFFFFF;

// These three tables share the tab order, so one tab number indexes them all, as it does the
// kElTab0, kElTabLabel0 and kElUnselected0 element runs.
const char* const kTabPaths[4] = {"/kvlive/", "/kvlive/messages/", "/kvlive/friends/", "/kvlive/games/"};
const char* const kTabIcons[4] = {"home.png", "inbox.png", "friends.png", "games.png"};
const int kTabTextRows[4] = {kTextHome, kTextInbox, kTextFriends, kTextGames};

// One address for the whole process, built on first use. Navigation methods write it and
// gotoUrlAddress reads it, so it must be set before that call.
std::string& PendingAddressStore() {
    static std::string address;
    return address;
}

class ManagerForwarder : public PortalManagerLink {
public:
    bool StartThread() override { return KVLiveStateKVLIVE::GetInstance()->StartThread(); }
    void StopThread() override {
        // Stopping asks for an existing manager instead of going through GetInstance as the other
        // calls do, and only prints when there is none.
        if (KVLiveStateKVLIVE* m = KVLiveStateKVLIVE::Existing()) m->StopThread();
        else PortPrint("no portal manager to stop\n");
    }
    bool SaveProfile(bool remember, const char* userName, const char* password) override {
        return KVLiveStateKVLIVE::GetInstance()->SaveProfile(remember, userName, password);
    }
    bool LoadProfile(char* userName, size_t userSize, char* password, size_t passwordSize) override {
        return KVLiveStateKVLIVE::GetInstance()->LoadProfile(userName, userSize, password, passwordSize);
    }
    bool NotifyTrophy(int32_t index, std::string* error) override {
        return KVLiveStateKVLIVE::GetInstance()->NotifyTrophy(index, error);
    }
    void UploadSaveFile(const char* name) override { KVLiveStateKVLIVE::GetInstance()->UploadSaveFile(name); }
    void DownloadSaveFile(const char* name) override { KVLiveStateKVLIVE::GetInstance()->DownloadSaveFile(name); }
    int32_t GetGameId() override { return KVLiveStateKVLIVE::GetInstance()->GetGameId(); }
    void SetUserName(const char* uid) override { KVLiveStateKVLIVE::GetInstance()->SetUserName(uid); }
    void SetUserId(const char* id) override { KVLiveStateKVLIVE::GetInstance()->SetUserId(id); }
    void RequestTrophyUpload() override { KVLiveStateKVLIVE::GetInstance()->RequestTrophyUpload(); }
};

// CSS's ease-in-ease-out curve, cubic Bezier (0.42, 0) (0.58, 1): the y for an x in 0..1.
double EaseInOut(double x) {
    const double x1 = 0.42, x2 = 0.58;
    // The curve gives x and y as functions of t, so t is first found for the wanted x by halving
    // the interval; this works because bx rises steadily from 0 to 1. The terms of by with a
    // control height of 0 drop out. The curve is symmetric: x = 0.5 gives t = 0.5 and y = 0.5.
    auto bx = [&](double t) { return 3 * (1 - t) * (1 - t) * t * x1 + 3 * (1 - t) * t * t * x2 + t * t * t; };
    auto by = [&](double t) { return 3 * (1 - t) * t * t + t * t * t; };
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 60; ++i) {
        t = (lo + hi) / 2;
        if (bx(t) < x) lo = t;
        else hi = t;
    }
    return by(t);
}

bool SameTextNoCase(const std::string& a, const char* b) {
    size_t n = std::char_traits<char>::length(b);
    // Equal lengths are settled first, so the loop can index both texts. The casts below matter
    // because tolower is undefined for negative char values.
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool PlainImageName(const std::string& name) {
    // Refuses any name containing two dots in a row, even inside a file name such as a..b.png. A
    // leading slash is allowed, and ImagePathFromRes treats it as an absolute path.
    if (name.empty() || name.find("..") != std::string::npos) return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\') return false;
    return true;
}

}  // namespace

PortalManagerLink& DefaultPortalManagerLink() {
    static ManagerForwarder link;
    return link;
}

double PortalTransition::Progress(uint64_t nowMs) const {
    if (!active) return 1.0;
    // A time at or before the start gives 0; the unsigned subtraction would otherwise wrap to a
    // huge value and end the slide at once.
    double x = nowMs <= startMs ? 0.0 : static_cast<double>(nowMs - startMs) / static_cast<double>(kDurationMs);
    if (x >= 1.0) return 1.0;
    return easeInOut ? EaseInOut(x) : x;
}

void PortalTransition::IncomingOffset(uint64_t nowMs, int w, int h, int& dx, int& dy) const {
    // The rest is the share of the way still to go, so the offset shrinks to 0 as the page
    // settles. With direction 1, a width of 320 and progress 0.25, dx is 240: the page enters from
    // the right. Direction 2 enters from the left, 3 from above and 4 from below; others do not
    // move.
    double rest = 1.0 - Progress(nowMs);
    dx = dy = 0;
    switch (direction) {
    case 1: dx = static_cast<int>(std::lround(rest * w)); break;
    case 2: dx = -static_cast<int>(std::lround(rest * w)); break;
    case 3: dy = -static_cast<int>(std::lround(rest * h)); break;
    case 4: dy = static_cast<int>(std::lround(rest * h)); break;
    default: break;
    }
}

KVLiveViewController& KVLiveViewController::sharedSingleton() {
    // Allocated once and never deleted, so its destructor does not run at process exit.
    static KVLiveViewController* instance = new KVLiveViewController();
    return *instance;
}

void KVLiveViewController::SetBaseAddress(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Every path appended to the base begins with a slash, so trailing ones are taken off to avoid
    // a doubled slash.
    baseAddress = std::move(base);
}

// Reads lines of the form key:value. The result tells only whether a portal address was accepted;
// a file with just a key still has that key stored but returns false. A refused address stops the
// reading, so lines after it have no effect.
bool KVLiveViewController::ReadBaseAddressFromConfig() {
    std::ifstream in(PortResourceFolder() + "oconf.bar", std::ios::binary);
    if (!in) return false;
    std::string line;
    bool found = false;
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so the carriage return of a CRLF line is still there
        // and would end up in the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Splits at the first colon only, since an address value has colons of its own. Blanks are
        // trimmed in front of key and value but not behind them.
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        key.erase(0, key.find_first_not_of(" \t"));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        if (key == "PortalKey") {
            if (value.size() >= 8) SetLoginKey(value);
            else PortPrint("PortalKey refused: shorter than 8 bytes\n");
            continue;
        }
        // The first accepted address wins; later PortalURL lines are skipped without being
        // checked, while PortalKey lines after it still count.
        if (key != "PortalURL" || found) continue;
        PageUrlParts parts = SplitPageUrl(value);
        if (!parts.ok || !parts.https) {
            PortPrint("PortalURL refused: the portal is reached over https only\n");
            return false;
        }
        SetBaseAddress(value);
        found = true;
    }
    return found;
}

void KVLiveViewController::SetPendingAddress(std::string address) { PendingAddressStore() = std::move(address); }
const std::string& KVLiveViewController::PendingAddress() { return PendingAddressStore(); }

// ---- start and quit ----

void KVLiveViewController::startKVLIVE(int language, void*, void*, const std::string& token, int orient,
                                       bool createAccount, bool goToAddFriends) {
    if (!manager) manager = &DefaultPortalManagerLink();
    // A second start without a quit closes the open session first. That release also stops the
    // manager thread, so it has to come before startKVLiveManager below.
    if (inKVLive) releaseAllObjectsFromSuperview();
    SetPortalLanguage(language);
    inKVLive = true;
    mustUploadTrophies = true;
    startKVLiveManager();
    deviceToken = token;
    connectionWasOk = false;
    // The watchdog runs from here. If no page has finished and no tab was chosen when it comes
    // due, showHTTPErrorConnection closes the portal and shows the alert.
    startTimerRunning = true;
    startTimerDue = platform::clock::MonotonicMs() + kStartWatchdogMs;
    orientationBefore = orient;
    orientation = orient;

    mPassword.clear();
    mUsername.clear();
    bAutologin = false;
    char user[16] = {};
    char password[16] = {};
    if (ReadUserInfo(user, sizeof user, password, sizeof password)) {
        // strnlen bounds the copy to the buffer, so a name filling all 16 bytes without a
        // terminator is still read within limits.
        mUsername.assign(user, strnlen(user, sizeof user));
        mPassword.assign(password, strnlen(password, sizeof password));
    }
    // A stored password alone decides automatic login; a name without one leaves it off.
    bAutologin = !mPassword.empty();

    // What one opening learnt from its pages starts empty.
    idsFromFBFriends.clear();
    outsideAddresses.clear();
    postResults.clear();
    containerSlideKey.clear();
    BuildScreen();
    nCurrentPage = 0;
    cookieJar.SetHost(SplitPageUrl(baseAddress).host);
    cookieJar.KeepLookups(true);

    // Creating an account takes precedence when both flags are set.
    const char* path = createAccount    ? "/kvlive/account/creation/?data=DATA_DATA&enc=2"
                       : goToAddFriends ? "/kvlive/friends/add-friends/?data=DATA_DATA&enc=2"
                                        : "/kvlive/?data=DATA_DATA&enc=2";
    SetPendingAddress(FillPortalLoginData(baseAddress + path));
    webViews.clear();
    webPagesTitles.clear();
    // The first page is pushed directly instead of through gotoUrlAddress, so the stack starts
    // with one page and no titles, which keeps the back button hidden.
    webViews.push_back(NewPage());
    webViews.back()->LoadUrl(PendingAddress());

    elements[kElLoading].present = false;
    nTransition = 1;
    nPagesToRemove = 0;
    bNoBackground = false;
    elements[kElSpinner].present = true;
    elements[kElSpinner].hidden = true;
    spinnerAnimating = false;
    if (goToAddFriends) footerActionMethod(2);
}

void KVLiveViewController::quitKVLIVE(void*) { releaseAllObjectsFromSuperview(); }

// Can be called from inside a page's own callback, so pages are silenced and moved to leaving
// instead of being destroyed on the spot. It also runs when nothing is open, and stops the manager
// thread in that case too.
void KVLiveViewController::releaseAllObjectsFromSuperview() {
    if (!webViews.empty()) {
        PortPrint("%d \n", static_cast<int>(webViews.size()));
        webViews.back()->SetDelegate(nullptr);
        webViews.back()->Stop();
    }
    for (auto& page : webViews) {
        page->SetDelegate(nullptr);
        page->Stop();
        leaving.push_back(std::move(page));
    }
    webViews.clear();
    webPagesTitles.clear();
    // shownPage and transitionOutgoing are raw pointers to pages, so both are cleared before the
    // pages can be freed at the end of this method.
    shownPage = nullptr;
    transition.active = false;
    transitionOutgoing = nullptr;
    for (PortalScreenElement& e : elements) e = PortalScreenElement{};
    spinnerAnimating = false;
    saveFileName.clear();
    startTimerRunning = false;
    connectionTimerRunning = false;
    activityNotificationRunning = false;
    containerSlide.active = false;
    ownHandOff.clear();
    posts.clear();
    post.reset();
    // Load callbacks still on the call stack look at this flag: webViewDidFinishLoad returns early
    // once it is false.
    inKVLive = false;
    if (!manager) manager = &DefaultPortalManagerLink();
    manager->StopThread();
    orientation = orientationBefore;
    // Cookies do not carry over to the next opening.
    cookieJar.Clear();
    // The pages and their connections go now, unless one of them is reporting to us.
    if (pumpDepth == 0) leaving.clear();
    cookieJar.KeepLookups(false);
}

void KVLiveViewController::BuildScreen() {
    // Clears every element first, so anything not marked present below starts absent. Header
    // buttons such as edit and add friends get only their pictures here; ShowPageButton makes them
    // present when a page asks for them.
    for (PortalScreenElement& e : elements) e = PortalScreenElement{};
    auto image = [this](PortalElement e, const char* normal, const char* pressed = "") {
        elements[e].image = normal;
        elements[e].imagePressed = pressed;
    };
    for (PortalElement e : {kElContainer, kElContent, kElHeaderGrayBar, kElHeader, kElFooter, kElTitle, kElBack,
                            kElBackLabel, kElClose, kElSelected, kElSpinner})
        elements[e].present = true;
    image(kElHeaderGrayBar, "footer.png");
    image(kElHeader, "header.png");
    image(kElFooter, "footer.png");
    elements[kElTitle].text = PortalText(kTextHeaderTitle);
    image(kElBack, "back_button.png", "back_button_on.png");
    elements[kElBack].hidden = true;
    elements[kElBack].enabled = false;
    elements[kElBackLabel].text = " Home ";
    elements[kElBackLabel].hidden = true;
    image(kElClose, "back.png", "back_on.png");
    showCloseButton = true;
    image(kElEdit, "interact.png", "interact_on.png");
    elements[kElEditLabel].text = PortalText(kTextEdit);
    image(kElAddFriends, "add.png", "add_on.png");
    image(kElNewMessage, "inbox-new_msg.png", "inbox-new_msg_on.png");
    image(kElInfo, "info.png", "info_on.png");
    image(kElRecommend, "recommend.png", "recommend_on.png");
    image(kElInteract, "interact_new.png", "interact_new_on.png");
    image(kElFacebookFriends, "interact.png", "interact_on.png");
    elements[kElFacebookFriends].text = "FBFriends";
    for (int t = 0; t < 4; ++t) {
        PortalElement button = static_cast<PortalElement>(kElTab0 + t);
        PortalElement label = static_cast<PortalElement>(kElTabLabel0 + t);
        PortalElement cover = static_cast<PortalElement>(kElUnselected0 + t);
        elements[button].present = true;
        elements[button].image = kTabIcons[t];
        elements[label].present = true;
        elements[label].text = PortalText(kTabTextRows[t]);
        elements[label].textColor = t == 0 ? kWhite : kInactiveLabel;
        elements[cover].present = true;
        elements[cover].image = "unselected.png";
        elements[cover].hidden = t == 0;
    }
    image(kElSelected, "selected.png");
    for (PortalElement badge : {kElInboxBadge, kElFriendsBadge, kElGamesBadge}) {
        elements[badge].present = true;
        elements[badge].text = "0";
        BadgeNumber& b = Badge(badge);
        b.initWithFrame({0, 0, 62, 56});
        b.setTopRightX(62);
        // Relies on the badge elements being numbered in tab order from the inbox: an offset of 0
        // is tab 1, and an offset of 2 is tab 3. The home tab has no badge.
        b.setOnButton(static_cast<PortalElement>(kElTab1 + (badge - kElInboxBadge)));
        b.setBRed(badge == kElInboxBadge);
        b.drawWithCount(0);
    }
    image(kElLoading, "background_loading.png");
    image(kElSpinner, "loading_but.png");
}

void KVLiveViewController::GotoOwnPage(const std::string& address) {
    // Noted before the navigation begins, so the address is already known when the new page starts
    // to load. The page goes on top of the stack and back returns from it.
    ownHandOff = address;
    SetPendingAddress(address);
    gotoUrlAddress(false);
}

void KVLiveViewController::initAndPreparePopupMessages() {
    popupTicker.Attach(*this);
    popupTicker.initAndPreparePopupMessages();
}

void KVLiveViewController::touchesBegan() {
    // The hooks are empty until a ticker attaches and again after Detach. Calling an empty
    // std::function throws, so each one is tested first.
    if (ticker.showing && ticker.showing() && ticker.dismiss) ticker.dismiss();
}

BadgeNumber& KVLiveViewController::Badge(PortalElement badge) {
    // Any element other than the friends or games badge falls back to the inbox badge.
    if (badge == kElFriendsBadge) return friendsBadge;
    if (badge == kElGamesBadge) return gamesBadge;
    return inboxBadge;
}

// ---- alerts and the main-thread queue ----

void KVLiveViewController::showAlert(const std::string& message) {
    const std::string button = PortalText(kTextAlertButton);
    PortPrint("alert: %s\n", message.c_str());
    if (alertPresenter) alertPresenter(message, button);
}

void KVLiveViewController::Update() {
    // Requests queued for this thread are handled before the pages are pumped. A kind other than
    // an alert or a finished avatar upload reloads the top page.
    for (const KVLiveMainRequest& r : PortalMainQueue().TakeAll()) {
        if (r.kind == KVLiveMainRequest::Kind::Alert) showAlert(r.text);
        else if (r.kind == KVLiveMainRequest::Kind::AvatarUploadEnded) endUploadingPhoto();
        else reloadCurrentWebView();
    }
    // Pages in leaving are kept while a transition runs, because transitionOutgoing may point at
    // one of them.
    if (!transition.active) leaving.clear();
    // Callbacks may change the stack: pump a copy of it, skipping pages that left meanwhile.
    std::vector<PageView*> pages;
    for (auto& p : webViews) pages.push_back(p.get());
    for (PageView* p : pages) {
        // Comparing addresses is enough: a page that left during this loop is held in leaving, so
        // its memory cannot have been reused for a new page.
        bool still = std::any_of(webViews.begin(), webViews.end(), [p](const auto& q) { return q.get() == p; });
        if (!still) continue;
        // While this is above zero, releaseAllObjectsFromSuperview does not free pages. Without
        // it, a page that closes the portal from its own callback would be destroyed while its
        // Update is still running.
        ++pumpDepth;
        p->Update();
        --pumpDepth;
    }
    // Frees what a close from within a page callback had to put off.
    if (!inKVLive && pumpDepth == 0) leaving.clear();
    popupTicker.Update(browserHaveActivity);
    uint64_t now = platform::clock::MonotonicMs();
    if (transition.active && now >= transition.startMs + PortalTransition::kDurationMs) {
        transition.active = false;
        // The pointer is dropped now; the page itself is freed by the next Update, when no
        // transition holds it any more.
        transitionOutgoing = nullptr;
    }
    if (startTimerRunning && now >= startTimerDue) {
        // Set again before the handler runs, as the handler may stop the timer. Once a page has
        // finished, later firings do nothing because connectionWasOk is set.
        startTimerDue = now + kStartWatchdogMs;
        showHTTPErrorConnection();
    }
    if (connectionTimerRunning && now >= connectionTimerDue) {
        connectionTimerDue = now + kConnectionWatchdogMs;
        showHTTPNotConnected();
    }
    if (activityNotificationRunning && now >= activityNotificationDue) {
        activityNotificationRunning = false;
        startActivityNotificationMethod();
    }
    if (containerSlide.active && now >= containerSlide.startMs + PortalTransition::kDurationMs)
        containerSlide.active = false;
    if (post) post->Update();
    StartNextPost();
}

void KVLiveViewController::SetWindowSize(int width, int height) {
    windowWidth = width;
    windowHeight = height;
    layout = PortalLayoutFor(width, height);
}

// ---- watchdogs ----

void KVLiveViewController::showHTTPErrorConnection() {
    if (connectionWasOk) return;
    // Closes the whole portal before the alert appears, unlike showHTTPNotConnected, which leaves
    // it open.
    releaseAllObjectsFromSuperview();
    startTimerRunning = false;
    showAlert(PortalText(kTextNoConnection));
}

void KVLiveViewController::showHTTPNotConnected() {
    if (isStillConnected) return;
    stopActivityTimer();
    // Set although the connection is missing, so the repeating watchdog does not show the same
    // alert each time it fires.
    isStillConnected = true;
    showAlert(PortalText(kTextNoConnection));
}

// ---- spinner ----

void KVLiveViewController::startActivityTimer() {
    stopActivityTimer();
    elements[kElSpinner].hidden = false;
    spinnerAnimating = true;
}

void KVLiveViewController::stopActivityTimer() {
    elements[kElSpinner].hidden = true;
    spinnerAnimating = false;
}

// ---- pages ----

std::unique_ptr<PageView> KVLiveViewController::NewPage() {
    // All pages share one cookie jar, so a login made in one holds for the others.
    auto page = std::make_unique<PageView>(&cookieJar);
    page->frame = PortalFrame(kElPage, layout, windowWidth, windowHeight);
    page->SetDelegate(this);
    return page;
}

void KVLiveViewController::StartTransition(int direction, bool easeInOut, PageView* outgoing) {
    transition.active = true;
    transition.direction = direction;
    transition.easeInOut = easeInOut;
    transition.startMs = platform::clock::MonotonicMs();
    // Null means no old page slides out. A page given here must stay in webViews or leaving until
    // the transition ends, as only its raw pointer is kept.
    transitionOutgoing = outgoing;
}

// Opens the pending address in a new top page. With clearStack the old pages go and the new one
// becomes the root; otherwise the old top stays beneath it and its title is stored for the back
// label.
void KVLiveViewController::gotoUrlAddress(bool clearStack) {
    bNoBackground = false;
    startActivityTimer();
    if (ticker.showing && ticker.showing() && ticker.endNow) ticker.endNow();
    browserHaveActivity = true;
    if (!webViews.empty()) {
        // Only the top page reports here, so a covered page still loading cannot change the header
        // or the spinner. goBack makes it report again.
        webViews.back()->SetDelegate(nullptr);
        webPagesTitles.push_back(webViews.back()->Evaluate("document.title"));
    }
    std::unique_ptr<PageView> page = NewPage();
    if (clearStack) {
        for (auto& old : webViews) {
            old->SetDelegate(nullptr);
            old->Stop();
            // The navigation may have been started by one of these pages, so they are set aside
            // instead of destroyed.
            leaving.push_back(std::move(old));
        }
        webViews.clear();
        webPagesTitles.clear();
        shownPage = nullptr;
    }
    webViews.push_back(std::move(page));
    elements[kElLoading].present = true;
    elements[kElLoading].hidden = false;
    // Comes last, so that the stack already holds the new page when its load reports:
    // webViewDidStartLoad looks at the stack to find the page beneath.
    webViews.back()->LoadUrl(PendingAddress());
}

void KVLiveViewController::RemoveHeaderButtons(bool includingClose) {
    for (PortalElement e : {kElEdit, kElEditLabel, kElAddFriends, kElNewMessage, kElInteract, kElRecommend, kElInfo})
        elements[e].present = false;
    if (includingClose) elements[kElClose].present = false;
}

bool KVLiveViewController::ShouldStartLoad(PageView& page, const std::string& url, NavigationType type) {
    return webViewShouldStartLoad(page, url, type);
}

void KVLiveViewController::webViewDidStartLoad(PageView& page) {
    PortPrint("\nweb view did start load");
    // The close button survives exactly one load after startKVLIVE or the home tab set
    // showCloseButton. From the next load on it is removed, and only ShowPageButton or another
    // visit to the home tab brings it back.
    RemoveHeaderButtons(!showCloseButton);
    showCloseButton = false;
    PageView* cover = &page;
    if (webViews.size() < 2) {
        startActivityTimer();
    } else {
        cover = webViews[webViews.size() - 2].get();
        // Leaving the friend-search page takes its social-network friends button away.
        if (IsFriendSearchPage(*cover) && std::atoi(cover->Evaluate("iIdsNo").c_str()) > 0)
            elements[kElFacebookFriends].present = false;
    }
    if (!bNoBackground) {
        // The covered page stops being the shown one, and the loading picture takes its place
        // until the new page finishes. With bNoBackground set, the old page stays in view.
        if (shownPage == cover) shownPage = nullptr;
        elements[kElLoading].present = true;
        elements[kElLoading].hidden = false;
    }
    // A root page has nothing to slide over, so it starts no transition. The direction then
    // returns to 1, so a special one set by openLink or a tab applies to a single load.
    if (webViews.size() >= 2 && nTransition != 0) StartTransition(nTransition, false, bNoBackground ? nullptr : cover);
    nTransition = 1;
}

void KVLiveViewController::webViewDidFinishLoad(PageView& page) {
    stopActivityTimer();
    // The first finished page disarms the start watchdog.
    connectionWasOk = true;
    isStillConnected = true;
    PortPrint("\ndid finish load");
    elements[kElTitle].text = page.Evaluate("document.title");
    elements[kElLoading].present = false;
    shownPage = &page;
    // Takes pages out from beneath the new one so that back skips them. With pages A B C D, titles
    // a b c and a count of 2, C and then B go, leaving A D and title a, so back leads to A.
    if (!webPagesTitles.empty() && nPagesToRemove > 0) {
        for (int i = 0; i < nPagesToRemove; ++i) {
            if (webViews.size() >= 2) {
                auto below = webViews.begin() + static_cast<std::ptrdiff_t>(webViews.size() - 2);
                (*below)->Stop();
                leaving.push_back(std::move(*below));
                webViews.erase(below);
            }
            if (!webPagesTitles.empty()) webPagesTitles.pop_back();
        }
    }
    if (webPagesTitles.empty()) {
        elements[kElBackLabel].hidden = true;
        elements[kElBack].hidden = true;
        elements[kElBack].enabled = false;
    } else {
        elements[kElBackLabel].text = webPagesTitles.back();
        elements[kElBackLabel].hidden = false;
        elements[kElBack].hidden = false;
        elements[kElBack].enabled = true;
    }
    PageVariableSteps(page);
    // The step above may have closed the portal; the state of a closed session is then left alone.
    if (!inKVLive) return;
    bNoBackground = false;
    nPagesToRemove = 0;
    browserHaveActivity = false;
}

void KVLiveViewController::webViewDidFailWithError(PageView&, const std::string& error) {
    PortPrint("Error:%s\n", error.c_str());
    // A failure that is known (refused, no such host) ends the wait at once: the first page never
    // came, so the start watchdog's alert is shown now rather than when it runs out.
    browserHaveActivity = false;
    stopActivityTimer();
    // Once a page has finished, a failed load stops the spinner but shows no alert.
    if (startTimerRunning && !connectionWasOk) showHTTPErrorConnection();
}

void KVLiveViewController::ShowPageButton(PageView& page) {
    // Only pages at a portal address may choose header buttons. A value matching none of the names
    // shows nothing, and buttons already present are not removed here; goBack clears them first.
    if (!IsPortalAddress(page.Url())) return;
    std::string button = page.Evaluate("sButton");
    auto show = [this](PortalElement e) { elements[e].present = true; };
    if (SameTextNoCase(button, "edit-account")) {
        show(kElEdit);
        show(kElEditLabel);
    } else if (SameTextNoCase(button, "add-friend")) {
        show(kElAddFriends);
    } else if (SameTextNoCase(button, "send-message")) {
        show(kElNewMessage);
    } else if (SameTextNoCase(button, "interact-friend")) {
        show(kElInteract);
    } else if (SameTextNoCase(button, "close-window")) {
        show(kElClose);
        show(kElInfo);
    } else if (SameTextNoCase(button, "login")) {
        show(kElClose);
    } else if (SameTextNoCase(button, "recommend-game")) {
        show(kElRecommend);
    }
}

void KVLiveViewController::goBack(void*) {
    nPagesToRemove = 0;
    bNoBackground = false;
    isStillConnected = true;
    // While the ticker shows, a back tap only dismisses it; a second tap is needed to leave the
    // page.
    if (ticker.showing && ticker.showing()) {
        if (ticker.dismiss) ticker.dismiss();
        return;
    }
    if (webViews.size() < 2) return;
    stopActivityTimer();
    nTransition = 2;
    PageView* top = webViews.back().get();
    top->Stop();
    top->SetDelegate(nullptr);
    bool loadingShown = elements[kElLoading].visible();
    elements[kElLoading].present = false;
    PageView* below = webViews[webViews.size() - 2].get();
    // gotoUrlAddress took this page's delegate away when it was covered, so it is given back
    // before the page is on top again.
    below->SetDelegate(this);
    shownPage = below;
    // Moving the page to leaving keeps it alive, so top is still valid as the outgoing page of the
    // transition.
    leaving.push_back(std::move(webViews.back()));
    webViews.pop_back();
    // When the loading picture was showing, the top page was not in view, so nothing slides out.
    StartTransition(nTransition, true, loadingShown ? nullptr : top);
    nTransition = 1;
    if (!webPagesTitles.empty()) elements[kElTitle].text = webPagesTitles.back();
    // The last title belongs to the page returned to, and the one before it to the next back
    // target. From C over A B with titles a b, the header reads b and the back label a, and b is
    // then popped. With a single title the root is reached, so back is hidden.
    if (webPagesTitles.size() < 2) {
        elements[kElBackLabel].hidden = true;
        elements[kElBack].hidden = true;
        elements[kElBack].enabled = false;
    } else {
        elements[kElBackLabel].text = webPagesTitles[webPagesTitles.size() - 2];
        elements[kElBackLabel].hidden = false;
        elements[kElBack].hidden = false;
        elements[kElBack].enabled = true;
    }
    RemoveHeaderButtons(true);
    ShowPageButton(*below);
    if (!webPagesTitles.empty()) webPagesTitles.pop_back();
}

void KVLiveViewController::footerActionMethod(int tab) {
    if (tab < 0 || tab > 3 || !inKVLive) return;
    // Choosing a tab counts as proof of a connection, so the start watchdog no longer closes the
    // portal.
    connectionWasOk = true;
    elements[kElBackLabel].hidden = true;
    elements[kElBack].hidden = true;
    elements[kElBack].enabled = false;
    RemoveHeaderButtons(true);
    // The home tab sends the login data again and keeps its close button for the coming load; the
    // other tabs use their plain path.
    if (tab == 0) {
        elements[kElClose].present = true;
        showCloseButton = true;
        SetPendingAddress(FillPortalLoginData(baseAddress + kTabPaths[0]));
    } else {
        nTransition = 0;
        SetPendingAddress(baseAddress + kTabPaths[tab]);
    }
    gotoUrlAddress(true);
    for (int t = 0; t < 4; ++t) elements[kElUnselected0 + t].hidden = t == tab;
    // Tapping the current tab still reloads it from a cleared stack; only the recolouring and the
    // title are skipped.
    if (tab == nCurrentPage) return;
    resetButtonsImage(nCurrentPage);
    elements[kElTab0 + tab].image = kTabIcons[tab];
    elements[kElTabLabel0 + tab].textColor = kWhite;
    elements[kElTitle].text = PortalText(kTabTextRows[tab]);
    nCurrentPage = tab;
}

void KVLiveViewController::resetButtonsImage(int tab) {
    if (tab < 0 || tab > 3) return;
    elements[kElTabLabel0 + tab].textColor = kInactiveLabel;
}

void KVLiveViewController::openLink(PortalElement button) {
    const char* path = button == kElEdit         ? "/kvlive/account/edit/"
                       : button == kElAddFriends ? "/kvlive/friends/add-friends/"
                       : button == kElInfo       ? "/kvlive/info/"
                                                 : nullptr;
    // Buttons without a path here do nothing.
    if (!path || !inKVLive) return;
    // These pages slide in from above. The button is removed after the navigation has begun.
    nTransition = 3;
    SetPendingAddress(baseAddress + path);
    gotoUrlAddress(false);
    elements[button].present = false;
}

void KVLiveViewController::reloadCurrentWebView() {
    if (!webViews.empty()) webViews.back()->Reload();
}

// ---- images ----

std::string KVLiveViewController::ImagePathFromRes(const std::string& name) {
    // An empty name is refused here, so reading its first character below is valid.
    if (!PlainImageName(name)) return {};
    std::vector<std::string> candidates;
    if (name[0] == '/') {
        candidates.push_back(name);
    } else {
        // The resource folder is searched before the documents folder, so a shipped picture wins
        // over one of the same name in documents. An absolute path is tried only as given.
        candidates.push_back(PortResourceFolder() + name);
        candidates.push_back(PortDocumentsFolder() + name);
    }
    for (const std::string& path : candidates) {
        std::ifstream in(path, std::ios::binary);
        if (in) return path;
    }
    return {};
}

std::optional<std::vector<uint8_t>> KVLiveViewController::loadImageFromRes(const std::string& name) {
    std::string path = ImagePathFromRes(name);
    // No file gives no value, while an empty file gives an empty vector, so callers can tell the
    // two apart.
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) return std::nullopt;
    return bytes;
}

// ---- manager forwarders ----

void KVLiveViewController::startKVLiveManager() {
    // A manager link set beforehand is kept; the default one is filled in only when there is none.
    // The other forwarders do the same, so each works even before startKVLIVE.
    if (!manager) manager = &DefaultPortalManagerLink();
    manager->StartThread();
}

bool KVLiveViewController::SaveUserInfo(bool remember, const char* userName, const char* password) {
    if (!manager) manager = &DefaultPortalManagerLink();
    return manager->SaveProfile(remember, userName, password);
}

bool KVLiveViewController::ReadUserInfo(char* userBuffer, size_t userSize, char* passwordBuffer,
                                        size_t passwordSize) {
    if (!manager) manager = &DefaultPortalManagerLink();
    return manager->LoadProfile(userBuffer, userSize, passwordBuffer, passwordSize);
}

bool KVLiveViewController::NotifyTrophy(int32_t index, std::string* error) {
    if (!manager) manager = &DefaultPortalManagerLink();
    return manager->NotifyTrophy(index, error);
}

void KVLiveViewController::uploadSaveFile(const std::string& name) {
    if (!manager) manager = &DefaultPortalManagerLink();
    manager->UploadSaveFile(name.c_str());
}

void KVLiveViewController::downloadSaveFile(const std::string& name) {
    if (!manager) manager = &DefaultPortalManagerLink();
    manager->DownloadSaveFile(name.c_str());
}

}  // namespace kvlive
