// The Game's constructor sets the online log to trace everything and prints each message
// through its listener.
#include "core/OnlineLogListener.h"

#include "BaseLib/Log.h"

#include "game/core/HeadlessGame.h"

#include <gtest/gtest.h>

#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace online_log_listener_test {

TEST_F(HeadlessGameTest, OnlineLogLinesPrintThroughTheGamesListener) {
    Game::Create();
    ASSERT_NE(Game::GetInstance(), nullptr);
    EXPECT_EQ(KVBaseLib::Log::GetLogLevel(), KVBaseLib::Log::KVONLINE_LOG_TRACE_ALL);
    // The listener is the game's: another registration is refused.
    EXPECT_FALSE(KVBaseLib::Log::AddLogListener(&PrintOnlineLog));

    testing::internal::CaptureStdout();
    KVBaseLib::Log::WriteFormat("Session.cpp", "OnConnect", 42, 5, "connect %s", "Success");
    KVBaseLib::Log::WriteLine("Http.cpp", "SendHttpData", 7, 1, "100%");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Class:OnConnect[LINE:42]\tconnect Success\r\nClass:SendHttpData[LINE:7]\t100%\r\n");
}

}  // namespace online_log_listener_test
