// The game's table of the twelve race tracks, built once from the header section of each track's
// ".track" file: per track the file name, the 38-word header and a 16-bit state that the profile
// saves and restores. It also opens the other sections of the same files for the track loader.
#pragma once

#include "track/TrackHeader.h"

#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>

namespace zorvik::io {
class IFileSystem;
class IReadFile;
} // namespace zorvik::io

struct TrackInfo {
    zorvik::core::stringc m_fileName;
    int32_t m_header[track::kHeaderWords] = {};
    int16_t m_state = 0;
    // The file opened and its header was read (a short header is zero-filled); an entry whose
    // file is missing stays zeroed and matches no track id.
    bool m_bLoaded = false;
};

class TrackList {
public:
    // The process-wide list, made on first use; DestroyInstance deletes it.
    static TrackList* GetInstance();
    static void DestroyInstance();
    // The list when one exists, without making it.
    static TrackList* FindInstance();

    // Where the track files are opened: the engine file system (held) and the folder that is made
    // its working directory again before each open (the resource path; empty: left as it is).
    void SetFileSystem(zorvik::io::IFileSystem* fileSystem, const std::string& resourcePath);
    // The device model row (0..13; any other value gives the limit in GetDeviceLimit) and the
    // device limit of the detail settings (100000 until they are chosen).
    void SetDeviceModel(int32_t model) { m_deviceModel = model; }
    void SetDeviceLimit(float limit) { m_deviceLimit = limit; }

    // Makes the twelve entries and reads each file's header; a missing file is logged and leaves
    // its entry zeroed.
    void Load();
    // Frees the entries.
    void Destroy();

    // The track's file opened and positioned at the section's data; the caller owns it. Null (and
    // a log line) when the index is not a track, the file does not open, the section number is
    // not below the file's section count, or the section lies past the end of the file.
    zorvik::io::IReadFile* OpenTrackSection(int32_t index, int32_t section);

    int32_t GetTrackCount() const { return track::kTrackCount; }
    // The index whose header word 0 is the id, or -1.
    int32_t FindTrack(int32_t id) const;
    // 0 for an index that is not a track.
    int16_t GetTrackState(int32_t index) const;
    void SetTrackState(int32_t index, int16_t state);
    // Every track whose state is 0 gets state 1.
    void UnlockAllTracks();
    zorvik::core::stringc GetTrackFileName(int32_t index) const;
    // The file name up to its last "."; empty for an index that is not a track.
    zorvik::core::stringc GetTrackBaseName(int32_t index) const;
    // The race HUD's intro voice line of the track's id, or -1.
    int32_t GetTrackVoiceId(int32_t index) const;
    // The header word the device model picks (the far distance), capped at the device limit;
    // the limit for a word of -1 or a model outside 0..13.
    float GetDeviceLimit(int32_t index) const;

    // The entry's header, or null before Load and for an index that is not a track.
    const TrackInfo* GetTrackInfo(int32_t index) const;
    // A header word; 0 for an index or word out of range.
    int32_t GetHeaderWord(int32_t index, int32_t word) const;

private:
    TrackList() = default;
    ~TrackList();
    TrackList(const TrackList&) = delete;
    TrackList& operator=(const TrackList&) = delete;

    TrackInfo* m_entries = nullptr;
    int32_t m_entryCount = 0;
    boost::intrusive_ptr<zorvik::io::IFileSystem> m_fileSystem;
    std::string m_resourcePath;
    int32_t m_deviceModel = -1;
    float m_deviceLimit = 100000.f;
};
