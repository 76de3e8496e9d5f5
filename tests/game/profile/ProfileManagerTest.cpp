// The save slots on disk in a temporary documents folder: first run and reload, the backup copy,
// damaged and foreign files (backup, fresh profile, the damaged file kept), failures injected
// into the durable write, a saving child killed at random moments, the profile reset, and the
// state collected from and applied to the game's managers.
#include "game/profile/CareerTestSupport.h"
#include "ProfileSaveWriter.h"
#include "game/race/PackFileFixture.h"

#include "profile/GameTracking.h"
#include "profile/ProfileManager.h"
#include "profile/SaveFile.h"

#include "CarPackWriter.h"
#include "core/ItemManagers.h"
#include "menus/FlashDataBase.h"
#include "platform/device/Documents.h"
#include "race/CarFileNames.h"
#include "race/CarManager.h"

#include "support/HelperProcess.h"
#include "support/RecordingGameShell.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <functional>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Everything below stays inside this file when unity builds join test files.
namespace profile_manager_test {

namespace {

using careertest::cup;
using careertest::event;

std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Runs the step in a child process that file permissions hold (the superuser's child drops the
// capabilities that override them); the step's answer, or -1 when the child could not run it.
int asUnprivileged(const std::function<int()>& step) {
    if (geteuid() != 0) return step();
    const pid_t pid = qxtest::forkHelper();
    if (pid == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2] = {};
        if (syscall(SYS_capget, &header, caps) != 0) _exit(100);
        const unsigned overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        caps[0].effective &= ~overrides;
        caps[0].permitted &= ~overrides;
        if (syscall(SYS_capset, &header, caps) != 0) _exit(100);
        _exit(step());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 100) return -1;
    return WEXITSTATUS(status);
}

class ProfileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::device::setDocumentsPath(Documents.path().string());
        SponsorMng::ManageInstance()->Init();
        TuningManager::ManageInstance()->Init();
        DecalsManager::ManageInstance()->Init();
        // Event 0 open, 1 waiting in cup 0; cup 1 (event 2) locked.
        ASSERT_TRUE(careertest::loadEvents(*EventManager::ManageInstance(), {event(0, 2), event(1, 3), event(2, 0)}));
        ASSERT_TRUE(careertest::loadCups(*CareerManager::ManageInstance(), {cup(0, 2, 0, {0, 1}), cup(1, 0, 5, {2})}));
        for (int i = 0; i < 2; ++i) {
            qxtools::CarFileContents car;
            car.params[carfiles::kParamId] = 10 + i;
            car.params[carfiles::kParamInitialState] = i == 0 ? 3 : 0;
            Cars.files[carfiles::kCarFileNames[i]] = qxtools::buildCarFile(car);
        }
        CarManager::ManageInstance()->SetFileOpener(Cars.Opener());
        CarManager::ManageInstance()->LoadCars();
        Log.install();
    }
    void TearDown() override {
        Log.uninstall();
        GetProfileHooks() = ProfileHooks();
        platform::device::setDurableFaultHook(nullptr);
        DestroySingletons<ProfileManager, SponsorMng, TuningManager, DecalsManager, CareerManager, EventManager,
                          CarManager, FlashDataBase>();
        platform::device::setDocumentsPath("");
    }

    // A manager started as the game starts: slot 0, then slot 1.
    ProfileManager* Start() {
        DestroySingletons<ProfileManager>();
        ProfileManager* m = ProfileManager::ManageInstance();
        m->SelectSlot(0);
        m->SelectSlot(1);
        return m;
    }
    std::string FileOf(int index) const { return qxtest::readFileBytes(ProfileManager::GetSaveFilePath(index)); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Documents.file(name)); }

    qxtest::TempDir Documents;
    PackFileFixture Cars;
    qxtest::RecordingLogger Log;
    RecordingGameShell Shell;
};

TEST_F(ProfileManagerTest, FirstRunWritesTheFilesAndTheNextRunLoadsThem) {
    ProfileManager* m = Start();
    EXPECT_TRUE(Exists("profileInit.sav") && Exists("profile1.sav") && Exists("profile1.bak"));
    m->GetProfile(1)->m_money = 4321;
    m->GetProfile(1)->SetPlayerName("Kim");
    EventManager::FindInstance()->SetEventState(0, 4);
    EventManager::FindInstance()->SetEventStars(0, 2);
    ASSERT_TRUE(m->Save());
    EXPECT_EQ(FileOf(1), FileOf(2));
    const std::string saved = FileOf(1);

    // The next run: the game's tables start over and the profile puts the progress back.
    EventManager::FindInstance()->SetEventState(0, 2);
    EventManager::FindInstance()->SetEventStars(0, 0);
    m = Start();
    EXPECT_EQ(m->GetCurrentSlot(), 1);
    EXPECT_EQ(m->GetProfile(1)->m_money, 4321);
    EXPECT_STREQ(m->GetProfile(1)->GetPlayerName(), "Kim");
    EXPECT_EQ(EventManager::FindInstance()->GetEventState(0), 4);
    EXPECT_EQ(EventManager::FindInstance()->GetEventStars(0), 2);
    EXPECT_EQ(GetCurrentProfile(), m->GetProfile(1));
    // Save, load, save: the same bytes.
    ASSERT_TRUE(m->Save());
    EXPECT_EQ(FileOf(1), saved);
    EXPECT_TRUE(Shell.alerts.empty());
    EXPECT_FALSE(Log.contains("damaged"));
}

TEST_F(ProfileManagerTest, SelectingALoadedSlotDoesNotReadItsFileAgain) {
    ProfileManager* m = Start();
    qxtest::writeFileBytes(ProfileManager::GetSaveFilePath(1), "garbage");
    m->SelectSlot(0);
    EXPECT_EQ(m->SelectSlot(1), 1);
    EXPECT_FALSE(Exists("profile1.sav.damaged"));
    EXPECT_FALSE(Log.contains("damaged"));
}

TEST_F(ProfileManagerTest, DamagedFilesFallBackToTheBackupOrAFreshProfileAndAreKept) {
    // The player's saved state: money 777 in both files.
    ProfileManager* m = Start();
    m->GetProfile(1)->m_money = 777;
    ASSERT_TRUE(m->Save());
    const std::string sound = FileOf(1);
    std::string swapped = sound;
    std::swap(swapped[0], swapped[3]);
    const struct {
        const char* name;
        std::string sav;
        std::string bak; // empty: no backup file
        int32_t money;   // what the loaded profile holds
        bool alert;
    } cases[] = {
        {"empty file, sound backup", "", sound, 777, false},
        {"truncated, sound backup", sound.substr(0, sound.size() / 2), sound, 777, false},
        {"trailing bytes, sound backup", sound + "xx", sound, 777, false},
        {"byte-swapped version, sound backup", swapped, sound, 777, false},
        {"foreign file, no backup", "not a save file at all", "", 0, true},
        {"both damaged", sound.substr(0, 100), sound.substr(0, 99), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(Documents.path()))
            if (entry.path().filename().string().rfind("profile1", 0) == 0) std::filesystem::remove(entry.path());
        qxtest::writeFileBytes(ProfileManager::GetSaveFilePath(1), c.sav);
        if (!c.bak.empty()) qxtest::writeFileBytes(ProfileManager::GetSaveFilePath(2), c.bak);
        Shell.ClearAlerts();
        Log.clear();
        m = Start();
        EXPECT_EQ(m->GetProfile(1)->m_money, c.money);
        EXPECT_EQ(Shell.alerts.size(), c.alert ? 1u : 0u);
        if (c.alert) EXPECT_NE(Shell.alerts[0].message.find("profile1.sav.damaged"), std::string::npos) << Shell.alerts[0].message;
        EXPECT_TRUE(Log.contains(c.alert ? "A new profile was started" : "backup"));
        // The damaged file is kept whole; the slot's file is sound again.
        EXPECT_EQ(qxtest::readFileBytes(Documents.file("profile1.sav.damaged")), c.sav);
        Profile check;
        const std::string now = FileOf(1);
        EXPECT_TRUE(profilesave::ReadFile(reinterpret_cast<const uint8_t*>(now.data()), now.size(), check, {"1", "d"}).ok);
        EXPECT_EQ(check.m_money, c.money);
    }
    // A second damaged file never replaces the first one kept.
    qxtest::writeFileBytes(ProfileManager::GetSaveFilePath(1), "second");
    Start();
    EXPECT_EQ(qxtest::readFileBytes(Documents.file("profile1.sav.damaged")), cases[5].sav);
    EXPECT_EQ(qxtest::readFileBytes(Documents.file("profile1.sav.damaged.2")), "second");
}

TEST_F(ProfileManagerTest, DamagedStartingStateIsRebuiltAndKept) {
    Start();
    qxtest::writeFileBytes(ProfileManager::GetSaveFilePath(0), "xx");
    Start();
    EXPECT_EQ(Shell.alerts.size(), 1u);
    EXPECT_EQ(qxtest::readFileBytes(Documents.file("profileInit.sav.damaged")), "xx");
    Profile check;
    const std::string now = FileOf(0);
    EXPECT_TRUE(profilesave::ReadFile(reinterpret_cast<const uint8_t*>(now.data()), now.size(), check, {"1", "d"}).ok);
}

// A slot file that is missing, cannot be opened or has one bit flipped: the backup is loaded,
// the slot's file is written from it, the backup is left as it was and a file that was there is
// kept aside; no fresh profile replaces the saved progress.
TEST_F(ProfileManagerTest, MissingUnreadableOrFlippedFileLoadsTheBackup) {
    ProfileManager* m = Start();
    m->GetProfile(1)->m_money = 53170;
    ASSERT_TRUE(m->Save());
    // The bytes of a loaded profile, which a load and a save give back unchanged.
    m = Start();
    ASSERT_TRUE(m->Save());
    const std::string sound = FileOf(1);
    const std::size_t moneyAt = 4 + 744 + 8 * m->GetProfile(1)->m_trackArray.size() + 36 * m->GetProfile(1)->m_carArray.size() +
                                12 * m->GetProfile(1)->m_eventArray.size() +
                                8 * (m->GetProfile(1)->m_cupArray.size() + m->GetProfile(1)->m_sponsorArray.size() +
                                     m->GetProfile(1)->m_tuningKitArray.size() + m->GetProfile(1)->m_decalArray.size()) +
                                (964 - 948);
    auto flipped = [&](std::size_t offset, int bit) {
        std::string f = sound;
        f[offset] = static_cast<char>(f[offset] ^ (1 << bit));
        return f;
    };
    ASSERT_EQ(flipped(moneyAt + 3, 4).size(), sound.size());
    enum class Sav { Missing, Folder, NoReadPermission, Bytes };
    const struct {
        const char* name;
        Sav sav;
        std::string bytes;
        const char* state; // in the load report
    } cases[] = {
        {"missing", Sav::Missing, "", "missing"},
        {"a folder in its place", Sav::Folder, "", "damaged"},
        {"no read permission", Sav::NoReadPermission, sound, "cannot be opened"},
        {"money bit 28 flipped", Sav::Bytes, flipped(moneyAt + 3, 4), "checksum"},
        {"first byte of block A flipped", Sav::Bytes, flipped(4 + 40, 0), "checksum"},
        {"last byte of block D flipped", Sav::Bytes, flipped(sound.size() - 9, 7), "checksum"},
        {"check value flipped", Sav::Bytes, flipped(sound.size() - 1, 2), "checksum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(Documents.path()))
            if (entry.path().filename().string().rfind("profile1", 0) == 0) std::filesystem::remove_all(entry.path());
        const std::string sav = ProfileManager::GetSaveFilePath(1);
        if (c.sav == Sav::Folder) std::filesystem::create_directory(sav);
        if (c.sav == Sav::Bytes || c.sav == Sav::NoReadPermission) qxtest::writeFileBytes(sav, c.bytes);
        if (c.sav == Sav::NoReadPermission) ::chmod(sav.c_str(), 0);
        qxtest::writeFileBytes(ProfileManager::GetSaveFilePath(2), sound);
        Shell.ClearAlerts();
        Log.clear();
        if (c.sav == Sav::NoReadPermission) {
            // Loaded where the permission holds; what it leaves on disk is checked below.
            const int loaded = asUnprivileged([&] {
                ProfileManager* child = Start();
                return child->GetProfile(1)->m_money == 53170 &&
                               child->GetLoadReport().find(c.state) != std::string::npos &&
                               child->GetLoadReport().find("its backup was used") != std::string::npos &&
                               Shell.alerts.empty()
                           ? 0
                           : 1;
            });
            ASSERT_EQ(loaded, 0);
            m = Start();
        } else {
            m = Start();
            EXPECT_NE(m->GetLoadReport().find(c.state), std::string::npos) << m->GetLoadReport();
            EXPECT_NE(m->GetLoadReport().find("its backup was used"), std::string::npos) << m->GetLoadReport();
        }
        EXPECT_EQ(m->GetProfile(1)->m_money, 53170);
        EXPECT_TRUE(Shell.alerts.empty());
        EXPECT_EQ(FileOf(2), sound);
        EXPECT_EQ(FileOf(1), sound);
        EXPECT_EQ(Exists("profile1.sav.damaged"), c.sav != Sav::Missing);
        if (c.sav == Sav::Bytes) EXPECT_EQ(qxtest::readFileBytes(Documents.file("profile1.sav.damaged")), c.bytes);
        // The next save keeps the progress in both files.
        ASSERT_TRUE(m->Save());
        Profile check;
        const std::string now = FileOf(2);
        ASSERT_TRUE(profilesave::ReadFile(reinterpret_cast<const uint8_t*>(now.data()), now.size(), check, {"1", "d"}).ok);
        EXPECT_EQ(check.m_money, 53170);
    }
    // Missing with a damaged backup: the progress is gone, the player is told and the damaged
    // backup is kept, not overwritten by the fresh profile.
    for (const auto& entry : std::filesystem::directory_iterator(Documents.path()))
        if (entry.path().filename().string().rfind("profile1", 0) == 0) std::filesystem::remove_all(entry.path());
    qxtest::writeFileBytes(ProfileManager::GetSaveFilePath(2), flipped(moneyAt, 0));
    Shell.ClearAlerts();
    m = Start();
    EXPECT_EQ(m->GetProfile(1)->m_money, 0);
    ASSERT_EQ(Shell.alerts.size(), 1u);
    EXPECT_NE(Shell.alerts[0].message.find("profile1.bak.damaged"), std::string::npos) << Shell.alerts[0].message;
    EXPECT_EQ(qxtest::readFileBytes(Documents.file("profile1.bak.damaged")), flipped(moneyAt, 0));
}

// A full disk or a folder that cannot be written: the save reports false, the player is told
// once what the disk still holds, and a save that goes through again ends the report.
TEST_F(ProfileManagerTest, FailedSaveIsReportedOnceWithWhatTheDiskHolds) {
    ProfileManager* m = Start();
    m->GetProfile(1)->m_money = 53170;
    ASSERT_TRUE(m->Save());
    const std::string before = FileOf(1);
    using platform::device::DurableStep;
    const struct {
        const char* name;
        DurableStep step;
        int error;
        const char* reason;
    } cases[] = {
        {"full disk", DurableStep::Write, ENOSPC, "No space left on device"},
        {"read-only folder", DurableStep::Open, EROFS, "Read-only file system"},
        {"no write permission", DurableStep::Open, EACCES, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shell.ClearAlerts();
        Log.clear();
        platform::device::setDurableFaultHook([&](DurableStep step, int) { return step == c.step ? c.error : 0; });
        m->GetProfile(1)->m_money = 79170;
        EXPECT_FALSE(m->Save());
        EXPECT_FALSE(m->Save());
        platform::device::setDurableFaultHook(nullptr);
        EXPECT_EQ(FileOf(1), before);
        ASSERT_EQ(Shell.alerts.size(), 1u) << "one alert for a run of failed saves";
        EXPECT_EQ(Shell.alerts[0].title, ProfileManager::kSaveFailedTitle);
        EXPECT_NE(Shell.alerts[0].message.find(c.reason), std::string::npos) << Shell.alerts[0].message;
        EXPECT_NE(Shell.alerts[0].message.find("money 53170"), std::string::npos) << Shell.alerts[0].message;
        EXPECT_NE(m->GetSaveError().find(c.reason), std::string::npos) << m->GetSaveError();
        EXPECT_EQ(m->GetDiskState(1).money, 53170);
        EXPECT_TRUE(Log.contains("the save failed"));
        EXPECT_TRUE(Log.contains("money 53170"));
        // The disk frees up: the save goes through and the next failure is told again.
        m->GetProfile(1)->m_money = 53170;
        ASSERT_TRUE(m->Save());
        EXPECT_TRUE(m->GetSaveError().empty());
        EXPECT_EQ(FileOf(1), before);
    }
    // A real folder without write permission, where the permission holds.
    ::chmod(Documents.path().c_str(), 0500);
    const int reported = asUnprivileged([&] {
        Shell.ClearAlerts();
        m->GetProfile(1)->m_money = 1;
        const bool saved = m->Save();
        return !saved && Shell.alerts.size() == 1 && Shell.alerts[0].message.find("money 53170") != std::string::npos &&
                       Shell.alerts[0].message.find("Permission denied") != std::string::npos
                   ? 0
                   : 1;
    });
    ::chmod(Documents.path().c_str(), 0700);
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(FileOf(1), before);
}

TEST_F(ProfileManagerTest, FailedSavesLeaveTheOldFileWholeAndLoadable) {
    ProfileManager* m = Start();
    m->GetProfile(1)->m_money = 1;
    ASSERT_TRUE(m->Save());
    const std::string before = FileOf(1);
    using platform::device::DurableStep;
    const struct {
        const char* name;
        DurableStep step;
        int call;
        int error;
    } cases[] = {
        {"open", DurableStep::Open, 0, EACCES},
        {"first write", DurableStep::Write, 0, ENOSPC},
        {"second write", DurableStep::Write, 1, ENOSPC},
        {"fsync", DurableStep::Sync, 0, EIO},
        {"rename", DurableStep::Rename, 0, EXDEV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::device::setDurableFaultHook([&](DurableStep step, int call) {
            return step == c.step && call == c.call ? c.error : 0;
        });
        m->GetProfile(1)->m_money = 2;
        EXPECT_FALSE(m->SaveSlot(m->GetProfile(1), 1));
        platform::device::setDurableFaultHook(nullptr);
        EXPECT_EQ(FileOf(1), before);
        EXPECT_FALSE(Exists("profile1.sav.tmp"));
        Profile check;
        ASSERT_TRUE(profilesave::ReadFile(reinterpret_cast<const uint8_t*>(before.data()), before.size(), check, {"1", "d"}).ok);
        EXPECT_EQ(check.m_money, 1);
    }
    EXPECT_TRUE(Log.contains("not saved"));
}

TEST_F(ProfileManagerTest, SaveKilledAtRandomMomentsLeavesAWholeOldOrNewProfile) {
    ProfileManager* m = Start();
    ASSERT_TRUE(m->Save());
    const unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = qxtest::forkHelper();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves two profiles in turn, as fast as it can, until killed.
            Profile* p = m->GetProfile(1);
            for (int32_t n = 0;; ++n) {
                p->m_money = 1000 + (n & 1);
                p->m_racesFinished = n;
                m->SaveSlot(p, 1);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 20000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string now = FileOf(1);
        Profile check;
        const profilesave::ReadResult r =
            profilesave::ReadFile(reinterpret_cast<const uint8_t*>(now.data()), now.size(), check, {"1", "d"});
        ASSERT_TRUE(r.ok) << "round " << round << ": " << r.error;
        EXPECT_TRUE(check.m_money == 0 || check.m_money == 1000 || check.m_money == 1001) << check.m_money;
        EXPECT_EQ(check.m_money == 0 ? 0 : 1000 + (check.m_racesFinished & 1), check.m_money);
    }
}

TEST_F(ProfileManagerTest, ResetKeepsSettingsAndTheStartingStateAndReloadsSlotOne) {
    ProfileManager* m = Start();
    const std::string init = FileOf(0);
    Profile* p = m->GetProfile(1);
    p->SetLanguage(3);
    p->SetCameraType(2);
    p->SetControlType(1);
    p->m_musicVolume = 20.f;
    p->m_money = 5000;
    p->m_trophies = 7;
    const int32_t startingState = EventManager::FindInstance()->GetEventState(1);
    EventManager::FindInstance()->SetEventState(1, 4);
    CarManager::FindInstance()->SetCarState(1, 3);
    ASSERT_TRUE(m->Save());
    TrackingRecorder tracking;
    m->ResetProfile();
    EXPECT_EQ(m->GetCurrentSlot(), 1);
    EXPECT_TRUE(m->IsLoaded(1));
    EXPECT_EQ(FileOf(0), init);
    EXPECT_EQ(p->GetLanguage(), 3);
    EXPECT_EQ(p->GetCameraType(), 2);
    EXPECT_EQ(p->GetControlType(), 1);
    EXPECT_EQ(p->m_musicVolume, 20.f);
    EXPECT_EQ(p->m_money, 0);
    EXPECT_EQ(p->m_trophies, 0u);
    EXPECT_EQ(EventManager::FindInstance()->GetEventState(1), startingState);
    EXPECT_EQ(CarManager::FindInstance()->GetCarState(1), 0);
    ASSERT_FALSE(tracking.Calls().empty());
    EXPECT_EQ(tracking.Calls()[0].eventId, 20837);
    EXPECT_EQ(tracking.Calls()[0].values[0].i, 5000);
}

TEST_F(ProfileManagerTest, CollectAndApplyCarriesTheManagersState) {
    ProfileManager* m = Start();
    CarManager* cars = CarManager::FindInstance();
    cars->SetCarParam(0, 42, 6);
    cars->SetCarParam(0, 43, 0x1234);
    for (int k = 0; k < 10; ++k) cars->SetCarParam(0, 47 + k, k + 1);
    cars->SetCarParam(0, 89, 0xABCDEF);
    TuningManager::FindInstance()->SetItemState(4, 2);
    Profile p;
    m->CollectFromGame(&p);
    ASSERT_GE(p.m_carArray.size(), 2u);
    EXPECT_EQ(p.m_carCount, static_cast<int32_t>(p.m_carArray.size()));
    const CarSaveEntry& e = p.m_carArray[0];
    EXPECT_EQ(e.m_carId, 10);
    EXPECT_EQ(e.m_state, 3);
    EXPECT_EQ(e.m_param42, 6);
    EXPECT_EQ(e.m_colours[0], 0xABCDEF);
    EXPECT_EQ(e.m_colourAndKits, 0x02011234u);
    const uint8_t kits2to5[4] = {3, 4, 5, 6}, kits6to9[4] = {7, 8, 9, 10};
    EXPECT_EQ(std::memcmp(e.m_kitValues2to5, kits2to5, 4), 0);
    EXPECT_EQ(std::memcmp(e.m_kitValues6to9, kits6to9, 4), 0);
    EXPECT_EQ(p.m_tuningKitArray[4].m_itemIndex, 4);
    EXPECT_EQ(p.m_tuningKitArray[4].m_state, 2);
    EXPECT_EQ(p.m_eventArray.size(), 3u);
    EXPECT_EQ(p.m_cupArray[1].m_cupId, 1);

    // Applying: states by id, a car's state only raised, unknown ids skipped, items by index.
    const struct {
        int32_t carId;
        int16_t saved;
        int32_t before;
        int32_t after;
    } carCases[] = {{10, 1, 3, 3}, {11, 2, 0, 2}, {11, 0, 2, 2}, {999, 3, 0, 0}};
    for (const auto& c : carCases) {
        SCOPED_TRACE("car " + std::to_string(c.carId) + " saved " + std::to_string(c.saved));
        const int index = c.carId == 999 ? 1 : cars->GetCarIndexById(c.carId);
        cars->SetCarState(index, c.before);
        Profile q;
        q.m_carArray = {CarSaveEntry{c.carId, c.saved, {}, 0, {}, {0, 0, 0}, 0x00050009u, {}, {}}};
        m->ApplyToGame(&q);
        EXPECT_EQ(cars->GetCarState(index), c.after);
        if (c.carId != 999) {
            EXPECT_EQ(cars->GetCarParam(index, 43), 9);
            EXPECT_EQ(cars->GetCarParam(index, 47), 5);
        }
    }
    // A kit not fitted (-1) is saved as the byte 0xFF and comes back as -1, not as level 255.
    for (int k = 0; k < 10; ++k) cars->SetCarParam(0, 47 + k, k == 3 ? 2 : -1);
    Profile roundTrip;
    m->CollectFromGame(&roundTrip);
    EXPECT_EQ((roundTrip.m_carArray[0].m_colourAndKits >> 16) & 0xFFu, 0xFFu);
    for (int k = 0; k < 10; ++k) cars->SetCarParam(0, 47 + k, 0);
    m->ApplyToGame(&roundTrip);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(cars->GetCarParam(0, 47 + k), k == 3 ? 2 : -1) << "kit " << k;
    Profile q;
    q.m_eventArray = {EventSaveEntry{2, 4, {}, 3, {}}, EventSaveEntry{99, 4, {}, 3, {}}};
    q.m_cupArray = {CupSaveEntry{1, 1, {}}, CupSaveEntry{55, 2, {}}};
    q.m_decalArray = {ItemSaveEntry{0, 0, {}}, ItemSaveEntry{1, 2, {}}};
    q.m_controlType = 2;
    q.m_musicVolume = 30.f;
    FlashDataBase* flash = FlashDataBase::ManageInstance();
    m->ApplyToGame(&q);
    EXPECT_EQ(EventManager::FindInstance()->GetEventState(2), 4);
    EXPECT_EQ(EventManager::FindInstance()->GetEventStars(2), 3);
    EXPECT_EQ(CareerManager::FindInstance()->GetCupState(1), 1);
    EXPECT_EQ(DecalsManager::FindInstance()->GetItemState(1), 2);
    EXPECT_EQ(flash->GetNumber(FlashDataBase::FindVariable("steering_control")), 2);
    EXPECT_EQ(flash->GetNumber(FlashDataBase::FindVariable("throttle_control")), 2);
    EXPECT_EQ(flash->GetNumber(FlashDataBase::FindVariable("sound_music_lvl")), 30);
}

TEST_F(ProfileManagerTest, DocumentsFolderIsMadeForThePlayerAlone) {
    const std::string folder = Documents.file("made/quorvex");
    platform::device::setDocumentsPath(folder);
    ProfileManager* m = ProfileManager::ManageInstance();
    m->SelectSlot(1);
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(folder + "/profile1.sav"));
}

TEST(ProfileMoneyTest, MoneyAndStarsSaturateAtTheLimits) {
    Profile p;
    p.m_money = INT32_MAX - 5;
    p.AddMoney(100);
    EXPECT_EQ(p.m_money, INT32_MAX);
    p.m_money = INT32_MIN + 1;
    p.AddMoney(-10);
    EXPECT_EQ(p.m_money, INT32_MIN);
    p.m_extraStars = 10;
    p.AddExtraStars(5);
    EXPECT_EQ(p.m_extraStars, 15);
    p.AddExtraStars(INT64_C(1) << 40);
    EXPECT_EQ(p.m_extraStars, INT32_MAX);
}

} // namespace

} // namespace profile_manager_test
