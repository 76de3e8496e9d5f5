// What the portal screen's tests share: the trusted test CA, a kept host cache, a recording page
// delegate and pumping helpers.
#pragma once

#include "BaseLib/Configuration.h"
#include "BaseLib/KVXSockImp.h"
#include "platform/clock/Clock.h"
#include "Externals/KVOnline/KVBaseLib/LogRecorderSupport.h"
#include "KVLiveManager/KVLivePort.h"
#include "KVLivePortal/KVLivePageView.h"
#include "online_support/LoopbackServer.h"
#include "online_support/PortalWebServer.h"
#include "online_support/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace portal_test {

inline online_test::TestCertificateAuthority& Authority() {
    static online_test::TestCertificateAuthority* authority = new online_test::TestCertificateAuthority();
    return *authority;
}

// The portal's print lines, kept for the checks.
class PrintRecorder {
public:
    PrintRecorder() {
        kvlive::PortSetPrintSink([this](const std::string& line) {
            std::lock_guard<std::mutex> hold(lock);
            lines.push_back(line);
        });
    }
    ~PrintRecorder() { kvlive::PortSetPrintSink(nullptr); }
    bool Has(const std::string& text) const {
        std::lock_guard<std::mutex> hold(lock);
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> hold(lock);
        return lines;
    }

private:
    mutable std::mutex lock;
    std::vector<std::string> lines;
};

// Every replaced clock of these tests starts beyond all earlier ones: the online base's lookup
// guard remembers the last lookup's time across tests.
inline uint64_t NextClockBase() {
    static uint64_t next = uint64_t(1) << 41;
    next += uint64_t(1) << 32;
    return next;
}

class PortalNetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // a name lookup may start (at most one starts per guard interval)
        clock.advanceMs(KVBaseLib::KVXSockPosixImp::kLookupGuardMs + 1);
        logs = &kvbaselib_test::LogRecorder::Install();
        sConfiguration.SetCAFileFullPath(Authority().CaFile().c_str());
        // One kept socket for the whole run: 127.0.0.1 is looked up once.
        static kvlive::PortalCookieJar* keeper = [] {
            auto* jar = new kvlive::PortalCookieJar();
            jar->KeepLookups(true);
            return jar;
        }();
        (void)keeper;
    }
    void TearDown() override { sConfiguration.SetCAFileFullPath(""); }

    platform::clock::ManualTimeSource clock{NextClockBase()};
    platform::clock::ScopedTimeSource scopedClock{&clock};
    PrintRecorder prints;
    kvbaselib_test::LogRecorder* logs = nullptr;
};

struct Decision {
    std::string url;
    kvlive::NavigationType type;
};

class RecordingDelegate : public kvlive::PageViewDelegate {
public:
    bool ShouldStartLoad(kvlive::PageView&, const std::string& url, kvlive::NavigationType type) override {
        decisions.push_back({url, type});
        return !refuse || !refuse(url);
    }
    void DidStartLoad(kvlive::PageView&) override { ++starts; }
    void DidFinishLoad(kvlive::PageView&) override { ++finishes; }
    void DidFailLoad(kvlive::PageView&, const std::string& error) override { failures.push_back(error); }

    std::function<bool(const std::string&)> refuse;
    std::vector<Decision> decisions;
    int starts = 0;
    int finishes = 0;
    std::vector<std::string> failures;
};

// Updates the page until it stops loading (false after 10 s of real time).
inline bool PumpPage(kvlive::PageView& page) {
    return online_test::WaitUntil(
        [&] {
            page.Update();
            return !page.IsLoading();
        },
        10000);
}

}  // namespace portal_test
