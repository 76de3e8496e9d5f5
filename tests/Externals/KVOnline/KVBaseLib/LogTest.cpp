// The online log: the level filter, the cut at 1022 characters, the sender text, the one
// listener, and the usage text printed when nobody listens.
#include "BaseLib/Log.h"

#include "Externals/KVOnline/KVBaseLib/LogRecorderSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace log_test {

using namespace KVBaseLib;
using kvbaselib_test::LogRecorder;
using LevelGuard = kvbaselib_test::LogLevelGuard;

// A row passes when the level in force is right and the message arrives only if its level is not
// above it. Row {4, 4, 5} sets 4, so a level 5 message is filtered. The values 6, -1 and INT32_MIN
// lie outside 0 to 5 and are refused.
TEST(OnlineLog, LevelTable) {
    LogRecorder& recorder = LogRecorder::Install();
    LevelGuard guard;
    struct Case {
        int set;
        int expectedLevel;  // after SetLogLevel from 3
        int messageLevel;
        bool delivered;
    };
    const Case cases[] = {
        {6, 3, 3, true},   {-1, 3, 4, false}, {0, 0, 1, false}, {1, 1, 1, true}, {3, 3, 5, false},
        {5, 5, 5, true},   {4, 4, 4, true},   {4, 4, 5, false}, {INT32_MIN, 3, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.set << ", message level " << c.messageLevel);
        // Starting from 3 makes a refused value visible: after SetLogLevel(-1) the level reads 3,
        // not whatever the previous row left.
        Log::SetLogLevel(3);
        Log::SetLogLevel(c.set);
        EXPECT_EQ(Log::GetLogLevel(), c.expectedLevel);
        KV_LOG(c.messageLevel, "value %d", 7);
        std::vector<kvbaselib_test::LogRecord> got = recorder.Take();
        // This has to be an ASSERT, because got[0] is read below and would be out of range if the
        // message had been lost.
        ASSERT_EQ(got.size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            EXPECT_EQ(got[0].message, "value 7");
            EXPECT_EQ(got[0].level, c.messageLevel);
        }
    }
}

TEST(OnlineLog, SenderNamesFunctionAndLineAndLongMessagesAreCut) {
    LogRecorder& recorder = LogRecorder::Install();
    LevelGuard guard;
    Log::SetLogLevel(Log::KVONLINE_LOG_TRACE_ALL);
    std::string big(2000, 'x');
    // The repeating alphabet shows where the text was cut. The last character kept, at index 1021,
    // is 'h' (1021 % 26 = 7); a run of equal letters would hide a cut that dropped the start.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    Log::WriteFormat("file.cpp", "Fetch", 77, 1, "%s", big.c_str());
    Log::WriteLine("file.cpp", "SendHttpData", 1234, 5, big.c_str());
    // Write takes a finished sender text, while the two calls above build theirs from function
    // name and line number; the file name does not appear in it.
    Log::Write("Raw[LINE:0]", 4, "plain");
    std::vector<kvbaselib_test::LogRecord> got = recorder.Take();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].sender, "Fetch[LINE:77]");
    EXPECT_EQ(got[0].message, big.substr(0, 1022));
    EXPECT_EQ(got[1].sender, "SendHttpData[LINE:1234]");
    EXPECT_EQ(got[1].message, big.substr(0, 1022));
    EXPECT_EQ(got[2].sender, "Raw[LINE:0]");
    EXPECT_EQ(got[2].message, "plain");
    EXPECT_EQ(got[2].level, 4);
}

// Aborting ends the test process if this listener is ever called, so a wrongly accepted
// registration cannot go unnoticed.
void OtherListener(EventDispatcher&, KVXEvent&) { std::abort(); }

TEST(OnlineLog, SecondListenerLeavesTheFirst) {
    LogRecorder& recorder = LogRecorder::Install();
    LevelGuard guard;
    Log::SetLogLevel(5);
    // Install has already taken the single slot, so both a second function and a null pointer must
    // return false without displacing the recorder.
    EXPECT_FALSE(Log::AddLogListener(&OtherListener));
    EXPECT_FALSE(Log::AddLogListener(nullptr));
    KV_LOG(1, "still %s", "here");
    std::vector<kvbaselib_test::LogRecord> got = recorder.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, "still here");
}

TEST(OnlineLog, UsageTextAsStored) {
    std::string usage = Log::UsageText();
    EXPECT_EQ(usage.size(), 587u);
    EXPECT_EQ(usage.substr(0, 2), "\r\n");
    // The stored text holds doubled percent signs, as a printf format needs; they become single
    // ones when it is printed.
    EXPECT_NE(usage.find("\tprintf(\"Class:%%s\\t\",log->GetSender().c_str()) ; \r\n"), std::string::npos);
    EXPECT_NE(usage.find("Log::AddLogListener(PrintfLog) ;\r\n"), std::string::npos);
}

// Without a listener (a fresh process: death-test children re-run the binary): a passing message
// prints the usage text, once per message; a filtered one prints nothing.
TEST(OnlineLogDeathTest, UsageTextOncePerPassingMessageWithoutListener) {
    // The "fast" style only forks, so the child would inherit a listener that earlier tests had
    // registered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code and stderr, since an EXPECT failing inside it would
    // not count in the parent. It reduces each "%%" of the stored text to "%" and expects exactly
    // two copies on stdout: none for the level 5 message, one for each error.
    EXPECT_EXIT(
        {
            testing::internal::CaptureStdout();
            KV_LOG(5, "filtered at the default level");
            KV_LOG(1, "error one");
            KV_LOG(1, "error two");
            std::string out = testing::internal::GetCapturedStdout();
            std::string once = Log::UsageText();
            for (size_t at = once.find("%%"); at != std::string::npos; at = once.find("%%", at + 1)) once.erase(at, 1);
            bool ok = out == once + once && out.find("error one") == std::string::npos;
            std::fprintf(stderr, ok ? "usage-ok" : "usage-wrong");
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "usage-ok");
}

}  // namespace log_test
