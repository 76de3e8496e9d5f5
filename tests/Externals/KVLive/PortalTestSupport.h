// What the portal client's tests share: a data folder of their own holding the portal's
// "oconf.bar", the debug print recorded, an observer that keeps every report, and pumping.
#pragma once

#include "KVLiveManager/KVLivePort.h"
#include "KVLiveManager/KVXPlayerUser.h"
#include "online_support/LoopbackServer.h"
#include "platform/clock/Clock.h"
#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace kvlive_test {

class PrintRecord {
public:
    PrintRecord() {
        kvlive::PortSetPrintSink([this](const std::string& text) {
            std::lock_guard<std::mutex> guard(lock);
            all += text;
        });
    }
    ~PrintRecord() { kvlive::PortSetPrintSink({}); }
    std::string Text() {
        std::lock_guard<std::mutex> guard(lock);
        return all;
    }
    bool Has(const std::string& piece) { return Text().find(piece) != std::string::npos; }

private:
    std::mutex lock;
    std::string all;
};

struct Report {
    std::string kind;  // "error", "timeout", "success", "failure"
    int32_t id = 0;
    std::string text;  // success text
    int32_t code = 0;  // failure code
};

class RecordingObserver : public kvlive::KVXPlayerObserver {
public:
    void OnError() override { reports.push_back({"error", 0, {}, 0}); }
    void OnTimeout(int32_t id) override { reports.push_back({"timeout", id, {}, 0}); }
    void OnRequestSuccess(int32_t id, const char* text, int32_t length) override {
        reports.push_back({"success", id, std::string(text, static_cast<size_t>(length)), 0});
    }
    void OnRequestFailure(int32_t id, int32_t code) override { reports.push_back({"failure", id, {}, code}); }
    std::vector<Report> reports;
};

// A data folder and a documents folder of the test's own; the paths rebuilt over them.
class PortalFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        root = std::filesystem::temp_directory_path() / ("kvlive_test_" + std::to_string(seed()));
        std::filesystem::create_directories(root / "data" / "KVLIVE_RES_IPAD");
        std::filesystem::create_directories(root / "documents");
        platform::device::setBundlePath((root / "data").string());
        platform::device::setDocumentsPath((root / "documents").string());
        kvlive::InitPaths();
        kvlive::HostCacheClear();
        kvlive::SetHostResolver(nullptr);
    }
    void TearDown() override {
        kvlive::PortFileCloseAll();
        kvlive::SetHostResolver(nullptr);
        kvlive::HostCacheClear();
        platform::device::setBundlePath("");
        platform::device::setDocumentsPath("");
        kvlive::InitPaths();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void WriteConfig(const std::string& text) {
        std::ofstream((root / "data" / "KVLIVE_RES_IPAD" / "oconf.bar").string(), std::ios::binary) << text;
    }
    // The configuration for a script on the loopback port.
    void WriteConfigFor(uint16_t port, int32_t gameId = 7, const std::string& version = "3") {
        WriteConfig("QZN: " + std::to_string(gameId) + "\nXPlayerURL: http://127.0.0.1:" + std::to_string(port) +
                    "/kvlive/xplayer.php\nXPPHPVerNo: " + version + "\nGameVer: 1.0.0\n");
    }
    // Updates until the component is idle again.
    static bool Pump(kvlive::KVXPlayerWebComponent& c) {
        return online_test::WaitUntil([&] {
            c.Update();
            return !c.IsEnabled();
        });
    }

    std::filesystem::path root;
    PrintRecord print;
};

}  // namespace kvlive_test
