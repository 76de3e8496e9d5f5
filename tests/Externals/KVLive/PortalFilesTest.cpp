// The portal manager's files in the documents folder: trophy.sav byte for byte, binding and the
// flags read back, the login file through the manager, user files under their lower-cased names,
// and writes that fail or meet an unreadable file losing nothing.
#include "PortalTestSupport.h"

#include "KVLiveManager/KVLiveState.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

using kvlive::TrophyBytes;

// Each test gets its own manager over a documents folder below root. Doc, Read and Write go
// straight to the disk, so what the manager writes is judged without its own reading code, and it
// can be handed files it would never write itself.
class PortalFilesTest : public kvlive_test::PortalFixture {
protected:
    // The base fixture is set up before the manager is made, and TearDown goes the other way
    // round, so the manager lives only while the fixture is in place.
    void SetUp() override {
        PortalFixture::SetUp();
        manager = std::make_unique<KVLiveStateKVLIVE>();
    }
    void TearDown() override {
        // The hook is set through a free function and outlives a test body. An ASSERT that fails
        // returns early from the test, so the hook is cleared here too, or the injected fault
        // would reach the tests that follow.
        platform::device::setDurableFaultHook({});
        manager.reset();
        PortalFixture::TearDown();
    }
    std::filesystem::path Doc(const std::string& name) const { return root / "documents" / name; }
    // Gives nullopt for a file that cannot be opened, so a missing file and an empty one stay
    // apart.
    std::optional<std::string> Read(const std::string& name) const {
        std::ifstream in(Doc(name), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces the whole file. The stream is a temporary that closes at the end of the statement,
    // so the bytes are written out before the manager is called.
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(Doc(name), std::ios::binary) << bytes;
    }
    // A trophy file: the header, the account id and the given flags.
    static std::string TrophyFile(int32_t account, std::initializer_list<int> flags) {
        // The layout is 15 header bytes at 0 to 14, the account at 15 to 18 and flag i at byte 19
        // + i. The last flag, 1004, lands on byte 1023, the last of the 1024.
        std::string f(kvlive::kTrophyFileSize, '\0');
        f.replace(0, 15, "_Trophy_Header_");
        // The account is stored low byte first: 42 gives 2A 00 00 00. Going through uint32_t keeps
        // the shifts of a negative account well defined, and -1 gives FF four times.
        for (int i = 0; i < 4; ++i) f[15 + i] = static_cast<char>((static_cast<uint32_t>(account) >> (8 * i)) & 0xff);
        for (int flag : flags) f[19 + flag] = 1;
        return f;
    }

    std::unique_ptr<KVLiveStateKVLIVE> manager;
};

TEST_F(PortalFilesTest, NotifyTrophyWritesTheFileByteForByte) {
    // Only the last header character differs, so a check that compared fewer than 15 bytes would
    // take this file for a good one.
    std::string foreign = TrophyFile(42, {3});
    foreign[14] = '-';
    struct Case {
        const char* name;
        // No value means that no file exists before the call; in the field for the state
        // afterwards, it means the call must not have made one.
        std::optional<std::string> before;
        // Indexes 0 to 1004 are accepted. The refused ones are picked for where 19 + index would
        // land: -1 on byte 18, inside the account; -20 on byte -1, before the buffer; 1005 on byte
        // 1024, just past the end.
        int32_t index;
        bool result;
        // The short file has 21 bytes: the header, account 42, flag 0 clear and flag 1 set. Its
        // length is passed explicitly because the literal holds zero bytes. Flag 9 is then added
        // to a full-size file that still has flag 1.
        std::optional<std::string> after;
    } cases[] = {
        {"first trophy without a file", std::nullopt, 0, true, TrophyFile(-1, {0})},
        {"last index sets the last byte", std::nullopt, 1004, true, TrophyFile(-1, {1004})},
        {"one past the last", std::nullopt, 1005, false, std::nullopt},
        {"negative index", std::nullopt, -1, false, std::nullopt},
        {"far negative index", TrophyFile(7, {1}), -20, false, TrophyFile(7, {1})},
        {"past the last on a file", TrophyFile(7, {1}), 1005, false, TrophyFile(7, {1})},
        {"bound file keeps its account", TrophyFile(42, {3}), 7, true, TrophyFile(42, {3, 7})},
        {"foreign header clears before the new flag", foreign, 5, true, TrophyFile(-1, {5})},
        {"short file read over zeros", std::string("_Trophy_Header_\x2a\0\0\0\0\x01", 21), 9, true,
         TrophyFile(42, {1, 9})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so the file of the case before must go; a case without a
        // starting file would otherwise run on that one.
        std::filesystem::remove(Doc("trophy.sav"));
        if (c.before) Write("trophy.sav", *c.before);
        EXPECT_EQ(manager->NotifyTrophy(c.index), c.result);
        std::optional<std::string> after = Read("trophy.sav");
        // An ASSERT rather than an EXPECT, because the next line dereferences both values.
        ASSERT_EQ(after.has_value(), c.after.has_value());
        if (c.after) EXPECT_EQ(*after, *c.after);
        // The temporary file must be gone after a successful write, and a refused index must not
        // have left one either.
        EXPECT_FALSE(std::filesystem::exists(Doc("trophy.sav.tmp")));
    }
    // The fresh file's bytes spelled out: header, 15 to 18 all 0xFF, 19 = 1, the rest 0.
    std::filesystem::remove(Doc("trophy.sav"));
    ASSERT_TRUE(manager->NotifyTrophy(0));
    std::string bytes = *Read("trophy.sav");
    ASSERT_EQ(bytes.size(), 1024u);
    EXPECT_EQ(bytes.substr(0, 15), "_Trophy_Header_");
    // The cast is needed where char is signed: the byte would compare as -1 and not as 0xFF.
    for (int i = 15; i < 19; ++i) EXPECT_EQ(static_cast<uint8_t>(bytes[i]), 0xFF);
    EXPECT_EQ(bytes[19], 1);
    EXPECT_EQ(bytes.find_first_not_of('\0', 20), std::string::npos);
    // The print record gathers the text of all the cases above, so these two checks show that each
    // message came at least once, not which case printed it.
    EXPECT_TRUE(print.Has("[NotifyTrophy] No trophy profile, Create a new profile!\n"));
    EXPECT_TRUE(print.Has("[NotifyTrophy] Header check failed! Clear ALL RECORD!\n"));
}

TEST_F(PortalFilesTest, BindingKeepsTheFlagsAndTheFlagsBelongToTheBoundAccount) {
    // Account -1 is what NotifyTrophy writes into a fresh file, so this stands for trophies earned
    // before anyone signed in. Binding may change bytes 15 to 18 only.
    Write("trophy.sav", TrophyFile(-1, {3, 7}));
    ASSERT_TRUE(manager->BindTrophyAccount(42));
    EXPECT_EQ(*Read("trophy.sav"), TrophyFile(42, {3, 7}));
    std::optional<std::vector<uint8_t>> flags = manager->GetTrophyData(42);
    ASSERT_TRUE(flags);
    ASSERT_EQ(flags->size(), 1005u);
    for (size_t i = 0; i < flags->size(); ++i) EXPECT_EQ((*flags)[i], (i == 3 || i == 7) ? 1 : 0) << i;

    // Binding to another account hands the same flags over: 43 can now read them and 42 no longer
    // can, since GetTrophyData answers only for the account held in the file.
    ASSERT_TRUE(manager->BindTrophyAccount(43));
    EXPECT_FALSE(manager->GetTrophyData(42));
    EXPECT_TRUE(manager->GetTrophyData(43));

    // An unbound file has no flags for any signed-in account until it is bound.
    std::filesystem::remove(Doc("trophy.sav"));
    EXPECT_FALSE(manager->GetTrophyData(43));
    ASSERT_TRUE(manager->NotifyTrophy(2));
    EXPECT_FALSE(manager->GetTrophyData(43));
    // Binding without a file starts from zeros; a foreign header keeps its flag bytes.
    std::filesystem::remove(Doc("trophy.sav"));
    ASSERT_TRUE(manager->BindTrophyAccount(5));
    EXPECT_EQ(*Read("trophy.sav"), TrophyFile(5, {}));
    // Here BindTrophyAccount differs from NotifyTrophy: it repairs the header and keeps flag 4,
    // where NotifyTrophy wipes the flags of such a file. GetTrophyData refuses the file until the
    // header is repaired, although the account already matches.
    std::string foreign = TrophyFile(9, {4});
    foreign[0] = 'x';
    Write("trophy.sav", foreign);
    EXPECT_FALSE(manager->GetTrophyData(9));
    ASSERT_TRUE(manager->BindTrophyAccount(9));
    EXPECT_EQ(*Read("trophy.sav"), TrophyFile(9, {4}));
}

TEST_F(PortalFilesTest, FailedWritesAndUnreadableFilesLoseNothing) {
    const std::string before = TrophyFile(42, {3, 7});
    Write("trophy.sav", before);
    // The fault is placed at each step of a durable write in turn. Even when the last one, the
    // rename, fails, the old file must be whole and the temporary one gone.
    for (auto step : {platform::device::DurableStep::Open, platform::device::DurableStep::Write,
                      platform::device::DurableStep::Sync, platform::device::DurableStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        // The hook returns an errno value to make a step fail and 0 to let it go on, so only the
        // chosen step fails in each round.
        platform::device::setDurableFaultHook(
            [step](platform::device::DurableStep s, int) { return s == step ? EIO : 0; });
        std::string error;
        EXPECT_FALSE(manager->NotifyTrophy(9, &error));
        // The reason names the file and the fault.
        EXPECT_NE(error.find("trophy.sav"), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
        EXPECT_FALSE(manager->BindTrophyAccount(1));
        // User files meet the same injected fault as the trophy file. No save1.dat existed before,
        // so a failed save must leave none behind, not even an empty one.
        EXPECT_FALSE(manager->SaveFile("save1.dat", "abc", 3));
        EXPECT_EQ(*Read("trophy.sav"), before);
        EXPECT_FALSE(Read("save1.dat"));
        EXPECT_FALSE(std::filesystem::exists(Doc("trophy.sav.tmp")));
    }
    // Cleared before the next part, so that the failures there come from the file itself and not
    // from the hook.
    platform::device::setDurableFaultHook({});
    EXPECT_TRUE(print.Has("SaveTrophyData(), Error creating file trophy.sav \n"));
    EXPECT_TRUE(print.Has("BindTrophyAccount(), Error creating file trophy.sav \n"));

    // A trophy.sav that exists but cannot be read is not replaced by a fresh file.
    std::filesystem::remove(Doc("trophy.sav"));
    // A directory under the file's name exists but cannot be read as a file. Unlike permission
    // bits, this also holds when the tests run as root.
    std::filesystem::create_directory(Doc("trophy.sav"));
    std::string error;
    EXPECT_FALSE(manager->NotifyTrophy(1, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(EISDIR)), std::string::npos) << error;
    EXPECT_FALSE(manager->BindTrophyAccount(1));
    // A fresh file would carry account -1, so asking for -1 would show up a manager that quietly
    // falls back to an empty trophy file.
    EXPECT_FALSE(manager->GetTrophyData(-1));
    EXPECT_TRUE(std::filesystem::is_directory(Doc("trophy.sav")));
}

TEST_F(PortalFilesTest, LoginFileThroughTheManager) {
    ASSERT_TRUE(manager->SaveProfile(false, "racer", "secret"));
    std::string file = *Read("profile.sav");
    // Bytes 0 to 30 are the header text with its terminating zero, byte 31 is zero here, 32 to 47
    // hold the name padded with zeros and 48 to 63 stay zero.
    ASSERT_EQ(file.size(), 64u);
    EXPECT_EQ(file.substr(0, 31), std::string("_KVLive_Profile_Head_V_0.0.0.1\0", 31));
    EXPECT_EQ(file[31], 0);
    EXPECT_EQ(file.substr(32, 16), std::string("racer") + std::string(11, '\0'));
    EXPECT_EQ(file.substr(48), std::string(16, '\0'));
    struct stat st {};
    ASSERT_EQ(stat(Doc("profile.sav").c_str(), &st), 0);
    // Only the owner may read or write the login file. The mask drops the file type bits that
    // st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    char user[32], password[32];
    // Filled first, so that the empty password below must have been written by LoadProfile and
    // cannot be there by chance.
    std::memset(password, 'x', sizeof password);
    ASSERT_TRUE(manager->LoadProfile(user, sizeof user, password, sizeof password));
    EXPECT_STREQ(user, "racer");
    EXPECT_STREQ(password, "");

    // A 16-byte name has no terminator in the file and comes back whole; a short buffer cuts.
    ASSERT_TRUE(manager->SaveProfile(true, "sixteen-letters!", "pw"));
    file = *Read("profile.sav");
    EXPECT_EQ(file.substr(32, 16), "sixteen-letters!");
    EXPECT_EQ(file.substr(48), std::string(16, '\0')) << "the remembered password is kept outside the file";
    // 17 bytes hold the 16 letters and a terminator; 4 bytes leave room for three letters, and the
    // result must still be terminated.
    char whole[17], small[4];
    ASSERT_TRUE(manager->LoadProfile(whole, sizeof whole, password, sizeof password));
    EXPECT_STREQ(whole, "sixteen-letters!");
    EXPECT_STREQ(password, "pw");
    ASSERT_TRUE(manager->LoadProfile(small, sizeof small, password, sizeof password));
    EXPECT_STREQ(small, "six");

    // Short and foreign files give no login.
    struct Bad {
        // The first file is the header alone, with nothing behind it. The second swaps the 30
        // visible header characters and keeps the rest of a good file, so only the version's last
        // digit can be the ground for refusing it.
        const char* name;
        std::string bytes;
    } bad[] = {
        {"31 bytes", file.substr(0, 31)},
        {"foreign header", "_KVLive_Profile_Head_V_0.0.0.2" + file.substr(30)},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        Write("profile.sav", b.bytes);
        EXPECT_FALSE(manager->LoadProfile(whole, sizeof whole, password, sizeof password));
    }
    std::filesystem::remove(Doc("profile.sav"));
    EXPECT_FALSE(manager->LoadProfile(whole, sizeof whole, password, sizeof password));
    EXPECT_TRUE(print.Has("LoadProfile(), File profile.sav not found \n"));
    // A documents "folder" that is a file cannot take the login file.
    std::filesystem::remove_all(root / "documents");
    std::ofstream(root / "documents") << "x";
    platform::device::setDocumentsPath((root / "documents").string());
    EXPECT_FALSE(manager->SaveProfile(true, "a", "b"));
    EXPECT_TRUE(print.Has("SaveProfile(), Error   file profile.sav \n"));
    // The password is never in the log.
    EXPECT_FALSE(print.Has("secret"));
}

TEST_F(PortalFilesTest, UserFilesLiveUnderTheirLowerCaseNames) {
    ASSERT_TRUE(manager->SaveFile("Save1.DAT", "abc", 3));
    EXPECT_EQ(*Read("save1.dat"), "abc");
    // Relies on a file system that tells upper from lower case; on one that does not, this name
    // would find save1.dat.
    EXPECT_FALSE(Read("Save1.DAT"));
    std::vector<uint8_t> data;
    ASSERT_TRUE(manager->LoadFile("SAVE1.dat", data));
    EXPECT_EQ(std::string(data.begin(), data.end()), "abc");
    // Only A to Z change.
    ASSERT_TRUE(manager->SaveFile("Ab-\xC3\x89_Z~.x", "1", 1));
    EXPECT_EQ(*Read("ab-\xC3\x89_z~.x"), "1");

    EXPECT_FALSE(manager->LoadFile("missing.dat", data));
    EXPECT_TRUE(print.Has("LoadFile(), Error creating file missing.dat \n"));
    EXPECT_FALSE(manager->SaveFile("x.dat", nullptr, 3));
    EXPECT_FALSE(manager->SaveFile("x.dat", "abc", 0));
    EXPECT_TRUE(print.Has("[KVLiveState]SaveFile(), Error data!\n"));

    // Three kinds of name are refused: those that are empty or hold a line break, those that could
    // lead out of the folder, and those of the manager's own files. The mixed-case spellings show
    // that the last kind is caught whatever the case, as lower-casing would turn them into the
    // real names.
    const char* refused[] = {"", "../escape.dat", "a/b.dat", "a\\b.dat", "..", "PROFILE.SAV", "trophy.sav",
                             "Trophy.sav.tmp", "line\nbreak"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(manager->SaveFile(name, "zz", 2));
        EXPECT_FALSE(manager->LoadFile(name, data));
    }
    // This is where "../escape.dat" would land if the name were simply joined to the documents
    // folder.
    EXPECT_FALSE(std::filesystem::exists(root / "escape.dat"));
    EXPECT_FALSE(Read("profile.sav"));
    EXPECT_FALSE(Read("trophy.sav"));
    EXPECT_TRUE(print.Has("[KVLiveState]SaveFile(), Error creating file ../escape.dat \n"));
}

// Records are split at bars and fields at carets, in the order id, text1, text2, points, text3.
// "5^a^b^10^c" therefore gives id 5 and 10 points, and a missing field reads as 0 or as empty
// text.
TEST(PortalTrophyList, RecordsFromTheReplyText) {
    struct Case {
        const char* name;
        std::string text;
        // Numbers stop at the first character that is not a digit, so " 12abc" is 12, and values
        // beyond 32 bits are held at the nearest limit. The lowest value is written as a
        // subtraction because 2147483648 does not fit an int.
        std::vector<std::pair<int32_t, int32_t>> idsAndPoints;
    } cases[] = {
        {"two entries", "5^a^b^10^c|9^d^e^20^f", {{5, 10}, {9, 20}}},
        {"a trailing bar adds an empty record", "5^a^b^10^c|", {{5, 10}, {0, 0}}},
        {"empty text is one empty record", "", {{0, 0}}},
        {"missing fields", "7|8^x", {{7, 0}, {8, 0}}},
        {"numbers as the C library reads them", " 12abc^^^ -3x", {{12, -3}}},
        {"numbers held to 32 bits", "99999999999^a^b^-99999999999", {{2147483647, -2147483647 - 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<kvlive::TrophyListRecord> list =
            KVLiveStateKVLIVE::ParseTrophyList(c.text.data(), static_cast<int32_t>(c.text.size()));
        ASSERT_EQ(list.size(), c.idsAndPoints.size());
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].id, c.idsAndPoints[i].first) << i;
            EXPECT_EQ(list[i].points, c.idsAndPoints[i].second) << i;
        }
    }
    // The record has 140 characters, so only the 127-character limit of a single text applies. The
    // three characters cut from text1 must not shift the fields behind it.
    std::string texts = "1^" + std::string(130, 'a') + "^bb^4^cc";
    std::vector<kvlive::TrophyListRecord> list = KVLiveStateKVLIVE::ParseTrophyList(texts.data(), int32_t(texts.size()));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].text1, std::string(127, 'a'));
    EXPECT_EQ(list[0].text2, "bb");
    EXPECT_EQ(list[0].points, 4);
    EXPECT_EQ(list[0].text3, "cc");
    // A field is cut to 255 characters before its split: the points past the cut are lost.
    std::string longField = "3^" + std::string(260, 'x') + "^y^9";
    list = KVLiveStateKVLIVE::ParseTrophyList(longField.data(), int32_t(longField.size()));
    EXPECT_EQ(list[0].id, 3);
    EXPECT_EQ(list[0].points, 0);
    // Only the length given is read, and no more records are kept than trophy indexes exist.
    std::string cut = "4^a^b^1^c|5";
    // The first 9 characters are exactly the first record. Reading on to the bar would give a
    // second one.
    EXPECT_EQ(KVLiveStateKVLIVE::ParseTrophyList(cut.data(), 9).size(), 1u);
    std::string many(3000, '|');
    // 3000 bars separate 3001 empty records. The count reports them all, while the parser stops at
    // 1005, one for each flag in the trophy file.
    EXPECT_EQ(kvlive::CountTrophyListRecords(many.data(), int32_t(many.size())), 3001u);
    EXPECT_EQ(KVLiveStateKVLIVE::ParseTrophyList(many.data(), int32_t(many.size())).size(), 1005u);
}

}  // namespace
