// What the transport tests share: a fixture with a replaced clock and the log recorded, a name
// lookup the tests steer, and recorders of session and proxy events.
#pragma once

#include "BaseLib/KVXProxy.h"
#include "BaseLib/KVXSession.h"
#include "BaseLib/KVXSockImp.h"
#include "BaseLib/ByteBuffer.h"
#include "Externals/KVOnline/KVBaseLib/LogRecorderSupport.h"
#include "online_support/LoopbackServer.h"
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace transport_test {

// Name lookups the test steers: every name resolves to 127.0.0.1 except the failing ones, and a
// blocked resolver waits (at most 30 s) until released.
class TestResolver {
public:
    static TestResolver& Get() {
        static TestResolver resolver;
        return resolver;
    }
    static bool Resolve(const char* name, in_addr* address) {
        TestResolver& r = Get();
        std::unique_lock<std::mutex> guard(r.lock);
        r.calls.push_back(name);
        r.wake.wait_for(guard, std::chrono::seconds(30), [&r] { return !r.blocked; });
        if (r.failing.count(name)) return false;
        address->s_addr = htonl(INADDR_LOOPBACK);
        return true;
    }
    void Block() {
        std::lock_guard<std::mutex> guard(lock);
        blocked = true;
    }
    void Release() {
        {
            std::lock_guard<std::mutex> guard(lock);
            blocked = false;
        }
        wake.notify_all();
    }
    void Fail(const std::string& name) {
        std::lock_guard<std::mutex> guard(lock);
        failing.insert(name);
    }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
    void Reset() {
        std::lock_guard<std::mutex> guard(lock);
        calls.clear();
        failing.clear();
        blocked = false;
    }

private:
    std::mutex lock;
    std::condition_variable wake;
    bool blocked = false;
    std::set<std::string> failing;
    std::vector<std::string> calls;
};

// Each fixture's clock starts far beyond every earlier one, so the process-wide lookup guard
// never sees time run back between tests.
inline uint64_t NextClockBase() {
    static uint64_t next = uint64_t(1) << 40;
    next += uint64_t(1) << 32;
    return next;
}

class TransportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        recorder = &kvbaselib_test::LogRecorder::Install();
        KVBaseLib::Log::SetLogLevel(KVBaseLib::Log::KVONLINE_LOG_TRACE_ALL);
    }
    void TearDown() override {
        TestResolver::Get().Release();
        EXPECT_TRUE(online_test::WaitUntil([] { return !KVBaseLib::KVXSockPosixImp::IsLookupThreadRunning(); }));
    }

    // Installs the steered lookup for the test.
    void UseTestResolver() {
        TestResolver::Get().Reset();
        previousResolver = KVBaseLib::KVXSockPosixImp::SetResolver(&TestResolver::Resolve);
        resolverInstalled = true;
    }
    ~TransportFixture() override {
        if (resolverInstalled) KVBaseLib::KVXSockPosixImp::SetResolver(previousResolver);
    }

    // True when a message containing the text was logged (at the level, when one is given).
    bool Logged(const std::string& text, int level = -1) {
        std::lock_guard<std::mutex> guard(recorder->lock);
        for (const auto& r : recorder->records) {
            if (r.message.find(text) != std::string::npos && (level < 0 || r.level == level)) return true;
        }
        return false;
    }

    platform::clock::ManualTimeSource clock{NextClockBase()};
    platform::clock::ScopedTimeSource scopedClock{&clock};
    kvbaselib_test::LogLevelGuard levelGuard;
    kvbaselib_test::LogRecorder* recorder = nullptr;
    KVBaseLib::KVXSockPosixImp::Resolver previousResolver = nullptr;
    bool resolverInstalled = false;
};

struct RecordedEvent {
    int32_t type;
    int32_t value;
    std::string bytes;
    std::string description;
};

// Events in the order they were heard.
class RecordedEvents {
public:
    size_t Count(int32_t type) const {
        size_t n = 0;
        for (const auto& e : events) n += e.type == type ? 1 : 0;
        return n;
    }
    std::string Bytes() const {
        std::string all;
        for (const auto& e : events) all += e.bytes;
        return all;
    }

    std::vector<RecordedEvent> events;
};

// Keeps every session event it hears.
class SessionRecorder : public RecordedEvents {
public:
    void Listen(KVBaseLib::KVXSession& session) {
        for (int32_t type = 0; type <= 4; ++type) session.AddMemberListener(type, this, &SessionRecorder::On);
    }
    void On(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent& e) {
        auto& s = static_cast<KVBaseLib::KVXSessionEvent&>(e);
        RecordedEvent r{s.type, s.value, {}, {}};
        if (s.type == KVBaseLib::KVXSessionEventDataRecv::kType) {
            auto& data = static_cast<KVBaseLib::KVXSessionEventDataRecv&>(e);
            r.bytes.assign(reinterpret_cast<const char*>(data.buffer->Data()), data.buffer->Size());
        }
        events.push_back(r);
    }
};

// Session events heard on the session's own thread, read on the test's.
class LockedRecorder {
public:
    void Listen(KVBaseLib::KVXSession& session) {
        for (int32_t type = 0; type <= 4; ++type) session.AddMemberListener(type, this, &LockedRecorder::On);
    }
    void On(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e) {
        std::lock_guard<std::mutex> guard(lock);
        events.On(sender, e);
    }
    size_t Count(int32_t type) {
        std::lock_guard<std::mutex> guard(lock);
        return events.Count(type);
    }
    std::string Bytes() {
        std::lock_guard<std::mutex> guard(lock);
        return events.Bytes();
    }

private:
    std::mutex lock;
    SessionRecorder events;
};

// Keeps every proxy event it hears; data events also keep the byte after the data.
class ProxyRecorder : public RecordedEvents {
public:
    void Listen(KVBaseLib::KVXProxy& proxy) {
        for (int32_t type = 0; type <= 5; ++type) proxy.AddMemberListener(type, this, &ProxyRecorder::On);
    }
    void On(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent& e) {
        auto& p = static_cast<KVBaseLib::KVXProxyEvent&>(e);
        RecordedEvent r{p.type, p.errorCode, {}, p.GetDescription()};
        if (p.type == KVBaseLib::KVXProxyEvent::kDataReceived) {
            auto& data = static_cast<KVBaseLib::KVXProxyEventReceiveData&>(e);
            r.bytes.assign(reinterpret_cast<const char*>(data.GetData()), data.GetDataLength());
            terminators.push_back(data.GetData()[data.GetDataLength()]);
        }
        events.push_back(r);
    }
    std::vector<uint8_t> terminators;
};

// Calls Update on the session or proxy until the condition holds (see online_test::WaitUntil).
template <class Updatable, class Condition>
bool PumpUntil(Updatable& updatable, Condition done) {
    return online_test::WaitUntil([&] {
        updatable.Update();
        return done();
    });
}

// A socket that touches no network: it connects at once and takes from each Send what its
// script allows (a number of bytes, or -1 failing with the error number); without a script entry
// it takes everything. It reports itself writable and, unless told, not readable.
class ScriptedSocket : public KVBaseLib::KVXSockImp {
public:
    int32_t CreateSocket(int32_t type) override {
        descriptor = 1 << 20;  // never a real descriptor; nothing closes it
        socketType = type;
        return 1;
    }
    int32_t ConnectByName(const char*, uint16_t) override {
        SetConnectState(kConnected);
        return 1;
    }
    int32_t CloseSocket() override {
        descriptor = -1;
        return 1;
    }
    int32_t Select(int32_t mode) override {
        if (descriptor < 0) return -1;
        return mode == kSelectWrite ? 1 : (readable ? 1 : 0);
    }
    int32_t Send(const void* data, int32_t length) override {
        int32_t allowed = length;
        if (!sendScript.empty()) {
            allowed = sendScript.front();
            sendScript.erase(sendScript.begin());
        }
        if (allowed < 0) {
            lastError = errorNumber;
            return -1;
        }
        int32_t taken = std::min(allowed, length);
        sendCalls.emplace_back(static_cast<const char*>(data), static_cast<size_t>(taken));
        return taken;
    }
    int32_t Recv(void*, int32_t, int32_t) override { return 0; }
    int32_t Accept(char**, uint16_t*) override { return 0; }
    int32_t Bind(const char*, uint16_t) override { return 0; }
    int32_t SendTo(const void*, int32_t, const char*, uint16_t) override { return 0; }
    int32_t RecvFrom(void*, int32_t, char**, uint16_t*) override { return 0; }
    int32_t Listen(int32_t) override { return 1; }
    int32_t GetLastError() override { return lastError; }

    std::vector<int32_t> sendScript;
    int32_t errorNumber = 0;
    int32_t lastError = 0;
    bool readable = false;
    std::vector<std::string> sendCalls;
};

// A ByteBuffer that counts its destruction.
class CountedBuffer : public KVBaseLib::ByteBuffer {
public:
    explicit CountedBuffer(int* destroyed, const std::string& bytes = "data") : destroyed(destroyed) {
        Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    ~CountedBuffer() override { ++*destroyed; }

private:
    int* destroyed;
};

// A new buffer holding the bytes (for Enqueue, which takes it).
inline KVBaseLib::ByteBuffer* NewBuffer(const std::string& bytes) {
    auto* b = new KVBaseLib::ByteBuffer();
    b->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return b;
}

// Bytes 0..250 repeated (never a zero byte, so text logs see it whole), count long.
inline std::string Pattern(size_t count, int seed = 0) {
    std::string s(count, '\0');
    for (size_t i = 0; i < count; ++i) s[i] = static_cast<char>(1 + (i * 7 + seed) % 250);
    return s;
}

}  // namespace transport_test
