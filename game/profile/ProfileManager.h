// The three save slots and their files in the documents folder: slot 0 "profileInit.sav" (the
// starting state), slot 1 "profile1.sav" (the player's profile) with its second copy
// "profile1.bak". A save builds the whole file in memory and replaces the old file only by a
// complete, synced copy; a damaged or foreign file falls back to the backup, else to a fresh
// profile, and is kept beside it as "<name>.damaged" (docs/profile-saves.md).
#pragma once

#include "profile/Profile.h"

#include "core/Singleton.h"

#include <cstdint>
#include <functional>
#include <string>

// What the profile asks of the shell. Unset: nothing is counted, the message is only logged.
struct ProfileHooks {
    // Adds the play time since its previous call to the current profile.
    std::function<void()> accumulatePlayTime;
    // Shows the player a message (the damaged-save notice).
    std::function<void(const char* message, const char* title)> showAlert;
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

    ProfileManager();
    ~ProfileManager() override;

    // The record of a slot 0..2; null for another number.
    Profile* GetProfile(int32_t slot);
    int32_t GetCurrentSlot() const { return m_nCurrentSlot; }
    bool IsLoaded(int32_t slot) const { return slot >= 0 && slot < kSlotCount && LoadedFlags[slot]; }

    // Saves the current slot: play time, then its file and its second file (profile1.bak for
    // slot 1, the slot's own file again otherwise). False when a file was not written.
    bool Save();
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

    // What the last load of a slot's file found: the file, and loaded, made, or damaged with
    // what took its place.
    const std::string& GetLoadReport() const { return m_loadReport; }

    uint8_t LoadedFlags[kSlotCount] = {0, 0, 0};

private:
    // Reads and checks a file; false with the reason when it is missing, damaged or foreign.
    bool ReadSaveFile(const std::string& path, Profile& profile, std::string& error, bool* opened = nullptr);
    // Writes a slot's files at once, as Save does when the slot is current.
    void SaveFresh(int32_t slot);
    // Moves a damaged file aside under a name never used before; the new path, empty on failure.
    static std::string KeepDamagedFile(const std::string& path);

    Profile m_profiles[kSlotCount];
    std::string m_loadReport;
    int32_t m_nCurrentSlot = -1;
};
