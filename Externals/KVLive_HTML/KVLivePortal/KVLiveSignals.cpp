// The portal controller's answers to its pages: the should-start decision (address words, signal
// links, tapped links becoming pages), the page variables read after each load, the companion
// screens it presents, the background posts and the login data of the first address.
#include "KVLivePortal/KVLiveLoginData.h"
#include "KVLivePortal/KVLivePathText.h"
#include "KVLivePortal/KVLiveRequestDecision.h"
#include "KVLivePortal/KVLiveTexts.h"
#include "KVLivePortal/KVLiveViewController.h"

#include "BaseLib/RequestRedaction.h"
#include "KVLiveManager/KVLivePort.h"
#include "platform/clock/Clock.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kvlive {

namespace {

constexpr uint64_t kHandOffTimeoutMs = 10000;
constexpr uint64_t kActivityNotificationMs = 500;

bool SameNoCase(const std::string& a, const char* b) {
    size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool ContainsNoCase(const std::string& text, const std::string& word) {
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
    return it != text.end();
}

bool Contains(const std::string& text, const std::string& word, bool ignoreCase) {
    return ignoreCase ? ContainsNoCase(text, word) : text.find(word) != std::string::npos;
}

// The page-variable integers: leading digits, empty or undefined reading 0.
int VarInt(const PageView& page, const char* name) { return PortalLeadingInt(page.Evaluate(name)); }

// The authority of an https base address ("host[:port]"), as it is written there.
std::string AuthorityOf(const std::string& base) {
    size_t start = base.find("://");
    if (start == std::string::npos) return base;
    start += 3;
    size_t end = base.find_first_of("/?#", start);
    return base.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

int PortalLeadingInt(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > INT_MAX) v = INT_MAX;
    }
    return static_cast<int>(negative ? -v : v);
}

bool IsPortalAddressOf(const std::string& base, const std::string& url) {
    PageUrlParts parts = SplitPageUrl(url);
    PageUrlParts home = SplitPageUrl(base);
    return parts.ok && parts.https && home.ok && home.https && parts.host == home.host && parts.port == home.port;
}

PortalRequest ClassifyPortalRequest(const std::string& base, const std::string& url, NavigationType type,
                                    bool withSignals) {
    PortalRequest r;
    r.portal = IsPortalAddressOf(base, url);
    if (!r.portal) return r;
    size_t at = url.find("transition=");
    if (at != std::string::npos) {
        std::string rest = url.substr(at + 11);
        if (SameNoCase(rest, "no_transition")) r.transition = 0;
        else if (SameNoCase(rest, "transition_left")) r.transition = 2;
    }
    at = url.find("iDelete=");
    if (at != std::string::npos) r.pagesToRemove = PortalLeadingInt(url.substr(at + 8));
    r.noBackground = url.find("bNoBackground") != std::string::npos;
    if (!withSignals) return r;

    // A signal is the portal's host followed by its path, anywhere in the address.
    const std::string authority = AuthorityOf(base);
    auto has = [&](const char* path, bool ignoreCase) { return Contains(url, authority + path, ignoreCase); };
    if (has("/kvlive/account/signal-user-camera", false)) r.signal = PortalSignal::kUserCamera;
    else if (has("/kvlive/account/signal-choose-photo", false)) r.signal = PortalSignal::kChoosePhoto;
    if (r.signal != PortalSignal::kNone) return r;
    r.logout = has("/kvlive/logout", true);
    const std::pair<const char*, PortalSignal> rows[] = {
        {"/kvlive/account/signal-upload", PortalSignal::kUpload},
        {"/kvlive/account/signal-download", PortalSignal::kDownload},
        {"/kvlive/account/facebook-login", PortalSignal::kSocialLogin},
        {"/kvlive/account/facebook-logout", PortalSignal::kSocialLogout},
        {"/kvlive/friends/signal-facebook-invite", PortalSignal::kSocialInvite},
    };
    for (const auto& [path, signal] : rows)
        if (has(path, true)) return r.signal = signal, r;
    if (type != NavigationType::kLinkClicked) return r;
    const std::pair<const char*, PortalSignal> tapped[] = {
        {"/kvlive/friends/show-invite-email", PortalSignal::kInviteMail},
        {"/kvlive/friends/signal-email-search", PortalSignal::kEmailSearch},
        {"/kvlive/friends/signal-facebook-search", PortalSignal::kSocialSearch},
    };
    for (const auto& [path, signal] : tapped)
        if (has(path, true)) return r.signal = signal, r;
    return r;
}

PortalCompanions& KVLiveViewController::Companions() {
    if (companions) return *companions;
    if (!recordingCompanions) recordingCompanions = std::make_unique<RecordingPortalCompanions>();
    return *recordingCompanions;
}

bool KVLiveViewController::IsPortalAddress(const std::string& url) const { return IsPortalAddressOf(baseAddress, url); }

bool KVLiveViewController::IsFriendSearchPage(const PageView& page) const {
    // The friend-search address without its last 10 characters: up to "/kvlive/friends/sear".
    std::string search = baseAddress + "/kvlive/friends/search-friends";
    search.resize(search.size() - 10);
    return IsPortalAddress(page.Url()) && page.Url().find(search) != std::string::npos;
}

// ---- login data ----

std::string KVLiveViewController::FillPortalLoginData(const std::string& address) {
    if (loginDataFiller) return loginDataFiller(address);
    if (address.find("DATA_DATA") == std::string::npos) return address;
    // The login data goes to the portal's own https address only.
    if (!IsPortalAddress(address)) return ReplaceLoginData(address, "");
    PortalLoginFields fields;
    fields.language = PortalText(kTextLanguageCode);
    FillLinuxDeviceFields(fields);
    if (!manager) manager = &DefaultPortalManagerLink();
    fields.gameId = manager->GetGameId();
    fields.deviceToken = deviceToken;
    fields.userName = mUsername;
    fields.password = mPassword;
    fields.autologin = bAutologin;
    // Percent-encoded, so the query's decoding gives back '+', '/' and '=' instead of a blank for '+'.
    std::string value = LoginDataValue(fields, loginKey.empty() ? kDefaultPortalLoginKey : loginKey);
    if (value.empty()) PortPrint("login data not made: no DES cipher (OpenSSL's legacy provider)\n");
    return ReplaceLoginData(address, FormEncode(value));
}

// ---- the should-start decision ----

void KVLiveViewController::StartConnectionTimer() {
    connectionTimerRunning = true;
    connectionTimerDue = platform::clock::MonotonicMs() + kConnectionWatchdogMs;
}

bool KVLiveViewController::webViewShouldStartLoad(PageView&, const std::string& url, NavigationType type) {
    bNoBackground = false;
    StartConnectionTimer();
    if (ticker.showing && ticker.showing() && ticker.endNow) ticker.endNow();
    browserHaveActivity = true;
    PortPrint("\nshould start load with url:%s", KVBaseLib::RedactRequestText(url).c_str());
    if (url.empty()) return false;

    // The controller's own hand-off page is loaded, never taken for the signal it names.
    bool ownPage = !ownHandOff.empty() && url == ownHandOff;
    if (ownPage) ownHandOff.clear();
    PortalRequest request = ClassifyPortalRequest(baseAddress, url, type, !ownPage);
    if (request.transition) nTransition = *request.transition;
    if (request.pagesToRemove) nPagesToRemove = *request.pagesToRemove;
    if (request.noBackground) {
        bNoBackground = true;
        nTransition = 0;
    }
    if (ActOnSignal(request, url)) return false;

    isStillConnected = !connectionWasOk;
    startActivityTimer();
    if (type != NavigationType::kLinkClicked) {
        if (!storeCatalogue.empty() && url.compare(0, storeCatalogue.size(), storeCatalogue) == 0) {
            outsideAddresses.push_back(url);
            PortPrint("store address handed to the platform\n");
            if (outsideOpener) outsideOpener(url);
        }
        return true;
    }
    switch (request.signal) {
    case PortalSignal::kInviteMail: sendMail(1, "1", baseAddress + "/kvlive/friends/show-invite-email"); break;
    case PortalSignal::kEmailSearch: sendMails(); break;
    case PortalSignal::kSocialSearch: getFacebookFriends(); break;
    default: OpenAsNewPage(url); return false;
    }
    isStillConnected = true;
    return false;
}

bool KVLiveViewController::ActOnSignal(const PortalRequest& request, const std::string& url) {
    switch (request.signal) {
    case PortalSignal::kChoosePhoto:
    case PortalSignal::kUserCamera:
        PortPrint("url photo:%s\n", KVBaseLib::RedactRequestText(url).c_str());
        browserHaveActivity = false;
        if (!Companions().StartAvatarChooser(request.signal == PortalSignal::kUserCamera))
            PortPrint("avatar chooser did not start\n");
        return true;
    default: break;
    }
    if (request.logout) {
        char user[16] = {};
        char password[16] = {};
        // A login file that cannot be read is left as it is.
        if (ReadUserInfo(user, sizeof user, password, sizeof password)) {
            mUsername.assign(user, strnlen(user, sizeof user));
            mPassword.assign(password, strnlen(password, sizeof password));
            std::string name = mUsername, pass = mPassword;
            SaveUserInfo(false, name.c_str(), pass.c_str());
        }
    }
    switch (request.signal) {
    case PortalSignal::kUpload:
        if (!saveFileName.empty()) uploadSaveFile(saveFileName);
        else PortPrint("no save file to upload\n");
        return true;
    case PortalSignal::kDownload:
        if (!saveFileName.empty()) downloadSaveFile(saveFileName);
        else PortPrint("no save file to download\n");
        return true;
    case PortalSignal::kSocialLogin: facebookLogin(true); return true;
    case PortalSignal::kSocialLogout: facebookLogin(false); return true;
    case PortalSignal::kSocialInvite: {
        PageView* top = TopPage();
        std::string invite = top ? top->Evaluate("strFacebookInvite") : std::string();
        if (!invite.empty()) setFaceBookStatus(invite);
        return true;
    }
    default: return false;
    }
}

void KVLiveViewController::OpenAsNewPage(const std::string& url) {
    if (!webViews.empty()) {
        webViews.back()->SetDelegate(nullptr);
        webViews.back()->Stop();
        webPagesTitles.push_back(webViews.back()->Evaluate("document.title"));
    }
    webViews.push_back(NewPage());
    if (!bNoBackground) {
        elements[kElLoading].present = true;
        elements[kElLoading].hidden = false;
    }
    webViews.back()->LoadUrl(url);
}

// ---- page variables ----

void KVLiveViewController::PageVariableSteps(PageView& page) {
    if (!IsPortalAddress(page.Url())) return;
    ShowPageButton(page);

    if (IsFriendSearchPage(page)) {
        int n = VarInt(page, "iIdsNo");
        if (n > 0) {
            elements[kElFacebookFriends].present = true;
            idsFromFBFriends.clear();
            for (int i = 0; i < n && i < 1024; ++i)
                idsFromFBFriends.push_back(page.Evaluate("aNotFoundIds[" + std::to_string(i) + "]"));
        }
    }

    std::string uid = page.Evaluate("sUserUid");
    if (!uid.empty() && mustUploadTrophies) {
        if (!manager) manager = &DefaultPortalManagerLink();
        std::string id = page.Evaluate("iUserId");
        manager->SetUserName(uid.c_str());
        manager->SetUserId(id.c_str());
        manager->RequestTrophyUpload();
        mustUploadTrophies = false;
    }

    std::string password = page.Evaluate("strPassword");
    if (!password.empty()) {
        mPassword = password;
        mUsername = page.Evaluate("strUserName");
        bAutologin = VarInt(page, "blnRememberMe") == 1;
        SaveUserInfo(bAutologin, mUsername.c_str(), mPassword.c_str());
    }

    std::string status = page.Evaluate("strFacebookMessage");
    if (!status.empty()) setFaceBookStatus(status);

    const std::pair<PortalElement, const char*> badges[] = {
        {kElInboxBadge, "iInboxMessages"}, {kElGamesBadge, "iGamesMessages"}, {kElFriendsBadge, "iFriendsMessages"}};
    for (const auto& [badge, name] : badges) {
        int count = VarInt(page, name);
        elements[badge].text = std::to_string(count);
        Badge(badge).drawWithCount(count);
    }

    if (SameNoCase(page.Evaluate("bHasSentInvitation"), "1")) {
        std::optional<std::string> user = Companions().InteractionUserName();
        if (user) {
            if (remoteLaunch) remoteLaunch(1, *user);
            else PortPrint("invitation sent, no game to launch it\n");
            quitKVLIVE(nullptr);
        }
    }
}

// ---- companion screens ----

void KVLiveViewController::SlideContainer(const char* key) {
    containerSlideKey = key;
    containerSlide.active = true;
    containerSlide.direction = 3;
    containerSlide.easeInOut = true;
    containerSlide.startMs = platform::clock::MonotonicMs();
}

void KVLiveViewController::sendNewMessage(void*) {
    NewMessageSetup setup;
    setup.form = NewMessageForm::kFree;
    setup.portrait = Portrait();
    setup.allowAddRecipients = true;
    Companions().ShowNewMessage(setup);
    SlideContainer("sendsms");
}

void KVLiveViewController::sendNewMessageWithText(const std::string& text) {
    NewMessageSetup setup;
    setup.form = NewMessageForm::kWithText;
    setup.portrait = Portrait();
    setup.allowAddRecipients = true;
    setup.text = text;
    Companions().ShowNewMessage(setup);
    SlideContainer("sendsms");
}

void KVLiveViewController::sendNewMessageToFriend(const std::string& userId, const std::string& userName) {
    NewMessageSetup setup;
    setup.form = NewMessageForm::kToFriend;
    setup.portrait = Portrait();
    setup.allowAddRecipients = false;
    setup.userId = userId;
    setup.userName = userName;
    Companions().ShowNewMessage(setup);
    SlideContainer("sendsms");
}

void KVLiveViewController::sendMail(void*) {
    MailSetup setup;
    setup.portrait = Portrait();
    Companions().ShowMail(setup);
    browserHaveActivity = false;
    SlideContainer("sendmail");
}

void KVLiveViewController::sendMail(int, const std::string& gameId, const std::string& url) {
    MailSetup setup;
    setup.recommendation = true;
    setup.portrait = Portrait();
    setup.gameId = gameId;
    setup.url = url;
    Companions().ShowMail(setup);
    browserHaveActivity = false;
    SlideContainer("sendmail");
}

void KVLiveViewController::friendInteract(void*) {
    PageView* top = TopPage();
    if (!top) return;
    InteractionSetup setup;
    setup.portrait = Portrait();
    setup.userId = top->Evaluate("iUserId");
    setup.userName = top->Evaluate("sUserName");
    setup.recommendGame = false;
    setup.interactFriend = true;
    setup.isFriend = VarInt(*top, "bIsFriend") == 1;
    setup.showRate = VarInt(*top, "bShowEvaluate") == 1;
    setup.showAddFriend = VarInt(*top, "bShowAdd") == 1;
    Companions().ShowInteraction(setup);
}

void KVLiveViewController::recommendGame(void*) {
    PageView* top = TopPage();
    if (!top) return;
    InteractionSetup setup;
    setup.portrait = Portrait();
    setup.gameId = top->Evaluate("iGameId");
    setup.gameName = top->Evaluate("sGameName");
    setup.message = top->Evaluate("sMessage");
    setup.recommendGame = true;
    setup.interactFriend = false;
    Companions().ShowInteraction(setup);
}

void KVLiveViewController::facebookLogin(bool login) {
    browserHaveActivity = false;
    SocialNetworkJob job;
    job.login = login;
    job.logout = !login;
    if (!Companions().ResumeSocialNetworkSession() && job.logout) {
        std::string address = baseAddress + "/kvlive/account/facebook-logout/after=yes";
        ownHandOff = address;
        SetPendingAddress(address);
        nTransition = 0;
        nPagesToRemove = 1;
        gotoUrlAddress(false);
        return;
    }
    if (job.login) {
        PageView* top = TopPage();
        std::string status = top ? top->Evaluate("strFacebookLoginStatus") : std::string();
        if (!status.empty()) {
            job.setStatus = true;
            job.status = status;
        }
    }
    Companions().StartSocialNetworkJob(job);
}

void KVLiveViewController::setFaceBookStatus(const std::string& text) {
    browserHaveActivity = false;
    SocialNetworkJob job;
    job.setStatus = true;
    job.status = text;
    Companions().ResumeSocialNetworkSession();
    Companions().StartSocialNetworkJob(job);
}

void KVLiveViewController::getFacebookFriends() {
    Companions().ResumeSocialNetworkSession();
    browserHaveActivity = false;
    SocialNetworkJob job;
    job.searchFriends = true;
    Companions().StartSocialNetworkJob(job);
}

void KVLiveViewController::viewFacebookFriends(void*) {
    std::vector<SocialNetworkFriend> friends = Companions().SocialNetworkFriends();
    friends.erase(std::remove_if(friends.begin(), friends.end(),
                                 [this](const SocialNetworkFriend& f) {
                                     return std::find(idsFromFBFriends.begin(), idsFromFBFriends.end(), f.uid) ==
                                            idsFromFBFriends.end();
                                 }),
                  friends.end());
    Companions().ShowFriendsList(friends);
}

void KVLiveViewController::sendMails() {
    std::string body;
    for (const AddressBookPerson& person : Companions().AddressBookPeople())
        if (!person.emails.empty()) body += "&mail[]=" + PortalFormValue(person.emails.front());
    LoadInTopPage(baseAddress + "/kvlive/friends/search-friends", &body, 0);
}

// ---- hand-overs ----

void KVLiveViewController::LoadInTopPage(const std::string& url, const std::string* postBody, uint64_t timeoutMs) {
    PageView* top = TopPage();
    if (!top) {
        PortPrint("no portal page to load into\n");
        return;
    }
    top->SetDelegate(this);
    if (timeoutMs) top->SetTimeoutMs(timeoutMs);
    if (postBody) top->PostUrl(url, *postBody);
    else top->LoadUrl(url);
}

void KVLiveViewController::QueuePost(const std::string& path, std::string body) {
    if (!inKVLive) {
        PortPrint("portal closed: post dropped\n");
        return;
    }
    posts.push_back({baseAddress + path, std::move(body)});
    StartNextPost();
}

void KVLiveViewController::StartNextPost() {
    if (posts.empty() || (post && post->Busy())) return;
    if (!post) post = std::make_unique<PortalPost>(&cookieJar);
    QueuedPost next = std::move(posts.front());
    posts.pop_front();
    // The reply is read and dropped; only whether it came is kept.
    if (!post->Post(next.url, next.body, [this](const PortalPost::Result& r) {
            PortalPost::Result kept = r;
            kept.body.clear();
            postResults.push_back(kept);
            if (!r.ok) PortPrint("portal post failed: %s\n", r.error.c_str());
        })) {
        PortalPost::Result refused;
        refused.error = "refused";
        postResults.push_back(refused);
        PortPrint("portal post refused\n");
    }
}

void KVLiveViewController::sendForSaveFacebookData(const std::string& id, const std::string& name) {
    QueuePost("/kvlive/friends/save-facebook-data", "&id=" + PortalFormValue(id) + "&name=" + PortalFormValue(name));
}

void KVLiveViewController::sendForSaveFacebookDataFromAutoLogin(const std::string& id, const std::string& name) {
    QueuePost("/kvlive/account/facebook-login", "&id=" + PortalFormValue(id) + "&name=" + PortalFormValue(name));
}

void KVLiveViewController::gotoUrlForSaveFacebookData(const std::string& id, const std::string& name) {
    std::string address =
        baseAddress + "/kvlive/account/facebook-login/id/" + PortalPathValue(id) + "/name/" + PortalPathValue(name);
    nTransition = 0;
    ownHandOff = address;
    LoadInTopPage(address, nullptr, kHandOffTimeoutMs);
}

void KVLiveViewController::sendForSearchFacebookData(const std::vector<SocialNetworkFriend>& friends) {
    std::string body;
    for (size_t i = 1; i < friends.size(); ++i) body += "&id[]=" + PortalFormValue(friends[i].uid);
    LoadInTopPage(baseAddress + "/kvlive/friends/search-friends", &body, 0);
}

// ---- avatar upload spinner ----

void KVLiveViewController::startUploadingPhoto() {
    elements[kElEdit].present = false;
    elements[kElEditLabel].present = false;
    stopActivityTimer();
    activityNotificationRunning = true;
    activityNotificationDue = platform::clock::MonotonicMs() + kActivityNotificationMs;
}

void KVLiveViewController::endUploadingPhoto() {
    stopActivityTimer();
    elements[kElEdit].present = true;
    elements[kElEditLabel].present = true;
}

void KVLiveViewController::startActivityNotificationMethod() {
    if (browserHaveActivity) startActivityTimer();
}

}  // namespace kvlive
