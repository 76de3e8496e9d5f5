// The three save slots and their files in the documents folder: slot 0 "profileInit.sav" (the
// starting state), slot 1 "profile1.sav" (the player's profile) with its second copy
// "profile1.bak". A save builds the whole file in memory and replaces the old file only by a
// complete, synced copy; a failed save is logged and shown to the player once, saying what the
// disk still holds. A missing, unreadable, damaged or foreign file falls back to the backup, else
// to a fresh profile; a file that was there is kept beside it as "<name>.damaged"
// (docs/profile-saves.md).
#pragma once

#include "profile/Profile.h"

#include "core/Singleton.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the profile asks of the shell. Unset: nothing is counted. Messages for the player go
// through the game shell's alert.
struct ProfileHooks {
    // Adds the play time since its previous call to the current profile.
    std::function<void()> accumulatePlayTime;
    // Pushes the saved HUD button positions into the race HUD.
    std::function<void(const Profile&)> loadHudLayout;
    // Sets the sound volumes: master and the four groups (1 music, 2 effects, 3 co-driver, 4 engine).
    std::function<void(float master, float music, float effects, float coDriver, float engine)> setVolumes;
};
ProfileHooks& GetProfileHooks();

class ProfileManager : public Singleton<ProfileManager> {
public:
    static constexpr int kSlotCount = 3;
    static constexpr const char* kFileNames[kSlotCount] = {"profileInit.sav", "profile1.sav", "profile1.bak"};
    static constexpr const char* kSaveFailedTitle = "Progress not saved";
    static constexpr const char* kDamagedTitle = "Saved progress";

    // What a save file on disk holds, as last read or written by this run.
    struct DiskState {
        bool known = false; // false: not read or written by this run (or not there)
        int32_t money = 0;
        int32_t racesFinished = 0;
        int32_t racesFirst = 0;
        uint32_t trophies = 0;
        int32_t timeSpent = 0;
    };

    ProfileManager();
    ~ProfileManager() override;

    // The record of a slot 0..2; null for another number.
    Profile* GetProfile(int32_t slot);
    int32_t GetCurrentSlot() const { return m_nCurrentSlot; }
    bool IsLoaded(int32_t slot) const { return slot >= 0 && slot < kSlotCount && LoadedFlags[slot]; }

    // Saves the current slot: play time, then its file and its second file (profile1.bak for
    // slot 1, the slot's own file again otherwise). False when a file was not written.
    bool Save();
    // Saves as Save does when the game's state differs from what this run last wrote to (or read
    // from) the current slot's file; nothing before the slot is loaded. False when a file was not
    // written. The game calls it at every change of page outside a race and when it goes to the
    // background, so what the menus show is what the disk holds.
    bool SaveIfChanged();
    // The last save of a run that ends in order (the quit prompt, the window's close button,
    // SIGTERM): saves as Save does once the current slot is loaded.
    bool SaveAtExit();
    // Collects the game's state into the record, then writes it durably to the file of the index.
    bool SaveSlot(Profile* profile, int32_t fileIndex);
    // Loads a slot once (returns 1).
    int32_t LoadSlot(int32_t slot);
    // Makes the slot current and loads it (returns 1).
    int32_t SelectSlot(int32_t slot);
    // The player's progress back to the starting state, keeping the settings.
    void ResetProfile();

    void CollectFromGame(Profile* profile);
    void ApplyToGame(Profile* profile);

    // The full path of file 0..2 in the documents folder.
    static std::string GetSaveFilePath(int32_t fileIndex);

    // The bodies of the menu natives "resetProfile" and "trackResetProfile".
    static void NativeResetProfile();
    static void NativeTrackResetProfile();

    // What the last load of a slot's file found: the file, and loaded, made, or missing,
    // unreadable or damaged with what took its place.
    const std::string& GetLoadReport() const { return m_loadReport; }
    // Why the last save failed; empty when it was written whole.
    const std::string& GetSaveError() const { return m_saveError; }
    // What the file of the index holds on disk (file index 0..2).
    DiskState GetDiskState(int32_t fileIndex) const;
    // The disk state of a file in words: "money 53170, 3 races finished" or "nothing saved yet".
    std::string DescribeDiskState(int32_t fileIndex) const;

    uint8_t LoadedFlags[kSlotCount] = {0, 0, 0};

private:
    // Reads and checks a file; false with the reason when it is missing, damaged or foreign.
    // The file's bytes go to read when given.
    bool ReadSaveFile(const std::string& path, Profile& profile, std::string& error, bool* opened = nullptr,
                      std::vector<uint8_t>* read = nullptr);
    // Writes a slot's files at once, as Save does when the slot is current.
    void SaveFresh(int32_t slot);
    // Moves a damaged file aside under a name never used before; the new path, empty on failure.
    static std::string KeepDamagedFile(const std::string& path);
    // The log line and, the first time after a good save, the player's alert of a failed save.
    void ReportSaveFailure(int32_t fileIndex, const std::string& error);
    void NoteDiskState(int32_t fileIndex, const Profile& profile);

    Profile m_profiles[kSlotCount];
    DiskState m_disk[kSlotCount];
    // The bytes this run last wrote to or read from each file.
    std::vector<uint8_t> m_diskBytes[kSlotCount];
    std::string m_loadReport;
    std::string m_saveError;
    std::string m_lastWriteError;
    bool m_bSaveFailureShown = false;
    int32_t m_nCurrentSlot = -1;
};
