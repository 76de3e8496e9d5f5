// The portal controller's test fixture: the loopback portal web server, a recording manager, the
// alerts shown, and helpers that start the portal and open pages.
#pragma once

#include "Externals/KVLivePortal/PortalTestSupport.h"

#include "KVLiveManager/KVLiveMainQueue.h"
#include "KVLivePortal/KVLiveTexts.h"
#include "KVLivePortal/KVLiveViewController.h"

#include <cstring>
#include <string>
#include <vector>

namespace portal_test {

using kvlive::KVLiveViewController;
using online_test::PortalPageHtml;
using online_test::PortalWebServer;

class RecordingManager : public kvlive::PortalManagerLink {
public:
    bool StartThread() override {
        ++starts;
        return true;
    }
    void StopThread() override { ++stops; }
    bool SaveProfile(bool remember, const char* user, const char* password) override {
        saved.push_back(std::string(remember ? "1:" : "0:") + user + ":" + password);
        return true;
    }
    bool LoadProfile(char* user, size_t userSize, char* password, size_t passwordSize) override {
        ++loads;
        if (!haveProfile) return false;
        std::strncpy(user, profileUser.c_str(), userSize - 1);
        std::strncpy(password, profilePassword.c_str(), passwordSize - 1);
        return true;
    }
    bool NotifyTrophy(int32_t index, std::string*) override {
        trophies.push_back(index);
        return true;
    }
    void UploadSaveFile(const char* name) override { uploads.push_back(name); }
    void DownloadSaveFile(const char* name) override { downloads.push_back(name); }
    int32_t GetGameId() override { return 7; }
    void SetUserName(const char* uid) override { identity.push_back(std::string("uid ") + uid); }
    void SetUserId(const char* id) override { identity.push_back(std::string("id ") + id); }
    void RequestTrophyUpload() override { identity.push_back("trophies"); }

    int starts = 0, stops = 0, loads = 0;
    bool haveProfile = false;
    std::string profileUser, profilePassword;
    std::vector<std::string> saved, uploads, downloads;
    std::vector<int32_t> trophies;
    std::vector<std::string> identity;
};

struct Alert {
    std::string message, button;
};

class ControllerFixture : public PortalNetFixture {
protected:
    ControllerFixture() : server(Authority().Server()) {}

    void SetUp() override {
        PortalNetFixture::SetUp();
        kvlive::PortalMainQueue().TakeAll();
        controller.SetManagerLink(&manager);
        controller.SetAlertPresenter([this](const std::string& m, const std::string& b) { alerts.push_back({m, b}); });
        controller.SetLoginDataFiller([](const std::string& address) {
            std::string out = address;
            size_t at = out.find("DATA_DATA");
            if (at != std::string::npos) out.replace(at, 9, "LOGIN" + std::string(kvlive::PortalText(0)));
            return out;
        });
        controller.SetBaseAddress(server.Base());
        controller.SetWindowSize(1024, 768);
        for (const char* path : {"/kvlive/", "/kvlive/messages/", "/kvlive/friends/", "/kvlive/games/",
                                 "/kvlive/account/creation/", "/kvlive/friends/add-friends/", "/kvlive/info/",
                                 "/kvlive/account/edit/"})
            server.SetPage(path, PortalPageHtml(std::string("T") + path));
    }
    void TearDown() override {
        controller.quitKVLIVE();
        controller.SetManagerLink(nullptr);
        controller.SetAlertPresenter(nullptr);
        controller.SetLoginDataFiller(nullptr);
        controller.SetCompanions(nullptr);
        controller.SetRemoteLaunchHandler(nullptr);
        controller.SetOutsideOpener(nullptr);
        controller.SetStoreCatalogueAddress("");
        controller.SetLoginKey("");
        kvlive::PortalMainQueue().TakeAll();
        PortalNetFixture::TearDown();
    }

    // Updates the controller until no page loads any more.
    bool Settle() {
        return online_test::WaitUntil(
            [&] {
                controller.Update();
                for (size_t i = 0; i < controller.PageCount(); ++i)
                    if (controller.Page(i)->IsLoading()) return false;
                return true;
            },
            10000);
    }
    void Start(int language = 0, bool create = false, bool friends = false) {
        controller.startKVLIVE(language, nullptr, nullptr, "token", 3, create, friends);
        ASSERT_TRUE(Settle());
    }
    // Opens base + path as a new page on the stack.
    void Open(const std::string& path, const std::string& title) {
        server.SetPage(path, PortalPageHtml(title));
        KVLiveViewController::SetPendingAddress(server.Base() + path);
        controller.gotoUrlAddress(false);
        ASSERT_TRUE(Settle());
    }
    std::vector<std::string> Paths() {
        std::vector<std::string> out;
        for (const std::string& t : server.Targets()) out.push_back(t.substr(0, t.find('?')));
        return out;
    }
    bool TabLooksActive(int tab) {
        for (int t = 0; t < 4; ++t) {
            bool active = t == tab;
            if (controller.Element(static_cast<kvlive::PortalElement>(kvlive::kElUnselected0 + t)).hidden != active)
                return false;
            uint32_t color = controller.Element(static_cast<kvlive::PortalElement>(kvlive::kElTabLabel0 + t)).textColor;
            if ((color == 0xFFFFFFFF) != active) return false;
        }
        return controller.CurrentTab() == tab;
    }

    PortalWebServer server;
    RecordingManager manager;
    std::vector<Alert> alerts;
    KVLiveViewController& controller = KVLiveViewController::sharedSingleton();
};

}  // namespace portal_test
