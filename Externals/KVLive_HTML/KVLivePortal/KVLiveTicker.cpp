/*
 * Runs a popup of short messages as a state machine driven by three timers. Update fires them: the
 * step timer moves and fades the window, the display timer ends a message's showing, and the check
 * timer parses the source to begin a new cycle. A cycle goes from kCreate to kSlideIn, then
 * through kFadeOut and kFadeIn for each further message, and ends in kClose and kIdle. Icons
 * arrive by callback while the cycle goes on. Attach supplies the default fetcher, and no timer
 * fires until initAndPreparePopupMessages has run.
 */
#include "KVLivePortal/KVLiveTicker.h"

#include "KVLiveManager/KVLivePort.h"
#include "KVLivePortal/KVLiveViewController.h"
#include "platform/clock/Clock.h"

namespace kvlive {

namespace {

// Returns at least one piece, so callers may read element 0 unchecked: an empty text gives one
// empty string. The separator must not be empty, or the search would never advance.
std::vector<std::string> SplitOn(const std::string& text, const std::string& separator) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(separator, from);
        if (at == std::string::npos) {
            out.push_back(text.substr(from));
            return out;
        }
        out.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
}

// The next firing of a repeating timer that was due at `due`: missed firings are skipped.
uint64_t NextAfter(uint64_t due, uint64_t now, uint64_t period) { return due + period * ((now - due) / period + 1); }

}  // namespace

std::vector<TickerEntry> ParseTickerSource(const std::string& source) {
    std::vector<TickerEntry> out;
    if (source.empty()) return out;
    for (const std::string& entry : SplitOn(source, ";")) {
        if (entry.empty()) continue;
        std::vector<std::string> fields = SplitOn(entry, "||");
        TickerEntry e;
        e.iconId = fields[0];
        // Only exactly three fields carry an icon address. With any other count from two up, the
        // second field is the text; a lone field leaves the text empty.
        if (fields.size() == 3) {
            e.iconAddress = fields[1];
            e.text = fields[2];
            e.ownIcon = true;
        } else if (fields.size() >= 2) {
            e.text = fields[1];
        }
        out.push_back(std::move(e));
    }
    return out;
}

const std::string& BuiltInTickerSource() {
    static const std::string source =
        "123||https://images.kvlive.invalid/icons/friend-anna.png||Anna beat your best lap on Harbour Run;"
        "0||Three of your friends raced today;"
        "123||https://images.kvlive.invalid/icons/friend-ben.png||Ben unlocked a new car;"
        "0||Your friends sent you 4 challenges";
    return source;
}

class TickerIconFetch::Listener : public PageViewDelegate {
public:
    explicit Listener(TickerIconFetch& f) : fetch(f) {}
    // Lets the first load through and refuses each later one until Fetch sets the count back to
    // zero, so a page cannot lead the fetch on to another address.
    bool ShouldStartLoad(PageView&, const std::string&, NavigationType) override { return !started++; }
    void DidStartLoad(PageView&) override {}
    void DidFinishLoad(PageView& page) override {
        if (page.LastStatus() == 200 && !page.LastBody().empty()) Finish(page.LastBody());
        else Finish(std::nullopt);
    }
    void DidFailLoad(PageView&, const std::string& error) override {
        PortPrint("ticker icon not fetched: %s\n", error.c_str());
        Finish(std::nullopt);
    }
    void Finish(std::optional<std::string> bytes) {
        fetch.busy = false;
        // The callback is moved out and the member cleared before the call, so a callback that
        // starts a new Fetch does not have its own callback wiped afterwards.
        auto done = std::move(fetch.onDone);
        fetch.onDone = nullptr;
        if (done) done(std::move(bytes));
    }
    TickerIconFetch& fetch;
    int started = 0;
};

TickerIconFetch::TickerIconFetch(PortalCookieJar* jar) : page(jar), listener(std::make_unique<Listener>(*this)) {
    page.SetDelegate(listener.get());
    page.SetTimeoutMs(kTimeoutMs);
}

TickerIconFetch::~TickerIconFetch() {
    // The listener is declared after the page and so is destroyed before it; the page must let go
    // of it first.
    page.SetDelegate(nullptr);
    page.Stop();
}

bool TickerIconFetch::Fetch(const std::string& url, std::function<void(std::optional<std::string>)> done) {
    page.Stop();
    busy = false;
    onDone = nullptr;
    // Reset before LoadUrl, since the listener refuses a load while the count is above zero. The
    // callback is stored only once the load is accepted, so a refused fetch never calls it.
    listener->started = 0;
    if (!page.LoadUrl(url)) return false;
    busy = true;
    onDone = std::move(done);
    return true;
}

void TickerIconFetch::Update() {
    if (busy) page.Update();
}

void PopupTicker::Attach(KVLiveViewController& p) {
    portal = &p;
    iconFetch = std::make_unique<TickerIconFetch>(&p.CookieJar());
    // Replaces a fetcher set earlier. This and the hooks below capture the ticker's raw pointer,
    // which is why Detach empties both.
    fetcher = [this](const std::string& url, std::function<void(std::optional<std::string>)> done) {
        return iconFetch->Fetch(url, std::move(done));
    };
    KVLiveViewController::TickerHooks hooks;
    hooks.showing = [this] { return Showing(); };
    hooks.endNow = [this] { EndNow(); };
    hooks.dismiss = [this] { Dismiss(); };
    p.SetTickerHooks(std::move(hooks));
}

void PopupTicker::Detach() {
    if (portal) portal->SetTickerHooks({});
    portal = nullptr;
    fetcher = nullptr;
    iconFetch.reset();
}

void PopupTicker::initAndPreparePopupMessages() {
    const uint64_t now = platform::clock::MonotonicMs();
    prepared = true;
    // Counts as a finished cycle, because the check does nothing while jobsDone is false. The
    // first messages therefore come one check period, 15 seconds, after this call.
    jobsDone = true;
    animDue = now + kStepMs;
    checkRunning = true;
    checkDue = now + kCheckMs;
}

void PopupTicker::Update(bool busy) {
    if (iconFetch) iconFetch->Update();
    if (!prepared) return;
    const uint64_t now = platform::clock::MonotonicMs();
    // The step first: a state set by the other timers shows from the next step on.
    if (now >= animDue) {
        // Keeps the timer on its original grid. Due at 100 with a 20 ms period and now at 175, the
        // next step is at 180, and the late steps are not made up.
        animDue = NextAfter(animDue, now, kStepMs);
        updatePopupMethod(busy);
    }
    // A one-shot timer, cleared before its handler runs. It expires even while busy; only the
    // steps stand still then.
    if (displayRunning && now >= displayDue) {
        displayRunning = false;
        popupShowMessageTimeExpireMethod();
    }
    if (checkRunning && now >= checkDue) {
        checkDue = NextAfter(checkDue, now, kCheckMs);
        checkForPopupNewMessagesMethod();
    }
}

void PopupTicker::checkForPopupNewMessagesMethod() {
    // A cycle under way keeps its entries and its position; the source is read again only after
    // that cycle has ended.
    if (!jobsDone || state == kDismiss) return;
    entries = ParseTickerSource(messageSource);
    if (entries.empty()) {
        jobsDone = true;
        return;
    }
    currentMessage = 0;
    jobsDone = false;
    getNextPopupMessage();
    state = kCreate;
}

void PopupTicker::getNextPopupMessage() {
    if (currentMessage < 0 || currentMessage >= static_cast<int>(entries.size())) return;
    const TickerEntry& e = entries[currentMessage];
    messageText = e.text;
    if (e.ownIcon) {
        messageFrom = 1;
        iconAddress = e.iconAddress;
        // The last requested address is remembered, so entries sharing an icon cause one fetch. A
        // failed address is not asked for again until another one has taken its place.
        if (fetchedFor != iconAddress) {
            fetchedFor = iconAddress;
            fetchedIcon.reset();
            const std::string wanted = iconAddress;
            auto done = [this, wanted](std::optional<std::string> bytes) {
                // An answer for an address that is no longer the wanted one is dropped, so a slow
                // picture cannot appear beside a later message.
                if (wanted != fetchedFor) return;
                fetchedIcon = std::move(bytes);
                if (messageFrom == 1 && iconAddress == wanted) ShowEntryIcon();
            };
            if (!fetcher || !fetcher(wanted, done)) PortPrint("ticker icon not fetched: %s\n", "not an https address");
        }
    } else {
        messageFrom = 0;
        iconAddress.clear();
    }
    ShowEntryIcon();
    labelText = messageText;
}

void PopupTicker::ShowEntryIcon() {
    if (messageFrom == 1 && fetchedIcon && fetchedFor == iconAddress) iconPicture = fetchedIcon;
    else iconPicture.reset();
}

void PopupTicker::StartDisplayTimer() {
    if (displayRunning) return;
    displayRunning = true;
    displayDue = platform::clock::MonotonicMs() + kDisplayMs;
}

void PopupTicker::RestartCheck() {
    checkRunning = true;
    checkDue = platform::clock::MonotonicMs() + kCheckMs;
}

void PopupTicker::updatePopupMethod(bool busy) {
    if (state == kIdle || busy) return;
    switch (state) {
    case kCreate:
        windowX = kWindowX;
        windowY = -kWindowHeight;
        windowCreated = true;
        windowAlpha = 100;
        labelAlpha = 100;
        labelText = messageText;
        ShowEntryIcon();
        state = kSlideIn;
        break;
    case kSlideIn:
        // From -63 in steps of 7 the window reaches 0 after 9 steps, about 180 ms. The state then
        // stays kSlideIn until the display timer expires.
        if (windowY < 0) windowY += kSlideStep;
        if (windowY >= 0 && !displayRunning) {
            windowY = 0;
            windowAlpha = 100;
            labelAlpha = 100;
            StartDisplayTimer();
        }
        break;
    case kFadeIn:
        if (labelAlpha < 100) ++labelAlpha;
        if (labelAlpha >= 100) {
            labelAlpha = 100;
            StartDisplayTimer();
        }
        break;
    case kFadeOut:
        // One hundredth per 20 ms step makes a full fade last about two seconds. The text changes
        // only at zero, while it cannot be seen.
        --labelAlpha;
        if (labelAlpha <= 0) {
            labelAlpha = 0;
            labelText = " ";
            if (currentMessage >= static_cast<int>(entries.size())) {
                state = kClose;
                break;
            }
            getNextPopupMessage();
            state = kFadeIn;
        }
        break;
    case kClose:
        windowAlpha -= 1;
        if (labelAlpha > 0) labelAlpha -= 1;
        if (windowAlpha <= 0) {
            windowAlpha = 0;
            if (labelAlpha < 0) labelAlpha = 0;
            state = kIdle;
            jobsDone = true;
        }
        break;
    case kDismiss:
        // Five times the speed of kClose: a full window is gone in 20 steps, about 400 ms. The
        // check then restarts, leaving a whole period before messages return.
        windowAlpha -= 5;
        labelAlpha = labelAlpha > 5 ? labelAlpha - 5 : 0;
        if (windowAlpha <= 0) {
            windowAlpha = 0;
            if (labelAlpha < 0) labelAlpha = 0;
            jobsDone = true;
            RestartCheck();
            state = kIdle;
        }
        break;
    default:
        break;
    }
}

void PopupTicker::popupShowMessageTimeExpireMethod() {
    if (state != kIdle) {
        currentMessage += 1;
        // After the last message the window closes instead of fading to another text: with four
        // entries, index 3 becomes 4 and selects kClose.
        state = currentMessage >= static_cast<int>(entries.size()) ? kClose : kFadeOut;
    } else {
        currentMessage = 0;
    }
}

void PopupTicker::Dismiss() {
    if (state != kIdle) {
        state = kDismiss;
        // Without this the display timer could expire during the fade and turn kDismiss back into
        // kFadeOut or kClose.
        displayRunning = false;
    }
}

void PopupTicker::EndNow() {
    // Unlike Dismiss, this drops the window in one call with no fade. When idle it leaves the
    // check timer untouched.
    if (state == kIdle) return;
    state = kIdle;
    jobsDone = true;
    displayRunning = false;
    RestartCheck();
    windowAlpha = 0;
    labelAlpha = 0;
}

}  // namespace kvlive
