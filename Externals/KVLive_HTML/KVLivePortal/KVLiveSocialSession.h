// The portal's social-network session: login, logout, the status with its permission check, and
// the friend search whose ids go to the portal, done through a social-network client and reported
// to the portal controller. No network client is built: the actions stay off until a client is
// configured (ScriptedSocialNetworkClient answers from a script, for tests).
#pragma once

#include "KVLivePortal/KVLiveCompanions.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kvlive {

class KVLiveViewController;

// A decoded answer of the client: text, array, dictionary, or the null marker.
struct SocialValue {
    enum Kind { kNull, kText, kArray, kDictionary };
    Kind kind = kNull;
    std::string text;
    std::vector<SocialValue> items;
    std::map<std::string, SocialValue> fields;

    static SocialValue Text(std::string t);
    static SocialValue Array(std::vector<SocialValue> items);
    static SocialValue Dictionary(std::map<std::string, SocialValue> fields);
    // A field of a dictionary (the null marker when missing or not a dictionary).
    const SocialValue& operator[](const std::string& name) const;
    // The text of a text value ("" otherwise).
    const std::string& AsText() const;
};

class SocialNetworkClientDelegate {
public:
    virtual ~SocialNetworkClientDelegate() = default;
    virtual void sessionDidLogin() = 0;
    virtual void sessionDidNotLogin() = 0;
    virtual void sessionDidLogout() = 0;
    virtual void requestDidLoad(const std::string& method, const SocialValue& result) = 0;
    virtual void requestDidFail(const std::string& method, int code, const std::string& description) = 0;
    virtual void dialogDidFail(int code, const std::string& description) = 0;
};

class SocialNetworkClient {
public:
    virtual ~SocialNetworkClient() = default;
    virtual void SetDelegate(SocialNetworkClientDelegate* d) = 0;
    // Resumes a stored login (the login callback runs on success); false when there is none.
    virtual bool ResumeSession() = 0;
    virtual void ShowLoginDialog() = 0;
    virtual void ShowPermissionDialog(const std::string& permission) = 0;
    virtual void Logout() = 0;
    virtual int64_t UserId() const = 0;
    // A method call; the answer comes through the delegate.
    virtual void Call(const std::string& method, const std::map<std::string, std::string>& parameters) = 0;
    // A friend's picture (none when it cannot be fetched).
    virtual std::optional<std::string> FetchPicture(const std::string& address) = 0;
};

// Answers from a script: every call is recorded; answers queued for a method are given in order,
// later, from Pump (as a client answers from its own callbacks); a call without a queued answer
// gets none. The login dialog answers from Pump too; resuming a stored login answers at once.
class ScriptedSocialNetworkClient : public SocialNetworkClient {
public:
    struct Reply {
        bool ok = true;
        SocialValue result;
        int code = 0;
        std::string description;
    };
    void SetDelegate(SocialNetworkClientDelegate* d) override { delegate = d; }
    bool ResumeSession() override;
    void ShowLoginDialog() override;
    void ShowPermissionDialog(const std::string& permission) override;
    void Logout() override;
    int64_t UserId() const override { return userId; }
    void Call(const std::string& method, const std::map<std::string, std::string>& parameters) override;
    std::optional<std::string> FetchPicture(const std::string& address) override;

    // Delivers the waiting answers (and the ones they lead to); the number delivered.
    int Pump();

    void Answer(const std::string& method, SocialValue result) { answers[method].push_back({true, std::move(result)}); }
    void Fail(const std::string& method, int code, std::string description) {
        answers[method].push_back({false, {}, code, std::move(description)});
    }

    // Script.
    bool storedLogin = false;  // ResumeSession logs in
    bool loginDialogLogsIn = true;
    int64_t userId = 0;
    std::map<std::string, std::string> pictures;
    // What was asked, in order ("resume", "login dialog", "permission status_update", "logout",
    // "call facebook.friends.get uids=…").
    std::vector<std::string> calls;
    std::vector<std::map<std::string, std::string>> parameters;

private:
    SocialNetworkClientDelegate* delegate = nullptr;
    std::map<std::string, std::deque<ScriptedSocialNetworkClient::Reply>> answers;
    std::deque<std::function<void()>> due;
};

// One friend of the last search.
struct SocialFriendRecord {
    std::string uid;
    std::string urlToPicture;
    bool noPicture = true;  // the picture field was the null marker, or none could be fetched
    std::string pictureImage;
    std::string name;
};

class FaceBookSessionViewController : public SocialNetworkClientDelegate {
public:
    // The status update after error 250 is tried at most this many times in all.
    static constexpr int kStatusAttempts = 3;

    explicit FaceBookSessionViewController(KVLiveViewController& portal) : portal(portal) {}
    ~FaceBookSessionViewController() override;

    // The client (not owned); null turns the social-network actions off.
    void SetClient(SocialNetworkClient* c);
    bool HasClient() const { return client != nullptr; }

    bool Resume();
    void StartJob(const SocialNetworkJob& job);
    void initView();

    const std::vector<SocialFriendRecord>& Friends() const { return facebookFriends; }
    const std::string& Label() const { return label; }
    bool LoggedIn() const { return loggedIn; }
    bool ViewShown() const { return viewShown; }
    const std::string& UserName() const { return userName; }

    // SocialNetworkClientDelegate
    void sessionDidLogin() override;
    void sessionDidNotLogin() override;
    void sessionDidLogout() override;
    void requestDidLoad(const std::string& method, const SocialValue& result) override;
    void requestDidFail(const std::string& method, int code, const std::string& description) override;
    void dialogDidFail(int code, const std::string& description) override;

private:
    void Call(const std::string& method, const std::map<std::string, std::string>& parameters);
    void SetStatus();
    void Busy(bool on);
    void LeaveView() { viewShown = false; }

    KVLiveViewController& portal;
    SocialNetworkClient* client = nullptr;
    SocialNetworkJob job;
    std::vector<SocialFriendRecord> facebookFriends;
    std::string label;
    std::string userName;
    bool loggedIn = false;
    bool viewShown = false;
    int statusAttempts = 0;
};

}  // namespace kvlive
