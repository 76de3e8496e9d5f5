// The portal ticker's message source and its state machine over arbitrary sources. Input: one
// byte (which icons arrive, and where the portal is busy), then the source. Icons are answered at
// once without a network. Checked: entries hold no separator, three-field entries bring their
// icon, opacities and the window stay in range, the shown index never passes the entries.
#include "KVLivePortal/KVLiveTicker.h"
#include "platform/clock/Clock.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t control = data[0];
    const std::string source(reinterpret_cast<const char*>(data + 1), size - 1);

    for (const kvlive::TickerEntry& e : kvlive::ParseTickerSource(source)) {
        if (e.text.find(';') != std::string::npos || e.iconId.find("||") != std::string::npos ||
            e.iconAddress.find("||") != std::string::npos || (!e.ownIcon && !e.iconAddress.empty()))
            std::abort();
    }

    platform::clock::ManualTimeSource clock(1000);
    platform::clock::ScopedTimeSource scoped(&clock);
    kvlive::PopupTicker ticker;
    ticker.SetFetcher([control](const std::string& url, std::function<void(std::optional<std::string>)> done) {
        if (url.rfind("https://", 0) != 0) return false;
        done((control & 1) ? std::optional<std::string>("icon") : std::nullopt);
        return true;
    });
    ticker.SetMessageSource(source);
    ticker.initAndPreparePopupMessages();
    const int count = static_cast<int>(kvlive::ParseTickerSource(source).size());
    for (int step = 0; step < 3000; ++step) {
        clock.advanceMs(step < 740 ? 20 : 20 + (control >> 5));
        const bool busy = (control & 2) && (step % 7 == 0);
        ticker.Update(busy);
        if ((control & 4) && step == 900) ticker.Dismiss();
        if ((control & 8) && step == 1200) ticker.EndNow();
        if (ticker.WindowAlpha() < 0 || ticker.WindowAlpha() > 100 || ticker.LabelAlpha() < 0 ||
            ticker.LabelAlpha() > 100 || ticker.WindowY() < -63 || ticker.WindowY() > 0 ||
            ticker.CurrentMessage() > count || (count == 0 && ticker.Showing()))
            std::abort();
    }
    return 0;
}
