// The movie manager in the headless game on the null driver (the phone's 480 x 320 screen, device
// model 12, so the tablet files of the movies that have them): a state change to a movie set of six
// movies on the device screen, the race HUD and five menus, and one frame of those six movies (a
// finger held and moving on the screen, T_SWFManager::Update, then Render into the 3D screens and
// onto the screen). The result screen and the end-of-race screen are the sample content's movies;
// the HUD, the in-game menu, the multiplayer results and the unlocks screen are expanded here from
// menu descriptions into a folder of the build laid over the data folder. Reported: CPU time per
// state change and per frame against the 33 ms frame, the update's share of the frame, and the draw
// calls and vertices the movies hand to the driver per frame.
#include "core/Game.h"
#include "core/GameAccessors.h"

#include "menus/FlashDataBase.h"
#include "menus/SWFTables.h"
#include "menus/T_SWFManager.h"

#include "swf/MenuMovieExpander.h"
#include "swf/SwfDescription.h"

#include "IDevice.h"
#include "IFileSystem.h"
#include "video/IVideoDriver.h"

#include "swfplayer/render_handler.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kFrameMs = 33;

// The set: HUD (movie 9, its use state of a race), in-game menu (12), result screen (13),
// multiplayer results (14), unlocks screen (15), end of race (16); all drawn on the device screen.
const int32_t kSixMovies[3 * kSwfSetSlots] = {9, 12, 13, 14, 15, 16, 82, 0, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1};
const int32_t kNoMovies[3 * kSwfSetSlots] = {};

// The movies the sample content does not have yet.
const char* const kHud = R"({
  "movie": "hud",
  "variants": [{"suffix": "", "width": 480, "height": 320}, {"suffix": "_IPAD", "width": 1024, "height": 768}],
  "background": "000000",
  "gameData": "InGameHud",
  "methods": [{"name": "showMessage", "args": 2}, {"name": "setPosition", "args": 2}],
  "children": [
    {"clip": "hud_movie_clip_controller", "controller": true,
     "methods": [{"name": "setRaceType", "args": 1}]},
    {"clip": "top_bar", "x": 0, "y": 0, "w": 480, "h": 36, "color": "10182080",
     "children": [
       {"text": "position", "x": 8, "y": 4, "w": 60, "h": 28, "size": 20, "var": "hud_playerPosition", "value": "1/6"},
       {"text": "lap", "x": 80, "y": 6, "w": 70, "h": 24, "size": 16, "var": "hud_playerLap", "value": "2/3"},
       {"text": "timer", "x": 180, "y": 6, "w": 120, "h": 24, "size": 16, "align": "center", "var": "TimerText",
        "value": "01:23.45"},
       {"text": "takedowns", "x": 320, "y": 6, "w": 60, "h": 24, "size": 16, "var": "current_takedown", "value": "3"},
       {"button": "btn_igm", "x": 436, "y": 2, "w": 40, "h": 32, "color": "405060", "label": "II"}
     ]},
    {"clip": "message", "x": 90, "y": 80, "w": 300, "h": 40, "labels": ["hidden", "shown"],
     "children": [
       {"text": "prime", "x": 0, "y": 0, "w": 300, "h": 24, "size": 18, "align": "center", "var": "PrimeText",
        "value": "Takedown!"},
       {"text": "second", "x": 0, "y": 22, "w": 300, "h": 18, "size": 12, "align": "center", "var": "SecText",
        "value": "+500"}
     ]},
    {"clip": "speedometer", "x": 360, "y": 200, "w": 112, "h": 64, "color": "20202080",
     "children": [
       {"text": "speed", "x": 4, "y": 4, "w": 104, "h": 32, "size": 26, "align": "right", "var": "hud_carSpeed",
        "value": "187"},
       {"text": "units", "x": 60, "y": 38, "w": 48, "h": 20, "size": 12, "align": "right", "value": "km/h"},
       {"clip": "nitro_bar", "x": 4, "y": 40, "w": 52, "h": 16, "color": "2080f0"}
     ]},
    {"button": "btn_brake", "x": 8, "y": 232, "w": 80, "h": 80, "color": "a03030", "label": "B"},
    {"button": "btn_nitro", "x": 280, "y": 252, "w": 70, "h": 60, "color": "2060d0", "label": "N"},
    {"button": "btn_pedal", "x": 392, "y": 268, "w": 80, "h": 44, "color": "30a040", "label": "A"},
    {"button": "btn_gear_up", "x": 100, "y": 252, "w": 50, "h": 28, "color": "606060", "label": "+"},
    {"button": "btn_gear_down", "x": 100, "y": 284, "w": 50, "h": 28, "color": "606060", "label": "-"},
    {"button": "EMP_btn", "x": 200, "y": 252, "w": 70, "h": 60, "color": "8040a0", "label": "E"}
  ]
})";

const char* const kInGameMenu = R"({
  "movie": "igMenu",
  "variants": [{"suffix": "", "width": 480, "height": 320}],
  "background": "000000",
  "children": [
    {"clip": "panel", "x": 120, "y": 40, "w": 240, "h": 240, "color": "182030",
     "children": [
       {"text": "title", "x": 20, "y": 8, "w": 200, "h": 28, "size": 20, "align": "center", "value": "II"},
       {"button": "resume_btn", "x": 20, "y": 44, "w": 200, "h": 36, "color": "2070d0", "label": ">"},
       {"button": "restart_btn", "x": 20, "y": 88, "w": 200, "h": 36, "color": "b07020", "label": "R"},
       {"button": "return_btn", "x": 20, "y": 132, "w": 200, "h": 36, "color": "806040", "label": "<<"},
       {"button": "mute_btn", "x": 20, "y": 184, "w": 60, "h": 40, "color": "405060", "label": "S"},
       {"button": "btn_music", "x": 90, "y": 184, "w": 60, "h": 40, "color": "405060", "label": "M"},
       {"button": "playlist_btn", "x": 160, "y": 184, "w": 60, "h": 40, "color": "405060", "label": "P"}
     ]}
  ]
})";

const char* const kMultiplayerResults = R"({
  "movie": "End_Race_Multi",
  "variants": [{"suffix": "", "width": 480, "height": 320}],
  "background": "101418",
  "controller": true,
  "methods": [{"name": "setPlayers", "args": 6}],
  "gameData": "AirPlayHud",
  "children": [
    {"clip": "table", "x": 40, "y": 16, "w": 400, "h": 228, "color": "202838"},
    {"text": "names", "x": 48, "y": 24, "w": 200, "h": 32, "size": 16, "var": "player_names"},
    {"text": "places", "x": 48, "y": 60, "w": 200, "h": 32, "size": 16, "var": "player_places"},
    {"text": "speeds", "x": 48, "y": 96, "w": 200, "h": 32, "size": 16, "var": "player_speeds"},
    {"text": "laps", "x": 48, "y": 132, "w": 200, "h": 32, "size": 16, "var": "player_current_laps"},
    {"text": "total_laps", "x": 260, "y": 24, "w": 172, "h": 32, "size": 16, "align": "right", "var": "total_laps"},
    {"text": "players", "x": 260, "y": 60, "w": 172, "h": 32, "size": 16, "align": "right", "var": "players_number"},
    {"text": "net_players", "x": 260, "y": 96, "w": 172, "h": 32, "size": 16, "align": "right",
     "var": "net_players_number"},
    {"button": "btnLobby", "x": 40, "y": 262, "w": 120, "h": 44, "color": "405080", "label": "L"},
    {"button": "btn_replay", "x": 180, "y": 262, "w": 120, "h": 44, "color": "b07020", "label": "R"},
    {"button": "btnMainMenu", "x": 320, "y": 262, "w": 120, "h": 44, "color": "806040", "label": "M"}
  ]
})";

const char* const kUnlocks = R"({
  "movie": "unlocks_screen",
  "variants": [{"suffix": "", "width": 480, "height": 320}],
  "background": "181410",
  "controller": true,
  "methods": [{"name": "showUnlock", "args": 3}],
  "gameData": "unlockables",
  "children": [
    {"clip": "card", "x": 40, "y": 16, "w": 400, "h": 232, "color": "302818"},
    {"text": "car", "x": 52, "y": 24, "w": 376, "h": 28, "size": 20, "align": "center", "var": "car_name"},
    {"text": "stat1", "x": 52, "y": 64, "w": 180, "h": 22, "size": 14, "var": "car_stat_1"},
    {"text": "stat2", "x": 52, "y": 90, "w": 180, "h": 22, "size": 14, "var": "car_stat_2"},
    {"text": "stat3", "x": 52, "y": 116, "w": 180, "h": 22, "size": 14, "var": "car_stat_3"},
    {"text": "stat4", "x": 52, "y": 142, "w": 180, "h": 22, "size": 14, "var": "car_stat_4"},
    {"text": "stat5", "x": 52, "y": 168, "w": 180, "h": 22, "size": 14, "var": "car_stat_5"},
    {"text": "price", "x": 248, "y": 64, "w": 180, "h": 22, "size": 14, "align": "right", "var": "car_price"},
    {"text": "cash", "x": 248, "y": 90, "w": 180, "h": 22, "size": 14, "align": "right", "var": "career_cash"},
    {"text": "kit", "x": 248, "y": 116, "w": 180, "h": 22, "size": 14, "align": "right", "var": "tuning_kit_name"},
    {"text": "decal", "x": 248, "y": 142, "w": 180, "h": 22, "size": 14, "align": "right", "var": "decal_name"},
    {"button": "btn_back", "x": 40, "y": 262, "w": 120, "h": 44, "color": "806040", "label": "<<"},
    {"button": "btn_buy", "x": 180, "y": 262, "w": 120, "h": 44, "color": "40a040", "label": "$"},
    {"button": "btn_next", "x": 320, "y": 262, "w": 120, "h": 44, "color": "2070d0", "label": ">>"}
  ]
})";

// What the screens show after a race: the money lines, the unlocked car and the players' table.
void fillGameData() {
    FlashDataBase* data = FlashDataBase::ManageInstance();
    const struct {
        const char* name;
        int32_t value;
    } numbers[] = {{"prize_cash", 1000},     {"takedown_cash", 250},      {"drif_cash", 120},
                   {"jump_cash", 80},        {"other_cash", 40},          {"wrecked_cash", 60},
                   {"totalRace_cash", 1550}, {"totalCareer_cash", 48210}, {"car_price", 25000},
                   {"career_cash", 48210},   {"total_laps", 3},           {"players_number", 6},
                   {"net_players_number", 4}};
    for (const auto& n : numbers) data->SetInt(FlashDataBase::FindVariable(n.name), n.value);
    const struct {
        const char* name;
        const char* text;
    } texts[] = {{"car_name", "Vortex GT"},          {"car_stat_1", "Speed 72"},      {"car_stat_2", "Accel 65"},
                 {"car_stat_3", "Handling 58"},      {"car_stat_4", "Nitro 40"},      {"car_stat_5", "Armour 66"},
                 {"tuning_kit_name", "Stage 2"},     {"decal_name", "Flames"},        {"player_names", "You, Ana, Kim"},
                 {"player_places", "1, 2, 3"},       {"player_speeds", "212, 205, 198"},
                 {"player_current_laps", "3, 3, 2"}};
    for (const auto& t : texts) data->SetString(FlashDataBase::FindVariable(t.name), t.text);
}

// Expands a menu description and writes each of its variants as <name>.swf into the folder.
bool writeMenu(const std::filesystem::path& folder, const char* json, std::string& error) {
    std::vector<qxtools::swf::ExpandedMenuMovie> movies;
    if (!qxtools::swf::expandMenuDescription(json, &movies, &error)) return false;
    for (const qxtools::swf::ExpandedMenuMovie& movie : movies) {
        qxtools::swf::MovieDescription description;
        if (!qxtools::swf::parseMovieDescription(movie.description, "", &description, &error)) {
            error = movie.name + ": " + error;
            return false;
        }
        const std::vector<std::uint8_t> bytes = description.movie.build(false);
        std::ofstream file(folder / (movie.name + ".swf"), std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            error = "cannot write " + movie.name + ".swf";
            return false;
        }
    }
    return true;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The headless game on the null driver with the extra movies' folder before the data folder. One
// game serves every benchmark; it is left to the process's exit (the engine's statics go before a
// static's destructor).
struct MenuSetup {
    Game* game = nullptr;
    T_SWFManager* manager = nullptr;
    std::string error;
    std::filesystem::path folder;
    double firstChangeMs = 0;

    MenuSetup() {
        sScreenWidth = 480;
        sScreenHeight = 320;
        sDriverType = 1;
        sEngineDriver = 0;
        folder = QX_BENCH_MENU_DIR;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        std::filesystem::create_directories(folder, ec);
        for (const char* json : {kHud, kInGameMenu, kMultiplayerResults, kUnlocks})
            if (!writeMenu(folder, json, error)) return;
        SetResourcePath(QX_CONTENT_DIR);
        Game::Create();
        game = Game::GetInstance();
        zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
        if (!device || !device->getVideoDriver() ||
            device->getVideoDriver()->getDriverType() != zorvik::video::EDT_NULL) {
            error = "no headless game on the null driver";
            return;
        }
        game->Init();
        game->m_nDeviceModel = 12;
        fillGameData();
        if (!device->getFileSystem()->addFolderFileArchive(folder.string().c_str())) {
            error = "the folder of the extra movies cannot be added";
            return;
        }
        manager = T_SWFManager::FindInstance();
        if (!manager || !swfplayer::get_render_handler()) {
            error = "no movie manager with a render handler";
            manager = nullptr;
            return;
        }
        // The first change also fills the glyph cache and the file system's caches.
        const double start = threadCpuMs();
        enter(kSixMovies);
        firstChangeMs = threadCpuMs() - start;
        error = checkSixLoaded();
        if (!error.empty()) manager = nullptr;
    }
    // The manager's steps of a state change (the page activation's order) into the row's set.
    void enter(const int32_t* row) {
        manager->SetMovieSetRow(row);
        manager->UnloadMovies(false);
        manager->LoadMovies();
        manager->ApplyUseStates(false, false);
    }
    // Empty when every slot holds a loaded, shown movie of the six-movie set.
    std::string checkSixLoaded() {
        for (int s = 0; s < kSwfSetSlots; ++s) {
            T_SWFMovie* movie = manager->GetMovieInSlot(s);
            if (!movie || movie->m_nMovieId != kSixMovies[s] || !movie->IsLoaded() || !movie->m_bShown)
                return "slot " + std::to_string(s) + " (movie " + std::to_string(kSixMovies[s]) + ") did not load";
        }
        return "";
    }
};

MenuSetup& Setup() {
    static MenuSetup* setup = new MenuSetup();
    return *setup;
}

void Report(benchmark::State& state, double cpuMs) {
    const double per = state.iterations() > 0 ? cpuMs / static_cast<double>(state.iterations()) : 0.0;
    state.counters["cpu_ms"] = per;
    state.counters["frame_ms"] = kFrameMs;
    state.counters["share_of_frame"] = per / kFrameMs;
}

// From a state without movies into the six-movie set: six files opened and parsed, their first
// frame run, glyphs preloaded and use states applied. The way back (unloading) runs untimed. The
// game's first change into the set (cold caches) is reported beside it.
void BM_StateChangeLoadsSixMovies(benchmark::State& state) {
    MenuSetup& s = Setup();
    if (!s.manager) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.enter(kNoMovies);
        state.ResumeTiming();
        const double start = threadCpuMs();
        s.enter(kSixMovies);
        cpu += threadCpuMs() - start;
    }
    const std::string missing = s.checkSixLoaded();
    if (!missing.empty()) {
        state.SkipWithError(missing.c_str());
        return;
    }
    Report(state, cpu);
    state.counters["first_change_ms"] = s.firstChangeMs;
}

// One frame of the six movies: a finger down on the HUD's accelerator, moving along the bottom
// and lifted every second, the movies' update and their drawing.
void BM_SixMoviesFrame(benchmark::State& state) {
    MenuSetup& s = Setup();
    if (!s.manager) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    s.enter(kSixMovies);
    const std::string missing = s.checkSixLoaded();
    if (!missing.empty()) {
        state.SkipWithError(missing.c_str());
        return;
    }
    zorvik::video::IVideoDriver* driver = s.game->GetDevice()->getVideoDriver();
    swfplayer::render_stats& stats = swfplayer::get_render_stats();
    const swfplayer::render_stats before = stats;
    double update = 0, render = 0;
    int frame = 0;
    for (auto _ : state) {
        const double start = threadCpuMs();
        const int step = frame % 30;
        const int phase = step == 0 ? 0 : step == 29 ? 2 : 1;
        s.manager->SetTouch(phase, 400 - step * 4, 270, 0);
        s.manager->Update(kFrameMs);
        const double updated = threadCpuMs();
        driver->beginScene();
        s.manager->Render(true);
        s.manager->Render(false);
        driver->endScene();
        const double end = threadCpuMs();
        update += updated - start;
        render += end - updated;
        ++frame;
    }
    if (frame > 0 && stats.m_draw_calls == before.m_draw_calls) {
        state.SkipWithError("the movies drew nothing");
        return;
    }
    Report(state, update + render);
    if (update + render > 0) state.counters["update_share"] = update / (update + render);
    const double frames = frame > 0 ? frame : 1;
    state.counters["draw_calls"] = static_cast<double>(stats.m_draw_calls - before.m_draw_calls) / frames;
    state.counters["vertices"] = static_cast<double>(stats.m_vertices - before.m_vertices) / frames;
}

} // namespace

BENCHMARK(BM_StateChangeLoadsSixMovies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixMoviesFrame)->Unit(benchmark::kMillisecond);
