// The portal's popup ticker: a window sliding down from the top of the portal that shows short
// activity messages one after the other, each with an icon, then fades away. Timers run on the
// portal's clock (platform::clock::MonotonicMs) and fire from Update; the ticker is idle until
// initAndPreparePopupMessages and freezes while the portal is busy loading.
#pragma once

#include "KVLivePortal/KVLivePageView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kvlive {

class KVLiveViewController;

// One entry of a message source: "id||icon address||text" or "id||text".
struct TickerEntry {
    std::string iconId;
    std::string iconAddress;  // empty: the portal's icon
    std::string text;
    bool ownIcon = false;
};

// Entries separated by ";", fields by "||"; empty entries are skipped.
std::vector<TickerEntry> ParseTickerSource(const std::string& source);
// The source the controller carries.
const std::string& BuiltInTickerSource();

// Fetches an icon in the background: done(bytes) or done(none) from a later Update.
class TickerIconFetch {
public:
    static constexpr uint64_t kTimeoutMs = 10000;
    explicit TickerIconFetch(PortalCookieJar* jar);
    ~TickerIconFetch();
    TickerIconFetch(const TickerIconFetch&) = delete;
    TickerIconFetch& operator=(const TickerIconFetch&) = delete;
    // False when refused at once (not https); a fetch under way is dropped.
    bool Fetch(const std::string& url, std::function<void(std::optional<std::string>)> done);
    void Update();
    bool Busy() const { return busy; }

private:
    class Listener;
    PageView page;
    std::unique_ptr<Listener> listener;
    bool busy = false;
    std::function<void(std::optional<std::string>)> onDone;
    friend class Listener;
};

class PopupTicker {
public:
    static constexpr uint64_t kStepMs = 20;
    static constexpr uint64_t kCheckMs = 15000;
    static constexpr uint64_t kDisplayMs = 2000;
    static constexpr int kWindowX = 8;
    static constexpr int kWindowHeight = 63;
    static constexpr int kWindowWidth = 303;
    static constexpr int kSlideStep = 7;
    static constexpr const char* kPortalIcon = "server_icon.png";
    static constexpr const char* kWindowImage = "popup_w.png";

    enum State { kIdle = 0, kCreate = 1, kSlideIn = 2, kFadeIn = 4, kFadeOut = 5, kClose = 6, kDismiss = 7 };

    // Icons come through this fetcher (the controller's client by default, see Attach).
    using Fetcher = std::function<bool(const std::string& url, std::function<void(std::optional<std::string>)> done)>;

    // Installs the ticker's hooks into the controller and fetches icons over its client.
    void Attach(KVLiveViewController& portal);
    void Detach();
    void SetFetcher(Fetcher f) { fetcher = std::move(f); }
    // The source a cycle takes (the built-in one unless set).
    void SetMessageSource(std::string source) { messageSource = std::move(source); }

    void initAndPreparePopupMessages();
    bool Prepared() const { return prepared; }
    // Fires the due timers; busy: the portal loads a page (the steps then do nothing).
    void Update(bool busy);

    void checkForPopupNewMessagesMethod();
    void getNextPopupMessage();
    void updatePopupMethod(bool busy);
    void popupShowMessageTimeExpireMethod();
    // A tap on the portal or its back button.
    void Dismiss();
    // A page opened or requested.
    void EndNow();
    bool Showing() const { return state != kIdle; }

    // What is on the screen.
    State AnimState() const { return state; }
    bool JobsDone() const { return jobsDone; }
    int WindowX() const { return windowX; }
    int WindowY() const { return windowY; }
    // Opacities in hundredths.
    int WindowAlpha() const { return windowAlpha; }
    int LabelAlpha() const { return labelAlpha; }
    const std::string& LabelText() const { return labelText; }
    // The icon shown: the fetched picture's bytes, or none for the portal's icon.
    const std::optional<std::string>& IconPicture() const { return iconPicture; }
    bool WindowCreated() const { return windowCreated; }
    int CurrentMessage() const { return currentMessage; }
    int NumberOfMessages() const { return static_cast<int>(entries.size()); }
    int MessageFrom() const { return messageFrom; }
    bool CheckTimerRunning() const { return checkRunning; }
    uint64_t CheckDue() const { return checkDue; }
    bool DisplayTimerRunning() const { return displayRunning; }

private:
    void StartDisplayTimer();
    void RestartCheck();
    void ShowEntryIcon();

    KVLiveViewController* portal = nullptr;
    std::unique_ptr<TickerIconFetch> iconFetch;
    Fetcher fetcher;
    std::string messageSource = BuiltInTickerSource();

    bool prepared = false;
    State state = kIdle;
    bool jobsDone = false;
    std::vector<TickerEntry> entries;
    int currentMessage = 0;
    int messageFrom = 0;
    std::string messageText, iconAddress;
    // The fetched icon of iconAddress, when it arrived.
    std::optional<std::string> fetchedIcon;
    std::string fetchedFor;
    std::optional<std::string> iconPicture;

    bool windowCreated = false;
    int windowX = kWindowX, windowY = -kWindowHeight;
    int windowAlpha = 0, labelAlpha = 0;
    std::string labelText;

    uint64_t animDue = 0;
    bool checkRunning = false;
    uint64_t checkDue = 0;
    bool displayRunning = false;
    uint64_t displayDue = 0;
};

}  // namespace kvlive
