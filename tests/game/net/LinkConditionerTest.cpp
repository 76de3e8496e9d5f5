#include "net/CNetLinkConditioner.h"
#include "net/CNetSocket.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace link_conditioner_test {

using namespace nettest;

namespace {

struct Arrival {
    uint32_t number;
    int64_t afterMs; // since the frame was handed over
};

class LinkConditionerTest : public ::testing::Test {
protected:
    void TearDown() override { CNetLinkConditioner::GetInstance().Configure(NetLinkSettings()); }

    // Hands `count` numbered frames to the conditioner at once, then flushes and
    // receives on a real loopback socket until nothing is held and the line is quiet.
    std::vector<Arrival> Run(const NetLinkSettings& settings, uint32_t count) {
        CNetLinkConditioner& conditioner = CNetLinkConditioner::GetInstance();
        conditioner.Configure(settings);
        CNetSocket sender;
        EXPECT_EQ(sender.OpenUdp(0, 0), 0);
        RawUdpPeer receiver;
        std::vector<Arrival> out;
        std::vector<uint64_t> sentAt(count, 0);
        std::vector<uint8_t> bytes;
        auto drain = [&](int timeoutMs) {
            conditioner.Flush(sender);
            while (receiver.Receive(bytes, timeoutMs)) {
                uint32_t number = 0;
                if (bytes.size() == sizeof(number)) std::memcpy(&number, bytes.data(), sizeof(number));
                if (number < count) out.push_back({number, int64_t(CNetLinkConditioner::NowMs() - sentAt[number])});
            }
        };
        // Paced, so that the receiving socket's buffer never overflows.
        for (uint32_t i = 0; i < count; ++i) {
            sentAt[i] = CNetLinkConditioner::NowMs();
            EXPECT_EQ(conditioner.SendUdp(sender, Loopback(), receiver.Port(), &i, sizeof(i)), int(sizeof(i)));
            if (i % 8 == 7) drain(1);
        }
        uint64_t quietSince = CNetLinkConditioner::NowMs();
        while (CNetLinkConditioner::NowMs() - quietSince < 300) {
            drain(1);
            if (conditioner.GetHeldCount() > 0 || sender.GetQueuedCount() > 0) quietSince = CNetLinkConditioner::NowMs();
        }
        return out;
    }
};

TEST_F(LinkConditionerTest, LosesDuplicatesReordersAndDelaysAsConfigured) {
    NetLinkSettings s;
    s.loss = 0.10;
    s.duplicate = 0.05;
    s.reorder = 0.05;
    s.delayMs = 40;
    s.jitterMs = 20;
    s.seed = 7;
    constexpr uint32_t kCount = 400;
    const std::vector<Arrival> arrivals = Run(s, kCount);

    std::set<uint32_t> distinct;
    int inversions = 0;
    uint32_t highest = 0;
    for (const Arrival& a : arrivals) {
        distinct.insert(a.number);
        EXPECT_GE(a.afterMs, 20) << "never earlier than the delay less the jitter";
        if (a.number < highest) ++inversions;
        highest = std::max(highest, a.number);
    }
    // 360 expected to survive and 18 to come twice; four standard deviations either way.
    EXPECT_NEAR(double(distinct.size()), 360.0, 25.0);
    EXPECT_NEAR(double(arrivals.size() - distinct.size()), 18.0, 17.0) << "duplicates";
    EXPECT_GT(inversions, 0) << "jitter and hold-backs reorder frames";

    // The same seed drops and doubles the same frames.
    const std::vector<Arrival> again = Run(s, kCount);
    std::multiset<uint32_t> first, second;
    for (const Arrival& a : arrivals) first.insert(a.number);
    for (const Arrival& a : again) second.insert(a.number);
    EXPECT_EQ(first, second);
}

TEST_F(LinkConditionerTest, OffItSendsAtOnceAndAClosingSocketDropsWhatIsHeld) {
    const std::vector<Arrival> plain = Run(NetLinkSettings(), 50);
    EXPECT_EQ(plain.size(), 50u);
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(plain[i].number, i) << "in order, nothing lost";

    NetLinkSettings s;
    s.delayMs = 1000;
    CNetLinkConditioner& conditioner = CNetLinkConditioner::GetInstance();
    conditioner.Configure(s);
    {
        CNetSocket sender;
        sender.OpenUdp(0, 0);
        const uint32_t n = 1;
        conditioner.SendUdp(sender, Loopback(), 9, &n, sizeof(n));
        EXPECT_EQ(conditioner.GetHeldCount(), 1u);
        conditioner.Forget(sender);
    }
    EXPECT_EQ(conditioner.GetHeldCount(), 0u);
}

} // namespace

} // namespace link_conditioner_test
