// The social-network session over arbitrary client answers: friend records, fields of every
// kind, error codes and texts. Input: one byte of job flags (search 1, status 2, login 4,
// logout 8, stored login 16, the login dialog refused 32), then answers: a method byte (its
// index), an ok byte, then either a value (tag 0 null, 1 text, 2 array, 3 dictionary; bounded
// depth and sizes) or a 16-bit code and a text. The portal is not opened, so nothing reaches the
// network. Checked: no more records than friend entries, the status tried at most three times.
#include "KVLiveManager/KVLivePort.h"
#include "KVLivePortal/KVLiveSocialSession.h"
#include "KVLivePortal/KVLiveViewController.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const char* const kMethods[] = {"facebook.fql.query", "facebook.friends.get", "facebook.users.getinfo",
                                "facebook.users.hasAppPermission", "facebook.users.setStatus"};

struct Reader {
    const uint8_t* p;
    size_t n;
    bool more() const { return n > 0; }
    uint8_t byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    std::string text() {
        size_t len = byte() % 24;
        if (len > n) len = n;
        std::string s(reinterpret_cast<const char*>(p), len);
        p += len;
        n -= len;
        return s;
    }
    kvlive::SocialValue value(int depth) {
        const uint8_t tag = byte() % 4;
        if (tag == 1 || (depth > 3 && tag > 1)) return kvlive::SocialValue::Text(text());
        if (tag == 2) {
            std::vector<kvlive::SocialValue> items;
            for (int i = byte() % 9; i > 0 && more(); --i) items.push_back(value(depth + 1));
            return kvlive::SocialValue::Array(std::move(items));
        }
        if (tag == 3) {
            std::map<std::string, kvlive::SocialValue> fields;
            static const char* const kNames[] = {"uid", "name", "pic_square", "other"};
            for (int i = byte() % 5; i > 0 && more(); --i) fields[kNames[byte() % 4]] = value(depth + 1);
            return kvlive::SocialValue::Dictionary(std::move(fields));
        }
        return kvlive::SocialValue();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        kvlive::PortSetPrintSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    Reader in{data + 1, size - 1};
    const uint8_t flags = data[0];

    kvlive::ScriptedSocialNetworkClient client;
    client.storedLogin = flags & 16;
    client.loginDialogLogsIn = !(flags & 32);
    client.userId = 5;
    size_t friendEntries = 0;
    while (in.more()) {
        const int method = in.byte() % 5;
        if (in.byte() & 1) {
            kvlive::SocialValue v = in.value(0);
            if (method == 1) friendEntries += v.items.size();
            client.Answer(kMethods[method], std::move(v));
        } else {
            const int code = (in.byte() << 8 | in.byte()) - 1000;
            client.Fail(kMethods[method], code, in.text());
        }
    }
    kvlive::FaceBookSessionViewController session(kvlive::KVLiveViewController::sharedSingleton());
    session.SetClient(&client);
    kvlive::SocialNetworkJob job;
    job.searchFriends = flags & 1;
    job.setStatus = flags & 2;
    job.login = flags & 4;
    job.logout = flags & 8;
    job.status = "status";
    session.Resume();
    session.StartJob(job);
    client.Pump();

    size_t statusCalls = 0;
    for (const std::string& c : client.calls)
        if (c.rfind("call facebook.users.setStatus", 0) == 0) ++statusCalls;
    // one permission answer may start one more round of up to three tries per login answer
    size_t rounds = 0;
    for (const std::string& c : client.calls)
        if (c.rfind("call facebook.users.hasAppPermission", 0) == 0) ++rounds;
    if (statusCalls > 3 * (rounds ? rounds : 1)) std::abort();
    if (session.Friends().size() > friendEntries) std::abort();
    session.SetClient(nullptr);
    return 0;
}
