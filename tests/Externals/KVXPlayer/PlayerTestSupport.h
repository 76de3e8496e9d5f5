// What the player client's tests share: a replaced clock, the debug print recorded, a listener
// that keeps every report, a web component made from a service address, and pumping helpers.
#pragma once

#include "Online/CIPhoneSocket.h"
#include "Online/KVXPlayerComponent.h"
#include "Online/XPlayerConfig.h"
#include "Online/XPlayerUtils.h"
#include "Externals/KVOnline/KVBaseLib/LogRecorderSupport.h"
#include "online_support/LoopbackServer.h"
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace xplayer_test {

// Every debug print line, joined.
class DebugRecord {
public:
    DebugRecord() {
        XPlayerSetDebugSink([this](const std::string& text) {
            std::lock_guard<std::mutex> guard(lock);
            all += text;
        });
    }
    ~DebugRecord() { XPlayerSetDebugSink({}); }
    std::string Text() {
        std::lock_guard<std::mutex> guard(lock);
        return all;
    }
    bool Has(const std::string& piece) { return Text().find(piece) != std::string::npos; }
    void Clear() {
        std::lock_guard<std::mutex> guard(lock);
        all.clear();
    }

private:
    std::mutex lock;
    std::string all;
};

struct Report {
    enum Kind { Error, Timeout, Success, Failure } kind;
    int32_t id = 0;
    int32_t code = 0;
    std::string payload;
    int32_t length = 0;
};

class RecordingListener : public KVXPlayerObserver {
public:
    void OnRequestError() override { reports.push_back({Report::Error}); }
    void OnRequestTimeout(int32_t id) override { reports.push_back({Report::Timeout, id}); }
    void OnRequestSuccess(int32_t id, const char* payload, int32_t length) override {
        reports.push_back({Report::Success, id, 0, std::string(payload, static_cast<size_t>(length)), length});
    }
    void OnRequestFailure(int32_t id, int32_t code) override { reports.push_back({Report::Failure, id, code}); }
    std::vector<Report> reports;
};

// A web component as the concrete ones are made: Initialize, then the HTTP client.
class TestComponent : public KVXPlayerWebComponent {
public:
    TestComponent() {
        Initialize();
        CreateHttpClient();
    }
    using KVXPlayerWebComponent::ReadField;
    using KVXPlayerWebComponent::ReadFieldInt;
    using KVXPlayerWebComponent::ReadFieldIs;
};

// Bytes 1..250 repeated (never a zero byte, so text logs would show them whole).
inline std::string Pattern(size_t count, int seed = 0) {
    std::string s(count, '\0');
    for (size_t i = 0; i < count; ++i) s[i] = static_cast<char>(1 + (i * 7 + seed) % 250);
    return s;
}

// Each fixture's clock starts far from the others and from zero.
inline uint64_t NextClockBase() {
    static uint64_t next = uint64_t(1) << 36;
    next += uint64_t(1) << 30;
    return next;
}

class PlayerFixture : public ::testing::Test {
protected:
    PlayerFixture() : onlineLog(&kvbaselib_test::LogRecorder::Install()) {
        KVBaseLib::Log::SetLogLevel(KVBaseLib::Log::KVONLINE_LOG_TRACE_ALL);
    }
    // Everything the online library logged, joined.
    std::string OnlineLogText() {
        std::lock_guard<std::mutex> guard(onlineLog->lock);
        std::string all;
        for (const auto& r : onlineLog->records) all += r.message + "\n";
        return all;
    }
    void TearDown() override {
        XPlayerConfigClear();
        EXPECT_TRUE(online_test::WaitUntil([] { return !CIPhoneSocket::IsLookupRunning(); }));
    }

    // The service address for the component; the script version "3".
    void UseService(const std::string& url, const std::string& version = "3") {
        XPlayerConfigClear();
        XPlayerConfigInsert("XplayerURL", url);
        XPlayerConfigInsert("XPPHPVerNo", version);
        XPlayerSetGameId(77);
    }
    // Updates until the listener has heard something (real time, generous).
    bool PumpUntilReport(KVXPlayerWebComponent& component, RecordingListener& listener) {
        return online_test::WaitUntil([&] {
            component.Update();
            return !listener.reports.empty();
        });
    }

    kvbaselib_test::LogLevelGuard levelGuard;
    kvbaselib_test::LogRecorder* onlineLog;
    platform::clock::ManualTimeSource clock{NextClockBase()};
    platform::clock::ScopedTimeSource scopedClock{&clock};
    DebugRecord debug;
};

}  // namespace xplayer_test
