// Packaging and the upload protocol of the tracking manager, against a scripted transport.
#include "TrackingTestSupport.h"

#include "platform/device/Documents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

// Everything below stays inside this file when unity builds join test files.
namespace tracking_manager_test {

using namespace tracking_support;
using kvot::TrackingManager;

// Runs frames until the manager waits for the given state or limit frames have passed.
void runUntilState(TrackingManager& m, int32_t state, int limit = 20) {
    for (int i = 0; i < limit && TrackingManager::s_state != state; ++i) m.Update(16);
}

class TrackingManagerTest : public ::testing::Test {
protected:
    TrackingEnvironment env;
};

TEST_F(TrackingManagerTest, FirstRunPackagesStayUnnumberedUntilTheServerAnswers) {
    auto m = env.makeManager();
    EXPECT_EQ(kvot::s_lastAssignedPackageId, -1);
    m->AddEvent(104, 0);
    m->AddToNormalPackages(eventOfLength(4990));
    m->Update(0);
    EXPECT_EQ(ids(m->GetNormalPackages()), (std::vector<int32_t>{-1, -1}));
    env.script.replies = {std::string("200|7")};
    m->Update(4000); // countdown runs out: state 1
    runUntilState(*m, kvot::TS_WAIT_PACKAGE);
    EXPECT_EQ(ids(m->GetNormalPackages()), (std::vector<int32_t>{8, 9}));
    ASSERT_EQ(env.script.requests.size(), 2u);
    EXPECT_EQ(env.script.requests[0].url, "http://tracking.quorvex.invalid/get_last_sent_package_id.php");
    EXPECT_EQ(env.script.requests[0].body, std::string("{\"udid\":\"") + m->GetUdid() +
                                               "\",\"qznd\":\"2186\",\"mac\":\"\",\"proto_ver\":\"1\"}");
    EXPECT_EQ(env.script.requests[0].contentType, "application/json");
    EXPECT_EQ(env.script.requests[1].url, "http://tracking.quorvex.invalid");
    EXPECT_NE(env.script.requests[1].body.find("{\"pkg_id\":\"8\",\"qznd\":\"2186\",\"udid\":\""), std::string::npos);
}

TEST_F(TrackingManagerTest, LastIdReplyDropsConfirmedPackagesAndNumbersTheRest) {
    auto m = env.makeManager();
    kvot::s_lastAssignedPackageId = 54;
    for (int i = 0; i < 4; ++i) m->AddToNormalPackages(eventOfLength(3000));
    kvot::s_lastAssignedPackageId = -1;
    m->AddToNormalPackages(eventOfLength(3000));
    kvot::s_lastAssignedPackageId = 58;
    ASSERT_EQ(ids(m->GetNormalPackages()), (std::vector<int32_t>{55, 56, 57, 58, -1}));

    env.script.replies = {std::string("200|57")};
    m->Update(4000);
    runUntilState(*m, kvot::TS_WAIT_PACKAGE);
    EXPECT_EQ(kvot::s_lastAcknowledgedPackageId, 57);
    EXPECT_EQ(ids(m->GetNormalPackages()), (std::vector<int32_t>{58, 59}));
    ASSERT_EQ(env.script.requests.size(), 2u);
    EXPECT_EQ(env.script.requests[1].body.rfind("{\"pkg_id\":\"58\",", 0), 0u);
    EXPECT_TRUE(m->GetNormalPackages()[0]->m_sealed);
}

TEST_F(TrackingManagerTest, ReplyWithoutBarChangesNothingAndTheUploadProceeds) {
    auto m = env.makeManager();
    kvot::s_lastAssignedPackageId = 3;
    m->AddToNormalPackages("{}");
    env.script.replies = {std::string("200 OK")};
    m->Update(4000);
    runUntilState(*m, kvot::TS_WAIT_PACKAGE);
    EXPECT_EQ(ids(m->GetNormalPackages()), (std::vector<int32_t>{4}));
    EXPECT_EQ(kvot::s_lastAcknowledgedPackageId, -1);
    EXPECT_EQ(env.script.requests.size(), 2u);
}

TEST_F(TrackingManagerTest, PackagesHoldAtMost99EventsAndStayUnder5000Characters) {
    struct Case {
        const char* name;
        std::vector<std::size_t> lengths;
        std::vector<int32_t> counts;
    };
    const std::vector<Case> cases = {
        {"99 events join", std::vector<std::size_t>(99, 10), {99}},
        {"the 100th starts a package", std::vector<std::size_t>(100, 10), {99, 1}},
        {"just under the limit", {2500, 2499}, {2}},
        {"reaching the limit", {2500, 2500}, {1, 1}},
        {"a long event alone", {6000, 10}, {1, 1}},
        {"first fit", {4000, 2000, 900}, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(env.dir.file("documents"));
        auto m = env.makeManager();
        for (std::size_t n : c.lengths) m->AddToNormalPackages(eventOfLength(n));
        std::vector<int32_t> counts;
        for (const kvot::EventPackage* p : m->GetNormalPackages()) {
            counts.push_back(p->m_eventCount);
            EXPECT_EQ(p->m_length, static_cast<int32_t>(p->m_text.size()));
        }
        EXPECT_EQ(counts, c.counts);
    }
}

TEST_F(TrackingManagerTest, TokenAndTimeStampAreFilledAndEventsNumberedInArrivalOrder) {
    auto m = env.makeManager();
    for (int i = 0; i < 3; ++i) m->AddToNormalPackages("{\"n\":\"INSERT_EVENT_NR/INSERT_EVENT_NR\",\"token\":\"INSERT_TOKEN_HERE\",\"ts\":\"INSERT_TS_HERE\"}");
    ASSERT_EQ(m->GetNormalPackages().size(), 1u);
    const std::string& text = m->GetNormalPackages()[0]->m_text;
    const std::regex form(R"(\{"n":"0/0","token":"\d+\.\d{6}","ts":"\d+"\},\{"n":"1/1",.*\},\{"n":"2/2",.*\})");
    EXPECT_TRUE(std::regex_match(text, form)) << text;
}

TEST_F(TrackingManagerTest, PriorityEventsUploadFirstWithoutTheQuery) {
    auto m = env.makeManager();
    m->AddToNormalPackages("{\"n\":1}");
    m->AddEvent(104, 1);
    m->Update(0);
    ASSERT_EQ(ids(m->GetPriorityPackages()), (std::vector<int32_t>{0}));
    EXPECT_EQ(m->GetCountdownMs(), 300000); // the upload started at once
    EXPECT_EQ(TrackingManager::s_state, kvot::TS_SEND_PACKAGE);
    env.script.replies = {std::string("200"), std::string("200|-1")};
    runUntilState(*m, kvot::TS_WAIT_PACKAGE);
    runUntilState(*m, kvot::TS_QUERY_LAST_ID);
    EXPECT_TRUE(m->GetPriorityPackages().empty());
    ASSERT_GE(env.script.requests.size(), 1u);
    EXPECT_EQ(env.script.requests[0].body.rfind("{\"pkg_id\":\"0\",", 0), 0u);
}

TEST_F(TrackingManagerTest, ThreeFailedUploadsHandleTheServerCode) {
    struct Case {
        const char* reply;
        bool priority;
        std::size_t normalLeft, priorityLeft;
        const char* printed;
    };
    const std::vector<Case> cases = {
        {"409 Conflict", false, 0, 0, ""},
        {"409", true, 1, 0, ""},
        {"416 bad", false, 1, 0, "\n [KVOT]  416 \u2013 Save failed \u2013 Mac address is invalid \n"},
        {"410", false, 1, 0, "Check KVXPlayer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        std::filesystem::remove_all(env.dir.file("documents"));
        auto m = env.makeManager();
        kvot::s_lastAssignedPackageId = 10;
        if (c.priority) m->AddToPriorityPackages("{\"p\":1}");
        m->AddToNormalPackages("{\"n\":1}");
        env.script.requests.clear();
        env.script.replies.clear();
        for (int i = 0; i < 3; ++i) {
            if (i > 0 || !c.priority) env.script.replies.push_back(std::string("200|0"));
            env.script.replies.push_back(std::string(c.reply));
        }
        testing::internal::CaptureStdout();
        m->Update(4000);
        runUntilState(*m, kvot::TS_IDLE, 40);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(TrackingManager::s_state, kvot::TS_IDLE);
        EXPECT_EQ(TrackingManager::s_failureCount, 0);
        EXPECT_EQ(m->GetNormalPackages().size(), c.normalLeft);
        EXPECT_EQ(m->GetPriorityPackages().size(), c.priorityLeft);
        EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        EXPECT_FALSE(m->IsSendingPriority());
        EXPECT_TRUE(env.script.replies.empty());
        // Saved at the end: the queue files hold what is left.
        EXPECT_TRUE(std::filesystem::exists(env.documents("tracking_data2.dat")));
    }
}

TEST_F(TrackingManagerTest, FailedQueriesGiveUpAfterThreeAndWaitAFullPeriod) {
    auto m = env.makeManager();
    m->AddToNormalPackages("{}");
    env.script.replies = {std::nullopt, std::nullopt, std::nullopt};
    m->Update(4000);
    runUntilState(*m, kvot::TS_IDLE, 40);
    EXPECT_EQ(env.script.requests.size(), 3u);
    EXPECT_EQ(m->GetNormalPackages().size(), 1u);
    EXPECT_EQ(m->GetCountdownMs(), 300000);
    m->Update(1000);
    EXPECT_EQ(env.script.requests.size(), 3u);
}

TEST_F(TrackingManagerTest, SenderWithoutTransportReportsFailure) {
    env.script.noTransport = true;
    auto m = env.makeManager();
    m->AddToNormalPackages("{}");
    m->Update(4000);
    runUntilState(*m, kvot::TS_IDLE, 40);
    EXPECT_EQ(TrackingManager::s_state, kvot::TS_IDLE);
    EXPECT_TRUE(env.script.requests.empty());
    EXPECT_EQ(m->GetNormalPackages().size(), 1u);
}

TEST_F(TrackingManagerTest, EventsReportedDuringAnUploadWaitForTheIdleState) {
    auto m = env.makeManager();
    m->AddToNormalPackages("{\"first\":1}");
    env.script.stepsPerTransfer = 3;
    env.script.replies = {std::string("200|-1"), std::string("200"), std::string("200|0")};
    m->Update(4000);
    m->Update(16);
    ASSERT_EQ(TrackingManager::s_state, kvot::TS_WAIT_LAST_ID);
    m->AddEvent(104, 0);
    m->AddEvent(100, 0, 1, 2, 3);
    EXPECT_EQ(m->GetCollectedCount(), 2u);
    runUntilState(*m, kvot::TS_IDLE, 60);
    EXPECT_EQ(TrackingManager::s_state, kvot::TS_IDLE);
    EXPECT_EQ(m->GetCollectedCount(), 2u);
    EXPECT_TRUE(m->GetNormalPackages().empty());
    m->Update(16);
    EXPECT_EQ(m->GetCollectedCount(), 0u);
    ASSERT_EQ(m->GetNormalPackages().size(), 1u);
    EXPECT_EQ(m->GetNormalPackages()[0]->m_eventCount, 2);
    EXPECT_EQ(m->GetNormalPackages()[0]->m_id, 1);
}

TEST_F(TrackingManagerTest, QuietFramesDoNothing) {
    auto m = env.makeManager();
    m->Update(1000);
    m->Update(1000);
    EXPECT_EQ(m->GetCountdownMs(), 1000);
    EXPECT_EQ(TrackingManager::s_state, kvot::TS_IDLE);
    m->Update(5000);
    EXPECT_EQ(TrackingManager::s_state, kvot::TS_IDLE);
    EXPECT_TRUE(env.script.requests.empty());
    EXPECT_FALSE(std::filesystem::exists(env.documents("tracking_data2.dat")));
}

TEST_F(TrackingManagerTest, UnreachableNetworkSavesAndWaitsAPeriod) {
    kvot::SetReachabilityCheck([] { return false; });
    auto m = env.makeManager();
    m->AddToNormalPackages("{}");
    m->Update(4000);
    EXPECT_EQ(TrackingManager::s_state, kvot::TS_IDLE);
    EXPECT_EQ(m->GetCountdownMs(), 300000);
    EXPECT_TRUE(std::filesystem::exists(env.documents("tracking_data2.dat")));
    EXPECT_TRUE(env.script.requests.empty());
}

TEST_F(TrackingManagerTest, BatchedEventsAreQueuedAtTheirBatchSize) {
    auto m = env.makeManager();
    for (int i = 0; i < 2; ++i) m->AddEvent(102, 0, 7);
    m->AddEvent(102, 0, 8);
    m->Update(0);
    EXPECT_TRUE(m->GetNormalPackages().empty());
    ASSERT_EQ(m->GetBatches().size(), 2u);
    m->AddEvent(102, 0, 7);
    m->Update(0);
    ASSERT_EQ(m->GetNormalPackages().size(), 1u);
    EXPECT_NE(m->GetNormalPackages()[0]->m_text.find("\"count\" : 3,"), std::string::npos);
    EXPECT_EQ(m->GetBatches().size(), 1u);
}

TEST_F(TrackingManagerTest, TrackingOffCollectsAndWritesNothing) {
    platform::device::setTrackingEnabled(false);
    {
        auto m = env.makeManager();
        m->AddEvent(104, 1);
        m->AddEvent(100, 0, 1);
        for (int i = 0; i < 10; ++i) m->Update(100000);
        m->Save();
        EXPECT_EQ(m->GetCollectedCount(), 0u);
        EXPECT_TRUE(m->GetTemplates().empty());
        EXPECT_STREQ(m->GetUdid(), "");
    }
    EXPECT_FALSE(std::filesystem::exists(env.dir.file("documents")));
    EXPECT_TRUE(env.script.requests.empty());
}

} // namespace tracking_manager_test
