// The ping: the Internet checksum, the echo request's layout and sequence, the state machine on a
// scripted socket and the replaced clock, the thread base, and a real echo from 127.0.0.1.
#include "Online/KVXPlayerPing.h"
#include "PlayerTestSupport.h"

#include <cstring>
#include <deque>

namespace xplayer_test {
namespace {

class ScriptedPingSocket : public PingSocket {
public:
    struct Shared {
        bool opens = true;
        bool resolves = true;
        int32_t sendResult = 48;
        std::deque<std::vector<uint8_t>> replies;
        std::vector<std::vector<uint8_t>> sent;
    };
    explicit ScriptedPingSocket(Shared* shared) : shared(shared) {}
    bool Open() override { return shared->opens; }
    bool Resolve(const std::string&, std::string& dotted) override {
        dotted = "10.9.8.7";
        return shared->resolves;
    }
    int32_t SendTo(const uint8_t* data, int32_t length, const std::string&) override {
        shared->sent.emplace_back(data, data + length);
        return shared->sendResult;
    }
    int32_t Poll() override { return shared->replies.empty() ? 0 : 1; }
    int32_t Receive(uint8_t* buffer, int32_t capacity, int32_t* ttl, std::string* sender) override {
        std::vector<uint8_t> reply = shared->replies.front();
        shared->replies.pop_front();
        size_t count = std::min(reply.size(), static_cast<size_t>(capacity));
        std::memcpy(buffer, reply.data(), count);
        *ttl = 64;
        *sender = "10.9.8.7";
        return static_cast<int32_t>(count);
    }
    uint16_t ReplyIdentifier(uint16_t sent) const override { return sent; }
    Shared* shared;
};

// The echo reply to the request, with another identifier when asked.
std::vector<uint8_t> EchoOf(const std::vector<uint8_t>& request, uint16_t identifier = KVXPlayerPing::kIdentifier) {
    std::vector<uint8_t> reply = request;
    reply[0] = 0;
    std::memcpy(reply.data() + 4, &identifier, 2);
    return reply;
}

uint16_t Native16(const std::vector<uint8_t>& bytes, size_t at) {
    uint16_t value;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

class PingTest : public PlayerFixture {
protected:
    std::unique_ptr<KVXPlayerPing> MakePing() {
        return std::make_unique<KVXPlayerPing>("lobby.example", 0, std::make_unique<ScriptedPingSocket>(&shared));
    }
    ScriptedPingSocket::Shared shared;
};

TEST(PingChecksum, KnownVectorAndVerification) {
    // The example of RFC 1071: the one's complement sum 0xddf2, checksum 0x220d on the wire.
    const uint8_t bytes[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    uint16_t checksum = XPlayerInternetChecksum(bytes, sizeof bytes);
    uint8_t stored[2];
    std::memcpy(stored, &checksum, 2);
    EXPECT_EQ(stored[0], 0x22);
    EXPECT_EQ(stored[1], 0x0d);
    // An odd length counts the last byte as the high half of a word on the wire.
    const uint8_t odd[] = {0x01};
    checksum = XPlayerInternetChecksum(odd, 1);
    std::memcpy(stored, &checksum, 2);
    EXPECT_EQ(stored[0], 0xfe);
    EXPECT_EQ(stored[1], 0xff);
}

TEST_F(PingTest, RequestLayoutAndSequence) {
    auto ping = MakePing();
    ASSERT_EQ(ping->Init(), 0);
    EXPECT_EQ(ping->GetState(), KVXPlayerPing::kResolving);
    uint16_t expected = KVXPlayerPing::PeekNextSequence();
    ping->Advance();
    ASSERT_EQ(shared.sent.size(), 1u);
    const std::vector<uint8_t>& request = shared.sent[0];
    ASSERT_EQ(request.size(), 48u);
    EXPECT_EQ(ping->GetTargetAddress(), "10.9.8.7");
    EXPECT_EQ(request[0], 8);
    EXPECT_EQ(request[1], 0);
    EXPECT_EQ(Native16(request, 4), 123);
    EXPECT_EQ(Native16(request, 6), expected);
    for (int i = 8; i < 12; ++i) EXPECT_EQ(request[i], 0);
    uint32_t sendTime;
    std::memcpy(&sendTime, request.data() + 12, 4);
    EXPECT_EQ(sendTime, XPlayerGetTime());
    for (int i = 0; i < 32; ++i) EXPECT_EQ(request[16 + i], 0x20 + i);
    // The checksum makes the whole request sum to zero.
    EXPECT_EQ(XPlayerInternetChecksum(request.data(), request.size()), 0);

    // The next request carries the next number.
    clock.advanceMs(5000);
    ping->Advance();
    ping->Advance();
    ASSERT_EQ(shared.sent.size(), 2u);
    EXPECT_EQ(Native16(shared.sent[1], 6), static_cast<uint16_t>(expected + 1));
}

TEST_F(PingTest, ForeignIdentifierIsIgnoredUntilTheTimeLimit) {
    auto ping = MakePing();
    ASSERT_EQ(ping->Init(), 0);
    ping->Advance();
    shared.replies.push_back(EchoOf(shared.sent[0], 124));
    ping->Advance();
    EXPECT_TRUE(debug.Has("recv icmp packet from 10.9.8.7 type=0 code=0\n"));
    EXPECT_EQ(ping->GetState(), KVXPlayerPing::kWaiting);
    clock.advanceMs(4999);
    ping->Advance();
    EXPECT_EQ(ping->GetResult(), 0);
    EXPECT_EQ(ping->GetState(), KVXPlayerPing::kWaiting);
    clock.advanceMs(1);
    ping->Advance();
    EXPECT_EQ(ping->GetResult(), -2);
    EXPECT_TRUE(debug.Has("TimeOut\n"));
    // The next step sends again at once.
    EXPECT_EQ(ping->GetState(), KVXPlayerPing::kSending);
    ping->Advance();
    EXPECT_EQ(shared.sent.size(), 2u);
}

TEST_F(PingTest, RepliesGiveTheDelay) {
    struct Case {
        uint32_t delay;
        int32_t result;
        const char* log;
    };
    for (Case c : {Case{0, 0, "bytes=32 seq:"}, Case{37, 37, "TTL=64 time=37ms\n"}}) {
        SCOPED_TRACE(c.delay);
        shared.sent.clear();
        auto ping = MakePing();
        ASSERT_EQ(ping->Init(), 0);
        ping->Advance();
        clock.advanceMs(c.delay);
        shared.replies.push_back(EchoOf(shared.sent[0]));
        ping->Advance();
        EXPECT_EQ(ping->GetResult(), c.result);
        EXPECT_TRUE(debug.Has(c.log));
        if (c.delay == 0) EXPECT_TRUE(debug.Has("time<1ms\n"));
        EXPECT_EQ(ping->GetState(), KVXPlayerPing::kPausing);
        clock.advanceMs(4999);
        ping->Advance();
        EXPECT_EQ(ping->GetState(), KVXPlayerPing::kPausing);
        clock.advanceMs(1);
        ping->Advance();
        EXPECT_EQ(ping->GetState(), KVXPlayerPing::kSending);
        debug.Clear();
    }
}

TEST_F(PingTest, ErrorsAndShortReplies) {
    auto ping = MakePing();
    ASSERT_EQ(ping->Init(), 0);
    // An echo cut short of the fields the check reads is ignored.
    ping->Advance();
    shared.replies.push_back(std::vector<uint8_t>(shared.sent[0].begin(), shared.sent[0].begin() + 10));
    ping->Advance();
    EXPECT_EQ(ping->GetState(), KVXPlayerPing::kWaiting);
    EXPECT_EQ(ping->GetResult(), 0);
    // A failed send: -1 and the pause.
    shared.sendResult = -1;
    clock.advanceMs(5000);
    ping->Advance();
    ping->Advance();
    EXPECT_EQ(ping->GetResult(), -1);
    EXPECT_EQ(ping->GetState(), KVXPlayerPing::kPausing);

    // A host that does not resolve stays resolving.
    shared.resolves = false;
    auto unresolved = MakePing();
    ASSERT_EQ(unresolved->Init(), 0);
    unresolved->Advance();
    unresolved->Advance();
    EXPECT_EQ(unresolved->GetState(), KVXPlayerPing::kResolving);
}

TEST_F(PingTest, StartAndStop) {
    // Never started: Stop does nothing and Cleanup does not run.
    auto ping = MakePing();
    EXPECT_EQ(ping->Stop(), 0);
    EXPECT_EQ(ping->GetState(), KVXPlayerPing::kIdle);
    EXPECT_EQ(ping->GetResult(), -1);
    // A socket that does not open refuses the start; the result stays -1.
    shared.opens = false;
    auto closed = MakePing();
    EXPECT_EQ(closed->Start(), -1);
    EXPECT_EQ(closed->GetResult(), -1);
    EXPECT_TRUE(closed->IsStopped());
    // No host or a negative port is refused as well.
    shared.opens = true;
    KVXPlayerPing noHost(nullptr, 0, std::make_unique<ScriptedPingSocket>(&shared));
    EXPECT_EQ(noHost.Start(), -1);
    KVXPlayerPing badPort("h", -1, std::make_unique<ScriptedPingSocket>(&shared));
    EXPECT_EQ(badPort.Start(), -1);
}

TEST_F(PingTest, RealEchoFromTheLoopback) {
    KVXPlayerPing ping("127.0.0.1", 0);
    bool opens = MakeSystemPingSocket()->Open();
    if (!opens) {
        EXPECT_EQ(ping.Start(), -1);
        EXPECT_EQ(ping.GetResult(), -1);
        return;
    }
    ASSERT_EQ(ping.Start(), 0);
    EXPECT_TRUE(online_test::WaitUntil([&] { return debug.Has("Reply from: 127.0.0.1"); }, 10000));
    EXPECT_GE(ping.GetResult(), 0);
    EXPECT_EQ(ping.Stop(), 0);
    EXPECT_EQ(ping.GetState(), KVXPlayerPing::kIdle);
}

}  // namespace
}  // namespace xplayer_test
