// The queue files: what Save writes, what Load reads back, and damaged files.
#include "TrackingTestSupport.h"

#include "services/tracking/TrackingQueueFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

// Everything below stays inside this file when unity builds join test files.
namespace tracking_queue_files_test {

using namespace tracking_support;
using kvot::TrackingManager;

// Builds the bytes a pending file should hold: an 8-byte header (acknowledged id, then assigned
// id) and count records with consecutive ids, one event in each. pendingFile(4, 9, 5, 3) has ids
// 5, 6 and 7; a count of 0 gives the bare header.
std::string pendingFile(int32_t ack, int32_t assigned, int first, int count) {
    std::string out;
    kvot::AppendInt32(out, ack);
    kvot::AppendInt32(out, assigned);
    for (int i = first; i < first + count; ++i) kvot::AppendPackageRecord(out, i, false, 1, "{\"r\":" + std::to_string(i) + "}");
    return out;
}

class TrackingQueueFilesTest : public ::testing::Test {
protected:
    // The environment only sets the documents path and makes the bundle folder, so write() would
    // have no folder to write into without this.
    void SetUp() override { std::filesystem::create_directories(env.dir.file("documents")); }
    void write(const std::string& name, const std::string& bytes) { qxtest::writeFileBytes(env.documents(name), bytes); }
    bool exists(const std::string& name) const { return std::filesystem::exists(env.documents(name)); }
    TrackingEnvironment env;
};

TEST_F(TrackingQueueFilesTest, FirstStartReadsNothingAndTheFirstSaveWritesTheSecondFile) {
    auto m = env.makeManager();
    EXPECT_EQ(m->GetLoadedBytes(), 0);
    EXPECT_EQ(m->GetCurrentFile(), 1);
    EXPECT_EQ(kvot::s_lastAssignedPackageId, -1);
    EXPECT_EQ(kvot::s_lastAcknowledgedPackageId, -1);
    // The current file is 1 for tracking_data1.dat and -1 for tracking_data2.dat. Save writes the
    // one that is not current and the other disappears, so the two names alternate from save to
    // save.
    m->Save();
    EXPECT_TRUE(exists("tracking_data2.dat"));
    EXPECT_FALSE(exists("tracking_data1.dat"));
    EXPECT_EQ(m->GetCurrentFile(), -1);
    // Empty queues still give a file: the header alone, with both counters at -1.
    EXPECT_EQ(qxtest::readFileBytes(env.documents("tracking_data2.dat")), pendingFile(-1, -1, 0, 0));
    m->Save();
    EXPECT_TRUE(exists("tracking_data1.dat"));
    EXPECT_FALSE(exists("tracking_data2.dat"));
}

TEST_F(TrackingQueueFilesTest, TheSecondPendingFileIsReadWhenBothExist) {
    // The two files differ in ids and in both counters, so 5 to 7, 4 and 9 below can only come
    // from the second.
    write("tracking_data1.dat", pendingFile(1, 2, 1, 2));
    write("tracking_data2.dat", pendingFile(4, 9, 5, 3));
    auto m = env.makeManager();
    EXPECT_EQ(m->GetCurrentFile(), -1);
    EXPECT_EQ(ids(m->GetNormalPackages()), (std::vector<int32_t>{5, 6, 7}));
    EXPECT_EQ(kvot::s_lastAcknowledgedPackageId, 4);
    EXPECT_EQ(kvot::s_lastAssignedPackageId, 9);
    // The loaded size covers the header as well as the records.
    EXPECT_EQ(m->GetLoadedBytes(), static_cast<int32_t>(pendingFile(4, 9, 5, 3).size()));
    EXPECT_TRUE(m->GetNormalPackages()[0]->m_persisted);
}

TEST_F(TrackingQueueFilesTest, LoadKeepsAHundredRecordsAndSaveCarriesTheRestOver) {
    write("tracking_data1.dat", pendingFile(0, 150, 1, 150));
    auto m = env.makeManager();
    ASSERT_EQ(m->GetNormalPackages().size(), 100u);
    // The server confirms 20 of them, then five packages are made.
    env.script.replies = {std::string("200|20")};
    // These three updates take in the reply "200|20": ids 1 to 20 leave the front of the queue and
    // 80 of the 100 loaded packages remain.
    m->Update(4000);
    m->Update(16);
    m->Update(16);
    EXPECT_EQ(m->GetNormalPackages().size(), 80u);
    // Too long to join the loaded packages or one another.
    for (int i = 0; i < 5; ++i) m->AddToNormalPackages(eventOfLength(4995));
    // Memory now holds 21 to 100 and the new 151 to 155, while 101 to 150 exist only in the old
    // file. Save has to put those between the two groups, or the ids in the new file would be out
    // of order or missing.
    m->Save();
    std::string expected;
    kvot::AppendInt32(expected, 20);
    // New ids go on from the 150 in the old header, not from the last loaded id 100, so five
    // packages bring the counter to 155.
    kvot::AppendInt32(expected, 155);
    for (int i = 21; i <= 150; ++i) kvot::AppendPackageRecord(expected, i, false, 1, "{\"r\":" + std::to_string(i) + "}");
    for (int i = 151; i <= 155; ++i) kvot::AppendPackageRecord(expected, i, false, 1, eventOfLength(4995));
    EXPECT_EQ(qxtest::readFileBytes(env.documents("tracking_data2.dat")), expected);
    EXPECT_EQ(ids(m->GetNormalPackages()).front(), 21);
    // Saving also refills the queue up to the limit of 100, here with ids 21 to 120 of the 135
    // records written.
    EXPECT_EQ(m->GetNormalPackages().size(), 100u);
    EXPECT_FALSE(exists("tracking_data1.dat"));
}

TEST_F(TrackingQueueFilesTest, StoredBatchIsQueuedWithItsCountAtTheNextStart) {
    const std::string text = "{\n\t\"data\" : \n\t{\n\t\t\"button\" : 4,\n\t\t\"count\" : 0,\n\t\t\"ver\" : \"1v\"\n\t}\n}\n";
    write("tracking_data1.dat", pendingFile(-1, 3, 0, 0));
    std::string batches;
    kvot::AppendBatchEntry(batches, text, 3);
    // An entry whose text has no count field to fill in: the queue is still expected to hold one
    // package, with no batch left over.
    kvot::AppendBatchEntry(batches, "{\"no count here\":1}", 2);
    write("batched_tracked_events.dat", batches);
    auto m = env.makeManager();
    ASSERT_EQ(m->GetNormalPackages().size(), 1u);
    // The header's last assigned id is 3, so the package made from the batch gets 4.
    EXPECT_EQ(m->GetNormalPackages()[0]->m_id, 4);
    EXPECT_NE(m->GetNormalPackages()[0]->m_text.find("\"count\" : 3,"), std::string::npos);
    EXPECT_TRUE(m->GetBatches().empty());
    m->Save();
    // The batch now lives in the pending file as a package. An entry left here would be queued a
    // second time at the next start.
    EXPECT_EQ(qxtest::readFileBytes(env.documents("batched_tracked_events.dat")), "");
    EXPECT_EQ(m->GetNormalPackages().size(), 1u);
}

TEST_F(TrackingQueueFilesTest, PartialBatchesAndPriorityPackagesSurviveASave) {
    auto m = env.makeManager();
    m->Save(); // the pending file exists: later loads keep the batches
    // The templates give event 102 a batch_size of 3, so a single one leaves an open batch with
    // count 1. The second argument 1 puts event 104 in the priority queue.
    m->AddEvent(102, 0, 9);
    m->AddEvent(104, 1);
    m->Update(0);
    ASSERT_EQ(m->GetBatches().size(), 1u);
    m->Save();
    EXPECT_EQ(m->GetBatches().size(), 1u);
    EXPECT_EQ(m->GetPriorityPackages().size(), 1u);
    EXPECT_TRUE(m->GetPriorityPackages()[0]->m_persisted);
    EXPECT_EQ(m->GetBatches().begin()->second, 1);
}

TEST_F(TrackingQueueFilesTest, SealedPackageStaysSealedAfterARestart) {
    {
        auto m = env.makeManager();
        kvot::s_lastAssignedPackageId = 1;
        m->AddToNormalPackages("{\"a\":1}");
        // The server acknowledges 0, below the id 2 this package gets, so the package stays
        // queued. Transfers after this one get the default "200".
        env.script.replies = {std::string("200|0")};
        m->Update(4000);
        m->Update(16);
        m->Update(16);
        m->Update(16);
        ASSERT_TRUE(m->GetNormalPackages()[0]->m_sealed);
        m->Save();
        // The state is static and outlives the manager, so it is set back by hand to imitate a new
        // process.
        TrackingManager::s_state = kvot::TS_IDLE;
    }
    auto m = env.makeManager();
    ASSERT_EQ(m->GetNormalPackages().size(), 1u);
    EXPECT_TRUE(m->GetNormalPackages()[0]->m_sealed);
    // A text this short would join an open package. A sealed one takes no more events, so a second
    // package appears and the first keeps its count of 1.
    m->AddToNormalPackages("{\"b\":1}");
    EXPECT_EQ(m->GetNormalPackages().size(), 2u);
    EXPECT_EQ(m->GetNormalPackages()[0]->m_eventCount, 1);
}

TEST_F(TrackingQueueFilesTest, DamagedFilesKeepTheRecordsBeforeTheDamageAndLoseNothing) {
    const std::string good = pendingFile(2, 9, 3, 2);
    // Lays out a record by hand (id, zero byte, event count, text length, text, closing zero), so
    // that the length and the closing zero can contradict the text.
    auto record = [](int32_t id, int32_t count, int32_t length, const std::string& text, bool zero) {
        std::string out;
        kvot::AppendInt32(out, id);
        out += '\0';
        kvot::AppendInt32(out, count);
        kvot::AppendInt32(out, length);
        out += text;
        if (zero) out += '\0';
        return out;
    };
    struct Case {
        const char* name;
        std::string tail;
    };
    // For example, "cut short in the text" announces 10 bytes and has 3, and "no closing zero" has
    // an X where the zero belongs.
    const std::vector<Case> cases = {
        {"cut short in the fields", std::string("\x05\x00\x00", 3)},
        {"cut short in the text", record(5, 1, 10, "abc", false)},
        {"length above the bytes left", record(5, 1, 1000, "abcd", true)},
        {"length above the cap", record(5, 1, kvot::kMaxRecordTextLength + 1, "x", true)},
        {"negative length", record(5, 1, -4, "abcd", true)},
        {"negative count", record(5, -1, 4, "abcd", true)},
        {"no closing zero", record(5, 1, 4, "abcdX", false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Save and the .damaged copies leave files behind that would otherwise mix with the next
        // case.
        std::filesystem::remove_all(env.dir.file("documents"));
        std::filesystem::create_directories(env.dir.file("documents"));
        write("tracking_data2.dat", good + c.tail);
        // The priority file has no header, so the 8 header bytes are cut off and one record with
        // id 0 remains before the damage.
        write("prio_tracking_data.dat", pendingFile(0, 0, 0, 1).substr(8) + c.tail);
        std::string batches;
        kvot::AppendBatchEntry(batches, "{\"k\":1}", 1);
        write("batched_tracked_events.dat", batches + std::string({'\x03', '\0', '\0', '\0', 'a', 'b'}));
        {
            auto m = env.makeManager();
            EXPECT_EQ(ids(m->GetNormalPackages()), (std::vector<int32_t>{3, 4}));
            EXPECT_EQ(m->GetPriorityPackages().size(), 1u);
            EXPECT_EQ(m->GetLoadedBytes(), static_cast<int32_t>(good.size()));
            // The file is cut back to its good part and the tail goes to the .damaged file
            // unchanged, so the two together still hold every byte.
            EXPECT_EQ(qxtest::readFileBytes(env.documents("tracking_data2.dat")), good);
            EXPECT_EQ(qxtest::readFileBytes(env.documents("tracking_data2.dat.damaged")), c.tail);
            EXPECT_EQ(qxtest::readFileBytes(env.documents("prio_tracking_data.dat.damaged")), c.tail);
            EXPECT_EQ(qxtest::readFileBytes(env.documents("batched_tracked_events.dat.damaged")),
                      std::string({'\x03', '\0', '\0', '\0', 'a', 'b'}));
            m->Save();
            EXPECT_EQ(ids(m->GetNormalPackages()), (std::vector<int32_t>{3, 4}));
        }
        // A second start reads what Save wrote and must find the same packages, without meeting
        // the damage again.
        auto again = env.makeManager();
        EXPECT_EQ(ids(again->GetNormalPackages()), (std::vector<int32_t>{3, 4}));
    }
}

TEST_F(TrackingQueueFilesTest, AShortHeaderIsMovedAsideWhole) {
    write("tracking_data1.dat", "abc");
    kvot::s_lastAssignedPackageId = 12;
    auto m = env.makeManager();
    EXPECT_TRUE(m->GetNormalPackages().empty());
    EXPECT_EQ(m->GetLoadedBytes(), 0);
    // Three bytes cannot hold the 8-byte header, so there is no good part to keep and the whole
    // content is moved.
    EXPECT_EQ(qxtest::readFileBytes(env.documents("tracking_data1.dat.damaged")), "abc");
    m->Save();
    EXPECT_EQ(qxtest::readFileBytes(env.documents("tracking_data2.dat")).size(), 8u);
}

TEST_F(TrackingQueueFilesTest, ASaveStoppedBeforeNamingTheNewFileIsRecovered) {
    // The old file was removed, the complete new one still has its temporary name.
    write("tracking_data2.dat.tmp", pendingFile(1, 8, 7, 2));
    // With no pending file under a final name, the start gives the temporary file its proper name
    // and reads it.
    auto m = env.makeManager();
    EXPECT_EQ(ids(m->GetNormalPackages()), (std::vector<int32_t>{7, 8}));
    EXPECT_TRUE(exists("tracking_data2.dat"));
    EXPECT_FALSE(exists("tracking_data2.dat.tmp"));
}

TEST_F(TrackingQueueFilesTest, AFolderThatCannotBeWrittenLeavesEverythingAsItWas) {
    write("tracking_data1.dat", pendingFile(1, 8, 7, 2));
    auto m = env.makeManager();
    m->AddToNormalPackages("{\"new\":1}");
    // A directory cannot be opened for writing as a file, not even by root, whom folder
    // permissions would not stop.
    std::filesystem::create_directory(env.documents("tracking_data2.dat.tmp")); // in the way of the write
    m->Save();
    EXPECT_EQ(m->GetCurrentFile(), 1);
    ASSERT_EQ(m->GetNormalPackages().size(), 2u);
    // The short event joined the loaded front package, making 1 + 1 events in it and still two
    // packages. Reloading from the old file after the failed save would lose it.
    EXPECT_EQ(m->GetNormalPackages()[0]->m_eventCount, 2);
    EXPECT_EQ(qxtest::readFileBytes(env.documents("tracking_data1.dat")), pendingFile(1, 8, 7, 2));
    std::filesystem::remove(env.documents("tracking_data2.dat.tmp"));
}

} // namespace tracking_queue_files_test
