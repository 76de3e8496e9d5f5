// The ads feed's item walk over arbitrary reply documents: the number kept is the one written to
// "ads.dat" in a scratch documents folder.
#include "services/push/KVAdAdvRss.h"

#include "Online/XPlayerUtils.h"
#include "platform/device/Documents.h"
#include "support/ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        XPlayerSetDebugSink([](const std::string&) {});
        platform::device::setDocumentsPath(qxfuzz::ScratchFolder("ads"));
        return true;
    }();
    (void)ready;
    KVAdAdvRss feed;
    const int32_t before = feed.GetLastNewsId();
    feed.ApplyFeedReply(std::string_view(reinterpret_cast<const char*>(data), size));
    if (feed.GetWriteCount() > 0 && KVAdAdvRss::ReadStoredNewsId() != feed.GetLastNewsId()) std::abort();
    if (feed.GetWriteCount() == 0 && feed.GetLastNewsId() != before) std::abort();
    return 0;
}
