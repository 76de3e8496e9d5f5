/*
 * Builds the ranked rows of a race and writes them into the end screen of the HUD movie.
 * ShowRaceStandings takes the scene and the lap count from the game, BuildStandings makes a row
 * per car, sorts the rows and renumbers their places, and the two text functions word a row's
 * place and time. The rows are built anew on each call, so nothing is kept between calls.
 */
#include "race/RaceStandings.h"

#include "core/Game.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"
#include "net/CNetworkClock.h"
#include "net/NetworkManager.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "render/TextFormatting.h"
#include "track/TrackScene.h"

#include "swfplayer/character.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kHudMovieId = 9;
constexpr int32_t kFirstPlaceText = 0x60023;
constexpr int32_t kOutAfterText = 0x601A5;
constexpr int32_t kRacingText = 0x601AF;
constexpr int32_t kStandingsTitleText = 0x601AE;
constexpr int kRows = 6;
constexpr const char* kStandings = "hud.hud_movie_clip_controller.mc_endScreen.mc_standings";

namespace race_standings {

// A missing text manager or text gives an empty string, since a std::string must not be built from
// null.
std::string text(int32_t id) {
    TextManager* texts = TextManager::GetInstance();
    const char* t = texts ? texts->GetText(id) : nullptr;
    return t ? t : "";
}

} // namespace race_standings

} // namespace

std::vector<StandingsRow> BuildStandings(TrackScene& scene, int32_t raceLaps) {
    std::vector<StandingsRow> rows;
    const CNetworkClock* clock = CNetworkClock::FindInstance();
    const bool network = clock && clock->IsNetworkGameActive();
    for (int32_t i = 0; i < scene.GetRaceCarCount(); ++i) {
        const RaceCar* car = scene.GetRaceCar(i);
        if (!car) continue;
        StandingsRow row;
        row.car = i;
        row.place = car->m_racePosition;
        // strnlen bounds the read to the array, so a name that fills it without a terminator is
        // not read past its end.
        if (car->m_netPlayerName[0]) {
            row.name.assign(car->m_netPlayerName, strnlen(car->m_netPlayerName, sizeof car->m_netPlayerName));
        } else {
            car->GetDisplayName(row.name);
        }
        // A network car may finish after the player's race ended.
        row.finished = car->m_raceStatus == GS_Race::kStatusFinished || (raceLaps > 0 && car->m_lap > raceLaps);
        // At most one of finished and racing is set; a row with neither is a car that went out.
        row.racing = !row.finished && car->m_bRacingAtEnd;
        // A negative finish time means none was set, so the car's own chronometer is read instead.
        row.timeMs = car->m_finishTimeMs >= 0 ? car->m_finishTimeMs : car->m_chrono.GetTime();
        row.raceLaps = std::max(raceLaps, 0);
        // m_lap is the lap being run, so one less is completed: lap 3 of 3 gives 2, lap 4 gives 3.
        // The clamp keeps lap 0 from giving -1.
        row.laps = std::clamp(car->m_lap - 1, 0, row.raceLaps);
        if (network) {
            // The race's results are the room's: every side holds the same finish times, which a
            // remote car's own state (its laps, its status) does not show.
            const int32_t timeMs = NetworkManager::GetInstance().ResultTimeOfCar(i, &row.roomKey);
            // A time of 0 or less leaves the state taken from the local car in force.
            if (timeMs > 0) {
                row.finished = true;
                row.racing = false;
                row.timeMs = timeMs;
            }
        }
        rows.push_back(row);
    }
    // Each test is reached only when the earlier ones tie. In a network race, times of 61000 and
    // 60500 ms and an unfinished car at place 1 rank as 60500, 61000, then the unfinished car.
    // Otherwise the place alone decides, and the stable sort leaves equal places in scene order.
    std::stable_sort(rows.begin(), rows.end(), [network](const StandingsRow& a, const StandingsRow& b) {
        // A network race ranks by the room's finish times, then the cars still racing by place.
        if (network && a.finished != b.finished) return a.finished;
        if (network && a.finished && a.timeMs != b.timeMs) return a.timeMs < b.timeMs;
        // Equal times: by the room's rows, so that no side puts its own player first.
        if (network && a.finished) return a.roomKey < b.roomKey;
        return a.place < b.place;
    });
    // Renumbering after the sort gives 1, 2, 3 without gaps or repeats, even where cars shared a
    // place.
    for (size_t k = 0; k < rows.size(); ++k) rows[k].place = static_cast<int32_t>(k) + 1;
    return rows;
}

std::string StandingsPlaceText(const StandingsRow& row) {
    // The six place texts have consecutive ids, so place 3 reads kFirstPlaceText + 2; other places
    // show as a plain number.
    if (row.place >= 1 && row.place <= kRows) return race_standings::text(kFirstPlaceText + row.place - 1);
    return std::to_string(row.place);
}

std::string StandingsTimeText(const StandingsRow& row) {
    if (row.finished) return FormatRaceTime(row.timeMs);
    // The lap a racing car is on, the laps of one that went out; each "%d" of the text in turn.
    const std::string format = race_standings::text(row.racing ? kRacingText : kOutAfterText);
    // A racing car with 1 of 3 laps completed shows 2 and 3. The upper bound is raised to at least
    // 1 because std::clamp needs a range that is not reversed, even with 0 race laps.
    const int32_t values[2] = {row.racing ? std::clamp(row.laps + 1, 1, std::max(row.raceLaps, 1)) : row.laps,
                               row.raceLaps};
    std::string out;
    size_t from = 0;
    for (int32_t value : values) {
        const size_t at = format.find("%d", from);
        // A text with fewer than two "%d" ends the loop early, and what follows the last one used
        // is appended unchanged.
        if (at == std::string::npos) break;
        out += format.substr(from, at - from) + std::to_string(value);
        from = at + 2;
    }
    return out + format.substr(from);
}

void ShowRaceStandings() {
    Game* game = Game::GetInstance();
    // The cast also gives null for a scene of another type, which the check below turns into an
    // early return.
    auto* scene = dynamic_cast<TrackScene*>(game ? game->GetScene() : nullptr);
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* movie = movies ? movies->GetMovie(kHudMovieId) : nullptr;
    if (!scene || !movie || !movie->IsLoaded()) return;
    const std::vector<StandingsRow> rows = BuildStandings(*scene, game->m_nLapCount);
    char path[128];
    std::snprintf(path, sizeof path, "%s.title", kStandings);
    movie->SetText(path, race_standings::text(kStandingsTitleText).c_str(), false);
    for (int k = 0; k < kRows; ++k) {
        const StandingsRow* row = k < static_cast<int>(rows.size()) ? &rows[static_cast<size_t>(k)] : nullptr;
        std::snprintf(path, sizeof path, "%s.row%d", kStandings, k + 1);
        // With four racers, rows 5 and 6 are hidden and their old texts stay untouched.
        if (swfplayer::character* clip = movie->FindCharacter(path)) clip->set_visible(row != nullptr);
        if (!row) continue;
        const std::string cells[3] = {StandingsPlaceText(*row), row->name, StandingsTimeText(*row)};
        const char* names[3] = {"place", "name", "time"};
        for (int c = 0; c < 3; ++c) {
            std::snprintf(path, sizeof path, "%s.row%d.%s", kStandings, k + 1, names[c]);
            movie->SetText(path, cells[c].c_str(), false);
        }
        std::snprintf(path, sizeof path, "%s.row%d.mark", kStandings, k + 1);
        // Set on each filled row, so a mark left by an earlier showing is cleared when the
        // player's place has changed.
        if (swfplayer::character* mark = movie->FindCharacter(path)) mark->set_visible(row->car == 0);
    }
}
