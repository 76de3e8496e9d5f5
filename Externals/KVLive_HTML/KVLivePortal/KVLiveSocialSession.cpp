#include "KVLivePortal/KVLiveSocialSession.h"

#include "KVLiveManager/KVLivePort.h"
#include "KVLivePortal/KVLiveViewController.h"

#include <algorithm>
#include <cctype>

namespace kvlive {

namespace {

const char* const kQuery = "facebook.fql.query";
const char* const kFriendsGet = "facebook.friends.get";
const char* const kUsersGetInfo = "facebook.users.getinfo";
const char* const kHasPermission = "facebook.users.hasAppPermission";
const char* const kSetStatus = "facebook.users.setStatus";
const char* const kPermission = "status_update";

namespace kvlive_social_session {

std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace kvlive_social_session

}  // namespace

SocialValue SocialValue::Text(std::string t) {
    SocialValue v;
    v.kind = kText;
    v.text = std::move(t);
    return v;
}

SocialValue SocialValue::Array(std::vector<SocialValue> items) {
    SocialValue v;
    v.kind = kArray;
    v.items = std::move(items);
    return v;
}

SocialValue SocialValue::Dictionary(std::map<std::string, SocialValue> fields) {
    SocialValue v;
    v.kind = kDictionary;
    v.fields = std::move(fields);
    return v;
}

const SocialValue& SocialValue::operator[](const std::string& name) const {
    static const SocialValue none;
    if (kind != kDictionary) return none;
    auto it = fields.find(name);
    return it == fields.end() ? none : it->second;
}

const std::string& SocialValue::AsText() const {
    static const std::string empty;
    return kind == kText ? text : empty;
}

// ---- scripted client ----

bool ScriptedSocialNetworkClient::ResumeSession() {
    calls.push_back("resume");
    if (!storedLogin) return false;
    if (delegate) delegate->sessionDidLogin();
    return true;
}

void ScriptedSocialNetworkClient::ShowLoginDialog() {
    calls.push_back("login dialog");
    due.push_back([this] {
        if (!delegate) return;
        if (loginDialogLogsIn) {
            storedLogin = true;
            delegate->sessionDidLogin();
        } else {
            delegate->sessionDidNotLogin();
        }
    });
}

int ScriptedSocialNetworkClient::Pump() {
    int n = 0;
    while (!due.empty() && n < 10000) {
        auto next = std::move(due.front());
        due.pop_front();
        next();
        ++n;
    }
    return n;
}

void ScriptedSocialNetworkClient::ShowPermissionDialog(const std::string& permission) {
    calls.push_back("permission " + permission);
}

void ScriptedSocialNetworkClient::Logout() {
    calls.push_back("logout");
    storedLogin = false;
    if (delegate) delegate->sessionDidLogout();
}

void ScriptedSocialNetworkClient::Call(const std::string& method, const std::map<std::string, std::string>& p) {
    std::string line = "call " + method;
    for (const auto& [k, v] : p) line += " " + k + "=" + v;
    calls.push_back(line);
    parameters.push_back(p);
    auto it = answers.find(method);
    if (it == answers.end() || it->second.empty() || !delegate) return;
    ScriptedSocialNetworkClient::Reply a = it->second.front();
    it->second.pop_front();
    due.push_back([this, method, a] {
        if (!delegate) return;
        if (a.ok) delegate->requestDidLoad(method, a.result);
        else delegate->requestDidFail(method, a.code, a.description);
    });
}

std::optional<std::string> ScriptedSocialNetworkClient::FetchPicture(const std::string& address) {
    calls.push_back("picture " + address);
    auto it = pictures.find(address);
    if (it == pictures.end()) return std::nullopt;
    return it->second;
}

// ---- session ----

FaceBookSessionViewController::~FaceBookSessionViewController() {
    if (client) client->SetDelegate(nullptr);
}

void FaceBookSessionViewController::SetClient(SocialNetworkClient* c) {
    if (client) client->SetDelegate(nullptr);
    client = c;
    loggedIn = false;
    if (client) client->SetDelegate(this);
}

bool FaceBookSessionViewController::Resume() { return client && client->ResumeSession(); }

void FaceBookSessionViewController::StartJob(const SocialNetworkJob& j) {
    if (!client) {
        PortPrint("social network: no client configured, the job is not started\n");
        return;
    }
    job = j;
    viewShown = true;
    initView();
}

void FaceBookSessionViewController::initView() {
    facebookFriends.clear();
    statusAttempts = 0;
    if (!client) return;
    if ((job.searchFriends && loggedIn) || job.logout) return;
    if (job.setStatus && loggedIn) return;
    if (job.login || !loggedIn) client->ShowLoginDialog();
}

void FaceBookSessionViewController::Busy(bool on) {
    portal.setBrowser_haveActivity(on);
    if (on) portal.startActivityTimer();
    else portal.stopActivityTimer();
}

void FaceBookSessionViewController::Call(const std::string& method, const std::map<std::string, std::string>& p) {
    Busy(true);
    client->Call(method, p);
}

void FaceBookSessionViewController::SetStatus() {
    ++statusAttempts;
    Call(kSetStatus, {{"status", job.status}, {"status_includes_verb", "true"}});
}

void FaceBookSessionViewController::sessionDidLogin() {
    loggedIn = true;
    Call(kQuery, {{"query", "select uid,name from user where uid == " + std::to_string(client->UserId())}});
    Busy(false);
}

void FaceBookSessionViewController::sessionDidNotLogin() {
    label = "Canceled login";
    loggedIn = false;
    Busy(false);
    if (job.login || job.logout) LeaveView();
}

void FaceBookSessionViewController::sessionDidLogout() {
    label = "Disconnected";
    loggedIn = false;
    Busy(false);
    if (!job.logout) return;
    portal.setNTransition(0);
    portal.setNPagesToRemove(1);
    portal.GotoOwnPage(portal.BaseAddress() + "/kvlive/account/facebook-logout/after=yes");
    LeaveView();
}

void FaceBookSessionViewController::requestDidLoad(const std::string& method, const SocialValue& result) {
    Busy(false);
    if (method == kQuery) {
        const SocialValue& row = result.kind == SocialValue::kArray && !result.items.empty() ? result.items[0] : result;
        const std::string name = row["name"].AsText();
        const std::string uid = row["uid"].AsText();
        userName = name;
        if (!job.logout) {
            portal.sendForSaveFacebookData(uid, name);
            portal.sendForSaveFacebookDataFromAutoLogin(uid, name);
        }
        label = "Logged in as " + name;
        if (job.login) {
            portal.gotoUrlForSaveFacebookData(uid, name);
            LeaveView();
        } else if (job.logout) {
            client->Logout();
        }
        if (job.searchFriends) {
            Call(kFriendsGet, {});
            return;
        }
        if (job.setStatus) Call(kHasPermission, {{"ext_perm", kPermission}});
        return;
    }
    if (method == kSetStatus) {
        label = result.AsText() == "1" ? "Status successfully set" : "Problem setting status";
        if (job.setStatus) LeaveView();
        return;
    }
    if (method == kFriendsGet) {
        for (const SocialValue& item : result.items) {
            SocialFriendRecord r;
            r.uid = item.kind == SocialValue::kText ? item.text : item["uid"].AsText();
            facebookFriends.push_back(std::move(r));
        }
        label = "Friends " + std::to_string(facebookFriends.size()) + " ceva";
        std::string uids;
        for (const SocialFriendRecord& r : facebookFriends) uids += r.uid + ",";
        Call(kUsersGetInfo, {{"uids", uids}, {"fields", "name,pic_square"}});
        return;
    }
    if (method == kUsersGetInfo) {
        const size_t n = std::min(result.items.size(), facebookFriends.size());
        for (size_t i = 0; i < n; ++i) {
            const SocialValue& item = result.items[i];
            SocialFriendRecord& r = facebookFriends[i];
            const SocialValue& picture = item["pic_square"];
            r.urlToPicture = picture.AsText();
            r.name = item["name"].AsText();
            r.noPicture = true;
            r.pictureImage.clear();
            if (picture.kind == SocialValue::kText && !picture.text.empty()) {
                if (std::optional<std::string> bytes = client->FetchPicture(picture.text)) {
                    r.noPicture = false;
                    r.pictureImage = std::move(*bytes);
                }
            }
        }
        if (job.searchFriends) {
            LeaveView();
            std::vector<SocialNetworkFriend> ids;
            for (const SocialFriendRecord& r : facebookFriends) ids.push_back({r.uid, r.name});
            portal.sendForSearchFacebookData(ids);
        }
        label.clear();
        std::stable_sort(facebookFriends.begin(), facebookFriends.end(),
                         [](const SocialFriendRecord& a, const SocialFriendRecord& b) {
                             return kvlive_social_session::Lower(a.name) < kvlive_social_session::Lower(b.name);
                         });
        return;
    }
    if (method == kHasPermission) {
        if (result.AsText() != "1") client->ShowPermissionDialog(kPermission);
        SetStatus();
    }
}

void FaceBookSessionViewController::requestDidFail(const std::string& method, int code, const std::string& description) {
    label = "Error(" + std::to_string(code) + ") " + description;
    Busy(false);
    // a missing permission: the update again, a bounded number of times
    if (method == kSetStatus && code == 250 && statusAttempts < kStatusAttempts) SetStatus();
}

void FaceBookSessionViewController::dialogDidFail(int code, const std::string& description) {
    label = "Error(" + std::to_string(code) + ") " + description;
    Busy(false);
}

}  // namespace kvlive
