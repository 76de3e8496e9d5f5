// The career tables end to end: a description written by the content tool's career writer and
// read back by the event and career managers field by field; the descriptions the tool refuses;
// damaged tables refused whole with their log line, leaving an empty career.
#include "game/profile/CareerTestSupport.h"

#include "CareerTableWriter.h"

#include "support/TestSupport.h"

#include "CEngineObjectFactory.h"
#include "FileIndexFormat.h"
#include "IFileSystem.h"

#include <json/json.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace career_table_files_test {

namespace {

using careertest::counted;

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a parse error
// the caller therefore still gets a value, and the test is already marked as failed.
Json::Value parse(const std::string& text) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << errors;
    return root;
}

// Turns a changed description back into text, since the tool's parser takes text and not a
// Json::Value.
std::string text(const Json::Value& v) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, v);
}

// Two cups, three events: every field of the layout with a value of its own.
const char* const kDescription = R"({
  "cups": [
    {"id": 0, "state": 2, "name": [3, 0], "starsNeeded": 0, "events": [0, 1]},
    {"id": 1, "state": 0, "name": 196609, "starsNeeded": 6, "events": [2]}
  ],
  "events": [
    {"id": 0, "state": 3, "opponentClasses": [1, 4], "introTexts": [[13, 0], [13, 2]], "moneyPercent": 125,
     "track": 2, "raceType": 9, "raceParameters": [3, 2, 150, 240],
     "thresholds": [3000, 2000, 1000], "goals": [500, -1, 2, 40],
     "listA": [9, 8], "cars": [12, 3], "tuningKits": [0, 29], "decals": [23], "sponsor": 6, "nextEvent": 1,
     "value": 77},
    {"id": 1, "state": 0, "opponentClasses": [0, 0], "introTexts": [851968, 851968], "moneyPercent": 0,
     "track": 1, "raceType": 1, "raceParameters": [],
     "thresholds": [-1, -1, -1], "goals": [-1, -1, -1, -1],
     "listA": [], "cars": [], "tuningKits": [], "decals": [], "sponsor": -1, "nextEvent": -1, "value": -5},
    {"id": 2, "state": 0, "opponentClasses": [2, 3], "introTexts": [1, 1], "moneyPercent": 100,
     "track": 1, "raceType": 5, "raceParameters": [3, 120],
     "thresholds": [3, 2, 1], "goals": [-1, 4, -1, -1],
     "listA": [], "cars": [3, 7], "tuningKits": [], "decals": [0], "sponsor": -1, "nextEvent": -1, "value": 0}
  ]
})";

// Runs the tool and the game's loaders over real files in temporary folders. Source holds the
// description, Tracks the track files that supply the valid track ids, and Data receives the
// binary tables. Data is also the working directory of Files, so Load finds there what writeTables
// has just written.
class CareerTableFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Log.install();
        zorvik::io::IFileSystem* raw = nullptr;
        // The factory returns the object through a raw pointer argument; adopt hands it to the
        // intrusive_ptr member, which keeps it for the length of the test.
        zorvik::CEngineObjectFactory::getActive()->createFileSystem(raw);
        Files = qxtest::adopt(raw);
        ASSERT_TRUE(Files->changeWorkingDirectoryTo(Data.path().string().c_str()));
        std::filesystem::create_directories(Tracks.path());
        // Ids 1 and 2 are the tracks kDescription uses, so its events pass the track check.
        qxtest::writeFileBytes(Tracks.file("Alps.json"), R"({"header": {"trackId": 1}})");
        qxtest::writeFileBytes(Tracks.file("Bahamas.json"), R"({"header": {"trackId": 2}})");
        // Not a track of the track list: its id is never valid.
        qxtest::writeFileBytes(Tracks.file("Benchmark.json"), R"({"header": {"trackId": 13}})");
        Events = EventManager::ManageInstance();
    }
    void TearDown() override {
        EventManager::ManageInstance(true);
        Log.uninstall();
    }

    // Each call replaces the description and runs the whole tool, so a test can restore good
    // tables after damaging them. On refusal it returns false and the reason is left in error.
    bool writeTables(const std::string& description, std::string* error) {
        qxtest::writeFileBytes(Source.file("career.json"), description);
        return qxtools::career::writeCareerTables(Source.file("career.json"), Data.path().string(),
                                                  Tracks.path().string(), error);
    }

    qxtest::RecordingLogger Log;
    qxtest::TempDir Data, Tracks, Source;
    boost::intrusive_ptr<zorvik::io::IFileSystem> Files;
    EventManager* Events = nullptr;
};

TEST_F(CareerTableFiles, ToolTablesReadBackFieldByField) {
    std::string error;
    ASSERT_TRUE(writeTables(kDescription, &error)) << error;
    // Events go first: loading the cups then changes their states, which the check of m_state
    // below relies on.
    ASSERT_TRUE(Events->Load(Files.get()));
    CareerManager cups;
    ASSERT_TRUE(cups.Load(Files.get()));

    ASSERT_EQ(Events->GetEventCount(), 3);
    const EventRecord& e = *Events->GetEvent(0);
    EXPECT_EQ(e.m_id, 0);
    // The state as written in the table is kept apart from the current state, so it still reads 3
    // after the cup has opened the event.
    EXPECT_EQ(e.m_tableState, 3);
    EXPECT_EQ(e.m_state, 2) << "cup 0 opens the events waiting for it";
    EXPECT_EQ(e.m_opponentClassMin, 1);
    EXPECT_EQ(e.m_opponentClassMax, 4);
    // A text id written as a pair is packed with the first number in the high 16 bits: [13, 0]
    // becomes 13 * 65536 = 851968, the plain number event 1 uses for the same text.
    EXPECT_EQ(e.m_firstIntroText, 13 << 16);
    EXPECT_EQ(e.m_lastIntroText, 13 << 16 | 2);
    // The description gives whole percent and the record holds a factor: 125 / 100 = 1.25.
    EXPECT_FLOAT_EQ(e.m_moneyMultiplier, 1.25f);
    EXPECT_EQ(e.m_track, 2);
    EXPECT_EQ(e.m_raceType, 9);
    // List fields are compared with counted(...) because the record keeps the count together with
    // the values.
    EXPECT_EQ(e.m_raceParameters, counted({3, 2, 150, 240}));
    // The three thresholds are stored in the order written, so the first one lands in m_threshold3
    // and the last in m_threshold1.
    EXPECT_EQ(e.m_threshold3, 3000);
    EXPECT_EQ(e.m_threshold2, 2000);
    EXPECT_EQ(e.m_threshold1, 1000);
    EXPECT_EQ(std::vector<int32_t>(e.m_goals, e.m_goals + 4), (std::vector<int32_t>{500, -1, 2, 40}));
    EXPECT_EQ(e.m_listA, counted({9, 8}));
    EXPECT_EQ(e.m_cars, counted({12, 3}));
    EXPECT_EQ(e.m_tuningKits, counted({0, 29}));
    EXPECT_EQ(e.m_decals, counted({23}));
    EXPECT_EQ(e.m_sponsor, 6);
    EXPECT_EQ(e.m_nextEvent, 1);
    EXPECT_EQ(e.m_value, 77);
    EXPECT_EQ(e.m_stars, 0);

    const EventRecord& empty = *Events->GetEvent(1);
    EXPECT_EQ(empty.m_state, 0);
    EXPECT_FLOAT_EQ(empty.m_moneyMultiplier, 0.f);
    // An empty list must read as no list at all, not as a list holding only its count of 0.
    EXPECT_TRUE(empty.m_raceParameters.empty() && empty.m_listA.empty() && empty.m_cars.empty() &&
                empty.m_tuningKits.empty() && empty.m_decals.empty())
        << "a count of 0 gives no list";
    EXPECT_EQ(empty.m_threshold3, -1);
    EXPECT_EQ(empty.m_value, -5);
    EXPECT_EQ(Events->GetEvent(2)->m_firstIntroText, 1);

    ASSERT_EQ(cups.GetCupCount(), 2);
    EXPECT_EQ(cups.GetCupId(0), 0);
    EXPECT_EQ(cups.GetCupState(0), 2);
    EXPECT_EQ(cups.GetCupNameText(0), 3 << 16);
    EXPECT_EQ(cups.GetCupStarsNeeded(0), 0);
    EXPECT_EQ(cups.GetCup(0)->m_events, counted({0, 1}));
    EXPECT_EQ(cups.GetCupId(1), 1);
    EXPECT_EQ(cups.GetCupState(1), 0);
    // 3 * 65536 + 1, the packed form of [3, 1]. The description gives this name as a plain number,
    // so both spellings of a text id are covered.
    EXPECT_EQ(cups.GetCupNameText(1), 196609);
    EXPECT_EQ(cups.GetCupStarsNeeded(1), 6);
    EXPECT_EQ(cups.GetCup(1)->m_events, counted({2}));
}

// Each case makes one change to a description that is otherwise accepted, so the refusal can only
// come from that change. The expected text is a fragment of the message, which ties the refusal to
// the right check and not merely to some failure.
TEST_F(CareerTableFiles, ToolRefusesWhatTheGameCannotUse) {
    const Json::Value base = parse(kDescription);
    const struct {
        const char* name;
        std::function<void(Json::Value&)> change;
        const char* error;
    } cases[] = {
        {"ids with a gap", [](Json::Value& d) { d["events"][2]["id"] = 3; }, "without gaps or repeats"},
        {"a repeated id", [](Json::Value& d) { d["events"][2]["id"] = 0; }, "without gaps or repeats"},
        {"ids not from 0", [](Json::Value& d) { for (auto& e : d["events"]) e["id"] = e["id"].asInt() + 1; },
         "without gaps or repeats"},
        {"a next event that does not exist", [](Json::Value& d) { d["events"][1]["nextEvent"] = 3; },
         "its next event 3 does not exist"},
        {"a listed event that does not exist", [](Json::Value& d) { d["cups"][1]["events"].append(5); },
         "its event 5 does not exist"},
        {"a cup id other than its position", [](Json::Value& d) { d["cups"][1]["id"] = 4; },
         "its id 4 differs from its position"},
        {"no cup", [](Json::Value& d) { d["cups"] = Json::Value(Json::arrayValue); }, "no cup has the id 0"},
        {"a track the track list lacks", [](Json::Value& d) { d["events"][2]["track"] = 13; },
         "no track of the track list has the id 13"},
        {"race parameters shorter than type 9 reads",
         [](Json::Value& d) { d["events"][0]["raceParameters"].resize(3); }, "reads 4 race parameters, the list has 3"},
        {"race type 5 without its time limit", [](Json::Value& d) { d["events"][2]["raceParameters"].resize(1); },
         "reads 2 race parameters, the list has 1"},
        {"a race type outside 0..9", [](Json::Value& d) { d["events"][1]["raceType"] = 10; }, "is not 0..9"},
        {"a missing field", [](Json::Value& d) { d["events"][1].removeMember("value"); }, "\"value\" is missing"},
        {"an unknown field", [](Json::Value& d) { d["cups"][0]["colour"] = 1; }, "unknown field \"colour\""},
        {"a sponsor the game lacks", [](Json::Value& d) { d["events"][0]["sponsor"] = 7; }, "sponsor 7"},
        {"a tuning kit the game lacks", [](Json::Value& d) { d["events"][0]["tuningKits"].append(30); },
         "tuning kit 30"},
        {"a decal the game lacks", [](Json::Value& d) { d["events"][0]["decals"].append(-1); }, "decal -1"},
        {"thresholds of two", [](Json::Value& d) { d["events"][0]["thresholds"].resize(2); },
         "\"thresholds\" must be 3 whole numbers"},
        {"an event state outside 0..4", [](Json::Value& d) { d["events"][1]["state"] = 5; }, "state 5"},
    };
    for (const auto& c : cases) {
        // A fresh copy per case keeps one change from leaking into the next.
        Json::Value description = base;
        c.change(description);
        qxtools::career::CareerTables tables;
        std::string error;
        // {1, 2} stands in for the ids read from the track folder. Calling the parser directly
        // keeps the files out of these cases.
        EXPECT_FALSE(qxtools::career::parseCareerDescription(text(description), {1, 2}, tables, &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    // The extra brace follows a complete object, so the parser has to look past the end of the
    // first value to refuse it. This goes through writeTables because the next check is about the
    // output folder.
    EXPECT_FALSE(writeTables(text(base) + "}", &error));
    EXPECT_NE(error.find("not JSON"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(Data.file("file01e.bin"))) << "nothing is written for a refused description";
}

// Damages good tables in two ways: chosen count words get impossible values, and every shorter
// prefix of each file is tried. In both, the load must fail, log the refusal and leave zero
// records.
TEST_F(CareerTableFiles, DamagedTablesAreRefusedWhole) {
    std::string error;
    ASSERT_TRUE(writeTables(kDescription, &error)) << error;
    // The undamaged bytes serve as the source for every damaged variant below.
    const std::string events = qxtest::readFileBytes(Data.file("file01e.bin"));
    const std::string cups = qxtest::readFileBytes(Data.file("file01c.bin"));
    // Takes the string by value, so the good bytes stay as they are. The word is written low byte
    // first at a byte offset: word 10 of the event file is offset 40, word 5 of the cup file is
    // offset 20. A value of 0xFFFFFFFE reads back as the signed count -2.
    auto withWord = [](std::string bytes, std::size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i) & 0xFF);
        return bytes;
    };
    // Event 0's race parameter count is word 10; cup 0's event count is word 5.
    const struct {
        const char* name;
        const char* file;
        std::string bytes;
        const char* log;
    } cases[] = {
        {"events: empty", "file01e.bin", "", "the event count is cut off"},
        {"events: count -1", "file01e.bin", withWord(events, 0, 0xFFFFFFFFu), "the event count -1 is negative"},
        {"events: count 2^31 - 1", "file01e.bin", withWord(events, 0, 0x7FFFFFFFu),
         "the event count 2147483647 runs past the end"},
        {"events: a list longer than the file", "file01e.bin", withWord(events, 40, 1000),
         "the race parameters of event 0: its count 1000 runs past the end"},
        {"events: a negative list count", "file01e.bin", withWord(events, 40, 0xFFFFFFFEu),
         "the race parameters of event 0: its count -2 is negative"},
        {"cups: empty", "file01c.bin", "", "the cup count is cut off"},
        {"cups: count -1", "file01c.bin", withWord(cups, 0, 0xFFFFFFFFu), "the cup count -1 is negative"},
        {"cups: count 2^31 - 1", "file01c.bin", withWord(cups, 0, 0x7FFFFFFFu),
         "the cup count 2147483647 runs past the end"},
        {"cups: a list longer than the file", "file01c.bin", withWord(cups, 20, 0x7FFFFFFFu),
         "the event list of cup 0: its count 2147483647 runs past the end"},
    };
    for (const auto& c : cases) {
        // Good tables are written and loaded again before each case. The managers are then full
        // when the damaged file arrives, so the final count of 0 shows that a refused load also
        // drops what was loaded before.
        ASSERT_TRUE(writeTables(kDescription, &error)) << error;
        ASSERT_TRUE(Events->Load(Files.get()));
        CareerManager career;
        ASSERT_TRUE(career.Load(Files.get()));
        qxtest::writeFileBytes(Data.file(c.file), c.bytes);
        // Clears what the good loads logged, so the messages checked below come from the damaged
        // file alone.
        Log.clear();
        // Only the manager that owns the damaged file loads again; the other table on disk is
        // still good.
        const bool loaded = std::string(c.file) == "file01e.bin" ? Events->Load(Files.get()) : career.Load(Files.get());
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_TRUE(Log.contains(c.log)) << c.name;
        EXPECT_TRUE(Log.contains(std::string(c.file) + " refused")) << c.name;
        EXPECT_EQ(std::string(c.file) == "file01e.bin" ? Events->GetEventCount() : career.GetCupCount(), 0) << c.name;
    }

    // Cut inside every field of both tables: never half read.
    for (const auto& [file, bytes] : {std::pair<std::string, std::string>{"file01e.bin", events}, {"file01c.bin", cups}}) {
        // Starts at 1 because the empty file is among the cases above, and stops before the full
        // size because the whole file is valid.
        for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
            const bool isEvents = file == "file01e.bin";
            // The copy holds exactly the bytes before the cut, so a read past the cut also leaves
            // the vector and cannot quietly pick up the rest of the real table.
            std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            CareerManager career;
            Log.clear();
            // The bytes go in directly, without a file, yet the refusal still has to name the file
            // the table belongs to.
            const bool loaded = isEvents ? Events->LoadFromBytes(part.data(), part.size())
                                         : career.LoadFromBytes(part.data(), part.size());
            EXPECT_FALSE(loaded) << file << " cut at " << cut;
            EXPECT_EQ(isEvents ? Events->GetEventCount() : career.GetCupCount(), 0) << file << " cut at " << cut;
            // Exactly one line: a failure deep inside a record must not be reported again by each
            // level above it.
            EXPECT_EQ(Log.count(file + " refused"), 1) << file << " cut at " << cut;
        }
    }
}

// writeTables is never called here, so Data holds neither table. The queries after the failed
// loads show that an empty career answers them with plain values.
TEST_F(CareerTableFiles, MissingTablesLeaveAnEmptyCareer) {
    CareerManager cups;
    EXPECT_FALSE(Events->Load(Files.get()));
    EXPECT_FALSE(cups.Load(Files.get()));
    EXPECT_TRUE(Log.contains("file01e.bin refused: the file does not open; no events"));
    EXPECT_TRUE(Log.contains("file01c.bin refused: the file does not open; no cups"));
    int32_t cup = -1;
    EXPECT_EQ(cups.FindNextEvent(cup, false, 0, 0), -1);
    // With cups loaded the fallback is the last cup's id; with none there is no id to give, so -1.
    EXPECT_EQ(cups.GetReachedCupId(), -1);
    EXPECT_EQ(cups.GetCompletionPercent(), 0);
    std::vector<int32_t> cars;
    EXPECT_EQ(Events->CollectCarsToUnlock(cars), 5);
}

TEST_F(CareerTableFiles, SampleCareerIsInTheDataFolder) {
    zorvik::io::IFileSystem* raw = nullptr;
    zorvik::CEngineObjectFactory::getActive()->createFileSystem(raw);
    // Uses a file system of its own because the fixture's one looks into the empty temporary
    // folder. The sample content is expected in content/data under the folder of the test binary.
    auto fs = qxtest::adopt(raw);
    // The index name below is relative, so the working directory has to be set first.
    ASSERT_TRUE(fs->changeWorkingDirectoryTo((qxtest::binaryDir() + "/content/data").c_str()));
    ASSERT_TRUE(fs->loadFileIndex("file000000.dat", zorvik::io::kDefaultFileIndexFormat.key, ""));
    // Events before cups again: event 0 reads as new (2) below only because loading the cups opens
    // it.
    ASSERT_TRUE(Events->Load(fs.get()));
    CareerManager cups;
    ASSERT_TRUE(cups.Load(fs.get()));
    ASSERT_EQ(cups.GetCupCount(), 2);
    ASSERT_EQ(Events->GetEventCount(), 5);
    // Cup 0: event 0 opened by the first-cup step, events 1 and 2 by the chain of next events.
    EXPECT_EQ(Events->GetEventState(0), 2);
    // The chain runs 0 to 1 to 2, and the next check expects a different race type for each of
    // these three events: 0, 1 and 5.
    EXPECT_EQ(Events->GetNextEventId(0), 1);
    EXPECT_EQ(Events->GetNextEventId(1), 2);
    EXPECT_EQ(std::vector<int32_t>({Events->GetEventRaceType(0), Events->GetEventRaceType(1), Events->GetEventRaceType(2)}),
              (std::vector<int32_t>{0, 1, 5}));
    EXPECT_EQ(Events->GetEventListEntry(0, 1), 1) << "event 0 is one lap";
    EXPECT_EQ(Events->GetSponsor(2), 0);
    EXPECT_NE(Events->GetTuningKitList(2), nullptr);
    EXPECT_NE(Events->GetDecalList(2), nullptr);
    EXPECT_EQ(cups.GetCupStarsNeeded(1), 6);
    EXPECT_EQ(cups.GetCupEventCount(1), 2);
    // Event ids equal their positions here, so looking up id 3 gives position 3.
    EXPECT_EQ(Events->FindEvent(3), 3);
    EXPECT_EQ(Events->FindEvent(4), 4);
}

} // namespace

} // namespace career_table_files_test
