// The Game's constructor sets the online log to trace everything and hands each message to the
// engine's log through its listener (the run shows that log only with --verbose).
#include "core/OnlineLogListener.h"

#include "BaseLib/Log.h"

#include "game/core/HeadlessGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace online_log_listener_test {

TEST_F(HeadlessGameTest, OnlineLogLinesGoToTheEnginesLogThroughTheGamesListener) {
    Game::Create();
    ASSERT_NE(Game::GetInstance(), nullptr);
    EXPECT_EQ(KVBaseLib::Log::GetLogLevel(), KVBaseLib::Log::KVONLINE_LOG_TRACE_ALL);
    // The listener is the game's: another registration is refused.
    EXPECT_FALSE(KVBaseLib::Log::AddLogListener(&PrintOnlineLog));

    testing::internal::CaptureStdout();
    KVBaseLib::Log::WriteFormat("Session.cpp", "OnConnect", 42, 5, "connect %s", "Success");
    KVBaseLib::Log::WriteLine("Http.cpp", "SendHttpData", 7, 1, "100%");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::vector<std::string> logged;
    for (const auto& line : m_logger.lines())
        if (line.text.rfind("Class:", 0) == 0) {
            logged.push_back(line.text);
            EXPECT_EQ(line.level, zorvik::ELL_INFORMATION) << line.text;
        }
    EXPECT_EQ(logged, (std::vector<std::string>{"Class:OnConnect[LINE:42]\tconnect Success",
                                                "Class:SendHttpData[LINE:7]\t100%"}));
}

}  // namespace online_log_listener_test
