// The form sender's answers and the local sink that keeps every request on this machine.
#include "TrackingTestSupport.h"

#include "services/tracking/EventTrackingObject.h"

#include "platform/device/Documents.h"

#include <gtest/gtest.h>

#include <sstream>

// Everything below stays inside this file when unity builds join test files.
namespace tracking_senders_test {

using namespace tracking_support;

// success starts at -1, which no reply reports, so a callback that never ran differs from a
// reported 0 or 1.
struct Outcome {
    int calls = 0;
    int success = -1;
};

// The sender hands back the pointer given to SetCallback, so the Outcome must live as long as a
// callback can still come.
void record(int success, void* caller) {
    auto* o = static_cast<Outcome*>(caller);
    ++o->calls;
    o->success = success;
}

TEST(EventTrackingObject, ReportsTheRepliesOutcome) {
    struct Case {
        const char* name;
        std::optional<std::string> reply;
        int success;
    };
    // The error codes count only as the whole reply: "501" fails but "5011" succeeds, and so does
    // an empty answer. The last case has no answer at all, which is a failure.
    const std::vector<Case> cases = {
        {"200", std::string("200"), 1}, {"empty", std::string(""), 1},  {"501", std::string("501"), 0},
        {"500", std::string("500"), 0}, {"502", std::string("502"), 0}, {"5011", std::string("5011"), 1},
        {"failure", std::nullopt, 0},
    };
    TrackingEnvironment env;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment is shared by the cases, so old requests must go before the check for
        // exactly one.
        env.script.requests.clear();
        env.script.replies = {c.reply};
        Outcome outcome;
        kvot::EventTrackingObject sender;
        sender.SetCallback(&record, &outcome);
        // SaveEvents only starts the transfer here. The result comes from Update, and with one
        // step per transfer the first Update delivers it.
        EXPECT_EQ(sender.SaveEvents("a=1&b=2"), 0);
        EXPECT_TRUE(sender.IsSending());
        sender.Update();
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.success, c.success);
        EXPECT_FALSE(sender.IsSending());
        ASSERT_EQ(env.script.requests.size(), 1u);
        EXPECT_EQ(env.script.requests[0].url, "http://tracking.quorvex.invalid/");
        EXPECT_EQ(env.script.requests[0].body, "a=1&b=2");
        EXPECT_EQ(env.script.requests[0].contentType, "application/x-www-form-urlencoded");
    }
}

TEST(EventTrackingObject, DestructionDuringATransferCancelsWithoutCallback) {
    TrackingEnvironment env;
    // The transfer needs five steps and gets one Update, so it is still running when the sender is
    // destroyed at the end of the block.
    env.script.stepsPerTransfer = 5;
    Outcome outcome;
    {
        kvot::EventTrackingObject sender;
        sender.SetCallback(&record, &outcome);
        sender.SaveEvents("x");
        sender.Update();
    }
    EXPECT_EQ(outcome.calls, 0);
    EXPECT_EQ(env.script.cancels, 1);
}

TEST(EventTrackingObject, NoConnectionReportsFailure) {
    TrackingEnvironment env;
    env.script.noTransport = true;
    Outcome outcome;
    kvot::EventTrackingObject sender;
    sender.SetCallback(&record, &outcome);
    sender.SaveEvents("x");
    // No Update was called: without a transport, SaveEvents runs the callback itself before it
    // returns, so the caller's state must be ready by then.
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.success, 0);
}

TEST(LocalTrackingSink, HighestPackageIdOfItsLines) {
    struct Case {
        const char* text;
        long held;
        long expected;
    };
    // The held number is a lower bound: a line with 4 gives 4 when 1 is held, but 9 when 9 is
    // held. Negative, partly numeric and overflowing ids are passed over, and so is an id whose
    // closing quote is cut off, while a line cut after that quote still counts.
    const std::vector<Case> cases = {
        {"", 0, 0},
        {"{\"pkg_id\":\"12\",\"events\":[]}\n{\"pkg_id\":\"9\"}\n", 0, 12},
        {"{\"udid\":\"x\"}\n{\"pkg_id\":\"-3\"}\n{\"pkg_id\":\"7x\"}\n", 2, 2},
        {"{\"pkg_id\":\"99999999999999999999999\"}\n", 5, 5},
        {"{\"pkg_id\":\"4\"", 1, 4},
        {"{\"pkg_id\":\"4", 1, 1},
        {"{\"pkg_id\":\"4\"", 9, 9},
    };
    for (const Case& c : cases) EXPECT_EQ(kvot::HighestPackageIdInSinkText(c.text, c.held), c.expected) << c.text;
}

TEST(LocalTrackingSink, AFullCycleStaysInTheSinkFile) {
    // With false no scripted factory is installed, so requests take the default way into the sink
    // file under the temporary documents folder.
    TrackingEnvironment env(false);
    const std::string id = platform::device::installIdentifier();
    ASSERT_EQ(id.size(), 40u);
    {
        auto m = env.makeManager();
        // These three events travel together as package 1; the priority event below is uploaded
        // before them as package 0.
        for (int i = 0; i < 3; ++i) m->AddEvent(100, 0, i, 2, 3);
        m->AddEvent(104, 1);
        m->Update(4000);
        TrackingEnvironment::runUntilIdle(*m);
        EXPECT_TRUE(m->GetNormalPackages().empty());
        EXPECT_TRUE(m->GetPriorityPackages().empty());
        // A later cycle is numbered after what the sink holds.
        m->AddEvent(104, 0);
        m->Update(400000);
        TrackingEnvironment::runUntilIdle(*m);
        EXPECT_TRUE(m->GetNormalPackages().empty());
    }
    std::istringstream lines(qxtest::readFileBytes(env.documents(kvot::kSinkFileName)));
    std::vector<std::string> bodies;
    for (std::string line; std::getline(lines, line);) bodies.push_back(line);
    // Priority upload, query, upload of 1, query, then query, upload of 2, query.
    ASSERT_EQ(bodies.size(), 7u);
    for (const std::string& body : bodies) {
        EXPECT_NE(body.find("\"udid\":\"" + id + "\""), std::string::npos) << body;
        EXPECT_NE(body.find("\"mac\":\"\""), std::string::npos) << body;
        // Uploads carry event texts, which contain tabs, and queries carry neither tabs nor an
        // events field. The two tests must therefore agree for every line.
        EXPECT_EQ(body.find('\t') == std::string::npos, body.find("events") == std::string::npos) << body;
    }
    // rfind with position 0 can only match at the start, so this checks the beginning of the line.
    EXPECT_EQ(bodies[0].rfind("{\"pkg_id\":\"0\",", 0), 0u);
    EXPECT_EQ(bodies[2].rfind("{\"pkg_id\":\"1\",", 0), 0u);
    EXPECT_NE(bodies[2].find("\"type\" : 100"), std::string::npos);
    // The first cycle left 1 as the highest id in the sink, so the later event is uploaded as 2.
    EXPECT_EQ(bodies[5].rfind("{\"pkg_id\":\"2\",", 0), 0u);
}

} // namespace tracking_senders_test
