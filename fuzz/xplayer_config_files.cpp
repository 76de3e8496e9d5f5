// The player client's two configuration files over arbitrary text: the input is written as both
// "oconf.bar" (read for the game id, the lobby address and the game parameters) and
// "serverConfig.sav" (read into the configuration map), in a folder of the target's own.
#include "Online/KVXPlayerMPLobby.h"
#include "Online/KVXPlayerServerConfig.h"
#include "Online/XPlayerConfigFile.h"
#include "Online/XPlayerUtils.h"
#include "platform/device/Documents.h"
#include "support/ScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Gives the lobby a real listener object to call, with every callback empty, so no event changes
// the run.
class NoListener : public KVXPlayerMPListener {
public:
    void OnError(int32_t) override {}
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
};

// Opening with "wb" truncates the file, so nothing of a longer earlier input remains. If it cannot
// be opened, the function returns without writing.
void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process and must come before any file is written or read, as it sets the
    // paths. The save prefix needs its trailing slash because it is a prefix, while the documents
    // path is a plain folder.
    static const std::string folder = [] {
        XPlayerSetDebugSink([](const std::string&) {});
        const std::string& f = qxfuzz::ScratchFolder("config");
        XPlayerSetSavePathPrefix(f + "/");
        platform::device::setDocumentsPath(f);
        return f;
    }();
    // The text is also parsed directly from the input, whose view has an explicit length and no
    // terminating zero.
    XPlayerParseConfigText(std::string_view(reinterpret_cast<const char*>(data), size));
    WriteFile(folder + "/oconf.bar", data, size);
    WriteFile(folder + "/serverConfig.sav", data, size);

    CLobbyParameterAndQuery parameters;
    for (int32_t i = 0; i < parameters.GetCount(); ++i) parameters.SetParameter(i, "v");
    parameters.BuildQuery();
    NoListener listener;
    // Constructed only after the files are written, so that it meets this input's text and not the
    // previous one's.
    KVXPlayerMPLobby fromFile(&listener, nullptr);

    // The configuration has state that outlives a single object; resetting it first keeps an
    // earlier input from deciding this result.
    KVXPlayerSereverConfig::ResetProcessState();
    KVXPlayerSereverConfig config("1.0");
    config.loadConfigFromLocal();
    KVXPlayerSereverConfig::GetXplayerURL();
    return 0;
}
