// A headless game whose movie manager loads writer-made movies from a test folder, with the
// players' trace lines kept.
#pragma once

#include "game/core/HeadlessGame.h"

#include "menus/SWFTables.h"
#include "menus/T_SWFManager.h"

#include "swf/MenuMovieExpander.h"
#include "swf/SwfDescription.h"

#include "IDevice.h"
#include "IFileSystem.h"
#include "swfplayer/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace swfgametest {

inline std::vector<std::string>& traces() {
    static std::vector<std::string> lines;
    return lines;
}

// Keeps the movies' trace lines (messages, not errors), one entry a line.
inline void keepTrace(bool isError, const char* text) {
    if (isError || !text) return;
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    traces().push_back(line);
}

inline std::vector<std::string> takeTraces() {
    std::vector<std::string> out;
    out.swap(traces());
    return out;
}

class SwfGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_logger.install();
        m_headless.Prepare();
        Game::Create();
        m_game = Game::GetInstance();
        ASSERT_NE(m_game, nullptr);
        ASSERT_NE(m_game->GetDevice(), nullptr);
        m_game->Init();
        m_manager = T_SWFManager::FindInstance();
        ASSERT_NE(m_manager, nullptr);
        traces().clear();
        swfplayer::set_log_callback(keepTrace);
        ResetSwfGameHooks();
    }
    void TearDown() override {
        if (m_manager) {
            m_manager->SetMovieSetSource(nullptr);
            m_manager->SetMovieSetRow(nullptr);
        }
        ResetSwfGameHooks();
        m_headless.Release();
        m_logger.uninstall();
        traces().clear();
    }

    // The test folder's files come before the data folder's from now on.
    void useTestFolder() {
        ASSERT_TRUE(m_game->GetDevice()->getFileSystem()->addFolderFileArchive(m_folder.path().string().c_str()));
    }
    void writeDescription(const std::string& file, const std::string& description) {
        qxtools::swf::MovieDescription d;
        std::string error;
        ASSERT_TRUE(qxtools::swf::parseMovieDescription(description, "", &d, &error)) << file << ": " << error;
        const std::vector<std::uint8_t> bytes = d.movie.build(false);
        qxtest::writeFileBytes(m_folder.file(file), std::string(bytes.begin(), bytes.end()));
    }
    // The first stage variant of a menu description, as <file>.
    void writeMenu(const std::string& file, const std::string& json) {
        std::vector<qxtools::swf::ExpandedMenuMovie> movies;
        std::string error;
        ASSERT_TRUE(qxtools::swf::expandMenuDescription(json, &movies, &error)) << file << ": " << error;
        writeDescription(file, movies.front().description);
    }
    // A movie whose controller clip (the table's path) records its calls, and whose root records
    // the key and language messages.
    void writeControllerMovie(const std::string& file, const char* controller) {
        const std::string root = R"({"name": "onReceiveKeyState", "args": 3}, {"name": "onChangeLanguage", "args": 1})";
        if (std::string(controller) == "_root") {
            writeMenu(file, R"({"movie": "m", "controller": true, "methods": [)" + root + "]}");
        } else {
            writeMenu(file, R"({"movie": "m", "methods": [)" + root + R"(], "children": [{"clip": ")" +
                                std::string(controller) + R"(", "controller": true}]})");
        }
    }
    // Every movie of the table as a recording controller movie (tablet variants too).
    void writeEveryMovie() {
        for (int id = 1; id < kSwfMovieCount; ++id) {
            const SwfMovieRecord* record = GetSwfMovieRecordById(id);
            const char* path = GetSwfControllerPath(record->controller);
            writeControllerMovie(record->file, path);
            std::string ipad = record->file;
            ipad = ipad.substr(0, ipad.rfind('.')) + "_IPAD.swf";
            writeControllerMovie(ipad, path);
        }
    }
    // The state change steps of the manager for a movie set.
    void enterSet(int set) {
        m_manager->SetMovieSetSource([set] { return set; });
        m_manager->UnloadMovies(false);
        m_manager->LoadMovies();
        m_manager->ApplyUseStates(false, false);
    }

    qxtest::RecordingLogger m_logger;
    HeadlessGame m_headless;
    qxtest::TempDir m_folder;
    Game* m_game = nullptr;
    T_SWFManager* m_manager = nullptr;
};

} // namespace swfgametest
