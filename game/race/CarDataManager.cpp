/*
 * Loads car or traffic records from files made of numbered parts and serves them from memory by
 * index. A file starts with a 2-byte part count and a table of 6-byte entries, whose offsets count
 * from the end of the table. Load names each record, and ReadParams and ReadTexts then fetch their
 * part through OpenPart, which finds the file by that name. A part that is missing or cut short is
 * not reported: what could not be read keeps its default. The getters and setters check their
 * indices and never touch the files.
 */
#include "race/CarDataManager.h"

#include "race/CarFileNames.h"

#include "core/Game.h"
#include "core/GameAccessors.h"

#include "IDevice.h"
#include "IFileSystem.h"
#include "IReadFile.h"

#include <boost/intrusive_ptr.hpp>

#include <algorithm>
#include <cstring>

using zorvik::io::IReadFile;

namespace {

// Puts the value together byte by byte, so neither the host's byte order nor the alignment of p
// matters: 78 56 34 12 gives 0x12345678. The casts come before the shifts because a byte of 0x80
// or more shifted by 24 would not fit a signed int.
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

float leFloat(const uint8_t* p) {
    const uint32_t bits = le32(p);
    float f;
    // Copies the bits instead of casting the pointer, which would break the aliasing rules; 00 00
    // 80 3F gives 1.0.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Reads exactly size bytes; false on a short read.
bool readExact(IReadFile* file, void* out, uint32_t size) {
    return size == 0 || file->read(out, size) == static_cast<zorvik::s32>(size);
}

bool readU32(IReadFile* file, uint32_t& out) {
    uint8_t b[4];
    if (!readExact(file, b, 4)) return false;
    out = le32(b);
    return true;
}

// The file's start offset of part k, or -1 when the table or the file has no such part.
int64_t partStart(IReadFile* file, uint32_t partCount, int k) {
    // Entry k lies after the 2-byte count and k entries of 6 bytes. Its first four bytes are the
    // offset; the other two are not read.
    if (!file->seek(2 + 6 * k)) return -1;
    uint32_t offset = 0;
    if (!readU32(file, offset)) return -1;
    // With 3 parts and an offset of 10 the part starts at 2 + 18 + 10 = 30. The sum is taken in 64
    // bits so that a huge offset fails the size test below instead of wrapping round to a small
    // one.
    const int64_t start = 2 + 6 * static_cast<int64_t>(partCount) + offset;
    return start <= file->getSize() ? start : -1;
}

} // namespace

CarDataManager::~CarDataManager() = default;

// Anything but ".car", null included, selects the traffic list. Loading again replaces the
// records, so values set through the setters are lost and pointers from GetRecord or GetCarText go
// stale.
void CarDataManager::Load(const char* type) {
    const bool cars = type && std::strcmp(type, ".car") == 0;
    const int count = cars ? carfiles::kCarFileCount : carfiles::kTrafficFileCount;
    // The list gets its full size before the loop: OpenPart looks the record up by index, and the
    // reference held below must not move.
    m_records.assign(static_cast<size_t>(count), CarData());
    for (int i = 0; i < count; ++i) {
        CarData& record = m_records[static_cast<size_t>(i)];
        record.name = cars ? carfiles::kCarFileNames[i] : carfiles::kTrafficFileNames[i];
        ReadParams(record, i);
        // Copied once, after the parameters are in; from here on SetCarParam and SetCarState
        // change separate values.
        record.state = record.params[carfiles::kParamInitialState];
        ReadTexts(record, i);
    }
}

void CarDataManager::ReadParams(CarData& record, int i) {
    uint32_t size = 0;
    // The false makes the pointer take over the reference OpenPart returns instead of adding one,
    // so the file is let go on every way out.
    boost::intrusive_ptr<IReadFile> file(OpenPart(i, GetParamPart(), &size), false);
    // The size test also keeps the subtraction below from wrapping. The seek is relative, as
    // OpenPart leaves the file at the part's start and not at the start of the file.
    if (!file || size <= carfiles::kParamPartSkip || !file->seek(carfiles::kParamPartSkip, true)) return;

    // Only the part's own bytes; a short part leaves the rest at zero.
    uint8_t bytes[carfiles::kParamBytes] = {};
    const uint32_t want = std::min<uint32_t>(carfiles::kParamBytes, size - carfiles::kParamPartSkip);
    const zorvik::s32 got = file->read(bytes, want);
    if (got <= 0) return;
    for (int n = 0; n < carfiles::kParamCount; ++n)
        record.params[n] = static_cast<int32_t>(le32(bytes + 4 * n));

    // The rumble record is read on from where the parameters ended, without a seek, so a short
    // read of the parameters would put it in the wrong place.
    if (static_cast<uint32_t>(got) < carfiles::kParamBytes ||
        size < carfiles::kRumbleRecordOffset + carfiles::kRumbleRecordBytes)
        return;
    uint8_t rumble[carfiles::kRumbleRecordBytes];
    if (!readExact(file.get(), rumble, sizeof rumble)) return;
    const int32_t soundId = static_cast<int32_t>(le32(rumble));
    // A negative sound id means no rumble record: the defaults stay and the other values are not
    // looked at. An id of 0 is accepted.
    if (soundId < 0) return;
    record.rumble.soundId = soundId;
    record.rumble.lowRevs = static_cast<int32_t>(le32(rumble + 4));
    record.rumble.fullVolumeRevs = static_cast<int32_t>(le32(rumble + 8));
    record.rumble.highRevs = static_cast<int32_t>(le32(rumble + 12));
    record.rumble.blendStart = leFloat(rumble + 16);
    record.rumble.blendEnd = leFloat(rumble + 20);
}

void CarDataManager::ReadTexts(CarData& record, int i) {
    uint32_t size = 0;
    boost::intrusive_ptr<IReadFile> file(OpenPart(i, GetTextPart(), &size), false);
    if (!file) return;
    // Counts the bytes of the part not yet read, so that a bad length can't lead the reader into
    // the next part.
    uint32_t left = size;
    uint32_t count = 0; // read and not used: there are always ten pairs
    if (left < 4 || !readU32(file.get(), count)) return;
    left -= 4;
    for (auto& pair : record.texts) {
        for (std::string& text : pair) {
            uint32_t length = 0;
            if (left < 4 || !readU32(file.get(), length)) return;
            left -= 4;
            // An empty text is stored as its length alone, without a terminator, so nothing more
            // is skipped.
            if (length == 0) continue;
            // The text and its stored terminator must lie inside the part; otherwise this text
            // and the ones after it stay absent.
            if (length >= left) return;
            // length is below left here, so adding 1 cannot wrap. A text of 5 takes 6 bytes and
            // needs at least 6 left.
            std::string bytes(length + 1, '\0');
            if (!readExact(file.get(), bytes.data(), length + 1)) return;
            left -= length + 1;
            // Ends at its stated length, whatever the stored terminator holds.
            bytes.resize(length);
            text = std::move(bytes);
        }
    }
}

IReadFile* CarDataManager::OpenFile(const char* name) {
    // A set opener replaces the game's file system completely, so no Game or device is needed
    // then. Either way the caller takes over the reference to the file.
    if (m_opener) return m_opener(name);
    Game* game = Game::GetInstance();
    zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
    zorvik::io::IFileSystem* fs = device ? device->getFileSystem() : nullptr;
    if (!fs) return nullptr;
    // Comes before the open because a relative name depends on the working directory.
    RestoreWorkingDirectory();
    return fs->createAndOpenFile(name);
}

// Returns the file placed at the first byte of part k, with one reference the caller must drop.
// Failure is told by the null result, not by the size.
IReadFile* CarDataManager::OpenPart(int i, int k, uint32_t* partSize) {
    if (partSize) *partSize = 0;
    const CarData* record = GetRecord(i);
    if (!record || k < 0 || k >= GetPartCount()) return nullptr;
    boost::intrusive_ptr<IReadFile> file(OpenFile(record->name.c_str()), false);
    if (!file) return nullptr;

    uint8_t head[2];
    if (!file->seek(0) || !readExact(file.get(), head, 2)) return nullptr;
    const uint32_t partCount = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8;
    if (static_cast<uint32_t>(k) >= partCount) return nullptr;
    const int64_t start = partStart(file.get(), partCount, k);
    if (start < 0) return nullptr;

    if (partSize) {
        // A part runs to the next part's start; the last one, or one whose successor starts
        // before it or outside the file, to the end of the file.
        int64_t end = file->getSize();
        if (static_cast<uint32_t>(k) + 1 < partCount) {
            // Parts starting at 30 and 50 in a file of 80 bytes get sizes of 20 and 30. A missing
            // successor comes back as -1, which is below start, so the end of the file stands.
            const int64_t next = partStart(file.get(), partCount, k + 1);
            if (next >= start) end = next;
        }
        *partSize = static_cast<uint32_t>(end - start);
    }
    if (!file->seek(static_cast<zorvik::s32>(start))) return nullptr;
    IReadFile* out = file.get();
    // The local pointer drops its reference on return; this extra one keeps the file alive for the
    // caller.
    out->grab();
    return out;
}

const CarData* CarDataManager::GetRecord(int i) const {
    return i >= 0 && i < GetCarCount() ? &m_records[static_cast<size_t>(i)] : nullptr;
}

CarData* CarDataManager::Record(int i) {
    return i >= 0 && i < GetCarCount() ? &m_records[static_cast<size_t>(i)] : nullptr;
}

// A bad index gives 0, which can't be told from a stored 0.
int32_t CarDataManager::GetCarParam(int i, int n) const {
    const CarData* record = GetRecord(i);
    return record && n >= 0 && n < carfiles::kParamCount ? record->params[n] : 0;
}

void CarDataManager::SetCarParam(int i, int n, int32_t value) {
    CarData* record = Record(i);
    if (record && n >= 0 && n < carfiles::kParamCount) record->params[n] = value;
}

// k picks the pair and j, 0 or 1, the text in it. The result points into the record, so it must
// not be kept across a Load; an absent text and a bad index both read as "".
const char* CarDataManager::GetCarText(int i, int k, int j) const {
    const CarData* record = GetRecord(i);
    if (!record || k < 0 || k >= carfiles::kTextPairCount || j < 0 || j > 1) return "";
    return record->texts[k][j].c_str();
}

int32_t CarDataManager::GetCarState(int i) const {
    const CarData* record = GetRecord(i);
    return record ? record->state : 0;
}

void CarDataManager::SetCarState(int i, int32_t state) {
    if (CarData* record = Record(i)) record->state = state;
}

// The file must stand at the part's start, as OpenPart leaves it. False means that the count byte
// could not be read; a part with fewer values than it states still gives true, with those that are
// there.
bool ReadFloatPart(IReadFile* file, uint32_t partSize, std::vector<float>& out) {
    out.clear();
    uint8_t count = 0;
    if (!file || partSize < 1 || !readExact(file, &count, 1)) return false;
    // The count is limited to what the part can hold: a count of 10 in a part of 21 bytes gives
    // (21 - 1) / 4 = 5 values.
    const uint32_t fit = std::min<uint32_t>(count, (partSize - 1) / 4);
    std::vector<uint8_t> bytes(fit * 4);
    const zorvik::s32 got = bytes.empty() ? 0 : file->read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // A value cut off by a short read is dropped: 10 bytes give 2 values.
    const uint32_t whole = got > 0 ? static_cast<uint32_t>(got) / 4 : 0;
    out.reserve(whole);
    for (uint32_t v = 0; v < whole; ++v) out.push_back(leFloat(bytes.data() + 4 * v));
    return true;
}
