// The track list over ".track" files written by the content tool's writer: headers, states and
// section lookups, the refusals of damaged files, the lookups by id, name and device, and the
// twelve generated track files of the sample content read through its file index.
#include "game/track/TrackTestSupport.h"

#include "CEngineObjectFactory.h"
#include "FileIndexFormat.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "track/TrackList.h"
#include "track/TrackObject.h"

#include <filesystem>

// Everything below stays inside this file when unity builds join test files.
namespace track_list_test {

namespace {

using namespace zorvik;

std::string header(int32_t id, int32_t stateWord, int32_t farBase = 10000) {
    int32_t words[::track::kHeaderWords] = {};
    words[::track::WORD_TRACK_ID] = id;
    words[::track::WORD_INITIAL_STATE] = stateWord;
    for (int w = 0; w < 12; ++w) words[::track::WORD_FAR_DISTANCE_0 + w] = farBase + 1000 * w;
    words[37] = 0x7777;
    return qxtools::track::buildTrackFile(words, std::string("\x00\x00\x00\x00", 4));
}

class TrackListTest : public ::testing::Test {
protected:
    void SetUp() override {
        io::IFileSystem* raw = nullptr;
        CEngineObjectFactory::getActive()->createFileSystem(raw);
        Files = qxtest::adopt(raw);
        List = TrackList::GetInstance();
        List->SetFileSystem(Files.get(), Folder.path().string());
        Log.install();
    }
    void TearDown() override {
        Log.uninstall();
        TrackList::DestroyInstance();
        Files = nullptr;
    }
    void write(int index, const std::string& bytes) {
        qxtest::writeFileBytes(Folder.file(::track::kTrackFileNames[index]), bytes);
    }
    // All twelve files, track i with id 12 - i and state word i.
    void writeAll() {
        for (int i = 0; i < 12; ++i) write(i, header(12 - i, i));
    }

    qxtest::RecordingLogger Log;
    qxtest::TempDir Folder;
    boost::intrusive_ptr<io::IFileSystem> Files;
    TrackList* List = nullptr;
};

} // namespace

TEST_F(TrackListTest, LoadsEveryHeaderAndState) {
    writeAll();
    write(3, header(9, 0x00050002));
    List->Load();
    EXPECT_EQ(List->GetTrackCount(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const TrackInfo* info = List->GetTrackInfo(i);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->m_bLoaded);
        EXPECT_EQ(List->GetHeaderWord(i, 37), 0x7777);
        EXPECT_EQ(List->GetTrackFileName(i), ::track::kTrackFileNames[i]);
    }
    EXPECT_EQ(List->FindTrack(12), 0);
    EXPECT_EQ(List->FindTrack(1), 11);
    // two headers carry id 9: the first index wins
    EXPECT_EQ(List->FindTrack(9), 3);
    // the state is the low half of header word 10
    EXPECT_EQ(List->GetTrackState(3), 2);
    EXPECT_EQ(List->GetTrackState(7), 7);
    EXPECT_EQ(List->GetHeaderWord(0, 38), 0);
    EXPECT_EQ(List->GetHeaderWord(12, 0), 0);
    EXPECT_TRUE(Log.lines().empty());
}

TEST_F(TrackListTest, MissingAndShortFiles) {
    writeAll();
    std::filesystem::remove(Folder.file(::track::kTrackFileNames[4]));
    // section 0 of the file cut after the byte before the header and 10 header bytes
    write(6, header(6, 1).substr(0, 2 + 12 + 1 + 10));
    List->Load();
    EXPECT_TRUE(Log.contains("Iceland.track does not open"));
    EXPECT_TRUE(Log.contains("has no header"));
    EXPECT_TRUE(Log.contains("header of Monaco.track is short"));
    // the missing track's entry is zeroed and matches no id, not even 0
    const TrackInfo* missing = List->GetTrackInfo(4);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->m_bLoaded);
    EXPECT_EQ(missing->m_fileName, "Iceland.track");
    EXPECT_EQ(List->FindTrack(0), -1);
    EXPECT_EQ(List->FindTrack(8), -1);
    EXPECT_EQ(List->GetTrackState(4), 0);
    // the short header keeps what it had, zeros after
    EXPECT_EQ(List->FindTrack(6), 6);
    EXPECT_EQ(List->GetHeaderWord(6, 1), 0);
    EXPECT_EQ(List->GetTrackState(6), 0);
    EXPECT_EQ(List->GetHeaderWord(6, 37), 0);
}

TEST_F(TrackListTest, SectionLookupRefusesWhatTheFileDoesNotHold) {
    writeAll();
    auto withEntry = [](uint16_t count, uint32_t offset) {
        std::string bytes;
        bytes += static_cast<char>(count & 0xFF);
        bytes += static_cast<char>(count >> 8);
        for (int k = 0; k < 4; ++k) bytes += static_cast<char>((offset >> (8 * k)) & 0xFF);
        bytes.append(2, '\0');
        return bytes + "data";
    };
    write(1, withEntry(1, 4));          // section 0 ends exactly at the end of the file
    write(2, withEntry(1, 5));          // one byte past it
    write(3, withEntry(1, 0xFFFFFFFFu)); // far past it
    write(5, std::string("\x01", 1));    // no whole count
    write(7, withEntry(3, 0));           // three sections, one entry
    const struct {
        int Index, Section;
        bool Opens;
        const char* Logged;
    } cases[] = {
        {0, 0, true, nullptr},
        {0, 1, true, nullptr},
        {0, 2, false, "has 2 sections, no section 2"},
        {0, -1, false, "no section -1"},
        {1, 0, true, nullptr},
        {2, 0, false, "lies past the end"},
        {3, 0, false, "lies past the end"},
        {5, 0, false, nullptr},
        {7, 1, false, "lies past the end"},
        {-1, 0, false, "no track -1"},
        {12, 0, false, "no track 12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Index) + " section " + std::to_string(c.Section));
        Log.clear();
        auto file = qxtest::adopt(List->OpenTrackSection(c.Index, c.Section));
        EXPECT_EQ(static_cast<bool>(file), c.Opens);
        if (!c.Opens) EXPECT_FALSE(Log.lines().empty());
        if (c.Logged) EXPECT_TRUE(Log.contains(c.Logged));
    }
    // a section opens at its data: section 1 of a tool-written file is its object section
    auto objects = qxtest::adopt(List->OpenTrackSection(0, 1));
    ASSERT_TRUE(objects);
    EXPECT_EQ(objects->getPos(), 2 + 12 + 1 + ::track::kHeaderBytes);
    TrackObjectList list;
    EXPECT_TRUE(ReadTrackObjects(objects.get(), list));
    EXPECT_TRUE(list.empty());
    // the file keeps its name, which the track loader cuts into the base name
    EXPECT_STREQ(objects->getFileName(), "Alps.track");
}

TEST_F(TrackListTest, LookupsByIdNameAndState) {
    writeAll();
    write(2, header(3, 2));
    write(5, header(6, -1));
    List->Load();
    EXPECT_EQ(List->FindTrack(99), -1);
    EXPECT_EQ(List->GetTrackBaseName(8), "NewOrleans");
    EXPECT_EQ(List->GetTrackBaseName(-1), "");
    EXPECT_EQ(List->GetTrackBaseName(12), "");
    EXPECT_EQ(List->GetTrackFileName(-3), "");
    List->SetTrackState(0, 0);
    List->SetTrackState(99, 5); // ignored
    List->UnlockAllTracks();
    EXPECT_EQ(List->GetTrackState(0), 1);
    EXPECT_EQ(List->GetTrackState(1), 1);
    EXPECT_EQ(List->GetTrackState(2), 2);
    EXPECT_EQ(List->GetTrackState(5), -1);
    // voice lines by the track's id
    const int32_t voices[13] = {-1, 102, 109, 101, 104, 106, 103, 105, 108, 112, 111, 107, 110};
    for (int id = 0; id <= 13; ++id) {
        write(0, header(id, 0));
        List->Load();
        EXPECT_EQ(List->GetTrackVoiceId(0), id <= 12 ? voices[id] : -1) << id;
    }
    EXPECT_EQ(List->GetTrackVoiceId(-1), -1);
}

TEST_F(TrackListTest, DeviceLimitByModel) {
    writeAll();
    int32_t words[::track::kHeaderWords] = {};
    for (int w = 20; w < 32; ++w) words[w] = 20000 + 1000 * w; // word 20 is 40000, word 31 51000
    words[25] = -1;
    words[28] = 250000;
    write(0, qxtools::track::buildTrackFile(words, std::string(4, '\0')));
    List->Load();
    // before the detail settings are chosen the limit is 100000, and no model gives the limit
    EXPECT_EQ(List->GetDeviceLimit(0), 100000.f);
    const int word[14] = {20, 21, 22, 23, 24, 25, 26, 27, 29, 30, 31, 28, 28, 28};
    for (int model = 0; model < 14; ++model) {
        List->SetDeviceModel(model);
        const float expected = word[model] == 25 || word[model] == 28 ? 100000.f : 20000.f + 1000.f * word[model];
        EXPECT_EQ(List->GetDeviceLimit(0), expected) << model;
    }
    List->SetDeviceModel(14);
    EXPECT_EQ(List->GetDeviceLimit(0), 100000.f);
    List->SetDeviceModel(0);
    List->SetDeviceLimit(30000.f);
    EXPECT_EQ(List->GetDeviceLimit(0), 30000.f);
    EXPECT_EQ(List->GetDeviceLimit(42), 30000.f);
}

TEST(TrackListSampleContent, LoadsTheTwelveGeneratedTracks) {
    qxtest::RecordingLogger log;
    log.install();
    io::IFileSystem* raw = nullptr;
    CEngineObjectFactory::getActive()->createFileSystem(raw);
    auto fs = qxtest::adopt(raw);
    const std::string data = qxtest::binaryDir() + "/content/data";
    ASSERT_TRUE(fs->changeWorkingDirectoryTo(data.c_str()));
    ASSERT_TRUE(fs->loadFileIndex("file000000.dat", io::kDefaultFileIndexFormat.key, ""));
    TrackList* list = TrackList::GetInstance();
    list->SetFileSystem(fs.get(), data);
    list->Load();
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(::track::kTrackFileNames[i]);
        EXPECT_TRUE(list->GetTrackInfo(i)->m_bLoaded);
        EXPECT_EQ(list->FindTrack(i + 1), i);
        EXPECT_EQ(list->GetTrackState(i), i == 0 ? 1 : 0);
        EXPECT_EQ(list->GetHeaderWord(i, ::track::WORD_FAR_DISTANCE_0 + 8), 100000);
        // the header the description asked for, read back
        qxtools::track::TrackDescription description;
        std::string error;
        ASSERT_TRUE(qxtools::track::readTrackDescription(
            tracktest::sampleDescription(list->GetTrackBaseName(i).c_str()), description, &error))
            << error;
        for (int w = 0; w < ::track::kHeaderWords; ++w) EXPECT_EQ(list->GetHeaderWord(i, w), description.Header[w]) << w;
        // and the objects it placed
        auto section = qxtest::adopt(list->OpenTrackSection(i, ::track::SECTION_OBJECTS));
        ASSERT_TRUE(section);
        TrackObjectList objects;
        EXPECT_TRUE(ReadTrackObjects(section.get(), objects));
        EXPECT_EQ(objects.size(), description.Objects.size());
    }
    EXPECT_EQ(list->GetTrackBaseName(8), "NewOrleans");
    TrackList::DestroyInstance();
    for (const auto& line : log.lines()) EXPECT_LT(line.level, 2) << line.text;
    log.uninstall();
}

} // namespace track_list_test
