// The portal controller's request decision and page-variable steps over arbitrary addresses and
// pages. Input: one byte (navigation type and where the page lies), the address up to the first
// newline, then the page. Nothing reaches the network: the controller is not opened, so it has no
// page to load into, and tapped ordinary links (which would open a page) are only classified.
// Checked: only portal addresses steer or signal; pages off the portal act on nothing.
#include "KVLivePortal/KVLiveCompanions.h"
#include "KVLivePortal/KVLiveRequestDecision.h"
#include "KVLivePortal/KVLiveViewController.h"
#include "KVLiveManager/KVLivePort.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string kBase = "https://portal.test:4433";

class Manager : public kvlive::PortalManagerLink {
public:
    bool StartThread() override { return true; }
    void StopThread() override {}
    bool SaveProfile(bool, const char*, const char*) override { return ++acts, true; }
    bool LoadProfile(char* user, size_t, char* password, size_t) override {
        user[0] = 'u';
        password[0] = 'p';
        return true;
    }
    bool NotifyTrophy(int32_t, std::string*) override { return true; }
    void UploadSaveFile(const char*) override { ++acts; }
    void DownloadSaveFile(const char*) override { ++acts; }
    int32_t GetGameId() override { return 1; }
    void SetUserName(const char*) override { ++acts; }
    void SetUserId(const char*) override { ++acts; }
    void RequestTrophyUpload() override { ++acts; }
    int acts = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Manager* manager = [] {
        kvlive::PortSetPrintSink([](const std::string&) {});
        return new Manager();
    }();
    static kvlive::PortalCookieJar* jar = new kvlive::PortalCookieJar();
    if (size < 1) return 0;
    const uint8_t control = data[0];
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t nl = rest.find('\n');
    std::string url = rest.substr(0, nl);
    std::string html = nl == std::string::npos ? std::string() : rest.substr(nl + 1);
    auto type = static_cast<kvlive::NavigationType>(control % 6);

    kvlive::KVLiveViewController& c = kvlive::KVLiveViewController::sharedSingleton();
    kvlive::RecordingPortalCompanions companions;
    companions.savedSocialLogin = true;  // no logout page to load
    if (control & 0x40) companions.ShowInteraction({});
    companions.calls.clear();
    std::string launched;
    c.SetManagerLink(manager);
    c.SetCompanions(&companions);
    c.SetRemoteLaunchHandler([&](int, const std::string& user) { launched = user; });
    c.SetBaseAddress(kBase);
    c.setSaveFileName("save.dat");
    manager->acts = 0;

    kvlive::PortalRequest r = kvlive::ClassifyPortalRequest(kBase, url, type);
    if (r.portal != kvlive::IsPortalAddressOf(kBase, url)) std::abort();
    if (!r.portal && (r.signal != kvlive::PortalSignal::kNone || r.logout || r.transition || r.pagesToRemove ||
                      r.noBackground))
        std::abort();
    bool tappedOnly = r.signal == kvlive::PortalSignal::kInviteMail || r.signal == kvlive::PortalSignal::kEmailSearch ||
                      r.signal == kvlive::PortalSignal::kSocialSearch;
    if (tappedOnly && type != kvlive::NavigationType::kLinkClicked) std::abort();
    if (r.transition && *r.transition != 0 && *r.transition != 2) std::abort();

    bool opensPage = type == kvlive::NavigationType::kLinkClicked && r.signal == kvlive::PortalSignal::kNone;
    if (!opensPage && !url.empty()) {
        c.setNTransition(1);
        c.setNPagesToRemove(0);
        kvlive::PageView dummy(jar);
        bool answer = c.ShouldStartLoad(dummy, url, type);
        if (r.signal != kvlive::PortalSignal::kNone && answer) std::abort();
        if (!r.portal) {
            if (manager->acts || !companions.calls.empty() || c.getNTransition() != 1 || c.getNPagesToRemove() != 0)
                std::abort();
            if (!answer) std::abort();
        }
    }

    // The page variables of a page at the address, or on the friend-search page.
    manager->acts = 0;
    companions.calls.clear();
    std::string pageUrl = (control & 0x80) ? kBase + "/kvlive/friends/search-friends" : url;
    kvlive::PageView page(jar);
    page.LoadHtml(html, pageUrl);
    c.webViewDidFinishLoad(page);
    if (!kvlive::IsPortalAddressOf(kBase, pageUrl)) {
        if (manager->acts || !companions.calls.empty() || !launched.empty()) std::abort();
    }
    if (c.IdsFromFBFriends().size() > 1024) std::abort();
    c.quitKVLIVE();
    c.SetCompanions(nullptr);
    c.SetRemoteLaunchHandler(nullptr);
    return 0;
}
