/*
 * Carries the player's progress between the running game's managers and the save files. On a save,
 * the live state of tracks, cars, events, cups and items is gathered into a Profile record, which
 * is built into bytes and written. On a load the record is read from disk and pushed back into the
 * managers, the Flash variables and the hooks. Since a save gathers from the live game first, a
 * record that was just read must be applied to the game before it is saved, or the game's state
 * replaces what was read. The current slot decides which record Save works on, and the loaded
 * flags keep a slot from being read twice.
 */
#include "profile/ProfileManager.h"

#include "profile/CareerManager.h"
#include "profile/EventManager.h"
#include "profile/GameTracking.h"
#include "profile/SaveFile.h"

#include "core/GameShell.h"
#include "core/ItemManagers.h"
#include "menus/FlashDataBase.h"
#include "platform/device/Documents.h"
#include "race/CarManager.h"
#include "track/TrackList.h"

#include "os.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

constexpr int kParamPaintPreset = 42;
constexpr int kParamSelectedColour = 43;
constexpr int kParamKitValues = 47; // ten values
constexpr int kParamCustomColours = 89; // three values

// Flash steering and throttle presets of the control schemes 0..3.
constexpr int32_t kSteeringPreset[4] = {1, 1, 2, 0};
constexpr int32_t kThrottlePreset[4] = {2, 0, 2, 2};

namespace profile_manager {
// The shell's own version string wins; the bundle's version is used only when the shell reports an
// empty one.
std::string ApplicationVersion() {
    const char* version = GetGameShell().Version();
    return *version ? std::string(version) : platform::device::bundleVersion();
}
} // namespace profile_manager

profilesave::ReadContext CurrentReadContext() {
    char deviceId[256] = {};
    GetDeviceUniqueIdentifier(deviceId);
    return {profile_manager::ApplicationVersion(), deviceId};
}

// Copies a manager's item states into a record's array, one entry per item, with the position as
// the item's index. When the manager is absent or has no states yet, array and count stay as they
// were, so entries read earlier from a file are not wiped by a save made too soon.
template <typename Manager>
void CollectItems(std::vector<ItemSaveEntry>& array, int32_t& count) {
    Manager* manager = Manager::FindInstance();
    if (!manager || !manager->HasStates()) return;
    count = manager->GetItemCount();
    array.assign(static_cast<std::size_t>(count), ItemSaveEntry{});
    for (int32_t i = 0; i < count; ++i) {
        array[i].m_itemIndex = i;
        array[i].m_state = static_cast<int16_t>(manager->GetItemState(i));
    }
}

// The reverse of CollectItems. Items are matched by position, not by the stored m_itemIndex, so
// the order of a manager's list must stay stable between saves. Only the shorter length is walked:
// 12 saved entries against 10 items set 10 states, and 8 entries against 10 items leave the last
// two items as they are.
template <typename Manager>
void ApplyItems(const std::vector<ItemSaveEntry>& array) {
    Manager* manager = Manager::FindInstance();
    if (!manager || !manager->HasStates()) return;
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(array.size()), manager->GetItemCount());
    for (int32_t i = 0; i < n; ++i) manager->SetItemState(i, array[i].m_state);
}

// A name that is not found gives a negative index and the call does nothing, as it does without a
// database.
void SetFlashInt(FlashDataBase* flash, const char* name, int32_t value) {
    const int index = FlashDataBase::FindVariable(name);
    if (flash && index >= 0) flash->SetInt(index, value);
}

void SetFlashNumber(FlashDataBase* flash, const char* name, double value) {
    const int index = FlashDataBase::FindVariable(name);
    if (flash && index >= 0) flash->SetNumber(index, value);
}

} // namespace

// The one shared set of hooks, built at the first call. Each member may be unset, so callers test
// it before calling; an empty std::function would throw.
ProfileHooks& GetProfileHooks() {
    static ProfileHooks hooks;
    return hooks;
}

// Registers how the current profile is found. The lambda captures nothing and looks the manager up
// at each call, so it gives null while there is no manager or while the slot is still -1.
ProfileManager::ProfileManager() {
    SetCurrentProfileSource([] {
        ProfileManager* manager = ProfileManager::FindInstance();
        return manager && manager->m_nCurrentSlot >= 0 ? manager->GetProfile(manager->m_nCurrentSlot) : nullptr;
    });
}

// Withdraws the source registered by the constructor, so that it does not outlast the manager.
ProfileManager::~ProfileManager() { SetCurrentProfileSource(nullptr); }

// The pointer refers into the manager's own array and must not be freed. The range check also
// covers the initial slot of -1, which is how Save, SaveIfChanged and SaveAtExit notice that no
// slot was chosen.
Profile* ProfileManager::GetProfile(int32_t slot) {
    return slot >= 0 && slot < kSlotCount ? &m_profiles[slot] : nullptr;
}

// An index outside 0..2 gives an empty path, which SaveSlot treats as a failed write.
std::string ProfileManager::GetSaveFilePath(int32_t fileIndex) {
    if (fileIndex < 0 || fileIndex >= kSlotCount) return std::string();
    return platform::device::documentFilePath(kFileNames[fileIndex]);
}

bool ProfileManager::Save() {
    Profile* profile = GetProfile(m_nCurrentSlot);
    if (!profile) return false;
    // Play time is added before the first SaveSlot, so that both copies hold the same total.
    if (GetProfileHooks().accumulatePlayTime) GetProfileHooks().accumulatePlayTime();
    const int32_t firstIndex = m_nCurrentSlot;
    const int32_t secondIndex = m_nCurrentSlot == 1 ? 2 : 0;
    // The second copy is written only after the first is whole on the disk.
    if (!SaveSlot(profile, firstIndex)) {
        ReportSaveFailure(firstIndex, m_lastWriteError);
        return false;
    }
    if (!SaveSlot(profile, secondIndex)) {
        ReportSaveFailure(secondIndex, m_lastWriteError);
        return false;
    }
    // Only a save with both writes done clears the error and lets the next failure alert the
    // player again.
    m_saveError.clear();
    m_bSaveFailureShown = false;
    return true;
}

// Decides by comparing bytes: the file that would be written now against the one last read from or
// written to the slot's own file. Play time not yet added by the hook is not part of the
// comparison, as Save adds it only afterwards, so time passing alone causes no write.
bool ProfileManager::SaveIfChanged() {
    Profile* profile = GetProfile(m_nCurrentSlot);
    if (!profile || !IsLoaded(m_nCurrentSlot)) return false;
    CollectFromGame(profile);
    if (profilesave::BuildFile(*profile) == m_diskBytes[m_nCurrentSlot]) return true;
    return Save();
}

// The loaded check matters here: without it, a run that ends before the slot was read would write
// a record never filled from disk over the player's file.
bool ProfileManager::SaveAtExit() {
    if (!GetProfile(m_nCurrentSlot) || !IsLoaded(m_nCurrentSlot)) return false;
    return Save();
}

// The record and the file index are separate arguments, which lets slot 1's record go to file 2 as
// its backup. The record is refreshed from the game at each call, so the game must already hold
// this profile's state.
bool ProfileManager::SaveSlot(Profile* profile, int32_t fileIndex) {
    if (!profile) return false;
    CollectFromGame(profile);
    const std::string path = GetSaveFilePath(fileIndex);
    if (path.empty()) return false;
    std::string error;
    const std::vector<uint8_t> file = profilesave::BuildFile(*profile);
    // The write is tried only once the folder is there; whichever step fails leaves its reason in
    // error.
    if (!platform::device::ensureDocumentsFolder(&error) ||
        !platform::device::writeFileDurably(path, file.data(), file.size(), &error)) {
        m_lastWriteError = error;
        zorvik::os::Log::writef(3, "profile: not saved: %s; the previous file is kept", error.c_str());
        return false;
    }
    m_lastWriteError.clear();
    // Both notes of the disk's content change only after a successful write. After a failure they
    // still describe the previous file, so the alert can quote it and SaveIfChanged goes on seeing
    // a difference.
    NoteDiskState(fileIndex, *profile);
    m_diskBytes[fileIndex] = file;
    return true;
}

// Keeps a short summary for messages, separate from the full bytes in m_diskBytes. LoadSlot also
// calls it for a backup it has read, where no bytes are kept.
void ProfileManager::NoteDiskState(int32_t fileIndex, const Profile& profile) {
    if (fileIndex < 0 || fileIndex >= kSlotCount) return;
    DiskState& disk = m_disk[fileIndex];
    disk.known = true;
    disk.money = profile.m_money;
    disk.racesFinished = profile.m_racesFinished;
    disk.racesFirst = profile.m_racesFirst;
    disk.trophies = profile.m_trophies;
    disk.timeSpent = profile.GetTimeSpent();
}

// An index out of range gives a default state with known false, which DescribeDiskState words as
// "nothing saved yet".
ProfileManager::DiskState ProfileManager::GetDiskState(int32_t fileIndex) const {
    return fileIndex >= 0 && fileIndex < kSlotCount ? m_disk[fileIndex] : DiskState();
}

std::string ProfileManager::DescribeDiskState(int32_t fileIndex) const {
    const DiskState disk = GetDiskState(fileIndex);
    if (!disk.known) return "nothing saved yet";
    return "money " + std::to_string(disk.money) + ", " + std::to_string(disk.racesFinished) + " races finished (" +
           std::to_string(disk.racesFirst) + " won), play time " + std::to_string(disk.timeSpent) + " s";
}

// The log line is written for each failure, the alert only for the first. The index is that of the
// file that failed, so the text describes that file and not its other copy.
void ProfileManager::ReportSaveFailure(int32_t fileIndex, const std::string& error) {
    m_saveError = error.empty() ? "the file could not be written" : error;
    const std::string path = GetSaveFilePath(fileIndex);
    const std::string onDisk = DescribeDiskState(fileIndex);
    zorvik::os::Log::writef(3, "profile: the save failed: %s; %s holds %s", m_saveError.c_str(), path.c_str(),
                            onDisk.c_str());
    // Once until a save goes through again: a full disk would otherwise alert at every save.
    if (m_bSaveFailureShown) return;
    m_bSaveFailureShown = true;
    const std::string message = "Your progress could not be saved (" + m_saveError +
                                "). The saved game on the disk is the one saved before (" + onDisk +
                                "); free some space or make the folder writable to keep playing safely.";
    GetGameShell().ShowAlert(message.c_str(), kSaveFailedTitle, "OK");
}

bool ProfileManager::ReadSaveFile(const std::string& path, Profile& profile, std::string& error, bool* opened,
                                  std::vector<uint8_t>* read) {
    std::ifstream in(path, std::ios::binary);
    if (opened) *opened = static_cast<bool>(in);
    if (!in) {
        // errno is read before any string is built, because later library calls may change it.
        const int why = errno;
        error = std::string("cannot be opened") + (why ? std::string(": ") + std::strerror(why) : std::string());
        return false;
    }
    std::vector<uint8_t> bytes;
    // Room for one byte more than the limit: a longer file then arrives as kMaxFileSize + 1 bytes
    // and can be told from one of exactly the allowed size.
    bytes.resize(profilesave::kMaxFileSize + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer ends the read with the eof and fail bits set, which is the
    // normal case here. Only bad() marks a real read error, and gcount gives the true length.
    if (in.bad()) {
        error = "cannot be read";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    const profilesave::ReadResult result = profilesave::ReadFile(bytes.data(), bytes.size(), profile, CurrentReadContext());
    if (!result.ok) error = result.error;
    // The bytes are handed over only after a successful check, so the caller's copy of the disk
    // content is left alone by a rejected file. The move comes after ReadFile, which still needed
    // them.
    if (result.ok && read) *read = std::move(bytes);
    return result.ok;
}

// Looks for a free name by counting up. With "x.damaged" and "x.damaged.2" present, the loop steps
// to "x.damaged.3" and stops there. The error_code form of exists keeps a file system error from
// throwing.
std::string ProfileManager::KeepDamagedFile(const std::string& path) {
    std::string target = path + ".damaged";
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(target, ec) && n < 1000; ++n) target = path + ".damaged." + std::to_string(n);
    if (!platform::device::renameDurably(path, target)) return std::string();
    return target;
}

// Returns 1 on every path, even for a bad slot or an unreadable file; the outcome is told by
// m_loadReport and the log. The order of attempts is the slot's own file, then for slot 1 the
// backup, then a fresh profile.
int32_t ProfileManager::LoadSlot(int32_t slot) {
    Profile* profile = GetProfile(slot);
    if (!profile) return 1;
    if (LoadedFlags[slot]) return 1;
    // Set before anything is read and kept whatever the outcome, so a slot that ended with a fresh
    // profile counts as loaded and can be saved.
    LoadedFlags[slot] = 1;
    profile->SetDefaults(false);

    const std::string path = GetSaveFilePath(slot);
    IOManager* io = IOManager::ManageInstance();
    // Asked once and remembered: KeepDamagedFile may move the file away below, yet the later steps
    // must still tell a damaged file from a missing one.
    const bool exists = io->FileExists(path.c_str());
    std::string error;
    if (exists && ReadSaveFile(path, *profile, error, nullptr, &m_diskBytes[slot])) {
        NoteDiskState(slot, *profile);
        ApplyToGame(profile);
        m_loadReport = path + " loaded (version " + std::to_string(profile->m_version) + ", play time " +
                       std::to_string(profile->GetTimeSpent()) + " s, money " + std::to_string(profile->m_money) + ")";
        zorvik::os::Log::writef(1, "profile: %s", m_loadReport.c_str());
        return 1;
    }

    // The slot's file is missing, unreadable, damaged or foreign. A file that is there is moved
    // aside whole, so that nothing written from here on replaces it.
    std::string kept;
    if (exists) {
        // Errors that begin with "cannot" already read as a full statement after the path, as in
        // "cannot be read"; the others get "is damaged: " put in front. Calling rfind with
        // position 0 is a test for the prefix.
        zorvik::os::Log::writef(3, "profile: %s %s%s", path.c_str(), error.rfind("cannot", 0) == 0 ? "" : "is damaged: ",
                                error.c_str());
        kept = KeepDamagedFile(path);
        if (!kept.empty()) zorvik::os::Log::writef(2, "profile: the damaged file is kept as %s", kept.c_str());
    }
    const std::string state = exists ? "damaged (" + error + ")" : "missing";
    bool backupThere = false;
    std::string keptBackup;
    // Only slot 1 has a backup. For the other slots backupThere stays false, so a missing file of
    // theirs counts as a first run.
    if (slot == 1) {
        const std::string backup = GetSaveFilePath(2);
        std::string backupError;
        backupThere = io->FileExists(backup.c_str());
        if (backupThere && ReadSaveFile(backup, *profile, backupError)) {
            zorvik::os::Log::writef(3, "profile: %s is %s; the backup %s is sound and used instead", path.c_str(),
                                    exists ? "damaged" : "missing", backup.c_str());
            NoteDiskState(2, *profile);
            // Must come before SaveSlot, which gathers from the game: saved first, the slot's file
            // would get the game's present state in place of the backup's.
            ApplyToGame(profile);
            // Only the slot's own file is written: the backup stays as it was read.
            if (!SaveSlot(profile, slot)) ReportSaveFailure(slot, m_lastWriteError);
            m_loadReport = path + " " + state + "; its backup was used";
            return 1;
        }
        if (backupThere) {
            zorvik::os::Log::writef(3, "profile: the backup %s is damaged too: %s", backup.c_str(), backupError.c_str());
            keptBackup = KeepDamagedFile(backup);
            if (!keptBackup.empty())
                zorvik::os::Log::writef(2, "profile: the damaged backup is kept as %s", keptBackup.c_str());
        }
    }
    if (!exists && !backupThere) {
        // A first run: the defaults over the game's current state, written whole at once.
        SaveFresh(slot);
        m_loadReport = path + " made from the starting state";
        zorvik::os::Log::writef(1, "profile: %s", m_loadReport.c_str());
        return 1;
    }

    // When the slot's file is missing, this point is reached only with a backup that was there and
    // failed to read, hence the fixed text.
    const std::string why = exists ? error : "the file is missing and its backup is damaged";
    const std::string message = "Your saved progress could not be read (" + why +
                                "). A new profile was started; the damaged file was kept as " +
                                (exists ? (kept.empty() ? path : kept) : (keptBackup.empty() ? GetSaveFilePath(2) : keptBackup)) + ".";
    zorvik::os::Log::writef(3, "profile: %s", message.c_str());
    GetGameShell().ShowAlert(message.c_str(), kDamagedTitle, "OK");
    m_loadReport = path + " " + state + "; a new profile was started";
    // The fresh profile from the starting state the game holds now.
    SaveFresh(slot);
    return 1;
}

// Writes a new profile without applying it to the game first, so tracks, cars, events, cups and
// items are taken as the game holds them now. Save works on the current slot only; a slot loaded
// without being selected is therefore written through SaveSlot directly.
void ProfileManager::SaveFresh(int32_t slot) {
    if (m_nCurrentSlot == slot) {
        Save();
        return;
    }
    const int32_t second = slot == 1 ? 2 : slot;
    if (!SaveSlot(GetProfile(slot), slot)) {
        ReportSaveFailure(slot, m_lastWriteError);
        return;
    }
    if (!SaveSlot(GetProfile(slot), second)) ReportSaveFailure(second, m_lastWriteError);
}

// The slot becomes current before it is loaded, so a fresh profile made during the load goes
// through Save, with its play time step and the clearing of the error.
int32_t ProfileManager::SelectSlot(int32_t slot) {
    m_nCurrentSlot = slot;
    return LoadSlot(slot);
}

// Rebuilds slot 1 from the starting state in slot 0, using the game itself as the carrier: slot 0
// is applied to the managers, then Save gathers from them into slot 1. The order of the steps is
// essential.
void ProfileManager::ResetProfile() {
    CareerManager* career = CareerManager::FindInstance();
    Profile* current = GetProfile(m_nCurrentSlot);
    // Sent first, while the money and stars about to be reset can still be read.
    TrackEvent(20837, 0, current ? current->m_money : 0, career ? career->GetTotalStars() : 0);

    // With the flag cleared, LoadSlot reads the starting state from disk again instead of
    // returning at once.
    LoadedFlags[0] = 0;
    m_nCurrentSlot = 0;
    LoadSlot(0);

    LoadedFlags[0] = 0;
    m_nCurrentSlot = 1;
    m_profiles[1].SetDefaults(true);
    // ApplyToGame only raises car states, so loading slot 0 cannot take back a car gained since.
    // This reset does, and it has to precede Save, which would otherwise gather the old states.
    if (CarManager* cars = CarManager::FindInstance()) cars->ResetCarStates();
    Save();

    // Reads the file just written and applies it, because loading slot 0 also pushed that slot's
    // controls and volumes into Flash and the hooks; slot 1's own go back in here.
    LoadedFlags[1] = 0;
    LoadSlot(1);
}

// Overwrites the parts of the record that the managers own. Each section is skipped when its
// manager does not exist, which leaves the earlier entries in place. Money, control type and
// volumes are not gathered here; the record itself is their source.
void ProfileManager::CollectFromGame(Profile* profile) {
    if (!profile) return;
    profile->m_version = profilesave::kVersion;

    if (TrackList* tracks = TrackList::FindInstance()) {
        profile->m_trackCount = tracks->GetTrackCount();
        // assign replaces all old entries, so none survives from a longer list. The id is stored
        // with each state because ApplyToGame finds tracks by id, not by position.
        profile->m_trackArray.assign(static_cast<std::size_t>(profile->m_trackCount), TrackSaveEntry{});
        for (int32_t i = 0; i < profile->m_trackCount; ++i) {
            profile->m_trackArray[i].m_trackId = tracks->GetHeaderWord(i, track::WORD_TRACK_ID);
            profile->m_trackArray[i].m_state = tracks->GetTrackState(i);
        }
    }
    if (CarManager* cars = CarManager::FindInstance()) {
        profile->m_carCount = cars->GetCarCount();
        profile->m_carArray.assign(static_cast<std::size_t>(profile->m_carCount), CarSaveEntry{});
        for (int32_t i = 0; i < profile->m_carCount; ++i) {
            CarSaveEntry& e = profile->m_carArray[i];
            // Masking to one byte turns a kit value of -1 into 0xFF and keeps its sign bits out of
            // the neighbouring fields when it is shifted below.
            auto kit = [&](int k) { return static_cast<uint32_t>(cars->GetCarParam(i, kParamKitValues + k)) & 0xFFu; };
            e.m_carId = cars->GetCarParam(i, 0);
            e.m_state = static_cast<int16_t>(cars->GetCarState(i));
            e.m_param42 = static_cast<int16_t>(cars->GetCarParam(i, kParamPaintPreset));
            for (int c = 0; c < 3; ++c) e.m_colours[c] = cars->GetCarParam(i, kParamCustomColours + c);
            // Three values share one word: the colour in bits 0..15, kit 0 in 16..23, kit 1 in
            // 24..31. Colour 3 with kits -1 and 2 gives 0x02FF0003. ApplyToGame unpacks the same
            // layout, so both must change together.
            e.m_colourAndKits = (static_cast<uint32_t>(cars->GetCarParam(i, kParamSelectedColour)) & 0xFFFFu) |
                                kit(0) << 16 | kit(1) << 24;
            for (int k = 0; k < 4; ++k) {
                e.m_kitValues2to5[k] = static_cast<uint8_t>(kit(2 + k));
                e.m_kitValues6to9[k] = static_cast<uint8_t>(kit(6 + k));
            }
        }
    }
    if (EventManager* events = EventManager::FindInstance()) {
        profile->m_eventCount = events->GetEventCount();
        profile->m_eventArray.assign(static_cast<std::size_t>(profile->m_eventCount), EventSaveEntry{});
        for (int32_t i = 0; i < profile->m_eventCount; ++i) {
            profile->m_eventArray[i].m_eventId = events->GetEventId(i);
            profile->m_eventArray[i].m_state = static_cast<int16_t>(events->GetEventState(i));
            profile->m_eventArray[i].m_stars = static_cast<int16_t>(events->GetEventStars(i));
        }
    }
    if (CareerManager* cups = CareerManager::FindInstance()) {
        profile->m_cupCount = cups->GetCupCount();
        profile->m_cupArray.assign(static_cast<std::size_t>(profile->m_cupCount), CupSaveEntry{});
        for (int32_t i = 0; i < profile->m_cupCount; ++i) {
            profile->m_cupArray[i].m_cupId = cups->GetCupId(i);
            profile->m_cupArray[i].m_state = static_cast<int16_t>(cups->GetCupState(i));
        }
    }
    CollectItems<SponsorMng>(profile->m_sponsorArray, profile->m_sponsorCount);
    CollectItems<TuningManager>(profile->m_tuningKitArray, profile->m_tuningKitCount);
    CollectItems<DecalsManager>(profile->m_decalArray, profile->m_decalCount);
}

// Pushes a record into whatever managers exist. Tracks, cars, events and cups are found by id, so
// a reordered list still matches and an id the game does not know is skipped; items go by
// position.
void ProfileManager::ApplyToGame(Profile* profile) {
    if (!profile) return;
    if (TrackList* tracks = TrackList::FindInstance())
        for (const TrackSaveEntry& e : profile->m_trackArray) {
            const int32_t index = tracks->FindTrack(e.m_trackId);
            if (index >= 0) tracks->SetTrackState(index, e.m_state);
        }
    if (CarManager* cars = CarManager::FindInstance())
        for (const CarSaveEntry& e : profile->m_carArray) {
            const int i = cars->GetCarIndexById(e.m_carId);
            if (i < 0) continue;
            cars->SetCarParam(i, kParamPaintPreset, e.m_param42);
            for (int c = 0; c < 3; ++c) cars->SetCarParam(i, kParamCustomColours + c, e.m_colours[c]);
            cars->SetCarParam(i, kParamSelectedColour, static_cast<int32_t>(e.m_colourAndKits & 0xFFFFu));
            // Puts the ten kit values back in order: 0 and 1 from the upper half of the packed
            // word, 2 to 5 and 6 to 9 from the two byte arrays.
            const uint8_t kits[10] = {static_cast<uint8_t>(e.m_colourAndKits >> 16),
                                      static_cast<uint8_t>(e.m_colourAndKits >> 24),
                                      e.m_kitValues2to5[0], e.m_kitValues2to5[1], e.m_kitValues2to5[2], e.m_kitValues2to5[3],
                                      e.m_kitValues6to9[0], e.m_kitValues6to9[1], e.m_kitValues6to9[2], e.m_kitValues6to9[3]};
            // A byte of 0xFF is the -1 of a kit not fitted.
            for (int k = 0; k < 10; ++k) cars->SetCarParam(i, kParamKitValues + k, static_cast<int8_t>(kits[k]));
            // A car's availability is only ever raised by a saved state.
            if (e.m_state > cars->GetCarState(i)) cars->SetCarState(i, e.m_state);
        }
    if (EventManager* events = EventManager::FindInstance())
        for (const EventSaveEntry& e : profile->m_eventArray) {
            const int32_t index = events->FindEvent(e.m_eventId);
            if (index < 0) continue;
            events->SetEventState(index, e.m_state);
            events->SetEventStars(index, e.m_stars);
        }
    if (CareerManager* cups = CareerManager::FindInstance())
        for (const CupSaveEntry& e : profile->m_cupArray) {
            const int32_t index = cups->FindCup(e.m_cupId);
            if (index >= 0) cups->SetCupState(index, e.m_state);
        }
    ApplyItems<SponsorMng>(profile->m_sponsorArray);
    ApplyItems<TuningManager>(profile->m_tuningKitArray);
    ApplyItems<DecalsManager>(profile->m_decalArray);

    if (FlashDataBase* flash = FlashDataBase::FindInstance()) {
        // A control type outside 0..3 falls back to scheme 0, which keeps the table lookups in
        // bounds. A stored 7 gives steering 1 and throttle 2.
        const int32_t scheme = profile->m_controlType >= 0 && profile->m_controlType < 4 ? profile->m_controlType : 0;
        SetFlashInt(flash, "steering_control", kSteeringPreset[scheme]);
        SetFlashInt(flash, "throttle_control", kThrottlePreset[scheme]);
        SetFlashNumber(flash, "sound_master_lvl", profile->m_masterVolume);
        SetFlashNumber(flash, "sound_music_lvl", profile->m_musicVolume);
        SetFlashNumber(flash, "sound_sfx_lvl", profile->m_effectsVolume);
        SetFlashNumber(flash, "sound_engine_lvl", profile->m_engineVolume);
        SetFlashNumber(flash, "sound_co_driver_lvl", profile->m_coDriverVolume);
    }
    ProfileHooks& hooks = GetProfileHooks();
    // Flash gets the volumes as stored, the hook gets them divided by 100, so 80 becomes 0.8. The
    // co-driver comes before the engine in the hook's arguments, the reverse of the Flash calls
    // above; all five are floats, so a swap would compile unnoticed.
    if (hooks.setVolumes)
        hooks.setVolumes(profile->m_masterVolume / 100.f, profile->m_musicVolume / 100.f, profile->m_effectsVolume / 100.f,
                         profile->m_coDriverVolume / 100.f, profile->m_engineVolume / 100.f);
    if (hooks.loadHudLayout) hooks.loadHudLayout(*profile);
}

// Does nothing when no manager exists.
void ProfileManager::NativeResetProfile() {
    if (ProfileManager* manager = ProfileManager::FindInstance()) manager->ResetProfile();
}

// Only reports the event with the current money and stars; nothing is reset. Zero is sent for a
// profile or career that is not there.
void ProfileManager::NativeTrackResetProfile() {
    CareerManager* career = CareerManager::FindInstance();
    Profile* profile = GetCurrentProfile();
    TrackEvent(14478, 0, profile ? profile->m_money : 0, career ? career->GetTotalStars() : 0);
}
