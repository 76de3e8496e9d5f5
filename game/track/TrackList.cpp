/*
 * Reads the header section of each track file into a table of entries and answers queries from it.
 * SetFileSystem has to come before Load, which opens each file through OpenTrackSection, decodes
 * the 38 words and seeds the entry's state from one of them. The getters check the index against
 * the entry count, so before Load or after Destroy they give fallback values instead of touching
 * the table. Load may run again, but it discards states set since.
 */
#include "track/TrackList.h"

#include "IFileSystem.h"
#include "IReadFile.h"
#include "os.h"

#include <cstring>

namespace track {

const char* const kTrackFileNames[kTrackCount] = {
    "Alps.track",       "Bahamas.track", "CapeTown.track", "Havana.track", "Iceland.track",  "LA.track",
    "Monaco.track",     "Moscow.track",  "NewOrleans.track", "NewYork.track", "Shanghai.track", "Tokyo.track",
};

} // namespace track

namespace {

// A reference to the one pointer that the three static methods share, so that FindInstance can see
// an empty slot without filling it.
TrackList*& instanceSlot() {
    static TrackList* instance = nullptr;
    return instance;
}

// The bytes widen to unsigned before the shift, since a top byte of 0x80 or more would overflow a
// signed int. FF FF FF FF gives -1, the mark for no far distance.
int32_t littleEndianWord(const uint8_t* b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

} // namespace

TrackList* TrackList::GetInstance() {
    TrackList*& instance = instanceSlot();
    if (!instance) instance = new TrackList();
    return instance;
}

TrackList* TrackList::FindInstance() { return instanceSlot(); }

void TrackList::DestroyInstance() {
    TrackList*& instance = instanceSlot();
    delete instance;
    instance = nullptr;
}

TrackList::~TrackList() { Destroy(); }

void TrackList::SetFileSystem(zorvik::io::IFileSystem* fileSystem, const std::string& resourcePath) {
    m_fileSystem = fileSystem;
    m_resourcePath = resourcePath;
}

void TrackList::Destroy() {
    delete[] m_entries;
    m_entries = nullptr;
    m_entryCount = 0;
}

void TrackList::Load() {
    // A second Load frees the old entries first; pointers obtained from GetTrackInfo dangle from
    // here on.
    Destroy();
    m_entries = new TrackInfo[track::kTrackCount];
    m_entryCount = track::kTrackCount;
    for (int32_t i = 0; i < m_entryCount; ++i) {
        TrackInfo& entry = m_entries[i];
        entry.m_fileName = track::kTrackFileNames[i];
        zorvik::io::IReadFile* file = OpenTrackSection(i, track::SECTION_HEADER);
        if (!file) {
            zorvik::os::Log::writef(2, "TrackList: track %d (%s) has no header; it matches no track id", i,
                                    entry.m_fileName.c_str());
            continue;
        }
        uint8_t bytes[1 + track::kHeaderBytes] = {};
        const int32_t got = file->read(bytes, sizeof(bytes));
        file->drop();
        if (got < static_cast<int32_t>(sizeof(bytes)))
            zorvik::os::Log::writef(2, "TrackList: the header of %s is short (%d of %d bytes); the rest reads as 0",
                                    entry.m_fileName.c_str(), got > 1 ? got - 1 : 0, track::kHeaderBytes);
        // The section starts with one byte outside the header, so word w sits at byte 1 + 4 * w:
        // word 10 is read from bytes 41 to 44.
        for (int w = 0; w < track::kHeaderWords; ++w) entry.m_header[w] = littleEndianWord(bytes + 1 + 4 * w);
        entry.m_state = static_cast<int16_t>(entry.m_header[track::WORD_INITIAL_STATE] & 0xFFFF);
        entry.m_bLoaded = true;
    }
}

zorvik::io::IReadFile* TrackList::OpenTrackSection(int32_t index, int32_t section) {
    if (index < 0 || index >= track::kTrackCount) {
        zorvik::os::Log::writef(2, "TrackList: no track %d", index);
        return nullptr;
    }
    if (!m_fileSystem) {
        zorvik::os::Log::write("TrackList: no file system to open track files with", 2);
        return nullptr;
    }
    if (!m_resourcePath.empty()) m_fileSystem->changeWorkingDirectoryTo(m_resourcePath.c_str());
    const char* name = track::kTrackFileNames[index];
    zorvik::io::IReadFile* file = m_fileSystem->createAndOpenFile(name);
    if (!file) {
        zorvik::os::Log::writef(2, "TrackList: %s does not open", name);
        return nullptr;
    }
    uint8_t countBytes[2];
    uint8_t entry[4];
    const int64_t size = file->getSize();
    bool ok = file->read(countBytes, 2) == 2;
    const int64_t count = ok ? (countBytes[0] | countBytes[1] << 8) : 0;
    if (!ok) {
        zorvik::os::Log::writef(2, "TrackList: %s is too short to hold its section count", name);
    } else if (section < 0 || section >= count) {
        zorvik::os::Log::writef(2, "TrackList: %s has %d sections, no section %d", name, static_cast<int>(count),
                                section);
        ok = false;
    } else {
        ok = file->seek(2 + track::kSectionEntryBytes * section) && file->read(entry, 4) == 4;
        const int64_t offset = ok ? static_cast<uint32_t>(littleEndianWord(entry)) : 0;
        // Offsets count from the end of the section table. With 2 sections and an offset of 153
        // the data starts at 2 + 12 + 153 = 167. The 64-bit sum keeps a large unsigned offset from
        // wrapping past the size check below.
        const int64_t start = 2 + track::kSectionEntryBytes * count + offset;
        if (!ok || start > size) {
            zorvik::os::Log::writef(2, "TrackList: section %d of %s lies past the end of the file", section, name);
            ok = false;
        } else {
            ok = file->seek(static_cast<int32_t>(start));
        }
    }
    // Each failure after the open ends here, so the file is dropped once; on success its reference
    // passes to the caller.
    if (!ok) {
        file->drop();
        return nullptr;
    }
    return file;
}

const TrackInfo* TrackList::GetTrackInfo(int32_t index) const {
    if (index < 0 || index >= m_entryCount) return nullptr;
    return &m_entries[index];
}

int32_t TrackList::GetHeaderWord(int32_t index, int32_t word) const {
    const TrackInfo* info = GetTrackInfo(index);
    if (!info || word < 0 || word >= track::kHeaderWords) return 0;
    return info->m_header[word];
}

// The m_bLoaded test keeps the zeroed entry of a missing file from matching id 0. When two files
// carry one id, the lower index wins.
int32_t TrackList::FindTrack(int32_t id) const {
    for (int32_t i = 0; i < m_entryCount; ++i)
        if (m_entries[i].m_bLoaded && m_entries[i].m_header[track::WORD_TRACK_ID] == id) return i;
    return -1;
}

int16_t TrackList::GetTrackState(int32_t index) const {
    const TrackInfo* info = GetTrackInfo(index);
    return info ? info->m_state : 0;
}

void TrackList::SetTrackState(int32_t index, int16_t state) {
    if (index >= 0 && index < m_entryCount) m_entries[index].m_state = state;
}

void TrackList::UnlockAllTracks() {
    for (int32_t i = 0; i < m_entryCount; ++i)
        if (m_entries[i].m_state == 0) m_entries[i].m_state = 1;
}

zorvik::core::stringc TrackList::GetTrackFileName(int32_t index) const {
    const TrackInfo* info = GetTrackInfo(index);
    return info ? info->m_fileName : zorvik::core::stringc();
}

zorvik::core::stringc TrackList::GetTrackBaseName(int32_t index) const {
    zorvik::core::stringc name = GetTrackFileName(index);
    const size_t dot = name.rfind('.');
    if (dot != zorvik::core::stringc::npos) name.resize(dot);
    return name;
}

int32_t TrackList::GetTrackVoiceId(int32_t index) const {
    // Slot 0 only fills the table, as ids start at 1. The voice goes by the id in the file, not by
    // the index, so id 3 gives 101 wherever its file is listed.
    static const int32_t kVoiceByTrackId[13] = {-1, 102, 109, 101, 104, 106, 103, 105, 108, 112, 111, 107, 110};
    const int32_t id = GetHeaderWord(index, track::WORD_TRACK_ID);
    return id >= 1 && id <= 12 ? kVoiceByTrackId[id] : -1;
}

float TrackList::GetDeviceLimit(int32_t index) const {
    // Models 0 to 7 take words 20 to 27, models 8 to 10 words 29 to 31, and models 11 to 13 share
    // word 28. With a limit of 500, a word of 800 gives 500 and a word of 300 gives 300.
    static const int32_t kWordByModel[14] = {20, 21, 22, 23, 24, 25, 26, 27, 29, 30, 31, 28, 28, 28};
    const TrackInfo* info = GetTrackInfo(index);
    if (!info || !info->m_bLoaded || m_deviceModel < 0 || m_deviceModel > 13) return m_deviceLimit;
    const int32_t value = info->m_header[kWordByModel[m_deviceModel]];
    if (value == -1) return m_deviceLimit;
    const float distance = static_cast<float>(value);
    return distance < m_deviceLimit ? distance : m_deviceLimit;
}
