// The web component's reply split over arbitrary reply bodies: the request under way is the one
// the body names when it names one (so the split goes past the check), else f 1. Every report
// must point inside the reply.
#include "Online/KVXPlayerComponent.h"
#include "Online/XPlayerUtils.h"

#include <cstdint>
#include <cstdlib>

namespace {

class Listener : public KVXPlayerObserver {
public:
    void OnRequestError() override {}
    void OnRequestTimeout(int32_t) override {}
    void OnRequestSuccess(int32_t, const char* payload, int32_t length) override {
        if (length < 0 || payload < begin || payload + length > end) std::abort();
    }
    void OnRequestFailure(int32_t, int32_t) override {}
    const char* begin = nullptr;
    const char* end = nullptr;
};

class Component : public KVXPlayerWebComponent {
public:
    Component() { CreateHttpClient(); }
    void Take(const uint8_t* data, size_t size) {
        XPlayerRequestHead head;
        std::string_view text(reinterpret_cast<const char*>(data), size);
        if (!XPlayerReadRequestHead(text, head)) {
            head.kind = 'f';
            head.number = 1;
        }
        m_sent = head;
        m_http->OnReceive(data, static_cast<int32_t>(size));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (XPlayerSetDebugSink([](const std::string&) {}), true);
    (void)quiet;
    static Component component;
    Listener listener;
    component.SetListener(&listener);
    component.Take(data, size);
    listener.begin = component.GetHttp()->GetResponse();
    listener.end = listener.begin + component.GetHttp()->GetResponseLength();
    component.ParseResponse();
    component.SetListener(nullptr);
    return 0;
}
