// The sample content's oconf.bar, as the content tool writes it, read by the player client: the
// game identifier and the lobby's game parameters are there, no server address is, so the online
// mode fails cleanly on the sample game.
#include "Online/KVXPlayerMPLobby.h"
#include "Online/KVXPlayerServerConfig.h"
#include "Online/XPlayerConfigFile.h"
#include "Online/XPlayerUtils.h"
#include "OnlineConstantsWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class NullLobbyListener : public KVXPlayerMPListener {
public:
    void OnError(int32_t code) override { errors.push_back(code); }
    void OnServerError(const char*, int32_t) override {}
    void OnConnected() override {}
    void OnDisconnected() override {}
    void OnLoggedIn(DataPacket*) override {}
    void OnLobbyCreated(DataPacket*) override {}
    void OnLobbyList(DataPacket*) override {}
    void OnLobbyJoined(DataPacket*) override {}
    void OnLobbyLeft() override {}
    void OnKickOutDone() override {}
    void OnGameLaunched(DataPacket*) override {}
    void OnRequestDone(int32_t) override {}
    void OnNotification(DataPacket*, int32_t) override {}
    void OnPredefinedRoomJoined(DataPacket*) override {}
    std::vector<int32_t> errors;
};

class OnlineConstantsTest : public ::testing::Test {
protected:
    OnlineConstantsTest() {
        XPlayerSetDebugSink([](const std::string&) {});
        XPlayerSetSavePathPrefix(qxtest::binaryDir() + "/content/");
    }
    ~OnlineConstantsTest() override {
        XPlayerSetSavePathPrefix("");
        XPlayerSetDebugSink({});
        XPlayerSetGameId(0);
        XPlayerSetGameVersion("");
    }
};

TEST_F(OnlineConstantsTest, SampleContentNamesTheGameAndItsParametersOnly) {
    XPlayerConfigLines lines;
    ASSERT_TRUE(XPlayerReadConfigFile(XPlayerOnlineConstantsPath(), lines));
    for (const auto& [key, value] : lines) EXPECT_NE(key, "XPlayMPURL");

    CLobbyParameterAndQuery parameters;
    // The room text and the owner's game ports.
    ASSERT_EQ(parameters.GetCount(), 2);
    EXPECT_EQ(parameters.GetType(0), 1);
    EXPECT_EQ(parameters.GetType(1), 1);

    KVXPlayerSereverConfig config("1.0");
    EXPECT_EQ(config.GetGameId(), 4242);

    // No lobby address: every connect fails with the connection error.
    NullLobbyListener listener;
    KVXPlayerMPLobby lobby(&listener, nullptr);
    EXPECT_EQ(lobby.GetPort(), 0);
    lobby.mpSendEstablishConnection();
    for (int i = 0; i < 3 && listener.errors.empty(); ++i) lobby.Update();
    ASSERT_FALSE(listener.errors.empty());
    EXPECT_EQ(listener.errors[0], -2);
}

TEST(OnlineConstantsWriter, Descriptions) {
    struct Case {
        const char* name;
        const char* json;
        bool ok;
        std::string text;
    };
    const Case cases[] = {
        {"counted types", R"({"QZN": 7, "GAME_PARAM_COUNT": 2, "GAME_PARAM_TYPE": [4, 9]})", true,
         "QZN: 7\nGAME_PARAM_COUNT: 2\nGAME_PARAM_TYPE: 4|9\n"},
        {"no parameters", R"({"QZN": 7, "GAME_PARAM_COUNT": 0, "GAME_PARAM_TYPE": []})", true, "QZN: 7\nGAME_PARAM_COUNT: 0\n"},
        {"a server address", R"({"QZN": 7, "GAME_PARAM_COUNT": 0, "GAME_PARAM_TYPE": [], "XPlayMPURL": "socket://h:1"})",
         false, ""},
        {"types not matching the count", R"({"QZN": 7, "GAME_PARAM_COUNT": 2, "GAME_PARAM_TYPE": [1]})", false, ""},
        {"more than 10", R"({"QZN": 7, "GAME_PARAM_COUNT": 11, "GAME_PARAM_TYPE": []})", false, ""},
        {"no game id", R"({"GAME_PARAM_COUNT": 0, "GAME_PARAM_TYPE": []})", false, ""},
        {"type above a byte", R"({"QZN": 7, "GAME_PARAM_COUNT": 1, "GAME_PARAM_TYPE": [256]})", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value description;
        ASSERT_TRUE(Json::Reader().parse(c.json, description));
        std::string text, error;
        EXPECT_EQ(qxtools::online::onlineConstantsText(description, text, &error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(text, c.text);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

}  // namespace
